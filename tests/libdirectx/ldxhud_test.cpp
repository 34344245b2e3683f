/*
 * Tests HUD elements at three levels: the placement arithmetic on plain objects, the sizing of
 * texts with a font of known widths, and pictures and texts drawn on a device and checked by
 * reference pictures, sprite counts or pixel positions. Alignment, offset, scale and camera index
 * go into an element; ComputePosition turns them into the screen position that hit tests and
 * drawing then use, so it has to run first. The core services collect the reports made on the way,
 * which tests either expect or rule out. Menu centring and the font manager are global state, so
 * tests that set them clear them afterwards.
 */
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
#include "lgfonthandle.h"
#include "lgfontmanager.h"
#include "ldxsprite2d.h"
#include "testtempdir.h"
#include "ldx2dfixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr sViewRect k_VIEW = {600, 0, 0, 800}; // bottom, top, left, right

// The inputs of one placement and the screen position expected for an element of 100 x 50. m_sView
// is the camera's own rectangle and m_sTotal the whole target; they differ only in the inset case,
// where the element must follow the view.
struct sPlacementCase
{
    const char* m_pName;
    int32_t m_iAlignX, m_iAlignY;
    int32_t m_iOffsetX, m_iOffsetY;
    bool m_bUseScale;
    float m_fScale;
    // In these cases index 4 has its offset adapted to the resolution, while 0 and 3 take it as
    // given.
    uint32_t m_uCamera;
    sViewRect m_sView, m_sTotal;
    int32_t m_iX, m_iY;
};

// Menu centring offsets of the main camera view in these cases: (7, 11).
constexpr int32_t k_CX = 7, k_CY = 11;
// Centred is (800 - 100) / 2 = 350 and right is 800 - 100 - 10 = 690; a used scale enlarges the
// element first, (800 - 200) / 2 = 300. Camera 4 also scales the offset, cut to whole numbers: 100
// * 2560 / 1920 = 133 and 50 * 1600 / 1080 = 74, or by 600 / 768 to 78 and 39 at both 600-pixel
// heights. The centring is added on both axes at the two largest sizes, only in y at 800 x 600,
// only in x at 1000 x 600, and not at 1024 x 768 or for a centred element.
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
        // A new element for each case, so that nothing stored by an earlier ComputePosition
        // carries over.
        ldxHud tHud;
        tHud.m_iWidth = 100;
        tHud.m_iHeight = 50;
        tHud.SetOffset(rCase.m_iOffsetX, rCase.m_iOffsetY);
        // The third argument is the layer; the fourth says whether the scale counts in the
        // placement.
        tHud.SetAlignment(rCase.m_iAlignX, rCase.m_iAlignY, 0, rCase.m_bUseScale);
        tHud.m_fScaleX = tHud.m_fScaleY = rCase.m_fScale;
        tHud.m_uCameraIndex = rCase.m_uCamera;
        // ComputePosition returns x alone; y has to be read from the member it stores.
        EXPECT_EQ(tHud.ComputePosition(rCase.m_sView, rCase.m_sTotal), rCase.m_iX);
        EXPECT_EQ(tHud.m_iScreenX, rCase.m_iX);
        EXPECT_EQ(tHud.m_iScreenY, rCase.m_iY);
        // The stored offset is never changed by the adaptation.
        EXPECT_EQ(tHud.m_iOffsetX, rCase.m_iOffsetX);
    }
    EXPECT_EQ(sCore.GetReports().size(), 0u) << sCore.DescribeReports();
    // The centring is static and shared by the elements of later tests, so it must not stay at (7,
    // 11).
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
    // The right and bottom edges belong to the element: 300 + 200 = 500 and 250 + 100 = 350 still
    // hit, one pixel further misses.
    EXPECT_TRUE(tHud.HitTest(500, 350));
    EXPECT_FALSE(tHud.HitTest(501, 350));
    EXPECT_FALSE(tHud.HitTest(500, 351));
    EXPECT_FALSE(tHud.HitTest(299, 300));
    // ComputePosition is not run again, so the corner stays at (300, 250). Only the size changes,
    // to 100 x 50, which puts the last hit at (400, 300).
    tHud.m_bUseScale = false;
    EXPECT_TRUE(tHud.HitTest(400, 300));
    EXPECT_FALSE(tHud.HitTest(401, 300));
}

