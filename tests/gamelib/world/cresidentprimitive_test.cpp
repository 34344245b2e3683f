#include "cresidentprimitive.h"

#include "cengineodephysics.h"
#include "lcmaths.h"
#include "physicstep.h"
#include "screationorders.h"
#include "sdescriptordatas.h"
#include "worldtestfixture.h"

using cResidentPrimitiveTest = cWorldTest;

TEST_F(cResidentPrimitiveTest, FallsAndComesBackOnReset)
{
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
    m_pWorldAccess->ProcessOrder(pCreate);
    LC_FREE(pCreate);
    cResidentPrimitive* p = dynamic_cast<cResidentPrimitive*>(Table()->GetResident(6));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsPhysicEnabled());
    StepResidents(m_pEngines, m_pWorldAccess, {6}, 30);
    const float fFallen = p->GetMatrix().GetPosition().y;
    EXPECT_LT(fFallen, 19.7f) << "it falls";
    int32_t iOwner = 5;
    SendToResident(m_pWorldAccess, 95, 12, 6, &iOwner, 4);
    EXPECT_EQ(p->GetOwner(), 5);

    lgMatrix mAway;
    mAway.SetPosition(P3d(3, 15, 0));
    SetMatrixOrder(m_pWorldAccess, 6, mAway, false);
    EXPECT_EQ(p->GetOwner(), 5) << "no reset: the owner stays";
    SetMatrixOrder(m_pWorldAccess, 6, mStart, true);
    EXPECT_EQ(p->GetOwner(), 2) << "reset: the owner of the creation order";
    sPhysicObjectState s;
    m_pEngines->GetPhysics()->GetPhysicObjectState(p->GetMainObjectID(), s);
    EXPECT_FLOAT_EQ(lcMaths::fNorme(s.m_vLinearVelocity), 0.0f);
    EXPECT_NEAR(s.m_mMatrix.GetPosition().y, 20.0f, 1e-4f);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}
