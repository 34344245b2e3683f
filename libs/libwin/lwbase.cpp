/*
 * Drives the application from the Win32 message queue. Run dispatches waiting messages and,
 * whenever the queue is empty, makes an idle pass that polls the pads, delivers their events, runs
 * a frame and removes finished request threads. Dispatched messages reach lwWindowProc, which
 * finds the application through g_pWinApp, tries to turn the message into a mouse or key event for
 * OnInput, and otherwise passes it to the message switch. Window procedure handling starts once
 * SetWindows has supplied an instance and ends when the quitting flag is set. The hooks are empty
 * here and are meant to be overridden.
 */
#include "lwbase.h"

#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lwdisplay.h"
#include "lwinput.h"
#include "lwinternetsession.h"
#include "lwpadmanager.h"
#include "lwthreadhttp.h"
#include "windows.h"

lwBase* g_pWinApp = nullptr;

namespace
{
constexpr uint32_t k_THREAD_STOP_TIMEOUT = 10;  // ms, at destruction

// Steps of the window procedure's message table.
intptr_t OnSize(lwBase* pApp, HWND hWnd, uintptr_t uWParam, intptr_t iLParam)
{
    ClipCursorToWindow(hWnd, pApp->IsFullScreen());
    pApp->OnResize();
    switch (uWParam)
    {
    // A restore calls OnResize twice, before and after activation, so the second call sees
    // IsActive() true.
    case SIZE_RESTORED:
        pApp->SetActive(true);
        pApp->OnResize();
        break;
    case SIZE_MINIMIZED:
        pApp->SetActive(false);
        break;
    case SIZE_MAXIMIZED:
    case SIZE_MAXSHOW:
    case SIZE_MAXHIDE:
        break;
    default:
        LC_ERROR("unknown message");
        break;
    }
    return DefWindowProcA(hWnd, WM_SIZE, uWParam, iLParam);
}

// Gaining activation just confines the cursor again; SetActive(true) comes from WM_SETFOCUS,
// WM_ACTIVATEAPP or a restoring WM_SIZE.
intptr_t OnActivateMessage(lwBase* pApp, HWND hWnd, uintptr_t uWParam)
{
    // The high word carries the minimized state, so the whole wParam cannot be compared.
    if (LOWORD(uWParam) == WA_INACTIVE)
    {
        // Lifts the confinement so that the cursor can reach other windows.
        ClipCursor(nullptr);
        pApp->SetActive(false);
    }
    else
    {
        ClipCursorToWindow(hWnd, pApp->IsFullScreen());
    }
    return 0;
}

intptr_t OnActivateApp(lwBase* pApp, uintptr_t uWParam)
{
    if (uWParam == 0)
    {
        // Runs before the deactivation, so the hook still sees IsActive() true.
        pApp->OnResize();
        pApp->SetActive(false);
    }
    else if (uWParam == 1)
    {
        pApp->SetActive(true);
    }
    return 0;
}

intptr_t OnNcActivate(lwBase* pApp, HWND hWnd, uintptr_t uWParam, intptr_t iLParam)
{
    if (uWParam != 0)
        return DefWindowProcA(hWnd, WM_NCACTIVATE, uWParam, iLParam);
    pApp->OnResize();
    pApp->SetActive(false);
    // A nonzero result lets the deactivation go ahead; 0 would hold it back.
    return 1;
}

// These messages come from TranslateMessage in Run. The event has no key or modifiers, just the
// character code, and lives on the stack, so OnInput must not keep the pointer.
intptr_t OnChar(lwBase* pApp, HWND hWnd, uintptr_t uWParam, intptr_t iLParam)
{
    sInputEvent tEvent;
    tEvent.m_eType = E_INPUTEVENT::E_INPUTEVENT_CHAR;
    tEvent.m_iValue = static_cast<int32_t>(uWParam);
    pApp->OnInput(&tEvent);
    return DefWindowProcA(hWnd, WM_CHAR, uWParam, iLParam);
}

intptr_t OnSysCommand(HWND hWnd, uintptr_t uWParam, intptr_t iLParam)
{
    // Windows uses the low four bits of the command internally, so they are masked off: 0xF142
    // becomes 0xF140, SC_SCREENSAVE.
    uintptr_t uCommand = uWParam & 0xFFF0;
    if (uCommand == SC_SCREENSAVE || uCommand == SC_MONITORPOWER)
        return 0;   // no screen saver, no monitor power-off while the game runs
    return DefWindowProcA(hWnd, WM_SYSCOMMAND, uWParam, iLParam);
}

intptr_t DispatchWindowMessage(lwBase* pApp, HWND hWnd, uint32_t uMessage, uintptr_t uWParam,
                               intptr_t iLParam)
{
    switch (uMessage)
    {
    case WM_DESTROY:
        // With the flag set, lwWindowProc leaves later messages to the default procedure, so the
        // hooks are no longer called from there. The posted WM_QUIT then ends Run with result 0.
        pApp->SetQuitting(true);
        PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        return OnSize(pApp, hWnd, uWParam, iLParam);
    case WM_ACTIVATE:
        return OnActivateMessage(pApp, hWnd, uWParam);
    case WM_SETFOCUS:
        pApp->SetActive(true);
        return 0;
    case WM_ACTIVATEAPP:
        return OnActivateApp(pApp, uWParam);
    case WM_NCACTIVATE:
        return OnNcActivate(pApp, hWnd, uWParam, iLParam);
    case WM_CHAR:
        return OnChar(pApp, hWnd, uWParam, iLParam);
    case WM_COMMAND:
    case WM_NOTIFY:
        // The hook's return value is not passed on; the window procedure answers 0 either way.
        pApp->OnWindowMessage(hWnd, uMessage, uWParam, iLParam);
        return 0;
    case WM_SYSCOMMAND:
        return OnSysCommand(hWnd, uWParam, iLParam);
    default:
        return DefWindowProcA(hWnd, uMessage, uWParam, iLParam);
    }
}
}

