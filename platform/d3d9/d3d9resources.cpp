// Textures, surfaces, buffers and vertex declarations of the stand-in.
#include "d3d9device.h"
#include "d3d9frameskip.h"

#include <algorithm>
#include <cstring>

// Fills pOut with the internal format, the transfer format and type, the bytes per pixel, and
// whether alpha must read as 1. Returns false and leaves pOut alone for formats not listed, which
// is how callers turn away unsupported ones.
bool D3d9GlFormat(D3DFORMAT eFormat, sD3d9GlFormat* pOut)
{
    switch (eFormat)
    {
    // Unsized: Mesa then stores the texels in the order they are given (B, G, R, A), the order
    // of the window's pixels, so the back buffer's copy into the window is a plain copy of
    // rows, not a textured quad drawn over the whole window.
    case D3DFMT_A8R8G8B8:
        *pOut = {GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, 4, false};
        return true;
    // Stored like A8R8G8B8, but the last field makes the texture store force alpha to 1, since the
    // X byte may hold anything.
    case D3DFMT_X8R8G8B8:
        *pOut = {GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, 4, true};
        return true;
    // On a little-endian machine these texels lie in memory as R, G, B, A, so the transfer format
    // is GL_RGBA and not GL_BGRA.
    case D3DFMT_A8B8G8R8:
        *pOut = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false};
        return true;
    case D3DFMT_X8B8G8R8:
        *pOut = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, true};
        return true;
    case D3DFMT_R32F:
        *pOut = {GL_R32F, GL_RED, GL_FLOAT, 4, false};
        return true;
    case D3DFMT_A16B16G16R16F:
        *pOut = {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false};
        return true;
    case D3DFMT_A32B32G32R32F:
        *pOut = {GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, false};
        return true;
    default:
        return false;
    }
}

// ---- surfaces ----

cD3d9Surface::cD3d9Surface(cD3d9Device* pDevice, IDirect3DBaseTexture9* pOwner, GLuint uTexture,
                           GLenum eTarget, UINT uLevel, const D3DSURFACE_DESC& rDesc)
    : m_pDevice(pDevice), m_pOwner(pOwner), m_uTexture(uTexture), m_eTarget(eTarget),
      m_uLevel(uLevel), m_sDesc(rDesc)
{
    // The surface uses the texture's GL name without owning it, so it holds a reference on the
    // texture for as long as it lives.
    if (m_pOwner != nullptr)
        m_pOwner->AddRef();
}

// This form takes over the renderbuffer: the destructor deletes it.
cD3d9Surface::cD3d9Surface(cD3d9Device* pDevice, GLuint uRenderbuffer, const D3DSURFACE_DESC& rDesc)
    : m_pDevice(pDevice), m_uRenderbuffer(uRenderbuffer), m_sDesc(rDesc)
{
}

// Frees only what the surface owns. A texture's GL name stays with its store, and the surface just
// gives back its reference.
cD3d9Surface::~cD3d9Surface()
{
    if (m_uRenderbuffer != 0)
        glDeleteRenderbuffers(1, &m_uRenderbuffer);
    if (m_pOwner != nullptr)
        m_pOwner->Release();
}

HRESULT cD3d9Surface::GetDesc(D3DSURFACE_DESC* pDesc)
{
    if (pDesc == nullptr)
        return D3DERR_INVALIDCALL;
    *pDesc = m_sDesc;
    return D3D_OK;
}

