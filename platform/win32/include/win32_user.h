#pragma once
// Window, user and shell services of the Win32 stand-in, over SDL2.
#include "win32_types.h"
