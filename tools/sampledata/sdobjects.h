#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

// Models, textures and lightmaps of the sample data set, made procedurally and written through
// the game's own object-file and lightmap-file writers (libgraph, libdirectx).
namespace sdObjects
{
// True for the generator kinds of this file: "model", "texture", "lightmap" and "lightmaptexture".
bool Handles(const std::string& sKind);
// "model <name>" (a ".ldo" file; names in sdobjects.cpp), "texture <name>" (PNG),
// "lightmap <level>" (the ".ldl" of the level's lit models in the order of its object file),
// "lightmaptexture <level>" (PNG); false with a message.
bool Generate(const std::string& sKind, std::istream& rArguments, std::vector<uint8_t>& rBytes,
              std::string& rError);
// Every model name the generator knows, for tools and benchmarks.
std::vector<std::string> ModelNames();
} // namespace sdObjects
