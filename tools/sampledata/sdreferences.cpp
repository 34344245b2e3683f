/*
 * Follows file names from one file of a set to the next and lists those the set lacks. Check
 * builds a cChecker, whose constructor indexes the paths and settles the texture folder before Run
 * visits each path. KindOf sorts a path by its folder, ReadIni splits its text into entries, and
 * Target turns an entry into the path it stands for. Need looks that path up and, for a model,
 * goes on to the model's textures. Problems gather in m_aProblems, which Check returns.
 */
#include "sdreferences.h"

#include "sdatabankrecords.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

namespace
{
// One key of an ini text. The section is empty for keys that stand ahead of the first header.
struct sEntry
{
    std::string m_sSection, m_sKey, m_sValue;
};

// Gives the form in which paths and extensions are compared. The lambda takes an unsigned char
// because toupper is undefined for negative values, which a plain char above 127 can have.
std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The '\r' is stripped as well, so text with Windows line ends gives the same keys and values. A
// blank line has no first character to keep and comes back empty.
std::string Trim(const std::string& s)
{
    const size_t uFirst = s.find_first_not_of(" \t\r");
    const size_t uLast = s.find_last_not_of(" \t\r");
    return uFirst == std::string::npos ? "" : s.substr(uFirst, uLast - uFirst + 1);
}

// Section, key and value of every "key=value" line; a quoted value loses its quotes and what
// follows them.
std::vector<sEntry> ReadIni(const std::string& sText)
{
    std::vector<sEntry> a;
    std::istringstream tIn(sText);
    std::string sLine, sSection;
    while (std::getline(tIn, sLine))
    {
        sLine = Trim(sLine);
        if (sLine.rfind("//", 0) == 0 || sLine.empty())
            continue;
        if (sLine[0] == '[')
        {
            // "[Oil]" has its bracket at 4, so 3 characters from 1 give "Oil". Without a closing
            // bracket the count is huge and the rest of the line becomes the section.
            sSection = sLine.substr(1, sLine.find(']') - 1);
            continue;
        }
        const size_t uEqual = sLine.find('=');
        if (uEqual == std::string::npos)
            continue;
        std::string sValue = Trim(sLine.substr(uEqual + 1));
        // For "a.ldo" in quotes the closing quote is at 6, so 5 characters are kept. A missing
        // closing quote keeps the whole rest.
        if (!sValue.empty() && sValue[0] == '"')
            sValue = sValue.substr(1, sValue.find('"', 1) - 1);
        a.push_back({sSection, Trim(sLine.substr(0, uEqual)), sValue});
    }
    return a;
}

// Tells file names from other values by their extension, in either case: "car.PNG" passes, while
// "0.5" has the extension "5" and does not.
bool LooksLikeFile(const std::string& sValue)
{
    const size_t uDot = sValue.rfind('.');
    if (uDot == std::string::npos)
        return false;
    const std::string sExtension = Upper(sValue.substr(uDot + 1));
    for (const char* pKnown : {"LDO", "PNG", "DDS", "TGA", "WAV", "OGG", "INI", "LDP", "LDA"})
        if (sExtension == pKnown)
            return true;
    return false;
}

// "Filename" followed by digits only (Filename, Filename0, Filename12).
bool IsFilenameKey(const std::string& k)
{
    if (k.rfind("Filename", 0) != 0)
        return false;
    // The 8 is the length of "Filename". An empty rest satisfies all_of, which lets the bare key
    // through.
    return std::all_of(k.begin() + 8, k.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A key made of word characters that holds "Mesh" (BonusMesh, MeshLaunched, Mesh).
bool IsMeshKey(const std::string& k)
{
    const bool bWord = std::all_of(k.begin(), k.end(), [](char c)
                                   { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; });
    return bWord && k.find("Mesh") != std::string::npos;
}

// The path the texture loader reads for a texture name: ".png" unless the name ends with it.
std::string TexturePath(const std::string& sFolder, const std::string& sName)
{
    // "sky.PNG" stays as it is, while "road.tga" becomes "road.tga.png": another extension counts
    // as part of the name.
    const size_t uDot = sName.rfind('.');
    const bool bPng = uDot != std::string::npos && Upper(sName.substr(uDot)) == ".PNG";
    return sFolder + sName + (bPng ? "" : ".png");
}

// Decides which table of keys Target applies to a file; files of E_KIND_NONE are not read by
// CheckFile.
enum E_KIND
{
    E_KIND_LEVEL,
    E_KIND_OBJECTS,
    E_KIND_DESCRIPTOR,
    E_KIND_UNIVERSE,
    E_KIND_CARBONUS,
    E_KIND_NONE
};

E_KIND KindOf(const std::string& sPath)
{
    // Must come before the "Bin/Levels/" test, which matches these paths too and would take an
    // .ini here for an object file.
    if (sPath.rfind("Bin/Levels/Universes/", 0) == 0)
        return E_KIND_NONE; // collision boxes only
    if (sPath.rfind("Bin/Levels/", 0) == 0)
        return sPath.ends_with(".dam") ? E_KIND_LEVEL : sPath.ends_with(".ini") ? E_KIND_OBJECTS : E_KIND_NONE;
    if (sPath.rfind("Bin/Descriptors/", 0) == 0)
        return E_KIND_DESCRIPTOR;
    if (sPath.rfind("Bin/Universes/", 0) == 0)
        return E_KIND_UNIVERSE;
    return sPath == "Bin/Settings/CarBonus.ini" ? E_KIND_CARBONUS : E_KIND_NONE;
}

std::string DescriptorTarget(const sEntry& r, const std::string& sTextures)
{
    const std::string& k = r.m_sKey;
    const std::string& v = r.m_sValue;
    // One key can name a model, a picture or a further descriptor, so the value's extension picks
    // the folder.
    if (IsFilenameKey(k) || k == "CollisionMesh")
        return v.ends_with(".ldo") ? "GFX/models/" + v
               : v.ends_with(".png") ? "Graph/" + v
                                     : "Bin/Descriptors/" + v;
    if (k.rfind("Launchable_", 0) == 0)
        return "Bin/Descriptors/" + v;
    if (k == "ParticleFileName")
        return "GFX/models/" + v;
    if (k == "Sound")
        return "Sounds/" + v;
    return k == "LensFlareFilename" || k == "BillBoardFilename" ? TexturePath(sTextures, v) : "";
}

std::string UniverseTarget(const sEntry& r, const std::string& sTextures)
{
    if (r.m_sKey == "Mesh")
        return "GFX/models/" + r.m_sValue;
    if (r.m_sKey == "Collision")
        return "Bin/Levels/" + r.m_sValue;
    const std::string& k = r.m_sKey;
    const bool bFace = k == "Back" || k == "Front" || k == "Up" || k == "Down" || k == "Left" || k == "Right";
    return bFace ? TexturePath(sTextures, r.m_sValue) : "";
}

std::string CarBonusTarget(const sEntry& r, const std::string& sTextures)
{
    // The Oil case has to precede IsMeshKey, which also accepts "BonusMesh" and would send the
    // picture to the models folder.
    const std::string& k = r.m_sKey;
    // The oil slick's "mesh" is the picture its light projects on the road.
    if (r.m_sSection == "Oil" && k == "BonusMesh")
        return TexturePath(sTextures, r.m_sValue);
    if (IsMeshKey(k) || k == "TrapParticleFile")
        return "GFX/models/" + r.m_sValue;
    if (k.ends_with("Icon"))
        return "Graph/" + r.m_sValue;
    return k.ends_with("Sound") || k == "TrapSoundFile" ? "Sounds/" + r.m_sValue : "";
}

// Where the game looks for the file a key names; empty when the key names no file of the set.
std::string Target(E_KIND eKind, const sEntry& r, const std::string& sTextures)
{
    const std::string& v = r.m_sValue;
    switch (eKind)
    {
    case E_KIND_LEVEL:
        return r.m_sKey == "music" ? "Sounds/music/" + v : "";
    case E_KIND_OBJECTS:
        return r.m_sKey != "Filename" ? "" : v.ends_with(".ldo") ? "GFX/models/" + v : "Bin/Descriptors/" + v;
    case E_KIND_DESCRIPTOR:
        return DescriptorTarget(r, sTextures);
    case E_KIND_UNIVERSE:
        return UniverseTarget(r, sTextures);
    case E_KIND_CARBONUS:
        return CarBonusTarget(r, sTextures);
    default:
        return "";
    }
}

class cChecker
{
public:
    // Paths that differ only in case share one index entry, and the first one given stays. Without
    // a TexturesDir key the textures are looked for directly in "Graph/Maps/".
    cChecker(const std::vector<std::string>& aPaths, const sdObjects::tReadText& rRead) : m_rRead(rRead)
    {
        for (const std::string& s : aPaths)
            m_tPaths.emplace(Upper(s), s);
        for (const sEntry& r : ReadIni(rRead("Default/Settings/Options.ini")))
            if (r.m_sKey == "TexturesDir")
                m_sTextures = "Graph/Maps/" + r.m_sValue + "/";
    }

    // The map is ordered by upper-cased path, so the problems come out in that order whatever the
    // order of the paths given.
    void Run()
    {
        for (const auto& rPath : m_tPaths)
            CheckFile(rPath.second);
    }
    std::vector<std::string> m_aProblems;

private:
    // Looks a path up without regard to case and records a problem against sWhere if it is absent.
    // The call to itself goes one level deep, since texture paths start with "Graph/Maps/" and
    // never count as models.
    void Need(const std::string& sWhere, const std::string& sPath)
    {
        const auto it = m_tPaths.find(Upper(sPath));
        if (it == m_tPaths.end())
        {
            m_aProblems.push_back(sWhere + ": " + sPath + " is not in the set");
            return;
        }
        const std::string& rFound = it->second;
        std::vector<std::string> aTextures;
        // The order of the tests matters: only models enter m_tModelsSeen, and only a first
        // sighting loads one, so a model named by many files reports its missing textures once.
        // The name passed on lacks folder (11) and extension (4): "GFX/models/car.ldo" has 18
        // characters, leaving 3, "car".
        if (rFound.rfind("GFX/models/", 0) == 0 && rFound.ends_with(".ldo") &&
            m_tModelsSeen.insert(rFound).second &&
            sdObjects::ModelTextures(rFound.substr(11, rFound.size() - 15), aTextures))
            for (const std::string& sTexture : aTextures)
                Need(rFound + " material", TexturePath(m_sTextures, sTexture));
    }

    // Checks what a level needs without naming it as a file: the object file of the same name and
    // the universe chosen by number.
    void CheckLevel(const std::string& sPath, const std::vector<sEntry>& aEntries)
    {
        // "Bin/Levels/oval.dam" has 19 characters; less 11 for the folder and 4 for the extension,
        // "oval" remains.
        const std::string sLevel = sPath.substr(11, sPath.size() - 15);
        Need(sPath + " object file", "Bin/Levels/" + sLevel + ".ini");
        // Universe 0 applies when the key is missing or is no number, as atoi then gives 0. If
        // World is repeated, the last one counts.
        int32_t iWorld = 0;
        for (const sEntry& r : aEntries)
            if (r.m_sKey == "World")
                iWorld = std::atoi(r.m_sValue.c_str());
        // The range test keeps the index within k_apUNIVERSE_FILES.
        if (iWorld < 0 || iWorld >= static_cast<int32_t>(k_UNIVERSE_COUNT))
            m_aProblems.push_back(sPath + " [base] World: " + std::to_string(iWorld) + " is no universe");
        else
            Need(sPath + " [base] World", std::string("Bin/Universes/") + k_apUNIVERSE_FILES[iWorld]);
    }

    void CheckFile(const std::string& sPath)
    {
        const E_KIND eKind = KindOf(sPath);
        if (eKind == E_KIND_NONE)
            return;
        const std::vector<sEntry> aEntries = ReadIni(m_rRead(sPath));
        if (eKind == E_KIND_LEVEL)
            CheckLevel(sPath, aEntries);
        for (const sEntry& r : aEntries)
        {
            // Numbers, plain words and empty values are passed over here, so an empty target below
            // means a real file name under a key that no rule covers.
            if (r.m_sValue.empty() || !LooksLikeFile(r.m_sValue))
                continue;
            const std::string sWhere = sPath + " [" + r.m_sSection + "] " + r.m_sKey;
            const std::string sTarget = Target(eKind, r, m_sTextures);
            if (sTarget.empty())
                m_aProblems.push_back(sWhere + ": names \"" + r.m_sValue + "\", a file of no known kind");
            else
                Need(sWhere, sTarget);
        }
    }

    // Held by reference, so the reader passed to the constructor must outlive the checker.
    const sdObjects::tReadText& m_rRead;
    std::map<std::string, std::string> m_tPaths; // upper-cased path -> path
    std::set<std::string> m_tModelsSeen;
    std::string m_sTextures = "Graph/Maps/";
};
} // namespace

std::vector<std::string> sdReferences::Check(const std::vector<std::string>& aPaths,
                                             const sdObjects::tReadText& rRead)
{
    cChecker tChecker(aPaths, rRead);
    tChecker.Run();
    return tChecker.m_aProblems;
}
