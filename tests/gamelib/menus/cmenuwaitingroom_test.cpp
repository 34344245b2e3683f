#include "cmenuwaitingroom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cenginegraph.h"
#include "cgamelib.h"
#include "cmenuingame.h"
#include "clooper.h"
#include "cnet.h"
#include "cnetactivity.h"
#include "cplayermanager.h"
#include "cserversim.h"
#include "cstringmanager.h"
#include "coffgame.h"
#include "coffgamepc.h"
#include "databanktestfiles.h"
#include "frontendtest.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lghud.h"
#include "lwfileutils.h"
#include "lwinternetsession.h"
#include "lwthreadhttp.h"
#include "menutestscreen.h"
#include "netloopback.h"
#include "smenustate.h"
#include "sorder.h"
#include "srequestbase.h"
#include "testmodeldevice.h"
#include "testtempdir.h"

namespace
{
sGameParams Seated(const std::vector<int32_t>& aTeams)
{
    sGameParams s;
    for (uint32_t u = 0; u < aTeams.size(); ++u)
    {
        s.sPlayers[u].m_sPlayerInfo.m_bActive = aTeams[u] >= 0;
        s.sPlayers[u].m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(aTeams[u] >= 0 ? aTeams[u] : 0);
    }
    return s;
}
} // namespace

// Stepping a slot's team skips full teams, wraps within the map's limits and always ends, also
// from a team the new map does not allow while every allowed team is full.
TEST(cMenuWaitingRoomTeams, SteppingSkipsFullTeamsAndAlwaysEnds)
{
    struct sCase
    {
        const char* m_pName;
        std::vector<int32_t> m_aTeams; // team of each slot, -1 inactive; slot 0 steps
        int32_t m_iDirection, m_iMaxTeams, m_iMaxPlayers, m_iExpected;
    };
    const sCase aCases[] = {
        {"next team free", {0, 0}, 1, 4, 2, 1},
        {"previous wraps to the last", {0}, -1, 4, 1, 3},
        {"a full team is skipped", {0, 1}, 1, 3, 1, 2},
        {"inactive players hold nothing", {0, -1, -1}, 1, 2, 1, 1},
        {"two teams of four, both full: unchanged", {0, 0, 0, 0, 1, 1, 1, 1}, 1, 2, 4, 0},
        {"outside the limits, a team has room", {5, 0}, 1, 2, 1, 1},
        {"outside the limits, every team full: unchanged", {5, 0, 1}, 1, 2, 1, 5},
        {"outside the limits, every team full, backwards: unchanged", {6, 0, 1, 2}, -1, 3, 1, 6},
        {"no team allowed: unchanged", {3}, 1, 0, 1, 3},
    };
    for (const sCase& r : aCases)
    {
        const sGameParams s = Seated(r.m_aTeams);
        EXPECT_EQ(cMenuWaitingRoom::SteppedTeam(s, 0, r.m_iDirection, r.m_iMaxTeams, r.m_iMaxPlayers),
                  r.m_iExpected)
            << r.m_pName;
    }
}

// The teams of the map played before, fitted to the next map's limits: the slots that break
// them move into teams with room, those that fit keep their team.
TEST(cMenuWaitingRoomTeams, TeamsOfTheMapBeforeAreFittedToTheNextMapsLimits)
{
    struct sCase
    {
        const char* m_pName;
        std::vector<int32_t> m_aTeams; // team of each slot, -1 inactive
        int32_t m_iMaxTeams, m_iMaxPlayers;
        std::vector<bool> m_abKept; // the slots that keep their team
    };
    const sCase aCases[] = {
        {"table football's two teams of three, then pool's teams of one", {0, 1, 0, 1, 0, 1}, 8, 1,
         {true, true, false, false, false, false}},
        {"pool's six teams, then table football's two of four", {0, 1, 2, 3, 4, 5}, 2, 4,
         {true, true, false, false, false, false}},
        {"six teams of one fit eight of one", {7, 6, 5, 4, 3, 2}, 8, 1, {true, true, true, true, true, true}},
        {"an inactive slot's team is not counted", {0, -1, 0}, 8, 1, {true, true, false}},
        {"two teams of four that fit", {0, 0, 1, 1}, 2, 4, {true, true, true, true}},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        sGameParams s = Seated(r.m_aTeams);
        const bool bMoved = cMenuWaitingRoom::FitTeams(s, r.m_iMaxTeams, r.m_iMaxPlayers);
        EXPECT_EQ(bMoved, std::find(r.m_abKept.begin(), r.m_abKept.end(), false) != r.m_abKept.end());
        std::vector<int32_t> aHeld(8, 0);
        for (uint32_t u = 0; u < r.m_aTeams.size(); ++u)
        {
            if (r.m_aTeams[u] < 0)
                continue;
            const int32_t iTeam = s.sPlayers[u].m_sPlayerInfo.m_eTeam.Get();
            ASSERT_TRUE(iTeam >= 0 && iTeam < r.m_iMaxTeams) << "slot " << u << " team " << iTeam;
            EXPECT_LE(++aHeld[iTeam], r.m_iMaxPlayers) << "team " << iTeam;
            if (r.m_abKept[u])
            {
                EXPECT_EQ(iTeam, r.m_aTeams[u]) << "slot " << u;
            }
        }
    }
}

TEST(cMenuWaitingRoomCars, CarTypeStepsSkipWhatTheChallengeForbids)
{
    struct sCase
    {
        int32_t m_iFrom, m_iDirection, m_iPlayable, m_iExpected;
    };
    const sCase aCases[] = {
        {0, 1, 0, 1}, {1, 1, 0, 2}, {2, 1, 0, 0}, {0, -1, 0, 2}, // every type allowed
        {0, 1, 1, 2}, {2, 1, 1, 0}, {2, -1, 1, 0},               // Light and Sport
        {2, 1, 2, 2}, {2, -1, 2, 2},                             // Sport alone
    };
    for (const sCase& r : aCases)
        EXPECT_EQ(cMenuWaitingRoom::SteppedCarType(r.m_iFrom, r.m_iDirection, r.m_iPlayable), r.m_iExpected)
            << r.m_iFrom << " " << r.m_iDirection << " playable " << r.m_iPlayable;
}

namespace
{
class cMenuWaitingRoomTest : public ::testing::Test
{
protected:
    sGameParams& Params() { return m_tScreen.m_pEngines->GetDataBank()->GetLocalGameParams(); }
    // The car pictures the room holds now.
    std::vector<std::string> CarPictures() const
    {
        std::vector<std::string> a;
        for (const auto& r : m_tScreen.m_tDevice.m_aNames)
            if (r.second.find("TN_") != std::string::npos && r.second.find("TN_Preview") == std::string::npos &&
                m_tScreen.Hud(r.first) != nullptr)
                a.push_back(r.second.substr(r.second.find("TN_")));
        return a;
    }
    void OpenRoom(int32_t eStatus)
    {
        m_tState.m_eWaitingRoomStatus = eStatus;
        m_tRoom.Open(&m_tState);
        m_tRoom.Render(&m_tState);
    }
    void TearDown() override
    {
        m_tRoom.Close();
    }

