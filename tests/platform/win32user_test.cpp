// Window and user half of the Win32 stand-in, driven through injected SDL events.
// Windows stay hidden so that no real input of the X server mixes with the injected one.
#include "win32_sdl.h"
#include "windows.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Filled from two places: RecordingProc adds whatever reaches the window, sent or posted, and
// Drain adds WM_QUIT, which has no window and so misses the procedure. Tests clear it between
// phases to look at one step at a time.
std::vector<MSG> g_aReceived; // every message the test window procedure saw
// Answer to WM_CREATE. It must be set before CreateWindowExA runs; -1 makes the creation fail, and
// SetUp puts it back to 0 so that its own window is accepted.
LRESULT g_iCreateResult = 0;

// Records before it forwards, so messages that the default procedure sends in turn come later in
// the list: WM_CLOSE stands before the WM_DESTROY it leads to. Forwarding is needed because the
// close tests rely on the default procedure to destroy the window. WM_CREATE is the one message
// kept from it.
LRESULT CALLBACK RecordingProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    MSG tMsg = {};
    tMsg.hwnd = hWnd;
    tMsg.message = uMsg;
    tMsg.wParam = wParam;
    tMsg.lParam = lParam;
    g_aReceived.push_back(tMsg);
    if (uMsg == WM_CREATE)
        return g_iCreateResult;
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

constexpr const char* k_CLASS = "Test Class";

// Gives each test a fresh class and main window. A test that destroys the window must set m_hMain
// to nullptr, or TearDown would destroy the same handle again.
class Win32User : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_aReceived.clear();
        g_iCreateResult = 0;
        WNDCLASSEXA tClass = {};
        tClass.cbSize = sizeof(tClass);
        // Without CS_DBLCLKS a window gets a second plain WM_LBUTTONDOWN in place of
        // WM_LBUTTONDBLCLK, which the mouse test expects.
        tClass.style = CS_BYTEALIGNWINDOW | CS_DBLCLKS;
        tClass.lpfnWndProc = RecordingProc;
        tClass.lpszClassName = k_CLASS;
        // Registering a name that is still taken returns 0, so this also depends on the previous
        // test's TearDown having removed the class.
        ASSERT_NE(RegisterClassExA(&tClass), 0);
        // 800 x 600 client area, as the application sizes its windows.
        RECT tRect = {0, 0, 800, 600};
        // Turns the wanted client area into the outer window rectangle. The frame can move left
        // and top below zero, hence the size is taken below as right - left and bottom - top.
        AdjustWindowRect(&tRect, WS_OVERLAPPEDWINDOW, FALSE);
        m_hMain =
            CreateWindowExA(0, k_CLASS, "Test", WS_OVERLAPPEDWINDOW, 0, 0, tRect.right - tRect.left,
                            tRect.bottom - tRect.top, nullptr, nullptr, nullptr, nullptr);
        // A skip keeps the test body from running, but TearDown still follows, so the class
        // registered above is removed all the same.
        if (m_hMain == nullptr)
            GTEST_SKIP() << "no display";
        // Injected events are stamped with this id; it is how they find their way to m_hMain.
        m_uId = SDL_GetWindowID(Win32GetSdlWindow(m_hMain));
        // Creation leaves messages of its own. They are taken and forgotten here so that a test
        // sees just what it causes itself.
        Drain();
        g_aReceived.clear();
    }

    void TearDown() override
    {
        // When no window could be made the video subsystem may be down too, and there would be no
        // event queue for Key to push into.
        if (SDL_WasInit(SDL_INIT_VIDEO))
        {
            // A modifier that a test left pressed, as the Alt+F4 test does, would turn later keys
            // into system keys or add flags to mouse messages. Both sides of Shift, Ctrl and Alt
            // are released before the window is destroyed.
            for (SDL_Scancode eKey : {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LCTRL,
                                      SDL_SCANCODE_RCTRL, SDL_SCANCODE_LALT, SDL_SCANCODE_RALT})
                Key(eKey, false);
            Drain();
        }
        if (m_hMain != nullptr)
            DestroyWindow(m_hMain);
        // Must come after DestroyWindow: a class that still has a window cannot be unregistered,
        // and the next SetUp would then fail to register the name.
        UnregisterClassA(k_CLASS, nullptr);
        MSG tMsg;
        // Takes what is left without dispatching it, a pending WM_QUIT included, so that nothing
        // is carried over into the next test.
        while (PeekMessageA(&tMsg, nullptr, 0, 0, PM_REMOVE))
        {
        }
    }

    // Takes and dispatches every waiting message, as the application loop does.
    void Drain()
    {
        // Injected events have no effect on the recorded list until this runs. Unlike a GetMessage
        // loop it does not stop at WM_QUIT but goes on until the queue is empty.
        MSG tMsg;
        while (PeekMessageA(&tMsg, nullptr, 0, 0, PM_REMOVE))
        {
            if (tMsg.message == WM_QUIT)
                g_aReceived.push_back(tMsg);
            // Makes WM_CHAR out of key presses such as Enter, Backspace and Ctrl+C. It has to see
            // the press before the next message is taken, or the character could not come between
            // press and release.
            TranslateMessage(&tMsg);
            DispatchMessageA(&tMsg);
        }
    }

    // The received messages of the given kinds, in order.
    static std::vector<MSG> Received(std::initializer_list<UINT> aKinds)
    {
        // The result keeps the order of arrival; the order in which the kinds are listed has no
        // influence. The messages are copies, so clearing g_aReceived later does not touch them.
        std::vector<MSG> aResult;
        for (const MSG& tMsg : g_aReceived)
        {
            // The search goes on after a match, so a kind listed twice would give its messages
            // twice.
            for (UINT uKind : aKinds)
            {
                if (tMsg.message == uKind)
                    aResult.push_back(tMsg);
            }
        }
        return aResult;
    }

    static std::vector<MSG> KeyMessages()
    {
        return Received({WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP});
    }

    // Queues one key event; it is delivered by a later Drain. uMod fills just the event's own
    // modifier field, which the table below uses for Num Lock. To hold Ctrl, Shift or Alt, tests
    // press that key with a call of its own.
    void Key(SDL_Scancode eCode, bool bDown, Uint16 uMod = KMOD_NONE, bool bRepeat = false)
    {
        SDL_Event tEvent = {};
        tEvent.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
        tEvent.key.windowID = m_uId;
        tEvent.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
        tEvent.key.repeat = bRepeat ? 1 : 0;
        tEvent.key.keysym.scancode = eCode;
        tEvent.key.keysym.sym = SDL_GetKeyFromScancode(eCode);
        tEvent.key.keysym.mod = uMod;
        // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a
        // negative value on error. A failure here leaves this helper but not the calling test.
        ASSERT_EQ(SDL_PushEvent(&tEvent), 1);
    }

    // Takes UTF-8, as SDL delivers typed text. A string too long for the event's fixed buffer is
    // cut, and the copy still ends in a zero.
    void Text(const char* pText)
    {
        SDL_Event tEvent = {};
        tEvent.type = SDL_TEXTINPUT;
        tEvent.text.windowID = m_uId;
        SDL_strlcpy(tEvent.text.text, pText, sizeof(tEvent.text.text));
        ASSERT_EQ(SDL_PushEvent(&tEvent), 1);
    }

    // Positions are relative to the SDL window. A press with uClicks of 2 is the second one of a
    // double click.
    void Button(Uint8 uButton, bool bDown, int iX, int iY, Uint8 uClicks = 1)
    {
        SDL_Event tEvent = {};
        tEvent.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        tEvent.button.windowID = m_uId;
        tEvent.button.button = uButton;
        tEvent.button.state = bDown ? SDL_PRESSED : SDL_RELEASED;
        tEvent.button.clicks = uClicks;
        tEvent.button.x = iX;
        tEvent.button.y = iY;
        ASSERT_EQ(SDL_PushEvent(&tEvent), 1);
    }

    // The meaning of iData1 and iData2 depends on the event: for a size change they are the new
    // width and height, and the other events used here leave them at 0.
    void WindowEvent(SDL_WindowEventID eEvent, int iData1 = 0, int iData2 = 0)
    {
        SDL_Event tEvent = {};
        tEvent.type = SDL_WINDOWEVENT;
        tEvent.window.windowID = m_uId;
        tEvent.window.event = eEvent;
        tEvent.window.data1 = iData1;
        tEvent.window.data2 = iData2;
        ASSERT_EQ(SDL_PushEvent(&tEvent), 1);
    }

    HWND m_hMain = nullptr;
    // SDL window id put into injected events. It does not follow m_hMain by itself: a test that
    // opens another window must read the id again before it injects more.
    Uint32 m_uId = 0;
};

