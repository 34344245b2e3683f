// The bonuses of cResidentCar: its inventory and bonus meshes, the launch side effects, the hit
// effects and the per-step timers that run and end them.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "catomiccarbonus.h"
#include "catomicobject.h"
#include "cdatabank.h"
#include "cengineodecollision.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "carviewedsound.h"
#include "cresidentcar.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lcmemorymanager.h"
#include "lgobject.h"
#include "sorder.h"

namespace
{
constexpr int32_t k_ROCKET = E_CARBONUS_TYPE::E_CARBONUS_TYPE_ROCKET;
constexpr int32_t k_OIL = E_CARBONUS_TYPE::E_CARBONUS_TYPE_OIL;
constexpr int32_t k_BOOST = E_CARBONUS_TYPE::E_CARBONUS_TYPE_BOOST;
constexpr int32_t k_REFILL = E_CARBONUS_TYPE::E_CARBONUS_TYPE_REFILL;
constexpr int32_t k_EMP = E_CARBONUS_TYPE::E_CARBONUS_TYPE_EMP;
constexpr int32_t k_TRAP = E_CARBONUS_TYPE::E_CARBONUS_TYPE_TRAP;
constexpr int32_t k_SHIELD = E_CARBONUS_TYPE::E_CARBONUS_TYPE_SHIELD;
constexpr int32_t k_FREEZE = E_CARBONUS_TYPE::E_CARBONUS_TYPE_FREEZE;
constexpr int32_t k_TIMEWARP = E_CARBONUS_TYPE::E_CARBONUS_TYPE_TIMEWARP;
constexpr int32_t k_FLASH = E_CARBONUS_TYPE::E_CARBONUS_TYPE_FLASH;
// Doubles as the number of usable types and as the "nothing selected" value, so loops run e <
// k_NONE and a type is in range when 0 <= e < k_NONE.
constexpr int32_t k_NONE = E_CARBONUS_TYPE::E_CARBONUS_TYPE_NONE;

// A frozen car is a block of ice: its chassis shapes grow to these sizes.
constexpr float k_FROZEN_RADIUS = 2.35f, k_FROZEN_LENGTH = 3.3f;
// The frozen capsule matches the frozen box: the radius is half the width (4.7 / 2 = 2.35) and the
// length is depth minus width (8.0 - 4.7 = 3.3), the same rule EndFreeze applies to the normal
// body. Change these four together.
constexpr float k_FROZEN_WIDTH = 4.7f, k_FROZEN_DEPTH = 8.0f;
constexpr float k_FROZEN_SLIP = 0.01f;
constexpr float k_OIL_MIN_SPEED = 5.0f;
constexpr float k_ROOF_CLEARANCE = 0.5f; // above the body box: clear of a rocket's half height

// An ID of 0 stands for "no object" here, so callers can test the ID instead of the pointer.
uint32_t ObjectOf(const cAtomicObject* pAtom)
{
    return pAtom != nullptr ? pAtom->GetObjectID() : 0;
}
} // namespace

// The division is truncated: 1.0 s at a step of 0.03 s gives 33, not 33.3. Most timers below test
// "counter - 1 > steps" from a counter of 0, so such an effect acts on steps + 2 calls (35 here)
// and ends on the next one.
int32_t cResidentCar::BonusSteps(double dSeconds) const
{
    return static_cast<int32_t>(dSeconds / m_pEngines->GetDataBank()->GetLoopDelaySim());
}

uint32_t cResidentCar::GetShieldSphereID() const { return ObjectOf(m_pShieldSphere); }
uint32_t cResidentCar::GetFrozenMeshID() const { return ObjectOf(m_pFrozenMesh); }
uint32_t cResidentCar::GetEMPTargetMeshID() const { return ObjectOf(m_pEMPTargetMesh); }
uint32_t cResidentCar::GetMortarTargetMeshID() const { return ObjectOf(m_pMortarTargetMesh); }

// ---- Creation.

cAtomicObject* cResidentCar::NewBonusMesh(const sCarBonus& rData, const char* pFile,
                                          bool bAnimated, bool bTransparency)
{
    (void)rData;
    // An effect may have no mesh file. The member then stays null, which is why each use of these
    // meshes tests the pointer first.
    if (pFile == nullptr || pFile[0] == 0)
    {
        return nullptr;
    }
    sCollisionObjectSettings sNone;
    cAtomicObject* pAtom = AddMeshOf(pFile, bTransparency, bAnimated, sNone);
    // Bonus meshes start hidden; the effect that owns one shows it and hides it again when it
    // ends.
    m_pEngines->SetGraphObjectVisible(pAtom->GetObjectID(), false);
    return pAtom;
}

