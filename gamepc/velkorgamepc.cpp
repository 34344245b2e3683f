#include "velkorgamepc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cenginegraph.h"
#include "cenginesound.h"
#include "cgamelib.h"
#include "cinput.h"
#include "cinputinterpreter.h"
#include "clooper.h"
#include "coffgame.h"
#include "lcfilemanager.h"
#include "lcfilesystem.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcmemorymanager.h"
#include "lcpadmanager.h"
#include "lctime.h"
#include "lwdisplay.h"
#include "lwfileutils.h"
#include "lzfilesystemzip.h"
#include "steam_api.h"
#include "windows.h"

cVelkorGamePC* g_pGamePC = nullptr;

namespace
{
constexpr const char* k_APP_TITLE = "Quorvel - Nimbrost";
constexpr const char* k_CLASS_NAME = "Nimbrost Class";
constexpr int32_t k_MIN_WIDTH = 640;
constexpr int32_t k_MIN_HEIGHT = 480;
constexpr int32_t k_EXIT_NO_WINDOW = 1; // no display to open the window on
constexpr int32_t k_EXIT_NO_DATA = 2;   // the data archive cannot be read and no loose files exist,
                                        // or the data lacks the game's core rules

// The window settings of "Options.ini"; the defaults when no file exists at all.
struct sWindowSettings
{
    bool m_bFullScreen = true;
    bool m_bNative = true;
    int32_t m_iWidth = 1024;
    int32_t m_iHeight = 768;
    int32_t m_iDepth = 32;
    int32_t m_iRefreshRate = 60;
    bool m_bFirstStart = false; // no options of the user's own: the default copy was read
};

lcIni* OpenOptions(bool& rFirstStart)
{
    lcStringAlloc sPath = GetLocalAppDataFolder();
    sPath.AppendText("Save/Settings/Options.ini");
    lcIni* pIni = g_pIniManager->Open(sPath);
    rFirstStart = pIni == nullptr;
    return pIni != nullptr ? pIni : g_pIniManager->Open("Default/Settings/Options.ini");
}

sWindowSettings ReadWindowSettings()
{
    sWindowSettings sSettings;
    lcIni* pIni = OpenOptions(sSettings.m_bFirstStart);
    if (pIni == nullptr)
    {
        return sSettings;
    }
    sSettings.m_bFullScreen = pIni->GetIntDefault("Graph", "FullScreen", 0) != 0;
    sSettings.m_bNative = pIni->GetIntDefault("Graph", "NativeResolution", 0) != 0;
    sSettings.m_iWidth = pIni->GetIntDefault("Graph", "WindowWidth", 1024);
    sSettings.m_iHeight = pIni->GetIntDefault("Graph", "WindowHeight", 768);
    sSettings.m_iDepth = pIni->GetIntDefault("Graph", "WindowDepth", 32);
    sSettings.m_iRefreshRate = pIni->GetIntDefault("Graph", "RefreshRate", 60);
    g_pIniManager->Release(pIni);
    return sSettings;
}

void ReadDesktopMode(sWindowSettings& rSettings)
{
    DEVMODEA sMode = {};
    sMode.dmSize = sizeof(sMode);
    if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &sMode))
    {
        rSettings.m_iWidth = static_cast<int32_t>(sMode.dmPelsWidth);
        rSettings.m_iHeight = static_cast<int32_t>(sMode.dmPelsHeight);
        rSettings.m_iDepth = static_cast<int32_t>(sMode.dmBitsPerPel);
        rSettings.m_iRefreshRate = static_cast<int32_t>(sMode.dmDisplayFrequency);
    }
}

