#pragma once
#include <cstdint>

#include "lcstring.h" // the text member

// Frame-rate counter of the graph engine: frames per second over one-second samples, and the
// time between frames. Times are engine seconds.
class lgFps
{
public:
    // The first sample and the last frame start at now; no frame counted yet.
    void Start(double dNow);
    // Now must not go backwards: the program ends after the report.
    void Update(double dNow);
    uint32_t GetFps() const { return m_uFps; }
    double GetFrameDelta() const { return m_dFrameDelta; }
    lcStringAlloc& GetText() { return m_sText; }

private:
    double m_dSampleStart = 0.0;
    lcStringAlloc m_sText;
    uint32_t m_uFrames = 0;
    double m_dLastFrameTime = 0.0;
    uint32_t m_uFps = 0;
    double m_dFrameDelta = 0.0;
};