// Needs the body mesh and m_sCollision to be set up already: the mounts are looked up on the mesh,
// and the roof position and shield sphere come from the body box.
void cResidentCar::CreateBonusObjects()
{
    const sCarBonusData& b = m_pEngines->GetDataBank()->m_sCarBonusData;
    const sCarData& rCar = m_pEngines->GetDataBank()->GetCarData(m_eCar);
    for (int32_t e = 0; e < k_NONE; ++e)
    {
        const sCarBonus& d = *m_pEngines->GetCarBonusData(E_CARBONUS_TYPE(e));
        // A type without a sound file gets no sound object; StartBonusSound ignores an ID of 0.
        // The shield differs from the rest in one argument, and EndShield later switches its sound
        // off by the ID stored here.
        if (d.m_sLaunchSound.GetText()[0] != 0)
        {
            AddSound(d.m_sLaunchSound.GetText(), rCar.m_sSound.EnginePosition,
                     e == k_SHIELD ? 1 : 0, 0, 0, m_auLaunchSounds[e], false, 0);
        }
    }
    // Pairs each hit sound's data with the member that receives its ID, so a further hit sound
    // needs just one more row.
    const struct
    {
        const sCarBonus* m_pData;
        uint32_t* m_pSound;
    } aHits[] = {{&b.m_sCarBonusOil, &m_uOilHitSound},
                 {&b.m_sCarBonusEMP, &m_uEMPHitSound},
                 {&b.m_sCarBonusFreeze, &m_uFreezeHitSound},
                 {&b.m_sCarBonusTrap, &m_uTrapHitSound}};
    for (const auto& r : aHits)
    {
        if (r.m_pData->m_sHitSound.GetText()[0] != 0)
        {
            AddSound(r.m_pData->m_sHitSound.GetText(), rCar.m_sSound.EnginePosition, 0, 0, 0,
                     *r.m_pSound, false, 0);
        }
    }

    m_pBonus = LC_NEW(cAtomicCarBonus)();
    m_pBonus->Init(m_pEngines, m_pWorldControllers, m_pResidents, m_uResidentID, true, true);
    m_asInterfaceObjects.RemoveAll();
    m_pBonus->CreateInterface(this);
    // Without its dummy a bonus sits on the roof of the body box, not at the car's origin under
    // the floor, where a launched rocket or ray would meet the road at once.
    lgMatrix mLast;
    const P3d& rBox = m_sCollision.BodyLengths;
    // Half the box height leads from the box centre to the roof. A box 1.2 high centred at y 0.6
    // puts the bonus at 0.6 + 0.6 + 0.5 = 1.7.
    mLast.SetPosition(m_sCollision.BodyPosition + P3d(0.0f, rBox.y * 0.5f + k_ROOF_CLEARANCE, 0.0f));
    // A car without a model has no mesh to look in: its bonuses stay on the roof, untraced.
    const uint32_t uBody = ObjectOf(m_pBodyMesh);
    // mLast lives outside the loop, so a type whose dummy is missing takes the mount of the last
    // earlier type that had one. The roof position applies until the first dummy is found, which
    // makes the order of the types matter.
    for (int32_t e = 0; e < k_NONE; ++e)
    {
        const char* pDummy = m_pEngines->GetCarBonusData(E_CARBONUS_TYPE(e))->m_sCarDummy.GetText();
        // Without a body mesh the index is forced to -1, which skips both the matrix lookup and
        // the trace.
        const int32_t iAtom = uBody != 0 ? m_pEngines->GetGraphObjectAtomicIndex(uBody, pDummy) : -1;
        if (iAtom >= 0)
        {
            m_pEngines->GetGraphObjectAtomicMatrix(uBody, iAtom, mLast);
        }
        else if (uBody != 0)
        {
            LC_TRACE("Dummy %s not found on car mesh %s", pDummy,
                     rCar.m_sMesh.m_asEntries[m_uModelEntry].m_sName.GetText());
        }
        m_pBonus->SetMountMatrix(e, mLast);
    }
    AddAtomic(m_pBonus);

    const sCarBonusShield& rShield = b.m_sCarBonusShield;
    m_pShieldMesh = NewBonusMesh(rShield, rShield.m_BonusMeshFileName.GetText(),
                                 rShield.m_bBonusAnimate, rShield.m_bBonusMayHaveTransparency);
    // The sphere meets other cars' body boxes (category 8) and loose objects (category 4) and
    // reports the contacts that push them away; a sensor category, as the side ray's, keeps it
    // out of the cars' own contact handling.
    sCollisionObjectSettings s;
    s.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    s.m_uReportFlags = k_REPORT_CONTACTS;
    // The same category bit (1 << 30) that the freeze ray's and the mortar explosion's spheres
    // carry.
    s.m_uCategoryBits = 0x40000000;
    s.m_uCollideBits = 8 | 4;
    s.m_uReportBits = 8 | 4;
    m_pShieldSphere = NewCarAtomic();
    // The centre lies one full body height above the car's origin. The lower bound keeps the
    // radius positive even when the data gives a shield radius of 0.
    m_pShieldSphere->CreateCollisionSphere(s, P3d(0.0f, m_sCollision.BodyLengths.y, 0.0f),
                                           std::max(0.01f, rShield.ShieldRadius));
    // The sphere exists for the whole life of the car but stays disabled until RaiseShield;
    // EndShield disables it again.
    m_pEngines->GetCollision()->EnableObject(m_pShieldSphere->GetObjectID(), false);
    const sCarBonusFreeze& rFreeze = b.m_sCarBonusFreeze;
    m_pFrozenMesh = NewBonusMesh(rFreeze, rFreeze.FreezedMesh.GetText(), rFreeze.FreezedAnimate,
                                 rFreeze.FreezedMayHaveTransparency);
    const sCarBonusMortar& rMortar = b.m_sCarBonusMortar;
    m_pMortarTargetMesh = NewBonusMesh(rMortar, rMortar.TargetMesh.GetText(),
                                       rMortar.TargetAnimate, rMortar.TargetTransparency);
    const sCarBonusEMP& rEMP = b.m_sCarBonusEMP;
    m_pEMPTargetMesh =
        NewBonusMesh(rEMP, rEMP.TargetMesh.GetText(), rEMP.TargetAnimate, rEMP.TargetTransparency);
    m_uBonusTarget = 0;
}

