/*
 * Keeps the collision records of objects and spaces on top of the ODE library. Two main spaces,
 * one for moving and one for static geoms, are built from settings; user spaces hang below them or
 * below each other, and an object's geoms move from a main space into a user one. Records sit in
 * tables indexed by id, where 0 means none, and the library's geom carries the same id. Contact
 * reports form a list whose point arrays go to a spare list when it is recycled. Init comes first,
 * then SetMainSpaceSettings, then CreateSpace; objects and spaces must be gone before Close.
 */
#include "cengineodecollision.h"

#include <cstdint>
#include <utility>

#include "cengineodephysics.h"
#include "cengines.h"
#include "collision_space.h"
#include "collision_trimesh.h"
#include "growtable.h"
#include "lcglobals.h"
#include "lcidmanager.h"
#include "lcmemorymanager.h"
#include "lgmatrix.h"

namespace
{
constexpr uint32_t k_INITIAL_RECORDS = 256;

// Text for the assert report only; the real tests are made in HasObject and FindSpace.
const char* const k_OBJECT_EXPRESSION =
    "ObjectID.ID<m_asCollisionObjects.size() && m_asCollisionObjects[ObjectID.ID].m_iObjID.Exist()";
const char* const k_SPACE_EXPRESSION =
    "SpaceID.ID<m_asCollisionSpaces.size() && m_asCollisionSpaces[SpaceID.ID].m_iObjID.Exist()";
} // namespace

// The id of a geom's or space's object, kept in the library's user-data pointer itself: the
// pass reaches the record without a search and nothing is allocated per geom.
uint32_t cEngineODECollision::IdOf(const dxGeom* pGeom)
{
    // The pointer holds a number and must not be dereferenced. Narrowing loses nothing, because
    // SetCollisionId stored a 32-bit value.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pGeom->data));
}

void cEngineODECollision::SetCollisionId(dxGeom* pGeom, uint32_t uID)
{
    pGeom->data = reinterpret_cast<void*>(static_cast<uintptr_t>(uID));
}

cEngineODECollision::cEngineODECollision()
{
    InitContactSetters();
}

cEngineODECollision::~cEngineODECollision()
{
    // Close must already have run, since it is what destroys the main spaces; the destructor only
    // releases the tables and reports.
    LC_ASSERT(m_bInit == false, "close before destroy");
    FreeReports();
    m_asCollisionReports.FreeAll();
    m_asCollisionObjects.FreeAll();
    m_auMeshObjects.FreeAll();
    m_auInternalSpaces.FreeAll();
    m_asCollisionSpaces.FreeAll();
}

void cEngineODECollision::Init(cEngines* pEngines, cEngineODEPhysics* pPhysicEngine,
                               cEngineGraph* pGraphEngine)
{
    LC_ASSERT(pEngines && pPhysicEngine);
    // A second Init closes the running state first, so leftover objects are reported and the main
    // spaces have to be set again.
    if (m_bInit)
    {
        Close();
    }
    m_pEngines = pEngines;
    m_pPhysicEngine = pPhysicEngine;
    m_pGraphEngine = pGraphEngine;
    // EnsureIndex takes an index, not a count, so 255 gives room for 256 records.
    m_asCollisionObjects.EnsureIndex(k_INITIAL_RECORDS - 1);
    // Zero reports name object 0, which readers skip; the first pass empties the list.
    m_asCollisionReports.EnsureIndex(k_INITIAL_RECORDS - 1);
    m_bInit = true;
}

void cEngineODECollision::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    // A leftover record is reported but not cleared, and closing goes on regardless.
    for (uint32_t i = 0; i < m_asCollisionObjects.GetSize(); ++i)
    {
        if (m_asCollisionObjects[i].m_iObjID != 0)
        {
            LC_ERROR("object has not been removed from the collision engine");
        }
    }
    for (uint32_t i = 0; i < m_asCollisionSpaces.GetSize(); ++i)
    {
        if (m_asCollisionSpaces[i].m_iObjID != 0)
        {
            LC_ERROR("space has not been removed from the collision engine");
        }
    }
    DestroyMainSpaces();
    FreeReports();
}

// Reports an unknown id with the caller's own message and returns false; the caller is expected to
// give up, as the record must not be used.
bool cEngineODECollision::FindObject(uint32_t uObjectID, const char* pMessage) const
{
    if (HasObject(uObjectID))
    {
        return true;
    }
    lcReportAssert(nullptr, __FILE__, __LINE__, k_OBJECT_EXPRESSION, "%s", pMessage);
    return false;
}

