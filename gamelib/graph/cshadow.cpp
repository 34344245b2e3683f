/*
 * Makes one caster's shadow as a decal: a silhouette of the caster seen along the light, mapped
 * onto triangles lifted just off the surfaces behind it. SetLight stores the light; UpdateCasting,
 * run before the collision pass, decides whether the shadow is in view and needs new receivers,
 * and sizes the collider box that gathers them. SetCasterPosition, run after that pass, places the
 * shadow, rebuilds the receivers if asked and refreshes the silhouette. Draw then renders the kept
 * vertices with the kept texture, so a caster standing still reuses both from frame to frame.
 */
#include "cshadow.h"

#include <cmath>

#include "lcglobals.h"
#include "lcmaths.h"
#include "lgdevice.h"
#include "lgimmediate3d.h"
#include "lgrendertexture.h"

namespace
{
float Sign(float f)
{
    // Zero gives 0, and so does a NaN, since both comparisons fail.
    return f > 0.0f ? 1.0f : (f < 0.0f ? -1.0f : 0.0f);
}
} // namespace

cShadow::~cShadow()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
    if (m_bInit)
    {
        // Should execution go on past the assert, the targets, vertices and collider are still
        // freed here.
        ReleaseCommon();
    }
}

// Brings a new or reused shadow to its starting state, closing it first if it is open so that its
// old targets and collider are not leaked. The real radius starts at 0, which keeps UpdateCasting
// from finding the shadow in view until Update has computed one.
void cShadow::Reset(const sShadowSettings& rSettings, lgCollision* pCollision, lgDevice* pDevice)
{
    if (m_bInit)
    {
        Close();
    }
    m_sShadowSettings = rSettings;
    m_pCollision = pCollision;
    m_pDevice = pDevice;
    m_vLastCasterPosition = m_fCastedPosition = m_fCasterPosition = P3d(0, 0, 0);
    m_fCasterDirection = P3d(0, 0, 0);
    m_bDrawn = m_bRebuild = m_bComputed = m_bInView = m_bMoved = false;
    m_uVertexCount = 0;
    m_fObjectRadius = 0.0f;
    m_fRealShadowRadius = 0.0f;
    m_fLightDistance = 1.0f;
    m_uLevel = 0;
    m_uSilhouettes = 0;
    m_bForgetSilhouette = false;
    m_uViews = 0;
    ClearDecalBounds();
}

void cShadow::Init(uint32_t uCasterID, const sShadowSettings& rSettings, lgCollision* pCollision,
                   lgDevice* pDevice)
{
    Reset(rSettings, pCollision, pDevice);
    m_uCasterID = uCasterID;
    m_bShadow = true;
    m_fMaxVisibleDistance = 250.0f;
    // Only this setting gives the shadow a collider box, and BuildReceivers tests the same value
    // before it collects. Without the box no receiver triangles are gathered.
    if (m_sShadowSettings.m_iSpare == 1 && m_pCollision != nullptr)
    {
        m_pCollision->CreateBoxCollider(m_uColliderID, false);
    }
    m_pVertices = m_pDevice != nullptr ? m_pDevice->CreateImmediate3D(k_CASTER_VERTICES) : nullptr;
    const int32_t iResolution = m_sShadowSettings.m_ShadowResolution;
    LC_ASSERT_AS((iResolution >= 32) && (iResolution <= 512),
                 "(m_sShadowSettings.m_ShadowResolution>=32) && "
                 "(m_sShadowSettings.m_ShadowResolution<=512)",
                 "Resolution must be between 32 & 512");
    // Only the full-size pair is made here; the smaller levels wait until ChooseLevel first asks
    // for them. Without a device this makes nothing and both texture pointers stay null.
    MakeLevel(0);
    m_pRenderTexture = m_apSilhouettes[0];
    m_pBlurredTexture = m_apBlurred[0];
    m_bInit = true;
}

