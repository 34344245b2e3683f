// The driving step of cResidentCar: contacts, tank and gears, steering, motor, loop gravity,
// recovery and flight, once per simulation step before the physics step.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "catomicobject.h"
#include "cdatabank.h"
#include "cengineodecollision.h"
#include "cengineodephysics.h"
#include "cengines.h"
#include "cenginesound.h"
#include "carviewedsound.h"
#include "cresidentcar.h"
#include "lcglobals.h"
#include "lcmaths.h"

namespace
{
// Compared with the height of the car's up axis: a smaller value means the car leans more than 80
// degrees.
constexpr float k_COS_80 = 0.1736482f;
// An axis whose height exceeds this lies within 30 degrees of vertical.
constexpr float k_COS_30 = 0.8660254f;
constexpr float k_COS_25 = 0.9063078f;

// Rounds toward zero: 0.1 s at a step of 0.03 s is 3 steps. A time shorter than one step gives 0.
int32_t StepsOf(double dSeconds, double dStep)
{
    return static_cast<int32_t>(dSeconds / dStep);
}
} // namespace

// Runs once per step, from the first collision report or, if there was none, from DriveStep.
// m_bContactsReset records that it has run.
void cResidentCar::ResetContacts()
{
    m_bPreviousFrontContact = m_bFrontContact;
    m_bBodyContact = m_bWheelContact = m_bBoxContact = false;
    m_bFrontContact = false;
    m_iPreviousSideContact = m_iSideContact;
    m_iSideContact = 0;
    m_fLandingStrength = 0.0f;
    // Stands for "no wheel on the ground". It makes the low-friction tests fail in the air, and
    // the force formulas cap it at 1.
    m_fGroundFriction = FLT_MAX;
    m_bContactsReset = true;
}

// Sorts each contact by which of the car's atoms was touched: body box, body capsule, side ray or
// wheel. It only records flags, which DriveStep uses once the step's reports are in.
void cResidentCar::OnCollision(const sCollisionReport& rReport)
{
    // The first report after a DriveStep clears the flags of the step before, and later ones add
    // to them.
    if (!m_bContactsReset)
    {
        ResetContacts();
    }
    if ((rReport.m_uFlags & k_REPORT_CONTACTS) == 0 || m_pBodyBox == nullptr)
    {
        return;
    }
    const uint32_t uFirst = rReport.m_uFirstObjectID;
    const uint32_t uSecond = rReport.m_uSecondObjectID;
    if (uFirst == 0 || uSecond == 0)
    {
        return;
    }
    const bool bFirstIsCar = OwnsObject(uFirst) && !OwnsObject(uSecond);
    // If both objects belong to the car, the first one counts as its own.
    const uint32_t uMine = bFirstIsCar || OwnsObject(uFirst) ? uFirst : uSecond;
    const uint32_t uOther = uMine == uFirst ? uSecond : uFirst;
    const sCollisionObjectSettings& rOther =
        m_pEngines->GetCollision()->GetCollisionObjectSettings(uOther);
    const bool bSolid = rOther.m_eCollisionType == E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID;
    if (uMine == m_pBodyBox->GetObjectID() && bSolid)
    {
        m_bBodyContact = m_bBoxContact = true;
        const P3d vForward = m_mMatrix.GetRow(2);
        for (uint32_t i = 0; i < rReport.m_asContactPoints.GetSize() && !m_bFrontContact; ++i)
        {
            P3d vNormal = rReport.m_asContactPoints[i].m_vNormal;
            if (uMine == uFirst)
            {
                // The test needs the normal pointing from the car to the other object, so it is
                // turned round when the car is the first of the pair.
                vNormal = vNormal * -1.0f;
            }
            // 0.7 accepts normals within about 45 degrees of straight ahead. One such point is
            // enough and ends the loop.
            m_bFrontContact = lcMaths::fDotProduct(vNormal, vForward) >= 0.7f;
        }
        return;
    }
    if (m_pBodyCapsule != nullptr && uMine == m_pBodyCapsule->GetObjectID() && bSolid)
    {
        // The capsule does not set m_bBoxContact, so touching with it alone never counts as
        // overturned.
        m_bBodyContact = true;
        return;
    }
    if (m_pSideRay != nullptr && uMine == m_pSideRay->GetObjectID())
    {
        // Only the first side hit of a step counts. Objects with category bit 4, such as the
        // bodies of cResidentCarBonusObstacle, are ignored.
        if (m_iSideContact == 0 && (rOther.m_uCategoryBits & 4u) == 0 &&
            rReport.m_asContactPoints.GetSize() > 0)
        {
            lgMatrix mInverse;
            m_mMatrix.Invert(mInverse);
            // In the car's own axes the sign of x tells the side: 1 for positive x, -1 otherwise.
            const P3d v = mInverse.TransformCoord(rReport.m_asContactPoints[0].m_vPosition);
            m_iSideContact = v.x > 0.0f ? 1 : -1;
        }
        return;
    }
    // The first solid wheel contact of a step decides the ground friction, and later wheels are
    // not looked at.
    if (!m_bWheelContact && bSolid)
    {
        for (cAtomicObject* pWheel : m_apWheels)
        {
            if (pWheel != nullptr && uMine == pWheel->GetObjectID())
            {
                m_fGroundFriction = std::min(m_fGroundFriction, rOther.m_fFriction);
                m_bWheelContact = true;
                return;
            }
        }
    }
}

