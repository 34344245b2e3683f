/*
 * Simulates a free rigid body as two atomics: a mesh that casts the shadow, and a second one whose
 * shape is fitted to that mesh and carries collision and physics. Init builds and places both, and
 * from then on orders drive the resident. In each step the pre-physics order has to come before
 * the physics-step order, because FrameUpdate draws with the display matrix that was handed to
 * PostStepBody. A resident without a usable mesh or shape stays alive without a body, so pushes,
 * enabling and state changes ask HasBody first.
 */
#include "cresidentprimitive.h"

#include <cstring>
#include <cfloat>

#include "catomicobject.h"
#include "cengineodecollision.h"
#include "cengineodephysics.h"
#include "cengines.h"
#include "cworldcontrollers.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "screationorders.h"
#include "ownerorder.h"
#include "sorder.h"

cResidentPrimitive::~cResidentPrimitive()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

void cResidentPrimitive::Init(cWorldControllers* pWorldControllers,
                              const sOrderPrimitiveCreate& rOrder)
{
    // A second Init first removes the earlier body and follow entry, because the two pointers
    // cleared below are what Close uses to find them.
    if (m_bInit)
    {
        Close();
    }
    const lcStringFixed<126> sName = FixedStringOf(rOrder.m_aDescriptor);
    const lcStringFixed<126> sMesh = FixedStringOf(rOrder.m_aFileName);
    cResidentObject::Init(pWorldControllers, false, lcStringAlloc(sName.GetText()));
    // Cleared ahead of the mesh check, so that after the early return GetMainObjectID gives 0 and
    // Close finds no follow entry to remove.
    m_pMeshAtomic = nullptr;
    m_pPhysicAtomic = nullptr;
    m_bFollowed = false;
    m_eInitialOwner = m_eOwner = rOrder.m_iOwner;
    if (sMesh.GetLength() == 0)
    {
        LC_ERROR("Can't init resident primitive without a valid mesh");
        m_bInit = true; // an inert resident: nothing to collide, no body
        return;
    }
    sCollisionObjectSettings sNone;
    m_pMeshAtomic = NewAtomic(false, false);
    m_pMeshAtomic->CreateMesh(sNone, sMesh.GetText(), "", rOrder.m_uOne != 0, true, nullptr, 0,
                              true, true, FLT_MAX);
    AddShadowCasterStyled(m_pMeshAtomic, static_cast<uint32_t>(rOrder.m_iShadowStyle),
                          rOrder.m_iShadowMode);
    m_pPhysicAtomic = LC_NEW(cAtomicObject)();
    m_pPhysicAtomic->Init(m_pEngines, m_uResidentID, false, false);
    sCollisionObjectSettings sBody;
    sBody.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID;
    sBody.m_uReportFlags = static_cast<uint32_t>(rOrder.m_iZero);
    sBody.m_uCategoryBits = 0x10000004u;
    sBody.m_uCollideBits = 7;
    sBody.m_uReportBits = 4;
    sBody.m_fFriction = rOrder.m_fFriction;
    sBody.m_fBounce = rOrder.m_fBounce;
    sBody.m_fSecondBounce = rOrder.m_fVerticalBounce;
    sPhysicObjectSettings sPhysic;
    sPhysic.m_fMass = rOrder.m_fMass;
    // Kept beyond Init because a push order applies its force at this same offset.
    m_vGravityCenter = PointOf(rOrder.m_aGravityCenter);
    sPhysic.m_fCenterOffset = m_vGravityCenter;
    sPhysic.m_eAutoDisableMode = 1;
    sPhysic.m_bWakeOnForce = true;
    sPhysic.m_bStableGroup = true;
    m_iCreationTag = rOrder.m_iZero2;
    m_fAirFriction = rOrder.m_fAirFriction;
    // Remembered so that a reset can bring back the starting state, whatever enable orders came in
    // between.
    m_bPhysicEnabledAtStart = rOrder.m_uEnablePhysicAtStart != 0;
    m_bHeightClamp = false;
    m_fHeightLimit = 0.0f;
    // The mesh atomic must exist by now, since the fit works from its object ID. A false result
    // means there is no shape to give mass to, and the physics object is then not added.
    const bool bShape = FitBodyPrimitive(m_pPhysicAtomic, sBody, m_pMeshAtomic->GetObjectID(),
                                         rOrder.m_iPrimitiveType, rOrder.m_fPrimitiveScale, 1.0f,
                                         sPhysic, false, true, "Unsupported resident primitive");
    // Keeps the inverse of the shape's offset inside the resident. The engine moves the shape, and
    // FrameUpdate needs this matrix to get from the shape's pose back to the resident's.
    m_pPhysicAtomic->m_mRelativePosition.Invert(m_mPhysicToResident);
    m_bFollowed = rOrder.m_uReplayObject != 0;
    if (m_bFollowed)
    {
        m_pWorldControllers->AddObjectToFollow(m_pMeshAtomic->GetObjectID());
    }
    if (bShape)
    {
        // The physics object is registered under the collision object's ID, and has to exist
        // before its thresholds and enabled state can be set.
        m_pEngines->GetPhysics()->AddPhysicObject(m_pPhysicAtomic->GetObjectID(), sPhysic);
        m_pEngines->SetPhysicObjectAutoDisableThresholds(m_pPhysicAtomic->GetObjectID(), 0.1f, 0.5f,
                                                         0.1f);
        m_pEngines->SetPhysicObjectEnabled(m_pPhysicAtomic->GetObjectID(), m_bPhysicEnabledAtStart);
    }
    // The physics atomic joins the list before Place, so that the starting placement is applied
    // with both atomics present.
    AddAtomic(m_pPhysicAtomic);
    Place(MatrixOf(rOrder.m_aPlacement));
    m_bInit = true;
}

