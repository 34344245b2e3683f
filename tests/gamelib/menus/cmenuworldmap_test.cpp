/*
 * Drives the world map menu page through the shared challenge screen fixture and checks what it
 * shows and where its moves lead. A test calls StartPass, adjusts the profile, then opens page 2
 * with a waiting-room status: 0 for solo arcade, 1 for Adventure, 2 for a hosted game. The profile
 * has to be set before Open, because the expected buttons, medals and markers depend on it. Order
 * sends a move through the running menu, so the page can change under the test; MoveOnly works on
 * a local copy of the state, whose fields are then read for the outcome.
 */
#include "cmenuworldmap.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "challengescreentest.h"
#include "cnet.h"

// The world map on the sample data with a small championship layout of the test: the day race
// (4, Amateur) announces the pool (silver), a condition without a picture and bonus 7 (gold);
// the pool (1, Amateur) announces the table football (bronze); the ballroom race (23, PRO)
// announces the Antarctic race (gold).
namespace
{
// The unlock positions are grid cells, not pixels. Each entry pairs a condition with a target and
// a position under the same index, and the bonus entries have their own numbering. The conditions
// match the profile's challenge values: 2 bronze, 3 silver, 4 gold. The 7 matches none of them, so
// the UkMiniGolfJump entry must yield no marker.
constexpr const char* k_LAYOUT =
    "[FrBistroDayRace]\nline=2\ncol=3\nbackground=Day\nbackgrounddisable=DayLocked\n"
    "Preview3=DayPreview\n"
    "unlockcondition1=3\nunlock1=FrBistroPool\nunlockPosX1=5\nunlockPosY1=0\n"
    "unlockcondition2=7\nunlock2=UkMiniGolfJump\nunlockPosX2=1\nunlockPosY2=1\n"
    "bonusunlockcondition1=4\nbonusunlock1=7\nbonusunlockPosX1=2\nbonusunlockPosY1=2\n"
    "[FrBistroPool]\nline=0\ncol=5\nbackground=Pool\nbackgrounddisable=PoolLocked\n"
    "unlockcondition1=2\nunlock1=FrBistroBabyFoot\nunlockPosX1=7\nunlockPosY1=0\n"
    "[GerBalRace]\nline=1\ncol=1\nbackground=Race\nbackgrounddisable=RaceLocked\n"
    "unlockcondition1=4\nunlock1=ANT_Race\nunlockPosX1=9\nunlockPosY1=9\n";

class cMenuWorldMapTest : public cChallengeScreenTest
{
protected:
    // The base class sets up first and the layout is written after it, so the small championship
    // is in place before any test body reaches StartPass or Open.
    void SetUp() override
    {
        cChallengeScreenTest::SetUp();
        WriteTestFile("Bin/Settings/Championship.ini", k_LAYOUT);
    }
    // The cast is unchecked, so this and the helpers built on it are valid only while the world
    // map is the current page. Tests that leave the page check Page() before they use Map() again.
    cMenuWorldMap& Map() const { return *static_cast<cMenuWorldMap*>(Current()); }
    std::string Text(uint32_t uText) const
    {
        const sMenuText& r = Map().GetText(uText);
        const auto* p = dynamic_cast<const cMenuTestText*>(
            m_pGameLib->GetEngines()->GetHUD(r.m_uLineCount > 0 ? r.m_auLines[0] : 0));
        return p != nullptr ? p->m_sText : std::string("<none>");
    }
    uint32_t Button(uint32_t uChallenge) const { return Map().GetChallengeButton(uChallenge); }
    // Challenge buttons carry their challenge number plus an offset, which is removed here. A
    // negative result means the highlight sits on a button with a value below the challenges,
    // which the test of the moves relies on.
    int32_t HighlightedChallenge() const
    {
        return Map().GetHighlightedValue() - cMenuWorldMap::k_FIRST_CHALLENGE_VALUE;
    }
    void Highlight(int32_t eChallenge) const
    {
        Map().HighlightButtonByValue(eChallenge + cMenuWorldMap::k_FIRST_CHALLENGE_VALUE);
    }
};

// An expected table kept apart from the menu's own page choice, so that the two can disagree.
// Below 46 it holds 4 + 1 + 3 + 7 + 5 + 3 = 23 PRO challenges, which leaves 23 for the Amateur
// page.
bool IsProInTheTable(int32_t c)
{
    return (c >= 6 && c <= 9) || c == 11 || (c >= 17 && c <= 19) || (c >= 23 && c <= 29) ||
           (c >= 35 && c <= 39) || c >= 43;
}
} // namespace

