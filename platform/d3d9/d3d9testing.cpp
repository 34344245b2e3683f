/*
 * Supports the tests with a hidden window and device, a read-back of the window's pixels, and two
 * scenes drawn by direct GL calls in the device's own context. A test makes the window, then the
 * device, and hands that device to the scenes and the read-back. These call Settle before their
 * own GL work, so that an earlier frame is finished first. The scenes put the device's vertex
 * array and program back after use, because both sides share one GL state. The mesh scene draws
 * straight from the buffers and textures of the Direct3D objects, which must therefore outlive it.
 */
#include "d3d9testing.h"

#include "d3d9device.h"
#include "win32_sdl.h"

#include <algorithm>
#include <initializer_list>

// The returned handle is really the SDL window pointer. If the window cannot be made, the video
// subsystem started above is shut down again and the result is null.
HWND D3d9TestCreateWindow(int iWidth, int iHeight)
{
    if (!Win32StartSdlVideo())
        return nullptr;
    SDL_Window* pWindow =
        SDL_CreateWindow("d3d9 test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, iWidth,
                         iHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (pWindow == nullptr)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    return reinterpret_cast<HWND>(pWindow);
}

// Both outputs are set in every case. When only CreateDevice fails, *ppD3d is still a live object
// that the caller has to release.
bool D3d9TestCreateDevice(HWND hWnd, IDirect3D9** ppD3d, IDirect3DDevice9** ppDevice)
{
    *ppD3d = hWnd != nullptr ? Direct3DCreate9(D3D_SDK_VERSION) : nullptr;
    *ppDevice = nullptr;
    if (*ppD3d == nullptr)
        return false;
    D3DPRESENT_PARAMETERS sParams = {};
    sParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    sParams.hDeviceWindow = hWnd;
    sParams.Windowed = TRUE;
    sParams.EnableAutoDepthStencil = TRUE;
    sParams.AutoDepthStencilFormat = D3DFMT_D24S8;
    // Presenting does not wait for the display's refresh, so the refresh rate does not cap
    // measured times.
    sParams.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return SUCCEEDED((*ppD3d)->CreateDevice(0, D3DDEVTYPE_HAL, hWnd,
                                            D3DCREATE_HARDWARE_VERTEXPROCESSING, &sParams,
                                            ppDevice));
}

// Shuts down the video subsystem only if there was a window, to match the start in
// D3d9TestCreateWindow.
void D3d9TestDestroyWindow(HWND hWnd)
{
    SDL_Window* pWindow = D3d9WindowFromHwnd(hWnd);
    if (pWindow == nullptr)
        return;
    SDL_DestroyWindow(pWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace
{
// Has no depth conversion or y flip: the matrix leads directly to GL clip space, where the cubes
// sit around depth 0.5.
const char* const k_pBenchVertex = R"(#version 330 core
in vec4 inPosition;
uniform mat4 g_World;
void main() { gl_Position = g_World * vec4(inPosition.xyz, 1.0); }
)";
const char* const k_pBenchFragment = R"(#version 330 core
out vec4 o;
void main() { o = vec4(1.0, 0.5, 0.25, 1.0); }
)";

// A frame presented before may still be on its way to the window.
void Settle(IDirect3DDevice9* pDevice)
{
    // The cast limits this to devices made by this Direct3D layer.
    static_cast<cD3d9Device*>(pDevice)->Settle();
}

GLuint BenchShader(GLenum eStage, const char* pText)
{
    GLuint u = glCreateShader(eStage);
    glShaderSource(u, 1, &pText, nullptr);
    glCompileShader(u);
    return u;
}

// A program of the two stages with the attributes at locations 0, 1, ... in the order given.
GLuint BenchProgram(const char* pVertex, const char* pFragment,
                    std::initializer_list<const char*> aAttributes)
{
    GLuint uVertex = BenchShader(GL_VERTEX_SHADER, pVertex);
    GLuint uFragment = BenchShader(GL_FRAGMENT_SHADER, pFragment);
    GLuint uProgram = glCreateProgram();
    glAttachShader(uProgram, uVertex);
    glAttachShader(uProgram, uFragment);
    GLuint uLocation = 0;
    // Binding names to locations works only before the link.
    for (const char* pName : aAttributes)
        glBindAttribLocation(uProgram, uLocation++, pName);
    glLinkProgram(uProgram);
    glDeleteShader(uVertex);
    glDeleteShader(uFragment);
    return uProgram;
}
} // namespace

cD3d9DirectGlScene::cD3d9DirectGlScene(IDirect3DDevice9* pDevice) : m_pDevice(pDevice)
{
    Settle(m_pDevice);
    m_uProgram = BenchProgram(k_pBenchVertex, k_pBenchFragment, {"inPosition"});
    m_iWorld = glGetUniformLocation(m_uProgram, "g_World");
    // The bits of a corner's index give its position: bit 0 is x, bit 1 is y, bit 2 is z. Corner 5
    // (binary 101) is therefore 1, -1, 1.
    const float afCube[8 * 3] = {-1, -1, -1, 1, -1, -1, -1, 1, -1, 1, 1, -1,
                                 -1, -1, 1,  1, -1, 1,  -1, 1, 1,  1, 1, 1};
    const uint16_t auIndices[36] = {0, 1, 2, 2, 1, 3, 4, 6, 5, 5, 6, 7, 0, 2, 4, 4, 2, 6,
                                    1, 5, 3, 3, 5, 7, 0, 4, 1, 1, 4, 5, 2, 3, 6, 6, 3, 7};
    // The device's vertex array is put back at the end, or its next draw would use the cube's
    // buffers.
    GLint iOldVertexArray = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &iOldVertexArray);
    glGenVertexArrays(1, &m_uVertexArray);
    glBindVertexArray(m_uVertexArray);
    glGenBuffers(2, m_aBuffers);
    glBindBuffer(GL_ARRAY_BUFFER, m_aBuffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(afCube), afCube, GL_STATIC_DRAW);
    // The vertex array records this binding, so it must be made while the array is bound. Draw
    // then needs to bind only the array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_aBuffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(auIndices), auIndices, GL_STATIC_DRAW);
    // The null pointer means offset 0 in the bound vertex buffer. The shader's vec4 gets its
    // missing w as 1 from GL.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    glEnableVertexAttribArray(0);
    glBindVertexArray((GLuint)iOldVertexArray);
}