void cResidentCar::ResetBonuses()
{
    // A negative setting counts as 0; without the clamp the unsigned cast would turn it into a
    // huge stock.
    const uint32_t uInitial =
        static_cast<uint32_t>(std::max(0, m_pEngines->GetDataBank()->m_sCoreRules.InitialBonus));
    for (int32_t e = 0; e < k_NONE; ++e)
    {
        m_pBonus->SetBonusAmount(e, uInitial);
    }
    // Cheat codes apply to human drivers alone, so computer cars leave with the plain initial
    // stock.
    if (m_bComputerDriven)
    {
        return;
    }
    if (m_pEngines->IsCheatCodeActive(E_CHEAT_CODES(E_CHEAT_CODES::E_CHEAT_CODE_FASTROCKET)))
    {
        // Replaces the initial stock instead of adding to it: an InitialBonus of 3 becomes 10
        // rockets, not 13. The cheats must therefore come after the loop above.
        m_pBonus->SetBonusAmount(k_ROCKET, 10);
    }
    if (m_pEngines->IsCheatCodeActive(E_CHEAT_CODES(E_CHEAT_CODES::E_CHEAT_CODE_TURBOPACK)))
    {
        m_pBonus->SetBonusAmount(k_BOOST, 10);
    }
}

// The mortar bonus calls this on the car it aims at, to switch the marker on and off as its target
// changes.
void cResidentCar::ShowMortarTarget(bool bVisible)
{
    if (m_pMortarTargetMesh != nullptr)
    {
        m_pEngines->SetGraphObjectVisible(m_pMortarTargetMesh->GetObjectID(), bVisible);
    }
}

// ---- Orders 97, 98 and 100.

void cResidentCar::PlaceBonusAtom()
{
    const int32_t eSelected = m_pBonus->GetSelectedType();
    // With nothing selected (k_NONE) the bonus atom keeps its last position.
    if (eSelected < 0 || eSelected >= k_NONE)
    {
        return;
    }
    lgMatrix m;
    m_pBonus->GetBonusMatrix(eSelected, m);
    // The mount is relative to the body mesh, so it is multiplied by the mesh's own offset to
    // reach the car's frame. The order of the factors matters: mount first, then mesh.
    m_pBonus->m_mRelativePosition =
        m_pBodyMesh != nullptr ? m * m_pBodyMesh->m_mRelativePosition : m;
    m_pBonus->m_mRelativePosition.SetChanged(true);
}

