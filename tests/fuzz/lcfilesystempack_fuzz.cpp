// Fuzz target of the sound pack reader: every input is a whole "data2.bin".
#include "coreservices.h"
#include "lcfilemanager.h"
#include "lcfilesystempack.h"
#include "lcmemorymanager.h"
#include "memoryfilesystem.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static cTestCoreServices s_tServices; // kept for the whole run
    cMemoryFileSystem* pHost = LC_NEW(cMemoryFileSystem)("data2.bin", pData, uSize);
    lcFileSystemPack* pPack = LC_NEW(lcFileSystemPack)();
    if (pPack->OpenPack(lcStringAlloc("data2.bin"), pHost))
    {
        lcFileHandle* pPrevious = nullptr;
        uint8_t aBuffer[512];
        for (uint32_t i = 0; i < pPack->GetEntryCount() && i < 64; ++i)
        {
            const lcStringAlloc sName(pPack->GetEntry(i).m_sName.GetText());
            lcFileHandle* pHandle = pPack->Open(sName, 1);
            if (pHandle == nullptr)
            {
                continue;
            }
            pPack->Read(aBuffer, sizeof(aBuffer), pHandle);
            pPack->Seek(pHandle, static_cast<int64_t>(pPack->GetSize(pHandle) / 2), 0);
            pPack->Read(aBuffer, sizeof(aBuffer), pHandle);
            if (pPrevious != nullptr)
            {
                pPack->Read(aBuffer, 7, pPrevious); // switch the host back and forth
                pPack->Close(pPrevious);
            }
            pPrevious = pHandle;
        }
    }
    LC_DELETE(pPack); // its handles go with it; the host handle goes with the host
    LC_DELETE(pHost);
    s_tServices.ClearReports();
    return 0;
}
