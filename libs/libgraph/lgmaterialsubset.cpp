/*
 * Keeps a subset's material as a stored id or a borrowed pointer, with m_bResolved telling which
 * one counts.
 */
#include "lgmaterialsubset.h"

#include "lcglobals.h"
#include "lgmaterial.h"

uint32_t lgMaterialSubset::GetMaterialId() const
{
    if (!m_bResolved)
        return m_uMaterialId;
    LC_ASSERT_AS(m_pMaterial != nullptr && m_pMaterial->m_ID != UINT32_MAX, "m_ID != u32_MAX");
    return m_pMaterial != nullptr ? m_pMaterial->m_ID : UINT32_MAX;
}

void lgMaterialSubset::SetMaterialId(uint32_t uId)
{
    m_bResolved = 0;
    m_pMaterial = nullptr;
    m_uMaterialId = uId;
}

void lgMaterialSubset::SetMaterial(lgMaterial* pMaterial)
{
    // The old m_uMaterialId stays, but GetMaterialId does not read it while m_bResolved is set.
    m_bResolved = 1;
    m_pMaterial = pMaterial;
}
