#pragma once

#include "ldxmaterialblock.h" // base class

class lgTexture;

// Parameters of the bump effect ([Bump] of the material file, with its [Specular]). The normal
// map also holds the specular level: both must name the same texture.
class ldxMaterialBump : public ldxMaterialBlock
{
public:
    ~ldxMaterialBump() override; // "!m_pNormalMap" when the map is still held
    void Load(ldxMaterial& rMaterial, lcIni* pFile) override;
    void Release(lgResourceCache* pCache) override;

    lgTexture* m_pNormalMap = nullptr; // from the cache
    float m_afBumpUVScale[2] = {1.0f, 1.0f};
};
