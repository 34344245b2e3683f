#pragma once
// Private to the Direct3D 9 stand-in: the OpenGL objects behind the interfaces.
#include "d3d9presenter.h" // cD3d9Presenter, held by value
#include "d3dx9.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class cD3d9Device;

// Attribute slots of every program; the effect sources read these names.
enum E_D3D9ATTRIB
{
    E_D3D9ATTRIB_POSITION = 0,
    E_D3D9ATTRIB_NORMAL,
    E_D3D9ATTRIB_COLOR,
    E_D3D9ATTRIB_COLOR1,
    E_D3D9ATTRIB_TEXCOORD0,
    E_D3D9ATTRIB_TEXCOORD1,
    E_D3D9ATTRIB_TEXCOORD2,
    E_D3D9ATTRIB_TEXCOORD3,
    E_D3D9ATTRIB_TANGENT,
    E_D3D9ATTRIB_BINORMAL,
    E_D3D9ATTRIB_MAX
};

constexpr int k_D3D9_STAGES = 16;
// Unit used to create and fill textures, out of the stages' way.
constexpr int k_D3D9_SCRATCH_UNIT = 16;

// Reference count shared by every object of the stand-in.
template <class T> class cD3d9RefCounted : public T
{
public:
    ULONG AddRef() override { return ++m_uRefs; }
    ULONG Release() override
    {
        ULONG uLeft = --m_uRefs;
        if (uLeft == 0)
            delete this;
        return uLeft;
    }

protected:
    ULONG m_uRefs = 1;
};

// GL storage of a texture format.
struct sD3d9GlFormat
{
    GLenum m_eInternal;
    GLenum m_eFormat;
    GLenum m_eType;
    uint32_t m_uBytesPerPixel;
    bool m_bOpaque; // X8 formats: alpha reads as 1
};
bool D3d9GlFormat(D3DFORMAT eFormat, sD3d9GlFormat* pOut);

// The GL context, shared by the device and everything it created, and deleted with the last of
// them: the device keeps its bindings counted (as Direct3D does), so resources cannot count the
// device without making cycles.
class cD3d9Context
{
public:
    // Holds the window (Win32HoldSdlWindow) until the last release has deleted the context.
    cD3d9Context(SDL_Window* pWindow, SDL_GLContext pContext);
    void AddRef() { ++m_uRefs; }
    // The last release ends the present thread and deletes the context.
    void Release();
    cD3d9Presenter& Presenter() { return m_sPresenter; }
    SDL_Window* Window() const { return m_pWindow; }
    SDL_GLContext Context() const { return m_pContext; }

private:
    SDL_Window* m_pWindow;
    SDL_GLContext m_pContext;
    uint32_t m_uRefs = 1;
    cD3d9Presenter m_sPresenter; // the context's lifetime
};

class cD3d9ContextHold
{
public:
    cD3d9ContextHold() = default;
    cD3d9ContextHold(const cD3d9ContextHold&) = delete;
    cD3d9ContextHold& operator=(const cD3d9ContextHold&) = delete;
    ~cD3d9ContextHold()
    {
        if (m_pContext != nullptr)
            m_pContext->Release();
    }
    void Hold(cD3d9Context* pContext)
    {
        pContext->AddRef();
        m_pContext = pContext;
    }

private:
    cD3d9Context* m_pContext = nullptr;
};

class cD3d9Texture;

// A 2D image: a level (or cube face) of a texture, the back buffer, or a depth buffer.
class cD3d9Surface final : public cD3d9RefCounted<IDirect3DSurface9>
{
public:
    // Texture level: holds a reference on the texture. Depth: owns the renderbuffer.
    cD3d9Surface(cD3d9Device* pDevice, IDirect3DBaseTexture9* pOwner, GLuint uTexture,
                 GLenum eTarget, UINT uLevel, const D3DSURFACE_DESC& rDesc);
    cD3d9Surface(cD3d9Device* pDevice, GLuint uRenderbuffer, const D3DSURFACE_DESC& rDesc);
    ~cD3d9Surface() override;

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
    HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD uFlags) override;
    HRESULT UnlockRect() override;

    GLuint GetTextureName() const { return m_uTexture; }
    // The back buffer's surface follows the texture it alternates with.
    void SetTextureName(GLuint uTexture) { m_uTexture = uTexture; }
    GLenum GetTarget() const { return m_eTarget; }
    GLuint GetRenderbuffer() const { return m_uRenderbuffer; }
    UINT GetLevel() const { return m_uLevel; }
    const D3DSURFACE_DESC& Desc() const { return m_sDesc; }
    bool IsDepth() const { return m_uRenderbuffer != 0; }

    cD3d9ContextHold m_sHold; // depth surfaces only; texture levels hold their texture

private:
    cD3d9Device* m_pDevice;
    IDirect3DBaseTexture9* m_pOwner = nullptr;
    GLuint m_uTexture = 0;
    GLenum m_eTarget = 0;
    UINT m_uLevel = 0;
    GLuint m_uRenderbuffer = 0;
    D3DSURFACE_DESC m_sDesc;
    std::vector<uint8_t> m_aLocked;
};

