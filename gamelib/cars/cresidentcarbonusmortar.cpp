/*
 * Runs a mortar strike, which has no flying shell: it marks a target car and later explodes on it.
 * Target orders move the marker from car to car while the bonus lives. The first dying step notes
 * the time and places the explosion mesh and a sensor sphere at the target, and when the explosion
 * time is over the sphere is disabled and the bonus is dead. Without a target, or with the
 * launcher as target, the same time passes with no explosion.
 */
#include "cresidentcarbonusmortar.h"

#include "catomicobject.h"
#include "cdatabank.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "cresidentcar.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "sorder.h"

namespace
{
const sCarBonusMortar& MortarData(const cEngines* pEngines)
{
    return pEngines->GetDataBank()->m_sCarBonusData.m_sCarBonusMortar;
}
} // namespace

cResidentCarBonusMortar::~cResidentCarBonusMortar()
{
    LC_ASSERT(m_bMortarInit == false, "close before destroy");
}

void cResidentCarBonusMortar::Init(cWorldControllers* pWorldControllers,
                                   cResidentController* pResidents, uint32_t uLauncherID,
                                   int32_t ePlayer)
{
    if (m_bMortarInit)
    {
        Close();
    }
    m_bMortarInit = true;
    // Reset before InitBonus, so that the early return without a launcher still leaves the members
    // in a known state.
    m_uTargetID = 0;
    m_uExplosionSphere = 0;
    // Any time below 0 means that dying has not begun; DyingStep tests for that.
    m_tDyingStart = k_LOWEST_TIME;
    m_bExploded = false;
    if (!InitBonus(pWorldControllers, pResidents, uLauncherID, ePlayer, false))
    {
        return;
    }
    lgMatrix mLaunch;
    GetLaunchMatrix(mLaunch);
    Place(mLaunch);
    AddHitSound(MortarData(m_pEngines).m_sHitSound.GetText(), m_uHitSound);
}

void cResidentCarBonusMortar::Close()
{
    LC_ASSERT(m_bMortarInit, "init before close");
    m_bMortarInit = false;
    // The marker belongs to the target car and would stay visible after the mortar is gone. It is
    // hidden before the target ID is cleared, as the ID is needed to find the car.
    ShowMarker(m_uTargetID, false);
    m_uTargetID = 0;
    CloseBonus();
}

void cResidentCarBonusMortar::ShowMarker(uint32_t uCarID, bool bVisible) const
{
    // The launcher's own car gets no marker, but a request to hide one still goes through.
    if (uCarID == m_uLauncherID && bVisible)
    {
        return;
    }
    // Gives null both for an unknown ID and for a resident that isn't a car, so a target of 0 or
    // one that has left needs no special case.
    if (cResidentCar* pCar = dynamic_cast<cResidentCar*>(FindResident(uCarID)))
    {
        pCar->ShowMortarTarget(bVisible);
    }
}

void cResidentCarBonusMortar::SetTarget(uint32_t uTargetID)
{
    if (uTargetID == m_uTargetID)
    {
        return;
    }
    // The old marker goes before the ID is overwritten, so at most one car is marked by this
    // mortar at a time.
    ShowMarker(m_uTargetID, false);
    m_uTargetID = uTargetID;
    ShowMarker(m_uTargetID, true);
}

bool cResidentCarBonusMortar::ProcessOwnOrder(const sOrder* pOrder)
{
    if (pOrder->GetType() != sOrderBonusTarget::k_TYPE)
    {
        return false;
    }
    if (const sOrderBonusTarget* pTarget = OrderAs<sOrderBonusTarget>(pOrder))
    {
        SetTarget(pTarget->m_uTargetCarID);
    }
    // The order counts as handled even when its content could not be read, because its type
    // belongs to the mortar.
    return true;
}

void cResidentCarBonusMortar::DyingStep()
{
    if (m_tDyingStart < 0.0)
    {
        m_tDyingStart = Now();
        if (m_uTargetID != 0 && m_uTargetID != m_uLauncherID)
        {
            StartExplosion();
        }
        return;
    }
    // Measured by time and not in steps, from the first dying step.
    if (Now() - m_tDyingStart <= MortarData(m_pEngines).ExplosionTime)
    {
        return;
    }
    m_eLifeStatus = E_CARBONUS_STATUS_DEAD;
    // True only if StartExplosion found its target, so a strike without an explosion has no sphere
    // to disable.
    if (m_bExploded)
    {
        m_bExploded = false;
        LC_ASSERT(m_uExplosionSphere != 0, "Start explosion first");
        if (m_uExplosionSphere != 0)
        {
            m_pEngines->GetCollision()->EnableObject(m_uExplosionSphere, false);
        }
    }
}

// A target that left the world since order 108 gives no explosion: there is nothing to place it.
void cResidentCarBonusMortar::StartExplosion()
{
    const cResidentCar* pTarget = dynamic_cast<const cResidentCar*>(FindResident(m_uTargetID));
    if (pTarget == nullptr)
    {
        return;
    }
    m_bExploded = true;
    const sCarBonusMortar& r = MortarData(m_pEngines);
    sCollisionObjectSettings sNone;
    cAtomicObject* pMesh =
        AddMeshOf(r.ExplosionMesh.GetText(), r.ExplosionMayHaveTransparency, r.ExplosionAnimate,
                  sNone);
    lgMatrix mTurn;
    // A quarter turn about the x axis: the mesh's y axis points along the car's z and its z axis
    // points down. The position then lifts it by 1.
    mTurn.SetRow(1, P3d(0.0f, 0.0f, 1.0f));
    mTurn.SetRow(2, P3d(0.0f, -1.0f, 0.0f));
    mTurn.SetPosition(P3d(0.0f, 1.0f, 0.0f));
    pMesh->m_mRelativePosition = mTurn;
    sCollisionObjectSettings s;
    s.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    s.m_uReportFlags = 1;
    s.m_uCategoryBits = 1u << 30;
    // 6 is 2 | 4, so unlike the freeze ray's 7 it leaves out category 1.
    s.m_uCollideBits = s.m_uReportBits = 6;
    m_uExplosionSphere =
        AddSphereAtomic(s, P3d(0.0f, -1.0f, 0.0f), r.ExplosionRadius)->GetObjectID();
    // Comes after both atoms are added, so that the mesh and the sphere are placed at the target
    // together.
    Place(pTarget->GetMatrix());
    ShowMarker(m_uTargetID, false);
    // The blast radius is passed where the freeze ray gives its fixed minimum distance, so a
    // larger explosion carries further.
    StartHitSound(m_uHitSound, r.ExplosionRadius);
}
