// The physics engine: inertia, the flags and values a body gets, forces, joints with their
// settings, limits and motors, contact joints of sleeping bodies, and what Close reports.
#include "cengineodephysics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "enginestestscene.h"
#include "joint.h"
#include "lcmaths.h"
#include "objects.h"

namespace
{
class cEngineODEPhysicsTest : public ::testing::Test
{
protected:
    uint32_t Box(const P3d& fAt, const sPhysicObjectSettings& sBody)
    {
        const uint32_t uID = m_tScene.NewID();
        m_tScene.m_pCollision->CreateBox(uID, Solid(k_BODY, k_GROUND), P3d(1, 1, 1));
        m_tScene.Place(uID, fAt);
        m_tScene.AddBody(uID, sBody);
        return uID;
    }
    void NoGravity()
    {
        sPhysicWorldSettings s;
        m_tScene.m_pPhysics->SetWorldSettings(s);
    }

    cTestCoreServices m_tServices;
    cEnginesTestScene m_tScene;
};
} // namespace

TEST_F(cEngineODEPhysicsTest, InertiaOfTheThreeShapes)
{
    const lgMatrix mBox = cEngineODEPhysics::GetBoxInertia(P3d(1, 2, 3), 12.0f);
    EXPECT_FLOAT_EQ(mBox(0, 0), 13.0f);
    EXPECT_FLOAT_EQ(mBox(1, 1), 10.0f);
    EXPECT_FLOAT_EQ(mBox(2, 2), 5.0f);
    EXPECT_EQ(mBox(0, 1), 0.0f);
    EXPECT_EQ(mBox(3, 3), 1.0f);
    const lgMatrix mSphere = cEngineODEPhysics::GetSphereInertia(5.0f, 2.0f);
    EXPECT_FLOAT_EQ(mSphere(1, 1), 8.0f);
    // A capsule of length 0+ is a sphere; a long thin one tends to a rod, m L^2 / 12 across.
    const lgMatrix mBall = cEngineODEPhysics::GetCapsuleInertia(5.0f, 2.0f, 1e-6f);
    EXPECT_NEAR(mBall(0, 0), 8.0f, 1e-3f);
    EXPECT_NEAR(mBall(2, 2), 8.0f, 1e-3f);
    const lgMatrix mRod = cEngineODEPhysics::GetCapsuleInertia(3.0f, 1e-3f, 10.0f);
    EXPECT_NEAR(mRod(0, 0), 25.0f, 0.01f);
    EXPECT_NEAR(mRod(2, 2), 0.0f, 1e-5f);
    cEngineODEPhysics::GetBoxInertia(P3d(1, 0, 1), 1.0f);
    EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_ASSERT), 1) << "a side of length 0";
}

TEST_F(cEngineODEPhysicsTest, BodyTakesItsFlagsAndIdleValues)
{
    struct sCase
    {
        uint32_t m_eMode;
        bool m_bWakeOnForce;
        bool m_bStableGroup;
        uint32_t m_uFlags; // of 0x10, 0x40, 0x80, 0x200, 0x400
    };
    const sCase aCases[] = {
        {0, false, false, 0x80},
        {1, false, false, 0x10 | 0x80},
        {2, true, false, 0x10 | 0x40 | 0x80 | 0x200},
        {1, true, true, 0x10 | 0x40 | 0x80 | 0x400},
    };
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(c.m_eMode);
        sPhysicObjectSettings s = BoxBody(P3d(1, 1, 1), 1.0f);
        s.m_eAutoDisableMode = c.m_eMode;
        s.m_bWakeOnForce = c.m_bWakeOnForce;
        s.m_bStableGroup = c.m_bStableGroup;
        const dxBody* b = m_tScene.m_pPhysics->GetBody(Box(P3d(0, 0, 0), s));
        EXPECT_EQ(b->flags & 0x6D0u, c.m_uFlags);
        EXPECT_FLOAT_EQ(b->adis.horizontal_threshold, 0.01f);
        EXPECT_FLOAT_EQ(b->adis.idle_time, 2.8f);
        EXPECT_EQ(b->adis.idle_steps, 0);
        EXPECT_FLOAT_EQ(b->max_linear_speed, 30.0f);
        EXPECT_FLOAT_EQ(b->invMass, 1.0f);
    }
}