TEST_F(cMenuWorldMapTest, EachPageShowsItsTwentyThreeChallengesAndTheFlagOfTheOneHighlighted)
{
    StartPass();
    Profile().m_uFlag0 = 1; // every challenge open: each can take the highlight
    Open(2, 0);
    ASSERT_FALSE(Map().IsPro()) << "the map opens on the Amateur page";
    // Indexed by c / 10, and the flag values do not follow the tens: challenge 12 gives index 1
    // and flag 2, challenge 23 gives index 2 and flag 1. Challenges 0 to 45 stay within the five
    // entries.
    const int32_t aiCountry[5] = {0, 2, 1, 3, 4}; // by tens: FR, UK, DE, US, the Antarctic
    for (bool bPro : {false, true})
    {
        if (bPro)
            Order(k_MOVE_NEXT_PAGE);
        ASSERT_EQ(Map().IsPro(), bPro);
        uint32_t uShown = 0;
        for (int32_t c = 0; c < 46; ++c)
        {
            SCOPED_TRACE("challenge " + std::to_string(c));
            const bool bOnPage = IsProInTheTable(c) == bPro;
            EXPECT_EQ(Map().ButtonGetStatus(Button(c)), bOnPage ? E_BUTTON_ENABLED : E_BUTTON_HIDDEN);
            EXPECT_EQ(Map().GetScroller(Map().GetMedalPicker(c)).m_bShown, bOnPage ? 1 : 0);
            uShown += bOnPage ? 1 : 0;
            if (!bOnPage)
                continue;
            // The flag and the names follow the highlight, so they are read after a Render that
            // comes after the highlight change.
            Highlight(c);
            Render();
            EXPECT_EQ(Map().GetScroller(Map().GetFlagPicker()).m_bShown, 1);
            EXPECT_EQ(Map().GetScroller(Map().GetFlagPicker()).m_iValue, aiCountry[c / 10]);
            EXPECT_TRUE(Map().GetText(Map().GetNameText(c)).m_bVisible);
            // One other name must be hidden: that of challenge 0, or of challenge 1 when 0 itself
            // is highlighted.
            EXPECT_FALSE(Map().GetText(Map().GetNameText(c == 0 ? 1 : 0)).m_bVisible);
        }
        EXPECT_EQ(uShown, 23u);
    }
    Map().HighlightButtonByValue(1); // the back button: no challenge, no flag
    Render();
    EXPECT_EQ(Map().GetScroller(Map().GetFlagPicker()).m_bShown, 0);
}

