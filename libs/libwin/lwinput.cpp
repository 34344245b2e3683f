/*
 * Turns Win32 keyboard and mouse messages into sInputEvent records. Key messages go through
 * FillKey, which updates the held modifiers and stamps them on the event; mouse messages are
 * mapped against the render window's screen rectangle and then split into moves, buttons and
 * wheel. Both paths share one sInputState, so message order matters: a press takes the capture
 * that a release gives back, and a move is compared with the one before.
 */
#include "lwinput.h"

#include "windows.h"

namespace
{
struct sInputState
{
    bool m_bShift = false;
    bool m_bCtrl = false;
    bool m_bAlt = false;
    // -1 would need both 16-bit halves to be 65535, so the first real move counts as new.
    int32_t m_iLastX = -1;          // last packed mouse position
    int32_t m_iLastY = -1;
    bool m_bCaptured = false;
    bool m_bCursorShown = true;
};

sInputState& State()
{
    static sInputState s_tState;
    return s_tState;
}

bool IsRepeat(intptr_t iLParam)
{
    // Bit 30 of a key message's lParam is set when the key was already down before the message.
    return (static_cast<uint32_t>(iLParam) & (1u << 30)) != 0;
}

void FillKey(sInputEvent* pEvent, int32_t iType, intptr_t iLParam, bool bDown)
{
    pEvent->m_eType = iType;
    pEvent->m_eKey = lwScanCodeToKey(iLParam);
    // Needs m_eKey from the line above: the key decides whether a flag is recorded or the held
    // modifiers are returned.
    pEvent->m_eModifiers = lwUpdateKeyModifiers(pEvent->m_eKey, bDown);
    pEvent->m_iValue = static_cast<int32_t>(iLParam);
}

struct sMousePoint
{
    bool m_bInside;
    int32_t m_iX;   // packed
    int32_t m_iY;
};

// The wheel's lParam is a screen point; every other mouse message carries client coordinates.
sMousePoint MapMousePosition(HWND hWnd, uint32_t uMessage, intptr_t iLParam, const RECT& tRender)
{
    uint32_t uX = LOWORD(iLParam);
    uint32_t uY = HIWORD(iLParam);
    // The signed casts keep negative coordinates, which occur on a monitor left of or above the
    // primary one.
    POINT tScreen = {static_cast<int16_t>(uX), static_cast<int16_t>(uY)};
    if (uMessage != WM_MOUSEWHEEL)
        ClientToScreen(hWnd, &tScreen);
    sMousePoint tPoint;
    // All four edges count as inside.
    tPoint.m_bInside = tScreen.x >= tRender.left && tScreen.x <= tRender.right &&
                       tScreen.y >= tRender.top && tScreen.y <= tRender.bottom;
    // The high half carries the render window's size and the low half the raw message coordinate:
    // width 800 and x 100 give 800 * 65536 + 100 = 52428900. A negative coordinate stays in its 16
    // bits and does not disturb the size.
    tPoint.m_iX = static_cast<int32_t>((static_cast<uint32_t>(tRender.right - tRender.left) << 16) + uX);
    tPoint.m_iY = static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(tRender.bottom - tRender.top)) << 16) + uY);
    return tPoint;
}

// Taken from the message itself, not from the tracked key flags; wParam has no Alt bit, so mouse
// events do not report Alt.
int32_t MouseModifiers(uintptr_t uWParam)
{
    return ((uWParam & MK_SHIFT) ? E_KEYMODIFER::E_KEYMODIFER_SHIFT : 0) +
           ((uWParam & MK_CONTROL) ? E_KEYMODIFER::E_KEYMODIFER_CTRL : 0);
}

void ReleaseMouse()
{
    sInputState& rState = State();
    if (rState.m_bCaptured)
    {
        ReleaseCapture();
        rState.m_bCaptured = false;
    }
}

