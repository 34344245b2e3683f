// Window classes, windows and their geometry.
#include "user_state.h"
#include "win32_sdl.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

namespace
{
// Keeps the window classes, window records and geometry behind the Win32 calls and maps each
// top-level window onto one SDL window. Registered classes feed CreateWindowExA, which builds a
// record, gives a top-level window its SDL window, lists the record in UserState() and then sends
// WM_CREATE. Child windows exist only as records: creating, moving, showing or removing one
// recomputes the part of the client area shown and resizes the SDL window to it. Handles are
// record addresses, so entry points look them up in the list before reading them. Video starts
// with the first top-level window, and a failed start is remembered.
constexpr int k_THICK_FRAME = 8; // our choice of frame metrics
constexpr int k_CAPTION = 23;
// Only AdjustWindowRect adds the menu height; UserFrame knows nothing of menus.
constexpr int k_MENU = 20;
// Tries of a named X display, and the waits between them (doubling): about 1.6 s in all.
constexpr int k_X_TRIES = 8;
constexpr useconds_t k_X_FIRST_WAIT_MS = 25;
constexpr useconds_t k_X_LONGEST_WAIT_MS = 400;

// Class names compare without regard to case, and a null name matches nothing.
bool SameName(const std::string& sA, LPCSTR pB)
{
    return pB != nullptr && strcasecmp(sA.c_str(), pB) == 0;
}

// The first lookup seeds the list with the predefined STATIC class, so it is present before any
// program class is added. The returned pointer goes into the vector and is valid only until a
// class is registered or unregistered.
sUserClass* FindClass(LPCSTR pName)
{
    sUserState& rState = UserState();
    if (rState.m_aClasses.empty())
    {
        sUserClass tStatic;
        tStatic.m_sName = "STATIC";
        tStatic.m_pProc = DefWindowProcA;
        tStatic.m_bSystem = true;
        rState.m_aClasses.push_back(tStatic);
    }
    for (sUserClass& rClass : rState.m_aClasses)
    {
        if (SameName(rClass.m_sName, pName))
            return &rClass;
    }
    return nullptr;
}

// SDL reads these values when it creates a window or a context, so CreateSdlWindow has to call
// this before SDL_CreateWindow. Set later, they would not shape the pixel format of that window.
void SetGlAttributes()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// A window without both a full caption and a sizing frame becomes borderless: WS_POPUP with
// WS_VISIBLE gives OPENGL and BORDERLESS. ApplyStyle reuses the same decision when a style changes
// later.
Uint32 SdlFlags(DWORD uStyle)
{
    Uint32 uFlags = SDL_WINDOW_OPENGL;
    if (!(uStyle & WS_VISIBLE))
        uFlags |= SDL_WINDOW_HIDDEN;
    if (uStyle & WS_THICKFRAME)
        uFlags |= SDL_WINDOW_RESIZABLE;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so the whole mask is compared;
    // testing for nonzero would take a plain border for a caption.
    if ((uStyle & WS_CAPTION) != WS_CAPTION && !(uStyle & WS_THICKFRAME))
        uFlags |= SDL_WINDOW_BORDERLESS;
    return uFlags;
}

constexpr size_t k_MAX_ASKED_SIZES = 16; // a host that never answers must not grow the list

// Appends a size for UserTakeAskedSize to match against later size events. A repeat of the newest
// entry is skipped, since asking twice for the same size changes nothing the second time. At 16
// entries the oldest makes room.
void RememberAskedSize(HWND hWnd, int iWidth, int iHeight)
{
    if (!hWnd->m_aAskedSizes.empty() && hWnd->m_aAskedSizes.back().x == iWidth &&
        hWnd->m_aAskedSizes.back().y == iHeight)
        return;
    if (hWnd->m_aAskedSizes.size() == k_MAX_ASKED_SIZES)
        hWnd->m_aAskedSizes.pop_front();
    hWnd->m_aAskedSizes.push_back({iWidth, iHeight});
}

// Puts the SDL window on the part of the client area it shows.
void PlaceSdlWindow(HWND hWnd)
{
    if (hWnd == nullptr || hWnd->m_pSdl == nullptr)
        return;
    const RECT tShown = UserShownRect(hWnd);
    const POINT tOrigin = UserClientOrigin(hWnd);
    // A collapsed client area still yields a 1 by 1 window, because an SDL window cannot have a
    // zero size.
    const int iWidth = std::max<int>(tShown.right - tShown.left, 1);
    const int iHeight = std::max<int>(tShown.bottom - tShown.top, 1);
    int iOldWidth = 0;
    int iOldHeight = 0;
    // Only a real change is noted. An unchanged size brings no event back, and its leftover entry
    // would later swallow a genuine resize by the user to that size.
    SDL_GetWindowSize(hWnd->m_pSdl, &iOldWidth, &iOldHeight);
    if (iWidth != iOldWidth || iHeight != iOldHeight)
        RememberAskedSize(hWnd, iWidth, iHeight);
    SDL_SetWindowSize(hWnd->m_pSdl, iWidth, iHeight);
    SDL_SetWindowPosition(hWnd->m_pSdl, tOrigin.x + tShown.left, tOrigin.y + tShown.top);
}

// Runs before the record joins m_aWindows and before it can have children, so UserShownRect yields
// the whole client area here. On failure m_pSdl stays null; m_bVideoFailed tells the caller
// whether the video start was the reason.
bool CreateSdlWindow(HWND hWnd)
{
    if (!UserInitVideo())
        return false;
    SetGlAttributes();
    const RECT tShown = UserShownRect(hWnd);
    const POINT tOrigin = UserClientOrigin(hWnd);
    hWnd->m_pSdl =
        SDL_CreateWindow(hWnd->m_sTitle.c_str(), tOrigin.x + tShown.left, tOrigin.y + tShown.top,
                         std::max<int>(tShown.right - tShown.left, 1),
                         std::max<int>(tShown.bottom - tShown.top, 1), SdlFlags(hWnd->m_uStyle));
    if (hWnd->m_pSdl == nullptr)
        return false;
    hWnd->m_uSdlId = SDL_GetWindowID(hWnd->m_pSdl);
    // The size given at creation counts as asked for too, so an event reporting it is not taken
    // for a user's resize.
    RememberAskedSize(hWnd, std::max<int>(tShown.right - tShown.left, 1),
                      std::max<int>(tShown.bottom - tShown.top, 1));
    // The separate list entry carries the hold count, which may have to outlive the HWND__ record.
    sUserSdlWindow tEntry;
    tEntry.m_pSdl = hWnd->m_pSdl;
    UserState().m_aSdlWindows.push_back(tEntry);
    return true;
}

// Said once per process, on stderr as an unattended message box is: what follows is the
// program's own failure to start.
void ReportNoDisplay(const std::string& sTitle)
{
    sUserState& rState = UserState();
    if (rState.m_bNoDisplayReported)
        return;
    rState.m_bNoDisplayReported = true;
    fprintf(stderr,
            "%s needs a display to open its window, and none was found: set DISPLAY or "
            "WAYLAND_DISPLAY, or run it under xvfb-run.\n",
            sTitle.c_str());
}

// Xlib ends the process after its handler of a lost X server: the handler says so and ends it
// with code 1 at once, before exit handlers and destructors run into the dead connection (which
// aborted the process and left a crash report).
int OnDisplayLost(void*)
{
    const std::vector<std::unique_ptr<HWND__>>& rWindows = UserState().m_aWindows;
    // The first record in the list is the oldest window still alive; its title stands for the
    // program's name.
    const char* pTitle = rWindows.empty() ? "The program" : rWindows.front()->m_sTitle.c_str();
    fprintf(stderr, "%s lost its display (the X server went away) and ends.\n", pTitle);
    // _exit does not flush stdio buffers, so the message is pushed out first.
    fflush(stderr);
    _exit(1);
}

// SDL loads the X library itself; its already loaded copy is asked for the handler's setter.
void WatchDisplayLoss()
{
    // RTLD_NOLOAD yields a handle only if the library is already in the process and never loads a
    // second copy. Null means there is nothing to watch.
    void* pX11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (pX11 == nullptr)
        return;
    using tHandler = int (*)(void*);
    using tSetHandler = tHandler (*)(tHandler);
    auto pfnSet = reinterpret_cast<tSetHandler>(dlsym(pX11, "XSetIOErrorHandler"));
    if (pfnSet != nullptr)
        pfnSet(&OnDisplayLost);
    // This drops only the reference taken by dlopen above; SDL's own keeps the library loaded. The
    // handler itself lives in this program, so it stays valid.
    dlclose(pX11);
}

// Returns end() for a window not in the list. The iterator is good only until an entry is added or
// erased.
std::vector<sUserSdlWindow>::iterator FindSdlEntry(SDL_Window* pSdl)
{
    std::vector<sUserSdlWindow>& rList = UserState().m_aSdlWindows;
    return std::find_if(rList.begin(), rList.end(),
                        [pSdl](const sUserSdlWindow& rEntry) { return rEntry.m_pSdl == pSdl; });
}

// A held SDL window outlives its window, hidden, until the last hold goes.
void RetireSdlWindow(SDL_Window* pSdl)
{
    auto it = FindSdlEntry(pSdl);
    if (it != UserState().m_aSdlWindows.end() && it->m_iHolds > 0)
    {
        // Win32ReleaseSdlWindow looks for this mark and destroys the window when the count reaches
        // zero.
        it->m_bRetired = true;
        SDL_HideWindow(pSdl);
        return;
    }
    if (it != UserState().m_aSdlWindows.end())
        UserState().m_aSdlWindows.erase(it);
    SDL_DestroyWindow(pSdl);
}

// Decides in RemoveWindow whether the stop signals still need watching; child windows do not
// count.
bool HasTopLevelWindow()
{
    for (const std::unique_ptr<HWND__>& p : UserState().m_aWindows)
    {
        if (p->m_hParent == nullptr)
            return true;
    }
    return false;
}

// The drivers SDL falls back on without a display open no window anyone can see: they are
// used only when asked for by name.
bool IsDriverWanted(const char* pDriver)
{
    if (pDriver == nullptr)
        return false;
    if (strcasecmp(pDriver, "offscreen") != 0 && strcasecmp(pDriver, "dummy") != 0)
        return true;
    const char* pAsked = getenv("SDL_VIDEODRIVER");
    // A substring search, because the variable may hold a list of drivers: "x11,dummy" accepts
    // dummy as asked for.
    return pAsked != nullptr && strcasestr(pAsked, pDriver) != nullptr;
}

// A variable set to an empty string counts as not set.
bool Unset(const char* pVariable)
{
    const char* pValue = getenv(pVariable);
    return pValue == nullptr || pValue[0] == '\0';
}

// Forces the X driver for one attempt only. The hint is reset whether or not the start worked, so
// the last attempt in Win32StartSdlVideo is free to pick another driver.
bool StartVideoOnX()
{
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    const bool bStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return bStarted;
}

// Takes a window out without sending it any message. Queued messages, capture and activation are
// cleared first, because erasing the list entry frees the record and would leave them pointing at
// it. After the erase hWnd must not be read, which is why the parent is saved at the top.
void RemoveWindow(HWND hWnd)
{
    sUserState& rState = UserState();
    const HWND hParent = hWnd->m_hParent;
    UserDropMessages(hWnd);
    if (rState.m_hCapture == hWnd)
        rState.m_hCapture = nullptr;
    if (rState.m_hActive == hWnd)
        rState.m_hActive = nullptr;
    if (hWnd->m_pSdl != nullptr)
        RetireSdlWindow(hWnd->m_pSdl);
    auto it = std::find_if(rState.m_aWindows.begin(), rState.m_aWindows.end(),
                           [hWnd](const std::unique_ptr<HWND__>& p) { return p.get() == hWnd; });
    if (it != rState.m_aWindows.end())
        rState.m_aWindows.erase(it);
    // With the child gone the parent may show a different area, so its SDL window is fitted again.
    // If the parent is no longer live, null passes through both calls harmlessly.
    if (hParent != nullptr)
        PlaceSdlWindow(UserTopLevel(UserLiveWindow(hParent)));
    if (!HasTopLevelWindow())
        UserWatchStopSignals(false);
}

// Brings SDL's border and resizability in line with the stored style. Only SetWindowPos with
// SWP_FRAMECHANGED calls it; child windows have no SDL window and are left alone.
void ApplyStyle(HWND hWnd)
{
    if (hWnd->m_pSdl == nullptr)
        return;
    SDL_SetWindowBordered(
        hWnd->m_pSdl, (SdlFlags(hWnd->m_uStyle) & SDL_WINDOW_BORDERLESS) ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowResizable(hWnd->m_pSdl, (hWnd->m_uStyle & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
}
} // namespace

// The state is built on first use, so it does not depend on the initialisation order of other
// globals.
sUserState& UserState()
{
    static sUserState s_tState;
    return s_tState;
}

// The outcome is settled once: after success or failure later calls return the remembered answer
// without asking SDL again. A failure is therefore final for the process.
bool UserInitVideo()
{
    sUserState& rState = UserState();
    if (rState.m_bVideo)
        return true;
    if (rState.m_bVideoFailed)
        return false;
    // Nothing names a display: asked anyway, the Wayland library would print a line of its own
    // (no XDG_RUNTIME_DIR) before the program's one line saying what is needed.
    if (Unset("DISPLAY") && Unset("WAYLAND_DISPLAY") && Unset("XDG_RUNTIME_DIR") &&
        Unset("SDL_VIDEODRIVER"))
    {
        rState.m_bVideoFailed = true;
        return false;
    }
    if (!Win32StartSdlVideo())
    {
        rState.m_bVideoFailed = true;
        return false;
    }
    // A fallback driver that shows nothing is a failure unless it was asked for.
    if (!IsDriverWanted(SDL_GetCurrentVideoDriver()))
    {
        // Undoes the start that just succeeded, so no unseen fallback driver stays running behind
        // a reported failure.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        rState.m_bVideoFailed = true;
        return false;
    }
    rState.m_bVideo = true;
    // Carries the cursor count over to SDL, which could not be told before video ran: 0 or more
    // shows the cursor, -1 hides it.
    SDL_ShowCursor(rState.m_iCursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    if (strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0)
        WatchDisplayLoss();
    return true;
}

// Compares addresses only and never reads through hWnd, so a stale handle can be passed in.
// Callers must do this before touching any field.
HWND UserLiveWindow(HWND hWnd)
{
    if (hWnd == nullptr)
        return nullptr;
    for (const std::unique_ptr<HWND__>& p : UserState().m_aWindows)
    {
        if (p.get() == hWnd)
            return hWnd;
    }
    return nullptr;
}

// Climbs the parent links to the root. Null gives null, so it can be chained after UserLiveWindow.
// The handle is dereferenced and must be live otherwise.
HWND UserTopLevel(HWND hWnd)
{
    while (hWnd != nullptr && hWnd->m_hParent != nullptr)
        hWnd = hWnd->m_hParent;
    return hWnd;
}

HWND UserWindowFromSdlId(uint32_t uId)
{
    HWND hFirst = nullptr;
    for (const std::unique_ptr<HWND__>& p : UserState().m_aWindows)
    {
        if (p->m_pSdl == nullptr)
            continue;
        if (p->m_uSdlId == uId)
            return p.get();
        if (hFirst == nullptr)
            hFirst = p.get();
    }
    // Events without a window go to the first top-level window. Those of a window destroyed
    // since go nowhere: a late size of a window a restart replaced would resize its successor.
    return uId == 0 ? hFirst : nullptr;
}

// Works out the frame from the style alone. A caption with a sizing frame gives 8 on each side and
// 8 + 23 = 31 on top; a caption alone gives sides of 1 and a top of 24.
RECT UserFrame(DWORD uStyle)
{
    int iSide = 0;
    if (uStyle & WS_THICKFRAME)
        iSide = k_THICK_FRAME;
    else if (uStyle & (WS_BORDER | WS_DLGFRAME))
        iSide = 1;
    RECT tFrame = {iSide, iSide, iSide, iSide};
    if ((uStyle & WS_CAPTION) == WS_CAPTION)
        tFrame.top += k_CAPTION;
    return tFrame;
}

// Adds up position and frame through all parents. A captioned, sizable window at (100, 50) has its
// client origin at (108, 81), and a frameless child at (10, 20) inside it starts at (118, 101).
// The handle must be live and not null.
POINT UserClientOrigin(HWND hWnd)
{
    RECT tFrame = UserFrame(hWnd->m_uStyle);
    POINT tPoint = {hWnd->m_iX + tFrame.left, hWnd->m_iY + tFrame.top};
    if (hWnd->m_hParent != nullptr)
    {
        POINT tParent = UserClientOrigin(hWnd->m_hParent);
        tPoint.x += tParent.x;
        tPoint.y += tParent.y;
    }
    return tPoint;
}

// What is left of the window size inside the frame, never below zero: 640 by 480 with a caption
// and a sizing frame leaves 624 by 441.
void UserClientSize(HWND hWnd, int* pWidth, int* pHeight)
{
    RECT tFrame = UserFrame(hWnd->m_uStyle);
    *pWidth = std::max(0, hWnd->m_iWidth - tFrame.left - tFrame.right);
    *pHeight = std::max(0, hWnd->m_iHeight - tFrame.top - tFrame.bottom);
}

bool UserTakeAskedSize(HWND hWnd, int iWidth, int iHeight)
{
    std::deque<SDL_Point>& rAsked = hWnd->m_aAskedSizes;
    auto it = std::find_if(rAsked.begin(), rAsked.end(),
                           [iWidth, iHeight](const SDL_Point& r)
                           { return r.x == iWidth && r.y == iHeight; });
    if (it == rAsked.end())
        return false;
    // With 800x600, 1024x768 and 1280x720 asked for, an event for 1024x768 removes the first two
    // and leaves only 1280x720 waiting.
    rAsked.erase(rAsked.begin(), it + 1); // the host answers in order: older asks are answered
    return true;
}

// Builds the bounding box of the visible direct children, each without its frame and cut to the
// parent's client area. Children covering {10, 10, 410, 310} and {400, 0, 700, 200} give {10, 0,
// 700, 310}. Gaps between children are included.
RECT UserShownRect(HWND hTop)
{
    int iWidth = 0;
    int iHeight = 0;
    UserClientSize(hTop, &iWidth, &iHeight);
    const RECT tClient = {0, 0, iWidth, iHeight};
    RECT tShown = {0, 0, 0, 0};
    for (const std::unique_ptr<HWND__>& p : UserState().m_aWindows)
    {
        if (p->m_hParent != hTop || !(p->m_uStyle & WS_VISIBLE))
            continue;
        const RECT tFrame = UserFrame(p->m_uStyle);
        int iChildWidth = 0;
        int iChildHeight = 0;
        UserClientSize(p.get(), &iChildWidth, &iChildHeight);
        const RECT tChild = {std::max(tClient.left, p->m_iX + tFrame.left),
                             std::max(tClient.top, p->m_iY + tFrame.top),
                             std::min(tClient.right, p->m_iX + tFrame.left + iChildWidth),
                             std::min(tClient.bottom, p->m_iY + tFrame.top + iChildHeight)};
        // A child lying wholly outside the client area, or with no area of its own, must not
        // stretch the box.
        if (tChild.right <= tChild.left || tChild.bottom <= tChild.top)
            continue;
        // The box is still empty until a child has counted. Merging with the zero rectangle
        // instead would pull the box to the corner at (0, 0).
        const bool bFirst = tShown.right <= tShown.left;
        tShown = bFirst ? tChild
                        : RECT{std::min(tShown.left, tChild.left), std::min(tShown.top, tChild.top),
                               std::max(tShown.right, tChild.right),
                               std::max(tShown.bottom, tChild.bottom)};
    }
    return tShown.right > tShown.left ? tShown : tClient;
}

// Fails with 0 on missing data or a name already taken, in any case of letters, STATIC included.
// The name is copied into the entry.
ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* pClass)
{
    if (pClass == nullptr || pClass->lpszClassName == nullptr || pClass->lpfnWndProc == nullptr)
        return 0;
    if (FindClass(pClass->lpszClassName) != nullptr)
        return 0;
    sUserClass tClass;
    tClass.m_sName = pClass->lpszClassName;
    tClass.m_pProc = pClass->lpfnWndProc;
    tClass.m_uStyle = pClass->style;
    tClass.m_hInstance = pClass->hInstance;
    sUserState& rState = UserState();
    rState.m_aClasses.push_back(tClass);
    // The value follows the list length: STATIC is already in the list, so the first class
    // registered gets 0xC002.
    return static_cast<ATOM>(0xC000 + rState.m_aClasses.size());
}

// Refuses predefined classes and classes that still have windows, which are matched by class name.
BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance)
{
    sUserClass* pClass = FindClass(lpClassName);
    if (pClass == nullptr || pClass->m_bSystem)
        return FALSE;
    sUserState& rState = UserState();
    for (const std::unique_ptr<HWND__>& p : rState.m_aWindows)
    {
        if (SameName(p->m_sClass, lpClassName))
            return FALSE; // windows of the class still exist
    }
    // FindClass returns a pointer into the vector; subtracting the start of its data turns it into
    // the index to erase.
    rState.m_aClasses.erase(rState.m_aClasses.begin() + (pClass - rState.m_aClasses.data()));
    return TRUE;
}

// The order matters: the record is filled, a top-level window gets its SDL window, the record is
// listed, and only then does the window procedure run. Any failure returns null and leaves no
// record behind.
HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                            int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                            HINSTANCE hInstance, LPVOID lpParam)
{
    const sUserClass* pClass = FindClass(lpClassName);
    if (pClass == nullptr)
        return nullptr;
    hWndParent = UserLiveWindow(hWndParent);
    bool bChild = (dwStyle & WS_CHILD) != 0;
    if (bChild && hWndParent == nullptr)
        return nullptr;

    auto pWindow = std::make_unique<HWND__>();
    pWindow->m_sClass = pClass->m_sName;
    pWindow->m_sTitle = lpWindowName != nullptr ? lpWindowName : "";
    pWindow->m_pProc = pClass->m_pProc;
    pWindow->m_uClassStyle = pClass->m_uStyle;
    pWindow->m_uStyle = dwStyle;
    pWindow->m_uExStyle = dwExStyle;
    // A parent is kept for WS_CHILD windows only. For others it is dropped, so a null m_hParent is
    // what marks a top-level window everywhere here.
    pWindow->m_hParent = bChild ? hWndParent : nullptr;
    pWindow->m_iX = x == CW_USEDEFAULT ? 0 : x;
    pWindow->m_iY = y == CW_USEDEFAULT ? 0 : y;
    pWindow->m_iWidth = nWidth == CW_USEDEFAULT ? 640 : nWidth;
    pWindow->m_iHeight = nHeight == CW_USEDEFAULT ? 480 : nHeight;
    // The plain pointer is taken before pWindow is moved into the list; the record's address, and
    // so the handle, does not change with the move.
    HWND hWnd = pWindow.get();
    if (!bChild && !CreateSdlWindow(hWnd))
    {
        // The display message is only for a failed video start. If SDL runs but could not create
        // this window, null is returned without it.
        if (UserState().m_bVideoFailed)
            ReportNoDisplay(hWnd->m_sTitle);
        return nullptr;
    }
    if (!bChild)
        UserWatchStopSignals(true);
    // The window must be listed before WM_CREATE, since the procedure may call functions that
    // reject a handle UserLiveWindow does not find.
    UserState().m_aWindows.push_back(std::move(pWindow));
    if (bChild)
        PlaceSdlWindow(UserTopLevel(hWnd));

    // The structure puts height before width and y before x, so the values follow that order.
    CREATESTRUCTA tCreate = {lpParam,         hInstance,       hMenu,
                             hWnd->m_hParent, hWnd->m_iHeight, hWnd->m_iWidth,
                             hWnd->m_iY,      hWnd->m_iX,      static_cast<LONG>(dwStyle),
                             lpWindowName,    lpClassName,     dwExStyle};
    // A return of -1 refuses the creation. The window is then removed directly and gets no
    // WM_DESTROY.
    if (hWnd->m_pProc(hWnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&tCreate)) == -1)
    {
        RemoveWindow(hWnd);
        return nullptr;
    }
    return hWnd;
}