// A force off the centre pushes and turns; StopObject takes every motion and accumulator away.
TEST_F(cEngineODEPhysicsTest, ForceAtRelativePointPushesAndTurns)
{
    NoGravity();
    const uint32_t uBox = Box(P3d(0, 5, 0), BoxBody(P3d(1, 1, 1), 1.0f));
    m_tScene.m_pPhysics->AddForceAtRelPos(uBox, P3d(0, 0, 10), P3d(0.5f, 0, 0));
    m_tScene.Step(0.1);
    sPhysicObjectState s;
    m_tScene.m_pPhysics->GetPhysicObjectState(uBox, s);
    EXPECT_NEAR(s.m_vLinearVelocity.z, 1.0f, 1e-4f);
    // Torque (0.5, 0, 0) x (0, 0, 10) = (0, -5, 0), inertia 1/6.
    EXPECT_NEAR(s.m_vAngularVelocity.y, -3.0f, 1e-3f);
    m_tScene.m_pPhysics->AddForceAtRelPos(uBox, P3d(0, 0, 10), P3d(0.5f, 0, 0));
    m_tScene.m_pPhysics->StopObject(uBox);
    m_tScene.Step(0.1);
    m_tScene.m_pPhysics->GetPhysicObjectState(uBox, s);
    EXPECT_EQ(s.m_vLinearVelocity, P3d());
    EXPECT_EQ(s.m_vAngularVelocity, P3d());
}

// A sleeping body that does not wake by contact counts as the static world: against nothing,
// no joint is made; with the wake flag it gets one.
TEST_F(cEngineODEPhysicsTest, ContactJointOfASleepingBody)
{
    const uint32_t uBox = Box(P3d(0, 0, 0), BoxBody(P3d(1, 1, 1), 1.0f));
    dxBody* b = m_tScene.m_pPhysics->GetBody(uBox);
    dContact c = {};
    b->flags |= dxBodyDisabled;
    m_tScene.m_pPhysics->SetAutoDisable(uBox, 0, false, false);
    m_tScene.m_pPhysics->AddContactJoint(b, nullptr, c);
    EXPECT_EQ(b->firstjoint, nullptr);
    m_tScene.m_pPhysics->SetAutoDisable(uBox, 0, false, true);
    EXPECT_EQ(b->flags & 0x2D0u, 0x90u);
    m_tScene.m_pPhysics->AddContactJoint(b, nullptr, c);
    ASSERT_NE(b->firstjoint, nullptr);
    EXPECT_EQ(dJointGetType(b->firstjoint->joint), dJointTypeContact);
    m_tScene.m_pPhysics->EmptyContactJoints();
    EXPECT_EQ(b->firstjoint, nullptr);
}

// Hinge-2 settings come back as they were set; the second axis has no suspension of its own.
TEST_F(cEngineODEPhysicsTest, Hinge2SettingsRoundTrip)
{
    const uint32_t uA = Box(P3d(0, 0, 0), BoxBody(P3d(1, 1, 1), 1.0f));
    const uint32_t uB = Box(P3d(2, 0, 0), BoxBody(P3d(1, 1, 1), 1.0f));
    const uint32_t uJoint = m_tScene.AddJoint(uA, uB, E_JOINT_TYPES::E_JOINT_TYPE_HINGE2);
    ASSERT_NE(uJoint, 0u);
    EXPECT_EQ(m_tScene.m_pPhysics->GetJointType(uJoint), E_JOINT_TYPES::E_JOINT_TYPE_HINGE2);
    sJointSettings s;
    s.m_fAnchor = P3d(2, 0, 0);
    s.m_fAxis1 = P3d(0, 1, 0);
    s.m_fAxis2 = P3d(1, 0, 0);
    s.m_afLowStop[0] = -0.5f;
    s.m_afHighStop[0] = 0.5f;
    s.m_afBounce[1] = 0.25f;
    s.m_afStopERP[0] = 0.7f;
    s.m_afSuspensionERP[0] = 0.3f;
    s.m_afSuspensionCFM[0] = 0.02f;
    m_tScene.m_pPhysics->SetJointSettings(uJoint, s);
    sJointSettings r;
    m_tScene.m_pPhysics->GetJointSettings(uJoint, r);
    EXPECT_EQ(r.m_fAnchor, s.m_fAnchor);
    EXPECT_EQ(r.m_fAxis1, s.m_fAxis1);
    EXPECT_EQ(r.m_fAxis2, s.m_fAxis2);
    for (uint32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(r.m_afLowStop[i], s.m_afLowStop[i]);
        EXPECT_EQ(r.m_afHighStop[i], s.m_afHighStop[i]);
        EXPECT_EQ(r.m_afBounce[i], s.m_afBounce[i]);
        EXPECT_EQ(r.m_afStopERP[i], s.m_afStopERP[i]);
    }
    EXPECT_FLOAT_EQ(r.m_afSuspensionERP[0], 0.3f);
    EXPECT_FLOAT_EQ(r.m_afSuspensionCFM[0], 0.02f);
    EXPECT_EQ(r.m_afSuspensionERP[1], 0.0f);
    EXPECT_EQ(r.m_afSuspensionCFM[1], 0.0f);
}

