#include "lgdevice.h"

#include "lcglobals.h"

lgDevice* g_pDevice = nullptr;

lgDevice::lgDevice()
{
    LC_ASSERT(g_pDevice == NULL, "only one Device at a time");
    g_pDevice = this;
}

lgDevice::~lgDevice()
{
    if (g_pDevice == this)
        g_pDevice = nullptr;
}