    cMenuTestScreen m_tScreen;
    sMenuState m_tState;
    cMenuWaitingRoom m_tRoom;
};
} // namespace

// The first slot's car in its team colour: the picture list holds the cars 0-11 only, so the
// Show car type (car 12) and a closed slot show the empty frame.
TEST_F(cMenuWaitingRoomTest, TheFirstSlotsCarShowsInItsTeamColourOrTheEmptyFrame)
{
    struct sCase
    {
        int32_t m_iCountry, m_iCarType, m_iTeam, m_iSlot;
        const char* m_pPicture;
    };
    const sCase aCases[] = {
        {0, E_CAR_TYPES::E_CAR_TYPE_LIGHT, 2, 0, "TN_frogger_Verte"},
        {1, E_CAR_TYPES::E_CAR_TYPE_LIGHT, 4, 0, "TN_Bug_Noire"},
        {3, E_CAR_TYPES::E_CAR_TYPE_RACE, 4, 1, "TN_Fox_Noire"},
        {2, E_CAR_TYPES::E_CAR_TYPE_LIGHT, 7, 0, "TN_Peps_Blanche"}, // the last picture, 95
        {0, E_CAR_TYPES::E_CAR_TYPE_SHOW, 0, 0, "TN_Empty"},
        {3, E_CAR_TYPES::E_CAR_TYPE_SHOW, 7, 0, "TN_Empty"},
        {0, E_CAR_TYPES::E_CAR_TYPE_LIGHT, 0, 2, "TN_Empty"}, // closed
    };
    for (const sCase& r : aCases)
    {
        sGameParams& s = Params();
        s.sPlayers[0].m_sPlayerInfo.m_bActive = true;
        s.sPlayers[0].m_sPlayerInfo.eCountry = E_COUNTRIES(r.m_iCountry);
        s.sPlayers[0].m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(r.m_iTeam);
        s.sPlayers[0].m_iSlotUse = r.m_iSlot;
        s.m_sRaceParams.m_eCarType = E_CAR_TYPES(r.m_iCarType);
        OpenRoom(E_WAITINGROOM_STATUS_CLIENT); // a client's room keeps the car type it is given
        EXPECT_EQ(CarPictures(), std::vector<std::string>{r.m_pPicture}) << r.m_pPicture;
        m_tRoom.Close();
    }
}

// A car type out of the table (a damaged parameter record) is reported and shows the empty frame.
TEST_F(cMenuWaitingRoomTest, AnInvalidCarTypeShowsTheEmptyFrame)
{
    sGameParams& s = Params();
    s.sPlayers[0].m_iSlotUse = 0;
    s.sPlayers[0].m_sPlayerInfo.m_bActive = true;
    std::memset(static_cast<void*>(&s.m_sRaceParams.m_eCarType), 0x7F, sizeof(s.m_sRaceParams.m_eCarType));
    OpenRoom(E_WAITINGROOM_STATUS_CLIENT);
    EXPECT_EQ(CarPictures(), std::vector<std::string>{"TN_Empty"});
    m_tScreen.m_tCore.ClearReports();
}

// The map's description is wrapped in its column at (710, 160) when the room opens; a map the
// host changes while the room shows takes its place with its own description, at (700, 160).
TEST_F(cMenuWaitingRoomTest, AChangedMapShowsItsDescriptionWrappedAt700)
{
    const auto Description = [this](std::string& rText, std::vector<int32_t>& rX)
    {
        const sMenuText& r = m_tRoom.GetText(m_tRoom.GetMapDescription());
        rText.clear();
        rX.clear();
        for (uint32_t k = 0; k < r.m_uLineCount; ++k)
        {
            const std::string sLine = m_tScreen.Text(r.m_auLines[k]);
            EXPECT_LE(sLine.size(), 24u) << sLine; // the wrap width, and a kept space
            rText += sLine;
            rX.push_back(m_tScreen.Hud(r.m_auLines[k])->m_iOffsetX);
        }
        rText.erase(std::remove(rText.begin(), rText.end(), ' '), rText.end());
    };
    const auto Squeezed = [](int32_t iId)
    {
        std::string s = cStringManager::GetBuiltInText(iId);
        s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
        return s;
    };
    Params().m_eChallenge = E_CHALLENGES(2);
    OpenRoom(E_WAITINGROOM_STATUS_CLIENT);
    std::string sText;
    std::vector<int32_t> aX;
    Description(sText, aX);
    EXPECT_EQ(sText, Squeezed(127 + 2));
    EXPECT_GT(aX.size(), 1u) << "wrapped";
    for (int32_t iX : aX)
        EXPECT_EQ(iX, 710);
    Params().m_eChallenge = E_CHALLENGES(5);
    m_tRoom.Render(&m_tState);
    Description(sText, aX);
    EXPECT_EQ(sText, Squeezed(127 + 5));
    for (int32_t iX : aX)
        EXPECT_EQ(iX, 700);
}

// The host's room starts the game; a client's room hides the start, ignores validate and pad A
// alike, and leaving it returns the network to solo and the player to the online selection.
TEST_F(cMenuWaitingRoomTest, OnlyAnEditableRoomStartsAndAClientLeavesToTheOnlineSelection)
{
    OpenRoom(E_WAITINGROOM_STATUS_SERVER);
    EXPECT_EQ(m_tRoom.GetHighlightedValue(), cMenuWaitingRoom::k_BUTTON_START);
    m_tState.m_iPage = 14;
    m_tRoom.OnMove(k_MOVE_VALIDATE, 0, &m_tState);
    EXPECT_EQ(m_tState.m_iPage, k_PAGE_LEAVE);
    m_tRoom.Close();

    OpenRoom(E_WAITINGROOM_STATUS_CLIENT);
    EXPECT_EQ(m_tRoom.ButtonGetStatus(m_tRoom.GetStartButton()), E_BUTTON_HIDDEN);
    m_tState.m_iPage = 22;
    m_tRoom.SetPendingValue(cMenuWaitingRoom::k_BUTTON_START);
    m_tRoom.OnMove(k_MOVE_VALIDATE, 0, &m_tState);
    EXPECT_EQ(m_tState.m_iPage, 22) << "a client never starts the game";
    cNet& rNet = *m_tScreen.m_pEngines->GetNet();
    rNet.SetLocalPort(0);
    rNet.SetStatus(E_NET_STATUS_SERVER); // any open session stands in for the joined one
    ASSERT_EQ(rNet.GetStatus(), E_NET_STATUS_SERVER);
    m_tRoom.OnMove(k_MOVE_SELECT, 0, &m_tState);
    EXPECT_EQ(m_tState.m_iPage, 3);
    EXPECT_EQ(rNet.GetStatus(), E_NET_STATUS_SOLO);
}

