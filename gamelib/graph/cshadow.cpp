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
    return f > 0.0f ? 1.0f : (f < 0.0f ? -1.0f : 0.0f);
}
} // namespace

cShadow::~cShadow()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
    if (m_bInit)
    {
        ReleaseCommon();
    }
}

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
}

void cShadow::Init(uint32_t uCasterID, const sShadowSettings& rSettings, lgCollision* pCollision,
                   lgDevice* pDevice)
{
    Reset(rSettings, pCollision, pDevice);
    m_uCasterID = uCasterID;
    m_bShadow = true;
    m_fMaxVisibleDistance = 250.0f;
    if (m_sShadowSettings.m_iSpare == 1 && m_pCollision != nullptr)
    {
        m_pCollision->CreateBoxCollider(m_uColliderID, false);
    }
    m_pVertices = m_pDevice != nullptr ? m_pDevice->CreateImmediate3D(k_CASTER_VERTICES) : nullptr;
    const int32_t iResolution = m_sShadowSettings.m_ShadowResolution;
    LC_ASSERT((iResolution >= 32) && (iResolution <= 512), "Resolution must be between 32 & 512");
    if (m_pDevice != nullptr && iResolution > 0)
    {
        const uint32_t uSize = static_cast<uint32_t>(iResolution);
        m_pRenderTexture = m_pDevice->CreateRenderTexture(uSize, uSize, k_RT_MULTISAMPLE);
        const int32_t iBlur = m_sShadowSettings.m_iBlurValue;
        if (iBlur > 0 && iBlur < 31 && (uSize >> iBlur) > 0)
        {
            m_pBlurredTexture =
                m_pDevice->CreateRenderTexture(uSize >> iBlur, uSize >> iBlur, k_RT_POSTEFFECT);
        }
    }
    m_bInit = true;
}

void cShadow::ReleaseCommon()
{
    LC_DELETE(m_pVertices);
    LC_DELETE(m_pRenderTexture);
    LC_DELETE(m_pBlurredTexture);
    if (m_uColliderID != 0 && m_pCollision != nullptr)
    {
        m_pCollision->DestroyCollider(m_uColliderID, false);
    }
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

void cShadow::Update(const P3d& rPosition)
{
    LC_ASSERT(m_bShadow, "m_bShadow");
    P3d vCentre(0, 0, 0);
    float fRadius = 0.0f;
    if (m_pCollision != nullptr)
    {
        m_pCollision->GetBoundingSphere(m_uCasterID, vCentre, fRadius);
    }
    m_fCastedPosition = rPosition + vCentre;
    LC_ASSERT(std::isfinite(m_fCastedPosition.x), "_finite(m_fCastedPosition.x)");
    LC_ASSERT(std::isfinite(m_fCastedPosition.y), "_finite(m_fCastedPosition.y)");
    LC_ASSERT(std::isfinite(m_fCastedPosition.z), "_finite(m_fCastedPosition.z)");
    const int32_t eShape = m_sLightSettings.m_eLightShape;
    if (eShape == k_SHAPE_DIRECTIONAL)
    {
        m_fCasterPosition = m_fCastedPosition - m_fCasterDirection;
        m_fLightDistance = 1.0f;
        m_fRealShadowRadius = m_sShadowSettings.m_fZoneRadius;
    }
    else if (eShape == 2 || eShape == 3 || eShape == 4) // point, spot, soft spot
    {
        m_fCasterDirection = m_fCastedPosition - m_fCasterPosition;
        m_fLightDistance = lcMaths::fNorme(m_fCasterDirection);
        if (m_fLightDistance > 0.0f)
        {
            m_fCasterDirection = m_fCasterDirection * (1.0f / m_fLightDistance);
        }
        // A caster flying beyond the light's reach casts nothing from it (UpdateCasting).
        m_fRealShadowRadius =
            std::fmax(0.0f, std::fmin(m_sShadowSettings.m_fZoneRadius,
                                      m_sLightSettings.m_fRadius - m_fLightDistance));
    }
    else
    {
        LC_ERROR("incompatible light for casting shadow");
    }
}

void cShadow::SetLight(const P3d& rLightPosition, const P3d& rLightDirection,
                       const sLightSettings& rLight)
{
    LC_ASSERT(m_bShadow, "m_bShadow");
    m_fCasterPosition = rLightPosition;
    LC_ASSERT(std::isfinite(m_fCasterPosition.x), "_finite(m_fCasterPosition.x)");
    LC_ASSERT(std::isfinite(m_fCasterPosition.y), "_finite(m_fCasterPosition.y)");
    LC_ASSERT(std::isfinite(m_fCasterPosition.z), "_finite(m_fCasterPosition.z)");
    // A directional light keeps the direction the shadow had.
    if (rLight.m_eLightShape != k_SHAPE_DIRECTIONAL || lcMaths::fNorme(m_fCasterDirection) == 0.0f)
    {
        m_fCasterDirection = rLightDirection;
    }
    m_sLightSettings = rLight;
}

void cShadow::SetCasterPosition(const P3d& rPosition)
{
    Update(rPosition);
    m_bDrawn = m_bInView;
    m_bComputed = true;
    if (rPosition.x != m_vLastCasterPosition.x || rPosition.y != m_vLastCasterPosition.y ||
        rPosition.z != m_vLastCasterPosition.z)
    {
        m_vLastCasterPosition = rPosition;
        m_bMoved = true;
    }
    if (m_bShadow && m_pRenderTexture != nullptr && m_pCasterObject != nullptr)
    {
        m_pRenderTexture->RenderObject(*m_pCasterObject, m_fCasterDirection);
        if (m_pBlurredTexture != nullptr)
        {
            m_pBlurredTexture->RenderPostEffect(*m_pRenderTexture, k_POSTEFFECT_BLUR);
        }
    }
    if (m_bRebuild)
    {
        BuildReceivers();
    }
}

void cShadow::UpdateCasting(uint32_t uViews)
{
    bool bNeeded = false;
    m_bInView = false;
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
        m_fObjectRadius = 1.2f * fRadius;
    }
    else
    {
        m_fObjectRadius = std::tan(m_sLightSettings.m_fConeAngle * 0.5f);
    }
    LC_ASSERT(m_fObjectRadius > 0.f, "m_fObjectRadius > 0.f");
    LC_ASSERT(std::isfinite(m_fObjectRadius), "_finite(m_fObjectRadius)");
    if (m_pCollision != nullptr && m_uColliderID != 0)
    {
        const P3d vLengths(2.0f * m_fObjectRadius, 2.0f * m_fObjectRadius, m_fRealShadowRadius);
        m_pCollision->UpdateBoxCollider(m_fCastedPosition, m_fCasterDirection, vLengths,
                                        m_uColliderID, false);
    }
    m_bRebuild = true;
}

