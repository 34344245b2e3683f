#include "d3d9framepacer.h"

#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
constexpr int k_DEFAULT_REFRESH_HZ = 60;
}

void cD3d9FramePacer::Init(SDL_Window* pWindow)
{
    const char* szUnpaced = std::getenv("QUORVEL_PRESENT_UNPACED");
    if (szUnpaced != nullptr && std::strcmp(szUnpaced, "1") == 0)
    {
        m_dPeriod = 0.0;
        return;
    }
    SDL_DisplayMode sMode{};
    const int iDisplay = pWindow != nullptr ? SDL_GetWindowDisplayIndex(pWindow) : 0;
    int iHertz = k_DEFAULT_REFRESH_HZ;
    if (SDL_GetCurrentDisplayMode(iDisplay < 0 ? 0 : iDisplay, &sMode) == 0 &&
        sMode.refresh_rate > 0)
        iHertz = sMode.refresh_rate;
    m_dPeriod = 1.0 / iHertz;
    // The first frame starts the beat: counted from here, the second frame would follow it
    // sooner than a period when the first came soon after.
    m_tNext = tClock::time_point{};
}

void cD3d9FramePacer::Wait()
{
    if (m_dPeriod <= 0.0)
        return;
    const auto tPeriod =
        std::chrono::duration_cast<tClock::duration>(std::chrono::duration<double>(m_dPeriod));
    const tClock::time_point tNow = tClock::now();
    if (tNow < m_tNext)
        std::this_thread::sleep_until(m_tNext);
    // A late frame starts a new beat rather than letting later frames catch up in a burst.
    m_tNext = tNow > m_tNext + tPeriod ? tNow + tPeriod : m_tNext + tPeriod;
}
