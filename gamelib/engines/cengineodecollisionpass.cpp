// The collision pass: spaces collided once per step, reports, touched triangles and contact
// joints.
#include "cengineodecollision.h"
#include <utility>

#include "cengineodephysics.h"
#include "collision_space.h"
#include "collision_trimesh.h"
#include "joint.h"
#include "lcglobals.h"
#include "lgmatrix.h"
#include "lgobjectatomic.h"

// Both geoms of one candidate pair and what the pass decided about them.
struct cEngineODECollision::sPairContext
{
    dxGeom* m_pGeom1;
    dxGeom* m_pGeom2;
    // Both object pointers point into m_asCollisionObjects, so they hold only while that array
    // does not grow or move. The context lives on the stack of CollideGeoms for a single pair.
    const sCollisionObject* m_pObject1;
    const sCollisionObject* m_pObject2;
    uint32_t m_uFlags; // report flags of the pair, 0 when nothing is reported
    bool m_bJoints;    // neither side is immaterial
    // Null when the geom has no body, which the joint tests treat as a side that cannot move.
    dxBody* m_pBody1;
    dxBody* m_pBody2;
};

namespace
{
// A null body counts as awake, so a requester without a body keeps its reports in CollideGeoms.
bool IsDisabled(const dxBody* pBody)
{
    return pBody != nullptr && (pBody->flags & dxBodyDisabled) != 0;
}

// Takes the larger of the two objects' contact limits, so limits of 4 and 16 give 16. The result
// must not exceed k_MAX_CONTACTS, because the callers pass it to dCollide together with a stack
// array of exactly that many entries.
uint32_t LargerMaxContacts(const sCollisionObject& r1, const sCollisionObject& r2)
{
    const uint32_t n = r1.m_sObjectSettings.m_uMaxContacts > r2.m_sObjectSettings.m_uMaxContacts
                           ? r1.m_sObjectSettings.m_uMaxContacts
                           : r2.m_sObjectSettings.m_uMaxContacts;
    LC_ASSERT(n <= sCollisionObjectSettings::k_MAX_CONTACTS,
              "uMaxContacts <= sCollisionObjectSettings::k_MAX_CONTACTS");
    // The clamp keeps the array bound even where execution goes on after the assert.
    return n <= sCollisionObjectSettings::k_MAX_CONTACTS ? n
                                                         : sCollisionObjectSettings::k_MAX_CONTACTS;
}
} // namespace

void cEngineODECollision::ComputeCollisions()
{
    // Joints and reports of the previous pass are dealt with before the early return below, so a
    // pass without main spaces does this too.
    m_pPhysicEngine->EmptyContactJoints();
    RecycleReports();
    if (m_pMotionSpace == nullptr || m_pStaticSpace == nullptr)
    {
        return;
    }
    ListInternalSpaces();
    for (uint32_t k = 0; k < m_auInternalSpaces.GetSize(); ++k)
    {
        // Re-filed first: the main spaces' clean comes later in the pass.
        dxSpace* pSpace = m_asCollisionSpaces.GetData()[m_auInternalSpaces.GetData()[k]].m_pSpace;
        dSpaceClean(pSpace);
        dSpaceCollide(pSpace, this, &NearCallback);
    }
    dSpaceClean(m_pMotionSpace);
    dSpaceClean(m_pStaticSpace);
    // The motion space is collided with itself and then with the static space. The static space
    // gets no pass against itself here, since two geoms without bodies could yield no joint.
    dSpaceCollide(m_pMotionSpace, this, &NearCallback);
    dSpaceCollide2(m_pMotionSpace, m_pStaticSpace, this, &NearCallback);
    // This has to follow all collision calls. Stored earlier, the previous transform of a mesh
    // would equal its current one and its motion between passes would be lost to the mesh tests.
    StoreMeshTransforms();
}

// A near callback neither makes nor destroys a space, so the list holds for the whole pass.
void cEngineODECollision::ListInternalSpaces()
{
    // The list is rebuilt only when flagged stale, so code that adds or removes a space or changes
    // m_bInternalCollide has to set the flag.
    if (!m_bInternalSpacesStale)
    {
        return;
    }
    m_auInternalSpaces.RemoveAll();
    // The test reads i before the decrement: a size of 3 visits 2, 1, 0 and a size of 0 visits
    // nothing. The list therefore holds indices in descending order.
    for (uint32_t i = m_asCollisionSpaces.GetSize(); i-- > 0;)
    {
        const sCollisionSpace& rSpace = m_asCollisionSpaces.GetData()[i];
        if (rSpace.m_iObjID != 0 && rSpace.m_bInternalCollide)
        {
            m_auInternalSpaces.Add(i);
        }
    }
    m_bInternalSpacesStale = false;
}

