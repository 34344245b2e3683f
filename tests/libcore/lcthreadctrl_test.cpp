// Worker-thread base: hooks, events and stopping.
#include <gtest/gtest.h>

#include <atomic>

#include "lcthreadctrl.h"
#include "windows.h"

namespace
{
class cCountingThread : public lcThreadCtrl
{
public:
    cCountingThread(bool bInit, int32_t iTicks) : m_bInit(bInit), m_iTicksWanted(iTicks) {}
    ~cCountingThread() override { Close(); }
    bool OnInit() override
    {
        m_iInitOrder = m_iStep++;
        return m_bInit;
    }
    // Declines after the wanted number of ticks; a negative number ticks until stopped.
    bool OnTick() override
    {
        ++m_iTicks;
        return m_iTicksWanted < 0 || m_iTicks < m_iTicksWanted;
    }
    bool OnExit() override
    {
        m_iExitOrder = m_iStep++;
        return true;
    }

    const bool m_bInit;
    const int32_t m_iTicksWanted;
    std::atomic<int32_t> m_iTicks{0};
    std::atomic<int32_t> m_iStep{0};
    std::atomic<int32_t> m_iInitOrder{-1};
    std::atomic<int32_t> m_iExitOrder{-1};
};

// Waits on the thread itself, not on a clock: the done event ends the wait.
bool WaitDone(const lcThreadCtrl& rThread)
{
    for (int32_t i = 0; i < 20000 && !rThread.IsDone(); ++i)
        Sleep(1);
    return rThread.IsDone();
}

TEST(lcThreadCtrl, TicksUntilTheHookDeclinesThenExits)
{
    cCountingThread tThread(true, 3);
    EXPECT_EQ(tThread.GetState(), lcThreadCtrl::k_STATE_STOPPED);
    ASSERT_TRUE(tThread.Start(1));
    EXPECT_EQ(tThread.GetState(), lcThreadCtrl::k_STATE_RUNNING);
    ASSERT_TRUE(WaitDone(tThread));
    EXPECT_TRUE(tThread.IsStarted());
    EXPECT_EQ(tThread.m_iTicks, 3);
    EXPECT_EQ(tThread.m_iInitOrder, 0);
    EXPECT_EQ(tThread.m_iExitOrder, 1);
    // A finished thread stays "running" until it is stopped or closed.
    EXPECT_EQ(tThread.GetState(), lcThreadCtrl::k_STATE_RUNNING);
    tThread.Stop(10);
    EXPECT_EQ(tThread.GetState(), lcThreadCtrl::k_STATE_STOPPED);
    EXPECT_FALSE(tThread.IsDone());     // the events are closed
    tThread.Stop(10);                   // twice is harmless
}

TEST(lcThreadCtrl, FailedInitSkipsTheTicksButStillExits)
{
    cCountingThread tThread(false, 3);
    ASSERT_TRUE(tThread.Start(0));
    ASSERT_TRUE(WaitDone(tThread));
    EXPECT_FALSE(tThread.IsStarted());
    EXPECT_EQ(tThread.m_iTicks, 0);
    EXPECT_EQ(tThread.m_iExitOrder, 1);
}

TEST(lcThreadCtrl, StopEndsAThreadThatWouldTickForEver)
{
    cCountingThread tThread(true, -1);
    ASSERT_TRUE(tThread.Start(1));
    for (int32_t i = 0; i < 20000 && tThread.m_iTicks == 0; ++i)
        Sleep(1);
    EXPECT_GT(tThread.m_iTicks, 0);
    tThread.Stop(10000);
    EXPECT_EQ(tThread.GetState(), lcThreadCtrl::k_STATE_STOPPED);
    EXPECT_EQ(tThread.m_iExitOrder, 1);     // the thread has ended: its exit hook ran
    int32_t iTicks = tThread.m_iTicks;
    Sleep(5);
    EXPECT_EQ(tThread.m_iTicks, iTicks);
}

TEST(lcThreadCtrl, DeletingAStartedThreadWaitsForIt)
{
    cCountingThread* pThread = new cCountingThread(true, -1);
    ASSERT_TRUE(pThread->Start(0));
    delete pThread;     // must neither crash nor leave the worker on a dead object
}
}
