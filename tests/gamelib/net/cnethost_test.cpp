// A host that runs the game (engines, main loop, server) and a client of this process that
// joins it on loopback and sends what a hostile client would.
#include <gtest/gtest.h>

#include <winsock2.h>

#include <cstring>
#include <vector>

#include "cengines.h"
#include "clooper.h"
#include "cnet.h"
#include "cnetactivity.h"
#include "coreservices.h"
#include "cplayermanager.h"
#include "cserversim.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lnengine.h"
#include "lnsocketudp.h"
#include "netloopback.h"
#include "srequestbase.h"
#include "testtempdir.h"

namespace
{
class cNetHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pEngines = LC_NEW(cEngines)();
        m_pEngines->StartServices();
        m_pLooper = LC_NEW(cLooper)();
        m_pLooper->Init(m_pEngines);
        ASSERT_TRUE(HostOnFreePort(*m_pEngines->GetNet()));
        m_pLooper->SetupPlayers(1, 0);
        m_tClient.Init();
        ASSERT_TRUE(JoinOnLoopback(m_tClient, *m_pEngines->GetNet()));
        m_tCore.ClearReports();
    }
    void TearDown() override
    {
        m_tClient.Close();
        m_pEngines->GetNet()->SetStatus(E_NET_STATUS_SOLO);
        m_pLooper->PostGameStatus(0);
        m_pLooper->Close();
        LC_DELETE(m_pLooper);
        m_pEngines->Shutdown();
        LC_DELETE(m_pEngines);
    }
    // The host's frames: its network pass, then the main loop's tick that posts what came.
    void Frames(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
        {
            m_tClient.Update();
            WaitForLoopback({&m_tClient, m_pEngines->GetNet()});
            m_pEngines->GetNet()->Update();
            m_pLooper->Tick();
        }
    }
    sPlayerData& Player(uint32_t u)
    {
        return m_pLooper->GetServerSim()->GetPlayerManager()->GetPlayerData(u);
    }

    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
    cEngines* m_pEngines = nullptr;
    cLooper* m_pLooper = nullptr;
    cNet m_tClient;
};
} // namespace

TEST_F(cNetHostTest, AHostileClientChangesNothingOnTheHostAndIsLogged)
{
    ASSERT_EQ(Player(0).m_iWorkstation, 0) << "the host's own player";
    // The client joins with a player of its own, and drives it: its requests do arrive.
    m_pLooper->PostGameStatus(E_GAMESTATUS_OFFGAME);
    sRequestPlayerInfo sJoin;
    sJoin.m_iWorkstation = m_tClient.GetMyWorkstationID();
    sJoin.m_iNetStatus = E_NET_STATUS_CLIENT_INTERNET;
    m_tClient.SendRequest(&sJoin, true);
    Frames(60);
    int32_t iOwn = -1;
    for (uint32_t u = 1; u < 8; ++u)
        if (Player(u).m_iWorkstation == 1 && Player(u).m_iState != E_PLAYER_STATE_FREE)
            iOwn = int32_t(u);
    ASSERT_GT(iOwn, 0) << m_tCore.DescribeReports();
    sRequestCarControl sOwn(uint8_t(iOwn), 3, true);
    m_tClient.SendRequest(&sOwn, true);
    Frames(30);
    ASSERT_NE(Player(uint32_t(iOwn)).m_auControls[3], 0) << "a client drives its own car";
    m_tCore.ClearReports();
    const int32_t iStatus = m_pLooper->GetServerSim()->GetGameStatus();
    const sPlayerData sBefore = Player(0);
    // Another player's index, a control number out of the table, a status record claiming
    // more bytes than it has, an oversized record, a type no client sends.
    sRequestCarControl sOther(0, 3, true);
    m_tClient.SendRequest(&sOther, true);
    sRequestCarControl sFar(1, 200, true);
    m_tClient.SendRequest(&sFar, true);
    std::vector<uint8_t> aLying(16, 0);
    aLying[0] = E_REQUESTTYPE_GAMESTATUS;
    aLying[2] = 0xFF;
    aLying[3] = 0x07;
    m_tClient.GetNetwork().SendMessage(aLying.data(), 16, k_SEND_TO_ALL, k_SEND_KIND_RELIABLE);
    std::vector<uint8_t> aHuge(1100, 0);
    aHuge[0] = E_REQUESTTYPE_GAMESTATUS;
    aHuge[2] = uint8_t(1100 & 0xFF);
    aHuge[3] = uint8_t(1100 >> 8);
    m_tClient.GetNetwork().SendMessage(aHuge.data(), 1100, k_SEND_TO_ALL, k_SEND_KIND_RELIABLE);
    sRequestSaveChallenge sSave("../../escape");
    m_tClient.SendRequest(&sSave, true);
    sRequestBase sUnload(E_REQUESTTYPE_UNLOADMAP, 11, 8);
    m_tClient.SendRequest(&sUnload, true);
    Frames(60);

    EXPECT_EQ(m_pEngines->GetNet()->GetActivity()->GetRefusedCount(), 2u);
    EXPECT_EQ(std::memcmp(Player(0).m_auControls, sBefore.m_auControls, sizeof(sBefore.m_auControls)), 0);
    EXPECT_EQ(Player(0).m_iWorkstation, 0);
    EXPECT_EQ(Player(0).m_iState, sBefore.m_iState);
    EXPECT_EQ(m_pLooper->GetServerSim()->GetGameStatus(), iStatus);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "from workstation 1 refused"))
        << m_tCore.DescribeReports();
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "in a message of 16 bytes"));
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_LOG, "Malformed records from workstation 1 refused"));
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_pEngines->GetNet()->GetStatus(), E_NET_STATUS_SERVER);
}

