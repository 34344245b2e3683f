// Every whole-program test runs on an X display of its own: a window that opens beside a played
// walk on its display takes the focus, the game pauses and the walk stalls. The display starts
// before the first test and goes with the process, also when CTest ends it at its timeout (the
// server's parent-death signal); listing the tests starts none.
#include "owndisplay.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace
{

class cOwnDisplayEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        std::string sDisplay;
        m_iServer = StartOwnXvfb(1280, 1024, sDisplay);
        // Without Xvfb the tests keep the display they were given, and say so once.
        if (m_iServer < 0)
        {
            std::fprintf(stderr, "tests_gamepc: no display of its own (Xvfb did not start)\n");
            return;
        }
        setenv("DISPLAY", (":" + sDisplay).c_str(), 1);
    }

    void TearDown() override
    {
        if (m_iServer < 0)
            return;
        kill(m_iServer, SIGTERM);
        waitpid(m_iServer, nullptr, 0);
        m_iServer = -1;
    }

private:
    pid_t m_iServer = -1;
};

::testing::Environment* const g_pOwnDisplay =
    ::testing::AddGlobalTestEnvironment(new cOwnDisplayEnvironment);

} // namespace
