/*
 * Follows animation tracks from text on disk to the frame a caller gets. Tests write an .lda file,
 * AddAnimation loads it by name and returns an id, Evaluate fills a frame for a time, and
 * ReleaseAnimation gives the id up. Frame builders have to be registered before a track loads,
 * because a track whose type has none is refused. The manager shares one animation among users of
 * a name, so a test must release it fully before the same name is loaded afresh.
 */
#include "lganimation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "coreservices.h"
#include "lganimmanager.h"
#include "lglightanimframe.h"
#include "lgmaterialanimframe.h"
#include "lgobjectanimframe.h"
#include "testtempdir.h"

namespace
{
// Tracks written under GFX/Anims/ of a temporary folder, a manager with the three frame kinds.
class lgAnimationTest : public ::testing::Test
{
protected:
    lgAnimationTest()
    {
        // The type in a track is matched without regard to case: the Glow track says "material"
        // and still finds this builder.
        m_sManager.RegisterFrameBuilder("MATERIAL", &lgMaterialAnimFrame::Build);
        m_sManager.RegisterFrameBuilder("OBJECT", &lgObjectAnimFrame::Build);
        m_sManager.RegisterFrameBuilder("LIGHT", &lgLightAnimFrame::Build);
    }
    static void WriteLda(const char* pName, const std::string& sText)
    {
        const std::filesystem::path sPath = std::string("GFX/Anims/") + pName + ".lda";
        // A name may hold a subfolder, as Materials/Glow does, so the parent path is created and
        // not just GFX/Anims.
        std::filesystem::create_directories(sPath.parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the manager opens the file.
        std::ofstream(sPath) << sText;
    }
    // An OBJECT track moving along x: key frames at the times, x = 10 x their index.
    static std::string MovingTrack(double tTotal, std::initializer_list<double> aTimes,
                                   int iDontInterpolate = 0)
    {
        // The frame count is taken from the list, so it matches the sections written below.
        // MovingTrack(2.0, {0.0, 1.0}) gives KeyFrame0 at x = 0 and KeyFrame1 at x = 10.
        // std::to_string keeps six decimals, enough for the times used here.
        std::string s = "[General]\nNbFrames = " + std::to_string(aTimes.size()) +
                        "\nTotalTime = " + std::to_string(tTotal) +
                        "\nDontInterpolate = " + std::to_string(iDontInterpolate) +
                        "\nType = OBJECT\n";
        int i = 0;
        for (double t : aTimes)
        {
            s += "[KeyFrame" + std::to_string(i) + "]\nTime = " + std::to_string(t) +
                 "\nT = " + std::to_string(10 * i) + ",0,0\n";
            ++i;
        }
        return s;
    }
    float XAt(uint32_t uId, double tTime)
    {
        // A new frame for each call keeps an earlier result from being mistaken for this one. Row
        // 3 of the transform holds the translation, with x in column 0.
        lgObjectAnimFrame sFrame;
        m_sManager.Evaluate(uId, tTime, &sFrame);
        return sFrame.m_mTransform(3, 0);
    }

    // The manager is declared last and so destroyed first, while the core services can still take
    // its reports.
    cTestTempDir m_sTemp;
    cTestCoreServices m_sCore;
    lgAnimManager m_sManager;
};
} // namespace

TEST_F(lgAnimationTest, ObjectTracksInterpolateLoopAndWrap)
{
    WriteLda("Move", MovingTrack(2.0, {0.0, 1.0}));
    WriteLda("Step", MovingTrack(2.0, {0.0, 1.0}, 1));
    WriteLda("Flat", MovingTrack(0.0, {0.0, 1.0}));
    WriteLda("Late", MovingTrack(2.0, {0.5, 1.0}));
    WriteLda("Three", MovingTrack(3.0, {0.0, 1.0, 2.0}));
    struct sRow
    {
        const char* m_pTrack;
        double m_tTime;
        float m_fX;
    };
    // Times wrap at the total: Move at 5.5 is read at 1.5, and at 1000.25 it is read at 0.25,
    // giving 2.5. Three at 2.5 is halfway from key 2 (x = 20) back to key 0, giving 10. Late at
    // 0.75 is halfway between its keys at 0.5 and 1.0, giving 5. Step holds the key before the
    // time instead of blending.
    const sRow aRows[] = {
        {"Move", 0.0, 0.0f},
        {"Move", 0.5, 5.0f},
        {"Move", 1.0, 10.0f},
        {"Move", 1.5, 5.0f}, // after the last key: back toward key 0
        {"Move", 2.0, 0.0f},
        {"Move", 2.5, 5.0f},
        {"Move", 5.5, 5.0f},
        {"Move", 1000.25, 2.5f},
        {"Step", 0.5, 0.0f},
        {"Step", 1.5, 10.0f},
        {"Step", 0.99, 0.0f},
        {"Three", 1.5, 15.0f},
        {"Three", 2.5, 10.0f},
        {"Three", 2.0, 20.0f},
        // A track without length holds key frame 0.
        {"Flat", 0.0, 0.0f},
        {"Flat", 0.7, 0.0f},
        {"Flat", 3.0, 0.0f},
        // Before the first key the ratio clamps: key frame 0.
        {"Late", 0.25, 0.0f},
        {"Late", 0.75, 5.0f},
        {"Late", 1.5, 5.0f},
    };
    for (const sRow& r : aRows)
    {
        SCOPED_TRACE(testing::Message() << r.m_pTrack << " at " << r.m_tTime);
        // The release at the end of the row drops the only reference, so each row loads its track
        // again; Flat has three rows and therefore reports three times.
        const uint32_t uId = m_sManager.AddAnimation(lcStringAlloc(r.m_pTrack));
        EXPECT_NEAR(XAt(uId, r.m_tTime), r.m_fX, 1e-4f);
        m_sManager.ReleaseAnimation(uId);
    }
    EXPECT_TRUE(
        m_sCore.HasReport(E_ERRORCHANNEL_ERROR, "Flat : Anim total time = 0 not supported"));
    // Once per loading of "Flat", nothing else, and never an assertion.
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ERROR), 3) << m_sCore.DescribeReports();
    EXPECT_EQ(m_sCore.GetReports().size(), 3u) << m_sCore.DescribeReports();
    EXPECT_EQ(m_sCore.GetReports()[0].m_sExpression, "m_tTotalTime>0.f");
}