// Copies the rectangle from GL into m_aLocked and hands out that copy. A non-empty m_aLocked is
// also the mark that the surface is locked, so a second lock fails until UnlockRect.
HRESULT cD3d9Surface::LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD uFlags)
{
    // Only reading back is offered: the game writes textures through the texture interface.
    if (pLockedRect == nullptr || IsDepth() || (uFlags & D3DLOCK_READONLY) == 0 ||
        !m_aLocked.empty())
        return D3DERR_INVALIDCALL;
    RECT sRect = {0, 0, (LONG)m_sDesc.Width, (LONG)m_sDesc.Height};
    if (pRect != nullptr)
        sRect = *pRect;
    // Right and bottom are exclusive. Refusing empty rectangles also guarantees that m_aLocked
    // gets at least one pixel and so counts as locked.
    if (sRect.left < 0 || sRect.top < 0 || sRect.right > (LONG)m_sDesc.Width ||
        sRect.bottom > (LONG)m_sDesc.Height || sRect.left >= sRect.right ||
        sRect.top >= sRect.bottom)
        return D3DERR_INVALIDCALL;
    sD3d9GlFormat sGl;
    if (!D3d9GlFormat(m_sDesc.Format, &sGl))
        return D3DERR_INVALIDCALL;
    UINT uWidth = sRect.right - sRect.left;
    m_aLocked.resize((size_t)uWidth * (sRect.bottom - sRect.top) * sGl.m_uBytesPerPixel);
    // The buffer must be emptied on failure, or the surface would count as locked from then on.
    if (!m_pDevice->ReadSurface(this, sRect, m_aLocked.data()))
    {
        m_aLocked.clear();
        return D3DERR_INVALIDCALL;
    }
    // The pitch is that of the rectangle, not of the surface: 100 pixels of 4 bytes give 400,
    // however wide the surface is.
    pLockedRect->Pitch = (INT)(uWidth * sGl.m_uBytesPerPixel);
    pLockedRect->pBits = m_aLocked.data();
    return D3D_OK;
}

// Nothing is written back, since only read-only locks are given. The pointer from LockRect is dead
// after this.
HRESULT cD3d9Surface::UnlockRect()
{
    if (m_aLocked.empty())
        return D3DERR_INVALIDCALL;
    m_aLocked.clear();
    m_aLocked.shrink_to_fit();
    return D3D_OK;
}

// ---- textures ----

