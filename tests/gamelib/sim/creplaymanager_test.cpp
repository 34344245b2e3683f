#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../ai/raceworld.h"
#include "databanktestfiles.h"
#include "sdroadgraphs.h"
#include "sourcetree.h"
#include "coreservices.h"
#include "creplaymanager.h"
#include "lcmemorymanager.h"
#include "cresidentghostcar.h"
#include "cworld.h"
#include "cworldaccess.h"
#include "cworldcontrollers.h"
#include "testtempdir.h"

namespace
{
constexpr const char* k_LEVEL = "FrBistroDayRace";
constexpr const char* k_GHOST = "Save/User/Ghosts/FrBistroDayRace.ght";
// A played-back car follows its recorded states, which leave it alone within 1 m (the rules'
// NetNoCorrection) and pull it back from further: a quarter metre more for that pull.
constexpr float k_REPLAY_TOLERANCE = 1.25f;

std::string ReadFile(const std::filesystem::path& rPath)
{
    std::ifstream tIn(rPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(tIn), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& rPath, const std::string& sBytes)
{
    std::filesystem::create_directories(rPath.parent_path());
    std::ofstream tOut(rPath, std::ios::binary | std::ios::trunc);
    tOut.write(sBytes.data(), static_cast<std::streamsize>(sBytes.size()));
}

// What the test compares of a race: every car's matrix and physics states bit for bit, and its
// place on the road, from which the race positions and the advancement scores are made.
struct sRaceState
{
    std::vector<uint8_t> m_aBytes;
    std::vector<float> m_afAdvancement;
    std::vector<P3d> m_avPositions;

    static sRaceState Of(const cRaceWorld& rRace)
    {
        sRaceState s;
        for (const cRaceWorld::sRacer& r : rRace.Racers())
        {
            cResidentCar* pCar = rRace.Car(r);
            if (pCar == nullptr)
            {
                s.m_afAdvancement.push_back(-1.0f);
                continue;
            }
            s.m_avPositions.push_back(pCar->GetMatrix().GetPosition());
            const uint8_t* pMatrix = reinterpret_cast<const uint8_t*>(pCar->GetMatrix().GetData());
            s.m_aBytes.insert(s.m_aBytes.end(), pMatrix, pMatrix + 16 * sizeof(float));
            sPhysicObjectState asStates[5];
            pCar->GetPhysicState(asStates);
            for (const sPhysicObjectState& rState : asStates)
            {
                const uint8_t* p = reinterpret_cast<const uint8_t*>(rState.m_mMatrix.GetData());
                s.m_aBytes.insert(s.m_aBytes.end(), p, p + 16 * sizeof(float));
            }
            s.m_afAdvancement.push_back(rRace.Client()->GetPlayerAdvancement(r.m_uPlayer));
        }
        return s;
    }
    // The farthest any car stands from where it stood in the other state.
    float Farthest(const sRaceState& r) const
    {
        float f = m_avPositions.size() == r.m_avPositions.size() ? 0.0f : 1e9f;
        for (size_t i = 0; i < m_avPositions.size() && i < r.m_avPositions.size(); ++i)
        {
            f = std::max(f, lcMaths::fNorme(m_avPositions[i] - r.m_avPositions[i]));
        }
        return f;
    }
};

class cReplayManagerTest : public ::testing::Test
{
protected:
    // The test models have no named parts: the ghosts draw whole cubes.
    static void WholeGhostMeshes(cRaceWorld& rRace)
    {
        for (sCarData& rCar : rRace.Engines()->GetDataBank()->m_asCarData)
        {
            rCar.m_sMesh.BodyClump.Clear();
            rCar.m_sMesh.FrontWheelClump.Clear();
            rCar.m_sMesh.RearWheelClump.Clear();
        }
    }
    void Post(cRaceWorld& rRace, sRequestBase* pRequest)
    {
        rRace.Server()->ReceiveRequest(pRequest, cRaceWorld::k_LOCAL);
    }
    // The race world starts its game at once: stop it, choose the replay mode, start again.
    void RestartWithMode(cRaceWorld& rRace, const char* pFile, int32_t eMode)
    {
        WholeGhostMeshes(rRace);
        Post(rRace, NewRequest(sRequestStartGame(0, 0)));
        cReplayManager* pReplay = rRace.Server()->GetReplayManager();
        pReplay->SetReplayFile(pFile);
        pReplay->SetMode(eMode);
        Post(rRace, NewRequest(sRequestStartGame(1, 0)));
        rRace.RestartFollowing();
    }
    uint32_t Loop(const cRaceWorld& rRace) const
    {
        return static_cast<uint32_t>(
            rRace.Engines()->GetDataBank()->GetLocalGameParams().m_iSimLoop);
    }
    std::vector<cResidentGhostCar*> GhostCars(cRaceWorld& rRace)
    {
        std::vector<cResidentGhostCar*> a;
        cReplayManager* pReplay = rRace.Server()->GetReplayManager();
        for (uint32_t i = 0; i < pReplay->GetGhostCount(); ++i)
        {
            a.push_back(dynamic_cast<cResidentGhostCar*>(
                rRace.WorldAccess()->GetResident(pReplay->GetGhostCarID(i))));
        }
        return a;
    }
    // A ghost recorded over uSteps of the race; the cars' positions at every step.
    std::string RecordGhost(std::vector<std::vector<P3d>>& rPaths, uint32_t uSteps, float fResult)
    {
        cRaceWorld tRace(k_LEVEL, 2, 3, 1);
        RestartWithMode(tRace, k_GHOST, E_REPLAY_GHOST_RECORD);
        EXPECT_EQ(tRace.Server()->GetReplayManager()->GetGhostRecordCount(), 3u);
        rPaths.assign(tRace.Racers().size(), {});
        for (uint32_t u = 0; u < uSteps; ++u)
        {
            tRace.Step();
            for (size_t i = 0; i < tRace.Racers().size(); ++i)
            {
                rPaths[i].push_back(tRace.Position(tRace.Racers()[i]));
            }
        }
        tRace.Client()->SetLastSoloValue(fResult);
        Post(tRace, NewRequest(sRequestStartGame(0, 0)));
        EXPECT_EQ(tRace.Server()->GetReplayManager()->GetMode(), E_REPLAY_NONE);
        EXPECT_EQ(tRace.Server()->GetReplayManager()->GetGhostRecordCount(), 0u);
        return ReadFile(m_tDir.GetPath() / k_GHOST);
    }

    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
};
} // namespace

// A race of computer drivers recorded from its start to its end and played back from the same
// start: the played cars follow their recorded states (one stamped with a loop of its own, as a
// client's upload is, plays as far behind the playing loop as it stood behind the racing one),
// so at every race step every car stands within the smoothing's reach of where it stood and the
// race positions end the same; then the end chunk stops the cars as the recording did, and the
// replay starts again until it is stopped.
TEST_F(cReplayManagerTest, RecordedRaceReplaysToTheSameFinalState)
{
    cRaceWorld tRace(k_LEVEL, 2, 4, 1);
    cReplayManager* pReplay = tRace.Server()->GetReplayManager();
    RestartWithMode(tRace, "save/user/demos/last_replay.dem", E_REPLAY_RECORD);
    ASSERT_EQ(pReplay->GetMode(), E_REPLAY_RECORD);
    EXPECT_EQ(pReplay->GetCurrentChunk(), E_REPLAYCHUNK_MAIN);
    const uint32_t uStart = Loop(tRace);
    // One car state comes stamped with a loop of its own, as a client's upload is: 7 steps
    // before the loop it reaches the host at.
    const cRaceWorld::sRacer& rRemote = tRace.Racers().front();
    uint32_t uUploadStep = 0;
    // The state after every race step, by the steps since the start.
    std::vector<sRaceState> asRecorded;
    const double dLimit = 3.0 * tRace.TotalLength() / 8.0;
    for (uint32_t u = 0; u < 20000 && !tRace.AllFinished(dLimit); ++u)
    {
        tRace.Step();
        asRecorded.resize(Loop(tRace) - uStart + 1);
        asRecorded.back() = sRaceState::Of(tRace);
        if (u == 300 && tRace.Car(rRemote) != nullptr)
        {
            cResidentCar* pCar = tRace.Car(rRemote);
            sPhysicObjectState asStates[5];
            pCar->GetPhysicState(asStates);
            uint16_t auPacked[cResidentCar::k_PACKED_CAR_STATE] = {};
            cResidentCar::PackState(asStates, auPacked, pCar->GetAppliedThrottle(),
                                    pCar->GetAppliedSteering());
            sOrderCarState* pState = NewOrderOf<sOrderCarState>(rRemote.m_uCarID);
            std::memcpy(pState->m_aState, auPacked, sizeof(pState->m_aState));
            pState->m_uWord1 = ((Loop(tRace) - 7) << 4) | sOrder::k_MARK_SERVER;
            tRace.Server()->SendOrder(pState, 4, -1);
            uUploadStep = Loop(tRace) - uStart;
        }
    }
    for (const cRaceWorld::sRacer& r : tRace.Racers())
    {
        ASSERT_GE(r.m_dFinish, 0.0) << "every car finished its lap";
    }
    const uint32_t uRaceSteps = Loop(tRace) - uStart;
    Post(tRace, NewRequest(sRequestStartGame(0, 0)));
    EXPECT_EQ(pReplay->GetCurrentChunk(), E_REPLAYCHUNK_END);
    const sRaceState sStopped = sRaceState::Of(tRace);
    Post(tRace, NewRequest(sRequestGameStatus(cRaceWorld::k_LOCAL, 1))); // ends the recording
    ASSERT_EQ(pReplay->GetMode(), E_REPLAY_NONE);
    ASSERT_TRUE(pReplay->HasReplay());

    tRace.SetClockDrifting(true); // the playback pumps the engines once before the race
    pReplay->SetMode(E_REPLAY_PLAY);
    tRace.SetClockDrifting(false);
    ASSERT_EQ(pReplay->GetMode(), E_REPLAY_PLAY);
    EXPECT_FALSE(tRace.Client()->IsLiveGame());
    const cWorldControllers* pControllers = tRace.WorldAccess()->GetWorld()->GetWorldControllers();
    EXPECT_TRUE(pControllers->IsPlayingBack()) << "recorded body states drive the primitives";
    EXPECT_EQ(pReplay->GetCurrentChunk(), E_REPLAYCHUNK_MAIN) << "start orders all at once";
    // Each step of the race as it was recorded, to the last.
    const uint32_t uPlayStart = pReplay->GetStartLoop();
    float fWorst = 0.0f;
    uint32_t uWorstStep = 0;
    while (Loop(tRace) - uPlayStart < uRaceSteps)
    {
        ASSERT_EQ(pReplay->GetCurrentChunk(), E_REPLAYCHUNK_MAIN);
        tRace.Step();
        const uint32_t uStep = Loop(tRace) - uPlayStart;
        if (uStep == uUploadStep)
        {
            sStampedFrame sFrame;
            EXPECT_EQ(tRace.Car(rRemote)->GetFrameAtStamp(Loop(tRace) - 7, sFrame), 0u)
                << "the upload plays 7 steps behind the playing loop";
        }
        const float f = sRaceState::Of(tRace).Farthest(asRecorded[uStep]);
        if (f > fWorst)
        {
            fWorst = f;
            uWorstStep = uStep;
        }
    }
    EXPECT_LT(fWorst, k_REPLAY_TOLERANCE) << "at race step " << uWorstStep << " of " << uRaceSteps;
    const sRaceState sPlayed = sRaceState::Of(tRace);
    EXPECT_LT(sPlayed.Farthest(asRecorded.back()), k_REPLAY_TOLERANCE)
        << "cars where the recording had them";
    // Each car about as far along as recorded. A car near the lap line may still wait for the
    // start checkpoint to count its lap (its advancement past 1) where the recording had counted
    // it (just past 0): the two are compared a lap apart.
    const std::vector<float>& afRecorded = asRecorded.back().m_afAdvancement;
    ASSERT_EQ(sPlayed.m_afAdvancement.size(), afRecorded.size());
    for (size_t i = 0; i < afRecorded.size(); ++i)
    {
        float fPlayed = sPlayed.m_afAdvancement[i], fRecorded = afRecorded[i];
        if (fPlayed >= 1.0f && fRecorded < 0.5f)
            fRecorded += 1.0f;
        else if (fRecorded >= 1.0f && fPlayed < 0.5f)
            fPlayed += 1.0f;
        EXPECT_LT(std::fabs(fPlayed - fRecorded), 0.1f)
            << "car " << i << " played " << sPlayed.m_afAdvancement[i] << " recorded " << afRecorded[i];
    }

    // The end orders, then the replay starts over on its own.
    tRace.SetClockDrifting(true);
    for (uint32_t u = 0; u < 10 && pReplay->GetStartLoop() == uPlayStart; ++u)
    {
        tRace.Step();
    }
    EXPECT_EQ(pReplay->GetMode(), E_REPLAY_PLAY) << "plays again";
    EXPECT_EQ(pReplay->GetCurrentChunk(), E_REPLAYCHUNK_MAIN);
    EXPECT_NE(pReplay->GetStartLoop(), uPlayStart);
    for (uint32_t u = 0; u < 200; ++u)
    {
        tRace.Step();
    }
    // Stopped in the middle of the race: what is left is delivered at once, and the world ends
    // as the recording ended.
    pReplay->SetMode(E_REPLAY_NONE);
    EXPECT_EQ(pReplay->GetMode(), E_REPLAY_NONE);
    EXPECT_TRUE(tRace.Client()->IsLiveGame());
    EXPECT_FALSE(pControllers->IsPlayingBack());
    EXPECT_EQ(sRaceState::Of(tRace).m_aBytes, sStopped.m_aBytes);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// A ghost saved after a race holds one run per car and the run's result; played in the next
// race, it makes one ghost car of car 1 per recorded car, and each drives the path its car drove.
TEST_F(cReplayManagerTest, GhostSavedAfterARaceDrivesTheSamePath)
{
    constexpr uint32_t k_STEPS = 900;
    std::vector<std::vector<P3d>> aaPaths;
    const std::string sFile = RecordGhost(aaPaths, k_STEPS, 61.25f);
    ASSERT_FALSE(sFile.empty()) << m_tCore.DescribeReports();
    uint32_t uCars = 0;
    double dBest = 0.0;
    const char* pReason = "";
    ASSERT_TRUE(cReplayManager::CheckGhostFile(sFile.data(), static_cast<uint32_t>(sFile.size()),
                                               uCars, dBest, pReason))
        << pReason;
    EXPECT_EQ(uCars, 3u);
    EXPECT_EQ(dBest, 61.25);

    cRaceWorld tRace(k_LEVEL, 2, 3, 1);
    cReplayManager* pReplay = tRace.Server()->GetReplayManager();
    RestartWithMode(tRace, k_GHOST, E_REPLAY_GHOST_PLAY);
    EXPECT_EQ(pReplay->GetBestGhostTime(), 61.25);
    std::vector<cResidentGhostCar*> apGhosts = GhostCars(tRace);
    ASSERT_EQ(apGhosts.size(), 3u);
    float fWorst = 0.0f, fTravel = 0.0f;
    for (uint32_t u = 0; u < k_STEPS; ++u)
    {
        tRace.Step();
        // The states are recorded every second step, as half floats.
        for (size_t i = 0; u % 2 == 1 && i < apGhosts.size(); ++i)
        {
            ASSERT_NE(apGhosts[i], nullptr);
            const P3d vGhost = apGhosts[i]->GetMatrix().GetPosition();
            fWorst = std::max(fWorst, lcMaths::fNorme(vGhost - aaPaths[i][u]));
        }
    }
    for (size_t i = 0; i < aaPaths.size(); ++i)
    {
        fTravel = std::max(fTravel, lcMaths::fNorme(aaPaths[i].back() - aaPaths[i].front()));
    }
    EXPECT_GT(fTravel, 30.0f) << "the cars drove off";
    EXPECT_LT(fWorst, 0.5f) << "each ghost on its car's path";
    // The game stops: the ghost cars go, their ids with them; a worse run keeps the old ghost.
    Post(tRace, NewRequest(sRequestStartGame(0, 0)));
    EXPECT_EQ(pReplay->GetGhostCount(), 0u);
    EXPECT_EQ(ReadFile(m_tDir.GetPath() / k_GHOST), sFile);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// The sample data's ghost of the sprint, made by the data builder from its manifest line, loads
// whole and its car drives the road as the level lays it: from the first start place through
// both checkpoints to the finish, heading down the road, and stands there once its time is up.
TEST_F(cReplayManagerTest, TheSampleSprintGhostLoadsAndDrivesItsRoad)
{
    std::ifstream tManifest(SourceTree() / "tools/sampledata/manifest.txt");
    std::string sLine, sPath, sArguments;
    while (std::getline(tManifest, sLine) && sArguments.empty())
    {
        const size_t uAt = sLine.find("gen:ghost FrBistroSprint ");
        if (uAt != std::string::npos && sLine.rfind("loose", 0) == 0)
        {
            std::istringstream tIn(sLine);
            std::string sPlacement;
            tIn >> sPlacement >> sPath;
            sArguments = sLine.substr(uAt + 10);
        }
    }
    ASSERT_FALSE(sArguments.empty()) << "the manifest ships the sprint's ghost";
    EXPECT_EQ(sPath, "Save/User/Ghosts/FrBistroSprint.ght");
    std::istringstream tArguments(sArguments);
    std::vector<uint8_t> aBytes;
    std::string sError;
    ASSERT_TRUE(sdRoadGraphs::Generate("ghost", tArguments, aBytes, sError)) << sError;
    WriteFile(m_tDir.GetPath() / sPath, std::string(aBytes.begin(), aBytes.end()));

    cRaceWorld tRace("FrBistroSprint", 2, 1, 1);
    cReplayManager* pReplay = tRace.Server()->GetReplayManager();
    RestartWithMode(tRace, sPath.c_str(), E_REPLAY_GHOST_PLAY);
    EXPECT_EQ(pReplay->GetBestGhostTime(), 12.5) << "the file's best time";
    std::vector<cResidentGhostCar*> apGhosts = GhostCars(tRace);
    ASSERT_EQ(apGhosts.size(), 1u);
    ASSERT_NE(apGhosts[0], nullptr);
    // The level: first start place (0, 1, -70), checkpoints at z -15 and 30, finish at z 75.
    const float afMarks[3] = {-15.0f, 30.0f, 75.0f};
    float afNearest[3] = {1e9f, 1e9f, 1e9f};
    float fWidest = 0.0f;
    tRace.Step(); // the first place, taken at once
    const P3d vFirst = apGhosts[0]->GetMatrix().GetPosition();
    P3d vLast = vFirst;
    uint32_t uMoving = 0;
    for (uint32_t u = 0; u < 1700; ++u)
    {
        tRace.Step();
        const lgMatrix& m = apGhosts[0]->GetMatrix();
        const P3d v = m.GetPosition();
        uMoving += lcMaths::fNorme(v - vLast) > 1e-4f ? 1 : 0;
        vLast = v;
        fWidest = std::max(fWidest, std::fabs(v.x));
        for (int i = 0; i < 3; ++i)
        {
            afNearest[i] = std::min(afNearest[i], std::fabs(v.z - afMarks[i]));
        }
        EXPECT_GT(m.GetRow(2).z, 0.99f) << "heading down the road at step " << u;
    }
    EXPECT_NEAR(vFirst.z, -70.0f, 0.5f) << "starts at the first start place";
    EXPECT_LT(fWidest, 0.5f) << "stays on the road's middle";
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_LT(afNearest[i], 0.5f) << "passes z " << afMarks[i];
    }
    EXPECT_NEAR(vLast.z, 75.0f, 0.01f) << "stands at the finish at the end of its run";
    // A new place every fourth step from the first place to the finish: 12.5 s of steps.
    EXPECT_NEAR(static_cast<double>(uMoving), 1250.0 / 4.0, 2.0);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// A damaged ghost file is refused whole with a report: no ghost car, no best time, and the file
// is left as it was.
TEST_F(cReplayManagerTest, DamagedGhostFilesAreRefusedAndKept)
{
    std::vector<std::vector<P3d>> aaPaths;
    const std::string sGood = RecordGhost(aaPaths, 200, 30.0f);
    ASSERT_GT(sGood.size(), 100u);
    uint32_t uFirstRun = 8 + 8 + 8 + 4; // file header, best time, chunk header, run size
    uint32_t uRunSize = 0;
    std::memcpy(&uRunSize, sGood.data() + uFirstRun - 4, 4);
    ASSERT_LT(uFirstRun + uRunSize, sGood.size());
    // The first entry of the first run: the run's header, then stamp, size and the order.
    const uint32_t uEntry = uFirstRun + 8;

    struct sCase
    {
        const char* m_pName;
        std::string m_sBytes;
    };
    std::vector<sCase> aCases;
    aCases.push_back({"truncated in a run", sGood.substr(0, uFirstRun + uRunSize / 2)});
    aCases.push_back({"truncated table", sGood.substr(0, sGood.size() - 6)});
    aCases.push_back({"empty", std::string()});
    std::string s = sGood;
    const uint32_t uHuge = 0x7FFFFFF0u;
    std::memcpy(&s[uFirstRun - 4], &uHuge, 4);
    aCases.push_back({"run size beyond the file", s});
    s = sGood;
    const uint32_t uZero = 0;
    std::memcpy(&s[uFirstRun - 4], &uZero, 4);
    aCases.push_back({"run size 0", s});
    s = sGood;
    const uint32_t uEntrySize = 2000;
    std::memcpy(&s[uEntry + 4], &uEntrySize, 4);
    aCases.push_back({"entry size beyond its chunk", s});
    s = sGood;
    s[uEntry + 8] = static_cast<char>(70); // a control order
    aCases.push_back({"wrong order type", s});
    s = sGood;
    s[uEntry + 8 + 1] = static_cast<char>(s[uEntry + 8 + 1] + 1); // size in the header
    aCases.push_back({"order size not its type's", s});
    s = sGood;
    const double dNan = std::nan("");
    std::memcpy(&s[8], &dNan, 8);
    aCases.push_back({"best time not a number", s});

    for (const sCase& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_pName);
        uint32_t uCars = 9;
        double dBest = 0.0;
        const char* pReason = "";
        EXPECT_FALSE(cReplayManager::CheckGhostFile(rCase.m_sBytes.data(),
                                                    static_cast<uint32_t>(rCase.m_sBytes.size()),
                                                    uCars, dBest, pReason));
        EXPECT_EQ(uCars, 0u);
        EXPECT_STRNE(pReason, "");
    }

    // Through the game: the damaged file is reported and kept, and the race goes on without a
    // ghost.
    const sCase& rWrongType = aCases[6];
    WriteFile(m_tDir.GetPath() / k_GHOST, rWrongType.m_sBytes);
    {
        cRaceWorld tRace(k_LEVEL, 2, 3, 1);
        cReplayManager* pReplay = tRace.Server()->GetReplayManager();
        m_tCore.ClearReports();
        RestartWithMode(tRace, k_GHOST, E_REPLAY_GHOST_PLAY);
        EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "can't handle file"))
            << m_tCore.DescribeReports();
        EXPECT_EQ(pReplay->GetGhostCount(), 0u);
        EXPECT_EQ(pReplay->GetBestGhostTime(), cReplayManager::k_NO_GHOST_TIME);
        for (uint32_t u = 0; u < 50; ++u)
        {
            tRace.Step();
        }
        Post(tRace, NewRequest(sRequestStartGame(0, 0)));
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
    }
    EXPECT_EQ(ReadFile(m_tDir.GetPath() / k_GHOST), rWrongType.m_sBytes);
}

