#pragma once
// Kernel services of the Win32 stand-in: synchronisation, time, threads, files, crash filter.
#include "win32_types.h"
