/*
 * Flies a mesh, a trail and a collision box as one group along a direction bent toward the target.
 * While the rocket lives, Steer moves the bonus matrix and shifts the three atoms sideways to draw
 * the corkscrew. Once it is dying, the first DyingStep swaps the flying parts for an explosion
 * mesh and sphere, and a step counter ends it. A null m_pMesh marks a rocket that had no launcher:
 * it never flies or explodes, but still counts down to dead.
 */
#include "cresidentcarbonusrocket.h"

#include <algorithm>
#include <cmath>

#include "catomicobject.h"
#include "cdatabank.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "sorder.h"

namespace
{
// A full turn takes 360 / 200 = 1.8 seconds.
constexpr float k_SPIN_RATE = 200.0f; // degrees per second
constexpr float k_WEAVE_MAX = 3.0f;   // corkscrew radius, units
constexpr uint32_t k_EXPLOSION_CATEGORY = 1u << 30;

const sCarBonusRocket& RocketData(const cEngines* pEngines)
{
    return pEngines->GetDataBank()->m_sCarBonusData.m_sCarBonusRocket;
}

// The same mask is used for what the atom collides with and for what it reports.
sCollisionObjectSettings ImmaterialSettings(uint32_t uReportFlags, uint32_t uBits)
{
    sCollisionObjectSettings s;
    s.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    s.m_uReportFlags = uReportFlags;
    s.m_uCategoryBits = k_EXPLOSION_CATEGORY;
    s.m_uCollideBits = uBits;
    s.m_uReportBits = uBits;
    return s;
}
} // namespace

cResidentCarBonusRocket::~cResidentCarBonusRocket()
{
    LC_ASSERT(m_bRocketInit == false, "close before destroy");
}

void cResidentCarBonusRocket::Init(cWorldControllers* pWorldControllers,
                                   cResidentController* pResidents, uint32_t uLauncherID,
                                   uint32_t uTargetID, int32_t ePlayer, float fSpin)
{
    if (m_bRocketInit)
    {
        Close();
    }
    m_bRocketInit = true;
    // The result is kept and tested later, so that the counters and the target are reset even
    // without a launcher. The record is read in that case too, which needs m_pEngines to be set by
    // InitBonus whatever it returns.
    const bool bLauncher = InitBonus(pWorldControllers, pResidents, uLauncherID, ePlayer, false);
    const sCarBonusRocket& r = RocketData(m_pEngines);
    m_uTargetID = uTargetID;
    m_uExplosionCounter = 0;
    m_uExplosionSphere = 0;
    // Whole steps, rounded down, and at least one: 0.5 s at a step of 0.02 s gives 25.
    m_uExplosionSteps = std::max<uint32_t>(1u, static_cast<uint32_t>(r.ExplosionTime / StepPeriod()));
    m_fSpin = fSpin;
    m_fWeave = 0.0f;
    if (!bLauncher)
    {
        return;
    }
    sCollisionObjectSettings sNone;
    m_pMesh = AddMeshOf(r.m_BonusMeshFileName.GetText(), r.m_bBonusMayHaveTransparency,
                        r.m_bBonusAnimate, sNone);
    m_pBox = NewAtomic(false, false);
    m_pBox->CreateCollisionBox(ImmaterialSettings(2, 7), P3d(0.0f, 0.0f, 0.0f), r.RocketLengths);
    lgMatrix mLaunch;
    GetLaunchMatrix(mLaunch);
    Place(mLaunch);
    // Without a target the path dips slightly: launched level along (0, 0, 1), the direction
    // becomes (0, -0.01, 1).
    m_fTargetDir = uTargetID == 0 ? mLaunch.GetRow(2) - mLaunch.GetRow(1) * 0.01f
                                  : mLaunch.GetRow(2);
    m_pTrail = NewAtomic(true, true);
    m_pTrail->CreateFXRay(P3d(0.0f, 0.0f, -2.0f));
    AddHitSound(r.m_sHitSound.GetText(), m_uHitSound);
}

void cResidentCarBonusRocket::Close()
{
    LC_ASSERT(m_bRocketInit, "init before close");
    m_bRocketInit = false;
    m_uTargetID = 0;
    // The atoms belong to the atom list, so the borrowed pointers are only cleared here.
    m_pMesh = m_pTrail = m_pBox = nullptr;
    CloseBonus();
}

uint32_t cResidentCarBonusRocket::GetBoxID() const
{
    return m_pBox != nullptr ? m_pBox->GetObjectID() : 0;
}