bool cD3d9TextureStore::Create(cD3d9Device* pDevice, GLenum eTarget, UINT uWidth, UINT uHeight,
                               UINT uLevels, DWORD uUsage, D3DFORMAT eFormat, D3DPOOL ePool)
{
    // The format check also fills m_sGl, which the rest of the store relies on for sizes and
    // transfers.
    if (uWidth == 0 || uHeight == 0 || uWidth > 8192 || uHeight > 8192 ||
        !D3d9GlFormat(eFormat, &m_sGl))
        return false;
    // Counts the levels of a full mip chain from the longer side: for 256 x 64, 256 >> 8 is still
    // 1 and 256 >> 9 is 0, so uFull ends at 9.
    UINT uFull = 1;
    while ((std::max(uWidth, uHeight) >> uFull) != 0)
        ++uFull;
    // Zero levels asks for the full chain, and a request for too many is cut to it instead of
    // failing.
    if (uLevels == 0 || uLevels > uFull)
        uLevels = uFull;
    if ((uUsage & D3DUSAGE_RENDERTARGET) != 0)
        uLevels = 1;
    m_pDevice = pDevice;
    m_eTarget = eTarget;
    m_uWidth = uWidth;
    m_uHeight = uHeight;
    m_uLevels = uLevels;
    m_uUsage = uUsage;
    m_eFormat = eFormat;
    m_ePool = ePool;
    // Each created texture gets its own number. It seeds ContentKey, so that two textures with
    // equal texels still have different keys.
    static uint64_t s_uSerials = 0;
    m_uSerial = ++s_uSerials;
    // One key for each face and level, with the levels of a face side by side. Upload computes its
    // slot from the same layout.
    m_auLevelKeys.assign((eTarget == GL_TEXTURE_CUBE_MAP ? 6u : 1u) * uLevels, 0);
    m_bContentKeyDirty = true;
    glGenTextures(1, &m_uTexture);
    // Work on textures goes through the scratch unit, so the bindings on the other units survive.
    // The scratch unit is left active, so other code must select its own unit before binding.
    glActiveTexture(GL_TEXTURE0 + k_D3D9_SCRATCH_UNIT);
    glBindTexture(eTarget, m_uTexture);
    glTexParameteri(eTarget, GL_TEXTURE_BASE_LEVEL, 0);
    // GL expects a full mip chain by default, and a texture with fewer levels would be incomplete
    // when sampled with mipmaps. With 3 levels the last one is 2.
    glTexParameteri(eTarget, GL_TEXTURE_MAX_LEVEL, (GLint)uLevels - 1);
    if (m_sGl.m_bOpaque)
        glTexParameteri(eTarget, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    if (eFormat == D3DFMT_R32F)
    {
        // Direct3D reads missing channels of R32F as 1.
        glTexParameteri(eTarget, GL_TEXTURE_SWIZZLE_G, GL_ONE);
        glTexParameteri(eTarget, GL_TEXTURE_SWIZZLE_B, GL_ONE);
        glTexParameteri(eTarget, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    int iFaces = eTarget == GL_TEXTURE_CUBE_MAP ? 6 : 1;
    for (UINT uLevel = 0; uLevel < uLevels; ++uLevel)
    {
        // Each side halves on its own and stops at 1, so level 7 of a 256 x 64 texture is 2 x 1.
        GLsizei iW = std::max(1u, uWidth >> uLevel);
        GLsizei iH = std::max(1u, uHeight >> uLevel);
        for (int iFace = 0; iFace < iFaces; ++iFace)
        {
            GLenum eFace = iFaces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + iFace : eTarget;
            // The null pointer only reserves the level; its texels are undefined until an upload
            // or a draw fills them.
            glTexImage2D(eFace, uLevel, m_sGl.m_eInternal, iW, iH, 0, m_sGl.m_eFormat,
                         m_sGl.m_eType, nullptr);
        }
    }
    glBindTexture(eTarget, 0);
    // Running out of memory shows up here. The texture name exists even when this returns false,
    // and Destroy frees it.
    return glGetError() == GL_NO_ERROR;
}

// Clearing the name makes a second call do nothing.
void cD3d9TextureStore::Destroy()
{
    if (m_uTexture != 0)
        glDeleteTextures(1, &m_uTexture);
    m_uTexture = 0;
}

// Lock and GetSurfaceLevel also use this as their range check for the level.
HRESULT cD3d9TextureStore::LevelDesc(UINT uLevel, D3DSURFACE_DESC* pDesc) const
{
    if (pDesc == nullptr || uLevel >= m_uLevels)
        return D3DERR_INVALIDCALL;
    pDesc->Format = m_eFormat;
    pDesc->Type = D3DRTYPE_SURFACE;
    pDesc->Usage = m_uUsage;
    pDesc->Pool = m_ePool;
    pDesc->MultiSampleType = D3DMULTISAMPLE_NONE;
    pDesc->MultiSampleQuality = 0;
    pDesc->Width = std::max(1u, m_uWidth >> uLevel);
    pDesc->Height = std::max(1u, m_uHeight >> uLevel);
    return D3D_OK;
}

// Hands out a pointer into a system memory copy of the level, which Unlock sends back. The store
// has one such copy, so only one level of one face can be locked at a time. Face and level are not
// remembered: Unlock must be called with the same ones.
HRESULT cD3d9TextureStore::Lock(GLenum eFace, UINT uLevel, D3DLOCKED_RECT* pLocked,
                                const RECT* pRect, DWORD uFlags)
{
    D3DSURFACE_DESC sDesc;
    if (pLocked == nullptr || m_bLocked || FAILED(LevelDesc(uLevel, &sDesc)))
        return D3DERR_INVALIDCALL;
    RECT sRect = {0, 0, (LONG)sDesc.Width, (LONG)sDesc.Height};
    if (pRect != nullptr)
        sRect = *pRect;
    if (sRect.left < 0 || sRect.top < 0 || sRect.right > (LONG)sDesc.Width ||
        sRect.bottom > (LONG)sDesc.Height || sRect.left >= sRect.right || sRect.top >= sRect.bottom)
        return D3DERR_INVALIDCALL;
    // The whole level is kept while locked; a lock without DISCARD sees the current texels.
    m_aLock.assign((size_t)sDesc.Width * sDesc.Height * m_sGl.m_uBytesPerPixel, 0);
    // With DISCARD the copy stays all zero, and since Unlock sends the whole level, texels the
    // caller leaves unwritten become zero.
    if ((uFlags & D3DLOCK_DISCARD) == 0)
    {
        glActiveTexture(GL_TEXTURE0 + k_D3D9_SCRATCH_UNIT);
        glBindTexture(m_eTarget, m_uTexture);
        // Rows must follow each other without padding, because the pitch below is exactly width
        // times pixel size.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(eFace, uLevel, m_sGl.m_eFormat, m_sGl.m_eType, m_aLock.data());
        glBindTexture(m_eTarget, 0);
    }
    // The pitch spans the whole level even for a partial lock. In a level 256 wide with 4 bytes a
    // pixel it is 1024, so a rectangle at left 16, top 8 starts at byte 8 * 1024 + 64 = 8256.
    INT iPitch = (INT)(sDesc.Width * m_sGl.m_uBytesPerPixel);
    pLocked->Pitch = iPitch;
    pLocked->pBits =
        m_aLock.data() + (size_t)sRect.top * iPitch + (size_t)sRect.left * m_sGl.m_uBytesPerPixel;
    m_sLockRect = sRect;
    m_bLocked = true;
    // A read-only lock skips the upload in Unlock, so the content key stays as it is too.
    m_bLockReadOnly = (uFlags & D3DLOCK_READONLY) != 0;
    return D3D_OK;
}

// Uploads before the copy is freed; GL has taken the texels by the time glTexSubImage2D returns.
HRESULT cD3d9TextureStore::Unlock(GLenum eFace, UINT uLevel)
{
    if (!m_bLocked)
        return D3DERR_INVALIDCALL;
    if (!m_bLockReadOnly)
        Upload(eFace, uLevel, m_aLock.data());
    m_aLock.clear();
    m_aLock.shrink_to_fit();
    m_bLocked = false;
    return D3D_OK;
}

// Replaces one whole level from tightly packed texels and records their hash. pData must hold the
// full level, even if only part of it changed.
void cD3d9TextureStore::Upload(GLenum eFace, UINT uLevel, const void* pData)
{
    GLsizei iW = std::max(1u, m_uWidth >> uLevel);
    GLsizei iH = std::max(1u, m_uHeight >> uLevel);
    glActiveTexture(GL_TEXTURE0 + k_D3D9_SCRATCH_UNIT);
    glBindTexture(m_eTarget, m_uTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL's first row is t = 0, which is Direct3D's v = 0 (the top): no flip.
    glTexSubImage2D(eFace, uLevel, 0, 0, iW, iH, m_sGl.m_eFormat, m_sGl.m_eType, pData);
    glBindTexture(m_eTarget, 0);
    // GL numbers the six cube face targets in a row, so the difference is the face index from 0 to
    // 5.
    const size_t uFace =
        m_eTarget == GL_TEXTURE_CUBE_MAP ? (size_t)(eFace - GL_TEXTURE_CUBE_MAP_POSITIVE_X) : 0;
    // In a cube with 3 levels, face 2 level 1 lands in slot 2 * 3 + 1 = 7. The slot also seeds the
    // hash, so equal texels in different levels or faces get different keys.
    const size_t uSlot = uFace * m_uLevels + uLevel;
    if (uSlot < m_auLevelKeys.size())
        m_auLevelKeys[uSlot] =
            D3d9HashBytes(pData, (size_t)iW * iH * m_sGl.m_uBytesPerPixel, uSlot + 1);
    m_bContentKeyDirty = true;
}

// Hashes the level keys instead of the texels, so a change to one level costs only that level's
// hash and this short one. The result is kept until the next upload.
uint64_t cD3d9TextureStore::ContentKey()
{
    if (m_bContentKeyDirty)
    {
        m_uContentKey = D3d9HashBytes(m_auLevelKeys.data(), m_auLevelKeys.size() * 8, m_uSerial);
        m_bContentKeyDirty = false;
    }
    return m_uContentKey;
}

HRESULT cD3d9Texture::GetLevelDesc(UINT uLevel, D3DSURFACE_DESC* pDesc)
{
    return m_sStore.LevelDesc(uLevel, pDesc);
}

// Makes a new surface object at each call, so two calls for one level return different pointers.
// Each holds its own reference on this texture until it is released.
HRESULT cD3d9Texture::GetSurfaceLevel(UINT uLevel, IDirect3DSurface9** ppSurface)
{
    D3DSURFACE_DESC sDesc;
    if (ppSurface == nullptr || FAILED(m_sStore.LevelDesc(uLevel, &sDesc)))
        return D3DERR_INVALIDCALL;
    *ppSurface = new cD3d9Surface(m_sStore.m_pDevice, this, m_sStore.m_uTexture, GL_TEXTURE_2D,
                                  uLevel, sDesc);
    return D3D_OK;
}

HRESULT cD3d9Texture::LockRect(UINT uLevel, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                               DWORD uFlags)
{
    return m_sStore.Lock(GL_TEXTURE_2D, uLevel, pLockedRect, pRect, uFlags);
}

HRESULT cD3d9Texture::UnlockRect(UINT uLevel)
{
    return m_sStore.Unlock(GL_TEXTURE_2D, uLevel);
}

HRESULT cD3d9CubeTexture::GetLevelDesc(UINT uLevel, D3DSURFACE_DESC* pDesc)
{
    return m_sStore.LevelDesc(uLevel, pDesc);
}

// Direct3D and GL order the faces alike (+X, -X, +Y, -Y, +Z, -Z), so the face number is simply
// added: 3 is -Y in both.
HRESULT cD3d9CubeTexture::LockRect(D3DCUBEMAP_FACES eFace, UINT uLevel, D3DLOCKED_RECT* pLockedRect,
                                   const RECT* pRect, DWORD uFlags)
{
    if (eFace > D3DCUBEMAP_FACE_NEGATIVE_Z)
        return D3DERR_INVALIDCALL;
    return m_sStore.Lock(GL_TEXTURE_CUBE_MAP_POSITIVE_X + eFace, uLevel, pLockedRect, pRect,
                         uFlags);
}

HRESULT cD3d9CubeTexture::UnlockRect(D3DCUBEMAP_FACES eFace, UINT uLevel)
{
    if (eFace > D3DCUBEMAP_FACE_NEGATIVE_Z)
        return D3DERR_INVALIDCALL;
    return m_sStore.Unlock(GL_TEXTURE_CUBE_MAP_POSITIVE_X + eFace, uLevel);
}

// The casts are valid only for textures created by this Direct3D layer. The store belongs to the
// texture and lives no longer than it does. Null or another resource type gives null.
cD3d9TextureStore* D3d9TextureStore(IDirect3DBaseTexture9* pTexture)
{
    if (pTexture == nullptr)
        return nullptr;
    if (pTexture->GetType() == D3DRTYPE_TEXTURE)
        return &static_cast<cD3d9Texture*>(pTexture)->m_sStore;
    if (pTexture->GetType() == D3DRTYPE_CUBETEXTURE)
        return &static_cast<cD3d9CubeTexture*>(pTexture)->m_sStore;
    return nullptr;
}

// ---- buffers ----

bool cD3d9Buffer::Create(UINT uLength)
{
    // The upper limit is 256 MiB; an empty buffer is refused as well.
    if (uLength == 0 || uLength > (256u << 20))
        return false;
    // The full contents stay in system memory. Lock hands out pointers into this copy, so it never
    // has to read back from GL.
    m_aData.assign(uLength, 0);
    glGenBuffers(1, &m_uBuffer);
    // The copy target is not part of any vertex array's state, so binding here cannot change the
    // index buffer of the array in use.
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_uBuffer);
    glBufferData(GL_COPY_WRITE_BUFFER, uLength, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    return true;
}

void cD3d9Buffer::Destroy()
{
    if (m_uBuffer != 0)
        glDeleteBuffers(1, &m_uBuffer);
    m_uBuffer = 0;
}

// Gives a pointer into the system memory copy and notes the range that Unlock has to send. A size
// of 0 means everything from the offset to the end.
HRESULT cD3d9Buffer::Lock(UINT uOffset, UINT uSize, void** ppData, DWORD uFlags)
{
    if (ppData == nullptr || m_bLocked || uOffset > m_aData.size())
        return D3DERR_INVALIDCALL;
    if (uSize == 0)
        uSize = (UINT)m_aData.size() - uOffset;
    // Subtracting cannot wrap, as the offset is known to be within the buffer, while adding offset
    // and size could. In a buffer of 100 bytes, offset 60 leaves room for 40.
    if (uSize > m_aData.size() - uOffset)
        return D3DERR_INVALIDCALL;
    m_uLockOffset = uOffset;
    m_uLockSize = uSize;
    m_uLockSize = (uFlags & D3DLOCK_READONLY) != 0 ? 0 : uSize; // nothing to send back
    m_bDiscard = (uFlags & D3DLOCK_DISCARD) != 0;
    m_bLocked = true;
    *ppData = m_aData.data() + uOffset;
    return D3D_OK;
}

HRESULT cD3d9Buffer::Unlock()
{
    if (!m_bLocked)
        return D3DERR_INVALIDCALL;
    m_bLocked = false;
    // A read-only lock, or one that starts at the very end of the buffer, has nothing to send and
    // leaves the content key and the write count alone.
    if (m_uLockSize == 0)
        return D3D_OK;
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_uBuffer);
    // The new store starts out undefined, so the whole copy is sent and not just the locked range.
    if (m_bDiscard)
    {
        // A fresh store, so that draws still reading the old contents do not stall.
        glBufferData(GL_COPY_WRITE_BUFFER, m_aData.size(), m_aData.data(), GL_DYNAMIC_DRAW);
    }
    else
    {
        glBufferSubData(GL_COPY_WRITE_BUFFER, m_uLockOffset, m_uLockSize,
                        m_aData.data() + m_uLockOffset);
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    m_bContentKeyDirty = true;
    ++m_uWrites;
    return D3D_OK;
}

// Hashes the whole buffer at most once after each write, however often it is asked for.
uint64_t cD3d9Buffer::ContentKey()
{
    if (m_bContentKeyDirty)
    {
        m_uContentKey = D3d9HashBytes(m_aData.data(), m_aData.size(), 0);
        m_bContentKeyDirty = false;
    }
    return m_uContentKey;
}

// Hashes at every call, so the cost grows with the range. The range is cut at the end of the
// buffer: 50 bytes from offset 80 of 100 hash just 20. An offset at or past the end gives 0.
uint64_t cD3d9Buffer::RangeKey(size_t uOffset, size_t uBytes) const
{
    if (uOffset >= m_aData.size())
        return 0;
    return D3d9HashBytes(m_aData.data() + uOffset, std::min(uBytes, m_aData.size() - uOffset), 1);
}

// ---- vertex declarations ----

HRESULT cD3d9VertexDecl::GetDeclaration(D3DVERTEXELEMENT9* pElements, UINT* pCount)
{
    // The count includes the end marker. Passing no array asks for the count alone; otherwise the
    // array must have room for that many elements.
    if (pCount == nullptr)
        return D3DERR_INVALIDCALL;
    if (pElements != nullptr)
        std::copy(m_aElements.begin(), m_aElements.end(), pElements);
    *pCount = (UINT)m_aElements.size();
    return D3D_OK;
}

// Turns the elements into GL attributes with fixed locations, keeping the originals for
// GetDeclaration. On false the lists may be partly filled, so the object should not be used for
// drawing.
bool cD3d9VertexDecl::Build(const D3DVERTEXELEMENT9* pElements)
{
    m_aElements.clear();
    m_aAttribs.clear();
    m_bPretransformed = false;
    for (int i = 0;; ++i)
    {
        const D3DVERTEXELEMENT9& rE = pElements[i];
        m_aElements.push_back(rE);
        if (rE.Stream == 0xFF)
            break;
        // At most 64 elements may come before the end marker, which stops the walk if the marker
        // is missing. Only stream 0 is supported.
        if (i >= 64 || rE.Stream != 0)
            return false;
        sD3d9Attrib sA{0, 0, GL_FLOAT, GL_FALSE, rE.Offset};
        switch (rE.Type)
        {
        case D3DDECLTYPE_FLOAT1:
        case D3DDECLTYPE_FLOAT2:
        case D3DDECLTYPE_FLOAT3:
        case D3DDECLTYPE_FLOAT4:
            // The four float types have consecutive values, so FLOAT3 gives 2 - 0 + 1 = 3
            // components.
            sA.m_iSize = rE.Type - D3DDECLTYPE_FLOAT1 + 1;
            break;
        case D3DDECLTYPE_D3DCOLOR:
            // GL accepts GL_BGRA in place of a component count for normalised unsigned bytes. It
            // swaps red and blue, as a D3DCOLOR lies in memory as B, G, R, A.
            sA.m_iSize = GL_BGRA;
            sA.m_eType = GL_UNSIGNED_BYTE;
            sA.m_bNormalized = GL_TRUE;
            break;
        // Not normalised, unlike UBYTE4N: a byte of 255 stands for 255.0 here and for 1.0 there.
        case D3DDECLTYPE_UBYTE4:
            sA.m_iSize = 4;
            sA.m_eType = GL_UNSIGNED_BYTE;
            break;
        case D3DDECLTYPE_UBYTE4N:
            sA.m_iSize = 4;
            sA.m_eType = GL_UNSIGNED_BYTE;
            sA.m_bNormalized = GL_TRUE;
            break;
        case D3DDECLTYPE_SHORT2:
        case D3DDECLTYPE_SHORT4:
            sA.m_iSize = rE.Type == D3DDECLTYPE_SHORT2 ? 2 : 4;
            sA.m_eType = GL_SHORT;
            break;
        case D3DDECLTYPE_FLOAT16_2:
        case D3DDECLTYPE_FLOAT16_4:
            sA.m_iSize = rE.Type == D3DDECLTYPE_FLOAT16_2 ? 2 : 4;
            sA.m_eType = GL_HALF_FLOAT;
            break;
        default:
            return false;
        }
        switch (rE.Usage)
        {
        // Shares the location of an ordinary position; the flag is what tells the two apart later.
        case D3DDECLUSAGE_POSITIONT:
            m_bPretransformed = true;
            [[fallthrough]];
        case D3DDECLUSAGE_POSITION:
            sA.m_uLocation = E_D3D9ATTRIB_POSITION;
            break;
        case D3DDECLUSAGE_NORMAL:
            sA.m_uLocation = E_D3D9ATTRIB_NORMAL;
            break;
        case D3DDECLUSAGE_COLOR:
            if (rE.UsageIndex > 1)
                return false;
            sA.m_uLocation = E_D3D9ATTRIB_COLOR + rE.UsageIndex;
            break;
        case D3DDECLUSAGE_TEXCOORD:
            if (rE.UsageIndex > 3)
                return false;
            sA.m_uLocation = E_D3D9ATTRIB_TEXCOORD0 + rE.UsageIndex;
            break;
        case D3DDECLUSAGE_TANGENT:
            sA.m_uLocation = E_D3D9ATTRIB_TANGENT;
            break;
        case D3DDECLUSAGE_BINORMAL:
            sA.m_uLocation = E_D3D9ATTRIB_BINORMAL;
            break;
        default:
            return false;
        }
        // Only colours and texture coordinates have several locations. A second normal, for
        // example, would land on the location of the first.
        if (rE.UsageIndex != 0 && rE.Usage != D3DDECLUSAGE_COLOR &&
            rE.Usage != D3DDECLUSAGE_TEXCOORD)
            return false;
        m_aAttribs.push_back(sA);
    }
    return true;
}

// Translates a vertex format code into a declaration with packed offsets. Codes it cannot express
// return false before pElements is touched.
bool D3d9DeclFromFvf(DWORD uFvf, std::vector<D3DVERTEXELEMENT9>* pElements, UINT* pStride)
{
    // Bits outside this set are refused, among them those that change the size of a texture
    // coordinate, so every set below can be taken as two floats.
    const DWORD uKnown = D3DFVF_XYZ | D3DFVF_XYZRHW | D3DFVF_NORMAL | D3DFVF_DIFFUSE |
                         D3DFVF_SPECULAR | D3DFVF_TEXCOUNT_MASK;
    if ((uFvf & ~uKnown) != 0)
        return false;
    DWORD uPosition = uFvf & (D3DFVF_XYZ | D3DFVF_XYZRHW);
    // The blend weight formats share these bits: D3DFVF_XYZB1 has both set, so it matches neither
    // value and is refused.
    if (uPosition != D3DFVF_XYZ && uPosition != D3DFVF_XYZRHW)
        return false;
    UINT uTexCount = (uFvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (uTexCount > 4)
        return false;
    pElements->clear();
    WORD uOffset = 0;
    // Each call places its element right after the one before, so the calls must follow the order
    // in which a vertex format lays out memory. Position, normal and one texture coordinate get
    // offsets 0, 12 and 24, with a stride of 32.
    auto Add = [&](BYTE uType, BYTE uUsage, BYTE uIndex, WORD uSize)
    {
        pElements->push_back({0, uOffset, uType, D3DDECLMETHOD_DEFAULT, uUsage, uIndex});
        uOffset += uSize;
    };
    if (uPosition == D3DFVF_XYZ)
        Add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12);
    else
        Add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0, 16);
    if (uFvf & D3DFVF_NORMAL)
        Add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12);
    if (uFvf & D3DFVF_DIFFUSE)
        Add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4);
    if (uFvf & D3DFVF_SPECULAR)
        Add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1, 4);
    for (UINT i = 0; i < uTexCount; ++i)
        Add(D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, (BYTE)i, 8);
    pElements->push_back(D3DDECL_END());
    if (pStride != nullptr)
        *pStride = uOffset;
    return true;
}