BOOL WINAPI IsWindow(HWND hWnd)
{
    return UserLiveWindow(hWnd) != nullptr;
}

// The parent hears WM_DESTROY first, yet its record goes last, so that the m_hParent links of its
// children stay valid while they are destroyed.
BOOL WINAPI DestroyWindow(HWND hWnd)
{
    if (UserLiveWindow(hWnd) == nullptr)
        return FALSE;
    hWnd->m_pProc(hWnd, WM_DESTROY, 0, 0);
    // Children go after their parent, as with the real system.
    for (;;)
    {
        // The search starts afresh for each child, because destroying one erases list entries and
        // ends the validity of any iterator. The recursive call takes care of grandchildren.
        HWND hChild = nullptr;
        for (const std::unique_ptr<HWND__>& p : UserState().m_aWindows)
        {
            if (p->m_hParent == hWnd)
            {
                hChild = p.get();
                break;
            }
        }
        if (hChild == nullptr)
            break;
        DestroyWindow(hChild);
    }
    // The window procedures called above may have destroyed this window already, so it is looked
    // up once more.
    if (UserLiveWindow(hWnd) != nullptr)
        RemoveWindow(hWnd);
    return TRUE;
}

// Returns the earlier visibility, not success: FALSE also means the window was hidden before.
// Minimising keeps WS_VISIBLE set.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow)
{
    if (UserLiveWindow(hWnd) == nullptr)
        return FALSE;
    BOOL bWasVisible = (hWnd->m_uStyle & WS_VISIBLE) ? TRUE : FALSE;
    if (nCmdShow == SW_HIDE)
        hWnd->m_uStyle &= ~WS_VISIBLE;
    else
        hWnd->m_uStyle |= WS_VISIBLE;
    // A child has no SDL window to show or hide. Its style bit decides whether UserShownRect
    // counts it, so the top-level window is fitted again instead.
    if (hWnd->m_pSdl == nullptr)
    {
        PlaceSdlWindow(UserTopLevel(hWnd));
        return bWasVisible;
    }
    switch (nCmdShow)
    {
    case SW_HIDE:
        SDL_HideWindow(hWnd->m_pSdl);
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        SDL_MinimizeWindow(hWnd->m_pSdl);
        break;
    case SW_SHOWMAXIMIZED:
        SDL_ShowWindow(hWnd->m_pSdl);
        SDL_MaximizeWindow(hWnd->m_pSdl);
        break;
    case SW_RESTORE:
        SDL_RestoreWindow(hWnd->m_pSdl);
        SDL_ShowWindow(hWnd->m_pSdl);
        break;
    default:
        SDL_ShowWindow(hWnd->m_pSdl);
        break;
    }
    return bWasVisible;
}

