#pragma once
#include <cstdint>

#include "globals.h"           // E_PRIMITIVES, E_COLLISION_TYPES
#include "lcarray.h"           // lcArray, held by value
#include "lgobjectmain.h"      // sTriangleList, the mesh part record
#include "scollisionrecords.h" // settings and report records, held by value

class cEngines;
class cEngineODEPhysics;
class cEngineGraph;
class lgMatrix;
class lgObject;
struct dxGeom;
struct dxSpace;
struct dxBody;
struct dContact;
struct sBillboardDatas;
struct sLensFlareDatas;
struct sTriangleList;

// One part of a mesh object: vertices, triangles and per-triangle normals that the mesh's graph
// object fills; the library's mesh geom reads them in place while it lives.
using sCollisionMesh = sTriangleList;

// One collision object, by object id; a zero record is a free slot.
struct sCollisionObject
{
    uint32_t m_iObjID = 0;
    // Beside the id and the geoms, so that the look-ups of a step read one cache line.
    E_PRIMITIVES m_ePrimitive;
    lcArray<dxGeom*> m_aGeomID;     // owned; one per primitive, one per mesh part, none for dummies
    dxGeom* m_pInnerGeom = nullptr; // owned; the primitive wrapped by the transform in m_aGeomID
    lgMatrix* m_pFrame = nullptr;   // owned; world matrix of a DUMMY
    sCollisionObjectSettings m_sObjectSettings;
    P3d m_fSphereCenter; // bounds, in the object's own frame
    float m_fSphereRadius = 0.0f;
    P3d m_fBoxCenter;
    P3d m_fBoxLengths;
    lcArray<sCollisionMesh*> m_apMeshes; // owned; mesh parts while the geoms live
    bool m_bGraphObject = false;         // a graph object is filed under the id
};

// One user space, by space id; a zero record is a free slot.
struct sCollisionSpace
{
    uint32_t m_iObjID = 0;
    dxSpace* m_pSpace = nullptr; // owned
    bool m_bInternalCollide = false;
    bool m_bStatic = false;
};

class cEngineODECollision;
// Fills a contact's surface; false drops the contact. The first record is the setter's row.
typedef bool (*tContactSetter)(const sCollisionObject& rFirst, const sCollisionObject& rSecond,
                               cEngineODECollision& rEngine, dContact& rContact);

struct sContactSetter
{
    tContactSetter m_pSetter = nullptr;
    bool m_bSwap = false; // call with the two records exchanged
};

// The game's collision engine over the physics library: every collision object and space of the
// world behind object ids (shared with the graph and physic objects of the same world object),
// the collision pass that reports touching pairs and makes the step's contact joints, and the
// contact setters that give each pair of categories its friction and bounce. Owned by the
// engines facade for one run; main thread only. Ids must exist where an operation asks for one.
class cEngineODECollision
{
public:
    static constexpr uint32_t k_CATEGORIES = 32;

    cEngineODECollision();          // fills the contact-setter table
    virtual ~cEngineODECollision(); // reports "close before destroy" while initialised
    cEngineODECollision(const cEngineODECollision&) = delete;
    cEngineODECollision& operator=(const cEngineODECollision&) = delete;

    // Borrowed pointers that outlive this engine; the graph engine may be null (no meshes).
    void Init(cEngines* pEngines, cEngineODEPhysics* pPhysicEngine, cEngineGraph* pGraphEngine);
    void Close(); // reports objects and user spaces still present; destroys the main spaces

    // ---- Spaces.
    void SetMainSpaceSettings(const sCollisionSpaceSettings& sSpaceSettings);
    void CreateSpace(uint32_t& rSpaceID, const sCollisionSpaceSettings& sSpaceSettings,
                     uint32_t uParentSpaceID);
    void DestroySpace(uint32_t uSpaceID); // its geoms stay in no space
    void AddObjectToSpace(uint32_t uObjectID, uint32_t uSpaceID);
    void RemoveObjectFromSpace(uint32_t uObjectID, uint32_t uSpaceID); // geoms left in no space
    void Stabilise();

    // ---- The collision pass: once per simulation step, before the physics step.
    void ComputeCollisions();
    // The reports of the last pass, valid until the next; read in place by index.
    const lcArray<sCollisionReport>& GetCollisionReports() const { return m_asCollisionReports; }
    lcArray<sCollisionReport>& GetCollisionReports() { return m_asCollisionReports; }

