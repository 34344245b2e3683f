// The mixer: channels resampled by linear interpolation, gains ramped so that no change clicks,
// 3D attenuation, panning and Doppler from the nearest listener.
#include "fmodinternal.h"

#include <algorithm>
#include <cmath>

// Mixes the active channels and the fading tails into one 16-bit stereo buffer per FmMix call. For
// each channel TargetOf picks gains and pitch, MixChannel turns the rate into a fixed-point step,
// and MixFrames walks the source through Around and adds to a float buffer that is clamped at the
// end. A sound starts through FmAllocateChannel and then FmStartChannel, whose handle
// FmFindChannel checks later. All of this works on g_tFmod, so callers hold its main lock
// throughout.
sFmState g_tFmod;

namespace
{
constexpr int64_t k_ONE = int64_t(1) << 32; // one source frame in fixed point
constexpr float k_FRACTION = 1.0f / 4294967296.0f;
constexpr float k_SPEED_OF_SOUND = 340.0f; // metres per second

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

struct sFmTarget
{
    float m_fLeft;
    float m_fRight;
    float m_fPitch;
};

// Volume, pan and pitch factor of a 3D channel.
void Place3D(const sFmChannel& rChannel, sFmTarget& rTarget)
{
    const sFmState& s = g_tFmod;
    const sFmListener* pNearest = &s.m_asListeners[0];
    float afToSource[3] = {};
    float fNearest = -1.0f;
    for (int i = 0; i < std::max(1, std::min(s.m_iListenerCount, k_FM_MAX_LISTENERS)); ++i)
    {
        const sFmListener& r = s.m_asListeners[i];
        const float afDelta[3] = {rChannel.m_afPosition[0] - r.m_afPosition[0],
                                  rChannel.m_afPosition[1] - r.m_afPosition[1],
                                  rChannel.m_afPosition[2] - r.m_afPosition[2]};
        const float fDistance = std::sqrt(Dot(afDelta, afDelta));
        if (fNearest < 0.0f || fDistance < fNearest)
        {
            fNearest = fDistance;
            pNearest = &r;
            std::copy(afDelta, afDelta + 3, afToSource);
        }
    }
    // The floor keeps the gain division defined when the minimum distance and the rolloff are both
    // 0.
    const float fMin = std::max(rChannel.m_fMinDistance, 1e-6f);
    // Past the maximum distance the gain stops falling. With minimum 2, rolloff 1 and distance 10
    // the gain is 2 / (2 + 8) = 0.2.
    const float fDistance = std::min(fNearest, std::max(rChannel.m_fMaxDistance, fMin));
    const float fGain =
        fDistance <= fMin ? 1.0f : fMin / (fMin + s.m_fRolloffFactor * (fDistance - fMin));
    rTarget.m_fLeft *= fGain;
    rTarget.m_fRight *= fGain;
    // A source at the listener's own position has no direction, so it stays centred and unshifted.
    // The negated test also catches a NaN distance.
    if (!(fNearest > 1e-6f))
    {
        return;
    }
    const float afDirection[3] = {afToSource[0] / fNearest, afToSource[1] / fNearest,
                                  afToSource[2] / fNearest};
    if (s.m_iListenerCount <= 1)
    {
        const float* f = pNearest->m_afForward;
        const float* u = pNearest->m_afUp;
        // Up cross forward points right in left-handed space: up (0,1,0) and forward (0,0,1) give
        // (1,0,0). The vector is not normalised, hence the division by fLength below; if up and
        // forward are parallel its length is 0 and panning is skipped.
        float afRight[3] = {u[1] * f[2] - u[2] * f[1], u[2] * f[0] - u[0] * f[2],
                            u[0] * f[1] - u[1] * f[0]};
        const float fLength = std::sqrt(Dot(afRight, afRight));
        if (fLength > 1e-6f)
        {
            const float fSide = std::clamp(Dot(afDirection, afRight) / fLength, -1.0f, 1.0f);
            // Only the far side is turned down: fSide 0.25 gives left x 0.75 and right x 1, fSide
            // -1 gives left x 1 and right x 0.
            rTarget.m_fLeft *= 1.0f - std::max(fSide, 0.0f);
            rTarget.m_fRight *= 1.0f + std::min(fSide, 0.0f);
        }
    }
    const float fSound = k_SPEED_OF_SOUND * s.m_fDistanceFactor;
    if (s.m_fDopplerFactor > 0.0f && fSound > 0.0f)
    {
        // afDirection points from listener to source, so a positive listener speed closes the gap
        // and raises the pitch, while a positive source speed widens it and lowers the pitch. A
        // source approaching at 34 with factors of 1 gives 340 / (340 - 34) = 1.11. The floor
        // under the divisor covers sources at or above the speed of sound, which then end at the
        // clamp of 2.
        const float fListener = Dot(pNearest->m_afVelocity, afDirection) * s.m_fDopplerFactor;
        const float fSource = Dot(rChannel.m_afVelocity, afDirection) * s.m_fDopplerFactor;
        const float fPitch = (fSound + fListener) / std::max(fSound + fSource, 1e-3f);
        rTarget.m_fPitch = std::isfinite(fPitch) ? std::clamp(fPitch, 0.5f, 2.0f) : 1.0f;
    }
}

sFmTarget TargetOf(const sFmChannel& rChannel, bool bFading)
{
    sFmTarget sTarget = {0.0f, 0.0f, 1.0f};
    // Zero gains rather than an immediate stop: MixFrames ramps down to them, so pausing and
    // stopping do not click.
    if (bFading || rChannel.m_bPaused)
    {
        return sTarget;
    }
    float fVolume = rChannel.m_iVolume / 255.0f;
    if (rChannel.m_pSample != nullptr)
    {
        fVolume *= g_tFmod.m_iSfxMasterVolume / 255.0f;
    }
    sTarget.m_fLeft = sTarget.m_fRight = fVolume;
    if (rChannel.m_b3D)
    {
        Place3D(rChannel, sTarget);
    }
    return sTarget;
}

// Frames of a sample. Past the end a looping sample wraps; the frame after the last is the first
// (loop) or silence (null).
struct sSampleFrames
{
    const int16_t* m_pData;
    int64_t m_iFrames;
    int m_iChannels;
    bool m_bLoop;

