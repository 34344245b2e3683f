/*
 * Owns the effect objects, one slot per shader value, and routes calls to them by that value. Init
 * makes the empty slots, Load or LoadAll fills them, and Close deletes their objects; outside that
 * span lookups give null. The calls that set data or begin and end an effect go through Loaded,
 * which drops them when the slot has no loaded effect. ChooseShader turns a material's style, the
 * shader level and the water option into the value that the other calls take.
 */
#include "ldxshadermanager.h"

#include "d3dx9.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "ldxshader.h"
#include "ldxshaderbasic.h"
#include "ldxshaderbasicbumpenvmap.h"
#include "ldxshaderbasicbumpmap.h"
#include "ldxshaderbasicenvmap.h"
#include "ldxshaderbubble.h"
#include "ldxshadercar.h"
#include "ldxshadercarglass.h"
#include "ldxshaderimmediate3d.h"
#include "ldxshaderposteffect.h"
#include "ldxshaderreflection.h"
#include "ldxshadershadowmap.h"
#include "ldxshadershinyillum.h"
#include "ldxshadertimewarp.h"
#include "ldxshaderwater.h"
#include "ldxshaderzfog.h"
#include "lgmaterial.h"
#include "lwbase.h"
#include "lwdisplay.h"

namespace
{
struct sShaderFile
{
    E_SHADER m_eShader;
    uint32_t m_uEffectFlag; // 1: the effect saves and restores the states its passes change
    const char* m_pFile;
};

// Load finds its row by m_eShader, but LoadAll takes the name for Validate by position. Keep the
// rows in the order of the enum so that both use the same file.
const sShaderFile k_aFILES[ldxShaderManager::k_NUM_SHADERS] = {
    {E_SHADER_BASIC, 0, "BasicShaders.fx"},
    {E_SHADER_BASICENVMAP, 0, "BasicEnvMap.fx"},
    {E_SHADER_BASICBUMPMAP, 0, "BasicBumpMap.fx"},
    {E_SHADER_BASICBUMPENVMAP, 0, "BasicBumpEnvMap.fx"},
    {E_SHADER_IMMEDIATE3D, 0, "Immediate3D.fx"},
    {E_SHADER_WATER, 0, "Water.fx"},
    {E_SHADER_BUBBLE, 0, "Bubble.fx"},
    {E_SHADER_CAR, 0, "Car.fx"},
    {E_SHADER_CARGLASS, 0, "CarGlass.fx"},
    {E_SHADER_SHINYILLUM, 0, "ShinyIllum.fx"},
    {E_SHADER_SHADOWMAP, 0, "ShadowMap.fx"},
    {E_SHADER_TIMEWARP, 1, "TimeWarp.fx"},
    {E_SHADER_POSTEFFECT, 0, "PostEffect.fx"},
    {E_SHADER_REFLECTION, 1, "Reflection.fx"},
    {E_SHADER_ZFOG, 0, "ZFog.fx"}};

const sShaderFile* FindFile(uint32_t uShader)
{
    for (const sShaderFile& r : k_aFILES)
        if (r.m_eShader == uShader)
            return &r;
    return nullptr;
}
} // namespace

// A manager still open here asserts and is then closed, so its shaders are deleted even where
// asserts do nothing.
ldxShaderManager::~ldxShaderManager()
{
    LC_ASSERT(!m_bInit, "close before destroy");
    if (m_bInit)
        Close();
    m_apShaders.FreeAll();
}

// A second Init closes the first, deleting its shaders. No effect is loaded here, but the array
// gets its full length of null slots, which lets Load and GetShader index it by shader value.
void ldxShaderManager::Init(ldxDevice* pDevice)
{
    if (m_bInit)
        Close();
    m_pDevice = pDevice;
    m_iCurrent = -1;
    m_apShaders.RemoveAll();
    for (uint32_t i = 0; i < k_NUM_SHADERS; ++i)
        m_apShaders.Add(nullptr);
    m_bInit = true;
}

