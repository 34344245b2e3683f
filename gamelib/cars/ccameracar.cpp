/*
 * Computes where a car's camera stands and looks, and writes it as a matrix relative to the car.
 * The constructor loads the settings, SetCamera picks an index and clears the motion state, and
 * Update then runs one mode: fixed, follow, chase or stand-by. The modes work in world space on
 * m_vPrevious, the eased position carried from call to call, and LookAt turns the result into the
 * car's space. While a transition runs, UpdateTransition replaces that result with a blend from
 * m_mWorld, the last world matrix shown. m_bInitialised false makes a mode restart from its first
 * position instead of easing.
 */
#include "ccameracar.h"

#include <algorithm>
#include <cmath>

#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcinisection.h"
#include "lcmaths.h"

namespace
{
constexpr float k_TWO_PI = 6.2831855f;

// Length in the ground plane: y is ignored, so (3, 10, 4) gives 5.
float Horizontal(const P3d& r)
{
    return std::sqrt(r.x * r.x + r.z * r.z);
}
} // namespace

cCameraCar::cCameraCar()
{
    m_sText.AssignText("");
    ReadSettings();
}

cCameraCar::~cCameraCar()
{
    m_sText.Free();
}

// Fills m_asCameras from the sections in file order; a section's position becomes the index given
// to SetCamera. Past the early return, both counts are half the sections read, so 10 sections give
// 5 and 5, and stand-by indices start at 10.
void cCameraCar::ReadSettings()
{
    lcIni* pIni = g_pIniManager != nullptr ? g_pIniManager->Open(k_SETTINGS_FILE) : nullptr;
    if (pIni == nullptr || pIni->GetSectionCount() == 0)
    {
        LC_TRACE("%s: no camera settings, the car cameras stay still", k_SETTINGS_FILE);
        if (pIni != nullptr)
        {
            g_pIniManager->Release(pIni);
        }
        return;
    }
    uint32_t uSections = pIni->GetSectionCount();
    if (uSections > k_MAX_SECTIONS)
    {
        LC_ERROR("%s: %u camera sections, only %u are read", k_SETTINGS_FILE, uSections,
                 k_MAX_SECTIONS);
        uSections = k_MAX_SECTIONS;
    }
    // The two halves must be equal, so an odd last section is dropped: 7 sections are read as 6.
    if (uSections % 2 != 0)
    {
        lcReportAssert(nullptr, __FILE__, __LINE__, "m_NbPlayCameras%2==0", "%s",
                       "Number of cameras should be even (because each camera has its rear "
                       "mirror)");
        uSections -= 1;
    }
    for (uint32_t i = 0; i < uSections; ++i)
    {
        sCameraSettings& r = m_asCameras[i];
        const lcStringAlloc& rName = pIni->GetSection(i)->GetName();
        r.m_sName.AssignString(rName);
        // FindKey and ReadVector3 take no section name and depend on this selection, whereas
        // GetFloat is given the name.
        pIni->SelectSection(i);
        const char* pName = r.m_sName.GetText();
        pIni->FindKey("StartPoint");
        pIni->ReadVector3(r.m_vStart);
        pIni->FindKey("LookAtPoint");
        pIni->ReadVector3(r.m_vLookAt);
        r.m_fCoef = pIni->GetFloat(pName, "Coef");
        r.m_fYCoefUp = pIni->GetFloat(pName, "YCoefUp");
        r.m_fYCoefDown = pIni->GetFloat(pName, "YCoefDown");
    }
    g_pIniManager->Release(pIni);
    m_uPlayCameras = uSections / 2;
    m_uMirrorCameras = uSections / 2;
}

const lcStringAlloc& cCameraCar::SetCamera(uint32_t uIndex, bool bTransition)
{
    // Cleared before the index is checked, so even an index that is refused restarts the current
    // camera from its first position.
    m_bTransition = bTransition;
    m_fPhase = 0.0f;
    m_bInitialised = false;
    if (uIndex < m_uPlayCameras + m_uMirrorCameras)
    {
        m_uCurrent = uIndex;
        m_sCurrent = m_asCameras[uIndex];
        m_sText.AssignText("car camera mode : ");
        m_sText.AppendText(m_sCurrent.m_sName.GetText());
        return m_sText;
    }
    LC_ASSERT(m_uEnabledStandBy != UINT32_MAX, "Enable standby camera first");
    // Indices past the play and mirror cameras are stand-by styles: with 10 such cameras, index 11
    // is style 1. m_sCurrent keeps the last car camera's settings, as the stand-by modes read
    // m_asStandBy instead.
    const uint32_t uStyle = uIndex - (m_uPlayCameras + m_uMirrorCameras);
    LC_ASSERT(uStyle < k_STANDBY_CAMERAS, "uStandByStyle < m_NbStandByCameras");
    if (uStyle >= k_STANDBY_CAMERAS)
    {
        return m_sText; // nothing names that index: the camera stays
    }
    m_uCurrent = uIndex;
    m_sText.AssignText(uStyle == 0 ? "StandBy warming" : "StandBy finish");
    return m_sText;
}