// A hinge to the world with a motor turns its body at the motor's speed; clearing the lambdas
// stops the motor and forgets the solver's warm start.
TEST_F(cEngineODEPhysicsTest, HingeMotorTurnsAndClearStops)
{
    NoGravity();
    const uint32_t uA = Box(P3d(0, 0, 0), BoxBody(P3d(1, 1, 1), 1.0f));
    const uint32_t uJoint = m_tScene.AddJoint(uA, 0, E_JOINT_TYPES::E_JOINT_TYPE_HINGE);
    sJointSettings s;
    s.m_fAxis1 = P3d(0, 1, 0);
    m_tScene.m_pPhysics->SetJointSettings(uJoint, s);
    sJointDynamicSettings d;
    d.m_afVelocity[0] = 2.0f;
    d.m_afMaxForce[0] = 100.0f;
    m_tScene.m_pPhysics->SetJointDynamicSettings(uJoint, d);
    for (int32_t i = 0; i < 50; ++i)
    {
        m_tScene.Step(0.01);
    }
    sPhysicObjectState st;
    m_tScene.m_pPhysics->GetPhysicObjectState(uA, st);
    EXPECT_NEAR(st.m_vAngularVelocity.y, 2.0f, 0.01f);
    EXPECT_NEAR(std::fabs(m_tScene.m_pPhysics->GetJointRelativeInfo(uJoint)), 1.0f, 0.03f);
    m_tScene.m_pPhysics->ClearJointLambda(uJoint);
    m_tScene.m_pPhysics->StopObject(uA);
    for (int32_t i = 0; i < 10; ++i)
    {
        m_tScene.Step(0.01);
    }
    m_tScene.m_pPhysics->GetPhysicObjectState(uA, st);
    EXPECT_NEAR(st.m_vAngularVelocity.y, 0.0f, 1e-4f);
}

TEST_F(cEngineODEPhysicsTest, JointOperationsThatDoNotApplyAreReported)
{
    const uint32_t uA = Box(P3d(0, 0, 0), BoxBody(P3d(1, 1, 1), 1.0f));
    const uint32_t uBall = m_tScene.AddJoint(uA, 0, E_JOINT_TYPES::E_JOINT_TYPE_BALL);
    const uint32_t uHinge = m_tScene.AddJoint(uA, 0, E_JOINT_TYPES::E_JOINT_TYPE_HINGE);
    m_tScene.m_pPhysics->SetJointLimits(uHinge, 1.0f, 0.0f);
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ASSERT, "low <= hi"));
    m_tScene.m_pPhysics->SetJointLimits(uBall, 0.0f, 1.0f);
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ERROR, "Ball joint doesn't have limits"));
    dxJoint* pBall = nullptr;
    for (const dxJointNode* p = m_tScene.m_pPhysics->GetBody(uA)->firstjoint; p; p = p->next)
    {
        if (dJointGetType(p->joint) == dJointTypeBall)
        {
            pBall = p->joint;
        }
    }
    ASSERT_NE(pBall, nullptr);
    pBall->lambda[3] = 5.0f;
    m_tScene.m_pPhysics->ClearJointLambda(uBall);
    EXPECT_TRUE(
        m_tServices.HasReport(E_ERRORCHANNEL_ERROR, "Ball joint doesn't have dynamic settings"));
    EXPECT_EQ(pBall->lambda[3], 0.0f);
    uint32_t uNone = 7;
    m_tScene.m_pPhysics->CreateJoint(uNone, uA, 0, E_JOINT_TYPES::E_JOINT_TYPE_UNIVERSAL);
    EXPECT_EQ(uNone, 0u);
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ERROR, "Undefined joint type"));
}

