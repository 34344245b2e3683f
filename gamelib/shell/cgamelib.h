#pragma once
#include <cstdint>

#include "lcstring.h"  // lcStringAlloc, the command line
#include "slevelinfo.h" // sLevelInfo, the current level held by value

struct HWND__;
class cChallenge;
class cEngines;
class cLooper;
class cLanguageManager;
struct sPlayerProfile;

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
    // Without a window: the engines' services (no render device), the profiles and the main
    // loop. Headless tools and tests use it in place of Init; Close ends it.
    void InitServices();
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

    // Maps. LoadMap: the level the server chose, by the path of its definition (".dam"); a
    // definition that does not open is reported on ERROR and no map is loaded.
    void LoadMap(const lcStringAlloc& rPath);
    void CreateMap(const sLevelInfo& rLevel);
    void SetLevel(const sLevelInfo& rLevel);
    void UnloadMap();
    void LoadLightmaps();
    void OnMapUnloaded() { m_bMapLoaded = false; }    // by the client simulation
    void OnGameEnded() { m_bGameStarted = false; }    // by the client simulation

    // Games: requests to the server; the status changes when its answer comes back.
    void StartGame(uint8_t uValue);
    void TogglePause();
    void StopGame();
    void EndGame();
    void ApplyCheatCode(int32_t eCheat); // E_CHEAT_CODES

    // Profiles: four local slots, each bound to a profile file of the remote storage, named in
    // the options record. A profile keeps the name it was loaded under as its file name; the
    // player name of a loaded profile is only the name shown.
    void InitProfiles();
    bool CreateProfile(const lcStringAlloc& rName, int32_t eCountry, int32_t iDifficulty);
    void SelectProfile(uint32_t uSlot, const lcStringAlloc& rName, bool bWriteOptions);
    // False, reported on ERROR, when the file cannot be read; the slot then keeps its profile.
    bool LoadProfile(uint32_t uSlot, const lcStringAlloc& rName);
    bool LoadProfileFile(sPlayerProfile& rProfile, const lcStringAlloc& rName);
    bool DeleteProfile(const lcStringAlloc& rName); // false when the profile was not deleted
    bool IsProfileStored(const lcStringAlloc& rName) const; // true without a remote storage
    // The profile's text goes to the remote storage under the file name (written beside and
    // moved over, so a failed or interrupted save keeps the previous file whole); the local
    // file is created empty. False, reported on ERROR, when either fails.
    bool WriteProfileFile(const sPlayerProfile& rProfile, const lcStringAlloc& rFileName);
    // Under the slot's file name; false when not saved. A slot never replaces an existing
    // profile it did not load.
    bool SaveProfile(uint32_t uSlot);

    const sLevelInfo& GetLevel() const { return m_sLevel; }
    bool IsMapLoaded() const { return m_bMapLoaded; }
    bool IsGameStarted() const { return m_bGameStarted; }
    bool AreLightmapsLoaded() const { return m_bLightmapsLoaded; }
    int32_t GetLauncher() const { return m_eLauncher; }

    cEngines* GetEngines() const { return m_pEngines; }
    cLooper* GetLooper() const { return m_pLooper; }
    // "Options.ini" to the per-user settings, "Profiles.ini" to the remote storage.
    void WriteOptionFiles();
    bool IsInit() const { return m_bInit; }
    bool IsEnginesInit() const { return m_bInitEngines; }
    bool IsLooperInit() const { return m_bInitLooper; }

    int32_t GetNextReplayMode() const { return m_eNextReplayMode; }
    void SetNextReplayMode(int32_t eMode) { m_eNextReplayMode = eMode; }
    const int32_t* GetRenderRect() const { return m_aiRenderRect; } // bottom, top, left, right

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
    bool m_bLightmapsLoaded = false;
    sLevelInfo m_sLevel; // the current level, from map load to the next one
    // Per slot: its options name is the profile file it loaded or wrote, so it may save there.
    bool m_abProfileLoaded[4] = {false, false, false, false};

    void CopyLevelToDataBank(const sLevelInfo& rLevel);
    void AddLevelRecord(const sLevelInfo& rLevel);
    void PostLevelGameParams(const sLevelInfo& rLevel);
    void SetDefaultProfile(uint32_t uSlot);
    void FallBackProfile(uint32_t uSlot);
    bool IsNetworkClient() const;
    cChallenge* GetServerChallenge() const; // null when the server holds no challenge
    void ReplaceNodeRoadWidths(float fOld, float fNew);

    void StartLanguage();
    void StopLanguage();
};

extern cGameLib* g_pGameLib;
// Set by the system options before they end the message loop: the program entry then starts a
// new pass of its restart loop. Cleared at the start of every pass.
extern bool g_bRestartApplication;