lwBase::lwBase()
{
    // The global pointer leads the window procedure to the application, so a second live instance
    // would take over its messages.
    LC_ASSERT(g_pWinApp == nullptr, "g_pWinApp == NULL");
    m_sAppName.AssignText("Nimbrost App");
    m_sClassName.AssignText("Nimbrost Class");
    lwPadManager* pPads = LC_NEW(lwPadManager)();
    g_pPadManager = pPads;
    m_pPadManager = pPads;
    g_pWinApp = this;
    m_pHTTPThreads = LC_NEW(lcArray<lwThreadHTTP*>)();
    g_pHTTPThreads = m_pHTTPThreads;
    // Set last, because IsInitialized reads it as the sign that construction has finished.
    m_uConstructed = 1;
}

lwBase::~lwBase()
{
    if (m_pHTTPThreads != nullptr)
    {
        for (uint32_t i = 0; i < m_pHTTPThreads->GetSize(); ++i)
        {
            // A null slot is a request that ReapThreads has already deleted.
            lwThreadHTTP*& rThread = (*m_pHTTPThreads)[i];
            if (rThread == nullptr)
                continue;
            rThread->Stop(k_THREAD_STOP_TIMEOUT);
            LC_DELETE(rThread);
        }
        // Clears the shared pointer before the list is deleted, and leaves it alone if it points
        // to another list.
        if (g_pHTTPThreads == m_pHTTPThreads)
            g_pHTTPThreads = nullptr;
        LC_DELETE(m_pHTTPThreads);
    }
    if (m_bFirstInstance && m_pInstanceMutex != nullptr)
        CloseHandle(m_pInstanceMutex);
    if (g_pWinApp == this)
        g_pWinApp = nullptr;
    m_aEvents.FreeAll();
    m_sAppName.Free();
    m_sClassName.Free();
}

int32_t lwBase::Run()
{
    lwDisplay* pDisplay = static_cast<lwDisplay*>(m_pDisplay);
    if (IsFullScreen() && m_bActive && pDisplay != nullptr && m_hRenderWindow != nullptr)
    {
        POINT tCentre = {pDisplay->m_iWidth / 2, pDisplay->m_iHeight / 2};
        // SetCursorPos expects screen coordinates, while the centre is computed in client
        // coordinates: 1920 x 1080 gives (960, 540) before conversion.
        ClientToScreen(m_hRenderWindow, &tCentre);
        SetCursorPos(tCentre.x, tCentre.y);
    }
    MSG tMsg = {};
    for (;;)
    {
        // Messages go first: a frame runs only when none is waiting.
        if (!PeekMessageA(&tMsg, nullptr, 0, 0, PM_REMOVE))
        {
            IdlePass();
            continue;
        }
        // PeekMessageA returns nonzero for WM_QUIT as for other messages, unlike GetMessage, so
        // the loop has to test for it itself.
        bool bQuit = tMsg.message == WM_QUIT;
        if (bQuit)
            m_bQuitting = true;
        TranslateMessage(&tMsg);
        DispatchMessageA(&tMsg);
        if (bQuit)
            break;
    }
    return static_cast<int32_t>(tMsg.wParam);
}

void lwBase::IdlePass()
{
    if (m_pPadManager != nullptr)
        static_cast<lwPadManager*>(m_pPadManager)->Poll(m_aEvents);
    // The size is read again on each turn, so an event that OnInput appends is delivered in the
    // same pass.
    for (uint32_t i = 0; i < m_aEvents.GetSize(); ++i)
        OnInput(&m_aEvents[i]);
    // Emptied before OnFrame, so events queued during the frame are not wiped here.
    m_aEvents.RemoveAll();
    OnFrame();
    ReapThreads();
    // Gives up the rest of the time slice while in the background, without a fixed delay.
    if (!m_bActive)
        Sleep(0);
}

