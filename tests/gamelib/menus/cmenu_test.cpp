/*
 * Builds buttons, pickers, texts and a background on a bare menu screen and checks what reaches
 * the HUD device: offsets, scales, layers, picture names and the number of elements drawn. The
 * tests drive the screen by key moves, pointer events or direct status changes, then look the HUD
 * elements up by the ids the widgets hold. Expected places are worked out from the picture sizes
 * the fixture sets, so those must be set before a widget is created. After each test the menu is
 * closed and a report on the error channel fails the test.
 */
#include "cmenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lcglobals.h"
#include "lcstring.h"
#include "lghud.h"
#include "menutestscreen.h"
#include "smenustate.h"

namespace
{
// A screen whose buttons the test builds; it records the moves it receives.
class cTestMenu : public cMenu
{
public:
    void Open(sMenuDatas*) override {}
    // Leaves the menu state alone, so a test can tell from the list which moves the base class
    // passed on, and how many.
    void OnMove(int32_t eMove, int32_t, sMenuDatas*) override { m_aMoves.push_back(eMove); }
    // Returns the index that GetButton and ButtonSetStatus take, while iValue is what
    // GetHighlightedValue gives back. The off and highlight names are fixed so that the sizes set
    // in SetUp apply. An empty pOn makes a button without an on picture.
    uint32_t Button(int32_t iValue, P2d tPos, const char* pOn = "On", int32_t eStyle = 0,
                    const char* pCaption = "")
    {
        return SFLB__CreateButtonT("Off", pOn, "Glow", lcStringAlloc(pCaption), tPos, iValue,
                                   eStyle);
    }
    std::vector<int32_t> m_aMoves;
};

// The full screen at 1024 x 768 as the render device lays out top-left aligned elements: the
// rectangle of the hit test, measured from the top-left corner.
void LayOut(cMenuTestScreen& rScreen, const cTestMenu& rMenu)
{
    for (uint32_t i = 0; i < rMenu.GetButtonCount(); ++i)
    {
        const sMenuButton& r = rMenu.GetButton(i);
        // Both pictures get the rectangle because the hit test uses the on picture and falls back
        // to the off picture when there is none. An id without a HUD element is skipped by the
        // null check.
        for (uint32_t uID : {r.m_uOff, r.m_uOn})
            if (lgHud* p = rScreen.Hud(uID))
            {
                // The offsets are copied without scale or centring, which holds only at 1024 x
                // 768, where the scale is 1 and the centring 0.
                p->m_iScreenX = p->m_iOffsetX;
                p->m_iScreenY = p->m_iOffsetY;
            }
    }
}

// A pointer at (x, y) from the top-left corner of a 1024 x 768 client area.
sMenuPointer Pointer(int32_t iX, int32_t iY, bool bClick)
{
    // The menu takes y from the bottom edge, so it is turned round here: iY 320 is passed on as
    // 768 - 320 = 448. The client size travels with the position.
    return sMenuPointer{{iX, 768 - iY, 1024, 768, bClick ? 1 : 0}};
}

// Holds the recording screen, one menu and one menu state for each test. A button placed at (x, y)
// covers 200 x 60 pixels from there, which the pointer and picker numbers below rely on.
class cMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The device knows pictures by full path, so the name "Off" given to a button is looked up
        // as "HUD/Off/Off". The highlight is 20 pixels larger both ways, which leaves a 10 pixel
        // border around the button.
        m_tScreen.m_tDevice.m_aSizes["HUD/Off/Off"] = {200, 60};
        m_tScreen.m_tDevice.m_aSizes["HUD/Off/On"] = {200, 60};
        m_tScreen.m_tDevice.m_aSizes["HUD/Off/Glow"] = {220, 80};
    }
    void TearDown() override
    {
        // Closing comes before the count so that errors raised while the widgets are destroyed are
        // counted too.
        m_tMenu.Close();
        EXPECT_EQ(m_tScreen.m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0)
            << m_tScreen.m_tCore.DescribeReports();
    }

    // Declared before the menu, so it is constructed first and destroyed last and outlives the
    // menu that uses its device.
    cMenuTestScreen m_tScreen;
    cTestMenu m_tMenu;
    sMenuState m_tState;
};
} // namespace

