// Keyboard: SDL key events become key messages with the virtual-key code in wParam and,
// in lParam, the PC set-1 scan code (bits 16-23), the extended bit (24), the context bit
// (29, Alt held on a system key), the previous state (30) and the transition (31).
// Saved control files hold these lParam values, so the numbers must match a PC's.
#include "user_state.h"

#include <cstring>

namespace
{
// Turns SDL key and text events into queued Win32 messages, and names keys from their lParam. One
// table ties an SDL key to its scan code, virtual key and name; UserTranslateKey searches it by
// SDL code, GetKeyNameTextA by scan code and extended bit. The shared m_abKeyDown records held
// keys and supplies the Alt, Ctrl and Shift state, so key events must be translated in order,
// before the mouse flags or text that rely on them. Printable characters come through
// UserTranslateText, control characters through UserTranslateCharFromKey when the program
// translates a key-down message.
struct sKeyInfo
{
    SDL_Scancode m_eSdl;
    BYTE m_uScan;       // set-1 make code
    bool m_bExtended;   // E0 prefix
    BYTE m_uVk;         // virtual key; numeric-pad keys give their navigation key here
    BYTE m_uVkNumLock;  // virtual key when Num Lock is on (numeric pad), else 0
    const char* m_pName;
};

// Row order matters where two rows share a scan code and extended flag: FindKeyByScan takes the
// first, so 0x2B finds the SDL_SCANCODE_BACKSLASH row. Elsewhere the flag tells the keys apart, as
// with Enter and Num Enter, both 0x1C.
constexpr sKeyInfo k_aKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, false, VK_ESCAPE, 0, "Esc"},
    {SDL_SCANCODE_1, 0x02, false, '1', 0, "1"},
    {SDL_SCANCODE_2, 0x03, false, '2', 0, "2"},
    {SDL_SCANCODE_3, 0x04, false, '3', 0, "3"},
    {SDL_SCANCODE_4, 0x05, false, '4', 0, "4"},
    {SDL_SCANCODE_5, 0x06, false, '5', 0, "5"},
    {SDL_SCANCODE_6, 0x07, false, '6', 0, "6"},
    {SDL_SCANCODE_7, 0x08, false, '7', 0, "7"},
    {SDL_SCANCODE_8, 0x09, false, '8', 0, "8"},
    {SDL_SCANCODE_9, 0x0A, false, '9', 0, "9"},
    {SDL_SCANCODE_0, 0x0B, false, '0', 0, "0"},
    {SDL_SCANCODE_MINUS, 0x0C, false, VK_OEM_MINUS, 0, "-"},
    {SDL_SCANCODE_EQUALS, 0x0D, false, VK_OEM_PLUS, 0, "="},
    {SDL_SCANCODE_BACKSPACE, 0x0E, false, VK_BACK, 0, "Backspace"},
    {SDL_SCANCODE_TAB, 0x0F, false, VK_TAB, 0, "Tab"},
    {SDL_SCANCODE_Q, 0x10, false, 'Q', 0, "Q"},
    {SDL_SCANCODE_W, 0x11, false, 'W', 0, "W"},
    {SDL_SCANCODE_E, 0x12, false, 'E', 0, "E"},
    {SDL_SCANCODE_R, 0x13, false, 'R', 0, "R"},
    {SDL_SCANCODE_T, 0x14, false, 'T', 0, "T"},
    {SDL_SCANCODE_Y, 0x15, false, 'Y', 0, "Y"},
    {SDL_SCANCODE_U, 0x16, false, 'U', 0, "U"},
    {SDL_SCANCODE_I, 0x17, false, 'I', 0, "I"},
    {SDL_SCANCODE_O, 0x18, false, 'O', 0, "O"},
    {SDL_SCANCODE_P, 0x19, false, 'P', 0, "P"},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, false, VK_OEM_4, 0, "["},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, false, VK_OEM_6, 0, "]"},
    {SDL_SCANCODE_RETURN, 0x1C, false, VK_RETURN, 0, "Enter"},
    {SDL_SCANCODE_LCTRL, 0x1D, false, VK_CONTROL, 0, "Ctrl"},
    {SDL_SCANCODE_A, 0x1E, false, 'A', 0, "A"},
    {SDL_SCANCODE_S, 0x1F, false, 'S', 0, "S"},
    {SDL_SCANCODE_D, 0x20, false, 'D', 0, "D"},
    {SDL_SCANCODE_F, 0x21, false, 'F', 0, "F"},
    {SDL_SCANCODE_G, 0x22, false, 'G', 0, "G"},
    {SDL_SCANCODE_H, 0x23, false, 'H', 0, "H"},
    {SDL_SCANCODE_J, 0x24, false, 'J', 0, "J"},
    {SDL_SCANCODE_K, 0x25, false, 'K', 0, "K"},
    {SDL_SCANCODE_L, 0x26, false, 'L', 0, "L"},
    {SDL_SCANCODE_SEMICOLON, 0x27, false, VK_OEM_1, 0, ";"},
    {SDL_SCANCODE_APOSTROPHE, 0x28, false, VK_OEM_7, 0, "'"},
    {SDL_SCANCODE_GRAVE, 0x29, false, VK_OEM_3, 0, "`"},
    {SDL_SCANCODE_LSHIFT, 0x2A, false, VK_SHIFT, 0, "Shift"},
    {SDL_SCANCODE_BACKSLASH, 0x2B, false, VK_OEM_5, 0, "\\"},
    {SDL_SCANCODE_NONUSHASH, 0x2B, false, VK_OEM_5, 0, "\\"},
    {SDL_SCANCODE_Z, 0x2C, false, 'Z', 0, "Z"},
    {SDL_SCANCODE_X, 0x2D, false, 'X', 0, "X"},
    {SDL_SCANCODE_C, 0x2E, false, 'C', 0, "C"},
    {SDL_SCANCODE_V, 0x2F, false, 'V', 0, "V"},
    {SDL_SCANCODE_B, 0x30, false, 'B', 0, "B"},
    {SDL_SCANCODE_N, 0x31, false, 'N', 0, "N"},
    {SDL_SCANCODE_M, 0x32, false, 'M', 0, "M"},
    {SDL_SCANCODE_COMMA, 0x33, false, VK_OEM_COMMA, 0, ","},
    {SDL_SCANCODE_PERIOD, 0x34, false, VK_OEM_PERIOD, 0, "."},
    {SDL_SCANCODE_SLASH, 0x35, false, VK_OEM_2, 0, "/"},
    {SDL_SCANCODE_RSHIFT, 0x36, false, VK_SHIFT, 0, "Right Shift"},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, false, VK_MULTIPLY, 0, "Num *"},
    {SDL_SCANCODE_LALT, 0x38, false, VK_MENU, 0, "Alt"},
    {SDL_SCANCODE_SPACE, 0x39, false, VK_SPACE, 0, "Space"},
    {SDL_SCANCODE_CAPSLOCK, 0x3A, false, VK_CAPITAL, 0, "Caps Lock"},
    {SDL_SCANCODE_F1, 0x3B, false, VK_F1, 0, "F1"},
    {SDL_SCANCODE_F2, 0x3C, false, VK_F2, 0, "F2"},
    {SDL_SCANCODE_F3, 0x3D, false, VK_F3, 0, "F3"},
    {SDL_SCANCODE_F4, 0x3E, false, VK_F4, 0, "F4"},
    {SDL_SCANCODE_F5, 0x3F, false, VK_F5, 0, "F5"},
    {SDL_SCANCODE_F6, 0x40, false, VK_F6, 0, "F6"},
    {SDL_SCANCODE_F7, 0x41, false, VK_F7, 0, "F7"},
    {SDL_SCANCODE_F8, 0x42, false, VK_F8, 0, "F8"},
    {SDL_SCANCODE_F9, 0x43, false, VK_F9, 0, "F9"},
    {SDL_SCANCODE_F10, 0x44, false, VK_F10, 0, "F10"},
    // A PC reports Pause as 0x45 and Num Lock as extended 0x45.
    {SDL_SCANCODE_PAUSE, 0x45, false, VK_PAUSE, 0, "Pause"},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, true, VK_NUMLOCK, 0, "Num Lock"},
    {SDL_SCANCODE_SCROLLLOCK, 0x46, false, VK_SCROLL, 0, "Scroll Lock"},
    {SDL_SCANCODE_KP_7, 0x47, false, VK_HOME, VK_NUMPAD7, "Num 7"},
    {SDL_SCANCODE_KP_8, 0x48, false, VK_UP, VK_NUMPAD8, "Num 8"},
    {SDL_SCANCODE_KP_9, 0x49, false, VK_PRIOR, VK_NUMPAD9, "Num 9"},
    {SDL_SCANCODE_KP_MINUS, 0x4A, false, VK_SUBTRACT, 0, "Num -"},
    {SDL_SCANCODE_KP_4, 0x4B, false, VK_LEFT, VK_NUMPAD4, "Num 4"},
    {SDL_SCANCODE_KP_5, 0x4C, false, VK_CLEAR, VK_NUMPAD5, "Num 5"},
    {SDL_SCANCODE_KP_6, 0x4D, false, VK_RIGHT, VK_NUMPAD6, "Num 6"},
    {SDL_SCANCODE_KP_PLUS, 0x4E, false, VK_ADD, 0, "Num +"},
    {SDL_SCANCODE_KP_1, 0x4F, false, VK_END, VK_NUMPAD1, "Num 1"},
    {SDL_SCANCODE_KP_2, 0x50, false, VK_DOWN, VK_NUMPAD2, "Num 2"},
    {SDL_SCANCODE_KP_3, 0x51, false, VK_NEXT, VK_NUMPAD3, "Num 3"},
    {SDL_SCANCODE_KP_0, 0x52, false, VK_INSERT, VK_NUMPAD0, "Num 0"},
    {SDL_SCANCODE_KP_PERIOD, 0x53, false, VK_DELETE, VK_DECIMAL, "Num Del"},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false, VK_OEM_102, 0, "\\"},
    {SDL_SCANCODE_F11, 0x57, false, VK_F11, 0, "F11"},
    {SDL_SCANCODE_F12, 0x58, false, VK_F12, 0, "F12"},
    {SDL_SCANCODE_KP_EQUALS, 0x59, false, VK_OEM_PLUS, 0, "Num ="},
    {SDL_SCANCODE_F13, 0x64, false, VK_F13, 0, "F13"},
    {SDL_SCANCODE_F14, 0x65, false, VK_F14, 0, "F14"},
    {SDL_SCANCODE_F15, 0x66, false, VK_F15, 0, "F15"},
    {SDL_SCANCODE_INTERNATIONAL1, 0x73, false, VK_OEM_102, 0, "Ro"},
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D, false, VK_OEM_5, 0, "Yen"},
    {SDL_SCANCODE_AUDIOPREV, 0x10, true, VK_MEDIA_PREV_TRACK, 0, "Previous Track"},
    {SDL_SCANCODE_AUDIONEXT, 0x19, true, VK_MEDIA_NEXT_TRACK, 0, "Next Track"},
    {SDL_SCANCODE_KP_ENTER, 0x1C, true, VK_RETURN, 0, "Num Enter"},
    {SDL_SCANCODE_RCTRL, 0x1D, true, VK_CONTROL, 0, "Right Ctrl"},
    {SDL_SCANCODE_MUTE, 0x20, true, VK_VOLUME_MUTE, 0, "Mute"},
    {SDL_SCANCODE_AUDIOPLAY, 0x22, true, VK_MEDIA_PLAY_PAUSE, 0, "Play/Pause"},
    {SDL_SCANCODE_AUDIOSTOP, 0x24, true, VK_MEDIA_STOP, 0, "Stop"},
    {SDL_SCANCODE_VOLUMEDOWN, 0x2E, true, VK_VOLUME_DOWN, 0, "Volume Down"},
    {SDL_SCANCODE_VOLUMEUP, 0x30, true, VK_VOLUME_UP, 0, "Volume Up"},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, true, VK_DIVIDE, 0, "Num /"},
    {SDL_SCANCODE_PRINTSCREEN, 0x37, true, VK_SNAPSHOT, 0, "Prnt Scrn"},
    {SDL_SCANCODE_RALT, 0x38, true, VK_MENU, 0, "Right Alt"},
    {SDL_SCANCODE_HOME, 0x47, true, VK_HOME, 0, "Home"},
    {SDL_SCANCODE_UP, 0x48, true, VK_UP, 0, "Up"},
    {SDL_SCANCODE_PAGEUP, 0x49, true, VK_PRIOR, 0, "Page Up"},
    {SDL_SCANCODE_LEFT, 0x4B, true, VK_LEFT, 0, "Left"},
    {SDL_SCANCODE_RIGHT, 0x4D, true, VK_RIGHT, 0, "Right"},
    {SDL_SCANCODE_END, 0x4F, true, VK_END, 0, "End"},
    {SDL_SCANCODE_DOWN, 0x50, true, VK_DOWN, 0, "Down"},
    {SDL_SCANCODE_PAGEDOWN, 0x51, true, VK_NEXT, 0, "Page Down"},
    {SDL_SCANCODE_INSERT, 0x52, true, VK_INSERT, 0, "Insert"},
    {SDL_SCANCODE_DELETE, 0x53, true, VK_DELETE, 0, "Delete"},
    {SDL_SCANCODE_LGUI, 0x5B, true, VK_LWIN, 0, "Left Windows"},
    {SDL_SCANCODE_RGUI, 0x5C, true, VK_RWIN, 0, "Right Windows"},
    {SDL_SCANCODE_APPLICATION, 0x5D, true, VK_APPS, 0, "Application"},
};