// One physical key and the message its press must give. The release is not listed, since the test
// derives it from the press.
struct sKeyCase
{
    const char* m_pName;
    SDL_Scancode m_eCode;
    Uint16 m_uMod;
    UINT m_uDown; // message of the press
    WPARAM m_uVk;
    // Set 1 code without the 0xE0 prefix. The prefix is carried by m_bExtended instead: both Ctrl
    // keys have 0x1D here, and just the right one is extended.
    DWORD m_uScan;
    bool m_bExtended;
};

// Several rows exist to tell near twins apart. Num Lock and Pause share scan code 0x45 and differ
// in the extended bit; keypad 7 without Num Lock gives VK_HOME like the Home key, but not
// extended; right Shift has its own scan code and is not extended, unlike right Ctrl and right
// Alt.
constexpr sKeyCase k_aKeyCases[] = {
    {"A", SDL_SCANCODE_A, KMOD_NONE, WM_KEYDOWN, 'A', 0x1E, false},
    {"Z", SDL_SCANCODE_Z, KMOD_NONE, WM_KEYDOWN, 'Z', 0x2C, false},
    {"1", SDL_SCANCODE_1, KMOD_NONE, WM_KEYDOWN, '1', 0x02, false},
    {"0", SDL_SCANCODE_0, KMOD_NONE, WM_KEYDOWN, '0', 0x0B, false},
    {"F1", SDL_SCANCODE_F1, KMOD_NONE, WM_KEYDOWN, VK_F1, 0x3B, false},
    {"F10 is a system key", SDL_SCANCODE_F10, KMOD_NONE, WM_SYSKEYDOWN, VK_F10, 0x44, false},
    {"F11", SDL_SCANCODE_F11, KMOD_NONE, WM_KEYDOWN, VK_F11, 0x57, false},
    {"F12", SDL_SCANCODE_F12, KMOD_NONE, WM_KEYDOWN, VK_F12, 0x58, false},
    {"Esc", SDL_SCANCODE_ESCAPE, KMOD_NONE, WM_KEYDOWN, VK_ESCAPE, 0x01, false},
    {"Space", SDL_SCANCODE_SPACE, KMOD_NONE, WM_KEYDOWN, VK_SPACE, 0x39, false},
    {"Up", SDL_SCANCODE_UP, KMOD_NONE, WM_KEYDOWN, VK_UP, 0x48, true},
    {"Down", SDL_SCANCODE_DOWN, KMOD_NONE, WM_KEYDOWN, VK_DOWN, 0x50, true},
    {"Left", SDL_SCANCODE_LEFT, KMOD_NONE, WM_KEYDOWN, VK_LEFT, 0x4B, true},
    {"Right", SDL_SCANCODE_RIGHT, KMOD_NONE, WM_KEYDOWN, VK_RIGHT, 0x4D, true},
    {"Home", SDL_SCANCODE_HOME, KMOD_NONE, WM_KEYDOWN, VK_HOME, 0x47, true},
    {"Delete", SDL_SCANCODE_DELETE, KMOD_NONE, WM_KEYDOWN, VK_DELETE, 0x53, true},
    {"left Ctrl", SDL_SCANCODE_LCTRL, KMOD_NONE, WM_KEYDOWN, VK_CONTROL, 0x1D, false},
    {"right Ctrl", SDL_SCANCODE_RCTRL, KMOD_NONE, WM_KEYDOWN, VK_CONTROL, 0x1D, true},
    {"left Shift", SDL_SCANCODE_LSHIFT, KMOD_NONE, WM_KEYDOWN, VK_SHIFT, 0x2A, false},
    {"right Shift", SDL_SCANCODE_RSHIFT, KMOD_NONE, WM_KEYDOWN, VK_SHIFT, 0x36, false},
    {"left Alt", SDL_SCANCODE_LALT, KMOD_NONE, WM_SYSKEYDOWN, VK_MENU, 0x38, false},
    {"right Alt", SDL_SCANCODE_RALT, KMOD_NONE, WM_SYSKEYDOWN, VK_MENU, 0x38, true},
    {"Enter", SDL_SCANCODE_RETURN, KMOD_NONE, WM_KEYDOWN, VK_RETURN, 0x1C, false},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_NONE, WM_KEYDOWN, VK_RETURN, 0x1C, true},
    {"keypad 7, Num Lock on", SDL_SCANCODE_KP_7, KMOD_NUM, WM_KEYDOWN, VK_NUMPAD7, 0x47, false},
    {"keypad 7, Num Lock off", SDL_SCANCODE_KP_7, KMOD_NONE, WM_KEYDOWN, VK_HOME, 0x47, false},
    {"keypad 2", SDL_SCANCODE_KP_2, KMOD_NUM, WM_KEYDOWN, VK_NUMPAD2, 0x50, false},
    {"keypad /", SDL_SCANCODE_KP_DIVIDE, KMOD_NONE, WM_KEYDOWN, VK_DIVIDE, 0x35, true},
    {"keypad *", SDL_SCANCODE_KP_MULTIPLY, KMOD_NONE, WM_KEYDOWN, VK_MULTIPLY, 0x37, false},
    {"Num Lock", SDL_SCANCODE_NUMLOCKCLEAR, KMOD_NONE, WM_KEYDOWN, VK_NUMLOCK, 0x45, true},
    {"Pause", SDL_SCANCODE_PAUSE, KMOD_NONE, WM_KEYDOWN, VK_PAUSE, 0x45, false},
    {"Scroll Lock", SDL_SCANCODE_SCROLLLOCK, KMOD_NONE, WM_KEYDOWN, VK_SCROLL, 0x46, false},
    {"left Windows", SDL_SCANCODE_LGUI, KMOD_NONE, WM_KEYDOWN, VK_LWIN, 0x5B, true},
    {"OEM 102", SDL_SCANCODE_NONUSBACKSLASH, KMOD_NONE, WM_KEYDOWN, VK_OEM_102, 0x56, false},
};

