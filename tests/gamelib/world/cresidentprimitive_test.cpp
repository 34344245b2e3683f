/*
 * Checks primitives, bodies such as a ball that are made by a creation order and then run by the
 * physics engine. Each test fills a sPhysicObjectDatas, sends it through the world access and
 * fetches the new resident from the table by its ID. Further orders then change the owner, move or
 * reset the body, or feed it a recorded state, and the results are compared with what was sent.
 * Shadow settings are followed the same way, from the record to the shadow manager.
 */
#include "cresidentprimitive.h"

#include <cstring>

#include "cenginegraph.h"
#include "cengineodephysics.h"
#include "catomicobject.h"
#include "cdatabank.h"
#include "cshadow.h"
#include "cshadowmanager.h"
#include "cresidentcar.h"
#include "cworldcontrollers.h"
#include "lcmaths.h"
#include "physicstep.h"
#include "screationorders.h"
#include "sdescriptordatas.h"
#include "sorder.h"
#include "worldtestfixture.h"

using cResidentPrimitiveTest = cWorldTest;

TEST_F(cResidentPrimitiveTest, FallsAndComesBackOnReset)
{
    // Gravity is set before any step, since the first check needs the ball to have fallen.
    SetGravity(m_pEngines);
    lcStringFixed<126> sDescriptor;
    sDescriptor.AssignText("Ball.ini");
    sPhysicObjectDatas d;
    d.m_sFileName.AssignText("geometry/Ball.ldo");
    d.m_ePrimitiveType = E_PRIMITIVES::E_PRIMITIVE_SPHERE;
    d.m_fMass = 1.0f;
    d.uOwner = 2;
    d.m_bEnablePhysicAtStart = true;
    lgMatrix mStart;
    mStart.SetPosition(P3d(0, 20, 0));
    sOrder* pCreate = NewOrder(sOrderPrimitiveCreate::k_TYPE, sizeof(sOrderPrimitiveCreate));
    static_cast<sOrderPrimitiveCreate*>(pCreate)->Init(6, sDescriptor, mStart, d);
    // Processing the order makes the resident as well, so the test has to look it up by ID
    // afterwards.
    m_pWorldAccess->ProcessOrder(pCreate);
    LC_FREE(pCreate);
    cResidentPrimitive* p = dynamic_cast<cResidentPrimitive*>(Table()->GetResident(6));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsPhysicEnabled());
    StepResidents(m_pEngines, m_pWorldAccess, {6}, 30);
    const float fFallen = p->GetMatrix().GetPosition().y;
    EXPECT_LT(fFallen, 19.7f) << "it falls";
    int32_t iOwner = 5;
    // Order 95 is 12 bytes long: the 8-byte header and the 4-byte owner.
    SendToResident(m_pWorldAccess, 95, 12, 6, &iOwner, 4);
    EXPECT_EQ(p->GetOwner(), 5);

    lgMatrix mAway;
    mAway.SetPosition(P3d(3, 15, 0));
    // The last argument asks for a reset. Without it the ball is moved and keeps the owner 5 it
    // was given; with it the owner goes back to the 2 of the record.
    SetMatrixOrder(m_pWorldAccess, 6, mAway, false);
    EXPECT_EQ(p->GetOwner(), 5) << "no reset: the owner stays";
    SetMatrixOrder(m_pWorldAccess, 6, mStart, true);
    EXPECT_EQ(p->GetOwner(), 2) << "reset: the owner of the creation order";
    sPhysicObjectState s;
    // Read from the physics engine rather than the resident, so the body itself must be back at
    // height 20 with no speed left from its fall.
    m_pEngines->GetPhysics()->GetPhysicObjectState(p->GetMainObjectID(), s);
    EXPECT_FLOAT_EQ(lcMaths::fNorme(s.m_vLinearVelocity), 0.0f);
    EXPECT_NEAR(s.m_mMatrix.GetPosition().y, 20.0f, 1e-4f);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

