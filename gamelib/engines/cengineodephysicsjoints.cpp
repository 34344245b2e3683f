// Joints of the physics engine, by joint id.
#include "cengineodephysics.h"
#include "cengines.h"
#include "growtable.h"
#include "joint.h"
#include "lcglobals.h"
#include "lcidmanager.h"

namespace
{
// Text for the assert report only, nothing evaluates it. The test that decides is the one in
// FindJoint, so a change there needs this string changed by hand.
const char* const k_JOINT_EXPRESSION =
    "_ObjectID.ID<m_asJointObjects.size() && m_asJointObjects[_ObjectID.ID].m_iObjID.Exist()";

// Library parameters of one axis's limit block, in the order of sJointSettings' pairs.
constexpr int k_LIMIT_PARAMETERS[7] = {dParamLoStop, dParamHiStop,  dParamFudgeFactor, dParamBounce,
                                       dParamCFM,    dParamStopERP, dParamStopCFM};

// Copies one axis of the settings into a limit block by pairing two arrays by position: aValues[i]
// goes to k_LIMIT_PARAMETERS[i], so i = 2 writes the fudge factor. An entry added or moved in one
// array needs the same change in the other and in GetLimitBlock. Writing to the block itself lets
// the same parameter codes serve both axes of a hinge-2 joint, without the library's separate
// codes for a second axis.
void SetLimitBlock(dxJointLimitMotor& rBlock, const sJointSettings& s, uint32_t uAxis)
{
    const float aValues[7] = {s.m_afLowStop[uAxis], s.m_afHighStop[uAxis], s.m_afFudgeFactor[uAxis],
                              s.m_afBounce[uAxis],  s.m_afCFM[uAxis],      s.m_afStopERP[uAxis],
                              s.m_afStopCFM[uAxis]};
    for (uint32_t i = 0; i < 7; ++i)
    {
        rBlock.set(k_LIMIT_PARAMETERS[i], aValues[i]);
    }
}

// Mirror of SetLimitBlock: the array holds addresses, so the loop writes straight into the
// caller's settings. Fields outside the seven pairs, and the other axis, keep their values.
void GetLimitBlock(const dxJointLimitMotor& rBlock, sJointSettings& s, uint32_t uAxis)
{
    float* const apValues[7] = {&s.m_afLowStop[uAxis],     &s.m_afHighStop[uAxis],
                                &s.m_afFudgeFactor[uAxis], &s.m_afBounce[uAxis],
                                &s.m_afCFM[uAxis],         &s.m_afStopERP[uAxis],
                                &s.m_afStopCFM[uAxis]};
    for (uint32_t i = 0; i < 7; ++i)
    {
        *apValues[i] = rBlock.get(k_LIMIT_PARAMETERS[i]);
    }
}

// The motor drives the axis towards fVelocity using at most fMaxForce, so a maximum force of 0
// switches it off whatever the velocity. The stops in the same block are not touched.
void SetMotor(dxJointLimitMotor& rBlock, float fVelocity, float fMaxForce)
{
    rBlock.set(dParamVel, fVelocity);
    rBlock.set(dParamFMax, fMaxForce);
}

// The library pads its vectors to four elements; the fourth is dropped.
P3d ToP3d(const dVector3 v)
{
    return P3d(v[0], v[1], v[2]);
}
} // namespace

dxJoint* cEngineODEPhysics::FindJoint(uint32_t uJointID, const char* pMessage) const
{
    // The id is the index into the table, and the range test must come first because an id may lie
    // past the end. CreateJoint stores each id in the slot of the same number, so a free slot and
    // id 0 both fail the second test.
    if (uJointID < m_asJointObjects.GetSize() && m_asJointObjects[uJointID].m_iObjID != 0)
    {
        return m_asJointObjects[uJointID].m_pJoint;
    }
    lcReportAssert(nullptr, __FILE__, __LINE__, k_JOINT_EXPRESSION, "%s", pMessage);
    return nullptr;
}

// A missing joint is reported by FindJoint and answered with E_JOINT_TYPE_MAX, so callers have to
// allow for that value.
E_JOINT_TYPES cEngineODEPhysics::GetJointType(uint32_t uJointID) const
{
    dxJoint* pJoint = FindJoint(uJointID, "Joint not found");
    return pJoint != nullptr ? DJointToEJoint(dJointGetType(pJoint))
                             : E_JOINT_TYPES(E_JOINT_TYPES::E_JOINT_TYPE_MAX);
}

