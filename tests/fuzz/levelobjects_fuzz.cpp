// Fuzz target of the level objects: byte 0 even, the rest is a level's object file; odd, the rest
// is an object descriptor that a one-object level names. The client's level loader turns the file
// into creation orders and builds them in the world, as a solo game does; then the world is
// emptied. The descriptors the level names come from the sample data.
#include "cclientchallengeloader.h"
#include "cclientsim.h"
#include "cengineodecollision.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "coreservices.h"
#include "cresidentcontroller.h"
#include "cworld.h"
#include "cworldaccess.h"
#include "databanktestfiles.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "testmodeldevice.h"
#include "testtempdir.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace
{
constexpr uint32_t k_INPUTS_PER_GAME = 256; // then fresh engines: nothing a load keeps can grow

// An engine clock that moves 10 ms at every read, so that the engines' tick of a load ends.
double ReadClock(void* pContext)
{
    double& rNow = *static_cast<double*>(pContext);
    rNow += 0.01;
    return rNow;
}

// Engines without a render device (every model a cube; the sample breakables with their pieces)
// and the main loop whose client owns the level loader.
class cGame
{
public:
    cGame()
    {
        m_pEngines = LC_NEW(cEngines)();
        m_pEngines->SetClock(ReadClock, &m_dNow);
        m_pEngines->StartServices();
        m_tModels.SetAnyFileModel({CubePart(0.5f)});
        m_tModels.AddNamedModels("geometry/Pin.ldo", {"Pin", "Pin1", "Pin2"}, {CubePart(0.2f)});
        m_tModels.AddNamedModels("geometry/Crate.ldo",
                                 {"Crate", "Crate1", "Crate2", "Crate3", "Crate4"},
                                 {CubePart(0.2f)});
        m_pEngines->GetGraph()->Init(m_pEngines, &m_tModels);
        m_pEngines->m_eLauncher = E_LAUNCHER_PC;
        m_pLooper = LC_NEW(cLooper)();
        m_pLooper->Init(m_pEngines);
    }
    ~cGame()
    {
        m_pLooper->Close();
        LC_DELETE(m_pLooper);
        m_pEngines->Shutdown();
        LC_DELETE(m_pEngines);
    }
    cGame(const cGame&) = delete;
    cGame& operator=(const cGame&) = delete;

    void Load(const char* pName)
    {
        m_pLooper->GetClientSim()->GetChallengeLoader()->Load(lcStringAlloc(pName));
        cResidentController* pTable =
            m_pLooper->GetWorldAccess()->GetWorld()->GetResidentController();
        for (uint32_t uID = 0; uID < pTable->GetSize(); ++uID)
        {
            pTable->DestroyResident(uID);
        }
    }

private:
    double m_dNow = 100.0;
    cTestModelDevice m_tModels;
    cEngines* m_pEngines = nullptr;
    cLooper* m_pLooper = nullptr;
};

void Write(const char* pPath, const void* pData, size_t uSize)
{
    std::ofstream tFile(pPath, std::ios::binary | std::ios::trunc);
    tFile.write(static_cast<const char*>(pData), static_cast<std::streamsize>(uSize));
}

struct sState
{
    sState()
    {
        CopySampleData();
        const std::string sOne = "[Fuzz]\nPosition=1,2,3\nDirectionAT=0,0,1\nDirectionUP=0,1,0\n"
                                 "Filename=\"Fuzz.ini\"\n";
        Write("Bin/Levels/FuzzOne.ini", sOne.data(), sOne.size());
        m_tCore.ClearReports();
    }
    ~sState() { LC_DELETE(m_pGame); }
    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
    cGame* m_pGame = nullptr;
    uint32_t m_uInputs = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static sState s_sState; // kept for the whole run
    if (uSize < 1 || uSize > 0x40000)
    {
        return 0;
    }
    if (s_sState.m_uInputs++ % k_INPUTS_PER_GAME == 0)
    {
        LC_DELETE(s_sState.m_pGame);
        s_sState.m_pGame = LC_NEW(cGame)();
    }
    if ((pData[0] & 1) == 0)
    {
        Write("Bin/Levels/Fuzz.ini", pData + 1, uSize - 1);
        s_sState.m_pGame->Load("Fuzz.ini");
    }
    else
    {
        Write("Bin/Descriptors/Fuzz.ini", pData + 1, uSize - 1);
        s_sState.m_pGame->Load("FuzzOne.ini");
    }
    s_sState.m_tCore.ClearReports();
    return 0;
}
