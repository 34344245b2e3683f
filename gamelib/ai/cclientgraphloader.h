#pragma once
#include <cstdint>

class cClientGraphManager;
class cClientSim;
class cEngines;
class cServerGraphManager;
class cServerSim;
class cWorldAccess;
class lcIni;
class lcStringAlloc;
struct sOrder;
struct sRoadNodeDatas;

// Reads a level's road graph file ("Bin/Levels/" + name, an INI of "node" and "edge" sections
// in file order) and turns it into graph orders. On a host bound to the server graph manager
// the orders go out through the server simulation (to every workstation when networked);
// otherwise they are applied at once to this machine's world and graph. Main thread only.
class cClientGraphLoader
{
public:
    virtual ~cClientGraphLoader(); // "close before destroy"
    // pServerGraph null: not bound. pGraphManager: the owner, which applies local orders.
    void Init(cEngines* pEngines, cClientSim* pClientSim, cWorldAccess* pWorldAccess,
              cClientGraphManager* pGraphManager, cServerGraphManager* pServerGraph);
    void Close();

    // Binds the host's server graph manager and simulation; nulls unbind.
    void BindServer(cServerGraphManager* pServerGraph, cServerSim* pServerSim);
    void SetNetworked(bool bNetworked) { m_bNetworked = bNetworked; }

    // A missing or unreadable file is reported by the INI manager and loads nothing; a node at a
    // non-finite position refuses the whole graph with one report.
    void Load(const lcStringAlloc& rName);
    void CreateNode(const sRoadNodeDatas& rNode);
    void SendOrder(sOrder* pOrder); // takes the order; null is ignored

private:
    void LoadSection(lcIni& rGraph, uint32_t uSection);
    static bool HoldsFinitePositions(lcIni& rGraph);

    bool m_bInit = false;
    bool m_bNetworked = false;
    cEngines* m_pEngines = nullptr;                 // borrowed
    cClientSim* m_pClientSim = nullptr;             // borrowed
    cWorldAccess* m_pWorldAccess = nullptr;         // borrowed
    cClientGraphManager* m_pGraphManager = nullptr; // borrowed; owns this loader
    cServerGraphManager* m_pServerGraph = nullptr;  // borrowed; null unless bound
    cServerSim* m_pServerSim = nullptr;             // borrowed; with the bound manager
};
