#pragma once
// A race of computer drivers on a sample level, with no window and on a clock of its own: the
// level's definition, object file and road graph (written as the data builder writes it) from
// the sample data, the players joined and the game started through the server, and every
// simulation step run as the simulation runs it: the cars' pre-step, the collision pass with
// the cars' reports, the server step (where the drivers send their controls), the client's
// post-step (the cars' driving step, the physics step, the cars' post-step, the road analyser)
// and the server post-step (countdown). The level's own meshes need a graphics device, so the
// ground is one flat slab under the whole level. Needs the core services and a folder of its
// own as the current directory. Laps are counted from the road analyser's advancement.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cclientroadanalyzer.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cengineodecollision.h"
#include "cengineodephysics.h"
#include "cengines.h"
#include "cenginegraph.h"
#include "clooper.h"
#include "cplayermanager.h"
#include "cpnj.h"
#include "cpnjmanager.h"
#include "cresident.h"
#include "cresidentcar.h"
#include "cserversim.h"
#include "cworldaccess.h"
#include "databanktestfiles.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lcmemorymanager.h"
#include "sdroadgraphs.h"
#include "slevelinfo.h"
#include "sorder.h"
#include "srequestbase.h"
#include "testmodeldevice.h"

class cRaceWorld
{
public:
    static constexpr int32_t k_LOCAL = -1; // no network activity: this machine's workstation
    static constexpr double k_STEP = 0.01; // seconds per simulation step

    // One car of the race as the test follows it.
    struct sRacer
    {
        uint32_t m_uPlayer = 0;
        uint32_t m_uCarID = 0;
        int32_t m_iLaps = 0;          // finished laps
        float m_fLastFraction = 0.0f; // clamped advancement of the previous step
        double m_dFinish = -1.0;      // race seconds at the end of the last lap, -1 running
        P3d m_vStillAt;               // where the car has stood since m_dStillSince
        double m_dStillSince = 0.0;   // race seconds
        double m_dLongestStuck = 0.0; // seconds
    };

    // A game of another challenge mode: its race style, the rules' winning parameter and
    // rounds, the challenge whose definition gives the start places, and the level objects the
    // level loader creates (an object file's text; the slab stays the ground).
    struct sMode
    {
        int32_t m_iRaceStyle = 1;
        float m_fWinningParam = 1.0f;
        int32_t m_iRounds = 0;
        int32_t m_eChallenge = E_CHALLENGES::E_CHALLENGE_FRBISTRODAYRACE;
        std::string m_sObjects;
        // Model files whose objects are looked up by name (a breakable and its pieces), each
        // object a small cube; any other file is one cube.
        std::vector<std::pair<std::string, std::vector<std::string>>> m_aNamedModels;
        // Model files of a shape of their own instead of the cube.
        std::vector<std::pair<std::string, sTestMeshPart>> m_aModels;
        // The drivers' teams in slot order, set once they joined; a driver beyond the list
        // keeps the team its slot gives.
        std::vector<int32_t> m_aiTeams;
        // The race's car type (E_CAR_TYPES): each player drives his country's car of it.
        int32_t m_iCarType = 0;
        // The road graph written from these objects (as the data builder would for a level
        // that held them) instead of from the sample level's own object file.
        bool m_bRoadFromObjects = false;
        // The sample files linked instead of copied (the race writes none of them itself).
        bool m_bLinkSampleData = false;
    };

    // A sample challenge's mode as the data set holds it: its race style, winning parameter,
    // rounds and object file.
    static sMode SampleMode(int32_t eChallenge)
    {
        const std::string sName = GetChallengeName(eChallenge);
        const std::filesystem::path sLevels = SampleDataFolder() / "Bin/Levels";
        sLevelInfo sLevel;
        cDataBank::LoadLevelInfo(lcStringAlloc((sLevels / (sName + ".dam")).string().c_str()),
                                 sLevel);
        sMode tMode;
        tMode.m_iRaceStyle = sLevel.m_iRaceStyle;
        tMode.m_fWinningParam = sLevel.m_sRules.m_fWinningParam;
        tMode.m_iRounds = sLevel.m_sRules.m_iRounds;
        tMode.m_eChallenge = eChallenge;
        tMode.m_sObjects = ReadTestFile(sLevels / (sName + ".ini"));
        return tMode;
    }

