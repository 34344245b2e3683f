/*
 * Picks the kind of batch that suits an atomic and fills it with the atomic's mesh, or wraps a
 * newly started particle system. Particles are tested first, then empty meshes, and a lens flare
 * wins over tangents.
 */
#include "ldxobjectatomic.h"

#include "lcglobals.h"
#include "lgcheck.h"
#include "lcmemorymanager.h"
#include "ldxbatch.h"
#include "ldxbatchlensflare.h"
#include "ldxbatchtangent.h"
#include "ldxbatchwithparticle.h"
#include "lgparticleatomic.h"

ldxBatch* ldxObjectAtomic::CreateBatch(bool bTangents) const
{
    if (IsParticle())
    {
        lgParticleAtomic* pParticles = m_pParticle;
        LG_CHECK(pParticles != nullptr, "pParticles");
        lgParticleBatch* pRunning = pParticles != nullptr ? pParticles->CreateBatch() : nullptr;
        if (pRunning == nullptr)
            return nullptr;
        return LC_NEW(ldxBatchWithParticle)(this, pRunning,
                                            static_cast<uint32_t>(pParticles->m_iMaterialID));
    }
    if (m_Header.m_NbVertices == 0)
        return LC_NEW(ldxBatch)(this);
    ldxBatch* pBatch = nullptr;
    if (IsLensFlare())
        pBatch = LC_NEW(ldxBatchLensFlare)(this);
    else if (bTangents)
        pBatch = LC_NEW(ldxBatchTangent)(this);
    else
        pBatch = LC_NEW(ldxBatch)(this);
    // The steps run in this order and stop at the first that fails; the half-filled batch is then
    // deleted, so the caller gets a complete batch or null.
    if (pBatch->Create(m_VerticeComponents, m_Header.m_NbTriangles, m_Header.m_NbVertices) &&
        pBatch->SetVertices(m_pVertices) && pBatch->SetTriangles(m_aSubsets))
        return pBatch;
    LC_DELETE(pBatch);
    return nullptr;
}