// One scale serves both axes, so the layout keeps its shape, and the space left over is split
// between the two sides.
TEST_F(cMenuTest, ScaleRuleKeepsTheLayoutWholeAndCentred)
{
    struct sCase
    {
        int32_t m_iWidth, m_iHeight;
        float m_fScaleX, m_fScaleY;
        int32_t m_iOffsetX, m_iOffsetY;
    };
    // 800 x 600 shrinks by 800 / 1024 = 0.78125. At 1280 x 720 the height decides: 720 / 768 =
    // 0.9375. 1920 x 1080 keeps scale 1 and centres by (1920 - 1024) / 2 = 448 and (1080 - 768) /
    // 2 = 156. 2560 x 1440 takes 1440 / 1080 = 1.3333, so the layout is 1024 high and (1440 -
    // 1024) / 2 = 208 remains above it.
    const sCase aCases[] = {
        {1024, 768, 1.0f, 1.0f, 0, 0},       {1920, 1080, 1.0f, 1.0f, 448, 156},
        {800, 600, 0.78125f, 0.78125f, 0, 0}, {1280, 720, 0.9375f, 0.9375f, 159, 0},
        {2560, 1440, 1.3333334f, 1.3333334f, 597, 208},
    };
    m_tMenu.CreateBackground("Back");
    const uint32_t uButton = m_tMenu.Button(0, P2d{10, 10});
    // The height stands first and the width last. aiRect below uses the same order, and the two
    // must match for the scales to come out per axis.
    const int32_t aiReference[4] = {768, 0, 0, 1024};
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(std::to_string(r.m_iWidth) + "x" + std::to_string(r.m_iHeight));
        const int32_t aiRect[4] = {r.m_iHeight, 0, 0, r.m_iWidth};
        // The same menu goes through all sizes in turn, so each scale has to come from the
        // reference rectangle and not from the scale before: 0.9375 must follow 0.78125 without
        // being multiplied by it.
        m_tMenu.RefreshScales(aiReference, aiRect);
        EXPECT_FLOAT_EQ(m_tMenu.GetScaleX(), r.m_fScaleX);
        EXPECT_FLOAT_EQ(m_tMenu.GetScaleY(), r.m_fScaleY);
        // The centring is static in lgHud, one pair for all HUD elements, whereas the scale is
        // read from the menu and from each element.
        EXPECT_EQ(lgHud::GetMenuCentringX(), r.m_iOffsetX);
        EXPECT_EQ(lgHud::GetMenuCentringY(), r.m_iOffsetY);
        // One background, one off picture and one highlight stand for the kinds of element a
        // rescale has to reach.
        for (uint32_t uID : {m_tMenu.GetBackground(), m_tMenu.GetButton(uButton).m_uOff,
                             m_tMenu.GetButton(uButton).m_uHighlight})
        {
            EXPECT_FLOAT_EQ(m_tScreen.Hud(uID)->m_fScaleX, r.m_fScaleX);
            EXPECT_FLOAT_EQ(m_tScreen.Hud(uID)->m_fScaleY, r.m_fScaleY);
        }
    }
}