// A primitive built without a mesh has no body, but a reset still gives it back the owner of
// its creation order.
TEST_F(cResidentPrimitiveTest, AnInertPrimitiveTakesBackItsOwnerOnReset)
{
    lcStringFixed<126> sDescriptor;
    sDescriptor.AssignText("Ball.ini");
    sPhysicObjectDatas d;
    // No file name is given, so there is no mesh to build a body from.
    d.m_ePrimitiveType = E_PRIMITIVES::E_PRIMITIVE_SPHERE;
    d.uOwner = 2;
    sOrder* pCreate = NewOrder(sOrderPrimitiveCreate::k_TYPE, sizeof(sOrderPrimitiveCreate));
    static_cast<sOrderPrimitiveCreate*>(pCreate)->Init(6, sDescriptor, lgMatrix(), d);
    m_pWorldAccess->ProcessOrder(pCreate);
    LC_FREE(pCreate);
    cResidentPrimitive* p = dynamic_cast<cResidentPrimitive*>(Table()->GetResident(6));
    ASSERT_NE(p, nullptr);
    // Drops whatever the creation without a mesh reported, so the last check covers the owner and
    // matrix orders alone.
    m_tCore.ClearReports();
    int32_t iOwner = 5;
    SendToResident(m_pWorldAccess, 95, 12, 6, &iOwner, 4);
    ASSERT_EQ(p->GetOwner(), 5);
    SetMatrixOrder(m_pWorldAccess, 6, lgMatrix(), false);
    EXPECT_EQ(p->GetOwner(), 5) << "no reset: the owner stays";
    SetMatrixOrder(m_pWorldAccess, 6, lgMatrix(), true);
    EXPECT_EQ(p->GetOwner(), 2) << "reset: the owner of the creation order";
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

// A recorded body state (order 114) moves a primitive only while a replay plays back, and not
// when its body was put to rest; in live play the ball keeps its own physics.
TEST_F(cResidentPrimitiveTest, RecordedBodyStatesDriveItOnlyDuringPlayback)
{
    struct sCase
    {
        const char* m_pName;
        bool m_bPlayingBack;
        bool m_bEnabled;
        bool m_bFollowsTheRecord;
    };
    // The recorded place is (5, 3, 0) and the start (0, 20, 0), far enough apart that one step of
    // free fall cannot be mistaken for following the record.
    const sCase aCases[] = {
        {"playback", true, true, true},
        {"live play", false, true, false},
        {"playback, body at rest", true, false, false},
    };
    SetGravity(m_pEngines);
    uint32_t uID = 6;
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pName);
        lcStringFixed<126> sDescriptor;
        sDescriptor.AssignText("Ball.ini");
        sPhysicObjectDatas d;
        d.m_sFileName.AssignText("geometry/Ball.ldo");
        d.m_ePrimitiveType = E_PRIMITIVES::E_PRIMITIVE_SPHERE;
        d.m_fMass = 1.0f;
        d.m_bEnablePhysicAtStart = c.m_bEnabled;
        lgMatrix mStart;
        mStart.SetPosition(P3d(0, 20, 0));
        sOrder* pCreate = NewOrder(sOrderPrimitiveCreate::k_TYPE, sizeof(sOrderPrimitiveCreate));
        static_cast<sOrderPrimitiveCreate*>(pCreate)->Init(uID, sDescriptor, mStart, d);
        m_pWorldAccess->ProcessOrder(pCreate);
        LC_FREE(pCreate);
        cResidentPrimitive* p = dynamic_cast<cResidentPrimitive*>(Table()->GetResident(uID));
        ASSERT_NE(p, nullptr);
        Controllers()->SetPlayingBack(c.m_bPlayingBack);

        // The recording has the ball elsewhere, at the next step's loop.
        sPhysicObjectState sRecorded;
        sRecorded.m_mMatrix.SetPosition(P3d(5, 3, 0));
        sOrderObjectState* pState =
            static_cast<sOrderObjectState*>(NewOrder(sOrderObjectState::k_TYPE, 42, uID));
        uint16_t auPacked[cResidentCar::k_PACKED_BODY_STATE];
        // The body state has the same packed form as a car's, so the car's packer and its size
        // constant are used.
        cResidentCar::PackBodyState(sRecorded, auPacked);
        std::memcpy(pState->m_aState, auPacked, sizeof(auPacked));
        // Stamp and loop are both 101, so the state is due at the one step run below.
        pState->StampServer(101);
        m_pWorldAccess->ProcessOrder(pState);
        LC_FREE(pState);
        SetSimLoop(101);
        StepResidents(m_pEngines, m_pWorldAccess, {uID}, 1);

        const P3d v = p->GetMatrix().GetPosition();
        if (c.m_bFollowsTheRecord)
        {
            EXPECT_NEAR(v.x, 5.0f, 0.01f);
            EXPECT_NEAR(v.y, 3.0f, 0.01f);
        }
        else
        {
            EXPECT_NEAR(v.x, 0.0f, 0.01f);
            EXPECT_GT(v.y, 19.0f) << "it stays with its own physics";
        }
        // The balls of earlier cases are not destroyed, so each case needs its own ID.
        ++uID;
    }
    Controllers()->SetPlayingBack(false);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

