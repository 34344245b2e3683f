/*
 * Checks the bytes lcIniWriter produces and what a save does to the files on disk. A writer is
 * opened with a name, collects lines through its Write calls, and puts them out in Save,
 * SaveRemote or its destructor. Save closes the writer whether it succeeds or fails. On disk the
 * text goes first to a file with .tmp added, and takes the place of the old file once it is whole,
 * which the failure tests rely on. Other tests read results back through g_pIniManager.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "coreservices.h"
#include "lcfilemanager.h"
#include "lcfilesystem.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcmemorymanager.h"
#include "lciniwriter.h"
#include "p3d.h"
#include "steam_api.h"
#include "testtempdir.h"

namespace
{
std::string ReadFile(const std::string& sName)
{
    std::ifstream tFile(sName, std::ios::binary);
    std::stringstream tText;
    tText << tFile.rdbuf();
    return tText.str();
}

// A disk whose writes stop halfway, as on a full disk or a crash in the middle of a save.
class cHalfWriteFileSystem : public lcFileSystem
{
public:
    uint64_t Write(const void* pSource, uint64_t uBytes, lcFileHandle* pHandle) override
    {
        // Passes on the halved count too, so the caller can notice that fewer bytes went out than
        // it asked for.
        return lcFileSystem::Write(pSource, uBytes / 2, pHandle);
    }
};
} // namespace

TEST(lcIniWriter, BytesOfEveryLineKind)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    {
        lcIniWriter tWriter;
        tWriter.Open("Options.ini");
        tWriter.WriteSection("Graph");
        tWriter.WriteInt("Width", 640);
        EXPECT_TRUE(tWriter.Save());
        EXPECT_FALSE(tWriter.IsOpen());
    }
    EXPECT_EQ(ReadFile("Options.ini"), "\r\n[Graph]\r\nWidth = 640\r\n\r\n");

    lcIniWriter tWriter;
    tWriter.Open("All.ini");
    tWriter.WriteSection("S");
    tWriter.WriteFloat("F", 0.5f);
    tWriter.WriteVector3("V", P3d(1, 2, 3));
    tWriter.WriteVector2("W", -1.0f, 0.25f);
    const int32_t aInts[4] = {1, -2, 3, 4};
    tWriter.WriteInt4("I", aInts);
    tWriter.WriteString("T", "My car");
    tWriter.Save();
    EXPECT_EQ(ReadFile("All.ini"),
              "\r\n[S]\r\nF = 0.500000\r\nV = 1.000000,2.000000,3.000000\r\n"
              "W = -1.000000,0.250000\r\nI = 1,-2,3,4\r\nT = \"My car\"\r\n\r\n");
    EXPECT_TRUE(tServices.GetReports().empty());
}

TEST(lcIniWriter, WrittenFileReadsBackTheSame)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    {
        lcIniWriter tWriter;
        tWriter.Open("Save/Settings/Round.ini");
        tWriter.WriteSection("Player");
        // The quotes inside are already escaped, since the reader keeps backslashes as written;
        // the writer adds just the outer quotes and the text comes back unchanged.
        tWriter.WriteString("Name", "say \\\"hi\\\" // not a comment");
        tWriter.WriteInt("Level", -3);
        // These values are exact in binary and in six decimals, so the comparison after reading
        // needs no tolerance.
        tWriter.WriteVector3("Pos", P3d(0.5f, -1.25f, 1e6f));
        tWriter.WriteSection("Empty Section");
    } // the destructor saves
    lcIni* pIni = g_pIniManager->Open("Save/Settings/Round.ini");
    ASSERT_NE(pIni, nullptr);
    EXPECT_STREQ(pIni->GetString("Player", "Name").GetText(), "say \\\"hi\\\" // not a comment");
    EXPECT_EQ(pIni->GetInt("Player", "Level"), -3);
    // The lookup of Level left the section cursor on Player, so the key name is enough.
    ASSERT_TRUE(pIni->FindKey("Pos"));
    P3d v;
    pIni->ReadVector3(v);
    EXPECT_EQ(v, P3d(0.5f, -1.25f, 1e6f));
    EXPECT_TRUE(pIni->FindSection("empty section"));
    EXPECT_EQ(pIni->GetSectionCount(), 2u);
}

TEST(lcIniWriter, UnwritablePathIsReportedAndTheTextDropped)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    // The temporary stream closes at the end of the statement, so the file exists when the writer
    // needs a folder there.
    std::ofstream("Blocker") << "x"; // a file where a folder is needed
    lcIniWriter tWriter;
    tWriter.Open("Blocker/Options.ini");
    tWriter.WriteInt("A", 1);
    EXPECT_FALSE(tWriter.Save());
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ERROR,
                                    "Can't open file Blocker/Options.ini for writing"));
    EXPECT_FALSE(tWriter.IsOpen());
}

TEST(lcIniWriter, FailedSaveLeavesThePreviousFileWhole)
{
    const std::string sOld = "\r\n[Graph]\r\nWidth = 640\r\n\r\n";
    struct sCase
    {
        const char* m_pName;
        bool m_bHalfWrite;    // the write stops halfway
        bool m_bBlockTemp;    // a folder sits where the temporary file goes
        const char* m_pReport;
        bool m_bFullDisk = false; // the temporary file is the full device
    };
    const sCase aCases[] = {
        {"write stops halfway", true, false, "Can't write file Options.ini"},
        {"temporary file cannot be opened", false, true, "Can't open file Options.ini for writing"},
        {"disk full", false, false, "Can't write file Options.ini", true},
    };
    for (const sCase& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_pName);
        cTestTempDir tDir;
        cTestCoreServices tServices;
        std::ofstream("Options.ini", std::ios::binary) << sOld;
        if (rCase.m_bBlockTemp)
        {
            std::filesystem::create_directory("Options.ini.tmp");
        }
        if (rCase.m_bFullDisk)
        {
            // /dev/full opens like a file, but writes to it fail for lack of space, so the failure
            // shows in writing or closing rather than in opening.
            std::filesystem::create_symlink("/dev/full", "Options.ini.tmp");
        }
        if (rCase.m_bHalfWrite)
        {
            g_pFileManager->Register(LC_NEW(cHalfWriteFileSystem)());
            // The newest file system has the index count - 1; making it the one for writing sends
            // the save through the halved Write.
            g_pFileManager->SetWriteFileSystem(g_pFileManager->GetFileSystemCount() - 1);
        }
        lcIniWriter tWriter;
        tWriter.Open("Options.ini");
        tWriter.WriteSection("Graph");
        tWriter.WriteInt("Width", 1920);
        tWriter.WriteString("Name", "a text long enough that half of it is not the whole");
        EXPECT_FALSE(tWriter.Save());
        EXPECT_FALSE(tWriter.IsOpen());
        EXPECT_EQ(ReadFile("Options.ini"), sOld);
        EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ERROR, rCase.m_pReport));
        EXPECT_EQ(tServices.GetReports().size(), 1u) << tServices.DescribeReports();
        // symlink_status looks at the link itself and not at /dev/full behind it. In the blocked
        // case the test's own folder must remain, hence the comparison with m_bBlockTemp.
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status("Options.ini.tmp")),
                  rCase.m_bBlockTemp)
            << "no temporary file is left behind";
    }
}

TEST(lcIniWriter, SaveReplacesTheFileAndLeavesNoTemporary)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    // The old text is longer than the new one, so leftover bytes would show, and its name differs
    // in case from the one passed to Open.
    std::ofstream("options.INI", std::ios::binary) << "old text, longer than the new one\r\n";
    lcIniWriter tWriter;
    tWriter.Open("Options.ini");
    tWriter.WriteInt("A", 1);
    EXPECT_TRUE(tWriter.Save());
    EXPECT_EQ(ReadFile("options.INI"), "A = 1\r\n\r\n") << "the existing spelling is replaced";
    EXPECT_FALSE(std::filesystem::exists("Options.ini.tmp"));
    // With file names that tell case apart, this shows that no second file was made beside
    // options.INI.
    EXPECT_FALSE(std::filesystem::exists("Options.ini"));
    EXPECT_TRUE(tServices.GetReports().empty());
}

TEST(lcIniWriter, SaveRemoteStoresTheText)
{
    cTestTempDir tDir;
    const char* pOldXdg = std::getenv("XDG_DATA_HOME");
    const std::string sOldXdg = pOldXdg != nullptr ? pOldXdg : "";
    setenv("XDG_DATA_HOME", tDir.GetPath().c_str(), 1);
    {
        cTestCoreServices tServices;
        lcIniWriter tWriter;
        tWriter.Open("Save/User/Profile/Player1.ini");
        tWriter.WriteSection("Profile");
        tWriter.WriteInt("Level", 2);
        // The text is stored under the name given here, not under the path given to Open.
        EXPECT_TRUE(tWriter.SaveRemote(lcStringAlloc::FromLiteral("Player1")));
        EXPECT_FALSE(tWriter.IsOpen());
        lcIni* pIni = g_pIniManager->OpenRemote(lcStringAlloc::FromLiteral("Player1"));
        ASSERT_NE(pIni, nullptr);
        EXPECT_EQ(pIni->GetInt("Profile", "Level"), 2);

        lcIniWriter tRefused;
        tRefused.Open("x.ini");
        EXPECT_FALSE(tRefused.SaveRemote(lcStringAlloc::FromLiteral("../escape")))
            << "remote names are bare";
    }
    if (pOldXdg != nullptr)
    {
        setenv("XDG_DATA_HOME", sOldXdg.c_str(), 1);
    }
    else
    {
        unsetenv("XDG_DATA_HOME");
    }
}