// Pictures, layers and caption placement of a button by caption style.
TEST_F(cMenuTest, ButtonsPlaceTheirPicturesAndCaptionsByStyle)
{
    struct sCase
    {
        int32_t m_eStyle;
        int32_t m_iCaptionX;
        int32_t m_iAlignX;
        const char* m_pFont;
    };
    // Button at (300, 200), 200 x 60; caption "Quit" is 40 x 20.
    const sCase aCases[] = {
        {0, 300 + 200 + 10, -1, "font:Bauhaus93_40"},
        {1, 300 - 40 - 10, -1, "font:Bauhaus93_40"},
        {3, 300 - 40 - 10, -1, "font:Credits4"},
        {4, 300 + 100 - 512, 0, "font:HemiHead426_18"},
    };
    // Style 0 puts the caption 10 pixels right of the picture, at 510. Styles 1 and 3 put it 10
    // pixels left, at 300 - 40 - 10 = 250, and differ only in font. Style 4 uses centre alignment,
    // so its x counts from the middle of the 1024 wide layout: the button's centre at 400 becomes
    // 400 - 512 = -112.
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_eStyle);
        // Each pass adds another button with the same value 7 at the same place, so the returned
        // index, not the value, tells them apart.
        const uint32_t u = m_tMenu.Button(7, P2d{300, 200}, "On", r.m_eStyle, "Quit");
        const sMenuButton& b = m_tMenu.GetButton(u);
        const lgHud* pCaption = m_tScreen.Hud(b.m_uCaption);
        ASSERT_NE(pCaption, nullptr);
        EXPECT_EQ(m_tScreen.m_tDevice.m_aNames[b.m_uCaption], r.m_pFont);
        EXPECT_EQ(pCaption->m_iOffsetX, r.m_iCaptionX);
        // All styles centre the caption vertically on the picture: 200 + (60 - 20) / 2 = 220.
        EXPECT_EQ(pCaption->m_iOffsetY, 200 + (60 - 20) / 2);
        EXPECT_EQ(pCaption->m_iAlignX, r.m_iAlignX);
        EXPECT_EQ(pCaption->m_Layer, 5);
        const lgHud* pGlow = m_tScreen.Hud(b.m_uHighlight);
        // The highlight is 220 wide against 200, so it starts (220 - 200) / 2 = 10 pixels further
        // left, at 290, and by the same rule 10 pixels higher, at 190.
        EXPECT_EQ(pGlow->m_iOffsetX, 300 - 10) << "the highlight is centred on the off picture";
        EXPECT_EQ(pGlow->m_iOffsetY, 200 - 10);
        EXPECT_EQ(pGlow->m_Layer, 4);
        EXPECT_FALSE(m_tScreen.Hud(b.m_uOff)->m_bUseScale) << "the off picture is not scaled";
        EXPECT_TRUE(m_tScreen.Hud(b.m_uOn)->m_bUseScale);
    }
    // A style without caption still takes an id, and creates nothing.
    const uint32_t u = m_tMenu.Button(8, P2d{0, 0}, "On", 9, "Quit");
    // A non-zero caption id is therefore no proof of a caption: code that needs one has to look up
    // the HUD element and check it for null.
    EXPECT_NE(m_tMenu.GetButton(u).m_uCaption, 0u);
    EXPECT_EQ(m_tScreen.Hud(m_tMenu.GetButton(u).m_uCaption), nullptr);
}

// Up and down wrap, skip what is not eligible, and report when nothing is.
TEST_F(cMenuTest, VerticalNavigationWrapsAndSkipsDisabledButtons)
{
    // Values equal creation indexes here, so the expected numbers below can be read as either.
    for (int32_t i = 0; i < 4; ++i)
        m_tMenu.Button(i, P2d{0, 100 * i});
    EXPECT_EQ(m_tMenu.MoveHighlight(k_MOVE_UP, true), 3) << "up from none starts at the end";
    EXPECT_EQ(m_tMenu.MoveHighlight(k_MOVE_DOWN, true), 0) << "down from the last wraps";
    EXPECT_EQ(m_tMenu.MoveHighlight(k_MOVE_UP, true), 3) << "up from the first wraps";
    // The highlight stands on 3, so the next move down wraps to 0, finds it disabled and goes on
    // to 1.
    m_tMenu.ButtonSetStatus(0, E_BUTTON_DISABLED);
    EXPECT_EQ(m_tMenu.MoveHighlight(k_MOVE_DOWN, true), 1) << "a disabled button is skipped";
    // The second argument decides what is eligible: true takes enabled buttons only, false also
    // takes the disabled button 0 above button 1.
    EXPECT_EQ(m_tMenu.MoveHighlight(k_MOVE_UP, false), 0) << "unless any visible one counts";
    EXPECT_EQ(m_tMenu.GetHighlightedValue(), 0);
    EXPECT_EQ(m_tMenu.GetButton(1).m_bHighlighted, 0) << "the old highlight loses its look";

    cTestMenu tEmpty;
    EXPECT_EQ(tEmpty.MoveHighlight(k_MOVE_DOWN, true), -1);
    // Has to be checked at this point, because the upward move at the end of the test raises a
    // report on this same channel.
    EXPECT_EQ(m_tScreen.m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0)
        << "down with nothing to take stays silent";
    for (uint32_t i = 0; i < 4; ++i)
        m_tMenu.ButtonSetStatus(i, E_BUTTON_HIDDEN);
    // Three buttons end up hidden and this one disabled, so none is eligible for the upward move.
    // It returns -1 and, unlike the downward move on an empty menu, reports it.
    m_tMenu.ButtonSetStatus(2, E_BUTTON_HIGHLIGHTED);
    m_tMenu.ButtonSetStatus(2, E_BUTTON_DISABLED);
    EXPECT_EQ(m_tMenu.MoveHighlight(k_MOVE_UP, true), -1);
    // The report goes to the assert channel, so the error count in TearDown still comes out as 0.
    EXPECT_TRUE(m_tScreen.m_tCore.HasReport(E_ERRORCHANNEL_ASSERT,
                                            "no button are Enable, impossible to highlight"));
}

