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
    // A linked sample file is replaced, never written through into the source tree.
    if (std::filesystem::is_symlink(sPath))
    {
        std::filesystem::remove(sPath);
    }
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
// bLink makes each file a link to the source tree's instead of a copy (the folders are made):
// quicker for a caller that writes no sample file but through WriteTestFile.
inline void CopySampleData(bool bLink = false)
{
    if (bLink)
    {
        const std::filesystem::path sFrom = std::filesystem::absolute(SampleDataFolder());
        for (const std::filesystem::directory_entry& e :
             std::filesystem::recursive_directory_iterator(sFrom))
        {
            const std::filesystem::path sTo = e.path().lexically_relative(sFrom);
            if (e.is_directory())
            {
                std::filesystem::create_directories(sTo);
            }
            else
            {
                std::filesystem::remove(sTo);
                std::filesystem::create_symlink(e.path(), sTo);
            }
        }
    }
    else
    {
        std::filesystem::copy(SampleDataFolder(), ".",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }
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
