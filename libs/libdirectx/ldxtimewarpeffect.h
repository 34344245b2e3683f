#pragma once
#include <cstdint>

class ldxShaderManager;
struct IDirect3DDevice9;
struct IDirect3DSurface9;
struct IDirect3DTexture9;
struct IDirect3DVertexBuffer9;

// The time-warp screen effect: the finished frame is copied and drawn over itself through the
// time-warp effect with a rate from 0 (nothing drawn) to 1. Its resources live in the default
// pool: released before a device reset and made again after it. Main thread only.
class ldxTimeWarpEffect
{
public:
    ldxTimeWarpEffect() = default;
    ~ldxTimeWarpEffect(); // releases the resources
    ldxTimeWarpEffect(const ldxTimeWarpEffect&) = delete;
    ldxTimeWarpEffect& operator=(const ldxTimeWarpEffect&) = delete;

    // Borrowed device and shader manager.
    void Init(IDirect3DDevice9* pDevice, ldxShaderManager* pShaders);
    // The copy texture (back-buffer size and format) and the full-screen quad; false at the
    // first failure (the effect is then unsupported).
    bool CreateResources(uint32_t uWidth, uint32_t uHeight, uint32_t uFormat);
    void ReleaseResources();
    void SetRate(float fRate) { m_fRate = fRate; }
    float GetRate() const { return m_fRate; }
    // Only with a rate above 0: copies render target 0 and draws it back through the effect.
    void Render();

private:
    IDirect3DDevice9* m_pDevice = nullptr;       // borrowed
    ldxShaderManager* m_pShaders = nullptr;      // borrowed
    IDirect3DVertexBuffer9* m_pQuad = nullptr;   // owned reference
    IDirect3DTexture9* m_pCopy = nullptr;        // owned reference
    IDirect3DSurface9* m_pCopySurface = nullptr; // owned reference
    float m_fRate = 0.0f;
};
