// Collision objects: creation, changes, placement and queries.
#include <cfloat>

#include "cengineodecollision.h"
#include "cengineodephysics.h"
#include "cenginegraph.h"
#include "collision_space.h"
#include "collision_std.h"
#include "collision_trimesh.h"
#include "growtable.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lcmemorymanager.h"
#include "lgmatrix.h"
#include "lcstring.h"
#include "lgdevice.h"
#include "lgobject.h"
#include "lgobjectatomic.h"
#include "lgbillboard.h"
#include "lglensflare.h"
#include "lgresourcecache.h"
#include "sdescriptordatas.h"
#include "world.h"

namespace
{
// Stands in both for a file that gives no object (inside BuildMeshObject) and for a mesh that
// gives no geometry (the second attempt in CreateMesh).
const char* const k_FALLBACK_MESH = "geometry/cube.ldo";

// A freed record is used again for a later object with the same id, so the old bounds have to go.
// The creators also rely on it: those of centred shapes set just a radius and lengths and leave
// both centres at the zero written here.
void ZeroBounds(sCollisionObject& rObject)
{
    rObject.m_fSphereCenter = P3d();
    rObject.m_fSphereRadius = 0.0f;
    rObject.m_fBoxCenter = P3d();
    rObject.m_fBoxLengths = P3d();
}

// The library writes the box as min and max per axis (x, x, y, y, z, z), hence the paired
// differences. A new geom stands unrotated at the origin, so a sphere of radius 2 gives -2..2 on
// each axis and lengths of 4.
P3d AabbLengths(dxGeom* pGeom)
{
    dReal aAabb[6];
    dGeomGetAABB(pGeom, aAabb);
    return P3d(aAabb[1] - aAabb[0], aAabb[3] - aAabb[2], aAabb[5] - aAabb[4]);
}

// Callers that get false store k_MAX_CONTACTS instead, so a count of 0 becomes the maximum, not 1.
bool MaxContactsInRange(const sCollisionObjectSettings& s)
{
    return s.m_uMaxContacts > 0 && s.m_uMaxContacts <= sCollisionObjectSettings::k_MAX_CONTACTS;
}
} // namespace

// ---- Creation.

bool cEngineODECollision::CheckPrimitiveCreation(uint32_t uObjectID,
                                                 const sCollisionObjectSettings& s) const
{
    // The shared guard of the primitive creators. Id 0 or missing main spaces refuse the creation,
    // and the caller then returns before it makes a geom, leaving no record behind.
    LC_ASSERT(uObjectID != 0, "_ObjectID.Exist()");
    // A primitive without collision is reported but not refused: the result below does not depend
    // on the collision type.
    if (s.m_eCollisionType == E_COLLISION_TYPES::E_COLLISION_TYPE_NONE)
    {
        LC_ASSERT(s.m_eCollisionType != E_COLLISION_TYPES::E_COLLISION_TYPE_NONE,
                  "Creating this collision primitive whithout collision is useless");
    }
    LC_ASSERT(m_pMotionSpace, "Set main space settings first");
    return uObjectID != 0 && m_pMotionSpace != nullptr && m_pStaticSpace != nullptr;
}

void cEngineODECollision::CreatePlane(uint32_t uObjectID, const sCollisionObjectSettings& s)
{
    if (!CheckPrimitiveCreation(uObjectID, s))
    {
        return;
    }
    // The plane equation (0, 0, 1, 0) is z = 0 with its normal along +z.
    dxGeom* pGeom = dCreatePlane(MainSpaceOf(s.m_bStatic), 0.0f, 0.0f, 1.0f, 0.0f);
    RegisterObject(uObjectID, pGeom, s, E_PRIMITIVES::E_PRIMITIVE_PLANE);
    // The record is fetched after RegisterObject because that call may grow the table and move its
    // records. The other creators keep the same order.
    sCollisionObject& rObject = m_asCollisionObjects[uObjectID];
    // A plane has no finite extent, so the largest float stands for "everywhere". Code that adds
    // to these bounds or multiplies them has to expect an overflow to infinity.
    rObject.m_fSphereRadius = FLT_MAX;
    rObject.m_fBoxLengths = P3d(FLT_MAX, FLT_MAX, FLT_MAX);
}

void cEngineODECollision::CreateBox(uint32_t uObjectID, const sCollisionObjectSettings& s,
                                    const P3d& fSideLengths)
{
    LC_ASSERT(fSideLengths.x >= 0.f && fSideLengths.y >= 0.f && fSideLengths.z >= 0.f,
              "fSideLengths.x>=0.f && fSideLengths.y>=0.f && fSideLengths.z>=0.f");
    if (!CheckPrimitiveCreation(uObjectID, s))
    {
        return;
    }
    dxGeom* pGeom =
        dCreateBox(MainSpaceOf(s.m_bStatic), fSideLengths.x, fSideLengths.y, fSideLengths.z);
    RegisterObject(uObjectID, pGeom, s, E_PRIMITIVES::E_PRIMITIVE_BOX);
    sCollisionObject& rObject = m_asCollisionObjects[uObjectID];
    // Half the diagonal is the smallest sphere around a centred box: sides 2, 3 and 6 have a
    // diagonal of 7 and give a radius of 3.5.
    rObject.m_fSphereRadius = lcMaths::fNorme(fSideLengths) * 0.5f;
    rObject.m_fBoxLengths = fSideLengths;
}