void FillMouse(sInputEvent* pEvent, int32_t iType, int32_t iKey, uintptr_t uWParam,
               const sMousePoint& tPoint)
{
    pEvent->m_eType = iType;
    pEvent->m_eKey = iKey;
    pEvent->m_eModifiers = MouseModifiers(uWParam);
    pEvent->m_iValue = tPoint.m_iX;
    pEvent->m_iY = tPoint.m_iY;
}

bool TranslateMove(HWND hWnd, uintptr_t uWParam, const sMousePoint& tPoint, sInputEvent* pEvent,
                   bool bFullScreen)
{
    sInputState& rState = State();
    // Windows can send a move although the mouse stayed still. Dropping it here keeps a cursor
    // hidden by pad input hidden. A resized render window changes the packed values, so the same
    // point then counts as a move.
    if (tPoint.m_iX == rState.m_iLastX && tPoint.m_iY == rState.m_iLastY)
        return false;
    lwSetCursorShown(true);
    rState.m_iLastX = tPoint.m_iX;
    rState.m_iLastY = tPoint.m_iY;
    // By now the cursor is shown and the position stored, so a move outside updates the state
    // without giving an event.
    if (!tPoint.m_bInside)
        return false;
    ClipCursorToWindow(hWnd, bFullScreen);
    FillMouse(pEvent, E_INPUTEVENT::E_INPUTEVENT_MOUSE_MOVE, E_KEYS::lkNULL, uWParam, tPoint);
    return true;
}
}

E_KEYMODIFER lwUpdateKeyModifiers(E_KEYS eKey, bool bDown)
{
    sInputState& rState = State();
    switch (eKey)
    {
    case E_KEYS::lkLCTRL:
    case E_KEYS::lkRCTRL:
        rState.m_bCtrl = bDown;
        return E_KEYMODIFER::E_KEYMODIFER_NONE;
    case E_KEYS::lkLSHIFT:
    case E_KEYS::lkRSHIFT:
        rState.m_bShift = bDown;
        return E_KEYMODIFER::E_KEYMODIFER_NONE;
    case E_KEYS::lkLALT:
    case E_KEYS::lkRALT:
        rState.m_bAlt = bDown;
        return E_KEYMODIFER::E_KEYMODIFER_NONE;
    default:
        return (rState.m_bShift ? E_KEYMODIFER::E_KEYMODIFER_SHIFT : 0) +
               (rState.m_bCtrl ? E_KEYMODIFER::E_KEYMODIFER_CTRL : 0) +
               (rState.m_bAlt ? E_KEYMODIFER::E_KEYMODIFER_ALT : 0);
    }
}

bool lwTranslateKeyMessage(uint32_t uMessage, uintptr_t uWParam, intptr_t iLParam,
                           sInputEvent* pEvent)
{
    switch (uMessage)
    {
    case WM_KEYDOWN:
        // A repeat leaves both the event and the modifier flags untouched.
        if (IsRepeat(iLParam))
            return false;
        FillKey(pEvent, E_INPUTEVENT::E_INPUTEVENT_KEY_DOWN, iLParam, true);
        pEvent->m_iY = static_cast<int32_t>(uWParam);
        return true;
    case WM_KEYUP:
        FillKey(pEvent, E_INPUTEVENT::E_INPUTEVENT_KEY_UP, iLParam, false);
        pEvent->m_iY = static_cast<int32_t>(uWParam);
        return true;
    case WM_SYSKEYDOWN:
        if (IsRepeat(iLParam))
            return false;
        FillKey(pEvent, E_INPUTEVENT::E_INPUTEVENT_KEY_DOWN, iLParam, true);
        // F10 also arrives as a system key without Alt, so the message type alone does not prove
        // that Alt is held. Alt's own key-down message has set the flag earlier.
        if (State().m_bAlt && uWParam == VK_F4)
            PostQuitMessage(0);
        return true;
    case WM_SYSKEYUP:
        FillKey(pEvent, E_INPUTEVENT::E_INPUTEVENT_KEY_UP, iLParam, false);
        return true;
    default:
        return false;   // characters are made by the window procedure itself
    }
}

