#pragma once

#include "ldxbatch.h" // base class

// A batch for bump-mapped materials: every vertex gets a tangent and a binormal (FLOAT3 each,
// 24 bytes after the atomic's own components), computed from the positions and the first
// texture coordinates once the triangles are in.
class ldxBatchTangent : public ldxBatch
{
public:
    static constexpr uint32_t k_EXTRA_BYTES = 24;

    using ldxBatch::ldxBatch;

    bool Create(const lgVerticeComponents& rComponents, uint32_t uTriangles,
                uint32_t uVertices) override;
    // Copies each packed vertex of the atomic and zeroes its tangent and binormal.
    bool SetVertices(const uint8_t* pData) override;
    bool SetTriangles(const lcArray<lgMaterialSubset*>& rSubsets) override;
};
