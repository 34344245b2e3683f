#pragma once
#include <cstdint>

#include "p3d.h" // normal and box corners, held by value

class lcIni;

// A level object's planar mirror: its plane's normal in object space (zero: no mirror), the box
// (relative to the object's position) in which the camera sees the reflection, and the colour
// the mirror is blended with.
struct lgReflector
{
    struct sColor
    {
        uint8_t red;
        uint8_t green;
        uint8_t blue;
        uint8_t alpha;
    };

    P3d m_vNormal;
    P3d m_vBoxDown{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    P3d m_vBoxUp{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    sColor m_BlendColor{128, 128, 128, 128};

    // Defaults, then "ReflectorNormal" (normalised unless zero), "ReflectorBlendColor" (four
    // integers; all zero is reported and kept), "ReflectorBoxDown" and "ReflectorBoxUp", each
    // only when the current section has it.
    void ReadIni(lcIni& rIni);
    bool Exist() const { return m_vNormal.x != 0.0f || m_vNormal.y != 0.0f || m_vNormal.z != 0.0f; }
    // The colour as the device's blend factor: alpha above red, green and blue.
    uint32_t GetBlendFactor() const
    {
        return (uint32_t)m_BlendColor.alpha << 24 | (uint32_t)m_BlendColor.red << 16 |
               (uint32_t)m_BlendColor.green << 8 | m_BlendColor.blue;
    }
};
static_assert(sizeof(lgReflector) == 40);