void ldxShaderManager::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    if (!m_bInit)
        return;
    for (uint32_t i = m_apShaders.GetSize(); i-- > 0;)
    {
        LC_DELETE(m_apShaders[i]);
        // The slots stay in the array after Close, so they are nulled to leave no pointer to a
        // deleted shader.
        m_apShaders[i] = nullptr;
    }
    m_iCurrent = -1;
    m_pDevice = nullptr;
    m_bInit = false;
}

// Returns a new object without an effect; Load stores it in a slot, and Close deletes it from
// there. A new shader needs a case here and a row in k_aFILES, since Load uses the row without a
// null test.
ldxShader* ldxShaderManager::CreateShader(uint32_t uShader)
{
    switch (uShader)
    {
    case E_SHADER_BASIC:
        return LC_NEW(ldxShaderBasic)();
    case E_SHADER_BASICENVMAP:
        return LC_NEW(ldxShaderBasicEnvMap)();
    case E_SHADER_BASICBUMPMAP:
        return LC_NEW(ldxShaderBasicBumpMap)();
    case E_SHADER_BASICBUMPENVMAP:
        return LC_NEW(ldxShaderBasicBumpEnvMap)();
    case E_SHADER_IMMEDIATE3D:
        return LC_NEW(ldxShaderImmediate3D)();
    case E_SHADER_WATER:
        return LC_NEW(ldxShaderWater)();
    case E_SHADER_BUBBLE:
        return LC_NEW(ldxShaderBubble)();
    case E_SHADER_CAR:
        return LC_NEW(ldxShaderCar)();
    case E_SHADER_CARGLASS:
        return LC_NEW(ldxShaderCarGlass)();
    case E_SHADER_SHINYILLUM:
        return LC_NEW(ldxShaderShinyIllum)();
    case E_SHADER_SHADOWMAP:
        return LC_NEW(ldxShaderShadowMap)();
    case E_SHADER_TIMEWARP:
        return LC_NEW(ldxShaderTimeWarp)();
    case E_SHADER_POSTEFFECT:
        return LC_NEW(ldxShaderPostEffect)();
    case E_SHADER_REFLECTION:
        return LC_NEW(ldxShaderReflection)();
    case E_SHADER_ZFOG:
        return LC_NEW(ldxShaderZFog)();
    default:
        break;
    }
    LC_ASSERT(false, "Unmanaged shader");
    return nullptr;
}

const char* ldxShaderManager::GetFileName(uint32_t uShader)
{
    const sShaderFile* p = FindFile(uShader);
    return p != nullptr ? p->m_pFile : nullptr;
}

void ldxShaderManager::Load(E_SHADER eShader)
{
    LC_ASSERT(eShader <= E_SHADER_MAX, "%d is not a valid enum", static_cast<int32_t>(eShader));
    LC_ASSERT(eShader < k_NUM_SHADERS, "_eShader < k_NUM_SHADERS");
    // Loading a filled slot does nothing, so repeated calls are harmless. This also holds for a
    // shader whose effect failed to load: it stays in its slot and is not tried again until Close
    // and Init.
    if (!m_bInit || eShader >= k_NUM_SHADERS || m_apShaders[eShader] != nullptr)
        return;
    ldxShader* pShader = CreateShader(eShader);
    if (pShader == nullptr)
        return;
    // The slot is filled before the effect is loaded and whatever the outcome, so a non-null slot
    // does not prove a usable effect; Loaded checks GetEffect as well.
    m_apShaders[eShader] = pShader;
    const sShaderFile* pFile = FindFile(eShader);
    pShader->Load(m_pDevice, pFile->m_pFile, pFile->m_uEffectFlag);
}

// A failure does not end the loop: the remaining shaders are still loaded and validated, and the
// result is false if one or more failed. Before Init each slot counts as missing, so the result is
// false too.
bool ldxShaderManager::LoadAll()
{
    bool bValid = true;
    for (uint32_t i = 0; i < k_NUM_SHADERS; ++i)
    {
        Load(static_cast<E_SHADER>(i));
        ldxShader* pShader = m_bInit ? m_apShaders[i] : nullptr;
        if (pShader == nullptr || !pShader->Validate(k_aFILES[i].m_pFile))
            bValid = false;
    }
    return bValid;
}

