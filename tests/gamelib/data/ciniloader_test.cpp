/*
 * Checks how cIniLoader reads and writes game options and player profiles as INI text. A test
 * writes a text into a temporary folder, opens it through g_pIniManager, reads it into a record
 * and compares the fields; the writing tests go through lcIniWriter and compare file contents,
 * often after reading the result back. The folder objects are declared before the core services,
 * so C++ destroys the services first, while the folders still exist. The services also collect
 * reports, and many tests check these to tell a silent default from a value that was refused.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <filesystem>
#include <string>

#include "ciniloader.h"
#include "coreservices.h"
#include "databanktestfiles.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lciniwriter.h"
#include "lcstring.h"
#include "testtempdir.h"

namespace
{

// Parses a text as a file of that name and hands it to the check; releases it afterwards.
template <typename F> void WithIni(const char* pName, const std::string& sText, F&& fCheck)
{
    WriteTestFile(pName, sText);
    lcIni* pIni = g_pIniManager->Open(pName);
    // On a failed open ASSERT_NE leaves only this helper: the check and the Release are skipped,
    // and the calling test runs on with a record that was not read.
    ASSERT_NE(pIni, nullptr) << sText;
    fCheck(*pIni);
    g_pIniManager->Release(pIni);
}

// Appends one record with a mix of set and unset results. With fBest 74.9 it holds 74.9, unset and
// 12.5, plus a championship best of 75.9. Records keep the order of the calls, which the tests
// rely on when they index them.
sPlayerProfile& AddRecord(sPlayerProfile& rProfile, const char* pLevel, float fBest, int32_t iRank)
{
    sLevelRecord sRecord;
    sRecord.m_sLevelName.AssignText(pLevel);
    sRecord.m_afBest[0] = fBest;
    // Left unset between two set results on purpose: the file numbers results from 1, so this is
    // Best_2, the key the restart test expects to be missing from the text.
    sRecord.m_afBest[1] = k_UNSET_RESULT;
    sRecord.m_afBest[2] = 12.5f;
    sRecord.m_iChampionshipRank = iRank;
    sRecord.m_fChampionshipBest = fBest + 1.0f;
    rProfile.m_aLevelRecords.Add(sRecord);
    return rProfile;
}

// Fills the same progress at each call, so a test can build the expected profile a second time
// instead of carrying it over from the saving side. Index 45 of the challenges and 11 of the
// bonuses are the highest ones that the reset test at the end visits.
void MakeProgress(sPlayerProfile& rProfile)
{
    rProfile.m_sPlayerInfo.eCountry = E_COUNTRIES::E_COUNTRY_UK;
    rProfile.m_sPlayerInfo.m_iDifficulty = 3;
    rProfile.m_aiChallenges[4] = 4;
    rProfile.m_aiChallenges[45] = 2;
    rProfile.m_aiBonus[11] = 1;
    // The file counts this array from 1: index 0 is stored as Defi1 and index 3 as Defi4.
    rProfile.m_aiDefis[0] = 7;
    rProfile.m_aiDefis[3] = 9;
    AddRecord(rProfile, "FrBistroDayRace", 74.9f, 1);
    AddRecord(rProfile, "UkMiniGolfRace", 101.25f, 2);
}

// Compares progress exactly, floats included, so a value such as 74.9 must come back from its text
// with the same bits. The player name is not compared; tests that care about it check it
// themselves.
void ExpectSameProgress(const sPlayerProfile& a, const sPlayerProfile& b)
{
    EXPECT_EQ(a.m_sPlayerInfo.eCountry.Get(), b.m_sPlayerInfo.eCountry.Get());
    EXPECT_EQ(a.m_sPlayerInfo.m_iDifficulty, b.m_sPlayerInfo.m_iDifficulty);
    EXPECT_EQ(memcmp(a.m_aiChallenges, b.m_aiChallenges, sizeof(a.m_aiChallenges)), 0);
    EXPECT_EQ(memcmp(a.m_aiBonus, b.m_aiBonus, sizeof(a.m_aiBonus)), 0);
    EXPECT_EQ(memcmp(a.m_aiDefis, b.m_aiDefis, sizeof(a.m_aiDefis)), 0);
    // Fatal, because the loop below indexes both arrays with the size of the first; going on with
    // a shorter second array would read past its end.
    ASSERT_EQ(a.m_aLevelRecords.GetSize(), b.m_aLevelRecords.GetSize());
    for (uint32_t u = 0; u < a.m_aLevelRecords.GetSize(); ++u)
    {
        const sLevelRecord& ra = a.m_aLevelRecords[u];
        const sLevelRecord& rb = b.m_aLevelRecords[u];
        EXPECT_STREQ(ra.m_sLevelName.GetText(), rb.m_sLevelName.GetText());
        EXPECT_EQ(memcmp(ra.m_afBest, rb.m_afBest, sizeof(ra.m_afBest)), 0) << u;
        EXPECT_EQ(ra.m_iChampionshipRank, rb.m_iChampionshipRank);
        EXPECT_EQ(ra.m_fChampionshipBest, rb.m_fChampionshipBest);
    }
}

// Returns true only if both steps worked: when WriteProfile fails, the && stops before SaveRemote
// and nothing is stored under the name.
bool SaveProfileRemote(const sPlayerProfile& rProfile, const char* pName)
{
    lcIniWriter tWriter;
    tWriter.Open(pName);
    return cIniLoader::WriteProfile(tWriter, rProfile) &&
           tWriter.SaveRemote(lcStringAlloc::FromLiteral(pName));
}

// Gives false both when the file cannot be opened and when its contents are refused as a profile,
// so a test that must tell the two apart has to call the manager itself.
bool LoadProfileRemote(sPlayerProfile& rProfile, const char* pName)
{
    lcIni* pIni = g_pIniManager->OpenRemote(lcStringAlloc::FromLiteral(pName));
    const bool bRead = pIni != nullptr && cIniLoader::ReadProfile(pIni, rProfile);
    if (pIni != nullptr)
    {
        g_pIniManager->Release(pIni);
    }
    return bRead;
}
} // namespace

// The section is there but has no keys, so the values expected after the first read are the ones a
// missing key yields. The second read shows that a key with an empty text is not a missing key:
// TexturesDir goes from "high" to "" instead of staying at its default.
TEST(cIniLoader, EmptyOptionsFileGivesTheDefaults)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    sGameOptions o;
    WithIni("Options.ini", "[Graph]\n", [&](lcIni& r) { cIniLoader::ReadOptions(r, o); });
    EXPECT_TRUE(o.m_bFullScreen);
    EXPECT_EQ(o.m_iWindowWidth, 1024);
    EXPECT_EQ(o.m_iWindowHeight, 768);
    EXPECT_EQ(o.m_iWindowDepth, 32);
    EXPECT_EQ(o.m_iRefreshRate, 60);
    EXPECT_FLOAT_EQ(o.m_fGamma, 1.0f);
    EXPECT_EQ(o.m_iShadowStyle, 1);
    EXPECT_STREQ(o.m_sShadowsFile.GetText(), "Shadow.ini");
    EXPECT_STREQ(o.m_sShadowSettings.GetText(), "Best");
    EXPECT_STREQ(o.m_sTexturesDir.GetText(), "high");
    EXPECT_TRUE(o.m_bWaterEffect);
    EXPECT_FALSE(o.m_bDisplayConsole);
    EXPECT_STREQ(o.m_sDebugLanguage.GetText(), "English");
    EXPECT_TRUE(o.m_bEnableSound);
    EXPECT_EQ(o.m_iSoundVolume, 255);
    EXPECT_EQ(o.m_iFXVolume, 150);
    EXPECT_EQ(o.m_iMusicVolume, 150);
    EXPECT_STREQ(o.m_szIpServer, "10.0.0.1");
    EXPECT_EQ(o.m_uPort, 3404);
    EXPECT_EQ(o.m_iNetUploadQuota, 20000);
    for (int32_t iController : o.m_aiControllers)
    {
        EXPECT_EQ(iController, 0);
    }
    // Missing keys are normal and must stay silent.
    EXPECT_EQ(tServices.GetReports().size(), 0u) << tServices.DescribeReports();
    // An empty text read into a record that held one empties it.
    WithIni("Options2.ini", "[Graph]\nTexturesDir=\"\"\n",
            [&](lcIni& r) { cIniLoader::ReadOptions(r, o); });
    EXPECT_STREQ(o.m_sTexturesDir.GetText(), "");
}

// NetUploadQuota is read but not written. The 5000 from the first file is therefore gone after a
// round trip, and the second read falls back to 20000, while the other values checked here
// survive.
TEST(cIniLoader, OptionsRoundTripLosesOnlyTheUploadQuota)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    sGameOptions o;
    // The values differ from the defaults, so a key lost on the way would show up: width 1280
    // against 1024, gamma 1.25 against 1. DisplayConsole=5 checks that a switch takes a non-zero
    // number as on, and 65535 is the highest port that fits 16 bits.
    WithIni("In.ini",
            "[Graph]\nFullScreen=0\nWindowWidth=1280\nGamma=1.25\nShadowsFile=\"My Shadow.ini\"\n"
            "DisplayConsole=5\n[Debug]\nUseDebugLanguage=1\nDebugLanguage=\"German\"\n"
            "[Sound]\nEnableSound=0\nMusicVolume=7\n[Net]\nIpServer=\"192.168.1.20\"\n"
            "Port=65535\nNetUploadQuota=5000\n[Controls]\nC0=3\nC3=1\n",
            [&](lcIni& r) { cIniLoader::ReadOptions(r, o); });
    EXPECT_EQ(o.m_iNetUploadQuota, 5000);
    lcIniWriter tWriter;
    tWriter.Open("Options.ini");
    cIniLoader::WriteOptions(tWriter, o);
    ASSERT_TRUE(tWriter.Save());
    const std::string sFirst = ReadTestFile("Options.ini");
    sGameOptions b;
    WithIni("Options.ini", sFirst, [&](lcIni& r) { cIniLoader::ReadOptions(r, b); });
    EXPECT_EQ(b.m_iNetUploadQuota, 20000);
    b.m_iNetUploadQuota = o.m_iNetUploadQuota;
    EXPECT_EQ(b.m_iWindowWidth, 1280);
    EXPECT_FLOAT_EQ(b.m_fGamma, 1.25f);
    EXPECT_STREQ(b.m_sShadowsFile.GetText(), "My Shadow.ini");
    EXPECT_TRUE(b.m_bDisplayConsole);
    EXPECT_STREQ(b.m_sDebugLanguage.GetText(), "German");
    EXPECT_STREQ(b.m_szIpServer, "192.168.1.20");
    EXPECT_EQ(b.m_uPort, 65535);
    EXPECT_EQ(b.m_aiControllers[0], 3);
    EXPECT_EQ(b.m_aiControllers[3], 1);
    // Written again from what was read: the same bytes.
    lcIniWriter tSecond;
    tSecond.Open("Options2.ini");
    cIniLoader::WriteOptions(tSecond, b);
    ASSERT_TRUE(tSecond.Save());
    // Equal bytes also cover the keys that are not checked one by one above, and would reveal a
    // number that changes its text when it is written a second time.
    EXPECT_EQ(ReadTestFile("Options2.ini"), sFirst);
}

// The two bad values are handled differently. The port is reported but still stored, cut to 16
// bits: 70000 - 65536 = 4464. The server text is refused as a whole at 32 characters and the
// default address stays; 31 characters is the longest text accepted.
TEST(cIniLoader, BadNetworkValues)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    sGameOptions o;
    const std::string sLong(32, '1');
    WithIni("Options.ini", "[Net]\nPort=70000\nIpServer=\"" + sLong + "\"\n",
            [&](lcIni& r) { cIniLoader::ReadOptions(r, o); });
    EXPECT_EQ(o.m_uPort, 4464);
    EXPECT_TRUE(tServices.HasAssertion("port <= 0xFFFF"));
    EXPECT_STREQ(o.m_szIpServer, "10.0.0.1"); // refused, not cut
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_TRACE, "IpServer of 32 characters refused"));
    const std::string sLongest(31, '2');
    WithIni("Options2.ini", "[Net]\nIpServer=\"" + sLongest + "\"\n",
            [&](lcIni& r) { cIniLoader::ReadOptions(r, o); });
    EXPECT_EQ(std::string(o.m_szIpServer), sLongest);
}

// A slot keeps the profile chosen before, as long as that profile is still stored; any other
// name falls back to what a first start has ("Player1" in slot 0, no profile in the others).
TEST(cIniLoader, GameplayOptionsKeepTheSlotsStoredProfiles)
{
    cTestTempDir tDir;
    cTestUserHome tHome;
    cTestCoreServices tServices;
    // No profile has been saved in this home yet, so the folder is made by hand before the files
    // are put into it.
    std::filesystem::create_directories(tHome.RemoteFolder());
    // These stubs have no PlayerName, and ReadProfile would refuse them. They are enough here
    // because a slot asks whether a profile of that name is stored, not whether it can be loaded.
    for (const char* pName : {"Zoe", "Max", "Ann"})
        WriteTestFile(tHome.RemoteFolder() / pName, "[Player]\n");
    // m_sProfiles is the body of the [Profiles] section, and m_iTraces counts the names that were
    // refused. "Gone" stands in two slots and so costs two traces; an empty name, a missing key or
    // a "Player1" that was not saved yet costs none.
    const struct
    {
        const char* m_pWhat;
        std::string m_sProfiles;
        const char* m_apSlots[4];
        int32_t m_iTraces;
    } aRows[] = {
        {"all four stored", "P0=\"Zoe\"\nP1=\"Max\"\nP2=\"Ann\"\nP3=\"Zoe\"\n",
         {"Zoe", "Max", "Ann", "Zoe"}, 0},
        {"gaps stay empty", "P0=\"Zoe\"\nP2=\"Max\"\n", {"Zoe", "", "Max", ""}, 0},
        {"no keys", "", {"Player1", "", "", ""}, 0},
        {"Player1 not saved yet", "P0=\"Player1\"\nP1=\"\"\n", {"Player1", "", "", ""}, 0},
        {"slot 0 emptied on purpose", "P0=\"\"\nP1=\"Max\"\n", {"Player1", "Max", "", ""}, 0},
        {"deleted profiles", "P0=\"Gone\"\nP1=\"Max\"\nP3=\"Gone\"\n",
         {"Player1", "Max", "", ""}, 2},
        {"names that are no file name", "P0=\"../Zoe\"\nP1=\"Remote/Max\"\nP2=\" Ann\"\n",
         {"Player1", "", "", ""}, 3},
    };
    int iRow = 0;
    for (const auto& rRow : aRows)
    {
        SCOPED_TRACE(rRow.m_pWhat);
        tServices.ClearReports();
        sGameOptions o;
        // Every slot starts with a name that no row expects, so a slot the reader forgot to
        // overwrite would still say "Old".
        for (uint32_t u = 0; u < 4; ++u)
            o.m_asProfileNames[u].AssignText("Old");
        const std::string sName = "Profiles" + std::to_string(iRow++) + ".ini"; // one per row: the cache
        WithIni(sName.c_str(), "[Gameplay]\n[Profiles]\n" + rRow.m_sProfiles,
                [&](lcIni& r) { cIniLoader::ReadGameplayOptions(r, o); });
        for (uint32_t u = 0; u < 4; ++u)
            EXPECT_STREQ(o.m_asProfileNames[u].GetText(), rRow.m_apSlots[u]) << "slot " << u;
        EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_TRACE), rRow.m_iTraces)
            << tServices.DescribeReports();
        // The total must equal the trace count, which means that no report went to another
        // channel.
        EXPECT_EQ(tServices.GetReports().size(), static_cast<size_t>(rRow.m_iTraces))
            << tServices.DescribeReports();
    }
}

// No profile is stored in this home, so "Zoe" and "Max" are dropped on reading and slot 0 becomes
// "Player1". The empty [Gameplay] section gives the defaults of the switches.
TEST(cIniLoader, GameplayOptionsReadTheSwitchesAndWriteTheSlotNames)
{
    cTestTempDir tDir;
    cTestUserHome tHome;
    cTestCoreServices tServices;
    sGameOptions o;
    WithIni("Profiles.ini", "[Gameplay]\n[Profiles]\nP0=\"Zoe\"\nP2=\"Max\"\n",
            [&](lcIni& r) { cIniLoader::ReadGameplayOptions(r, o); });
    EXPECT_FALSE(o.m_bAutoRespawn);
    EXPECT_TRUE(o.m_bEnableBonus);
    EXPECT_TRUE(o.m_bEnableReplay);
    // Set by hand after the read. It appears in the output although no such profile is stored:
    // names are checked against the stored profiles on reading, not on writing.
    o.m_asProfileNames[1].AssignText("Zoe");
    lcIniWriter tWriter;
    tWriter.Open("Out.ini");
    cIniLoader::WriteGameplayOptions(tWriter, o);
    ASSERT_TRUE(tWriter.Save());
    EXPECT_EQ(
        ReadTestFile("Out.ini"),
        "\r\n[Gameplay]\r\nAutoRespawn = 0\r\nEnableBonus = 1\r\nEnableReplay = 1\r\n"
        "\r\n[Profiles]\r\nP0 = \"Player1\"\r\nP1 = \"Zoe\"\r\nP2 = \"\"\r\nP3 = \"\"\r\n\r\n");
}

TEST(cIniLoader, ProfileSurvivesARestartWithItsProgress)
{
    cTestTempDir tDir;
    cTestUserHome tHome;
    std::string sFirstText;
    {
        // These services end with the block, and their INI cache with them, so the later load has
        // to parse the file from disk. The folders are declared outside and keep the file.
        cTestCoreServices tServices;
        sPlayerProfile sProfile;
        MakeProgress(sProfile);
        ASSERT_TRUE(SaveProfileRemote(sProfile, "Zoe"));
        sFirstText = ReadTestFile(tHome.RemoteFolder() / "Zoe");
    }
    // A result not reached yet is left out, not written as the lowest float.
    EXPECT_EQ(sFirstText.find("-340282"), std::string::npos) << sFirstText;
    // AddRecord leaves the second result unset in both records, so the key must not appear
    // anywhere in the text.
    EXPECT_EQ(sFirstText.find("Best_2"), std::string::npos) << sFirstText;
    // A new pass of the program: new services, empty cache.
    cTestCoreServices tServices;
    sPlayerProfile sRead;
    ASSERT_TRUE(LoadProfileRemote(sRead, "Zoe"));
    sPlayerProfile sExpected;
    MakeProgress(sExpected);
    ExpectSameProgress(sRead, sExpected);
    // Checked apart, since ExpectSameProgress leaves the name out. The profile is stored as "Zoe",
    // but the file's name does not become the player's name.
    EXPECT_STREQ(sRead.m_sPlayerInfo.m_sName.GetText(), "Player1");
    // Written back from what was read: byte for byte the same file.
    ASSERT_TRUE(SaveProfileRemote(sRead, "Zoe2"));
    EXPECT_EQ(ReadTestFile(tHome.RemoteFolder() / "Zoe2"), sFirstText);
    EXPECT_EQ(tServices.GetReports().size(), 0u) << tServices.DescribeReports();
}

// Saving goes through a temporary file, Zoe.tmp, that replaces the old one by renaming. A folder
// of that name makes the save fail before the old profile is touched.
TEST(cIniLoader, AFailedSaveKeepsThePreviousProfileWhole)
{
    cTestTempDir tDir;
    cTestUserHome tHome;
    cTestCoreServices tServices;
    sPlayerProfile sOld;
    MakeProgress(sOld);
    ASSERT_TRUE(SaveProfileRemote(sOld, "Zoe"));
    const std::string sOldText = ReadTestFile(tHome.RemoteFolder() / "Zoe");
    // The process dies between writing and renaming: here the write itself cannot happen.
    std::filesystem::create_directories(tHome.RemoteFolder() / "Zoe.tmp");
    sPlayerProfile sNew;
    MakeProgress(sNew);
    // Makes the new profile differ from the old one (4 instead of 0), otherwise an overwritten
    // file would have the same text and pass unnoticed.
    sNew.m_aiChallenges[0] = 4;
    EXPECT_FALSE(SaveProfileRemote(sNew, "Zoe")); // not reported as saved
    EXPECT_EQ(ReadTestFile(tHome.RemoteFolder() / "Zoe"), sOldText);
    sPlayerProfile sRead;
    ASSERT_TRUE(LoadProfileRemote(sRead, "Zoe"));
    ExpectSameProgress(sRead, sOld);
}

// Three ways to be refused: a text that does not parse, a null INI, and a text without a usable
// player name. In each case the caller gets false, and the damaged file keeps its bytes so that
// its owner can still repair it.
TEST(cIniLoader, DamagedProfilesAreRefusedAndLeftOnDisk)
{
    cTestTempDir tDir;
    cTestUserHome tHome;
    cTestCoreServices tServices;
    const std::string sDamaged = "[Player]\nPlayerName=\"Zoe\"\n#broken\n";
    WriteTestFile(tHome.RemoteFolder() / "Zoe", sDamaged);
    sPlayerProfile sProfile;
    EXPECT_FALSE(LoadProfileRemote(sProfile, "Zoe"));
    EXPECT_EQ(ReadTestFile(tHome.RemoteFolder() / "Zoe"), sDamaged);
    EXPECT_FALSE(cIniLoader::ReadProfile(nullptr, sProfile));
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ASSERT, "No comment"));
    // Without a player name nothing is read.
    WithIni("NoName.ini", "[Player]\nCountry=\"US\"\n[Championship]\nChallenge0=4\n",
            [&](lcIni& r) { EXPECT_FALSE(cIniLoader::ReadProfile(&r, sProfile)); });
    // The file says Challenge0=4 and a country, yet both fields keep their starting values: the
    // name is checked before anything is stored.
    EXPECT_EQ(sProfile.m_aiChallenges[0], 0);
    EXPECT_EQ(sProfile.m_sPlayerInfo.eCountry.Get(), 0);
    // This exact text as a name is refused like a missing one, although the key is present.
    WithIni("Npn.ini", "[Player]\nPlayerName=\"%%npn%%\"\n",
            [&](lcIni& r) { EXPECT_FALSE(cIniLoader::ReadProfile(&r, sProfile)); });
}

// Hand-edited values outside the game's ranges are brought into them, with one trace.
TEST(cIniLoader, ProfileValuesOutOfRangeAreBroughtIntoIt)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    // Difficulty is held to 1 to 3: "0" and "-5" become 1, "7" becomes 3, and "2" passes
    // unchanged.
    const struct
    {
        const char* m_pDifficulty;
        int32_t m_iDifficulty;
    } k_aCases[] = {{"0", 1}, {"7", 3}, {"-5", 1}, {"2", 2}};
    for (const auto& r : k_aCases)
    {
        SCOPED_TRACE(r.m_pDifficulty);
        sPlayerProfile sProfile;
        // Challenges are held to 0 to 4, so 9 becomes 4 and -2 becomes 0, while 4 is still inside.
        WithIni("Edited.ini",
                std::string("[Player]\nPlayerName=\"Zoe\"\nDifficulty=") + r.m_pDifficulty +
                    "\n[Championship]\nChallenge3=9\nChallenge5=-2\nChallenge6=4\n[Bonus]\n"
                    "[Defis]\nDefi2=5\n",
                [&](lcIni& rIni) { EXPECT_TRUE(cIniLoader::ReadProfile(&rIni, sProfile)); });
        EXPECT_EQ(sProfile.m_sPlayerInfo.m_iDifficulty, r.m_iDifficulty);
        EXPECT_EQ(sProfile.m_aiChallenges[3], 4);
        EXPECT_EQ(sProfile.m_aiChallenges[5], 0);
        EXPECT_EQ(sProfile.m_aiChallenges[6], 4);
        EXPECT_EQ(sProfile.m_aiDefis[1], 5) << "series points have no upper bound";
    }
    // One trace for a profile, however many values were moved. Case "0" corrects three values and
    // adds one trace; case "2" has a good difficulty but still counts for its two challenges. Four
    // profiles give four.
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_TRACE), 4) << tServices.DescribeReports();
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_ERROR), 0) << tServices.DescribeReports();
}

// The first four sections are taken by position, and those after them are level records whatever
// they are called: the second [Player] becomes a record named "Player". Key names and the country
// code match in any case.
TEST(cIniLoader, ProfileSectionsByPosition)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    sPlayerProfile sProfile;
    WithIni("P.ini",
            "[Player]\nplayername=\"Zoe\"\nCountry=\"us\"\n[Championship]\nChallenge45=3\n"
            "[Bonus]\nBonus11=1\n[Defis]\nDefi0=99\nDefi1=5\nDefi4=8\n"
            "[LevelA]\nBest_1=10.5\nBest_3=30\nChampionship_rank=1\n"
            "[Player]\nBest_2=2\nChampionship_best=4\n"
            "[LevelC]\nBest_1=-340282346638528859811704183484516925440.000000\n"
            "Championship_best=-340282346638528859811704183484516925440.000000\n",
            [&](lcIni& r) { EXPECT_TRUE(cIniLoader::ReadProfile(&r, sProfile)); });
    // The file says "Zoe", but the record still has its starting name: PlayerName must be there,
    // yet it is not copied.
    EXPECT_STREQ(sProfile.m_sPlayerInfo.m_sName.GetText(), "Player1");
    EXPECT_EQ(sProfile.m_sPlayerInfo.eCountry.Get(), E_COUNTRIES::E_COUNTRY_US);
    EXPECT_EQ(sProfile.m_sPlayerInfo.m_iDifficulty, 1);
    EXPECT_EQ(sProfile.m_aiChallenges[45], 3);
    // A new profile has 1 here, so the 0 shows that a missing key overwrites the starting value.
    EXPECT_EQ(sProfile.m_aiChallenges[4], 0); // read as absent, not kept
    EXPECT_EQ(sProfile.m_aiBonus[11], 1);
    // Keys count from 1, so Defi1=5 lands in index 0, and Defi0=99 has no place in the array.
    EXPECT_EQ(sProfile.m_aiDefis[0], 5);
    EXPECT_EQ(sProfile.m_aiDefis[3], 8);
    ASSERT_EQ(sProfile.m_aLevelRecords.GetSize(), 3u);
    // An older file wrote "no result yet" as the lowest float: it still reads as none.
    EXPECT_EQ(sProfile.m_aLevelRecords[2].m_afBest[0], k_UNSET_RESULT);
    EXPECT_EQ(sProfile.m_aLevelRecords[2].m_fChampionshipBest, k_UNSET_RESULT);
    const sLevelRecord& a = sProfile.m_aLevelRecords[0];
    EXPECT_FLOAT_EQ(a.m_afBest[0], 10.5f);
    EXPECT_EQ(a.m_afBest[1], k_UNSET_RESULT);
    EXPECT_EQ(a.m_iChampionshipRank, 1);
    EXPECT_EQ(a.m_fChampionshipBest, k_UNSET_RESULT);
    const sLevelRecord& b = sProfile.m_aLevelRecords[1];
    EXPECT_STREQ(b.m_sLevelName.GetText(), "Player");
    EXPECT_FLOAT_EQ(b.m_afBest[1], 2.0f);
    EXPECT_EQ(b.m_iChampionshipRank, k_UNSET_RANK);
}

// A country that is not known does not cost the player the profile. Reading reports it and stores
// 0; writing a number that has no code, here 5, gives an empty text and still succeeds.
TEST(cIniLoader, CountriesInProfiles)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    sPlayerProfile sProfile;
    WithIni("P.ini", "[Player]\nPlayerName=\"a\"\nCountry=\"XX\"\n",
            [&](lcIni& r) { EXPECT_TRUE(cIniLoader::ReadProfile(&r, sProfile)); });
    EXPECT_EQ(sProfile.m_sPlayerInfo.eCountry.Get(), 0);
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ASSERT, "Unknown country in profile"));
    sProfile.m_sPlayerInfo.eCountry = 5;
    lcIniWriter tWriter;
    tWriter.Open("Out.ini");
    EXPECT_TRUE(cIniLoader::WriteProfile(tWriter, sProfile));
    ASSERT_TRUE(tWriter.Save());
    EXPECT_NE(ReadTestFile("Out.ini").find("Country = \"\"\r\n"), std::string::npos);
}

TEST(cIniLoader, NamesThatWouldBreakTheFilesAreRefused)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    struct sCase
    {
        const char* m_pName;
        bool m_bValid;
    };
    // The ends of a name are held to stricter rules than its middle: an underscore passes in
    // "a-b_c" but not in "_x", and a space passes in "Max 2" but not in "trail ". The last name is
    // 36 ordinary digits and is refused too.
    const sCase aCases[] = {{"Zoe", true},
                            {"Max 2", true},
                            {"a-b_c", true},
                            {"", false},
                            {"../Options", false},
                            {"a/b", false},
                            {"a\\b", false},
                            {".hidden", false},
                            {"_x", false},
                            {"q\"uote", false},
                            {"trail ", false},
                            {"x]", false},
                            {"123456789012345678901234567890123456", false}};
    for (const sCase& rCase : aCases)
    {
        EXPECT_EQ(cIniLoader::IsValidProfileName(rCase.m_pName), rCase.m_bValid) << rCase.m_pName;
    }
    EXPECT_FALSE(cIniLoader::IsValidProfileName(nullptr));
}

// A level record whose name would not read back as its own section is left out alone: the rest
// of the profile, the records after it included, is still saved.
TEST(cIniLoader, ALevelRecordWithABadNameIsLeftOutAlone)
{
    cTestTempDir tDir;
    cTestUserHome tHome;
    cTestCoreServices tServices;
    sPlayerProfile sProfile;
    sProfile.m_aiChallenges[8] = 3;
    AddRecord(sProfile, "Good", 1.0f, 1);
    AddRecord(sProfile, "]bad", 2.0f, 2);
    AddRecord(sProfile, "Level(2)", 3.0f, 1);
    AddRecord(sProfile, "After", 4.0f, 2);
    // Still true with two records left out: a bad name gives a trace, not a failed save.
    ASSERT_TRUE(SaveProfileRemote(sProfile, "Kim"));
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_TRACE, "Level record ]bad cannot be written"));
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_TRACE, "Level record Level(2) cannot be written"));
    sPlayerProfile sRead;
    ASSERT_TRUE(LoadProfileRemote(sRead, "Kim"));
    EXPECT_EQ(sRead.m_aiChallenges[8], 3);
    // The kept records close up, so "After" moves from index 3 to index 1.
    ASSERT_EQ(sRead.m_aLevelRecords.GetSize(), 2u);
    EXPECT_STREQ(sRead.m_aLevelRecords[0].m_sLevelName.GetText(), "Good");
    EXPECT_STREQ(sRead.m_aLevelRecords[1].m_sLevelName.GetText(), "After");
    EXPECT_EQ(sRead.m_aLevelRecords[1].m_afBest[0], 4.0f);
}

// Looks at a profile straight after construction. Challenges 4, 12 and 15 and bonuses 0 and 1
// start at 1, the others at 0; the list of fun challenges is filled with the end value instead of
// zero.
TEST(cIniLoader, ResetPrivateInfoOpensTheFirstChallengesAndBonuses)
{
    cTestCoreServices tServices;
    sPlayerProfile sProfile;
    for (int32_t c = 0; c < 46; ++c)
    {
        EXPECT_EQ(sProfile.m_aiChallenges[c], c == 4 || c == 12 || c == 15 ? 1 : 0) << c;
    }
    for (int32_t b = 0; b < 12; ++b)
    {
        EXPECT_EQ(sProfile.m_aiBonus[b], b < 2 ? 1 : 0) << b;
    }
    for (const E_CHALLENGES& rChallenge : sProfile.m_aeFunChallenges)
    {
        EXPECT_EQ(rChallenge.Get(), E_CHALLENGES::E_CHALLENGE_MAX);
    }
}
