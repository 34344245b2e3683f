// Contact setters: the surface of every contact, chosen by the categories of the two objects.
#include <cmath>

#include "cengineodecollision.h"
#include "cengineodephysics.h"
#include "collision_kernel.h"
#include "joint.h"
#include "lcglobals.h"

namespace
{
// Category numbers of the table.
enum : uint32_t
{
    // Each value is the index of the category's bit in an object's mask, as CategoryNumber
    // computes it: mask 0x10 has bit 4 set and selects the wheel row. Changing a value here
    // changes which masks reach its setters.
    k_CAT_GROUND = 0,
    k_CAT_GROUND_BODY = 1,
    k_CAT_BODY = 2,
    k_CAT_CAR_BODY = 3,
    k_CAT_WHEEL = 4,
    k_CAT_PLAIN = 30
};

// With these bits ODE takes mu as a coefficient scaled by the normal force; without them mu is a
// plain force limit.
constexpr int32_t k_MODE_APPROX = dContactApprox1_1 | dContactApprox1_2; // 0x3000
constexpr int32_t k_MODE_SOFT = dContactSoftERP | dContactSoftCFM;       // 0x18
// Slowest approach speed at which ODE still applies the bounce; slower contacts come to rest.
constexpr float k_BOUNCE_VELOCITY = 0.1f;
constexpr float k_SECOND_BOUNCE_SPEED = 0.5f;
// Cosine of the widest angle between a wheel contact's normal and the steering axis.
constexpr float k_WHEEL_AXIS_COSINE = 0.9f;

const sCollisionObjectSettings& S(const sCollisionObject& r)
{
    return r.m_sObjectSettings;
}

// Soft when both objects ask for it: the larger ERP and the larger CFM.
void ApplySoftness(const sCollisionObject& r1, const sCollisionObject& r2, dContact& rContact,
                   const char* pExpression)
{
    // A negative ERP on either object means no softness, and the contact keeps the mode its setter
    // chose.
    if (S(r1).m_fSoftERP < 0.0f || S(r2).m_fSoftERP < 0.0f)
    {
        return;
    }
    // A negative CFM is only reported; the contact is still made soft with the larger of the two
    // values.
    if (!(S(r1).m_fSoftCFM >= 0.0f && S(r2).m_fSoftCFM >= 0.0f))
    {
        lcReportAssert(nullptr, __FILE__, __LINE__, pExpression);
    }
    // The bits are added to the mode, so a setter must assign its own mode before calling this.
    rContact.surface.mode |= k_MODE_SOFT;
    rContact.surface.soft_erp = std::fmax(S(r1).m_fSoftERP, S(r2).m_fSoftERP);
    rContact.surface.soft_cfm = std::fmax(S(r1).m_fSoftCFM, S(r2).m_fSoftCFM);
}

// A body on the ground: its own bounce (the second one while it moves up or down fast) and its
// own friction; the ground's friction is not used.
bool BodyOnGround(const sCollisionObject& rBody, const sCollisionObject& rGround,
                  cEngineODECollision& rEngine, dContact& rContact, const char* pSoftExpression)
{
    dSurfaceParameters& rSurface = rContact.surface;
    if (S(rBody).m_fBounce > 0.0f)
    {
        // Assigned, not added, so that no bits remain from earlier use of the contact.
        rSurface.mode = k_MODE_APPROX | dContactBounce;
        rSurface.bounce = S(rBody).m_fBounce;
        rSurface.bounce_vel = k_BOUNCE_VELOCITY;
        // A negative second bounce means the body has none, which also saves fetching its state.
        if (S(rBody).m_fSecondBounce >= 0.0f)
        {
            sPhysicObjectState sState;
            // The velocity comes from the physics record, so the body needs one; otherwise the
            // lookup is reported and a default state is used.
            rEngine.GetPhysicEngine()->GetPhysicObjectState(rBody.m_iObjID, sState);
            const float fVertical = sState.m_vLinearVelocity.y;
            // With bounce 0.3 and second bounce 0.1, a body falling at 2 units per second gets
            // 0.1, and one falling at 0.4 keeps 0.3.
            if (fVertical < -k_SECOND_BOUNCE_SPEED || fVertical > k_SECOND_BOUNCE_SPEED)
            {
                rSurface.bounce = S(rBody).m_fSecondBounce;
            }
        }
    }
    else
    {
        rSurface.mode = k_MODE_APPROX;
    }
    rSurface.mu = S(rBody).m_fFriction;
    ApplySoftness(rBody, rGround, rContact, pSoftExpression);
    return true;
}

// The oldest joint of the body: the car attaches the wheel's suspension before any contact.
dxJoint* OldestJoint(const dxBody* pBody)
{
    dxJoint* pJoint = nullptr;
    // ODE puts each new joint at the head of the list, so the last node is the first joint
    // attached. Contact joints made during the current round come before it. A body without joints
    // gives null.
    for (const dxJointNode* p = pBody->firstjoint; p != nullptr; p = p->next)
    {
        pJoint = p->joint;
    }
    return pJoint;
}
} // namespace