// A vertical move looks only at buttons with exactly the same x, a horizontal one only at the same
// y. From (100, 100) the column holds y 250 and 400, so 250 wins; the button at y 180 is nearer
// but stands at x 101. The result is a bool, not the value that MoveHighlight returns.
TEST_F(cMenuTest, GridNavigationTakesTheNearestButtonOnTheSameLine)
{
    m_tMenu.Button(0, P2d{100, 100});
    m_tMenu.Button(1, P2d{100, 400});
    // Created after the button at y 400 but placed above it, so choosing by creation order instead
    // of distance would give 1 and fail.
    m_tMenu.Button(2, P2d{100, 250});
    m_tMenu.Button(3, P2d{101, 180}); // one pixel off the column
    m_tMenu.Button(4, P2d{600, 100});
    m_tMenu.ButtonSetStatus(0, E_BUTTON_HIGHLIGHTED);
    EXPECT_TRUE(m_tMenu.MoveHighlight2D(k_MOVE_DOWN));
    EXPECT_EQ(m_tMenu.GetHighlightedValue(), 2) << "the nearest below, not the one off the column";
    // A move that finds nothing returns false and keeps the highlight, so the next move up starts
    // from button 2 and reaches button 0, whose row holds button 4.
    EXPECT_FALSE(m_tMenu.MoveHighlight2D(k_MOVE_RIGHT)) << "nothing on its row";
    EXPECT_TRUE(m_tMenu.MoveHighlight2D(k_MOVE_UP));
    EXPECT_TRUE(m_tMenu.MoveHighlight2D(k_MOVE_RIGHT));
    EXPECT_EQ(m_tMenu.GetHighlightedValue(), 4);
}

// Hover highlights, a click validates, leaving keeps the index for the next key move.
TEST_F(cMenuTest, PointerHighlightsAndClickValidates)
{
    m_tMenu.Button(0, P2d{100, 100});
    m_tMenu.Button(1, P2d{100, 300}, ""); // no on picture: tested on its off picture
    m_tMenu.Button(2, P2d{100, 500});
    // Must follow the creation of the buttons, since the hit test reads the screen rectangles
    // filled in here.
    LayOut(m_tScreen, m_tMenu);

    // Button 1 covers x 100 to 300 and y 300 to 360, so (150, 320) lies on it. Hovering moves the
    // highlight but sends no move.
    const sMenuPointer sHover = Pointer(150, 320, false);
    m_tMenu.OnPointer(&sHover, &m_tState);
    EXPECT_EQ(m_tMenu.GetHighlightedValue(), 1);
    EXPECT_TRUE(m_tMenu.m_aMoves.empty());
    const sMenuPointer sClick = Pointer(150, 520, true);
    m_tMenu.OnPointer(&sClick, &m_tState);
    EXPECT_EQ(m_tMenu.GetHighlightedValue(), 2);
    // One pointer event both highlights the button and validates it. The list holds a single move,
    // which also shows that the hover before added none.
    EXPECT_EQ(m_tMenu.m_aMoves, std::vector<int32_t>{k_MOVE_VALIDATE});

    const sMenuPointer sAway = Pointer(900, 50, false);
    m_tMenu.OnPointer(&sAway, &m_tState);
    EXPECT_EQ(m_tMenu.GetButton(2).m_bHighlighted, 0) << "off every button: the look goes";
    EXPECT_EQ(m_tMenu.GetHighlight(), 2) << "but the index stays";
    // The kept index is what makes this work: up from 2 gives 1, where a lost index would start
    // again from the end.
    EXPECT_EQ(m_tMenu.MoveHighlight(k_MOVE_UP, true), 1);

    m_tMenu.ButtonSetStatus(0, E_BUTTON_DISABLED);
    // (150, 120) lies on button 0, which is disabled by now. The size stays at the one move of the
    // earlier click.
    const sMenuPointer sDisabled = Pointer(150, 120, true);
    m_tMenu.OnPointer(&sDisabled, &m_tState);
    EXPECT_EQ(m_tMenu.m_aMoves.size(), 1u) << "a disabled button takes no click";
}

