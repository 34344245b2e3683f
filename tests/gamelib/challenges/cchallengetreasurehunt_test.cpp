/*
 * Runs treasure-hunt games on a small level and checks who scores a find, when the hunt ends and
 * what makes a level playable. Each test calls Start first, since it loads the level and sets
 * m_pRules, which the helpers and the tests read. Cars are then put on treasures by their index in
 * GetTreasures(), and the rules are queried straight after each placement, with no separate step
 * call. Two tests write their own level file before Start names it.
 */
#include "cchallengetreasurehunt.h"

#include "cclientchallengetreasurehunt.h"
#include "cresidentpickup.h"
#include "slevelinfo.h"
#include "modegamefixture.h"

namespace
{
// The sample level UKStairsSpecial: three treasures, a game area.
class cChallengeTreasureHuntTest : public cModeGameFixture<cClientChallengeTreasureHunt>
{
protected:
    void Start(uint32_t uPlayers, std::initializer_list<int32_t> aiTeams = {},
               const char* pLevel = "UKStairsSpecial.ini")
    {
        StartGame(E_RACESTYLE_TREASUREHUNT, pLevel, uPlayers, 1.0f, 1, aiTeams);
        // The cast yields null if the game started with other rules, so the assert stops here
        // before a helper can use the pointer. ASSERT_NE needs a function returning void, hence
        // the member instead of a return value.
        m_pRules = dynamic_cast<cChallengeTreasureHunt*>(Rules());
        ASSERT_NE(m_pRules, nullptr);
    }
    // uIndex counts within GetTreasures(), not resident IDs. The list keeps its taken entries, so
    // an index stays good for the whole game.
    P3d OnTreasure(uint32_t uIndex) const
    {
        return PositionOf(m_pRules->GetTreasures()[uIndex]) + P3d(0.0f, 1.0f, 0.0f);
    }
    bool IsTaken(uint32_t uIndex) const
    {
        return dynamic_cast<const cResidentPickUp*>(Resident(m_pRules->GetTreasures()[uIndex]))
            ->IsTaken();
    }

    cChallengeTreasureHunt* m_pRules = nullptr;
};
} // namespace

// Every find scores each member in play of the finder's team; the last find ends the game.
TEST_F(cChallengeTreasureHuntTest, FindsScoreTheWholeTeamAndTheLastTreasureEndsTheHunt)
{
    // Players 0 and 1 form team 0, and player 2 is alone in team 1.
    Start(3, {0, 0, 1});
    ASSERT_EQ(m_pRules->GetTreasures().GetSize(), 3u) << m_tCore.DescribeReports();
    lcStringAlloc sError;
    EXPECT_TRUE(m_pRules->CheckValidity(sError)) << sError.GetText();
    EXPECT_EQ(m_pRules->GetHitObjectsNumber(), 3u);

    PlaceCar(0, OnTreasure(1));
    EXPECT_TRUE(IsTaken(1));
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 1.0f);
    EXPECT_EQ(m_pRules->GetPlayerScore(1), 1.0f) << "the team-mate scores the find too";
    EXPECT_EQ(m_pRules->GetPlayerScore(2), 0.0f);
    EXPECT_EQ(m_pRules->GetHitObjectsNumber(), 2u);
    uint32_t uFirst = 0;
    // The second argument counts only treasures still to be found: with 1 taken, 0 gives treasure
    // 0 and 1 gives treasure 2.
    m_pRules->GetHitObject(uFirst, 0);
    EXPECT_EQ(uFirst, m_pRules->GetTreasures()[0]);
    uint32_t uSecond = 0;
    m_pRules->GetHitObject(uSecond, 1);
    EXPECT_EQ(uSecond, m_pRules->GetTreasures()[2]) << "the taken one is skipped";

    PlaceCar(0, OnTreasure(1));
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 1.0f) << "a taken treasure is gone";
    Park(0);
    PlaceCar(2, OnTreasure(0));
    EXPECT_EQ(m_pRules->GetPlayerScore(2), 1.0f);
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_STARTED);
    Park(2);
    PlaceCar(1, OnTreasure(2));
    EXPECT_EQ(m_pRules->GetTreasuresLeft(), 0u);
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    // Team 0 found treasures 1 and 2, one by each member, so both hold 2.0 against 1.0 for player
    // 2, who ranks second.
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 2.0f);
    EXPECT_EQ(m_pRules->GetPlayerScore(1), 2.0f);
    for (uint32_t u = 0; u < 3; ++u)
    {
        EXPECT_EQ(State(u), E_PLAYER_STATE_OUT) << u;
    }
    EXPECT_EQ(m_pRules->GetPlayerRank(0), 1u);
    EXPECT_EQ(m_pRules->GetPlayerRank(2), 2u);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();

    // A reset, partial too, shows every treasure again.
    m_pRules->Reset(true);
    EXPECT_FALSE(IsTaken(0));
    EXPECT_FALSE(IsTaken(1));
    EXPECT_EQ(m_pRules->GetHitObjectsNumber(), 3u);
}

