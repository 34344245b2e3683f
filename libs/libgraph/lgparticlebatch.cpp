/*
 * Simulates a particle definition on a fixed pool of records. Update advances the clock, ages and
 * retires the live records, then lets Emit bring free ones to life once the gap has passed. The
 * free list and the trail hold indices into the pool and a negative age marks a free record, so
 * birth and retirement must change age, lists and active count together.
 */
#include "lgparticlebatch.h"

#include <cmath>
#include <cstring>

#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lgimmediate3d.h"
#include "lgparticleatomic.h"
#include "lgparticleemitter.h"

namespace
{
float R()
{
    return lgParticleEmitter::DrawR();
}

float S()
{
    return lgParticleEmitter::DrawS();
}

// value + s x bias for every channel, one draw for all, when the bias's first channel is present.
void AddBias(float* pOut, const float* pValue, const float* pBias, uint32_t uCount)
{
    // The first channel decides for all of them; without a bias nothing is drawn from the shared
    // generator.
    const float s = pBias[0] != k_ABSENT_BIAS ? S() : 0.0f;
    for (uint32_t i = 0; i < uCount; ++i)
        pOut[i] = pValue[i] + (pBias[0] != k_ABSENT_BIAS ? s * pBias[i] : 0.0f);
}

// One stage list of a live particle at t (a fraction of its life): inside its current interval
// the value moves from "from" toward "to"; on entering a later interval "to" becomes its "from"
// and the next stage (plus its drawn bias, times fScale) the new "to", without moving this time.
template <typename T, size_t N>
void UpdateStage(const lcArray<T>& a, float (T::*pValue)[N], float (T::*pBias)[N], float fScale,
                 float t, uint8_t& rIndex, float* pCurrent, float* pFrom, float* pTo)
{
    for (uint32_t i = rIndex; i + 2 <= a.GetSize(); ++i)
    {
        const float t0 = a[i].m_fTime, t1 = a[i + 1].m_fTime;
        // Half-open, so t1 - t0 is above 0 below; a t that no interval holds leaves the value as
        // it is.
        if (!(t0 <= t && t < t1))
            continue;
        if (i == rIndex)
        {
            // With t0 = 0.2, t1 = 0.6 and t = 0.3, f is 0.25: a channel going from 100 to 200
            // stands at 125.
            const float f = (t - t0) / (t1 - t0);
            for (size_t c = 0; c < N; ++c)
                pCurrent[c] = pFrom[c] + f * (pTo[c] - pFrom[c]);
            return;
        }
        // The old target, its bias included, becomes the start, so it must be copied before
        // AddBias overwrites pTo.
        std::memcpy(pFrom, pTo, N * sizeof(float));
        rIndex = static_cast<uint8_t>(i);
        AddBias(pTo, a[i + 1].*pValue, a[i + 1].*pBias, N);
        for (size_t c = 0; c < N; ++c)
            pTo[c] *= fScale;
        return;
    }
}

// Rate plus its drawn bias, kept within the integers (the file chooses both).
int64_t DrawRate(int32_t iRate, int32_t iBias)
{
    if (iBias == 0)
        return iRate;
    // The bias is cut toward zero: rate 5, bias 3 and a draw of -0.5 give 5 - 1 = 4. The sum can
    // be zero or negative, which Emit takes as no births.
    const double dBias = static_cast<double>(S()) * static_cast<double>(iBias);
    return static_cast<int64_t>(iRate) + static_cast<int64_t>(std::trunc(dBias));
}
} // namespace

lgParticleBatch::lgParticleBatch(const lgParticleAtomic* pAtomic, lgImmediate3D* pImmediate)
    : m_pImmediate(pImmediate), m_pAtomic(pAtomic)
{
    // Without an emitter, or with a count out of range, the pool still gets one record, so the
    // last index below cannot be negative.
    m_iMaxParticles = pAtomic->m_pEmitter != nullptr ? pAtomic->m_pEmitter->m_iMaxParticles : 1;
    if (m_iMaxParticles < 1 || m_iMaxParticles > lgParticleEmitter::k_MAX_PARTICLES)
        m_iMaxParticles = 1;
    m_aParticles.EnsureIndex(static_cast<uint32_t>(m_iMaxParticles) - 1);
    m_aFree.Reserve(static_cast<uint32_t>(m_iMaxParticles));
    m_aTrail.Reserve(static_cast<uint32_t>(m_iMaxParticles));
    Reset();
}

