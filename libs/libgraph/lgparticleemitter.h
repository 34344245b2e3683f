#pragma once
#include <cstdint>

#include "lcstring.h" // the refusal, held by value

class lcIniSerialize;
class lgMatrix;
struct P3d;

enum E_PARTICLE_EMITTER : int32_t
{
    E_PARTICLE_EMITTER_BOX,
    E_PARTICLE_EMITTER_SPHERE,
    E_PARTICLE_EMITTER_CYLINDER,
    E_PARTICLE_EMITTER_POINTSLIST,
    E_PARTICLE_EMITTER_MAX
};

// Where the particles of a definition are born and how many, how often: the "Emission" section
// of a ".ldp" file and the emitter's own keys of "Emitter". Owned by its particle atomic.
class lgParticleEmitter
{
public:
    static constexpr int32_t k_MAX_PARTICLES = 1000; // six vertices each in 6000

    explicit lgParticleEmitter(E_PARTICLE_EMITTER eKind);
    lgParticleEmitter(const lgParticleEmitter&) = delete;
    lgParticleEmitter& operator=(const lgParticleEmitter&) = delete;
    virtual ~lgParticleEmitter() = default;
    // The kind's keys of the current "Emitter" section, then "Emission". False when a required
    // key or the section is missing. "MaxParticles" is kept within 1..1000.
    virtual bool Transfer(lcIniSerialize& rIni);
    // Places a particle born at rPosition (the start position on entry) by the world transform;
    // may replace its direction. Draws from the shared generator in the kind's order.
    virtual void EmitPosition(P3d& rPosition, P3d& rDirection, const lgMatrix& rWorld) const = 0;
    virtual float BoundingRadius() const = 0;

    // The emitter of a kind name ("BOX", "SPHERE", "CYLINDER", "POINTSLIST", case ignored; owned
    // by the caller); none for any other name.
    static lgParticleEmitter* Create(const char* pName);
    // One call of the program's shared generator each: r in [0, 1], s = 2r - 1 in [-1, 1].
    static float DrawR();
    static float DrawS() { return 2.0f * DrawR() - 1.0f; }

    // The key was found; a missing one is noted in m_sRefusal ("no key ...").
    bool Required(bool bFound, const char* pKey);

    E_PARTICLE_EMITTER m_eKind;
    int32_t m_iSeed = 1; // read, not used
    int32_t m_iMaxParticles = 10;
    int32_t m_iRate = 1; // particles per emission
    int32_t m_iRateBias = 0;
    double m_dGap = 1.0; // seconds between emissions
    float m_fGapBias = 0.0f;
    int32_t m_iTrail = 0;     // 1: drawn as a ribbon through the particles (points list)
    lcStringAlloc m_sRefusal; // why Transfer failed; the particle file's one report says it
};
