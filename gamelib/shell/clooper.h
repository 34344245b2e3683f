#pragma once
#include <cstdint>

#include "lcarray.h" // lcArray, the message arrays held by value

class lcStringAlloc;

class cClientSim;
class cEngines;
class cInputInterpreter;
class cOffgame;
class cOrderInbox;
class cRequestInbox;
class cServerSim;
class cWorldAccess;
struct sOrder;
struct sGameParams;
struct sRequestBase;

enum E_GAMESTATUS : int32_t
{
    E_GAMESTATUS_NONE = 0,
    E_GAMESTATUS_OFFGAME,
    E_GAMESTATUS_MAPLOADED,
    E_GAMESTATUS_INGAME,
    E_GAMESTATUS_PAUSE,
    E_GAMESTATUS_MAX
};

// The main loop: once per application frame it feeds the frame's network traffic to the
// inboxes, ticks the front end while no game runs, runs the input loop and the simulation
// loop at their own fixed periods (separate clocks, catch-up bounded by 100 periods) and
// renders at most once. The game status decides which of these run; it changes only when the
// server's status order comes back. Owns every part of one game on this machine, for one pass
// of the restart loop. Times are engine times in seconds. Main thread only.
class cLooper
{
public:
    static constexpr int32_t k_MAX_STEPS = 100;

    cLooper();          // creates every member, not initialised
    virtual ~cLooper(); // reports "close before destroy" when still initialised
    void Init(cEngines* pEngines); // closes first; status none, loops stopped
    void Close();                  // the status must be none
    void Tick();

    void SetGameStatus(int32_t eStatus); // by the client simulation on the status order
    void PostGameStatus(int32_t eStatus);
    void StartGame(uint8_t uValue);
    // Humans take the profiles of the local slots in order (player info and name).
    void SetupPlayers(uint32_t uHumans, uint32_t uComputers);
    void PostGameParams(const sGameParams& rParams); // request 22
    void PostLoadLevel(const lcStringAlloc& rPath);  // request 6, the level's ".dam" path
    void PostRequest(sRequestBase* pRequest);        // reliably; null is ignored
    // Sees every request posted through PostRequest, before the inbox takes it; null stops it.
    typedef void (*tRequestObserver)(void* pContext, const sRequestBase& rRequest);
    void SetRequestObserver(tRequestObserver pfnObserver, void* pContext);
    void LoadPack(int32_t iPack); // batch load, then the quit message
    // Command-line level: a challenge name or a level file under "Bin/Levels/"; false when
    // neither exists.
    bool LoadMap(const lcStringAlloc& rName);
    void SetOffgameActive(bool bActive);
    void StopOffgameSounds(); // the music of whichever front end is present
    void SetActive(bool bActive) { m_bActive = bActive; }
    void SetLauncher(int32_t eLauncher) { m_eLauncher = eLauncher; }
    // The editor's selection notice: order 127 with the byte, through the server, to a decor,
    // light or track-part resident; other residents are not told.
    void SendChallengeResidentOrder(uint32_t uResidentID, uint8_t uSelected);

    int32_t GetGameStatus() const { return m_eGameStatus; }
    bool IsInit() const { return m_bInit; }
    bool IsActive() const { return m_bActive; }
    bool IsInputLoopRunning() const { return m_bInputLoop; }
    bool IsSimLoopRunning() const { return m_bSimLoop; }
    bool IsRendering() const { return m_bRender; }
    double GetInputLoopLast() const { return m_fInputLoopLast; }
    double GetSimLoopLast() const { return m_fSimLoopLast; }
    cOffgame* GetOffgame() const { return m_pOffgame; }
    cInputInterpreter* GetInputInterpreter() const { return m_pInputInterpreter; }
    cRequestInbox* GetRequestInbox() const { return m_pRequestInbox; }
    cOrderInbox* GetOrderInbox() const { return m_pOrderInbox; }
    cServerSim* GetServerSim() const { return m_pServerSim; }
    cClientSim* GetClientSim() const { return m_pClientSim; }
    cWorldAccess* GetWorldAccess() const { return m_pWorldAccess; }

private:
    void InitMembers();
    void TakeNetworkRequests();
    void TakeNetworkOrders();
    bool IsSupersededInBatch(uint32_t uIndex) const;
    void RunInputLoop(double dTime, double dInputDelay);
    void RunSimLoop(double dTime, double dInputDelay, double dSimDelay);
    void SimStep();
    void SendWorldOrder(uint32_t uType);
    void Render(double dTime);
    void QueueDriverDebugTexts();
    void InputStep();
    void SendServerControlOrders();
    void StopInputLoop(double dTime);
    void StartInputLoop(double dTime);
    void StopSimLoop(double dTime);
    void StartSimLoop(double dTime);
    void SkipFirstTickTime(double dInputDelay, double dSimDelay);

    bool m_bInit = false;
    bool m_bActive = true;
    cEngines* m_pEngines = nullptr; // borrowed; set by Init
    int32_t m_eGameStatus = E_GAMESTATUS_NONE;
    int32_t m_eLauncher = 3;
    bool m_bOffgame = false;
    bool m_bInputLoop = false;
    double m_fInputLoopLast = 0.0;
    double m_fInputLoopPause = 0.0;
    bool m_bSimLoop = false;
    double m_fSimLoopLast = 0.0;
    double m_fSimLoopPause = 0.0;
    bool m_bRender = false;
    double m_fRenderLast = 0.0;
    bool m_bFirstTick = false; // set by Init: the first tick's time is not caught up
    lcArray<sOrder*> m_aOrdersToFill;          // this frame's network orders, storage kept
    lcArray<sRequestBase*> m_aRequestsToFill;  // this frame's network requests, storage kept
    lcArray<int32_t> m_aSendersToFill;         // their workstations
    cOffgame* m_pOffgame = nullptr;                   // owned
    cInputInterpreter* m_pInputInterpreter = nullptr; // owned
    cRequestInbox* m_pRequestInbox = nullptr;         // owned
    cServerSim* m_pServerSim = nullptr;               // owned
    cOrderInbox* m_pOrderInbox = nullptr;             // owned
    cWorldAccess* m_pWorldAccess = nullptr;           // owned; owns the world
    cClientSim* m_pClientSim = nullptr;               // owned
    tRequestObserver m_pfnRequestObserver = nullptr;
    void* m_pRequestObserverContext = nullptr;
};
