#include "cclientsim.h"

#include <gtest/gtest.h>

#include <string>

#include "cachievementmanager.h"
#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cgamelib.h"
#include "cnet.h"
#include "cresidentcar.h"
#include "cworldaccess.h"
#include "ciniloader.h"
#include "clooper.h"
#include "coreservices.h"
#include "corderinbox.h"
#include "databanktestfiles.h"
#include "lcmemorymanager.h"
#include "netloopback.h"
#include "slevelinfo.h"
#include "screationorders.h"
#include "sorder.h"
#include <cstring>
#include "testmodeldevice.h"
#include "testtempdir.h"
#include "serversimfixture.h"
#include "steam_api.h"

// The score formulas of every group of challenges, with values worked out by hand and the
// zero divisors of level data.
TEST(cClientSim, ChampionshipScorePerChallengeAndItsBounds)
{
    cTestCoreServices tCore;
    using sIn = cClientSim::sScoreInputs;
    auto In = [](double tTime, int32_t iScore, uint32_t uMax, int32_t iOpponent, int32_t iRank,
                 int32_t iPlayers, float fAdvancement)
    {
        sIn s;
        s.m_tTime = tTime;
        s.m_iScore = iScore;
        s.m_uScoreMax = uMax;
        s.m_iOpponentScore = iOpponent;
        s.m_iFinalRank = iRank;
        s.m_iRecommendedPlayers = iPlayers;
        s.m_fAdvancement = fAdvancement;
        return s;
    };
    struct sCase
    {
        const char* m_pName;
        int32_t m_eChallenge;
        sIn m_sIn;
        float m_fExpected;
        bool m_bZero;
        bool m_bBounded;
    };
    const float fPoolK = 5000.0f / 7.0f;
    const sCase aCases[] = {
        {"duel after 30 s", 6, In(30, 0, 0, 0, 1, 2, 0), 2500.0f, false, false},
        {"keep-away after 90 s", 13, In(90, 0, 0, 0, 1, 2, 0), 4000.0f, false, false},
        {"keep-away past 90 s", 13, In(300, 0, 0, 0, 1, 2, 0), 5000.0f, false, false},
        {"day race after 1000 s", 4, In(1000, 0, 0, 0, 1, 2, 0), 0.0f, false, false},
        {"day race after 450 s", 4, In(450, 0, 0, 0, 1, 2, 0), 2500.0f, false, false},
        {"pool: score against the opponent", 1, In(450, 3, 3, 1, 1, 2, 0), 5.5f * fPoolK, false,
         false},
        {"bowling: score over the maximum", 8, In(900, 9, 9, 0, 1, 2, 0), 4500.0f, false, false},
        {"bowling: no maximum counts as one", 8, In(900, 0, 0, 0, 1, 2, 0), 0.0f, false, false},
        {"cops: advancement and time", 5, In(0, 0, 0, 0, 1, 2, 0.5f), 3000.0f, false, false},
        {"race: second of four at 450 s", 0, In(450, 0, 0, 0, 2, 4, 0), 3125.0f, false, false},
        {"race: no recommended players", 0, In(450, 0, 0, 0, 2, 0, 0), 0.0f, true, false},
        {"race: a rank of 0 is beyond the bound", 23, In(0, 0, 0, 0, 0, 4, 0), 5000.0f, false, true},
        {"race: a rank past the players is below it", 44, In(900, 0, 0, 0, 8, 4, 0), 0.0f, false,
         true},
        {"bobsleigh has no score", 45, In(0, 5, 5, 0, 1, 8, 1.0f), 0.0f, false, false},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        tCore.ClearReports();
        bool bZero = !r.m_bZero;
        EXPECT_NEAR(cClientSim::ComputeChampionshipScore(r.m_eChallenge, r.m_sIn, bZero),
                    r.m_fExpected, 0.01f);
        EXPECT_EQ(bZero, r.m_bZero);
        EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ASSERT), r.m_bBounded ? 1 : 0)
            << tCore.DescribeReports();
    }
}

