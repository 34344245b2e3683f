// Fuzz target of the level definition reader: every input is a whole ".dam" file, read as the
// data bank reads a level's definition.
#include "cdatabank.h"
#include "coreservices.h"
#include "slevelinfo.h"
#include "testtempdir.h"

#include <cstddef>
#include <cstdint>
#include <fstream>

namespace
{
struct sState
{
    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static sState s_sState; // kept for the whole run
    {
        std::ofstream tFile("Fuzz.dam", std::ios::binary | std::ios::trunc);
        tFile.write(reinterpret_cast<const char*>(pData), static_cast<std::streamsize>(uSize));
    }
    sLevelInfo sInfo;
    cDataBank::LoadLevelInfo(lcStringAlloc("Fuzz.dam"), sInfo);
    s_sState.m_tCore.ClearReports();
    return 0;
}