void cCameraCar::EnableStandByCamera(uint32_t uStyle)
{
    // Stored as an absolute index, in the same numbering as SetCamera, with UINT32_MAX standing
    // for none.
    m_uEnabledStandBy = m_uPlayCameras + m_uMirrorCameras + uStyle;
}

void cCameraCar::DisableStandByCamera()
{
    m_uEnabledStandBy = UINT32_MAX;
}

void cCameraCar::SetStandBySettings(uint32_t uStyle, const sStandByCameraSettings& rSettings)
{
    if (uStyle < k_STANDBY_CAMERAS)
    {
        m_asStandBy[uStyle] = rSettings;
    }
}

// The two area vectors change meaning with the type. For a box they are its corners, so rSize is a
// half extent; for a sphere m_vAreaMin is the centre and m_vAreaMax.x the radius. An unknown type
// removes the area.
void cCameraCar::SetCameraArea(const P3d& rPosition, const P3d& rSize, uint32_t uType)
{
    if (uType == E_AREA_BOX)
    {
        m_eArea = E_AREA_BOX;
        m_vAreaMin = rPosition - rSize;
        m_vAreaMax = rPosition + rSize;
        return;
    }
    if (uType == E_AREA_SPHERE)
    {
        m_eArea = E_AREA_SPHERE;
        m_vAreaMin = rPosition;
        m_vAreaMax = P3d(rSize.x, 0.0f, 0.0f);
        return;
    }
    lcReportAssert(nullptr, __FILE__, __LINE__, "false", "%s",
                   "Unmanaged camera area primitive type");
    m_eArea = E_AREA_NONE;
}

// Limits a world position to the area, in player state 3 and when the car itself is in reach of
// it; otherwise the position comes back unchanged, so the camera is not held back from a car that
// has left.
P3d cCameraCar::KeepInsideArea(const P3d& rCamera, const P3d& rCar, int32_t iPlayerState) const
{
    if (iPlayerState != 3 || m_eArea == E_AREA_NONE)
    {
        return rCamera;
    }
    if (m_eArea == E_AREA_BOX)
    {
        const bool bInside = rCar.x >= m_vAreaMin.x && rCar.x <= m_vAreaMax.x &&
                             rCar.y >= m_vAreaMin.y && rCar.y <= m_vAreaMax.y &&
                             rCar.z >= m_vAreaMin.z && rCar.z <= m_vAreaMax.z;
        if (!bInside)
        {
            return rCamera;
        }
        return P3d(std::clamp(rCamera.x, m_vAreaMin.x, m_vAreaMax.x),
                   std::clamp(rCamera.y, m_vAreaMin.y, m_vAreaMax.y),
                   std::clamp(rCamera.z, m_vAreaMin.z, m_vAreaMax.z));
    }
    const float fRadius = m_vAreaMax.x;
    const P3d vCentre = m_vAreaMin;
    // The car may be up to 20 units outside the sphere and the limit still holds: with radius 50
    // it applies until the car is 70 from the centre, and a camera at 60 is pulled back to 50.
    if (lcMaths::fNorme(rCar - vCentre) > fRadius + 20.0f)
    {
        return rCamera;
    }
    P3d vOut = rCamera - vCentre;
    const float fDistance = vOut.Normalize();
    return fDistance > fRadius ? vCentre + vOut * fRadius : rCamera;
}

float cCameraCar::FollowFactor(float fSpeed) const
{
    // Maps speed 1 to 30 onto a sine from 3 to 90 degrees: speed 10 gives half of Coef, 30 and
    // above the whole of it. The lower clamp keeps the camera closing in when the car stands
    // still.
    const float s = std::clamp(fSpeed, 1.0f, 30.0f);
    return m_sCurrent.m_fCoef * std::sin(s * lcMaths::k_PI / 60.0f);
}

float cCameraCar::ChaseFactor(float fSpeed) const
{
    const float c = m_sCurrent.m_fCoef;
    // The floor depends on Coef too, so a slow car gets 0.7 * Coef squared. With Coef 0.5, speed 0
    // gives 0.175, speed 10 gives 0.25 and speed 20 or more gives 0.5.
    return c * std::max(0.7f * c, std::min(fSpeed, 20.0f) / 20.0f);
}

