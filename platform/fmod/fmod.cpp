// The FSOUND calls over SDL2 audio: start and stop, files, samples, channels, 3D and effects.
#include "fmod.h"
#include "fmodinternal.h"
#include "fmodtesting.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
constexpr int k_DEVICE_FRAMES = 1024;
// These bound the size of a frequency, not its sign: Playable takes the absolute value first, so
// -44100 passes while 99 and -99 do not.
constexpr int k_MAX_FREQUENCY = 705600;
constexpr int k_MIN_FREQUENCY = 100;
constexpr int64_t k_MAX_SAMPLE_FRAMES = int64_t(1) << 26; // 25 minutes at 44,100 Hz

using tLock = std::lock_guard<std::recursive_mutex>;

SDL_AudioDeviceID g_uDevice = 0;
bool g_bDeviceless = false;
std::string g_sDiskPath;
int g_iDiskDelay = 0;

void SDLCALL AudioCallback(void*, Uint8* pStream, int iBytes)
{
    // SDL calls this on its own audio thread. The API functions change channels under the same
    // lock, so a mix sees such a change complete or not at all, and waits while a call holds the
    // lock.
    tLock tGuard(g_tFmod.m_tLock);
    // A frame is two channels of 16 bits, 4 bytes: the 1024 frames asked for in OpenDevice arrive
    // as 4096 bytes.
    FmMix(reinterpret_cast<int16_t*>(pStream), iBytes / 4);
}

// Sets an environment variable for the time of the audio start, then puts the old value back.
class cScopedEnv
{
public:
    cScopedEnv(const char* pName, const std::string& rValue) : m_pName(pName)
    {
        const char* pOld = SDL_getenv(pName);
        m_bHad = pOld != nullptr;
        // The old value is copied before the set, because SDL_setenv may make the pointer from
        // SDL_getenv stale.
        m_sOld = m_bHad ? pOld : "";
        SDL_setenv(pName, rValue.c_str(), 1);
    }
    ~cScopedEnv() { SDL_setenv(m_pName, m_bHad ? m_sOld.c_str() : "", 1); }

private:
    const char* m_pName;
    std::string m_sOld;
    bool m_bHad = false;
};

