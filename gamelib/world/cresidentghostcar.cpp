#include "cresidentghostcar.h"

#include <cfloat>

#include "catomicobject.h"
#include "cdatabank.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "lcglobals.h"
#include "sorder.h"

namespace
{
constexpr const char* k_GHOST_MESH = "geometry/Porsche_Ghost_Orange.ldo";
}

cResidentGhostCar::~cResidentGhostCar()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
}

void cResidentGhostCar::Init(cWorldControllers* pWorldControllers, int32_t eCar)
{
    if (m_bInit)
    {
        Close();
    }
    cResidentObject::Init(pWorldControllers, false, lcStringAlloc());
    const sCarData& rCar = m_pEngines->GetDataBank()->GetCarData(E_CARS(eCar));
    m_vBodyOffset = rCar.m_sCollision.BodyPosition * -1.0f;
    sCollisionObjectSettings sNone;
    sNone.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_NONE;
    NewAtomic(false, false)
        ->CreateMesh(sNone, k_GHOST_MESH, rCar.m_sMesh.BodyClump.GetText(), true, true, nullptr, 0,
                     true, false, FLT_MAX);
    const P3d* apRest[k_WHEELS] = {
        &rCar.m_sCollision.FrontLeftWheelPosition, &rCar.m_sCollision.FrontRightWheelPosition,
        &rCar.m_sCollision.RearLeftWheelPosition, &rCar.m_sCollision.RearRightWheelPosition};
    for (uint32_t i = 0; i < k_WHEELS; ++i)
    {
        const char* pClump =
            i < 2 ? rCar.m_sMesh.FrontWheelClump.GetText() : rCar.m_sMesh.RearWheelClump.GetText();
        cAtomicObject* pWheel = NewAtomic(false, false);
        pWheel->CreateMesh(sNone, k_GHOST_MESH, pClump, true, true, nullptr, 0, true, false,
                           FLT_MAX);
        pWheel->m_mRelativePosition.SetIdentity();
        pWheel->m_mRelativePosition.SetPosition(*apRest[i]);
        m_avWheelRest[i] = *apRest[i];
    }
    UpdateCollisionMatrix(0);
    UpdateAtomicMatrix(0);
    m_bInit = true;
}

void cResidentGhostCar::Close()
{
    CloseKind(m_bInit);
}

void cResidentGhostCar::ProcessSetMatrixReset(const sOrder* pOrder)
{
    lgMatrix m;
    uint8_t uReset = 0;
    if (!ReadPayload(pOrder, 8, m.GetData(), 16 * sizeof(float)) ||
        !ReadPayload(pOrder, 76, &uReset, 1))
    {
        return;
    }
    if (uReset != 0)
    {
        m_mDisplay = m;
        m_mDisplay.SetChanged(true);
    }
    m_mMatrix = m;
    m_mMatrix.SetChanged(true);
}

void cResidentGhostCar::ProcessOrder(const sOrder* pOrder)
{
    LC_ASSERT(m_bInit);
    if (pOrder->GetType() == 113)
    {
        ProcessSetMatrixReset(pOrder);
        return;
    }
    LC_TRACE("unmanaged order%d", static_cast<int32_t>(pOrder->GetType()));
}
