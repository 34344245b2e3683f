/*
 * Draws world-space triangles from a vertex array kept in memory. SetVertexCount sizes the array,
 * SetVertex fills it and marks it dirty, and the two texture entry points resolve their Direct3D
 * texture and end in Render, which calls Upload before it draws. Two flags steer Upload: one asks
 * for a new buffer, after growth or a release, the other for a fresh copy of the vertices. Drawing
 * needs the shader manager of the global device.
 */
#include "ldximmediate3d.h"

#include <algorithm>
#include <cstring>

#include "d3d9.h"
#include "d3dx9.h"
#include "lcglobals.h"
#include "ldxdeviceresourcemanager.h"
#include "ldxdevice.h"
#include "ldxrendertexture.h"
#include "ldxshader.h"
#include "ldxshadermanager.h"
#include "ldxtexture.h"
#include "p3d.h"

namespace
{
constexpr UINT k_STRIDE = sizeof(sImmediateVertex);
}

ldxImmediate3D::ldxImmediate3D(IDirect3DDevice9* pDevice) : m_pDevice(pDevice) {}

ldxImmediate3D::~ldxImmediate3D()
{
    if (g_pDevResourceManager != nullptr)
        g_pDevResourceManager->Forget(this);
    ReleaseBuffer();
    m_aVertices.FreeAll();
}

// Vertex buffers of the default pool have to be released before a Direct3D 9 device reset can
// succeed; the vertices in memory are kept.
void ldxImmediate3D::ReleaseBuffer()
{
    if (m_pBuffer != nullptr)
        m_pBuffer->Release();
    m_pBuffer = nullptr;
    // A device reset takes the buffer: the next upload makes it again, and vertices may be set
    // before that upload.
    m_bRecreateVB = true;
}

// The count only grows: after 600, a request for 100 keeps 600. Zero becomes 1 and larger requests
// are cut to k_MAX_VERTICES, still with true as the result.
bool ldxImmediate3D::SetVertexCount(uint32_t uCount)
{
    uCount = std::clamp<uint32_t>(uCount, 1, k_MAX_VERTICES);
    if (m_uVertexCount >= uCount)
        return true;
    m_aVertices.EnsureIndex(uCount - 1);
    m_uVertexCount = uCount;
    m_bRecreateVB = true;
    return true;
}

void ldxImmediate3D::SetVertex(uint32_t uIndex, const P3d& rPosition, float fU, float fV,
                               int32_t iRed, int32_t iGreen, int32_t iBlue, int32_t iAlpha)
{
    LC_ASSERT(m_pBuffer != nullptr || m_bRecreateVB, "m_pVertexBuffer || m_bRecreateVB");
    if (uIndex >= m_uVertexCount)
        return;
    // Components are masked, not clamped: 255 stays 255, but 256 becomes 0.
    const uint32_t uColor = (uint32_t)(iAlpha & 0xFF) << 24 | (uint32_t)(iRed & 0xFF) << 16 |
                            (uint32_t)(iGreen & 0xFF) << 8 | (uint32_t)(iBlue & 0xFF);
    m_aVertices[uIndex] = sImmediateVertex{rPosition.x, rPosition.y, rPosition.z, uColor, fU, fV};
    m_bDirty = true;
}

bool ldxImmediate3D::Upload(uint32_t uVertices)
{
    if (m_bRecreateVB || m_pBuffer == nullptr)
    {
        ReleaseBuffer();
        // Sized for the whole array and not for uVertices: 600 vertices take 600 * 24 = 14400
        // bytes, even if fewer are drawn.
        const uint32_t uSize = std::min(m_uVertexCount, k_MAX_VERTICES) * k_STRIDE;
        if (uSize == 0 ||
            FAILED(m_pDevice->CreateVertexBuffer(uSize, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                                 k_FVF, D3DPOOL_DEFAULT, &m_pBuffer, nullptr)))
            return false;
        m_bRecreateVB = false;
        m_bDirty = true;
    }
    if (!m_bDirty)
        return true;
    void* pData = nullptr;
    // A discard lock hands out memory with undefined content, so the copy starts at vertex 0. On
    // failure the dirty flag stays set and the next call tries again.
    if (m_pBuffer->Lock(0, 0, &pData, D3DLOCK_DISCARD) != D3D_OK)
    {
        LC_ERROR("Can't lock VB");
        return false;
    }
    const uint32_t uCopy = std::min({uVertices, m_uVertexCount, k_MAX_VERTICES});
    std::memcpy(pData, m_aVertices.GetData(), uCopy * k_STRIDE);
    if (FAILED(m_pBuffer->Unlock()))
    {
        LC_ERROR("Can't Unlock VB");
        return false;
    }
    m_bDirty = false;
    ++m_uUploads;
    return true;
}

