#pragma once
#include "lgparticleemitter.h" // base class
#include "p3d.h"               // size, held by value

// Particles born anywhere in a box centred on the start position.
class lgParticleEmitterBox : public lgParticleEmitter
{
public:
    lgParticleEmitterBox() : lgParticleEmitter(E_PARTICLE_EMITTER_BOX) {}
    bool Transfer(lcIniSerialize& rIni) override; // "Size" required
    // One draw per axis, x first; the direction is kept.
    void EmitPosition(P3d& rPosition, P3d& rDirection, const lgMatrix& rWorld) const override;
    float BoundingRadius() const override; // half the diagonal of a cube of the largest side

    P3d m_vSize;
};
