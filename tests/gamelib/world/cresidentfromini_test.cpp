#include "cresidentfromini.h"

#include <cfloat>
#include <cmath>
#include <functional>
#include <vector>

#include "catomicobject.h"
#include "cengineodecollision.h"
#include "screationorders.h"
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

namespace
{
const cTestMeshObject* GraphObject(cEngines* pEngines, uint32_t uID)
{
    return dynamic_cast<const cTestMeshObject*>(pEngines->GetGraph()->FindWorldObject(uID));
}
} // namespace

// Order 44 gives the visible mesh its planar mirror as the level describes it. A record without
// a plane, or with a value that is not a number (a peer may send one), changes nothing and raises
// no box; a decor without a visible mesh has nothing to carry a mirror. Order 127 shows the
// editor's box of the mirror, which the game does not make.
TEST_F(cResidentFromIniTest, ReflectorOrderMirrorsTheMeshAndRefusesRecordsWithoutAPlane)
{
    sDefaultObjectDatas sCounter;
    sCounter.szMeshFile.AssignText("geometry/Bistro_Counter.ldo");
    cResidentFromIni* p = Make(2, sCounter);
    const cTestMeshObject* pMesh = GraphObject(m_pEngines, p->GetMeshObjectID());
    ASSERT_NE(pMesh, nullptr);
    struct sCase
    {
        const char* m_pName;
        P3d m_vNormal;
        uint32_t m_uMirrors; // given to the mesh so far
    };
    const sCase aCases[] = {{"a plane", P3d(0.0f, 1.0f, 0.0f), 1},
                            {"no plane", P3d(0.0f, 0.0f, 0.0f), 1},
                            {"not a number", P3d(std::nanf(""), 1.0f, 0.0f), 1},
                            {"an endless normal", P3d(0.0f, INFINITY, 0.0f), 1}};
    sReflectorDatas sMirror;
    sMirror.m_vBoxDown = P3d(-1.0f, 0.0f, -2.0f);
    sMirror.m_vBoxUp = P3d(1.0f, 3.0f, 2.0f);
    sMirror.m_uBlendColor = 0x40302010u; // R 0x10, G 0x20, B 0x30, A 0x40
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        sMirror.m_vNormal = r.m_vNormal;
        sOrderReflectorAttach sOrder;
        sOrder.Init(2, sMirror);
        p->ProcessOrder(&sOrder);
        EXPECT_EQ(pMesh->GetReflectorCount(), r.m_uMirrors);
    }
    const lgReflector& rGiven = pMesh->GetReflector();
    EXPECT_EQ(rGiven.m_vNormal.y, 1.0f);
    EXPECT_EQ(rGiven.m_vBoxDown.z, -2.0f);
    EXPECT_EQ(rGiven.m_vBoxUp.y, 3.0f);
    EXPECT_EQ(rGiven.m_BlendColor.red, 0x10);
    EXPECT_EQ(rGiven.m_BlendColor.blue, 0x30);
    EXPECT_EQ(rGiven.m_BlendColor.alpha, 0x40);

    sDefaultObjectDatas sCollider;
    sCollider.m_sColPrimDatas.eType = E_PRIMITIVES::E_PRIMITIVE_SPHERE;
    sCollider.m_sColPrimDatas.m_fRadius = 1.0f;
    cResidentFromIni* pCollider = Make(3, sCollider);
    sMirror.m_vNormal = P3d(0.0f, 1.0f, 0.0f);
    sOrderReflectorAttach sToCollider;
    sToCollider.Init(3, sMirror);
    pCollider->ProcessOrder(&sToCollider);

    sOrderDebugShape sShow;
    sShow.SetTypeAndSize(sOrderDebugShape::k_TYPE, sizeof(sShow));
    sShow.SetResidentID(2);
    sShow.m_uShown = 1;
    p->ProcessOrder(&sShow);
    EXPECT_EQ(p->GetReflectorShapeID(), 0u);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

// The descriptor's draw options reach the mesh's graph object as its lighting settings, bit for
// bit: a visible decor mesh is lightmapped (bit 3 clear), AllowDynamicLighting lights it by the
// dynamic lights besides its lightmap (bit 4), transparency (bit 0) and DontCastShadowOnLightMap
// (bit 2) ride along for the lightmaps' maker, VisibleDist is where it stops being drawn.
TEST_F(cResidentFromIniTest, DrawOptionsBecomeTheMeshsLighting)
{
    struct sCase
    {
        const char* m_pName;
        bool m_bTransparency, m_bDynamic, m_bNoLightmapShadow;
        float m_fVisibleDist;
        uint8_t m_uFlags;
    };
    const sCase aCases[] = {
        {"plain", false, false, false, FLT_MAX, 0},
        {"transparent", true, false, false, FLT_MAX, 0x01},
        {"dynamically lit", false, true, false, 80.0f, sObjectLighting::k_LIT},
        {"no shadow on the lightmaps", false, false, true, FLT_MAX, 0x04},
        {"all", true, true, true, 30.0f, 0x01 | 0x04 | sObjectLighting::k_LIT},
    };
    uint32_t uID = 2;
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        sDefaultObjectDatas d;
        d.szMeshFile.AssignText("geometry/Tree.ldo");
        d.m_bMayHaveTransparency = r.m_bTransparency;
        d.m_bAllowDynamicLighting = r.m_bDynamic;
        d.m_bDontCastShadowOnLightMap = r.m_bNoLightmapShadow;
        d.m_fVisibleDist = r.m_fVisibleDist;
        cResidentFromIni* p = Make(uID++, d);
        const cTestMeshObject* pMesh = GraphObject(m_pEngines, p->GetMeshObjectID());
        ASSERT_NE(pMesh, nullptr);
        sObjectLighting sLighting;
        ASSERT_TRUE(pMesh->GetLighting(sLighting));
        EXPECT_EQ(sLighting.m_uFlags, r.m_uFlags);
        EXPECT_EQ(sLighting.m_uRangedLights, 1);
        EXPECT_EQ(sLighting.m_fVisibleDistance, r.m_fVisibleDist);
    }
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

