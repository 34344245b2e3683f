/*
 * Draws an object's silhouette as seen from a light, and blurs such pictures, by one of two
 * routes. The processor route fills a byte-per-pixel coverage array and turns it into a plain
 * texture when a reader first asks for it; the device route draws into a Direct3D 9 render target
 * between Begin and End and may then copy it back. Both routes share one framing of the object's
 * bounding sphere, so either can be measured later by GetObjectDrift against the placements
 * remembered at drawing time. A new drawing first drops whatever readers were given before. Init
 * must succeed before anything is drawn, and Release must come before another Init.
 */
#include "ldxrendertexture.h"

#include <algorithm>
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
// Bit 30, which the technique bases in use (1 and 0x41) do not reach, so adding it never carries
// into the base.
constexpr uint32_t k_KEY_POST_BLUR = 0x40000000; // added to the base in blur mode
// XYZRHW positions are already in pixels: Direct3D applies no world, view or projection matrix to
// them.
constexpr DWORD k_QUAD_FVF = D3DFVF_XYZRHW | D3DFVF_TEX1;

struct sQuadVertex
{
    // The order is fixed by k_QUAD_FVF: position, reciprocal w, then one pair of texture
    // coordinates.
    float x, y, z, rhw, u, v;
};
// Six floats without padding. The size is also the stride given to SetStreamSource, so a changed
// field would shift each vertex after the first.
static_assert(sizeof(sQuadVertex) == 24);

// Copies the sixteen floats as they lie, which relies on both matrix types storing them in the
// same order.
lgMatrix FromD3dx(const D3DXMATRIX& m)
{
    lgMatrix r;
    std::memcpy(r.GetData(), &m, sizeof(float) * 16);
    return r;
}

// A point of the processor's picture, in pixels from its top left corner.
struct sPixelPoint
{
    double x, y;
};

