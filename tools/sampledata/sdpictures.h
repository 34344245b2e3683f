#pragma once
#include "sdobjects.h"

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

// The 2D art of the set: menu backgrounds, the world map, buttons with their icons, flags,
// medals, pad buttons, car pictures, challenge pictures and minimaps drawn from each level's
// own files, loading screens and the in-race display, all drawn with sdCanvas.
namespace sdPictures
{
bool Handles(const std::string& sKind); // "art"
// "<width> <height> <kind> [<arguments>]" (the kinds are listed in manifest.txt). Pictures drawn
// from a level read its files through rRead, as the set holds them. False with a message.
bool Generate(std::istream& rArguments, const sdObjects::tReadText& rRead,
              std::vector<uint8_t>& rBytes, std::string& rError);
} // namespace sdPictures
