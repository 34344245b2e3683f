#pragma once
// The Windows application frame: owns the pad manager, the display and the request-thread
// list, runs the message loop and turns window messages into input events. The game's
// application class derives from it and implements the hooks. One exists at a time
// (g_pWinApp); main thread only.
#include <cstdint>

#include "lcapplication.h"  // base class
#include "lcarray.h"        // lcArray, the event queue
#include "lckeys.h"         // sInputEvent
#include "lcstring.h"       // lcStringAlloc, the names

struct HWND__;              // window handle of the Win32 stand-in
struct HINSTANCE__;
class lwThreadHTTP;

class lwBase : public lcApplication
{
public:
    lwBase();
    // Stops and deletes every request thread (10 ms each), closes the single-instance mutex
    // when first instance, clears g_pWinApp; the base then deletes display and pad manager.
    ~lwBase() override;

    int32_t Run() override;         // the message loop; the quit message's wParam
    void Shutdown() override;
    virtual void OnResize();
    virtual void OnFrame();         // once per idle pass, after the input events
    virtual void OnActivate(bool bActive);
    virtual void OnInput(sInputEvent* pEvent);
    virtual void OnIdleArgument(int32_t iValue);    // empty here and in the game
    // WM_COMMAND and WM_NOTIFY; 0 here.
    virtual int32_t OnWindowMessage(HWND__* hWnd, uint32_t uMessage, uintptr_t uWParam,
                                    intptr_t iLParam);

    // Reports "Application not initialized" before construction ended; applies the change.
    void SetActive(bool bActive);
    // The render window's client rectangle; {1, 10, 1, 10} without a render window.
    void GetWindowClientRect(int32_t& rBottom, int32_t& rTop, int32_t& rLeft, int32_t& rRight) const;
    // Deletes the finished and stopped request threads; empties the list once all are gone.
    void ReapThreads();

    bool IsInitialized() const { return m_uConstructed != 0; }
    bool IsFullScreen() const { return m_uFlag != 0; }
    bool IsActive() const { return m_bActive; }
    bool IsQuitting() const { return m_bQuitting; }
    bool IsNativeResolution() const { return m_bNativeResolution; }
    // Whether the game hides the mouse cursor while a race runs.
    bool IsHideCursor() const { return m_bHideCursor; }
    HWND__* GetMainWindow() const { return m_hMainWindow; }
    HWND__* GetRenderWindow() const { return m_hRenderWindow; }
    HINSTANCE__* GetInstance() const { return m_hInstance; }
    const lcStringAlloc& GetAppName() const { return m_sAppName; }
    const lcStringAlloc& GetClassName() const { return m_sClassName; }
    lcArray<sInputEvent>& GetEventQueue() { return m_aEvents; }

    void SetInitialized(bool bInitialized) { m_uConstructed = bInitialized ? 1 : 0; }
    void SetFullScreen(bool bFullScreen) { m_uFlag = bFullScreen ? 1 : 0; }
    void SetNativeResolution(bool bNative) { m_bNativeResolution = bNative; }
    void SetQuitting(bool bQuitting) { m_bQuitting = bQuitting; }
    void SetHideCursor(bool bHide) { m_bHideCursor = bHide; }
    void SetAppName(const char* pName) { m_sAppName.AssignText(pName); }
    // The main and render windows (the same one in full screen) and the program's instance,
    // which enables the window procedure.
    void SetWindows(HINSTANCE__* hInstance, HWND__* hMain, HWND__* hRender);
    // The single-instance mutex handle; closed by the destructor when bFirstInstance.
    void SetInstanceMutex(void* pMutex, bool bFirstInstance);

private:
    void IdlePass();

protected:
    lcStringAlloc m_sAppName;
    lcStringAlloc m_sClassName;
    bool m_bNativeResolution = false;
    bool m_bActive = false;             // focused: full speed
    bool m_bQuitting = false;           // WM_DESTROY or WM_QUIT seen
    bool m_bHideCursor = true;
    int32_t m_iReserved1 = 0;
    int32_t m_iReserved2 = 0;
    lcArray<sInputEvent> m_aEvents;     // pad events of the current idle pass
    void* m_pInstanceMutex = nullptr;   // owned when m_bFirstInstance
    bool m_bFirstInstance = false;
    HINSTANCE__* m_hInstance = nullptr;
    HWND__* m_hMainWindow = nullptr;
    HWND__* m_hRenderWindow = nullptr;
    lcArray<lwThreadHTTP*>* m_pHTTPThreads = nullptr;  // owned; also g_pHTTPThreads
};

extern lwBase* g_pWinApp;

// The window procedure registered with the window class.
intptr_t lwWindowProc(HWND__* hWnd, uint32_t uMessage, uintptr_t uWParam, intptr_t iLParam);
