// Games of the challenge modes played by computer drivers alone, with no window and on the
// race world's own clock: the drivers find the mode's objects through the server challenge's
// hit objects and drive into them until the mode's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "cchallenge.h"
#include "cchallengecarball.h"
#include "cchallengechase.h"
#include "cchallengegetthecandies.h"
#include "cchallengemanager.h"
#include "cchallengesnooker.h"
#include "cchallengetreasurehunt.h"
#include "coreservices.h"
#include "cengineodephysics.h"
#include "cpnjroadmap.h"
#include "cresidentcar.h"
#include "raceworld.h"
#include "slevelinfo.h"
#include "testtempdir.h"

namespace
{
std::string Object(const char* pName, const char* pFile, float fX, float fZ)
{
    return std::string("[") + pName + "]\nPosition=" + std::to_string(fX) + ",0," +
           std::to_string(fZ) + "\nDirectionAT=0,0,1\nDirectionUP=0,1,0\nFilename=\"" + pFile +
           "\"\n";
}

class cPNJModesTest : public ::testing::Test
{
protected:
    void TearDown() override { m_pWorld.reset(); }
    void Play(const char* pLevel, const cRaceWorld::sMode& rMode, uint32_t uDrivers)
    {
        m_pWorld = std::make_unique<cRaceWorld>(pLevel, 3, uDrivers, 1, rMode);
        m_pWorld->RunUntilStart();
    }
    cChallenge* Rules() const
    {
        return m_pWorld->Server()->GetChallengeManager()->GetChallenge();
    }
    // Steps until the challenge has finished or the game clock passes the limit (seconds).
    void RunUntilFinished(double dLimit)
    {
        for (uint32_t u = 0; u < dLimit / cRaceWorld::k_STEP &&
                             Rules()->GetStatus() != E_CHALLENGE_STATUS_FINISHED;
             ++u)
        {
            m_pWorld->Step();
        }
    }
    float TotalScore() const
    {
        float fTotal = 0.0f;
        for (const cRaceWorld::sRacer& r : m_pWorld->Racers())
        {
            fTotal += Rules()->GetPlayerScore(r.m_uPlayer);
        }
        return fTotal;
    }

    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
    std::unique_ptr<cRaceWorld> m_pWorld;
};
} // namespace

