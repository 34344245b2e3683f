/*
 * Builds triangle mesh geoms on top of Opcode and gives the mesh colliders their common helpers.
 * Creation checks the caller's arrays, builds a tree and a local box from them, wraps the result
 * in a geom and registers the mesh collider functions. Later, computeAABB turns the local box into
 * a world box, while fetchTriangle and makeMeshMatrix supply world corners and Opcode poses. The
 * Opcode colliders and default caches are static, so all meshes share them and one query's results
 * can be overwritten by the next.
 */
#include "collision_trimesh.h"

#include <cmath>
#include <cstring>
#include <new>

#include "lcglobals.h"
#include "memory.h"
#include "odemath.h"

Opcode::SphereCollider dxTriMesh::sphereCollider;
Opcode::OBBCollider dxTriMesh::obbCollider;
Opcode::RayCollider dxTriMesh::rayCollider;
Opcode::AABBTreeCollider dxTriMesh::treeCollider;
Opcode::SphereCache dxTriMesh::defaultSphereCache;
Opcode::OBBCache dxTriMesh::defaultBoxCache;
Opcode::CollisionFaces dxTriMesh::rayFaces;
Opcode::BVTCache dxTriMesh::treeCache;

namespace
{
// The first triangle naming a vertex outside the array, or -1.
int findBadIndex(const int* Indices, int TriCount, int VertexCount)
{
    // The result is a position in Indices, not a triangle number: 7 means triangle 7 / 3 = 2,
    // corner 7 % 3 = 1.
    for (int i = 0; i < TriCount * 3; i++)
        if (Indices[i] < 0 || Indices[i] >= VertexCount)
            return i;
    return -1;
}

// First vertex coordinate of a triangle that is not a finite number, or -1. NaN or infinite
// corners would poison the tree's boxes and every contact made on them.
int findBadVertex(const dReal* Vertices, const int* Indices, int TriCount)
{
    // Reaches Vertices through Indices, so findBadIndex must have passed first.
    for (int i = 0; i < TriCount * 3; i++)
        for (int a = 0; a < 3; a++)
            if (!std::isfinite(Vertices[Indices[i] * 3 + a]))
                return i;
    return -1;
}

void assertBuilt(bool res)
{
    static bool s_bSite = true;
    if (!res && s_bSite)
        lcReportAssert(&s_bSite, "libs/libode/src/collision_trimesh", 77, "res");
}
} // namespace

