/*
 * Gives collision objects rigid bodies in an ODE world and advances that world. Init creates the
 * world and the contact joint group and must come before objects are added. AddPhysicObject builds
 * a body from the settings, places it by the collision object's matrix and binds the two; its
 * record sits in a table indexed by the collision object's ID. Contact joints have to be added
 * before StepWorld to act in that step, and emptied afterwards so that they do not act again.
 * Objects should be removed before Close, which reports those left over and destroys the world.
 */
#include "cengineodephysics.h"

#include "cengineodecollision.h"
#include "cengines.h"
#include "collision_trimesh.h"
#include "growtable.h"
#include "joint.h"
#include "lcglobals.h"
#include "lcidmanager.h"
#include "step.h"
#include "world.h"

namespace
{
constexpr uint32_t k_INITIAL_RECORDS = 256;
constexpr float k_CONTACT_MAX_CORRECTING_VELOCITY = 50.0f;
constexpr int32_t k_SOLVER_ITERATIONS = 20;
// Being squared, 0.01 stands for a speed of 0.1.
constexpr float k_IDLE_THRESHOLD = 0.01f; // squared speeds
constexpr float k_IDLE_TIME = 2.8f;       // seconds
constexpr float k_MAX_SPEED = 30.0f;      // units and radians per second

const char* const k_PHYSIC_EXPRESSION =
    "_ObjectID.ID<m_asPhysicObjects.size() && m_asPhysicObjects[_ObjectID.ID].m_iObjID.Exist()";

// Only the diagonal is written; the other elements are whatever the lgMatrix constructor leaves.
lgMatrix InertiaMatrix(float fXX, float fYY, float fZZ)
{
    lgMatrix m;
    m(0, 0) = fXX;
    m(1, 1) = fYY;
    m(2, 2) = fZZ;
    return m;
}
} // namespace

cEngineODEPhysics::~cEngineODEPhysics()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
    m_asJointObjects.FreeAll();
    m_asPhysicObjects.FreeAll();
}

// ---- Inertia.

lgMatrix cEngineODEPhysics::GetBoxInertia(const P3d& l, float fMass)
{
    LC_ASSERT(fMass > 0 && l.x > 0 && l.y > 0 && l.z > 0,
              "fMass>0 && fSideLengths.x>0 && fSideLengths.y>0 && fSideLengths.z>0");
    // Solid box about its centre, where each axis depends on the two other sides. Mass 12 with
    // sides 1, 2 and 3 gives 13, 10 and 5.
    const float f = fMass / 12.0f;
    return InertiaMatrix(f * (l.y * l.y + l.z * l.z), f * (l.x * l.x + l.z * l.z),
                         f * (l.x * l.x + l.y * l.y));
}

lgMatrix cEngineODEPhysics::GetSphereInertia(float fMass, float fRadius)
{
    LC_ASSERT(fMass > 0 && fRadius > 0, "fMass>0 && radius>0");
    // Solid sphere, the same about every axis: mass 5 and radius 2 give 8.
    const float f = 0.4f * fMass * fRadius * fRadius;
    return InertiaMatrix(f, f, f);
}

lgMatrix cEngineODEPhysics::GetCapsuleInertia(float fMass, float fRadius, float fLength)
{
    // The capsule lies along z, and fLength is the cylinder's length without the round caps.
    LC_ASSERT(fMass > 0 && fRadius > 0 && fLength > 0, "fMass>0 && fRadius>0 && fLength>0");
    const float r = fRadius;
    const float L = fLength;
    const float fCylinder = 3.1415927f * r * r * L;
    const float fCaps = 4.1887903f * r * r * r;
    // The mass is spread evenly over cylinder and caps by volume. With radius 1, length 4/3 and
    // mass 2 the two volumes are equal, so each part weighs 1; the result is 0.9 about the axis
    // and about 1.74 across it.
    const float fDensity = fMass / (fCylinder + fCaps);
    // The terms with L in the cap part account for the caps sitting away from the centre, at the
    // ends of the cylinder.
    const float fSide = fDensity * (fCaps * (0.4f * r * r + 0.375f * r * L + 0.25f * L * L) +
                                    fCylinder * (0.25f * r * r + L * L / 12.0f));
    const float fAxis = fDensity * (0.4f * fCaps + 0.5f * fCylinder) * r * r;
    return InertiaMatrix(fSide, fSide, fAxis);
}