TEST(ldxHud, UnknownAlignmentsAreReportedAndGiveZero)
{
    cTestCoreServices sCore;
    ldxHud tHud;
    tHud.SetOffset(10, 20);
    // Alignments are -1, 0 or 1. Another value is reported for its own axis and makes that
    // coordinate 0, without the offset of 10 or 20.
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
    // Both axes are multiplied by half the width, 800 / 2 = 400: 0.5 * 400 = 200, and 0.25 * 400 =
    // 100 with its sign turned. The results replace the stored offset, and as the element is left
    // aligned by default, screen x equals it.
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
    // Set again after SetAlignment cleared it, to show that Reset leaves the frame mode alone, as
    // it does the colour and the identifier.
    tHud.m_iFrameMode = 2;
    tHud.m_fScaleX = 3.0f;
    tHud.m_bFillView = true;
    tHud.m_uCameraIndex = 4;
    // Camera 4 adds 50 to the layer: 49 + 50 = 99 here and 3 + 50 = 53 further down, while camera
    // 1 leaves the 3 as it is.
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
    // The expected y is the element's lower edge counted up from the bottom of the target. Top
    // aligned, that edge is 100 + 20 + 50 = 170 from the top, so 600 - 170 = 430. Centred, it is
    // 325 + 20 = 345 down and 255 up. Bottom aligned, it is 500 - 20 = 480 down and 120 up.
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
// Gives each test its own font manager over a font file written by the fixture, so that text sizes
// can be worked out by hand. The tests ask for "Tahoma", and Arial_12 is the file that answers for
// it. Nothing is drawn here.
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
        // Makes the table reach index 127. Its entries stand for glyph 0, the wide one, until the
        // next line gives 'i' glyph 1.
        tFont.m_aCharTable.EnsureIndex(127);
        tFont.m_aCharTable['i'] = 1;
        WriteAbcFont("Arial_12", tFont);
        g_pFontManager = m_pManager;
    }
    ~ldxHudTextTest() override
    {
        // The global pointer is cleared as soon as its manager is deleted, so the device, which
        // goes last, cannot reach a deleted manager through it.
        LC_DELETE(m_pManager);
        g_pFontManager = nullptr;
        LC_DELETE(m_pDevice);
    }

    // Members are initialised in this order before the constructor's body runs, so the directory
    // exists when the font file is written. It is also the last to be destroyed.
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
    // SetText returns the number of characters measured, or 32767 when nothing could be measured,
    // as for the empty text below or a text without a font.
    EXPECT_EQ(tText.SetText(lcStringAlloc("Nimbrost")), 8);
    // Seven letters of 9 pixels and one 'i' of 3 make 66.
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
    // (800 - 6) / 2 = 397, and in y (600 - 16) / 2 = 292.
    EXPECT_EQ(tText.ComputePosition(k_VIEW, k_VIEW), 397);
    EXPECT_EQ(tText.m_iScreenY, 292);
}

TEST_F(ldxHudTextTest, SetColorFillsTheCornerBlockThatOverridesTheFont)
{
    ldxHudText tText;
    // The block is null until a colour is set. SetColor then writes one colour to all four corners
    // as well as to m_sColor.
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
    // A marker value: without a font SetText has no measure and must leave the size as it was.
    tText.m_iWidth = 5;
    EXPECT_EQ(tText.SetText(lcStringAlloc("Nimbrost")), 32767);
    EXPECT_EQ(tText.m_iWidth, 5);
    // With no font manager at all, SetFont must fail with a report and leave the identifier at -1.
    // The pointer is put back at the end, as the fixture had set it.
    g_pFontManager = nullptr;
    EXPECT_FALSE(tText.SetFont(lcStringAlloc("Tahoma"), 14.0f, 0.0f));
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ASSERT, "font Tahoma not found"));
    EXPECT_EQ(tText.GetFontID(), -1);
    g_pFontManager = m_pManager;
}

TEST_F(ldxHudTextTest, TheDeviceMakesTextsSizedToTheirPlaceholderWord)
{
    const sColorRecord aCorners[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 9, 9, 9}, {0, 0, 0, 0}};
    // The text comes back already measured: it holds "Nimbrost", 66 x 16 in this font, so it has a
    // size before the first SetText.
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

