#pragma once
#include <cstdint>

#include "lcarray.h"  // the pool, the free list and the trail
#include "lgmatrix.h" // the emitter transform, held by value
#include "p3d.h"      // particle positions

class lgImmediate3D;
class lgParticleAtomic;

// One particle: world position, half sizes and colours (0..255) of its current stage interval,
// texture corners, age (-1 while free) and life in seconds, motion.
struct sParticle
{
    P3d m_vPosition;
    float m_afHalfSize[2];
    float m_afHalfSizeFrom[2];
    float m_afHalfSizeTo[2];
    float m_afColor[4];
    float m_afColorFrom[4];
    float m_afColorTo[4];
    float m_afFirst[2]; // texture corners u, v
    float m_afSecond[2];
    float m_fAge;
    float m_fEndLife;
    P3d m_vDirection;
    float m_fSpeed;
    uint8_t m_uSizeStage;
    uint8_t m_uColorStage;
};

// A running instance of a particle definition: a fixed pool of particles that are born at the
// emitter, age, move, change colour and size in stages, die and are reused. Updated and drawn by
// the object batch that carries it; every random draw is one call of the program's shared
// generator, in a fixed order. Main thread only.
class lgParticleBatch
{
public:
    static constexpr double k_UNSET_TIME = 3.4028234663852886e38;

    // Takes ownership of the Immediate 3D object; the definition is borrowed and outlives it.
    lgParticleBatch(const lgParticleAtomic* pAtomic, lgImmediate3D* pImmediate);
    lgParticleBatch(const lgParticleBatch&) = delete;
    lgParticleBatch& operator=(const lgParticleBatch&) = delete;
    virtual ~lgParticleBatch();
    // Builds the particles' vertices for a camera (world transform) and draws them.
    virtual void Render(const lgMatrix& rCamera) = 0;

    // Every particle free; the first update emits at once.
    void Reset();
    // Ages, moves and retires the live particles by dt seconds, then emits when the gap has
    // passed, at the emitter's world transform.
    void Update(double dTime, const lgMatrix& rEmitter);

    int32_t GetActiveCount() const { return m_NbActiveParticles; }
    int32_t GetMaxParticles() const { return m_iMaxParticles; }
    double GetMaxLife() const { return m_dMaxLife; }
    double GetCurrentTime() const { return m_dCurrentTime; }
    const lcArray<sParticle>& GetParticles() const { return m_aParticles; }
    // Trail points of a points-list emitter, oldest first (indices into the pool).
    const lcArray<uint32_t>& GetTrail() const { return m_aTrail; }
    lgImmediate3D* GetImmediate() const { return m_pImmediate; }

protected:
    void UpdateParticles(double dTime);
    void Emit();
    void Retire(uint32_t uIndex);
    void InitParticle(sParticle& rParticle) const;
    void UpdateColorStage(sParticle& rParticle, float t) const;
    void UpdateSizeStage(sParticle& rParticle, float t) const;

    lgImmediate3D* m_pImmediate = nullptr;       // owned
    const lgParticleAtomic* m_pAtomic = nullptr; // borrowed
    double m_dCurrentTime = k_UNSET_TIME;        // seconds since the last emission
    double m_dNextEmission = 0.0;                // the gap before the next emission
    double m_dMaxLife = k_UNSET_TIME;            // life + life bias, for the owner
    lcArray<sParticle> m_aParticles;             // the pool, MaxParticles records
    lcArray<uint32_t> m_aFree;                   // free records, the back taken first
    lcArray<uint32_t> m_aTrail;                  // live records of a trail, oldest first
    int32_t m_NbActiveParticles = 0;
    int32_t m_iMaxParticles = 0;
    lgMatrix m_mEmitter; // the last transform given to Update
};
