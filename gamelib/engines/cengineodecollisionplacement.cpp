// Collision objects: placement and queries.
#include "cengineodecollision.h"
#include "cengineodephysics.h"
#include "collision_std.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lgmatrix.h"
#include "objects.h" // dxBody, for the geoms a body carries
#include "odemath.h"

namespace
{
// Places a geom in the world through the library's setters. For a geom attached to a body they
// move the body too, which SetWrappedMatrix relies on to put the body at its centre.
void SetGeomPose(dxGeom* pGeom, const lgMatrix& mMatrix)
{
    dMatrix3 mRotation;
    cEngineODECollision::LgMatrixToDRotation(mMatrix, mRotation);
    const P3d fPosition = mMatrix.GetPosition();
    dGeomSetPosition(pGeom, fPosition.x, fPosition.y, fPosition.z);
    dGeomSetRotation(pGeom, mRotation);
}

// Only the own pose of a wrapped geom, which is relative to its transform.
void SetInnerPose(dxGeom* pGeom, const lgMatrix& mMatrix)
{
    cEngineODECollision::LgMatrixToDRotation(mMatrix, pGeom->R);
    const P3d fPosition = mMatrix.GetPosition();
    pGeom->pos[0] = fPosition.x;
    pGeom->pos[1] = fPosition.y;
    pGeom->pos[2] = fPosition.z;
    // The pose was written straight into the fields, so the library has to be told that the bounds
    // it holds for this geom are out of date.
    dGeomMoved(pGeom);
}
} // namespace

void cEngineODECollision::SetObjectMatrix(uint32_t uObjectID, const lgMatrix& mMatrix)
{
    if (!FindObject(uObjectID, "Collision object not found"))
    {
        return;
    }
    sCollisionObject& rObject = m_asCollisionObjects[uObjectID];
    // A dummy has no geom to carry a pose; its matrix is kept whole in its frame, and
    // GetObjectMatrix reads it back from there.
    if (rObject.m_ePrimitive == E_PRIMITIVES::E_PRIMITIVE_DUMMY)
    {
        *rObject.m_pFrame = mMatrix;
        return;
    }
    // Without geoms there is nothing to place, so the call is ignored silently; GetObjectMatrix
    // reports the same state.
    if (rObject.m_aGeomID.GetSize() == 0)
    {
        return;
    }
    if (rObject.m_ePrimitive == E_PRIMITIVES::E_PRIMITIVE_PLANE)
    {
        // A plane keeps only a normal and a distance. Row 2 is the normal, and its dot product
        // with the position in row 3 is the distance. Normal (0, 2, 0) at (5, 3, 0) gives 6,
        // stored as normal (0, 1, 0) and distance 3.
        const P3d fNormal = mMatrix.GetRow(2);
        const float fDistance = lcMaths::fDotProduct(fNormal, mMatrix.GetRow(3));
        // The library stores the normal normalised and the distance divided by its length.
        dGeomPlaneSetParams(rObject.m_aGeomID[0], fNormal.x, fNormal.y, fNormal.z, fDistance);
        dGeomMoved(rObject.m_aGeomID[0]);
        return;
    }
    if (rObject.m_pInnerGeom != nullptr)
    {
        SetWrappedMatrix(uObjectID, rObject, mMatrix);
        return;
    }
    for (uint32_t i = 0; i < rObject.m_aGeomID.GetSize(); ++i)
    {
        SetGeomPose(rObject.m_aGeomID[i], mMatrix);
    }
}

// Tells whether no other geom shares a body with the object's geoms. An object without geoms, or
// whose geoms have no body, passes.
bool cEngineODECollision::IsPlacedAlone(uint32_t uObjectID) const
{
    if (!HasObject(uObjectID))
    {
        // ID 0 counts as placed alone, while another ID that has no object does not.
        return uObjectID == 0;
    }
    const sCollisionObject& rObject = m_asCollisionObjects.GetData()[uObjectID];
    for (uint32_t i = 0; i < rObject.m_aGeomID.GetSize(); ++i)
    {
        const dxGeom* pGeom = rObject.m_aGeomID.GetData()[i];
        // The geom is alone on its body only if it heads the body's geom list and has no
        // successor. Two geoms of the same object on one body therefore also give false.
        if (pGeom->body != nullptr && (pGeom->body->geom != pGeom || pGeom->body_next != nullptr))
        {
            return false;
        }
    }
    return true;
}

