/*
 * Checks that lcIdManager counts ids up from 1 and takes a released id back only while more than
 * 100 of them wait.
 */
#include <gtest/gtest.h>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcidmanager.h"

TEST(lcIdManager, CountsUpAndReusesOnlyAfterMoreThan100Released)
{
    cTestCoreServices tServices;
    lcIdManager tIds;
    for (uint32_t u = 1; u <= 200; ++u)
    {
        ASSERT_EQ(tIds.GetID(), u);
    }
    for (uint32_t u = 1; u <= 100; ++u)
    {
        tIds.ReleaseID(u);
    }
    EXPECT_EQ(tIds.GetID(), 201u) << "exactly 100 waiting: a new id";
    // The 101st waiting id lets GetID return 150; that leaves 100, so the next call counts on to
    // 202.
    tIds.ReleaseID(150);
    EXPECT_EQ(tIds.GetReleasedCount(), 101u);
    EXPECT_EQ(tIds.GetID(), 150u) << "101 waiting: the newest released comes back";
    EXPECT_EQ(tIds.GetReleasedCount(), 100u);
    EXPECT_EQ(tIds.GetID(), 202u);
}

TEST(lcIdManager, IdsNeverHandedOutAreIgnoredAndResetRestarts)
{
    cTestCoreServices tServices;
    lcIdManager tIds;
    tIds.GetID();
    // Just 1 was handed out, so 5 and 2 must not join the waiting ids.
    tIds.ReleaseID(5);
    tIds.ReleaseID(2);
    EXPECT_EQ(tIds.GetReleasedCount(), 0u);
    tIds.ReleaseID(1);
    EXPECT_EQ(tIds.GetReleasedCount(), 1u);
    tIds.Reset();
    EXPECT_EQ(tIds.GetReleasedCount(), 0u);
    EXPECT_EQ(tIds.GetID(), 1u);
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_ERROR), 0);
}
