/*
 * Checks how the text of a particle definition turns into a loaded lgParticleAtomic, and which
 * texts are refused. A test starts from sParticleText, which loads as it stands, changes or drops
 * single keys with Set, writes the result to disk and reads it back through
 * lgParticleAtomic::Load. Results are then read from the atomic's fields, from the centre and
 * radius that Load hands back, and from the reports gathered by the fixture's cTestCoreServices.
 * Those reports pile up from one load to the next, so the tests that count them clear them first.
 */
#include "lgparticleatomic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "coreservices.h"
#include "lcglobals.h"
#include "lgparticleemitter.h"
#include "particlefixtures.h"
#include "testtempdir.h"

namespace
{
class lgParticleAtomicTest : public ::testing::Test
{
protected:
    // The text goes to the file "Test" whatever pName says, so a test that passes another name has
    // to write that file itself. The atomic, centre and radius are fixture members and are reused
    // by the next call: a test that loads in a loop also checks that a load replaces what the
    // previous one left.
    bool Load(const sParticleText& rText, const char* pName = "Test")
    {
        rText.Write("Test");
        return m_sAtomic.Load(lcStringAlloc(pName), m_vCentre, m_fRadius);
    }

    cTestTempDir m_sTemp;
    cTestCoreServices m_sCore;
    lgParticleAtomic m_sAtomic;
    P3d m_vCentre;
    float m_fRadius = -1.0f;
};

TEST_F(lgParticleAtomicTest, EveryEmitterKindReadsItsKeysWhateverTheCaseOfItsName)
{
    struct sRow
    {
        const char* m_pType;
        std::vector<std::pair<std::string, std::string>> m_aKeys;
        E_PARTICLE_EMITTER m_eKind;
        float m_fBoundingRadius;
    };
    // The radii follow from the keys. The box takes half the diagonal of a cube with its longest
    // side, 0.5 * 1.732 * 6 = 5.196. The cylinder halves both numbers, so 6 and 8 give sqrt(3 * 3
    // + 4 * 4) = 5. The points list answers 100 and takes no notice of its MaxDistance of 2.
    const sRow k_aROWS[] = {
        {"box", {{"Size", "2,4,6"}}, E_PARTICLE_EMITTER_BOX, 0.5f * std::sqrt(3.0f) * 6.0f},
        {"Sphere",
         {{"Radius", "3"}, {"RadiusGap", "1"}, {"UseShapeEmission", "1"}},
         E_PARTICLE_EMITTER_SPHERE,
         3.0f},
        {"CYLINDER",
         {{"Height", "6"}, {"Radius", "8"}, {"DirectionAngle", "0.5"}},
         E_PARTICLE_EMITTER_CYLINDER,
         5.0f},
        {"pointsList", {{"MaxDistance", "2"}}, E_PARTICLE_EMITTER_POINTSLIST, 100.0f},
    };
    for (const sRow& r : k_aROWS)
    {
        SCOPED_TRACE(r.m_pType);
        sParticleText sText;
        // An empty value removes the key, so the default box size cannot leak into the other
        // kinds. This has to come before the loop below, which gives the box row its Size back.
        sText.Set("Emitter", "Size", "").Set("Emitter", "Type", r.m_pType);
        for (const auto& rKey : r.m_aKeys)
            sText.Set("Emitter", rKey.first, rKey.second);
        ASSERT_TRUE(Load(sText)) << m_sCore.DescribeReports();
        ASSERT_NE(m_sAtomic.m_pEmitter, nullptr);
        EXPECT_EQ(m_sAtomic.m_pEmitter->m_eKind, r.m_eKind);
        // The bool converts to 1 or 0: the points list is the one kind here that keeps a trail.
        EXPECT_EQ(m_sAtomic.m_pEmitter->m_iTrail, r.m_eKind == E_PARTICLE_EMITTER_POINTSLIST);
        EXPECT_FLOAT_EQ(m_sAtomic.m_pEmitter->BoundingRadius(), r.m_fBoundingRadius);
        // No row touches the Emission section, so these three values come from the default text
        // and must come out alike for each kind.
        EXPECT_EQ(m_sAtomic.m_pEmitter->m_iMaxParticles, 10);
        EXPECT_EQ(m_sAtomic.m_pEmitter->m_iRate, 3);
        EXPECT_DOUBLE_EQ(m_sAtomic.m_pEmitter->m_dGap, 0.5);
    }
}

TEST_F(lgParticleAtomicTest, BoundingSphereAddsTheFlightToTheEmitter)
{
    sParticleText sText;
    sText.Set("Particules", "Life", "2").Set("Particules", "Bias", "1");
    sText.Set("Particules", "InitVelocity", "3").Set("Particules", "InitVelocityBias", "1");
    sText.Set("Particules", "Start", "1,2,3");
    ASSERT_TRUE(Load(sText)) << m_sCore.DescribeReports();
    // The default 2,4,6 box gives 5.196152. The longest flight is (Life 2 + Bias 1) *
    // (InitVelocity 3 + InitVelocityBias 1) = 12, and the sum is 17.196152. Leaving out either
    // bias would make the sphere too small for the longest-lived or fastest particle.
    EXPECT_NEAR(m_fRadius, 17.196152f, 1e-5f);
    EXPECT_EQ(m_vCentre, P3d(1.0f, 2.0f, 3.0f));
    // The default text has no DirectionBias, and its absence is kept as a marker value instead of
    // 0.
    EXPECT_EQ(m_sAtomic.m_vDirectionBias.x, k_ABSENT_BIAS);
}

TEST_F(lgParticleAtomicTest, OnlyInnerStagesReadATime)
{
    sParticleText sText;
    sText.Set("Colors", "NbStages", "3").Set("Colors", "Color2", "255,0,0,255");
    sText.Set("Colors", "Color3", "0,0,255,255").Set("Colors", "Time2", "0.5");
    // Time1 and Time3 are given on purpose: the first and last of three stages must ignore them
    // and keep 0, while the middle one takes its 0.5. The single Size stage below is first and
    // last at once, so its Time1 is ignored too.
    sText.Set("Colors", "Time1", "0.25").Set("Colors", "Time3", "0.75");
    sText.Set("Colors", "BiasColor2", "10,20,30,40");
    sText.Set("Size", "Time1", "0.5");
    ASSERT_TRUE(Load(sText)) << m_sCore.DescribeReports();
    ASSERT_EQ(m_sAtomic.m_aColorStages.GetSize(), 3u);
    EXPECT_EQ(m_sAtomic.m_aColorStages[0].m_fTime, 0.0f);
    EXPECT_EQ(m_sAtomic.m_aColorStages[1].m_fTime, 0.5f);
    EXPECT_EQ(m_sAtomic.m_aColorStages[2].m_fTime, 0.0f);
    // Colours stay on the 0 to 255 scale of the file; loading does not bring them down to 0 to 1.
    EXPECT_EQ(m_sAtomic.m_aColorStages[1].m_afColor[0], 255.0f);
    EXPECT_EQ(m_sAtomic.m_aColorStages[1].m_afBias[3], 40.0f);
    EXPECT_EQ(m_sAtomic.m_aColorStages[0].m_afBias[0], 0.0f); // a missing bias is 0
    ASSERT_EQ(m_sAtomic.m_aSizeStages.GetSize(), 1u);
    EXPECT_EQ(m_sAtomic.m_aSizeStages[0].m_fTime, 0.0f);
    EXPECT_EQ(m_sAtomic.m_aTextureStages[0].m_afSecond[1], 1.0f);
    EXPECT_STREQ(m_sAtomic.m_sTextureName.GetText(), "spark");
}

TEST_F(lgParticleAtomicTest, TheBaseNameChoosesTheFile)
{
    // Folders are dropped and just the last extension is cut, so "a/b.c/smoke.x.y" reads
    // smoke.x.ldp, and the dot in the folder name plays no part. The Life of 4 shows that the
    // values came from the file just written.
    for (const char* pName : {"smoke.dds", "effects/smoke", "a/b.c/smoke.x.y"})
    {
        SCOPED_TRACE(pName);
        lgParticleAtomic sAtomic;
        sParticleText()
            .Set("Particules", "Life", "4")
            .Write(pName == std::string("a/b.c/smoke.x.y") ? "smoke.x" : "smoke");
        P3d vCentre;
        float fRadius = 0.0f;
        ASSERT_TRUE(sAtomic.Load(lcStringAlloc(pName), vCentre, fRadius))
            << m_sCore.DescribeReports();
        EXPECT_EQ(sAtomic.m_fLife, 4.0f);
    }
    lgParticleAtomic sAtomic;
    P3d vCentre;
    float fRadius = 0.0f;
    // Reads the smoke.ldp left by the loop above; what matters here is the path the atomic
    // remembers.
    sAtomic.Load(lcStringAlloc("effects/smoke.dds"), vCentre, fRadius);
    EXPECT_STREQ(sAtomic.m_sPath.GetText(), "GFX/models/particles/smoke.ldp");
}

TEST_F(lgParticleAtomicTest, MaxParticlesIsKeptWithinOneToAThousand)
{
    // A number out of range is pulled to the nearest limit and the load succeeds, whereas a
    // missing MaxParticles key is refused, as the table of damaged definitions shows.
    for (auto [pValue, iExpected] : {std::pair{"5000", 1000}, {"1000", 1000}, {"0", 1}, {"-3", 1}})
    {
        SCOPED_TRACE(pValue);
        ASSERT_TRUE(Load(sParticleText().Set("Emission", "MaxParticles", pValue)));
        EXPECT_EQ(m_sAtomic.m_pEmitter->m_iMaxParticles, iExpected);
    }
}

TEST_F(lgParticleAtomicTest, DamagedDefinitionsAreRefusedWithAReport)
{
    struct sRow
    {
        const char* m_pWhat;
        const char* m_pSection;
        const char* m_pKey;
        const char* m_pValue; // "" drops the key
        const char* m_pReport;
    };
    // Each row spoils one key of a text that otherwise loads, so the report can only be about that
    // key. Bias is compared by its size, whatever its sign: with the default Life of 1, a Bias of
    // 1 could end a particle at age 1 - 1 = 0. A damaged stage bias such as "1;2" is refused,
    // although a missing one simply counts as 0.
    const sRow k_aROWS[] = {
        {"unknown type", "Emitter", "Type", "CONE", "unknown emitter type CONE"},
        {"the end row", "Emitter", "Type", "The end", "unknown emitter type"},
        {"box without size", "Emitter", "Size", "", "no key Size"},
        {"no max particles", "Emission", "MaxParticles", "", "no key MaxParticles"},
        {"no gap", "Emission", "Gap", "", "no key Gap"},
        {"no colour stage", "Colors", "NbStages", "0", "NbColorStages > 0: Colors NbStages 0"},
        {"no texture stage", "Texture", "NbStages", "0", "Texture NbStages 0"},
        {"no size stage", "Size", "NbStages", "-1", "Size NbStages -1"},
        {"too many stages", "Colors", "NbStages", "1000000", "Colors NbStages 1000000"},
        {"missing stage colour", "Colors", "Color1", "", "no key Color1"},
        {"short colour", "Colors", "Color1", "255,255", "Color1 needs 4 numbers"},
        {"words for a corner", "Texture", "UV11", "one,two", "UV11 needs 2 numbers"},
        {"damaged bias", "Size", "XYBias1", "1;2", "XYBias1 needs 2 numbers"},
        {"no texture name", "Texture", "Name", "", "no key Name"},
        {"life of zero", "Particules", "Life", "0", "Life 0.000000 is not above 0"},
        {"negative life", "Particules", "Life", "-2", "is not above 0"},
        {"bias as long as the life", "Particules", "Bias", "1", "with Bias 1.000000 can end"},
        {"negative bias as long as the life", "Particules", "Bias", "-1.5",
         "with Bias -1.500000 can end"},
        {"no direction", "Particules", "Direction", "", "no key Direction"},
    };
    for (const sRow& r : k_aROWS)
    {
        SCOPED_TRACE(r.m_pWhat);
        // Without this the count of one below would include the reports of the rows before.
        m_sCore.ClearReports();
        EXPECT_FALSE(Load(sParticleText().Set(r.m_pSection, r.m_pKey, r.m_pValue)));
        EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ERROR), 1) << m_sCore.DescribeReports();
        EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ERROR, r.m_pReport))
            << m_sCore.DescribeReports();
        EXPECT_TRUE(
            m_sCore.HasReport(E_ERRORCHANNEL_ERROR, "GFX/models/particles/Test.ldp refused: "));
    }
    m_sCore.ClearReports();
    // Losing a whole section ends in the same kind of report as losing a key.
    EXPECT_FALSE(Load(sParticleText().DropSection("Size")));
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ERROR, "no key Size"))
        << m_sCore.DescribeReports();
    m_sCore.ClearReports();
    EXPECT_FALSE(m_sAtomic.Load(lcStringAlloc("Missing"), m_vCentre, m_fRadius));
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ERROR, "Missing.ldp cannot be read"));
}

