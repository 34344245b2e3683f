#pragma once
#include <cstdint>

#include "ldxshader.h" // base class

struct IDirect3DBaseTexture9;

// The time-warp screen effect: the finished frame, copied, blended over itself with a rate and
// a ripple ("TimeWarp.fx").
class ldxShaderTimeWarp : public ldxShader
{
public:
    struct sParams
    {
        IDirect3DBaseTexture9* m_pTexture;
        float m_fRate; // 0..1
    };
    void* CreateParams() const override;
    void SetParams(const void* pParams) override;
    void InitHandles() override;

private:
    const char* m_hTexture = nullptr;
    const char* m_hRate = nullptr;
    const char* m_hCompRate = nullptr;
};
