#pragma once
#include <cstdint>

#include "lcarray.h"     // key frames, held by value
#include "lcstring.h"    // names, held by value
#include "lganimframe.h" // sFrameBuilder of the builder table

class lcIniSerialize;

// One key-frame track read from "GFX/Anims/" + name + ".lda" (INI text). Evaluated at a time
// into a frame of its kind; times past the end wrap round, after the last key the track
// interpolates back toward key frame 0.
class lgAnimation
{
public:
    static constexpr int32_t k_MAX_KEY_FRAMES = 4096;

    lgAnimation() = default;
    ~lgAnimation(); // deletes its frames
    lgAnimation(const lgAnimation&) = delete;
    lgAnimation& operator=(const lgAnimation&) = delete;

    // Reads the file with the builder of its "Type". A file that cannot be read, an unknown
    // type or a key-frame count outside 0..4096 is reported and leaves no key frames; a missing
    // "KeyFrame%d" section is reported and gives a frame of reset values.
    void Load(const lcStringAlloc& rName, const lcArray<sFrameBuilder>& rBuilders);
    // The frame at the time (seconds, from 0) into rOut (a frame of this track's kind); reset
    // without key frames. A total time not above 0 holds key frame 0.
    void Evaluate(double tTime, lgAnimFrame& rOut);

    const lcStringAlloc& GetName() const { return m_sName; }
    const lcStringAlloc& GetTypeName() const { return m_sTypeName; }
    double GetTotalTime() const { return m_tTotalTime; }
    uint32_t GetKeyFrameCount() const { return m_aKeyFrames.GetSize(); }
    const lgAnimFrame* GetKeyFrame(uint32_t uIndex) const { return m_aKeyFrames[uIndex]; }
    uint32_t GetComputeCount() const { return m_uComputed; }

private:
    void ReadKeyFrames(lcIniSerialize& rIni, tAnimFrameBuilder pBuilder, int32_t iCount,
                       const char* pPath);
    void Compute(double tTime);

    lcStringAlloc m_sName;
    lcStringAlloc m_sTypeName;
    bool m_bDontInterpolate = false;
    double m_tTotalTime = 0.0;
    double m_tLastComputed = -1.0;
    lgAnimFrame* m_pLastComputedFrame = nullptr; // owned
    lcArray<lgAnimFrame*> m_aKeyFrames;          // owned, in file order
    uint32_t m_uComputed = 0;                    // frames computed (not taken from the cache)
};

// Animation reports go through the error channel with the failed expression they name; a
// disable answer switches the site off.
#define LG_ANIM_ERROR(pExpression, ...)                                                            \
    do                                                                                             \
    {                                                                                              \
        static bool s_bLgSiteEnabled = true;                                                       \
        if (s_bLgSiteEnabled)                                                                      \
            lcReportAt(E_ERRORCHANNEL_ERROR, 0, &s_bLgSiteEnabled, __FILE__, __LINE__,             \
                       pExpression, __VA_ARGS__);                                                  \
    } while (0)