// pTexture must be an ldxRenderTexture, as the cast isn't checked; null draws untextured.
void ldxImmediate3D::RenderWithRenderTexture(uint32_t uVertices, const lgRenderTexture* pTexture,
                                             uint32_t, uint32_t uBlend)
{
    const ldxRenderTexture* pD3d = static_cast<const ldxRenderTexture*>(pTexture);
    Render(uVertices, pD3d != nullptr ? pD3d->GetReadTexture() : nullptr, uBlend);
}

void ldxImmediate3D::RenderWithTexture(uint32_t uVertices, const lgTexture* pTexture, uint32_t,
                                       uint32_t uBlend)
{
    const ldxTexture* pD3d = static_cast<const ldxTexture*>(pTexture);
    Render(uVertices, pD3d != nullptr ? pD3d->GetD3dTexture() : nullptr, uBlend);
}

void ldxImmediate3D::Render(uint32_t uVertices, IDirect3DBaseTexture9* pTexture, uint32_t uBlend)
{
    ldxDevice* pDevice = static_cast<ldxDevice*>(g_pDevice);
    ldxShaderManager* pShaders = pDevice != nullptr ? pDevice->GetShaderManager() : nullptr;
    if (pShaders == nullptr)
    {
        LC_REPORT(E_ERRORCHANNEL_DISPLAY, 0, "Immediate3D render fixed pipeline not done");
        return;
    }
    LC_ASSERT(uVertices > 2, "_NbVerticesToUse>2");
    if (!Upload(uVertices))
        return;
    // Leftover vertices are dropped: 7 vertices make 2 triangles.
    const uint32_t uPrimitives = uVertices / m_uVerticesPerPrimitive;
    ldxShader* pShader = pShaders->GetShader(E_SHADER_IMMEDIATE3D);
    ID3DXEffect* pEffect = pShader != nullptr ? pShader->GetEffect() : nullptr;
    if (pEffect != nullptr)
        pEffect->SetTexture(pEffect->GetParameterByName(nullptr, "g_Texture"), pTexture);
    const ldxRenderView& rView = pDevice->GetView(pDevice->GetCurrentView());
    pShaders->SetMatrices(E_SHADER_IMMEDIATE3D, lgMatrix(), rView.GetView(),
                          rView.GetViewProjection());
    m_pDevice->SetFVF(k_FVF);
    m_pDevice->SetStreamSource(0, m_pBuffer, 0, k_STRIDE);
    // With a texture and blend mode 0 the key is 0x80000001; without a texture and with mode 1 it
    // is 0.
    const uint32_t uKey = (pTexture != nullptr ? 1u : 0u) | (uBlend != 1 ? 0x80000000u : 0u);
    pShaders->SetTechnique(E_SHADER_IMMEDIATE3D, uKey);
    // Texture, matrices and technique are set before Begin, since effect parameters changed inside
    // a pass need CommitChanges to take effect.
    const uint32_t uPasses = pShaders->Begin(E_SHADER_IMMEDIATE3D);
    for (uint32_t uPass = 0; pEffect != nullptr && uPass < uPasses; ++uPass)
    {
        pEffect->BeginPass(uPass);
        m_pDevice->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(m_uPrimitiveType), 0, uPrimitives);
        pEffect->EndPass();
    }
    pShaders->End(E_SHADER_IMMEDIATE3D);
}
