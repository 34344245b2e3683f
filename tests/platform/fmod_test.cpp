// FMOD stand-in: what reaches the output. The first tests listen to SDL's "disk" driver; the others
// mix through the testing hook, frame by frame, without a device.
#include "fmod.h"
#include "fmodtesting.h"
#include "sourcetree.h"
#include "testwav.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double k_PI = 3.14159265358979323846;
constexpr int k_RATE = 44100;

// The game's file callbacks, over files kept in memory.
std::map<std::string, std::vector<uint8_t>> g_tFiles;
struct sCursor
{
    const std::vector<uint8_t>* m_pBytes;
    long m_iPosition;
};
void* OpenFile(const char* pName)
{
    auto it = g_tFiles.find(pName);
    return it == g_tFiles.end() ? nullptr : new sCursor{&it->second, 0};
}
void CloseFile(void* p)
{
    delete static_cast<sCursor*>(p);
}
int ReadFile(void* pBuffer, int iSize, void* p)
{
    sCursor* c = static_cast<sCursor*>(p);
    const long iCount = std::max(0L, std::min<long>(iSize, c->m_pBytes->size() - c->m_iPosition));
    std::memcpy(pBuffer, c->m_pBytes->data() + c->m_iPosition, iCount);
    c->m_iPosition += iCount;
    return static_cast<int>(iCount);
}
int SeekFile(void* p, int iPosition, signed char iMode)
{
    sCursor* c = static_cast<sCursor*>(p);
    const long iBase = iMode == 0 ? 0 : iMode == 1 ? c->m_iPosition : c->m_pBytes->size();
    if (iBase + iPosition < 0 || iBase + iPosition > static_cast<long>(c->m_pBytes->size()))
        return 0;
    c->m_iPosition = iBase + iPosition;
    return 1;
}
int TellFile(void* p)
{
    return static_cast<int>(static_cast<sCursor*>(p)->m_iPosition);
}

void InstallFiles()
{
    FSOUND_File_SetCallbacks(OpenFile, CloseFile, ReadFile, SeekFile, TellFile);
}

struct sStereo
{
    std::vector<int16_t> m_aLeft, m_aRight;
};

sStereo Split(const std::vector<int16_t>& aFrames)
{
    sStereo s;
    for (size_t i = 0; i + 1 < aFrames.size(); i += 2)
    {
        s.m_aLeft.push_back(aFrames[i]);
        s.m_aRight.push_back(aFrames[i + 1]);
    }
    return s;
}

double Rms(const std::vector<int16_t>& a, size_t uFrom = 0, size_t uTo = SIZE_MAX)
{
    double dSum = 0.0;
    size_t n = 0;
    for (size_t i = uFrom; i < std::min(uTo, a.size()); ++i, ++n)
        dSum += static_cast<double>(a[i]) * a[i];
    return n == 0 ? 0.0 : std::sqrt(dSum / n);
}

