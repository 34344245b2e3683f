#include "lgdevice.h"

#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lganimmanager.h"
#include "lglightanimframe.h"
#include "lgmaterialanimframe.h"
#include "lgobjectanimframe.h"
#include "lgshapemanager.h"

lgDevice* g_pDevice = nullptr;

lgDevice::lgDevice()
{
    LC_ASSERT(g_pDevice == NULL, "only one Device at a time");
    g_pDevice = this;
    m_pAnimManager = LC_NEW(lgAnimManager)();
    m_pAnimManager->RegisterFrameBuilder("MATERIAL", &lgMaterialAnimFrame::Build);
    m_pAnimManager->RegisterFrameBuilder("OBJECT", &lgObjectAnimFrame::Build);
    m_pAnimManager->RegisterFrameBuilder("LIGHT", &lgLightAnimFrame::Build);
}

lgDevice::~lgDevice()
{
    LC_DELETE(m_pShapeManager);
    LC_DELETE(m_pAnimManager);
    if (g_pDevice == this)
        g_pDevice = nullptr;
}
