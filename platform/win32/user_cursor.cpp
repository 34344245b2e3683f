// Cursor visibility, clipping, position and mouse capture.
#include "user_state.h"

#include <algorithm>

// Holds the cursor's show count, clip rectangle and capture window in the shared sUserState and
// passes them on to SDL. The count, clip and capture are recorded whether or not m_bVideo is set,
// so they can be asked for even when SDL's mouse calls are skipped. UserApplyClip works out each
// window's confinement afresh from the stored screen rectangle, so a confinement set earlier is
// out of date once its window moves or changes size, until the function runs again.
int WINAPI ShowCursor(BOOL bShow)
{
    sUserState& rState = UserState();
    // The count nests: two hides from 0 give -2, and two shows are needed before the cursor is
    // visible again.
    rState.m_iCursorCount += bShow ? 1 : -1;
    if (rState.m_bVideo)
        SDL_ShowCursor(rState.m_iCursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return rState.m_iCursorCount;
}

// SDL confines the mouse per window: the screen rectangle is cut to the part of each window's
// client area its SDL window shows.
void UserApplyClip()
{
    sUserState& rState = UserState();
    for (const std::unique_ptr<HWND__>& p : rState.m_aWindows)
    {
        if (p->m_pSdl == nullptr)
            continue;
        if (!rState.m_bClip)
        {
            SDL_SetWindowMouseRect(p->m_pSdl, nullptr);
            continue;
        }
        const RECT tShown = UserShownRect(p.get());
        POINT tOrigin = UserClientOrigin(p.get());
        tOrigin.x += tShown.left;
        tOrigin.y += tShown.top;
        const int iWidth = tShown.right - tShown.left;
        const int iHeight = tShown.bottom - tShown.top;
        // Screen to window coordinates, clamped to the shown area: a clip from x 100 to 500, on a
        // window whose shown part starts at 300 and is 640 wide, gives max(0, -200) = 0 and
        // min(640, 200) = 200.
        int iLeft = std::max(0, static_cast<int>(rState.m_tClip.left - tOrigin.x));
        int iTop = std::max(0, static_cast<int>(rState.m_tClip.top - tOrigin.y));
        int iRight = std::min(iWidth, static_cast<int>(rState.m_tClip.right - tOrigin.x));
        int iBottom = std::min(iHeight, static_cast<int>(rState.m_tClip.bottom - tOrigin.y));
        // Without an overlap there is no rectangle to confine to, so this window is left free.
        if (iRight <= iLeft || iBottom <= iTop)
        {
            SDL_SetWindowMouseRect(p->m_pSdl, nullptr);
            continue;
        }
        SDL_Rect tRect = {iLeft, iTop, iRight - iLeft, iBottom - iTop};
        SDL_SetWindowMouseRect(p->m_pSdl, &tRect);
    }
}

BOOL WINAPI ClipCursor(const RECT* lpRect)
{
    sUserState& rState = UserState();
    // Null lifts the clip; the old m_tClip stays behind but is not read while m_bClip is false.
    rState.m_bClip = lpRect != nullptr;
    if (lpRect != nullptr)
        rState.m_tClip = *lpRect;
    UserApplyClip();
    return TRUE;
}

BOOL WINAPI GetClipCursor(LPRECT lpRect)
{
    if (lpRect == nullptr)
        return FALSE;
    sUserState& rState = UserState();
    if (rState.m_bClip)
        *lpRect = rState.m_tClip;
    else
        *lpRect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y)
{
    if (!UserState().m_bVideo)
        return FALSE;
    return SDL_WarpMouseGlobal(x, y) == 0 ? TRUE : FALSE;
}

BOOL WINAPI GetCursorPos(LPPOINT lpPoint)
{
    if (lpPoint == nullptr)
        return FALSE;
    *lpPoint = {0, 0};
    if (!UserState().m_bVideo)
        return FALSE;
    int iX = 0;
    int iY = 0;
    SDL_GetGlobalMouseState(&iX, &iY);
    *lpPoint = {iX, iY};
    return TRUE;
}

HWND WINAPI SetCapture(HWND hWnd)
{
    sUserState& rState = UserState();
    // Read before the field is overwritten, because the caller is handed the previous capture
    // window.
    HWND hPrevious = UserLiveWindow(rState.m_hCapture);
    rState.m_hCapture = UserLiveWindow(hWnd);
    // Capture may be refused by the host (no focus); messages still flow to the window.
    if (rState.m_bVideo && rState.m_hCapture != nullptr)
        SDL_CaptureMouse(SDL_TRUE);
    return hPrevious;
}

BOOL WINAPI ReleaseCapture(void)
{
    sUserState& rState = UserState();
    rState.m_hCapture = nullptr;
    if (rState.m_bVideo)
        SDL_CaptureMouse(SDL_FALSE);
    return TRUE;
}

HWND WINAPI GetCapture(void)
{
    return UserLiveWindow(UserState().m_hCapture);
}
