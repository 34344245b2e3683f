#pragma once
#include <cstdint>

#include "lcstring.h" // texture name, held by value
#include "lgmatrix.h" // placement, held by value

class lcIni;

// A lens flare of a level object or a car lamp: a textured quad facing the camera.
struct lgLensFlare
{
    lcStringAlloc m_sTextureName;
    float m_afLengths[2] = {1.0f, 1.0f}; // width, height
    uint32_t m_uColor = 0;               // bytes R, G, B, A from the low byte
    float m_fConeAngle = 60.0f;          // degrees
    lgMatrix m_mPlacement;

    // Nothing is read or changed unless the current section has "LensFlareFilename"; then the
    // name, "LensFlareConeAngle" (60), "LensFlareLengths" (1, 1), "LensFlareColor" (255 x 4)
    // and the placement from "LensFlarePosition" (0, 0, 0) and "LensFlareDirection" (0, 0, 1).
    void ReadIni(lcIni& rIni);
    // A car lamp's flare: white.
    void Set(const lcStringAlloc& rName, float fConeAngle, const float* pLengths,
             const lgMatrix& rPlacement);
    // The cache key: the name cut at its last "." followed by "%.4f %.4f %02X%02X%02X%02X" of
    // the lengths and colour. Flares of one key share one definition.
    void MakeKey(lcStringAlloc& rOut) const;
    lcStringAlloc GetKey() const
    {
        lcStringAlloc s;
        MakeKey(s);
        return s;
    }
};
