#pragma once
// For tests of the Direct3D stand-in and its users: a hidden OpenGL window standing in for the
// game's window (the Win32 stand-in makes the real one). Null when no display can be opened.
#include "windows.h"

#include <cstdint>
#include <vector>

HWND D3d9TestCreateWindow(int iWidth, int iHeight);
void D3d9TestDestroyWindow(HWND hWnd);

struct IDirect3D9;
struct IDirect3DDevice9;

// A windowed device on hWnd for benchmarks: a 24-bit depth and 8-bit stencil buffer, presents not
// paced. False when the Direct3D object or the device cannot be made; what was made is returned
// either way (the caller releases it).
bool D3d9TestCreateDevice(HWND hWnd, IDirect3D9** ppD3d, IDirect3DDevice9** ppDevice);

// The stand-in's overhead reference: the scene of the draw-call benchmark (a small indexed cube
// drawn once per batch with its own world matrix) made with direct OpenGL calls on the device's
// context (the device, borrowed, outlives this object). Draw ends with glFinish.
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
    IDirect3DDevice9* m_pDevice;
    unsigned m_uProgram = 0;
    unsigned m_uVertexArray = 0;
    unsigned m_aBuffers[2] = {};
    int m_iWorld = -1;
};

// Waits until the device's drawing is done and its presented frames are in the window (for
// timing).
void D3d9TestFinish(IDirect3DDevice9* pDevice);

// The image the last Present gave the device's window (iWidth x iHeight, the window's size), as
// 0xAARRGGBB, rows top first: the window's back buffer, which the swap of Mesa's software GLX
// copies to the window and leaves as it was.
std::vector<uint32_t> D3d9TestReadWindow(IDirect3DDevice9* pDevice, int iWidth, int iHeight);

struct ID3DXMesh;
struct IDirect3DBaseTexture9;

// The peer of the object benchmark: meshes drawn subset by subset with direct OpenGL calls on the
// device's context (the device, borrowed, outlives this object), over the meshes' own GL buffers: a
// program that multiplies the texture of stage 0 (first texture coordinates) by the lightmap
// (second coordinates), one matrix upload and two texture binds per subset. The meshes need
// POSITION, TEXCOORD0 and TEXCOORD1 FLOAT2.
class cD3d9DirectGlMeshes
{
public:
    explicit cD3d9DirectGlMeshes(IDirect3DDevice9* pDevice);
    ~cD3d9DirectGlMeshes();
    cD3d9DirectGlMeshes(const cD3d9DirectGlMeshes&) = delete;
    cD3d9DirectGlMeshes& operator=(const cD3d9DirectGlMeshes&) = delete;
    bool Ok() const { return m_uProgram != 0; }

    // Adds one draw: the faces of one attribute of the mesh (borrowed; it must outlive this
    // object) with a world-view-projection (row vectors, 16 floats) and two textures.
    void Add(ID3DXMesh* pMesh, unsigned uAttribute, const float* pWorldViewProjection,
             IDirect3DBaseTexture9* pTexture, IDirect3DBaseTexture9* pLightmap);
    // Every draw added, then glFinish. The number of draws.
    unsigned Draw();

private:
    struct sDraw;
    struct sMesh;
    IDirect3DDevice9* m_pDevice;
    unsigned m_uProgram = 0;
    int m_iMatrix = -1;
    void* m_pDraws = nullptr;  // std::vector<sDraw>
    void* m_pMeshes = nullptr; // std::vector<sMesh>
};