ldxShader* ldxShaderManager::GetShader(E_SHADER eShader) const
{
    return m_bInit && eShader < k_NUM_SHADERS ? m_apShaders[eShader] : nullptr;
}

// Gives the shader when its effect is present, otherwise null. The assert fires once per shader
// and not on each draw call: shader 3 uses bit 1 << 3 = 8 of m_uAssertedUnloaded, and later
// failures find that bit set and just return null.
ldxShader* ldxShaderManager::Loaded(E_SHADER eShader) const
{
    ldxShader* p = GetShader(eShader);
    const bool bLoaded = p != nullptr && p->GetEffect() != nullptr;
    // A shift by 32 or more is undefined for a 32-bit value, so such shader values get no bit;
    // with 0 the test below passes each time and the assert is not suppressed.
    const uint32_t uBit = eShader < 32 ? 1u << static_cast<uint32_t>(eShader) : 0u;
    if (!bLoaded && (m_uAssertedUnloaded & uBit) == 0)
    {
        m_uAssertedUnloaded |= uBit;
        LC_ASSERT_AS(bLoaded, "m_apShaders[_eShader]", "Load shader first");
    }
    return bLoaded ? p : nullptr;
}

// False covers three cases: the shader is not loaded, the key has no technique, or Direct3D
// refuses the technique. In the first two the effect keeps its current technique.
bool ldxShaderManager::SetTechnique(E_SHADER eShader, uint32_t uKey)
{
    ldxShader* p = Loaded(eShader);
    if (p == nullptr)
        return false;
    const ldxShader::sTechnique* pTechnique = p->FindTechnique(uKey);
    if (pTechnique == nullptr)
    {
        LC_ASSERT(false, "Technique not found");
        return false;
    }
    return SUCCEEDED(p->GetEffect()->SetTechnique(pTechnique->m_hTechnique));
}

void ldxShaderManager::SetCamera(E_SHADER eShader, const float* pEye, const float* pDirection)
{
    if (ldxShader* p = Loaded(eShader))
        p->SetCamera(pEye, pDirection);
}

void ldxShaderManager::SetParams(E_SHADER eShader, const void* pParams)
{
    if (ldxShader* p = Loaded(eShader))
        p->SetParams(pParams);
}

void ldxShaderManager::SetMaterial(E_SHADER eShader, const lgMaterial& rMaterial)
{
    if (ldxShader* p = Loaded(eShader))
        p->SetMaterial(rMaterial);
}

void ldxShaderManager::SetLights(E_SHADER eShader, const float* pLightSet, uint32_t uRangedLights)
{
    if (ldxShader* p = Loaded(eShader))
        p->SetLights(pLightSet, uRangedLights);
}

void ldxShaderManager::SetShadowLight(E_SHADER eShader, int32_t iLight, const lgMatrix& rWorld)
{
    if (ldxShader* p = Loaded(eShader))
        p->SetShadowLight(iLight, rWorld);
}

void ldxShaderManager::SetPaintColours(E_SHADER eShader, const float* pFirst, const float* pThird)
{
    if (ldxShader* p = Loaded(eShader))
        p->SetPaintColours(pFirst, pThird);
}

void ldxShaderManager::SetMatrices(E_SHADER eShader, const lgMatrix& rWorld, const lgMatrix& rView,
                                   const lgMatrix& rAll)
{
    if (ldxShader* p = Loaded(eShader))
        p->SetMatrices(rWorld, rView, rAll);
}

// Returns the number of passes to draw. An unloaded shader gives 0, so a loop over the passes
// draws nothing, and m_iCurrent is left alone.
uint32_t ldxShaderManager::Begin(E_SHADER eShader)
{
    ldxShader* p = Loaded(eShader);
    if (p == nullptr)
        return 0;
    m_iCurrent = static_cast<int32_t>(eShader);
    uint32_t uPasses = 0;
    p->Begin(uPasses);
    return uPasses;
}