E_JOINT_TYPES cEngineODEPhysics::DJointToEJoint(int32_t iLibraryJointType)
{
    switch (iLibraryJointType)
    {
    case dJointTypeBall:
        return E_JOINT_TYPES::E_JOINT_TYPE_BALL;
    case dJointTypeHinge:
        return E_JOINT_TYPES::E_JOINT_TYPE_HINGE;
    case dJointTypeSlider:
        return E_JOINT_TYPES::E_JOINT_TYPE_SLIDER;
    case dJointTypeUniversal:
        return E_JOINT_TYPES::E_JOINT_TYPE_UNIVERSAL;
    case dJointTypeHinge2:
        return E_JOINT_TYPES::E_JOINT_TYPE_HINGE2;
    case dJointTypeFixed:
        return E_JOINT_TYPES::E_JOINT_TYPE_FIXED;
    default:
        // Library joints without a counterpart in the enumeration, contact joints among them, end
        // up here.
        return E_JOINT_TYPES::E_JOINT_TYPE_MAX;
    }
}

// ---- Lifecycle.

void cEngineODEPhysics::Init(cEngines* pEngines, cEngineODECollision* pCollisionEngine)
{
    LC_ASSERT(pEngines && pCollisionEngine);
    // A second Init starts over: Close destroys the previous world first, so it is not leaked.
    if (m_bInit)
    {
        Close();
    }
    m_pEngines = pEngines;
    m_pCollisionEngine = pCollisionEngine;
    m_pWorld = dWorldCreate();
    // Limits how fast ODE pushes overlapping bodies apart, so that deep contacts do not throw them
    // away.
    m_pWorld->contactp.max_vel = k_CONTACT_MAX_CORRECTING_VELOCITY;
    m_pWorld->contactp.min_depth = 0.0f;
    m_pWorld->qs.num_iterations = k_SOLVER_ITERATIONS;
    m_pContactGroup = dJointGroupCreate();
    m_asJointObjects.RemoveAll();
    m_asPhysicObjects.RemoveAll();
    // The argument is the highest index, so this makes room for IDs 0 to 255; AddPhysicObject
    // grows its table for larger ones.
    m_asJointObjects.EnsureIndex(k_INITIAL_RECORDS - 1);
    m_asPhysicObjects.EnsureIndex(k_INITIAL_RECORDS - 1);
    m_bInit = true;
}

void cEngineODEPhysics::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    // Contact joints belong to the group, so it is destroyed while the world and the bodies they
    // are attached to still exist.
    if (m_pContactGroup != nullptr)
    {
        dJointGroupDestroy(m_pContactGroup);
        m_pContactGroup = nullptr;
    }
    for (uint32_t i = 0; i < m_asJointObjects.GetSize(); ++i)
    {
        // A nonzero ID marks an entry in use; such leftovers are reported but do not stop the
        // shutdown.
        if (m_asJointObjects[i].m_iObjID != 0)
        {
            LC_ERROR("joint has not been removed from the physic engine");
        }
    }
    for (uint32_t i = 0; i < m_asPhysicObjects.GetSize(); ++i)
    {
        if (m_asPhysicObjects[i].m_iObjID != 0)
        {
            LC_ERROR("object has not been removed from the physic engine");
        }
    }
    // The world frees what is left; the entries would point at freed bodies and joints.
    m_asJointObjects.RemoveAll();
    m_asPhysicObjects.RemoveAll();
    if (m_pWorld != nullptr)
    {
        dWorldDestroy(m_pWorld);
        m_pWorld = nullptr;
    }
    dCloseTriMeshColliders();
    dCloseCollisionKernel();
}

// The values are stored in the world alone, so they have to be set again after every Init.
void cEngineODEPhysics::SetWorldSettings(const sPhysicWorldSettings& s)
{
    LC_ASSERT(m_bInit, "init before setting world");
    if (m_pWorld == nullptr)
    {
        return;
    }
    m_pWorld->gravity[0] = s.m_fGravity.x;
    m_pWorld->gravity[1] = s.m_fGravity.y;
    m_pWorld->gravity[2] = s.m_fGravity.z;
    m_pWorld->global_erp = s.m_fERP;
    m_pWorld->global_cfm = s.m_fCFM;
}

