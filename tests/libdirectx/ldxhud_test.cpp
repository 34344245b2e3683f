#include "ldxhud.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lcstreammem.h"
#include "ldxdevice.h"
#include "ldxfontmanager.h"
#include "ldxhudtext.h"
#include "lgabcfont.h"
#include "testtempdir.h"

namespace
{
constexpr sViewRect k_VIEW = {600, 0, 0, 800}; // bottom, top, left, right

struct sPlacementCase
{
    const char* m_pName;
    int32_t m_iAlignX, m_iAlignY;
    int32_t m_iOffsetX, m_iOffsetY;
    bool m_bUseScale;
    float m_fScale;
    uint32_t m_uCamera;
    sViewRect m_sView, m_sTotal;
    int32_t m_iX, m_iY;
};

// Menu centring offsets of the main camera view in these cases: (7, 11).
constexpr int32_t k_CX = 7, k_CY = 11;
const sPlacementCase k_aPLACEMENTS[] = {
    {"right bottom", 1, 1, 10, 20, false, 1.0f, 0, k_VIEW, k_VIEW, 690, 530},
    {"left top", -1, -1, 10, 20, false, 1.0f, 0, k_VIEW, k_VIEW, 10, 20},
    {"left top in an inset view",
     -1,
     -1,
     10,
     20,
     false,
     1.0f,
     0,
     {500, 100, 400, 800},
     k_VIEW,
     410,
     120},
    {"centred", 0, 0, 0, 0, false, 1.0f, 0, k_VIEW, k_VIEW, 350, 275},
    {"centred with offset", 0, 0, 5, -5, false, 1.0f, 0, k_VIEW, k_VIEW, 355, 270},
    {"centred, scale used", 0, 0, 0, 0, true, 2.0f, 0, k_VIEW, k_VIEW, 300, 250},
    {"centred, scale ignored", 0, 0, 0, 0, false, 2.0f, 0, k_VIEW, k_VIEW, 350, 275},
    {"right, scale 1.5 truncates",
     1,
     1,
     0,
     0,
     true,
     1.5f,
     0,
     {601, 0, 0, 801},
     {601, 0, 0, 801},
     651,
     526},
    {"main view 1920 x 1080",
     -1,
     -1,
     100,
     50,
     false,
     1.0f,
     4,
     {1080, 0, 0, 1920},
     {1080, 0, 0, 1920},
     100 + k_CX,
     50 + k_CY},
    {"main view 1920 x 1080 centred",
     0,
     0,
     100,
     50,
     false,
     1.0f,
     4,
     {1080, 0, 0, 1920},
     {1080, 0, 0, 1920},
     100 + 910,
     50 + 515},
    {"main view 2560 x 1600",
     -1,
     -1,
     100,
     50,
     false,
     1.0f,
     4,
     {1600, 0, 0, 2560},
     {1600, 0, 0, 2560},
     133 + k_CX,
     74 + k_CY},
    {"main view 1024 x 768 keeps the offset",
     -1,
     -1,
     100,
     50,
     false,
     1.0f,
     4,
     {768, 0, 0, 1024},
     {768, 0, 0, 1024},
     100,
     50},
    {"main view 800 x 600 (4:3)", -1, -1, 100, 50, false, 1.0f, 4, k_VIEW, k_VIEW, 78, 39 + k_CY},
    {"main view 1000 x 600 (wide)",
     -1,
     -1,
     100,
     50,
     false,
     1.0f,
     4,
     {600, 0, 0, 1000},
     {600, 0, 0, 1000},
     78 + k_CX,
     39},
    {"player view ignores the centring",
     -1,
     -1,
     100,
     50,
     false,
     1.0f,
     3,
     {1080, 0, 0, 1920},
     {1080, 0, 0, 1920},
     100,
     50},
};
} // namespace

