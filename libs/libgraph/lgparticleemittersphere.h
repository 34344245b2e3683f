#pragma once
#include "lgparticleemitter.h" // base class

// Particles born in a spherical shell around the start position, optionally flying outward.
class lgParticleEmitterSphere : public lgParticleEmitter
{
public:
    lgParticleEmitterSphere() : lgParticleEmitter(E_PARTICLE_EMITTER_SPHERE) {}
    bool Transfer(lcIniSerialize& rIni) override; // "Radius" required
    // Draws: two angles, then the depth in the shell.
    void EmitPosition(P3d& rPosition, P3d& rDirection, const lgMatrix& rWorld) const override;
    float BoundingRadius() const override { return m_fRadius; }

    float m_fRadius = 0.0f;
    float m_fRadiusGap = 0.0f;       // thickness of the shell inward
    int32_t m_iUseShapeEmission = 0; // not 0: the direction points away from the centre
};