namespace
{
// HUD pictures and texts drawn through the device's sprite renderer, with block fonts.
class ldxHudRenderTest : public ldx2DTest
{
protected:
    void SetUp() override
    {
        // The number sets the size of the blocks: n gives cells 6n wide and 8n high, so 12 x 16
        // here. This file has to be on disk before Start; the others can follow.
        WriteBlockFont("Arial_12", 2); // the device's default font "Tahoma", read at start
        Start(640, 480);
        if (m_pDevice == nullptr)
            return;
        WriteBlockFont("Tahoma_8", 1);          // "Tahoma10": orange
        WriteBlockFont("Bauhaus 93_20b", 2);    // "Credits4": white
        WriteBlockFont("Century Gothic_20", 3); // "Bauhaus 93_20": pale blue
        WriteTestPicture("Graph/HUD/In/Test.png", 32, 16,
                         [](uint32_t x, uint32_t y) -> uint32_t
                         {
                             // Red grows by 8 a column and green falls by 16 a row, so a picture
                             // drawn mirrored or shifted shows in the comparison. The extremes 31
                             // * 8 = 248 and 255 - 15 * 16 = 15 both fit in a byte.
                             const uint32_t r = x * 8, g = 255 - y * 16;
                             return (x == 0 || y == 0 || x == 31 || y == 15)
                                        ? 0xFFFFFFFFu
                                        : 0xFF000080u | r << 16 | g << 8;
                         });
    }
    void TearDown() override
    {
        for (lgHud* p : m_apHuds)
            LC_DELETE(p);
    }
    // Makes a text that TearDown deletes, with identifiers counting up from 1. The scale flag is
    // off, so a scale set later does not enter the placement.
    lgHud* Text(const char* pFont, const char* pText, int32_t iAlignX, int32_t iAlignY, int32_t iX,
                int32_t iY)
    {
        lgHud* p = m_pDevice->CreateHudText(static_cast<uint32_t>(m_apHuds.size() + 1),
                                            lcStringAlloc(pFont), 14.0f, 0.0f, nullptr);
        p->SetText(lcStringAlloc(pText));
        p->SetAlignment(iAlignX, iAlignY, 0, false);
        p->SetOffset(iX, iY);
        m_apHuds.push_back(p);
        return p;
    }
    // Unlike Text, this turns the scale flag on, so that a scaled picture is centred or right
    // aligned by its scaled size.
    lgHud* Picture(int32_t iAlignX, int32_t iAlignY, int32_t iX, int32_t iY)
    {
        lgHud* p = m_pDevice->CreateHud(static_cast<uint32_t>(m_apHuds.size() + 1),
                                        lcStringAlloc("HUD/In/Test.png"));
        p->SetAlignment(iAlignX, iAlignY, 0, true);
        p->SetOffset(iX, iY);
        m_apHuds.push_back(p);
        return p;
    }
    // The screen and one view of its size.
    void Resize(uint32_t uWidth, uint32_t uHeight)
    {
        // A new layout takes both calls, first SetRenderViews and then CheckDevice; a later test
        // checks that the pair brings a device reset.
        const sScreenRect sScreen = {(int32_t)uHeight, 0, 0, (int32_t)uWidth};
        m_pDevice->SetRenderViews(sScreen, 1, &sScreen);
        ASSERT_TRUE(m_pDevice->CheckDevice());
        // Has to follow the size of the target, because Draw aligns elements against this
        // rectangle.
        m_sView = {uHeight, 0, 0, uWidth};
    }
    void Draw(lgHud* p)
    {
        // The position is computed anew at each draw, so changes of offset, scale or text since
        // the last one take effect.
        p->ComputePosition(m_sView, m_sView);
        p->Render();
    }

