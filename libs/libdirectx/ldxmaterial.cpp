/*
 * Completes a material from its optional text file and swaps the effect block it owns. Setters
 * that need the file open it, read their section and release it again before returning, so no file
 * is held between calls. A block being loaded calls back into the material for the shared specular
 * section and the style bits that depend on its values. The style bits in m_Style record which
 * features are on.
 */
#include "ldxmaterial.h"

#include "lcfilemanager.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcmemorymanager.h"
#include "ldxmaterialbubble.h"
#include "ldxmaterialbump.h"
#include "ldxmaterialcar.h"
#include "ldxmaterialwater.h"
#include "lgresourcecache.h"

ldxMaterial::~ldxMaterial()
{
    SetBlock(nullptr);
}

lcIni* ldxMaterial::OpenFile() const
{
    lcStringAlloc sPath;
    sPath.Format("GFX/Models/Materials/%s.ldm", m_sName.GetText());
    // A material named "rust" looks for "GFX/Models/Materials/rust.ldm". A file that does not
    // exist is normal and returns null silently.
    if (g_pFileManager == nullptr || g_pIniManager == nullptr ||
        g_pFileManager->FindFileSystem(sPath) == nullptr)
        return nullptr;
    lcIni* pFile = g_pIniManager->Open(sPath);
    // A damaged data file, not a programming error: the blocks keep their table defaults.
    if (pFile == nullptr)
        LC_ERROR("%s cannot be read", sPath.GetText());
    return pFile;
}

void ldxMaterial::ReleaseFile(lcIni* pFile)
{
    // Accepts null, so callers can pass on the result of OpenFile without a test.
    if (pFile != nullptr && g_pIniManager != nullptr)
        g_pIniManager->Release(pFile);
}

lgTexture* ldxMaterial::FetchFileTexture(const lcStringAlloc& rName, uint32_t uDimension)
{
    return FetchTexture(rName.RemoveExtension(), uDimension);
}

bool ldxMaterial::ReadValues(lcIni& rFile, const char* pSection, const char* pKey, float* pOut,
                             uint32_t uCount)
{
    // The reads below take no names: they use the key found here, so section and key must be
    // looked up first, in this order.
    if (!rFile.FindSection(pSection) || !rFile.FindKey(pKey))
        return false;
    // Values go through a local array, which leaves pOut untouched when the key is missing. uCount
    // is meant to be 2 or 4.
    float a[4] = {};
    if (uCount == 4)
        rFile.ReadVector4(a);
    else
        rFile.ReadVector2(a);
    for (uint32_t i = 0; i < uCount && i < 4; ++i)
        pOut[i] = a[i];
    return true;
}

void ldxMaterial::SetSpecular(float fGlossiness)
{
    // Written as a negation so that a NaN also switches specular off.
    if (!(fGlossiness > 0.0f))
    {
        m_Style &= ~k_STYLE_SPECULAR;
        return;
    }
    // The argument is stored first because the file's section, when present, overrides it: 20
    // passed in and Glossiness 35 in the file gives 35.
    m_fSpecularGlossiness = fGlossiness;
    lcIni* pFile = OpenFile();
    if (pFile != nullptr)
        ReadSpecularSection(*pFile);
    ReleaseFile(pFile);
    m_Style |= k_STYLE_SPECULAR;
}

void ldxMaterial::SetEnvMap(float fCoefficient, const lcStringAlloc& rName)
{
    lcIni* pFile = OpenFile();
    if (pFile != nullptr)
        ReadEnvSection(*pFile);
    ReleaseFile(pFile);
    // A map kept from an earlier call counts as well as one just read from the file; in both cases
    // the arguments are ignored.
    if (m_pEnvMap == nullptr)
    {
        m_sEnvMapName.Assign(rName);
        m_pEnvMap = FetchTexture(rName, 3);
        m_fEnvCoefficient = fCoefficient;
    }
    m_Style |= k_STYLE_ENV_MAP;
}

void ldxMaterial::ReadSpecularSection(lcIni& rFile)
{
    if (!rFile.FindSection("Specular"))
        return;
    m_fSpecularGlossiness = rFile.GetFloatDefault("Specular", "Glossiness", 0.0f);
    m_fSpecularLevel = rFile.GetFloatDefault("Specular", "Level", 0.0f);
    const lcStringAlloc sMap(rFile.GetString("Specular", "LevelMap"));
    if (!sMap.IsEmpty())
    {
        // The old map goes back before its pointer is overwritten, otherwise its reference would
        // be lost.
        GiveBack(m_pSpecMap);
        m_pSpecMap = FetchFileTexture(sMap, 2);
        m_Style |= k_STYLE_SPECULAR_MAP;
    }
    m_Style |= k_STYLE_SPECULAR;
}

void ldxMaterial::ReadEnvSection(lcIni& rFile)
{
    if (!rFile.FindSection("Env"))
        return;
    m_fEnvCoefficient = rFile.GetFloatDefault("Env", "Coeff", 0.0f);
    const lcStringAlloc sMap(rFile.GetString("Env", "EnvMap"));
    GiveBack(m_pEnvMap);
    m_sEnvMapName.Assign(sMap.RemoveExtension());
    m_pEnvMap = FetchFileTexture(sMap, 3);
    m_Style |= k_STYLE_ENV_MAP;
}

void ldxMaterial::SetBlock(ldxMaterialBlock* pBlock)
{
    if (m_pBlock != nullptr)
    {
        // Release must come before the delete: the water and bump destructors check that their
        // textures have been given back.
        m_pBlock->Release(g_pCache);
        LC_DELETE(m_pBlock);
    }
    m_pBlock = pBlock;
    if (pBlock == nullptr)
        return;
    lcIni* pFile = OpenFile();
    pBlock->Load(*this, pFile);
    ReleaseFile(pFile);
}

void ldxMaterial::SwitchBlock(bool bOn, uint32_t uBit, ldxMaterialBlock* (*pMake)())
{
    // Switching on always builds a new block and reads the file again, even when this kind is
    // already on.
    if (bOn)
        SetBlock(pMake());
    else if (m_Style & uBit)
        SetBlock(nullptr);
    SetStyle(uBit, bOn);
}

void ldxMaterial::SetWater(bool bOn)
{
    SwitchBlock(bOn, k_STYLE_WATER,
                []() -> ldxMaterialBlock* { return LC_NEW(ldxMaterialWater)(); });
}

void ldxMaterial::SetBubble(bool bOn)
{
    SwitchBlock(bOn, k_STYLE_BUBBLE,
                []() -> ldxMaterialBlock* { return LC_NEW(ldxMaterialBubble)(); });
}

void ldxMaterial::SetCarPaint(bool bOn)
{
    SwitchBlock(bOn, k_STYLE_CAR_PAINT,
                []() -> ldxMaterialBlock* { return LC_NEW(ldxMaterialCar)(); });
}

void ldxMaterial::SetBump(bool bOn)
{
    SwitchBlock(bOn, k_STYLE_BUMP, []() -> ldxMaterialBlock* { return LC_NEW(ldxMaterialBump)(); });
}

void ldxMaterial::SetShinyIllum(bool bOn)
{
    if (bOn)
    {
        // Unlike SetEnvMap there is no fallback map. Switching off clears only the shiny bit; an
        // environment map read earlier stays.
        lcIni* pFile = OpenFile();
        if (pFile != nullptr)
            ReadEnvSection(*pFile);
        ReleaseFile(pFile);
    }
    SetStyle(k_STYLE_SHINY_ILLUM, bOn);
}
