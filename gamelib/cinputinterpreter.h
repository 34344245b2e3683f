#pragma once
#include <cstdint>

class cClientSim;
class cEngines;
class cRequestInbox;
class cWorldAccess;

// Turns the queued input events into requests at each input step. This first version takes
// the queue and drops the events; the binding tables join later. Owned by the main loop.
class cInputInterpreter
{
public:
    virtual ~cInputInterpreter(); // reports "close before destroy" when still initialised
    void Init(cEngines* pEngines, cRequestInbox* pRequestInbox, cWorldAccess* pWorldAccess,
              cClientSim* pClientSim);
    void Close();
    void SetGameStatus(int32_t eStatus) { m_eGameStatus = eStatus; }
    void ProcessInput(); // empties the engines' input queue
    void ReleaseAll() {}

private:
    bool m_bInit = false;
    cEngines* m_pEngines = nullptr;           // borrowed
    cRequestInbox* m_pRequestInbox = nullptr; // borrowed
    cWorldAccess* m_pWorldAccess = nullptr;   // borrowed
    cClientSim* m_pClientSim = nullptr;       // borrowed
    int32_t m_eGameStatus = 0;
};