void cEngineODEPhysics::StepWorld(double dStep)
{
    if (m_pWorld != nullptr)
    {
        // Bodies linked by joints are solved together as islands, which is why the contacts must
        // already be attached at this point.
        dxProcessIslands(m_pWorld, static_cast<dReal>(dStep));
    }
}

// ---- Bodies.

bool cEngineODEPhysics::HasPhysicObject(uint32_t uObjectID) const
{
    // The bounds test has to come first, since the table may be shorter than the ID. ID 0 is never
    // found, because zero in m_iObjID marks a free entry.
    return uObjectID < m_asPhysicObjects.GetSize() && m_asPhysicObjects[uObjectID].m_iObjID != 0;
}

// Same test as HasPhysicObject, but a miss is reported. The pointer leads into the table, so do
// not keep it across AddPhysicObject, which may grow that table.
const cEngineODEPhysics::sPhysicObject*
cEngineODEPhysics::FindPhysicObject(uint32_t uObjectID, const char* pMessage) const
{
    if (HasPhysicObject(uObjectID))
    {
        return &m_asPhysicObjects[uObjectID];
    }
    lcReportAssert(nullptr, __FILE__, __LINE__, k_PHYSIC_EXPRESSION, "%s", pMessage);
    return nullptr;
}

// Silent on a miss, because the collision engine also asks about objects without a body; rOffset
// is then left untouched.
bool cEngineODEPhysics::GetCenterOffset(uint32_t uObjectID, P3d& rOffset) const
{
    if (!HasPhysicObject(uObjectID))
    {
        return false;
    }
    rOffset = m_asPhysicObjects[uObjectID].m_fCenterOffset;
    return true;
}

dxBody* cEngineODEPhysics::GetBody(uint32_t uObjectID) const
{
    return HasPhysicObject(uObjectID) ? m_asPhysicObjects[uObjectID].m_pBody : nullptr;
}

void cEngineODEPhysics::AddPhysicObject(uint32_t uObjectID, const sPhysicObjectSettings& s)
{
    LC_ASSERT(m_bInit, "init before adding objects");
    if (!m_bInit || !m_pCollisionEngine->HasObject(uObjectID))
    {
        LC_ASSERT(m_pCollisionEngine->HasObject(uObjectID), "Collision object not found");
        return;
    }
    // An ODE plane has no position or rotation of its own and so cannot follow a body.
    if (m_pCollisionEngine->GetObjectType(uObjectID) == E_PRIMITIVES::E_PRIMITIVE_PLANE)
    {
        lcReportAssert(nullptr, __FILE__, __LINE__,
                       "m_pCollisionEngine->GetObjectType(_ObjectID)!=E_PRIMITIVES::E_PRIMITIVE_"
                       "PLANE",
                       "Plane objects can't have physic properties");
        return;
    }
    if (m_pCollisionEngine->GetCollisionObjectSettings(uObjectID).m_bStatic)
    {
        lcReportAssert(nullptr, __FILE__, __LINE__,
                       "!m_pCollisionEngine->GetCollisionObjectSettings(_ObjectID)->m_bStatic",
                       "Collision objects defined as static can't have physic properties");
        return;
    }
    dxBody* pBody = dBodyCreate(m_pWorld);
    dMass sMass;
    dMassSetZero(&sMass);
    sMass.mass = s.m_fMass;
    for (uint32_t i = 0; i < 3; ++i)
    {
        for (uint32_t j = 0; j < 3; ++j)
        {
            // ODE stores the inertia as three rows of four, hence the factor 4: element (1, 2)
            // goes to I[6]. The fourth of each row stays zero from dMassSetZero.
            sMass.I[i * 4 + j] = s.m_mInertia(i, j);
        }
    }
    dBodySetMass(pBody, &sMass); // refuses bad tuning: the body keeps a unit mass
    SetBodyFlags(pBody, s);
    // The body is placed before binding because its pose is read from the object's geoms, and a
    // geom attached to a body takes over that body's pose.
    PlaceBody(uObjectID, pBody, s.m_fCenterOffset);
    // With a zero offset the body's centre and the object's origin coincide, so one pose can serve
    // both. The comparison is exact; even a tiny offset counts as one.
    const bool bDirect =
        s.m_fCenterOffset.x == 0.0f && s.m_fCenterOffset.y == 0.0f && s.m_fCenterOffset.z == 0.0f;
    m_pCollisionEngine->BindToBody(uObjectID, pBody, bDirect);
    GrowTableToIndex(m_asPhysicObjects, uObjectID);
    // Taken only after the table has grown, so that the reference points at the entry's final
    // place.
    sPhysicObject& rEntry = m_asPhysicObjects[uObjectID];
    rEntry.m_iObjID = uObjectID;
    rEntry.m_pBody = pBody;
    rEntry.m_fCenterOffset = s.m_fCenterOffset;
}

