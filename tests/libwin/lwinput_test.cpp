// Keyboard and mouse translation, driven through a real (hidden) SDL window by injected SDL
// events: SDL event -> window message -> window procedure -> input event.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <vector>

#include "coreservices.h"
#include "lwbase.h"
#include "lwdisplay.h"
#include "lwinput.h"
#include "win32_sdl.h"
#include "windows.h"
#include "xinput.h"

namespace
{
// Stands in for the application: it keeps copies of the input events it is handed and ends the
// message loop at the first frame, so Run() returns by itself once the injected events have gone
// through.
class cRecordingApp : public lwBase
{
public:
    void OnInput(sInputEvent* pEvent) override { m_aEvents.push_back(*pEvent); }
    void OnFrame() override { PostQuitMessage(0); }
    std::vector<sInputEvent> m_aEvents;
};

LRESULT CALLBACK ProcedureOf(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return lwWindowProc(hWnd, uMsg, wParam, lParam);
}

struct sExpected
{
    int32_t m_iType;
    int32_t m_iKey;
    int32_t m_iModifiers;
    int32_t m_iValue;
    int32_t m_iY;
};

// Builds a main window with a render child, injects SDL events into it and compares what the
// application receives. Push the events first, then call Run(), which delivers them and returns
// the results.
class lwInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reports every pad as absent, so that a real one cannot add events to the recordings.
        for (DWORD i = 0; i < XUSER_MAX_COUNT; ++i)
            XInputFeedDisconnected(i);
        lwResetInputState();
        m_pApp = LC_NEW(cRecordingApp)();
        WNDCLASSEXA tClass = {};
        tClass.cbSize = sizeof(tClass);
        tClass.style = CS_BYTEALIGNWINDOW | CS_DBLCLKS;
        tClass.lpfnWndProc = ProcedureOf;
        tClass.lpszClassName = m_pApp->GetClassName().GetText();
        ASSERT_NE(RegisterClassExA(&tClass), 0);
        RECT tRect = {0, 0, 800, 600};
        // Grows an 800 x 600 client area to the outer window size. The 3 extra pixels make the
        // client area 803 x 603, which leaves room around the 800 x 600 child at (1, 1).
        AdjustWindowRect(&tRect, WS_OVERLAPPEDWINDOW, FALSE);
        m_hMain = CreateWindowExA(0, tClass.lpszClassName, "Quorvel", WS_OVERLAPPEDWINDOW, 0, 0,
                                  tRect.right - tRect.left + 3, tRect.bottom - tRect.top + 3,
                                  nullptr, nullptr, nullptr, nullptr);
        // Skipping here leaves out the test body but still runs TearDown, which therefore checks
        // m_hMain before destroying it.
        if (m_hMain == nullptr)
            GTEST_SKIP() << "no display";
        m_hRender = CreateWindowExA(0, "STATIC", "RenderView", WS_CHILD | WS_VISIBLE | WS_BORDER, 1,
                                    1, 800, 600, m_hMain, nullptr, nullptr, nullptr);
        ASSERT_NE(m_hRender, nullptr);
        m_pApp->SetWindows(reinterpret_cast<HINSTANCE>(0x400000), m_hMain, m_hRender);
        // The injected events carry this id, which ties them to the main window.
        m_uId = SDL_GetWindowID(Win32GetSdlWindow(m_hMain));
        // Uses up the messages caused by creating the windows, so a test's first Run() starts from
        // its own events.
        Run();
    }
    void TearDown() override
    {
        if (m_hMain != nullptr)
        {
            m_pApp->SetQuitting(true);
            DestroyWindow(m_hMain);
        }
        // Must name the class SetUp registered, or the next test's registration would meet a class
        // that already exists.
        UnregisterClassA("Nimbrost Class", nullptr);
        // Deleted after DestroyWindow, which still sends messages to the window procedure.
        LC_DELETE(m_pApp);
        for (DWORD i = 0; i < XUSER_MAX_COUNT; ++i)
            XInputFeedClear(i);
        lwResetInputState();
    }

    // Runs the message loop over the injected events; returns the events of this run.
    std::vector<sInputEvent> Run()
    {
        m_pApp->m_aEvents.clear();
        m_pApp->SetQuitting(false); // each run ends on a quit message
        m_pApp->Run();
        return m_pApp->m_aEvents;
    }

    void Push(SDL_Event& rEvent) { ASSERT_EQ(SDL_PushEvent(&rEvent), 1); }
    // Only the scancode is filled in, not the keycode, so the translation has to work from the
    // physical key. bRepeat marks the extra key-downs SDL sends while a key is held.
    void Key(SDL_Scancode eCode, bool bDown, bool bRepeat = false)
    {
        SDL_Event tEvent = {};
        tEvent.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
        tEvent.key.windowID = m_uId;
        tEvent.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
        tEvent.key.repeat = bRepeat ? 1 : 0;
        tEvent.key.keysym.scancode = eCode;
        Push(tEvent);
    }
    void Button(bool bDown, int iX, int iY)
    {
        SDL_Event tEvent = {};
        tEvent.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        tEvent.button.windowID = m_uId;
        tEvent.button.button = SDL_BUTTON_LEFT;
        tEvent.button.state = bDown ? SDL_PRESSED : SDL_RELEASED;
        tEvent.button.clicks = 1;
        tEvent.button.x = iX;
        tEvent.button.y = iY;
        Push(tEvent);
    }
    void Motion(int iX, int iY)
    {
        SDL_Event tEvent = {};
        tEvent.type = SDL_MOUSEMOTION;
        tEvent.motion.windowID = m_uId;
        tEvent.motion.x = iX;
        tEvent.motion.y = iY;
        Push(tEvent);
    }
    void Wheel(int iTurn, int iX, int iY)
    {
        SDL_Event tEvent = {};
        tEvent.type = SDL_MOUSEWHEEL;
        tEvent.wheel.windowID = m_uId;
        tEvent.wheel.y = iTurn;
        tEvent.wheel.mouseX = iX;
        tEvent.wheel.mouseY = iY;
        Push(tEvent);
    }

    static void Expect(const std::vector<sInputEvent>& aEvents, std::vector<sExpected> aExpected)
    {
        ASSERT_EQ(aEvents.size(), aExpected.size());
        for (size_t i = 0; i < aEvents.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(aEvents[i].m_eType.Get(), aExpected[i].m_iType);
            EXPECT_EQ(aEvents[i].m_eKey.Get(), aExpected[i].m_iKey);
            EXPECT_EQ(aEvents[i].m_eModifiers.Get(), aExpected[i].m_iModifiers);
            EXPECT_EQ(aEvents[i].m_iValue, aExpected[i].m_iValue);
            EXPECT_EQ(aEvents[i].m_iY, aExpected[i].m_iY);
        }
    }

    cTestCoreServices m_tServices;
    cRecordingApp* m_pApp = nullptr;
    HWND m_hMain = nullptr;
    HWND m_hRender = nullptr;
    Uint32 m_uId = 0;
};

