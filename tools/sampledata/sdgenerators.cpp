/*
 * Turns a one-line text description into the bytes of a sample file, built in memory. Generate
 * reads the first word as the kind and passes the rest of the stream to the module that claims it,
 * or parses the numbers itself for "png" and "wav". MakePng paints pixels and hands them to
 * EncodePng, which deflates them with zlib and wraps them in chunks, while MakeWav writes header
 * and samples in one pass. The Put helpers append to a byte vector, big-endian for PNG and
 * little-endian for WAV, and nothing is kept between calls.
 */
#include "sdgenerators.h"
#include "sdobjects.h"
#include "sdfonts.h"
#include "sdroadgraphs.h"
#include "sdsounds.h"

#include <zlib.h>

#include <cmath>
#include <sstream>

namespace
{
void PutU32BE(std::vector<uint8_t>& rOut, uint32_t uValue)
{
    // Highest byte first, the order PNG uses: 258 becomes 00 00 01 02.
    for (int iShift = 24; iShift >= 0; iShift -= 8)
    {
        rOut.push_back(static_cast<uint8_t>(uValue >> iShift));
    }
}

void PutLE(std::vector<uint8_t>& rOut, uint32_t uValue, int iBytes)
{
    // Lowest byte first, cut to iBytes: 22050 is 0x5622, so two bytes give 22 56.
    for (int i = 0; i < iBytes; ++i)
    {
        rOut.push_back(static_cast<uint8_t>(uValue >> (8 * i)));
    }
}

void PutText(std::vector<uint8_t>& rOut, const char* pText)
{
    for (const char* p = pText; *p != 0; ++p)
    {
        rOut.push_back(static_cast<uint8_t>(*p));
    }
}

void PutChunk(std::vector<uint8_t>& rOut, const char* pType, const std::vector<uint8_t>& aData)
{
    PutU32BE(rOut, static_cast<uint32_t>(aData.size()));
    // The CRC of a PNG chunk covers the type and the data but not the length, so the start is
    // noted after the length is written.
    const size_t uStart = rOut.size();
    PutText(rOut, pType);
    rOut.insert(rOut.end(), aData.begin(), aData.end());
    const uLong uCrc = crc32(0, rOut.data() + uStart, static_cast<uInt>(rOut.size() - uStart));
    PutU32BE(rOut, static_cast<uint32_t>(uCrc));
}
} // namespace

std::vector<uint8_t> sdGenerators::MakePng(uint32_t uWidth, uint32_t uHeight, uint8_t uRed,
                                           uint8_t uGreen, uint8_t uBlue, uint8_t uAlpha)
{
    std::vector<uint8_t> aRgba;
    for (uint32_t y = 0; y < uHeight; ++y)
    {
        for (uint32_t x = 0; x < uWidth; ++x)
        {
            const bool bFrame = x == 0 || y == 0 || x + 1 == uWidth || y + 1 == uHeight;
            // The frame has a quarter of the colour, 200 becoming 50, and keeps the same opacity.
            aRgba.push_back(bFrame ? uRed / 4 : uRed);
            aRgba.push_back(bFrame ? uGreen / 4 : uGreen);
            aRgba.push_back(bFrame ? uBlue / 4 : uBlue);
            aRgba.push_back(uAlpha);
        }
    }
    return EncodePng(uWidth, uHeight, aRgba);
}