void cCameraCar::LookAt(sCarCameraInput& rInput, const P3d& rFrom, const P3d& rTo) const
{
    const P3d vAt = rTo - rFrom;
    LC_ASSERT(lcMaths::fNorme(vAt) > 0.f, "lcMaths::fNorme(fCamAt)>0.f");
    // Two equal points give no direction to build axes from; the atom matrix then keeps its former
    // value.
    if (lcMaths::fNorme(vAt) <= 0.0f)
    {
        return;
    }
    P3d vForward, vUp, vSide;
    lcMaths::BuildBasis(vAt, vForward, vUp, vSide);
    lgMatrix mInverse;
    // The axes and position are in world space, while the atom matrix is relative to the car,
    // hence the inverse. Update multiplies by the car matrix to get back.
    rInput.m_pCarMatrix->Invert(mInverse);
    lgMatrix& m = *rInput.m_pAtomMatrix;
    m.SetIdentity();
    m.SetRow(0, mInverse.TransformNormal(vSide));
    m.SetRow(1, mInverse.TransformNormal(vUp));
    m.SetRow(2, mInverse.TransformNormal(vForward));
    m.SetPosition(mInverse.TransformCoord(rFrom));
}

// The start point along the car's horizontal forward axis and the world's up axis.
P3d cCameraCar::FirstPosition(const sCarCameraInput& rInput, const P3d& rStart) const
{
    const lgMatrix& rCar = *rInput.m_pCarMatrix;
    // Flattening the forward axis keeps the car's pitch out of the start position. rStart.x is not
    // used: a start of (1, 2, -6) puts the camera 6 behind and 2 above the car.
    P3d vForward = rCar.GetRow(2);
    vForward.y = 0.0f;
    vForward.Normalize();
    const P3d vPosition =
        rCar.GetPosition() + vForward * rStart.z + P3d(0.0f, rStart.y, 0.0f);
    return KeepInsideArea(vPosition, rCar.GetPosition(), rInput.m_iPlayerState);
}

void cCameraCar::UpdateFixed(sCarCameraInput& rInput)
{
    // Both points turn rigidly with the car, with no easing and no area limit.
    const lgMatrix& rCar = *rInput.m_pCarMatrix;
    LookAt(rInput, rCar.TransformCoord(m_sCurrent.m_vStart),
           rCar.TransformCoord(m_sCurrent.m_vLookAt));
}

void cCameraCar::UpdateFollow(sCarCameraInput& rInput)
{
    const lgMatrix& rCar = *rInput.m_pCarMatrix;
    const sCameraSettings& c = m_sCurrent;
    // The look point's x and z turn with the car but its height is added along the world's up
    // axis.
    const P3d vLook = rCar.TransformCoord(P3d(c.m_vLookAt.x, 0.0f, c.m_vLookAt.z)) +
                      P3d(0.0f, c.m_vLookAt.y, 0.0f);
    const bool bStick = rInput.m_bLoopStick && !rInput.m_bAirborne;
    if (!m_bInitialised)
    {
        P3d vStart = c.m_vStart;
        if (rInput.m_bLoopStick)
        {
            vStart = vStart + P3d(0.0f, rInput.m_vOffset.y, rInput.m_vOffset.z);
        }
        m_vPrevious = FirstPosition(rInput, vStart);
        m_bInitialised = true;
        LookAt(rInput, m_vPrevious, rCar.TransformCoord(c.m_vLookAt));
        return;
    }
    const float fDistance = Horizontal(c.m_vStart - c.m_vLookAt);
    // The target lies on the line from the look point to the camera's last position, at the
    // configured horizontal distance. The camera is thus towed and swings round as the car moves,
    // rather than being tied to the car's heading.
    P3d vAway = m_vPrevious - vLook;
    vAway.y = 0.0f;
    vAway.Normalize();
    P3d vTarget = vLook + vAway * fDistance;
    // When sticking to a loop the height comes from the full car matrix, so it follows the car's
    // tilt; otherwise it is a fixed height above the car.
    vTarget.y = bStick ? rCar.TransformCoord(c.m_vStart).y : rCar.GetPosition().y + c.m_vStart.y;
    const float k = FollowFactor(lcMaths::fNorme(rInput.m_vVelocity));
    const P3d d = vTarget - m_vPrevious;
    const bool bAbove = vTarget.y > m_vPrevious.y;
    // On a loop the camera rises four times as fast as it sinks; elsewhere the two Y coefficients
    // scale k.
    const float fVertical = bStick ? (bAbove ? 4.0f * k : k)
                                   : k * (bAbove ? c.m_fYCoefUp : c.m_fYCoefDown);
    m_vPrevious = KeepInsideArea(m_vPrevious + P3d(d.x * k, d.y * fVertical, d.z * k),
                                 rCar.GetPosition(), rInput.m_iPlayerState);
    LookAt(rInput, m_vPrevious, vLook);
}