// Mesh-mesh motion is measured from one pass to the next.
void cEngineODECollision::StoreMeshTransforms()
{
    // Meshes are built only through FillMeshGeoms, which marks the list stale; an object that
    // lost its meshes or its record since is passed over below.
    if (m_bMeshObjectsStale)
    {
        m_auMeshObjects.RemoveAll();
        for (uint32_t i = 0; i < m_asCollisionObjects.GetSize(); ++i)
        {
            const sCollisionObject& rObject = m_asCollisionObjects.GetData()[i];
            if (rObject.m_iObjID != 0 && rObject.m_apMeshes.GetSize() != 0)
            {
                m_auMeshObjects.Add(i);
            }
        }
        m_bMeshObjectsStale = false;
    }
    for (uint32_t k = 0; k < m_auMeshObjects.GetSize(); ++k)
    {
        const uint32_t i = m_auMeshObjects.GetData()[k];
        // The list may be older than the object array, so an index can lie past its end.
        if (i >= m_asCollisionObjects.GetSize())
        {
            continue;
        }
        const sCollisionObject& rObject = m_asCollisionObjects.GetData()[i];
        if (rObject.m_iObjID == 0 || rObject.m_apMeshes.GetSize() == 0)
        {
            continue;
        }
        for (uint32_t j = 0; j < rObject.m_aGeomID.GetSize(); ++j)
        {
            dGeomTriMeshStoreTransform(rObject.m_aGeomID.GetData()[j]);
        }
    }
}

// Sorts each candidate pair by kind. A space is always handed on as the first argument, and
// SpaceNearCallback opens it with dSpaceCollide2, which comes back here until both sides are plain
// geoms for CollideGeoms.
void cEngineODECollision::NearCallback(void* pData, dxGeom* pGeom1, dxGeom* pGeom2)
{
    cEngineODECollision* pEngine = static_cast<cEngineODECollision*>(pData);
    if (pGeom1 == pGeom2)
    {
        return;
    }
    if (dGeomIsSpace(pGeom1))
    {
        pEngine->SpaceNearCallback(pGeom1, pGeom2);
    }
    else if (dGeomIsSpace(pGeom2))
    {
        pEngine->SpaceNearCallback(pGeom2, pGeom1);
    }
    else
    {
        pEngine->CollideGeoms(pGeom1, pGeom2);
    }
}

void cEngineODECollision::SpaceNearCallback(dxGeom* pSpaceGeom, dxGeom* pOther)
{
    dxSpace* pSpace = static_cast<dxSpace*>(pSpaceGeom);
    if (dGeomIsSpace(pOther))
    {
        // Nested spaces are only reported; the pair is still collided afterwards.
        if (_ContainsGeom(pSpace, pOther) || _ContainsGeom(static_cast<dxSpace*>(pOther), pSpace))
        {
            lcReportAssert(nullptr, __FILE__, __LINE__,
                           "!pCollisionEngine->_ContainsGeom((dSpaceID)iSpaceGeomID, iGeomID) && "
                           "!pCollisionEngine->_ContainsGeom((dSpaceID)iGeomID, iSpaceGeomID)");
        }
        dSpaceCollide2(pSpaceGeom, pOther, this, &NearCallback);
        return;
    }
    // A geom inside the space it is paired with goes on only if that space allows internal
    // collision.
    if (_ContainsGeom(pSpace, pOther))
    {
        // The id of a space geom indexes m_asCollisionSpaces, while that of a plain geom indexes
        // m_asCollisionObjects. An id out of range counts as a space without internal collision.
        const uint32_t uID = IdOf(pSpaceGeom);
        const bool bInternal =
            uID < m_asCollisionSpaces.GetSize() && m_asCollisionSpaces[uID].m_bInternalCollide;
        if (!bInternal)
        {
            return;
        }
    }
    dSpaceCollide2(pSpaceGeom, pOther, this, &NearCallback);
}

