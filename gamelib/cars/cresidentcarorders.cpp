// The orders of cResidentCar, its post-step and its camera update.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "catomiccarbonus.h"
#include "catomiclensflare.h"
#include "catomicobject.h"
#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengineodecollision.h"
#include "cengineodephysics.h"
#include "cengines.h"
#include "carviewedsound.h"
#include "cresidentcar.h"
#include "cworldcontrollers.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "sorder.h"

namespace
{
// Builds the rotation by fAngle radians about rAxis through the origin. The axis must have length
// one, since nothing here normalizes it. Each row is the image of one base axis, so products read
// from left to right with the local move first. A quarter turn about X gives row 1 as (0, 0, 1): Y
// turns towards Z.
lgMatrix RotationAbout(const P3d& rAxis, float fAngle)
{
    const float c = std::cos(fAngle), s = std::sin(fAngle), t = 1.0f - c;
    const P3d& a = rAxis;
    lgMatrix m;
    m.SetRow(0, P3d(t * a.x * a.x + c, t * a.x * a.y + s * a.z, t * a.x * a.z - s * a.y));
    m.SetRow(1, P3d(t * a.x * a.y - s * a.z, t * a.y * a.y + c, t * a.y * a.z + s * a.x));
    m.SetRow(2, P3d(t * a.x * a.z + s * a.y, t * a.y * a.z - s * a.x, t * a.z * a.z + c));
    return m;
}

} // namespace

