/*
 * Checks how cIniLoader turns ini text into level records, road nodes and links, and object
 * descriptors, first with short texts written in the tests, then with the sample data tree. Text
 * goes through Parse, a reader fills a record, and the test compares its fields. The fixture's
 * services collect what the readers report, so a test can demand silence or a given message as
 * well as values. A reader works on the section currently selected, which is why tests with
 * several sections, or files from disk, select one before they read. The sample tests load each
 * file, pick a reader by ObjectType or section name, and clear the reports between files.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cfloat>
#include <cstring>
#include <filesystem>
#include "sourcetree.h"
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ciniloader.h"
#include "ciniloaderdescriptors.h"
#include "ciniloaderlevel.h"
#include "coreservices.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcinisection.h"
#include "lciniwriter.h"
#include "globalsbase.h"
#include "lcstreammem.h"
#include "sdescriptordatas.h"
#include "slevelinfo.h"
#include "testinitext.h"

namespace
{
// A failed parse is recorded as a test failure together with its text, but the null still goes
// back to the caller. An ASSERT cannot be used here because it needs a function returning void, so
// callers that go on to use the pointer assert it themselves.
lcIni* Parse(const std::string& sText)
{
    lcIni* pIni = ParseIniText(sText);
    EXPECT_NE(pIni, nullptr) << sText;
    return pIni;
}

// The text must parse, since the result is dereferenced at once. The path is filled beforehand so
// that a test can see the reader clear it: after an empty file its length is 0, not that of the
// old name.
sLevelInfo Read(const std::string& sText)
{
    sLevelInfo sInfo;
    sInfo.m_sPath.AssignText("Bin/Levels/Old.dam");
    cIniLoader::ReadLevelInfo(*Parse(sText), sInfo);
    return sInfo;
}

void ExpectVector(const P3d& rGot, float fX, float fY, float fZ)
{
    EXPECT_FLOAT_EQ(rGot.x, fX);
    EXPECT_FLOAT_EQ(rGot.y, fY);
    EXPECT_FLOAT_EQ(rGot.z, fZ);
}

// The test framework builds a new fixture for each test, so each one starts with its own services
// and reports never carry over from another test.
class cIniLoaderLevel : public ::testing::Test
{
protected:
    cTestCoreServices m_tServices;
};
} // namespace

TEST_F(cIniLoaderLevel, EmptyFileGivesTheReadersDefaults)
{
    const sLevelInfo s = Read("// nothing\n");
    const sLevelRules& r = s.m_sRules;
    EXPECT_EQ(s.m_sPath.GetLength(), 0u);
    EXPECT_EQ(s.m_iRaceStyle, 0);
    EXPECT_EQ(s.m_iVersion, 0);
    EXPECT_EQ(s.m_iWorld, 0);
    EXPECT_STREQ(s.m_sDisplayedName.GetText(), "No display name");
    EXPECT_TRUE(r.m_bNoCarLights);
    EXPECT_FALSE(r.m_bNoFxRay);
    EXPECT_EQ(r.m_iLightmapSize, 512);
    EXPECT_FLOAT_EQ(r.m_fLightmapDensity, 0.7f);
    EXPECT_FLOAT_EQ(r.m_fRoadWidth, 25.0f);
    EXPECT_FLOAT_EQ(r.m_fWinningParam, 1.0f);
    EXPECT_EQ(r.m_iDefaultCamera, 1);
    EXPECT_EQ(r.m_eCarType, 0);
    EXPECT_EQ(r.m_eChampionType, 0);
    EXPECT_EQ(r.m_iChallengeRating, 1);
    EXPECT_EQ(r.m_iRecommendedPlayers, 8);
    EXPECT_EQ(r.m_iMaxTeams, 8);
    EXPECT_EQ(r.m_iMaxPlayersPerTeam, 8); // not the empty record's 1
    // Without team keys a team slot holds its own index, 0 to 7, and not a common zero.
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(r.m_aeTeams[i], i);
        ExpectVector(s.m_avStartPositions[i], 0, 0, 0);
    }
    // A missing minimum reads as 0 and a missing maximum or expected speed as FLT_MAX, so a speed
    // that is not given sets no bound.
    EXPECT_FLOAT_EQ(s.m_fAISpeedMin, 0);
    EXPECT_FLOAT_EQ(s.m_fAISpeedMax, FLT_MAX);
    EXPECT_FLOAT_EQ(s.m_fAISpeedExpected, FLT_MAX);
    EXPECT_FLOAT_EQ(r.m_asSpectatorCameras[1].m_fHeight, 50);
    EXPECT_FLOAT_EQ(r.m_asSpectatorCameras[1].m_fRadius, 150);
    EXPECT_DOUBLE_EQ(r.m_asSpectatorCameras[1].m_dIntroLength, 60);
    EXPECT_FLOAT_EQ(r.m_sCameraSettings.m_fFarPlane, 20000);
    EXPECT_FLOAT_EQ(r.m_sCameraSettings.m_fNearPlane, 0.1f);
    // Only reports of kinds 0 and 1 are ruled out here. Kind 2, which the road node test sees for
    // a missing position, would not fail this test.
    EXPECT_EQ(m_tServices.CountReports(0) + m_tServices.CountReports(1), 0)
        << m_tServices.DescribeReports();

    // The reader's defaults are not the constructor's: world is 0 after reading an empty file but
    // 12 in an untouched record, and race style is 0 against 20. Code that tests for "not read
    // yet" must not mix the two sets.
    const sLevelInfo sEmpty; // the constructor's record before any read
    EXPECT_EQ(sEmpty.m_iWorld, 12);
    EXPECT_EQ(sEmpty.m_iRaceStyle, 20);
    EXPECT_EQ(sEmpty.m_sRules.m_iMaxPlayersPerTeam, 1);
}

TEST_F(cIniLoaderLevel, RaceStyleNames)
{
    // Names match whole and without regard to case: "race" and "RACE" give 1, while "racer" gives
    // 0 although it begins with a valid name. Unknown and empty names also give 0.
    const struct
    {
        const char* pValue;
        int32_t iStyle;
    } aCases[] = {{"Slalom", 19},       {"race", 1},  {"RACE", 1},      {"racer", 0},
                  {"promenade", 0},     {"", 0},      {"keepaway", 10}, {"WaterEscape", 14},
                  {"getthecandies", 2}, {"duel", 18}, {"The end", 0}};
    for (const auto& c : aCases)
    {
        EXPECT_EQ(Read(std::string("[base]\nRaceStyle=") + c.pValue + "\n").m_iRaceStyle, c.iStyle)
            << c.pValue;
    }
    EXPECT_EQ(Read("[base]\n").m_iRaceStyle, 0);

    // A UTF-16 file compares its names the same way.
    const std::string sText = "[base]\r\nRaceStyle=Snooker\r\nCarType=Race\r\n";
    // The two bytes are the little-endian UTF-16 byte order mark, so the low byte of each
    // character has to come first below.
    std::string sWide("\xFF\xFE", 2);
    for (const char c : sText)
    {
        // The zero is added as a character. Added as a string literal it would count as empty and
        // the high byte would be lost.
        sWide += std::string(1, c) + '\0';
    }
    const sLevelInfo s = Read(sWide);
    EXPECT_EQ(s.m_iRaceStyle, 4);
    EXPECT_EQ(s.m_sRules.m_eCarType, 2);
    // This covers the table above too: an unknown race style falls back to 0 silently, unlike an
    // unknown car type, which is reported.
    EXPECT_EQ(m_tServices.GetReports().size(), 0u) << m_tServices.DescribeReports();
}

TEST_F(cIniLoaderLevel, FlagsTeamsAndCameras)
{
    // "Heigth" is the spelling the reader matches, so the keys in these texts must not be tidied
    // up. Each section leaves some keys out, to show that a given key does not disturb the
    // defaults beside it.
    const sLevelInfo s = Read("[special]\nNoCarLights=0\nNoShadow=1\n"
                              "[objectives]\nAITeam1=5\nAITeam2=3\nMaxTeamPlayers=2\n"
                              "[Spectator_camera]\nHeigth=40\nIntroLength=12.5\nLookAt=1,2,3\n"
                              "[Camera]\nFarClip=3000\n");
    EXPECT_FALSE(s.m_sRules.m_bNoCarLights);
    EXPECT_TRUE(s.m_sRules.m_bNoShadow);
    EXPECT_EQ(s.m_sRules.m_aeTeams[0], 0); // AITeam1 is never read
    // The key number is one above the index: AITeam2=3 lands in slot 1, and slot 2 keeps its
    // default of 2.
    EXPECT_EQ(s.m_sRules.m_aeTeams[1], 3);
    EXPECT_EQ(s.m_sRules.m_aeTeams[2], 2);
    EXPECT_EQ(s.m_sRules.m_iMaxPlayersPerTeam, 2);
    const sSpectatorCamera& c = s.m_sRules.m_asSpectatorCameras[0];
    EXPECT_FLOAT_EQ(c.m_fHeight, 40);
    // The section gives no radius, so the default of 150 stays next to the height of 40 that was
    // read.
    EXPECT_FLOAT_EQ(c.m_fRadius, 150);
    EXPECT_DOUBLE_EQ(c.m_dIntroLength, 12.5);
    ExpectVector(c.m_vLookAt, 1, 2, 3);
    EXPECT_FLOAT_EQ(s.m_sRules.m_sCameraSettings.m_fFarPlane, 3000);
    EXPECT_EQ(m_tServices.GetReports().size(), 0u) << m_tServices.DescribeReports();
}

TEST_F(cIniLoaderLevel, BadNamesAndTeamsAreReported)
{
    sLevelInfo s = Read("[base]\nCarType=Truck\n[objectives]\nChampionType=Laps\nAITeam3=12\n");
    EXPECT_TRUE(m_tServices.HasReport(1, "Unknown car type in map file"));
    EXPECT_TRUE(m_tServices.HasReport(1, "No comment"));
    EXPECT_TRUE(m_tServices.HasReport(0, "12 is not a valid enum"));
    EXPECT_EQ(s.m_sRules.m_eCarType, 0); // Light, so no car lookup runs past the table
    EXPECT_EQ(s.m_sRules.m_eChampionType, 0);
    // A team number outside the valid range is reported but stored as read, whereas a bad car or
    // champion type is replaced by 0. Code using the teams cannot rely on the reader to limit
    // them.
    EXPECT_EQ(s.m_sRules.m_aeTeams[2], 12);

    // Without this the report left by "Truck" would satisfy the last check of the test, whatever
    // "The end" did.
    m_tServices.ClearReports();
    s = Read("[base]\nCarType=heavy\n[objectives]\nChampionType=MAX\n");
    EXPECT_EQ(s.m_sRules.m_eCarType, 1);
    EXPECT_EQ(s.m_sRules.m_eChampionType, 4);
    s = Read("[base]\nCarType=The end\n[objectives]\nChampionType=Position\n");
    EXPECT_EQ(s.m_sRules.m_eCarType, 0);
    EXPECT_EQ(s.m_sRules.m_eChampionType, 3);
    EXPECT_TRUE(m_tServices.HasReport(1, "Unknown car type in map file"));
}

TEST_F(cIniLoaderLevel, RoadNodeFallbacks)
{
    // These are the values a node takes when its own section gives none. SpeedExpected is
    // deliberately not set, so the constructor's FLT_MAX is what reaches the node.
    sRoadNodeDefaults sDefaults;
    sDefaults.m_auWords[1] = 0x3f800000u; // oil motivation 1.0
    sDefaults.m_auWords[5] = 77;
    sDefaults.m_fWayMotivation = 10;
    sDefaults.m_fSpeedMin = 12;
    sDefaults.m_fSpeedMax = 45;
    sDefaults.m_fRoadWidth = 25;

    // The same node is reused for the later reads in this test, so a field the reader failed to
    // write would show the value of the read before.
    sRoadNodeDatas n;
    cIniLoader::ReadRoadNode(
        Parse("[node]\nID=3\nPosition=1,2,3\nSpeedMin=0\nWayMotiv=0\nMotivBoost=2\n"), sDefaults,
        n);
    EXPECT_EQ(n.m_iID, 3);
    ExpectVector(n.m_vPosition, 1, 2, 3);
    float afWords[15];
    // The words hold raw 32-bit patterns, some floats and some integers, so they are copied
    // bytewise to be looked at as floats. Word 13 is an integer and is compared in the original
    // array instead.
    memcpy(afWords, n.m_sInfo.m_auWords, sizeof(afWords));
    EXPECT_FLOAT_EQ(afWords[1], 1.0f); // kept from the bank
    EXPECT_FLOAT_EQ(afWords[2], 2.0f);
    // A word for which the section has no key passes through from the defaults bit for bit.
    EXPECT_EQ(n.m_sInfo.m_auWords[5], 77u);
    EXPECT_FLOAT_EQ(afWords[12], 10); // a WayMotiv of 0 takes the bank's
    EXPECT_EQ(n.m_sInfo.m_auWords[13], 0u);
    EXPECT_FLOAT_EQ(afWords[14], 12); // a SpeedMin of 0 takes the level's, as a missing one
    // The limits are, in order, the maximum speed, the expected speed and the road width. Here all
    // three come from the defaults.
    EXPECT_FLOAT_EQ(n.m_sInfo.m_afLimits[0], 45);
    EXPECT_FLOAT_EQ(n.m_sInfo.m_afLimits[1], FLT_MAX); // a level without AIDatas
    EXPECT_FLOAT_EQ(n.m_sInfo.m_afLimits[2], 25);

    cIniLoader::ReadRoadNode(Parse("[node]\nID=4\nPosition=4,5,6\nSpeedMin=8\nSpeedMax=30\n"
                                   "RoadWidth=12\nWayMotiv=100\nRandomMotiv=1\nMotivOil=3\n"),
                             sDefaults, n);
    memcpy(afWords, n.m_sInfo.m_auWords, sizeof(afWords));
    // Given values that are not 0 win over the defaults: 3 replaces the 1.0 for oil, 100 the 10
    // for way motivation and 8 the 12 for minimum speed.
    EXPECT_FLOAT_EQ(afWords[1], 3.0f);
    EXPECT_FLOAT_EQ(afWords[12], 100);
    EXPECT_EQ(n.m_sInfo.m_auWords[13], 1u);
    EXPECT_FLOAT_EQ(afWords[14], 8);
    EXPECT_FLOAT_EQ(n.m_sInfo.m_afLimits[0], 30);
    EXPECT_FLOAT_EQ(n.m_sInfo.m_afLimits[2], 12);
    EXPECT_EQ(m_tServices.GetReports().size(), 0u) << m_tServices.DescribeReports();

    // Without a position the node reads (0, 0, 0), with a trace naming the key.
    cIniLoader::ReadRoadNode(Parse("[node]\nID=5\n"), sDefaults, n);
    // The node still held (4, 5, 6) from the read before, so the zeros prove that the reader
    // writes the position even when the key is missing.
    ExpectVector(n.m_vPosition, 0, 0, 0);
    EXPECT_TRUE(m_tServices.HasReport(2, "Position"));

    // Without engines the fall-backs are the record's: a node keeps its "not given" values.
    const sRoadNodeDefaults sNone = cIniLoader::GetRoadNodeDefaults(nullptr);
    cIniLoader::ReadRoadNode(Parse("[node]\nPosition=0,0,0\n"), sNone, n);
    // The read before left 45 and 25 in these limits, so FLT_MAX can only come from the defaults
    // returned for a null argument.
    EXPECT_FLOAT_EQ(n.m_sInfo.m_afLimits[0], FLT_MAX);
    EXPECT_FLOAT_EQ(n.m_sInfo.m_afLimits[2], FLT_MAX);
}

TEST_F(cIniLoaderLevel, RoadLinks)
{
    sRoadLinkDatas l;
    cIniLoader::ReadRoadLink(Parse("[edge]\nIn=3\nOut=4\n"), l);
    EXPECT_EQ(l.m_iIn, 3);
    EXPECT_EQ(l.m_iOut, 4);
    cIniLoader::ReadRoadLink(Parse("[edge]\nOut=3\n"), l);
    // The record still held 3 from the first read, so a missing key is set to 0 and not left
    // alone.
    EXPECT_EQ(l.m_iIn, 0);
    EXPECT_EQ(l.m_iOut, 3);
    cIniLoader::ReadRoadLink(nullptr, l);
    sRoadNodeDatas n;
    cIniLoader::ReadRoadNode(nullptr, sRoadNodeDefaults(), n);
    // Both readers return from a null ini instead of using it, and the total of two stands for one
    // report from each.
    EXPECT_EQ(m_tServices.CountReports(1), 2);
}

// The builder writes road graphs through the writers: what they write reads back the same.
TEST_F(cIniLoaderLevel, RoadSectionsReadBackWhatTheWritersWrote)
{
    sRoadNodeDatas sNode;
    sNode.m_iID = 17;
    sNode.m_vPosition = P3d(1.5f, -2.0f, 300.25f);
    const float afWords[] = {0.0f, 2.5f, 4.0f}; // word 0 unused, oil, boost
    // The copy starts at index 1 on both sides, so 2.5 goes to word 1, 4.0 to word 2, and word 0
    // keeps its constructed value.
    memcpy(&sNode.m_sInfo.m_auWords[1], &afWords[1], 2 * sizeof(float));
    const float fWay = 100.0f, fSpeedMin = 8.0f;
    const int32_t iRandom = 6;
    // Word 13 takes the bits of an integer and its neighbours those of floats. Plain assignment
    // would convert 100.0f to the integer 100 and not keep its float pattern.
    memcpy(&sNode.m_sInfo.m_auWords[12], &fWay, 4);
    memcpy(&sNode.m_sInfo.m_auWords[13], &iRandom, 4);
    memcpy(&sNode.m_sInfo.m_auWords[14], &fSpeedMin, 4);
    sNode.m_sInfo.m_afLimits[0] = 50.0f; // SpeedMax; SpeedExpected left unset
    sNode.m_sInfo.m_afLimits[2] = 12.0f;
    const sRoadLinkDatas sLink = {17, 3};
    lcStreamMem tText;
    tText.Open(0, 0, true);
    tText.m_eMode = lcStream::E_IO_MODE_WRITE;
    lcIniWriter tWriter;
    tWriter.Open("unused.gra");
    // The order of these calls fixes the section numbers used when reading back: node 0, link 1.
    cIniLoader::WriteRoadNode(tWriter, sNode);
    cIniLoader::WriteRoadLink(tWriter, sLink);
    ASSERT_TRUE(tWriter.SaveTo(tText));
    // The length comes from the stream position after writing, so the text needs no closing zero.
    // The string takes its own copy before the stream is closed.
    const std::string sWritten(reinterpret_cast<const char*>(tText.GetBuffer()),
                               static_cast<size_t>(tText.Tell()));
    tText.Close();
    lcIni* pIni = Parse(sWritten);
    ASSERT_NE(pIni, nullptr);
    sRoadNodeDefaults sDefaults;
    // The node was written without an expected speed, so reading must fill that limit from here.
    sDefaults.m_fSpeedExpected = 33.0f; // the level's
    sRoadNodeDatas sRead;
    pIni->SelectSection(0);
    cIniLoader::ReadRoadNode(pIni, sDefaults, sRead);
    EXPECT_EQ(sRead.m_iID, 17);
    ExpectVector(sRead.m_vPosition, 1.5f, -2.0f, 300.25f);
    // The expectation is brought in line with the fallback before the comparison: the written node
    // had no expected speed, the one read back has the level's 33.
    sNode.m_sInfo.m_afLimits[1] = 33.0f;
    // A bytewise comparison also covers the words this test never sets, so they must come back
    // with the value a new node has. Floats must match exactly, not just closely.
    EXPECT_EQ(memcmp(&sRead.m_sInfo, &sNode.m_sInfo, sizeof(sGraphNodeInfo)), 0) << sWritten;
    sRoadLinkDatas sReadLink;
    pIni->SelectSection(1);
    cIniLoader::ReadRoadLink(pIni, sReadLink);
    EXPECT_EQ(sReadLink.m_iIn, 17);
    EXPECT_EQ(sReadLink.m_iOut, 3);
    EXPECT_EQ(m_tServices.GetReports().size(), 0u) << m_tServices.DescribeReports();
}

// ---- The sample data set: every level and descriptor reads without a report ----

namespace
{
const std::filesystem::path k_sDATA =
    SourceTree() / "tools/sampledata/data/Bin";

// Binary mode keeps line ends and any byte order mark as they are on disk. A file that cannot be
// opened gives an empty string, not an error, so callers notice it through the section count or a
// failed check.
std::string Load(const std::filesystem::path& rPath)
{
    std::ifstream tFile(rPath, std::ios::binary);
    std::stringstream tText;
    tText << tFile.rdbuf();
    return tText.str();
}

// Section texts of a file, each parsed alone: sections sharing a name stay apart.
std::vector<std::string> SplitSections(const std::string& sText)
{
    std::vector<std::string> aSections;
    std::istringstream tLines(sText);
    std::string sLine;
    while (std::getline(tLines, sLine))
    {
        if (!sLine.empty() && sLine[0] == '[')
        {
            aSections.emplace_back();
        }
        // Lines ahead of the first header belong to no section and are dropped. The header line
        // itself is kept, so each piece can be parsed alone.
        if (!aSections.empty())
        {
            aSections.back() += sLine + "\n";
        }
    }
    return aSections;
}

// The value is the one FindKey has just moved to, so it may be fetched only after a successful
// find, and the right section must be selected beforehand. A missing key gives an empty type,
// which ReadDescriptor handles as a default object.
std::string ObjectTypeOf(lcIni& rIni)
{
    return rIni.FindKey("ObjectType") ? rIni.GetCurrentValue().GetText() : "";
}

// Reads a descriptor by its ObjectType as the level loader and the client challenges do;
// false for a type no reader takes.
bool ReadDescriptor(lcIni& rIni, const std::string& sTypeAnyCase)
{
    std::string sType = sTypeAnyCase;
    for (char& c : sType)
    {
        c = static_cast<char>(tolower(c));
    }
    cWorldAccess* pWorld = reinterpret_cast<cWorldAccess*>(&rIni); // only passed through
    sComDatas sCom;
    // A descriptor is read here without the level section that would place it, so the position is
    // declared as given.
    sCom.bPositionGiven = true;
    sAnimParticleDatas sDisplay;
    // Done for each type before the choice of reader. The record is not looked at: what counts is
    // whether the read leaves a report, which the calling test checks.
    cIniLoader::ReadAnimParticles(&rIni, sDisplay);
    if (sType.empty() || sType == "purecollider" || sType == "indicator")
    {
        sDefaultObjectDatas d;
        cIniLoader::ReadDefaultObject(rIni, d);
        // A default object may not have both a collision mesh and a primitive.
        return d.szCollisionMeshFile.GetLength() == 0 || d.m_sColPrimDatas.eType == 0;
    }
    if (sType == "primitive")
    {
        sPhysicObjectDatas d;
        cIniLoader::ReadPhysicObject(&rIni, d);
        return d.m_fMass > 0;
    }
    if (sType == "ball")
    {
        sPhysicObjectOwnersDatas d;
        cIniLoader::ReadPhysicObjectOwners(&rIni, d);
        return d.m_sPhysic.m_fMass > 0;
    }
    if (sType == "jointprimitive")
    {
        sJointPrimitiveDatas d;
        cIniLoader::ReadJointPrimitive(&rIni, d);
        return d.m_fMass > 0;
    }
    if (sType == "breakable" || sType == "pin")
    {
        sBreakableDatas d;
        cIniLoader::ReadBreakable(&rIni, d);
        return d.m_fMass > 0 && d.m_uNumberOfPieces <= 5;
    }
    if (sType == "launcher")
    {
        sLauncherDatas d;
        cIniLoader::ReadLauncher(&rIni, d);
        // Each launchable names another descriptor, which is opened here too. A missing file
        // parses as empty text with no sections and fails the launcher that refers to it.
        for (uint32_t u = 0; u < d.m_aLaunchables.GetSize(); ++u)
        {
            lcIni* pLaunchable =
                Parse(Load(k_sDATA / "Descriptors" / d.m_aLaunchables[u].m_sFileName.GetText()));
            if (pLaunchable == nullptr || pLaunchable->GetSectionCount() == 0)
            {
                return false;
            }
            // The type is looked up in the selected section, so the first one is selected by its
            // own name.
            pLaunchable->FindSection(pLaunchable->GetSection(0)->GetName());
            if (ObjectTypeOf(*pLaunchable) != "primitive")
            {
                return false; // only primitives can be launched
            }
        }
        // An empty list passes the loop untouched, so the launcher's count is checked separately.
        return d.m_uNumLaunchables > 0;
    }
    if (sType == "water" || sType == "fillingwater")
    {
        sRisingWaterDatas d;
        cIniLoader::ReadRisingWater(&rIni, d);
        // Branches that simply return true have no rule of their own on the values. They fail only
        // through the caller's check for reports.
        return true;
    }
    if (sType == "trackpart")
    {
        sTrackPartDatas d;
        cIniLoader::ReadTrackPart(&rIni, pWorld, 0, sCom, d);
        return true;
    }
    if (sType == "looping")
    {
        sLoopingDatas d;
        cIniLoader::ReadLooping(&rIni, pWorld, 0, sCom, d);
        return d.m_fLoopForceFactor >= 0;
    }
    if (sType == "start" || sType == "checkpoint" || sType == "finish" || sType == "startfinish")
    {
        sCheckpointDatas d;
        cIniLoader::ReadCheckpoint(&rIni, pWorld, 0, sCom, d);
        return true;
    }
    if (sType == "goal" || sType == "hole" || sType == "candy")
    {
        sGoalDatas d;
        cIniLoader::ReadGoal(&rIni, d);
        return true;
    }
    if (sType == "jumptarget")
    {
        sScoreZoneDatas d;
        cIniLoader::ReadScoreZone(&rIni, d);
        return true;
    }
    if (sType == "defi" || sType == "treasure" || sType == "achievement1" ||
        sType == "achievement2")
    {
        sDefiDatas d;
        cIniLoader::ReadDefi(&rIni, d);
        return true;
    }
    if (sType == "pickupbonus")
    {
        sPickUpBonusDatas d;
        cIniLoader::ReadPickUpBonus(&rIni, d);
        int32_t iSum = 0;
        for (const int32_t iProba : d.m_aiProbabilities)
        {
            iSum += iProba;
        }
        // Only bonus type 13 depends on the probabilities: with all of them 0 it fails, while
        // another type passes with the same zeros.
        return d.m_iBonusType != 13 || iSum > 0;
    }
    if (sType == "light")
    {
        sLightDatas d;
        cIniLoader::ReadLight(&rIni, d);
        return true;
    }
    if (sType == "forceemitter")
    {
        sForceEmitterDatas d;
        cIniLoader::ReadForceEmitter(&rIni, d);
        return true;
    }
    if (sType == "scriptedcamera")
    {
        sAimerDatas d;
        cIniLoader::ReadAimer(&rIni, d);
        // Both corners must be present in the section, since the record alone does not show
        // whether a value was given or defaulted.
        return rIni.FindKey("DetectionBoxDownPoint") && rIni.FindKey("DetectionBoxUpPoint");
    }
    if (sType == "povcamera")
    {
        sPovCameraDatas d;
        cIniLoader::ReadPovCamera(&rIni, d);
        return true;
    }
    if (sType == "aidetect" || sType == "airepulsor" || sType == "finisharea" ||
        sType == "gamearea" || sType == "minimap")
    {
        sZonePrimDatas d;
        cIniLoader::ReadPrimitive(rIni, d);
        return rIni.FindKey("Lengths");
    }
    if (sType == "cameraarea")
    {
        sZonePrimDatas d;
        cIniLoader::ReadBoxPrimitive(rIni, d);
        return true;
    }
    if (sType == "fog")
    {
        sFogDatas d;
        cIniLoader::ReadFog(rIni, d);
        return true;
    }
    // A new ObjectType in the sample data fails the descriptor test until a branch for it is added
    // above.
    return false;
}
} // namespace

TEST_F(cIniLoaderLevel, EverySampleDescriptorReadsWithoutReport)
{
    uint32_t uCount = 0;
    for (const auto& rEntry : std::filesystem::directory_iterator(k_sDATA / "Descriptors"))
    {
        const std::string sName = rEntry.path().filename().string();
        lcIni* pIni = Parse(Load(rEntry.path()));
        ASSERT_NE(pIni, nullptr) << sName;
        ASSERT_GT(pIni->GetSectionCount(), 0u) << sName;
        // Selects the first section, because the type lookup and the readers work on the current
        // one.
        pIni->FindSection(pIni->GetSection(0)->GetName());
        const std::string sType = ObjectTypeOf(*pIni);
        EXPECT_TRUE(ReadDescriptor(*pIni, sType)) << sName << " (ObjectType " << sType << ")";
        EXPECT_EQ(m_tServices.GetReports().size(), 0u) << sName << "\n"
                                                       << m_tServices.DescribeReports();
        // Cleared for each file, so that a report is blamed on the descriptor that caused it and
        // not on all those after it.
        m_tServices.ClearReports();
        ++uCount;
    }
    // Guards against a nearly empty folder, for which the loop would pass with little or nothing
    // checked.
    EXPECT_GT(uCount, 30u);
}

TEST_F(cIniLoaderLevel, EverySampleLevelReadsWithoutReport)
{
    std::set<int32_t> aStylesWithObjects;
    for (int32_t iChallenge = 0; iChallenge < 46; ++iChallenge)
    {
        const std::string sName = k_aCHALLENGE_NAMES[iChallenge].m_pName;
        const std::filesystem::path sDam = k_sDATA / "Levels" / (sName + ".dam");
        ASSERT_TRUE(std::filesystem::exists(sDam)) << sName;
        const sLevelInfo sInfo = Read(Load(sDam));
        // The bounds here exclude what a failed read leaves behind: style 0 is the result for an
        // unknown name, and "No display name" the default title.
        EXPECT_GE(sInfo.m_iRaceStyle, 1) << sName;
        EXPECT_LE(sInfo.m_iWorld, 11) << sName;
        EXPECT_STRNE(sInfo.m_sDisplayedName.GetText(), "No display name") << sName;
        EXPECT_GE(sInfo.m_sRules.m_iRecommendedPlayers, 2) << sName;

        const std::filesystem::path sObjects = k_sDATA / "Levels" / (sName + ".ini");
        if (std::filesystem::exists(sObjects))
        {
            // A style counts as playable only if the level also has its object file. A level file
            // alone does not satisfy the check at the end.
            aStylesWithObjects.insert(sInfo.m_iRaceStyle);
            EXPECT_GE(sInfo.m_sRules.m_iCountdownStart, 0) << sName;
            EXPECT_LE(sInfo.m_sRules.m_iCountdownStart, 3) << sName;
            EXPECT_GE(sInfo.m_sRules.m_iRounds, 1) << sName;
            uint32_t uPrevious = 0; // id of the last track part, as the loader keeps it
            for (const std::string& sSection : SplitSections(Load(sObjects)))
            {
                lcIni* pIni = Parse(sSection);
                ASSERT_NE(pIni, nullptr);
                pIni->FindSection(pIni->GetSection(0)->GetName());
                sComDatas sCom;
                cIniLoader::ReadComDatas(pIni, sCom);
                const std::string sFile = sCom.m_sFileName.GetText();
                // With no dot in the name rfind returns npos, and adding 1 wraps to 0, so the
                // whole name is taken as the extension and the file is treated as a descriptor.
                const std::string sExt = sFile.substr(sFile.rfind('.') + 1);
                // These objects have no descriptor to open, so only the position is checked and
                // the rest of the loop is skipped.
                if (sExt == "ldo")
                {
                    EXPECT_TRUE(sCom.bPositionGiven) << sName << " " << sSection;
                    continue;
                }
                lcIni* pDescriptor = Parse(Load(k_sDATA / "Descriptors" / sFile));
                ASSERT_NE(pDescriptor, nullptr) << sName << ": " << sFile;
                ASSERT_GT(pDescriptor->GetSectionCount(), 0u) << sFile;
                pDescriptor->FindSection(pDescriptor->GetSection(0)->GetName());
                const std::string sType = ObjectTypeOf(*pDescriptor);
                if (sType == "trackpart" || sType == "looping")
                {
                    // Only a part that follows another may leave its position out.
                    EXPECT_TRUE(sCom.bPositionGiven || uPrevious != 0) << sName << " " << sFile;
                    // Only zero or not zero matters here. The first part of a level must give its
                    // position, and later ones may follow on from it, even with other objects in
                    // between.
                    uPrevious++;
                }
                else
                {
                    EXPECT_TRUE(sCom.bPositionGiven) << sName << " " << sFile;
                }
            }
        }
        const std::filesystem::path sGraph = k_sDATA / "Levels" / (sName + ".gra");
        if (std::filesystem::exists(sGraph))
        {
            sRoadNodeDefaults sDefaults;
            // The graph's fallbacks come from the level just read, so a node without its own
            // speeds or road width takes the level's.
            sDefaults.m_fSpeedMin = sInfo.m_fAISpeedMin;
            sDefaults.m_fSpeedMax = sInfo.m_fAISpeedMax;
            sDefaults.m_fSpeedExpected = sInfo.m_fAISpeedExpected;
            sDefaults.m_fRoadWidth = sInfo.m_sRules.m_fRoadWidth;
            std::set<int32_t> aIDs;
            // Nodes must stand before the links that use them, because the ids are collected as
            // the sections go by.
            for (const std::string& sSection : SplitSections(Load(sGraph)))
            {
                lcIni* pIni = Parse(sSection);
                ASSERT_NE(pIni, nullptr);
                pIni->FindSection(pIni->GetSection(0)->GetName());
                // Searching backwards from position 0 tests only the start of the text. Any
                // section that is not a node is read as a link.
                if (sSection.rfind("[node]", 0) == 0)
                {
                    sRoadNodeDatas n;
                    cIniLoader::ReadRoadNode(pIni, sDefaults, n);
                    // The insertion fails for an id already seen, so two nodes sharing one id in a
                    // graph are caught here.
                    EXPECT_TRUE(aIDs.insert(n.m_iID).second) << sName << " node " << n.m_iID;
                    // FLT_MAX would mean that neither the node nor the level gives a maximum
                    // speed.
                    EXPECT_LT(n.m_sInfo.m_afLimits[0], FLT_MAX) << sName;
                }
                else
                {
                    sRoadLinkDatas l;
                    cIniLoader::ReadRoadLink(pIni, l);
                    // Both ends must be nodes already read. A link with a missing key reads as 0
                    // and passes only if a node 0 exists.
                    EXPECT_TRUE(aIDs.count(l.m_iIn) && aIDs.count(l.m_iOut)) << sName;
                }
            }
        }
        EXPECT_EQ(m_tServices.GetReports().size(), 0u) << sName << "\n"
                                                       << m_tServices.DescribeReports();
        m_tServices.ClearReports();
    }
    // A playable level of every race style the championship uses.
    for (int32_t iStyle = 1; iStyle < E_RACESTYLE_MAX; ++iStyle)
    {
        // Style 0 is left out because it stands for an unknown name, and E_RACESTYLE_MAX itself is
        // not a style to cover.
        EXPECT_TRUE(aStylesWithObjects.count(iStyle)) << "race style " << iStyle;
    }
}
