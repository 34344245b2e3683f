// Fuzz target of the particle definition reader: every input is a whole ".ldp" file, read
// through the file manager; a definition that loads is then run for a few seconds of emission,
// with the batch's trail and stage lists walked as the drawing would.
#include "coreservices.h"
#include "lcfilemanager.h"
#include "lcmaths.h"
#include "lcmemorymanager.h"
#include "lgparticleatomic.h"
#include "lgparticlebatch.h"
#include "memoryfilesystem.h"

#include <cstddef>
#include <cstdint>

namespace
{
class cFuzzBatch : public lgParticleBatch
{
public:
    using lgParticleBatch::lgParticleBatch;
    void Render(const lgMatrix&) override {}
};
} // namespace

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
    cFuzzBatch tBatch(&tAtomic, nullptr);
    lgMatrix mEmitter;
    for (int i = 0; i < 40; ++i)
    {
        mEmitter.SetPosition(P3d(static_cast<float>(i), 0.5f * static_cast<float>(i), 0.0f));
        tBatch.Update(i % 7 == 0 ? 0.5 : 0.05, mEmitter);
        if (tBatch.GetTrail().GetSize() > static_cast<uint32_t>(tBatch.GetMaxParticles()))
            __builtin_trap();
    }
    return 0;
}
