#include "ldxparticleatomic.h"

#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lgdevice.h"
#include "lgparticleemitter.h"
#include "ldxparticlebatch.h"

lgParticleBatch* ldxParticleAtomic::CreateBatch()
{
    LC_ASSERT(g_pDevice != NULL, "g_pDevice != NULL");
    // A definition that failed to load has no emitter, or no stage to start a particle from.
    if (g_pDevice == nullptr || m_pEmitter == nullptr || m_aColorStages.GetSize() == 0 ||
        m_aTextureStages.GetSize() == 0 || m_aSizeStages.GetSize() == 0)
        return nullptr;
    lgImmediate3D* pImmediate =
        g_pDevice->CreateImmediate3D(6u * static_cast<uint32_t>(m_pEmitter->m_iMaxParticles));
    if (pImmediate == nullptr)
        return nullptr;
    return LC_NEW(ldxParticleBatch)(this, pImmediate);
}