TEST(ldxHud, PlacementFollowsAlignmentOffsetScaleAndScreen)
{
    cTestCoreServices sCore;
    lgHud::SetMenuCentring(k_CX, k_CY);
    for (const sPlacementCase& rCase : k_aPLACEMENTS)
    {
        SCOPED_TRACE(rCase.m_pName);
        ldxHud tHud;
        tHud.m_iWidth = 100;
        tHud.m_iHeight = 50;
        tHud.SetOffset(rCase.m_iOffsetX, rCase.m_iOffsetY);
        tHud.SetAlignment(rCase.m_iAlignX, rCase.m_iAlignY, 0, rCase.m_bUseScale);
        tHud.m_fScaleX = tHud.m_fScaleY = rCase.m_fScale;
        tHud.m_uCameraIndex = rCase.m_uCamera;
        EXPECT_EQ(tHud.ComputePosition(rCase.m_sView, rCase.m_sTotal), rCase.m_iX);
        EXPECT_EQ(tHud.m_iScreenX, rCase.m_iX);
        EXPECT_EQ(tHud.m_iScreenY, rCase.m_iY);
        // The stored offset is never changed by the adaptation.
        EXPECT_EQ(tHud.m_iOffsetX, rCase.m_iOffsetX);
    }
    EXPECT_EQ(sCore.GetReports().size(), 0u) << sCore.DescribeReports();
    lgHud::SetMenuCentring(0, 0);
}

TEST(ldxHud, HitTestIncludesTheEdgesAndCountsTheScaleWhenUsed)
{
    cTestCoreServices sCore;
    ldxHud tHud;
    tHud.m_iWidth = 100;
    tHud.m_iHeight = 50;
    tHud.SetAlignment(0, 0, 0, true);
    tHud.m_fScaleX = tHud.m_fScaleY = 2.0f;
    tHud.ComputePosition(k_VIEW, k_VIEW); // (300, 250), 200 x 100
    EXPECT_TRUE(tHud.HitTest(300, 250));
    EXPECT_TRUE(tHud.HitTest(500, 350));
    EXPECT_FALSE(tHud.HitTest(501, 350));
    EXPECT_FALSE(tHud.HitTest(500, 351));
    EXPECT_FALSE(tHud.HitTest(299, 300));
    tHud.m_bUseScale = false;
    EXPECT_TRUE(tHud.HitTest(400, 300));
    EXPECT_FALSE(tHud.HitTest(401, 300));
}

TEST(ldxHud, UnknownAlignmentsAreReportedAndGiveZero)
{
    cTestCoreServices sCore;
    ldxHud tHud;
    tHud.SetOffset(10, 20);
    tHud.SetAlignment(2, -3, 0, false);
    EXPECT_EQ(tHud.ComputePosition(k_VIEW, k_VIEW), 0);
    EXPECT_EQ(tHud.m_iScreenY, 0);
    EXPECT_TRUE(sCore.HasReport(E_ERRORCHANNEL_ERROR, "unknown left align"));
    EXPECT_TRUE(sCore.HasReport(E_ERRORCHANNEL_ERROR, "unknown top align"));
}

TEST(ldxHud, CameraCoordinatesUseHalfTheViewWidthAndAreReported)
{
    cTestCoreServices sCore;
    ldxHud tHud;
    tHud.m_bCameraCoordinates = true;
    tHud.m_fCameraX = 0.5f;
    tHud.m_fCameraY = 0.25f;
    tHud.ComputePosition(k_VIEW, k_VIEW);
    EXPECT_EQ(tHud.m_iOffsetX, 200);
    EXPECT_EQ(tHud.m_iOffsetY, -100);
    EXPECT_EQ(tHud.m_iScreenX, 200);
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ASSERT), 1);
    tHud.SetOffset(1, 2); // leaves the mode
    EXPECT_FALSE(tHud.m_bCameraCoordinates);
}

