#pragma once
#include <cstdint>

#include "ldxshader.h" // base class

struct IDirect3DBaseTexture9;

// Shapes, sprites, sky boxes, light rays, lens flares and projected shadows drawn as they come
// ("Immediate3D.fx"). Begin and End keep the blend, test, depth and cull states of the caller, and
// End gives back the neutral colour and alpha a material or a cell set: sprites, shapes and
// shadows draw with whatever the effect holds.
class ldxShaderImmediate3D : public ldxShader
{
public:
    struct sParams
    {
        IDirect3DBaseTexture9* m_pTexture;
        float m_fAlpha;
    };
    void* CreateParams() const override;
    void SetParams(const void* pParams) override;
    void SetMaterial(const lgMaterial& rMaterial) override;
    void Begin(uint32_t& rPasses) override;
    void End() override;
    void InitHandles() override;

private:
    const char* m_hTexture = nullptr;
    const char* m_hTextureAgain = nullptr; // the same parameter, fetched twice
    const char* m_hAlpha = nullptr;
    const char* m_hColor = nullptr;
    uint32_t m_auSaved[7] = {}; // render states kept across Begin and End
    bool m_bTinted = false;     // a material or a cell changed the colour or the alpha
};