    // The two frames around iPosition (wrapped in place); false when the channel ends.
    bool Around(int64_t& iPosition, const int16_t*& p0, const int16_t*& p1, bool& rPlaying) const
    {
        // m_iFrames must be above 0, since iEnd is the divisor of the wrap below; MixChannel turns
        // empty samples away first.
        const int64_t iEnd = m_iFrames * k_ONE;
        if (iPosition >= iEnd || iPosition < 0)
        {
            if (!m_bLoop)
            {
                rPlaying = false;
                return false;
            }
            // The added iEnd handles backward play, where the remainder is negative: in a loop of
            // 100 frames, position -1 becomes 99.
            iPosition = ((iPosition % iEnd) + iEnd) % iEnd;
        }
        const int64_t iFrame = iPosition >> 32;
        p0 = m_pData + iFrame * m_iChannels;
        p1 = iFrame + 1 < m_iFrames ? p0 + m_iChannels : (m_bLoop ? m_pData : nullptr);
        return true;
    }
};

// Frames of a stream's ring. A frame not decoded yet makes the channel wait (it does not skip);
// once the decoder ended, the frame after the last is silence and the end ends the channel.
struct sStreamFrames
{
    const int16_t* m_pRing;
    uint64_t m_uWritten;
    int m_iChannels;
    bool m_bEnded;