// Records what the disk driver writes while fnPlay runs and until fnDone says so (5 s at most).
class cDiskRecording
{
public:
    cDiskRecording()
        : m_sPath(std::filesystem::temp_directory_path() /
                  ("quorvel_fmod_" +
                   std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw"))
    {
    }
    ~cDiskRecording() { std::filesystem::remove(m_sPath); }

    sStereo Record(int iDelayMs, const std::function<void()>& fnPlay,
                   const std::function<bool()>& fnDone)
    {
        FSOUND_Testing_SetDiskOutput(m_sPath.c_str(), iDelayMs);
        const bool bInit = FSOUND_Init(44100, 32, 0) != 0;
        FSOUND_Testing_SetDiskOutput(nullptr, 0);
        EXPECT_TRUE(bInit) << "the disk driver did not open";
        if (!bInit)
            return {};
        FSOUND_3D_SetRolloffFactor(1.0f);
        InstallFiles();
        fnPlay();
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!fnDone() && std::chrono::steady_clock::now() < tEnd)
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the audio thread runs
        FSOUND_Close();
        std::ifstream tIn(m_sPath, std::ios::binary);
        std::vector<char> aBytes((std::istreambuf_iterator<char>(tIn)),
                                 std::istreambuf_iterator<char>());
        std::vector<int16_t> aFrames(aBytes.size() / 2);
        std::memcpy(aFrames.data(), aBytes.data(), aFrames.size() * 2);
        return Split(aFrames);
    }

    uintmax_t Size() const
    {
        std::error_code tError;
        const uintmax_t u = std::filesystem::file_size(m_sPath, tError);
        return tError ? 0 : u;
    }

private:
    std::string m_sPath;
};

// A 3D sample 45 degrees to the left of a listener looking along +z, at iDistance units, with a
// minimum distance of 10 and rolloff 1.
sStereo RecordLeftSample(float fDistance)
{
    g_tFiles["tone.wav"] = MakeTestSine(11025, 1000.0, 10000.0);
    cDiskRecording tDisk;
    int iChannel = -1;
    return tDisk.Record(
        1,
        [&]
        {
            const float afOrigin[3] = {0, 0, 0};
            FSOUND_3D_Listener_SetAttributes(afOrigin, afOrigin, 0, 0, 1, 0, 1, 0);
            FSOUND_SAMPLE* pSample =
                FSOUND_Sample_Load(FSOUND_UNMANAGED, "tone.wav", FSOUND_HW3D, 0, 0);
            ASSERT_NE(pSample, nullptr);
            FSOUND_Sample_SetMode(pSample, FSOUND_LOOP_OFF); // as the sound engine does: stays 3D
            iChannel = FSOUND_PlaySoundEx(FSOUND_FREE, pSample, nullptr, 1);
            const float fSide = fDistance / std::sqrt(2.0f);
            const float afPosition[3] = {-fSide, 0, fSide};
            FSOUND_3D_SetAttributes(iChannel, afPosition, afOrigin);
            FSOUND_3D_SetMinMaxDistance(iChannel, 10.0f, 1000000000.0f);
            FSOUND_SetPaused(iChannel, 0);
        },
        [&] { return !FSOUND_IsPlaying(iChannel); });
}

TEST(FmodDiskOutput, SampleLeftOfListenerIsLouderLeftAndFallsWithDistance)
{
    const sStereo sNear = RecordLeftSample(20.0f);
    const sStereo sFar = RecordLeftSample(40.0f);
    ASSERT_GT(sNear.m_aLeft.size(), 11025u);
    ASSERT_GT(sFar.m_aLeft.size(), 11025u);
    // Gain min / (min + rolloff (d - min)): 0.5 at 20, 0.25 at 40; the sine's RMS is 10000 / sqrt 2
    // over the whole sample (a few ramp frames aside).
    const double dNearLeft = Rms(sNear.m_aLeft) * std::sqrt(sNear.m_aLeft.size() / 11025.0);
    const double dFarLeft = Rms(sFar.m_aLeft) * std::sqrt(sFar.m_aLeft.size() / 11025.0);
    const double dNearRight = Rms(sNear.m_aRight) * std::sqrt(sNear.m_aRight.size() / 11025.0);
    EXPECT_NEAR(dNearLeft, 7071.0 * 0.5, 7071.0 * 0.5 * 0.03);
    EXPECT_NEAR(dFarLeft, 7071.0 * 0.25, 7071.0 * 0.25 * 0.03);
    EXPECT_NEAR(dNearLeft / dFarLeft, 2.0, 0.06);
    // 45 degrees left: the right channel keeps 1 - cos 45 of the left.
    EXPECT_GT(dNearRight, 0.0);
    EXPECT_NEAR(dNearRight / dNearLeft, 1.0 - std::sqrt(0.5), 0.02);
}

TEST(FmodDiskOutput, LoopingStreamWrapsWithoutAGap)
{
    // 44 whole periods of 100 frames, so the loop is seamless when nothing is lost or added.
    const int iLoop = 4400;
    const double dAmplitude = 12000.0;
    g_tFiles["loop.wav"] = MakeTestSine(iLoop, 441.0, dAmplitude);
    cDiskRecording tDisk;
    uintmax_t uStart = 0;
    const size_t uWanted = 100000; // frames after the start: past the ring's first fill
    const sStereo s = tDisk.Record(
        // ms per 1024 frames, the pace of a real device: the ring of 65,536 frames then lasts
        // 1.5 s, so a decoder thread held back by a loaded machine still keeps it filled.
        23,
        [&]
        {
            FSOUND_STREAM* p =
                FSOUND_Stream_Open("loop.wav", FSOUND_HW2D | FSOUND_LOOP_NORMAL, 0, 0);
            ASSERT_NE(p, nullptr);
            uStart = tDisk.Size();
            ASSERT_GE(FSOUND_Stream_Play(FSOUND_FREE, p), 0);
        },
        [&] { return tDisk.Size() > uStart + 4 * (uWanted + 4096); });
    size_t uFirst = 0;
    while (uFirst < s.m_aLeft.size() && s.m_aLeft[uFirst] == 0)
        ++uFirst;
    ASSERT_LT(uFirst + uWanted, s.m_aLeft.size());
    const size_t uZero = uFirst - 1; // frame 0 of the stream is 0 (sin 0)
    int iWorst = 0;
    size_t uWorstAt = 0;
    for (size_t i = uZero + 128; i < uZero + uWanted; ++i) // after the start ramp
    {
        const double dExpected = dAmplitude * std::sin(2 * k_PI * ((i - uZero) % 100) / 100.0);
        const int iError = std::abs(s.m_aLeft[i] - static_cast<int>(std::lround(dExpected)));
        if (iError > iWorst)
        {
            iWorst = iError;
            uWorstAt = i - uZero;
        }
    }
    EXPECT_LE(iWorst, 2) << "at frame " << uWorstAt << " of the stream (loop " << uWorstAt / iLoop
                         << ")";
    EXPECT_EQ(s.m_aLeft, s.m_aRight);
}

// Without a device: the testing hook mixes on demand.
class FmodMix : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FSOUND_Testing_SetDeviceless(true);
        ASSERT_TRUE(FSOUND_Init(44100, 32, 0));
        InstallFiles();
    }
    void TearDown() override
    {
        FSOUND_Close();
        FSOUND_Testing_SetDeviceless(false);
    }
    sStereo Mix(int iFrames)
    {
        std::vector<int16_t> a(static_cast<size_t>(iFrames) * 2);
        EXPECT_TRUE(FSOUND_Testing_Mix(a.data(), iFrames));
        return Split(a);
    }
    static int MaxStep(const std::vector<int16_t>& a)
    {
        int iMax = 0;
        for (size_t i = 1; i < a.size(); ++i)
            iMax = std::max(iMax, std::abs(a[i] - a[i - 1]));
        return iMax;
    }
};

