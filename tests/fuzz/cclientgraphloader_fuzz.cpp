// Fuzz target of the road graph file: every input is a whole ".gra", loaded through the graph
// loader into a client's graph and world, measured by the road analyser with a tracked object
// driven along it, then torn down.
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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    cTestCoreServices tServices;
    g_pFileManager->Register(LC_NEW(cMemoryFileSystem)("Bin/Levels/Fuzz.gra", pData, uSize));
    cEngines* pEngines = LC_NEW(cEngines)();
    pEngines->StartServices();
    cWorldAccess* pWorld = LC_NEW(cWorldAccess)();
    pWorld->Init(pEngines, 1.0f);
    cClientSim* pClientSim = LC_NEW(cClientSim)(); // only its resident ids are used
    cClientGraphManager* pGraph = LC_NEW(cClientGraphManager)();
    pGraph->Init(pWorld, pClientSim, pEngines);
    cClientRoadAnalyzer* pAnalyzer = LC_NEW(cClientRoadAnalyzer)();
    pAnalyzer->Init(pWorld, pClientSim, pEngines, pGraph);

    pGraph->GetLoader()->Load(lcStringAlloc::FromLiteral("Fuzz.gra"));
    pAnalyzer->ComputeAdvancement();
    DriveAlong(*pWorld, *pAnalyzer);

    pAnalyzer->Close();
    LC_DELETE(pAnalyzer);
    pGraph->DestroyGraph();
    pGraph->Close();
    LC_DELETE(pGraph);
    LC_DELETE(pClientSim);
    cResidentController* pTable = pWorld->GetWorld()->GetResidentController();
    for (uint32_t uID = 0; uID < pTable->GetSize(); ++uID)
    {
        pTable->DestroyResident(uID);
    }
    pWorld->Close();
    LC_DELETE(pWorld);
    pEngines->Shutdown();
    LC_DELETE(pEngines);
    return 0;
}
