/*
 * Keeps a sorted list of point-of-view cameras, fed by creation and destroy orders, and shows one
 * of them in view 0 on demand. An iterator remembers the current camera even while the mode is
 * off, so switching on again resumes there. While the mode is on, each update reads the camera's
 * matrix, adds the change in its oscillation since the last step and applies the result as a local
 * order. The iterator equals end() when no camera has been chosen, and must be reset before its
 * camera is erased.
 */
#include "cclientcameramanager.h"

#include <cmath>

#include "cclientsim.h"
#include "cengines.h"
#include "cresident.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lgmatrix.h"
#include "screationorders.h"
#include "sorder.h"

namespace
{
constexpr float k_DEGREES_TO_RADIANS = 3.14159265f / 180.0f;
} // namespace

cClientCameraManager::~cClientCameraManager()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

void cClientCameraManager::Init(cWorldAccess* pWorldAccess, cClientSim* pClientSim,
                                cEngines* pEngines)
{
    if (m_bInit)
    {
        Close();
    }
    m_pWorldAccess = pWorldAccess;
    m_pClientSim = pClientSim;
    m_pEngines = pEngines;
    m_bPOVActive = false;
    m_lPOVCameras.clear();
    // Read again after clear(), which may invalidate the end iterator of a std::list.
    m_itLastPOV = m_lPOVCameras.end();
    m_bInit = true;
}

void cClientCameraManager::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false; // the cameras of a world still loaded at shutdown are forgotten with it
    m_lPOVCameras.clear();
    m_itLastPOV = m_lPOVCameras.end();
    m_bPOVActive = false;
}

void cClientCameraManager::ShowInViewZero(uint32_t uCameraID)
{
    sOrderSetViewCamera sView;
    // An order built on the stack has to be given its type and size by hand before it is applied.
    // It goes to the local client simulation directly, not through the server.
    sView.SetTypeAndSize(sOrderSetViewCamera::k_TYPE, sizeof(sOrderSetViewCamera));
    sView.m_uCameraID = uCameraID;
    sView.m_uView = 0;
    sView.m_uReplayCamera = 0;
    m_pClientSim->ApplyLocalOrder(&sView, false);
}

void cClientCameraManager::ProcessOrder(const sOrder* pOrder)
{
    switch (pOrder->GetType())
    {
    case sOrderPOVCameraCreate::k_TYPE:
        AddCamera(pOrder);
        break;
    case sOrderDestroy::k_TYPE:
        RemoveCamera(pOrder);
        break;
    default:
        break;
    }
}

// Before the first camera whose key is not smaller: of equal keys, the later one comes first.
void cClientCameraManager::AddCamera(const sOrder* pOrder)
{
    const sOrderPOVCameraCreate* pCreate = OrderAs<sOrderPOVCameraCreate>(pOrder);
    if (pCreate == nullptr)
    {
        return;
    }
    // Filled by position, so the values must follow the field order of sPOVCamera: m_fUpRange
    // becomes the bob amplitude and m_fAngleRange the yaw amplitude. The last offset starts at 0.
    const sPOVCamera sCamera = {pCreate->m_uID,     pCreate->m_fPOVIndex,   pCreate->m_fAimDist,
                                pCreate->m_fUpRange, pCreate->m_fAngleRange, pCreate->m_fSpeed,
                                0.0f};
    auto it = m_lPOVCameras.begin();
    while (it != m_lPOVCameras.end() && it->m_fOrderKey < sCamera.m_fOrderKey)
    {
        ++it;
    }
    // Inserting into a std::list leaves other iterators valid, so the current camera stays current
    // when another is added.
    m_lPOVCameras.insert(it, sCamera);
}

void cClientCameraManager::RemoveCamera(const sOrder* pOrder)
{
    const sOrderDestroy* pDestroy = OrderAs<sOrderDestroy>(pOrder);
    if (pDestroy == nullptr)
    {
        return;
    }
    auto it = m_lPOVCameras.begin();
    while (it != m_lPOVCameras.end() && it->m_uCameraID != pDestroy->m_uResidentID)
    {
        ++it;
    }
    // Destroy orders for other residents arrive here as well; an id not in the list changes
    // nothing.
    if (it == m_lPOVCameras.end())
    {
        return;
    }
    // Erasing would leave m_itLastPOV dangling, so it goes back to end() first. If the camera was
    // on show, the mode ends rather than moving on to the next one.
    if (it == m_itLastPOV)
    {
        if (m_bPOVActive)
        {
            ShowInViewZero(0);
        }
        m_bPOVActive = false;
        m_itLastPOV = m_lPOVCameras.end();
    }
    m_lPOVCameras.erase(it);
}