// Which medals announce what, on which page, and the medal counts, by profile and caller.
TEST_F(cMenuWorldMapTest, MarkersAnnounceOnlyLockedTargetsOfOpenChallengesInAdventure)
{
    struct sMarker
    {
        const char* m_pPicture;
        bool m_bPro;
    };
    // The counts come from the same profile values as the markers: 2 counts as a bronze, 3 as a
    // silver and 4 as a gold, while 1 is open without a medal and adds nothing.
    struct sCase
    {
        const char* m_pName;
        int32_t m_eStatus; // waiting-room status
        std::function<void(sPlayerProfile&)> m_fnProfile;
        std::vector<sMarker> m_aMarkers; // in challenge order
        const char* m_apCounts[3];       // gold, silver, bronze
    };
    const sCase aCases[] = {
        {"a new profile: the open day race announces the pool and bonus 7", 1,
         [](sPlayerProfile&) {},
         {{"Menu_Medal_Silver", false}, {"Menu_Medal_Gold", false}},
         {"0 x", "0 x", "0 x"}},
        {"targets already open are not announced; the pool's own and fixed ones are", 1,
         [](sPlayerProfile& r)
         {
             r.m_aiChallenges[1] = 2;
             r.m_aiBonus[7] = 1;
         },
         {{"Menu_Medal_Bronze", false}, {"Menu_Unlock_Silver", false}},
         {"0 x", "0 x", "1 x"}},
        {"a fixed unlock already won is not announced", 1,
         [](sPlayerProfile& r)
         {
             // Silver on the pool still leaves its bronze target, the table football, locked, so
             // that marker stays. Opening challenge 40 is what removes the fixed silver marker
             // seen in the case before.
             r.m_aiChallenges[1] = 3;
             r.m_aiChallenges[40] = 1;
             r.m_aiBonus[7] = 1;
         },
         {{"Menu_Medal_Bronze", false}},
         {"0 x", "1 x", "0 x"}},
        {"a PRO challenge marks the PRO page", 1,
         [](sPlayerProfile& r) { r.m_aiChallenges[23] = 4; },
         {{"Menu_Medal_Silver", false},
          {"Menu_Medal_Gold", false},
          {"Menu_Medal_Gold", true},
          {"Menu_Unlock_Gold", true}},
         {"1 x", "0 x", "0 x"}},
        {"every challenge opened by the cheat: nothing to announce", 1,
         [](sPlayerProfile& r)
         {
             // The flag opens the challenges but awards no medals: the single bronze counted comes
             // from challenge 30. Bonus 7 is set separately so that the day race has nothing left
             // to announce.
             r.m_uFlag0 = 1;
             r.m_aiBonus[7] = 1;
             r.m_aiChallenges[30] = 2;
         },
         {},
         {"0 x", "0 x", "1 x"}},
        {"solo arcade shows no markers", 0, [](sPlayerProfile&) {}, {}, {"0 x", "0 x", "0 x"}},
        {"nor does a hosted game", 2, [](sPlayerProfile& r) { r.m_aiChallenges[23] = 4; }, {},
         {"1 x", "0 x", "0 x"}},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        // Starting again for each case gives a fresh profile. Without it the silver of the third
        // case would still be counted in the fourth, which expects "0 x".
        StartPass();
        r.m_fnProfile(Profile());
        Open(2, r.m_eStatus);
        // This has to stop the test on a mismatch, since the loop below uses the menu's marker
        // count to index the expected list.
        ASSERT_EQ(Map().GetMarkerCount(), r.m_aMarkers.size());
        for (uint32_t u = 0; u < Map().GetMarkerCount(); ++u)
        {
            const sUnlockMarker& rMarker = Map().GetMarker(u);
            EXPECT_EQ(Picture(Map().GetText(rMarker.uLabel).m_uBackgroundID),
                      std::string("HUD/Off/") + r.m_aMarkers[u].m_pPicture)
                << "marker " << u;
            EXPECT_EQ(rMarker.bPro, r.m_aMarkers[u].m_bPro) << "marker " << u;
        }
        // The Amateur page is checked first because the map opens on it; one page move then has to
        // swap which markers are visible.
        for (bool bPro : {false, true})
        {
            if (bPro)
                Order(k_MOVE_NEXT_PAGE);
            for (uint32_t u = 0; u < Map().GetMarkerCount(); ++u)
                EXPECT_EQ(Map().GetText(Map().GetMarker(u).uLabel).m_bVisible != 0,
                          Map().GetMarker(u).bPro == bPro)
                    << "marker " << u << (bPro ? " on the PRO page" : " on the Amateur page");
        }
        for (uint32_t m = 0; m < 3; ++m)
            EXPECT_EQ(Text(Map().GetMedalCountLabel(m)), r.m_apCounts[m]) << "medal " << m;
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    }
}