void cEngineODECollision::CreateSphere(uint32_t uObjectID, const sCollisionObjectSettings& s,
                                       float fRadius)
{
    LC_ASSERT(fRadius >= 0.f, "fRadius>=0.f");
    if (!CheckPrimitiveCreation(uObjectID, s))
    {
        return;
    }
    dxGeom* pGeom = dCreateSphere(MainSpaceOf(s.m_bStatic), fRadius);
    RegisterObject(uObjectID, pGeom, s, E_PRIMITIVES::E_PRIMITIVE_SPHERE);
    sCollisionObject& rObject = m_asCollisionObjects[uObjectID];
    rObject.m_fSphereRadius = fRadius;
    rObject.m_fBoxLengths = AabbLengths(pGeom);
}

void cEngineODECollision::CreateCylinder(uint32_t uObjectID, const sCollisionObjectSettings& s,
                                         float fRadius, float fLength)
{
    // The call is reported as an error, yet the creation goes on and the id gets its record and
    // geom.
    LC_ERROR("Cylinders are not supported yet. Use capsules if possible");
    LC_ASSERT(fRadius >= 0.f && fLength >= 0.f, "fRadius>=0.f && fLength>=0.f");
    if (!CheckPrimitiveCreation(uObjectID, s))
    {
        return;
    }
    dxGeom* pGeom = dCreateCylinder(MainSpaceOf(s.m_bStatic), fRadius, fLength);
    RegisterObject(uObjectID, pGeom, s, E_PRIMITIVES::E_PRIMITIVE_CYLINDER);
    sCollisionObject& rObject = m_asCollisionObjects[uObjectID];
    rObject.m_fSphereRadius = fLength * 0.5f;
    rObject.m_fBoxLengths = AabbLengths(pGeom);
}

void cEngineODECollision::CreateCapsule(uint32_t uObjectID, const sCollisionObjectSettings& s,
                                        float fRadius, float fLength)
{
    LC_ASSERT(fRadius >= 0.f && fLength >= 0.f, "fRadius>=0.f && fLength>=0.f");
    if (!CheckPrimitiveCreation(uObjectID, s))
    {
        return;
    }
    dxGeom* pGeom = dCreateCCylinder(MainSpaceOf(s.m_bStatic), fRadius, fLength);
    RegisterObject(uObjectID, pGeom, s, E_PRIMITIVES::E_PRIMITIVE_CAPSULE);
    sCollisionObject& rObject = m_asCollisionObjects[uObjectID];
    // fLength is the straight part without the caps, so each end reaches half of it plus one
    // radius. Length 2 and radius 0.5 give 1.5 here, and the box lengths below come out as 1, 1
    // and 3.
    rObject.m_fSphereRadius = fLength * 0.5f + fRadius;
    rObject.m_fBoxLengths = AabbLengths(pGeom);
}

void cEngineODECollision::CreateRay(uint32_t uObjectID, const sCollisionObjectSettings& s,
                                    float fLength, bool bClosestHit, bool bFirstContact,
                                    bool bBackFaceCull)
{
    LC_ASSERT(fLength >= 0.f, "fLength>=0.f");
    if (!CheckPrimitiveCreation(uObjectID, s))
    {
        return;
    }
    dxGeom* pGeom = dCreateRay(MainSpaceOf(s.m_bStatic), fLength);
    // Closest hit wins over first contact: when both are asked for, the call below passes 0 for
    // first contact.
    dGeomRaySetClosestHit(pGeom, bClosestHit ? 1 : 0);
    // First contact only means something when the closest hit is not searched.
    dGeomRaySetParams(pGeom, (bFirstContact && !bClosestHit) ? 1 : 0, bBackFaceCull ? 1 : 0);
    RegisterObject(uObjectID, pGeom, s, E_PRIMITIVES::E_PRIMITIVE_RAY);
    sCollisionObject& rObject = m_asCollisionObjects[uObjectID];
    // A ray starts at the object's origin instead of being centred on it, so its bounds need a
    // centre of their own. Length 10 gives the centre (0, 0, 5), a radius of 5 and a box of no
    // width and depth. SetRayLength has to keep the same formulas.
    rObject.m_fSphereCenter = P3d(0.0f, 0.0f, fLength * 0.5f);
    rObject.m_fSphereRadius = fLength * 0.5f;
    rObject.m_fBoxCenter = rObject.m_fSphereCenter;
    rObject.m_fBoxLengths = P3d(0.0f, 0.0f, fLength);
}

void cEngineODECollision::CreateDummy(uint32_t uObjectID)
{
    LC_ASSERT(uObjectID != 0, "_ObjectID.Exist()");
    if (uObjectID == 0)
    {
        return;
    }
    // The DUMMY type makes RegisterObject allocate a world matrix, since there is no geom to hold
    // the placement.
    RegisterObject(uObjectID, nullptr, sCollisionObjectSettings(), E_PRIMITIVES::E_PRIMITIVE_DUMMY);
}

