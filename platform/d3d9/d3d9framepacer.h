#pragma once
// Keeps presentation at the display's refresh rate. A window never shows frames faster than its
// display refreshes; a frame presented sooner only costs processor time, and software GL renders
// on every core. QUORVEL_PRESENT_UNPACED=1 turns the pacing off (benchmarks time whole frames).
#include <SDL.h>

#include <chrono>

class cD3d9FramePacer
{
public:
    // The period of the display that shows pWindow; 60 Hz when the display does not say.
    void Init(SDL_Window* pWindow);
    // Waits until one refresh period has passed since the previous frame was presented.
    void Wait();
    double GetPeriod() const { return m_dPeriod; }

private:
    using tClock = std::chrono::steady_clock;
    double m_dPeriod = 0.0;
    tClock::time_point m_tNext{};
};