// A hosted room on the whole PC front end with a client of this process joined over loopback.
namespace
{
class cMenuWaitingRoomHostTest : public cFrontEndTest<cMenuTestDevice>
{
protected:
    void SetUp() override
    {
        cFrontEndTest::SetUp();
        Bank().m_sOptions.m_uPort = 0;
        Bank().GetPlayerProfile(0).m_sPlayerInfo.m_sName.AssignText("Hostess");
        m_tClient.Init();
        // Hosting paces its engine tick by this clock: 1 ms a reading.
        Engines().SetClock(&SteppingClock, &m_dNow);
    }
    static double SteppingClock(void* pContext) { return *static_cast<double*>(pContext) += 0.001; }
    void TearDown() override
    {
        m_tClient.Close();
        cFrontEndTest::TearDown();
        g_pHTTPThreads = nullptr;
    }
    cMenuWaitingRoom& Room() const { return *static_cast<cMenuWaitingRoom*>(Current()); }
    std::string HudText(uint32_t uID)
    {
        const cMenuTestText* p = dynamic_cast<const cMenuTestText*>(Engines().GetHUD(uID));
        return p != nullptr ? p->m_sText : std::string("<none>");
    }
    // Hosts from the online selection, then opens the host's room with the client joined.
    void HostRoom()
    {
        Offgame().HighlightButton(3);
        Offgame().OnMenuOrder(k_MOVE_VALIDATE, 0);
        ASSERT_EQ(State().m_iPage, 3);
        Offgame().GetPC()->GetCurrentPage()->HighlightButtonByValue(0);
        Offgame().OnMenuOrder(k_MOVE_VALIDATE, 0);
        ASSERT_EQ(Net().GetStatus(), E_NET_STATUS_SERVER);
        Offgame().ShowPage(14);
        ASSERT_EQ(State().m_iPage, 14);
        ASSERT_TRUE(JoinOnLoopback(m_tClient, Net()));
        sRequestPlayerInfo sJoin;
        sJoin.m_iWorkstation = m_tClient.GetMyWorkstationID();
        sJoin.m_iNetStatus = E_NET_STATUS_CLIENT_INTERNET;
        sJoin.m_sPlayerInfo.m_sName.AssignText("Far");
        m_tClient.SendRequest(&sJoin, true);
        Frames(40);
        DrainClient();
    }
    // The host's frames: the client's and host's network passes, the main loop, the room drawn.
    void Frames(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
        {
            m_tClient.Update();
            WaitForLoopback({&m_tClient, &Net()});
            Net().Update();
            m_pGameLib->GetLooper()->Tick();
            Room().Render(&State());
        }
    }
    // The chat lines the client was sent since the last call.
    std::vector<std::string> DrainClient()
    {
        std::vector<std::string> a;
        lcArray<sOrder*>& rOrders = m_tClient.GetActivity()->GetReceivedOrders();
        for (uint32_t i = 0; i < rOrders.GetSize(); ++i)
        {
            if (const sOrderChatLine* p = OrderAs<sOrderChatLine>(rOrders[i]))
                a.push_back(std::string(reinterpret_cast<const char*>(p->m_aLine) + 2, p->m_aLine[0]));
            FreeOrder(rOrders[i]);
        }
        rOrders.RemoveAll();
        return a;
    }
    void ClientSays(const std::vector<uint8_t>& aText, uint16_t uLengthWord)
    {
        sRequestWaitingRoomName sChat;
        sChat.m_ePlayer = 11;
        uint8_t* pField = reinterpret_cast<uint8_t*>(&sChat.m_sName);
        std::memset(pField, 0, sizeof(sChat.m_sName));
        std::memcpy(pField, &uLengthWord, 2);
        if (!aText.empty()) // an empty vector's data may be null
        {
            std::memcpy(pField + 2, aText.data(), std::min<size_t>(aText.size(), 126));
        }
        m_tClient.SendRequest(&sChat, true);
    }
    // The room's chat lines counted from the newest, 1.
    std::string Line(uint32_t uFromLast) const { return Room().GetChatLine(cMenuWaitingRoom::k_CHAT_SHOWN - uFromLast); }
    std::string LastLine() const { return Line(1); }

    cNet m_tClient;
    double m_dNow = 1.0;
    lcArray<lwThreadHTTP*> m_aThreads; // the web requests' threads, when a test lets them run
};
} // namespace

// What a player types in the chat box goes to the server behind the player's name and comes back to every workstation; a client's lines reach the host's room. An empty
// line (a client's keep-alive) shows nowhere, and control characters and a lying length word
// from the network never reach a room.
TEST_F(cMenuWaitingRoomHostTest, ChatLinesGoThroughTheServerToEveryRoom)
{
    HostRoom();
    Room().HighlightButtonByValue(cMenuWaitingRoom::k_BUTTON_CHAT);
    // Space and Backspace each give their character and then the room's back move.
    const auto Key = [this](char c)
    {
        Type(std::string(1, c).c_str());
        Offgame().OnMenuOrder(k_MOVE_SELECT, 0);
    };
    Type("Hello\x01");
    Key(' ');
    Type("there, this line is far too long");
    EXPECT_STREQ(Room().GetChatEntry(), "Hello there, this line is") << "25 characters, no control";
    for (int i = 0; i < 14; ++i)
        Key('\b');
    EXPECT_STREQ(Room().GetChatEntry(), "Hello there") << "Backspace takes one character, the room stays open";
    EXPECT_EQ(State().m_iPage, 14);
    Offgame().OnMenuOrder(k_MOVE_VALIDATE, 0);
    EXPECT_STREQ(Room().GetChatEntry(), "");
    Frames(30);
    EXPECT_EQ(LastLine(), "Hostess : Hello there") << "the whole profile name says who speaks";
    EXPECT_EQ(DrainClient(), std::vector<std::string>{"Hostess : Hello there"});

    ClientSays({'F', 'a', 'r', ' ', ':', ' ', 'h', 'i', 0x07, '!'}, 10);
    ClientSays({}, 0); // keep-alive
    std::vector<uint8_t> aLong(126, 'x');
    ClientSays(aLong, 0x7FFF); // a length word past the record, no terminator
    Frames(30);
    EXPECT_EQ(Line(2), "Far : hi!");
    EXPECT_EQ(LastLine(), std::string(125, 'x'));
    EXPECT_EQ(DrainClient(), (std::vector<std::string>{"Far : hi!", std::string(125, 'x')}));
    EXPECT_EQ(Line(3), "Hostess : Hello there");
}