TEST_F(lgAnimationTest, EqualTimesGiveEqualFramesAndTheCacheComputesOnce)
{
    WriteLda("Move", MovingTrack(2.0, {0.0, 1.0}));
    const uint32_t uId = m_sManager.AddAnimation(lcStringAlloc("Move"));
    // 1.5, then the exact key 1.0, then 1.5 again: the frame of 1.5 both times.
    EXPECT_NEAR(XAt(uId, 1.5), 5.0f, 1e-4f);
    EXPECT_NEAR(XAt(uId, 1.0), 10.0f, 1e-4f);
    EXPECT_NEAR(XAt(uId, 1.0), 10.0f, 1e-4f);
    EXPECT_NEAR(XAt(uId, 1.5), 5.0f, 1e-4f);
    EXPECT_NEAR(XAt(uId, 1.5), 5.0f, 1e-4f);
    // Five requests cost three computations: 1.5, then 1.0, then 1.5 again because 1.0 had
    // replaced it. Only a repeat of the time just computed is free.
    EXPECT_EQ(m_sManager.GetAnimation(uId)->GetComputeCount(), 3u);
    m_sManager.ReleaseAnimation(uId);
}

TEST_F(lgAnimationTest, MaterialAndLightFramesInterpolateEveryValue)
{
    WriteLda("Materials/Glow", "[General]\nNbFrames = 2\nTotalTime = 4\nType = material\n"
                               "[KeyFrame0]\nTime = 0\nSelfIllum = 0\n"
                               "[KeyFrame1]\nTime = 2\nR = 0,0,90\nSelfIllum = 1\nT = 0.5,0,0\n");
    WriteLda("Lamp", "[General]\nNbFrames = 2\nTotalTime = 2\nType = LIGHT\n"
                     "[KeyFrame0]\nTime = 0\nColor = 1,0,0\nRadius = 10\n"
                     "[KeyFrame1]\nTime = 1\nColor = 0,0,1\nRadius = 20\nConeAngle = 30\n");
    const uint32_t uGlow = m_sManager.AddAnimation(lcStringAlloc("Materials/Glow"));
    lgMaterialAnimFrame sMaterial;
    // Time 1 is halfway between the keys at 0 and 2. Values that key 0 leaves out count as 0, so
    // R.z is 90 / 2 = 45 and T.x is 0.5 / 2 = 0.25.
    m_sManager.Evaluate(uGlow, 1.0, &sMaterial);
    EXPECT_FLOAT_EQ(sMaterial.m_fSelfIllum, 0.5f);
    EXPECT_FLOAT_EQ(sMaterial.m_vR.z, 45.0f);
    EXPECT_FLOAT_EQ(sMaterial.m_vT.x, 0.25f);
    // At the key, R = 90 turns the texture about its centre: (1, 0.5) goes to (0.5, 1), the
    // centre stays, then T moves it.
    m_sManager.Evaluate(uGlow, 2.0, &sMaterial);
    const P3d vCorner = sMaterial.m_mTexture.TransformCoord(P3d(1.0f, 0.5f, 0.0f));
    const P3d vCentre = sMaterial.m_mTexture.TransformCoord(P3d(0.5f, 0.5f, 0.0f));
    // Turning comes first, then T adds 0.5 to x: (0.5, 1) becomes (1, 1). Moving before turning
    // would put the corner at (0.5, 1.5).
    EXPECT_NEAR(vCorner.x, 1.0f, 1e-5f);
    EXPECT_NEAR(vCorner.y, 1.0f, 1e-5f);
    EXPECT_NEAR(vCentre.x, 1.0f, 1e-5f);
    EXPECT_NEAR(vCentre.y, 0.5f, 1e-5f);
    m_sManager.ReleaseAnimation(uGlow);

    // The file was written as Lamp.lda, so this load also needs the name to match without regard
    // to case.
    const uint32_t uLamp = m_sManager.AddAnimation(lcStringAlloc("lamp"));
    lgLightAnimFrame sLight;
    // A quarter of the way from key 0 to key 1: the radius is 10 + 0.25 * 10 = 12.5, and the cone
    // angle, missing from key 0, is 0.25 * 30 = 7.5.
    m_sManager.Evaluate(uLamp, 0.25, &sLight);
    EXPECT_FLOAT_EQ(sLight.m_fRadius, 12.5f);
    EXPECT_FLOAT_EQ(sLight.m_fConeAngle, 7.5f);
    EXPECT_FLOAT_EQ(sLight.m_vColor.x, 0.75f);
    EXPECT_FLOAT_EQ(sLight.m_vColor.z, 0.25f);
    EXPECT_DOUBLE_EQ(sLight.m_tTime, 0.25);
    m_sManager.ReleaseAnimation(uLamp);
}

