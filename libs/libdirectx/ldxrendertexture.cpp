#include "ldxrendertexture.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "d3dx9.h"
#include "lcglobals.h"
#include "ldxdeviceresourcemanager.h"
#include "ldxbatch.h"
#include "lgobjectatomic.h"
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
    LC_ASSERT_AS(!m_pOldRenderTarget, "!m_pOldRenderTarget");
    if (g_pDevResourceManager != nullptr)
        g_pDevResourceManager->Forget(this);
    Release();
}

bool ldxRenderTexture::Init(uint32_t uWidth, uint32_t uHeight, uint32_t uFlags)
{
    // The device resource manager makes the texture again after a reset.
    LC_ASSERT_AS(g_pDevResourceManager != nullptr, "g_pDevResourceManager");
    LC_ASSERT_AS(m_pTexture == nullptr, "!m_pTexture");
    if (m_pTexture != nullptr || m_pDevice == nullptr)
        return false;
    m_uWidth = uWidth;
    m_uHeight = uHeight;
    m_uFlags = uFlags;
    ++m_uGeneration;
    m_pDrawnObject = nullptr;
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
    if (m_pReadCopy != nullptr)
        m_pReadCopy->Release();
    m_pReadCopy = nullptr;
    m_pTexture = nullptr;
    m_pDepth = nullptr;
    m_pQuad = nullptr;
    m_pDrawnObject = nullptr;
}

void ldxRenderTexture::Begin()
{
    LC_ASSERT_AS(!m_pOldRenderTarget, "!m_pOldRenderTarget");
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
    LC_ASSERT_AS(m_pOldRenderTarget != nullptr, "m_pOldRenderTarget");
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

void ldxRenderTexture::CopyForReading()
{
    if (m_pReadCopy != nullptr)
        m_pReadCopy->Release();
    m_pReadCopy = nullptr;
    if (!m_bReadCopy || m_pTexture == nullptr)
        return;
    IDirect3DSurface9* pSurface = nullptr;
    if (FAILED(m_pTexture->GetSurfaceLevel(0, &pSurface)) || pSurface == nullptr)
        return;
    D3DSURFACE_DESC sDesc;
    D3DLOCKED_RECT sFrom;
    // The read waits for every drawing queued so far: a post effect has already waited for the
    // drawing of its source, so that only its own is left.
    if (FAILED(pSurface->GetDesc(&sDesc)) ||
        FAILED(pSurface->LockRect(&sFrom, nullptr, D3DLOCK_READONLY)))
    {
        pSurface->Release();
        return;
    }
    IDirect3DTexture9* pCopy = nullptr;
    D3DLOCKED_RECT sTo;
    if (SUCCEEDED(m_pDevice->CreateTexture(sDesc.Width, sDesc.Height, 1, 0, sDesc.Format,
                                           D3DPOOL_MANAGED, &pCopy, nullptr)) &&
        pCopy != nullptr)
    {
        if (SUCCEEDED(pCopy->LockRect(0, &sTo, nullptr, 0)))
        {
            // Both formats a render texture takes are four bytes a texel.
            for (uint32_t y = 0; y < sDesc.Height; ++y)
                std::memcpy(static_cast<uint8_t*>(sTo.pBits) + size_t(y) * sTo.Pitch,
                            static_cast<const uint8_t*>(sFrom.pBits) + size_t(y) * sFrom.Pitch,
                            size_t(sDesc.Width) * 4);
            pCopy->UnlockRect(0);
            m_pReadCopy = pCopy;
        }
        else
            pCopy->Release();
    }
    pSurface->UnlockRect();
    pSurface->Release();
}

void ldxRenderTexture::Frame(const ldxObject& rObject, const P3d& rDirection, lgMatrix& rView,
                             lgMatrix& rViewProjection)
{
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
    rView = FromD3dx(mView);
    rViewProjection = rView * FromD3dx(mProjection);
}

ldxRenderTexture::sPlace ldxRenderTexture::Place(const ldxObject& rObject, uint32_t uBatch,
                                                 const lgMatrix& rViewProjection)
{
    lgMatrix mWorld;
    rObject.GetAtomicMatrix(uBatch, mWorld);
    const lgMatrix m = mWorld * rViewProjection;
    sPlace s;
    for (uint32_t i = 0; i < 4; ++i)
    {
        s.m_aX[i] = m(i, 0);
        s.m_aY[i] = m(i, 1);
    }
    return s;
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
    lgMatrix mViewLg, mViewProjection;
    Frame(rObject, rDirection, mViewLg, mViewProjection);
    m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    Begin();
    Clear(0x00000000);
    m_pDrawnObject = nullptr;
    m_asDrawnPlaces.RemoveAll();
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
        if (m_pTexture != nullptr)
        {
            for (uint32_t b = 0; b < rObject.GetBatchCount(); ++b)
                m_asDrawnPlaces.Add(Place(rObject, b, mViewProjection));
            m_pDrawnObject = &rGraphObject;
        }
    }
    End();
    m_pDevice->SetRenderState(D3DRS_ZENABLE, TRUE);
    CopyForReading();
}