bool cEngineODECollision::FindSpace(uint32_t uSpaceID, const char* pMessage) const
{
    // The order matters: 0 is refused first, and the size test guards the table access that
    // follows it. A record whose object id is 0 is a free slot.
    if (uSpaceID != 0 && uSpaceID < m_asCollisionSpaces.GetSize() &&
        m_asCollisionSpaces[uSpaceID].m_iObjID != 0)
    {
        return true;
    }
    lcReportAssert(nullptr, __FILE__, __LINE__, k_SPACE_EXPRESSION, "%s", pMessage);
    return false;
}

// ---- Spaces.

void cEngineODECollision::SetMainSpaceSettings(const sCollisionSpaceSettings& sSpaceSettings)
{
    LC_ASSERT(m_bInit, "init before setting main space");
    if (!sSpaceSettings.m_bInternalCollide)
    {
        LC_ERROR("Setting m_bInternalCollide to false won't have any effect on main space");
    }
    if (m_pMotionSpace != nullptr && m_pStaticSpace != nullptr)
    {
        // Replacing the settings destroys both spaces and builds new ones, and geoms filed in the
        // old pair would not be carried over.
        LC_ASSERT(dSpaceGetNumGeoms(m_pMotionSpace) == 0 && dSpaceGetNumGeoms(m_pStaticSpace) == 0,
                  "Can't change main space settings while it still contains geoms. See code "
                  "comments");
    }
    DestroyMainSpaces();
    CreateMainSpaces(sSpaceSettings);
}

void cEngineODECollision::CreateMainSpaces(const sCollisionSpaceSettings& s)
{
    m_pMotionSpace = CreateLibrarySpace(s, nullptr, true);
    m_pStaticSpace = CreateLibrarySpace(s, nullptr, false);
    // Remembered for Stabilise, which may only build stable groups in a tree space.
    m_bTreeSpaces = s.m_eSpaceType == E_COLLISION_SPACE_TYPE_QUADTREE ||
                    s.m_eSpaceType == E_COLLISION_SPACE_TYPE_OCTREE;
    // An undefined type gives null. The engine then keeps neither space, so other methods can test
    // the pair for null.
    if (m_pMotionSpace == nullptr || m_pStaticSpace == nullptr)
    {
        DestroyMainSpaces();
        return;
    }
    if (s.m_eSpaceType == E_COLLISION_SPACE_TYPE_QUADTREE ||
        s.m_eSpaceType == E_COLLISION_SPACE_TYPE_OCTREE)
    {
        // The link lets each motion block find the static geoms filed at the same place.
        dSpaceLinkTrees(m_pMotionSpace, m_pStaticSpace);
    }
    // With cleanup off, destroying a main space detaches the geoms inside instead of destroying
    // them; they belong to their objects.
    dSpaceSetCleanup(m_pMotionSpace, 0);
    dSpaceSetCleanup(m_pStaticSpace, 0);
}

