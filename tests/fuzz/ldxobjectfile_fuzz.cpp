// Fuzz target of the object-file reader: every input is a whole ".ldo" file. A file that loads
// must write back, and what it writes must load again.
#include "coreservices.h"
#include "lcmemorymanager.h"
#include "lcstreammem.h"
#include "ldxdevice.h"
#include "lgobjectmain.h"
#include "lgresourcecache.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
bool Read(ldxDevice& rDevice, const uint8_t* pData, size_t uSize, lcArray<lgObjectMain*>& rList)
{
    lcStreamMem tStream;
    tStream.OpenBorrowed(const_cast<uint8_t*>(pData), static_cast<uint32_t>(uSize));
    tStream.m_eMode = lcStream::E_IO_MODE_READ;
    return rDevice.ReadObjectFile(tStream, lcStringAlloc("fuzz.ldo"), rList);
}

// The services, then a device that is never started (it makes the definitions; no texture
// loads) and the cache the materials ask; torn down in reverse order at exit.
struct sFuzzWorld
{
    cTestCoreServices m_tServices;
    ldxDevice* m_pDevice = LC_NEW(ldxDevice)();
    lgResourceCache* m_pCache = LC_NEW(lgResourceCache)(m_pDevice);
    ~sFuzzWorld()
    {
        LC_DELETE(m_pCache);
        LC_DELETE(m_pDevice);
    }
};

void Delete(lcArray<lgObjectMain*>& rList)
{
    for (uint32_t i = 0; i < rList.GetSize(); ++i)
        LC_DELETE(rList[i]);
    rList.FreeAll();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static sFuzzWorld s_tWorld; // kept for the whole run
    ldxDevice* pDevice = s_tWorld.m_pDevice;
    lcArray<lgObjectMain*> aRead;
    if (Read(*pDevice, pData, uSize, aRead) && aRead.GetSize() > 0)
    {
        lcStreamMem tOut;
        tOut.Open(0, 0, true);
        tOut.m_eMode = lcStream::E_IO_MODE_WRITE;
        if (!lgObjectMain::WriteFile(tOut, aRead.GetData(), static_cast<uint16_t>(aRead.GetSize())))
            std::abort();
        lcArray<lgObjectMain*> aAgain;
        if (!Read(*pDevice, tOut.GetBuffer(), tOut.Size(), aAgain) ||
            aAgain.GetSize() != aRead.GetSize())
            std::abort();
        Delete(aAgain);
        tOut.Close();
    }
    Delete(aRead);
    s_tWorld.m_tServices.ClearReports();
    return 0;
}