TEST_F(cMenuWorldMapTest, LockedChallengesShowTheirLockedPictureAndMedalAndCannotBeStarted)
{
    // The size has to be known before the map opens, as the marker positions are derived from the
    // button's picture.
    m_tDevice.m_aSizes["HUD/Off/Day"] = {55, 37};
    StartPass();
    Open(2, 1);
    // The states: 0 locked, 1 open (the day race is open in a new profile).
    EXPECT_EQ(Picture(Map().GetButton(Button(1)).m_uOff), "HUD/Off/PoolLocked");
    EXPECT_EQ(Picture(Map().GetButton(Button(4)).m_uOff), "HUD/Off/Day");
    EXPECT_EQ(Map().GetScroller(Map().GetMedalPicker(1)).m_iValue, 0);
    EXPECT_EQ(Map().GetScroller(Map().GetMedalPicker(4)).m_iValue, 1);
    // The pool's silver sits half the day race's 55 x 37 button plus 8 from grid (5, 0).
    ASSERT_GE(Map().GetMarkerCount(), 1u);
    float fX = 0.0f, fY = 0.0f;
    m_pGameLib->GetEngines()->GetHUDPosition(Map().GetText(Map().GetMarker(0).uLabel).m_uBackgroundID,
                                             fX, fY);
    // The halves are whole numbers: 55 / 2 gives 27 and 37 / 2 gives 18. That makes x = 80 + 90 +
    // 27 + 8 = 205 and, on the next line, y = 160 + 0 + 18 + 8 = 186.
    EXPECT_EQ(fX, 80.0f + 18.0f * 5 + 27 + 8);
    EXPECT_EQ(fY, 160.0f + 0 + 18 + 8);
    // Validating a locked challenge plays the sound and stays.
    Highlight(1);
    sMenuState tState = State();
    tState.m_iPage = 2;
    // Requests left from opening the page are taken out here, so the empty check below speaks for
    // the validate move alone.
    TakeRequests(22);
    MoveOnly(k_MOVE_VALIDATE, tState);
    EXPECT_EQ(tState.m_iPage, 2);
    EXPECT_TRUE(TakeRequests(22).empty()) << "no game parameters posted";
}

// Adventure asks for one local player and the level's recommended count less one computer
// drivers, within the seven other slots; the other callers set no players here.
TEST_F(cMenuWorldMapTest, AdventureStartSetsThePlayerAndTheRecommendedComputerDrivers)
{
    // In Adventure the player requests are the computer drivers plus one for the local player. A
    // recommended 12 gives 11 drivers, capped to 7, hence 8 requests; 0 and -3 give no drivers and
    // 1 request.
    struct sCase
    {
        int32_t m_eStatus;
        const char* m_pRecommended;
        uint32_t m_uComputers;
        size_t m_uPlayerRequests;
    };
    const sCase aCases[] = {
        {1, "8", 7, 8},  {1, "4", 3, 4}, {1, "1", 0, 1},
        {1, "0", 0, 1},  // would wrap to four billion drivers
        {1, "12", 7, 8}, // more than the slots
        {1, "-3", 0, 1}, {0, "4", 0, 0}, {2, "4", 0, 0},
    };
    const std::string sLevel = ReadTestFile("Bin/Levels/FrBistroDayRace.dam");
    const size_t uAt = sLevel.find("RecommendedPlayers=8");
    ASSERT_NE(uAt, std::string::npos);
    StartPass();
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(std::string("status ") + std::to_string(r.m_eStatus) + ", recommended " +
                     r.m_pRecommended);
        // Each case edits a fresh copy of the original text, so uAt stays right although "12" and
        // "-3" are longer than "8". The 20 characters replaced are exactly "RecommendedPlayers=8".
        std::string sEdited = sLevel;
        sEdited.replace(uAt, 20, std::string("RecommendedPlayers=") + r.m_pRecommended);
        WriteTestFile("Bin/Levels/FrBistroDayRace.dam", sEdited);
        // Set again for each case, because the start overwrites it with 4. The 12 has to turn up
        // afterwards as the previous challenge.
        Params().m_eChallenge = E_CHALLENGES(12);
        Open(2, r.m_eStatus);
        Highlight(4);
        sMenuState tState = State();
        // Cleared after Open and Highlight, so that the requests and reports counted below come
        // from the validate move.
        m_aRequests.clear();
        m_tCore.ClearReports();
        MoveOnly(k_MOVE_VALIDATE, tState);
        EXPECT_TRUE(IsGameStartPage(tState.m_iPage)) << tState.m_iPage;
        const auto aPlayers = TakeRequests(14);
        EXPECT_EQ(aPlayers.size(), r.m_uPlayerRequests);
        EXPECT_EQ(ComputerDriversAsked(aPlayers), r.m_uComputers);
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
        EXPECT_EQ(Params().m_eChallenge.Get(), 4);
        EXPECT_STREQ(Params().m_sLevelName.GetText(), "FrBistroDayRace");
        EXPECT_EQ(tState.m_ePreviousChallenge.Get(), 12);
        if (r.m_eStatus == 1)
        {
            EXPECT_EQ(Params().sPlayers[0].m_sPlayerInfo.m_eTeam, 0);
            EXPECT_EQ(Params().sPlayers[1].m_sPlayerInfo.m_eTeam, 1) << "AITeam2 of the level";
        }
    }
}

