#pragma once
#include <cstdint>

#include "d3d9types.h"           // D3DVERTEXELEMENT9 of the declaration
#include "lcarray.h"             // subsets and coordinates, held by value
#include "lgmatrix.h"            // matrices, held by value
#include "lgverticecomponents.h" // components, held by value
#include "ldxsubsetboxes.h"      // the materials' boxes, held by value

class lgMaterial;
class lgMaterialSubset;
class lgObjectAtomic;
class ldxObject;
struct ID3DXMesh;
struct sObjectLighting;
struct sRenderCell;

// One lightmap coordinate pair.
struct sLightmapUV
{
    float m_fU;
    float m_fV;
};

// The Direct3D form of one atomic of one instance: a D3DX mesh with the atomic's vertices,
// triangles and per-triangle material ids (the attribute of each face), and the atomic's local and
// animated matrices. An atomic without vertices gives an empty batch, never drawn.
class ldxBatch
{
public:
    static constexpr uint32_t k_MAX_ELEMENTS = E_VERTEXFORMAT_MAX + 3; // with tangents and the end

    explicit ldxBatch(const lgObjectAtomic* pAtomic); // borrowed: the definition outlives it
    virtual ~ldxBatch();                               // releases the mesh
    ldxBatch(const ldxBatch&) = delete;
    ldxBatch& operator=(const ldxBatch&) = delete;

    // The mesh of the vertex and triangle counts with one vertex element per component.
    virtual bool Create(const lgVerticeComponents& rComponents, uint32_t uTriangles,
                        uint32_t uVertices);
    virtual bool SetVertices(const uint8_t* pData);
    // Writes the triangles in subset order and each subset's material id as its attribute.
    virtual bool SetTriangles(const lcArray<lgMaterialSubset*>& rSubsets);
    // Sorts the faces by attribute; lightmap coordinates must be written before.
    virtual bool Optimize();
    // Writes the pairs into the second texture coordinates; false (reported) when the pair count
    // differs from the vertex count.
    virtual bool SetLightmapUV(const lcArray<sLightmapUV>& rUVs);
    virtual bool DrawAllSubsets();
    virtual bool DrawSubset(uint32_t uMaterialId);
    // Lightmaps on: the cells draw with the lightmap, lit too when the object is lit besides it;
    // off: lit without the lightmap.
    virtual void SetLightingMode(bool bLightmaps, bool bLitBesides);
    // The object's lighting settings: kept off the lightmaps (settings bit 3), the cells lose the
    // lightmap and are lit; their graphs are chosen again either way.
    void ApplyLighting(const sObjectLighting& rSettings);
    // Mask bit 1 on: the cells leave their graphs (they come back at the next cull) and every
    // cell's material turns icy: ambient colour (0, 204, 255, 255) and a full environment
    // coefficient; the material must have an environment map. Other masks do nothing.
    virtual void SetFlags(uint32_t uMask, bool bOn);
    // A particle system's step at the object's world matrix; nothing in a mesh batch.
    virtual bool UpdateParticles(float fTime, const lgMatrix& rWorld)
    {
        (void)fTime, (void)rWorld;
        return true;
    }
    virtual void Restart() {} // a particle system starts again
    // A lens flare's intensity for the current view; nothing in a batch of another kind.
    virtual bool SetIntensity(float fIntensity)
    {
        (void)fIntensity;
        return true;
    }

    // One render cell per material subset whose material exists, through g_pSceneManager (which
    // must be initialised); the cells start unfiled.
    void BuildRenderCells(ldxObject* pObject, uint32_t uBatch);
    // Unfiled cells go into their graphs with the sort key; filed alpha cells are re-sorted.
    void FileCells(float fSortKey);
    void UnfileCells();
    // Technique flags and graphs chosen again (the object's flags or lighting changed); filed
    // cells go back into their new graphs.
    void RefreshCells();
    void SetLightingBits(sRenderCell* pCell) const; // the lightmap and lit technique bits
    void DeleteRenderCells();
    // The material animations of the cells at the object's material clock (seconds).
    void AnimateCells(float fClock);
    bool HasCells() const { return m_aCells.GetSize() > 0; }
    bool IsFiled() const { return m_bFiled; }
    const lcArray<sRenderCell*>& GetCells() const { return m_aCells; }

    bool IsEmpty() const { return m_pD3DXMesh == nullptr; }
    bool IsParticle() const { return m_bParticle; }
    bool IsShown() const { return m_bShown; }
    void SetShown(bool bShown) { m_bShown = bShown; }
    bool UsesLightmap() const { return m_bLightmap; }
    uint32_t GetVertexCount() const { return m_NbVertices; }
    uint32_t GetVertexSize() const { return m_uVertexSize; }
    uint32_t GetTriangleCount() const { return m_NbTriangles; }
    const lcArray<uint32_t>& GetMaterialSubsets() const { return m_MaterialSubsets; }
    const D3DVERTEXELEMENT9* GetDeclaration() const { return m_aDeclaration; }
    ID3DXMesh* GetMesh() const { return m_pD3DXMesh; }
    const lgObjectAtomic* GetAtomic() const { return m_pAtomic; }
    // The box of the vertex positions in the atomic's space, taken from the atomic when the
    // batch is made; false for a batch without vertices or a particle system.
    bool GetLocalBox(P3d& rMin, P3d& rMax) const;
    // The boxes of each material's triangles in the atomic's space, taken with the local box.
    const ldxSubsetBoxes& GetSubsetBoxes() const { return m_sSubsetBoxes; }
    lgMatrix& GetLocalMatrix() { return m_mLocal; }
    lgMatrix& GetWorldMatrix() { return m_mWorld; }
    const lgMatrix& GetWorldMatrix() const { return m_mWorld; }

protected:
    bool BuildDeclaration(const lgVerticeComponents& rComponents);

    uint32_t m_NbVertices = 0;
    uint32_t m_uVertexSize = 0;
    uint32_t m_NbTriangles = 0;
    ID3DXMesh* m_pD3DXMesh = nullptr; // owned reference
    D3DVERTEXELEMENT9 m_aDeclaration[k_MAX_ELEMENTS];
    lcArray<uint32_t> m_MaterialSubsets; // one id per subset, in subset order
    lgMatrix m_mLocal;                   // the atomic's node matrix in its definition
    lgMatrix m_mWorld;                   // local, or the animation frame times local
    lgVerticeComponents m_Components;
    const lgObjectAtomic* m_pAtomic;
    P3d m_vBoxMin, m_vBoxMax; // of the vertex positions; min above max: none
    ldxSubsetBoxes m_sSubsetBoxes;
    bool m_bOptimized = false;
    bool m_bParticle = false;
    bool m_bShown = false;
    bool m_bLightmap = false; // its cells draw with the lightmap
    // Whether its cells take the lit techniques: whether the object had a light set when they
    // were made, then as the lighting settings and mode say; -1 before the first cell.
    int8_t m_iLit = -1;
    bool m_bFiled = false;    // its cells are in their graphs
    lcArray<sRenderCell*> m_aCells; // owned
};