TEST(cClientSim, BattlePointsAndSoloBests)
{
    cTestCoreServices tCore;
    cClientSim* pClient = LC_NEW(cClientSim)();
    for (uint32_t uRank : {1u, 1u, 3u})
    {
        EXPECT_EQ(pClient->SFLB__ManageDefiResults(2, uRank), uRank) << "the rank is returned";
    }
    pClient->SFLB__ManageDefiResults(5, 9);
    EXPECT_EQ(pClient->GetDefiPoints(2), 26u);
    EXPECT_EQ(pClient->GetDefiPoints(5), 0u) << "rank 9 scores nothing";
    pClient->ResetDefiPoints();
    EXPECT_EQ(pClient->GetDefiPoints(2), 0u);
    LC_DELETE(pClient);

    struct sCase
    {
        const char* m_pName;
        float m_afBest[3];
        float m_fValue;
        bool m_bBigger;
        bool m_bStore;
        uint32_t m_uRank;
        float m_afAfter[3];
    };
    const sCase aCases[] = {
        {"bigger is better, second", {50, 40, 30}, 45, true, true, 1, {50, 45, 40}},
        {"bigger is better, a tie takes the place", {50, 40, 30}, 50, true, true, 0, {50, 50, 40}},
        {"bigger is better, none", {50, 40, 30}, 20, true, true, 3, {50, 40, 30}},
        {"smaller is better, first", {60, 70, 80}, 55, false, true, 0, {55, 60, 70}},
        {"smaller is better, third", {60, 70, 80}, 75, false, true, 2, {60, 70, 75}},
        {"a replay ranks and stores nothing", {60, 70, 80}, 55, false, false, 0, {60, 70, 80}},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        float afBest[3] = {r.m_afBest[0], r.m_afBest[1], r.m_afBest[2]};
        EXPECT_EQ(cClientSim::InsertBestValue(afBest, r.m_fValue, r.m_bBigger, r.m_bStore),
                  r.m_uRank);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(afBest[i], r.m_afAfter[i]) << "best " << i;
        }
    }
}

namespace
{
double SteppingClock(void* pContext)
{
    double& rNow = *static_cast<double*>(pContext);
    rNow += 0.01;
    return rNow;
}

// One pass of the game library on the sample data, with a championship layout of the test
// and a per-user folder of its own; local slot 0 plays player 0 in a championship game of
// FrBistroDayRace (time medals 60, 75, 90 s at the hardest difficulty).
class cClientSimResultsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CopySampleData();
        WriteTestFile("Bin/Settings/Championship.ini",
                      "[FrBistroDayRace]\nline=1\ncol=2\nDirectionRight=ukminigolfrace\n"
                      "unlockcondition1=2\nunlock1=UkMiniGolfJump\n"
                      "unlockcondition2=3\nunlock2=NoSuchChallenge\n"
                      "unlockcondition3=4\nunlock3=FrBistroPool\n"
                      "bonusunlockcondition1=2\nbonusunlock1=7\n"
                      "[UkMiniGolfRace]\nunlockcondition1=-1\nunlock1=FrBistroPool\n");
    }
    void TearDown() override { EndPass(); }

    cClientSim& StartPass()
    {
        EndPass();
        m_pGameLib = LC_NEW(cGameLib)();
        m_pGameLib->SetLauncher(E_LAUNCHER_PC);
        m_pGameLib->GetEngines()->SetClock(SteppingClock, &m_dNow);
        m_pGameLib->InitServices();
        m_tModels.SetAnyFileModel({CubePart(0.5f)});
        m_pGameLib->GetEngines()->GetGraph()->Init(m_pGameLib->GetEngines(), &m_tModels);
        return *m_pGameLib->GetLooper()->GetClientSim();
    }
    void EndPass()
    {
        if (m_pGameLib != nullptr)
        {
            m_pGameLib->Close();
            LC_DELETE(m_pGameLib);
        }
    }
    sPlayerProfile& Profile() { return m_pGameLib->GetEngines()->GetDataBank()->GetPlayerProfile(0); }
    // Player 0 in local slot 0, a championship game of the day race started.
    void StartChampionshipGame(cClientSim& rClient)
    {
        Profile().m_sPlayerInfo.m_iDifficulty = 3;
        sGameParams& rParams = m_pGameLib->GetEngines()->GetDataBank()->GetLocalGameParams();
        rParams.m_eChallenge = E_CHALLENGES(E_CHALLENGES::E_CHALLENGE_FRBISTRODAYRACE);
        rParams.m_sLevelName.AssignText("FrBistroDayRace");
        rParams.m_sRaceParams.m_iRaceStyle = E_RACESTYLE_RACE;
        rParams.sPlayers[0].m_sPlayerInfo.m_bActive = true;
        sOrderLocalPlayer* pLocal = NewOrderOf<sOrderLocalPlayer>(0);
        pLocal->m_iWorkstation = -1;
        pLocal->m_iLocalIndex = 0;
        pLocal->m_iPlayer = 0;
        pLocal->m_uComputerDriver = 0;
        rClient.ProcessOrder(pLocal);
        sOrderGameStart* pStart = NewOrderOf<sOrderGameStart>(0);
        pStart->m_uStart = 1;
        pStart->m_uChampionship = 1;
        rClient.ProcessOrder(pStart);
    }
    uint32_t FinishIn(cClientSim& rClient, double tTime)
    {
        rClient.RaceRecord(0).m_tTime = tTime;
        return rClient.SFLB__ManageChampionshipResults(0, 1);
    }

    cTestTempDir m_tDir;
    cTestUserHome m_tHome;
    cTestCoreServices m_tCore;
    cTestModelDevice m_tModels;
    cGameLib* m_pGameLib = nullptr;
    double m_dNow = 0.0;
};
} // namespace

