#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "scopedenvironment.h"
#include "steam_api.h"
#include "testtempdir.h"

namespace
{
// The remote storage folder inside the test's own folder.
class cRemoteHome
{
public:
    cRemoteHome()
    {
        std::filesystem::create_directories(Folder());
    }
    std::filesystem::path Folder() const { return m_sHome + "/Nimbrost/Quorvel/Save/Remote/"; }

private:
    std::string m_sHome = std::filesystem::absolute("home").string();
    cScopedEnvironment m_tHome{"XDG_DATA_HOME", m_sHome.c_str()};
};

std::string ReadAll(const std::filesystem::path& sPath)
{
    std::ifstream tFile(sPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(tFile), std::istreambuf_iterator<char>());
}
} // namespace

// A profile saved on a full disk: the previous profile stays byte for byte, and neither an empty
// profile nor a temporary file is left behind.
TEST(cRemoteStorage, AFullDiskKeepsThePreviousFileAndLeavesNothingBehind)
{
    cTestTempDir tDir;
    cRemoteHome tHome;
    const std::string sOld = "[Profile]\nName = Ada\nDifficulty = 2\n";
    const std::string sNew = "[Profile]\nName = Ada\nDifficulty = 3\n";
    const struct
    {
        const char* m_pWhat;
        bool m_bExisted;
    } aRows[] = {{"an existing profile", true}, {"a new profile", false}};
    for (const auto& rRow : aRows)
    {
        SCOPED_TRACE(rRow.m_pWhat);
        const std::filesystem::path sFile = tHome.Folder() / "Ada.ini";
        std::filesystem::remove(sFile);
        if (rRow.m_bExisted)
        {
            std::ofstream(sFile, std::ios::binary) << sOld;
        }
        const std::filesystem::path sTemp = tHome.Folder() / "Ada.ini.tmp";
        std::filesystem::create_symlink("/dev/full", sTemp);
        ISteamRemoteStorage* pStorage = SteamRemoteStorage();
        EXPECT_FALSE(pStorage->FileWrite("Ada.ini", sNew.data(), static_cast<int32>(sNew.size())));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(sTemp)));
        EXPECT_EQ(std::filesystem::exists(sFile), rRow.m_bExisted);
        if (rRow.m_bExisted)
        {
            EXPECT_EQ(ReadAll(sFile), sOld);
        }
        // Once there is room again the save goes through.
        EXPECT_TRUE(pStorage->FileWrite("Ada.ini", sNew.data(), static_cast<int32>(sNew.size())));
        EXPECT_EQ(ReadAll(sFile), sNew);
        EXPECT_FALSE(std::filesystem::exists(sTemp));
    }
}
