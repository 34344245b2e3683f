// Fuzz target of the chunk file reader: every input is a whole chunk file (replay or ghost).
#include "coreservices.h"
#include "lcchunkmanager.h"
#include "lcmemorymanager.h"
#include "lcstreammem.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static cTestCoreServices s_tServices; // kept for the whole run
    lcStreamMem tStream;
    tStream.OpenBorrowed(const_cast<uint8_t*>(pData), static_cast<uint32_t>(uSize));
    tStream.m_eMode = lcStream::E_IO_MODE_READ;
    lcChunkManager* pManager = LC_NEW(lcChunkManager)();
    if (pManager->SFLB_Init(&tStream, false))
    {
        // Read every chunk as the replay reader does: a sized block, then raw words.
        for (int i = 0; i < 1000 && pManager->NextChunk(); ++i)
        {
            void* pBlock = nullptr;
            uint32_t uBlock = 0;
            if (pManager->SerializeBuffer(&pBlock, &uBlock))
            {
                LC_FREE(pBlock);
            }
            uint32_t uWord = 0;
            while (pManager->Serialize(&uWord, 4))
            {
            }
        }
        const uint32_t uCount = pManager->GetOffsetCount();
        if (uCount > 2)
        {
            pManager->SeekChunk(uCount - 2);
            uint8_t aBytes[16];
            pManager->Serialize(aBytes, sizeof(aBytes));
        }
    }
    LC_DELETE(pManager);
    s_tServices.ClearReports();
    return 0;
}