// The order carries an action and one argument. Actions 1, 2 and 5 read the argument as a bonus
// type, while 3 and 4 step through the inventory from the current selection and ignore it.
void cResidentCar::ProcessBonusAction(const sOrder* pOrder)
{
    const sOrderBonusState* pState = OrderAs<sOrderBonusState>(pOrder);
    if (pState == nullptr)
    {
        return;
    }
    const int32_t iAction = pState->m_iKind;
    const int32_t iValue = pState->m_iBonusType;
    switch (iAction)
    {
    case 1:
        m_pBonus->Reload(iValue);
        break;
    case 2:
        LaunchBonus(iValue);
        break;
    case 3:
        m_pBonus->SelectNextBonus();
        PlayViewedSound(m_pWorldControllers, m_uResidentID, E_SOUND_EVENT_CHANGE_BONUS);
        PlaceBonusAtom();
        break;
    case 4:
        m_pBonus->SelectBonus(m_pBonus->FindNextBonus(true));
        PlayViewedSound(m_pWorldControllers, m_uResidentID, E_SOUND_EVENT_CHANGE_BONUS);
        PlaceBonusAtom();
        break;
    // The range test must stay first, as it guards the GetEntry lookup behind it.
    case 5:
        // A type the car does not hold (a stale selection from the server) selects nothing.
        if (iValue >= 0 && iValue < k_NONE && m_pBonus->GetEntry(iValue).m_sState.m_uAmount > 0)
        {
            m_pBonus->SelectBonus(iValue);
            PlaceBonusAtom();
        }
        break;
    default:
        LC_ERROR("unmanaged bonus action %d", iAction);
        break;
    }
}

void cResidentCar::ProcessBonusAmount(const sOrder* pOrder)
{
    const sOrder100* pAmount = OrderAs<sOrder100>(pOrder);
    // A malformed order becomes type -1 and so ends in the same error path as an unknown type.
    const int32_t eType = pAmount != nullptr ? static_cast<int32_t>(pAmount->m_uValue1) : -1;
    // The unsigned field is read as signed, so an order can also take bonuses away: 0xFFFFFFFF
    // means -1 and turns a stock of 2 into 1.
    const int32_t iAdded = pAmount != nullptr ? static_cast<int32_t>(pAmount->m_uValue2) : 0;
    if (eType < 0 || eType >= k_NONE)
    {
        LC_ERROR("bonus amount order of an unknown bonus type");
        return;
    }
    sCarBonusState sState;
    m_pBonus->GetBonusState(eType, sState);
    // The sum is made in 64 bits so that it can't wrap, then held between 0 and INT32_MAX: a stock
    // of 3 with -5 added ends at 0.
    const int64_t iAmount = std::max<int64_t>(0, static_cast<int64_t>(sState.m_uAmount) + iAdded);
    m_pBonus->SetBonusAmount(eType, static_cast<uint32_t>(std::min<int64_t>(iAmount, INT32_MAX)));
    // A car with an empty selection gets one as soon as stock arrives. The atom is then placed and
    // the matrices refreshed at once, so that the new bonus doesn't wait for the next update at
    // the old spot.
    if (m_pBonus->GetSelectedType() == k_NONE)
    {
        m_pBonus->SelectNextBonus();
        PlaceBonusAtom();
        m_mMatrix.SetChanged(true);
        UpdateAtomicMatrix(0);
    }
    PlayViewedSound(m_pWorldControllers, m_uResidentID, E_SOUND_EVENT_PICKUP_GET);
}

void cResidentCar::StartBonusSound(uint32_t uSoundID)
{
    if (uSoundID == 0)
    {
        return;
    }
    ActivateSound(uSoundID, true, false);
    const float fStep = static_cast<float>(m_pEngines->GetDataBank()->GetLoopDelaySim());
    // The velocity passed on is the movement since m_mStep divided by the step: 0.5 units in 0.02
    // s gives 25 units per second.
    UpdateSoundPositions((m_mMatrix.GetPosition() - m_mStep.GetPosition()) * (1.0f / fStep));
}

// The inventory decides first: when Launch refuses, nothing on the car changes and no sound plays.
// Boost, refill and shield also act on the car itself; for the other types this method adds just
// the sound.
bool cResidentCar::LaunchBonus(int32_t eType)
{
    if (!m_pBonus->Launch(eType))
    {
        return false;
    }
    uint32_t uSound = m_auLaunchSounds[eType];
    switch (eType)
    {
    case k_BOOST:
        // A pending counter of 0 or more means a time warp has hit this car without the full-pace
        // flag (see ProcessBonusHit), and launching a boost is the way out of it.
        if (m_iWarpPendingCounter < 0)
        {
            m_iBoostCounter = 0;
        }
        else
        {
            // A pending time warp takes the boost's place: the car sleeps instead.
            StartWarpSleep();
            m_iWarpPendingCounter = -1;
            m_fWarpProgress = 0.0f;
            // No boost runs in this case, so its launch sound is dropped too.
            uSound = 0;
        }
        break;
    case k_REFILL:
        SetTankState(3);
        break;
    case k_SHIELD:
        RaiseShield();
        break;
    default:
        break;
    }
    StartBonusSound(uSound);
    return true;
}