TEST_F(lgAnimationTest, IdsAreSharedByNameAndHolesAreReusedHighestFirst)
{
    WriteLda("Move", MovingTrack(2.0, {0.0, 1.0}));
    const uint32_t a = m_sManager.AddAnimation(lcStringAlloc("Move"));
    // Another spelling of a loaded name returns the same id and adds a reference, so two releases
    // are needed before the animation goes.
    EXPECT_EQ(m_sManager.AddAnimation(lcStringAlloc("MOVE")), a);
    EXPECT_EQ(m_sManager.GetRefCount(a), 2u);
    m_sManager.ReleaseAnimation(a);
    EXPECT_NE(m_sManager.GetAnimation(a), nullptr);
    m_sManager.ReleaseAnimation(a);
    EXPECT_EQ(m_sManager.GetAnimation(a), nullptr);
    // Missing files still take ids.
    const uint32_t i0 = m_sManager.AddAnimation(lcStringAlloc("A"));
    const uint32_t i1 = m_sManager.AddAnimation(lcStringAlloc("B"));
    const uint32_t i2 = m_sManager.AddAnimation(lcStringAlloc("C"));
    // The id released above is free again, so A takes 0 and the next two follow with 1 and 2.
    EXPECT_EQ(i0, 0u);
    EXPECT_EQ(i2, 2u);
    m_sManager.ReleaseAnimation(i0);
    m_sManager.ReleaseAnimation(i1);
    // Ids 0 and 1 are free while C still holds 2: D takes the higher hole, and E gets the one
    // left.
    EXPECT_EQ(m_sManager.AddAnimation(lcStringAlloc("D")), 1u);
    EXPECT_EQ(m_sManager.AddAnimation(lcStringAlloc("E")), 0u);
    // E, D and C hold ids 0, 1 and 2 with one reference each, so nothing is left over for the
    // manager to report when it is destroyed.
    for (uint32_t u = 0; u < 3; ++u)
        m_sManager.ReleaseAnimation(u);
}