TEST_F(cClientSimResultsTest, LayoutReadsUnlockListsAndDropsUnknownChallenges)
{
    cClientSim& rClient = StartPass();
    const sChampionshipLayout& rDay =
        rClient.GetChampionshipLayout(E_CHALLENGES::E_CHALLENGE_FRBISTRODAYRACE);
    EXPECT_EQ(rDay.m_iLine, 1);
    EXPECT_EQ(rDay.m_iColumn, 2);
    EXPECT_EQ(rDay.m_aeNeighbours[3], E_CHALLENGES::E_CHALLENGE_UKMINIGOLFRACE) << "any case";
    EXPECT_EQ(rDay.m_aeNeighbours[0], 46) << "a missing neighbour is none";
    ASSERT_EQ(rDay.m_asUnlocks.GetSize(), 2u) << "the entry naming no challenge is dropped";
    EXPECT_EQ(rDay.m_asUnlocks[0].m_eChallenge, E_CHALLENGES::E_CHALLENGE_UKMINIGOLFJUMP);
    EXPECT_EQ(rDay.m_asUnlocks[1].m_eChallenge, E_CHALLENGES::E_CHALLENGE_FRBISTROPOOL);
    EXPECT_EQ(rDay.m_asUnlocks[1].m_iCondition, 4);
    ASSERT_EQ(rDay.m_asBonusUnlocks.GetSize(), 1u);
    EXPECT_EQ(rDay.m_asBonusUnlocks[0].m_iBonus, 7);
    EXPECT_EQ(rClient.GetChampionshipLayout(E_CHALLENGES::E_CHALLENGE_UKMINIGOLFRACE)
                  .m_asUnlocks.GetSize(),
              0u)
        << "a condition of -1 ends the list";
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "NoSuchChallenge") ||
                m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "unlock2"))
        << m_tCore.DescribeReports();
}

// A silver medal opens the layout's challenges and bonus when the player continues; the
// profile keeps them after a restart. A worse result later changes nothing.
TEST_F(cClientSimResultsTest, MedalsAndUnlocksReachTheProfileAndSurviveARestart)
{
    cClientSim& rClient = StartPass();
    StartChampionshipGame(rClient);
    const sChallengeInitInfos& rInfos = rClient.GetChallengeInfos().m_asInitInfos;
    EXPECT_EQ(rInfos.m_eChampionType, E_CHAMPION_TYPES::E_CHAMPION_TYPE_TIME);
    EXPECT_FLOAT_EQ(rInfos.m_afMedalThresholds[1], 75.0f);
    ASSERT_EQ(Profile().m_aiChallenges[E_CHALLENGES::E_CHALLENGE_UKMINIGOLFJUMP], 0);
    ASSERT_EQ(Profile().m_aiBonus[7], 0);

    EXPECT_EQ(FinishIn(rClient, 70.0), 2u) << "silver";
    EXPECT_EQ(Profile().m_aiChallenges[E_CHALLENGES::E_CHALLENGE_FRBISTRODAYRACE], 3);
    EXPECT_EQ(Profile().m_aiChallenges[E_CHALLENGES::E_CHALLENGE_UKMINIGOLFJUMP], 0)
        << "unlocks wait for the player to continue";
    EXPECT_EQ(rClient.GetPendingUnlocks().GetSize(), 3u);
    EXPECT_EQ(rClient.GetChampionshipResults().m_aeUnlockedChallenges.GetSize(), 2u);
    EXPECT_GT(rClient.GetChampionshipResults().m_fScore, 0.0f);
    rClient.FlushPendingUnlocks();
    EXPECT_EQ(rClient.GetPendingUnlocks().GetSize(), 0u);

    EXPECT_EQ(FinishIn(rClient, 120.0), 4u) << "no medal";
    EXPECT_EQ(rClient.GetPendingUnlocks().GetSize(), 0u) << "nothing unlocked without a medal";
    EXPECT_EQ(FinishIn(rClient, 85.0), 3u) << "bronze";
    rClient.FlushPendingUnlocks();

    cClientSim& rAgain = StartPass();
    (void)rAgain;
    EXPECT_EQ(Profile().m_aiChallenges[E_CHALLENGES::E_CHALLENGE_FRBISTRODAYRACE], 3)
        << "a bronze after a silver keeps the silver";
    EXPECT_EQ(Profile().m_aiChallenges[E_CHALLENGES::E_CHALLENGE_UKMINIGOLFJUMP], 1);
    EXPECT_EQ(Profile().m_aiChallenges[E_CHALLENGES::E_CHALLENGE_FRBISTROPOOL], 1);
    EXPECT_EQ(Profile().m_aiBonus[7], 1);
}