// Two drivers hunt three treasures: every treasure is found and the hunt ends.
TEST_F(cPNJModesTest, DriversFindEveryTreasure)
{
    cRaceWorld::sMode sMode;
    sMode.m_iRaceStyle = E_RACESTYLE_TREASUREHUNT;
    sMode.m_sObjects = Object("Area", "GameArea.ini", 0, 0) +
                       Object("T1", "Treasure.ini", 30, 20) +
                       Object("T2", "Treasure.ini", -30, 50) + Object("T3", "Treasure.ini", 0, 90);
    Play("UKStairsSpecial", sMode, 2);
    auto* pRules = dynamic_cast<cChallengeTreasureHunt*>(Rules());
    ASSERT_NE(pRules, nullptr);
    ASSERT_EQ(pRules->GetTreasures().GetSize(), 3u) << m_tCore.DescribeReports();
    RunUntilFinished(120.0);
    EXPECT_EQ(pRules->GetTreasuresLeft(), 0u);
    EXPECT_EQ(pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    EXPECT_EQ(TotalScore(), 3.0f) << "one point a treasure, each driver its own team";
    EXPECT_LT(m_pWorld->RaceTime(), 120.0);
}

// Two drivers of different teams play for candies until one holds the full set twice.
TEST_F(cPNJModesTest, DriversTakeCandySetsUntilTheWinningScore)
{
    cRaceWorld::sMode sMode;
    sMode.m_iRaceStyle = E_RACESTYLE_GETTHECANDIES;
    sMode.m_fWinningParam = 2.0f;
    sMode.m_sObjects = Object("Area", "GameArea.ini", 0, 0) + Object("C1", "Candy.ini", 20, 20) +
                       Object("C2", "Candy.ini", -20, 40);
    Play("UKStairsGetCandies", sMode, 2);
    auto* pRules = dynamic_cast<cChallengeGetTheCandies*>(Rules());
    ASSERT_NE(pRules, nullptr);
    ASSERT_EQ(pRules->GetCandies().GetSize(), 2u) << m_tCore.DescribeReports();
    RunUntilFinished(240.0);
    EXPECT_EQ(pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    const uint32_t eFirst = pRules->GetPositions()[0];
    EXPECT_EQ(pRules->GetPlayerScore(eFirst), 2.0f);
    EXPECT_LT(m_pWorld->RaceTime(), 240.0);
}

// A car-ball driver heads for the spot behind the ball from which a push sends it to the goal
// of its own team, whose members score there; a goal of another team draws it nowhere.
TEST_F(cPNJModesTest, ACarBallDriverAimsAtTheBallForItsTeamsGoal)
{
    for (const char* pOwner : {"Team8", "Team1"})
    {
        SCOPED_TRACE(pOwner);
        WriteTestFile("Bin/Descriptors/TeamGoal.ini",
                      std::string("[Goal]\nObjectType=goal\nFilename0=\"geometry/Goal.ldo\"\n"
                                  "Owner=") +
                          pOwner + "\nValidationBoxDownPoint=-6,0,-1\nValidationBoxUpPoint=6,4,1\n");
        cRaceWorld::sMode sMode;
        sMode.m_iRaceStyle = E_RACESTYLE_CARBALL;
        sMode.m_sObjects = Object("Area", "GameArea.ini", 0, 0) +
                           Object("B", "Ball.ini", 20, 10) + Object("G", "TeamGoal.ini", 0, 60);
        Play("FrBistroBabyFoot", sMode, 1);
        auto* pRules = dynamic_cast<cChallengeCarBall*>(Rules());
        ASSERT_NE(pRules, nullptr);
        ASSERT_EQ(pRules->GetGoals().GetSize(), 1u) << m_tCore.DescribeReports();
        cPNJRoadMap* pMap = m_pWorld->Driver(m_pWorld->Racers()[0])->GetRoadMap();
        pMap->EvaluateMotivations(m_pWorld->Engines()->GetEngineTime());
        const sAIMotivDatas* pBall = nullptr;
        for (uint32_t u = 0; u < pMap->GetMotivationCount(); ++u)
        {
            const std::string sName = pMap->GetMotivationName(u);
            pBall = sName == "Ball" ? &pMap->GetMotivation(u) : pBall;
        }
        ASSERT_NE(pBall, nullptr);
        if (std::string(pOwner) == "Team8")
        {
            EXPECT_GT(pBall->m_fScore, 0.0f);
            const P3d vBall =
                m_pWorld->Resident(pRules->GetBall().m_iObjID)->GetMatrix().GetPosition();
            EXPECT_LT(lcMaths::fNorme(pBall->m_vAimPoint - vBall), 0.01f) << "arrives at the ball";
        }
        else
        {
            EXPECT_LT(pBall->m_fScore, 0.0f) << "no goal of its team";
        }
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
        m_pWorld.reset();
    }
}

// A snooker driver heads behind a ball of its team for a pocket; a ball of another team draws it
// nowhere.
TEST_F(cPNJModesTest, ASnookerDriverAimsAtABallOfItsTeam)
{
    cRaceWorld::sMode sMode;
    sMode.m_iRaceStyle = E_RACESTYLE_SNOOKER;
    sMode.m_sObjects = Object("Area", "GameArea.ini", 0, 0) +
                       Object("B", "SnookerBall.ini", 20, 10) + Object("H", "Hole.ini", 0, 60);
    Play("FrBistroPool", sMode, 1);
    auto* pRules = dynamic_cast<cChallengeSnooker*>(Rules());
    ASSERT_NE(pRules, nullptr);
    ASSERT_EQ(pRules->GetBalls().GetSize(), 1u) << m_tCore.DescribeReports();
    ASSERT_NE(pRules->GetBalls()[0].m_iObjID, 0u);
    // One driver alone: the ball of the one-player column goes to team 1.
    ASSERT_EQ(pRules->GetBalls()[0].m_eOwner, 1u);
    cPNJRoadMap* pMap = m_pWorld->Driver(m_pWorld->Racers()[0])->GetRoadMap();
    sGameParams& rParams = m_pWorld->Engines()->GetDataBank()->GetLocalGameParams();
    for (int32_t iTeam : {1, 3})
    {
        SCOPED_TRACE(iTeam);
        rParams.sPlayers[7].m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(iTeam);
        pMap->EvaluateMotivations(m_pWorld->Engines()->GetEngineTime());
        const sAIMotivDatas* pBall = nullptr;
        for (uint32_t u = 0; u < pMap->GetMotivationCount(); ++u)
        {
            const std::string sName = pMap->GetMotivationName(u);
            pBall = sName == "Ball" ? &pMap->GetMotivation(u) : pBall;
        }
        ASSERT_NE(pBall, nullptr);
        if (iTeam == 1)
        {
            EXPECT_GT(pBall->m_fScore, 0.0f);
            const P3d vBall =
                m_pWorld->Resident(pRules->GetBalls()[0].m_iObjID)->GetMatrix().GetPosition();
            EXPECT_LT(lcMaths::fNorme(pBall->m_vAimPoint - vBall), 0.01f);
        }
        else
        {
            EXPECT_LT(pBall->m_fScore, 0.0f);
        }
    }
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

// A car-ball driver alone, starting away from the ball's line to the goal, comes round behind
// the ball and pushes it into the goal of its team: the goal counts and ends the game on the
// winning score of 1.
TEST_F(cPNJModesTest, ACarBallDriverScoresAGoal)
{
    WriteTestFile("Bin/Descriptors/TeamGoal.ini",
                  "[Goal]\nObjectType=goal\nFilename0=\"geometry/Goal.ldo\"\nOwner=Team8\n"
                  "ValidationBoxDownPoint=-6,0,-1\nValidationBoxUpPoint=6,4,1\n");
    cRaceWorld::sMode sMode;
    sMode.m_iRaceStyle = E_RACESTYLE_CARBALL;
    sMode.m_sObjects = Object("Area", "GameArea.ini", 0, 0) + Object("B", "Ball.ini", 20, 10) +
                       Object("G", "TeamGoal.ini", 0, 60);
    Play("FrBistroBabyFoot", sMode, 1);
    ASSERT_NE(dynamic_cast<cChallengeCarBall*>(Rules()), nullptr);
    RunUntilFinished(300.0);
    EXPECT_EQ(Rules()->GetPlayerScore(m_pWorld->Racers()[0].m_uPlayer), 1.0f);
    EXPECT_EQ(Rules()->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

// A snooker driver alone goes for the three balls of its team and pots one: the point counts
// and the ball leaves the table.
TEST_F(cPNJModesTest, ASnookerDriverPotsItsBall)
{
    WriteTestFile("Bin/Descriptors/TeamBall.ini",
                  "[Ball]\nObjectType=ball\nPrimitiveType=SPHERE\n"
                  "Filename=\"geometry/SnookerBall.ldo\"\nMass=5\nBounce=0.8\n"
                  "EnablePhysicAtStart=1\n1PGameOwner=Team8\n");
    WriteTestFile("Bin/Descriptors/Pocket.ini",
                  "[Pocket]\nObjectType=hole\nFilename0=\"geometry/Hole.ldo\"\n"
                  "ValidationBoxDownPoint=-3,-1,-3\nValidationBoxUpPoint=3,0.5,3\n");
    cRaceWorld::sMode sMode;
    sMode.m_iRaceStyle = E_RACESTYLE_SNOOKER;
    sMode.m_sObjects = Object("Area", "GameArea.ini", 0, 0) +
                       Object("B1", "TeamBall.ini", 10, 15) +
                       Object("B2", "TeamBall.ini", -10, 25) + Object("B3", "TeamBall.ini", 5, 35) +
                       Object("H", "Pocket.ini", 0, 50);
    Play("FrBistroPool", sMode, 1);
    auto* pRules = dynamic_cast<cChallengeSnooker*>(Rules());
    ASSERT_NE(pRules, nullptr);
    ASSERT_EQ(pRules->GetBalls().GetSize(), 3u) << m_tCore.DescribeReports();
    ASSERT_EQ(pRules->GetBalls()[0].m_eOwner, m_pWorld->Racers()[0].m_uPlayer) << "its team's";
    const uint32_t ePlayer = m_pWorld->Racers()[0].m_uPlayer;
    for (uint32_t u = 0; u < 300.0 / cRaceWorld::k_STEP && Rules()->GetPlayerScore(ePlayer) < 1.0f;
         ++u)
    {
        m_pWorld->Step();
    }
    EXPECT_EQ(Rules()->GetPlayerScore(ePlayer), 1.0f);
    uint32_t uOnTable = 0;
    for (uint32_t u = 0; u < 3; ++u)
    {
        uOnTable += pRules->GetBalls()[u].m_iObjID != 0 ? 1 : 0;
    }
    EXPECT_EQ(uOnTable, 2u) << "the potted ball is off the table";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

namespace
{
const sAIMotivDatas* FindMotivation(const cPNJRoadMap* pMap, const char* pName)
{
    for (uint32_t u = 0; u < pMap->GetMotivationCount(); ++u)
    {
        if (std::string(pMap->GetMotivationName(u)) == pName)
        {
            return &pMap->GetMotivation(u);
        }
    }
    return nullptr;
}
} // namespace

// A bonus pick-up on show ahead draws a racing driver that cares for pick-ups off the road, into
// it; once taken it is off show until its refill, and draws nobody.
TEST_F(cPNJModesTest, APickUpOnShowDrawsTheDriverUntilItIsTaken)
{
    cRaceWorld::sMode sMode;
    sMode.m_sObjects =
        Object("Area", "GameArea.ini", 0, 0) + Object("Box", "PickUpBonus.ini", 60, 30);
    Play("FrBistroDayRace", sMode, 1);
    ASSERT_EQ(Rules()->GetPickUpBonusTimers().GetSize(), 1u) << m_tCore.DescribeReports();
    const sPickUpBonusTimer& rTimer = Rules()->GetPickUpBonusTimers()[0];
    const cRaceWorld::sRacer& rDriver = m_pWorld->Racers()[0];
    m_pWorld->Place(rDriver, P3d(60.0f, 0.6f, 20.0f)); // 10 before it, heading for it
    cPNJRoadMap* pMap = m_pWorld->Driver(rDriver)->GetRoadMap();
    sIABalance sBalance = m_pWorld->Engines()->GetDataBank()->m_sIABalance;
    sBalance.RacePickUpMotivation = 20.0f * sBalance.BasicRoadMotivation;
    pMap->SetRaceStyle(E_RACESTYLE_RACE, 7, sBalance);
    pMap->EvaluateMotivations(m_pWorld->Engines()->GetEngineTime());
    const sAIMotivDatas* pPickUp = FindMotivation(pMap, "Pickup");
    const sAIMotivDatas* pRoad = FindMotivation(pMap, "Race");
    ASSERT_NE(pPickUp, nullptr);
    ASSERT_NE(pRoad, nullptr);
    const P3d vBox = m_pWorld->Resident(rTimer.m_uResidentID)->GetMatrix().GetPosition();
    EXPECT_GT(pPickUp->m_fScore, pRoad->m_fScore) << "near and straight ahead";
    EXPECT_LT(lcMaths::fNorme(pPickUp->m_vAimPoint - vBox), 0.01f);
    for (uint32_t u = 0; u < 500 && rTimer.m_tDue >= static_cast<double>(FLT_MAX); ++u)
    {
        m_pWorld->Step();
    }
    ASSERT_LT(rTimer.m_tDue, static_cast<double>(FLT_MAX)) << "the driver took it";
    pMap->EvaluateMotivations(m_pWorld->Engines()->GetEngineTime());
    EXPECT_LT(pPickUp->m_fScore, 0.0f) << "nothing on show";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

// In a chase the hunters go for the chased car and the chased driver does not; the chased one
// alone keeps out of the way of a hunter whose path crosses his ahead.
TEST_F(cPNJModesTest, HuntersGoForTheChasedCarWhichKeepsOutOfTheirWay)
{
    cRaceWorld::sMode sMode;
    sMode.m_iRaceStyle = E_RACESTYLE_CHASE;
    sMode.m_fWinningParam = 600.0f;
    sMode.m_sObjects = Object("Area", "GameArea.ini", 0, 0);
    Play("FrBistroDayRace", sMode, 3);
    auto* pRules = dynamic_cast<cChallengeChase*>(Rules());
    ASSERT_NE(pRules, nullptr);
    const uint32_t eChased = pRules->GetChased();
    ASSERT_LT(eChased, 8u);
    const cRaceWorld::sRacer* pChased = nullptr;
    const cRaceWorld::sRacer* pHunter = nullptr;
    for (const cRaceWorld::sRacer& r : m_pWorld->Racers())
    {
        (r.m_uPlayer == eChased ? pChased : pHunter) = &r;
    }
    ASSERT_NE(pChased, nullptr);
    // The chased car at rest, a hunter 30 ahead of it and 10 aside, crossing its way.
    const P3d P(0.0f, 0.6f, 0.0f);
    m_pWorld->Place(*pChased, P);
    m_pWorld->Place(*pHunter, P + P3d(10.0f, 0.0f, 30.0f));
    const auto SetVelocity = [this](const cRaceWorld::sRacer& r, const P3d& v) {
        cResidentCar* pCar = m_pWorld->Car(r);
        sPhysicObjectState s;
        m_pWorld->Engines()->GetPhysics()->GetPhysicObjectState(pCar->GetChassisID(), s);
        s.m_vLinearVelocity = v;
        m_pWorld->Engines()->SetPhysicObjectState(pCar->GetChassisID(), s);
        pCar->UpdateKinematics();
    };
    const P3d vSide = m_pWorld->Car(*pChased)->GetMatrix().GetRow(0);
    SetVelocity(*pHunter, vSide * -5.0f * (vSide.x > 0.0f ? 1.0f : -1.0f));
    SetVelocity(*pChased, m_pWorld->Car(*pChased)->GetMatrix().GetRow(2) * 10.0f);
    const double dNow = m_pWorld->Engines()->GetEngineTime();
    for (const cRaceWorld::sRacer& r : m_pWorld->Racers())
    {
        SCOPED_TRACE(r.m_uPlayer);
        cPNJRoadMap* pMap = m_pWorld->Driver(r)->GetRoadMap();
        pMap->EvaluateMotivations(dNow);
        const sAIMotivDatas* pAttack = FindMotivation(pMap, "Attack");
        const sAIMotivDatas* pAvoid = FindMotivation(pMap, "Avoid");
        ASSERT_NE(pAttack, nullptr);
        ASSERT_NE(pAvoid, nullptr);
        if (r.m_uPlayer == eChased)
        {
            EXPECT_EQ(pAttack->m_fScore, -1.0f) << "nobody to hunt";
            EXPECT_GT(pAvoid->m_fScore, 0.0f) << "a hunter crosses ahead";
        }
        else
        {
            EXPECT_GT(pAttack->m_fScore, 0.0f);
            EXPECT_LT(lcMaths::fNorme(pAttack->m_vAimPoint - m_pWorld->Position(*pChased)), 0.01f);
            EXPECT_EQ(pAvoid->m_fScore, -1.0f) << "hunters flee nobody";
        }
    }
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

// In the sample clean-area game a driver goes for one of the objects still to clean out of the
// area, each of which it can tell by its kind, without a report.
TEST_F(cPNJModesTest, ACleaningDriverGoesForAnObjectStillInTheArea)
{
    cRaceWorld::sMode sMode;
    sMode.m_iRaceStyle = E_RACESTYLE_CLEANAREA;
    std::ifstream tIn(SampleDataFolder() / "Bin/Levels/GerBalCleanTable.ini");
    sMode.m_sObjects.assign(std::istreambuf_iterator<char>(tIn), std::istreambuf_iterator<char>());
    Play("GerBalCleanTable", sMode, 1);
    ASSERT_GT(Rules()->GetHitObjectsNumber(), 0u) << m_tCore.DescribeReports();
    cPNJRoadMap* pMap = m_pWorld->Driver(m_pWorld->Racers()[0])->GetRoadMap();
    pMap->EvaluateMotivations(m_pWorld->Engines()->GetEngineTime());
    const sAIMotivDatas* pClean = FindMotivation(pMap, "Clean");
    ASSERT_NE(pClean, nullptr);
    EXPECT_GT(pClean->m_fScore, 0.0f);
    float fNearest = FLT_MAX;
    for (uint32_t u = 0; u < Rules()->GetHitObjectsNumber(); ++u)
    {
        uint32_t uObject = 0;
        Rules()->GetHitObject(uObject, u);
        const cResident* pObject = m_pWorld->Resident(uObject);
        if (pObject != nullptr)
        {
            fNearest = std::min(
                fNearest, lcMaths::fNorme(pClean->m_vAimPoint - pObject->GetMatrix().GetPosition()));
        }
    }
    EXPECT_LT(fNearest, 0.01f) << "aims at one of them";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

// The fallback towards a ball of the team is tried for each pocket: on a table without one the
// driver is drawn nowhere.
TEST_F(cPNJModesTest, ASnookerTableWithoutPocketsDrawsTheDriverNowhere)
{
    cRaceWorld::sMode sMode;
    sMode.m_iRaceStyle = E_RACESTYLE_SNOOKER;
    sMode.m_sObjects = Object("Area", "GameArea.ini", 0, 0) + Object("B", "SnookerBall.ini", 20, 10);
    Play("FrBistroPool", sMode, 1);
    auto* pRules = dynamic_cast<cChallengeSnooker*>(Rules());
    ASSERT_NE(pRules, nullptr);
    ASSERT_EQ(pRules->GetBalls().GetSize(), 1u) << m_tCore.DescribeReports();
    ASSERT_EQ(pRules->GetGoalsNumber(), 0u);
    cPNJRoadMap* pMap = m_pWorld->Driver(m_pWorld->Racers()[0])->GetRoadMap();
    m_pWorld->Engines()->GetDataBank()->GetLocalGameParams()
        .sPlayers[m_pWorld->Racers()[0].m_uPlayer]
        .m_sPlayerInfo.m_eTeam =
        E_PLAYER_TEAMS(pRules->GetBalls()[0].m_eOwner);
    pMap->EvaluateMotivations(m_pWorld->Engines()->GetEngineTime());
    const sAIMotivDatas* pBall = FindMotivation(pMap, "Ball");
    ASSERT_NE(pBall, nullptr);
    EXPECT_LT(pBall->m_fScore, 0.0f);
}
