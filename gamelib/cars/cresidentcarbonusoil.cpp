#include "cresidentcarbonusoil.h"

#include <cmath>

#include "catomicobject.h"
#include "cdatabank.h"
#include "cengines.h"
#include "lcglobals.h"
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
    if (!InitBonus(pWorldControllers, pResidents, uLauncherID, ePlayer, true))
    {
        return;
    }
    const sCarBonusOil& r = m_pEngines->GetDataBank()->m_sCarBonusData.m_sCarBonusOil;
    const cResidentObject* pLauncher = dynamic_cast<const cResidentObject*>(FindResident(uLauncherID));
    lgMatrix m = pLauncher->GetDisplayMatrix();
    m.Translate(P3d(0.0f, 4.0f, -5.0f - r.EffectRadius), lgMatrix::k_TRANSLATE_LOCAL);
    m_uLightID = m_pEngines->GetLightIDs().GetID();
    m_vLightPosition = m.GetPosition();
    m_vLightDirection = m.GetRow(1) * -1.0f;
    sCollisionObjectSettings s;
    s.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    s.m_uCategoryBits = 1u << 30;
    s.m_bStatic = true;
    m_uSphereID = AddSphereAtomic(s, P3d(0.0f, 0.0f, 0.0f), r.EffectRadius)->GetObjectID();
    Place(m);
}

void cResidentCarBonusOil::Close()
{
    LC_ASSERT(m_bOilInit, "init before close");
    m_bOilInit = false;
    if (m_uLightID != 0)
    {
        m_pEngines->GetLightIDs().ReleaseID(m_uLightID);
        m_uLightID = 0;
    }
    m_uSphereID = 0;
    CloseBonus();
}

void cResidentCarBonusOil::PreInterpolate()
{
    const P3d p = m_mMatrix.GetPosition();
    LC_ASSERT(std::isfinite(p.x), "_finite(m_mLoopPosition.GetPos().x)");
    LC_ASSERT(std::isfinite(p.y), "_finite(m_mLoopPosition.GetPos().y)");
    LC_ASSERT(std::isfinite(p.z), "_finite(m_mLoopPosition.GetPos().z)");
    m_vLightPosition = p;
}

void cResidentCarBonusOil::DyingStep()
{
    if (++m_uDyingCounter > m_uDyingLimit)
    {
        m_eLifeStatus = E_CARBONUS_STATUS_DEAD;
        m_uDyingCounter = 0;
    }
}