// The medal of the result counts for the fixed unlocks: with 29 golds, no medal opens nothing,
// and the gold that makes 30 opens the bobsleigh with that same result, saved at once. The
// medal's own list also names the bobsleigh: it is listed once and not queued again.
TEST_F(cClientSimResultsTest, TheMedalThatCompletesTheFixedCountOpensItsChallengeAtOnce)
{
    WriteTestFile("Bin/Settings/Championship.ini",
                  "[FrBistroDayRace]\nunlockcondition1=2\nunlock1=UkMiniGolfJump\n"
                  "unlockcondition2=4\nunlock2=ANT_Bobsleigh\n");
    cClientSim& rClient = StartPass();
    StartChampionshipGame(rClient);
    for (int32_t i = 20; i < 45; ++i)
    {
        Profile().m_aiChallenges[i] = 4; // 25 golds, the required GerBalRace among them
    }
    for (int32_t i : {0, 1, 2, 3})
    {
        Profile().m_aiChallenges[i] = 4; // 29
    }
    ASSERT_EQ(Profile().m_aiChallenges[E_CHALLENGES::E_CHALLENGE_ANT_BOBSLEIGH], 0);
    const auto Listed = [&rClient](int32_t eChallenge)
    {
        const lcArray<int32_t>& r = rClient.GetChampionshipResults().m_aeUnlockedChallenges;
        uint32_t uCount = 0;
        for (uint32_t u = 0; u < r.GetSize(); ++u)
        {
            uCount += r[u] == eChallenge ? 1 : 0;
        }
        return uCount;
    };
    const auto Queued = [&rClient](int32_t eChallenge)
    {
        const lcArray<sPendingUnlock>& r = rClient.GetPendingUnlocks();
        uint32_t uCount = 0;
        for (uint32_t u = 0; u < r.GetSize(); ++u)
        {
            uCount += r[u].m_iId == eChallenge ? 1 : 0;
        }
        return uCount;
    };
    EXPECT_EQ(FinishIn(rClient, 120.0), 4u) << "no medal: still 29 golds";
    EXPECT_EQ(Profile().m_aiChallenges[E_CHALLENGES::E_CHALLENGE_ANT_BOBSLEIGH], 0);
    EXPECT_EQ(Listed(E_CHALLENGES::E_CHALLENGE_ANT_BOBSLEIGH), 0u);

    EXPECT_EQ(FinishIn(rClient, 50.0), 1u) << "gold, the thirtieth";
    EXPECT_EQ(Profile().m_aiChallenges[E_CHALLENGES::E_CHALLENGE_FRBISTRODAYRACE], 4);
    EXPECT_EQ(Profile().m_aiChallenges[E_CHALLENGES::E_CHALLENGE_ANT_BOBSLEIGH], 1)
        << "opened by this result";
    EXPECT_EQ(Listed(E_CHALLENGES::E_CHALLENGE_ANT_BOBSLEIGH), 1u);
    EXPECT_EQ(Queued(E_CHALLENGES::E_CHALLENGE_ANT_BOBSLEIGH), 0u);
    StartPass();
    EXPECT_EQ(Profile().m_aiChallenges[E_CHALLENGES::E_CHALLENGE_ANT_BOBSLEIGH], 1)
        << "saved at once, without a flush";
}

// A challenge that a fixed unlock opens and that the medal's unlock list also names is opened
// once: listed once in the panel, and not queued again for the continue button.
TEST_F(cClientSimResultsTest, AChallengeOpenedByAFixedUnlockIsListedOnceAndNotQueued)
{
    WriteTestFile("Bin/Settings/Championship.ini",
                  "[FrBistroDayRace]\nunlockcondition1=2\nunlock1=ANT_Race\n"
                  "unlockcondition2=2\nunlock2=UkMiniGolfJump\n");
    cClientSim& rClient = StartPass();
    StartChampionshipGame(rClient);
    for (int32_t i = 20; i < 40; ++i)
    {
        Profile().m_aiChallenges[i] = 3; // 20 silvers, the required GerBalCleanTable among them
    }
    Profile().m_aiChallenges[E_CHALLENGES::E_CHALLENGE_FRBISTROPOOL] = 0; // no water escape
    ASSERT_EQ(Profile().m_aiChallenges[E_CHALLENGES::E_CHALLENGE_ANT_RACE], 0);
    EXPECT_EQ(FinishIn(rClient, 50.0), 1u) << "gold";
    EXPECT_EQ(Profile().m_aiChallenges[E_CHALLENGES::E_CHALLENGE_ANT_RACE], 1);
    const lcArray<int32_t>& rListed = rClient.GetChampionshipResults().m_aeUnlockedChallenges;
    ASSERT_EQ(rListed.GetSize(), 2u);
    EXPECT_EQ(rListed[0], E_CHALLENGES::E_CHALLENGE_ANT_RACE);
    EXPECT_EQ(rListed[1], E_CHALLENGES::E_CHALLENGE_UKMINIGOLFJUMP);
    const lcArray<sPendingUnlock>& rQueued = rClient.GetPendingUnlocks();
    ASSERT_EQ(rQueued.GetSize(), 1u) << "only the list's other challenge waits";
    EXPECT_EQ(rQueued[0].m_iId, E_CHALLENGES::E_CHALLENGE_UKMINIGOLFJUMP);
}

