#include "cchallengecleanarea.h"

#include <cmath>

#include "cclientchallengecleanarea.h"
#include "cengineodecollision.h"
#include "cresidentbreakable.h"
#include "cresidentprimitive.h"
#include "slevelinfo.h"
#include "modegamefixture.h"
#include "contacthelpers.h"
#include "cdatabank.h"

namespace
{
// The sample level GerBalCleanTable: two crates (breakables of four pieces) and a box (a
// primitive) inside a game area 400 wide around the origin.
class cChallengeCleanAreaTest : public cModeGameFixture<cClientChallengeCleanArea>
{
protected:
    void SetUp() override
    {
        cModeGameFixture<cClientChallengeCleanArea>::SetUp();
        // The crate's file holds the whole crate and its pieces, as the builder makes it.
        m_tModels.AddNamedModels("geometry/Crate.ldo",
                                 {"Crate", "Crate1", "Crate2", "Crate3", "Crate4"},
                                 {CubePart(0.5f)});
    }
    void Start(uint32_t uPlayers, std::initializer_list<int32_t> aiTeams)
    {
        // A level of its own: the sample level's objects are set dressing that may change.
        WriteTestFile("Bin/Levels/CleanTest.ini", k_LEVEL);
        StartGame(E_RACESTYLE_CLEANAREA, "CleanTest.ini", uPlayers, 1.0f, 1, aiTeams);
        m_pRules = dynamic_cast<cChallengeCleanArea*>(Rules());
        ASSERT_NE(m_pRules, nullptr);
        ASSERT_EQ(m_pRules->GetPrimitives().GetSize(), 1u) << m_tCore.DescribeReports();
        ASSERT_EQ(m_pRules->GetBreakables().GetSize(), 2u);
        ASSERT_EQ(m_tClient.GetPrimitives().GetSize(), 1u);
        ASSERT_EQ(m_tClient.GetBreakables().GetSize(), 2u);
        ParkAll();
    }
    // One box and two crates of four pieces on the sample's area, lit as the sample levels are.
    static constexpr const char* k_LEVEL =
        "[Ambient]\nPosition=0,50,0\nDirectionAT=0,-1,0\nDirectionUP=0,0,1\n"
        "Filename=\"Ambient.ini\"\n"
        "[Area]\nPosition=0,0,0\nDirectionAT=0,0,1\nDirectionUP=0,1,0\n"
        "Filename=\"GameArea.ini\"\n"
        "[Room]\nPosition=0,0,0\nDirectionAT=0,0,1\nDirectionUP=0,1,0\n"
        "Filename=\"CameraArea.ini\"\n"
        "[Crate1]\nPosition=10,0,10\nDirectionAT=0,0,1\nDirectionUP=0,1,0\n"
        "Filename=\"Crate.ini\"\n"
        "[Crate2]\nPosition=-10,0,10\nDirectionAT=0,0,1\nDirectionUP=0,1,0\n"
        "Filename=\"Crate.ini\"\n"
        "[Box1]\nPosition=0,0,30\nDirectionAT=0,0,1\nDirectionUP=0,1,0\n"
        "Filename=\"Box.ini\"\n";
    uint32_t Box() const { return m_pRules->GetPrimitives()[0].m_uID; }
    cResidentBreakable* Crate(uint32_t u) const
    {
        return dynamic_cast<cResidentBreakable*>(Resident(m_pRules->GetBreakables()[u].m_uID));
    }
    void GameStep()
    {
        m_pEngines->GetCollision()->ComputeCollisions();
        m_tClient.Update();
        m_pServer->UpdateSimLoop();
        m_pServer->PostSimLoop();
        m_tClient.PostUpdate(false);
    }
    // The server's tracker names the player who last drove the object.
    void Touch(uint32_t uID, int32_t iPlayer)
    {
        sOrderTrackerOwner sTracker;
        sTracker.SetTypeAndSize(sOrderTrackerOwner::k_TYPE, sizeof(sTracker));
        sTracker.m_uResidentID = uID;
        sTracker.m_iPlayer = iPlayer;
        sTracker.m_uZero = 0;
        m_tClient.ProcessOrder(&sTracker);
    }
    void PushOut(uint32_t uID)
    {
        SendPlace(uID, P3d(250.0f, 1.0f, 0.0f), false);
        GameStep();
    }
    void Break(cResidentBreakable* pCrate)
    {
        m_pServer->SendOrder(NewOrderOf<sOrderBreak>(pCrate->GetResidentID()), 0);
        pCrate->Break();
    }
    void PushPieceOut(cResidentBreakable* pCrate, uint32_t uPiece, int32_t iOwner)
    {
        pCrate->SetPieceOwner(uPiece, iOwner);
        lgMatrix m;
        m.SetPosition(P3d(0.0f, 1.0f, -250.0f - static_cast<float>(uPiece)));
        m_pEngines->GetCollision()->SetObjectMatrix(pCrate->GetPieceBodyID(uPiece), m);
        GameStep();
    }