void cEngineODECollision::CollideGeoms(dxGeom* pGeom1, dxGeom* pGeom2)
{
    const uint32_t uID1 = IdOf(pGeom1);
    const uint32_t uID2 = IdOf(pGeom2);
    if (!HasObject(uID1) || !HasObject(uID2))
    {
        return;
    }
    sPairContext sPair;
    sPair.m_pGeom1 = pGeom1;
    sPair.m_pGeom2 = pGeom2;
    sPair.m_pObject1 = &m_asCollisionObjects[uID1];
    sPair.m_pObject2 = &m_asCollisionObjects[uID2];
    const sCollisionObjectSettings& s1 = sPair.m_pObject1->m_sObjectSettings;
    const sCollisionObjectSettings& s2 = sPair.m_pObject2->m_sObjectSettings;
    // One immaterial side rules out joints, but the pair can still produce reports.
    sPair.m_bJoints = s1.m_eCollisionType != E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL &&
                      s2.m_eCollisionType != E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    sPair.m_pBody1 = dGeomGetBody(pGeom1);
    sPair.m_pBody2 = dGeomGetBody(pGeom2);
    sPair.m_uFlags = 0;
    // A match in one direction is enough, and then the flags of both sides are merged. Categories
    // 0x2 against report bits 0x6 share 0x2, so flags 1 and 4 would become 5.
    if ((s1.m_uCategoryBits & s2.m_uReportBits) != 0 ||
        (s2.m_uCategoryBits & s1.m_uReportBits) != 0)
    {
        sPair.m_uFlags = s1.m_uReportFlags | s2.m_uReportFlags;
    }
    // A sleeping object that alone asks for reports gets none.
    if ((s1.m_uReportFlags == 0) != (s2.m_uReportFlags == 0))
    {
        const dxBody* pRequester = s1.m_uReportFlags != 0 ? sPair.m_pBody1 : sPair.m_pBody2;
        if (IsDisabled(pRequester))
        {
            sPair.m_uFlags = 0;
        }
    }
    if ((sPair.m_uFlags & k_REPORT_CONTACTS) != 0)
    {
        CollideReporting(sPair);
    }
    else
    {
        CollideSilently(sPair);
    }
}

// Runs the exact test before looking at the bodies, so connected bodies still get their contacts
// reported; only the joints at the end depend on that check.
void cEngineODECollision::CollideReporting(sPairContext& rPair)
{
    const uint32_t uFlags = rPair.m_uFlags;
    uint32_t uCollideFlags = LargerMaxContacts(*rPair.m_pObject1, *rPair.m_pObject2);
    // Without joints or points to fill, nobody reads the contact data, only whether there is a
    // contact.
    if (!rPair.m_bJoints && (uFlags & k_REPORT_POINTS) == 0)
    {
        uCollideFlags |= CONTACT_TEST_ONLY;
    }
    // Asks for the list of touched triangles that GetContactTriangles later reads from the mesh
    // geom.
    if ((uFlags & k_REPORT_TRIANGLES) != 0)
    {
        uCollideFlags |= CONTACT_TOUCHED_TRIANGLES;
    }
    dContact aContacts[sCollisionObjectSettings::k_MAX_CONTACTS];
    // The stride is a whole dContact, so each dContactGeom lands inside its own element and leaves
    // the surface for ContactsToJoints to fill.
    const int32_t iCount = dCollide(rPair.m_pGeom1, rPair.m_pGeom2, static_cast<int>(uCollideFlags),
                                    &aContacts[0].geom, sizeof(dContact));
    if (iCount <= 0)
    {
        return;
    }
    // The reference points into the report array and is good only until the next report is
    // appended.
    sCollisionReport& rReport =
        AppendReport(uFlags, rPair.m_pObject1->m_iObjID, rPair.m_pObject2->m_iObjID);
    if ((uFlags & k_REPORT_POINTS) != 0)
    {
        const uint32_t uSpares = m_aasSparePoints.GetSize();
        if (uSpares > 0)
        {
            // Takes over the last spare list to reuse its storage, then drops the emptied slot:
            // with 3 spares, list 2 is moved and the range from 2 to 3 removed.
            rReport.m_asContactPoints = std::move(m_aasSparePoints[uSpares - 1]);
            m_aasSparePoints.RemoveRange(uSpares - 1, uSpares);
        }
        // EnsureIndex takes an index, so 4 contacts ask for index 3. The count is above zero here,
        // which keeps the subtraction from wrapping.
        rReport.m_asContactPoints.EnsureIndex(static_cast<uint32_t>(iCount) - 1);
        for (int32_t i = 0; i < iCount; ++i)
        {
            const dContactGeom& rGeom = aContacts[i].geom;
            sContactPoint& rPoint = rReport.m_asContactPoints[static_cast<uint32_t>(i)];
            rPoint.m_vPosition = P3d(rGeom.pos[0], rGeom.pos[1], rGeom.pos[2]);
            rPoint.m_vNormal = P3d(rGeom.normal[0], rGeom.normal[1], rGeom.normal[2]);
        }
    }
    if ((uFlags & k_REPORT_TRIANGLES) != 0)
    {
        // Only one side supplies triangles; when both are E_PRIMITIVE_NONE, the first object wins.
        if (rPair.m_pObject1->m_ePrimitive == E_PRIMITIVES::E_PRIMITIVE_NONE)
        {
            GetContactTriangles(rReport, ShapeOf(*rPair.m_pObject1, rPair.m_pGeom1));
        }
        else if (rPair.m_pObject2->m_ePrimitive == E_PRIMITIVES::E_PRIMITIVE_NONE)
        {
            GetContactTriangles(rReport, ShapeOf(*rPair.m_pObject2, rPair.m_pGeom2));
        }
    }
    if (!rPair.m_bJoints)
    {
        return;
    }
    dxBody* b1 = rPair.m_pBody1;
    dxBody* b2 = rPair.m_pBody2;
    if (b1 != nullptr && b2 != nullptr && (b1 == b2 || dAreConnectedExcluding(b1, b2)))
    {
        return;
    }
    ContactsToJoints(rPair, aContacts, iCount);
}