void cEngineODEPhysics::CreateJoint(uint32_t& rJointID, uint32_t uObjectID1, uint32_t uObjectID2,
                                    E_JOINT_TYPES eJointType)
{
    // Cleared before any check, so each early return below leaves the caller with 0, meaning no
    // joint.
    rJointID = 0;
    const sPhysicObject* pFirst = FindPhysicObject(uObjectID1, "physic object not found");
    const sPhysicObject* pSecond =
        uObjectID2 != 0 ? FindPhysicObject(uObjectID2, "physic object not found") : nullptr;
    LC_ASSERT(eJointType != E_JOINT_TYPES::E_JOINT_TYPE_MAX,
              "eJointType != E_JOINT_TYPES::E_JOINT_TYPE_MAX");
    // Both bodies are looked up before anything is created, so a failure leaves no joint behind. A
    // null second body is an error only when an id was given; with id 0 it stands for the world.
    if (pFirst == nullptr || (uObjectID2 != 0 && pSecond == nullptr))
    {
        return;
    }
    dxJoint* pJoint = nullptr;
    switch (eJointType)
    {
    case E_JOINT_TYPES::E_JOINT_TYPE_BALL:
        // No joint group is passed, here or in the cases below: these joints must outlive the
        // step, unlike contact joints, and are freed one by one in DestroyJoint.
        pJoint = dJointCreateBall(m_pWorld, nullptr);
        break;
    case E_JOINT_TYPES::E_JOINT_TYPE_HINGE:
        pJoint = dJointCreateHinge(m_pWorld, nullptr);
        break;
    case E_JOINT_TYPES::E_JOINT_TYPE_SLIDER:
        pJoint = dJointCreateSlider(m_pWorld, nullptr);
        break;
    case E_JOINT_TYPES::E_JOINT_TYPE_HINGE2:
        pJoint = dJointCreateHinge2(m_pWorld, nullptr);
        break;
    case E_JOINT_TYPES::E_JOINT_TYPE_FIXED:
        pJoint = dJointCreateFixed(m_pWorld, nullptr);
        break;
    // Universal joints have no case and end here too. The return comes before an id is taken, so
    // none is used up.
    default:
        LC_ERROR("Undefined joint type");
        return;
    }
    dJointAttach(pJoint, pFirst->m_pBody, pSecond != nullptr ? pSecond->m_pBody : nullptr);
    if (eJointType == E_JOINT_TYPES::E_JOINT_TYPE_FIXED)
    {
        // Records the present offset between the two bodies as the one to hold, so it has to
        // follow dJointAttach, with the bodies already in place.
        dJointSetFixed(pJoint);
    }
    const uint32_t uID = m_pEngines->GetObjectIDs().GetID();
    // The slot must exist before it is written. With capacity 16, id 20 grows the table to 32, the
    // double, while id 40 grows it to 41 because 32 would not reach it.
    GrowTableToIndex(m_asJointObjects, uID);
    m_asJointObjects[uID].m_iObjID = uID;
    m_asJointObjects[uID].m_pJoint = pJoint;
    rJointID = uID;
}

// Anchor and axes are in world coordinates, and the library converts them to the bodies' own axes
// at the moment of the call. The bodies must therefore already stand where the joint is meant to
// be set up. For hinges and sliders that pose also becomes the zero from which stops and
// GetJointRelativeInfo are measured.
void cEngineODEPhysics::SetJointSettings(uint32_t uJointID, const sJointSettings& s)
{
    dxJoint* j = FindJoint(uJointID, "Joint not found");
    if (j == nullptr)
    {
        return;
    }
    switch (DJointToEJoint(dJointGetType(j)))
    {
    case E_JOINT_TYPES::E_JOINT_TYPE_BALL:
        dJointSetBallAnchor(j, s.m_fAnchor.x, s.m_fAnchor.y, s.m_fAnchor.z);
        break;
    case E_JOINT_TYPES::E_JOINT_TYPE_HINGE:
        dJointSetHingeAnchor(j, s.m_fAnchor.x, s.m_fAnchor.y, s.m_fAnchor.z);
        dJointSetHingeAxis(j, s.m_fAxis1.x, s.m_fAxis1.y, s.m_fAxis1.z);
        SetLimitBlock(static_cast<dxJointHinge*>(j)->limot, s, 0);
        break;
    case E_JOINT_TYPES::E_JOINT_TYPE_SLIDER:
        dJointSetSliderAxis(j, s.m_fAxis1.x, s.m_fAxis1.y, s.m_fAxis1.z);
        SetLimitBlock(static_cast<dxJointSlider*>(j)->limot, s, 0);
        break;
    case E_JOINT_TYPES::E_JOINT_TYPE_HINGE2:
    {
        dxJointHinge2* h = static_cast<dxJointHinge2*>(j);
        dJointSetHinge2Anchor(j, s.m_fAnchor.x, s.m_fAnchor.y, s.m_fAnchor.z);
        dJointSetHinge2Axis1(j, s.m_fAxis1.x, s.m_fAxis1.y, s.m_fAxis1.z);
        dJointSetHinge2Axis2(j, s.m_fAxis2.x, s.m_fAxis2.y, s.m_fAxis2.z);
        SetLimitBlock(h->limot1, s, 0);
        SetLimitBlock(h->limot2, s, 1);
        // The joint has one suspension, along axis 1, kept in the joint itself and not in a limit
        // block, hence the direct writes from index 0.
        h->susp_erp = s.m_afSuspensionERP[0];
        h->susp_cfm = s.m_afSuspensionCFM[0];
        // The second axis has no suspension: the block ignores these two parameters.
        h->limot2.set(dParamSuspensionERP, s.m_afSuspensionERP[1]);
        h->limot2.set(dParamSuspensionCFM, s.m_afSuspensionCFM[1]);
        break;
    }
    case E_JOINT_TYPES::E_JOINT_TYPE_FIXED:
        LC_ERROR("Fixed joint doesn't have any settings");
        break;
    default:
        LC_ERROR("Undefined joint type");
        break;
    }
}