// The sign of the counter is the state: zero or more is overturned, below zero is upright, and a
// change must last about 0.1 s. At a step of 0.02 s the counter climbs from -5 and reaches 0 on
// the fifth overturned step, then is held at 5. Back on its wheels the car needs six steps to go
// from 5 to -1. This keeps a short bump from starting UpdateRecovery's torque.
void cResidentCar::UpdateUpsideDown()
{
    const double dStep = m_pEngines->GetDataBank()->GetLoopDelaySim();
    const bool bOverturned =
        !m_bWheelContact && m_bBoxContact && m_mMatrix.GetRow(1).y < k_COS_80;
    if (bOverturned)
    {
        // An idle counter (a car placed on its roof) starts its 0.1 s like any other.
        if (m_iUpsideDownCounter == k_IDLE)
        {
            m_iUpsideDownCounter = -StepsOf(0.1, dStep);
        }
        m_iUpsideDownCounter = m_iUpsideDownCounter < 0 ? m_iUpsideDownCounter + 1
                                                        : StepsOf(0.1, dStep);
    }
    else
    {
        m_iUpsideDownCounter = m_iUpsideDownCounter >= 0 ? m_iUpsideDownCounter - 1
                                                         : -StepsOf(0.1, dStep);
    }
    P3d vDirection = m_vVelocity;
    vDirection.Normalize();
    // Drifting means that the car moves more than about 18 degrees off its long axis (cosine
    // 0.95). The minimum speed leaves out a direction made of noise.
    m_bDrifting = m_bWheelContact && !m_bBoxContact && m_fSpeed >= 1.0f &&
                  std::fabs(lcMaths::fDotProduct(m_mMatrix.GetRow(2), vDirection)) <= 0.95f;
    if (m_iFreezeCounter >= 0)
    {
        // Stays below the 0.5 limit in UpdateSteering and UpdateMotor, so a frozen car is driven
        // as if on slippery ground.
        m_fGroundFriction = 0.4f;
    }
}

// The order matters. The upside-down step comes first because it can change the friction, the tank
// step fills in the gear values the motor uses, and the slip step comes last because the steering
// may clear the slip for this step.
void cResidentCar::DriveStep()
{
    if (!m_bCarInit || !ChassisExists())
    {
        return;
    }
    // A resting body is enabled before the driving forces are applied to it.
    if (m_fThrottleInput != 0.0f && !IsPhysicEnabled())
    {
        SetPhysicEnabled(true);
    }
    // Without any collision report this step, the contacts of the last step would still count.
    if (!m_bContactsReset)
    {
        ResetContacts();
    }
    UpdateUpsideDown();
    // Cleared only after this step's contacts are complete, so that the next collision report
    // starts a new set.
    m_bContactsReset = false;
    UpdateTankAndGear();
    UpdateSteering();
    UpdateMotor();
    UpdateLoopGravity();
    UpdateRecovery();
    UpdateAirborne();
    UpdateBonusEffects();
    UpdateWheelSlip();
}