// A picker is a disabled frame button, two arrow buttons and a list of values of which one is
// current. Stepping changes the current value and returns its index.
TEST_F(cMenuTest, PickersStepAndWrapThroughTheirValues)
{
    // Each line of the text becomes a value, and 3 and 4 are the values of the left and right
    // arrow buttons. The picker starts on index 0, so the steps below run 0, 2, 0, 1.
    const uint32_t u = m_tMenu.SFLB__CreateScrollerT("Off", "L", "LOn", 3, "R", "ROn", 4,
                                                     lcStringAlloc("One\nTwo\nThree"), P2d{400, 300},
                                                     true, false);
    EXPECT_EQ(m_tMenu.SFLB__ScrollerNext(u, k_MOVE_LEFT), 2) << "left from the first wraps";
    EXPECT_EQ(m_tMenu.SFLB__ScrollerNext(u, k_MOVE_RIGHT), 0) << "right from the last wraps";
    EXPECT_EQ(m_tMenu.SFLB__ScrollerNext(u, k_MOVE_VALIDATE), 1) << "any other move goes on";
    const sMenuScroller& r = m_tMenu.GetScroller(u);
    // The frame is a button only for its picture and place. Being disabled, it is skipped by
    // highlight moves and takes no click.
    EXPECT_EQ(m_tMenu.ButtonGetStatus(r.m_uFrame), E_BUTTON_DISABLED);
    EXPECT_EQ(m_tMenu.GetButton(r.m_uLeft).m_iValue, 3);
    EXPECT_EQ(m_tScreen.Hud(m_tMenu.GetButton(r.m_uLeft).m_uOff)->m_iOffsetX, 400 - 17);
    EXPECT_EQ(m_tScreen.Hud(m_tMenu.GetButton(r.m_uRight).m_uOff)->m_iOffsetX, 400 + 200 + 1) << "beside the frame";
    // Status 1 takes away the arrows but leaves the frame and the current value, as the draw count
    // below shows.
    m_tMenu.SFLB__ScrollerSetStatus(u, 1);
    EXPECT_EQ(m_tMenu.ButtonGetStatus(r.m_uLeft), E_BUTTON_HIDDEN);
    EXPECT_EQ(m_tMenu.ButtonGetStatus(r.m_uRight), E_BUTTON_HIDDEN);

    // Reading the count also resets it, so this call throws away what was drawn before and the
    // next one counts a single DrawWidgets.
    m_tScreen.Drawn();
    m_tMenu.DrawWidgets();
    EXPECT_EQ(m_tScreen.Drawn(), 3u) << "the frame (picture, empty caption) and one value only";
    EXPECT_EQ(m_tScreen.Text(r.m_auValues[1]), "Two");

    // The values named by their string id.
    const uint32_t uNamed = m_tMenu.SFLB__CreateScroller("Off", "L", "LOn", 3, "R", "ROn", 4,
                                                         E_STRINGS(3), P2d{400, 200}, true, false);
    const sMenuScroller& rNamed = m_tMenu.GetScroller(uNamed);
    // String 3 is one line of text, so the picker made from it gets exactly one value.
    ASSERT_EQ(rNamed.m_uValueCount, 1u);
    EXPECT_EQ(m_tScreen.Text(rNamed.m_auValues[0]), "Back");
}