TEST_F(FmodMix, MissingAndDamagedFilesGiveNullAndSilence)
{
    std::vector<uint8_t> aGood = MakeTestSine(1000, 500.0, 8000.0);
    std::vector<uint8_t> aBadFormat = aGood;
    aBadFormat[20] = 3; // IEEE float
    std::vector<uint8_t> aNoData = aGood;
    std::memcpy(&aNoData[36], "junk", 4);
    std::vector<uint8_t> aOggNoise(3000, 0x5A);
    std::memcpy(aOggNoise.data(), "OggS", 4);
    std::vector<uint8_t> aEmptyData = MakeTestSine(0, 500.0, 8000.0);
    const struct
    {
        const char* m_pName;
        std::vector<uint8_t> m_aBytes;
    } k_aCases[] = {
        {"truncated header", std::vector<uint8_t>(aGood.begin(), aGood.begin() + 10)},
        {"float format", aBadFormat},
        {"no data chunk", aNoData},
        {"no frames", aEmptyData},
        {"Ogg header and noise", aOggNoise},
        {"not a sound", std::vector<uint8_t>(500, 0x33)},
        {"empty file", std::vector<uint8_t>()},
    };
    for (const auto& rCase : k_aCases)
    {
        SCOPED_TRACE(rCase.m_pName);
        g_tFiles["bad.wav"] = rCase.m_aBytes;
        EXPECT_EQ(FSOUND_Sample_Load(FSOUND_UNMANAGED, "bad.wav", FSOUND_HW2D, 0, 0), nullptr);
        EXPECT_EQ(FSOUND_Stream_Open("bad.wav", FSOUND_HW2D, 0, 0), nullptr);
        EXPECT_EQ(
            FSOUND_Testing_Decode(rCase.m_aBytes.data(), static_cast<int>(rCase.m_aBytes.size())),
            -1);
    }
    EXPECT_EQ(FSOUND_Sample_Load(FSOUND_UNMANAGED, "missing.wav", FSOUND_HW2D, 0, 0), nullptr);
    EXPECT_EQ(FSOUND_Stream_Open("missing.ogg", FSOUND_HW2D, 0, 0), nullptr);
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, nullptr), -1);
    EXPECT_EQ(FSOUND_Stream_Play(FSOUND_FREE, nullptr), -1);
    EXPECT_EQ(Rms(Mix(4096).m_aLeft), 0.0);
    // A data chunk that claims more than the file holds plays what is there.
    std::vector<uint8_t> aShort(aGood.begin(), aGood.end() - 1000);
    EXPECT_EQ(FSOUND_Testing_Decode(aShort.data(), static_cast<int>(aShort.size())), 500);
}

