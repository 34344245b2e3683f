/*
 * Builds one car out of atomic objects and keeps its visible, physical and on-screen parts in
 * step. Init picks the model by team, makes the meshes, then the bodies and joints from the car
 * data, and leaves the physics disabled; Close undoes this. The shared state is m_mMatrix, the
 * car's frame: SetMatrix imposes it from outside, while UpdateAtomsFromPhysics derives it from the
 * chassis after a simulation step. Atoms hold positions relative to that frame, so a change of
 * matrix has to be followed by the matrix updates. The display methods do nothing until both Init
 * and InitLayout have run.
 */
#include "cresidentcar.h"

#include <cfloat>
#include <cmath>

#include "catomiccarbonus.h"
#include "catomicobject.h"
#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengineodecollision.h"
#include "cengineodephysics.h"
#include "cengines.h"
#include "cworldcontrollers.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lcmemorymanager.h"
#include "lgdevice.h"
#include "lgobject.h"
#include "world.h"

namespace
{
// Shapes of the car in the order their settings are filled.
enum : uint32_t
{
    k_SHAPE_BOX = 0,
    k_SHAPE_CAPSULE,
    k_SHAPE_FRONT_WHEEL,
    k_SHAPE_REAR_WHEEL,
    k_SHAPE_SIDE_RAY
};

// Wheels get ten times the chassis's angular limit because they must spin to roll at the car's
// speed, while the chassis merely turns and tumbles.
constexpr float k_WHEEL_ANGULAR_SPEED = 500.0f;
constexpr float k_CHASSIS_ANGULAR_SPEED = 50.0f;
// The body casts its shadow from the strongest light of any list, the sun included.
constexpr uint32_t k_CAR_SHADOW_STYLE = 2;
// The golden skin's model entry ("Name8") and the render flag that gives it its shine.
constexpr uint32_t k_GOLDEN_ENTRY = 7;
constexpr uint32_t k_GOLDEN_RENDER_FLAG = 2;
constexpr uint32_t k_AI_RAY_CONTACTS = 10;
} // namespace

cResidentCar::cResidentCar() : m_eCar(E_CARS::E_CAR_BUG), m_fGroundFriction(FLT_MAX) {}

cResidentCar::~cResidentCar()
{
    // The destructor releases nothing itself, so Close must have run and cleared the flag.
    LC_ASSERT(m_bCarInit == false, "close before destroy");
}

// The new atom also goes into the car's atom list, so the returned pointer is a second reference
// to it. Take an atom away through RemoveAtom, which clears both, not by deleting the pointer.
cAtomicObject* cResidentCar::NewCarAtomic()
{
    cAtomicObject* pAtom = LC_NEW(cAtomicObject)();
    pAtom->Init(m_pEngines, m_uResidentID, true, true);
    AddAtomic(pAtom);
    return pAtom;
}

// The body's car paint takes the entry's colour where it faces the view and half of it at
// grazing angles, so that the team shows on the car.
void cResidentCar::PaintBody(const uint8_t (&auColor)[4])
{
    // Needs m_pBodyMesh, so Init calls it after the mesh is made. Without a graph or a world
    // object for the mesh the colours are left alone.
    cEngineGraph* pGraph = m_pEngines->GetGraph();
    lgObject* pObject = pGraph != nullptr ? pGraph->FindWorldObject(m_pBodyMesh->GetObjectID())
                                          : nullptr;
    if (pObject == nullptr)
    {
        return;
    }
    uint32_t uFacing = 0, uGrazing = 0;
    for (uint32_t i = 0; i < 4; ++i)
    {
        // The first three channels are halved and the fourth is kept, then channel i lands in byte
        // i, lowest first. For {200, 100, 50, 255} the facing colour is 0xFF3264C8 and the grazing
        // one 0xFF193264.
        const uint32_t uHalf = i < 3 ? auColor[i] / 2u : auColor[i];
        uFacing |= static_cast<uint32_t>(auColor[i]) << (8 * i);
        uGrazing |= uHalf << (8 * i);
    }
    pObject->SetLensFlareColors(uFacing, uGrazing);
}

