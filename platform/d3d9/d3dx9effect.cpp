// Effects: our own text format in place of compiled .fx files.
//
// The file is read line by line; blank lines and lines starting with '#' or "//" are skipped
// outside code blocks. Statements:
//   include "Name"                       text from the include handler, read in place
//   param <type> <name>[<count>] [: <Semantic>] [= v0 v1 ...]
//         types float float2 float3 float4 float4x4 int bool texture; a GLSL uniform of the same
//         name (vec2..., mat4, arrays) is declared for every stage; matrices are sent as stored
//         (row-vector convention), so GLSL writes  M * v  for Direct3D's  v x M
//   sampler2D|samplerCUBE <name> = <texture param> [filter=point|linear|anisotropic]
//         [mip=none|point|linear] [address=wrap|clamp|mirror|border]
//   shared ... endcode                   GLSL put before every stage's code
//   code <name> ... endcode              a stage body (GLSL 330 without #version, with a main)
//   technique <name> [invalid]           invalid: ValidateTechnique refuses it
//   pass <name>                          then: vertex <code>, fragment <code>,
//                                        state <RENDERSTATE> <value> (names without D3DRS_;
//                                        values: numbers, TRUE/FALSE, or the enumerants without
//                                        their prefix: CW, SRCALPHA, LESSEQUAL, REPLACE, ADD ...)
// Vertex inputs: inPosition, inNormal, inColor, inColor1, inTexCoord0..3, inTangent, inBinormal.
// The fragment code writes FragColor; alpha test, fog, clip plane and the Direct3D conventions are
// applied after it by the device.
#include "d3d9device.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace
{
// GetParameterDesc indexes its D3DXPT table by these values, so the order here and the order there
// must change together.
enum E_PARAMTYPE
{
    E_PARAMTYPE_FLOAT,
    E_PARAMTYPE_INT,
    E_PARAMTYPE_BOOL,
    E_PARAMTYPE_TEXTURE,
    E_PARAMTYPE_MAX
};

// Holds one declared parameter and its current value. Numeric values live in m_auData and a
// texture lives in m_pTexture; the unused one stays empty or null. The c_str() of m_sName doubles
// as the D3DXHANDLE given to callers, so the vector holding these must not grow or move once
// handles are out.
struct sParam
{
    std::string m_sName;
    std::string m_sSemantic;
    E_PARAMTYPE m_eType = E_PARAMTYPE_FLOAT;
    UINT m_uRows = 1;
    UINT m_uColumns = 1;
    UINT m_uElements = 0;           // 0: not an array
    std::vector<uint32_t> m_auData; // floats or ints, bit for bit
    // An owned reference: SetTexture takes it, and the effect's destructor or the next SetTexture
    // gives it back.
    IDirect3DBaseTexture9* m_pTexture = nullptr;
    uint32_t m_uChanged = 1; // effect value serial of the last change

    // Treats a non-array as one element, so size and upload arithmetic needs no special case.
    // GetParameterDesc still reports 0 elements for it.
    UINT Count() const { return m_uElements == 0 ? 1 : m_uElements; }
    // Each component takes one 32-bit word, so float4x4[2] has 32 words and 128 bytes. Textures
    // report 0.
    UINT Bytes() const { return m_eType == E_PARAMTYPE_TEXTURE ? 0 : (UINT)m_auData.size() * 4; }
};

// The position of a sampler in m_aSamplers is also its device stage and the GL texture unit
// written to its uniform, so the order of declaration fixes the binding.
struct sSampler
{
    std::string m_sName;
    std::string m_sTexture;
    bool m_bCube = false;
    // Index into m_aParams, or -1 until Build resolves m_sTexture. Resolving that late lets a
    // sampler come before its texture parameter in the text.
    int m_iParam = -1;
    std::vector<std::pair<D3DSAMPLERSTATETYPE, DWORD>> m_aStates;
};

// Parsing fills in the code block names and states; Build looks the names up and creates
// m_sPrograms from them.
struct sPass
{
    std::string m_sName;
    std::string m_sVertex;
    std::string m_sFragment;
    // Kept in file order and applied in that order by BeginPass, so when a state is repeated the
    // last value wins.
    std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> m_aStates;
    sD3d9ProgramSet m_sPrograms;
};

struct sTechnique
{
    std::string m_sName;
    // Read by ValidateTechnique alone. Build still compiles an invalid technique, and SetTechnique
    // and Begin accept it, so callers have to ask first.
    bool m_bValid = true;
    std::vector<sPass> m_aPasses;
};

struct sName
{
    const char* m_pName;
    DWORD m_uValue;
};

// The render states that a pass may set. A name missing from this list makes ParsePassLine reject
// the text.
const sName k_aRenderStates[] = {{"ZENABLE", D3DRS_ZENABLE},
                                 {"FILLMODE", D3DRS_FILLMODE},
                                 {"ZWRITEENABLE", D3DRS_ZWRITEENABLE},
                                 {"ALPHATESTENABLE", D3DRS_ALPHATESTENABLE},
                                 {"SRCBLEND", D3DRS_SRCBLEND},
                                 {"DESTBLEND", D3DRS_DESTBLEND},
                                 {"CULLMODE", D3DRS_CULLMODE},
                                 {"ZFUNC", D3DRS_ZFUNC},
                                 {"ALPHAREF", D3DRS_ALPHAREF},
                                 {"ALPHAFUNC", D3DRS_ALPHAFUNC},
                                 {"ALPHABLENDENABLE", D3DRS_ALPHABLENDENABLE},
                                 {"FOGENABLE", D3DRS_FOGENABLE},
                                 {"STENCILENABLE", D3DRS_STENCILENABLE},
                                 {"STENCILFAIL", D3DRS_STENCILFAIL},
                                 {"STENCILZFAIL", D3DRS_STENCILZFAIL},
                                 {"STENCILPASS", D3DRS_STENCILPASS},
                                 {"STENCILFUNC", D3DRS_STENCILFUNC},
                                 {"STENCILREF", D3DRS_STENCILREF},
                                 {"STENCILMASK", D3DRS_STENCILMASK},
                                 {"STENCILWRITEMASK", D3DRS_STENCILWRITEMASK},
                                 {"COLORWRITEENABLE", D3DRS_COLORWRITEENABLE},
                                 {"BLENDOP", D3DRS_BLENDOP},
                                 {"TWOSIDEDSTENCILMODE", D3DRS_TWOSIDEDSTENCILMODE},
                                 {"CCW_STENCILFAIL", D3DRS_CCW_STENCILFAIL},
                                 {"CCW_STENCILZFAIL", D3DRS_CCW_STENCILZFAIL},
                                 {"CCW_STENCILPASS", D3DRS_CCW_STENCILPASS},
                                 {"CCW_STENCILFUNC", D3DRS_CCW_STENCILFUNC},
                                 {"BLENDFACTOR", D3DRS_BLENDFACTOR},
                                 {"DEPTHBIAS", D3DRS_DEPTHBIAS},
                                 {"SLOPESCALEDEPTHBIAS", D3DRS_SLOPESCALEDEPTHBIAS},
                                 {"SEPARATEALPHABLENDENABLE", D3DRS_SEPARATEALPHABLENDENABLE},
                                 {"SRCBLENDALPHA", D3DRS_SRCBLENDALPHA},
                                 {"DESTBLENDALPHA", D3DRS_DESTBLENDALPHA},
                                 {"BLENDOPALPHA", D3DRS_BLENDOPALPHA},
                                 {"LIGHTING", D3DRS_LIGHTING},
                                 {"CLIPPLANEENABLE", D3DRS_CLIPPLANEENABLE}};

// Enumerants sit in separate tables because names repeat with different values: ZERO is 1 as a
// blend factor but 2 as a stencil operation.
const sName k_aBlends[] = {{"ZERO", D3DBLEND_ZERO},
                           {"ONE", D3DBLEND_ONE},
                           {"SRCCOLOR", D3DBLEND_SRCCOLOR},
                           {"INVSRCCOLOR", D3DBLEND_INVSRCCOLOR},
                           {"SRCALPHA", D3DBLEND_SRCALPHA},
                           {"INVSRCALPHA", D3DBLEND_INVSRCALPHA},
                           {"DESTALPHA", D3DBLEND_DESTALPHA},
                           {"INVDESTALPHA", D3DBLEND_INVDESTALPHA},
                           {"DESTCOLOR", D3DBLEND_DESTCOLOR},
                           {"INVDESTCOLOR", D3DBLEND_INVDESTCOLOR},
                           {"SRCALPHASAT", D3DBLEND_SRCALPHASAT},
                           {"BLENDFACTOR", D3DBLEND_BLENDFACTOR},
                           {"INVBLENDFACTOR", D3DBLEND_INVBLENDFACTOR}};
const sName k_aCompares[] = {{"NEVER", D3DCMP_NEVER},
                             {"LESS", D3DCMP_LESS},
                             {"EQUAL", D3DCMP_EQUAL},
                             {"LESSEQUAL", D3DCMP_LESSEQUAL},
                             {"GREATER", D3DCMP_GREATER},
                             {"NOTEQUAL", D3DCMP_NOTEQUAL},
                             {"GREATEREQUAL", D3DCMP_GREATEREQUAL},
                             {"ALWAYS", D3DCMP_ALWAYS}};
const sName k_aStencilOps[] = {{"KEEP", D3DSTENCILOP_KEEP},       {"ZERO", D3DSTENCILOP_ZERO},
                               {"REPLACE", D3DSTENCILOP_REPLACE}, {"INCRSAT", D3DSTENCILOP_INCRSAT},
                               {"DECRSAT", D3DSTENCILOP_DECRSAT}, {"INVERT", D3DSTENCILOP_INVERT},
                               {"INCR", D3DSTENCILOP_INCR},       {"DECR", D3DSTENCILOP_DECR}};
// The fallback names for states without a table of their own. Switches, culling, blend operations
// and fill modes can share one table because no name occurs twice in it.
const sName k_aOthers[] = {{"TRUE", 1},
                           {"FALSE", 0},
                           {"NONE", D3DCULL_NONE},
                           {"CW", D3DCULL_CW},
                           {"CCW", D3DCULL_CCW},
                           {"ADD", D3DBLENDOP_ADD},
                           {"SUBTRACT", D3DBLENDOP_SUBTRACT},
                           {"REVSUBTRACT", D3DBLENDOP_REVSUBTRACT},
                           {"MIN", D3DBLENDOP_MIN},
                           {"MAX", D3DBLENDOP_MAX},
                           {"SOLID", D3DFILL_SOLID},
                           {"WIREFRAME", D3DFILL_WIREFRAME}};

// Linear, case-sensitive search. Taking the array by reference deduces N, so a table can grow
// without a separate count. On a miss *pValue is left untouched, which lets ParseStateValue try
// one table and then another.
template <size_t N> bool FindName(const sName (&a)[N], const std::string& rName, DWORD* pValue)
{
    for (const sName& r : a)
        if (rName == r.m_pName)
        {
            *pValue = r.m_uValue;
            return true;
        }
    return false;
}

// Turns the text of a state value into the DWORD that SetRenderState expects. The state picks the
// enumerant table first; if that has no match, the general names and then a plain number are
// tried. The exceptions are the two bias states, which accept nothing but a float.
bool ParseStateValue(D3DRENDERSTATETYPE eState, const std::string& rText, DWORD* pValue)
{
    switch (eState)
    {
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_SRCBLENDALPHA:
    case D3DRS_DESTBLENDALPHA:
        if (FindName(k_aBlends, rText, pValue))
            return true;
        break;
    case D3DRS_ZFUNC:
    case D3DRS_ALPHAFUNC:
    case D3DRS_STENCILFUNC:
    case D3DRS_CCW_STENCILFUNC:
        if (FindName(k_aCompares, rText, pValue))
            return true;
        break;
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_CCW_STENCILFAIL:
    case D3DRS_CCW_STENCILZFAIL:
    case D3DRS_CCW_STENCILPASS:
        if (FindName(k_aStencilOps, rText, pValue))
            return true;
        break;
    // Direct3D 9 passes these two as the bits of a float inside the DWORD, so the text is parsed
    // as a float and copied bit for bit: 0.5 becomes 0x3F000000. Parsing it as an integer would
    // refuse the fraction.
    case D3DRS_DEPTHBIAS:
    case D3DRS_SLOPESCALEDEPTHBIAS:
    {
        char* pEnd = nullptr;
        float f = std::strtof(rText.c_str(), &pEnd);
        // The first test catches text with no number at all, the second a number followed by other
        // characters, such as 0.5x.
        if (pEnd == rText.c_str() || *pEnd != '\0')
            return false;
        std::memcpy(pValue, &f, 4);
        return true;
    }
    default:
        break;
    }
    // Reached by states without a table and by names their own table lacks, so SRCBLEND can still
    // be given as a number.
    if (FindName(k_aOthers, rText, pValue))
        return true;
    char* pEnd = nullptr;
    // Base 0 takes the base from the prefix: 15 and 0xF both give 15, while a leading zero means
    // octal, so 010 gives 8.
    unsigned long uValue = std::strtoul(rText.c_str(), &pEnd, 0);
    if (rText.empty() || *pEnd != '\0')
        return false;
    *pValue = (DWORD)uValue;
    return true;
}

// Carries the error text back to the caller of D3DXCreateEffect. It keeps its own copy, because
// the effect that produced the message is released before the caller reads it.
class cD3dxBuffer final : public cD3d9RefCounted<ID3DXBuffer>
{
public:
    explicit cD3dxBuffer(const std::string& rText) : m_sText(rText) {}
    void* GetBufferPointer() override { return m_sText.data(); }
    // Counts the terminating zero that std::string keeps after its text, so callers can use the
    // buffer as a C string.
    DWORD GetBufferSize() override { return (DWORD)m_sText.size() + 1; }

private:
    std::string m_sText;
};

// An effect goes through Parse and then Build before any caller sees it. Afterwards its lists keep
// their size, which is what keeps handles, m_pTechnique and m_pPass valid. Drawing runs Begin,
// BeginPass, EndPass, End. Setters change only the stored values; BeginPass and CommitChanges bind
// textures, and PrepareProgram uploads numbers for the program about to draw.
class cD3dxEffect final : public cD3d9RefCounted<ID3DXEffect>, public cD3d9ProgramUser
{
public:
    cD3dxEffect(cD3d9Device* pDevice, DWORD uFlags) : m_pDevice(pDevice), m_uFlags(uFlags)
    {
        // The reference keeps the raw device pointer valid for the life of the effect; the
        // destructor returns it.
        m_pDevice->AddRef();
    }
    ~cD3dxEffect() override;

    // Reads the text (and its includes); false with the reason in m_sError.
    bool Parse(const std::string& rText, ID3DXInclude* pInclude, int iDepth);
    // Call once after a successful Parse. It links samplers to textures, compiles the passes and
    // selects the first technique.
    bool Build(const D3DXMACRO* pDefines);
    const std::string& Error() const { return m_sError; }

    D3DXHANDLE GetTechniqueByName(LPCSTR pName) override;
    HRESULT ValidateTechnique(D3DXHANDLE hTechnique) override;
    HRESULT SetTechnique(D3DXHANDLE hTechnique) override;
    D3DXHANDLE GetCurrentTechnique() override;
    D3DXHANDLE GetParameterByName(D3DXHANDLE hParent, LPCSTR pName) override;
    D3DXHANDLE GetParameterBySemantic(D3DXHANDLE hParent, LPCSTR pSemantic) override;
    HRESULT GetParameterDesc(D3DXHANDLE hParameter, D3DXPARAMETER_DESC* pDesc) override;
    HRESULT Begin(UINT* pPasses, DWORD uFlags) override;
    HRESULT BeginPass(UINT uPass) override;
    HRESULT CommitChanges() override;
    HRESULT EndPass() override;
    HRESULT End() override;
    HRESULT SetValue(D3DXHANDLE hParameter, LPCVOID pData, UINT uBytes) override;
    HRESULT GetValue(D3DXHANDLE hParameter, LPVOID pData, UINT uBytes) override;
    HRESULT SetMatrix(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix) override;
    HRESULT SetFloat(D3DXHANDLE hParameter, float fValue) override;
    HRESULT SetFloatArray(D3DXHANDLE hParameter, const float* pValues, UINT uCount) override;
    HRESULT SetVector(D3DXHANDLE hParameter, const D3DXVECTOR4* pVector) override;
    HRESULT SetInt(D3DXHANDLE hParameter, INT iValue) override;
    HRESULT SetBool(D3DXHANDLE hParameter, BOOL bValue) override;
    HRESULT SetTexture(D3DXHANDLE hParameter, IDirect3DBaseTexture9* pTexture) override;
    HRESULT OnLostDevice() override { return D3D_OK; }
    HRESULT OnResetDevice() override { return D3D_OK; }
    void PrepareProgram(sD3d9Program* pProgram) override;
    uint64_t ValueKey() override;

private:
    bool Fail(int iLine, const std::string& rWhat);
    bool ParseParam(std::istringstream& rIn, int iLine);
    bool ParseSampler(const std::string& rKind, std::istringstream& rIn, int iLine);
    bool ParsePassLine(const std::string& rWord, std::istringstream& rIn, int iLine);
    std::string Declarations(const D3DXMACRO* pDefines) const;
    sParam* FindParam(D3DXHANDLE h);
    sTechnique* FindTechnique(D3DXHANDLE h);
    void BindTextures();
    // Stamps the parameter with a new serial. PrepareProgram compares that stamp with the serial
    // each program last saw, and ValueKey uses the total to notice that its cached key is stale.
    // Code that writes m_auData without calling this leaves programs with old values.
    void Changed(sParam* pParam) { pParam->m_uChanged = ++m_uSerial; }

    cD3d9Device* m_pDevice;
    DWORD m_uFlags;
    std::vector<sParam> m_aParams;
    std::vector<sSampler> m_aSamplers;
    // Searched in order by Build, so of two blocks with the same name the first is used.
    std::vector<std::pair<std::string, std::string>> m_aCode; // name, text
    std::string m_sShared;
    std::vector<sTechnique> m_aTechniques;
    std::string m_sError;

    // Points into m_aTechniques. Set by Build, so it is not null for an effect returned to a
    // caller.
    sTechnique* m_pTechnique = nullptr;
    // Not null exactly between BeginPass and EndPass; it guards against nested passes and tells
    // the destructor that the device still refers to this effect.
    sPass* m_pPass = nullptr;
    bool m_bBegun = false;
    uint32_t m_uSerial = 1; // counts value changes
    // Starts one behind m_uSerial so that the first ValueKey call computes a key.
    uint32_t m_uKeySerial = 0;
    uint64_t m_uValueKey = 0;
    std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> m_aSavedStates;
    // Each entry is ((stage, sampler state), value as it was at Begin).
    std::vector<std::pair<std::pair<DWORD, D3DSAMPLERSTATETYPE>, DWORD>> m_aSavedSamplers;
};

cD3dxEffect::~cD3dxEffect()
{
    // An effect may be released inside a pass. The device was given pointers to this object and to
    // its program set, so they are withdrawn before either is destroyed.
    if (m_pPass != nullptr)
        m_pDevice->SetEffectProgram(nullptr, nullptr);
    for (sParam& rParam : m_aParams)
        if (rParam.m_pTexture != nullptr)
            rParam.m_pTexture->Release();
    for (sTechnique& rTechnique : m_aTechniques)
        for (sPass& rPass : rTechnique.m_aPasses)
            D3d9DestroyProgramSet(&rPass.m_sPrograms);
    // Released last, so that the device reference is still held while programs and textures are
    // let go.
    m_pDevice->Release();
}

bool cD3dxEffect::Fail(int iLine, const std::string& rWhat)
{
    m_sError = "line " + std::to_string(iLine) + ": " + rWhat;
    return false;
}

// Parses the rest of a param line into a local sParam and adds it to m_aParams only when the whole
// line is accepted. Words are split at white space, so ':' and '=' must stand alone: "float4 tint
// : Diffuse = 1 0 0 1".
bool cD3dxEffect::ParseParam(std::istringstream& rIn, int iLine)
{
    sParam sP;
    std::string sType, sName;
    rIn >> sType >> sName;
    static const struct
    {
        const char* m_pType;
        E_PARAMTYPE m_eType;
        UINT m_uRows, m_uColumns;
    } k_aTypes[] = {{"float", E_PARAMTYPE_FLOAT, 1, 1},    {"float2", E_PARAMTYPE_FLOAT, 1, 2},
                    {"float3", E_PARAMTYPE_FLOAT, 1, 3},   {"float4", E_PARAMTYPE_FLOAT, 1, 4},
                    {"float4x4", E_PARAMTYPE_FLOAT, 4, 4}, {"int", E_PARAMTYPE_INT, 1, 1},
                    {"bool", E_PARAMTYPE_BOOL, 1, 1},      {"texture", E_PARAMTYPE_TEXTURE, 1, 1}};
    bool bKnown = false;
    for (const auto& r : k_aTypes)
        if (sType == r.m_pType)
        {
            sP.m_eType = r.m_eType;
            sP.m_uRows = r.m_uRows;
            sP.m_uColumns = r.m_uColumns;
            bKnown = true;
        }
    if (!bKnown)
        return Fail(iLine, "unknown parameter type '" + sType + "'");
    // The count is part of the name word. For "bones[26]" strtol stops at ']', which must be the
    // last character; the count becomes 26 and the name is cut back to "bones". A space before the
    // bracket would make it a separate, unexpected word.
    size_t uBracket = sName.find('[');
    if (uBracket != std::string::npos)
    {
        char* pEnd = nullptr;
        long iCount = std::strtol(sName.c_str() + uBracket + 1, &pEnd, 10);
        if (iCount <= 0 || iCount > 1024 || *pEnd != ']' || pEnd[1] != '\0' ||
            sP.m_eType == E_PARAMTYPE_TEXTURE)
            return Fail(iLine, "bad array size in '" + sName + "'");
        sP.m_uElements = (UINT)iCount;
        sName.resize(uBracket);
    }
    // The cast matters: passing a negative char to isalpha is undefined, and bytes above 127 can
    // be negative.
    if (sName.empty() || !(std::isalpha((unsigned char)sName[0]) || sName[0] == '_'))
        return Fail(iLine, "bad parameter name");
    // Names must be unique, since handles, sampler links and GLSL uniforms all find a parameter by
    // name.
    for (const sParam& rOther : m_aParams)
        if (rOther.m_sName == sName)
            return Fail(iLine, "parameter '" + sName + "' declared twice");
    sP.m_sName = sName;
    // Sized once for the life of the effect and filled with zero, which is the value when no
    // default is given. A float3[4] gets 1 * 3 * 4 = 12 words; a texture gets none.
    sP.m_auData.assign(
        sP.m_eType == E_PARAMTYPE_TEXTURE ? 0 : (size_t)sP.m_uRows * sP.m_uColumns * sP.Count(), 0);
    std::string sWord;
    while (rIn >> sWord)
    {
        if (sWord == ":")
        {
            if (!(rIn >> sP.m_sSemantic))
                return Fail(iLine, "semantic missing");
        }
        else if (sWord == "=")
        {
            // The values take the rest of the line, so a semantic has to come before '='. Too many
            // values are an error; with too few, the remaining components stay zero.
            size_t i = 0;
            std::string sValue;
            while (rIn >> sValue)
            {
                char* pEnd = nullptr;
                float f = std::strtof(sValue.c_str(), &pEnd);
                if (*pEnd != '\0' || i >= sP.m_auData.size())
                    return Fail(iLine, "bad default value '" + sValue + "'");
                // Every default is read as a float. Float parameters keep its bits, while int and
                // bool parameters keep the truncated integer, so 2.7 becomes 2. GLSL needs real
                // integers there, not float bits.
                if (sP.m_eType == E_PARAMTYPE_FLOAT)
                    std::memcpy(&sP.m_auData[i], &f, 4);
                else
                    sP.m_auData[i] = (uint32_t)(int32_t)f;
                ++i;
            }
        }
        else
            return Fail(iLine, "unexpected '" + sWord + "'");
    }
    m_aParams.push_back(std::move(sP));
    return true;
}

// Parses "<name> = <texture>" and its options into sampler states. The texture name is only stored
// here; Build checks that it exists and is a texture.
bool cD3dxEffect::ParseSampler(const std::string& rKind, std::istringstream& rIn, int iLine)
{
    sSampler sS;
    sS.m_bCube = rKind == "samplerCUBE";
    std::string sEquals;
    rIn >> sS.m_sName >> sEquals >> sS.m_sTexture;
    if (sS.m_sName.empty() || sEquals != "=" || sS.m_sTexture.empty())
        return Fail(iLine, "sampler needs '<name> = <texture>'");
    // Each sampler takes the stage equal to its index, so there can be no more samplers than
    // stages.
    if (m_aSamplers.size() >= k_D3D9_STAGES)
        return Fail(iLine, "too many samplers");
    std::string sOption;
    while (rIn >> sOption)
    {
        size_t uEq = sOption.find('=');
        std::string sKey = sOption.substr(0, uEq);
        // A word without '=' gets an empty value, which matches no table entry, so it ends in the
        // error below.
        std::string sValue = uEq == std::string::npos ? "" : sOption.substr(uEq + 1);
        static const sName k_aFilters[] = {{"none", D3DTEXF_NONE},
                                           {"point", D3DTEXF_POINT},
                                           {"linear", D3DTEXF_LINEAR},
                                           {"anisotropic", D3DTEXF_ANISOTROPIC}};
        static const sName k_aAddress[] = {{"wrap", D3DTADDRESS_WRAP},
                                           {"mirror", D3DTADDRESS_MIRROR},
                                           {"clamp", D3DTADDRESS_CLAMP},
                                           {"border", D3DTADDRESS_BORDER}};
        DWORD uValue = 0;
        if (sKey == "filter" && FindName(k_aFilters, sValue, &uValue))
        {
            // "filter" covers minification and magnification; the filter between mip levels is set
            // by "mip" alone. A state not named here is left as the device has it.
            sS.m_aStates.push_back({D3DSAMP_MINFILTER, uValue});
            sS.m_aStates.push_back({D3DSAMP_MAGFILTER, uValue});
        }
        else if (sKey == "mip" && FindName(k_aFilters, sValue, &uValue))
            sS.m_aStates.push_back({D3DSAMP_MIPFILTER, uValue});
        else if (sKey == "address" && FindName(k_aAddress, sValue, &uValue))
        {
            sS.m_aStates.push_back({D3DSAMP_ADDRESSU, uValue});
            sS.m_aStates.push_back({D3DSAMP_ADDRESSV, uValue});
            sS.m_aStates.push_back({D3DSAMP_ADDRESSW, uValue});
        }
        else
            return Fail(iLine, "bad sampler option '" + sOption + "'");
    }
    m_aSamplers.push_back(std::move(sS));
    return true;
}

// Applies to the pass declared last. A second vertex or fragment line replaces the first, while
// state lines add up. A code name left out stays empty and makes Build fail, because code blocks
// cannot have empty names.
bool cD3dxEffect::ParsePassLine(const std::string& rWord, std::istringstream& rIn, int iLine)
{
    if (m_aTechniques.empty() || m_aTechniques.back().m_aPasses.empty())
        return Fail(iLine, "'" + rWord + "' outside a pass");
    sPass& rPass = m_aTechniques.back().m_aPasses.back();
    if (rWord == "vertex")
        rIn >> rPass.m_sVertex;
    else if (rWord == "fragment")
        rIn >> rPass.m_sFragment;
    else
    {
        std::string sState, sValue;
        rIn >> sState >> sValue;
        DWORD uState = 0, uValue = 0;
        if (!FindName(k_aRenderStates, sState, &uState))
            return Fail(iLine, "unknown render state '" + sState + "'");
        if (!ParseStateValue((D3DRENDERSTATETYPE)uState, sValue, &uValue))
            return Fail(iLine, "bad value '" + sValue + "' for " + sState);
        rPass.m_aStates.push_back({(D3DRENDERSTATETYPE)uState, uValue});
    }
    return true;
}

// Reads statements into the member lists, calling itself for includes. Since the lists are shared,
// an included file can open a technique that the including file goes on with. A code block,
// however, must close in the text that opened it. After a failure the lists may be partly filled,
// so the effect has to be discarded.
bool cD3dxEffect::Parse(const std::string& rText, ID3DXInclude* pInclude, int iDepth)
{
    std::istringstream sIn(rText);
    std::string sLine;
    int iLine = 0;
    while (std::getline(sIn, sLine))
    {
        ++iLine;
        // getline leaves the carriage return of a CRLF file on the line.
        if (!sLine.empty() && sLine.back() == '\r')
            sLine.pop_back();
        std::istringstream sWords(sLine);
        std::string sWord;
        if (!(sWords >> sWord) || sWord[0] == '#' || sWord.rfind("//", 0) == 0)
            continue;
        if (sWord == "code" || sWord == "shared")
        {
            std::string sName;
            if (sWord == "code" && !(sWords >> sName))
                return Fail(iLine, "code block without a name");
            std::string sBody, sCodeLine;
            bool bClosed = false;
            while (std::getline(sIn, sCodeLine))
            {
                // Lines inside the block are counted too, so errors reported after it carry the
                // right line number.
                ++iLine;
                // Only the first word is compared, so "endcode" may be indented and a trailing
                // carriage return does no harm. Other lines are kept as they are, which preserves
                // GLSL directives that begin with '#'.
                std::istringstream sCheck(sCodeLine);
                std::string sFirst;
                if ((sCheck >> sFirst) && sFirst == "endcode")
                {
                    bClosed = true;
                    break;
                }
                sBody += sCodeLine + "\n";
            }
            if (!bClosed)
                return Fail(iLine, "code block not closed by 'endcode'");
            // Shared blocks are joined in the order read, including those from included files, so
            // later ones can use what earlier ones define.
            if (sWord == "shared")
                m_sShared += sBody;
            else
                m_aCode.push_back({sName, sBody});
        }
        else if (sWord == "include")
        {
            // The name lies between the first and the last quote. With only one quote on the line
            // both searches find the same position, and the line is refused.
            size_t uOpen = sLine.find('"'), uClose = sLine.rfind('"');
            if (uOpen == std::string::npos || uClose <= uOpen)
                return Fail(iLine, "include needs a quoted name");
            std::string sName = sLine.substr(uOpen + 1, uClose - uOpen - 1);
            // The depth limit stops a file that includes itself: the main text is depth 0, and
            // text at depth 8 may include nothing further.
            if (pInclude == nullptr || iDepth >= 8)
                return Fail(iLine, "cannot include '" + sName + "'");
            LPCVOID pData = nullptr;
            UINT uBytes = 0;
            if (FAILED(pInclude->Open(D3DXINC_LOCAL, sName.c_str(), nullptr, &pData, &uBytes)) ||
                pData == nullptr)
                return Fail(iLine, "include '" + sName + "' not found");
            // Copied before Close, because the handler may free its data there.
            std::string sIncluded(static_cast<const char*>(pData), uBytes);
            pInclude->Close(pData);
            // The inner message is wrapped, so the final text gives the line in each file on the
            // way to the error, outermost first.
            if (!Parse(sIncluded, pInclude, iDepth + 1))
                return Fail(iLine, "in '" + sName + "': " + m_sError);
        }
        else if (sWord == "param")
        {
            if (!ParseParam(sWords, iLine))
                return false;
        }
        else if (sWord == "sampler2D" || sWord == "samplerCUBE")
        {
            if (!ParseSampler(sWord, sWords, iLine))
                return false;
        }
        else if (sWord == "technique")
        {
            sTechnique sT;
            std::string sFlag;
            if (!(sWords >> sT.m_sName))
                return Fail(iLine, "technique without a name");
            if (sWords >> sFlag)
            {
                if (sFlag != "invalid")
                    return Fail(iLine, "unexpected '" + sFlag + "'");
                sT.m_bValid = false;
            }
            m_aTechniques.push_back(std::move(sT));
        }
        else if (sWord == "pass")
        {
            if (m_aTechniques.empty())
                return Fail(iLine, "pass outside a technique");
            sPass sP;
            // A pass name is optional; passes are chosen by index, and the name serves for error
            // messages.
            sWords >> sP.m_sName;
            m_aTechniques.back().m_aPasses.push_back(std::move(sP));
        }
        else if (sWord == "vertex" || sWord == "fragment" || sWord == "state")
        {
            if (!ParsePassLine(sWord, sWords, iLine))
                return false;
        }
        else
            return Fail(iLine, "unknown statement '" + sWord + "'");
    }
    return true;
}

// Builds the GLSL text that Build hands over together with each pass's two stage bodies. Macros
// come first so they apply to everything after them; uniforms come before the shared code so that
// it can use them.
std::string cD3dxEffect::Declarations(const D3DXMACRO* pDefines) const
{
    std::string s;
    // The macro array ends at an entry with a null Name. A null Definition gives an empty macro,
    // which is enough for #ifdef.
    for (const D3DXMACRO* p = pDefines; p != nullptr && p->Name != nullptr; ++p)
        s += std::string("#define ") + p->Name + " " + (p->Definition ? p->Definition : "") + "\n";
    for (const sParam& rP : m_aParams)
    {
        // GLSL reaches textures through the sampler uniforms below, so the parameter itself is not
        // declared.
        if (rP.m_eType == E_PARAMTYPE_TEXTURE)
            continue;
        static const char* const k_apFloat[] = {"float", "vec2", "vec3", "vec4"};
        std::string sType = rP.m_eType == E_PARAMTYPE_INT    ? "int"
                            : rP.m_eType == E_PARAMTYPE_BOOL ? "bool"
                            : rP.m_uRows == 4                ? "mat4"
                                                             : k_apFloat[rP.m_uColumns - 1];
        s += "uniform " + sType + " " + rP.m_sName;
        if (rP.m_uElements != 0)
        {
            s += '[';
            s += std::to_string(rP.m_uElements);
            s += ']';
        }
        s += ";\n";
    }
    for (const sSampler& rS : m_aSamplers)
        s += std::string("uniform ") + (rS.m_bCube ? "samplerCube " : "sampler2D ") + rS.m_sName +
             ";\n";
    return s + m_sShared;
}

// Completes a parsed effect. Passes compile in order and the first failure stops the work; the
// destructor hands the program set of each pass to D3d9DestroyProgramSet, including sets that were
// never reached.
bool cD3dxEffect::Build(const D3DXMACRO* pDefines)
{
    if (m_aTechniques.empty())
        return Fail(0, "no technique");
    for (sSampler& rS : m_aSamplers)
    {
        // Parameter names are unique, so at most one matches and the loop needs no break.
        for (size_t i = 0; i < m_aParams.size(); ++i)
            if (m_aParams[i].m_sName == rS.m_sTexture &&
                m_aParams[i].m_eType == E_PARAMTYPE_TEXTURE)
                rS.m_iParam = (int)i;
        if (rS.m_iParam < 0)
            return Fail(0, "sampler '" + rS.m_sName + "' names no texture parameter");
    }
    std::string sDeclarations = Declarations(pDefines);
    auto FindCode = [&](const std::string& rName) -> const std::string*
    {
        for (const auto& r : m_aCode)
            if (r.first == rName)
                return &r.second;
        return nullptr;
    };
    for (sTechnique& rT : m_aTechniques)
    {
        if (rT.m_aPasses.empty())
            return Fail(0, "technique '" + rT.m_sName + "' has no pass");
        for (sPass& rP : rT.m_aPasses)
        {
            const std::string* pVertex = FindCode(rP.m_sVertex);
            const std::string* pFragment = FindCode(rP.m_sFragment);
            if (pVertex == nullptr || pFragment == nullptr)
                return Fail(0,
                            "pass '" + rP.m_sName + "' of '" + rT.m_sName + "' names missing code");
            std::string sLog;
            if (!D3d9BuildProgramSet(sDeclarations, *pVertex, *pFragment, &rP.m_sPrograms, &sLog))
                return Fail(0, rT.m_sName + "/" + rP.m_sName + ": " + sLog);
        }
    }
    // The default for callers that never call SetTechnique: the first technique in the text,
    // whether or not it is marked invalid.
    m_pTechnique = &m_aTechniques.front();
    return true;
}

// Pointers are compared first, which makes a handle from GetParameterByName cheap to resolve.
// Otherwise the handle is read as a C string, so it must point to terminated text. Returns null
// for a null or unknown handle.
sParam* cD3dxEffect::FindParam(D3DXHANDLE h)
{
    if (h == nullptr)
        return nullptr;
    // A handle is the parameter's own name pointer; any other text is looked up as a name.
    for (sParam& r : m_aParams)
        if (r.m_sName.c_str() == h)
            return &r;
    for (sParam& r : m_aParams)
        if (r.m_sName == h)
            return &r;
    return nullptr;
}

sTechnique* cD3dxEffect::FindTechnique(D3DXHANDLE h)
{
    if (h == nullptr)
        return nullptr;
    for (sTechnique& r : m_aTechniques)
        if (r.m_sName.c_str() == h)
            return &r;
    for (sTechnique& r : m_aTechniques)
        if (r.m_sName == h)
            return &r;
    return nullptr;
}

D3DXHANDLE cD3dxEffect::GetTechniqueByName(LPCSTR pName)
{
    if (pName == nullptr)
        return nullptr;
    for (sTechnique& r : m_aTechniques)
        if (r.m_sName == pName)
            return r.m_sName.c_str();
    return nullptr;
}

HRESULT cD3dxEffect::ValidateTechnique(D3DXHANDLE hTechnique)
{
    sTechnique* pT = FindTechnique(hTechnique);
    if (pT == nullptr)
        return D3DERR_INVALIDCALL;
    return pT->m_bValid ? D3D_OK : E_FAIL;
}

// Refused between Begin and End, because the saved states and the current pass belong to the
// technique that was begun.
HRESULT cD3dxEffect::SetTechnique(D3DXHANDLE hTechnique)
{
    sTechnique* pT = FindTechnique(hTechnique);
    if (pT == nullptr || m_bBegun)
        return D3DERR_INVALIDCALL;
    m_pTechnique = pT;
    return D3D_OK;
}

D3DXHANDLE cD3dxEffect::GetCurrentTechnique()
{
    return m_pTechnique != nullptr ? m_pTechnique->m_sName.c_str() : nullptr;
}

// Parameters have no members or annotations here, so any parent yields null. The returned handle
// stays valid as long as the effect.
D3DXHANDLE cD3dxEffect::GetParameterByName(D3DXHANDLE hParent, LPCSTR pName)
{
    if (hParent != nullptr || pName == nullptr)
        return nullptr;
    for (sParam& r : m_aParams)
        if (r.m_sName == pName)
            return r.m_sName.c_str();
    return nullptr;
}

D3DXHANDLE cD3dxEffect::GetParameterBySemantic(D3DXHANDLE hParent, LPCSTR pSemantic)
{
    if (hParent != nullptr || pSemantic == nullptr)
        return nullptr;
    // Semantics compare without regard to case, as the shader compiler's did.
    for (sParam& r : m_aParams)
        if (!r.m_sSemantic.empty() && strcasecmp(r.m_sSemantic.c_str(), pSemantic) == 0)
            return r.m_sName.c_str();
    return nullptr;
}

// The name and semantic pointers refer to strings inside the effect and are valid only while it
// lives. For float4x4[26] this gives Rows 4, Columns 4, Elements 26 and Bytes 16 * 26 * 4 = 1664;
// Elements stays 0 for a non-array.
HRESULT cD3dxEffect::GetParameterDesc(D3DXHANDLE hParameter, D3DXPARAMETER_DESC* pDesc)
{
    sParam* p = FindParam(hParameter);
    if (p == nullptr || pDesc == nullptr)
        return D3DERR_INVALIDCALL;
    std::memset(pDesc, 0, sizeof(*pDesc));
    pDesc->Name = p->m_sName.c_str();
    pDesc->Semantic = p->m_sSemantic.empty() ? nullptr : p->m_sSemantic.c_str();
    pDesc->Class = p->m_eType == E_PARAMTYPE_TEXTURE ? D3DXPC_OBJECT
                   : p->m_uRows == 4                 ? D3DXPC_MATRIX_ROWS
                   : p->m_uColumns > 1               ? D3DXPC_VECTOR
                                                     : D3DXPC_SCALAR;
    static const D3DXPARAMETER_TYPE k_aTypes[] = {D3DXPT_FLOAT, D3DXPT_INT, D3DXPT_BOOL,
                                                  D3DXPT_TEXTURE};
    pDesc->Type = k_aTypes[p->m_eType];
    pDesc->Rows = p->m_uRows;
    pDesc->Columns = p->m_uColumns;
    pDesc->Elements = p->m_uElements;
    pDesc->Bytes = p->Bytes();
    return D3D_OK;
}

// Opens the technique and saves device state, without changing any yet. The flag against saving
// may come from creation or from this call. Texture bindings are not among the saved values.
HRESULT cD3dxEffect::Begin(UINT* pPasses, DWORD uFlags)
{
    if (m_pTechnique == nullptr || m_bBegun)
        return D3DERR_INVALIDCALL;
    m_bBegun = true;
    m_aSavedStates.clear();
    m_aSavedSamplers.clear();
    if (((m_uFlags | uFlags) & D3DXFX_DONOTSAVESTATE) == 0)
    {
        // Only what the passes change is saved, and End puts it back.
        for (const sPass& rPass : m_pTechnique->m_aPasses)
            for (const auto& rState : rPass.m_aStates)
            {
                // A state named by several passes is saved several times, but always with the same
                // value, as no pass has run yet.
                DWORD uValue = 0;
                m_pDevice->GetRenderState(rState.first, &uValue);
                m_aSavedStates.push_back({rState.first, uValue});
            }
        for (size_t i = 0; i < m_aSamplers.size(); ++i)
            for (const auto& rState : m_aSamplers[i].m_aStates)
            {
                DWORD uValue = 0;
                m_pDevice->GetSamplerState((DWORD)i, rState.first, &uValue);
                m_aSavedSamplers.push_back({{(DWORD)i, rState.first}, uValue});
            }
    }
    if (pPasses != nullptr)
        *pPasses = (UINT)m_pTechnique->m_aPasses.size();
    return D3D_OK;
}

// Brings the uniforms of one program up to date. The glUniform calls act on the program in use, so
// pProgram must be current when this runs.
void cD3dxEffect::PrepareProgram(sD3d9Program* pProgram)
{
    GLuint uProgram = pProgram->m_uProgram;
    if (!pProgram->m_bPrepared)
    {
        // Done once per program: sampler uniforms get their fixed unit. A sampler the code does
        // not use has location -1, which glUniform1i ignores.
        for (size_t i = 0; i < m_aSamplers.size(); ++i)
            glUniform1i(glGetUniformLocation(uProgram, m_aSamplers[i].m_sName.c_str()), (GLint)i);
        pProgram->m_aiParamLocations.clear();
        // One entry per parameter, textures included, so that the list can be indexed like
        // m_aParams below.
        for (const sParam& rParam : m_aParams)
            pProgram->m_aiParamLocations.push_back(
                rParam.m_eType == E_PARAMTYPE_TEXTURE
                    ? -1
                    : glGetUniformLocation(uProgram, rParam.m_sName.c_str()));
        // Parameters start with change serial 1, so 0 makes the first run upload every one that
        // the program uses.
        pProgram->m_uParamSerial = 0;
        pProgram->m_bPrepared = true;
    }
    if (pProgram->m_uParamSerial == m_uSerial)
        return;
    // Only the values changed since this variant last drew.
    for (size_t i = 0; i < m_aParams.size(); ++i)
    {
        const sParam& rP = m_aParams[i];
        GLint iLocation = pProgram->m_aiParamLocations[i];
        // Example: a program last drew at serial 1, then SetFloat raised the serial to 2. Only the
        // parameter stamped 2 is sent, and the program is then marked 2. Another program still at
        // 1 sends it on its own next draw.
        if (rP.m_uChanged <= pProgram->m_uParamSerial || iLocation < 0)
            continue;
        GLsizei iCount = (GLsizei)rP.Count();
        const float* pF = reinterpret_cast<const float*>(rP.m_auData.data());
        // GLSL bool uniforms may be set through the integer call, so int and bool share this
        // branch.
        if (rP.m_eType != E_PARAMTYPE_FLOAT)
            glUniform1iv(iLocation, iCount, reinterpret_cast<const GLint*>(rP.m_auData.data()));
        else if (rP.m_uRows == 4)
            glUniformMatrix4fv(iLocation, iCount, GL_FALSE, pF);
        else if (rP.m_uColumns == 1)
            glUniform1fv(iLocation, iCount, pF);
        else if (rP.m_uColumns == 2)
            glUniform2fv(iLocation, iCount, pF);
        else if (rP.m_uColumns == 3)
            glUniform3fv(iLocation, iCount, pF);
        else
            glUniform4fv(iLocation, iCount, pF);
    }
    pProgram->m_uParamSerial = m_uSerial;
}

// A key computed from the numeric values, cached until the serial moves. It depends on contents,
// not on the serial, so setting a value and then restoring it gives the earlier key again.
// Textures have no data bytes to add.
uint64_t cD3dxEffect::ValueKey()
{
    if (m_uKeySerial != m_uSerial)
    {
        uint64_t uKey = 0;
        for (const sParam& rP : m_aParams)
            uKey = D3d9HashBytes(rP.m_auData.data(), rP.m_auData.size() * 4, uKey);
        m_uValueKey = uKey;
        m_uKeySerial = m_uSerial;
    }
    return m_uValueKey;
}

// Relies on Build having set m_iParam for each sampler. A parameter with no texture passes null
// for its stage.
void cD3dxEffect::BindTextures()
{
    for (size_t i = 0; i < m_aSamplers.size(); ++i)
        m_pDevice->SetTexture((DWORD)i, m_aParams[m_aSamplers[i].m_iParam].m_pTexture);
}

// Passes cannot nest, and one can open only after Begin. States are not undone between passes:
// what pass 0 sets still holds in pass 1 unless that pass sets it again.
HRESULT cD3dxEffect::BeginPass(UINT uPass)
{
    if (!m_bBegun || m_pPass != nullptr || uPass >= m_pTechnique->m_aPasses.size())
        return D3DERR_INVALIDCALL;
    m_pPass = &m_pTechnique->m_aPasses[uPass];
    for (const auto& rState : m_pPass->m_aStates)
        m_pDevice->SetRenderState(rState.first, rState.second);
    for (size_t i = 0; i < m_aSamplers.size(); ++i)
        for (const auto& rState : m_aSamplers[i].m_aStates)
            m_pDevice->SetSamplerState((DWORD)i, rState.first, rState.second);
    // Passing this effect as the program user gives the device access to PrepareProgram and
    // ValueKey, so later value changes need no work here.
    m_pDevice->SetEffectProgram(&m_pPass->m_sPrograms, this);
    BindTextures();
    return D3D_OK;
}

// Needed after SetTexture inside an open pass, since that call stores the texture without binding
// it.
HRESULT cD3dxEffect::CommitChanges()
{
    // Values reach each program variant when it next draws; textures are bound now.
    if (m_pPass == nullptr)
        return D3DERR_INVALIDCALL;
    BindTextures();
    return D3D_OK;
}

HRESULT cD3dxEffect::EndPass()
{
    if (m_pPass == nullptr)
        return D3DERR_INVALIDCALL;
    m_pPass = nullptr;
    m_pDevice->SetEffectProgram(nullptr, nullptr);
    return D3D_OK;
}

// Closes a pass left open, then puts back what Begin saved. If saving was turned off the lists are
// empty and the device keeps the states of the passes.
HRESULT cD3dxEffect::End()
{
    if (!m_bBegun)
        return D3DERR_INVALIDCALL;
    if (m_pPass != nullptr)
        EndPass();
    for (auto it = m_aSavedStates.rbegin(); it != m_aSavedStates.rend(); ++it)
        m_pDevice->SetRenderState(it->first, it->second);
    for (auto it = m_aSavedSamplers.rbegin(); it != m_aSavedSamplers.rend(); ++it)
        m_pDevice->SetSamplerState(it->first.first, it->first.second, it->second);
    m_bBegun = false;
    return D3D_OK;
}

// The common path for the numeric setters. It copies the smaller of the two sizes, so a float4
// written to a float3 loses its last component (12 of 16 bytes), and a single float written to a
// float4 changes only the first. The bits are not converted.
HRESULT cD3dxEffect::SetValue(D3DXHANDLE hParameter, LPCVOID pData, UINT uBytes)
{
    // A null handle succeeds and does nothing, so the result of a failed GetParameterByName can be
    // passed straight in. A name that is not found is an error instead.
    if (hParameter == nullptr)
        return D3D_OK;
    sParam* p = FindParam(hParameter);
    if (p == nullptr || pData == nullptr || p->m_eType == E_PARAMTYPE_TEXTURE)
        return D3DERR_INVALIDCALL;
    std::memcpy(p->m_auData.data(), pData, std::min<size_t>(uBytes, p->Bytes()));
    Changed(p);
    return D3D_OK;
}

// Copies at most the parameter's own size. Unlike the setters, it refuses a null handle, because
// there would be nothing to write to pData.
HRESULT cD3dxEffect::GetValue(D3DXHANDLE hParameter, LPVOID pData, UINT uBytes)
{
    sParam* p = FindParam(hParameter);
    if (p == nullptr || pData == nullptr)
        return D3DERR_INVALIDCALL;
    if (p->m_eType == E_PARAMTYPE_TEXTURE)
    {
        if (uBytes < sizeof(void*))
            return D3DERR_INVALIDCALL;
        // The caller receives a reference of its own and must release it; the pointer may be null
        // if no texture is set.
        if (p->m_pTexture != nullptr)
            p->m_pTexture->AddRef();
        std::memcpy(pData, &p->m_pTexture, sizeof(void*));
        return D3D_OK;
    }
    std::memcpy(pData, p->m_auData.data(), std::min<size_t>(uBytes, p->Bytes()));
    return D3D_OK;
}

// Writes 64 bytes, so for a matrix array only the first element changes; SetValue with a larger
// size fills more.
HRESULT cD3dxEffect::SetMatrix(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix)
{
    return SetValue(hParameter, pMatrix, sizeof(D3DMATRIX));
}

HRESULT cD3dxEffect::SetFloat(D3DXHANDLE hParameter, float fValue)
{
    sParam* p = FindParam(hParameter);
    // Int parameters need a converted value: the bits of 1.0f would read as 1065353216. A texture
    // is let through so that SetValue refuses it.
    if (p != nullptr && p->m_eType != E_PARAMTYPE_FLOAT && p->m_eType != E_PARAMTYPE_TEXTURE)
        return SetInt(hParameter, (INT)fValue);
    return SetValue(hParameter, &fValue, sizeof(float));
}

// Copies the floats as they are, without the conversion that SetFloat makes for integer
// parameters.
HRESULT cD3dxEffect::SetFloatArray(D3DXHANDLE hParameter, const float* pValues, UINT uCount)
{
    return SetValue(hParameter, pValues, uCount * (UINT)sizeof(float));
}

HRESULT cD3dxEffect::SetVector(D3DXHANDLE hParameter, const D3DXVECTOR4* pVector)
{
    return SetValue(hParameter, pVector, sizeof(D3DXVECTOR4));
}

HRESULT cD3dxEffect::SetInt(D3DXHANDLE hParameter, INT iValue)
{
    sParam* p = FindParam(hParameter);
    // The reverse of the conversion in SetFloat: 3 is stored as 3.0f. The two methods cannot call
    // each other endlessly, since this one goes straight to SetValue.
    if (p != nullptr && p->m_eType == E_PARAMTYPE_FLOAT)
    {
        float f = (float)iValue;
        return SetValue(hParameter, &f, sizeof(float));
    }
    return SetValue(hParameter, &iValue, sizeof(INT));
}

// Any nonzero BOOL is stored as 1, or as 1.0f in a float parameter.
HRESULT cD3dxEffect::SetBool(D3DXHANDLE hParameter, BOOL bValue)
{
    return SetInt(hParameter, bValue ? 1 : 0);
}

HRESULT cD3dxEffect::SetTexture(D3DXHANDLE hParameter, IDirect3DBaseTexture9* pTexture)
{
    if (hParameter == nullptr)
        return D3D_OK;
    sParam* p = FindParam(hParameter);
    if (p == nullptr || p->m_eType != E_PARAMTYPE_TEXTURE)
        return D3DERR_INVALIDCALL;
    // The new reference is taken before the old one is dropped; otherwise setting the same texture
    // again could destroy it in between.
    if (pTexture != nullptr)
        pTexture->AddRef();
    if (p->m_pTexture != nullptr)
        p->m_pTexture->Release();
    p->m_pTexture = pTexture;
    Changed(p);
    return D3D_OK;
}
} // namespace

