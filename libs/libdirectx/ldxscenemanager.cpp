/*
 * Draws the visible objects by culling them, which files their render cells into graphs, and then
 * walking those graphs. Opaque cells go first, then the layers with their reflections, then the
 * blended cells; late blended cells and lens flares wait for RenderLateAlpha. The passes share the
 * current shader index, the shader manager pointer and the view matrices, so BeginFrame and a
 * SetView must come before any drawing, and the index must be set before a technique begins. Each
 * mirror runs the same passes again with a narrowed view, after which the main view is put back.
 */
#include "ldxscenemanager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "d3dx9.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lcmemorymanager.h"
#include "ldxbatch.h"
#include "ldxdevice.h"
#include "ldxlayergraph.h"
#include "ldxlightmanager.h"
#include "ldxobject.h"
#include "ldxreflectionmanager.h"
#include "ldxrendergraph.h"
#include "ldxrenderview.h"
#include "ldxshadergraph.h"
#include "ldxshaderimmediate3d.h"
#include "ldxshader.h"
#include "ldxshadermanager.h"
#include "ldxsortedgraph.h"
#include "ldxtechniquegroup.h"
#include "ldxtexture.h"
#include "lgmaterial.h"
#include "lgobject.h"
#include "lgobjectatomic.h"
#include "lgobjectmain.h"

ldxSceneManager* g_pSceneManager = nullptr;

namespace
{
// The view's pixels the points bound: the bounds of their projections, a pixel wider. False
// when a point reaches the eye's plane (the whole view then).
bool PointsRect(const ldxRenderView& rView, const P3d* pPoints, uint32_t uCount, RECT* pRect)
{
    const D3DXMATRIX* pViewProjection =
        reinterpret_cast<const D3DXMATRIX*>(rView.GetViewProjection().GetData());
    // The bounds start reversed so that any point replaces them. With no points in a 640 wide
    // view, left comes to 639 and right to 1, and the checks at the end close the rectangle to
    // nothing.
    float fMinX = 1.0f, fMinY = 1.0f, fMaxX = -1.0f, fMaxY = -1.0f;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        const D3DXVECTOR4 vPoint(pPoints[i].x, pPoints[i].y, pPoints[i].z, 1.0f);
        D3DXVECTOR4 vClip;
        D3DXVec4Transform(&vClip, &vPoint, pViewProjection);
        // The test is negated so that a w that is no number fails too. Dividing by a zero or
        // negative w would throw the point to infinity or to the opposite side.
        if (!(vClip.w > 1e-4f))
            return false;
        const float x = vClip.x / vClip.w, y = vClip.y / vClip.w;
        fMinX = std::fmin(fMinX, x);
        fMaxX = std::fmax(fMaxX, x);
        fMinY = std::fmin(fMinY, y);
        fMaxY = std::fmax(fMaxY, y);
    }
    const D3DVIEWPORT9& rV = rView.GetViewport();
    // In a 640 wide viewport starting at 0, x = -0.5 falls on column 160 and x = 0.5 on 480;
    // rounded outwards with the extra pixel, the rectangle runs from 159 to 481.
    const auto Column = [&](float x)
    { return rV.X + (std::clamp(x, -1.0f, 1.0f) + 1.0f) * 0.5f * rV.Width; };
    const auto Row = [&](float y)
    { return rV.Y + (1.0f - std::clamp(y, -1.0f, 1.0f)) * 0.5f * rV.Height; };
    const LONG iLeft = (LONG)rV.X, iTop = (LONG)rV.Y;
    const LONG iRight = (LONG)(rV.X + rV.Width), iBottom = (LONG)(rV.Y + rV.Height);
    pRect->left = std::clamp((LONG)std::floor(Column(fMinX)) - 1, iLeft, iRight);
    pRect->right = std::clamp((LONG)std::ceil(Column(fMaxX)) + 1, iLeft, iRight);
    // Clip y grows upwards and pixel rows grow downwards, so the top edge comes from the largest
    // y.
    pRect->top = std::clamp((LONG)std::floor(Row(fMaxY)) - 1, iTop, iBottom);
    pRect->bottom = std::clamp((LONG)std::ceil(Row(fMinY)) + 1, iTop, iBottom);
    if (pRect->left > pRect->right)
        pRect->right = pRect->left;
    if (pRect->top > pRect->bottom)
        pRect->bottom = pRect->top;
    return true;
}
} // namespace

ldxSceneManager::~ldxSceneManager()
{
    LC_ASSERT(!m_bInit, "close before destroy");
    if (m_bInit)
        Close();
    // Close leaves this list alone, so a manager that is closed and initialised again still knows
    // its objects.
    m_aVisible.FreeAll();
}

void ldxSceneManager::Init(ldxDevice* pDevice, ldxReflectionManager* pReflections)
{
    if (m_bInit)
        Close();
    m_pDevice = pDevice;
    m_pReflections = pReflections;
    m_pTransparent = LC_NEW(ldxSortedGraph)();
    m_pLateTransparent = LC_NEW(ldxSortedGraph)();
    m_pLensFlares = LC_NEW(ldxSortedGraph)();
    m_pLayers = LC_NEW(ldxLayerGraph)();
    m_uShader = k_NO_SHADER;
    for (uint32_t i = 0; i < k_NUM_SCENE_SHADERS; ++i)
        m_apShaderGraphs[i] = LC_NEW(ldxShaderGraph)();
    // A null device is accepted: the graphs exist and cells can still be classified, but
    // BeginFrame then refuses to draw.
    if (pDevice != nullptr && pDevice->GetShaderManager() != nullptr)
        pDevice->GetShaderManager()->LoadAll();
    g_pSceneManager = this;
    m_bStencilPerObject = pDevice != nullptr && pDevice->GetCaps().m_bStencil;
    m_bInit = true;
}