// Makes the silhouette target of a level, and its blurred partner, on first use; they are kept
// until ReleaseCommon. Each level halves the side: a resolution of 256 gives 128 at level 1 and 64
// at level 2. False means the level has no silhouette, and the caller must fall back to another
// one.
bool cShadow::MakeLevel(uint32_t uLevel)
{
    if (m_apSilhouettes[uLevel] != nullptr)
    {
        return true;
    }
    const int32_t iResolution = m_sShadowSettings.m_ShadowResolution;
    // The smallest-size limit applies above level 0 only, so the full size is made even when it
    // lies under that limit.
    if (m_pDevice == nullptr || iResolution <= 0 ||
        (uLevel > 0 && (iResolution >> uLevel) < k_SMALLEST_SILHOUETTE))
    {
        return false;
    }
    const uint32_t uSize = static_cast<uint32_t>(iResolution) >> uLevel;
    m_apSilhouettes[uLevel] = m_pDevice->CreateRenderTexture(uSize, uSize, k_RT_MULTISAMPLE);
    const int32_t iBlur = m_sShadowSettings.m_iBlurValue;
    // The blurred side is the silhouette's shifted right by the blur value: 128 with a blur of 2
    // gives 32. The bound of 31 keeps the shift valid, and a side that would reach 0, such as 32
    // shifted by 6, means no blurred target.
    if (m_apSilhouettes[uLevel] != nullptr && iBlur > 0 && iBlur < 31 && (uSize >> iBlur) > 0)
    {
        m_apBlurred[uLevel] =
            m_pDevice->CreateRenderTexture(uSize >> iBlur, uSize >> iBlur, k_RT_POSTEFFECT);
        // The blur reaches as far across the picture as at the full size.
        if (m_apBlurred[uLevel] != nullptr)
        {
            // The kernel side is taken from the full resolution, not from this level: with 256 and
            // a blur of 1 it is 128 at every level.
            m_apBlurred[uLevel]->SetKernelSide(static_cast<uint32_t>(iResolution) >> iBlur);
        }
    }
    // The decal reads the blurred target when there is one, else the silhouette.
    if (m_apBlurred[uLevel] != nullptr)
    {
        m_apBlurred[uLevel]->SetReadCopy(true);
    }
    else if (m_apSilhouettes[uLevel] != nullptr)
    {
        m_apSilhouettes[uLevel]->SetReadCopy(true);
    }
    return m_apSilhouettes[uLevel] != nullptr;
}

void cShadow::ReleaseCommon()
{
    LC_DELETE(m_pVertices);
    for (uint32_t i = 0; i < k_SILHOUETTE_LEVELS; ++i)
    {
        LC_DELETE(m_apSilhouettes[i]);
        LC_DELETE(m_apBlurred[i]);
        // The stored generation belongs to the target just deleted and must not outlive it.
        m_auBlurredGeneration[i] = 0;
    }
    // These two only point at one of the levels deleted above, so they are cleared and not
    // deleted.
    m_pRenderTexture = nullptr;
    m_pBlurredTexture = nullptr;
    if (m_uColliderID != 0 && m_pCollision != nullptr)
    {
        m_pCollision->DestroyCollider(m_uColliderID, false);
    }
    // Clearing the id marks the collider as gone, so a second release does not destroy it again.
    m_uColliderID = 0;
    m_uVertexCount = 0;
}

void cShadow::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    m_pProjectedTexture = nullptr;
    ReleaseCommon();
}

