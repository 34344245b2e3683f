// The C run-time generator of the original platform, so that draws repeat its sequences.
#include "win32_kernel.h"

#include <atomic>

namespace
{
std::atomic<uint32_t> s_uRandomState{1};
}

void srand_msvc(UINT uSeed)
{
    s_uRandomState.store(uSeed, std::memory_order_relaxed);
}

int rand_msvc()
{
    uint32_t uState = s_uRandomState.load(std::memory_order_relaxed);
    uState = uState * 214013u + 2531011u;
    s_uRandomState.store(uState, std::memory_order_relaxed);
    return static_cast<int>((uState >> 16) & 0x7FFFu);
}
