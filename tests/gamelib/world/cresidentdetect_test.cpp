/*
 * Checks detection zones and force emitters, both placed with a matrix turned 90 degrees about y
 * so that an error in the change of axes shows up. Zones are asked directly whether they hold a
 * point, and the collision engine is asked for the category bits they were given. The emitter test
 * reads the force computed at creation, then moves the emitter by order to see that the force
 * stays.
 */
#include "cresidentdetect.h"

#include <cmath>

#include "cengineodecollision.h"
#include "cresidentforceemitter.h"
#include "sdescriptordatas.h"
#include "worldtestfixture.h"

using cResidentDetectTest = cWorldTest;

TEST_F(cResidentDetectTest, PointsInsideSpheresAndTurnedBoxes)
{
    sComDatas sSphereAt;
    sSphereAt.mPosition.SetPosition(P3d(10, 0, 0));
    cResidentDetect::sDetectDatas sSphere;
    sSphere.m_ePrimitive = E_PRIMITIVES::E_PRIMITIVE_SPHERE;
    // This size gives a radius of 2: with the centre at x = 10, 11.99 is inside and 12 is not, so
    // the sphere's surface is excluded.
    sSphere.m_vSize = P3d(4, 2, 2);
    sSphere.m_eZoneRole = 2;
    cResidentDetect* pSphere = Create<cResidentDetect>(2, E_RESIDENT_DETECT);
    pSphere->Init(Controllers(), sSphereAt, sSphere);

    sComDatas sBoxAt; // turned 90 degrees about y
    sBoxAt.mPosition(0, 0) = 0;
    sBoxAt.mPosition(0, 2) = -1;
    sBoxAt.mPosition(2, 0) = 1;
    sBoxAt.mPosition(2, 2) = 0;
    cResidentDetect::sDetectDatas sBox;
    sBox.m_ePrimitive = E_PRIMITIVES::E_PRIMITIVE_BOX;
    // Sizes are full lengths, so the half sizes are 1, 1 and 3. The turn lays local z along world
    // x: the box reaches x = 3 but only z = 1, and its faces count as inside, unlike the sphere's
    // surface.
    sBox.m_vSize = P3d(2, 2, 6);
    cResidentDetect* pBox = Create<cResidentDetect>(3, E_RESIDENT_DETECT);
    pBox->Init(Controllers(), sBoxAt, sBox);

    struct sCase
    {
        const cResidentDetect* m_pZone;
        P3d m_vPoint;
        bool m_bInside;
    };
    const sCase aCases[] = {
        {pSphere, P3d(11.99f, 0, 0), true},
        {pSphere, P3d(12.0f, 0, 0), false},
        {pSphere, P3d(10, 0, -1.99f), true},
        {pBox, P3d(3, 0, 0), true},      // on the face along the long local axis
        {pBox, P3d(3.01f, 0, 0), false}, // just outside
        {pBox, P3d(0, 0, 1), true},      // on a short face
        {pBox, P3d(0, 0, 1.01f), false},
        {pBox, P3d(0, 1, 0), true},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(testing::Message()
                     << r.m_vPoint.x << "," << r.m_vPoint.y << "," << r.m_vPoint.z);
        EXPECT_EQ(r.m_pZone->IsInside(r.m_vPoint), r.m_bInside);
    }
    // The zone given role 2 carries 0x08000000 on top of the 0x10000000 that the box, left at its
    // default role, has.
    const cEngineODECollision* pCollision = m_pEngines->GetCollision();
    EXPECT_EQ(pCollision->GetCollisionObjectSettings(pSphere->GetMainObjectID()).m_uCategoryBits,
              0x18000000u);
    EXPECT_EQ(pCollision->GetCollisionObjectSettings(pBox->GetMainObjectID()).m_uCategoryBits,
              0x10000000u);
    // Counted before the cone is made, since that one reports errors on purpose.
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();

    cResidentDetect::sDetectDatas sCone;
    sCone.m_ePrimitive = E_PRIMITIVES::E_PRIMITIVE_CONE;
    cResidentDetect* pCone = Create<cResidentDetect>(4, E_RESIDENT_DETECT);
    pCone->Init(Controllers(), sComDatas(), sCone);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "unmanaged primitive"));
    EXPECT_FALSE(pCone->IsInside(P3d(0, 0, 0))) << "an unknown shape holds no point";
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "unknown primitive for detect zone 5"));
}

TEST_F(cResidentDetectTest, ForceEmittersPushAlongTheirDirectionAtCreation)
{
    sComDatas sAt; // turned 90 degrees about y: local +z becomes world +x
    sAt.mPosition(0, 0) = 0;
    sAt.mPosition(0, 2) = -1;
    sAt.mPosition(2, 0) = 1;
    sAt.mPosition(2, 2) = 0;
    sForceEmitterDatas sDatas;
    sDatas.m_vSpecialBoxDown = P3d(-1, 0, -1);
    sDatas.m_vSpecialBoxUp = P3d(1, 2, 1);
    sDatas.m_vForceDirection = P3d(0, 0, 1);
    sDatas.m_fForcePower = 50.0f;
    cResidentForceEmitter* p = Create<cResidentForceEmitter>(6, E_RESIDENT_FORCEEMITTER);
    p->Init(Controllers(), sAt, sDatas);
    // Local (0, 0, 1) turned by the matrix is (1, 0, 0), and a power of 50 makes the force (50, 0,
    // 0).
    EXPECT_NEAR(p->GetForce().x, 50.0f, 1e-4f);
    EXPECT_NEAR(p->GetForce().z, 0.0f, 1e-4f);
    EXPECT_NE(p->GetMainObjectID(), 0u) << "without meshes the placeholder sphere";
    P3d vCentre;
    float fRadius = 0.0f;
    m_pEngines->GetCollision()->GetBoundingSphere(p->GetMainObjectID(), vCentre, fRadius);
    EXPECT_FLOAT_EQ(fRadius, 10.0f);
    // The identity matrix undoes the turn. If the force were computed again from it, it would
    // become (0, 0, 50) and the x check below would fail.
    sOrder* pMove = NewOrder(113, 77, 6);
    lgMatrix mIdentity;
    std::memcpy(reinterpret_cast<uint8_t*>(pMove) + 8, mIdentity.GetData(), 64);
    m_pWorldAccess->ProcessOrder(pMove);
    LC_FREE(pMove);
    EXPECT_NEAR(p->GetForce().x, 50.0f, 1e-4f) << "a later move keeps the direction";
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}