// Decides what the tank can pay for and from that picks the gear: first, pre-boost, boost or
// basic. The results are m_fDrive, m_fGearTopSpeed, m_fGearAcceleration and m_bBurning, which
// UpdateMotor turns into force. Without wheel contact the drive stays 0 and nothing is burned.
void cResidentCar::UpdateTankAndGear()
{
    const sCarPhysic& p = m_sPhysic;
    m_fDrive = 0.0f;
    m_bBurning = false;
    const bool bBlocked = m_bFrontContact && m_fForwardSpeed < 1.0f;
    // A negative counter means the pre-boost delay is still running, and the low burn rate
    // applies.
    const float fBurnRate = m_iPreBoostCounter < 0 ? p.fLowLevelBurnRate : p.fHighLevelBurnRate;
    const float g = m_fThrottleInput;
    const float fTank = m_fTank;
    bool bTriedToBurn = false;
    if (m_bWheelContact)
    {
        float fBurned = 0.0f;
        bool bFirstGear = false;
        if (g > 0.0f && !bBlocked)
        {
            bTriedToBurn = true;
            // The step's burn is paid in full or not at all. At full throttle and a rate of 0.5, a
            // tank of 0.3 is emptied and fBurned stays 0, which leads to the basic gear below.
            if (fTank >= g * fBurnRate)
            {
                fBurned = g;
                m_bBurning = true;
                m_fTank = fTank - g * fBurnRate;
            }
            else
            {
                m_fTank = 0.0f;
            }
            // First gear needs burning. UpdateKinematics starts its pre-boost count at the same
            // speed limit, so the two gears join up.
            if (fBurned > 0.0f && m_fForwardSpeed < (p.fFirstGearMaxSpeed - 1.0f) * k_SPEED_SCALE)
            {
                m_fDrive = fBurned;
                m_fGearTopSpeed = p.fFirstGearMaxSpeed;
                m_fGearAcceleration = p.fFirstGearAcceleration;
                bFirstGear = true;
            }
        }
        if (!bFirstGear)
        {
            // Tells burning from not burning. With maximum speeds of 300 and 200, full throttle
            // gives 300 >= 200 when burning but 0 >= 200 when not, which selects the basic gear.
            // Reverse never burns and goes there too. With no throttle both sides are 0, so this
            // branch runs with a drive of 0.
            if (p.fBoostMaxSpeed * fBurned >= p.fBasicMaxSpeed * std::fabs(g))
            {
                const bool bPreBoost = m_iPreBoostCounter < 0;
                const float fTop = bPreBoost ? p.fPreBoostMaxSpeed : p.fBoostMaxSpeed;
                const float fAcceleration =
                    bPreBoost ? p.fPreBoostAcceleration : p.fBoostAcceleration;
                if (m_fForwardSpeed < fTop * k_SPEED_SCALE)
                {
                    m_fGearTopSpeed = fTop;
                    m_fDrive = fBurned;
                    m_fGearAcceleration = fAcceleration;
                }
                else
                {
                    m_fGearAcceleration = 0.0f;
                }
            }
            else if (m_fForwardSpeed < p.fBasicMaxSpeed * k_SPEED_SCALE)
            {
                m_fDrive = std::fabs(g);
                m_fGearTopSpeed = p.fBasicMaxSpeed;
                // A blocked car burns nothing, so forward throttle against an obstacle ends up
                // here with a fixed acceleration.
                m_fGearAcceleration = bBlocked ? 50.0f : p.fBasicAcceleration;
            }
            else
            {
                m_fGearAcceleration = 0.0f;
            }
        }
    }
    if (m_iTankState == 3)
    {
        // Starts from the level before this step's burn, so burning costs nothing while state 3
        // lasts. The state ends when the tank is full, in the last test below.
        m_fTank = std::min(fTank + 1.0f, p.fTankCapacity);
    }
    else if (m_iEMPCounter >= 0)
    {
        UpdateEMPDrain();
    }
    else if (m_iTankFrozen == 0 && !bTriedToBurn && m_fTank < p.fTankCapacity)
    {
        m_iTankState = 2;
        float fFactor = 0.3f;
        if (m_fForwardSpeed >= -0.1f && m_fForwardSpeed < 0.1f)
        {
            fFactor = 0.6f;
        }
        else if (m_fForwardSpeed < -0.1f)
        {
            fFactor = 1.2f;
        }
        m_fTank = std::min(p.fTankCapacity, m_fTank + p.fTankRefillRate * fFactor);
    }
    // Exact comparison works at both ends: a burn that cannot be paid assigns 0, and the refill is
    // cut to exactly the capacity. The state test makes the sound play once per emptying.
    if (m_fTank == 0.0f && m_iTankState != 0)
    {
        m_iTankState = 0;
        PlayViewedSound(m_pWorldControllers, m_uResidentID, E_SOUND_EVENT_TANK_EMPTY);
    }
    else if (m_fTank == p.fTankCapacity && m_iTankState != 1)
    {
        m_iTankState = 1;
    }
}

