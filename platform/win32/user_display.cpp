// Display modes and screen metrics.
#include "user_state.h"

#include <cstring>

namespace
{
// Answers display questions from SDL display 0 and offers a rectangle helper. FillMode turns an
// SDL mode into the Win32 structure for EnumDisplaySettingsA, while GetSystemMetrics reads the
// current mode directly; both callers give up when UserInitVideo fails.
void FillMode(const SDL_DisplayMode& tMode, DEVMODEA* pMode)
{
    // The caller's dmSize has to survive the memset, so it is put back afterwards.
    WORD uSize = pMode->dmSize;
    memset(pMode, 0, sizeof(*pMode));
    pMode->dmSize = uSize;
    strcpy(pMode->dmDeviceName, "DISPLAY1");
    pMode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    // A 24-bit host mode is what the real system calls a 32-bit mode.
    DWORD uBits = SDL_BITSPERPIXEL(tMode.format);
    pMode->dmBitsPerPel = uBits == 24 ? 32 : uBits;
    pMode->dmPelsWidth = static_cast<DWORD>(tMode.w);
    pMode->dmPelsHeight = static_cast<DWORD>(tMode.h);
    pMode->dmDisplayFrequency = static_cast<DWORD>(tMode.refresh_rate);
}
}

BOOL WINAPI EnumDisplaySettingsA(LPCSTR lpszDeviceName, DWORD iModeNum, DEVMODEA* lpDevMode)
{
    if (lpDevMode == nullptr || !UserInitVideo())
        return FALSE;
    SDL_DisplayMode tMode;
    // Stays -1 when the mode number is past the end of the list, so a caller counting up from 0
    // ends on FALSE.
    int iResult = -1;
    if (iModeNum == ENUM_CURRENT_SETTINGS || iModeNum == ENUM_REGISTRY_SETTINGS)
        iResult = SDL_GetCurrentDisplayMode(0, &tMode);
    else if (static_cast<int>(iModeNum) < SDL_GetNumDisplayModes(0))
        iResult = SDL_GetDisplayMode(0, static_cast<int>(iModeNum), &tMode);
    if (iResult != 0)
        return FALSE;
    FillMode(tMode, lpDevMode);
    return TRUE;
}

int WINAPI GetSystemMetrics(int nIndex)
{
    SDL_DisplayMode tMode;
    // Metrics other than screen width and height give 0, the same answer as a failure.
    if ((nIndex != SM_CXSCREEN && nIndex != SM_CYSCREEN) || !UserInitVideo() ||
        SDL_GetCurrentDisplayMode(0, &tMode) != 0)
        return 0;
    return nIndex == SM_CXSCREEN ? tMode.w : tMode.h;
}

BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom)
{
    if (lprc == nullptr)
        return FALSE;
    *lprc = {xLeft, yTop, xRight, yBottom};
    return TRUE;
}
