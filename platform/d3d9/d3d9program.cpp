// Program building: every stage gets the stand-in's prelude (inputs, Direct3D conventions) and an
// epilogue that runs after the effect's own main, so that pre-transformed vertices, clip-space
// depth, the clip plane, alpha test and table fog behave the same in every effect.
#include "d3d9internal.h"

namespace
{
// The version directive has to be the first thing in the source, so this text leads each vertex
// stage. The input names must match k_apAttribNames, which ties them to fixed attribute locations.
const char* const k_pVertexPrelude = R"(#version 330 core
in vec4 inPosition;
in vec3 inNormal;
in vec4 inColor;
in vec4 inColor1;
in vec4 inTexCoord0;
in vec4 inTexCoord1;
in vec4 inTexCoord2;
in vec4 inTexCoord3;
in vec3 inTangent;
in vec3 inBinormal;
uniform vec4 d3d_Screen; // 2 / viewport width, 2 / viewport height, pre-transformed flag
uniform vec4 d3d_Clip;   // clip plane 0 in Direct3D clip space, all zero when off
out vec2 d3d_DepthW;
)";

// Pre-transformed positions are turned back into clip space and multiplied by w, which the
// perspective divide removes again: in a 640 wide viewport x = 0 gives 0.5 * 2 / 640 - 1, the
// centre of the first pixel. Clip distance, depth and fog are taken before z and y change, because
// they work in Direct3D clip space. An all-zero plane yields distance 1, so nothing is clipped.
// Afterwards z goes from 0..w to -w..w.
const char* const k_pVertexEpilogue = R"(
#ifdef D3D9_FOG_LINEAR
uniform vec4 d3d_Fog;
uniform vec4 d3d_FogColor;
out vec2 d3d_FogLinear;
#endif
void main()
{
    d3d_UserMain();
    vec4 p = gl_Position;
    if (d3d_Screen.z > 0.5)
    {
        // Pixel i of the viewport has its centre at i.
        float w = inPosition.w != 0.0 ? 1.0 / inPosition.w : 1.0;
        p = vec4(((inPosition.x + 0.5) * d3d_Screen.x - 1.0) * w,
                 (1.0 - (inPosition.y + 0.5) * d3d_Screen.y) * w, inPosition.z * w, w);
    }
    gl_ClipDistance[0] = dot(p, d3d_Clip) + (d3d_Clip == vec4(0.0) ? 1.0 : 0.0);
    d3d_DepthW = vec2(p.z, p.w);
#ifdef D3D9_FOG_LINEAR
    // Linear fog is affine in the eye depth w, and in z once divided by w: the pixel divides
    // the interpolated x by the interpolated y and gets the factor per-pixel depth would give.
    float fScale = 1.0 / (d3d_Fog.z - d3d_Fog.y);
    d3d_FogLinear = d3d_FogColor.w > 0.5 ? vec2((d3d_Fog.z - p.w) * fScale, 1.0)
                                         : vec2((d3d_Fog.z * p.w - p.z) * fScale, p.w);
#endif
    p.z = 2.0 * p.z - p.w;
    p.y = -p.y;
    gl_Position = p;
}
)";

// The effect writes the global FragColor rather than the real output, so the epilogue can still
// test and fog the colour. An effect that never sets it gives opaque white.
const char* const k_pFragmentPrelude = R"(#version 330 core
in vec2 d3d_DepthW;
uniform vec4 d3d_AlphaTest; // compare function (0 = off), reference 0..255
uniform vec4 d3d_Fog;       // mode (0 = off, 1 exp, 2 exp2, 3 linear), start, end, density
uniform vec4 d3d_FogColor;  // colour, and 1 in w for eye-depth fog
out vec4 d3d_Output;
vec4 FragColor = vec4(1.0);
)";

