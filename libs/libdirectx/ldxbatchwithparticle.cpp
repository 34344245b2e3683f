/*
 * Adapts a running particle system to the batch interface, so that a particle atomic is drawn like
 * one with a mesh. UpdateParticles moves the simulation on, DrawSubset renders it, and Restart
 * resets it. The mesh-building calls report a failed check and return false, since there is no
 * mesh to fill.
 */
#include "ldxbatchwithparticle.h"

#include "lgcheck.h"
#include "lcmemorymanager.h"
#include "ldxscenemanager.h"
#include "lgparticlebatch.h"

ldxBatchWithParticle::ldxBatchWithParticle(const lgObjectAtomic* pAtomic,
                                           lgParticleBatch* pParticle, uint32_t uMaterialId)
    : ldxBatch(pAtomic), m_pParticle(pParticle)
{
    m_bParticle = true;
    m_MaterialSubsets.Add(uMaterialId);
}

ldxBatchWithParticle::~ldxBatchWithParticle()
{
    LC_DELETE(m_pParticle);
}

bool ldxBatchWithParticle::Create(const lgVerticeComponents&, uint32_t, uint32_t)
{
    LG_CHECK(false, "false");
    return false;
}

bool ldxBatchWithParticle::SetVertices(const uint8_t*)
{
    LG_CHECK(false, "false");
    return false;
}

bool ldxBatchWithParticle::SetTriangles(const lcArray<lgMaterialSubset*>&)
{
    LG_CHECK(false, "false");
    return false;
}

bool ldxBatchWithParticle::SetLightmapUV(const lcArray<sLightmapUV>&)
{
    LG_CHECK(false, "false");
    return false;
}

bool ldxBatchWithParticle::DrawAllSubsets()
{
    // There is a single cell, and DrawSubset ignores the id it is given, so 0 stands for the whole
    // system.
    return DrawSubset(0);
}

bool ldxBatchWithParticle::DrawSubset(uint32_t uMaterialId)
{
    (void)uMaterialId;
    LG_CHECK(m_pParticle != nullptr, "m_pParticle");
    if (m_pParticle == nullptr || g_pSceneManager == nullptr ||
        m_pParticle->GetCurrentTime() == lgParticleBatch::k_UNSET_TIME)
        return false;
    m_pParticle->Render(g_pSceneManager->GetCamera());
    return true;
}

void ldxBatchWithParticle::SetLightingMode(bool, bool) {}

bool ldxBatchWithParticle::UpdateParticles(float fTime, const lgMatrix& rWorld)
{
    LG_CHECK(m_pParticle != nullptr, "m_pParticle");
    // A zero or negative time step leaves the system untouched, and the call still returns true.
    if (m_pParticle != nullptr && m_bShown && fTime > 0.0f)
        m_pParticle->Update(fTime, rWorld);
    return true;
}

void ldxBatchWithParticle::Restart()
{
    if (m_pParticle != nullptr)
        m_pParticle->Reset();
}