TEST_F(cMenuWorldMapTest, MovesStayOnTheChallengesAndThePageAndBackButtonsTakeTheirOwnMoves)
{
    StartPass();
    Profile().m_uFlag0 = 1;
    Open(2, 0);
    Highlight(0);
    const int32_t aeMoves[] = {k_MOVE_LEFT, k_MOVE_DOWN, k_MOVE_RIGHT, k_MOVE_UP};
    for (uint32_t i = 0; i < 80; ++i)
    {
        // A fixed but uneven walk, the same on each run: i * 7 steps through the four directions
        // and i / 3 shifts the cycle. It starts left, up, right, right, down, left.
        Order(aeMoves[(i * 7 + i / 3) % 4]);
        ASSERT_GE(HighlightedChallenge(), 0) << "move " << i;
        ASSERT_FALSE(IsProInTheTable(HighlightedChallenge())) << "move " << i;
    }
    Highlight(0);
    Order(k_MOVE_RIGHT);
    EXPECT_NE(HighlightedChallenge(), 0) << "the map's rows are walked";
    Order(k_MOVE_NEXT_PAGE);
    EXPECT_TRUE(Map().IsPro());
    Order(k_MOVE_NEXT_PAGE);
    EXPECT_TRUE(Map().IsPro()) << "no page after PRO";
    // Value 2 is the page button. It reads "Amateur" on the PRO page and "PRO" on the Amateur
    // page, so validating it here goes back.
    Map().HighlightButtonByValue(2); // "Amateur", as a click leaves it
    Order(k_MOVE_VALIDATE);
    EXPECT_FALSE(Map().IsPro());
    Map().HighlightButtonByValue(1); // "Back"
    Order(k_MOVE_VALIDATE);
    EXPECT_EQ(Page(), 1);
}

TEST_F(cMenuWorldMapTest, APadLeftOnAPageOrBackButtonGoesToItsChallenge)
{
    // A value of -1 keeps the highlight where the page move left it. None of the three expected
    // challenges is open in a new profile, so the landing place need not be an open one.
    struct sCase
    {
        const char* m_pName;
        bool m_bPro;
        int32_t m_iValue;
        int32_t m_eChallenge;
    };
    // On the PRO page the page move leaves the highlight on "Amateur" (nothing of that page is
    // open in a new profile).
    const sCase aCases[] = {{"PRO on the Amateur page", false, 2, 2},
                            {"Back", false, 1, 41},
                            {"Amateur on the PRO page", true, -1, 37}};
    StartPass();
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        // The pad is off while the map opens, because opening with a pad already highlights a
        // challenge. Once it is on, the ignored move is enough to take the highlight off the
        // button.
        SetPad(false);
        Open(2, 0);
        SetPad(true);
        if (r.m_bPro)
            Order(k_MOVE_NEXT_PAGE);
        if (r.m_iValue >= 0)
            Map().HighlightButtonByValue(r.m_iValue);
        Order(0); // a move the map ignores
        EXPECT_EQ(HighlightedChallenge(), r.m_eChallenge);
    }
}

