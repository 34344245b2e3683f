#pragma once
#include <cstdint>

#include "lcarray.h" // lcArray, held by value

class cClientSim;
class cEngines;
class cServerSim;
class cWorldAccess;

// The resident ids of the graph nodes that a host's load created through the server, so that
// the server can release them when the level is unloaded. One per server simulation.
class cServerGraphManager
{
public:
    virtual ~cServerGraphManager(); // "close before destroy"
    void Init(cServerSim* pServerSim, cClientSim* pClientSim, cWorldAccess* pWorldAccess,
              cEngines* pEngines);
    void Close(); // reports "Destroy graph before closing" when ids are still recorded

    void AddNodeID(uint32_t uResidentID) { m_auNodeId.Add(uResidentID); }
    const lcArray<uint32_t>& GetNodeIDs() const { return m_auNodeId; }
    // Gives every recorded id back to the client simulation's id manager and forgets them.
    void ReleaseNodeIDs();

private:
    bool m_bInit = false;
    cServerSim* m_pServerSim = nullptr;     // borrowed
    cClientSim* m_pClientSim = nullptr;     // borrowed
    cWorldAccess* m_pWorldAccess = nullptr; // borrowed
    cEngines* m_pEngines = nullptr;         // borrowed
    lcArray<uint32_t> m_auNodeId;           // for one loaded level
};
