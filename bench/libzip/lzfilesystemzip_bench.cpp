// Opening and reading every entry of a 50 MB archive through the zip file system, against the
// same through raw minizip calls and against fread of the same bytes as loose files.
#include <benchmark/benchmark.h>

#include "lcfilemanager.h"
#include "lcfilesystem.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lzfilesystemzip.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace
{
// 200 entries x 262,144 bytes make 52,428,800 bytes an iteration, the figure SetBytes reports for
// all three benchmarks.
constexpr int k_ENTRIES = 200;
constexpr size_t k_ENTRY_BYTES = 256 * 1024; // 200 x 256 KB = 50 MB
// An entry is exactly four chunks, so each read loop below makes four full reads and stops at the
// fifth, which finds nothing left.
constexpr size_t k_CHUNK = 64 * 1024;        // bytes asked per read

// The archive (half deflated, half stored) and the same entries as loose files, in a temporary
// folder made once per run and removed at exit.
class cArchive
{
public:
    // Each entry's bytes go to the archive and to a loose file in the same step, so the three
    // benchmarks read identical data.
    cArchive()
    {
        // The random suffix keeps runs that overlap from writing into each other's folder.
        m_sFolder = std::filesystem::temp_directory_path() /
                    ("quorvel_bench_zip_" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(m_sFolder / "loose");
        zipFile pZip = zipOpen64((m_sFolder / "DATA.ZIP").string().c_str(), APPEND_STATUS_CREATE);
        std::vector<uint8_t> aBytes(k_ENTRY_BYTES);
        // Seeded once and carried on from entry to entry: the entries differ from one another, but
        // every run makes the same bytes.
        uint32_t x = 1;
        for (int i = 0; i < k_ENTRIES; ++i)
        {
            for (uint8_t& c : aBytes)
            {
                // The product wraps modulo 2^32. The first step gives x = 2745024; its upper bits
                // are 41, and 41 % 20 = 1 makes the letter 'B'.
                x = x * 214013u + 2531011u;
                c = static_cast<uint8_t>('A' + ((x >> 16) % 20)); // about 2:1 with deflate
            }
            const std::string sName = "GFX/models/part" + std::to_string(i) + ".ldo";
            m_aNames.push_back(sName);
            zip_fileinfo sInfo = {};
            // Even entries are deflated at level 1, the fastest; odd ones are stored (method 0).
            const bool bDeflate = i % 2 == 0;
            zipOpenNewFileInZip(pZip, sName.c_str(), &sInfo, nullptr, 0, nullptr, 0, nullptr,
                                bDeflate ? Z_DEFLATED : 0, bDeflate ? 1 : 0);
            zipWriteInFileInZip(pZip, aBytes.data(), static_cast<unsigned>(aBytes.size()));
            zipCloseFileInZip(pZip);
            std::FILE* pFile =
                std::fopen((m_sFolder / "loose" / ("part" + std::to_string(i))).string().c_str(), "wb");
            std::fwrite(aBytes.data(), 1, aBytes.size(), pFile);
            std::fclose(pFile);
        }
        // Closing writes the central directory, without which no reader could find the entries.
        zipClose(pZip, nullptr);
    }
    // The error_code overload reports a failed removal through tError instead of throwing, which
    // in a destructor would end the process.
    ~cArchive()
    {
        std::error_code tError;
        std::filesystem::remove_all(m_sFolder, tError);
    }

    std::filesystem::path m_sFolder;
    std::vector<std::string> m_aNames;
};

const cArchive& Archive()
{
    // Built on the first call, by whichever benchmark runs first, and destroyed at exit. Each
    // benchmark calls this ahead of its timed loop, so making the files is not measured.
    static const cArchive s_tArchive;
    return s_tArchive;
}

void SetBytes(benchmark::State& rState)
{
    rState.SetBytesProcessed(
        static_cast<int64_t>(rState.iterations() * k_ENTRIES * k_ENTRY_BYTES));
}

// Opening the archive and building the catalog come before the loop; only opening, reading and
// closing the entries is timed.
void BM_ZipFileSystemReadAll(benchmark::State& rState)
{
    const cArchive& rArchive = Archive();
    lcGlobals* pGlobals = new lcGlobals;
    lcFileSystem* pDisk = g_pFileManager->GetFileSystem(0);
    pDisk->SetRoot(lcStringAlloc((rArchive.m_sFolder.string() + "/").c_str()));
    lzFileSystemZip* pZip = LC_NEW(lzFileSystemZip)();
    if (!pZip->OpenArchive(lcStringAlloc("DATA.ZIP"), pDisk))
    {
        rState.SkipWithError("archive does not open");
    }
    pZip->BuildCatalog();
    std::vector<uint8_t> aBuffer(k_CHUNK);
    for (auto _ : rState)
    {
        for (const std::string& rName : rArchive.m_aNames)
        {
            // The string made from the name is part of the timed work.
            lcFileHandle* pHandle = pZip->Open(lcStringAlloc(rName.c_str()), 1);
            while (pZip->Read(aBuffer.data(), k_CHUNK, pHandle) == k_CHUNK)
            {
            }
            pZip->Close(pHandle);
        }
    }
    SetBytes(rState);
    delete pGlobals; // deletes the archive's file system
}

// The archive stays open for the whole run, so reading its end record is not timed.
void BM_RawMinizipReadAll(benchmark::State& rState)
{
    const cArchive& rArchive = Archive();
    unzFile pZip = unzOpen64((rArchive.m_sFolder / "DATA.ZIP").string().c_str());
    std::vector<uint8_t> aBuffer(k_CHUNK);
    for (auto _ : rState)
    {
        for (const std::string& rName : rArchive.m_aNames)
        {
            // minizip searches the directory from its first entry, so later names cost more to
            // find; that search is in the timing.
            unzLocateFile(pZip, rName.c_str(), 0);
            unzOpenCurrentFile(pZip);
            // An error code is negative, so it ends the loop as a short read does.
            while (unzReadCurrentFile(pZip, aBuffer.data(), k_CHUNK) == static_cast<int>(k_CHUNK))
            {
            }
            unzCloseCurrentFile(pZip);
        }
    }
    SetBytes(rState);
    unzClose(pZip);
}

void BM_FreadLooseFiles(benchmark::State& rState)
{
    const cArchive& rArchive = Archive();
    std::vector<uint8_t> aBuffer(k_CHUNK);
    for (auto _ : rState)
    {
        for (int i = 0; i < k_ENTRIES; ++i)
        {
            // The path is built again for each file inside the timing, along with fopen and
            // fclose.
            std::FILE* pFile = std::fopen(
                (rArchive.m_sFolder / "loose" / ("part" + std::to_string(i))).string().c_str(), "rb");
            while (std::fread(aBuffer.data(), 1, k_CHUNK, pFile) == k_CHUNK)
            {
            }
            std::fclose(pFile);
        }
    }
    SetBytes(rState);
}
} // namespace

BENCHMARK(BM_ZipFileSystemReadAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawMinizipReadAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreadLooseFiles)->Unit(benchmark::kMillisecond);
