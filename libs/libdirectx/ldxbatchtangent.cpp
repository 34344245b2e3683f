/*
 * Builds a mesh whose vertices are larger than the atomic's packed ones, copies the packed part
 * in, and lets D3DX compute the tangent data. Create comes first, then SetVertices, then
 * SetTriangles, because the computation needs both positions and triangles.
 */
#include "ldxbatchtangent.h"

#include <cstring>

#include "d3dx9.h"

bool ldxBatchTangent::Create(const lgVerticeComponents& rComponents, uint32_t uTriangles,
                             uint32_t uVertices)
{
    lgVerticeComponents sWithTangents;
    sWithTangents.CopyFrom(rComponents);
    sWithTangents.m_Formats.Add(E_TANGENT);
    sWithTangents.m_Formats.Add(E_BINORMAL);
    return ldxBatch::Create(sWithTangents, uTriangles, uVertices);
}

bool ldxBatchTangent::SetVertices(const uint8_t* pData)
{
    void* pVertices = nullptr;
    if (m_pD3DXMesh == nullptr || FAILED(m_pD3DXMesh->LockVertexBuffer(0, &pVertices)))
        return false;
    // With 36 packed bytes m_uVertexSize is 60, so vertex 2 is read at byte 72 and written at byte
    // 120.
    const uint32_t uPacked = m_uVertexSize - k_EXTRA_BYTES;
    uint8_t* pOut = static_cast<uint8_t*>(pVertices);
    for (uint32_t i = 0; i < m_NbVertices; ++i, pOut += m_uVertexSize)
    {
        std::memcpy(pOut, pData + i * uPacked, uPacked);
        std::memset(pOut + uPacked, 0, k_EXTRA_BYTES);
    }
    m_pD3DXMesh->UnlockVertexBuffer();
    return true;
}

bool ldxBatchTangent::SetTriangles(const lcArray<lgMaterialSubset*>& rSubsets)
{
    return ldxBatch::SetTriangles(rSubsets) &&
           SUCCEEDED(D3DXComputeTangent(m_pD3DXMesh, 0, 0, 0, FALSE, nullptr));
}