void cResidentPrimitive::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    // A repeated call that gets past the assertion skips the removals and goes straight to the
    // base class.
    if (m_bInit)
    {
        m_bInit = false;
        if (m_bFollowed)
        {
            m_pWorldControllers->RemoveObjectToFollow(m_pMeshAtomic->GetObjectID());
        }
        if (HasBody())
        {
            m_pEngines->GetPhysics()->RemovePhysicObject(GetMainObjectID());
        }
    }
    // Must come last: the IDs used above are read through atomics that the base class owns.
    cResidentObject::Close();
}

uint32_t cResidentPrimitive::GetMainObjectID() const
{
    // The atomic exists even when its shape was not supported, so whether there is a body is a
    // question for HasBody, not for this pointer.
    return m_pPhysicAtomic != nullptr ? m_pPhysicAtomic->GetObjectID() : 0;
}

void cResidentPrimitive::GetPhysicState(sPhysicObjectState* pStates)
{
    ReadBodyState(GetMainObjectID(), pStates);
}

bool cResidentPrimitive::IsPhysicEnabled() const
{
    return IsBodyEnabled(GetMainObjectID());
}

bool cResidentPrimitive::HasBody() const
{
    return cResidentObject::HasBody(GetMainObjectID());
}

void cResidentPrimitive::SetPhysicState(const sStampedFrame& rFrame)
{
    if (!HasBody())
    {
        return;
    }
    // Only the first state of the frame is used, as this resident has a single body. Enabling it
    // afterwards matters because FrameUpdate leaves the matrices alone while the body is disabled.
    m_pEngines->SetPhysicObjectState(GetMainObjectID(), rFrame.m_asStates[0]);
    m_pEngines->SetPhysicObjectEnabled(GetMainObjectID(), true);
}

void cResidentPrimitive::FrameUpdate()
{
    // Comes before the enabled test: a state applied through SetPhysicState enables the body, and
    // its pose can then be read back in the same step.
    UpdateFromStampedFrames();
    if (!IsPhysicEnabled())
    {
        return;
    }
    lgMatrix mBody;
    m_pEngines->GetCollision()->GetObjectMatrix(GetMainObjectID(), mBody);
    // Takes the shape's offset out of the body's pose. With an unrotated shape fitted 1 above the
    // resident's origin, a body at height 5 puts the resident at height 4.
    m_mMatrix = m_mPhysicToResident * mBody;
    m_mMatrix.SetChanged(true);
    if (m_bHeightClamp)
    {
        sPhysicObjectState sState;
        m_pEngines->GetPhysics()->GetPhysicObjectState(GetMainObjectID(), sState);
        // Only the upward speed is cut; the position is not pulled back. With a limit of 10, a
        // body at 10.5 rising at 3 gets vertical speed 0, while one falling at 2, or exactly at
        // 10, is left alone.
        if (sState.m_vLinearVelocity.y > 0.0f && sState.m_mMatrix.GetPosition().y > m_fHeightLimit)
        {
            sState.m_vLinearVelocity.y = 0.0f;
            m_pEngines->SetPhysicObjectState(GetMainObjectID(), sState);
        }
    }
    UpdateCollisionMatrix(0);
    // The drawn pose comes from the pre-physics order and not from the matrix computed above,
    // which serves collision.
    m_mDisplay = m_mSavedDisplayMatrix;
    UpdateAtomicMatrix(0);
}