bool OpenDevice()
{
    // Declared outside the if so that the variables stay set until the function returns: SDL reads
    // them while it starts the driver and opens the device further down.
    std::unique_ptr<cScopedEnv> pDriver, pFile, pDelay;
    if (!g_sDiskPath.empty())
    {
        pDriver = std::make_unique<cScopedEnv>("SDL_AUDIODRIVER", "disk");
        pFile = std::make_unique<cScopedEnv>("SDL_DISKAUDIOFILE", g_sDiskPath);
        pDelay = std::make_unique<cScopedEnv>("SDL_DISKAUDIODELAY", std::to_string(g_iDiskDelay));
    }
    // SDL counts the starts of a subsystem, so a successful one needs one SDL_QuitSubSystem: below
    // when the device does not open, otherwise in FSOUND_Close.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        std::fprintf(stderr, "fmod: no audio: %s\n", SDL_GetError());
        return false;
    }
    SDL_AudioSpec sWant = {};
    sWant.freq = k_FM_OUTPUT_RATE;
    sWant.format = AUDIO_S16SYS;
    sWant.channels = 2;
    sWant.samples = k_DEVICE_FRAMES;
    sWant.callback = AudioCallback;
    // The final 0 allows no change to the wanted format. SDL converts for the hardware if it must,
    // so AudioCallback can count on 16-bit stereo at k_FM_OUTPUT_RATE.
    g_uDevice = SDL_OpenAudioDevice(nullptr, 0, &sWant, nullptr, 0);
    if (g_uDevice == 0)
    {
        std::fprintf(stderr, "fmod: no audio device: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL opens a device paused; this starts the callbacks, so the state in g_tFmod must be ready
    // before OpenDevice is called.
    SDL_PauseAudioDevice(g_uDevice, 0);
    return true;
}

bool Playable(int iFrequency)
{
    const int iMagnitude = std::abs(iFrequency);
    return iMagnitude >= k_MIN_FREQUENCY && iMagnitude <= k_MAX_FREQUENCY;
}

// Applies fn to the channel of the handle, or to every active channel for FSOUND_ALL.
template <typename tFunction> signed char ForChannels(int iChannel, tFunction fnApply)
{
    tLock tGuard(g_tFmod.m_tLock);
    if (iChannel == FSOUND_ALL)
    {
        for (int i = 0; i < g_tFmod.m_iChannelCount; ++i)
        {
            if (g_tFmod.m_asChannels[i].m_bActive)
            {
                fnApply(g_tFmod.m_asChannels[i]);
            }
        }
        // With FSOUND_ALL the result tells whether the engine is started, not whether a channel
        // was found: no active channel still gives 1.
        return g_tFmod.m_bInit ? 1 : 0;
    }
    sFmChannel* p = FmFindChannel(iChannel);
    if (p == nullptr)
    {
        return 0;
    }
    fnApply(*p);
    return 1;
}

// The caller must hold the state lock, because the callback table is read from g_tFmod. The text
// "not found" stays when there is no source; otherwise FmOpenDecoder gives the reason.
std::unique_ptr<fmDecoder> OpenFile(const char* pName, const char* pKind)
{
    std::unique_ptr<fmSource> pSource = FmOpenSource(pName, g_tFmod.m_sCallbacks);
    std::string sError = "not found";
    std::unique_ptr<fmDecoder> pDecoder =
        pSource != nullptr ? FmOpenDecoder(std::move(pSource), sError) : nullptr;
    if (pDecoder == nullptr)
    {
        std::fprintf(stderr, "fmod: %s %s: %s\n", pKind, pName != nullptr ? pName : "(null)",
                     sError.c_str());
    }
    return pDecoder;
}

// Every frame of the decoder; false when the data is damaged or too long.
bool DecodeAll(fmDecoder& rDecoder, FSOUND_SAMPLE& rSample)
{
    rSample.m_iChannels = rDecoder.m_iChannels;
    rSample.m_iRate = rDecoder.m_iRate;
    const int iChunk = 8192;
    for (;;)
    {
        // The buffer grows by a full chunk, is filled behind the old data and is cut to what came.
        // A stereo file of 20,000 frames can come as 8192, 8192 and 3616 frames, then 0, which
        // leaves 40,000 values. The write address is taken anew in each round because resize may
        // move the data.
        const size_t uHave = rSample.m_aData.size();
        rSample.m_aData.resize(uHave + static_cast<size_t>(iChunk) * rSample.m_iChannels);
        const int iFrames = rDecoder.Read(rSample.m_aData.data() + uHave, iChunk);
        if (iFrames < 0)
        {
            return false;
        }
        rSample.m_aData.resize(uHave + static_cast<size_t>(iFrames) * rSample.m_iChannels);
        rSample.m_iFrames += iFrames;
        // A count of 0 is the end of the data; a short read just leads to another round. A file
        // without a single frame counts as a failure.
        if (iFrames == 0)
        {
            return rSample.m_iFrames > 0;
        }
        if (rSample.m_iFrames > k_MAX_SAMPLE_FRAMES)
        {
            return false;
        }
    }
}

int PlayStream(int iChannel, FSOUND_STREAM* pStream, bool bPaused)
{
    sFmState& s = g_tFmod;
    tLock tGuard(s.m_tLock);
    // count compares the pointer without reading through it, so a null pointer or one that is not
    // in the set is refused before it is used.
    if (iChannel != FSOUND_FREE || s.m_tStreams.count(pStream) == 0)
    {
        return -1;
    }
    if (sFmChannel* pOld = FmFindChannel(pStream->m_iChannel))
    {
        FmStopChannel(*pOld);
    }
    {
        // Lock order: the state lock, then the stream's decode lock, as in FSOUND_StopSound and
        // FSOUND_Stream_Stop. Taking them the other way round could deadlock. The inner scope
        // drops the decode lock before a channel is allocated.
        std::lock_guard<std::mutex> tDecode(pStream->m_tDecodeLock);
        if (pStream->m_uRead.load() != 0 || pStream->m_bDecodeEnded.load())
        {
            FmRewindStream(*pStream); // played before: from the start again
        }
    }
    const int iIndex = FmAllocateChannel();
    if (iIndex < 0)
    {
        return -1;
    }
    // An end noted for the earlier play must not reach the end callback as the end of this one.
    pStream->m_bEndPending.store(false);
    // The handle is kept in the stream so that the next play or FSOUND_Stream_Stop can find the
    // channel. The false stands where FSOUND_PlaySoundEx passes b3D.
    pStream->m_iChannel =
        FmStartChannel(iIndex, nullptr, pStream, bPaused, false, pStream->m_iRate);
    FmWakeWorker();
    return pStream->m_iChannel;
}
} // namespace

