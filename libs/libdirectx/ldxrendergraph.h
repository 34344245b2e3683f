#pragma once
#include <cstdint>

#include "lgmatrix.h" // texture matrix of the material-animation block, held by value

class lgMaterial;
class ldxObject;
class ldxRenderGraph;

// Per-frame animation of a material: filled by the batch, read when its cell is drawn.
struct sMaterialAnime
{
    lgMatrix m_mTexture;
    float m_fSelfIllum = 0.0f;
    float m_fTime = 0.0f; // seconds
};

struct sMatParams
{
    const lgMaterial* m_pMaterial = nullptr;    // borrowed from the object's definition
    sMaterialAnime* m_pMaterialAnime = nullptr; // owned by the cell; null without animation
};

// One drawable piece: a material subset of a batch. Owned by its batch; linked into at most one
// list of one render graph at a time (both links null when not queued). A list starts with a
// head cell that has no object.
struct sRenderCell
{
    enum : uint32_t
    {
        k_TECH_TEXTURED = 0x1,
        k_TECH_LIGHTMAP = 0x2,
        k_TECH_LIT = 0x4,
        k_TECH_MATERIAL_ANIM = 0x8,
        k_TECH_SPECULAR = 0x10,
        k_TECH_SPECULAR_MAP = 0x30,
        k_TECH_LENS_FLARE = 0x4000000,
        k_TECH_LIGHT_RAY = 0x20000000,
        k_TECH_SKYBOX = 0x40000000,
        k_TECH_ANIM_CLAMP = 0x80000000
    };

    sRenderCell* m_pPrevious = nullptr;
    sRenderCell* m_pNext = nullptr;
    ldxObject* m_pObject = nullptr; // borrowed: owns the batch that owns the cell
    uint32_t m_uBatch = 0;
    uint32_t m_uMaterialId = 0;
    uint32_t m_uTechnique = 0;
    float m_fSortKey = 0.0f; // view distance when queued (transparent graphs)
    sMatParams m_sMatParams;
    void* m_pCustom = nullptr;
    uint32_t m_uShader = 15; // 15: none
    ldxRenderGraph* m_pNode = nullptr;

    bool IsLinked() const { return m_pNext != nullptr || m_pPrevious != nullptr; }
};

// A render graph files cells so that effects, techniques and material parameters change as
// rarely as possible. Graphs own their list heads, never the cells; deleting a graph unlinks the
// cells it still holds.
class ldxRenderGraph
{
public:
    virtual ~ldxRenderGraph() = default;
    virtual void Add(sRenderCell* pCell) = 0;
    // A filed cell takes a new sort key; graphs that sort move it where Add would put it.
    virtual void Refile(sRenderCell* pCell, float fSortKey) { pCell->m_fSortKey = fSortKey; }

    // Links an unlinked cell right after the node.
    static void Insert(sRenderCell* pAfter, sRenderCell* pNewCell);
    // Unlinks the cell from its neighbours; a cell never added is reported and left alone.
    static void Remove(sRenderCell* pCell);
    // Unlinks every cell after the head, leaving the head alone.
    static void UnlinkAll(sRenderCell* pHead);
};
