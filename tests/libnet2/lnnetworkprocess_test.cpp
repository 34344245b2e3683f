// The transport between real processes: this test program starts copies of itself as
// clients (the lnNetworkChild test, which does nothing unless the environment names a port).
#include <gtest/gtest.h>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "nettestsupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>

namespace
{
constexpr uint32_t k_RELIABLE_FROM_CLIENT = 300;
constexpr uint32_t k_UNRELIABLE_FROM_CLIENT = 100;
constexpr uint32_t k_RELIABLE_FROM_SERVER = 200;
// The kind is the second 32-bit word of each payload and drives the closing exchange: a client
// that has counted 200 reliable messages sends one REPORT, the server answers with BYE, and the
// client waits for that before it leaves.
constexpr uint32_t k_KIND_RELIABLE = 1, k_KIND_UNRELIABLE = 2, k_KIND_REPORT = 3, k_KIND_BYE = 4;
constexpr int64_t k_WALL_LIMIT_MS = 60000;   // a ceiling for a broken build only

// Real time plus a jump the test may add, so that the server can be moved past a time-out.
struct sProcessClock
{
    int64_t m_iJump = 0;
    static int64_t Read(void* pContext)
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()
               + static_cast<sProcessClock*>(pContext)->m_iJump;
    }
};

// Reads with a jump of 0, so the limits of the waiting loops keep to real time whatever the test
// adds to the network's clock.
int64_t WallMs()
{
    sProcessClock sNoJump;
    return sProcessClock::Read(&sNoJump);
}

// Index and kind take the first 8 bytes, hence the minimum size; the rest is filled with the low
// byte of their sum. The receiver can so rebuild a payload from index, kind and size and compare
// it whole: index 5 of kind 1 is filled with 6.
std::vector<uint8_t> Message(uint32_t uIndex, uint32_t uKind, uint32_t uSize)
{
    std::vector<uint8_t> a(uSize < 8 ? 8 : uSize, uint8_t(uIndex + uKind));
    lnWriteU32(a.data(), uIndex);
    lnWriteU32(a.data() + 4, uKind);
    return a;
}

// Gives sizes from 8 to 707 that both sides can work out: index 17 gives 8 + 697 = 705, index 18
// gives 8 + 738 % 700 = 46.
uint32_t SizeOf(uint32_t uIndex)
{
    return 8 + (uIndex * 41) % 700;
}

// Checks that the reliable messages of one peer come as 0, 1, 2 ... with their bytes.
struct sInOrder
{
    uint32_t m_uNext = 0;
    bool m_bOk = true;
    void Take(const std::vector<uint8_t>& aPayload)
    {
        uint32_t uIndex = lnReadU32(aPayload.data());
        // A mismatch clears m_bOk for good, while m_uNext moves on regardless and so counts
        // arrivals. After 0 and 1, a repeated 1 is compared with 2 and fails.
        if (uIndex != m_uNext || aPayload != Message(uIndex, k_KIND_RELIABLE, SizeOf(uIndex)))
            m_bOk = false;
        ++m_uNext;
    }
};

// Runs one pass, then waits until the open socket or an extra handle is readable, 1000
// microseconds at most, so that the loops around it neither spin nor hang when nothing arrives.
void PumpOnce(lnNetwork& rNetwork, const std::vector<uintptr_t>& aExtra = {})
{
    rNetwork.Update();
    std::vector<uintptr_t> aHandles = aExtra;
    if (rNetwork.GetOpenSocket())
        aHandles.push_back(rNetwork.GetOpenSocket()->GetHandle());
    WaitForTraffic(aHandles, 1000);
}
}

