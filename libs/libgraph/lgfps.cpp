#include "lgfps.h"

#include <algorithm>
#include <cmath>

#include "lcglobals.h"

void lgFps::Start(double dNow)
{
    m_dSampleStart = dNow;
    m_uFrames = 0;
    m_dLastFrameTime = dNow;
    m_uFps = 0;
    m_dFrameDelta = 0.0;
}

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
    // A clock that runs backwards is a programming error: reported, then the program ends.
    if (dNow < m_dLastFrameTime)
    {
        LC_ASSERT_AS(dNow >= m_dLastFrameTime, "time >= m_fLastFrameTime");
        ErrorExit(-1);
    }
    // The floor is the float 1e-6 as a double.
    m_dFrameDelta = std::max(dNow - m_dLastFrameTime, (double)1e-6f);
    m_dLastFrameTime = dNow;
}
