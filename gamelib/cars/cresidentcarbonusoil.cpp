/*
 * Lays a slick behind the launcher out of two independent parts: a static immaterial sphere that
 * can be touched, and a black light that projects the picture. Init creates both and
 * PreInterpolate keeps the light above the slick's current position. The light id ties the light,
 * its projectors and its shadow caster together, and 0 means there is no light. Close has to
 * remove everything under that id before giving it back.
 */
#include "cresidentcarbonusoil.h"

#include <cmath>

#include "catomicobject.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cshadowmanager.h"
#include "cshadowprojlight.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lglightmanager.h"
#include "sorder.h"

cResidentCarBonusOil::~cResidentCarBonusOil()
{
    LC_ASSERT(m_bOilInit == false, "close before destroy");
}

void cResidentCarBonusOil::Init(cWorldControllers* pWorldControllers,
                                cResidentController* pResidents, uint32_t uLauncherID,
                                int32_t ePlayer)
{
    if (m_bOilInit)
    {
        Close();
    }
    m_bOilInit = true;
    m_uDyingCounter = 0;
    m_uDyingLimit = k_DYING_STEPS;
    // Returning here leaves the light id at 0, so PreInterpolate and Close skip their light work.
    if (!InitBonus(pWorldControllers, pResidents, uLauncherID, ePlayer, true))
    {
        return;
    }
    const sCarBonusOil& r = m_pEngines->GetDataBank()->m_sCarBonusData.m_sCarBonusOil;
    // The launcher is cast because the drop point comes from its display matrix.
    const cResidentObject* pLauncher = dynamic_cast<const cResidentObject*>(FindResident(uLauncherID));
    lgMatrix m = pLauncher->GetDisplayMatrix();
    // Moves along the launcher's own axes. An EffectRadius of 3 gives 4 up and 8 back, which keeps
    // the near edge of the slick 5 units behind the launcher's origin whatever the radius.
    m.Translate(P3d(0.0f, 4.0f, -5.0f - r.EffectRadius), lgMatrix::k_TRANSLATE_LOCAL);
    m_uLightID = m_pEngines->GetLightIDs().GetID();
    m_vLightPosition = m.GetPosition();
    // The launcher's up axis reversed, so on a slope the light shines along the car's own down
    // direction. It is kept from here on; only the position is updated later.
    m_vLightDirection = m.GetRow(1) * -1.0f;
    // A dark light whose projector lays the slick's picture on the road below it. Without a
    // render device (servers, tests) the slick has no light.
    sLightSettings sLight;
    sLight.m_fConeAngle = 2.75f;
    sLight.m_fRadius = 10.0f;
    sLight.m_uColor = sLight.m_uSpecularColor = 0xff000000u;
    sLight.m_eLightShape = E_LIGHTSHAPE_DIRECTIONAL;
    sLight.m_eLightingMethod = E_LIGHTINGMETHOD_PROJECTIVE_PICTURE;
    // The picture's file name is passed in this slot, whatever the field is called.
    sLight.m_asUnused[1].AssignText(r.m_BonusMeshFileName.GetText());
    if (g_pLightManager != nullptr)
    {
        g_pLightManager->AddLight(static_cast<int32_t>(m_uLightID), sLight);
        // Needs the light to be registered already, hence the call after AddLight.
        PlaceLight();
    }
    // The shadow manager can exist without being initialised, so both conditions are tested.
    if (g_pShadowManager != nullptr && g_pShadowManager->IsInit())
    {
        g_pShadowManager->AddProjLight(static_cast<int32_t>(m_uLightID), sLight,
                                       r.m_BonusMeshFileName.GetText());
    }
    sCollisionObjectSettings s;
    s.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    s.m_uCategoryBits = 1u << 30;
    s.m_bStatic = true;
    m_uSphereID = AddSphereAtomic(s, P3d(0.0f, 0.0f, 0.0f), r.EffectRadius)->GetObjectID();
    Place(m);
}

// The light and its projectors go before the id is released, because a released id could be handed
// out again while they still used it.
void cResidentCarBonusOil::Close()
{
    LC_ASSERT(m_bOilInit, "init before close");
    m_bOilInit = false;
    if (m_uLightID != 0)
    {
        RemoveLight();
        m_pEngines->GetLightIDs().ReleaseID(m_uLightID);
        m_uLightID = 0;
    }
    m_uSphereID = 0;
    CloseBonus();
}

void cResidentCarBonusOil::PlaceLight()
{
    if (g_pLightManager != nullptr && m_uLightID != 0)
    {
        g_pLightManager->SetLightPlacement(static_cast<int32_t>(m_uLightID), m_vLightPosition,
                                           m_vLightDirection);
    }
}

// The light's projectors, last first, then the light.
void cResidentCarBonusOil::RemoveLight()
{
    const int32_t iLight = static_cast<int32_t>(m_uLightID);
    if (g_pShadowManager != nullptr)
    {
        // The lookup gives one projector at a time and is repeated until none is left.
        for (cShadowProjLight* pShadow = g_pShadowManager->FindLightShadow(iLight);
             pShadow != nullptr; pShadow = g_pShadowManager->FindLightShadow(iLight))
        {
            // Taken out of the manager before it is closed and deleted, otherwise the next lookup
            // would find the same projector again and the loop would work on freed memory.
            g_pShadowManager->RemoveShadow(pShadow);
            pShadow->Close();
            LC_DELETE(pShadow);
        }
    }
    if (g_pLightManager != nullptr)
    {
        g_pLightManager->RemoveLight(iLight);
    }
}

void cResidentCarBonusOil::PreInterpolate()
{
    const P3d p = m_mMatrix.GetPosition();
    LC_ASSERT(std::isfinite(p.x), "_finite(m_mLoopPosition.GetPos().x)");
    LC_ASSERT(std::isfinite(p.y), "_finite(m_mLoopPosition.GetPos().y)");
    LC_ASSERT(std::isfinite(p.z), "_finite(m_mLoopPosition.GetPos().z)");
    m_vLightPosition = p;
    PlaceLight();
    // The projector lays the slick's picture only once it is told where the slick lies.
    if (m_uLightID != 0 && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
    {
        // Reached only with three finite coordinates, so the shadow caster keeps its last position
        // when the matrix holds a NaN or an infinity.
        m_pEngines->SetShadowCasterPosition(static_cast<int32_t>(m_uLightID), p);
    }
}

void cResidentCarBonusOil::DyingStep()
{
    // Counts before comparing: with a limit of 100 the bonus stays dying for 100 calls and is dead
    // on the 101st.
    if (++m_uDyingCounter > m_uDyingLimit)
    {
        m_eLifeStatus = E_CARBONUS_STATUS_DEAD;
        m_uDyingCounter = 0;
    }
}
