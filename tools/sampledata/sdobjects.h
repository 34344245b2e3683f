#pragma once
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

// Models, textures and lightmaps of the sample data set, made procedurally and written through
// the game's own object-file and lightmap-file writers (libgraph, libdirectx).
namespace sdObjects
{
// The text of a file of the data set by its path under Data/; empty when the set lacks it.
using tReadText = std::function<std::string(const std::string&)>;

// True for the generator kinds of this file: "model", "texture", "lightmaptexture", "sky", "flare".
bool Handles(const std::string& sKind);
// "model <name>" (a ".ldo" file; names in sdobjects.cpp), "texture <name>" (PNG),
// "lightmaptexture <level>" (PNG); false with a message.
bool Generate(const std::string& sKind, std::istream& rArguments, std::vector<uint8_t>& rBytes,
              std::string& rError);
// The ".ldl" of a level: its lit models in the order the scene holds them, read from the level,
// universe and descriptor files of the set.
bool WriteLightmap(const std::string& sLevel, const tReadText& rRead, std::vector<uint8_t>& rBytes,
                   std::string& rError);
// The texture names the materials of a model of this generator store; false for an unknown model.
bool ModelTextures(const std::string& sName, std::vector<std::string>& rTextures);
// Every model name the generator knows, for tools and benchmarks.
std::vector<std::string> ModelNames();
} // namespace sdObjects