float F_API FSOUND_GetVersion()
{
    return FMOD_VERSION;
}

signed char F_API FSOUND_SetMinHardwareChannels(int)
{
    return 1;
}

// The first and last arguments are ignored. A restart goes through FSOUND_Close, which deletes the
// loaded samples and streams and clears the file callbacks; callbacks set before a first start are
// kept, as nothing here resets them.
signed char F_API FSOUND_Init(int, int iChannels, unsigned int)
{
    sFmState& s = g_tFmod;
    if (s.m_bInit)
    {
        FSOUND_Close();
    }
    if (iChannels < 1 || iChannels > k_FM_MAX_CHANNELS)
    {
        return 0;
    }
    {
        // The state is filled in before the device opens, since the callback may mix at once. The
        // lock ends with this block, so the audio thread does not wait for it while SDL opens the
        // device.
        tLock tGuard(s.m_tLock);
        s.m_iChannelCount = iChannels;
        for (sFmChannel& r : s.m_asChannels)
        {
            r = sFmChannel();
        }
        for (sFmChannel& r : s.m_asTails)
        {
            r = sFmChannel();
        }
        for (sFmListener& r : s.m_asListeners)
        {
            r = sFmListener();
        }
        s.m_iCurrentListener = 0;
        s.m_iListenerCount = 1;
        s.m_fDistanceFactor = s.m_fDopplerFactor = s.m_fRolloffFactor = 1.0f;
        s.m_iSfxMasterVolume = 255;
        s.m_bInit = true;
    }
    if (!g_bDeviceless && !OpenDevice())
    {
        tLock tGuard(s.m_tLock);
        s.m_bInit = false;
        return 0;
    }
    FmStartWorker();
    return 1;
}

void F_API FSOUND_Close()
{
    sFmState& s = g_tFmod;
    // The device is closed before the lock is taken: SDL_CloseAudioDevice waits for a running
    // callback, and that callback may be waiting for the same lock, so holding it here would
    // deadlock.
    if (g_uDevice != 0)
    {
        SDL_CloseAudioDevice(g_uDevice);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_uDevice = 0;
    }
    FmStopWorker();
    tLock tGuard(s.m_tLock);
    for (sFmChannel& r : s.m_asChannels)
    {
        r.m_bActive = false;
    }
    for (sFmChannel& r : s.m_asTails)
    {
        r.m_bActive = false;
    }
    // The two sets own their objects, so pointers that the program still holds dangle after this.
    // With the sets cleared, later calls refuse them by the count test.
    for (FSOUND_SAMPLE* p : s.m_tSamples)
    {
        delete p;
    }
    for (FSOUND_STREAM* p : s.m_tStreams)
    {
        delete p;
    }
    s.m_tSamples.clear();
    s.m_tStreams.clear();
    s.m_sCallbacks = sFmFileCallbacks();
    s.m_iChannelCount = 0;
    s.m_bInit = false;
}