// Recomputes the shadow's centre, direction and reach from the caster's position, its bounding
// sphere and the stored light. SetLight must have run before, as the light's shape selects the
// branch.
void cShadow::Update(const P3d& rPosition)
{
    LC_ASSERT(m_bShadow);
    P3d vCentre(0, 0, 0);
    float fRadius = 0.0f;
    if (m_pCollision != nullptr)
    {
        m_pCollision->GetBoundingSphere(m_uCasterID, vCentre, fRadius);
    }
    m_fCastedPosition = rPosition + vCentre;
    LC_ASSERT_AS(std::isfinite(m_fCastedPosition.x), "_finite(m_fCastedPosition.x)");
    LC_ASSERT_AS(std::isfinite(vCentre.x), "_finite(pSphere->m_fCenter.x)");
    LC_ASSERT_AS(std::isfinite(m_fCastedPosition.y), "_finite(m_fCastedPosition.y)");
    LC_ASSERT_AS(std::isfinite(vCentre.y), "_finite(pSphere->m_fCenter.y)");
    LC_ASSERT_AS(std::isfinite(m_fCastedPosition.z), "_finite(m_fCastedPosition.z)");
    LC_ASSERT_AS(std::isfinite(vCentre.z), "_finite(pSphere->m_fCenter.z)");
    const int32_t eShape = m_sLightSettings.m_eLightShape;
    if (eShape == k_SHAPE_DIRECTIONAL)
    {
        // A directional light has no place of its own, so one is set a single direction vector
        // behind the caster, which matches the distance of 1.
        m_fCasterPosition = m_fCastedPosition - m_fCasterDirection;
        m_fLightDistance = 1.0f;
        m_fRealShadowRadius = m_sShadowSettings.m_fZoneRadius;
    }
    else if (eShape == 2 || eShape == 3 || eShape == 4) // point, spot, soft spot
    {
        m_fCasterDirection = m_fCastedPosition - m_fCasterPosition;
        m_fLightDistance = lcMaths::fNorme(m_fCasterDirection);
        // A caster exactly at the light has no direction to normalise; the test avoids the
        // division by zero and leaves the vector null.
        if (m_fLightDistance > 0.0f)
        {
            m_fCasterDirection = m_fCasterDirection * (1.0f / m_fLightDistance);
        }
        // A caster at or beyond the light's reach keeps that reach after the report and casts
        // nothing from it (UpdateCasting).
        m_fRealShadowRadius = std::fmin(m_sShadowSettings.m_fZoneRadius,
                                        m_sLightSettings.m_fRadius - m_fLightDistance);
        LC_ASSERT(m_fRealShadowRadius > 0.f);
    }
    else
    {
        LC_ERROR("incompatible light for casting shadow");
    }
}

void cShadow::SetLight(const P3d& rLightPosition, const P3d& rLightDirection,
                       const sLightSettings& rLight)
{
    LC_ASSERT(m_bShadow);
    m_fCasterPosition = rLightPosition;
    LC_ASSERT_AS(std::isfinite(m_fCasterPosition.x), "_finite(m_fCasterPosition.x)");
    LC_ASSERT_AS(std::isfinite(m_fCasterPosition.y), "_finite(m_fCasterPosition.y)");
    LC_ASSERT_AS(std::isfinite(m_fCasterPosition.z), "_finite(m_fCasterPosition.z)");
    // A directional light's direction is the shadow's as given; Update turns it towards the
    // caster for a light with a position.
    m_fCasterDirection = rLightDirection;
    m_sLightSettings = rLight;
}

// Called once the collision pass is over, as the receivers are collected here. The order matters:
// Update places the shadow, BuildReceivers fills the vertices and the decal's bounds, and only
// then can the view test and the silhouette use them.
void cShadow::SetCasterPosition(const P3d& rPosition)
{
    Update(rPosition);
    // Whether the shadow is in view was settled by the last UpdateCasting; the decal test further
    // down can only narrow it.
    m_bDrawn = m_bInView;
    m_bComputed = true;
    if (rPosition.x != m_vLastCasterPosition.x || rPosition.y != m_vLastCasterPosition.y ||
        rPosition.z != m_vLastCasterPosition.z)
    {
        m_vLastCasterPosition = rPosition;
        // The flag stays set until UpdateCasting finds the shadow in view, so a move made off
        // screen still leads to new receivers when the shadow comes back.
        m_bMoved = true;
    }
    if (m_bRebuild)
    {
        BuildReceivers();
    }
    if (m_bShadow)
    {
        m_bDrawn = m_bDrawn && m_uVertexCount > 0 && IsDecalInView();
        if (m_bDrawn)
        {
            // Reached only for a decal with vertices in view, which spares the render target work
            // for the other shadows.
            MakeSilhouette();
        }
    }
}

void cShadow::ClearDecalBounds()
{
    // An inside-out box: the first corner added replaces both ends, and while the minimum exceeds
    // the maximum the box counts as empty.
    m_vDecalMin = P3d(1e30f, 1e30f, 1e30f);
    m_vDecalMax = P3d(-1e30f, -1e30f, -1e30f);
}

