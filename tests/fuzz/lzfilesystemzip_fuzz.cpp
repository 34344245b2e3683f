// Fuzz target of the archive mount: every input is a whole "DATA.ZIP", mounted, catalogued, and
// each entry opened and read, two handles alternating.
#include "coreservices.h"
#include "lcfilemanager.h"
#include "lcmemorymanager.h"
#include "lzcatalogzip.h"
#include "lzfilesystemzip.h"
#include "memoryfilesystem.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
constexpr uint64_t k_MAX_READ = 1 << 20; // per entry; a claimed size is not read in full

void ReadSome(lzFileSystemZip* pZip, lcFileHandle* pHandle, uint64_t uBytes)
{
    static uint8_t s_aBuffer[4096];
    while (uBytes > 0)
    {
        const uint64_t uStep = uBytes < sizeof(s_aBuffer) ? uBytes : sizeof(s_aBuffer);
        if (pZip->Read(s_aBuffer, uStep, pHandle) != uStep)
        {
            return;
        }
        uBytes -= uStep;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    // A fresh file manager per input: the mount registers the archive with it.
    cTestCoreServices tServices;
    cMemoryFileSystem* pHost = LC_NEW(cMemoryFileSystem)("DATA.ZIP", pData, uSize);
    g_pFileManager->Register(pHost); // deleted after the archive, which closes through it
    lzFileSystemZip* pZip = LC_NEW(lzFileSystemZip)();
    if (!pZip->OpenArchive(lcStringAlloc("DATA.ZIP"), pHost))
    {
        LC_DELETE(pZip);
        return 0;
    }
    pZip->BuildCatalog();
    const uint32_t uCount = pZip->GetCatalog() != nullptr ? pZip->GetCatalog()->GetSize() : 0;
    std::vector<lcStringAlloc> aNames(uCount < 32 ? uCount : 32);
    pZip->GetCatalog()->CopyNames(aNames.data(), static_cast<uint32_t>(aNames.size()));
    lcFileHandle* pPrevious = nullptr;
    for (const lcStringAlloc& rName : aNames)
    {
        lcFileHandle* pHandle = pZip->Open(rName, 1);
        if (pHandle == nullptr)
        {
            continue;
        }
        const uint64_t uEntry = pZip->GetSize(pHandle);
        ReadSome(pZip, pHandle, uEntry < 100 ? uEntry : 100);
        if (pPrevious != nullptr)
        {
            ReadSome(pZip, pPrevious, 10); // reopens the other entry and skips to its position
            pZip->Close(pPrevious);
        }
        const uint64_t uMiddle = uEntry / 2 < k_MAX_READ ? uEntry / 2 : k_MAX_READ;
        pZip->Seek(pHandle, static_cast<int64_t>(uMiddle), 0);
        pZip->Seek(pHandle, -1, 1);
        ReadSome(pZip, pHandle, 64);
        pPrevious = pHandle;
    }
    return 0; // the services delete the archive, then the host
}
