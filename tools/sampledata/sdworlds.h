#pragma once
#include <cstdint>
#include <string>
#include <vector>

class sdModel;

// The places of the sample universes, at the scale of a small car: each universe's ground,
// its surroundings beyond the ground's edge, its sky or room, and the textures they use.
namespace sdWorlds
{
// The universe's visible model: its ground (the 200 m square every universe's collision holds,
// top at height 0), the ground's rim and the props around it, out of the cars' reach.
void Universe(sdModel& rModel, const std::string& sUniverse);
// One face of the universe's skybox ("Back", "Right", "Up", "Down", "Left", "Front") as RGBA
// rows top first, uSize x uSize: a room's walls and ceiling, or a sky with its horizon.
std::vector<uint8_t> SkyFace(const std::string& sUniverse, const std::string& sFace, uint32_t uSize);
// A texture of the places ("wood_grain.png", "tiles.png", ...) as RGBA rows top first; false
// when the name is not one of them.
bool Texture(const std::string& sName, uint32_t& rSize, std::vector<uint8_t>& rRgba);
} // namespace sdWorlds