// Pixels whose centre lies within the triangle (either winding) are covered. Corners are held to
// 1/256 of a pixel, as a software rasteriser holds them.
void FillTriangle(uint8_t* pCoverage, uint32_t uWidth, uint32_t uHeight, sPixelPoint a,
                  sPixelPoint b, sPixelPoint c)
{
    // The corners are copies, so the caller's points, which neighbouring triangles reuse, stay
    // unrounded. For example 10.3 becomes 2637 / 256 = 10.30078125.
    for (sPixelPoint* p : {&a, &b, &c})
    {
        p->x = std::round(p->x * 256.0) / 256.0;
        p->y = std::round(p->y * 256.0) / 256.0;
    }
    // Twice the signed area, its sign telling the winding. A corner that is not a number makes the
    // area one too, and the negated test below then drops the triangle; DrawSilhouette counts on
    // this for points behind the eye.
    const double fArea = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (!(std::fabs(fArea) > 0.0)) // flat, or not a number
        return;
    // With a positive area the inside is where all three edge values are at least 0, so one test
    // serves both windings.
    if (fArea < 0.0)
        std::swap(b, c);
    const double fMinX = std::min({a.x, b.x, c.x}), fMaxX = std::max({a.x, b.x, c.x});
    const double fMinY = std::min({a.y, b.y, c.y}), fMaxY = std::max({a.y, b.y, c.y});
    // Pixel i has its centre at i + 0.5.
    const double fX0 = std::max(0.0, std::ceil(fMinX - 0.5));
    // First and last pixel whose centre can be inside, held to the picture. A triangle from x =
    // 2.2 to 5.9 gives ceil(1.7) = 2 and floor(5.4) = 5, whose centres are 2.5 and 5.5.
    const double fX1 = std::min(static_cast<double>(uWidth) - 1.0, std::floor(fMaxX - 0.5));
    const double fY0 = std::max(0.0, std::ceil(fMinY - 0.5));
    const double fY1 = std::min(static_cast<double>(uHeight) - 1.0, std::floor(fMaxY - 0.5));
    // Empty when the triangle is off the picture or slips between pixel centres. Past this point
    // the bounds lie within the picture, so the conversions to integers and the writes stay in
    // range.
    if (!(fX0 <= fX1 && fY0 <= fY1))
        return;
    const sPixelPoint aFrom[3] = {a, b, c}, aTo[3] = {b, c, a};
    // Each edge's side of a pixel centre (x + 0.5, y + 0.5) is e + s x, inside where all three
    // are at least 0; where it crosses a row moves by a constant step from row to row.
    double aDX[3], aDY[3], aSlope[3];
    for (int i = 0; i < 3; ++i)
    {
        aDX[i] = aTo[i].x - aFrom[i].x;
        aDY[i] = aTo[i].y - aFrom[i].y;
        // A horizontal edge crosses no row at a single place; its 0 here has no effect, because
        // its aS is 0 too and the row loop handles that case apart.
        aSlope[i] = aDY[i] != 0.0 ? aDX[i] / aDY[i] : 0.0;
    }
    for (int32_t y = static_cast<int32_t>(fY0); y <= static_cast<int32_t>(fY1); ++y)
    {
        const double fY = y + 0.5;
        // The covered pixels of the row are one run, bounded where the edges cross it.
        double aE[3], aS[3];
        double fLeft = fX0, fRight = fX1;
        for (int i = 0; i < 3; ++i)
        {
            // The edge's cross product at the centre (x + 0.5, fY), split into a part constant
            // along the row and a factor of x, so that testing a pixel takes one multiplication
            // and one addition.
            aE[i] = aDX[i] * (fY - aFrom[i].y) + aDY[i] * (aFrom[i].x - 0.5);
            aS[i] = -aDY[i];
            // The pixel index at which the edge's value is zero on this row; the - 0.5 turns a
            // position into an index of pixel centres.
            const double fCross = aFrom[i].x - 0.5 + aSlope[i] * (fY - aFrom[i].y);
            // A value that grows with x has its inside to the right, so the edge bounds the run on
            // the left; one that falls bounds it on the right. A horizontal edge with the row on
            // its outer side empties the run.
            if (aS[i] > 0.0)
                fLeft = std::max(fLeft, std::floor(fCross));
            else if (aS[i] < 0.0)
                fRight = std::min(fRight, std::ceil(fCross));
            else if (aE[i] < 0.0)
                fRight = fLeft - 1.0;
        }
        // A nearly horizontal edge can cross the row far beyond the picture. Pulling the bounds
        // back to one pixel past the range keeps them convertible to int32_t, while an empty run
        // remains empty.
        fLeft = std::min(fLeft, fX1 + 1.0);
        fRight = std::max(fRight, fX0 - 1.0);
        auto Inside = [&](int32_t x) {
            return aE[0] + aS[0] * x >= 0.0 && aE[1] + aS[1] * x >= 0.0 && aE[2] + aS[2] * x >= 0.0;
        };
        // The bounds were widened by up to a pixel: the edges' own test settles them.
        int32_t iLeft = static_cast<int32_t>(fLeft), iRight = static_cast<int32_t>(fRight);
        // Both ends step inwards until the exact test accepts a pixel. If none is accepted the
        // ends pass each other and nothing is written.
        while (iLeft <= iRight && !Inside(iLeft))
            ++iLeft;
        while (iRight >= iLeft && !Inside(iRight))
            --iRight;
        // Covered pixels are set, not added to, so a centre lying on an edge shared by two
        // triangles, or under several layers of the object, still ends at 0xFF.
        if (iLeft <= iRight)
            std::memset(pCoverage + static_cast<size_t>(y) * uWidth + iLeft, 0xFF,
                        static_cast<size_t>(iRight - iLeft + 1));
    }
}

// Where a linear, clamped sampler reads along one axis of a picture of uSide texels at the
// coordinate t (0 to 1 across it): the two texels and the weight of the second.
struct sAxisRead
{
    // Both indices are the same texel at a border, where the weight then makes no difference.
    uint32_t m_uFirst, m_uSecond;
    float m_fSecond;
};
sAxisRead ReadAlong(uint32_t uSide, float t)
{
    // Texel i has its centre at (i + 0.5) / uSide. With 4 texels, t = 0.5 gives f = 1.5: texels 1
    // and 2, half of each. At t = 0, f = -0.5 gives -1 and 0, both clamped to texel 0.
    float f = t * static_cast<float>(uSide) - 0.5f;
    // Clamped so that a coordinate that is not a number reads an edge too.
    if (!(f >= -1.0f))
        f = -1.0f;
    else if (!(f <= static_cast<float>(uSide)))
        f = static_cast<float>(uSide);
    const float fFloor = std::floor(f);
    // f was held to -1..uSide above, so the conversion cannot overflow; the clamps below then
    // bring both neighbours into the picture.
    const int32_t iMax = static_cast<int32_t>(uSide) - 1, i = static_cast<int32_t>(fFloor);
    return {static_cast<uint32_t>(std::clamp(i, 0, iMax)),
            static_cast<uint32_t>(std::clamp(i + 1, 0, iMax)), f - fFloor};
}

