// A battle played as a player meets it: with a profile that has the battles open, the keys go
// from the main menu to the battle page, choose "English Party" and start its first game, the
// jump, from its waiting room (computer drivers in the other seats). Up is held from the go
// until the game ends: every car's display then shows the battle's standing, one row a player
// with its battle rank ("%d -") and its points ("%3d") as the client simulation counts them,
// in rank order from the top, readable against the game behind. Continue then leads to the
// waiting room of the battle's second game, the candy hunt, which is played the same way to its
// standing, the points of both games added; Continue leads on to the third game's room.
//
// The five games together run beyond the time a test may take: a second walk sets the first
// four games' results and the series' step in the client, then plays the last game, the
// keep-away, to the series' final standing, and Continue closes the series on the battle page.
// The engines' clock is driven by the test (0.04 s of game time a frame).
#include "playedharness.h"
#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cresidentcar.h"
#include "cresidentcarlayout.h"
#include "cmenuingame.h"
#include "coffgame.h"
#include "cworldaccess.h"
#include "testtempdir.h"

namespace
{
using played::tCheck;

constexpr uint32_t k_MAX_FRAMES = 12000;
constexpr int32_t k_WIDTH = 1024;
constexpr int32_t k_HEIGHT = 768;
constexpr int32_t k_SCREEN_WIDTH = 1280; // the display the played tests run on
constexpr int32_t k_SCREEN_HEIGHT = 1024;
constexpr int32_t k_PAGE_BATTLE = 23;
constexpr int32_t k_PAGE_WAITING_ROOM = 22;
constexpr int32_t k_ENGLISH_PARTY = 1;
constexpr int32_t k_JUMP = 10;       // UkMiniGolfJump, the battle's first game
constexpr int32_t k_CANDY_HUNT = 19; // UKStairsGetCandies, its second
constexpr int32_t k_GOLF = 11;       // UkMiniGolfGolf, its third
constexpr int32_t k_KEEP_AWAY = 13;  // UkMiniGolfKeepAway, its fifth and last
constexpr uint32_t k_LAST_STEP = 4;
constexpr uint32_t k_PLAYERS = 8;
constexpr double k_MIN_CONTRAST = 4.5;

// The engines' clock: a frame of game time per read (25 simulation steps a drawn frame while
// the game plays, so that it ends in a test's time), or, while held, so little that the game
// stands still between two shots (the loop draws only when its clock has moved).
struct sClock
{
    static constexpr double k_PLAY_FRAME_SECONDS = 0.25;
    double m_dNow = 0.0;
    double m_dFrame = played::sDrivenClock::k_FRAME_SECONDS;
    bool m_bHeld = false;
    static double Read(void* pContext)
    {
        sClock& r = *static_cast<sClock*>(pContext);
        r.m_dNow += r.m_bHeld ? 1e-7 : r.m_dFrame;
        return r.m_dNow;
    }
};

using played::OnPage;

using played::Client;

const sGameParams& Params(cVelkorGamePC& rApp)
{
    return rApp.GetGameLib()->GetEngines()->GetDataBank()->GetLocalGameParams();
}

// The first local player's car, null before it is made.
cResidentCar* LocalCar(cVelkorGamePC& rApp)
{
    cClientSim* pClient = Client(rApp);
    const int32_t ePlayer = pClient->GetLocalPlayer(0);
    const uint32_t uCar =
        ePlayer != cClientSim::k_PLAYER_NONE ? pClient->GetPlayerCarID(ePlayer) : 0;
    return uCar != 0 ? dynamic_cast<cResidentCar*>(
                           rApp.GetGameLib()->GetLooper()->GetWorldAccess()->GetResident(uCar))
                     : nullptr;
}

// A game past its intro and count-down.
bool Playing(cVelkorGamePC& rApp)
{
    return rApp.GetGameLib()->GetLooper()->GetGameStatus() == E_GAMESTATUS_INGAME &&
           LocalCar(rApp) != nullptr && !Client(rApp)->IsChallengeIntroRunning() &&
           Client(rApp)->GetCountDownStep() == 0;
}

// The battle page's profile: a new player's, with the four battles open.
void WriteBattleProfile(const std::filesystem::path& sUser)
{
    const std::filesystem::path sSave = sUser / "Nimbrost/Quorvel/Save";
    std::filesystem::create_directories(sSave / "Remote");
    std::filesystem::create_directories(sSave / "User/Profile");
    std::ofstream(sSave / "Remote/Player1") << "[Player]\nPlayerName=\"Player1\"\nCountry="
                                               "FR\nDifficulty=1\n[Championship]\nChallenge4=1\n"
                                               "[Defis]\nDefi1=1\nDefi2=1\nDefi3=1\nDefi4=1\n";
    std::ofstream(sSave / "User/Profile/Player1.ini");
}

// The standing as the client simulation has it: points and battle rank of each seated player.
struct sStanding
{
    bool m_abSeated[k_PLAYERS] = {};
    uint32_t m_auPoints[k_PLAYERS] = {};
    uint32_t m_auRanks[k_PLAYERS] = {};
    std::string m_asNames[k_PLAYERS];
};

sStanding StandingOf(cVelkorGamePC& rApp)
{
    sStanding t;
    uint32_t auOrder[k_PLAYERS];
    std::iota(std::begin(auOrder), std::end(auOrder), 0u);
    for (uint32_t u = 0; u < k_PLAYERS; ++u)
    {
        t.m_abSeated[u] = Params(rApp).sPlayers[u].m_sPlayerInfo.m_bActive;
        t.m_auPoints[u] = Client(rApp)->GetDefiPoints(u);
        t.m_asNames[u] = Params(rApp).sPlayers[u].m_sPlayerInfo.m_sName.GetText();
    }
    std::stable_sort(std::begin(auOrder), std::end(auOrder),
                     [&t](uint32_t a, uint32_t b) { return t.m_auPoints[a] > t.m_auPoints[b]; });
    for (uint32_t i = 0; i < k_PLAYERS; ++i)
        t.m_auRanks[auOrder[i]] = i + 1;
    return t;
}

std::string Trimmed(const std::string& s)
{
    const size_t uFirst = s.find_first_not_of(' ');
    return uFirst == std::string::npos ? ""
                                       : s.substr(uFirst, s.find_last_not_of(' ') - uFirst + 1);
}

// The drawn texts that read exactly sText (blanks around it aside).
std::vector<played::sDrawnText> Find(const std::vector<played::sDrawnText>& rTexts,
                                     const std::string& sText)
{
    std::vector<played::sDrawnText> a;
    for (const played::sDrawnText& r : rTexts)
        if (Trimmed(r.m_sText) == sText)
            a.push_back(r);
    return a;
}

// What a game left on the screen and in the client once it ended.
struct sGameSeen
{
    std::string m_sShot; // "<shot>" with the texts, "<shot>_bare" without
    sStanding m_tStanding;
    std::vector<played::sDrawnText> m_aTexts;
    bool m_bTableShown = false;
    int32_t m_iChallenge = -1;
    std::vector<played::sDrawnText> m_aPlayTexts; // while the game is on
    uint32_t m_uScoreMax = 0;
};

class cPlayedBattleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        played::PrepareRun(m_sUser, k_WIDTH, k_HEIGHT);
        WriteBattleProfile(m_sUser);
    }
    void Add(std::string sName, tCheck fnDone, SDL_Scancode eKey = SDL_SCANCODE_UNKNOWN,
             played::tAction fnAct = nullptr, std::string sShot = "")
    {
        m_tWalk.Add(
            {std::move(sName), std::move(fnDone), eKey, std::move(fnAct), std::move(sShot)});
    }
    void Once(const std::string& sName, played::tAction fnAct, const std::string& sShot = "")
    {
        m_tWalk.AddOnce(sName, std::move(fnAct), sShot);
    }
    // From the main menu to the waiting room of English Party's first game.
    void OpenEnglishParty()
    {
        Add("the main menu", OnPage(1));
        Add("down to Battle", OnPage(1, 2), SDL_SCANCODE_DOWN);
        Add("Return opens the battles", OnPage(k_PAGE_BATTLE), SDL_SCANCODE_RETURN);
        Add("down to English Party", OnPage(k_PAGE_BATTLE, k_ENGLISH_PARTY + 1), SDL_SCANCODE_DOWN);
        Add(
            "Return opens the jump's waiting room",
            [](cVelkorGamePC& rApp) {
                return OnPage(k_PAGE_WAITING_ROOM)(rApp) &&
                       Params(rApp).m_eChallenge.Get() == k_JUMP;
            },
            SDL_SCANCODE_RETURN);
    }
    // From a battle game's waiting room: Return starts it, Up held drives until it ends on the
    // standing, which is read with the game's clock held.
    void PlayToStanding(const std::string& sGame, sGameSeen& rSeen)
    {
        rSeen.m_sShot = sGame;
        Add("the room of the " + sGame + ", no level loaded", [](cVelkorGamePC& rApp)
            { return OnPage(k_PAGE_WAITING_ROOM)(rApp) && !rApp.GetGameLib()->IsMapLoaded(); });
        Add(
            "Return starts the " + sGame,
            [](cVelkorGamePC& rApp) { return rApp.GetGameLib()->IsMapLoaded(); },
            SDL_SCANCODE_RETURN);
        // Up, pressed anew now and then, ends the intro.
        Add("the " + sGame + " is on", Playing, SDL_SCANCODE_UP);
        Once("Up held",
             [this](cVelkorGamePC& rApp)
             {
                 played::PushKey(rApp, SDL_SCANCODE_UP, true);
                 m_tClock.m_dFrame = sClock::k_PLAY_FRAME_SECONDS;
             });
        Once(
            "the display while the " + sGame + " is on",
            [&rSeen](cVelkorGamePC& rApp)
            {
                rSeen.m_aPlayTexts = played::DrawnTexts(rApp);
                rSeen.m_uScoreMax = Client(rApp)->GetChallengeInfos().m_asInitInfos.uScoreMax;
            },
            sGame + "_play");
        Add("the " + sGame + " ends on the battle's standing",
            [](cVelkorGamePC& rApp)
            {
                cResidentCar* pCar = LocalCar(rApp);
                return pCar != nullptr && pCar->GetLayout().IsResultTableShown();
            });
        Once("Up released",
             [this](cVelkorGamePC& rApp)
             {
                 played::PushKey(rApp, SDL_SCANCODE_UP, false);
                 m_tClock.m_dFrame = played::sDrivenClock::k_FRAME_SECONDS;
             });
        // The table shows at the local player's finish; the others' finishes can come a few
        // frames later and add their points then.
        Add("every player's finish has come",
            [this](cVelkorGamePC& rApp)
            {
                // A record without a finish holds rank 9 (none).
                for (uint32_t u = 0; u < k_PLAYERS; ++u)
                {
                    const int32_t iRank = Client(rApp)->GetRaceRecord(u).m_iFinalRank;
                    if (iRank < 1 || iRank > int32_t(k_PLAYERS))
                        return m_tWalk.GetFramesInStep() > 600;
                }
                return true;
            });
        Add("the standing has settled",
            [this](cVelkorGamePC&) { return m_tWalk.GetFramesInStep() > 40; });
        Once(
            "the standing: its clock held",
            [this, &rSeen](cVelkorGamePC& rApp)
            {
                m_tClock.m_bHeld = true;
                rSeen.m_tStanding = StandingOf(rApp);
                rSeen.m_iChallenge = Params(rApp).m_eChallenge.Get();
                rSeen.m_bTableShown =
                    LocalCar(rApp) != nullptr && LocalCar(rApp)->GetLayout().IsResultTableShown();
            },
            sGame);
        Once(
            "the standing's texts, then none",
            [&rSeen](cVelkorGamePC& rApp)
            {
                rSeen.m_aTexts = played::DrawnTexts(rApp);
                played::HideTexts(rApp, true);
            },
            sGame + "_bare");
        Once("the texts again",
             [this](cVelkorGamePC& rApp)
             {
                 played::HideTexts(rApp, false);
                 m_tClock.m_bHeld = false;
             });
    }
    // Every seated player's row: its rank and points as the client counts them, drawn on one
    // line, the rows from the top in rank order and readable; every player has points.
    void CheckStanding(const sGameSeen& rSeen)
    {
        SCOPED_TRACE(rSeen.m_sShot);
        EXPECT_TRUE(rSeen.m_bTableShown);
        const sStanding& tStanding = rSeen.m_tStanding;
        const std::filesystem::path sWith = m_tWalk.GetShot(rSeen.m_sShot);
        const std::filesystem::path sWithout = m_tWalk.GetShot(rSeen.m_sShot + "_bare");
        // The shot has the screen's size, the window stretched over it.
        const auto Contrast = [&](const played::sShotRect& r)
        {
            const played::sShotRect t = {
                r.m_iLeft * k_SCREEN_WIDTH / k_WIDTH, r.m_iTop * k_SCREEN_HEIGHT / k_HEIGHT,
                r.m_iRight * k_SCREEN_WIDTH / k_WIDTH, r.m_iBottom * k_SCREEN_HEIGHT / k_HEIGHT};
            return played::TextContrast(sWith, sWithout, t);
        };
        uint32_t uSeated = 0;
        std::vector<std::pair<uint32_t, int32_t>> aRowTops; // rank, top of its row
        std::vector<int32_t> aNameLefts, aPointsRights;
        for (uint32_t u = 0; u < k_PLAYERS; ++u)
        {
            if (!tStanding.m_abSeated[u])
                continue;
            ++uSeated;
            EXPECT_GE(tStanding.m_auPoints[u], 1u) << "player " << u;
            char aRank[16], aPoints[16];
            std::snprintf(aRank, sizeof aRank, "%u -", tStanding.m_auRanks[u]);
            std::snprintf(aPoints, sizeof aPoints, "%u", tStanding.m_auPoints[u]);
            const std::vector<played::sDrawnText> aRanks = Find(rSeen.m_aTexts, aRank);
            ASSERT_EQ(aRanks.size(), 1u) << "the rank \"" << aRank << "\" of player " << u;
            bool bPointsOnItsLine = false;
            for (const played::sDrawnText& r : Find(rSeen.m_aTexts, aPoints))
            {
                const bool bSameLine = std::abs(r.m_tRect.m_iTop - aRanks[0].m_tRect.m_iTop) <= 2;
                bPointsOnItsLine = bPointsOnItsLine ||
                                   (bSameLine && r.m_tRect.m_iLeft > aRanks[0].m_tRect.m_iLeft);
                if (bSameLine)
                {
                    EXPECT_GE(Contrast(r.m_tRect), k_MIN_CONTRAST) << "the points of player " << u;
                }
            }
            EXPECT_TRUE(bPointsOnItsLine)
                << "player " << u << "'s " << aPoints << " points beside \"" << aRank << "\"";
            EXPECT_GE(Contrast(aRanks[0].m_tRect), k_MIN_CONTRAST) << aRank;
            aRowTops.push_back({tStanding.m_auRanks[u], aRanks[0].m_tRect.m_iTop});
            // The whole name between the rank and the points, the three in columns near each
            // other, the row centred in the view.
            const played::sShotRect& rRank = aRanks[0].m_tRect;
            const played::sDrawnText* pName = nullptr;
            for (const played::sDrawnText& r : rSeen.m_aTexts)
                if (Trimmed(r.m_sText) == Trimmed(tStanding.m_asNames[u]) &&
                    std::abs(r.m_tRect.m_iTop - rRank.m_iTop) <= 2)
                    pName = &r;
            const played::sDrawnText* pPoints = nullptr;
            for (const played::sDrawnText& r : rSeen.m_aTexts)
                if (Trimmed(r.m_sText) == aPoints && std::abs(r.m_tRect.m_iTop - rRank.m_iTop) <= 2 &&
                    r.m_tRect.m_iLeft > rRank.m_iLeft)
                    pPoints = &r;
            ASSERT_NE(pName, nullptr) << "the name \"" << tStanding.m_asNames[u] << "\" beside \"" << aRank << "\"";
            ASSERT_NE(pPoints, nullptr);
            EXPECT_GE(pName->m_tRect.m_iLeft, rRank.m_iRight - 2) << tStanding.m_asNames[u];
            EXPECT_GT(pPoints->m_tRect.m_iLeft, pName->m_tRect.m_iRight) << tStanding.m_asNames[u];
            EXPECT_LE(pPoints->m_tRect.m_iLeft - pName->m_tRect.m_iRight, k_WIDTH / 4)
                << "the points near the name, player " << u;
            EXPECT_NEAR(rRank.m_iLeft + pPoints->m_tRect.m_iRight, k_WIDTH, 8)
                << "the row centred, player " << u;
            EXPECT_GE(Contrast(pName->m_tRect), k_MIN_CONTRAST) << tStanding.m_asNames[u];
            aNameLefts.push_back(pName->m_tRect.m_iLeft);
            aPointsRights.push_back(pPoints->m_tRect.m_iRight);
        }
        EXPECT_EQ(uSeated, k_PLAYERS) << "computer drivers fill the free seats";
        for (size_t i = 1; i < aNameLefts.size(); ++i)
        {
            EXPECT_NEAR(aNameLefts[i], aNameLefts[0], 2) << "the names in one column";
            EXPECT_NEAR(aPointsRights[i], aPointsRights[0], 2) << "the points in one column";
        }
        std::sort(aRowTops.begin(), aRowTops.end());
        for (size_t i = 1; i < aRowTops.size(); ++i)
            EXPECT_GT(aRowTops[i].second, aRowTops[i - 1].second)
                << "rank " << aRowTops[i].first << " below the one before";
    }
    void KeepShots(const std::vector<std::string>& aNames)
    {
        const char* pKeep = std::getenv("QUORVEL_KEEP_SHOTS"); // a folder to look at the shots in
        if (pKeep == nullptr || *pKeep == 0)
            return;
        std::error_code tError;
        std::filesystem::create_directories(pKeep, tError);
        for (const std::string& s : aNames)
            for (const std::string& sShot : {s, s + "_bare"})
                std::filesystem::copy_file(
                    m_tWalk.GetShot(sShot), std::filesystem::path(pKeep) / (sShot + ".bmp"),
                    std::filesystem::copy_options::overwrite_existing, tError);
    }

    cTestTempDir m_tDir;
    std::filesystem::path m_sUser = m_tDir.GetPath() / "user";
    played::cWalk m_tWalk{m_sUser, k_MAX_FRAMES};
    sClock m_tClock;
};

