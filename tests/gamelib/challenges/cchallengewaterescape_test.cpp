#include "cchallengewaterescape.h"

#include "cclientchallengemanager.h"
#include "cclientchallengewaterescape.h"
#include "slevelinfo.h"
#include "modegamefixture.h"

namespace
{
// The sample level GER_Remp_Escape: water 60 units deep below the start at y -20, rising from
// 0.2 to 1.5 units a second; a game area 120 high around the origin; the start at y 0.5.
class cChallengeWaterEscapeTest : public cModeGameFixture<cClientChallengeWaterEscape>
{
protected:
    void Start(uint32_t uPlayers, int32_t iDifficulty = 3)
    {
        m_pEngines->GetDataBank()->m_sWorldSettings.m_vStartPosition0 = P3d(-6.0f, 0.5f, -10.0f);
        m_pEngines->GetDataBank()->SetLoopDelays(0.01, 0.01);
        Params().m_sRaceParams.m_iDifficulty = iDifficulty;
        StartGame(E_RACESTYLE_WATERESCAPE, "GER_Remp_Escape.ini", uPlayers, 1.0f);
        m_pRules = dynamic_cast<cChallengeWaterEscape*>(Rules());
        ASSERT_NE(m_pRules, nullptr);
        ASSERT_NE(m_pRules->GetWaterID(), 0u) << m_tCore.DescribeReports();
    }
    // The client challenge of the client simulation, which sees every order of the game.
    cClientChallengeWaterEscape* Client() const
    {
        return dynamic_cast<cClientChallengeWaterEscape*>(
            m_pLooper->GetClientSim()->GetChallengeManager()->GetChallenge());
    }
    float WaterHeight() const { return PositionOf(m_pRules->GetWaterID()).y; }
    void SetWaterHeight(float fY)
    {
        lgMatrix m = Resident(m_pRules->GetWaterID())->GetMatrix();
        m.SetPosition(P3d(0.0f, fY, 0.0f));
        SendPlace(m_pRules->GetWaterID(), m);
    }

    cChallengeWaterEscape* m_pRules = nullptr;
};
} // namespace

// One car climbs out, one drowns though it stands higher than one still in play would, the last
// is finished by the end delay that the escape started.
TEST_F(cChallengeWaterEscapeTest, AnEscapeRanksFirstAndADrownedCarBehindThoseStillInPlay)
{
    Start(3);
    lcStringAlloc sError;
    EXPECT_TRUE(m_pRules->CheckValidity(sError)) << sError.GetText();
    EXPECT_EQ(m_pRules->GetRange(), 60.0f);
    ASSERT_EQ(State(0), E_PLAYER_STATE_PLAYING);
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_STARTED);

    PlaceCars({{0, P3d(0.0f, 30.0f, 0.0f)}, {1, P3d(10.0f, 3.0f, 0.0f)},
               {2, P3d(20.0f, 20.0f, 0.0f)}});
    EXPECT_EQ(State(0), E_PLAYER_STATE_PLAYING) << "the water is far below";
    PlaceCar(0, P3d(0.0f, 70.0f, 0.0f));
    EXPECT_TRUE(m_pRules->HasEscaped(0));
    EXPECT_EQ(State(0), E_PLAYER_STATE_OUT);
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_RUNNING) << "the first escape";
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 60.0f);
    EXPECT_EQ(m_pRules->GetPlayerRank(0), 1u);

    // The water comes up to 21: a car exactly 1.0 below the surface has drowned.
    SetWaterHeight(21.0f);
    Step();
    EXPECT_EQ(State(2), E_PLAYER_STATE_OUT);
    EXPECT_EQ(State(1), E_PLAYER_STATE_OUT) << "far below the surface";
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED) << "nobody is left";
    EXPECT_EQ(m_pRules->GetPlayerRank(0), 1u);
    // Both drowned in one step; their heights count the water's, so they are level.
    EXPECT_NEAR(m_pRules->GetPlayerScore(1), 20.5f, 1e-4);
    EXPECT_NEAR(m_pRules->GetPlayerScore(2), 20.5f, 1e-4);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

TEST_F(cChallengeWaterEscapeTest, ADrownedCarRanksBehindACarStillInPlayStandingLower)
{
    Start(2);
    PlaceCars({{0, P3d(0.0f, 10.0f, 0.0f)}, {1, P3d(10.0f, 5.0f, 0.0f)}});
    SetWaterHeight(10.5f);
    PlaceCar(1, P3d(10.0f, 12.0f, 0.0f));
    PlaceCar(0, P3d(0.0f, 9.5f, 0.0f));
    EXPECT_EQ(State(0), E_PLAYER_STATE_OUT);
    EXPECT_EQ(State(1), E_PLAYER_STATE_PLAYING);
    EXPECT_EQ(m_pRules->GetPlayerRank(1), 1u);
    EXPECT_EQ(m_pRules->GetPlayerRank(0), 2u);
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_STARTED) << "nobody escaped yet";
    // The end delay counts from the running phase only: still going a minute later.
    Advance(70.0);
    Step();
    EXPECT_EQ(State(1), E_PLAYER_STATE_PLAYING);
    PlaceCar(1, P3d(300.0f, 12.0f, 0.0f));
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    EXPECT_EQ(m_pRules->GetPlayerRank(1), 1u);
}

