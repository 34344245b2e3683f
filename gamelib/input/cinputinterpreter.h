#pragma once
#include <cstdint>

#include "lcarray.h" // lcArray, held by value
#include "lckeys.h"  // sInputEvent, held in the working list

class cClientSim;
class cEngines;
class cRequestInbox;
class cWorldAccess;
class lcIni;
struct sRequestBase;

// The binding table: [key][modifier][input event type] to a game event (0: not bound).
constexpr uint32_t k_BINDING_KEYS = 169;
constexpr uint32_t k_BINDING_MODIFIERS = 12;
constexpr uint32_t k_BINDING_TYPES = 19;
constexpr uint32_t k_BINDING_ENTRIES = k_BINDING_KEYS * k_BINDING_MODIFIERS * k_BINDING_TYPES;
constexpr int32_t k_EVENT_NONE = 0;

// Turns the queued input events into requests, menu commands and local actions at each input
// step, through the binding table of the current game status (binding files, and for a running
// game the players' controls). Owned by the main loop. Main thread only.
class cInputInterpreter
{
public:
    virtual ~cInputInterpreter(); // reports "close before destroy" when still initialised
    void Init(cEngines* pEngines, cRequestInbox* pRequestInbox, cWorldAccess* pWorldAccess,
              cClientSim* pClientSim);
    void Close();
    void SetGameStatus(int32_t eStatus); // loads the bindings of that status
    int32_t GetGameStatus() const { return m_eGameStatus; }
    void LoadBindings(const char* pFile); // "Bin/Settings/" + pFile rebuilds the table
    // One section of a binding file; false when a required key is missing.
    bool ReadBinding(const char* pSection, int32_t iEvent, lcIni& rIni);
    // The players' controls of one action; a base below 0 binds nothing.
    void ApplyControllerBindings(int32_t iAction, int32_t iPressBase, int32_t iReleaseBase);
    void ClearBindings();
    int32_t GetBinding(int32_t iKey, int32_t iModifier, int32_t iType) const; // 0 outside
    // The game event of an input event: its own modifier's binding, else the modifier-0 one.
    int32_t FindEvent(const sInputEvent& rEvent) const;
    void ProcessInput(); // empties the engines' input queue
    void ReleaseAll();   // free camera stops, every local player's car controls released
    // Local player driven by controller index k (options C0-C3, else slot k); 9 when none.
    int32_t GetPlayerOfController(int32_t iController) const;
    bool PostMouseEvent(const sInputEvent& rEvent); // true for a mouse move (finished)

    // Sees every request just before it is posted: way 0 local, 1 input, 2 reliable.
    typedef void (*tRequestObserver)(void* pContext, const sRequestBase& rRequest, int32_t iWay);
    void SetRequestObserver(tRequestObserver pfnObserver, void* pContext)
    {
        m_pfnObserver = pfnObserver;
        m_pObserverContext = pContext;
    }

private:
    bool m_bInit = false;
    cEngines* m_pEngines = nullptr;           // borrowed
    cRequestInbox* m_pRequestInbox = nullptr; // borrowed
    cWorldAccess* m_pWorldAccess = nullptr;   // borrowed
    cClientSim* m_pClientSim = nullptr;       // borrowed
    int32_t m_eGameStatus = 0;
    lcArray<sInputEvent> m_aEvents;  // working list of one step
    lcIni* m_apBindingFiles[3] = {}; // editor, in game, off game; held from Init to Close
    int32_t m_aiBindings[k_BINDING_ENTRIES] = {};
    tRequestObserver m_pfnObserver = nullptr;
    void* m_pObserverContext = nullptr;

    void SetBinding(int32_t iKey, int32_t iModifier, int32_t iType, int32_t iEvent);
    void ApplyControllerBinding(int32_t iKey, int32_t iModifier, int32_t iPressEvent,
                                int32_t iReleaseEvent, int32_t iAnalogEvent);
    bool ProcessEvent(const sInputEvent& rEvent); // false ends the step
    void HandleEvent(int32_t iEvent, const sInputEvent& rEvent);
    // One handler per range of game events; iEvent is the event inside the handler's range.
    void HandleCameraMove(int32_t iEvent, const sInputEvent& rEvent);
    void HandleSwitchView(int32_t iEvent, const sInputEvent& rEvent);
    void HandleQuickBonus(int32_t iEvent, const sInputEvent& rEvent);
    void HandleCarAnalog(int32_t iEvent, const sInputEvent& rEvent);
    void HandleCarControl(int32_t iEvent, const sInputEvent& rEvent);
    void HandleCarReset(int32_t iEvent, const sInputEvent& rEvent);
    void HandleRequest46(int32_t iEvent, const sInputEvent& rEvent);
    void HandleLaunchBonus(int32_t iEvent, const sInputEvent& rEvent);
    void HandleSelectBonus(int32_t iEvent, const sInputEvent& rEvent);
    void HandleCarAnalogBoth(int32_t iEvent, const sInputEvent& rEvent);
    void HandleMenu(int32_t iEvent, const sInputEvent& rEvent);
    void HandleRequest45(int32_t iEvent, const sInputEvent& rEvent);
    void HandlePause(int32_t iEvent, const sInputEvent& rEvent);
    void HandleScreenshot(int32_t iEvent, const sInputEvent& rEvent);
    void HandleGameReset(int32_t iEvent, const sInputEvent& rEvent);
    void HandleEditorSelect(int32_t iEvent, const sInputEvent& rEvent);
    void PostMenuCommand(int32_t iCommand, int32_t iParameter);

    // The three ways a request leaves the interpreter; the observer sees the route's number.
    enum E_REQUEST_ROUTE : int32_t
    {
        E_REQUEST_ROUTE_LOCAL = 0, // to the local server only
        E_REQUEST_ROUTE_INPUT,     // the input step's controls
        E_REQUEST_ROUTE_RELIABLE,  // to the server, reliably in network play
    };
    void Post(sRequestBase* pRequest, E_REQUEST_ROUTE eRoute); // takes the request
};
