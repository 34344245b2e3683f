/*
 * Drives a force manager step by step and checks when a new force total goes out and what it is.
 * Forces are queued first, then each Step call reports whether it sent a total. The manager keeps
 * its state between calls, so every expected list continues from where the previous one stopped.
 */
#include "cforcemanager.h"

#include <gtest/gtest.h>

#include <vector>

#include "coreservices.h"

namespace
{
class cForceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { m_tForces.Init(); }
    void TearDown() override { m_tForces.Close(); }
    struct sStep
    {
        bool m_bSent;
        // Ignored when m_bSent is false, so those rows carry m_vZero as a filler.
        P3d m_vSentTotal; // checked when sent
    };
    // Each force step: whether the total went out, and which.
    void ExpectSteps(const std::vector<sStep>& aSteps)
    {
        for (size_t i = 0; i < aSteps.size(); ++i)
        {
            SCOPED_TRACE(i);
            const bool bSent = m_tForces.Step(nullptr, 0);
            EXPECT_EQ(bSent, aSteps[i].m_bSent);
            if (bSent)
            {
                EXPECT_EQ(m_tForces.GetTotal(), aSteps[i].m_vSentTotal);
            }
        }
    }

    cTestCoreServices m_tCore;
    cForceManager m_tForces;
    const P3d m_vF = P3d(1.0f, 2.0f, 3.0f);
    const P3d m_vZero = P3d(0.0f, 0.0f, 0.0f);
};
} // namespace

// A force of two steps acts during two steps: sent with it, kept, then sent without it.
TEST_F(cForceManagerTest, TimedForceActsForItsStepsAndIsSentOnChangesOnly)
{
    ExpectSteps({{false, m_vZero}});
    m_tForces.AddTimedForce(m_vF, 2, 7);
    // With two steps asked for, the first sends the force, the second changes nothing, and the
    // third sends zero to end it.
    ExpectSteps({{true, m_vF}, {false, m_vZero}, {true, m_vZero}, {false, m_vZero}});
}

TEST_F(cForceManagerTest, ASecondTimedForceOfTheSameObjectIsIgnoredWhileTheFirstRuns)
{
    m_tForces.AddTimedForce(m_vF, 3, 7);
    m_tForces.AddTimedForce(m_vF * 10.0f, 3, 7);
    EXPECT_EQ(m_tForces.GetTimedForceCount(), 1u);
    m_tForces.AddTimedForce(m_vF * 10.0f, 3, 8);
    EXPECT_EQ(m_tForces.GetTimedForceCount(), 2u) << "another object";
    // The sum is 1 + 10 = 11 times the force; had the repeat for object 7 counted, it would be 21.
    ExpectSteps({{true, m_vF * 11.0f}});
}

TEST_F(cForceManagerTest, AnImpulseIsSentOnceThenAZeroTotal)
{
    m_tForces.AddImpulse(m_vF);
    ExpectSteps({{true, m_vF}, {true, m_vZero}, {false, m_vZero}});
    m_tForces.AddEmitterForce(m_vF);
    ExpectSteps({{true, m_vF}, {false, m_vZero}}); // an emitter force stays
    m_tForces.AddImpulse(m_vF);
    // The impulse adds to the lasting emitter force for one step, then the total falls back to the
    // emitter force alone, not to zero.
    ExpectSteps({{true, m_vF * 2.0f}, {true, m_vF}});
    m_tForces.AddEmitterForce(m_vF * -1.0f);
    // Emitter forces add up, so the opposite one cancels the first; the drop to zero is itself a
    // change and is sent.
    ExpectSteps({{true, m_vZero}});
}

TEST_F(cForceManagerTest, ATimedForceOfOneStepIsReportedAndResetEmptiesTheList)
{
    m_tForces.AddTimedForce(m_vF, 1, 3);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "_uNumSimLoop > 1"))
        << m_tCore.DescribeReports();
    m_tForces.Reset();
    EXPECT_EQ(m_tForces.GetTimedForceCount(), 0u);
    // No step ran before the reset, yet a zero total still goes out, unlike the first step after
    // Init.
    ExpectSteps({{true, m_vZero}});
}