void ldxSceneManager::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    if (!m_bInit)
        return;
    // Batches keep their cells: those in view are filed again when their object next is.
    for (uint32_t i = 0; i < m_aVisible.GetSize(); ++i)
        static_cast<ldxObject*>(m_aVisible[i])->UnfileCells();
    // The cells were filed in these graphs, so they had to be taken out before the graphs are
    // deleted.
    LC_DELETE(m_pTransparent);
    LC_DELETE(m_pLateTransparent);
    LC_DELETE(m_pLensFlares);
    LC_DELETE(m_pLayers);
    for (uint32_t i = 0; i < k_NUM_SCENE_SHADERS; ++i)
        LC_DELETE(m_apShaderGraphs[i]);
    m_bInit = false;
    // Another manager may have taken the global pointer in its own Init since; that one must stay.
    if (g_pSceneManager == this)
        g_pSceneManager = nullptr;
}

// The search keeps an object in the list at most once: showing it again just sets its flag, and
// hiding one that is not listed just clears it. The list holds plain pointers which the passes
// dereference, so an object must leave it before it is destroyed.
void ldxSceneManager::SetObjectVisible(lgObject* pObject, bool bVisible)
{
    LC_ASSERT(pObject != nullptr, "_pObject");
    if (pObject == nullptr)
        return;
    for (uint32_t i = 0; i < m_aVisible.GetSize(); ++i)
    {
        if (m_aVisible[i] != pObject)
            continue;
        if (!bVisible)
            m_aVisible.RemoveRange(i, i + 1);
        pObject->SetShown(bVisible);
        return;
    }
    if (bVisible)
        m_aVisible.Add(pObject);
    pObject->SetShown(bVisible);
}

// Whatever is drawn until the next call uses these matrices. RenderLateAlpha does not set a view
// and relies on the one RenderScene left behind.
void ldxSceneManager::SetView(const ldxRenderView& rView)
{
    m_mCamera = rView.GetCamera();
    m_mViewProjection = rView.GetViewProjection();
    m_mView = rView.GetView();
}

// Runs once per cell, because the animation block and the custom parameters are assigned without
// freeing earlier ones. The animation block has to exist before UpdateCell, which derives
// technique bits from its presence, and UpdateCell has to choose the shader before that shader can
// be asked for its parameters.
void ldxSceneManager::InitCell(sRenderCell* pCell)
{
    LC_ASSERT(pCell->m_sMatParams.m_pMaterialAnime == nullptr && pCell->m_pCustom == nullptr &&
                  !pCell->IsLinked() && pCell->m_pNode == nullptr,
              "fresh render cell");
    if (pCell->m_sMatParams.m_pMaterial->m_Style & lgMaterial::k_STYLE_ANIMATED)
        pCell->m_sMatParams.m_pMaterialAnime = LC_NEW(sMaterialAnime)();
    UpdateCell(pCell);
    ldxShaderManager* pShaders = m_pDevice != nullptr ? m_pDevice->GetShaderManager() : nullptr;
    ldxShader* pShader =
        pShaders != nullptr ? pShaders->GetShader(static_cast<E_SHADER>(pCell->m_uShader)) : nullptr;
    if (pShader != nullptr)
        pCell->m_pCustom = pShader->CreateParams();
}

void ldxSceneManager::UpdateCell(sRenderCell* pCell)
{
    const lgMaterial& rMaterial = *pCell->m_sMatParams.m_pMaterial;
    const uint32_t s = rMaterial.m_Style;
    // Without a device the cell is classified as if the shader level were 3.
    const uint32_t uLevel = m_pDevice != nullptr ? m_pDevice->GetCaps().m_uShaderLevel : 3;
    pCell->m_uShader =
        ldxShaderManager::ChooseShader(rMaterial, uLevel, ldxShaderManager::IsWaterEffectOption());
    // The bits add up to the key of a technique: a textured, specular, lit cell carries three of
    // them. Cells are grouped by this key and it is handed to BeginTechnique, so equal bits mean
    // one shared begin.
    uint32_t t = 0;
    if (s & lgMaterial::k_STYLE_TEXTURED)
        t |= sRenderCell::k_TECH_TEXTURED;
    if (s & lgMaterial::k_STYLE_SPECULAR)
        t |= sRenderCell::k_TECH_SPECULAR;
    if (s & lgMaterial::k_STYLE_SPECULAR_MAP)
        t |= sRenderCell::k_TECH_SPECULAR_MAP;
    if (s & lgMaterial::k_STYLE_SKYBOX)
        t |= sRenderCell::k_TECH_SKYBOX;
    if (s & lgMaterial::k_STYLE_LIGHT_RAY)
        t |= sRenderCell::k_TECH_LIGHT_RAY;
    if (s & lgMaterial::k_STYLE_LENS_FLARE)
        t |= sRenderCell::k_TECH_LENS_FLARE;
    // This bit comes from the object and not from the material, so a cell has to be updated again
    // when its object gains or loses its light set.
    if (pCell->m_pObject->HasLightSet())
        t |= sRenderCell::k_TECH_LIT;
    if (pCell->m_sMatParams.m_pMaterialAnime != nullptr)
    {
        t |= sRenderCell::k_TECH_MATERIAL_ANIM;
        // Clamping counts just for an animated cell; on a still material the style bit leaves the
        // technique unchanged.
        if (s & lgMaterial::k_STYLE_ANIM_CLAMP)
            t |= sRenderCell::k_TECH_ANIM_CLAMP;
    }
    pCell->m_uTechnique = t;
    // Comes last because an opaque cell's graph is looked up by the shader chosen above.
    ChooseGraph(pCell);
}