BOOL WINAPI UpdateWindow(HWND hWnd)
{
    // Nothing is painted by the window system; the renderer draws every frame.
    return UserLiveWindow(hWnd) != nullptr;
}

// Stores the new rectangle, then style, placement and visibility follow in that order, so a window
// being shown appears already in place. WM_SIZE is sent directly to the procedure before
// returning, and only if the client size changed.
BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT uFlags)
{
    if (UserLiveWindow(hWnd) == nullptr)
        return FALSE;
    int iOldWidth = 0;
    int iOldHeight = 0;
    UserClientSize(hWnd, &iOldWidth, &iOldHeight);
    if (!(uFlags & SWP_NOMOVE))
    {
        hWnd->m_iX = x;
        hWnd->m_iY = y;
    }
    if (!(uFlags & SWP_NOSIZE))
    {
        hWnd->m_iWidth = std::max(cx, 0);
        hWnd->m_iHeight = std::max(cy, 0);
    }
    if (uFlags & SWP_FRAMECHANGED)
        ApplyStyle(hWnd);
    // Goes through the top-level window even for a child, whose move or resize can change the area
    // shown.
    PlaceSdlWindow(UserTopLevel(hWnd));
    if (uFlags & SWP_SHOWWINDOW)
        ShowWindow(hWnd, SW_SHOW);
    if (uFlags & SWP_HIDEWINDOW)
        ShowWindow(hWnd, SW_HIDE);
    int iWidth = 0;
    int iHeight = 0;
    UserClientSize(hWnd, &iWidth, &iHeight);
    // MAKELONG puts the width in the low word and the height in the high word: 800 by 600 arrives
    // as 0x02580320.
    if (iWidth != iOldWidth || iHeight != iOldHeight)
        hWnd->m_pProc(hWnd, WM_SIZE, SIZE_RESTORED, MAKELONG(iWidth, iHeight));
    return TRUE;
}

