#pragma once
// A test world with a client simulation and its road graph: graph files are written into the
// test's folder under "Bin/Levels/" and loaded through the graph loader.
#include <string>

#include "../world/worldtestfixture.h"
#include "cclientgraphloader.h"
#include "cclientgraphmanager.h"
#include "cclientsim.h"
#include "cresident.h"
#include "cresidentobject.h"
#include "cresnode.h"
#include "globals.h"
#include "lcnodemodule.h"
#include "sgraphorders.h"
#include "databanktestfiles.h"

class cGraphTest : public cWorldTest
{
protected:
    void SetUp() override
    {
        cWorldTest::SetUp();
        m_pClientSim = LC_NEW(cClientSim)();
        m_pClientSim->Init(m_pWorldAccess, m_pEngines, nullptr, nullptr, 3);
        m_pGraph = LC_NEW(cClientGraphManager)();
        m_pGraph->Init(m_pWorldAccess, m_pClientSim, m_pEngines);
        m_tCore.ClearReports();
    }
    void TearDown() override
    {
        m_pGraph->DestroyGraph();
        m_pGraph->Close();
        LC_DELETE(m_pGraph);
        m_pClientSim->Close();
        LC_DELETE(m_pClientSim);
        cWorldTest::TearDown();
    }

    void LoadGraph(const std::string& sText)
    {
        WriteTestFile("Bin/Levels/Test.gra", sText);
        m_pGraph->GetLoader()->Load(lcStringAlloc::FromLiteral("Test.gra"));
    }
    // A node through its orders, as the loader sends them: the world makes the resident.
    void AddNode(int32_t iSlot, uint32_t uResidentID, const P3d& rPosition, float fRoadWidth,
                 float fWayMotiv = 0.0f, int32_t iRandomMotiv = 0)
    {
        auto* pCreate = static_cast<sOrderGraphNodeCreate*>(
            NewOrder(sOrderGraphNodeCreate::k_TYPE, sizeof(sOrderGraphNodeCreate)));
        pCreate->m_uResidentID = uResidentID;
        pCreate->m_iSlot = iSlot;
        pCreate->m_vPosition = rPosition;
        m_pWorldAccess->ProcessOrder(pCreate);
        m_pGraph->ProcessOrder(pCreate);
        FreeOrder(pCreate);
        auto* pInfo = static_cast<sOrderGraphNodeInfo*>(
            NewOrder(sOrderGraphNodeInfo::k_TYPE, sizeof(sOrderGraphNodeInfo)));
        pInfo->m_uSlot = static_cast<uint32_t>(iSlot);
        pInfo->m_sInfo.m_afLimits[2] = fRoadWidth;
        std::memcpy(&pInfo->m_sInfo.m_auWords[12], &fWayMotiv, 4);
        std::memcpy(&pInfo->m_sInfo.m_auWords[13], &iRandomMotiv, 4);
        m_pGraph->ProcessOrder(pInfo);
        FreeOrder(pInfo);
    }
    void AddEdge(int32_t iIn, int32_t iOut)
    {
        auto* pEdge = static_cast<sOrderGraphEdgeCreate*>(
            NewOrder(sOrderGraphEdgeCreate::k_TYPE, sizeof(sOrderGraphEdgeCreate)));
        pEdge->m_iIn = iIn;
        pEdge->m_iOut = iOut;
        m_pGraph->ProcessOrder(pEdge);
        FreeOrder(pEdge);
    }
    uint32_t CountLinks() const
    {
        uint32_t uLinks = 0;
        const lcNodeModule* pModule = m_pGraph->GetGraph();
        for (uint32_t u = 0; u < pModule->GetTableSize(); ++u)
        {
            if (pModule->GetNode(u) != nullptr)
            {
                uLinks += static_cast<uint32_t>(pModule->GetNode(u)->GetOutgoing().size());
            }
        }
        return uLinks;
    }
    // The world position of the resident of the node in a slot.
    P3d NodeResidentPosition(uint32_t uSlot) const
    {
        const cResNode* pNode = m_pGraph->GetNode(uSlot);
        const cResident* pResident =
            pNode != nullptr ? m_pWorldAccess->GetResident(pNode->GetResidentID()) : nullptr;
        return pResident != nullptr ? pResident->GetMatrix().GetPosition() : P3d(-1, -1, -1);
    }

    cClientSim* m_pClientSim = nullptr;
    cClientGraphManager* m_pGraph = nullptr;
};