// A plain texture (managed, never a target) of four-byte texels from rows top first; null when
// it cannot be made.
IDirect3DTexture9* MakePlainTexture(IDirect3DDevice9* pDevice, uint32_t uWidth, uint32_t uHeight,
                                    D3DFORMAT eFormat, const void* pRows, size_t uPitch)
{
    // The caller owns the reference returned. Managed textures survive a device reset, unlike the
    // render target they are copied from.
    IDirect3DTexture9* pTexture = nullptr;
    D3DLOCKED_RECT sTo;
    if (FAILED(pDevice->CreateTexture(uWidth, uHeight, 1, 0, eFormat, D3DPOOL_MANAGED, &pTexture,
                                      nullptr)) ||
        pTexture == nullptr)
        return nullptr;
    if (FAILED(pTexture->LockRect(0, &sTo, nullptr, 0)))
    {
        pTexture->Release();
        return nullptr;
    }
    // Row by row, since the pitch the driver chose for the locked texture may differ from that of
    // the source rows.
    for (uint32_t y = 0; y < uHeight; ++y)
        std::memcpy(static_cast<uint8_t*>(sTo.pBits) + size_t(y) * sTo.Pitch,
                    static_cast<const uint8_t*>(pRows) + size_t(y) * uPitch, size_t(uWidth) * 4);
    pTexture->UnlockRect(0);
    return pTexture;
}
} // namespace

ldxRenderTexture::ldxRenderTexture(IDirect3DDevice9* pDevice, ldxShaderManager* pShaders)
    : m_pDevice(pDevice), m_pShaders(pShaders)
{
}

// Must not run between Begin and End: the surfaces saved there are given back by End, not by
// Release. The manager may already be gone, hence the test before it is told.
ldxRenderTexture::~ldxRenderTexture()
{
    LC_ASSERT_AS(!m_pOldRenderTarget, "!m_pOldRenderTarget");
    if (g_pDevResourceManager != nullptr)
        g_pDevResourceManager->Forget(this);
    Release();
}

// Fails without changing anything if a texture already exists or there is no device. Silhouettes
// and blurs need the texture even when the processor draws them, because DrawsOnProcessor tests
// for it.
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
    // Counted before the texture is created, so an Init that fails later raises it as well.
    ++m_uGeneration;
    // A new texture holds no silhouette: GetObjectDrift answers infinity until the next one is
    // remembered.
    m_pDrawnObject = nullptr;
    const D3DFORMAT eFormat = (uFlags & E_RT_PARAM_FLOAT) ? D3DFMT_R32F : D3DFMT_A8R8G8B8;
    // Direct3D 9 allows render targets only in the default pool, and those must be released before
    // the device can be reset.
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
        // The depth format follows the surface now bound, with D24S8 kept when there is none. The
        // getter adds a reference, given back below.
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
            // Nulled first so that Release skips it; Release then frees the texture made above,
            // and a failed Init leaves nothing half built.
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
    // Strip order: bottom left, bottom right, top left, top right. Direct3D 9 puts pixel centres
    // at whole coordinates, so the half pixel shift makes texel and pixel centres meet. At width
    // 128 the quad runs from -0.5 to 127.5, and pixel 0 reads u = 0.5 / 128, the centre of the
    // first of 128 texels.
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

// May be called repeatedly, as each pointer is nulled after its release. Size and flags are kept.
// What Begin saved is left alone, so a drawing must be closed with End first.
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
    // An empty picture also makes DrawBlur refuse this texture as a source.
    m_auCoverage.clear();
    m_bOnProcessor = false;
    m_bPictureToUpload = false;
}

void ldxRenderTexture::Begin()
{
    LC_ASSERT_AS(!m_pOldRenderTarget, "!m_pOldRenderTarget");
    if (m_pOldRenderTarget != nullptr || m_pTexture == nullptr)
        return;
    // From now on the target holds the last drawing.
    ForgetReadTexture();
    m_bOnProcessor = false;
    // Both getters add a reference, held until End. With no depth surface bound the second leaves
    // its pointer null, and End restores just that.
    m_pDevice->GetRenderTarget(0, &m_pOldRenderTarget);
    m_pDevice->GetDepthStencilSurface(&m_pOldDepthStencil);
    IDirect3DSurface9* pSurface = nullptr;
    m_pTexture->GetSurfaceLevel(0, &pSurface);
    m_pDevice->SetRenderTarget(0, pSurface);
    // The device holds its own reference to a bound target, so the one from GetSurfaceLevel can go
    // at once.
    pSurface->Release();
    // Null without E_RT_PARAM_DEPTH, which unbinds the former depth surface; one smaller than the
    // new target would not be valid with it.
    m_pDevice->SetDepthStencilSurface(m_pDepth);
}

