#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>

// Starts an Xvfb of the given screen size on a display it picks, which goes with this process.
// The server's process id and, in rDisplay, its display number; -1 when it did not start.
pid_t StartOwnXvfb(int32_t iWidth, int32_t iHeight, std::string& rDisplay);
