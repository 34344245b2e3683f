#include "cchallengeslipperyslope.h"
#include <cmath>
#include <vector>

#include "cclientchallengeslipperyslope.h"
#include "databanktestfiles.h"
#include "lcmaths.h"
#include "modefixture.h"
#include "slevelinfo.h"

namespace
{
class cChallengeSlipperySlopeTest : public cModeFixture
{
protected:
    void Start(uint32_t uPlayers, float fCap)
    {
        StartMode(E_RACESTYLE_SLIPPERYSLOPE, "USToySlipery.ini", uPlayers, fCap);
        m_pSlope = dynamic_cast<cChallengeSlipperySlope*>(Server());
        m_pClient = dynamic_cast<cClientChallengeSlipperySlope*>(Client());
        ASSERT_NE(m_pSlope, nullptr);
        ASSERT_NE(m_pClient, nullptr);
        lcStringAlloc sError;
        ASSERT_TRUE(m_pSlope->CheckValidity(sError)) << sError.GetText();
        EXPECT_EQ(m_pClient->GetFinishArea(), m_pSlope->GetFinishArea());
    }

    const cResident* Resident(uint32_t uID) const
    {
        return m_pLooper->GetWorldAccess()->GetResident(uID);
    }

    cChallengeSlipperySlope* m_pSlope = nullptr;
    cClientChallengeSlipperySlope* m_pClient = nullptr;
};
} // namespace

// The launcher drops at its interval up to its greatest number; a player reaching the finish
// area is out with his time and starts the end delay; those who never arrive score the cap.
TEST_F(cChallengeSlipperySlopeTest, ArrivalsRankByTimeAndTheOthersScoreTheCap)
{
    Start(3, 60.0f);
    sChallengeScoring sScoring;
    m_pSlope->GetScoring(sScoring);
    EXPECT_EQ(sScoring.m_aiValues[8], 10) << "min(60 s / 2 s, 10)";
    Advance(1.0);
    EXPECT_EQ(m_pSlope->GetDropped().GetSize(), 0u);
    Advance(1.5);
    ASSERT_EQ(m_pSlope->GetDropped().GetSize(), 1u);
    const P3d vLauncher(0.0f, 40.0f, 200.0f);
    const P3d vDrop = PositionOf(m_pSlope->GetDropped()[0].m_uID);
    EXPECT_EQ(vDrop.y, vLauncher.y);
    EXPECT_LE(std::fabs(vDrop.x), 50.0f) << "within half the launching range";
    for (uint32_t u = 0; u < 12; ++u)
    {
        Advance(2.0);
    }
    EXPECT_EQ(m_pSlope->GetDropped().GetSize(), 10u) << "at most ten at once";

    const double tStart = m_pServer->GetChallengeManager()->GetStartTime();
    Advance(5.0);
    PlaceCar(1, PositionOf(m_pSlope->GetFinishArea()));
    Advance(0.1);
    EXPECT_EQ(State(1), E_PLAYER_STATE_OUT);
    EXPECT_NEAR(m_pSlope->GetPlayerScore(1), m_pEngines->GetTime() - tStart, 0.01);
    EXPECT_EQ(m_pSlope->GetStatus(), E_CHALLENGE_STATUS_RUNNING) << "the end delay runs";
    Advance(2.0);
    PlaceCar(2, PositionOf(m_pSlope->GetFinishArea()));
    Advance(0.1);
    EXPECT_EQ(State(2), E_PLAYER_STATE_OUT);

    Advance(30.0);
    Park(0);
    EXPECT_EQ(m_pSlope->GetStatus(), E_CHALLENGE_STATUS_FINISHED) << "the cap";
    EXPECT_EQ(m_pSlope->GetPlayerScore(0), 60.0f);
    EXPECT_EQ(m_pSlope->GetPlayerRank(1), 1u);
    EXPECT_EQ(m_pSlope->GetPlayerRank(2), 2u);
    EXPECT_EQ(m_pSlope->GetPlayerRank(0), 3u);
    ExpectNoReports();
}