// A space of the settings' type inside pParent; tree types use the plain tree for moving geoms
// (bMotionTree) and the plus tree, which files a geom in every block it overlaps, otherwise.
dxSpace* cEngineODECollision::CreateLibrarySpace(const sCollisionSpaceSettings& s, dxSpace* pParent,
                                                 bool bMotionTree)
{
    if (s.m_eSpaceType == E_COLLISION_SPACE_TYPE_SIMPLE)
    {
        return dSimpleSpaceCreate(pParent);
    }
    if (s.m_eSpaceType == E_COLLISION_SPACE_TYPE_HASH)
    {
        LC_ASSERT(s.m_iMinHashLevel <= s.m_iMaxHashLevel,
                  "sSpaceSettings.m_iMinHashLevel <= sSpaceSettings.m_iMaxHashLevel");
        dxSpace* pSpace = dHashSpaceCreate(pParent);
        dHashSpaceSetLevels(pSpace, s.m_iMinHashLevel, s.m_iMaxHashLevel);
        return pSpace;
    }
    if (s.m_eSpaceType != E_COLLISION_SPACE_TYPE_QUADTREE &&
        s.m_eSpaceType != E_COLLISION_SPACE_TYPE_OCTREE)
    {
        LC_ERROR("Undefined space type");
        return nullptr;
    }
    LC_ASSERT(!(s.m_fTreeRootUpPoint == s.m_fTreeRootDownPoint),
              "sSpaceSettings.m_fTreeRootUpPoint != sSpaceSettings.m_fTreeRootDownPoint");
    // The library wants the centre and half the size. With 100 up and -20 down on one axis, the
    // centre is 40 and the half extent 60, covering -20 to 100. The up point must be the larger on
    // each axis, or the extent turns negative.
    const P3d fCenter = (s.m_fTreeRootUpPoint + s.m_fTreeRootDownPoint) * 0.5f;
    const P3d fExtents = (s.m_fTreeRootUpPoint - s.m_fTreeRootDownPoint) * 0.5f;
    const dVector3 vCenter = {fCenter.x, fCenter.y, fCenter.z, 0.0f};
    const dVector3 vExtents = {fExtents.x, fExtents.y, fExtents.z, 0.0f};
    const int iDepth = static_cast<int>(s.m_uTreeDepth);
    if (s.m_eSpaceType == E_COLLISION_SPACE_TYPE_QUADTREE)
    {
        return bMotionTree ? dQuadTreeSpaceCreate(pParent, vCenter, vExtents, iDepth)
                           : dQuadTreePlusSpaceCreate(pParent, vCenter, vExtents, iDepth);
    }
    return bMotionTree ? dOctTreeSpaceCreate(pParent, vCenter, vExtents, iDepth)
                       : dOctTreePlusSpaceCreate(pParent, vCenter, vExtents, iDepth);
}

void cEngineODECollision::DestroyMainSpaces()
{
    if (m_pMotionSpace != nullptr)
    {
        dSpaceDestroy(m_pMotionSpace);
        m_pMotionSpace = nullptr;
    }
    if (m_pStaticSpace != nullptr)
    {
        dSpaceDestroy(m_pStaticSpace);
        m_pStaticSpace = nullptr;
    }
}

void cEngineODECollision::CreateSpace(uint32_t& rSpaceID,
                                      const sCollisionSpaceSettings& sSpaceSettings,
                                      uint32_t uParentSpaceID)
{
    // Cleared before any check, so a caller that reads 0 afterwards knows that no space was made.
    rSpaceID = 0;
    LC_ASSERT(sSpaceSettings.m_eSpaceType != E_COLLISION_SPACE_TYPE_MAX);
    if (m_pMotionSpace == nullptr || m_pStaticSpace == nullptr)
    {
        LC_ASSERT(m_pMotionSpace && m_pStaticSpace, "Set main space settings first");
        return;
    }
    LC_ASSERT(!(sSpaceSettings.m_bStatic && sSpaceSettings.m_bInternalCollide),
              "InternalCollide can't be set on static space");
    // Without a parent id the space goes under the main space of its own kind; a valid user parent
    // replaces that choice below.
    dxSpace* pParent = MainSpaceOf(sSpaceSettings.m_bStatic);
    if (uParentSpaceID != 0)
    {
        if (!FindSpace(uParentSpaceID, "Collision space not found"))
        {
            return;
        }
        pParent = m_asCollisionSpaces[uParentSpaceID].m_pSpace;
    }
    // A static user tree is a plus tree, like the static main space.
    dxSpace* pSpace = CreateLibrarySpace(sSpaceSettings, pParent, !sSpaceSettings.m_bStatic);
    if (pSpace == nullptr)
    {
        return;
    }
    // Category and collide bits grow as objects are added.
    pSpace->category_bits = 0;
    // The library's default is all bits set, and ORing an object's bits into that would change
    // nothing, so both masks start empty.
    pSpace->collide_bits = 0;
    // Taken only once the library space exists, so that a failed creation uses up no id.
    const uint32_t uID = m_pEngines->GetObjectIDs().GetID();
    SetCollisionId(pSpace, uID);
    // The table grows before the reference is taken, because growing may move the records.
    GrowTableToIndex(m_asCollisionSpaces, uID);
    sCollisionSpace& rSpace = m_asCollisionSpaces[uID];
    rSpace.m_iObjID = uID;
    rSpace.m_pSpace = pSpace;
    rSpace.m_bInternalCollide = sSpaceSettings.m_bInternalCollide;
    rSpace.m_bStatic = sSpaceSettings.m_bStatic;
    m_bInternalSpacesStale = true;
    rSpaceID = uID;
}

