/*
 * Publishes the light manager in a global pointer for as long as it lives.
 */
#include "lglightmanager.h"

#include "lcglobals.h"

lgLightManager* g_pLightManager = nullptr;

lgLightManager::lgLightManager()
{
    LC_ASSERT(g_pLightManager == NULL);
    g_pLightManager = this;
}

lgLightManager::~lgLightManager()
{
    if (g_pLightManager == this)
        g_pLightManager = nullptr;
}