    // Owns the elements: a test adds what it creates and must not delete it, since TearDown does.
    std::vector<lgHud*> m_apHuds;
    sViewRect m_sView = {480, 0, 0, 640};
};

// The rightmost inked column left of iLimit in a band of rows, or -1.
int32_t RightmostInk(const sTestImage& r, int32_t iTop, int32_t iBottom, int32_t iLimit)
{
    // Only the red channel is looked at, so a colour with red of 128 or less is no ink. Columns
    // are limited to the picture's width but rows are not, so the caller has to keep the band
    // inside the picture.
    int32_t iRight = -1;
    for (int32_t y = iTop; y < iBottom; ++y)
        for (int32_t x = 0; x < std::min(iLimit, (int32_t)r.m_uWidth); ++x)
            if (r.m_aRgba[4 * (y * r.m_uWidth + x)] > 128)
                iRight = std::max(iRight, x);
    return iRight;
}
} // namespace

// References: regenerated by the command in docs/testing.md.
TEST_F(ldxHudRenderTest, StringsInEachFontAlignLeftCentreAndRightAtThreeResolutions)
{
    // The advance is the width of a block cell; its height is 4 / 3 of that, which makes 8, 16 and
    // 24 pixels.
    const struct
    {
        const char* m_pFont;
        int32_t m_iAdvance;
    } k_aFONTS[] = {{"Tahoma10", 6}, {"Credits4", 12}, {"Bauhaus 93_20", 18}};
    const struct
    {
        uint32_t w, h;
        const char* m_pName;
    } k_aSCREENS[] = {{320, 240, "ldxhudtext_aligned_320"},
                      {480, 272, "ldxhudtext_aligned_480"},
                      {640, 480, "ldxhudtext_aligned_640"}};
    for (const auto& rScreen : k_aSCREENS)
    {
        SCOPED_TRACE(rScreen.m_pName);
        Resize(rScreen.w, rScreen.h);
        BeginFrame(40, 40, 56);
        std::vector<std::pair<lgHud*, int32_t>> aLeft;
        int32_t y = 4;
        for (const auto& rFont : k_aFONTS)
        {
            // The left and right texts share a row and the centred one stands 2 pixels below it.
            // With an advance of 12 the rows are at y and y + 18, and the next font starts at y +
            // 38.
            lgHud* pLeft = Text(rFont.m_pFont, "Quorvel", -1, -1, 2, y);
            lgHud* pCentre =
                Text(rFont.m_pFont, "Nimbrost", 0, -1, 0, y + rFont.m_iAdvance * 4 / 3 + 2);
            lgHud* pRight = Text(rFont.m_pFont, "12:34", 1, -1, 2, y);
            pCentre->SetColor({120, 255, 120, 255});
            for (lgHud* p : {pLeft, pCentre, pRight})
                Draw(p);
            EXPECT_EQ(pLeft->m_iWidth, 7 * rFont.m_iAdvance);
            aLeft.emplace_back(pLeft, rFont.m_iAdvance);
            y += rFont.m_iAdvance * 8 / 3 + 6;
        }
        const sTestImage sDrawn = EndFrame();
        ASSERT_EQ(sDrawn.m_uWidth, rScreen.w);
        // The measured width ends where the last glyph's cell ends.
        for (const auto& [p, iAdvance] : aLeft)
        {
            // The search goes one cell past the measured end, so that ink beyond the measure would
            // be found. The last ink must lie in the last cell: for "Credits4" at x = 2 with a
            // width of 84, in the columns 74 to 85.
            const int32_t iRight = RightmostInk(sDrawn, p->m_iScreenY, p->m_iScreenY + p->m_iHeight,
                                                p->m_iScreenX + p->m_iWidth + iAdvance);
            EXPECT_GE(iRight, p->m_iScreenX + p->m_iWidth - iAdvance);
            EXPECT_LT(iRight, p->m_iScreenX + p->m_iWidth);
        }
        Expect(sDrawn, rScreen.m_pName);
        EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_sCore.DescribeReports();
    }
}

