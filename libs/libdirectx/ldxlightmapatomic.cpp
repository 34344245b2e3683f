#include "ldxlightmapatomic.h"

#include "d3dx9math.h"
#include "lgcheck.h"
#include "lgrecordio.h"

ldxLightmapAtomic::~ldxLightmapAtomic()
{
    m_aUVs.FreeAll();
}

bool ldxLightmapAtomic::Transfer(lcStream& rStream, uint32_t uPrecision)
{
    const bool bReading = lgIsReading(rStream);
    LG_CHECK(uPrecision == 32 || uPrecision == 16, "_uPrecision==16");
    if (uPrecision != 32 && uPrecision != 16)
        return false;
    uint32_t uCount = m_aUVs.GetSize();
    if (!lgTransfer(rStream, uCount))
        return false;
    const uint32_t uPairBytes = uPrecision / 4; // two values
    if (bReading && (uCount >= k_LG_MAX_FILE_COUNT || uCount * uPairBytes > lgBytesLeft(rStream)))
    {
        return lgRefuse(rStream, "%u coordinates beyond the file", uCount);
    }
    if (uCount == 0)
        return true;
    if (bReading)
    {
        m_aUVs.RemoveAll();
        m_aUVs.EnsureIndex(uCount - 1);
    }
    float* pFloats = &m_aUVs[0].m_fU;
    if (uPrecision == 32)
        return SerializeRaw(rStream, pFloats, uCount * uPairBytes);
    lcArray<D3DXFLOAT16> aHalves;
    aHalves.EnsureIndex(2 * uCount - 1);
    if (!bReading)
        D3DXFloat32To16Array(aHalves.GetData(), pFloats, 2 * uCount);
    const bool bOk = SerializeRaw(rStream, aHalves.GetData(), uCount * uPairBytes);
    if (bOk && bReading)
        D3DXFloat16To32Array(pFloats, aHalves.GetData(), 2 * uCount);
    aHalves.FreeAll();
    return bOk;
}