signed char F_API FSOUND_File_SetCallbacks(FSOUND_OPENCALLBACK pfnOpen,
                                           FSOUND_CLOSECALLBACK pfnClose,
                                           FSOUND_READCALLBACK pfnRead, FSOUND_SEEKCALLBACK pfnSeek,
                                           FSOUND_TELLCALLBACK pfnTell)
{
    // This applies to files opened later: an open source keeps its own copy of the table.
    // FmOpenSource uses the table only when all five pointers are set.
    tLock tGuard(g_tFmod.m_tLock);
    g_tFmod.m_sCallbacks = {pfnOpen, pfnClose, pfnRead, pfnSeek, pfnTell};
    return 1;
}

void F_API FSOUND_3D_SetDistanceFactor(float fUnitsPerMetre)
{
    tLock tGuard(g_tFmod.m_tLock);
    // A bad value leaves the old factor in place. isfinite is needed beside the comparison because
    // infinity is greater than 0.
    if (std::isfinite(fUnitsPerMetre) && fUnitsPerMetre > 0.0f)
    {
        g_tFmod.m_fDistanceFactor = fUnitsPerMetre;
    }
}

void F_API FSOUND_3D_SetDopplerFactor(float fScale)
{
    tLock tGuard(g_tFmod.m_tLock);
    if (std::isfinite(fScale) && fScale >= 0.0f)
    {
        g_tFmod.m_fDopplerFactor = fScale;
    }
}

void F_API FSOUND_3D_SetRolloffFactor(float fRolloff)
{
    tLock tGuard(g_tFmod.m_tLock);
    // A finite value out of range is clamped, not refused: 25 becomes 10 and -1 becomes 0. NaN is
    // kept out first, as clamp would pass it through.
    if (std::isfinite(fRolloff))
    {
        g_tFmod.m_fRolloffFactor = std::clamp(fRolloff, 0.0f, 10.0f);
    }
}

void F_API FSOUND_SetSFXMasterVolume(int iVolume)
{
    tLock tGuard(g_tFmod.m_tLock);
    g_tFmod.m_iSfxMasterVolume = std::clamp(iVolume, 0, 255);
}

// Calls the end callbacks on the caller's thread. The first pass collects the ended streams; the
// second works from that separate list, because a callback may add or remove streams, which would
// upset a loop over m_tStreams.
void F_API FSOUND_Update()
{
    std::vector<FSOUND_STREAM*> apEnded;
    {
        tLock tGuard(g_tFmod.m_tLock);
        for (FSOUND_STREAM* p : g_tFmod.m_tStreams)
        {
            // exchange reads and clears the flag in one step, so an end is reported once. It comes
            // first in the test, so the flag is cleared even for a stream with no callback.
            if (p->m_bEndPending.exchange(false) && p->m_pfnEnd != nullptr)
            {
                apEnded.push_back(p);
            }
        }
    }
    for (FSOUND_STREAM* p : apEnded)
    {
        tLock tGuard(g_tFmod.m_tLock); // re-entrant: the callback may call back in
        // Checked again because an earlier callback in this loop may have removed this stream or
        // its callback.
        if (g_tFmod.m_tStreams.count(p) != 0 && p->m_pfnEnd != nullptr)
        {
            p->m_pfnEnd(p, nullptr, 0, p->m_pEndUserData);
        }
    }
}

FSOUND_SAMPLE* F_API FSOUND_Sample_Load(int iIndex, const char* pName, unsigned int uMode,
                                        int iOffset, int iLength)
{
    if ((iIndex != FSOUND_UNMANAGED && iIndex != FSOUND_FREE) || iOffset != 0 || iLength != 0)
    {
        return nullptr;
    }
    tLock tGuard(g_tFmod.m_tLock);
    if (!g_tFmod.m_bInit)
    {
        return nullptr;
    }
    std::unique_ptr<fmDecoder> pDecoder = OpenFile(pName, "sample");
    if (pDecoder == nullptr)
    {
        return nullptr;
    }
    FSOUND_SAMPLE* p = new FSOUND_SAMPLE();
    p->m_sName = pName;
    p->m_uMode = uMode;
    // The sample joins m_tSamples after a successful decode, so the set holds no half-decoded one.
    // Until then this function owns it and must delete it.
    if (!DecodeAll(*pDecoder, *p))
    {
        std::fprintf(stderr, "fmod: sample %s: damaged, empty or too long\n", pName);
        delete p;
        return nullptr;
    }
    g_tFmod.m_tSamples.insert(p);
    return p;
}

