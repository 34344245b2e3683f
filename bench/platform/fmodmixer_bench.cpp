// The FMOD stand-in's mixer: 64 playing channels (3D, resampled, half of them stereo) mixed for one
// second of output in the device's 1024-frame buffers. Target: under 2% of one core, that is
// under 20 ms per iteration (the time in ms over 10 is the share of one core in percent).
#include "fmod.h"
#include "fmodtesting.h"
#include "testwav.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr int k_CHANNELS = 64;

// The file the callbacks below serve, whatever name is asked for. It must hold the right WAV while
// a sample loads.
std::vector<uint8_t> g_aFile;

// One second at 22,050 Hz: two sines.
std::vector<uint8_t> MakeWav(int iChannels)
{
    return MakeTestWav(22050, iChannels, 22050,
                       [](int i, int c) {
                           // The sum peaks below 5000, well inside 16 bits; c shifts the phase of
                           // the first sine.
                           return static_cast<int16_t>(3000 * std::sin(0.05 * i + c) +
                                                       2000 * std::sin(0.031 * i));
                       });
}

// One per open handle: the position is its own, the bytes are shared in g_aFile.
struct sCursor
{
    long m_iPosition;
};
void* Open(const char*)
{
    return new sCursor{0};
}
void Close(void* p)
{
    delete static_cast<sCursor*>(p);
}
int Read(void* pBuffer, int iSize, void* p)
{
    sCursor* c = static_cast<sCursor*>(p);
    // Cuts the request to what is left, and to 0 past the end: at position 90 of 100 bytes, a
    // request for 64 copies 10.
    const long n =
        std::max(0L, std::min<long>(iSize, static_cast<long>(g_aFile.size()) - c->m_iPosition));
    std::memcpy(pBuffer, g_aFile.data() + c->m_iPosition, n);
    c->m_iPosition += n;
    return static_cast<int>(n);
}
int Seek(void* p, int iPosition, signed char iMode)
{
    sCursor* c = static_cast<sCursor*>(p);
    // Mode 0 counts from the start, 1 from the current position, any other from the end.
    c->m_iPosition = (iMode == 0   ? 0
                      : iMode == 1 ? c->m_iPosition
                                   : static_cast<long>(g_aFile.size())) +
                     iPosition;
    return 1;
}
int Tell(void* p)
{
    return static_cast<int>(static_cast<sCursor*>(p)->m_iPosition);
}

void BM_Mix64ChannelsOneSecond(benchmark::State& rState)
{
    // Set before FSOUND_Init and cleared only after FSOUND_Close, so the library is up only in
    // this mode.
    FSOUND_Testing_SetDeviceless(true);
    FSOUND_Init(44100, k_CHANNELS, 0);
    FSOUND_File_SetCallbacks(Open, Close, Read, Seek, Tell);
    FSOUND_SAMPLE* apSamples[2];
    for (int i = 0; i < 2; ++i)
    {
        // Sample 0 is mono and sample 1 stereo; each replaces the file before its own load.
        g_aFile = MakeWav(1 + i);
        apSamples[i] = FSOUND_Sample_Load(FSOUND_UNMANAGED, "bench.wav",
                                          FSOUND_HW3D | FSOUND_LOOP_NORMAL, 0, 0);
    }
    const float afListener[3] = {0, 0, 0};
    FSOUND_3D_Listener_SetAttributes(afListener, afListener, 0, 0, 1, 0, 1, 0);
    for (int i = 0; i < k_CHANNELS; ++i)
    {
        const int iChannel = FSOUND_PlaySound(FSOUND_FREE, apSamples[i % 2]);
        // Places the channels on a spiral around the listener, 5 to 68 units away, so the first
        // few lie inside the minimum distance of 10.
        const float afPosition[3] = {std::cos(i * 0.1f) * (5.0f + i), 0.0f,
                                     std::sin(i * 0.1f) * (5.0f + i)};
        const float afVelocity[3] = {1.0f, 0.0f, -2.0f};
        FSOUND_3D_SetAttributes(iChannel, afPosition, afVelocity);
        FSOUND_3D_SetMinMaxDistance(iChannel, 10.0f, 1000000000.0f);
        // Rates run from 18000 to 26631 Hz, all different and none equal to the 44100 Hz output,
        // so every channel is resampled.
        FSOUND_SetFrequency(iChannel, 18000 + 137 * i);
    }
    std::vector<short> aBuffer(2 * 1024);
    for (auto _ : rState)
    {
        // 44 buffers, since 43 would stop short of 44100 frames: 45056 are mixed, about 1.02
        // seconds.
        for (int iFrames = 0; iFrames < 44100; iFrames += 1024)
        {
            FSOUND_Testing_Mix(aBuffer.data(), 1024);
        }
        benchmark::DoNotOptimize(aBuffer.data());
    }
    FSOUND_Close();
    FSOUND_Testing_SetDeviceless(false);
}
BENCHMARK(BM_Mix64ChannelsOneSecond)->Unit(benchmark::kMillisecond);
} // namespace