// Fills only the fields that the joint's type has: a ball joint writes the anchor alone, a slider
// leaves the anchor as it was. With a missing or fixed joint nothing is written, so the caller's
// earlier values or defaults remain.
void cEngineODEPhysics::GetJointSettings(uint32_t uJointID, sJointSettings& s) const
{
    dxJoint* j = FindJoint(uJointID, "Joint not found");
    if (j == nullptr)
    {
        return;
    }
    dVector3 v;
    switch (DJointToEJoint(dJointGetType(j)))
    {
    case E_JOINT_TYPES::E_JOINT_TYPE_BALL:
        // The anchor is worked out from the first body's current pose, so it moves with that body
        // and can differ slightly from the second body's side when the joint has drifted.
        dJointGetBallAnchor(j, v);
        s.m_fAnchor = ToP3d(v);
        break;
    case E_JOINT_TYPES::E_JOINT_TYPE_HINGE:
        dJointGetHingeAnchor(j, v);
        s.m_fAnchor = ToP3d(v);
        dJointGetHingeAxis(j, v);
        s.m_fAxis1 = ToP3d(v);
        GetLimitBlock(static_cast<dxJointHinge*>(j)->limot, s, 0);
        break;
    case E_JOINT_TYPES::E_JOINT_TYPE_SLIDER:
        dJointGetSliderAxis(j, v);
        s.m_fAxis1 = ToP3d(v);
        GetLimitBlock(static_cast<dxJointSlider*>(j)->limot, s, 0);
        break;
    case E_JOINT_TYPES::E_JOINT_TYPE_HINGE2:
    {
        const dxJointHinge2* h = static_cast<const dxJointHinge2*>(j);
        dJointGetHinge2Anchor(j, v);
        s.m_fAnchor = ToP3d(v);
        dJointGetHinge2Axis1(j, v);
        s.m_fAxis1 = ToP3d(v);
        dJointGetHinge2Axis2(j, v);
        s.m_fAxis2 = ToP3d(v);
        GetLimitBlock(h->limot1, s, 0);
        GetLimitBlock(h->limot2, s, 1);
        s.m_afSuspensionERP[0] = h->susp_erp;
        s.m_afSuspensionCFM[0] = h->susp_cfm;
        s.m_afSuspensionERP[1] = h->limot2.get(dParamSuspensionERP);
        s.m_afSuspensionCFM[1] = h->limot2.get(dParamSuspensionCFM);
        break;
    }
    case E_JOINT_TYPES::E_JOINT_TYPE_FIXED:
        LC_ERROR("Fixed joint doesn't have any settings");
        break;
    default:
        LC_ERROR("Undefined joint type");
        break;
    }
}

// Changes just the two stops and leaves bounce, softness and motor as they are. Units follow the
// type: radians for hinges, length for sliders, so -0.5 and 0.5 let a hinge turn about 29 degrees
// each way.
void cEngineODEPhysics::SetJointLimits(uint32_t uJointID, float fLow, float fHigh)
{
    LC_ASSERT(fHigh >= fLow, "low <= hi");
    dxJoint* j = FindJoint(uJointID, "Joint not found");
    if (j == nullptr)
    {
        return;
    }
    dxJointLimitMotor* pBlock = nullptr;
    switch (DJointToEJoint(dJointGetType(j)))
    {
    case E_JOINT_TYPES::E_JOINT_TYPE_BALL:
        LC_ERROR("Ball joint doesn't have limits");
        return;
    case E_JOINT_TYPES::E_JOINT_TYPE_HINGE:
        pBlock = &static_cast<dxJointHinge*>(j)->limot;
        break;
    case E_JOINT_TYPES::E_JOINT_TYPE_SLIDER:
        pBlock = &static_cast<dxJointSlider*>(j)->limot;
        break;
    case E_JOINT_TYPES::E_JOINT_TYPE_HINGE2:
        // Only the first axis is limited here; stops for the second go through SetJointSettings.
        pBlock = &static_cast<dxJointHinge2*>(j)->limot1;
        break;
    case E_JOINT_TYPES::E_JOINT_TYPE_FIXED:
        LC_ERROR("Fixed joint doesn't have any settings");
        return;
    default:
        LC_ERROR("Undefined joint type");
        return;
    }
    // pBlock is set by now, since each case that does not choose a block returns.
    pBlock->set(dParamLoStop, fLow);
    pBlock->set(dParamHiStop, fHigh);
}