TEST_F(Win32User, KeysGiveTheirVirtualKeyAndSetOneScanCode)
{
    for (const sKeyCase& rCase : k_aKeyCases)
    {
        SCOPED_TRACE(rCase.m_pName);
        g_aReceived.clear();
        Key(rCase.m_eCode, true, rCase.m_uMod);
        Key(rCase.m_eCode, false, rCase.m_uMod);
        Drain();
        std::vector<MSG> aKeys = KeyMessages();
        // Has to be an ASSERT, because the checks below index both entries.
        ASSERT_EQ(aKeys.size(), 2u);
        // Being a system key and having the Alt context bit are separate things: F10 arrives as
        // WM_SYSKEYDOWN with bit 29 clear, while the Alt keys have it set.
        bool bSystem = rCase.m_uDown == WM_SYSKEYDOWN;
        bool bAlt = rCase.m_eCode == SDL_SCANCODE_LALT || rCase.m_eCode == SDL_SCANCODE_RALT;
        // Builds the press value: repeat count 1 in the low word, scan code from bit 16, extended
        // flag in bit 24, Alt context in bit 29. For right Alt that is 1 + 0x380000 + 0x1000000 +
        // 0x20000000 = 0x21380001, and the release adds 0xC0000000 to give 0xE1380001.
        DWORD uBase =
            1 | (rCase.m_uScan << 16) | (rCase.m_bExtended ? 1u << 24 : 0) | (bAlt ? 1u << 29 : 0);
        EXPECT_EQ(aKeys[0].message, rCase.m_uDown);
        EXPECT_EQ(aKeys[0].wParam, rCase.m_uVk);
        // The step through int32_t extends the sign where LPARAM is 64 bits wide; a direct cast
        // would leave a release value positive.
        EXPECT_EQ(aKeys[0].lParam, static_cast<LPARAM>(static_cast<int32_t>(uBase)));
        EXPECT_EQ(aKeys[1].message, bSystem ? UINT(WM_SYSKEYUP) : UINT(WM_KEYUP));
        EXPECT_EQ(aKeys[1].wParam, rCase.m_uVk);
        // Key-up values carry the previous-state and transition bits: negative as i32.
        EXPECT_EQ(aKeys[1].lParam, static_cast<LPARAM>(static_cast<int32_t>(uBase | 0xC0000000u)));
        EXPECT_LT(aKeys[1].lParam, 0);
    }
}

TEST_F(Win32User, HeldKeyRepeatsWithThePreviousStateBit)
{
    Key(SDL_SCANCODE_W, true);
    Key(SDL_SCANCODE_W, true, KMOD_NONE, true);
    Key(SDL_SCANCODE_W, true, KMOD_NONE, true);
    Key(SDL_SCANCODE_W, false);
    Drain();
    std::vector<MSG> aKeys = KeyMessages();
    ASSERT_EQ(aKeys.size(), 4u);
    // W has scan code 0x11, so the first press is 0x00110001. Repeats add bit 30, the key was
    // already down, giving 0x40110001. The release adds bit 31 to that. The repeat count stays 1
    // because each repeat is a message of its own.
    EXPECT_EQ(aKeys[0].lParam, 0x00110001);
    EXPECT_EQ(aKeys[1].lParam, 0x40110001);
    EXPECT_EQ(aKeys[2].lParam, 0x40110001);
    EXPECT_EQ(aKeys[3].lParam, static_cast<LPARAM>(static_cast<int32_t>(0xC0110001u)));
}

// The ten events are queued before the first one is taken, and none carries a modifier in its own
// field. The result is right only if the key state advances event by event as messages are read.
TEST_F(Win32User, AltMakesSystemKeysUnlessCtrlIsHeld)
{
    Key(SDL_SCANCODE_LALT, true);
    Key(SDL_SCANCODE_F4, true);
    Key(SDL_SCANCODE_F4, false);
    Key(SDL_SCANCODE_LCTRL, true);
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_A, false);
    Key(SDL_SCANCODE_LCTRL, false);
    Key(SDL_SCANCODE_LALT, false);
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_A, false);
    Drain();
    std::vector<MSG> aKeys = KeyMessages();
    // Ctrl held together with Alt turns keys back into plain ones, beginning with the press of
    // Ctrl itself. Once Ctrl is up again, the release of Alt is a system message with the context
    // bit set, and the last A is plain because both are up.
    const struct
    {
        UINT m_uMsg;
        WPARAM m_uVk;
        bool m_bContext;
    } k_aExpected[] = {
        {WM_SYSKEYDOWN, VK_MENU, true},  {WM_SYSKEYDOWN, VK_F4, true}, {WM_SYSKEYUP, VK_F4, true},
        {WM_KEYDOWN, VK_CONTROL, false}, {WM_KEYDOWN, 'A', false},     {WM_KEYUP, 'A', false},
        {WM_KEYUP, VK_CONTROL, false},   {WM_SYSKEYUP, VK_MENU, true}, {WM_KEYDOWN, 'A', false},
        {WM_KEYUP, 'A', false},
    };
    ASSERT_EQ(aKeys.size(), std::size(k_aExpected));
    for (size_t i = 0; i < aKeys.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(aKeys[i].message, k_aExpected[i].m_uMsg);
        EXPECT_EQ(aKeys[i].wParam, k_aExpected[i].m_uVk);
        EXPECT_EQ((aKeys[i].lParam >> 29) & 1, k_aExpected[i].m_bContext ? 1 : 0);
    }
}

TEST_F(Win32User, AltF4ThroughTheDefaultProcedureClosesTheWindow)
{
    // Neither key is released: the window is gone as soon as the F4 press has been dispatched,
    // since the default procedure turns it into a close and the close into a destroy.
    Key(SDL_SCANCODE_LALT, true);
    Key(SDL_SCANCODE_F4, true);
    Drain();
    EXPECT_EQ(Received({WM_CLOSE}).size(), 1u);
    EXPECT_EQ(Received({WM_DESTROY}).size(), 1u);
    EXPECT_FALSE(IsWindow(m_hMain));
    // The handle is dead by now, and TearDown must not destroy it a second time.
    m_hMain = nullptr;
}