// Names the graph a cell belongs to without linking it in. The order of the tests is the
// precedence: the layers win over blending, a lens flare wins over late alpha, and the flare and
// late flags are not looked at for an opaque material.
void ldxSceneManager::ChooseGraph(sRenderCell* pCell)
{
    const ldxObject* pObject = pCell->m_pObject;
    if (pObject->HasCameraInsideReflector())
        pCell->m_pNode = m_pLayers;
    else if (pCell->m_sMatParams.m_pMaterial->m_Style & lgMaterial::k_STYLE_ALPHA)
    {
        if (pObject->HasState(lgObject::k_STATE_LENS_FLARE))
            pCell->m_pNode = m_pLensFlares;
        else if (pObject->GetRenderFlags() & ldxObject::k_RENDER_LATE_ALPHA)
            pCell->m_pNode = m_pLateTransparent;
        else
            pCell->m_pNode = m_pTransparent;
    }
    else
        pCell->m_pNode = GetShaderGraph(pCell->m_uShader);
}

ldxShaderGraph* ldxSceneManager::GetShaderGraph(uint32_t uShader) const
{
    // Effects 10 and above never draw scene cells: they share the last graph.
    LC_ASSERT(uShader < ldxShaderManager::k_NUM_SHADERS, "_eShader < k_NUM_SHADERS");
    return m_apShaderGraphs[uShader < k_NUM_SCENE_SHADERS ? uShader : k_NUM_SCENE_SHADERS - 1];
}

// Cull also does the filing, which is why the shown and mirror tests stand before it in the
// condition: a rejected object must not have its cells filed. Everything after the test is spent
// on objects in view alone, so an object that is out of view keeps its old lights, facing and
// animation state.
void ldxSceneManager::CullVisibleList(const ldxRenderView& rView, bool bMirrored)
{
    for (uint32_t i = 0; i < m_aVisible.GetSize(); ++i)
    {
        ldxObject* pObject = static_cast<ldxObject*>(m_aVisible[i]);
        // A mirror keeps the cells its view filed: the blend over its reflection draws them, and
        // its own plane (or another mirror's cone) may leave them out of a mirrored view.
        if (!pObject->HasState(lgObject::k_STATE_SHOWN) ||
            (bMirrored && pObject->HasCameraInsideReflector()) ||
            !pObject->Cull(rView.GetFrustum()))
            continue;
        // The mirrored view is narrow: a large mesh's box reaches into it where its triangles
        // may not.
        if (bMirrored)
            pObject->UnfileCellsOutOf(rView.GetFrustum());
        if (m_pDevice != nullptr && m_pDevice->GetLightManager() != nullptr)
            m_pDevice->GetLightManager()->SelectLights(*pObject);
        // Reflectors are updated from the real eye, so a mirrored pass leaves them as the main
        // cull set them.
        if (!bMirrored)
            pObject->UpdateReflector(rView.GetCamera().GetPosition());
        if (pObject->HasState(lgObject::k_STATE_BILLBOARD))
            pObject->FaceCamera(rView.GetCamera());
        if (pObject->HasState(lgObject::k_STATE_MATERIAL_ANIM))
        {
            for (uint32_t b = 0; b < pObject->GetBatchCount(); ++b)
                pObject->GetBatch(b)->AnimateCells(pObject->GetMaterialClock());
        }
    }
}

// Walks the shown billboards whether or not they passed a cull, since a mirrored pass may have
// turned any of them.
void ldxSceneManager::FaceBillboards(const ldxRenderView& rView)
{
    for (uint32_t i = 0; i < m_aVisible.GetSize(); ++i)
    {
        ldxObject* pObject = static_cast<ldxObject*>(m_aVisible[i]);
        if (pObject->HasState(lgObject::k_STATE_BILLBOARD) &&
            pObject->HasState(lgObject::k_STATE_SHOWN))
            pObject->FaceCamera(rView.GetCamera());
    }
}

// Clears the counters, so each render call returns its own number of draws. The shader manager
// pointer is valid from here until the render call sets it back to null; on false the caller must
// not draw.
bool ldxSceneManager::BeginFrame()
{
    m_sCounts = sFrameCounts();
    m_pShaders = m_pDevice != nullptr ? m_pDevice->GetShaderManager() : nullptr;
    if (m_pShaders == nullptr)
        return false;
    // The device's lightmap, when it holds one (it clears the parameter when it lets it go).
    const ldxTexture* pLightmap = static_cast<const ldxTexture*>(m_pDevice->GetLightmapTexture());
    if (pLightmap != nullptr)
        for (uint32_t i = 0; i < ldxShaderManager::k_NUM_SHADERS; ++i)
            if (ldxShader* p = m_pShaders->GetShader(static_cast<E_SHADER>(i)))
                p->SetLightMap(pLightmap->GetD3dTexture());
    return true;
}

// The values go to the current shader alone, so this has to be repeated whenever m_uShader
// changes.
void ldxSceneManager::SetCamera()
{
    // The eye and the viewing direction: rows 3 and 2 of the view's camera placement (the
    // negated third axis of the inverse of the view matrix).
    const float afEye[3] = {m_mCamera(3, 0), m_mCamera(3, 1), m_mCamera(3, 2)};
    const float afDirection[3] = {m_mCamera(2, 0), m_mCamera(2, 1), m_mCamera(2, 2)};
    m_pShaders->SetCamera(static_cast<E_SHADER>(m_uShader), afEye, afDirection);
}

// Usable between BeginFrame and the end of a render call, while m_uShader names a loaded effect;
// the callers reach it from inside their pass loops.
ID3DXEffect* ldxSceneManager::Effect() const
{
    return m_pShaders->GetShader(static_cast<E_SHADER>(m_uShader))->GetEffect();
}