// The largest display mode that fits the room, the room itself when none is listed.
void LargestModeOnTheDesktop(int32_t iDesktopW, int32_t iDesktopH, sWindowSettings& rSettings)
{
    rSettings.m_iWidth = iDesktopW;
    rSettings.m_iHeight = iDesktopH;
    int64_t iBest = 0;
    DEVMODEA sMode = {};
    sMode.dmSize = sizeof(sMode);
    for (DWORD uMode = 0; EnumDisplaySettingsA(nullptr, uMode, &sMode); ++uMode)
    {
        const auto iW = static_cast<int32_t>(sMode.dmPelsWidth);
        const auto iH = static_cast<int32_t>(sMode.dmPelsHeight);
        if (iW <= iDesktopW && iH <= iDesktopH && int64_t(iW) * iH > iBest)
        {
            iBest = int64_t(iW) * iH;
            rSettings.m_iWidth = iW;
            rSettings.m_iHeight = iH;
            rSettings.m_iRefreshRate = static_cast<int32_t>(sMode.dmDisplayFrequency);
        }
    }
}

constexpr int32_t k_WINDOW_EXTRA = 3; // the window is made this much larger than its frame needs

// The room a window has on the desktop with its frame: a size the game picks (at a first start,
// or in place of an unusable one) fits it whole, so that the lowest buttons are on the screen.
void FramedRoom(int32_t iDesktopW, int32_t iDesktopH, int32_t& rWidth, int32_t& rHeight)
{
    RECT sFrame = {0, 0, 0, 0};
    AdjustWindowRect(&sFrame, WS_OVERLAPPEDWINDOW, FALSE);
    rWidth = iDesktopW - (sFrame.right - sFrame.left + k_WINDOW_EXTRA);
    rHeight = iDesktopH - (sFrame.bottom - sFrame.top + k_WINDOW_EXTRA);
}

// Where a framed window goes: the desktop's corner when it fits; otherwise moved up and left by
// what overhangs, at most by what lies before the drawn area (the frame and the render view's
// place and border), so that the drawn area lies on the desktop.
void PlaceOnDesktop(int32_t iWindowW, int32_t iWindowH, int32_t& rX, int32_t& rY)
{
    constexpr int32_t k_RENDER_INSET = 2; // the render view at (1, 1) with a border of 1
    rX = 0;
    rY = 0;
    DEVMODEA sDesktop = {};
    sDesktop.dmSize = sizeof(sDesktop);
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &sDesktop))
    {
        return;
    }
    RECT sFrame = {0, 0, 0, 0};
    AdjustWindowRect(&sFrame, WS_OVERLAPPEDWINDOW, FALSE);
    const int32_t iOverW = iWindowW - static_cast<int32_t>(sDesktop.dmPelsWidth);
    const int32_t iOverH = iWindowH - static_cast<int32_t>(sDesktop.dmPelsHeight);
    rX = -std::clamp(iOverW, 0, static_cast<int32_t>(-sFrame.left) + k_RENDER_INSET);
    rY = -std::clamp(iOverH, 0, static_cast<int32_t>(-sFrame.top) + k_RENDER_INSET);
}

// A window size the device cannot take (none, too small, larger than the desktop) would end
// every start, and a window larger than the desktop hides its lower buttons: it is replaced and
// true tells the caller to save the new one. At a first start the default size simply gives way
// to one that fits; a size the user's own options hold is said once.
bool FitWindowSize(sWindowSettings& rSettings)
{
    DEVMODEA sDesktop = {};
    sDesktop.dmSize = sizeof(sDesktop);
    if (rSettings.m_bFullScreen || rSettings.m_bNative ||
        !EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &sDesktop))
    {
        return false;
    }
    const auto iDesktopW = static_cast<int32_t>(sDesktop.dmPelsWidth);
    const auto iDesktopH = static_cast<int32_t>(sDesktop.dmPelsHeight);
    int32_t iRoomW = 0;
    int32_t iRoomH = 0;
    FramedRoom(iDesktopW, iDesktopH, iRoomW, iRoomH);
    // A size the user chose needs only the desktop's room: its window is placed to fit.
    const int32_t iKeepW = rSettings.m_bFirstStart ? iRoomW : iDesktopW;
    const int32_t iKeepH = rSettings.m_bFirstStart ? iRoomH : iDesktopH;
    if (rSettings.m_iWidth >= k_MIN_WIDTH && rSettings.m_iHeight >= k_MIN_HEIGHT &&
        rSettings.m_iWidth <= iKeepW && rSettings.m_iHeight <= iKeepH)
    {
        return false;
    }
    const sWindowSettings sOld = rSettings;
    // The device lists the window's own size among its modes, so the room itself is taken when
    // no listed mode fits in it.
    LargestModeOnTheDesktop(iRoomW, iRoomH, rSettings);
    if (!rSettings.m_bFirstStart)
    {
        LC_ERROR("The window size %dx%d of Options.ini is not supported: %dx%d is used and saved.",
                 sOld.m_iWidth, sOld.m_iHeight, rSettings.m_iWidth, rSettings.m_iHeight);
    }
    return true;
}

