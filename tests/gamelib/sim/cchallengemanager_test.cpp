/*
 * Checks how the server's challenge manager answers calls made in the wrong order, and how it
 * keeps the race start time. Level loads, unloads and game starts go in as posted requests, while
 * the other steps call the manager directly. Both tests read the outcome back from the manager,
 * and the first also reads the reports collected by the fixture.
 */
#include "cchallengemanager.h"

#include "serversimfixture.h"

namespace
{
using cChallengeManagerTest = cServerSimFixture;
} // namespace

TEST_F(cChallengeManagerTest, WrongOrderCallsAreReportedAndLeaveOneChallengeOrNone)
{
    cChallengeManager* pManager = m_pServer->GetChallengeManager();
    struct sCase
    {
        const char* m_pName;
        std::function<void()> m_fnCall;
        const char* m_pReport; // an assertion or error containing it
        bool m_bChallengeAfter;
    };
    // The cases share one manager and must stay in this order, since each starts from what the one
    // before left. Style 9 leaves a challenge, so the level load after it reports "Destroy before
    // loading" and leaves its own, which the next create then replaces.
    const sCase aCases[] = {
        {"reset without a challenge", [&] { Post(NewRequest(sRequestGameReset(0))); },
         "Game reset asked without challenge", false},
        {"start without a challenge", [&] { Post(NewRequest(sRequestStartGame(1, 0))); },
         "Game Start asked without challenge", false},
        {"destroy without a challenge", [&] { pManager->DestroyChallenge(true); },
         "Load before destroying", false},
        {"the style after the last means no challenge", [&] { pManager->CreateChallenge(20); },
         nullptr, false},
        {"a style outside the table", [&] { pManager->CreateChallenge(21); },
         "unknown challenge type", false},
        {"downhill uses the race rules", [&] { pManager->CreateChallenge(9); }, nullptr, true},
        {"a second load destroys the first",
         [&] { Post(NewRequest(sRequestLevelObjectFile("FrBistroDayRace"))); },
         "Destroy before loading", true},
        {"a second create destroys the first", [&] { pManager->CreateChallenge(1); },
         "Destroy before creating", true},
        {"unload", [&] { Post(NewRequest(sRequestUnloadMap())); }, nullptr, false},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        // Without this, a report from an earlier case could satisfy the search below or spoil the
        // zero count.
        m_tCore.ClearReports();
        r.m_fnCall();
        if (r.m_pReport != nullptr)
        {
            EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, r.m_pReport) ||
                        m_tCore.HasReport(E_ERRORCHANNEL_ERROR, r.m_pReport))
                << m_tCore.DescribeReports();
        }
        else
        {
            EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
        }
        EXPECT_EQ(pManager->GetChallenge() != nullptr, r.m_bChallengeAfter);
    }
}

TEST_F(cChallengeManagerTest, StartTimeIsSetByTheFirstStartedPlayerAndClearedByARestart)
{
    cChallengeManager* pManager = m_pServer->GetChallengeManager();
    Post(NewRequest(sRequestLevelObjectFile("FrBistroDayRace")));
    // A negative start time means that no player has started yet.
    EXPECT_LT(pManager->GetStartTime(), 0.0);
    pManager->OnPlayerStarted(0);
    EXPECT_EQ(pManager->GetStartTime(), m_pEngines->GetTime());
    // Moves time on by 5 seconds before the second player starts, so a start time set again would
    // differ from the first by far more than the tolerance.
    m_tClock.m_dNow += 5.0;
    m_pEngines->ReadClock();
    pManager->OnPlayerStarted(1);
    // The fixture's clock moves a tenth of a millisecond per reading.
    EXPECT_NEAR(pManager->GetStartTime(), m_pEngines->GetTime() - 5.0, 1e-3) << "set once per start";
    pManager->ResetChallenge(0);
    EXPECT_LT(pManager->GetStartTime(), 0.0);
    Post(NewRequest(sRequestUnloadMap()));
}
