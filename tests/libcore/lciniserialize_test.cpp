/*
 * Checks lcIniSerialize, which lets one routine both write and read a record. Open chooses the
 * direction, true for reading, and the same Section, Int, Float and other calls then store the
 * variables or fill them. A written file has to be finished, by destroying its writer, before it
 * is opened for reading.
 */
#include <gtest/gtest.h>

#include "coreservices.h"
#include "lcglobals.h"
#include "lciniserialize.h"
#include "lcstring.h"
#include "p3d.h"
#include "testtempdir.h"

namespace
{
// A record that serializes itself with one routine for both directions.
struct sSettings
{
    int32_t m_iWidth = 0;
    float m_fGamma = 0.0f;
    P3d m_vPos;
    lcStringAlloc m_sName;
    double m_dTime = 0.0;
    int32_t m_iMissing = 5;

    void Serialize(lcIniSerialize& rIni)
    {
        rIni.Section("Graph");
        rIni.Int("Width", m_iWidth);
        rIni.Float("Gamma", m_fGamma);
        rIni.Vector3("Pos", m_vPos);
        rIni.String("Name", m_sName);
        rIni.Double("Time", m_dTime);
    }
};
} // namespace

TEST(lcIniSerialize, OneRoutineWritesAndReadsBack)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    sSettings sOut;
    sOut.m_iWidth = 1024;
    sOut.m_fGamma = 1.5f;
    sOut.m_vPos = P3d(1, 2, 3);
    sOut.m_sName.AssignText("Player1");
    sOut.m_dTime = 0.1;
    {
        lcIniSerialize tIni;
        ASSERT_TRUE(tIni.Open("Settings.ini", false));
        sOut.Serialize(tIni);
    }
    sSettings sIn;
    lcIniSerialize tIni;
    ASSERT_TRUE(tIni.Open("Settings.ini", true));
    sIn.Serialize(tIni);
    EXPECT_EQ(sIn.m_iWidth, 1024);
    EXPECT_EQ(sIn.m_fGamma, 1.5f);
    EXPECT_EQ(sIn.m_vPos, P3d(1, 2, 3));
    EXPECT_STREQ(sIn.m_sName.GetText(), "Player1");
    // Double passes through float: 0.1 returns as 0.1f widened to double, which is not the same
    // number.
    EXPECT_EQ(sIn.m_dTime, static_cast<double>(0.1f)) << "float precision, not the nearest double";
    EXPECT_NE(sIn.m_dTime, 0.1);
}

TEST(lcIniSerialize, MissingKeysLeaveOrDefault)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    {
        lcIniSerialize tIni;
        tIni.Open("Few.ini", false);
        tIni.Section("A");
        int32_t iOne = 1;
        tIni.Int("One", iOne);
    }
    lcIniSerialize tIni;
    ASSERT_TRUE(tIni.Open("Few.ini", true));
    ASSERT_TRUE(tIni.Section("A"));
    int32_t iValue = 42;
    // Int leaves the variable at 42 and returns false when the key is missing; IntDefault stores 7
    // and returns true.
    EXPECT_FALSE(tIni.Int("Two", iValue));
    EXPECT_EQ(iValue, 42);
    EXPECT_TRUE(tIni.IntDefault("Two", iValue, 7));
    EXPECT_EQ(iValue, 7);
    float fValue = 3.0f;
    // The key exists, so 9.0 is not used, and the integer text 1 reads as a float.
    EXPECT_TRUE(tIni.FloatDefault("One", fValue, 9.0f));
    EXPECT_EQ(fValue, 1.0f);
    EXPECT_FALSE(tIni.Section("B"));
    EXPECT_FALSE(tIni.Open("Absent.ini", true));
    EXPECT_TRUE(tServices.GetReports().empty());
}
