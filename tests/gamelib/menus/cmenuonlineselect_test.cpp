#include "cmenuonlineselect.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cdatabank.h"
#include "cengines.h"
#include "cenginegraph.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenu.h"
#include "cmenuonlineclientip.h"
#include "cnet.h"
#include "cnetactivity.h"
#include "coffgame.h"
#include "coffgamepc.h"
#include "coreservices.h"
#include "frontendtest.h"
#include "lcglobals.h"
#include "lckeys.h"
#include "lcmemorymanager.h"
#include "menutestscreen.h"
#include "netloopback.h"
#include "srequestbase.h"
#include "testmodeldevice.h"
#include "testtempdir.h"

// The online selection and join-by-address screens on the whole PC front end, hosting and
// joining over loopback on ports the system picks.
namespace
{
class cMenuOnlineTest : public cFrontEndTest<cMenuTestDevice>
{
protected:
    void SetUp() override
    {
        cFrontEndTest::SetUp();
        Options().m_uPort = 0; // a host here takes any free port
        m_tHost.Init();
        // Hosting paces its engine tick by this clock: 1 ms a reading.
        Engines().SetClock(&SteppingClock, &m_dNow);
    }
    static double SteppingClock(void* pContext) { return *static_cast<double*>(pContext) += 0.001; }
    void TearDown() override
    {
        cFrontEndTest::TearDown();
        m_tHost.Close();
    }
    sGameOptions& Options() const { return Bank().m_sOptions; }
    // The main menu reaches the online selection by value 3, which no button of it carries.
    void ToOnline()
    {
        Offgame().HighlightButton(3);
        Order(k_MOVE_VALIDATE);
        ASSERT_EQ(Page(), 3);
    }
    std::string Address() const
    {
        return static_cast<cMenuOnlineClientIP*>(Current())->GetAddress().GetText();
    }

    cNet m_tHost;
    double m_dNow = 1.0;
};
} // namespace

TEST(cMenuOnlineClientIP, AnAddressIsFourPartsOfOneToThreeDigitsUpTo255)
{
    const struct
    {
        const char* m_pText;
        bool m_bValid;
    } k_aCases[] = {
        {"192.168.0.1", true}, {"127.0.0.1", true},  {"255.255.255.255", true},
        {"192.168.0", false},  {"1.2.3.4.5", false}, {"256.1.1.1", false},
        {"1..2.3", false},     {"1234.1.1.1", false}, {"", false},
        {"1.2.3.", false},     {".1.2.3", false},     {"a.b.c.d", false},
    };
    for (const auto& r : k_aCases)
    {
        EXPECT_EQ(cMenuOnlineClientIP::IsValidAddress(r.m_pText), r.m_bValid) << r.m_pText;
    }
}

TEST_F(cMenuOnlineTest, TypingTheAddressKeepsDigitsAndDotsAndBackTakesADotWithItsDigit)
{
    ToOnline();
    Choose(3); // Client Internet
    ASSERT_EQ(Page(), 6);
    cMenu* pScreen = Current();
    pScreen->HighlightButtonByValue(0);
    while (!Address().empty())
        Order(k_MOVE_BACK);
    Type("192x.168.001.77777");
    EXPECT_EQ(Address(), "192.168.001.777") << "letters ignored, 15 characters at most";
    const struct
    {
        const char* m_pBefore;
        const char* m_pAfter;
    } k_aBack[] = {{"192.", "19"}, {"192.168.001.", "192.168.00"}, {"10.0.", "10.0"}, {"1", ""}};
    for (const auto& r : k_aBack)
    {
        while (!Address().empty())
            Order(k_MOVE_BACK);
        Type(r.m_pBefore);
        Order(k_MOVE_BACK);
        EXPECT_EQ(Address(), r.m_pAfter) << r.m_pBefore;
    }
    Order(k_MOVE_BACK); // empty box: nothing
    EXPECT_EQ(Page(), 6);
    Type("1.2.3");
    Choose(1); // an invalid address does nothing
    EXPECT_EQ(Page(), 6);
    EXPECT_EQ(Net().GetStatus(), E_NET_STATUS_SOLO);
    Choose(2);
    EXPECT_EQ(Page(), 3);
}

