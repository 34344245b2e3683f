#pragma once

#include "lgtexture.h" // base class

struct IDirect3DBaseTexture9;

// A texture of the Direct3D device: a 2D or a cube texture loaded from a ".dds" or ".png" file
// below the device's texture folder, or the folder's "maps/NoTexture.png" placeholder.
class ldxTexture : public lgTexture
{
public:
    ldxTexture() = default;
    ~ldxTexture() override; // releases the Direct3D texture

    bool Load(const lcStringAlloc& rName, uint32_t uDimension, bool bMipMap) override;
    IDirect3DBaseTexture9* GetD3dTexture() const { return m_pTexture; }

    // The file a name loads: no '.': ".dds" when a file system holds it, else ".png"; an extension
    // other than ".png" gets ".png" appended.
    static lcStringAlloc ChoosePath(const lcStringAlloc& rFolder, const lcStringAlloc& rName);

private:
    IDirect3DBaseTexture9* m_pTexture = nullptr; // owned reference
};
