#include "cchallengekeepaway.h"

#include <cmath>

#include "cclientchallengekeepaway.h"
#include "cengineodecollision.h"
#include "cengineodephysics.h"
#include "cresidentdummy.h"
#include "contacthelpers.h"
#include "lcmaths.h"
#include "modefixture.h"
#include "slevelinfo.h"

namespace
{
class cChallengeKeepAwayTest : public cModeFixture
{
protected:
    void Start(uint32_t uPlayers, float fSurvival)
    {
        StartMode(E_RACESTYLE_KEEPAWAY, "UkMiniGolfKeepAway.ini", uPlayers, fSurvival);
        m_pKeepAway = dynamic_cast<cChallengeKeepAway*>(Server());
        m_pClient = dynamic_cast<cClientChallengeKeepAway*>(Client());
        ASSERT_NE(m_pKeepAway, nullptr);
        ASSERT_NE(m_pClient, nullptr);
        lcStringAlloc sError;
        ASSERT_TRUE(m_pKeepAway->CheckValidity(sError)) << sError.GetText();
    }
    // The car's roof meets the object; this client reports the touch.
    void Touch(uint32_t uPlayer, uint32_t uObject)
    {
        PlaceCar(uPlayer, PositionOf(uObject) - P3d(0.0f, 1.0f, 0.0f));
        m_pClient->DispatchCollisions();
        Park(uPlayer);
    }

    cChallengeKeepAway* m_pKeepAway = nullptr;
    cClientChallengeKeepAway* m_pClient = nullptr;
};
} // namespace

// The launcher's creation order carries its power, its speed factor and its origin in their
// places: the client's launch force is the launcher's forward axis times "LaunchPower" 40, its
// bounce push "LaunchedSpeedFactor" 1.0, and the launcher dummy holds the origin 5.
TEST_F(cChallengeKeepAwayTest, TheLauncherOrderCarriesPowerSpeedFactorAndOrigin)
{
    Start(1, 60.0f);
    const cResident* pLauncher =
        m_pLooper->GetWorldAccess()->GetResident(m_pKeepAway->GetLauncherID());
    const cResidentDummy* pDummy = dynamic_cast<const cResidentDummy*>(pLauncher);
    ASSERT_NE(pDummy, nullptr);
    EXPECT_EQ(pDummy->GetValue(), 5);
    const P3d vExpected = pLauncher->GetMatrix().GetRow(2) * 40.0f;
    EXPECT_NEAR(m_pClient->GetLaunchForce().x, vExpected.x, 1e-4);
    EXPECT_NEAR(m_pClient->GetLaunchForce().y, vExpected.y, 1e-4);
    EXPECT_NEAR(m_pClient->GetLaunchForce().z, vExpected.z, 1e-4);
    EXPECT_NEAR(lcMaths::fNorme(m_pClient->GetLaunchForce()), 40.0f, 1e-3);
    EXPECT_EQ(m_pClient->GetLaunchedSpeedFactor(), 1.0f);
    ExpectNoReports();
}