// In a hosting (or solo) room the cheat words set local player 0's flags and are announced by
// their confirmation instead; a word inside a longer line is only chat.
TEST_F(cMenuWaitingRoomHostTest, CheatWordsInTheChatUnlockAndAreReplacedByTheirConfirmation)
{
    HostRoom();
    sPlayerProfile& rProfile = Bank().GetPlayerProfile(0);
    Room().HighlightButtonByValue(cMenuWaitingRoom::k_BUTTON_CHAT);
    Type("mintcove please");
    Offgame().OnMenuOrder(k_MOVE_VALIDATE, 0);
    Frames(20);
    EXPECT_EQ(LastLine(), "Hostess : mintcove please");
    EXPECT_EQ(rProfile.m_uFlag0 + rProfile.m_uFlag1 + rProfile.m_uFlag2, 0);
    Type("REDPLUMES");
    Offgame().OnMenuOrder(k_MOVE_VALIDATE, 0);
    Frames(20);
    lcStringAlloc sText;
    cMenu::GetString(E_STRINGS(193), sText);
    EXPECT_EQ(LastLine(), std::string("Hostess : ") + sText.GetText());
    EXPECT_EQ(DrainClient().back(), std::string("Hostess : ") + sText.GetText()) << "the client sees it too";
    EXPECT_EQ(rProfile.m_uFlag2, 1) << "every battle";
    EXPECT_EQ(rProfile.m_uFlag0 + rProfile.m_uFlag1, 0);
    Type("LowBrimHat");
    Offgame().OnMenuOrder(k_MOVE_VALIDATE, 0);
    EXPECT_EQ(rProfile.m_uFlag0 + rProfile.m_uFlag1 + rProfile.m_uFlag2, 3);
}

// A game hosted from the command line registers on the server list its options name when its
// room opens; the list never answers here, so the room says so in its chat lines, and the entry is removed when
// the room closes.
TEST_F(cMenuWaitingRoomHostTest, AServerListThatDoesNotAnswerShowsInTheChat)
{
    lcArray<lwThreadHTTP*>& aThreads = m_aThreads;
    g_pHTTPThreads = &aThreads;
    // The player's own server name and password, in the saved-games folder.
    const std::string sSettings = GetSavedGamesFolder().GetText() + std::string("Save/Settings/");
    std::filesystem::create_directories(sSettings);
    std::ofstream(sSettings + "CommOptions.ini")
        << "[System]\nServerName=\"Mintcove\"\nServerPwd=\"plume\"\nServerList=\"http://localhost/QuorvelOnline/\"\n";
    State().m_bCommandLineServer = true;
    HostRoom();
    EXPECT_TRUE(Room().IsRegistered());
    EXPECT_NE(std::string(Room().GetServerListUrl().GetText()).find("register.php?name=Mintcove&pass=plume"),
              std::string::npos)
        << Room().GetServerListUrl().GetText();
    EXPECT_EQ(LastLine(), "**ERROR : Server Busy, please retry**");
    EXPECT_EQ(Line(2), "");
    const uint32_t uRequests = aThreads.GetSize();
    EXPECT_GE(uRequests, 1u);
    Offgame().ShowPage(24);
    EXPECT_GT(aThreads.GetSize(), uRequests) << "the removal went out";
    Offgame().ShowPage(14);
    EXPECT_EQ(LastLine(), "**ERROR : Server Busy, please retry**") << "registered again";
    std::filesystem::remove(sSettings + "CommOptions.ini");
}

// Without a list server in the options (the defaults name none) a hosted game asks no list:
// its room says plainly, once, that the game is not listed and how players join, and shows no
// error; leaving the room and starting the game ask nothing either.
TEST_F(cMenuWaitingRoomHostTest, WithoutAListServerTheRoomSaysTheGameIsNotListed)
{
    lcArray<lwThreadHTTP*>& aThreads = m_aThreads;
    g_pHTTPThreads = &aThreads;
    State().m_bCommandLineServer = true;
    HostRoom();
    const std::string sNotListed = "This game is on no server list: players join with this computer's address";
    EXPECT_FALSE(Room().IsRegistered());
    EXPECT_EQ(LastLine(), sNotListed);
    EXPECT_EQ(Line(2), "");
    Offgame().ShowPage(24);
    Offgame().ShowPage(14);
    EXPECT_EQ(LastLine(), sNotListed);
    EXPECT_EQ(Line(2), "") << "said once";
    for (int32_t i = 1; i <= int32_t(cMenuWaitingRoom::k_CHAT_SHOWN); ++i)
        EXPECT_EQ(Line(uint32_t(i)).find("ERROR"), std::string::npos) << Line(uint32_t(i));
    EXPECT_EQ(aThreads.GetSize(), 0u) << "no web request went out";
    EXPECT_TRUE(Room().GetServerListUrl().IsEmpty());
}

// The pad's hints and the cursor row's highlight show once a pad is used; the hints of the host's
// actions (player type, team colour, car type) only in a room that edits. The map's preview is its championship picture, and a
// custom map shows the unknown one.
TEST_F(cMenuWaitingRoomHostTest, PadHintsAndTheMapPreviewFollowTheRoom)
{
    Bank().GetLocalGameParams().m_eChallenge = E_CHALLENGES(0);
    HostRoom();
    const std::string sPreview = m_pGameLib->GetLooper()->GetClientSim()->GetChampionshipLayout(0).m_asPreviews[0].GetText();
    ASSERT_FALSE(sPreview.empty());
    EXPECT_EQ(Room().GetPreviewShown(), sPreview);
    for (int32_t i = 0; i < cMenuWaitingRoom::k_PAD_HINTS; ++i)
        EXPECT_FALSE(Room().IsPadHintShown(i)) << "no pad yet " << i;
    EXPECT_FALSE(Room().IsRowHighlightShown(0));
    m_pGameLib->m_eLastInputModifier = 8;
    Offgame().OnMenuOrder(k_MOVE_DOWN, 0);
    for (int32_t i = 0; i < cMenuWaitingRoom::k_PAD_HINTS; ++i)
        EXPECT_TRUE(Room().IsPadHintShown(i)) << "host " << i;
    Offgame().OnMenuOrder(k_MOVE_UP, 0);
    Offgame().OnMenuOrder(k_MOVE_UP, 0); // the cursor wraps to the last row
    for (int32_t i = 0; i < cMenuWaitingRoom::k_ROWS; ++i)
        EXPECT_EQ(Room().IsRowHighlightShown(i), i == 7) << i;

    Bank().GetLocalGameParams().m_eChallenge = E_CHALLENGES(46);
    State().m_eWaitingRoomStatus = E_WAITINGROOM_STATUS_CLIENT;
    Offgame().ShowPage(22);
    ASSERT_EQ(State().m_iPage, 22);
    EXPECT_EQ(Room().GetPreviewShown(), std::string("TN_PreviewUnknown"));
    const bool abShown[cMenuWaitingRoom::k_PAD_HINTS] = {true, false, true, false, false, true, true};
    for (int32_t i = 0; i < cMenuWaitingRoom::k_PAD_HINTS; ++i)
        EXPECT_EQ(Room().IsPadHintShown(i), abShown[i]) << "client " << i;
    // Each hint names its button's action.
    const char* const apCaptions[cMenuWaitingRoom::k_PAD_HINTS] = {"", "", "Country", "Player Type",
                                                                   "Team Color", "Back", "Start"};
    for (int32_t i = 0; i < cMenuWaitingRoom::k_PAD_HINTS; ++i)
    {
        const sMenuText& r = Room().GetText(Room().GetPadHint(i));
        ASSERT_GT(r.m_uLineCount, 0u) << i;
        EXPECT_EQ(HudText(r.m_auLines[0]), apCaptions[i]) << i;
    }
}