TEST_F(FmodMix, ChannelHandlesFrequencyAndStealing)
{
    g_tFiles["short.wav"] = MakeTestSine(441, 1000.0, 8000.0, 22050);
    FSOUND_SAMPLE* p = FSOUND_Sample_Load(FSOUND_UNMANAGED, "short.wav", FSOUND_HW2D, 0, 0);
    ASSERT_NE(p, nullptr);
    const int iFirst = FSOUND_PlaySound(FSOUND_FREE, p);
    EXPECT_EQ(FSOUND_GetFrequency(iFirst), 22050);
    EXPECT_FALSE(FSOUND_SetFrequency(iFirst, 50));
    EXPECT_FALSE(FSOUND_SetFrequency(iFirst, -50));
    EXPECT_TRUE(FSOUND_SetFrequency(iFirst, -100));
    EXPECT_TRUE(FSOUND_SetFrequency(iFirst, 705600));
    EXPECT_EQ(FSOUND_GetFrequency(iFirst), 705600);
    Mix(1024); // 441 frames at 16x: over
    EXPECT_FALSE(FSOUND_IsPlaying(iFirst));
    // The channel is taken again; the old handle stays dead.
    const int iSecond = FSOUND_PlaySound(FSOUND_FREE, p);
    EXPECT_EQ(iSecond & 0xFFF, iFirst & 0xFFF);
    EXPECT_TRUE(FSOUND_IsPlaying(iSecond));
    EXPECT_FALSE(FSOUND_IsPlaying(iFirst));
    EXPECT_FALSE(FSOUND_SetVolume(iFirst, 0));
    // With all 32 channels busy the oldest sample gives way.
    FSOUND_Sample_SetMode(p, FSOUND_HW2D | FSOUND_LOOP_NORMAL);
    std::vector<int> aChannels = {iSecond};
    for (int i = 1; i < 32; ++i)
        aChannels.push_back(FSOUND_PlaySound(FSOUND_FREE, p));
    const int iExtra = FSOUND_PlaySound(FSOUND_FREE, p);
    EXPECT_GE(iExtra, 0);
    EXPECT_FALSE(FSOUND_IsPlaying(aChannels[0]));
    EXPECT_TRUE(FSOUND_IsPlaying(aChannels[1]));
    FSOUND_Sample_Free(p);
    EXPECT_FALSE(FSOUND_IsPlaying(iExtra));
}

