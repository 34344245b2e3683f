/*
 * Loads or saves a particle system description, a text file of sections and keys, and derives a
 * bounding sphere from it. Load builds the path and opens the file, then Transfer goes through the
 * emitter, colours, texture, sizes and particle motion in turn and stops at the first section that
 * fails. The same functions serve both directions, and rIni.IsReading() tells them apart. Reasons
 * for a refusal gather in m_sRefusal, which stays readable after Load returns. Each stage count is
 * checked before its list is resized or indexed.
 */
#include "lgparticleatomic.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lcglobals.h"
#include "lciniserialize.h"
#include "lcmemorymanager.h"
#include "lgparticleemitter.h"

namespace
{
// A key of several numbers "a,b,c": false when missing. A present key that does not hold
// uCount numbers is reported and refused.
bool Numbers(lcStringAlloc& rWhy, lcIniSerialize& rIni, const char* pKey, float* pValues,
             uint32_t uCount, bool bRequired)
{
    lcStringAlloc sText;
    if (!rIni.IsReading())
    {
        // Builds text such as "1,0.5,0". iUsed grows by the length each number needs, so the loop
        // stops once the buffer is full or snprintf reports an error.
        char aText[128] = {};
        int iUsed = 0;
        for (uint32_t i = 0; i < uCount && iUsed >= 0 && iUsed < (int)sizeof(aText); ++i)
            iUsed += std::snprintf(aText + iUsed, sizeof(aText) - (size_t)iUsed,
                                   i == 0 ? "%g" : ",%g", (double)pValues[i]);
        sText.AssignText(aText);
        return rIni.String(pKey, sText);
    }
    if (!rIni.String(pKey, sText))
    {
        if (bRequired)
            rWhy.Format("no key %s", pKey);
        return false;
    }
    const char* p = sText.GetText();
    // Has room for four numbers, so uCount must not exceed 4. Parsing into this copy keeps pValues
    // unchanged when a later number turns out to be damaged.
    float afRead[4] = {};
    for (uint32_t i = 0; i < uCount; ++i)
    {
        char* pEnd = nullptr;
        afRead[i] = std::strtof(p, &pEnd);
        // strtof leaves pEnd at the start when it finds no number, which also catches text that
        // ends too early.
        if (pEnd == p)
        {
            rWhy.Format("%s needs %u numbers", pKey, uCount);
            return false;
        }
        p = pEnd;
        while (*p == ' ' || *p == '\t')
            ++p;
        // A comma is demanded only between numbers: "1 , 2" passes and "1;2" is refused for a
        // count of 2. Text after the last number is ignored.
        if (i + 1 < uCount && *p++ != ',')
        {
            rWhy.Format("%s needs %u numbers", pKey, uCount);
            return false;
        }
    }
    for (uint32_t i = 0; i < uCount; ++i)
        pValues[i] = afRead[i];
    return true;
}

// An optional key: absent is fine (the value stays), a damaged one fails.
bool OptionalNumbers(lcStringAlloc& rWhy, lcIniSerialize& rIni, const char* pKey, float* pValues,
                     uint32_t uCount, bool bPresent)
{
    if (!rIni.IsReading() && !bPresent)
        return true;
    // Looks for the key first, because Numbers would refuse a missing one. After this, a failure
    // can only mean that the key is there but damaged.
    lcStringAlloc sProbe;
    if (rIni.IsReading() && !rIni.String(pKey, sProbe))
        return true;
    return Numbers(rWhy, rIni, pKey, pValues, uCount, true);
}

// Returns the caller's own buffer, so the text lasts only until the next call with it. Stem "UV",
// index 2 and tail "0" give "UV20".
const char* Key(char (&aKey)[32], const char* pStem, int32_t i, const char* pTail = "")
{
    std::snprintf(aKey, sizeof(aKey), "%s%d%s", pStem, i, pTail);
    return aKey;
}

// Passes bFound through and notes a reason only when it is false, so it can be chained with &&
// inside one condition.
bool Required(lcStringAlloc& rWhy, bool bFound, const char* pKey)
{
    if (!bFound)
        rWhy.Format("no key %s", pKey);
    return bFound;
}

bool RequiredSection(lcStringAlloc& rWhy, lcIniSerialize& rIni, const char* pSection)
{
    return Required(rWhy, rIni.Section(pSection), pSection);
}

// Grows a stage list to the count; the new stages are zeroed (a missing bias is 0).
template <typename T> void SetStageCount(lcArray<T>& rStages, int32_t iCount)
{
    // Emptied first, so a second read keeps no biases or times of the first. iCount must be at
    // least 1, since 0 would wrap to the largest index; TransferStageCount ensures that.
    rStages.RemoveAll();
    rStages.EnsureIndex(static_cast<uint32_t>(iCount) - 1);
}
} // namespace

