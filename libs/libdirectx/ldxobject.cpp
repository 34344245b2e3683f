/*
 * Holds one placed copy of a definition: a world matrix, one batch per atomic, the lights it is
 * lit with and, if it has one, its mirror. Init reads the materials first, because they decide the
 * size of the light set and the kind of batch made for each atomic. For each view, Cull then tests
 * spheres and boxes and files the cells of the batches in view into the render queue, or takes
 * them out. State bits, render flags and lighting flags are shared by the setters, so a setter
 * that changes the look ends by recomputing the superobject bit, refreshing the cells or both.
 */
#include "ldxobject.h"

#include <algorithm>
#include <cstring>

#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "ldxbatch.h"
#include "ldxdevice.h"
#include "ldxreflectionmanager.h"
#include "ldxobjectatomic.h"
#include "ldxrendergraph.h"
#include "ldxscenemanager.h"
#include "ldxshadermanager.h"
#include "lgcheck.h"
#include "lgfrustum.h"
#include "lgmaterial.h"
#include "lgobjectanimframe.h"
#include "lgobjectmain.h"
#include "lgreflector.h"

namespace
{
// A light set is 4 ambient floats, two directional blocks of 17, then 12 floats per ranged light:
// 4 + 34 + 12 = 50, and 62 with the second light. RebuildLightSet finds its fields by these sizes,
// so they have to change together.
constexpr uint32_t k_LIGHT_SET_FLOATS_ONE = 50; // 200 bytes: one ranged light
constexpr uint32_t k_LIGHT_SET_FLOATS_TWO = 62; // 248 bytes: two ranged lights
constexpr uint32_t k_DIRECTIONAL_FLOATS = 17;
constexpr uint32_t k_RANGED_FLOATS = 12;
} // namespace

ldxObject::~ldxObject()
{
    for (uint32_t i = 0; i < m_aBatches.GetSize(); ++i)
        LC_DELETE(m_aBatches[i]);
    m_aBatches.FreeAll();
    LC_FREE(m_sLighting.m_pLightSet);
    LC_FREE(m_pLensFlareColors);
    if (m_bReflector)
    {
        // The manager can be gone or shut down before the object is deleted, so its pointer and
        // its IsInit are both tested before the id is given back.
        ldxReflectionManager* pReflections = Reflections();
        LG_CHECK(m_uReflectorId > 0, "_uReflector>0");
        if (pReflections != nullptr && pReflections->IsInit() && m_uReflectorId > 0)
            pReflections->ReleaseReflector(m_uReflectorId);
    }
}

bool ldxObject::Init(lgObjectMain* pDefinition)
{
    // Comes first because ReadMaterials and UpdateRenderFlags reach the definition through
    // m_pMainObject.
    lgObject::Init(pDefinition);
    bool bTangents = false;
    bool bCarEffect = false;
    ReadMaterials(bTangents, bCarEffect);
    // The car effects light with two ranged lights only: an object that wears them gets the
    // larger set from the start, else every frame would refuse its lights.
    m_bCarEffect = bCarEffect;
    // Both the count and the mode must be set before RebuildLightSet, which takes the size of the
    // set from the one and whether there is a set at all from the other.
    m_sLighting.m_uMaxRangedLights = bCarEffect ? 2 : 1;
    m_sLighting.m_uFlags = sLightingDatas::k_LIT;
    m_sLighting.m_uLightingMode = 1;
    RebuildLightSet();
    const lcArray<lgObjectAtomic*>& rAtomics = pDefinition->GetAtomicList();
    bool bParticles = false;
    for (uint32_t i = 0; i < rAtomics.GetSize(); ++i)
    {
        const ldxObjectAtomic* pAtomic = static_cast<const ldxObjectAtomic*>(rAtomics[i]);
        bParticles = bParticles || pAtomic->IsParticle();
        // One batch per atomic, empty when the atomic has no vertices, so indices match.
        ldxBatch* pBatch = pAtomic->CreateBatch(bTangents);
        // CreateBatch also gives null when a mesh could not be made. The empty batch put in its
        // place keeps batch i beside atomic i, which Cull and AnimateAtomics count on, and Init
        // still succeeds.
        if (pBatch == nullptr)
            pBatch = LC_NEW(ldxBatch)(pAtomic);
        pDefinition->GetNodeMatrix(pBatch->GetLocalMatrix(), pAtomic->m_uNode);
        // The drawn placement starts as the node's own. AnimateAtomics later overwrites the world
        // matrix and needs the untouched local one to start from at each step.
        pBatch->GetWorldMatrix() = pBatch->GetLocalMatrix();
        m_aBatches.Add(pBatch);
    }
    // Has to be set before UpdateRenderFlags, which keeps objects with particles out of the
    // superobjects.
    SetState(k_STATE_PARTICLES, bParticles);
    UpdateRenderFlags();
    // The cells exist from the start; an object made before the scene manager gets them at its
    // first cull.
    if (g_pSceneManager != nullptr && g_pSceneManager->IsInit())
        for (uint32_t i = 0; i < m_aBatches.GetSize(); ++i)
            m_aBatches[i]->BuildRenderCells(this, i);
    return true;
}