// Sends each order to its handler by type. Three of them frame a simulation step: the pre-step
// chooses the demands, the pre-physics order drives the car with them, and the physics-step order
// reads the result back and clears them.
void cResidentCar::ProcessOrder(const sOrder* pOrder)
{
    // Until the car is initialized every order is dropped, not queued, so the handlers below can
    // count on an initialized car.
    if (!m_bCarInit)
    {
        return;
    }
    switch (pOrder->GetType())
    {
    case sOrderPlayerState::k_TYPE:
        if (const sOrderPlayerState* pState = OrderAs<sOrderPlayerState>(pOrder))
        {
            m_iPlayerState = pState->m_iState;
        }
        break;
    case sOrderCarControl::k_TYPE:
        ProcessControl(pOrder);
        break;
    case sOrderCarAnalog::k_TYPE:
    {
        const sOrderCarAnalog* pAnalog = OrderAs<sOrderCarAnalog>(pOrder);
        if (pAnalog != nullptr && pAnalog->m_iKind == 1)
        {
            // Only the wish is kept here; UpdateCamera acts on it at the end of the step. The
            // limit is strict: -26 asks for the rear view, -25 does not.
            m_bRearViewWanted = pAnalog->m_iValue2 < -25;
        }
        break;
    }
    case sOrderResidentPreStep::k_TYPE:
        ProcessPreStep();
        break;
    case sOrderResidentPrePhysics::k_TYPE:
        DriveStep();
        break;
    case sOrderPhysicsStep::k_TYPE:
        // Runs before PostStep, so that what the stamped frames change is already in place when
        // the post-step derives the car's matrices and speeds.
        UpdateFromStampedFrames();
        PostStep();
        break;
    case sOrderCarCameraType::k_TYPE:
        ProcessCameraSwitch(pOrder);
        break;
    case sOrderPlayerReset::k_TYPE:
        ProcessReset(pOrder);
        break;
    case sOrderValidation::k_TYPE:
        ProcessValidation(pOrder);
        break;
    // Accepted without effect; this case keeps type 81 from reaching the default branch, which
    // reports an error.
    case 81:
        break;
    case sOrderLoopForce::k_TYPE:
    {
        if (const sOrderLoopForce* pLoop = OrderAs<sOrderLoopForce>(pOrder))
        {
            m_fLoopStickFactor = pLoop->m_fLoopForceFactor;
            m_bLoopStick = pLoop->m_uFlag != 0;
        }
        break;
    }
    case sOrderScriptedCamera::k_TYPE:
    {
        if (const sOrderScriptedCamera* pScripted = OrderAs<sOrderScriptedCamera>(pOrder))
        {
            m_bReticuleHidden = pScripted->m_uOn != 0;
        }
        break;
    }
    case sOrderRespawn::k_TYPE:
    {
        if (const sOrderRespawn* pRespawn = OrderAs<sOrderRespawn>(pOrder))
        {
            SetMatrix(MatrixOf(pRespawn->m_aPlacement), true);
            // A reset leaves the physics off, so a respawn has to switch it on again if nothing
            // else has done so.
            if (!IsPhysicEnabled())
            {
                SetPhysicEnabled(true);
            }
            // Frames stamped before the respawn describe the old place and must not steer or move
            // the car from its new one.
            ClearStampedFrames();
            m_tHoldTime = m_pEngines->GetEngineTime();
            PlayViewedSound(m_pWorldControllers, m_uResidentID, E_SOUND_EVENT_RESPAWN);
        }
        break;
    }
    case sOrder85::k_TYPE:
    {
        if (const sOrder85* pHue = OrderAs<sOrder85>(pOrder))
        {
            // The second value switches the effect on and the first gives its direction: (1, 1)
            // gives 1, (0, 1) gives -1, and a second value of 0 gives 0 whatever the first is.
            m_iHueStep = pHue->m_uValue2 != 0 ? (pHue->m_uValue1 != 0 ? 1 : -1) : 0;
        }
        break;
    }
    case sOrder86::k_TYPE:
    {
        if (const sOrder86* pFloat = OrderAs<sOrder86>(pOrder))
        {
            SetFloating(pFloat->m_aValues[0] != 0);
            // The sound is wanted only while the freeze counter is below 50, and the floating
            // state has been applied either way.
            if (pFloat->m_aValues[1] != 0 && m_iFreezeCounter < 50)
            {
                StartBonusSound(m_uFreezeHitSound);
            }
        }
        break;
    }
    case sOrderPush::k_TYPE:
    {
        P3d vForce;
        const sOrderPush* pPush = OrderAs<sOrderPush>(pOrder);
        if (pPush != nullptr)
        {
            std::memcpy(static_cast<void*>(&vForce), pPush->m_afForce, sizeof(vForce));
            // A flagged push is stored and replaces the stored force, so two in a row do not add
            // up. An unflagged one goes straight to the physics body and leaves the stored force
            // alone.
            if (pPush->m_uFlag != 0)
            {
                m_vExternalForce = vForce;
            }
            else if (m_pBodyBox != nullptr)
            {
                m_pEngines->AddPhysicObjectForce(m_pBodyBox->GetObjectID(), vForce);
            }
        }
        break;
    }
    case sOrderFollowCar::k_TYPE:
        if (const sOrderFollowCar* pFollow = OrderAs<sOrderFollowCar>(pOrder);
            pFollow != nullptr && m_pBodyMesh != nullptr && m_pWorldControllers != nullptr)
        {
            if (pFollow->m_uAdd != 0)
            {
                m_pWorldControllers->AddObjectToFollow(m_pBodyMesh->GetObjectID());
            }
            else
            {
                m_pWorldControllers->RemoveObjectToFollow(m_pBodyMesh->GetObjectID());
            }
        }
        break;
    case sOrder99::k_TYPE:
        PlayViewedSound(m_pWorldControllers, m_uResidentID, E_SOUND_EVENT_PICKUP_GET);
        break;
    case sOrderBonusState::k_TYPE:
        ProcessBonusAction(pOrder);
        break;
    case sOrder98::k_TYPE:
        ProcessBonusHit(pOrder);
        break;
    case sOrder100::k_TYPE:
        ProcessBonusAmount(pOrder);
        break;
    case sOrderCarValue::k_TYPE:
        if (const sOrderCarValue* pTank = OrderAs<sOrderCarValue>(pOrder))
        {
            m_fTank = pTank->m_fValue;
        }
        break;
    case sOrderSetMatrix::k_TYPE:
    {
        if (const sOrderSetMatrix* pSet = OrderAs<sOrderSetMatrix>(pOrder))
        {
            SetMatrix(MatrixOf(pSet->m_aMatrix), pSet->m_uReset != 0);
            // A car placed by order drops its stamped frames, as after a respawn, or they would
            // pull it back towards the earlier path.
            ClearStampedFrames();
        }
        break;
    }
    case sOrderCarState::k_TYPE:
        ProcessCarState(pOrder);
        break;
    case sOrderCarsReload::k_TYPE:
        // The physics objects are rebuilt first; the tank mode, the matrices and the collision
        // objects are then brought into line with them.
        CreatePhysics();
        UpdateTankMode();
        m_mMatrix.SetChanged(true);
        UpdateCollisionMatrix(0);
        UpdateAtomicMatrix(0);
        ClearStampedFrames();
        break;
    default:
        // On a network client the order is a server's, which may lie: a trace, never a box.
        if (m_pEngines->nGetNetStatus() == E_NET_STATUS_CLIENT_LAN ||
            m_pEngines->nGetNetStatus() == E_NET_STATUS_CLIENT_INTERNET)
        {
            LC_TRACE("unmanaged order%d", static_cast<int32_t>(pOrder->GetType()));
            break;
        }
        LC_ERROR("unmanaged order%d", static_cast<int32_t>(pOrder->GetType()));
        break;
    }
}

