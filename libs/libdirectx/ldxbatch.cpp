/*
 * Turns an atomic's vertices and material subsets into a D3DX mesh, and keeps the render cells
 * that put its materials into the scene's graphs. Create comes first, then SetVertices and
 * SetTriangles, then any lightmap coordinates, and Optimize last because it may reorder the mesh.
 * SetTriangles also records the material ids from which BuildRenderCells makes the cells and
 * DrawAllSubsets draws. A cell's technique and graph are chosen by the scene manager and then
 * adjusted by the batch's own lighting state, so a lighting change takes the cells out of their
 * graphs, chooses again and files them back.
 */
#include "ldxbatch.h"

#include <algorithm>
#include <cstring>

#include "d3dx9.h"
#include "lcglobals.h"
#include "ldxdevice.h"
#include "lganimmanager.h"
#include "lgcheck.h"
#include "lgmaterialanimframe.h"
#include "ldxobject.h"
#include "ldxrendergraph.h"
#include "ldxscenemanager.h"
#include "lgmaterial.h"
#include "lgmaterialsubset.h"
#include "lgobjectatomic.h"
#include "lgobject.h"
#include "lgobjectmain.h"
#include "lcmemorymanager.h"

namespace
{
// The parts of a vertex element that depend on the component alone; BuildDeclaration adds the
// running offset.
struct sDeclInfo
{
    BYTE m_uType;
    BYTE m_uUsage;
    BYTE m_uUsageIndex;
};

// Indexed by the vertex format code, so the rows must stay in the order of the E_VERTEXFORMAT
// values. A row left out at the end would be zero-filled and compile without complaint.
constexpr sDeclInfo k_aDECL[E_VERTEXFORMAT_MAX] = {
    {D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},   {D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0},
    {D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0},    {D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_TEXCOORD, 0},
    {D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_TEXCOORD, 1},   {D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_TEXCOORD, 2},
    {D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_TEXCOORD, 3},   {D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0},
    {D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1},   {D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 2},
    {D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 3},   {D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 0},
    {D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 1},   {D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 2},
    {D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 3},   {D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT, 0},
    {D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BINORMAL, 0}};

const D3DVERTEXELEMENT9 k_END = D3DDECL_END();
} // namespace

ldxBatch::ldxBatch(const lgObjectAtomic* pAtomic) : m_pAtomic(pAtomic)
{
    m_aDeclaration[0] = k_END;
    // The box starts inside out, so the first vertex sets both corners. If no vertex is added it
    // stays that way, which GetLocalBox reads as no box.
    m_vBoxMin = P3d(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
    m_vBoxMax = P3d(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f);
    if (pAtomic != nullptr && !pAtomic->IsParticle() && pAtomic->GetVertices() != nullptr)
    {
        pAtomic->GrowVertexBox(m_vBoxMin, m_vBoxMax);
        m_sSubsetBoxes.Build(*pAtomic);
    }
}

bool ldxBatch::GetLocalBox(P3d& rMin, P3d& rMax) const
{
    // Testing x is enough, as an ungrown box is inverted on all axes; the negated comparison also
    // turns away NaN.
    if (m_bParticle || !(m_vBoxMin.x <= m_vBoxMax.x))
        return false;
    rMin = m_vBoxMin;
    rMax = m_vBoxMax;
    return true;
}

ldxBatch::~ldxBatch()
{
    DeleteRenderCells();
    if (m_pD3DXMesh != nullptr)
        m_pD3DXMesh->Release();
}

bool ldxBatch::BuildDeclaration(const lgVerticeComponents& rComponents)
{
    const uint32_t uCount = rComponents.m_Formats.GetSize();
    // The extra slot is for the end marker that closes the declaration.
    if (uCount + 1 > k_MAX_ELEMENTS)
        return false;
    uint32_t uOffset = 0;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        const uint8_t uCode = rComponents.m_Formats[i];
        if (uCode >= E_VERTEXFORMAT_MAX)
            return false;
        const sDeclInfo& r = k_aDECL[uCode];
        m_aDeclaration[i] = {0, static_cast<WORD>(uOffset), r.m_uType, D3DDECLMETHOD_DEFAULT,
                             r.m_uUsage, r.m_uUsageIndex};
        // Offsets are running sums, so the component size must agree with the type in k_aDECL.
        // Position, normal and a two-float coordinate of 12, 12 and 8 bytes get offsets 0, 12 and
        // 24, and the vertex size becomes 32.
        uOffset += lgVerticeComponents::GetComponentSize(uCode);
    }
    m_aDeclaration[uCount] = k_END;
    m_uVertexSize = uOffset;
    m_Components.CopyFrom(rComponents);
    return true;
}

