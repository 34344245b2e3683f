#include "cchallengerace.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "cclientchallengedownhill.h"
#include "cclientroadanalyzer.h"
#include "cplayermanager.h"
#include "modefixture.h"
#include "sdroadgraphs.h"
#include "sourcetree.h"
#include "../ai/raceworld.h"

namespace
{
using cChallengeRaceTest = cRaceFixture;

// A race on a sample layout with the road graph the data builder makes from it.
class cSampleRaceTest : public cModeFixture
{
public:
    struct sLayout
    {
        const char* m_pFile;
        int32_t m_iStyle;
        uint32_t m_uLaps;
        uint32_t m_uGates; // the sequence: start, checkpoints, finish (a start-finish twice)
    };

protected:
    void WriteRoadGraph(const std::string& sObjectFile)
    {
        const std::string sLevel = sObjectFile.substr(0, sObjectFile.find('.'));
        std::vector<uint8_t> aGraph;
        std::string sError;
        const std::string sLevels = (SourceTree() / "tools/sampledata/data/Bin/Levels/").string();
        ASSERT_TRUE(sdRoadGraphs::Write(sLevels, sLevel, aGraph, sError)) << sError;
        WriteTestFile("Bin/Levels/" + sLevel + ".gra", std::string(aGraph.begin(), aGraph.end()));
    }
    // The client's step as far as the race records: the road analyser, then the records.
    int32_t TrackingMessage()
    {
        m_pLooper->GetClientSim()->GetRoadAnalyzer()->LocateAll();
        m_pLooper->GetClientSim()->UpdateRaceRecords();
        return m_pLooper->GetClientSim()->GetRaceRecord(0).m_iOffCourse;
    }
    void PlaceHeading(uint32_t uPlayer, const P3d& rPosition, const P3d& rAhead)
    {
        lgMatrix m;
        m.SetPosition(rPosition);
        m.SetRow(2, rAhead);
        m.SetRow(0, P3d(rAhead.z, 0.0f, -rAhead.x));
        SendPlace(Car(uPlayer)->GetResidentID(), m);
        m_pEngines->GetCollision()->ComputeCollisions();
        m_pServer->UpdateSimLoop();
    }
};

// The race layouts of the sample set: a lap race with start and finish apart, the one-lap sprint
// between walls, the one-way downhill run and the circuit whose start line is its finish.
const cSampleRaceTest::sLayout k_aRACE_LAYOUTS[] = {
    {"FrBistroDayRace.ini", E_RACESTYLE_RACE, 3, 4},
    {"FrBistroSprint.ini", E_RACESTYLE_RACE, 1, 4},
    {"UkStairsDownhill.ini", E_RACESTYLE_DOWNHILL, 1, 6},
    {"FrArenaRace.ini", E_RACESTYLE_RACE, 3, 5},
};

// A level object section: a descriptor at a position.
std::string Section(const char* pName, const char* pFile, float fZ)
{
    return std::string("[") + pName + "]\nPosition=0,0," + std::to_string(fZ) +
           "\nDirectionAT=0,0,1\nDirectionUP=0,1,0\nFilename=\"" + pFile + "\"\n";
}

float Distance(const P3d& a, const P3d& b)
{
    const P3d d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}
} // namespace