void ldxShaderManager::End(E_SHADER eShader)
{
    if (ldxShader* p = Loaded(eShader))
        p->End();
    // Cleared even when the shader is not loaded, so no effect is left marked as current.
    m_iCurrent = -1;
}

// Direct3D 9 needs this before the device is reset, because effects may hold resources that block
// the reset. Slots not yet loaded are skipped, and a shader without an effect asserts but does not
// stop the others from being told.
void ldxShaderManager::OnLostDevice()
{
    for (uint32_t i = m_apShaders.GetSize(); i-- > 0;)
    {
        if (m_apShaders[i] == nullptr)
            continue;
        LC_ASSERT(m_apShaders[i]->GetEffect() != nullptr, "Load shader first");
        if (m_apShaders[i]->GetEffect() != nullptr)
            m_apShaders[i]->GetEffect()->OnLostDevice();
    }
}

// Runs after a successful device reset, as the counterpart of OnLostDevice; effects have to get
// their device resources back before they are used again.
void ldxShaderManager::OnResetDevice()
{
    for (uint32_t i = m_apShaders.GetSize(); i-- > 0;)
    {
        if (m_apShaders[i] == nullptr)
            continue;
        LC_ASSERT(m_apShaders[i]->GetEffect() != nullptr, "Load shader first");
        if (m_apShaders[i]->GetEffect() != nullptr)
            m_apShaders[i]->GetEffect()->OnResetDevice();
    }
}

bool ldxShaderManager::IsWaterEffectOption()
{
    const lwDisplay* pDisplay =
        g_pApplication != nullptr ? static_cast<const lwDisplay*>(g_pApplication->GetDisplay())
                                  : nullptr;
    // Without an application or a display to ask, the water effect counts as switched on.
    return pDisplay == nullptr || pDisplay->m_uWaterEffect != 0;
}

// The first matching test wins, so the order ranks the styles when a material has several. Take
// car paint, bump and environment map together: level 3 gives E_SHADER_CAR, level 2 fails the
// first test and gives E_SHADER_BASICBUMPENVMAP, and level 1 fails both and ends at
// E_SHADER_BASICENVMAP, provided no other style matches on the way.
E_SHADER ldxShaderManager::ChooseShader(const lgMaterial& rMaterial, uint32_t uShaderLevel,
                                        bool bWaterEffect)
{
    const uint32_t s = rMaterial.m_Style;
    if ((s & lgMaterial::k_STYLE_CAR_PAINT) && uShaderLevel >= 3)
        return E_SHADER_CAR;
    if ((s & lgMaterial::k_STYLE_BUMP) && uShaderLevel >= 2)
        return (s & lgMaterial::k_STYLE_ENV_MAP) ? E_SHADER_BASICBUMPENVMAP : E_SHADER_BASICBUMPMAP;
    // This style and the next two have no level test, so they keep their own effect even at the
    // lowest level.
    if (s & lgMaterial::k_STYLE_SHINY_ILLUM)
        return E_SHADER_SHINYILLUM;
    if (s & lgMaterial::k_STYLE_CAR_GLASS)
        return E_SHADER_CARGLASS;
    if (s & lgMaterial::k_STYLE_BUBBLE)
        return E_SHADER_BUBBLE;
    // Water needs both level 3 and the option. With either missing it falls through and is drawn
    // like a plain material, with or without an environment map, unless one of the styles below
    // applies.
    if ((s & lgMaterial::k_STYLE_WATER) && uShaderLevel >= 3 && bWaterEffect)
        return E_SHADER_WATER;
    if (s & (lgMaterial::k_STYLE_SKYBOX | lgMaterial::k_STYLE_LENS_FLARE |
             lgMaterial::k_STYLE_LIGHT_RAY))
        return E_SHADER_IMMEDIATE3D;
    return (s & lgMaterial::k_STYLE_ENV_MAP) ? E_SHADER_BASICENVMAP : E_SHADER_BASIC;
}
