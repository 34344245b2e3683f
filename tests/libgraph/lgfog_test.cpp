/*
 * Reads two ini sections in turn into the same lgFog, the first within the limits and the second
 * beyond them, and checks the stored values and the assert reports.
 */
#include "lgfog.h"

#include <gtest/gtest.h>

#include <string>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "testinitext.h"

TEST(lgFog, KeysOverTheDefaultsAndOutOfRangeValuesAreReportedAndKept)
{
    cTestCoreServices sCore;
    // ZStart 1.0 and MinLocalViews 4 sit on their upper limits, which must pass without a report.
    lcIni* p = ParseIniObjectSection("Type=2\r\nDensity=0.5\r\nZStart=1.0\r\nMinLocalViews=4\r\n"
                                     "MinFarClip=300\r\nColor=200.9,100,5\r\n");
    ASSERT_NE(p, nullptr);
    lgFog s;
    s.ReadIni(*p);
    EXPECT_EQ(s.m_iType, 2);
    EXPECT_EQ(s.m_fDensity, 0.5f);
    EXPECT_EQ(s.m_fZDensity, 1.0f);
    EXPECT_EQ(s.m_fZStart, 1.0f);
    EXPECT_EQ(s.m_uMinLocalViews, 4u);
    EXPECT_EQ(s.m_fMinFarClip, 300.0f);
    EXPECT_EQ(s.m_aColor[0], 200);
    EXPECT_EQ(s.m_aColor[2], 5);
    EXPECT_EQ(s.m_aColor[3], 255);
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << sCore.DescribeReports();
    g_pIniManager->Release(p);
    // The same object is read again without a Type key, so the 2 from the first read must not
    // survive.
    p = ParseIniObjectSection("ZStart=1.5\r\nMinLocalViews=5\r\nColor=0,0,0\r\n");
    s.ReadIni(*p);
    EXPECT_TRUE(sCore.HasReport(E_ERRORCHANNEL_ASSERT, "ZStart ranges from 0 to 1"));
    EXPECT_TRUE(sCore.HasReport(E_ERRORCHANNEL_ASSERT, "MinLocalViews ranges from 1 to 4"));
    // Reported values are stored as read, not clamped to 1 and 4.
    EXPECT_EQ(s.m_fZStart, 1.5f);
    EXPECT_EQ(s.m_uMinLocalViews, 5u);
    EXPECT_EQ(s.m_iType, 0); // the defaults first
    g_pIniManager->Release(p);
}