void cResidentCar::Init(cWorldControllers* pWorldControllers, cResidentController* pResidents,
                        E_CARS eCar, int32_t iTeam, bool bComputerDriven)
{
    // Init on a live car closes it first, so the earlier atoms, bodies and registration don't
    // linger beside the new ones.
    if (m_bCarInit)
    {
        Close();
    }
    cResidentObject::Init(pWorldControllers, false, lcStringAlloc());
    m_pResidents = pResidents;
    m_bLocalCar = false;
    m_eCar = eCar;
    m_iTeam = iTeam;
    m_bComputerDriven = bComputerDriven;
    m_iPlayerState = 3;
    m_vExternalForce = P3d(0.0f, 0.0f, 0.0f);
    // A device that draws the warp itself needs no overlay; rate 0 leaves the picture as it is.
    m_bDeviceTimeWarp = m_pEngines->GetDevice() != nullptr && m_pEngines->GetDevice()->SetTimeWarp(0.0f);
    const sCarData& rCar = m_pEngines->GetDataBank()->GetCarData(eCar);
    // CreatePhysics copies both blocks again, but the wheel radius is already needed below, before
    // it runs.
    m_sCollision = rCar.m_sCollision;
    m_sPhysic = rCar.m_sPhysic;

    // Visible body and wheels from the team's model file.
    const bool bGolden =
        !bComputerDriven &&
        m_pEngines->IsCheatCodeActive(E_CHEAT_CODES(E_CHEAT_CODES::E_CHEAT_CODE_GOLDENRIDE));
    // The golden ride wins over the team. Otherwise teams 0 to 7 use their own entry and the rest
    // fall back to 0: team 5 gives 5, team -1 or 8 gives 0. Team 7 reaches the golden entry too,
    // but without the render flag, which depends on bGolden.
    const uint32_t uEntry = bGolden                    ? k_GOLDEN_ENTRY
                            : iTeam >= 0 && iTeam < 8 ? static_cast<uint32_t>(iTeam)
                                                       : 0;
    m_uModelEntry = uEntry;
    const char* pModel = rCar.m_sMesh.m_asEntries[uEntry].m_sName.GetText();
    for (uint32_t c = 0; c < 4; ++c)
    {
        m_auTint[c] = rCar.m_sMesh.m_asEntries[uEntry].m_auColor[c];
    }
    m_fTintAmount = 0.0f;
    m_iHueStep = 0;
    sCollisionObjectSettings sNone;
    sNone.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_NONE;
    // A car file without a model shows nothing but still drives.
    const bool bModel = pModel[0] != 0;
    m_pBodyMesh = bModel ? NewCarAtomic() : nullptr;
    if (bModel)
    {
        m_pBodyMesh->CreateMesh(sNone, pModel, rCar.m_sMesh.BodyClump.GetText(), true, true,
                                nullptr, 0, true, false, FLT_MAX);
        AddShadowCasterStyled(m_pBodyMesh, k_CAR_SHADOW_STYLE);
        PaintBody(rCar.m_sMesh.m_asEntries[uEntry].m_auColor);
        if (bGolden && m_pEngines->GetGraph() != nullptr)
        {
            m_pEngines->GetGraph()->SetObjectRenderFlag(m_pBodyMesh->GetObjectID(),
                                                        k_GOLDEN_RENDER_FLAG, true);
        }
    }
    // Wheel order is front left, front right, rear left, rear right throughout, hence i < 2 for
    // the front clump. Without a model no wheel mesh is made, and CreatePhysics skips the null
    // pointers.
    for (uint32_t i = 0; i < k_WHEELS && bModel; ++i)
    {
        const char* pClump = i < 2 ? rCar.m_sMesh.FrontWheelClump.GetText()
                                   : rCar.m_sMesh.RearWheelClump.GetText();
        m_apWheelMeshes[i] = NewCarAtomic();
        m_apWheelMeshes[i]->CreateMesh(sNone, pModel, pClump, true, true, nullptr, 0, true, false,
                                       FLT_MAX);
    }
    m_fVisualWheelRadius = m_sPhysic.fWheelRadius;
    // Half the height of the rear right mesh serves as the drawn radius for the four wheels. If it
    // can't be measured, the physical radius stays, and the lift applied in CreatePhysics becomes
    // zero.
    if (bModel && m_pEngines->GetCollision()->HasObject(m_apWheelMeshes[3]->GetObjectID()))
    {
        P3d vCentre, vLengths;
        m_pEngines->GetCollision()->GetBoundingBox(m_apWheelMeshes[3]->GetObjectID(), vCentre,
                                                   vLengths);
        if (vLengths.y > 0.0f)
        {
            m_fVisualWheelRadius = vLengths.y * 0.5f;
        }
    }

    CreatePresentation();
    CreatePhysics();
    // The bodies exist from here on but are switched off, so the simulation doesn't move the car
    // until they are enabled.
    SetPhysicEnabled(false);
    CreateBonusObjects();
    m_pWorldControllers->RegisterCar(m_uResidentID);
    CreateAIRay();
    UpdateTankMode();
    StartStandByCamera();
    // The step matrices start equal to the current one, so a velocity taken from their difference,
    // as at the end of SetMatrix, begins without a jump.
    m_mStep = m_mMatrix;
    m_mPreStep = m_mMatrix;
    m_mMatrix.SetChanged(true);
    UpdateCollisionMatrix(0);
    m_mDisplay = m_mMatrix;
    m_mDisplay.SetChanged(true);
    UpdateAtomicMatrix(0);
    UpdateSoundPositions(P3d(0.0f, 0.0f, 0.0f));
    // Set this late because CreatePhysics reads the flag to decide whether there is earlier
    // physics to destroy; during the first build it must still be false.
    m_bCarInit = true;
    UpdateCamera();
}

// A sensor of the computer driver: it meets nothing until the driver casts it.
void cResidentCar::CreateAIRay()
{
    m_uAIRay = 0;
    if (!m_bComputerDriven)
    {
        return;
    }
    sCollisionObjectSettings s;
    s.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    s.m_uCategoryBits = 0x40000000;
    s.m_uCollideBits = 0;
    s.m_uReportBits = 0;
    s.m_uMaxContacts = k_AI_RAY_CONTACTS;
    // The ID alone is kept. The atom stays in the car's list and isn't among those DestroyPhysics
    // removes, so a physics rebuild leaves the ray in place.
    cAtomicObject* pRay = NewCarAtomic();
    pRay->CreateCollisionRay(s, P3d(0.0f, 0.0f, 0.0f), 1.0f, false);
    m_uAIRay = pRay->GetObjectID();
}

