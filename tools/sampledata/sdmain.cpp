// Builds Quorvel's sample data set from the sources of this folder, as listed in manifest.txt:
// the loose files of Data/, the archive Data/DATA.ZIP and the sound pack Data/data2.bin.
//   quorvel_sampledata [--check] <folder to fill> [<source folder>]
// With --check every file is then read back through the game's file manager, from the file
// system its placement names, and compared.
#include "sdfonts.h"
#include "sdgenerators.h"
#include "sdpictures.h"
#include "sdobjects.h"
#include "sdreferences.h"

#include "lcfilemanager.h"
#include "lgparticleatomic.h"
#include "lcfilesystem.h"
#include "lcfilesystempack.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lcstream.h"
#include "lzfilesystemzip.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// The values index the name table of ParsePlacement, the file system table of CheckFile and the
// counters of main, so a new placement needs an entry in both tables, in the same order. ZIP and
// STORED share one archive and differ in compression only.
enum E_PLACEMENT
{
    E_PLACEMENT_LOOSE,
    E_PLACEMENT_ZIP,
    E_PLACEMENT_STORED,
    E_PLACEMENT_PACK,
    E_PLACEMENT_MAX
};

// One file of the set, held whole in memory from the manifest until it is written and checked.
// Several places initialise it by position, so the order of the fields matters.
struct sFile
{
    E_PLACEMENT m_ePlacement;
    std::string m_sPath; // under Data/, '/' separated
    // Empty for a gen:art entry until DrawArt fills it.
    std::vector<uint8_t> m_aBytes;
    std::string m_sArt; // the arguments of a picture drawn once the set is read (gen:art)
};

// The pack writer writes to any stream; this one fills a byte vector.
class cVectorStream : public lcStream
{
public:
    void Close() override {}
    uint32_t Read(void*, uint32_t) override { return 0; }
    // Takes the full count each time by growing the vector.
    uint32_t Write(const void* pSource, uint32_t uBytes) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(pSource);
        m_aBytes.insert(m_aBytes.end(), p, p + uBytes);
        return uBytes;
    }
    uint32_t Size() override { return static_cast<uint32_t>(m_aBytes.size()); }
    // Bytes are only ever appended, so the position is the size.
    int32_t Tell() override { return static_cast<int32_t>(m_aBytes.size()); }
    // Refused, because Write cannot go back over earlier bytes.
    bool Seek(int32_t, int32_t) override { return false; }

    std::vector<uint8_t> m_aBytes;
};

// Replaces the content of rBytes. An empty file is a success with no bytes; false means that the
// file could not be opened.
bool ReadFile(const fs::path& sPath, std::vector<uint8_t>& rBytes)
{
    std::ifstream tIn(sPath, std::ios::binary);
    if (!tIn)
    {
        return false;
    }
    rBytes.assign(std::istreambuf_iterator<char>(tIn), std::istreambuf_iterator<char>());
    return true;
}

bool WriteFile(const fs::path& sPath, const std::vector<uint8_t>& aBytes)
{
    // An error from creating the folders is not tested here, since opening the file below then
    // fails too. The rename sets tError anew.
    std::error_code tError;
    fs::create_directories(sPath.parent_path(), tError);
    // Written under a second name and renamed at the end, so that a run that breaks off does not
    // leave half a file under the real name. The inner block closes the stream before the rename,
    // which Windows needs.
    const fs::path sTemporary = sPath.string() + ".tmp";
    {
        std::ofstream tOut(sTemporary, std::ios::binary | std::ios::trunc);
        tOut.write(reinterpret_cast<const char*>(aBytes.data()),
                   static_cast<std::streamsize>(aBytes.size()));
        if (!tOut)
        {
            return false;
        }
    }
    fs::rename(sTemporary, sPath, tError);
    return !tError;
}

