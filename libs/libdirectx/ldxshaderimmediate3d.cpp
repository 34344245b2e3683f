/*
 * Draws immediate shapes while shielding the caller from state changes: Begin records seven render
 * states and End writes them back. SetMaterial and SetParams may change the colour or alpha in
 * between and mark this in m_bTinted, so that End can return both to neutral. Begin and End must
 * come in pairs, as there is one set of saved states and a second Begin would overwrite it.
 */
#include "ldxshaderimmediate3d.h"

#include <cstring>

#include "d3dx9.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lgmaterial.h"

namespace
{
const ldxShader::sTechniqueEntry k_aTECHNIQUES[] = {{0, "T_Default", nullptr},
                                                    {1, "T_Texture", nullptr},
                                                    {0x2000000, "T_Sprite2D", nullptr},
                                                    {0x80000000, "T_ShadowDefault", nullptr},
                                                    {0x80000001, "T_ShadowTexture", nullptr},
                                                    {0x40000004, "T_SkyBoxDefault", nullptr},
                                                    {0x40000005, "T_SkyBoxTexture", nullptr},
                                                    {0x20000004, "T_FXRayDefault", nullptr},
                                                    {0x20000005, "T_FXRayTexture", nullptr},
                                                    {0x10000000, "T_ShapeDefault", nullptr},
                                                    {0x8000000, "T_Shape2DDefault", nullptr},
                                                    {0x4000005, "T_LensFlareTexture", nullptr}};
// Position i here belongs to m_auSaved[i]; a state added to the list also needs the array size and
// both loops extended.
const D3DRENDERSTATETYPE k_aSAVED[7] = {
    D3DRS_ALPHABLENDENABLE, D3DRS_ALPHATESTENABLE, D3DRS_ZWRITEENABLE, D3DRS_ZENABLE,
    D3DRS_CULLMODE,         D3DRS_SRCBLEND,        D3DRS_DESTBLEND};
} // namespace

void ldxShaderImmediate3D::InitHandles()
{
    RegisterTechniques(k_aTECHNIQUES, sizeof(k_aTECHNIQUES) / sizeof(k_aTECHNIQUES[0]));
    m_hTexture = FetchParam("g_Texture");
    m_hTextureAgain = FetchParam("g_Texture");
    m_hAlpha = FetchParam("g_Alpha");
    m_hColor = FetchParam("g_Color");
}

void* ldxShaderImmediate3D::CreateParams() const
{
    void* p = LC_ALLOC(sizeof(sParams));
    // Zero means "not set" to SetParams: a null texture and an alpha of 0 are both skipped, so a
    // fresh block changes nothing.
    std::memset(p, 0, sizeof(sParams));
    return p;
}

// Uses m_pEffect directly, so an effect must be loaded; ldxShaderManager ensures this by going
// through Loaded.
void ldxShaderImmediate3D::SetParams(const void* pParams)
{
    const sParams* p = static_cast<const sParams*>(pParams);
    if (m_hTexture != nullptr && p->m_pTexture != nullptr)
        m_pEffect->SetTexture(m_hTexture, p->m_pTexture);
    // An alpha of 0 cannot be passed this way, since it leaves the current alpha in place. A value
    // such as 0.5 is set and marks the effect for the reset in End.
    if (m_hAlpha != nullptr && p->m_fAlpha > 0.0f)
    {
        m_pEffect->SetFloat(m_hAlpha, p->m_fAlpha);
        m_bTinted = true;
    }
}

void ldxShaderImmediate3D::SetMaterial(const lgMaterial& rMaterial)
{
    SetColour(m_hColor, rMaterial.m_afAmbient);
    SetMaterialTexture(m_hTexture, rMaterial);
    m_bTinted = true;
}

// The states are read before the base Begin, so the values kept are those of the caller and not
// ones set by the effect.
void ldxShaderImmediate3D::Begin(uint32_t& rPasses)
{
    if (m_pEffect != nullptr)
        for (uint32_t i = 0; i < 7; ++i)
            m_pD3dDevice->GetRenderState(k_aSAVED[i], reinterpret_cast<DWORD*>(&m_auSaved[i]));
    ldxShader::Begin(rPasses);
}

void ldxShaderImmediate3D::End()
{
    // The base End comes first, so whatever it does to the device is overridden by the restored
    // states below.
    ldxShader::End();
    if (m_pEffect == nullptr)
        return;
    for (uint32_t i = 0; i < 7; ++i)
        m_pD3dDevice->SetRenderState(k_aSAVED[i], m_auSaved[i]);
    // Colour and alpha are both reset whichever of them changed, as the one flag covers the two.
    if (m_bTinted)
    {
        // A lens flare's colour (all 0 for one made without) would otherwise tint the HUD.
        static const float k_afWHITE[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        SetColour(m_hColor, k_afWHITE);
        SetFloat(m_hAlpha, 1.0f);
        m_bTinted = false;
    }
}
