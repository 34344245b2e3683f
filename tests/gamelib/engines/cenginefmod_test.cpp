// The sound engine over the FMOD stand-in without an audio device: what each call makes the mixer
// output, read through the stand-in's testing hook.
#include "cenginefmod.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "cdatabank.h"
#include "coreservices.h"
#include "fmodtesting.h"
#include "lcfilemanager.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "p3d.h"
#include "testtempdir.h"
#include "testwav.h"

namespace
{
constexpr double k_AMPLITUDE = 20000.0;
// The RMS of a sine is its peak divided by the square root of two, so 20000 gives about 14142. The
// tests scale this full-volume level by the gain they expect.
constexpr double k_SINE_RMS = k_AMPLITUDE / 1.4142135623730951;

// A bare name such as "data2.bin" has an empty parent path, so "." is passed to keep
// create_directories from receiving an empty one. An existing file of that name is replaced, not
// appended to.
void WriteBytes(const std::filesystem::path& sPath, const std::vector<uint8_t>& a)
{
    std::filesystem::create_directories(sPath.parent_path().empty() ? "." : sPath.parent_path());
    std::ofstream tOut(sPath, std::ios::binary | std::ios::trunc);
    tOut.write(reinterpret_cast<const char*>(a.data()), static_cast<std::streamsize>(a.size()));
}

// "data2.bin" in the pack format: magic, the entries, the table at T, T.
std::vector<uint8_t> MakePack(const std::map<std::string, std::vector<uint8_t>>& tFiles)
{
    std::vector<uint8_t> a = {0xAA, 0xCC, 0xBB, 0xAA};
    // Appends the low iBytes bytes of u, lowest first: 0x1234 in two bytes becomes 0x34, 0x12.
    // Higher bytes are dropped, so each value must fit its field.
    auto fnPut = [&a](uint64_t u, int iBytes)
    {
        for (int i = 0; i < iBytes; ++i)
            a.push_back(static_cast<uint8_t>(u >> (8 * i)));
    };
    std::vector<uint64_t> aOffsets;
    for (const auto& [sName, aBytes] : tFiles)
    {
        // Offsets count from the start of the pack, magic included, so the first file sits at 4.
        // They are kept until the table is written, after all the data.
        aOffsets.push_back(a.size());
        a.insert(a.end(), aBytes.begin(), aBytes.end());
    }
    const uint64_t uTable = a.size();
    fnPut(tFiles.size(), 4);
    // Both loops walk the same sorted map, so the running index pairs each name with the offset
    // stored for it.
    size_t i = 0;
    for (const auto& [sName, aBytes] : tFiles)
    {
        fnPut(aOffsets[i++], 8);
        fnPut(aBytes.size(), 8);
        // The length takes a single byte, so a name may have at most 255 characters. It leaves out
        // the zero byte written after the name.
        fnPut(sName.size(), 1);
        a.insert(a.end(), sName.begin(), sName.end());
        a.push_back(0);
    }
    // The table's position fills the last four bytes, so a reader can find the table from the end
    // of the file. A pack without files would be 12 bytes long: magic, a zero count, and the
    // position 4.
    fnPut(uTable, 4);
    return a;
}

// Leaves the engine uncreated in SetUp, so that a test can first write its pack and loose files
// and then call Start(), which opens them through Init.
class cEngineFModTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must be set before Start() initialises the engine, and is reset in TearDown only after
        // the engine has closed.
        FSOUND_Testing_SetDeviceless(true);
        m_tBank.m_sCoreRules.DistanceFactor = 1.0f;
        // Without Doppler, moving a source cannot shift its pitch, so only distance and panning
        // change the measured levels.
        m_tBank.m_sCoreRules.DopplerFactor = 0.0f;
        m_tBank.m_sCoreRules.RolloffFactor = 1.0f;
        m_tBank.m_sCoreRules.S3DMinDist = 10.0f;
        m_tBank.m_sOptions.m_iMusicVolume = 255;
        // Deliberately below 255, so a 2D sound plays at 150/255 of full scale until a test calls
        // SetFXVolume(255).
        m_tBank.m_sOptions.m_iFXVolume = 150;
        m_tBank.m_sOptions.m_iSoundVolume = 255;
    }
    void TearDown() override
    {
        // The pointer stays null if a test never started the engine. After a failed Init it is
        // set, so Close must cope with an engine that did not start.
        if (m_pEngine != nullptr)
        {
            m_pEngine->Close();
            LC_DELETE(m_pEngine);
        }
        FSOUND_Testing_SetDeviceless(false);
    }

    // The pack with a 1 kHz sine of k_AMPLITUDE under each name (music under "music/").
    void WritePack(const std::vector<std::string>& aNames)
    {
        std::map<std::string, std::vector<uint8_t>> tFiles;
        for (const std::string& s : aNames)
            tFiles["Sounds/" + s] = MakeTestSine(22050, 1000.0, k_AMPLITUDE);
        WriteBytes("data2.bin", MakePack(tFiles));
    }
    bool Start()
    {
        // The engine is kept even when Init fails, so the test can still call it and TearDown
        // deletes it. Call this once per test: a second call would overwrite the pointer and leak
        // the first engine.
        m_pEngine = LC_NEW(cEngineFMod)();
        return m_pEngine->Init(&m_tBank);
    }
    // Left and right RMS of the next iFrames frames.
    std::pair<double, double> Mix(int iFrames)
    {
        // The output is interleaved stereo, two samples per frame: 4410 frames need 8820 values.
        std::vector<int16_t> a(static_cast<size_t>(iFrames) * 2);
        EXPECT_TRUE(FSOUND_Testing_Mix(a.data(), iFrames));
        return {TestRms(a, 2, 0), TestRms(a, 2, 1)};
    }
    // The RMS of a steady sound: a first buffer lets the gain ramps settle.
    double Level()
    {
        // At 44100 Hz, the 4410 measured frames hold exactly 100 periods of the 1 kHz sine, so the
        // RMS does not depend on the phase at which measuring starts. Each call also plays 5434
        // frames of the sound, which matters for one that does not loop.
        Mix(1024);
        return Mix(4410).first;
    }

    cTestTempDir m_tDir;
    cTestCoreServices m_tServices;
    // The engine receives this object's address in Init, so it must outlive the engine. TearDown
    // deletes the engine before the fixture's members are destroyed.
    cDataBank m_tBank;
    cEngineFMod* m_pEngine = nullptr;
};

