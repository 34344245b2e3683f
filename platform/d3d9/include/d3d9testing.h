#pragma once
// For tests of the Direct3D stand-in and its users: a hidden OpenGL window standing in for the
// game's window (the Win32 stand-in makes the real one). Null when no display can be opened.
#include "windows.h"

HWND D3d9TestCreateWindow(int iWidth, int iHeight);
void D3d9TestDestroyWindow(HWND hWnd);

struct IDirect3DDevice9;

// The stand-in's overhead reference: the scene of the draw-call benchmark (a small indexed cube
// drawn once per batch with its own world matrix) made with direct OpenGL calls on the device's
// context. Draw ends with glFinish.
class cD3d9DirectGlScene
{
public:
    explicit cD3d9DirectGlScene(IDirect3DDevice9* pDevice);
    ~cD3d9DirectGlScene();
    cD3d9DirectGlScene(const cD3d9DirectGlScene&) = delete;
    cD3d9DirectGlScene& operator=(const cD3d9DirectGlScene&) = delete;
    bool Ok() const { return m_uProgram != 0; }
    void Draw(int iBatches);

private:
    unsigned m_uProgram = 0;
    unsigned m_uVertexArray = 0;
    unsigned m_aBuffers[2] = {};
    int m_iWorld = -1;
};

// Waits until the device's drawing is done (for timing).
void D3d9TestFinish(IDirect3DDevice9* pDevice);
