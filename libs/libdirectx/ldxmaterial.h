#pragma once
#include <cstdint>

#include "lgmaterial.h" // base class

class lcIni;
class ldxMaterialBlock;

// The Direct3D material: completes itself from its optional text file
// "GFX/Models/Materials/" + name + ".ldm" and holds the parameter block of its effect (water,
// bubble, car paint or bump). A file that exists but cannot be parsed is reported once per
// reading and read as if it were empty: every value keeps its default.
class ldxMaterial : public lgMaterial
{
public:
    ldxMaterial() = default;
    ~ldxMaterial() override; // releases and deletes the block

    // Glossiness above 0: kept, then [Specular] of the file when there is one; else bit 2 clears.
    void SetSpecular(float fGlossiness) override;
    // [Env] of the file when there is one; the given map and coefficient only when no
    // environment map is held after it.
    void SetEnvMap(float fCoefficient, const lcStringAlloc& rName) override;
    void SetWater(bool bOn) override;
    void SetBubble(bool bOn) override;
    void SetCarPaint(bool bOn) override;
    void SetShinyIllum(bool bOn) override;
    void SetBump(bool bOn) override;

    // The two shared sections; nothing without the section.
    void ReadSpecularSection(lcIni& rFile);
    void ReadEnvSection(lcIni& rFile);
    // The file of this material, or null (a damaged file is reported). Release it through
    // ReleaseFile.
    lcIni* OpenFile() const;
    static void ReleaseFile(lcIni* pFile);
    // A texture named in a material file: its extension cut, fetched from the cache.
    static lgTexture* FetchFileTexture(const lcStringAlloc& rName, uint32_t uDimension);
    // Two or four comma-separated numbers of the key into pOut; false (pOut unchanged) when the
    // section or key is missing.
    static bool ReadValues(lcIni& rFile, const char* pSection, const char* pKey, float* pOut,
                           uint32_t uCount);

    ldxMaterialBlock* GetBlock() const { return m_pBlock; }
    float GetSpecularLevel() const { return m_fSpecularLevel; }
    void SetAlphaBlended(bool bOn) { SetStyle(k_STYLE_ALPHA, bOn); }
    void SetSpecMapFlag() { m_Style |= k_STYLE_SPECULAR_MAP; }

private:
    // Replaces the block (null: none); the new one is loaded from the file.
    void SetBlock(ldxMaterialBlock* pBlock);
    // On: a new block of pMake, loaded; off: the block of this bit removed; the bit follows.
    void SwitchBlock(bool bOn, uint32_t uBit, ldxMaterialBlock* (*pMake)());

    ldxMaterialBlock* m_pBlock = nullptr; // owned
};
