/*
 * Serves the include files of effect sources from memory: Open reads a whole file into a buffer
 * and records it, and Close finds the buffer by its address and frees it. Buffers still open at
 * destruction trigger an assert and are then freed.
 */
#include "ldxshaderinclude.h"

#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lcstreamfile.h"
#include "lcstring.h"

ldxShaderInclude::~ldxShaderInclude()
{
    LC_ASSERT(m_apBuffers.GetSize() == 0, "m_apBuffers.empty()");
    for (uint32_t i = 0; i < m_apBuffers.GetSize(); ++i)
        LC_FREE(m_apBuffers[i]);
    m_apBuffers.FreeAll();
}

HRESULT ldxShaderInclude::Open(D3DXINCLUDE_TYPE eType, LPCSTR pName, LPCVOID pParentData,
                               LPCVOID* ppData, UINT* pBytes)
{
    (void)eType, (void)pParentData;
    lcStringAlloc sPath;
    sPath.Format("Bin/shaders/%s", pName);
    lcStreamFile tFile;
    if (!tFile.Open(sPath, lcStream::E_IO_MODE_READ))
        return E_FAIL;
    const uint32_t uSize = tFile.Size();
    // An empty file still gets one byte, so it has a buffer of its own that Close can find; the
    // size reported stays 0.
    uint8_t* pBuffer = static_cast<uint8_t*>(LC_ALLOC(uSize > 0 ? uSize : 1));
    const uint32_t uRead = uSize > 0 ? tFile.Read(pBuffer, uSize) : 0;
    tFile.Close();
    // A short read frees the buffer before it is recorded, so the caller has nothing to close.
    if (uRead != uSize)
    {
        LC_FREE(pBuffer);
        return E_FAIL;
    }
    m_apBuffers.Add(pBuffer);
    *ppData = pBuffer;
    *pBytes = uSize;
    return S_OK;
}

HRESULT ldxShaderInclude::Close(LPCVOID pData)
{
    // Newest first, which finds the buffer at once when nested includes close in reverse order.
    for (uint32_t i = m_apBuffers.GetSize(); i-- > 0;)
    {
        if (m_apBuffers[i] != pData)
            continue;
        LC_FREE(m_apBuffers[i]);
        m_apBuffers.RemoveRange(i, i + 1);
        return S_OK;
    }
    return E_FAIL;
}
