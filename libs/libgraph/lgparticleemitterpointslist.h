#pragma once
#include "lgparticleemitter.h" // base class

// Particles born at the emitter's current position, drawn as a ribbon through them (a trail).
class lgParticleEmitterPointsList : public lgParticleEmitter
{
public:
    lgParticleEmitterPointsList() : lgParticleEmitter(E_PARTICLE_EMITTER_POINTSLIST) {}
    bool Transfer(lcIniSerialize& rIni) override;
    // The translation of the world transform; no draw.
    void EmitPosition(P3d& rPosition, P3d& rDirection, const lgMatrix& rWorld) const override;
    float BoundingRadius() const override { return 100.0f; }

    float m_fMaxDistance = 0.5f; // read, not used
    float m_fMinDistance = 0.0f; // read, not used
};