    // The shapes a sample level's balls roll on: the level's road is a sliver of the slab (not a
    // cube at the tee), and a golf ball is as large as its model (its sphere: a cube's
    // half-diagonal, 0.3, above the ground).
    static std::vector<std::pair<std::string, sTestMeshPart>> GolfModels(const std::string& sLevel)
    {
        sTestMeshPart sSliver = CubePart(0.05f);
        for (P3d& v : sSliver.m_afVertices)
        {
            v.y -= 1.0f;
        }
        sTestMeshPart sBall = CubePart(0.3f / std::sqrt(3.0f));
        for (P3d& v : sBall.m_afVertices)
        {
            v.y += 0.3f;
        }
        return {{"geometry/Road_" + sLevel + "_col.ldo", sSliver},
                {"geometry/Road_" + sLevel + ".ldo", sSliver},
                {"geometry/GolfBall.ldo", sBall}};
    }

    cRaceWorld(const char* pLevel, int32_t iDifficulty, uint32_t uDrivers, uint32_t uLaps)
        : cRaceWorld(pLevel, iDifficulty, uDrivers, uLaps, sMode())
    {
    }
    cRaceWorld(const char* pLevel, int32_t iDifficulty, uint32_t uDrivers, uint32_t uLaps,
               const sMode& rMode)
        : m_uLaps(uLaps), m_sMode(rMode)
    {
        CopySampleData(m_sMode.m_bLinkSampleData);
        WriteRoadGraph(pLevel);
        m_pEngines = LC_NEW(cEngines)();
        m_pEngines->SetClock(&cRaceWorld::ReadClock, this);
        m_pEngines->StartServices();
        m_tModels.SetAnyFileModel({CubePart(0.5f)});
        for (const auto& r : m_sMode.m_aNamedModels)
        {
            m_tModels.AddNamedModels(r.first.c_str(), r.second, {CubePart(0.2f)});
        }
        for (const auto& r : m_sMode.m_aModels)
        {
            m_tModels.AddModel(r.first.c_str(), {r.second});
        }
        m_tModels.AddModel("race/ground.ldo", {Ground()});
        for (const char* pGate : k_apGATE_MODELS)
        {
            m_tModels.AddModel(pGate, {OverTheRoad(CubePart(0.5f))});
        }
        m_pEngines->GetGraph()->Init(m_pEngines, &m_tModels);
        // The cubes have no car parts: the cars drive without their models.
        for (sCarData& rCar : m_pEngines->GetDataBank()->m_asCarData)
        {
            for (sCarMesh::sColoured& rEntry : rCar.m_sMesh.m_asEntries)
            {
                rEntry.m_sName.Clear();
            }
        }
        m_pEngines->GetDataBank()->SetLoopDelays(k_STEP, k_STEP);
        m_pEngines->ReadClock();
        m_pLooper = LC_NEW(cLooper)();
        m_pLooper->Init(m_pEngines);
        m_pServer = m_pLooper->GetServerSim();
        SetGameParams(iDifficulty);
        StartRace(pLevel, uDrivers);
    }
    ~cRaceWorld()
    {
        StopRace();
        m_pLooper->Close();
        LC_DELETE(m_pLooper);
        m_pEngines->Shutdown();
        LC_DELETE(m_pEngines);
    }

    // The next game on the same engines and main loop, as the game goes from one challenge to
    // the next: the game stopped and its map unloaded, then the level and mode loaded and the
    // game started. Models looked up by name are those the first mode gave.
    void NextRace(const char* pLevel, int32_t iDifficulty, uint32_t uDrivers, uint32_t uLaps,
                  const sMode& rMode)
    {
        StopRace();
        m_uLaps = uLaps;
        m_sMode = rMode;
        m_asRacers.clear();
        m_dRaceStart = -1.0;
        WriteRoadGraph(pLevel);
        SetGameParams(iDifficulty);
        StartRace(pLevel, uDrivers);
    }

