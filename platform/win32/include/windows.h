#pragma once
// Our stand-in of the Win32 headers: only the calls, records and constants the game uses.
#include "win32_types.h"
#include "win32_kernel.h"
#include "win32_user.h"