TEST_F(Win32User, CharactersComeFromTextAndControlKeys)
{
    Text("a");
    Text("\xC3\xA9");     // e acute, Latin-1 0xE9
    Text("\xE2\x82\xAC"); // euro sign, 0x80 in Windows-1252
    Text("\xE4\xB8\xAD"); // outside the 8-bit set
    // Enter, Backspace and Ctrl+C send no text event. Their characters come from translating the
    // key press: 0x0D, 0x08 and, for C, 0x43 & 0x1F = 0x03.
    Key(SDL_SCANCODE_RETURN, true);
    Key(SDL_SCANCODE_RETURN, false);
    Key(SDL_SCANCODE_BACKSPACE, true);
    Key(SDL_SCANCODE_BACKSPACE, false);
    Key(SDL_SCANCODE_LCTRL, true);
    Key(SDL_SCANCODE_C, true);
    Key(SDL_SCANCODE_C, false);
    Key(SDL_SCANCODE_LCTRL, false);
    Key(SDL_SCANCODE_LALT, true);
    Text("x"); // Alt+X is a system key: no character
    Key(SDL_SCANCODE_LALT, false);
    Drain();
    std::vector<MSG> aChars = Received({WM_CHAR});
    std::vector<WPARAM> aCodes;
    for (const MSG& tMsg : aChars)
        aCodes.push_back(tMsg.wParam);
    // Four texts and three key presses give seven codes. The character with no 8-bit form becomes
    // '?' rather than being dropped, and the x typed under Alt is missing.
    EXPECT_EQ(aCodes, (std::vector<WPARAM>{'a', 0xE9, 0x80, '?', 0x0D, 0x08, 0x03}));
}

TEST_F(Win32User, CharacterFollowsItsKeyDown)
{
    Key(SDL_SCANCODE_RETURN, true);
    Key(SDL_SCANCODE_RETURN, false);
    // Press and release are both queued before the press is translated, so the character has to be
    // put ahead of a release that is already waiting.
    Drain();
    std::vector<MSG> aMsgs = Received({WM_KEYDOWN, WM_CHAR, WM_KEYUP});
    ASSERT_EQ(aMsgs.size(), 3u);
    EXPECT_EQ(aMsgs[0].message, UINT(WM_KEYDOWN));
    EXPECT_EQ(aMsgs[1].message, UINT(WM_CHAR));
    EXPECT_EQ(aMsgs[2].message, UINT(WM_KEYUP));
}

TEST_F(Win32User, MouseMessagesCarryClientCoordinatesAndKeyFlags)
{
    SDL_Event tMove = {};
    tMove.type = SDL_MOUSEMOTION;
    tMove.motion.windowID = m_uId;
    // Checks that coordinates keep their sign: -5 travels as 0xFFFB in the low word and becomes -5
    // again through the cast to short below.
    tMove.motion.x = -5; // outside, while captured
    tMove.motion.y = 3;
    ASSERT_EQ(SDL_PushEvent(&tMove), 1);
    Key(SDL_SCANCODE_LSHIFT, true);
    Button(SDL_BUTTON_LEFT, true, 10, 20);
    Button(SDL_BUTTON_LEFT, false, 10, 20);
    Key(SDL_SCANCODE_LSHIFT, false);
    Key(SDL_SCANCODE_RCTRL, true);
    Button(SDL_BUTTON_LEFT, true, 10, 20, 2);
    Button(SDL_BUTTON_LEFT, false, 10, 20, 2);
    Key(SDL_SCANCODE_RCTRL, false);
    Button(SDL_BUTTON_RIGHT, true, 799, 599);
    Button(SDL_BUTTON_RIGHT, false, 799, 599);
    Drain();
    std::vector<MSG> aMouse = Received({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP,
                                        WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP});
    // The button flags describe the state after the event, so a press includes its own button and
    // a release does not. Shift and Ctrl come from the keys pressed in between, whichever side
    // they are on.
    const struct
    {
        UINT m_uMsg;
        WPARAM m_uFlags;
        int m_iX;
        int m_iY;
    } k_aExpected[] = {
        {WM_MOUSEMOVE, 0, -5, 3},           {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, 10, 20},
        {WM_LBUTTONUP, MK_SHIFT, 10, 20},   {WM_LBUTTONDBLCLK, MK_LBUTTON | MK_CONTROL, 10, 20},
        {WM_LBUTTONUP, MK_CONTROL, 10, 20}, {WM_RBUTTONDOWN, MK_RBUTTON, 799, 599},
        {WM_RBUTTONUP, 0, 799, 599},
    };
    ASSERT_EQ(aMouse.size(), std::size(k_aExpected));
    for (size_t i = 0; i < aMouse.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(aMouse[i].message, k_aExpected[i].m_uMsg);
        EXPECT_EQ(aMouse[i].wParam, k_aExpected[i].m_uFlags);
        EXPECT_EQ(static_cast<short>(LOWORD(aMouse[i].lParam)), k_aExpected[i].m_iX);
        EXPECT_EQ(static_cast<short>(HIWORD(aMouse[i].lParam)), k_aExpected[i].m_iY);
    }
}

TEST_F(Win32User, WheelGivesSignedDeltaAndScreenPosition)
{
    // One turn forward and two back show that the distance is scaled and keeps its sign: -2 gives
    // -2 * 120 = -240 in the high word of wParam.
    for (int iTurn : {1, -2})
    {
        SCOPED_TRACE(iTurn);
        g_aReceived.clear();
        SDL_Event tWheel = {};
        tWheel.type = SDL_MOUSEWHEEL;
        tWheel.wheel.windowID = m_uId;
        tWheel.wheel.y = iTurn;
        tWheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        tWheel.wheel.mouseX = 10;
        tWheel.wheel.mouseY = 20;
        ASSERT_EQ(SDL_PushEvent(&tWheel), 1);
        Drain();
        std::vector<MSG> aWheel = Received({WM_MOUSEWHEEL});
        ASSERT_EQ(aWheel.size(), 1u);
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(aWheel[0].wParam), iTurn * WHEEL_DELTA);
        // The wheel message carries screen coordinates, unlike the button and move messages, which
        // use client ones. The expected point is therefore the event's (10, 20) moved by the
        // window's client origin.
        POINT tScreen = {10, 20};
        ClientToScreen(m_hMain, &tScreen);
        EXPECT_EQ(static_cast<short>(LOWORD(aWheel[0].lParam)), tScreen.x);
        EXPECT_EQ(static_cast<short>(HIWORD(aWheel[0].lParam)), tScreen.y);
    }
}

TEST_F(Win32User, FocusChangesGiveActivationMessagesInOrder)
{
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Drain();
    EXPECT_EQ(GetActiveWindow(), m_hMain);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Drain();
    EXPECT_EQ(GetActiveWindow(), nullptr);
    std::vector<MSG> aMsgs =
        Received({WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS});
    // Losing focus is not the gain in reverse: WM_ACTIVATEAPP leads when the window becomes
    // active, but follows WM_NCACTIVATE and WM_ACTIVATE when it stops being so. wParam of 0 in the
    // two focus messages means that no other window here had or gets the focus.
    const struct
    {
        UINT m_uMsg;
        WPARAM m_uParam;
    } k_aExpected[] = {
        {WM_ACTIVATEAPP, 1}, {WM_NCACTIVATE, 1}, {WM_ACTIVATE, WA_ACTIVE},
        {WM_SETFOCUS, 0},    {WM_NCACTIVATE, 0}, {WM_ACTIVATE, WA_INACTIVE},
        {WM_ACTIVATEAPP, 0}, {WM_KILLFOCUS, 0},
    };
    ASSERT_EQ(aMsgs.size(), std::size(k_aExpected));
    for (size_t i = 0; i < aMsgs.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(aMsgs[i].message, k_aExpected[i].m_uMsg);
        EXPECT_EQ(aMsgs[i].wParam, k_aExpected[i].m_uParam);
    }
}