cD3d9DirectGlScene::~cD3d9DirectGlScene()
{
    Settle(m_pDevice);
    glDeleteBuffers(2, m_aBuffers);
    glDeleteVertexArrays(1, &m_uVertexArray);
    glDeleteProgram(m_uProgram);
}

// Draws one cube per batch, each with its own matrix upload and draw call, so the cost of many
// small draws shows.
void cD3d9DirectGlScene::Draw(int iBatches)
{
    Settle(m_pDevice);
    GLint iOldVertexArray = 0, iOldProgram = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &iOldVertexArray);
    glGetIntegerv(GL_CURRENT_PROGRAM, &iOldProgram);
    glUseProgram(m_uProgram);
    glBindVertexArray(m_uVertexArray);
    for (int i = 0; i < iBatches; ++i)
    {
        // The same tiny cubes on a grid as the stand-in's scene.
        float s = 0.01f;
        // Column-major: the last four values are the translation. Columns are 0.06 apart and a row
        // holds 32 cubes, so cube 33 sits at -0.89, -0.89, and cube 1024 falls on cube 0 again.
        float afWorld[16] = {s,
                             0,
                             0,
                             0,
                             0,
                             s,
                             0,
                             0,
                             0,
                             0,
                             s,
                             0,
                             -0.95f + 0.06f * (i % 32),
                             -0.95f + 0.06f * (i / 32 % 32),
                             0.5f,
                             1};
        glUniformMatrix4fv(m_iWorld, 1, GL_FALSE, afWorld);
        glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
    }
    // Waits until the GPU is done, so a time taken around Draw covers the rendering and not just
    // the queueing of commands.
    glFinish();
    glBindVertexArray((GLuint)iOldVertexArray);
    glUseProgram((GLuint)iOldProgram);
}

// Marks the end of a measured stretch: on return GL has completed all commands given so far.
void D3d9TestFinish(IDirect3DDevice9* pDevice)
{
    Settle(pDevice);
    glFinish();
}

// Returns the back buffer's pixels with the top row first. On a little-endian machine each value
// reads as 0xAARRGGBB. Width and height should not exceed the window's size, since pixels outside
// it are undefined.
std::vector<uint32_t> D3d9TestReadWindow(IDirect3DDevice9* pDevice, int iWidth, int iHeight)
{
    Settle(pDevice);
    GLint iRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &iRead);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    std::vector<uint32_t> aRows((size_t)iWidth * iHeight);
    glReadPixels(0, 0, iWidth, iHeight, GL_BGRA, GL_UNSIGNED_BYTE, aRows.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)iRead);
    // GL counts the window's rows from its bottom.
    std::vector<uint32_t> aOut(aRows.size());
    // With a height of 480, output row 0 comes from GL's row 479.
    for (int y = 0; y < iHeight; ++y)
        std::copy_n(&aRows[(size_t)(iHeight - 1 - y) * iWidth], iWidth, &aOut[(size_t)y * iWidth]);
    return aOut;
}

