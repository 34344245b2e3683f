#include "cresidentcamera.h"

#include <cfloat>
#include <cmath>

#include "cengineodecollision.h"
#include "cenginegraph.h"
#include "screationorders.h"
#include "sdescriptordatas.h"
#include "worldtestfixture.h"

class cResidentCameraTest : public cWorldTest
{
protected:
    cResidentCamera* Make(uint32_t uID, uint32_t uKind, uint32_t uScript)
    {
        cResidentCamera::sCameraDatas d;
        d.m_uKind = uKind;
        d.m_uScriptType = uScript;
        d.m_mBase.SetPosition(P3d(0, 0, 0));
        d.m_fRadius = 5.0f;
        d.m_fDistanceMin = 4.0f;
        d.m_fStrength = 1.0f;
        d.m_vAimPoint = P3d(0, 0, 20);
        d.m_fMaxAimingDistance = 30.0f;
        d.m_vDetectionDown = P3d(-1, -1, -1);
        d.m_vDetectionUp = P3d(1, 1, 1);
        cResidentCamera* p = Create<cResidentCamera>(uID, E_RESIDENT_CAMERA);
        p->Init(Controllers(), Table(), d);
        return p;
    }
};

TEST_F(cResidentCameraTest, FitTargetsDolliesAlongTheAimLine)
{
    cResidentCamera* p = Make(2, 1, 0);
    lcArray<sTargetSphere> aNone;
    // Target 10 ahead: it must come 6 forward but the radius allows 5.
    float fScore = p->FitTargets(aNone, P3d(0, 0, 10));
    EXPECT_NEAR(p->GetMatrix().GetPosition().z, 5.0f, 1e-5f);
    EXPECT_NEAR(fScore, (50000.0f - 1.0f) / 10.0f, 1e-2f);
    // Target 7 ahead: it stands exactly at the minimum distance.
    fScore = p->FitTargets(aNone, P3d(0, 0, 7));
    EXPECT_NEAR(p->GetMatrix().GetPosition().z, 3.0f, 1e-5f);
    EXPECT_NEAR(fScore, (100000.0f - 3.0f) / 13.0f, 1e-1f);
    EXPECT_NEAR(p->GetViewMatrix().GetPosition().z, 3.0f, 1e-5f);
    // A big sphere near the line keeps the camera back.
    lcArray<sTargetSphere> aBig;
    aBig.Add(sTargetSphere{P3d(0, 0, 7), 1.0f});
    p->FitTargets(aBig, P3d(0, 0, 7));
    const float fNeed = 1.5f * 1.0f / (2.0f * 0.1f * std::tan(1.5707964f / 2));
    EXPECT_NEAR(p->GetMatrix().GetPosition().z, 7.0f - fNeed, 1e-4f);
    aBig.FreeAll();
    // Beyond the maximum aiming distance: -1, but the camera still moves.
    EXPECT_FLOAT_EQ(p->FitTargets(aNone, P3d(0, 0, 60)), -1.0f);
    EXPECT_NEAR(p->GetMatrix().GetPosition().z, 5.0f, 1e-5f);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

TEST_F(cResidentCameraTest, KindsOrdersAndViewSmoothing)
{
    cResidentCamera* pPlayer = Make(2, 1, 0);
    cResidentCamera* pScripted = Make(3, 1, 1);
    cResidentCamera* pReplay = Make(4, 2, 0);
    EXPECT_EQ(pPlayer->GetMainObjectID(), 0u) << "kind 1 without script: no sphere";
    EXPECT_FALSE(pPlayer->HasDetectionBox());
    EXPECT_NE(pScripted->GetMainObjectID(), 0u);
    EXPECT_TRUE(pScripted->HasDetectionBox());
    EXPECT_NE(pReplay->GetMainObjectID(), 0u);
    EXPECT_EQ(Controllers()->GetReplayCameraID(), 4u);
    EXPECT_EQ(Controllers()->GetCameras().GetSize(), 2u);

    // Order 9 moves the camera; the view glides toward it at 1 - e^(-100 dt).
    sOrder* pMove = NewOrder(9, 12, 2);
    const uint32_t uForward = 1;
    std::memcpy(reinterpret_cast<uint8_t*>(pMove) + 8, &uForward, 4);
    m_pWorldAccess->ProcessOrder(pMove);
    LC_FREE(pMove);
    EXPECT_NEAR(pPlayer->GetMatrix().GetPosition().z, 2.0f, 1e-5f);
    EXPECT_NEAR(pPlayer->GetViewMatrix().GetPosition().z, 0.0f, 1e-5f);
    pPlayer->UpdateView(0); // no frame yet: dt is 0.001
    EXPECT_NEAR(pPlayer->GetViewMatrix().GetPosition().z, 2.0f * (1.0f - std::exp(-0.1f)), 1e-4f);

    // Order 113 on a camera with a sphere moves its base and its sphere too.
    sOrder* pSet = NewOrder(113, 77, 3);
    lgMatrix m;
    m.SetPosition(P3d(7, 0, 0));
    std::memcpy(reinterpret_cast<uint8_t*>(pSet) + 8, m.GetData(), 64);
    m_pWorldAccess->ProcessOrder(pSet);
    LC_FREE(pSet);
    lgMatrix mSphere;
    m_pEngines->GetCollision()->GetObjectMatrix(pScripted->GetMainObjectID(), mSphere);
    EXPECT_EQ(mSphere.GetPosition(), P3d(7, 0, 0));
    sComDatas sInfo;
    pScripted->GetInfo(sInfo);
    EXPECT_EQ(sInfo.mPosition.GetPosition(), P3d(7, 0, 0));

    Controllers()->SetViewCamera(2, 0);
    EXPECT_EQ(Controllers()->GetViewCamera(0), 2u);
    Table()->DestroyResident(2);
    EXPECT_EQ(Controllers()->GetViewCamera(0), 0u) << "closing a camera frees its views";
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

// A view given a camera takes that camera's planes, field of view and clear colour; the replay
// view takes, frame by frame, those of the replay camera that best frames what it follows.
TEST_F(cResidentCameraTest, AViewTakesItsCamerasSettings)
{
    cResidentCamera* pPlayer = Make(2, 1, 0);
    cResidentCamera::sCameraDatas d;
    d.m_uKind = 2;
    d.m_mBase.SetPosition(P3d(0, 0, -10));
    d.m_fRadius = 5.0f;
    d.m_fDistanceMin = 4.0f;
    d.m_fStrength = 1.0f;
    d.m_vAimPoint = P3d(0, 0, 0);
    d.m_fMaxAimingDistance = 30.0f;
    d.m_sSettings.m_fFieldOfView = 1.0f;
    d.m_sSettings.m_aClearColor[2] = 200;
    cResidentCamera* pReplay = Create<cResidentCamera>(4, E_RESIDENT_CAMERA);
    pReplay->Init(Controllers(), Table(), d);
    ASSERT_NE(pPlayer, nullptr);

    Controllers()->SetViewCamera(2, 1);
    EXPECT_FLOAT_EQ(m_tModels.m_asViewCameras[1].m_fFieldOfView, 1.5707964f);
    EXPECT_EQ(m_tModels.m_asViewCameras[1].m_aClearColor[2], 0);

    cResidentCamera* pTarget = Make(3, 1, 1); // its sphere, at the origin, is what is followed
    Controllers()->AddObjectToFollow(pTarget->GetMainObjectID());
    Controllers()->SetViewCamera(4, 1);
    EXPECT_EQ(Controllers()->GetReplayView(), 1);
    m_pWorldAccess->UpdateViews(0.0);
    EXPECT_FLOAT_EQ(m_tModels.m_asViewCameras[1].m_fFieldOfView, 1.0f);
    EXPECT_EQ(m_tModels.m_asViewCameras[1].m_aClearColor[2], 200);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}