// The run that beats the loaded ghost replaces it; a worse one leaves it, and a save that
// cannot be written leaves the player's ghost whole.
TEST_F(cReplayManagerTest, OnlyABetterRunReplacesTheGhost)
{
    std::vector<std::vector<P3d>> aaPaths;
    const std::string sFirst = RecordGhost(aaPaths, 100, 50.0f);
    ASSERT_FALSE(sFirst.empty());
    struct sRun
    {
        float m_fResult;
        bool m_bBiggerIsBetter;
        bool m_bReplaces;
    };
    // Times: lower is better and an equal time counts as a new best; scores: only higher.
    const sRun aRuns[] = {{55.0f, false, false}, {50.0f, false, true}, {45.0f, false, true},
                          {45.0f, true, false}, {60.0f, true, true}};
    double dStored = 50.0;
    for (const sRun& rRun : aRuns)
    {
        SCOPED_TRACE(rRun.m_fResult);
        cRaceWorld tRace(k_LEVEL, 2, 3, 1);
        cReplayManager* pReplay = tRace.Server()->GetReplayManager();
        RestartWithMode(tRace, k_GHOST, E_REPLAY_GHOST_RECORD_PLAY);
        tRace.Engines()->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_sScoring
            .m_bBiggerIsBetter = rRun.m_bBiggerIsBetter;
        EXPECT_EQ(pReplay->GetBestGhostTime(), dStored);
        EXPECT_EQ(pReplay->GetGhostCount(), 3u);
        for (uint32_t u = 0; u < 60; ++u)
        {
            tRace.Step();
        }
        tRace.Client()->SetLastSoloValue(rRun.m_fResult);
        EXPECT_EQ(pReplay->IsNewBestGhostTime(), rRun.m_bReplaces);
        Post(tRace, NewRequest(sRequestStartGame(0, 0)));
        EXPECT_EQ(pReplay->GetGhostCount(), 0u);
        uint32_t uCars = 0;
        double dBest = 0.0;
        const char* pReason = "";
        const std::string sNow = ReadFile(m_tDir.GetPath() / k_GHOST);
        ASSERT_TRUE(cReplayManager::CheckGhostFile(sNow.data(), static_cast<uint32_t>(sNow.size()),
                                                   uCars, dBest, pReason))
            << pReason;
        dStored = rRun.m_bReplaces ? rRun.m_fResult : dStored;
        EXPECT_EQ(dBest, dStored);
    }

    // The file beside the ghost cannot be made: the save fails with a report, the ghost stays.
    const std::string sBefore = ReadFile(m_tDir.GetPath() / k_GHOST);
    std::filesystem::create_directories(m_tDir.GetPath() / (std::string(k_GHOST) + ".tmp") / "x");
    {
        cRaceWorld tRace(k_LEVEL, 2, 3, 1);
        RestartWithMode(tRace, k_GHOST, E_REPLAY_GHOST_RECORD);
        for (uint32_t u = 0; u < 20; ++u)
        {
            tRace.Step();
        }
        tRace.Client()->SetLastSoloValue(1.0f);
        m_tCore.ClearReports();
        Post(tRace, NewRequest(sRequestStartGame(0, 0)));
        EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "can't handle file"))
            << m_tCore.DescribeReports();
    }
    EXPECT_EQ(ReadFile(m_tDir.GetPath() / k_GHOST), sBefore);
}