// Turns one control order into a throttle or steering demand for the coming step. The demand is
// assigned, not added up, and PostStep sets it back to zero, so a held control has to be sent
// again for every step.
void cResidentCar::ProcessControl(const sOrder* pOrder)
{
    const sOrderCarControl* pControl = OrderAs<sOrderCarControl>(pOrder);
    if (pControl == nullptr)
    {
        return;
    }
    const int32_t iControl = pControl->m_iControl;
    const uint8_t uAmount = pControl->m_uValue;
    const cDataBank* pBank = m_pEngines->GetDataBank();
    // The rules give the change per input loop; the ratio scales it for the simulation's own loop.
    // With an input delay of 0.02 and a simulation delay of 0.01 the ratio is 2.
    const double dRatio = pBank->GetLoopDelayInput() / pBank->GetLoopDelaySim();
    const float fThrottleStep =
        static_cast<float>(pBank->m_sCoreRules.ThrottleStepInput * dRatio);
    const float fSteerStep = static_cast<float>(pBank->m_sCoreRules.SteerStepInput * dRatio);
    const float a = static_cast<float>(uAmount);
    switch (iControl)
    {
    case 1:
        // A reverse demand already made in this step wins: forward does not replace it, while
        // reverse below replaces forward. The result is the same in whichever order the two
        // arrive.
        if (m_fThrottleInput >= 0.0f)
        {
            // An amount of 50 stands for one full step, so 25 gives half of it and 100 twice as
            // much.
            m_fThrottleInput = a * fThrottleStep / 50.0f;
        }
        break;
    case 2:
        m_fThrottleInput = -(a * fThrottleStep / 50.0f);
        break;
    case 7:
        m_fSteeringInput = -(a * fSteerStep / 50.0f);
        // Dead zone: demands weaker than 0.2 become zero. With a step of 0.5, an amount of 10
        // gives -0.1 and is dropped, while 50 gives -0.5 and stays. Between left and right the
        // last order wins, even when it ends as zero.
        m_fSteeringInput = m_fSteeringInput > -0.2f ? 0.0f : m_fSteeringInput;
        break;
    case 8:
        m_fSteeringInput = a * fSteerStep / 50.0f;
        m_fSteeringInput = m_fSteeringInput < 0.2f ? 0.0f : m_fSteeringInput;
        break;
    default:
        LC_ERROR("unmanaged direction : %d", iControl);
        break;
    }
}

// Between the pre-step and the post-step the atoms show the simulation's matrix; the post-step
// gives the display back its own matrix, from which it blends on.
void cResidentCar::ProcessPreStep()
{
    // PostStep takes the display matrix back from this copy, so the two must run as a pair, this
    // one first.
    m_mPreStep = m_mDisplay;
    m_mDisplay = m_mMatrix;
    m_mDisplay.SetChanged(true);
    if (m_pWorldControllers == nullptr || !m_pWorldControllers->IsHeadless())
    {
        UpdateAtomicMatrix(0);
    }
    else
    {
        // No view draws the atoms: only the bonus atom, whose graph object gives a launch of
        // this step its mount, is placed; the collision objects follow as in the full pass.
        if (m_pBonus != nullptr)
        {
            m_pBonus->m_mWorld = m_pBonus->m_mRelativePosition * m_mDisplay;
            m_pBonus->m_mWorld.SetChanged(true);
            if (m_pBonus->GetObjectID() != 0)
            {
                m_pEngines->SetGraphObjectMatrix(m_pBonus->GetObjectID(), m_pBonus->m_mWorld);
            }
        }
        UpdateAtomicCollisionOnly();
    }
    const uint32_t uNow = GetSimulationLoop();
    // Without stamped frames the demands set by ProcessControl stand as they are; the branches
    // below overwrite them.
    if (m_aFrames.empty() || uNow == 0)
    {
        return;
    }
    const sStampedFrame& rNewest = m_aFrames.back();
    // The frames reach the present loop or beyond it, so the demands can be read at that very
    // stamp.
    if (rNewest.uStamp >= uNow)
    {
        sStampedFrame s;
        GetFrameAtStamp(uNow, s);
        m_fThrottleInput = s.m_fFirstValue;
        m_fSteeringInput = s.m_fSecondValue;
    }
    else if (rNewest.uStamp + 50 >= uNow && m_aFrames.size() > 2)
    {
        const sStampedFrame& a = m_aFrames[m_aFrames.size() - 2];
        const sStampedFrame& b = rNewest;
        const float t = static_cast<float>(uNow - a.uStamp) / static_cast<float>(b.uStamp - a.uStamp);
        m_fThrottleInput = a.m_fFirstValue + (b.m_fFirstValue - a.m_fFirstValue) * t;
        m_fSteeringInput = a.m_fSecondValue + (b.m_fSecondValue - a.m_fSecondValue) * t;
    }
    else
    {
        // Too old or too few frames to carry on from: the demands of the last step, saved by
        // PostStep, are used again.
        m_fSteeringInput = m_fSteering;
        m_fThrottleInput = m_fThrottle;
    }
}