    // One simulation step on the race's clock.
    void Step()
    {
        m_dNow += k_STEP;
        m_pEngines->ReadClock();
        sGameParams& rParams = m_pEngines->GetDataBank()->GetLocalGameParams();
        cClientSim* pClientSim = m_pLooper->GetClientSim();
        pClientSim->PreSimLoop();
        m_pEngines->GetCollision()->ComputeCollisions();
        const lcArray<sCollisionReport>& rReports =
            m_pEngines->GetCollision()->GetCollisionReports();
        // The cars and their ids are looked up once a step: a report neither makes nor removes
        // residents.
        std::vector<cResidentCar*> apCars;
        std::vector<uint32_t> auCars;
        apCars.reserve(m_asRacers.size());
        auCars.reserve(m_asRacers.size());
        for (const sRacer& r : m_asRacers)
        {
            cResidentCar* pCar = Car(r);
            if (pCar != nullptr)
            {
                apCars.push_back(pCar);
                auCars.push_back(pCar->GetResidentID());
            }
        }
        for (uint32_t i = 0; i < rReports.GetSize(); ++i)
        {
            // Each object's owner is read once per report and again after a car has handled
            // it (a car's handling may destroy objects): the same answers as the cars'
            // OwnsObject, without two lookups per car.
            const uint32_t uFirst = rReports[i].m_uFirstObjectID;
            const uint32_t uSecond = rReports[i].m_uSecondObjectID;
            uint32_t uFirstOwner = OwnerOf(uFirst);
            uint32_t uSecondOwner = OwnerOf(uSecond);
            // The players' cameras touch nothing; asked only of a report a car owns, before any
            // car has handled it.
            bool bCameraChecked = false;
            for (size_t c = 0; c < apCars.size(); ++c)
            {
                const uint32_t uCar = auCars[c];
                if ((uFirst != 0 && uFirstOwner == uCar) || (uSecond != 0 && uSecondOwner == uCar))
                {
                    if (!bCameraChecked)
                    {
                        bCameraChecked = true;
                        if (IsCameraObject(uFirst) || IsCameraObject(uSecond))
                        {
                            break;
                        }
                    }
                    apCars[c]->OnCollision(rReports[i]);
                    uFirstOwner = OwnerOf(uFirst);
                    uSecondOwner = OwnerOf(uSecond);
                }
            }
        }
        m_pServer->UpdateSimLoop();
        pClientSim->PostSimLoop(); // driving step, physics step, post-step, road analyser
        ++rParams.m_iSimLoop;
        m_pServer->PostSimLoop();
        if (m_dRaceStart >= 0.0)
        {
            for (sRacer& r : m_asRacers)
            {
                Follow(r);
            }
        }
        else if (m_pServer->GetPNJManager()->IsActive())
        {
            m_dRaceStart = m_dNow;
            for (sRacer& r : m_asRacers)
            {
                r.m_vStillAt = Position(r);
            }
        }
    }

    // One frame of the game's main loop: the clock moves on the frame's time and the loop runs
    // the simulation steps that fall due, then draws.
    void Frame(double dSeconds)
    {
        m_dNow += dSeconds;
        m_pEngines->ReadClock();
        m_pLooper->Tick();
    }

    // After the game was stopped and started again: the players' new cars, the race not begun.
    void RestartFollowing()
    {
        for (sRacer& r : m_asRacers)
        {
            sRacer sNew;
            sNew.m_uPlayer = r.m_uPlayer;
            sNew.m_uCarID = m_pServer->GetPlayerManager()->GetPlayerData(r.m_uPlayer).m_uCarID;
            r = sNew;
        }
        m_dRaceStart = -1.0;
    }
    // While set, every reading of the clock moves it a millisecond, so that a pump of the
    // engines that waits for time to pass (replay playback) comes to an end.
    void SetClockDrifting(bool bDrifting) { m_bLoading = bDrifting; }
    // Steps through the countdown until the drivers act.
    void RunUntilStart()
    {
        for (uint32_t u = 0; u < 1000 && m_dRaceStart < 0.0; ++u)
        {
            Step();
        }
    }
    // A step in which no car moves: the server step and the road analyser alone.
    void StepStill()
    {
        m_dNow += k_STEP;
        m_pEngines->ReadClock();
        m_pServer->UpdateSimLoop();
        m_pLooper->GetClientSim()->GetRoadAnalyzer()->LocateAll();
        ++m_pEngines->GetDataBank()->GetLocalGameParams().m_iSimLoop;
        m_pServer->PostSimLoop();
    }
    // Puts a racer's car at a place, heading +z, at rest.
    void Place(const sRacer& r, const P3d& rPosition)
    {
        cResidentCar* pCar = Car(r);
        lgMatrix m;
        m.SetPosition(rPosition);
        pCar->SetMatrix(m, true);
    }
    cResidentCar* Car(const sRacer& r) const { return CarOf(r.m_uCarID); }
    cResident* Resident(uint32_t uID) const
    {
        return m_pLooper->GetWorldAccess()->GetResident(uID);
    }
    P3d Position(const sRacer& r) const
    {
        const cResidentCar* pCar = Car(r);
        return pCar != nullptr ? pCar->GetMatrix().GetPosition() : P3d();
    }
    // The computer driver of a racer.
    cPNJ* Driver(const sRacer& r) const
    {
        cPNJManager* pManager = m_pServer->GetPNJManager();
        for (uint32_t u = 0; u < pManager->GetDriverCount(); ++u)
        {
            if (pManager->GetDriver(u)->GetPlayer() == static_cast<int32_t>(r.m_uPlayer))
            {
                return pManager->GetDriver(u);
            }
        }
        return nullptr;
    }
    cClientRoadAnalyzer* Analyzer() const { return m_pLooper->GetClientSim()->GetRoadAnalyzer(); }