signed char F_API FSOUND_Sample_SetMode(FSOUND_SAMPLE* pSample, unsigned int uMode)
{
    tLock tGuard(g_tFmod.m_tLock);
    if (g_tFmod.m_tSamples.count(pSample) == 0)
    {
        return 0;
    }
    // Just the loop bits are replaced; the rest of the load mode stays. If uMode has neither loop
    // bit, both end up clear.
    const unsigned int uLoop = FSOUND_LOOP_OFF | FSOUND_LOOP_NORMAL;
    pSample->m_uMode = (pSample->m_uMode & ~uLoop) | (uMode & uLoop);
    return 1;
}

void F_API FSOUND_Sample_Free(FSOUND_SAMPLE* pSample)
{
    tLock tGuard(g_tFmod.m_tLock);
    // erase doubles as the check: an unknown, null or already freed pointer removes nothing and
    // stops here, before the delete.
    if (g_tFmod.m_tSamples.erase(pSample) == 0)
    {
        return;
    }
    for (sFmChannel& r : g_tFmod.m_asChannels)
    {
        // Channels that play the sample are switched off in both arrays before the delete, so that
        // none stays active with a dangling pointer.
        r.m_bActive = r.m_bActive && r.m_pSample != pSample;
    }
    for (sFmChannel& r : g_tFmod.m_asTails)
    {
        r.m_bActive = r.m_bActive && r.m_pSample != pSample;
    }
    delete pSample;
}

int F_API FSOUND_PlaySound(int iChannel, FSOUND_SAMPLE* pSample)
{
    return FSOUND_PlaySoundEx(iChannel, pSample, nullptr, 0);
}

int F_API FSOUND_PlaySoundEx(int iChannel, FSOUND_SAMPLE* pSample, FSOUND_DSPUNIT* pDsp,
                             signed char bStartPaused)
{
    tLock tGuard(g_tFmod.m_tLock);
    if (iChannel != FSOUND_FREE || pDsp != nullptr || g_tFmod.m_tSamples.count(pSample) == 0)
    {
        return -1;
    }
    const int iIndex = FmAllocateChannel();
    if (iIndex < 0)
    {
        return -1;
    }
    const bool b3D = (pSample->m_uMode & FSOUND_HW3D) != 0;
    return FmStartChannel(iIndex, pSample, nullptr, bStartPaused != 0, b3D, pSample->m_iRate);
}

signed char F_API FSOUND_StopSound(int iChannel)
{
    return ForChannels(iChannel,
                       [](sFmChannel& r)
                       {
                           if (r.m_pStream != nullptr)
                           {
                               // The rewind needs the decode lock. The stream pointer is copied
                               // before the stop, because stopping the channel may clear it in r.
                               std::lock_guard<std::mutex> tDecode(r.m_pStream->m_tDecodeLock);
                               FSOUND_STREAM* pStream = r.m_pStream;
                               FmStopChannel(r);
                               FmRewindStream(*pStream);
                               return;
                           }
                           FmStopChannel(r);
                       });
}

signed char F_API FSOUND_IsPlaying(int iChannel)
{
    tLock tGuard(g_tFmod.m_tLock);
    return FmFindChannel(iChannel) != nullptr ? 1 : 0;
}

signed char F_API FSOUND_SetVolume(int iChannel, int iVolume)
{
    const int iClamped = std::clamp(iVolume, 0, 255);
    return ForChannels(iChannel, [iClamped](sFmChannel& r) { r.m_iVolume = iClamped; });
}

