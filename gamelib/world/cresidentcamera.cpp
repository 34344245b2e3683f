/*
 * Keeps one camera's placement and works out a view matrix for each rendered view. Init stores the
 * creation values, registers the camera by kind and builds the collision objects that kind needs;
 * Close takes these back. Orders change the state between frames: the followed car, the per-view
 * targets, or the camera's own matrix. UpdateView then picks one source in a fixed priority, car
 * first, view target second, own matrix last, and hands m_mView to the device. m_mBase is the post
 * FitTargets slides from, m_mMatrix the place the camera glides to, and m_mView what is shown.
 */
#include "cresidentcamera.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "catomicobject.h"
#include "cdatabank.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "cenginegraph.h"
#include "cresidentcontroller.h"
#include "cresidentobject.h"
#include "cworldcontrollers.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lcmemorymanager.h"
#include "lgdevice.h"
#include "screationorders.h"
#include "sdescriptordatas.h"
#include "sorder.h"

// Unpacks the order's raw arrays through the cResidentObject converters. The kind comes from
// m_uOne. The script type turns unsigned, so -1 would arrive as 4294967295 and pass the "not 0"
// tests in Init as a scripted camera. The detection corners are copied for any kind; Init decides
// whether they are used.
cResidentCamera::sCameraDatas cResidentCamera::DatasOf(const sOrderCameraCreate& r)
{
    sCameraDatas d;
    d.m_sName.AssignText(cResidentObject::FixedStringOf(r.m_aDescriptor).GetText());
    d.m_uKind = r.m_uOne;
    d.m_uScriptType = static_cast<uint32_t>(r.m_iScriptType);
    d.m_mBase = cResidentObject::MatrixOf(r.m_aPlacement);
    d.m_sSettings = cResidentObject::RecordOf<lgCameraSettings>(r.m_aCameraSettings);
    d.m_fRadius = r.m_fRadius;
    d.m_vAimPoint = cResidentObject::PointOf(r.m_aAimPoint);
    d.m_fStrength = r.m_fStrength;
    d.m_vDetectionDown = cResidentObject::PointOf(r.m_aDetectionBoxDown);
    d.m_vDetectionUp = cResidentObject::PointOf(r.m_aDetectionBoxUp);
    d.m_fDistanceMin = r.m_fDistanceMin;
    d.m_fMaxAimingDistance = r.m_fMaxAimingDistance;
    return d;
}

cResidentCamera::~cResidentCamera()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

