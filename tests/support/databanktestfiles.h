#pragma once
// Files and per-user folders for the data bank tests: every test runs in its own folder
// (cTestTempDir) with the XDG data home inside it, so user options, profiles and statistics
// never leave it.
#include <cstdlib>
#include <filesystem>
#include "scopedenvironment.h"
#include "sourcetree.h"
#include <fstream>
#include <iterator>
#include <string>

inline void WriteTestFile(const std::filesystem::path& sPath, const std::string& sText)
{
    std::filesystem::create_directories(sPath.parent_path().empty() ? "." : sPath.parent_path());
    std::ofstream tFile(sPath, std::ios::binary | std::ios::trunc);
    tFile << sText;
}

inline std::string ReadTestFile(const std::filesystem::path& sPath)
{
    std::ifstream tFile(sPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(tFile), std::istreambuf_iterator<char>());
}

// The sample data set of the source tree.
inline std::filesystem::path SampleDataFolder()
{
    return SourceTree() / "tools/sampledata/data";
}

// The sound pack is made by the builder, not kept in the source tree, so the copy starts with
// sound off.
inline void CopySampleData()
{
    std::filesystem::copy(SampleDataFolder(), ".",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    const std::filesystem::path sOptions = "Default/Settings/Options.ini";
    std::string sText = ReadTestFile(sOptions);
    const size_t uAt = sText.find("EnableSound=1");
    if (uAt != std::string::npos)
    {
        sText[uAt + 12] = '0';
        WriteTestFile(sOptions, sText);
    }
}

// Points the per-user folders into the current folder; restores the previous home at the end.
class cTestUserHome
{
public:
    cTestUserHome()
    {
        std::filesystem::create_directories(m_sHome);
    }
    cTestUserHome(const cTestUserHome&) = delete;
    cTestUserHome& operator=(const cTestUserHome&) = delete;

    std::filesystem::path UserFolder() const { return m_sHome + "/Nimbrost/Quorvel/"; }
    std::filesystem::path RemoteFolder() const { return UserFolder() / "Save/Remote"; }

private:
    std::string m_sHome = std::filesystem::absolute("home").string();
    cScopedEnvironment m_tHome{"XDG_DATA_HOME", m_sHome.c_str()};
};
