/*
 * Flies a freeze ray from its launcher towards a target car and plays its impact. Init places a
 * mesh and a sensor sphere at the launch matrix, and while the bonus lives each step bends the
 * direction towards the target and moves both along it. Once the bonus is dying, the first step
 * swaps the flying mesh for the impact mesh and later steps count until it is dead. Without a
 * launcher no mesh is made, and the steps then only keep the count.
 */
#include "cresidentcarbonusfreeze.h"

#include <algorithm>

#include "catomicobject.h"
#include "cdatabank.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "lcglobals.h"
#include "sorder.h"

namespace
{
constexpr float k_AIM_HEIGHT = 2.7f;       // times "RayRadius" above the target
constexpr float k_IMPACT_MIN_DISTANCE = 15.0f;

const sCarBonusFreeze& FreezeData(const cEngines* pEngines)
{
    return pEngines->GetDataBank()->m_sCarBonusData.m_sCarBonusFreeze;
}
} // namespace

cResidentCarBonusFreeze::~cResidentCarBonusFreeze()
{
    LC_ASSERT(m_bFreezeInit == false, "close before destroy");
}

void cResidentCarBonusFreeze::Init(cWorldControllers* pWorldControllers,
                                   cResidentController* pResidents, uint32_t uLauncherID,
                                   uint32_t uTargetID, int32_t ePlayer)
{
    // A second Init closes the earlier run first, so that its objects are not left behind.
    if (m_bFreezeInit)
    {
        Close();
    }
    m_bFreezeInit = true;
    const bool bLauncher = InitBonus(pWorldControllers, pResidents, uLauncherID, ePlayer, false);
    const sCarBonusFreeze& r = FreezeData(m_pEngines);
    m_uTargetID = uTargetID;
    m_uImpactCounter = 0;
    // At least one step, so a very short impact still shows: 1.0 s at a period of 0.03 s gives 33,
    // while 0.01 s gives 1.
    m_uImpactSteps = std::max<uint32_t>(1u, static_cast<uint32_t>(r.ImpactTime / StepPeriod()));
    if (!bLauncher)
    {
        return;
    }
    sCollisionObjectSettings sNone;
    m_pMesh = AddMeshOf(r.m_BonusMeshFileName.GetText(), r.m_bBonusMayHaveTransparency,
                        r.m_bBonusAnimate, sNone);
    sCollisionObjectSettings s;
    s.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    s.m_uReportFlags = 2;
    s.m_uCategoryBits = 1u << 30;
    s.m_uCollideBits = s.m_uReportBits = 7;
    m_pRay = AddSphereAtomic(s, P3d(0.0f, 0.0f, 0.0f), r.RayRadius);
    lgMatrix mLaunch;
    GetLaunchMatrix(mLaunch);
    Place(mLaunch);
    // Without a target the shot is tilted slightly down, by 1 unit for every 100 forward, so that
    // it doesn't fly level for ever.
    m_fTargetDir = uTargetID == 0 ? mLaunch.GetRow(2) - mLaunch.GetRow(1) * 0.01f
                                  : mLaunch.GetRow(2);
    AddHitSound(r.m_sHitSound.GetText(), m_uHitSound);
}

void cResidentCarBonusFreeze::Close()
{
    LC_ASSERT(m_bFreezeInit, "init before close");
    m_bFreezeInit = false;
    m_uTargetID = 0;
    // The pointers are just dropped, because the atom list owns the atoms.
    m_pMesh = m_pRay = nullptr;
    CloseBonus();
}

uint32_t cResidentCarBonusFreeze::GetRaySphere() const
{
    return m_pRay != nullptr ? m_pRay->GetObjectID() : 0;
}

void cResidentCarBonusFreeze::DyingStep()
{
    if (m_uImpactCounter == 0 && m_pMesh != nullptr)
    {
        StartImpact();
    }
    // With 33 impact steps the bonus is dead on the 34th dying step.
    if (++m_uImpactCounter > m_uImpactSteps)
    {
        m_eLifeStatus = E_CARBONUS_STATUS_DEAD;
    }
}

void cResidentCarBonusFreeze::Steer()
{
    if (m_pMesh == nullptr)
    {
        return;
    }
    const sCarBonusFreeze& r = FreezeData(m_pEngines);
    // If the target has left the world, the ray flies on in its last direction.
    if (const cResident* pTarget = FindResident(m_uTargetID))
    {
        // The aim point is fixed in the target's own frame: a ray radius of 0.5 aims 1.35 above
        // its origin, and the point tilts with the car.
        Home(pTarget->GetMatrix().TransformCoord(P3d(0.0f, k_AIM_HEIGHT * r.RayRadius, 0.0f)),
             m_fTargetDir);
    }
    FlyStep(m_fTargetDir, r.Speed);
    m_mMatrix.SetChanged(true);
    UpdateCollisionMatrix(0);
}

void cResidentCarBonusFreeze::StartImpact()
{
    const sCarBonusFreeze& r = FreezeData(m_pEngines);
    // Switched off first, so the ray reports no further contacts while the impact shows.
    m_pEngines->GetCollision()->EnableObject(m_pRay->GetObjectID(), false);
    m_pEngines->SetGraphObjectVisible(m_pMesh->GetObjectID(), false);
    sCollisionObjectSettings sNone;
    AddMeshOf(r.ImpactMesh.GetText(), r.ImpactMayHaveTransparency, r.ImpactAnimate, sNone);
    m_mMatrix.SetChanged(true);
    // Addresses the impact mesh as the last atom, so this must come right after AddMeshOf.
    UpdateCollisionMatrix(GetAtomicCount() - 1);
    m_mDisplay.SetChanged(true);
    UpdateAtomicMatrix(0);
    StartHitSound(m_uHitSound, k_IMPACT_MIN_DISTANCE);
}