void cResidentCar::RaiseShield()
{
    // Zero marks the shield as running and as just raised. Its age is later compared with the
    // EMP's to tell which came first.
    m_iShieldCounter = 0;
    m_pEngines->GetCollision()->EnableObject(m_pShieldSphere->GetObjectID(), true);
    if (m_pShieldMesh != nullptr)
    {
        m_pEngines->SetGraphObjectVisible(m_pShieldMesh->GetObjectID(), true);
    }
    m_pEngines->GetCollision()->AddObjectToSpace(m_pShieldSphere->GetObjectID(), m_uCarSpace);
}

// Undoes RaiseShield step by step. It runs when the time is up, when a younger EMP strikes and
// when all effects are cleared; anything added to RaiseShield needs its counterpart here.
void cResidentCar::EndShield()
{
    m_iShieldCounter = -1;
    m_pEngines->GetCollision()->EnableObject(m_pShieldSphere->GetObjectID(), false);
    if (m_pShieldMesh != nullptr)
    {
        m_pEngines->SetGraphObjectVisible(m_pShieldMesh->GetObjectID(), false);
    }
    m_pEngines->GetCollision()->RemoveObjectFromSpace(m_pShieldSphere->GetObjectID(), m_uCarSpace);
    if (m_auLaunchSounds[k_SHIELD] != 0)
    {
        ActivateSound(m_auLaunchSounds[k_SHIELD], false, false);
    }
}

// The launcher's team keeps the full pace through a time warp: the chassis's island steps by
// a step of its own (the rules' physics speed, unslowed) while the world's step shrinks.
void cResidentCar::StartWarpSleep()
{
    m_iWarpSleepCounter = 0;
    const cDataBank* pBank = m_pEngines->GetDataBank();
    // With a physics speed of 1.5 and a loop step of 0.02 s the chassis steps by 0.03. The value
    // is set before the next call puts it to use.
    m_pEngines->SetPhysicObjectAutoDisableStep(
        GetChassisID(), pBank->m_sCoreRules.PhysicSimSpeed * pBank->GetLoopDelaySim());
    m_pEngines->EnablePhysicObjectAutoDisableStep(GetChassisID(), true);
    SetWarpLook(true);
}

void cResidentCar::EndWarpSleep()
{
    m_iWarpSleepCounter = -1;
    m_pEngines->EnablePhysicObjectAutoDisableStep(GetChassisID(), false);
    SetWarpLook(false);
}

// The launcher's team keeps its look over the warp's blend: the car's own meshes and the bonus
// meshes it carries (the time warp's own living mesh excepted).
void cResidentCar::SetWarpLook(bool bOn)
{
    cEngineGraph* pGraph = m_pEngines->GetGraph();
    if (pGraph == nullptr)
    {
        return;
    }
    // Skips the ID 0, so cars without some of these meshes can pass through the same lists.
    const auto fnSet = [pGraph, bOn](uint32_t uID)
    {
        if (uID != 0)
        {
            pGraph->SetObjectRenderFlag(uID, lgObject::k_RENDER_WARP_LOOK, bOn);
        }
    };
    // StartWarpSleep and EndWarpSleep both go through these lists, so a mesh named here gets the
    // look and also loses it again.
    for (const cAtomicObject* p : {m_pBodyMesh, m_apWheelMeshes[0], m_apWheelMeshes[1],
                                   m_apWheelMeshes[2], m_apWheelMeshes[3], m_pFrozenMesh,
                                   m_pMortarTargetMesh})
    {
        fnSet(p != nullptr ? p->GetObjectID() : 0);
    }
    for (int32_t e = 0; m_pBonus != nullptr && e < static_cast<int32_t>(cAtomicCarBonus::k_TYPES);
         ++e)
    {
        const sCarBonusEntry& r = m_pBonus->GetEntry(e);
        fnSet(r.m_uLoadID);
        fnSet(r.m_uUnloadID);
        fnSet(e != k_TIMEWARP ? r.m_uLivingID : 0);
    }
}

