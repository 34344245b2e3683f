/*
 * Clears the global pointer only while it still names this object.
 */
#include "lcpadmanager.h"

lcPadManager* g_pPadManager = nullptr;

lcPadManager::~lcPadManager()
{
    if (g_pPadManager == this)
    {
        g_pPadManager = nullptr;
    }
}
