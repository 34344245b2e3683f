#include "coffgame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cclientsim.h"
#include "cengines.h"
#include "cenginegraph.h"
#include "cgamelib.h"
#include "ciniloader.h"
#include "clooper.h"
#include "cmenu.h"
#include "cmenuoptions.h"
#include "cmenuprofilecreate.h"
#include "cmenuprofiledelete.h"
#include "cmenuprofileload.h"
#include "coffgamepc.h"
#include "corderinbox.h"
#include "coreservices.h"
#include "databanktestfiles.h"
#include "fmodtesting.h"
#include "../menus/frontendtest.h"
#include "lcglobals.h"
#include "lckeys.h"
#include "lcmemorymanager.h"
#include "netloopback.h"
#include "sorder.h"
#include "testmodeldevice.h"
#include "testtempdir.h"
#include "testwav.h"

// The PC front end on a whole game library without a window: the sample data, a per-user
// folder of the test, and the pages driven by the menu orders, characters and pointer events
// that the client simulation hands over.
namespace
{
class cOffgameTest : public cFrontEndTest<>
{
protected:
    using cFrontEndTest::Type;
    void Type(const std::vector<int32_t>& aCharacters)
    {
        for (int32_t c : aCharacters)
        {
            sInputEvent sEvent;
            sEvent.m_eType = E_INPUTEVENT::E_INPUTEVENT_CHAR;
            sEvent.m_iValue = c;
            Offgame().OnInputEvent(sEvent);
        }
    }
    bool RemoteExists(const char* pName) const
    {
        return std::filesystem::is_regular_file(m_tHome.RemoteFolder() / pName);
    }
    std::string SlotName(uint32_t uSlot) const
    {
        return m_pGameLib->GetEngines()->GetDataBank()->m_sOptions.m_asProfileNames[uSlot].GetText();
    }
    void OpenProfileCreation()
    {
        Choose(4); // main menu: Options
        ASSERT_EQ(Page(), 5);
        Choose(0); // New profile
        ASSERT_EQ(Page(), 15);
    }
};
} // namespace

