#pragma once
// Private to the kernel half: every HANDLE of the stand-in points to one of these.
#include "win32_kernel.h"

struct sKernelHandle
{
    virtual ~sKernelHandle() = default;
    // WAIT_OBJECT_0 when signalled within the time-out (ms, INFINITE), else WAIT_TIMEOUT.
    virtual DWORD Wait(DWORD dwMilliseconds) { return WAIT_FAILED; }
};

// Null and INVALID_HANDLE_VALUE give null.
sKernelHandle* KernelHandleFromHandle(HANDLE hHandle);