// Null means the key has no row; UserTranslateKey then drops the event without recording the key
// as held.
const sKeyInfo* FindKey(SDL_Scancode eCode)
{
    for (const sKeyInfo& rKey : k_aKeys)
    {
        if (rKey.m_eSdl == eCode)
            return &rKey;
    }
    return nullptr;
}

// The extended flag is part of the match: 0x47 without it is Num 7, with it Home.
const sKeyInfo* FindKeyByScan(BYTE uScan, bool bExtended)
{
    for (const sKeyInfo& rKey : k_aKeys)
    {
        if (rKey.m_uScan == uScan && rKey.m_bExtended == bExtended)
            return &rKey;
    }
    return nullptr;
}

// Indexes the table without a range check, so m_abKeyDown must be sized beyond the highest SDL
// scancode used here.
bool IsDown(SDL_Scancode eA, SDL_Scancode eB)
{
    const std::vector<bool>& rDown = UserState().m_abKeyDown;
    return rDown[eA] || rDown[eB];
}

bool AltHeld()
{
    return IsDown(SDL_SCANCODE_LALT, SDL_SCANCODE_RALT);
}

bool CtrlHeld()
{
    return IsDown(SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL);
}

// Packs the key into the lParam layout given at the top. Home (0x47, extended) pressed afresh
// without Alt gives 1 | 0x00470000 | 0x01000000 = 0x01470001; its release adds bits 30 and 31 and
// gives 0xC1470001.
LPARAM KeyLParam(const sKeyInfo& rKey, bool bDown, bool bWasDown, bool bContext)
{
    DWORD uValue = 1;  // repeat count
    uValue |= static_cast<DWORD>(rKey.m_uScan) << 16;
    if (rKey.m_bExtended)
        uValue |= 1u << 24;
    if (bContext)
        uValue |= 1u << 29;
    // A release implies that the key was down, so bit 30 is set for it whatever bWasDown says.
    if (bWasDown || !bDown)
        uValue |= 1u << 30;
    if (!bDown)
        uValue |= 1u << 31;
    // Going through int32_t extends the sign where LPARAM is wider than 32 bits; a direct cast of
    // the DWORD would leave a positive number there.
    return static_cast<LPARAM>(static_cast<int32_t>(uValue));  // key-up values are negative
}