// A dropped object that left the game area is free, and the next drop of its launchable puts it
// back at the launcher instead of making a new one.
TEST_F(cChallengeSlipperySlopeTest, AFreeObjectIsReusedByTheNextDrop)
{
    Start(1, 120.0f);
    Advance(2.5);
    ASSERT_EQ(m_pSlope->GetDropped().GetSize(), 1u);
    const uint32_t uObject = m_pSlope->GetDropped()[0].m_uID;
    SendPlace(uObject, P3d(0.0f, 0.0f, 900.0f));
    Advance(0.1);
    EXPECT_GE(m_pSlope->GetDropped()[0].m_tFreeSince, 0.0) << "out of the area: free";
    Advance(2.0);
    ASSERT_EQ(m_pSlope->GetDropped().GetSize(), 1u) << "reused, not a new one";
    EXPECT_EQ(m_pSlope->GetDropped()[0].m_uID, uObject);
    EXPECT_LT(m_pSlope->GetDropped()[0].m_tFreeSince, 0.0) << "in play again";
    EXPECT_EQ(PositionOf(uObject).y, 40.0f) << "back at the launcher";
    ExpectNoReports();
}

// A launcher whose descriptor names no launchable drops nothing all game long and draws no
// random number for it: the shared sequence is where it was.
TEST_F(cChallengeSlipperySlopeTest, ALauncherWithoutLaunchablesDropsNothing)
{
    WriteTestFile("Bin/Descriptors/SlopeLauncher.ini",
                  "[SlopeLauncher]\nObjectType=launcher\nLaunchPower=0\nInterval=2.0\n"
                  "LaunchingRange=100\nMaxLaunched=10\nNumLaunchables=0\n");
    Start(2, 60.0f);
    lcSrand(7);
    const int32_t iFirstDraw = lcRand();
    lcSrand(7);
    Advance(20.0);
    EXPECT_EQ(m_pSlope->GetDropped().GetSize(), 0u);
    EXPECT_EQ(lcRand(), iFirstDraw) << "no draw was made";
    EXPECT_EQ(State(0), E_PLAYER_STATE_PLAYING) << "the game goes on";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 1) << "the reader's, of the count 0";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// With two launchers the dropped objects count launcher by launcher, each in its dropping
// order, however their drops interleave in time.
TEST_F(cChallengeSlipperySlopeTest, HitObjectsCountLauncherByLauncher)
{
    WriteTestFile("Bin/Descriptors/FastLauncher.ini",
                  "[FastLauncher]\nObjectType=launcher\nLaunchPower=0\nInterval=0.5\n"
                  "LaunchingRange=100\nMaxLaunched=10\nNumLaunchables=1\n"
                  "Launchable_1=\"Drum.ini\"\n");
    WriteTestFile("Bin/Levels/USToySlipery.ini",
                  ReadTestFile("Bin/Levels/USToySlipery.ini") +
                      "\n[Launcher2]\nPosition=30,40,200\nDirectionAT=0,0,1\nDirectionUP=0,1,0\n"
                      "Filename=\"FastLauncher.ini\"\n");
    Start(1, 120.0f);
    for (int32_t i = 0; i < 4; ++i)
    {
        Advance(0.5);
    }
    const lcArray<cChallengeSlipperySlope::sDropped>& rDropped = m_pSlope->GetDropped();
    ASSERT_EQ(m_pSlope->GetHitObjectsNumber(), 5u) << "four fast drops and one slow";
    std::vector<uint32_t> aeExpected;
    for (uint32_t l = 0; l < 2; ++l)
    {
        for (uint32_t u = 0; u < rDropped.GetSize(); ++u)
        {
            if (rDropped[u].m_uLauncher == l)
            {
                aeExpected.push_back(rDropped[u].m_uID);
            }
        }
    }
    ASSERT_EQ(aeExpected.size(), 5u);
    ASSERT_NE(rDropped[0].m_uLauncher, 0u) << "the fast launcher dropped first";
    for (uint32_t n = 0; n < 5; ++n)
    {
        uint32_t uOut = 0;
        EXPECT_EQ(m_pSlope->GetHitObject(uOut, n), aeExpected[n]) << n;
    }
    ExpectNoReports();
}