TEST_F(Win32User, WindowStateEventsGiveSizeMessages)
{
    // Five events, four messages. Restoring must report the size from before the window was
    // minimized, which is why the 800 x 600 that follows counts as no change.
    WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    WindowEvent(SDL_WINDOWEVENT_RESTORED);
    WindowEvent(SDL_WINDOWEVENT_MAXIMIZED);
    WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600); // unchanged: no message
    WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 768);
    Drain();
    std::vector<MSG> aSizes = Received({WM_SIZE});
    ASSERT_EQ(aSizes.size(), 4u);
    EXPECT_EQ(aSizes[0].wParam, WPARAM(SIZE_MINIMIZED));
    EXPECT_EQ(aSizes[1].wParam, WPARAM(SIZE_RESTORED));
    EXPECT_EQ(aSizes[1].lParam, MAKELONG(800, 600));
    EXPECT_EQ(aSizes[2].wParam, WPARAM(SIZE_MAXIMIZED));
    EXPECT_EQ(aSizes[3].lParam, MAKELONG(1024, 768));
    RECT tClient;
    ASSERT_TRUE(GetClientRect(m_hMain, &tClient));
    EXPECT_EQ(tClient.right, 1024);
    EXPECT_EQ(tClient.bottom, 768);
}

// A restart destroys the program's window and opens one of the new size: what the host still
// had queued for the old window (its last size, a key) must not reach the new one, while events
// that name no window still go to the first window.
TEST_F(Win32User, EventsOfADestroyedWindowDoNotReachItsSuccessor)
{
    const Uint32 uOldId = m_uId;
    RECT tRect = {0, 0, 640, 480};
    AdjustWindowRect(&tRect, WS_OVERLAPPEDWINDOW, FALSE);
    ASSERT_TRUE(DestroyWindow(m_hMain));
    m_hMain = CreateWindowExA(0, k_CLASS, "Test", WS_OVERLAPPEDWINDOW, 0, 0, tRect.right - tRect.left,
                              tRect.bottom - tRect.top, nullptr, nullptr, nullptr, nullptr);
    // An ASSERT, since the id is read through this handle next.
    ASSERT_NE(m_hMain, nullptr);
    m_uId = SDL_GetWindowID(Win32GetSdlWindow(m_hMain));
    // Precondition of the cases below: if SDL gave the same id again, an event for the old window
    // could not be told from one for the new.
    ASSERT_NE(m_uId, uOldId);
    Drain();
    g_aReceived.clear();

    // In both cases the size event names the destroyed window; m_uWindow sets the target of the
    // two key events alone.
    struct sCase
    {
        const char* m_pName;
        Uint32 m_uWindow;
        size_t m_uKeys; // key messages the new window gets
    };
    for (const sCase& r : {sCase{"the destroyed window's", uOldId, 0u},
                           sCase{"no window's", 0u, 2u}})
    {
        SCOPED_TRACE(r.m_pName);
        g_aReceived.clear();
        SDL_Event tEvent = {};
        tEvent.type = SDL_WINDOWEVENT;
        tEvent.window.windowID = uOldId;
        tEvent.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        tEvent.window.data1 = 1280;
        tEvent.window.data2 = 1024;
        ASSERT_EQ(SDL_PushEvent(&tEvent), 1);
        // Key stamps events with m_uId, so the id is swapped for the two calls and restored before
        // anything is delivered.
        m_uId = r.m_uWindow;
        Key(SDL_SCANCODE_A, true);
        Key(SDL_SCANCODE_A, false);
        m_uId = SDL_GetWindowID(Win32GetSdlWindow(m_hMain));
        Drain();
        EXPECT_EQ(Received({WM_SIZE}).size(), 0u);
        EXPECT_EQ(KeyMessages().size(), r.m_uKeys);
        RECT tClient;
        ASSERT_TRUE(GetClientRect(m_hMain, &tClient));
        // The late 1280 x 1024 belonged to the old window, so the new one keeps its 640 x 480.
        EXPECT_EQ(tClient.right, 640);
        EXPECT_EQ(tClient.bottom, 480);
    }
}

TEST_F(Win32User, CloseEventDestroysTheWindowThroughTheDefaultProcedure)
{
    WindowEvent(SDL_WINDOWEVENT_CLOSE);
    Drain();
    EXPECT_EQ(Received({WM_CLOSE}).size(), 1u);
    EXPECT_EQ(Received({WM_DESTROY}).size(), 1u);
    EXPECT_FALSE(IsWindow(m_hMain));
    m_hMain = nullptr;
}

// Ctrl+C and a stop request close the window as the window manager's close does, through the
// message loop: WM_CLOSE, then the default procedure destroys the window and the loop ends.
TEST_F(Win32User, StopSignalsCloseTheWindowThroughTheLoop)
{
    // The second pass also shows that a request already carried out is forgotten: the next signal
    // closes a window again instead of ending the process.
    for (int iSignal : {SIGINT, SIGTERM})
    {
        SCOPED_TRACE(iSignal);
        // The first pass uses the window from SetUp and destroys it, so the second needs one of
        // its own.
        if (m_hMain == nullptr)
        {
            RECT tRect = {0, 0, 320, 200};
            AdjustWindowRect(&tRect, WS_OVERLAPPEDWINDOW, FALSE);
            m_hMain = CreateWindowExA(0, k_CLASS, "Test", WS_OVERLAPPEDWINDOW, 0, 0,
                                      tRect.right - tRect.left, tRect.bottom - tRect.top, nullptr,
                                      nullptr, nullptr, nullptr);
            ASSERT_NE(m_hMain, nullptr);
            Drain();
            g_aReceived.clear();
        }
        // By default either signal would end the process. Returning from raise shows it was
        // caught, and the close itself waits for the Drain that follows.
        ASSERT_EQ(raise(iSignal), 0) << "the process is still here: the signal was caught";
        Drain();
        std::vector<MSG> aClose = Received({WM_CLOSE, WM_DESTROY});
        ASSERT_EQ(aClose.size(), 2u);
        EXPECT_EQ(aClose[0].message, static_cast<UINT>(WM_CLOSE));
        EXPECT_EQ(aClose[0].hwnd, m_hMain);
        EXPECT_FALSE(IsWindow(m_hMain));
        m_hMain = nullptr;
        g_aReceived.clear();
    }
}

