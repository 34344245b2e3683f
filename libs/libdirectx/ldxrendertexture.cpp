#include "ldxrendertexture.h"

#include <cmath>
#include <cstring>

#include "d3dx9.h"
#include "lcglobals.h"
#include "ldxdeviceresourcemanager.h"
#include "ldxbatch.h"
#include "ldxobject.h"
#include "ldxshader.h"
#include "ldxshadermanager.h"
#include "ldxshaderposteffect.h"
#include "lgmatrix.h"

namespace
{
constexpr uint32_t k_KEY_SHADOW_MAP = 0;         // "T_ShadowMap"
constexpr uint32_t k_KEY_POST_BLUR = 0x40000000; // added to the base in blur mode
constexpr DWORD k_QUAD_FVF = D3DFVF_XYZRHW | D3DFVF_TEX1;

struct sQuadVertex
{
    float x, y, z, rhw, u, v;
};
static_assert(sizeof(sQuadVertex) == 24);

lgMatrix FromD3dx(const D3DXMATRIX& m)
{
    lgMatrix r;
    std::memcpy(r.GetData(), &m, sizeof(float) * 16);
    return r;
}
} // namespace

ldxRenderTexture::ldxRenderTexture(IDirect3DDevice9* pDevice, ldxShaderManager* pShaders)
    : m_pDevice(pDevice), m_pShaders(pShaders)
{
}

ldxRenderTexture::~ldxRenderTexture()
{
    LC_ASSERT(!m_pOldRenderTarget, "!m_pOldRenderTarget");
    if (g_pDevResourceManager != nullptr)
        g_pDevResourceManager->Forget(this);
    Release();
}

bool ldxRenderTexture::Init(uint32_t uWidth, uint32_t uHeight, uint32_t uFlags)
{
    LC_ASSERT(!m_pTexture);
    if (m_pTexture != nullptr || m_pDevice == nullptr)
        return false;
    m_uWidth = uWidth;
    m_uHeight = uHeight;
    m_uFlags = uFlags;
    const D3DFORMAT eFormat = (uFlags & E_RT_PARAM_FLOAT) ? D3DFMT_R32F : D3DFMT_A8R8G8B8;
    if (FAILED(m_pDevice->CreateTexture(uWidth, uHeight, 1, D3DUSAGE_RENDERTARGET, eFormat,
                                        D3DPOOL_DEFAULT, &m_pTexture, nullptr)))
    {
        m_pTexture = nullptr;
        return false;
    }
    if (uFlags & E_RT_PARAM_DEPTH)
    {
        D3DSURFACE_DESC sDepth;
        IDirect3DSurface9* pCurrent = nullptr;
        D3DFORMAT eDepth = D3DFMT_D24S8;
        if (SUCCEEDED(m_pDevice->GetDepthStencilSurface(&pCurrent)) && pCurrent != nullptr)
        {
            pCurrent->GetDesc(&sDepth);
            eDepth = sDepth.Format;
            pCurrent->Release();
        }
        // The stand-in has no multisampling: both settings give a single-sampled surface.
        if (FAILED(m_pDevice->CreateDepthStencilSurface(
                uWidth, uHeight, eDepth, D3DMULTISAMPLE_NONE, 0, FALSE, &m_pDepth, nullptr)))
        {
            m_pDepth = nullptr;
            Release();
            return false;
        }
    }
    // Without a quad the texture still serves; it only cannot run post effects.
    if (uFlags & E_RT_PARAM_POSTEFFECT)
        m_pQuad = CreateQuad(m_pDevice, uWidth, uHeight, D3DPOOL_MANAGED);
    return true;
}

IDirect3DVertexBuffer9* ldxRenderTexture::CreateQuad(IDirect3DDevice9* pDevice, uint32_t uWidth,
                                                     uint32_t uHeight, uint32_t uPool)
{
    IDirect3DVertexBuffer9* pQuad = nullptr;
    if (FAILED(pDevice->CreateVertexBuffer(4 * sizeof(sQuadVertex), D3DUSAGE_WRITEONLY, k_QUAD_FVF,
                                           static_cast<D3DPOOL>(uPool), &pQuad, nullptr)))
        return nullptr;
    const float w = (float)uWidth, h = (float)uHeight;
    const sQuadVertex aQuad[4] = {{-0.5f, h - 0.5f, 0, 1, 0, 1},
                                  {w - 0.5f, h - 0.5f, 0, 1, 1, 1},
                                  {-0.5f, -0.5f, 0, 1, 0, 0},
                                  {w - 0.5f, -0.5f, 0, 1, 1, 0}};
    void* pData = nullptr;
    if (FAILED(pQuad->Lock(0, sizeof(aQuad), &pData, 0)))
    {
        pQuad->Release();
        return nullptr;
    }
    std::memcpy(pData, aQuad, sizeof(aQuad));
    pQuad->Unlock();
    return pQuad;
}

void ldxRenderTexture::Release()
{
    if (m_pTexture != nullptr)
        m_pTexture->Release();
    if (m_pDepth != nullptr)
        m_pDepth->Release();
    if (m_pQuad != nullptr)
        m_pQuad->Release();
    m_pTexture = nullptr;
    m_pDepth = nullptr;
    m_pQuad = nullptr;
}

void ldxRenderTexture::Begin()
{
    LC_ASSERT(!m_pOldRenderTarget, "!m_pOldRenderTarget");
    if (m_pOldRenderTarget != nullptr || m_pTexture == nullptr)
        return;
    m_pDevice->GetRenderTarget(0, &m_pOldRenderTarget);
    m_pDevice->GetDepthStencilSurface(&m_pOldDepthStencil);
    IDirect3DSurface9* pSurface = nullptr;
    m_pTexture->GetSurfaceLevel(0, &pSurface);
    m_pDevice->SetRenderTarget(0, pSurface);
    pSurface->Release();
    m_pDevice->SetDepthStencilSurface(m_pDepth);
}

