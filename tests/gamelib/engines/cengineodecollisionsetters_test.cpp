// The contact-setter table with its swap rule, the category number of a mask, and what each
// setter writes into a contact.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

#include "enginestestscene.h"
#include "joint.h"
#include "objects.h"

namespace
{
using tSetter = tContactSetter;

class cContactSettersTest : public ::testing::Test
{
protected:
    cTestCoreServices m_tServices;
    cEnginesTestScene m_tScene;
};

sCollisionObject Record(uint32_t uID, float fFriction, float fBounce)
{
    sCollisionObject r;
    r.m_iObjID = uID;
    r.m_sObjectSettings.m_fFriction = fFriction;
    r.m_sObjectSettings.m_fBounce = fBounce;
    return r;
}

dContact ContactWithNormal(float x, float y, float z)
{
    dContact c = {};
    c.geom.normal[0] = x;
    c.geom.normal[1] = y;
    c.geom.normal[2] = z;
    return c;
}
} // namespace

// Every entry of the 32 x 32 table: the eleven registrations in their order, the first one of
// an entry winning, and their mirrors called with the records swapped; all else empty and
// reported.
TEST_F(cContactSettersTest, TableHoldsTheRegisteredPairsAndTheirMirrors)
{
    struct sRow
    {
        uint32_t m_uRow;
        uint32_t m_uColumn;
        tSetter m_pSetter;
    };
    const sRow aRegistered[] = {
        {30, 2, &cEngineODECollision::ContactSetterPlain},
        {30, 0, &cEngineODECollision::ContactSetterPlain},
        {2, 0, &cEngineODECollision::ContactSetterBodyGround},
        {3, 0, &cEngineODECollision::ContactSetterCarBodyGround},
        {2, 2, &cEngineODECollision::ContactSetterBodyBody},
        {2, 1, &cEngineODECollision::ContactSetterBodyGround},
        {3, 1, &cEngineODECollision::ContactSetterCarBodyGround},
        {4, 0, &cEngineODECollision::ContactSetterWheel},
        {4, 1, &cEngineODECollision::ContactSetterWheel},
        {1, 0, &cEngineODECollision::ContactSetterGroundBodyGround},
        {1, 1, &cEngineODECollision::ContactSetterBodyBody},
    };
    std::map<std::pair<uint32_t, uint32_t>, std::pair<tSetter, bool>> aExpected;
    for (const sRow& r : aRegistered)
    {
        aExpected.insert({{r.m_uRow, r.m_uColumn}, {r.m_pSetter, false}});
        aExpected.insert({{r.m_uColumn, r.m_uRow}, {r.m_pSetter, true}});
    }
    ASSERT_EQ(aExpected.size(), 20u); // two of the pairs are their own mirror
    const cEngineODECollision& e = *m_tScene.m_pCollision;
    int32_t iEmpty = 0;
    for (uint32_t uRow = 0; uRow < 32; ++uRow)
    {
        for (uint32_t uColumn = 0; uColumn < 32; ++uColumn)
        {
            SCOPED_TRACE(testing::Message() << uRow << " x " << uColumn);
            const sContactSetter& rEntry = e.GetContactSetter(1u << uRow, 1u << uColumn);
            const auto it = aExpected.find({uRow, uColumn});
            if (it == aExpected.end())
            {
                EXPECT_EQ(rEntry.m_pSetter, nullptr);
                ++iEmpty;
                continue;
            }
            EXPECT_EQ(rEntry.m_pSetter, it->second.first);
            EXPECT_EQ(rEntry.m_bSwap, it->second.second);
        }
    }
    EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_ERROR), iEmpty);
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ERROR,
                                      "Contact setter not yet defined for this collision"));
}

TEST_F(cContactSettersTest, CategoryNumberOrsTheNumbersOfTheSetBits)
{
    struct sCase
    {
        uint32_t m_uMask;
        uint32_t m_uNumber;
    };
    const sCase aCases[] = {
        {0x0, 0},         {0x1, 0},         {0x2, 1},      {0x4, 2},
        {0x8, 3},         {0x10, 4},        {0x6, 3},      {0x10004, 18},
        {0x80000000, 31}, {0x40000000, 30}, {0x10114, 30}, {0x10000000 & 0xFFFFFF, 0},
    };
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(c.m_uMask);
        EXPECT_EQ(cEngineODECollision::CategoryNumber(c.m_uMask), c.m_uNumber);
    }
}

