#pragma once
#include <cstdint>

class cClientGraphLoader;
class cClientSim;
class cEngines;
class cResNode;
class cWorldAccess;
class lcNodeModule;
struct sOrder;

// The road graph of one client simulation, built from the graph orders (45 node, 46 edge, 107
// node data) so that every machine builds the same graph, and torn down with the level. Owns
// the node graph (cResNode nodes, cDrawnEdge links) and the file loader. Damaged orders (a
// slot outside -1..4095, a taken slot, an edge or data naming an empty slot, an edge closing a
// cycle) are reported and skipped; the graph stays acyclic. Main thread only.
class cClientGraphManager
{
public:
    virtual ~cClientGraphManager(); // "close before destroy"
    // Closes first; makes the empty graph and the loader (not bound to a server).
    void Init(cWorldAccess* pWorldAccess, cClientSim* pClientSim, cEngines* pEngines);
    void Close(); // frees the graph storage; DestroyGraph runs first

    // Orders 8 (challenge load: reads the level's ".gra"), 45, 46 and 107; only reads them.
    void ProcessOrder(const sOrder* pOrder);
    void CreateNode(uint32_t uResidentID, int32_t iSlot);
    // Destroys every node's resident (order 119 to the world) and empties the graph.
    void DestroyGraph();
    uint32_t FindNodeIndex(uint32_t uResidentID) const; // 0, reported, when none
    int32_t FindNodeSlot(uint32_t uResidentID) const;   // -1 when none, without a report

    lcNodeModule* GetGraph() const { return m_pGraph; }
    cResNode* GetNode(uint32_t uSlot) const; // null for an empty slot
    cClientGraphLoader* GetLoader() const { return m_pLoader; }
    cWorldAccess* GetWorldAccess() const { return m_pWorldAccess; }
    uint32_t GetNodeCount() const;

private:
    void CreateEdge(int32_t iIn, int32_t iOut);
    void SetNodeInfo(const sOrder* pOrder);
    void LoadForChallenge(const sOrder* pOrder);

    bool m_bInit = false;
    cWorldAccess* m_pWorldAccess = nullptr;  // borrowed
    cClientSim* m_pClientSim = nullptr;      // borrowed
    cEngines* m_pEngines = nullptr;          // borrowed
    lcNodeModule* m_pGraph = nullptr;        // owned, from Init to Close
    cClientGraphLoader* m_pLoader = nullptr; // owned, from Init to Close
};