void TakeTimerOrigin()
{
    LARGE_INTEGER tFrequency;
    LARGE_INTEGER tCounter;
    if (QueryPerformanceFrequency(&tFrequency) && QueryPerformanceCounter(&tCounter) &&
        tFrequency.QuadPart > 0)
    {
        lcSetTimerOrigin(tCounter.QuadPart, 1000.0 / static_cast<double>(tFrequency.QuadPart));
    }
}

// The second disk file system: an empty root lets absolute per-user paths be read and written.
void RegisterWriteFileSystem()
{
    lcFileSystem* pFileSystem = LC_NEW(lcFileSystem)();
    pFileSystem->SetRoot(lcStringAlloc(""));
    g_pFileManager->Register(pFileSystem);
    g_pFileManager->SetWriteFileSystem(pFileSystem->GetIndex());
}

// The loose-files mode of the data folder: its settings folder stands beside the archive.
bool HasLooseData()
{
    lcFileSystem* pDisk = g_pFileManager->GetFileSystemByName(lcStringAlloc("ANSI"));
    return pDisk != nullptr && pDisk->FileExists(lcStringAlloc("Bin/Settings"));
}

// The game's core rules: without them (a data set whose settings are gone) every step and
// sound of a race is wrong and reports itself again and again.
bool HasCoreRules()
{
    constexpr const char* k_CORE_RULES = "Bin/Settings/CoreRules2.ini";
    if (g_pFileManager->FindFileSystem(lcStringAlloc(k_CORE_RULES)) != nullptr)
    {
        return true;
    }
    LC_REPORT(E_ERRORCHANNEL_ERROR, -2,
              "%s is missing from the game data: Quorvel cannot run without its rules and ends",
              k_CORE_RULES);
    return false;
}

// False when the user declined to run a second instance.
bool TakeSingleInstance(cVelkorGamePC* pApp)
{
    HANDLE hMutex = CreateMutexA(nullptr, TRUE, k_APP_TITLE);
    LC_ASSERT(hMutex != nullptr, "m_hMutex");
    const bool bFirst = hMutex != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
    pApp->SetAppName(k_APP_TITLE);
    if (bFirst)
    {
        pApp->SetInstanceMutex(hMutex, true);
        return true;
    }
    // Only the first instance keeps the mutex; a later one has no use for its handle.
    if (hMutex != nullptr)
    {
        CloseHandle(hMutex);
    }
    pApp->SetInstanceMutex(nullptr, false);
    if (MessageBoxA(nullptr, "Quorvel is already running. Do you still want to launch another one ?",
                    "Quorvel is already running !", MB_OKCANCEL) != IDOK)
    {
        return false;
    }
    lcStringAlloc sName(pApp->GetAppName());
    sName.AppendText(": another app is running");
    pApp->SetAppName(sName.GetText());
    return true;
}

void RegisterWindowClass(HINSTANCE hInstance)
{
    WNDCLASSEXA sClass = {};
    sClass.cbSize = 48;
    sClass.style = 0x2008;
    sClass.lpfnWndProc = lwWindowProc;
    sClass.hInstance = hInstance;
    sClass.hIcon = LoadIconA(hInstance, MAKEINTRESOURCEA(102));
    sClass.hIconSm = sClass.hIcon;
    sClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    sClass.hbrBackground = reinterpret_cast<HBRUSH>(1);
    sClass.lpszClassName = k_CLASS_NAME;
    RegisterClassExA(&sClass);
}

