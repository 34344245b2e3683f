#include "cmenuwaitingroom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cdatabank.h"
#include "cnet.h"
#include "menutestscreen.h"
#include "smenustate.h"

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
            if (r.second.find("TN_") != std::string::npos && m_tScreen.Hud(r.first) != nullptr)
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