bool cShadow::IsDecalInView() const
{
    if (m_pDevice == nullptr)
    {
        return true;
    }
    if (m_vDecalMin.x > m_vDecalMax.x)
    {
        return false; // no receiver reaches the decal's square
    }
    // The box is tested as the sphere around it: a box of 4 by 3 by 0 has a diagonal of 5 and so a
    // radius of 2.5.
    const P3d vCentre = (m_vDecalMin + m_vDecalMax) * 0.5f;
    const float fRadius = 0.5f * lcMaths::fNorme(m_vDecalMax - m_vDecalMin);
    for (uint32_t v = 0; v < m_uViews && v < lgDevice::k_MAX_LOCAL_VIEWS; ++v)
    {
        float fDistance = 0.0f;
        if (m_pDevice->IsSphereVisible(v, vCentre, fRadius, fDistance))
        {
            return true;
        }
    }
    return false;
}

// Clips a convex polygon in place against u >= 0, u <= 1, v >= 0 and v <= 1 in turn, and returns
// the new corner count, 0 when nothing is left. Each edge adds at most one corner to a convex
// polygon, so a triangle ends with at most 3 + 4 = 7; the caller's array must have room for them.
// Corners keep their order around the polygon, which the caller's fan relies on.
uint32_t cShadow::ClipToDecalSquare(sDecalCorner* pCorners, uint32_t uCount)
{
    sDecalCorner aClipped[9];
    for (uint32_t uPlane = 0; uPlane < 4 && uCount > 0; ++uPlane)
    {
        const uint32_t uAxis = uPlane / 2;
        // Even planes measure u or v from 0, odd ones measure 1 minus it, so a distance of 0 or
        // more is inside in all four cases.
        const float fSign = (uPlane & 1) != 0 ? -1.0f : 1.0f,
                    fBase = (uPlane & 1) != 0 ? 1.0f : 0.0f;
        uint32_t uKept = 0;
        for (uint32_t i = 0; i < uCount; ++i)
        {
            const sDecalCorner& a = pCorners[i];
            const sDecalCorner& b = pCorners[(i + 1) % uCount];
            const float fA = fSign * (a.m_aUV[uAxis] - fBase),
                        fB = fSign * (b.m_aUV[uAxis] - fBase);
            if (fA >= 0.0f)
            {
                aClipped[uKept++] = a;
            }
            if ((fA >= 0.0f) != (fB >= 0.0f))
            {
                // The two distances lie on different sides of the test, so their difference is not
                // 0. From u = -0.5 to u = 0.5 against u >= 0, t is 0.5 and the new corner sits at
                // u = 0, with its position and shade interpolated alike.
                const float t = fA / (fA - fB);
                aClipped[uKept++] = {a.m_vAt + (b.m_vAt - a.m_vAt) * t,
                                     {a.m_aUV[0] + (b.m_aUV[0] - a.m_aUV[0]) * t,
                                      a.m_aUV[1] + (b.m_aUV[1] - a.m_aUV[1]) * t},
                                     a.m_fShade + (b.m_fShade - a.m_fShade) * t};
            }
        }
        uCount = uKept;
        for (uint32_t i = 0; i < uCount; ++i)
        {
            pCorners[i] = aClipped[i];
        }
    }
    return uCount;
}