constexpr int32_t k_DOWN = E_INPUTEVENT::E_INPUTEVENT_KEY_DOWN;
constexpr int32_t k_UP = E_INPUTEVENT::E_INPUTEVENT_KEY_UP;

// A key-up message has bits 30 (was down) and 31 (being released) set on top of the key-down
// value: 0x001E0001 becomes 0xC01E0001.
int32_t UpValue(uint32_t uDown)
{
    return static_cast<int32_t>(uDown | 0xC0000000u);
}

// SDL repeats are swallowed, leaving one down and one up. In 0x001E0001 the low word is the repeat
// count 1 and 0x1E above it is the scan code of A.
TEST_F(lwInput, HeldKeyGivesOneKeyDown)
{
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_A, true, true);
    Key(SDL_SCANCODE_A, true, true);
    Key(SDL_SCANCODE_A, false);
    Expect(Run(), {{k_DOWN, E_KEYS::lkA, 0, 0x001E0001, 'A'},
                   {k_UP, E_KEYS::lkA, 0, UpValue(0x001E0001), 'A'}});
}

// The modifier value is 1 for Shift and 6 for Ctrl with Alt. The modifier keys' own events carry
// 0, even when Alt goes down while Ctrl is held.
TEST_F(lwInput, ModifiersOfShiftAndCtrlAlt)
{
    Key(SDL_SCANCODE_LSHIFT, true);
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_A, false);
    Key(SDL_SCANCODE_LSHIFT, false);
    Key(SDL_SCANCODE_LCTRL, true);
    Key(SDL_SCANCODE_LALT, true);
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_LALT, false);
    Key(SDL_SCANCODE_LCTRL, false);
    Expect(Run(), {{k_DOWN, E_KEYS::lkLSHIFT, 0, 0x002A0001, VK_SHIFT},
                   {k_DOWN, E_KEYS::lkA, 1, 0x001E0001, 'A'},
                   {k_UP, E_KEYS::lkA, 1, UpValue(0x001E0001), 'A'},
                   {k_UP, E_KEYS::lkLSHIFT, 0, UpValue(0x002A0001), VK_SHIFT},
                   {k_DOWN, E_KEYS::lkLCTRL, 0, 0x001D0001, VK_CONTROL},
                   {k_DOWN, E_KEYS::lkLALT, 0, 0x00380001, VK_MENU}, // with Ctrl: not a system key
                   {k_DOWN, E_KEYS::lkA, 6, 0x001E0001, 'A'},
                   {k_UP, E_KEYS::lkLALT, 0, UpValue(0x00380001), VK_MENU},
                   {k_UP, E_KEYS::lkLCTRL, 0, UpValue(0x001D0001), VK_CONTROL}});
    // A is still down after the checked sequence; its release gets a run of its own, whose result
    // is ignored.
    Key(SDL_SCANCODE_A, false);
    Run();
}