signed char F_API FSOUND_SetPaused(int iChannel, signed char bPaused)
{
    return ForChannels(iChannel, [bPaused](sFmChannel& r) { r.m_bPaused = bPaused != 0; });
}

signed char F_API FSOUND_SetFrequency(int iChannel, int iFrequency)
{
    // Tested before the lookup, so a bad frequency changes no channel, even with FSOUND_ALL.
    if (!Playable(iFrequency))
    {
        return 0;
    }
    return ForChannels(iChannel, [iFrequency](sFmChannel& r) { r.m_iFrequency = iFrequency; });
}

int F_API FSOUND_GetFrequency(int iChannel)
{
    tLock tGuard(g_tFmod.m_tLock);
    const sFmChannel* p = FmFindChannel(iChannel);
    return p != nullptr ? p->m_iFrequency : 0;
}

signed char F_API FSOUND_3D_SetAttributes(int iChannel, const float* pPosition,
                                          const float* pVelocity)
{
    return ForChannels(iChannel,
                       [pPosition, pVelocity](sFmChannel& r)
                       {
                           // The components are taken or skipped one by one: a position of {1,
                           // NaN, 3} changes the first and third and keeps the old second. A null
                           // pointer leaves that whole vector as it was.
                           for (int i = 0; i < 3; ++i)
                           {
                               if (pPosition != nullptr && std::isfinite(pPosition[i]))
                               {
                                   r.m_afPosition[i] = pPosition[i];
                               }
                               if (pVelocity != nullptr && std::isfinite(pVelocity[i]))
                               {
                                   r.m_afVelocity[i] = pVelocity[i];
                               }
                           }
                       });
}

signed char F_API FSOUND_3D_GetAttributes(int iChannel, float* pPosition, float* pVelocity)
{
    tLock tGuard(g_tFmod.m_tLock);
    const sFmChannel* p = FmFindChannel(iChannel);
    if (p == nullptr)
    {
        return 0;
    }
    for (int i = 0; i < 3; ++i)
    {
        if (pPosition != nullptr)
        {
            pPosition[i] = p->m_afPosition[i];
        }
        if (pVelocity != nullptr)
        {
            pVelocity[i] = p->m_afVelocity[i];
        }
    }
    return 1;
}

signed char F_API FSOUND_3D_SetMinMaxDistance(int iChannel, float fMin, float fMax)
{
    // The negated comparisons refuse NaN as well, since a comparison with NaN is false. Equal
    // distances are allowed.
    if (!(fMin > 0.0f) || !(fMax >= fMin))
    {
        return 0;
    }
    return ForChannels(iChannel,
                       [fMin, fMax](sFmChannel& r)
                       {
                           r.m_fMinDistance = fMin;
                           r.m_fMaxDistance = fMax;
                       });
}

void F_API FSOUND_3D_Listener_SetCurrent(int iCurrent, int iCount)
{
    tLock tGuard(g_tFmod.m_tLock);
    // The count is settled first because the index is clamped against it: a call with (3, 0) gives
    // a count of 1 and index 0. That keeps the index valid for FSOUND_3D_Listener_SetAttributes.
    g_tFmod.m_iListenerCount = std::clamp(iCount, 1, k_FM_MAX_LISTENERS);
    g_tFmod.m_iCurrentListener = std::clamp(iCurrent, 0, g_tFmod.m_iListenerCount - 1);
}

void F_API FSOUND_3D_Listener_SetAttributes(const float* pPosition, const float* pVelocity,
                                            float fForwardX, float fForwardY, float fForwardZ,
                                            float fUpX, float fUpY, float fUpZ)
{
    tLock tGuard(g_tFmod.m_tLock);
    sFmListener& r = g_tFmod.m_asListeners[g_tFmod.m_iCurrentListener];
    const float afForward[3] = {fForwardX, fForwardY, fForwardZ};
    const float afUp[3] = {fUpX, fUpY, fUpZ};
    for (int i = 0; i < 3; ++i)
    {
        if (pPosition != nullptr && std::isfinite(pPosition[i]))
        {
            r.m_afPosition[i] = pPosition[i];
        }
        if (pVelocity != nullptr && std::isfinite(pVelocity[i]))
        {
            r.m_afVelocity[i] = pVelocity[i];
        }
        // Unlike position and velocity, a bad direction component becomes 0 and does not keep its
        // old value.
        r.m_afForward[i] = std::isfinite(afForward[i]) ? afForward[i] : 0.0f;
        r.m_afUp[i] = std::isfinite(afUp[i]) ? afUp[i] : 0.0f;
    }
}

