/*
 * Implements a Direct3D 9 device on an OpenGL 3.3 core context. Setters mostly record into
 * m_sStates and raise dirty marks; a draw first hashes what it depends on in KeyDraw, and if the
 * frame is being drawn, PrepareDraw brings GL up to date before the draw call. Present then either
 * leaves the window's image in place or hands the back buffer to the presenter. Init must succeed
 * before other calls, and GL work needs the device's context current. State blocks copy m_sStates
 * out and back, raising the dirty marks again.
 */
#include "d3d9device.h"
#include "win32_sdl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// Direct3D passes float states inside a DWORD as their bit pattern, so the bytes are copied, not
// converted: 1.0f becomes 0x3F800000, where a cast would give 1. BitsFloat is the inverse.
DWORD FloatBits(float f)
{
    DWORD u;
    std::memcpy(&u, &f, 4);
    return u;
}

float BitsFloat(DWORD u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// D3DBLEND_ONE has its own case, so the default serves values without a translation here; they
// blend as GL_ONE.
GLenum BlendFactor(DWORD uBlend)
{
    switch (uBlend)
    {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR:
        return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
        return GL_ONE;
    }
}

GLenum BlendOp(DWORD uOp)
{
    switch (uOp)
    {
    case D3DBLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// Zero and unknown values fall to GL_ALWAYS, so a comparison that was not set properly lets
// fragments pass.
GLenum CompareFunc(DWORD uFunc)
{
    switch (uFunc)
    {
    case D3DCMP_NEVER:
        return GL_NEVER;
    case D3DCMP_LESS:
        return GL_LESS;
    case D3DCMP_EQUAL:
        return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
        return GL_LEQUAL;
    case D3DCMP_GREATER:
        return GL_GREATER;
    case D3DCMP_NOTEQUAL:
        return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

// The names cross over: Direct3D's INCR wraps and its INCRSAT saturates, while GL's plain GL_INCR
// saturates. At 255, INCRSAT stays at 255 and INCR goes to 0.
GLenum StencilOp(DWORD uOp)
{
    switch (uOp)
    {
    case D3DSTENCILOP_ZERO:
        return GL_ZERO;
    case D3DSTENCILOP_REPLACE:
        return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT:
        return GL_INCR;
    case D3DSTENCILOP_DECRSAT:
        return GL_DECR;
    case D3DSTENCILOP_INVERT:
        return GL_INVERT;
    case D3DSTENCILOP_INCR:
        return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR:
        return GL_DECR_WRAP;
    default:
        return GL_KEEP;
    }
}

// D3DTADDRESS_WRAP is handled by the default, along with modes that have no case here.
GLenum AddressMode(DWORD uMode)
{
    switch (uMode)
    {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    default:
        return GL_REPEAT;
    }
}

// Turns a primitive count into the vertex or index count GL wants: 12 triangles take 36 as a list
// and 14 as a strip or fan. A count of 0 still gives 2 for a strip, which is why the draw methods
// return early on 0.
bool PrimitiveMode(D3DPRIMITIVETYPE eType, UINT uCount, GLenum* pMode, GLsizei* pVertices)
{
    switch (eType)
    {
    case D3DPT_POINTLIST:
        *pMode = GL_POINTS;
        *pVertices = uCount;
        return true;
    case D3DPT_LINELIST:
        *pMode = GL_LINES;
        *pVertices = uCount * 2;
        return true;
    case D3DPT_LINESTRIP:
        *pMode = GL_LINE_STRIP;
        *pVertices = uCount + 1;
        return true;
    case D3DPT_TRIANGLELIST:
        *pMode = GL_TRIANGLES;
        *pVertices = uCount * 3;
        return true;
    case D3DPT_TRIANGLESTRIP:
        *pMode = GL_TRIANGLE_STRIP;
        *pVertices = uCount + 2;
        return true;
    case D3DPT_TRIANGLEFAN:
        *pMode = GL_TRIANGLE_FAN;
        *pVertices = uCount + 2;
        return true;
    default:
        return false;
    }
}

// Gives the storage format and the attachment point for a depth format. The point matters: D24S8
// fills depth and stencil together, whereas D24X8 and D16 have no stencil part and go on the depth
// point alone. False means the format is not supported.
bool DepthFormat(D3DFORMAT eFormat, GLenum* pInternal, GLenum* pAttachment)
{
    switch (eFormat)
    {
    case D3DFMT_D24S8:
        *pInternal = GL_DEPTH24_STENCIL8;
        *pAttachment = GL_DEPTH_STENCIL_ATTACHMENT;
        return true;
    case D3DFMT_D24X8:
        *pInternal = GL_DEPTH_COMPONENT24;
        *pAttachment = GL_DEPTH_ATTACHMENT;
        return true;
    case D3DFMT_D16:
        *pInternal = GL_DEPTH_COMPONENT16;
        *pAttachment = GL_DEPTH_ATTACHMENT;
        return true;
    default:
        return false;
    }
}

// Built-in program for draws without an effect. The matrix is the product PrepareDraw uploads. The
// in... inputs are not declared in this text, so D3d9BuildProgramSet has to supply them.
const char* const k_pDefaultVertex = R"(
uniform mat4 d3d_WorldViewProj;
out vec4 vColor;
out vec2 vTexCoord;
void main()
{
    gl_Position = d3d_WorldViewProj * vec4(inPosition.xyz, 1.0);
    vColor = inColor;
    vTexCoord = inTexCoord0.xy;
}
)";

// d3d_UseTexture is 1 or 0 depending on whether stage 0 has a texture, so one program serves
// textured and plain drawing; the vertex colour modulates the texel.
const char* const k_pDefaultFragment = R"(
uniform float d3d_UseTexture;
uniform sampler2D d3d_Texture0;
in vec4 vColor;
in vec2 vTexCoord;
void main()
{
    FragColor = vColor;
    if (d3d_UseTexture > 0.5)
        FragColor *= texture(d3d_Texture0, vTexCoord);
}
)";

// Row-vector convention: the left matrix is applied first, so world x view x projection is built
// by passing them in that order. Swapping the arguments gives a different transform.
D3DMATRIX Multiply(const D3DMATRIX& rA, const D3DMATRIX& rB)
{
    D3DMATRIX sOut;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            sOut.m[r][c] = rA.m[r][0] * rB.m[0][c] + rA.m[r][1] * rB.m[1][c] +
                           rA.m[r][2] * rB.m[2][c] + rA.m[r][3] * rB.m[3][c];
    return sOut;
}

const D3DMATRIX k_sIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
} // namespace

cD3d9Context::cD3d9Context(SDL_Window* pWindow, SDL_GLContext pContext)
    : m_pWindow(pWindow), m_pContext(pContext)
{
    Win32HoldSdlWindow(m_pWindow); // the last GL calls still find their drawable
}

// Resources hold the context as well as the device does, so it can outlive the device until the
// last of them is released. The presenter closes first, then the context is unbound and deleted,
// and the window is let go last because the context still needs it.
void cD3d9Context::Release()
{
    if (--m_uRefs != 0)
        return;
    m_sPresenter.Close();
    SDL_GL_MakeCurrent(m_pWindow, nullptr);
    SDL_GL_DeleteContext(m_pContext);
    Win32ReleaseSdlWindow(m_pWindow);
    delete this;
}

cD3d9Device::cD3d9Device(IDirect3D9* pD3d, SDL_Window* pWindow, HWND hWnd)
    : m_pD3d(pD3d), m_pWindow(pWindow), m_hWnd(hWnd)
{
    m_pD3d->AddRef();
}

// Also runs after a failed Init. Without a context there is nothing to free in GL; with one,
// objects not yet made are null or 0, and the glDelete calls ignore name 0.
cD3d9Device::~cD3d9Device()
{
    if (m_pContext != nullptr)
    {
        // No frame is presented after the device: the present thread and its context end here.
        m_pGlContext->Presenter().Close();
        // Releasing the last reference to a texture or buffer deletes GL objects, which needs this
        // context current, so it comes before the releases below.
        SDL_GL_MakeCurrent(m_pWindow, m_pContext);
        for (auto*& pTexture : m_apTextures)
            if (pTexture != nullptr)
                pTexture->Release();
        if (m_pDecl != nullptr)
            m_pDecl->Release();
        for (auto& rEntry : m_mFvfDecls)
            rEntry.second->Release();
        if (m_pStream != nullptr)
            m_pStream->Release();
        if (m_pIndices != nullptr)
            m_pIndices->Release();
        ReleaseBackBuffer();
        D3d9DestroyProgramSet(&m_sDefaultPrograms);
        glDeleteSamplers(k_D3D9_STAGES, m_auSamplerObjects.data());
        glDeleteFramebuffers(1, &m_uFramebuffer);
        glDeleteFramebuffers(1, &m_uReadFramebuffer);
        glDeleteVertexArrays(1, &m_uVertexArray);
        glDeleteBuffers(1, &m_uStreamBuffer);
        m_pGlContext->Release();
    }
    m_pD3d->Release();
}

// Creates the context, the presenter, the long-lived GL objects, the built-in programs and the
// back buffer, in that order. On failure it just returns; the caller releases the device, and the
// destructor cleans up.
HRESULT cD3d9Device::Init(D3DPRESENT_PARAMETERS* pParams)
{
    if ((SDL_GetWindowFlags(m_pWindow) & SDL_WINDOW_OPENGL) == 0)
        return D3DERR_NOTAVAILABLE;
    // SDL reads these attributes when the context is created, so they must be set before
    // SDL_GL_CreateContext.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    m_pContext = SDL_GL_CreateContext(m_pWindow);
    if (m_pContext == nullptr)
        return D3DERR_NOTAVAILABLE;
    m_pGlContext = new cD3d9Context(m_pWindow, m_pContext);
    SDL_GL_MakeCurrent(m_pWindow, m_pContext);
    SDL_GL_SetSwapInterval(pParams->PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    cD3d9Presenter& rPresenter = m_pGlContext->Presenter();
    rPresenter.Init(m_pWindow);
    // Frame skipping is on when the presenter reports a period above zero, unless this variable is
    // exactly "1", which makes the device present each frame.
    const char* szEvery = std::getenv("QUORVEL_PRESENT_EVERY_FRAME");
    m_sSkip = cD3d9FrameSkip(rPresenter.GetPeriod() > 0.0 &&
                             (szEvery == nullptr || std::strcmp(szEvery, "1") != 0));

    glGenFramebuffers(1, &m_uFramebuffer);
    glGenFramebuffers(1, &m_uReadFramebuffer);
    // A core profile accepts vertex attributes and draws only with a vertex array object bound.
    // One is bound here, and the methods below rely on it staying bound.
    glGenVertexArrays(1, &m_uVertexArray);
    glBindVertexArray(m_uVertexArray);
    glGenBuffers(1, &m_uStreamBuffer);
    // A sampler object overrides the filter and wrap settings of the texture on its unit. Tied to
    // the units here, the samplers follow the stage as in Direct3D, and ApplySamplers just changes
    // their parameters.
    glGenSamplers(k_D3D9_STAGES, m_auSamplerObjects.data());
    for (int i = 0; i < k_D3D9_STAGES; ++i)
        glBindSampler(i, m_auSamplerObjects[i]);
    // Values of the inputs a vertex format leaves out: white diffuse, w = 1.
    glVertexAttrib4f(E_D3D9ATTRIB_POSITION, 0, 0, 0, 1);
    glVertexAttrib4f(E_D3D9ATTRIB_COLOR, 1, 1, 1, 1);
    glVertexAttrib4f(E_D3D9ATTRIB_COLOR1, 0, 0, 0, 0);
    for (int i = E_D3D9ATTRIB_TEXCOORD0; i <= E_D3D9ATTRIB_TEXCOORD3; ++i)
        glVertexAttrib4f(i, 0, 0, 0, 1);

    std::string sLog;
    if (!D3d9BuildProgramSet("", k_pDefaultVertex, k_pDefaultFragment, &m_sDefaultPrograms, &sLog))
    {
        SDL_LogError(SDL_LOG_CATEGORY_RENDER, "d3d9: built-in program: %s", sLog.c_str());
        return D3DERR_NOTAVAILABLE;
    }

    // CreateBackBuffer replaces zero or unknown fields in m_sParams, and the result goes back to
    // the caller after it succeeds.
    m_sParams = *pParams;
    if (!CreateBackBuffer())
        return D3DERR_NOTAVAILABLE;
    *pParams = m_sParams;
    // Comes after the back buffer because two defaults depend on it: depth testing is on if there
    // is an automatic depth buffer, and the scissor covers the back buffer.
    SetDefaultStates();
    return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// The view may be a child area of its SDL window; when no client rectangle is known for m_hWnd,
// the whole drawable stands in.
RECT cD3d9Device::ClientRect() const
{
    RECT sRect;
    if (Win32GetSdlClientRect(m_hWnd, &sRect))
        return sRect;
    int iWidth = 0, iHeight = 0;
    SDL_GL_GetDrawableSize(m_pWindow, &iWidth, &iHeight);
    return {0, 0, iWidth, iHeight};
}

// Used by Init and Reset. Missing sizes come from the client area, at least 1 so that a minimised
// window still gives a valid texture. After a failure the objects made so far stay in the members,
// where ReleaseBackBuffer finds them.
bool cD3d9Device::CreateBackBuffer()
{
    RECT sClient = ClientRect();
    int iWidth = sClient.right - sClient.left, iHeight = sClient.bottom - sClient.top;
    if (m_sParams.BackBufferWidth == 0)
        m_sParams.BackBufferWidth = (UINT)std::max(iWidth, 1);
    if (m_sParams.BackBufferHeight == 0)
        m_sParams.BackBufferHeight = (UINT)std::max(iHeight, 1);
    if (m_sParams.BackBufferFormat == D3DFMT_UNKNOWN)
        m_sParams.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (m_sParams.BackBufferCount == 0)
        m_sParams.BackBufferCount = 1;

    for (cD3d9Texture** ppTexture : {&m_pBackBufferTexture, &m_pSpareBackBuffer})
    {
        // The second texture is needed when the presenter works ahead: drawing then goes on in one
        // image while the other is being shown. TakeNextBackBuffer exchanges them.
        if (ppTexture == &m_pSpareBackBuffer && !m_pGlContext->Presenter().Ahead())
            break;
        *ppTexture = new cD3d9Texture(this);
        (*ppTexture)->m_sHold.Hold(m_pGlContext);
        if (!(*ppTexture)
                 ->m_sStore.Create(this, GL_TEXTURE_2D, m_sParams.BackBufferWidth,
                                   m_sParams.BackBufferHeight, 1, D3DUSAGE_RENDERTARGET,
                                   m_sParams.BackBufferFormat, D3DPOOL_DEFAULT))
            return false;
    }
    IDirect3DSurface9* pSurface = nullptr;
    // GetSurfaceLevel returns a counted reference, which m_pBackBuffer keeps. The render target
    // takes its own, because SetRenderTarget releases the old target without asking whether it is
    // the back buffer. The automatic depth buffer follows the same scheme.
    m_pBackBufferTexture->GetSurfaceLevel(0, &pSurface);
    m_pBackBuffer = static_cast<cD3d9Surface*>(pSurface);
    m_pRenderTarget = m_pBackBuffer;
    m_pRenderTarget->AddRef();
    if (m_sParams.EnableAutoDepthStencil)
    {
        if (FAILED(CreateDepthStencilSurface(m_sParams.BackBufferWidth, m_sParams.BackBufferHeight,
                                             m_sParams.AutoDepthStencilFormat, D3DMULTISAMPLE_NONE,
                                             0, FALSE, &pSurface, nullptr)))
            return false;
        m_pAutoDepth = static_cast<cD3d9Surface*>(pSurface);
        m_pDepthStencil = m_pAutoDepth;
        m_pDepthStencil->AddRef();
    }
    m_bTargetsDirty = true;
    BindTargets();
    m_sStates.m_sViewport = {0,    0,   m_sParams.BackBufferWidth, m_sParams.BackBufferHeight,
                             0.0f, 1.0f};
    DirtyUniforms();
    // Checks the framebuffer that BindTargets has just bound, so the colour and depth attachments
    // are tested together.
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Drops the device's references to targets, back buffer, depth buffer and both textures. Pointers
// are nulled, so a second call finds nothing to release. Surfaces the application still holds keep
// their own references.
void cD3d9Device::ReleaseBackBuffer()
{
    Settle();
    m_bBackBufferShown = false;
    for (cD3d9Surface** ppSurface :
         {&m_pRenderTarget, &m_pDepthStencil, &m_pBackBuffer, &m_pAutoDepth})
    {
        if (*ppSurface != nullptr)
            (*ppSurface)->Release();
        *ppSurface = nullptr;
    }
    for (cD3d9Texture** ppTexture : {&m_pBackBufferTexture, &m_pSpareBackBuffer})
    {
        if (*ppTexture != nullptr)
            (*ppTexture)->Release();
        *ppTexture = nullptr;
    }
}

// Fills m_sStates with the Direct3D defaults; render states not named stay 0, which for switches
// means off. Float states are stored as bit patterns, as ApplyRenderStates and
// UploadDeviceUniforms expect. Bound textures, buffers and targets are not touched.
void cD3d9Device::SetDefaultStates()
{
    auto& a = m_sStates.m_auRender;
    a.fill(0);
    a[D3DRS_ZENABLE] = m_pAutoDepth != nullptr ? D3DZB_TRUE : D3DZB_FALSE;
    a[D3DRS_FILLMODE] = D3DFILL_SOLID;
    a[D3DRS_SHADEMODE] = 2;
    a[D3DRS_ZWRITEENABLE] = TRUE;
    a[D3DRS_LASTPIXEL] = TRUE;
    a[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    a[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    a[D3DRS_CULLMODE] = D3DCULL_CCW;
    a[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    a[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    a[D3DRS_FOGSTART] = FloatBits(0.0f);
    a[D3DRS_FOGEND] = FloatBits(1.0f);
    a[D3DRS_FOGDENSITY] = FloatBits(1.0f);
    a[D3DRS_STENCILFAIL] = a[D3DRS_STENCILZFAIL] = a[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    a[D3DRS_CCW_STENCILFAIL] = a[D3DRS_CCW_STENCILZFAIL] = a[D3DRS_CCW_STENCILPASS] =
        D3DSTENCILOP_KEEP;
    a[D3DRS_STENCILFUNC] = a[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
    a[D3DRS_STENCILMASK] = a[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    a[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    a[D3DRS_CLIPPING] = TRUE;
    a[D3DRS_LIGHTING] = TRUE;
    a[D3DRS_COLORVERTEX] = TRUE;
    a[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    a[D3DRS_COLORWRITEENABLE] = 0xF;
    a[D3DRS_BLENDOP] = a[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
    a[D3DRS_BLENDFACTOR] = 0xFFFFFFFF;
    a[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    a[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
    for (auto& aSampler : m_sStates.m_aauSampler)
    {
        aSampler.fill(0);
        aSampler[D3DSAMP_ADDRESSU] = aSampler[D3DSAMP_ADDRESSV] = aSampler[D3DSAMP_ADDRESSW] =
            D3DTADDRESS_WRAP;
        aSampler[D3DSAMP_MAGFILTER] = aSampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        aSampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        aSampler[D3DSAMP_MAXANISOTROPY] = 1;
    }
    m_sStates.m_sWorld = m_sStates.m_sView = m_sStates.m_sProjection = k_sIdentity;
    m_sStates.m_afClipPlane = {0, 0, 0, 0};
    m_sStates.m_sScissor = {0, 0, (LONG)m_sParams.BackBufferWidth, (LONG)m_sParams.BackBufferHeight};
    // The writes above bypass the setters and their comparisons, so the dirty marks have to be
    // raised here for GL, the uniforms and the frame keys.
    m_bStateKeysDirty = true;
    m_bRenderStatesDirty = true;
    m_uSamplersDirty = 0xffff;
    ++m_uTransformSerial;
    DirtyUniforms();
}

// The old back buffer goes first, then the new one is built from the new parameters and the states
// return to their defaults. The frame skip restarts because its record describes the old target.
// *pParams is updated after success.
HRESULT cD3d9Device::Reset(D3DPRESENT_PARAMETERS* pParams)
{
    if (pParams == nullptr)
        return D3DERR_INVALIDCALL;
    SDL_GL_MakeCurrent(m_pWindow, m_pContext);
    ReleaseBackBuffer();
    m_sParams = *pParams;
    m_sSkip.Restart();
    if (!CreateBackBuffer())
        return D3DERR_NOTAVAILABLE;
    *pParams = m_sParams;
    SDL_GL_SetSwapInterval(pParams->PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    SetDefaultStates();
    return D3D_OK;
}

// Draws are issued to GL as they arrive, so opening and closing a scene needs no work.
HRESULT cD3d9Device::BeginScene()
{
    return D3D_OK;
}

HRESULT cD3d9Device::EndScene()
{
    return D3D_OK;
}

// Ends the frame for the frame skip, which decides whether this image differs enough to be shown.
// If so, the whole back buffer is scaled into the client rectangle by the presenter.
HRESULT cD3d9Device::Present(const RECT* pSource, const RECT* pDest, HWND hOverride,
                             const void* pDirtyRegion)
{
    int iWidth = 0, iHeight = 0;
    SDL_GL_GetDrawableSize(m_pWindow, &iWidth, &iHeight);
    RECT sClient = ClientRect();
    // The window's size and the view's place in it enter the frame's key, so moving or resizing
    // the view counts as a change even when the drawing commands are the same.
    const int aiPlace[6] = {iWidth, iHeight, (int)sClient.left, (int)sClient.top,
                            (int)sClient.right, (int)sClient.bottom};
    m_sSkip.Add(aiPlace, sizeof(aiPlace));
    if (m_sSkip.EndFrame() != cD3d9FrameSkip::E_PRESENT_SHOW)
    {
        // The window keeps its image: the frame was not drawn.
        m_pGlContext->Presenter().Pace();
        return D3D_OK;
    }
    // The back buffer holds its top row first; the window wants its bottom row first. The
    // image is scaled into the client rectangle (a child view is part of its SDL window).
    // Copied one to one, every window pixel lands on a texel's centre: the nearest texel is what
    // the filtered read gives, at a quarter of the fetches.
    const bool bOneToOne = sClient.right - sClient.left == (LONG)m_sParams.BackBufferWidth &&
                           sClient.bottom - sClient.top == (LONG)m_sParams.BackBufferHeight;
    // The destination's vertical edges are given in reverse to turn the image over. With a
    // drawable 600 high and a client area from 20 to 580, row 0 goes to GL height 580 and the last
    // row to 20.
    const sD3d9Blit sBlit = {
        m_uReadFramebuffer,
        m_pBackBuffer->GetTextureName(),
        {0, 0, (GLint)m_sParams.BackBufferWidth, (GLint)m_sParams.BackBufferHeight},
        {sClient.left, iHeight - sClient.top, sClient.right, iHeight - sClient.bottom},
        bOneToOne ? (GLenum)GL_NEAREST : (GLenum)GL_LINEAR};
    // The copy binds the window and leaves the scissor test off (ahead, in the present
    // thread's context); the targets are bound again by the next frame's first draw (binding
    // them now would rasterise the frame here).
    m_bTargetsDirty = true;
    m_pGlContext->Presenter().Swap(sBlit);
    if (!m_pGlContext->Presenter().Ahead())
        m_bRenderStatesDirty = true;
    // Set only when a second buffer exists. The exchange itself waits for the next work on the
    // back buffer, so until then it still stands for the image just presented.
    m_bBackBufferShown = m_pSpareBackBuffer != nullptr;
    return D3D_OK;
}

// Exchanges the GL names inside the two texture stores, not the objects, so surface and texture
// pointers held outside keep meaning the back buffer. The buffer taken holds an older image, not
// the one just shown. It runs from KeyTargetWork or StretchRect before the back buffer's name is
// attached.
void cD3d9Device::TakeNextBackBuffer()
{
    if (!m_bBackBufferShown)
        return;
    m_bBackBufferShown = false;
    cD3d9TextureStore& rBack = m_pBackBufferTexture->m_sStore;
    cD3d9TextureStore& rSpare = m_pSpareBackBuffer->m_sStore;
    std::swap(rBack.m_uTexture, rSpare.m_uTexture);
    // Both stores now have different pixels behind the same object, so content keys computed
    // earlier no longer describe them.
    rBack.m_bContentKeyDirty = rSpare.m_bContentKeyDirty = true;
    // The surface keeps a texture name of its own; without this update, drawing would go on into
    // the image being presented. The framebuffer still has the old name attached too, hence the
    // dirty mark below.
    m_pBackBuffer->SetTextureName(rBack.m_uTexture);
    m_bTargetsDirty = true;
}

// Attaches the current colour and depth surfaces to the drawing framebuffer. Binding waits for the
// first draw or clear that needs it, so several target changes in a row cost one update.
void cD3d9Device::BindTargets()
{
    if (!m_bTargetsDirty)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFramebuffer);
    m_bTargetsDirty = false;
    if (m_pRenderTarget != nullptr)
    {
        GLenum eTarget = m_pRenderTarget->GetTarget();
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, eTarget,
                               m_pRenderTarget->GetTextureName(), m_pRenderTarget->GetLevel());
    }
    else
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    // Detaching the combined point empties depth and stencil at once. Otherwise a change from
    // D24S8 to D16 would replace the depth part and leave the old stencil attached.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (m_pDepthStencil != nullptr)
    {
        GLenum eInternal = 0, eAttachment = GL_DEPTH_ATTACHMENT;
        DepthFormat(m_pDepthStencil->Desc().Format, &eInternal, &eAttachment);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, eAttachment, GL_RENDERBUFFER,
                                  m_pDepthStencil->GetRenderbuffer());
    }
}

// Clears the viewport, cut by the scissor if enabled and by the given rectangles. Depth or stencil
// flags without a fitting surface are refused before anything is recorded. A clear that is
// recorded but not drawn still returns D3D_OK.
HRESULT cD3d9Device::Clear(DWORD uCount, const RECT* pRects, DWORD uFlags, D3DCOLOR uColor,
                           float fZ, DWORD uStencil)
{
    m_pGlContext->Presenter().Yield();
    if ((uFlags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0 && m_pDepthStencil == nullptr)
        return D3DERR_INVALIDCALL;
    if ((uFlags & D3DCLEAR_STENCIL) != 0 && m_pDepthStencil->Desc().Format != D3DFMT_D24S8)
        return D3DERR_INVALIDCALL;
    {
        const D3DVIEWPORT9& rV = m_sStates.m_sViewport;
        // The key covers what decides the clear's result: flags, viewport, colour, stencil value,
        // depth and rectangles, plus the scissor while it is enabled. An input left out here would
        // let a changed frame pass as unchanged.
        uint64_t uKey = D3d9HashBytes(&rV, sizeof(rV), uFlags);
        uKey = D3d9HashMix(uKey, ((uint64_t)uColor << 32) | uStencil);
        uKey = D3d9HashBytes(&fZ, sizeof(fZ), uKey);
        if (pRects != nullptr)
            uKey = D3d9HashBytes(pRects, sizeof(RECT) * uCount, uKey);
        if (m_sStates.m_auRender[D3DRS_SCISSORTESTENABLE])
            uKey = D3d9HashBytes(&m_sStates.m_sScissor, sizeof(RECT), uKey);
        if (!KeyTargetWork(uKey))
            return D3D_OK;
    }
    BindTargets();
    GLbitfield uMask = 0;
    if (uFlags & D3DCLEAR_TARGET)
    {
        uMask |= GL_COLOR_BUFFER_BIT;
        // GL clears obey the write masks and Direct3D clears do not, so colour, depth and stencil
        // masks are opened for the parts being cleared. The dirty mark at the end makes the next
        // draw put the recorded masks back.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // D3DCOLOR is packed as alpha, red, green, blue from the top byte down: 0xFF336699 gives
        // red 0.2, green 0.4, blue 0.6 and alpha 1.
        glClearColor(((uColor >> 16) & 0xff) / 255.0f, ((uColor >> 8) & 0xff) / 255.0f,
                     (uColor & 0xff) / 255.0f, (uColor >> 24) / 255.0f);
    }
    if (uFlags & D3DCLEAR_ZBUFFER)
    {
        uMask |= GL_DEPTH_BUFFER_BIT;
        glDepthMask(GL_TRUE);
        glClearDepth(std::clamp(fZ, 0.0f, 1.0f));
    }
    if (uFlags & D3DCLEAR_STENCIL)
    {
        uMask |= GL_STENCIL_BUFFER_BIT;
        glStencilMask(0xFF);
        glClearStencil((GLint)(uStencil & 0xFF));
    }
    // Clears touch the viewport only (and the rectangles within it, when given).
    const D3DVIEWPORT9& rV = m_sStates.m_sViewport;
    RECT sViewport = {(LONG)rV.X, (LONG)rV.Y, (LONG)(rV.X + rV.Width), (LONG)(rV.Y + rV.Height)};
    if (m_sStates.m_auRender[D3DRS_SCISSORTESTENABLE])
    {
        const RECT& rS = m_sStates.m_sScissor;
        sViewport = {std::max(sViewport.left, rS.left), std::max(sViewport.top, rS.top),
                     std::min(sViewport.right, rS.right), std::min(sViewport.bottom, rS.bottom)};
    }
    // glClear ignores the viewport, so the scissor box does the limiting. Each rectangle gets a
    // clear of its own; without a list the loop runs once over the whole area.
    glEnable(GL_SCISSOR_TEST);
    UINT uRects = (pRects != nullptr && uCount > 0) ? uCount : 1;
    for (UINT i = 0; i < uRects; ++i)
    {
        RECT sR = sViewport;
        if (pRects != nullptr && uCount > 0)
        {
            sR.left = std::max(sR.left, pRects[i].left);
            sR.top = std::max(sR.top, pRects[i].top);
            sR.right = std::min(sR.right, pRects[i].right);
            sR.bottom = std::min(sR.bottom, pRects[i].bottom);
        }
        // An intersection that is empty or inverted is skipped, as glScissor rejects a negative
        // width or height.
        if (sR.left >= sR.right || sR.top >= sR.bottom)
            continue;
        glScissor(sR.left, sR.top, sR.right - sR.left, sR.bottom - sR.top);
        glClear(uMask);
    }
    glDisable(GL_SCISSOR_TEST);
    m_bRenderStatesDirty = true; // masks changed
    return D3D_OK;
}

// The viewport reaches GL through ApplyRenderStates and the programs through the screen uniform
// that holds 2 / width and 2 / height, so both have to be refreshed.
HRESULT cD3d9Device::SetViewport(const D3DVIEWPORT9* pViewport)
{
    if (pViewport == nullptr)
        return D3DERR_INVALIDCALL;
    m_sStates.m_sViewport = *pViewport;
    m_bRenderStatesDirty = true;
    DirtyUniforms();
    return D3D_OK;
}

HRESULT cD3d9Device::GetViewport(D3DVIEWPORT9* pViewport)
{
    if (pViewport == nullptr)
        return D3DERR_INVALIDCALL;
    *pViewport = m_sStates.m_sViewport;
    return D3D_OK;
}

// The serial makes the built-in programs upload a new product. The projection also decides between
// eye-depth and plain depth fog in UploadDeviceUniforms, so that case dirties the device uniforms
// as well. Other matrices are refused.
HRESULT cD3d9Device::SetTransform(D3DTRANSFORMSTATETYPE eState, const D3DMATRIX* pMatrix)
{
    if (pMatrix == nullptr)
        return D3DERR_INVALIDCALL;
    switch (eState)
    {
    case D3DTS_WORLD:
        m_sStates.m_sWorld = *pMatrix;
        break;
    case D3DTS_VIEW:
        m_sStates.m_sView = *pMatrix;
        break;
    case D3DTS_PROJECTION:
        m_sStates.m_sProjection = *pMatrix;
        DirtyUniforms();
        break;
    default:
        return D3DERR_INVALIDCALL;
    }
    ++m_uTransformSerial;
    return D3D_OK;
}

HRESULT cD3d9Device::GetTransform(D3DTRANSFORMSTATETYPE eState, D3DMATRIX* pMatrix)
{
    if (pMatrix == nullptr)
        return D3DERR_INVALIDCALL;
    switch (eState)
    {
    case D3DTS_WORLD:
        *pMatrix = m_sStates.m_sWorld;
        break;
    case D3DTS_VIEW:
        *pMatrix = m_sStates.m_sView;
        break;
    case D3DTS_PROJECTION:
        *pMatrix = m_sStates.m_sProjection;
        break;
    default:
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT cD3d9Device::SetRenderState(D3DRENDERSTATETYPE eState, DWORD uValue)
{
    if (eState >= D3DRS_MAX)
        return D3DERR_INVALIDCALL;
    // Repeating a value is common and returns here without dirtying anything.
    if (m_sStates.m_auRender[eState] == uValue)
        return D3D_OK;
    m_sStates.m_auRender[eState] = uValue;
    m_bStateKeysDirty = true;
    // Alpha test and fog are carried out by the programs, so they dirty the uniforms and not the
    // GL state. The clip plane needs both: a GL switch and a uniform. The remaining states go
    // through ApplyRenderStates.
    switch (eState)
    {
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAREF:
    case D3DRS_ALPHAFUNC:
    case D3DRS_FOGENABLE:
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
        DirtyUniforms();
        break;
    case D3DRS_CLIPPLANEENABLE:
        DirtyUniforms();
        m_bRenderStatesDirty = true;
        break;
    default:
        m_bRenderStatesDirty = true;
        break;
    }
    return D3D_OK;
}

HRESULT cD3d9Device::GetRenderState(D3DRENDERSTATETYPE eState, DWORD* pValue)
{
    if (eState >= D3DRS_MAX || pValue == nullptr)
        return D3DERR_INVALIDCALL;
    *pValue = m_sStates.m_auRender[eState];
    return D3D_OK;
}

HRESULT cD3d9Device::SetSamplerState(DWORD uSampler, D3DSAMPLERSTATETYPE eType, DWORD uValue)
{
    if (uSampler >= k_D3D9_STAGES || eType >= D3DSAMP_MAX)
        return D3DERR_INVALIDCALL;
    if (m_sStates.m_aauSampler[uSampler][eType] != uValue)
    {
        m_sStates.m_aauSampler[uSampler][eType] = uValue;
        // One bit per stage, so ApplySamplers updates just the stages that changed; stage 3 sets
        // 0x8.
        m_uSamplersDirty |= 1u << uSampler;
        m_bStateKeysDirty = true;
    }
    return D3D_OK;
}

HRESULT cD3d9Device::GetSamplerState(DWORD uSampler, D3DSAMPLERSTATETYPE eType, DWORD* pValue)
{
    if (uSampler >= k_D3D9_STAGES || eType >= D3DSAMP_MAX || pValue == nullptr)
        return D3DERR_INVALIDCALL;
    *pValue = m_sStates.m_aauSampler[uSampler][eType];
    return D3D_OK;
}

// Binds to GL at once instead of waiting for a draw. The stage holds one reference to its texture.
// A base texture without a texture store is refused before the old one is disturbed.
HRESULT cD3d9Device::SetTexture(DWORD uStage, IDirect3DBaseTexture9* pTexture)
{
    if (uStage >= k_D3D9_STAGES)
        return D3DERR_INVALIDCALL;
    cD3d9TextureStore* pStore = D3d9TextureStore(pTexture);
    if (pTexture != nullptr && pStore == nullptr)
        return D3DERR_INVALIDCALL;
    IDirect3DBaseTexture9* pOld = m_apTextures[uStage];
    if (pOld == pTexture)
        return D3D_OK;
    glActiveTexture(GL_TEXTURE0 + uStage);
    if (pOld != nullptr)
    {
        cD3d9TextureStore* pOldStore = D3d9TextureStore(pOld);
        // A unit has separate bindings for 2D and cube textures. When the target changes, or
        // nothing follows, the old binding is cleared; with the same target the new bind replaces
        // it.
        if (pStore == nullptr || pOldStore->m_eTarget != pStore->m_eTarget)
            glBindTexture(pOldStore->m_eTarget, 0);
        pOld->Release();
    }
    if (pTexture != nullptr)
    {
        pTexture->AddRef();
        glBindTexture(pStore->m_eTarget, pStore->m_uTexture);
    }
    m_apTextures[uStage] = pTexture;
    if (uStage == 0)
        ++m_uTransformSerial; // the built-in program's texture switch
    return D3D_OK;
}

HRESULT cD3d9Device::SetMaterial(const D3DMATERIAL9* pMaterial)
{
    // Fixed-function lighting is never used at the shader levels this device reports.
    return pMaterial != nullptr ? D3D_OK : D3DERR_INVALIDCALL;
}

// One plane is supported, matching the device's reported capability. It is evaluated through a
// uniform, so changing it dirties the uniforms; the GL switch is set from D3DRS_CLIPPLANEENABLE.
HRESULT cD3d9Device::SetClipPlane(DWORD uIndex, const float* pPlane)
{
    if (uIndex != 0 || pPlane == nullptr)
        return D3DERR_INVALIDCALL;
    std::copy(pPlane, pPlane + 4, m_sStates.m_afClipPlane.begin());
    DirtyUniforms();
    return D3D_OK;
}

// An inverted rectangle is refused, because its negative size would reach glScissor. An empty one
// is allowed and lets nothing through.
HRESULT cD3d9Device::SetScissorRect(const RECT* pRect)
{
    if (pRect == nullptr || pRect->left > pRect->right || pRect->top > pRect->bottom)
        return D3DERR_INVALIDCALL;
    m_sStates.m_sScissor = *pRect;
    m_bRenderStatesDirty = true;
    return D3D_OK;
}

HRESULT cD3d9Device::GetScissorRect(RECT* pRect)
{
    if (pRect == nullptr)
        return D3DERR_INVALIDCALL;
    *pRect = m_sStates.m_sScissor;
    return D3D_OK;
}

HRESULT cD3d9Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* pElements,
                                             IDirect3DVertexDeclaration9** ppDecl)
{
    if (pElements == nullptr || ppDecl == nullptr)
        return D3DERR_INVALIDCALL;
    cD3d9VertexDecl* pDecl = new cD3d9VertexDecl();
    if (!pDecl->Build(pElements))
    {
        pDecl->Release();
        return D3DERR_INVALIDCALL;
    }
    *ppDecl = pDecl;
    return D3D_OK;
}

HRESULT cD3d9Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl)
{
    // The new reference is taken before the old one is dropped, so setting the same declaration
    // again cannot destroy it in between.
    if (pDecl != nullptr)
        pDecl->AddRef();
    if (m_pDecl != nullptr)
        m_pDecl->Release();
    m_pDecl = static_cast<cD3d9VertexDecl*>(pDecl);
    m_uFvf = 0;
    m_bInputDirty = true;
    return D3D_OK;
}

// Builds a declaration for a vertex format once and caches it. The map owns the reference until
// the destructor, so the returned pointer is borrowed. Reuse also keeps the pointer stable, which
// matters because KeyDraw hashes its address. A format that cannot be converted gives null and is
// not cached.
cD3d9VertexDecl* cD3d9Device::DeclForFvf(DWORD uFvf)
{
    auto it = m_mFvfDecls.find(uFvf);
    if (it != m_mFvfDecls.end())
        return it->second;
    std::vector<D3DVERTEXELEMENT9> aElements;
    if (!D3d9DeclFromFvf(uFvf, &aElements, nullptr))
        return nullptr;
    cD3d9VertexDecl* pDecl = new cD3d9VertexDecl();
    pDecl->Build(aElements.data());
    m_mFvfDecls[uFvf] = pDecl;
    return pDecl;
}

HRESULT cD3d9Device::SetFVF(DWORD uFvf)
{
    cD3d9VertexDecl* pDecl = DeclForFvf(uFvf);
    if (pDecl == nullptr)
        return D3DERR_INVALIDCALL;
    SetVertexDeclaration(pDecl);
    // Set after SetVertexDeclaration, which resets the format to 0.
    m_uFvf = uFvf;
    return D3D_OK;
}

HRESULT cD3d9Device::GetFVF(DWORD* pFvf)
{
    if (pFvf == nullptr)
        return D3DERR_INVALIDCALL;
    *pFvf = m_uFvf;
    return D3D_OK;
}

// Stream 0 is the one stream supported. Buffer, offset and stride are all baked into the GL
// attribute pointers, so a change to one of them needs ApplyInput again. A null buffer unsets the
// stream.
HRESULT cD3d9Device::SetStreamSource(UINT uStream, IDirect3DVertexBuffer9* pBuffer, UINT uOffset,
                                     UINT uStride)
{
    if (uStream != 0)
        return D3DERR_INVALIDCALL;
    if (pBuffer != nullptr)
        pBuffer->AddRef();
    if (m_pStream != nullptr)
        m_pStream->Release();
    m_pStream = pBuffer;
    m_uStreamOffset = uOffset;
    m_uStreamStride = uStride;
    m_bInputDirty = true;
    return D3D_OK;
}

HRESULT cD3d9Device::SetIndices(IDirect3DIndexBuffer9* pBuffer)
{
    if (pBuffer != nullptr)
        pBuffer->AddRef();
    if (m_pIndices != nullptr)
        m_pIndices->Release();
    m_pIndices = pBuffer;
    // This binding belongs to the vertex array object bound in Init. DrawIndexedPrimitive makes no
    // bind of its own and relies on this one.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,
                 pBuffer != nullptr ? static_cast<cD3d9IndexBuffer*>(pBuffer)->m_sBuffer.m_uBuffer
                                    : 0);
    return D3D_OK;
}

// Neither pointer is counted, so the owner must keep both alive or set null first. A null pSet
// returns to the built-in program; with a set, pUser has to be valid, as PrepareDraw calls through
// it.
void cD3d9Device::SetEffectProgram(sD3d9ProgramSet* pSet, cD3d9ProgramUser* pUser)
{
    m_pEffectPrograms = pSet;
    m_pEffectUser = pUser;
}

// Skips glUseProgram when the program is already in use. The remembered name is right only as long
// as program changes go through here.
void cD3d9Device::UseProgram(GLuint uProgram)
{
    if (m_uBoundProgram != uProgram)
    {
        glUseProgram(uProgram);
        m_uBoundProgram = uProgram;
    }
}

// Translates the whole recorded state in one pass whenever something in it changed. Clear,
// StretchRect and target changes raise the dirty mark too, since they alter GL state or what that
// state depends on.
void cD3d9Device::ApplyRenderStates()
{
    const auto& a = m_sStates.m_auRender;
    const D3DVIEWPORT9& rV = m_sStates.m_sViewport;
    glViewport((GLint)rV.X, (GLint)rV.Y, (GLsizei)rV.Width, (GLsizei)rV.Height);
    glDepthRange(rV.MinZ, rV.MaxZ);

    // Depth testing needs a surface as well as the state, which is why SetDepthStencilSurface
    // dirties the render states.
    bool bDepth = a[D3DRS_ZENABLE] != D3DZB_FALSE && m_pDepthStencil != nullptr;
    if (bDepth)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glDepthMask(a[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    glDepthFunc(CompareFunc(a[D3DRS_ZFUNC]));

    // Front = clockwise on screen: targets hold their top row first, so GL, which counts rows
    // upwards, sees every triangle mirrored and calls it counter-clockwise.
    glFrontFace(GL_CCW);
    if (a[D3DRS_CULLMODE] == D3DCULL_NONE)
        glDisable(GL_CULL_FACE);
    else
    {
        glEnable(GL_CULL_FACE);
        // D3DCULL_CW drops clockwise triangles, which are the front faces under the setting above;
        // D3DCULL_CCW drops the back faces.
        glCullFace(a[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK);
    }
    glPolygonMode(GL_FRONT_AND_BACK, a[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                     : a[D3DRS_FILLMODE] == D3DFILL_POINT   ? GL_POINT
                                                                            : GL_FILL);

    if (a[D3DRS_ALPHABLENDENABLE])
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    // Without the separate-alpha switch, the colour factors and operation serve for alpha too,
    // whatever the alpha states hold.
    if (a[D3DRS_SEPARATEALPHABLENDENABLE])
    {
        glBlendFuncSeparate(BlendFactor(a[D3DRS_SRCBLEND]), BlendFactor(a[D3DRS_DESTBLEND]),
                            BlendFactor(a[D3DRS_SRCBLENDALPHA]),
                            BlendFactor(a[D3DRS_DESTBLENDALPHA]));
        glBlendEquationSeparate(BlendOp(a[D3DRS_BLENDOP]), BlendOp(a[D3DRS_BLENDOPALPHA]));
    }
    else
    {
        glBlendFunc(BlendFactor(a[D3DRS_SRCBLEND]), BlendFactor(a[D3DRS_DESTBLEND]));
        glBlendEquation(BlendOp(a[D3DRS_BLENDOP]));
    }
    D3DCOLOR uFactor = a[D3DRS_BLENDFACTOR];
    glBlendColor(((uFactor >> 16) & 0xff) / 255.0f, ((uFactor >> 8) & 0xff) / 255.0f,
                 (uFactor & 0xff) / 255.0f, (uFactor >> 24) / 255.0f);
    DWORD uWrite = a[D3DRS_COLORWRITEENABLE];
    // Bits 0 to 3 stand for red, green, blue and alpha, so a value of 7 writes colour and keeps
    // the target's alpha.
    glColorMask((uWrite & 1) != 0, (uWrite & 2) != 0, (uWrite & 4) != 0, (uWrite & 8) != 0);

    bool bStencil = a[D3DRS_STENCILENABLE] && m_pDepthStencil != nullptr &&
                    m_pDepthStencil->Desc().Format == D3DFMT_D24S8;
    if (bStencil)
    {
        glEnable(GL_STENCIL_TEST);
        bool bTwoSided = a[D3DRS_TWOSIDEDSTENCILMODE] != 0;
        GLint iRef = (GLint)(a[D3DRS_STENCILREF] & 0xff);
        glStencilFuncSeparate(GL_FRONT, CompareFunc(a[D3DRS_STENCILFUNC]), iRef,
                              a[D3DRS_STENCILMASK]);
        glStencilOpSeparate(GL_FRONT, StencilOp(a[D3DRS_STENCILFAIL]),
                            StencilOp(a[D3DRS_STENCILZFAIL]), StencilOp(a[D3DRS_STENCILPASS]));
        // Back faces are the counter-clockwise ones here, so in two-sided mode they take the CCW
        // states. Otherwise they take the same states as the front. Reference and masks are shared
        // by both sides.
        D3DRENDERSTATETYPE eFunc = bTwoSided ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC;
        glStencilFuncSeparate(GL_BACK, CompareFunc(a[eFunc]), iRef, a[D3DRS_STENCILMASK]);
        glStencilOpSeparate(GL_BACK,
                            StencilOp(a[bTwoSided ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
                            StencilOp(a[bTwoSided ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
                            StencilOp(a[bTwoSided ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS]));
        glStencilMask(a[D3DRS_STENCILWRITEMASK]);
    }
    else
    {
        glDisable(GL_STENCIL_TEST);
        glStencilMask(0xFF);
    }
    float fSlope = BitsFloat(a[D3DRS_SLOPESCALEDEPTHBIAS]);
    float fBias = BitsFloat(a[D3DRS_DEPTHBIAS]);
    if (fSlope != 0.0f || fBias != 0.0f)
    {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // A Direct3D bias is a fraction of the depth range, while glPolygonOffset counts smallest
        // depth steps. Multiplying by 2^24 - 1 converts it for 24-bit depth: a bias of 0.001
        // becomes about 16777 steps.
        glPolygonOffset(fSlope, fBias * 16777215.0f);
    }
    else
        glDisable(GL_POLYGON_OFFSET_FILL);
    if (a[D3DRS_CLIPPLANEENABLE] & 1)
        glEnable(GL_CLIP_DISTANCE0);
    else
        glDisable(GL_CLIP_DISTANCE0);
    // Smoothed lines: GL blends the line's edge coverage into alpha, as Direct3D does with
    // blending on.
    if (a[D3DRS_ANTIALIASEDLINEENABLE])
        glEnable(GL_LINE_SMOOTH);
    else
        glDisable(GL_LINE_SMOOTH);
    // Rows count from the top on both sides: targets hold their top row first.
    if (a[D3DRS_SCISSORTESTENABLE])
    {
        const RECT& rS = m_sStates.m_sScissor;
        glEnable(GL_SCISSOR_TEST);
        glScissor(rS.left, rS.top, rS.right - rS.left, rS.bottom - rS.top);
    }
    else
        glDisable(GL_SCISSOR_TEST);
}

// Brings the sampler objects of the dirty stages up to date. The extension test runs once, on the
// first call, and needs a current context then.
void cD3d9Device::ApplySamplers()
{
    static const bool s_bAnisotropy = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                                      epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
    for (int i = 0; i < k_D3D9_STAGES; ++i)
    {
        if ((m_uSamplersDirty & (1u << i)) == 0)
            continue;
        const auto& a = m_sStates.m_aauSampler[i];
        GLuint uSampler = m_auSamplerObjects[i];
        // GL merges the minification and mipmap filters into one value: linear with mip filter
        // POINT becomes GL_LINEAR_MIPMAP_NEAREST, and mip filter NONE keeps the plain filter.
        // Anisotropic ranks above linear, so it counts as linear here.
        bool bMinLinear = a[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
        GLenum eMin = bMinLinear ? GL_LINEAR : GL_NEAREST;
        if (a[D3DSAMP_MIPFILTER] == D3DTEXF_POINT)
            eMin = bMinLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else if (a[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR)
            eMin = bMinLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glSamplerParameteri(uSampler, GL_TEXTURE_MIN_FILTER, eMin);
        glSamplerParameteri(uSampler, GL_TEXTURE_MAG_FILTER,
                            a[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(uSampler, GL_TEXTURE_WRAP_S, AddressMode(a[D3DSAMP_ADDRESSU]));
        glSamplerParameteri(uSampler, GL_TEXTURE_WRAP_T, AddressMode(a[D3DSAMP_ADDRESSV]));
        glSamplerParameteri(uSampler, GL_TEXTURE_WRAP_R, AddressMode(a[D3DSAMP_ADDRESSW]));
        D3DCOLOR uBorder = a[D3DSAMP_BORDERCOLOR];
        float afBorder[4] = {((uBorder >> 16) & 0xff) / 255.0f, ((uBorder >> 8) & 0xff) / 255.0f,
                             (uBorder & 0xff) / 255.0f, (uBorder >> 24) / 255.0f};
        glSamplerParameterfv(uSampler, GL_TEXTURE_BORDER_COLOR, afBorder);
        // D3DSAMP_MAXMIPLEVEL names the most detailed level allowed, which is GL's minimum LOD: a
        // value of 2 keeps levels 0 and 1 out of use.
        glSamplerParameterf(uSampler, GL_TEXTURE_MIN_LOD, (float)a[D3DSAMP_MAXMIPLEVEL]);
        glSamplerParameterf(uSampler, GL_TEXTURE_LOD_BIAS, BitsFloat(a[D3DSAMP_MIPMAPLODBIAS]));
        if (s_bAnisotropy)
        {
            float fMax = a[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC
                             ? (float)std::max<DWORD>(1, a[D3DSAMP_MAXANISOTROPY])
                             : 1.0f;
            glSamplerParameterf(uSampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, fMax);
        }
    }
    m_uSamplersDirty = 0;
}

// Disables the attributes first, so inputs missing from the new declaration read the constant
// values set in Init instead of an earlier buffer. Without a stream it stops there, as in
// DrawPrimitiveUP, which sets its own pointers.
void cD3d9Device::ApplyInput()
{
    m_bInputDirty = false;
    for (GLuint i = 0; i < E_D3D9ATTRIB_MAX; ++i)
        glDisableVertexAttribArray(i);
    bool bPretransformed = m_pDecl != nullptr && m_pDecl->m_bPretransformed;
    // Whether positions are already in screen space is passed as a uniform, so a change dirties
    // the uniforms. PrepareDraw runs this method before its uniform check for that reason.
    if (bPretransformed != m_bPretransformed)
    {
        m_bPretransformed = bPretransformed;
        DirtyUniforms();
    }
    if (m_pDecl == nullptr || m_pStream == nullptr)
        return;
    // glVertexAttribPointer records the buffer bound at the time of the call, so the bind has to
    // come first.
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<cD3d9VertexBuffer*>(m_pStream)->m_sBuffer.m_uBuffer);
    for (const sD3d9Attrib& rA : m_pDecl->m_aAttribs)
    {
        glVertexAttribPointer(rA.m_uLocation, rA.m_iSize, rA.m_eType, rA.m_bNormalized,
                              (GLsizei)m_uStreamStride,
                              (const void*)(uintptr_t)(rA.m_uOffset + m_uStreamOffset));
        glEnableVertexAttribArray(rA.m_uLocation);
    }
}

// Uploads the values shared by the programs: screen scale, clip plane, alpha test and fog. The
// program remembers the serial it was given, so it is updated again only after DirtyUniforms. It
// must be the program in use, because glUniform writes to that one.
void cD3d9Device::UploadDeviceUniforms(sD3d9Program* pProgram)
{
    pProgram->m_uSerial = m_uUniformSerial;
    const auto& a = m_sStates.m_auRender;
    const D3DVIEWPORT9& rV = m_sStates.m_sViewport;
    // Pixel-to-clip scale: a width of 800 gives 0.0025 per pixel, so 800 pixels span the 2 units
    // of clip space. The lower bound of 1 avoids dividing by zero.
    glUniform4f(pProgram->m_iScreen, 2.0f / (float)std::max<DWORD>(rV.Width, 1),
                2.0f / (float)std::max<DWORD>(rV.Height, 1), m_bPretransformed ? 1.0f : 0.0f, 0.0f);
    if (a[D3DRS_CLIPPLANEENABLE] & 1)
        glUniform4fv(pProgram->m_iClip, 1, m_sStates.m_afClipPlane.data());
    else
        glUniform4f(pProgram->m_iClip, 0, 0, 0, 0);
    // The comparison number doubles as the switch. Direct3D's comparisons start at 1, so 0 can
    // mean that the test is off. The reference stays in the range 0 to 255.
    glUniform4f(pProgram->m_iAlphaTest, a[D3DRS_ALPHATESTENABLE] ? (float)a[D3DRS_ALPHAFUNC] : 0.0f,
                (float)(a[D3DRS_ALPHAREF] & 0xff), 0.0f, 0.0f);
    // The fog mode counts only while fog is enabled, and a mode above D3DFOG_LINEAR is treated as
    // no fog. PrepareDraw applies the same limit when it picks the variant, and the two must
    // agree.
    DWORD uFogMode = a[D3DRS_FOGENABLE] ? a[D3DRS_FOGTABLEMODE] : D3DFOG_NONE;
    glUniform4f(pProgram->m_iFog, uFogMode <= D3DFOG_LINEAR ? (float)uFogMode : 0.0f,
                BitsFloat(a[D3DRS_FOGSTART]), BitsFloat(a[D3DRS_FOGEND]),
                BitsFloat(a[D3DRS_FOGDENSITY]));
    // Eye-depth fog when the projection is w-friendly (_34 = 1), depth fog otherwise.
    const D3DMATRIX& rP = m_sStates.m_sProjection;
    bool bEyeFog = rP._34 == 1.0f && rP._44 == 0.0f;
    D3DCOLOR uFog = a[D3DRS_FOGCOLOR];
    glUniform4f(pProgram->m_iFogColor, ((uFog >> 16) & 0xff) / 255.0f,
                ((uFog >> 8) & 0xff) / 255.0f, (uFog & 0xff) / 255.0f, bEyeFog ? 1.0f : 0.0f);
}

// Brings GL in line with the recorded state just before a draw; false means there is no vertex
// declaration. Targets, states, samplers and inputs come first, then the program, then uniforms,
// which go to the program in use. KeyDraw must already have run, since it may exchange the back
// buffer.
bool cD3d9Device::PrepareDraw()
{
    if (m_pDecl == nullptr)
        return false;
    BindTargets();
    if (m_bRenderStatesDirty)
    {
        ApplyRenderStates();
        m_bRenderStatesDirty = false;
    }
    if (m_uSamplersDirty != 0)
        ApplySamplers();
    if (m_bInputDirty)
        ApplyInput();
    const auto& a = m_sStates.m_auRender;
    const DWORD uFogMode = a[D3DRS_FOGENABLE] ? a[D3DRS_FOGTABLEMODE] : D3DFOG_NONE;
    // Alpha test and fog mode select a compiled variant of the program. The fog mode is placed
    // from bit 1 upwards, so linear fog, mode 3, contributes 6.
    int iVariant = (a[D3DRS_ALPHATESTENABLE] ? k_D3D9_VARIANT_ALPHATEST : 0) |
                   (uFogMode <= D3DFOG_LINEAR ? (int)uFogMode << 1 : 0);
    sD3d9ProgramSet* pSet = m_pEffectPrograms != nullptr ? m_pEffectPrograms : &m_sDefaultPrograms;
    sD3d9Program* pProgram = D3d9ProgramVariant(pSet, iVariant);
    UseProgram(pProgram->m_uProgram);
    if (m_pEffectPrograms != nullptr)
        m_pEffectUser->PrepareProgram(pProgram);
    else
    {
        // A sampler uniform keeps its value in the program, so pointing it at unit 0 once per
        // variant is enough.
        if (!pProgram->m_bPrepared)
        {
            glUniform1i(glGetUniformLocation(pProgram->m_uProgram, "d3d_Texture0"), 0);
            pProgram->m_bPrepared = true;
        }
        // Each variant remembers the transform serial it last received, so a variant that sat
        // unused while matrices changed catches up when it is next chosen. SetTexture raises the
        // same serial for stage 0.
        if (pProgram->m_uParamSerial != m_uTransformSerial)
        {
            D3DMATRIX sAll =
                Multiply(Multiply(m_sStates.m_sWorld, m_sStates.m_sView), m_sStates.m_sProjection);
            // Row-vector matrix as stored = the column-major matrix GLSL multiplies from the left.
            glUniformMatrix4fv(pProgram->m_iWorldViewProj, 1, GL_FALSE, &sAll._11);
            glUniform1f(pProgram->m_iUseTexture, m_apTextures[0] != nullptr ? 1.0f : 0.0f);
            pProgram->m_uParamSerial = m_uTransformSerial;
        }
    }
    if (pProgram->m_uSerial != m_uUniformSerial)
        UploadDeviceUniforms(pProgram);
    return true;
}

// Adds one piece of work to the frame's key and tells the caller whether to carry it out. The
// target addresses are part of the key, so the same draw into another surface counts as different.
// Work is recorded even when it is not drawn, because the comparison needs the complete frame.
bool cD3d9Device::KeyTargetWork(uint64_t uArguments)
{
    uArguments = D3d9HashMix(uArguments, (uint64_t)(uintptr_t)m_pRenderTarget);
    m_sSkip.Add(D3d9HashMix(uArguments, (uint64_t)(uintptr_t)m_pDepthStencil));
    // Work into an off-screen target is done all the same: its owner may keep the picture for
    // later frames (a shadow's silhouette, drawn again only when its caster turns), which a
    // skipped draw would leave stale.
    if (m_pRenderTarget != m_pBackBuffer)
        return true;
    // The first real work on the back buffer after a presented frame exchanges the buffers here,
    // before BindTargets attaches a name.
    if (m_sSkip.Drawing())
        TakeNextBackBuffer();
    return m_sSkip.Drawing();
}

// Hashes what a draw's result depends on: states, declaration, program, effect values, textures,
// buffers and arguments. Something that affects the picture but is missing here would let a
// changed frame be skipped. uData is the caller's key for the vertex and index contents.
bool cD3d9Device::KeyDraw(uint64_t uArguments, uint64_t uData)
{
    // The render and sampler state arrays change less often than draws occur, so their hashes are
    // kept until a setter dirties them.
    if (m_bStateKeysDirty)
    {
        m_uRenderKey = D3d9HashBytes(m_sStates.m_auRender.data(),
                                     sizeof(m_sStates.m_auRender), 3);
        m_uSamplerKey = D3d9HashBytes(m_sStates.m_aauSampler.data(),
                                      sizeof(m_sStates.m_aauSampler), 4);
        m_bStateKeysDirty = false;
    }
    uint64_t uKey = D3d9HashMix(m_uRenderKey, m_uSamplerKey);
    // Hashes the bytes of the state struct from m_sWorld to its end. A field placed ahead of
    // m_sWorld is not covered here and needs a hash of its own, as the two arrays above have.
    uKey = D3d9HashBytes(&m_sStates.m_sWorld,
                         sizeof(sStates) - offsetof(sStates, m_sWorld), uKey);
    uKey = D3d9HashMix(uKey, (uint64_t)(uintptr_t)m_pDecl);
    uKey = D3d9HashMix(uKey, (uint64_t)(uintptr_t)m_pEffectPrograms);
    if (m_pEffectUser != nullptr && m_pEffectPrograms != nullptr)
        uKey = D3d9HashMix(uKey, m_pEffectUser->ValueKey());
    for (int i = 0; i < k_D3D9_STAGES; ++i)
    {
        // Textures enter by content and stage number, so new pixels in the same texture change the
        // key, and so does moving a texture to another stage.
        cD3d9TextureStore* pStore = D3d9TextureStore(m_apTextures[i]);
        if (pStore != nullptr)
            uKey = D3d9HashMix(D3d9HashMix(uKey, i), pStore->ContentKey());
    }
    const auto* pStream = static_cast<cD3d9VertexBuffer*>(m_pStream);
    const auto* pIndices = static_cast<cD3d9IndexBuffer*>(m_pIndices);
    // A static buffer is identified by address and offset. A dynamic one is left out, because its
    // bytes are in uData and the same geometry may lie elsewhere in it in the next frame.
    if (pStream != nullptr && !pStream->m_sBuffer.m_bDynamic)
        uKey = D3d9HashMix(D3d9HashMix(uKey, (uint64_t)(uintptr_t)pStream), m_uStreamOffset);
    if (pIndices != nullptr && !pIndices->m_sBuffer.m_bDynamic)
        uKey = D3d9HashMix(uKey, (uint64_t)(uintptr_t)pIndices);
    uKey = D3d9HashMix(uKey, m_uStreamStride);
    return KeyTargetWork(D3d9HashMix(D3d9HashMix(uKey, uArguments), uData));
}

// Checks the arguments, keys the draw, and reaches GL only if KeyDraw says the work is to be done.
// A draw that is only recorded still returns D3D_OK.
HRESULT cD3d9Device::DrawPrimitive(D3DPRIMITIVETYPE eType, UINT uStartVertex, UINT uCount)
{
    m_pGlContext->Presenter().Yield();
    GLenum eMode;
    GLsizei iVertices;
    if (!PrimitiveMode(eType, uCount, &eMode, &iVertices) || m_pStream == nullptr ||
        m_pDecl == nullptr)
        return D3DERR_INVALIDCALL;
    if (uCount == 0)
        return D3D_OK;
    {
        cD3d9Buffer& rStream = static_cast<cD3d9VertexBuffer*>(m_pStream)->m_sBuffer;
        // For a dynamic buffer the key covers just the bytes this draw reads. With offset 0,
        // stride 32, start vertex 100 and 36 vertices, that is 1152 bytes from byte 3200.
        const uint64_t uData =
            rStream.m_bDynamic
                ? rStream.RangeKey(m_uStreamOffset + (size_t)uStartVertex * m_uStreamStride,
                                   (size_t)iVertices * m_uStreamStride)
                : rStream.ContentKey();
        // A dynamic buffer's bytes are keyed where they are: not where in it they lie.
        const uint64_t uStart = rStream.m_bDynamic ? 0 : uStartVertex;
        if (!KeyDraw(D3d9HashMix(((uint64_t)eType << 32) | uStart, uCount), uData))
            return D3D_OK;
    }
    if (!PrepareDraw())
        return D3DERR_INVALIDCALL;
    glDrawArrays(eMode, (GLint)uStartVertex, iVertices);
    return D3D_OK;
}

// Same sequence as DrawPrimitive, with the index data checked and keyed as well. The index buffer
// used is the one SetIndices bound.
HRESULT cD3d9Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE eType, INT iBaseVertex, UINT uMinIndex,
                                          UINT uNumVertices, UINT uStartIndex, UINT uCount)
{
    m_pGlContext->Presenter().Yield();
    GLenum eMode;
    GLsizei iIndices;
    if (!PrimitiveMode(eType, uCount, &eMode, &iIndices) || m_pStream == nullptr ||
        m_pIndices == nullptr || m_pDecl == nullptr)
        return D3DERR_INVALIDCALL;
    if (uCount == 0)
        return D3D_OK;
    cD3d9IndexBuffer* pIndices = static_cast<cD3d9IndexBuffer*>(m_pIndices);
    bool b32 = pIndices->m_eFormat == D3DFMT_INDEX32;
    size_t uBytes = b32 ? 4 : 2;
    // The index range must lie inside the buffer: 36 two-byte indices from index 30 end at byte
    // 132, so a smaller buffer is refused before GL reads past it.
    if ((uStartIndex + (size_t)iIndices) * uBytes > pIndices->m_sBuffer.m_aData.size())
        return D3DERR_INVALIDCALL;
    {
        cD3d9Buffer& rStream = static_cast<cD3d9VertexBuffer*>(m_pStream)->m_sBuffer;
        cD3d9Buffer& rIndices = pIndices->m_sBuffer;
        // For a dynamic stream the range starts at base vertex plus minimum index and covers
        // uNumVertices. The caller's two numbers must therefore describe the vertices really used,
        // or changes outside that range go unnoticed.
        uint64_t uData =
            rStream.m_bDynamic
                ? rStream.RangeKey(m_uStreamOffset +
                                       (size_t)std::max<INT>(0, iBaseVertex + (INT)uMinIndex) *
                                           m_uStreamStride,
                                   (size_t)uNumVertices * m_uStreamStride)
                : rStream.ContentKey();
        uData = D3d9HashMix(uData, rIndices.m_bDynamic
                                       ? rIndices.RangeKey(uStartIndex * uBytes, iIndices * uBytes)
                                       : rIndices.ContentKey());
        // Dynamic buffers' bytes are keyed where they are: not where in them they lie.
        const INT iBase = rStream.m_bDynamic ? iBaseVertex + (INT)uMinIndex : iBaseVertex;
        uint64_t uArguments =
            D3d9HashMix(((uint64_t)eType << 32) | (uint32_t)(rStream.m_bDynamic ? 0 : iBase), uCount);
        uArguments = D3d9HashMix(uArguments, ((uint64_t)(rStream.m_bDynamic ? 0 : uMinIndex) << 32) |
                                                 uNumVertices);
        uArguments = D3d9HashMix(
            uArguments, ((uint64_t)(rIndices.m_bDynamic ? 0 : uStartIndex) << 1) | (b32 ? 1 : 0));
        if (!KeyDraw(uArguments, uData))
            return D3D_OK;
    }
    if (!PrepareDraw())
        return D3DERR_INVALIDCALL;
    // GL adds the base vertex to each index as it fetches. The start is given as a byte offset
    // into the bound index buffer, so index 30 becomes 60 for 16-bit indices.
    glDrawElementsBaseVertex(eMode, iIndices, b32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             (const void*)(uintptr_t)(uStartIndex * uBytes), iBaseVertex);
    return D3D_OK;
}

// Draws from the caller's memory by copying it into m_uStreamBuffer. The data is hashed and
// uploaded during the call, so the caller may reuse it afterwards. The stream is unset even when
// the draw is then skipped.
HRESULT cD3d9Device::DrawPrimitiveUP(D3DPRIMITIVETYPE eType, UINT uCount, const void* pData,
                                     UINT uStride)
{
    m_pGlContext->Presenter().Yield();
    GLenum eMode;
    GLsizei iVertices;
    if (!PrimitiveMode(eType, uCount, &eMode, &iVertices) || pData == nullptr || uStride == 0)
        return D3DERR_INVALIDCALL;
    // Direct3D leaves stream 0 unset after a draw from user memory.
    SetStreamSource(0, nullptr, 0, 0);
    if (m_pDecl == nullptr)
        return D3DERR_INVALIDCALL;
    if (uCount == 0)
        return D3D_OK;
    if (!KeyDraw(D3d9HashMix(((uint64_t)eType << 32) | uStride, uCount),
                 D3d9HashBytes(pData, (size_t)iVertices * uStride, 2)))
        return D3D_OK;
    if (!PrepareDraw())
        return D3DERR_INVALIDCALL;
    glBindBuffer(GL_ARRAY_BUFFER, m_uStreamBuffer);
    // Giving the buffer new storage for each draw lets GL keep the previous contents for draws
    // still in flight instead of waiting for them.
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)iVertices * uStride, pData, GL_STREAM_DRAW);
    // PrepareDraw left the attributes disabled, as no stream is set, so they are pointed at the
    // copied data here.
    for (const sD3d9Attrib& rA : m_pDecl->m_aAttribs)
    {
        glVertexAttribPointer(rA.m_uLocation, rA.m_iSize, rA.m_eType, rA.m_bNormalized,
                              (GLsizei)uStride, (const void*)(uintptr_t)rA.m_uOffset);
        glEnableVertexAttribArray(rA.m_uLocation);
    }
    glDrawArrays(eMode, 0, iVertices);
    // The attribute pointers now refer to m_uStreamBuffer, so the next draw has to set them up
    // again from its own stream.
    m_bInputDirty = true;
    return D3D_OK;
}

// The hold keeps the GL context alive for as long as the buffer exists, even past the device. The
// dynamic flag decides how draws key the contents: by the range read or by the whole buffer. On
// failure *ppBuffer is left untouched.
HRESULT cD3d9Device::CreateVertexBuffer(UINT uLength, DWORD uUsage, DWORD uFvf, D3DPOOL ePool,
                                        IDirect3DVertexBuffer9** ppBuffer, HANDLE* pShared)
{
    if (ppBuffer == nullptr)
        return D3DERR_INVALIDCALL;
    cD3d9VertexBuffer* pBuffer = new cD3d9VertexBuffer();
    pBuffer->m_sHold.Hold(m_pGlContext);
    pBuffer->m_sBuffer.m_bDynamic = (uUsage & D3DUSAGE_DYNAMIC) != 0;
    if (!pBuffer->m_sBuffer.Create(uLength))
    {
        pBuffer->Release();
        return D3DERR_INVALIDCALL;
    }
    *ppBuffer = pBuffer;
    return D3D_OK;
}

// The index format is kept with the buffer, because DrawIndexedPrimitive takes the index size and
// the GL type from it.
HRESULT cD3d9Device::CreateIndexBuffer(UINT uLength, DWORD uUsage, D3DFORMAT eFormat, D3DPOOL ePool,
                                       IDirect3DIndexBuffer9** ppBuffer, HANDLE* pShared)
{
    if (ppBuffer == nullptr || (eFormat != D3DFMT_INDEX16 && eFormat != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    cD3d9IndexBuffer* pBuffer = new cD3d9IndexBuffer();
    pBuffer->m_sHold.Hold(m_pGlContext);
    pBuffer->m_sBuffer.m_bDynamic = (uUsage & D3DUSAGE_DYNAMIC) != 0;
    pBuffer->m_eFormat = eFormat;
    if (!pBuffer->m_sBuffer.Create(uLength))
    {
        pBuffer->Release();
        return D3DERR_INVALIDCALL;
    }
    *ppBuffer = pBuffer;
    return D3D_OK;
}

// Size, level and format checks are left to the store's Create; when it refuses, the new object is
// released and *ppTexture stays as it was.
HRESULT cD3d9Device::CreateTexture(UINT uWidth, UINT uHeight, UINT uLevels, DWORD uUsage,
                                   D3DFORMAT eFormat, D3DPOOL ePool, IDirect3DTexture9** ppTexture,
                                   HANDLE* pShared)
{
    if (ppTexture == nullptr)
        return D3DERR_INVALIDCALL;
    cD3d9Texture* pTexture = new cD3d9Texture(this);
    pTexture->m_sHold.Hold(m_pGlContext);
    if (!pTexture->m_sStore.Create(this, GL_TEXTURE_2D, uWidth, uHeight, uLevels, uUsage, eFormat,
                                   ePool))
    {
        pTexture->Release();
        return D3DERR_INVALIDCALL;
    }
    *ppTexture = pTexture;
    return D3D_OK;
}

// Cube faces are not offered as render targets, so that usage is refused up front. Otherwise this
// is CreateTexture with one edge length for both sides.
HRESULT cD3d9Device::CreateCubeTexture(UINT uEdge, UINT uLevels, DWORD uUsage, D3DFORMAT eFormat,
                                       D3DPOOL ePool, IDirect3DCubeTexture9** ppTexture,
                                       HANDLE* pShared)
{
    if (ppTexture == nullptr || (uUsage & D3DUSAGE_RENDERTARGET) != 0)
        return D3DERR_INVALIDCALL;
    cD3d9CubeTexture* pTexture = new cD3d9CubeTexture(this);
    pTexture->m_sHold.Hold(m_pGlContext);
    if (!pTexture->m_sStore.Create(this, GL_TEXTURE_CUBE_MAP, uEdge, uEdge, uLevels, uUsage,
                                   eFormat, ePool))
    {
        pTexture->Release();
        return D3DERR_INVALIDCALL;
    }
    *ppTexture = pTexture;
    return D3D_OK;
}

// Backed by a renderbuffer, so it can be attached for drawing but not sampled as a texture. The
// new surface takes over the GL name. Multisampling arguments have no effect, and the description
// reports none.
HRESULT cD3d9Device::CreateDepthStencilSurface(UINT uWidth, UINT uHeight, D3DFORMAT eFormat,
                                               D3DMULTISAMPLE_TYPE eMultiSample, DWORD uQuality,
                                               BOOL bDiscard, IDirect3DSurface9** ppSurface,
                                               HANDLE* pShared)
{
    GLenum eInternal, eAttachment;
    if (ppSurface == nullptr || !DepthFormat(eFormat, &eInternal, &eAttachment) || uWidth == 0 ||
        uHeight == 0 || uWidth > 8192 || uHeight > 8192)
        return D3DERR_INVALIDCALL;
    GLuint uRenderbuffer = 0;
    glGenRenderbuffers(1, &uRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, uRenderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, eInternal, (GLsizei)uWidth, (GLsizei)uHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    D3DSURFACE_DESC sDesc = {
        eFormat, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE, 0,
        uWidth,  uHeight};
    cD3d9Surface* pSurface = new cD3d9Surface(this, uRenderbuffer, sDesc);
    pSurface->m_sHold.Hold(m_pGlContext);
    *ppSurface = pSurface;
    return D3D_OK;
}

// The caller receives a reference of its own and has to release it.
HRESULT cD3d9Device::GetRenderTarget(DWORD uIndex, IDirect3DSurface9** ppSurface)
{
    if (uIndex != 0 || ppSurface == nullptr || m_pRenderTarget == nullptr)
        return D3DERR_INVALIDCALL;
    m_pRenderTarget->AddRef();
    *ppSurface = m_pRenderTarget;
    return D3D_OK;
}

// Accepts a colour surface created for rendering; null, depth surfaces and ordinary textures are
// refused. The new reference is taken before the old one is dropped, so the current target can be
// set again.
HRESULT cD3d9Device::SetRenderTarget(DWORD uIndex, IDirect3DSurface9* pSurface)
{
    cD3d9Surface* pTarget = static_cast<cD3d9Surface*>(pSurface);
    if (uIndex != 0 || pTarget == nullptr || pTarget->IsDepth() ||
        (pTarget->Desc().Usage & D3DUSAGE_RENDERTARGET) == 0)
        return D3DERR_INVALIDCALL;
    pTarget->AddRef();
    m_pRenderTarget->Release();
    m_pRenderTarget = pTarget;
    m_bTargetsDirty = true;
    // As in Direct3D, the viewport becomes the whole new target.
    m_sStates.m_sViewport = {0, 0, pTarget->Desc().Width, pTarget->Desc().Height, 0.0f, 1.0f};
    // The scissor is reset with the viewport; a rectangle kept from a larger target could reach
    // outside this one.
    m_sStates.m_sScissor = {0, 0, (LONG)pTarget->Desc().Width, (LONG)pTarget->Desc().Height};
    m_bRenderStatesDirty = true;
    DirtyUniforms();
    return D3D_OK;
}

// Without a depth surface *ppSurface is set to null and D3DERR_NOTFOUND returned, so the caller
// does not keep a stale pointer.
HRESULT cD3d9Device::GetDepthStencilSurface(IDirect3DSurface9** ppSurface)
{
    if (ppSurface == nullptr)
        return D3DERR_INVALIDCALL;
    *ppSurface = m_pDepthStencil;
    if (m_pDepthStencil == nullptr)
        return D3DERR_NOTFOUND;
    m_pDepthStencil->AddRef();
    return D3D_OK;
}

// Null is allowed and removes the depth buffer. ApplyRenderStates then switches depth and stencil
// tests off, which is why the render states are dirtied along with the targets.
HRESULT cD3d9Device::SetDepthStencilSurface(IDirect3DSurface9* pSurface)
{
    cD3d9Surface* pDepth = static_cast<cD3d9Surface*>(pSurface);
    if (pDepth != nullptr && !pDepth->IsDepth())
        return D3DERR_INVALIDCALL;
    if (pDepth != nullptr)
        pDepth->AddRef();
    if (m_pDepthStencil != nullptr)
        m_pDepthStencil->Release();
    m_pDepthStencil = pDepth;
    m_bTargetsDirty = true;
    m_bRenderStatesDirty = true;
    return D3D_OK;
}

// Copies colour between two different surfaces, scaling if the rectangles differ in size; a null
// rectangle means the whole surface. The copy enters the frame's key before the decision whether
// to perform it.
HRESULT cD3d9Device::StretchRect(IDirect3DSurface9* pSource, const RECT* pSourceRect,
                                 IDirect3DSurface9* pDest, const RECT* pDestRect,
                                 D3DTEXTUREFILTERTYPE eFilter)
{
    m_pGlContext->Presenter().Yield();
    cD3d9Surface* pSrc = static_cast<cD3d9Surface*>(pSource);
    cD3d9Surface* pDst = static_cast<cD3d9Surface*>(pDest);
    if (pSrc == nullptr || pDst == nullptr || pSrc == pDst || pSrc->IsDepth() || pDst->IsDepth())
        return D3DERR_INVALIDCALL;
    RECT sSrc = {0, 0, (LONG)pSrc->Desc().Width, (LONG)pSrc->Desc().Height};
    RECT sDst = {0, 0, (LONG)pDst->Desc().Width, (LONG)pDst->Desc().Height};
    if (pSourceRect != nullptr)
        sSrc = *pSourceRect;
    if (pDestRect != nullptr)
        sDst = *pDestRect;
    {
        const RECT asRects[2] = {sSrc, sDst};
        uint64_t uKey = D3d9HashBytes(asRects, sizeof(asRects), eFilter);
        uKey = D3d9HashMix(uKey, (uint64_t)(uintptr_t)pSrc);
        m_sSkip.Add(D3d9HashMix(uKey, (uint64_t)(uintptr_t)pDst));
        // A copy into another target (a screenshot of the back buffer among them) is made all
        // the same: while the frame is only compared, the back buffer holds the last image
        // drawn, and off-screen targets are drawn.
        if (!m_sSkip.Drawing() && pDst == m_pBackBuffer)
            return D3D_OK;
    }
    // A copy into the back buffer counts as the frame's first work on it, so the buffers are
    // exchanged before its name is attached. A back buffer that was already presented is settled
    // first when it is the source.
    if (pDst == m_pBackBuffer)
        TakeNextBackBuffer();
    else if (pSrc == m_pBackBuffer && m_bBackBufferShown)
        Settle();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_uReadFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, pSrc->GetTarget(),
                           pSrc->GetTextureName(), pSrc->GetLevel());
    // The destination goes through the draw framebuffer for the time of the copy.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_uFramebuffer);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, pDst->GetTarget(),
                           pDst->GetTextureName(), pDst->GetLevel());
    // A bound depth buffer smaller than the destination would clip the copy to its own size.
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    // The scissor test would limit the blit to its box, so it is switched off for the copy.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Both hold their top row first: a straight copy keeps the orientation.
    glBlitFramebuffer(sSrc.left, sSrc.top, sSrc.right, sSrc.bottom, sDst.left, sDst.top, sDst.right,
                      sDst.bottom, GL_COLOR_BUFFER_BIT,
                      eFilter >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    // The drawing framebuffer was borrowed for the destination and lost its depth attachment, so
    // the recorded targets are attached again at once; the GL states follow at the next draw.
    m_bTargetsDirty = true;
    m_bRenderStatesDirty = true;
    BindTargets();
    return D3D_OK;
}

// Reads a rectangle of a colour surface into pOut, which must have room for all its pixels in the
// surface's own format. Rows come out top first without turning, as that is how targets store
// them. False means a depth surface, an unknown format or a GL error.
bool cD3d9Device::ReadSurface(cD3d9Surface* pSurface, const RECT& rRect, void* pOut)
{
    sD3d9GlFormat sGl;
    if (pSurface->IsDepth() || !D3d9GlFormat(pSurface->Desc().Format, &sGl))
        return false;
    m_sSkip.Taint();
    if (pSurface == m_pBackBuffer && m_bBackBufferShown)
        Settle();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_uReadFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, pSurface->GetTarget(),
                           pSurface->GetTextureName(), pSurface->GetLevel());
    // Rows are written without padding: 5 pixels of 2 bytes take 10 bytes, where GL's default
    // alignment of 4 would use 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(rRect.left, rRect.top, rRect.right - rRect.left, rRect.bottom - rRect.top,
                 sGl.m_eFormat, sGl.m_eType, pOut);
    // Reading changed the read framebuffer binding; BindTargets binds the drawing framebuffer for
    // both uses again.
    m_bTargetsDirty = true;
    BindTargets();
    return glGetError() == GL_NO_ERROR;
}

// Copies m_sStates and nothing else: textures, stream, indices, declaration, program and targets
// live in other members and are not part of a state block.
void cD3d9Device::CaptureStates(sStates* pOut) const
{
    *pOut = m_sStates;
}

// The whole struct is replaced without comparing values, so everything derived from it is marked
// dirty, as at the end of SetDefaultStates.
void cD3d9Device::ApplyStates(const sStates& rStates)
{
    m_sStates = rStates;
    m_bStateKeysDirty = true;
    m_bRenderStatesDirty = true;
    m_uSamplersDirty = 0xffff;
    ++m_uTransformSerial;
    DirtyUniforms();
}

// The block captures the same full set of states whatever type is asked for, and the caller owns
// the returned reference.
HRESULT cD3d9Device::CreateStateBlock(D3DSTATEBLOCKTYPE eType, IDirect3DStateBlock9** ppBlock)
{
    if (ppBlock == nullptr)
        return D3DERR_INVALIDCALL;
    *ppBlock = new cD3d9StateBlock(this);
    return D3D_OK;
}

// The reference keeps the device alive as long as the block exists, so Apply has a device to write
// to. States are captured at once, which makes the block usable without a call to Capture.
cD3d9StateBlock::cD3d9StateBlock(cD3d9Device* pDevice) : m_pDevice(pDevice)
{
    m_pDevice->AddRef();
    m_pDevice->CaptureStates(&m_sStates);
}

cD3d9StateBlock::~cD3d9StateBlock()
{
    m_pDevice->Release();
}

// Replaces the earlier snapshot with the device's present states.
HRESULT cD3d9StateBlock::Capture()
{
    m_pDevice->CaptureStates(&m_sStates);
    return D3D_OK;
}

// Puts the snapshot back, viewport, scissor and transforms included. The snapshot itself is
// unchanged, so the block can be applied again.
HRESULT cD3d9StateBlock::Apply()
{
    m_pDevice->ApplyStates(m_sStates);
    return D3D_OK;
}
