#pragma once
// Sound files for the tests of the FMOD stand-in and the sound engine.
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

// 16-bit PCM WAV of iFrames frames: value(frame, channel).
inline std::vector<uint8_t> MakeTestWav(int iRate, int iChannels, int iFrames,
                                        const std::function<int16_t(int, int)>& fnValue)
{
    std::vector<uint8_t> a;
    auto fnPut = [&a](uint32_t u, int iBytes)
    {
        for (int i = 0; i < iBytes; ++i)
            a.push_back(static_cast<uint8_t>(u >> (8 * i)));
    };
    auto fnText = [&a](const char* p)
    {
        for (int i = 0; i < 4; ++i)
            a.push_back(static_cast<uint8_t>(p[i]));
    };
    const uint32_t uData = static_cast<uint32_t>(iFrames * iChannels * 2);
    fnText("RIFF");
    fnPut(36 + uData, 4);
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
    fnPut(uData, 4);
    for (int i = 0; i < iFrames; ++i)
        for (int c = 0; c < iChannels; ++c)
            fnPut(static_cast<uint16_t>(fnValue(i, c)), 2);
    return a;
}

// A mono sine of dAmplitude at iRate Hz.
inline std::vector<uint8_t> MakeTestSine(int iFrames, double dHertz, double dAmplitude,
                                         int iRate = 44100)
{
    return MakeTestWav(
        iRate, 1, iFrames,
        [=](int i, int)
        {
            return static_cast<int16_t>(std::lround(
                dAmplitude * std::sin(2 * 3.14159265358979323846 * dHertz * i / iRate)));
        });
}

// Root mean square of a[uFrom, uTo) taking every uStride-th value from uOffset (2, 0: the left
// channel of stereo frames).
inline double TestRms(const std::vector<int16_t>& a, size_t uStride = 1, size_t uOffset = 0)
{
    double dSum = 0.0;
    size_t n = 0;
    for (size_t i = uOffset; i < a.size(); i += uStride, ++n)
        dSum += static_cast<double>(a[i]) * a[i];
    return n == 0 ? 0.0 : std::sqrt(dSum / n);
}