TEST_F(FmodMix, VolumeChangesPauseAndStopDoNotClick)
{
    g_tFiles["hum.wav"] = MakeTestSine(100, 441.0, 16000.0); // one period, looped
    FSOUND_SAMPLE* p =
        FSOUND_Sample_Load(FSOUND_UNMANAGED, "hum.wav", FSOUND_HW2D | FSOUND_LOOP_NORMAL, 0, 0);
    ASSERT_NE(p, nullptr);
    const int iChannel = FSOUND_PlaySound(FSOUND_FREE, p);
    // The steepest step of the sine, plus what a gain ramp adds to it.
    const int iSmooth = static_cast<int>(16000.0 * 2 * k_PI / 100.0 + 16000.0 / 128.0) + 2;
    std::vector<int16_t> aAll;
    auto fnMix = [&](int iFrames)
    {
        const sStereo s = Mix(iFrames);
        aAll.insert(aAll.end(), s.m_aLeft.begin(), s.m_aLeft.end());
        return s;
    };
    fnMix(1000);
    FSOUND_SetVolume(iChannel, 0);
    fnMix(1000);
    EXPECT_EQ(Rms(aAll, 1200, 2000), 0.0);
    FSOUND_SetVolume(iChannel, 255);
    fnMix(1000);
    FSOUND_SetPaused(FSOUND_ALL, 1);
    fnMix(1000);
    EXPECT_EQ(Rms(aAll, 3200, 4000), 0.0);
    EXPECT_TRUE(FSOUND_IsPlaying(iChannel));
    FSOUND_SetPaused(FSOUND_ALL, 0);
    fnMix(1000);
    EXPECT_GT(Rms(aAll, 4200, 5000), 10000.0);
    FSOUND_StopSound(iChannel);
    EXPECT_FALSE(FSOUND_IsPlaying(iChannel));
    fnMix(1000);
    EXPECT_EQ(Rms(aAll, 5200, 6000), 0.0);
    // A stream stops as smoothly, though it rewinds at once.
    g_tFiles["humstream.wav"] = MakeTestSine(4400, 441.0, 16000.0);
    FSOUND_STREAM* pStream =
        FSOUND_Stream_Open("humstream.wav", FSOUND_HW2D | FSOUND_LOOP_NORMAL, 0, 0);
    ASSERT_NE(pStream, nullptr);
    FSOUND_Stream_Play(FSOUND_FREE, pStream);
    fnMix(1037);
    FSOUND_Stream_Stop(pStream);
    fnMix(1000);
    EXPECT_GT(Rms(aAll, 6200, 7000), 10000.0);
    EXPECT_EQ(Rms(aAll, 7200, 8000), 0.0);
    EXPECT_LE(MaxStep(aAll), iSmooth);
}

TEST_F(FmodMix, DopplerAndTheNearestOfSeveralListeners)
{
    g_tFiles["tone.wav"] = MakeTestSine(44100, 1000.0, 10000.0);
    FSOUND_SAMPLE* p =
        FSOUND_Sample_Load(FSOUND_UNMANAGED, "tone.wav", FSOUND_HW3D | FSOUND_LOOP_NORMAL, 0, 0);
    ASSERT_NE(p, nullptr);
    const int iChannel = FSOUND_PlaySound(FSOUND_FREE, p);
    FSOUND_3D_SetMinMaxDistance(iChannel, 10.0f, 1000000000.0f);
    const float afZero[3] = {0, 0, 0};
    auto fnCrossings = [this]()
    {
        const sStereo s = Mix(44100);
        int n = 0;
        for (size_t i = 1; i < s.m_aLeft.size(); ++i)
            n += (s.m_aLeft[i - 1] < 0) != (s.m_aLeft[i] < 0);
        return n;
    };
    // Moving away at a tenth of the speed of sound: 340 / (340 + 34) of the pitch.
    const float afAhead[3] = {0, 0, 20}, afAway[3] = {0, 0, 34};
    FSOUND_3D_SetAttributes(iChannel, afAhead, afAway);
    EXPECT_NEAR(fnCrossings(), 2 * 1000 * 340 / 374, 6);
    FSOUND_3D_SetDopplerFactor(0.0f);
    EXPECT_NEAR(fnCrossings(), 2000, 6);
    // Two listeners: the nearer one sets the volume, and nothing is panned.
    FSOUND_3D_Listener_SetCurrent(1, 2);
    const float afFar[3] = {100, 0, 0};
    FSOUND_3D_Listener_SetAttributes(afFar, afZero, 0, 0, 1, 0, 1, 0);
    const float afNearFar[3] = {95, 0, 0};
    FSOUND_3D_SetAttributes(iChannel, afNearFar, afZero);
    Mix(1024);
    const sStereo s = Mix(4410);
    EXPECT_NEAR(Rms(s.m_aLeft), 7071.0, 7071.0 * 0.01);
    EXPECT_EQ(s.m_aLeft, s.m_aRight);
}

