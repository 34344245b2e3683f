/*
 * Pairs a level's lightmap objects with visible objects purely by position. ApplyLightmaps filters
 * the visible list, then gives the i-th object left the i-th entry of m_aObjects, which has to be
 * filled beforehand. A change to the filter or to the list's order therefore shifts the pairing
 * with existing lightmap files.
 */
#include "ldxlightmapscene.h"

#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "ldxbatch.h"
#include "ldxlightmapatomic.h"
#include "ldxlightmapobject.h"
#include "ldxobject.h"
#include "lgobjectmain.h"

namespace
{
constexpr const char* k_apUNLIT[] = {"Flag_unlock",      "US_Toy_Alien_Gold",
                                     "Flag_Unlock_Halo", "Bonus_Pick_Up",
                                     "Bonus_pick_up_particles", "flamme_chandelier"};
}

ldxLightmapScene::ldxLightmapScene(const lcArray<lgObject*>* pVisible) : m_pVisible(pVisible) {}

lgLightmapObject* ldxLightmapScene::CreateObject()
{
    return LC_NEW(ldxLightmapObject)();
}

bool ldxLightmapScene::IsUnlit(const lcStringAlloc& rFileName)
{
    // The skybox is matched on the full name, the listed models on the base name, all ignoring
    // case.
    if (!rFileName.IsWide() && rFileName.EqualsNoCase(lcStringAlloc("Skybox")))
        return true;
    const lcStringAlloc sBase = rFileName.GetBaseName();
    for (const char* pName : k_apUNLIT)
        if (sBase.EqualsNoCase(lcStringAlloc(pName)))
            return true;
    return false;
}

bool ldxLightmapScene::ApplyLightmaps()
{
    lcArray<ldxObject*> aLit;
    for (uint32_t i = 0; m_pVisible != nullptr && i < m_pVisible->GetSize(); ++i)
    {
        lgObject* pObject = (*m_pVisible)[i];
        // Billboards and lens flares turn to the camera: never lightmapped, never in the file.
        if (!IsUnlit(pObject->GetMainObject()->GetFileName()) &&
            !pObject->HasState(lgObject::k_STATE_BILLBOARD))
            aLit.Add(static_cast<ldxObject*>(pObject));
    }
    // Without a visible list nothing is gathered, so this passes only when no lightmap objects
    // were read either. On a mismatch no batch has been touched yet.
    if (aLit.GetSize() != m_aObjects.GetSize())
    {
        LC_ERROR("lightmap has %d objects, scene has %d", static_cast<int32_t>(m_aObjects.GetSize()),
                 static_cast<int32_t>(aLit.GetSize()));
        aLit.FreeAll();
        return false;
    }
    for (uint32_t i = 0; i < aLit.GetSize(); ++i)
    {
        ldxObject* pObject = aLit[i];
        const lgLightmapObject* pLightmap = m_aObjects[i];
        const uint32_t uAtomics = pLightmap->GetAtomicCount();
        // A differing atomic count is reported but does not stop the object; the index test below
        // skips what has no batch.
        if (pObject->CountMeshBatches() != uAtomics)
            LC_ERROR("Object %s has %d atomics in ldl and %d atomics in scene",
                     pObject->GetMainObject()->GetFileName().GetText(), static_cast<int32_t>(uAtomics),
                     static_cast<int32_t>(pObject->CountMeshBatches()));
        // The atomics of a lightmap object come in the reverse order of the batches.
        for (uint32_t j = 0; j < uAtomics; ++j)
        {
            const ldxLightmapAtomic* pAtomic = static_cast<const ldxLightmapAtomic*>(pLightmap->GetAtomic(j));
            // With 3 atomics, atomic 0 goes to batch 2 and atomic 2 to batch 0. If the object has
            // only 2 batches, atomic 0 is skipped and the other two still land on batches 1 and 0.
            const uint32_t uBatch = uAtomics - 1 - j;
            if (pAtomic->m_aUVs.GetSize() > 0 && uBatch < pObject->GetBatchCount())
                pObject->GetBatch(uBatch)->SetLightmapUV(pAtomic->m_aUVs);
        }
    }
    aLit.FreeAll();
    return true;
}
