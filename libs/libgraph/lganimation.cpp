/*
 * Loads a key-frame track from an INI file and works out its frame at a given time. Load picks the
 * builder matching the file's type, and ReadKeyFrames makes the key frames with it. Evaluate
 * brings the time into the track's length and calls Compute only when that time differs from the
 * last one computed; the result stays in m_pLastComputedFrame and is copied to the caller. Key
 * frames are expected in rising time order, because Compute walks them in sequence and stops at
 * the first later one.
 */
#include "lganimation.h"

#include <cmath>
#include <cstring>

#include "lcglobals.h"
#include "lciniserialize.h"
#include "lcmemorymanager.h"

lgAnimation::~lgAnimation()
{
    for (uint32_t i = 0; i < m_aKeyFrames.GetSize(); ++i)
        LC_DELETE(m_aKeyFrames[i]);
    m_aKeyFrames.FreeAll();
    LC_DELETE(m_pLastComputedFrame);
}

void lgAnimation::Load(const lcStringAlloc& rName, const lcArray<sFrameBuilder>& rBuilders)
{
    m_sName.Assign(rName);
    lcStringAlloc sPath;
    sPath.Format("GFX/Anims/%s.lda", rName.GetText());
    lcIniSerialize tIni;
    const bool bOpen = tIni.Open(sPath.GetText(), true);
    if (!bOpen)
        LG_ANIM_ERROR("bOpen", "%s cannot be read", sPath.GetText());
    if (!bOpen)
        return;
    int32_t iCount = 0, iDontInterpolate = 0;
    tIni.Section("General");
    tIni.Int("NbFrames", iCount);
    tIni.Double("TotalTime", m_tTotalTime);
    tIni.Int("DontInterpolate", iDontInterpolate);
    tIni.String("Type", m_sTypeName);
    m_sTypeName.MakeOwned();
    m_bDontInterpolate = iDontInterpolate != 0;
    // Reported, but loading goes on: Evaluate then pins the time to 0. The negated test also
    // catches a NaN.
    if (!(m_tTotalTime > 0.0))
        LG_ANIM_ERROR("m_tTotalTime>0.f", "%s : Anim total time = 0 not supported",
                      rName.GetText());
    const sFrameBuilder* pBuilder = nullptr;
    for (uint32_t i = 0; i < rBuilders.GetSize() && pBuilder == nullptr; ++i)
    {
        if (m_sTypeName.EqualsNoCase(lcStringAlloc(rBuilders[i].m_aTypeName)))
            pBuilder = &rBuilders[i];
    }
    if (pBuilder == nullptr)
        LG_ANIM_ERROR("pAnimFrameBuilder", "Animation type %s not registered",
                      m_sTypeName.GetText());
    // A count no file of this size could hold is damage: no key frames rather than thousands.
    const bool bCountOk = iCount >= 0 && iCount <= k_MAX_KEY_FRAMES;
    if (!bCountOk)
        LG_ANIM_ERROR("bCountOk", "%s : %d key frames", sPath.GetText(), iCount);
    if (pBuilder == nullptr || !bCountOk)
        return;
    if (m_pLastComputedFrame != nullptr)
        LG_ANIM_ERROR("!m_pLastComputedFrame", "No comment");
    if (m_pLastComputedFrame == nullptr)
        m_pLastComputedFrame = pBuilder->m_pBuild();
    ReadKeyFrames(tIni, pBuilder->m_pBuild, iCount, sPath.GetText());
}

