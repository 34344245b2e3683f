/*
 * Exercises the socket calls of winsock2.h over UDP on the loopback address, checking return
 * values, error codes, delivered bytes and source addresses. The fixture starts Winsock before
 * each of its tests and closes every socket still in its list before cleaning up, so a test that
 * closes a socket itself must also take it off the list. Tests without the fixture either balance
 * their own startup calls or use only address conversions and descriptor sets. Errors are read
 * straight after the failing call, before another call can replace them. The later tests send
 * bursts and mix read sizes, then read one socket from two threads, to show that no datagram is
 * lost, repeated, reordered or passed to the wrong socket.
 */
#include <gtest/gtest.h>

#include <winsock2.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
// Winsock started for the test's lifetime, with helpers for loopback UDP sockets.
class cWinsockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WSADATA sData;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &sData), 0);
    }
    void TearDown() override
    {
        // Sockets go before WSACleanup, while their handles are still valid.
        for (SOCKET s : m_aSockets)
            closesocket(s);
        // Zero here also shows that the test body left the startup count balanced.
        EXPECT_EQ(WSACleanup(), 0);
    }

    // A UDP socket bound to 127.0.0.1 on the given port (0: any free one).
    SOCKET OpenLoopback(u_short uPort, sockaddr_in* pBound)
    {
        SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        EXPECT_NE(s, INVALID_SOCKET);
        // Listed before the bind, so that TearDown closes the socket even when binding fails.
        m_aSockets.push_back(s);
        sockaddr_in sAddr = Loopback(uPort);
        EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&sAddr), sizeof(sAddr)), 0);
        // iLen goes in as the room available. With uPort 0 the address read back is the only way
        // to learn which port the system picked.
        int iLen = sizeof(*pBound);
        EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(pBound), &iLen), 0);
        return s;
    }

    static sockaddr_in Loopback(u_short uPort)
    {
        sockaddr_in sAddr;
        std::memset(&sAddr, 0, sizeof(sAddr));
        sAddr.sin_family = AF_INET;
        sAddr.sin_port = htons(uPort);
        // inet_addr already returns network byte order, so unlike the port this value is not
        // swapped.
        sAddr.sin_addr.s_addr = inet_addr("127.0.0.1");
        return sAddr;
    }

    // Waits until a datagram can be read. Both a timeout (0) and a failure (SOCKET_ERROR) come out
    // as false. Winsock ignores the first argument of select.
    static bool WaitReadable(SOCKET s)
    {
        fd_set sSet;
        FD_ZERO(&sSet);
        FD_SET(s, &sSet);
        timeval sTime = {5, 0};   // a ceiling for a broken build, never reached when it works
        return select(0, &sSet, nullptr, nullptr, &sTime) == 1 && FD_ISSET(s, &sSet);
    }

    std::vector<SOCKET> m_aSockets;
};
}