// Picks the silhouette level from the size of the decal's square on screen, in the view where it
// is largest. It uses the device unchecked: MakeSilhouette runs only for a shadow in view, and
// UpdateCasting finds none in view without a device.
uint32_t cShadow::ChooseLevel() const
{
    float fPerUnit = 0.0f;
    for (uint32_t v = 0; v < m_uViews && v < lgDevice::k_MAX_LOCAL_VIEWS; ++v)
    {
        const float f = m_pDevice->GetPixelsPerUnit(v, m_fCastedPosition);
        if (!(f > 0.0f))
        {
            return 0; // at the camera or in a view without perspective: the full size
        }
        fPerUnit = std::fmax(fPerUnit, f);
    }
    if (!(fPerUnit > 0.0f))
    {
        return 0;
    }
    const float fPixels = 2.0f * m_fObjectRadius * fPerUnit;
    const int32_t iBlur = m_pBlurredTexture != nullptr ? m_sShadowSettings.m_iBlurValue : 0;
    // The side compared is that of the texture really drawn, thus the blurred one when there is
    // one: 512 with a blur of 1 counts as 256.
    const float fFullSide =
        static_cast<float>(static_cast<uint32_t>(m_sShadowSettings.m_ShadowResolution) >> iBlur);
    // The smallest target whose drawn side still covers n pixels.
    const auto Fit = [&](float n)
    {
        uint32_t uLevel = 0;
        while (uLevel + 1 < k_SILHOUETTE_LEVELS &&
               (m_sShadowSettings.m_ShadowResolution >> (uLevel + 1)) >= k_SMALLEST_SILHOUETTE &&
               fFullSide / static_cast<float>(1u << (uLevel + 1)) >= n)
        {
            ++uLevel;
        }
        return uLevel;
    };
    // A larger target at once; a smaller one only with a margin, so that a caster at the edge
    // between two sizes does not draw its silhouette again every frame.
    const uint32_t uLarger = Fit(fPixels), uSmaller = Fit(1.25f * fPixels);
    if (uLarger < m_uLevel)
    {
        return uLarger;
    }
    return uSmaller > m_uLevel ? uSmaller : m_uLevel;
}

void cShadow::MakeSilhouette()
{
    if (m_pCasterObject == nullptr)
    {
        return;
    }
    uint32_t uLevel = ChooseLevel();
    if (!MakeLevel(uLevel))
    {
        // A level that cannot be made falls back to the full size made by Init.
        uLevel = 0;
    }
    lgRenderTexture* pSilhouette = m_apSilhouettes[uLevel];
    lgRenderTexture* pBlurred = m_apBlurred[uLevel];
    if (pSilhouette == nullptr)
    {
        return;
    }
    // Remembered as the level the next ChooseLevel compares with, and set only once its target is
    // known to exist.
    m_uLevel = uLevel;
    m_pRenderTexture = pSilhouette;
    m_pBlurredTexture = pBlurred;
    // The tolerance is counted in texels of the drawn texture, the blurred one when there is one.
    const int32_t iBlur = m_sShadowSettings.m_iBlurValue;
    // One blurred texel spans 1 << blur silhouette texels, so a blur of 2 multiplies the allowed
    // drift by 4.
    const float fTolerance = pBlurred != nullptr
                                 ? k_BLURRED_DRIFT_TEXELS * static_cast<float>(1u << iBlur)
                                 : k_DRIFT_TEXELS;
    // The blurred picture is also renewed when its generation is not the one stored after the last
    // blur, even if the silhouette itself is still good.
    bool bBlur = pBlurred != nullptr && pBlurred->GetGeneration() != m_auBlurredGeneration[uLevel];
    // Drift is asked of the chosen level's own target, so after a change of level an outdated
    // picture there is drawn again. Written as a negated comparison, the test also redraws when
    // the drift is NaN.
    if (m_bForgetSilhouette ||
        !(pSilhouette->GetObjectDrift(*m_pCasterObject, m_fCasterDirection) <= fTolerance))
    {
        pSilhouette->RenderObject(*m_pCasterObject, m_fCasterDirection);
        ++m_uSilhouettes;
        m_bForgetSilhouette = false;
        bBlur = pBlurred != nullptr;
    }
    if (bBlur)
    {
        // The blur reads the silhouette, so it has to follow any new rendering of it.
        pBlurred->RenderPostEffect(*pSilhouette, k_POSTEFFECT_BLUR);
        m_auBlurredGeneration[uLevel] = pBlurred->GetGeneration();
    }
}