    // ---- Object creation (the id comes from the facade's object ids).
    void CreateDummy(uint32_t uObjectID);
    void CreateDummyWithObject(uint32_t uObjectID);
    void CreateDummyWithNamedObject(uint32_t uObjectID, const char* pObjectPath);
    void CreateDummyWithNamedObject(uint32_t uObjectID, const sLensFlareDatas& rLensFlare);
    // The billboard's own quad (its picture and lengths, shared by billboards of one look),
    // turned to each view's camera, with a collision object without geometry.
    void CreateDummyWithBillboard(uint32_t uObjectID, const sBillboardDatas& rBillboard);
    void CreatePlane(uint32_t uObjectID, const sCollisionObjectSettings& sObjectSettings);
    void CreateBox(uint32_t uObjectID, const sCollisionObjectSettings& sObjectSettings,
                   const P3d& fSideLengths);
    void CreateSphere(uint32_t uObjectID, const sCollisionObjectSettings& sObjectSettings,
                      float fRadius);
    void CreateCylinder(uint32_t uObjectID, const sCollisionObjectSettings& sObjectSettings,
                        float fRadius, float fLength);
    void CreateCapsule(uint32_t uObjectID, const sCollisionObjectSettings& sObjectSettings,
                       float fRadius, float fLength);
    // Along the object's local z from its origin.
    void CreateRay(uint32_t uObjectID, const sCollisionObjectSettings& sObjectSettings,
                   float fLength, bool bClosestHit, bool bFirstContact, bool bBackFaceCull);
    // Triangle meshes of the named object of a model file; a model that cannot be made or has
    // no triangles falls back once to "geometry/cube.ldo", then to an object without geometry.
    void CreateMesh(uint32_t uObjectID, const sCollisionObjectSettings& sObjectSettings,
                    const char* pObjFileName, const char* pObjectName, bool bShow);
    // The common tail of the creators; pGeom (owned from now on) may be null.
    void RegisterObject(uint32_t uObjectID, dxGeom* pGeom,
                        const sCollisionObjectSettings& sObjectSettings, E_PRIMITIVES ePrimitive);
    void RegisterObjectGeoms(uint32_t uObjectID, const lcArray<dxGeom*>& aGeomID,
                             const sCollisionObjectSettings& sObjectSettings,
                             E_PRIMITIVES ePrimitive);

    // ---- Object changes.
    void DestroyObject(uint32_t uObjectID); // also zeroes the id in the current reports
    void SetObjectSettings(uint32_t uObjectID, const sCollisionObjectSettings& sObjectSettings);
    void SetStatic(uint32_t uObjectID, bool bStatic);
    void EnableObject(uint32_t uObjectID, bool bEnable); // false zeroes the id in the reports
    void SetBoxSize(uint32_t uObjectID, const P3d& fSideLengths);
    void SetCapsuleSize(uint32_t uObjectID, float fLength, float fRadius);
    void SetRayLength(uint32_t uObjectID, float fLength);
    void SetBoxMeshMode(uint32_t uObjectID);
    // Attaches the object's one geom to the body; not direct: through a geometry transform, so
    // that the body's centre may lie away from the object's origin.
    void BindToBody(uint32_t uObjectID, dxBody* pBody, bool bDirect);
    void SetObjectMatrix(uint32_t uObjectID, const lgMatrix& mMatrix);
    // An existing object that SetObjectMatrix leaves as it is: no geom and no dummy's frame
    // (a mesh only drawn). False for a missing id, which SetObjectMatrix reports.
    bool IgnoresMatrix(uint32_t uObjectID) const
    {
        if (!HasObject(uObjectID))
        {
            return false;
        }
        const sCollisionObject& r = m_asCollisionObjects.GetData()[uObjectID];
        return r.m_ePrimitive != E_PRIMITIVES::E_PRIMITIVE_DUMMY && r.m_aGeomID.GetSize() == 0;
    }

    // Whether placing the object again on the matrix it was last placed on changes nothing:
    // none of its geoms shares a body with another geom. True for id 0 (no object).
    bool IsPlacedAlone(uint32_t uObjectID) const;