TEST(ldxHud, ResetRestoresPlacementAndKeepsColourAndIdentifier)
{
    cTestCoreServices sCore;
    ldxHud tHud;
    tHud.m_uID = 9;
    tHud.SetColor({1, 2, 3, 4});
    tHud.m_iFrameMode = 1;
    tHud.SetOffset(5, 6);
    tHud.SetAlignment(1, 0, 49, true); // also back to frame mode 0
    EXPECT_EQ(tHud.m_iFrameMode, 0);
    tHud.m_iFrameMode = 2;
    tHud.m_fScaleX = 3.0f;
    tHud.m_bFillView = true;
    tHud.m_uCameraIndex = 4;
    EXPECT_EQ(tHud.GetRenderLayer(), 99);
    tHud.Reset();
    EXPECT_EQ(tHud.m_iOffsetX, 0);
    EXPECT_EQ(tHud.m_iAlignX, -1);
    EXPECT_EQ(tHud.m_iAlignY, -1);
    EXPECT_EQ(tHud.m_fScaleX, 1.0f);
    EXPECT_FALSE(tHud.m_bUseScale || tHud.m_bFillView);
    EXPECT_EQ(tHud.m_Layer, 0);
    EXPECT_EQ(tHud.m_uCameraIndex, 0u);
    EXPECT_EQ(tHud.m_uID, 9u);
    EXPECT_EQ(tHud.m_iFrameMode, 2);
    EXPECT_EQ(tHud.m_sColor.a, 4);
    tHud.m_Layer = 3;
    tHud.m_uCameraIndex = 4;
    EXPECT_EQ(tHud.GetRenderLayer(), 53);
    tHud.m_uCameraIndex = 1;
    EXPECT_EQ(tHud.GetRenderLayer(), 3);
}

TEST(ldxHud, TheBaseClassMeasuresYUpwardFromTheBottom)
{
    cTestCoreServices sCore;
    struct sCase
    {
        int32_t m_iAlignY;
        int32_t m_iY;
    };
    // 100 x 50 in the view (top 100, bottom 500) of a 600-pixel target, offset y 20.
    const sCase k_aCases[] = {
        {-1, 600 - 100 - 20 - 50}, {0, 600 - (600 + 50) / 2 - 20}, {1, 600 - 500 + 20}};
    for (const sCase& rCase : k_aCases)
    {
        lgHud tHud;
        tHud.m_iWidth = 100;
        tHud.m_iHeight = 50;
        tHud.SetOffset(10, 20);
        tHud.SetAlignment(1, rCase.m_iAlignY, 0, false);
        tHud.m_uCameraIndex = 4; // no adaptation in the base class
        EXPECT_EQ(tHud.ComputePosition({500, 100, 0, 800}, k_VIEW), 690);
        EXPECT_EQ(tHud.m_iScreenY, rCase.m_iY) << rCase.m_iAlignY;
    }
}

namespace
{
class ldxHudTextTest : public ::testing::Test
{
protected:
    ldxHudTextTest()
    {
        lgABCFont tFont; // every glyph advances 9, 'i' 3; 16 pixels high
        tFont.m_FontHeight = 16.0f;
        sGlyph sWide{};
        sWide.m_iAdvanceA = 9;
        sWide.h = 16;
        sGlyph sNarrow = sWide;
        sNarrow.m_iAdvanceA = 3;
        tFont.m_Glyphs.Add(sWide);
        tFont.m_Glyphs.Add(sNarrow);
        tFont.m_aCharTable.EnsureIndex(127);
        tFont.m_aCharTable['i'] = 1;
        lcStreamMem tOut;
        tOut.Open(0, 0, true);
        tOut.m_eMode = lcStream::E_IO_MODE_WRITE;
        tFont.Transfer(tOut);
        std::filesystem::create_directories("gfx/fonts");
        std::ofstream("gfx/fonts/Arial_12.abc", std::ios::binary)
            .write(reinterpret_cast<const char*>(tOut.GetBuffer()), tOut.Tell());
        tOut.Close();
        g_pFontManager = m_pManager;
    }
    ~ldxHudTextTest() override
    {
        LC_DELETE(m_pManager);
        g_pFontManager = nullptr;
        LC_DELETE(m_pDevice);
    }

    cTestTempDir m_sTemp;
    cTestCoreServices m_sCore;
    ldxDevice* m_pDevice = LC_NEW(ldxDevice)();
    ldxFontManager* m_pManager = LC_NEW(ldxFontManager)();
};
} // namespace

