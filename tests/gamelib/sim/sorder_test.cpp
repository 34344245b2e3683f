#include "sorder.h"

#include <gtest/gtest.h>

#include <cstring>

#include "coreservices.h"
#include "lcglobals.h"

TEST(sOrder, HeaderFieldsPackAtTheirBitsUpToTheirEdges)
{
    struct sCase
    {
        const char* m_pName;
        uint32_t m_uType, m_uSize, m_uID;
        bool m_bLatest;
        uint32_t m_uWord0;
    };
    const sCase aCases[] = {
        {"world order", 74, 8, 0, false, 74u | (8u << 8)},
        {"largest fields", 127, 2047, 8191, true, 0xFFFFFFFFu},
        {"car control", 70, 13, 5, false, 70u | (13u << 8) | (5u << 19)},
        {"latest-wins", 106, 100, 1, true, 106u | 0x80u | (100u << 8) | (1u << 19)},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        sOrder sOrder;
        EXPECT_EQ(sOrder.m_uWord0, 0u);
        EXPECT_EQ(sOrder.m_uWord1, 10u);
        sOrder.SetLatestWins(r.m_bLatest);
        sOrder.SetResidentID(r.m_uID);
        sOrder.SetTypeAndSize(r.m_uType, r.m_uSize);
        EXPECT_EQ(sOrder.m_uWord0, r.m_uWord0);
        EXPECT_EQ(sOrder.GetType(), r.m_uType);
        EXPECT_EQ(sOrder.GetSize(), r.m_uSize);
        EXPECT_EQ(sOrder.GetResidentID(), r.m_uID);
        EXPECT_EQ(sOrder.IsLatestWins(), r.m_bLatest);
        EXPECT_EQ(sOrder.m_uWord1, 11u) << "a constructed order is issued by the server";
    }
}

TEST(sOrder, OnlyAnUnstampedOrderTakesTheLoop)
{
    struct sCase
    {
        uint32_t m_uWord1;
        uint32_t m_uExpected;
    };
    const sCase aCases[] = {{10, 7 * 16 + 11}, {11, 7 * 16 + 11}, {12, 7 * 16 + 11},
                            {15, 7 * 16 + 11}, {16, 16 + 11},     {3 * 16 + 12, 3 * 16 + 11}};
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_uWord1);
        sOrder sOrder;
        sOrder.m_uWord1 = r.m_uWord1;
        sOrder.StampServer(7);
        EXPECT_EQ(sOrder.m_uWord1, r.m_uExpected);
    }
    sOrder sClient;
    sClient.StampClient(9);
    EXPECT_EQ(sClient.GetMark(), 12u);
    EXPECT_EQ(sClient.GetLoop(), 9u);
}

TEST(sOrder, NewOrderRefusesSizesOutsideTheRecordRange)
{
    cTestCoreServices tCore;
    struct sCase
    {
        uint32_t m_uSize;
        bool m_bMade;
    };
    const sCase aCases[] = {{7, false}, {8, true}, {1199, true}, {1200, false}};
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_uSize);
        tCore.ClearReports();
        sOrder* pOrder = NewOrder(5, r.m_uSize, 3);
        EXPECT_EQ(pOrder != nullptr, r.m_bMade);
        EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ASSERT), r.m_bMade ? 0 : 1);
        if (pOrder != nullptr)
        {
            EXPECT_EQ(pOrder->GetSize(), r.m_uSize);
            EXPECT_EQ(pOrder->GetResidentID(), 3u);
            const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(pOrder);
            EXPECT_EQ(pBytes[r.m_uSize - 1], 0) << "payload zero-filled";
        }
        FreeOrder(pOrder);
    }
}

TEST(sOrder, CarControlPayloadIsBytePacked)
{
    cTestCoreServices tCore;
    sOrder* pOrder = NewOrder(sOrderCarControl::k_TYPE, sizeof(sOrderCarControl), 42);
    ASSERT_NE(pOrder, nullptr);
    static_cast<sOrderCarControl*>(pOrder)->m_iControl = 0x01020304;
    static_cast<sOrderCarControl*>(pOrder)->m_uValue = 0xAB;
    const uint8_t aExpected[13] = {70, 13, 0x50, 0x01, 11, 0, 0, 0, 4, 3, 2, 1, 0xAB};
    EXPECT_EQ(std::memcmp(pOrder, aExpected, sizeof(aExpected)), 0);
    FreeOrder(pOrder);
}