// The front end opens on the main menu; keys walk to the options and back; Exit quits.
TEST_F(cOffgameTest, KeysWalkFromTheMainMenuToTheOptionsAndBack)
{
    ASSERT_NE(Offgame().GetPC(), nullptr);
    EXPECT_EQ(Page(), 1) << "solo play without a battle series starts on the main menu";
    EXPECT_EQ(Current()->GetHighlight(), -1) << "no pad in use: nothing highlighted";
    for (int i = 0; i < 4; ++i)
        Order(k_MOVE_DOWN);
    EXPECT_EQ(Current()->GetHighlightedValue(), 4) << "Adventure, Arcade, Battle, Options";
    Order(k_MOVE_VALIDATE);
    EXPECT_EQ(Page(), 5);
    EXPECT_EQ(State().m_iPreviousPage, 5) << "the page was opened";
    Order(k_MOVE_BACK);
    EXPECT_EQ(Page(), 1);
    Order(k_MOVE_VALIDATE);
    EXPECT_EQ(Page(), 1) << "validation with nothing highlighted stays";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

// S2-09: a value that no button carries waits as the validation value, so that the command
// line's "server" sequence reaches the online selection.
TEST_F(cOffgameTest, HighlightingAValueNoButtonCarriesValidatesIt)
{
    Offgame().HighlightButton(3);
    EXPECT_EQ(Current()->GetHighlight(), -1);
    Order(k_MOVE_VALIDATE);
    EXPECT_EQ(Page(), 3);
}

// A name is typed (letters and digits, at most eight), the country and difficulty chosen, and
// OK writes the profile and gives it to local player 1.
TEST_F(cOffgameTest, TypedNameBecomesTheProfileOfPlayerOne)
{
    OpenProfileCreation();
    cMenuProfileCreate* pCreate = static_cast<cMenuProfileCreate*>(Current());
    Type("Al-i ce");
    Type({0xE9, 8, 'e'});
    EXPECT_STREQ(pCreate->GetName().GetText(), "Alice") << "dash, blank and accent refused";
    Type("123456");
    EXPECT_STREQ(pCreate->GetName().GetText(), "Alice123") << "eight characters at most";
    Type({8});
    EXPECT_STREQ(pCreate->GetName().GetText(), "Alice123") << "even backspace, at the limit";
    Order(k_MOVE_BACK);
    EXPECT_STREQ(pCreate->GetName().GetText(), "Alice12") << "back in the name box deletes";
    EXPECT_EQ(Page(), 15);
    Choose(1); // country left: FR to US
    EXPECT_EQ(pCreate->ScrollerGetValue(pCreate->GetCountryPicker()), 3);
    EXPECT_EQ(pCreate->ScrollerGetValue(pCreate->GetPreview()), 3) << "the car follows";
    Choose(4);
    Choose(4); // Hard
    Choose(6);
    EXPECT_EQ(Page(), 5);
    ASSERT_TRUE(RemoteExists("Alice12"));
    sPlayerProfile sProfile;
    ASSERT_TRUE(m_pGameLib->LoadProfileFile(sProfile, lcStringAlloc("Alice12")));
    EXPECT_EQ(sProfile.m_sPlayerInfo.eCountry.Get(), 3);
    EXPECT_EQ(sProfile.m_sPlayerInfo.m_iDifficulty, 3);
    EXPECT_EQ(SlotName(0), "Alice12");
}

// An empty name writes nothing; a name already used (in any case) is refused, so that the
// stored profile keeps its progress.
TEST_F(cOffgameTest, EmptyOrTakenNamesCreateNothing)
{
    ASSERT_TRUE(m_pGameLib->CreateProfile(lcStringAlloc("Bob"), 1, 2));
    sPlayerProfile sBob;
    ASSERT_TRUE(m_pGameLib->LoadProfileFile(sBob, lcStringAlloc("Bob")));
    sBob.m_aiChallenges[5] = 4;
    ASSERT_TRUE(m_pGameLib->WriteProfileFile(sBob, lcStringAlloc("Bob")));

    OpenProfileCreation();
    Choose(6);
    EXPECT_EQ(Page(), 15) << "OK with an empty name stays";
    Current()->HighlightButtonByValue(0);
    Type("BOB");
    Choose(6);
    EXPECT_EQ(Page(), 15) << "a taken name stays";
    ASSERT_TRUE(m_pGameLib->LoadProfileFile(sBob, lcStringAlloc("Bob")));
    EXPECT_EQ(sBob.m_aiChallenges[5], 4) << "Bob keeps his gold medal";
    EXPECT_FALSE(RemoteExists("BOB"));
    Order(k_MOVE_DOWN); // off the name box: back leaves
    Order(k_MOVE_BACK);
    EXPECT_EQ(Page(), 5);
    // On arrival the name box holds the highlight; with nothing typed, back leaves too.
    Choose(0); // New profile
    ASSERT_EQ(Page(), 15);
    Order(k_MOVE_BACK);
    EXPECT_EQ(Page(), 5);
}

// A profile file that cannot be written (its folder is a file here): OK stays on the page with
// the typed name, and player 1 keeps the profile he had.
TEST_F(cOffgameTest, AProfileThatCannotBeWrittenKeepsThePageAndTheName)
{
    const std::string sBefore = SlotName(0);
    std::filesystem::create_directories(m_tHome.UserFolder() / "Save/User");
    std::ofstream(m_tHome.UserFolder() / "Save/User/Profile") << "not a folder";
    OpenProfileCreation();
    Type("Carol");
    Choose(6);
    EXPECT_EQ(Page(), 15);
    EXPECT_STREQ(static_cast<cMenuProfileCreate*>(Current())->GetName().GetText(), "Carol");
    EXPECT_FALSE(RemoteExists("Carol"));
    EXPECT_EQ(SlotName(0), sBefore);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "Can't open file")) << m_tCore.DescribeReports();
}

// Deleting the only listed profile leaves a fresh "Player1"; a delete that fails creates
// nothing (S13-06).
TEST_F(cOffgameTest, DeletingTheLastProfileLeavesAFreshPlayerOne)
{
    ASSERT_TRUE(m_pGameLib->CreateProfile(lcStringAlloc("Solo"), 2, 3));
    ASSERT_FALSE(RemoteExists("Player1"));
    Choose(4);
    Choose(2); // Delete profile
    ASSERT_EQ(Page(), 18);
    cMenuProfileDelete* pDelete = static_cast<cMenuProfileDelete*>(Current());
    ASSERT_EQ(pDelete->GetEntries().GetSize(), 1u);
    std::filesystem::remove(m_tHome.RemoteFolder() / "Solo"); // deleted elsewhere meanwhile
    Choose(1);
    EXPECT_EQ(Page(), 5);
    EXPECT_FALSE(RemoteExists("Player1")) << "the delete failed: no default profile";

    ASSERT_TRUE(m_pGameLib->CreateProfile(lcStringAlloc("Solo"), 2, 3));
    Choose(2);
    ASSERT_EQ(static_cast<cMenuProfileDelete*>(Current())->GetEntries().GetSize(), 1u);
    Choose(1);
    EXPECT_FALSE(RemoteExists("Solo"));
    ASSERT_TRUE(RemoteExists("Player1"));
    sPlayerProfile sProfile;
    ASSERT_TRUE(m_pGameLib->LoadProfileFile(sProfile, lcStringAlloc("Player1")));
    EXPECT_EQ(sProfile.m_sPlayerInfo.m_iDifficulty, 1);
}

