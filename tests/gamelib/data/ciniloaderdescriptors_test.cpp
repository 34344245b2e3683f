/*
 * Checks how cIniLoader turns the sections of object descriptors into data records, and how a
 * placement is written back. Parse turns a text into an INI object with its first section current,
 * because the readers take their keys from the current section. A reader then fills a record, and
 * the test compares the fields and the reports collected by the services: which defaults a missing
 * key gives, which names are known, and which bad values are reported. Records are often read into
 * twice, to show whether an absent key resets a field or leaves it alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "ciniloaderdescriptors.h"
#include "coreservices.h"
#include "lciniwriter.h"
#include "testinitext.h"
#include "testtempdir.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcinisection.h"
#include "lcstreammem.h"
#include "sdescriptordatas.h"

namespace
{
// The largest float. The readers use it, or its negative, as the default of several limits and of
// values that a descriptor does not give.
constexpr float k_MAX = 3.4028235e38f;

// The descriptor text parsed through the INI manager, its first section current.
lcIni* Parse(const std::string& sText)
{
    lcIni* pIni = ParseIniText(sText);
    // EXPECT instead of ASSERT, since the fatal form cannot be used in a function that returns a
    // value. Callers that write *Parse(...) depend on the text being well formed.
    EXPECT_NE(pIni, nullptr) << sText;
    if (pIni != nullptr)
    {
        // A test about another section has to call FindSection after Parse.
        pIni->SelectSection(0);
    }
    return pIni;
}

// EXPECT_FLOAT_EQ allows a few units in the last place, so expected directions must be given at
// the length the loader stores, not as typed in the descriptor.
void ExpectVector(const P3d& rGot, float fX, float fY, float fZ, const std::string& sWhat = "")
{
    EXPECT_FLOAT_EQ(rGot.x, fX) << sWhat;
    EXPECT_FLOAT_EQ(rGot.y, fY) << sWhat;
    EXPECT_FLOAT_EQ(rGot.z, fZ) << sWhat;
}

// The test library builds a new fixture for each test, so its list of reports starts empty. Inside
// one test the reports add up until ClearReports is called.
class cIniLoaderDescriptors : public ::testing::Test
{
protected:
    cTestCoreServices m_tServices;
};
} // namespace

TEST_F(cIniLoaderDescriptors, PlacementCases)
{
    const struct
    {
        const char* pKeys;
        bool bGiven;
        float afSide[3], afUp[3], afAt[3], afPos[3];
        const char* pReport; // assertion message expected, or null for none
    } aCases[] = {
        {"", false, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, nullptr},
        {"Position=0,0,0\n", true, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, nullptr},
        {"Position=1,2,3\nDirectionAT=0,1,0\n",
         true,
         {1, 0, 0},
         {0, 0, -1},
         {0, 1, 0},
         {1, 2, 3},
         nullptr},
        {"DirectionAT=1,0,0\nDirectionUP=0,1,0\n",
         false,
         {0, 0, -1},
         {0, 1, 0},
         {1, 0, 0},
         {0, 0, 0},
         nullptr},
        {"DirectionAT=0,0,1\nDirectionUp=0,1,0.009\n",
         false,
         {1, 0, 0},
         {0, 1, 0.009f},
         {0, 0, 1},
         {0, 0, 0},
         nullptr},
        {"DirectionAT=0,0,2\nDirectionUP=0,1,0.015\n",
         false,
         {1, 0, 0},
         {0, 1, 0.015f},
         {0, 0, 1},
         {0, 0, 0},
         "Wrong coordinate system given"},
        {"DirectionAT=0,0,0\n",
         false,
         {1, 0, 0},
         {0, 0, 0},
         {0, 0, 0},
         {0, 0, 0},
         "Invalid At vector"},
    };
    for (const auto& c : aCases)
    {
        m_tServices.ClearReports();
        lcIni* pIni = Parse(std::string("[Obj]\n") + c.pKeys + "Filename=\"Start.ini\"\n");
        sComDatas s;
        cIniLoader::ReadComDatas(pIni, s);
        EXPECT_EQ(s.bPositionGiven, c.bGiven) << c.pKeys;
        EXPECT_STREQ(s.m_sFileName.GetText(), "Start.ini");
        P3d vUp(c.afUp[0], c.afUp[1], c.afUp[2]);
        // The loader stores up at length 1, while the table holds it as typed: (0, 1, 0.015) is
        // compared as about (0, 0.99989, 0.015).
        vUp.Normalize();
        ExpectVector(s.mPosition.GetRow(2), c.afAt[0], c.afAt[1], c.afAt[2], c.pKeys);
        ExpectVector(s.mPosition.GetRow(1), vUp.x, vUp.y, vUp.z, c.pKeys);
        // For the leaning up of 0.015 the side comes out as about 0.99989 instead of 1. That is
        // off by 1.1e-4 and explains the tolerance of 2e-4. The y of the side is not compared.
        if (c.afSide[0] != 0 || c.afSide[2] != 0)
        {
            // up x at, not made orthogonal: a nearly perpendicular pair keeps its small error
            EXPECT_NEAR(s.mPosition.GetRow(0).x, c.afSide[0], 2e-4f) << c.pKeys;
            EXPECT_NEAR(s.mPosition.GetRow(0).z, c.afSide[2], 2e-4f) << c.pKeys;
        }
        ExpectVector(s.mPosition.GetRow(3), c.afPos[0], c.afPos[1], c.afPos[2], c.pKeys);
        // Set even when the section has no placement keys and the matrix is the identity.
        EXPECT_TRUE(s.mPosition.IsChanged());
        if (c.pReport == nullptr)
        {
            EXPECT_EQ(m_tServices.CountReports(1), 0) << c.pKeys << m_tServices.DescribeReports();
        }
        else
        {
            EXPECT_TRUE(m_tServices.HasReport(1, c.pReport)) << m_tServices.DescribeReports();
        }
    }
    // A zero at is reported twice: once as invalid, once by the basis without up.
    EXPECT_EQ(m_tServices.CountReports(1), 2);
}

// A null INI must be reported and survived. The fourteen readers called first check the pointer
// under the same expression; ReadTrackPart also needs the world and checks both at once, so it is
// looked for separately.
TEST_F(cIniLoaderDescriptors, NullIniIsReportedByEveryChecker)
{
    sComDatas sCom;
    sPhysicObjectDatas sPhysic;
    sJointPrimitiveDatas sJoint;
    sBreakableDatas sBreakable;
    sLauncherDatas sLauncher;
    sWaterDatas sWater;
    sGoalDatas sGoal;
    sDefiDatas sDefi;
    sPickUpBonusDatas sBonus;
    sLightDatas sLight;
    sForceEmitterDatas sForce;
    sAimerDatas sAimer;
    sPovCameraDatas sPov;
    sAnimParticleDatas sAnim;
    sTrackPartDatas sTrack;
    cIniLoader::ReadComDatas(nullptr, sCom);
    cIniLoader::ReadPhysicObject(nullptr, sPhysic);
    cIniLoader::ReadJointPrimitive(nullptr, sJoint);
    cIniLoader::ReadBreakable(nullptr, sBreakable);
    cIniLoader::ReadLauncher(nullptr, sLauncher);
    cIniLoader::ReadWater(nullptr, sWater);
    cIniLoader::ReadGoal(nullptr, sGoal);
    cIniLoader::ReadDefi(nullptr, sDefi);
    cIniLoader::ReadPickUpBonus(nullptr, sBonus);
    cIniLoader::ReadLight(nullptr, sLight);
    cIniLoader::ReadForceEmitter(nullptr, sForce);
    cIniLoader::ReadAimer(nullptr, sAimer);
    cIniLoader::ReadPovCamera(nullptr, sPov);
    cIniLoader::ReadAnimParticles(nullptr, sAnim);
    int32_t iChecks = 0;
    for (const sTestReport& r : m_tServices.GetReports())
    {
        // Compares the text of the asserted expression, so renaming the parameter in the loader
        // changes this count. A second report from a nested reader would change it too.
        iChecks += r.m_iChannel == 1 && r.m_sExpression == "pIniObj" ? 1 : 0;
    }
    // Every reader checks its INI itself.
    EXPECT_EQ(iChecks, 14) << m_tServices.DescribeReports();
    cIniLoader::ReadTrackPart(nullptr, nullptr, 3, sCom, sTrack);
    bool bTrackCheck = false;
    for (const sTestReport& r : m_tServices.GetReports())
    {
        bTrackCheck |= r.m_sExpression == "pIniObj && pWorldAccess" && r.m_sMessage == "No comment";
    }
    EXPECT_TRUE(bTrackCheck) << m_tServices.DescribeReports();
    // The reader left before it could add an entry.
    EXPECT_EQ(sLauncher.m_aLaunchables.GetSize(), 0u);
}

// Three records: one with nearly no keys for the defaults, one with keys for the values, and one
// with unknown names. Names match in any case: "immaterial" gives 1 and "box" gives 2.
TEST_F(cIniLoaderDescriptors, DefaultObjectKeysAndDefaults)
{
    sDefaultObjectDatas d;
    cIniLoader::ReadDefaultObject(*Parse("[Decor]\nFilename=\"a.ldo\"\n"), d);
    EXPECT_STREQ(d.szMeshFile.GetText(), "a.ldo");
    EXPECT_TRUE(d.bReceiveFX);
    EXPECT_TRUE(d.m_bSeventhFlag);
    EXPECT_EQ(d.eColType, 2);
    EXPECT_EQ(d.m_sColPrimDatas.eType, 0);
    EXPECT_FLOAT_EQ(d.m_fRoughness, 1.0f);
    EXPECT_FLOAT_EQ(d.m_fVisibleDist, k_MAX);
    EXPECT_EQ(d.uShadowStyle, 0u);

    sDefaultObjectDatas e;
    e.m_sColPrimDatas.m_vLengths = P3d(7, 7, 7); // kept when the key is absent
    cIniLoader::ReadDefaultObject(*Parse("[Collider]\nCollisionType=immaterial\n"
                                         "CollisionPrimitiveType=box\nPrimitiveRadius=2\n"
                                         "ReceiveFX=0\nShadowStyle=2\nAnimate=1\n"
                                         "SoundPosition=1,2,3\n"),
                                  e);
    EXPECT_EQ(e.eColType, 1);
    EXPECT_EQ(e.m_sColPrimDatas.eType, 2);
    ExpectVector(e.m_sColPrimDatas.m_vLengths, 7, 7, 7);
    EXPECT_FLOAT_EQ(e.m_sColPrimDatas.m_fRadius, 2);
    EXPECT_FALSE(e.bReceiveFX);
    EXPECT_TRUE(e.m_bAnimate);
    ExpectVector(e.m_vSoundPosition, 1, 2, 3);
    EXPECT_EQ(m_tServices.GetReports().size(), 0u) << m_tServices.DescribeReports();

    // Unknown names are reported and leave the key's default.
    sDefaultObjectDatas f;
    cIniLoader::ReadDefaultObject(
        *Parse("[Bad]\nCollisionType=WOOD\nCollisionPrimitiveType=TORUS\n"), f);
    EXPECT_TRUE(m_tServices.HasReport(1, "Unknown collision type in descriptor"));
    EXPECT_TRUE(m_tServices.HasReport(1, "Unknown primitive type in descriptor"));
    // An unknown name ends at the same value as a missing key, 2 for the collision and 0 for the
    // primitive; only the report tells them apart.
    EXPECT_EQ(f.eColType, 2);
    EXPECT_EQ(f.m_sColPrimDatas.eType, 0);
}

// One section feeds five parts: animation, particles, billboard, lens flare and reflector. Each
// key has its own default, so the reflector can have an upper corner from the file and a lower one
// at -k_MAX.
TEST_F(cIniLoaderDescriptors, DisplayParts)
{
    sAnimParticleDatas d;
    cIniLoader::ReadAnimParticles(
        Parse("[Obj]\nAnimFileName=\"Residents/Fan\"\nAnimBoxLengths=1,2,3\n"
              "ParticleFileName=\"smoke\"\nBillBoardLengths=4,5\nBillBoardHasTransparency=0\n"
              "LensFlareColor=1,2,3,4\nReflectorNormal=0,2,0\nReflectorBoxUp=1,1,1\n"),
        d);
    EXPECT_STREQ(d.m_sAnimation.m_sFileName.GetText(), "Residents/Fan");
    ExpectVector(d.m_sAnimation.m_vBoxLengths, 1, 2, 3);
    ExpectVector(d.m_sParticles.m_vDirection, 0, 0, 1); // the constructor's (0, 0, 0) is reset
    EXPECT_FLOAT_EQ(d.m_sParticles.m_fVisibleDist, k_MAX);
    EXPECT_FLOAT_EQ(d.m_sBillboard.m_afLengths[0], 4);
    EXPECT_FLOAT_EQ(d.m_sBillboard.m_afLengths[1], 5);
    EXPECT_FALSE(d.m_sBillboard.m_bHasTransparency);
    // The first number of a colour goes to the lowest byte: 1,2,3,4 becomes 0x04030201.
    EXPECT_EQ(d.m_sLensFlare.m_uColor, 0x04030201u);
    EXPECT_FLOAT_EQ(d.m_sLensFlare.m_fConeAngle, 60);
    // The direction is stored at length 1, so 0,2,0 is read as (0, 1, 0).
    ExpectVector(d.m_sReflector.m_vNormal, 0, 1, 0);
    ExpectVector(d.m_sReflector.m_vBoxDown, -k_MAX, -k_MAX, -k_MAX);
    ExpectVector(d.m_sReflector.m_vBoxUp, 1, 1, 1);
    EXPECT_EQ(d.m_sReflector.m_uBlendColor, 0x80808080u);
    EXPECT_EQ(m_tServices.GetReports().size(), 0u) << m_tServices.DescribeReports();
}

// Owners are stored from 0, so Team3 is 2. "none" is 8 and a missing key is 9, two different
// answers. A name that is not known, such as Team12, is reported and treated like a missing key.
TEST_F(cIniLoaderDescriptors, PhysicObjectsAndOwners)
{
    sPhysicObjectDatas d;
    cIniLoader::ReadPhysicObject(Parse("[Ball]\nPrimitiveType=Sphere\nFilename=\"b.ldo\"\n"), d);
    EXPECT_EQ(d.m_ePrimitiveType, 1);
    EXPECT_EQ(d.uOwner, 9u);
    EXPECT_EQ(d.m_uShadowMode, 1u);
    EXPECT_EQ(d.m_uShadowStyle, 0u);
    EXPECT_FLOAT_EQ(d.m_fMass, 10);
    EXPECT_FLOAT_EQ(d.m_fVerticalBounce, -k_MAX);
    EXPECT_FLOAT_EQ(d.m_fFriction, 1);

    // Read into the same record on purpose: fields whose keys are missing go back to their
    // defaults, as the last read shows when the owner returns from 2 to 9.
    cIniLoader::ReadPhysicObject(Parse("[Ball]\nOwner=Team3\nShadowMode=0\n"), d);
    EXPECT_EQ(d.uOwner, 2u);
    EXPECT_EQ(d.m_uShadowMode, 0u);
    EXPECT_EQ(m_tServices.GetReports().size(), 0u);
    cIniLoader::ReadPhysicObject(Parse("[Ball]\nOwner=Team12\n"), d);
    EXPECT_TRUE(m_tServices.HasReport(1, "Unknown player type in descriptor"));
    EXPECT_EQ(d.uOwner, 9u);

    sPhysicObjectOwnersDatas o;
    // The keys of the owners start with the number of players and those of the files end with a
    // number, both from 1: 1PGameOwner is index 0, and Filename1 is index 0 as well.
    cIniLoader::ReadPhysicObjectOwners(
        Parse("[Snooker]\nMass=5\n1PGameOwner=Team2\n3PGameOwner=none\nFilename1=\"x.ldo\"\n"), o);
    EXPECT_FLOAT_EQ(o.m_sPhysic.m_fMass, 5);
    EXPECT_EQ(o.m_auOwners[0], 1u);
    EXPECT_EQ(o.m_auOwners[1], 9u);
    EXPECT_EQ(o.m_auOwners[2], 8u);
    EXPECT_STREQ(o.m_asFileNames[0].GetText(), "x.ldo");
    EXPECT_STREQ(o.m_asFileNames[7].GetText(), "");
}

// A mass that is zero, negative, not finite or not a number is replaced by 1 and reported. This is
// not the default: a missing Mass gives 10 without a report.
TEST_F(cIniLoaderDescriptors, MassesMustBePositiveAndFinite)
{
    for (const char* pMass : {"0", "-5", "nan", "inf", "abc"})
    {
        m_tServices.ClearReports();
        const std::string sMass = pMass;
        sPhysicObjectDatas p;
        cIniLoader::ReadPhysicObject(Parse("[P]\nMass=" + sMass + "\n"), p);
        sJointPrimitiveDatas j;
        cIniLoader::ReadJointPrimitive(Parse("[J]\nMass=" + sMass + "\n"), j);
        sBreakableDatas b;
        cIniLoader::ReadBreakable(Parse("[B]\nMass=" + sMass + "\nPiecesMass=" + sMass + "\n"), b);
        EXPECT_FLOAT_EQ(p.m_fMass, 1.0f) << pMass;
        EXPECT_FLOAT_EQ(j.m_fMass, 1.0f) << pMass;
        EXPECT_FLOAT_EQ(b.m_fMass, 1.0f) << pMass;
        EXPECT_FLOAT_EQ(b.m_fPiecesMass, 1.0f) << pMass;
        // One report for each bad key: the object, the joint, the breakable and its pieces.
        EXPECT_EQ(m_tServices.CountReports(0), 4) << pMass << m_tServices.DescribeReports();
    }
}

// Keys end in 1 or 2 and go to index 0 or 1. Without keys a joint has type 6 and stops at plus and
// minus k_MAX.
TEST_F(cIniLoaderDescriptors, JointPrimitive)
{
    sJointPrimitiveDatas d;
    cIniLoader::ReadJointPrimitive(Parse("[Joint]\nMass=3\n"), d);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(d.m_aiJointTypes[i], 6);
        ExpectVector(d.m_avJointAnchors[i], 0, 0, 0);
        EXPECT_FLOAT_EQ(d.m_afJointHighStops[i], k_MAX);
        EXPECT_FLOAT_EQ(d.m_afJointLowStops[i], -k_MAX);
    }
    EXPECT_FALSE(d.m_bReceiveFX);
    EXPECT_EQ(d.m_eCollisionType, 2);
    EXPECT_EQ(m_tServices.GetReports().size(), 0u);

    cIniLoader::ReadJointPrimitive(Parse("[Joint]\nJointType1=hinge2\nJointAxis2=1,0,0\n"
                                         "JointSoundEvent=WoodRamp\nJointType2=max\n"),
                                   d);
    EXPECT_EQ(d.m_aiJointTypes[0], 4);
    // "max" is a known name for 6, the same value as the default, so it is accepted without a
    // report.
    EXPECT_EQ(d.m_aiJointTypes[1], 6);
    ExpectVector(d.m_avJointAxes[1], 1, 0, 0);
    EXPECT_EQ(d.m_iJointSoundEvent, 1);
    EXPECT_EQ(m_tServices.GetReports().size(), 0u);

    // The end markers match their tables and are range-reported, then stored.
    cIniLoader::ReadJointPrimitive(Parse("[Joint]\nJointType1=The end\nJointSoundEvent=The end\n"
                                         "JointType2=spring\n"),
                                   d);
    // Two failures that end differently. "The end" is found in the table as 7, one past the
    // highest valid type; it is reported on channel 0 and stored all the same. "spring" is not
    // found; it is reported on channel 1 and the default 6 is used.
    EXPECT_EQ(d.m_aiJointTypes[0], 7);
    EXPECT_EQ(d.m_iJointSoundEvent, 3);
    EXPECT_TRUE(m_tServices.HasReport(0, "7 is not a valid enum"));
    EXPECT_TRUE(m_tServices.HasReport(0, "3 is not a valid enum"));
    EXPECT_TRUE(m_tServices.HasReport(1, "Unknown joint type in descriptor"));
    EXPECT_EQ(d.m_aiJointTypes[1], 6);
}

// The file counts primitives from 1 and the record from 0, so the stored value is one less: 2
// gives 1. A 0 wraps around to 0xFFFFFFFF because the field is unsigned. The report does not
// change what is stored, and a missing key acts like 1.
TEST_F(cIniLoaderDescriptors, BreakerPrimitiveRange)
{
    const struct
    {
        const char* pKey;
        uint32_t uExpected;
        bool bReported;
    } aCases[] = {{"", 0, false},
                  {"BreakerPrimitive=2\n", 1, false},
                  {"BreakerPrimitive=3\n", 2, true},
                  {"BreakerPrimitive=0\n", 0xFFFFFFFFu, true}};
    for (const auto& c : aCases)
    {
        m_tServices.ClearReports();
        sBreakableDatas d;
        cIniLoader::ReadBreakable(Parse(std::string("[Crate]\n") + c.pKey), d);
        EXPECT_EQ(d.uBreakerPrimitive, c.uExpected) << c.pKey;
        EXPECT_EQ(m_tServices.HasReport(1, "No comment"), c.bReported) << c.pKey;
    }
}

// The suffixes _1 and _2 lead to index 0 and 1. The first primitive is given in full; the second
// has only a type, which shows the placement that missing keys give.
TEST_F(cIniLoaderDescriptors, BreakablePrimitivesAndDefaults)
{
    sBreakableDatas d;
    d.m_vGravityCenter = P3d(0, 9, 0); // kept without the key
    cIniLoader::ReadBreakable(Parse("[Pin]\nColPrimitiveType_1=cylinder\n"
                                    "ColPrimitiveRelPos_1=0,0.5,0\nColPrimitiveRelAt_1=0,1,0\n"
                                    "ColPrimitiveLengths_1=0.3,1,0.3\nColPrimitiveType_2=SPHERE\n"
                                    "Owner=Team1\nNumberOfPieces=2\n"),
                              d);
    EXPECT_EQ(d.m_aePrimitiveTypes[0], 4);
    EXPECT_EQ(d.m_aePrimitiveTypes[1], 1);
    // At (0, 1, 0) without up: the fallback side (1, 0, 0).
    ExpectVector(d.m_amPrimitivePlacements[0].GetRow(0), 1, 0, 0);
    // With the fallback side, up is at x side: (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    ExpectVector(d.m_amPrimitivePlacements[0].GetRow(1), 0, 0, -1);
    ExpectVector(d.m_amPrimitivePlacements[0].GetRow(3), 0, 0.5f, 0);
    // Without an At key the primitive looks along (0, 0, 1).
    ExpectVector(d.m_amPrimitivePlacements[1].GetRow(2), 0, 0, 1);
    ExpectVector(d.m_avPrimitiveLengths[0], 0.3f, 1, 0.3f);
    ExpectVector(d.m_vGravityCenter, 0, 9, 0);
    EXPECT_EQ(d.m_uOwner, 0u);
    EXPECT_EQ(d.m_uNumberOfPieces, 2u);
    EXPECT_FLOAT_EQ(d.m_fPiecesMass, 10);
    EXPECT_FLOAT_EQ(d.m_fPiecesSoftERP, -k_MAX);
    EXPECT_EQ(m_tServices.GetReports().size(), 0u) << m_tServices.DescribeReports();
}

// NumLaunchables decides how many numbered entries are read, starting at Launchable_1 for index 0.
// The same file may appear more than once, with a different angle each time.
TEST_F(cIniLoaderDescriptors, LauncherCounts)
{
    sLauncherDatas d;
    cIniLoader::ReadLauncher(Parse("[L]\nLaunchPower=40\nInterval=2.5\nNumLaunchables=3\n"
                                   "Launchable_1=\"Barrel.ini\"\nLaunchableAngle_1=0,30,0\n"
                                   "Launchable_2=\"Box.ini\"\nLaunchable_3=\"Barrel.ini\"\n"
                                   "LaunchableAngle_3=1,2,3\n"),
                             d);
    ASSERT_EQ(d.m_aLaunchables.GetSize(), 3u);
    EXPECT_EQ(d.m_uNumLaunchables, 3u);
    EXPECT_DOUBLE_EQ(d.m_dInterval, 2.5);
    EXPECT_STREQ(d.m_aLaunchables[0].m_sFileName.GetText(), "Barrel.ini");
    ExpectVector(d.m_aLaunchables[0].m_vAngle, 0, 30, 0);
    EXPECT_STREQ(d.m_aLaunchables[1].m_sFileName.GetText(), "Box.ini");
    // An entry without an angle gets zero, not the 0,30,0 of the entry before it.
    ExpectVector(d.m_aLaunchables[1].m_vAngle, 0, 0, 0);
    ExpectVector(d.m_aLaunchables[2].m_vAngle, 1, 2, 3);
    EXPECT_EQ(m_tServices.GetReports().size(), 0u);

    // No launchable, a negative or an absurd count: reported, and nothing is grown.
    for (const char* pCount : {"0", "-1", "5000"})
    {
        m_tServices.ClearReports();
        sLauncherDatas e;
        cIniLoader::ReadLauncher(Parse(std::string("[L]\nNumLaunchables=") + pCount + "\n"), e);
        EXPECT_EQ(e.m_uNumLaunchables, 0u) << pCount;
        EXPECT_EQ(e.m_aLaunchables.GetSize(), 0u) << pCount;
        EXPECT_TRUE(m_tServices.HasReport(1, "No comment")) << pCount;
        // Zero gives the assertion alone, while -1 and 5000 are also reported as out of range. The
        // first character of the text is enough to tell the cases apart.
        EXPECT_EQ(m_tServices.HasReport(0, "out of range"), pCount[0] != '0') << pCount;
    }
}

// The water part and the speeds are read from the same section, the first into the nested
// m_sWater. Range has no key here and becomes 1.
TEST_F(cIniLoaderDescriptors, WaterAndRisingWater)
{
    sRisingWaterDatas d;
    cIniLoader::ReadRisingWater(Parse("[W]\nFilename=\"w.ldo\"\nCollisionType=IMMATERIAL\n"
                                      "StartSpeed=0.2\nMaxSpeed=1.5\n"),
                                d);
    EXPECT_STREQ(d.m_sWater.m_sFileName.GetText(), "w.ldo");
    EXPECT_EQ(d.m_sWater.m_eCollisionType, 1);
    EXPECT_FLOAT_EQ(d.m_sWater.m_fSoftCFM, -k_MAX);
    EXPECT_TRUE(d.m_sWater.m_bFourthFlag);
    EXPECT_FLOAT_EQ(d.m_fStartSpeed, 0.2f);
    EXPECT_FLOAT_EQ(d.m_fMaxSpeed, 1.5f);
    EXPECT_FLOAT_EQ(d.m_fRange, 1.0f);
}

// A part without a position is placed after the part before it, which is why ReadTrackPart takes
// the world and an index. A part with its own position keeps it whatever the index is.
TEST_F(cIniLoaderDescriptors, TrackPartsChainOnlyWithoutPosition)
{
    // Any address that is not null will do, because the reader asserts on the pointer. The cases
    // here must not reach code that uses the world, as there is no such object behind it.
    cWorldAccess* pWorld = reinterpret_cast<cWorldAccess*>(this); // only passed through
    lcIni* pIni = Parse("[Road]\nFilename=\"r.ldo\"\nInvert=1\nAllowDynamicLighting=1\n");

    sComDatas sPlaced;
    sPlaced.bPositionGiven = true;
    sPlaced.mPosition.SetPosition(P3d(1, 1, 1));
    sTrackPartDatas t;
    cIniLoader::ReadTrackPart(pIni, pWorld, 7, sPlaced, t);
    ExpectVector(sPlaced.mPosition.GetRow(3), 1, 1, 1);
    EXPECT_TRUE(t.m_bInvert);
    EXPECT_TRUE(t.m_bAllowDynamicLighting);
    EXPECT_FLOAT_EQ(t.m_fRoughness, 1.0f);

    // Must be checked before the next read, which is expected to report.
    EXPECT_EQ(m_tServices.GetReports().size(), 0u);

    sComDatas sAlone;
    // Index 0 has no part before it, so there is nothing to follow: the reader reports this, and
    // the part still counts as placed afterwards.
    cIniLoader::ReadTrackPart(pIni, pWorld, 0, sAlone, t);
    EXPECT_TRUE(m_tServices.HasReport(1, "there's no previous trackpart to follow"));
    EXPECT_TRUE(sAlone.bPositionGiven);

    sLoopingDatas l;
    sComDatas sLoop;
    // Keeps the looping and the checkpoint below out of the chaining, so that index 0 is fine for
    // both.
    sLoop.bPositionGiven = true;
    cIniLoader::ReadLooping(Parse("[Loop]\nSpecialBoxDownPoint=-1,0,-1\nSpecialBoxUpPoint=1,2,1\n"
                                  "AllowDynamicLighting=1\nHidden=1\n"),
                            pWorld, 0, sLoop, l);
    EXPECT_TRUE(l.m_bPlaySound);
    ExpectVector(l.m_vSpecialBoxUp, 1, 2, 1);

    sCheckpointDatas c;
    cIniLoader::ReadCheckpoint(Parse("[CP]\nValidationBoxDownPoint=-1,0,-1\n"
                                     "ValidationBoxUpPoint=1,2,1\nHidden=1\nInvert=1\n"),
                               pWorld, 0, sLoop, c);
    EXPECT_TRUE(c.m_bHidden);
    EXPECT_TRUE(c.m_bInvert);
    ExpectVector(c.m_vValidationBoxDown, -1, 0, -1);
}

// A required vector differs from an optional one. When its key is missing, the old (5, 5, 5) is
// replaced by zero and the key is named on channel 2, whereas optional lengths such as those of
// the collision primitive keep what they held.
TEST_F(cIniLoaderDescriptors, MissingRequiredVectorIsTracedAndReadAsZero)
{
    sCheckpointDatas c;
    c.m_vValidationBoxUp = P3d(5, 5, 5);
    sComDatas s;
    s.bPositionGiven = true;
    cIniLoader::ReadCheckpoint(Parse("[CP]\nValidationBoxDownPoint=-1,0,-1\nHidden=1\n"),
                               reinterpret_cast<cWorldAccess*>(this), 0, s, c);
    ExpectVector(c.m_vValidationBoxUp, 0, 0, 0);
    EXPECT_TRUE(m_tServices.HasReport(2, "ValidationBoxUpPoint")) << m_tServices.DescribeReports();
    EXPECT_TRUE(c.m_bHidden); // the previous key's value was not taken for the missing one
}

// Goals have nine file names, numbered from 0 to 8, so here the number in the key is the index
// itself, unlike the Filename1 of the owners above.
TEST_F(cIniLoaderDescriptors, GoalsZonesAndMarkers)
{
    sGoalDatas g;
    cIniLoader::ReadGoal(Parse("[Goal]\nFilename0=\"g.ldo\"\nValidationBoxDownPoint=0,0,0\n"
                               "ValidationBoxUpPoint=1,1,1\nFilename8=\"8.ldo\"\n"),
                         g);
    EXPECT_STREQ(g.m_asFileNames[0].GetText(), "g.ldo");
    for (int i = 1; i <= 7; ++i)
    {
        EXPECT_EQ(g.m_asFileNames[i].GetLength(), 0u);
    }
    EXPECT_STREQ(g.m_asFileNames[8].GetText(), "8.ldo") << "the last player's model";
    EXPECT_EQ(g.m_uOwner, 9u);
    cIniLoader::ReadGoal(Parse("[Goal]\nOwner=Team9\n"), g);
    // Team9 runs into the general assertion, not the message about an unknown player type that
    // Team12 gives for a physic object.
    EXPECT_TRUE(m_tServices.HasReport(1, "No comment"));

    sScoreZoneDatas z;
    cIniLoader::ReadScoreZone(Parse("[Z]\nScoreComputingMode=1\nValidationBoxDownPoint=0,0,0\n"
                                    "ValidationBoxUpPoint=1,1,1\nFilename3=\"3.ldo\"\n"),
                              z);
    EXPECT_EQ(z.m_iScoreComputingMode, 1);
    EXPECT_STREQ(z.m_asFileNames[3].GetText(), "3.ldo");

    sDefiDatas d;
    cIniLoader::ReadDefi(Parse("[D]\nValidationRadius=3\n"), d);
    EXPECT_EQ(d.m_iDefi, 4);
    EXPECT_FLOAT_EQ(d.m_fValidationRadius, 3);
}

// The chances of the bonuses lie in other sections, named after the bonus, so the reader has to
// leave its own section and come back. A caller that goes on reading keys depends on that return.
TEST_F(cIniLoaderDescriptors, PickUpBonusReadsBonusSectionsAndReturnsToItsOwn)
{
    sPickUpBonusDatas d;
    lcIni* pIni = Parse("[Rocket]\nProba=20\n\n[Bonus]\nFilename=\"box.ldo\"\nAmount=2\n"
                        "ReloadTime=5\n\n[Oil]\nProba=15\n[Shield]\nOther=1\n[Flash]\nProba=2\n");
    // Parse makes [Rocket] current, so the bonus's own section has to be chosen first.
    pIni->FindSection("Bonus");
    cIniLoader::ReadPickUpBonus(pIni, d);
    EXPECT_EQ(d.m_iBonusType, 13);
    EXPECT_EQ(d.m_iAmount, 2);
    EXPECT_DOUBLE_EQ(d.m_dReloadTime, 5.0);
    // Rocket is index 0, Oil 1 and Flash 11. Shield has a section but no Proba key and gives 0,
    // the same as a bonus without a section.
    const int32_t aiExpected[12] = {20, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ(d.m_aiProbabilities[i], aiExpected[i]) << i;
    }
    // FindKey looks in the current section, and the file name is in [Bonus] alone, so finding it
    // proves the return.
    ASSERT_TRUE(pIni->FindKey("Filename"));
    EXPECT_STREQ(pIni->GetCurrentValue().GetText(), "box.ldo");

    // Returns to its own section, not to a later one of the same name.
    lcIni* pTwins = Parse("[Bonus]\nFilename=\"a.ldo\"\n[Flash]\nProba=2\n"
                          "[Bonus]\nFilename=\"b.ldo\"\n");
    pTwins->FindSection("Bonus");
    cIniLoader::ReadPickUpBonus(pTwins, d);
    // Sections count from 0, so the twin [Bonus] at the end would be index 2.
    EXPECT_EQ(pTwins->GetCurrentSectionIndex(), 0);
    ASSERT_TRUE(pTwins->FindKey("Filename"));
    EXPECT_STREQ(pTwins->GetCurrentValue().GetText(), "a.ldo");
}

// The cone angle is typed in degrees and stored in radians, so 90 becomes 1.5707964. Colours are
// stored as red, green, blue from the lowest byte up, with 255 in the top byte. Without
// SpecularColor the light uses its RGBColor for both.
TEST_F(cIniLoaderDescriptors, Lights)
{
    sLightDatas d;
    cIniLoader::ReadLight(Parse("[L]\nConeAngle=90\nRGBColor=255,128,0\n"), d);
    EXPECT_FLOAT_EQ(d.sLi.m_fConeAngle, 1.5707964f);
    const uint8_t* pColor = reinterpret_cast<const uint8_t*>(&d.sLi.m_uColor);
    EXPECT_EQ(pColor[0], 255);
    EXPECT_EQ(pColor[1], 128);
    EXPECT_EQ(pColor[2], 0);
    EXPECT_EQ(pColor[3], 255);
    EXPECT_EQ(d.sLi.m_uSpecularColor, d.sLi.m_uColor);
    EXPECT_EQ(m_tServices.GetReports().size(), 0u);

    cIniLoader::ReadLight(Parse("[L]\nRGBColor=12.9,0,0\nSpecularColor=1,2,3\nLightShape=1\n"
                                "LightingMethod=1\n"),
                          d);
    // Fractions are cut off, not rounded: 12.9 gives 12.
    EXPECT_EQ(d.sLi.m_uColor & 0xFFu, 12u);
    EXPECT_EQ(d.sLi.m_uSpecularColor, 0xff030201u);
    // The file asks for LightingMethod 1 together with LightShape 1, and the method comes out as 0
    // without an assertion.
    EXPECT_EQ(d.sLi.m_eLightingMethod, 0);
    // The key is missing this time, and the angle from the first read is not kept.
    EXPECT_FLOAT_EQ(d.sLi.m_fConeAngle, 0);

    cIniLoader::ReadLight(Parse("[L]\nRGBColor=1,1,1\nLightAnimate=1\nLightingMethod=2\n"), d);
    EXPECT_EQ(d.sLi.m_eLightingMethod, 2);
    // The reports are not cleared in this test, so the single assertion belongs to the third read,
    // an animated light with method 2. The method is stored nevertheless.
    EXPECT_EQ(m_tServices.CountReports(1), 1);

    // The values before any read: black with 255 in the top byte, and shape 5.
    const sLightSettings sDefault;
    EXPECT_EQ(sDefault.m_uColor, 0xff000000u);
    EXPECT_EQ(sDefault.m_eLightShape, 5);
}

TEST_F(cIniLoaderDescriptors, CamerasEmittersAndZones)
{
    sForceEmitterDatas f;
    cIniLoader::ReadForceEmitter(Parse("[F]\nSpecialBoxDownPoint=0,0,0\nSpecialBoxUpPoint=1,1,1\n"
                                       "ForceDirection=0,0,1\n"),
                                 f);
    EXPECT_FLOAT_EQ(f.m_fForcePower, 100);
    EXPECT_FALSE(f.m_bReceiveFX);
    EXPECT_EQ(f.m_eCollisionType, 2);

    sAimerDatas a;
    cIniLoader::ReadAimer(Parse("[C]\nRadius=4\n"), a);
    // Without a key the aim point has k_MAX in all three coordinates, which no real point in a
    // level would have.
    ExpectVector(a.m_vAimPoint, k_MAX, k_MAX, k_MAX);
    EXPECT_FLOAT_EQ(a.m_fStrength, 0.5f);
    EXPECT_FLOAT_EQ(a.m_fDistanceMin, 20);
    EXPECT_FLOAT_EQ(a.m_fMaxAimingDistance, 80);

    sPovCameraDatas p;
    cIniLoader::ReadPovCamera(Parse("[P]\nPOVIndex=2\n"), p);
    EXPECT_FLOAT_EQ(p.m_fPOVIndex, 2);
    EXPECT_FLOAT_EQ(p.m_fAimDist, 1);

    sZonePrimDatas z;
    z.m_vLengths = P3d(3, 3, 3);
    // ReadBoxPrimitive sets type 2 by itself, without a key in the section. ReadPrimitive, called
    // on the same record afterwards, sets the type back to 0 because its key is missing. Lengths
    // are kept in the first call and replaced in the second.
    cIniLoader::ReadBoxPrimitive(*Parse("[Area]\n"), z);
    EXPECT_EQ(z.m_ePrimitiveType, 2);
    ExpectVector(z.m_vLengths, 3, 3, 3);
    cIniLoader::ReadPrimitive(*Parse("[Zone]\nLengths=1,2,3\n"), z);
    EXPECT_EQ(z.m_ePrimitiveType, 0);
    ExpectVector(z.m_vLengths, 1, 2, 3);
    EXPECT_EQ(m_tServices.GetReports().size(), 0u) << m_tServices.DescribeReports();
}

// Uses plain TEST with a suite name of its own, since the test library does not allow TEST and
// TEST_F in one suite. It needs the temporary folder to be there before the services, which the
// fixture does not provide.
TEST(cIniLoaderDescriptorsWrite, PlacementRoundTrip)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    sComDatas sPlaced;
    cIniLoader::BuildPlacementMatrix(P3d(1.5f, 2, -3), P3d(1, 0, 0), P3d(0, 1, 0), true,
                                     sPlaced.mPosition);
    sPlaced.m_sFileName.AssignText("Crate.ini");
    sPlaced.bPositionGiven = true;
    // Has a file name but no position, so the writer must leave the placement keys out; writing
    // zeros would turn it into an object placed at the origin.
    sComDatas sFree;
    sFree.m_sFileName.AssignText("Road.ini");
    lcIniWriter tWriter;
    tWriter.Open("Objects.ini");
    cIniLoader::WritePlacement(tWriter, sPlaced);
    cIniLoader::WritePlacement(tWriter, sFree);
    ASSERT_TRUE(tWriter.Save());
    // Opened as binary so that the line ends reach the parser as they were written.
    std::ifstream tFile("Objects.ini", std::ios::binary);
    std::stringstream tText;
    tText << tFile.rdbuf();

    lcIni* pIni = Parse(tText.str());
    ASSERT_NE(pIni, nullptr);
    // The section is named after the object's file, which is how the two placements are told
    // apart.
    ASSERT_TRUE(pIni->FindSection("Crate.ini"));
    sComDatas sBack;
    cIniLoader::ReadComDatas(pIni, sBack);
    EXPECT_TRUE(sBack.bPositionGiven);
    EXPECT_STREQ(sBack.m_sFileName.GetText(), "Crate.ini");
    // Starts at row 1, which covers up, at and position. Row 0 is not stored in its own right but
    // worked out again from up x at. The small tolerance leaves room for the way through decimal
    // text.
    for (uint32_t uRow = 1; uRow <= 3; ++uRow)
    {
        const P3d vGot = sBack.mPosition.GetRow(uRow);
        const P3d vWant = sPlaced.mPosition.GetRow(uRow);
        EXPECT_NEAR(vGot.x, vWant.x, 1e-6f) << uRow;
        EXPECT_NEAR(vGot.y, vWant.y, 1e-6f) << uRow;
        EXPECT_NEAR(vGot.z, vWant.z, 1e-6f) << uRow;
    }
    ASSERT_TRUE(pIni->FindSection("Road.ini"));
    EXPECT_FALSE(pIni->FindKey("Position"));
    // Reuses the record that was just marked as placed, so the reader has to clear the flag itself
    // when the key is missing.
    cIniLoader::ReadComDatas(pIni, sBack);
    EXPECT_FALSE(sBack.bPositionGiven);
    EXPECT_STREQ(sBack.m_sFileName.GetText(), "Road.ini");
    EXPECT_EQ(tServices.GetReports().size(), 0u) << tServices.DescribeReports();
}
