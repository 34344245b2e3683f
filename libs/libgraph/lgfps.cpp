#include "lgfps.h"

#include <algorithm>
#include <cmath>

#include "lcglobals.h"

void lgFps::Update(double dNow)
{
    ++m_uFrames;
    double dElapsed = dNow - m_dSampleStart;
    if (dElapsed > 1.0)
    {
        m_uFps = (uint32_t)std::ceil((double)(float)m_uFrames / dElapsed);
        m_uFrames = 0;
        m_dSampleStart = dNow;
    }
    LC_ASSERT(dNow >= m_dLastFrameTime);
    // The floor is the float 1e-6 as a double.
    m_dFrameDelta = std::max(dNow - m_dLastFrameTime, (double)1e-6f);
    m_dLastFrameTime = dNow;
}