bool ldxBatch::Create(const lgVerticeComponents& rComponents, uint32_t uTriangles,
                      uint32_t uVertices)
{
    ldxDevice* pDevice = static_cast<ldxDevice*>(g_pDevice);
    LG_CHECK(pDevice != nullptr, "g_pDevice != NULL");
    LG_CHECK(uTriangles != 0, "_NbTriangles");
    LG_CHECK(uVertices != 0, "_NbVertices");
    if (pDevice == nullptr || uTriangles == 0 || uVertices == 0 || !BuildDeclaration(rComponents))
        return false;
    m_NbTriangles = uTriangles;
    m_NbVertices = uVertices;
    // Without the 32-bit option the mesh has 16-bit indices, which SetTriangles relies on when it
    // copies sTriangle16 records.
    return SUCCEEDED(D3DXCreateMesh(uTriangles, uVertices, D3DXMESH_MANAGED, m_aDeclaration,
                                    pDevice->GetD3dDevice(), &m_pD3DXMesh));
}

bool ldxBatch::SetVertices(const uint8_t* pData)
{
    void* pVertices = nullptr;
    if (m_pD3DXMesh == nullptr || FAILED(m_pD3DXMesh->LockVertexBuffer(0, &pVertices)))
        return false;
    // pData must hold m_NbVertices vertices packed in the component order given to Create.
    std::memcpy(pVertices, pData, static_cast<size_t>(m_NbVertices) * m_uVertexSize);
    m_pD3DXMesh->UnlockVertexBuffer();
    return true;
}

bool ldxBatch::SetTriangles(const lcArray<lgMaterialSubset*>& rSubsets)
{
    void* pIndices = nullptr;
    if (m_pD3DXMesh == nullptr || FAILED(m_pD3DXMesh->LockIndexBuffer(0, &pIndices)))
        return false;
    uint16_t* pIndex = static_cast<uint16_t*>(pIndices);
    uint32_t uFaces = 0;
    for (uint32_t s = 0; s < rSubsets.GetSize(); ++s)
    {
        const lcArray<sTriangle16>& rTriangles = rSubsets[s]->m_aTriangles;
        // Triangles beyond the count given to Create are dropped: with room for 10, subsets of 6
        // and 7 copy 6 and then 4. The attribute loop below stops at the same limit, so faces and
        // material ids stay in step.
        const uint32_t uCount = std::min(rTriangles.GetSize(), m_NbTriangles - uFaces);
        if (uCount > 0)
            std::memcpy(pIndex + 3 * uFaces, rTriangles.GetData(), uCount * sizeof(sTriangle16));
        uFaces += uCount;
    }
    m_pD3DXMesh->UnlockIndexBuffer();
    DWORD* pAttributes = nullptr;
    if (FAILED(m_pD3DXMesh->LockAttributeBuffer(0, &pAttributes)))
        return false;
    m_MaterialSubsets.RemoveAll();
    uFaces = 0;
    for (uint32_t s = 0; s < rSubsets.GetSize(); ++s)
    {
        const uint32_t uId = rSubsets[s]->GetMaterialId();
        m_MaterialSubsets.Add(uId);
        for (uint32_t t = 0; t < rSubsets[s]->m_aTriangles.GetSize() && uFaces < m_NbTriangles; ++t)
            pAttributes[uFaces++] = uId;
    }
    m_pD3DXMesh->UnlockAttributeBuffer();
    return true;
}