    // ---- Queries.
    // Asked for every atom placed each step: inline, a missing id reported out of line.
    E_PRIMITIVES GetObjectType(uint32_t uObjectID) const
    {
        return HasObject(uObjectID) ? m_asCollisionObjects.GetData()[uObjectID].m_ePrimitive
                                    : MissingObjectType(uObjectID);
    }
    // In place; the settings of the free record 0 for an id without object.
    const sCollisionObjectSettings& GetCollisionObjectSettings(uint32_t uObjectID) const;
    bool IsObjectEnabled(uint32_t uObjectID) const;
    float GetRayLength(uint32_t uObjectID) const; // 0 for an object that is no ray
    void GetObjectMatrix(uint32_t uObjectID, lgMatrix& rMatrix) const;
    // The position GetObjectMatrix gives, without building the rotation of a plain geom.
    P3d GetObjectPosition(uint32_t uObjectID) const;
    // Centre and radius in the object's own frame; refused for dummies.
    void GetBoundingSphere(uint32_t uObjectID, P3d& rCenter, float& rRadius) const;
    void GetBoundingBox(uint32_t uObjectID, P3d& rCenter, P3d& rLengths) const;
    // Whether the geom lies in the space, below it, before a main space or no space.
    bool _ContainsGeom(dxSpace* pSpace, dxGeom* pGeom) const;
    bool HasObject(uint32_t uObjectID) const
    {
        return uObjectID != 0 && uObjectID < m_asCollisionObjects.GetSize() &&
               m_asCollisionObjects.GetData()[uObjectID].m_iObjID != 0;
    }
    // The record in place (the setters' view of an object); the id must exist.
    const sCollisionObject& GetCollisionRecord(uint32_t uObjectID) const
    {
        return m_asCollisionObjects[uObjectID];
    }
    uint32_t GetObjectCount() const { return m_asCollisionObjects.GetSize(); }

    // ---- Contact setters. A setter receives the object of its table row first.
    // The entry of two setter masks; an empty entry is reported.
    const sContactSetter& GetContactSetter(uint32_t uMask1, uint32_t uMask2) const;
    static bool ContactSetterPlain(const sCollisionObject& rFirst, const sCollisionObject& rSecond,
                                   cEngineODECollision& rEngine, dContact& rContact);
    static bool ContactSetterBodyGround(const sCollisionObject& rBody,
                                        const sCollisionObject& rGround,
                                        cEngineODECollision& rEngine, dContact& rContact);
    static bool ContactSetterCarBodyGround(const sCollisionObject& rCarBody,
                                           const sCollisionObject& rGround,
                                           cEngineODECollision& rEngine, dContact& rContact);
    static bool ContactSetterBodyBody(const sCollisionObject& rBody1,
                                      const sCollisionObject& rBody2, cEngineODECollision& rEngine,
                                      dContact& rContact);
    static bool ContactSetterGroundBodyGround(const sCollisionObject& rGroundBody,
                                              const sCollisionObject& rGround,
                                              cEngineODECollision& rEngine, dContact& rContact);
    static bool ContactSetterWheel(const sCollisionObject& rWheel, const sCollisionObject& rGround,
                                   cEngineODECollision& rEngine, dContact& rContact);
    static uint32_t CategoryNumber(uint32_t uMask); // OR of the numbers of the set bits
    cEngineODEPhysics* GetPhysicEngine() const { return m_pPhysicEngine; }

    // ---- The library's conversions (row-vector lgMatrix, column-vector 3x4 rotation).
    static void DPoseToLgMatrix(const float* pPosition, const float* pRotation, lgMatrix& rOut);
    static void LgMatrixToDRotation(const lgMatrix& mMatrix, float* pRotation);

    // The near callback of every space collision of the pass (data: this engine).
    static void NearCallback(void* pData, dxGeom* pGeom1, dxGeom* pGeom2);

private:
    struct sPairContext;

    static uint32_t IdOf(const dxGeom* pGeom);
    static void SetCollisionId(dxGeom* pGeom, uint32_t uID);
    static void SetGeomEnabled(dxGeom* pGeom, bool bEnable);
    static dxGeom* ShapeGeom(const sCollisionObject& rObject); // the primitive itself
    static dxGeom* ShapeOf(const sCollisionObject& rObject, dxGeom* pGeom);
    static void FreeMeshes(lcArray<sCollisionMesh*>& rMeshes);
    static void CopyGraphBounds(sCollisionObject& rObject, const lgObject& rGraph);

