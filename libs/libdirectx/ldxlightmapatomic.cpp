/*
 * Moves lightmap coordinates between a stream and m_aUVs as a count followed by raw (u, v) pairs,
 * each value 16 or 32 bits wide. Transfer picks the direction from the stream's mode, and both
 * directions share one layout. The pairs stay floats in memory; half floats pass through a
 * temporary array.
 */
#include "ldxlightmapatomic.h"

#include "d3dx9math.h"
#include "lcstream.h"
#include "lgcheck.h"
#include "lgrecordio.h"

namespace
{
bool IsValidPrecision(uint32_t uPrecision)
{
    LG_CHECK(uPrecision == 32 || uPrecision == 16, "_uPrecision==16");
    return uPrecision == 32 || uPrecision == 16;
}
} // namespace

ldxLightmapAtomic::~ldxLightmapAtomic()
{
    m_aUVs.FreeAll();
}

bool ldxLightmapAtomic::Transfer(lcStream& rStream, uint32_t uPrecision)
{
    if (rStream.m_eMode == lcStream::E_IO_MODE_WRITE)
        return Write(rStream, uPrecision);
    return Read(rStream, uPrecision);
}

bool ldxLightmapAtomic::Read(lcStream& rStream, uint32_t uPrecision)
{
    const bool bReadMode = rStream.m_eMode == lcStream::E_IO_MODE_READ;
    LG_CHECK(bReadMode, "_pStream->GetMode() == lcStream::E_IO_MODE_READ");
    if (!bReadMode || !IsValidPrecision(uPrecision))
        return false;
    uint32_t uCount = 0;
    if (!lgTransfer(rStream, uCount))
        return false;
    const uint32_t uPairBytes = uPrecision / 4; // two values
    // A pair takes 8 bytes at 32 bits and 4 at 16, so 100 pairs need 800 or 400 bytes left in the
    // stream. Up to this test the coordinates held before are untouched; after it they are gone,
    // even when the read then fails.
    if (uCount >= k_LG_MAX_FILE_COUNT || uCount * uPairBytes > lgBytesLeft(rStream))
        return lgRefuse(rStream, "%u coordinates beyond the file", uCount);
    m_aUVs.RemoveAll();
    // Must return before uCount - 1, which would wrap to the largest index.
    if (uCount == 0)
        return true;
    m_aUVs.EnsureIndex(uCount - 1);
    // The pairs are filled as one flat run of 2 * uCount floats, so sLightmapUV must stay exactly
    // two floats, u then v.
    float* pFloats = &m_aUVs[0].m_fU;
    if (uPrecision == 32)
        return SerializeRaw(rStream, pFloats, uCount * uPairBytes);
    lcArray<D3DXFLOAT16> aHalves;
    aHalves.EnsureIndex(2 * uCount - 1);
    const bool bOk = SerializeRaw(rStream, aHalves.GetData(), uCount * uPairBytes);
    if (bOk)
        D3DXFloat16To32Array(pFloats, aHalves.GetData(), 2 * uCount);
    aHalves.FreeAll();
    return bOk;
}

bool ldxLightmapAtomic::Write(lcStream& rStream, uint32_t uPrecision)
{
    if (!IsValidPrecision(uPrecision))
        return false;
    uint32_t uCount = m_aUVs.GetSize();
    if (!lgTransfer(rStream, uCount))
        return false;
    if (uCount == 0)
        return true;
    float* pFloats = &m_aUVs[0].m_fU;
    const uint32_t uPairBytes = uPrecision / 4;
    if (uPrecision == 32)
        return SerializeRaw(rStream, pFloats, uCount * uPairBytes);
    lcArray<D3DXFLOAT16> aHalves;
    // The conversion counts single values, not pairs, hence the factor 2. Halves round: between
    // 0.5 and 1 their step is 1/2048.
    aHalves.EnsureIndex(2 * uCount - 1);
    D3DXFloat32To16Array(aHalves.GetData(), pFloats, 2 * uCount);
    const bool bOk = SerializeRaw(rStream, aHalves.GetData(), uCount * uPairBytes);
    aHalves.FreeAll();
    return bOk;
}