TEST_F(ldxHudRenderTest, PicturesAndTextsDrawWhereTheyArePlacedInTheirColours)
{
    BeginFrame();
    Draw(Picture(-1, -1, 8, 8));
    // At 3 x 2 the picture of 32 x 16 covers 96 x 32 pixels, so centred it starts at (272, 224).
    lgHud* pScaled = Picture(0, 0, 0, 0);
    pScaled->m_fScaleX = 3.0f;
    pScaled->m_fScaleY = 2.0f;
    Draw(pScaled);
    lgHud* pTinted = Picture(1, 1, 8, 8);
    pTinted->SetColor({255, 80, 80, 160});
    Draw(pTinted);
    lgHud* pOverlay =
        m_pDevice->CreateHudOverlay(90, lcStringAlloc("HUD/In/Test.png"), {0, 0, 255, 64});
    m_apHuds.push_back(pOverlay);
    // The overlay is placed in a view of its own, 620 - 420 = 200 by 460 - 360 = 100 pixels, and
    // therefore not through Draw, which would take the whole screen.
    pOverlay->m_iWidth = 200;
    pOverlay->m_iHeight = 100;
    pOverlay->FitToView();
    pOverlay->ComputePosition({460, 360, 420, 620}, m_sView);
    pOverlay->Render();
    lgHud* pLines = Text("Credits4", "AB\nC", -1, -1, 8, 40);
    Draw(pLines);
    const sTestImage sDrawn = EndFrame();
    // The line feed: "C" starts a line lower at the text's left edge; the measure counts all four.
    EXPECT_EQ(pLines->m_iWidth, 4 * 12);
    const int32_t iTop = pLines->m_iScreenY, iRight = pLines->m_iScreenX + 4 * 12;
    // A line is 16 pixels high. In the first, the ink must reach the second cell, where "B"
    // stands; in the second it must stay inside the first cell, where "C" stands.
    EXPECT_GE(RightmostInk(sDrawn, iTop, iTop + 16, iRight), pLines->m_iScreenX + 12);
    EXPECT_GE(RightmostInk(sDrawn, iTop + 16, iTop + 32, iRight), pLines->m_iScreenX);
    EXPECT_LT(RightmostInk(sDrawn, iTop + 16, iTop + 32, iRight), pLines->m_iScreenX + 12);
    Expect(sDrawn, "ldxhud_pictures");
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_sCore.DescribeReports();
}

