#pragma once
#include "lgparticleemitter.h" // base class

// Particles born in a cylindrical shell along z around the emitter's own origin (the start
// position is not added), optionally flying away from the axis.
class lgParticleEmitterCylinder : public lgParticleEmitter
{
public:
    lgParticleEmitterCylinder() : lgParticleEmitter(E_PARTICLE_EMITTER_CYLINDER) {}
    bool Transfer(lcIniSerialize& rIni) override; // "Height" then "Radius" required
    // Draws: the depth in the shell, the angle, the height.
    void EmitPosition(P3d& rPosition, P3d& rDirection, const lgMatrix& rWorld) const override;
    float BoundingRadius() const override;

    float m_fHeight = 0.0f;
    float m_fRadius = 0.0f;
    float m_fRadiusGap = 0.0f;
    int32_t m_iUseShapeEmission = 0;
    float m_fDirectionAngle = 0.0f; // read, not used
};
