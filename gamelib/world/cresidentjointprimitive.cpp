/*
 * Simulates a rigid body held by up to two joints and keeps the resident's matrices in step with
 * it. Init creates the mesh, the body and the joints, then SetMatrix carries the joints from the
 * resident's own axes to the world. In each frame the pre-physics order must come before the
 * physics-step order, since UpdateFromBody shows the display matrix that was handed to
 * PostStepBody. Without a mesh file or a supported primitive there is no body, so the methods that
 * touch physics test HasBody or the enabled state first.
 */
#include "cresidentjointprimitive.h"

#include <algorithm>
#include <cfloat>

#include "catomicobject.h"
#include "cengineodecollision.h"
#include "cengineodephysics.h"
#include "cengines.h"
#include "csoundeventmanager.h"
#include "cworldcontrollers.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lcmemorymanager.h"
#include "sdescriptordatas.h"
#include "sorder.h"

cResidentJointPrimitive::~cResidentJointPrimitive()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
    m_aJoints.FreeAll();
}

void cResidentJointPrimitive::Init(cWorldControllers* pWorldControllers, const sComDatas& rComDatas,
                                   const sJointPrimitiveDatas& rDatas)
{
    if (m_bInit)
    {
        Close();
    }
    cResidentObject::Init(pWorldControllers, false, lcStringAlloc(rComDatas.m_sFileName.GetText()));
    m_pMeshAtomic = nullptr;
    m_pPhysicAtomic = nullptr;
    if (rDatas.m_sFileName.GetLength() == 0)
    {
        LC_ERROR("Can't init resident jointprimitive without a valid mesh");
        m_bInit = true; // an inert resident: nothing to collide, no body, no joints
        return;
    }
    sCollisionObjectSettings s;
    s.m_fBounce = rDatas.m_fBounce;
    s.m_fSecondBounce = rDatas.m_fVerticalBounce;
    s.m_fFriction = rDatas.m_fFriction;
    s.m_uReportFlags = rDatas.m_uUnused;
    sPhysicObjectSettings sPhysic;
    // The inertia starts at zero; without a primitive it is computed from the mesh's bounding box
    // below, otherwise sPhysic goes to FitBodyPrimitive together with the shape.
    sPhysic.m_mInertia = lgMatrix(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    sPhysic.m_fMass = rDatas.m_fMass;
    sPhysic.m_fCenterOffset = rDatas.m_vGravityCenter;
    sPhysic.m_eAutoDisableMode = 2;
    sPhysic.m_bWakeOnForce = true;
    m_vGravityCenter = rDatas.m_vGravityCenter;
    m_fAirFriction = rDatas.m_fAirFriction;
    m_bPhysicEnabledAtStart = rDatas.m_bEnablePhysicAtStart;
    m_iJointSoundEvent = rDatas.m_iJointSoundEvent;
    m_bJointSoundReady = true;
    m_bReceiveForce = rDatas.m_bReceiveForce;
    // This atomic is created directly and not through NewAtomic, so it joins the atomic list only
    // at AddAtomic below, after the visual mesh if that is separate. Every path from here on must
    // reach that call, which hands over its ownership.
    m_pPhysicAtomic = LC_NEW(cAtomicObject)();
    m_pPhysicAtomic->Init(m_pEngines, m_uResidentID, false, false);
    const uint32_t uCollide = rDatas.m_bDontCollideGround ? 0u : 1u;
    bool bShape = true;
    if (rDatas.m_ePrimitiveType == E_PRIMITIVES::E_PRIMITIVE_NONE)
    {
        m_pMeshAtomic = m_pPhysicAtomic;
        s.m_eCollisionType = rDatas.m_eCollisionType;
        // One atomic serves as both picture and collision shape here, so it carries the bits that
        // the other branch splits between two: 0x10000000 for the mesh and 2 for the body, with
        // 0x20000000 added for FX.
        s.m_uCategoryBits = rDatas.m_bReceiveFX ? 0x30000002u : 0x10000002u;
        s.m_uCollideBits = uCollide;
        m_pMeshAtomic->CreateMesh(s, rDatas.m_sFileName.GetText(), "", true, true, nullptr, 0, true,
                                  false, FLT_MAX);
        P3d c, d;
        m_pEngines->GetCollision()->GetBoundingBox(m_pMeshAtomic->GetObjectID(), c, d);
        // Both scales multiply the box before the inertia is taken, so scales of 0.5 and 2 cancel
        // out.
        sPhysic.m_mInertia = cEngineODEPhysics::GetBoxInertia(
            d * (rDatas.m_fPrimitiveScale * rDatas.m_fBodyScale), rDatas.m_fMass);
    }
    else
    {
        m_pMeshAtomic = NewAtomic(false, false);
        // The mesh is immaterial in this branch, and s is refilled with the real collision type
        // only after the mesh is made, for the body's shape.
        s.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
        s.m_uCategoryBits = rDatas.m_bReceiveFX ? 0x30000000u : 0x10000000u;
        m_pMeshAtomic->CreateMesh(s, rDatas.m_sFileName.GetText(), "", true, true, nullptr, 0, true,
                                  false, FLT_MAX);
        s.m_eCollisionType = rDatas.m_eCollisionType;
        s.m_uCategoryBits = 2;
        s.m_uCollideBits = uCollide;
        bShape =
            FitBodyPrimitive(m_pPhysicAtomic, s, m_pMeshAtomic->GetObjectID(),
                             rDatas.m_ePrimitiveType, rDatas.m_fPrimitiveScale, rDatas.m_fBodyScale,
                             sPhysic, true, true, "Unsupported resident primitive");
    }
    // This inverse lets UpdateFromBody get the resident from the body: with the body's shape
    // offset by (0, 1, 0) and the unturned body at (5, 3, 0), the resident is at (5, 2, 0). It is
    // taken once the shape is in place.
    m_pPhysicAtomic->m_mRelativePosition.Invert(m_mPhysicToResident);
    if (bShape)
    {
        m_pEngines->GetPhysics()->AddPhysicObject(m_pPhysicAtomic->GetObjectID(), sPhysic);
        m_pEngines->SetPhysicObjectEnabled(m_pPhysicAtomic->GetObjectID(), m_bPhysicEnabledAtStart);
        CreateJoints(rDatas);
    }
    AddAtomic(m_pPhysicAtomic);
    // CreateJoints passes anchors and axes still in the resident's own axes; this placement with
    // reset turns them into world values, so it has to follow the joint creation.
    SetMatrix(rComDatas.mPosition, true);
    m_bInit = true;
}

void cResidentJointPrimitive::CreateJoints(const sJointPrimitiveDatas& rDatas)
{
    cEngineODEPhysics* pPhysics = m_pEngines->GetPhysics();
    for (uint32_t i = 0; i < 2; ++i)
    {
        if (rDatas.m_aiJointTypes[i] == k_NO_JOINT)
        {
            continue;
        }
        sJointSettings sJoint;
        sJoint.m_fAnchor = rDatas.m_avJointAnchors[i];
        sJoint.m_fAxis1 = rDatas.m_avJointAxes[i];
        sJoint.m_afLowStop[0] = rDatas.m_afJointLowStops[i];
        sJoint.m_afHighStop[0] = rDatas.m_afJointHighStops[i];
        sJoint.m_afFudgeFactor[0] = 1.0f;
        sJoint.m_afBounce[0] = 0.0f;
        uint32_t uJoint = 0;
        pPhysics->CreateJoint(uJoint, m_pPhysicAtomic->GetObjectID(), 0,
                              E_JOINT_TYPES(rDatas.m_aiJointTypes[i]));
        // Skipped joints leave no gap: if the first is refused or absent, the second is stored at
        // index 0, so an index in m_aJoints need not match the one in the level data.
        if (uJoint == 0)
        {
            continue; // refused by the physics engine (a universal joint): no slot is kept
        }
        pPhysics->SetJointSettings(uJoint, sJoint);
        pPhysics->SetJointDynamicSettings(uJoint, sJointDynamicSettings());
        // The axis and anchor are kept as given, unplaced, so that each reset computes world
        // values afresh and errors do not add up over many placements.
        m_aJoints.Add(sResidentJoint{uJoint, rDatas.m_avJointAxes[i], rDatas.m_avJointAnchors[i]});
    }
}

void cResidentJointPrimitive::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    if (m_bInit)
    {
        m_bInit = false;
        // Joints are destroyed while the body they hold still exists, and their ids are released
        // in a separate step. The body goes next, before the base class closes, because its id is
        // read from the atomic.
        for (uint32_t i = 0; i < m_aJoints.GetSize(); ++i)
        {
            m_pEngines->GetPhysics()->DestroyJoint(m_aJoints[i].m_uJointID);
            m_pEngines->GetObjectIDs().ReleaseID(m_aJoints[i].m_uJointID);
        }
        m_aJoints.FreeAll();
        if (HasBody())
        {
            m_pEngines->GetPhysics()->RemovePhysicObject(GetPhysicObjectID());
        }
    }
    cResidentObject::Close();
}