// The sample level lists Start, CP1, CP2, Finish: the sequence is that, and a lap ends at the
// finish, after which the start is expected again.
TEST_F(cChallengeRaceTest, ACarPlacedThroughEveryCheckpointFinishesItsLapsAndRanksFirst)
{
    StartRace(2, 2.0f);
    cChallengeRace* pRace = Race();
    ASSERT_NE(pRace, nullptr);
    const lcArray<uint32_t>& rSequence = pRace->GetCheckpoints();
    ASSERT_EQ(rSequence.GetSize(), 4u)
        << "start, two checkpoints, finish" << m_tCore.DescribeReports();
    EXPECT_EQ(rSequence[0], pRace->GetStartID());
    EXPECT_EQ(rSequence[3], pRace->GetFinishID());
    EXPECT_EQ(pRace->GetLapsToDo(), 2u);
    ASSERT_EQ(State(0), E_PLAYER_STATE_PLAYING);
    EXPECT_EQ(pRace->GetNextCheckpoint(0), 1u) << "the start counts as passed at the go";

    const double tStart = m_pServer->GetChallengeManager()->GetStartTime();
    for (uint32_t uLap = 0; uLap < 2; ++uLap)
    {
        SCOPED_TRACE(uLap);
        for (uint32_t c = uLap == 0 ? 1 : 0; c < 4; ++c)
        {
            Advance(0.5);
            Pass(0, rSequence[c]);
            EXPECT_EQ(pRace->GetNextCheckpoint(0), c < 3 ? c + 1 : 0u);
        }
        EXPECT_EQ(pRace->GetLaps(0), uLap + 1);
    }
    EXPECT_EQ(State(0), E_PLAYER_STATE_OUT) << "finished";
    EXPECT_EQ(pRace->GetStatus(), E_CHALLENGE_STATUS_RUNNING) << "the first finisher";
    EXPECT_NEAR(pRace->GetPlayerScore(0), m_pEngines->GetTime() - tStart, 1e-3);
    EXPECT_EQ(pRace->GetPlayerRank(0), 1u);
    EXPECT_EQ(pRace->GetPlayerRank(1), 2u);
    EXPECT_EQ(pRace->GetPositions()[0], 0u);

    Pass(0, rSequence[1]);
    EXPECT_EQ(pRace->GetNextCheckpoint(0), 0u) << "a finished car passes nothing";

    // The end delay runs from the first finish; then the rest are finished where they are.
    Advance(59.0);
    EXPECT_EQ(pRace->GetStatus(), E_CHALLENGE_STATUS_RUNNING);
    Advance(1.5);
    EXPECT_EQ(pRace->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    EXPECT_EQ(State(1), E_PLAYER_STATE_OUT);
    EXPECT_EQ(pRace->GetPlayerRank(1), 2u);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

TEST_F(cChallengeRaceTest, AMissedCheckpointIsReportedOnceAndTheRespawnIsAtTheLastOnePassed)
{
    StartRace(1, 1.0f);
    cChallengeRace* pRace = Race();
    const lcArray<uint32_t>& rSequence = pRace->GetCheckpoints();
    ASSERT_EQ(rSequence.GetSize(), 4u);

    Pass(0, rSequence[1]);
    ASSERT_EQ(pRace->GetNextCheckpoint(0), 2u);
    Park(0);
    Pass(0, rSequence[3]); // the finish, skipping CP2
    EXPECT_EQ(pRace->GetNextCheckpoint(0), 2u) << "not validated";
    EXPECT_EQ(pRace->GetLastWrongCheckpoint(0), rSequence[3]) << "the wrong-checkpoint notice";
    EXPECT_EQ(pRace->GetLaps(0), 0u);

    Pass(0, rSequence[1]);
    EXPECT_EQ(pRace->GetLastWrongCheckpoint(0), rSequence[3])
        << "driving back through the checkpoint just passed reports nothing";

    uint32_t uRespawn = 0;
    pRace->GetRespawnPoint(0, uRespawn);
    EXPECT_EQ(uRespawn, rSequence[1]) << "the checkpoint before the next expected one";
    Park(0);
    Post(NewRequest(sRequest47(0)));
    EXPECT_LT(Distance(Car(0)->GetMatrix().GetPosition(), CheckpointPosition(rSequence[1])), 15.0f)
        << "the car is put back at its respawn point";

    Pass(0, rSequence[2]);
    Pass(0, rSequence[3]);
    EXPECT_EQ(pRace->GetLaps(0), 1u);
    EXPECT_EQ(State(0), E_PLAYER_STATE_OUT);
}

// A level lists its track from any point: checkpoints found before the start come after those
// found behind it. A second start is not made.
TEST_F(cChallengeRaceTest, CheckpointsListedBeforeTheStartComeAfterThoseBehindIt)
{
    WriteTestFile("Bin/Levels/Order.ini",
                  Section("A", "Checkpoint.ini", 50.0f) + Section("S", "Start.ini", 0.0f) +
                      Section("B", "Checkpoint.ini", 100.0f) + Section("S2", "Start.ini", 120.0f) +
                      Section("F", "Finish.ini", 150.0f));
    m_pszLevel = "Order.ini";
    StartRace(1, 1.0f);
    cChallengeRace* pRace = Race();
    const lcArray<uint32_t>& rSequence = pRace->GetCheckpoints();
    ASSERT_EQ(rSequence.GetSize(), 4u) << m_tCore.DescribeReports();
    const float afZ[] = {0.0f, 100.0f, 50.0f, 150.0f};
    for (uint32_t u = 0; u < 4; ++u)
    {
        SCOPED_TRACE(u);
        EXPECT_EQ(CheckpointPosition(rSequence[u]).z, afZ[u]);
    }
    lcStringAlloc sError;
    EXPECT_TRUE(pRace->CheckValidity(sError));
    for (uint32_t c = 1; c < 4; ++c)
    {
        Pass(0, rSequence[c]);
    }
    EXPECT_EQ(State(0), E_PLAYER_STATE_OUT);
}

// A one-checkpoint circuit: start and finish are one resident, so after a lap the next
// expected checkpoint is that one again.
TEST_F(cChallengeRaceTest, AStartFinishAloneMakesACircuit)
{
    WriteTestFile("Bin/Levels/Circuit.ini", Section("SF", "StartFinish.ini", 0.0f));
    m_pszLevel = "Circuit.ini";
    StartRace(1, 3.0f);
    cChallengeRace* pRace = Race();
    const lcArray<uint32_t>& rSequence = pRace->GetCheckpoints();
    ASSERT_EQ(rSequence.GetSize(), 2u);
    EXPECT_EQ(rSequence[0], rSequence[1]);
    EXPECT_EQ(pRace->GetNextCheckpoint(0), 1u);
    for (uint32_t uLap = 1; uLap <= 3; ++uLap)
    {
        SCOPED_TRACE(uLap);
        Park(0);
        Advance(1.0);
        Pass(0, rSequence[0]);
        EXPECT_EQ(pRace->GetLaps(0), uLap);
        EXPECT_EQ(pRace->GetNextCheckpoint(0), 1u);
    }
    EXPECT_EQ(State(0), E_PLAYER_STATE_OUT);
}

TEST_F(cChallengeRaceTest, ALevelWithoutStartOrFinishIsNotValid)
{
    WriteTestFile("Bin/Levels/NoFinish.ini", Section("S", "Start.ini", 0.0f));
    m_pszLevel = "NoFinish.ini";
    StartRace(1, 1.0f);
    lcStringAlloc sError;
    EXPECT_FALSE(Race()->CheckValidity(sError));
    EXPECT_STREQ(sError.GetText(), "Missing finish checkpoint");
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "start or finish checkpoint is missing"))
        << m_tCore.DescribeReports();
}