lgParticleAtomic::lgParticleAtomic() = default;

lgParticleAtomic::~lgParticleAtomic()
{
    LC_DELETE(m_pEmitter);
    m_aColorStages.FreeAll();
    m_aTextureStages.FreeAll();
    m_aSizeStages.FreeAll();
}

bool lgParticleAtomic::Load(const lcStringAlloc& rName, P3d& rCentre, float& rRadius, bool bRead)
{
    const char* pText = rName.GetText();
    const char* pSlash = std::strrchr(pText, '/');
    const char* pBase = pSlash != nullptr ? pSlash + 1 : pText;
    // Searched within the base name only, so a dot in a folder name does not cut it: "a.b/smoke"
    // and "fx/smoke.x" both give "GFX/models/particles/smoke.ldp".
    const char* pDot = std::strrchr(pBase, '.');
    const int iLength =
        pDot != nullptr ? static_cast<int>(pDot - pBase) : static_cast<int>(std::strlen(pBase));
    m_sPath.Format("GFX/models/particles/%.*s.ldp", iLength, pBase);
    lcIniSerialize tIni;
    bool bResult = tIni.Open(m_sPath.GetText(), bRead);
    if (!bResult)
    {
        m_sRefusal.AssignText("it cannot be read");
        // With reporting off, the reason is left in m_sRefusal alone, so the caller can put it
        // into its own report.
        if (m_bReportFailures)
            LC_ERROR("particle file %s cannot be read", m_sPath.GetText());
    }
    else
    {
        // Clears the reason of an earlier attempt.
        m_sRefusal.Free();
        bResult = Transfer(tIni);
        if (!bResult && m_bReportFailures)
            LC_ERROR("particle file %s refused: %s", m_sPath.GetText(), m_sRefusal.GetText());
    }
    tIni.Close();
    // The radius is the highest start speed times the longest life, plus the emitter's own reach.
    // Speed 2 with bias 0.5, life 3 with bias 1 and an emitter radius of 1 give 2.5 x 4 + 1 = 11.
    // It is set after a failed load too, so callers must look at the result first.
    rCentre = m_vStart;
    rRadius = (m_fInitVelocity + m_fInitVelocityBias) * (m_fLife + m_fLifeBias) +
              (m_pEmitter != nullptr ? m_pEmitter->BoundingRadius() : 0.0f);
    return bResult;
}

bool lgParticleAtomic::Transfer(lcIniSerialize& rIni)
{
    return TransferEmitter(rIni) && TransferColors(rIni) && TransferTexture(rIni) &&
           TransferSize(rIni) && TransferParticles(rIni);
}

bool lgParticleAtomic::TransferEmitter(lcIniSerialize& rIni)
{
    if (!RequiredSection(m_sRefusal, rIni, "Emitter"))
        return false;
    // Indexed by m_eKind when writing, so the order must match the emitter kinds.
    static const char* const k_apNAMES[] = {"BOX", "SPHERE", "CYLINDER", "POINTSLIST"};
    lcStringAlloc sType;
    if (!rIni.IsReading() && m_pEmitter != nullptr)
        sType.AssignText(k_apNAMES[m_pEmitter->m_eKind]);
    if (!Required(m_sRefusal, rIni.String("Type", sType), "Type"))
        return false;
    if (rIni.IsReading())
    {
        // Replaces the emitter of an earlier read; the type decides which kind is created, and the
        // new emitter then reads its own keys below.
        LC_DELETE(m_pEmitter);
        m_pEmitter = lgParticleEmitter::Create(sType.GetText());
        if (m_pEmitter == nullptr)
        {
            m_sRefusal.Format("unknown emitter type %s", sType.GetText());
            return false;
        }
    }
    // A missing emitter is possible here only when writing, and it fails. When the emitter itself
    // refuses, its reason is copied so that m_sRefusal holds it for the caller.
    if (m_pEmitter == nullptr || m_pEmitter->Transfer(rIni))
        return m_pEmitter != nullptr;
    m_sRefusal.Assign(m_pEmitter->m_sRefusal);
    return false;
}