void cResidentCar::UpdateSteering()
{
    const sCarPhysic& p = m_sPhysic;
    // One-slot delay line: the value read is the current input.
    m_fSteeringDelay = m_fSteeringInput;
    float s = m_fSteeringDelay;
    if (m_iTrapCounter >= 0)
    {
        // While the trap counter runs, left and right are swapped.
        s = -s;
    }
    m_fSteeringInput = s;
    // Degrees to radians: a maximum of 30 and an input of 0.5 give about 0.262.
    const float d = p.fMaxSteeringAngle * lcMaths::k_PI / 180.0f * s;
    float g = m_fSteeringAngle;
    const float e = p.fSteeringVelocity;
    const float f = p.fCounterSteeringVelocity;
    // The angle moves toward d in one of three ways. Beyond d it comes back by the fixed amount e.
    // On the other side of centre it covers the share f of the gap, and on the same side the share
    // e. With d = 0.4, e = 0.25 and f = 0.5, 0.2 becomes 0.25 and -0.2 becomes 0.1. The min and
    // max stop it at d.
    bool bSameWay = false;
    if (d < 0.0f)
    {
        if (g < d)
        {
            g = std::min(d, g + e);
        }
        else if (g > 0.0f)
        {
            g = std::max(d, g + (d - g) * f);
        }
        else
        {
            g = std::max(d, g + (d - g) * e);
            bSameWay = true;
        }
    }
    else if (d > 0.0f)
    {
        if (g > d)
        {
            g = std::max(d, g - e);
        }
        else if (g < 0.0f)
        {
            g = std::min(d, g + (d - g) * f);
        }
        else
        {
            g = std::min(d, g + (d - g) * e);
            bSameWay = true;
        }
    }
    else
    {
        g = g - g * p.fUnsteeringVelocity;
        // The decay alone would never reach 0, and the straight-ahead test further down needs
        // exactly 0.
        if (std::fabs(g) < 0.001f)
        {
            g = 0.0f;
        }
    }
    m_fSteeringAngle = g;
    cEngineODEPhysics* pPhysics = m_pEngines->GetPhysics();
    // Equal lower and upper limits hold the front wheel at this angle.
    pPhysics->SetJointLimits(m_auJoints[0], g, g);
    pPhysics->SetJointLimits(m_auJoints[1], g, g);
    const uint32_t uChassis = m_pBodyBox->GetObjectID();
    if (bSameWay && m_bWheelContact && m_fYawRate * g < 0.0f)
    {
        const float fForce =
            -(m_fForwardSpeed * g * p.fSteeringpower * std::min(m_fGroundFriction, 1.0f));
        m_pEngines->AddPhysicObjectRelForce(uChassis, P3d(fForce, 0.0f, 0.0f));
    }
    // Driving straight with no drift or body contact, the wheels get no slip for this step;
    // UpdateWheelSlip applies that and then restores the normal values.
    if (g == 0.0f && !m_bBodyContact && m_bWheelContact && !m_bDrifting &&
        std::fabs(m_fYawRate) <= 0.01f)
    {
        m_fFrontSlip = 0.0f;
        m_fRearSlip = 0.0f;
    }
    if (m_fGroundFriction < 0.5f && !m_bFrontContact && std::fabs(m_fYawRate) < 1.0f)
    {
        // On slippery ground the body is turned directly, in proportion to speed and steering
        // angle, until its yaw rate reaches 1.
        m_pEngines->AddPhysicObjectRelTorque(uChassis, P3d(0.0f, g * -10.0f * m_fSpeed, 0.0f));
    }
}

// Rises linearly with speed: limits of 10 and 30 give 20 at half the boost top speed. It is not
// capped above that speed.
float cResidentCar::AutoBrake() const
{
    const sCarPhysic& p = m_sPhysic;
    return p.fMinAutoBrake +
           m_fSpeed / (p.fBoostMaxSpeed * k_SPEED_SCALE) * (p.fMaxAutoBrake - p.fMinAutoBrake);
}

