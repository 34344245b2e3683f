/*
 * Builds and tears down one client's road graph from orders. ProcessOrder sends each order type to
 * its handler: a challenge load derives the graph file name and starts the loader, whose orders
 * can come back through ProcessOrder as nodes, links and node data. Nodes store the ID of a
 * resident in the world rather than a position, so the graph and the world have to be kept in
 * step. DestroyGraph removes the residents through destroy orders before it empties the graph,
 * whereas Close only frees the storage and the loader.
 */
#include "cclientgraphmanager.h"

#include <cstring>

#include "cclientgraphloader.h"
#include "cdatabank.h"
#include "cdrawnedge.h"
#include "cengines.h"
#include "cresnode.h"
#include "cworldaccess.h"
#include "globals.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lcnodemodule.h"
#include "lcstring.h"
#include "sgraphorders.h"
#include "sorder.h"

namespace
{
// Accepts -1 because in a create order it asks for the next free slot. Callers that need an
// existing slot must rule out negative values themselves, as CreateEdge does.
bool SlotInRange(int32_t iSlot)
{
    return iSlot >= -1 && iSlot <= k_GRAPH_MAX_SLOT;
}

constexpr uint32_t k_NAME_TEXT = 126; // characters of the fixed string after its length word

// The length word of the challenge name (bit 15: wide text).
uint16_t NameLength(const sOrderChallengeLoad& rOrder)
{
    uint16_t uLength = 0;
    std::memcpy(&uLength, rOrder.m_aChallengeName, 2);
    return uLength;
}

// The level's base name: the challenge file name cut at its last '.', then ".gra".
lcStringAlloc GraphFileName(const sOrderChallengeLoad& rOrder)
{
    const uint16_t uWord = NameLength(rOrder);
    const uint32_t uUnit = (uWord & 0x8000u) != 0 ? 2u : 1u;
    uint32_t uLength = uWord & 0x7FFFu;
    // Caps a damaged length to what the fixed string can hold: 126 narrow or 63 wide characters. A
    // wide name with length 100 would need 200 bytes and is cut to 63 characters.
    if (uLength * uUnit > k_NAME_TEXT)
    {
        uLength = k_NAME_TEXT / uUnit;
    }
    char acName[k_NAME_TEXT + 1] = {};
    uint32_t uEnd = 0;
    for (uint32_t u = 0; u < uLength; ++u)
    {
        // For wide text the step is two bytes, and just the first byte of each character is kept.
        acName[u] = static_cast<char>(rOrder.m_aChallengeName[2 + u * uUnit]);
        if (acName[u] == '.')
        {
            uEnd = u;
        }
    }
    // uEnd stays 0 when there is no dot or the sole dot comes first; the whole name is then kept.
    // The buffer has one extra byte, so index 126 is still valid for the terminator.
    acName[uEnd != 0 ? uEnd : uLength] = '\0';
    lcStringAlloc sName;
    sName.AppendText(acName);
    sName.AppendText(".gra");
    return sName;
}
} // namespace

cClientGraphManager::~cClientGraphManager()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
}

void cClientGraphManager::Init(cWorldAccess* pWorldAccess, cClientSim* pClientSim,
                               cEngines* pEngines)
{
    if (m_bInit)
    {
        Close();
    }
    m_pWorldAccess = pWorldAccess;
    m_pClientSim = pClientSim;
    m_pEngines = pEngines;
    // cResNode::Make is the graph's node factory, which is what makes the casts from the graph's
    // nodes to cResNode in this class valid.
    m_pGraph = LC_NEW(lcNodeModule)(&cResNode::Make);
    m_pLoader = LC_NEW(cClientGraphLoader)();
    // The loader gets this manager as its target and no server graph, so its orders are applied
    // locally until BindServer is called on it.
    m_pLoader->Init(pEngines, pClientSim, pWorldAccess, this, nullptr);
    m_bInit = true;
}

