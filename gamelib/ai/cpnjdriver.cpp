#include "cpnjdriver.h"

#include <algorithm>
#include <cstdlib>

#include "cdatabank.h"
#include "cengines.h"
#include "cplayermanager.h"
#include "cpnj.h"
#include "cresidentcar.h"
#include "cresnode.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "sgraphorders.h"

namespace
{
constexpr float k_UNBOUNDED = 3.4028235e38f;
constexpr float k_ON_COURSE = 0.99f;         // local forward component of the target direction
constexpr double k_REVERSE_SWAP_DELAY = 0.5; // seconds backing up before the steering swaps
constexpr double k_HOLD_DELAY = 0.5;         // seconds a car just put back is left unsteered
constexpr int32_t k_CAR_SPECIAL_ACTION = 6;  // E_CARS of the model with a special action
// Slowing down to turn: a target more than 60 degrees off the heading (local forward component
// of its direction), or nearer than 12 and more than 25 degrees off, and the speeds kept then.
constexpr float k_SHARP_TURN = 0.5f;
constexpr float k_TURNING_SPEED = 6.0f;
constexpr float k_NEAR_TARGET = 12.0f;
constexpr float k_NEAR_TURN = 0.9f;
constexpr float k_NEAR_SPEED = 8.0f;
constexpr float k_BASE_SPEED_RATIO = 0.4f;   // of BoostMaxSpeed
constexpr int32_t k_SLOT_HUMAN = 0;          // sGamePlayer::m_iSlotUse
} // namespace

cPNJDriver::~cPNJDriver()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
}

void cPNJDriver::Init(cPNJ* pPNJ)
{
    if (m_bInit)
    {
        Close();
    }
    m_pPNJ = pPNJ;
    m_bRefill = false;
    m_iLastSteering = 0;
    m_fCatchUpLimit = 0.0f;
    m_bInit = true;
}

void cPNJDriver::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
}

void cPNJDriver::ResetSpeedLimit()
{
    const cResidentCar* pCar = m_pPNJ->GetCar();
    if (pCar == nullptr)
    {
        return;
    }
    const cDataBank* pBank = m_pPNJ->GetEngines()->GetDataBank();
    const int32_t eCar = m_pPNJ->GetCarModel();
    const float fBase =
        k_BASE_SPEED_RATIO * (eCar >= 0 && eCar < E_CARS::E_CAR_MAX
                                  ? pBank->m_asCarData[eCar].m_sPhysic.fBoostMaxSpeed
                                  : 0.0f);
    const sIABalance& rBalance = pBank->m_sIABalance;
    const float fJitter = static_cast<float>(lcRand() % 100) * rBalance.MaxAddedRandom * 0.01f;
    switch (m_pPNJ->GetRaceParams().m_iDifficulty)
    {
    case 1:
        m_fSpeedLimit = (rBalance.EasySpeedRatio + fJitter) * fBase;
        break;
    case 2:
        m_fSpeedLimit = (rBalance.MediumSpeedRatio + fJitter) * fBase;
        break;
    case 3:
        m_fSpeedLimit = k_UNBOUNDED;
        break;
    default:
        m_fSpeedLimit = fBase;
        break;
    }
}

void cPNJDriver::Drive()
{
    const cResidentCar* pCar = m_pPNJ->GetCar();
    if (pCar == nullptr)
    {
        return;
    }
    Steer(*pCar);
    Throttle(*pCar);
}

// Toward the target in the car's frame; reversing for half a second swaps the sides, and a car
// just put back is left unsteered for half a second.
void cPNJDriver::Steer(const cResidentCar& rCar)
{
    const lgMatrix& m = rCar.GetMatrix();
    const P3d d = m_pPNJ->GetTarget() - m.GetPosition();
    P3d vLocal(lcMaths::fDotProduct(d, m.GetRow(0)), lcMaths::fDotProduct(d, m.GetRow(1)),
               lcMaths::fDotProduct(d, m.GetRow(2)));
    const float fLength = lcMaths::fNorme(vLocal);
    if (fLength > 0.0f)
    {
        vLocal = vLocal * (1.0f / fLength);
    }
    int32_t iSteer = 0;
    // A target at the car (a plan that stays where it is) has no direction to steer to.
    if (fLength > 0.0f && vLocal.z < k_ON_COURSE)
    {
        iSteer = vLocal.x > 0.0f ? k_CONTROL_LEFT : k_CONTROL_RIGHT;
    }
    if (iSteer != 0 && IsBackingUp(rCar))
    {
        iSteer = iSteer == k_CONTROL_LEFT ? k_CONTROL_RIGHT : k_CONTROL_LEFT;
    }
    const double tHold = rCar.GetHoldTime();
    if (tHold >= 0.0 && m_pPNJ->GetEngines()->GetEngineTime() - tHold <= k_HOLD_DELAY)
    {
        iSteer = 0;
    }
    m_iLastSteering = iSteer;
    if (iSteer != 0)
    {
        m_pPNJ->SendCarControl(iSteer);
    }
}

