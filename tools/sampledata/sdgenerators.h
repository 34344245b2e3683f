#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Small procedural generators of the sample data set.
namespace sdGenerators
{
// RGBA picture of uWidth x uHeight in one colour with a one-pixel dark frame, of opacity uAlpha.
std::vector<uint8_t> MakePng(uint32_t uWidth, uint32_t uHeight, uint8_t uRed, uint8_t uGreen,
                             uint8_t uBlue, uint8_t uAlpha = 255);
// RGBA picture (rows top first, four bytes per pixel) as an 8-bit RGBA PNG.
std::vector<uint8_t> EncodePng(uint32_t uWidth, uint32_t uHeight, const std::vector<uint8_t>& aRgba);
// 16-bit mono PCM WAV at 22,050 Hz: a sine tone that fades out.
std::vector<uint8_t> MakeWav(double dHertz, double dSeconds);
// Runs the generator named by the arguments ("png ...", "wav ...", or a sound of sdsounds.h);
// false with a message.
bool Generate(const std::string& sArguments, std::vector<uint8_t>& rBytes, std::string& rError);
} // namespace sdGenerators
