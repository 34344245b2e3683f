#pragma once
#include <cstdint>

#include "ldxshader.h" // base class

struct IDirect3DBaseTexture9;

// Full-screen post effects of render textures: a plain copy or a blur over a kernel of pixel
// offsets ("PostEffect.fx").
class ldxShaderPostEffect : public ldxShader
{
public:
    struct sParams
    {
        uint32_t m_uMode; // 1: blur
        IDirect3DBaseTexture9* m_pTexture;
        uint32_t m_uWidth;  // of the target
        uint32_t m_uHeight; // of the target
    };
    ~ldxShaderPostEffect() override;
    void* CreateParams() const override;
    void SetParams(const void* pParams) override;
    void InitHandles() override;
    uint32_t GetKernelCount() const { return m_uKernelCount; }

private:
    const char* m_hTexture = nullptr;
    const char* m_hPixelKernel = nullptr;
    const char* m_hTexelKernel = nullptr;
    uint32_t m_uKernelCount = 0; // entries of "g_PixelKernel", 8 bytes each
    float* m_pKernel = nullptr;  // owned scratch: m_uKernelCount pairs
};
