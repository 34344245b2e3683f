#pragma once
#include <cstdint>

// Integer colour conversions of the menus: R, G, B in 0..255; H, L, S in 0..240.
// Divisions truncate, as the menus' colour pickers expect; H is 160 for a grey.
void RGBToHLS(uint16_t uR, uint16_t uG, uint16_t uB, uint16_t& rH, uint16_t& rL, uint16_t& rS);
void HLSToRGB(uint16_t uH, uint16_t uL, uint16_t uS, uint16_t& rR, uint16_t& rG, uint16_t& rB);
int32_t HueToRGB(int32_t iM1, int32_t iM2, int32_t iHue); // one channel, hue wrapped into 0..240