uint32_t ldxSceneManager::RenderScene(const ldxRenderView& rView)
{
    if (!m_bInit)
        return 0;
    // Culling stands before BeginFrame, so objects are filed, lit and animated even when there are
    // no shaders to draw them with.
    CullVisibleList(rView, false);
    if (!BeginFrame())
        return 0;
    SetView(rView);
    SetRenderState(D3DRS_STENCILENABLE, m_bStencilPerObject);
    // The opaque cells lay down the depth that the blended ones are later tested against.
    for (uint32_t i = 0; i < k_NUM_SCENE_SHADERS; ++i)
    {
        m_uShader = i;
        RenderShaderGraph(*m_apShaderGraphs[i]);
    }
    // Layers are drawn before the blended cells, so that a transparent surface standing in front
    // of a mirror blends over its finished reflection.
    RenderLayersWithReflections(rView);
    RenderSorted(*m_pTransparent);
    SetRenderState(D3DRS_STENCILENABLE, FALSE);
    m_pShaders = nullptr;
    // The count includes what the mirrored passes drew, as they share the counters.
    return m_sCounts.m_uDrawn;
}

// Has to follow RenderScene in the same frame: it draws cells which that call's cull filed,
// through the view it left set.
uint32_t ldxSceneManager::RenderLateAlpha()
{
    if (!m_bInit || !BeginFrame())
        return 0;
    SetRenderState(D3DRS_STENCILENABLE, m_bStencilPerObject);
    RenderSorted(*m_pLateTransparent);
    SetRenderState(D3DRS_STENCILENABLE, FALSE);
    RenderLensFlares(*m_pLensFlares);
    m_pShaders = nullptr;
    return m_sCounts.m_uDrawn;
}

// Draws the flagged objects straight from their batches' cells. Neither the graphs nor the frustum
// are consulted, so the result does not depend on what the last cull filed, and cells come in list
// order with a technique begun for each.
uint32_t ldxSceneManager::RenderWarpLook(const ldxRenderView& rView)
{
    if (!m_bInit || !BeginFrame())
        return 0;
    SetView(rView);
    // The warp's full-screen blend leaves depth off and culling none.
    SetRenderState(D3DRS_ZENABLE, TRUE);
    SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    for (uint32_t i = 0; i < m_aVisible.GetSize(); ++i)
    {
        const ldxObject* pObject = static_cast<const ldxObject*>(m_aVisible[i]);
        if (!pObject->HasState(lgObject::k_STATE_SHOWN) ||
            !pObject->HasRenderFlag(lgObject::k_RENDER_WARP_LOOK))
            continue;
        for (uint32_t b = 0; b < pObject->GetBatchCount(); ++b)
        {
            const lcArray<sRenderCell*>& rCells = pObject->GetBatch(b)->GetCells();
            for (uint32_t c = 0; c < rCells.GetSize(); ++c)
            {
                const sRenderCell& rCell = *rCells[c];
                // The range test must come first, since the shader index is used for the lookup at
                // the end of the condition.
                if (rCell.m_uShader >= ldxShaderManager::k_NUM_SHADERS ||
                    rCell.m_sMatParams.m_pMaterial == nullptr ||
                    m_pShaders->GetShader(static_cast<E_SHADER>(rCell.m_uShader)) == nullptr)
                    continue;
                const bool bAlpha =
                    (rCell.m_sMatParams.m_pMaterial->m_Style & lgMaterial::k_STYLE_ALPHA) != 0;
                // Opaque and blended cells follow each other unsorted here, so the blend states
                // are set for each cell.
                SetRenderState(D3DRS_ALPHABLENDENABLE, bAlpha);
                SetRenderState(D3DRS_ALPHATESTENABLE, bAlpha);
                m_uShader = rCell.m_uShader;
                SetCamera();
                const uint32_t uPasses = BeginTechnique(rCell.m_uTechnique);
                for (uint32_t p = 0; p < uPasses; ++p)
                {
                    Effect()->BeginPass(p);
                    SetMaterial(*rCell.m_sMatParams.m_pMaterial);
                    DrawCell(rCell);
                    Effect()->EndPass();
                }
                EndTechnique();
            }
        }
    }
    SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    m_uShader = k_NO_SHADER;
    m_pShaders = nullptr;
    return m_sCounts.m_uDrawn;
}

float ldxSceneManager::CellDepth(const sRenderCell& rCell) const
{
    const ldxObject& rObject = *rCell.m_pObject;
    const ldxBatch& rBatch = *rObject.GetBatch(rCell.m_uBatch);
    lgMatrix mWorld;
    rObject.GetAtomicMatrix(rCell.m_uBatch, mWorld);
    // The clip w of a point: its depth in front of the eye, whichever way the view looks.
    const lgMatrix mAll = mWorld * m_mViewProjection;
    // With row vectors the fourth column of the matrix yields w. In an orthographic view w is 1
    // for every point, so all cells tie and the stable sort leaves them in filing order.
    const auto Depth = [&mAll](const P3d& v)
    { return v.x * mAll(0, 3) + v.y * mAll(1, 3) + v.z * mAll(2, 3) + mAll(3, 3); };
    P3d vMin, vMax;
    float fDepth = 0.0f;
    if (rBatch.GetLocalBox(vMin, vMax))
    {
        // The farthest corner counts, not the nearest: a floor reaching from depth 2 to 50 sorts
        // at 50, after a crate that ends at 12. The bits of k pick the corner, so k = 5 takes the
        // largest x, the smallest y and the largest z.
        fDepth = -std::numeric_limits<float>::infinity();
        for (int k = 0; k < 8; ++k)
            fDepth = std::fmax(fDepth, Depth(P3d(k & 1 ? vMax.x : vMin.x, k & 2 ? vMax.y : vMin.y,
                                                 k & 4 ? vMax.z : vMin.z)));
    }
    else if (const lgObjectAtomic* pAtomic = rBatch.GetAtomic())
    {
        // The radius scaled as the longest axis of the placement.
        const float fScale =
            std::sqrt(std::fmax(std::fmax(lcMaths::fDotProduct(mWorld.GetRow(0), mWorld.GetRow(0)),
                                          lcMaths::fDotProduct(mWorld.GetRow(1), mWorld.GetRow(1))),
                                lcMaths::fDotProduct(mWorld.GetRow(2), mWorld.GetRow(2))));
        // The length of this column is how much w grows per world unit along its steepest
        // direction. With length 1, a centre at depth 20, radius 3 and a longest axis of 2, the
        // far side lies at 20 + 3 * 2 = 26.
        const P3d vW(m_mViewProjection(0, 3), m_mViewProjection(1, 3), m_mViewProjection(2, 3));
        fDepth = Depth(pAtomic->m_vSphereCentre) +
                 pAtomic->m_fSphereRadius * fScale * lcMaths::fNorme(vW);
    }
    // A depth that is no number would break the sort's order: such a cell goes last.
    return std::isnan(fDepth) ? std::numeric_limits<float>::infinity() : fDepth;
}

