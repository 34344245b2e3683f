/*
 * Sets a mesh and a static immaterial sphere behind the launcher and leaves them there. Init does
 * nearly all the work and no step moves the trap afterwards; Close must follow before the object
 * is destroyed or the assertion fires.
 */
#include "cresidentcarbonustrap.h"

#include "catomicobject.h"
#include "cdatabank.h"
#include "cengines.h"
#include "lcglobals.h"
#include "sorder.h"

cResidentCarBonusTrap::~cResidentCarBonusTrap()
{
    LC_ASSERT(m_bTrapInit == false, "close before destroy");
}

void cResidentCarBonusTrap::Init(cWorldControllers* pWorldControllers,
                                 cResidentController* pResidents, uint32_t uLauncherID,
                                 int32_t ePlayer)
{
    if (m_bTrapInit)
    {
        Close();
    }
    // Set even if InitBonus fails below, so that Close can be called in either case.
    m_bTrapInit = true;
    if (!InitBonus(pWorldControllers, pResidents, uLauncherID, ePlayer, true))
    {
        return;
    }
    const sCarBonusTrap& r = m_pEngines->GetDataBank()->m_sCarBonusData.m_sCarBonusTrap;
    sCollisionObjectSettings sNone;
    AddMeshOf(r.m_BonusMeshFileName.GetText(), r.m_bBonusMayHaveTransparency, r.m_bBonusAnimate,
              sNone);
    // An empty file name in the record means no particle mesh. The sound further down follows the
    // same rule.
    if (r.TrapParticleFile.GetText()[0] != 0)
    {
        AddMeshOf(r.TrapParticleFile.GetText(), false, false, sNone);
    }
    sCollisionObjectSettings s;
    s.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    s.m_uCategoryBits = (1u << 28) | (1u << 30);
    s.m_bStatic = true;
    // The sphere's centre comes from the record and need not be the trap's origin.
    m_uSphereID =
        AddSphereAtomic(s, r.TrapValidationCenter, r.TrapValidationRadius)->GetObjectID();
    const cResidentObject* pLauncher =
        dynamic_cast<const cResidentObject*>(FindResident(uLauncherID));
    lgMatrix m = pLauncher->GetDisplayMatrix();
    // Straight back along the launcher's own axis: a radius of 2 puts the trap's origin 7 units
    // behind it, so a larger sphere starts further away.
    m.Translate(P3d(0.0f, 0.0f, -5.0f - r.TrapValidationRadius), lgMatrix::k_TRANSLATE_LOCAL);
    Place(m);
    if (r.TrapSoundFile.GetText()[0] != 0)
    {
        AddLoopingSound(r.TrapSoundFile.GetText(), r.TrapSoundPosition, m_uSoundID);
    }
}

void cResidentCarBonusTrap::Close()
{
    LC_ASSERT(m_bTrapInit, "init before close");
    m_bTrapInit = false;
    m_uSphereID = 0;
    CloseBonus();
}