// Must run before the collision pass, as it switches the collider box on or off and sizes it for
// that pass. It works with the position and reach left by the last Update.
void cShadow::UpdateCasting(uint32_t uViews)
{
    bool bNeeded = false;
    m_bInView = false;
    // Kept for IsDecalInView and ChooseLevel, which run later in SetCasterPosition over the same
    // views.
    m_uViews = uViews;
    if (m_sLightSettings.m_eLightShape != k_SHAPE_NONE && m_pDevice != nullptr &&
        m_fRealShadowRadius > 0.0f)
    {
        for (uint32_t v = 0; v < uViews && v < lgDevice::k_MAX_LOCAL_VIEWS; ++v)
        {
            float fDistance = 0.0f;
            if (m_pDevice->IsSphereVisible(v, m_fCastedPosition, m_fRealShadowRadius, fDistance) &&
                fDistance < m_fMaxVisibleDistance)
            {
                m_bInView = true;
                // New receivers are needed when the caster has moved, or when SetCasterPosition
                // has not run since the previous call. One view that sees the shadow is enough, so
                // the loop stops there.
                bNeeded = m_bMoved || !m_bComputed;
                m_bMoved = false;
                break;
            }
        }
    }
    m_bRebuild = false;
    m_bComputed = false;
    // Only the boxes of shadows that need new receivers collect triangles in the coming pass.
    if (m_pCollision != nullptr && m_uColliderID != 0)
    {
        m_pCollision->EnableCollider(m_uColliderID, bNeeded);
    }
    if (!bNeeded)
    {
        return;
    }
    if (m_bShadow)
    {
        P3d vCentre(0, 0, 0);
        float fRadius = 0.0f;
        if (m_pCollision != nullptr)
        {
            m_pCollision->GetBoundingSphere(m_uCasterID, vCentre, fRadius);
        }
        // The sphere's radius is widened by a fifth to leave a margin around the silhouette: a
        // radius of 1 gives 1.2 and a decal square 2.4 wide.
        m_fObjectRadius = 1.2f * fRadius;
    }
    else
    {
        m_fObjectRadius = std::tan(m_sLightSettings.m_fConeAngle * 0.5f);
    }
    LC_ASSERT(m_fObjectRadius > 0.f);
    LC_ASSERT_AS(std::isfinite(m_fObjectRadius), "_finite(m_fObjectRadius)");
    if (m_pCollision != nullptr && m_uColliderID != 0)
    {
        // The box has the decal square's width across the light and the shadow's reach along it,
        // so it matches the volume that AddReceiverTriangle keeps.
        const P3d vLengths(2.0f * m_fObjectRadius, 2.0f * m_fObjectRadius, m_fRealShadowRadius);
        m_pCollision->UpdateBoxCollider(m_fCastedPosition, m_fCasterDirection, vLengths,
                                        m_uColliderID, false);
    }
    // Set last, once the radius and the box are up to date; SetCasterPosition builds the receivers
    // on this flag.
    m_bRebuild = true;
}

// Turns a world point into decal coordinates, all in units of the square's side. The origin is a
// corner of the square, so the casting point itself comes out at u = v = 0.5 and depth 0; one side
// further along the light the depth is 1.
P3d cShadow::Project(const P3d& rPoint) const
{
    const float fSide = 2.0f * m_fObjectRadius;
    const P3d d = rPoint - m_vOrigin;
    return P3d(-lcMaths::fDotProduct(d, m_vSide) / fSide, -lcMaths::fDotProduct(d, m_vUp) / fSide,
               lcMaths::fDotProduct(d, m_vForward) / fSide);
}

void cShadow::BuildReceivers()
{
    // The old triangles and bounds go first, so a caster that has left all receivers ends with no
    // vertices and is not drawn.
    m_uVertexCount = 0;
    ClearDecalBounds();
    LC_ASSERT_AS(lcMaths::fNorme(m_fCasterDirection) > 0.f,
                 "lcMaths::fNorme(m_fCasterDirection)>0.f");
    // The basis and the origin have to be set before the triangles are collected, as Project reads
    // them for each corner.
    lcMaths::BuildBasis(m_fCasterDirection, m_vForward, m_vUp, m_vSide);
    // The decal square, 2r wide, centred on the casting point across the light.
    m_vOrigin = m_fCastedPosition + (m_vSide + m_vUp) * m_fObjectRadius;
    if (m_sShadowSettings.m_iSpare == 1 && m_pCollision != nullptr && m_uColliderID != 0)
    {
        m_pCollision->CollectReceiverTriangles(m_uColliderID, *this);
    }
}

