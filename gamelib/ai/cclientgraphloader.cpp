/*
 * Turns a level's road graph file into graph orders and delivers each one to the bound server
 * simulation or straight to this machine's world, graph manager and road analyzer. Load checks the
 * node positions, then walks the sections in file order. An edge section becomes one link order,
 * while a node section goes through CreateNode, which sends a create order and then a data order
 * for the same slot. All of them leave through SendOrder, which picks the route from the server
 * pointers. Init must come before loading, and Close before destruction.
 */
#include "cclientgraphloader.h"

#include "cclientgraphmanager.h"
#include "cclientroadanalyzer.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cnet.h"
#include "ciniloaderlevel.h"
#include "cservergraphmanager.h"
#include "cserversim.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcinisection.h"
#include "sgraphorders.h"
#include "sorder.h"

#include <cmath>

namespace
{
// Send modes passed to the server simulation by SendOrder: this one when m_bNetworked is set, the
// next one otherwise.
constexpr int32_t k_SENDING_EVERY_WORKSTATION = 0;
constexpr int32_t k_SENDING_LOCAL_ONLY = 4;
} // namespace

cClientGraphLoader::~cClientGraphLoader()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
}

// The server simulation and the networked flag are cleared here, so BindServer and SetNetworked
// have to be called after Init. Until a simulation is bound, SendOrder applies orders locally even
// if pServerGraph was given.
void cClientGraphLoader::Init(cEngines* pEngines, cClientSim* pClientSim,
                              cWorldAccess* pWorldAccess, cClientGraphManager* pGraphManager,
                              cServerGraphManager* pServerGraph)
{
    m_pEngines = pEngines;
    m_pClientSim = pClientSim;
    m_pWorldAccess = pWorldAccess;
    m_pGraphManager = pGraphManager;
    m_pServerGraph = pServerGraph;
    m_pServerSim = nullptr;
    m_bNetworked = false;
    m_bInit = true;
}

void cClientGraphLoader::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_pEngines = nullptr;
    m_pClientSim = nullptr;
    m_pWorldAccess = nullptr;
    m_pGraphManager = nullptr;
    m_pServerGraph = nullptr;
    m_pServerSim = nullptr;
    m_bInit = false;
}

void cClientGraphLoader::BindServer(cServerGraphManager* pServerGraph, cServerSim* pServerSim)
{
    m_pServerGraph = pServerGraph;
    m_pServerSim = pServerSim;
}

void cClientGraphLoader::Load(const lcStringAlloc& rName)
{
    LC_ASSERT(m_bInit);
    LC_ASSERT(rName.GetLength() > 0, "szGraphFile.GetLength()>0");
    // Without engines or a net object the machine counts as not being a network client, so a
    // purely local game still reads the file.
    const bool bNetworkClient = m_pEngines != nullptr && m_pEngines->GetNet() != nullptr &&
                                m_pEngines->GetNet()->IsNetworkClient();
    if (rName.GetLength() == 0 || (m_pServerGraph == nullptr && (m_bNetworked || bNetworkClient)))
    {
        return; // a network client receives the graph from the server
    }
    lcStringAlloc sPath;
    sPath.AssignText("Bin/Levels/");
    sPath.Append(rName);
    lcIni* pGraph = g_pIniManager->Open(sPath);
    if (pGraph == nullptr)
    {
        return; // levels without computer drivers have no road graph
    }
    // The whole file is checked before the first order goes out, so a refused graph leaves no
    // half-built road behind. This return path must release the INI as well.
    if (!HoldsFinitePositions(*pGraph))
    {
        LC_ERROR("%s: a node has no finite position; the road graph is not loaded and the race "
                 "runs without computer drivers",
                 sPath.GetText());
        g_pIniManager->Release(pGraph);
        return;
    }
    // File order matters: CreateEdge refuses an edge whose two slots are not filled yet, so a node
    // section has to come before the edges that name it.
    for (uint32_t uSection = 0; uSection < pGraph->GetSectionCount(); ++uSection)
    {
        LoadSection(*pGraph, uSection);
    }
    g_pIniManager->Release(pGraph);
}

// A node at nan or infinity poisons every distance the drivers and the race ranking measure.
bool cClientGraphLoader::HoldsFinitePositions(lcIni& rGraph)
{
    for (uint32_t uSection = 0; uSection < rGraph.GetSectionCount(); ++uSection)
    {
        rGraph.SelectSection(uSection);
        // A node section without a "Position" key is passed over here and does not refuse the
        // graph.
        if (!rGraph.GetSection(uSection)->GetName().EqualsNoCase(
                lcStringAlloc::FromLiteral("node")) ||
            !rGraph.FindKey("Position"))
        {
            continue;
        }
        P3d vPosition;
        rGraph.ReadVector3(vPosition, P3d());
        if (!std::isfinite(vPosition.x) || !std::isfinite(vPosition.y) ||
            !std::isfinite(vPosition.z))
        {
            return false;
        }
    }
    return true;
}