// Drives the car in one of two ways: by forces on the chassis when the ground is slippery,
// otherwise through the motors of the rear wheel joints. Each joint is rewritten every call, so no
// setting survives from the last step.
void cResidentCar::UpdateMotor()
{
    const sCarPhysic& p = m_sPhysic;
    cEngineODEPhysics* pPhysics = m_pEngines->GetPhysics();
    const uint32_t uChassis = m_pBodyBox->GetObjectID();
    const float fThrottle = m_fThrottleInput;
    sJointDynamicSettings sRear;
    if (m_iPlayerState == 4)
    {
        // A target speed of 0 with a force limit brakes the rear wheels.
        sRear.m_afVelocity[1] = 0.0f;
        sRear.m_afMaxForce[1] = 200.0f;
    }
    else if (m_fGroundFriction < 0.5f && !m_bFrontContact)
    {
        if (fThrottle > 0.0f)
        {
            // The acceleration is capped at 20 here: a gear value of 30 at full drive gives a
            // force of 400.
            m_pEngines->AddPhysicObjectRelForce(
                uChassis, P3d(0.0f, 0.0f, std::min(20.0f, m_fGearAcceleration) * 20.0f * m_fDrive));
        }
        else if (fThrottle < 0.0f)
        {
            m_pEngines->AddPhysicObjectRelForce(uChassis, P3d(0.0f, 0.0f, fThrottle * 20.0f));
        }
        else
        {
            const float c = AutoBrake();
            if (c >= 0.0f)
            {
                P3d vDirection = m_vVelocity;
                vDirection.Normalize();
                m_pEngines->AddPhysicObjectForce(uChassis,
                                                 vDirection * -(m_fGroundFriction * c));
            }
        }
    }
    else
    {
        if (fThrottle >= 0.0f)
        {
            // Negative wheel speed drives the car forward; the reverse branch below uses a
            // positive one.
            sRear.m_afVelocity[1] = -m_fGearTopSpeed;
            // The force grows with the root of the speed, five times the gear value at speed 25,
            // and never falls below the value for speed 1.
            sRear.m_afMaxForce[1] =
                std::max(1.0f, std::sqrt(m_fSpeed)) * m_fGearAcceleration * m_fDrive;
            // Helps a car that burns but is still losing speed below the minimum boost speed.
            if (m_bBurning && m_fForwardSpeedChange < 0.0f &&
                m_fForwardSpeed < p.fBoostMinSpeed * k_SPEED_SCALE)
            {
                m_pEngines->AddPhysicObjectForce(
                    uChassis, m_mMatrix.GetRow(2) * (std::min(m_fGroundFriction, 1.0f) * 1000.0f));
            }
        }
        else
        {
            sRear.m_afVelocity[1] = 10.0f;
            // The throttle is negative here, so the limit comes out positive: a brake of 100 at
            // -0.5 gives 50. The same setting slows a rolling car and then moves it backwards.
            sRear.m_afMaxForce[1] = -p.fBrake * fThrottle;
        }
        // Replaces the drive set above when the car coasts: the motor now holds the wheels toward
        // 0 with the automatic brake force.
        if (m_bWheelContact && fThrottle == 0.0f && m_fForwardSpeedChange < 0.01f)
        {
            const float c = AutoBrake();
            if (c >= 0.0f)
            {
                sRear.m_afVelocity[1] = 0.0f;
                sRear.m_afMaxForce[1] = c;
            }
        }
    }
    const sJointDynamicSettings sFront;
    pPhysics->SetJointDynamicSettings(m_auJoints[0], sFront);
    pPhysics->SetJointDynamicSettings(m_auJoints[1], sFront);
    pPhysics->SetJointDynamicSettings(m_auJoints[2], sRear);
    pPhysics->SetJointDynamicSettings(m_auJoints[3], sRear);
}

