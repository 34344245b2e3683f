// Fuzz target of the material-file reader: every input is a whole ".ldm" file, read by each
// switch that consults it (no device: textures are reported missing).
#include "coreservices.h"
#include "lcfilemanager.h"
#include "lcmemorymanager.h"
#include "ldxmaterial.h"
#include "memoryfilesystem.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    cTestCoreServices tServices;
    g_pFileManager->Register(
        LC_NEW(cMemoryFileSystem)("GFX/Models/Materials/Fuzz.ldm", pData, uSize));
    ldxMaterial* pMaterial = LC_NEW(ldxMaterial)();
    pMaterial->m_sName.AssignText("Fuzz");
    pMaterial->SetSpecular(0.5f);
    pMaterial->SetEnvMap(0.25f, lcStringAlloc("env"));
    pMaterial->SetShinyIllum(true);
    pMaterial->SetWater(true);
    pMaterial->SetBubble(true);
    pMaterial->SetCarPaint(true);
    pMaterial->SetBump(true);
    pMaterial->SetBump(false);
    LC_DELETE(pMaterial);
    return 0;
}