namespace
{
// Applies the same y flip and depth change as the vertex epilogue of the Direct3D effects, so both
// can take the same matrix: z = 0 becomes -w and z = w stays w.
const char* const k_pMeshVertex = R"(#version 330 core
in vec4 inPosition;
in vec4 inTexCoord0;
in vec4 inTexCoord1;
uniform mat4 g_mWorldViewProjection;
out vec2 vUv;
out vec2 vUvLightMap;
void main()
{
    gl_Position = g_mWorldViewProjection * vec4(inPosition.xyz, 1.0);
    gl_Position.y = -gl_Position.y;
    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;
    vUv = inTexCoord0.xy;
    vUvLightMap = inTexCoord1.xy;
}
)";
const char* const k_pMeshFragment = R"(#version 330 core
in vec2 vUv;
in vec2 vUvLightMap;
uniform sampler2D s_Texture;
uniform sampler2D s_LightMap;
out vec4 o;
void main() { o = vec4(texture(s_Texture, vUv).rgb * texture(s_LightMap, vUvLightMap).rgb, 1.0); }
)";
} // namespace

// The mesh pointer serves only to recognise a mesh that was added before. No reference is held, so
// the caller must keep the mesh alive while the scene exists.
struct cD3d9DirectGlMeshes::sMesh
{
    ID3DXMesh* m_pMesh;
    GLuint m_uVertexArray;
    std::vector<DWORD> m_aAttributes; // one per face
};

// Holds an index rather than a pointer to the mesh entry, because the mesh list moves its entries
// when it grows. The texture names are borrowed, too.
struct cD3d9DirectGlMeshes::sDraw
{
    size_t m_uMesh;
    GLint m_iFirst; // first index
    GLsizei m_iCount;
    float m_aMatrix[16];
    GLuint m_uTexture;
    GLuint m_uLightmap;
};

cD3d9DirectGlMeshes::cD3d9DirectGlMeshes(IDirect3DDevice9* pDevice) : m_pDevice(pDevice)
{
    Settle(m_pDevice);
    m_uProgram = BenchProgram(k_pMeshVertex, k_pMeshFragment,
                              {"inPosition", "inTexCoord0", "inTexCoord1"});
    m_iMatrix = glGetUniformLocation(m_uProgram, "g_mWorldViewProjection");
    GLint iOld = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &iOld);
    // glUniform1i acts on the program in use, so this one is made current for the two sampler
    // settings and the old one is restored afterwards.
    glUseProgram(m_uProgram);
    glUniform1i(glGetUniformLocation(m_uProgram, "s_Texture"), 0);
    glUniform1i(glGetUniformLocation(m_uProgram, "s_LightMap"), 1);
    glUseProgram((GLuint)iOld);
    // The lists are cast back to their element types on use, as sDraw and sMesh are defined only
    // here.
    m_pDraws = new std::vector<sDraw>();
    m_pMeshes = new std::vector<sMesh>();
}

cD3d9DirectGlMeshes::~cD3d9DirectGlMeshes()
{
    Settle(m_pDevice);
    auto* pMeshes = static_cast<std::vector<sMesh>*>(m_pMeshes);
    // Only the vertex arrays belong to the scene; the buffers they refer to are the meshes' own.
    for (sMesh& r : *pMeshes)
        glDeleteVertexArrays(1, &r.m_uVertexArray);
    delete pMeshes;
    delete static_cast<std::vector<sDraw>*>(m_pDraws);
    glDeleteProgram(m_uProgram);
}