// The path for pairs without contact reports. It rejects pairs by their bodies before calling
// dCollide, which spares the exact test for those that could give no joint.
void cEngineODECollision::CollideSilently(sPairContext& rPair)
{
    // This report is written before any exact test, so it says that the pair came near, not that
    // it touches.
    if ((rPair.m_uFlags & k_REPORT_PAIR) != 0)
    {
        AppendReport(rPair.m_uFlags, rPair.m_pObject1->m_iObjID, rPair.m_pObject2->m_iObjID);
    }
    if (!rPair.m_bJoints)
    {
        return;
    }
    dxBody* b1 = rPair.m_pBody1;
    dxBody* b2 = rPair.m_pBody2;
    if (b1 == nullptr && b2 == nullptr)
    {
        return;
    }
    if (b1 == nullptr || b2 == nullptr)
    {
        // A lone body that sleeps against a bodiless geom needs no new contacts.
        if (IsDisabled(b1 != nullptr ? b1 : b2))
        {
            return;
        }
    }
    else if (b1 == b2 || (IsDisabled(b1) && IsDisabled(b2)) || dAreConnectedExcluding(b1, b2))
    {
        return;
    }
    dContact aContacts[sCollisionObjectSettings::k_MAX_CONTACTS];
    const int32_t iCount =
        dCollide(rPair.m_pGeom1, rPair.m_pGeom2,
                 static_cast<int>(LargerMaxContacts(*rPair.m_pObject1, *rPair.m_pObject2)),
                 &aContacts[0].geom, sizeof(dContact));
    // Called even with a count of zero, because the setter lookup must still take place.
    ContactsToJoints(rPair, aContacts, iCount);
}

// The setter of the pair's categories fills each contact's surface; kept contacts become
// contact joints of the step. The lookup comes first, so a pair without a setter is reported
// even when it has no contact.
void cEngineODECollision::ContactsToJoints(sPairContext& rPair, dContact* pContacts, int32_t iCount)
{
    const sCollisionObjectSettings& s1 = rPair.m_pObject1->m_sObjectSettings;
    const sCollisionObjectSettings& s2 = rPair.m_pObject2->m_sObjectSettings;
    uint32_t uMask1 = s1.m_uCategoryBits & s2.m_uCollideBits;
    uint32_t uMask2 = s2.m_uCategoryBits & s1.m_uCollideBits;
    // If no category bit meets the other side's collide bits, all of the object's own categories
    // are used. Categories 0x6 against collide bits 0x2 give 0x2, but against 0x8 they give 0x6.
    // Only the low 24 bits reach the lookup.
    uMask1 = (uMask1 != 0 ? uMask1 : s1.m_uCategoryBits) & 0xFFFFFFu;
    uMask2 = (uMask2 != 0 ? uMask2 : s2.m_uCategoryBits) & 0xFFFFFFu;
    const sContactSetter& rSetter = GetContactSetter(uMask1, uMask2);
    if (iCount <= 0 || rSetter.m_pSetter == nullptr)
    {
        return;
    }
    // With m_bSwap set, the setter receives the second object first. The contact and the bodies
    // passed to AddContactJoint keep the order of the pair, so the normal still fits them.
    const sCollisionObject& rFirst = rSetter.m_bSwap ? *rPair.m_pObject2 : *rPair.m_pObject1;
    const sCollisionObject& rSecond = rSetter.m_bSwap ? *rPair.m_pObject1 : *rPair.m_pObject2;
    for (int32_t i = 0; i < iCount; ++i)
    {
        dContact& rContact = pContacts[i];
        rContact.surface = dSurfaceParameters(); // setters write only what they use
        // A setter that returns false drops this contact alone.
        if (rSetter.m_pSetter(rFirst, rSecond, *this, rContact))
        {
            m_pPhysicEngine->AddContactJoint(rPair.m_pBody1, rPair.m_pBody2, rContact);
        }
    }
}