void cCameraCar::UpdateChase(sCarCameraInput& rInput)
{
    const lgMatrix& rCar = *rInput.m_pCarMatrix;
    const sCameraSettings& c = m_sCurrent;
    const P3d vStart = rInput.m_bLoopStick ? c.m_vStart + rInput.m_vOffset : c.m_vStart;
    const P3d vCar = rCar.GetPosition();
    if (!m_bInitialised)
    {
        m_vPrevious = FirstPosition(rInput, vStart);
        m_bInitialised = true;
    }
    else
    {
        const float fSpeed = lcMaths::fNorme(rInput.m_vVelocity);
        const P3d vForward = rCar.GetRow(2);
        P3d d = vForward;
        // Velocity gives no steady direction at low speed, so the car's forward axis is used below
        // 1, or below 5 when the motion is mostly vertical. A grounded car moving backwards also
        // uses it, which keeps the camera from swinging to its front.
        if (!(fSpeed < 1.0f || (fSpeed < 5.0f && Horizontal(rInput.m_vVelocity) < 2.0f)))
        {
            d = rInput.m_vVelocity;
            d.Normalize();
            if (lcMaths::fDotProduct(d, vForward) <= 0.0f && !rInput.m_bAirborne)
            {
                d = vForward;
            }
        }
        // Vertical speed shifts the target height: rising at 10 adds 0.5, and the gain stops at 1,
        // but falling has no such limit, so -40 lowers it by 2.
        const P3d vTarget = vCar + d * vStart.z +
                            P3d(0.0f, vStart.y + std::min(rInput.m_vVelocity.y, 20.0f) / 20.0f, 0.0f);
        P3d vStep = vTarget - m_vPrevious;
        const float fDeltaY = vStep.y;
        vStep.y = 0.0f;
        // Caps the horizontal gap before k is applied: with a start of (0, 2, -8) no more than 6
        // units count, so a distant target cannot cause a jump.
        const float fLimit = 0.75f * std::sqrt(vStart.x * vStart.x + vStart.z * vStart.z);
        if (Horizontal(vStep) > fLimit && Horizontal(vStep) > 0.0f)
        {
            vStep = vStep * (fLimit / Horizontal(vStep));
        }
        const float k = ChaseFactor(fSpeed);
        P3d vNew = m_vPrevious + vStep * k;
        // The height is eased by the Y coefficients alone, without the speed factor k.
        vNew.y = m_vPrevious.y + fDeltaY * (fDeltaY >= 0.0f ? c.m_fYCoefUp : c.m_fYCoefDown);
        // Easing can leave the camera too near the car, so it is pushed out horizontally to at
        // least the start point's z distance. The area limit comes afterwards and may bring it
        // closer again.
        const float fMin = std::fabs(vStart.z);
        P3d vOut = vNew - vCar;
        vOut.y = 0.0f;
        const float fOut = Horizontal(vOut);
        if (fOut < fMin && fOut > 0.0f)
        {
            vOut = vOut * (fMin / fOut);
            vNew = P3d(vCar.x + vOut.x, vNew.y, vCar.z + vOut.z);
        }
        m_vPrevious = vNew;
    }
    m_vPrevious = KeepInsideArea(m_vPrevious, vCar, rInput.m_iPlayerState);
    LookAt(rInput, m_vPrevious,
           rCar.TransformCoord(P3d(c.m_vLookAt.x, 0.0f, c.m_vLookAt.z)) +
               P3d(0.0f, c.m_vLookAt.y, 0.0f));
}