// The client's process dies: its endpoint falls silent, the host's transport drops it after
// its silence limit, and the server frees the lost player's slot; the host player stays.
TEST_F(cNetHostTest, AClientThatDiesIsDroppedAndItsPlayerLeavesTheGame)
{
    m_pLooper->PostGameStatus(E_GAMESTATUS_OFFGAME); // the players gather
    sRequestPlayerInfo sJoin;
    sJoin.m_iWorkstation = m_tClient.GetMyWorkstationID();
    sJoin.m_iNetStatus = E_NET_STATUS_CLIENT_INTERNET;
    sJoin.m_sPlayerInfo.m_sName.AssignText("Far");
    m_tClient.SendRequest(&sJoin, true);
    Frames(60);
    int32_t iSlot = -1;
    for (uint32_t u = 0; u < 8; ++u)
        if (Player(u).m_iWorkstation == 1 && Player(u).m_iState != E_PLAYER_STATE_FREE)
            iSlot = int32_t(u);
    ASSERT_GE(iSlot, 0) << m_tCore.DescribeReports();
    ASSERT_TRUE(m_pEngines->GetNet()->GetActivity()->HasEndpointStats(1)) << "registered";
    // From now on nothing comes from the client; the host's transport clock runs on.
    struct sClock
    {
        int64_t m_iNow = 0;
        static int64_t Read(void* p) { return static_cast<sClock*>(p)->m_iNow; }
    } tClock;
    tClock.m_iNow = lnEngine::GetTimeMs();
    m_pEngines->GetNet()->SetClock(&sClock::Read, &tClock);
    for (int i = 0; i < 30 && m_pEngines->GetNet()->GetNetwork().GetOpenSocket()->GetNbEndPoints() > 0; ++i)
    {
        tClock.m_iNow += 1000;
        m_pEngines->GetNet()->Update();
        m_pLooper->Tick();
    }
    m_pLooper->Tick();
    EXPECT_EQ(m_pEngines->GetNet()->GetNetwork().GetOpenSocket()->GetNbEndPoints(), 0u);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_LOG, "Workstation Lost")) << m_tCore.DescribeReports();
    EXPECT_EQ(Player(uint32_t(iSlot)).m_iState, E_PLAYER_STATE_FREE);
    EXPECT_EQ(Player(0).m_iWorkstation, 0);
    EXPECT_NE(Player(0).m_iState, E_PLAYER_STATE_FREE);
    EXPECT_EQ(m_pEngines->GetNet()->GetStatus(), E_NET_STATUS_SERVER);
    m_pEngines->GetNet()->SetClock(nullptr, nullptr);
}