bool ldxBatch::Optimize()
{
    if (m_pD3DXMesh == nullptr)
        return true;
    LC_ASSERT(m_pD3DXMesh->GetNumFaces() == m_NbTriangles,
              "m_pD3DXMesh->GetNumFaces() == m_NbTriangles");
    lcArray<DWORD> aAdjacency;
    // Adjacency takes three entries per face: 10 triangles need index 29. Create refuses zero
    // triangles, so the subtraction does not wrap.
    aAdjacency.EnsureIndex(3 * m_NbTriangles - 1);
    // With no point representatives given, faces count as neighbours only where they share vertex
    // indices.
    if (FAILED(m_pD3DXMesh->ConvertPointRepsToAdjacency(nullptr, aAdjacency.GetData())) ||
        FAILED(m_pD3DXMesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                                            aAdjacency.GetData(), nullptr, nullptr, nullptr)))
    {
        aAdjacency.FreeAll();
        return false;
    }
    aAdjacency.FreeAll();
    m_bOptimized = true;
    return true;
}

bool ldxBatch::SetLightmapUV(const lcArray<sLightmapUV>& rUVs)
{
    // The pairs are matched to vertices by index, and optimising may have renumbered the vertices.
    LG_CHECK(m_bOptimized == false, "m_bOptimized == false",
             "Lightmap problem : mesh was already optimized");
    if (rUVs.GetSize() != m_NbVertices)
    {
        static bool s_bSiteEnabled = true;
        if (s_bSiteEnabled)
            lcReportAssert(&s_bSiteEnabled, __FILE__, __LINE__, "_rUVArray.size() == m_NbVertices",
                           "UV is %d wide, having %d vertices",
                           static_cast<int32_t>(rUVs.GetSize()),
                           static_cast<int32_t>(m_NbVertices));
        return false;
    }
    // The two-float form of the second coordinate is preferred. In the three-float form only the
    // first two floats are overwritten and the third keeps its value.
    int32_t iWhere = m_Components.GetOffset(E_TEXTCOORD1uv);
    if (iWhere == -1)
        iWhere = m_Components.GetOffset(E_TEXTCOORD1uvw);
    LG_CHECK(iWhere != -1, "WhereText1 != -1");
    void* pVertices = nullptr;
    if (iWhere == -1 || m_pD3DXMesh == nullptr ||
        FAILED(m_pD3DXMesh->LockVertexBuffer(0, &pVertices)))
        return false;
    uint8_t* pBytes = static_cast<uint8_t*>(pVertices) + iWhere;
    for (uint32_t i = 0; i < m_NbVertices; ++i, pBytes += m_uVertexSize)
        std::memcpy(pBytes, &rUVs[i], sizeof(sLightmapUV));
    m_pD3DXMesh->UnlockVertexBuffer();
    return true;
}

bool ldxBatch::DrawAllSubsets()
{
    bool bOk = true;
    // DrawSubset stands before the &&, so a failure does not keep the remaining subsets from being
    // drawn.
    for (uint32_t i = 0; i < m_MaterialSubsets.GetSize(); ++i)
        bOk = DrawSubset(m_MaterialSubsets[i]) && bOk;
    return bOk;
}

bool ldxBatch::DrawSubset(uint32_t uMaterialId)
{
    return m_pD3DXMesh != nullptr && SUCCEEDED(m_pD3DXMesh->DrawSubset(uMaterialId));
}

void ldxBatch::SetLightingMode(bool bLightmaps, bool bLitBesides)
{
    m_bLightmap = bLightmaps;
    m_iLit = !bLightmaps || bLitBesides ? 1 : 0;
    RefreshCells();
}