// The launcher throws at its interval up to its greatest number; a player whose roof is touched
// is out with the time he lasted, behind everyone still in; the rest score the survival time.
TEST_F(cChallengeKeepAwayTest, ATouchedPlayerIsOutAndTheOthersLastTheSurvivalTime)
{
    Start(3, 60.0f);
    EXPECT_EQ(m_pKeepAway->GetLaunched().GetSize(), 0u);
    Advance(2.0);
    EXPECT_EQ(m_pKeepAway->GetLaunched().GetSize(), 0u) << "the interval is 3 s";
    Advance(1.5);
    ASSERT_EQ(m_pKeepAway->GetLaunched().GetSize(), 1u);
    ASSERT_EQ(m_pClient->GetLaunched().GetSize(), 1u) << "the client pushes the thrown object";
    EXPECT_NE(m_pClient->GetLaunchForce().z, 0.0f);
    const double tStart = m_pServer->GetChallengeManager()->GetStartTime();
    const uint32_t uObject = m_pKeepAway->GetLaunched()[0];
    Touch(0, uObject);
    ASSERT_EQ(State(0), E_PLAYER_STATE_OUT) << m_tCore.DescribeReports();
    EXPECT_NEAR(m_pKeepAway->GetPlayerScore(0), m_pEngines->GetTime() - tStart, 0.01);
    EXPECT_EQ(m_pKeepAway->GetPositions()[2], 0u) << "behind those still in, level with him";
    const float fScore = m_pKeepAway->GetPlayerScore(0);
    Advance(1.0);
    Touch(0, uObject);
    EXPECT_EQ(m_pKeepAway->GetPlayerScore(0), fScore) << "a second touch counts for nothing";

    for (uint32_t u = 0; u < 6; ++u)
    {
        Advance(3.0);
    }
    EXPECT_EQ(m_pKeepAway->GetLaunched().GetSize(), 6u) << "at most six at once";
    Advance(30.0);
    Park(1);
    EXPECT_EQ(m_pKeepAway->GetStatus(), E_CHALLENGE_STATUS_STARTED);
    Advance(10.0);
    Park(1);
    EXPECT_EQ(m_pKeepAway->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    EXPECT_EQ(m_pKeepAway->GetPlayerScore(1), 60.0f);
    EXPECT_EQ(m_pKeepAway->GetPlayerScore(2), 60.0f);
    EXPECT_EQ(m_pKeepAway->GetPlayerRank(0), 3u);
    ExpectNoReports();
}

// The last player touched ends the game at once.
TEST_F(cChallengeKeepAwayTest, TheLastPlayerTouchedEndsTheGame)
{
    Start(1, 60.0f);
    Advance(3.5);
    ASSERT_EQ(m_pKeepAway->GetLaunched().GetSize(), 1u);
    Advance(9.0);
    Touch(0, m_pKeepAway->GetLaunched()[0]);
    EXPECT_EQ(m_pKeepAway->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    sChallengeScoring sScoring;
    m_pKeepAway->GetScoring(sScoring);
    EXPECT_EQ(sScoring.m_aiValues[8], 6) << "the greatest number once the cap is gone";
    ExpectNoReports();
}

// A local player touched by a thrown object reads on his display why his game ended; the
// display of a player still in says nothing of it.
TEST_F(cChallengeKeepAwayTest, ATouchedPlayerIsToldWhyHeIsOut)
{
    Start(2, 60.0f);
    sChallengeInitInfos sInfos;
    sInfos.m_eRaceStyle = E_RACESTYLE_KEEPAWAY;
    Car(0)->InitLayout(sInfos);
    Car(1)->InitLayout(sInfos);
    const cResidentCarLayout& rOut = Car(0)->GetLayout();
    const cResidentCarLayout& rIn = Car(1)->GetLayout();
    ASSERT_EQ(rOut.GetHitOutMessage().GetSize(), 1u);
    ASSERT_EQ(rIn.GetHitOutMessage().GetSize(), 1u);
    Advance(3.5);
    ASSERT_EQ(m_pKeepAway->GetLaunched().GetSize(), 1u);
    EXPECT_FALSE(rOut.IsElementVisible(rOut.GetHitOutMessage()[0]));
    Touch(0, m_pKeepAway->GetLaunched()[0]);
    ASSERT_EQ(State(0), E_PLAYER_STATE_OUT) << m_tCore.DescribeReports();
    EXPECT_TRUE(rOut.IsElementVisible(rOut.GetHitOutMessage()[0]));
    EXPECT_FALSE(rIn.IsElementVisible(rIn.GetHitOutMessage()[0]));
    ExpectNoReports();
}

// A launcher whose descriptor names no launchable throws nothing all game long and draws no
// random number for it: the shared sequence is where it was.
TEST_F(cChallengeKeepAwayTest, ALauncherWithoutLaunchablesThrowsNothing)
{
    WriteTestFile("Bin/Descriptors/Launcher.ini",
                  "[Launcher]\nObjectType=launcher\nLaunchPower=40\nInterval=3.0\n"
                  "LaunchingRange=60\nMaxLaunched=6\nNumLaunchables=0\n");
    Start(2, 60.0f);
    lcSrand(7);
    const int32_t iFirstDraw = lcRand();
    lcSrand(7);
    Advance(20.0);
    EXPECT_EQ(m_pKeepAway->GetLaunched().GetSize(), 0u);
    EXPECT_EQ(lcRand(), iFirstDraw) << "no draw was made";
    EXPECT_EQ(State(0), E_PLAYER_STATE_PLAYING) << "the game goes on";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 1) << "the reader's, of the count 0";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// A thrown object's contacts with the ground are reported: the bounce marks it, and the next
// client step pushes it on along its course with the launcher's speed factor.
TEST_F(cChallengeKeepAwayTest, AThrownObjectBouncingOnTheGroundIsPushedOnAlongItsCourse)
{
    Start(1, 60.0f);
    // The launcher order carries the sample launcher's power (40).
    const P3d vLaunch = m_pClient->GetLaunchForce();
    EXPECT_NEAR(std::sqrt(vLaunch.x * vLaunch.x + vLaunch.y * vLaunch.y + vLaunch.z * vLaunch.z),
                40.0f, 1e-3f);
    Advance(3.5);
    ASSERT_EQ(m_pClient->GetLaunched().GetSize(), 1u);
    const uint32_t uID = m_pClient->GetLaunched()[0].m_uID;
    const uint32_t uBody = m_pLooper->GetWorldAccess()->GetResident(uID)->GetMainObjectID();
    Park(0);

    // On the ground, away from the car and the launcher, rolling towards +x and down.
    SendPlace(uID, P3d(40.0f, 0.4f, -40.0f));
    sPhysicObjectState sState;
    m_pEngines->GetPhysics()->GetPhysicObjectState(uBody, sState);
    sState.m_vLinearVelocity = P3d(3.0f, -4.0f, 0.0f);
    m_pEngines->SetPhysicObjectState(uBody, sState);
    m_pEngines->GetCollision()->ComputeCollisions();
    m_pClient->DispatchCollisions();
    ASSERT_EQ(m_pClient->GetLaunched()[0].m_uTouchedGround, 1u) << "the bounce was reported";

    BodyForce(m_pEngines, uBody, true);
    m_pClient->Update();
    const P3d v = BodyForce(m_pEngines, uBody, true);
    const float fFactor = 1.0f; // the sample launcher's "LaunchedSpeedFactor"
    EXPECT_NEAR(v.x, 0.6f * fFactor, 1e-4f);
    EXPECT_NEAR(v.y, -0.8f * fFactor, 1e-4f);
    EXPECT_EQ(m_pClient->GetLaunched()[0].m_uTouchedGround, 0u) << "consumed";
    ExpectNoReports();
}