TEST_F(cEngineFModTest, WithoutThePackTheStartFailsAndCloses)
{
    EXPECT_FALSE(Start());
    EXPECT_TRUE(m_tServices.HasReport(
        E_ERRORCHANNEL_ERROR,
        "data2.bin not found\nPlease generate the sound package using the Packer tool"));
    m_pEngine->LoadSound(1, "2d/none.wav", false); // the facade deletes it; nothing may break
}

TEST_F(cEngineFModTest, PackIsMountedOnceAsSound)
{
    WritePack({"2d/a.wav"});
    ASSERT_TRUE(Start());
    // Counted after the first start, so an equal count after the restart shows that the pack was
    // not mounted a second time.
    const int32_t iCount = g_pFileManager->GetFileSystemCount();
    EXPECT_NE(g_pFileManager->GetFileSystemByName(lcStringAlloc("SOUND")), nullptr);
    m_pEngine->Close();
    ASSERT_TRUE(m_pEngine->Init(&m_tBank)); // sound switched off and on again
    EXPECT_EQ(g_pFileManager->GetFileSystemCount(), iCount);
    m_pEngine->LoadSound(1, "2d/a.wav", false);
    m_pEngine->SetPlayStyle(1, E_ANIMSTYLE_LOOP);
    m_pEngine->Play(1, false, 0);
    EXPECT_GT(Level(), 0.0);
}

TEST_F(cEngineFModTest, ChannelVolumeIsGroupTimesSoundVolumeAndPausesStack)
{
    WritePack({"2d/a.wav"});
    ASSERT_TRUE(Start());
    m_pEngine->LoadSound(7, "2d/a.wav", false);
    m_pEngine->SetPlayStyle(7, E_ANIMSTYLE_LOOP);
    m_pEngine->SetVolume(7, 128);
    m_pEngine->Play(7, false, 0);
    // 150 x 128 / 255 = 75 in integers
    EXPECT_NEAR(Level(), k_SINE_RMS * 75 / 255, k_SINE_RMS * 0.01);
    m_pEngine->SetVolume(7, 0);
    EXPECT_EQ(Level(), 0.0);
    m_pEngine->SetVolume(7, 255);
    // With both factors at 255 the product is 255 x 255 / 255 = 255, so the sine comes out at full
    // scale.
    m_pEngine->SetFXVolume(255);
    EXPECT_NEAR(Level(), k_SINE_RMS, k_SINE_RMS * 0.01);
    m_pEngine->Mute(true);
    EXPECT_EQ(Level(), 0.0);
    m_pEngine->Mute(false);
    EXPECT_NEAR(Level(), k_SINE_RMS, k_SINE_RMS * 0.01);

    // Each pause reason is held separately: clearing reason 0 must not resume the sound while
    // reason 1 is still set.
    m_pEngine->SetPaused(0, true);
    m_pEngine->SetPaused(1, true);
    m_pEngine->SetPaused(0, false);
    EXPECT_EQ(Level(), 0.0) << "reason 1 still pauses";
    m_pEngine->SetPaused(1, false);
    EXPECT_NEAR(Level(), k_SINE_RMS, k_SINE_RMS * 0.01);
    EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tServices.DescribeReports();
}

