#include "d3d9testing.h"

#include "d3d9internal.h"

HWND D3d9TestCreateWindow(int iWidth, int iHeight)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    SDL_Window* pWindow = SDL_CreateWindow("d3d9 test", SDL_WINDOWPOS_UNDEFINED,
                                           SDL_WINDOWPOS_UNDEFINED, iWidth, iHeight,
                                           SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (pWindow == nullptr)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    return reinterpret_cast<HWND>(pWindow);
}

void D3d9TestDestroyWindow(HWND hWnd)
{
    SDL_Window* pWindow = D3d9WindowFromHwnd(hWnd);
    if (pWindow == nullptr)
        return;
    SDL_DestroyWindow(pWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