// Alpha is rounded to a whole number from 0 to 255 before the compare, so the equality tests work:
// 0.5 becomes floor(128.0) = 128. The test runs before fog, and fog changes only rgb. With linear
// fog from 10 to 50, eye depth 20 gives 30 / 40 = 0.75, so three quarters of the effect's colour
// remain.
const char* const k_pFragmentEpilogue = R"(
#ifdef D3D9_FOG_LINEAR
in vec2 d3d_FogLinear;
#endif
#ifdef D3D9_ALPHATEST
bool d3d_Compare(int f, float a, float r)
{
    if (f == 1) return false;
    if (f == 2) return a < r;
    if (f == 3) return a == r;
    if (f == 4) return a <= r;
    if (f == 5) return a > r;
    if (f == 6) return a != r;
    if (f == 7) return a >= r;
    return true;
}
#endif
void main()
{
    d3d_UserMain();
    vec4 c = FragColor;
#ifdef D3D9_ALPHATEST
    int iFunc = int(d3d_AlphaTest.x + 0.5);
    if (iFunc != 0 && !d3d_Compare(iFunc, floor(clamp(c.a, 0.0, 1.0) * 255.0 + 0.5), d3d_AlphaTest.y))
        discard;
#endif
#if defined(D3D9_FOG_EXP) || defined(D3D9_FOG_EXP2)
    float d = d3d_FogColor.w > 0.5 ? d3d_DepthW.y : d3d_DepthW.x / d3d_DepthW.y;
#ifdef D3D9_FOG_EXP
    float f = exp(-d * d3d_Fog.w);
#else
    float f = exp(-(d * d3d_Fog.w) * (d * d3d_Fog.w));
#endif
    c.rgb = mix(d3d_FogColor.rgb, c.rgb, clamp(f, 0.0, 1.0));
#endif
#ifdef D3D9_FOG_LINEAR
    c.rgb = mix(d3d_FogColor.rgb, c.rgb, clamp(d3d_FogLinear.x / d3d_FogLinear.y, 0.0, 1.0));
#endif
    d3d_Output = c;
}
)";

// By D3DFOG_ mode, as the fog bits of a variant hold it.
const char* const k_apFogDefines[4] = {"", "#define D3D9_FOG_EXP\n", "#define D3D9_FOG_EXP2\n",
                                       "#define D3D9_FOG_LINEAR\n"};

// The index is the attribute location, so the order must follow the E_D3D9ATTRIB_ values.
// cD3d9VertexDecl::Build picks its locations from the same values.
const char* const k_apAttribNames[E_D3D9ATTRIB_MAX] = {
    "inPosition",  "inNormal",    "inColor",     "inColor1",  "inTexCoord0",
    "inTexCoord1", "inTexCoord2", "inTexCoord3", "inTangent", "inBinormal"};

// Returns a shader the caller must delete, or 0 after adding the compiler's message to the log
// with the stage's name in front.
GLuint CompileStage(GLenum eStage, const std::string& rSource, std::string* pLog)
{
    GLuint uShader = glCreateShader(eStage);
    const char* pText = rSource.c_str();
    glShaderSource(uShader, 1, &pText, nullptr);
    glCompileShader(uShader);
    GLint iOk = 0;
    glGetShaderiv(uShader, GL_COMPILE_STATUS, &iOk);
    if (!iOk)
    {
        char aLog[2048] = {};
        glGetShaderInfoLog(uShader, sizeof(aLog) - 1, nullptr, aLog);
        *pLog += (eStage == GL_VERTEX_SHADER ? "vertex: " : "fragment: ");
        *pLog += aLog;
        glDeleteShader(uShader);
        return 0;
    }
    return uShader;
}

