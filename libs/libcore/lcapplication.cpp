/*
 * Ties the global application pointer and two owned objects to the lifetime of one application.
 */
#include "lcapplication.h"

#include "lcdisplay.h"
#include "lcmemorymanager.h"
#include "lcpadmanager.h"

lcApplication* g_pApplication = nullptr;

lcApplication::lcApplication()
{
    g_pApplication = this;
}

lcApplication::~lcApplication()
{
    LC_DELETE(m_pDisplay);
    LC_DELETE(m_pPadManager);
    // A pointer since taken over by another application stays.
    if (g_pApplication == this)
    {
        g_pApplication = nullptr;
    }
}
