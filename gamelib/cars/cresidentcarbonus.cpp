/*
 * Shared behaviour of the bonuses that fly or lie in the world apart from the car that launched
 * them. InitBonus ties the bonus to its launcher by ID and must come before any order has an
 * effect; CloseBonus ends that state. In between, ProcessOrder turns the simulation's orders into
 * calls of the virtual steps, choosing by life status. Homing classes can call Home to bend the
 * direction and then FlyStep to move along it, both working on the resident's own matrix.
 */
#include "cresidentcarbonus.h"

#include "catomiccarbonus.h"
#include "cdatabank.h"
#include "cenginesound.h"
#include "cengines.h"
#include "cresidentcar.h"
#include "cresidentcontroller.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "sorder.h"

namespace
{
constexpr float k_COS_10 = 0.9848077f;
constexpr float k_COS_RANGE = 0.01519227f; // cos 10 degrees - cos 90 degrees, / 64.82
} // namespace

cResidentCarBonus::cResidentCarBonus() = default;

cResidentCarBonus::~cResidentCarBonus()
{
    LC_ASSERT(m_bBonusInit == false, "close before destroy");
}

// A second call closes the earlier life first, through the virtual Close. When the launcher is not
// a car the bonus is dead but still initialised, so it must be closed like a working one.
bool cResidentCarBonus::InitBonus(cWorldControllers* pWorldControllers,
                                  cResidentController* pResidents, uint32_t uLauncherID,
                                  int32_t ePlayer, bool bNoInterpolation)
{
    if (m_bBonusInit)
    {
        Close();
    }
    cResidentObject::Init(pWorldControllers, bNoInterpolation, lcStringAlloc());
    m_pResidents = pResidents;
    LC_ASSERT(uLauncherID != 0, "Car bonus needs a car launcher");
    m_uLauncherID = uLauncherID;
    m_eLifeStatus = E_CARBONUS_STATUS_LIVING;
    m_ePlayer = ePlayer;
    m_bBonusInit = true;
    const cResident* pLauncher = FindResident(uLauncherID);
    if (pLauncher == nullptr || pLauncher->GetResidentType() != E_RESIDENT_CAR)
    {
        LC_ASSERT(false, "Launcher must be a car");
        m_eLifeStatus = E_CARBONUS_STATUS_DEAD;
        return false;
    }
    return true;
}

void cResidentCarBonus::CloseBonus()
{
    LC_ASSERT(m_bBonusInit, "init before close");
    m_bBonusInit = false;
    m_pResidents = nullptr;
    m_uLauncherID = 0;
    cResidentObject::Close();
}

const sCarBonus& cResidentCarBonus::GetBonusData() const
{
    return *m_pEngines->GetCarBonusData(E_CARBONUS_TYPE(GetBonusType()));
}

// Looked up afresh by ID on each call instead of keeping a pointer, so a resident gone from the
// table gives null. ID 0 means none.
cResident* cResidentCarBonus::FindResident(uint32_t uID) const
{
    return uID != 0 && m_pResidents != nullptr ? m_pResidents->GetResident(uID) : nullptr;
}

// On failure rOut is still written, as identity.
bool cResidentCarBonus::GetLaunchMatrix(lgMatrix& rOut) const
{
    cResidentCar* pLauncher = dynamic_cast<cResidentCar*>(FindResident(m_uLauncherID));
    if (pLauncher == nullptr || pLauncher->GetBonusAtom() == nullptr)
    {
        LC_ASSERT(false, "Launcher must be a car");
        rOut.SetIdentity();
        return false;
    }
    pLauncher->GetBonusAtom()->GetLaunchMatrix(rOut);
    return true;
}

void cResidentCarBonus::ProcessOrder(const sOrder* pOrder)
{
    if (!m_bBonusInit)
    {
        return;
    }
    switch (pOrder->GetType())
    {
    case sOrderResidentPreStep::k_TYPE:
        PreStep();
        break;
    case sOrderResidentPrePhysics::k_TYPE:
        PostPhysics();
        break;
    case sOrderPhysicsStep::k_TYPE:
        if (m_eLifeStatus == E_CARBONUS_STATUS_LIVING)
        {
            LivingStep();
        }
        else if (m_eLifeStatus == E_CARBONUS_STATUS_DYING)
        {
            DyingStep();
        }
        else if (m_eLifeStatus != E_CARBONUS_STATUS_DEAD)
        {
            LC_ERROR("unknown bonus status ");
        }
        // Runs in every status, dead included. The status is tested once per order, so a bonus
        // that turns to dying inside LivingStep gets its first DyingStep on the next order.
        EndStep();
        break;
    case sOrder105::k_TYPE:
        if (const sOrder105* pStatus = OrderAs<sOrder105>(pOrder))
        {
            m_eLifeStatus = static_cast<decltype(m_eLifeStatus)>(pStatus->m_iValue);
        }
        break;
    default:
        // Tested here and not as a case of its own, so that a class refusing the matrix still sees
        // the order in ProcessOwnOrder.
        if (pOrder->GetType() == sOrderSetMatrix::k_TYPE && TakesMatrix())
        {
            ProcessMatrix(pOrder);
        }
        else if (!ProcessOwnOrder(pOrder))
        {
            LC_TRACE("unmanaged order%d", static_cast<int32_t>(pOrder->GetType()));
        }
        break;
    }
}

