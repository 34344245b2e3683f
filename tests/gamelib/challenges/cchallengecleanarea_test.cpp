#include "cchallengecleanarea.h"

#include "cclientchallengecleanarea.h"
#include "cengineodecollision.h"
#include "cresidentbreakable.h"
#include "cresidentprimitive.h"
#include "slevelinfo.h"
#include "modegamefixture.h"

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
        StartGame(E_RACESTYLE_CLEANAREA, "GerBalCleanTable.ini", uPlayers, 1.0f, 1, aiTeams);
        m_pRules = dynamic_cast<cChallengeCleanArea*>(Rules());
        ASSERT_NE(m_pRules, nullptr);
        ASSERT_EQ(m_pRules->GetPrimitives().GetSize(), 1u) << m_tCore.DescribeReports();
        ASSERT_EQ(m_pRules->GetBreakables().GetSize(), 2u);
        ASSERT_EQ(m_tClient.GetPrimitives().GetSize(), 1u);
        ASSERT_EQ(m_tClient.GetBreakables().GetSize(), 2u);
        ParkAll();
    }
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