void cResidentCamera::Init(cWorldControllers* pWorldControllers,
                           cResidentController* pResidentTable, const sCameraDatas& rDatas)
{
    // A second Init first undoes the earlier one, so that registrations and collision objects are
    // not doubled.
    if (m_bInit)
    {
        Close();
    }
    m_pWorldControllers = pWorldControllers;
    m_pResidentTable = pResidentTable;
    m_uKind = rDatas.m_uKind;
    m_uScriptType = rDatas.m_uScriptType;
    m_mBase = rDatas.m_mBase;
    m_mBase.SetChanged(true);
    m_fRadius = rDatas.m_fRadius;
    m_vAimPoint = rDatas.m_vAimPoint;
    m_fStrength = rDatas.m_fStrength;
    m_fDistanceMin = rDatas.m_fDistanceMin;
    m_fMaxAimingDistance = rDatas.m_fMaxAimingDistance;
    m_pDetection = nullptr;
    m_sName.Assign(rDatas.m_sName);
    m_sName.MakeOwned();
    for (sViewTarget& r : m_asViewTargets)
    {
        r = sViewTarget();
    }
    m_bInit = true;
    m_uAttachedObjectID = 0;
    // The registration uses m_uKind and m_uScriptType, and Close removes it by the same two
    // values, so neither may change while the camera is initialised.
    m_pWorldControllers->RegisterCamera(m_uResidentID, m_uKind);
    // No level object makes a camera of the replay kind: the track's point-of-view cameras
    // watch the replays.
    if (m_uScriptType == k_SCRIPT_POINT_OF_VIEW && m_uKind != k_KIND_REPLAY)
    {
        // A second registration under the replay kind. The test on m_uKind keeps a camera that is
        // already of that kind from being registered twice.
        m_pWorldControllers->RegisterCamera(m_uResidentID, k_KIND_REPLAY);
        // It watches from its post the cars within its reach, the nearest camera first.
        m_fMaxAimingDistance = m_fMaxAimingDistance > 0.0f ? m_fMaxAimingDistance : k_POV_REPLAY_REACH;
        // FitTargets answers -1 beyond the maximum distance and multiplies its score by the
        // strength, so a zero in either would keep this camera from ever winning a replay. A given
        // 80 stays 80; a given 0 becomes 150.
        m_fStrength = m_fStrength > 0.0f ? m_fStrength : 1.0f;
    }
    m_sSettings = rDatas.m_sSettings;
    m_mMatrix = m_mBase;
    m_mView = m_mMatrix;
    if (m_uKind == 1 && m_uScriptType != 0)
    {
        CreateDetectionBox(rDatas.m_vDetectionDown, rDatas.m_vDetectionUp);
    }
    // Cameras of kind 0 or 1 with script type 0 get no sphere. Their main object ID stays 0, and
    // SetMatrixFromOrder then leaves their base where it is.
    if (m_uKind == k_KIND_REPLAY || m_uScriptType != 0)
    {
        CreateSphere();
    }
}

void cResidentCamera::CreateDetectionBox(const P3d& rDown, const P3d& rUp)
{
    // Equal corners would make a box without size.
    LC_ASSERT_AS(!(rDown == rUp), "fDetectionDownPoint != fDetectionUpPoint");
    m_pDetection = LC_NEW(cAtomicObject)();
    m_pDetection->Init(m_pEngines, m_uResidentID, false, false);
    sCollisionObjectSettings s;
    s.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    s.m_uReportFlags = 1;
    s.m_uCategoryBits = 0x40000000u;
    s.m_bStatic = true;
    m_pDetection->CreateCollisionBox(s, P3d(0, 0, 0), rUp - rDown);
    lgMatrix mBox;
    // The corners are taken as world positions, not relative to m_mBase. Corners (0,0,0) and
    // (4,2,6) give a box of size (4,2,6) centred at (2,1,3).
    mBox.SetPosition((rDown + rUp) * 0.5f);
    m_pEngines->GetCollision()->SetObjectMatrix(m_pDetection->GetObjectID(), mBox);
}

void cResidentCamera::CreateSphere()
{
    m_uSphereID = m_pEngines->GetObjectIDs().GetID();
    // The ID is tied to this resident before the collision object is created under it. m_uSphereID
    // is also what GetMainObjectID returns.
    m_pEngines->RegisterObject(m_uSphereID, m_uResidentID);
    sCollisionObjectSettings s;
    s.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    s.m_uCategoryBits = 0x10000000u;
    s.m_bStatic = true;
    m_pEngines->GetCollision()->CreateSphere(m_uSphereID, s, k_SPHERE_RADIUS);
    m_pEngines->GetCollision()->SetObjectMatrix(m_uSphereID, m_mBase);
}

void cResidentCamera::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    if (m_bInit)
    {
        // Only an initialised camera has registrations to remove; the steps below test their own
        // members, so they also suit a camera that never got that far.
        m_pWorldControllers->RemoveCamera(m_uResidentID, m_uKind);
        if (m_uScriptType == k_SCRIPT_POINT_OF_VIEW && m_uKind != k_KIND_REPLAY)
        {
            m_pWorldControllers->RemoveCamera(m_uResidentID, k_KIND_REPLAY);
        }
    }
    m_bInit = false;
    if (m_pDetection != nullptr)
    {
        m_pDetection->Close();
        LC_DELETE(m_pDetection);
    }
    if (m_uSphereID != 0)
    {
        m_pEngines->DestroyObject(m_uSphereID);
        m_uSphereID = 0;
    }
    // The base goes last, because destroying the sphere above still needs m_pEngines.
    if (m_bBaseInit)
    {
        BaseClose();
    }
}