// Deleting the profile chosen for slot 0 gives the slot back the "Player1" it played before, whose
// progress the next result adds to instead of replacing; the deleted name can be created again.
TEST_F(cOffgameTest, DeletingTheChosenProfileGivesSlotZeroBackItsPlayer1)
{
    sPlayerProfile& rSlot0 = Bank().GetPlayerProfile(0);
    rSlot0.m_aiChallenges[20] = 4;
    ASSERT_TRUE(m_pGameLib->SaveProfile(0));
    OpenProfileCreation();
    Type("Bob");
    Choose(6);
    ASSERT_EQ(SlotName(0), "Bob");
    EXPECT_EQ(rSlot0.m_aiChallenges[20], 0);
    Choose(2); // Delete profile
    ASSERT_EQ(Page(), 18);
    const cMenuProfileDelete* pDelete = static_cast<const cMenuProfileDelete*>(Current());
    ASSERT_EQ(pDelete->GetEntries().GetSize(), 2u);
    const int32_t iBob = std::string(pDelete->GetEntries()[0].m_sName.GetText()) == "Bob" ? 1 : 2;
    Choose(iBob);
    EXPECT_EQ(Page(), 5);
    EXPECT_FALSE(RemoteExists("Bob"));
    EXPECT_FALSE(std::filesystem::exists(m_tHome.UserFolder() / "Save/User/Profile/Bob.ini"));
    EXPECT_EQ(SlotName(0), "Player1");
    EXPECT_EQ(rSlot0.m_aiChallenges[20], 4) << "Player1 is loaded again";
    rSlot0.m_aiChallenges[5] = 3;
    ASSERT_TRUE(m_pGameLib->SaveProfile(0));
    sPlayerProfile sPlayer1;
    ASSERT_TRUE(m_pGameLib->LoadProfileFile(sPlayer1, lcStringAlloc("Player1")));
    EXPECT_EQ(sPlayer1.m_aiChallenges[20], 4);
    EXPECT_EQ(sPlayer1.m_aiChallenges[5], 3);

    Choose(0); // New profile
    Type("Bob");
    Choose(6);
    EXPECT_EQ(Page(), 5);
    EXPECT_TRUE(RemoteExists("Bob")) << "the name is free again";
    EXPECT_EQ(SlotName(0), "Bob");
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// Profiles that cannot be shown (a local file whose profile is gone, a profile too large for a
// text file, one without a player name) are left out of the lists without an assertion or error,
// and a local file without its profile does not count towards the limit.
TEST_F(cOffgameTest, ProfilesThatCannotBeShownAreLeftOutQuietly)
{
    ASSERT_TRUE(m_pGameLib->CreateProfile(lcStringAlloc("Ann"), 0, 1));
    const std::filesystem::path sLocal = m_tHome.UserFolder() / "Save/User/Profile";
    WriteTestFile(sLocal / "Ghost.ini", "");
    WriteTestFile(sLocal / "Huge.ini", "");
    WriteTestFile(m_tHome.RemoteFolder() / "Huge",
                  "[Player]\nPlayerName=\"Huge\"\n" + std::string(5u << 20, ';'));
    WriteTestFile(sLocal / "NoName.ini", "");
    WriteTestFile(m_tHome.RemoteFolder() / "NoName", "[Player]\nCountry=\"US\"\n");
    m_tCore.ClearReports();
    Choose(4);
    Choose(1); // Load profile
    ASSERT_EQ(Page(), 17);
    const cMenuProfileLoad* pLoad = static_cast<const cMenuProfileLoad*>(Current());
    ASSERT_EQ(pLoad->GetEntries().GetSize(), 1u);
    EXPECT_STREQ(pLoad->GetEntries()[0].m_sName.GetText(), "Ann");
    Choose(2); // Back
    Choose(2); // Delete profile
    ASSERT_EQ(Page(), 18);
    EXPECT_EQ(static_cast<const cMenuProfileDelete*>(Current())->GetEntries().GetSize(), 1u);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(cMenuOptions::ListProfileFiles(nullptr), 3u) << "Ghost has no profile";
}

// Nine profile files still open the creation page; a tenth opens the limit page instead, which
// only leads back to the options and writes nothing.
TEST_F(cOffgameTest, ATenthProfileOpensTheLimitPageInstead)
{
    const std::filesystem::path sProfiles = m_tHome.UserFolder() / "Save/User/Profile";
    const auto Count = [&sProfiles]()
    {
        std::error_code tError;
        return std::distance(std::filesystem::directory_iterator(sProfiles, tError),
                             std::filesystem::directory_iterator());
    };
    for (int i = 0; Count() < 9; ++i)
        ASSERT_TRUE(m_pGameLib->CreateProfile(lcStringAlloc(("Nine" + std::to_string(i)).c_str()), 0, 1));
    OpenProfileCreation();
    Order(k_MOVE_DOWN); // off the name box: back leaves
    Order(k_MOVE_BACK);
    ASSERT_EQ(Page(), 5);

    ASSERT_TRUE(m_pGameLib->CreateProfile(lcStringAlloc("Tenth"), 0, 1));
    Choose(0); // New profile
    EXPECT_EQ(Page(), 16);
    Order(k_MOVE_VALIDATE);
    EXPECT_EQ(Page(), 5);
    EXPECT_EQ(Count(), 10) << "the limit page writes nothing";

    Choose(2); // Delete profile
    ASSERT_EQ(Page(), 18);
    Choose(1);
    EXPECT_EQ(Count(), 9) << "deleting takes the local file too";
    Choose(0); // New profile
    EXPECT_EQ(Page(), 15);
}

// The world map is the adventure and the battle and arcade screens are not: the game the front
// end leaves for next is a championship game or not by the screen last shown.
TEST_F(cOffgameTest, TheScreenShownDecidesWhetherTheNextGameIsAnAdventure)
{
    const struct
    {
        int32_t m_iPage, m_iMode;
    } k_aCases[] = {{2, 1}, {24, 0}, {2, 1}, {5, 1}, {23, 0}}; // other screens keep it
    State().m_iMode = 4;
    for (const auto& r : k_aCases)
    {
        Offgame().ShowPage(r.m_iPage);
        EXPECT_EQ(Page(), r.m_iPage);
        EXPECT_EQ(State().m_iMode, r.m_iMode) << "page " << r.m_iPage;
    }
}

// The choice screen lists the loadable profiles and gives the chosen one to the slot picked.
TEST_F(cOffgameTest, ChosenProfileGoesToThePickedSlot)
{
    ASSERT_TRUE(m_pGameLib->CreateProfile(lcStringAlloc("Ann"), 0, 1));
    ASSERT_TRUE(m_pGameLib->CreateProfile(lcStringAlloc("Ben"), 1, 2));
    Choose(4);
    Choose(1); // Load profile
    ASSERT_EQ(Page(), 17);
    Choose(0); // slot picker left: Player 1 to Player 4
    Choose(0); // Player 3
    const cMenuProfileLoad* pLoad = static_cast<const cMenuProfileLoad*>(Current());
    ASSERT_EQ(pLoad->GetEntries().GetSize(), 2u);
    const std::string sSecond = pLoad->GetEntries()[1].m_sName.GetText();
    Choose(4); // the second listed profile
    EXPECT_EQ(Page(), 5);
    EXPECT_EQ(SlotName(2), sSecond);
    EXPECT_EQ(SlotName(0), "Player1") << "the other slots are untouched";
}

// The host's level load ends a network client's front end, and with it the menu music; the
// same order on the host leaves the music to the host's own launch.
TEST_F(cOffgameTest, ANetworkClientLoadingTheHostsLevelStopsTheMenuMusic)
{
    // An empty pack, and the front end's sounds as loose files.
    FSOUND_Testing_SetDeviceless(true);
    WriteTestFile("data2.bin", std::string("\xAA\xCC\xBB\xAA\0\0\0\0\x04\0\0\0", 12));
    const std::vector<uint8_t> aWav =
        MakeTestWav(22050, 1, 22050, [](int i, int) { return int16_t(i % 200 * 100 - 10000); });
    for (const char* p : {"Sounds/music/menu.wav", "Sounds/2d/offgame/validate.wav",
                          "Sounds/2d/offgame/roll.wav", "Sounds/2d/offgame/no_roll.wav",
                          "Sounds/2d/offgame/change_line.wav"})
    {
        WriteTestFile(p, std::string(aWav.begin(), aWav.end()));
    }
    Bank().m_sCoreRules.m_sMusic.AssignText("menu.wav");
    Engines().EnableSound(true);
    ASSERT_NE(Engines().GetSound(), nullptr) << m_tCore.DescribeReports();
    Offgame().GetPC()->LoadSounds();
    Offgame().ShowPage(1);
    const std::string sMusic = std::string("music/") + Bank().m_sCoreRules.m_sMusic.GetText();
    ASSERT_EQ(FSOUND_Testing_CountPlaying(sMusic.c_str()), 1) << sMusic;
    // A level with no objects, which loads at once on a clock that moves at every reading.
    struct sClock
    {
        static double Read(void* pContext) { return *static_cast<double*>(pContext) += 0.01; }
    };
    double dNow = 1.0e6;
    Engines().SetClock(sClock::Read, &dNow);
    WriteTestFile("Bin/Levels/Empty.dam", "[base]\nRaceStyle=promenade\nWorld=0\n");
    WriteTestFile("Bin/Levels/Empty.ini", "");
    auto LoadLevel = [this]()
    {
        sOrderLevelLoad* pOrder = NewOrderOf<sOrderLevelLoad>();
        PutPackedString(pOrder->m_aLevelName, 126, "Bin/Levels/Empty.dam");
        pOrder->StampServer(0); // as the host sends it
        m_pGameLib->GetLooper()->GetOrderInbox()->ReceiveOrder(pOrder);
    };
    LoadLevel();
    EXPECT_EQ(FSOUND_Testing_CountPlaying(sMusic.c_str()), 1) << "a host's front end goes on";
    cNet tHost;
    tHost.Init();
    ASSERT_TRUE(HostOnFreePort(tHost));
    ASSERT_TRUE(JoinOnLoopback(Net(), tHost));
    ASSERT_TRUE(Net().IsNetworkClient());
    LoadLevel();
    EXPECT_EQ(FSOUND_Testing_CountPlaying(sMusic.c_str()), 0) << "the client's front end is over";
    EXPECT_EQ(FSOUND_Testing_CountPlaying("offgame/validate.wav"), 0);
    Net().SetStatus(E_NET_STATUS_SOLO);
    tHost.Close();
    Engines().EnableSound(false);
    FSOUND_Testing_SetDeviceless(false);
    Engines().SetClock(nullptr, nullptr);
}

// A host back from the last challenge of a battle series opens the waiting room with the
// series' index and points cleared; a game outside a series keeps the points as they are.
TEST_F(cOffgameTest, AHostWhoseBattleSeriesEndedStartsTheNextWithoutPoints)
{
    Bank().m_sOptions.m_uPort = 0; // the game's own port may be held by another test
    Net().SetLocalPort(0);
    Net().SetStatus(E_NET_STATUS_SERVER);
    ASSERT_EQ(Net().GetStatus(), E_NET_STATUS_SERVER);
    cClientSim* pClient = m_pGameLib->GetLooper()->GetClientSim();
    const struct
    {
        int32_t m_iSeries;
        uint32_t m_uPointsAfter;
    } k_aCases[] = {{2, 0u}, {4, 26u}};
    for (const auto& r : k_aCases)
    {
        SCOPED_TRACE(r.m_iSeries);
        pClient->ResetDefiPoints();
        for (uint32_t uRank : {1u, 1u, 3u})
            pClient->SFLB__ManageDefiResults(2, uRank);
        ASSERT_EQ(pClient->GetDefiPoints(2), 26u);
        Bank().GetLocalGameParams().m_iBattleSeries = r.m_iSeries;
        Bank().GetLocalGameParams().m_uDefiChallengeIndex = 5;
        Offgame().GetPC()->ChooseStartPage();
        EXPECT_EQ(Page(), 22) << "the waiting room";
        EXPECT_TRUE(Offgame().GetPC()->IsLobby());
        EXPECT_EQ(pClient->GetDefiPoints(2), r.m_uPointsAfter);
        EXPECT_EQ(Bank().GetLocalGameParams().m_uDefiChallengeIndex, r.m_iSeries == 4 ? 5u : 0u);
    }
}
