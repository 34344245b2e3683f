#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// An RGBA picture, rows top first, four bytes per pixel in the order red, green, blue, alpha.
struct sTestImage
{
    uint32_t m_uWidth = 0;
    uint32_t m_uHeight = 0;
    std::vector<uint8_t> m_aRgba;
};

// Writes the picture as an 8-bit RGBA PNG (stored, uncompressed deflate blocks).
bool WriteTestPng(const std::filesystem::path& sPath, const sTestImage& rImage);

// Compares a drawn picture with a reference picture of the same size: a pixel differs when any
// colour channel differs by more than uTolerance; the pictures match when no more than
// fShare x pixels differ. On a mismatch the drawn picture and a difference picture (white where
// pixels differ) are written beside the test's working folder as <name>.actual.png and
// <name>.diff.png. rMessage describes the outcome.
bool MatchesReference(const sTestImage& rDrawn, const sTestImage& rReference, uint32_t uTolerance,
                      double fShare, const std::string& sName, std::string& rMessage);

// True when the references are to be written instead of compared: QUORVEL_UPDATE_REFERENCES=1.
bool UpdatingReferences();

// A 24- or 32-bit BMP as the device writes its screenshots; empty when unreadable.
sTestImage ReadTestBmp(const std::filesystem::path& sPath);

// A PNG as WriteTestPng writes it (RGBA, stored deflate blocks, no row filter); empty when the
// file is anything else.
sTestImage ReadTestPngFile(const std::filesystem::path& sPath);

// Blocks of uBlock x uBlock pixels averaged: a pixel's worth of difference in an edge's
// rasterisation does not count, a moved or missing object does.
sTestImage AverageBlocks(const sTestImage& rImage, uint32_t uBlock);