// A picker holds as many values as it is given and a text as many lines (a system with many
// display modes lists them all); a rebuilt text takes its new line count.
TEST_F(cMenuTest, PickersAndTextsGrowToEveryValueAndLine)
{
    std::string sValues, sLines;
    // The line break goes in front of each line but the first. A break at the end could count as a
    // 41st, empty value.
    for (int32_t i = 0; i < 40; ++i)
        sValues += (i != 0 ? "\n" : "") + std::to_string(640 + i) + " x 480";
    const uint32_t u = m_tMenu.SFLB__CreateScrollerT("Off", "L", "LOn", 3, "R", "ROn", 4,
                                                     lcStringAlloc(sValues.c_str()), P2d{400, 300},
                                                     true, false);
    const sMenuScroller& r = m_tMenu.GetScroller(u);
    ASSERT_EQ(r.m_uValueCount, 40u);
    // Index 39 is the last of 40 values and reads 640 + 39 = 679.
    m_tMenu.ScrollerSetValue(u, 39);
    EXPECT_EQ(m_tScreen.Text(r.m_auValues[39]), "679 x 480");
    m_tMenu.SFLB__ScrollerSetStatus(u, 1);
    m_tScreen.Drawn();
    m_tMenu.DrawWidgets();
    EXPECT_EQ(m_tScreen.Drawn(), 3u) << "the frame (picture, empty caption) and the last value";

    // The same 40 lines go into a description with word wrap off, so its line count has to match
    // the line breaks alone.
    const uint32_t uText = m_tMenu.SFLB__CreateDescriptionT(lcStringAlloc(sValues.c_str()), P2d{10, 10},
                                                            false, true, 0, E_TEXT_ALIGN_LEFT);
    EXPECT_EQ(m_tMenu.GetText(uText).m_uLineCount, 40u);
    EXPECT_EQ(m_tScreen.Text(m_tMenu.GetText(uText).m_auLines[39]), "679 x 480");
    // The text keeps its index when it is rebuilt. The count has to drop from 40 to 2, or the old
    // lines would still be reached through m_auLines.
    m_tMenu.TextReplaceT(uText, lcStringAlloc("one\ntwo"), P2d{10, 10}, false);
    EXPECT_EQ(m_tMenu.GetText(uText).m_uLineCount, 2u);
    EXPECT_EQ(m_tScreen.Text(m_tMenu.GetText(uText).m_auLines[1]), "two");
}

// What is queued for the full-screen view, and that closing destroys everything.
TEST_F(cMenuTest, DrawingQueuesVisibleWidgetsAndCloseDestroysThem)
{
    const uint32_t uPlain = m_tMenu.Button(0, P2d{0, 0}, "On", 0, "Go");
    const uint32_t uHidden = m_tMenu.Button(1, P2d{0, 100}, "On", 0, "Hid");
    m_tMenu.ButtonSetStatus(uHidden, E_BUTTON_HIDDEN);
    const uint32_t uLit = m_tMenu.Button(2, P2d{0, 200}, "On", 0, "Lit");
    m_tMenu.ButtonSetStatus(uLit, E_BUTTON_HIGHLIGHTED);
    m_tMenu.CreateBackground("Back");
    const uint32_t uText = m_tMenu.SFLB__CreateDescriptionT(lcStringAlloc("a\nb"), P2d{10, 10},
                                                            false, true, 0, E_TEXT_ALIGN_LEFT);
    // The fourth argument makes this text invisible from the start, so it exists but adds nothing
    // to the draw count.
    m_tMenu.SFLB__CreateDescriptionT(lcStringAlloc("gone"), P2d{10, 10}, false, false, 0,
                                     E_TEXT_ALIGN_LEFT);
    m_tScreen.Drawn();
    m_tMenu.DrawWidgets();
    // Plain: picture and caption; lit: picture, highlight and caption; background; two lines.
    EXPECT_EQ(m_tScreen.Drawn(), 2u + 3u + 1u + 2u);
    // A disabled button still draws its picture and caption and loses only the highlight, so it
    // goes from 3 elements to 2. Hiding the text takes away its 2 lines, and 8 becomes 5.
    m_tMenu.ButtonSetStatus(uLit, E_BUTTON_DISABLED);
    m_tMenu.TextSetVisible(uText, false);
    m_tMenu.DrawWidgets();
    EXPECT_EQ(m_tScreen.Drawn(), 2u + 2u + 1u) << "no highlight, no hidden text";

    const sMenuButton& p = m_tMenu.GetButton(uPlain);
    const sMenuText& t = m_tMenu.GetText(uText);
    // The ids are copied before Close, because the buttons and texts that hold them are gone
    // afterwards. The list includes a hidden button's picture and an on picture, so elements that
    // were not drawn are covered too.
    std::vector<uint32_t> aIds = {p.m_uOff, p.m_uOn, p.m_uHighlight, p.m_uCaption,
                                  m_tMenu.GetBackground(), t.m_auLines[0], t.m_auLines[1],
                                  m_tMenu.GetButton(uHidden).m_uOff};
    // Without this check the null results after Close would prove nothing, as an id that never had
    // an element gives null as well.
    for (uint32_t uID : aIds)
        ASSERT_NE(m_tScreen.Hud(uID), nullptr) << uID;
    // TearDown closes the menu again, so a second Close on an empty menu has to pass without an
    // error report.
    m_tMenu.Close();
    for (uint32_t uID : aIds)
        EXPECT_EQ(m_tScreen.Hud(uID), nullptr) << uID;
    EXPECT_EQ(m_tMenu.GetButtonCount(), 0u);
    EXPECT_EQ(m_tMenu.GetTextCount(), 0u);
    EXPECT_EQ(m_tMenu.GetHighlight(), -1);
}