// Asks the buffer for room behind the vertices in use without counting them as used; false when
// there is no buffer or the limit would be passed.
bool cShadow::ReserveVertices(uint32_t uCount)
{
    if (m_pVertices == nullptr || m_uVertexCount + uCount > lgImmediate3D::k_MAX_VERTICES)
    {
        return false;
    }
    return m_pVertices->SetVertexCount(m_uVertexCount + uCount);
}

// Adds one triangle to the decal if it lies in the shadow's volume and faces the light. It either
// adds the whole visible part or, when rejected or out of room, leaves the count and bounds
// untouched.
void cShadow::AddReceiverTriangle(const P3d* pVertices, const P3d& rNormal)
{
    LC_ASSERT(m_fObjectRadius > 0.001f);
    if (m_pVertices == nullptr || !(m_fObjectRadius > 0.001f) ||
        m_uVertexCount + 3 > lgImmediate3D::k_MAX_VERTICES)
    {
        return;
    }
    P3d aUVW[3];
    // The shadow's reach in the depth units of Project: with a reach of 10 and an object radius of
    // 1 it is 5, the depth of a point 10 units down the light.
    const float g = 0.5f * m_fRealShadowRadius / m_fObjectRadius;
    uint32_t uBehind = 0, uBeyond = 0;
    for (uint32_t i = 0; i < 3; ++i)
    {
        aUVW[i] = Project(pVertices[i]);
        uBehind += aUVW[i].z < 0.0f ? 1 : 0;
        uBeyond += aUVW[i].z > g ? 1 : 0;
    }
    // Dropped only when all three corners lie on the same outer side; a large triangle with
    // corners before and beyond the volume may still cross it.
    if (uBehind == 3 || uBeyond == 3)
    {
        return;
    }
    // Only the faces turned towards the light receive.
    const bool bPositioned = m_sLightSettings.m_eLightShape != k_SHAPE_DIRECTIONAL;
    const P3d vCentroid = (pVertices[0] + pVertices[1] + pVertices[2]) * (1.0f / 3.0f);
    // Straight light from above gives -1 on a floor, which is kept, and 1 on a ceiling or 0 on a
    // wall, which are dropped. For a light with a position the vector is not normalised, so with a
    // unit normal the value is minus the light's height over the triangle's plane.
    const float fFacing = bPositioned
                              ? lcMaths::fDotProduct(vCentroid - m_fCasterPosition, rNormal)
                              : lcMaths::fDotProduct(m_fCasterDirection, rNormal);
    if (fFacing > -0.01f)
    {
        return;
    }
    float aU[3], aV[3];
    const bool bPerspective = bPositioned && m_sShadowSettings.m_iShadowStyle != 1;
    uint32_t uLeft = 0, uRight = 0, uTop = 0, uBottom = 0;
    for (uint32_t i = 0; i < 3; ++i)
    {
        aU[i] = aUVW[i].x;
        aV[i] = aUVW[i].y;
        if (bPerspective)
        {
            const float s = -aUVW[i].z * m_fObjectRadius / m_fLightDistance;
            const float fSign = Sign(aUVW[i].z - m_fLightDistance / (2.0f * m_fObjectRadius));
            aU[i] = (aU[i] + s) * fSign / (2.0f * s + 1.0f);
            aV[i] = (aV[i] + s) * fSign / (2.0f * s + 1.0f);
        }
        uLeft += aU[i] < 0.0f ? 1 : 0;
        uRight += aU[i] > 1.0f ? 1 : 0;
        uTop += aV[i] < 0.0f ? 1 : 0;
        uBottom += aV[i] > 1.0f ? 1 : 0;
    }
    // A cheap rejection for corners all past the same edge. A triangle can pass it and still miss
    // the square at a corner; the clipping below removes it.
    if (uLeft == 3 || uRight == 3 || uTop == 3 || uBottom == 3)
    {
        return;
    }
    // Just off the receiver, below any surface laid over it: a lift as high as the gap between
    // a road and the ground under it would show the ground's shadow through the road.
    const P3d vOffset = rNormal * k_DECAL_LIFT;
    sDecalCorner aCorners[9];
    for (uint32_t i = 0; i < 3; ++i)
    {
        const float fDepth = aUVW[i].z / g;
        // The fade falls with the square of the depth: a strength of 80 is 80 at the casting
        // point, 60 at half the reach and 0 at its end. Corners beyond the reach are held at 0 so
        // that the shade does not change sign.
        const float fShade = m_sShadowSettings.m_bFade
                                 ? m_sShadowSettings.m_fStrength *
                                       std::fmax(0.0f, 1.0f - fDepth * fDepth)
                                 : m_sShadowSettings.m_fStrength;
        aCorners[i] = {pVertices[i] + vOffset, {aU[i], aV[i]}, fShade};
    }
    // With parallel mapping u and v are affine across the triangle and the silhouette's target
    // is clamped with a clear border, so only the part of the triangle over the decal's square
    // shows: that part alone is drawn (a floor's long triangle would blend every pixel it
    // covers on screen) and bounds the decal, so that it is not kept when out of view.
    const uint32_t uCorners = bPerspective ? 3 : ClipToDecalSquare(aCorners, 3);
    if (uCorners < 3)
    {
        return;
    }
    // A polygon of n corners makes a fan of n - 2 triangles: 7 corners need 15 vertices. The room
    // is checked again here because the test at the top allowed for 3 only.
    const uint32_t uVertices = 3 * (uCorners - 2);
    if (m_uVertexCount + uVertices > lgImmediate3D::k_MAX_VERTICES ||
        !m_pVertices->SetVertexCount(m_uVertexCount + uVertices))
    {
        return;
    }
    for (uint32_t t = 0; t + 2 < uCorners; ++t)
    {
        const uint32_t auFan[3] = {0, t + 1, t + 2};
        for (uint32_t uCorner : auFan)
        {
            const sDecalCorner& r = aCorners[uCorner];
            const int32_t iShade = static_cast<int32_t>(r.m_fShade);
            m_pVertices->SetVertex(m_uVertexCount++, r.m_vAt, r.m_aUV[0], r.m_aUV[1], iShade,
                                   iShade, iShade, iShade);
        }
    }
    for (uint32_t i = 0; i < uCorners; ++i)
    {
        // The bounds take the corners left after clipping, lifted as they are drawn, so
        // IsDecalInView tests what really shows.
        const P3d& r = aCorners[i].m_vAt;
        m_vDecalMin = P3d(std::fmin(m_vDecalMin.x, r.x), std::fmin(m_vDecalMin.y, r.y),
                          std::fmin(m_vDecalMin.z, r.z));
        m_vDecalMax = P3d(std::fmax(m_vDecalMax.x, r.x), std::fmax(m_vDecalMax.y, r.y),
                          std::fmax(m_vDecalMax.z, r.z));
    }
}