// Common part of 2D and cube textures: GL name, format, levels, CPU copies for LockRect.
class cD3d9TextureStore
{
public:
    bool Create(cD3d9Device* pDevice, GLenum eTarget, UINT uWidth, UINT uHeight, UINT uLevels,
                DWORD uUsage, D3DFORMAT eFormat, D3DPOOL ePool);
    void Destroy();
    HRESULT LevelDesc(UINT uLevel, D3DSURFACE_DESC* pDesc) const;
    HRESULT Lock(GLenum eFace, UINT uLevel, D3DLOCKED_RECT* pLocked, const RECT* pRect,
                 DWORD uFlags);
    HRESULT Unlock(GLenum eFace, UINT uLevel);
    // Uploads rows top first (texel order of the format), level and face given.
    void Upload(GLenum eFace, UINT uLevel, const void* pData);
    // A key of the texture's identity and of every level uploaded from memory (a frame's draws
    // into it are keyed with the frame).
    uint64_t ContentKey();

    cD3d9Device* m_pDevice = nullptr;
    GLuint m_uTexture = 0;
    GLenum m_eTarget = 0;
    UINT m_uWidth = 0;
    UINT m_uHeight = 0;
    UINT m_uLevels = 0;
    DWORD m_uUsage = 0;
    D3DFORMAT m_eFormat = D3DFMT_UNKNOWN;
    D3DPOOL m_ePool = D3DPOOL_DEFAULT;
    sD3d9GlFormat m_sGl{};
    std::vector<uint8_t> m_aLock;
    RECT m_sLockRect{};
    bool m_bLocked = false;
    bool m_bLockReadOnly = false;
    uint64_t m_uSerial = 0;
    std::vector<uint64_t> m_auLevelKeys; // face x levels
    uint64_t m_uContentKey = 0;
    bool m_bContentKeyDirty = true;
};

class cD3d9Texture final : public cD3d9RefCounted<IDirect3DTexture9>
{
public:
    explicit cD3d9Texture(cD3d9Device* pDevice) { m_sStore.m_pDevice = pDevice; }
    ~cD3d9Texture() override
    {
        m_sStore.Destroy();
    }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return m_sStore.m_uLevels; }
    HRESULT GetLevelDesc(UINT uLevel, D3DSURFACE_DESC* pDesc) override;
    HRESULT GetSurfaceLevel(UINT uLevel, IDirect3DSurface9** ppSurface) override;
    HRESULT LockRect(UINT uLevel, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                     DWORD uFlags) override;
    HRESULT UnlockRect(UINT uLevel) override;

    cD3d9ContextHold m_sHold;
    cD3d9TextureStore m_sStore;
};

class cD3d9CubeTexture final : public cD3d9RefCounted<IDirect3DCubeTexture9>
{
public:
    explicit cD3d9CubeTexture(cD3d9Device* pDevice) { m_sStore.m_pDevice = pDevice; }
    ~cD3d9CubeTexture() override
    {
        m_sStore.Destroy();
    }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    DWORD GetLevelCount() override { return m_sStore.m_uLevels; }
    HRESULT GetLevelDesc(UINT uLevel, D3DSURFACE_DESC* pDesc) override;
    HRESULT LockRect(D3DCUBEMAP_FACES eFace, UINT uLevel, D3DLOCKED_RECT* pLockedRect,
                     const RECT* pRect, DWORD uFlags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES eFace, UINT uLevel) override;

    cD3d9ContextHold m_sHold;
    cD3d9TextureStore m_sStore;
};

// The GL store behind a texture interface, or null.
cD3d9TextureStore* D3d9TextureStore(IDirect3DBaseTexture9* pTexture);

// Vertex and index buffers keep a CPU copy: Lock hands it out, Unlock uploads the locked range.
class cD3d9Buffer
{
public:
    bool Create(UINT uLength);
    void Destroy();
    HRESULT Lock(UINT uOffset, UINT uSize, void** ppData, DWORD uFlags);
    HRESULT Unlock();

    GLuint m_uBuffer = 0;
    GLenum m_eBinding = GL_ARRAY_BUFFER;
    std::vector<uint8_t> m_aData;
    UINT m_uLockOffset = 0;
    UINT m_uLockSize = 0;
    bool m_bLocked = false;
    bool m_bDiscard = false;
    // A dynamic buffer is keyed by the bytes a draw reads, another by all its bytes.
    bool m_bDynamic = false;
    // Counts the unlocks that wrote bytes, so that what is derived from them knows it is stale.
    uint32_t m_uWrites = 0;
    uint64_t ContentKey();
    uint64_t RangeKey(size_t uOffset, size_t uBytes) const;

private:
    uint64_t m_uContentKey = 0;
    bool m_bContentKeyDirty = true;
};