// Descriptions: alignment moves the anchor, word wrap cuts at the language's width, lines
// step down by 0.85 of a line's height.
TEST_F(cMenuTest, DescriptionsAlignAndWrap)
{
    // With right alignment x counts from the right edge, so 1024 becomes offset 1024 - 1024 = 0.
    // The align value is 1 here, against -1 for left and 0 for centre in the caption test.
    const uint32_t uRight = m_tMenu.SFLB__CreateDescriptionT(lcStringAlloc("v1"), P2d{1024, 740},
                                                             false, true, 0, E_TEXT_ALIGN_RIGHT);
    const lgHud* pRight = m_tScreen.Hud(m_tMenu.GetText(uRight).m_auLines[0]);
    EXPECT_EQ(pRight->m_iOffsetX, 0);
    EXPECT_EQ(pRight->m_iAlignX, 1);
    const uint32_t uWrapped = m_tMenu.SFLB__CreateDescriptionT(
        lcStringAlloc("Changed settings requires restarting the game."), P2d{50, 250}, true, true,
        0, E_TEXT_ALIGN_LEFT);
    const sMenuText& r = m_tMenu.GetText(uWrapped);
    // The first line has to end after "Changed settings", 16 characters, because "requires" would
    // bring it to 25, over the limit of 23. The remaining 29 characters need two more lines.
    ASSERT_EQ(r.m_uLineCount, 3u);
    for (uint32_t i = 0; i < r.m_uLineCount; ++i)
    {
        EXPECT_LE(m_tScreen.Text(r.m_auLines[i]).size(), 23u);
        // A line is 20 high, and 20 x 0.85 = 17, so the three lines stand at y 250, 267 and 284.
        EXPECT_EQ(m_tScreen.Hud(r.m_auLines[i])->m_iOffsetY, 250 + 17 * static_cast<int32_t>(i));
    }
}