// Only the stored value changes here. Frame calculations use the new style at once, while SDL's
// border waits for SetWindowPos with SWP_FRAMECHANGED. Returns the old value, or 0 for a dead
// handle or another index.
LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong)
{
    if (UserLiveWindow(hWnd) == nullptr)
        return 0;
    LONG iOld = GetWindowLongA(hWnd, nIndex);
    if (nIndex == GWL_STYLE)
        hWnd->m_uStyle = static_cast<DWORD>(dwNewLong);
    else if (nIndex == GWL_EXSTYLE)
        hWnd->m_uExStyle = static_cast<DWORD>(dwNewLong);
    return iOld;
}

LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex)
{
    if (UserLiveWindow(hWnd) == nullptr)
        return 0;
    if (nIndex == GWL_STYLE)
        return static_cast<LONG>(hWnd->m_uStyle);
    if (nIndex == GWL_EXSTYLE)
        return static_cast<LONG>(hWnd->m_uExStyle);
    return 0;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect)
{
    if (UserLiveWindow(hWnd) == nullptr || lpRect == nullptr)
        return FALSE;
    int iWidth = 0;
    int iHeight = 0;
    UserClientSize(hWnd, &iWidth, &iHeight);
    *lpRect = {0, 0, iWidth, iHeight};
    return TRUE;
}