// The body goes to the matrix moved by its centre offset (in the matrix's own axes); the
// wrapped geom keeps the rest, M x B^-1, so that the object lands exactly on M.
void cEngineODECollision::SetWrappedMatrix(uint32_t uObjectID, sCollisionObject& rObject,
                                           const lgMatrix& mMatrix)
{
    dxGeom* pTransform = rObject.m_aGeomID[0];
    lgMatrix mBody;
    P3d fOffset;
    // With a physics entry the body is moved to its centre. Without one the transform stays where
    // it is, and the wrapped geom alone takes up the difference.
    if (m_pPhysicEngine != nullptr && m_pPhysicEngine->GetCenterOffset(uObjectID, fOffset))
    {
        mBody = mMatrix;
        mBody.SetPosition(mMatrix.TransformCoord(fOffset));
        SetGeomPose(pTransform, mBody);
    }
    else
    {
        DPoseToLgMatrix(pTransform->pos, pTransform->R, mBody);
    }
    lgMatrix mBodyInverse;
    mBody.Invert(mBodyInverse);
    // Example without rotation: M at (10, 0, 0) with offset (1, 0, 0) puts the body at (11, 0, 0)
    // and the wrapped geom at (-1, 0, 0) relative to it, which adds up to M again.
    SetInnerPose(rObject.m_pInnerGeom, mMatrix * mBodyInverse);
}

void cEngineODECollision::GetObjectMatrix(uint32_t uObjectID, lgMatrix& rMatrix) const
{
    // Set first, so that a missing object or one without geoms leaves the caller an identity
    // matrix instead of old contents.
    rMatrix.SetIdentity();
    if (!FindObject(uObjectID, "Collision object not found"))
    {
        return;
    }
    const sCollisionObject& rObject = m_asCollisionObjects[uObjectID];
    if (rObject.m_ePrimitive == E_PRIMITIVES::E_PRIMITIVE_DUMMY)
    {
        rMatrix = *rObject.m_pFrame;
        return;
    }
    if (rObject.m_aGeomID.GetSize() == 0)
    {
        lcReportAssert(nullptr, __FILE__, __LINE__,
                       "m_asCollisionObjects[ObjectID.ID].m_aGeomID.size()>0 || "
                       "m_asCollisionObjects[ObjectID.ID].m_ePrimitive == "
                       "E_PRIMITIVES::E_PRIMITIVE_DUMMY",
                       "Object doesn't have a loop position");
        return;
    }
    const dxGeom* pGeom = rObject.m_aGeomID.GetData()[0];
    if (rObject.m_ePrimitive == E_PRIMITIVES::E_PRIMITIVE_PLANE)
    {
        const dReal* p = static_cast<const dxPlane*>(pGeom)->p;
        const P3d fAt(p[0], p[1], p[2]);
        LC_ASSERT(lcMaths::fNorme(fAt) > 0.f, "lcMaths::fNorme(fAt)>0.f");
        // The position once given to SetObjectMatrix is not stored. A plane placed at (5, 3, 0)
        // with normal (0, 1, 0) has distance 3, so the point passed here is (0, 3, 0).
        rMatrix.SetFromDirection(fAt, fAt * p[3]);
        return;
    }
    if (rObject.m_pInnerGeom != nullptr)
    {
        // The transform's world pose composed with the wrapped geom's pose relative to it.
        dVector3 vPosition;
        dMatrix3 mRotation;
        // The inner position is turned by the transform's rotation before the transform's position
        // is added; this undoes the split made in SetWrappedMatrix.
        dMultiply0_331(vPosition, pGeom->R, rObject.m_pInnerGeom->pos);
        for (uint32_t i = 0; i < 3; ++i)
        {
            vPosition[i] += pGeom->pos[i];
        }
        dMultiply0_333(mRotation, pGeom->R, rObject.m_pInnerGeom->R);
        DPoseToLgMatrix(vPosition, mRotation, rMatrix);
        return;
    }
    DPoseToLgMatrix(pGeom->pos, pGeom->R, rMatrix);
}