// Gathers the styles of all materials into one set of object properties, so a single material is
// enough to turn a property on for the whole object. The two results are only ever raised, so the
// caller must start them at false.
void ldxObject::ReadMaterials(bool& rTangents, bool& rCarEffect)
{
    const lcArray<lgMaterial*>& rMaterials = m_pMainObject->GetMaterialList();
    for (uint32_t i = 0; i < rMaterials.GetSize(); ++i)
    {
        const uint32_t s = rMaterials[i]->m_Style;
        const bool bEnvOnly =
            (s & lgMaterial::k_STYLE_ENV_MAP) && !(s & lgMaterial::k_STYLE_SHINY_ILLUM);
        // Clearing the mergeable state also makes SetLightingMode pass this object by, so it keeps
        // the lighting mode it has when the scene switches its lightmaps.
        if (bEnvOnly || (s & (lgMaterial::k_STYLE_WATER | lgMaterial::k_STYLE_BUBBLE |
                              lgMaterial::k_STYLE_CAR_PAINT)))
            SetState(k_STATE_MERGEABLE, false);
        if (s & lgMaterial::k_STYLE_ALPHA)
            SetState(k_STATE_ALPHA, true);
        if (s & lgMaterial::k_STYLE_ANIMATED)
            SetState(k_STATE_MATERIAL_ANIM, true);
        if (s & lgMaterial::k_STYLE_BUMP)
            m_uRenderFlags |= k_RENDER_BUMP;
        if (s & lgMaterial::k_STYLE_SPECULAR)
            m_uRenderFlags |= k_RENDER_SPECULAR;
        rTangents = rTangents || (s & lgMaterial::k_STYLE_SPECULAR_MAP) != 0;
        rCarEffect = rCarEffect ||
                     (s & (lgMaterial::k_STYLE_CAR_PAINT | lgMaterial::k_STYLE_CAR_GLASS)) != 0;
    }
}

// Only modes 1 and 3 use lights; in any other mode the pointer stays null and HasLightSet answers
// false. A new set starts from its defaults, so the lights chosen before are lost at each call.
void ldxObject::RebuildLightSet()
{
    LC_FREE(m_sLighting.m_pLightSet);
    m_sLighting.m_pLightSet = nullptr;
    if (m_sLighting.m_uLightingMode != 1 && m_sLighting.m_uLightingMode != 3)
        return;
    LG_CHECK(m_sLighting.m_uMaxRangedLights == 1 || m_sLighting.m_uMaxRangedLights == 2,
             "m_pLightingDatas->m_uMaxRangedLights==1", "Unmanaged number of max ranged lights");
    const uint32_t uRanged = m_sLighting.m_uMaxRangedLights == 2 ? 2u : 1u;
    const uint32_t uFloats = uRanged == 2 ? k_LIGHT_SET_FLOATS_TWO : k_LIGHT_SET_FLOATS_ONE;
    float* p = static_cast<float*>(LC_ALLOC(uFloats * sizeof(float)));
    std::memset(p, 0, uFloats * sizeof(float));
    p[3] = 1.0f; // ambient (0, 0, 0, 1)
    // The directional blocks start at floats 4 and 21, so the y of the two directions lands at 13
    // and 30.
    for (uint32_t d = 0; d < 2; ++d)
        p[4 + d * k_DIRECTIONAL_FLOATS + 9] = 1.0f; // direction field (0, 1, 0)
    // The ranged blocks start at 4 + 34 = 38, which puts the radius of the first light at float 48
    // and that of the second at 60.
    for (uint32_t r = 0; r < uRanged; ++r)
        p[4 + 2 * k_DIRECTIONAL_FLOATS + r * k_RANGED_FLOATS + 10] = -1.0f; // radius
    m_sLighting.m_pLightSet = p;
}