// Keeps the car on the track while it climbs, with gravity against its forward axis. The faster it
// goes, the more world gravity gives way to a pull forward and into the road; at half the boost
// top speed each has half its weight.
void cResidentCar::UpdateLoopGravity()
{
    const P3d vWorld = WorldGravity();
    const P3d vForward = m_mMatrix.GetRow(2);
    if (m_bLoopStick && m_bWheelContact && lcMaths::fDotProduct(vWorld, vForward) < 0.0f)
    {
        const float t = std::min(1.0f, m_fSpeed / (m_sPhysic.fBoostMaxSpeed * k_SPEED_SCALE));
        const P3d vGravity = (vForward - m_mMatrix.GetRow(1)) * (m_fLoopStickFactor * t) +
                             vWorld * (1.0f - t);
        SetBodiesGravityMode(2, &vGravity);
        m_bLoopGravity = true;
    }
    else if (m_bLoopGravity)
    {
        SetBodiesGravityMode(1, nullptr);
        m_bLoopGravity = false;
    }
}

void cResidentCar::UpdateRecovery()
{
    const uint32_t uChassis = m_pBodyBox->GetObjectID();
    if (lcMaths::fNorme(m_vExternalForce) > 1.0f)
    {
        m_pEngines->AddPhysicObjectForce(uChassis, m_vExternalForce);
    }
    // A floating car is only slowed, twice as strongly up and down as sideways, and gets no
    // righting torque.
    if (m_bFloating)
    {
        m_pEngines->AddPhysicObjectForce(
            uChassis, P3d(-20.0f * m_vVelocity.x, -40.0f * m_vVelocity.y, -20.0f * m_vVelocity.z));
        m_pEngines->AddPhysicObjectTorque(uChassis, m_vAngularVelocity * -40.0f);
        return;
    }
    // Not overturned, but the car may sit on its box with the wheels off the ground. Throttle then
    // pushes the chassis itself, as the wheels cannot.
    if (m_iUpsideDownCounter < 0)
    {
        if (m_bBoxContact && !m_bFrontContact && !m_bWheelContact && m_fThrottleInput != 0.0f &&
            std::fabs(m_fForwardSpeed) < 1.0f)
        {
            m_pEngines->AddPhysicObjectRelForce(uChassis,
                                                P3d(0.0f, 0.0f, m_fThrottleInput * 1000.0f));
        }
        return;
    }
    // Already turning fast: more torque would carry it past the upright position.
    if (lcMaths::fNorme(m_vAngularVelocity) >= 3.0f)
    {
        return;
    }
    const float m = m_sPhysic.fBodyMass;
    const float fForwardY = m_mMatrix.GetRow(2).y;
    const float fRightY = m_mMatrix.GetRow(0).y;
    P3d vTorque;
    // Chooses the torque by the axis nearest to vertical. Standing on its tail or nose, the car is
    // pitched about x; lying on a side, it is rolled about z. A forward height of 0.9 exceeds
    // 0.866 and takes the first case. Otherwise it is taken to be on its roof and rolled, but only
    // below speed 10; above that it is braked first.
    if (fForwardY > k_COS_30)
    {
        vTorque = P3d(-40.0f * m, 0.0f, 0.0f);
    }
    else if (fForwardY < -k_COS_30)
    {
        vTorque = P3d(40.0f * m, 0.0f, 0.0f);
    }
    else if (fRightY > k_COS_30)
    {
        vTorque = P3d(0.0f, 0.0f, -40.0f * m);
    }
    else if (fRightY < -k_COS_30)
    {
        vTorque = P3d(0.0f, 0.0f, 40.0f * m);
    }
    else if (m_fSpeed < 10.0f)
    {
        vTorque = P3d(0.0f, 0.0f, 40.0f * m);
    }
    else
    {
        m_pEngines->AddPhysicObjectForce(uChassis, m_vVelocity * -30.0f);
        return;
    }
    m_pEngines->AddPhysicObjectRelTorque(uChassis, vTorque);
}

