#include "d3d9testing.h"

#include "d3d9internal.h"

HWND D3d9TestCreateWindow(int iWidth, int iHeight)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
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
const char* const k_pBenchVertex = R"(#version 330 core
in vec4 inPosition;
uniform mat4 g_World;
void main() { gl_Position = g_World * vec4(inPosition.xyz, 1.0); }
)";
const char* const k_pBenchFragment = R"(#version 330 core
out vec4 o;
void main() { o = vec4(1.0, 0.5, 0.25, 1.0); }
)";

GLuint BenchShader(GLenum eStage, const char* pText)
{
    GLuint u = glCreateShader(eStage);
    glShaderSource(u, 1, &pText, nullptr);
    glCompileShader(u);
    return u;
}
} // namespace

cD3d9DirectGlScene::cD3d9DirectGlScene(IDirect3DDevice9* pDevice)
{
    GLuint uVertex = BenchShader(GL_VERTEX_SHADER, k_pBenchVertex);
    GLuint uFragment = BenchShader(GL_FRAGMENT_SHADER, k_pBenchFragment);
    m_uProgram = glCreateProgram();
    glAttachShader(m_uProgram, uVertex);
    glAttachShader(m_uProgram, uFragment);
    glBindAttribLocation(m_uProgram, 0, "inPosition");
    glLinkProgram(m_uProgram);
    glDeleteShader(uVertex);
    glDeleteShader(uFragment);
    m_iWorld = glGetUniformLocation(m_uProgram, "g_World");
    const float afCube[8 * 3] = {-1, -1, -1, 1, -1, -1, -1, 1, -1, 1, 1, -1,
                                 -1, -1, 1,  1, -1, 1,  -1, 1, 1,  1, 1, 1};
    const uint16_t auIndices[36] = {0, 1, 2, 2, 1, 3, 4, 6, 5, 5, 6, 7, 0, 2, 4, 4, 2, 6,
                                    1, 5, 3, 3, 5, 7, 0, 4, 1, 1, 4, 5, 2, 3, 6, 6, 3, 7};
    GLint iOldVertexArray = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &iOldVertexArray);
    glGenVertexArrays(1, &m_uVertexArray);
    glBindVertexArray(m_uVertexArray);
    glGenBuffers(2, m_aBuffers);
    glBindBuffer(GL_ARRAY_BUFFER, m_aBuffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(afCube), afCube, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_aBuffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(auIndices), auIndices, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    glEnableVertexAttribArray(0);
    glBindVertexArray((GLuint)iOldVertexArray);
}

cD3d9DirectGlScene::~cD3d9DirectGlScene()
{
    glDeleteBuffers(2, m_aBuffers);
    glDeleteVertexArrays(1, &m_uVertexArray);
    glDeleteProgram(m_uProgram);
}

void cD3d9DirectGlScene::Draw(int iBatches)
{
    GLint iOldVertexArray = 0, iOldProgram = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &iOldVertexArray);
    glGetIntegerv(GL_CURRENT_PROGRAM, &iOldProgram);
    glUseProgram(m_uProgram);
    glBindVertexArray(m_uVertexArray);
    for (int i = 0; i < iBatches; ++i)
    {
        // The same tiny cubes on a grid as the stand-in's scene.
        float s = 0.01f;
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
    glFinish();
    glBindVertexArray((GLuint)iOldVertexArray);
    glUseProgram((GLuint)iOldProgram);
}

void D3d9TestFinish(IDirect3DDevice9* pDevice)
{
    glFinish();
}