void cEngineODEPhysics::SetBodyFlags(dxBody* pBody, const sPhysicObjectSettings& s)
{
    // Clears just the flags decided below, and keeps the body's other flags.
    uint32_t uFlags = pBody->flags & ~(dxBodyAutoDisable | dxBodyRestartIdleOnLeavingContact |
                                       dxBodyWakeOnForce | dxBodyStableGroupCandidate);
    // Mode 0 leaves automatic sleeping off, 1 turns it on, and other values also set the flag that
    // restarts the idle countdown on leaving a contact.
    if (s.m_eAutoDisableMode == 1)
    {
        uFlags |= dxBodyAutoDisable;
    }
    else if (s.m_eAutoDisableMode != 0)
    {
        uFlags |= dxBodyAutoDisable | dxBodyRestartIdleOnLeavingContact;
    }
    if (s.m_bWakeOnForce)
    {
        uFlags |= dxBodyWakeOnForce;
    }
    // Set for every new body; SetAutoDisable can take it away later, and AddContactJoint then
    // treats the sleeping body as static.
    uFlags |= dxBodyContactWhenDisabled;
    pBody->flags = uFlags;
    pBody->adis.horizontal_threshold = k_IDLE_THRESHOLD;
    pBody->adis.vertical_threshold = k_IDLE_THRESHOLD;
    pBody->adis.angular_threshold = k_IDLE_THRESHOLD;
    pBody->adis.idle_time = k_IDLE_TIME;
    // Zero steps leaves the idle time as the only condition for falling asleep.
    pBody->adis.idle_steps = 0;
    // The countdown starts full, so a new body cannot fall asleep before it has been idle for the
    // whole time.
    pBody->adis_timeleft = k_IDLE_TIME;
    pBody->adis_stepsleft = 0;
    pBody->max_linear_speed = k_MAX_SPEED;
    pBody->max_angular_speed = k_MAX_SPEED;
    if (s.m_bStableGroup)
    {
        pBody->flags |= dxBodyStableGroupCandidate;
    }
    else
    {
        dBodyLeaveStableGroup(pBody);
    }
}

// The body's centre is the offset taken in the object's own axes.
void cEngineODEPhysics::PlaceBody(uint32_t uObjectID, dxBody* pBody, const P3d& fOffset)
{
    lgMatrix mObject;
    m_pCollisionEngine->GetObjectMatrix(uObjectID, mObject);
    const P3d fCenter = mObject.TransformCoord(fOffset);
    dMatrix3 mRotation;
    cEngineODECollision::LgMatrixToDRotation(mObject, mRotation);
    dBodySetPosition(pBody, fCenter.x, fCenter.y, fCenter.z);
    // The rotation is the object's own, so body and object axes agree and only the centre is
    // shifted.
    dBodySetRotation(pBody, mRotation);
}

void cEngineODEPhysics::RemovePhysicObject(uint32_t uObjectID)
{
    if (FindPhysicObject(uObjectID, "physic object not found : unable to remove it") == nullptr)
    {
        return;
    }
    sPhysicObject& rEntry = m_asPhysicObjects[uObjectID];
    // Zeroing the ID frees the entry for HasPhysicObject; the old offset may stay, since it is
    // read only after that test.
    rEntry.m_iObjID = 0;
    // ODE does not delete the joints attached to the body; it leaves them without effect.
    dBodyDestroy(rEntry.m_pBody);
    rEntry.m_pBody = nullptr;
}

void cEngineODEPhysics::GetPhysicObjectState(uint32_t uObjectID, sPhysicObjectState& rState) const
{
    const sPhysicObject* pEntry = FindPhysicObject(uObjectID, "physic object not found");
    if (pEntry == nullptr)
    {
        rState = sPhysicObjectState();
        return;
    }
    const dxBody* b = pEntry->m_pBody;
    // These are the velocities of the body, so with a centre offset the linear one belongs to the
    // mass centre and not to the object's origin.
    rState.m_vLinearVelocity = P3d(b->lvel[0], b->lvel[1], b->lvel[2]);
    rState.m_vAngularVelocity = P3d(b->avel[0], b->avel[1], b->avel[2]);
    // The matrix is the collision object's, which differs from the body's pose when there is a
    // centre offset.
    m_pCollisionEngine->GetObjectMatrix(uObjectID, rState.m_mMatrix);
}

