/*
 * Loads an image file into a Direct3D texture, with two fallbacks. Load builds the path with
 * ChoosePath, reads the file through the global device and hands the bytes to D3DX. A file that
 * cannot be read is replaced by the placeholder image, and a cube texture that cannot be created
 * is tried again as a 2D one. The destructor gives back the reference to the result.
 */
#include "ldxtexture.h"

#include <cstring>
#include <strings.h>

#include "d3dx9.h"
#include "lcfilemanager.h"
#include "lcglobals.h"
#include "lgcheck.h"
#include "ldxdevice.h"

ldxTexture::~ldxTexture()
{
    if (m_pTexture != nullptr)
        m_pTexture->Release();
}

lcStringAlloc ldxTexture::ChoosePath(const lcStringAlloc& rFolder, const lcStringAlloc& rName)
{
    lcStringAlloc sPath(rFolder);
    sPath.Append(rName);
    // "wall.PNG" stays as it is, since the comparison ignores case, while "wall.dds" becomes
    // "wall.dds.png".
    const char* pDot = std::strrchr(sPath.GetText(), '.');
    if (pDot == nullptr)
    {
        lcStringAlloc sDds(sPath);
        sDds.AppendText(".dds");
        if (g_pFileManager != nullptr && g_pFileManager->FindFileSystem(sDds) != nullptr)
            return sDds;
        sPath.AppendText(".png");
    }
    else if (strcasecmp(pDot, ".png") != 0)
        sPath.AppendText(".png");
    return sPath;
}

bool ldxTexture::Load(const lcStringAlloc& rName, uint32_t uDimension, bool bMipMap)
{
    ldxDevice* pDevice = static_cast<ldxDevice*>(g_pDevice);
    // Set before anything can fail, so the object carries the requested name even when the
    // placeholder is loaded or Load returns false.
    m_sName.Assign(rName);
    if (pDevice == nullptr)
        return false;
    const lcStringAlloc sPath = ChoosePath(pDevice->GetTextureFolder(), rName);
    uint32_t uSize = 0;
    const uint8_t* pData = pDevice->ReadFileToBuffer(sPath, uSize);
    if (pData == nullptr)
    {
        LC_ERROR("Texture %s not found, trying to load NoTexture", sPath.GetText());
        lcStringAlloc sPlaceholder(pDevice->GetTextureFolder());
        sPlaceholder.AppendText("maps/NoTexture.png");
        pData = pDevice->ReadFileToBuffer(sPlaceholder, uSize);
        if (pData == nullptr)
            return false;
    }
    LG_CHECK(uDimension == 2 || uDimension == 3, "(NbDimension==2) || (NbDimension == 3)",
             "unsupported dimension %d on %s", static_cast<int32_t>(uDimension), rName.GetText());
    const UINT uLevels = bMipMap ? D3DX_DEFAULT : 1;
    const DWORD uMipFilter = bMipMap ? D3DX_DEFAULT : D3DX_FILTER_NONE;
    D3DXIMAGE_INFO sInfo = {};
    IDirect3DDevice9* pD3d = pDevice->GetD3dDevice();
    // Starts as a failure so that dimension 2 goes straight to the 2D branch below, which also
    // serves a failed cube.
    HRESULT hr = E_FAIL;
    if (uDimension != 2)
    {
        IDirect3DCubeTexture9* pCube = nullptr;
        hr = D3DXCreateCubeTextureFromFileInMemoryEx(pD3d, pData, uSize, D3DX_DEFAULT, uLevels, 0,
                                                     D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                     D3DX_FILTER_NONE, uMipFilter, 0, &sInfo,
                                                     nullptr, &pCube);
        m_pTexture = pCube;
    }
    if (FAILED(hr))
    {
        // D3DX_DEFAULT rounds the edges up to powers of two; the NONPOW2 value keeps the file's
        // own size.
        const UINT uEdge = uDimension == 2 ? D3DX_DEFAULT_NONPOW2 : D3DX_DEFAULT;
        IDirect3DTexture9* pPlain = nullptr;
        hr = D3DXCreateTextureFromFileInMemoryEx(pD3d, pData, uSize, uEdge, uEdge, uLevels, 0,
                                                 D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                 uMipFilter, 0, &sInfo, nullptr, &pPlain);
        m_pTexture = pPlain;
    }
    if (FAILED(hr))
        return false;
    // sInfo describes the source image, so these can differ from the size of a rounded texture.
    m_uWidth = sInfo.Width;
    m_uHeight = sInfo.Height;
    return true;
}