void lwBase::ReapThreads()
{
    if (m_pHTTPThreads == nullptr)
        return;
    bool bAnyLeft = false;
    for (uint32_t i = 0; i < m_pHTTPThreads->GetSize(); ++i)
    {
        lwThreadHTTP*& rThread = (*m_pHTTPThreads)[i];
        if (rThread == nullptr)
            continue;
        // Set even for a thread deleted just below, so the list is emptied one pass later: with a
        // single finished request, the first pass deletes it and the next finds only null slots
        // and calls RemoveAll.
        bAnyLeft = true;
        if (rThread->GetState() == lcThreadCtrl::k_STATE_STOPPED || rThread->IsDone())
        {
            rThread->Close();
            LC_DELETE(rThread);
        }
    }
    if (!bAnyLeft)
        m_pHTTPThreads->RemoveAll();
}

void lwBase::Shutdown()
{
    if (m_pPadManager != nullptr)
        m_pPadManager->Release();
    // From here on IsInitialized is false, and SetActive reports an error if it is called.
    m_uConstructed = 0;
}

void lwBase::OnResize()
{
}

void lwBase::OnFrame()
{
}

void lwBase::OnActivate(bool bActive)
{
}

void lwBase::OnInput(sInputEvent* pEvent)
{
}

void lwBase::OnIdleArgument(int32_t iValue)
{
}

int32_t lwBase::OnWindowMessage(HWND__* hWnd, uint32_t uMessage, uintptr_t uWParam,
                                intptr_t iLParam)
{
    return 0;
}

void lwBase::SetActive(bool bActive)
{
    // The report does not stop the change; the code below still runs.
    if (!IsInitialized())
        LC_ERROR("Application not initialized");
    // Losing focus can arrive as several messages; the first one changes the state and the repeats
    // end here, so OnActivate runs once per change.
    if (m_bActive == bActive)
        return;
    if (IsFullScreen() && !lwIsCursorShown())
        lwSetCursorShown(true);
    // Called before m_bActive changes: inside the hook IsActive() still gives the old state, and
    // the argument gives the new one.
    OnActivate(bActive);
    m_bActive = bActive;
}

// The parameters run bottom, top, left, right, which is not the order of RECT. For a real window
// left and top are 0, so right and bottom are its width and height.
void lwBase::GetWindowClientRect(int32_t& rBottom, int32_t& rTop, int32_t& rLeft,
                                 int32_t& rRight) const
{
    RECT tRect = {1, 10, 1, 10};
    if (m_hRenderWindow == nullptr || !GetClientRect(m_hRenderWindow, &tRect))
    {
        rBottom = 1;
        rTop = 10;
        rLeft = 1;
        rRight = 10;
        return;
    }
    rBottom = tRect.bottom;
    rTop = tRect.top;
    rLeft = tRect.left;
    rRight = tRect.right;
}

void lwBase::SetWindows(HINSTANCE__* hInstance, HWND__* hMain, HWND__* hRender)
{
    m_hInstance = hInstance;
    m_hMainWindow = hMain;
    m_hRenderWindow = hRender;
}

void lwBase::SetInstanceMutex(void* pMutex, bool bFirstInstance)
{
    m_pInstanceMutex = pMutex;
    m_bFirstInstance = bFirstInstance;
}

intptr_t lwWindowProc(HWND__* hWnd, uint32_t uMessage, uintptr_t uWParam, intptr_t iLParam)
{
    // Answered before the application is looked up; 0 lets window creation continue.
    if (uMessage == WM_CREATE)
        return 0;
    lwBase* pApp = g_pWinApp;
    // Windows sends messages while a window is still being created, before SetWindows can have
    // stored the instance.
    if (pApp == nullptr || pApp->IsQuitting() || pApp->GetInstance() == nullptr)
        return DefWindowProcA(hWnd, uMessage, uWParam, iLParam);
    sInputEvent tEvent;
    if (pApp->GetRenderWindow() != nullptr &&
        lwTranslateMouseMessage(hWnd, uMessage, uWParam, iLParam, &tEvent,
                                pApp->GetRenderWindow(), pApp->IsFullScreen()))
    {
        pApp->OnInput(&tEvent);
        return 0;
    }
    // A message translated to an event ends here with 0 and does not reach DefWindowProcA.
    if (lwTranslateKeyMessage(uMessage, uWParam, iLParam, &tEvent))
    {
        pApp->OnInput(&tEvent);
        return 0;
    }
    return DispatchWindowMessage(pApp, hWnd, uMessage, uWParam, iLParam);
}