// Covers the frame too, in screen coordinates. A child's position is relative to its parent's
// client area, so that origin is added; a top-level position is on the screen already.
BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    if (UserLiveWindow(hWnd) == nullptr || lpRect == nullptr)
        return FALSE;
    POINT tOrigin = {hWnd->m_iX, hWnd->m_iY};
    if (hWnd->m_hParent != nullptr)
    {
        POINT tParent = UserClientOrigin(hWnd->m_hParent);
        tOrigin.x += tParent.x;
        tOrigin.y += tParent.y;
    }
    *lpRect = {tOrigin.x, tOrigin.y, tOrigin.x + hWnd->m_iWidth, tOrigin.y + hWnd->m_iHeight};
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint)
{
    if (UserLiveWindow(hWnd) == nullptr || lpPoint == nullptr)
        return FALSE;
    POINT tOrigin = UserClientOrigin(hWnd);
    lpPoint->x += tOrigin.x;
    lpPoint->y += tOrigin.y;
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint)
{
    if (UserLiveWindow(hWnd) == nullptr || lpPoint == nullptr)
        return FALSE;
    POINT tOrigin = UserClientOrigin(hWnd);
    lpPoint->x -= tOrigin.x;
    lpPoint->y -= tOrigin.y;
    return TRUE;
}

