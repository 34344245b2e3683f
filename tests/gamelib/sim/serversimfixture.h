#pragma once
// The server of a main loop over engines without a render device, for the simulation tests.
#include <gtest/gtest.h>

#include <functional>

#include <cstring>
#include <filesystem>

#include "cchallenge.h"
#include "cchallengemanager.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cenginegraph.h"
#include "clooper.h"
#include "coreservices.h"
#include "cplayermanager.h"
#include "cworldaccess.h"
#include "creplaymanager.h"
#include "cserversim.h"
#include "databanktestfiles.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "sorder.h"
#include "screationorders.h"
#include "srequestbase.h"
#include "testmodeldevice.h"
#include "testtempdir.h"

namespace
{
// Moves a tenth of a millisecond per reading, so that the frame limiter the level loader runs
// comes to its end; the tests move it by whole steps.
struct sFakeClock
{
    static double Read(void* pContext)
    {
        double& rNow = static_cast<sFakeClock*>(pContext)->m_dNow;
        rNow += 1e-4;
        return rNow;
    }
    double m_dNow = 100.0;
};

constexpr int32_t k_LOCAL = -1; // no network activity: this machine's workstation
constexpr int32_t k_REMOTE = 5;

// The server of a main loop over engines without a render device, with a level file for the
// race of the challenge FrBistroDayRace (countdown of 3). Requests go straight to the server
// with their sender; every order comes back through this machine's order inbox.
class cServerSimFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CopySampleData(); // the cars the players drive
        WriteTestFile("Bin/Levels/FrBistroDayRace.dam",
                      "[base]\nRaceStyle=race\nCountDownStart=3\n[Positions]\n"
                      "DefaultStartPosition0=10,0,20\nDefaultStartPosition1=4,0,0\n");
        WriteTestFile("Bin/Universes/FrArena.ini", "[base]\nWorldUp=0,1,0\n");
        // The race's object file: the level loader reads it on the challenge's order 8.
        WriteTestFile("Bin/Levels/FrBistroDayRace", "");
        m_pEngines = LC_NEW(cEngines)();
        m_pEngines->SetClock(sFakeClock::Read, &m_tClock);
        m_pEngines->StartServices();
        // Every model is a unit cube: no render device loads files here.
        m_tModels.SetAnyFileModel({CubePart(0.5f)});
        m_pEngines->GetGraph()->Init(m_pEngines, &m_tModels);
        // The cubes have no car parts: the cars drive here without their models.
        for (sCarData& rCar : m_pEngines->GetDataBank()->m_asCarData)
        {
            for (sCarMesh::sColoured& rEntry : rCar.m_sMesh.m_asEntries)
            {
                rEntry.m_sName.Clear();
            }
        }
        m_pEngines->ReadClock();
        m_pLooper = LC_NEW(cLooper)();
        m_pLooper->Init(m_pEngines);
        m_pServer = m_pLooper->GetServerSim();
        m_pPlayers = m_pServer->GetPlayerManager();
        m_pEngines->GetDataBank()->GetLocalGameParams().m_eChallenge =
            E_CHALLENGES(E_CHALLENGES::E_CHALLENGE_FRBISTRODAYRACE);
        m_pEngines->GetDataBank()->GetLocalGameParams().m_sLevelName.AssignText("FrBistroDayRace");
        m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_iCountdownStart = 3;
        m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_iRaceStyle = 1;
        m_tCore.ClearReports();
    }
    void TearDown() override
    {
        Post(NewRequest(sRequestGameStatus(-1, 0)));
        m_pLooper->Close();
        LC_DELETE(m_pLooper);
        m_pEngines->Shutdown();
        LC_DELETE(m_pEngines);
    }
    void Post(sRequestBase* pRequest, int32_t iWorkstation = k_LOCAL)
    {
        m_pServer->ReceiveRequest(pRequest, iWorkstation);
    }
    void Join(int32_t iSlot, int32_t iWorkstation, bool bComputer)
    {
        sRequestPlayerInfo sJoin;
        sJoin.m_iWorkstation = iWorkstation;
        sJoin.m_iSlot = iSlot;
        sJoin.m_bComputerDriver = bComputer ? 1 : 0;
        sJoin.m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(iSlot);
        Post(NewRequest(sJoin), iWorkstation);
    }
    // Local player 0 joins slot 0 of team 0, the day race's world and objects load and the
    // game starts.
    void StartLocalDayRace()
    {
        sRequestPlayerInfo sJoin;
        sJoin.m_iWorkstation = k_LOCAL;
        sJoin.m_iSlot = 0;
        sJoin.m_iLocalPlayer = 0;
        sJoin.m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(0);
        Post(NewRequest(sJoin));
        Post(NewRequest(sRequestGameStatus(k_LOCAL, 1)));
        Post(NewRequest(sRequestCreateWorld(2)));
        Post(NewRequest(sRequestLevelObjectFile("FrBistroDayRace")));
        Post(NewRequest(sRequestStartGame(1, 0)));
    }
    void Advance(double dSeconds)
    {
        m_tClock.m_dNow += dSeconds;
        m_pEngines->ReadClock();
        m_pServer->PostSimLoop();
    }
    void Acknowledge(int32_t iPlayer, int32_t iStep)
    {
        Post(NewRequest(sRequestCountDownAck(iPlayer, iStep)));
    }
    // The graph engine draws through this device, on which every model is a unit cube; and a
    // descriptor of a one-unit crate for the tests' levels ("Crate.ini").
    void DrawWith(cTestModelDevice& rDevice)
    {
        rDevice.SetAnyFileModel({CubePart(0.5f)});
        m_pEngines->GetGraph()->Init(m_pEngines, &rDevice);
        WriteTestFile("Bin/Descriptors/Crate.ini", "[Crate]\nObjectType=primitive\nPrimitiveType=BOX\n"
                                                   "Filename=\"geometry/Box.ldo\"\nMass=1\n");
    }
    // The server's placing order: the resident takes the matrix, and with bReset its display
    // matrix too, at once.
    void SendPlace(uint32_t uID, lgMatrix m, bool bReset = true)
    {
        sOrderSetMatrix* pOrder = NewOrderOf<sOrderSetMatrix>(uID);
        m.SetChanged(true);
        PutPackedMatrix(pOrder->m_aMatrix, m);
        pOrder->m_uReset = bReset ? 1 : 0;
        m_pServer->SendOrder(pOrder, 0);
    }
    void SendPlace(uint32_t uID, const P3d& rPosition, bool bReset = true)
    {
        lgMatrix m;
        m.SetPosition(rPosition);
        SendPlace(uID, m, bReset);
    }
    uint32_t Orders() const { return m_pLooper->GetClientSim()->GetOrdersProcessed(); }
    int32_t State(uint32_t uPlayer) { return m_pPlayers->GetPlayerData(uPlayer).m_iState; }
    sGameParams& Params() { return m_pEngines->GetDataBank()->GetLocalGameParams(); }

    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
    cTestModelDevice m_tModels;
    sFakeClock m_tClock;
    cEngines* m_pEngines = nullptr;
    cLooper* m_pLooper = nullptr;
    cServerSim* m_pServer = nullptr;
    cPlayerManager* m_pPlayers = nullptr;
};
} // namespace
