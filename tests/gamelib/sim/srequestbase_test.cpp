#include <gtest/gtest.h>

#include <cstring>

#include "coreservices.h"
#include "lcglobals.h"
#include "srequestbase.h"

namespace
{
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
        sRequestBase m_sHeader;
        size_t m_uSizeof;
        uint8_t m_uType;
        uint8_t m_uPlayer;
        uint16_t m_uSize;
    };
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
        EXPECT_EQ(c.m_uSizeof, c.m_uSize == 0 ? 8u : c.m_uSize) << "the record is exactly its size";
    }
}

TEST(sRequestBase, PayloadOffsets)
{
    cTestCoreServices tServices;
    const sRequestPlayerInfo sPlayer;
    EXPECT_EQ(OffsetOf(sPlayer, sPlayer.m_iWorkstation), 8u);
    EXPECT_EQ(OffsetOf(sPlayer, sPlayer.m_iLocalPlayer), 12u);
    EXPECT_EQ(OffsetOf(sPlayer, sPlayer.m_sPlayerInfo), 16u);
    EXPECT_EQ(OffsetOf(sPlayer, sPlayer.m_iNetStatus), 96u);
    EXPECT_EQ(OffsetOf(sPlayer, sPlayer.m_iSlot), 100u);
    EXPECT_EQ(OffsetOf(sPlayer, sPlayer.m_bComputerDriver), 104u);
    EXPECT_EQ(OffsetOf(sPlayer, sPlayer.m_uFlag), 105u);

    const sRequestGameParams sParams{sGameParams()};
    EXPECT_EQ(OffsetOf(sParams, sParams.m_sGameParams), 8u);
    EXPECT_EQ(OffsetOf(sParams, sParams.m_sGameParams.m_sRaceParams.m_iRaceStyle), 848u);

    const sRequestGameStatus sStatus(7, 3);
    EXPECT_EQ(sStatus.m_iStatus, 3) << "the builder takes the workstation first";
    EXPECT_EQ(sStatus.m_iWorkstation, 7);
    EXPECT_EQ(OffsetOf(sStatus, sStatus.m_iStatus), 8u);

    const sRequestLoadLevel sLoad("Bin/Levels/UkMiniGolfGolf.dam");
    EXPECT_STREQ(sLoad.m_sLevelPath.GetText(), "Bin/Levels/UkMiniGolfGolf.dam");
    EXPECT_EQ(OffsetOf(sLoad, sLoad.m_sLevelPath), 8u);
}
