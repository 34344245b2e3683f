// Damaged data met by the whole program as a player meets it: one clear report, then either a
// run without what was damaged or a clean exit with a non-zero code; never a report per frame,
// and the player's own files stay as they were.
#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cdatabank.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenucontrols.h"
#include "globalsbase.h"
#include "playedharness.h"
#include "testtempdir.h"
#include "win32_sdl.h"
#include "windows.h"

namespace
{
namespace fs = std::filesystem;

// Every file below a folder with its bytes, to show that nothing in it changed.
// The player's files under a folder; the single-instance lock, which the program may keep in the
// data home where no private runtime folder exists, is not one of them.
std::map<std::string, std::string> Snapshot(const fs::path& sFolder)
{
    std::map<std::string, std::string> tFiles;
    if (!fs::exists(sFolder))
        return tFiles;
    for (const fs::directory_entry& rEntry : fs::recursive_directory_iterator(sFolder))
        if (rEntry.is_regular_file() && rEntry.path().extension() != ".lock")
            tFiles[fs::relative(rEntry.path(), sFolder).string()] = played::ReadFile(rEntry.path());
    return tFiles;
}

size_t CountOf(const std::string& sText, const std::string& sPart)
{
    size_t uCount = 0;
    for (size_t uAt = sText.find(sPart); uAt != std::string::npos; uAt = sText.find(sPart, uAt + 1))
        ++uCount;
    return uCount;
}

// The data archive again without the entries whose names begin with sPrefix, as an
// installation that lost them.
void RemoveFromArchive(const std::string& sPrefix)
{
    unzFile pIn = unzOpen64("Data/DATA.ZIP");
    ASSERT_NE(pIn, nullptr);
    zipFile pOut = zipOpen64("Data/DATA.ZIP.new", APPEND_STATUS_CREATE);
    ASSERT_NE(pOut, nullptr);
    for (int iAt = unzGoToFirstFile(pIn); iAt == UNZ_OK; iAt = unzGoToNextFile(pIn))
    {
        char acName[512];
        unz_file_info64 sInfo;
        ASSERT_EQ(unzGetCurrentFileInfo64(pIn, &sInfo, acName, sizeof(acName), nullptr, 0, nullptr, 0),
                  UNZ_OK);
        if (std::string(acName).rfind(sPrefix, 0) == 0)
            continue;
        std::vector<char> aBytes(sInfo.uncompressed_size);
        ASSERT_EQ(unzOpenCurrentFile(pIn), UNZ_OK);
        ASSERT_EQ(unzReadCurrentFile(pIn, aBytes.data(), static_cast<unsigned>(aBytes.size())),
                  static_cast<int>(aBytes.size()));
        unzCloseCurrentFile(pIn);
        zip_fileinfo sOut = {};
        ASSERT_EQ(zipOpenNewFileInZip(pOut, acName, &sOut, nullptr, 0, nullptr, 0, nullptr,
                                      Z_DEFLATED, Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        zipWriteInFileInZip(pOut, aBytes.data(), static_cast<unsigned>(aBytes.size()));
        zipCloseFileInZip(pOut);
    }
    unzClose(pIn);
    zipClose(pOut, nullptr);
    fs::rename("Data/DATA.ZIP.new", "Data/DATA.ZIP");
}

// An entry of the data archive, as its bytes.
std::string ReadFromArchive(const std::string& sName)
{
    std::string sBytes;
    unzFile pIn = unzOpen64("Data/DATA.ZIP");
    if (pIn == nullptr)
        return sBytes;
    unz_file_info64 sInfo;
    if (unzLocateFile(pIn, sName.c_str(), 0) == UNZ_OK &&
        unzGetCurrentFileInfo64(pIn, &sInfo, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
        unzOpenCurrentFile(pIn) == UNZ_OK)
    {
        sBytes.resize(sInfo.uncompressed_size);
        const int iRead = unzReadCurrentFile(pIn, sBytes.data(), static_cast<unsigned>(sBytes.size()));
        sBytes.resize(iRead > 0 ? static_cast<size_t>(iRead) : 0);
        unzCloseCurrentFile(pIn);
    }
    unzClose(pIn);
    return sBytes;
}

struct sProgramRun
{
    int m_iStatus = -1; // exit code; -1 when ended by a signal (a hang or a crash)
    std::string m_sOutput;
};

// The real program in the run folder; sEnv goes before the program. A box sExpect does not name
// ends it with QUORVEL_MSGBOX_FAIL_EXIT_CODE.
sProgramRun RunProgram(const std::string& sEnv, const std::string& sExpect)
{
    const std::string sRun = "env " + sEnv + " QUORVEL_MSGBOX=fail QUORVEL_MSGBOX_EXPECT='" +
                             sExpect + "|" + played::k_SECOND_INSTANCE_BOX +
                             "' timeout -s KILL 60 " + std::string(QUORVEL_PROGRAM) +
                             " > out.txt 2>&1";
    const int iStatus = std::system(sRun.c_str());
    sProgramRun tRun;
    tRun.m_iStatus = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
    tRun.m_sOutput = played::ReadFile("out.txt");
    return tRun;
}

class cDamagedDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sUser = m_tDir.GetPath() / "user";
        played::PrepareRun(m_sUser);
        // The player's own settings, which no damage may touch.
        std::ofstream(played::SettingsFolder(m_sUser) / "Options.ini", std::ios::binary)
            << played::ReadFile("Data/Default/Settings/Options.ini");
    }

    cTestTempDir m_tDir;
    fs::path m_sUser;
};

// A race run in this process until it has been in play for a while; its quit code.
struct sRaceRun
{
    played::sReports m_tReports;
    uint32_t m_uInGameFrames = 0;
};

int32_t PlayRace(sRaceRun& rRun, const char* pCommandLine)
{
    sRunHooks sHooks;
    sHooks.m_pContext = &rRun;
    sHooks.m_pfnPassStarted = [](void* pContext)
    { played::RecordReports(&static_cast<sRaceRun*>(pContext)->m_tReports); };
    sHooks.m_pfnFrame = [](cVelkorGamePC& rApp, uint32_t uFrame, void* pContext)
    {
        sRaceRun& r = *static_cast<sRaceRun*>(pContext);
        if (rApp.GetGameLib()->GetLooper()->GetGameStatus() >= E_GAMESTATUS_INGAME)
            ++r.m_uInGameFrames;
        if (r.m_uInGameFrames == 60)
            PostQuitMessage(0);
        else if (uFrame == 1500)
            PostQuitMessage(5);
    };
    const int32_t iCode = played::RunAlone(pCommandLine, sHooks);
    played::RecordReports(nullptr);
    return iCode;
}
} // namespace

// An archive that cannot be read and no loose files: one report naming the archive, then the
// program ends with code 2 before any frame.
TEST_F(cDamagedDataTest, AnUnreadableArchiveGivesOneReportAndExitCodeTwo)
{
    const std::string sGood = played::ReadFile("Data/DATA.ZIP");
    ASSERT_GT(sGood.size(), 1000u);
    std::string sCorrupted = sGood;
    for (size_t u = 0; u < sCorrupted.size(); u += 7)
        sCorrupted[u] = static_cast<char>(sCorrupted[u] ^ 0x5A);
    const struct
    {
        const char* m_pWhat;
        std::string m_sBytes;
        bool m_bFolder;
        uintmax_t m_uZeros; // a sparse file of zeros of this size
    } aRows[] = {
        {"empty", "", false, 0},
        {"truncated", sGood.substr(0, sGood.size() / 2), false, 0},
        {"corrupted", sCorrupted, false, 0},
        {"a folder", "", true, 0},
        {"4 GiB of zeros", "", false, uintmax_t(4) << 30},
    };
    const auto tBefore = Snapshot(m_sUser);
    for (const auto& rRow : aRows)
    {
        SCOPED_TRACE(rRow.m_pWhat);
        fs::remove_all("Data/DATA.ZIP");
        if (rRow.m_bFolder)
            fs::create_directory("Data/DATA.ZIP");
        else
            std::ofstream("Data/DATA.ZIP", std::ios::binary) << rRow.m_sBytes;
        if (rRow.m_uZeros > 0)
            fs::resize_file("Data/DATA.ZIP", rRow.m_uZeros);
        const sProgramRun tRun = RunProgram("", "Cannot load file DATA.ZIP");
        EXPECT_EQ(tRun.m_iStatus, 2) << tRun.m_sOutput;
        EXPECT_EQ(CountOf(tRun.m_sOutput, "[msgbox] -> "), 1u) << tRun.m_sOutput;
        EXPECT_NE(tRun.m_sOutput.find("\nCannot load file DATA.ZIP\n[msgbox]"), std::string::npos)
            << tRun.m_sOutput;
        EXPECT_EQ(CountOf(tRun.m_sOutput, "ASSERT"), 0u) << tRun.m_sOutput;
        EXPECT_FALSE(fs::exists("BugReport.txt"));
        EXPECT_EQ(Snapshot(m_sUser), tBefore) << "the player's files are untouched";
    }
    fs::remove_all("Data/DATA.ZIP");
}

namespace
{
struct sFloodRun
{
    played::sReports m_tReports;
    size_t m_uAtFrame300 = 0; // reports by then
    size_t m_uAtFrame600 = 0;
};
} // namespace

// Files damaged inside an archive whose directory is intact (bytes flipped all through it): each
// damaged file is reported when it is first needed, and then the program runs on without a report
// per frame (a font whose picture is damaged is drawn every frame, a damaged effect every draw).
TEST_F(cDamagedDataTest, DamagedFilesOfAReadableArchiveAreReportedOnceNotEveryFrame)
{
    std::string sArchive = played::ReadFile("Data/DATA.ZIP");
    ASSERT_GT(sArchive.size(), 200000u);
    for (size_t u = 1000; u + 100000 < sArchive.size(); u += 9973)
        sArchive[u] = static_cast<char>(sArchive[u] ^ 0x5A);
    std::ofstream("Data/DATA.ZIP", std::ios::binary | std::ios::trunc) << sArchive;
    const auto tBefore = Snapshot(played::SettingsFolder(m_sUser));
    sFloodRun tRun;
    tRun.m_tReports.m_aExpected = {".cpp: "}; // many files are damaged: each may be named
    sRunHooks sHooks;
    sHooks.m_pContext = &tRun;
    sHooks.m_pfnPassStarted = [](void* pContext)
    { played::RecordReports(&static_cast<sFloodRun*>(pContext)->m_tReports); };
    sHooks.m_pfnFrame = [](cVelkorGamePC&, uint32_t uFrame, void* pContext)
    {
        sFloodRun& r = *static_cast<sFloodRun*>(pContext);
        const size_t uReports = r.m_tReports.m_aAsserts.size() + r.m_tReports.m_aErrors.size();
        if (uFrame == 300)
            r.m_uAtFrame300 = uReports;
        if (uFrame == 600)
        {
            r.m_uAtFrame600 = uReports;
            PostQuitMessage(0);
        }
    };
    EXPECT_EQ(played::RunAlone("-solo:FrBistroDayRace", sHooks), 0);
    played::RecordReports(nullptr);
    EXPECT_GT(tRun.m_uAtFrame300, 0u) << "the damage was seen";
    EXPECT_EQ(tRun.m_uAtFrame600, tRun.m_uAtFrame300) << "no report came back frame after frame";
    EXPECT_FALSE(fs::exists("BugReport.txt"));
    EXPECT_EQ(Snapshot(played::SettingsFolder(m_sUser)), tBefore);
}

// An archive that lost every settings file (the game's rules among them): one report naming
// the core rules, then the program ends with code 2 before any frame.
TEST_F(cDamagedDataTest, AnArchiveWithoutItsSettingsGivesOneReportAndExitCodeTwo)
{
    RemoveFromArchive("Bin/Settings/");
    const auto tBefore = Snapshot(m_sUser);
    const sProgramRun tRun = RunProgram("", "Bin/Settings/CoreRules2.ini is missing");
    EXPECT_EQ(tRun.m_iStatus, 2) << tRun.m_sOutput;
    EXPECT_EQ(CountOf(tRun.m_sOutput, "[msgbox] -> "), 1u) << tRun.m_sOutput;
    EXPECT_NE(tRun.m_sOutput.find("Quorvel cannot run without its rules"), std::string::npos)
        << tRun.m_sOutput;
    EXPECT_FALSE(fs::exists("BugReport.txt"));
    EXPECT_EQ(Snapshot(m_sUser), tBefore) << "the player's files are untouched";
}

// No display: the line that says what is needed, then exit code 1; no crash report.
TEST_F(cDamagedDataTest, WithoutADisplayTheProgramEndsWithCodeOneAndNoBugReport)
{
    const auto tBefore = Snapshot(m_sUser);
    const sProgramRun tRun =
        RunProgram("-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR", "");
    EXPECT_EQ(tRun.m_iStatus, 1) << tRun.m_sOutput;
    EXPECT_EQ(CountOf(tRun.m_sOutput, "needs a display"), 1u) << tRun.m_sOutput;
    EXPECT_EQ(CountOf(tRun.m_sOutput, "\n"), 1u) << "that line alone: " << tRun.m_sOutput;
    for (const fs::path& sFolder : {fs::current_path(), m_sUser})
        for (const fs::directory_entry& rEntry : fs::recursive_directory_iterator(sFolder))
            EXPECT_NE(rEntry.path().filename(), "BugReport.txt") << rEntry.path();
    EXPECT_EQ(Snapshot(m_sUser), tBefore);
}

// The X server lost while a race runs: the line that says so, then exit code 1 at once; no crash
// report and the player's files as they were.
TEST_F(cDamagedDataTest, ALostDisplayEndsTheProgramWithCodeOneAndNoBugReport)
{
    const std::string sDisplay = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    const pid_t iServer = played::StartOwnDisplay(1280, 1024);
    ASSERT_GT(iServer, 0);
    const auto tBefore = Snapshot(m_sUser);
    // The server goes once the race has had time to start.
    const std::string sRun = "(sleep 8; kill " + std::to_string(iServer) +
                             ") & QUORVEL_MSGBOX=fail QUORVEL_MSGBOX_EXPECT='" +
                             played::k_SECOND_INSTANCE_BOX + "' timeout -s KILL 60 " +
                             std::string(QUORVEL_PROGRAM) + " -solo:FrBistroDayRace > out.txt 2>&1";
    const int iStatus = std::system(sRun.c_str());
    waitpid(iServer, nullptr, 0);
    setenv("DISPLAY", sDisplay.c_str(), 1);
    const std::string sOutput = played::ReadFile("out.txt");
    EXPECT_TRUE(WIFEXITED(iStatus)) << sOutput;
    EXPECT_EQ(WEXITSTATUS(iStatus), 1) << sOutput;
    EXPECT_EQ(CountOf(sOutput, "lost its display"), 1u) << sOutput;
    EXPECT_EQ(CountOf(sOutput, "[msgbox]"), 0u) << sOutput;
    for (const fs::path& sFolder : {fs::current_path(), m_sUser})
        for (const fs::directory_entry& rEntry : fs::recursive_directory_iterator(sFolder))
            EXPECT_NE(rEntry.path().filename(), "BugReport.txt") << rEntry.path();
    EXPECT_EQ(Snapshot(m_sUser), tBefore);
}

// The bonus settings missing from the archive, or hidden by a loose file that is no INI: one
// report naming the file, and the race runs without bonuses instead of crashing at its start.
TEST_F(cDamagedDataTest, ARaceStartsWithoutTheBonusSettings)
{
    const std::string sArchive = played::ReadFile("Data/DATA.ZIP");
    const struct
    {
        const char* m_pWhat;
        bool m_bGarbage; // a loose garbage file, else the archive's entry is gone
    } aRows[] = {{"missing", false}, {"garbage", true}};
    for (const auto& rRow : aRows)
    {
        SCOPED_TRACE(rRow.m_pWhat);
        std::ofstream("Data/DATA.ZIP", std::ios::binary) << sArchive;
        fs::remove_all("Data/Bin");
        if (rRow.m_bGarbage)
        {
            fs::create_directories("Data/Bin/Settings");
            std::ofstream("Data/Bin/Settings/CarBonus.ini", std::ios::binary) << "[Rocket\n=\n";
        }
        else
            RemoveFromArchive("Bin/Settings/CarBonus.ini");
        const auto tBefore = Snapshot(played::SettingsFolder(m_sUser));
        sRaceRun tRun;
        tRun.m_tReports.m_aExpected = {"Bin/Settings/CarBonus.ini is missing"};
        EXPECT_EQ(PlayRace(tRun, "-solo:FrBistroDayRace -launch"), 0);
        EXPECT_EQ(tRun.m_uInGameFrames, 60u) << "the race ran";
        std::string sAsserts;
        for (const std::string& r : tRun.m_tReports.m_aAsserts)
            sAsserts += r + "\n";
        EXPECT_EQ(tRun.m_tReports.m_aAsserts.size(), 1u) << sAsserts;
        EXPECT_EQ(CountOf(sAsserts, "Bin/Settings/CarBonus.ini is missing"), 1u) << sAsserts;
        EXPECT_EQ(played::ErrorsBesidesSound(tRun.m_tReports), "");
        EXPECT_EQ(Snapshot(played::SettingsFolder(m_sUser)), tBefore);
    }
}

// The sound pack's table: u32 offset of the table in the last 4 bytes; the table holds a u32
// count, then per entry a u64 offset, a u64 size, a u8 name length, the name and a NUL.
void SetPackEntrySize(const std::string& sPath, uint32_t uEntry, uint64_t uSize)
{
    std::string sPack = played::ReadFile(sPath);
    ASSERT_GT(sPack.size(), 8u);
    uint32_t uTable = 0;
    std::memcpy(&uTable, sPack.data() + sPack.size() - 4, 4);
    size_t uAt = uTable + 4;
    for (uint32_t u = 0; u < uEntry; ++u)
        uAt += 8 + 8 + 1 + static_cast<uint8_t>(sPack[uAt + 16]) + 1;
    ASSERT_LT(uAt + 16, sPack.size());
    std::memcpy(sPack.data() + uAt + 8, &uSize, 8);
    std::ofstream(sPath, std::ios::binary | std::ios::trunc) << sPack;
}

// Sound-pack entries that claim 2^40 and 2^62 bytes: the pack refuses them with one report at
// start, the sounds they held are silent without a report each, and the race runs without them
// instead of hanging in the decoder.
TEST_F(cDamagedDataTest, SoundPackEntriesOfImpossibleSizesAreRefused)
{
    SetPackEntrySize("Data/data2.bin", 0, uint64_t(1) << 40);
    SetPackEntrySize("Data/data2.bin", 1, uint64_t(1) << 62);
    const auto tBefore = Snapshot(played::SettingsFolder(m_sUser));
    sRaceRun tRun;
    tRun.m_tReports.m_aExpected = {"entries lie outside the pack"};
    EXPECT_EQ(PlayRace(tRun, "-solo:FrBistroDayRace -launch"), 0);
    EXPECT_EQ(tRun.m_uInGameFrames, 60u) << "the race ran";
    const std::string sErrors = played::ErrorsBesidesSound(tRun.m_tReports);
    EXPECT_NE(sErrors.find("data2.bin: 2 entries lie outside the pack"), std::string::npos) << sErrors;
    EXPECT_EQ(CountOf(sErrors, "\n"), 1u) << sErrors;
    EXPECT_TRUE(tRun.m_tReports.m_aAsserts.empty()) << tRun.m_tReports.m_aAsserts.front();
    EXPECT_EQ(Snapshot(played::SettingsFolder(m_sUser)), tBefore);
}

// Text files over the size limit, where the player's settings and the level's files lie, and a
// road graph with a node no driver can reach: each is named by one report, the race runs (with
// the default settings, without the level's objects or without computer drivers), and the
// player's files stay as they were.
TEST_F(cDamagedDataTest, OversizedTextsAndAnUnreachableGraphNodeGiveOneReportAndTheRaceRuns)
{
    const std::string sGraph = ReadFromArchive("Bin/Levels/FrBistroDayRace.gra");
    const size_t uPosition = sGraph.find("ID = 1\r\nPosition = ");
    ASSERT_NE(uPosition, std::string::npos) << sGraph.substr(0, 200);
    const size_t uLineEnd = sGraph.find("\r\n", uPosition + 8);
    const std::string sBadGraph = sGraph.substr(0, uPosition) +
                                  "ID = 2147483647\r\nPosition = nan,inf,0.000000" +
                                  sGraph.substr(uLineEnd);
    const fs::path sSettings = played::SettingsFolder(m_sUser);
    const std::string sHuge = "bytes, more than the 4194304 a text file may hold";
    const struct
    {
        const char* m_pWhat;
        fs::path m_sFile;     // replaced for the row
        std::string m_sBytes; // its text, or the start of a 64 MiB file
        bool m_bHuge;
        std::string m_sReport;
    } aRows[] = {
        {"Options.ini", sSettings / "Options.ini", "[Options]\r\n", true,
         "Options.ini: 67108864 " + sHuge},
        {"Controls.ini", sSettings / "Controls.ini", "[Controls0]\r\n", true,
         "Controls.ini: 67108864 " + sHuge},
        {"level object file", "Data/Bin/Levels/FrBistroDayRace.ini", "[base]\r\n", true,
         "Bin/Levels/FrBistroDayRace.ini: 67108864 " + sHuge},
        {"road graph", "Data/Bin/Levels/FrBistroDayRace.gra", "[node]\r\n", true,
         "Bin/Levels/FrBistroDayRace.gra: 67108864 " + sHuge},
        {"graph node at nan", "Data/Bin/Levels/FrBistroDayRace.gra", sBadGraph, false,
         "Bin/Levels/FrBistroDayRace.gra: a node has no finite position"},
    };
    for (const auto& rRow : aRows)
    {
        SCOPED_TRACE(rRow.m_pWhat);
        const bool bExisted = fs::exists(rRow.m_sFile);
        const std::string sKept = bExisted ? played::ReadFile(rRow.m_sFile) : "";
        fs::create_directories(rRow.m_sFile.parent_path());
        std::ofstream(rRow.m_sFile, std::ios::binary | std::ios::trunc) << rRow.m_sBytes;
        if (rRow.m_bHuge)
            fs::resize_file(rRow.m_sFile, uintmax_t(64) << 20);
        const auto tBefore = Snapshot(m_sUser);
        sRaceRun tRun;
        tRun.m_tReports.m_aExpected = {rRow.m_sReport};
        EXPECT_EQ(PlayRace(tRun, "-solo:FrBistroDayRace -launch"), 0);
        EXPECT_EQ(tRun.m_uInGameFrames, 60u) << "the race ran";
        const std::string sErrors = played::ErrorsBesidesSound(tRun.m_tReports);
        EXPECT_EQ(CountOf(sErrors, "\n"), 1u) << sErrors;
        EXPECT_EQ(CountOf(sErrors, rRow.m_sReport), 1u) << sErrors;
        EXPECT_TRUE(tRun.m_tReports.m_aAsserts.empty()) << tRun.m_tReports.m_aAsserts.front();
        EXPECT_EQ(Snapshot(m_sUser) == tBefore, true) << "the player's files are untouched";
        if (bExisted)
            std::ofstream(rRow.m_sFile, std::ios::binary | std::ios::trunc) << sKept;
        else
            fs::remove(rRow.m_sFile);
    }
}

namespace
{
struct sWindowRun
{
    played::sReports m_tReports;
    int m_iWidth = 0;
    int m_iHeight = 0;
    int m_iDesktopWidth = 0;
    int m_iDesktopHeight = 0;
};

int32_t OpenTheWindow(sWindowRun& rRun)
{
    sRunHooks sHooks;
    sHooks.m_pContext = &rRun;
    sHooks.m_pfnPassStarted = [](void* pContext)
    { played::RecordReports(&static_cast<sWindowRun*>(pContext)->m_tReports); };
    sHooks.m_pfnFrame = [](cVelkorGamePC& rApp, uint32_t uFrame, void* pContext)
    {
        sWindowRun& r = *static_cast<sWindowRun*>(pContext);
        if (uFrame != 3)
            return;
        SDL_GetWindowSize(Win32GetSdlWindow(rApp.GetMainWindow()), &r.m_iWidth, &r.m_iHeight);
        SDL_DisplayMode tDesktop;
        if (SDL_GetCurrentDisplayMode(0, &tDesktop) == 0)
        {
            r.m_iDesktopWidth = tDesktop.w;
            r.m_iDesktopHeight = tDesktop.h;
        }
        PostQuitMessage(0);
    };
    const int32_t iCode = played::RunAlone("", sHooks);
    played::RecordReports(nullptr);
    return iCode;
}

std::string SetWindowSize(std::string sOptions, const std::string& sWidth,
                          const std::string& sHeight)
{
    sOptions.replace(sOptions.find("WindowWidth=1024"), 16, "WindowWidth=" + sWidth);
    sOptions.replace(sOptions.find("WindowHeight=768"), 16, "WindowHeight=" + sHeight);
    return sOptions;
}
} // namespace

// A window size no display can take: the largest mode that fits the desktop is used, said once
// and saved, so that the next start opens without a word.
TEST_F(cDamagedDataTest, AnUnusableWindowSizeFallsBackToTheDesktopOnceAndForAll)
{
    const std::string sDefault = played::ReadFile("Data/Default/Settings/Options.ini");
    const fs::path sOptions = played::SettingsFolder(m_sUser) / "Options.ini";
    const struct
    {
        const char* m_pWidth;
        const char* m_pHeight;
    } aRows[] = {{"0", "0"}, {"123", "45"}, {"100000", "-1"}};
    for (const auto& rRow : aRows)
    {
        SCOPED_TRACE(std::string(rRow.m_pWidth) + "x" + rRow.m_pHeight);
        std::ofstream(sOptions, std::ios::binary)
            << SetWindowSize(sDefault, rRow.m_pWidth, rRow.m_pHeight);
        sWindowRun tFirst;
        tFirst.m_tReports.m_aExpected = {"is not supported"};
        EXPECT_EQ(OpenTheWindow(tFirst), 0);
        const std::string sErrors = played::ErrorsBesidesSound(tFirst.m_tReports);
        EXPECT_EQ(CountOf(sErrors, "\n"), 1u) << sErrors;
        EXPECT_EQ(CountOf(sErrors, "is not supported"), 1u) << sErrors;
        EXPECT_GE(tFirst.m_iWidth, 640);
        EXPECT_GE(tFirst.m_iHeight, 480);
        EXPECT_LE(tFirst.m_iWidth, tFirst.m_iDesktopWidth);
        EXPECT_LE(tFirst.m_iHeight, tFirst.m_iDesktopHeight);
        const std::string sSaved = played::ReadFile(sOptions);
        EXPECT_NE(sSaved.find("WindowWidth = " + std::to_string(tFirst.m_iWidth)), std::string::npos)
            << sSaved;
        EXPECT_NE(sSaved.find("WindowHeight = " + std::to_string(tFirst.m_iHeight)),
                  std::string::npos)
            << sSaved;

        sWindowRun tSecond;
        EXPECT_EQ(OpenTheWindow(tSecond), 0);
        EXPECT_EQ(played::ErrorsBesidesSound(tSecond.m_tReports), "");
        EXPECT_EQ(tSecond.m_iWidth, tFirst.m_iWidth);
        EXPECT_EQ(tSecond.m_iHeight, tFirst.m_iHeight);
    }
}

namespace
{
struct sFrontEndRun
{
    played::sReports m_tReports;
    int32_t m_iPage = -1; // the front end's page when the run ended
    std::string m_sSlot0; // the profile of local player 1 then
};

// The program with a command line, ended after its first 60 frames.
int32_t RunFor60Frames(sFrontEndRun& rRun, const char* pCommandLine)
{
    sRunHooks sHooks;
    sHooks.m_pContext = &rRun;
    sHooks.m_pfnPassStarted = [](void* pContext)
    { played::RecordReports(&static_cast<sFrontEndRun*>(pContext)->m_tReports); };
    sHooks.m_pfnFrame = [](cVelkorGamePC& rApp, uint32_t uFrame, void* pContext)
    {
        if (uFrame != 60)
            return;
        sFrontEndRun& r = *static_cast<sFrontEndRun*>(pContext);
        r.m_iPage = played::Page(rApp);
        r.m_sSlot0 = rApp.GetGameLib()->GetEngines()->GetDataBank()->m_sOptions.m_asProfileNames[0].GetText();
        PostQuitMessage(0);
    };
    const int32_t iCode = played::RunAlone(pCommandLine, sHooks);
    played::RecordReports(nullptr);
    return iCode;
}
} // namespace

// A command line that names what cannot be: one report saying what is wrong, the main menu, and
// the player's settings and chosen profile as they were.
TEST_F(cDamagedDataTest, ABadCommandLineGivesOneReportAndChangesNoSetting)
{
    const fs::path sRemote = m_sUser / "Nimbrost/Quorvel/Save/Remote";
    fs::create_directories(sRemote);
    std::ofstream(sRemote / "Profiles.ini", std::ios::binary)
        << "[Gameplay]\r\nAutoRespawn = 0\r\n[Profiles]\r\nP0 = \"Kim\"\r\n";
    std::ofstream(sRemote / "Kim", std::ios::binary)
        << "[Player]\r\nPlayername = \"Player1\"\r\nCountry = \"UK\"\r\nDifficulty = 3\r\n";
    const std::string sArchive = played::ReadFile("Data/DATA.ZIP");
    enum E_DAMAGE
    {
        E_DAMAGE_NONE,
        E_DAMAGE_NO_DAM,   // the level's definition is gone from the archive
        E_DAMAGE_HUGE_DAM, // a loose definition of 64 MiB hides the archive's
    };
    const struct
    {
        const char* m_pLine;
        const char* m_pReport;
        bool m_bMainMenu; // a refused address joins nothing: the main menu stays
        E_DAMAGE m_eDamage;
    } aRows[] = {
        {"-client:999.999.1.1", "-client:999.999.1.1 is not a server address", true, E_DAMAGE_NONE},
        {"-client:my_server", "-client:my_server is not a server address", true, E_DAMAGE_NONE},
        {"-client:10.0.0", "-client:10.0.0 is not a server address", true, E_DAMAGE_NONE},
        {"-solo:NoSuchLevel", "Level NoSuchLevel cannot be loaded: Bin/Levels/NoSuchLevel.dam is missing",
         false, E_DAMAGE_NONE},
        {"-solo:FrBistroDayRace -launch",
         "Level FrBistroDayRace cannot be loaded: Bin/Levels/FrBistroDayRace.dam is missing", false,
         E_DAMAGE_NO_DAM},
        {"-solo:FrBistroDayRace -launch",
         "Bin/Levels/FrBistroDayRace.dam: 67108864 bytes, more than the 4194304 a text file may hold",
         false, E_DAMAGE_HUGE_DAM},
    };
    const auto tBefore = Snapshot(m_sUser);
    for (const auto& rRow : aRows)
    {
        SCOPED_TRACE(std::string(rRow.m_pLine) + " " + std::to_string(rRow.m_eDamage));
        std::ofstream("Data/DATA.ZIP", std::ios::binary) << sArchive;
        fs::remove_all("Data/Bin");
        if (rRow.m_eDamage == E_DAMAGE_NO_DAM)
            RemoveFromArchive("Bin/Levels/FrBistroDayRace.dam");
        if (rRow.m_eDamage == E_DAMAGE_HUGE_DAM)
        {
            fs::create_directories("Data/Bin/Levels");
            std::ofstream("Data/Bin/Levels/FrBistroDayRace.dam", std::ios::binary) << "[base]\n";
            fs::resize_file("Data/Bin/Levels/FrBistroDayRace.dam", uintmax_t(64) << 20);
        }
        sFrontEndRun tRun;
        tRun.m_tReports.m_aExpected = {rRow.m_pReport};
        EXPECT_EQ(RunFor60Frames(tRun, rRow.m_pLine), 0);
        const std::string sErrors = played::ErrorsBesidesSound(tRun.m_tReports);
        EXPECT_EQ(CountOf(sErrors, "\n"), 1u) << sErrors;
        EXPECT_EQ(CountOf(sErrors, rRow.m_pReport), 1u) << sErrors;
        EXPECT_TRUE(tRun.m_tReports.m_aAsserts.empty()) << tRun.m_tReports.m_aAsserts.front();
        if (rRow.m_bMainMenu)
        {
            EXPECT_EQ(tRun.m_iPage, 1);
        }
        EXPECT_EQ(tRun.m_sSlot0, "Kim") << "the chosen profile stays chosen";
        EXPECT_EQ(Snapshot(m_sUser), tBefore) << "no setting and no profile changed";
    }
    std::ofstream("Data/DATA.ZIP", std::ios::binary) << sArchive;
    fs::remove_all("Data/Bin");
}

namespace
{
// The disk is full while fnSave runs: no file may grow past 0 bytes (RLIMIT_FSIZE), and a write
// that tries fails with EFBIG, as one on a full disk fails with ENOSPC, instead of ending the
// process with SIGXFSZ. Files can still be created and renamed, as on a disk that is full.
void OnAFullDisk(const std::function<void()>& fnSave)
{
    rlimit tOld;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &tOld), 0);
    const rlimit tFull = {0, tOld.rlim_max};
    void (*pfnOld)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tFull), 0);
    fnSave();
    setrlimit(RLIMIT_FSIZE, &tOld);
    std::signal(SIGXFSZ, pfnOld);
}

