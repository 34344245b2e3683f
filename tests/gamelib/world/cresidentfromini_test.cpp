#include "cresidentfromini.h"

#include "catomicobject.h"
#include "cengineodecollision.h"
#include "sdescriptordatas.h"
#include "worldtestfixture.h"

class cResidentFromIniTest : public cWorldTest
{
protected:
    cResidentFromIni* Make(uint32_t uID, const sDefaultObjectDatas& d)
    {
        sComDatas sCom;
        cResidentFromIni* p = Create<cResidentFromIni>(uID, E_RESIDENT_FROMINI);
        p->Init(Controllers(), Table(), sCom, d, true);
        return p;
    }
    const sCollisionObjectSettings& Settings(uint32_t uObject) const
    {
        return m_pEngines->GetCollision()->GetCollisionObjectSettings(uObject);
    }
};

TEST_F(cResidentFromIniTest, MainObjectCollisionBitsAndShadowCaster)
{
    // A mesh, no collision mesh, no primitive, type NONE: the mesh plus the radius-10 sphere,
    // which is the main object.
    sDefaultObjectDatas sPlain;
    sPlain.szMeshFile.AssignText("geometry/Tree.ldo");
    sPlain.eColType = E_COLLISION_TYPES::E_COLLISION_TYPE_NONE;
    sPlain.bReceiveFX = false;
    sPlain.uShadowStyle = 1;
    cResidentFromIni* pPlain = Make(2, sPlain);
    EXPECT_NE(pPlain->GetMainObjectID(), pPlain->GetMeshObjectID());
    EXPECT_EQ(Settings(pPlain->GetMeshObjectID()).m_eCollisionType,
              E_COLLISION_TYPES::E_COLLISION_TYPE_NONE);
    P3d c;
    float r = 0.0f;
    m_pEngines->GetCollision()->GetBoundingSphere(pPlain->GetMainObjectID(), c, r);
    EXPECT_FLOAT_EQ(r, 10.0f);
    ASSERT_EQ(pPlain->GetShadowCasterCount(), 1u);
    EXPECT_EQ(pPlain->GetShadowCaster(0)->GetObjectID(), pPlain->GetMeshObjectID())
        << "the visible mesh casts the shadow, not the placeholder sphere";

    // A mesh and a box primitive: the mesh is immaterial with the FX bits, the box carries the
    // type with the ground bits; DontCollideGroundBody turns bit 0 into bit 1.
    sDefaultObjectDatas sBoxed;
    sBoxed.szMeshFile.AssignText("geometry/Crate.ldo");
    sBoxed.m_sColPrimDatas.eType = E_PRIMITIVES::E_PRIMITIVE_BOX;
    sBoxed.m_sColPrimDatas.m_vLengths = P3d(1, 1, 1);
    sBoxed.bReceiveFX = true;
    sBoxed.m_bDontCollideGroundBody = true;
    sBoxed.uShadowStyle = 2;
    cResidentFromIni* pBoxed = Make(3, sBoxed);
    EXPECT_EQ(pBoxed->GetMainObjectID(), pBoxed->GetMeshObjectID());
    EXPECT_EQ(Settings(pBoxed->GetMeshObjectID()).m_eCollisionType,
              E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL);
    EXPECT_EQ(Settings(pBoxed->GetMeshObjectID()).m_uCategoryBits, 0x30000000u);
    const uint32_t uBox = pBoxed->GetAtomic(pBoxed->GetAtomicCount() - 1)->GetObjectID();
    EXPECT_EQ(Settings(uBox).m_eCollisionType, E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID);
    EXPECT_EQ(Settings(uBox).m_uCategoryBits, 2u);
    ASSERT_EQ(pBoxed->GetShadowCasterCount(), 1u);
    EXPECT_EQ(pBoxed->GetShadowCaster(0)->GetObjectID(), pBoxed->GetMeshObjectID());

    // A pure collider with a shadow style: nothing to cast it, no caster, no report.
    sDefaultObjectDatas sCollider;
    sCollider.m_sColPrimDatas.eType = E_PRIMITIVES::E_PRIMITIVE_SPHERE;
    sCollider.m_sColPrimDatas.m_fRadius = 2.0f;
    sCollider.uShadowStyle = 1;
    cResidentFromIni* pCollider = Make(4, sCollider);
    EXPECT_EQ(pCollider->GetShadowCasterCount(), 0u);
    EXPECT_NE(pCollider->GetMainObjectID(), 0u);
    EXPECT_EQ(Settings(pCollider->GetMainObjectID()).m_uCategoryBits, 0x10000001u);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}