// The client side, run in a process of its own by the test below.
TEST(lnNetworkChild, Client)
{
    const char* pPort = std::getenv("QUORVEL_NET_CHILD_PORT");
    const char* pEnd = std::getenv("QUORVEL_NET_CHILD_END");
    if (!pPort || !pEnd)
        GTEST_SKIP() << "started by lnNetworkProcessTest only";
    cTestCoreServices tServices;
    lnNetwork tNetwork;
    cTestActivity* pActivity = LC_NEW(cTestActivity)();
    ASSERT_TRUE(tNetwork.Open(pActivity, 0));
    lnSocketUDP* pSocket = tNetwork.GetOpenSocket();
    // Ask every 50 ms for at most 5 s.
    int64_t iStart = WallMs(), iAsked = iStart - 50;
    while (pActivity->m_aStarted.empty() && WallMs() - iStart < 5000)
    {
        // iAsked starts 50 ms in the past, so the first pass asks at once; repeating covers a
        // request or an answer lost in the relay.
        if (WallMs() - iAsked >= 50)
        {
            pSocket->AskForID(inet_addr("127.0.0.1"), uint16_t(std::atoi(pPort)));
            iAsked = WallMs();
        }
        PumpOnce(tNetwork);
    }
    ASSERT_FALSE(pActivity->m_aStarted.empty()) << "no id within 5 s";
    for (uint32_t i = 0; i < k_RELIABLE_FROM_CLIENT; ++i)
    {
        std::vector<uint8_t> a = Message(i, k_KIND_RELIABLE, SizeOf(i));
        tNetwork.SendMessage(a.data(), uint32_t(a.size()), k_SEND_TO_ALL, k_SEND_KIND_RELIABLE);
        if (i < k_UNRELIABLE_FROM_CLIENT)
        {
            std::vector<uint8_t> b = Message(i, k_KIND_UNRELIABLE, 12);
            tNetwork.SendMessage(b.data(), uint32_t(b.size()), k_SEND_TO_ALL, k_SEND_KIND_UNRELIABLE);
        }
        if (i % 10 == 9)
            PumpOnce(tNetwork);
    }
    sInOrder sFromServer;
    bool bReported = false, bBye = false;
    size_t uSeen = 0;
    iStart = WallMs();
    // The client may leave once BYE has come and its own sender has no resends left, since nothing
    // can be repeated after the process is gone. The loop also ends at the wall limit or when the
    // number of end points is no longer 1; that number is tested before GetEndPoint(0) is used.
    while (!(bBye && pSocket->GetNbEndPoints() == 1 && pSocket->GetEndPoint(0)->GetSender().GetNbResends() == 0)
           && WallMs() - iStart < k_WALL_LIMIT_MS && pSocket->GetNbEndPoints() == 1)
    {
        PumpOnce(tNetwork);
        for (; uSeen < pActivity->m_aReceived.size(); ++uSeen)
        {
            const sReceived& r = pActivity->m_aReceived[uSeen];
            uint32_t uKind = lnReadU32(r.m_aPayload.data() + 4);
            if (r.m_bReliable && uKind == k_KIND_RELIABLE)
                sFromServer.Take(r.m_aPayload);
            bBye = bBye || (r.m_bReliable && uKind == k_KIND_BYE);
        }
        if (!bReported && sFromServer.m_uNext == k_RELIABLE_FROM_SERVER)
        {
            // The last 4 of the 12 bytes, filler until now, are overwritten with the verdict 1 or
            // 0, which the server reads at offset 8.
            std::vector<uint8_t> a = Message(sFromServer.m_uNext, k_KIND_REPORT, 12);
            lnWriteU32(a.data() + 8, sFromServer.m_bOk ? 1 : 0);
            tNetwork.SendMessage(a.data(), uint32_t(a.size()), k_SEND_TO_ALL, k_SEND_KIND_RELIABLE);
            bReported = true;
        }
    }
    EXPECT_TRUE(bBye);
    EXPECT_TRUE(sFromServer.m_bOk);
    ASSERT_EQ(pSocket->GetNbEndPoints(), 1u);
    EXPECT_EQ(pSocket->GetEndPoint(0)->GetSender().GetNbResends(), 0u);
    // _Exit runs no destructors and skips the Close below, so no farewell is sent. The test runner
    // never returns on this path, so the exit code has to carry the result.
    if (std::string(pEnd) == "vanish")
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);   // gone without a word, as if killed
    tNetwork.Close();
}

namespace
{
class lnNetworkProcessTest : public ::testing::Test
{
protected:
    // Starts a client process that joins the port and ends as told ("close" or "vanish").
    std::thread Spawn(uint16_t uPort, const char* pEnd, int* pResult)
    {
        // The variables are set for the child only. The link gives the path of the running
        // program, quoted in case it holds spaces. Output is discarded, so the parent learns the
        // outcome from the exit status alone.
        std::string sCommand = "QUORVEL_NET_CHILD_PORT=" + std::to_string(uPort) + " QUORVEL_NET_CHILD_END="
                               + pEnd + " '" + std::filesystem::read_symlink("/proc/self/exe").string()
                               + "' --gtest_filter=lnNetworkChild.Client > /dev/null 2>&1";
        // std::system blocks until the child ends, so it gets a thread of its own while the test
        // pumps the server. pResult must stay valid until that thread is joined.
        return std::thread([sCommand, pResult] { *pResult = std::system(sCommand.c_str()); });
    }

    cTestCoreServices m_tServices;
};
}