// Windows-1252 for the characters an 8-bit window can receive; others become '?'.
bool NextCodePoint(const char*& rpText, uint32_t* pCode)
{
    // Unsigned bytes are needed for the comparisons below: as signed char, 0xE2 would be negative
    // and fail the test against 0xC0.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(rpText);
    if (*p == 0)
        return false;
    int iMore = 0;
    uint32_t uCode = *p;
    // The lead byte tells how many bytes follow and holds the top bits. For the euro sign, E2 82
    // AC: 0xE2 & 0x0F = 2 with two to follow, then (2 << 6) | 0x02 = 0x82, then (0x82 << 6) | 0x2C
    // = 0x20AC.
    if (uCode >= 0xF0)
    {
        uCode &= 0x07;
        iMore = 3;
    }
    else if (uCode >= 0xE0)
    {
        uCode &= 0x0F;
        iMore = 2;
    }
    else if (uCode >= 0xC0)
    {
        uCode &= 0x1F;
        iMore = 1;
    }
    ++p;
    // Stops at the first byte that is not a continuation byte, the closing zero included, so a
    // sequence cut short does not run past the end of the text; it comes out as a single '?'.
    for (; iMore > 0 && (*p & 0xC0) == 0x80; --iMore, ++p)
        uCode = (uCode << 6) | (*p & 0x3F);
    rpText = reinterpret_cast<const char*>(p);
    *pCode = iMore == 0 ? uCode : '?';
    return true;
}
}