// Flattens the group into one run of cells per material, orders the runs by their nearest cell,
// then orders the cells inside each run. With material A at depths 30 and 5 and B at 10, the
// result is A5, A30, B10: A stays together, so it is set once. The returned array is a member that
// the next call overwrites.
const lcArray<const sRenderCell*>& ldxSceneManager::OrderGroup(const ldxTechniqueGroup& rGroup,
                                                               bool bNearerFirst)
{
    m_aGroupCells.RemoveAll();
    m_aMaterialRuns.RemoveAll();
    for (const auto& rEntry : rGroup.GetMaterials())
    {
        sMaterialRun sRun = {std::numeric_limits<float>::infinity(), m_aGroupCells.GetSize(), 0};
        for (const sRenderCell* c = rEntry.second->m_pNext; c != nullptr; c = c->m_pNext)
        {
            // Without depth ordering the cells all get 0, and the stable sorts then change nothing
            // among them.
            const float fDepth = bNearerFirst ? CellDepth(*c) : 0.0f;
            sRun.m_fDepth = std::fmin(sRun.m_fDepth, fDepth);
            m_aGroupCells.Add({fDepth, c});
        }
        sRun.m_uEnd = m_aGroupCells.GetSize();
        m_aMaterialRuns.Add(sRun);
    }
    // Stable: cells of one batch share a depth and keep their filing order, and so do cells
    // and materials that tie, so coplanar surfaces keep which of them is drawn last.
    const auto Nearer = [](const auto& a, const auto& b) { return a.m_fDepth < b.m_fDepth; };
    // The raw pointers are taken once both arrays have stopped growing; the loop below adds to a
    // third array, so they stay valid.
    sMaterialRun* pRuns = m_aMaterialRuns.GetData();
    std::stable_sort(pRuns, pRuns + m_aMaterialRuns.GetSize(), Nearer);
    sDepthCell* pCells = m_aGroupCells.GetData();
    m_aDrawOrder.RemoveAll();
    for (uint32_t r = 0; r < m_aMaterialRuns.GetSize(); ++r)
    {
        std::stable_sort(pCells + pRuns[r].m_uFirst, pCells + pRuns[r].m_uEnd, Nearer);
        for (uint32_t i = pRuns[r].m_uFirst; i < pRuns[r].m_uEnd; ++i)
            m_aDrawOrder.Add(pCells[i].m_pCell);
    }
    return m_aDrawOrder;
}

void ldxSceneManager::RenderShaderGraph(const ldxShaderGraph& rGraph)
{
    if (rGraph.GetGroupCount() > 0 && m_pShaders->GetShader(static_cast<E_SHADER>(m_uShader)))
        SetCamera();
    // Opaque cells that write depth without blending show the same picture in any order: nearer
    // first, the depth test skips the shading of what they hide. The sky box and the other
    // immediate cells neither write depth nor always draw opaque: they keep their order.
    const bool bNearerFirst = m_uShader != E_SHADER_IMMEDIATE3D;
    for (uint32_t g = 0; g < rGraph.GetGroupCount(); ++g)
    {
        ldxTechniqueGroup* pGroup = rGraph.GetGroup(g);
        // Pruned before the test, so that a group with nothing left costs no technique begin.
        pGroup->Prune();
        if (pGroup->GetMaterials().empty())
            continue;
        // The order is worked out once and walked again for each pass of the technique.
        OrderGroup(*pGroup, bNearerFirst);
        const uint32_t uPasses = BeginTechnique(pGroup->GetKey());
        for (uint32_t p = 0; p < uPasses; ++p)
        {
            Effect()->BeginPass(p);
            const lgMaterial* pMaterial = nullptr;
            for (uint32_t i = 0; i < m_aDrawOrder.GetSize(); ++i)
            {
                const sRenderCell& rCell = *m_aDrawOrder[i];
                if (rCell.m_sMatParams.m_pMaterial != pMaterial || i == 0)
                {
                    pMaterial = rCell.m_sMatParams.m_pMaterial;
                    SetMaterial(*pMaterial);
                }
                DrawCell(rCell);
            }
            Effect()->EndPass();
        }
        EndTechnique();
    }
}

