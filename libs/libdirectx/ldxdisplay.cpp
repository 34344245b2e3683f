/*
 * Turns the modes a Direct3D adapter reports for one pixel format into lwDisplay records in the
 * inherited list. The list is filled once; later calls to Init return at once.
 */
#include "ldxdisplay.h"

#include "d3d9.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lwdisplay.h"

void ldxDisplay::Init(const sDisplayInitParams* pParams)
{
    if (m_bInit)
        return;
    LC_ASSERT(pParams != nullptr && pParams->m_pD3d != nullptr);
    // Leaves m_bInit unset, so a later call with valid parameters can still fill the list.
    if (pParams == nullptr || pParams->m_pD3d == nullptr)
        return;
    IDirect3D9* pD3d = static_cast<IDirect3D9*>(pParams->m_pD3d);
    D3DFORMAT eFormat = (D3DFORMAT)pParams->m_uFormat;
    UINT uCount = pD3d->GetAdapterModeCount(pParams->m_uAdapter, eFormat);
    for (UINT i = 0; i < uCount; ++i)
    {
        D3DDISPLAYMODE sMode;
        // Both sides must reach the minimum: 800x600 is kept, 848x480 is dropped for its height.
        if (FAILED(pD3d->EnumAdapterModes(pParams->m_uAdapter, eFormat, i, &sMode)) ||
            sMode.Width < 800 || sMode.Height < 600)
            continue;
        lwDisplay* pRecord = LC_NEW(lwDisplay)();
        pRecord->m_iWidth = (int32_t)sMode.Width;
        pRecord->m_iHeight = (int32_t)sMode.Height;
        pRecord->m_iBitDepth = (int32_t)pParams->m_uBits;
        pRecord->m_iRefreshRate = (int32_t)sMode.RefreshRate;
        pRecord->m_iMultiSampling = 0;
        pRecord->m_iDevice = 0;
        pRecord->m_fGamma = 1.0f;
        // The index counts skipped modes too, so it can be passed back to EnumAdapterModes.
        pRecord->m_iUnknown = (int32_t)i; // the adapter's mode index
        pRecord->m_uWaterEffect = 1;
        Insert(pRecord);
    }
    m_bInit = true;
}

bool ldxDisplay::Refresh()
{
    LC_ASSERT(0);
    return false;
}
