/*
 * Pins down the binary form of the orders: the two header words, the size and payload offsets of
 * each record, and the checks made before a record is read. The header tests compare whole words
 * and bytes, so a field that spills into its neighbour shows up. Two tables written out by hand
 * then stand against the catalogue and the record structs. The last tests feed wrong sizes and a
 * false string length to the readers, which must refuse or cut them.
 */
#include "sorder.h"

#include <gtest/gtest.h>

#include <cstring>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcstringfixed.h"
#include "screationorders.h"

TEST(sOrder, HeaderFieldsPackAtTheirBitsUpToTheirEdges)
{
    struct sCase
    {
        const char* m_pName;
        uint32_t m_uType, m_uSize, m_uID;
        bool m_bLatest;
        uint32_t m_uWord0;
    };
    // Word 0 holds the type in bits 0 to 6, the latest-wins flag in bit 7, the size in bits 8 to
    // 18 and the resident in bits 19 to 31. The second case gives each field its greatest value,
    // 127, 2047 and 8191 with the flag set, and so fills all 32 bits.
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
        // Word 1 keeps a mark in its low four bits and the loop number above them. A fresh order
        // has mark 10 and loop 0; once the setters below have run, the mark is 11.
        EXPECT_EQ(sOrder.m_uWord1, 10u);
        // The three setters share word 0, so each must leave the others' bits alone. Type and size
        // come last here, which shows that they keep the flag in bit 7 between them and the
        // resident above them.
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
    // A word below 16 has loop 0 and counts as unstamped, so it takes loop 7: 15 becomes 7 * 16 +
    // 11 = 123. From 16 on the order already has a loop, which stays while the mark turns to 11: 3
    // * 16 + 12 = 60 becomes 59.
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
    // A client's stamp leaves mark 12 where the server's leaves 11, so the mark tells the two
    // issuers apart.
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
    // The least size is the bare header of 8 bytes and the greatest is 1199; the cases stand on
    // both sides of each limit. A refused size gives a null pointer and one assert report.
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
            // For the order of 8 bytes there is no payload, and this is the top byte of word 1,
            // which is zero as long as the loop number is small.
            EXPECT_EQ(pBytes[r.m_uSize - 1], 0) << "payload zero-filled";
        }
        // Runs for the refused sizes as well, so FreeOrder has to accept a null pointer.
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
    // Word 0 is 70 | (13 << 8) | (42 << 19) = 0x01500D46, stored low byte first as 70, 13, 0x50,
    // 0x01. Word 1 is the server's mark 11. The control follows from byte 8, also low byte first,
    // and the value sits at byte 12 with no padding after it; normal alignment would round the
    // record up to 16 bytes.
    const uint8_t aExpected[13] = {70, 13, 0x50, 0x01, 11, 0, 0, 0, 4, 3, 2, 1, 0xAB};
    EXPECT_EQ(std::memcmp(pOrder, aExpected, sizeof(aExpected)), 0);
    FreeOrder(pOrder);
}

