#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

// Synthesised sounds of the sample data set: effects as 16-bit mono WAV at 22,050 Hz and music as
// Ogg Vorbis (libvorbisenc). Every sound is made from its recipe alone, so the bytes are the same
// at every build.
namespace sdSounds
{
// True for the generator kinds of this file: "sfx" and "music".
bool Handles(const std::string& sKind);
// "sfx <recipe> <variant>" or "music <track>" (the rest of the manifest's generator line);
// false with a message.
bool Generate(const std::string& sKind, std::istream& rArguments, std::vector<uint8_t>& rBytes,
              std::string& rError);
} // namespace sdSounds