TEST_F(lwInput, ExtendedKeysGiveTheirOwnKeys)
{
    // Bit 24 of the value marks an extended key and tells apart keys that share a scan code:
    // 0x011D0001 is right Ctrl, 0x001D0001 left Ctrl. Keypad 8 shares 0x48 with the up arrow but
    // lacks the bit, so it gives lkPADUP. Scroll Lock still produces events, with lkNULL as key
    // and its virtual key in m_iY.
    const struct
    {
        SDL_Scancode m_eCode;
        int32_t m_iKey;
        uint32_t m_uValue;
        int32_t m_iVk;
    } k_aCases[] = {
        {SDL_SCANCODE_RCTRL, E_KEYS::lkRCTRL, 0x011D0001, VK_CONTROL},
        {SDL_SCANCODE_LCTRL, E_KEYS::lkLCTRL, 0x001D0001, VK_CONTROL},
        {SDL_SCANCODE_KP_ENTER, E_KEYS::lkPADENTER, 0x011C0001, VK_RETURN},
        {SDL_SCANCODE_RETURN, E_KEYS::lkENTER, 0x001C0001, VK_RETURN},
        {SDL_SCANCODE_UP, E_KEYS::lkUP, 0x01480001, VK_UP},
        {SDL_SCANCODE_DOWN, E_KEYS::lkDOWN, 0x01500001, VK_DOWN},
        {SDL_SCANCODE_LEFT, E_KEYS::lkLEFT, 0x014B0001, VK_LEFT},
        {SDL_SCANCODE_RIGHT, E_KEYS::lkRIGHT, 0x014D0001, VK_RIGHT},
        {SDL_SCANCODE_KP_8, E_KEYS::lkPADUP, 0x00480001, VK_UP},
        {SDL_SCANCODE_KP_DIVIDE, E_KEYS::lkPADDIVIDE, 0x01350001, VK_DIVIDE},
        {SDL_SCANCODE_F12, E_KEYS::lkF12, 0x00580001, VK_F12},
        {SDL_SCANCODE_SCROLLLOCK, E_KEYS::lkNULL, 0x00460001, VK_SCROLL},
    };
    for (const auto& rCase : k_aCases)
    {
        SCOPED_TRACE(rCase.m_iKey);
        Key(rCase.m_eCode, true);
        Key(rCase.m_eCode, false);
        std::vector<sInputEvent> aKeys;
        for (const sInputEvent& rEvent : Run())
        {
            if (rEvent.m_eType.Get() != E_INPUTEVENT::E_INPUTEVENT_CHAR) // Enter gives 13 too
                aKeys.push_back(rEvent);
        }
        Expect(aKeys, {{k_DOWN, rCase.m_iKey, 0, static_cast<int32_t>(rCase.m_uValue), rCase.m_iVk},
                       {k_UP, rCase.m_iKey, 0, UpValue(rCase.m_uValue), rCase.m_iVk}});
    }
}