// True once the car has been reversing for the swap delay, by the loop its reversing began.
bool cPNJDriver::IsBackingUp(const cResidentCar& rCar) const
{
    cDataBank* pBank = m_pPNJ->GetEngines()->GetDataBank();
    const double dStep = pBank->GetLoopDelaySim();
    const double tStart = static_cast<double>(rCar.GetReverseStartLoop()) * dStep;
    const double tNow = static_cast<double>(pBank->GetLocalGameParams().m_iSimLoop) * dStep;
    return tStart >= 0.0 && tNow - tStart >= k_REVERSE_SWAP_DELAY;
}

float cPNJDriver::CatchUpLimit(float fLimit, int32_t iDifficulty, float fOwn, float fBest,
                               const sIABalance& rBalance)
{
    if (iDifficulty == 3 || fOwn <= fBest)
    {
        return fLimit;
    }
    const float r = iDifficulty == 1 ? rBalance.MinSpeedRatioEasy : rBalance.MinSpeedRatioMedium;
    return std::max(rBalance.MinIASpeed, fLimit * ((1.0f - (fOwn - fBest)) * (1.0f - r) + r));
}

void cPNJDriver::Throttle(const cResidentCar& rCar)
{
    const float v = lcMaths::fNorme(rCar.GetVelocity());
    const float fRoadMaximum = RoadMaximum();
    const cDataBank* pBank = m_pPNJ->GetEngines()->GetDataBank();
    const int32_t iDifficulty = m_pPNJ->GetRaceParams().m_iDifficulty;
    const float E =
        CatchUpLimit(m_fSpeedLimit, iDifficulty, m_pPNJ->GetAdvancement(m_pPNJ->GetPlayer()),
                     BestHumanAdvancement(), pBank->m_sIABalance);
    m_fCatchUpLimit = E;
    if (!m_pPNJ->IsReversing() && v > TurningSpeed(rCar))
    {
        m_pPNJ->SendCarControl(k_CONTROL_BRAKE);
        return;
    }
    if (fRoadMaximum > v && E > v)
    {
        if (m_pPNJ->GetCarModel() == k_CAR_SPECIAL_ACTION && rCar.GetSpecialActionStamp() >= 0)
        {
            return; // the action drives the car
        }
        const float T = rCar.GetTank();
        const float C = rCar.GetTuning().fTankCapacity;
        const sIABalance& rBalance = pBank->m_sIABalance;
        if (T > rBalance.TankRatioToStopRefill * C)
        {
            m_bRefill = false;
        }
        else if (T < rBalance.TankRatioToStartRefill * C)
        {
            m_bRefill = true;
        }
        if (!m_bRefill)
        {
            m_pPNJ->SendCarControl(m_pPNJ->IsReversing() ? k_CONTROL_BRAKE : k_CONTROL_ACCELERATE);
        }
    }
    else if (v > 2.0f * fRoadMaximum)
    {
        m_pPNJ->SendCarControl(k_CONTROL_BRAKE);
    }
}

// A target far off the heading, or near and off it, lies inside the turning circle of a fast
// car, which would circle it for ever: the car slows down to turn. Unbounded otherwise.
float cPNJDriver::TurningSpeed(const cResidentCar& rCar) const
{
    const lgMatrix& m = rCar.GetMatrix();
    const P3d d = m_pPNJ->GetTarget() - m.GetPosition();
    const float fLength = lcMaths::fNorme(d);
    const float fForward = fLength > 0.0f ? lcMaths::fDotProduct(d, m.GetRow(2)) / fLength : 1.0f;
    const float fCap = m_pPNJ->GetSpeedCap();
    if (fForward < k_SHARP_TURN)
    {
        return std::min(fCap, k_TURNING_SPEED);
    }
    if (fLength < k_NEAR_TARGET && fForward < k_NEAR_TURN)
    {
        return std::min(fCap, k_NEAR_SPEED);
    }
    return fCap;
}

// SpeedExpected of the end node of the car's road link; unbounded without link or data.
float cPNJDriver::RoadMaximum() const
{
    const cResNode* pEnd = m_pPNJ->GetRoadEndNode();
    return pEnd != nullptr && pEnd->GetInfo() != nullptr
               ? GraphNodeInfo::GetSpeedExpected(*pEnd->GetInfo())
               : k_UNBOUNDED;
}

float cPNJDriver::BestHumanAdvancement() const
{
    float fBest = 0.0f;
    for (int32_t ePlayer = 0; ePlayer < 8; ++ePlayer)
    {
        const sGamePlayer& rPlayer = m_pPNJ->GetGamePlayer(ePlayer);
        if (rPlayer.m_sPlayerInfo.m_bActive && rPlayer.m_iSlotUse == k_SLOT_HUMAN)
        {
            fBest = std::max(fBest, m_pPNJ->GetAdvancement(ePlayer));
        }
    }
    return fBest;
}
