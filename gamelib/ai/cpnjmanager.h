#pragma once
#include <cstdint>

#include "lcarray.h" // lcArray, held by value

class cClientSim;
class cEngines;
class cPNJ;
class cRequestInbox;
class cServerSim;
class cWorldAccess;
struct sOrder;

// The computer drivers of one server simulation: one cPNJ per player slot that the game's
// parameters (order 62) give to a computer. They act from the start signal (order 80, kind 0,
// value 0) until the game stops (order 50 with start 0, or order 79), while their player
// plays. Server step only.
class cPNJManager
{
public:
    virtual ~cPNJManager(); // "close before destroy"
    void Init(cServerSim* pServerSim, cClientSim* pClientSim, cWorldAccess* pWorldAccess,
              cEngines* pEngines, cRequestInbox* pRequestInbox); // closes first; inactive
    void Close();                                                // frees every driver

    // The order types the drivers react to; the server hands only those to ProcessOrder.
    static bool TakesOrder(uint32_t uType);
    // Every order the server sends, after it took effect; then each driver's ProcessOrder.
    void ProcessOrder(const sOrder* pOrder);
    void Update(); // the server step: each driver whose player plays, while active

    bool IsActive() const { return m_bActive; }
    // The drivers' debug display: while on, every rendered frame queues each driver's debug
    // text (cPNJ::GetDebugText). Off after construction.
    void SetDebugDisplay(bool bOn) { m_bDebugDisplay = bOn; }
    bool IsDebugDisplayOn() const { return m_bDebugDisplay; }
    uint32_t GetDriverCount() const { return m_apPNJ.GetSize(); }
    cPNJ* GetDriver(uint32_t uIndex) const { return m_apPNJ[uIndex]; }

private:
    void CreateDrivers(const sOrder* pOrder);
    void FreeDrivers();

    bool m_bInit = false;
    cServerSim* m_pServerSim = nullptr;       // borrowed
    cClientSim* m_pClientSim = nullptr;       // borrowed
    cWorldAccess* m_pWorldAccess = nullptr;   // borrowed
    cEngines* m_pEngines = nullptr;           // borrowed
    cRequestInbox* m_pRequestInbox = nullptr; // borrowed
    lcArray<cPNJ*> m_apPNJ;                   // owned, from order 62 to the next or Close
    bool m_bActive = false;
    bool m_bDebugDisplay = false; // for the life of the manager, not reset by Init
};