// Records one draw: the faces of a mesh that carry the attribute, with a matrix and two textures.
// The first use of a mesh also builds its vertex array, which later calls share. Nothing is drawn
// until Draw.
void cD3d9DirectGlMeshes::Add(ID3DXMesh* pMesh, unsigned uAttribute,
                              const float* pWorldViewProjection, IDirect3DBaseTexture9* pTexture,
                              IDirect3DBaseTexture9* pLightmap)
{
    Settle(m_pDevice);
    auto& rMeshes = *static_cast<std::vector<sMesh>*>(m_pMeshes);
    size_t uMesh = 0;
    while (uMesh < rMeshes.size() && rMeshes[uMesh].m_pMesh != pMesh)
        ++uMesh;
    if (uMesh == rMeshes.size())
    {
        sMesh sNew{pMesh, 0, {}};
        DWORD* pAttributes = nullptr;
        pMesh->LockAttributeBuffer(D3DLOCK_READONLY, &pAttributes);
        // Copied, because the pointer is valid only until the attribute buffer is unlocked and
        // later calls need the values again.
        sNew.m_aAttributes.assign(pAttributes, pAttributes + pMesh->GetNumFaces());
        pMesh->UnlockAttributeBuffer();
        D3DVERTEXELEMENT9 aDecl[MAX_FVF_DECL_SIZE];
        pMesh->GetDeclaration(aDecl);
        IDirect3DVertexBuffer9* pVertices = nullptr;
        IDirect3DIndexBuffer9* pIndices = nullptr;
        pMesh->GetVertexBuffer(&pVertices);
        pMesh->GetIndexBuffer(&pIndices);
        GLint iOld = 0;
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &iOld);
        glGenVertexArrays(1, &sNew.m_uVertexArray);
        glBindVertexArray(sNew.m_uVertexArray);
        // Binds the mesh's own GL buffers instead of copies, so both ways of drawing read the same
        // data.
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<cD3d9VertexBuffer*>(pVertices)->m_sBuffer.m_uBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<cD3d9IndexBuffer*>(pIndices)->m_sBuffer.m_uBuffer);
        const GLsizei iStride = (GLsizei)pMesh->GetNumBytesPerVertex();
        for (const D3DVERTEXELEMENT9* e = aDecl; e->Stream != 0xFF; ++e)
        {
            // These locations follow the name order given to BenchProgram: position 0, first
            // texture coordinate 1, second 2. Other elements, such as normals, are skipped.
            GLuint uLocation = e->Usage == D3DDECLUSAGE_POSITION ? 0u
                               : e->Usage == D3DDECLUSAGE_TEXCOORD && e->UsageIndex < 2
                                   ? 1u + e->UsageIndex
                                   : 99u;
            if (uLocation == 99u)
                continue;
            // Reads three floats for the position and two for a coordinate, so the declaration
            // must store them as floats.
            glVertexAttribPointer(uLocation, uLocation == 0 ? 3 : 2, GL_FLOAT, GL_FALSE, iStride,
                                  reinterpret_cast<const void*>((uintptr_t)e->Offset));
            glEnableVertexAttribArray(uLocation);
        }
        glBindVertexArray((GLuint)iOld);
        // GetVertexBuffer and GetIndexBuffer each added a reference, which is given back here. The
        // mesh keeps the buffers alive.
        pVertices->Release();
        pIndices->Release();
        rMeshes.push_back(std::move(sNew));
    }
    // The faces of the attribute: one run after the mesh was sorted by attribute.
    const std::vector<DWORD>& rAttributes = rMeshes[uMesh].m_aAttributes;
    // Finds the first matching face and counts all of them. This describes the run only if the
    // faces lie together: faces 10 to 14 give first 10 and count 5, so index 30 and 15 indices
    // below.
    GLint iFirst = -1;
    GLsizei iCount = 0;
    for (size_t f = 0; f < rAttributes.size(); ++f)
        if (rAttributes[f] == uAttribute)
        {
            if (iFirst < 0)
                iFirst = (GLint)f;
            ++iCount;
        }
    // An attribute without faces adds no draw, so it is also missing from the count that Draw
    // returns.
    if (iFirst < 0)
        return;
    // Both textures must be real ones of this Direct3D layer, as their stores are read without a
    // null check.
    sDraw sNew{uMesh, iFirst * 3, iCount * 3, {}, D3d9TextureStore(pTexture)->m_uTexture,
               D3d9TextureStore(pLightmap)->m_uTexture};
    std::copy(pWorldViewProjection, pWorldViewProjection + 16, sNew.m_aMatrix);
    static_cast<std::vector<sDraw>*>(m_pDraws)->push_back(sNew);
}

// Replays the recorded draws in the order they were added, waits for the GPU and returns how many
// there were.
unsigned cD3d9DirectGlMeshes::Draw()
{
    Settle(m_pDevice);
    GLint iOldVertexArray = 0, iOldProgram = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &iOldVertexArray);
    glGetIntegerv(GL_CURRENT_PROGRAM, &iOldProgram);
    glUseProgram(m_uProgram);
    const auto& rMeshes = *static_cast<std::vector<sMesh>*>(m_pMeshes);
    const auto& rDraws = *static_cast<std::vector<sDraw>*>(m_pDraws);
    for (const sDraw& r : rDraws)
    {
        glBindVertexArray(rMeshes[r.m_uMesh].m_uVertexArray);
        // A Direct3D matrix stored by rows for row vectors has the same memory layout as a GL
        // matrix stored by columns for column vectors, so no transpose is needed.
        glUniformMatrix4fv(m_iMatrix, 1, GL_FALSE, r.m_aMatrix);
        // Units 0 and 1 match the sampler values set in the constructor.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, r.m_uTexture);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, r.m_uLightmap);
        // The offset is in bytes and an index takes 2, so first index 30 starts at byte 60. The
        // meshes must have 16-bit indices.
        glDrawElements(GL_TRIANGLES, r.m_iCount, GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>((uintptr_t)r.m_iFirst * 2));
    }
    glFinish();
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray((GLuint)iOldVertexArray);
    glUseProgram((GLuint)iOldProgram);
    return (unsigned)rDraws.size();
}
