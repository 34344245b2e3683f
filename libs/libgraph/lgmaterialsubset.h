#pragma once
#include <cstdint>

#include "lcarray.h" // the triangles, held by value

class lgMaterial;

// Three vertex indices of one triangle, as stored in object files.
struct sTriangle16
{
    uint16_t m_aIndex[3];
};
static_assert(sizeof(sTriangle16) == 6, "stored as six bytes");

// The triangles of an atomic drawn with one material: by material id (an index into the
// definition's material list) as read from a file, or by a material pointer when built in code.
class lgMaterialSubset
{
public:
    virtual ~lgMaterialSubset() = default;

    // The id a file or a mesh attribute carries: the resolved material's m_ID, or the stored id.
    uint32_t GetMaterialId() const;
    void SetMaterialId(uint32_t uId);
    void SetMaterial(lgMaterial* pMaterial); // borrowed; the definition owns its materials

    lcArray<sTriangle16> m_aTriangles;
    uint8_t m_bResolved = 0;
    uint32_t m_uMaterialId = 0;
    lgMaterial* m_pMaterial = nullptr; // with m_bResolved
};