bool cClientCameraManager::SetPOVActive(bool bActive)
{
    if (bActive == m_bPOVActive)
    {
        return true;
    }
    if (bActive)
    {
        if (m_lPOVCameras.empty())
        {
            return false;
        }
        if (m_itLastPOV == m_lPOVCameras.end())
        {
            m_itLastPOV = m_lPOVCameras.begin();
        }
        // With keys 1, 2 and 3, the first activation shows the camera with key 1. After a step to
        // 2 and a switch off and on, 2 is shown again.
        ShowInViewZero(m_itLastPOV->m_uCameraID);
    }
    else if (m_itLastPOV != m_lPOVCameras.end())
    {
        ShowInViewZero(0);
    }
    m_bPOVActive = bActive;
    return true;
}

void cClientCameraManager::NextPOVCamera()
{
    if (!m_bPOVActive)
    {
        return;
    }
    if (m_itLastPOV == m_lPOVCameras.end())
    {
        LC_ASSERT(false, "m_itLastPOV != m_lPOVCameras.end()");
        return;
    }
    // Wraps from the last camera to the first; with a single camera it shows the same one again.
    if (++m_itLastPOV == m_lPOVCameras.end())
    {
        m_itLastPOV = m_lPOVCameras.begin();
    }
    ShowInViewZero(m_itLastPOV->m_uCameraID);
}

uint32_t cClientCameraManager::GetCurrentPOVCamera() const
{
    // Also returns the remembered camera while the mode is off; IsPOVActive tells whether it is
    // shown.
    return m_itLastPOV != m_lPOVCameras.end() ? m_itLastPOV->m_uCameraID : 0;
}

// A yaw oscillation about the world's up axis, or else a vertical bob that keeps aiming at the
// same point ahead; the new placement goes to the camera as order 113.
void cClientCameraManager::UpdatePOV()
{
    if (!m_bPOVActive || m_itLastPOV == m_lPOVCameras.end() || m_itLastPOV->m_fSpeed == 0.0f)
    {
        return;
    }
    sPOVCamera& rCamera = *m_itLastPOV;
    const cResident* pResident = m_pWorldAccess->GetResident(rCamera.m_uCameraID);
    if (pResident == nullptr)
    {
        return;
    }
    lgMatrix mMatrix = pResident->GetMatrix();
    const float fTime = static_cast<float>(m_pEngines->GetTime() * 1000.0) * rCamera.m_fSpeed;
    // Yaw takes precedence: a camera with both amplitudes set only yaws.
    if (rCamera.m_fYawAmplitude != 0.0f)
    {
        const float fOffset = std::sin(fTime) * rCamera.m_fYawAmplitude * 0.5f;
        // The matrix already contains the previous offset, so only the difference is turned. With
        // amplitude 20 the offset swings between -10 and 10 degrees; going from 8 to 10 turns the
        // camera by 2 degrees.
        const float fAngle = (fOffset - rCamera.m_fLastOffset) * k_DEGREES_TO_RADIANS;
        rCamera.m_fLastOffset = fOffset;
        const float fCos = std::cos(fAngle);
        const float fSin = std::sin(fAngle);
        const lgMatrix mYaw(fCos, 0, -fSin, 0, 0, 1, 0, 0, fSin, 0, fCos, 0, 0, 0, 0, 1);
        mMatrix = mYaw * mMatrix; // the yaw's zero translation keeps the position
    }
    else if (rCamera.m_fBobAmplitude != 0.0f)
    {
        // The target is taken from the old position, before the height changes, so the new
        // direction points back at it. With amplitude 2, an offset going from 0.4 to 1.0 raises
        // the camera by 0.6.
        const P3d vTarget = mMatrix.GetPosition() + mMatrix.GetRow(2) * rCamera.m_fLookDistance;
        const float fOffset = std::sin(fTime) * rCamera.m_fBobAmplitude * 0.5f;
        P3d vPosition = mMatrix.GetPosition();
        vPosition.y += fOffset - rCamera.m_fLastOffset;
        rCamera.m_fLastOffset = fOffset;
        mMatrix.SetFromDirection(vTarget - vPosition, vPosition);
    }
    else
    {
        return;
    }
    sOrderSetMatrix sMove;
    sMove.SetTypeAndSize(sOrderSetMatrix::k_TYPE, sizeof(sOrderSetMatrix));
    sMove.SetResidentID(rCamera.m_uCameraID);
    PutPackedMatrix(sMove.m_aMatrix, mMatrix);
    sMove.m_uReset = 0;
    m_pClientSim->ApplyLocalOrder(&sMove, false);
}
