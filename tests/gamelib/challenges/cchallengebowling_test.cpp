#include "cchallengebowling.h"

#include "cclientchallengebowling.h"
#include "cresidentbreakable.h"
#include "slevelinfo.h"
#include "modegamefixture.h"
#include "contacthelpers.h"

namespace
{
// The sample level FRA_Musee_Bowling: a rack of ten pins at the far end of a lane (a game area
// 40 wide from z -100 to 100), the cars starting near z -10.
class cChallengeBowlingTest : public cModeGameFixture<cClientChallengeBowling>
{
protected:
    void SetUp() override
    {
        cModeGameFixture<cClientChallengeBowling>::SetUp();
        // A floor at height 0 and room above it for pins taller than a car, as the sample
        // universes lay them out.
        WriteTestFile("Bin/Universes/FrArena.ini",
                      "[base]\nWorldUp=500,300,500\nWorldDown=-500,0,-500\n");
        // The pin's file holds the whole pin and its two pieces, as the builder makes it.
        m_tModels.AddNamedModels("geometry/Pin.ldo", {"Pin", "Pin1", "Pin2"}, {CubePart(0.2f)});
    }
    void Start(uint32_t uPlayers, int32_t iRounds, std::initializer_list<int32_t> aiTeams = {})
    {
        StartGame(E_RACESTYLE_BOWLING, "FRA_Musee_Bowling.ini", uPlayers, 20.0f, iRounds,
                  aiTeams);
        m_pRules = dynamic_cast<cChallengeBowling*>(Rules());
        ASSERT_NE(m_pRules, nullptr);
        ASSERT_EQ(m_pRules->GetPins().GetSize(), 10u) << m_tCore.DescribeReports();
        ASSERT_EQ(m_tClient.GetPins().GetSize(), 10u);
    }
    uint32_t Pin(uint32_t u) const { return m_pRules->GetPins()[u].m_iObjID; }
    cResidentBreakable* PinResident(uint32_t u) const
    {
        return dynamic_cast<cResidentBreakable*>(Resident(Pin(u)));
    }
    // A client step around the server's: the client sees the contacts first, as on a host.
    void GameStep()
    {
        m_pEngines->GetCollision()->ComputeCollisions();
        m_tClient.Update();
        m_pServer->UpdateSimLoop();
        m_pServer->PostSimLoop();
        m_tClient.PostUpdate(false);
    }
    void SlideInto(uint32_t uPlayer, uint32_t uPin)
    {
        MoveCar(uPlayer, PositionOf(Pin(uPin)) + P3d(0.0f, 0.5f, -1.0f));
        GameStep();
    }
    // A pin the team knocked down: its owner is the team, then it breaks.
    void KnockDown(uint32_t uPin, int32_t iTeam)
    {
        sOrderOwner* pOwner = NewOrderOf<sOrderOwner>(Pin(uPin));
        pOwner->m_iOwner = iTeam;
        m_pServer->SendOrder(pOwner, 0);
        m_pServer->SendOrder(NewOrderOf<sOrderBreak>(Pin(uPin)), 0);
        GameStep();
    }
    void SetOwner(uint32_t uPin, int32_t iTeam)
    {
        sOrderOwner* pOwner = NewOrderOf<sOrderOwner>(Pin(uPin));
        pOwner->m_iOwner = iTeam;
        m_pServer->SendOrder(pOwner, 0);
    }
    // Game time moves on in steps until the rules end the throw (or give up after a minute).
    void WaitForThrowEnd()
    {
        const uint32_t uThrow = m_pRules->GetThrow();
        for (int32_t i = 0; i < 600 && m_pRules->GetStatus() != E_CHALLENGE_STATUS_FINISHED &&
                            m_pRules->GetThrow() == uThrow;
             ++i)
        {
            Advance(0.1);
            GameStep();
        }
    }
    void NextThrow()
    {
        Advance(0.6); // the rules ask for the partial reset
        CountDown();
    }

    cChallengeBowling* m_pRules = nullptr;
};
} // namespace

