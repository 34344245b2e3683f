#pragma once
#include <cstdint>

#include "ldxshader.h" // base class

struct IDirect3DBaseTexture9;

// Fog drawn over the frame from depth ("ZFog.fx"): a texture of fog amounts, or a density from a
// start depth in a colour.
class ldxShaderZFog : public ldxShader
{
public:
    struct sParams
    {
        IDirect3DBaseTexture9* m_pTexture;
        float m_fDensity;
        float m_fStart;
        float m_afColor[4];
    };
    void* CreateParams() const override;
    void SetParams(const void* pParams) override;
    void InitHandles() override;

private:
    const char* m_hTexture = nullptr;
    const char* m_hDensity = nullptr;
    const char* m_hStart = nullptr;
    const char* m_hRange = nullptr;
    const char* m_hColor = nullptr;
};
