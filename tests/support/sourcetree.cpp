/*
 * Turns the build-time macro QUORVEL_SOURCE_DIR into a path.
 */
#include "sourcetree.h"

std::filesystem::path SourceTree()
{
    return std::filesystem::path(QUORVEL_SOURCE_DIR);
}