int F_API FSOUND_FX_Enable(int iChannel, unsigned int uType)
{
    tLock tGuard(g_tFmod.m_tLock);
    sFmChannel* p = FmFindChannel(iChannel);
    if (p == nullptr || uType >= FSOUND_FX_MAX)
    {
        return -1;
    }
    // The mask keeps ids from going negative, which would read as a failure: after 0x3FFFFFFF the
    // sum is 0x40000000 and the id becomes 0.
    g_tFmod.m_iNextFx = (g_tFmod.m_iNextFx + 1) & 0x3FFFFFFF;
    p->m_iFx = g_tFmod.m_iNextFx;
    return p->m_iFx;
}

signed char F_API FSOUND_FX_Disable(int iChannel)
{
    return ForChannels(iChannel, [](sFmChannel& r) { r.m_iFx = -1; });
}

// The effect setters: the effects are not applied (see fmod.h); an id that Enable gave is accepted.
signed char F_API FSOUND_FX_SetChorus(int iFx, float, float, float, float, int, float, int)
{
    // The sign is the whole test here and in the setters below: the id is not looked up, so one
    // from a disabled effect also gives 1.
    return iFx >= 0 ? 1 : 0;
}
signed char F_API FSOUND_FX_SetCompressor(int iFx, float, float, float, float, float, float)
{
    return iFx >= 0 ? 1 : 0;
}
signed char F_API FSOUND_FX_SetDistortion(int iFx, float, float, float, float, float)
{
    return iFx >= 0 ? 1 : 0;
}
signed char F_API FSOUND_FX_SetEcho(int iFx, float, float, float, float, int)
{
    return iFx >= 0 ? 1 : 0;
}
signed char F_API FSOUND_FX_SetFlanger(int iFx, float, float, float, float, int, float, int)
{
    return iFx >= 0 ? 1 : 0;
}
signed char F_API FSOUND_FX_SetGargle(int iFx, int, int)
{
    return iFx >= 0 ? 1 : 0;
}
signed char F_API FSOUND_FX_SetI3DL2Reverb(int iFx, int, int, float, float, float, int, float, int,
                                           float, float, float, float)
{
    return iFx >= 0 ? 1 : 0;
}
signed char F_API FSOUND_FX_SetParamEQ(int iFx, float, float, float)
{
    return iFx >= 0 ? 1 : 0;
}
signed char F_API FSOUND_FX_SetWavesReverb(int iFx, float, float, float, float)
{
    return iFx >= 0 ? 1 : 0;
}

signed char F_API FSOUND_Stream_SetEndCallback(FSOUND_STREAM* pStream,
                                               FSOUND_STREAMCALLBACK pfnCallback, void* pUserData)
{
    tLock tGuard(g_tFmod.m_tLock);
    if (g_tFmod.m_tStreams.count(pStream) == 0)
    {
        return 0;
    }
    // Both are set under one lock, so FSOUND_Update cannot pair a new function with old user data.
    // A null function switches the callback off.
    pStream->m_pfnEnd = pfnCallback;
    pStream->m_pEndUserData = pUserData;
    return 1;
}

int F_API FSOUND_Stream_Play(int iChannel, FSOUND_STREAM* pStream)
{
    return PlayStream(iChannel, pStream, false);
}

int F_API FSOUND_Stream_PlayEx(int iChannel, FSOUND_STREAM* pStream, FSOUND_DSPUNIT* pDsp,
                               signed char bStartPaused)
{
    return pDsp == nullptr ? PlayStream(iChannel, pStream, bStartPaused != 0) : -1;
}