namespace
{
// The order catalogue as the wire format gives it: type, size (0 when no part builds the type:
// then the least size that holds the fields its handler reads), world (true) or resident.
struct sCatalogueCase
{
    uint32_t m_uType;
    uint16_t m_uSize;
    // Equal to m_uSize wherever that is not 0; otherwise the lower limit that a received size is
    // held to.
    uint16_t m_uMinSize;
    E_ORDER_TO m_eTo;
};
constexpr E_ORDER_TO W = E_ORDER_TO_WORLD;
constexpr E_ORDER_TO R = E_ORDER_TO_RESIDENT;
constexpr E_ORDER_TO E = E_ORDER_TO_EITHER;
// The size counts the 8 header bytes, so an 8 stands for an order without payload. Sizes agree
// with the offsets further down: type 13 has its flag at 668, and that one byte makes 669.
const sCatalogueCase k_aORDER_CATALOGUE[] = {
    {1, 17, 17, W},     {2, 300, 300, W},    {3, 48, 48, W},    {4, 232, 232, W},
    {5, 136, 136, W},   {6, 8, 8, W},        {7, 8, 8, W},      {8, 136, 136, W},
    {9, 12, 12, R},     {10, 464, 464, W},   {11, 136, 136, W},     {12, 664, 664, W},
    {13, 669, 669, W},  {14, 16, 16, W},     {15, 399, 399, W}, {16, 472, 472, W},
    {17, 744, 744, W},  {18, 477, 477, W},   {19, 645, 645, W}, {20, 790, 790, W},
    {21, 505, 505, W},  {22, 664, 664, W},   {23, 514, 514, W}, {24, 28, 28, W},
    {25, 20, 20, W},    {26, 20, 20, W},     {27, 20, 20, W},   {28, 24, 24, W},
    {29, 20, 20, W},    {30, 0, 216, W},     {31, 224, 224, W}, {32, 628, 628, W},
    {33, 644, 644, W},  {34, 236, 236, W},   {35, 352, 352, W}, {36, 240, 240, W},
    {37, 224, 224, W},  {38, 228, 228, W},   {39, 508, 508, W}, {40, 160, 160, R},
    {41, 164, 164, R},  {42, 276, 276, R},   {43, 220, 220, R}, {44, 48, 48, R},
    {45, 28, 28, W},    {46, 16, 16, W},     {47, 12, 12, W},   {48, 137, 137, R},
    {49, 9, 9, W},      {50, 10, 10, W},     {51, 25, 25, W},   {52, 0, 8, E},
    {53, 0, 8, E},      {54, 8, 8, W},       {55, 0, 8, E},     {56, 8, 8, W},
    {57, 34, 34, W},    {58, 12, 12, W},     {59, 17, 17, W},   {60, 137, 137, W},
    {61, 16, 16, W},    {62, 1080, 1080, W}, {63, 8, 8, W},     {64, 0, 12, W},
    {65, 16, 16, W},    {66, 13, 13, W},     {67, 36, 36, W},   {68, 16, 16, W},
    {69, 13, 13, R},    {70, 13, 13, R},     {71, 20, 20, R},   {72, 8, 8, R},
    {73, 8, 8, R},      {74, 8, 8, W},       {75, 9, 9, E},     {76, 8, 8, W},
    {77, 16, 16, W},    {78, 16, 16, R},     {79, 9, 9, R},     {80, 21, 21, R},
    {81, 0, 8, E},      {82, 13, 13, R},     {83, 21, 21, R},   {84, 76, 76, R},
    {85, 10, 10, R},    {86, 10, 10, R},     {87, 21, 21, R},   {88, 21, 21, R},
    {89, 9, 9, R},      {90, 13, 13, R},     {91, 9, 9, R},     {92, 9, 9, R},
    {93, 9, 9, R},      {94, 0, 8, E},       {95, 12, 12, R},   {96, 8, 8, R},
    {97, 16, 16, R},    {98, 13, 13, R},     {99, 12, 12, R},   {100, 16, 16, R},
    {101, 8, 8, R},     {102, 17, 17, R},    {103, 8, 8, R},    {104, 8, 8, R},
    {105, 12, 12, R},   {106, 12, 12, R},    {107, 84, 84, W},  {108, 12, 12, R},
    {109, 12, 12, R},   {110, 8, 8, W},      {111, 17, 17, W},  {112, 9, 9, W},
    {113, 77, 77, R},   {114, 42, 42, R},    {115, 0, 8, R},    {116, 120, 120, R},
    {117, 146, 146, R}, {118, 50, 50, R},    {119, 12, 12, W},  {120, 16, 16, W},
    {121, 0, 8, E},     {122, 0, 8, E},      {123, 0, 8, E},    {124, 8, 8, E},
    {125, 0, 10, W},    {126, 8, 8, W},      {127, 9, 9, R},
};

// Payload offsets of the records whose fields do not simply follow one another from byte 8.
struct sOffsetCase
{
    const char* m_pField;
    // Taken from the struct by the compiler, while m_uExpected is the number written out by hand,
    // so a field added, dropped or padded in a record makes the two differ.
    size_t m_uOffset;
    size_t m_uExpected;
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The records derive from sOrder and add fields of their own, so they are not standard-layout
// types and GCC would warn about offsetof on them. The number that opens each name is the order
// type. Many fields are unaligned on purpose of the format: type 57 has words at 21 and 25, a flag
// byte at 29 and the next word at 30, which ends at 34, its catalogue size.
const sOffsetCase k_aORDER_OFFSETS[] = {
    {"1 world id", offsetof(sOrderWorldCreate, m_uWorldID), 12},
    {"1 loading flag", offsetof(sOrderWorldCreate, m_uServerLoading), 16},
    {"3 settings", offsetof(sOrderCameraManagerCreate, m_aCameraSettings), 16},
    {"13 role", offsetof(sOrderChallengeObjectCreate, m_iObjectRole), 664},
    {"13 flag", offsetof(sOrderChallengeObjectCreate, m_uFlag), 668},
    {"19 box down", offsetof(sOrderCheckpointCreate, m_afValidationBoxDown), 464},
    {"19 shadow", offsetof(sOrderCheckpointCreate, m_uShadowStyle), 489},
    {"19 receive fx", offsetof(sOrderCheckpointCreate, m_uCollisionMeshReceiveFX), 494},
    {"19 sound", offsetof(sOrderCheckpointCreate, m_aSound), 495},
    {"19 challenge value", offsetof(sOrderCheckpointCreate, m_uChallengeValue), 641},
    {"20 player meshes", offsetof(sOrderValidationBoxCreate, m_aaFileNames), 132},
    {"20 placement", offsetof(sOrderValidationBoxCreate, m_aPlacement), 612},
    {"20 shadow", offsetof(sOrderValidationBoxCreate, m_uShadowStyle), 706},
    {"20 owner", offsetof(sOrderValidationBoxCreate, m_uOwnerTeam), 782},
    {"24 heading", offsetof(sOrderRocketCreate, m_fHeading), 24},
    {"25 launcher", offsetof(sOrderOilCreate, m_iLauncher), 16},
    {"28 launcher", offsetof(sOrderFreezeCreate, m_iLauncher), 20},
    {"30 value", offsetof(sOrderDummyCreate, m_uValue), 212},
    {"31 launch power", offsetof(sOrderChallengeDummyCreate, m_fLaunchPower), 212},
    {"31 speed factor", offsetof(sOrderChallengeDummyCreate, m_fLaunchSpeedFactor), 216},
    {"31 origin", offsetof(sOrderChallengeDummyCreate, m_uOrigin), 220},
    {"33 challenge data", offsetof(sOrderChallengeWaterCreate, m_aChallengeData), 628},
    {"45 position", offsetof(sOrderGraphNodeCreate, m_afPosition), 16},
    {"48 kind", offsetof(sOrderPreload, m_uFlag), 136},
    {"51 team", offsetof(sOrderCarCreate, m_iTeam), 20},
    {"51 local driver", offsetof(sOrderCarCreate, m_uLocalComputerDriver), 24},
    {"57 word 80", offsetof(sOrderLocalPlayer, m_iValue80), 21},
    {"57 word 84", offsetof(sOrderLocalPlayer, m_iValue84), 25},
    {"57 flag", offsetof(sOrderLocalPlayer, m_uFlag), 29},
    {"57 word 92", offsetof(sOrderLocalPlayer, m_iValue92), 30},
    {"59 replay camera", offsetof(sOrderSetViewCamera, m_uReplayCamera), 16},
    {"60 music", offsetof(sOrderLevelMusic, m_aMusicName), 9},
    {"62 parameters", offsetof(sOrderGameParams, m_sGameParams), 8},
    {"67 position", offsetof(sOrderSoundEventPlay, m_afPosition), 13},
    {"67 has value 1", offsetof(sOrderSoundEventPlay, m_uHasValue1), 25},
    {"67 value 2", offsetof(sOrderSoundEventPlay, m_aValue2), 31},
    {"67 flag", offsetof(sOrderSoundEventPlay, m_uFlag), 35},
    {"80 flag", offsetof(sOrderValidation, m_uFlag), 20},
    {"83 on", offsetof(sOrderScriptedCamera, m_uOn), 20},
    {"87 view", offsetof(sOrderCameraViewOverride, m_uView), 17},
    {"88 flag", offsetof(sOrderPush, m_uFlag), 20},
    {"90 height", offsetof(sOrderHeightClamp, m_fHeightLimit), 9},
    {"102 flag", offsetof(sOrderPickUpRespawn, m_uFlag), 16},
    {"111 zero", offsetof(sOrderTrackerOwner, m_uZero), 16},
    {"113 reset", offsetof(sOrderSetMatrix, m_uReset), 76},
    {"114 workstation", offsetof(sOrderObjectState, m_iWorkstation), 34},
    {"114 stamp", offsetof(sOrderObjectState, m_uStamp), 38},
    {"116 states", offsetof(sOrderObjectState4, m_aStates), 16},
    {"117 states", offsetof(sOrderObjectState5, m_aStates), 16},
};
#pragma GCC diagnostic pop
} // namespace

TEST(sOrder, CatalogueGivesEveryTypeItsSizeAndAddressee)
{
    // 127 is also the greatest type that the seven bits in word 0 can hold, so the table covers
    // all types but 0.
    ASSERT_EQ(std::size(k_aORDER_CATALOGUE), 127u) << "types 1..127";
    for (const sCatalogueCase& r : k_aORDER_CATALOGUE)
    {
        SCOPED_TRACE(r.m_uType);
        const sOrderCatalogueEntry& rEntry = GetOrderCatalogueEntry(r.m_uType);
        EXPECT_EQ(rEntry.m_uSize, r.m_uSize);
        EXPECT_EQ(rEntry.m_uMinSize, r.m_uMinSize);
        // A row marked as either makes no claim about the addressee, so only its sizes are
        // compared.
        if (r.m_eTo != E_ORDER_TO_EITHER)
        {
            EXPECT_EQ(rEntry.m_eTo, r.m_eTo);
        }
    }
    for (const sOffsetCase& r : k_aORDER_OFFSETS)
    {
        SCOPED_TRACE(r.m_pField);
        EXPECT_EQ(r.m_uOffset, r.m_uExpected);
    }
}

TEST(sOrder, SizeCheckAndAccessorRefuseEveryOtherSize)
{
    cTestCoreServices tCore;
    struct sCase
    {
        const char* m_pName;
        uint32_t m_uType, m_uSize;
        bool m_bFits;
    };
    // A type with a fixed size must match it exactly: 68 takes 16 and neither 15 nor 17. A type
    // whose catalogue size is 0 takes its least size or more: 125 passes with 10 and 300, 64 fails
    // with 11 because it needs 12, and 53 needs no more than the header.
    const sCase aCases[] = {
        {"fixed, exact", 68, 16, true},
        {"fixed, one short", 68, 15, false},
        {"fixed, one long", 68, 17, false},
        {"header only", 68, 8, false},
        {"largest", 62, 1080, true},
        {"no fixed size, least", 125, 10, true},
        {"no fixed size, longer", 125, 300, true},
        {"no fixed size, short", 64, 11, false},
        {"unknown type, header", 53, 8, true},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        tCore.ClearReports();
        sOrder sHeader;
        sHeader.SetTypeAndSize(r.m_uType, r.m_uSize);
        // The order is a bare header even where it claims 1080 bytes, so the check has to work
        // from the header and may read nothing behind it.
        EXPECT_EQ(CheckOrderSize(&sHeader), r.m_bFits);
        // A misfit is reported on the trace channel, whereas NewOrder reports a refused size as an
        // assert.
        EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_TRACE), r.m_bFits ? 0 : 1);
    }
    sOrderGameStatus sStatus;
    sStatus.SetTypeAndSize(68, 16);
    EXPECT_EQ(OrderAs<sOrderGameStatus>(&sStatus), &sStatus);
    // The size is still right for type 68 here, so it is the type alone that makes the accessor
    // return null.
    EXPECT_EQ(OrderAs<sOrderGameReset>(&sStatus), nullptr) << "another type";
    sStatus.SetTypeAndSize(68, 12);
    EXPECT_EQ(OrderAs<sOrderGameStatus>(&sStatus), nullptr) << "a short record";
}