// The position of the word in the table is the enum value: "stored" is 2, E_PLACEMENT_STORED. Case
// counts, and rPlacement is left alone when nothing matches.
bool ParsePlacement(const std::string& sWord, E_PLACEMENT& rPlacement)
{
    static const char* const k_aNames[E_PLACEMENT_MAX] = {"loose", "zip", "stored", "pack"};
    for (int i = 0; i < E_PLACEMENT_MAX; ++i)
    {
        if (sWord == k_aNames[i])
        {
            rPlacement = static_cast<E_PLACEMENT>(i);
            return true;
        }
    }
    return false;
}

// One manifest line into one or more files; false with a message.
bool ReadLine(const fs::path& sSources, const std::string& sLine, std::vector<sFile>& rFiles,
              std::string& rError)
{
    std::istringstream tIn(sLine);
    std::string sPlacement, sPath, sSource;
    // A path with spaces can stand in quotes; a bare word works as well. What remains of the line
    // is the source, which stays empty when the line ends after the path.
    tIn >> sPlacement >> std::quoted(sPath);
    std::getline(tIn >> std::ws, sSource);
    sFile sEntry;
    if (!ParsePlacement(sPlacement, sEntry.m_ePlacement) || sPath.empty())
    {
        rError = "bad line \"" + sLine + "\"";
        return false;
    }
    sEntry.m_sPath = sPath;
    // Tested before the plain "gen:" case, which would match too. Only the arguments after the 8
    // characters of the prefix are kept, because the drawing reads other files of the set and has
    // to wait until they are loaded.
    if (sSource.rfind("gen:art ", 0) == 0)
    {
        sEntry.m_sArt = sSource.substr(8);
        rFiles.push_back(std::move(sEntry));
        return true;
    }
    if (sSource.rfind("gen:", 0) == 0)
    {
        if (!sdGenerators::Generate(sSource.substr(4), sEntry.m_aBytes, rError))
        {
            return false;
        }
        rFiles.push_back(std::move(sEntry));
        return true;
    }
    // A closing slash means a folder: its regular files, without subfolders, go under sPath with
    // the placement of the line.
    if (!sSource.empty() && sSource.back() == '/')
    {
        std::vector<fs::path> aNames;
        std::error_code tError;
        for (const fs::directory_entry& rItem : fs::directory_iterator(sSources / sSource, tError))
        {
            if (rItem.is_regular_file())
            {
                aNames.push_back(rItem.path());
            }
        }
        // A folder that cannot be opened yields no entries, so both conditions end in the same
        // message.
        if (tError || aNames.empty())
        {
            rError = "no files in " + sSource;
            return false;
        }
        // The order of a directory listing is unspecified; sorting keeps the order of the archive
        // entries the same from run to run.
        std::sort(aNames.begin(), aNames.end());
        for (const fs::path& rName : aNames)
        {
            sFile sItem{sEntry.m_ePlacement, sPath + "/" + rName.filename().string(), {}, {}};
            if (!ReadFile(rName, sItem.m_aBytes))
            {
                rError = "cannot read " + rName.string();
                return false;
            }
            rFiles.push_back(std::move(sItem));
        }
        return true;
    }
    // Without a source the file is taken from data/ under the source folder, at the same path it
    // gets in the set.
    const fs::path sFrom = sSources / (sSource.empty() ? "data/" + sPath : sSource);
    if (!ReadFile(sFrom, sEntry.m_aBytes))
    {
        rError = "cannot read " + sFrom.string();
        return false;
    }
    rFiles.push_back(std::move(sEntry));
    return true;
}

