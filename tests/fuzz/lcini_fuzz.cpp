// Fuzz target of the INI reader: every input is a whole file, 8-bit or UTF-16.
#include "coreservices.h"
#include "lcini.h"
#include "lcmemorymanager.h"
#include "lcstreammem.h"
#include "p3d.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static cTestCoreServices s_tServices; // kept for the whole run
    lcStreamMem tStream;
    tStream.OpenBorrowed(const_cast<uint8_t*>(pData), static_cast<uint32_t>(uSize));
    tStream.m_eMode = lcStream::E_IO_MODE_READ;
    lcIni* pIni = LC_NEW(lcIni)();
    if (pIni->Parse(tStream))
    {
        // Walk the getters over names the data set uses.
        pIni->GetString("Graph", "TexturesDir");
        pIni->GetIntDefault("Graph", "WindowWidth", 1024);
        pIni->GetFloatDefault("Graph", "Gamma", 1.0f);
        if (pIni->FindSection("CarCollision") && pIni->FindKey("BodyPosition"))
        {
            P3d sVector;
            pIni->ReadVector3(sVector);
        }
    }
    LC_DELETE(pIni);
    s_tServices.ClearReports();
    return 0;
}
