// Parsing a 1 MB INI file from disk, with warm and with fresh memory pools, against reading the
// same bytes with plain fread.
#include <benchmark/benchmark.h>

#include "lcglobals.h"
#include "lcini.h"
#include "lcmemorymanager.h"
#include "lcstreamfile.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace
{
// A settings-like file of about 1 MB: sections of keys with numbers, vectors and quoted texts.
class cIniFile
{
public:
    cIniFile()
    {
        m_sPath = std::filesystem::temp_directory_path() /
                  ("quorvel_bench_ini_" + std::to_string(std::random_device()()) + ".ini");
        std::string sText;
        for (int iSection = 0; sText.size() < (1u << 20); ++iSection)
        {
            sText += "[Section" + std::to_string(iSection) + "]\r\n// tuning of part " +
                     std::to_string(iSection) + "\r\n";
            for (int iKey = 0; iKey < 12; ++iKey)
            {
                sText += "Key" + std::to_string(iKey) + "=";
                switch (iKey % 3)
                {
                case 0:
                    sText += std::to_string(iSection * 13 + iKey);
                    break;
                case 1:
                    sText += "1.25,-0.5," + std::to_string(iKey) + ".75";
                    break;
                default:
                    sText += "\"GFX/models/geometry/part" + std::to_string(iSection) + ".ldo\"";
                    break;
                }
                sText += "\r\n";
            }
        }
        std::FILE* pFile = std::fopen(m_sPath.string().c_str(), "wb");
        std::fwrite(sText.data(), 1, sText.size(), pFile);
        std::fclose(pFile);
        m_uSize = sText.size();
    }
    ~cIniFile() { std::filesystem::remove(m_sPath); }

    std::filesystem::path m_sPath;
    size_t m_uSize = 0;
};

const cIniFile& IniFile()
{
    static const cIniFile s_tFile; // written once per run, removed at exit
    return s_tFile;
}

void BM_IniParseFile(benchmark::State& rState)
{
    const cIniFile& rFile = IniFile();
    lcGlobals* pGlobals = new lcGlobals;
    const std::string sPath = rFile.m_sPath.string();
    for (auto _ : rState)
    {
        lcStreamFile tStream;
        tStream.Open(lcStringAlloc(sPath.c_str()), lcStream::E_IO_MODE_READ);
        lcIni* pIni = LC_NEW(lcIni)();
        benchmark::DoNotOptimize(pIni->Parse(tStream));
        LC_DELETE(pIni);
    }
    rState.SetBytesProcessed(static_cast<int64_t>(rState.iterations() * rFile.m_uSize));
    delete pGlobals;
}

// The first parse of a run: a fresh memory manager whose pools must grow (and whose memory is
// touched for the first time), as when the game reads its files at start-up.
void BM_IniParseFileFresh(benchmark::State& rState)
{
    const cIniFile& rFile = IniFile();
    const std::string sPath = rFile.m_sPath.string();
    for (auto _ : rState)
    {
        rState.PauseTiming();
        lcGlobals* pGlobals = new lcGlobals;
        rState.ResumeTiming();
        {
            lcStreamFile tStream;
            tStream.Open(lcStringAlloc(sPath.c_str()), lcStream::E_IO_MODE_READ);
            lcIni* pIni = LC_NEW(lcIni)();
            benchmark::DoNotOptimize(pIni->Parse(tStream));
            LC_DELETE(pIni);
        }
        rState.PauseTiming();
        delete pGlobals;
        rState.ResumeTiming();
    }
    rState.SetBytesProcessed(static_cast<int64_t>(rState.iterations() * rFile.m_uSize));
}

void BM_IniFreadOnly(benchmark::State& rState)
{
    const cIniFile& rFile = IniFile();
    std::vector<char> aBuffer(rFile.m_uSize);
    for (auto _ : rState)
    {
        std::FILE* pFile = std::fopen(rFile.m_sPath.string().c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(aBuffer.data(), 1, aBuffer.size(), pFile));
        std::fclose(pFile);
    }
    rState.SetBytesProcessed(static_cast<int64_t>(rState.iterations() * rFile.m_uSize));
}
} // namespace

BENCHMARK(BM_IniParseFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniParseFileFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniFreadOnly)->Unit(benchmark::kMillisecond);