// A body resting on a ground-category object whose category bits lie above bit 23 only: the
// pass cuts the masks to 24 bits, so the object counts as ground and the body setter gets the
// body first (the swapped entry), with the body's own friction.
TEST_F(cContactSettersTest, PassHandsTheSetterItsRowFirst)
{
    const uint32_t uGround = m_tScene.NewID();
    sCollisionObjectSettings sGround = Solid(0x10000000, k_BODY, true);
    sGround.m_fFriction = 9.0f;
    m_tScene.m_pCollision->CreateBox(uGround, sGround, P3d(10, 1, 10));
    const uint32_t uBox = m_tScene.NewID();
    sCollisionObjectSettings sBox = Solid(k_BODY, 0x10000000);
    sBox.m_fFriction = 0.7f;
    sBox.m_fBounce = 0.25f;
    m_tScene.m_pCollision->CreateBox(uBox, sBox, P3d(1, 1, 1));
    m_tScene.Place(uBox, P3d(0, 0.99f, 0));
    m_tScene.AddBody(uBox, BoxBody(P3d(1, 1, 1), 1.0f));
    m_tScene.m_pCollision->ComputeCollisions();

    const dxBody* pBody = m_tScene.m_pPhysics->GetBody(uBox);
    ASSERT_NE(pBody->firstjoint, nullptr);
    int32_t iContacts = 0;
    for (const dxJointNode* p = pBody->firstjoint; p != nullptr; p = p->next, ++iContacts)
    {
        const dSurfaceParameters& s = static_cast<const dxJointContact*>(p->joint)->contact.surface;
        EXPECT_EQ(s.mode, dContactApprox1_1 | dContactApprox1_2 | dContactBounce);
        EXPECT_FLOAT_EQ(s.mu, 0.7f);
        EXPECT_FLOAT_EQ(s.bounce, 0.25f);
        EXPECT_EQ(s.soft_cfm, 0.0f) << "the surface starts zeroed";
    }
    EXPECT_GT(iContacts, 0);
    EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tServices.DescribeReports();
}

// Setters that write only part of the surface leave the rest zero (a contact record is
// zeroed before its setter runs), and a pair without a setter makes no joint.
TEST_F(cContactSettersTest, PlainSetterLeavesAZeroSurfaceAndMissingSetterNoJoint)
{
    struct sCase
    {
        const char* m_pName;
        uint32_t m_uCategory;
        bool m_bJoint;
    };
    // Bits 2, 4, 8 and 16 combine to category 30; bit 5 alone has no entry against a body.
    const sCase aCases[] = {{"plain", 0x10114, true}, {"no setter", 0x20, false}};
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pName);
        const uint32_t uBlock = m_tScene.NewID();
        m_tScene.m_pCollision->CreateBox(uBlock, Solid(c.m_uCategory, k_BODY, true), P3d(4, 1, 4));
        const uint32_t uBox = m_tScene.NewID();
        m_tScene.m_pCollision->CreateBox(uBox, Solid(k_BODY, c.m_uCategory), P3d(1, 1, 1));
        m_tScene.Place(uBox, P3d(0, 0.99f, 0));
        m_tScene.AddBody(uBox, BoxBody(P3d(1, 1, 1), 1.0f));
        m_tScene.m_pCollision->ComputeCollisions();
        const dxBody* pBody = m_tScene.m_pPhysics->GetBody(uBox);
        EXPECT_EQ(pBody->firstjoint != nullptr, c.m_bJoint);
        for (const dxJointNode* p = pBody->firstjoint; p != nullptr; p = p->next)
        {
            const dSurfaceParameters& s =
                static_cast<const dxJointContact*>(p->joint)->contact.surface;
            EXPECT_EQ(s.mode, 0);
            EXPECT_EQ(s.mu, 0.0f);
            EXPECT_EQ(s.bounce, 0.0f);
        }
        EXPECT_EQ(m_tServices.HasReport(E_ERRORCHANNEL_ERROR,
                                        "Contact setter not yet defined for this collision"),
                  !c.m_bJoint);
        m_tServices.ClearReports();
        m_tScene.m_pPhysics->RemovePhysicObject(uBox);
        m_tScene.m_pCollision->DestroyObject(uBox);
        m_tScene.m_pCollision->DestroyObject(uBlock);
        m_tScene.m_pCollision->ComputeCollisions();
    }
}