// Until the countdown the car is seen from the warming stand-by camera, which orbits the level's
// first spectator point; the countdown moves it to the race's default camera.
void cResidentCar::StartStandByCamera()
{
    const sRaceParams& rRace = m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams;
    for (uint32_t u = 0; u < m_tCamera.GetStandByCameraCount() && u < 2; ++u)
    {
        const sSpectatorCamera& r = rRace.m_asSpectatorCameras[u];
        sStandByCameraSettings s;
        s.m_vRotCenter = r.m_vCentre;
        s.m_vLookAt = r.m_vLookAt;
        s.m_fHeight = r.m_fHeight;
        s.m_fRadius = r.m_fRadius;
        s.m_fRotSpeed = r.m_fRotationSpeed;
        s.m_fUpSpeed = r.m_fUpSpeed;
        s.m_fUpRange = r.m_fUpRange;
        m_tCamera.SetStandBySettings(u, s);
    }
    LC_ASSERT(m_tCamera.GetStandByCameraCount() > 0, "_uStandByStyle < m_NbStandByCameras");
    m_tCamera.EnableStandByCamera(0);
    // Stand-by cameras are numbered after the play and mirror cameras: with 4 of each, the first
    // is index 8. With no play cameras the sum is 0, which is still a stand-by index. Passing
    // false cuts to it without a transition.
    const lcStringAlloc& rText = m_tCamera.SetCamera(
        m_tCamera.GetPlayCameraCount() + m_tCamera.GetMirrorCameraCount(), false);
    if (m_pEngines->GetGraph() != nullptr)
    {
        m_pEngines->GetGraph()->AddConsoleLine(rText);
    }
}

void cResidentCar::Close()
{
    LC_ASSERT(m_bCarInit, "init before close");
    m_bCarInit = false;
    if (m_pWorldControllers != nullptr && m_uResidentID != 0)
    {
        m_pWorldControllers->RemoveCar(m_uResidentID);
    }
    // Must come before the base class closes, because it looks up the physics atoms in the car's
    // list and needs their object IDs.
    DestroyPhysics();
    // The mesh pointers are dropped here, not deleted: the body and wheel meshes are still in the
    // atom list when cResidentObject::Close runs.
    m_pBodyMesh = nullptr;
    m_pBonus = nullptr;
    ForgetPresentation();
    m_pShieldMesh = m_pShieldSphere = m_pFrozenMesh = nullptr;
    m_pMortarTargetMesh = m_pEMPTargetMesh = nullptr;
    m_uAIRay = 0;
    for (cAtomicObject*& rpMesh : m_apWheelMeshes)
    {
        rpMesh = nullptr;
    }
    cResidentObject::Close();
}

// ---- In-race display.

void cResidentCar::InitLayout(const sChallengeInitInfos& rInfos)
{
    // Returns quietly before Init or when the layout already exists, so repeated calls don't reset
    // the bonuses again.
    if (!m_bCarInit || m_tLayout.IsInit())
    {
        return;
    }
    m_tLayout.Init(m_pEngines, &m_asInterfaceObjects, rInfos, m_iTeam);
    m_pBonus->SetHudScale(rInfos.m_bMoreThanOneLocalPlayer, rInfos.m_bFullSize);
    ResetBonuses();
    m_pBonus->SelectNextBonus();
}

void cResidentCar::UpdateLayout(const sRaceRecord& rPlayer, const sRaceRecord* pOpponent)
{
    if (!m_bCarInit || !m_tLayout.IsInit())
    {
        return;
    }
    UpdateGaugeLayout();
    UpdateEffectOverlays();
    m_tLayout.Update(rPlayer, pOpponent);
}

// The gauge follows the tank: its fill is scaled by the level, and an empty or full tank
// starts the gauge's blink or flash once, on the frame its state changes.
void cResidentCar::UpdateGaugeLayout()
{
    const float* C = m_tLayout.GetScaleC();
    const float fCapacity = m_sPhysic.fTankCapacity;
    // The fill scales the width and leaves the height alone: 20 in a tank of 50 draws 0.4 * C[0]
    // wide. A capacity of zero counts as empty instead of dividing by it.
    const float fFill = fCapacity > 0.0f ? m_fTank / fCapacity : 0.0f;
    if (m_pEngines->GetHUD(m_tLayout.GetGaugeFill()) != nullptr)
    {
        m_pEngines->SetHUDScale(m_tLayout.GetGaugeFill(), fFill * C[0], C[1]);
    }
    const uint32_t uState = static_cast<uint32_t>(m_iTankState);
    // The layout remembers the last state shown, so the effects start on a change and not on each
    // frame. A state other than 0 (empty) or 1 (full) starts nothing but is still stored below,
    // which lets a later return to 0 or 1 count as a change. After the finish the flash is stamped
    // but not made visible.
    if (uState == m_tLayout.GetGaugeState())
    {
        return;
    }
    if (uState == 0)
    {
        m_tLayout.StartGaugeBlink(true);
    }
    else if (uState == 1)
    {
        m_tLayout.StampGaugeFlash(m_pEngines->GetTime());
        if (!m_tLayout.IsFinished())
        {
            m_tLayout.SetElementVisible(m_tLayout.GetFullFlash(), true);
        }
    }
    m_tLayout.SetGaugeState(uState);
}