TEST_F(cEngineFModTest, ReportsOfMisuseAndRanges)
{
    WritePack({"2d/a.wav"});
    ASSERT_TRUE(Start());
    m_pEngine->LoadSound(1, "2d/a.wav", false);
    EXPECT_EQ(m_pEngine->GetFrequency(1), 0);
    EXPECT_TRUE(
        m_tServices.HasReport(E_ERRORCHANNEL_ERROR, "Can't get frequency of a non playing sound"));
    // Playing needs a style set beforehand; without one the call is reported.
    m_pEngine->Play(1, false, 0);
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ASSERT, "set sSoundSetStyle() first !"));

    m_pEngine->SetPlayStyle(1, E_ANIMSTYLE_LOOP);
    m_pEngine->Play(1, false, 0);
    EXPECT_EQ(m_pEngine->GetFrequency(1), 44100);
    const struct
    {
        int32_t m_iFrequency;
        bool m_bReported;
    } k_aCases[] = {{50, true}, {-50, true}, {-100, false}, {705600, false}, {100, false}};
    for (const auto& r : k_aCases)
    {
        SCOPED_TRACE(r.m_iFrequency);
        // Reports accumulate, so without clearing, the assert from the 50 case would also be found
        // in the later ones.
        m_tServices.ClearReports();
        m_pEngine->SetFrequency(1, r.m_iFrequency);
        EXPECT_EQ(m_tServices.HasReport(E_ERRORCHANNEL_ASSERT, "frequency out of range"),
                  r.m_bReported);
    }
    m_tServices.ClearReports();
    m_pEngine->SetVolume(1, 300);
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ASSERT, "volume out of range"));
    m_pEngine->Play(1, true, 12);
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ERROR, "Invalid SFX type"));
    // Although type 12 is reported, the sound still has an effect id other than -1, which SetEcho
    // uses below.
    EXPECT_NE(m_pEngine->GetLastSFX(1), -1);
    m_tServices.ClearReports();
    m_pEngine->SetEcho(1, m_pEngine->GetLastSFX(1), 50, 50, 500, 500, 0);
    m_pEngine->SetVolume(99, 10); // never loaded
    EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_ASSERT), 1) << m_tServices.DescribeReports();
}

TEST_F(cEngineFModTest, MissingSoundIsReportedAndSilent)
{
    WritePack({"2d/a.wav"});
    // 64 equal bytes carry no RIFF header, so this file is found but cannot be decoded, unlike the
    // two that do not exist.
    WriteBytes("Sounds/2d/broken.wav", std::vector<uint8_t>(64, 0x41));
    ASSERT_TRUE(Start());
    m_pEngine->LoadSound(1, "2d/missing.wav", false);
    m_pEngine->Load3DSound(2, "2d/broken.wav", false);
    m_pEngine->LoadMusic(3, "missing.ogg", false);
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ASSERT,
                                      "sound sample Sounds/2d/missing.wav failed to load"));
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ASSERT,
                                      "sound sample Sounds/2d/broken.wav failed to load"));
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ASSERT,
                                      "sound sample Sounds/music/missing.ogg failed to load"));
    // Each was reported once, at its load: using it later says nothing more.
    m_tServices.ClearReports();
    for (uint32_t uID = 1; uID <= 3; ++uID)
    {
        m_pEngine->SetPlayStyle(uID, E_ANIMSTYLE_LOOP);
        m_pEngine->Play(uID, true, 0);
        // A failed load gives 0 silently, whereas a loaded sound that is not playing gives 0 with
        // an error report.
        EXPECT_EQ(m_pEngine->GetFrequency(uID), 0);
        m_pEngine->Stop(uID, true);
        m_pEngine->Unload(uID);
    }
    EXPECT_EQ(m_tServices.GetReports().size(), 0u) << m_tServices.DescribeReports();
    EXPECT_EQ(Level(), 0.0);
}