    P3d ObjectPosition(uint32_t uObject) const
    {
        lgMatrix m;
        m_pEngines->GetCollision()->GetObjectMatrix(uObject, m);
        return m.GetPosition();
    }
    // The force on the body is half the rocket's push: from the explosion's centre, falling
    // linearly from MaxPower at the centre to MinPower at the radius.
    void ExpectHalfTheExplosion(const cResidentCarBonusRocket* pRocket, uint32_t uBody)
    {
        const sCarBonusRocket& r = m_pEngines->GetDataBank()->m_sCarBonusData.m_sCarBonusRocket;
        const P3d d = ObjectPosition(uBody) - ObjectPosition(pRocket->GetExplosionSphere());
        const float fDistance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        ASSERT_GT(fDistance, 0.0f);
        ASSERT_LT(fDistance, r.ExplosionRadius);
        const float fMagnitude =
            0.5f * (r.MaxPower + (r.MinPower - r.MaxPower) * fDistance / r.ExplosionRadius);
        const P3d v = BodyForce(m_pEngines, uBody, true);
        EXPECT_NEAR(v.x, fMagnitude * d.x / fDistance, 1.0f);
        EXPECT_NEAR(v.y, fMagnitude * d.y / fDistance, 1.0f);
        EXPECT_NEAR(v.z, fMagnitude * d.z / fDistance, 1.0f);
    }

    cChallengeCleanArea* m_pRules = nullptr;
};
} // namespace

// Every object or piece that leaves the area scores for its owner's team, an unowned one for
// the leading team; a crate that never breaks keeps the game going; the last piece out ends it.
TEST_F(cChallengeCleanAreaTest, PiecesOutOfTheAreaScoreForTheirTeamUntilTheAreaIsClean)
{
    Start(2, {0, 1});
    lcStringAlloc sError;
    EXPECT_TRUE(m_pRules->CheckValidity(sError)) << sError.GetText();
    EXPECT_EQ(m_pRules->GetObjectsToClean(), 9u) << "a box and two crates of four pieces";

    Touch(Box(), 1);
    EXPECT_EQ(dynamic_cast<cResidentPrimitive*>(Resident(Box()))->GetOwner(), 1);
    PushOut(Box());
    EXPECT_EQ(m_pRules->GetPlayerScore(1), 1.0f);
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 0.0f);
    EXPECT_TRUE(m_pRules->GetHitObjectFlag(0, 0)) << "the box is clean";

    cResidentBreakable* pFirst = Crate(0);
    Break(pFirst);
    for (uint32_t k = 0; k < 3; ++k)
    {
        PushPieceOut(pFirst, k, 0);
    }
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 3.0f);
    PushPieceOut(pFirst, 3, 8);
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 4.0f) << "an unowned piece goes to the leader";
    EXPECT_EQ(m_pRules->GetPlayerScore(1), 1.0f);
    EXPECT_NE(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED) << "a whole crate is left";
    Advance(30.0);
    GameStep();
    EXPECT_NE(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED) << "no time limit";

    cResidentBreakable* pSecond = Crate(1);
    Break(pSecond);
    for (uint32_t k = 0; k < 4; ++k)
    {
        EXPECT_NE(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
        PushPieceOut(pSecond, k, 1);
    }
    EXPECT_EQ(m_pRules->GetPlayerScore(1), 5.0f);
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED) << "the area is clean";
    EXPECT_EQ(m_pRules->GetPlayerRank(1), 1u);
    EXPECT_EQ(m_pRules->GetPlayerRank(0), 2u);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();

    m_pRules->Reset(false);
    EXPECT_EQ(m_pRules->GetObjectsToClean(), 9u) << "a reset puts everything back";
    EXPECT_FALSE(m_pRules->GetHitObjectFlag(0, 0));
}

