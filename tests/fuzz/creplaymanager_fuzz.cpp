// Fuzz target of the ghost file check: every input is a whole ghost file (".ght"). A file the
// check accepts is then read as ghost playback reads it, run by run and entry by entry.
#include "coreservices.h"
#include "creplaymanager.h"
#include "lcchunkmanager.h"
#include "lcstreammem.h"
#include "sorder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
// One car's run, at uOffset: its entries are all matrix or car state orders of their size.
void ReadRun(const uint8_t* pData, uint32_t uBytes)
{
    lcStreamMem tStream;
    tStream.OpenBorrowed(const_cast<uint8_t*>(pData), uBytes);
    tStream.m_eMode = lcStream::E_IO_MODE_READ;
    lcChunkManager tRun;
    if (!tRun.SFLB_Init(&tStream, false))
    {
        std::abort(); // the check let a run through that is no container
    }
    uint32_t uStamp = 0, uSize = 0;
    alignas(8) uint8_t aOrder[sOrder::k_MAX_SIZE];
    while (tRun.Serialize(&uStamp, 4))
    {
        if (!tRun.Serialize(&uSize, 4) || uSize < 8 || uSize >= sOrder::k_MAX_SIZE ||
            !tRun.Serialize(aOrder, uSize))
        {
            std::abort();
        }
        const sOrder* pOrder = reinterpret_cast<const sOrder*>(aOrder);
        if ((pOrder->GetType() != 113 && pOrder->GetType() != 118) || pOrder->GetSize() != uSize)
        {
            std::abort();
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static cTestCoreServices s_tServices; // kept for the whole run
    if (uSize > 0xFFFFFFFFu)
    {
        return 0;
    }
    const auto uBytes = static_cast<uint32_t>(uSize);
    uint32_t uCars = 0;
    double dBest = 0.0;
    const char* pReason = "";
    if (cReplayManager::CheckGhostFile(pData, uBytes, uCars, dBest, pReason))
    {
        // The runs, in the chunks after the best time: a u32 size, then the run.
        lcStreamMem tStream;
        tStream.OpenBorrowed(const_cast<uint8_t*>(pData), uBytes);
        tStream.m_eMode = lcStream::E_IO_MODE_READ;
        lcChunkManager tFile;
        tFile.SFLB_Init(&tStream, false);
        tFile.Serialize(&dBest, 8);
        for (uint32_t i = 0; i < uCars; ++i)
        {
            uint32_t uRun = 0;
            if (!tFile.NextChunk() || !tFile.Serialize(&uRun, 4))
            {
                std::abort();
            }
            const auto uHere = static_cast<uint32_t>(tStream.Tell());
            ReadRun(pData + uHere, uRun);
            tStream.Seek(static_cast<int32_t>(uHere + uRun), 0);
        }
    }
    s_tServices.ClearReports();
    return 0;
}
