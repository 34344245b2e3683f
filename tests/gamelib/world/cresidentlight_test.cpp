#include "cresidentlight.h"

#include <cmath>

#include "cresidentdummy.h"
#include "ldxlightmanager.h"
#include "lcmemorymanager.h"
#include "sdescriptordatas.h"
#include "worldtestfixture.h"

class cResidentLightTest : public cWorldTest
{
protected:
    cResidentLight* Make(uint32_t uID, int32_t iShape, int32_t iMethod, uint32_t uColor,
                         float fRadius, float fConeDegrees, bool bNoShadow = false,
                         uint32_t uAttached = 0)
    {
        sLightSettings s;
        s.m_eLightShape = iShape;
        s.m_eLightingMethod = iMethod;
        s.m_uColor = uColor;
        s.m_fRadius = fRadius;
        s.m_fConeAngle = fConeDegrees * 3.14159265f / 180.0f;
        s.m_bDontCastShadow = bNoShadow;
        s.m_uUnused = uAttached;
        cResidentLight* p = Create<cResidentLight>(uID, E_RESIDENT_LIGHT);
        p->Init(Controllers(), Table(), lcStringAlloc("Light"), P3d(0, 0, 0), P3d(0, 0, 1), s);
        return p;
    }
};

TEST_F(cResidentLightTest, IntensityByShapeAndDistance)
{
    const uint32_t k_COLOR = 0xff1e3c5au; // red 90, green 60, blue 30: mean 60
    cResidentLight* pPoint = Make(2, 2, 1, k_COLOR, 10.0f, 0.0f);
    cResidentLight* pSpot = Make(3, 3, 1, k_COLOR, 10.0f, 45.0f);
    cResidentLight* pAmbient = Make(4, 1, 0, k_COLOR, 10.0f, 0.0f);
    cResidentLight* pNoShadow = Make(5, 0, 0, k_COLOR, 10.0f, 0.0f, true);
    cResidentLight* pDirectional = Make(6, 0, 0, k_COLOR, 10.0f, 0.0f);
    struct sCase
    {
        const char* m_pName;
        const cResidentLight* m_pLight;
        P3d m_vPoint;
        float m_fExpected;
    };
    const float fEdge = std::sqrt(0.5f) * 5.0f;
    const sCase aCases[] = {
        {"point at its centre", pPoint, P3d(0, 0, 0), 60.0f},
        {"point at 5", pPoint, P3d(5, 0, 0), 30.0f},
        {"point at 10", pPoint, P3d(0, 10, 0), 0.0f},
        {"point beyond", pPoint, P3d(0, 0, 11), 0.0f},
        {"spot at its own position", pSpot, P3d(0, 0, 0), 60.0f},
        {"spot in front", pSpot, P3d(0, 0, 5), 30.0f},
        {"spot behind", pSpot, P3d(0, 0, -5), 0.0f},
        {"spot on the cone edge", pSpot, P3d(fEdge, 0, fEdge), 0.0f},
        {"ambient", pAmbient, P3d(0, 0, 0), 0.0f},
        {"no shadow", pNoShadow, P3d(0, 0, 0), 0.0f},
        {"shape 0 at any distance", pDirectional, P3d(500, 0, 0), 60.0f},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        EXPECT_NEAR(r.m_pLight->IntensityAt(r.m_vPoint), r.m_fExpected, 1e-3f);
    }
    pAmbient->ShowDummy(true);
    EXPECT_FALSE(pAmbient->IsDummyShown()) << "an ambient light has no shape";
    pPoint->ShowDummy(true);
    EXPECT_TRUE(pPoint->IsDummyShown());
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

TEST_F(cResidentLightTest, ListsByMethodAndFollowsItsResident)
{
    sComDatas sCom;
    sCom.mPosition.SetPosition(P3d(10, 0, 0));
    cResidentDummy* pCarrier = Create<cResidentDummy>(2, E_RESIDENT_DUMMY);
    pCarrier->Init(Controllers(), sCom, 0);
    cResidentLight* pAttached = Make(3, 2, 1, 0xffffffffu, 5.0f, 0.0f, false, 2);
    Make(4, 3, 4, 0xffffffffu, 5.0f, 30.0f); // a projector is a spot
    Make(5, 2, 3, 0xffffffffu, 5.0f, 0.0f);
    EXPECT_EQ(Controllers()->GetLightList(cWorldControllers::E_LIGHT_LIST_DYNAMIC)[0], 3u);
    EXPECT_EQ(Controllers()->GetLightList(cWorldControllers::E_LIGHT_LIST_PROJECTIVE)[0], 4u);
    EXPECT_EQ(Controllers()->GetLightList(cWorldControllers::E_LIGHT_LIST_METHOD3)[0], 5u);

    sOrder* pMove = NewOrder(113, 77, 3);
    lgMatrix m;
    m.SetPosition(P3d(0, 3, 0));
    std::memcpy(reinterpret_cast<uint8_t*>(pMove) + 8, m.GetData(), 64);
    m_pWorldAccess->ProcessOrder(pMove);
    LC_FREE(pMove);
    pAttached->UpdateLight();
    EXPECT_EQ(pAttached->GetAttachedResident(), 2u);
    EXPECT_NEAR(pAttached->GetPosition().x, 10.0f, 1e-5f) << "read back from the anchor";
    EXPECT_NEAR(pAttached->GetPosition().y, 3.0f, 1e-5f);

    Table()->DestroyResident(3);
    EXPECT_EQ(Controllers()->GetLightList(cWorldControllers::E_LIGHT_LIST_DYNAMIC)[0], 0u);
    Make(6, 2, 1, 0xffffffffu, 5.0f, 0.0f);
    EXPECT_EQ(Controllers()->GetLightList(cWorldControllers::E_LIGHT_LIST_DYNAMIC)[0], 6u)
        << "a new light takes the first free entry";
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
    Make(7, 2, 5, 0xffffffffu, 5.0f, 0.0f);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "unknown lighting method"));
}

