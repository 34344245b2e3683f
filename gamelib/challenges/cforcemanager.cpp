/*
 * Adds up the forces on one car and sends the sum only when it has changed. The Add methods and
 * Reset alter the parts and set m_bDirty; Step builds the total, sends it if needed, and sets
 * m_bDirty again when a part has just run out. Timed forces count the calls of Step, so it belongs
 * once in each simulation step. Close comes before destruction.
 */
#include "cforcemanager.h"

#include "cworldaccess.h"
#include "lcglobals.h"
#include "sorder.h"

cForceManager::~cForceManager()
{
    LC_ASSERT(m_bInit == false, "!m_bInit");
    m_asTimed.FreeStorage();
}

void cForceManager::Init()
{
    if (m_bInit)
    {
        Close();
    }
    m_vImpulse = m_vEmitter = m_vTotal = P3d(0.0f, 0.0f, 0.0f);
    m_asTimed.RemoveAll();
    m_bDirty = false;
    m_bSend = false;
    m_bInit = true;
}

void cForceManager::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
}

void cForceManager::AddTimedForce(const P3d& rForce, uint32_t uSteps, uint32_t uObjectID)
{
    LC_ASSERT(uSteps > 1, "_uNumSimLoop > 1");
    // An object whose force is still running is ignored, so repeated contacts neither stack the
    // force nor lengthen it.
    for (uint32_t u = 0; u < m_asTimed.GetSize(); ++u)
    {
        if (m_asTimed[u].m_uObjectID == uObjectID)
        {
            return;
        }
    }
    m_asTimed.Add({uObjectID, rForce, 0, uSteps});
    m_bDirty = true;
}

void cForceManager::Reset()
{
    // The emitter force is kept, because its tracker subtracts it when the car leaves the zone.
    m_vImpulse = P3d(0.0f, 0.0f, 0.0f);
    m_asTimed.RemoveAll();
    m_bDirty = true;
}

void cForceManager::AddImpulse(const P3d& rPush)
{
    m_vImpulse = m_vImpulse + rPush;
    m_bDirty = true;
}

void cForceManager::AddEmitterForce(const P3d& rForce)
{
    m_vEmitter = m_vEmitter + rForce;
    m_bDirty = true;
}

bool cForceManager::Step(cWorldAccess* pWorldAccess, uint32_t uCarID)
{
    m_bSend = m_bDirty;
    m_vTotal = m_vImpulse;
    m_bDirty = false;
    if (!(m_vImpulse == P3d(0.0f, 0.0f, 0.0f)))
    {
        m_vImpulse = P3d(0.0f, 0.0f, 0.0f);
        m_bDirty = true; // the next step sends the total without it
    }
    m_vTotal = m_vTotal + m_vEmitter;
    for (uint32_t u = 0; u < m_asTimed.GetSize();)
    {
        sTimedForce& rForce = m_asTimed[u];
        m_vTotal = m_vTotal + rForce.m_vForce;
        rForce.m_uStepsDone += 1;
        // With 3 steps the force counts in calls 1 to 3 and is removed during the third, so the
        // fourth sends a total without it.
        if (rForce.m_uStepsDone >= rForce.m_uStepsToLast)
        {
            m_asTimed.RemoveRange(u, u + 1);
            m_bDirty = true;
            continue;
        }
        ++u;
    }
    if (!m_bSend)
    {
        return false;
    }
    sOrderPush* pOrder =
        uCarID != 0 && pWorldAccess != nullptr ? NewOrderOf<sOrderPush>(uCarID) : nullptr;
    if (pOrder != nullptr)
    {
        pOrder->m_afForce[0] = m_vTotal.x;
        pOrder->m_afForce[1] = m_vTotal.y;
        pOrder->m_afForce[2] = m_vTotal.z;
        pOrder->m_uFlag = 1;
        pWorldAccess->ProcessOrder(pOrder);
        FreeOrder(pOrder);
    }
    return true;
}