class cD3d9VertexBuffer final : public cD3d9RefCounted<IDirect3DVertexBuffer9>
{
public:
    ~cD3d9VertexBuffer() override
    {
        m_sBuffer.Destroy();
    }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT uOffset, UINT uSize, void** ppData, DWORD uFlags) override
    {
        return m_sBuffer.Lock(uOffset, uSize, ppData, uFlags);
    }
    HRESULT Unlock() override
    {
        return m_sBuffer.Unlock();
    }
    cD3d9ContextHold m_sHold;
    cD3d9Buffer m_sBuffer;
};

class cD3d9IndexBuffer final : public cD3d9RefCounted<IDirect3DIndexBuffer9>
{
public:
    ~cD3d9IndexBuffer() override
    {
        m_sBuffer.Destroy();
    }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT uOffset, UINT uSize, void** ppData, DWORD uFlags) override
    {
        return m_sBuffer.Lock(uOffset, uSize, ppData, uFlags);
    }
    HRESULT Unlock() override
    {
        return m_sBuffer.Unlock();
    }
    cD3d9ContextHold m_sHold;
    cD3d9Buffer m_sBuffer;
    D3DFORMAT m_eFormat = D3DFMT_INDEX16;
};

struct sD3d9Attrib
{
    GLuint m_uLocation;
    GLint m_iSize; // GL_BGRA for D3DCOLOR
    GLenum m_eType;
    GLboolean m_bNormalized;
    GLuint m_uOffset;
};

class cD3d9VertexDecl final : public cD3d9RefCounted<IDirect3DVertexDeclaration9>
{
public:
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* pElements, UINT* pCount) override;
    // False for an element the stand-in cannot feed (other stream, type or usage).
    bool Build(const D3DVERTEXELEMENT9* pElements);

    std::vector<D3DVERTEXELEMENT9> m_aElements; // with the end marker
    std::vector<sD3d9Attrib> m_aAttribs;
    bool m_bPretransformed = false;
};
// Declaration equivalent to an FVF code; false for bits the stand-in does not know.
bool D3d9DeclFromFvf(DWORD uFvf, std::vector<D3DVERTEXELEMENT9>* pElements, UINT* pStride);

// A linked program with the stand-in's own uniforms (viewport, alpha test, fog, clip plane).
struct sD3d9Program
{
    GLuint m_uProgram = 0;
    GLint m_iScreen = -1;
    GLint m_iClip = -1;
    GLint m_iAlphaTest = -1;
    GLint m_iFog = -1;
    GLint m_iFogColor = -1;
    GLint m_iWorldViewProj = -1; // built-in program only
    GLint m_iUseTexture = -1;    // built-in program only
    uint32_t m_uSerial = 0;      // device uniform serial last sent
    // For the program's user: its parameter locations and the value serial last sent.
    std::vector<GLint> m_aiParamLocations;
    uint32_t m_uParamSerial = 0;
    bool m_bPrepared = false;
};

// Alpha test and fog cost even when off, so programs are built in variants that have them or
// not, on first use; a fog variant holds its mode's formula only (the fill computes every
// branch of a select it cannot fold).
enum : int
{
    k_D3D9_VARIANT_ALPHATEST = 1,
    k_D3D9_VARIANT_FOG_EXP = 2,    // D3DFOG_EXP << 1
    k_D3D9_VARIANT_FOG_EXP2 = 4,   // D3DFOG_EXP2 << 1
    k_D3D9_VARIANT_FOG_LINEAR = 6, // D3DFOG_LINEAR << 1
    k_D3D9_VARIANT_FOG_MASK = 6,
    k_D3D9_VARIANTS = 8
};

struct sD3d9ProgramSet
{
    std::string m_sDeclarations;
    std::string m_sVertex;
    std::string m_sFragment;
    std::array<sD3d9Program, k_D3D9_VARIANTS> m_aVariants;
    std::array<bool, k_D3D9_VARIANTS> m_abFailed{};
};

// Builds the plain variant from the stage bodies (GLSL 330 without #version; each defines main
// and may declare its own uniforms); pDeclarations is prepended to both stages. False with the
// log text.
bool D3d9BuildProgramSet(const std::string& rDeclarations, const std::string& rVertex,
                         const std::string& rFragment, sD3d9ProgramSet* pSet, std::string* pLog);
// The variant (built now when needed; the plain one should it fail to build).
sD3d9Program* D3d9ProgramVariant(sD3d9ProgramSet* pSet, int iVariant);
void D3d9DestroyProgramSet(sD3d9ProgramSet* pSet);

// The user of a program set (an effect pass): sends its values to the variant about to draw.
class cD3d9ProgramUser
{
public:
    virtual void PrepareProgram(sD3d9Program* pProgram) = 0;
    // A key of every value the user sends (equal values, equal keys).
    virtual uint64_t ValueKey() = 0;

protected:
    ~cD3d9ProgramUser() = default;
};

// The SDL window behind a window handle of the Win32 stand-in, or null.
SDL_Window* D3d9WindowFromHwnd(HWND hWnd);