TEST(winsock, StartupNegotiatesTheVersionAndBalancesCleanup)
{
    // MAKEWORD puts the major version in the low byte. A request above 2.2, such as 3.0, settles
    // for 2.2, while 1.0 is refused; m_wGot is not checked for a refused request.
    struct sCase { WORD m_wAsked; int m_iResult; WORD m_wGot; };
    const sCase k_aCases[] = {
        {MAKEWORD(2, 2), 0, MAKEWORD(2, 2)},
        {MAKEWORD(1, 1), 0, MAKEWORD(1, 1)},
        {MAKEWORD(3, 0), 0, MAKEWORD(2, 2)},
        {MAKEWORD(1, 0), WSAVERNOTSUPPORTED, 0},
    };
    for (const sCase& rCase : k_aCases)
    {
        SCOPED_TRACE(rCase.m_wAsked);
        WSADATA sData;
        std::memset(&sData, 0, sizeof(sData));
        ASSERT_EQ(WSAStartup(rCase.m_wAsked, &sData), rCase.m_iResult);
        if (rCase.m_iResult == 0)
        {
            EXPECT_EQ(sData.wVersion, rCase.m_wGot);
            // Each successful startup needs its own cleanup; the refused one adds nothing to the
            // count and gets none.
            EXPECT_EQ(WSACleanup(), 0);
        }
    }
    // One cleanup more than there were startups. It fails only if the count is back at zero, so
    // this test cannot run inside a fixture that has started Winsock.
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST_F(cWinsockTest, LoopbackDatagramArrivesWithItsSource)
{
    sockaddr_in sA, sB;
    SOCKET a = OpenLoopback(0, &sA);
    SOCKET b = OpenLoopback(0, &sB);
    ASSERT_NE(sA.sin_port, 0);
    // The size sent includes the terminator: 11 characters and a zero make 12 bytes, which lets
    // the receiver compare the buffer as a string.
    const char k_aText[] = "six by nine";
    ASSERT_EQ(sendto(a, k_aText, sizeof(k_aText), 0, reinterpret_cast<sockaddr*>(&sB), sizeof(sB)),
              int(sizeof(k_aText)));
    ASSERT_TRUE(WaitReadable(b));
    char aBuffer[64];
    sockaddr_in sFrom;
    // Filled with a non-zero pattern, so that zero padding in the result must have been written by
    // recvfrom.
    std::memset(&sFrom, 0xCD, sizeof(sFrom));
    int iFromLen = sizeof(sFrom);
    ASSERT_EQ(recvfrom(b, aBuffer, sizeof(aBuffer), 0, reinterpret_cast<sockaddr*>(&sFrom),
                       &iFromLen),
              int(sizeof(k_aText)));
    EXPECT_STREQ(aBuffer, k_aText);
    EXPECT_EQ(iFromLen, 16);
    // The game compares source addresses in all 16 bytes: the padding must be zero.
    EXPECT_EQ(std::memcmp(&sFrom, &sA, sizeof(sFrom)), 0);
    EXPECT_EQ(sFrom.sin_family, AF_INET);
    EXPECT_STREQ(inet_ntoa(sFrom.sin_addr), "127.0.0.1");
}

TEST_F(cWinsockTest, NonBlockingReceiveWouldBlockAndSelectReportsOnlyReadySockets)
{
    sockaddr_in sA, sB;
    SOCKET a = OpenLoopback(0, &sA);
    SOCKET b = OpenLoopback(0, &sB);
    u_long uOn = 1;
    ASSERT_EQ(ioctlsocket(a, FIONBIO, &uOn), 0);
    char aBuffer[16];
    // Both address pointers may be null when the source is not wanted. Without FIONBIO this read
    // would wait forever, as nothing was sent to a.
    EXPECT_EQ(recvfrom(a, aBuffer, sizeof(aBuffer), 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    fd_set sSet;
    FD_ZERO(&sSet);
    FD_SET(a, &sSet);
    FD_SET(b, &sSet);
    timeval sZero = {0, 0};
    EXPECT_EQ(select(0, &sSet, nullptr, nullptr, &sZero), 0);
    // select rewrites the set to hold only the ready sockets, here none, which is why both are
    // added again before the next call.
    EXPECT_EQ(sSet.fd_count, 0u);

    ASSERT_EQ(sendto(a, "x", 1, 0, reinterpret_cast<sockaddr*>(&sB), sizeof(sB)), 1);
    // Waits for delivery first; the zero timeout of the select below only polls and could
    // otherwise run too early.
    ASSERT_TRUE(WaitReadable(b));
    FD_ZERO(&sSet);
    FD_SET(a, &sSet);
    FD_SET(b, &sSet);
    EXPECT_EQ(select(0, &sSet, nullptr, nullptr, &sZero), 1);
    EXPECT_FALSE(FD_ISSET(a, &sSet));
    EXPECT_TRUE(FD_ISSET(b, &sSet));
}

TEST_F(cWinsockTest, FailuresComeBackAsWinsockErrors)
{
    sockaddr_in sA;
    SOCKET a = OpenLoopback(0, &sA);
    SOCKET c = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    m_aSockets.push_back(c);
    // The address is already held by a, and neither socket asked to share it.
    EXPECT_EQ(bind(c, reinterpret_cast<sockaddr*>(&sA), sizeof(sA)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);

    u_long uOn = 1;
    EXPECT_EQ(ioctlsocket(a, 0x1234, &uOn), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    // The option is refused because of its level: the same option succeeds below with SOL_SOCKET.
    EXPECT_EQ(setsockopt(a, 0, SO_BROADCAST, reinterpret_cast<const char*>(&uOn), 4), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    int iOn = 1;
    EXPECT_EQ(setsockopt(a, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&iOn),
                         sizeof(iOn)),
              0);
    // A type and protocol other than the datagram pair used elsewhere are expected to be refused.
    EXPECT_EQ(socket(AF_INET, 1, 6), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEPROTONOSUPPORT);

    // A datagram longer than the buffer: the first bytes are kept and the call fails.
    sockaddr_in sB;
    SOCKET b = OpenLoopback(0, &sB);
    char aLong[100];
    std::memset(aLong, 'q', sizeof(aLong));
    ASSERT_EQ(sendto(a, aLong, sizeof(aLong), 0, reinterpret_cast<sockaddr*>(&sB), sizeof(sB)), 100);
    ASSERT_TRUE(WaitReadable(b));
    // Starts as zeros, so a 'q' in the last place proves that all 10 bytes were filled although
    // the call reports failure.
    char aShort[10] = {};
    EXPECT_EQ(recvfrom(b, aShort, sizeof(aShort), 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    EXPECT_EQ(aShort[9], 'q');

    closesocket(b);
    // Removing the last entry is right only because b was the latest socket opened. No socket is
    // opened before the send below, so the old handle cannot have been given out again.
    m_aSockets.pop_back();
    EXPECT_EQ(sendto(b, "x", 1, 0, reinterpret_cast<sockaddr*>(&sA), sizeof(sA)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST(winsock, AddressTextAndByteOrder)
{
    struct sCase { const char* m_pText; u_long m_uAddr; };
    const sCase k_aCases[] = {
        {"127.0.0.1", 0x0100007Fu}, {"192.168.1.20", 0x1401A8C0u}, {"0.0.0.0", 0u},
        {"1.2.3", INADDR_NONE},     {"256.1.1.1", INADDR_NONE},    {"a.b.c.d", INADDR_NONE},
        {"1.2.3.4 ", INADDR_NONE},  {"", INADDR_NONE},             {"1..2.3", INADDR_NONE},
        {"0001.2.3.4", INADDR_NONE},
    };
    for (const sCase& rCase : k_aCases)
    {
        SCOPED_TRACE(rCase.m_pText);
        EXPECT_EQ(inet_addr(rCase.m_pText), rCase.m_uAddr);
    }
    in_addr sAddr;
    sAddr.s_addr = inet_addr("10.0.200.7");
    // inet_ntoa returns a buffer that Winsock owns and may reuse, so the text is compared at once.
    EXPECT_STREQ(inet_ntoa(sAddr), "10.0.200.7");
    EXPECT_EQ(htons(0x1234), 0x3412);
    EXPECT_EQ(ntohs(htons(3404)), 3404);
    EXPECT_EQ(htonl(0x01020304u), 0x04030201u);
}

TEST_F(cWinsockTest, HostNameLookUpGivesTheFirstIpv4Address)
{
    hostent* pHost = gethostbyname("localhost");
    ASSERT_NE(pHost, nullptr);
    EXPECT_EQ(pHost->h_addrtype, AF_INET);
    EXPECT_EQ(pHost->h_length, 4);
    u_long uAddr = 0;
    std::memcpy(&uAddr, pHost->h_addr, 4);
    // The low byte is the first part of the address on a little-endian machine, so any 127.x.x.x
    // address passes.
    EXPECT_EQ(uAddr & 0xff, 127u);
}

TEST(winsock, DescriptorSetKeepsEachHandleOnceAndAtMost64)
{
    fd_set sSet;
    FD_ZERO(&sSet);
    // These are plain numbers, not open sockets; the set macros only store and compare them. Of
    // 100 to 199, each added twice, the first 64 stay, 100 to 163, and the rest are dropped
    // silently.
    for (SOCKET s = 100; s < 200; ++s)
    {
        FD_SET(s, &sSet);
        FD_SET(s, &sSet);
    }
    EXPECT_EQ(sSet.fd_count, 64u);
    EXPECT_TRUE(FD_ISSET(163, &sSet));
    EXPECT_FALSE(FD_ISSET(164, &sSet));
    FD_CLR(120, &sSet);
    EXPECT_EQ(sSet.fd_count, 63u);
    EXPECT_FALSE(FD_ISSET(120, &sSet));
    // The last entry must survive the removal of one in the middle.
    EXPECT_TRUE(FD_ISSET(163, &sSet));
}

namespace
{
// Datagram i of a burst: its index, then bytes that depend on it, of a length that varies.
std::vector<char> BurstDatagram(int i)
{
    // The length runs from 4, just enough for the index, to at most 1203. Index 1 gives 101 bytes;
    // index 13 gives 4 + 1261 % 1200 = 65.
    std::vector<char> a(size_t(4 + (i * 97) % 1200));
    std::memcpy(a.data(), &i, 4);
    for (size_t k = 4; k < a.size(); ++k)
        a[k] = char(i * 31 + int(k));
    return a;
}

// Compares the padding as well, so both addresses must have it zeroed.
bool SameAddress(const sockaddr_in& rA, const sockaddr_in& rB)
{
    return std::memcmp(&rA, &rB, sizeof(rA)) == 0;
}
}

TEST_F(cWinsockTest, ABurstLargerThanOneBatchArrivesOnceInOrderWithItsSources)
{
    sockaddr_in sA, sB, sC;
    SOCKET a = OpenLoopback(0, &sA);
    SOCKET b = OpenLoopback(0, &sB);
    SOCKET c = OpenLoopback(0, &sC);
    // 150 datagrams of at most 1203 bytes come to no more than 180450 bytes, well within the
    // 1048576 asked for.
    int iBuffer = 1 << 20;   // the whole burst waits in the kernel: none may be dropped there
    ASSERT_EQ(setsockopt(b, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&iBuffer), 4), 0);
    u_long uOn = 1;
    ASSERT_EQ(ioctlsocket(b, FIONBIO, &uOn), 0);
    const int k_iCount = 150;
    for (int i = 0; i < k_iCount; ++i)
    {
        std::vector<char> aData = BurstDatagram(i);
        // Every third datagram comes from c, so a source address paired with the wrong datagram
        // shows up.
        ASSERT_EQ(sendto(i % 3 == 0 ? c : a, aData.data(), int(aData.size()), 0,
                         reinterpret_cast<sockaddr*>(&sB), sizeof(sB)),
                  int(aData.size()));
    }
    fd_set sSet;
    timeval sZero = {0, 0};
    for (int i = 0; i < k_iCount; ++i)
    {
        SCOPED_TRACE(i);
        // Reads of several buffer sizes take turns, as different callers would.
        char aBuffer[4096];
        // Both sizes exceed the longest datagram, 1203 bytes, so no read here may cut one.
        int iSize = i % 5 == 4 ? int(sizeof(aBuffer)) : 1264;
        sockaddr_in sFrom;
        int iFromLength = sizeof(sFrom);
        int iGot = recvfrom(b, aBuffer, iSize, 0, reinterpret_cast<sockaddr*>(&sFrom), &iFromLength);
        std::vector<char> aWanted = BurstDatagram(i);
        // Has to stop the test on a mismatch: a failed read returns -1, and the range built from
        // iGot below would then end before it starts.
        ASSERT_EQ(iGot, int(aWanted.size()));
        EXPECT_EQ(std::vector<char>(aBuffer, aBuffer + iGot), aWanted);
        EXPECT_TRUE(SameAddress(sFrom, i % 3 == 0 ? sC : sA));
        // What is left is readable, wherever it waits.
        FD_ZERO(&sSet);
        FD_SET(b, &sSet);
        // Expects 1 after each read but the last, where i + 1 reaches 150 and nothing is left.
        EXPECT_EQ(select(0, &sSet, nullptr, nullptr, &sZero), i + 1 < k_iCount ? 1 : 0);
    }
    char aBuffer[16];
    EXPECT_EQ(recvfrom(b, aBuffer, sizeof(aBuffer), 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
}

TEST_F(cWinsockTest, ADatagramLongerThanTheReadFailsAloneAndNoneOfAnotherSocketLeaksIn)
{
    sockaddr_in sA, sB;
    SOCKET a = OpenLoopback(0, &sA);
    SOCKET b = OpenLoopback(0, &sB);
    u_long uOn = 1;
    ASSERT_EQ(ioctlsocket(b, FIONBIO, &uOn), 0);
    // An ASSERT needs a function returning void, and a failure leaves only this lambda, not the
    // test.
    auto send = [&](SOCKET s, size_t uSize, char cFill, const sockaddr_in& rTo) {
        std::vector<char> aData(uSize, cFill);
        ASSERT_EQ(sendto(s, aData.data(), int(uSize), 0, reinterpret_cast<const sockaddr*>(&rTo),
                         sizeof(rTo)),
                  int(uSize));
    };
    // Short, too long for the read, short again: only the middle one fails, with its first bytes.
    send(a, 5, 'a', sB);
    send(a, 100, 'b', sB);
    send(a, 6, 'c', sB);
    struct sRead { int m_iResult; int m_iFilled; char m_cFill; };
    // The middle read returns an error yet leaves 10 of its 100 bytes in the buffer. The buffer is
    // zeroed on each pass, so bytes from an earlier read cannot be counted.
    const sRead k_aReads[] = {{5, 5, 'a'}, {SOCKET_ERROR, 10, 'b'}, {6, 6, 'c'}};
    for (const sRead& rRead : k_aReads)
    {
        char aBuffer[10] = {};
        EXPECT_EQ(recvfrom(b, aBuffer, sizeof(aBuffer), 0, nullptr, nullptr), rRead.m_iResult);
        if (rRead.m_iResult == SOCKET_ERROR)
        {
            EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
        }
        EXPECT_EQ(std::count(aBuffer, aBuffer + 10, rRead.m_cFill), rRead.m_iFilled);
    }
    // A large datagram read whole by a large read.
    send(a, 3000, 'd', sB);
    std::vector<char> aLarge(4096, 0);
    EXPECT_EQ(recvfrom(b, aLarge.data(), int(aLarge.size()), 0, nullptr, nullptr), 3000);
    EXPECT_EQ(aLarge[2999], 'd');
    // Read behind a short one by a short read, it is cut where it waits: a later large read is
    // told it is too long rather than handed cut bytes as whole.
    send(a, 7, 'e', sB);
    send(a, 3000, 'f', sB);
    char aShort[16];
    EXPECT_EQ(recvfrom(b, aShort, sizeof(aShort), 0, nullptr, nullptr), 7);
    EXPECT_EQ(recvfrom(b, aLarge.data(), int(aLarge.size()), 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    // The buffer still began with 'd' from the earlier read, so 'f' shows that the failed call
    // wrote to it.
    EXPECT_EQ(aLarge[0], 'f');

    // Datagrams left unread by a closed socket never reach the next socket, which may be given
    // the same handle.
    send(a, 8, 'g', sB);
    send(a, 8, 'h', sB);
    // Takes only the first of the two, so the other is still waiting when b is closed.
    EXPECT_EQ(recvfrom(b, aShort, sizeof(aShort), 0, nullptr, nullptr), 8);
    ASSERT_EQ(closesocket(b), 0);
    // Without this, TearDown would close the handle value a second time, and by then it may belong
    // to d.
    m_aSockets.erase(std::find(m_aSockets.begin(), m_aSockets.end(), b));
    sockaddr_in sD;
    SOCKET d = OpenLoopback(0, &sD);
    ASSERT_EQ(ioctlsocket(d, FIONBIO, &uOn), 0);
    EXPECT_EQ(recvfrom(d, aShort, sizeof(aShort), 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    fd_set sSet;
    FD_ZERO(&sSet);
    FD_SET(d, &sSet);
    timeval sZero = {0, 0};
    EXPECT_EQ(select(0, &sSet, nullptr, nullptr, &sZero), 0);
}

TEST_F(cWinsockTest, TwoThreadsReadingOneSocketReceiveEveryDatagramOnce)
{
    sockaddr_in sA, sB;
    SOCKET a = OpenLoopback(0, &sA);
    SOCKET b = OpenLoopback(0, &sB);
    int iBuffer = 1 << 22;
    ASSERT_EQ(setsockopt(b, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&iBuffer), 4), 0);
    u_long uOn = 1;
    ASSERT_EQ(ioctlsocket(b, FIONBIO, &uOn), 0);
    const int k_iCount = 4000;
    std::atomic<bool> bSent{false};
    std::atomic<int> iReceived{0};
    // Each thread appends to its own vector, so no lock is needed; the outer vector is never
    // resized while they hold pointers into it.
    std::vector<std::vector<int>> aaGot(2);
    auto read = [&](std::vector<int>* pGot)
    {
        // Both read while bursts arrive, so that one fills the socket's batch while the other asks.
        int iIdle = 0;
        // Empty reads count only once sending is over, and any datagram resets the count. After
        // 20000 in a row a reader gives up, so a lost datagram ends in a failed comparison rather
        // than an endless loop.
        while (iReceived.load() < k_iCount && iIdle < 20000)
        {
            char aBuffer[1264];
            int iGot = recvfrom(b, aBuffer, sizeof(aBuffer), 0, nullptr, nullptr);
            if (iGot >= 4)
            {
                int i = 0;
                std::memcpy(&i, aBuffer, 4);
                pGot->push_back(i);
                // The shared count both ends the two readers and holds back the sender.
                ++iReceived;
                iIdle = 0;
            }
            else if (bSent.load())
                ++iIdle;
            else
                std::this_thread::yield();
        }
    };
    std::thread tFirst(read, &aaGot[0]);
    std::thread tSecond(read, &aaGot[1]);
    char aData[64] = {};
    for (int i = 0; i < k_iCount; ++i)
    {
        std::memcpy(aData, &i, 4);
        EXPECT_EQ(sendto(a, aData, sizeof(aData), 0, reinterpret_cast<sockaddr*>(&sB), sizeof(sB)),
                  int(sizeof(aData)));
        // At most a hundred wait: the kernel's queue drops what it cannot hold.
        while (i - iReceived.load() > 100)
            std::this_thread::yield();
    }
    bSent = true;
    tFirst.join();
    tSecond.join();
    // Read only after both joins, when no thread can still be appending.
    std::vector<int> aAll = aaGot[0];
    aAll.insert(aAll.end(), aaGot[1].begin(), aaGot[1].end());
    // How the datagrams are split between the threads is not fixed, so order is ignored. Sorted,
    // the list must be exactly 0 to 3999: a lost or repeated index breaks the match.
    std::sort(aAll.begin(), aAll.end());
    std::vector<int> aWanted(k_iCount);
    for (int i = 0; i < k_iCount; ++i)
        aWanted[size_t(i)] = i;
    EXPECT_EQ(aAll, aWanted) << aaGot[0].size() << " and " << aaGot[1].size() << " read";
}