uint32_t cResidentJointPrimitive::GetMainObjectID() const
{
    return m_pMeshAtomic != nullptr ? m_pMeshAtomic->GetObjectID() : 0;
}

uint32_t cResidentJointPrimitive::GetPhysicObjectID() const
{
    return m_pPhysicAtomic != nullptr ? m_pPhysicAtomic->GetObjectID() : 0;
}

void cResidentJointPrimitive::GetPhysicState(sPhysicObjectState* pStates)
{
    ReadBodyState(GetPhysicObjectID(), pStates);
}

bool cResidentJointPrimitive::IsPhysicEnabled() const
{
    return IsBodyEnabled(GetPhysicObjectID());
}

bool cResidentJointPrimitive::HasBody() const
{
    return cResidentObject::HasBody(GetPhysicObjectID());
}

void cResidentJointPrimitive::SetPhysicState(const sStampedFrame& rFrame)
{
    if (!HasBody())
    {
        return;
    }
    m_pEngines->SetPhysicObjectState(GetPhysicObjectID(), rFrame.m_asStates[0]);
}

void cResidentJointPrimitive::SetMatrix(const lgMatrix& rMatrix, bool bReset)
{
    m_mMatrix = rMatrix;
    m_mMatrix.SetChanged(true);
    if (bReset)
    {
        m_mDisplay = rMatrix;
        m_mDisplay.SetChanged(true);
    }
    UpdateCollisionMatrix(0);
    UpdateAtomicMatrix(0);
    // A placement without reset stops here and leaves the joints, the enabled state and the
    // velocities alone.
    if (!bReset || !HasBody())
    {
        return;
    }
    cEngineODEPhysics* pPhysics = m_pEngines->GetPhysics();
    lgMatrix mTurn = m_mMatrix;
    // An axis is a direction, so it must be turned but not shifted. For an unturned resident at
    // (10, 0, 0), an anchor (1, 0, 0) becomes (11, 0, 0) while an axis (0, 1, 0) stays as it is.
    mTurn.SetPosition(P3d(0, 0, 0));
    for (uint32_t i = 0; i < m_aJoints.GetSize(); ++i)
    {
        const sResidentJoint& r = m_aJoints[i];
        sJointSettings sJoint;
        // The current settings are read first so that the stops and the other values survive; just
        // the anchor and the first axis are replaced.
        pPhysics->GetJointSettings(r.m_uJointID, sJoint);
        sJoint.m_fAnchor = m_mMatrix.TransformCoord(r.m_vAnchor);
        sJoint.m_fAxis1 = mTurn.TransformCoord(r.m_vAxis);
        pPhysics->SetJointSettings(r.m_uJointID, sJoint);
        pPhysics->ClearJointLambda(r.m_uJointID);
    }
    m_pEngines->SetPhysicObjectEnabled(GetPhysicObjectID(), m_bPhysicEnabledAtStart);
    pPhysics->StopObject(GetPhysicObjectID());
}