signed char F_API FSOUND_Stream_Stop(FSOUND_STREAM* pStream)
{
    tLock tGuard(g_tFmod.m_tLock);
    if (g_tFmod.m_tStreams.count(pStream) == 0)
    {
        return 0;
    }
    // The stream may have no channel any more; it is then just rewound, and the call still
    // succeeds.
    if (sFmChannel* p = FmFindChannel(pStream->m_iChannel))
    {
        FmStopChannel(*p);
    }
    std::lock_guard<std::mutex> tDecode(pStream->m_tDecodeLock);
    FmRewindStream(*pStream);
    return 1;
}

signed char F_API FSOUND_Stream_SetMode(FSOUND_STREAM* pStream, unsigned int uMode)
{
    tLock tGuard(g_tFmod.m_tLock);
    if (g_tFmod.m_tStreams.count(pStream) == 0)
    {
        return 0;
    }
    // The whole mode is replaced here, while FSOUND_Sample_SetMode changes just the loop bits.
    pStream->m_uMode.store(uMode);
    return 1;
}

void FSOUND_Testing_SetDeviceless(bool bDeviceless)
{
    g_bDeviceless = bDeviceless;
}

void FSOUND_Testing_SetDiskOutput(const char* pPath, int iDelayMs)
{
    // A null path turns the disk output off again. OpenDevice reads both values, so they count
    // from the next FSOUND_Init.
    g_sDiskPath = pPath != nullptr ? pPath : "";
    g_iDiskDelay = std::max(iDelayMs, 0);
}

bool FSOUND_Testing_Mix(short* pFrames, int iFrames)
{
    tLock tGuard(g_tFmod.m_tLock);
    if (!g_tFmod.m_bInit || iFrames < 0)
    {
        return false;
    }
    FmMix(pFrames, iFrames);
    return true;
}

int FSOUND_Testing_Decode(const void* pData, int iBytes)
{
    std::string sError;
    // Neither the engine state nor its lock is used, so this works before FSOUND_Init. The block
    // is not copied and must stay valid during the call.
    std::unique_ptr<fmDecoder> pDecoder = FmOpenDecoder(FmMemorySource(pData, iBytes), sError);
    FSOUND_SAMPLE sSample;
    if (pDecoder == nullptr || !DecodeAll(*pDecoder, sSample))
    {
        return -1;
    }
    return static_cast<int>(sSample.m_iFrames);
}

// Counts the unpaused active channels whose file name ends in pName, ignoring case: "horn.wav"
// matches "sfx/HORN.WAV" and also "bighorn.wav". Channels in m_asTails are not counted.
int FSOUND_Testing_CountPlaying(const char* pName)
{
    tLock tGuard(g_tFmod.m_tLock);
    if (!g_tFmod.m_bInit || pName == nullptr)
    {
        return 0;
    }
    const std::string sName = pName;
    auto EndsWithName = [&sName](const std::string& rLoaded)
    {
        // std::equal below reads sName.size() characters from rLoaded, so a shorter name must be
        // sorted out first.
        if (rLoaded.size() < sName.size())
        {
            return false;
        }
        // The comparison runs backwards from the last character. The casts are needed because
        // tolower is undefined for a negative char.
        return std::equal(sName.rbegin(), sName.rend(), rLoaded.rbegin(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                      std::tolower(static_cast<unsigned char>(b)); });
    };
    int iCount = 0;
    for (const sFmChannel& r : g_tFmod.m_asChannels)
    {
        if (!r.m_bActive || r.m_bPaused)
        {
            continue;
        }
        const std::string* pLoaded = r.m_pSample != nullptr   ? &r.m_pSample->m_sName
                                     : r.m_pStream != nullptr ? &r.m_pStream->m_sName
                                                              : nullptr;
        iCount += pLoaded != nullptr && EndsWithName(*pLoaded) ? 1 : 0;
    }
    return iCount;
}
