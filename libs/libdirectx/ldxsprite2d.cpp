/*
 * Collects textured screen rectangles and draws them from one of two dynamic vertex buffers. Draw
 * turns a rectangle into six vertices in the batch of its layer and texture. Flush copies the
 * batches one after another into the current buffer, and DrawBatches walks them in that same
 * order, so a running sum finds each batch's first vertex. CreateBuffers has to succeed before
 * Flush can draw, and the sprite count is held against the capacity those buffers were sized for.
 */
#include "ldxsprite2d.h"

#include <cstring>

#include "d3d9.h"
#include "d3dx9.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "ldxdevice.h"
#include "ldxshader.h"
#include "ldxshadermanager.h"

namespace
{
constexpr UINT k_STRIDE = sizeof(sSpriteVertex);

sSpriteVertex Vertex(float x, float y, uint32_t uColor, float u, float v)
{
    // The position is already in screen space, so depth 0 and rhw 1 are fixed.
    return sSpriteVertex{x, y, 0.0f, 1.0f, uColor, u, v};
}
} // namespace

ldxSprite2D::ldxSprite2D(IDirect3DDevice9* pDevice) : m_pDevice(pDevice) {}

ldxSprite2D::~ldxSprite2D()
{
    ReleaseBuffers();
    DestroyBatches();
    m_apBatches.FreeAll();
}

void ldxSprite2D::ReleaseBuffers()
{
    for (IDirect3DVertexBuffer9*& rBuffer : m_apBuffers)
    {
        if (rBuffer != nullptr)
            rBuffer->Release();
        // The loop variable is a reference, so this clears the member itself; a second release
        // then does nothing and Flush sees that there is no buffer.
        rBuffer = nullptr;
    }
}

void ldxSprite2D::DestroyBatches()
{
    for (uint32_t i = 0; i < m_apBatches.GetSize(); ++i)
    {
        m_apBatches[i]->m_aVertices.FreeAll();
        LC_DELETE(m_apBatches[i]);
    }
    m_apBatches.RemoveAll();
}

long ldxSprite2D::CreateBuffers()
{
    ReleaseBuffers();
    HRESULT hr = D3D_OK;
    for (IDirect3DVertexBuffer9*& rBuffer : m_apBuffers)
    {
        // Six vertices of 28 bytes a sprite: 900 sprites take 151200 bytes. Buffers in the default
        // pool have to be released before the device can be reset.
        hr = m_pDevice->CreateVertexBuffer(m_uCapacity * 6 * k_STRIDE,
                                           D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, k_FVF,
                                           D3DPOOL_DEFAULT, &rBuffer, nullptr);
        if (FAILED(hr))
            return hr;
    }
    // Reached only when both buffers exist; a failed creation leaves the queue and the count as
    // they were.
    DestroyBatches();
    m_uCount = 0;
    return hr;
}

ldxSprite2D::sBatch* ldxSprite2D::FindBatch(IDirect3DTexture9* pTexture, int32_t iLayer,
                                            IDirect3DTexture9* pBeneath)
{
    // The end of the list, unless a batch of pBeneath is met below.
    uint32_t uPlace = m_apBatches.GetSize();
    for (uint32_t i = 0; i < m_apBatches.GetSize(); ++i)
    {
        if (m_apBatches[i]->m_iLayer != iLayer)
            continue;
        if (m_apBatches[i]->m_pTexture == pTexture)
            return m_apBatches[i];
        // Keeps the first match but searches on, because an existing batch of pTexture wins and is
        // never moved.
        if (pBeneath != nullptr && m_apBatches[i]->m_pTexture == pBeneath && uPlace > i)
            uPlace = i;
    }
    sBatch* pBatch = LC_NEW(sBatch)();
    pBatch->m_iLayer = iLayer;
    pBatch->m_pTexture = pTexture;
    pBatch->m_aVertices.Reserve(k_BATCH_RESERVE);
    // Adding first makes room for the shift. With X, Y, Z and place 1, Z and then Y move up one
    // and the new batch goes to 1, giving X, new, Y, Z.
    m_apBatches.Add(pBatch);
    for (uint32_t i = m_apBatches.GetSize() - 1; i > uPlace; --i)
        m_apBatches[i] = m_apBatches[i - 1];
    m_apBatches[uPlace] = pBatch;
    return pBatch;
}