// Hits only start counters or the flash clock, plus sounds and the EMP marker. The effects
// themselves are applied step by step in UpdateBonusEffects and UpdateEMPDrain.
void cResidentCar::ProcessBonusHit(const sOrder* pOrder)
{
    const sOrder98* pHit = OrderAs<sOrder98>(pOrder);
    if (pHit == nullptr)
    {
        return;
    }
    const int32_t iKind = pHit->m_iKind;
    const uint8_t uFlag = pHit->m_uValue;
    switch (iKind)
    {
    case k_OIL:
        // A second hit restarts the time at 1 instead of 0, because 0 is the "just hit" value on
        // which UpdateOil plays the hit sound.
        m_iOilCounter = m_iOilCounter >= 0 ? 1 : 0;
        break;
    case k_EMP:
        // Back to 0 on every hit, which also makes the EMP younger than a shield raised on an
        // earlier step.
        m_iEMPCounter = 0;
        StartBonusSound(m_uEMPHitSound);
        if (m_pEMPTargetMesh != nullptr)
        {
            m_pEngines->SetGraphObjectVisible(m_pEMPTargetMesh->GetObjectID(), true);
        }
        break;
    case k_TRAP:
        m_iTrapCounter = 0;
        StartBonusSound(m_uTrapHitSound);
        break;
    case k_FREEZE:
        // As with oil, a repeated hit restarts at 1: the ice mesh and the larger shapes set up at
        // 0 are already in place.
        m_iFreezeCounter = m_iFreezeCounter >= 0 ? 1 : 0;
        break;
    case k_TIMEWARP:
        // A set flag gives this car the full-pace sleep; otherwise the slowdown is pending and its
        // progress is counted in UpdateWarp.
        if (uFlag != 0)
        {
            StartWarpSleep();
        }
        else
        {
            m_iWarpPendingCounter = 0;
        }
        break;
    case k_FLASH:
        // The flash is timed by the clock and not in steps; a start time below 0 means no flash is
        // running.
        m_tFlashStart = m_pEngines->GetTime();
        break;
    default:
        LC_ERROR("Unmanaged bonus type");
        break;
    }
}

// ---- Per-step timers.

void cResidentCar::UpdateBonusEffects()
{
    const sCarBonusData& b = m_pEngines->GetDataBank()->m_sCarBonusData;
    UpdateOil(BonusSteps(b.m_sCarBonusOil.EffectTime));
    if (m_iBoostCounter >= 0)
    {
        if (m_iBoostCounter - 1 > BonusSteps(b.m_sCarBonusBoost.m_tLifeTime))
        {
            m_iBoostCounter = -1;
        }
        else
        {
            // The push acts along the chassis's own z axis and is added anew on each step of the
            // boost.
            m_pEngines->AddPhysicObjectRelForce(GetChassisID(),
                                                P3d(0.0f, 0.0f, b.m_sCarBonusBoost.Power));
            ++m_iBoostCounter;
        }
    }
    if (m_iTrapCounter >= 0)
    {
        const double dSteps = b.m_sCarBonusTrap.EffectTime /
                              m_pEngines->GetDataBank()->GetLoopDelaySim();
        if (m_iTrapCounter - 1 > BonusSteps(b.m_sCarBonusTrap.EffectTime))
        {
            m_fTrapProgress = 0.0f;
            m_iTrapCounter = -1;
        }
        else
        {
            // Progress runs up to 1 over the effect: with 50 steps, a counter of 26 gives 25 / 50
            // = 0.5. The test on dSteps avoids a division by zero for an effect time of 0.
            m_fTrapProgress = dSteps > 0.0 ? static_cast<float>((m_iTrapCounter - 1) / dSteps) : 0.0f;
            ++m_iTrapCounter;
        }
    }
    if (m_iShieldCounter >= 0)
    {
        // The smaller counter is the younger effect: an EMP at 3 against a shield at 40 struck
        // after the shield rose. UpdateEMPDrain compares the same pair, so whichever runs first
        // clears its own counter and the other no longer sees an overlap. Take care when moving
        // either call.
        const bool bEMPYounger = m_iEMPCounter >= 0 && m_iEMPCounter < m_iShieldCounter;
        if (m_iShieldCounter - 1 > BonusSteps(b.m_sCarBonusShield.m_tLifeTime) || bEMPYounger)
        {
            EndShield();
        }
        else
        {
            ++m_iShieldCounter;
        }
    }
    // Must follow UpdateOil: both write the rear slip, and on a frozen car the ice value has to
    // win.
    UpdateFreeze(BonusSteps(b.m_sCarBonusFreeze.EffectTime));
    UpdateWarp();
    if (m_tFlashStart >= 0.0)
    {
        const double e = m_pEngines->GetTime() - m_tFlashStart;
        const double dTime = b.m_sCarBonusFlash.EffectTime;
        // An effect time of 0 ends here, before the division below could use it.
        if (e >= dTime)
        {
            m_fFlashProgress = 0.0f;
            m_tFlashStart = -FLT_MAX;
        }
        else
        {
            m_fFlashProgress = static_cast<float>(e / dTime);
        }
    }
}

