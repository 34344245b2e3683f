#pragma once
#include <cstdint>

#include "cgamelib.h" // g_bRestartApplication, read by the restart loop
#include "lwbase.h"   // base class

struct HINSTANCE__;
class cGameLib;
class cVelkorGamePC;

// Watchers of the restart loop, for whole-program tests: called at the start of each pass
// (the run-time services exist) and at the end of each frame. Null members are skipped.
struct sRunHooks
{
    void (*m_pfnPassStarted)(void* pContext) = nullptr;
    void (*m_pfnFrame)(cVelkorGamePC& rApp, uint32_t uFrame, void* pContext) = nullptr;
    void* m_pContext = nullptr;
};

// The PC application: connects the message loop of the Windows layer to the game. It hands
// input events to the engines' queue and runs the engines tick, the main-loop tick and the
// platform callbacks once per frame. One per pass of the restart loop (g_pGamePC).
class cVelkorGamePC : public lwBase
{
public:
    cVelkorGamePC();
    ~cVelkorGamePC() override; // deletes the game library

    void Shutdown() override;
    void OnResize() override;
    void OnFrame() override;
    void OnActivate(bool bActive) override;
    void OnInput(sInputEvent* pEvent) override;

    // Opens the window from the "Graph" keys of "Options.ini" (the user's copy, else the
    // default one), then starts the game library on its render window.
    void CreateMainWindow(HINSTANCE__* hInstance, const char* pCommandLine);
    static void ResizeMainWindow(int32_t iWidth, int32_t iHeight); // the device's callback

    cGameLib* GetGameLib() const { return m_pGameLib; }
    void SetGameLib(cGameLib* pGameLib) { m_pGameLib = pGameLib; } // takes ownership
    void SetHooks(const sRunHooks* pHooks) { m_pHooks = pHooks; }

private:
    void ChangeLooperActivity(bool bActive); // pad output, held controls, solo pause
    cGameLib* m_pGameLib = nullptr;   // owned
    const sRunHooks* m_pHooks = nullptr; // borrowed, may be null
    uint32_t m_uFrame = 0;
};

extern cVelkorGamePC* g_pGamePC;

// The restart loop: one pass builds the run-time services, the application and the game,
// runs the message loop and tears it all down; a pass ending with g_bRestartApplication set
// starts the next. Returns the code the last pass's quit message carries: 0 after a normal end.
int32_t RunRestartLoop(HINSTANCE__* hInstance, const char* pCommandLine, const sRunHooks* pHooks);