void ldxRenderTexture::End()
{
    LC_ASSERT(m_pOldRenderTarget, "m_pOldRenderTarget");
    if (m_pOldRenderTarget == nullptr)
        return;
    m_pDevice->SetRenderTarget(0, m_pOldRenderTarget);
    m_pDevice->SetDepthStencilSurface(m_pOldDepthStencil);
    m_pOldRenderTarget->Release();
    if (m_pOldDepthStencil != nullptr)
        m_pOldDepthStencil->Release();
    m_pOldRenderTarget = nullptr;
    m_pOldDepthStencil = nullptr;
}

void ldxRenderTexture::Clear(uint32_t uColor)
{
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, uColor, 1.0f, 0);
}

void ldxRenderTexture::RenderObject(const lgObject& rGraphObject, const P3d& rDirection)
{
    // Every object of this device is one of its own.
    const ldxObject& rObject = static_cast<const ldxObject&>(rGraphObject);
    if (m_pShaders == nullptr)
    {
        LC_ERROR("Render to texture fixed pipeline not done");
        return;
    }
    P3d c;
    float r = 0.0f;
    rObject.GetBoundingSphere(c, r);
    const float a = 1.2f * r, fSize = 2.0f * a;
    const P3d vEye = c - rDirection * a;
    D3DXMATRIX mView, mProjection;
    // A light straight up or down would make the up axis degenerate: z is up then.
    const bool bVertical =
        std::fabs(rDirection.y) >
        0.999f * std::sqrt(rDirection.x * rDirection.x + rDirection.y * rDirection.y +
                           rDirection.z * rDirection.z);
    const D3DXVECTOR3 vDxEye(vEye.x, vEye.y, vEye.z), vAt(c.x, c.y, c.z),
        vUp(0.0f, bVertical ? 0.0f : 1.0f, bVertical ? 1.0f : 0.0f);
    D3DXMatrixLookAtRH(&mView, &vDxEye, &vAt, &vUp);
    D3DXMatrixOrthoRH(&mProjection, fSize, fSize, a * 0.001f, fSize);
    const lgMatrix mViewLg = FromD3dx(mView);
    const lgMatrix mViewProjection = mViewLg * FromD3dx(mProjection);
    m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    Begin();
    Clear(0x00000000);
    if (m_pShaders->SetTechnique(E_SHADER_SHADOWMAP, k_KEY_SHADOW_MAP))
    {
        const uint32_t uPasses = m_pShaders->Begin(E_SHADER_SHADOWMAP);
        ID3DXEffect* pEffect = m_pShaders->GetShader(E_SHADER_SHADOWMAP)->GetEffect();
        for (uint32_t p = 0; p < uPasses; ++p)
        {
            pEffect->BeginPass(p);
            for (uint32_t b = 0; b < rObject.GetBatchCount(); ++b)
            {
                lgMatrix mWorld;
                rObject.GetAtomicMatrix(b, mWorld);
                m_pShaders->SetMatrices(E_SHADER_SHADOWMAP, mWorld, mViewLg,
                                        mWorld * mViewProjection);
                pEffect->CommitChanges();
                rObject.GetBatch(b)->DrawAllSubsets();
            }
            pEffect->EndPass();
        }
        m_pShaders->End(E_SHADER_SHADOWMAP);
    }
    End();
    m_pDevice->SetRenderState(D3DRS_ZENABLE, TRUE);
}

void ldxRenderTexture::RenderPostEffect(const lgRenderTexture& rGraphSource, uint32_t uMode)
{
    const ldxRenderTexture& rSource = static_cast<const ldxRenderTexture&>(rGraphSource);
    LC_ASSERT(m_pQuad, "Can't render post effect : E_RT_PARAM_POSTEFFECT was not set at init");
    LC_ASSERT(&rSource != this, "_pSrcTexture != this");
    if (m_pShaders == nullptr)
    {
        LC_ERROR("Renderpost effect fixed pipeline not done");
        return;
    }
    if (m_pQuad == nullptr || &rSource == this)
        return;
    m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    Begin();
    Clear(0xFF000000);
    ldxShaderPostEffect::sParams sParams = {uMode, rSource.GetTexture(), m_uWidth, m_uHeight};
    m_pShaders->SetParams(E_SHADER_POSTEFFECT, &sParams);
    m_pDevice->SetFVF(k_QUAD_FVF);
    m_pDevice->SetStreamSource(0, m_pQuad, 0, sizeof(sQuadVertex));
    const uint32_t uKey = m_uPostEffectBase + (uMode == k_POSTEFFECT_BLUR ? k_KEY_POST_BLUR : 0u);
    if (m_pShaders->SetTechnique(E_SHADER_POSTEFFECT, uKey))
    {
        const uint32_t uPasses = m_pShaders->Begin(E_SHADER_POSTEFFECT);
        ID3DXEffect* pEffect = m_pShaders->GetShader(E_SHADER_POSTEFFECT)->GetEffect();
        for (uint32_t p = 0; p < uPasses; ++p)
        {
            pEffect->BeginPass(p);
            m_pDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
            pEffect->EndPass();
        }
        m_pShaders->End(E_SHADER_POSTEFFECT);
    }
    End();
    m_pDevice->SetRenderState(D3DRS_ZENABLE, TRUE);
}