// Every member of a team receives the team's whole count; a piece that comes to rest loses
// its owner, so that it is credited by the leader rule (the higher player on equal scores).
TEST_F(cChallengeCleanAreaTest, TeamsShareTheirCountAndOwnersFadeAtRest)
{
    Start(3, {0, 0, 1});
    EXPECT_EQ(m_pRules->GetCreditedTeam(8), 1) << "level scores: the higher player's team";
    Touch(Box(), 0);
    m_tClient.PostUpdate(false);
    EXPECT_EQ(dynamic_cast<cResidentPrimitive*>(Resident(Box()))->GetOwner(), 8)
        << "at rest, nobody's";
    Touch(Box(), 1);
    PushOut(Box());
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 1.0f);
    EXPECT_EQ(m_pRules->GetPlayerScore(1), 1.0f) << "the whole count for each member";
    EXPECT_EQ(m_pRules->GetPlayerScore(2), 0.0f);
    EXPECT_EQ(m_pRules->GetCreditedTeam(8), 0);
    EXPECT_EQ(m_pRules->GetCreditedTeam(2), 2) << "an owner stands";
}

// A crate pushed out of the area whole takes its four pieces out with it, for the team that
// last touched it: no driver goes after an object already out, so uncounted it would hold the
// game open for ever. Put back in whole afterwards, it stays clean; the last object out ends
// the game.
TEST_F(cChallengeCleanAreaTest, ACratePushedOutWholeCleansAllItsPieces)
{
    Start(2, {0, 1});
    cResidentBreakable* pFirst = Crate(0);
    Touch(pFirst->GetResidentID(), 1);
    PushOut(pFirst->GetResidentID());
    ASSERT_FALSE(pFirst->IsBroken());
    EXPECT_EQ(m_pRules->GetPlayerScore(1), 4.0f) << "its four pieces";
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 0.0f);
    for (uint32_t k = 0; k < 4; ++k)
    {
        EXPECT_TRUE(m_pRules->GetHitObjectFlag(1, k)) << "piece " << k;
    }
    EXPECT_FALSE(m_pRules->GetHitObjectFlag(2, 0)) << "the other crate is still in";
    SendPlace(pFirst->GetResidentID(), P3d(10.0f, 0.0f, 10.0f), false);
    GameStep();
    EXPECT_EQ(m_pRules->GetPlayerScore(1), 4.0f) << "counted once";

    Touch(Box(), 0);
    PushOut(Box());
    EXPECT_NE(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED) << "a whole crate is in";
    cResidentBreakable* pSecond = Crate(1);
    Touch(pSecond->GetResidentID(), 0);
    PushOut(pSecond->GetResidentID());
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 5.0f);
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED)
        << "the area is clean, the first crate back in it counted out already";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

TEST_F(cChallengeCleanAreaTest, ALevelWithoutObjectsIsNotValid)
{
    WriteTestFile("Bin/Levels/NoObjects.ini",
                  "[Area]\nPosition=0,0,0\nDirectionAT=0,0,1\nDirectionUP=0,1,0\n"
                  "Filename=\"GameArea.ini\"\n");
    StartGame(E_RACESTYLE_CLEANAREA, "NoObjects.ini", 1, 1.0f, 1);
    lcStringAlloc sError;
    EXPECT_FALSE(Rules()->CheckValidity(sError));
    EXPECT_STREQ(sError.GetText(), "Missing physic objects to clean");
}