    bool Around(int64_t& iPosition, const int16_t*& p0, const int16_t*& p1, bool& rPlaying) const
    {
        const uint64_t uFrame = static_cast<uint64_t>(iPosition >> 32);
        // Interpolation needs the following frame too, so the last decoded frame is held back
        // until its successor arrives or the decoder has ended.
        if (uFrame >= m_uWritten || (uFrame + 1 >= m_uWritten && !m_bEnded))
        {
            rPlaying = !m_bEnded;
            return false;
        }
        // Frame numbers count on from the last rewind and are masked to a slot, which works
        // because the ring size is a power of two: frame 65,537 lies in slot 1.
        const uint64_t uMask = k_FM_RING_FRAMES - 1;
        p0 = m_pRing + (uFrame & uMask) * m_iChannels;
        p1 = uFrame + 1 < m_uWritten ? m_pRing + ((uFrame + 1) & uMask) * m_iChannels : nullptr;
        return true;
    }
};

// Mixes up to iFrames frames of one channel into pOut, interpolating linearly between source
// frames; returns false when the channel ended. Gains move linearly from the current to the
// target over the first k_FM_RAMP_FRAMES frames.
template <int CHANNELS, typename tFrames>
bool MixFrames(sFmChannel& rChannel, const tFrames& rFrames, int64_t iStep,
               const sFmTarget& rTarget, float* pOut, int iFrames)
{
    // A buffer shorter than the ramp gets a steeper one, so the target is still reached within one
    // call.
    const int iRamp = std::min(iFrames, k_FM_RAMP_FRAMES);
    const float fStepLeft = (rTarget.m_fLeft - rChannel.m_fGainLeft) / iRamp;
    const float fStepRight = (rTarget.m_fRight - rChannel.m_fGainRight) / iRamp;
    float fLeft = rChannel.m_fGainLeft, fRight = rChannel.m_fGainRight;
    int64_t iPosition = rChannel.m_iPosition;
    bool bPlaying = true;
    int i = 0;
    for (const int16_t *p0 = nullptr, *p1 = nullptr;
         i < iFrames && rFrames.Around(iPosition, p0, p1, bPlaying); ++i)
    {
        // The low 32 bits are the fraction of a frame. At position 2.25 between values 100 and 200
        // the result is 125.
        const float fFraction = static_cast<float>(iPosition & (k_ONE - 1)) * k_FRACTION;
        if (i < iRamp)
        {
            fLeft += fStepLeft;
            fRight += fStepRight;
        }
        const float fA = p0[0], fB = p1 != nullptr ? p1[0] : 0.0f;
        const float fValueLeft = fA + (fB - fA) * fFraction;
        float fValueRight = fValueLeft;
        if constexpr (CHANNELS == 2)
        {
            const float fC = p0[1], fD = p1 != nullptr ? p1[1] : 0.0f;
            fValueRight = fC + (fD - fC) * fFraction;
        }
        pOut[2 * i] += fValueLeft * fLeft;
        pOut[2 * i + 1] += fValueRight * fRight;
        iPosition += iStep;
    }
    rChannel.m_iPosition = iPosition;
    // After a full ramp the exact target is stored, not the rounded sum, because MixChannel
    // compares the gains with 0.0f to detect a finished fade. If the source ran out earlier, the
    // partial gain is kept and the next call ramps on from there.
    rChannel.m_fGainLeft = i >= iRamp ? rTarget.m_fLeft : fLeft;
    rChannel.m_fGainRight = i >= iRamp ? rTarget.m_fRight : fRight;
    return bPlaying;
}

// One channel into the float buffer; false when it ended (or, fading, when it is silent).
bool MixChannel(sFmChannel& rChannel, bool bFading, float* pOut, int iFrames)
{
    const sFmTarget sTarget = TargetOf(rChannel, bFading);
    if ((bFading || rChannel.m_bPaused) && rChannel.m_fGainLeft == 0.0f &&
        rChannel.m_fGainRight == 0.0f)
    {
        return !bFading; // faded out: a tail ends, a paused channel waits where it is
    }
    // Source frames per output frame, scaled by 2^32: 22,050 Hz at pitch 1 gives half a frame. A
    // negative frequency gives a negative step, which plays a sample backwards.
    const double dStep = static_cast<double>(rChannel.m_iFrequency) * sTarget.m_fPitch /
                         k_FM_OUTPUT_RATE * static_cast<double>(k_ONE);
    const int64_t iStep = static_cast<int64_t>(dStep);
    if (rChannel.m_pSample != nullptr)
    {
        const FSOUND_SAMPLE& r = *rChannel.m_pSample;
        // The loop bit is read anew for each buffer, so clearing it lets a playing sample run out
        // at its end.
        const sSampleFrames sFrames = {r.m_aData.data(), r.m_iFrames, r.m_iChannels,
                                       (r.m_uMode & FSOUND_LOOP_NORMAL) != 0};
        if (r.m_iFrames <= 0)
        {
            return false;
        }
        return r.m_iChannels == 2 ? MixFrames<2>(rChannel, sFrames, iStep, sTarget, pOut, iFrames)
                                  : MixFrames<1>(rChannel, sFrames, iStep, sTarget, pOut, iFrames);
    }
    FSOUND_STREAM& r = *rChannel.m_pStream;
    const sStreamFrames sFrames = {r.m_aRing.data(), r.m_uWritten.load(), r.m_iChannels,
                                   r.m_bDecodeEnded.load()};
    const int64_t iForward = std::abs(iStep); // a stream plays forwards only
    const bool bPlaying = r.m_iChannels == 2
                              ? MixFrames<2>(rChannel, sFrames, iForward, sTarget, pOut, iFrames)
                              : MixFrames<1>(rChannel, sFrames, iForward, sTarget, pOut, iFrames);
    // Frees the ring slots before the current frame for the worker. The current frame itself is
    // still needed for interpolation.
    r.m_uRead.store(static_cast<uint64_t>(rChannel.m_iPosition >> 32));
    return bPlaying;
}
} // namespace