// The list's own order is kept, as blending depends on it; just neighbours with equal shader and
// technique share a begin. Cells of kinds A, A, B, A therefore take three begins, not two.
void ldxSceneManager::RenderSorted(const ldxSortedGraph& rGraph)
{
    SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // No cell's shader matches this value, so the first cell counts as a change and sends the
    // camera.
    m_uShader = k_NO_SHADER;
    const sRenderCell* pCell = rGraph.GetFirst();
    while (pCell != nullptr)
    {
        const bool bShaderChanged = pCell->m_uShader != m_uShader;
        m_uShader = pCell->m_uShader;
        if (bShaderChanged)
            SetCamera();
        const uint32_t uPasses = BeginTechnique(pCell->m_uTechnique);
        const sRenderCell* pEnd = pCell->m_pNext;
        while (pEnd != nullptr && pEnd->m_uShader == pCell->m_uShader &&
               pEnd->m_uTechnique == pCell->m_uTechnique)
            pEnd = pEnd->m_pNext;
        for (uint32_t p = 0; p < uPasses; ++p)
        {
            Effect()->BeginPass(p);
            // Forgotten at each pass, so the first cell of a pass sends its material again.
            const lgMaterial* pPrevious = nullptr;
            for (const sRenderCell* c = pCell; c != pEnd; c = c->m_pNext)
            {
                if (m_bStencilPerObject)
                    SetRenderState(D3DRS_STENCILWRITEMASK, c->m_pObject->GetRenderOptions());
                const lgMaterial* pMaterial = c->m_sMatParams.m_pMaterial;
                if ((bShaderChanged && c == pCell) || pMaterial != pPrevious)
                    SetMaterial(*pMaterial);
                pPrevious = pMaterial;
                DrawCell(*c);
            }
            Effect()->EndPass();
        }
        EndTechnique();
        pCell = pEnd;
    }
    // The loop may have left the last object's mask in place; later stencil writes need all bits
    // open again.
    SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
    SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
}

// One begin, with the first cell's shader and technique, serves the whole list, so the flares
// filed here must share both. The cast of the custom parameters below rests on the same rule.
void ldxSceneManager::RenderLensFlares(const ldxSortedGraph& rGraph)
{
    const sRenderCell* pFirst = rGraph.GetFirst();
    if (pFirst == nullptr)
        return;
    m_uShader = pFirst->m_uShader;
    SetCamera();
    const uint32_t uPasses = BeginTechnique(pFirst->m_uTechnique);
    for (uint32_t p = 0; p < uPasses; ++p)
    {
        Effect()->BeginPass(p);
        for (const sRenderCell* c = pFirst; c != nullptr; c = c->m_pNext)
        {
            // The flare's intensity in this view, set from its occlusion test: hidden at 0.
            const void* pCustom = c->m_pCustom;
            if (pCustom == nullptr ||
                static_cast<const ldxShaderImmediate3D::sParams*>(pCustom)->m_fAlpha <= 0.0f)
                continue;
            SetMaterial(*c->m_sMatParams.m_pMaterial);
            DrawCell(*c);
        }
        Effect()->EndPass();
    }
    EndTechnique();
}

// Each cell gets a technique of its own and the list's order is kept, with no grouping. The same
// routine draws plain layers, layers seen in a mirror and the mirror's surface itself; the render
// states set beforehand make the difference.
void ldxSceneManager::RenderLayerList(const sRenderCell* pFirst)
{
    for (const sRenderCell* c = pFirst; c != nullptr; c = c->m_pNext)
    {
        m_uShader = c->m_uShader;
        SetCamera();
        const uint32_t uPasses = BeginTechnique(c->m_uTechnique);
        // Set ahead of the first BeginPass, the material holds for all passes of the technique.
        SetMaterial(*c->m_sMatParams.m_pMaterial);
        for (uint32_t p = 0; p < uPasses; ++p)
        {
            Effect()->BeginPass(p);
            DrawCell(*c);
            Effect()->EndPass();
        }
        EndTechnique();
    }
}

void ldxSceneManager::RenderLayersWithReflections(const ldxRenderView& rView)
{
    if (m_pReflections == nullptr)
        return;
    // A mirror lives in the layer graph alone: one this frame reflects nothing in (seen from
    // behind its plane, in split screen, without a stencil) is drawn as a plain object.
    if (!m_pReflections->HasStencil() || m_pReflections->GetRequestCount() == 0 ||
        (m_pDevice != nullptr && m_pDevice->GetViewCount() >= 2))
    {
        for (uint32_t i = 0; i < m_pLayers->GetLayerCount(); ++i)
            RenderLayerList(m_pLayers->GetFirst(i));
        // Requests are cleared on this path as well, or they would be worked through again next
        // frame.
        m_pReflections->ClearRequests();
        return;
    }
    // The reflection passes use the stencil to mark mirror pixels; references and masks set per
    // object would disturb those marks.
    m_bStencilPerObject = false;
    // The mirrored culls file cells into these same graphs, so the main view's filing is set aside
    // and brought back after the last mirror. The opaque graphs need no such care, as RenderScene
    // has already drawn them.
    ldxSortedGraph* apSorted[3] = {m_pTransparent, m_pLateTransparent, m_pLensFlares};
    for (ldxSortedGraph* p : apSorted)
        p->TakeSnapshot();
    for (uint32_t k = 0; k < m_pReflections->GetRequestCount(); ++k)
        ReflectionPass(k, rView);
    // Layer i holds the surface of reflector i. With three layers and a request for reflector 1,
    // layers 0 and 2 are drawn here, while layer 1 was left to its own reflection pass.
    for (uint32_t i = 0; i < m_pLayers->GetLayerCount(); ++i)
    {
        bool bReflected = false;
        for (uint32_t k = 0; k < m_pReflections->GetRequestCount(); ++k)
            bReflected = bReflected || m_pReflections->GetRequestReflector(k) == i;
        if (!bReflected)
            RenderLayerList(m_pLayers->GetFirst(i));
    }
    m_pReflections->ClearRequests();
    // The mirrored passes turned the billboards and flares to the mirrored camera; the
    // transparent and flare graphs drawn next are seen by the view's own.
    FaceBillboards(rView);
    for (ldxSortedGraph* p : apSorted)
        p->RefillFromSnapshot();
    m_bStencilPerObject = m_pDevice != nullptr && m_pDevice->GetCaps().m_bStencil;
}

