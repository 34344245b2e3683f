/*
 * Starts and closes the interpreter: Init stores the borrowed services, empties the binding table
 * and opens the three binding files, and Close releases them. A file that fails to open is
 * reported and leaves a null slot, which Close skips, and Init still completes.
 */
#include "cinputinterpreter.h"

#include "cengines.h"
#include "lcglobals.h"
#include "lcinimanager.h"
#include "lcstring.h"

namespace
{
constexpr const char* k_apBINDING_PATHS[3] = {"Bin/Settings/EventEditor.ini",
                                              "Bin/Settings/EventIngameDefault.ini",
                                              "Bin/Settings/EventOffgame.ini"};
} // namespace

cInputInterpreter::~cInputInterpreter()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
    m_aEvents.FreeStorage();
}

void cInputInterpreter::Init(cEngines* pEngines, cRequestInbox* pRequestInbox,
                             cWorldAccess* pWorldAccess, cClientSim* pClientSim)
{
    if (m_bInit)
    {
        Close();
    }
    m_pEngines = pEngines;
    m_pRequestInbox = pRequestInbox;
    m_pWorldAccess = pWorldAccess;
    m_pClientSim = pClientSim;
    // An empty table goes with status 0, so no input event maps to a game event until
    // SetGameStatus loads a file.
    ClearBindings();
    m_eGameStatus = 0;
    // The three files stay in the INI cache, so that each change of status only walks them.
    for (uint32_t i = 0; i < 3; ++i)
    {
        lcIni* pIniEvent =
            g_pIniManager != nullptr ? g_pIniManager->Open(k_apBINDING_PATHS[i]) : nullptr;
        LC_ASSERT(pIniEvent, "%s not found", k_apBINDING_PATHS[i]);
        m_apBindingFiles[i] = pIniEvent;
    }
    m_bInit = true;
}

void cInputInterpreter::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    // Iterates by reference so that each slot itself becomes null and a released file is not
    // released again.
    for (lcIni*& rpFile : m_apBindingFiles)
    {
        if (rpFile != nullptr && g_pIniManager != nullptr)
        {
            g_pIniManager->Release(rpFile);
        }
        rpFile = nullptr;
    }
}
