/*
 * Hands a frame texture and a blend rate to the effect, which receives the rate together with its
 * complement. SetParams writes through the handles that InitHandles fetched.
 */
#include "ldxshadertimewarp.h"

#include <cstring>

#include "d3dx9.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lgmaterial.h"

namespace
{
const ldxShader::sTechniqueEntry k_aTECHNIQUES[] = {{1, "T_Texture", nullptr}};
} // namespace

void ldxShaderTimeWarp::InitHandles()
{
    RegisterTechniques(k_aTECHNIQUES, 1);
    m_hTexture = FetchParam("g_Texture");
    m_hRate = FetchParam("g_Rate");
    m_hCompRate = FetchParam("g_CompRate");
}

void* ldxShaderTimeWarp::CreateParams() const
{
    void* p = LC_ALLOC(sizeof(sParams));
    std::memset(p, 0, sizeof(sParams));
    return p;
}

void ldxShaderTimeWarp::SetParams(const void* pParams)
{
    // The variable hides the type of the same name, so the cast has to name the type through its
    // class.
    const sParams* sParams = static_cast<const ldxShaderTimeWarp::sParams*>(pParams);
    if (m_hTexture != nullptr)
        m_pEffect->SetTexture(m_hTexture, sParams->m_pTexture);
    LC_ASSERT_AS(sParams->m_fRate >= 0.f && sParams->m_fRate <= 1.f,
                 "sParams->m_fRate>=0.f && sParams->m_fRate<=1.f");
    // Both weights are written or neither, so the pair adds up to 1: a rate of 0.25 sends 0.25 and
    // 0.75.
    if (m_hRate != nullptr && m_hCompRate != nullptr)
    {
        m_pEffect->SetFloat(m_hRate, sParams->m_fRate);
        m_pEffect->SetFloat(m_hCompRate, 1.0f - sParams->m_fRate);
    }
}