    // Steps until every car has finished or the race clock passes the limit (seconds after
    // the start signal, which comes after the countdown).
    void RunUntilFinished(double dLimit)
    {
        const uint32_t uMaxSteps = static_cast<uint32_t>((dLimit + 30.0) / k_STEP);
        for (uint32_t u = 0; u < uMaxSteps && !AllFinished(dLimit); ++u)
        {
            Step();
        }
    }
    bool AllFinished(double dLimit) const
    {
        if (m_dRaceStart < 0.0)
        {
            return false;
        }
        bool bAll = true;
        for (const sRacer& r : m_asRacers)
        {
            bAll = bAll && r.m_dFinish >= 0.0;
        }
        return bAll || m_dNow - m_dRaceStart > dLimit;
    }
    double RaceTime() const { return m_dRaceStart >= 0.0 ? m_dNow - m_dRaceStart : 0.0; }
    double ClockTime() const { return m_dNow - k_CLOCK_ORIGIN; }
    float TotalLength() const
    {
        return m_pLooper->GetClientSim()->GetRoadAnalyzer()->GetTotalLength();
    }
    const std::vector<sRacer>& Racers() const { return m_asRacers; }
    bool IsGraphWritten() const { return m_bGraphWritten; }
    cServerSim* Server() const { return m_pServer; }
    cClientSim* Client() const { return m_pLooper->GetClientSim(); }
    cEngines* Engines() const { return m_pEngines; }
    cWorldAccess* WorldAccess() const { return m_pLooper->GetWorldAccess(); }
    cLooper* Looper() const { return m_pLooper; }
    cTestModelDevice& Device() { return m_tModels; }

private:
    static constexpr double k_CLOCK_ORIGIN = 100.0;
    // While the level loader runs, every reading moves the clock a millisecond, so that its frame
    // limiter comes to an end; the race itself runs on whole steps.
    static double ReadClock(void* pContext)
    {
        cRaceWorld* pRace = static_cast<cRaceWorld*>(pContext);
        pRace->m_dNow += pRace->m_bLoading ? 0.001 : 0.0;
        return pRace->m_dNow;
    }

    // A gate is driven through: its stand-in hangs over the road, not in the cars' way.
    static constexpr const char* k_apGATE_MODELS[] = {
        "geometry/Race_Start.ldo", "geometry/Race_StartFinish.ldo", "geometry/Race_Finish.ldo",
        "geometry/Race_Checkpoint.ldo"};
    static sTestMeshPart OverTheRoad(sTestMeshPart sPart)
    {
        for (P3d& v : sPart.m_afVertices)
        {
            v.y += 8.0f;
        }
        return sPart;
    }

    // The level lies within x -150..150, z -60..160; the slab reaches well beyond.
    static sTestMeshPart Ground()
    {
        const float x = 250.0f, zBack = -150.0f, zFront = 250.0f;
        return {{P3d(-x, 0, zBack), P3d(-x, 0, zFront), P3d(x, 0, zFront), P3d(x, 0, zBack)},
                {0, 1, 3, 1, 2, 3}};
    }