lgParticleBatch::~lgParticleBatch()
{
    LC_DELETE(m_pImmediate);
    m_aParticles.FreeAll();
    m_aFree.FreeAll();
    m_aTrail.FreeAll();
}

void lgParticleBatch::Reset()
{
    m_aFree.RemoveAll();
    m_aTrail.RemoveAll();
    // Filled from the highest index down, so that record 0 stands at the back and is taken first.
    for (uint32_t i = m_aParticles.GetSize(); i-- > 0;)
    {
        m_aParticles[i].m_fAge = -1.0f;
        m_aFree.Add(i);
    }
    m_dMaxLife = m_pAtomic->m_fLifeBias != 0.0f ? m_pAtomic->m_fLife + m_pAtomic->m_fLifeBias
                                                : m_pAtomic->m_fLife;
    m_NbActiveParticles = 0;
    m_dCurrentTime = 0.0;
    m_dNextEmission = 0.0;
}

void lgParticleBatch::Update(double dTime, const lgMatrix& rEmitter)
{
    LC_ASSERT(dTime > 0.0, "_Time > 0.0");
    if (&rEmitter != &m_mEmitter)
        m_mEmitter = rEmitter;
    LC_ASSERT(m_dCurrentTime != k_UNSET_TIME, "m_CurrentTime != f32_MAX");
    m_dCurrentTime += dTime;
    // Aging comes before emission: records freed now can be reused at once, and newborns keep age
    // 0 until the next update.
    UpdateParticles(dTime);
    if (m_NbActiveParticles < 0)
        LC_ASSERT(m_NbActiveParticles >= 0, "No comment");
    if (!(m_dNextEmission > m_dCurrentTime))
        Emit();
    LC_ASSERT(m_NbActiveParticles >= 0, "m_NbActiveParticles>=0");
}

void lgParticleBatch::UpdateParticles(double dTime)
{
    // Taken before the loop because Retire lowers the member while iSeen still counts the dead;
    // comparing with the member could leave later live records unaged.
    const int32_t iLive = m_NbActiveParticles;
    int32_t iSeen = 0;
    for (uint32_t i = 0; iSeen < iLive && i < m_aParticles.GetSize(); ++i)
    {
        sParticle& r = m_aParticles[i];
        if (r.m_fAge < 0.0f)
            continue;
        ++iSeen;
        r.m_fAge += static_cast<float>(dTime);
        LC_ASSERT(r.m_fEndLife > 0.f, "pParticle->m_EndLife > 0.f");
        // Strict, so t stays below 1; a particle that reaches its life exactly is retired.
        if (r.m_fAge < r.m_fEndLife)
        {
            if (r.m_fSpeed > 0.0f)
                r.m_vPosition =
                    r.m_vPosition + r.m_vDirection * (r.m_fSpeed * static_cast<float>(dTime));
            const float t = r.m_fAge / r.m_fEndLife;
            UpdateColorStage(r, t);
            UpdateSizeStage(r, t);
        }
        else
            Retire(i);
    }
}

void lgParticleBatch::Retire(uint32_t uIndex)
{
    std::memset(static_cast<void*>(&m_aParticles[uIndex]), 0, sizeof(sParticle));
    // The cleared age of 0 would count as live.
    m_aParticles[uIndex].m_fAge = -1.0f;
    m_aFree.Add(uIndex);
    --m_NbActiveParticles;
    // A trail point leaves the trail wherever it stands: a record that died out of order and
    // was born again must not be listed twice (the ribbon has room for the live records only).
    for (uint32_t i = 0; i < m_aTrail.GetSize(); ++i)
    {
        if (m_aTrail[i] == uIndex)
        {
            m_aTrail.RemoveRange(i, i + 1);
            break;
        }
    }
}