// The best-time panel writes the level's kept results as times or as scores: the measure the
// mode ranks by, which a solo result is kept in (a score mode's 30 is no "00:30:00").
TEST_F(cClientSimResultsTest, TheKeptResultsTakeTheFormatOfTheModesRanking)
{
    struct sCase
    {
        const char* m_pName;
        int32_t m_eRanking;
        uint32_t m_uFormat;
    };
    const sCase aCases[] = {
        {"ranked by time", E_CHAMPION_TYPES::E_CHAMPION_TYPE_TIME, 0u},
        {"ranked by score", E_CHAMPION_TYPES::E_CHAMPION_TYPE_SCORE, 2u},
    };
    cClientSim& rClient = StartPass();
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        m_pGameLib->GetEngines()->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_sScoring
            .m_eRankingKind = E_CHAMPION_TYPES(r.m_eRanking);
        StartChampionshipGame(rClient);
        EXPECT_EQ(rClient.GetChallengeInfos().m_asInitInfos.m_uResultFormat, r.m_uFormat);
    }
}

TEST_F(cClientSimResultsTest, OnlyLocalSlotZeroAndKnownTypesMakeProgress)
{
    cClientSim& rClient = StartPass();
    StartChampionshipGame(rClient);
    EXPECT_EQ(rClient.SFLB__ManageChampionshipResults(3, 7), 7u) << "another player: unchanged";
    EXPECT_EQ(Profile().m_aiChallenges[E_CHALLENGES::E_CHALLENGE_FRBISTRODAYRACE], 1);
    // A level whose medal type is none: reported, and no medal at all (not a gold for the
    // largest value).
    WriteTestFile("Bin/Levels/FrBistroDayRace.dam",
                  "[base]\nRaceStyle=race\n[objectives]\nChampionship_medal_1=60\n"
                  "Championship_BiggerIsBetter=1\nChampionType=MAX\n");
    StartChampionshipGame(rClient);
    m_tCore.ClearReports();
    EXPECT_EQ(FinishIn(rClient, 1e9), 4u);
    EXPECT_EQ(Profile().m_aiChallenges[E_CHALLENGES::E_CHALLENGE_FRBISTRODAYRACE], 1);
    EXPECT_EQ(rClient.GetPendingUnlocks().GetSize(), 0u);
}

namespace
{
// A solo day race on the server of a main loop, with a per-user folder of its own for the
// platform's statistics; the finish arrives as the server sends it, an order to the car.
class cClientSimAchievementTest : public cServerSimFixture
{
protected:
    void SetUp() override
    {
        cServerSimFixture::SetUp();
        m_pClient = m_pLooper->GetClientSim();
        StartLocalDayRace();
        m_uCar = m_pClient->GetPlayerCarID(0);
    }
    void Validate(int32_t iKind, float fValue, float fValue2)
    {
        sOrderValidation* pOrder = NewOrderOf<sOrderValidation>(m_uCar);
        pOrder->m_iKind = iKind;
        pOrder->m_fValue = fValue;
        pOrder->m_fValue2 = fValue2;
        pOrder->m_uFlag = 0;
        m_pLooper->GetOrderInbox()->ReceiveOrder(pOrder);
    }
    void Finish(float fRank, float fTime)
    {
        sOrderPlayerState* pState = NewOrderOf<sOrderPlayerState>(0);
        pState->m_iPlayer = 0;
        pState->m_iState = 4;
        m_pLooper->GetOrderInbox()->ReceiveOrder(pState);
        Validate(7, fRank, fTime);
    }
    void SetState(int32_t ePlayer, int32_t iState)
    {
        sOrderPlayerState* pState = NewOrderOf<sOrderPlayerState>(0);
        pState->m_iPlayer = ePlayer;
        pState->m_iState = iState;
        m_pLooper->GetOrderInbox()->ReceiveOrder(pState);
    }
    // A race record with values of a race under way.
    void FillRecord(int32_t iFinalRank)
    {
        sRaceRecord& r = m_pClient->RaceRecord(0);
        r.m_iScore = 7;
        r.m_iLaps = 2;
        r.m_iJumpScore = 3;
        r.m_tTime = 42.0;
        r.m_tSecondTime = 40.0;
        r.m_iFinalRank = iFinalRank;
    }
    static bool Kept(const sRaceRecord& r)
    {
        return r.m_iScore == 7 && r.m_iLaps == 2 && r.m_iJumpScore == 3 && r.m_tTime == 42.0 &&
               r.m_tSecondTime == 40.0;
    }
    cResidentCar* Car() const
    {
        return dynamic_cast<cResidentCar*>(m_pLooper->GetWorldAccess()->GetResident(m_uCar));
    }
    static bool InStatistics(const char* pName)
    {
        bool bAchieved = false;
        return SteamUserStats()->GetAchievement(pName, &bAchieved) && bAchieved;
    }

