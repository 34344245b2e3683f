#pragma once

class ldxMaterial;
class lgResourceCache;
class lcIni;

// The effect parameters of one kind of material (water, bubble, car paint, bump), read from the
// material's ".ldm" file. A material holds at most one; replacing or clearing it calls Release
// with the cache first.
class ldxMaterialBlock
{
public:
    ldxMaterialBlock() = default;
    virtual ~ldxMaterialBlock() = default;
    ldxMaterialBlock(const ldxMaterialBlock&) = delete;
    ldxMaterialBlock& operator=(const ldxMaterialBlock&) = delete;

    // Reads the block's section of the material file (null: no file, every value its default)
    // and sets the material's dependent style bits.
    virtual void Load(ldxMaterial& rMaterial, lcIni* pFile) = 0;
    // Gives the block's textures back to the cache.
    virtual void Release(lgResourceCache* pCache) { (void)pCache; }
};
