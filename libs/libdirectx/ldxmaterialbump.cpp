/*
 * Loads the bump effect's normal map and UV scale, plus the material's specular section, and
 * checks that both maps are one texture. The block holds the normal map until Release.
 */
#include "ldxmaterialbump.h"

#include "lcglobals.h"
#include "lgcheck.h"
#include "lcini.h"
#include "ldxmaterial.h"
#include "lgresourcecache.h"

ldxMaterialBump::~ldxMaterialBump()
{
    LG_CHECK(!m_pNormalMap, "!m_pNormalMap");
}

void ldxMaterialBump::Load(ldxMaterial& rMaterial, lcIni* pFile)
{
    LG_CHECK(m_pNormalMap == nullptr, "!m_pNormalMap");
    rMaterial.SetSpecMapFlag();
    if (pFile == nullptr)
        return;
    const lcStringAlloc sNormalMap(pFile->GetString("Bump", "NormalMap"));
    ldxMaterial::ReadValues(*pFile, "Bump", "BumpUVScale", m_afBumpUVScale, 2);
    rMaterial.ReadSpecularSection(*pFile);
    if (!sNormalMap.IsEmpty() && m_pNormalMap == nullptr)
        m_pNormalMap = ldxMaterial::FetchFileTexture(sNormalMap, 2);
    static bool s_bSiteEnabled = true;
    // Pointers are compared, so both names must resolve to the same texture object. Without a
    // specular map there is nothing to compare. The static flag is shared by all bump materials.
    if (rMaterial.GetSpecMap() != nullptr && rMaterial.GetSpecMap() != m_pNormalMap &&
        s_bSiteEnabled)
        lcReportAssert(&s_bSiteEnabled, __FILE__, __LINE__,
                       "pdxMaterial->GetSpecMap() == m_pNormalMap",
                       "%s : Bump material must use same texture for normal map datas and "
                       "specular map datas",
                       rMaterial.m_sName.GetText());
}

void ldxMaterialBump::Release(lgResourceCache* pCache)
{
    if (pCache != nullptr && m_pNormalMap != nullptr)
        pCache->ReleaseTexture(m_pNormalMap);
    // Cleared even without a cache, because the destructor checks for null.
    m_pNormalMap = nullptr;
}