TEST(sOrder, PackedStringsStopAtTheRecordsEnd)
{
    cTestCoreServices tCore;
    uint8_t aBytes[130] = {};
    // A packed string is a length of two bytes, low byte first, followed by the text. The third
    // argument of GetPackedString is the number of bytes the record really has from the string's
    // start, and it limits the copy whatever the stored length says.
    PutPackedString(aBytes, 126, "Music/level.ogg");
    lcStringFixed<126> sText;
    GetPackedString(aBytes, 126, sizeof(aBytes), sText);
    EXPECT_STREQ(sText.GetText(), "Music/level.ogg");
    // Seven bytes are the length and five of text. The last place goes to the terminator, which
    // leaves four characters of the fifteen stored.
    GetPackedString(aBytes, 126, 2 + 5, sText);
    EXPECT_STREQ(sText.GetText(), "Musi") << "cut at the record's end, terminator ours";
    const uint8_t aHostile[6] = {0xFF, 0x7F, 'a', 'b', 'c', 'd'}; // length 32767, no terminator
    // The stored length of 32767 is far beyond the six bytes given. After the two length bytes
    // four remain, and with one kept for the terminator the text is cut to three characters.
    GetPackedString(aHostile, 126, sizeof(aHostile), sText);
    EXPECT_STREQ(sText.GetText(), "abc");
    // One byte cannot even hold the length. The target still has "abc" from the call before, so
    // the empty result shows that it is cleared and not left as it was.
    GetPackedString(aHostile, 126, 1, sText);
    EXPECT_EQ(sText.GetLength(), 0u);
}