void cResidentJointPrimitive::UpdateFromBody()
{
    lgMatrix m;
    m_pEngines->GetCollision()->GetObjectMatrix(GetPhysicObjectID(), m);
    m_mMatrix = m_mPhysicToResident * m;
    m_mMatrix.SetChanged(true);
    UpdateCollisionMatrix(0);
    // Written after UpdateCollisionMatrix so that the body ends on exactly the matrix read from
    // the engine, not on one recomputed through the resident.
    m_pEngines->GetCollision()->SetObjectMatrix(GetPhysicObjectID(), m);
    m_mDisplay = m_mSavedDisplayMatrix;
    m_mDisplay.SetChanged(true);
    UpdateAtomicMatrix(0);
    sPhysicObjectState sState;
    m_pEngines->GetPhysics()->GetPhysicObjectState(GetPhysicObjectID(), sState);
    // Turning counts ten times, so that a body swinging in place registers as moving: linear 0.5
    // with angular 0.2 gives 2.0.
    const float fSpeed = std::max(lcMaths::fNorme(sState.m_vLinearVelocity),
                                  10.0f * lcMaths::fNorme(sState.m_vAngularVelocity));
    // The two thresholds keep the sound from repeating during one movement: speeds of 0, 1.2, 0.5
    // and 1.5 play it once, and it can play again only after the speed has dropped to 0.01 or
    // less.
    if (fSpeed <= 0.01f)
    {
        m_bJointSoundReady = true;
    }
    if (m_iJointSoundEvent == k_SOUND_WOODRAMP && m_bJointSoundReady && fSpeed >= 1.0f)
    {
        const P3d vAt = m_mMatrix.GetPosition();
        const float fMinDistance = 10.0f;
        m_pWorldControllers->GetSoundEventManager()->Play(E_SOUND_EVENT_WOOD_RAMP, false, &vAt,
                                                          nullptr, &fMinDistance);
        m_bJointSoundReady = false;
    }
}