// A car takes states from afar, or from the recording while a replay plays back.
void cResidentCar::ProcessCarState(const sOrder* pOrder)
{
    if (!m_bTakesServerStates &&
        (m_pWorldControllers == nullptr || !m_pWorldControllers->IsPlayingBack()))
    {
        return;
    }
    const sOrderCarState* pState = OrderAs<sOrderCarState>(pOrder);
    if (pState == nullptr)
    {
        return;
    }
    uint16_t a[k_PACKED_CAR_STATE];
    // The copy takes the size of the local array, so the order's field and the packed state must
    // keep the same size; a change to one alone stops the build here.
    static_assert(sizeof(a) == sizeof(pState->m_aState));
    std::memcpy(a, pState->m_aState, sizeof(a));
    // Checked before unpacking, because a single NaN or infinity would spread through the
    // interpolated frames into the physics bodies. The whole state is dropped, not just the bad
    // value.
    if (!IsPackedStateFinite(a, k_PACKED_CAR_STATE))
    {
        LC_TRACE("car state with a value that is not finite: dropped");
        return;
    }
    sStampedFrame s;
    float fThrottle = 0.0f, fSteering = 0.0f;
    UnpackState(a, s.m_asStates, fThrottle, fSteering, m_avAnchors);
    // The frame carries the loop of the order, not the loop of its arrival, so that frames can be
    // matched with simulation loops.
    AddStampedFrame(s.m_asStates, pOrder->GetLoop(), fThrottle, fSteering);
}

// Action 1 saves the current camera and locks switching, action 2 unlocks it, and any other action
// is ignored while the lock holds. The camera type then chooses the target: 0 steps to the next
// play camera, or back to the saved one on action 2; 1 goes to the first camera; 3 goes to
// stand-by.
void cResidentCar::ProcessCameraSwitch(const sOrder* pOrder)
{
    const sOrderCarCameraType* pSwitch = OrderAs<sOrderCarCameraType>(pOrder);
    if (pSwitch == nullptr)
    {
        return;
    }
    const int32_t iKind = pSwitch->m_iCameraType;
    const int32_t iMode = pSwitch->m_iAction;
    const uint32_t uPlay = m_tCamera.GetPlayCameraCount();
    const uint32_t uCurrent = m_tCamera.GetCurrentCamera();
    // The lock is handled before the test for play cameras, so it is kept up to date even for a
    // car that has none. It also holds off the rear view in UpdateCamera.
    if (iMode == 1)
    {
        m_uSavedCamera = uCurrent;
        m_bCameraSwitched = true;
    }
    else if (iMode == 2)
    {
        m_bCameraSwitched = false;
    }
    else if (m_bCameraSwitched)
    {
        return;
    }
    if (uPlay == 0)
    {
        return; // no camera settings: nothing to switch
    }
    if (iKind == 0)
    {
        if (m_tCamera.IsStandByCamera(uCurrent))
        {
            return;
        }
        if (iMode == 2)
        {
            SelectCamera(m_uSavedCamera, true);
        }
        else if (!m_tCamera.IsStandByEnabled() && uCurrent < uPlay)
        {
            // Steps through the play cameras in a ring: with three of them, 2 is followed by (2 +
            // 1) % 3 = 0. Only indices below uPlay come here, so a mirror camera is never stepped
            // from.
            SelectCamera((uCurrent + 1) % uPlay, true);
        }
        else if (!m_tCamera.IsStandByEnabled())
        {
            PrintCamera(); // a rear mirror stays
        }
    }
    else if (iKind == 1)
    {
        if (!m_tCamera.IsStandByCamera(uCurrent))
        {
            SelectCamera(0, true);
        }
    }
    else if (iKind == 3)
    {
        // The index lies past the play and mirror cameras: with three of each it is 3 + 3 + 1 = 7.
        const uint32_t uStandBy = uPlay + m_tCamera.GetMirrorCameraCount() + 1;
        m_tCamera.EnableStandByCamera(1);
        SelectCamera(uStandBy, true);
    }
    else
    {
        LC_ERROR("Unmanaged car cameratype switch");
    }
}

// A camera chosen by an order names itself on the console.
void cResidentCar::SelectCamera(uint32_t uIndex, bool bRestart)
{
    m_tCamera.SetCamera(uIndex, bRestart);
    PrintCamera();
}

void cResidentCar::PrintCamera()
{
    if (m_pEngines->GetGraph() != nullptr)
    {
        m_pEngines->GetGraph()->AddConsoleLine(m_tCamera.GetText());
    }
}

