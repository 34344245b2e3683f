#pragma once
#include <cstdint>

#include "lcstring.h" // lcStringAlloc, the command line

struct HWND__;
class cEngines;
class cLooper;
class cLanguageManager;

enum E_LAUNCHERS : int32_t
{
    E_LAUNCHER_EDITOR = 0,
    E_LAUNCHER_PC,
    E_LAUNCHER_CONSOLE,
    E_LAUNCHER_MAX
};

// The root of the game: owns the engines facade and the main loop for one pass of the restart
// loop, keeps the game-wide flags, and acts on the command line at the end of its start-up.
// g_pGameLib while it exists. Main thread only.
class cGameLib
{
public:
    cGameLib();  // creates the engines facade and the main loop; sets g_pGameLib
    ~cGameLib(); // reports what is still initialised; deletes both; clears g_pGameLib

    // Starts the engines on the render window, then the main loop, then the command line.
    void Init(HWND__* hRenderView, const lcStringAlloc& rCommandLine);
    void Close();
    void InitLooper();
    void WriteConsole(const lcStringAlloc& rText);
    // True when an option was acted on: only the first present of "client", "server",
    // "solo", "loadpack" and "nomusic" is. A "client" address of 32 characters or more is
    // refused with a trace.
    bool ParseCommandLine(const lcStringAlloc& rCommandLine);
    void SetGameStatus(int32_t eStatus); // asks the server; changes when its order returns
    void SetLauncher(int32_t eLauncher);
    void SetRenderRect(int32_t iBottom, int32_t iTop, int32_t iLeft, int32_t iRight);

    cEngines* GetEngines() const { return m_pEngines; }
    cLooper* GetLooper() const { return m_pLooper; }
    bool IsInit() const { return m_bInit; }
    bool IsEnginesInit() const { return m_bInitEngines; }
    bool IsLooperInit() const { return m_bInitLooper; }

    int32_t m_eGameStatus = 0; // mirror of the main loop's status, written by the main loop
    int32_t m_eLastInputModifier = 0; // of the last interpreted input; 8-11: a pad is in use

private:
    bool ParseClient(const lcStringAlloc* pAddress);
    void ParseServer(const lcStringAlloc* pLevel);
    void ParseSolo(const lcStringAlloc* pLevel, bool bLaunch);
    void Validate();

    bool m_bInit = false;
    cEngines* m_pEngines = nullptr; // owned
    bool m_bInitEngines = false;
    int32_t m_eLauncher = E_LAUNCHER_MAX;
    int32_t m_eNextReplayMode = 0;
    cLooper* m_pLooper = nullptr;   // owned
    int32_t m_aiRenderRect[4] = {0, 0, 0, 0}; // bottom, top, left, right
    bool m_bInitLooper = false;
    bool m_bGameStarted = false;
    bool m_bMapLoaded = false;
    cLanguageManager* m_pLanguage = nullptr; // owned; g_pLanguage while started

    void StartLanguage();
    void StopLanguage();
};

extern cGameLib* g_pGameLib;