void cResidentJointPrimitive::ProcessOrder(const sOrder* pOrder)
{
    LC_ASSERT(m_bInit);
    P3d vForce;
    switch (pOrder->GetType())
    {
    case sOrderResidentPreStep::k_TYPE:
        break;
    case sOrderResidentPrePhysics::k_TYPE:
        PostStepBody(GetPhysicObjectID(), m_mSavedDisplayMatrix, m_fAirFriction);
        break;
    case sOrderPhysicsStep::k_TYPE:
        // Stamped frames are handled before the body is read, so the update below works from the
        // state they leave.
        UpdateFromStampedFrames();
        if (IsPhysicEnabled())
        {
            UpdateFromBody();
        }
        break;
    case sOrderPush::k_TYPE:
        if (const sOrderPush* pPush = OrderAs<sOrderPush>(pOrder); pPush != nullptr && HasBody())
        {
            std::memcpy(static_cast<void*>(&vForce), pPush->m_afForce, sizeof(vForce));
            m_pEngines->GetPhysics()->AddForceAtRelPos(GetPhysicObjectID(), vForce,
                                                       m_vGravityCenter);
        }
        break;
    case sOrderPhysicsEnable::k_TYPE:
        if (const sOrderPhysicsEnable* pEnable = OrderAs<sOrderPhysicsEnable>(pOrder);
            pEnable != nullptr && HasBody())
        {
            m_pEngines->SetPhysicObjectEnabled(GetPhysicObjectID(), pEnable->m_uEnabled != 0);
        }
        break;
    case sOrderSetMatrix::k_TYPE:
        if (const sOrderSetMatrix* pSet = OrderAs<sOrderSetMatrix>(pOrder))
        {
            SetMatrix(MatrixOf(pSet->m_aMatrix), pSet->m_uReset != 0);
            // States received before this order belong to the old place; dropping them keeps them
            // from pulling the body back.
            ClearStampedFrames();
        }
        break;
    case sOrderObjectState::k_TYPE:
        AddPackedBodyStates(pOrder, 8, 1);
        break;
    default:
        LC_TRACE("unmanaged order%d", static_cast<int32_t>(pOrder->GetType()));
        break;
    }
}
