// Runs a fuzz target without libFuzzer: over the files given, or, without any, over the seeds of
// its corpus folder and then a fixed number of inputs made from them by a fixed-seed mutator
// (byte changes, cuts and copies), so that CI stays bounded and repeatable.
//   fuzz_<name> [-runs=N] [file ...]
// With QUORVEL_FUZZ_LAST set to a path, each input is written there before it runs: after a
// crash or an abort, the file holds the input that ended the run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize);

namespace
{
std::vector<uint8_t> ReadFile(const std::filesystem::path& sPath)
{
    std::ifstream tFile(sPath, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(tFile)),
                                std::istreambuf_iterator<char>());
}

int RunOne(const std::vector<uint8_t>& rData)
{
    static const char* s_pLast = std::getenv("QUORVEL_FUZZ_LAST");
    if (s_pLast != nullptr)
    {
        std::ofstream tFile(s_pLast, std::ios::binary | std::ios::trunc);
        tFile.write(reinterpret_cast<const char*>(rData.data()), std::streamsize(rData.size()));
    }
    return LLVMFuzzerTestOneInput(rData.data(), rData.size());
}

void Mutate(std::vector<uint8_t>& rData, std::mt19937& rRandom)
{
    switch (rRandom() % 4)
    {
    case 0: // change a few bytes
        for (uint32_t n = 1 + rRandom() % 8; n > 0 && !rData.empty(); --n)
        {
            rData[rRandom() % rData.size()] = static_cast<uint8_t>(rRandom());
        }
        break;
    case 1: // cut the end
        rData.resize(rData.empty() ? 0 : rRandom() % rData.size());
        break;
    case 2: // an extreme little-endian word somewhere
        if (rData.size() >= 4)
        {
            const uint32_t aWords[] = {0, 1, 0x7FFFFFFF, 0xFFFFFFFF, 0x80000000, 254, 255};
            const uint32_t uWord = aWords[rRandom() % 7];
            std::memcpy(rData.data() + rRandom() % (rData.size() - 3), &uWord, 4);
        }
        break;
    default: // copy a span over another
        if (!rData.empty())
        {
            const size_t uFrom = rRandom() % rData.size();
            const size_t uTo = rRandom() % rData.size();
            const size_t uLength = rRandom() % (rData.size() - (uFrom > uTo ? uFrom : uTo) + 1);
            std::memmove(rData.data() + uTo, rData.data() + uFrom, uLength);
        }
        break;
    }
}
} // namespace

int main(int iArgc, char** apArgv)
{
    int iRuns = 5000;
    std::vector<std::filesystem::path> aFiles;
    for (int i = 1; i < iArgc; ++i)
    {
        if (std::strncmp(apArgv[i], "-runs=", 6) == 0)
        {
            iRuns = std::atoi(apArgv[i] + 6);
        }
        else
        {
            aFiles.emplace_back(apArgv[i]);
        }
    }
    if (!aFiles.empty())
    {
        for (const std::filesystem::path& rFile : aFiles)
        {
            RunOne(ReadFile(rFile));
        }
        std::printf("%zu inputs run\n", aFiles.size());
        return 0;
    }
    std::vector<std::vector<uint8_t>> aSeeds;
    std::error_code tError;
    for (const auto& rItem : std::filesystem::directory_iterator(QUORVEL_FUZZ_CORPUS, tError))
    {
        aSeeds.push_back(ReadFile(rItem.path()));
    }
    if (aSeeds.empty())
    {
        std::fprintf(stderr, "no seeds in %s\n", QUORVEL_FUZZ_CORPUS);
        return 1;
    }
    for (const std::vector<uint8_t>& rSeed : aSeeds)
    {
        RunOne(rSeed);
    }
    std::mt19937 tRandom(7);
    for (int iRun = 0; iRun < iRuns; ++iRun)
    {
        std::vector<uint8_t> aData = aSeeds[tRandom() % aSeeds.size()];
        for (uint32_t n = 1 + tRandom() % 3; n > 0; --n)
        {
            Mutate(aData, tRandom);
        }
        RunOne(aData);
    }
    std::printf("%zu seeds and %d inputs run\n", aSeeds.size(), iRuns);
    return 0;
}
