/*
 * These tests drive the game library without a window, through command lines, player profiles,
 * level loading, game status, lightmaps, the console and the road graph. Most of them run on a
 * fixture that builds a library over copied sample data, a per-user folder, a stepping clock and a
 * cube model device. Starting another pass closes the current one first, so only what was written
 * to files can come back, which is how a restart is simulated. Requests pass through an observer
 * that stores their bytes, and the tests compare their types and order. Reports collect in a test
 * core service that outlives the passes, so tests that count them from a given point clear them
 * first.
 */
#include "cgamelib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "catomicobject.h"
#include "cchallengemanager.h"
#include "cchallengesnooker.h"
#include "cclientchallengeloader.h"
#include "cclientgraphmanager.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cenginegraph.h"
#include "cenginegraph.h"
#include "ciniloader.h"
#include "clooper.h"
#include "coffgame.h"
#include "coffgamepc.h"
#include "coreservices.h"
#include "cresidentobject.h"
#include "cresnode.h"
#include "cservergraphmanager.h"
#include "cserversim.h"
#include "cworldaccess.h"
#include "databanktestfiles.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "sgraphorders.h"
#include "srequestbase.h"
#include "testmodeldevice.h"
#include "testtempdir.h"

// Runs each line against the same library and checks three things: the returned flag, the number
// of traces and the number of errors. The flag and the errors are independent, since a line can
// count as acted on and still raise an error.
TEST(cGameLib, CommandLineActsOnTheFirstOptionPresent)
{
    cTestCoreServices tCore;
    cGameLib* pGameLib = LC_NEW(cGameLib)();
    pGameLib->SetLauncher(E_LAUNCHER_PC);
    // At exactly 32 characters the address is refused by length, which shows up as a trace and not
    // as an error.
    const std::string sLong(32, '1');
    struct sCase
    {
        const char* m_pName;
        std::string m_sLine;
        // True means an option was taken up, not that it succeeded: "-solo:NoSuchLevel -launch"
        // gives true together with an error about the missing level file.
        bool m_bActed;
        int32_t m_iTraces;
        const char* m_pError = nullptr; // the one error the line raises
    };
    const sCase aCases[] = {
        {"empty line", "", false, 0},
        {"client without an address does nothing", "-client -nomusic", false, 0},
        {"client with an address", "-client:10.0.0.2", true, 0},
        {"a slash starts an option too", "/client:127.0.0.1", true, 0},
        {"32 characters are refused", "-client:" + sLong, false, 1},
        {"numbers over 255", "-client:999.999.1.1", false, 0,
         "-client:999.999.1.1 is not a server address: four numbers from 0 to 255"},
        {"a host name", "-client:localhost", true, 0},
        {"neither a name nor an address", "-client:my_server", false, 0,
         "-client:my_server is not a server address: four numbers from 0 to 255"},
        {"a name that does not resolve", "-client:no-such-host.invalid", false, 0,
         "-client:no-such-host.invalid is not a server address"},
        {"three numbers", "-client:10.0.1", false, 0, "-client:10.0.1 is not a server address"},
        {"server and solo act as a host", "-server -solo", true, 0},
        {"solo with an unknown level", "-solo:NoSuchLevel -launch", true, 0,
         "Level NoSuchLevel cannot be loaded: Bin/Levels/NoSuchLevel.dam is missing"},
        {"names ignore case", "-NOMUSIC", true, 0},
        {"unknown options only", "-windowed -fast", false, 0},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        // The core services are shared by all rows, so without this the counts of one row would
        // include the reports of the rows before it.
        tCore.ClearReports();
        lcStringAlloc sLine;
        sLine.AssignText(r.m_sLine.c_str());
        EXPECT_EQ(pGameLib->ParseCommandLine(sLine), r.m_bActed);
        EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_TRACE), r.m_iTraces) << tCore.DescribeReports();
        // A row without an expected text must raise no error at all, and a row with one must raise
        // exactly that one.
        EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ERROR), r.m_pError != nullptr ? 1 : 0)
            << tCore.DescribeReports();
        if (r.m_pError != nullptr)
        {
            EXPECT_TRUE(tCore.HasReport(E_ERRORCHANNEL_ERROR, r.m_pError)) << tCore.DescribeReports();
        }
    }
    // The library goes while the core services still exist, because tCore is destroyed only at the
    // end of the scope.
    LC_DELETE(pGameLib);
}

// Maps, games and profiles, on the sample data set and a per-user folder of the test.
namespace
{
// Copies the whole request, m_uSize bytes from its base part on, so that a test can later view the
// stored bytes as the full request type. The context must be the vector given to
// SetRequestObserver.
void RecordRequest(void* pContext, const sRequestBase& rRequest)
{
    static_cast<std::vector<std::vector<uint8_t>>*>(pContext)->emplace_back(
        reinterpret_cast<const uint8_t*>(&rRequest),
        reinterpret_cast<const uint8_t*>(&rRequest) + rRequest.m_uSize);
}

// An engine clock that moves 10 ms at every read.
double SteppingClock(void* pContext)
{
    // The context is the fixture's m_dNow. Time depends on the number of reads and not on the
    // machine: the first read gives 0.01 and the hundredth about 1 second.
    double& rNow = *static_cast<double*>(pContext);
    rNow += 0.01;
    return rNow;
}

// One pass of the game library without a window: the sample data, the per-user folder of the
// test, the engines' services on a clock of the test, and the main loop.
class cGameLibTest : public ::testing::Test
{
protected:
    void SetUp() override { CopySampleData(); }
    // Closing here, while the fixture's members are still alive, matters because the library was
    // given pointers to the clock value, the model device and the request list.
    void TearDown() override { EndPass(); }