void cEngineODECollision::CreateDummyWithObject(uint32_t uObjectID)
{
    lgDevice* pDevice = m_pGraphEngine != nullptr ? m_pGraphEngine->GetDevice() : nullptr;
    // Without a graph engine or device the object is null. RegisterGraphDummy accepts that, so the
    // id still gets its collision record.
    RegisterGraphDummy(uObjectID, pDevice != nullptr ? pDevice->LoadRocketObject() : nullptr);
}

// The first object of the model filed under the path, without loading anything.
void cEngineODECollision::CreateDummyWithNamedObject(uint32_t uObjectID, const char* pObjectPath)
{
    lgObject* pObject = nullptr;
    if (m_pGraphEngine != nullptr)
    {
        lgResourceCache* pCache = m_pGraphEngine->GetResourceCache();
        const lcStringAlloc szPath(pObjectPath);
        // GetObject is reached just for a path that the cache already lists; for others the
        // pointer stays null and is reported below.
        if (pCache->FindLine(szPath, lcStringAlloc("")) >= 0)
        {
            pObject = pCache->GetObject(szPath, lcStringAlloc(""));
        }
    }
    if (pObject == nullptr)
    {
        // The missing model is reported but does not stop the creation: the id is registered
        // without a graph object, so that later calls on it still find a record.
        LC_ERROR("not found %s:", pObjectPath);
    }
    RegisterGraphDummy(uObjectID, pObject);
}

void cEngineODECollision::CreateDummyWithNamedObject(uint32_t uObjectID,
                                                     const sLensFlareDatas& rLensFlare)
{
    // A flare's definition is built from its description, shared by flares of one look.
    lgObject* pObject = nullptr;
    if (m_pGraphEngine != nullptr)
    {
        lgLensFlare sFlare;
        sFlare.m_sTextureName.AssignText(rLensFlare.m_sFileName.GetText());
        sFlare.m_afLengths[0] = rLensFlare.m_afLengths[0];
        sFlare.m_afLengths[1] = rLensFlare.m_afLengths[1];
        sFlare.m_uColor = rLensFlare.m_uColor;
        sFlare.m_fConeAngle = rLensFlare.m_fConeAngle;
        sFlare.m_mPlacement = rLensFlare.m_mPlacement;
        pObject = m_pGraphEngine->GetResourceCache()->GetLensFlareObject(sFlare);
    }
    RegisterGraphDummy(uObjectID, pObject);
}

void cEngineODECollision::CreateDummyWithBillboard(uint32_t uObjectID,
                                                   const sBillboardDatas& rBillboard)
{
    lgObject* pObject = nullptr;
    if (m_pGraphEngine != nullptr)
    {
        lgBillboard sBillboard;
        sBillboard.m_afLengths[0] = rBillboard.m_afLengths[0];
        sBillboard.m_afLengths[1] = rBillboard.m_afLengths[1];
        sBillboard.m_sFileName.AssignText(rBillboard.m_sFileName.GetText());
        sBillboard.m_bHasTransparency = rBillboard.m_bHasTransparency;
        pObject = m_pGraphEngine->GetResourceCache()->GetBillboardObject(sBillboard);
        // The cache may give no object; the null then passes on to RegisterGraphDummy, which
        // registers the id without a picture.
        if (pObject != nullptr)
        {
            pObject->SetBillboard();
        }
    }
    RegisterGraphDummy(uObjectID, pObject);
}

// An object-backed dummy: the graph object (may be null) is filed and shown under the id, and
// the collision object has no geometry.
void cEngineODECollision::RegisterGraphDummy(uint32_t uObjectID, lgObject* pObject)
{
    LC_ASSERT(uObjectID != 0, "_ObjectID.Exist()");
    if (uObjectID == 0)
    {
        // This method takes over the object it is given. With id 0 there is nothing to file it
        // under, so it goes back to the cache. The graph engine needs no test here, because the
        // callers get a non-null object from that engine alone.
        if (pObject != nullptr)
        {
            m_pGraphEngine->GetResourceCache()->ReleaseObject(pObject);
        }
        return;
    }
    if (pObject != nullptr)
    {
        m_pGraphEngine->FileWorldObject(uObjectID, pObject);
    }
    // NONE instead of DUMMY: no frame is allocated, and DestroyObject takes the branch that also
    // destroys the graph object.
    RegisterObject(uObjectID, nullptr, sCollisionObjectSettings(), E_PRIMITIVES::E_PRIMITIVE_NONE);
    // Has to follow RegisterObject, which resets the flag to false. Set earlier, it would be lost
    // and DestroyObject would leave the graph object filed under the id.
    m_asCollisionObjects[uObjectID].m_bGraphObject = pObject != nullptr;
}