// Creates an effect from text that need not be terminated. On success the caller owns the returned
// reference. Null arguments fail before an error buffer is made; errors in the text also give a
// message when ppErrors is supplied, which the caller releases.
HRESULT D3DXCreateEffect(IDirect3DDevice9* pDevice, LPCVOID pData, UINT uSize,
                         const D3DXMACRO* pDefines, ID3DXInclude* pInclude, DWORD uFlags,
                         ID3DXEffectPool* pPool, ID3DXEffect** ppEffect, ID3DXBuffer** ppErrors)
{
    if (ppErrors != nullptr)
        *ppErrors = nullptr;
    if (pDevice == nullptr || pData == nullptr || ppEffect == nullptr)
        return D3DERR_INVALIDCALL;
    *ppEffect = nullptr;
    cD3dxEffect* pEffect = new cD3dxEffect(static_cast<cD3d9Device*>(pDevice), uFlags);
    std::string sText(static_cast<const char*>(pData), uSize);
    while (!sText.empty() && sText.back() == '\0')
        sText.pop_back(); // a terminated string is fine
    // A zero byte in the middle means the data is not text. Parse is then skipped and no error is
    // recorded, which is why the message below has a fallback.
    if (sText.find('\0') != std::string::npos || !pEffect->Parse(sText, pInclude, 0) ||
        !pEffect->Build(pDefines))
    {
        if (ppErrors != nullptr)
            *ppErrors =
                new cD3dxBuffer(pEffect->Error().empty() ? "not an effect file" : pEffect->Error());
        pEffect->Release();
        return D3DXERR_INVALIDDATA;
    }
    *ppEffect = pEffect;
    return D3D_OK;
}