bool cEngineODECollision::ContactSetterPlain(const sCollisionObject&, const sCollisionObject&,
                                             cEngineODECollision&, dContact& rContact)
{
    // Only the mode is written; friction stays as the caller filled it.
    rContact.surface.mode = 0;
    return true;
}

// Also registered for bodies against ground bodies, so rGround may itself be a movable object. The
// friction still comes from rBody.
bool cEngineODECollision::ContactSetterBodyGround(const sCollisionObject& rBody,
                                                  const sCollisionObject& rGround,
                                                  cEngineODECollision& rEngine, dContact& rContact)
{
    return BodyOnGround(rBody, rGround, rEngine, rContact,
                        "sColObj_Body->m_sObjectSettings.m_fSoftCFM>=0.f && "
                        "sColObj_Ground->m_sObjectSettings.m_fSoftCFM>=0.f");
}

// Follows the same rules as ContactSetterBodyGround; only the expression reported for a negative
// CFM differs.
bool cEngineODECollision::ContactSetterCarBodyGround(const sCollisionObject& rBody,
                                                     const sCollisionObject& rGround,
                                                     cEngineODECollision& rEngine,
                                                     dContact& rContact)
{
    return BodyOnGround(rBody, rGround, rEngine, rContact,
                        "sColObj_CarBody->m_sObjectSettings.m_fSoftCFM>=0.f && "
                        "sColObj_Ground->m_sObjectSettings.m_fSoftCFM>=0.f");
}

bool cEngineODECollision::ContactSetterBodyBody(const sCollisionObject& rBody1,
                                                const sCollisionObject& rBody2,
                                                cEngineODECollision&, dContact& rContact)
{
    dSurfaceParameters& rSurface = rContact.surface;
    rSurface.mode = dContactBounce;
    // Bodies slide over each other without friction.
    rSurface.mu = 0.0f;
    rSurface.bounce = (S(rBody1).m_fBounce + S(rBody2).m_fBounce) * 0.5f;
    // The mean bounce is used unless it is zero: 0.2 and 0.6 give 0.4, while 0 and 0 give 0.5, so
    // two objects without any bounce still rebound.
    if (rSurface.bounce == 0.0f)
    {
        rSurface.bounce = 0.5f;
    }
    rSurface.bounce_vel = k_BOUNCE_VELOCITY;
    ApplySoftness(rBody1, rBody2, rContact,
                  "sColObj_Body1->m_sObjectSettings.m_fSoftCFM>=0.f && "
                  "sColObj_Body2->m_sObjectSettings.m_fSoftCFM>=0.f");
    return true;
}