// Two cars of different teams reaching one treasure in the same step: it counts once, for the
// first contact, and the count of treasures left does not wrap.
TEST_F(cChallengeTreasureHuntTest, ATreasureReachedByTwoCarsInOneStepCountsOnce)
{
    Start(2);
    PlaceCars({{0, OnTreasure(0)}, {1, OnTreasure(0) + P3d(0.5f, 0.0f, 0.0f)}});
    // The sum leaves open which car made contact first. It also shows that the two are not
    // team-mates, who would both score and make it 2.0.
    EXPECT_EQ(m_pRules->GetPlayerScore(0) + m_pRules->GetPlayerScore(1), 1.0f);
    // Counting the find twice would leave 1 here, and the two finds below would then take the
    // count past 0.
    EXPECT_EQ(m_pRules->GetTreasuresLeft(), 2u);
    ParkAll();
    PlaceCars({{0, OnTreasure(1)}, {1, OnTreasure(2)}});
    EXPECT_EQ(m_pRules->GetTreasuresLeft(), 0u);
    EXPECT_EQ(m_pRules->GetPlayerScore(0) + m_pRules->GetPlayerScore(1), 3.0f);
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
}

// A battle marker in a treasure-hunt level behaves as in every mode and is no treasure.
TEST_F(cChallengeTreasureHuntTest, ABattleMarkerIsNoTreasure)
{
    // Marker and treasure lie 60 units apart, so a car on the marker cannot touch the treasure as
    // well.
    WriteTestFile("Bin/Levels/Marked.ini",
                  "[Area]\nPosition=0,0,0\nDirectionAT=0,0,1\nDirectionUP=0,1,0\n"
                  "Filename=\"GameArea.ini\"\n"
                  "[M]\nPosition=30,0,0\nDirectionAT=0,0,1\nDirectionUP=0,1,0\n"
                  "Filename=\"DefiMarker.ini\"\n"
                  "[T]\nPosition=-30,0,0\nDirectionAT=0,0,1\nDirectionUP=0,1,0\n"
                  "Filename=\"Treasure.ini\"\n");
    Start(1, {}, "Marked.ini");
    ASSERT_EQ(m_pRules->GetTreasures().GetSize(), 1u);
    const cResidentPickUp* pMarker = nullptr;
    for (uint32_t uID = 1; uID < 256 && pMarker == nullptr; ++uID)
    {
        const cResidentPickUp* p = dynamic_cast<const cResidentPickUp*>(Resident(uID));
        // Treasures are cResidentPickUp objects too, so the class alone would not single out the
        // marker; the role does. The null test must come first because other residents fail the
        // cast.
        pMarker = p != nullptr && p->GetRole() == 2 ? p : nullptr;
    }
    ASSERT_NE(pMarker, nullptr);
    PlaceCar(0, P3d(30.0f, 1.0f, 0.0f));
    EXPECT_TRUE(pMarker->IsTaken()) << "the marker is taken as in every mode";
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 0.0f);
    EXPECT_EQ(m_pRules->GetTreasuresLeft(), 1u);
}

TEST_F(cChallengeTreasureHuntTest, ALevelWithoutTreasuresIsNotValid)
{
    WriteTestFile("Bin/Levels/Empty.ini",
                  "[Area]\nPosition=0,0,0\nDirectionAT=0,0,1\nDirectionUP=0,1,0\n"
                  "Filename=\"GameArea.ini\"\n");
    // Start still succeeds here: the lack of treasures shows up only when CheckValidity is asked,
    // which also fills in the message.
    Start(1, {}, "Empty.ini");
    lcStringAlloc sError;
    EXPECT_FALSE(m_pRules->CheckValidity(sError));
    EXPECT_STREQ(sError.GetText(), "Missing treasures");
}
