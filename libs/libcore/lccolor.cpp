/*
 * Converts colours between RGB and HLS in integer arithmetic. RGBToHLS derives lightness and
 * saturation from the largest and smallest channel and hue from which channel is largest. HLSToRGB
 * goes back by finding a low and a high level and asking HueToRGB for the channels at hues 80
 * steps apart.
 */
#include "lccolor.h"

#include <algorithm>

namespace
{
constexpr int32_t k_HLS_MAX = 240;
constexpr int32_t k_RGB_MAX = 255;
constexpr int32_t k_UNDEFINED_HUE = 160;
} // namespace

void RGBToHLS(uint16_t uR, uint16_t uG, uint16_t uB, uint16_t& rH, uint16_t& rL, uint16_t& rS)
{
    const int32_t r = uR, g = uG, b = uB;
    const int32_t iMax = std::max({r, g, b});
    const int32_t iMin = std::min({r, g, b});
    const int32_t iSum = iMax + iMin;
    const int32_t iL = (iSum * k_HLS_MAX + k_RGB_MAX) / (2 * k_RGB_MAX);
    rL = static_cast<uint16_t>(iL);
    // A grey leaves here, since d would be 0 and is a divisor below.
    if (iMax == iMin)
    {
        rS = 0;
        rH = k_UNDEFINED_HUE;
        return;
    }
    const int32_t d = iMax - iMin;
    const int32_t iS = iL <= k_HLS_MAX / 2
                           ? (d * k_HLS_MAX + iSum / 2) / iSum
                           : (d * k_HLS_MAX + (2 * k_RGB_MAX - iSum) / 2) / (2 * k_RGB_MAX - iSum);
    const int32_t iRDelta = ((iMax - r) * (k_HLS_MAX / 6) + d / 2) / d;
    const int32_t iGDelta = ((iMax - g) * (k_HLS_MAX / 6) + d / 2) / d;
    const int32_t iBDelta = ((iMax - b) * (k_HLS_MAX / 6) + d / 2) / d;
    int32_t iH = 0;
    if (r == iMax)
    {
        iH = iBDelta - iGDelta;
    }
    else if (g == iMax)
    {
        iH = k_HLS_MAX / 3 + iRDelta - iBDelta;
    }
    else
    {
        iH = 2 * k_HLS_MAX / 3 + iGDelta - iRDelta;
    }
    // For 255, 0, 128 the deltas are 20 for blue and 40 for green, so the hue is -20 and wraps to
    // 220.
    if (iH < 0)
    {
        iH += k_HLS_MAX;
    }
    if (iH > k_HLS_MAX)
    {
        iH -= k_HLS_MAX;
    }
    rH = static_cast<uint16_t>(iH);
    rS = static_cast<uint16_t>(iS);
}

int32_t HueToRGB(int32_t iM1, int32_t iM2, int32_t iHue)
{
    if (iHue < 0)
    {
        iHue += k_HLS_MAX;
    }
    if (iHue > k_HLS_MAX)
    {
        iHue -= k_HLS_MAX;
    }
    // A channel rises from iM1 to iM2 over 40 hue steps, holds until 120, falls until 160 and then
    // stays at iM1; adding 20 rounds the division by 40.
    if (iHue < k_HLS_MAX / 6)
    {
        return iM1 + ((iM2 - iM1) * iHue + k_HLS_MAX / 12) / (k_HLS_MAX / 6);
    }
    if (iHue < k_HLS_MAX / 2)
    {
        return iM2;
    }
    if (iHue < 2 * k_HLS_MAX / 3)
    {
        return iM1 + ((iM2 - iM1) * (2 * k_HLS_MAX / 3 - iHue) + k_HLS_MAX / 12) / (k_HLS_MAX / 6);
    }
    return iM1;
}

void HLSToRGB(uint16_t uH, uint16_t uL, uint16_t uS, uint16_t& rR, uint16_t& rG, uint16_t& rB)
{
    const int32_t h = uH, l = uL, s = uS;
    if (s == 0)
    {
        rR = rG = rB = static_cast<uint16_t>(l * k_RGB_MAX / k_HLS_MAX);
        return;
    }
    const int32_t iM2 = l <= k_HLS_MAX / 2 ? (l * (k_HLS_MAX + s) + k_HLS_MAX / 2) / k_HLS_MAX
                                           : l + s - (l * s + k_HLS_MAX / 2) / k_HLS_MAX;
    // The two levels average to l: l 120 and s 240 give 240 and 0, which at hue 0 is pure red.
    const int32_t iM1 = 2 * l - iM2;
    auto Channel = [&](int32_t iHue)
    {
        return static_cast<uint16_t>((HueToRGB(iM1, iM2, iHue) * k_RGB_MAX + k_HLS_MAX / 2) /
                                     k_HLS_MAX);
    };
    rR = Channel(h + k_HLS_MAX / 3);
    rG = Channel(h);
    rB = Channel(h - k_HLS_MAX / 3);
}