// A primitive's shadow takes the data bank's settings with the primitive's own shadow mode.
TEST_F(cResidentPrimitiveTest, ShadowTakesTheCreationRecordsShadowMode)
{
    cShadowManager* pShadows = m_pEngines->GetGraph()->GetShadowManager();
    ASSERT_TRUE(pShadows->IsInit());
    // The option and the level must both allow shadows before the ball is made, or there would be
    // none to inspect.
    m_pEngines->GetDataBank()->m_sShadowSettings.m_iShadowStyle = 1;
    m_pEngines->GetDataBank()->m_sWorldSettings.m_bNoShadow = false;
    lcStringFixed<126> sDescriptor;
    sDescriptor.AssignText("Ball.ini");
    uint32_t uID = 6;
    for (uint32_t uMode : {0u, 1u})
    {
        SCOPED_TRACE(uMode);
        sPhysicObjectDatas d;
        d.m_sFileName.AssignText("geometry/Ball.ldo");
        d.m_ePrimitiveType = E_PRIMITIVES::E_PRIMITIVE_SPHERE;
        d.m_fMass = 1.0f;
        d.m_uShadowStyle = 1;
        d.m_uShadowMode = uMode;
        sOrder* pCreate = NewOrder(sOrderPrimitiveCreate::k_TYPE, sizeof(sOrderPrimitiveCreate));
        static_cast<sOrderPrimitiveCreate*>(pCreate)->Init(uID, sDescriptor, lgMatrix(), d);
        m_pWorldAccess->ProcessOrder(pCreate);
        LC_FREE(pCreate);
        const cResidentPrimitive* p = dynamic_cast<cResidentPrimitive*>(Table()->GetResident(uID));
        ASSERT_NE(p, nullptr);
        // IDs start at 6, so ID 6 expects one shadow, at index 0, and ID 7 expects two, its own at
        // index 1.
        ASSERT_EQ(pShadows->GetCasterShadowCount(), uID - 5) << "one shadow per primitive";
        const cShadow* pShadow = pShadows->GetCasterShadow(uID - 6);
        // The mode of the record ends up in m_iSpare, while the resolution still comes from the
        // data bank.
        EXPECT_EQ(pShadow->GetSettings().m_iSpare, static_cast<int32_t>(uMode));
        EXPECT_EQ(pShadow->GetSettings().m_ShadowResolution,
                  m_pEngines->GetDataBank()->m_sShadowSettings.m_ShadowResolution);
        ++uID;
    }
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}
