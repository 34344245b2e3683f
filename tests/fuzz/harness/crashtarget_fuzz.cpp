// A fuzz target that crashes on purpose, for the test that a crash leaves its input behind: it
// builds the run-time services as every reader's target does, then aborts on an input that
// starts with "abort" and faults on one that starts with "fault".
#include "coreservices.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
volatile uintptr_t s_uBadAddress = 0x10; // hidden from the optimiser
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static cTestCoreServices s_tServices; // kept for the whole run, as in the readers' targets
    if (uSize >= 5 && std::memcmp(pData, "abort", 5) == 0)
        std::abort();
    if (uSize >= 5 && std::memcmp(pData, "fault", 5) == 0)
        return *reinterpret_cast<volatile int*>(s_uBadAddress);
    return 0;
}