// Gives a jump its own gravity, turns the car along its flight path, and on touchdown puts gravity
// and speed limits back and plays the landing.
void cResidentCar::UpdateAirborne()
{
    const sCarPhysic& p = m_sPhysic;
    const double dStep = m_pEngines->GetDataBank()->GetLoopDelaySim();
    const bool bEnabled = IsPhysicEnabled();
    if (!m_bWheelContact && !m_bBoxContact && !m_bFloating && bEnabled)
    {
        // The jump starts only after about 0.05 s without contact, so small bumps do not count. At
        // a step of 0.02 s the counter goes -2, -1, 0 and the third step is the first of the jump.
        m_iAirborneCounter =
            m_iAirborneCounter == k_IDLE ? -StepsOf(0.05, dStep) : m_iAirborneCounter + 1;
        if (m_iAirborneCounter < 0)
        {
            return;
        }
        const float s = m_fSpeed / (p.fBoostMaxSpeed * k_SPEED_SCALE);
        const float fRatio =
            p.fMinJumpGravityRatio + (p.fMaxJumpGravityRatio - p.fMinJumpGravityRatio) * s;
        // Gravity is fixed at take-off from the speed at that moment. Off the throttle it then
        // grows by 0.5 percent per step until it passes the cap, so letting go brings the car down
        // sooner.
        if (m_iAirborneCounter == 0)
        {
            m_vGravity = WorldGravity() * fRatio;
            m_fGravityCap = lcMaths::fNorme(m_vGravity) + 2.0f * s;
        }
        else if (m_fThrottleInput <= 0.0f && lcMaths::fNorme(m_vGravity) <= m_fGravityCap)
        {
            m_vGravity = m_vGravity * 1.005f;
        }
        SetBodiesGravityMode(2, &m_vGravity);
        SetBodiesMaxSpeeds(50.0f, 50.0f);
        // Attitude help: turn the car toward its flight direction.
        const float fRearLeft = m_apWheels[2]->m_mRelativePosition(3, 1);
        const float fRearRight = m_apWheels[3]->m_mRelativePosition(3, 1);
        P3d vHorizontal = m_vVelocity;
        vHorizontal.y = 0.0f;
        vHorizontal.Normalize();
        P3d vForwardFlat = m_mMatrix.GetRow(2);
        vForwardFlat.y = 0.0f;
        vForwardFlat.Normalize();
        // Helps only a car that flies nearly level and straight: rear wheels at similar heights,
        // heading within 25 degrees of the flight, moving forward and hardly rotating.
        if (std::fabs(fRearLeft - fRearRight) <= 0.3f &&
            lcMaths::fDotProduct(vHorizontal, vForwardFlat) > k_COS_25 &&
            m_fForwardSpeed >= 1.0f && lcMaths::fNorme(m_vAngularVelocity) < 1.0f)
        {
            P3d vDirection = m_vVelocity;
            vDirection.Normalize();
            // A ratio of 0 keeps the slope of the flight path, 1 takes that of m_vSavedForward.
            vDirection.y = vDirection.y + (m_vSavedForward.y - vDirection.y) * p.fJumpStabilityRatio;
            vDirection.Normalize();
            // An upside-down car gets an upside-down target, so the blend does not roll it over in
            // the air.
            const float fSign = m_mMatrix.GetRow(1).y < 0.0f ? -1.0f : 1.0f;
            P3d vSide = lcMaths::CrossProduct(P3d(0.0f, fSign, 0.0f), vDirection);
            vSide.Normalize();
            const P3d vUp = lcMaths::CrossProduct(vDirection, vSide);
            lgMatrix mTarget;
            mTarget.SetRow(0, vSide);
            mTarget.SetRow(1, vUp);
            mTarget.SetRow(2, vDirection);
            mTarget.SetPosition(m_mMatrix.GetPosition());
            lgMatrix m = m_mMatrix;
            // A gravity ratio of 0.9 turns the car a tenth of the way each step, and a ratio of 1
            // or more not at all.
            m.BlendSlerp(mTarget, 1.0f - fRatio > 0.0f ? 1.0f - fRatio : 0.0f);
            m.SetPosition(m_mMatrix.GetPosition());
            // The chassis takes the new attitude with its velocities kept.
            sPhysicObjectState sState;
            m_pEngines->GetPhysics()->GetPhysicObjectState(m_pBodyBox->GetObjectID(), sState);
            // The body belongs to the box atom, so the car's new matrix is combined with the box's
            // local one before it is written back.
            lgMatrix mBox = m_pBodyBox->m_mRelativePosition * m;
            sState.m_mMatrix = mBox;
            m_pEngines->SetPhysicObjectState(m_pBodyBox->GetObjectID(), sState);
            m_mMatrix = m;
            m_mMatrix.SetChanged(true);
        }
        return;
    }
    // Only a jump that got past the delay lands; shorter hops just return to idle below.
    if (m_iAirborneCounter >= 0)
    {
        SetBodiesGravityMode(1, nullptr);
        SetBodiesMaxSpeeds(m_fMaxLinearSpeed, m_fMaxLinearSpeed);
        if (m_fSpeed > 40.0f)
        {
            for (uint32_t uJoint : m_auJoints)
            {
                m_pEngines->SetJointSuspension(uJoint, 0.0f, 0.0f);
            }
            m_iSuspensionRestoreCounter = 0;
        }
        // The counter is the flight time in steps: 60 steps give volume 120 and strength 0.6, and
        // 100 steps or more give the maximum of 200 and 1.
        const int32_t iVolume = std::min(2 * m_iAirborneCounter, 200);
        m_fLandingStrength = static_cast<float>(iVolume) / 200.0f;
        // The longer the fall, the louder the landing.
        if (m_pEngines->GetSound() != nullptr && m_uLandingSound != 0)
        {
            m_pEngines->GetSound()->SetVolume(m_uLandingSound, iVolume);
            ActivateSound(m_uLandingSound, true, false);
        }
    }
    m_iAirborneCounter = k_IDLE;
}