TEST_F(cMenuOnlineTest, JoiningByAddressLeadsToTheClientRoomAndAnnouncesThePlayer)
{
    ASSERT_TRUE(HostOnFreePort(m_tHost));
    Options().m_uPort = m_tHost.GetBoundPort();
    // The host runs in this process: it answers while the front end waits for its id. While
    // the front end waits, the last frame it presented shows "Waiting for Network".
    struct sWait
    {
        cNet* m_pHost;
        cEngineGraph* m_pGraph;
        uint32_t m_uSubtitle = 0;
        bool m_bShown = false;
    } tWait{&m_tHost, Engines().GetGraph()};
    Net().SetConnectYield(
        [](void* p)
        {
            sWait& r = *static_cast<sWait*>(p);
            r.m_pHost->Update();
            const lcArray<cEngineGraph::sDrawnText>& a = r.m_pGraph->GetDrawnTexts();
            for (uint32_t i = 0; i < a.GetSize(); ++i)
                r.m_bShown = r.m_bShown || a[i].m_uHUDID == r.m_uSubtitle;
        },
        &tWait);
    ToOnline();
    Choose(3);
    ASSERT_EQ(Page(), 6);
    const cMenuOnlineClientIP* pJoin = static_cast<cMenuOnlineClientIP*>(Current());
    tWait.m_uSubtitle = pJoin->GetText(pJoin->GetWaitingSubtitle()).m_auLines[0];
    Engines().GetGraph()->RecordDrawnTexts(true);
    Current()->HighlightButtonByValue(0);
    while (!Address().empty())
        Order(k_MOVE_BACK);
    Type("127.0.0.1");
    Choose(1);
    EXPECT_TRUE(tWait.m_bShown) << "the wait showed no subtitle";
    Engines().GetGraph()->RecordDrawnTexts(false);
    EXPECT_EQ(Page(), 22);
    EXPECT_EQ(State().m_eWaitingRoomStatus, 3);
    EXPECT_EQ(Net().GetStatus(), E_NET_STATUS_CLIENT_INTERNET);
    EXPECT_STREQ(Options().m_szIpServer, "127.0.0.1") << "kept in the options";
    const sGameParams& rParams = m_pGameLib->GetEngines()->GetDataBank()->GetLocalGameParams();
    for (const sGamePlayer& rPlayer : rParams.sPlayers)
    {
        EXPECT_FALSE(rPlayer.m_sPlayerInfo.m_bActive);
        EXPECT_EQ(rPlayer.m_iSlotUse, 2) << "closed until the server's parameters come";
    }
    // The player-info request reaches the host from the client's workstation.
    cNetActivity* pHost = m_tHost.GetActivity();
    for (int i = 0; i < 400 && pHost->GetReceivedRequests().GetSize() == 0; ++i)
    {
        Net().Update();
        WaitForLoopback({&m_tHost, &Net()});
        m_tHost.Update();
    }
    ASSERT_EQ(pHost->GetReceivedRequests().GetSize(), 1u);
    const sRequestBase* pRequest = pHost->GetReceivedRequests()[0];
    ASSERT_EQ(pRequest->m_eRequestType, E_REQUESTTYPE_PLAYERINFO);
    const sRequestPlayerInfo* pInfo = RequestAs<sRequestPlayerInfo>(pRequest);
    ASSERT_NE(pInfo, nullptr);
    EXPECT_EQ(pInfo->m_iWorkstation, 1);
    EXPECT_EQ(pInfo->m_iSlot, int32_t(E_PLAYERS::E_PLAYER_NONE));
    EXPECT_EQ(pHost->GetReceivedRequestSenders()[0], 1);
}