// After the go the water rises after every step towards the range above where it stood, from
// its start speed, accelerating up to its maximum speed, both scaled down by the difficulty.
TEST_F(cChallengeWaterEscapeTest, AtEasyTheWaterRisesToAQuarterOfItsMaximumSpeedAndStops)
{
    Start(1, 1);
    cClientChallengeWaterEscape* pClient = Client();
    ASSERT_NE(pClient, nullptr);
    ASSERT_EQ(pClient->GetWaterID(), m_pRules->GetWaterID());
    EXPECT_NEAR(pClient->GetTargetHeight(), -20.0f + 60.0f, 1e-4);
    const float y0 = WaterHeight();
    pClient->PostUpdate(false);
    EXPECT_NEAR(WaterHeight() - y0, 0.2f * 0.01f, 1e-5) << "the start speed";
    for (uint32_t u = 0; u < 1000; ++u)
    {
        pClient->PostUpdate(false);
    }
    EXPECT_NEAR(pClient->GetSpeed(), 0.2f + 0.01f * 0.25f * 10.0f, 1e-4);
    for (uint32_t u = 0; u < 20000; ++u)
    {
        pClient->PostUpdate(false);
    }
    EXPECT_NEAR(pClient->GetSpeed(), 1.5f * 0.25f, 1e-4) << "capped at a quarter";
    EXPECT_NEAR(WaterHeight(), 40.0f, 0.01f) << "stopped at its target";
    EXPECT_EQ(pClient->HeightScore(P3d(0.0f, 100.0f, 0.0f)), 60u) << "capped by the range";
    EXPECT_EQ(pClient->HeightScore(P3d(0.0f, 7.9f, 0.0f)), 7u);
    EXPECT_EQ(pClient->HeightScore(P3d(0.0f, -7.9f, 0.0f)), 0u);
}

TEST_F(cChallengeWaterEscapeTest, AtHardTheWaterAcceleratesAtItsFullRate)
{
    Start(1, 3);
    cClientChallengeWaterEscape* pClient = Client();
    ASSERT_NE(pClient, nullptr);
    for (uint32_t u = 0; u < 1001; ++u)
    {
        pClient->PostUpdate(false);
    }
    EXPECT_NEAR(pClient->GetSpeed(), 0.2f + 0.01f * 10.0f, 1e-3);
}

TEST_F(cChallengeWaterEscapeTest, ALevelWithoutWaterIsNotValid)
{
    WriteTestFile("Bin/Levels/Dry.ini", "[Area]\nPosition=0,0,0\nDirectionAT=0,0,1\n"
                                        "DirectionUP=0,1,0\nFilename=\"GameArea.ini\"\n");
    StartGame(E_RACESTYLE_WATERESCAPE, "Dry.ini", 1, 1.0f);
    lcStringAlloc sError;
    EXPECT_FALSE(Rules()->CheckValidity(sError));
    EXPECT_STREQ(sError.GetText(), "Missing water");
}

// A racing player's displayed score is his height above the level's first start position, the
// height the server ranks by, within the range; the water's start lies 20.5 lower.
TEST_F(cChallengeWaterEscapeTest, TheDisplayedScoreIsTheHeightAboveTheFirstStartPosition)
{
    Start(2);
    const float fStart = 0.5f;
    ASSERT_LT(WaterHeight() + 1.0f, fStart);
    const struct
    {
        float m_fY;
        int32_t m_iScore;
    } aCases[] = {
        {fStart + 30.5f, 30}, {fStart + 2.9f, 2}, {fStart + 59.0f, 59}, {fStart - 10.0f, 0}};
    uint32_t uChecked = 0;
    for (const auto& r : aCases)
    {
        PlaceCar(0, P3d(0.0f, r.m_fY, 0.0f));
        if (State(0) != E_PLAYER_STATE_PLAYING)
            continue;
        sRaceRecord sRecord;
        Client()->FillPlayerLayout(0, sRecord);
        EXPECT_EQ(sRecord.m_iScore, r.m_iScore) << r.m_fY;
        EXPECT_TRUE(sRecord.m_bTargetReached) << "the score row shows";
        ++uChecked;
    }
    EXPECT_EQ(uChecked, 4u) << "every height is above the water and below the escape";
    sRaceRecord sRecord;
    sRecord.m_iScore = 7;
    Client()->FillPlayerLayout(1, sRecord);
    EXPECT_NE(sRecord.m_iScore, 7) << "player 1 races too";
}