// A raised shield pushes an intact crate and a loose piece away from it; a rocket's explosion
// pushes them with half its force and makes them its launcher's team's, even when another team
// owned them.
TEST_F(cChallengeCleanAreaTest, AShieldOrARocketPushesACrateAndTheRocketClaimsItForItsTeam)
{
    Start(2, {0, 1});
    cResidentBreakable* pWhole = Crate(0);
    cResidentBreakable* pBroken = Crate(1);
    ASSERT_TRUE(pWhole->HasBody());
    const P3d vWhole = ObjectPosition(pWhole->GetMainObjectID());
    Break(pBroken);
    ASSERT_TRUE(pBroken->IsBroken());
    const uint32_t uPiece = pBroken->GetPieceBodyID(2);
    const P3d vPiece = ObjectPosition(uPiece);

    // The shield: the car stands 2.5 before the crate, then before the piece.
    cResidentCar* pCar = Car(0);
    RaiseShield(m_pServer, pCar);
    ASSERT_TRUE(pCar->IsShieldUp());
    const uint32_t uCar = pCar->GetResidentID();
    PlaceCar(0, P3d(vWhole.x, 0.6f, vWhole.z - 2.5f));
    BodyForce(m_pEngines, pWhole->GetMainObjectID(), true);
    EXPECT_TRUE(Contact(m_tClient, E_RESIDENT_CAR, E_RESIDENT_BREAKABLE, uCar,
                        pWhole->GetResidentID(), pCar->GetShieldSphereID(),
                        pWhole->GetMainObjectID()));
    const P3d vCrate = BodyForce(m_pEngines, pWhole->GetMainObjectID(), true);
    EXPECT_GT(vCrate.z, 1000.0f) << "away from the shield";
    EXPECT_EQ(pWhole->GetOwner(), 0) << "the shield's team touched it";

    PlaceCar(0, P3d(vPiece.x, 0.6f, vPiece.z - 2.5f));
    BodyForce(m_pEngines, uPiece, true);
    EXPECT_TRUE(Contact(m_tClient, E_RESIDENT_CAR, E_RESIDENT_BREAKABLE, uCar,
                        pBroken->GetResidentID(), pCar->GetShieldSphereID(), uPiece));
    EXPECT_GT(BodyForce(m_pEngines, uPiece, true).z, 1000.0f) << "the piece the shield touched";
    EXPECT_EQ(pBroken->GetPieceOwner(2), 0);
    Park(0);

    // Player 1's rocket explodes near the crate, then near the piece.
    const auto Explode = [&](const P3d& rAt)
    {
        PlaceCar(1, rAt);
        return ExplodingRocket(m_pServer, m_pLooper->GetWorldAccess(),
                               m_pLooper->GetClientSim()->GetIdManager().GetID(), Car(1), 1);
    };
    cResidentCarBonusRocket* pRocket = Explode(P3d(vWhole.x, 0.6f, vWhole.z - 3.0f));
    ASSERT_NE(pRocket, nullptr);
    ASSERT_NE(pRocket->GetExplosionSphere(), 0u);
    EXPECT_TRUE(Contact(m_tClient, E_RESIDENT_CARBONUSROCKET, E_RESIDENT_BREAKABLE,
                        pRocket->GetResidentID(), pWhole->GetResidentID(),
                        pRocket->GetExplosionSphere(), pWhole->GetMainObjectID()));
    ExpectHalfTheExplosion(pRocket, pWhole->GetMainObjectID());
    EXPECT_EQ(pWhole->GetOwner(), 1) << "the rocket's team takes it over";

    pRocket = Explode(P3d(vPiece.x, 0.6f, vPiece.z - 3.0f));
    ASSERT_NE(pRocket, nullptr);
    EXPECT_TRUE(Contact(m_tClient, E_RESIDENT_CARBONUSROCKET, E_RESIDENT_BREAKABLE,
                        pRocket->GetResidentID(), pBroken->GetResidentID(),
                        pRocket->GetExplosionSphere(), uPiece));
    ExpectHalfTheExplosion(pRocket, uPiece);
    EXPECT_EQ(pBroken->GetPieceOwner(2), 1) << "the piece the explosion reached";
    EXPECT_NE(pBroken->GetPieceOwner(1), 1) << "not the others";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}
