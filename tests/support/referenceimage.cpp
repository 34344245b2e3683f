/*
 * Writes, reads and compares RGBA test images without an image library. WriteTestPng wraps the
 * pixels in PNG chunks with uncompressed deflate data, and ReadTestPngFile reads back just that
 * form. MatchesReference counts differing pixels and, on a mismatch, saves pictures through
 * WriteTestPng. Both readers and AverageBlocks yield rows from top to bottom, four bytes a pixel,
 * and a reader that can't use its file returns an image with nothing filled in.
 */
#include "referenceimage.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sstream>

namespace
{
// Computes the CRC-32 that PNG chunks carry, bit by bit with the reflected polynomial. The
// inversions at start and end cancel between calls, so passing an earlier result as uCrc continues
// it over more bytes.
uint32_t Crc32(const uint8_t* p, size_t n, uint32_t uCrc = 0)
{
    uCrc = ~uCrc;
    for (size_t i = 0; i < n; ++i)
    {
        uCrc ^= p[i];
        // Subtracting the low bit from 0 gives all ones or all zeros, which applies the polynomial
        // only when that bit is set.
        for (int k = 0; k < 8; ++k)
            uCrc = (uCrc >> 1) ^ (0xEDB88320u & (0u - (uCrc & 1u)));
    }
    return ~uCrc;
}

// PNG and zlib store numbers with the high byte first: 0x01020304 is added as 1, 2, 3, 4.
void PutU32(std::vector<uint8_t>& a, uint32_t u)
{
    for (int i = 3; i >= 0; --i)
        a.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// The length counts the data alone, while the checksum covers type and data, so these are joined
// first. pType must have at least four characters.
void Chunk(std::vector<uint8_t>& rFile, const char* pType, const std::vector<uint8_t>& aData)
{
    PutU32(rFile, static_cast<uint32_t>(aData.size()));
    std::vector<uint8_t> aTyped(pType, pType + 4);
    aTyped.insert(aTyped.end(), aData.begin(), aData.end());
    rFile.insert(rFile.end(), aTyped.begin(), aTyped.end());
    PutU32(rFile, Crc32(aTyped.data(), aTyped.size()));
}

// zlib stream of stored deflate blocks.
std::vector<uint8_t> Stored(const std::vector<uint8_t>& aRaw)
{
    // The two zlib header bytes: deflate with a 32 KB window. Read as one big-endian number they
    // must be a multiple of 31.
    std::vector<uint8_t> a = {0x78, 0x01};
    size_t uAt = 0;
    // Runs at least once, so empty input still yields the one final block a deflate stream needs.
    do
    {
        // A stored block has a 16-bit length, so longer input is split at 65535 bytes.
        const size_t n = std::min<size_t>(65535, aRaw.size() - uAt);
        a.push_back(uAt + n == aRaw.size() ? 1 : 0);
        a.push_back(static_cast<uint8_t>(n));
        a.push_back(static_cast<uint8_t>(n >> 8));
        // The length is repeated with its bits inverted: n = 3 gives 03 00 FC FF.
        a.push_back(static_cast<uint8_t>(~n));
        a.push_back(static_cast<uint8_t>(~n >> 8));
        a.insert(a.end(), aRaw.begin() + uAt, aRaw.begin() + uAt + n);
        uAt += n;
    } while (uAt < aRaw.size());
    // Adler-32 over the uncompressed bytes, which ends a zlib stream. A single byte of 1 gives s1
    // = 2 and s2 = 2, stored as 0x00020002.
    uint32_t s1 = 1, s2 = 0;
    for (uint8_t c : aRaw)
    {
        s1 = (s1 + c) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    PutU32(a, (s2 << 16) | s1);
    return a;
}
} // namespace

// The image must hold width times height times 4 bytes, because rows are copied by that
// arithmetic.
bool WriteTestPng(const std::filesystem::path& sPath, const sTestImage& rImage)
{
    std::vector<uint8_t> aRaw;
    for (uint32_t y = 0; y < rImage.m_uHeight; ++y)
    {
        aRaw.push_back(0); // no filter
        const uint8_t* pRow = rImage.m_aRgba.data() + 4ull * y * rImage.m_uWidth;
        aRaw.insert(aRaw.end(), pRow, pRow + 4ull * rImage.m_uWidth);
    }
    std::vector<uint8_t> aFile = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> aHeader;
    PutU32(aHeader, rImage.m_uWidth);
    PutU32(aHeader, rImage.m_uHeight);
    // 8 bits a channel and colour type 6 (RGBA), then the standard compression and filter methods
    // and no interlacing.
    aHeader.insert(aHeader.end(), {8, 6, 0, 0, 0});
    Chunk(aFile, "IHDR", aHeader);
    Chunk(aFile, "IDAT", Stored(aRaw));
    Chunk(aFile, "IEND", {});
    // Takes the error instead of an exception. If the folder is missing, opening the file fails
    // and the result is false.
    std::error_code tError;
    if (sPath.has_parent_path())
        std::filesystem::create_directories(sPath.parent_path(), tError);
    std::ofstream tOut(sPath, std::ios::binary);
    tOut.write(reinterpret_cast<const char*>(aFile.data()), static_cast<std::streamsize>(aFile.size()));
    return static_cast<bool>(tOut);
}

// A pixel's difference is the largest of its red, green and blue differences, and alpha is
// ignored. Up to fShare of the pixels may exceed uTolerance: with 0.01 and a 100 by 100 image, 100
// such pixels pass and 101 fail. rMessage is filled in on success too.
bool MatchesReference(const sTestImage& rDrawn, const sTestImage& rReference, uint32_t uTolerance,
                      double fShare, const std::string& sName, std::string& rMessage)
{
    std::ostringstream tOut;
    if (rDrawn.m_uWidth != rReference.m_uWidth || rDrawn.m_uHeight != rReference.m_uHeight)
    {
        tOut << "size " << rDrawn.m_uWidth << "x" << rDrawn.m_uHeight << ", reference "
             << rReference.m_uWidth << "x" << rReference.m_uHeight;
        rMessage = tOut.str();
        WriteTestPng(sName + ".actual.png", rDrawn);
        return false;
    }
    sTestImage sDiff = rDrawn;
    size_t uDiffering = 0;
    uint32_t uWorst = 0;
    for (size_t i = 0; i < rDrawn.m_aRgba.size(); i += 4)
    {
        uint32_t uPixel = 0;
        for (size_t c = 0; c < 3; ++c)
        {
            const int d = std::abs(int(rDrawn.m_aRgba[i + c]) - int(rReference.m_aRgba[i + c]));
            uPixel = std::max(uPixel, static_cast<uint32_t>(d));
        }
        uWorst = std::max(uWorst, uPixel);
        // The tolerance itself is still accepted: with 8, a difference of 8 passes and 9 counts.
        const bool bDiffers = uPixel > uTolerance;
        uDiffering += bDiffers ? 1 : 0;
        // Differing pixels turn white and the others black, all opaque.
        for (size_t c = 0; c < 3; ++c)
            sDiff.m_aRgba[i + c] = bDiffers ? 255 : 0;
        sDiff.m_aRgba[i + 3] = 255;
    }
    const size_t uPixels = rDrawn.m_aRgba.size() / 4;
    const bool bMatch = static_cast<double>(uDiffering) <= fShare * static_cast<double>(uPixels);
    tOut << uDiffering << " of " << uPixels << " pixels differ by more than " << uTolerance
         << " (largest difference " << uWorst << ")";
    rMessage = tOut.str();
    if (!bMatch)
    {
        WriteTestPng(sName + ".actual.png", rDrawn);
        WriteTestPng(sName + ".diff.png", sDiff);
    }
    return bMatch;
}

// Only the first character counts, so an unset, empty or "0" value means no.
bool UpdatingReferences()
{
    const char* p = std::getenv("QUORVEL_UPDATE_REFERENCES");
    return p != nullptr && p[0] == '1';
}

sTestImage ReadTestBmp(const std::filesystem::path& sPath)
{
    sTestImage tImage;
    std::ifstream tIn(sPath, std::ios::binary);
    std::vector<uint8_t> a((std::istreambuf_iterator<char>(tIn)), std::istreambuf_iterator<char>());
    const auto U32 = [&a](size_t u) { return a[u] | (a[u + 1] << 8) | (a[u + 2] << 16) | (uint32_t(a[u + 3]) << 24); };
    // 54 bytes are the file header of 14 and the info header of 40, so the fixed offsets read
    // below lie inside the data.
    if (a.size() < 54 || a[0] != 'B' || a[1] != 'M')
        return tImage;
    const uint32_t uOffset = U32(10);
    const int32_t iWidth = static_cast<int32_t>(U32(18));
    const int32_t iHeight = static_cast<int32_t>(U32(22));
    const uint32_t uBits = a[28] | (a[29] << 8);
    if (iWidth <= 0 || iHeight == 0 || (uBits != 24 && uBits != 32))
        return tImage;
    // A negative height marks a BMP stored from the top row down, so only its size is used here.
    const uint32_t uHeight = static_cast<uint32_t>(iHeight < 0 ? -iHeight : iHeight);
    const uint32_t uPixel = uBits / 8;
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes, stored as
    // 16.
    const size_t uRow = (static_cast<size_t>(iWidth) * uPixel + 3) & ~size_t(3);
    if (a.size() < uOffset + uRow * uHeight)
        return tImage;
    tImage.m_uWidth = static_cast<uint32_t>(iWidth);
    tImage.m_uHeight = uHeight;
    tImage.m_aRgba.resize(size_t(tImage.m_uWidth) * uHeight * 4);
    for (uint32_t y = 0; y < uHeight; ++y)
    {
        // With a positive height the bottom row comes first: of 4 rows, y = 0 reads stored row 3.
        const size_t uSource = uOffset + uRow * (iHeight > 0 ? uHeight - 1 - y : y);
        for (uint32_t x = 0; x < tImage.m_uWidth; ++x)
        {
            const uint8_t* p = &a[uSource + size_t(x) * uPixel];
            uint8_t* q = &tImage.m_aRgba[(size_t(y) * tImage.m_uWidth + x) * 4];
            // BMP stores blue, green, red, so the order is swapped. A fourth byte is ignored and
            // alpha set opaque.
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            q[3] = 255;
        }
    }
    return tImage;
}

// Shrinks the image by averaging squares of uBlock pixels, which must not be 0. Pixels that don't
// fill a whole block at the right and bottom are dropped: width 10 with blocks of 4 gives 2.
// Averages round down.
sTestImage AverageBlocks(const sTestImage& rImage, uint32_t uBlock)
{
    sTestImage tSmall;
    tSmall.m_uWidth = rImage.m_uWidth / uBlock;
    tSmall.m_uHeight = rImage.m_uHeight / uBlock;
    tSmall.m_aRgba.resize(size_t(tSmall.m_uWidth) * tSmall.m_uHeight * 4);
    for (uint32_t y = 0; y < tSmall.m_uHeight; ++y)
        for (uint32_t x = 0; x < tSmall.m_uWidth; ++x)
            for (uint32_t c = 0; c < 4; ++c)
            {
                uint32_t uSum = 0;
                for (uint32_t v = 0; v < uBlock; ++v)
                    for (uint32_t u = 0; u < uBlock; ++u)
                        uSum += rImage.m_aRgba[((size_t(y) * uBlock + v) * rImage.m_uWidth +
                                                x * uBlock + u) * 4 + c];
                tSmall.m_aRgba[(size_t(y) * tSmall.m_uWidth + x) * 4 + c] =
                    static_cast<uint8_t>(uSum / (uBlock * uBlock));
            }
    return tSmall;
}

sTestImage ReadTestPngFile(const std::filesystem::path& sPath)
{
    sTestImage tImage;
    std::ifstream tIn(sPath, std::ios::binary);
    std::vector<uint8_t> a((std::istreambuf_iterator<char>(tIn)), std::istreambuf_iterator<char>());
    const auto U32 = [&a](size_t u)
    { return (uint32_t(a[u]) << 24) | (a[u + 1] << 16) | (a[u + 2] << 8) | a[u + 3]; };
    std::vector<uint8_t> aZlib;
    uint32_t uWidth = 0, uHeight = 0;
    // Starts after the 8-byte signature. The 12 bytes are what a chunk takes besides its data:
    // length, type and checksum.
    for (size_t u = 8; u + 12 <= a.size();)
    {
        const uint32_t n = U32(u);
        if (u + 12 + size_t(n) > a.size())
            return tImage;
        const std::string sType(a.begin() + long(u) + 4, a.begin() + long(u) + 8);
        if (sType == "IHDR" && n >= 13)
        {
            uWidth = U32(u + 8);
            uHeight = U32(u + 12);
            if (a[u + 16] != 8 || a[u + 17] != 6)
                return tImage;
        }
        else if (sType == "IDAT")
            aZlib.insert(aZlib.end(), a.begin() + long(u) + 8, a.begin() + long(u) + 8 + n);
        u += 12 + size_t(n);
    }
    std::vector<uint8_t> aRaw;
    // Starts past the 2-byte zlib header. Each stored block has 5 bytes of its own before its
    // data: the flags, the length and the inverted length.
    for (size_t u = 2; u + 5 <= aZlib.size();)
    {
        const bool bLast = (aZlib[u] & 1) != 0;
        if ((aZlib[u] & 6) != 0)
            return tImage; // a compressed block: not ours
        const size_t n = aZlib[u + 1] | (aZlib[u + 2] << 8);
        if (u + 5 + n > aZlib.size())
            return tImage;
        aRaw.insert(aRaw.end(), aZlib.begin() + long(u) + 5, aZlib.begin() + long(u + 5 + n));
        u += 5 + n;
        if (bLast)
            break;
    }
    const size_t uRow = 1 + size_t(uWidth) * 4;
    // The width is still 0 if no header chunk was found.
    if (uWidth == 0 || aRaw.size() < uRow * uHeight)
        return tImage;
    tImage.m_uWidth = uWidth;
    tImage.m_uHeight = uHeight;
    // Skips the filter byte before each row. The pixels are taken as they stand, which relies on
    // filter 0, the one WriteTestPng writes.
    for (uint32_t y = 0; y < uHeight; ++y)
        tImage.m_aRgba.insert(tImage.m_aRgba.end(), aRaw.begin() + long(y * uRow + 1),
                              aRaw.begin() + long((y + 1) * uRow));
    return tImage;
}