void cEngineODECollision::DestroySpace(uint32_t uSpaceID)
{
    if (!FindSpace(uSpaceID, "Collision space not found : unable to destroy it"))
    {
        return;
    }
    sCollisionSpace& rSpace = m_asCollisionSpaces[uSpaceID];
    rSpace.m_iObjID = 0;
    // The geoms inside must outlive the space: with cleanup off they are only detached and end up
    // in no space.
    dSpaceSetCleanup(rSpace.m_pSpace, 0);
    dSpaceDestroy(rSpace.m_pSpace);
    rSpace.m_pSpace = nullptr;
    m_bInternalSpacesStale = true;
    // CreateSpace took the id: kept, every car of every race would grow the id tables for good.
    m_pEngines->GetObjectIDs().ReleaseID(uSpaceID);
}

void cEngineODECollision::AddObjectToSpace(uint32_t uObjectID, uint32_t uSpaceID)
{
    if (!FindObject(uObjectID, "Collision object not found : unable to add object") ||
        !FindSpace(uSpaceID, "Collision space not found : unable to add object"))
    {
        return;
    }
    sCollisionObject& rObject = m_asCollisionObjects[uObjectID];
    sCollisionSpace& rSpace = m_asCollisionSpaces[uSpaceID];
    const sCollisionObjectSettings& s = rObject.m_sObjectSettings;
    if (s.m_bStatic != rSpace.m_bStatic)
    {
        LC_ASSERT(s.m_bStatic == rSpace.m_bStatic,
                  "Static property of object doesn't match space's one");
    }
    dxSpace* pMain = MainSpaceOf(s.m_bStatic);
    for (uint32_t i = 0; i < rObject.m_aGeomID.GetSize(); ++i)
    {
        dxGeom* pGeom = rObject.m_aGeomID[i];
        // Adding an object twice is harmless: geoms already in this space are passed over.
        if (pGeom->parent_space == rSpace.m_pSpace)
        {
            continue;
        }
        // A geom in another user space is reported and stays there, while the loop goes on with
        // the object's other geoms.
        if (pGeom->parent_space != nullptr && pGeom->parent_space != pMain)
        {
            LC_ASSERT(pGeom->parent_space == pMain, "Remove object from its user space first");
            continue;
        }
        // A geom can be in one space at a time, so it leaves the main space before it is added.
        // One that has no parent is added directly.
        if (pGeom->parent_space == pMain)
        {
            dSpaceRemove(pMain, pGeom);
        }
        dSpaceAdd(rSpace.m_pSpace, pGeom);
        // The library tests a space's masks before looking inside, so they must cover those of its
        // geoms. Objects with category bits 1 and 4 give the space 5.
        rSpace.m_pSpace->category_bits |= s.m_uCategoryBits;
        rSpace.m_pSpace->collide_bits |= s.m_uCollideBits;
    }
}

// Takes out the geoms filed directly in this space and leaves them in no space. The space's bits
// are not narrowed, so they may still include those of the removed object.
void cEngineODECollision::RemoveObjectFromSpace(uint32_t uObjectID, uint32_t uSpaceID)
{
    if (!FindObject(uObjectID, "Collision object not found : unable to remove object") ||
        !FindSpace(uSpaceID, "Collision space not found : unable to remove object"))
    {
        return;
    }
    sCollisionObject& rObject = m_asCollisionObjects[uObjectID];
    dxSpace* pSpace = m_asCollisionSpaces[uSpaceID].m_pSpace;
    for (uint32_t i = 0; i < rObject.m_aGeomID.GetSize(); ++i)
    {
        if (rObject.m_aGeomID[i]->parent_space == pSpace)
        {
            dSpaceRemove(pSpace, rObject.m_aGeomID[i]);
        }
    }
}

void cEngineODECollision::Stabilise()
{
    LC_ASSERT(m_bInit, "init before stabilising");
    // The physics library builds stable groups in tree spaces only; any other space would end
    // the program with an internal error, and has no groups to build.
    if (m_pMotionSpace != nullptr && m_bTreeSpaces)
    {
        dSpaceBuildStableGroups(m_pMotionSpace);
    }
}

