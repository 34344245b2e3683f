#pragma once
// State of the FMOD stand-in shared by its files: samples, streams, channels and the mixer.
// Lock: g_tFmod.m_tLock guards channels, listeners, settings and the sample and stream tables; the
// audio thread holds it while it mixes one buffer. A stream's decode lock guards its decoder
// (worker thread against the main thread); its ring counters are atomics read without a lock.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fmod.h"
#include "fmoddecoder.h"

constexpr int k_FM_OUTPUT_RATE = 44100;
constexpr int k_FM_MAX_CHANNELS = 256;
constexpr int k_FM_TAILS = 16;        // stopped channels still fading out
constexpr int k_FM_RAMP_FRAMES = 128; // a gain change is spread over this many output frames
constexpr int k_FM_MAX_LISTENERS = 4;
constexpr int64_t k_FM_RING_FRAMES = 1 << 16; // decoded ahead per stream, a power of two

struct FSOUND_SAMPLE
{
    std::string m_sName;          // as loaded, for FSOUND_Testing_CountPlaying
    std::vector<int16_t> m_aData; // interleaved frames
    int64_t m_iFrames = 0;
    int m_iChannels = 1;
    int m_iRate = k_FM_OUTPUT_RATE;
    unsigned int m_uMode = 0; // read by the mixer for the loop bits
};

struct FSOUND_STREAM
{
    std::string m_sName; // as opened, for FSOUND_Testing_CountPlaying
    std::mutex m_tDecodeLock;
    std::unique_ptr<fmDecoder> m_pDecoder;   // null once closed
    std::vector<int16_t> m_aRing;            // k_FM_RING_FRAMES interleaved frames
    std::vector<int16_t> m_aChunk; // decode buffer, sized once: the worker's arena must not grow
    std::atomic<uint64_t> m_uWritten{0};     // frames decoded into the ring since the last rewind
    std::atomic<uint64_t> m_uRead{0};        // frames the mixer no longer needs
    std::atomic<bool> m_bDecodeEnded{false}; // the last frame is in the ring (no loop)
    std::atomic<unsigned int> m_uMode{0};
    std::atomic<bool> m_bEndPending{false}; // played to its end; the end callback is due
    FSOUND_STREAMCALLBACK m_pfnEnd = nullptr;
    void* m_pEndUserData = nullptr;
    int m_iChannels = 1;
    int m_iRate = k_FM_OUTPUT_RATE;
    int m_iChannel = -1;      // handle of the channel that plays it
    bool m_bReported = false; // a decode failure was reported
};

struct sFmChannel
{
    FSOUND_SAMPLE* m_pSample = nullptr;
    FSOUND_STREAM* m_pStream = nullptr;
    uint32_t m_uSerial = 0;
    uint64_t m_uStartOrder = 0; // the oldest sample channel is taken when none is free
    bool m_bActive = false;
    bool m_bPaused = false;
    bool m_b3D = false;
    int64_t m_iPosition = 0; // source frame, 32.32 fixed point
    int m_iFrequency = k_FM_OUTPUT_RATE;
    int m_iVolume = 255;
    int m_iFx = -1;
    float m_afPosition[3] = {};
    float m_afVelocity[3] = {};
    float m_fMinDistance = 1.0f;
    float m_fMaxDistance = 1000000000.0f;
    float m_fGainLeft = 0.0f; // current gains, ramped towards the targets
    float m_fGainRight = 0.0f;
};

struct sFmListener
{
    float m_afPosition[3] = {};
    float m_afVelocity[3] = {};
    float m_afForward[3] = {0.0f, 0.0f, 1.0f};
    float m_afUp[3] = {0.0f, 1.0f, 0.0f};
};

struct sFmState
{
    std::recursive_mutex m_tLock;
    bool m_bInit = false;
    int m_iChannelCount = 0;
    sFmChannel m_asChannels[k_FM_MAX_CHANNELS];
    sFmChannel m_asTails[k_FM_TAILS];
    FSOUND_SAMPLE m_asTailFrames[k_FM_TAILS]; // what a stopped stream's tail still plays
    uint64_t m_uStartCounter = 0;
    uint32_t m_uSerialCounter = 0;
    sFmListener m_asListeners[k_FM_MAX_LISTENERS];
    int m_iCurrentListener = 0;
    int m_iListenerCount = 1;
    float m_fDistanceFactor = 1.0f;
    float m_fDopplerFactor = 1.0f;
    float m_fRolloffFactor = 1.0f;
    int m_iSfxMasterVolume = 255;
    int m_iNextFx = 0;
    sFmFileCallbacks m_sCallbacks;
    std::set<FSOUND_SAMPLE*> m_tSamples; // owned
    std::set<FSOUND_STREAM*> m_tStreams; // owned
    std::vector<float> m_afMix;          // the mixer's float buffer

    // The stream worker
    std::thread m_tWorker;
    std::mutex m_tWorkerLock;
    std::condition_variable m_tWake;
    bool m_bWorkerStop = false;
};

extern sFmState g_tFmod;

// Mixer (under the lock)
void FmMix(int16_t* pOut, int iFrames);
int FmAllocateChannel(); // index of a free channel, else of the oldest sample channel; -1
sFmChannel* FmFindChannel(int iHandle); // an active channel, null for a stale handle
int FmStartChannel(int iIndex, FSOUND_SAMPLE* pSample, FSOUND_STREAM* pStream, bool bPaused,
                   bool b3D, int iRate);  // the new handle
void FmStopChannel(sFmChannel& rChannel); // it fades out as a tail and is free at once

// Streams
void FmStartWorker();
void FmStopWorker();
void FmWakeWorker();
bool FmFillStream(FSOUND_STREAM& rStream);   // under its decode lock; false when nothing to do
void FmRewindStream(FSOUND_STREAM& rStream); // under the main lock and its decode lock