TEST_F(cContactSettersTest, BodySettersBounceAndSoften)
{
    cEngineODECollision& e = *m_tScene.m_pCollision;
    // Bounce between two bodies: their mean, 0.5 when both are 0; never friction.
    struct sPair
    {
        float m_fBounce1, m_fBounce2, m_fExpected;
    };
    for (const sPair& p : {sPair{0, 0, 0.5f}, sPair{0.2f, 0.6f, 0.4f}})
    {
        dContact c = ContactWithNormal(0, 1, 0);
        EXPECT_TRUE(cEngineODECollision::ContactSetterBodyBody(Record(1, 5, p.m_fBounce1),
                                                               Record(2, 5, p.m_fBounce2), e, c));
        EXPECT_EQ(c.surface.mode, dContactBounce);
        EXPECT_FLOAT_EQ(c.surface.bounce, p.m_fExpected);
        EXPECT_EQ(c.surface.mu, 0.0f);
        EXPECT_FLOAT_EQ(c.surface.bounce_vel, 0.1f);
    }
    // A ground body without bounce: mode 0 and the mean friction.
    dContact c = ContactWithNormal(0, 1, 0);
    cEngineODECollision::ContactSetterGroundBodyGround(Record(1, 0.4f, 0), Record(2, 0.8f, 0), e,
                                                       c);
    EXPECT_EQ(c.surface.mode, 0);
    EXPECT_FLOAT_EQ(c.surface.mu, 0.6f);
    // Soft only when both ask: the larger ERP and the larger CFM.
    sCollisionObject r1 = Record(1, 1, 0);
    sCollisionObject r2 = Record(2, 1, 0);
    r1.m_sObjectSettings.m_fSoftERP = 0.2f;
    r1.m_sObjectSettings.m_fSoftCFM = 0.01f;
    c = ContactWithNormal(0, 1, 0);
    cEngineODECollision::ContactSetterBodyGround(r1, r2, e, c);
    EXPECT_EQ(c.surface.mode, dContactApprox1_1 | dContactApprox1_2) << "one side not soft";
    r2.m_sObjectSettings.m_fSoftERP = 0.5f;
    r2.m_sObjectSettings.m_fSoftCFM = 0.001f;
    c = ContactWithNormal(0, 1, 0);
    cEngineODECollision::ContactSetterBodyGround(r1, r2, e, c);
    EXPECT_EQ(c.surface.mode,
              dContactApprox1_1 | dContactApprox1_2 | dContactSoftERP | dContactSoftCFM);
    EXPECT_FLOAT_EQ(c.surface.soft_erp, 0.5f);
    EXPECT_FLOAT_EQ(c.surface.soft_cfm, 0.01f);
}

// The second bounce takes over while the body moves up or down faster than 0.5.
TEST_F(cContactSettersTest, SecondBounceFollowsTheVerticalSpeed)
{
    cEngineODECollision& e = *m_tScene.m_pCollision;
    const uint32_t uBox = m_tScene.NewID();
    sCollisionObjectSettings s = Solid(k_BODY, k_GROUND);
    s.m_fBounce = 0.3f;
    s.m_fSecondBounce = 0.8f;
    e.CreateBox(uBox, s, P3d(1, 1, 1));
    m_tScene.AddBody(uBox, BoxBody(P3d(1, 1, 1), 1.0f));
    struct sCase
    {
        float m_fVertical;
        float m_fSecond;
        float m_fBounce;
    };
    const sCase aCases[] = {{-2.0f, 0.8f, 0.8f},
                            {2.0f, 0.8f, 0.8f},
                            {0.4f, 0.8f, 0.3f},
                            {-0.5f, 0.8f, 0.3f},
                            {-2.0f, -1.0f, 0.3f}};
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_fVertical << " " << c.m_fSecond);
        m_tScene.m_pPhysics->GetBody(uBox)->lvel[1] = c.m_fVertical;
        sCollisionObject r = Record(uBox, 1, 0.3f);
        r.m_sObjectSettings.m_fSecondBounce = c.m_fSecond;
        dContact k = ContactWithNormal(0, 1, 0);
        cEngineODECollision::ContactSetterCarBodyGround(r, Record(9, 1, 0), e, k);
        EXPECT_FLOAT_EQ(k.surface.bounce, c.m_fBounce);
        EXPECT_EQ(k.surface.mode, dContactApprox1_1 | dContactApprox1_2 | dContactBounce);
    }
}

