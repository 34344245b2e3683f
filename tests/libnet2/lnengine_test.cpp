/*
 * Checks address resolution and datagram reception over loopback, using both the returned values
 * and the error reports collected by a per-test services object.
 */
#include <gtest/gtest.h>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcstring.h"
#include "lnengine.h"
#include "nettestsupport.h"

TEST(lnEngine, ResolveIpTakesDottedTextFirstAndNamesAfterAReport)
{
    cTestCoreServices tServices;
    WSADATA sData;
    WSAStartup(MAKEWORD(2, 2), &sData);
    uint32_t uAddress = 0;
    EXPECT_TRUE(lnEngine::ResolveIP("127.0.0.1", &uAddress));
    EXPECT_EQ(uAddress, 0x0100007Fu);
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_ERROR), 0);
    EXPECT_TRUE(lnEngine::ResolveIP(lcStringAlloc::FromLiteral("localhost"), &uAddress));
    // The first octet is the low byte, so any 127.x.x.x answer for the name passes.
    EXPECT_EQ(uAddress & 0xFF, 127u);
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ERROR, "INADDR_NONE for localhost"));
    EXPECT_FALSE(tServices.HasReport(E_ERRORCHANNEL_ERROR, "not an IP ?"));
    WSACleanup();
}

TEST(lnEngine, ReceiveDropsATooLongDatagramAndReportsWouldBlock)
{
    cTestCoreServices tServices;
    lnNetwork tNetwork;   // the "Network packet" allocator
    cRawSocket tSender, tReceiver;
    lnPacketContainer* pBlock = lnPacketContainer::CreateEmpty();
    sockaddr_in sFrom;
    // Nothing has been sent yet; an empty queue must be distinguishable from the 0 returned for a
    // dropped datagram.
    EXPECT_EQ(lnEngine::ReceiveFrom(tReceiver.GetHandle(), pBlock, &sFrom), int32_t(k_ENGINE_WOULD_BLOCK));
    // Longer than any datagram of the game: no error that would close the socket.
    std::vector<uint8_t> aLong(1400, 0x77);
    tSender.SendTo(aLong, tReceiver.GetPort());
    WaitForTraffic({tReceiver.GetHandle()}, 100000);
    EXPECT_EQ(lnEngine::ReceiveFrom(tReceiver.GetHandle(), pBlock, &sFrom), 0);
    std::vector<uint8_t> aShort = {1, 2, 3};
    tSender.SendTo(aShort, tReceiver.GetPort());
    WaitForTraffic({tReceiver.GetHandle()}, 100000);
    // The long datagram was consumed by the previous call, so this one gets the 3 bytes behind it.
    EXPECT_EQ(lnEngine::ReceiveFrom(tReceiver.GetHandle(), pBlock, &sFrom), 3);
    EXPECT_EQ(ntohs(sFrom.sin_port), tSender.GetPort());
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_ERROR), 0);
    // Released while tNetwork, which holds its allocator, is still alive.
    lnPacketContainer::Destroy(pBlock);
}
