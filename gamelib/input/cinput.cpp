/*
 * Keeps a started flag and a queue of input events; starting, closing and adding leave the events
 * already queued in place.
 */
#include "cinput.h"

#include "lcglobals.h"

cInput::~cInput()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
    m_aEvents.FreeStorage();
}

void cInput::Init()
{
    if (m_bInit)
    {
        Close();
    }
    m_bInit = true;
}

void cInput::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
}

void cInput::Add(const sInputEvent& rEvent)
{
    m_aEvents.Add(rEvent);
}