// Reports the base placement, not the current view, so a camera that is following or sliding still
// gives its post. The changed flag is set on the copy, not on the camera's own matrix.
void cResidentCamera::GetInfo(sComDatas& rInfo) const
{
    rInfo.mPosition = m_mBase;
    rInfo.mPosition.SetChanged(true);
    rInfo.m_sFileName.AssignString(m_sName);
    rInfo.bPositionGiven = true;
}

// Starts or ends the following of a car. To pass from one car to another, detach first: attaching
// expects that no car is followed. Detaching leaves m_mView as it is, so with no view target set
// the next UpdateView glides from the last car view back to m_mMatrix.
void cResidentCamera::Attach(uint32_t uCarID, bool bAttach)
{
    if (!bAttach)
    {
        LC_ASSERT_AS(m_uAttachedObjectID != 0, "m_uAttachedObjectID.Exist()");
        m_uAttachedObjectID = 0;
        return;
    }
    LC_ASSERT_AS(m_uAttachedObjectID == 0, "!m_uAttachedObjectID.Exist()");
    m_uAttachedObjectID = uCarID;
    cResidentObject* pCar = dynamic_cast<cResidentObject*>(m_pResidentTable->GetResident(uCarID));
    const cAtomicObject* pAnchor = pCar != nullptr ? pCar->GetAtomic(pCar->GetCameraAnchor()) : nullptr;
    if (pAnchor != nullptr) // a car never initialised has no anchor yet
    {
        pCar->UpdateAtomicMatrix(pCar->GetCameraAnchor());
        // The view jumps to the anchor at once. Without this, the blend in UpdateView would start
        // from the old place and sweep across the world to the car.
        m_mView = pAnchor->m_mWorld;
    }
}

void cResidentCamera::SetViewTarget(const sOrder* pOrder)
{
    const sOrderCameraViewOverride* pTarget = OrderAs<sOrderCameraViewOverride>(pOrder);
    if (pTarget == nullptr)
    {
        return;
    }
    const uint32_t uView = pTarget->m_uView;
    // The index comes from the order and addresses a fixed array of four, so 3 is accepted and 4
    // is logged and dropped.
    if (uView >= k_MAX_VIEWS)
    {
        LC_ERROR("view %u out of range", uView);
        return;
    }
    // The object ID gives the sphere to aim at; the resident ID serves to check that the target
    // still exists.
    m_asViewTargets[uView] = {pTarget->m_uOn != 0, pTarget->m_uFollowTarget, pTarget->m_uCarID};
}

void cResidentCamera::SetMatrixFromOrder(const sOrder* pOrder)
{
    const sOrderSetMatrix* pSet = OrderAs<sOrderSetMatrix>(pOrder);
    if (pSet == nullptr)
    {
        return;
    }
    const lgMatrix m = cResidentObject::MatrixOf(pSet->m_aMatrix);
    // Setting the view along with its goal makes this a cut: UpdateView finds both equal and has
    // nothing left to glide over.
    m_mView = m;
    m_mMatrix = m;
    if (m_uSphereID != 0)
    {
        // For a camera with a sphere, the order moves the post itself, so later FitTargets calls
        // slide from the new place, and the sphere must follow it.
        m_mBase = m;
        m_pEngines->GetCollision()->SetObjectMatrix(m_uSphereID, m_mBase);
    }
}

