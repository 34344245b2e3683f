/*
 * Spreads one flare intensity over the batch's cells as their alpha; a cell without effect
 * parameters is checked and passed over, and the call still returns true.
 */
#include "ldxbatchlensflare.h"

#include "lgcheck.h"
#include "ldxrendergraph.h"
#include "ldxshaderimmediate3d.h"

bool ldxBatchLensFlare::SetIntensity(float fIntensity)
{
    for (uint32_t i = 0; i < m_aCells.GetSize(); ++i)
    {
        void* pCustomParams = m_aCells[i]->m_pCustom;
        LG_CHECK(pCustomParams != nullptr, "pCustomParams");
        if (pCustomParams != nullptr)
            static_cast<ldxShaderImmediate3D::sParams*>(pCustomParams)->m_fAlpha = fIntensity;
    }
    return true;
}