// Writes to pProgram only once linking has succeeded, so a failed build leaves its contents as
// they were. Both stages are compiled before either result is checked, so the log can show the
// errors of both.
bool BuildProgram(const std::string& rDeclarations, const std::string& rVertex,
                  const std::string& rFragment, int iVariant, sD3d9Program* pProgram,
                  std::string* pLog)
{
    // The effect's main becomes d3d_UserMain; the line directive keeps its error lines readable.
    std::string sDefines;
    if (iVariant & k_D3D9_VARIANT_ALPHATEST)
        sDefines += "#define D3D9_ALPHATEST\n";
    // The fog mode starts at bit 1: fog bits worth 6 shift down to 3 and select the linear define,
    // and 0 selects the empty string.
    sDefines += k_apFogDefines[(iVariant & k_D3D9_VARIANT_FOG_MASK) >> 1];
    // The defines must come before the epilogue that tests them. The rename covers only the
    // effect's text, and the undef lets the epilogue's main be the real entry point.
    std::string sVertex = std::string(k_pVertexPrelude) + sDefines + rDeclarations +
                          "\n#define main d3d_UserMain\n" + rVertex + "\n#undef main\n" +
                          k_pVertexEpilogue;
    std::string sFragment = std::string(k_pFragmentPrelude) + sDefines + rDeclarations +
                            "\n#define main d3d_UserMain\n" + rFragment + "\n#undef main\n" +
                            k_pFragmentEpilogue;
    GLuint uVertex = CompileStage(GL_VERTEX_SHADER, sVertex, pLog);
    GLuint uFragment = CompileStage(GL_FRAGMENT_SHADER, sFragment, pLog);
    if (uVertex == 0 || uFragment == 0)
    {
        // One stage may have compiled although the other failed, and it must not be left behind.
        if (uVertex != 0)
            glDeleteShader(uVertex);
        if (uFragment != 0)
            glDeleteShader(uFragment);
        return false;
    }
    GLuint uProgram = glCreateProgram();
    glAttachShader(uProgram, uVertex);
    glAttachShader(uProgram, uFragment);
    // Locations take effect at link time, so they are set before glLinkProgram. Being the same in
    // all programs, they let one vertex layout serve any effect and variant.
    for (GLuint i = 0; i < E_D3D9ATTRIB_MAX; ++i)
        glBindAttribLocation(uProgram, i, k_apAttribNames[i]);
    glBindFragDataLocation(uProgram, 0, "d3d_Output");
    glLinkProgram(uProgram);
    // An attached shader is only marked for deletion here; GL frees it together with the program.
    glDeleteShader(uVertex);
    glDeleteShader(uFragment);
    GLint iOk = 0;
    glGetProgramiv(uProgram, GL_LINK_STATUS, &iOk);
    if (!iOk)
    {
        char aLog[2048] = {};
        glGetProgramInfoLog(uProgram, sizeof(aLog) - 1, nullptr, aLog);
        *pLog += "link: ";
        *pLog += aLog;
        glDeleteProgram(uProgram);
        return false;
    }
    pProgram->m_uProgram = uProgram;
    // A uniform that the linked program does not use gets location -1, which glUniform calls
    // ignore. This is normal for d3d_Fog in a variant without fog.
    pProgram->m_iScreen = glGetUniformLocation(uProgram, "d3d_Screen");
    pProgram->m_iClip = glGetUniformLocation(uProgram, "d3d_Clip");
    pProgram->m_iAlphaTest = glGetUniformLocation(uProgram, "d3d_AlphaTest");
    pProgram->m_iFog = glGetUniformLocation(uProgram, "d3d_Fog");
    pProgram->m_iFogColor = glGetUniformLocation(uProgram, "d3d_FogColor");
    pProgram->m_iWorldViewProj = glGetUniformLocation(uProgram, "d3d_WorldViewProj");
    pProgram->m_iUseTexture = glGetUniformLocation(uProgram, "d3d_UseTexture");
    pProgram->m_uSerial = 0;
    return true;
}
} // namespace

// Keeps copies of the three sources, because D3d9ProgramVariant compiles the other variants from
// them on first use. Only variant 0 is built here, so errors in the effect's own text show up at
// once in pLog.
bool D3d9BuildProgramSet(const std::string& rDeclarations, const std::string& rVertex,
                         const std::string& rFragment, sD3d9ProgramSet* pSet, std::string* pLog)
{
    pSet->m_sDeclarations = rDeclarations;
    pSet->m_sVertex = rVertex;
    pSet->m_sFragment = rFragment;
    return BuildProgram(rDeclarations, rVertex, rFragment, 0, &pSet->m_aVariants[0], pLog);
}

// Returns the cached program or builds it on first use. The result is never null: if a build
// fails, the caller gets the plain variant and draws without alpha test and fog. iVariant must be
// a valid index into m_aVariants.
sD3d9Program* D3d9ProgramVariant(sD3d9ProgramSet* pSet, int iVariant)
{
    sD3d9Program* pProgram = &pSet->m_aVariants[iVariant];
    if (pProgram->m_uProgram != 0)
        return pProgram;
    std::string sLog;
    // The failure flag is tested first, so a variant that failed once is not compiled again on
    // each draw.
    if (pSet->m_abFailed[iVariant] || !BuildProgram(pSet->m_sDeclarations, pSet->m_sVertex,
                                                    pSet->m_sFragment, iVariant, pProgram, &sLog))
    {
        // The plain variant compiled, so this cannot happen short of running out of memory.
        pSet->m_abFailed[iVariant] = true;
        return &pSet->m_aVariants[0];
    }
    return pProgram;
}

void D3d9DestroyProgramSet(sD3d9ProgramSet* pSet)
{
    for (sD3d9Program& rProgram : pSet->m_aVariants)
    {
        if (rProgram.m_uProgram != 0)
            glDeleteProgram(rProgram.m_uProgram);
        // Resetting the entry drops the deleted name and the uniform locations that belonged to
        // it.
        rProgram = sD3d9Program();
    }
}