// A wheel on its hinge-2 suspension: contacts within about 25.8 degrees of the steering axis
// hold; grip across the wheel drops with speed; the first friction direction is axle x normal.
TEST_F(cContactSettersTest, WheelContactFollowsSteeringAxisAndSpeed)
{
    cEngineODECollision& e = *m_tScene.m_pCollision;
    const uint32_t uChassis = m_tScene.NewID();
    e.CreateBox(uChassis, Solid(k_CAR_BODY, k_GROUND), P3d(2, 1, 4));
    m_tScene.Place(uChassis, P3d(0, 2, 0));
    m_tScene.AddBody(uChassis, BoxBody(P3d(2, 1, 4), 10.0f));
    const uint32_t uWheel = m_tScene.NewID();
    sCollisionObjectSettings sWheel = Solid(k_WHEEL, k_GROUND);
    sWheel.m_fSlipPercent = 2.0f;
    sWheel.m_fSlipFactor = 0.01f;
    e.CreateSphere(uWheel, sWheel, 0.4f);
    m_tScene.Place(uWheel, P3d(1.5f, 1.5f, 1.5f));
    sPhysicObjectSettings sBody;
    sBody.m_mInertia = cEngineODEPhysics::GetSphereInertia(1.0f, 0.4f);
    m_tScene.AddBody(uWheel, sBody);
    const uint32_t uJoint = m_tScene.AddJoint(uChassis, uWheel, E_JOINT_TYPES::E_JOINT_TYPE_HINGE2);
    sJointSettings sJoint;
    sJoint.m_fAnchor = P3d(1.5f, 1.5f, 1.5f);
    sJoint.m_fAxis1 = P3d(0, 1, 0);
    sJoint.m_fAxis2 = P3d(1, 0, 0);
    m_tScene.m_pPhysics->SetJointSettings(uJoint, sJoint);
    // The wheel setter reads the body through the record's geom: the engine's own record.
    const sCollisionObject* pWheel = &e.GetCollisionRecord(uWheel);
    struct sAngle
    {
        float m_fDegrees;
        bool m_bHeld;
    };
    for (const sAngle& a :
         {sAngle{0, true}, sAngle{20, true}, sAngle{30, false}, sAngle{160, true}})
    {
        SCOPED_TRACE(a.m_fDegrees);
        const float r = a.m_fDegrees * 3.1415927f / 180.0f;
        dContact c = ContactWithNormal(std::sin(r), std::cos(r), 0);
        EXPECT_EQ(cEngineODECollision::ContactSetterWheel(*pWheel, Record(9, 1.5f, 0), e, c),
                  a.m_bHeld);
    }
    struct sSpeed
    {
        float m_fSpeed;
        float m_fMu2;
    };
    for (const sSpeed& s : {sSpeed{10, 1.2f}, sSpeed{50, 0.0f}, sSpeed{60, -0.3f}})
    {
        SCOPED_TRACE(s.m_fSpeed);
        m_tScene.m_pPhysics->GetBody(uWheel)->lvel[2] = s.m_fSpeed;
        dContact c = ContactWithNormal(0, 1, 0);
        ASSERT_TRUE(cEngineODECollision::ContactSetterWheel(*pWheel, Record(9, 1.5f, 0), e, c));
        EXPECT_EQ(c.surface.mode, dContactMu2 | dContactFDir1 | dContactSlip2 | dContactApprox1_1 |
                                      dContactApprox1_2);
        EXPECT_FLOAT_EQ(c.surface.mu, 1.5f);
        EXPECT_NEAR(c.surface.mu2, s.m_fMu2, 1e-5f);
        EXPECT_NEAR(c.surface.slip2, 0.01f * s.m_fSpeed, 1e-6f);
        // Axle x (1, 0, 0) x normal (0, 1, 0) = (0, 0, 1).
        EXPECT_NEAR(c.fdir1[2], 1.0f, 1e-5f);
    }
}