// An adventure room is read-only but starts its game, as a championship game; a solo room's game
// is not one.
TEST_F(cMenuWaitingRoomTest, AnAdventureRoomStartsAChampionshipGame)
{
    for (int32_t eStatus : {E_WAITINGROOM_STATUS_ADVENTURE, E_WAITINGROOM_STATUS_SOLO})
    {
        OpenRoom(eStatus);
        EXPECT_EQ(m_tRoom.IsEditable(), eStatus == E_WAITINGROOM_STATUS_SOLO);
        m_tState.m_iPage = 14;
        m_tState.m_iMode = 4;
        m_tRoom.SetPendingValue(cMenuWaitingRoom::k_BUTTON_START);
        m_tRoom.OnMove(k_MOVE_VALIDATE, 0, &m_tState);
        EXPECT_EQ(m_tState.m_iPage, k_PAGE_LEAVE) << eStatus;
        EXPECT_EQ(m_tState.m_iMode, eStatus == E_WAITINGROOM_STATUS_ADVENTURE ? 1 : 0) << eStatus;
        m_tRoom.Close();
    }
}

// The keyboard's Escape and the pad's Y send the same move: with either the first slot's
// country steps and the room stays; the back move (Space, pad B) leaves a solo room for the
// arcade and changes nothing.
TEST_F(cMenuWaitingRoomHostTest, EscapeAndThePadsYStepTheCountryAndTheBackMoveLeaves)
{
    struct sCase
    {
        const char* m_pName;
        int32_t m_eModifier; // of the last input: 0 the keyboard, 8 the first pad
        int32_t m_eMove;
        int32_t m_iPage;
        int32_t m_iCountryStep;
    };
    const sCase aCases[] = {{"Escape", 0, k_MOVE_BACK, 14, 1},
                            {"pad Y", 8, k_MOVE_BACK, 14, 1},
                            {"Space", 0, k_MOVE_SELECT, 24, 0},
                            {"pad B", 8, k_MOVE_SELECT, 24, 0}};
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        m_pGameLib->GetLooper()->SetupPlayers(1, 0); // as the arcade button does
        Bank().GetLocalGameParams().m_iBattleSeries = 4; // no battle: back is the arcade
        State().m_eWaitingRoomStatus = E_WAITINGROOM_STATUS_SOLO;
        Offgame().ShowPage(14);
        ASSERT_EQ(State().m_iPage, 14);
        const sPlayerInfo& rFirst = Bank().GetLocalGameParams().sPlayers[0].m_sPlayerInfo;
        ASSERT_TRUE(rFirst.m_bActive) << "the player sits in the first slot";
        const int32_t iCountry = rFirst.eCountry;
        m_pGameLib->m_eLastInputModifier = r.m_eModifier;
        Offgame().OnMenuOrder(r.m_eMove, 0);
        EXPECT_EQ(State().m_iPage, r.m_iPage);
        EXPECT_EQ(int32_t(rFirst.eCountry), (iCountry + r.m_iCountryStep) % 4);
    }
}

// Where a pad gave the last input, the rows' pickers lose their arrows and the A.I. level and car
// type pickers move right with their captions, clear of the shoulder buttons' hints; the
// keyboard brings the mouse layout back.
TEST_F(cMenuWaitingRoomHostTest, ThePadLayoutMovesTheGamePickersAndHidesTheRowArrows)
{
    HostRoom();
    const auto OffsetX = [this](uint32_t uID)
    {
        const lgHud* p = Engines().GetHUD(uID);
        return p != nullptr ? p->m_iOffsetX : -1;
    };
    const auto CaptionX = [&]()
    { return OffsetX(Room().GetText(Room().GetAICaption()).m_auLines[0]); };
    const auto CarCaption = [&]() { return HudText(Room().GetText(Room().GetCarCaption()).m_auLines[0]); };
    const auto PickerX = [&]()
    {
        const sMenuScroller& r = Room().GetScroller(Room().GetAILevelPicker());
        return OffsetX(Room().GetButton(r.m_uFrame).m_uOff);
    };
    const auto RowArrowShown = [this]()
    {
        const sMenuScroller& r = Room().GetScroller(Room().GetCountryPicker(0));
        return Room().GetButton(r.m_uLeft).m_bVisible != 0;
    };
    struct sCase
    {
        const char* m_pName;
        int32_t m_eModifier;
        int32_t m_iCaptionX, m_iPickerX;
        bool m_bRowArrows;
    };
    const sCase aCases[] = {{"keyboard", 0, 700, 862, true}, {"pad", 8, 740, 877, false},
                            {"keyboard again", 0, 700, 862, true}};
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        m_pGameLib->m_eLastInputModifier = r.m_eModifier;
        Offgame().OnMenuOrder(k_MOVE_NEXT_PAGE, 0); // any move: the room looks at the last input
        Frames(1);
        EXPECT_EQ(Room().IsPadLayout(), r.m_eModifier != 0);
        EXPECT_EQ(CaptionX(), r.m_iCaptionX);
        EXPECT_EQ(CarCaption(), "Car Type : ");
        EXPECT_EQ(PickerX(), r.m_iPickerX);
        EXPECT_EQ(RowArrowShown(), r.m_bRowArrows);
    }
}