// Two throws of two teams: a touch ends a player's throw, the lane's edge the other's; every pin
// that falls scores for its owner's team; the standing pin is set up again for the second throw
// while the fallen ones lie; after the last throw the game ends ranked by pins.
TEST_F(cChallengeBowlingTest, PinsDownScoreForTheirTeamAndTheThrowsEndTheGame)
{
    Start(2, 2, {0, 1});
    lcStringAlloc sError;
    EXPECT_TRUE(m_pRules->CheckValidity(sError)) << sError.GetText();
    ASSERT_EQ(State(0), E_PLAYER_STATE_PLAYING);
    ASSERT_EQ(State(1), E_PLAYER_STATE_PLAYING);

    SlideInto(0, 0);
    EXPECT_EQ(State(0), E_PLAYER_STATE_OUT) << "a touched pin ends the throw";
    EXPECT_GE(m_pRules->GetFinishTime(0), 0.0);
    EXPECT_GE(m_pRules->GetLastHitTime(), 0.0);
    Park(0);
    KnockDown(0, 0);
    KnockDown(1, 0);
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 2.0f);
    EXPECT_EQ(m_pRules->GetPlayerScore(1), 0.0f);
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_STARTED) << "player 1 still slides";

    MoveCar(1, P3d(60.0f, 0.5f, 0.0f));
    GameStep();
    EXPECT_EQ(State(1), E_PLAYER_STATE_OUT) << "off the lane";
    WaitForThrowEnd();
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    EXPECT_EQ(m_pRules->GetThrow(), 1u);

    NextThrow();
    ASSERT_EQ(State(0), E_PLAYER_STATE_PLAYING) << "the next throw";
    EXPECT_NE(PinResident(0)->GetState(), E_BREAKABLE_STATE_INTACT) << "fallen pins lie";
    EXPECT_NE(PinResident(1)->GetState(), E_BREAKABLE_STATE_INTACT);
    EXPECT_EQ(PinResident(2)->GetState(), E_BREAKABLE_STATE_INTACT);
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 2.0f) << "pins are kept from throw to throw";

    KnockDown(2, 1);
    EXPECT_EQ(m_pRules->GetPlayerScore(1), 1.0f);
    Advance(21.0); // the throw time runs out
    WaitForThrowEnd();
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    EXPECT_EQ(m_pRules->GetThrow(), 0u) << "the game is over";
    EXPECT_EQ(m_pRules->GetPlayerRank(0), 1u);
    EXPECT_EQ(m_pRules->GetPlayerRank(1), 2u);
    Advance(2.0);
    GameStep();
    EXPECT_EQ(State(0), E_PLAYER_STATE_OUT) << "no third throw";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();

    sChallengeScoring sScoring;
    m_pRules->GetScoring(sScoring);
    EXPECT_EQ(sScoring.m_iCount, 20) << "two throws of ten pins";
    m_pRules->Reset(false);
    for (uint32_t u = 0; u < 10; ++u)
    {
        EXPECT_EQ(PinResident(u)->GetState(), E_BREAKABLE_STATE_INTACT) << "a full reset";
    }
}

// A pin that falls without an owner scores for nobody but is down; a pin that falls while the
// rules wait for everything to rest pushes that wait back; a car whose throw is over touches
// pins to no effect.
TEST_F(cChallengeBowlingTest, UnownedPinsLateTouchesAndTheRestWait)
{
    Start(1, 1);
    SlideInto(0, 0);
    const double tFinish = m_pRules->GetFinishTime(0);
    ASSERT_GE(tFinish, 0.0);
    GameStep();
    const double tCap = m_pRules->GetTimeCap();
    ASSERT_GE(tCap, 0.0) << "every throw is over: the rest wait runs";

    Advance(0.5);
    KnockDown(1, 8);
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 0.0f) << "nobody's pin";
    EXPECT_EQ(m_pRules->GetPins()[1].m_bStanding, 0u);
    EXPECT_DOUBLE_EQ(m_pRules->GetTimeCap(), tCap + 2.5) << "a falling pin extends the wait";

    SlideInto(0, 2);
    EXPECT_DOUBLE_EQ(m_pRules->GetFinishTime(0), tFinish) << "a late touch changes nothing";
    WaitForThrowEnd();
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED) << "one throw: the game ends";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

// No throw at all would never end the game: it is played as one throw.
TEST_F(cChallengeBowlingTest, ZeroRoundsPlayOneThrow)
{
    Start(1, 0);
    SlideInto(0, 0);
    WaitForThrowEnd();
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    EXPECT_EQ(m_pRules->GetThrow(), 0u);
    Advance(2.0);
    GameStep();
    EXPECT_EQ(State(0), E_PLAYER_STATE_OUT) << "no next throw";
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "uMaxRounds>0"));
}

