#pragma once
// For tests of the Direct3D stand-in and its users: a hidden OpenGL window standing in for the
// game's window (the Win32 stand-in makes the real one). Null when no display can be opened.
#include "windows.h"

HWND D3d9TestCreateWindow(int iWidth, int iHeight);
void D3d9TestDestroyWindow(HWND hWnd);