void cClientGraphManager::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    if (m_pLoader != nullptr)
    {
        // The loader has to be closed before deletion because its destructor asserts that it is no
        // longer initialised.
        m_pLoader->Close();
        LC_DELETE(m_pLoader);
    }
    LC_DELETE(m_pGraph);
    m_bInit = false;
}

// The order stays the caller's: handlers copy what they need out of it. OrderAs may yield null, in
// which case the order is skipped.
void cClientGraphManager::ProcessOrder(const sOrder* pOrder)
{
    switch (pOrder->GetType())
    {
    case sOrderChallengeLoad::k_TYPE:
        LoadForChallenge(pOrder);
        break;
    case sOrderGraphNodeCreate::k_TYPE:
        if (const auto* p = OrderAs<sOrderGraphNodeCreate>(pOrder))
        {
            CreateNode(p->m_uID, static_cast<int32_t>(p->m_uNodeID));
        }
        break;
    case sOrderRoadGraphLink::k_TYPE:
        if (const auto* p = OrderAs<sOrderRoadGraphLink>(pOrder))
        {
            CreateEdge(static_cast<int32_t>(p->m_uValue1), static_cast<int32_t>(p->m_uValue2));
        }
        break;
    case sOrderRoadGraphData::k_TYPE:
        SetNodeInfo(pOrder);
        break;
    default:
        LC_ASSERT(false, "Unmanaged graph order");
        break;
    }
}

void cClientGraphManager::CreateNode(uint32_t uResidentID, int32_t iSlot)
{
    if (!SlotInRange(iSlot))
    {
        LC_ASSERT(false, "graph node slot %d outside -1..%d", iSlot, k_GRAPH_MAX_SLOT);
        return;
    }
    const uint32_t uSlot = iSlot == -1 ? m_pGraph->GetNextFreeSlot() : static_cast<uint32_t>(iSlot);
    // Checked again because an automatic slot comes from the graph: once the permitted slots are
    // used up, the next free one can lie past the limit.
    if (uSlot > static_cast<uint32_t>(k_GRAPH_MAX_SLOT))
    {
        LC_ASSERT(false, "graph node slot %u outside -1..%d", uSlot, k_GRAPH_MAX_SLOT);
        return;
    }
    auto* pNewNode = static_cast<cResNode*>(m_pGraph->AddNode(uSlot));
    if (pNewNode == nullptr)
    {
        LC_ASSERT(pNewNode, "Unable to create node");
        return;
    }
    LC_ASSERT(uResidentID != 0, "uNodeResID.Exist()");
    pNewNode->SetResidentID(uResidentID);
}

void cClientGraphManager::CreateEdge(int32_t iIn, int32_t iOut)
{
    // The range test lets -1 through, so negative slots are refused separately before the casts to
    // unsigned. Both end nodes must already exist.
    if (!SlotInRange(iIn) || !SlotInRange(iOut) || iIn < 0 || iOut < 0 ||
        m_pGraph->GetNode(static_cast<uint32_t>(iIn)) == nullptr ||
        m_pGraph->GetNode(static_cast<uint32_t>(iOut)) == nullptr)
    {
        LC_ASSERT(false, "graph edge %d to %d names an empty slot", iIn, iOut);
        return;
    }
    lcNodeLink* pEdge = LC_NEW(cDrawnEdge)();
    // The graph takes over the link only when AddLink succeeds; after a refusal it still belongs
    // to this method and must be deleted here.
    if (!m_pGraph->AddLink(static_cast<uint32_t>(iIn), static_cast<uint32_t>(iOut), pEdge))
    {
        LC_DELETE(pEdge); // a cycle, or a node linked to itself
    }
}