// Grows a wanted client rectangle to the window rectangle. With a caption and a sizing frame {0,
// 0, 640, 480} becomes {-8, -31, 648, 488}, and a menu moves the top to -51.
BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu)
{
    if (lpRect == nullptr)
        return FALSE;
    RECT tFrame = UserFrame(dwStyle);
    lpRect->left -= tFrame.left;
    lpRect->top -= tFrame.top + (bMenu ? k_MENU : 0);
    lpRect->right += tFrame.right;
    lpRect->bottom += tFrame.bottom;
    return TRUE;
}

HWND WINAPI GetActiveWindow(void)
{
    return UserLiveWindow(UserState().m_hActive);
}

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName)
{
    // Icons have no meaning here; a non-null token keeps callers on their success path.
    return reinterpret_cast<HICON>(0x1001);
}

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName)
{
    // The arrow is SDL's default cursor.
    return reinterpret_cast<HCURSOR>(0x1002);
}

// Each hold needs one matching Win32ReleaseSdlWindow, or a retired window stays hidden and is
// never destroyed. A window not in the list is ignored.
void Win32HoldSdlWindow(SDL_Window* pWindow)
{
    auto it = FindSdlEntry(pWindow);
    if (it != UserState().m_aSdlWindows.end())
        ++it->m_iHolds;
}