void ldxRenderTexture::End()
{
    LC_ASSERT_AS(m_pOldRenderTarget != nullptr, "m_pOldRenderTarget");
    if (m_pOldRenderTarget == nullptr)
        return;
    // Setting render target 0 also resets the viewport to that whole target, here as in Begin, so
    // a caller with a viewport of its own has to set it again.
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
    // Clears colour alone, since a depth surface may not be bound; the depth and stencil values
    // passed are ignored.
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, uColor, 1.0f, 0);
}

void ldxRenderTexture::CopyForReading()
{
    // Done before anything can fail, so on each early return readers get the target itself and not
    // an outdated copy.
    ForgetReadTexture();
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
    // Both formats a render texture takes are four bytes a texel.
    m_pReadCopy = MakePlainTexture(m_pDevice, sDesc.Width, sDesc.Height, sDesc.Format, sFrom.pBits,
                                   static_cast<size_t>(sFrom.Pitch));
    pSurface->UnlockRect();
    pSurface->Release();
}

void ldxRenderTexture::ForgetReadTexture()
{
    if (m_pReadCopy != nullptr)
        m_pReadCopy->Release();
    m_pReadCopy = nullptr;
    // Also cancels a picture not yet uploaded, which would otherwise be turned into a texture
    // after a newer drawing replaced it.
    m_bPictureToUpload = false;
}

// Makes the texture on first request, so a picture nobody reads costs no upload. No reference is
// added for the caller: the pointer holds until the next drawing or Release.
IDirect3DTexture9* ldxRenderTexture::GetReadTexture() const
{
    if (m_bPictureToUpload && m_pDevice != nullptr &&
        m_auCoverage.size() == size_t(m_uWidth) * m_uHeight)
    {
        // The processor's pictures are black: their coverage is their alpha.
        std::vector<uint32_t> aTexels(m_auCoverage.size());
        // Alpha is the top byte of an A8R8G8B8 texel: coverage 0xFF becomes 0xFF000000, opaque
        // black, and 0x40 becomes 0x40000000.
        for (size_t i = 0; i < aTexels.size(); ++i)
            aTexels[i] = static_cast<uint32_t>(m_auCoverage[i]) << 24;
        // No earlier reference is lost here, because the flag is raised only after
        // ForgetReadTexture has emptied m_pReadCopy.
        m_pReadCopy = MakePlainTexture(m_pDevice, m_uWidth, m_uHeight, D3DFMT_A8R8G8B8,
                                       aTexels.data(), size_t(m_uWidth) * 4);
    }
    // Once: a texture that cannot be made is not asked for again at every frame.
    m_bPictureToUpload = false;
    return m_pReadCopy != nullptr ? m_pReadCopy : m_pTexture;
}