void ldxObject::SetFlags(uint32_t uMask, bool bOn)
{
    lgObject::SetFlags(uMask, bOn);
    // Bit 0 of the mask is kept here as bit 3 of the render options, while bit 1 concerns the
    // batches, which get the whole mask. The cells are refreshed last so that they see both.
    if (uMask & 1)
        m_uRenderOptions = bOn ? (m_uRenderOptions | 8u) : (m_uRenderOptions & ~8u);
    if (uMask & 2)
        for (uint32_t i = 0; i < m_aBatches.GetSize(); ++i)
            m_aBatches[i]->SetFlags(uMask, bOn);
    RefreshCells();
}

bool ldxObject::AnimateAtomics(float fStep)
{
    if (m_pMainObject == nullptr || !m_pMainObject->HasAtomicAnimation())
        return false;
    // The clock is brought back by one period when it passes the end: with a period of 2, a clock
    // of 1.9 and a step of 0.3 give 2.2, which becomes 0.2. A period of zero leaves the clock
    // running on.
    m_fAtomicClock += fStep;
    const float fPeriod = static_cast<float>(m_pMainObject->GetAtomicAnimationPeriod());
    if (fPeriod > 0.0f && m_fAtomicClock > fPeriod)
        m_fAtomicClock -= fPeriod;
    lgObjectAnimFrame tFrame;
    for (uint32_t i = 0; i < m_aBatches.GetSize(); ++i)
    {
        // The frame is shared by all atomics, so it is reset for each one to keep values of the
        // previous atomic from carrying over.
        tFrame.Reset();
        // Matrices apply from left to right: the animation moves the atomic in its own space, then
        // the node's matrix places it in the object. An atomic without a result for this time
        // keeps its last matrix.
        if (m_pMainObject->EvaluateAtomicAnimation(m_fAtomicClock, &tFrame, i))
            m_aBatches[i]->GetWorldMatrix() = tFrame.m_mTransform * m_aBatches[i]->GetLocalMatrix();
    }
    return true;
}

bool ldxObject::AnimateMaterials(float fStep)
{
    if (!HasState(k_STATE_MATERIAL_ANIM))
        return false;
    m_fMaterialClock += fStep;
    // A negative step can run the clock back, but not below zero.
    if (m_fMaterialClock < 0.0f)
        m_fMaterialClock = 0.0f;
    return true;
}

void ldxObject::SetMatrix(const lgMatrix& rMatrix)
{
    m_mWorld = rMatrix;
    // Only noted here. UpdateReflector passes the new matrix to the reflection manager once the
    // camera is inside the reflector's box, so several moves in between cost one update.
    m_bReflectorMoved = true;
}

void ldxObject::GetMatrix(lgMatrix& rOut) const
{
    rOut = m_mWorld;
}

int32_t ldxObject::FindDummy(const lcStringAlloc& rName) const
{
    return m_pMainObject->FindNode(rName);
}

void ldxObject::GetDummyMatrix(uint32_t uNode, lgMatrix& rOut) const
{
    m_pMainObject->GetNodeMatrix(rOut, uNode);
    rOut = rOut * m_mWorld;
}

// SetRenderFlag and HasRenderFlag take a bit number while the enum of this class holds masks; this
// ties the two forms of the warp flag together.
static_assert(ldxObject::k_RENDER_WARP == 1u << lgObject::k_RENDER_WARP_LOOK);