void cResidentCar::UpdateOil(int32_t iSteps)
{
    if (m_iOilCounter < 0)
    {
        return;
    }
    if (m_iOilCounter - 1 > iSteps)
    {
        m_fRearSlip = m_sPhysic.fRearGrip;
        m_iOilCounter = -1;
        return;
    }
    // Oil bites only on a car that touches the ground and moves faster than 5, forwards or
    // backwards. The counter below runs on regardless, so time in the air or at rest uses up the
    // effect.
    if (m_bWheelContact && std::fabs(m_fForwardSpeed) > k_OIL_MIN_SPEED)
    {
        if (m_iOilCounter == 0)
        {
            StartBonusSound(m_uOilHitSound);
            m_iOilCounter = 1;
        }
        m_fRearSlip = m_pEngines->GetDataBank()->m_sCarBonusData.m_sCarBonusOil.Grip;
        // The push on the steering changes side every ten steps: counters 1 to 9 push one way, 10
        // to 19 the other.
        const float s = (m_iOilCounter / 10) % 2 == 0 ? 1.0f : -1.0f;
        // The limit is the car's steering angle in radians plus 0.1: for 30 degrees, about 0.524 +
        // 0.1 = 0.624.
        const float fMax = m_sPhysic.fMaxSteeringAngle * lcMaths::k_PI / 180.0f + 0.1f;
        // The swerve grows with time: at counter 5 a step adds 0.05, at counter 25 it adds 0.25,
        // until the clamp holds it.
        m_fSteeringAngle = std::clamp(m_fSteeringAngle + s * static_cast<float>(m_iOilCounter) * 0.01f,
                                      -fMax, fMax);
    }
    ++m_iOilCounter;
}

void cResidentCar::SetChassisLengths(float fCapsuleRadius, float fCapsuleLength, const P3d& rBox)
{
    cEngineODECollision* pCollision = m_pEngines->GetCollision();
    if (m_pBodyCapsule != nullptr)
    {
        // The collision call takes the length before the radius, the reverse of this method's own
        // parameters.
        pCollision->SetCapsuleSize(m_pBodyCapsule->GetObjectID(), fCapsuleLength, fCapsuleRadius);
    }
    if (m_pBodyBox != nullptr)
    {
        pCollision->SetBoxSize(m_pBodyBox->GetObjectID(), rBox);
    }
}

void cResidentCar::EndFreeze()
{
    m_iFreezeCounter = k_IDLE;
    if (m_pFrozenMesh != nullptr)
    {
        m_pEngines->SetGraphObjectVisible(m_pFrozenMesh->GetObjectID(), false);
    }
    m_fFrontSlip = m_sPhysic.fFrontGrip;
    m_fRearSlip = m_sPhysic.fRearGrip;
    const P3d& l = m_sCollision.BodyLengths;
    LC_ASSERT(l.x >= 0.0f && l.y >= 0.0f && l.z >= 0.0f,
              "fDefaultLengths.x>=0.f && fDefaultLengths.y>=0.f && fDefaultLengths.z>=0.f");
    // The capsule spans the box's depth including its round ends: a body 2 wide and 5 deep gives
    // radius 1 and length 3, and 3 + 2 * 1 = 5.
    SetChassisLengths(l.x * 0.5f, l.z - l.x, l);
}

void cResidentCar::UpdateFreeze(int32_t iSteps)
{
    if (m_iFreezeCounter < 0)
    {
        return;
    }
    // While m_bFloating is set the ice outlasts its time; the freeze ends on the first step after
    // the flag clears.
    if (m_iFreezeCounter - 1 > iSteps && !m_bFloating)
    {
        EndFreeze();
        return;
    }
    if (m_iFreezeCounter == 0)
    {
        if (m_pFrozenMesh != nullptr)
        {
            m_pEngines->SetGraphObjectVisible(m_pFrozenMesh->GetObjectID(), true);
        }
        // Width and depth grow to the ice block, but the height stays the car's own.
        SetChassisLengths(k_FROZEN_RADIUS, k_FROZEN_LENGTH,
                          P3d(k_FROZEN_WIDTH, m_sCollision.BodyLengths.y, k_FROZEN_DEPTH));
    }
    // Written on every step and not just once, since UpdateOil may have set the rear slip earlier
    // in the same step.
    m_fFrontSlip = m_fRearSlip = k_FROZEN_SLIP;
    ++m_iFreezeCounter;
}