void FmMix(int16_t* pOut, int iFrames)
{
    sFmState& s = g_tFmod;
    s.m_afMix.assign(static_cast<size_t>(iFrames) * 2, 0.0f);
    float* pMix = s.m_afMix.data();
    for (int i = 0; i < s.m_iChannelCount; ++i)
    {
        sFmChannel& r = s.m_asChannels[i];
        if (r.m_bActive && !MixChannel(r, false, pMix, iFrames))
        {
            r.m_bActive = false;
            if (r.m_pStream != nullptr)
            {
                // The end is only flagged here, on the audio thread; the user's callback is left
                // to FSOUND_Update on the main thread.
                r.m_pStream->m_iChannel = -1;
                r.m_pStream->m_bEndPending.store(true);
            }
        }
    }
    // A tail fades to zero within one call and gives up its slot in the next, or sooner if its
    // frames run out.
    for (sFmChannel& r : s.m_asTails)
    {
        if (r.m_bActive && !MixChannel(r, true, pMix, iFrames))
        {
            r.m_bActive = false;
        }
    }
    for (int i = 0; i < 2 * iFrames; ++i)
    {
        // Channels are summed in float, so a loud mix saturates here instead of wrapping around.
        pOut[i] = static_cast<int16_t>(std::clamp(pMix[i], -32768.0f, 32767.0f));
    }
}

// Streams are not taken over, so the result is -1 when every channel plays one. A sample channel
// that is taken over is stopped first, which moves its sound to a tail before FmStartChannel
// overwrites the slot.
int FmAllocateChannel()
{
    sFmState& s = g_tFmod;
    int iOldest = -1;
    for (int i = 0; i < s.m_iChannelCount; ++i)
    {
        const sFmChannel& r = s.m_asChannels[i];
        if (!r.m_bActive)
        {
            return i;
        }
        if (r.m_pSample != nullptr &&
            (iOldest < 0 || r.m_uStartOrder < s.m_asChannels[iOldest].m_uStartOrder))
        {
            iOldest = i;
        }
    }
    if (iOldest >= 0)
    {
        FmStopChannel(s.m_asChannels[iOldest]);
    }
    return iOldest;
}

sFmChannel* FmFindChannel(int iHandle)
{
    sFmState& s = g_tFmod;
    // A handle holds the channel index in its low 12 bits and the serial above: index 5 with
    // serial 3 is 3 * 4096 + 5 = 12,293.
    const int iIndex = iHandle & 0xFFF;
    if (iHandle < 0 || iIndex >= s.m_iChannelCount)
    {
        return nullptr;
    }
    sFmChannel& r = s.m_asChannels[iIndex];
    return r.m_bActive && r.m_uSerial == static_cast<uint32_t>(iHandle >> 12) ? &r : nullptr;
}