// Takes a bit number from 0 to 7, not a mask: flag 1 changes the bit 0x2. Larger numbers are
// ignored, since the flags are kept in eight bits.
void ldxObject::SetRenderFlag(uint32_t uFlag, bool bOn)
{
    LC_ASSERT(uFlag < 8, "render flag %u", uFlag);
    if (uFlag >= 8)
        return;
    const uint8_t uBit = static_cast<uint8_t>(1u << uFlag);
    m_uRenderFlags = static_cast<uint8_t>(bOn ? m_uRenderFlags | uBit : m_uRenderFlags & ~uBit);
}

bool ldxObject::HasRenderFlag(uint32_t uFlag) const
{
    return uFlag < 8 && (m_uRenderFlags & (1u << uFlag)) != 0;
}

// Translates the settings into the object's own flags, then resizes the light set if needed,
// recomputes the superobject bit from the new flags and hands the settings to the batches last.
bool ldxObject::SetLighting(const sObjectLighting& rSettings)
{
    const uint8_t f = rSettings.m_uFlags;
    m_uRenderFlags =
        static_cast<uint8_t>((m_uRenderFlags & ~k_RENDER_LATE_ALPHA) |
                             ((f & sObjectLighting::k_LATE_ALPHA) ? k_RENDER_LATE_ALPHA : 0));
    uint8_t& rFlags = m_sLighting.m_uFlags;
    // k_LIT is not in this mask, so the choice made through SetLightingFlag survives: flags of
    // 0x1F become 0x10 before the new bits are added.
    rFlags &= static_cast<uint8_t>(~(sLightingDatas::k_FLAG0 | sLightingDatas::k_LIGHTMAPPED |
                                     sLightingDatas::k_LIT_BESIDES | sLightingDatas::k_FLAG3));
    if (!(f & sObjectLighting::k_NO_LIGHTMAP))
        rFlags |= sLightingDatas::k_LIGHTMAPPED;
    if (f & sObjectLighting::k_LIT)
        rFlags |= sLightingDatas::k_LIT_BESIDES;
    // Exactly one of k_FLAG0 and k_FLAG3 is set after this.
    rFlags |=
        (f & sObjectLighting::k_LIGHTING_FLAG0) ? sLightingDatas::k_FLAG0 : sLightingDatas::k_FLAG3;
    m_fVisibleDistance = rSettings.m_fVisibleDistance;
    // The car effects light with two ranged lights only: an object that wears them keeps them.
    const uint8_t uRanged = m_bCarEffect ? 2 : rSettings.m_uRangedLights;
    // Rebuilding clears the lights, so it is done only for an object without a lightmap whose set
    // is absent or of the wrong size.
    if ((f & sObjectLighting::k_NO_LIGHTMAP) &&
        (m_sLighting.m_pLightSet == nullptr || m_sLighting.m_uMaxRangedLights != uRanged))
    {
        m_sLighting.m_uMaxRangedLights = uRanged;
        RebuildLightSet();
    }
    UpdateRenderFlags();
    for (uint32_t i = 0; i < m_aBatches.GetSize(); ++i)
        m_aBatches[i]->ApplyLighting(rSettings);
    return true;
}

uint32_t ldxObject::BuildCollisionMesh(lcArray<sTriangleList*>& rList)
{
    return m_pMainObject->BuildCollisionMesh(rList);
}

void ldxObject::GetBoundingSphere(P3d& rCentre, float& rRadius) const
{
    // Only the centre goes through the world matrix; the radius is taken as it is, which holds for
    // matrices without scale.
    rCentre = m_mWorld.TransformCoord(m_pMainObject->m_vSphereCentre);
    rRadius = m_pMainObject->m_fSphereRadius;
}