TEST_F(cEngineFModTest, LooseFileWinsOverThePack)
{
    WritePack({"2d/a.wav"});
    // Half the amplitude under the same name tells the two sources apart: about 7071 means the
    // loose file was played, 14142 the packed one.
    WriteBytes("Sounds/2d/a.wav", MakeTestSine(22050, 1000.0, k_AMPLITUDE / 2));
    ASSERT_TRUE(Start());
    m_pEngine->SetFXVolume(255);
    m_pEngine->LoadSound(1, "2d/a.wav", false);
    m_pEngine->SetPlayStyle(1, E_ANIMSTYLE_LOOP);
    m_pEngine->Play(1, false, 0);
    EXPECT_NEAR(Level(), k_SINE_RMS / 2, k_SINE_RMS * 0.01);
}

TEST_F(cEngineFModTest, MusicEndsThroughTheStepUpdateAndPlaysAgain)
{
    WritePack({"music/theme.wav"});
    ASSERT_TRUE(Start());
    m_pEngine->LoadMusic(4, "theme.wav", false);
    m_pEngine->SetPlayStyle(4, E_ANIMSTYLE_ONCE);
    m_pEngine->Play(4, false, 0);
    EXPECT_GT(Mix(4410).first, 0.0);
    // The sine lasts 22050 frames, and 4410 + 22050 = 26460 have now been mixed.
    Mix(22050);            // past its end
    m_pEngine->Update3D(); // the end callback frees the channel
    m_pEngine->Play(4, false, 0);
    // Level() plays 5434 frames, so this single pass is still running when Stop is called.
    EXPECT_NEAR(Level(), k_SINE_RMS, k_SINE_RMS * 0.02);
    m_pEngine->Stop(4, false); // the pass in progress ends it
    Mix(22050);
    EXPECT_EQ(Level(), 0.0);
    m_tServices.ClearReports();
    m_pEngine->Close(); // the music is still loaded
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_TRACE,
                                      "sound not closed manually, doing it automatically !"));
    ASSERT_TRUE(m_pEngine->Init(&m_tBank));
}

TEST_F(cEngineFModTest, SoundLeftOfTheListenerPansAndFallsWithDistance)
{
    WritePack({"3d/hum.wav"});
    ASSERT_TRUE(Start());
    m_pEngine->Load3DSound(2, "3d/hum.wav", false);
    m_pEngine->SetPlayStyle(2, E_ANIMSTYLE_LOOP);
    m_pEngine->Play(2, false, 0);
    // The game's forward vector is handed over negated: looking along -z here is FMOD's +z.
    m_pEngine->SetListener(P3d(0, 0, 0), P3d(0, 0, 0), P3d(0, 0, -1), P3d(0, 1, 0));
    // Equal x and z offsets of 20 / sqrt(2), about 14.14, put the source exactly 20 units away,
    // ahead and to the left. Doubling both gives 40.
    const float fSide = 20.0f / 1.4142135f;
    m_pEngine->Set3DAttributes(2, P3d(-fSide, 0, fSide), P3d(0, 0, 0));
    Mix(1024);
    const std::pair<double, double> sNear = Mix(4410);
    m_pEngine->Set3DAttributes(2, P3d(-2 * fSide, 0, 2 * fSide), P3d(0, 0, 0));
    Mix(1024);
    const std::pair<double, double> sFar = Mix(4410);
    // Minimum distance 10 (S3DMinDist), rolloff 1: 0.5 at 20, 0.25 at 40.
    EXPECT_NEAR(sNear.first, k_SINE_RMS * 0.5, k_SINE_RMS * 0.01);
    EXPECT_NEAR(sFar.first, k_SINE_RMS * 0.25, k_SINE_RMS * 0.01);
    EXPECT_LT(sNear.second, sNear.first * 0.5);
    // At distance 40 the source now lies on the minimum distance, so there is no attenuation and
    // the left channel returns to full level.
    m_pEngine->Set3DMinDistance(2, 40.0f);
    EXPECT_NEAR(Level(), k_SINE_RMS, k_SINE_RMS * 0.01);
    // The minimum distance of 40 must survive the refresh; with the initial 10 the level would
    // fall back to a quarter.
    m_pEngine->Refresh3D(); // rewrites the same attributes
    EXPECT_NEAR(Level(), k_SINE_RMS, k_SINE_RMS * 0.01);
    m_pEngine->Stop(2, true);
    EXPECT_EQ(Level(), 0.0);
}
} // namespace