    void Post(sRequestBase* pRequest) { m_pServer->ReceiveRequest(pRequest, k_LOCAL); }

    void WriteRoadGraph(const char* pLevel)
    {
        std::vector<uint8_t> aGraph;
        std::string sError;
        std::string sLevels = (SampleDataFolder() / "Bin/Levels/").string();
        if (m_sMode.m_bRoadFromObjects)
        {
            sLevels = "Bin/Levels/"; // the copy in the current folder, with these objects
            WriteTestFile(sLevels + pLevel + ".ini", m_sMode.m_sObjects);
        }
        m_bGraphWritten = sdRoadGraphs::Write(sLevels, pLevel, aGraph, sError);
        WriteTestFile(std::string("Bin/Levels/") + pLevel + ".gra",
                      std::string(aGraph.begin(), aGraph.end()));
    }
    void SetGameParams(int32_t iDifficulty)
    {
        sGameParams& rParams = m_pEngines->GetDataBank()->GetLocalGameParams();
        rParams.m_eChallenge = E_CHALLENGES(m_sMode.m_eChallenge);
        rParams.m_sLevelName.AssignText("FrBistroDayRace"); // the displays show its bests
        rParams.m_sRaceParams.m_iCountdownStart = 3;
        rParams.m_sRaceParams.m_iRaceStyle = m_sMode.m_iRaceStyle;
        rParams.m_sRaceParams.m_fWinningParam = m_sMode.m_fWinningParam;
        rParams.m_sRaceParams.m_iRounds = m_sMode.m_iRounds;
        rParams.m_sRaceParams.m_iDifficulty = iDifficulty;
        rParams.m_sRaceParams.m_eCarType = E_CAR_TYPES(m_sMode.m_iCarType);
    }
    void StopRace()
    {
        Post(NewRequest(sRequestStartGame(0, 0)));
        Post(NewRequest(sRequestUnloadMap()));
        Post(NewRequest(sRequestGameStatus(k_LOCAL, 0)));
        m_pEngines->DestroyObject(m_uGround);
    }

    void StartRace(const char* pLevel, uint32_t uDrivers)
    {
        Post(NewRequest(sRequestGameStatus(k_LOCAL, 1)));
        const uint32_t uFirst = uDrivers < 8 ? 8 - uDrivers : 0; // the first slots stay human
        for (uint32_t u = uFirst; u < 8; ++u)
        {
            sRequestPlayerInfo sJoin;
            sJoin.m_iWorkstation = k_LOCAL;
            sJoin.m_iSlot = static_cast<int32_t>(u);
            sJoin.m_bComputerDriver = 1;
            sJoin.m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(static_cast<int32_t>(u));
            // The race rules give each player his country's car of the level's car type.
            sJoin.m_sPlayerInfo.eCountry = E_COUNTRIES(static_cast<int32_t>(u % 4));
            sJoin.m_sPlayerInfo.eCar = E_CARS(static_cast<int32_t>(u % 13));
            Post(NewRequest(sJoin));
            if (u - uFirst < m_sMode.m_aiTeams.size())
            {
                m_pEngines->GetDataBank()->GetLocalGameParams().sPlayers[u].m_sPlayerInfo.m_eTeam =
                    E_PLAYER_TEAMS(m_sMode.m_aiTeams[u - uFirst]);
            }
        }
        Post(NewRequest(sRequestCreateWorld(2)));
        AddGround();
        CopyLevelToDataBank(pLevel);
        // The challenge's object file, which the level loader reads on order 8, holds nothing
        // but the mode's objects: the slab stands for the level's meshes.
        WriteTestFile(std::string("Bin/Levels/") + pLevel, m_sMode.m_sObjects);
        m_bLoading = true;
        Post(NewRequest(sRequestLevelObjectFile(pLevel)));
        m_bLoading = false;
        Post(NewRequest(sRequestGameStatus(k_LOCAL, 3)));
        Post(NewRequest(sRequestStartGame(1, 0)));

        cPlayerManager* pPlayers = m_pServer->GetPlayerManager();
        for (uint32_t u = uFirst; u < 8; ++u)
        {
            sRacer r;
            r.m_uPlayer = u;
            r.m_uCarID = pPlayers->GetPlayerData(u).m_uCarID;
            m_asRacers.push_back(r);
        }
    }

