// Fuzz target of the transport's receive path: every input is one datagram from anyone.
#include "coreservices.h"
#include "lnfuzzharness.h"
#include "lnnetwork.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    // Built once and kept for the whole run, as libFuzzer calls this function repeatedly.
    static cTestCoreServices* s_pServices = new cTestCoreServices;
    static lnNetwork* s_pNetwork = new lnNetwork;   // registers the "Network packet" allocator
    static cNetFuzzHarness* s_pHarness = new cNetFuzzHarness;
    (void)s_pServices;
    (void)s_pNetwork;
    s_pHarness->Feed(pData, uSize);
    return 0;
}