// A second Ctrl+C while the first waits for the loop ends the process as it always does.
TEST_F(Win32User, SecondStopSignalEndsTheProcess)
{
    // In this style the child starts the test program anew and runs this test from SetUp on,
    // rather than going on from a fork of a process in which SDL may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first signal stays pending because no loop runs in between. The second must end the
    // process by SIGINT itself, so that the parent sees a signal and not an exit code; reaching
    // exit(0) fails the test.
    EXPECT_EXIT(
        {
            raise(SIGINT);
            raise(SIGINT);
            exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

TEST_F(Win32User, QuitComesAfterThePostedMessages)
{
    PostMessageA(m_hMain, WM_USER, 1, 0);
    // Asked for between two posts, yet WM_QUIT must come out last: it is handed over when no
    // posted message is left.
    PostQuitMessage(7);
    PostMessageA(m_hMain, WM_USER, 2, 0);
    MSG tMsg;
    std::vector<UINT> aOrder;
    while (PeekMessageA(&tMsg, nullptr, 0, 0, PM_REMOVE))
    {
        aOrder.push_back(tMsg.message);
        if (tMsg.message == WM_QUIT)
        {
            EXPECT_EQ(tMsg.wParam, 7u);
            break;
        }
        DispatchMessageA(&tMsg);
    }
    EXPECT_EQ(aOrder, (std::vector<UINT>{WM_USER, WM_USER, WM_QUIT}));
    EXPECT_EQ(Received({WM_USER}).size(), 2u);
    // Had the request stayed pending, this Drain would record another WM_QUIT.
    Drain();
    EXPECT_TRUE(Received({WM_QUIT}).empty()); // the quit request is taken once
}

// The program's layout: a main window 3 px larger than the configured client size, and a render
// view with a border at (1, 1) whose client area is the configured size. The SDL window shows
// just that client area, so the player sees a window of exactly the configured size.
TEST_F(Win32User, RenderViewChildSharesTheSdlWindow)
{
    RECT tMain;
    ASSERT_TRUE(GetWindowRect(m_hMain, &tMain));
    // Grows the outer size by 3 each way, which makes the main client area 803 x 603.
    ASSERT_TRUE(SetWindowPos(m_hMain, HWND_NOTOPMOST, 0, 0, tMain.right - tMain.left + 3,
                             tMain.bottom - tMain.top + 3, SWP_NOZORDER));
    // A 1 x 1 view is used up by its border and has no client area, so the SDL window must go on
    // showing the main window's 803.
    HWND hRender = CreateWindowExA(0, "STATIC", "RenderView", WS_CHILD | WS_VISIBLE | WS_BORDER, 1,
                                   1, 1, 1, m_hMain, nullptr, nullptr, nullptr);
    ASSERT_NE(hRender, nullptr);
    EXPECT_EQ(Win32GetSdlWindow(hRender), Win32GetSdlWindow(m_hMain));
    int iWidth = 0;
    int iHeight = 0;
    SDL_GetWindowSize(Win32GetSdlWindow(m_hMain), &iWidth, &iHeight);
    EXPECT_EQ(iWidth, 803) << "an empty render view shows nothing: the whole client area";
    ASSERT_TRUE(SetWindowPos(hRender, HWND_NOTOPMOST, 1, 1, 802, 602, SWP_NOZORDER));
    RECT tRect;
    ASSERT_TRUE(GetClientRect(hRender, &tRect));
    EXPECT_EQ(tRect.right, 800); // one-pixel border on each side
    EXPECT_EQ(tRect.bottom, 600);
    SDL_GetWindowSize(Win32GetSdlWindow(m_hMain), &iWidth, &iHeight);
    EXPECT_EQ(iWidth, 800);
    EXPECT_EQ(iHeight, 600);
    // The rectangle is relative to the SDL window. It starts at (0, 0) because that window now
    // covers exactly the view's client area.
    ASSERT_TRUE(Win32GetSdlClientRect(hRender, &tRect));
    EXPECT_EQ(tRect.left, 0);
    EXPECT_EQ(tRect.top, 0);
    EXPECT_EQ(tRect.right, 800);
    EXPECT_EQ(tRect.bottom, 600);
    int iX = 0;
    int iY = 0;
    SDL_GetWindowPosition(Win32GetSdlWindow(m_hMain), &iX, &iY);
    POINT tOrigin = {0, 0};
    ClientToScreen(hRender, &tOrigin);
    EXPECT_EQ(iX, tOrigin.x) << "the SDL window sits on the render view's client area";
    EXPECT_EQ(iY, tOrigin.y);

    // Mouse positions come in the main window's client coordinates, as the system gives them.
    Button(SDL_BUTTON_LEFT, true, 0, 5);
    Drain();
    std::vector<MSG> aDown = Received({WM_LBUTTONDOWN});
    ASSERT_EQ(aDown.size(), 1u);
    // The view sits at (1, 1) and its border takes one more pixel, so SDL's (0, 5) is (2, 7) in
    // the main window.
    EXPECT_EQ(aDown[0].lParam, MAKELONG(2, 7));

    // The player makes the SDL window larger: the main window grows by as much, and the program
    // lays its view out again on WM_SIZE. The host's echoes of sizes set here are no such change.
    g_aReceived.clear();
    WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 900, 700);
    Drain();
    std::vector<MSG> aSizes = Received({WM_SIZE});
    ASSERT_EQ(aSizes.size(), 1u);
    // The SDL window grew from 800 x 600 to 900 x 700. The same 100 added to the main client area
    // of 803 x 603 gives 903 x 703.
    EXPECT_EQ(aSizes[0].lParam, MAKELONG(903, 703));

    DestroyWindow(hRender);
    SDL_GetWindowSize(Win32GetSdlWindow(m_hMain), &iWidth, &iHeight);
    EXPECT_EQ(iWidth, 903) << "without the view the whole client area shows again";
    // A new view, since the next step is about a child that is still alive when its parent goes.
    hRender = CreateWindowExA(0, "STATIC", "RenderView", WS_CHILD | WS_VISIBLE | WS_BORDER, 1, 1,
                              802, 602, m_hMain, nullptr, nullptr, nullptr);
    DestroyWindow(m_hMain); // takes its child along
    EXPECT_FALSE(IsWindow(hRender));
    // A handle that is no longer valid gives a null SDL window.
    EXPECT_EQ(Win32GetSdlWindow(hRender), nullptr);
    m_hMain = nullptr;
}

TEST_F(Win32User, GeometryFollowsStyleAndSetWindowPos)
{
    RECT tWindow;
    RECT tClient;
    ASSERT_TRUE(GetWindowRect(m_hMain, &tWindow));
    ASSERT_TRUE(GetClientRect(m_hMain, &tClient));
    EXPECT_EQ(tClient.right, 800);
    EXPECT_EQ(tClient.bottom, 600);
    int iWidth = 0;
    int iHeight = 0;
    SDL_GetWindowSize(Win32GetSdlWindow(m_hMain), &iWidth, &iHeight);
    EXPECT_EQ(iWidth, 800);
    EXPECT_EQ(iHeight, 600);

    // Full screen: the popup style has no frame, so the client grows to the window.
    SetWindowLongA(m_hMain, GWL_STYLE, static_cast<LONG>(WS_POPUP));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(m_hMain, GWL_STYLE)), DWORD(WS_POPUP));
    // A new style alone does not resize anything. SWP_FRAMECHANGED has the frame worked out again,
    // and with no frame left the client area equals the 640 x 480 given for the whole window.
    ASSERT_TRUE(SetWindowPos(m_hMain, nullptr, 0, 0, 640, 480,
                             SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE));
    ASSERT_TRUE(GetClientRect(m_hMain, &tClient));
    EXPECT_EQ(tClient.right, 640);
    EXPECT_EQ(tClient.bottom, 480);
    // Nothing has been drained yet, so this WM_SIZE was sent from within SetWindowPos and did not
    // wait in the queue.
    std::vector<MSG> aSizes = Received({WM_SIZE});
    ASSERT_EQ(aSizes.size(), 1u);
    EXPECT_EQ(aSizes[0].lParam, MAKELONG(640, 480));
    SDL_GetWindowSize(Win32GetSdlWindow(m_hMain), &iWidth, &iHeight);
    EXPECT_EQ(iWidth, 640);
    Drain();
    EXPECT_EQ(Received({WM_SIZE}).size(), 1u); // SDL's own size event is not a second one

    RECT tAdjust = {0, 0, 100, 50};
    // Without a frame there is nothing to add, and the rectangle comes back as it was.
    AdjustWindowRect(&tAdjust, WS_POPUP, FALSE);
    EXPECT_EQ(tAdjust.left, 0);
    EXPECT_EQ(tAdjust.bottom, 50);
}