TEST_F(FmodMix, LoopOffEndsAfterTheCurrentPassAndReverseRunsBackwards)
{
    g_tFiles["ramp.wav"] =
        MakeTestWav(k_RATE, 1, 1000, [](int i, int) { return static_cast<int16_t>(i * 10); });
    FSOUND_SAMPLE* p =
        FSOUND_Sample_Load(FSOUND_UNMANAGED, "ramp.wav", FSOUND_HW2D | FSOUND_LOOP_NORMAL, 0, 0);
    ASSERT_NE(p, nullptr);
    const int iChannel = FSOUND_PlaySound(FSOUND_FREE, p);
    Mix(2500); // two and a half passes
    EXPECT_TRUE(FSOUND_IsPlaying(iChannel));
    FSOUND_Sample_SetMode(p, FSOUND_LOOP_OFF);
    const sStereo sEnd = Mix(1000);
    EXPECT_FALSE(FSOUND_IsPlaying(iChannel));
    EXPECT_EQ(sEnd.m_aLeft[499], 9990); // the pass ran to its last frame...
    EXPECT_EQ(sEnd.m_aLeft[600], 0);    // ...and stopped there
    const int iBack = FSOUND_PlaySound(FSOUND_FREE, p);
    Mix(500);
    FSOUND_SetFrequency(iBack, -k_RATE);
    const sStereo sBack = Mix(300);
    EXPECT_GT(sBack.m_aLeft[100], sBack.m_aLeft[200]);
    EXPECT_NEAR(sBack.m_aLeft[200] - sBack.m_aLeft[201], 10, 1);
}

TEST_F(FmodMix, OggStreamLoopsWithoutAGap)
{
    // 1100 frames of a sine at 11,025 Hz, encoded by libvorbisenc (the fuzz corpus's seed).
    std::ifstream tIn(SourceTree() / "tests/fuzz/corpus/sound/tiny.ogg", std::ios::binary);
    g_tFiles["tiny.ogg"].assign(std::istreambuf_iterator<char>(tIn),
                                std::istreambuf_iterator<char>());
    FSOUND_STREAM* p = FSOUND_Stream_Open("tiny.ogg", FSOUND_HW2D | FSOUND_LOOP_NORMAL, 0, 0);
    ASSERT_NE(p, nullptr);
    FSOUND_Stream_Play(FSOUND_FREE, p);
    const sStereo s = Mix(5 * 4400); // five passes at four output frames per source frame
    double dQuietest = 1e9;
    for (size_t i = 256; i + 64 <= s.m_aLeft.size(); i += 16)
        dQuietest = std::min(dQuietest, Rms(s.m_aLeft, i, i + 64));
    EXPECT_GT(dQuietest, 5000.0) << "a gap at a loop point";
}

signed char OnStreamEnd(FSOUND_STREAM*, void*, int, void* pCount)
{
    ++*static_cast<int*>(pCount);
    return 1;
}

TEST_F(FmodMix, StreamEndCallbackRunsFromUpdateOnce)
{
    g_tFiles["jingle.wav"] = MakeTestSine(3000, 300.0, 8000.0);
    FSOUND_STREAM* p = FSOUND_Stream_Open("jingle.wav", FSOUND_HW2D | FSOUND_LOOP_OFF, 0, 0);
    ASSERT_NE(p, nullptr);
    int iEnds = 0;
    FSOUND_Stream_SetEndCallback(p, OnStreamEnd, &iEnds);
    const int iChannel = FSOUND_Stream_Play(FSOUND_FREE, p);
    Mix(5000);
    EXPECT_FALSE(FSOUND_IsPlaying(iChannel));
    EXPECT_EQ(iEnds, 0); // not from the mixer
    FSOUND_Update();
    FSOUND_Update();
    EXPECT_EQ(iEnds, 1);
    // Played again, it starts from its beginning.
    const int iAgain = FSOUND_Stream_Play(FSOUND_FREE, p);
    const sStereo s = Mix(3000);
    EXPECT_GT(Rms(s.m_aLeft, 200, 2900), 5000.0);
    EXPECT_TRUE(FSOUND_Stream_Close(p));
    EXPECT_FALSE(FSOUND_IsPlaying(iAgain));
    EXPECT_FALSE(FSOUND_Stream_Close(p));
    FSOUND_Update();
    EXPECT_EQ(iEnds, 1);
}
} // namespace