// Brings the car back to its state for the start of a race, with the physics off until the
// countdown reaches zero or a respawn enables it. Bonuses and camera are reset too, unless the
// order asks to keep the bonuses; an order that cannot be read counts as not asking.
void cResidentCar::ProcessReset(const sOrder* pOrder)
{
    const sOrderPlayerReset* pReset = OrderAs<sOrderPlayerReset>(pOrder);
    const uint8_t uKeepBonuses = pReset != nullptr ? pReset->m_uValue : 0;
    ClearStampedFrames();
    m_tLayout.Reset();
    SetPhysicEnabled(false);
    SetFloating(false);
    ShowMortarTarget(false);
    SetTankState(1);
    m_fTank = m_sPhysic.fTankCapacity;
    ClearBonusEffects();
    if (uKeepBonuses == 0)
    {
        ResetBonuses();
    }
    if (uKeepBonuses == 0 && m_tCamera.GetPlayCameraCount() > 0)
    {
        const int32_t iDefault =
            m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_iDefaultCamera;
        // A negative setting turns into a very large unsigned number, so the one range test below
        // sends both negative and too large values to camera 0.
        const uint32_t uDefault = static_cast<uint32_t>(iDefault);
        m_tCamera.DisableStandByCamera();
        SelectCamera(uDefault < m_tCamera.GetPlayCameraCount() ? uDefault : 0, false);
    }
    // Comes after the bonuses may have been emptied, so that the selection is made from what the
    // car still holds, and before the atom is placed for it.
    m_pBonus->SelectNextBonus();
    PlaceBonusAtom();
    const float fStep = static_cast<float>(m_pEngines->GetDataBank()->GetLoopDelaySim());
    UpdateSoundPositions((m_mMatrix.GetPosition() - m_mStep.GetPosition()) * (1.0f / fStep));
    m_tLayout.Reset();
    m_tLayout.ShowWaitingPlayers(false);
}

void cResidentCar::ProcessValidation(const sOrder* pOrder)
{
    const sOrderValidation* pValidation = OrderAs<sOrderValidation>(pOrder);
    if (pValidation == nullptr)
    {
        return;
    }
    const int32_t iKind = pValidation->m_iKind;
    const float fValue = pValidation->m_fValue;
    const uint8_t uShow = pValidation->m_uFlag;
    // The flag governs the display only; the physics and camera effects of kind 0 below take place
    // whether or not it is set.
    if (uShow != 0 && m_tLayout.IsInit())
    {
        ShowValidation(iKind, fValue);
    }
    if (iKind == 0)
    {
        const int32_t n = static_cast<int32_t>(fValue);
        // Countdown steps from 0 up, and the special step -3, end the stand-by view; other
        // negative steps leave it running.
        if (n >= 0 || n == -3)
        {
            // Zero is the start signal: from here the physics moves the car, which ProcessReset
            // had held still.
            if (n == 0)
            {
                SetPhysicEnabled(true);
            }
            if (m_tCamera.IsStandByCamera(m_tCamera.GetCurrentCamera()) &&
                m_tCamera.GetPlayCameraCount() > 0)
            {
                const int32_t iDefault =
                    m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_iDefaultCamera;
                const uint32_t uDefault = static_cast<uint32_t>(iDefault);
                m_tCamera.DisableStandByCamera();
                SelectCamera(uDefault < m_tCamera.GetPlayCameraCount() ? uDefault : 0, true);
            }
            // Also covers stand-by being enabled while another camera is current, and a car
            // without play cameras, both of which skip the block above.
            m_tCamera.DisableStandByCamera();
        }
    }
}

// The display's part of a validation shown for this car; the value is cut to an integer.
void cResidentCar::ShowValidation(int32_t iKind, float fValue)
{
    // Converting a float outside the integer's range is undefined, so NaN, infinities and values
    // from two thousand million up become -1. Others lose their fraction towards zero: 3.9 gives
    // 3.
    const int32_t iValue =
        std::isfinite(fValue) && std::fabs(fValue) < 2.0e9f ? static_cast<int32_t>(fValue) : -1;
    switch (iKind)
    {
    case 0:
        if (iValue == cResidentCarLayout::k_COUNTDOWN_STEP_WAITING_FOR_PLAYERS)
        {
            ClearStampedFrames(); // the states of the race before are no longer wanted
        }
        m_tLayout.ShowCountdownStep(iValue, m_pEngines->nGetNetStatus() != 0);
        break;
    case 2:
    case 3:
        // Kinds 2 and 3 map to score pictures 0 and 1.
        m_tLayout.ShowScoreEvent(m_tLayout.GetScorePicture(static_cast<uint32_t>(iKind - 2)));
        break;
    case 4:
        m_tLayout.ShowWaitingPlayers(true);
        break;
    case 5:
        m_tLayout.ShowCheckpointPassed();
        break;
    case 6:
        m_tLayout.ShowScoreEvent(m_tLayout.GetLapPicture());
        break;
    case 7:
        m_tLayout.ShowWaitingPlayers(false);
        m_tLayout.ShowFinish(iValue);
        m_pBonus->FrameIcon(cAtomicCarBonus::k_NONE);
        // The race is over for this car, so every bonus kind below k_NONE has its icon state and
        // amount cleared on the display.
        for (int32_t e = 0; e < cAtomicCarBonus::k_NONE; ++e)
        {
            m_pBonus->SetIconState(e, 0);
            m_pBonus->SetBonusAmount(e, 0);
        }
        break;
    case 9:
        m_tLayout.ShowCountText(true);
        break;
    case 10:
        m_tLayout.ShowWrongCheckpoint();
        break;
    case 11:
        m_tLayout.ShowBattleUnlocked();
        break;
    case 1:
        break;
    default:
        // Kind 8 (a jump without landing, a chased car caught) is sent unshown; shown, the
        // display has nothing for it, as for a kind outside the catalogue.
        LC_ERROR("unknown challenge validation type");
        break;
    }
}