TEST_F(cMenuOnlineTest, HostingOpensTheServerOrShowsTheHostFailure)
{
    // The port is taken: the host failure page, still solo; back returns to the selection.
    ASSERT_TRUE(HostOnFreePort(m_tHost));
    Options().m_uPort = m_tHost.GetBoundPort();
    ToOnline();
    Choose(0);
    EXPECT_EQ(Page(), 7);
    EXPECT_EQ(Net().GetStatus(), E_NET_STATUS_SOLO);
    std::set<std::string> aShown;
    for (uint32_t uID = 1; uID < 4096; ++uID)
    {
        const cMenuTestText* pText = dynamic_cast<const cMenuTestText*>(Engines().GetHUD(uID));
        if (pText != nullptr)
        {
            aShown.insert(pText->m_sText);
        }
    }
    EXPECT_TRUE(aShown.count("Server Error")) << "the page says what failed";
    Choose(0); // its Back button
    EXPECT_EQ(Page(), 3);
    Choose(0);
    EXPECT_EQ(Page(), 7);
    Order(k_MOVE_BACK);
    EXPECT_EQ(Page(), 3);
    // A free port: the server runs and the arcade grid is next. The new server gets one whole
    // engine tick, paced half a frame (7.5 ms without a window) after the previous one.
    Options().m_uPort = 0;
    Engines().ReadClock();
    const double dBefore = Engines().GetTime();
    Choose(0);
    EXPECT_GE(Engines().GetTime() - dBefore, 0.0075);
    EXPECT_EQ(Page(), 24);
    EXPECT_EQ(State().m_eWaitingRoomStatus, 2);
    EXPECT_EQ(Net().GetStatus(), E_NET_STATUS_SERVER);
    EXPECT_EQ(m_pGameLib->GetEngines()->nGetMyWorkstationID(), 0);
}

TEST_F(cMenuOnlineTest, AServerThatNeverAnswersLeadsToTheJoinFailure)
{
    // A host that is not pumped never answers; the front end's clock runs 10 ms a pass.
    ASSERT_TRUE(HostOnFreePort(m_tHost));
    Options().m_uPort = m_tHost.GetBoundPort();
    strcpy(Options().m_szIpServer, "127.0.0.1");
    struct sClock
    {
        int64_t m_iNow = 1000;
        static int64_t Read(void* p) { return static_cast<sClock*>(p)->m_iNow; }
    } tClock;
    Net().SetClock(&sClock::Read, &tClock);
    Net().SetConnectYield([](void* p) { static_cast<sClock*>(p)->m_iNow += 10; }, &tClock);
    ToOnline();
    Choose(2); // Client LAN, to the options' server
    EXPECT_EQ(Page(), 8);
    EXPECT_EQ(Net().GetStatus(), E_NET_STATUS_SOLO);
    Choose(0);
    EXPECT_EQ(Page(), 3);
    Net().SetClock(nullptr, nullptr);
}

// A joined client's room tells the host it is there with an empty chat line whenever more than
// five seconds of engine time have passed since the last one; the host shows nothing for it.
TEST_F(cMenuOnlineTest, AJoinedClientsRoomSendsAnEmptyChatLineEveryFiveSeconds)
{
    ASSERT_TRUE(HostOnFreePort(m_tHost));
    Options().m_uPort = m_tHost.GetBoundPort();
    strcpy(Options().m_szIpServer, "127.0.0.1");
    Net().SetConnectYield([](void* p) { static_cast<cNet*>(p)->Update(); }, &m_tHost);
    ToOnline();
    Choose(2);
    ASSERT_EQ(Page(), 22);
    struct sClock
    {
        double m_dNow = 0.0;
        static double Read(void* p) { return static_cast<sClock*>(p)->m_dNow; }
    } tClock;
    cEngines& rEngines = *m_pGameLib->GetEngines();
    rEngines.SetClock(&sClock::Read, &tClock);
    cNetActivity* pHost = m_tHost.GetActivity();
    uint32_t uEmpty = 0;
    const double adTimes[] = {3.0, 5.0, 5.01, 8.0, 10.01, 10.02};
    const uint32_t auExpected[] = {0, 0, 1, 1, 1, 2}; // strictly more than 5 s after the last
    for (size_t t = 0; t < std::size(adTimes); ++t)
    {
        tClock.m_dNow = adTimes[t];
        rEngines.ReadClock();
        Current()->Render(&State());
        for (int i = 0; i < 20; ++i)
        {
            Net().Update();
            WaitForLoopback({&m_tHost, &Net()}, 500);
            m_tHost.Update();
        }
        lcArray<sRequestBase*>& rGot = pHost->GetReceivedRequests();
        for (uint32_t i = 0; i < rGot.GetSize(); ++i)
        {
            if (const sRequestWaitingRoomName* p = RequestAs<sRequestWaitingRoomName>(rGot[i]))
            {
                EXPECT_EQ(p->m_sName.GetLength(), 0u);
                ++uEmpty;
            }
            FreeRequest(rGot[i]);
        }
        rGot.RemoveAll();
        EXPECT_EQ(uEmpty, auExpected[t]) << "at " << adTimes[t] << " s";
    }
    rEngines.SetClock(nullptr, nullptr);
}
