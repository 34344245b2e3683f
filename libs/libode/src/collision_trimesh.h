#pragma once
// The triangle-mesh geom (class dTriMeshClass): the caller's vertex and index arrays, the box
// tree built over them once, and the program-wide tree queries every mesh collider shares.
// The caller's arrays are used in place and must outlive the geom. Queries are not
// reentrant: one shared collider per kind of tree query, whose result lists hold until the
// next query of that kind.
#include "array.h"
#include "collision_kernel.h"
#include "opc_aabbtreecollider.h"
#include "opc_collisionfaces.h"
#include "opc_matrix4x4.h"
#include "opc_meshinterface.h"
#include "opc_model.h"
#include "opc_obbcollider.h"
#include "opc_raycollider.h"
#include "opc_spherecollider.h"

typedef int dTriCallback(dGeomID TriMesh, dGeomID RefObject, int TriangleIndex);
typedef void dTriArrayCallback(dGeomID TriMesh, dGeomID RefObject, const int* TriIndices,
                               int TriCount);
typedef int dTriRayCallback(dGeomID TriMesh, dGeomID Ray, int TriangleIndex, dReal u, dReal v);

// Mesh data: owned by its geom, built once, never changed afterwards.
struct dxTriMeshData
{
    Opcode::Model BVTree;          // tree over Mesh; empty when the arrays were refused
    Opcode::MeshInterface Mesh;    // points into the caller's arrays
    dVector3 AABBCenter;           // box of all vertices, model space
    dVector3 AABBExtents;
    const dReal* Normals = nullptr;   // caller's per-triangle normals (may be null), borrowed
    Opcode::Matrix4x4 last_trans;     // mesh transform at the previous step (mesh-mesh motion)

    // Vertices are float triples, indices int32 triples. False (reported) when an index
    // names no vertex: the mesh then has no triangles and touches nothing.
    bool Build(const dReal* Vertices, int VertexCount, const int* Indices, int IndexCount,
               const dReal* Normals);
};

struct dxTriMesh : public dxGeom
{
    dTriCallback* Callback = nullptr;           // always null in this system
    dTriArrayCallback* ArrayCallback = nullptr; // always null
    dTriRayCallback* RayCallback = nullptr;     // always null
    dxTriMeshData* Data = nullptr;              // owned
    dArray<int32_t> TouchedTriangles;           // last query made with CONTACT_TOUCHED_TRIANGLES
    dArrayBase SphereTCCache;                   // per-partner caches: always empty here
    dArrayBase BoxTCCache;
    dArrayBase CapsuleTCCache;
    bool doSphereTC = false;
    bool doBoxTC = false;
    bool doCapsuleTC = false;

    dxTriMesh(dSpaceID space, dxTriMeshData* data);
    ~dxTriMesh() override;
    void computeAABB() override;

    // Program-wide tree queries and their result storage; dCloseTriMeshColliders gives the
    // storage back before the memory manager goes.
    static Opcode::SphereCollider sphereCollider;
    static Opcode::OBBCollider obbCollider;
    static Opcode::RayCollider rayCollider;
    static Opcode::AABBTreeCollider treeCollider;
    static Opcode::SphereCache defaultSphereCache;
    static Opcode::OBBCache defaultBoxCache;
    static Opcode::CollisionFaces rayFaces;
    static Opcode::BVTCache treeCache; // the mesh-mesh collider's query record
};

// Builds the data and the geom in one call (space may be null). Vertices: VertexCount float
// triples; Indices: IndexCount int32 values, three per triangle (a trailing one or two are
// ignored). Normals: one float triple per triangle, or null; stored, not copied.
dGeomID dCreateTriMeshFromArrays(dSpaceID space, const dReal* Vertices, int VertexCount,
                                 const int* Indices, int IndexCount, const dReal* Normals);

// Triangle `index` moved by rotation R and position p.
void fetchTriangle(dxTriMesh* mesh, int index, const dReal* p, const dReal* R, dVector3 out[3]);
// The transform p, R in the tree library's row-vector form: q M = R q + p.
void makeMeshMatrix(const dReal* p, const dReal* R, Opcode::Matrix4x4& M);

// The mesh's current transform becomes its previous one; the collision engine calls it for
// every mesh geom after each collision pass, so that mesh-mesh motion spans one step.
void dGeomTriMeshStoreTransform(dGeomID g);

// Enters the mesh colliders into the collider table (empty entries only); every mesh creation
// calls it after the geom constructor has filled the table.
void dInitTriMeshColliders();
// Frees the shared result lists (default caches, face list, pair list) and forgets the shared
// query record's models. Called when the physics world closes.
void dCloseTriMeshColliders();

dColliderFn dCollideSphereTrimesh;    // (mesh, sphere)
dColliderFn dCollideRayTrimesh;       // (mesh, ray)
dColliderFn dCollideBoxTrimesh;       // (mesh, box)
dColliderFn dCollideCCylinderTrimesh; // (mesh, capsule)
dColliderFn dCollideCylinderTrimesh;  // (cylinder, mesh)
dColliderFn dCollideTrimeshTrimesh;   // (mesh, mesh)

// Shared by the mesh colliders: the flags word's contact limit as written (0 stays 0).
inline int dTriMeshLimit(int flags) { return flags & static_cast<int>(NUMC_MASK); }
// Copies the last volume query's list into the mesh's TouchedTriangles.
void dTriMeshRecordTouched(dxTriMesh* mesh, int count, const Opcode::udword* triangles);
