#pragma once
// A test world with a client simulation and its road graph: graph files are written into the
// test's folder under "Bin/Levels/" and loaded through the graph loader.
#include <cstring>
#include <string>

#include "../world/worldtestfixture.h"
#include "cclientgraphloader.h"
#include "cclientroadanalyzer.h"
#include "cclientgraphmanager.h"
#include "cclientsim.h"
#include "cresident.h"
#include "cresidentobject.h"
#include "cresnode.h"
#include "globals.h"
#include "lcnodemodule.h"
#include "sgraphorders.h"
#include "sorder.h"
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
        auto* pCreate = NewOrderOf<sOrderGraphNodeCreate>();
        pCreate->m_uID = uResidentID;
        pCreate->m_uNodeID = static_cast<uint32_t>(iSlot);
        pCreate->m_afPosition[0] = rPosition.x;
        pCreate->m_afPosition[1] = rPosition.y;
        pCreate->m_afPosition[2] = rPosition.z;
        m_pWorldAccess->ProcessOrder(pCreate);
        m_pGraph->ProcessOrder(pCreate);
        FreeOrder(pCreate);
        auto* pInfo = NewOrderOf<sOrderRoadGraphData>();
        sGraphNodeInfo sInfo;
        sInfo.m_afLimits[2] = fRoadWidth;
        std::memcpy(&sInfo.m_auWords[12], &fWayMotiv, 4);
        std::memcpy(&sInfo.m_auWords[13], &iRandomMotiv, 4);
        GraphOrders::PutNodeData(*pInfo, static_cast<uint32_t>(iSlot), sInfo);
        m_pGraph->ProcessOrder(pInfo);
        FreeOrder(pInfo);
    }
    void AddEdge(int32_t iIn, int32_t iOut)
    {
        auto* pEdge = NewOrderOf<sOrderRoadGraphLink>();
        pEdge->m_uValue1 = static_cast<uint32_t>(iIn);
        pEdge->m_uValue2 = static_cast<uint32_t>(iOut);
        m_pGraph->ProcessOrder(pEdge);
        FreeOrder(pEdge);
    }
    // A resident standing for a tracked object (made and tracked on first use), placed with the
    // matrix; then every tracked object is located.
    void PlaceTracked(cClientRoadAnalyzer& rAnalyzer, uint32_t uID, const lgMatrix& rMatrix)
    {
        if (m_pWorldAccess->GetResident(uID) == nullptr)
        {
            auto* pCreate = NewOrderOf<sOrderGraphNodeCreate>();
            pCreate->m_uID = uID;
            m_pWorldAccess->ProcessOrder(pCreate);
            FreeOrder(pCreate);
            rAnalyzer.TrackObject(uID);
        }
        dynamic_cast<cResidentObject*>(m_pWorldAccess->GetResident(uID))->SetMatrix(rMatrix);
        rAnalyzer.LocateAll();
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
