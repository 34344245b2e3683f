#pragma once
#include <filesystem>

// The source tree of this checkout. Only sourcetree.cpp is compiled with its path, so that the
// other test objects carry none and a clone in another folder shares their compile cache.
std::filesystem::path SourceTree();