    cTestUserHome m_tHome;
    cClientSim* m_pClient = nullptr;
    uint32_t m_uCar = 0;
};
} // namespace

// The day race finished in 70 s unlocks "ULTRAFASTFOOD": the result order feeds the rule, the
// finish of every human queues it, and continuing stores it in the statistics, once.
TEST_F(cClientSimAchievementTest, AchievementWonInPlayReachesTheStatistics)
{
    ASSERT_NE(m_uCar, 0u);
    ASSERT_FALSE(InStatistics("ULTRAFASTFOOD"));
    Validate(0, 0.0f, 0.0f); // go
    Advance(70.0);
    EXPECT_NEAR(m_pClient->GetElapsedTime(0), 70.0, 0.5) << "the race clock runs from the go";
    Finish(1.0f, 70.0f);
    EXPECT_EQ(m_pClient->GetRaceRecord(0).m_iFinalRank, 1);
    EXPECT_DOUBLE_EQ(m_pClient->GetRaceRecord(0).m_tTime, 70.0);
    const lcArray<sPendingUnlock>& rPending = m_pClient->GetPendingUnlocks();
    ASSERT_EQ(rPending.GetSize(), 1u);
    EXPECT_EQ(rPending[0].m_iKind, 0);
    EXPECT_EQ(rPending[0].m_iId, E_ACHIEVEMENTS::ULTRAFASTFOOD);
    EXPECT_FALSE(InStatistics("ULTRAFASTFOOD")) << "stored only when the player continues";

    m_pClient->FlushPendingUnlocks();
    EXPECT_TRUE(InStatistics("ULTRAFASTFOOD"));
    EXPECT_FALSE(InStatistics("HERO"));
    EXPECT_NE(ReadTestFile(m_tHome.UserFolder() / "Save/UserStats.ini").find("ULTRAFASTFOOD"), std::string::npos);
    EXPECT_EQ(m_pClient->GetPendingUnlocks().GetSize(), 0u);
    m_pClient->QueueAchievements();
    EXPECT_EQ(m_pClient->GetPendingUnlocks().GetSize(), 0u) << "held by the statistics already";
}

// A slow finish wins nothing; nothing reaches the statistics.
TEST_F(cClientSimAchievementTest, SlowFinishQueuesNothing)
{
    Validate(0, 0.0f, 0.0f);
    Finish(1.0f, 80.0f);
    EXPECT_EQ(m_pClient->GetPendingUnlocks().GetSize(), 0u);
    m_pClient->FlushPendingUnlocks();
    EXPECT_FALSE(InStatistics("ULTRAFASTFOOD"));
}

// Pause, then Restart: the server's reset puts the player back at the start, and the race clock
// runs from the go that follows it, not from the first go.
TEST_F(cClientSimAchievementTest, RestartRunsTheRaceClockFromTheNextGo)
{
    Validate(0, 0.0f, 0.0f);
    Advance(8.0);
    ASSERT_NEAR(m_pClient->GetElapsedTime(0), 8.0, 0.5);
    Post(NewRequest(sRequestGameReset(0)));
    EXPECT_EQ(m_pClient->GetElapsedTime(0), 0.0) << "waiting at the start again";
    Advance(3.0);
    Validate(0, 0.0f, 0.0f);
    Advance(5.0);
    EXPECT_NEAR(m_pClient->GetElapsedTime(0), 5.0, 0.5);
    Finish(1.0f, 5.0f);
    EXPECT_NEAR(m_pClient->GetRaceRecord(0).m_tTime, 5.0, 0.5);
}

// A car reset (a next throw) clears the finish flags, not the counts taken at the go: the human
// who finishes afterwards still closes the race and gets the continue menu.
TEST_F(cClientSimAchievementTest, CarResetKeepsTheFinishCountsOfTheGo)
{
    Validate(0, 0.0f, 0.0f);
    sOrderPlayerReset* pReset = NewOrderOf<sOrderPlayerReset>(m_uCar);
    pReset->m_uValue = 1;
    m_pLooper->GetOrderInbox()->ReceiveOrder(pReset);
    EXPECT_FALSE(m_pClient->IsContinueMenuShown());
    Finish(1.0f, 30.0f);
    EXPECT_TRUE(m_pClient->IsContinueMenuShown()) << "the only human has finished";
}

