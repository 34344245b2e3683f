// Fuzz target of the road graph file: every input is a whole ".gra", loaded through the graph
// loader into a client's graph and world, measured by the road analyser with a tracked object
// driven along it, then torn down; the engines and the world stay for the whole run.
#include "cclientgraphloader.h"
#include "cclientgraphmanager.h"
#include "cclientroadanalyzer.h"
#include "cclientsim.h"
#include "cengines.h"
#include "coreservices.h"
#include "cresidentcontroller.h"
#include "cresidentobject.h"
#include "cworld.h"
#include "cworldaccess.h"
#include "lcfilemanager.h"
#include "lcmemorymanager.h"
#include "memoryfilesystem.h"
#include "sorder.h"

#include <cstddef>
#include <cstdint>

namespace
{
constexpr uint32_t k_CAR = 5000; // above any node's resident id

void DriveAlong(cWorldAccess& rWorld, cClientRoadAnalyzer& rAnalyzer)
{
    auto* pCreate = NewOrderOf<sOrderGraphNodeCreate>();
    pCreate->m_uID = k_CAR;
    rWorld.ProcessOrder(pCreate);
    FreeOrder(pCreate);
    auto* pCar = dynamic_cast<cResidentObject*>(rWorld.GetResident(k_CAR));
    if (pCar == nullptr)
    {
        return;
    }
    rAnalyzer.TrackObject(k_CAR);
    for (int32_t i = 0; i < 16; ++i)
    {
        lgMatrix mCar;
        mCar.SetFromDirection(P3d(0.3f * i, 0.0f, 1.0f), P3d(3.0f * i, 0.0f, 7.0f * i - 20.0f));
        pCar->SetMatrix(mCar);
        rAnalyzer.LocateAll();
    }
    rAnalyzer.UntrackObject(k_CAR);
}

// The services, the file, engines and a world made once: each input costs only its graph.
struct sState
{
    sState()
    {
        m_pFile = LC_NEW(cMemoryFileSystem)("Bin/Levels/Fuzz.gra", nullptr, 0);
        g_pFileManager->Register(m_pFile);
        m_pEngines = LC_NEW(cEngines)();
        m_pEngines->StartServices();
        m_pWorld = LC_NEW(cWorldAccess)();
        m_pWorld->Init(m_pEngines, 1.0f);
        m_pClientSim = LC_NEW(cClientSim)(); // only its resident ids are used
    }
    ~sState()
    {
        LC_DELETE(m_pClientSim);
        m_pWorld->Close();
        LC_DELETE(m_pWorld);
        m_pEngines->Shutdown();
        LC_DELETE(m_pEngines);
    }
    sState(const sState&) = delete;
    sState& operator=(const sState&) = delete;

    cTestCoreServices m_tServices;
    cMemoryFileSystem* m_pFile = nullptr; // the file manager's
    cEngines* m_pEngines = nullptr;
    cWorldAccess* m_pWorld = nullptr;
    cClientSim* m_pClientSim = nullptr;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static sState s_tState; // kept for the whole run
    s_tState.m_pFile->SetBytes(pData, uSize);
    cWorldAccess* pWorld = s_tState.m_pWorld;
    cClientGraphManager* pGraph = LC_NEW(cClientGraphManager)();
    pGraph->Init(pWorld, s_tState.m_pClientSim, s_tState.m_pEngines);
    cClientRoadAnalyzer* pAnalyzer = LC_NEW(cClientRoadAnalyzer)();
    pAnalyzer->Init(pWorld, s_tState.m_pClientSim, s_tState.m_pEngines, pGraph);

    pGraph->GetLoader()->Load(lcStringAlloc::FromLiteral("Fuzz.gra"));
    pAnalyzer->ComputeAdvancement();
    DriveAlong(*pWorld, *pAnalyzer);

    pAnalyzer->Close();
    LC_DELETE(pAnalyzer);
    pGraph->DestroyGraph();
    pGraph->Close();
    LC_DELETE(pGraph);
    cResidentController* pTable = pWorld->GetWorld()->GetResidentController();
    for (uint32_t uID = 0; uID < pTable->GetSize(); ++uID)
    {
        pTable->DestroyResident(uID);
    }
    s_tState.m_tServices.ClearReports();
    return 0;
}
