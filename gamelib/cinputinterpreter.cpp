/*
 * Drops the events queued in the engines' input at each ProcessInput call, and does nothing there
 * without engines or input. Init can be repeated, since it closes first, but Close has to come
 * before destruction.
 */
#include "cinputinterpreter.h"

#include "cengines.h"
#include "cinput.h"
#include "lcglobals.h"

cInputInterpreter::~cInputInterpreter()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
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
    m_bInit = true;
}

void cInputInterpreter::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
}

void cInputInterpreter::ProcessInput()
{
    cInput* pInput = m_pEngines != nullptr ? m_pEngines->GetInput() : nullptr;
    if (pInput != nullptr)
    {
        pInput->GetEvents().RemoveAll();
    }
}