void cShadow::Draw()
{
    if (!m_bDrawn || m_uVertexCount == 0 || m_pVertices == nullptr)
    {
        return;
    }
    // A lightening decal (negative strength) takes the flag; the shadow blend darkens by the
    // silhouette's alpha.
    const uint32_t uLighten = m_sShadowSettings.m_fStrength < 0.0f ? 1 : 0;
    if (m_bShadow)
    {
        // MakeSilhouette points both at the level it last chose; the blurred texture is preferred
        // because it is the one given the read copy.
        const lgRenderTexture* pTexture =
            m_pBlurredTexture != nullptr ? m_pBlurredTexture : m_pRenderTexture;
        if (pTexture != nullptr)
        {
            m_pVertices->RenderWithRenderTexture(m_uVertexCount, pTexture, uLighten,
                                                 k_BLEND_SHADOW);
        }
        return;
    }
    // When the shadow flag is clear the same receivers carry a projected picture instead of the
    // silhouette, and with no picture set nothing is drawn.
    if (m_pProjectedTexture != nullptr)
    {
        const uint32_t uMode =
            m_sLightSettings.m_eLightingMethod == E_LIGHTINGMETHOD_PROJECTIVE_PICTURE ? 2 : 1;
        m_pVertices->RenderWithTexture(m_uVertexCount, m_pProjectedTexture, uLighten, uMode);
    }
}