    // Returns a library that is ready for use. A second call acts as a restart and ends the
    // earlier pass, so references taken from that pass, including those from Profile, must not be
    // used afterwards.
    cGameLib& StartPass()
    {
        EndPass();
        m_pGameLib = LC_NEW(cGameLib)();
        m_pGameLib->SetLauncher(E_LAUNCHER_PC);
        // Set before the services start, so that they already run on the test's clock.
        m_pGameLib->GetEngines()->SetClock(SteppingClock, &m_dNow);
        m_pGameLib->InitServices();
        // Every model is a unit cube: no render device loads files here.
        m_tModels.SetAnyFileModel({CubePart(0.5f)});
        m_pGameLib->GetEngines()->GetGraph()->Init(m_pGameLib->GetEngines(), &m_tModels);
        // Only requests sent from here on are recorded. The list is not emptied between passes, so
        // a test that compares it clears it first.
        m_pGameLib->GetLooper()->SetRequestObserver(RecordRequest, &m_aRequests);
        return *m_pGameLib;
    }
    // Does nothing when no library exists, which covers the first StartPass and a test that has
    // already deleted its library and set the pointer to null.
    void EndPass()
    {
        if (m_pGameLib == nullptr)
            return;
        m_pGameLib->Close();
        LC_DELETE(m_pGameLib);
    }
    // Gives the live profile of a slot in the current pass. Writing to it changes memory only; a
    // test must call SaveProfile to get the change into a file.
    sPlayerProfile& Profile(uint32_t uSlot)
    {
        return m_pGameLib->GetEngines()->GetDataBank()->GetPlayerProfile(uSlot);
    }
    // Gives the profile name bound to the slot in the options, which is not the player name shown.
    // Slot 1 without a chosen profile has an empty name here while its player is called "Player2".
    std::string SlotName(uint32_t uSlot)
    {
        return m_pGameLib->GetEngines()->GetDataBank()->m_sOptions.m_asProfileNames[uSlot].GetText();
    }
    std::vector<uint32_t> RequestTypes() const
    {
        // The type is read from the first byte of each stored request, so every record must hold
        // at least one byte.
        std::vector<uint32_t> aTypes;
        for (const std::vector<uint8_t>& r : m_aRequests)
            aTypes.push_back(r[0]);
        return aTypes;
    }

    cTestTempDir m_tDir;
    cTestUserHome m_tHome;
    // Kept across all passes of a test, so a final check for zero errors also covers the passes
    // that were closed earlier.
    cTestCoreServices m_tCore;
    cTestModelDevice m_tModels;
    cGameLib* m_pGameLib = nullptr;
    // Not reset by StartPass, so the time goes on from one pass to the next.
    double m_dNow = 0.0;
    std::vector<std::vector<uint8_t>> m_aRequests;
};
} // namespace

