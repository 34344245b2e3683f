// Fuzz target of the texture file readers (PNG and DDS): every input is a whole file, decoded as
// the texture loaders decode it, without a device. A file that decodes must describe an image
// the loaders accept; nothing may be allocated for an image the file cannot hold.
#include "d3dx9.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize > 0xFFFFFFFFu)
        return 0;
    D3DXIMAGE_INFO sInfo = {};
    if (D3DXGetImageInfoFromFileInMemory(pData, static_cast<UINT>(uSize), &sInfo) != D3D_OK)
        return 0;
    if (sInfo.Width == 0 || sInfo.Height == 0 || sInfo.Width > 8192 || sInfo.Height > 8192 ||
        sInfo.MipLevels == 0 || sInfo.MipLevels > 14 ||
        (sInfo.ImageFileFormat != D3DXIFF_PNG && sInfo.ImageFileFormat != D3DXIFF_DDS) ||
        (sInfo.ResourceType != D3DRTYPE_TEXTURE && sInfo.ResourceType != D3DRTYPE_CUBETEXTURE))
        std::abort();
    return 0;
}