struct sFullDiskRow
{
    const char* m_pWhat;
    std::function<void(cVelkorGamePC&)> m_fnSave;
    std::string m_sReport;
};

struct sFullDiskRun
{
    played::sReports m_tReports;
    fs::path m_sUser;
    const std::vector<sFullDiskRow>* m_pRows = nullptr;
    bool m_bDone = false;
};
} // namespace

// Saves of the player's files on a full disk, through the program's own writers while it runs:
// the options (with the game-play part of "Profiles.ini"), the controls, the chosen profile
// and a new one. Each save gives one report, the previous files stay byte for byte, and no
// temporary file or empty profile is left behind.
TEST_F(cDamagedDataTest, SavesOnAFullDiskKeepThePreviousFilesAndGiveOneReportEach)
{
    const fs::path sSave = m_sUser / "Nimbrost/Quorvel/Save";
    fs::create_directories(sSave / "Remote");
    fs::create_directories(sSave / "User/Profile");
    std::ofstream(played::SettingsFolder(m_sUser) / "Controls.ini", std::ios::binary)
        << played::ReadFile("Data/Default/Settings/Controls.ini");
    std::ofstream(sSave / "Remote/Profiles.ini", std::ios::binary)
        << "[Gameplay]\r\nAutoRespawn = 0\r\n[Profiles]\r\nP0 = \"Kim\"\r\n";
    std::ofstream(sSave / "Remote/Kim", std::ios::binary)
        << "[Player]\r\nPlayername = \"Player1\"\r\nCountry = \"UK\"\r\nDifficulty = 2\r\n";
    std::ofstream(sSave / "User/Profile/Kim.ini", std::ios::binary);
    const std::vector<sFullDiskRow> aRows = {
        {"options", [](cVelkorGamePC& rApp) { rApp.GetGameLib()->WriteOptionFiles(); },
         "Save/Settings/Options.ini"},
        {"controls",
         [](cVelkorGamePC& rApp)
         {
             cMenuControls::WriteControls(
                 rApp.GetGameLib()->GetEngines()->GetDataBank()->m_sControlBindings);
         },
         "Save/Settings/Controls.ini"},
        {"the chosen profile", [](cVelkorGamePC& rApp) { rApp.GetGameLib()->SaveProfile(0); },
         "Profile Kim cannot be saved"},
        {"a new profile",
         [](cVelkorGamePC& rApp)
         { rApp.GetGameLib()->CreateProfile(lcStringAlloc("Lou"), 0, 1); },
         "Profile Lou cannot be saved"},
    };
    sFullDiskRun tRun;
    tRun.m_sUser = m_sUser;
    tRun.m_pRows = &aRows;
    for (const sFullDiskRow& rRow : aRows)
        tRun.m_tReports.m_aExpected.push_back(rRow.m_sReport);
    sRunHooks sHooks;
    sHooks.m_pContext = &tRun;
    sHooks.m_pfnPassStarted = [](void* pContext)
    { played::RecordReports(&static_cast<sFullDiskRun*>(pContext)->m_tReports); };
    sHooks.m_pfnFrame = [](cVelkorGamePC& rApp, uint32_t uFrame, void* pContext)
    {
        if (uFrame != 30)
            return;
        sFullDiskRun& r = *static_cast<sFullDiskRun*>(pContext);
        for (const sFullDiskRow& rRow : *r.m_pRows)
        {
            SCOPED_TRACE(rRow.m_pWhat);
            const auto tBefore = Snapshot(r.m_sUser);
            const size_t uErrors = r.m_tReports.m_aErrors.size();
            OnAFullDisk([&] { rRow.m_fnSave(rApp); });
            std::string sNew;
            for (size_t u = uErrors; u < r.m_tReports.m_aErrors.size(); ++u)
                sNew += r.m_tReports.m_aErrors[u] + "\n";
            EXPECT_EQ(CountOf(sNew, "\n"), 1u) << sNew;
            EXPECT_EQ(CountOf(sNew, rRow.m_sReport), 1u) << sNew;
            EXPECT_EQ(Snapshot(r.m_sUser), tBefore) << "the previous files are kept, nothing left";
        }
        r.m_bDone = true;
        PostQuitMessage(0);
    };
    EXPECT_EQ(played::RunAlone("", sHooks), 0);
    played::RecordReports(nullptr);
    EXPECT_TRUE(tRun.m_bDone);
    EXPECT_TRUE(tRun.m_tReports.m_aAsserts.empty()) << tRun.m_tReports.m_aAsserts.front();
}