void DestroyIfOpen(HWND hWindow)
{
    if (hWindow != nullptr && IsWindow(hWindow))
    {
        DestroyWindow(hWindow);
    }
}

// One pass; its quit message's code (a declined second instance ends the process at once).
int32_t RunPass(HINSTANCE hInstance, const char* pCommandLine, const sRunHooks* pHooks)
{
    SteamAPI_Init();
    g_bRestartApplication = false;
    TakeTimerOrigin();
    lcGlobals* pGlobals = new lcGlobals();
    RegisterWriteFileSystem();
    if (pHooks != nullptr && pHooks->m_pfnPassStarted != nullptr)
    {
        pHooks->m_pfnPassStarted(pHooks->m_pContext);
    }
    cVelkorGamePC* pApp = LC_NEW(cVelkorGamePC)();
    pApp->SetHooks(pHooks);
    pApp->SetGameLib(LC_NEW(cGameLib)());
    pApp->GetGameLib()->SetLauncher(E_LAUNCHER_PC);
    if ((!MountDataArchive(lcStringAlloc("Data/")) && !HasLooseData()) || !HasCoreRules())
    {
        // Without the archive and without loose files every text, font and model is missing:
        // the archive's report was the one, and a run would raise one per frame.
        LC_DELETE(pApp);
        delete pGlobals;
        SteamAPI_Shutdown();
        return k_EXIT_NO_DATA;
    }
    g_pGamePC = pApp;
    pApp->SetDisplay(LC_NEW(lwDisplay)());
    if (!TakeSingleInstance(pApp))
    {
        std::exit(0);
    }
    RegisterWindowClass(hInstance);
    pApp->CreateMainWindow(hInstance, pCommandLine);
    const int32_t iCode = pApp->GetMainWindow() != nullptr ? pApp->Run() : k_EXIT_NO_WINDOW;
    SteamAPI_Shutdown();
    pApp->Shutdown();
    // A new pass needs the windows gone; at a normal end those still open go too, so that a
    // run inside a longer-lived process leaves nothing behind.
    DestroyIfOpen(pApp->GetMainWindow());
    DestroyIfOpen(pApp->GetRenderWindow());
    LC_DELETE(pApp);
    g_pGamePC = nullptr;
    delete pGlobals;
    UnregisterClassA(k_CLASS_NAME, hInstance);
    return iCode;
}
} // namespace

cVelkorGamePC::cVelkorGamePC() {}

cVelkorGamePC::~cVelkorGamePC()
{
    LC_DELETE(m_pGameLib);
}

void cVelkorGamePC::Shutdown()
{
    if (m_pGameLib != nullptr && m_pGameLib->IsInit())
    {
        m_pGameLib->Close();
    }
    if (m_pPadManager != nullptr)
    {
        m_pPadManager->Release();
    }
    SetInitialized(false);
}