// iIndex is used unchecked, so a -1 from FmAllocateChannel must be caught by the caller. The reset
// leaves the gains at 0, so each sound ramps in.
int FmStartChannel(int iIndex, FSOUND_SAMPLE* pSample, FSOUND_STREAM* pStream, bool bPaused,
                   bool b3D, int iRate)
{
    sFmState& s = g_tFmod;
    sFmChannel& r = s.m_asChannels[iIndex];
    r = sFmChannel();
    // Serials run from 1 to 0x7FFFF and then start again at 1. These 19 bits plus 12 for the index
    // keep the handle non-negative, and since 0 is not used, a bare index is not a valid handle.
    s.m_uSerialCounter = s.m_uSerialCounter % 0x7FFFF + 1;
    r.m_uSerial = s.m_uSerialCounter;
    r.m_uStartOrder = ++s.m_uStartCounter;
    r.m_pSample = pSample;
    r.m_pStream = pStream;
    r.m_bPaused = bPaused;
    r.m_b3D = b3D;
    r.m_iFrequency = iRate;
    r.m_bActive = true;
    return iIndex | static_cast<int>(r.m_uSerial << 12);
}

namespace
{
// A stream rewinds as it stops, so the frames of its fade are copied out of the ring.
void CopyStreamTail(const FSOUND_STREAM& rStream, int64_t iPosition, FSOUND_SAMPLE& rOut)
{
    const uint64_t uFirst = static_cast<uint64_t>(iPosition >> 32);
    const uint64_t uWritten = rStream.m_uWritten.load();
    // 1,024 frames last for the whole ramp up to 8 source frames per output frame (128 x 8). With
    // nothing decoded ahead the count is 0 and the tail ends at once.
    const uint64_t uCount = uWritten > uFirst ? std::min<uint64_t>(uWritten - uFirst, 1024) : 0;
    rOut.m_iChannels = rStream.m_iChannels;
    rOut.m_iRate = rStream.m_iRate;
    rOut.m_uMode = FSOUND_LOOP_OFF;
    rOut.m_iFrames = static_cast<int64_t>(uCount);
    rOut.m_aData.resize(static_cast<size_t>(uCount) * rStream.m_iChannels);
    for (uint64_t i = 0; i < uCount; ++i)
    {
        const int16_t* p =
            &rStream.m_aRing[((uFirst + i) & (k_FM_RING_FRAMES - 1)) * rStream.m_iChannels];
        std::copy(p, p + rStream.m_iChannels, &rOut.m_aData[i * rStream.m_iChannels]);
    }
}
} // namespace

void FmStopChannel(sFmChannel& rChannel)
{
    if (!rChannel.m_bActive)
    {
        return;
    }
    for (int i = 0; i < k_FM_TAILS; ++i)
    {
        sFmChannel& rTail = g_tFmod.m_asTails[i];
        if (rTail.m_bActive)
        {
            continue;
        }
        // The copy takes over the current gains, from which the fade starts. A sample's tail still
        // points at the sample's own data, so that data must outlive the fade. With no free tail
        // the sound stops without one.
        rTail = rChannel;
        if (rChannel.m_pStream != nullptr)
        {
            CopyStreamTail(*rChannel.m_pStream, rChannel.m_iPosition, g_tFmod.m_asTailFrames[i]);
            rTail.m_pSample = &g_tFmod.m_asTailFrames[i];
            rTail.m_pStream = nullptr;
            // The copied frames start at the current frame, so only the fraction of the position
            // is kept.
            rTail.m_iPosition = rChannel.m_iPosition & (k_ONE - 1);
        }
        break;
    }
    if (rChannel.m_pStream != nullptr)
    {
        // m_bEndPending is not set here, so stopping a stream does not by itself bring its end
        // callback.
        rChannel.m_pStream->m_iChannel = -1;
    }
    rChannel.m_bActive = false;
}