// Close reports every joint and body left behind, and frees them all the same.
TEST(cEngineODEPhysics, CloseReportsWhatWasLeft)
{
    cTestCoreServices tServices;
    {
        cEnginesTestScene tScene;
        const uint32_t uA = tScene.m_pEngines->GetObjectIDs().GetID();
        tScene.m_pCollision->CreateBox(uA, Solid(k_BODY, k_GROUND), P3d(1, 1, 1));
        tScene.m_pPhysics->AddPhysicObject(uA, BoxBody(P3d(1, 1, 1), 1.0f));
        uint32_t uJoint = 0;
        tScene.m_pPhysics->CreateJoint(uJoint, uA, 0, E_JOINT_TYPES::E_JOINT_TYPE_BALL);
        tScene.m_pPhysics->CreateJoint(uJoint, uA, 0, E_JOINT_TYPES::E_JOINT_TYPE_FIXED);
        tScene.m_pCollision->DestroyObject(uA);
    }
    int32_t iJoints = 0;
    int32_t iBodies = 0;
    for (const sTestReport& r : tServices.GetReports())
    {
        iJoints += r.m_sMessage == "joint has not been removed from the physic engine" ? 1 : 0;
        iBodies += r.m_sMessage == "object has not been removed from the physic engine" ? 1 : 0;
    }
    EXPECT_EQ(iJoints, 2);
    EXPECT_EQ(iBodies, 1);
}

// An object is placed alone while no other geom rides its body: placing it again on the matrix
// it was placed on leaves the body as it was. Not so for a geom that rides another's body.
TEST_F(cEngineODEPhysicsTest, AnObjectIsPlacedAloneUnlessItsBodyCarriesAnother)
{
    const uint32_t uFree = m_tScene.NewID();
    m_tScene.m_pCollision->CreateBox(uFree, Solid(k_BODY, k_GROUND), P3d(1, 1, 1));
    const uint32_t uAlone = Box(P3d(0, 5, 0), BoxBody(P3d(1, 1, 1), 1.0f));
    const uint32_t uShared = Box(P3d(3, 5, 0), BoxBody(P3d(1, 1, 1), 1.0f));
    const uint32_t uRider = m_tScene.NewID();
    m_tScene.m_pCollision->CreateBox(uRider, Solid(k_BODY, k_GROUND), P3d(1, 1, 1));
    m_tScene.m_pCollision->BindToBody(uRider, m_tScene.m_pPhysics->GetBody(uShared), false);
    cEngineODECollision& rCollision = *m_tScene.m_pCollision;
    EXPECT_TRUE(rCollision.IsPlacedAlone(0));
    EXPECT_TRUE(rCollision.IsPlacedAlone(uFree));
    EXPECT_TRUE(rCollision.IsPlacedAlone(uAlone));
    EXPECT_FALSE(rCollision.IsPlacedAlone(uShared));
    EXPECT_FALSE(rCollision.IsPlacedAlone(uRider));

    lgMatrix mTurned;
    mTurned.SetIdentity();
    mTurned.SetFromDirection(P3d(0.3f, 0.2f, 0.9f), P3d(1.0f, 6.0f, 2.0f));
    lgMatrix mOther = mTurned;
    mOther.SetPosition(P3d(4.0f, 7.0f, -1.0f));
    const dxBody* pAlone = m_tScene.m_pPhysics->GetBody(uAlone);
    rCollision.SetObjectMatrix(uAlone, mTurned);
    dReal aFirst[20]; // position, quaternion and rotation
    auto Pose = [](const dxBody* pBody, dReal* pOut)
    {
        std::memcpy(pOut, pBody->pos, sizeof(dVector3));
        std::memcpy(pOut + 4, pBody->q, sizeof(dQuaternion));
        std::memcpy(pOut + 8, pBody->R, sizeof(dMatrix3));
    };
    dReal aAgain[20];
    Pose(pAlone, aFirst);
    rCollision.SetObjectMatrix(uAlone, mTurned);
    Pose(pAlone, aAgain);
    EXPECT_EQ(std::memcmp(aFirst, aAgain, 20 * sizeof(dReal)), 0);

    // The rider keeps its place relative to the body: the body's own placement carries it off
    // the matrix it was placed on, so that placing it again moves it back.
    rCollision.SetObjectMatrix(uRider, mOther);
    rCollision.SetObjectMatrix(uShared, mTurned);
    lgMatrix mCarried;
    rCollision.GetObjectMatrix(uRider, mCarried);
    rCollision.SetObjectMatrix(uRider, mOther);
    lgMatrix mAgain;
    rCollision.GetObjectMatrix(uRider, mAgain);
    EXPECT_GT(lcMaths::fNorme(mCarried.GetPosition() - mAgain.GetPosition()), 0.1f);
    EXPECT_LT(lcMaths::fNorme(mAgain.GetPosition() - mOther.GetPosition()), 1e-4f);
}