void cEngineODECollision::RegisterObject(uint32_t uObjectID, dxGeom* pGeom,
                                         const sCollisionObjectSettings& s, E_PRIMITIVES ePrimitive)
{
    LC_ASSERT(s.m_eCollisionType != E_COLLISION_TYPES::E_COLLISION_TYPE_MAX,
              "sObjectSettings.m_eCollisionType != E_COLLISION_TYPES::E_COLLISION_TYPE_MAX");
    LC_ASSERT(MaxContactsInRange(s), "sObjectSettings.m_uMaxContacts > 0 && "
                                     "sObjectSettings.m_uMaxContacts <= "
                                     "sCollisionObjectSettings::k_MAX_CONTACTS");
    // The table is indexed by the id itself, so it must reach that index before the record is
    // taken. Growing may move the records, and references held from before this call may then
    // dangle.
    GrowTableToIndex(m_asCollisionObjects, uObjectID);
    sCollisionObject& rObject = m_asCollisionObjects[uObjectID];
    rObject.m_iObjID = uObjectID;
    rObject.m_pInnerGeom = nullptr;
    rObject.m_ePrimitive = ePrimitive;
    rObject.m_sObjectSettings = s;
    rObject.m_bGraphObject = false;
    ZeroBounds(rObject);
    // An out-of-range contact count is corrected in the stored copy; the caller's settings stay as
    // they were.
    if (!MaxContactsInRange(s))
    {
        rObject.m_sObjectSettings.m_uMaxContacts = sCollisionObjectSettings::k_MAX_CONTACTS;
    }
    if (pGeom != nullptr)
    {
        AttachIdCell(pGeom, uObjectID, s);
        rObject.m_aGeomID.Add(pGeom);
    }
    else if (ePrimitive == E_PRIMITIVES::E_PRIMITIVE_DUMMY)
    {
        rObject.m_pFrame = LC_NEW(lgMatrix)();
    }
}

// The variant for objects of several geoms. It takes over the geoms but copies the list, so the
// caller still frees its own array. Bounds, mesh parts and the graph flag are left alone:
// FillMeshGeoms has filled the parts before, and BuildMeshObject sets the other two afterwards.
void cEngineODECollision::RegisterObjectGeoms(uint32_t uObjectID, const lcArray<dxGeom*>& aGeomID,
                                              const sCollisionObjectSettings& s,
                                              E_PRIMITIVES ePrimitive)
{
    LC_ASSERT(s.m_eCollisionType != E_COLLISION_TYPES::E_COLLISION_TYPE_MAX,
              "sObjectSettings.m_eCollisionType != E_COLLISION_TYPES::E_COLLISION_TYPE_MAX");
    LC_ASSERT(aGeomID.GetSize() > 0, "aGeomID.size() > 0");
    GrowTableToIndex(m_asCollisionObjects, uObjectID);
    sCollisionObject& rObject = m_asCollisionObjects[uObjectID];
    // Drops the pointers without destroying geoms, so the id must not own live ones at this point.
    rObject.m_aGeomID.RemoveAll();
    for (uint32_t i = 0; i < aGeomID.GetSize(); ++i)
    {
        AttachIdCell(aGeomID[i], uObjectID, s);
        rObject.m_aGeomID.Add(aGeomID[i]);
    }
    rObject.m_iObjID = uObjectID;
    rObject.m_pInnerGeom = nullptr;
    rObject.m_pFrame = nullptr;
    rObject.m_ePrimitive = ePrimitive;
    rObject.m_sObjectSettings = s;
}

// Each geom that enters a record passes through here, the transform of BindToBody included. The id
// leads from a geom met in the collision pass back to its record. The library considers a pair
// when the category bits of one geom meet the collide bits of the other, in either direction:
// category 1 with collide 2 meets category 2 even if that one collides with nothing.
void cEngineODECollision::AttachIdCell(dxGeom* pGeom, uint32_t uObjectID,
                                       const sCollisionObjectSettings& s)
{
    SetCollisionId(pGeom, uObjectID);
    pGeom->category_bits = s.m_uCategoryBits;
    pGeom->collide_bits = s.m_uCollideBits;
}

// ---- Meshes.

void cEngineODECollision::CreateMesh(uint32_t uObjectID, const sCollisionObjectSettings& s,
                                     const char* pFileName, const char* pObjectName, bool bShow)
{
    LC_ASSERT(uObjectID != 0, "_ObjectID.Exist()");
    LC_ASSERT(pFileName != nullptr && pFileName[0] != '\0', "_szObjFileName.GetLength() > 0");
    LC_ASSERT(m_pMotionSpace, "Set main space settings first");
    LC_ASSERT(m_pGraphEngine, "m_pGraphEngine");
    // These refusals leave no record, so HasObject does not become true for the id. A model that
    // merely fails to load still ends with a record, at the bottom of this method.
    if (uObjectID == 0 || m_pMotionSpace == nullptr || m_pGraphEngine == nullptr)
    {
        return;
    }
    // The attempts in order: the given file, then inside the same call the fallback file with the
    // same object name, and last, from the call below, the fallback file with an empty name, shown
    // whatever bShow says.
    if (BuildMeshObject(uObjectID, s, pFileName, pObjectName, bShow))
    {
        return;
    }
    // One fallback only: a cube that cannot be made either leaves an object without geometry.
    if (BuildMeshObject(uObjectID, s, k_FALLBACK_MESH, "", true))
    {
        return;
    }
    LC_ERROR("not found %s:%s with ID %d: no geometry", pFileName, pObjectName,
             static_cast<int32_t>(uObjectID));
    // An id without geometry is still registered, so that later calls such as SetStatic or
    // DestroyObject find it.
    RegisterObject(uObjectID, nullptr, s, E_PRIMITIVES::E_PRIMITIVE_NONE);
}