// Projects each batch's vertices to pixels, then fills the triangles of its subsets into one
// shared coverage array. Batches whose mesh, position element or locks are not available are left
// out and the rest still drawn.
void ldxRenderTexture::DrawSilhouette(const ldxObject& rObject, const lgMatrix& rViewProjection)
{
    ForgetReadTexture();
    m_auCoverage.assign(size_t(m_uWidth) * m_uHeight, 0);
    std::vector<sPixelPoint> aPoints;
    const double fHalfWidth = 0.5 * m_uWidth, fHalfHeight = 0.5 * m_uHeight;
    for (uint32_t b = 0; b < rObject.GetBatchCount(); ++b)
    {
        const ldxBatch* pBatch = rObject.GetBatch(b);
        ID3DXMesh* pMesh = pBatch != nullptr ? pBatch->GetMesh() : nullptr;
        D3DVERTEXELEMENT9 aDeclaration[MAX_FVF_DECL_SIZE];
        if (pMesh == nullptr || FAILED(pMesh->GetDeclaration(aDeclaration)))
            continue;
        int32_t iPosition = -1;
        // A declaration ends with an element whose stream is 0xFF.
        for (uint32_t i = 0; i < MAX_FVF_DECL_SIZE && aDeclaration[i].Stream != 0xFF; ++i)
        {
            const D3DVERTEXELEMENT9& r = aDeclaration[i];
            if (r.Stream == 0 && r.Usage == D3DDECLUSAGE_POSITION && r.UsageIndex == 0 &&
                (r.Type == D3DDECLTYPE_FLOAT3 || r.Type == D3DDECLTYPE_FLOAT4))
                iPosition = r.Offset;
        }
        const uint32_t uStride = pMesh->GetNumBytesPerVertex();
        // Three floats, 12 bytes, are read at the position's offset, so they must fit within one
        // vertex.
        if (iPosition < 0 || uStride < static_cast<uint32_t>(iPosition) + 12)
            continue;
        void* pVertices = nullptr;
        void* pIndices = nullptr;
        DWORD* pAttributes = nullptr;
        // Each lock's result is kept apart, so that the ones that succeeded are undone below even
        // when another failed.
        const bool bVertices = SUCCEEDED(pMesh->LockVertexBuffer(D3DLOCK_READONLY, &pVertices));
        const bool bIndices = SUCCEEDED(pMesh->LockIndexBuffer(D3DLOCK_READONLY, &pIndices));
        const bool bAttributes =
            SUCCEEDED(pMesh->LockAttributeBuffer(D3DLOCK_READONLY, &pAttributes));
        if (bVertices && bIndices && bAttributes)
        {
            lgMatrix mWorld;
            rObject.GetAtomicMatrix(b, mWorld);
            const lgMatrix m = mWorld * rViewProjection;
            const uint32_t uVertices = pMesh->GetNumVertices();
            aPoints.resize(uVertices);
            for (uint32_t v = 0; v < uVertices; ++v)
            {
                float p[3];
                // A copy of bytes, as stride and offset promise no alignment for floats. A fourth
                // position component is not read; w counts as 1 in the product below.
                std::memcpy(
                    p, static_cast<const uint8_t*>(pVertices) + size_t(v) * uStride + iPosition,
                    sizeof(p));
                double aClip[4];
                for (uint32_t c = 0; c < 4; ++c)
                    aClip[c] = double(p[0]) * m(0, c) + double(p[1]) * m(1, c) +
                               double(p[2]) * m(2, c) + m(3, c);
                // Behind the eye: the triangles it belongs to are left out (none are within the
                // frame, which holds the object's sphere).
                const double w = aClip[3] > 0.0 ? aClip[3] : std::nan("");
                // From -1..1 with y upwards to pixels with y downwards. In a 128 pixel square, x =
                // 0 lands at 64 and y = 1 at row 0.
                aPoints[v] = {(aClip[0] / w + 1.0) * fHalfWidth,
                              (1.0 - aClip[1] / w) * fHalfHeight};
            }
            const bool b32 = (pMesh->GetOptions() & D3DXMESH_32BIT) != 0;
            const lcArray<uint32_t>& rSubsets = pBatch->GetMaterialSubsets();
            for (uint32_t f = 0; f < pMesh->GetNumFaces(); ++f)
            {
                // Only faces whose attribute is among the batch's material subsets belong to it;
                // other faces of the mesh are skipped.
                bool bDrawn = false;
                for (uint32_t i = 0; i < rSubsets.GetSize() && !bDrawn; ++i)
                    bDrawn = rSubsets[i] == pAttributes[f];
                uint32_t aCorner[3];
                for (uint32_t c = 0; c < 3; ++c)
                    aCorner[c] = b32 ? static_cast<const uint32_t*>(pIndices)[f * 3 + c]
                                     : static_cast<const uint16_t*>(pIndices)[f * 3 + c];
                // An index past the vertices would read beyond aPoints, so such a face is dropped.
                if (bDrawn && aCorner[0] < uVertices && aCorner[1] < uVertices &&
                    aCorner[2] < uVertices)
                    FillTriangle(m_auCoverage.data(), m_uWidth, m_uHeight, aPoints[aCorner[0]],
                                 aPoints[aCorner[1]], aPoints[aCorner[2]]);
            }
        }
        if (bVertices)
            pMesh->UnlockVertexBuffer();
        if (bIndices)
            pMesh->UnlockIndexBuffer();
        if (bAttributes)
            pMesh->UnlockAttributeBuffer();
    }
    // Set even if no batch could be read: the picture is then fully transparent and still counts
    // as the last drawing.
    m_bOnProcessor = true;
    m_bPictureToUpload = true;
}