// The oracle of a ringed text: its text drawn eight times in the ring's colour, moved two pixels
// each way, then its letters. The font's ring texture must draw the same picture with one sprite
// a letter instead of eight, light letters ringed in black and dark ones in white.
TEST_F(ldxHudRenderTest, ARingedTextDrawsWhatItsEightCopiesDrewWithOneSpriteALetter)
{
    const struct
    {
        const char* m_pName;
        const char* m_pFont;
        sColorRecord m_sLetters;
        sColorRecord m_sRing;
        // A grey whose level differs from the ring's red, which the count of ring pixels below
        // relies on.
        uint8_t m_uBackground;
        float m_afScale[2];
        double m_dShare; // of the pixels that may differ by more than 8 in a channel
    } k_aCASES[] = {
        {"white letters", "Credits4", {255, 255, 255, 255}, {0, 0, 0, 255}, 200, {1, 1}, 0.0},
        {"dark letters", "Credits4", {40, 30, 90, 255}, {255, 255, 255, 255}, 40, {1, 1}, 0.0},
        {"orange, small", "Tahoma10", {255, 200, 0, 255}, {0, 0, 0, 255}, 128, {1, 1}, 0.0},
        {"scaled down",
         "Bauhaus 93_20",
         {255, 255, 255, 255},
         {0, 0, 0, 255},
         200,
         {0.6f, 0.6f},
         0.004},
        // Magnified, the copies also filter in the rows of the next cells of the font texture
        // (faint lines under and beside the letters); the ring's cells have a bare gutter.
        {"scaled up, unevenly",
         "Credits4",
         {255, 255, 255, 255},
         {0, 0, 0, 255},
         200,
         {1.5f, 2.0f},
         0.012},
    };
    const char* k_pTEXT = "Quorvel 12:34";
    for (const auto& rCase : k_aCASES)
    {
        SCOPED_TRACE(rCase.m_pName);
        const uint8_t g = rCase.m_uBackground;
        lgHud* p = Text(rCase.m_pFont, k_pTEXT, -1, -1, 20, 30);
        p->SetColor(rCase.m_sLetters);
        p->m_bOutline = true;
        // The text is aligned to the top left, so these scales do not move the position that the
        // copies below take over from it.
        p->m_fScaleX = rCase.m_afScale[0];
        p->m_fScaleY = rCase.m_afScale[1];
        BeginFrame(g, g, g);
        Draw(p);
        // Thirteen characters, the space included, make 26 sprites, one for the ring and one for
        // the letter each. Eight copies and the letters would need 9 * 13 = 117.
        EXPECT_EQ(m_pDevice->GetSprite2D()->GetSpriteCount(), 2 * std::strlen(k_pTEXT));
        const sTestImage sRinged = EndFrame();

        BeginFrame(g, g, g);
        // The second picture calls the font directly, past the element and its outline flag, so
        // that it is an independent measure of what the ring should look like.
        lgFontHandle* pFont = g_pFontManager->GetFont(static_cast<ldxHudText*>(p)->GetFontID());
        const sColorRecord asRing[4] = {rCase.m_sRing, rCase.m_sRing, rCase.m_sRing, rCase.m_sRing};
        const bool bScaled = rCase.m_afScale[0] != 1.0f || rCase.m_afScale[1] != 1.0f;
        // Steps of 2 from -2 to 2 give nine positions, and leaving out the middle one gives the
        // eight copies. The letters are drawn after the loop because they have to cover the ring.
        for (int32_t dy = -2; dy <= 2; dy += 2)
            for (int32_t dx = -2; dx <= 2; dx += 2)
            {
                const float afAt[3] = {static_cast<float>(p->m_iScreenX + dx),
                                       static_cast<float>(p->m_iScreenY + dy), 1.0f};
                if (dx != 0 || dy != 0)
                    pFont->DrawString(lcStringAlloc(k_pTEXT), afAt, 0, asRing,
                                      bScaled ? rCase.m_afScale : nullptr);
            }
        const float afAt[3] = {static_cast<float>(p->m_iScreenX), static_cast<float>(p->m_iScreenY),
                               1.0f};
        pFont->DrawString(lcStringAlloc(k_pTEXT), afAt, 0,
                          static_cast<ldxHudText*>(p)->GetCornerColors(),
                          bScaled ? rCase.m_afScale : nullptr);
        const sTestImage sCopies = EndFrame();

        ASSERT_EQ(sRinged.m_aRgba.size(), sCopies.m_aRgba.size());
        uint32_t uDiffering = 0, uRing = 0;
        for (size_t i = 0; i < sRinged.m_aRgba.size(); i += 4)
        {
            // The largest difference among red, green and blue; alpha is not compared.
            int32_t iMost = 0;
            for (size_t c = 0; c < 3; ++c)
                iMost = std::max(iMost, std::abs(sRinged.m_aRgba[i + c] - sCopies.m_aRgba[i + c]));
            uDiffering += iMost > 8 ? 1u : 0u;
            // A ring pixel is known by its red value in the picture of the copies. Without this
            // count, two pictures with no text in them would pass as equal.
            uRing += sCopies.m_aRgba[i] == rCase.m_sRing.r && sCopies.m_aRgba[i] != g ? 1u : 0u;
        }
        EXPECT_GT(uRing, 200u); // the copies do ring the letters
        // The picture has 640 * 480 = 307200 pixels, so a share of 0.012 lets 3686 of them differ,
        // 0.004 lets 1228 and 0.0 none.
        EXPECT_LE(uDiffering, static_cast<uint32_t>(rCase.m_dShare * sRinged.m_aRgba.size() / 4))
            << uDiffering << " pixels differ";
        // HasFailure speaks for the whole test so far: after one failed case, the pictures of the
        // later cases are written too.
        if (::testing::Test::HasFailure())
        {
            WriteTestPng(m_sBuildFolder / (std::string("ring_") + rCase.m_pFont + ".png"), sRinged);
            WriteTestPng(m_sBuildFolder / (std::string("copies_") + rCase.m_pFont + ".png"),
                         sCopies);
        }
    }
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_sCore.DescribeReports();
}