// A slot that leaves the open status is no longer the one a local profile recorded, and the
// computer driver that takes it steps out of a team another player already fills.
TEST_F(cMenuWaitingRoomHostTest, ASlotChangeStepsTheTeamAndClearsTheSlotTheProfileRecorded)
{
    sGameParams& rParams = Bank().GetLocalGameParams();
    rParams.m_eChallenge = E_CHALLENGES(4);
    rParams.m_sLevelName.AssignText("FrBistroDayRace"); // eight teams of one player
    m_pGameLib->GetLooper()->SetupPlayers(1, 0);
    rParams.m_iBattleSeries = 4;
    State().m_eWaitingRoomStatus = E_WAITINGROOM_STATUS_SOLO;
    Offgame().ShowPage(14);
    ASSERT_EQ(State().m_iPage, 14);
    rParams.sPlayers[0].m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(3);
    rParams.sPlayers[3].m_iSlotUse = E_SLOT_STATUS_OPEN;
    rParams.sPlayers[3].m_sPlayerInfo.m_bActive = false;
    Bank().GetPlayerProfile(1).m_sPlayerInfo.m_iLink = 3;
    Bank().GetPlayerProfile(2).m_sPlayerInfo.m_iLink = 5;
    Room().SetPendingValue(cMenuWaitingRoom::k_BUTTON_SLOT_NEXT + 3);
    Offgame().OnMenuOrder(k_MOVE_VALIDATE, 0);
    EXPECT_EQ(Bank().GetPlayerProfile(1).m_sPlayerInfo.m_iLink, -1) << "slot 3 is a computer's now";
    EXPECT_EQ(Bank().GetPlayerProfile(2).m_sPlayerInfo.m_iLink, 5) << "another slot stays recorded";
    const int32_t iTeam = rParams.sPlayers[3].m_sPlayerInfo.m_eTeam;
    EXPECT_NE(iTeam, 3) << "team 3 is full";
    EXPECT_TRUE(iTeam >= 0 && iTeam < 8) << iTeam;
}

// A room steps every seat into the level's team limits when they differ from those of the
// challenge chosen before (a custom map has none), also in a read-only Adventure room; with the
// same limits the seats stay as they are.
TEST_F(cMenuWaitingRoomHostTest, SeatsAreSteppedIntoTheTeamLimitsWhenTheLimitsChangeOrTheTeamsBreakThem)
{
    struct sCase
    {
        const char* m_pName;
        int32_t m_eStatus, m_ePrevious, m_eChallenge;
        std::vector<int32_t> m_aTeams; // the seats' teams before the room opens
        bool m_bStepped;               // else every seat keeps its team
        int32_t m_iMaxTeams, m_iMaxPlayers;
    };
    const sCase aCases[] = {
        {"Adventure, day race (8 of 1) then the cops (2 of 4)", E_WAITINGROOM_STATUS_ADVENTURE, 4, 5,
         {0, 5, 6, 7}, true, 2, 4},
        {"night race then day race: the same limits", E_WAITINGROOM_STATUS_SOLO, 0, 4, {0, 1, 3}, false, 8, 1},
        // A battle's next game is not chosen on a menu: the map recorded as the one before is
        // older than the seats' teams, which come from the table football just played.
        {"same limits recorded, but teams of two", E_WAITINGROOM_STATUS_SOLO, 0, 8, {0, 1, 0, 1}, true, 8, 1},
        {"a custom map before", E_WAITINGROOM_STATUS_SOLO, 46, 4, {0, 0, 3}, true, 8, 1},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        sGameParams& rParams = Bank().GetLocalGameParams();
        rParams.m_eChallenge = E_CHALLENGES(r.m_eChallenge);
        rParams.m_sLevelName.AssignText(GetChallengeName(r.m_eChallenge));
        for (uint32_t u = 0; u < 8; ++u)
        {
            sGamePlayer& rSeat = rParams.sPlayers[u];
            const bool bSeated = u < r.m_aTeams.size();
            rSeat.m_sPlayerInfo.m_bActive = bSeated;
            rSeat.m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(bSeated ? r.m_aTeams[u] : 0);
            rSeat.m_iSlotUse = bSeated ? (u == 0 ? E_SLOT_STATUS_OPEN : E_SLOT_STATUS_COMPUTER) : E_SLOT_STATUS_CLOSED;
        }
        State().m_eWaitingRoomStatus = r.m_eStatus;
        State().m_ePreviousChallenge = E_CHALLENGES(r.m_ePrevious);
        Offgame().ShowPage(1);
        Offgame().ShowPage(14);
        ASSERT_EQ(State().m_iPage, 14);
        std::vector<int32_t> aHeld(8, 0);
        for (uint32_t u = 0; u < r.m_aTeams.size(); ++u)
        {
            const int32_t iTeam = rParams.sPlayers[u].m_sPlayerInfo.m_eTeam.Get();
            if (!r.m_bStepped)
            {
                EXPECT_EQ(iTeam, r.m_aTeams[u]) << "seat " << u;
                continue;
            }
            EXPECT_TRUE(iTeam >= 0 && iTeam < r.m_iMaxTeams) << "seat " << u << " team " << iTeam;
            if (iTeam >= 0 && iTeam < 8)
            {
                EXPECT_LE(++aHeld[iTeam], r.m_iMaxPlayers) << "team " << iTeam;
            }
        }
        EXPECT_EQ(State().m_eWaitingRoomChallenge.Get(), r.m_eChallenge) << "the map the room showed";
        EXPECT_EQ(State().m_ePreviousChallenge.Get(), r.m_ePrevious) << "the room leaves the choice alone";
    }
}

// A solo game chosen on the arcade grid or the battle page comes to its room with computer
// drivers in the free seats, up to the level's recommended players (eight on the day race); a
// room the player comes back to from a game, and a hosted room, keep their seats as they are.
TEST_F(cMenuWaitingRoomHostTest, ASoloGameChosenNowSeatsComputerDriversUpToTheRecommendedPlayers)
{
    struct sCase
    {
        int32_t m_eStatus;
        int32_t m_iFrom;
        uint32_t m_uSeated;
    };
    const sCase aCases[] = {{E_WAITINGROOM_STATUS_SOLO, 24, 8},
                            {E_WAITINGROOM_STATUS_SOLO, 23, 8},
                            {E_WAITINGROOM_STATUS_SOLO, 22, 1},
                            {E_WAITINGROOM_STATUS_SOLO, 2, 1}};
    for (const sCase& r : aCases)
    {
        sGameParams& rParams = Bank().GetLocalGameParams();
        rParams.m_eChallenge = E_CHALLENGES(4);
        rParams.m_sLevelName.AssignText("FrBistroDayRace");
        m_pGameLib->GetLooper()->SetupPlayers(1, 0);
        for (int i = 0; i < 4; ++i)
            m_pGameLib->GetLooper()->Tick();
        State().m_eWaitingRoomStatus = r.m_eStatus;
        Offgame().ShowPage(1);
        State().m_iPreviousPage = r.m_iFrom;
        Offgame().ShowPage(14);
        ASSERT_EQ(State().m_iPage, 14);
        for (int i = 0; i < 4; ++i)
            m_pGameLib->GetLooper()->Tick();
        uint32_t uSeated = 0, uComputers = 0;
        std::set<int32_t> aTeams;
        for (const sGamePlayer& rPlayer : rParams.sPlayers)
        {
            uSeated += rPlayer.m_sPlayerInfo.m_bActive ? 1 : 0;
            uComputers += rPlayer.m_sPlayerInfo.m_bActive && rPlayer.m_iSlotUse == E_SLOT_STATUS_COMPUTER ? 1 : 0;
            if (rPlayer.m_sPlayerInfo.m_bActive)
                aTeams.insert(rPlayer.m_sPlayerInfo.m_eTeam.Get());
        }
        EXPECT_EQ(uSeated, r.m_uSeated) << "from page " << r.m_iFrom;
        EXPECT_EQ(uComputers, r.m_uSeated - 1) << "from page " << r.m_iFrom;
        EXPECT_EQ(aTeams.size(), r.m_uSeated) << "a team of one each, from page " << r.m_iFrom;
    }
}