void cResidentPrimitive::ProcessSetMatrixReset(const sOrder* pOrder)
{
    const sOrderSetMatrix* pSet = OrderAs<sOrderSetMatrix>(pOrder);
    if (pSet == nullptr)
    {
        return;
    }
    const lgMatrix m = MatrixOf(pSet->m_aMatrix);
    const uint8_t uReset = pSet->m_uReset;
    m_mMatrix = m;
    m_mMatrix.SetChanged(true);
    // Without the reset flag only the resident matrix is replaced; the display matrix, owner and
    // body motion stay as they were.
    if (uReset != 0)
    {
        m_mDisplay = m;
        m_mDisplay.SetChanged(true);
    }
    UpdateCollisionMatrix(0);
    UpdateAtomicMatrix(0);
    if (uReset != 0)
    {
        m_eOwner = m_eInitialOwner; // an inert primitive too
    }
    if (uReset != 0 && HasBody())
    {
        // Restores the starting enabled state and stops the body, so that speed gained before the
        // reset does not carry it away from its new place.
        m_pEngines->SetPhysicObjectEnabled(GetMainObjectID(), m_bPhysicEnabledAtStart);
        m_pEngines->GetPhysics()->StopObject(GetMainObjectID());
    }
    // Frames stamped before the move would otherwise put the body back on its old path.
    ClearStampedFrames();
}

void cResidentPrimitive::ProcessOrder(const sOrder* pOrder)
{
    LC_ASSERT(m_bInit);
    switch (pOrder->GetType())
    {
    case sOrderParticlesAttach::k_TYPE:
        ProcessAttachMesh(pOrder);
        break;
    case sOrderBillboardAttach::k_TYPE:
        ProcessAttachBillboard(pOrder);
        break;
    // Needs no work here, but is listed so that it does not reach the default branch and get
    // traced as unmanaged.
    case sOrderResidentPreStep::k_TYPE:
        break;
    case sOrderResidentPrePhysics::k_TYPE:
        PostStepBody(GetMainObjectID(), m_mSavedDisplayMatrix, m_fAirFriction);
        break;
    case sOrderPhysicsStep::k_TYPE:
        FrameUpdate();
        break;
    case sOrderPush::k_TYPE:
        if (const sOrderPush* pPush = OrderAs<sOrderPush>(pOrder); pPush != nullptr && HasBody())
        {
            P3d vForce;
            // Copies as many bytes as P3d holds, so the order's force array must match its size
            // and component order.
            std::memcpy(static_cast<void*>(&vForce), pPush->m_afForce, sizeof(vForce));
            m_pEngines->GetPhysics()->AddForceAtRelPos(GetMainObjectID(), vForce, m_vGravityCenter);
        }
        break;
    case sOrderHeightClamp::k_TYPE:
        if (const sOrderHeightClamp* pClamp = OrderAs<sOrderHeightClamp>(pOrder))
        {
            m_bHeightClamp = pClamp->m_uOn != 0;
            m_fHeightLimit = pClamp->m_fHeightLimit;
        }
        break;
    case sOrderPhysicsEnable::k_TYPE:
        if (const sOrderPhysicsEnable* pEnable = OrderAs<sOrderPhysicsEnable>(pOrder);
            pEnable != nullptr && HasBody())
        {
            m_pEngines->SetPhysicObjectEnabled(GetMainObjectID(), pEnable->m_uEnabled != 0);
        }
        break;
    case sOrderVisible::k_TYPE:
        if (const sOrderVisible* pVisible = OrderAs<sOrderVisible>(pOrder))
        {
            SetVisible(pVisible->m_uVisible != 0);
        }
        break;
    case sOrderOwner::k_TYPE:
        // An owner outside the range is ignored and the previous owner stays.
        if (const sOrderOwner* pOwner = OrderAs<sOrderOwner>(pOrder);
            pOwner != nullptr && IsOwnerInRange(pOwner, k_OWNER_TEAM_NONE))
        {
            m_eOwner = pOwner->m_iOwner;
        }
        break;
    case sOrderSetMatrix::k_TYPE:
        ProcessSetMatrixReset(pOrder);
        break;
    case sOrderObjectState::k_TYPE:
        // A recorded body state counts only while a replay plays back, and not for a body put to
        // rest: live play keeps its own physics.
        if (m_pWorldControllers != nullptr && m_pWorldControllers->IsPlayingBack() &&
            IsPhysicEnabled())
        {
            AddPackedBodyStates(pOrder, 8, 1);
        }
        break;
    default:
        LC_TRACE("unmanaged order%d", static_cast<int32_t>(pOrder->GetType()));
        break;
    }
}