// The first start has no profile file; the default slot's progress is saved under "Player1"
// and a created profile under its own name, and both come back in the next pass.
TEST_F(cGameLibTest, ProfilesPlayedAndSavedSurviveARestart)
{
    cGameLib& rFirst = StartPass();
    EXPECT_EQ(std::string(Profile(0).m_sPlayerInfo.m_sName.GetText()), "Player1");
    EXPECT_EQ(std::string(Profile(3).m_sPlayerInfo.m_sName.GetText()), "Player4");
    Profile(0).m_aiChallenges[20] = 4;
    EXPECT_TRUE(rFirst.SaveProfile(0));
    // The two numbers are the country and the difficulty, and they are read back from the file as
    // 2 and 3 in the next pass.
    EXPECT_TRUE(rFirst.CreateProfile(lcStringAlloc("Alice"), 2, 3));
    rFirst.SelectProfile(1, lcStringAlloc("Alice"), true);
    EXPECT_EQ(SlotName(1), "Alice");
    EXPECT_EQ(std::string(Profile(1).m_sPlayerInfo.m_sName.GetText()), "Alice")
        << "the player is shown and sent under the profile's name";
    Profile(1).m_aiBonus[9] = 1;
    Profile(1).m_aiChallenges[30] = 3;
    EXPECT_TRUE(rFirst.SaveProfile(1));
    // "Player2" is the default name of slot 1, so a file of that name would mean that the save
    // ignored the selected profile.
    EXPECT_FALSE(std::filesystem::exists(m_tHome.RemoteFolder() / "Player2"))
        << "a selected profile is saved under its file name, not its shown name";

    // From here on every value checked comes from the files of the first pass, as that library has
    // been closed and deleted.
    StartPass();
    EXPECT_EQ(Profile(0).m_aiChallenges[20], 4) << "slot 0 loads Player1 at start-up";
    EXPECT_EQ(SlotName(1), "Alice") << "the chosen profile is remembered";
    EXPECT_EQ(std::string(Profile(1).m_sPlayerInfo.m_sName.GetText()), "Alice");
    EXPECT_EQ(Profile(1).m_aiChallenges[30], 3);
    // Loading into a separate structure checks the file itself, independently of what the slots
    // hold in memory.
    sPlayerProfile sAlice;
    ASSERT_TRUE(m_pGameLib->LoadProfileFile(sAlice, lcStringAlloc("Alice")));
    EXPECT_EQ(sAlice.m_aiBonus[9], 1);
    EXPECT_EQ(sAlice.m_aiChallenges[30], 3);
    EXPECT_EQ(static_cast<int32_t>(sAlice.m_sPlayerInfo.eCountry), 2);
    EXPECT_EQ(sAlice.m_sPlayerInfo.m_iDifficulty, 3);
    // Loads the same file into another slot, which then has to save under "Alice" as well and not
    // under its own default name.
    m_pGameLib->SelectProfile(2, lcStringAlloc("Alice"), false);
    EXPECT_EQ(Profile(2).m_aiChallenges[30], 3);
    Profile(2).m_aiChallenges[31] = 2;
    EXPECT_TRUE(m_pGameLib->SaveProfile(2)) << "loaded again, saved again under the same name";
    ASSERT_TRUE(m_pGameLib->LoadProfileFile(sAlice, lcStringAlloc("Alice")));
    EXPECT_EQ(sAlice.m_aiChallenges[31], 2);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// The profile chosen for slot 0 stays chosen in the next pass, and the progress of that pass goes
// to it, not to a new "Player1"; a chosen profile deleted meanwhile gives "Player1" back.
TEST_F(cGameLibTest, TheChosenProfileOfSlotZeroGetsTheNextPassesProgress)
{
    cGameLib& rFirst = StartPass();
    ASSERT_TRUE(rFirst.CreateProfile(lcStringAlloc("Erin"), 1, 2));
    rFirst.SelectProfile(0, lcStringAlloc("Erin"), true);

    cGameLib& rSecond = StartPass();
    EXPECT_EQ(SlotName(0), "Erin");
    EXPECT_EQ(Profile(0).m_sPlayerInfo.m_iDifficulty, 2);
    Profile(0).m_aiChallenges[5] = 3;
    EXPECT_TRUE(rSecond.SaveProfile(0));
    // Slot 0 falls back to "Player1" only without a chosen profile. A file of that name here would
    // mean the progress went to the wrong place.
    EXPECT_FALSE(std::filesystem::exists(m_tHome.RemoteFolder() / "Player1"));
    sPlayerProfile sErin;
    ASSERT_TRUE(rSecond.LoadProfileFile(sErin, lcStringAlloc("Erin")));
    EXPECT_EQ(sErin.m_aiChallenges[5], 3);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();

    // The second pass is still open at this point and is closed inside StartPass. The file must
    // stay gone through that closing for the slot to come back as "Player1".
    std::filesystem::remove(m_tHome.RemoteFolder() / "Erin");
    StartPass();
    EXPECT_EQ(SlotName(0), "Player1");
    EXPECT_EQ(std::string(Profile(0).m_sPlayerInfo.m_sName.GetText()), "Player1");
}

// Deletion has to clear every trace of a profile: the remote file, the local ini file, the slot's
// bound name, its shown name and its progress. Slots bound to another profile keep theirs.
TEST_F(cGameLibTest, DeletingAProfileResetsEverySlotThatUsedIt)
{
    cGameLib& rGameLib = StartPass();
    ASSERT_TRUE(rGameLib.CreateProfile(lcStringAlloc("Bob"), 1, 2));
    rGameLib.SelectProfile(1, lcStringAlloc("Bob"), false);
    // Never saved, so the zero expected after the deletion shows that the slot's memory was reset.
    Profile(1).m_aiChallenges[7] = 4;
    rGameLib.SelectProfile(3, lcStringAlloc("NoSuchProfile"), false);
    EXPECT_EQ(SlotName(3), "") << "a profile missing from the remote storage is not selected";
    rGameLib.DeleteProfile(lcStringAlloc("NoSuchProfile"));
    EXPECT_EQ(SlotName(1), "Bob") << "a failed deletion leaves the slots untouched";
    rGameLib.DeleteProfile(lcStringAlloc("Bob"));
    EXPECT_FALSE(std::filesystem::exists(m_tHome.RemoteFolder() / "Bob"));
    // A profile has two files, one in the remote folder and a local one under Save/User/Profile,
    // and both have to go.
    EXPECT_FALSE(std::filesystem::exists(m_tHome.UserFolder() / "Save/User/Profile/Bob.ini"));
    EXPECT_EQ(SlotName(1), "");
    // The default shown name is "Player" followed by the slot number plus one, so slot 1 becomes
    // "Player2".
    EXPECT_EQ(std::string(Profile(1).m_sPlayerInfo.m_sName.GetText()), "Player2");
    EXPECT_EQ(Profile(1).m_aiChallenges[7], 0);
    EXPECT_EQ(SlotName(0), "Player1") << "other slots are untouched";
}

// A chosen profile that cannot be read is not bound to its slot: the slot falls back to
// "Player1" at start (or keeps its profile when chosen later), with one report naming the file,
// and no save of the slot touches the file.
TEST_F(cGameLibTest, AnUnreadableChosenProfileIsNeitherChosenNorOverwritten)
{
    // Each text fails in its own way: the first is well formed but lacks PlayerName, the second
    // has the name followed by a broken line, and the third has the name followed by 5 MiB (5 <<
    // 20 = 5242880) of semicolons.
    const struct
    {
        const char* m_pCase;
        std::string m_sText;
    } k_aCases[] = {
        {"no player name", "[Player]\nCountry=\"US\"\n[Championship]\nChallenge9=4\n"},
        {"does not parse", "[Player]\nPlayerName=\"Zoe\"\n#broken\n"},
        {"over the text limit", "[Player]\nPlayerName=\"Zoe\"\n" + std::string(5u << 20, ';')},
    };
    for (const auto& r : k_aCases)
    {
        SCOPED_TRACE(r.m_pCase);
        // Each case starts without profiles, otherwise creating "Zoe" would meet the damaged file
        // of the previous case.
        std::filesystem::remove_all(m_tHome.RemoteFolder());
        cGameLib& rFirst = StartPass();
        Profile(0).m_aiChallenges[20] = 4;
        ASSERT_TRUE(rFirst.SaveProfile(0));
        ASSERT_TRUE(rFirst.CreateProfile(lcStringAlloc("Zoe"), 1, 2));
        rFirst.SelectProfile(0, lcStringAlloc("Zoe"), true);
        ASSERT_EQ(SlotName(0), "Zoe");
        // The file is damaged only after slot 0 has been bound to it, so the next start finds a
        // remembered name whose file cannot be read.
        WriteTestFile(m_tHome.RemoteFolder() / "Zoe", r.m_sText);

        // Cleared before the restart so that the count of one covers exactly the closing of the
        // first pass and the start of the second.
        m_tCore.ClearReports();
        cGameLib& rSecond = StartPass();
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 1) << m_tCore.DescribeReports();
        EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "Profile Zoe cannot be read"))
            << m_tCore.DescribeReports();
        EXPECT_EQ(SlotName(0), "Player1");
        EXPECT_EQ(Profile(0).m_aiChallenges[20], 4) << "slot 0 falls back to Player1's progress";
        // Saved after the fallback, so this value must reach "Player1" next to the 4 of the first
        // pass and must not reach "Zoe".
        Profile(0).m_aiChallenges[21] = 3;
        EXPECT_TRUE(rSecond.SaveProfile(0));
        sPlayerProfile sPlayer1;
        ASSERT_TRUE(rSecond.LoadProfileFile(sPlayer1, lcStringAlloc("Player1")));
        EXPECT_EQ(sPlayer1.m_aiChallenges[20], 4);
        EXPECT_EQ(sPlayer1.m_aiChallenges[21], 3);

        // Chosen from the list later: the slot keeps what it had.
        Profile(1).m_aiChallenges[7] = 2;
        m_tCore.ClearReports();
        rSecond.SelectProfile(1, lcStringAlloc("Zoe"), true);
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 1) << m_tCore.DescribeReports();
        EXPECT_EQ(SlotName(1), "");
        EXPECT_EQ(Profile(1).m_aiChallenges[7], 2);
        // Compared byte for byte after both the save of slot 0 and the failed selection, so any
        // write to the file in between would show.
        EXPECT_EQ(ReadTestFile(m_tHome.RemoteFolder() / "Zoe"), r.m_sText);
    }
}