void cResidentCar::UpdateEffectOverlays()
{
    const uint32_t uFlash = m_tLayout.GetFlashOverlay();
    // Progress 0 means no flash and hides the overlay. Otherwise opacity falls as progress rises,
    // with a ceiling of 0.98: 0.01 gives 0.98, 0.5 gives 0.65 and 1 gives 0.3.
    m_tLayout.SetElementVisible(uFlash, m_fFlashProgress != 0.0f);
    if (m_fFlashProgress != 0.0f)
    {
        m_pEngines->SetHUDOpacity(uFlash, std::min(0.98f, 1.0f - 0.7f * m_fFlashProgress));
    }
    if (!m_bDeviceTimeWarp)
    {
        const uint32_t uWarp = m_tLayout.GetTimeWarpOverlay();
        m_tLayout.SetElementVisible(uWarp, m_fWarpProgress != 0.0f);
        if (m_fWarpProgress != 0.0f)
        {
            m_pEngines->SetHUDOpacity(uWarp, 1.0f);
        }
    }
    const uint32_t uSkull = m_tLayout.GetSkullOverlay();
    m_tLayout.SetElementVisible(uSkull, m_fTrapProgress != 0.0f);
    if (m_fTrapProgress != 0.0f)
    {
        const float p = m_fTrapProgress;
        // The skull is opaque up to 0.9 and then fades. The line meets the constant without a
        // jump, since 7.3 - 7 * 0.9 = 1, and it ends at 0.3 when progress reaches 1.
        m_pEngines->SetHUDOpacity(uSkull, p > 0.9f ? 7.3f - 7.0f * p : 1.0f);
    }
}

cResidentCar* cResidentCar::Of(cResident* pResident)
{
    // The type check is what makes the static_cast valid. Null, a resident whose base isn't
    // initialised and a resident of another type give null, so callers can test the result alone.
    return pResident != nullptr && pResident->IsBaseInit() &&
                   pResident->GetResidentType() == E_RESIDENT_CAR
               ? static_cast<cResidentCar*>(pResident)
               : nullptr;
}

const cResidentCar* cResidentCar::Of(const cResident* pResident)
{
    // Const is cast away just to share the checks above; the result is const again on return.
    return Of(const_cast<cResident*>(pResident));
}

// The drawn body, which a car without a model lacks even though it drives; 0 then means no object.
// For physics use GetChassisID.
uint32_t cResidentCar::GetMainObjectID() const
{
    return m_pBodyMesh != nullptr ? m_pBodyMesh->GetObjectID() : 0;
}

uint32_t cResidentCar::GetChassisID() const
{
    return m_pBodyBox != nullptr ? m_pBodyBox->GetObjectID() : 0;
}

uint32_t cResidentCar::GetRoofCapsuleID() const
{
    return m_pBodyCapsule != nullptr ? m_pBodyCapsule->GetObjectID() : 0;
}

bool cResidentCar::OwnsObject(uint32_t uObjectID) const
{
    // Ownership is looked up in the engine by comparing the object's entry with this car's
    // resident ID. ID 0 is refused first because the getters above use it for no object.
    return uObjectID != 0 && m_pEngines != nullptr && m_pEngines->GetObject(uObjectID) == m_uResidentID;
}

// ---- Physics objects.

void cResidentCar::FillShapeSettings(uint32_t uShape, sCollisionObjectSettings& s) const
{
    const sCarPhysic& p = m_sPhysic;
    // CreatePhysics passes one settings object through these cases in enum order, and each case
    // writes just what differs from the one before. The capsule thus keeps the box's solid type,
    // friction and softness; the wheels keep the capsule's contact limit of 8 and its report
    // flags; the side ray keeps the rear wheels' friction and slip. Reordering the calls, or
    // starting from a fresh object, changes the shapes without touching this switch.
    switch (uShape)
    {
    case k_SHAPE_BOX:
        s.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID;
        s.m_uReportFlags = k_REPORT_CONTACTS | k_REPORT_POINTS;
        s.m_uCategoryBits = 8;
        s.m_uCollideBits = 0x40000003;
        s.m_uReportBits = 0x40000003;
        s.m_fFriction = p.fBodyFriction;
        s.m_fSlipPercent = 0.0f;
        s.m_fSlipFactor = 0.0f;
        s.m_fSoftERP = p.fBodySoftERP;
        s.m_fSoftCFM = p.fBodySoftCFM;
        s.m_uMaxContacts = 14;
        break;
    case k_SHAPE_CAPSULE:
        s.m_uReportFlags = k_REPORT_CONTACTS;
        // Category and collide mask are the same bit, which the box (0x40000003) and wheels (3)
        // leave out of their masks. Between two cars the solid contact therefore runs capsule to
        // capsule, not box to box.
        s.m_uCategoryBits = 4;
        s.m_uCollideBits = 4;
        s.m_uReportBits = 4;
        s.m_uMaxContacts = 8;
        break;
    case k_SHAPE_FRONT_WHEEL:
    case k_SHAPE_REAR_WHEEL:
        s.m_uCategoryBits = 16;
        s.m_uCollideBits = 3;
        s.m_uReportBits = 3;
        s.m_fFriction = 0.5f;
        s.m_fSlipPercent = uShape == k_SHAPE_FRONT_WHEEL ? p.fFrontGrip : p.fRearGrip;
        s.m_fSlipFactor = uShape == k_SHAPE_FRONT_WHEEL ? p.fFrontSlip : p.fRearSlip;
        break;
    default:
        s.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
        s.m_uReportFlags = k_REPORT_CONTACTS | k_REPORT_POINTS;
        s.m_uCategoryBits = 0x40000000;
        s.m_uCollideBits = 1;
        s.m_uReportBits = 1;
        break;
    }
}