// A pin taken out of the level (in the editor) leaves the game at once and is destroyed once,
// with no report; the game goes on with the other pins.
TEST_F(cChallengeBowlingTest, ARemovedPinLeavesTheGameOnce)
{
    Start(1, 2);
    const uint32_t uRemoved = Pin(1), uKept = Pin(2);
    EXPECT_TRUE(m_pRules->RemoveObject(uRemoved));
    GameStep();
    EXPECT_EQ(Resident(uRemoved), nullptr);
    ASSERT_EQ(m_pRules->GetPins().GetSize(), 9u);
    EXPECT_EQ(Pin(1), uKept);
    const lcArray<uint32_t>& rOwn = m_pRules->GetOwnResidents();
    for (uint32_t u = 0; u < rOwn.GetSize(); ++u)
    {
        EXPECT_NE(rOwn[u], uRemoved) << "Close would destroy it again";
    }
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

TEST_F(cChallengeBowlingTest, ALevelWithoutPinsIsNotValid)
{
    WriteTestFile("Bin/Levels/NoPins.ini",
                  "[Area]\nPosition=0,0,0\nDirectionAT=0,0,1\nDirectionUP=0,1,0\n"
                  "Filename=\"GameArea.ini\"\n");
    StartGame(E_RACESTYLE_BOWLING, "NoPins.ini", 1, 10.0f, 1);
    lcStringAlloc sError;
    EXPECT_FALSE(Rules()->CheckValidity(sError));
    EXPECT_STREQ(sError.GetText(), "Missing objects to break");
}

// The client keeps each pin's owner: a car's roof gives its team to the pin it touches (to the
// piece it touches once the pin is broken), an owned pin passes its owner to an ownerless one
// it knocks, and an owner is never overwritten that way.
TEST_F(cChallengeBowlingTest, TheClientKeepsTheLastTeamToTouchEachPin)
{
    Start(2, 1, {3, 5});
    auto Contact = [this](uint32_t eA, uint32_t eB, uint32_t uA, uint32_t uB, uint32_t uObjectA,
                          uint32_t uObjectB)
    {
        sCollisionReport sReport;
        sReport.m_uFirstObjectID = uObjectA;
        sReport.m_uSecondObjectID = uObjectB;
        const sCollisionCallbackEntry& rEntry = m_tClient.m_aCallbacks[eA][eB];
        return rEntry.m_bSwap ? rEntry.m_pfnCallback(uB, uA, &sReport, &m_tClient)
                              : rEntry.m_pfnCallback(uA, uB, &sReport, &m_tClient);
    };
    const uint32_t uCar = Car(0)->GetResidentID();
    EXPECT_FALSE(Contact(E_RESIDENT_CAR, E_RESIDENT_BREAKABLE, uCar, Pin(0),
                         Car(0)->GetChassisID(), PinResident(0)->GetMainObjectID()))
        << "the body is no roof";
    EXPECT_GE(PinResident(0)->GetOwner(), 8) << "nobody's";
    EXPECT_TRUE(Contact(E_RESIDENT_BREAKABLE, E_RESIDENT_CAR, Pin(0), uCar,
                        PinResident(0)->GetMainObjectID(), Car(0)->GetRoofCapsuleID()));
    EXPECT_EQ(PinResident(0)->GetOwner(), 3) << "the team of the car's player";

    EXPECT_TRUE(Contact(E_RESIDENT_BREAKABLE, E_RESIDENT_BREAKABLE, Pin(0), Pin(1),
                        PinResident(0)->GetMainObjectID(), PinResident(1)->GetMainObjectID()));
    EXPECT_EQ(PinResident(1)->GetOwner(), 3) << "knocked by an owned pin";
    SetOwner(2, 5);
    EXPECT_FALSE(Contact(E_RESIDENT_BREAKABLE, E_RESIDENT_BREAKABLE, Pin(2), Pin(1),
                         PinResident(2)->GetMainObjectID(), PinResident(1)->GetMainObjectID()));
    EXPECT_EQ(PinResident(1)->GetOwner(), 3) << "never overwritten by a pin";

    cResidentBreakable* pBroken = PinResident(2);
    m_pServer->SendOrder(NewOrderOf<sOrderBreak>(Pin(2)), 0);
    pBroken->Break();
    ASSERT_EQ(pBroken->GetState(), E_BREAKABLE_STATE_BROKEN);
    const uint32_t uCar1 = Car(1)->GetResidentID();
    pBroken->SetPieceOwner(1, 8);
    EXPECT_TRUE(Contact(E_RESIDENT_CAR, E_RESIDENT_BREAKABLE, uCar1, Pin(2),
                        Car(1)->GetRoofCapsuleID(), pBroken->GetPieceBodyID(1)));
    EXPECT_EQ(pBroken->GetPieceOwner(1), 5) << "the piece it touched";

    // The pin that broke in the step of the contact: the contact names its whole body, and
    // every piece takes the team.
    cResidentBreakable* pJustBroken = PinResident(1);
    m_pServer->SendOrder(NewOrderOf<sOrderBreak>(Pin(1)), 0);
    pJustBroken->Break();
    ASSERT_EQ(pJustBroken->GetState(), E_BREAKABLE_STATE_BROKEN);
    for (uint32_t k = 0; k < pJustBroken->GetPieceCount(); ++k)
        pJustBroken->SetPieceOwner(k, 8);
    EXPECT_TRUE(Contact(E_RESIDENT_CAR, E_RESIDENT_BREAKABLE, uCar1, Pin(1),
                        Car(1)->GetRoofCapsuleID(), pJustBroken->GetMainObjectID()));
    ASSERT_GT(pJustBroken->GetPieceCount(), 0u);
    for (uint32_t k = 0; k < pJustBroken->GetPieceCount(); ++k)
        EXPECT_EQ(pJustBroken->GetPieceOwner(k), 5) << "piece " << k;
}

// A pin knocked over breaks when its head meets the floor, and counts for the team that last
// touched it; a pin left standing neither breaks nor counts.
TEST_F(cChallengeBowlingTest, AFallenPinBreaksOnTheFloorAndScoresForTheTeamThatTouchedIt)
{
    Start(2, 1, {0, 1});
    SetOwner(0, 1);
    // Pin 0 lies on its side across the lane, its foot where it stood.
    lgMatrix mLying;
    mLying.SetRow(0, P3d(0.0f, -1.0f, 0.0f));
    mLying.SetRow(1, P3d(1.0f, 0.0f, 0.0f));
    mLying.SetRow(2, P3d(0.0f, 0.0f, 1.0f));
    mLying.SetPosition(PositionOf(Pin(0)) + P3d(0.0f, 0.3f, 0.0f));
    SendPlace(Pin(0), mLying, false);
    for (int32_t i = 0; i < 20; ++i)
    {
        Advance(0.02);
        GameStep();
    }
    EXPECT_NE(PinResident(0)->GetState(), E_BREAKABLE_STATE_INTACT) << "its head met the floor";
    EXPECT_EQ(m_pRules->GetPins()[0].m_bStanding, 0u);
    EXPECT_EQ(m_pRules->GetPlayerScore(1), 1.0f) << "the team that touched it";
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 0.0f);
    for (uint32_t u = 1; u < 10; ++u)
    {
        EXPECT_EQ(PinResident(u)->GetState(), E_BREAKABLE_STATE_INTACT) << "pin " << u;
    }
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

// A rocket's explosion pushes the pin it reaches, as it pushes any breakable, and gives the pin
// to the launcher's team.
TEST_F(cChallengeBowlingTest, ARocketsExplosionPushesThePinAndClaimsItForItsTeam)
{
    Start(2, 1, {0, 1});
    Park(0);
    cResidentBreakable* pPin = PinResident(4);
    const uint32_t uBody = pPin->GetMainObjectID();
    const P3d vPin = PositionOf(Pin(4));
    PlaceCar(1, P3d(vPin.x, 0.6f, vPin.z - 3.0f));
    cResidentCarBonusRocket* pRocket =
        ExplodingRocket(m_pServer, m_pLooper->GetWorldAccess(),
                        m_pLooper->GetClientSim()->GetIdManager().GetID(), Car(1), 1);
    ASSERT_NE(pRocket, nullptr);
    ASSERT_NE(pRocket->GetExplosionSphere(), 0u);
    BodyForce(m_pEngines, uBody, true);
    EXPECT_TRUE(Contact(m_tClient, E_RESIDENT_CARBONUSROCKET, E_RESIDENT_BREAKABLE,
                        pRocket->GetResidentID(), Pin(4), pRocket->GetExplosionSphere(), uBody));
    EXPECT_GT(BodyForce(m_pEngines, uBody, true).z, 100.0f) << "away from the explosion";
    EXPECT_EQ(pPin->GetOwner(), 1) << "the launcher's team";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}