    // What the game library takes from the level definition for the road graph's nodes: the
    // road width and the computer drivers' speeds.
    void CopyLevelToDataBank(const char* pLevel)
    {
        sLevelInfo sLevel;
        cDataBank::LoadLevelInfo(
            lcStringAlloc((std::string("Bin/Levels/") + pLevel + ".dam").c_str()), sLevel);
        sWorldSettings& rWorld = m_pEngines->GetDataBank()->m_sWorldSettings;
        rWorld.m_fRoadWidth = sLevel.m_sRules.m_fRoadWidth;
        rWorld.m_fAISpeedMin = sLevel.m_fAISpeedMin;
        rWorld.m_fAISpeedMax = sLevel.m_fAISpeedMax;
        rWorld.m_fAISpeedExpected = sLevel.m_fAISpeedExpected;
    }
    // The sample universe's gravity; its world file is not read without the game library.
    void AddGround()
    {
        sPhysicWorldSettings sWorld;
        sWorld.m_fGravity = P3d(0.0f, -9.81f, 0.0f);
        m_pEngines->GetPhysics()->SetWorldSettings(sWorld);
        m_uGround = m_pEngines->GetObjectIDs().GetID();
        sCollisionObjectSettings s;
        s.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID;
        s.m_uCategoryBits = 1;
        s.m_uCollideBits = 0x18;
        s.m_fFriction = 1.0f;
        s.m_bStatic = true;
        s.m_uMaxContacts = 8;
        m_pEngines->GetCollision()->CreateMesh(m_uGround, s, "race/ground.ldo", "", false);
        m_pEngines->GetCollision()->SetObjectMatrix(m_uGround, lgMatrix());
    }

    uint32_t OwnerOf(uint32_t uObjectID) const
    {
        return uObjectID != 0 && m_pEngines != nullptr ? m_pEngines->GetObject(uObjectID) : 0;
    }
    bool IsCameraObject(uint32_t uObjectID) const
    {
        const cResident* pOwner =
            m_pLooper->GetWorldAccess()->GetResident(m_pEngines->GetObject(uObjectID));
        return pOwner != nullptr && pOwner->GetResidentType() == E_RESIDENT_CAMERA;
    }
    cResidentCar* CarOf(uint32_t uCarID) const
    {
        return cResidentCar::Of(m_pLooper->GetWorldAccess()->GetResident(uCarID));
    }
    // Laps from the wrap of the road's advancement from its end to its start; a car is stuck
    // while it stays within 2 units of one place (a respawn moves it away).
    void Follow(sRacer& r)
    {
        const sTrackedObject* pRecord =
            m_pLooper->GetClientSim()->GetRoadAnalyzer()->FindTracked(r.m_uCarID);
        if (pRecord == nullptr || r.m_dFinish >= 0.0)
        {
            return;
        }
        const float f = pRecord->m_sPosition.m_fClampedAdvancement;
        if (r.m_fLastFraction > 0.75f && f < 0.25f)
        {
            ++r.m_iLaps;
        }
        else if (r.m_fLastFraction < 0.25f && f > 0.75f)
        {
            --r.m_iLaps;
        }
        r.m_fLastFraction = f;
        const double dRace = RaceTime();
        if (r.m_iLaps >= static_cast<int32_t>(m_uLaps))
        {
            r.m_dFinish = dRace;
            return;
        }
        const P3d vPosition = Position(r);
        if (lcMaths::fNorme(vPosition - r.m_vStillAt) > 2.0f)
        {
            r.m_vStillAt = vPosition;
            r.m_dStillSince = dRace;
        }
        r.m_dLongestStuck = std::max(r.m_dLongestStuck, dRace - r.m_dStillSince);
    }

    uint32_t m_uLaps;
    sMode m_sMode;
    double m_dNow = k_CLOCK_ORIGIN;
    bool m_bLoading = false;
    double m_dRaceStart = -1.0;
    bool m_bGraphWritten = false;
    cTestModelDevice m_tModels;
    cEngines* m_pEngines = nullptr;
    cLooper* m_pLooper = nullptr;
    cServerSim* m_pServer = nullptr;
    uint32_t m_uGround = 0;
    std::vector<sRacer> m_asRacers;
};