// The render device's light manager receives the level's lights: added with their settings,
// placed and moved with the resident, following the resident they are attached to, and removed
// with it, so that lit objects find them.
TEST_F(cResidentLightTest, LightsReachTheLightManagerAndLeaveItWithTheResident)
{
    ldxLightManager* pManager = LC_NEW(ldxLightManager)();
    pManager->Init(nullptr);
    sComDatas sCom;
    sCom.mPosition.SetPosition(P3d(10, 0, 0));
    cResidentDummy* pCarrier = Create<cResidentDummy>(2, E_RESIDENT_DUMMY);
    pCarrier->Init(Controllers(), sCom, 0);
    cResidentLight* pPoint = Make(3, 2, 0, 0xff336699u, 25.0f, 0.0f);
    cResidentLight* pAttached = Make(4, 3, 1, 0xffffffffu, 5.0f, 30.0f, false, 2);
    cResidentLight* pAmbient = Make(5, 1, 0, 0xff202020u, 0.0f, 0.0f);
    EXPECT_EQ(pManager->GetLightCount(), 3u);

    const ldxLight* pLight = pManager->FindLight(static_cast<int32_t>(pPoint->GetGraphLightID()));
    ASSERT_NE(pLight, nullptr);
    EXPECT_EQ(pLight->m_eLightShape, 2);
    EXPECT_NEAR(pLight->m_afColor[0], 0x99 / 255.0f, 1e-5f);
    EXPECT_NEAR(pLight->m_afColor[2], 0x33 / 255.0f, 1e-5f);
    EXPECT_NEAR(pLight->m_fRadius, 25.0f, 1e-5f);

    sOrder* pMove = NewOrder(113, 77, 3);
    lgMatrix m;
    m.SetPosition(P3d(4, 5, 6));
    std::memcpy(reinterpret_cast<uint8_t*>(pMove) + 8, m.GetData(), 64);
    m_pWorldAccess->ProcessOrder(pMove);
    LC_FREE(pMove);
    P3d vPosition, vDirection;
    pManager->GetLightPlacement(static_cast<int32_t>(pPoint->GetGraphLightID()), vPosition,
                                vDirection);
    EXPECT_NEAR(vPosition.x, 4.0f, 1e-5f);
    EXPECT_NEAR(vPosition.z, 6.0f, 1e-5f);
    EXPECT_NEAR(vDirection.z, 1.0f, 1e-5f) << "the third row of the matrix";

    pAttached->UpdateLight();
    pManager->GetLightPlacement(static_cast<int32_t>(pAttached->GetGraphLightID()), vPosition,
                                vDirection);
    EXPECT_NEAR(vPosition.x, 10.0f, 1e-5f) << "the attached light follows its resident";

    const int32_t iAmbient = static_cast<int32_t>(pAmbient->GetGraphLightID());
    Table()->DestroyResident(3);
    Table()->DestroyResident(4);
    Table()->DestroyResident(5);
    EXPECT_EQ(pManager->GetLightCount(), 0u);
    EXPECT_EQ(pManager->FindLight(iAmbient), nullptr);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
    pManager->Close();
    LC_DELETE(pManager);
}
