#pragma once
// Bridge from window handles to the SDL windows behind them, for the other stand-ins
// (the Direct3D 9 stand-in renders into them). This interface is kept stable.
//
// Every top-level window is one SDL window created with SDL_WINDOW_OPENGL, after these
// GL attributes were set: 3.3 core profile, RGBA 8-8-8-8, depth 24, stencil 8, double
// buffered. A caller may create its own GL context on it. The SDL window's drawable is
// the part of the top-level window's client area that its visible child windows cover (the
// "RenderView"'s client area), or all of it without one. Main thread only.
#include "win32_types.h"

struct SDL_Window;

// SDL window that shows hWnd (for a child, its top-level window's); null for a handle
// that is not a live window.
SDL_Window* Win32GetSdlWindow(HWND hWnd);

// hWnd's client area in the coordinates of its SDL window (origin top-left, y down);
// false for a handle that is not a live window.
bool Win32GetSdlClientRect(HWND hWnd, RECT* pRect);

// A GL context made on an SDL window holds the window: DestroyWindow then only hides it, and
// the last release (after the context is deleted) destroys it, so that the last GL calls of a
// device released after its window still have their drawable. SDL windows this stand-in did
// not make are not affected.
void Win32HoldSdlWindow(SDL_Window* pWindow);
void Win32ReleaseSdlWindow(SDL_Window* pWindow);

// Settings every stand-in makes before its first SDL_InitSubSystem: SDL leaves the signals to
// the kernel half's crash filter, and without a session bus SDL's D-Bus helpers do not
// auto-launch one (a daemon per headless run, and libdbus leaks on that path).
void Win32PrepareSdlInit();

// SDL_InitSubSystem(SDL_INIT_VIDEO) for every stand-in, after Win32PrepareSdlInit: an X display
// the environment names is asked again for about 1.6 s while it turns connections away, as an
// X server with a full queue of new ones does. Undone by SDL_QuitSubSystem(SDL_INIT_VIDEO).
bool Win32StartSdlVideo();

// The calling thread's hook for the waits that leave every other stand-in's work alone: Sleep and
// a message box shown call it with bIdle true before they wait and false after (the Direct3D
// stand-in's present thread takes the driver meanwhile). One hook a thread, replaced by the next;
// null removes it. Any thread.
void Win32SetIdleHook(void (*pfnHook)(void* pContext, bool bIdle), void* pContext);
// The calling thread's hook's context; null without a hook.
void* Win32GetIdleHookContext();