TEST_F(lnNetworkProcessTest, TwoClientProcessesExchangeReliableAndUnreliableMessages)
{
    lnNetwork tNetwork;
    sProcessClock sClock;
    tNetwork.SetClock(&sProcessClock::Read, &sClock);
    cTestActivity* pActivity = LC_NEW(cTestActivity)();
    ASSERT_TRUE(tNetwork.Open(pActivity, 0));
    lnSocketUDP* pSocket = tNetwork.GetOpenSocket();
    cLossyRelay tRelay(pSocket->GetLocalPort(), 4242);

    std::map<int32_t, sInOrder> aFromClient;
    std::map<int32_t, uint32_t> aUnreliable;
    std::map<int32_t, std::set<uint32_t>> aUnreliableIndices;
    std::map<int32_t, bool> aReportOk;
    size_t uSeen = 0, uNewSeen = 0;
    // The relay goes first, so that what it forwards to the server can be read in the same pass.
    // Its handles join the wait, so that client 2's traffic ends it too.
    auto pump = [&] {
        tRelay.Pump();
        PumpOnce(tNetwork, tRelay.Handles());
        for (; uNewSeen < pActivity->m_aNew.size(); ++uNewSeen)
        {
            int32_t iID = pActivity->m_aNew[uNewSeen];
            for (uint32_t i = 0; i < k_RELIABLE_FROM_SERVER; ++i)
            {
                std::vector<uint8_t> a = Message(i, k_KIND_RELIABLE, SizeOf(i));
                tNetwork.SendMessage(a.data(), uint32_t(a.size()), iID, k_SEND_KIND_RELIABLE);
            }
        }
        for (; uSeen < pActivity->m_aReceived.size(); ++uSeen)
        {
            const sReceived& r = pActivity->m_aReceived[uSeen];
            uint32_t uKind = lnReadU32(r.m_aPayload.data() + 4);
            if (!r.m_bReliable)
            {
                // Counts every unreliable arrival, while the set takes only distinct indices with
                // the right bytes. The two numbers agree only if nothing was damaged or repeated.
                ++aUnreliable[r.m_iFrom];
                uint32_t uIndex = lnReadU32(r.m_aPayload.data());
                if (uKind == k_KIND_UNRELIABLE && r.m_aPayload == Message(uIndex, k_KIND_UNRELIABLE, 12))
                    aUnreliableIndices[r.m_iFrom].insert(uIndex);
            }
            else if (uKind == k_KIND_RELIABLE)
                aFromClient[r.m_iFrom].Take(r.m_aPayload);
            else if (uKind == k_KIND_REPORT)
            {
                aReportOk[r.m_iFrom] = lnReadU32(r.m_aPayload.data() + 8) == 1;
                std::vector<uint8_t> a = Message(0, k_KIND_BYE, 8);
                tNetwork.SendMessage(a.data(), uint32_t(a.size()), r.m_iFrom, k_SEND_KIND_RELIABLE);
            }
        }
    };

    // Client 1 joins directly and closes cleanly; client 2 joins through the lossy relay
    // and vanishes.
    int iFirst = -1, iSecond = -1;
    std::thread tFirst = Spawn(pSocket->GetLocalPort(), "close", &iFirst);
    int64_t iStart = WallMs();
    while (pActivity->m_aNew.empty() && WallMs() - iStart < k_WALL_LIMIT_MS)
        pump();
    // Starting client 2 after client 1 has been announced makes the ids come as 1, then 2, which
    // the checks below use as keys.
    std::thread tSecond = Spawn(tRelay.GetPort(), "vanish", &iSecond);
    bool bFirstGone = false;
    while (WallMs() - iStart < k_WALL_LIMIT_MS && (iFirst == -1 || iSecond == -1))
    {
        pump();
        if (!bFirstGone && std::find(pActivity->m_aEnded.begin(), pActivity->m_aEnded.end(), 1) != pActivity->m_aEnded.end())
            bFirstGone = true;
    }
    tFirst.join();
    tSecond.join();
    for (int i = 0; i < 20; ++i)
        pump();
    EXPECT_EQ(iFirst, 0);
    EXPECT_EQ(iSecond, 0);
    EXPECT_EQ(pActivity->m_aNew, (std::vector<int32_t>{1, 2}));
    for (int32_t iID : {1, 2})
    {
        SCOPED_TRACE(iID);
        EXPECT_TRUE(aFromClient[iID].m_bOk);
        EXPECT_EQ(aFromClient[iID].m_uNext, k_RELIABLE_FROM_CLIENT);
        EXPECT_TRUE(aReportOk[iID]);
        EXPECT_GT(aUnreliable[iID], 0u);
        EXPECT_LE(aUnreliable[iID], 2 * k_UNRELIABLE_FROM_CLIENT);   // the relay duplicates
    }
    // Unreliable messages come intact and at most once without the relay; a pass of a
    // congested sender may drop them, so not all of them need to arrive.
    EXPECT_EQ(aUnreliableIndices[1].size(), aUnreliable[1]);
    EXPECT_GT(tRelay.m_uDropped, 0u);
    // The clean close removed client 1 at once; client 2 is still there.
    EXPECT_TRUE(bFirstGone);
    EXPECT_EQ(pActivity->m_aEnded, std::vector<int32_t>{1});
    ASSERT_EQ(pSocket->GetNbEndPoints(), 1u);
    // Client 2's process is gone without a word: lost once 13.5 s have passed without a datagram.
    int64_t iLast = pSocket->GetEndPoint(0)->GetReceiver().GetLastReceiveTime();
    // The jump is still 0 here, so the difference is the jump that puts the clock 13400 ms after
    // the last datagram: with iLast 1000 and a reading of 1300 it is 13100. The 200 ms added below
    // make that 13600, past the limit.
    sClock.m_iJump = iLast + 13400 - sProcessClock::Read(&sClock);
    tNetwork.Update();
    EXPECT_EQ(pSocket->GetNbEndPoints(), 1u);
    sClock.m_iJump += 200;
    tNetwork.Update();
    EXPECT_EQ(pActivity->m_aEnded, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(pSocket->GetNbEndPoints(), 0u);
}