// A slot that saves under a name it did not load never replaces the profile of that name: the
// second slot's default "Player2" leaves a profile the player created as "Player2" alone.
TEST_F(cGameLibTest, ASlotNeverReplacesAProfileItDidNotLoad)
{
    cGameLib& rGameLib = StartPass();
    ASSERT_TRUE(rGameLib.CreateProfile(lcStringAlloc("Player2"), 1, 3));
    const std::string sBefore = ReadTestFile(m_tHome.RemoteFolder() / "Player2");
    Profile(1).m_aiChallenges[3] = 4;
    // The refusal is visible in the return value only; the test ends by checking that no error was
    // reported.
    EXPECT_FALSE(rGameLib.SaveProfile(1));
    EXPECT_EQ(ReadTestFile(m_tHome.RemoteFolder() / "Player2"), sBefore);
    EXPECT_EQ(SlotName(1), "");
    rGameLib.SelectProfile(1, lcStringAlloc("Player2"), false);
    // Set a second time because selecting loads the file into the slot, which replaces the value
    // written before the refused save.
    Profile(1).m_aiChallenges[3] = 4;
    EXPECT_TRUE(rGameLib.SaveProfile(1)) << "once loaded, the slot saves there";
    sPlayerProfile sPlayer2;
    ASSERT_TRUE(rGameLib.LoadProfileFile(sPlayer2, lcStringAlloc("Player2")));
    EXPECT_EQ(sPlayer2.m_aiChallenges[3], 4);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// A profile belongs to one slot at a time: choosing it for another slot moves it there with its
// saved progress, and the slot that had it falls back, so that no two slots save their own copies
// over each other. A "Profiles.ini" naming it twice gives it to the first slot only.
TEST_F(cGameLibTest, AProfileChosenForASecondSlotMovesThere)
{
    cGameLib& rFirst = StartPass();
    ASSERT_TRUE(rFirst.SaveProfile(0)); // "Player1" exists
    ASSERT_TRUE(rFirst.CreateProfile(lcStringAlloc("Ann"), 1, 2));
    rFirst.SelectProfile(1, lcStringAlloc("Ann"), true);
    Profile(1).m_aiChallenges[7] = 4;
    ASSERT_TRUE(rFirst.SaveProfile(1));
    // Slot 2 gets its progress from the file, so the 4 arrives only because slot 1 was saved just
    // before. Slot 1 falls back to an empty profile, hence the 0 expected there.
    rFirst.SelectProfile(2, lcStringAlloc("Ann"), true);
    EXPECT_EQ(SlotName(1), "");
    EXPECT_EQ(Profile(1).m_aiChallenges[7], 0);
    EXPECT_EQ(Profile(2).m_aiChallenges[7], 4);
    Profile(2).m_aiChallenges[8] = 3;
    ASSERT_TRUE(rFirst.SaveProfile(2));
    Profile(1).m_aiChallenges[9] = 2;
    // The result is left open on purpose, because slot 1 may save under a name of its own. What
    // counts is that challenge 9 remains 0 in "Ann".
    rFirst.SaveProfile(1);
    sPlayerProfile sAnn;
    ASSERT_TRUE(rFirst.LoadProfileFile(sAnn, lcStringAlloc("Ann")));
    EXPECT_EQ(sAnn.m_aiChallenges[8], 3);
    EXPECT_EQ(sAnn.m_aiChallenges[9], 0);
    rFirst.SelectProfile(0, lcStringAlloc("Ann"), true);
    EXPECT_EQ(SlotName(2), "");
    ASSERT_TRUE(rFirst.SaveProfile(0));
    // "Player1" is free to go to slot 3, because slot 0 is bound to "Ann" and no longer uses it.
    rFirst.SelectProfile(3, lcStringAlloc("Player1"), true);
    EXPECT_EQ(SlotName(0), "Ann") << "slot 0 keeps what it chose";

    // Taking "Ann" from slot 0 would normally send that slot back to "Player1", but one profile
    // cannot serve two slots, so slot 0 ends up with no name.
    rFirst.SelectProfile(1, lcStringAlloc("Ann"), true);
    EXPECT_EQ(SlotName(0), "") << "Player1 is held by slot 3";
    // Names "Ann" three times. The first entry, P0, wins and slots 1 and 2 stay empty, while the 3
    // in challenge 8 is the one slot 2 saved earlier.
    WriteTestFile(m_tHome.RemoteFolder() / "Profiles.ini",
                  "[Profiles]\nP0=\"Ann\"\nP1=\"Ann\"\nP2=\"Ann\"\n");
    StartPass();
    EXPECT_EQ(SlotName(0), "Ann");
    EXPECT_EQ(Profile(0).m_aiChallenges[8], 3);
    EXPECT_EQ(SlotName(1), "");
    EXPECT_EQ(SlotName(2), "");
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// The remote file cannot be replaced: the save is reported and the previous profile is whole.
TEST_F(cGameLibTest, FailedSaveIsReportedAndKeepsThePreviousProfile)
{
    cGameLib& rGameLib = StartPass();
    ASSERT_TRUE(rGameLib.CreateProfile(lcStringAlloc("Carol"), 0, 1));
    const std::string sBefore = ReadTestFile(m_tHome.RemoteFolder() / "Carol");
    // A directory with this name stands in the way of the save, while the profile "Carol" itself
    // remains readable for the comparison below.
    std::filesystem::create_directories(m_tHome.RemoteFolder() / "Carol.tmp");
    rGameLib.SelectProfile(0, lcStringAlloc("Carol"), false);
    Profile(0).m_aiChallenges[1] = 4;
    m_tCore.ClearReports();
    EXPECT_FALSE(rGameLib.SaveProfile(0));
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "Profile Carol cannot be saved"))
        << m_tCore.DescribeReports();
    EXPECT_EQ(ReadTestFile(m_tHome.RemoteFolder() / "Carol"), sBefore);
    EXPECT_TRUE(std::filesystem::exists(m_tHome.UserFolder() / "Save/User/Profile/Carol.ini"))
        << "an existing profile keeps its local file";
    // A new profile that cannot be stored leaves no empty local file behind.
    std::filesystem::create_directories(m_tHome.RemoteFolder() / "Dora.tmp");
    EXPECT_FALSE(rGameLib.CreateProfile(lcStringAlloc("Dora"), 0, 1));
    EXPECT_FALSE(std::filesystem::exists(m_tHome.UserFolder() / "Save/User/Profile/Dora.ini"));
    EXPECT_FALSE(std::filesystem::exists(m_tHome.RemoteFolder() / "Dora"));
    // A name that leads out of the folder and an empty name are both refused, since the profile
    // name becomes a file name.
    EXPECT_FALSE(rGameLib.CreateProfile(lcStringAlloc("../Escape"), 0, 1));
    EXPECT_FALSE(rGameLib.CreateProfile(lcStringAlloc(""), 0, 1));
}

