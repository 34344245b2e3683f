/*
 * Runs a hinged box through the physics engine and checks that its joint follows a reset. The body
 * is stepped under gravity, then a matrix order with the reset flag moves it, and the joint
 * settings are read back from the engine before it is stepped again. Distances to the anchor show
 * that the hinge holds in both places.
 */
#include "cresidentjointprimitive.h"

#include <cmath>

#include "cengineodephysics.h"
#include "lcmaths.h"
#include "physicstep.h"
#include "sdescriptordatas.h"
#include "worldtestfixture.h"

class cResidentJointPrimitiveTest : public cWorldTest
{
protected:
    // Asks the physics engine for the body's position rather than the resident, so the two can be
    // compared.
    P3d BodyPosition(const cResidentJointPrimitive* p) const
    {
        sPhysicObjectState s;
        m_pEngines->GetPhysics()->GetPhysicObjectState(p->GetPhysicObjectID(), s);
        return s.m_mMatrix.GetPosition();
    }
};

// A pendulum: a box hinged about z to an anchor one unit to its side swings down under gravity
// and stays one unit from its anchor; a reset placement re-anchors the hinge at the new place.
TEST_F(cResidentJointPrimitiveTest, SwingsAndReanchorsOnReset)
{
    SetGravity(m_pEngines);
    sComDatas sCom;
    sCom.mPosition.SetPosition(P3d(0, 10, 0));
    sJointPrimitiveDatas d;
    d.m_sFileName.AssignText("geometry/Swing.ldo");
    d.m_ePrimitiveType = E_PRIMITIVES::E_PRIMITIVE_BOX;
    d.m_fPrimitiveScale = 0.5f;
    d.m_fMass = 1.0f;
    d.m_aiJointTypes[0] = 1; // HINGE
    // Anchor and axis are given relative to the resident: at (0, 10, 0) the anchor lies at (1, 10,
    // 0) in the world.
    d.m_avJointAnchors[0] = P3d(1, 0, 0);
    d.m_avJointAxes[0] = P3d(0, 0, 1);
    d.m_bEnablePhysicAtStart = true;
    d.m_bDontCollideGround = true;
    cResidentJointPrimitive* p = Create<cResidentJointPrimitive>(4, E_RESIDENT_JOINTPRIMITIVE);
    p->Init(Controllers(), sCom, d);
    ASSERT_EQ(p->GetJointCount(), 1u);
    StepResidents(m_pEngines, m_pWorldAccess, {4}, 40);
    const P3d vAnchor(1, 10, 0);
    const P3d vSwung = BodyPosition(p);
    EXPECT_LT(vSwung.y, 9.7f) << "it swings down";
    EXPECT_NEAR(lcMaths::fNorme(vSwung - vAnchor), 1.0f, 0.05f) << "about its anchor";
    EXPECT_NEAR(p->GetMatrix().GetPosition().y, vSwung.y, 1e-3f) << "the resident follows";

    lgMatrix mTurned; // 90 degrees about y at (20, 3, 0)
    // Row 0 becomes (0, 0, -1), so the local anchor (1, 0, 0) lands at (20, 3, -1). Row 2 becomes
    // (1, 0, 0), so the hinge axis z turns to world x.
    mTurned(0, 0) = 0;
    mTurned(0, 2) = -1;
    mTurned(2, 0) = 1;
    mTurned(2, 2) = 0;
    mTurned.SetPosition(P3d(20, 3, 0));
    SetMatrixOrder(m_pWorldAccess, 4, mTurned, true);
    sJointSettings sJoint;
    m_pEngines->GetPhysics()->GetJointSettings(p->GetJointID(0), sJoint);
    const P3d vNewAnchor = mTurned.TransformCoord(P3d(1, 0, 0));
    EXPECT_NEAR(sJoint.m_fAnchor.x, vNewAnchor.x, 1e-4f);
    EXPECT_NEAR(sJoint.m_fAnchor.y, vNewAnchor.y, 1e-4f);
    EXPECT_NEAR(sJoint.m_fAnchor.z, vNewAnchor.z, 1e-4f);
    // Either sign describes the same hinge line, so only the size is compared.
    EXPECT_NEAR(std::fabs(sJoint.m_fAxis1.x), 1.0f, 1e-4f) << "the axis turned with it";
    sPhysicObjectState sState;
    m_pEngines->GetPhysics()->GetPhysicObjectState(p->GetPhysicObjectID(), sState);
    // Read before the next step, as gravity would set the body moving again.
    EXPECT_FLOAT_EQ(lcMaths::fNorme(sState.m_vLinearVelocity), 0.0f) << "stopped";
    StepResidents(m_pEngines, m_pWorldAccess, {4}, 40);
    EXPECT_NEAR(lcMaths::fNorme(BodyPosition(p) - vNewAnchor), 1.0f, 0.05f)
        << "it swings about the new anchor";
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}
