#pragma once
#include <cstdint>

#include "lcarray.h"             // subsets, held by value
#include "lgverticecomponents.h" // components, held by value
#include "p3d.h"                 // sphere centre, held by value

class lcStream;
class lcStringAlloc;
class lgMaterial;
class lgMaterialSubset;
class lgParticleAtomic;

// Positions, triangles and face normals of one atomic in a collision mesh.
struct sTriangleList
{
    lcArray<P3d> m_aPositions;
    lcArray<uint32_t> m_aTriangles; // three indices per triangle
    lcArray<P3d> m_aNormals;        // one per triangle
};

// One mesh part of an object definition: vertices packed by the component list, triangles in
// material subsets, the node it hangs on. Owns its vertex block and subsets.
class lgObjectAtomic
{
public:
    enum : uint32_t
    {
        k_FLAG_COMPONENT_COUNT = 0xFF,
        k_FLAG_ANIMATE_PARTICLES = 0x800, // run time only
        k_FLAG_LENS_FLARE = 0x1000        // run time only
    };
    static constexpr uint32_t k_FIXED_BYTES = 36; // the record of an atomic without vertices

    struct sHeader
    {
        uint32_t m_NbVertices = 0;
        uint32_t m_NbTriangles = 0;
        uint32_t m_VerticeSize = 0;
        uint32_t m_uFlags = 0;
    };

    lgObjectAtomic() = default;
    virtual ~lgObjectAtomic(); // deletes the subsets, the vertex block and the particle system
    lgObjectAtomic(const lgObjectAtomic&) = delete;
    lgObjectAtomic& operator=(const lgObjectAtomic&) = delete;

    // The atomic record, both ways. On read every count, code, vertex index and material id
    // (below uMaterialCount) is checked before use; a damaged record is reported and fails.
    virtual bool Transfer(lcStream& rStream, uint32_t uMaterialCount);
    // Makes this a particle atomic: the device's particle system reads the description named
    // after rName (its base name under "GFX/models/particles/", ".ldp") and gives the bounding
    // sphere; rpMaterial receives a new alpha-blended, additive material of the system's texture,
    // owned by the caller. False, reported by the reader, when the description cannot be read.
    virtual bool SetupParticle(const lcStringAlloc& rName, lgMaterial*& rpMaterial);
    lgParticleAtomic* GetParticle() const { return m_pParticle; }

    void SetComponents(const lgVerticeComponents& rComponents);
    void AllocateVertices(uint32_t uCount); // new vertices are zero
    // Writes vertex m_NbVertices and counts it: position into E_VERTEX (first component), the
    // normal into E_NORMAL (second), texture coordinates into the next E_TEXTCOORD0uv(w).
    void AddVertex(const P3d& rPosition, const P3d* pNormal, const float* pUv);
    void AddSubset(lgMaterialSubset* pSubset); // takes ownership; triangles counted
    // Appends this atomic's positions, triangles and face normals; the triangle count.
    uint32_t BuildCollisionMesh(lcArray<sTriangleList*>& rList) const;
    // Widens the box to the vertex positions (the atomic's own space).
    void GrowVertexBox(P3d& rMin, P3d& rMax) const;

    bool IsParticle() const { return (m_Header.m_uFlags & k_FLAG_ANIMATE_PARTICLES) != 0; }
    bool IsLensFlare() const { return (m_Header.m_uFlags & k_FLAG_LENS_FLARE) != 0; }
    void SetLensFlareFlag() { m_Header.m_uFlags |= k_FLAG_LENS_FLARE; }
    const sHeader& GetHeader() const { return m_Header; }
    const lgVerticeComponents& GetComponents() const { return m_VerticeComponents; }
    const uint8_t* GetVertices() const { return m_pVertices; }
    uint8_t* GetVertices() { return m_pVertices; }
    uint32_t GetSubsetCount() const { return m_aSubsets.GetSize(); }
    lgMaterialSubset* GetSubset(uint32_t uIndex) const { return m_aSubsets[uIndex]; }

    P3d m_vSphereCentre;
    float m_fSphereRadius = 0.0f;
    uint32_t m_uNode = 0; // flat index of the hierarchy node

protected:
    bool TransferFixed(lcStream& rStream);
    bool TransferComponents(lcStream& rStream);
    bool TransferVertices(lcStream& rStream);
    bool TransferSubsets(lcStream& rStream, uint32_t uMaterialCount);
    bool TransferSubset(lcStream& rStream, lgMaterialSubset& rSubset, uint32_t uMaterialCount);
    void FreeContents();

    sHeader m_Header;
    lgVerticeComponents m_VerticeComponents;
    uint8_t* m_pVertices = nullptr;        // owned, m_NbVertices x m_VerticeSize bytes
    uint32_t m_uVertexCapacity = 0;        // vertices the block holds
    lcArray<lgMaterialSubset*> m_aSubsets; // owned
    lgParticleAtomic* m_pParticle = nullptr; // owned, only in a particle atomic
};