void cResidentCar::CreatePhysics()
{
    // On a live car this is a rebuild: the old bodies go and the car data is read afresh. It also
    // refills the tank and restores the slip values.
    if (m_bCarInit)
    {
        DestroyPhysics();
    }
    const sCarData& rCar = m_pEngines->GetDataBank()->GetCarData(m_eCar);
    m_sCollision = rCar.m_sCollision;
    m_sPhysic = rCar.m_sPhysic;
    const sCarPhysic& p = m_sPhysic;
    const sCarCollision& c = m_sCollision;
    const double dStep = m_pEngines->GetDataBank()->GetLoopDelaySim();
    // The delay is stored as a negative number of simulation steps, with the fraction cut off: a
    // delay of 0.5 with a step of 0.01 gives -50.
    m_iPreBoostCounter = -static_cast<int32_t>(p.dPreBoostDelay / dStep);
    m_fFrontSlip = p.fFrontSlip;
    m_fRearSlip = p.fRearSlip;
    SetTankState(1);
    m_fTank = p.fTankCapacity;
    // The chassis matrix sits at the box centre, not at the car's origin. This offset leads back:
    // a box 0.4 above the origin gives -0.4 in y. UpdateAtomsFromPhysics applies it.
    m_vBodyOffset = c.BodyPosition * -1.0f;

    cEngineODEPhysics* pPhysics = m_pEngines->GetPhysics();
    cEngineODECollision* pCollision = m_pEngines->GetCollision();
    // The shapes are made at the car's current placement.
    m_mMatrix.SetChanged(true);
    sCollisionObjectSettings s;
    FillShapeSettings(k_SHAPE_BOX, s);
    m_pBodyBox = NewCarAtomic();
    m_pBodyBox->CreateCollisionBox(s, c.BodyPosition, c.BodyLengths);
    const uint32_t uChassis = m_pBodyBox->GetObjectID();
    // The box is moved to its world placement before it gets a body, and the wheels follow the
    // same order below. The joint anchors are computed from the same matrix, so shapes and joints
    // have to agree on it.
    UpdateCollisionMatrix(0);
    sPhysicObjectSettings sBody;
    sBody.m_fMass = p.fBodyMass;
    // The gravity centre is given in the car's frame and the body wants it relative to the box: a
    // centre at height 0.2 in a box centred at 0.5 gives -0.3. The inertia uses the physics
    // lengths, which are separate from the collision box's.
    sBody.m_fCenterOffset = p.BodyGravityCenter - c.BodyPosition;
    sBody.m_mInertia = cEngineODEPhysics::GetBoxInertia(p.BodyLengths, p.fBodyMass);
    pPhysics->AddPhysicObject(uChassis, sBody);
    // Chassis and wheels share this limit, which never exceeds 50 however high the car's own top
    // speed is set.
    m_fMaxLinearSpeed = std::fmin(50.0f, p.fMaxSpeed * k_SPEED_SCALE);
    m_pEngines->SetPhysicObjectMaxSpeeds(uChassis, m_fMaxLinearSpeed, k_CHASSIS_ANGULAR_SPEED);

    FillShapeSettings(k_SHAPE_CAPSULE, s);
    m_pBodyCapsule = NewCarAtomic();
    // The two round caps add one width to the cylinder, so the capsule is as long as the box:
    // width 1.6 and length 3.6 give radius 0.8, cylinder 2.0 and total 3.6. The body must be
    // longer than it is wide.
    m_pBodyCapsule->CreateCollisionCapsule(s, c.BodyPosition, c.BodyLengths.x * 0.5f,
                                           c.BodyLengths.z - c.BodyLengths.x);
    m_mMatrix.SetChanged(false);
    UpdateCollisionMatrix(AtomIndexOf(m_pBodyCapsule));
    // The capsule has no body of its own; its contacts act on the chassis. That is why
    // DestroyPhysics and the loops over the bodies leave it out.
    m_pEngines->BindCollisionObjectToPhysicObject(m_pBodyCapsule->GetObjectID(), uChassis);

    const P3d avWheels[k_WHEELS] = {c.FrontLeftWheelPosition, c.FrontRightWheelPosition,
                                    c.RearLeftWheelPosition, c.RearRightWheelPosition};
    for (uint32_t i = 0; i < k_WHEELS; ++i)
    {
        FillShapeSettings(i < 2 ? k_SHAPE_FRONT_WHEEL : k_SHAPE_REAR_WHEEL, s);
        m_apWheels[i] = NewCarAtomic();
        m_apWheels[i]->CreateCollisionSphere(s, avWheels[i], c.WheelRadius);
        UpdateCollisionMatrix(AtomIndexOf(m_apWheels[i]));
        const uint32_t uWheel = m_apWheels[i]->GetObjectID();
        sPhysicObjectSettings sWheel;
        sWheel.m_fMass = p.fWheelMass;
        sWheel.m_mInertia = cEngineODEPhysics::GetSphereInertia(p.fWheelMass, p.fWheelRadius);
        pPhysics->AddPhysicObject(uWheel, sWheel);
        m_pEngines->SetPhysicObjectMaxSpeeds(uWheel, m_fMaxLinearSpeed, k_WHEEL_ANGULAR_SPEED);

        // Rest positions in the car's frame, kept so that SetMatrix can put the wheels and joint
        // anchors back after the suspension has moved them.
        m_avAnchors[i] = avWheels[i];
        pPhysics->CreateJoint(m_auJoints[i], uChassis, uWheel, E_JOINT_TYPES::E_JOINT_TYPE_HINGE2);
        sJointSettings sJoint;
        // The joint takes world coordinates. Axis 1, the car's up direction, steers and belongs to
        // the chassis as first body; axis 2, the car's sideways direction, is the wheel's spin.
        // Swapping the bodies or the axes would swap these roles.
        sJoint.m_fAnchor = m_mMatrix.TransformCoord(avWheels[i]);
        sJoint.m_fAxis1 = m_mMatrix.GetRow(1);
        sJoint.m_fAxis2 = m_mMatrix.GetRow(0);
        // Steering held straight until the driving step sets it; the spin axis stays free.
        sJoint.m_afLowStop[0] = 0.0f;
        sJoint.m_afHighStop[0] = 0.0f;
        sJoint.m_afSuspensionERP[0] = p.fSuspensionERP;
        sJoint.m_afSuspensionCFM[0] = p.fSuspensionCFM;
        pPhysics->SetJointSettings(m_auJoints[i], sJoint);
        pPhysics->SetJointDynamicSettings(m_auJoints[i], sJointDynamicSettings());
    }

    // The side ray crosses the car along +x at rear-axle depth.
    FillShapeSettings(k_SHAPE_SIDE_RAY, s);
    m_pSideRay = NewCarAtomic();
    // The ray starts 0.2 outside one flank and ends 0.2 beyond the other: a body 1.6 wide centred
    // on x = 0 gives a start at -1.0 and a length of 2.0. It runs below the box centre by 0.3 of
    // the body height.
    const P3d vRay(c.BodyPosition.x - (c.BodyLengths.x * 0.5f + 0.2f),
                   c.BodyPosition.y - c.BodyLengths.y * 0.3f, c.RearLeftWheelPosition.z);
    m_pSideRay->CreateCollisionRay(s, vRay, c.BodyLengths.x + 0.4f, false);
    // An ODE ray points along its local z axis, so row 2 is set to the car's +x. Row 0 becomes -z
    // to keep the matrix a pure rotation.
    m_pSideRay->m_mRelativePosition.SetRow(0, P3d(0.0f, 0.0f, -1.0f));
    m_pSideRay->m_mRelativePosition.SetRow(1, P3d(0.0f, 1.0f, 0.0f));
    m_pSideRay->m_mRelativePosition.SetRow(2, P3d(1.0f, 0.0f, 0.0f));
    UpdateCollisionMatrix(AtomIndexOf(m_pSideRay));

    sCollisionSpaceSettings sSpace;
    pCollision->CreateSpace(m_uCarSpace, sSpace, 0);
    // The space groups the seven physics shapes; the meshes and the computer driver's ray stay
    // outside it.
    for (cAtomicObject* pAtom : {m_pBodyBox, m_pBodyCapsule, m_apWheels[0], m_apWheels[1],
                                 m_apWheels[2], m_apWheels[3], m_pSideRay})
    {
        pCollision->AddObjectToSpace(pAtom->GetObjectID(), m_uCarSpace);
    }

    // Wheel meshes sit on their wheels, the left ones turned to face outwards.
    for (uint32_t i = 0; i < k_WHEELS; ++i)
    {
        if (m_apWheelMeshes[i] == nullptr)
        {
            continue;
        }
        lgMatrix m = m_apWheels[i]->m_mRelativePosition;
        if (i == 0 || i == 2)
        {
            // A half turn about the vertical axis. Standing on the left of the product, it acts in
            // the mesh's own frame before the wheel's placement, so the wheel turns on the spot.
            lgMatrix mTurn;
            mTurn(0, 0) = -1.0f;
            mTurn(2, 2) = -1.0f;
            m = mTurn * m;
        }
        // Lifts the mesh by the difference of the radii so that its lowest point matches the
        // sphere's: drawn radius 0.35 and physical 0.3 raise it by 0.05, and 0.05 - 0.35 = -0.3.
        m.SetPosition(m.GetPosition() +
                      P3d(0.0f, m_fVisualWheelRadius - m_sPhysic.fWheelRadius, 0.0f));
        m_apWheelMeshes[i]->m_mRelativePosition = m;
    }
}

