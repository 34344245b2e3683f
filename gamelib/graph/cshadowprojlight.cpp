/*
 * Sets up, places and closes the shadow of a projective light on top of the shared shadow code.
 * Init fixes the settings, the vertex set, the picture and the reach; Update then asks the light
 * manager where the light is and derives the cast position from it. Close gives the picture back
 * to the cache before the common resources go.
 */
#include "cshadowprojlight.h"

#include <cmath>

#include "lcglobals.h"
#include "lcmaths.h"
#include "lglightmanager.h"
#include "lcstring.h"
#include "lgdevice.h"
#include "lgimmediate3d.h"
#include "lgresourcecache.h"

void cShadowProjLight::Init(int32_t iLightID, const sShadowSettings& rSettings,
                            const sLightSettings& rLight, const char* pPicture,
                            lgCollision* pCollision, lgDevice* pDevice, lgResourceCache* pCache,
                            lgLightManager* pLights)
{
    Reset(rSettings, pCollision, pDevice);
    m_iLightID = iLightID;
    m_bShadow = false;
    // Widened before the reach is computed below, so that the reach includes the extra 5 units.
    m_sShadowSettings.m_fZoneRadius += 5.0f;
    m_sLightSettings = rLight;
    m_fCasterDirection = P3d(0.0f, 0.0f, 1.0f);
    m_fMaxVisibleDistance = 300.0f;
    m_pCache = pCache;
    m_pLights = pLights;
    if (m_pCollision != nullptr)
    {
        m_pCollision->CreateBoxCollider(m_uColliderID, false);
    }
    m_pVertices = m_pDevice != nullptr ? m_pDevice->CreateImmediate3D(k_LIGHT_VERTICES) : nullptr;
    m_fLightDistance = 1.0f;
    LC_ASSERT_AS(m_sLightSettings.m_fConeAngle > 0.f, "m_sLightSettings.m_fConeAngle > 0.f");
    LC_ASSERT_AS(m_sLightSettings.m_fConeAngle < lcMaths::k_PI,
                 "m_sLightSettings.m_fConeAngle < k_PI");
    if (m_pCache != nullptr && pPicture != nullptr && pPicture[0] != '\0')
    {
        m_pProjectedTexture = m_pCache->GetTexture(lcStringAlloc(pPicture), 2, true);
    }
    // A directional light reaches the whole zone radius; another shape also stays one unit inside
    // its own radius. With a widened zone of 55 and a light radius of 40 the reach is 39.
    m_fRealShadowRadius = m_sLightSettings.m_eLightShape == k_SHAPE_DIRECTIONAL
                              ? m_sShadowSettings.m_fZoneRadius
                              : std::fmin(m_sShadowSettings.m_fZoneRadius,
                                          m_sLightSettings.m_fRadius - 1.0f);
    m_bInit = true;
}

void cShadowProjLight::Close()
{
    if (m_pProjectedTexture != nullptr && m_pCache != nullptr)
    {
        m_pCache->ReleaseTexture(m_pProjectedTexture);
    }
    m_pProjectedTexture = nullptr;
    ReleaseCommon();
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
}

void cShadowProjLight::Update(const P3d& rPosition)
{
    if (m_pLights != nullptr)
    {
        m_pLights->GetLightPlacement(m_iLightID, m_fCasterPosition, m_fCasterDirection);
    }
    // Needs the direction just fetched; without a light manager the previous one serves, (0, 0, 1)
    // after Init.
    m_fCastedPosition = rPosition + m_fCasterDirection;
}