// ---- Packed states of this car.

void cResidentCar::GetPhysicState(sPhysicObjectState* pStates)
{
    if (!m_bCarInit || !ChassisExists())
    {
        return;
    }
    cEngineODEPhysics* pPhysics = m_pEngines->GetPhysics();
    pPhysics->GetPhysicObjectState(m_pBodyBox->GetObjectID(), pStates[0]);
    lgMatrix mInverse;
    pStates[0].m_mMatrix.Invert(mInverse);
    for (uint32_t i = 0; i < k_WHEELS; ++i)
    {
        sPhysicObjectState& r = pStates[1 + i];
        pPhysics->GetPhysicObjectState(m_apWheels[i]->GetObjectID(), r);
        // The world matrix just read is replaced by the placement relative to the car;
        // SetPhysicState turns it back.
        r.m_mMatrix = m_apWheels[i]->m_mRelativePosition;
        r.m_mMatrix.SetChanged(true);
        r.m_vAngularVelocity = mInverse.TransformNormal(r.m_vAngularVelocity);
    }
}

// The reverse of GetPhysicState: places the chassis, then rebuilds each wheel's world state from
// it. The atoms and the side ray's collision object follow, so that they do not lag behind the
// bodies.
void cResidentCar::SetPhysicState(const sStampedFrame& rFrame)
{
    if (!m_bCarInit || !ChassisExists())
    {
        return;
    }
    const sPhysicObjectState& rChassis = rFrame.m_asStates[0];
    m_pEngines->SetPhysicObjectState(m_pBodyBox->GetObjectID(), rChassis);
    lgMatrix mOffset;
    mOffset.SetPosition(m_vBodyOffset);
    for (uint32_t i = 0; i < k_WHEELS; ++i)
    {
        sPhysicObjectState s = rFrame.m_asStates[1 + i];
        // Read from left to right: the wheel's place on the car, the shift between car and body,
        // then the chassis in the world. Leaving out the shift would set the wheels off by
        // m_vBodyOffset.
        s.m_mMatrix = s.m_mMatrix * mOffset * rChassis.m_mMatrix;
        s.m_vAngularVelocity = rChassis.m_mMatrix.TransformNormal(s.m_vAngularVelocity);
        m_pEngines->SetPhysicObjectState(m_apWheels[i]->GetObjectID(), s);
    }
    UpdateAtomsFromPhysics();
    UpdateCollisionMatrix(AtomIndexOf(m_pSideRay));
}

// ---- Post-step.

void cResidentCar::PostStep()
{
    if (!m_bCarInit || !ChassisExists())
    {
        return;
    }
    // Kept before the physics moves m_mMatrix; the difference between the two is the way covered
    // in this step, used for the sound velocity below.
    m_mStep = m_mMatrix;
    m_mStep.SetChanged(true);
    if (IsPhysicEnabled())
    {
        UpdateAtomsFromPhysics();
    }
    UpdateKinematics();
    UpdateBoostTrail();
    UpdateWheelMeshes();
    // Bodies carry their own shapes: only the side ray follows the car here.
    PushAtomCollision(m_pSideRay);
    m_mMatrix.SetChanged(true);
    m_pBonus->Update();
    UpdateBonusTarget();
    const bool bDrawn = m_pWorldControllers == nullptr || !m_pWorldControllers->IsHeadless();
    if (bDrawn)
    {
        // UpdateReticule runs only with a target and a reticule that is not hidden; otherwise the
        // test stops early and the reticule is switched off.
        const bool bReticule = m_uBonusTarget != 0 && !m_bReticuleHidden && UpdateReticule();
        m_tLayout.ShowReticule(bReticule);
    }
    UpdateBodyTilt();
    m_vSavedForward = m_mMatrix.GetRow(2);
    m_mDisplay = m_mPreStep;
    m_mDisplay.SetChanged(true);
    // The atoms go back on the display matrix for the frames drawn until the next pre-step,
    // which puts them on the simulation's matrix again; with no view only the collision
    // objects follow.
    if (bDrawn)
    {
        UpdateAtomicMatrix(0);
    }
    else
    {
        UpdateAtomicCollisionOnly();
    }
    UpdateSideSparks();
    UpdateLamps();
    UpdateReverseStart();
    UpdateEngineSound();
    const float fStep = static_cast<float>(m_pEngines->GetDataBank()->GetLoopDelaySim());
    // Distance over step time gives the velocity: 0.2 covered in a step of 0.01 is 20.
    UpdateSoundPositions((m_mMatrix.GetPosition() - m_mStep.GetPosition()) * (1.0f / fStep));
    // The demands are saved before they are zeroed: ProcessPreStep falls back on these copies when
    // its frames run out. A demand not renewed by an order or a frame is therefore zero in the
    // next step.
    m_fSteering = m_fSteeringInput;
    m_fThrottle = m_fThrottleInput;
    m_fSteeringInput = 0.0f;
    m_fThrottleInput = 0.0f;
    UpdateCamera();
    UpdateTint();
}