WPARAM UserMouseKeyFlags()
{
    // TranslateButton keeps m_uButtons as MK_ flags already, so Shift and Ctrl only have to be
    // added.
    WPARAM uFlags = UserState().m_uButtons;
    if (IsDown(SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT))
        uFlags |= MK_SHIFT;
    if (CtrlHeld())
        uFlags |= MK_CONTROL;
    return uFlags;
}

// Updates the held-key table, chooses between system and ordinary message, and posts it. The order
// of steps counts: the previous state is read before the table changes, the system-key choice is
// made with this key marked as held, and the true state is stored before the window is checked.
void UserTranslateKey(const SDL_KeyboardEvent& tEvent)
{
    const sKeyInfo* pKey = FindKey(tEvent.keysym.scancode);
    if (pKey == nullptr)
        return;
    bool bDown = tEvent.state == SDL_PRESSED;
    std::vector<bool>& rDown = UserState().m_abKeyDown;
    // Auto-repeat comes as further presses; either the table or SDL's repeat flag shows that the
    // key was already down, which sets bit 30.
    bool bWasDown = rDown[pKey->m_eSdl] || tEvent.repeat != 0;
    // Releasing Alt thus still finds AltHeld() true and gives WM_SYSKEYUP; with the released state
    // stored first it would give WM_KEYUP.
    rDown[pKey->m_eSdl] = true;  // a key counts as held in its own up message
    // Alt alone (or with a key) and F10 are system keys; with Ctrl they are ordinary.
    bool bSystem = (AltHeld() || pKey->m_uVk == VK_F10) && !CtrlHeld();
    // F10 alone is a system key with bit 29 clear, while Alt+F4 has it set, which DefWindowProcA
    // checks before it closes a window.
    bool bContext = bSystem && AltHeld();
    rDown[pKey->m_eSdl] = bDown;
    HWND hWnd = UserWindowFromSdlId(tEvent.windowID);
    if (hWnd == nullptr)
        return;  // the key state is kept all the same

    BYTE uVk = pKey->m_uVk;
    // With Num Lock on, Num 7 gives VK_NUMPAD7 in place of VK_HOME; the scan code in lParam is
    // 0x47 either way.
    if (pKey->m_uVkNumLock != 0 && (tEvent.keysym.mod & KMOD_NUM))
        uVk = pKey->m_uVkNumLock;
    UINT uMsg = bDown ? (bSystem ? WM_SYSKEYDOWN : WM_KEYDOWN) : (bSystem ? WM_SYSKEYUP : WM_KEYUP);
    UserPost(hWnd, uMsg, uVk, KeyLParam(*pKey, bDown, bWasDown, bContext));
    // UserPost appends, so back() is the message just posted; nothing else may be queued between
    // these two lines. Bit 0 stands for Ctrl and bit 1 for Alt, both as they are after this event.
    UserState().m_aQueue.back().lPrivate = (CtrlHeld() ? 1u : 0u) | (AltHeld() ? 2u : 0u);
}