bool lwTranslateMouseMessage(HWND__* hWnd, uint32_t uMessage, uintptr_t uWParam,
                             intptr_t iLParam, sInputEvent* pEvent, HWND__* hRender,
                             bool bFullScreen)
{
    switch (uMessage)
    {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
        break;
    default:
        return false;
    }
    // Starts at zero so that a failed GetWindowRect still leaves defined values.
    RECT tRender = {0, 0, 0, 0};
    GetWindowRect(hRender, &tRender);
    sMousePoint tPoint = MapMousePosition(hWnd, uMessage, iLParam, tRender);
    if (uMessage == WM_MOUSEMOVE)
        return TranslateMove(hWnd, uWParam, tPoint, pEvent, bFullScreen);

    lwSetCursorShown(true);
    bool bLeft = uMessage == WM_LBUTTONDOWN || uMessage == WM_LBUTTONUP;
    // Double-clicks and the wheel also get the right button here, but their branches set their own
    // key.
    int32_t iButton = bLeft ? E_KEYS::lkMOUSE_LEFTBUTTON : E_KEYS::lkMOUSE_RIGHTBUTTON;
    if (uMessage == WM_LBUTTONUP || uMessage == WM_RBUTTONUP)
    {
        // Runs before the inside test, so a drag that ends outside the render window still gives
        // the capture back.
        ReleaseMouse();
        if (tPoint.m_bInside)
            FillMouse(pEvent, E_INPUTEVENT::E_INPUTEVENT_MOUSE_BUTTONUP, iButton, uWParam, tPoint);
        return true;    // outside: an empty event
    }
    if (!tPoint.m_bInside)
        return false;
    switch (uMessage)
    {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        FillMouse(pEvent, E_INPUTEVENT::E_INPUTEVENT_MOUSE_BUTTONDOWN, iButton, uWParam, tPoint);
        // With the capture, the button-up message reaches hWnd even after the cursor has left the
        // window. The flag lets ReleaseMouse undo just this capture.
        SetCapture(hWnd);
        State().m_bCaptured = true;
        return true;
    // Windows sends this in place of the second button-down. No capture is taken, so ReleaseMouse
    // finds nothing to do at the button-up that follows.
    case WM_LBUTTONDBLCLK:
        FillMouse(pEvent, E_INPUTEVENT::E_INPUTEVENT_MOUSE_DOUBLE_CLICK,
                  E_KEYS::lkMOUSE_LEFTBUTTON, uWParam, tPoint);
        return true;
    default:    // WM_MOUSEWHEEL
        pEvent->m_eType = E_INPUTEVENT::E_INPUTEVENT_MOUSE_WHEELMOVE;
        pEvent->m_eKey = E_KEYS::lkMOUSE_WHEEL;
        pEvent->m_eModifiers = MouseModifiers(uWParam);
        // Only the direction survives: a delta of 120 gives 1, -120 gives 0.
        pEvent->m_iValue = GET_WHEEL_DELTA_WPARAM(uWParam) >= 0 ? 1 : 0;
        pEvent->m_iY = 0;
        return true;
    }
}

void ClipCursorToWindow(HWND__* hWnd, bool bFullScreen)
{
    if (!bFullScreen)
        return;
    RECT tRect;
    if (GetWindowRect(hWnd, &tRect))
        ClipCursor(&tRect);
}

bool lwIsCursorShown()
{
    return State().m_bCursorShown;
}

void lwSetCursorShown(bool bShown)
{
    sInputState& rState = State();
    // ShowCursor keeps a counter rather than a flag; two hides in a row would need two shows to
    // bring the cursor back.
    if (rState.m_bCursorShown == bShown)
        return;
    ShowCursor(bShown ? TRUE : FALSE);
    rState.m_bCursorShown = bShown;
}

void lwResetInputState()
{
    // The cursor and the capture are undone while the state still describes them. Replacing the
    // state first would lose the record of a hidden cursor or a held capture.
    lwSetCursorShown(true);
    ReleaseMouse();
    State() = sInputState();
}