// Appends eight points for an object that has no mesh corners, so the caller has to start from an
// empty array. For a radius of 2, k = 5 gives the centre plus (2, -2, 2).
void ldxSceneManager::AddMirrorCorners(uint32_t uRequest, lcArray<P3d>& rCorners) const
{
    for (uint32_t i = 0; i < m_pReflections->GetRequestObjectCount(uRequest); ++i)
    {
        const ldxObject* pObject = m_pReflections->GetRequestObject(uRequest, i);
        if (pObject->AddMeshCorners(rCorners))
            continue;
        P3d vCentre;
        float r = 0.0f;
        pObject->GetBoundingSphere(vCentre, r);
        for (int k = 0; k < 8; ++k)
            rCorners.Add(vCentre + P3d(k & 1 ? r : -r, k & 2 ? r : -r, k & 4 ? r : -r));
    }
}

void ldxSceneManager::ReflectionPass(uint32_t uRequest, const ldxRenderView& rView)
{
    // Only what is seen through the reflector's surface shows (the stencil holds the rest):
    // the rasterising is bounded by the pixels of the corners of the reflecting meshes' boxes (a
    // sphere's cube for an object without them), and the mirrored view is narrowed to the same
    // pixels: the mirrored scene's objects and triangles outside them are left out. A mirror
    // whose corners all lie outside one side of the view has no pixel: no pass at all.
    lcArray<P3d> aCorners;
    AddMirrorCorners(uRequest, aCorners);
    // Tested before BeginReflection, so a mirror that is out of sight changes no device state and
    // is not counted.
    if (!rView.GetFrustum().TestPoints(aCorners.GetData(), aCorners.GetSize()))
        return;
    ++m_sCounts.m_uReflections;
    // Worked on as a copy, because the unmirrored view is still needed for the scissor rectangle
    // and for drawing the surface.
    ldxRenderView sMirrored = rView;
    const uint32_t uReflector = m_pReflections->BeginReflection(uRequest, sMirrored);
    // The mirrored view sees through the reflecting pixels what their points' images show.
    const lgMatrix& rReflection = m_pReflections->GetReflector(uReflector).m_mReflection;
    lcArray<P3d> aImages;
    // A reflection undoes itself, so image * reflection * view equals corner * view: the mirrored
    // view puts each image on the pixel where the main view puts its corner.
    for (uint32_t i = 0; i < aCorners.GetSize(); ++i)
        aImages.Add(rReflection.TransformCoord(aCorners[i]));
    sMirrored.NarrowFrustum(aImages.GetData(), aImages.GetSize());
    RECT sMirror;
    IDirect3DDevice9* pD3d = m_pDevice != nullptr ? m_pDevice->GetD3dDevice() : nullptr;
    // When a corner reaches the eye's plane there is no usable rectangle; the scissor stays off
    // and the pass may rasterise over the whole view.
    if (pD3d != nullptr && PointsRect(rView, aCorners.GetData(), aCorners.GetSize(), &sMirror))
    {
        pD3d->SetScissorRect(&sMirror);
        SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    }
    SetView(sMirrored);
    CullVisibleList(sMirrored, true);
    for (uint32_t i = 0; i < k_NUM_SCENE_SHADERS; ++i)
    {
        m_uShader = i;
        RenderShaderGraph(*m_apShaderGraphs[i]);
    }
    for (uint32_t i = 0; i < m_pLayers->GetLayerCount(); ++i)
    {
        // The mirror's own surface is left out, as it would stand between the mirrored eye and the
        // scene.
        if (i != uReflector)
            RenderLayerList(m_pLayers->GetFirst(i));
    }
    RenderSorted(*m_pTransparent);
    // Late blended cells are drawn here too, since RenderLateAlpha runs later and for the main
    // view alone. Lens flares are not drawn in a mirror.
    RenderSorted(*m_pLateTransparent);
    SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    IDirect3DStateBlock9* pStates = m_pReflections->GetStateBlock();
    if (pStates != nullptr)
        pStates->Apply();
    SetView(rView);
    // Records the states the blend is about to change, for the second Apply to put back.
    if (pStates != nullptr)
        pStates->Capture();
    // The reflector's surface blends the reflection where the stencil marks it.
    SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    // Reference and stored value are compared under the mask, so bit 0 alone decides: a stencil of
    // 1 or 3 passes, 0 or 2 fails. A drawn pixel has that bit zeroed, so overlapping triangles of
    // the surface blend it once.
    SetRenderState(D3DRS_STENCILREF, 0xFFFFFFFFu);
    SetRenderState(D3DRS_STENCILMASK, 1);
    SetRenderState(D3DRS_STENCILWRITEMASK, 1);
    SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_ZERO);
    // The mirrored scene has written its own depth within these pixels, so a depth test would
    // compare against the wrong surfaces; the stencil decides alone.
    SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // The result is surface + reflection * factor. A surface of 0.2 over a reflection of 0.6 with
    // a factor of 0x80 per channel, about a half, gives about 0.5.
    SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    SetRenderState(D3DRS_DESTBLEND, D3DBLEND_BLENDFACTOR);
    SetRenderState(D3DRS_BLENDFACTOR, m_pReflections->GetReflector(uReflector).m_uBlendFactor);
    if (uReflector < m_pLayers->GetLayerCount())
        RenderLayerList(m_pLayers->GetFirst(uReflector));
    if (pStates != nullptr)
        pStates->Apply();
    // The device's reference was changed without going through DrawCell. Forgetting the remembered
    // value makes the next object with nonzero options send its own.
    m_uStencilRef = 0;
}