void lgParticleBatch::Emit()
{
    const lgParticleEmitter* pEmitter = m_pAtomic->m_pEmitter;
    if (pEmitter == nullptr)
        return;
    const int64_t iWanted = DrawRate(pEmitter->m_iRate, pEmitter->m_iRateBias);
    const int64_t iFree = m_aFree.GetSize();
    // A rate of 20 with 8 free records gives 8 births; a negative k skips the loop.
    const int64_t k = iWanted < iFree ? iWanted : iFree;
    for (int64_t j = 0; j < k; ++j)
    {
        const uint32_t uIndex = m_aFree.Last();
        sParticle& r = m_aParticles[uIndex];
        r.m_fAge = 0.0f;
        InitParticle(r);
        if (pEmitter->m_iTrail != 0)
            m_aTrail.Add(uIndex);
        LC_ASSERT(r.m_fEndLife > 0.f, "pParticle->m_EndLife > 0.f");
        m_aFree.RemoveRange(m_aFree.GetSize() - 1, m_aFree.GetSize());
        ++m_NbActiveParticles;
    }
    // With no birth the clock runs on, so the next update tries again instead of waiting for
    // another gap.
    if (k < 1)
        return;
    m_dNextEmission = pEmitter->m_fGapBias != 0.0f
                          ? pEmitter->m_dGap + static_cast<double>(S() * pEmitter->m_fGapBias)
                          : pEmitter->m_dGap;
    // The overshoot is dropped: with a gap of 0.1, a step of 0.25 still gives one emission.
    m_dCurrentTime = 0.0;
}

// Draws in a fixed order: life, direction, speed, place, colours, sizes, texture corners;
// reordering changes the random sequence for all that follows. Emit has checked the emitter, and
// each stage list needs at least one entry.
void lgParticleBatch::InitParticle(sParticle& r) const
{
    const lgParticleAtomic& d = *m_pAtomic;
    r.m_fEndLife = d.m_fLife + (d.m_fLifeBias != 0.0f ? S() * d.m_fLifeBias : 0.0f);
    r.m_vPosition = d.m_vStart;
    r.m_vDirection = d.m_vDirection;
    // One draw scales all three axes, so directions spread along the bias vector.
    if (d.m_vDirectionBias.x != k_ABSENT_BIAS)
        r.m_vDirection = r.m_vDirection + d.m_vDirectionBias * R();
    r.m_fSpeed =
        d.m_fInitVelocity + (d.m_fInitVelocityBias != 0.0f ? R() * d.m_fInitVelocityBias : 0.0f);
    d.m_pEmitter->EmitPosition(r.m_vPosition, r.m_vDirection, m_mEmitter);

    const sParticleColorStage& c1 = d.m_aColorStages[0];
    AddBias(r.m_afColor, c1.m_afColor, c1.m_afBias, 4);
    std::memcpy(r.m_afColorFrom, r.m_afColor, sizeof(r.m_afColor));
    r.m_uColorStage = 0;
    if (d.m_aColorStages.GetSize() > 1)
        AddBias(r.m_afColorTo, d.m_aColorStages[1].m_afColor, d.m_aColorStages[1].m_afBias, 4);

    const sParticleSizeStage& z1 = d.m_aSizeStages[0];
    AddBias(r.m_afHalfSize, z1.m_afSize, z1.m_afBias, 2);
    // Size 4 with bias 2 and a draw of 0.5 gives 5, stored as 2.5; UpdateSizeStage passes the same
    // 0.5 for later stages.
    r.m_afHalfSize[0] *= 0.5f;
    r.m_afHalfSize[1] *= 0.5f;
    std::memcpy(r.m_afHalfSizeFrom, r.m_afHalfSize, sizeof(r.m_afHalfSize));
    r.m_uSizeStage = 0;
    if (d.m_aSizeStages.GetSize() > 1)
    {
        AddBias(r.m_afHalfSizeTo, d.m_aSizeStages[1].m_afSize, d.m_aSizeStages[1].m_afBias, 2);
        r.m_afHalfSizeTo[0] *= 0.5f;
        r.m_afHalfSizeTo[1] *= 0.5f;
    }

    const sParticleTextureStage& t1 = d.m_aTextureStages[0];
    AddBias(r.m_afFirst, t1.m_afFirst, t1.m_afFirstBias, 2);
    AddBias(r.m_afSecond, t1.m_afSecond, t1.m_afSecondBias, 2);
}

void lgParticleBatch::UpdateColorStage(sParticle& r, float t) const
{
    UpdateStage(m_pAtomic->m_aColorStages, &sParticleColorStage::m_afColor,
                &sParticleColorStage::m_afBias, 1.0f, t, r.m_uColorStage, r.m_afColor,
                r.m_afColorFrom, r.m_afColorTo);
}

void lgParticleBatch::UpdateSizeStage(sParticle& r, float t) const
{
    UpdateStage(m_pAtomic->m_aSizeStages, &sParticleSizeStage::m_afSize,
                &sParticleSizeStage::m_afBias, 0.5f, t, r.m_uSizeStage, r.m_afHalfSize,
                r.m_afHalfSizeFrom, r.m_afHalfSizeTo);
}
