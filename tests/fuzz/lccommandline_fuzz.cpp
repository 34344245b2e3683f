// Fuzz target of the command-line parser: every input is a whole command line, parsed as the game
// library parses it at start-up, then asked for every option the game knows.
#include "coreservices.h"
#include "lccommandlineparser.h"
#include "lcstring.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static cTestCoreServices s_tServices; // kept for the whole run
    if (uSize > 0x10000)
    {
        return 0;
    }
    lcStringAlloc sLine;
    lcCommandLineParser::SetText(sLine, reinterpret_cast<const char*>(pData),
                                 static_cast<uint32_t>(uSize));
    for (const bool bCaseSensitive : {false, true})
    {
        lcCommandLineParser tParser(bCaseSensitive);
        tParser.Parse(sLine);
        tParser.Parse(sLine); // a second parse replaces the options of the first
        for (const char* pName : {"client", "server", "solo", "launch", "loadpack", "1", "2",
                                  "nomusic", "CLIENT", ""})
        {
            const sCommandLineOption* pOption = tParser.Find(pName);
            if (pOption != nullptr && pOption->m_pValue != nullptr &&
                std::strlen(pOption->m_pValue->GetText()) != pOption->m_pValue->GetLength())
            {
                std::abort(); // a value's length must be its text's
            }
        }
    }
    s_tServices.ClearReports();
    return 0;
}