uint32_t cResidentCar::AtomIndexOf(const cAtomicObject* pAtom) const
{
    for (uint32_t i = 0; i < m_apAtomics.GetSize(); ++i)
    {
        if (m_apAtomics[i] == pAtom)
        {
            return i;
        }
    }
    return UINT32_MAX;
}

void cResidentCar::RemoveAtom(cAtomicObject*& rpAtom)
{
    // The index is looked up afresh because a removal shifts the later atoms down; don't keep one
    // across calls. The pointer is passed by reference and ends up null even if the atom wasn't in
    // the list.
    const uint32_t uIndex = AtomIndexOf(rpAtom);
    if (rpAtom != nullptr && uIndex != UINT32_MAX)
    {
        rpAtom->Close();
        LC_DELETE(rpAtom);
        m_apAtomics.RemoveRange(uIndex, uIndex + 1);
    }
    rpAtom = nullptr;
}

void cResidentCar::DestroyPhysics()
{
    cEngineODEPhysics* pPhysics = m_pEngines->GetPhysics();
    // Order matters: space, then joints, then the bodies they connect, and the atoms last, because
    // the bodies are found through the atoms' object IDs. Handles are zeroed as they go, so a
    // second call finds nothing left to do.
    if (m_uCarSpace != 0)
    {
        m_pEngines->GetCollision()->DestroySpace(m_uCarSpace);
        m_uCarSpace = 0;
    }
    for (uint32_t& rJoint : m_auJoints)
    {
        if (rJoint != 0)
        {
            pPhysics->DestroyJoint(rJoint);
            m_pEngines->GetObjectIDs().ReleaseID(rJoint);
            rJoint = 0;
        }
    }
    for (cAtomicObject* pAtom : {m_pBodyBox, m_apWheels[0], m_apWheels[1], m_apWheels[2],
                                 m_apWheels[3]})
    {
        if (pAtom != nullptr)
        {
            pPhysics->RemovePhysicObject(pAtom->GetObjectID());
        }
    }
    RemoveAtom(m_pBodyBox);
    RemoveAtom(m_pBodyCapsule);
    for (cAtomicObject*& rpWheel : m_apWheels)
    {
        RemoveAtom(rpWheel);
    }
    RemoveAtom(m_pSideRay);
}