long ldxSprite2D::Draw(IDirect3DTexture9* pTexture, const int32_t* pSourceRect, uint32_t uColor,
                       int32_t iLayer, IDirect3DTexture9* pBeneath)
{
    // Sprite 901 raises the capacity from 900 to 1044. CreateBuffers empties the queue and zeroes
    // the count, so the sprite being queued becomes number 1.
    if (++m_uCount > m_uCapacity)
    {
        LC_REPORT(E_ERRORCHANNEL_DISPLAY, 0, "sprite %d", static_cast<int32_t>(m_uCount));
        m_uCapacity += k_CAPACITY_STEP;
        const HRESULT hr = CreateBuffers();
        if (FAILED(hr))
            return hr;
        m_uCount = 1;
    }
    sBatch* pBatch = FindBatch(pTexture, iLayer, pBeneath);
    D3DSURFACE_DESC sDesc;
    const HRESULT hr = pTexture != nullptr ? pTexture->GetLevelDesc(0, &sDesc) : D3DERR_INVALIDCALL;
    if (FAILED(hr))
        return 0;
    const float fW = static_cast<float>(sDesc.Width);
    const float fH = static_cast<float>(sDesc.Height);
    float ul = 0.0f, vt = 0.0f, ur = 1.0f, vb = 1.0f, w = fW, h = fH;
    if (pSourceRect != nullptr)
    {
        // Texels to texture coordinates: 32, 0, 64, 32 in a 128 x 64 texture gives u 0.25 to 0.5,
        // v 0 to 0.5 and a size of 32 x 32.
        ul = static_cast<float>(pSourceRect[0]) / fW;
        vt = static_cast<float>(pSourceRect[1]) / fH;
        ur = static_cast<float>(pSourceRect[2]) / fW;
        vb = static_cast<float>(pSourceRect[3]) / fH;
        w = static_cast<float>(pSourceRect[2] - pSourceRect[0]);
        h = static_cast<float>(pSourceRect[3] - pSourceRect[1]);
    }
    // Just the two diagonal scales and the translation row are read, so a rotation in the
    // transform has no effect.
    if (m_mTransform(0, 0) != 1.0f)
        w *= m_mTransform(0, 0);
    if (m_mTransform(1, 1) != 1.0f)
        h *= m_mTransform(1, 1);
    // Half a pixel back, so that texels fall on pixel centres.
    const float fLeft = m_mTransform(3, 0) - 0.5f;
    const float fTop = m_mTransform(3, 1) - 0.5f;
    // With translation 10 and width 32 the sprite spans 9.5 to 41.5.
    const float fRight = m_mTransform(3, 0) + w - 0.5f;
    const float fBottom = m_mTransform(3, 1) + h - 0.5f;
    lcArray<sSpriteVertex>& r = pBatch->m_aVertices;
    // Two triangles that share the diagonal from left top to right bottom, both wound the same
    // way.
    r.Add(Vertex(fLeft, fTop, uColor, ul, vt));
    r.Add(Vertex(fLeft, fBottom, uColor, ul, vb));
    r.Add(Vertex(fRight, fBottom, uColor, ur, vb));
    r.Add(Vertex(fRight, fBottom, uColor, ur, vb));
    r.Add(Vertex(fRight, fTop, uColor, ur, vt));
    r.Add(Vertex(fLeft, fTop, uColor, ul, vt));
    return hr;
}

long ldxSprite2D::Flush()
{
    if (m_apBatches.GetSize() == 0)
        return 0;
    IDirect3DVertexBuffer9* pBuffer = m_apBuffers[m_uCurrentBuffer];
    void* pData = nullptr;
    if (pBuffer == nullptr || FAILED(pBuffer->Lock(0, 0, &pData, 0)))
        return 0;
    uint8_t* pWrite = static_cast<uint8_t*>(pData);
    const uint32_t uMaxBytes = m_uCapacity * 6 * k_STRIDE;
    uint32_t uBytes = 0;
    for (uint32_t i = 0; i < m_apBatches.GetSize(); ++i)
    {
        const lcArray<sSpriteVertex>& r = m_apBatches[i]->m_aVertices;
        const uint32_t uSize = r.GetSize() * k_STRIDE;
        // The capacity rule of Draw keeps the queue within the buffer; never write past it.
        if (uBytes + uSize > uMaxBytes)
            break;
        if (uSize > 0)
            std::memcpy(pWrite + uBytes, r.GetData(), uSize);
        uBytes += uSize;
    }
    const HRESULT hr = pBuffer->Unlock();
    if (FAILED(hr))
        return 0;
    m_pDevice->SetFVF(k_FVF);
    m_pDevice->SetStreamSource(0, pBuffer, 0, k_STRIDE);
    DrawBatches(uBytes / k_STRIDE);
    // After the draw, which still reads the batches' textures and vertex counts.
    DestroyBatches();
    // Unbinds the buffer, so that the device no longer holds a reference to it.
    m_pDevice->SetStreamSource(0, nullptr, 0, 0);
    m_uCount = 0;
    return hr;
}

void ldxSprite2D::DrawBatches(uint32_t uWritten)
{
    ldxShaderManager* pShaders =
        g_pDevice != nullptr ? static_cast<ldxDevice*>(g_pDevice)->GetShaderManager() : nullptr;
    ldxShader* pShader = pShaders != nullptr ? pShaders->GetShader(E_SHADER_IMMEDIATE3D) : nullptr;
    // Without the effect nothing is drawn, yet Flush still empties the queue afterwards.
    if (pShader == nullptr || pShader->GetEffect() == nullptr)
        return;
    ID3DXEffect* pEffect = pShader->GetEffect();
    pShaders->SetTechnique(E_SHADER_IMMEDIATE3D, k_TECHNIQUE_SPRITE);
    const uint32_t uPasses = pShaders->Begin(E_SHADER_IMMEDIATE3D);
    LC_ASSERT(uPasses == 1, "uNumPasses == 1");
    if (uPasses >= 1)
    {
        pEffect->BeginPass(0);
        const D3DXHANDLE hTexture = pEffect->GetParameterByName(nullptr, "g_Texture");
        uint32_t uFirst = 0;
        for (uint32_t i = 0; i < m_apBatches.GetSize(); ++i)
        {
            const uint32_t uVertices = m_apBatches[i]->m_aVertices.GetSize();
            // Stops at the same batch as the copy in Flush did.
            if (uFirst + uVertices > uWritten)
                break;
            pEffect->SetTexture(hTexture, m_apBatches[i]->m_pTexture);
            // The texture changes inside an open pass, so it reaches the device only through this
            // call.
            pEffect->CommitChanges();
            // Six vertices make two triangles: 12 vertices are 4 primitives.
            m_pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, uFirst, uVertices / 6 * 2);
            uFirst += uVertices;
        }
        pEffect->EndPass();
    }
    pShaders->End(E_SHADER_IMMEDIATE3D);
}
