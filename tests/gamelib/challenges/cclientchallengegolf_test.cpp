#include "cclientchallengegolf.h"

#include <cmath>

#include "cchallengegolf.h"
#include "cengineodephysics.h"
#include "objects.h"
#include "cresidentcandy.h"
#include "cresidentprimitive.h"
#include "slevelinfo.h"
#include "modegamefixture.h"

namespace
{
// The sample level UkMiniGolfGolf with one player: his ball and the hole at (0, 0, 85). The
// contacts are handed to the client's callbacks as the collision engine reports them.
class cClientChallengeGolfTest : public cModeGameFixture<cClientChallengeGolf>
{
protected:
    void SetUp() override
    {
        cModeGameFixture<cClientChallengeGolf>::SetUp();
        StartGame(E_RACESTYLE_GOLF, "UkMiniGolfGolf.ini", 1, 1.0f);
        m_pRules = dynamic_cast<cChallengeGolf*>(Rules());
        ASSERT_NE(m_pRules, nullptr);
        m_uBall = m_pRules->GetBalls()[0].m_iObjID;
        ASSERT_NE(m_uBall, 0u);
        PlaceCar(0, P3d(30.0f, 1.0f, 30.0f)); // facing +z
    }
    bool Contact(uint32_t eA, uint32_t eB, uint32_t uA, uint32_t uB, uint32_t uObjectA,
                 uint32_t uObjectB)
    {
        sCollisionReport sReport;
        sReport.m_uFirstObjectID = uObjectA;
        sReport.m_uSecondObjectID = uObjectB;
        const sCollisionCallbackEntry& rEntry = m_tClient.m_aCallbacks[eA][eB];
        // As the dispatcher hands them over: in the order of the callback's name.
        return rEntry.m_bSwap ? rEntry.m_pfnCallback(uB, uA, &sReport, &m_tClient)
                              : rEntry.m_pfnCallback(uA, uB, &sReport, &m_tClient);
    }
    void SetVelocity(uint32_t uBody, const P3d& v)
    {
        sPhysicObjectState sState;
        m_pEngines->GetPhysics()->GetPhysicObjectState(uBody, sState);
        sState.m_vLinearVelocity = v;
        m_pEngines->SetPhysicObjectState(uBody, sState);
    }
    P3d Velocity(uint32_t uBody) const
    {
        sPhysicObjectState sState;
        m_pEngines->GetPhysics()->GetPhysicObjectState(uBody, sState);
        return sState.m_vLinearVelocity;
    }
    uint32_t BallBody() const { return Resident(m_uBall)->GetMainObjectID(); }
    void PlaceBall(const P3d& rPosition)
    {
        SendPlace(m_uBall, rPosition);
    }

    cChallengeGolf* m_pRules = nullptr;
    uint32_t m_uBall = 0;
};
} // namespace

// The car's roof pushes a ball in front of it straight away along the ground by
// min(20000, 2 v^4); a ball already rolling at 8 or more, one behind the car, or a touch by
// another part of the car gets no push.
TEST_F(cClientChallengeGolfTest, ARoofHitPushesTheBallAwayUnlessItRollsFastOrLiesBehind)
{
    struct sCase
    {
        const char* m_pName;
        P3d m_vBallOffset; // from the car, which faces +z
        P3d m_vBallVelocity;
        float m_fCarSpeed;
        bool m_bRoof;
        P3d m_vPush;
    };
    const P3d vFront(0.0f, 0.5f, 3.0f), vStill(0.0f, 0.0f, 0.0f);
    const sCase aCases[] = {
        {"at 10: the cap", vFront, vStill, 10.0f, true, P3d(0.0f, 0.0f, 20000.0f)},
        {"at 20: the cap", vFront, vStill, 20.0f, true, P3d(0.0f, 0.0f, 20000.0f)},
        {"at 5: 2 x 5^4", vFront, vStill, 5.0f, true, P3d(0.0f, 0.0f, 1250.0f)},
        {"ahead and aside", P3d(3.0f, 0.5f, 3.0f), vStill, 5.0f, true,
         P3d(883.88f, 0.0f, 883.88f)},
        {"a ball rolling at 9", vFront, P3d(9.0f, 0.0f, 0.0f), 10.0f, true, vStill},
        {"behind the car", P3d(0.0f, 0.5f, -3.0f), vStill, 10.0f, true, vStill},
        {"touched by the body", vFront, vStill, 10.0f, false, vStill},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        PlaceBall(Car(0)->GetMatrix().GetPosition() + r.m_vBallOffset);
        SetVelocity(BallBody(), r.m_vBallVelocity);
        SetVelocity(Car(0)->GetChassisID(), P3d(0.0f, 0.0f, r.m_fCarSpeed));
        dxBody* pBody = m_pEngines->GetPhysics()->GetBody(BallBody());
        ASSERT_NE(pBody, nullptr);
        pBody->facc[0] = pBody->facc[1] = pBody->facc[2] = 0.0f;
        Contact(E_RESIDENT_CAR, E_RESIDENT_PRIMITIVE, Car(0)->GetResidentID(), m_uBall,
                r.m_bRoof ? Car(0)->GetRoofCapsuleID() : Car(0)->GetChassisID(), BallBody());
        EXPECT_NEAR(pBody->facc[0], r.m_vPush.x, 1.0f);
        EXPECT_NEAR(pBody->facc[1], r.m_vPush.y, 1.0f) << "along the ground";
        EXPECT_NEAR(pBody->facc[2], r.m_vPush.z, 1.0f);
    }
}

// A car that drives into the hole is thrown up and out of it for a tenth of a second; the hole
// does not throw it again while that lasts, and a touch by the roof is no fall into the hole.
TEST_F(cClientChallengeGolfTest, ACarInTheHoleIsThrownUpAndOutOnce)
{
    const uint32_t uHole = m_pRules->GetHoleID();
    const uint32_t uBox = Resident(uHole)->GetMainObjectID();
    cForceManager& rForces = m_tClient.GetForceManager(0);
    EXPECT_FALSE(Contact(E_RESIDENT_CAR, E_RESIDENT_CANDY, Car(0)->GetResidentID(), uHole,
                         Car(0)->GetRoofCapsuleID(), uBox));
    EXPECT_EQ(rForces.GetTimedForceCount(), 0u);
    EXPECT_TRUE(Contact(E_RESIDENT_CAR, E_RESIDENT_CANDY, Car(0)->GetResidentID(), uHole,
                        Car(0)->GetChassisID(), uBox));
    EXPECT_TRUE(Contact(E_RESIDENT_CANDY, E_RESIDENT_CAR, uHole, Car(0)->GetResidentID(), uBox,
                        Car(0)->GetChassisID()))
        << "either order";
    EXPECT_EQ(rForces.GetTimedForceCount(), 1u) << "one throw per hole at a time";
    rForces.Step(m_pLooper->GetWorldAccess(), Car(0)->GetResidentID());
    const P3d vThrow = rForces.GetTotal();
    EXPECT_NEAR(vThrow.y, 2100.0f, 1.0f) << "up";
    EXPECT_NEAR(std::sqrt(vThrow.x * vThrow.x + vThrow.z * vThrow.z), 2100.0f, 1.0f) << "out";
}