void cResidentCarBonus::ProcessMatrix(const sOrder* pOrder)
{
    if (const sOrderSetMatrix* pSet = OrderAs<sOrderSetMatrix>(pOrder))
    {
        Place(MatrixOf(pSet->m_aMatrix));
        ClearStampedFrames();
    }
}

double cResidentCarBonus::Now() const
{
    return m_pEngines->GetTime();
}

double cResidentCarBonus::StepPeriod() const
{
    return m_pEngines->GetDataBank()->GetLoopDelaySim();
}

void cResidentCarBonus::AddHitSound(const char* pFile, uint32_t& rSoundID)
{
    // 0 marks "no sound", which StartHitSound tests, so a bonus without a sound file needs no
    // check by its caller.
    rSoundID = 0;
    if (pFile != nullptr && pFile[0] != 0)
    {
        AddSound(pFile, P3d(0.0f, 0.0f, 0.0f), 0, 0, 0, rSoundID, false, 0);
    }
}

void cResidentCarBonus::StartHitSound(uint32_t uSoundID, float fMinDistance)
{
    if (uSoundID == 0)
    {
        return;
    }
    ActivateSound(uSoundID, true, false);
    UpdateSoundPositions(P3d(0.0f, 0.0f, 0.0f));
    if (m_pEngines->GetSound() != nullptr)
    {
        m_pEngines->GetSound()->Set3DMinDistance(uSoundID, fMinDistance);
    }
}

// The result is a direction of varying length; FlyStep normalises it.
void cResidentCarBonus::Home(const P3d& rAim, P3d& rTargetDir) const
{
    const P3d d = rAim - m_mMatrix.GetPosition();
    P3d f = m_mMatrix.GetRow(2);
    const float fForward = lcMaths::fNorme(f);
    if (fForward > 0.0f)
    {
        f = f * (1.0f / fForward);
    }
    const float fDist = lcMaths::fNorme(d);
    // Within one unit it aims straight at the point, whatever the angle, and avoids dividing by a
    // tiny distance.
    if (fDist < 1.0f)
    {
        rTargetDir = d;
        return;
    }
    const P3d n = d * (1.0f / fDist);
    const float c = lcMaths::fDotProduct(n, f);
    if (c > k_COS_10)
    {
        rTargetDir = d;
        return;
    }
    // The weight of the present nose direction grows from 0 at 10 degrees off. At 90 degrees c is
    // 0 and w about 64.8, so one call turns the nose by about 0.9 degrees.
    const float w = (k_COS_10 - c) / k_COS_RANGE;
    rTargetDir = (f * w + n) * (1.0f / (w + 1.0f));
}

void cResidentCarBonus::FlyStep(const P3d& rTargetDir, float fSpeed)
{
    const float fLength = lcMaths::fNorme(rTargetDir);
    LC_ASSERT(fLength > 0.0f, "lcMaths::fNorme(m_fTargetDir)>0.f");
    // Written as a negation so that a NaN length is refused too; the matrix then stays as it was.
    if (!(fLength > 0.0f))
    {
        return;
    }
    P3d vForward, vThird, vSide;
    lcMaths::BuildBasis(rTargetDir, vForward, vThird, vSide);
    m_mMatrix.SetRow(0, vSide);
    m_mMatrix.SetRow(1, vThird);
    // Row 2 is the nose that Home reads on its next call.
    m_mMatrix.SetRow(2, vForward);
    // Only the direction of rTargetDir counts: at speed 50 and a period of 0.01 s the bonus moves
    // 0.5 units.
    m_mMatrix.SetPosition(m_mMatrix.GetPosition() +
                          rTargetDir * (1.0f / fLength) * static_cast<float>(StepPeriod()) * fSpeed);
}
