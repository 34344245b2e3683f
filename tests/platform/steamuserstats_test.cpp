/*
 * Exercises the Steam user stats interface against a data folder private to the test: when the
 * stats callback is delivered, how achievements reach an ini file and return after a restart, and
 * what survives a failed store or a damaged file. Each test enters a temporary folder first and
 * builds the stats home second, because the home path is taken from the current directory. The
 * home keeps the API initialised for its lifetime, and a test that needs a restart shuts down and
 * initialises again within it. Achievements can be read or set only once RequestCurrentStats has
 * succeeded in the current run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "scopedenvironment.h"
#include "steam_api.h"
#include "testtempdir.h"

namespace
{
// Per-user folder inside the test's own folder.
class cStatsHome
{
public:
    // The members are built before this body runs, so XDG_DATA_HOME already names the test's
    // folder when the API starts.
    cStatsHome()
    {
        SteamAPI_Init();
    }
    // Runs before the members are destroyed, so the shutdown still sees the test's XDG_DATA_HOME.
    ~cStatsHome()
    {
        SteamAPI_Shutdown();
    }
    std::filesystem::path StatsFile() const
    {
        return m_sHome + "/Nimbrost/Quorvel/Save/UserStats.ini";
    }

private:
    // Must stay declared above m_tHome, whose initialiser takes this string's characters.
    std::string m_sHome = std::filesystem::absolute("home").string();
    cScopedEnvironment m_tHome{"XDG_DATA_HOME", m_sHome.c_str()};
};

// Gives an empty string when the file cannot be opened, so a missing file fails a comparison with
// expected text.
std::string ReadAll(const std::filesystem::path& sPath)
{
    std::ifstream tFile(sPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(tFile), std::istreambuf_iterator<char>());
}

class cStatsListener
{
public:
    void OnStats(UserStatsReceived_t* pPayload)
    {
        ++m_iCalls;
        m_iResult = pPayload->m_eResult;
    }
    int m_iCalls = 0;
    // Starts at 0, so the 1 expected later must come from a delivered payload.
    int32 m_iResult = 0;
};
} // namespace

TEST(ISteamUserStats, StatsCallbackArrivesOnlyThroughRunCallbacksAndOnce)
{
    cTestTempDir tDir;
    cStatsHome tHome;
    cStatsListener tListener;
    CCallbackManual<cStatsListener, UserStatsReceived_t> tCallback;
    tCallback.Register(&tListener, &cStatsListener::OnStats);
    EXPECT_TRUE(tCallback.IsRegistered());
    ASSERT_TRUE(SteamUser()->BLoggedOn());
    ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
    // The request alone delivers nothing; the result waits for the next RunCallbacks.
    EXPECT_EQ(tListener.m_iCalls, 0);
    SteamAPI_RunCallbacks();
    EXPECT_EQ(tListener.m_iCalls, 1);
    EXPECT_EQ(tListener.m_iResult, 1);
    SteamAPI_RunCallbacks();
    EXPECT_EQ(tListener.m_iCalls, 1);
    // Unregistered objects receive nothing; a shutdown drops what is pending.
    SteamUserStats()->RequestCurrentStats();
    tCallback.Unregister();
    EXPECT_FALSE(tCallback.IsRegistered());
    SteamAPI_RunCallbacks();
    EXPECT_EQ(tListener.m_iCalls, 1);
    tCallback.Register(&tListener, &cStatsListener::OnStats);
    SteamUserStats()->RequestCurrentStats();
    // The request above is still pending here; if it outlived the restart, the count could rise to
    // 2.
    SteamAPI_Shutdown();
    SteamAPI_Init();
    SteamAPI_RunCallbacks();
    EXPECT_EQ(tListener.m_iCalls, 1);
}

TEST(ISteamUserStats, AchievementsReachTheStatsFileAndComeBack)
{
    cTestTempDir tDir;
    cStatsHome tHome;
    ISteamUserStats* pStats = SteamUserStats();
    // Starts true, so the false expected after the request must have been written by
    // GetAchievement.
    bool bAchieved = true;
    EXPECT_FALSE(pStats->GetAchievement("HERO", &bAchieved)); // before the request
    EXPECT_FALSE(pStats->SetAchievement("HERO"));
    ASSERT_TRUE(pStats->RequestCurrentStats());
    EXPECT_TRUE(pStats->GetAchievement("HERO", &bAchieved));
    EXPECT_FALSE(bAchieved);
    EXPECT_TRUE(pStats->SetAchievement("HERO"));
    // Setting it twice succeeds, yet the file below holds a single HERO line.
    EXPECT_TRUE(pStats->SetAchievement("HERO"));
    EXPECT_FALSE(pStats->SetAchievement("bad name"));
    EXPECT_FALSE(std::filesystem::exists(tHome.StatsFile())); // only StoreStats writes
    ASSERT_TRUE(pStats->StoreStats());
    EXPECT_EQ(ReadAll(tHome.StatsFile()), "[Achievements]\nHERO = 1\n");
    // Next start.
    SteamAPI_Shutdown();
    SteamAPI_Init();
    ASSERT_TRUE(pStats->RequestCurrentStats());
    EXPECT_TRUE(pStats->GetAchievement("HERO", &bAchieved));
    EXPECT_TRUE(bAchieved);
    // A name that the file lacks still reads successfully, and the true left by HERO is
    // overwritten with false.
    EXPECT_TRUE(pStats->GetAchievement("BALL8", &bAchieved));
    EXPECT_FALSE(bAchieved);
}

TEST(ISteamUserStats, AFailedStoreKeepsThePreviousFile)
{
    cTestTempDir tDir;
    cStatsHome tHome;
    ISteamUserStats* pStats = SteamUserStats();
    ASSERT_TRUE(pStats->RequestCurrentStats());
    pStats->SetAchievement("LOADED");
    ASSERT_TRUE(pStats->StoreStats());
    const std::string sBefore = ReadAll(tHome.StatsFile());
    // A folder now occupies the temporary file's name, so it cannot be opened for writing and the
    // store has to fail before touching the old file.
    std::filesystem::create_directories(tHome.StatsFile().string() + ".tmp");
    pStats->SetAchievement("WORLDCUP");
    EXPECT_FALSE(pStats->StoreStats());
    EXPECT_EQ(ReadAll(tHome.StatsFile()), sBefore);
}

TEST(ISteamUserStats, DamagedStatsLinesAreSkipped)
{
    cTestTempDir tDir;
    cStatsHome tHome;
    std::filesystem::create_directories(tHome.StatsFile().parent_path());
    // HERO stands before any section, GARBAGE has no equals sign and LOADED sits in a foreign
    // section, so none of them counts. BALL8=1 is accepted without spaces, even after the damaged
    // lines.
    std::ofstream(tHome.StatsFile()) << "HERO = 1\n[Achievements]\nGARBAGE\nbad = 1\nBALL8=1\n"
                                        "[Other]\nLOADED = 1\n";
    ISteamUserStats* pStats = SteamUserStats();
    ASSERT_TRUE(pStats->RequestCurrentStats());
    bool bAchieved = false;
    const char* aNames[] = {"HERO", "LOADED", "BALL8"};
    const bool aExpected[] = {false, false, true};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(pStats->GetAchievement(aNames[i], &bAchieved));
        EXPECT_EQ(bAchieved, aExpected[i]) << aNames[i];
    }
}