void UserTranslateText(const SDL_TextInputEvent& tEvent)
{
    // Only left Alt blocks text. Right Alt, which is AltGr on many layouts, lets its characters
    // through, and so does left Alt together with Ctrl.
    HWND hWnd = UserWindowFromSdlId(tEvent.windowID);
    // Left Alt with a letter is a system key, which gives no character.
    if (hWnd == nullptr || (UserState().m_abKeyDown[SDL_SCANCODE_LALT] && !CtrlHeld()))
        return;
    const char* pText = tEvent.text;
    uint32_t uCode = 0;
    // One SDL event may hold several characters; each becomes its own WM_CHAR, whose lParam is
    // just a repeat count of 1, with no scan code.
    while (NextCodePoint(pText, &uCode))
    {
        // Must come before the 0xFF limit, which would turn the euro into '?'. Codes 0xA0 to 0xFF
        // need no change, as they have the same numbers in Windows-1252.
        if (uCode == 0x20AC)
            uCode = 0x80;  // the euro sign of Windows-1252
        else if (uCode > 0xFF)
            uCode = '?';
        UserPost(hWnd, WM_CHAR, uCode, 1);
    }
}

// Control characters come from the key itself: SDL's text events carry printable text only.
// Ctrl is taken as it was when the key went down, not as it is now.
void UserTranslateCharFromKey(const MSG& tMsg)
{
    // Zero stands for no character, and nothing is posted then.
    WPARAM uChar = 0;
    switch (tMsg.wParam)
    {
    case VK_BACK:
        uChar = 0x08;
        break;
    case VK_TAB:
        uChar = 0x09;
        break;
    case VK_RETURN:
        uChar = 0x0D;
        break;
    case VK_ESCAPE:
        uChar = 0x1B;
        break;
    default:
        // The value 1 is Ctrl without Alt, as UserTranslateKey packed it, so Ctrl+C gives 'C' -
        // 'A' + 1 = 3 while Ctrl+Alt+C gives nothing here.
        if (tMsg.wParam >= 'A' && tMsg.wParam <= 'Z' && tMsg.lPrivate == 1)
            uChar = tMsg.wParam - 'A' + 1;
        break;
    }
    // Put at the front so that the character is read right after its key-down, ahead of messages
    // already waiting; at the back, quick typing could separate the two.
    if (uChar != 0)
        UserPostFront(tMsg.hwnd, WM_CHAR, uChar, tMsg.lParam);
}

// Only bits 16 to 24 of lParam count, so key-down and key-up values of one key give the same name:
// 0x01470001 and 0xC1470001 are both "Home", while 0x00470001 is "Num 7". An unknown key returns 0
// and leaves the buffer untouched.
int WINAPI GetKeyNameTextA(LONG lParam, LPSTR lpString, int cchSize)
{
    if (lpString == nullptr || cchSize <= 0)
        return 0;
    DWORD uValue = static_cast<DWORD>(lParam);
    // The BYTE cast keeps bits 16 to 23 and cuts off the extended bit above them, which is passed
    // separately.
    const sKeyInfo* pKey = FindKeyByScan(static_cast<BYTE>(uValue >> 16), (uValue >> 24) & 1);
    if (pKey == nullptr)
        return 0;
    size_t uLength = strlen(pKey->m_pName);
    // Leaves room for the closing zero: "Backspace" in a buffer of 5 becomes "Back", and the
    // result is 4.
    if (uLength >= static_cast<size_t>(cchSize))
        uLength = static_cast<size_t>(cchSize) - 1;
    memcpy(lpString, pKey->m_pName, uLength);
    lpString[uLength] = 0;
    return static_cast<int>(uLength);
}