// The technique has to be chosen before Begin, which starts whichever one is current and returns
// its number of passes.
uint32_t ldxSceneManager::BeginTechnique(uint32_t uTechnique)
{
    const E_SHADER eShader = static_cast<E_SHADER>(m_uShader);
    m_pShaders->SetTechnique(eShader, uTechnique);
    ++m_sCounts.m_uBegins;
    return m_pShaders->Begin(eShader);
}

// Ends the effect that m_uShader names, so the index must not change between BeginTechnique and
// this call.
void ldxSceneManager::EndTechnique()
{
    m_pShaders->End(static_cast<E_SHADER>(m_uShader));
}

void ldxSceneManager::SetMaterial(const lgMaterial& rMaterial)
{
    m_pShaders->SetMaterial(static_cast<E_SHADER>(m_uShader), rMaterial);
    ++m_sCounts.m_uMaterialSets;
}

// Runs inside an open pass of m_uShader's effect. Parameters set after BeginPass reach the device
// through CommitChanges, so every value for this cell has to be set before that call and the draw
// has to follow it.
void ldxSceneManager::DrawCell(const sRenderCell& rCell)
{
    const E_SHADER eShader = static_cast<E_SHADER>(m_uShader);
    ldxShader* pShader = m_pShaders->GetShader(eShader);
    if (pShader == nullptr)
        return;
    const ldxObject& rObject = *rCell.m_pObject;
    lgMatrix mWorld;
    rObject.GetAtomicMatrix(rCell.m_uBatch, mWorld);
    const lgMatrix mAll = mWorld * m_mViewProjection;
    pShader->SetMatrices(mWorld, m_mView, mAll);
    if (rCell.m_pCustom != nullptr)
        pShader->SetParams(rCell.m_pCustom);
    const sLightingDatas& rLighting = rObject.GetLightingDatas();
    if (rLighting.m_pLightSet != nullptr)
        pShader->SetLights(rLighting.m_pLightSet, rLighting.m_uMaxRangedLights);
    // The array holds two colours of four floats each, one after the other.
    if (const float* pPaint = rObject.GetLensFlareColors())
        pShader->SetPaintColours(pPaint, pPaint + 4);
    const sMaterialAnime* pAnime = rCell.m_sMatParams.m_pMaterialAnime;
    if (pAnime != nullptr)
    {
        pShader->SetTextureAnime(pAnime->m_mTexture);
        pShader->SetSelfIllum(pAnime->m_fSelfIllum);
        pShader->SetTime(pAnime->m_fTime);
    }
    // The last reference sent is remembered, so neighbours with equal options cost no state
    // change.
    if (m_bStencilPerObject && rObject.GetRenderOptions() != m_uStencilRef)
    {
        m_uStencilRef = rObject.GetRenderOptions();
        SetRenderState(D3DRS_STENCILREF, m_uStencilRef);
    }
    pShader->GetEffect()->CommitChanges();
    rObject.GetBatch(rCell.m_uBatch)->DrawSubset(rCell.m_uMaterialId);
    ++m_sCounts.m_uDrawn;
    // Callers send a material just when it changes, so the animated glow is replaced by the
    // material's own value; otherwise it would carry over to the next cell.
    if (pAnime != nullptr)
        pShader->SetSelfIllum(rCell.m_sMatParams.m_pMaterial->m_fSelfIllum);
}

// Goes straight to the device and so works in the middle of a pass without CommitChanges. Without
// a device it does nothing.
void ldxSceneManager::SetRenderState(uint32_t uState, uint32_t uValue)
{
    if (m_pDevice != nullptr && m_pDevice->GetD3dDevice() != nullptr)
        m_pDevice->GetD3dDevice()->SetRenderState(static_cast<D3DRENDERSTATETYPE>(uState), uValue);
}

void ldxSceneManager::OptimizeScene()
{
    IDirect3DDevice9* pD3d = m_pDevice != nullptr ? m_pDevice->GetD3dDevice() : nullptr;
    if (pD3d != nullptr)
    {
        // The device holds on to bound buffers, so they are unbound before the batches are
        // optimised.
        pD3d->SetIndices(nullptr);
        pD3d->SetStreamSource(0, nullptr, 0, 0);
    }
    ldxLightManager* pLights = m_pDevice != nullptr ? m_pDevice->GetLightManager() : nullptr;
    // Covers the objects listed at this moment, so the scene has to be filled before the call; one
    // shown later is neither optimised nor given its fixed lights here.
    for (uint32_t i = 0; i < m_aVisible.GetSize(); ++i)
    {
        ldxObject* pObject = static_cast<ldxObject*>(m_aVisible[i]);
        for (uint32_t b = 0; b < pObject->GetBatchCount(); ++b)
            pObject->GetBatch(b)->Optimize();
        // Lights that cannot change for the object are chosen once, here, instead of per frame.
        const bool bParticle = pObject->GetMainObject()->IsParticle();
        const bool bStaticLights =
            pObject->HasState(lgObject::k_STATE_STATIC) &&
            (pObject->GetLightingDatas().m_uFlags & sLightingDatas::k_LIT_BESIDES) == 0;
        if (pLights != nullptr && (bParticle || bStaticLights))
        {
            // The flag is up for this one choice and lowered at once, which leaves the object with
            // the lights picked here.
            pObject->SetLightingFlag(sLightingDatas::k_LIT, true);
            pLights->SelectLights(*pObject);
            pObject->SetLightingFlag(sLightingDatas::k_LIT, false);
        }
    }
}
