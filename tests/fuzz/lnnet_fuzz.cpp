// Fuzz target of the transport's receive path: every input is one datagram from anyone.
#include "coreservices.h"
#include "lnfuzzharness.h"
#include "lnnetwork.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    // Built at the first input and kept for the whole run; torn down in reverse at exit.
    struct sState
    {
        cTestCoreServices m_tServices;
        lnNetwork m_tNetwork;   // registers the "Network packet" allocator
        cNetFuzzHarness m_tHarness;
    };
    static sState s_sState;
    s_sState.m_tHarness.Feed(pData, uSize);
    return 0;
}