// A map chosen on the grid after another whose room seated more computer drivers (the day
// race's eight, then pool's six): the drivers past the new map's number leave, the last seats
// first; the player keeps the first seat.
TEST_F(cMenuWaitingRoomHostTest, AMapChosenAfterOneWithMoreDriversSeatsOnlyItsOwnNumber)
{
    sGameParams& rParams = Bank().GetLocalGameParams();
    m_pGameLib->GetLooper()->SetupPlayers(1, 0);
    State().m_eWaitingRoomStatus = E_WAITINGROOM_STATUS_SOLO;
    for (const auto& [eChallenge, uWanted] : {std::pair{4, 8u}, std::pair{1, 6u}})
    {
        SCOPED_TRACE(GetChallengeName(eChallenge));
        rParams.m_eChallenge = E_CHALLENGES(eChallenge);
        rParams.m_sLevelName.AssignText(GetChallengeName(eChallenge));
        for (int i = 0; i < 4; ++i)
            m_pGameLib->GetLooper()->Tick();
        Offgame().ShowPage(1);
        State().m_iPreviousPage = 24;
        Offgame().ShowPage(14);
        ASSERT_EQ(State().m_iPage, 14);
        for (int i = 0; i < 4; ++i)
            m_pGameLib->GetLooper()->Tick();
        uint32_t uSeated = 0, uLast = 0;
        for (uint32_t u = 0; u < 8; ++u)
            if (rParams.sPlayers[u].m_sPlayerInfo.m_bActive)
            {
                ++uSeated;
                uLast = u;
            }
        EXPECT_EQ(uSeated, uWanted);
        EXPECT_EQ(uLast + 1, uSeated) << "the last seats emptied first";
        EXPECT_EQ(rParams.sPlayers[0].m_iSlotUse, E_SLOT_STATUS_OPEN) << "the player stays";
        const cPlayerManager* pPlayers = m_pGameLib->GetLooper()->GetServerSim()->GetPlayerManager();
        EXPECT_EQ(pPlayers->CountPlayersInState(E_PLAYER_STATE_JOINED), int32_t(uWanted)) << "the server's seats";
    }
}

// In a solo room the seat arrows walk the statuses: left from a computer driver opens the seat to
// the next local player, then closes it, then seats a computer again; right from an open seat
// seats a computer. Once the four local players sit, an opened seat goes on to the next status.
TEST_F(cMenuWaitingRoomHostTest, TheSeatArrowsWalkComputerOpenClosedInASoloRoom)
{
    sGameParams& rParams = Bank().GetLocalGameParams();
    rParams.m_eChallenge = E_CHALLENGES(4);
    rParams.m_sLevelName.AssignText("FrBistroDayRace");
    m_pGameLib->GetLooper()->SetupPlayers(1, 0);
    for (int i = 0; i < 4; ++i)
        m_pGameLib->GetLooper()->Tick();
    State().m_eWaitingRoomStatus = E_WAITINGROOM_STATUS_SOLO;
    Offgame().ShowPage(1);
    State().m_iPreviousPage = 24;
    Offgame().ShowPage(14);
    ASSERT_EQ(State().m_iPage, 14);
    cClientSim& rClient = *m_pGameLib->GetLooper()->GetClientSim();
    auto Press = [&](int32_t iButton) {
        Room().SetPendingValue(iButton);
        Offgame().OnMenuOrder(k_MOVE_VALIDATE, 0);
        for (int i = 0; i < 4; ++i)
            m_pGameLib->GetLooper()->Tick();
    };
    struct sStep
    {
        int32_t m_iSeat, m_iButton, m_iStatus;
        bool m_bActive;
        const char* m_pName;   // of the seat's player
        int32_t m_iLocalSeated; // the local player now in the seat, -1 none
    };
    const int32_t iLeft = cMenuWaitingRoom::k_BUTTON_SLOT_PREVIOUS, iRight = cMenuWaitingRoom::k_BUTTON_SLOT_NEXT;
    const sStep aSteps[] = {
        {1, iLeft + 1, E_SLOT_STATUS_OPEN, true, "Player2", 1},
        {1, iLeft + 1, E_SLOT_STATUS_CLOSED, false, "", -1},
        {1, iLeft + 1, E_SLOT_STATUS_COMPUTER, true, "NPC", -1},
        {1, iLeft + 1, E_SLOT_STATUS_OPEN, true, "Player2", 1},
        {1, iRight + 1, E_SLOT_STATUS_COMPUTER, true, "NPC", -1},
        {1, iRight + 1, E_SLOT_STATUS_CLOSED, false, "", -1},
        {1, iRight + 1, E_SLOT_STATUS_OPEN, true, "Player2", 1},
        {2, iLeft + 2, E_SLOT_STATUS_OPEN, true, "Player3", 2},
        {3, iLeft + 3, E_SLOT_STATUS_OPEN, true, "Player4", 3},
        {4, iLeft + 4, E_SLOT_STATUS_CLOSED, false, "", -1}, // four local players sit already
        {5, iRight + 5, E_SLOT_STATUS_CLOSED, false, "", -1},
    };
    for (uint32_t u = 0; u < 4; ++u)
        Bank().GetPlayerProfile(u).m_sPlayerInfo.m_sName.AssignText(("Player" + std::to_string(u + 1)).c_str());
    uint32_t uSeed = 0;
    for (const sStep& r : aSteps)
    {
        lcSrand(++uSeed);
        Press(r.m_iButton);
        const sGamePlayer& rSeat = rParams.sPlayers[r.m_iSeat];
        const std::string sWhere = "seat " + std::to_string(r.m_iSeat) + " after button " + std::to_string(r.m_iButton);
        EXPECT_EQ(rSeat.m_iSlotUse, r.m_iStatus) << sWhere;
        EXPECT_EQ(rSeat.m_sPlayerInfo.m_bActive, r.m_bActive) << sWhere;
        if (r.m_bActive)
        {
            EXPECT_STREQ(rSeat.m_sPlayerInfo.m_sName.GetText(), r.m_pName) << sWhere;
        }
        if (r.m_iStatus == E_SLOT_STATUS_COMPUTER)
        {
            lcSrand(uSeed);
            EXPECT_EQ(int32_t(rSeat.m_sPlayerInfo.eCountry), lcRand() & 3)
                << sWhere << ": the country is the game generator's next number";
        }
        if (r.m_iLocalSeated >= 0)
        {
            EXPECT_EQ(rClient.GetLocalPlayer(uint32_t(r.m_iLocalSeated)), r.m_iSeat) << sWhere;
        }
        Room().Render(&State());
    }
}