// Every refusal comes before this texture is touched, so on false the caller can blur on the
// device instead. The source must be another texture, as its picture is read while this one is
// written.
bool ldxRenderTexture::DrawBlur(const ldxRenderTexture& rSource)
{
    // The kernel of the effect's blur, in pixels.
    const ldxShader* pShader = m_pShaders->GetShader(E_SHADER_POSTEFFECT);
    ID3DXEffect* pEffect = pShader != nullptr ? pShader->GetEffect() : nullptr;
    D3DXPARAMETER_DESC sDesc;
    // Thirteen points of x and y, 104 bytes; a kernel of another size is refused.
    float aKernel[26];
    if (pEffect == nullptr || FAILED(pEffect->GetParameterDesc("g_PixelKernel", &sDesc)) ||
        sDesc.Bytes != sizeof(aKernel) ||
        FAILED(pEffect->GetValue("g_PixelKernel", aKernel, sizeof(aKernel))) ||
        rSource.m_auCoverage.size() != size_t(rSource.m_uWidth) * rSource.m_uHeight ||
        rSource.m_auCoverage.empty())
        return false;
    // The taps of the effect's PS_Blur: its centre, then each pair of kernel points on either side
    // read at once between them, placed and weighted as it places and weighs them.
    const float k_afPair[3] = {0.028604f, 0.120775f, 0.268569f};
    // How far from the outer point of a pair towards the inner one the single read is placed. A
    // linear sampler there mixes both points, so seven reads stand for thirteen.
    const float k_afAlong[3] = {0.714362f, 0.641834f, 0.562177f};
    // Turns kernel pixels into fractions of the picture. With a kernel side of 128 an offset of 3
    // is 3 / 128 of the width whatever the target's size; a side of 0 means the target's own size.
    const float fSideX = static_cast<float>(m_uKernelSide != 0 ? m_uKernelSide : m_uWidth);
    const float fSideY = static_cast<float>(m_uKernelSide != 0 ? m_uKernelSide : m_uHeight);
    struct sTap
    {
        float u, v, fWeight;
    };
    auto Point = [&](int32_t i, int32_t j, float fAlong) -> sTap
    {
        return {(aKernel[2 * i] + (aKernel[2 * j] - aKernel[2 * i]) * fAlong) / fSideX,
                (aKernel[2 * i + 1] + (aKernel[2 * j + 1] - aKernel[2 * i + 1]) * fAlong) / fSideY,
                0.0f};
    };
    sTap aTaps[7];
    aTaps[0] = Point(6, 6, 0.0f);
    // The weights add up to 1: 0.164104 + 2 * (0.028604 + 0.120775 + 0.268569). A fully covered
    // area therefore stays at 255.
    aTaps[0].fWeight = 0.164104f;
    for (int32_t i = 0; i < 3; ++i)
    {
        // Pairs run from the ends to the middle: points 0, 1 with 12, 11, then 2, 3 with 10, 9,
        // then 4, 5 with 8, 7. Point 6 is the centre tap.
        aTaps[1 + 2 * i] = Point(2 * i, 2 * i + 1, k_afAlong[i]);
        aTaps[2 + 2 * i] = Point(12 - 2 * i, 11 - 2 * i, k_afAlong[i]);
        aTaps[1 + 2 * i].fWeight = aTaps[2 + 2 * i].fWeight = k_afPair[i];
    }
    // A texel's reads depend on its column and on its row apart: laid out once for each tap.
    const uint32_t uTaps = sizeof(aTaps) / sizeof(aTaps[0]);
    std::vector<sAxisRead> aColumns(size_t(uTaps) * m_uWidth), aRows(size_t(uTaps) * m_uHeight);
    for (uint32_t t = 0; t < uTaps; ++t)
    {
        // Sampled at pixel centres, so source and target may differ in size. From 256 texels to
        // 128 pixels, pixel 0 of an unshifted tap gives f = 0.5 and averages texels 0 and 1.
        for (uint32_t x = 0; x < m_uWidth; ++x)
            aColumns[t * m_uWidth + x] =
                ReadAlong(rSource.m_uWidth, (x + 0.5f) / static_cast<float>(m_uWidth) + aTaps[t].u);
        for (uint32_t y = 0; y < m_uHeight; ++y)
            aRows[t * m_uHeight + y] = ReadAlong(
                rSource.m_uHeight, (y + 0.5f) / static_cast<float>(m_uHeight) + aTaps[t].v);
    }
    ForgetReadTexture();
    // Old bytes may remain after the resize; the loops below write each one.
    m_auCoverage.resize(size_t(m_uWidth) * m_uHeight);
    const uint8_t* pSource = rSource.m_auCoverage.data();
    const uint32_t uPitch = rSource.m_uWidth;
    // Each row's taps first blend the two source rows they read (most taps read the same two,
    // the blur running along the rows), then read that blend at their columns.
    std::vector<float> aBlended(size_t(uTaps) * uPitch);
    // For each tap, the tap whose blended row it reads: itself, or an earlier one with the same
    // rows and weight.
    uint32_t aBlendOf[sizeof(aTaps) / sizeof(aTaps[0])];
    for (uint32_t y = 0; y < m_uHeight; ++y)
    {
        for (uint32_t t = 0; t < uTaps; ++t)
        {
            const sAxisRead& r = aRows[t * m_uHeight + y];
            aBlendOf[t] = t;
            // Stops at the first match. Exact comparison is enough, since a missed match only
            // repeats a blend. When no tap has a vertical offset, all seven share the blend of tap
            // 0.
            for (uint32_t e = 0; e < t && aBlendOf[t] == t; ++e)
            {
                const sAxisRead& q = aRows[e * m_uHeight + y];
                if (q.m_uFirst == r.m_uFirst && q.m_uSecond == r.m_uSecond &&
                    q.m_fSecond == r.m_fSecond)
                    aBlendOf[t] = aBlendOf[e];
            }
            if (aBlendOf[t] != t)
                continue;
            const uint8_t* pTop = pSource + size_t(r.m_uFirst) * uPitch;
            const uint8_t* pBottom = pSource + size_t(r.m_uSecond) * uPitch;
            float* pBlend = aBlended.data() + size_t(t) * uPitch;
            // The bytes are widened to int before the subtraction, so a darker lower row gives a
            // proper negative difference.
            for (uint32_t i = 0; i < uPitch; ++i)
                pBlend[i] = pTop[i] + (pBottom[i] - pTop[i]) * r.m_fSecond;
        }
        uint8_t* pOut = m_auCoverage.data() + size_t(y) * m_uWidth;
        for (uint32_t x = 0; x < m_uWidth; ++x)
        {
            float fSum = 0.0f;
            for (uint32_t t = 0; t < uTaps; ++t)
            {
                const sAxisRead& c = aColumns[t * m_uWidth + x];
                const float* pBlend = aBlended.data() + size_t(aBlendOf[t]) * uPitch;
                fSum +=
                    aTaps[t].fWeight *
                    (pBlend[c.m_uFirst] + (pBlend[c.m_uSecond] - pBlend[c.m_uFirst]) * c.m_fSecond);
            }
            // Adding 0.5 before the cut rounds to nearest: 127.6 gives 128. The clamp comes first,
            // so 255 becomes 255.5 and is stored as 255, not wrapped to 0.
            pOut[x] = static_cast<uint8_t>(std::clamp(fSum, 0.0f, 255.0f) + 0.5f);
        }
    }
    m_bOnProcessor = true;
    m_bPictureToUpload = true;
    return true;
}

