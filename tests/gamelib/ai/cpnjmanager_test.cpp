#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "cchallengemanager.h"
#include "cchallengerace.h"
#include "cchallengeweakestlink.h"

#include "coreservices.h"
#include "cpnjroadmap.h"
#include "raceworld.h"
#include "testtempdir.h"

namespace
{
class cPNJManagerTest : public ::testing::Test
{
protected:
    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
};
} // namespace

// Seven computer drivers race three laps of the sample race level at each difficulty, with no
// window and on the race's own clock: each finishes within the time of three laps at 8 units a
// second (the sample cars reach about 15) and none stands still for more than 5 s. With no
// human to wait for, the easier drivers slow down as they lead, so they finish later.
TEST_F(cPNJManagerTest, SevenDriversFinishThreeLapsAtEveryDifficulty)
{
    double adMeanFinish[4] = {};
    for (int32_t iDifficulty = 1; iDifficulty <= 3; ++iDifficulty)
    {
        SCOPED_TRACE(iDifficulty);
        cRaceWorld tRace("FrBistroDayRace", iDifficulty, 7, 3);
        ASSERT_TRUE(tRace.IsGraphWritten());
        ASSERT_GT(tRace.TotalLength(), 400.0f) << "the road of the level, start to finish";
        const double dLimit = 3.0 * tRace.TotalLength() / 8.0;
        tRace.RunUntilFinished(dLimit);
        ASSERT_EQ(tRace.Racers().size(), 7u);
        for (const cRaceWorld::sRacer& r : tRace.Racers())
        {
            SCOPED_TRACE(r.m_uPlayer);
            EXPECT_EQ(r.m_iLaps, 3);
            EXPECT_GT(r.m_dFinish, 0.0);
            EXPECT_LE(r.m_dFinish, dLimit);
            EXPECT_LE(r.m_dLongestStuck, 5.0);
            adMeanFinish[iDifficulty] += r.m_dFinish / 7.0;
        }
    }
    EXPECT_GT(adMeanFinish[1], adMeanFinish[2]) << "easy drivers slow down for the leaders";
    // Medium and hard drivers finish within a few seconds of each other, in an order that the
    // smallest change of the world (its player cameras) turns; both are ahead of easy ones.
    EXPECT_GT(adMeanFinish[1], adMeanFinish[3]) << "hard drivers beat easy ones";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// Seven computer drivers race three laps of the sample circuit, whose start line is also its
// finish, with its pick-ups in place. The road graph cannot lead from its last node back to its
// first; the drivers' road goes on over the line all the same, so within 40 units of the line the
// road keeps its full weight and no pick-up behind a car wins over it (before, the road scored 0
// in about half of those steps). Bonuses thrown between the cars make the order chaotic (a car
// thrown 30 units up is off the road and put back at its last gate), so the race is measured by
// every driver driving all three laps within twice the time of the whole road at 8 units a second
// (the sample cars reach about 15); the rules wait as long.
TEST_F(cPNJManagerTest, SevenDriversDriveThreeLapsOfTheCircuitPastItsPickUps)
{
    cRaceWorld::sMode sMode;
    sMode.m_fWinningParam = 3.0f;
    std::ifstream tIn(SampleDataFolder() / "Bin/Levels/FrArenaRace.ini");
    std::string sLine, sSection;
    uint32_t uPickUps = 0;
    while (std::getline(tIn, sLine))
    {
        if (!sLine.empty() && sLine[0] == '[')
        {
            // The straights under the grid: the test world's slab stands for them.
            sMode.m_sObjects += sSection.find("TrackStraight") == std::string::npos ? sSection : "";
            sSection.clear();
        }
        uPickUps += sLine.find("PickUpBonus") != std::string::npos ? 1 : 0;
        sSection += sLine + "\n";
    }
    sMode.m_sObjects += sSection;
    ASSERT_EQ(uPickUps, 4u);
    cRaceWorld tRace("FrArenaRace", 3, 7, 3, sMode);
    ASSERT_TRUE(tRace.IsGraphWritten());
    auto* pRules =
        dynamic_cast<cChallengeRace*>(tRace.Server()->GetChallengeManager()->GetChallenge());
    ASSERT_NE(pRules, nullptr);
    const lcArray<uint32_t>& rSequence = pRules->GetCheckpoints();
    ASSERT_EQ(rSequence.GetSize(), 5u) << "the line, three gates, the line";
    const uint32_t uToTheLine = rSequence.GetSize() - 1;
    const P3d vLine = tRace.Resident(rSequence[0])->GetMatrix().GetPosition();
    const lcArray<sPickUpBonusTimer>& rPickUps = pRules->GetPickUpBonusTimers();
    ASSERT_EQ(rPickUps.GetSize(), 4u);
    const double dLimit = 2.0 * 3.0 * tRace.TotalLength() / 8.0;
    tRace.Engines()->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_dTimeLimit = dLimit;
    tRace.RunUntilStart();
    auto AllDone = [&]()
    {
        for (const cRaceWorld::sRacer& r : tRace.Racers())
            if (pRules->GetLaps(r.m_uPlayer) < 3u)
                return false;
        return true;
    };
    uint32_t uTaken = 0;    // steps in which a pick-up was gone, waiting to come back
    uint32_t uNearLine = 0; // driver steps on the way to the line, near it
    uint32_t uRoadLost = 0; // of those, steps in which the road scored below its weight
    while (!AllDone() && tRace.RaceTime() < dLimit)
    {
        tRace.Step();
        for (uint32_t u = 0; u < rPickUps.GetSize(); ++u)
            uTaken += rPickUps[u].m_tDue < 1e30 ? 1 : 0;
        for (const cRaceWorld::sRacer& r : tRace.Racers())
        {
            const P3d vCar = tRace.Position(r);
            const P3d vToLine(vLine.x - vCar.x, 0.0f, vLine.z - vCar.z);
            const cPNJ* pDriver = tRace.Driver(r);
            if (pRules->GetNextCheckpoint(r.m_uPlayer) != uToTheLine || !pDriver->IsPlaying() ||
                lcMaths::fNorme(vToLine) > 40.0f)
                continue;
            ++uNearLine;
            const sAIMotivDatas& rRoad = pDriver->GetRoadMap()->GetMotivation(0);
            uRoadLost += rRoad.m_fScore < rRoad.m_fWeight ? 1 : 0;
        }
    }
    for (const cRaceWorld::sRacer& r : tRace.Racers())
    {
        SCOPED_TRACE(r.m_uPlayer);
        EXPECT_EQ(pRules->GetLaps(r.m_uPlayer), 3u) << "within " << dLimit << " s";
    }
    EXPECT_GT(uTaken, 0u) << "the drivers took pick-ups on their way";
    EXPECT_GT(uNearLine, 7u * 3u * 100u) << "each car came to the line three times";
    EXPECT_EQ(uRoadLost, 0u) << "of " << uNearLine << " steps near the line";
    // The drivers take the pick-ups and launch their bonuses, whose models the test world lacks.
    std::istringstream tReports(m_tCore.DescribeReports());
    std::string sReport;
    while (std::getline(tReports, sReport))
    {
        EXPECT_TRUE(sReport.rfind("[1]", 0) != 0 || sReport.find("Bonus/") != std::string::npos)
            << sReport;
    }
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// Four computer drivers play the sample weakest-link level, pick-ups and all, three laps: a driver
// goes out only in a step in which another crosses the lap line, and then only the last ones
// still driving; the first to drive every lap is ranked first; the others are ranked by when they
// went out, the last out second (who may have finished too, when his crossing left nobody behind).
// How many go out at which lap depends on the race: a leader who laps the others eliminates nobody,
// and bonuses thrown between the cars spread them.
TEST_F(cPNJManagerTest, WeakestLinkEliminatesTheLastDriverAtEachLap)
{
    cRaceWorld::sMode sMode;
    sMode.m_iRaceStyle = E_RACESTYLE_WEAKESTLINK;
    std::ifstream tIn(SampleDataFolder() / "Bin/Levels/FRA_Musee_Weakest.ini");
    sMode.m_sObjects.assign(std::istreambuf_iterator<char>(tIn), std::istreambuf_iterator<char>());
    cRaceWorld tRace("FRA_Musee_Weakest", 3, 4, 3, sMode);
    auto* pRules =
        dynamic_cast<cChallengeWeakestLink*>(tRace.Server()->GetChallengeManager()->GetChallenge());
    ASSERT_NE(pRules, nullptr);
    ASSERT_EQ(pRules->GetCheckpoints().GetSize(), 4u) << m_tCore.DescribeReports();
    tRace.RunUntilStart();
    EXPECT_EQ(pRules->GetLapsToDo(), 3u);
    cPlayerManager* pPlayers = tRace.Server()->GetPlayerManager();
    auto IsOut = [&](uint32_t e)
    { return pPlayers->GetPlayerData(e).m_iState == E_PLAYER_STATE_OUT; };
    double adOut[8] = {-1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0};
    uint32_t auLapsWhenOut[8] = {};
    uint32_t uEliminations = 0;
    for (uint32_t u = 0;
         u < 400.0 / cRaceWorld::k_STEP && pRules->GetStatus() != E_CHALLENGE_STATUS_FINISHED; ++u)
    {
        std::vector<uint32_t> aeBefore; // the positions before the step
        uint32_t uLapsBefore = 0;
        for (uint32_t k = 0; k < pRules->GetPositions().GetSize(); ++k)
        {
            aeBefore.push_back(pRules->GetPositions()[k]);
            uLapsBefore += pRules->GetLaps(pRules->GetPositions()[k]);
        }
        tRace.Step();
        uint32_t uLapsAfter = 0;
        for (const uint32_t e : aeBefore)
            uLapsAfter += pRules->GetLaps(e);
        for (size_t k = 0; k < aeBefore.size(); ++k)
        {
            const uint32_t e = aeBefore[k];
            if (adOut[e] >= 0.0 || !IsOut(e))
                continue;
            adOut[e] = tRace.RaceTime();
            auLapsWhenOut[e] = pRules->GetLaps(e);
            if (auLapsWhenOut[e] == 3u)
                continue; // finished
            SCOPED_TRACE(e);
            ++uEliminations;
            EXPECT_GT(uLapsAfter, uLapsBefore) << "out when another crossed the lap line";
            for (size_t j = k + 1; j < aeBefore.size(); ++j)
                EXPECT_TRUE(IsOut(aeBefore[j])) << "behind him " << aeBefore[j] << " drives on";
        }
    }
    ASSERT_EQ(pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED) << "one driver left in 400 s";
    const lcArray<uint32_t>& rPositions = pRules->GetPositions();
    ASSERT_EQ(rPositions.GetSize(), 4u);
    EXPECT_EQ(auLapsWhenOut[rPositions[0]], 3u) << "the winner drove every lap";
    EXPECT_GE(uEliminations, 2u);
    for (uint32_t u = 1; u < 4; ++u)
    {
        SCOPED_TRACE(u);
        const uint32_t e = rPositions[u];
        if (u > 1)
        {
            EXPECT_LE(adOut[e], adOut[rPositions[u - 1]]) << "the later out, the better ranked";
        }
        EXPECT_EQ(pRules->GetPlayerRank(e), u + 1);
    }
    // The drivers take the level's pick-ups, whose bonus models the test world lacks.
    std::istringstream tReports(m_tCore.DescribeReports());
    std::string sReport;
    while (std::getline(tReports, sReport))
    {
        EXPECT_TRUE(sReport.rfind("[1]", 0) != 0 || sReport.find("Bonus/") != std::string::npos)
            << sReport;
    }
}

// Under the manager's debug display each rendered frame queues every playing driver's line, one
// line per player below the other; with the display off no frame queues any.
TEST_F(cPNJManagerTest, TheDebugDisplayShowsEachPlayingDriversLine)
{
    cRaceWorld tRace("FrBistroDayRace", 2, 3, 1);
    tRace.RunUntilStart();
    cPNJManager* pManager = tRace.Server()->GetPNJManager();
    ASSERT_EQ(pManager->GetDriverCount(), 3u);
    ASSERT_FALSE(pManager->IsDebugDisplayOn()) << "off until switched on";
    std::vector<cTestModelDevice::sDrawnText>& rDrawn = tRace.Device().m_aDebugTexts;
    // The drivers' lines: at x 50 from y 650 on (other debug texts stand elsewhere).
    const auto DriverRows = [&]
    {
        std::vector<uint32_t> aRows;
        for (const cTestModelDevice::sDrawnText& r : rDrawn)
        {
            if (r.m_uX == 50u && r.m_uY >= 650u)
            {
                EXPECT_EQ(r.m_sText, "") << "the road map's line is empty";
                aRows.push_back(r.m_uY);
            }
        }
        std::sort(aRows.begin(), aRows.end());
        rDrawn.clear();
        return aRows;
    };
    const auto Frame = [&]
    {
        tRace.Step();
        tRace.Looper()->Tick();
    };
    Frame();
    Frame();
    EXPECT_TRUE(DriverRows().empty());

    pManager->SetDebugDisplay(true);
    Frame(); // the drivers queue their lines after this frame's overlays
    EXPECT_TRUE(DriverRows().empty());
    Frame();
    std::vector<uint32_t> aExpected;
    for (uint32_t u = 0; u < pManager->GetDriverCount(); ++u)
        aExpected.push_back(650u +
                            15u * static_cast<uint32_t>(pManager->GetDriver(u)->GetPlayer()));
    std::sort(aExpected.begin(), aExpected.end());
    EXPECT_EQ(DriverRows(), aExpected);

    pManager->SetDebugDisplay(false);
    Frame();
    DriverRows();
    Frame();
    EXPECT_TRUE(DriverRows().empty());
}