bool cEngineODECollision::ContactSetterGroundBodyGround(const sCollisionObject& rPiece,
                                                        const sCollisionObject& rGround,
                                                        cEngineODECollision&, dContact& rContact)
{
    dSurfaceParameters& rSurface = rContact.surface;
    // The mode needs a value even without bounce, because ApplySoftness adds its bits to it.
    rSurface.mode = 0;
    if (S(rPiece).m_fBounce > 0.0f)
    {
        rSurface.mode = k_MODE_APPROX | dContactBounce;
        rSurface.bounce = S(rPiece).m_fBounce;
        rSurface.bounce_vel = k_BOUNCE_VELOCITY;
    }
    // Unlike BodyOnGround, both objects count here: frictions 0.4 and 0.8 give 0.6.
    rSurface.mu = (S(rPiece).m_fFriction + S(rGround).m_fFriction) * 0.5f;
    ApplySoftness(rPiece, rGround, rContact,
                  "sColObj_GroundBody->m_sObjectSettings.m_fSoftCFM>=0.f && "
                  "sColObj_Ground->m_sObjectSettings.m_fSoftCFM>=0.f");
    return true;
}

// A wheel on the ground: only contacts near the steering axis hold; friction along the axle
// from the ground, grip across it lost with speed, side slip growing with speed.
bool cEngineODECollision::ContactSetterWheel(const sCollisionObject& rWheel,
                                             const sCollisionObject& rGround, cEngineODECollision&,
                                             dContact& rContact)
{
    const dxBody* pBody =
        rWheel.m_aGeomID.GetSize() > 0 ? dGeomGetBody(rWheel.m_aGeomID.GetData()[0]) : nullptr;
    dxJoint* pJoint = pBody != nullptr ? OldestJoint(pBody) : nullptr;
    // The steering axis can be read only from a hinge-2 joint, so a wheel without a body or with
    // another oldest joint has its contact refused.
    if (pJoint == nullptr || dJointGetType(pJoint) != dJointTypeHinge2)
    {
        LC_ASSERT(pJoint != nullptr && dJointGetType(pJoint) == dJointTypeHinge2,
                  "dJointGetType(WheelJoint)==dJointTypeHinge2");
        return false;
    }
    const float* pNormal = rContact.geom.normal;
    // ODE derives the steering axis from the joint's first body; without that body there is no
    // axis to compare, and the angle test is skipped.
    if (pJoint->node[0].body != nullptr)
    {
        dVector3 vSteering;
        dJointGetHinge2Axis1(pJoint, vSteering);
        // The sign is dropped because the normal may point either way. The limit is about 26
        // degrees: a normal 20 degrees off the axis gives 0.94 and is kept, one 30 degrees off
        // gives 0.87 and is refused.
        if (std::fabs(dDot(pNormal, vSteering)) < k_WHEEL_AXIS_COSINE)
        {
            return false;
        }
    }
    const float fSpeed = dLength(pBody->lvel);
    // Elements 0, 4 and 8 are the first column of the row-major rotation, which is the body's x
    // axis in world space.
    const dVector3 vAxle = {pBody->R[0], pBody->R[4], pBody->R[8], 0.0f};
    dSurfaceParameters& rSurface = rContact.surface;
    rSurface.mode = dContactMu2 | dContactFDir1 | dContactSlip2 | k_MODE_APPROX;
    rSurface.mu = S(rGround).m_fFriction;
    // The first friction direction is perpendicular to both axle and normal: axle (1, 0, 0) and
    // normal (0, 1, 0) give (0, 0, 1), the rolling direction. mu acts along it, while mu2 and
    // slip2 act along the axle.
    dCross(rContact.fdir1, vAxle, pNormal);
    // With a slip percent of 2 at speed 10, 80 percent of the ground's friction is left. The speed
    // is the body's whole linear speed, not just its part along one direction.
    rSurface.mu2 = (1.0f - S(rWheel).m_fSlipPercent * fSpeed / 100.0f) * S(rGround).m_fFriction;
    rSurface.slip2 = S(rWheel).m_fSlipFactor * fSpeed;
    return true;
}

