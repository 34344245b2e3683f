/*
 * Sets up fog in one of two forms, decided by whether the parameter block carries a texture. A
 * block fresh from CreateParams is zeroed and so takes the density form.
 */
#include "ldxshaderzfog.h"

#include <cstring>

#include "d3dx9.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lgmaterial.h"

namespace
{
const ldxShader::sTechniqueEntry k_aTECHNIQUES[] = {{1, "T_Texture", nullptr}};
constexpr float k_fDEPTH_SCALE = 65793.0f; // depth bytes 0..255 spread over 24 bits
} // namespace

void ldxShaderZFog::InitHandles()
{
    RegisterTechniques(k_aTECHNIQUES, 1);
    m_hTexture = FetchParam("g_Texture");
    m_hDensity = FetchParam("g_Density");
    m_hStart = FetchParam("g_Start");
    m_hRange = FetchParam("g_Range");
    m_hColor = FetchParam("g_Color");
}

void* ldxShaderZFog::CreateParams() const
{
    void* p = LC_ALLOC(sizeof(sParams));
    std::memset(p, 0, sizeof(sParams));
    return p;
}

void ldxShaderZFog::SetParams(const void* pParams)
{
    const sParams* p = static_cast<const sParams*>(pParams);
    if (p->m_pTexture != nullptr)
    {
        if (m_hTexture != nullptr)
            m_pEffect->SetTexture(m_hTexture, p->m_pTexture);
        // The texture form leaves colour, density, start and range as they were.
        return;
    }
    SetColour(m_hColor, p->m_afColor);
    SetFloat(m_hDensity, p->m_fDensity);
    // Start and range always share the full scale: a start of 0.25 gives 16448.25 and leaves a
    // range of 49344.75.
    SetFloat(m_hStart, p->m_fStart * k_fDEPTH_SCALE);
    SetFloat(m_hRange, k_fDEPTH_SCALE - p->m_fStart * k_fDEPTH_SCALE);
}
