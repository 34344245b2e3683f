/*
 * Draws a copy of the current render target back over it through an effect. CreateResources must
 * succeed before Render does anything; it leaves either all three resources or none, so Render
 * tests just the copy texture. Init sets the rate to 0, which keeps Render idle until SetRate
 * raises it.
 */
#include "ldxtimewarpeffect.h"

#include <cstring>

#include "d3dx9.h"
#include "ldxrendertexture.h"
#include "ldxshader.h"
#include "ldxshadermanager.h"
#include "ldxshadertimewarp.h"

namespace
{
constexpr uint32_t k_KEY_TEXTURE = 1; // "T_Texture"
// Screen-space position (XYZRHW, 16 bytes) plus one pair of texture coordinates (8 bytes) make the
// 24-byte stride given to SetStreamSource.
constexpr DWORD k_QUAD_FVF = D3DFVF_XYZRHW | D3DFVF_TEX1;

} // namespace

ldxTimeWarpEffect::~ldxTimeWarpEffect()
{
    ReleaseResources();
}

void ldxTimeWarpEffect::Init(IDirect3DDevice9* pDevice, ldxShaderManager* pShaders)
{
    m_pDevice = pDevice;
    m_pShaders = pShaders;
    m_fRate = 0.0f;
}

bool ldxTimeWarpEffect::CreateResources(uint32_t uWidth, uint32_t uHeight, uint32_t uFormat)
{
    ReleaseResources();
    // The chain stops at the first failed step; the cleanup then releases what the earlier steps
    // made.
    if (m_pDevice == nullptr ||
        FAILED(m_pDevice->CreateTexture(uWidth, uHeight, 1, D3DUSAGE_RENDERTARGET,
                                        static_cast<D3DFORMAT>(uFormat), D3DPOOL_DEFAULT, &m_pCopy,
                                        nullptr)) ||
        FAILED(m_pCopy->GetSurfaceLevel(0, &m_pCopySurface)) ||
        (m_pQuad = ldxRenderTexture::CreateQuad(m_pDevice, uWidth, uHeight, D3DPOOL_DEFAULT)) ==
            nullptr)
    {
        ReleaseResources();
        return false;
    }
    return true;
}

void ldxTimeWarpEffect::ReleaseResources()
{
    if (m_pCopySurface != nullptr)
        m_pCopySurface->Release();
    if (m_pCopy != nullptr)
        m_pCopy->Release();
    if (m_pQuad != nullptr)
        m_pQuad->Release();
    // Cleared so that a second call, such as the one from the destructor, releases nothing twice.
    m_pCopySurface = nullptr;
    m_pCopy = nullptr;
    m_pQuad = nullptr;
}

void ldxTimeWarpEffect::Render()
{
    if (m_fRate <= 0.0f || m_pCopy == nullptr || m_pShaders == nullptr)
        return;
    IDirect3DSurface9* pTarget = nullptr;
    if (FAILED(m_pDevice->GetRenderTarget(0, &pTarget)))
        return;
    // The target cannot be sampled as a texture while it is drawn to, hence the copy.
    // GetRenderTarget added a reference, which Release gives back.
    m_pDevice->StretchRect(pTarget, nullptr, m_pCopySurface, nullptr, D3DTEXF_NONE);
    pTarget->Release();
    ldxShaderTimeWarp::sParams sParams = {m_pCopy, m_fRate};
    m_pShaders->SetParams(E_SHADER_TIMEWARP, &sParams);
    m_pDevice->SetFVF(k_QUAD_FVF);
    m_pDevice->SetStreamSource(0, m_pQuad, 0, 24);
    if (!m_pShaders->SetTechnique(E_SHADER_TIMEWARP, k_KEY_TEXTURE))
        return;
    const uint32_t uPasses = m_pShaders->Begin(E_SHADER_TIMEWARP);
    ID3DXEffect* pEffect = m_pShaders->GetShader(E_SHADER_TIMEWARP)->GetEffect();
    for (uint32_t p = 0; p < uPasses; ++p)
    {
        pEffect->BeginPass(p);
        m_pDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        pEffect->EndPass();
    }
    m_pShaders->End(E_SHADER_TIMEWARP);
}