// A pad player who leaves the room of an Adventure game finds the map on the page chosen last
// with the room's challenge highlighted, not the last open challenge of the page (45).
TEST_F(cMenuWorldMapTest, TheChosenPageAndChallengeComeBackFromTheWaitingRoom)
{
    StartPass();
    Profile().m_uFlag0 = 1;
    Open(2, 1);
    Order(k_MOVE_NEXT_PAGE);
    Highlight(7);
    Order(k_MOVE_VALIDATE);
    ASSERT_EQ(Page(), 22);
    EXPECT_TRUE(State().m_bWorldMapPro);
    EXPECT_EQ(Params().m_eChallenge.Get(), 7);
    SetPad(true);
    Order(k_MOVE_SELECT); // the pad's B leaves the room
    ASSERT_EQ(Page(), 2);
    EXPECT_TRUE(Map().IsPro());
    EXPECT_EQ(HighlightedChallenge(), 7);
    // Without the waiting room, a pad highlights the last open challenge of the page.
    SetPad(false);
    // Clears what the first half left behind: the remembered PRO page, the waiting room as the
    // page before, and the flag. With the flag still 1, the last open Amateur challenge would be
    // 42 instead of 15.
    State().m_bWorldMapPro = false;
    Open(1, 0);
    Profile().m_uFlag0 = 0;
    SetPad(true);
    Open(2, 0);
    EXPECT_FALSE(Map().IsPro());
    EXPECT_EQ(HighlightedChallenge(), 15) << "4, 12 and 15 are open in a new profile";
}

TEST_F(cMenuWorldMapTest, BackReturnsToWhoeverOpenedTheMap)
{
    StartPass();
    cNet& rNet = *m_pGameLib->GetEngines()->GetNet();
    m_pGameLib->GetEngines()->GetDataBank()->m_sOptions.m_uPort = 0;
    rNet.SetLocalPort(0); // the game's own port may be held by another test running alongside
    struct sCase
    {
        int32_t m_eStatus;
        int32_t m_iPage;
        int32_t m_iReports;
    };
    // Solo and Adventure go back to page 1 and a hosted game to page 3. Status 3 is none of the
    // known callers: the page stays 2 and one assert is reported.
    const sCase aCases[] = {{0, 1, 0}, {1, 1, 0}, {2, 3, 0}, {3, 2, 1}};
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE("status " + std::to_string(r.m_eStatus));
        // The map is opened with status 0 for the unknown case, and the 3 is put into the copied
        // state further down, so the back move is the one that meets it.
        Open(2, r.m_eStatus == 3 ? 0 : r.m_eStatus);
        if (r.m_eStatus == 2)
        {
            // Hosting has to be really under way before the move, otherwise the solo check at the
            // end would pass without a session having been closed.
            rNet.SetStatus(E_NET_STATUS_SERVER);
            ASSERT_EQ(rNet.GetStatus(), E_NET_STATUS_SERVER);
        }
        sMenuState tState = State();
        tState.m_eWaitingRoomStatus = r.m_eStatus;
        tState.m_iPage = 2;
        m_tCore.ClearReports();
        MoveOnly(k_MOVE_BACK, tState);
        EXPECT_EQ(tState.m_iPage, r.m_iPage);
        EXPECT_EQ(rNet.GetStatus(), E_NET_STATUS_SOLO) << "a hosted session ends";
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), r.m_iReports);
    }
}