// Removing a launcher (the editor's way) takes its record away: the scoring no longer counts
// its drops, the launcher after it drops under its own launchables' names, and removing the
// last one leaves the challenge without a launcher.
TEST_F(cChallengeSlipperySlopeTest, ARemovedLauncherNoLongerCountsOrDrops)
{
    WriteTestFile("Bin/Descriptors/FastLauncher.ini",
                  "[FastLauncher]\nObjectType=launcher\nLaunchPower=0\nInterval=0.5\n"
                  "LaunchingRange=100\nMaxLaunched=4\nNumLaunchables=1\n"
                  "Launchable_1=\"Drum.ini\"\n");
    WriteTestFile("Bin/Levels/USToySlipery.ini",
                  ReadTestFile("Bin/Levels/USToySlipery.ini") +
                      "\n[Launcher2]\nPosition=30,40,200\nDirectionAT=0,0,1\nDirectionUP=0,1,0\n"
                      "Filename=\"FastLauncher.ini\"\n");
    Start(1, 120.0f);
    ASSERT_EQ(m_pSlope->GetLaunchers().GetSize(), 2u);
    sChallengeScoring sScoring;
    m_pSlope->GetScoring(sScoring);
    ASSERT_EQ(sScoring.m_aiValues[8], 14) << "10 slow and 4 fast";

    const uint32_t uSlow = m_pSlope->GetLaunchers()[0].m_uID;
    const uint32_t uFast = m_pSlope->GetLaunchers()[1].m_uID;
    EXPECT_TRUE(m_pSlope->RemoveObject(uSlow));
    EXPECT_EQ(Resident(uSlow), nullptr) << "the launcher resident is destroyed";
    ASSERT_EQ(m_pSlope->GetLaunchers().GetSize(), 1u);
    EXPECT_EQ(m_pSlope->GetLaunchers()[0].m_uID, uFast);
    m_pSlope->GetScoring(sScoring);
    EXPECT_EQ(sScoring.m_aiValues[8], 4) << "only the fast launcher counts";
    lcStringAlloc sError;
    EXPECT_TRUE(m_pSlope->CheckValidity(sError)) << sError.GetText();

    for (int32_t i = 0; i < 6; ++i)
    {
        Advance(0.5);
    }
    const lcArray<cChallengeSlipperySlope::sDropped>& rDropped = m_pSlope->GetDropped();
    ASSERT_EQ(rDropped.GetSize(), 4u) << "the fast launcher alone, up to its greatest number";
    for (uint32_t u = 0; u < rDropped.GetSize(); ++u)
    {
        EXPECT_EQ(rDropped[u].m_uLauncher, 0u);
        ASSERT_NE(Resident(rDropped[u].m_uID), nullptr);
        EXPECT_STREQ(Resident(rDropped[u].m_uID)->GetName().GetText(), "0")
            << "its launchable is now the first";
    }
    ExpectNoReports();

    // Removing a launcher that has drops in play is reported and done all the same.
    EXPECT_TRUE(m_pSlope->RemoveObject(uFast));
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 1) << m_tCore.DescribeReports();
    EXPECT_EQ(m_pSlope->GetLaunchers().GetSize(), 0u);
    EXPECT_EQ(m_pSlope->GetHitObjectsNumber(), 0u);
    EXPECT_FALSE(m_pSlope->CheckValidity(sError));
    EXPECT_STREQ(sError.GetText(), "Missing launcher");
    Advance(2.0);
    EXPECT_EQ(m_pSlope->GetHitObjectsNumber(), 0u) << "nothing drops any more";
}
