/*
 * Runs the life cycle of the world and routes its orders. The two controllers exist from
 * construction to destruction, while Init and Close bracket each period of use and may repeat. An
 * order with a resident ID goes to that resident; one with ID 0 is tried as a creation, then as a
 * world order.
 */
#include "cworld.h"

#include <cstring>

#include "cengines.h"
#include "cresident.h"
#include "cresidentcontroller.h"
#include "cworldcontrollers.h"
#include "lcmemorymanager.h"
#include "lcglobals.h"
#include "sorder.h"

cWorld::cWorld()
{
    m_pResidentController = LC_NEW(cResidentController)();
    m_pWorldControllers = LC_NEW(cWorldControllers)();
}

cWorld::~cWorld()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
    LC_DELETE(m_pWorldControllers);
    LC_DELETE(m_pResidentController);
}

void cWorld::Init(cEngines* pEngines, float fPhysicSpeed, double dTime)
{
    if (m_bInit)
    {
        // A repeated Init closes the running world first, so its music and residents do not carry
        // over.
        Close();
    }
    m_pEngines = pEngines;
    m_fPhysicSpeed = fPhysicSpeed;
    m_dTime = dTime;
    m_dTimeScale = fPhysicSpeed;
    // Negative means no warp is running, since 0 would be a valid start time.
    m_dTimeWarpStart = -1.0;
    m_dWarpAmount = 0.0;
    m_uMusicID = 0;
    m_iMusicFullFrequency = 0;
    m_iMusicFrequency = 0;
    m_pResidentController->Init(pEngines);
    m_pWorldControllers->Init(pEngines, m_pResidentController);
    m_bInit = true;
}

void cWorld::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    StopMusic();
    m_pResidentController->Close(); // residents left unregister from the world controllers
    m_pWorldControllers->Close();
}

void cWorld::ProcessOrder(const sOrder* pOrder)
{
    if (pOrder->GetResidentID() != 0)
    {
        cResident* pResident = GetResident(pOrder->GetResidentID());
        if (pResident != nullptr)
        {
            pResident->ProcessOrder(pOrder);
            return;
        }
        // A missing resident drops the order either way; only orders that are not latest-wins
        // leave a trace.
        if (!pOrder->IsLatestWins())
        {
            LC_TRACE("Order %u : ResidentID %u has a resident pointer NULL", pOrder->GetType(),
                     pOrder->GetResidentID());
        }
        return;
    }
    if (ProcessCreationOrder(pOrder))
    {
        return;
    }
    ProcessWorldOrder(pOrder);
}
