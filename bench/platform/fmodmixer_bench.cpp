// The FMOD stand-in's mixer: 64 playing channels (3D, resampled, half of them stereo) mixed for one
// second of output in the device's 1024-frame buffers. Target: under 2% of one core, that is
// under 20 ms per iteration (the time in ms over 10 is the share of one core in percent).
#include "fmod.h"
#include "fmodtesting.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr int k_CHANNELS = 64;

std::vector<uint8_t> g_aFile;

// A 16-bit PCM WAV of one second at 22,050 Hz: two sines.
std::vector<uint8_t> MakeWav(int iChannels)
{
    const int iRate = 22050, iFrames = 22050;
    std::vector<uint8_t> a;
    auto fnPut = [&a](uint32_t u, int iBytes) {
        for (int i = 0; i < iBytes; ++i)
            a.push_back(static_cast<uint8_t>(u >> (8 * i)));
    };
    auto fnText = [&a](const char* p) {
        for (int i = 0; i < 4; ++i)
            a.push_back(static_cast<uint8_t>(p[i]));
    };
    fnText("RIFF");
    fnPut(36 + iFrames * iChannels * 2, 4);
    fnText("WAVE");
    fnText("fmt ");
    fnPut(16, 4);
    fnPut(1, 2);
    fnPut(iChannels, 2);
    fnPut(iRate, 4);
    fnPut(iRate * iChannels * 2, 4);
    fnPut(iChannels * 2, 2);
    fnPut(16, 2);
    fnText("data");
    fnPut(iFrames * iChannels * 2, 4);
    for (int i = 0; i < iFrames * iChannels; ++i)
        fnPut(static_cast<uint16_t>(static_cast<int16_t>(3000 * std::sin(0.05 * i) + 2000 * std::sin(0.031 * i))), 2);
    return a;
}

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
    const long n = std::max(0L, std::min<long>(iSize, static_cast<long>(g_aFile.size()) - c->m_iPosition));
    std::memcpy(pBuffer, g_aFile.data() + c->m_iPosition, n);
    c->m_iPosition += n;
    return static_cast<int>(n);
}
int Seek(void* p, int iPosition, signed char iMode)
{
    sCursor* c = static_cast<sCursor*>(p);
    c->m_iPosition = (iMode == 0 ? 0 : iMode == 1 ? c->m_iPosition : static_cast<long>(g_aFile.size())) + iPosition;
    return 1;
}
int Tell(void* p)
{
    return static_cast<int>(static_cast<sCursor*>(p)->m_iPosition);
}

void BM_Mix64ChannelsOneSecond(benchmark::State& rState)
{
    FSOUND_Testing_SetDeviceless(true);
    FSOUND_Init(44100, k_CHANNELS, 0);
    FSOUND_File_SetCallbacks(Open, Close, Read, Seek, Tell);
    FSOUND_SAMPLE* apSamples[2];
    for (int i = 0; i < 2; ++i)
    {
        g_aFile = MakeWav(1 + i);
        apSamples[i] = FSOUND_Sample_Load(FSOUND_UNMANAGED, "bench.wav", FSOUND_HW3D | FSOUND_LOOP_NORMAL, 0, 0);
    }
    const float afListener[3] = {0, 0, 0};
    FSOUND_3D_Listener_SetAttributes(afListener, afListener, 0, 0, 1, 0, 1, 0);
    for (int i = 0; i < k_CHANNELS; ++i)
    {
        const int iChannel = FSOUND_PlaySound(FSOUND_FREE, apSamples[i % 2]);
        const float afPosition[3] = {std::cos(i * 0.1f) * (5.0f + i), 0.0f, std::sin(i * 0.1f) * (5.0f + i)};
        const float afVelocity[3] = {1.0f, 0.0f, -2.0f};
        FSOUND_3D_SetAttributes(iChannel, afPosition, afVelocity);
        FSOUND_3D_SetMinMaxDistance(iChannel, 10.0f, 1000000000.0f);
        FSOUND_SetFrequency(iChannel, 18000 + 137 * i);
    }
    std::vector<short> aBuffer(2 * 1024);
    for (auto _ : rState)
    {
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
