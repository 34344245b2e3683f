/*
 * Generates camera settings as text, writes them below the working directory and checks the play,
 * mirror and stand-by cameras that cCameraCar makes of them. The settings take effect when a
 * cCameraCar is constructed, so each test that needs them writes the file first. Some tests query
 * counts, factors and area limits directly; others pass an atom matrix and a car matrix to Update
 * and read back where the camera went. Error paths are observed through reports collected by the
 * test core, which are cleared before the step under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "ccameracar.h"
#include "coreservices.h"
#include "databanktestfiles.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "testtempdir.h"

namespace
{
// Section i starts at z = -5 - i, so cameras can be told apart: Cam0 at -5, Cam2 at -7. A count of
// 0 gives an empty string.
std::string Sections(int32_t iCount)
{
    std::string s;
    for (int32_t i = 0; i < iCount; ++i)
    {
        s += "[Cam" + std::to_string(i) + "]\nStartPoint=0,2," + std::to_string(-5 - i) +
             "\nLookAtPoint=0,1,3\nCoef=0.05\nYCoefUp=0.5\nYCoefDown=0.8\n";
    }
    return s;
}

class cCameraCarTest : public ::testing::Test
{
protected:
    // Call this before constructing the camera; an existing instance keeps the counts it was built
    // with.
    void WriteSettings(const std::string& sText)
    {
        std::filesystem::create_directories("Bin/Settings");
        WriteTestFile(cCameraCar::k_SETTINGS_FILE, sText);
    }
    // Declared before the core services, so it is constructed first and destroyed last.
    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
};
} // namespace

TEST_F(cCameraCarTest, SettingsCountCameras)
{
    struct sCase
    {
        // Negative means that no file is written, while 0 writes a file holding just a comment
        // line.
        int32_t m_iSections;
        uint32_t m_uPlay;
        const char* m_pReport; // null: none
    };
    const sCase aCases[] = {
        {10, 5, nullptr},
        {9, 4, "Number of cameras should be even"},
        {0, 0, "no camera settings"},
        {-1, 0, "no camera settings"}, // no file at all
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_iSections);
        m_tCore.ClearReports();
        // The previous case's file would otherwise still be there for the case that needs none.
        std::filesystem::remove(cCameraCar::k_SETTINGS_FILE);
        if (r.m_iSections >= 0)
        {
            WriteSettings(r.m_iSections == 0 ? std::string("// nothing\n") : Sections(r.m_iSections));
        }
        cCameraCar t;
        EXPECT_EQ(t.GetPlayCameraCount(), r.m_uPlay);
        EXPECT_EQ(t.GetMirrorCameraCount(), r.m_uPlay);
        if (r.m_pReport != nullptr)
        {
            // The table does not say which channel carries the message, so either one passes.
            EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, r.m_pReport) ||
                        m_tCore.HasReport(E_ERRORCHANNEL_TRACE, r.m_pReport))
                << m_tCore.DescribeReports();
        }
        else
        {
            EXPECT_EQ(m_tCore.GetReports().size(), 0u) << m_tCore.DescribeReports();
        }
        if (r.m_uPlay > 0)
        {
            EXPECT_STREQ(t.SetCamera(1, false).GetText(), "car camera mode : Cam1");
            // Mirror cameras follow the play cameras: with 10 sections they start at index 5, and
            // index 6 is tested.
            EXPECT_TRUE(t.IsMirrorCamera(r.m_uPlay + 1));
        }
    }
}

// Without settings the camera leaves its atom where it is.
TEST_F(cCameraCarTest, NoSettingsLeaveTheCameraStill)
{
    cCameraCar t;
    lgMatrix mAtom, mCar;
    mCar.SetPosition(P3d(5, 0, 5));
    mAtom.SetPosition(P3d(1, 2, 3));
    sCarCameraInput s;
    s.m_pAtomMatrix = &mAtom;
    s.m_pCarMatrix = &mCar;
    t.Update(s);
    EXPECT_EQ(mAtom.GetPosition(), P3d(1, 2, 3));
}

TEST_F(cCameraCarTest, SmoothingFactors)
{
    WriteSettings(Sections(10));
    cCameraCar t;
    t.SetCamera(1, false);
    // The expected values follow 0.05 * sin(pi / 60 * input) with the input held between 1 and 30:
    // 30 gives the full 0.05, 45 gives no more, and 0 counts as 1, about 0.0026.
    EXPECT_FLOAT_EQ(t.FollowFactor(30.0f), 0.05f);
    EXPECT_FLOAT_EQ(t.FollowFactor(45.0f), 0.05f);
    EXPECT_FLOAT_EQ(t.FollowFactor(0.0f), 0.05f * std::sin(lcMaths::k_PI / 60.0f));
    EXPECT_FLOAT_EQ(t.ChaseFactor(10.0f), 0.05f * 0.5f);
    EXPECT_FLOAT_EQ(t.ChaseFactor(0.0f), 0.05f * 0.7f * 0.05f);
}

TEST_F(cCameraCarTest, AreaKeepsTheCamera)
{
    WriteSettings(Sections(10));
    cCameraCar t;
    t.SetCameraArea(P3d(0, 0, 0), P3d(30, 0, 0), cCameraCar::E_AREA_SPHERE);
    const P3d vCamera(40, 0, 0);
    // The camera at 40 is pulled back to the sphere's radius of 30.
    EXPECT_NEAR(t.KeepInsideArea(vCamera, P3d(45, 0, 0), 3).x, 30.0f, 1e-4f);
    EXPECT_EQ(t.KeepInsideArea(vCamera, P3d(60, 0, 0), 3), vCamera); // car far outside
    EXPECT_EQ(t.KeepInsideArea(vCamera, P3d(45, 0, 0), 4), vCamera); // finished: free
    t.SetCameraArea(P3d(0, 0, 0), P3d(10, 10, 10), cCameraCar::E_AREA_BOX);
    // The box reaches 10 either side of its centre and each axis is clamped separately: 20 becomes
    // 10, 5 stays, -30 becomes -10.
    EXPECT_EQ(t.KeepInsideArea(P3d(20, 5, -30), P3d(1, 1, 1), 3), P3d(10, 5, -10));
    m_tCore.ClearReports();
    t.SetCameraArea(P3d(0, 0, 0), P3d(1, 1, 1), 7);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "Unmanaged camera area primitive type"));
    // After the unknown type the earlier box no longer applies, so the same point comes back
    // unchanged.
    EXPECT_EQ(t.KeepInsideArea(P3d(20, 5, -30), P3d(1, 1, 1), 3), P3d(20, 5, -30));
}

// The fixed camera sits at its start point in the car's frame and looks at its look-at point;
// the chase camera ends behind a car driving along +z.
TEST_F(cCameraCarTest, FixedAndChaseCameras)
{
    WriteSettings(Sections(10));
    cCameraCar t;
    t.SetCamera(0, false);
    lgMatrix mAtom, mCar;
    mCar.SetPosition(P3d(100, 0, 50));
    sCarCameraInput s;
    s.m_pAtomMatrix = &mAtom;
    s.m_pCarMatrix = &mCar;
    t.Update(s);
    // The atom's matrix is relative to the car: z is Cam0's -5, although the car stands at z = 50.
    EXPECT_NEAR(mAtom(3, 1), 2.0f, 1e-4f);
    EXPECT_NEAR(mAtom(3, 2), -5.0f, 1e-4f);
    // From (0,2,-5) to (0,1,3) the direction is (0,-1,8), whose normalised z is about 0.99.
    EXPECT_GT(mAtom(2, 2), 0.9f); // looking forward
    t.SetCamera(2, false);
    s.m_vVelocity = P3d(0, 0, 20);
    // 200 steps of 0.2 carry the car from z = 50 to 90, giving the smoothed camera time to settle;
    // it must then be below z = 85.
    for (int32_t i = 0; i < 200; ++i)
    {
        mCar.SetPosition(mCar.GetPosition() + P3d(0, 0, 0.2f));
        t.Update(s);
    }
    const P3d vWorld = t.GetWorldMatrix().GetPosition();
    EXPECT_LT(vWorld.z, mCar.GetPosition().z - 5.0f); // behind the car
    EXPECT_NEAR(vWorld.x, 100.0f, 0.5f);
    EXPECT_GT(vWorld.y, 1.0f);
}

TEST_F(cCameraCarTest, StandByNeedsEnabling)
{
    WriteSettings(Sections(10));
    cCameraCar t;
    m_tCore.ClearReports();
    // Ten sections use indices 0 to 9, so 10 is the first stand-by camera.
    t.SetCamera(10, false);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "Enable standby camera first"));
    t.EnableStandByCamera(0);
    EXPECT_STREQ(t.SetCamera(10, false).GetText(), "StandBy warming");
    EXPECT_STREQ(t.SetCamera(11, false).GetText(), "StandBy finish");
    m_tCore.ClearReports();
    // Index 12 is stand-by style 2, past the two available (10 and 11); the request is reported
    // and camera 11 stays current.
    t.SetCamera(12, false);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "uStandByStyle < m_NbStandByCameras"));
    EXPECT_EQ(t.GetCurrentCamera(), 11u);
}
