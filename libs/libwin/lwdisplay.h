#pragma once
// Display settings of the Windows layer. The engines facade fills them from the options at
// start-up; the graphics library reads them.
#include <cstdint>

#include "lcdisplay.h"  // base class

class lwDisplay : public lcDisplay
{
public:
    int32_t m_iWidth = 0;           // pixels; 0 until filled
    int32_t m_iHeight = 0;
    int32_t m_iBitDepth = 0;
    int32_t m_iRefreshRate = 0;     // Hz
    int32_t m_iMultiSampling = 0;
    int32_t m_iDevice = 0;          // adapter index
    float m_fGamma = 1.0f;
    int32_t m_iUnknown = -1;
    uint8_t m_uWaterEffect = 1;
};
