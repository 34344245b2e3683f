/*
 * Turns the collision engine's reports into callbacks chosen by the types of the two residents
 * involved. Each object id is resolved to its owning resident, and the two types index the
 * callback table. A report with an unresolved side is dropped before any callback runs.
 */
#include "ccollisiondispatcher.h"

#include "cengineodecollision.h"
#include "cengines.h"
#include "cworldaccess.h"
#include "lcglobals.h"

cCollisionDispatcher::~cCollisionDispatcher()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

void cCollisionDispatcher::Init(cWorldAccess* pWorldAccess, cEngines* pEngines)
{
    if (m_bInit)
    {
        Close();
    }
    m_pWorldAccess = pWorldAccess;
    m_pEngines = pEngines;
    m_bInit = true;
    // Empties the table, so callbacks have to be entered after Init.
    for (auto& rRow : m_aCallbacks)
    {
        for (sCollisionCallbackEntry& rEntry : rRow)
        {
            rEntry = sCollisionCallbackEntry();
        }
    }
}

void cCollisionDispatcher::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
}

void cCollisionDispatcher::DispatchCollisions()
{
    const cEngineODECollision* pCollision = m_pEngines->GetCollision();
    if (pCollision == nullptr)
    {
        return;
    }
    for (uint32_t i = 0; i < pCollision->GetCollisionReports().GetSize(); ++i)
    {
        DispatchReport(pCollision->GetCollisionReports()[i]);
    }
}

void cCollisionDispatcher::DispatchReport(const sCollisionReport& rReport)
{
    if (rReport.m_uFirstObjectID == 0 || rReport.m_uSecondObjectID == 0)
    {
        return;
    }
    const uint32_t uA = m_pEngines->GetObject(rReport.m_uFirstObjectID);
    const uint32_t uB = m_pEngines->GetObject(rReport.m_uSecondObjectID);
    if (uA == 0 || uB == 0)
    {
        return;
    }
    const cResident* pA = m_pWorldAccess->GetResident(uA);
    const cResident* pB = m_pWorldAccess->GetResident(uB);
    if (pA == nullptr || pB == nullptr)
    {
        return;
    }
    const uint32_t tA = pA->GetResidentType();
    const uint32_t tB = pB->GetResidentType();
    // With types 2 and 5, row 2 is called with (uA, uB), then row 5 with (uB, uA). Two residents
    // of one type call the same entry twice, once from each side.
    if (m_aCallbacks[tA][k_ANY_CONTACT].m_pfnCallback != nullptr)
    {
        m_aCallbacks[tA][k_ANY_CONTACT].m_pfnCallback(uA, uB, &rReport, this);
    }
    if (m_aCallbacks[tB][k_ANY_CONTACT].m_pfnCallback != nullptr)
    {
        m_aCallbacks[tB][k_ANY_CONTACT].m_pfnCallback(uB, uA, &rReport, this);
    }
    // Only [tA][tB] is read, so a pair reported the other way round needs its own entry. m_bSwap
    // lets both entries share one callback: the ids are exchanged, but rReport keeps its order.
    const sCollisionCallbackEntry& rPair = m_aCallbacks[tA][tB];
    if (rPair.m_pfnCallback != nullptr)
    {
        if (rPair.m_bSwap)
        {
            rPair.m_pfnCallback(uB, uA, &rReport, this);
        }
        else
        {
            rPair.m_pfnCallback(uA, uB, &rReport, this);
        }
    }
}