void cClientGraphManager::SetNodeInfo(const sOrder* pOrder)
{
    const auto* p = OrderAs<sOrderRoadGraphData>(pOrder);
    if (p == nullptr)
    {
        return;
    }
    const uint32_t uSlot = GraphOrders::GetNodeDataSlot(*p);
    cResNode* pNode = GetNode(uSlot);
    // Data can only fill a node that a create order has already made, so the create order has to
    // be processed first.
    if (pNode == nullptr)
    {
        LC_ASSERT(false, "graph node data for the empty slot %u", uSlot);
        return;
    }
    sGraphNodeInfo sInfo;
    GraphOrders::GetNodeData(*p, sInfo);
    pNode->SetInfo(sInfo);
}

void cClientGraphManager::LoadForChallenge(const sOrder* pOrder)
{
    const auto* p = OrderAs<sOrderChallengeLoad>(pOrder);
    if (p != nullptr && (NameLength(*p) & 0x7FFFu) != 0)
    {
        m_pLoader->Load(GraphFileName(*p));
    }
}

// Needs the graph made by Init. The destroy orders go straight to this machine's world, stamped
// with the current simulation loop, or 0 without engines, and are freed here.
void cClientGraphManager::DestroyGraph()
{
    lcNodeModule& rGraph = *m_pGraph;
    for (uint32_t d = 0; d < rGraph.GetDepthCount(); ++d)
    {
        for (uint32_t k = 0; k < rGraph.GetNodeCountAtDepth(d); ++k)
        {
            const cResNode* pNode = GetNode(rGraph.GetNodeIndexAtDepth(d, k));
            auto* pOrder = NewOrderOf<sOrderDestroy>();
            if (pOrder == nullptr || pNode == nullptr)
            {
                FreeOrder(pOrder);
                continue;
            }
            pOrder->m_uResidentID = pNode->GetResidentID();
            pOrder->StampClient(static_cast<uint32_t>(
                m_pEngines != nullptr ? m_pEngines->GetDataBank()->GetLocalGameParams().m_iSimLoop
                                      : 0));
            if (m_pWorldAccess != nullptr)
            {
                m_pWorldAccess->ProcessOrder(pOrder);
            }
            FreeOrder(pOrder);
        }
    }
    // Emptied only after the walk, since the loops index the graph's depth lists and read the
    // resident ID from each node.
    rGraph.RemoveAll();
}

// The fallback 0 is also a valid slot, so a caller that must tell a missing node apart should use
// FindNodeSlot.
uint32_t cClientGraphManager::FindNodeIndex(uint32_t uResidentID) const
{
    const int32_t iSlot = FindNodeSlot(uResidentID);
    LC_ASSERT(iSlot >= 0, "Node index not found");
    return iSlot >= 0 ? static_cast<uint32_t>(iSlot) : 0;
}

// Searches the nodes depth by depth, so the cost grows with the size of the graph. The loader
// relies on the silent -1 to detect a node that was not created.
int32_t cClientGraphManager::FindNodeSlot(uint32_t uResidentID) const
{
    const lcNodeModule& rGraph = *m_pGraph;
    for (uint32_t d = 0; d < rGraph.GetDepthCount(); ++d)
    {
        for (uint32_t k = 0; k < rGraph.GetNodeCountAtDepth(d); ++k)
        {
            const uint32_t uSlot = rGraph.GetNodeIndexAtDepth(d, k);
            const cResNode* pNode = GetNode(uSlot);
            if (pNode != nullptr && pNode->GetResidentID() == uResidentID)
            {
                return static_cast<int32_t>(uSlot);
            }
        }
    }
    return -1;
}

cResNode* cClientGraphManager::GetNode(uint32_t uSlot) const
{
    return m_pGraph != nullptr ? static_cast<cResNode*>(m_pGraph->GetNode(uSlot)) : nullptr;
}

// Adds up the nodes listed at each depth; gives 0 while there is no graph.
uint32_t cClientGraphManager::GetNodeCount() const
{
    uint32_t uCount = 0;
    for (uint32_t d = 0; m_pGraph != nullptr && d < m_pGraph->GetDepthCount(); ++d)
    {
        uCount += m_pGraph->GetNodeCountAtDepth(d);
    }
    return uCount;
}
