/*
 * Feeds the effect a source texture and, for a blur, a table of sampling offsets. InitHandles
 * sizes a scratch buffer from the effect's pixel kernel, and SetParams uses it to turn pixel
 * offsets into texture coordinates for the given width and height. The technique is picked
 * separately by key, so mode 1 only prepares the kernel.
 */
#include "ldxshaderposteffect.h"

#include <cstring>

#include "d3dx9.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lgmaterial.h"

namespace
{
const ldxShader::sTechniqueEntry k_aTECHNIQUES[] = {{0x80000000, "T_TextureVoid", nullptr},
                                                    {0x40000041, "T_TextureVoid", nullptr},
                                                    {0x40000001, "T_TextureBlur", nullptr}};
} // namespace

ldxShaderPostEffect::~ldxShaderPostEffect()
{
    LC_FREE(m_pKernel);
}

void ldxShaderPostEffect::InitHandles()
{
    RegisterTechniques(k_aTECHNIQUES, sizeof(k_aTECHNIQUES) / sizeof(k_aTECHNIQUES[0]));
    m_hTexture = FetchParam("g_Texture");
    m_hPixelKernel = FetchParam("g_PixelKernel");
    m_hTexelKernel = FetchParam("g_TexelKernel");
    // Freed and cleared first so that a repeated call neither leaks the old buffer nor keeps a
    // count from an earlier kernel.
    LC_FREE(m_pKernel);
    m_pKernel = nullptr;
    m_uKernelCount = 0;
    D3DXPARAMETER_DESC sDesc;
    if (m_hPixelKernel != nullptr && SUCCEEDED(m_pEffect->GetParameterDesc(m_hPixelKernel, &sDesc)))
        m_uKernelCount = sDesc.Bytes / 8;
    if (m_uKernelCount > 0)
        m_pKernel = static_cast<float*>(LC_ALLOC(m_uKernelCount * 8));
}

void* ldxShaderPostEffect::CreateParams() const
{
    void* p = LC_ALLOC(sizeof(sParams));
    std::memset(p, 0, sizeof(sParams));
    return p;
}

void ldxShaderPostEffect::SetParams(const void* pParams)
{
    const sParams* p = static_cast<const sParams*>(pParams);
    if (m_hTexture != nullptr)
        m_pEffect->SetTexture(m_hTexture, p->m_pTexture);
    if (p->m_uMode != 1 || m_pKernel == nullptr || m_hTexelKernel == nullptr || p->m_uWidth == 0 ||
        p->m_uHeight == 0)
        return;
    // Read from the effect on each call because the division below overwrites the scratch: an
    // offset of 2 pixels at width 512 becomes 0.0039.
    m_pEffect->GetValue(m_hPixelKernel, m_pKernel, m_uKernelCount * 8);
    for (uint32_t i = 0; i < m_uKernelCount; ++i)
    {
        m_pKernel[2 * i] /= static_cast<float>(p->m_uWidth);
        m_pKernel[2 * i + 1] /= static_cast<float>(p->m_uHeight);
    }
    m_pEffect->SetValue(m_hTexelKernel, m_pKernel, m_uKernelCount * 8);
}