// Before the step's demands are consumed: a car reverses while it moves backwards under a
// reverse demand.
void cResidentCar::UpdateReverseStart()
{
    if (m_fThrottleInput < 0.0f && m_fForwardSpeed < 0.0f)
    {
        // Only the first step of a reverse run stores its loop; later steps keep it, so the length
        // of the run can be measured. Any step without both conditions ends the run.
        if (m_iReverseStartLoop < 0)
        {
            m_iReverseStartLoop = m_pEngines->GetDataBank()->GetLocalGameParams().m_iSimLoop;
        }
    }
    else
    {
        m_iReverseStartLoop = k_IDLE;
    }
}

void cResidentCar::UpdateWheelMeshes()
{
    // The drawn wheel may be larger than the physical one; lifting it by the difference keeps its
    // lowest point on the ground. Radii of 0.40 and 0.35 give a lift of 0.05.
    const P3d vOffset = P3d(0.0f, 1.0f, 0.0f) * (m_fVisualWheelRadius - m_sPhysic.fWheelRadius);
    if (!m_bFloating)
    {
        // The wheel's speed is a length and has no sign, so the direction of spin comes from the
        // car's forward speed. A speed of 20 turns the wheel by 20 * 0.02 = 0.4 radians in a step.
        // A floating car keeps its last angles.
        const float fSign = m_fForwardSpeed >= 0.0f ? 1.0f : -1.0f;
        sPhysicObjectState sFront, sRear;
        m_pEngines->GetPhysics()->GetPhysicObjectState(m_apWheels[0]->GetObjectID(), sFront);
        m_pEngines->GetPhysics()->GetPhysicObjectState(m_apWheels[2]->GetObjectID(), sRear);
        m_fFrontSpin += fSign * lcMaths::fNorme(sFront.m_vLinearVelocity) * 0.02f;
        m_fRearSpin += fSign * lcMaths::fNorme(sRear.m_vLinearVelocity) * 0.02f;
    }
    const lgMatrix mFront = RotationAbout(P3d(1.0f, 0.0f, 0.0f), m_fFrontSpin) *
                            RotationAbout(P3d(0.0f, 1.0f, 0.0f), -m_fSteeringAngle);
    const lgMatrix mRear = RotationAbout(P3d(1.0f, 0.0f, 0.0f), m_fRearSpin);
    const lgMatrix mLeft = RotationAbout(P3d(0.0f, 1.0f, 0.0f), lcMaths::k_PI);
    for (uint32_t i = 0; i < k_WHEELS; ++i)
    {
        lgMatrix& rWheel = m_apWheels[i]->m_mRelativePosition;
        // Assigning the rotation overwrites the whole matrix, so the wheel's position is taken out
        // first and put back after.
        const P3d vPosition = rWheel.GetPosition();
        rWheel = i < 2 ? mFront : mRear;
        rWheel.SetPosition(vPosition);
        if (m_apWheelMeshes[i] == nullptr)
        {
            continue;
        }
        // Wheels 0 and 2 show the mesh turned by half a circle about Y. The turn stands on the
        // left, so it is applied to the mesh before spin and steering.
        lgMatrix mTarget = (i == 0 || i == 2) ? mLeft * rWheel : rWheel;
        mTarget.SetPosition(mTarget.GetPosition() + vOffset);
        m_apWheelMeshes[i]->m_mRelativePosition.BlendPosition(mTarget, 0.1f);
    }
}