bool cResidentCar::ChassisExists() const
{
    const bool bExists = m_pBodyBox != nullptr &&
                         m_pEngines->GetPhysics()->HasPhysicObject(m_pBodyBox->GetObjectID());
    // A missing chassis raises the assert as well as returning false, so IsPhysicEnabled is not a
    // quiet way to ask whether the car has physics.
    LC_ASSERT(bExists, "physic object not found");
    return bExists;
}

void cResidentCar::SetPhysicEnabled(bool bEnabled)
{
    // The chassis and the wheels are joined, so the five bodies are switched together.
    for (cAtomicObject* pAtom : {m_pBodyBox, m_apWheels[0], m_apWheels[1], m_apWheels[2],
                                 m_apWheels[3]})
    {
        if (pAtom != nullptr)
        {
            m_pEngines->SetPhysicObjectEnabled(pAtom->GetObjectID(), bEnabled);
        }
    }
}

bool cResidentCar::IsPhysicEnabled() const
{
    return ChassisExists() && m_pEngines->IsPhysicObjectEnabled(m_pBodyBox->GetObjectID());
}

void cResidentCar::SetBodiesGravityMode(int32_t iMode, const P3d* pGravity)
{
    for (cAtomicObject* pAtom : {m_pBodyBox, m_apWheels[0], m_apWheels[1], m_apWheels[2],
                                 m_apWheels[3]})
    {
        if (pAtom == nullptr)
        {
            continue;
        }
        // A null gravity changes the mode and leaves the bodies' own vector as it was. A given
        // vector is set before the mode that goes with it.
        if (pGravity != nullptr)
        {
            m_pEngines->SetPhysicObjectGravity(pAtom->GetObjectID(), *pGravity);
        }
        m_pEngines->SetPhysicObjectGravityMode(pAtom->GetObjectID(), iMode);
    }
}

void cResidentCar::SetBodiesMaxSpeeds(float fChassisLinear, float fWheelLinear)
{
    // The chassis stands for the whole set: CreatePhysics makes the wheels with it, so they aren't
    // checked separately. The angular limits are passed again unchanged.
    if (m_pBodyBox == nullptr)
    {
        return;
    }
    m_pEngines->SetPhysicObjectMaxSpeeds(m_pBodyBox->GetObjectID(), fChassisLinear,
                                         k_CHASSIS_ANGULAR_SPEED);
    for (cAtomicObject* pWheel : m_apWheels)
    {
        m_pEngines->SetPhysicObjectMaxSpeeds(pWheel->GetObjectID(), fWheelLinear,
                                             k_WHEEL_ANGULAR_SPEED);
    }
}

P3d cResidentCar::WorldGravity() const
{
    const dxBody* b =
        m_pBodyBox != nullptr ? m_pEngines->GetPhysics()->GetBody(m_pBodyBox->GetObjectID())
                              : nullptr;
    // Reads the ODE world's gravity, not the vector set on the car's bodies, so the result is the
    // same while the car floats. Without a chassis body it is zero.
    return b != nullptr ? P3d(b->world->gravity[0], b->world->gravity[1], b->world->gravity[2])
                        : P3d(0.0f, 0.0f, 0.0f);
}

void cResidentCar::UpdateAtomsFromPhysics()
{
    lgMatrix mChassis;
    m_pEngines->GetCollision()->GetObjectMatrix(m_pBodyBox->GetObjectID(), mChassis);
    lgMatrix mOffset;
    mOffset.SetPosition(m_vBodyOffset);
    // The offset is on the left, so it is applied along the chassis's own axes: with -0.4 in y and
    // an upside-down chassis at height 2, the car's origin is at 2.4. The chassis and the wheels
    // must exist.
    m_mMatrix = mOffset * mChassis;
    m_mMatrix.SetChanged(true);
    lgMatrix mInverse;
    m_mMatrix.Invert(mInverse);
    for (cAtomicObject* pWheel : m_apWheels)
    {
        const P3d vPosition = mInverse.TransformCoord(
            m_pEngines->GetCollision()->GetObjectPosition(pWheel->GetObjectID()));
        // The wheel keeps the visual rotation of the post-step; only its position is physical.
        pWheel->m_mRelativePosition.SetPosition(vPosition);
    }
}

