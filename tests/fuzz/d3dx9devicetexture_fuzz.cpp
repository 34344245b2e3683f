// Fuzz target of texture creation: every input is a whole PNG or DDS file, decoded and created on
// a device as the texture loaders create it, once as a plain texture with its mip levels and once
// as a cube map. A created texture must match the size its file's header tells, level 0 must
// lock, and nothing may be allocated for an image the file cannot hold.
#include "fuzzdevice.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static sFuzzDevice s_tDevice; // kept for the whole run
    if (s_tDevice.m_pDevice == nullptr || uSize > 0x10000)
        return 0;
    D3DXIMAGE_INFO sHeader = {};
    const bool bHeader =
        D3DXGetImageInfoFromFileInMemory(pData, static_cast<UINT>(uSize), &sHeader) == D3D_OK;

    IDirect3DTexture9* pTexture = nullptr;
    D3DXIMAGE_INFO sInfo = {};
    if (D3DXCreateTextureFromFileInMemoryEx(s_tDevice.m_pDevice, pData, static_cast<UINT>(uSize),
                                            D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                            D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                            D3DX_DEFAULT, 0, &sInfo, nullptr, &pTexture) == D3D_OK)
    {
        D3DSURFACE_DESC sDesc = {};
        if (!bHeader || pTexture->GetLevelDesc(0, &sDesc) != D3D_OK ||
            sDesc.Width != sHeader.Width || sDesc.Height != sHeader.Height ||
            sInfo.Width != sHeader.Width || sInfo.Height != sHeader.Height)
            std::abort();
        D3DLOCKED_RECT sLocked;
        if (pTexture->LockRect(0, &sLocked, nullptr, D3DLOCK_READONLY) != D3D_OK)
            std::abort();
        pTexture->UnlockRect(0);
        pTexture->Release();
    }
    IDirect3DCubeTexture9* pCube = nullptr;
    if (D3DXCreateCubeTextureFromFileInMemoryEx(s_tDevice.m_pDevice, pData,
                                                static_cast<UINT>(uSize), D3DX_DEFAULT,
                                                D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                &pCube) == D3D_OK)
    {
        if (!bHeader || sHeader.ResourceType != D3DRTYPE_CUBETEXTURE)
            std::abort();
        pCube->Release();
    }
    return 0;
}