// A definition cut after any of its lines loads only when every required key came before the
// cut; otherwise it is refused with its one report. Nothing is left allocated either way.
TEST_F(lgParticleAtomicTest, EveryCutAtALineIsRefusedWithOneReportUnlessNothingRequiredIsLost)
{
    const std::string sFull = sParticleText().Text();
    size_t uLines = 0;
    // Each cut keeps its final line break, so the last turn writes the whole text, the one case
    // that must load.
    for (size_t uEnd = sFull.find('\n'); uEnd != std::string::npos;
         uEnd = sFull.find('\n', uEnd + 1))
    {
        const std::string sCut = sFull.substr(0, uEnd + 1);
        SCOPED_TRACE(sCut);
        ++uLines;
        std::filesystem::create_directories("GFX/models/particles");
        // The stream is a temporary that closes at the end of this statement, so the cut is on
        // disk before Load opens it.
        std::ofstream("GFX/models/particles/Test.ldp") << sCut;
        m_sCore.ClearReports();
        lgParticleAtomic sAtomic;
        const bool bLoaded = sAtomic.Load(lcStringAlloc("Test"), m_vCentre, m_fRadius);
        // This also demands that the last line of the default text holds a required key. With an
        // optional key placed last, the cut just before it would load too and the check would
        // fail.
        EXPECT_EQ(bLoaded, sCut == sFull);
        EXPECT_EQ(m_sCore.GetReports().size(), bLoaded ? 0u : 1u) << m_sCore.DescribeReports();
        if (!bLoaded)
        {
            EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ERROR,
                                          "particle file GFX/models/particles/Test.ldp refused: "))
                << m_sCore.DescribeReports();
        }
    }
    // Guards against a loop that hardly ran: a text without line breaks would pass everything
    // above without a single cut.
    EXPECT_GT(uLines, 15u);
}
} // namespace
