/*
 * Shows a recorded car as five meshes picked by clump name from one ghost mesh file, with no
 * collision type set on any of them. Init builds the body and wheels from the data of the chosen
 * car, and from then on orders move them: a set-matrix order places the car as a whole, while a
 * packed car state places the car and each wheel. Unpacking a state needs the wheel rest positions
 * that Init stores, so Init has to come before any order.
 */
#include "cresidentghostcar.h"

#include <cstring>
#include <cfloat>

#include "catomicobject.h"
#include "cdatabank.h"
#include "cresidentcar.h"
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
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

void cResidentGhostCar::Init(cWorldControllers* pWorldControllers, int32_t eCar)
{
    if (m_bInit)
    {
        Close();
    }
    cResidentObject::Init(pWorldControllers, false, lcStringAlloc());
    const sCarData& rCar = m_pEngines->GetDataBank()->GetCarData(E_CARS(eCar));
    // Negating the body's place in the car frame gives the car frame seen from the body: a body at
    // (0, 0.5, 0) yields (0, -0.5, 0).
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
        // Wheels are created after the body and in the order of apRest, because ProcessCarState
        // finds wheel i at atomic index 3 + i.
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
    const sOrderSetMatrix* pSet = OrderAs<sOrderSetMatrix>(pOrder);
    if (pSet == nullptr)
    {
        return;
    }
    const lgMatrix m = MatrixOf(pSet->m_aMatrix);
    const uint8_t uReset = pSet->m_uReset;
    // A reset also moves the display matrix, so the drawn car jumps at once; without it just the
    // resident matrix changes.
    if (uReset != 0)
    {
        m_mDisplay = m;
        m_mDisplay.SetChanged(true);
    }
    m_mMatrix = m;
    m_mMatrix.SetChanged(true);
}

void cResidentGhostCar::ProcessCarState(const sOrder* pOrder)
{
    const sOrderCarState* pState = OrderAs<sOrderCarState>(pOrder);
    if (pState == nullptr)
    {
        return;
    }
    uint16_t auPacked[cResidentCar::k_PACKED_CAR_STATE];
    static_assert(sizeof(auPacked) == sizeof(pState->m_aState));
    std::memcpy(auPacked, pState->m_aState, sizeof(auPacked));
    // The check runs before any matrix is written, so a rejected state leaves the car and its
    // wheels as they were.
    if (!cResidentCar::IsPackedStateFinite(auPacked, cResidentCar::k_PACKED_CAR_STATE))
    {
        LC_TRACE("ghost car state with a value that is not finite: dropped");
        return; // a damaged recording moves nothing
    }
    sPhysicObjectState asStates[sStampedFrame::k_STATES];
    float fThrottle = 0.0f;
    float fSteering = 0.0f;
    cResidentCar::UnpackState(auPacked, asStates, fThrottle, fSteering, m_avWheelRest);
    lgMatrix mOffset;
    mOffset.SetPosition(m_vBodyOffset);
    // The offset stands on the left so that it applies in the body's own axes: with offset (0,
    // -0.5, 0) and an unturned body at (10, 1, 0), the car lands at (10, 0.5, 0).
    m_mMatrix = mOffset * asStates[0].m_mMatrix;
    m_mMatrix.SetChanged(true);
    for (uint32_t i = 0; i < k_WHEELS; ++i)
    {
        cAtomicObject* pWheel = GetAtomic(k_FIRST_WHEEL + i);
        pWheel->m_mRelativePosition = asStates[1 + i].m_mMatrix;
        pWheel->m_mRelativePosition.SetChanged(true);
    }
    UpdateCollisionMatrix(0);
}

void cResidentGhostCar::ProcessOrder(const sOrder* pOrder)
{
    LC_ASSERT(m_bInit);
    switch (pOrder->GetType())
    {
    case sOrderSetMatrix::k_TYPE:
        ProcessSetMatrixReset(pOrder);
        break;
    case sOrderCarState::k_TYPE:
        ProcessCarState(pOrder);
        break;
    default:
        LC_TRACE("unmanaged order%d", static_cast<int32_t>(pOrder->GetType()));
        break;
    }
}
