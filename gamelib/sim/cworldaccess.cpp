#include "cworldaccess.h"

#include "cresidentcamera.h"
#include "cworld.h"
#include "cworldcontrollers.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"

cWorldAccess::cWorldAccess()
{
    m_pWorld = LC_NEW(cWorld)();
}

cWorldAccess::~cWorldAccess()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
    LC_DELETE(m_pWorld);
}

void cWorldAccess::Init(cEngines* pEngines, float fPhysicSpeed)
{
    if (m_bInit)
    {
        Close();
    }
    m_pEngines = pEngines;
    LC_ASSERT(m_pWorld);
    if (m_pWorld != nullptr)
    {
        m_pWorld->Init(pEngines, fPhysicSpeed, -1.0);
    }
    m_bInit = true;
}

void cWorldAccess::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    if (m_pWorld != nullptr)
    {
        m_pWorld->Close();
    }
}

cResident* cWorldAccess::NoWorld() const
{
    LC_ASSERT(m_pWorld);
    return nullptr;
}

void cWorldAccess::ProcessOrder(const sOrder* pOrder)
{
    LC_ASSERT(m_pWorld);
    if (m_pWorld != nullptr)
    {
        m_pWorld->ProcessOrder(pOrder);
    }
}

// Moving objects are interpolated to the frame, then every local view's camera places the
// view; a camera id that names no camera is skipped.
void cWorldAccess::UpdateViews(double dFrameTime)
{
    LC_ASSERT(m_pWorld);
    if (m_pWorld == nullptr)
    {
        return;
    }
    cWorldControllers* pControllers = m_pWorld->GetWorldControllers();
    pControllers->InterpolateMovingObjects(dFrameTime);
    pControllers->UpdateLights();
    pControllers->UpdateViews(); // the replay view takes the best replay camera
    pControllers->UpdateShadowLights();
}