bool dxTriMeshData::Build(const dReal* Vertices, int VertexCount, const int* Indices,
                          int IndexCount, const dReal* NormalsIn)
{
    // Leftover indices are dropped: 10 indices give 3 triangles.
    const int triCount = IndexCount / 3;
    Normals = NormalsIn;
    // Zeroed before the checks, so a refused mesh still has a defined box, a single point at its
    // origin.
    for (int i = 0; i < 3; i++)
    {
        AABBCenter[i] = 0;
        AABBExtents[i] = 0;
    }
    AABBCenter[3] = AABBExtents[3] = 0;
    last_trans.Identity();

    // Indices come from asset files: one out of range would read foreign memory in every
    // later query, so the mesh is refused whole.
    if (Indices && Vertices && VertexCount > 0)
    {
        const int bad = findBadIndex(Indices, triCount, VertexCount);
        if (bad >= 0)
        {
            LC_ERROR("Triangle mesh: index %d of triangle %d names vertex %d of %d", bad % 3,
                     bad / 3, Indices[bad], VertexCount);
            return false;
        }
        const int nonFinite = findBadVertex(Vertices, Indices, triCount);
        if (nonFinite >= 0)
        {
            LC_ERROR("Triangle mesh: triangle %d uses vertex %d, which is not a finite point",
                     nonFinite / 3, Indices[nonFinite]);
            return false;
        }
    }

    // Clamped before the cast, since a negative count would become a huge unsigned one.
    Mesh.SetNbTriangles(triCount > 0 ? Opcode::udword(triCount) : 0);
    Mesh.SetNbVertices(VertexCount > 0 ? Opcode::udword(VertexCount) : 0);
    // The interface keeps pointers, not copies, and fetchTriangle reads through them later, so the
    // caller's arrays must outlive the mesh.
    if (Indices && Vertices)
        Mesh.SetPointers(reinterpret_cast<const Opcode::IndexedTriangle*>(Indices), Vertices);
    // Strides are in bytes: three 4-byte indices per triangle and three 4-byte floats per vertex,
    // tightly packed.
    Mesh.SetStrides(12, 12);
    Mesh.mSingle = true;

    Opcode::ModelCreate create;
    create.mIMesh = &Mesh;
    // One triangle per leaf gives the complete tree that mNoLeaf needs to fold leaves into their
    // parents.
    create.mSettings.mLimit = 1;
    create.mSettings.mRules =
        Opcode::SPLIT_SPLATTER_POINTS | Opcode::SPLIT_BEST_AXIS | Opcode::SPLIT_GEOM_CENTER;
    create.mNoLeaf = true;
    create.mQuantized = false;
    create.mKeepOriginal = false;
    assertBuilt(BVTree.Build(create));

    // Starts inverted so that the first finite coordinate replaces both bounds; an axis without
    // one keeps min above max.
    dReal max[3] = {-dInfinity, -dInfinity, -dInfinity};
    dReal min[3] = {dInfinity, dInfinity, dInfinity};
    for (int v = 0; Vertices && v < VertexCount; v++)
    {
        for (int a = 0; a < 3; a++)
        {
            const dReal x = Vertices[v * 3 + a];
            if (!std::isfinite(x))
                continue; // unused by any triangle (checked above)
            if (x > max[a])
                max[a] = x;
            if (x < min[a])
                min[a] = x;
        }
    }
    if (Vertices && VertexCount > 0)
    {
        // Stops at the first axis that had no finite coordinate, leaving it and those after it at
        // zero. With min -1 and max 3 the centre is 1 and the half extent 2.
        for (int a = 0; a < 3 && min[a] <= max[a]; a++)
        {
            AABBCenter[a] = (min[a] + max[a]) * 0.5f;
            AABBExtents[a] = max[a] - AABBCenter[a];
        }
    }
    return true;
}

dxTriMesh::dxTriMesh(dSpaceID space, dxTriMeshData* data) : dxGeom(space, 1)
{
    type = dTriMeshClass;
    Data = data;
}

dxTriMesh::~dxTriMesh()
{
    // The geom owns its data, so two geoms must not share one. The block came from dAlloc with
    // placement new, hence the explicit destructor call and dFree instead of delete.
    if (Data)
    {
        Data->~dxTriMeshData();
        dFree(Data, sizeof(dxTriMeshData));
        Data = nullptr;
    }
    CapsuleTCCache.freeAll(1);
    BoxTCCache.freeAll(1);
    SphereTCCache.freeAll(1);
}

void dxTriMesh::computeAABB()
{
    const dReal* c = Data->AABBCenter;
    const dReal* e = Data->AABBExtents;
    dVector3 center;
    // The local centre is seldom the mesh origin, so it has to be rotated before the position is
    // added.
    dMultiply0_331(center, R, c);
    for (int i = 0; i < 3; i++)
    {
        center[i] += pos[i];
        // Absolute values give the half width of the rotated box along each world axis. A quarter
        // turn about z takes half extents (2, 1, 0) to (1, 2, 0).
        const dReal ext = dFabs(R[i * 4 + 0] * e[0]) + dFabs(R[i * 4 + 1] * e[1]) +
                          dFabs(R[i * 4 + 2] * e[2]);
        aabb[i * 2] = center[i] - ext;
        aabb[i * 2 + 1] = center[i] + ext;
    }
}

void makeMeshMatrix(const dReal* p, const dReal* R, Opcode::Matrix4x4& M)
{
    for (int r = 0; r < 3; r++)
    {
        // Transposes: R is row-major with four reals per row, while Opcode multiplies row vectors
        // and keeps the translation in row 3. R[1], row 0 column 1, lands in m[1][0].
        for (int c = 0; c < 3; c++)
            M.m[r][c] = R[4 * c + r];
        M.m[r][3] = 0;
    }
    M.m[3][0] = p[0];
    M.m[3][1] = p[1];
    M.m[3][2] = p[2];
    M.m[3][3] = 1;
}

