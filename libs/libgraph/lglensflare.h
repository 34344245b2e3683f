#pragma once
#include <cstdint>

#include "lcstring.h" // texture name, held by value
#include "lgmatrix.h" // placement, held by value

// A lens flare of a level object or a car lamp: a textured quad facing the camera. Only the
// fields the graphics objects build from exist so far; the level-file reader comes with the
// level-object properties.
struct lgLensFlare
{
    lcStringAlloc m_sTextureName;
    float m_afLengths[2] = {1.0f, 1.0f}; // width, height
    uint32_t m_uColor = 0;               // bytes R, G, B, A from the low byte
    float m_fConeAngle = 60.0f;          // degrees
    lgMatrix m_mPlacement;

    // The cache key: flares of the same texture, lengths and colour share one definition.
    lcStringAlloc GetKey() const
    {
        lcStringAlloc s;
        s.Format("LensFlare|%s|%g|%g|%08X", m_sTextureName.GetText(), m_afLengths[0],
                 m_afLengths[1], m_uColor);
        return s;
    }
};
