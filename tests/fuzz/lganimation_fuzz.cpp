// Fuzz target of the animation reader: every input is a whole ".lda" file, read through the file
// manager and evaluated at times inside, past and far past the track.
#include "coreservices.h"
#include "lcfilemanager.h"
#include "lcmemorymanager.h"
#include "lganimation.h"
#include "lganimmanager.h"
#include "lglightanimframe.h"
#include "lgmaterialanimframe.h"
#include "lgobjectanimframe.h"
#include "memoryfilesystem.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    cTestCoreServices tServices;
    g_pFileManager->Register(LC_NEW(cMemoryFileSystem)("GFX/Anims/Fuzz.lda", pData, uSize));
    lgAnimManager tManager;
    tManager.RegisterFrameBuilder("MATERIAL", &lgMaterialAnimFrame::Build);
    tManager.RegisterFrameBuilder("OBJECT", &lgObjectAnimFrame::Build);
    tManager.RegisterFrameBuilder("LIGHT", &lgLightAnimFrame::Build);
    const uint32_t uId = tManager.AddAnimation(lcStringAlloc("Fuzz"));
    lgAnimFrame* pFrame = tManager.CreateFrame(tManager.GetAnimation(uId)->GetTypeName().GetText());
    if (pFrame == nullptr)
        pFrame = lgObjectAnimFrame::Build(); // no key frames: the frame is only reset
    for (double t : {0.0, 0.25, 1.0, 1.5, 7.75, 1.0e9, 0.25})
        tManager.Evaluate(uId, t, pFrame);
    LC_DELETE(pFrame);
    tManager.ReleaseAnimation(uId);
    return 0;
}