void cCameraCar::UpdateStandBy(sCarCameraInput& rInput, uint32_t uStyle)
{
    const sStandByCameraSettings& s = m_asStandBy[uStyle < k_STANDBY_CAMERAS ? uStyle : 0];
    const float fStep = static_cast<float>(rInput.m_dStep);
    if (!m_bInitialised)
    {
        m_vPrevious = s.m_vRotCenter + P3d(0.0f, s.m_fHeight, -s.m_fRadius);
        m_bInitialised = true;
    }
    else
    {
        // Degrees per second become this step's angle in radians. The orbit starts on the centre's
        // -z side, and a positive quarter turn takes it to the -x side.
        const float a = fStep * s.m_fRotSpeed * lcMaths::k_PI / 180.0f;
        const P3d r = m_vPrevious - s.m_vRotCenter;
        const float c = std::cos(a), n = std::sin(a);
        m_vPrevious = s.m_vRotCenter + P3d(r.x * c + r.z * n, r.y, -r.x * n + r.z * c);
    }
    // The bobbing is added to a copy; adding it to m_vPrevious would accumulate and make the orbit
    // drift in height.
    const float fRaise = std::sin(m_fPhase) * s.m_fUpRange;
    const P3d vFrom = m_vPrevious + P3d(0.0f, fRaise, 0.0f);
    // The spectator point comes with the game's parameters (from the server on a network
    // client): a camera that reaches its target keeps its last look.
    if (lcMaths::fNorme(s.m_vLookAt - vFrom) > 0.0f)
    {
        LookAt(rInput, vFrom, s.m_vLookAt);
    }
    else if (!m_bStandByOnTarget)
    {
        m_bStandByOnTarget = true;
        LC_TRACE("stand-by camera %u on its target: it keeps its look", uStyle);
    }
    m_fPhase += fStep * s.m_fUpSpeed;
    if (m_fPhase >= k_TWO_PI)
    {
        m_fPhase -= k_TWO_PI;
    }
}

// Runs after a mode has written its matrix, which serves as the target, and moves m_mWorld towards
// it.
void cCameraCar::UpdateTransition(sCarCameraInput& rInput)
{
    // Makes the mode give its first position again on the next call, so the blend aims at the
    // resting place and not at an eased one.
    m_bInitialised = false;
    const lgMatrix& rCar = *rInput.m_pCarMatrix;
    const lgMatrix mTarget = *rInput.m_pAtomMatrix * rCar;
    float d = 1.0f;
    if (rInput.m_iPlayerState == 3)
    {
        d = 1.0f + lcMaths::fNorme(rInput.m_vVelocity) / 15.0f;
    }
    else if (rInput.m_iPlayerState == 4)
    {
        d = 0.2f;
    }
    // Step per call after halving: in state 3 at speed 30 it is 1.5 units, in state 4 it is 0.1,
    // otherwise 0.5.
    d *= 0.5f;
    const P3d vTarget =
        KeepInsideArea(mTarget.GetPosition(), rCar.GetPosition(), rInput.m_iPlayerState);
    float e = lcMaths::fNorme(vTarget - m_mWorld.GetPosition());
    // Below 50 units the ratio covers about d; from there on it is fixed at d / 50, so larger gaps
    // close faster: d 1.5 at distance 100 gives 0.03, or 3 units.
    const float fRatio = e < 50.0f ? std::min(1.0f, d / e) : d / 50.0f;
    if (e > 0.0f)
    {
        m_mWorld.BlendAxes(mTarget, fRatio);
        e = lcMaths::fNorme(mTarget.GetPosition() - m_mWorld.GetPosition());
    }
    // Less than one step remains, so the transition ends and the mode eases on from the
    // m_vPrevious it has just set.
    if (d > e)
    {
        m_bInitialised = true;
        m_bTransition = false;
    }
    lgMatrix mInverse;
    rCar.Invert(mInverse);
    *rInput.m_pAtomMatrix = m_mWorld * mInverse;
}

void cCameraCar::Update(sCarCameraInput& rInput)
{
    if (rInput.m_pAtomMatrix == nullptr || rInput.m_pCarMatrix == nullptr)
    {
        return;
    }
    // A stand-by index whose camera is not enabled falls to the second branch and leaves the
    // matrix untouched.
    const uint32_t uStandBy = m_uPlayCameras + m_uMirrorCameras;
    if (m_uCurrent >= uStandBy && IsStandByEnabled())
    {
        UpdateStandBy(rInput, m_uCurrent - uStandBy);
    }
    else if (m_uPlayCameras == 0 || m_uCurrent >= uStandBy)
    {
        return; // no settings: the camera stays where it is
    }
    else
    {
        // The index itself chooses the motion, whatever the section is called; indices other than
        // 0, 1, 3 and 5 chase.
        switch (m_uCurrent)
        {
        case 0:
        case 5:
            UpdateFixed(rInput);
            break;
        case 1:
        case 3:
            UpdateFollow(rInput);
            break;
        default:
            UpdateChase(rInput);
            break;
        }
    }
    if (m_bTransition)
    {
        UpdateTransition(rInput);
    }
    else
    {
        // Kept up to date on each call without a transition, so that the next one starts from the
        // view last shown.
        m_mWorld = *rInput.m_pAtomMatrix * *rInput.m_pCarMatrix;
    }
}