void cEngineODEPhysics::SetJointDynamicSettings(uint32_t uJointID, const sJointDynamicSettings& s)
{
    dxJoint* j = FindJoint(uJointID, "Joint not found");
    if (j == nullptr)
    {
        return;
    }
    switch (DJointToEJoint(dJointGetType(j)))
    {
    case E_JOINT_TYPES::E_JOINT_TYPE_HINGE:
        SetMotor(static_cast<dxJointHinge*>(j)->limot, s.m_afVelocity[0], s.m_afMaxForce[0]);
        break;
    case E_JOINT_TYPES::E_JOINT_TYPE_SLIDER:
        SetMotor(static_cast<dxJointSlider*>(j)->limot, s.m_afVelocity[0], s.m_afMaxForce[0]);
        break;
    case E_JOINT_TYPES::E_JOINT_TYPE_HINGE2:
        SetMotor(static_cast<dxJointHinge2*>(j)->limot1, s.m_afVelocity[0], s.m_afMaxForce[0]);
        // The one type that reads index 1 of the settings; hinge and slider use index 0 alone.
        SetMotor(static_cast<dxJointHinge2*>(j)->limot2, s.m_afVelocity[1], s.m_afMaxForce[1]);
        break;
    case E_JOINT_TYPES::E_JOINT_TYPE_BALL:
        LC_ERROR("Ball joint doesn't have dynamic settings");
        break;
    case E_JOINT_TYPES::E_JOINT_TYPE_FIXED:
        LC_ERROR("Fixed joint doesn't have dynamic settings");
        break;
    default:
        LC_ERROR("Undefined joint type");
        break;
    }
}

void cEngineODEPhysics::ClearJointLambda(uint32_t uJointID)
{
    // Default settings are zero velocity and zero force, which turns the motors off. Ball and
    // fixed joints have no motor, so for them this call reports an error.
    SetJointDynamicSettings(uJointID, sJointDynamicSettings());
    dxJoint* j = FindJoint(uJointID, "Joint not found");
    if (j != nullptr)
    {
        // lambda holds the constraint forces of the last step, which the library can use as the
        // starting guess for the next one. Zeroing them keeps old forces from carrying over.
        for (dReal& rLambda : j->lambda)
        {
            rLambda = 0.0f;
        }
    }
}

// Measured from the pose in which the axis was last set: an angle in radians for a hinge, a
// distance for a slider, the angle about axis 1 for a hinge-2. As 0 is also a valid reading, the
// result alone does not show a failure.
float cEngineODEPhysics::GetJointRelativeInfo(uint32_t uJointID) const
{
    dxJoint* j = FindJoint(uJointID, "Joint not found");
    if (j == nullptr)
    {
        return 0.0f;
    }
    switch (DJointToEJoint(dJointGetType(j)))
    {
    case E_JOINT_TYPES::E_JOINT_TYPE_HINGE:
        return dJointGetHingeAngle(j);
    case E_JOINT_TYPES::E_JOINT_TYPE_SLIDER:
        return dJointGetSliderPosition(j);
    case E_JOINT_TYPES::E_JOINT_TYPE_HINGE2:
        return dJointGetHinge2Angle1(j);
    case E_JOINT_TYPES::E_JOINT_TYPE_BALL:
        LC_ERROR("Ball joint doesn't have relative info");
        return 0.0f;
    case E_JOINT_TYPES::E_JOINT_TYPE_FIXED:
        LC_ERROR("Fixed joint doesn't have relative info");
        return 0.0f;
    default:
        LC_ERROR("Undefined joint type");
        return 0.0f;
    }
}

void cEngineODEPhysics::DestroyJoint(uint32_t uJointID)
{
    dxJoint* j = FindJoint(uJointID, "Joint not found : unable to destroy it");
    if (j == nullptr)
    {
        return;
    }
    // The slot is marked free and stays in the table, so other joints keep their indices. A second
    // call with the same id then stops in FindJoint and does not destroy the joint twice.
    m_asJointObjects[uJointID].m_iObjID = 0;
    dJointDestroy(j);
    m_asJointObjects[uJointID].m_pJoint = nullptr;
}
