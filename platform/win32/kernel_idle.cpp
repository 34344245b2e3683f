// The idle hook: one a thread, so that a sleep on another thread costs nothing and never reaches
// an owner that its own thread is deleting.
#include "kernel_idle.h"

#include "win32_sdl.h"

namespace
{
thread_local void (*t_pfnIdleHook)(void* pContext, bool bIdle) = nullptr;
thread_local void* t_pIdleContext = nullptr;
} // namespace

void Win32SetIdleHook(void (*pfnHook)(void* pContext, bool bIdle), void* pContext)
{
    t_pfnIdleHook = pfnHook;
    t_pIdleContext = pfnHook != nullptr ? pContext : nullptr;
}

void* Win32GetIdleHookContext()
{
    return t_pIdleContext;
}

void Win32Idle(bool bIdle)
{
    if (t_pfnIdleHook != nullptr)
        t_pfnIdleHook(t_pIdleContext, bIdle);
}