void ldxRenderTexture::Frame(const ldxObject& rObject, const P3d& rDirection, lgMatrix& rView,
                             lgMatrix& rViewProjection)
{
    P3d c;
    float r = 0.0f;
    rObject.GetBoundingSphere(c, r);
    // With a radius of 10 and a direction of length 1, the eye stands 12 from the centre and the
    // view is 24 wide with depths 0.012 to 24. The sphere takes depths 2 to 22 and 20 of the 24
    // units across, leaving a margin on each side.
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
    // Row vectors: a point meets the view first, then the projection, so the factors must stay in
    // this order.
    rViewProjection = rView * FromD3dx(mProjection);
}

// The projection is orthographic, so these two columns alone fix where a point lands; depth plays
// no part in the drift.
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

void ldxRenderTexture::RememberPlaces(const ldxObject& rObject, const lgMatrix& rViewProjection)
{
    m_asDrawnPlaces.RemoveAll();
    for (uint32_t b = 0; b < rObject.GetBatchCount(); ++b)
        m_asDrawnPlaces.Add(Place(rObject, b, rViewProjection));
    // Kept for comparing addresses; nothing is read through it, so it may outlive the object.
    m_pDrawnObject = &rObject;
}

void ldxRenderTexture::RenderObject(const lgObject& rGraphObject, const P3d& rDirection)
{
    // Every object of this device is one of its own.
    const ldxObject& rObject = static_cast<const ldxObject&>(rGraphObject);
    // Checked before the route is chosen, so without a shader manager the processor draws nothing
    // either.
    if (m_pShaders == nullptr)
    {
        LC_ERROR("Render to texture fixed pipeline not done");
        return;
    }
    lgMatrix mViewLg, mViewProjection;
    Frame(rObject, rDirection, mViewLg, mViewProjection);
    if (DrawsOnProcessor())
    {
        DrawSilhouette(rObject, mViewProjection);
        RememberPlaces(rObject, mViewProjection);
        return;
    }
    // A flat silhouette needs no depth test, and the target may have no depth surface.
    m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    Begin();
    Clear(0x00000000);
    // Forgotten before drawing: if the technique cannot be set, the target is left cleared and the
    // drift stays infinite, where the old placements would describe a lost picture.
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
                // Parameters changed between BeginPass and EndPass reach the device only through
                // CommitChanges; without it a batch would be drawn with earlier matrices.
                pEffect->CommitChanges();
                rObject.GetBatch(b)->DrawAllSubsets();
            }
            pEffect->EndPass();
        }
        m_pShaders->End(E_SHADER_SHADOWMAP);
        if (m_pTexture != nullptr)
            RememberPlaces(rObject, mViewProjection);
    }
    End();
    // Depth testing is left on whatever it was before, so a caller that had it off must turn it
    // off again.
    m_pDevice->SetRenderState(D3DRS_ZENABLE, TRUE);
    // After End, so that the target is no longer bound while it is read.
    CopyForReading();
}