void Win32ReleaseSdlWindow(SDL_Window* pWindow)
{
    auto it = FindSdlEntry(pWindow);
    if (it == UserState().m_aSdlWindows.end() || it->m_iHolds == 0)
        return;
    // Reaching zero destroys the window only if it was retired. A window still in use just loses
    // its holds and goes later through RetireSdlWindow.
    if (--it->m_iHolds == 0 && it->m_bRetired)
    {
        UserState().m_aSdlWindows.erase(it);
        SDL_DestroyWindow(pWindow);
    }
}

bool Win32StartSdlVideo()
{
    Win32PrepareSdlInit();
    // An X server with a full queue of new connections refuses or resets one now and then: a
    // display that is named is asked again, on X alone (a Wayland library asked between would
    // print lines of its own), before SDL's own choice of driver is tried once more. Once the
    // video runs, a start only adds to SDL's count of them.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && !Unset("DISPLAY") && Unset("WAYLAND_DISPLAY") &&
        Unset("SDL_VIDEODRIVER"))
    {
        for (int iTry = 0; iTry < k_X_TRIES; ++iTry)
        {
            // The waits are 25, 50, 100, 200 and then 400 ms three times, 1575 ms together. The
            // first try does not wait.
            if (iTry > 0)
                usleep(std::min(k_X_FIRST_WAIT_MS << (iTry - 1), k_X_LONGEST_WAIT_MS) * 1000);
            if (StartVideoOnX())
                return true;
        }
    }
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

