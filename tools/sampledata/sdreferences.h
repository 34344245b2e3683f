#pragma once
#include "sdobjects.h"

#include <string>
#include <vector>

// The files the levels of the data set name, looked up in the set as the game looks them up:
// level definitions, object files, descriptors, universes, the car bonuses and the textures of
// the models they name. Every name a level reaches must be in the set.
namespace sdReferences
{
// One line per missing file or unknown reference ("<file> [<section>] <key>: <what>"); empty
// when every name is found. aPaths: every path of the set; rRead reads one of them.
std::vector<std::string> Check(const std::vector<std::string>& aPaths,
                               const sdObjects::tReadText& rRead);
} // namespace sdReferences