void lgAnimation::ReadKeyFrames(lcIniSerialize& rIni, tAnimFrameBuilder pBuilder, int32_t iCount,
                                const char* pPath)
{
    char aSection[32];
    char aFirstMissing[32] = "";
    int32_t iMissing = 0;
    for (int32_t i = 0; i < iCount; ++i)
    {
        lcSnprintf(aSection, sizeof(aSection), "KeyFrame%d", i);
        const bool bRes = rIni.Section(aSection);
        // The counter rises for each missing section, but only the first name is kept: with 3, 5
        // and 7 missing, the report names KeyFrame3 and 2 more.
        if (!bRes && iMissing++ == 0)
            lcSnprintf(aFirstMissing, sizeof(aFirstMissing), "%s", aSection);
        lgAnimFrame* pFrame = pBuilder();
        if (bRes)
            pFrame->Transfer(rIni);
        // Added even without a section, so that index i stays KeyFrame i.
        m_aKeyFrames.Add(pFrame);
    }
    // One report for the file, however many sections it lacks.
    if (iMissing == 1)
        LG_ANIM_ERROR("bRes", "Section %s not found in %s file", aFirstMissing, pPath);
    else if (iMissing > 1)
        LG_ANIM_ERROR("bRes", "Section %s not found in %s file (and %d more)", aFirstMissing,
                      pPath, iMissing - 1);
}

void lgAnimation::Evaluate(double tTime, lgAnimFrame& rOut)
{
    if (m_aKeyFrames.GetSize() == 0 || m_pLastComputedFrame == nullptr)
    {
        rOut.Reset();
        return;
    }
    if (!(tTime >= 0.0))
        LG_ANIM_ERROR("_Time >= 0.0f", "No comment");
    if (!(tTime >= 0.0))
        tTime = 0.0;
    if (!(m_tTotalTime > 0.0))
        tTime = 0.0; // a track without length holds key frame 0
    else if (tTime > m_tTotalTime)
    {
        // Whole loops are taken off: time 5 in a track of 2 gives floor(2.5) = 2 loops and leaves
        // 1. Rounding in float can end slightly below 0, hence the clamp.
        const float fLoops = std::floor(static_cast<float>(tTime / m_tTotalTime));
        tTime -= static_cast<double>(fLoops * static_cast<float>(m_tTotalTime));
        if (tTime < 0.0)
            tTime = 0.0;
    }
    // m_tLastComputed starts at -1, which no clamped time equals, so the first call computes.
    if (tTime != m_tLastComputed)
        Compute(tTime);
    rOut.Copy(*m_pLastComputedFrame);
}

// Needs at least one key frame and a result frame, which Evaluate checks. Finds the pair of keys
// around the time; past the last key, the pair is the last one and key frame 0.
void lgAnimation::Compute(double tTime)
{
    const uint32_t uLast = m_aKeyFrames.GetSize() - 1;
    const lgAnimFrame* pPrevious = m_aKeyFrames[0];
    const lgAnimFrame* pNext = nullptr;
    bool bExact = false;
    bool bPastLast = true;
    for (uint32_t i = 1; i <= uLast; ++i)
    {
        pNext = m_aKeyFrames[i];
        if (tTime == pPrevious->m_tTime)
        {
            bExact = true;
            bPastLast = false;
            break;
        }
        if (tTime < pNext->m_tTime)
        {
            bPastLast = false;
            break;
        }
        pPrevious = pNext;
    }
    if (bPastLast)
    {
        pNext = m_aKeyFrames[0];
        // The loop tests equality only for keys before the last, so the last key is tested here.
        bExact = tTime == pPrevious->m_tTime;
    }
    ++m_uComputed;
    // The requested time is the cache key, since a copied frame carries its key's own time.
    m_tLastComputed = tTime;
    if (bExact || m_bDontInterpolate || !(m_tTotalTime > 0.0))
    {
        m_pLastComputedFrame->Copy(*pPrevious);
        return;
    }
    // With keys at 0, 1 and 3 and a total of 4, time 3.5 lies past the last key: the span is 4 - 3
    // = 1 and the ratio 0.5 toward key frame 0.
    const double tSpan = (bPastLast ? m_tTotalTime : pNext->m_tTime) - pPrevious->m_tTime;
    float fRatio = tSpan > 0.0 ? static_cast<float>((tTime - pPrevious->m_tTime) / tSpan) : 0.0f;
    // Before the first key frame the ratio is negative: the track holds its first frame.
    if (!(fRatio >= 0.0f))
        fRatio = 0.0f;
    if (fRatio > 1.0f)
        fRatio = 1.0f;
    m_pLastComputedFrame->Interpolate(tTime, fRatio, *pPrevious, *pNext);
}
