/*
 * Builds a static zone without a mesh and tests world points against it. Init copies the record's
 * shape, size, flag and role, makes one immaterial collision atomic from them and places the
 * resident. IsInside does not ask the collision engine: it computes from the stored size and the
 * resident's current matrix, so shape and size must stay those the atomic was built with. After
 * Init, orders can switch the zone's collision or set its matrix.
 */
#include "cresidentdetect.h"

#include <algorithm>

#include "catomicobject.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "sdescriptordatas.h"
#include "sorder.h"

namespace
{
// Radius of a sphere zone, shared by the collision shape and IsInside so that both agree: a size
// of (4, 10, 6) gives 5.
float HalfLargest(const P3d& rSize)
{
    return 0.5f * std::max(rSize.x, std::max(rSize.y, rSize.z));
}
} // namespace

cResidentDetect::~cResidentDetect()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

void cResidentDetect::Init(cWorldControllers* pWorldControllers, const sComDatas& rComDatas,
                           const sDetectDatas& rDatas)
{
    if (m_bInit)
    {
        Close();
    }
    cResidentObject::Init(pWorldControllers, true, lcStringAlloc(rComDatas.m_sFileName.GetText()));
    m_ePrimitive = rDatas.m_ePrimitive;
    m_vSize = rDatas.m_vSize;
    m_iDetectFlag = rDatas.m_iDetectFlag;
    m_eZoneRole = rDatas.m_eZoneRole;
    cAtomicObject* pZone = NewAtomic(false, false);
    sCollisionObjectSettings sZone;
    sZone.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    sZone.m_bStatic = true;
    // Roles 1 and 2 add bit 0x08000000 to the 0x10000000 that a plain zone carries.
    sZone.m_uCategoryBits = m_eZoneRole == 1 || m_eZoneRole == 2 ? 0x18000000u : 0x10000000u;
    const P3d vOrigin(0.0f, 0.0f, 0.0f);
    switch (m_ePrimitive)
    {
    case E_PRIMITIVES::E_PRIMITIVE_SPHERE:
        pZone->CreateCollisionSphere(sZone, vOrigin, HalfLargest(m_vSize));
        break;
    case E_PRIMITIVES::E_PRIMITIVE_BOX:
        pZone->CreateCollisionBox(sZone, vOrigin, m_vSize);
        break;
    default:
        LC_ERROR("unmanaged primitive");
        break;
    }
    m_uZoneObjectID = pZone->GetObjectID();
    Place(rComDatas.mPosition);
    m_bInit = true;
}

void cResidentDetect::Close()
{
    CloseKind(m_bInit);
}

bool cResidentDetect::IsInside(const P3d& rPoint) const
{
    switch (m_ePrimitive)
    {
    case E_PRIMITIVES::E_PRIMITIVE_SPHERE:
        // The comparison is strict: with radius 5 a point exactly 5 away is outside, whereas the
        // box case counts its faces as inside.
        return HalfLargest(m_vSize) > lcMaths::fNorme(rPoint - m_mMatrix.GetPosition());
    case E_PRIMITIVES::E_PRIMITIVE_BOX:
    {
        lgMatrix mInverse;
        m_mMatrix.Invert(mInverse);
        // In the zone's own axes a turned box becomes an aligned one: size (4, 10, 6) accepts
        // local x from -2 to 2.
        const P3d v = mInverse.TransformCoord(rPoint);
        const P3d h = m_vSize * 0.5f;
        return -h.x <= v.x && v.x <= h.x && -h.y <= v.y && v.y <= h.y && -h.z <= v.z && v.z <= h.z;
    }
    default:
        LC_ERROR("unknown primitive for detect zone %d", m_ePrimitive);
        return false;
    }
}

void cResidentDetect::ProcessOrder(const sOrder* pOrder)
{
    LC_ASSERT(m_bInit);
    switch (pOrder->GetType())
    {
    case sOrderTriggerEnable::k_TYPE:
        ProcessSwitchCollision(pOrder, m_uZoneObjectID);
        break;
    case sOrderSetMatrix::k_TYPE:
        ProcessSetMatrix(pOrder);
        break;
    default:
        ReportUnmanagedOrder(pOrder);
        break;
    }
}
