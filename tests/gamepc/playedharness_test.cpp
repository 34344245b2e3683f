// The played harness turns the program's ERROR and ASSERT reports into test failures, unless the
// test names them.
#include "playedharness.h"

#include "velkorgamepc.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "lcglobals.h"
#include "testtempdir.h"
#include "windows.h"

namespace
{
// A run that reports one error and one assertion at its third frame, then quits.
void ReportAndQuit(cVelkorGamePC&, uint32_t uFrame, void*)
{
    if (uFrame != 3)
        return;
    LC_ERROR("harness probe error %d", 1);
    LC_ASSERT(uFrame == 0, "harness probe assert");
    PostQuitMessage(0);
}

// At namespace scope: EXPECT_NONFATAL_FAILURE reaches no local variable.
played::sReports g_tReports;
sRunHooks g_tHooks;
} // namespace

TEST(PlayedHarness, UnexpectedReportsFailTheRunExpectedOnesDoNot)
{
    cTestTempDir tDir;
    played::PrepareRun(tDir.GetPath() / "user");
    g_tHooks.m_pfnFrame = ReportAndQuit;
    g_tReports = played::sReports();
    g_tReports.m_aExpected = {"harness probe assert"};
    EXPECT_NONFATAL_FAILURE(played::RunAlone("", g_tHooks, &g_tReports),
                            "playedharness_test.cpp: harness probe error 1");
    EXPECT_EQ(played::UnexpectedReports(g_tReports).find("ASSERT"), std::string::npos)
        << "the assertion was named";

    g_tReports = played::sReports();
    g_tReports.m_aExpected = {"harness probe error", "harness probe assert"};
    EXPECT_EQ(played::RunAlone("", g_tHooks, &g_tReports), 0);
    EXPECT_EQ(g_tReports.m_aErrors.size(), 1u) << "the run reported, and was not failed for it";
    EXPECT_EQ(g_tReports.m_aAsserts.size(), 1u);
}