// The points each game gave, by the battle's rank-to-points rule, over the standing before it.
uint32_t PointsOfRank(uint32_t uRank)
{
    constexpr uint32_t k_aPOINTS[9] = {0, 10, 8, 6, 5, 4, 3, 2, 1};
    return uRank < 9 ? k_aPOINTS[uRank] : 0;
}
} // namespace

// The first two games of the series, the jump and the candy hunt, played to their standings.
TEST_F(cPlayedBattleTest, TheFirstTwoGamesEndOnTheStandingWithTheirPointsAdded)
{
    sGameSeen tJump, tCandies;
    int32_t iThirdRoom = -1, iBattleInThirdRoom = -1;
    uint32_t auPointsInThirdRoom[k_PLAYERS] = {};
    uint32_t auCandyRanks[k_PLAYERS] = {};

    Once("the test drives the clock and lists the drawn texts",
         [this](cVelkorGamePC& rApp)
         {
             m_tClock.m_dNow = rApp.GetGameLib()->GetEngines()->GetTime();
             rApp.GetGameLib()->GetEngines()->SetClock(&sClock::Read, &m_tClock);
             played::RecordTexts(rApp, true);
         });
    OpenEnglishParty();
    PlayToStanding("jump", tJump);
    Add(
        "Return continues to the candy hunt's waiting room",
        [](cVelkorGamePC& rApp) {
            return OnPage(k_PAGE_WAITING_ROOM)(rApp) &&
                   Params(rApp).m_eChallenge.Get() == k_CANDY_HUNT;
        },
        SDL_SCANCODE_RETURN);
    PlayToStanding("candies", tCandies);
    Once("the candy hunt's final ranks",
         [&auCandyRanks](cVelkorGamePC& rApp)
         {
             for (uint32_t u = 0; u < k_PLAYERS; ++u)
                 auCandyRanks[u] = static_cast<uint32_t>(
                     std::max(0, Client(rApp)->GetRaceRecord(u).m_iFinalRank));
         });
    Add(
        "Return continues to the third game's waiting room",
        [&iThirdRoom, &iBattleInThirdRoom, &auPointsInThirdRoom](cVelkorGamePC& rApp)
        {
            if (!OnPage(k_PAGE_WAITING_ROOM)(rApp) ||
                Params(rApp).m_eChallenge.Get() == k_CANDY_HUNT)
                return false;
            iThirdRoom = Params(rApp).m_eChallenge.Get();
            iBattleInThirdRoom = Params(rApp).m_iBattleSeries;
            for (uint32_t u = 0; u < k_PLAYERS; ++u)
                auPointsInThirdRoom[u] = Client(rApp)->GetDefiPoints(u);
            return true;
        },
        SDL_SCANCODE_RETURN);

    EXPECT_EQ(m_tWalk.Play(), 0) << "the program ends with 0";
    KeepShots({"jump", "candies", "candies_play"});
    ASSERT_EQ(m_tWalk.GetStuck(), "") << "the walk never got past this step";
    EXPECT_TRUE(m_tWalk.GetReports().m_aAsserts.empty()) << m_tWalk.GetReports().m_aAsserts.front();
    EXPECT_EQ(played::ErrorsBesidesSound(m_tWalk.GetReports()), "");

    EXPECT_EQ(tJump.m_iChallenge, k_JUMP);
    CheckStanding(tJump);
    EXPECT_EQ(tCandies.m_iChallenge, k_CANDY_HUNT);
    CheckStanding(tCandies);
    // Two teams: the candy display reads the own team's points against the other team's.
    {
        const std::vector<played::sDrawnText> aLabels = Find(tCandies.m_aPlayTexts, "SCORE");
        ASSERT_EQ(aLabels.size(), 1u);
        std::vector<played::sDrawnText> aRow;
        for (const played::sDrawnText& r : tCandies.m_aPlayTexts)
            if (std::abs(r.m_tRect.m_iTop - aLabels[0].m_tRect.m_iTop) <= 4 &&
                r.m_tRect.m_iLeft > aLabels[0].m_tRect.m_iLeft && r.m_tRect.m_iLeft < k_WIDTH / 2)
                aRow.push_back(r);
        std::sort(aRow.begin(), aRow.end(), [](const played::sDrawnText& a, const played::sDrawnText& b)
                  { return a.m_tRect.m_iLeft < b.m_tRect.m_iLeft; });
        std::vector<std::string> aShown;
        for (const played::sDrawnText& r : aRow)
            aShown.push_back(Trimmed(r.m_sText));
        EXPECT_GE(tCandies.m_uScoreMax, 1u);
        EXPECT_EQ(aShown, (std::vector<std::string>{"0", "-", "0"}));
    }
    EXPECT_EQ(iThirdRoom, k_GOLF) << "the battle's third game";
    EXPECT_EQ(iBattleInThirdRoom, k_ENGLISH_PARTY);
    for (uint32_t u = 0; u < k_PLAYERS; ++u)
    {
        EXPECT_GE(auCandyRanks[u], 1u)
            << "the candy hunt ends with every player ranked, player " << u;
        EXPECT_EQ(tCandies.m_tStanding.m_auPoints[u],
                  tJump.m_tStanding.m_auPoints[u] + PointsOfRank(auCandyRanks[u]))
            << "the candy hunt's points over the jump's, player " << u;
        EXPECT_EQ(auPointsInThirdRoom[u], tCandies.m_tStanding.m_auPoints[u])
            << "the points stay, player " << u;
    }
}