// A demo list names the replays to show in turn: each entry's file under the demo folder, the
// list starting over after its last entry. Without a recorded replay nothing plays, and a mode
// outside the list is refused.
TEST_F(cReplayManagerTest, DemoListCyclesThroughItsEntries)
{
    WriteFile(m_tDir.GetPath() / "Save/User/Demos/demos.ini",
              "[Demo1]\r\nFilename=first.dem\r\n[Demo2]\r\nFilename=second.dem\r\n");
    cRaceWorld tRace(k_LEVEL, 2, 2, 1);
    cReplayManager* pReplay = tRace.Server()->GetReplayManager();
    pReplay->SetReplayFile("save/user/demos/last_replay.dem");
    pReplay->SetMode(E_REPLAY_PLAY);
    EXPECT_EQ(pReplay->GetMode(), E_REPLAY_NONE) << "no replay recorded yet";
    EXPECT_TRUE(tRace.Client()->IsLiveGame());
    pReplay->SetMode(9);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "unmanaged replay mode"));
    EXPECT_EQ(pReplay->GetMode(), E_REPLAY_NONE);
    m_tCore.ClearReports();

    RestartWithMode(tRace, "save/user/demos/last_replay.dem", E_REPLAY_RECORD);
    for (uint32_t u = 0; u < 40; ++u)
    {
        tRace.Step();
    }
    Post(tRace, NewRequest(sRequestStartGame(0, 0)));
    pReplay->SetMode(E_REPLAY_NONE);
    ASSERT_TRUE(pReplay->HasReplay());

    pReplay->SetReplayFile("Save/User/Demos/demos.ini");
    tRace.SetClockDrifting(true);
    pReplay->SetMode(E_REPLAY_DEMOLIST);
    ASSERT_EQ(pReplay->GetMode(), E_REPLAY_DEMOLIST);
    EXPECT_EQ(std::string(pReplay->GetReplayFile().GetText()), "./Save/User/Demos/first.dem");
    std::vector<std::string> asShown;
    uint32_t uStart = pReplay->GetStartLoop();
    for (uint32_t u = 0; u < 200 && asShown.size() < 3; ++u)
    {
        tRace.Step();
        if (pReplay->GetStartLoop() != uStart)
        {
            uStart = pReplay->GetStartLoop();
            asShown.push_back(pReplay->GetReplayFile().GetText());
        }
    }
    EXPECT_EQ(asShown, (std::vector<std::string>{"./Save/User/Demos/second.dem",
                                                 "./Save/User/Demos/first.dem",
                                                 "./Save/User/Demos/second.dem"}));
    EXPECT_EQ(pReplay->GetMode(), E_REPLAY_DEMOLIST);
    Post(tRace, NewRequest(sRequestStopReplay()));
    EXPECT_EQ(pReplay->GetMode(), E_REPLAY_NONE);
    EXPECT_TRUE(tRace.Client()->IsLiveGame());
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

