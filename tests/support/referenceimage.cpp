#include "referenceimage.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace
{
uint32_t Crc32(const uint8_t* p, size_t n, uint32_t uCrc = 0)
{
    uCrc = ~uCrc;
    for (size_t i = 0; i < n; ++i)
    {
        uCrc ^= p[i];
        for (int k = 0; k < 8; ++k)
            uCrc = (uCrc >> 1) ^ (0xEDB88320u & (0u - (uCrc & 1u)));
    }
    return ~uCrc;
}

void PutU32(std::vector<uint8_t>& a, uint32_t u)
{
    for (int i = 3; i >= 0; --i)
        a.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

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
    std::vector<uint8_t> a = {0x78, 0x01};
    size_t uAt = 0;
    do
    {
        const size_t n = std::min<size_t>(65535, aRaw.size() - uAt);
        a.push_back(uAt + n == aRaw.size() ? 1 : 0);
        a.push_back(static_cast<uint8_t>(n));
        a.push_back(static_cast<uint8_t>(n >> 8));
        a.push_back(static_cast<uint8_t>(~n));
        a.push_back(static_cast<uint8_t>(~n >> 8));
        a.insert(a.end(), aRaw.begin() + uAt, aRaw.begin() + uAt + n);
        uAt += n;
    } while (uAt < aRaw.size());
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
    aHeader.insert(aHeader.end(), {8, 6, 0, 0, 0});
    Chunk(aFile, "IHDR", aHeader);
    Chunk(aFile, "IDAT", Stored(aRaw));
    Chunk(aFile, "IEND", {});
    std::error_code tError;
    if (sPath.has_parent_path())
        std::filesystem::create_directories(sPath.parent_path(), tError);
    std::ofstream tOut(sPath, std::ios::binary);
    tOut.write(reinterpret_cast<const char*>(aFile.data()), static_cast<std::streamsize>(aFile.size()));
    return static_cast<bool>(tOut);
}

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
        const bool bDiffers = uPixel > uTolerance;
        uDiffering += bDiffers ? 1 : 0;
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

bool UpdatingReferences()
{
    const char* p = std::getenv("QUORVEL_UPDATE_REFERENCES");
    return p != nullptr && p[0] == '1';
}