// A game start clears the battle points only outside a championship and at a battle's first
// challenge.
TEST_F(cClientSimAchievementTest, GameStartClearsTheBattlePointsOnlyAtAFreshBattle)
{
    struct sCase
    {
        int32_t m_iGameMode;
        uint32_t m_uDefiIndex;
        bool m_bCleared;
    };
    const sCase aCases[] = {{0, 0, true}, {0, 2, false}, {4, 0, false}, {4, 2, false}};
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(std::to_string(r.m_iGameMode) + "/" + std::to_string(r.m_uDefiIndex));
        m_pClient->ResetDefiPoints();
        m_pClient->SFLB__ManageDefiResults(0, 1);
        const uint32_t uPoints = m_pClient->GetDefiPoints(0);
        ASSERT_NE(uPoints, 0u);
        Params().m_iBattleSeries = r.m_iGameMode;
        Params().m_uDefiChallengeIndex = r.m_uDefiIndex;
        sOrderGameStart* pStart = NewOrderOf<sOrderGameStart>(0);
        pStart->m_uStart = 1;
        pStart->m_uChampionship = 0;
        m_pLooper->GetOrderInbox()->ReceiveOrder(pStart);
        EXPECT_EQ(m_pClient->GetDefiPoints(0), r.m_bCleared ? 0u : uPoints);
    }
}

// A primitive counting for the challenge marks the map with its team in golf, snooker and car
// ball; in clean-area and keep-away it belongs to no team.
TEST_F(cClientSimAchievementTest, InterestingPrimitivesKeepTheirTeamOnlyWhereTeamsPlay)
{
    struct sCase
    {
        int32_t m_iRaceStyle;
        uint32_t m_uOwner;
    };
    const uint32_t k_NONE = E_PLAYER_TEAMS::E_PLAYER_TEAM_NONE;
    const sCase aCases[] = {{E_RACESTYLE_GOLF, 2},      {E_RACESTYLE_SNOOKER, 2},
                            {E_RACESTYLE_CARBALL, 2},   {E_RACESTYLE_CLEANAREA, k_NONE},
                            {E_RACESTYLE_KEEPAWAY, k_NONE}};
    uint32_t uID = 900;
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_iRaceStyle);
        Params().m_sRaceParams.m_iRaceStyle = r.m_iRaceStyle;
        sOrderPrimitiveCreate* pCreate = NewOrderOf<sOrderPrimitiveCreate>(0);
        uint8_t* pBytes = reinterpret_cast<uint8_t*>(pCreate);
        const int32_t iID = static_cast<int32_t>(++uID), iTeam = 2, iRole = 5;
        std::memcpy(pBytes + 8, &iID, 4);
        std::memcpy(pBytes + 385, &iTeam, 4);
        std::memcpy(pBytes + 395, &iRole, 4);
        m_pClient->AddInterestingObject(pCreate);
        FreeOrder(pCreate);
        const auto& rObjects = m_pClient->GetChallengeInfos().m_auInterestingObjects;
        ASSERT_GT(rObjects.GetSize(), 0u);
        EXPECT_EQ(rObjects[rObjects.GetSize() - 1].m_uID, uID);
        EXPECT_EQ(rObjects[rObjects.GetSize() - 1].m_uOwner, r.m_uOwner);
    }
}

// The host's last human is lost in the race: his unfinished race counts for nothing, he is
// declared finished, and the humans' race closes as a finish would: the network result table
// is built (it lists him) and the achievements are queued.
TEST_F(cClientSimAchievementTest, LastHumanLostInTheRaceClosesTheRace)
{
    ASSERT_TRUE(HostOnFreePort(*m_pEngines->GetNet()));
    Validate(0, 0.0f, 0.0f); // go
    Advance(2.0);
    FillRecord(9);
    m_tCore.ClearReports();
    SetState(0, 5);
    const sRaceRecord& r = m_pClient->GetRaceRecord(0);
    EXPECT_EQ(r.m_iScore + r.m_iLaps + r.m_iJumpScore, 0);
    EXPECT_EQ(r.m_tTime, 0.0);
    EXPECT_EQ(r.m_tSecondTime, 0.0);
    EXPECT_EQ(r.m_iFinalRank, 9);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_LOG,
                                  "Player 0 declared finished because of disconnection"))
        << m_tCore.DescribeReports();
    ASSERT_EQ(m_pClient->GetNetworkResults().m_uCount, 1u) << "the result table is built";
    EXPECT_EQ(m_pClient->GetNetworkResults().m_asEntries[0].m_iFinalRank, 9);
    m_pEngines->GetNet()->SetStatus(E_NET_STATUS_SOLO);
}