void cResidentCar::UpdateBodyTilt()
{
    const sCarPhysic& p = m_sPhysic;
    const double dStep = m_pEngines->GetDataBank()->GetLoopDelaySim();
    if (m_iSuspensionRestoreCounter >= 0)
    {
        // Puts the normal suspension back on all joints once the count has lasted 0.02. With a
        // step of 0.01, a count started at 0 does so in its second step and then goes idle.
        ++m_iSuspensionRestoreCounter;
        if (m_iSuspensionRestoreCounter * dStep >= 0.02)
        {
            m_iSuspensionRestoreCounter = k_IDLE;
            for (uint32_t uJoint : m_auJoints)
            {
                m_pEngines->SetJointSuspension(uJoint, p.fSuspensionCFM, 0.0f);
            }
        }
    }
    const float m = p.fSuspensionMaxZAngle;
    // d is the distance of the roll from its target, which is the yaw rate times the largest angle
    // with wheels on the ground and zero in the air. The roll moves by at most 1 a step and lands
    // exactly once closer. With yaw rate 0.5, limit 10 and roll 2, the target is 5, d is -3 and
    // the roll becomes 3.
    const float d = m_bWheelContact ? m_fRoll - m_fYawRate * m : m_fRoll;
    m_fRoll = d > 1.0f ? m_fRoll - 1.0f : (d < -1.0f ? m_fRoll + 1.0f : m_fRoll - d);
    m_fRoll = std::clamp(m_fRoll, -m, m);
    // The nose rises only while the boost burns, the car gains speed, the front has no contact and
    // the speed lies between the suspension's minimum and just under the boost's maximum.
    if (m_bBurning && m_fForwardSpeedChange > 0.1f && !m_bFrontContact &&
        p.fSuspensionXMinVel * k_SPEED_SCALE <= m_fForwardSpeed &&
        m_fForwardSpeed < p.fBoostMaxSpeed * k_SPEED_SCALE - 1.0f)
    {
        m_fPitch = std::min(p.fSuspensionMaxXAngle,
                            p.fSuspensionXInc * m_fForwardSpeedChange + m_fPitch);
    }
    else if (m_fPitch > 0.0f)
    {
        // On the move the pitch falls faster the more the speed changes; near standstill it falls
        // by the fixed increment. The max below stops it at level, so it never turns negative.
        const float fDrop = m_fForwardSpeed > 1.0f
                                ? std::fabs(m_fForwardSpeedChange) + p.fSuspensionXDec
                                : p.fSuspensionXInc;
        m_fPitch = std::max(0.0f, m_fPitch - fDrop);
    }
    // Roll and pitch have been advanced already, so they stay current even for a car without a
    // body mesh.
    if (m_pBodyMesh == nullptr)
    {
        return;
    }
    constexpr float k_DEG = lcMaths::k_PI / 180.0f;
    lgMatrix mMove;
    // Lifts the body and shifts it back along with the pitch: 5 degrees move it by 0.1 both ways.
    mMove.SetPosition(P3d(0.0f, m_fPitch * 0.02f, -m_fPitch * 0.02f));
    m_pBodyMesh->m_mRelativePosition = mMove *
                                       RotationAbout(P3d(1.0f, 0.0f, 0.0f), -m_fPitch * k_DEG) *
                                       RotationAbout(P3d(0.0f, 0.0f, 1.0f), m_fRoll * k_DEG);
    PlaceBonusAtom(); // the mounted bonus rolls and pitches with the body
    for (uint32_t i = 0; i < m_uFlareCount; ++i)
    {
        // Flare placements are relative to the body mesh, so they are worked out again from its
        // new matrix each step; otherwise the flares would stay behind when the body tilts.
        m_apFlares[i]->m_mRelativePosition =
            m_amFlarePlacements[i] * m_pBodyMesh->m_mRelativePosition;
        m_apFlares[i]->m_mRelativePosition.SetChanged(true);
    }
}

void cResidentCar::UpdateCamera()
{
    if (!m_bCarInit)
    {
        return;
    }
    const uint32_t uPlay = m_tCamera.GetPlayCameraCount();
    const uint32_t uCurrent = m_tCamera.GetCurrentCamera();
    if (!m_bCameraSwitched && !m_tCamera.IsStandByEnabled() && uPlay > 0)
    {
        if (m_bRearViewWanted && uCurrent < uPlay)
        {
            // The mirror of a play camera lies uPlay places further on: with three play cameras,
            // camera 1 has mirror 4, and releasing the rear view returns from 4 to 1. The block is
            // skipped during a camera lock or stand-by.
            m_tCamera.SetCamera(uCurrent + uPlay, false);
        }
        else if (!m_bRearViewWanted && m_tCamera.IsMirrorCamera(uCurrent))
        {
            m_tCamera.SetCamera(uCurrent - uPlay, false);
        }
    }
    cAtomicObject* pAtom = GetAtomic(GetCameraAnchor());
    if (pAtom == nullptr)
    {
        return;
    }
    if (m_pWorldControllers != nullptr && m_pWorldControllers->IsHeadless())
    {
        // No view follows the camera; the anchor still counts as moved, as when the camera
        // places it, so that the collision objects are pushed at the same points.
        pAtom->m_mRelativePosition.SetChanged(true);
        return;
    }
    sCarCameraInput s;
    s.m_pAtomMatrix = &pAtom->m_mRelativePosition;
    s.m_pCarMatrix = &m_mMatrix;
    s.m_dStep = m_pEngines->GetDataBank()->GetLoopDelaySim();
    s.m_iPreBoostCounter = m_iPreBoostCounter;
    s.m_vVelocity = m_vVelocity;
    // These counters are negative while idle, so zero already means that the state has begun.
    s.m_bUpsideDown = m_iUpsideDownCounter >= 0;
    s.m_bAirborne = m_iAirborneCounter >= 0;
    s.m_bLoopStick = m_bLoopStick;
    s.m_iPlayerState = m_iPlayerState;
    s.m_vOffset = m_bLoopStick ? P3d(-2.0f, 0.0f, 0.0f) : P3d(0.0f, 0.0f, 0.0f);
    s.m_pEngines = m_pEngines;
    m_tCamera.Update(s);
    // The camera update writes the anchor's matrix through the pointer given above, so the change
    // has to be flagged here by hand.
    pAtom->m_mRelativePosition.SetChanged(true);
}