// A save that dies while the text is written (here: the file size limit kills the process in
// the middle of the write) leaves the previous profile whole and readable.
TEST_F(cGameLibTest, SaveKilledMidwayLeavesThePreviousProfileWhole)
{
    cGameLib& rGameLib = StartPass();
    ASSERT_TRUE(rGameLib.CreateProfile(lcStringAlloc("Dave"), 3, 2));
    const std::string sBefore = ReadTestFile(m_tHome.RemoteFolder() / "Dave");
    // The old text must fit under the 4096 byte limit used below, so that only the enlarged
    // profile can hit it.
    ASSERT_LT(sBefore.size(), 4096u);
    rGameLib.SelectProfile(0, lcStringAlloc("Dave"), false);
    // Makes the text too long for the limit: with 200 records, about 21 bytes each are enough to
    // pass 4096.
    for (int i = 0; i < 200; ++i)
    {
        sLevelRecord sRecord;
        sRecord.m_sLevelName.AssignText(("Level" + std::to_string(i)).c_str());
        sRecord.m_afBest[0] = sRecord.m_afBest[1] = sRecord.m_afBest[2] = 1.0f;
        sRecord.m_iChampionshipRank = 1;
        sRecord.m_fChampionshipBest = 2.0f;
        Profile(0).m_aLevelRecords.Add(sRecord);
    }
    // The child saves from its own copy of the memory. The parent's slot therefore keeps its 200
    // records and can save them after the child has died.
    const pid_t iChild = fork();
    ASSERT_GE(iChild, 0);
    if (iChild == 0)
    {
        // Writing past 4096 bytes in one file raises SIGXFSZ, whose default action ends the
        // process. The limit applies to the child alone.
        const rlimit sLimit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &sLimit);
        rGameLib.SaveProfile(0);
        // Reached only if the save was not cut, in which case the signal check in the parent
        // fails. _exit leaves without running the fixture's teardown or the test framework in the
        // child.
        _exit(0);
    }
    int iStatus = 0;
    ASSERT_EQ(waitpid(iChild, &iStatus, 0), iChild);
    ASSERT_TRUE(WIFSIGNALED(iStatus)) << "the save was cut by the size limit";
    EXPECT_EQ(WTERMSIG(iStatus), SIGXFSZ);
    EXPECT_EQ(ReadTestFile(m_tHome.RemoteFolder() / "Dave"), sBefore);
    sPlayerProfile sDave;
    ASSERT_TRUE(rGameLib.LoadProfileFile(sDave, lcStringAlloc("Dave")));
    // The profile was created without level records, so zero means the old text was read and no
    // part of the new one.
    EXPECT_EQ(sDave.m_aLevelRecords.GetSize(), 0u);
    EXPECT_TRUE(rGameLib.SaveProfile(0)) << "the next save replaces the leftover";
    ASSERT_TRUE(rGameLib.LoadProfileFile(sDave, lcStringAlloc("Dave")));
    EXPECT_EQ(sDave.m_aLevelRecords.GetSize(), 200u);
}