// Each sample race layout makes the sequence its file lays out, and a car through its gates in
// that order drives every lap to the finish and wins, with nothing reported.
TEST_F(cSampleRaceTest, EveryRaceLayoutIsDrivenGateByGateToItsFinish)
{
    for (const sLayout& rLayout : k_aRACE_LAYOUTS)
    {
        SCOPED_TRACE(rLayout.m_pFile);
        TearDown();
        SetUp();
        StartMode(rLayout.m_iStyle, rLayout.m_pFile, 2, static_cast<float>(rLayout.m_uLaps));
        cChallengeRace* pRace = Race();
        ASSERT_NE(pRace, nullptr);
        EXPECT_EQ(dynamic_cast<cClientChallengeDownHill*>(Client()) != nullptr,
                  rLayout.m_iStyle == E_RACESTYLE_DOWNHILL)
            << "the downhill plays its own checkpoint sound";
        const lcArray<uint32_t>& rSequence = pRace->GetCheckpoints();
        ASSERT_EQ(rSequence.GetSize(), rLayout.m_uGates) << m_tCore.DescribeReports();
        const uint32_t uFirst = rSequence[0] == rSequence[rLayout.m_uGates - 1] ? 1 : 0;
        for (uint32_t uLap = 0; uLap < rLayout.m_uLaps; ++uLap)
        {
            SCOPED_TRACE(uLap);
            for (uint32_t c = uLap == 0 ? 1 : uFirst; c < rLayout.m_uGates; ++c)
            {
                Advance(2.0);
                Pass(0, rSequence[c]);
                Park(0);
            }
            EXPECT_EQ(pRace->GetLaps(0), uLap + 1);
        }
        EXPECT_EQ(State(0), E_PLAYER_STATE_OUT) << "finished";
        EXPECT_EQ(pRace->GetPlayerRank(0), 1u);
        EXPECT_EQ(pRace->GetLastWrongCheckpoint(0), 0u) << "no gate came out of order";
        ExpectNoReports();
    }
}