// Clears the table and registers the handled pairs. The clearing matters because a registration
// never replaces an existing entry. Pairs not listed, such as a car body against a body, stay null
// and are reported by GetContactSetter.
void cEngineODECollision::InitContactSetters()
{
    for (uint32_t i = 0; i < k_CATEGORIES; ++i)
    {
        for (uint32_t j = 0; j < k_CATEGORIES; ++j)
        {
            m_asContactSetters[i][j] = sContactSetter();
        }
    }
    RegisterContactSetter(k_CAT_PLAIN, k_CAT_BODY, &cEngineODECollision::ContactSetterPlain);
    RegisterContactSetter(k_CAT_PLAIN, k_CAT_GROUND, &cEngineODECollision::ContactSetterPlain);
    RegisterContactSetter(k_CAT_BODY, k_CAT_GROUND, &cEngineODECollision::ContactSetterBodyGround);
    RegisterContactSetter(k_CAT_CAR_BODY, k_CAT_GROUND,
                          &cEngineODECollision::ContactSetterCarBodyGround);
    RegisterContactSetter(k_CAT_BODY, k_CAT_BODY, &cEngineODECollision::ContactSetterBodyBody);
    RegisterContactSetter(k_CAT_BODY, k_CAT_GROUND_BODY,
                          &cEngineODECollision::ContactSetterBodyGround);
    RegisterContactSetter(k_CAT_CAR_BODY, k_CAT_GROUND_BODY,
                          &cEngineODECollision::ContactSetterCarBodyGround);
    // The row category becomes the setter's first parameter, so the wheel must be named first
    // here.
    RegisterContactSetter(k_CAT_WHEEL, k_CAT_GROUND, &cEngineODECollision::ContactSetterWheel);
    RegisterContactSetter(k_CAT_WHEEL, k_CAT_GROUND_BODY, &cEngineODECollision::ContactSetterWheel);
    RegisterContactSetter(k_CAT_GROUND_BODY, k_CAT_GROUND,
                          &cEngineODECollision::ContactSetterGroundBodyGround);
    RegisterContactSetter(k_CAT_GROUND_BODY, k_CAT_GROUND_BODY,
                          &cEngineODECollision::ContactSetterBodyBody);
}

// The first registration of an entry wins; the mirrored entry calls with the records swapped.
void cEngineODECollision::RegisterContactSetter(uint32_t uRow, uint32_t uColumn,
                                                tContactSetter pSetter)
{
    // Registering wheel (4) against ground (0) fills entry [4][0] directly and [0][4] with the
    // swap flag, so the setter receives the wheel first whichever object was found first.
    sContactSetter& rEntry = m_asContactSetters[uRow][uColumn];
    if (rEntry.m_pSetter == nullptr)
    {
        rEntry.m_pSetter = pSetter;
        rEntry.m_bSwap = false;
    }
    sContactSetter& rMirror = m_asContactSetters[uColumn][uRow];
    // On the diagonal both references name the same entry, which must not be marked as swapped.
    if (uRow != uColumn && rMirror.m_pSetter == nullptr)
    {
        rMirror.m_pSetter = pSetter;
        rMirror.m_bSwap = true;
    }
}

uint32_t cEngineODECollision::CategoryNumber(uint32_t uMask)
{
    // Bit k of the number is set when any set bit of the mask has bit k in its own number.
    uint32_t uNumber = 0;
    // Each constant selects the bit positions whose index contains the value on the right;
    // 0xAAAAAAAA, for example, picks the odd positions. A single bit gives its own index, but bits
    // 1 and 2 together give 3, another category. An empty mask gives 0, like ground. Results reach
    // 31, so the table needs 32 rows and columns.
    uNumber |= (uMask & 0xAAAAAAAAu) != 0 ? 1u : 0u;
    uNumber |= (uMask & 0xCCCCCCCCu) != 0 ? 2u : 0u;
    uNumber |= (uMask & 0xF0F0F0F0u) != 0 ? 4u : 0u;
    uNumber |= (uMask & 0xFF00FF00u) != 0 ? 8u : 0u;
    uNumber |= (uMask & 0xFFFF0000u) != 0 ? 16u : 0u;
    return uNumber;
}

const sContactSetter& cEngineODECollision::GetContactSetter(uint32_t uMask1, uint32_t uMask2) const
{
    const sContactSetter& rEntry =
        m_asContactSetters[CategoryNumber(uMask1)][CategoryNumber(uMask2)];
    // An undefined pair is reported, yet its entry is still returned with a null setter, so the
    // caller has to check the pointer before calling it.
    if (rEntry.m_pSetter == nullptr)
    {
        LC_ERROR("Contact setter not yet defined for this collision");
    }
    return rEntry;
}