TEST_F(Win32User, ClassesAndCreationFailures)
{
    WNDCLASSEXA tClass = {};
    tClass.cbSize = sizeof(tClass);
    tClass.lpfnWndProc = RecordingProc;
    tClass.lpszClassName = "test class"; // names ignore case
    EXPECT_EQ(RegisterClassExA(&tClass), 0);
    EXPECT_FALSE(UnregisterClassA(k_CLASS, nullptr)); // a window of the class exists
    EXPECT_FALSE(UnregisterClassA("STATIC", nullptr));
    EXPECT_EQ(CreateWindowExA(0, "No Class", "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr,
                              nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr); // a child needs a parent
    // From here on RecordingProc refuses WM_CREATE, so the creation must be undone and return
    // null. The main window was made earlier and is unaffected.
    g_iCreateResult = -1;
    EXPECT_EQ(CreateWindowExA(0, k_CLASS, "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr);
    // The address of a local object is no window handle; it has to be turned down rather than used
    // as a window.
    EXPECT_FALSE(DestroyWindow(reinterpret_cast<HWND>(&tClass)));
}

TEST_F(Win32User, CursorCaptureAndClip)
{
    // ShowCursor changes a counter and returns the new value, so this finds the count before the
    // test. From 0 the calls return 1, 0 and -1, and the cursor shows while the count is at least
    // 0. The last call brings the count back to where it began.
    int iBase = ShowCursor(TRUE) - 1;
    EXPECT_EQ(ShowCursor(FALSE), iBase);
    EXPECT_EQ(ShowCursor(FALSE), iBase - 1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), iBase - 1 >= 0 ? SDL_ENABLE : SDL_DISABLE);
    ShowCursor(TRUE);

    // SetCapture returns the window that held the capture before, here none.
    EXPECT_EQ(SetCapture(m_hMain), nullptr);
    EXPECT_EQ(GetCapture(), m_hMain);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);

    RECT tWindow;
    GetWindowRect(m_hMain, &tWindow);
    ASSERT_TRUE(ClipCursor(&tWindow));
    RECT tClip;
    ASSERT_TRUE(GetClipCursor(&tClip));
    EXPECT_EQ(tClip.right, tWindow.right);
    const SDL_Rect* pRect = SDL_GetWindowMouseRect(Win32GetSdlWindow(m_hMain));
    ASSERT_NE(pRect, nullptr);
    // The clip covers the whole window in screen coordinates, frame included, while SDL confines
    // the mouse to a rectangle inside its own window. The part that remains is the 800 wide client
    // area.
    EXPECT_EQ(pRect->w, 800);
    ClipCursor(nullptr);
    EXPECT_EQ(SDL_GetWindowMouseRect(Win32GetSdlWindow(m_hMain)), nullptr);

    // A destroyed window must not stay the capture owner, or GetCapture would return a dead
    // handle.
    SetCapture(m_hMain);
    DestroyWindow(m_hMain);
    EXPECT_EQ(GetCapture(), nullptr);
    m_hMain = nullptr;
}

TEST_F(Win32User, DisplaySettingsMatchTheScreen)
{
    DEVMODEA tMode = {};
    tMode.dmSize = sizeof(tMode);
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &tMode));
    EXPECT_EQ(tMode.dmSize, sizeof(tMode));
    EXPECT_GT(tMode.dmPelsWidth, 0u);
    EXPECT_EQ(static_cast<int>(tMode.dmPelsWidth), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(static_cast<int>(tMode.dmPelsHeight), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_TRUE(tMode.dmBitsPerPel == 16 || tMode.dmBitsPerPel == 32) << tMode.dmBitsPerPel;
    // Modes are numbered from 0, and a false result ends the enumeration; this index lies far
    // beyond the list.
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 100000, &tMode));
}

