#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

// Bitmap fonts (".abc" and their ".png" texture) rasterised with FreeType from a TrueType file
// of the system's font folder, the ".abc" written through the game's font record.
namespace sdFonts
{
bool Handles(const std::string& sKind); // "fontpng", "fontabc"
// "fontpng <ttf> <pixel height>" the texture; "fontabc <ttf> <pixel height>" the record. Codes
// 32..126 and 160..255 have their own glyph, every other code shows the glyph of '?'. Cells are
// one line high. False with a message.
bool Generate(const std::string& sKind, std::istream& rArguments, std::vector<uint8_t>& rBytes,
              std::string& rError);
// One line of text (codes 32..255) as coverage, rWidth x rHeight bytes, rHeight the line height
// of the face at that pixel height. False with a message.
bool RenderText(const std::string& sTtf, uint32_t uPixels, const std::string& sText,
                std::vector<uint8_t>& rCoverage, int& rWidth, int& rHeight, std::string& rError);
// True when the bytes load through the game's font record with a glyph for every printable
// ASCII code; else false with a message.
bool CheckRecord(const std::vector<uint8_t>& aBytes, std::string& rError);
} // namespace sdFonts