// Two independent counters share one lifetime: the sleep of a car that keeps its pace, and the
// pending warp of a car that is slowed.
void cResidentCar::UpdateWarp()
{
    const sCarBonusTimewarp& r = m_pEngines->GetDataBank()->m_sCarBonusData.m_sCarBonusTimewarp;
    const int32_t iSteps = BonusSteps(r.m_tLifeTime);
    if (m_iWarpSleepCounter >= 0)
    {
        if (m_iWarpSleepCounter > iSteps)
        {
            EndWarpSleep();
        }
        else
        {
            ++m_iWarpSleepCounter;
        }
    }
    if (m_iWarpPendingCounter >= 0)
    {
        if (m_iWarpPendingCounter - 1 > iSteps)
        {
            m_fWarpProgress = 0.0f;
            m_iWarpPendingCounter = -1;
        }
        else
        {
            // Counted up before the progress is taken, so the first step gives exactly 0; with 50
            // steps, a counter that reaches 26 gives 0.5.
            ++m_iWarpPendingCounter;
            const double dSteps = r.m_tLifeTime / m_pEngines->GetDataBank()->GetLoopDelaySim();
            // With m_bDeviceTimeWarp set the counter still runs and expires, but this method
            // doesn't advance the progress.
            if (!m_bDeviceTimeWarp)
            {
                m_fWarpProgress =
                    dSteps > 0.0 ? static_cast<float>((m_iWarpPendingCounter - 1) / dSteps) : 0.0f;
            }
        }
    }
}

// Inside the tank step: a shield raised before the hit absorbs the EMP.
void cResidentCar::UpdateEMPDrain()
{
    // Expects a running EMP. With an idle counter of -1 and a shield up, the test below would hold
    // and change the tank state for no reason.
    const int32_t iSteps =
        BonusSteps(m_pEngines->GetDataBank()->m_sCarBonusData.m_sCarBonusEMP.m_tLifeTime);
    if (m_iEMPCounter - 1 > iSteps ||
        (m_iShieldCounter >= 0 && m_iEMPCounter < m_iShieldCounter))
    {
        m_iEMPCounter = -1;
        m_iTankState = 2;
        if (m_pEMPTargetMesh != nullptr)
        {
            m_pEngines->SetGraphObjectVisible(m_pEMPTargetMesh->GetObjectID(), false);
        }
        return;
    }
    // The EMP takes one unit of fuel per step, never below empty.
    m_fTank = std::max(0.0f, m_fTank - 1.0f);
    ++m_iEMPCounter;
}

// Drops running effects without waiting for their timers. Freeze, warp sleep and shield go through
// their End methods, as they changed shapes, physics or collision state that a cleared counter
// alone would leave behind.
void cResidentCar::ClearBonusEffects()
{
    m_pBonus->Reset();
    m_iEMPCounter = -1;
    if (m_pEMPTargetMesh != nullptr)
    {
        m_pEngines->SetGraphObjectVisible(m_pEMPTargetMesh->GetObjectID(), false);
    }
    m_iBoostCounter = m_iOilCounter = -1;
    if (m_tFlashStart >= 0.0)
    {
        m_tFlashStart = -FLT_MAX;
        m_fFlashProgress = 0.0f;
    }
    if (m_iFreezeCounter >= 0)
    {
        EndFreeze();
    }
    if (m_iTrapCounter >= 0)
    {
        m_iTrapCounter = -1;
        m_fTrapProgress = 0.0f;
    }
    if (m_iWarpSleepCounter >= 0)
    {
        EndWarpSleep();
    }
    if (m_iWarpPendingCounter >= 0)
    {
        m_iWarpPendingCounter = -1;
        m_fWarpProgress = 0.0f;
    }
    if (m_iShieldCounter >= 0)
    {
        EndShield();
    }
}

// The target display: while a rocket or a freeze ray is ready, the car keeps its target.
void cResidentCar::UpdateBonusTarget()
{
    const int32_t eSelected = m_pBonus->GetSelectedBonus();
    if (eSelected == k_ROCKET)
    {
        // The target is passed in and updated in place, so the search can start from the one held
        // so far. Any other selection clears it.
        m_pBonus->FindRocketTarget(m_uBonusTarget);
    }
    else if (eSelected == k_FREEZE)
    {
        m_pBonus->FindFreezeTarget(m_uBonusTarget);
    }
    else
    {
        m_uBonusTarget = 0;
    }
    // The sound needs a target, a bonus reported as reloaded and a car that is being viewed.
    // TakeReloaded is asked only once a target exists, so the order of these tests matters.
    if (m_uBonusTarget != 0 && m_pBonus->TakeReloaded() &&
        m_pWorldControllers->IsViewTarget(m_uResidentID))
    {
        m_pWorldControllers->GetSoundEventManager()->Play(E_SOUND_EVENT_TARGET_ACQUIRED, false,
                                                          nullptr, nullptr, nullptr);
    }
}