void Win32PrepareSdlInit()
{
    // An X server that closes a new connection before the client has written its greeting
    // raises SIGPIPE in Xlib's write, which would end the program: the write fails instead, and
    // the connection is asked again. The program's own sockets never rely on the signal.
    signal(SIGPIPE, SIG_IGN);
    // SDL would otherwise install its own handlers for SIGINT and SIGTERM, which
    // UserWatchStopSignals is there to deal with. It reads the hint while starting, so it has to
    // be set beforehand.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The final 0 keeps a bus address that is already in the environment.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

// A child handle yields the SDL window of its top-level window, since children have none. A dead
// or null handle yields null.
SDL_Window* Win32GetSdlWindow(HWND hWnd)
{
    HWND hTop = UserTopLevel(UserLiveWindow(hWnd));
    return hTop != nullptr ? hTop->m_pSdl : nullptr;
}

// Gives the client area in the SDL window's own coordinates, which start at the shown part rather
// than at the top-level client origin. A lone visible frameless child at (10, 20), 300 by 200 and
// inside its parent, yields {0, 0, 300, 200}; asked for the parent itself, left and top are -10
// and -20.
bool Win32GetSdlClientRect(HWND hWnd, RECT* pRect)
{
    HWND hLive = UserLiveWindow(hWnd);
    if (hLive == nullptr || pRect == nullptr)
        return false;
    const POINT tOrigin = UserClientOrigin(hLive);
    const HWND hTop = UserTopLevel(hLive);
    const POINT tTop = UserClientOrigin(hTop);
    const RECT tShown = UserShownRect(hTop);
    int iWidth = 0;
    int iHeight = 0;
    UserClientSize(hLive, &iWidth, &iHeight);
    pRect->left = tOrigin.x - tTop.x - tShown.left;
    pRect->top = tOrigin.y - tTop.y - tShown.top;
    pRect->right = pRect->left + iWidth;
    pRect->bottom = pRect->top + iHeight;
    return true;
}