TEST_F(cGameLibTest, LoadMapReadsTheDefinitionAndAsksForItsObjects)
{
    cGameLib& rGameLib = StartPass();
    m_aRequests.clear();
    rGameLib.LoadMap(lcStringAlloc("Bin/Levels/FrBistroDayRace.dam"));
    EXPECT_TRUE(rGameLib.IsMapLoaded());
    EXPECT_EQ(rGameLib.m_eGameStatus, E_GAMESTATUS_MAPLOADED) << "the server answered";
    EXPECT_EQ(std::string(rGameLib.GetLevel().m_sName.GetText()), "FrBistroDayRace");
    // The world settings must follow the rules of the loaded level, here shown by the road width.
    const sWorldSettings& rWorld = rGameLib.GetEngines()->GetDataBank()->m_sWorldSettings;
    EXPECT_FLOAT_EQ(rWorld.m_fRoadWidth, rGameLib.GetLevel().m_sRules.m_fRoadWidth);
    // Loading a level adds a record for it to the profile of slot 0; a second level brings the
    // count to 2.
    ASSERT_EQ(Profile(0).m_aLevelRecords.GetSize(), 1u);
    EXPECT_EQ(std::string(Profile(0).m_aLevelRecords[0].m_sLevelName.GetText()), "FrBistroDayRace");
    // Game parameters, world creation, status, then the object file.
    EXPECT_EQ(RequestTypes(), (std::vector<uint32_t>{22, 1, 26, 3}));
    // The cast relies on RecordRequest having stored the full request. The last record is the
    // object file request, type 3, and the first is the game parameters, type 22.
    const sRequestLevelObjectFile* pObjects =
        reinterpret_cast<const sRequestLevelObjectFile*>(m_aRequests.back().data());
    EXPECT_EQ(std::string(pObjects->m_sFileName.GetText()), "FrBistroDayRace.ini");
    const sRequestGameParams* pParams =
        reinterpret_cast<const sRequestGameParams*>(m_aRequests.front().data());
    EXPECT_EQ(std::string(pParams->m_sGameParams.m_sLevelName.GetText()), "FrBistroDayRace");
    EXPECT_GE(rGameLib.GetLooper()->GetClientSim()->GetChallengeLoader()->GetCreatedCount(), 10u)
        << "the server answered the object file with the challenge load, and the loader ran";

    m_aRequests.clear();
    rGameLib.LoadMap(lcStringAlloc("Bin/Levels/FrBistroDeathMatch.dam"));
    // The leading 2 and 26 belong to the unloading of the first map; the other four are the same
    // sequence as in the first load.
    EXPECT_EQ(RequestTypes(), (std::vector<uint32_t>{2, 26, 22, 1, 26, 3}))
        << "the first map is unloaded first";
    EXPECT_TRUE(rGameLib.IsMapLoaded());
    EXPECT_EQ(std::string(rGameLib.GetLevel().m_sName.GetText()), "FrBistroDeathMatch");
    EXPECT_EQ(Profile(0).m_aLevelRecords.GetSize(), 2u);
    rGameLib.UnloadMap();
    EXPECT_FALSE(rGameLib.IsMapLoaded());
    uint32_t uLeft = 0;
    // Looks up the resident IDs 1 to 99 one by one, and a single one still present makes the sum
    // nonzero.
    for (uint32_t uID = 1; uID < 100; ++uID)
        uLeft += rGameLib.GetLooper()->GetWorldAccess()->GetResident(uID) != nullptr ? 1 : 0;
    EXPECT_EQ(uLeft, 0u) << "the level's residents go with the level";

    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

// The challenge hears of the long load around the lightmaps: the pool's balls, which move, are
// hidden while the lightmaps load and shown again afterwards.
TEST_F(cGameLibTest, TheChallengeHidesItsMovingObjectsWhileTheLightmapsLoad)
{
    cGameLib& rGameLib = StartPass();
    // Returns one entry per ball, 1 if at least one of its graph objects is visible and 0
    // otherwise. A ball without a resident counts as hidden, and the list is empty when the
    // challenge is not a pool game.
    auto ShownBalls = [&rGameLib]()
    {
        const cServerSim* pServer = rGameLib.GetLooper()->GetServerSim();
        const auto* pPool =
            dynamic_cast<const cChallengeSnooker*>(pServer->GetChallengeManager()->GetChallenge());
        std::vector<uint32_t> aShown; // per ball: 1 when a graph object of it is shown
        for (uint32_t i = 0; pPool != nullptr && i < pPool->GetBalls().GetSize(); ++i)
        {
            const auto* pBall = dynamic_cast<const cResidentObject*>(
                rGameLib.GetLooper()->GetWorldAccess()->GetResident(pPool->GetBalls()[i].m_iObjID));
            uint32_t uShown = 0;
            for (uint32_t a = 0; pBall != nullptr && a < pBall->GetAtomicCount(); ++a)
                uShown += rGameLib.GetEngines()->GetGraph()->IsObjectVisible(
                              pBall->GetAtomic(a)->GetObjectID())
                              ? 1
                              : 0;
            aShown.push_back(uShown != 0 ? 1 : 0);
        }
        return aShown;
    };
    std::vector<std::vector<uint32_t>> aDuringLoads;
    // The model device calls this during a lightmap load, which is the only moment when the balls
    // can be seen hidden.
    m_tModels.m_fnDuringLightmaps = [&]() { aDuringLoads.push_back(ShownBalls()); };
    rGameLib.LoadMap(lcStringAlloc("Bin/Levels/FrBistroPool.dam"));
    ASSERT_TRUE(rGameLib.IsMapLoaded());
    rGameLib.StartGame(0); // the balls are racked
    const std::vector<uint32_t> aBefore = ShownBalls();
    ASSERT_GE(aBefore.size(), 2u) << "the pool has its balls";
    // Without this check, balls that were never visible would pass the hidden test below.
    ASSERT_EQ(aBefore, std::vector<uint32_t>(aBefore.size(), 1u)) << "shown before";
    // Drops whatever was recorded while loading the map and starting the game, so the count of one
    // belongs to LoadLightmaps alone.
    aDuringLoads.clear();
    rGameLib.LoadLightmaps();
    ASSERT_EQ(aDuringLoads.size(), 1u) << "the level's lightmaps were loaded once";
    EXPECT_EQ(aDuringLoads[0], std::vector<uint32_t>(aBefore.size(), 0u)) << "hidden during";
    EXPECT_EQ(ShownBalls(), aBefore) << "shown again";
    // The callback refers to local variables of this test, while the model device lives on through
    // the teardown, so it is removed before they go.
    m_tModels.m_fnDuringLightmaps = nullptr;
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

TEST_F(cGameLibTest, DamagedLevelDefinitionIsReportedAndLoadsNothing)
{
    cGameLib& rGameLib = StartPass();
    // The section header "[Positions" is never closed, so the text is damaged although its first
    // section is in order.
    WriteTestFile("Bin/Levels/Damaged.dam", "[base]\nRaceStyle=race\n[Positions\nDefaultAcc=1,");
    m_aRequests.clear();
    rGameLib.LoadMap(lcStringAlloc("Bin/Levels/Damaged.dam"));
    rGameLib.LoadMap(lcStringAlloc("Bin/Levels/NoSuchLevel.dam"));
    EXPECT_FALSE(rGameLib.IsMapLoaded());
    // Neither the damaged nor the absent level may send a request, so the definition has to be
    // read successfully before the server hears of the load.
    EXPECT_TRUE(m_aRequests.empty());
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "Level definition Bin/Levels/Damaged.dam"));
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "NoSuchLevel.dam cannot be opened"));
}