// Climbs from the geom through its parents, so a geom in a nested user space counts as inside the
// outer one too. A geom without a parent gives false.
bool cEngineODECollision::_ContainsGeom(dxSpace* pSpace, dxGeom* pGeom) const
{
    for (dxSpace* p = pGeom->parent_space; p != nullptr; p = p->parent_space)
    {
        if (p == pSpace)
        {
            return true;
        }
        // A main space has no parent, so the climb can end here. The test comes after the
        // comparison so that pSpace may itself be a main space.
        if (p == m_pMotionSpace || p == m_pStaticSpace)
        {
            return false;
        }
    }
    return false;
}

// ---- Conversions.

void cEngineODECollision::DPoseToLgMatrix(const float* pPosition, const float* pRotation,
                                          lgMatrix& rOut)
{
    for (uint32_t i = 0; i < 3; ++i)
    {
        for (uint32_t j = 0; j < 3; ++j)
        {
            // The library stores three rows of four floats, the last being padding, and the engine
            // matrix is its transpose with the position in row 3. For example, rOut(0, 1) reads
            // element 4, which is row 1, column 0.
            rOut(i, j) = pRotation[j * 4 + i];
        }
        rOut(i, 3) = 0.0f;
    }
    rOut(3, 0) = pPosition[0];
    rOut(3, 1) = pPosition[1];
    rOut(3, 2) = pPosition[2];
    rOut(3, 3) = 1.0f;
    rOut.SetChanged(true);
}

// The reverse of DPoseToLgMatrix for the rotation only; the position is not read. Values are
// copied without normalising, so a scaled matrix would pass its scale on.
void cEngineODECollision::LgMatrixToDRotation(const lgMatrix& mMatrix, float* pRotation)
{
    for (uint32_t i = 0; i < 3; ++i)
    {
        for (uint32_t j = 0; j < 3; ++j)
        {
            pRotation[j * 4 + i] = mMatrix(i, j);
        }
        // Clears the padding at elements 3, 7 and 11.
        pRotation[i * 4 + 3] = 0.0f;
    }
}

// ---- Reports.

void cEngineODECollision::FreeReports()
{
    // Testing before decrementing lets the unsigned index count down to 0 and skips an empty list.
    for (uint32_t i = m_asCollisionReports.GetSize(); i-- > 0;)
    {
        m_asCollisionReports[i].m_asContactPoints.FreeAll();
        m_asCollisionReports[i].m_asTriangles.FreeAll();
    }
    m_asCollisionReports.RemoveAll();
    for (uint32_t i = 0; i < m_aasSparePoints.GetSize(); ++i)
    {
        m_aasSparePoints[i].FreeAll();
    }
    m_aasSparePoints.FreeAll();
}

// Empties the report list but keeps the contact point storage for later reports, unlike
// FreeReports, which gives up the spares as well. Going backwards over three reports with storage
// appends their arrays in the order 2, 1, 0.
void cEngineODECollision::RecycleReports()
{
    for (uint32_t i = m_asCollisionReports.GetSize(); i-- > 0;)
    {
        sCollisionReport& rReport = m_asCollisionReports[i];
        // A report that never had points has no storage worth keeping and would only add an empty
        // spare.
        if (rReport.m_asContactPoints.GetCapacity() > 0)
        {
            rReport.m_asContactPoints.RemoveAll();
            const uint32_t uSpare = m_aasSparePoints.GetSize();
            m_aasSparePoints.EnsureIndex(uSpare);
            // Moving hands the storage over without copying, so emptying the report list
            // afterwards does not touch it.
            m_aasSparePoints[uSpare] = std::move(rReport.m_asContactPoints);
        }
        rReport.m_asTriangles.FreeAll();
    }
    m_asCollisionReports.RemoveAll();
}

// Blanks the id instead of deleting the report, so the other reports keep their places and readers
// skip the zero. Left in place, the old id could come to name a different object once it is handed
// out again.
void cEngineODECollision::ForgetReportsOf(uint32_t uObjectID)
{
    for (uint32_t i = 0; i < m_asCollisionReports.GetSize(); ++i)
    {
        sCollisionReport& rReport = m_asCollisionReports[i];
        if (rReport.m_uFirstObjectID == uObjectID)
        {
            rReport.m_uFirstObjectID = 0;
        }
        if (rReport.m_uSecondObjectID == uObjectID)
        {
            rReport.m_uSecondObjectID = 0;
        }
    }
}