// The character follows its key-down and precedes the key-up. Backspace gets no SDL text event
// here, yet character 8 is expected at index 4, so it must come from the key itself.
TEST_F(lwInput, CharactersComeAfterTheirKey)
{
    Key(SDL_SCANCODE_Q, true);
    SDL_Event tText = {};
    tText.type = SDL_TEXTINPUT;
    tText.text.windowID = m_uId;
    SDL_strlcpy(tText.text.text, "q", sizeof(tText.text.text));
    Push(tText);
    Key(SDL_SCANCODE_Q, false);
    Key(SDL_SCANCODE_BACKSPACE, true);
    Key(SDL_SCANCODE_BACKSPACE, false);
    std::vector<sInputEvent> aEvents = Run();
    ASSERT_EQ(aEvents.size(), 6u);
    EXPECT_EQ(aEvents[1].m_eType.Get(), E_INPUTEVENT::E_INPUTEVENT_CHAR);
    EXPECT_EQ(aEvents[1].m_iValue, 'q');
    EXPECT_EQ(aEvents[4].m_eType.Get(), E_INPUTEVENT::E_INPUTEVENT_CHAR);
    EXPECT_EQ(aEvents[4].m_iValue, 8);
}

// Each coordinate shares its integer with the render window's size: the high word holds 800 or
// 600, the low word the position. SDL's (10, 20) becomes (12, 22), so m_iValue is 800 * 65536 + 12
// = 52428812. The Shift events around the click are left out of the comparison.
TEST_F(lwInput, ClickGivesPackedRenderWindowPositions)
{
    Key(SDL_SCANCODE_LSHIFT, true);
    Button(true, 10, 20);
    Button(false, 10, 20);
    Key(SDL_SCANCODE_LSHIFT, false);
    std::vector<sInputEvent> aEvents = Run();
    ASSERT_EQ(aEvents.size(), 4u);
    // The SDL window shows the render view's client area, which starts at (2, 2) of the main
    // window's: inside the one-pixel border of the render window at (1, 1).
    Expect({aEvents[1], aEvents[2]},
           {{E_INPUTEVENT::E_INPUTEVENT_MOUSE_BUTTONDOWN, E_KEYS::lkMOUSE_LEFTBUTTON, 1,
             800 * 65536 + 12, 600 * 65536 + 22},
            {E_INPUTEVENT::E_INPUTEVENT_MOUSE_BUTTONUP, E_KEYS::lkMOUSE_LEFTBUTTON, 1,
             800 * 65536 + 12, 600 * 65536 + 22}});
}

// The second (100, 50) repeats the first and gives nothing. 900 becomes 902 in the main window,
// past the render window's right edge at 801, so that move is dropped.
TEST_F(lwInput, MovesAreDeduplicatedAndOutsideMovesDropped)
{
    Motion(100, 50);
    Motion(100, 50);
    Motion(101, 50);
    Motion(900, 50); // right of the render window
    Expect(Run(),
           {{E_INPUTEVENT::E_INPUTEVENT_MOUSE_MOVE, 0, 0, 800 * 65536 + 102, 600 * 65536 + 52},
            {E_INPUTEVENT::E_INPUTEVENT_MOUSE_MOVE, 0, 0, 800 * 65536 + 103, 600 * 65536 + 52}});
}