// The series' last game, the keep-away, played to the final standing; the four games before it
// are set in the client as they would have ended (its own battle results manager given each
// player's rank in each), and the series stepped on to its last game by the front end's own
// battle step. Continue then closes the series on the battle page.
TEST_F(cPlayedBattleTest, TheLastGameEndsOnTheSeriesStandingAndContinueClosesIt)
{
    sGameSeen tLast;
    int32_t iBattleAtEnd = -1;
    uint32_t auBefore[k_PLAYERS] = {}, auLastRanks[k_PLAYERS] = {},
             auPointsOnBattlePage[k_PLAYERS] = {};

    Once("the test drives the clock and lists the drawn texts",
         [this](cVelkorGamePC& rApp)
         {
             m_tClock.m_dNow = rApp.GetGameLib()->GetEngines()->GetTime();
             rApp.GetGameLib()->GetEngines()->SetClock(&sClock::Read, &m_tClock);
             played::RecordTexts(rApp, true);
         });
    OpenEnglishParty();
    Once("the first four games played: their ranks given, the series at its last game",
         [&auBefore](cVelkorGamePC& rApp)
         {
             // Ranks of players 0..7 in the four games: each game a rotation of 1..8.
             for (uint32_t uGame = 0; uGame < k_LAST_STEP; ++uGame)
                 for (uint32_t u = 0; u < k_PLAYERS; ++u)
                     Client(rApp)->SFLB__ManageDefiResults(int32_t(u),
                                                           (u + 3 * uGame) % k_PLAYERS + 1);
             for (uint32_t u = 0; u < k_PLAYERS; ++u)
                 auBefore[u] = Client(rApp)->GetDefiPoints(u);
             sGameParams& rParams =
                 rApp.GetGameLib()->GetEngines()->GetDataBank()->GetLocalGameParams();
             while (rParams.m_uDefiChallengeIndex < k_LAST_STEP)
                 cMenuIngame::StepBattle(rApp.GetGameLib()->GetEngines(), rParams);
             rApp.GetGameLib()->GetLooper()->PostGameParams(rParams);
             rApp.GetGameLib()->GetLooper()->GetOffgame()->ShowPage(k_PAGE_WAITING_ROOM);
         });
    Add("the last game's waiting room",
        [](cVelkorGamePC& rApp) {
            return OnPage(k_PAGE_WAITING_ROOM)(rApp) &&
                   Params(rApp).m_eChallenge.Get() == k_KEEP_AWAY;
        });
    PlayToStanding("keepaway", tLast);
    Once("the last game's final ranks",
         [&auLastRanks](cVelkorGamePC& rApp)
         {
             for (uint32_t u = 0; u < k_PLAYERS; ++u)
                 auLastRanks[u] = static_cast<uint32_t>(
                     std::max(0, Client(rApp)->GetRaceRecord(u).m_iFinalRank));
         });
    Add(
        "Return closes the series on the battle page",
        [&iBattleAtEnd, &auPointsOnBattlePage](cVelkorGamePC& rApp)
        {
            if (!OnPage(k_PAGE_BATTLE)(rApp))
                return false;
            iBattleAtEnd = Params(rApp).m_iBattleSeries;
            for (uint32_t u = 0; u < k_PLAYERS; ++u)
                auPointsOnBattlePage[u] = Client(rApp)->GetDefiPoints(u);
            return true;
        },
        SDL_SCANCODE_RETURN);

    EXPECT_EQ(m_tWalk.Play(), 0) << "the program ends with 0";
    KeepShots({"keepaway"});
    ASSERT_EQ(m_tWalk.GetStuck(), "") << "the walk never got past this step";
    EXPECT_TRUE(m_tWalk.GetReports().m_aAsserts.empty()) << m_tWalk.GetReports().m_aAsserts.front();
    EXPECT_EQ(played::ErrorsBesidesSound(m_tWalk.GetReports()), "");

    EXPECT_EQ(tLast.m_iChallenge, k_KEEP_AWAY);
    CheckStanding(tLast);
    EXPECT_EQ(iBattleAtEnd, k_ENGLISH_PARTY);
    for (uint32_t u = 0; u < k_PLAYERS; ++u)
    {
        EXPECT_GE(auBefore[u], 4u) << "four games played, player " << u;
        EXPECT_GE(auLastRanks[u], 1u) << "player " << u;
        EXPECT_EQ(tLast.m_tStanding.m_auPoints[u], auBefore[u] + PointsOfRank(auLastRanks[u]))
            << "the last game's points over the series', player " << u;
        EXPECT_EQ(auPointsOnBattlePage[u], tLast.m_tStanding.m_auPoints[u]) << "player " << u;
    }
}