bool lgParticleAtomic::TransferStageCount(lcIniSerialize& rIni, const char* pSection,
                                          int32_t& rCount)
{
    // Selects the section before any key is used, as NbStages and the Time keys occur in several
    // sections. rCount brings in the current size for writing and carries out the file's count
    // after reading.
    if (!RequiredSection(m_sRefusal, rIni, pSection) ||
        !Required(m_sRefusal, rIni.Int("NbStages", rCount), "NbStages"))
        return false;
    // Checked before the lists grow: emission needs one stage of each, and the count is the
    // file's to choose.
    if (rCount < 1 || rCount > k_MAX_STAGES)
    {
        // Too few colour stages get an extra prefix: a count of 0 reads "NbColorStages > 0: Colors
        // NbStages 0 is not within 1..", then the limit.
        const bool bColors = std::strcmp(pSection, "Colors") == 0;
        m_sRefusal.Format("%s%s NbStages %d is not within 1..%d",
                          bColors && rCount < 1 ? "NbColorStages > 0: " : "", pSection, rCount,
                          k_MAX_STAGES);
        return false;
    }
    return true;
}

bool lgParticleAtomic::TransferColors(lcIniSerialize& rIni)
{
    int32_t iCount = static_cast<int32_t>(m_aColorStages.GetSize());
    if (!TransferStageCount(rIni, "Colors", iCount))
        return false;
    if (rIni.IsReading())
        SetStageCount(m_aColorStages, iCount);
    char aKey[32];
    for (int32_t i = 1; i <= iCount; ++i)
    {
        // Keys count from 1 and the list from 0, so "Color1" fills entry 0.
        sParticleColorStage& r = m_aColorStages[static_cast<uint32_t>(i - 1)];
        if (!Numbers(m_sRefusal, rIni, Key(aKey, "Color", i), r.m_afColor, 4, true) ||
            !OptionalNumbers(m_sRefusal, rIni, Key(aKey, "BiasColor", i), r.m_afBias, 4, true))
            return false;
        // Only inner stages have a time: 4 stages use Time2 and Time3, while 1 or 2 stages use
        // none. Key fills aKey before Required runs, so the refusal names the right key.
        if (i > 1 && i < iCount &&
            !Required(m_sRefusal, rIni.Float(Key(aKey, "Time", i), r.m_fTime), aKey))
            return false;
    }
    return true;
}

bool lgParticleAtomic::TransferTexture(lcIniSerialize& rIni)
{
    int32_t iCount = static_cast<int32_t>(m_aTextureStages.GetSize());
    if (!RequiredSection(m_sRefusal, rIni, "Texture") ||
        !Required(m_sRefusal, rIni.String("Name", m_sTextureName), "Name") ||
        !rIni.IntDefault("IDMaterial", m_iMaterialID, 0) ||
        !TransferStageCount(rIni, "Texture", iCount))
        return false;
    if (rIni.IsReading())
        SetStageCount(m_aTextureStages, iCount);
    char aKey[32];
    for (int32_t i = 1; i <= iCount; ++i)
    {
        sParticleTextureStage& r = m_aTextureStages[static_cast<uint32_t>(i - 1)];
        // The index sits in a different place for each kind of key: stage 2 uses "UV20" and "UV21"
        // for its values, but "UV0Bias2" and "UV1Bias2" for their biases.
        if (!Numbers(m_sRefusal, rIni, Key(aKey, "UV", i, "0"), r.m_afFirst, 2, true) ||
            !Numbers(m_sRefusal, rIni, Key(aKey, "UV", i, "1"), r.m_afSecond, 2, true))
            return false;
        if (i > 1 && i < iCount &&
            !Required(m_sRefusal, rIni.Float(Key(aKey, "Time", i), r.m_fTime), aKey))
            return false;
        if (!OptionalNumbers(m_sRefusal, rIni, Key(aKey, "UV0Bias", i), r.m_afFirstBias, 2, true) ||
            !OptionalNumbers(m_sRefusal, rIni, Key(aKey, "UV1Bias", i), r.m_afSecondBias, 2, true))
            return false;
    }
    return true;
}

