// Message queue and the translation of SDL window and mouse events into messages.
#include "user_state.h"

#include <algorithm>
#include <atomic>
#include <csignal>

namespace
{
// Runs one message queue for all windows, filled by posted messages and by SDL events.
// PeekMessageA drives it: it takes up a pending stop signal, searches the queue, then checks for a
// quit request, and only when both give nothing does it pump SDL, whose events are translated into
// the same queue, and search again. DispatchMessageA hands a message to its window's procedure,
// while SendMessageA calls the procedure at once, past the queue. Held buttons, the active window
// and the quit request live in the shared sUserState; the signal counter is a separate atomic
// because a handler writes it.
MSG MakeMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    MSG tMsg = {};
    tMsg.hwnd = hWnd;
    tMsg.message = uMsg;
    tMsg.wParam = wParam;
    tMsg.lParam = lParam;
    // Time and cursor position are those of the moment the message is made, not of the moment it
    // is read.
    tMsg.time = UserState().m_bVideo ? SDL_GetTicks() : 0;
    GetCursorPos(&tMsg.pt);
    return tMsg;
}

// Puts x in the low word and y in the high word, 16 bits each. Negative values survive as two's
// complement: (-5, 10) gives 0x000AFFFB, so a reader must take the words as signed.
LPARAM PackPoint(int iX, int iY)
{
    return static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(iX, iY)));
}

void PostSize(HWND hWnd, WPARAM uKind)
{
    int iWidth = 0;
    int iHeight = 0;
    UserClientSize(hWnd, &iWidth, &iHeight);
    UserPost(hWnd, WM_SIZE, uKind, uKind == SIZE_MINIMIZED ? 0 : PackPoint(iWidth, iHeight));
}

// The SDL window shows part of the client area: a new SDL size grows or shrinks the window
// rectangle by as much, and the program lays its children out again on WM_SIZE.
void TakeSdlSize(HWND hWnd, int iShownWidth, int iShownHeight)
{
    if (UserTakeAskedSize(hWnd, iShownWidth, iShownHeight))
        return; // the echo of a size this stand-in set
    const RECT tShown = UserShownRect(hWnd);
    // Only the difference is applied, because the window may be larger than its shown part: when
    // 800 shown pixels become 900, a window 1000 wide becomes 1100.
    const int iGrowX = iShownWidth - (tShown.right - tShown.left);
    const int iGrowY = iShownHeight - (tShown.bottom - tShown.top);
    if (iGrowX == 0 && iGrowY == 0)
        return; // our own SetWindowPos, already reported
    hWnd->m_iWidth += iGrowX;
    hWnd->m_iHeight += iGrowY;
    PostSize(hWnd, SIZE_RESTORED);
}

// SDL gives mouse positions in its window: the shown part of the client area.
LPARAM PackShownPoint(HWND hWnd, int iX, int iY)
{
    const RECT tShown = UserShownRect(hWnd);
    return PackPoint(iX + tShown.left, iY + tShown.top);
}