float ldxRenderTexture::GetObjectDrift(const lgObject& rGraphObject, const P3d& rDirection) const
{
    const ldxObject& rObject = static_cast<const ldxObject&>(rGraphObject);
    if (&rGraphObject != m_pDrawnObject || m_pTexture == nullptr ||
        rObject.GetBatchCount() != m_asDrawnPlaces.GetSize())
        return std::numeric_limits<float>::infinity();
    lgMatrix mView, mViewProjection;
    Frame(rObject, rDirection, mView, mViewProjection);
    // Each batch's points lie within its atomic's sphere: the sphere's centre moves by the
    // change of the placement applied to it, any other point by at most that plus the radius
    // times the change of the placement's axes.
    float fDrift = 0.0f;
    for (uint32_t b = 0; b < rObject.GetBatchCount(); ++b)
    {
        const sPlace sNow = Place(rObject, b, mViewProjection);
        const sPlace& rThen = m_asDrawnPlaces[b];
        const lgObjectAtomic* pAtomic = rObject.GetBatch(b)->GetAtomic();
        const P3d s = pAtomic != nullptr ? pAtomic->m_vSphereCentre : P3d(0, 0, 0);
        const float fRadius = pAtomic != nullptr ? pAtomic->m_fSphereRadius : 0.0f;
        float dX[4], dY[4];
        for (uint32_t i = 0; i < 4; ++i)
        {
            dX[i] = sNow.m_aX[i] - rThen.m_aX[i];
            dY[i] = sNow.m_aY[i] - rThen.m_aY[i];
        }
        const float fX = std::fabs(s.x * dX[0] + s.y * dX[1] + s.z * dX[2] + dX[3]) +
                         fRadius * std::sqrt(dX[0] * dX[0] + dX[1] * dX[1] + dX[2] * dX[2]);
        const float fY = std::fabs(s.x * dY[0] + s.y * dY[1] + s.z * dY[2] + dY[3]) +
                         fRadius * std::sqrt(dY[0] * dY[0] + dY[1] * dY[1] + dY[2] * dY[2]);
        fDrift = std::fmax(fDrift, std::sqrt(fX * fX + fY * fY));
    }
    // The target spans 2 units of the projection across its side.
    return fDrift * 0.5f * static_cast<float>(m_uWidth);
}

void ldxRenderTexture::RenderPostEffect(const lgRenderTexture& rGraphSource, uint32_t uMode)
{
    const ldxRenderTexture& rSource = static_cast<const ldxRenderTexture&>(rGraphSource);
    LC_ASSERT(m_pQuad, "Can't render post effect : E_RT_PARAM_POSTEFFECT was not set at init");
    LC_ASSERT_AS(&rSource != this, "_pSrcTexture != this");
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
    ldxShaderPostEffect::sParams sParams = {uMode, rSource.GetTexture(),
                                            m_uKernelSide != 0 ? m_uKernelSide : m_uWidth,
                                            m_uKernelSide != 0 ? m_uKernelSide : m_uHeight};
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
    CopyForReading();
}
