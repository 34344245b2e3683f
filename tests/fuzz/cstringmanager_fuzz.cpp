// Fuzz target of the language tables: every input is a whole UTF-16 string file. A file that
// parses gives entries that can be read back by id.
#include "coreservices.h"
#include "cstringmanager.h"
#include "lcstring.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static cTestCoreServices s_tServices; // kept for the whole run
    if (uSize > 0x10000000u)
        return 0;
    {
        cStringManager tStrings;
        if (tStrings.Parse(pData, static_cast<uint32_t>(uSize), lcStringAlloc("fuzz.csv")))
        {
            for (uint32_t i = 0; i < tStrings.GetEntryCount(); ++i)
                if (tStrings.GetEntry(i) == nullptr)
                    std::abort();
            lcStringAlloc sText;
            for (int32_t iId : {0, 1, 100, 494})
                tStrings.GetString(static_cast<E_STRINGS>(iId), sText);
        }
    }
    s_tServices.ClearReports();
    return 0;
}
