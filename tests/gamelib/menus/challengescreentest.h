#pragma once
// One pass of the game library without a window on the sample data, for the challenge screens
// (world map, battles, arcade): the PC front end with its pages, the profile of local slot 0,
// the client simulation's championship layout, and every request the screens post. HUD pictures
// come from a device of known sizes (menutestscreen.h): 100 x 50 unless a test sets one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cgamelib.h"
#include "ciniloader.h"
#include "clooper.h"
#include "cmenu.h"
#include "coffgame.h"
#include "coffgamepc.h"
#include "coreservices.h"
#include "databanktestfiles.h"
#include "lcmemorymanager.h"
#include "menutestscreen.h"
#include "smenustate.h"
#include "srequestbase.h"
#include "testtempdir.h"

class cChallengeScreenTest : public ::testing::Test
{
protected:
    void SetUp() override { CopySampleData(); }
    void TearDown() override { EndPass(); }

    void StartPass()
    {
        EndPass();
        m_pGameLib = LC_NEW(cGameLib)();
        m_pGameLib->SetLauncher(E_LAUNCHER_PC);
        m_pGameLib->GetEngines()->SetClock(&SteppingClock, &m_dNow);
        m_pGameLib->InitServices();
        m_tDevice.SetAnyFileModel({CubePart(0.5f)});
        m_pGameLib->GetEngines()->GetGraph()->Init(m_pGameLib->GetEngines(), &m_tDevice);
        m_pGameLib->GetLooper()->SetRequestObserver(&RecordRequest, &m_aRequests);
        m_tCore.ClearReports();
    }
    void EndPass()
    {
        if (m_pGameLib == nullptr)
            return;
        m_pGameLib->Close();
        LC_DELETE(m_pGameLib);
    }

    cOffgame& Offgame() const { return *m_pGameLib->GetLooper()->GetOffgame(); }
    sMenuState& State() const { return Offgame().GetPC()->GetMenuState(); }
    int32_t Page() const { return State().m_iPage; }
    cMenu* Current() const { return Offgame().GetPC()->GetCurrentPage(); }
    sPlayerProfile& Profile() const
    {
        return m_pGameLib->GetEngines()->GetDataBank()->GetPlayerProfile(0);
    }
    sGameParams& Params() const
    {
        return m_pGameLib->GetEngines()->GetDataBank()->GetLocalGameParams();
    }
    void SetPad(bool bPad) const { m_pGameLib->m_eLastInputModifier = bPad ? 8 : 0; }
    void Order(int32_t eMove) { Offgame().OnMenuOrder(eMove, 0); }
    // Opens a page as the front end does after a move, from the main menu.
    void Open(int32_t iPage, int32_t eWaitingRoomStatus)
    {
        State().m_eWaitingRoomStatus = eWaitingRoomStatus;
        Offgame().ShowPage(iPage);
        Offgame().GetPC()->GetMenuState().m_eWaitingRoomStatus = eWaitingRoomStatus;
        ASSERT_EQ(Page(), iPage);
    }
    // A move handed to the current screen alone, with a menu state of the test's: what it asks
    // of the front end can be read without the front end acting on it.
    void MoveOnly(int32_t eMove, sMenuState& rState) const { Current()->OnMove(eMove, 0, &rState); }
    void Render() { Current()->Render(&State()); }
    std::string Picture(uint32_t uHUD) const
    {
        const auto it = m_tDevice.m_aNames.find(uHUD);
        return it != m_tDevice.m_aNames.end() ? it->second : std::string("<none>");
    }
    // The requests of one type posted since the last call.
    std::vector<std::vector<uint8_t>> TakeRequests(uint8_t uType)
    {
        std::vector<std::vector<uint8_t>> aOut;
        for (const auto& r : m_aRequests)
            if (!r.empty() && r[0] == uType)
                aOut.push_back(r);
        m_aRequests.clear();
        return aOut;
    }
    uint32_t ComputerDriversAsked(const std::vector<std::vector<uint8_t>>& rPlayers) const
    {
        uint32_t uCount = 0;
        for (const auto& r : rPlayers)
            if (reinterpret_cast<const sRequestPlayerInfo*>(r.data())->m_bComputerDriver != 0)
                ++uCount;
        return uCount;
    }
    // The next page a challenge start asks for: the waiting room (screen 22), where the game
    // is gathered before it starts.
    static bool IsGameStartPage(int32_t iPage) { return iPage == 22; }

    static double SteppingClock(void* pContext)
    {
        double& rNow = *static_cast<double*>(pContext);
        rNow += 0.01;
        return rNow;
    }
    static void RecordRequest(void* pContext, const sRequestBase& rRequest)
    {
        static_cast<std::vector<std::vector<uint8_t>>*>(pContext)->emplace_back(
            reinterpret_cast<const uint8_t*>(&rRequest),
            reinterpret_cast<const uint8_t*>(&rRequest) + rRequest.m_uSize);
    }

    cTestTempDir m_tDir;
    cTestUserHome m_tHome;
    cTestCoreServices m_tCore;
    cMenuTestDevice m_tDevice;
    cGameLib* m_pGameLib = nullptr;
    double m_dNow = 0.0;
    std::vector<std::vector<uint8_t>> m_aRequests;
};