P3d cEngineODECollision::GetObjectPosition(uint32_t uObjectID) const
{
    if (HasObject(uObjectID))
    {
        const sCollisionObject& rObject = m_asCollisionObjects.GetData()[uObjectID];
        // Shortcut for objects whose first geom holds the world position itself. Dummies, planes
        // and wrapped geoms keep it elsewhere and go through GetObjectMatrix, as does a missing
        // ID, which is reported there.
        if (rObject.m_ePrimitive != E_PRIMITIVES::E_PRIMITIVE_DUMMY &&
            rObject.m_ePrimitive != E_PRIMITIVES::E_PRIMITIVE_PLANE &&
            rObject.m_pInnerGeom == nullptr && rObject.m_aGeomID.GetSize() != 0)
        {
            const float* pPosition = rObject.m_aGeomID.GetData()[0]->pos;
            return P3d(pPosition[0], pPosition[1], pPosition[2]);
        }
    }
    lgMatrix mMatrix;
    GetObjectMatrix(uObjectID, mMatrix);
    return mMatrix.GetPosition();
}

E_PRIMITIVES cEngineODECollision::MissingObjectType(uint32_t uObjectID) const
{
    LC_ASSERT(HasObject(uObjectID), "m_asCollisionObjects[ObjectID.ID].m_iObjID.Exist()");
    // Returned whether or not the assertion holds, so callers must treat it as no type at all.
    return E_PRIMITIVES::E_PRIMITIVE_MAX;
}

const sCollisionObjectSettings&
cEngineODECollision::GetCollisionObjectSettings(uint32_t uObjectID) const
{
    // Record 0 is never used: its zero settings stand for a missing object.
    const uint32_t uIndex = FindObject(uObjectID, "Collision object not found") ? uObjectID : 0;
    // This is a reference to the record's own settings, not a copy.
    return m_asCollisionObjects[uIndex].m_sObjectSettings;
}

bool cEngineODECollision::IsObjectEnabled(uint32_t uObjectID) const
{
    if (!HasObject(uObjectID) || m_asCollisionObjects[uObjectID].m_aGeomID.GetSize() == 0)
    {
        return false;
    }
    // The first geom speaks for the whole object, so the geoms of one object have to be enabled
    // and disabled together.
    return (m_asCollisionObjects[uObjectID].m_aGeomID.GetData()[0]->gflags & GEOM_ENABLED) != 0;
}

float cEngineODECollision::GetRayLength(uint32_t uObjectID) const
{
    // The primitive type is checked before the cast below, which is valid for rays alone; other
    // objects and missing ones give zero without a report.
    if (!HasObject(uObjectID) ||
        m_asCollisionObjects[uObjectID].m_ePrimitive != E_PRIMITIVES::E_PRIMITIVE_RAY)
    {
        return 0.0f;
    }
    return static_cast<const dxRay*>(ShapeGeom(m_asCollisionObjects[uObjectID]))->length;
}

// Shared lookup of the two bounds queries. It reports and returns null for a missing object or a
// dummy; pMessage is used for the dummy case only.
const sCollisionObject* cEngineODECollision::FindBounded(uint32_t uObjectID,
                                                         const char* pMessage) const
{
    if (!FindObject(uObjectID, "Collision object not found"))
    {
        return nullptr;
    }
    const sCollisionObject& rObject = m_asCollisionObjects[uObjectID];
    if (rObject.m_ePrimitive == E_PRIMITIVES::E_PRIMITIVE_DUMMY)
    {
        lcReportAssert(nullptr, __FILE__, __LINE__,
                       "m_asCollisionObjects[ObjectID.ID].m_ePrimitive != "
                       "E_PRIMITIVES::E_PRIMITIVE_DUMMY",
                       "%s", pMessage);
        return nullptr;
    }
    return &rObject;
}

void cEngineODECollision::GetBoundingSphere(uint32_t uObjectID, P3d& rCenter, float& rRadius) const
{
    const sCollisionObject* pObject =
        FindBounded(uObjectID, "No bounding sphere for dummy objects");
    // Null has already been reported by FindBounded, so the outputs just get defaults and are
    // written in either case.
    rCenter = pObject != nullptr ? pObject->m_fSphereCenter : P3d();
    rRadius = pObject != nullptr ? pObject->m_fSphereRadius : 0.0f;
}

void cEngineODECollision::GetBoundingBox(uint32_t uObjectID, P3d& rCenter, P3d& rLengths) const
{
    const sCollisionObject* pObject = FindBounded(uObjectID, "No bounding box for dummy objects");
    rCenter = pObject != nullptr ? pObject->m_fBoxCenter : P3d();
    rLengths = pObject != nullptr ? pObject->m_fBoxLengths : P3d();
}