// One attempt at a mesh object from a model; false when the model (or its named object) cannot
// be made or has no collision triangles, leaving no graph object behind.
bool cEngineODECollision::BuildMeshObject(uint32_t uObjectID, const sCollisionObjectSettings& s,
                                          const char* pFileName, const char* pObjectName,
                                          bool bShow)
{
    lgObject* pObject =
        m_pGraphEngine->CreateNamedWorldObject(uObjectID, pFileName, pObjectName, bShow);
    if (pObject == nullptr)
    {
        // Replaces only a model that could not be made. One that loads but has no triangles passes
        // this point and fails in FillMeshGeoms.
        pObject =
            m_pGraphEngine->CreateNamedWorldObject(uObjectID, k_FALLBACK_MESH, pObjectName, bShow);
    }
    if (pObject == nullptr)
    {
        return false;
    }
    pObject->SetStatic(s.m_bStatic); // re-evaluates the object's render flags
    // A mesh without collision is only drawn: it gets a record and bounds but no geom, and placing
    // it through SetObjectMatrix changes nothing.
    if (s.m_eCollisionType == E_COLLISION_TYPES::E_COLLISION_TYPE_NONE)
    {
        RegisterObject(uObjectID, nullptr, s, E_PRIMITIVES::E_PRIMITIVE_NONE);
    }
    else if (!FillMeshGeoms(uObjectID, s, pObject))
    {
        // The graph object is taken away again so that the next attempt can file its own under the
        // same id. FillMeshGeoms fails before it registers anything, so the record's id is not set
        // by this attempt either.
        m_pGraphEngine->DestroyWorldObject(uObjectID);
        lcReportAssert(nullptr, __FILE__, __LINE__, "0",
                       "collision object not found, giving generic cube instead");
        return false;
    }
    sCollisionObject& rObject = m_asCollisionObjects[uObjectID];
    // Set after both ways of registering, because RegisterObject clears the flag and the bounds.
    // The flag is what makes DestroyObject and SetStatic reach the graph object.
    rObject.m_bGraphObject = true;
    CopyGraphBounds(rObject, *pObject);
    return true;
}

bool cEngineODECollision::FillMeshGeoms(uint32_t uObjectID, const sCollisionObjectSettings& s,
                                        lgObject* pObject)
{
    // Grown before the reference below is taken. RegisterObjectGeoms grows to the same index
    // again, which then has nothing left to do, so the record stays where it is.
    GrowTableToIndex(m_asCollisionObjects, uObjectID);
    lcArray<sCollisionMesh*>& rMeshes = m_asCollisionObjects[uObjectID].m_apMeshes;
    FreeMeshes(rMeshes);
    // The pass keeps its own list of the ids with mesh parts; without this mark it would not store
    // the transforms of the new mesh.
    m_bMeshObjectsStale = true;
    pObject->BuildCollisionMesh(rMeshes);
    // Walks backwards because RemoveRange shifts the later parts down. If part 2 of 4 is dropped,
    // part 3 moves to index 2, which has already been checked; a forward walk would skip it.
    for (uint32_t i = rMeshes.GetSize(); i-- > 0;)
    {
        // A part without triangles gives no geom; parts and geoms stay index for index.
        const sCollisionMesh* pPart = rMeshes[i];
        // Three indices make a triangle and a remainder is ignored: 7 indices count as 2
        // triangles. The test below also asks for one normal per triangle, since the geom reads
        // that many from the array.
        const uint32_t uTriangles = pPart->m_aTriangles.GetSize() / 3;
        if (pPart->m_aPositions.GetSize() == 0 || uTriangles == 0 ||
            pPart->m_aNormals.GetSize() < uTriangles)
        {
            LC_DELETE(rMeshes[i]);
            rMeshes.RemoveRange(i, i + 1);
        }
    }
    lcArray<dxGeom*> aGeoms;
    for (uint32_t i = 0; i < rMeshes.GetSize(); ++i)
    {
        const sCollisionMesh* pPart = rMeshes[i];
        // The geom keeps pointers into the part's arrays instead of copying them, so the part must
        // neither be resized nor freed before the geom is destroyed. The index count is rounded
        // down to whole triangles: 7 / 3 * 3 passes 6.
        aGeoms.Add(
            dCreateTriMeshFromArrays(MainSpaceOf(s.m_bStatic), &pPart->m_aPositions.GetData()->x,
                                     static_cast<int>(pPart->m_aPositions.GetSize()),
                                     reinterpret_cast<const int*>(pPart->m_aTriangles.GetData()),
                                     static_cast<int>(pPart->m_aTriangles.GetSize() / 3 * 3),
                                     &pPart->m_aNormals.GetData()->x));
    }
    if (aGeoms.GetSize() == 0)
    {
        FreeMeshes(rMeshes);
        return false;
    }
    RegisterObjectGeoms(uObjectID, aGeoms, s, E_PRIMITIVES::E_PRIMITIVE_NONE);
    // Frees the list only; the geoms now belong to the record.
    aGeoms.FreeAll();
    return true;
}

