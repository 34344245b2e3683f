/*
 * Keeps a matrix, an integer and one static immaterial sphere in the world, with no visible mesh.
 * Init builds the sphere around the local origin and then places the resident. Afterwards orders
 * may switch the sphere's collision or set the matrix, and other order types are reported.
 */
#include "cresidentdummy.h"

#include "catomicobject.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "lcglobals.h"
#include "sdescriptordatas.h"
#include "sorder.h"

cResidentDummy::~cResidentDummy()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

void cResidentDummy::Init(cWorldControllers* pWorldControllers, const sComDatas& rComDatas,
                          int32_t iValue)
{
    // A repeated Init closes the earlier state first, so the value and sphere set below belong to
    // the latest call.
    if (m_bInit)
    {
        Close();
    }
    cResidentObject::Init(pWorldControllers, true, lcStringAlloc(rComDatas.m_sFileName.GetText()));
    m_iValue = iValue;
    sCollisionObjectSettings sSettings;
    sSettings.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    sSettings.m_bStatic = true;
    sSettings.m_uCategoryBits = 0x10000000u;
    // The id is kept because the collision switch order and GetMainObjectID both reach the sphere
    // through it.
    m_uMainObjectID =
        AddSphereAtomic(sSettings, P3d(0.0f, 0.0f, 0.0f), k_SPHERE_RADIUS)->GetObjectID();
    Place(rComDatas.mPosition);
    m_bInit = true;
}

void cResidentDummy::Close()
{
    CloseKind(m_bInit);
}

void cResidentDummy::ProcessOrder(const sOrder* pOrder)
{
    LC_ASSERT(m_bInit);
    switch (pOrder->GetType())
    {
    case sOrderTriggerEnable::k_TYPE:
        ProcessSwitchCollision(pOrder, m_uMainObjectID);
        break;
    case sOrderSetMatrix::k_TYPE:
        ProcessSetMatrix(pOrder);
        break;
    default:
        ReportUnmanagedOrder(pOrder);
        break;
    }
}