// Button texts step their lines 18 down from below the position; a label from a text id has
// the description font and its picture; a moved picker takes the text picker's arrow places
// and its values the position itself.
TEST_F(cMenuTest, ButtonTextsLabelsAndMovedPickersTakeTheirPlaces)
{
    const uint32_t uText = m_tMenu.SFLB__CreateButtonTextT(lcStringAlloc("one\ntwo"), P2d{100, 200}, true);
    const sMenuText& t = m_tMenu.GetText(uText);
    ASSERT_EQ(t.m_uLineCount, 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        const lgHud* p = m_tScreen.Hud(t.m_auLines[i]);
        EXPECT_EQ(m_tScreen.m_tDevice.m_aNames[t.m_auLines[i]], "font:Bauhaus93_40");
        EXPECT_EQ(p->m_iOffsetX, 100);
        // The first line is already one step down, so the lines stand at y 218 and 236 and none at
        // 200 itself.
        EXPECT_EQ(p->m_iOffsetY, 200 + 18 * static_cast<int32_t>(i + 1));
        EXPECT_EQ(p->m_Layer, 3);
        EXPECT_TRUE(p->m_bUseScale);
    }

    struct sLabelCase
    {
        int32_t m_ePlacement;
        int32_t m_iLineX;
        int32_t m_iPictureY;
    };
    // The picture "Hint" is 100 x 50, the text "Back" 40 wide.
    const sLabelCase aLabels[] = {{0, 300 + 100 + 5, 400 - 5}, {4, 300 + (100 - 40) / 2, 400}};
    // Placement 0 puts the text 5 pixels right of the picture, at 300 + 100 + 5 = 405, and lifts
    // the picture by 5 to y 395. Placement 4 centres the text on the picture, at 300 + (100 - 40)
    // / 2 = 330, and leaves the picture at y 400.
    for (const sLabelCase& r : aLabels)
    {
        SCOPED_TRACE(r.m_ePlacement);
        const uint32_t u = m_tMenu.CreateLabel(E_STRINGS(3), "Hint", P2d{300, 400}, true, 2, r.m_ePlacement);
        const sMenuText& l = m_tMenu.GetText(u);
        ASSERT_EQ(l.m_uLineCount, 1u);
        EXPECT_EQ(m_tScreen.Text(l.m_auLines[0]), "Back");
        EXPECT_EQ(m_tScreen.m_tDevice.m_aNames[l.m_auLines[0]], "font:Arial_black12");
        EXPECT_EQ(m_tScreen.Hud(l.m_auLines[0])->m_iOffsetX, r.m_iLineX);
        // A label is an ordinary menu text whose background id names its picture, so text and
        // picture are reached through the one index.
        const lgHud* pPicture = m_tScreen.Hud(l.m_uBackgroundID);
        ASSERT_NE(pPicture, nullptr);
        EXPECT_EQ(m_tScreen.m_tDevice.m_aNames[l.m_uBackgroundID], "HUD/Off/Hint");
        EXPECT_EQ(pPicture->m_iOffsetY, r.m_iPictureY);
        EXPECT_EQ(pPicture->m_Layer, 2);
    }

    // Built at (400, 300) with a 200-wide frame, moved to (100, 50).
    for (bool bPictures : {false, true})
    {
        SCOPED_TRACE(bPictures ? "picture picker" : "text picker");
        const uint32_t u = bPictures
                               ? m_tMenu.SFLB__CreatePictScroller("Off", "L", "LOn", 3, "R", "ROn", 4,
                                                                  lcStringAlloc("A\nB"), P2d{400, 300}, true)
                               : m_tMenu.SFLB__CreateScrollerT("Off", "L", "LOn", 3, "R", "ROn", 4,
                                                               lcStringAlloc("A\nB"), P2d{400, 300}, true, false);
        // Both kinds of picker must end in the same places: the frame at (100, 50), the left arrow
        // at (83, 41) and the right arrow at (301, 41), with nothing left over from (400, 300).
        m_tMenu.SFLB__ScrollerSetPosition(u, P2d{100, 50});
        const sMenuScroller& r = m_tMenu.GetScroller(u);
        const lgHud* pFrame = m_tScreen.Hud(m_tMenu.GetButton(r.m_uFrame).m_uOff);
        EXPECT_EQ(pFrame->m_iOffsetX, 100);
        EXPECT_EQ(pFrame->m_iOffsetY, 50);
        const lgHud* pLeft = m_tScreen.Hud(m_tMenu.GetButton(r.m_uLeft).m_uOff);
        EXPECT_EQ(pLeft->m_iOffsetX, 100 - 17);
        EXPECT_EQ(pLeft->m_iOffsetY, 50 - 9);
        const lgHud* pRight = m_tScreen.Hud(m_tMenu.GetButton(r.m_uRight).m_uOff);
        EXPECT_EQ(pRight->m_iOffsetX, 100 + 200 + 1);
        EXPECT_EQ(pRight->m_iOffsetY, 50 - 9);
        // The values that are not current have to move as well, or the next step would show one at
        // the old place.
        for (uint32_t k = 0; k < r.m_uValueCount; ++k)
        {
            EXPECT_EQ(m_tScreen.Hud(r.m_auValues[k])->m_iOffsetX, 100);
            EXPECT_EQ(m_tScreen.Hud(r.m_auValues[k])->m_iOffsetY, 50);
        }
    }
}
