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
// The texture coordinates of a plain colour's swatch in "palette.png": the plain textures of
// the props ("paint_red.png", "metal.png", ...) and of the cars' small parts ("lamp",
// "rear_lamp", "grey"); false for any other texture.
bool PaletteUv(const std::string& sTexture, float& rU, float& rV);
bool Texture(const std::string& sName, uint32_t& rSize, std::vector<uint8_t>& rRgba);
} // namespace sdWorlds
