#pragma once
#include <cstdlib>
#include <filesystem>

// The source tree of this checkout. CTest hands it in through QUORVEL_SOURCE_DIR, so that
// compiled tests carry no checkout path and a clone in another folder shares the compile cache.
inline std::filesystem::path SourceTree()
{
    const char* pDir = std::getenv("QUORVEL_SOURCE_DIR");
    return std::filesystem::path(pDir != nullptr ? pDir : ".");
}
