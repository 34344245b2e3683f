#pragma once
#include <cstdint>

class lcIni;

// The fog of a level (seven 32-bit words): drawn when its type is not 0 and the device shows at
// least its minimum number of local views.
struct lgFog
{
    static constexpr uint32_t k_MAX_LOCAL_VIEWS = 4;

    // Defaults, then every key of the current section: "Type", "Density", "ZDensity", "ZStart"
    // (0..1), "MinLocalViews" (1..4), "MinFarClip", "Color" (three numbers 0..255, alpha 255).
    // Values out of range are reported and kept.
    void ReadIni(lcIni& rIni);

    float m_fDensity = 1.0f;
    float m_fZDensity = 1.0f;
    float m_fZStart = 0.0f;        // 0..1
    uint32_t m_uMinLocalViews = 1; // 1..k_MAX_LOCAL_VIEWS
    float m_fMinFarClip = 0.0f;
    int32_t m_iType = 0;                  // 0 none, 1 linear, 2 exponential, 3 squared exponential
    uint8_t m_aColor[4] = {0, 0, 0, 255}; // red, green, blue, alpha
};
static_assert(sizeof(lgFog) == 28);
