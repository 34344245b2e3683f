// Runs a fuzz target without libFuzzer: over the files given, or, without any, over a fixed
// number of inputs made from the seeds by a fixed-seed mutator, so that CI stays bounded.
#include "lnfuzzharness.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize);

int main(int iArgc, char** apArgv)
{
    if (iArgc > 1)
    {
        for (int i = 1; i < iArgc; ++i)
        {
            std::ifstream tFile(apArgv[i], std::ios::binary);
            std::vector<uint8_t> aData((std::istreambuf_iterator<char>(tFile)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(aData.data(), aData.size());
        }
        std::printf("%d inputs run\n", iArgc - 1);
        return 0;
    }
    uint8_t aEmpty[1] = {0};
    LLVMFuzzerTestOneInput(aEmpty, 0);   // builds the services before the seeds need them
    std::vector<std::vector<uint8_t>> aSeeds = NetFuzzSeeds();
    std::mt19937 tRandom(7);
    const int k_iRuns = 50000;
    for (int iRun = 0; iRun < k_iRuns; ++iRun)
    {
        std::vector<uint8_t> aData = aSeeds[tRandom() % aSeeds.size()];
        for (uint32_t n = 1 + tRandom() % 4; n > 0; --n)
            aData[tRandom() % aData.size()] = uint8_t(tRandom());
        LLVMFuzzerTestOneInput(aData.data(), aData.size());
    }
    std::printf("%d inputs run\n", k_iRuns);
    return 0;
}
