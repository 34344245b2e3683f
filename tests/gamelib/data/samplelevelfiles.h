#pragma once
// The sample levels as the data builder's sources hold them: INI sections read as text, and a
// level's object file found as the manifest makes it (its own, or another level's it shares).
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "sourcetree.h"

namespace samplelevels
{
using tVector = std::array<float, 3>;
using tSection = std::map<std::string, std::string>;

// Sections of an INI file, by name, with their keys; comments and blank lines skipped.
inline std::map<std::string, tSection> ReadIni(const std::filesystem::path& rPath)
{
    std::map<std::string, tSection> aSections;
    std::ifstream tFile(rPath);
    std::string sLine, sSection;
    while (std::getline(tFile, sLine))
    {
        if (!sLine.empty() && sLine.back() == '\r')
            sLine.pop_back();
        if (sLine.empty() || sLine.rfind("//", 0) == 0)
            continue;
        if (sLine.front() == '[' && sLine.back() == ']')
        {
            sSection = sLine.substr(1, sLine.size() - 2);
            aSections[sSection];
            continue;
        }
        const size_t uEqual = sLine.find('=');
        if (uEqual != std::string::npos)
            aSections[sSection][sLine.substr(0, uEqual)] = sLine.substr(uEqual + 1);
    }
    return aSections;
}

inline tVector ReadVector(const std::string& sText)
{
    tVector v = {0.0f, 0.0f, 0.0f};
    std::string sCopy = sText;
    for (char& c : sCopy)
        c = c == ',' ? ' ' : c;
    std::istringstream tFields(sCopy);
    tFields >> v[0] >> v[1] >> v[2];
    return v;
}

inline std::string Unquoted(const std::string& s)
{
    return s.size() >= 2 && s.front() == '"' && s.back() == '"' ? s.substr(1, s.size() - 2) : s;
}

inline const std::filesystem::path& DataDir()
{
    static const std::filesystem::path s_tDir = SourceTree() / "tools/sampledata/data/Bin";
    return s_tDir;
}

// The source of a manifest entry "Bin/..." when it is a file of the builder's data folder.
inline std::filesystem::path ManifestSource(const std::string& sPath)
{
    std::ifstream tManifest(SourceTree() / "tools/sampledata/manifest.txt");
    std::string sLine;
    while (std::getline(tManifest, sLine))
    {
        std::istringstream tFields(sLine);
        std::string sPlacement, sEntry, sSource;
        tFields >> sPlacement >> sEntry >> sSource;
        if (sEntry == sPath && sSource.rfind("data/", 0) == 0)
            return SourceTree() / "tools/sampledata" / sSource;
    }
    return {};
}

// The object file of a level: its own, or the one the manifest makes it from.
inline std::filesystem::path ObjectFileOf(const std::string& sLevel)
{
    const std::filesystem::path tOwn = DataDir() / "Levels" / (sLevel + ".ini");
    if (std::filesystem::exists(tOwn))
        return tOwn;
    return ManifestSource("Bin/Levels/" + sLevel + ".ini");
}
} // namespace samplelevels