void ldxObject::GetBoundingBox(P3d& rMin, P3d& rMax) const
{
    const lcArray<lgObjectAtomic*>& rAtomics = m_pMainObject->GetAtomicList();
    // Without atomics nothing would grow the box, and the starting values below would come back as
    // a box turned inside out.
    if (rAtomics.GetSize() == 0)
    {
        rMin = rMax = P3d();
        return;
    }
    rMin = P3d(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
    rMax = P3d(-100000.0f, -100000.0f, -100000.0f);
    // The world matrix plays no part here: the box stays in the definition's space, unlike the
    // sphere from GetBoundingSphere, which is in world space.
    for (uint32_t a = 0; a < rAtomics.GetSize(); ++a)
        rAtomics[a]->GrowVertexBox(rMin, rMax);
}

bool ldxObject::GetBatchCorners(uint32_t uBatch, P3d (&rCorners)[8]) const
{
    P3d vMin, vMax;
    if (!m_aBatches[uBatch]->GetLocalBox(vMin, vMax))
        return false;
    lgMatrix mPlace;
    GetAtomicMatrix(uBatch, mPlace);
    // The bits of k pick the side on each axis: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is
    // thus max x, min y, max z.
    for (int k = 0; k < 8; ++k)
        rCorners[k] = mPlace.TransformCoord(
            P3d(k & 1 ? vMax.x : vMin.x, k & 2 ? vMax.y : vMin.y, k & 4 ? vMax.z : vMin.z));
    return true;
}

bool ldxObject::BoxHoldsBatch(uint32_t uBatch) const
{
    // A billboard turns after its cull, and water and bubbles move their vertices in their
    // effects: the box holds none of them (nor a batch whose cells are not made yet).
    if (HasState(k_STATE_BILLBOARD) || HasState(k_STATE_LENS_FLARE) ||
        !m_aBatches[uBatch]->HasCells())
        return false;
    const lcArray<sRenderCell*>& rCells = m_aBatches[uBatch]->GetCells();
    // A single water or bubble cell is enough to rule out the box of the whole batch.
    for (uint32_t c = 0; c < rCells.GetSize(); ++c)
        if (rCells[c]->m_uShader == E_SHADER_WATER || rCells[c]->m_uShader == E_SHADER_BUBBLE)
            return false;
    return true;
}

bool ldxObject::IsBatchBoxInView(uint32_t uBatch, const lgFrustum& rFrustum) const
{
    P3d aCorners[8];
    // Errs towards drawing: a batch whose box does not hold it, or that has no box, counts as in
    // view, and only a usable box that fails the frustum test keeps it out.
    return !BoxHoldsBatch(uBatch) || !GetBatchCorners(uBatch, aCorners) ||
           rFrustum.TestPoints(aCorners, 8);
}

void ldxObject::UnfileCellsOutOf(const lgFrustum& rFrustum)
{
    for (uint32_t b = 0; b < m_aBatches.GetSize(); ++b)
    {
        if (!m_aBatches[b]->IsFiled() || !BoxHoldsBatch(b))
            continue;
        lgMatrix mPlace;
        GetAtomicMatrix(b, mPlace);
        const ldxSubsetBoxes& rBoxes = m_aBatches[b]->GetSubsetBoxes();
        const lcArray<sRenderCell*>& rCells = m_aBatches[b]->GetCells();
        for (uint32_t c = 0; c < rCells.GetSize(); ++c)
        {
            sRenderCell* pCell = rCells[c];
            // The boxes are kept per material in the batch's space, so mPlace brings them to the
            // world. Cells that are not in the queue are passed over, since there is nothing to
            // remove.
            if (pCell->IsLinked() && !rBoxes.IsInView(pCell->m_uMaterialId, mPlace, rFrustum))
                ldxRenderGraph::Remove(pCell);
        }
    }
}

bool ldxObject::AddMeshCorners(lcArray<P3d>& rCorners) const
{
    const uint32_t uStart = rCorners.GetSize();
    P3d aCorners[8];
    for (uint32_t b = 0; b < m_aBatches.GetSize(); ++b)
    {
        if (!GetBatchCorners(b, aCorners))
        {
            // Takes back the corners this call has added, so the caller's earlier entries stay
            // alone. If the third batch fails, the 16 corners of the first two go.
            rCorners.RemoveRange(uStart, rCorners.GetSize());
            return false;
        }
        for (const P3d& rCorner : aCorners)
            rCorners.Add(rCorner);
    }
    return true;
}

void ldxObject::SetShown(bool bShown)
{
    for (uint32_t i = 0; i < m_aBatches.GetSize(); ++i)
        m_aBatches[i]->SetShown(bShown);
    // Hiding empties the queue at once, without waiting for a cull. Showing files nothing here;
    // the cells come back with the next Cull that finds the object in view.
    if (!bShown)
    {
        SetState(k_STATE_IN_VIEW, false);
        UnfileCells();
    }
    lgObject::SetShown(bShown);
}

void ldxObject::UpdateRenderFlags()
{
    // The result depends on state bits, lighting flags and render flags together, so it has to be
    // worked out again after a change to one of them. An object qualifies only if it is lit by
    // lightmaps alone and needs no alpha, specular, bump, animation or turning to the camera.
    const bool bCandidate =
        HasState(k_STATE_MERGEABLE | k_STATE_STATIC) &&
        (m_sLighting.m_uFlags & sLightingDatas::k_LIGHTMAPPED) &&
        !(m_sLighting.m_uFlags & sLightingDatas::k_LIT_BESIDES) &&
        (m_uRenderFlags & (k_RENDER_LATE_ALPHA | k_RENDER_SPECULAR | k_RENDER_BUMP)) == 0 &&
        !m_pMainObject->HasAnimation() &&
        (m_uState & (k_STATE_BILLBOARD | k_STATE_LENS_FLARE | k_STATE_PARTICLES | k_STATE_ALPHA)) ==
            0;
    SetState(k_STATE_SUPEROBJECT, bCandidate);
    // An object that starts to move chooses its lights each frame again.
    if (!HasState(k_STATE_STATIC))
        SetLightingFlag(sLightingDatas::k_LIT, true);
}

void ldxObject::SetLightingFlag(uint8_t uFlag, bool bOn)
{
    m_sLighting.m_uFlags = static_cast<uint8_t>(bOn ? (m_sLighting.m_uFlags | uFlag)
                                                    : (m_sLighting.m_uFlags & ~uFlag));
}

bool ldxObject::SetBillboard()
{
    SetState(k_STATE_BILLBOARD, true);
    UpdateRenderFlags();
    return true;
}

bool ldxObject::SetLensFlareMode()
{
    SetState(k_STATE_BILLBOARD | k_STATE_LENS_FLARE, true);
    SetState(k_STATE_MERGEABLE, false);
    // Mode 0 must be in place before RebuildLightSet, which then frees the set and makes no new
    // one. The cells are refreshed at the end, when the states and the missing light set are
    // settled.
    m_sLighting.m_uLightingMode = 0;
    RebuildLightSet();
    UpdateRenderFlags();
    RefreshCells();
    return true;
}

bool ldxObject::UpdateParticles(float fTime)
{
    // GetAtomicMatrix gives particle batches the identity, so this call is where the object's
    // placement reaches them.
    for (uint32_t i = 0; i < m_aBatches.GetSize(); ++i)
        m_aBatches[i]->UpdateParticles(fTime, m_mWorld);
    return true;
}

void ldxObject::ResetParticles()
{
    for (uint32_t i = 0; i < m_aBatches.GetSize(); ++i)
        m_aBatches[i]->Restart();
}

bool ldxObject::SetLensFlareIntensity(float fIntensity)
{
    LG_CHECK(HasState(k_STATE_LENS_FLARE), "m_bLensFlareProps");
    if (!HasState(k_STATE_LENS_FLARE))
        return false;
    for (uint32_t i = 0; i < m_aBatches.GetSize(); ++i)
        m_aBatches[i]->SetIntensity(fIntensity);
    return true;
}

void ldxObject::SetLensFlareColors(uint32_t uFirst, uint32_t uSecond)
{
    // Allocated at the first call and reused by later ones; the destructor frees it.
    if (m_pLensFlareColors == nullptr)
        m_pLensFlareColors = static_cast<float*>(LC_ALLOC(8 * sizeof(float)));
    for (uint32_t i = 0; i < 4; ++i)
    {
        // Byte i of the colour becomes float i: 0xFF000080 gives 128 / 255, about 0.502, as the
        // first float and 1.0 as the fourth.
        m_pLensFlareColors[i] = static_cast<float>((uFirst >> (8 * i)) & 0xFF) / 255.0f;
        m_pLensFlareColors[4 + i] = static_cast<float>((uSecond >> (8 * i)) & 0xFF) / 255.0f;
    }
}

void ldxObject::SetLightingMode(bool bLightmaps)
{
    if (!HasState(k_STATE_MERGEABLE))
        return;
    const uint8_t f = m_sLighting.m_uFlags;
    // A lightmapped object gets mode 1 when lightmaps are off. When they are on it gets mode 2 if
    // the lightmap is all it needs, or mode 3 if it is also lit besides or has specular or bump,
    // which need lights. An object without a lightmap keeps its mode when they are switched on.
    if (f & sLightingDatas::k_LIGHTMAPPED)
    {
        if (!bLightmaps)
            m_sLighting.m_uLightingMode = 1;
        else if (!(f & sLightingDatas::k_LIT_BESIDES) &&
                 (m_uRenderFlags & (k_RENDER_SPECULAR | k_RENDER_BUMP)) == 0)
            m_sLighting.m_uLightingMode = 2;
        else
            m_sLighting.m_uLightingMode = 3;
    }
    else if (!bLightmaps)
        m_sLighting.m_uLightingMode = 1;
    // The mode may have gained or lost the need for lights, so the set is made or freed before the
    // batches hear of the change.
    RebuildLightSet();
    const bool bUse = m_sLighting.m_uLightingMode != 1;
    for (uint32_t i = 0; i < m_aBatches.GetSize(); ++i)
        m_aBatches[i]->SetLightingMode(bUse, (f & sLightingDatas::k_LIT_BESIDES) != 0);
}

// The result speaks of the object's sphere and visible distance only: it can be true although the
// finer tests below have kept every batch out of the queue.
bool ldxObject::Cull(const lgFrustum& rFrustum)
{
    P3d vCentre;
    float fRadius = 0.0f, fDistance = 0.0f;
    GetBoundingSphere(vCentre, fRadius);
    const bool bInView =
        rFrustum.TestSphere(vCentre, fRadius, fDistance) > 0 && fDistance <= m_fVisibleDistance;
    SetState(k_STATE_IN_VIEW, bInView);
    LG_CHECK(m_aBatches.GetSize() == m_pMainObject->GetAtomicList().GetSize(),
             "n == m_pMainObject->GetAtomicList().size()");
    if (!bInView)
    {
        UnfileCells();
        return false;
    }
    // With one batch the object's sphere has already done the work, so only the box is tested and
    // the object's distance serves as sort key.
    if (m_aBatches.GetSize() == 1)
    {
        if (IsBatchBoxInView(0, rFrustum))
            FileBatch(0, fDistance);
        else
            m_aBatches[0]->UnfileCells();
        return true;
    }
    // Each atomic of a larger object has its own sphere: a piece out of view is not drawn.
    for (uint32_t i = 0; i < m_aBatches.GetSize(); ++i)
    {
        const lgObjectAtomic* pAtomic = m_aBatches[i]->GetAtomic();
        // The sphere of a particle atomic is placed with the world matrix itself, because
        // GetAtomicMatrix would give the identity and leave the sphere at the origin.
        lgMatrix mPlace = m_mWorld;
        if (!m_aBatches[i]->IsParticle())
            GetAtomicMatrix(i, mPlace);
        float fBatchDistance = 0.0f;
        if (rFrustum.TestSphere(mPlace.TransformCoord(pAtomic->m_vSphereCentre),
                                pAtomic->m_fSphereRadius, fBatchDistance) > 0 &&
            IsBatchBoxInView(i, rFrustum))
            FileBatch(i, fBatchDistance);
        else
            m_aBatches[i]->UnfileCells();
    }
    return true;
}

void ldxObject::FileBatch(uint32_t uBatch, float fSortKey)
{
    ldxBatch* pBatch = m_aBatches[uBatch];
    // A batch without cells passes IsBatchBoxInView unseen, so once its sphere is in view it gets
    // here and its cells can be made.
    if (!pBatch->HasCells() && g_pSceneManager != nullptr && g_pSceneManager->IsInit())
        pBatch->BuildRenderCells(this, uBatch);
    pBatch->FileCells(fSortKey);
}

void ldxObject::FaceCamera(const lgMatrix& rCamera)
{
    // Negating two rows is a half turn, so the object is not mirrored. With an identity camera the
    // rows become (-1, 0, 0), (0, 1, 0) and (0, 0, -1), and a quad facing +z turns to face -z. Row
    // 3, the position, is kept, while the earlier rotation and scale are replaced.
    m_mWorld.SetRow(0, rCamera.GetRow(0) * -1.0f);
    m_mWorld.SetRow(1, rCamera.GetRow(1));
    m_mWorld.SetRow(2, rCamera.GetRow(2) * -1.0f);
}

void ldxObject::RefreshCells()
{
    for (uint32_t i = 0; i < m_aBatches.GetSize(); ++i)
        m_aBatches[i]->RefreshCells();
}

void ldxObject::UnfileCells()
{
    for (uint32_t i = 0; i < m_aBatches.GetSize(); ++i)
        m_aBatches[i]->UnfileCells();
}

ldxReflectionManager* ldxObject::Reflections()
{
    // Null while there is no device, so callers test the result before use. The cast requires the
    // global device to be an ldxDevice.
    return g_pDevice != nullptr ? static_cast<ldxDevice*>(g_pDevice)->GetReflectionManager()
                                : nullptr;
}

bool ldxObject::SetReflector(const lgReflector& _sReflector)
{
    ldxReflectionManager* pReflections = Reflections();
    if (pReflections == nullptr || !pReflections->IsInit())
        return false;
    if (m_bReflector)
        pReflections->ReleaseReflector(m_uReflectorId);
    // Cleared before the new one is asked for, so a refused request leaves the object with no
    // reflector instead of an id already released.
    m_bReflector = false;
    LC_ASSERT(_sReflector.Exist());
    const uint32_t NewID =
        _sReflector.Exist() ? pReflections->AddReflector(_sReflector, m_mWorld) : 0;
    LG_CHECK(NewID > 0, "NewID>0");
    if (NewID == 0)
    {
        // Needed on failure too: GetLayer now gives 0, and the cells may still carry the layer of
        // the released reflector.
        RefreshCells();
        return false;
    }
    m_bReflector = true;
    m_uReflectorId = NewID;
    m_vReflectorBoxDown = _sReflector.m_vBoxDown;
    m_vReflectorBoxUp = _sReflector.m_vBoxUp;
    // Assumed until the first UpdateReflector, which corrects it and refreshes the cells if the
    // camera turns out to be outside. No move is pending either, since AddReflector was given the
    // current matrix.
    m_bCameraInside = true;
    m_bReflectorMoved = false;
    RefreshCells();
    return true;
}

void ldxObject::UpdateReflector(const P3d& rEye)
{
    if (!m_bReflector)
        return;
    const P3d p = m_mWorld.GetPosition();
    // The box follows the object's position but not its rotation, and its faces count as inside. A
    // box from -2 to 2 in x on an object at x = 10 holds an eye from 8 to 12.
    const bool bInside =
        m_vReflectorBoxDown.x + p.x <= rEye.x && rEye.x <= m_vReflectorBoxUp.x + p.x &&
        m_vReflectorBoxDown.y + p.y <= rEye.y && rEye.y <= m_vReflectorBoxUp.y + p.y &&
        m_vReflectorBoxDown.z + p.z <= rEye.z && rEye.z <= m_vReflectorBoxUp.z + p.z;
    if (bInside != m_bCameraInside)
    {
        m_bCameraInside = bInside;
        RefreshCells();
    }
    ldxReflectionManager* pReflections = Reflections();
    // Leaves a pending move marked, so it is passed on the first time the camera is inside.
    if (!bInside || pReflections == nullptr)
        return;
    if (m_bReflectorMoved)
    {
        pReflections->UpdateReflector(m_uReflectorId, m_mWorld);
        m_bReflectorMoved = false;
        RefreshCells();
    }
    pReflections->RequestReflection(m_uReflectorId, this);
}

void ldxObject::GetAtomicMatrix(uint32_t uBatch, lgMatrix& rOut) const
{
    // Particle batches already took the world matrix in UpdateParticles; applying it again here
    // would place them twice.
    if (m_aBatches[uBatch]->IsParticle())
        rOut.SetIdentity();
    else
        rOut = m_aBatches[uBatch]->GetWorldMatrix() * m_mWorld;
}

uint32_t ldxObject::CountMeshBatches() const
{
    uint32_t uCount = 0;
    for (uint32_t i = 0; i < m_aBatches.GetSize(); ++i)
        uCount += m_aBatches[i]->IsParticle() ? 0u : 1u;
    return uCount;
}
