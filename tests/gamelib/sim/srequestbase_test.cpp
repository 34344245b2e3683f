/*
 * Pins the memory layout of the request records: header values, payload offsets, the catalogue of
 * sizes and senders, and the exact bytes of a few small records. The first two tests build
 * requests and compare their fields and offsets with literal numbers. The catalogue test walks a
 * table kept here and asks GetRequestCatalogueEntry for each type, and the last test compares
 * whole records byte by byte. As the expected numbers are literals, a field that moves or changes
 * width in one of these records fails here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "coreservices.h"
#include "lcglobals.h"
#include "srequestbase.h"

namespace
{
// Subtracts the two addresses, so it needs a live record but also reaches nested members and works
// for records with a base class, where offsetof is only conditionally supported. The member must
// lie inside the record passed with it, otherwise the difference means nothing.
template <typename T, typename M> size_t OffsetOf(const T& rRecord, const M& rMember)
{
    return static_cast<size_t>(reinterpret_cast<const char*>(&rMember) -
                               reinterpret_cast<const char*>(&rRecord));
}
} // namespace

TEST(sRequestBase, HeadersOfTheBuiltRequests)
{
    cTestCoreServices tServices;
    struct sCase
    {
        const char* m_pName;
        // Held by value as the base type, so a derived request is cut down to its header when the
        // table is filled. The full size is lost with that, which is why sizeof travels separately
        // in m_uSizeof.
        sRequestBase m_sHeader;
        size_t m_uSizeof;
        uint8_t m_uType;
        uint8_t m_uPlayer;
        uint16_t m_uSize;
    };
    // Sizes count the header's 8 bytes: "start game" is type 25, player byte 11 and size 12, which
    // leaves 4 bytes of payload.
    const sCase aCases[] = {
        {"empty", sRequestBase(), sizeof(sRequestBase), 0, 10, 0},
        {"unload map", sRequestUnloadMap(), sizeof(sRequestUnloadMap), 2, 11, 8},
        {"level object file", sRequestLevelObjectFile("x"), sizeof(sRequestLevelObjectFile), 3, 11,
         136},
        {"load level", sRequestLoadLevel("x"), sizeof(sRequestLoadLevel), 6, 11, 136},
        {"player", sRequestPlayerInfo(), sizeof(sRequestPlayerInfo), 14, 9, 112},
        {"game params", sRequestGameParams(sGameParams()), sizeof(sRequestGameParams), 22, 11,
         1080},
        {"start game", sRequestStartGame(1, 0), sizeof(sRequestStartGame), 25, 11, 12},
        {"game status", sRequestGameStatus(-1, 3), sizeof(sRequestGameStatus), 26, 11, 16},
    };
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pName);
        EXPECT_EQ(c.m_sHeader.m_eRequestType, c.m_uType);
        EXPECT_EQ(c.m_sHeader.m_ePlayer, c.m_uPlayer);
        EXPECT_EQ(c.m_sHeader.m_uSize, c.m_uSize);
        EXPECT_EQ(c.m_sHeader.m_uLoop, 0u);
        // The empty request states size 0 although its record takes 8 bytes, so that case compares
        // with 8. For the others sizeof must equal the stated size, so fill at the end of a record
        // is counted too.
        EXPECT_EQ(c.m_uSizeof, c.m_uSize == 0 ? 8u : c.m_uSize) << "the record is exactly its size";
    }
}

TEST(sRequestBase, PayloadOffsets)
{
    cTestCoreServices tServices;
    const sRequestPlayerInfo sPlayer;
    EXPECT_EQ(OffsetOf(sPlayer, sPlayer.m_iWorkstation), 8u);
    EXPECT_EQ(OffsetOf(sPlayer, sPlayer.m_iLocalPlayer), 12u);
    // The next field is expected at 96, so the player info has 80 bytes here; if it grows, the
    // four fields behind it move.
    EXPECT_EQ(OffsetOf(sPlayer, sPlayer.m_sPlayerInfo), 16u);
    EXPECT_EQ(OffsetOf(sPlayer, sPlayer.m_iNetStatus), 96u);
    EXPECT_EQ(OffsetOf(sPlayer, sPlayer.m_iSlot), 100u);
    EXPECT_EQ(OffsetOf(sPlayer, sPlayer.m_bComputerDriver), 104u);
    EXPECT_EQ(OffsetOf(sPlayer, sPlayer.m_uFlag), 105u);

    const sRequestGameParams sParams{sGameParams()};
    EXPECT_EQ(OffsetOf(sParams, sParams.m_sGameParams), 8u);
    // 848 counts from the start of the request: 8 bytes of header, then 840 into the game
    // parameters.
    EXPECT_EQ(OffsetOf(sParams, sParams.m_sGameParams.m_sRaceParams.m_iRaceStyle), 848u);

    // Swapped arguments would still compile, so two different values are passed to tell the
    // workstation (7) from the status (3).
    const sRequestGameStatus sStatus(7, 3);
    EXPECT_EQ(sStatus.m_iStatus, 3) << "the builder takes the workstation first";
    EXPECT_EQ(sStatus.m_iWorkstation, 7);
    EXPECT_EQ(OffsetOf(sStatus, sStatus.m_iStatus), 8u);

    const sRequestLoadLevel sLoad("Bin/Levels/UkMiniGolfGolf.dam");
    EXPECT_STREQ(sLoad.m_sLevelPath.GetText(), "Bin/Levels/UkMiniGolfGolf.dam");
    // The text starts right behind the header; with a record of 136 bytes that leaves 128 for it.
    EXPECT_EQ(OffsetOf(sLoad, sLoad.m_sLevelPath), 8u);
}

namespace
{
// The request catalogue: type, size (0: no part builds it; then the least size holding what
// its handler reads), sent by a remote workstation, player byte names the player acted for.
struct sRequestCase
{
    uint32_t m_uType;
    uint16_t m_uSize;
    // Equal to m_uSize wherever that is not 0. Type 23 has no fixed size but still needs 96 bytes.
    uint16_t m_uMinSize;
    bool m_bFromNetwork;
    // Set only in rows that also have m_bFromNetwork set.
    bool m_bNamesPlayer;
};
// Types 1 to 48 without a gap, then 255. Row 35 reads: exactly 16 bytes, may come from a remote
// workstation, and its player byte is the player acted for. A new request type needs a row here to
// be checked, since the test visits nothing but these rows.
const sRequestCase k_aREQUEST_CATALOGUE[] = {
    {1, 12, 12, false, false},     {2, 8, 8, false, false},     {3, 136, 136, false, false},
    {4, 0, 136, false, false},     {5, 16, 16, false, false},   {6, 136, 136, false, false},
    {7, 8, 8, false, false},       {8, 8, 8, false, false},     {9, 28, 28, false, false},
    {10, 0, 8, false, false},      {11, 16, 16, false, false},  {12, 28, 28, false, false},
    {13, 136, 136, true, false},   {14, 112, 112, true, false}, {15, 8, 8, true, true},
    {16, 0, 8, false, false},      {17, 0, 8, false, false},    {18, 0, 8, false, false},
    {19, 0, 8, false, false},      {20, 0, 8, false, false},    {21, 0, 8, false, false},
    {22, 1080, 1080, true, false}, {23, 0, 96, true, false},    {24, 0, 13, false, false},
    {25, 12, 12, false, false},    {26, 16, 16, false, false},   {27, 12, 12, false, false},
    {28, 16, 16, true, false},     {29, 0, 12, true, false},    {30, 8, 8, false, false},
    {31, 12, 12, false, false},     {32, 16, 16, true, true},    {33, 20, 20, true, true},
    {34, 8, 8, true, true},        {35, 16, 16, true, true},    {36, 52, 52, true, true},
    {37, 0, 46, true, false},      {38, 0, 124, true, false},   {39, 0, 150, true, false},
    {40, 12, 12, false, false},     {41, 12, 12, true, true},    {42, 0, 8, true, false},
    {43, 0, 8, false, false},      {44, 0, 8, false, false},    {45, 8, 8, false, false},
    {46, 12, 12, false, false},    {47, 8, 8, true, true},      {48, 0, 8, false, false},
    {255, 0, 8, false, false},
};
} // namespace

TEST(sRequestBase, CatalogueGivesEveryTypeItsSizeAndSenders)
{
    for (const sRequestCase& r : k_aREQUEST_CATALOGUE)
    {
        SCOPED_TRACE(r.m_uType);
        const sRequestCatalogueEntry& rEntry = GetRequestCatalogueEntry(r.m_uType);
        EXPECT_EQ(rEntry.m_uSize, r.m_uSize);
        EXPECT_EQ(rEntry.m_uMinSize, r.m_uMinSize);
        EXPECT_EQ(rEntry.m_bFromNetwork, r.m_bFromNetwork);
        EXPECT_EQ(rEntry.m_bNamesPlayer, r.m_bNamesPlayer);
    }
    const sRequestTracker4 sTracker;
    EXPECT_EQ(OffsetOf(sTracker, sTracker.m_iWorkstation), 16u);
    EXPECT_EQ(OffsetOf(sTracker, sTracker.m_aStates), 20u);
    const sRequestChangeTeam sTeam;
    EXPECT_EQ(OffsetOf(sTeam, sTeam.m_uUp), 12u);
    // Player 2, step 1, bonus 12. The step is a single byte at 8, and three fill bytes bring the
    // bonus to 12.
    const sRequestSelectBonus sBonus(2, 1, 12);
    EXPECT_EQ(OffsetOf(sBonus, sBonus.m_uStep), 8u);
    EXPECT_EQ(OffsetOf(sBonus, sBonus.m_iBonus), 12u);
    const sRequestCarState sState(3);
    EXPECT_EQ(OffsetOf(sState, sState.m_aState), 8u);
}

// Comparing field by field would miss stray values in the gaps between fields, so the whole record
// is compared as bytes.
TEST(sRequestBase, ByteFieldsLeaveTheirFillZero)
{
    cTestCoreServices tServices;
    struct sCase
    {
        const char* m_pName;
        std::vector<uint8_t> m_aBytes;
        std::vector<uint8_t> m_aExpected;
    };
    // The generic parameter keeps the record's own type, so sizeof covers the payload; a parameter
    // of the base type would copy the 8 header bytes alone.
    auto Bytes = [](const auto& rRecord)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&rRecord);
        return std::vector<uint8_t>(p, p + sizeof(rRecord));
    };
    // Game reset reads as type 31, player 11, size 12 in two bytes with the low one first, four
    // zero bytes of loop, the argument 7 and three bytes of fill. The expected bytes hold for a
    // little-endian machine.
    const sCase aCases[] = {
        {"game reset", Bytes(sRequestGameReset(7)), {31, 11, 12, 0, 0, 0, 0, 0, 7, 0, 0, 0}},
        {"select bonus",
         Bytes(sRequestSelectBonus(2, 1, 12)),
         {35, 2, 16, 0, 0, 0, 0, 0, 1, 0, 0, 0, 12, 0, 0, 0}},
        {"request 40", Bytes(sRequest40(3, 4)), {40, 11, 12, 0, 0, 0, 0, 0, 3, 4, 0, 0}},
        {"stop replay", Bytes(sRequestStopReplay()), {30, 11, 8, 0, 0, 0, 0, 0}},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        EXPECT_EQ(r.m_aBytes, r.m_aExpected);
    }
}