std::vector<uint8_t> sdGenerators::EncodePng(uint32_t uWidth, uint32_t uHeight,
                                             const std::vector<uint8_t>& aRgba)
{
    // Each row grows by one filter byte in front: 2 x 2 pixels make 2 * (1 + 8) = 18 raw bytes.
    // aRgba must hold 4 * uWidth * uHeight bytes.
    std::vector<uint8_t> aRaw;
    for (uint32_t y = 0; y < uHeight; ++y)
    {
        aRaw.push_back(0); // no filter
        aRaw.insert(aRaw.end(), aRgba.begin() + 4ull * y * uWidth,
                    aRgba.begin() + 4ull * (y + 1) * uWidth);
    }
    // compressBound gives the worst case; compress2 then sets uPacked to the real size and the
    // buffer is cut to it.
    uLongf uPacked = compressBound(static_cast<uLong>(aRaw.size()));
    std::vector<uint8_t> aPacked(uPacked);
    compress2(aPacked.data(), &uPacked, aRaw.data(), static_cast<uLong>(aRaw.size()), 9);
    aPacked.resize(uPacked);

    std::vector<uint8_t> aPng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> aHeader;
    PutU32BE(aHeader, uWidth);
    PutU32BE(aHeader, uHeight);
    aHeader.insert(aHeader.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter, no interlace
    PutChunk(aPng, "IHDR", aHeader);
    PutChunk(aPng, "IDAT", aPacked);
    PutChunk(aPng, "IEND", {});
    return aPng;
}

std::vector<uint8_t> sdGenerators::MakeWav(double dHertz, double dSeconds)
{
    const uint32_t uRate = 22050;
    const uint32_t uSamples = static_cast<uint32_t>(dSeconds * uRate);
    std::vector<uint8_t> aWav;
    PutText(aWav, "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36. Half a second is 11025 samples, so 22050 data bytes and a size
    // of 22086.
    PutLE(aWav, 36 + 2 * uSamples, 4);
    PutText(aWav, "WAVEfmt ");
    PutLE(aWav, 16, 4);
    PutLE(aWav, 1, 2); // PCM
    PutLE(aWav, 1, 2); // mono
    PutLE(aWav, uRate, 4);
    PutLE(aWav, 2 * uRate, 4);
    PutLE(aWav, 2, 2);
    PutLE(aWav, 16, 2);
    PutText(aWav, "data");
    PutLE(aWav, 2 * uSamples, 4);
    const double dPi = 3.14159265358979323846;
    for (uint32_t i = 0; i < uSamples; ++i)
    {
        // Falls evenly from 1 at the first sample to just above 0 at the last. With no samples the
        // loop is not entered, so nothing is divided by zero.
        const double dFade = 1.0 - static_cast<double>(i) / uSamples;
        const double dValue = std::sin(2.0 * dPi * dHertz * i / uRate) * dFade * 12000.0;
        // Through a signed integer first, since converting a negative double straight to unsigned
        // is undefined. The low two bytes are then the 16-bit sample: -1 gives FF FF.
        PutLE(aWav, static_cast<uint32_t>(static_cast<int32_t>(dValue)), 2);
    }
    return aWav;
}

bool sdGenerators::Generate(const std::string& sArguments, std::vector<uint8_t>& rBytes,
                            std::string& rError)
{
    std::istringstream tIn(sArguments);
    std::string sKind;
    tIn >> sKind;
    // The first module that handles the kind wins, and it receives the stream just after that
    // word.
    if (sdSounds::Handles(sKind))
    {
        return sdSounds::Generate(sKind, tIn, rBytes, rError);
    }
    if (sdObjects::Handles(sKind))
    {
        return sdObjects::Generate(sKind, tIn, rBytes, rError);
    }
    if (sdFonts::Handles(sKind))
    {
        return sdFonts::Generate(sKind, tIn, rBytes, rError);
    }
    if (sdRoadGraphs::Handles(sKind))
    {
        return sdRoadGraphs::Generate(sKind, tIn, rBytes, rError);
    }
    if (sKind == "png")
    {
        uint32_t uWidth = 0, uHeight = 0, uRed = 0, uGreen = 0, uBlue = 0, uAlpha = 255;
        if (tIn >> uWidth >> uHeight >> uRed >> uGreen >> uBlue && uWidth > 0 && uHeight > 0)
        {
            // At the end of the input the extraction leaves uAlpha at its 255, and its failure is
            // not an error.
            tIn >> uAlpha; // optional: opaque when absent
            rBytes = MakePng(uWidth, uHeight, static_cast<uint8_t>(uRed),
                             static_cast<uint8_t>(uGreen), static_cast<uint8_t>(uBlue),
                             static_cast<uint8_t>(uAlpha));
            return true;
        }
    }
    else if (sKind == "wav")
    {
        double dHertz = 0.0, dSeconds = 0.0;
        if (tIn >> dHertz >> dSeconds && dSeconds > 0.0)
        {
            rBytes = MakeWav(dHertz, dSeconds);
            return true;
        }
    }
    // Reached by an unknown kind as well as by missing or zero numbers for "png" and "wav".
    rError = "bad generator \"" + sArguments + "\"";
    return false;
}