// The press inside captures the mouse, so the release is still delivered from outside. It yields
// an event of type 0 instead of a button-up, but the capture has to be gone.
TEST_F(lwInput, ReleaseOutsideFreesTheCaptureWithAnEmptyEvent)
{
    Button(true, 10, 20);
    Button(false, 900, 700);
    std::vector<sInputEvent> aEvents = Run();
    ASSERT_EQ(aEvents.size(), 2u);
    EXPECT_EQ(aEvents[0].m_eType.Get(), E_INPUTEVENT::E_INPUTEVENT_MOUSE_BUTTONDOWN);
    EXPECT_EQ(aEvents[1].m_eType.Get(), 0);
    EXPECT_EQ(aEvents[1].m_iValue, 0);
    EXPECT_EQ(GetCapture(), nullptr);
}

// m_iValue carries only the direction, 1 or 0, and m_iY stays 0: unlike a click, the wheel event
// holds no position.
TEST_F(lwInput, WheelForwardIsOneBackwardZero)
{
    Wheel(1, 10, 20);
    Wheel(-1, 10, 20);
    Wheel(1, 799, 599); // near the far corner: the wheel's screen point is still inside
    Expect(Run(), {{E_INPUTEVENT::E_INPUTEVENT_MOUSE_WHEELMOVE, E_KEYS::lkMOUSE_WHEEL, 0, 1, 0},
                   {E_INPUTEVENT::E_INPUTEVENT_MOUSE_WHEELMOVE, E_KEYS::lkMOUSE_WHEEL, 0, 0, 0},
                   {E_INPUTEVENT::E_INPUTEVENT_MOUSE_WHEELMOVE, E_KEYS::lkMOUSE_WHEEL, 0, 1, 0}});
}

TEST_F(lwInput, FullScreenMovesClipTheCursorToTheWindow)
{
    m_pApp->SetFullScreen(true);
    // Hidden first, so the check below proves that the mouse move shows it again.
    lwSetCursorShown(false);
    Motion(30, 40);
    Run();
    EXPECT_TRUE(lwIsCursorShown());
    RECT tClip;
    RECT tMain;
    GetClipCursor(&tClip);
    GetWindowRect(m_hMain, &tMain);
    EXPECT_EQ(tClip.left, tMain.left);
    EXPECT_EQ(tClip.bottom, tMain.bottom);
    // The clip belongs to the whole desktop, so it is lifted before other tests run.
    ClipCursor(nullptr);
}

TEST_F(lwInput, ClientRectIsTheRenderWindows)
{
    int32_t iBottom = 0;
    int32_t iTop = 0;
    int32_t iLeft = 0;
    int32_t iRight = 0;
    // All four are int32_t references in the order bottom, top, left, right; the compiler would
    // not notice a swap.
    m_pApp->GetWindowClientRect(iBottom, iTop, iLeft, iRight);
    EXPECT_EQ(iBottom, 598); // 800 x 600 with a one-pixel border
    EXPECT_EQ(iTop, 0);
    EXPECT_EQ(iLeft, 0);
    EXPECT_EQ(iRight, 798);
}

TEST_F(lwInput, FullScreenRunStartsWithTheCursorAtTheCentre)
{
    lwDisplay* pDisplay = LC_NEW(lwDisplay)();
    pDisplay->m_iWidth = 800;
    pDisplay->m_iHeight = 600;
    m_pApp->SetDisplay(pDisplay);
    m_pApp->SetFullScreen(true);
    m_pApp->SetActive(true);
    Run();
    // Half of the 800 x 600 display size, taken in the render window's client coordinates and
    // turned into screen coordinates to match GetCursorPos.
    POINT tCentre = {400, 300};
    ClientToScreen(m_hRender, &tCentre);
    POINT tCursor;
    ASSERT_TRUE(GetCursorPos(&tCursor));
    EXPECT_EQ(tCursor.x, tCentre.x);
    EXPECT_EQ(tCursor.y, tCentre.y);
}
} // namespace