TEST_F(cGameLibTest, StartPauseAndStopMoveTheStatusThroughTheServer)
{
    cGameLib& rGameLib = StartPass();
    // Called before a map is loaded, so the status must stay as it was.
    rGameLib.TogglePause();
    EXPECT_EQ(rGameLib.m_eGameStatus, E_GAMESTATUS_OFFGAME) << "no pause outside a game";
    rGameLib.LoadMap(lcStringAlloc("Bin/Levels/FrBistroDayRace.dam"));
    rGameLib.StartGame(0);
    EXPECT_TRUE(rGameLib.IsGameStarted());
    EXPECT_EQ(rGameLib.m_eGameStatus, E_GAMESTATUS_INGAME);
    rGameLib.TogglePause();
    EXPECT_EQ(rGameLib.m_eGameStatus, E_GAMESTATUS_PAUSE);
    rGameLib.StopGame();
    EXPECT_EQ(rGameLib.m_eGameStatus, E_GAMESTATUS_MAPLOADED) << "a paused game stops too";
    rGameLib.UnloadMap();
    EXPECT_EQ(rGameLib.m_eGameStatus, E_GAMESTATUS_OFFGAME);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

// Closing in the middle of a game stops it and unloads its map through the server, as leaving
// it would, before the loop closes.
TEST_F(cGameLibTest, ClosingMidGameStopsTheGameAndUnloadsTheMapFirst)
{
    cGameLib& rGameLib = StartPass();
    rGameLib.LoadMap(lcStringAlloc("Bin/Levels/FrBistroDayRace.dam"));
    rGameLib.StartGame(0);
    ASSERT_EQ(rGameLib.m_eGameStatus, E_GAMESTATUS_INGAME);
    // Leaves only the requests caused by closing, so that the first one recorded can be checked by
    // position.
    m_aRequests.clear();
    rGameLib.Close();
    const std::vector<uint32_t> aTypes = RequestTypes();
    ASSERT_GE(aTypes.size(), 2u);
    EXPECT_EQ(aTypes[0], 25u) << "the game stops first";
    // Searches for the unload, type 2, anywhere in the list, as other requests may come between it
    // and the stop.
    EXPECT_NE(std::find(aTypes.begin(), aTypes.end(), 2u), aTypes.end()) << "then the map unloads";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
    LC_DELETE(m_pGameLib);
    // The library is already closed and deleted, so the null pointer makes EndPass in the teardown
    // return at once.
    m_pGameLib = nullptr;
}

TEST_F(cGameLibTest, ClientAddressReachesTheOptionsAndServerMarksTheFrontEnd)
{
    cGameLib& rLib = StartPass();
    cDataBank* pBank = rLib.GetEngines()->GetDataBank();
    EXPECT_TRUE(rLib.ParseCommandLine(lcStringAlloc("-client:192.168.7.21")));
    EXPECT_STREQ(pBank->m_sOptions.m_szIpServer, "192.168.7.21");

    // 40 characters exceed the accepted length, and the address stored before has to survive the
    // refusal.
    EXPECT_FALSE(rLib.ParseCommandLine(lcStringAlloc(("-client:" + std::string(40, '9')).c_str())));
    EXPECT_STREQ(pBank->m_sOptions.m_szIpServer, "192.168.7.21") << "a refused address changes nothing";
    EXPECT_FALSE(rLib.ParseCommandLine(lcStringAlloc("-client:my-server-")));
    EXPECT_STREQ(pBank->m_sOptions.m_szIpServer, "192.168.7.21") << "not a host name either";
    // The join screen takes numbers only: a host name joins by its address.
    EXPECT_TRUE(rLib.ParseCommandLine(lcStringAlloc("-client:localhost")));
    // The name is resolved first and the options receive the resulting number.
    EXPECT_STREQ(pBank->m_sOptions.m_szIpServer, "127.0.0.1");

    cOffgamePC* pPC = rLib.GetLooper()->GetOffgame()->GetPC();
    ASSERT_NE(pPC, nullptr);
    // Checked before the option is given, so that the change can only come from "-server".
    EXPECT_FALSE(pPC->GetMenuState().m_bCommandLineServer);
    EXPECT_TRUE(rLib.ParseCommandLine(lcStringAlloc("-server")));
    EXPECT_TRUE(pPC->GetMenuState().m_bCommandLineServer);
}

TEST_F(cGameLibTest, ConsoleLinesReachTheGraphEngine)
{
    cGameLib& rLib = StartPass();
    cEngineGraph* pGraph = rLib.GetEngines()->GetGraph();
    ASSERT_NE(pGraph, nullptr);
    const uint32_t uBefore = pGraph->GetConsoleShown();
    rLib.WriteConsole(lcStringAlloc("Screenshot : Quorvel"));
    ASSERT_EQ(pGraph->GetConsoleShown(), uBefore + 1);
    // The count before writing is also the index of the new line: with 3 lines shown before, the
    // new one has index 3 and the count becomes 4.
    EXPECT_STREQ(pGraph->GetConsoleLine(uBefore).GetText(), "Screenshot : Quorvel");
}

// A level of another road width gives it to the road-graph nodes that took the level-wide
// width; a node that gives its own keeps it.
TEST_F(cGameLibTest, ALevelsRoadWidthReachesTheNodesThatTookTheLevelWidth)
{
    // Three nodes in a row, 10 units apart, of which only node 1 gives a width of its own, 7.
    // Nodes 0 and 2 depend on the level.
    WriteTestFile("Bin/Levels/FrBistroDayRace.gra",
                  "[node]\nID=0\nPosition=0,0,0\n[node]\nID=1\nPosition=0,0,10\nRoadWidth=7\n"
                  "[node]\nID=2\nPosition=0,0,20\n[edge]\nIn=0\nOut=1\n[edge]\nIn=1\nOut=2\n");
    cGameLib& rGameLib = StartPass();
    rGameLib.LoadMap(lcStringAlloc("Bin/Levels/FrBistroDayRace.dam"));
    const float fOld = rGameLib.GetEngines()->GetDataBank()->m_sWorldSettings.m_fRoadWidth;
    // If the level's width were 7 too, node 1 could not be told apart from the nodes that follow
    // the level.
    ASSERT_NE(fOld, 7.0f);
    const cClientGraphManager* pGraph = rGameLib.GetLooper()->GetClientSim()->GetGraphManager();
    ASSERT_EQ(rGameLib.GetLooper()->GetServerSim()->GetServerGraphManager()->GetNodeIDs().GetSize(),
              3u);
    // Reads the width held by the client's graph. A missing node or one without information gives
    // -1, which cannot equal an expected width and so fails the comparison.
    const auto Width = [&](uint32_t uSlot)
    {
        const cResNode* pNode = pGraph->GetNode(uSlot);
        return pNode != nullptr && pNode->GetInfo() != nullptr
                   ? GraphNodeInfo::GetRoadWidth(*pNode->GetInfo())
                   : -1.0f;
    };
    EXPECT_EQ(Width(0), fOld);
    EXPECT_EQ(Width(1), 7.0f);

    sLevelInfo sWider = rGameLib.GetLevel();
    sWider.m_sRules.m_fRoadWidth = fOld + 10.0f;
    // Applies the changed copy without loading the map again, so the nodes already created must be
    // updated in place: 0 and 2 grow by 10, and 1 stays at 7.
    rGameLib.SetLevel(sWider);
    EXPECT_EQ(Width(0), fOld + 10.0f);
    EXPECT_EQ(Width(1), 7.0f) << "its own width";
    EXPECT_EQ(Width(2), fOld + 10.0f);
    EXPECT_EQ(rGameLib.GetEngines()->GetDataBank()->m_sWorldSettings.m_fRoadWidth, fOld + 10.0f);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}