P3d cShadow::Project(const P3d& rPoint) const
{
    const float fSide = 2.0f * m_fObjectRadius;
    const P3d d = rPoint - m_vOrigin;
    return P3d(-lcMaths::fDotProduct(d, m_vSide) / fSide, -lcMaths::fDotProduct(d, m_vUp) / fSide,
               lcMaths::fDotProduct(d, m_vForward) / fSide);
}

void cShadow::BuildReceivers()
{
    m_uVertexCount = 0;
    LC_ASSERT(lcMaths::fNorme(m_fCasterDirection) > 0.f, "lcMaths::fNorme(m_fCasterDirection)>0.f");
    lcMaths::BuildBasis(m_fCasterDirection, m_vForward, m_vUp, m_vSide);
    // The decal square, 2r wide, centred on the casting point across the light.
    m_vOrigin = m_fCastedPosition + (m_vSide + m_vUp) * m_fObjectRadius;
    if (m_sShadowSettings.m_iSpare == 1 && m_pCollision != nullptr && m_uColliderID != 0)
    {
        m_pCollision->CollectReceiverTriangles(m_uColliderID, *this);
    }
}

bool cShadow::ReserveVertices(uint32_t uCount)
{
    if (m_pVertices == nullptr || m_uVertexCount + uCount > lgImmediate3D::k_MAX_VERTICES)
    {
        return false;
    }
    return m_pVertices->SetVertexCount(m_uVertexCount + uCount);
}

void cShadow::AddReceiverTriangle(const P3d* pVertices, const P3d& rNormal)
{
    LC_ASSERT(m_fObjectRadius > 0.001f, "m_fObjectRadius > 0.001f");
    if (m_pVertices == nullptr || !(m_fObjectRadius > 0.001f) ||
        m_uVertexCount + 3 > lgImmediate3D::k_MAX_VERTICES)
    {
        return;
    }
    P3d aUVW[3];
    const float g = 0.5f * m_fRealShadowRadius / m_fObjectRadius;
    uint32_t uBehind = 0, uBeyond = 0;
    for (uint32_t i = 0; i < 3; ++i)
    {
        aUVW[i] = Project(pVertices[i]);
        uBehind += aUVW[i].z < 0.0f ? 1 : 0;
        uBeyond += aUVW[i].z > g ? 1 : 0;
    }
    if (uBehind == 3 || uBeyond == 3)
    {
        return;
    }
    // Only the faces turned towards the light receive.
    const bool bPositioned = m_sLightSettings.m_eLightShape != k_SHAPE_DIRECTIONAL;
    const P3d vCentroid = (pVertices[0] + pVertices[1] + pVertices[2]) * (1.0f / 3.0f);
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
    if (uLeft == 3 || uRight == 3 || uTop == 3 || uBottom == 3)
    {
        return;
    }
    // Just off the receiver, below any surface laid over it: a lift as high as the gap between
    // a road and the ground under it would show the ground's shadow through the road.
    const P3d vOffset = rNormal * k_DECAL_LIFT;
    for (uint32_t i = 0; i < 3; ++i)
    {
        const float fDepth = aUVW[i].z / g;
        const float fShade = m_sShadowSettings.m_bFade
                                 ? m_sShadowSettings.m_fStrength *
                                       std::fmax(0.0f, 1.0f - fDepth * fDepth)
                                 : m_sShadowSettings.m_fStrength;
        const int32_t iShade = static_cast<int32_t>(fShade);
        m_pVertices->SetVertex(m_uVertexCount + i, pVertices[i] + vOffset, aU[i], aV[i], iShade,
                               iShade, iShade, iShade);
    }
    m_uVertexCount += 3;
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
        const lgRenderTexture* pTexture =
            m_pBlurredTexture != nullptr ? m_pBlurredTexture : m_pRenderTexture;
        if (pTexture != nullptr)
        {
            m_pVertices->RenderWithRenderTexture(m_uVertexCount, pTexture, uLighten,
                                                 k_BLEND_SHADOW);
        }
        return;
    }
    if (m_pProjectedTexture != nullptr)
    {
        const uint32_t uMode =
            m_sLightSettings.m_eLightingMethod == E_LIGHTINGMETHOD_PROJECTIVE_PICTURE ? 2 : 1;
        m_pVertices->RenderWithTexture(m_uVertexCount, m_pProjectedTexture, uLighten, uMode);
    }
}