float ldxRenderTexture::GetObjectDrift(const lgObject& rGraphObject, const P3d& rDirection) const
{
    const ldxObject& rObject = static_cast<const ldxObject&>(rGraphObject);
    // Infinity means no comparison is possible: another object, a released texture or a changed
    // number of batches. The last test also keeps the index into m_asDrawnPlaces in range.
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
        // A batch without an atomic is judged by the movement of its origin alone, as a sphere of
        // radius 0.
        const lgObjectAtomic* pAtomic = rObject.GetBatch(b)->GetAtomic();
        const P3d s = pAtomic != nullptr ? pAtomic->m_vSphereCentre : P3d(0, 0, 0);
        const float fRadius = pAtomic != nullptr ? pAtomic->m_fSphereRadius : 0.0f;
        float dX[4], dY[4];
        for (uint32_t i = 0; i < 4; ++i)
        {
            dX[i] = sNow.m_aX[i] - rThen.m_aX[i];
            dY[i] = sNow.m_aY[i] - rThen.m_aY[i];
        }
        // The first term is the movement of the sphere's centre along x, the second the most that
        // a point at the radius can add to it, reached when it lies along the change of the axes.
        const float fX = std::fabs(s.x * dX[0] + s.y * dX[1] + s.z * dX[2] + dX[3]) +
                         fRadius * std::sqrt(dX[0] * dX[0] + dX[1] * dX[1] + dX[2] * dX[2]);
        const float fY = std::fabs(s.x * dY[0] + s.y * dY[1] + s.z * dY[2] + dY[3]) +
                         fRadius * std::sqrt(dY[0] * dY[0] + dY[1] * dY[1] + dY[2] * dY[2]);
        fDrift = std::fmax(fDrift, std::sqrt(fX * fX + fY * fY));
    }
    // The target spans 2 units of the projection across its side.
    return fDrift * 0.5f * static_cast<float>(m_uWidth);
}

// Tries the processor's blur when the source's last drawing is the processor's, and otherwise
// draws a quad on the device. The device route goes through Begin, which marks this picture as the
// device's, so a later blur of it runs on the device too.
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
    // Repeats the assertions' conditions as plain tests, so a wrong call is ignored where
    // assertions do not stop it.
    if (m_pQuad == nullptr || &rSource == this)
        return;
    // The blur of the technique of shader level 2 and above, of a picture the processor drew.
    if (DrawsOnProcessor() && rSource.m_bOnProcessor && uMode == k_POSTEFFECT_BLUR &&
        m_uPostEffectBase == 1 && DrawBlur(rSource))
        return;
    m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    Begin();
    Clear(0xFF000000);
    // GetReadTexture may create the source's texture at this point if its picture was not uploaded
    // yet. The kernel sides follow the same rule as in DrawBlur, so both routes blur equally wide.
    ldxShaderPostEffect::sParams sParams = {uMode, rSource.GetReadTexture(),
                                            m_uKernelSide != 0 ? m_uKernelSide : m_uWidth,
                                            m_uKernelSide != 0 ? m_uKernelSide : m_uHeight};
    m_pShaders->SetParams(E_SHADER_POSTEFFECT, &sParams);
    m_pDevice->SetFVF(k_QUAD_FVF);
    m_pDevice->SetStreamSource(0, m_pQuad, 0, sizeof(sQuadVertex));
    // A blur with base 1 asks for key 0x40000001, with base 0x41 for 0x40000041; other modes use
    // the base alone.
    const uint32_t uKey = m_uPostEffectBase + (uMode == k_POSTEFFECT_BLUR ? k_KEY_POST_BLUR : 0u);
    if (m_pShaders->SetTechnique(E_SHADER_POSTEFFECT, uKey))
    {
        const uint32_t uPasses = m_pShaders->Begin(E_SHADER_POSTEFFECT);
        ID3DXEffect* pEffect = m_pShaders->GetShader(E_SHADER_POSTEFFECT)->GetEffect();
        for (uint32_t p = 0; p < uPasses; ++p)
        {
            pEffect->BeginPass(p);
            // Two triangles of a strip use the quad's four vertices and cover the whole target.
            m_pDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
            pEffect->EndPass();
        }
        m_pShaders->End(E_SHADER_POSTEFFECT);
    }
    End();
    m_pDevice->SetRenderState(D3DRS_ZENABLE, TRUE);
    CopyForReading();
}