void TranslateWindowEvent(const SDL_WindowEvent& tEvent)
{
    HWND hWnd = UserWindowFromSdlId(tEvent.windowID);
    if (hWnd == nullptr)
        return;
    sUserState& rState = UserState();
    RECT tFrame = UserFrame(hWnd->m_uStyle);
    switch (tEvent.event)
    {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // Set at once, while the messages below still wait in the queue, so m_hActive can change
        // before the program hears of it.
        rState.m_hActive = hWnd;
        UserPost(hWnd, WM_ACTIVATEAPP, TRUE, 0);
        UserPost(hWnd, WM_NCACTIVATE, TRUE, 0);
        UserPost(hWnd, WM_ACTIVATE, WA_ACTIVE, 0);
        UserPost(hWnd, WM_SETFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Cleared only if it still names this window; if another window has gained the focus in
        // the meantime, its entry must stay.
        if (rState.m_hActive == hWnd)
            rState.m_hActive = nullptr;
        UserPost(hWnd, WM_NCACTIVATE, FALSE, 0);
        UserPost(hWnd, WM_ACTIVATE, WA_INACTIVE, 0);
        UserPost(hWnd, WM_ACTIVATEAPP, FALSE, 0);
        UserPost(hWnd, WM_KILLFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        PostSize(hWnd, SIZE_MINIMIZED);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        PostSize(hWnd, SIZE_MAXIMIZED);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        PostSize(hWnd, SIZE_RESTORED);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        TakeSdlSize(hWnd, tEvent.data1, tEvent.data2);
        break;
    case SDL_WINDOWEVENT_MOVED:
        // SDL gives the position of the shown part, so the frame and the shown part's offset are
        // taken off to reach the window's corner: position 208, frame 8 and offset 0 give 200.
        hWnd->m_iX = tEvent.data1 - tFrame.left - UserShownRect(hWnd).left;
        hWnd->m_iY = tEvent.data2 - tFrame.top - UserShownRect(hWnd).top;
        break;
    case SDL_WINDOWEVENT_CLOSE:
        UserPost(hWnd, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

void TranslateMotion(const SDL_MouseMotionEvent& tEvent)
{
    HWND hWnd = UserWindowFromSdlId(tEvent.windowID);
    if (hWnd != nullptr)
        UserPost(hWnd, WM_MOUSEMOVE, UserMouseKeyFlags(), PackShownPoint(hWnd, tEvent.x, tEvent.y));
}

void TranslateButton(const SDL_MouseButtonEvent& tEvent)
{
    HWND hWnd = UserWindowFromSdlId(tEvent.windowID);
    if (hWnd == nullptr)
        return;
    static const struct
    {
        Uint8 m_uButton;
        WPARAM m_uFlag;
        UINT m_uDown;
        UINT m_uUp;
        UINT m_uDouble;
    } k_aButtons[] = {
        {SDL_BUTTON_LEFT, MK_LBUTTON, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
        {SDL_BUTTON_RIGHT, MK_RBUTTON, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
        {SDL_BUTTON_MIDDLE, MK_MBUTTON, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK},
    };
    sUserState& rState = UserState();
    for (const auto& rButton : k_aButtons)
    {
        // A button without a row in the table, such as a side button, matches nothing and posts no
        // message.
        if (rButton.m_uButton != tEvent.button)
            continue;
        UINT uMsg = rButton.m_uUp;
        if (tEvent.state == SDL_PRESSED)
        {
            // The flag changes before the message is posted, so a down message carries its own
            // button in wParam and an up message no longer does.
            rState.m_uButtons |= rButton.m_uFlag;
            // Every second click of a series is a double click in a CS_DBLCLKS class.
            bool bDouble = (hWnd->m_uClassStyle & CS_DBLCLKS) && tEvent.clicks >= 2 &&
                           (tEvent.clicks % 2) == 0;
            // In a CS_DBLCLKS class, clicks 1 to 4 of a series give down, double, down, double.
            uMsg = bDouble ? rButton.m_uDouble : rButton.m_uDown;
        }
        else
        {
            rState.m_uButtons &= ~rButton.m_uFlag;
        }
        UserPost(hWnd, uMsg, UserMouseKeyFlags(), PackShownPoint(hWnd, tEvent.x, tEvent.y));
    }
}

// The wheel message carries screen coordinates, as with the real system.
void TranslateWheel(const SDL_MouseWheelEvent& tEvent)
{
    HWND hWnd = UserWindowFromSdlId(tEvent.windowID);
    if (hWnd == nullptr || tEvent.y == 0)
        return;
    int iDelta = tEvent.y * WHEEL_DELTA;
    // SDL reports flipped scrolling with the opposite sign; turning it back keeps one meaning for
    // the delta.
    if (tEvent.direction == SDL_MOUSEWHEEL_FLIPPED)
        iDelta = -iDelta;
    const RECT tShown = UserShownRect(hWnd);
    // The shown part's offset comes first, because ClientToScreen expects a point in the whole
    // client area.
    POINT tPoint = {tEvent.mouseX + tShown.left, tEvent.mouseY + tShown.top};
    ClientToScreen(hWnd, &tPoint);
    // Flags go in the low word and the delta in the high word: one notch of -120 is 0xFF88, so
    // with only Ctrl held the value is 0xFF880008.
    WPARAM wParam = static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(UserMouseKeyFlags(), iDelta)));
    UserPost(hWnd, WM_MOUSEWHEEL, wParam, PackPoint(tPoint.x, tPoint.y));
}

void TranslateEvent(const SDL_Event& tEvent)
{
    switch (tEvent.type)
    {
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(tEvent.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        UserTranslateKey(tEvent.key);
        break;
    case SDL_TEXTINPUT:
        UserTranslateText(tEvent.text);
        break;
    case SDL_MOUSEMOTION:
        TranslateMotion(tEvent.motion);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateButton(tEvent.button);
        break;
    case SDL_MOUSEWHEEL:
        TranslateWheel(tEvent.wheel);
        break;
    default:
        break; // the quit event follows the close of the last window: WM_CLOSE did it
    }
}

void PumpSdlEvents()
{
    if (!UserState().m_bVideo)
        return;
    SDL_Event tEvent;
    // Empties SDL's queue in one go, so a single peek can add many messages; later peeks read
    // those before they pump again.
    while (SDL_PollEvent(&tEvent))
        TranslateEvent(tEvent);
}

// A window filter also accepts messages of child windows whose top-level window is hWnd. A null
// hWnd accepts all windows, and a range of 0 to 0 accepts all messages.
bool Matches(const MSG& tMsg, HWND hWnd, UINT uMin, UINT uMax)
{
    if (hWnd != nullptr && tMsg.hwnd != hWnd && UserTopLevel(tMsg.hwnd) != hWnd)
        return false;
    if (uMin == 0 && uMax == 0)
        return true;
    return tMsg.message >= uMin && tMsg.message <= uMax;
}

bool TakeQueued(LPMSG lpMsg, HWND hWnd, UINT uMin, UINT uMax, UINT uRemove)
{
    std::deque<MSG>& rQueue = UserState().m_aQueue;
    // Searches from the oldest message, so matching messages keep their order and those passed
    // over stay in the queue.
    for (auto it = rQueue.begin(); it != rQueue.end(); ++it)
    {
        if (!Matches(*it, hWnd, uMin, uMax))
            continue;
        *lpMsg = *it;
        // The erase invalidates the iterator, so the message is copied before it and the loop is
        // left right after it.
        if (uRemove & PM_REMOVE)
            rQueue.erase(it);
        return true;
    }
    return false;
}

// Raised by the stop signals' handler, taken by PeekMessageA. A lock-free atomic is safe to
// store from a handler.
std::atomic<int> s_iStopSignals{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnStopSignal(int)
{
    s_iStopSignals.fetch_add(1, std::memory_order_relaxed);
}

bool TakeQuit(LPMSG lpMsg, UINT uMin, UINT uMax, UINT uRemove)
{
    sUserState& rState = UserState();
    // The quit request is a flag, not a queued message: the message range applies to it, but the
    // window filter does not.
    if (!rState.m_bQuit || !((uMin == 0 && uMax == 0) || (uMin <= WM_QUIT && WM_QUIT <= uMax)))
        return false;
    *lpMsg = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(rState.m_iQuitCode), 0);
    // A peek without PM_REMOVE leaves the flag set, so the next peek reports the quit again.
    if (uRemove & PM_REMOVE)
        rState.m_bQuit = false;
    return true;
}
} // namespace

void UserWatchStopSignals(bool bWatch)
{
    struct sigaction tAction = {};
    sigemptyset(&tAction.sa_mask);
    tAction.sa_handler = bWatch ? OnStopSignal : SIG_DFL;
    // The first signal is the program's to answer; a second one, while the first waits, is not.
    tAction.sa_flags = bWatch ? SA_RESETHAND : 0;
    sigaction(SIGINT, &tAction, nullptr);
    sigaction(SIGTERM, &tAction, nullptr);
}

// A stop signal is a close of the first top-level window, as the window manager's close is; with
// no window left the loop is asked to end at once. The handler is not armed again: a further
// signal during the shutdown ends the process the default way.
void UserPostStopRequest()
{
    // Reads and clears in one step, so a signal that arrives in between is not lost; several
    // pending signals make one request.
    if (s_iStopSignals.exchange(0, std::memory_order_relaxed) == 0)
        return;
    for (const std::unique_ptr<HWND__>& p : UserState().m_aWindows)
    {
        if (p->m_hParent == nullptr)
        {
            UserPost(p.get(), WM_CLOSE, 0, 0);
            return;
        }
    }
    PostQuitMessage(0);
}

void UserPost(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    UserState().m_aQueue.push_back(MakeMessage(hWnd, uMsg, wParam, lParam));
}

void UserPostFront(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    UserState().m_aQueue.push_front(MakeMessage(hWnd, uMsg, wParam, lParam));
}

// Compares the exact handle, so messages of child windows stay. The kept messages hold their
// order.
void UserDropMessages(HWND hWnd)
{
    std::deque<MSG>& rQueue = UserState().m_aQueue;
    rQueue.erase(std::remove_if(rQueue.begin(), rQueue.end(),
                                [hWnd](const MSG& tMsg) { return tMsg.hwnd == hWnd; }),
                 rQueue.end());
}

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                         UINT wRemoveMsg)
{
    if (lpMsg == nullptr)
        return FALSE;
    // Done before the search, so the WM_CLOSE or the quit it causes can be returned by this same
    // call.
    UserPostStopRequest();
    // Posted messages first, then the quit request, then new input.
    if (TakeQueued(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg))
        return TRUE;
    if (TakeQuit(lpMsg, wMsgFilterMin, wMsgFilterMax, wRemoveMsg))
        return TRUE;
    PumpSdlEvents();
    return TakeQueued(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg) ? TRUE : FALSE;
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg)
{
    if (lpMsg == nullptr)
        return FALSE;
    switch (lpMsg->message)
    {
    case WM_KEYDOWN:
        // The character goes to the front of the queue, to be fetched by a later peek; *lpMsg
        // itself is not changed.
        UserTranslateCharFromKey(*lpMsg);
        return TRUE;
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg)
{
    // A window can be gone by the time its message is dispatched, so the handle is checked before
    // its procedure is called through it.
    if (lpMsg == nullptr || UserLiveWindow(lpMsg->hwnd) == nullptr)
        return 0;
    return lpMsg->hwnd->m_pProc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (UserLiveWindow(hWnd) == nullptr)
        return 0;
    return hWnd->m_pProc(hWnd, Msg, wParam, lParam);
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    // A null hWnd is let through, so a message can be queued that belongs to no window.
    if (hWnd != nullptr && UserLiveWindow(hWnd) == nullptr)
        return FALSE;
    UserPost(hWnd, Msg, wParam, lParam);
    return TRUE;
}

void WINAPI PostQuitMessage(int nExitCode)
{
    sUserState& rState = UserState();
    // Sets a flag only: a second call just replaces the exit code, and matching messages already
    // queued are still returned first.
    rState.m_bQuit = true;
    rState.m_iQuitCode = nExitCode;
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    switch (Msg)
    {
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_NCACTIVATE:
        return TRUE;
    case WM_SYSKEYDOWN:
        // Bit 29 is the context bit, set while Alt is held. Alt+F4 goes on as WM_SYSCOMMAND, then
        // WM_CLOSE, then DestroyWindow, so a window procedure can step in at each stage.
        if (wParam == VK_F4 && (lParam & (1L << 29)))
            PostMessageA(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        // Windows reserves the low four bits of the command for itself, so they are masked off
        // before the comparison.
        switch (wParam & 0xFFF0)
        {
        case SC_CLOSE:
            PostMessageA(hWnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(hWnd, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(hWnd, SW_SHOWMAXIMIZED);
            break;
        case SC_RESTORE:
            ShowWindow(hWnd, SW_RESTORE);
            break;
        default:
            break; // no screen saver or monitor power control here
        }
        return 0;
    default:
        return 0;
    }
}