// Lost before the go, or after his finish: the record stays and nobody is declared finished.
TEST_F(cClientSimAchievementTest, PlayerLostOutsideTheRaceKeepsHisRecord)
{
    ASSERT_TRUE(HostOnFreePort(*m_pEngines->GetNet()));
    FillRecord(9);
    SetState(0, 5);
    EXPECT_TRUE(Kept(m_pClient->GetRaceRecord(0))) << "before the go";
    SetState(0, 3);
    Validate(0, 0.0f, 0.0f);
    SetState(0, 4);
    FillRecord(1);
    m_tCore.ClearReports();
    SetState(0, 5);
    EXPECT_TRUE(Kept(m_pClient->GetRaceRecord(0))) << "after the finish";
    EXPECT_EQ(m_pClient->GetRaceRecord(0).m_iFinalRank, 1);
    EXPECT_FALSE(m_tCore.HasReport(E_ERRORCHANNEL_LOG, "declared finished"));
    EXPECT_EQ(m_pClient->GetNetworkResults().m_uCount, 0u);
    m_pEngines->GetNet()->SetStatus(E_NET_STATUS_SOLO);
}

// The finish of the last round turns the player's car to its finish camera; a finish that
// another round follows does not.
TEST_F(cClientSimAchievementTest, FinishOfTheLastRoundShowsTheFinishCamera)
{
    cResidentCar* pCar = Car();
    ASSERT_NE(pCar, nullptr);
    ASSERT_GT(pCar->GetCamera().GetPlayCameraCount(), 0u);
    Validate(0, 0.0f, 0.0f);
    const uint32_t uRounds = m_pClient->GetChallengeInfos().m_asInitInfos.m_uAttempts;
    if (uRounds > 1)
    {
        m_pClient->RaceRecord(0).m_iAttempts = 0;
        SetState(0, 4);
        EXPECT_FALSE(pCar->GetCamera().IsStandByEnabled()) << "another round follows";
        SetState(0, 3);
    }
    m_pClient->RaceRecord(0).m_iAttempts = uRounds > 0 ? static_cast<int32_t>(uRounds) - 1 : 5;
    EXPECT_FALSE(pCar->GetCamera().IsStandByEnabled());
    SetState(0, 4);
    EXPECT_TRUE(pCar->GetCamera().IsStandByEnabled()) << "rounds " << uRounds;
}

// The sample championship: every unlock names a challenge, and from the three challenges a
// new profile has open, the unlocks reach every challenge but the three the results open by
// their fixed rule; every level gives the formulas non-zero divisors.
TEST_F(cClientSimResultsTest, SampleChampionshipReachesEveryChallenge)
{
    std::filesystem::copy_file(SampleDataFolder() / "Bin/Settings/Championship.ini",
                               "Bin/Settings/Championship.ini",
                               std::filesystem::copy_options::overwrite_existing);
    m_tCore.ClearReports();
    cClientSim& rClient = StartPass();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_TRACE), 0) << m_tCore.DescribeReports();
    bool abOpen[46] = {};
    abOpen[4] = abOpen[12] = abOpen[15] = true;
    abOpen[40] = abOpen[41] = abOpen[45] = true; // the fixed rule's
    for (bool bChanged = true; bChanged;)
    {
        bChanged = false;
        for (uint32_t u = 0; u < 46; ++u)
        {
            const sChampionshipLayout& r = rClient.GetChampionshipLayout(u);
            for (uint32_t i = 0; i < r.m_asUnlocks.GetSize() && abOpen[u]; ++i)
            {
                bChanged |= !abOpen[r.m_asUnlocks[i].m_eChallenge];
                abOpen[r.m_asUnlocks[i].m_eChallenge] = true;
            }
        }
    }
    for (uint32_t u = 0; u < 46; ++u)
    {
        SCOPED_TRACE(GetChallengeName(static_cast<int32_t>(u)));
        EXPECT_TRUE(abOpen[u]);
        const sLevelRules& rRules =
            m_pGameLib->GetEngines()->GetLevelFileName(static_cast<int32_t>(u)).m_sRules;
        EXPECT_GE(rRules.m_iRecommendedPlayers, 1);
        EXPECT_GE(rRules.m_iRounds, 1);
        EXPECT_LT(rRules.m_eChampionType.Get(), 4);
    }
}

// The finish counts of a game do not reach the next: setting up the next game's players resets
// them.
TEST_F(cClientSimAchievementTest, TheNextGameStartsWithoutTheLastGamesFinishCounts)
{
    Validate(0, 0.0f, 0.0f);
    Finish(1.0f, 30.0f);
    ASSERT_EQ(m_pClient->GetPlayersFinished(), 1u);
    m_pLooper->SetupPlayers(1, 0);
    EXPECT_EQ(m_pClient->GetPlayersFinished(), 0u);
}