TEST_F(lgAnimationTest, DamagedTracksAreReportedAndResetTheFrame)
{
    struct sRow
    {
        const char* m_pName;
        const char* m_pText; // null: no file
        const char* m_pReport;
        const char* m_pExpression;
        uint32_t m_uKeyFrames;
    };
    // A refused file leaves 0 key frames, while missing sections keep the count the file gave, 2
    // or 50. Fifty missing sections still make one report, which names the first and counts the
    // other 49. Keys out of order load without any report.
    const sRow aRows[] = {
        {"no file", nullptr, "GFX/Anims/Track.lda cannot be read", "bOpen", 0},
        {"unknown type", "[General]\nNbFrames = 1\nTotalTime = 1\nType = SOUND\n[KeyFrame0]\n",
         "Animation type SOUND not registered", "pAnimFrameBuilder", 0},
        {"negative count", "[General]\nNbFrames = -3\nTotalTime = 1\nType = OBJECT\n",
         "GFX/Anims/Track.lda : -3 key frames", "bCountOk", 0},
        {"huge count", "[General]\nNbFrames = 2000000000\nTotalTime = 1\nType = OBJECT\n",
         "GFX/Anims/Track.lda : 2000000000 key frames", "bCountOk", 0},
        {"missing section",
         "[General]\nNbFrames = 2\nTotalTime = 1\nType = OBJECT\n"
         "[KeyFrame0]\nT = 5,0,0\n",
         "Section KeyFrame1 not found in GFX/Anims/Track.lda file", "bRes", 2},
        {"fifty missing sections", "[General]\nNbFrames = 50\nTotalTime = 1\nType = OBJECT\n",
         "Section KeyFrame0 not found in GFX/Anims/Track.lda file (and 49 more)", "bRes", 50},
        {"unreadable INI", "[General]\nNbFrames\n", "GFX/Anims/Track.lda cannot be read", "bOpen",
         0},
        {"key frames out of order",
         "[General]\nNbFrames = 2\nTotalTime = 1\nType = OBJECT\n[KeyFrame0]\nTime = 0.8\n"
         "[KeyFrame1]\nTime = 0.2\n",
         nullptr, nullptr, 2},
    };
    for (const sRow& r : aRows)
    {
        SCOPED_TRACE(r.m_pName);
        m_sCore.ClearReports();
        // Removing a file that does not exist is no error, so this also works before the first row
        // and leaves the null text with no file to find.
        std::filesystem::remove("GFX/Anims/Track.lda");
        if (r.m_pText != nullptr)
            WriteLda("Track", r.m_pText);
        const uint32_t uId = m_sManager.AddAnimation(lcStringAlloc("Track"));
        // Even a failed load gives an id with an animation behind it, so callers can evaluate and
        // release it like any other.
        ASSERT_NE(m_sManager.GetAnimation(uId), nullptr);
        EXPECT_EQ(m_sManager.GetAnimation(uId)->GetKeyFrameCount(), r.m_uKeyFrames);
        // One report through the error channel, with the failed expression it names.
        const std::vector<sTestReport> aReports = m_sCore.GetReports();
        ASSERT_EQ(aReports.size(), r.m_pReport != nullptr ? 1u : 0u) << m_sCore.DescribeReports();
        if (r.m_pReport != nullptr)
        {
            EXPECT_EQ(aReports[0].m_iChannel, E_ERRORCHANNEL_ERROR);
            EXPECT_NE(aReports[0].m_sMessage.find(r.m_pReport), std::string::npos);
            EXPECT_EQ(aReports[0].m_sExpression, r.m_pExpression);
        }
        lgObjectAnimFrame sFrame;
        // 7.0 differs from the -1 of a reset, so a frame that Evaluate left untouched would be
        // noticed.
        sFrame.m_tTime = 7.0;
        for (double t : {0.0, 0.3, 0.5, 0.9, 1.7})
            m_sManager.Evaluate(uId, t, &sFrame);
        // Tracks that kept their key frames are evaluated without comparing values; the times
        // include 1.7, past their total of 1.
        if (r.m_uKeyFrames == 0)
        {
            EXPECT_DOUBLE_EQ(sFrame.m_tTime, -1.0); // reset
        }
        // Every row uses the same name, so without this release the next AddAnimation would return
        // the loaded animation instead of reading the new text.
        m_sManager.ReleaseAnimation(uId);
    }
}

TEST(lgAnimManager, ATrackStillHeldAtTheEndIsReportedAndDeleted)
{
    cTestTempDir sTemp;
    cTestCoreServices sCore;
    {
        // The inner block ends the manager before sCore, so the report made at its destruction can
        // still be read.
        lgAnimManager sManager;
        EXPECT_EQ(g_pAnimManager, &sManager);
        // The id is not kept and no such file exists, yet the track holds a reference that is
        // still there when the block ends.
        sManager.AddAnimation(lcStringAlloc("Forgotten"));
    }
    EXPECT_TRUE(sCore.HasReport(E_ERRORCHANNEL_ERROR, "Animation not removed from manager"));
    // The global pointer names the manager only while it lives; it is null again once the block
    // has ended.
    EXPECT_EQ(g_pAnimManager, nullptr);
}