// On the road the other way round the race record carries the wrong-way notice, off the road the
// one of a car gone too far; a car lost for 4 s is put back at the last gate it passed, on the
// road again and heading on.
TEST_F(cSampleRaceTest, WrongWayAndOffTheRoadAreNoticedAndALostCarIsPutBackAtItsLastGate)
{
    m_pEngines->GetDataBank()->m_sOptions.m_bAutoRespawn = true;
    WriteRoadGraph("FrBistroDayRace.ini");
    m_pEngines->GetDataBank()->m_sWorldSettings.m_fRoadWidth = 30.0f; // the level's RoadWidth
    StartMode(E_RACESTYLE_RACE, "FrBistroDayRace.ini", 1, 3.0f);
    cChallengeRace* pRace = Race();
    ASSERT_NE(pRace, nullptr);
    const lcArray<uint32_t>& rSequence = pRace->GetCheckpoints();
    ASSERT_EQ(rSequence.GetSize(), 4u);
    // The road runs from the start (0, 0, 0) to CP1 (88, 0, 88), along to CP2 (-88, 0, 88) and
    // back down to the finish (0, 0, 20).
    const P3d vNorthEast(0.7071f, 0.0f, 0.7071f);
    PlaceHeading(0, P3d(30.0f, 1.0f, 30.0f), vNorthEast);
    EXPECT_EQ(TrackingMessage(), 0) << "on the road, the right way";
    PlaceHeading(0, P3d(30.0f, 1.0f, 30.0f), vNorthEast * -1.0f);
    EXPECT_EQ(TrackingMessage(), 1) << "on the road, the wrong way";
    PlaceHeading(0, P3d(-44.0f, 1.0f, 54.0f), P3d(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(TrackingMessage(), 1) << "heading up the last leg, which runs down";

    Pass(0, rSequence[1]);
    ASSERT_EQ(pRace->GetNextCheckpoint(0), 2u);
    const P3d vLost(190.0f, 1.0f, -190.0f);
    PlaceHeading(0, vLost, P3d(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(TrackingMessage(), 2) << "off the road";
    Advance(0.0); // the server finds it lost: its count starts now
    Advance(3.9);
    EXPECT_EQ(TrackingMessage(), 2);
    EXPECT_LT(Distance(Car(0)->GetMatrix().GetPosition(), vLost), 1.0f) << "not yet 4 s";
    Advance(0.2);
    const P3d vBack = Car(0)->GetMatrix().GetPosition();
    EXPECT_LT(Distance(vBack, CheckpointPosition(rSequence[1])), 15.0f)
        << "put back at CP1, the last gate passed: " << vBack.x << "," << vBack.y << "," << vBack.z;
    EXPECT_EQ(TrackingMessage(), 0) << "on the road again";
    EXPECT_EQ(pRace->GetNextCheckpoint(0), 2u) << "still on its way to CP2";
    ExpectNoReports();
}

// Seven computer drivers race the downhill on the road graph the builder makes from it, to the
// finish by the race rules' gates, within twice the time of its road at 8 units a second (the
// sample cars reach about 15; the grid's last rows wait for the road to clear). The straights
// stand for the slab the test world drives on; its model device has no bonus models.
TEST(cSampleRaceDrivers, SevenDriversFinishTheDownhill)
{
    cTestTempDir tDir;
    cTestCoreServices tCore;
    const cSampleRaceTest::sLayout& rLayout = k_aRACE_LAYOUTS[2];
    ASSERT_STREQ(rLayout.m_pFile, "UkStairsDownhill.ini");
    {
        const std::string sLevel =
            std::string(rLayout.m_pFile).substr(0, std::string(rLayout.m_pFile).find('.'));
        cRaceWorld::sMode sMode;
        sMode.m_iRaceStyle = rLayout.m_iStyle;
        sMode.m_fWinningParam = static_cast<float>(rLayout.m_uLaps);
        std::ifstream tIn(SampleDataFolder() / "Bin/Levels" / rLayout.m_pFile);
        std::string sLine, sSection;
        while (std::getline(tIn, sLine))
        {
            if (!sLine.empty() && sLine[0] == '[')
            {
                sMode.m_sObjects += sSection.find("TrackStraight") == std::string::npos &&
                                            sSection.find("PickUpBonus") == std::string::npos
                                        ? sSection
                                        : "";
                sSection.clear();
            }
            sSection += sLine + "\n";
        }
        sMode.m_sObjects += sSection;
        cRaceWorld tRace(sLevel.c_str(), 3, 7, rLayout.m_uLaps, sMode);
        ASSERT_TRUE(tRace.IsGraphWritten());
        auto* pRules =
            dynamic_cast<cChallengeRace*>(tRace.Server()->GetChallengeManager()->GetChallenge());
        ASSERT_NE(pRules, nullptr);
        ASSERT_EQ(pRules->GetCheckpoints().GetSize(), rLayout.m_uGates) << tCore.DescribeReports();
        const double dLimit = 2.0 * rLayout.m_uLaps * tRace.TotalLength() / 8.0;
        tRace.RunUntilStart();
        auto AllDone = [&]()
        {
            for (const cRaceWorld::sRacer& r : tRace.Racers())
                if (pRules->GetLaps(r.m_uPlayer) < rLayout.m_uLaps)
                    return false;
            return true;
        };
        while (!AllDone() && tRace.RaceTime() < dLimit)
        {
            tRace.Step();
        }
        for (const cRaceWorld::sRacer& r : tRace.Racers())
        {
            SCOPED_TRACE(r.m_uPlayer);
            EXPECT_EQ(pRules->GetLaps(r.m_uPlayer), rLayout.m_uLaps) << "the rules saw every lap";
        }
        EXPECT_NE(pRules->GetStatus(), E_CHALLENGE_STATUS_STARTED)
            << "the first finish starts the end";
        // The drivers launch their bonuses, whose models the test world lacks.
        std::istringstream tReports(tCore.DescribeReports());
        std::string sReport;
        while (std::getline(tReports, sReport))
            EXPECT_TRUE(sReport.rfind("[1]", 0) != 0 || sReport.find("Bonus/") != std::string::npos)
                << sReport;
        EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << tCore.DescribeReports();
    }
}