bool lgParticleAtomic::TransferSize(lcIniSerialize& rIni)
{
    int32_t iCount = static_cast<int32_t>(m_aSizeStages.GetSize());
    if (!TransferStageCount(rIni, "Size", iCount))
        return false;
    if (rIni.IsReading())
        SetStageCount(m_aSizeStages, iCount);
    char aKey[32];
    for (int32_t i = 1; i <= iCount; ++i)
    {
        sParticleSizeStage& r = m_aSizeStages[static_cast<uint32_t>(i - 1)];
        // Both numbers of "XY1" are required, while "XYBias1" may be missing and then leaves the
        // zeros set by SetStageCount.
        if (!Numbers(m_sRefusal, rIni, Key(aKey, "XY", i), r.m_afSize, 2, true) ||
            !OptionalNumbers(m_sRefusal, rIni, Key(aKey, "XYBias", i), r.m_afBias, 2, true))
            return false;
        if (i > 1 && i < iCount &&
            !Required(m_sRefusal, rIni.Float(Key(aKey, "Time", i), r.m_fTime), aKey))
            return false;
    }
    return true;
}

bool lgParticleAtomic::TransferParticles(lcIniSerialize& rIni)
{
    if (!RequiredSection(m_sRefusal, rIni, "Particules") ||
        !Required(m_sRefusal, rIni.Float("Life", m_fLife), "Life") ||
        !rIni.FloatDefault("Bias", m_fLifeBias, 0.0f) ||
        !Required(m_sRefusal, rIni.Vector3("Direction", m_vDirection), "Direction"))
        return false;
    if (rIni.IsReading())
    {
        // The marker is set before the key is tried, so it remains when the key is absent. That
        // keeps a missing bias distinct from a bias of zero, and saving then leaves the key out
        // again.
        m_vDirectionBias = P3d(k_ABSENT_BIAS, k_ABSENT_BIAS, k_ABSENT_BIAS);
        rIni.Vector3("DirectionBias", m_vDirectionBias);
        // Reset first, so a file without "Start" begins at the origin and not at the point of an
        // earlier read.
        m_vStart = P3d();
        rIni.Vector3("Start", m_vStart);
    }
    else
    {
        if (m_vDirectionBias.x != k_ABSENT_BIAS)
            rIni.Vector3("DirectionBias", m_vDirectionBias);
        rIni.Vector3("Start", m_vStart);
    }
    rIni.FloatDefault("InitVelocity", m_fInitVelocity, 0.0f);
    rIni.FloatDefault("InitVelocityBias", m_fInitVelocityBias, 0.0f);
    rIni.FloatDefault("GlobalRotation", m_fGlobalRotation, 0.0f);
    rIni.IntDefault("GlobalUpdate", m_iGlobalUpdate, 0);
    // A particle must live: its age is divided by its life, and it dies once the age reaches it.
    if (!(m_fLife > 0.0f))
    {
        m_sRefusal.Format("Life %f is not above 0", static_cast<double>(m_fLife));
        return false;
    }
    // The bias moves each particle's life by up to its size either way.
    if (!(m_fLife - std::fabs(m_fLifeBias) > 0.0f))
    {
        m_sRefusal.Format("Life %f with Bias %f can end at or below 0",
                          static_cast<double>(m_fLife), static_cast<double>(m_fLifeBias));
        return false;
    }
    return true;
}