// Any geoms made from these parts must be destroyed first, because they read the arrays in place.
void cEngineODECollision::FreeMeshes(lcArray<sCollisionMesh*>& rMeshes)
{
    for (uint32_t i = 0; i < rMeshes.GetSize(); ++i)
    {
        LC_DELETE(rMeshes[i]);
    }
    rMeshes.FreeAll();
}

void cEngineODECollision::CopyGraphBounds(sCollisionObject& rObject, const lgObject& rGraph)
{
    rGraph.GetBoundingSphere(rObject.m_fSphereCenter, rObject.m_fSphereRadius);
    P3d fMin;
    P3d fMax;
    rGraph.GetBoundingBox(fMin, fMax);
    // The graph object gives corners, the record keeps centre and full lengths: corners (-1, 0, 2)
    // and (3, 4, 6) become the centre (1, 2, 4) and lengths (4, 4, 4).
    rObject.m_fBoxCenter = (fMax + fMin) * 0.5f;
    rObject.m_fBoxLengths = fMax - fMin;
}

// ---- Changes.

void cEngineODECollision::DestroyObject(uint32_t uObjectID)
{
    if (!FindObject(uObjectID, "Collision object not found : unable to remove it"))
    {
        return;
    }
    sCollisionObject& rObject = m_asCollisionObjects[uObjectID];
    // Geoms go first, since those of a mesh read the vertex arrays that FreeMeshes releases
    // further down.
    for (uint32_t i = 0; i < rObject.m_aGeomID.GetSize(); ++i)
    {
        dGeomDestroy(rObject.m_aGeomID[i]);
    }
    rObject.m_aGeomID.FreeAll();
    // The transform was told not to clean up its geom (see BindToBody), so destroying it above has
    // left the wrapped primitive alive for this call.
    if (rObject.m_pInnerGeom != nullptr)
    {
        dGeomDestroy(rObject.m_pInnerGeom);
        rObject.m_pInnerGeom = nullptr;
    }
    if (rObject.m_ePrimitive == E_PRIMITIVES::E_PRIMITIVE_DUMMY)
    {
        LC_DELETE(rObject.m_pFrame);
    }
    else if (rObject.m_ePrimitive == E_PRIMITIVES::E_PRIMITIVE_NONE)
    {
        FreeMeshes(rObject.m_apMeshes);
        if (rObject.m_bGraphObject && m_pGraphEngine != nullptr)
        {
            m_pGraphEngine->DestroyWorldObject(uObjectID);
        }
        rObject.m_bGraphObject = false;
    }
    // Zeroing the id frees the slot and makes HasObject false. The record stays in the table,
    // since the others are found by index.
    rObject.m_iObjID = 0;
    // Reports remain readable until the next pass; without this a reader could follow the id of an
    // object that is gone.
    ForgetReportsOf(uObjectID);
}

void cEngineODECollision::SetObjectSettings(uint32_t uObjectID, const sCollisionObjectSettings& s)
{
    if (!FindObject(uObjectID, "Collision object not found"))
    {
        return;
    }
    sCollisionObject& rObject = m_asCollisionObjects[uObjectID];
    LC_ASSERT(rObject.m_aGeomID.GetSize() > 0,
              "m_asCollisionObjects[ObjectID.ID].m_aGeomID.size() > 0");
    LC_ASSERT(MaxContactsInRange(s), "sObjectSettings.m_uMaxContacts > 0 && "
                                     "sObjectSettings.m_uMaxContacts <= "
                                     "sCollisionObjectSettings::k_MAX_CONTACTS");
    // Must run before the settings are copied: SetStatic compares with the stored flag to see
    // whether the geoms have to change space. With the new flag already stored it would return at
    // once and leave them in the old main space.
    SetStatic(uObjectID, s.m_bStatic);
    rObject.m_sObjectSettings = s;
    if (!MaxContactsInRange(s))
    {
        rObject.m_sObjectSettings.m_uMaxContacts = sCollisionObjectSettings::k_MAX_CONTACTS;
    }
    // The library filters pairs by the bits on the geoms, so changing the record alone would have
    // no effect on the pass.
    for (uint32_t i = 0; i < rObject.m_aGeomID.GetSize(); ++i)
    {
        rObject.m_aGeomID[i]->category_bits = s.m_uCategoryBits;
        rObject.m_aGeomID[i]->collide_bits = s.m_uCollideBits;
    }
}