// Aims first, then flies one step, then places the atoms on the corkscrew around the flight path.
void cResidentCarBonusRocket::Steer()
{
    if (m_pMesh == nullptr)
    {
        return; // a rocket without a launcher never flew
    }
    const sCarBonusRocket& r = RocketData(m_pEngines);
    // When the target is gone Home is skipped, and the rocket flies on in the last direction it
    // had.
    const cResidentObject* pTarget = dynamic_cast<const cResidentObject*>(FindResident(m_uTargetID));
    if (pTarget != nullptr)
    {
        Home(pTarget->GetDisplayMatrix().GetPosition(), m_fTargetDir);
    }
    FlyStep(m_fTargetDir, r.Speed);
    const float fStep = static_cast<float>(StepPeriod());
    const float fAngle = m_fSpin * 0.017453292f;
    // Spin and weave are read before they advance, so the first step uses the spin given to Init
    // and a radius of 0, which puts the atoms on the flight path.
    const float fWeave = m_fWeave;
    m_fSpin += fStep * k_SPIN_RATE;
    // The radius grows in the negative direction, which only puts the atoms on the opposite side
    // of the angle. At a Speed of 100 it changes by 2 units per second and takes 1.5 s to reach
    // the limit.
    if (m_fWeave > -k_WEAVE_MAX)
    {
        m_fWeave -= fStep * (r.Speed / 50.0f);
    }
    // (weave, 0, 0) turned about z by the spin angle; the vertical part flattened.
    P3d p(fWeave * std::cos(fAngle), fWeave * std::sin(fAngle), 0.0f);
    // Makes the corkscrew almost flat: at a radius of 3 the atoms swing 3 units sideways but only
    // 3 * 0.1 / 3 = 0.1 up and down.
    p.y = p.y * 0.1f / 3.0f;
    for (cAtomicObject* pAtom : {m_pMesh, m_pTrail, m_pBox})
    {
        pAtom->m_mRelativePosition.SetPosition(p);
    }
    m_mMatrix.SetChanged(true);
    UpdateCollisionMatrix(0);
}

// With 25 explosion steps the first call starts the explosion and the 26th reports the rocket
// dead.
void cResidentCarBonusRocket::DyingStep()
{
    if (m_uExplosionCounter == 0 && m_pMesh != nullptr)
    {
        StartExplosion();
    }
    ++m_uExplosionCounter;
    if (m_uExplosionCounter > m_uExplosionSteps)
    {
        m_eLifeStatus = E_CARBONUS_STATUS_DEAD;
        LC_ASSERT(m_uExplosionSphere != 0 || m_pMesh == nullptr, "Start explosion first");
        if (m_uExplosionSphere != 0)
        {
            // The sphere is switched off along with the change to dead, so that it stops touching
            // cars.
            m_pEngines->GetCollision()->EnableObject(m_uExplosionSphere, false);
        }
    }
}

// The flying parts are disabled and hidden, not removed, so m_pMesh and m_pBox stay valid until
// Close.
void cResidentCarBonusRocket::StartExplosion()
{
    const sCarBonusRocket& r = RocketData(m_pEngines);
    m_pEngines->GetCollision()->EnableObject(m_pBox->GetObjectID(), false);
    m_pEngines->SetGraphObjectVisible(m_pMesh->GetObjectID(), false);
    sCollisionObjectSettings sNone;
    AddMeshOf(r.ExplosionMesh.GetText(), r.ExplosionMayHaveTransparency, r.ExplosionAnimate, sNone);
    // The index is that of the atom just added, so this call must directly follow the one that
    // adds it. The same holds for the sphere below.
    UpdateCollisionMatrix(GetAtomicCount() - 1);
    // Centred half a box length ahead of the rocket's origin, at its nose: a box 2 long gives z =
    // 1.
    cAtomicObject* pSphere = AddSphereAtomic(ImmaterialSettings(1, 6),
                                             P3d(0.0f, 0.0f, r.RocketLengths.z * 0.5f),
                                             r.ExplosionRadius);
    m_uExplosionSphere = pSphere->GetObjectID();
    m_mMatrix.SetChanged(true);
    UpdateCollisionMatrix(GetAtomicCount() - 1);
    UpdateAtomicMatrix(0);
    StartHitSound(m_uHitSound, r.ExplosionRadius);
}

// Gives the same id as GetBoxID, even after StartExplosion has disabled the box.
uint32_t cResidentCarBonusRocket::GetFlightBoxID() const
{
    return m_pBox != nullptr ? m_pBox->GetObjectID() : 0;
}