// Changes one field in a copy of each wheel's settings and writes the whole copy back, which keeps
// the friction and the masks.
void cResidentCar::UpdateWheelSlip()
{
    cEngineODECollision* pCollision = m_pEngines->GetCollision();
    for (uint32_t i = 0; i < k_WHEELS; ++i)
    {
        const uint32_t uWheel = m_apWheels[i]->GetObjectID();
        sCollisionObjectSettings s = pCollision->GetCollisionObjectSettings(uWheel);
        s.m_fSlipFactor = i < 2 ? m_fFrontSlip : m_fRearSlip;
        pCollision->SetObjectSettings(uWheel, s);
    }
    // Restored after use, so a slip cleared by UpdateSteering lasts a single step.
    m_fFrontSlip = m_sPhysic.fFrontSlip;
    m_fRearSlip = m_sPhysic.fRearSlip;
}

void cResidentCar::UpdateKinematics()
{
    const sCarPhysic& p = m_sPhysic;
    const double dStep = m_pEngines->GetDataBank()->GetLoopDelaySim();
    if ((m_bBurning || (!m_bWheelContact && m_fThrottleInput > 0.0f)) &&
        m_fForwardSpeed >= (p.fFirstGearMaxSpeed - 1.0f) * k_SPEED_SCALE)
    {
        // Counts up from the negative delay while burning: 1 s at a step of 0.02 s starts at -50
        // and reaches 0, full boost, after 50 steps. Throttle in the air counts too, so a jump
        // does not lose the boost.
        m_iPreBoostCounter = m_iPreBoostCounter == k_IDLE ? 0 : m_iPreBoostCounter + 1;
    }
    else
    {
        m_iPreBoostCounter = -StepsOf(p.dPreBoostDelay, dStep);
    }
    sPhysicObjectState s;
    m_pEngines->GetPhysics()->GetPhysicObjectState(m_pBodyBox->GetObjectID(), s);
    // Saved before it is overwritten, because the speed change below needs the old velocity.
    m_vPreviousVelocity = m_vVelocity;
    m_vVelocity = s.m_vLinearVelocity;
    m_vAngularVelocity = s.m_vAngularVelocity;
    m_fSpeed = lcMaths::fNorme(m_vVelocity);
    m_fForwardSpeed = lcMaths::fDotProduct(m_vVelocity, s.m_mMatrix.GetRow(2));
    m_fYawRate = lcMaths::fDotProduct(m_vAngularVelocity, s.m_mMatrix.GetRow(1));
    m_fForwardSpeedChange =
        m_fForwardSpeed - lcMaths::fDotProduct(m_vPreviousVelocity, m_mStep.GetRow(2));
}

void cResidentCar::UpdateTankMode()
{
    if (static_cast<int32_t>(m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_eRaceMode.Get()) == 9)
    {
        // Stops the refill in UpdateTankAndGear but not the burning.
        m_iTankFrozen = 1;
        m_sPhysic.fTankRefillRate = 0.0f;
    }
    else
    {
        m_iTankFrozen = 0;
    }
}

// The gauge takes the state silently: only the tank step's own transitions blink or flash it.
void cResidentCar::SetTankState(int32_t iState)
{
    m_iTankState = iState;
    // The state is stored even when the car has no initialised layout to show it.
    if (m_tLayout.IsInit())
    {
        m_tLayout.SetGaugeState(static_cast<uint32_t>(iState));
    }
}