void cEngineODECollision::SetStatic(uint32_t uObjectID, bool bStatic)
{
    if (!HasObject(uObjectID))
    {
        LC_ASSERT(HasObject(uObjectID), "Object not found");
        return;
    }
    sCollisionObject& rObject = m_asCollisionObjects[uObjectID];
    if (rObject.m_sObjectSettings.m_bStatic == bStatic)
    {
        return;
    }
    dxSpace* pFrom = MainSpaceOf(rObject.m_sObjectSettings.m_bStatic);
    // All geoms are checked before any is moved, so a refusal cannot leave a mesh with its parts
    // split between two spaces. A geom in a user space, or in none, refuses the change.
    for (uint32_t i = 0; i < rObject.m_aGeomID.GetSize(); ++i)
    {
        if (rObject.m_aGeomID[i]->parent_space != pFrom)
        {
            LC_ASSERT(rObject.m_aGeomID[i]->parent_space == pFrom,
                      "Can't change static property of object as it belongs to a user defined "
                      "space. Remove object from user space first and create a space with right "
                      "static property");
            return;
        }
    }
    rObject.m_sObjectSettings.m_bStatic = bStatic;
    dxSpace* pTo = MainSpaceOf(bStatic);
    // A geom can be in one space at a time, so it is removed from the old one before it is added
    // to the new one. Objects without geoms just change their flag.
    for (uint32_t i = 0; i < rObject.m_aGeomID.GetSize(); ++i)
    {
        dSpaceRemove(pFrom, rObject.m_aGeomID[i]);
        dSpaceAdd(pTo, rObject.m_aGeomID[i]);
    }
    if (rObject.m_ePrimitive == E_PRIMITIVES::E_PRIMITIVE_NONE && rObject.m_bGraphObject)
    {
        lgObject* pGraph = m_pGraphEngine->GetWorldObject(uObjectID);
        if (pGraph != nullptr)
        {
            pGraph->SetStatic(bStatic); // re-evaluates the object's render flags
        }
    }
}

void cEngineODECollision::EnableObject(uint32_t uObjectID, bool bEnable)
{
    if (!FindObject(uObjectID, "Collision object not found"))
    {
        return;
    }
    sCollisionObject& rObject = m_asCollisionObjects[uObjectID];
    LC_ASSERT(rObject.m_aGeomID.GetSize() > 0, "Object doesn't collide");
    for (uint32_t i = 0; i < rObject.m_aGeomID.GetSize(); ++i)
    {
        SetGeomEnabled(rObject.m_aGeomID[i], bEnable);
    }
    // For a bound object the list holds the transform, so the primitive inside it is switched
    // separately to keep both in the same state.
    if (rObject.m_pInnerGeom != nullptr)
    {
        SetGeomEnabled(rObject.m_pInnerGeom, bEnable);
    }
    // A disabled object should not be acted on through contacts of the last pass, so its id is
    // zeroed there. Enabling needs no such step; the next pass reports the object again.
    if (!bEnable)
    {
        ForgetReportsOf(uObjectID);
    }
}

void cEngineODECollision::SetGeomEnabled(dxGeom* pGeom, bool bEnable)
{
    if (bEnable)
    {
        dGeomEnable(pGeom);
    }
    else
    {
        dGeomDisable(pGeom);
    }
}

// After an indirect BindToBody the first geom is a transform, not the box, capsule or ray. Calls
// that set a shape's size need the primitive itself and would fail on the transform's class.
dxGeom* cEngineODECollision::ShapeGeom(const sCollisionObject& rObject)
{
    if (rObject.m_pInnerGeom != nullptr)
    {
        return rObject.m_pInnerGeom;
    }
    return rObject.m_aGeomID.GetSize() > 0 ? rObject.m_aGeomID.GetData()[0] : nullptr;
}

sCollisionObject* cEngineODECollision::FindShape(uint32_t uObjectID, int32_t ePrimitive,
                                                 const char* pMessage)
{
    if (!FindObject(uObjectID, "Collision object not found"))
    {
        return nullptr;
    }
    sCollisionObject& rObject = m_asCollisionObjects[uObjectID];
    // The type test protects the callers' shape-specific library calls: setting a box size on a
    // capsule, for example, is reported and gives null. On null the callers return without
    // changing the object.
    if (rObject.m_ePrimitive != ePrimitive || ShapeGeom(rObject) == nullptr)
    {
        lcReportAssert(nullptr, __FILE__, __LINE__,
                       "m_asCollisionObjects[_ObjectID.ID].m_ePrimitive == ePrimitive", "%s",
                       pMessage);
        return nullptr;
    }
    return &rObject;
}

void cEngineODECollision::SetBoxSize(uint32_t uObjectID, const P3d& fSideLengths)
{
    sCollisionObject* pObject =
        FindShape(uObjectID, E_PRIMITIVES::E_PRIMITIVE_BOX, "Collision object type is not box");
    LC_ASSERT(fSideLengths.x >= 0.f && fSideLengths.y >= 0.f && fSideLengths.z >= 0.f,
              "fSideLengths.x>=0.f && fSideLengths.y>=0.f && fSideLengths.z>=0.f");
    if (pObject == nullptr)
    {
        return;
    }
    dGeomBoxSetLengths(ShapeGeom(*pObject), fSideLengths.x, fSideLengths.y, fSideLengths.z);
    // Keeps the bounds in step with the geom, by the same formulas as CreateBox; the centres stay
    // zero because a box is centred on its origin.
    pObject->m_fSphereRadius = lcMaths::fNorme(fSideLengths) * 0.5f;
    pObject->m_fBoxLengths = fSideLengths;
}

