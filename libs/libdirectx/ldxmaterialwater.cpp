/*
 * Sets the water parameters to their defaults, overrides them from [Water] and derives the
 * material's alpha blending from the transparency switch. The block holds its two textures from
 * Load until Release, which has to run before destruction.
 */
#include "ldxmaterialwater.h"

#include "lcglobals.h"
#include "lcini.h"
#include "ldxmaterial.h"
#include "lgresourcecache.h"

ldxMaterialWater::~ldxMaterialWater()
{
    LC_ASSERT(!m_pNormalMap && !m_pEnvMap);
}

void ldxMaterialWater::Load(ldxMaterial& rMaterial, lcIni* pFile)
{
    // Without a file, or a key, the values keep the table's defaults.
    m_fBumpHeight = 0.2f;
    // These assignments must precede the file reads, which pass each field's current value as the
    // default for a missing key.
    m_fFresnelBias = 0.1f;
    m_fFresnelPower = 4.0f;
    m_fHdrMultiplier = 10.77f;
    m_fReflectionAmount = 0.54f;
    m_fWaterAmount = 1.0f;
    m_fWaveAmp = 0.9f;
    m_fWaveFreq = 0.108f;
    if (pFile != nullptr)
    {
        const lcStringAlloc sNormalMap(pFile->GetString("Water", "NormalMap"));
        const lcStringAlloc sEnvMap(pFile->GetString("Water", "EnvMap"));
        float* apColors[3] = {m_afDeepColor, m_afShallowColor, m_afReflectionColor};
        const char* apColorKeys[3] = {"DeepColor", "ShallowColor", "ReflectionColor"};
        for (uint32_t i = 0; i < 3; ++i)
        {
            // The file gives colours as 0 to 255, alpha included, and the effect values are
            // fractions: 51 becomes 0.2. Only a colour actually read is divided; scaling a missing
            // one would shrink its default.
            if (ldxMaterial::ReadValues(*pFile, "Water", apColorKeys[i], apColors[i], 4))
                for (uint32_t c = 0; c < 4; ++c)
                    apColors[i][c] /= 255.0f;
        }
        ldxMaterial::ReadValues(*pFile, "Water", "TextureScale", m_afTextureScale, 2);
        ldxMaterial::ReadValues(*pFile, "Water", "BumpSpeed", m_afBumpSpeed, 2);
        m_fBumpHeight = pFile->GetFloatDefault("Water", "BumpHeight", m_fBumpHeight);
        m_fFresnelBias = pFile->GetFloatDefault("Water", "FresnelBias", m_fFresnelBias);
        m_fFresnelPower = pFile->GetFloatDefault("Water", "FresnelPower", m_fFresnelPower);
        m_fHdrMultiplier = pFile->GetFloatDefault("Water", "HdrMultiplier", m_fHdrMultiplier);
        m_fReflectionAmount =
            pFile->GetFloatDefault("Water", "ReflectionAmount", m_fReflectionAmount);
        m_fWaterAmount = pFile->GetFloatDefault("Water", "WaterAmount", m_fWaterAmount);
        m_fWaveAmp = pFile->GetFloatDefault("Water", "WaveAmp", m_fWaveAmp);
        m_fWaveFreq = pFile->GetFloatDefault("Water", "WaveFreq", m_fWaveFreq);
        // A file without this key makes the water opaque.
        m_bHasTransparency = pFile->GetIntDefault("Water", "HasTransparency", 0) != 0;
        // The pointers are overwritten without giving anything back, so Load expects a fresh
        // block; SetBlock loads each block once. A missing texture name leaves the pointer as it
        // was.
        if (!sNormalMap.IsEmpty())
            m_pNormalMap = ldxMaterial::FetchFileTexture(sNormalMap, 2);
        if (!sEnvMap.IsEmpty())
            m_pEnvMap = ldxMaterial::FetchFileTexture(sEnvMap, 3);
    }
    // Runs with or without a file, and also clears the blending bit when the water is opaque.
    rMaterial.SetAlphaBlended(m_bHasTransparency);
}

void ldxMaterialWater::Release(lgResourceCache* pCache)
{
    if (pCache != nullptr)
    {
        if (m_pNormalMap != nullptr)
            pCache->ReleaseTexture(m_pNormalMap);
        if (m_pEnvMap != nullptr)
            pCache->ReleaseTexture(m_pEnvMap);
    }
    // Both pointers are cleared even when there is no cache to take the textures, since the
    // destructor asserts that they are null. This also makes a second Release harmless.
    m_pNormalMap = nullptr;
    m_pEnvMap = nullptr;
}
