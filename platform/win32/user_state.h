#pragma once
// Shared state of the window and user half of the Win32 stand-in. Internal header.
#include "win32_user.h"

#include <SDL.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

struct sUserClass
{
    std::string m_sName;
    WNDPROC m_pProc = nullptr;
    UINT m_uStyle = 0;
    HINSTANCE m_hInstance = nullptr;
    bool m_bSystem = false;         // predefined ("STATIC"), never unregistered
};

// The record behind a window handle; the handle is its address.
struct HWND__
{
    std::string m_sClass;
    std::string m_sTitle;
    WNDPROC m_pProc = nullptr;
    UINT m_uClassStyle = 0;
    DWORD m_uStyle = 0;
    DWORD m_uExStyle = 0;
    HWND m_hParent = nullptr;
    int m_iX = 0;                   // window rectangle: screen for top-level windows,
    int m_iY = 0;                   // parent client coordinates for child windows
    int m_iWidth = 0;
    int m_iHeight = 0;
    SDL_Window* m_pSdl = nullptr;   // top-level windows only; owned
    uint32_t m_uSdlId = 0;
    // Sizes asked of the SDL window whose size events have not come back yet, oldest first: the
    // host reports each of them later, and such an echo is no resize by the user.
    std::deque<SDL_Point> m_aAskedSizes;
};

// An SDL window of a top-level window, with the GL contexts that hold it.
struct sUserSdlWindow
{
    SDL_Window* m_pSdl = nullptr;
    int m_iHolds = 0;
    bool m_bRetired = false;        // its window is destroyed; hidden until the last release
};

struct sUserState
{
    std::vector<sUserClass> m_aClasses;
    std::vector<std::unique_ptr<HWND__>> m_aWindows;
    std::vector<sUserSdlWindow> m_aSdlWindows;  // every SDL window this stand-in made
    std::deque<MSG> m_aQueue;
    bool m_bQuit = false;
    int m_iQuitCode = 0;
    bool m_bVideo = false;
    bool m_bVideoFailed = false;
    bool m_bNoDisplayReported = false;
    int m_iCursorCount = 0;         // shown while >= 0
    HWND m_hCapture = nullptr;
    HWND m_hActive = nullptr;
    bool m_bClip = false;
    RECT m_tClip = {0, 0, 0, 0};
    std::vector<bool> m_abKeyDown = std::vector<bool>(SDL_NUM_SCANCODES, false);
    WPARAM m_uButtons = 0;          // MK_LBUTTON, MK_RBUTTON, MK_MBUTTON held
};

sUserState& UserState();
bool UserInitVideo();               // false without a display (remembered)
HWND UserLiveWindow(HWND hWnd);     // hWnd when it is a live window, else null
HWND UserTopLevel(HWND hWnd);
HWND UserWindowFromSdlId(uint32_t uId);
RECT UserFrame(DWORD uStyle);       // frame thickness per side (left, top, right, bottom)
POINT UserClientOrigin(HWND hWnd);  // screen position of the client area's origin
void UserClientSize(HWND hWnd, int* pWidth, int* pHeight);
// True when an SDL size event only reports a size this stand-in asked for (taken off the list).
bool UserTakeAskedSize(HWND hWnd, int iWidth, int iHeight);
// The part of a top-level window's client area (client coordinates) its SDL window shows: what
// its visible child windows cover, or all of it without one. Nothing of the window system is
// drawn here (no frames, no background), so the SDL window is what the renderer fills: the
// render view's client area exactly, whatever margins the program leaves around it.
RECT UserShownRect(HWND hTop);
// While a top-level window exists, SIGINT and SIGTERM close it through the message loop: the
// handler only raises a flag, PeekMessageA posts WM_CLOSE. A second signal ends the process the
// default way.
void UserWatchStopSignals(bool bWatch);
void UserPostStopRequest();           // from PeekMessageA: WM_CLOSE once per signal
void UserPost(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
void UserPostFront(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
void UserDropMessages(HWND hWnd);

// SDL event translation, called while pumping.
void UserTranslateKey(const SDL_KeyboardEvent& tEvent);
void UserTranslateText(const SDL_TextInputEvent& tEvent);
WPARAM UserMouseKeyFlags();
void UserTranslateCharFromKey(const MSG& tMsg);
void UserApplyClip();
