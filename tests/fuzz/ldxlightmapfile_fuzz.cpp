// Fuzz target of the lightmap-file reader: every input is a whole ".ldl" file. A file that loads
// must write back, and what it writes must load again.
#include "coreservices.h"
#include "lcstreammem.h"
#include "ldxlightmapscene.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static cTestCoreServices s_tServices; // kept for the whole run
    ldxLightmapScene sScene(nullptr);
    lcStreamMem tIn;
    tIn.OpenBorrowed(const_cast<uint8_t*>(pData), static_cast<uint32_t>(uSize));
    tIn.m_eMode = lcStream::E_IO_MODE_READ;
    if (sScene.ReadFile(tIn, "fuzz.ldl"))
    {
        lcStreamMem tOut;
        tOut.Open(0, 0, true);
        tOut.m_eMode = lcStream::E_IO_MODE_WRITE;
        if (!sScene.Transfer(tOut))
            std::abort();
        ldxLightmapScene sAgain(nullptr);
        tOut.m_eMode = lcStream::E_IO_MODE_READ;
        tOut.Seek(0, 0);
        if (!sAgain.Transfer(tOut) || sAgain.GetObjectCount() != sScene.GetObjectCount())
            std::abort();
        tOut.Close();
    }
    s_tServices.ClearReports();
    return 0;
}