void ldxBatch::ApplyLighting(const sObjectLighting& rSettings)
{
    // This only takes the lightmap away; settings without the flag do not bring it back, which
    // needs SetLightingMode.
    if (rSettings.m_uFlags & sObjectLighting::k_NO_LIGHTMAP)
    {
        m_bLightmap = false;
        m_iLit = 1;
    }
    RefreshCells();
}

void ldxBatch::SetFlags(uint32_t uMask, bool bOn)
{
    // There is no way back here: clearing the bit leaves the changed materials as they are.
    if (!(uMask & 2u) || !bOn)
        return;
    UnfileCells();
    for (uint32_t i = 0; i < m_aCells.GetSize(); ++i)
    {
        // The definition's material: every instance of it turns icy.
        lgMaterial* pMaterial = const_cast<lgMaterial*>(m_aCells[i]->m_sMatParams.m_pMaterial);
        LG_CHECK(pMaterial->m_Style & lgMaterial::k_STYLE_ENV_MAP, "m_Style.m_bHasEnvMap == 1");
        pMaterial->SetAmbientColor(0xFFFFCC00u); // R 0, G 204, B 255, A 255 from the low byte
        pMaterial->m_fEnvCoefficient = 1.0f;
    }
}

void ldxBatch::BuildRenderCells(ldxObject* pObject, uint32_t uBatch)
{
    // An empty batch (an atomic without vertices) has no subsets and never gets cells.
    if (m_pD3DXMesh == nullptr && !m_bParticle)
        return;
    LG_CHECK(m_aCells.GetSize() == 0 && m_MaterialSubsets.GetSize() > 0,
             "m_aRenderCells.empty() && !m_MaterialSubsets.empty()");
    LG_CHECK(g_pSceneManager != nullptr, "g_pSceneManager");
    DeleteRenderCells();
    if (g_pSceneManager == nullptr)
        return;
    const lcArray<lgMaterial*>& rMaterials = pObject->GetMainObject()->GetMaterialList();
    for (uint32_t s = 0; s < m_MaterialSubsets.GetSize(); ++s)
    {
        // Ids without a material are skipped, so a cell's index can differ from its subset's
        // index; use m_uMaterialId to match them.
        if (m_MaterialSubsets[s] >= rMaterials.GetSize())
            continue;
        sRenderCell* pCell = LC_NEW(sRenderCell)();
        pCell->m_pObject = pObject;
        pCell->m_uBatch = uBatch;
        pCell->m_uMaterialId = m_MaterialSubsets[s];
        pCell->m_sMatParams.m_pMaterial = rMaterials[m_MaterialSubsets[s]];
        // The object, batch and material are filled in before this call, and the technique it
        // leaves is read just below. The first cell settles m_iLit for the whole batch, as later
        // cells find it already decided.
        g_pSceneManager->InitCell(pCell);
        // Lit is decided when the cells are made; later only the lighting settings and mode
        // change it, whatever becomes of the light set (a lens flare's goes).
        if (m_iLit < 0)
            m_iLit = (pCell->m_uTechnique & sRenderCell::k_TECH_LIT) != 0 ? 1 : 0;
        SetLightingBits(pCell);
        m_aCells.Add(pCell);
    }
}

void ldxBatch::FileCells(float fSortKey)
{
    for (uint32_t i = 0; i < m_aCells.GetSize(); ++i)
    {
        sRenderCell* pCell = m_aCells[i];
        // A cell already in its graph moves only if its key changed and its material is alpha; an
        // opaque one keeps its old key.
        if (!pCell->IsLinked())
        {
            pCell->m_fSortKey = fSortKey;
            pCell->m_pNode->Add(pCell);
        }
        else if (pCell->m_fSortKey != fSortKey &&
                 (pCell->m_sMatParams.m_pMaterial->m_Style & lgMaterial::k_STYLE_ALPHA))
            pCell->m_pNode->Refile(pCell, fSortKey);
    }
    m_bFiled = true;
}