TEST_F(ldxHudTextTest, ATextTakesTheSizeOfItsMeasuredText)
{
    ldxHudText tText;
    ASSERT_TRUE(tText.SetFont(lcStringAlloc("Tahoma"), 14.0f, 0.0f));
    EXPECT_EQ(tText.SetText(lcStringAlloc("Nimbrost")), 8);
    EXPECT_EQ(tText.m_iWidth, 7 * 9 + 3);
    EXPECT_EQ(tText.m_iHeight, 16);
    // An empty text keeps the previous size.
    EXPECT_EQ(tText.SetText(lcStringAlloc("")), 32767);
    EXPECT_EQ(tText.m_iWidth, 66);
    EXPECT_STREQ(tText.GetText().GetText(), "");
    EXPECT_EQ(tText.SetText(lcStringAlloc("ii")), 2);
    EXPECT_EQ(tText.m_iWidth, 6);
    // Centred on 800 x 600 with its measured size.
    tText.SetAlignment(0, 0, 0, false);
    EXPECT_EQ(tText.ComputePosition(k_VIEW, k_VIEW), 397);
    EXPECT_EQ(tText.m_iScreenY, 292);
}

TEST_F(ldxHudTextTest, SetColorFillsTheCornerBlockThatOverridesTheFont)
{
    ldxHudText tText;
    EXPECT_EQ(tText.GetCornerColors(), nullptr);
    tText.SetColor({10, 20, 30, 128});
    ASSERT_NE(tText.GetCornerColors(), nullptr);
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(tText.GetCornerColors()[i].r, 10);
        EXPECT_EQ(tText.GetCornerColors()[i].a, 128);
    }
    EXPECT_EQ(tText.m_sColor.g, 20);
}

TEST_F(ldxHudTextTest, ATextWithoutFontIsNeitherMeasuredNorSized)
{
    ldxHudText tText;
    EXPECT_EQ(tText.GetFontID(), -1);
    tText.m_iWidth = 5;
    EXPECT_EQ(tText.SetText(lcStringAlloc("Nimbrost")), 32767);
    EXPECT_EQ(tText.m_iWidth, 5);
    g_pFontManager = nullptr;
    EXPECT_FALSE(tText.SetFont(lcStringAlloc("Tahoma"), 14.0f, 0.0f));
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ASSERT, "font Tahoma not found"));
    EXPECT_EQ(tText.GetFontID(), -1);
    g_pFontManager = m_pManager;
}

TEST_F(ldxHudTextTest, TheDeviceMakesTextsSizedToTheirPlaceholderWord)
{
    const sColorRecord aCorners[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 9, 9, 9}, {0, 0, 0, 0}};
    lgHud* pHud = m_pDevice->CreateHudText(12, lcStringAlloc("Tahoma"), 14.0f, 0.0f, aCorners);
    ASSERT_NE(pHud, nullptr);
    ldxHudText* pText = static_cast<ldxHudText*>(pHud);
    EXPECT_EQ(pText->m_uID, 12u);
    EXPECT_STREQ(pText->GetText().GetText(), "Nimbrost");
    EXPECT_EQ(pText->m_iWidth, 66);
    EXPECT_EQ(pText->m_iHeight, 16);
    ASSERT_NE(pText->GetCornerColors(), nullptr);
    EXPECT_EQ(pText->GetCornerColors()[1].g, 6);
    EXPECT_EQ(pText->m_sColor.r, 255); // the corner block does not change the element's colour
    LC_DELETE(pHud);

    // Pictures need the resource cache: without one they stay empty and draw nothing.
    lgHud* pOverlay = m_pDevice->CreateHudOverlay(3, lcStringAlloc("HUD/In/noir"), {0, 0, 0, 128});
    ASSERT_NE(pOverlay, nullptr);
    EXPECT_EQ(static_cast<ldxHud*>(pOverlay)->GetTexture(), nullptr);
    EXPECT_EQ(pOverlay->m_sColor.a, 128);
    EXPECT_EQ(pOverlay->m_uID, 3u);
    LC_DELETE(pOverlay);
}