// Order 42 attaches the billboard's own picture at its lengths (one definition per look), turned
// to the camera, off the lightmaps.
TEST_F(cResidentFromIniTest, BillboardOrderMakesThePicturesQuadFacingTheCamera)
{
    sDefaultObjectDatas d;
    d.szMeshFile.AssignText("geometry/Tree.ldo");
    cResidentFromIni* p = Make(2, d);
    sBillboardDatas sSign;
    sSign.m_sFileName.AssignText("maps/sign.png");
    sSign.m_afLengths[0] = 4.0f;
    sSign.m_afLengths[1] = 2.0f;
    sOrderBillboardAttach sOrder;
    sOrder.Init(2, sSign);
    const uint32_t uBefore = p->GetAtomicCount();
    p->ProcessOrder(&sOrder);
    ASSERT_EQ(p->GetAtomicCount(), uBefore + 1);
    const cTestMeshObject* pBillboard =
        GraphObject(m_pEngines, p->GetAtomic(uBefore)->GetObjectID());
    ASSERT_NE(pBillboard, nullptr);
    EXPECT_STREQ(pBillboard->GetMainObject()->GetFileName().GetText(),
                 "billboard maps/sign 4.0000 2.0000 1");
    EXPECT_TRUE(pBillboard->IsBillboard());
    sObjectLighting sLighting;
    ASSERT_TRUE(pBillboard->GetLighting(sLighting));
    EXPECT_EQ(sLighting.m_uFlags, 0x01 | 0x04 | sObjectLighting::k_NO_LIGHTMAP) << "transparent";
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

// The ray effect is transparent and off the lightmaps, drawn up to 600 units away; a graph
// object that refuses its draw settings is reported with the text of its kind (expression "bOK")
// and the atomic keeps its engine objects.
TEST_F(cResidentFromIniTest, DrawSettingsReachTheRayAndARefusalIsReportedByKind)
{
    m_tModels.SetRocketModel(true);
    sBillboardDatas sSign;
    sSign.m_sFileName.AssignText("maps/sign.png");
    sSign.m_afLengths[0] = 4.0f;
    sSign.m_afLengths[1] = 2.0f;
    struct sCase
    {
        const char* m_pName;
        bool m_bRefuse;
        std::function<void(cAtomicObject&)> m_fnCreate;
        const char* m_pReport; // nullptr: none
    };
    const sCase aCases[] = {
        {"ray", false, [](cAtomicObject& a) { a.CreateFXRay(P3d(0.0f, 0.0f, -2.0f)); }, nullptr},
        {"refused ray", true, [](cAtomicObject& a) { a.CreateFXRay(P3d(0.0f, 0.0f, -2.0f)); },
         " problem with FXRay"},
        {"refused billboard", true, [&sSign](cAtomicObject& a) { a.CreateBillboard(sSign, P3d()); },
         " problem with billboard"},
        {"refused mesh", true,
         [](cAtomicObject& a)
         {
             a.CreateMesh(sCollisionObjectSettings(), "geometry/Tree.ldo", nullptr, false, false,
                          nullptr, 0, false, false, FLT_MAX);
         },
         "problem with object geometry/Tree.ldo"},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        m_tCore.ClearReports();
        cTestMeshObject::s_bRefuseLighting = r.m_bRefuse;
        cAtomicObject tAtomic;
        tAtomic.Init(m_pEngines, 2, false, false);
        r.m_fnCreate(tAtomic);
        cTestMeshObject::s_bRefuseLighting = false;
        const uint32_t uID = tAtomic.GetObjectID();
        const cTestMeshObject* pObject = GraphObject(m_pEngines, uID);
        ASSERT_NE(pObject, nullptr) << "the graph object stays";
        EXPECT_TRUE(m_pEngines->GetCollision()->HasObject(uID)) << "the collision object stays";
        const std::vector<sTestReport> aReports = m_tCore.GetReports();
        if (r.m_pReport == nullptr)
        {
            EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
            sObjectLighting sLighting;
            ASSERT_TRUE(pObject->GetLighting(sLighting));
            EXPECT_EQ(sLighting.m_uFlags, 0x01 | 0x04 | sObjectLighting::k_NO_LIGHTMAP);
            EXPECT_EQ(sLighting.m_fVisibleDistance, 600.0f);
        }
        else
        {
            ASSERT_EQ(aReports.size(), 1u) << m_tCore.DescribeReports();
            EXPECT_EQ(aReports[0].m_iChannel, E_ERRORCHANNEL_ASSERT);
            EXPECT_EQ(aReports[0].m_sExpression, "bOK");
            EXPECT_EQ(aReports[0].m_sMessage, r.m_pReport);
        }
        tAtomic.Close();
    }
}