void cResidentCamera::ProcessOrder(const sOrder* pOrder)
{
    switch (pOrder->GetType())
    {
    case sOrderFreeCameraKey::k_TYPE:
        if (const sOrderFreeCameraKey* pKey = OrderAs<sOrderFreeCameraKey>(pOrder))
        {
            // Only the goal moves here; the view catches up through the blend in UpdateView.
            m_mMatrix.Move(2.0f, static_cast<uint32_t>(pKey->m_iKey));
        }
        break;
    case sOrderCameraAttach::k_TYPE:
        if (const sOrderCameraAttach* pAttach = OrderAs<sOrderCameraAttach>(pOrder))
        {
            Attach(pAttach->m_uCarID, pAttach->m_uAttach != 0);
        }
        break;
    case sOrderCameraViewOverride::k_TYPE:
        SetViewTarget(pOrder);
        break;
    case sOrderSetMatrix::k_TYPE:
        SetMatrixFromOrder(pOrder);
        break;
    default:
        LC_TRACE("unmanaged order : %d", static_cast<int32_t>(pOrder->GetType()));
        break;
    }
}

void cResidentCamera::UpdateView(uint32_t uView)
{
    double dt = m_pEngines->GetGraph()->GetLastFrameDuration();
    // A duration of 0 would give a blend weight of 0 and hold the view still for that frame. With
    // 0.001 the free glide still advances by 1 - exp(-0.1), about 0.095.
    dt = dt == 0.0 ? 0.001 : dt;
    cResidentObject* pCar =
        m_uAttachedObjectID != 0
            ? dynamic_cast<cResidentObject*>(m_pResidentTable->GetResident(m_uAttachedObjectID))
            : nullptr;
    // A followed car that has left the table, or has no anchor yet, gives null here, and the view
    // falls through to the next source while the attachment is kept.
    const cAtomicObject* pAnchor = pCar != nullptr ? pCar->GetAtomic(pCar->GetCameraAnchor()) : nullptr;
    if (pAnchor != nullptr)
    {
        const float k = m_pEngines->GetDataBank()->m_sCoreRules.CarCameraFluidity;
        pCar->UpdateAtomicMatrix(pCar->GetCameraAnchor());
        const lgMatrix& rAnchor = pAnchor->m_mWorld;
        // A fluidity of 0 means a rigid mount. It needs its own case, as the formula below would
        // give a weight of 0 and the view would never follow.
        if (k == 0.0f)
        {
            m_mView = rAnchor;
        }
        else
        {
            // The exponential makes the glide independent of the frame rate: two frames of 0.01 s
            // leave the same remainder as one of 0.02 s. With k = 10 and 0.02 s the weight is 1 -
            // exp(-0.2), about 0.18.
            m_mView.BlendAxes(rAnchor, static_cast<float>(1.0 - std::exp(-k * dt)));
        }
        pCar->DrawInterfaceObjects(uView);
    }
    // A view target whose resident is gone (a lost player's car) counts as no target.
    else if (uView < k_MAX_VIEWS && m_asViewTargets[uView].m_bEnabled &&
             m_pResidentTable->GetResident(m_asViewTargets[uView].m_uResidentID) != nullptr)
    {
        const sViewTarget& r = m_asViewTargets[uView];
        sTargetSphere sSphere = {P3d(0, 0, 0), 0.0f};
        m_pEngines->GetCollision()->GetBoundingSphere(r.m_uObjectID, sSphere.m_vCentre,
                                                      sSphere.m_fRadius);
        lgMatrix mObject;
        m_pEngines->GetObjectMatrix(r.m_uObjectID, mObject);
        // Brings the sphere's centre to the object's place in the world, since FitTargets compares
        // it with m_mBase.
        sSphere.m_vCentre = sSphere.m_vCentre + mObject.GetPosition();
        lcArray<sTargetSphere> aSpheres;
        aSpheres.Add(sSphere);
        // Called for its effect on m_mMatrix and m_mView; the score is not needed. As m_mMatrix
        // moves too, the camera stays where it last aimed once the target is switched off.
        FitTargets(aSpheres, sSphere.m_vCentre);
        cResident* pTarget = m_pResidentTable->GetResident(r.m_uResidentID);
        if (pTarget != nullptr && pTarget->GetResidentType() == E_RESIDENT_CAR)
        {
            static_cast<cResidentObject*>(pTarget)->DrawInterfaceObjects(uView);
        }
        aSpheres.FreeAll();
    }
    else
    {
        m_mView.BlendAxes(m_mMatrix, static_cast<float>(1.0 - std::exp(-k_FREE_FLUIDITY * dt)));
    }
    if (m_pEngines->GetDevice() != nullptr)
    {
        m_pEngines->GetDevice()->SetViewMatrix(uView, m_mView);
        if (m_pEngines->GetGraph() != nullptr)
        {
            m_pEngines->GetGraph()->SetViewCameraPlaced(uView);
        }
    }
}