// Without a display SDL falls back on drivers that show nothing: the window is refused, with a
// line that says why, unless such a driver was asked for by name.
TEST(Win32UserNoDisplay, FallbackDriversAreRefusedUnlessAsked)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The environment is changed in the child process, so other tests keep theirs. The child
    // reports through its exit code, and the text is matched against what it wrote to standard
    // error.
    EXPECT_EXIT(
        {
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            HWND hWnd = CreateWindowExA(0, "STATIC", "The game", WS_POPUP, 0, 0, 10, 10, nullptr,
                                        nullptr, nullptr, nullptr);
            exit(hWnd == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "The game needs a display to open its window");
    // Naming the driver is what makes the difference: the displays are just as absent, yet the
    // window must now be made. The empty pattern accepts whatever is printed.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            HWND hWnd = CreateWindowExA(0, "STATIC", "The game", WS_POPUP, 0, 0, 10, 10, nullptr,
                                        nullptr, nullptr, nullptr);
            exit(hWnd != nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Without a display the window cannot be made, and the caller sees NULL, not a crash.
TEST(Win32UserNoDisplay, CreateWindowFailsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("DISPLAY", ":nowhere", 1);
            unsetenv("WAYLAND_DISPLAY");
            DEVMODEA tMode = {};
            bool bMode = EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &tMode);
            HWND hWnd = CreateWindowExA(0, "STATIC", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                        nullptr, nullptr);
            exit(hWnd == nullptr && !bMode && GetSystemMetrics(SM_CXSCREEN) == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// m_iLParam has the layout of a key message's lParam: scan code from bit 16, extended flag in bit
// 24.
struct sKeyNameCase
{
    LONG m_iLParam;
    const char* m_pName;
};

TEST(Win32UserKeys, KeyNamesFollowScanCodeAndExtendedBit)
{
    // Pairs such as 0x001D0001 and 0x011D0001 differ in bit 24 alone and give "Ctrl" and "Right
    // Ctrl". The last row is a release of A: bits 30 and 31 must not change the name.
    const sKeyNameCase k_aCases[] = {
        {0x001E0001, "A"},          {0x001D0001, "Ctrl"},
        {0x011D0001, "Right Ctrl"}, {0x001C0001, "Enter"},
        {0x011C0001, "Num Enter"},  {0x01480001, "Up"},
        {0x00480001, "Num 8"},      {0x003B0001, "F1"},
        {0x00390001, "Space"},      {static_cast<LONG>(0xC01E0001u), "A"},
    };
    for (const sKeyNameCase& rCase : k_aCases)
    {
        SCOPED_TRACE(rCase.m_pName);
        char aName[128] = "Nothing";
        // The result is the length without the closing zero.
        EXPECT_EQ(GetKeyNameTextA(rCase.m_iLParam, aName, sizeof(aName)),
                  static_cast<int>(strlen(rCase.m_pName)));
        EXPECT_STREQ(aName, rCase.m_pName);
    }
    char aName[128] = "Nothing";
    EXPECT_EQ(GetKeyNameTextA(0x00000001, aName, sizeof(aName)), 0);
    EXPECT_STREQ(aName, "Nothing"); // unknown keys leave the caller's text
    char aShort[4];
    // Four bytes hold three characters and the zero, so "Right Ctrl" is cut to "Rig" and the
    // returned length is that of the cut text.
    EXPECT_EQ(GetKeyNameTextA(0x011D0001, aShort, sizeof(aShort)), 3);
    EXPECT_STREQ(aShort, "Rig");
}

// Needs no window. The environment belongs to the whole process, so the variables these tests
// change are saved first and put back afterwards.
class Win32UserShell : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* pName : {"XDG_DATA_HOME", "HOME", "QUORVEL_UI_LANGUAGE"})
        {
            const char* pValue = getenv(pName);
            // Whether the variable was set is kept apart from its value, because unset and empty
            // must be restored differently. The value is copied into a string, as a later setenv
            // may invalidate the pointer from getenv.
            m_aSaved.push_back({pName, pValue != nullptr, pValue != nullptr ? pValue : ""});
        }
    }
    void TearDown() override
    {
        for (const sSaved& rSaved : m_aSaved)
        {
            if (rSaved.m_bSet)
                setenv(rSaved.m_sName.c_str(), rSaved.m_sValue.c_str(), 1);
            else
                unsetenv(rSaved.m_sName.c_str());
        }
    }
    // The path belongs to the caller and is freed with CoTaskMemFree, after it has been copied. A
    // null path becomes an empty string, and freeing null does nothing.
    static std::wstring Folder(REFKNOWNFOLDERID rId, HRESULT* pResult)
    {
        PWSTR pPath = nullptr;
        *pResult = SHGetKnownFolderPath(rId, 0, nullptr, &pPath);
        std::wstring sPath = pPath != nullptr ? pPath : L"";
        CoTaskMemFree(pPath);
        return sPath;
    }
    struct sSaved
    {
        std::string m_sName;
        bool m_bSet;
        std::string m_sValue;
    };
    std::vector<sSaved> m_aSaved;
};

TEST_F(Win32UserShell, KnownFoldersAreTheXdgDataHome)
{
    // Begins as a failure, so the S_OK checked below must have been written by the call.
    HRESULT iResult = E_FAIL;
    setenv("XDG_DATA_HOME", "/tmp/xdg-data/", 1);
    EXPECT_EQ(Folder(FOLDERID_SavedGames, &iResult), L"/tmp/xdg-data");
    EXPECT_EQ(iResult, S_OK);
    EXPECT_EQ(Folder(FOLDERID_LocalAppData, &iResult), L"/tmp/xdg-data");

    setenv("XDG_DATA_HOME", "relative", 1); // not absolute: ignored, as XDG says
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(Folder(FOLDERID_SavedGames, &iResult), L"/home/player/.local/share");

    // The real system's form: one separator between components, none at the end.
    struct sFormCase
    {
        const char* m_pXdg;
        const char* m_pHome;
        const wchar_t* m_pExpected;
    };
    // Runs of slashes shrink to one and trailing ones go, but a path of nothing but slashes keeps
    // one, as it would otherwise be empty. The last two rows show the same cleaning for HOME when
    // the relative XDG value is passed over.
    const sFormCase aForms[] = {
        {"/tmp//xdg-data///", "/home/player", L"/tmp/xdg-data"},
        {"/", "/home/player", L"/"},
        {"//", "/home/player", L"/"},
        {"relative", "/home/player/", L"/home/player/.local/share"},
        {"relative", "//home//player//", L"/home/player/.local/share"},
    };
    for (const sFormCase& rCase : aForms)
    {
        SCOPED_TRACE(std::string(rCase.m_pXdg) + " " + rCase.m_pHome);
        setenv("XDG_DATA_HOME", rCase.m_pXdg, 1);
        setenv("HOME", rCase.m_pHome, 1);
        EXPECT_EQ(Folder(FOLDERID_LocalAppData, &iResult), rCase.m_pExpected);
    }

    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    // Starts as a non-null pointer so that the check for null proves the failing call cleared it.
    PWSTR pPath = reinterpret_cast<PWSTR>(&iResult);
    EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_SavedGames, 0, nullptr, &pPath), E_FAIL);
    EXPECT_EQ(pPath, nullptr);

    const GUID tOther = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // HOME is set again so that a folder could be found; the failure can then come from the
    // unknown id alone.
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(SHGetKnownFolderPath(tOther, 0, nullptr, &pPath), E_INVALIDARG);
}

TEST_F(Win32UserShell, UiLanguageIsEnglishUnlessConfigured)
{
    unsetenv("QUORVEL_UI_LANGUAGE");
    // The low byte holds the primary language, 9 for English; the mask leaves out the regional
    // part above it.
    EXPECT_EQ(GetUserDefaultUILanguage() & 0xFF, 9);
    setenv("QUORVEL_UI_LANGUAGE", "12", 1);
    EXPECT_EQ(GetUserDefaultUILanguage() & 0xFF, 12);
    // A value that is not a number counts as not configured and gives English again.
    setenv("QUORVEL_UI_LANGUAGE", "junk", 1);
    EXPECT_EQ(GetUserDefaultUILanguage() & 0xFF, 9);
    RECT tRect;
    EXPECT_TRUE(SetRect(&tRect, 1, 2, 3, 4));
    // Each field gets its own decimal place, 1 + 20 + 300 + 4000, so two swapped fields would
    // change the sum.
    EXPECT_EQ(tRect.left + tRect.top * 10 + tRect.right * 100 + tRect.bottom * 1000, 4321);
}
} // namespace