void fetchTriangle(dxTriMesh* mesh, int index, const dReal* p, const dReal* R, dVector3 out[3])
{
    const Opcode::MeshInterface& m = mesh->Data->Mesh;
    // index isn't range checked here; it must be below the mesh's triangle count. mTriStride
    // counts bytes, hence the char pointer.
    const int* tri = reinterpret_cast<const int*>(reinterpret_cast<const char*>(m.mTris) +
                                                  static_cast<size_t>(index) * m.mTriStride);
    for (int k = 0; k < 3; k++)
    {
        const dReal* v = reinterpret_cast<const dReal*>(reinterpret_cast<const char*>(m.mVerts) +
                                                        static_cast<size_t>(tri[k]) *
                                                            m.mVertexStride);
        // Rotates, then translates, so the corners come out in the frame that p and R map to.
        dMultiply0_331(out[k], R, v);
        out[k][0] += p[0];
        out[k][1] += p[1];
        out[k][2] += p[2];
        out[k][3] = 0;
    }
}

void dGeomTriMeshStoreTransform(dGeomID g)
{
    // Null and geoms of other classes are ignored.
    if (g && g->type == dTriMeshClass)
    {
        dxTriMesh* mesh = static_cast<dxTriMesh*>(g);
        makeMeshMatrix(mesh->pos, mesh->R, mesh->Data->last_trans);
    }
}

void dTriMeshRecordTouched(dxTriMesh* mesh, int count, const Opcode::udword* triangles)
{
    // Replaces the previous record; a count of 0 leaves it empty.
    mesh->TouchedTriangles.setSize(count);
    for (int i = 0; i < count; i++)
        mesh->TouchedTriangles[i] = static_cast<int32_t>(triangles[i]);
}

void dInitTriMeshColliders()
{
    setCollider(dTriMeshClass, dSphereClass, &dCollideSphereTrimesh);
    setCollider(dTriMeshClass, dRayClass, &dCollideRayTrimesh);
    setCollider(dTriMeshClass, dBoxClass, &dCollideBoxTrimesh);
    setCollider(dTriMeshClass, dCCylinderClass, &dCollideCCylinderTrimesh);
    setCollider(dCylinderClass, dTriMeshClass, &dCollideCylinderTrimesh);
    setCollider(dTriMeshClass, dTriMeshClass, &dCollideTrimeshTrimesh);
}

void dCloseTriMeshColliders()
{
    // These statics outlive every mesh, so their storage is released here by hand.
    dxTriMesh::defaultSphereCache.TouchedPrimitives.Empty();
    dxTriMesh::defaultBoxCache.TouchedPrimitives.Empty();
    dxTriMesh::rayFaces.Empty();
    dxTriMesh::treeCollider.ReleasePairs();
    // Drops the model pointers so the cache doesn't keep naming trees of destroyed meshes.
    dxTriMesh::treeCache.Model0 = nullptr;
    dxTriMesh::treeCache.Model1 = nullptr;
}

dGeomID dCreateTriMeshFromArrays(dSpaceID space, const dReal* Vertices, int VertexCount,
                                 const int* Indices, int IndexCount, const dReal* Normals)
{
    void* block = dAlloc(sizeof(dxTriMeshData));
    dxTriMeshData* data = new (block) dxTriMeshData();
    data->Build(Vertices, VertexCount, Indices, IndexCount, Normals);

    dxTriMesh* mesh = new dxTriMesh(space, data);
    // Runs on every creation, registering the same functions for the same class pairs again.
    dInitTriMeshColliders();
    // Replaces the identity set by Build, so the stored pose starts at the geom's own placement.
    makeMeshMatrix(mesh->pos, mesh->R, data->last_trans);

    // Set on the shared collider, so this holds for every mesh: report all touching pairs, not
    // just the first, and start each query afresh.
    dxTriMesh::treeCollider.SetFirstContact(false);
    dxTriMesh::treeCollider.SetTemporalCoherence(false);
    dxTriMesh::treeCollider.SetFullBoxBoxTest(true);
    dxTriMesh::treeCollider.SetFullPrimBoxTest(true);
    // Ray hits are collected in the shared rayFaces.
    dxTriMesh::rayCollider.SetDestination(&dxTriMesh::rayFaces);
    return mesh;
}
