// Fuzz target of the particle definition reader: every input is a whole ".ldp" file, read
// through the file manager; a definition that loads is then run for a few seconds of emission,
// its quads or ribbon built into an Immediate 3D object's vertices after every step.
#include "coreservices.h"
#include "lcfilemanager.h"
#include "lcmaths.h"
#include "lcmemorymanager.h"
#include "lgparticleatomic.h"
#include "lgparticleemitter.h"
#include "ldximmediate3d.h"
#include "ldxparticlebatch.h"
#include "memoryfilesystem.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    cTestCoreServices tServices;
    g_pFileManager->Register(
        LC_NEW(cMemoryFileSystem)("GFX/models/particles/Fuzz.ldp", pData, uSize));
    lgParticleAtomic tAtomic;
    P3d vCentre;
    float fRadius = 0.0f;
    if (!tAtomic.Load(lcStringAlloc("effects/Fuzz.dds"), vCentre, fRadius))
        return 0;
    lcSrand(7);
    ldxImmediate3D* pVertices = LC_NEW(ldxImmediate3D)(nullptr); // memory only: no device
    pVertices->SetVertexCount(6u * static_cast<uint32_t>(tAtomic.m_pEmitter->m_iMaxParticles));
    ldxParticleBatch tBatch(&tAtomic, pVertices);
    lgMatrix mEmitter;
    lgMatrix mCamera;
    mCamera.SetFromDirection(P3d(0.3f, -0.5f, 1.0f), P3d(0.0f, 5.0f, -10.0f));
    for (int i = 0; i < 40; ++i)
    {
        mEmitter.SetPosition(P3d(static_cast<float>(i), 0.5f * static_cast<float>(i), 0.0f));
        tBatch.Update(i % 7 == 0 ? 0.5 : 0.05, mEmitter);
        if (tBatch.BuildVertices(mCamera) > pVertices->GetVertexCount())
            __builtin_trap();
    }
    return 0;
}