    void InitContactSetters();
    void RegisterContactSetter(uint32_t uRow, uint32_t uColumn, tContactSetter pSetter);
    bool FindObject(uint32_t uObjectID, const char* pMessage) const;
    E_PRIMITIVES MissingObjectType(uint32_t uObjectID) const; // reported; E_PRIMITIVE_MAX
    bool FindSpace(uint32_t uSpaceID, const char* pMessage) const;
    sCollisionObject* FindShape(uint32_t uObjectID, int32_t ePrimitive, const char* pMessage);
    const sCollisionObject* FindBounded(uint32_t uObjectID, const char* pMessage) const;
    bool CheckPrimitiveCreation(uint32_t uObjectID, const sCollisionObjectSettings& s) const;
    dxSpace* MainSpaceOf(bool bStatic) const { return bStatic ? m_pStaticSpace : m_pMotionSpace; }
    void CreateMainSpaces(const sCollisionSpaceSettings& s);
    dxSpace* CreateLibrarySpace(const sCollisionSpaceSettings& s, dxSpace* pParent,
                                bool bMotionTree);
    void DestroyMainSpaces();
    void FreeReports();
    void RecycleReports();
    void ForgetReportsOf(uint32_t uObjectID);
    void AttachIdCell(dxGeom* pGeom, uint32_t uObjectID, const sCollisionObjectSettings& s);
    void RegisterGraphDummy(uint32_t uObjectID, lgObject* pObject);
    bool BuildMeshObject(uint32_t uObjectID, const sCollisionObjectSettings& s,
                         const char* pFileName, const char* pObjectName, bool bShow);
    bool FillMeshGeoms(uint32_t uObjectID, const sCollisionObjectSettings& s, lgObject* pObject);
    void SetWrappedMatrix(uint32_t uObjectID, sCollisionObject& rObject, const lgMatrix& mMatrix);
    void ListInternalSpaces();
    void StoreMeshTransforms();

    // The pass, step by step.
    void SpaceNearCallback(dxGeom* pSpace, dxGeom* pOther);
    void CollideGeoms(dxGeom* pGeom1, dxGeom* pGeom2);
    void CollideReporting(sPairContext& rPair);
    void CollideSilently(sPairContext& rPair);
    sCollisionReport& AppendReport(uint32_t uFlags, uint32_t uID1, uint32_t uID2);
    void GetContactTriangles(sCollisionReport& rReport, dxGeom* pMeshGeom);
    void ContactsToJoints(sPairContext& rPair, dContact* pContacts, int32_t iCount);

    bool m_bInit = false;
    cEngines* m_pEngines = nullptr;               // borrowed
    cEngineODEPhysics* m_pPhysicEngine = nullptr; // borrowed
    cEngineGraph* m_pGraphEngine = nullptr;       // borrowed
    dxSpace* m_pMotionSpace = nullptr;            // owned
    bool m_bTreeSpaces = false; // stable groups exist in tree spaces only
    dxSpace* m_pStaticSpace = nullptr;            // owned
    lcArray<sCollisionSpace> m_asCollisionSpaces;
    // Ids of the user spaces that collide within themselves, descending: the pass's order. Listed
    // again after a space is made or destroyed, instead of walking the id-indexed table each step.
    lcArray<uint32_t> m_auInternalSpaces;
    bool m_bInternalSpacesStale = true;
    lcArray<sCollisionObject> m_asCollisionObjects;
    // Ids of the objects that held mesh parts when last listed, ascending: the pass stores
    // their transforms without walking every object. Listed again after a mesh is built.
    lcArray<uint32_t> m_auMeshObjects;
    bool m_bMeshObjectsStale = true;
    lcArray<sCollisionReport> m_asCollisionReports;
    // Emptied point lists of earlier passes, blocks kept: a pass takes them back instead of
    // allocating a block per reported pair every step.
    lcArray<lcArray<sContactPoint>> m_aasSparePoints;
    sContactSetter m_asContactSetters[k_CATEGORIES][k_CATEGORIES];
};