void cClientGraphLoader::LoadSection(lcIni& rGraph, uint32_t uSection)
{
    const lcStringAlloc& rSectionName = rGraph.GetSection(uSection)->GetName();
    rGraph.SelectSection(uSection);
    if (rSectionName.EqualsNoCase(lcStringAlloc::FromLiteral("node")))
    {
        sRoadNodeDatas sNode;
        cIniLoader::ReadRoadNode(&rGraph, m_pEngines, sNode);
        CreateNode(sNode);
    }
    else if (rSectionName.EqualsNoCase(lcStringAlloc::FromLiteral("edge")))
    {
        sRoadLinkDatas sLink;
        cIniLoader::ReadRoadLink(&rGraph, sLink);
        auto* pOrder = NewOrderOf<sOrderRoadGraphLink>();
        if (pOrder != nullptr)
        {
            // The signed slots travel as unsigned values and are cast back in the graph manager,
            // so a bad -1 arrives as -1 again and CreateEdge rejects it.
            pOrder->m_uValue1 = static_cast<uint32_t>(sLink.m_iIn);
            pOrder->m_uValue2 = static_cast<uint32_t>(sLink.m_iOut);
            SendOrder(pOrder);
        }
    }
    else
    {
        LC_ASSERT(false, "Unknown section : %s in graph file", rSectionName.GetText());
    }
}

void cClientGraphLoader::CreateNode(const sRoadNodeDatas& rNode)
{
    // Tested before GetID, so a node with a bad slot uses up no resident ID.
    if (rNode.m_iID < -1 || rNode.m_iID > k_GRAPH_MAX_SLOT)
    {
        LC_ASSERT(false, "graph node slot %d outside -1..%d", rNode.m_iID, k_GRAPH_MAX_SLOT);
        return; // no resident either
    }
    const uint32_t uResidentID = m_pClientSim->GetIdManager().GetID();
    auto* pCreate = NewOrderOf<sOrderGraphNodeCreate>();
    if (pCreate == nullptr)
    {
        return;
    }
    pCreate->m_uID = uResidentID;
    pCreate->m_uNodeID = static_cast<uint32_t>(rNode.m_iID);
    pCreate->m_afPosition[0] = rNode.m_vPosition.x;
    pCreate->m_afPosition[1] = rNode.m_vPosition.y;
    pCreate->m_afPosition[2] = rNode.m_vPosition.z;
    SendOrder(pCreate);
    if (m_pServerGraph != nullptr)
    {
        m_pServerGraph->AddNodeID(uResidentID);
    }
    // With -1 the graph manager picks the slot itself, so the slot is looked up by resident ID.
    // That works only once the create order has reached this machine's graph.
    const int32_t iSlot =
        rNode.m_iID == -1 ? m_pGraphManager->FindNodeSlot(uResidentID) : rNode.m_iID;
    if (iSlot < 0)
    {
        LC_ASSERT(false, "Node index not found");
        return; // the node was refused: its data must not land on another node
    }
    auto* pInfo = NewOrderOf<sOrderRoadGraphData>();
    if (pInfo != nullptr)
    {
        GraphOrders::PutNodeData(*pInfo, static_cast<uint32_t>(iSlot), rNode.m_sInfo);
        SendOrder(pInfo);
    }
}

// Graph orders applied here go straight to this machine's graph manager after the world.
void cClientGraphLoader::SendOrder(sOrder* pOrder)
{
    if (pOrder == nullptr)
    {
        return;
    }
    // Both server pointers are needed for this route. The order is handed over to the simulation,
    // so it is not freed or touched here afterwards.
    if (m_pServerGraph != nullptr && m_pServerSim != nullptr)
    {
        m_pServerSim->SendOrder(pOrder,
                                m_bNetworked ? k_SENDING_EVERY_WORKSTATION : k_SENDING_LOCAL_ONLY);
        return;
    }
    m_pClientSim->PreProcessOrder(pOrder);
    const int32_t iLoop =
        m_pEngines != nullptr ? m_pEngines->GetDataBank()->GetLocalGameParams().m_iSimLoop : 0;
    pOrder->StampClient(static_cast<uint32_t>(iLoop));
    // The world comes before the graph and the analyzer because ComputeAdvancement takes node
    // positions from the world's residents and leaves out links whose ends have none.
    if (m_pWorldAccess != nullptr)
    {
        m_pWorldAccess->ProcessOrder(pOrder);
    }
    m_pGraphManager->ProcessOrder(pOrder);
    // As the client simulation's dispatcher does: the road's advancement follows each node and
    // link, so a graph built here is measured like one built through the server.
    const uint32_t uType = pOrder->GetType();
    // Node data orders are left out: the advancement depends on positions and links alone. The
    // type is read before FreeOrder, while the order still exists.
    if ((uType == sOrderGraphNodeCreate::k_TYPE || uType == sOrderRoadGraphLink::k_TYPE) &&
        m_pClientSim->GetRoadAnalyzer() != nullptr)
    {
        m_pClientSim->GetRoadAnalyzer()->ComputeAdvancement();
    }
    FreeOrder(pOrder);
}