// A host who leaves its game for the waiting room through the pause menu keeps its session: it
// lands in its own host's room, editable, with the client still seated; the client is told the
// game is over (the level goes, the front end comes) and its chat still reaches the host.
TEST_F(cMenuWaitingRoomHostTest, LeavingAHostedGameForTheRoomKeepsItsPlayers)
{
    HostRoom();
    const sGameParams& rParams = Bank().GetLocalGameParams();
    int32_t iFar = -1;
    for (int32_t i = 0; i < 8; ++i)
        if (rParams.sPlayers[i].m_sPlayerInfo.m_bActive &&
            std::string(rParams.sPlayers[i].m_sPlayerInfo.m_sName.GetText()) == "Far")
            iFar = i;
    ASSERT_GT(iFar, 0) << "the client sits in the host's room";
    ASSERT_TRUE(rParams.sPlayers[0].m_sPlayerInfo.m_bActive);

    cMenuIngame& rPause = *m_pGameLib->GetLooper()->GetClientSim()->GetIngameMenu();
    rPause.Open(nullptr);
    rPause.HighlightButtonByValue(cMenuIngame::k_WAITING_ROOM);
    ASSERT_EQ(rPause.GetHighlightedValue(), cMenuIngame::k_WAITING_ROOM);
    rPause.OnMove(k_MOVE_VALIDATE, 0, nullptr);
    rPause.Close();
    Frames(10);

    EXPECT_EQ(Net().GetStatus(), E_NET_STATUS_SERVER) << "still hosting";
    EXPECT_EQ(State().m_iPage, 14);
    EXPECT_EQ(State().m_eWaitingRoomStatus, E_WAITINGROOM_STATUS_SERVER);
    EXPECT_TRUE(Room().IsEditable());
    EXPECT_TRUE(rParams.sPlayers[iFar].m_sPlayerInfo.m_bActive) << "the client keeps its row";
    EXPECT_EQ(rParams.sPlayers[iFar].m_iSlotUse, E_SLOT_STATUS_OPEN);
    EXPECT_TRUE(rParams.sPlayers[0].m_sPlayerInfo.m_bActive) << "the host's player stays";
    EXPECT_STREQ(rParams.sPlayers[0].m_sPlayerInfo.m_sName.GetText(), "Hostess");
    bool bOffgame = false;
    lcArray<sOrder*>& rOrders = m_tClient.GetActivity()->GetReceivedOrders();
    for (uint32_t i = 0; i < rOrders.GetSize(); ++i)
        if (const sOrderGameStatus* p = OrderAs<sOrderGameStatus>(rOrders[i]))
            bOffgame = bOffgame || p->m_iStatus == E_GAMESTATUS_OFFGAME;
    EXPECT_TRUE(bOffgame) << "the client is sent the front end";
    EXPECT_EQ(LastLine(), "Hostess left the race for the waiting room");
    EXPECT_EQ(DrainClient(), std::vector<std::string>{"Hostess left the race for the waiting room"})
        << "the client is told why";
    ClientSays({'F', 'a', 'r', ' ', ':', ' ', 'b', 'a', 'c', 'k'}, 10);
    Frames(30);
    EXPECT_EQ(LastLine(), "Far : back") << "the client's chat still reaches the host";
}

// In a solo room another local player's X and Y step the team and the country of the seat its
// profile took, whatever seat the client simulation gives that local index; a profile with no
// seat, or whose seat was since closed or given to a computer driver, changes nothing.
TEST_F(cMenuWaitingRoomHostTest, AnotherLocalPlayersXAndYStepTheSeatItsProfileTook)
{
    sGameParams& rParams = Bank().GetLocalGameParams();
    rParams.m_eChallenge = E_CHALLENGES(4);
    rParams.m_sLevelName.AssignText("FrBistroDayRace"); // eight teams of one player
    m_pGameLib->GetLooper()->SetupPlayers(1, 0);
    State().m_eWaitingRoomStatus = E_WAITINGROOM_STATUS_SOLO;
    Offgame().ShowPage(14);
    ASSERT_EQ(State().m_iPage, 14);
    ASSERT_EQ(m_pGameLib->GetLooper()->GetClientSim()->GetLocalPlayer(1), cClientSim::k_PLAYER_NONE);
    for (int32_t i = 0; i < 8; ++i)
    {
        rParams.sPlayers[i].m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(i);
        rParams.sPlayers[i].m_sPlayerInfo.eCountry = E_COUNTRIES(0);
    }
    rParams.sPlayers[3].m_iSlotUse = E_SLOT_STATUS_OPEN;
    rParams.sPlayers[3].m_sPlayerInfo.m_bActive = true;
    rParams.sPlayers[5].m_iSlotUse = E_SLOT_STATUS_CLOSED;
    rParams.sPlayers[6].m_iSlotUse = E_SLOT_STATUS_COMPUTER;
    rParams.sPlayers[6].m_sPlayerInfo.m_bActive = true;
    struct sCase
    {
        int32_t m_iLink;
        int32_t m_iMove;
        int32_t m_iTeam3, m_iCountry3; // of seat 3 afterwards
    };
    constexpr int32_t k_X = 7, k_Y = 9; // the pad's X and Y moves
    const sCase aCases[] = {{3, k_X, 4, 0}, {3, k_Y, 4, 1}, {-1, k_X, 4, 1}, {5, k_Y, 4, 1}, {6, k_X, 4, 1}};
    for (const sCase& r : aCases)
    {
        Bank().GetPlayerProfile(1).m_sPlayerInfo.m_iLink = r.m_iLink;
        Offgame().OnMenuOrder(r.m_iMove, 1);
        EXPECT_EQ(rParams.sPlayers[3].m_sPlayerInfo.m_eTeam.Get(), r.m_iTeam3) << "link " << r.m_iLink;
        EXPECT_EQ(int32_t(rParams.sPlayers[3].m_sPlayerInfo.eCountry), r.m_iCountry3) << "link " << r.m_iLink;
        EXPECT_EQ(int32_t(rParams.sPlayers[5].m_sPlayerInfo.eCountry), 0) << "a closed seat stays";
        EXPECT_EQ(rParams.sPlayers[6].m_sPlayerInfo.m_eTeam.Get(), 6) << "a computer's seat stays";
    }
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0);
}