float cResidentCamera::FitTargets(const lcArray<sTargetSphere>& rSpheres, const P3d& rTarget)
{
    const P3d B = m_mBase.GetPosition();
    const P3d d = rTarget - B;
    // rTarget must not lie on the base: u would stay zero and give no direction to look along.
    // Otherwise u is the unit vector from the base to the target.
    const float L = lcMaths::fNorme(d);
    const P3d u = L != 0.0f ? d * (1.0f / L) : d;
    // The slide that would leave exactly m_fDistanceMin to the target. A target 25 away with a
    // minimum of 20 asks for 5 forward.
    const float fExcess = L - m_fDistanceMin;
    const float fView = 2.0f * m_sSettings.m_fNearPlane * std::tan(m_sSettings.m_fFieldOfView / 2);
    float z = FLT_MAX;
    for (uint32_t i = 0; i < rSpheres.GetSize(); ++i)
    {
        const P3d w = rSpheres[i].m_vCentre - B;
        // Splits the sphere's offset from the base into a part across the line of sight and a part
        // along it.
        const float fPerp = lcMaths::fNorme(lcMaths::CrossProduct(u, lcMaths::CrossProduct(w, u)));
        const float fAlong = lcMaths::fDotProduct(w, u);
        const float fNeed = 1.5f * (rSpheres[i].m_fRadius + fPerp) / fView;
        // The tightest sphere sets the limit. With fView 1, a sphere of radius 2 on the axis 30
        // ahead needs 3, so the camera may advance 27 at most.
        z = std::min(z, fAlong - fNeed);
    }
    z = std::min(z, m_fRadius);
    float t = 0.0f;
    float s = 0.0f;
    // Take a radius of 10 and a minimum of 20. A target 25 away asks for 5, which is granted, and
    // s is 99995. One 50 away asks for 30, is held at 10 if the spheres allow it, and s is 50000 -
    // 20 = 49980. A wanted place that can be reached thus scores about twice one that had to be
    // clamped.
    if (-m_fRadius > fExcess)
    {
        t = -m_fRadius;
        s = 50000.0f - (-m_fRadius - fExcess);
    }
    else if (fExcess > z)
    {
        t = z;
        s = 50000.0f - (fExcess - z);
    }
    else
    {
        t = fExcess;
        s = 100000.0f - std::fabs(fExcess);
    }
    LC_ASSERT_AS(lcMaths::fNorme(u) > 0.0f, "lcMaths::fNorme(fAt)>0.f");
    // The camera is moved before the distance test, so a call that returns -1 has still changed
    // both matrices.
    m_mMatrix.SetFromDirection(u, B + u * t);
    m_mView = m_mMatrix;
    // Measured from the aim point, not from the camera, so the score favours targets near the spot
    // this camera is meant to cover. With strength 1, R = 50 and s = 99995 it is about 2000.
    const float R = lcMaths::fNorme(rTarget - m_vAimPoint);
    if (R > m_fMaxAimingDistance)
    {
        return -1.0f;
    }
    return std::max(0.0f, m_fStrength / R * s);
}

uint32_t cResidentCamera::GetDetectionBoxID() const
{
    return m_pDetection != nullptr ? m_pDetection->GetObjectID() : 0;
}