// Reads the manifest in order and stops at the first bad line, with its number in the message.
// rFiles may then hold the entries read so far, and main gives up.
bool ReadManifest(const fs::path& sSources, std::vector<sFile>& rFiles)
{
    std::ifstream tIn(sSources / "manifest.txt");
    if (!tIn)
    {
        std::fprintf(stderr, "sampledata: no manifest in %s\n", sSources.string().c_str());
        return false;
    }
    std::string sLine;
    // The key ignores case because the lookups do: "Bin/A.txt" and "bin/a.TXT" would be the same
    // file.
    std::map<std::string, std::string> tSeen; // upper-cased path -> path
    for (int iLine = 1; std::getline(tIn, sLine); ++iLine)
    {
        // The carriage return counts as blank, so an empty line with Windows line ends is skipped
        // as well.
        const size_t uFirst = sLine.find_first_not_of(" \t\r");
        if (uFirst == std::string::npos || sLine[uFirst] == '#')
        {
            continue;
        }
        std::string sError;
        // One line can add a whole folder, so each entry from here on is tested for duplicates.
        const size_t uBefore = rFiles.size();
        if (!ReadLine(sSources, sLine, rFiles, sError))
        {
            std::fprintf(stderr, "sampledata: manifest.txt(%d): %s\n", iLine, sError.c_str());
            return false;
        }
        for (size_t i = uBefore; i < rFiles.size(); ++i)
        {
            std::string sKey = rFiles[i].m_sPath;
            std::transform(sKey.begin(), sKey.end(), sKey.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            if (!tSeen.emplace(sKey, rFiles[i].m_sPath).second)
            {
                std::fprintf(stderr, "sampledata: manifest.txt(%d): %s is listed twice\n", iLine,
                             rFiles[i].m_sPath.c_str());
                return false;
            }
        }
    }
    return true;
}

std::string UpperCase(std::string s)
{
    // The lambda takes unsigned char because toupper is undefined for negative values, which a
    // plain char can have.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Reads the set's files by path, as the game's lookups do: without regard to case.
sdObjects::tReadText SetReader(const std::vector<sFile>& aFiles)
{
    // Shared, so that copies of the returned function use one index. It holds pointers into
    // aFiles: the vector must outlive the reader and must not grow while the reader is in use.
    auto pIndex = std::make_shared<std::map<std::string, const sFile*>>();
    for (const sFile& rFile : aFiles)
        pIndex->emplace(UpperCase(rFile.m_sPath), &rFile);
    // The bytes are fetched at the time of the call, so later changes to a file are seen. A
    // missing path gives an empty text, just as an empty file does.
    return [pIndex](const std::string& sPath)
    {
        const auto it = pIndex->find(UpperCase(sPath));
        return it == pIndex->end() ? std::string()
                                   : std::string(it->second->m_aBytes.begin(), it->second->m_aBytes.end());
    };
}

// The pictures drawn from the set's own files (levels, championship), once every other file is read.
bool DrawArt(std::vector<sFile>& rFiles)
{
    // The loop fills m_aBytes in place and adds no entries, so the pointers of the reader stay
    // valid. Pictures are drawn in manifest order: one that reads a later picture would get an
    // empty text.
    const sdObjects::tReadText tRead = SetReader(rFiles);
    for (sFile& rFile : rFiles)
    {
        if (rFile.m_sArt.empty())
            continue;
        std::istringstream tIn(rFile.m_sArt);
        std::string sError;
        if (!sdPictures::Generate(tIn, tRead, rFile.m_aBytes, sError))
        {
            std::fprintf(stderr, "sampledata: %s: %s\n", rFile.m_sPath.c_str(), sError.c_str());
            return false;
        }
    }
    return true;
}

// Every level of the set gets its lightmap, made from its object file as the set holds it, so
// that levels sharing an object file under their own universe still match their scene.
bool AddLightmaps(std::vector<sFile>& rFiles)
{
    // The prefix has 11 characters and the extension 4, hence 15: "Bin/Levels/Town.dam" has 19,
    // which leaves the 4 of "Town".
    std::vector<std::string> aLevels;
    for (const sFile& rFile : rFiles)
        if (rFile.m_sPath.starts_with("Bin/Levels/") && rFile.m_sPath.ends_with(".dam"))
            aLevels.push_back(rFile.m_sPath.substr(11, rFile.m_sPath.size() - 15));
    const sdObjects::tReadText tRead = SetReader(rFiles);
    std::vector<uint8_t> aPicture; // the same picture serves every level
    std::string sError;
    if (!sdGenerators::Generate("lightmaptexture", aPicture, sError))
    {
        std::fprintf(stderr, "sampledata: lightmap picture: %s\n", sError.c_str());
        return false;
    }
    // Collected apart, since adding to rFiles now could move its entries and leave tRead with dead
    // pointers.
    std::vector<sFile> aAdded;
    for (const std::string& sLevel : aLevels)
    {
        sFile sMap{E_PLACEMENT_ZIP, "gfx/Lightmaps/" + sLevel + ".ldl", {}, {}};
        sFile sPicture{E_PLACEMENT_ZIP, "gfx/Lightmaps/" + sLevel + "_lgt0000.png", aPicture, {}};
        if (!sdObjects::WriteLightmap(sLevel, tRead, sMap.m_aBytes, sError))
        {
            std::fprintf(stderr, "sampledata: lightmap of %s: %s\n", sLevel.c_str(), sError.c_str());
            return false;
        }
        aAdded.push_back(std::move(sMap));
        aAdded.push_back(std::move(sPicture));
    }
    // Only after the last use of tRead, whose pointers may be stale from here on.
    std::move(aAdded.begin(), aAdded.end(), std::back_inserter(rFiles));
    return true;
}

// Every file a level names is in the set; false with one line per missing name.
bool CheckReferences(const std::vector<sFile>& aFiles)
{
    std::vector<std::string> aPaths;
    for (const sFile& rFile : aFiles)
        aPaths.push_back(rFile.m_sPath);
    // The problems are gathered and printed together, so one run shows the whole list.
    const std::vector<std::string> aProblems = sdReferences::Check(aPaths, SetReader(aFiles));
    for (const std::string& rProblem : aProblems)
        std::fprintf(stderr, "sampledata: %s\n", rProblem.c_str());
    return aProblems.empty();
}

// Writes the ZIP and STORED files, in list order, into a temporary archive that takes the final
// name only when it is complete.
bool WriteZip(const fs::path& sPath, const std::vector<sFile>& aFiles)
{
    const std::string sTemporary = sPath.string() + ".tmp";
    zipFile pZip = zipOpen64(sTemporary.c_str(), APPEND_STATUS_CREATE);
    if (pZip == nullptr)
    {
        return false;
    }
    bool bOk = true;
    for (const sFile& rFile : aFiles)
    {
        if (rFile.m_ePlacement != E_PLACEMENT_ZIP && rFile.m_ePlacement != E_PLACEMENT_STORED)
        {
            continue;
        }
        zip_fileinfo sInfo = {};
        // A nonzero dosDate makes minizip ignore the separate date fields. Years count from 1980
        // in the bits from 25 up, the month starts at bit 21 and the day at bit 16.
        sInfo.dosDate = ((2026u - 1980u) << 25) | (1u << 21) | (1u << 16); // fixed: same bytes every build
        const bool bDeflate = rFile.m_ePlacement == E_PLACEMENT_ZIP;
        // After the first failure the chain is cut short and the remaining files are passed over.
        // An empty file skips the write but still gets its entry.
        bOk = bOk &&
              zipOpenNewFileInZip(pZip, rFile.m_sPath.c_str(), &sInfo, nullptr, 0, nullptr, 0,
                                  nullptr, bDeflate ? Z_DEFLATED : 0,
                                  bDeflate ? Z_BEST_COMPRESSION : 0) == ZIP_OK &&
              (rFile.m_aBytes.empty() ||
               zipWriteInFileInZip(pZip, rFile.m_aBytes.data(),
                                   static_cast<unsigned>(rFile.m_aBytes.size())) == ZIP_OK) &&
              zipCloseFileInZip(pZip) == ZIP_OK;
    }
    // zipClose stands first so that it runs after a failure too; the other way round, the archive
    // would stay open.
    bOk = zipClose(pZip, nullptr) == ZIP_OK && bOk;
    std::error_code tError;
    if (bOk)
    {
        fs::rename(sTemporary, sPath, tError);
    }
    return bOk && !tError;
}

bool WritePack(const fs::path& sPath, const std::vector<sFile>& aFiles)
{
    // The entries borrow the path and bytes of aFiles, which must stay unchanged until WritePack
    // of the file system has returned.
    std::vector<sPackSource> aSources;
    for (const sFile& rFile : aFiles)
    {
        if (rFile.m_ePlacement == E_PLACEMENT_PACK)
        {
            aSources.push_back({rFile.m_sPath.c_str(), rFile.m_aBytes.data(), rFile.m_aBytes.size()});
        }
    }
    cVectorStream tStream;
    // The pack is built whole in memory, then goes to disk through WriteFile and its temporary
    // name.
    tStream.m_eMode = lcStream::E_IO_MODE_WRITE;
    return lcFileSystemPack::WritePack(&tStream, aSources.data(),
                                       static_cast<uint32_t>(aSources.size())) &&
           WriteFile(sPath, tStream.m_aBytes);
}
// Reads one file back through the file manager; an empty text when it matches.
// A particle definition loads through the game's reader.
bool CheckParticles(const lcStringAlloc& rPath)
{
    // The centre and radius are only there because Load asks for them; its verdict is what counts.
    lgParticleAtomic tAtomic;
    P3d vCentre;
    float fRadius = 0.0f;
    return tAtomic.Load(rPath, vCentre, fRadius);
}

// Tests go from cheap to specific: where the name is found, whether it opens, whether the bytes
// agree, and last whether the game's own readers accept the format. The first problem is returned.
std::string CheckFile(const sFile& rFile)
{
    static const char* const k_aSystems[E_PLACEMENT_MAX] = {"ANSI", "ZIP", "ZIP", "PACK"};
    const lcStringAlloc sName(rFile.m_sPath.c_str());
    // Asks the manager which file system serves the name, so a file hidden by another of the same
    // name shows up as found in the wrong place.
    lcFileSystem* pSystem = g_pFileManager->FindFileSystem(sName);
    if (pSystem == nullptr)
    {
        return "not found";
    }
    // For a loose file the name "ANSI" is not enough: it must also come from file system 0, the
    // one through which CheckAll opens the pack.
    if (!pSystem->GetName().Equals(k_aSystems[rFile.m_ePlacement]) ||
        (rFile.m_ePlacement == E_PLACEMENT_LOOSE && pSystem->GetIndex() != 0))
    {
        return std::string("found in ") + pSystem->GetName().GetText();
    }
    lcFileHandle* pHandle = pSystem->Open(sName, 1);
    if (pHandle == nullptr)
    {
        return "does not open";
    }
    std::vector<uint8_t> aBytes(static_cast<size_t>(pSystem->GetSize(pHandle)));
    const uint64_t uRead = aBytes.empty() ? 0 : pSystem->Read(aBytes.data(), aBytes.size(), pHandle);
    // Closed before the comparison, so that no return below leaves the handle open.
    pSystem->Close(pHandle);
    if (uRead != aBytes.size() || aBytes != rFile.m_aBytes)
    {
        return "differs";
    }
    std::string sFormat;
    const bool bFont = rFile.m_sPath.size() > 4 && rFile.m_sPath.ends_with(".abc");
    if (bFont && !sdFonts::CheckRecord(aBytes, sFormat))
        return sFormat;
    // The particle reader opens the file again by name, so it runs only for .ldp files whose bytes
    // have already matched.
    return rFile.m_sPath.ends_with(".ldp") && !CheckParticles(sName) ? "particle file refused" : "";
}

// Mounts the folder as the game does and reads every file back; the number of failures.
int CheckAll(const fs::path& sFolder, const std::vector<sFile>& aFiles)
{
    std::error_code tError;
    // "Data/" below is relative, so the process moves into the folder. From here on relative paths
    // mean something else, which is why main makes its own absolute beforehand.
    fs::current_path(sFolder, tError);
    if (tError)
    {
        std::fprintf(stderr, "sampledata: cannot enter %s\n", sFolder.string().c_str());
        return 1;
    }
    int iFailures = 0;
    // Created before the first use of g_pFileManager and deleted after the last file is checked.
    lcGlobals* pGlobals = new lcGlobals();
    // A failed mount is counted but does not end the check, so the files that suffer from it are
    // reported too.
    if (!MountDataArchive(lcStringAlloc("Data/")))
    {
        ++iFailures;
    }
    lcFileSystemPack* pPack = LC_NEW(lcFileSystemPack)();
    if (pPack->OpenPack(lcStringAlloc("data2.bin"), g_pFileManager->GetFileSystem(0)))
    {
        // Registered only once it is open. On the other branch it is released here, with LC_DELETE
        // to match LC_NEW.
        g_pFileManager->Register(pPack);
    }
    else
    {
        std::fprintf(stderr, "sampledata: data2.bin does not open\n");
        LC_DELETE(pPack);
        ++iFailures;
    }
    for (const sFile& rFile : aFiles)
    {
        const std::string sProblem = CheckFile(rFile);
        if (!sProblem.empty())
        {
            std::fprintf(stderr, "sampledata: %s %s\n", rFile.m_sPath.c_str(), sProblem.c_str());
            ++iFailures;
        }
    }
    delete pGlobals;
    std::printf("sampledata: %zu files read back, %d failures\n", aFiles.size(), iFailures);
    return iFailures;
}
} // namespace

// Builds the whole set in memory first and writes only when it is consistent. Returns 2 for wrong
// usage, 1 for a failure and 0 for success.
int main(int iArgc, char** apArgv)
{
    const bool bCheck = iArgc > 1 && std::strcmp(apArgv[1], "--check") == 0;
    // With --check the folder is argument 2, so iArgc must be at least 3; without it, 2 is enough.
    const int iFirst = bCheck ? 2 : 1;
    if (iArgc <= iFirst)
    {
        std::fprintf(stderr,
                     "usage: quorvel_sampledata [--check] <folder to fill> [<source folder>]\n");
        return 2;
    }
    const fs::path sFolder = fs::absolute(apArgv[iFirst]);
    const fs::path sOut = sFolder / "Data";
    const fs::path sSources = iArgc > iFirst + 1 ? fs::absolute(apArgv[iFirst + 1])
                                                 : fs::path(QUORVEL_SAMPLEDATA_DIR);
    std::vector<sFile> aFiles;
    // The order matters: art needs the files of the manifest, lightmaps need the levels, and the
    // references are checked last, when the generated files are in the list as well. The first
    // failure stops the chain before anything is written.
    if (!ReadManifest(sSources, aFiles) || !DrawArt(aFiles) || !AddLightmaps(aFiles) || !CheckReferences(aFiles))
    {
        return 1;
    }
    size_t aCounts[E_PLACEMENT_MAX] = {};
    // Loose files go first: WriteFile creates missing folders, Data among them, while opening the
    // archive does not.
    for (const sFile& rFile : aFiles)
    {
        ++aCounts[rFile.m_ePlacement];
        if (rFile.m_ePlacement == E_PLACEMENT_LOOSE && !WriteFile(sOut / rFile.m_sPath, rFile.m_aBytes))
        {
            std::fprintf(stderr, "sampledata: cannot write %s\n", rFile.m_sPath.c_str());
            return 1;
        }
    }
    if (!WriteZip(sOut / "DATA.ZIP", aFiles) || !WritePack(sOut / "data2.bin", aFiles))
    {
        std::fprintf(stderr, "sampledata: cannot write the archive or the pack in %s\n",
                     sOut.string().c_str());
        return 1;
    }
    std::printf("sampledata: %zu loose, %zu in DATA.ZIP, %zu in data2.bin -> %s\n",
                aCounts[E_PLACEMENT_LOOSE], aCounts[E_PLACEMENT_ZIP] + aCounts[E_PLACEMENT_STORED],
                aCounts[E_PLACEMENT_PACK], sOut.string().c_str());
    // The number of failures is folded into 1, as a large count may not fit an exit code.
    return bCheck && CheckAll(sFolder, aFiles) != 0 ? 1 : 0;
}