// A font keeps rings for four scales; a text at a fifth is still ringed, by its eight copies.
TEST_F(ldxHudRenderTest, AScaleBeyondTheFontsFourRingsIsRingedByEightCopies)
{
    const char* k_pTEXT = "Nimbrost";
    // The first four scales take the font's four rings and need 2 sprites a letter. 2.0 comes
    // fifth and needs eight copies and the letter, 9 in all. The second 0.5 shows that a ring made
    // earlier is still there and used again.
    const float k_afSCALES[] = {1.0f, 0.5f, 0.75f, 1.25f, 2.0f, 0.5f};
    const uint32_t k_auSPRITES_A_LETTER[] = {2, 2, 2, 2, 9, 2};
    lgHud* p = Text("Credits4", k_pTEXT, -1, -1, 20, 30);
    p->m_bOutline = true;
    for (uint32_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(k_afSCALES[i]);
        p->m_fScaleX = p->m_fScaleY = k_afSCALES[i];
        BeginFrame(200, 200, 200);
        Draw(p);
        EXPECT_EQ(m_pDevice->GetSprite2D()->GetSpriteCount(),
                  k_auSPRITES_A_LETTER[i] * std::strlen(k_pTEXT));
        const sTestImage sDrawn = EndFrame();
        // Counts pixels with no red, which on a background of 200 are the black of the ring.
        uint32_t uBlack = 0;
        for (size_t j = 0; j < sDrawn.m_aRgba.size(); j += 4)
            uBlack += sDrawn.m_aRgba[j] == 0 ? 1u : 0u;
        EXPECT_GT(uBlack, 100u); // the ring is drawn either way
    }
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_sCore.DescribeReports();
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_sCore.DescribeReports();
}

// A device reset (a new back-buffer size brings new scales) lets the font drop the rings of the
// old scales: the scales after it get rings of their own again, not eight copies a letter.
TEST_F(ldxHudRenderTest, ADeviceResetGivesTheNextScalesRingsOfTheirOwn)
{
    const char* k_pTEXT = "Nimbrost";
    lgHud* p = Text("Credits4", k_pTEXT, -1, -1, 20, 30);
    p->m_bOutline = true;
    // Draws one frame at the given scale and returns the sprites a letter: 16 / 8 = 2 with a ring
    // of its own, 72 / 8 = 9 with copies.
    const auto DrawnSprites = [&](float fScale)
    {
        p->m_fScaleX = p->m_fScaleY = fScale;
        BeginFrame(200, 200, 200);
        Draw(p);
        const uint32_t uSprites = m_pDevice->GetSprite2D()->GetSpriteCount();
        EndFrame();
        return uSprites / static_cast<uint32_t>(std::strlen(k_pTEXT));
    };
    // Fills the font's four rings. These are assertions that end the test, since the part after
    // the reset means nothing unless the rings were used up before it.
    for (const float fScale : {1.0f, 0.5f, 0.75f, 1.25f})
        ASSERT_EQ(DrawnSprites(fScale), 2u) << fScale;
    ASSERT_EQ(DrawnSprites(2.0f), 9u); // no room left
    // The same size as at the start: setting the views again is enough to bring a reset.
    const sScreenRect sWhole = {480, 0, 0, 640};
    ASSERT_TRUE(m_pDevice->SetRenderViews(sWhole, 1, &sWhole));
    ASSERT_TRUE(m_pDevice->CheckDevice());
    ASSERT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_TRACE, "Device successfully reset"));
    // Four scales again, as many as there are rings. 2.0 was left without one before and now gets
    // it; 1.0 had one before the reset and must be given a new one.
    for (const float fScale : {2.0f, 1.5f, 0.6f, 1.0f})
        EXPECT_EQ(DrawnSprites(fScale), 2u) << fScale;
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_sCore.DescribeReports();
}

TEST_F(ldxHudRenderTest, DebugTextIsDrawnWithTheDefaultFontOnlyWithItsSwitch)
{
    for (const bool bOn : {false, true})
    {
        SCOPED_TRACE(bOn);
        m_pDevice->SetDebugText(bOn);
        BeginFrame();
        m_pDevice->DrawDebugText("Nimbrost", 30, 40);
        const sTestImage sDrawn = EndFrame();
        // White blocks of 12 x 16 pixels from (30, 40): the last of eight ends before x = 126.
        const int32_t iRight = RightmostInk(sDrawn, 40, 56, 200);
        // The last block covers the columns 114 to 125. With the switch off no ink is found and
        // iRight is -1, so the condition is false just as bOn is.
        EXPECT_EQ(iRight >= 30 + 7 * 12 && iRight < 30 + 8 * 12, bOn) << iRight;
        EXPECT_EQ(RightmostInk(sDrawn, 0, 40, 640), -1);
    }
}