void ldxBatch::UnfileCells()
{
    for (uint32_t i = 0; i < m_aCells.GetSize(); ++i)
    {
        if (m_aCells[i]->IsLinked())
            ldxRenderGraph::Remove(m_aCells[i]);
    }
    m_bFiled = false;
}

void ldxBatch::SetLightingBits(sRenderCell* pCell) const
{
    // The lightmap bit is only ever added here, so this runs on flags that InitCell or UpdateCell
    // has just chosen. While m_iLit is -1 the lit bit stays as found.
    if (m_bLightmap)
        pCell->m_uTechnique |= sRenderCell::k_TECH_LIGHTMAP;
    if (m_iLit == 1)
        pCell->m_uTechnique |= sRenderCell::k_TECH_LIT;
    else if (m_iLit == 0)
        pCell->m_uTechnique &= ~static_cast<uint32_t>(sRenderCell::k_TECH_LIT);
}

void ldxBatch::RefreshCells()
{
    if (m_aCells.GetSize() == 0 || g_pSceneManager == nullptr)
        return;
    // Saved first because UnfileCells clears m_bFiled. The cells must leave their old graphs
    // before UpdateCell may choose others, and the lighting bits go on afterwards so that they
    // override its choice. All cells return with the first cell's key.
    const bool bFiled = m_bFiled;
    const float fSortKey = m_aCells[0]->m_fSortKey;
    UnfileCells();
    for (uint32_t i = 0; i < m_aCells.GetSize(); ++i)
    {
        g_pSceneManager->UpdateCell(m_aCells[i]);
        SetLightingBits(m_aCells[i]);
    }
    if (bFiled)
        FileCells(fSortKey);
}

void ldxBatch::AnimateCells(float fClock)
{
    if (g_pAnimManager == nullptr)
        return;
    lgMaterialAnimFrame sFrame;
    for (uint32_t i = 0; i < m_aCells.GetSize(); ++i)
    {
        const lgMaterial* pMaterial = m_aCells[i]->m_sMatParams.m_pMaterial;
        if (!(pMaterial->m_Style & lgMaterial::k_STYLE_ANIMATED))
            continue;
        // The result goes into the cell's own animation state and not into the shared material, so
        // instances can run on different clocks.
        sMaterialAnime* pAnime = m_aCells[i]->m_sMatParams.m_pMaterialAnime;
        LG_CHECK(pAnime != nullptr, "Cell.m_sMatParams.m_pMaterialAnime");
        const int32_t iAnimation = pMaterial->m_iAnimation;
        // A negative index must stop here, as the cast below would turn it into a huge unsigned
        // one.
        if (pAnime == nullptr || iAnimation < 0)
            continue;
        g_pAnimManager->Evaluate(static_cast<uint32_t>(iAnimation), fClock, &sFrame);
        pAnime->m_mTexture = sFrame.m_mTexture;
        pAnime->m_fSelfIllum = sFrame.m_fSelfIllum;
        pAnime->m_fTime = fClock;
    }
}

void ldxBatch::DeleteRenderCells()
{
    // Cells leave their graphs before they are freed, or the graphs would keep pointers to dead
    // cells.
    UnfileCells();
    for (uint32_t i = m_aCells.GetSize(); i-- > 0;)
    {
        LG_CHECK(m_aCells[i]->m_pObject != nullptr, "m_pObject", "Init first");
        // The animation state and the custom block belong to the cell and go with it; the material
        // is borrowed and stays.
        LC_DELETE(m_aCells[i]->m_sMatParams.m_pMaterialAnime);
        LC_FREE(m_aCells[i]->m_pCustom);
        LC_DELETE(m_aCells[i]);
    }
    m_aCells.FreeAll();
}
