/*
 * Keeps one set of fog settings and turns it into Direct3D 9 render states. Set stores the
 * settings, decides through SetViewCount whether they are enabled, and sends them with Apply.
 * SetViewCount alone changes only the flag, so the device keeps its old states until Apply runs.
 */
#include "ldxtablefogeffect.h"

#include <cstring>

#include "d3d9.h"

namespace
{
// SetRenderState takes a DWORD, so floats go in bit for bit: 1.0f becomes 0x3F800000, where a cast
// would give 1.
DWORD FloatBits(float f)
{
    DWORD u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}
} // namespace

void ldxTableFogEffect::Init(IDirect3DDevice9* pDevice, bool bSupported)
{
    m_pDevice = pDevice;
    m_bSupported = bSupported;
    m_bEnabled = false;
    m_sFog = lgFog();
}

void ldxTableFogEffect::Set(const lgFog& rFog, uint32_t uLocalViews)
{
    m_sFog = rFog;
    SetViewCount(uLocalViews);
    Apply();
}

void ldxTableFogEffect::SetViewCount(uint32_t uLocalViews)
{
    // With a minimum of 3, two views disable the fog and three enable it.
    m_bEnabled = m_sFog.m_iType != 0 && uLocalViews >= m_sFog.m_uMinLocalViews;
}

void ldxTableFogEffect::Apply() const
{
    if (m_pDevice == nullptr)
        return;
    if (!m_bEnabled || !m_bSupported)
    {
        m_pDevice->SetRenderState(D3DRS_FOGENABLE, FALSE);
        return;
    }
    m_pDevice->SetRenderState(D3DRS_FOGENABLE, TRUE);
    const DWORD uMode = m_sFog.m_iType == 1   ? D3DFOG_LINEAR
                        : m_sFog.m_iType == 2 ? D3DFOG_EXP
                        : m_sFog.m_iType == 3 ? D3DFOG_EXP2
                                              : D3DFOG_NONE;
    m_pDevice->SetRenderState(D3DRS_FOGTABLEMODE, uMode);
    m_pDevice->SetRenderState(
        D3DRS_FOGCOLOR,
        D3DCOLOR_ARGB(255, m_sFog.m_aColor[0], m_sFog.m_aColor[1], m_sFog.m_aColor[2]));
    m_pDevice->SetRenderState(D3DRS_FOGDENSITY, FloatBits(m_sFog.m_fDensity));
    m_pDevice->SetRenderState(D3DRS_FOGSTART, FloatBits(0.0f));
    m_pDevice->SetRenderState(D3DRS_FOGEND, FloatBits(1.0f));
}