// Without bReset this moves the car's matrices and leaves joints, velocities and counters alone.
// With it the car is put down at rest, as for a new start.
void cResidentCar::SetMatrix(const lgMatrix& rMatrix, bool bReset)
{
    m_mMatrix = rMatrix;
    m_mMatrix.SetChanged(true);
    if (bReset)
    {
        ClearStampedFrames();
        // Equal to the new placement, so the sound velocity computed at the end is zero after a
        // reset and not the jump across the track.
        m_mStep = rMatrix;
        SetFloating(false);
        for (uint32_t i = 0; i < k_WHEELS; ++i)
        {
            // Done before the collision matrices are updated, so that the wheels are placed at
            // their rest points and not where the suspension last held them.
            m_apWheels[i]->m_mRelativePosition.SetIdentity();
            m_apWheels[i]->m_mRelativePosition.SetPosition(m_avAnchors[i]);
        }
    }
    cResidentObject::SetMatrix(m_mMatrix);
    m_mMatrix.SetChanged(true);
    UpdateCollisionMatrix(0);
    m_mDisplay = m_mMatrix;
    m_mDisplay.SetChanged(true);
    UpdateAtomicMatrix(0);
    if (bReset)
    {
        cEngineODEPhysics* pPhysics = m_pEngines->GetPhysics();
        for (uint32_t i = 0; i < k_WHEELS; ++i)
        {
            sJointSettings s;
            // The settings are read first so that suspension and stops survive; just the
            // world-space anchor and axes are replaced. Left at the old place, they would pull the
            // wheels back there. Clearing lambda drops the constraint forces kept from the last
            // step.
            pPhysics->GetJointSettings(m_auJoints[i], s);
            s.m_fAnchor = rMatrix.TransformCoord(m_avAnchors[i]);
            s.m_fAxis1 = rMatrix.GetRow(1);
            s.m_fAxis2 = rMatrix.GetRow(0);
            pPhysics->SetJointSettings(m_auJoints[i], s);
            pPhysics->ClearJointLambda(m_auJoints[i]);
        }
        pPhysics->StopObject(m_pBodyBox->GetObjectID());
        for (cAtomicObject* pWheel : m_apWheels)
        {
            pPhysics->StopObject(pWheel->GetObjectID());
        }
        m_mPreStep = rMatrix;
        HideBoostTrail();
        // Selects the current camera again without a transition, so the view cuts to the new
        // place. A stand-by index is skipped while no stand-by camera is enabled.
        if (m_tCamera.GetPlayCameraCount() > 0 &&
            (m_tCamera.IsStandByEnabled() ||
             !m_tCamera.IsStandByCamera(m_tCamera.GetCurrentCamera())))
        {
            m_tCamera.SetCamera(m_tCamera.GetCurrentCamera(), false);
        }
        // Comes before the camera update, so that the camera starts from zero speed and idle
        // counters.
        ResetMotion();
        UpdateCamera();
    }
    const float fStep = static_cast<float>(m_pEngines->GetDataBank()->GetLoopDelaySim());
    // Distance since the last step divided by the step time: 0.05 in 0.01 seconds gives 5 per
    // second.
    UpdateSoundPositions((m_mMatrix.GetPosition() - m_mStep.GetPosition()) * (1.0f / fStep));
}

void cResidentCar::ResetMotion()
{
    // Clears what driving has built up; the tank isn't among it. The pre-boost counter goes idle
    // here, replacing the negative start value from CreatePhysics.
    m_iBoostCounter = -1;
    m_iOilCounter = -1;
    m_iUpsideDownCounter = k_IDLE;
    m_iAirborneCounter = k_IDLE;
    m_iPreBoostCounter = k_IDLE;
    m_iReverseStartLoop = k_IDLE;
    m_fSteeringAngle = m_fFrontSpin = m_fRearSpin = 0.0f;
    m_vVelocity = m_vAngularVelocity = m_vPreviousVelocity = P3d(0.0f, 0.0f, 0.0f);
    m_fSpeed = m_fForwardSpeed = m_fYawRate = m_fForwardSpeedChange = 0.0f;
    m_fSteeringInput = m_fSteering = m_fThrottleInput = m_fThrottle = 0.0f;
    m_fDrive = m_fGearAcceleration = m_fGearTopSpeed = 0.0f;
    m_fRoll = m_fPitch = m_fLoopStickFactor = 0.0f;
    m_vExternalForce = P3d(0.0f, 0.0f, 0.0f);
    m_iSteeringDelayIndex = 0;
    m_fGroundFriction = FLT_MAX;
    m_vGravity = P3d(0.0f, 0.0f, 0.0f);
    m_fGravityCap = 0.0f;
    m_bBodyContact = m_bWheelContact = m_bBoxContact = false;
    m_bFrontContact = m_bPreviousFrontContact = false;
    m_bDrifting = m_bFloating = false;
    m_iSideContact = m_iPreviousSideContact = 0;
    m_bLoopGravity = m_bBurning = false;
    m_fFrontSlip = m_sPhysic.fFrontSlip;
    m_fRearSlip = m_sPhysic.fRearSlip;
    // m_bFloating was cleared above without SetFloating, so the bodies' gravity mode is put back
    // here to match the flag.
    SetBodiesGravityMode(1, nullptr);
}

void cResidentCar::SetFloating(bool bFloating)
{
    // The early return also keeps the upward push below to one per start of floating; repeated
    // calls would add it again.
    if (bFloating == m_bFloating)
    {
        return;
    }
    m_bFloating = bFloating;
    if (!bFloating)
    {
        SetBodiesGravityMode(1, nullptr);
        return;
    }
    m_iAirborneCounter = k_IDLE;
    // The bodies get 0.005 of the world's gravity, so -9.81 becomes about -0.05 and the car sinks
    // very slowly. ODE clears forces after a step, so the push on the chassis is a single kick,
    // and the joints take the wheels along.
    const P3d vGravity = WorldGravity() * 0.005f;
    SetBodiesGravityMode(2, &vGravity);
    m_pEngines->AddPhysicObjectForce(m_pBodyBox->GetObjectID(), P3d(0.0f, 3000.0f, 0.0f));
}