void cEngineODEPhysics::StopObject(uint32_t uObjectID)
{
    const sPhysicObject* pEntry = FindPhysicObject(uObjectID, "physic object not found");
    if (pEntry == nullptr)
    {
        return;
    }
    dxBody* b = pEntry->m_pBody;
    dSetZero(b->lvel, 3);
    dSetZero(b->avel, 3);
    // Forces and torques gathered since the last step are dropped too; otherwise they would set
    // the body moving again in the next one.
    dSetZero(b->facc, 3);
    dSetZero(b->tacc, 3);
}

void cEngineODEPhysics::AddForceAtRelPos(uint32_t uObjectID, const P3d& fForce, const P3d& fPoint)
{
    const sPhysicObject* pEntry = FindPhysicObject(uObjectID, "physic object not found");
    if (pEntry == nullptr)
    {
        return;
    }
    dxBody* b = pEntry->m_pBody;
    const dReal aForce[3] = {fForce.x, fForce.y, fForce.z};
    const dReal aPoint[3] = {fPoint.x, fPoint.y, fPoint.z};
    dReal aArm[3];
    dReal aTorque[3];
    // The point is given in the body's axes from its centre and is turned into world axes, while
    // the force is already in world axes. Without rotation, a force (0, 10, 0) at (1, 0, 0) gives
    // the torque (0, 0, 10).
    dMultiply0_331(aArm, b->R, aPoint);
    dCross(aTorque, aArm, aForce);
    for (uint32_t i = 0; i < 3; ++i)
    {
        // Added to the sums, so several calls before a step combine. Nothing here enables a
        // sleeping body.
        b->facc[i] += aForce[i];
        b->tacc[i] += aTorque[i];
    }
}

void cEngineODEPhysics::SetAutoDisable(uint32_t uObjectID, int32_t /*iUnused*/, bool bWakeOnForce,
                                       bool bWakeByContact)
{
    const sPhysicObject* pEntry = FindPhysicObject(uObjectID, "physic object not found");
    if (pEntry == nullptr)
    {
        return;
    }
    dxBody* b = pEntry->m_pBody;
    // Replaces the waking rules chosen by SetBodyFlags. Automatic sleeping is always switched on
    // here, whatever mode the object was created with.
    b->flags &=
        ~(dxBodyRestartIdleOnLeavingContact | dxBodyWakeOnForce | dxBodyContactWhenDisabled);
    b->flags |= dxBodyAutoDisable;
    b->flags |= bWakeOnForce ? dxBodyWakeOnForce : 0u;
    b->flags |= bWakeByContact ? dxBodyContactWhenDisabled : 0u;
}

// ---- Contacts.

void cEngineODEPhysics::AddContactJoint(dxBody* pBody1, dxBody* pBody2, const dContact& rContact)
{
    // A sleeping body that does not wake by contact counts as the static world.
    if (pBody1 != nullptr && (pBody1->flags & dxBodyContactWhenDisabled) == 0 &&
        (pBody1->flags & dxBodyDisabled) != 0)
    {
        pBody1 = nullptr;
    }
    if (pBody2 != nullptr && (pBody2->flags & dxBodyContactWhenDisabled) == 0 &&
        (pBody2->flags & dxBodyDisabled) != 0)
    {
        pBody2 = nullptr;
    }
    // With no movable body left the contact could not push anything, so no joint is made.
    if (pBody1 == nullptr && pBody2 == nullptr)
    {
        return;
    }
    // The order of the bodies matters: ODE takes the contact normal as pointing into the first
    // one, so exchanging them would reverse the push.
    dJointAttach(dJointCreateContact(m_pWorld, m_pContactGroup, &rContact), pBody1, pBody2);
}

void cEngineODEPhysics::EmptyContactJoints()
{
    if (m_pContactGroup != nullptr)
    {
        // Frees the joints of the round together but keeps the group for the next one. After Close
        // the group is null and the call does nothing.
        dJointGroupEmpty(m_pContactGroup);
    }
}