sCollisionReport& cEngineODECollision::AppendReport(uint32_t uFlags, uint32_t uID1, uint32_t uID2)
{
    // Built in place: a report owns its two lists.
    const uint32_t uIndex = m_asCollisionReports.GetSize();
    // Asking for the index equal to the size grows the array by one: with 5 reports, index 5 makes
    // the sixth.
    m_asCollisionReports.EnsureIndex(uIndex);
    sCollisionReport& rReport = m_asCollisionReports[uIndex];
    rReport.m_uFlags = uFlags;
    rReport.m_uFirstObjectID = uID1;
    rReport.m_uSecondObjectID = uID2;
    // Stays 0 unless GetContactTriangles finds a mesh and enters its id.
    rReport.m_uMeshObjectID = 0;
    return rReport;
}

// Prefers the object's inner geom to the one the callback saw, since GetContactTriangles needs the
// geom that is itself a triangle mesh.
dxGeom* cEngineODECollision::ShapeOf(const sCollisionObject& rObject, dxGeom* pGeom)
{
    return rObject.m_pInnerGeom != nullptr ? rObject.m_pInnerGeom : pGeom;
}

// Copies the triangles touched in the last dCollide call into the report, in world space. It must
// run before another collision of the same mesh replaces its touched list.
void cEngineODECollision::GetContactTriangles(sCollisionReport& rReport, dxGeom* pMeshGeom)
{
    if (dGeomGetClass(pMeshGeom) != dTriMeshClass)
    {
        LC_ASSERT(dGeomGetClass(pMeshGeom) == dTriMeshClass,
                  "dGeomGetClass(iGeom) == dTriMeshClass");
        return;
    }
    const uint32_t uID = IdOf(pMeshGeom);
    // Set before the exits below, so the report names the mesh even when no triangles follow.
    rReport.m_uMeshObjectID = uID;
    const sCollisionObject& rObject = m_asCollisionObjects[uID];
    uint32_t uPart = 0;
    // Finds which part of the object was hit, as geoms and meshes share their index. With 3 geoms
    // it checks 2 and 1; index 0 is the default and is not compared.
    for (uint32_t i = rObject.m_aGeomID.GetSize(); i-- > 1;)
    {
        if (rObject.m_aGeomID.GetData()[i] == pMeshGeom)
        {
            uPart = i;
            break;
        }
    }
    const dArray<int32_t>& rTouched = static_cast<dxTriMesh*>(pMeshGeom)->TouchedTriangles;
    const int32_t iCount = rTouched.getSize();
    if (iCount <= 0 || uPart >= rObject.m_apMeshes.GetSize())
    {
        return;
    }
    const sCollisionMesh& rMesh = *rObject.m_apMeshes[uPart];
    lgMatrix mWorld;
    GetObjectMatrix(uID, mWorld);
    // New triangles go behind those already in the report.
    const uint32_t uFirst = rReport.m_asTriangles.GetSize();
    rReport.m_asTriangles.EnsureIndex(uFirst + static_cast<uint32_t>(iCount) - 1);
    for (int32_t i = 0; i < iCount; ++i)
    {
        const uint32_t t = static_cast<uint32_t>(rTouched[i]);
        sContactTriangle& rOut = rReport.m_asTriangles[uFirst + static_cast<uint32_t>(i)];
        for (uint32_t k = 0; k < 3; ++k)
        {
            // Three consecutive indices make up a triangle: t = 5 reads entries 15, 16 and 17,
            // each picking one position.
            rOut.m_avVertices[k] =
                mWorld.TransformCoord(rMesh.m_aPositions[rMesh.m_aTriangles[3 * t + k]]);
        }
        // There is one normal per triangle, indexed by t directly. As a direction it must not be
        // shifted by the object's position, hence TransformNormal.
        rOut.m_vNormal = mWorld.TransformNormal(rMesh.m_aNormals[t]);
    }
}