void cVelkorGamePC::CreateMainWindow(HINSTANCE__* hInstance, const char* pCommandLine)
{
    sWindowSettings sSettings = ReadWindowSettings();
    SetFullScreen(sSettings.m_bFullScreen);
    SetNativeResolution(sSettings.m_bNative);
    if (sSettings.m_bNative)
    {
        ReadDesktopMode(sSettings);
    }
    const bool bFitted = FitWindowSize(sSettings);
    lwDisplay* pDisplay = static_cast<lwDisplay*>(m_pDisplay);
    pDisplay->m_iWidth = sSettings.m_iWidth;
    pDisplay->m_iHeight = sSettings.m_iHeight;
    pDisplay->m_iBitDepth = sSettings.m_iDepth;
    pDisplay->m_iRefreshRate = sSettings.m_iRefreshRate;

    RECT sRect = {0, 0, sSettings.m_iWidth, sSettings.m_iHeight};
    AdjustWindowRect(&sRect, WS_OVERLAPPEDWINDOW, FALSE);
    const int32_t iExtra = sSettings.m_bFullScreen ? 4 : k_WINDOW_EXTRA;
    const int32_t iWindowW = sRect.right - sRect.left + iExtra;
    const int32_t iWindowH = sRect.bottom - sRect.top + iExtra;
    int32_t iX = 0;
    int32_t iY = 0;
    if (!sSettings.m_bFullScreen)
    {
        PlaceOnDesktop(iWindowW, iWindowH, iX, iY);
    }
    HWND hMain = CreateWindowExA(0, k_CLASS_NAME, m_sAppName.GetText(), WS_OVERLAPPEDWINDOW, iX,
                                 iY, iWindowW, iWindowH, nullptr, nullptr, hInstance, nullptr);
    if (hMain == nullptr)
    {
        return; // no display: the platform has said so, and the pass ends without running
    }
    ShowWindow(hMain, SW_SHOW);
    UpdateWindow(hMain);
    HWND hRender = hMain;
    if (sSettings.m_bFullScreen)
    {
        SetWindowLongA(hMain, GWL_STYLE, static_cast<LONG>(WS_POPUP));
        SetWindowPos(hMain, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        // A refresh rate of 0 or 1 must not stall the frame limiter.
        m_dFramePeriod = cEngines::FullScreenFramePeriod(sSettings.m_iRefreshRate);
    }
    else
    {
        hRender = CreateWindowExA(0, "STATIC", "RenderView", WS_CHILD | WS_VISIBLE | WS_BORDER, 1,
                                  1, 1, 1, hMain, nullptr, hInstance, nullptr);
    }
    SetWindows(hInstance, hMain, hRender);
    SetActive(true);
    OnResize();
    m_pGameLib->Init(hRender, lcStringAlloc(pCommandLine));
    if (bFitted && m_pGameLib->IsInit())
    {
        sGameOptions& rOptions = m_pGameLib->GetEngines()->GetDataBank()->m_sOptions;
        rOptions.m_iWindowWidth = sSettings.m_iWidth;
        rOptions.m_iWindowHeight = sSettings.m_iHeight;
        rOptions.m_iRefreshRate = sSettings.m_iRefreshRate;
        m_pGameLib->WriteOptionFiles();
    }
    OnResize();
    m_pGameLib->GetEngines()->SetDeviceResizeCallback(ResizeMainWindow);
    SetInitialized(true);
}

void cVelkorGamePC::ResizeMainWindow(int32_t iWidth, int32_t iHeight)
{
    if (g_pGamePC == nullptr || g_pGamePC->IsFullScreen())
    {
        return;
    }
    const uint32_t uFlags = SWP_NOZORDER;
    SetWindowPos(g_pGamePC->GetMainWindow(), HWND_NOTOPMOST, 0, 0, iWidth + 3, iHeight + 3, uFlags);
    SetWindowPos(g_pGamePC->GetRenderWindow(), HWND_NOTOPMOST, 0, 0, iWidth + 3, iHeight + 3,
                 uFlags);
    g_pGamePC->OnResize();
}

void cVelkorGamePC::OnResize()
{
    if (m_hRenderWindow == nullptr)
    {
        return;
    }
    RECT sClient = {};
    GetClientRect(m_hMainWindow, &sClient);
    int32_t iWidth = sClient.right - sClient.left;
    int32_t iHeight = sClient.bottom - sClient.top;
    if (IsFullScreen())
    {
        SetWindowPos(m_hRenderWindow, HWND_NOTOPMOST, 0, 0, iWidth, iHeight, SWP_NOZORDER);
    }
    else
    {
        iWidth = iWidth < k_MIN_WIDTH ? k_MIN_WIDTH : iWidth;
        iHeight = iHeight < k_MIN_HEIGHT ? k_MIN_HEIGHT : iHeight;
        SetWindowPos(m_hRenderWindow, HWND_NOTOPMOST, 1, 1, iWidth - 1, iHeight - 1,
                     SWP_NOZORDER);
    }
    int32_t iBottom = 0, iTop = 0, iLeft = 0, iRight = 0;
    GetWindowClientRect(iBottom, iTop, iLeft, iRight);
    cEngineGraph* pGraph = m_pGameLib != nullptr && m_pGameLib->IsEnginesInit()
                               ? m_pGameLib->GetEngines()->GetGraph()
                               : nullptr;
    const sScreenRect sRect = {iBottom, iTop, iLeft, iRight};
    if (pGraph != nullptr && std::memcmp(&sRect, &pGraph->GetScreenRect(), sizeof(sRect)) != 0)
    {
        pGraph->SetScreenRect(sRect);
        pGraph->SetRenderViews(pGraph->GetRenderViewCount());
    }
    if (m_pGameLib != nullptr && m_pGameLib->IsLooperInit())
    {
        // The front end's pages rescale to the new rectangle, and the in-game menus and the
        // loading screen take their scale and offsets from the client's viewport.
        cLooper* pLooper = m_pGameLib->GetLooper();
        pLooper->GetOffgame()->SetRenderRect(iBottom, iTop, iLeft, iRight);
        pLooper->GetClientSim()->SetViewport(static_cast<uint32_t>(iBottom),
                                             static_cast<uint32_t>(iTop),
                                             static_cast<uint32_t>(iLeft),
                                             static_cast<uint32_t>(iRight));
    }
    if (m_pGameLib != nullptr)
    {
        m_pGameLib->SetRenderRect(iBottom, iTop, iLeft, iRight);
    }
}

void cVelkorGamePC::OnFrame()
{
    if (m_bQuitting || m_pGameLib == nullptr)
    {
        return;
    }
    if (m_pGameLib->IsEnginesInit())
    {
        m_pGameLib->GetEngines()->Update();
    }
    if (m_pGameLib->IsLooperInit())
    {
        m_pGameLib->GetLooper()->Tick();
    }
    SteamAPI_RunCallbacks();
    if (m_pHooks != nullptr && m_pHooks->m_pfnFrame != nullptr)
    {
        m_pHooks->m_pfnFrame(*this, m_uFrame, m_pHooks->m_pContext);
    }
    ++m_uFrame;
}

void cVelkorGamePC::OnActivate(bool bActive)
{
    if (m_pGameLib == nullptr)
    {
        return;
    }
    if (m_pGameLib->IsLooperInit() && m_pGameLib->GetLooper()->IsActive() != bActive)
    {
        ChangeLooperActivity(bActive);
    }
    cEngineSound* pSound =
        m_pGameLib->IsEnginesInit() ? m_pGameLib->GetEngines()->GetSound() : nullptr;
    if (pSound != nullptr)
    {
        pSound->Mute(!bActive);
    }
}

void cVelkorGamePC::ChangeLooperActivity(bool bActive)
{
    cLooper* pLooper = m_pGameLib->GetLooper();
    if (pLooper->GetClientSim() != nullptr)
    {
        pLooper->GetClientSim()->GetOutputInterpreter().SetPause(0, !bActive);
    }
    if (!bActive)
    {
        // No key may stay logically held while another window has the keyboard.
        if (pLooper->GetInputInterpreter() != nullptr)
        {
            pLooper->GetInputInterpreter()->ReleaseAll();
        }
        if (m_pGameLib->GetEngines()->nGetNetStatus() == E_NET_STATUS_SOLO &&
            pLooper->GetGameStatus() == E_GAMESTATUS_INGAME)
        {
            m_pGameLib->SetGameStatus(E_GAMESTATUS_PAUSE);
        }
    }
    pLooper->SetActive(bActive);
}

void cVelkorGamePC::OnInput(sInputEvent* pEvent)
{
    if (m_pGameLib != nullptr && m_pGameLib->IsInit())
    {
        m_pGameLib->GetEngines()->GetInput()->Add(*pEvent);
    }
}

int32_t RunRestartLoop(HINSTANCE__* hInstance, const char* pCommandLine, const sRunHooks* pHooks)
{
    // The last pass's quit code: whoever ended the program with a failure is heard by the
    // caller (a script, the tests).
    int32_t iCode = 0;
    do
    {
        iCode = RunPass(hInstance, pCommandLine, pHooks);
    } while (g_bRestartApplication);
    return iCode;
}