// The replay holds one reserve of memory however long the session, which is what the program's
// resident set climbs into while it races: a restart records on into the same reserve, a new
// recording takes the last one's place, and a race recorded past the size limit loses its replay
// and gives the reserve back; the game goes on.
TEST_F(cReplayManagerTest, AReplayHoldsOneReserveAndARecordingPastTheLimitIsDropped)
{
    cRaceWorld tRace(k_LEVEL, 2, 2, 1);
    cReplayManager* pReplay = tRace.Server()->GetReplayManager();
    const lcMemoryManager& rMemory = *lcMemoryManager::g_pMemory;
    const int64_t iBefore = rMemory.GetCurrentBytes();
    // The race's own memory moves with its restarts by far less than a reserve.
    constexpr int64_t k_SLACK = 4 << 20;
    const auto ExpectReserves = [&](int64_t iCount, const char* pWhen)
    {
        const int64_t iHeld = int64_t(rMemory.GetCurrentBytes()) - iBefore;
        EXPECT_NEAR(iHeld, iCount * int64_t(cReplayManager::k_REPLAY_RESERVE), k_SLACK) << pWhen;
    };
    RestartWithMode(tRace, "save/user/demos/last_replay.dem", E_REPLAY_RECORD);
    ExpectReserves(1, "recording");
    for (uint32_t uRestart = 0; uRestart < 3; ++uRestart)
    {
        for (uint32_t u = 0; u < 60; ++u)
        {
            tRace.Step();
        }
        Post(tRace, NewRequest(sRequestGameReset(0)));
        tRace.Step();
        EXPECT_EQ(pReplay->GetMode(), E_REPLAY_RECORD);
        ExpectReserves(1, "after a restart");
    }
    RestartWithMode(tRace, "save/user/demos/last_replay.dem", E_REPLAY_RECORD);
    ExpectReserves(1, "a new recording");
    ASSERT_EQ(pReplay->GetCurrentChunk(), E_REPLAYCHUNK_MAIN);
    sOrder* pBig = NewOrder(125, 1000);
    uint64_t uRecorded = 0;
    while (pReplay->GetMode() == E_REPLAY_RECORD && uRecorded < 2ull * cReplayManager::k_REPLAY_LIMIT)
    {
        pReplay->RecordOrder(pBig);
        uRecorded += 1008;
    }
    FreeOrder(pBig);
    EXPECT_EQ(pReplay->GetMode(), E_REPLAY_NONE);
    EXPECT_FALSE(pReplay->HasReplay());
    EXPECT_GT(uRecorded, cReplayManager::k_REPLAY_LIMIT - 2000);
    EXPECT_LT(uRecorded, cReplayManager::k_REPLAY_LIMIT + 2000);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "discarded"));
    ExpectReserves(0, "past the limit");
    tRace.Step();
    pReplay->SetMode(E_REPLAY_PLAY);
    EXPECT_EQ(pReplay->GetMode(), E_REPLAY_NONE) << "nothing left to play";
}