void cEngineODECollision::SetCapsuleSize(uint32_t uObjectID, float fLength, float fRadius)
{
    sCollisionObject* pObject = FindShape(uObjectID, E_PRIMITIVES::E_PRIMITIVE_CAPSULE,
                                          "Collision object type is not capsule");
    LC_ASSERT(fLength >= 0.f && fRadius >= 0.f, "fLength>=0.f && fRadius>=0.f");
    if (pObject == nullptr)
    {
        return;
    }
    dxGeom* pGeom = ShapeGeom(*pObject);
    // Mind the order: this method takes length before radius, while the library call and
    // CreateCapsule take radius first. Swapped floats would compile without a complaint.
    dGeomCCylinderSetParams(pGeom, fRadius, fLength);
    pObject->m_fSphereRadius = fLength * 0.5f + fRadius;
    pObject->m_fBoxLengths = AabbLengths(pGeom);
}

void cEngineODECollision::SetRayLength(uint32_t uObjectID, float fLength)
{
    sCollisionObject* pObject =
        FindShape(uObjectID, E_PRIMITIVES::E_PRIMITIVE_RAY, "Collision object type is not ray");
    LC_ASSERT(fLength >= 0.f, "_fLength>=0.f");
    if (pObject == nullptr)
    {
        return;
    }
    dGeomRaySetLength(ShapeGeom(*pObject), fLength);
    pObject->m_fSphereCenter = P3d(0.0f, 0.0f, fLength * 0.5f);
    pObject->m_fSphereRadius = fLength * 0.5f;
    pObject->m_fBoxCenter = pObject->m_fSphereCenter;
    pObject->m_fBoxLengths = P3d(0.0f, 0.0f, fLength);
}

void cEngineODECollision::SetBoxMeshMode(uint32_t uObjectID)
{
    sCollisionObject* pObject =
        FindShape(uObjectID, E_PRIMITIVES::E_PRIMITIVE_BOX, "Collision object type is not box");
    if (pObject != nullptr)
    {
        static_cast<dxBox*>(pObject->m_aGeomID[0])->trimesh_sat = 1;
    }
}

void cEngineODECollision::BindToBody(uint32_t uObjectID, dxBody* pBody, bool bDirect)
{
    if (!FindObject(uObjectID, "Collision object not found"))
    {
        return;
    }
    sCollisionObject& rObject = m_asCollisionObjects[uObjectID];
    // A body is attached through a single geom, so dummies, objects without geometry and meshes of
    // several parts are refused.
    if (rObject.m_aGeomID.GetSize() != 1)
    {
        LC_ASSERT(rObject.m_aGeomID.GetSize() == 1, "Object doesn't collide or has sub-objects");
        return;
    }
    dxGeom* pGeom = rObject.m_aGeomID[0];
    // Also keeps an object from being wrapped twice: after an indirect binding the first geom is
    // the transform, which already has the body.
    if (dGeomGetBody(pGeom) != nullptr)
    {
        lcReportAssert(nullptr, __FILE__, __LINE__,
                       "dGeomGetBody(m_asCollisionObjects[ObjectID.ID].m_aGeomID[0])==0",
                       "Object already bound to a physic object");
        return;
    }
    if (bDirect)
    {
        // Here the geom shares the body's position and rotation, so the object's origin and the
        // body's centre coincide.
        dGeomSetBody(pGeom, pBody);
        return;
    }
    dxGeom* pTransform = dCreateGeomTransform(nullptr);
    lgMatrix mWorld;
    // Read while the geom still holds its world placement. Once inside the transform, its own
    // position counts relative to the transform, and the world matrix could no longer be read from
    // it directly.
    GetObjectMatrix(uObjectID, mWorld);
    dxSpace* pSpace = pGeom->parent_space;
    if (pSpace != nullptr)
    {
        // The library wants a wrapped geom to be in no space, so the transform takes its place in
        // the same space. A geom that was in no space leaves the transform in none as well.
        dSpaceRemove(pSpace, pGeom);
        dSpaceAdd(pSpace, pTransform);
    }
    dGeomSetBody(pTransform, pBody);
    dGeomTransformSetGeom(pTransform, pGeom);
    // Without automatic cleanup the record stays the owner of the wrapped geom, and DestroyObject
    // destroys the two separately.
    dGeomTransformSetCleanup(pTransform, 0);
    // With info mode 1 the contacts name the transform instead of the geom inside it, so it is the
    // transform that needs the object's id and bits, given on the next line.
    dGeomTransformSetInfo(pTransform, 1);
    AttachIdCell(pTransform, uObjectID, rObject.m_sObjectSettings);
    // Both pointers are stored before the matrix is set again, because SetObjectMatrix finds the
    // geoms through the record and has to see the wrapped arrangement.
    rObject.m_aGeomID[0] = pTransform;
    rObject.m_pInnerGeom = pGeom;
    // Puts the object back on the world matrix it had before, now expressed through the transform,
    // so that binding does not make it jump to the body's place.
    SetObjectMatrix(uObjectID, mWorld);
}
