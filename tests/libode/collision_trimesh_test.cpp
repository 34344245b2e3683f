/*
 * Tests triangle meshes against spheres, boxes, capsules, cylinders, rays and other meshes, and
 * then inside short simulations. The fixture owns the core services and the kept geoms, and its
 * TearDown releases geoms, shared mesh lists and the collision kernel in that order. Most tests
 * build a mesh, pose a second geom, run the pair through sCollision and compare the count, normals
 * and depths with values that follow from the pose. Mesh against mesh also depends on the
 * transform stored before the last move, so those tests pose, store and pose again. The track
 * tests feed contacts into a temporary joint group and step a world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "collision_trimesh.h"
#include "collisiontest.h"
#include "joint.h"
#include "objects.h"
#include "step.h"
#include "world.h"
#include "lcglobals.h"

namespace
{
// A 20 x 20 floor at y = 0 made of two triangles whose fronts face up, split along x + z = 0.
const dReal k_FLOOR_VERTS[] = {-10, 0, -10, -10, 0, 10, 10, 0, 10, 10, 0, -10};
// Both triangles wind so that the cross product of their first two edges points to +y. For 0, 1, 3
// that is (0, 0, 20) x (20, 0, 0) = (0, 400, 0). Reversing the order would turn the fronts down
// and upset the tests that rely on front and back.
const int k_FLOOR_TRIS[] = {0, 1, 3, 1, 2, 3};

class dxTriMeshTest : public ::testing::Test
{
protected:
    // googletest runs this before the fixture's members are destroyed, so m_services is still
    // alive here. It also runs after a failed ASSERT has left a test early, which is why the tests
    // hand their geoms to keep() instead of destroying them.
    void TearDown() override
    {
        for (dGeomID g : m_aGeoms)
            dGeomDestroy(g);
        m_aGeoms.clear();
        // The shared result lists must go back before the memory manager does.
        dCloseTriMeshColliders();
        dCloseCollisionKernel();
    }
    dGeomID keep(dGeomID g)
    {
        m_aGeoms.push_back(g);
        return g;
    }
    // Builds a new mesh on each call, so two calls in one test give two separate geoms in the same
    // place. The 6 is the number of indices, not of triangles.
    dGeomID floor() { return keep(dCreateTriMeshFromArrays(nullptr, k_FLOOR_VERTS, 4, k_FLOOR_TRIS, 6, nullptr)); }

    cTestCoreServices m_services;
    std::vector<dGeomID> m_aGeoms;
};

void expectVec(const dReal* v, dReal x, dReal y, dReal z, dReal tol = 1e-4f)
{
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
}
} // namespace

TEST_F(dxTriMeshTest, DataAndGeomPlacement)
{
    dGeomID mesh = floor();
    ASSERT_EQ(dGeomGetClass(mesh), int(dTriMeshClass));
    dxTriMesh* m = static_cast<dxTriMesh*>(mesh);
    EXPECT_EQ(m->Data->Mesh.GetNbTriangles(), 2u);
    EXPECT_TRUE(m->Data->BVTree.GetTree() != nullptr);
    // Half sizes of the mesh in its own space; the floor is flat, so y is 0.
    expectVec(m->Data->AABBExtents, 10, 0, 10);

    // Turned 90 degrees about x: the flat y extent and the z extent swap.
    rotateGeom(mesh, 1, 0, 0, dPI / 2);
    // With the extents now (10, 10, 0), the bounds around (1, 2, 3) are -9 to 11 in x, -8 to 12 in
    // y, and 3 on both sides in z.
    placeGeom(mesh, 1, 2, 3);
    dReal aabb[6];
    dGeomGetAABB(mesh, aabb);
    EXPECT_NEAR(aabb[0], -9, 1e-4f);
    EXPECT_NEAR(aabb[1], 11, 1e-4f);
    EXPECT_NEAR(aabb[2], -8, 1e-3f);
    EXPECT_NEAR(aabb[3], 12, 1e-3f);
    EXPECT_NEAR(aabb[4], 3, 1e-3f);
    EXPECT_NEAR(aabb[5], 3, 1e-3f);

    dVector3 v[3];
    dMatrix3 I;
    dRSetIdentity(I);
    const dVector3 zero = {0, 0, 0, 0};
    // The position and rotation are passed in rather than read from the geom, so a zero offset and
    // the identity give the vertices as they were entered, although the mesh has been moved.
    // Triangle 1 uses vertices 1, 2 and 3.
    fetchTriangle(m, 1, zero, I, v);
    expectVec(v[0], -10, 0, 10);
    expectVec(v[2], 10, 0, -10);
    EXPECT_EQ(v[0][3], 0.0f);

    Opcode::Matrix4x4 M;
    const dVector3 p = {1, 2, 3, 0};
    // The translation goes into the last row, not the last column, and the rotation fills the
    // upper 3 x 3.
    makeMeshMatrix(p, I, M);
    EXPECT_EQ(M.m[3][0], 1.0f);
    EXPECT_EQ(M.m[3][2], 3.0f);
    EXPECT_EQ(M.m[3][3], 1.0f);
    EXPECT_EQ(M.m[0][0], 1.0f);
    EXPECT_EQ(M.m[0][1], 0.0f);

    // Index count not a multiple of three: the tail is ignored.
    dGeomID two = keep(dCreateTriMeshFromArrays(nullptr, k_FLOOR_VERTS, 4, k_FLOOR_TRIS, 5, nullptr));
    EXPECT_EQ(static_cast<dxTriMesh*>(two)->Data->Mesh.GetNbTriangles(), 1u);
}

// Indices from a damaged asset file are refused with a report; the mesh touches nothing.
TEST_F(dxTriMeshTest, VertexIndexOutsideTheArrayIsRefused)
{
    // Four vertices allow indices 0 to 3, so 4 is the first value past the end.
    const int bad[] = {0, 1, 3, 1, 2, 4};
    const int negative[] = {0, 1, -1, 1, 2, 3};
    for (const int* tris : {bad, negative})
    {
        // Starts the counts again, so that the single expected error belongs to this array and not
        // to the previous pass.
        m_services.ClearReports();
        dGeomID mesh = keep(dCreateTriMeshFromArrays(nullptr, k_FLOOR_VERTS, 4, tris, 6, nullptr));
        EXPECT_EQ(m_services.CountReports(E_ERRORCHANNEL_ERROR), 1);
        EXPECT_EQ(m_services.CountReports(E_ERRORCHANNEL_ASSERT), 0);
        dGeomID sphere = keep(dCreateSphere(nullptr, 1));
        // This spot has x + z > 0 and so lies over the second triangle. In the negative array that
        // triangle is valid, so a count of 0 shows that one bad index disables the whole mesh and
        // not just its own triangle.
        placeGeom(sphere, 2, 0.5f, 3);
        sCollision c;
        EXPECT_EQ(c.run(mesh, sphere, 4), 0);
        dGeomID box = keep(dCreateBox(nullptr, 1, 1, 1));
        EXPECT_EQ(c.run(mesh, box, 4), 0);
        dGeomID ray = keep(dCreateRay(nullptr, 10));
        EXPECT_EQ(c.run(mesh, ray, 4), 0);
        EXPECT_EQ(c.run(mesh, floor(), 4), 0);
    }
}

TEST_F(dxTriMeshTest, CloseReleasesTheSharedListsAndQueriesGrowThemAgain)
{
    dGeomID mesh = floor();
    // At the origin the centre projects onto the shared diagonal, so both triangles accept it and
    // the count is 2. The query also makes the sphere cache's list allocate, which the capacity
    // check after it needs.
    dGeomID sphere = keep(dCreateSphere(nullptr, 30));
    sCollision c;
    EXPECT_EQ(c.run(mesh, sphere, 4), 2); // centred in the floor's plane
    EXPECT_GT(dxTriMesh::defaultSphereCache.TouchedPrimitives.GetCapacity(), 0u);
    // The second floor coincides with the first, which makes the tree collider store triangle
    // pairs.
    dGeomID other = floor();
    EXPECT_GT(c.run(mesh, other, 4), 0);
    EXPECT_GT(dxTriMesh::treeCollider.GetPairsCapacity(), 0u);
    // Called in mid-test, while the meshes still exist: the lists and the cached model pointers
    // must be emptied, yet the geoms stay usable. The sphere query at the end shows that the lists
    // grow again on demand. TearDown then makes the same call a second time.
    dCloseTriMeshColliders();
    EXPECT_EQ(dxTriMesh::defaultSphereCache.TouchedPrimitives.GetCapacity(), 0u);
    EXPECT_EQ(dxTriMesh::defaultBoxCache.TouchedPrimitives.GetCapacity(), 0u);
    EXPECT_EQ(dxTriMesh::rayFaces.GetCapacity(), 0u);
    EXPECT_EQ(dxTriMesh::treeCollider.GetPairsCapacity(), 0u);
    EXPECT_EQ(dxTriMesh::treeCache.Model0, nullptr);
    EXPECT_EQ(dxTriMesh::treeCache.Model1, nullptr);
    placeGeom(sphere, 2, 0.5f, 3);
    dGeomSphereSetRadius(sphere, 1);
    EXPECT_EQ(c.run(mesh, sphere, 4), 1);
}

TEST_F(dxTriMeshTest, SphereContactsInTheFaceRegionOnly)
{
    dGeomID mesh = floor();
    dGeomID sphere = keep(dCreateSphere(nullptr, 1));
    // The depth is the radius minus the signed height over the front: 1 - 0.5 = 0.5 above it and 1
    // + 0.5 = 1.5 below it. The sphere beside the floor is about 0.54 from the edge, within its
    // radius, but its centre projects outside the triangle and so gives no contact.
    struct sCase
    {
        const char* m_pName;
        dReal m_aPos[3];
        int m_iContacts;
        dReal m_fDepth;
    };
    const sCase cases[] = {
        {"above the front", {2, 0.5f, 3}, 1, 0.5f},
        {"below, behind the front", {2, -0.5f, 3}, 1, 1.5f},
        {"beside the floor, touching its edge only", {10.5f, 0.2f, 3}, 0, 0},
        {"clear above", {2, 1.5f, 3}, 0, 0},
    };
    for (const sCase& k : cases)
    {
        SCOPED_TRACE(k.m_pName);
        placeGeom(sphere, k.m_aPos[0], k.m_aPos[1], k.m_aPos[2]);
        sCollision c;
        ASSERT_EQ(c.run(mesh, sphere, 4), k.m_iContacts);
        expectContactConvention(c, mesh, sphere, 4);
        if (k.m_iContacts)
        {
            expectVec(c[0].pos, k.m_aPos[0], 0, k.m_aPos[2]);
            // The normal points into the first geom of the pair, here the mesh, so it runs down,
            // against the floor's front.
            expectVec(c[0].normal, 0, -1, 0);
            EXPECT_NEAR(c[0].depth, k.m_fDepth, 1e-5f);
        }
        // Reversed order: normal flipped, geoms swapped.
        sCollision r;
        ASSERT_EQ(r.run(sphere, mesh, 4), k.m_iContacts);
        if (k.m_iContacts)
            expectVec(r[0].normal, 0, 1, 0);
    }
}

TEST_F(dxTriMeshTest, TestOnlyAndTouchedTrianglesFlags)
{
    dGeomID mesh = floor();
    dxTriMesh* m = static_cast<dxTriMesh*>(mesh);
    dGeomID sphere = keep(dCreateSphere(nullptr, 1));
    // The centre is about 0.14 from the diagonal, well inside the radius of 1.
    placeGeom(sphere, 0.1f, 0.5f, 0.1f); // over the shared diagonal: both triangles
    sCollision c;
    // The flags share one integer with the contact limit, which sits in the low bits.
    EXPECT_EQ(c.run(mesh, sphere, int(CONTACT_TEST_ONLY | 1)), 1);
    EXPECT_EQ(m->TouchedTriangles.getSize(), 0);
    EXPECT_EQ(c.run(mesh, sphere, int(CONTACT_TEST_ONLY | CONTACT_TOUCHED_TRIANGLES | 1)), 1);
    // The limit of 1 bounds the contacts but not the list, which still names both triangles.
    EXPECT_EQ(m->TouchedTriangles.getSize(), 2);
    placeGeom(sphere, 0, 5, 0);
    EXPECT_EQ(c.run(mesh, sphere, int(CONTACT_TOUCHED_TRIANGLES | 4)), 0);
    // A miss must also clear the list; otherwise the two triangles of the earlier query would
    // remain.
    EXPECT_EQ(m->TouchedTriangles.getSize(), 0);

    dGeomID box = keep(dCreateBox(nullptr, 1, 1, 1));
    placeGeom(box, 0.1f, 0.4f, 0.1f);
    EXPECT_EQ(c.run(mesh, box, int(CONTACT_TEST_ONLY | 1)), 1);
    EXPECT_EQ(c.run(mesh, box, int(CONTACT_TEST_ONLY | CONTACT_TOUCHED_TRIANGLES | 1)), 1);
    EXPECT_EQ(m->TouchedTriangles.getSize(), 2);
    dGeomID cylinder = keep(dCreateCylinder(nullptr, 0.5f, 1));
    placeGeom(cylinder, 0.1f, 0.4f, 0.1f);
    EXPECT_EQ(c.run(mesh, cylinder, int(CONTACT_TEST_ONLY | 1)), 1);
}

TEST_F(dxTriMeshTest, RaysHitTheFloorAndHonourTheirBits)
{
    dGeomID mesh = floor();
    dGeomID ray = keep(dCreateRay(nullptr, 10));
    dMatrix3 down; // local z pointing down
    // A ray runs along its local z, which this turn sends to -y. The turn by -dPI / 2 further down
    // sends it to +y.
    dRFromAxisAndAngle(down, 1, 0, 0, dPI / 2);
    dGeomSetRotation(ray, down);
    placeGeom(ray, 2, 5, 3);
    sCollision c;
    ASSERT_EQ(c.run(mesh, ray, 4), 1);
    expectContactConvention(c, mesh, ray, 4);
    expectVec(c[0].pos, 2, 0, 3);
    // For a ray the depth is the distance from its start to the hit: from y = 5 down to 0.
    EXPECT_NEAR(c[0].depth, 5, 1e-4f);
    expectVec(c[0].normal, 0, -1, 0);
    EXPECT_EQ(c.run(mesh, ray, 0), 0); // limit 0 writes nothing

    // The ray now ends at y = 1, short of the floor.
    dGeomRaySetLength(ray, 4);
    EXPECT_EQ(c.run(mesh, ray, 4), 0);
    // From below with back-face culling: the floor's back is not hit.
    dGeomRaySetLength(ray, 10);
    dMatrix3 up;
    dRFromAxisAndAngle(up, 1, 0, 0, -dPI / 2);
    dGeomSetRotation(ray, up);
    placeGeom(ray, 2, -5, 3);
    // Without culling the back of the floor counts as a hit; this is the baseline for the culled
    // query that follows.
    EXPECT_EQ(c.run(mesh, ray, 4), 1);
    // The last argument turns on back-face culling; the one before it, first contact, stays off.
    dGeomRaySetParams(ray, 0, 1);
    EXPECT_EQ(c.run(mesh, ray, 4), 0);
}

TEST_F(dxTriMeshTest, BoxRestingOnTheFloorInBothForms)
{
    dGeomID mesh = floor();
    dxBox* box = static_cast<dxBox*>(keep(dCreateBox(nullptr, 1, 1, 1)));
    // The footprint spans x from 1.5 to 2.5 and z from 2.5 to 3.5, all on one side of the
    // diagonal. A single triangle therefore makes the contacts, one for each bottom corner.
    placeGeom(box, 2, 0.4f, 3); // bottom face 0.1 below the floor
    for (int sat = 1; sat >= 0; sat--)
    {
        SCOPED_TRACE(sat ? "separating axes" : "clipping");
        // Chooses the algorithm for this box: nonzero tests separating axes, zero clips the
        // triangle against the box. Both must give the same four contacts.
        box->trimesh_sat = sat;
        sCollision c;
        ASSERT_EQ(c.run(mesh, box, 16), 4);
        expectContactConvention(c, mesh, box, 16);
        for (int i = 0; i < c.n; i++)
        {
            expectVec(c[i].normal, 0, -1, 0);
            EXPECT_NEAR(c[i].depth, 0.1f, 1e-4f);
            EXPECT_NEAR(std::fabs(c[i].pos[0] - 2), 0.5f, 1e-4f);
            EXPECT_NEAR(std::fabs(c[i].pos[2] - 3), 0.5f, 1e-4f);
            // The triangle's normal and the box's face tie; either puts the points on a face.
            EXPECT_GE(c[i].pos[1], -0.1f - 1e-4f);
            EXPECT_LE(c[i].pos[1], 1e-4f);
        }
        EXPECT_EQ(c.run(mesh, box, 1), 1);
        sCollision r;
        ASSERT_EQ(r.run(box, mesh, 16), 4);
        expectVec(r[0].normal, 0, 1, 0);
    }
}

// A cube cut through its centre by the plane x + y + z = 0 has a hexagonal section; a
// triangle in that plane whose three edges each cut off one corner leaves nine corners.
TEST_F(dxTriMeshTest, ClippingKeepsAllNineCornersOfACutHexagon)
{
    // Each vertex lies 1.3 from the centre, so each edge passes at 0.65. The hexagon's corners are
    // at about 0.707 and its sides at about 0.612, so an edge at 0.65 removes one corner without
    // reaching the next. Three corners stay and three become two each: 3 + 6 = 9.
    const dReal r = 1.3f * 0.70710678f;
    const dReal verts[] = {-r, r, 0, 0, -r, r, r, 0, -r};
    const int tris[] = {0, 1, 2};
    dGeomID mesh = keep(dCreateTriMeshFromArrays(nullptr, verts, 3, tris, 3, nullptr));
    dxBox* box = static_cast<dxBox*>(keep(dCreateBox(nullptr, 1, 1, 1)));
    box->trimesh_sat = 0;
    sCollision c;
    // The limit of 16 leaves room for all nine points, so a smaller count would mean that clipping
    // lost one.
    ASSERT_EQ(c.run(mesh, box, 16), 9);
    expectContactConvention(c, mesh, box, 16);
    for (int i = 0; i < c.n; i++)
    {
        EXPECT_NEAR(c[i].pos[0] + c[i].pos[1] + c[i].pos[2], 0, 1e-4f);
        EXPECT_LE(std::fabs(c[i].pos[0]), 0.5f + 1e-4f);
    }
}

// A zero-area triangle has no plane: it gives no contact instead of NaN normals and depths.
TEST_F(dxTriMeshTest, ZeroAreaTrianglesGiveNoClippedContacts)
{
    // The first three vertices lie on one line at y = 0.1; the last three form an ordinary floor
    // triangle at y = 0.
    const dReal verts[] = {-1, 0.1f, 0, 0, 0.1f, 0, 1, 0.1f, 0, -10, 0, -10, -10, 0, 10, 10, 0, -10};
    const int tris[] = {0, 1, 2, 3, 4, 5};
    dGeomID mesh = keep(dCreateTriMeshFromArrays(nullptr, verts, 6, tris, 6, nullptr));
    dxBox* box = static_cast<dxBox*>(keep(dCreateBox(nullptr, 1, 1, 1)));
    box->trimesh_sat = 0;
    // The box covers z from -2.5 to -1.5 and misses the sliver at z = 0, so the contacts here come
    // from the floor triangle in the same mesh.
    placeGeom(box, -2, 0.4f, -2);
    sCollision c;
    ASSERT_GT(c.run(mesh, box, 16), 0);
    expectContactConvention(c, mesh, box, 16);
    for (int i = 0; i < c.n; i++)
    {
        EXPECT_TRUE(std::isfinite(c[i].depth));
        EXPECT_NEAR(c[i].pos[1], 0.0f, 1e-4f);
    }
    // The sliver alone, inside the box: nothing.
    placeGeom(box, 0, 0.1f, 0);
    // Reuses the first three vertices, so this mesh holds nothing but the zero-area triangle. It
    // runs straight through the centre of the box, where an ordinary triangle would give contacts.
    const int only[] = {0, 1, 2};
    dGeomID sliver = keep(dCreateTriMeshFromArrays(nullptr, verts, 3, only, 3, nullptr));
    EXPECT_EQ(c.run(sliver, box, 16), 0);
}

TEST_F(dxTriMeshTest, CapsuleLyingAndStandingOnTheFloor)
{
    dGeomID mesh = floor();
    dGeomID capsule = keep(dCreateCCylinder(nullptr, 0.5f, 2));
    rotateGeom(capsule, 0, 1, 0, dPI / 2); // axis along x
    // The lowest line of the capsule is at 0.45 - 0.5 = -0.05. One contact comes from each end of
    // the axis, at x = 2 - 1 and x = 2 + 1.
    placeGeom(capsule, 2, 0.45f, 3);
    sCollision c;
    ASSERT_EQ(c.run(mesh, capsule, 16), 2);
    for (int i = 0; i < c.n; i++)
    {
        EXPECT_EQ(c[i].g1, capsule); // the capsule collider names the capsule first
        EXPECT_EQ(c[i].g2, mesh);
        expectVec(c[i].normal, 0, -1, 0);
        EXPECT_NEAR(c[i].depth, 0.05f, 1e-4f);
        EXPECT_NEAR(std::fabs(c[i].pos[0] - 2), 1.0f, 1e-4f);
    }
    EXPECT_EQ(c.run(mesh, capsule, 1), 1);
    // The test-only flag makes no difference to this collider: it still writes both contacts where
    // the others stop at one.
    EXPECT_EQ(c.run(mesh, capsule, int(CONTACT_TEST_ONLY | 16)), 2);

    rotateGeom(capsule, 1, 0, 0, dPI / 2); // axis along y: standing
    // The bottom of the capsule is at 1.45 - 1 - 0.5 = -0.05, so only the lower contact has depth.
    placeGeom(capsule, 2, 1.45f, 3);
    ASSERT_EQ(c.run(mesh, capsule, 16), 2);
    for (int i = 0; i < c.n; i++)
    {
        EXPECT_NEAR(c[i].pos[0], 2, 1e-4f);
        EXPECT_NEAR(c[i].pos[2], 3, 1e-4f);
    }
    // The largest and smallest depths are compared because the order of the two contacts is not
    // part of what is checked.
    EXPECT_NEAR(std::max(c[0].depth, c[1].depth), 0.05f, 1e-4f);
    EXPECT_NEAR(std::min(c[0].depth, c[1].depth), 0.0f, 1e-4f);
    // The top still reaches y = 0.05, but a capsule whose centre is behind the front is rejected.
    placeGeom(capsule, 2, -1.45f, 3); // centre behind the front
    EXPECT_EQ(c.run(mesh, capsule, 16), 0);
}

TEST_F(dxTriMeshTest, CylinderOnItsCapAndOnItsSide)
{
    dGeomID mesh = floor();
    dGeomID cylinder = keep(dCreateCylinder(nullptr, 0.5f, 1));
    rotateGeom(cylinder, 1, 0, 0, dPI / 2); // axis along y: standing
    // The lower cap is at 0.45 - 0.5 = -0.05. It is tested as an octagon, so a cap wholly over the
    // floor gives at least eight points.
    placeGeom(cylinder, 2, 0.45f, 3);
    sCollision c;
    const int n = c.run(mesh, cylinder, 20);
    ASSERT_GE(n, 8); // the cap octagon
    expectContactConvention(c, mesh, cylinder, 20);
    for (int i = 0; i < n; i++)
    {
        expectVec(c[i].normal, 0, -1, 0);
        EXPECT_NEAR(c[i].depth, 0.05f, 1e-3f);
        EXPECT_NEAR(c[i].pos[1], 0.0f, 1e-3f); // the triangle clipped by the cap
    }
    // The limit bounds the records even when one triangle makes many.
    EXPECT_LE(c.run(mesh, cylinder, 3), 3);
    expectContactConvention(c, mesh, cylinder, 3);

    dMatrix3 I;
    dRSetIdentity(I);
    dGeomSetRotation(cylinder, I); // axis along z: lying
    placeGeom(cylinder, 2, 0.45f, 3);
    // Lying down, the cylinder touches along a line, which is reported as two points. The radius
    // equals half the length, so the depth is 0.05 again.
    ASSERT_EQ(c.run(mesh, cylinder, 20), 2);
    for (int i = 0; i < c.n; i++)
    {
        expectVec(c[i].normal, 0, -1, 0);
        EXPECT_NEAR(c[i].depth, 0.05f, 1e-3f);
    }
}

// Many triangles under one cylinder cap: the local list never holds more than it can, and no
// more records are written than the limit allows.
TEST_F(dxTriMeshTest, CylinderOverManyTrianglesStaysWithinItsLimit)
{
    // Small triangles with their own vertices at slightly different heights, so that their
    // cap contacts are not near-duplicates of each other.
    std::vector<dReal> verts;
    std::vector<int> tris;
    // The grid has 8 x 8 cells of 0.25, spanning -1 to 1, with two triangles each: 128 in all, far
    // more than the 32 contacts that can be gathered.
    const int n = 8;
    for (int z = 0; z < n; z++)
    {
        for (int x = 0; x < n; x++)
        {
            const dReal x0 = dReal(x) * 0.25f - 1, z0 = dReal(z) * 0.25f - 1;
            for (int half = 0; half < 2; half++)
            {
                // Numbers the triangles 0 to 127 and cycles through seven heights from 0 to
                // 0.0018. Neighbours thus differ in height, while all of them stay above the
                // cylinder's lower cap at y = -0.05.
                const dReal y = 0.0003f * dReal((2 * (z * n + x) + half) % 7);
                // Must be read before the insert below, because it is the index of the first of
                // the three new vertices.
                const int base = int(verts.size() / 3);
                if (half == 0)
                    verts.insert(verts.end(), {x0, y, z0, x0, y, z0 + 0.25f, x0 + 0.25f, y, z0});
                else
                    verts.insert(verts.end(), {x0 + 0.25f, y, z0, x0, y, z0 + 0.25f, x0 + 0.25f, y,
                                               z0 + 0.25f});
                tris.insert(tris.end(), {base, base + 1, base + 2});
            }
        }
    }
    dGeomID mesh = keep(dCreateTriMeshFromArrays(nullptr, verts.data(), int(verts.size() / 3),
                                                 tris.data(), int(tris.size()), nullptr));
    dGeomID cylinder = keep(dCreateCylinder(nullptr, 0.6f, 1));
    rotateGeom(cylinder, 1, 0, 0, dPI / 2);
    placeGeom(cylinder, 0.1f, 0.45f, 0.05f);
    // Larger than the highest limit of 60, so a wrong count shows up in the checks and not as a
    // write past the end.
    std::vector<dContact> big(80);
    // The limits sit on both sides of 32, the collider's own ceiling. With 33 or 60 the count must
    // still be at most 32 and at least 16; with 5 it may be 2 to 5.
    for (int limit : {1, 5, 31, 32, 33, 60})
    {
        SCOPED_TRACE(limit);
        const int got = dCollide(mesh, cylinder, limit, &big[0].geom, sizeof(dContact));
        EXPECT_GE(got, std::min(limit, 32) / 2);
        EXPECT_LE(got, std::min(limit, 32));
    }
}

TEST_F(dxTriMeshTest, MeshesCollideWithEachOther)
{
    dGeomID ground = floor();
    // A small pyramid pushed 0.1 into the floor.
    const dReal verts[] = {-0.5f, 0, -0.5f, 0.5f, 0, -0.5f, 0, 0, 0.5f, 0, 1, 0};
    const int tris[] = {0, 2, 1, 0, 1, 3, 1, 2, 3, 2, 0, 3};
    dGeomID pyramid = keep(dCreateTriMeshFromArrays(nullptr, verts, 4, tris, 12, nullptr));
    placeGeom(pyramid, 2, -0.1f, 3);
    // Stores the pose that the next query treats as the previous one. Stored after placing, it
    // makes the pyramid's motion zero.
    dGeomTriMeshStoreTransform(pyramid);
    sCollision c;
    const int n = c.run(ground, pyramid, 16);
    ASSERT_GT(n, 0);
    expectContactConvention(c, ground, pyramid, 16);
    for (int i = 0; i < n; i++)
    {
        EXPECT_TRUE(std::isfinite(c[i].depth));
        EXPECT_NEAR(c[i].pos[1], 0.0f, 0.11f);
    }
    EXPECT_EQ(c.run(ground, pyramid, 1), 1);

    // Moving down onto the floor since the last step: the pyramid's tip region penetrates.
    placeGeom(pyramid, 2, 0.2f, 3);
    dGeomTriMeshStoreTransform(pyramid);
    dGeomTriMeshStoreTransform(ground);
    placeGeom(pyramid, 2, -0.1f, 3);
    ASSERT_GT(c.run(ground, pyramid, 16), 0);
    expectContactConvention(c, ground, pyramid, 16);
    EXPECT_GT(c.maxDepth(), 0.05f);

    placeGeom(pyramid, 2, 5, 3);
    EXPECT_EQ(c.run(ground, pyramid, 16), 0);
}

// A one-triangle mesh has no tree; it still collides with a mesh and with another triangle.
TEST_F(dxTriMeshTest, SingleTriangleMeshesCollide)
{
    dGeomID ground = floor();
    // The lower edge is at y = -0.2, so a blade placed at y = 0 reaches 0.2 through the floor.
    const dReal verts[] = {-0.5f, -0.2f, 0, 0.5f, -0.2f, 0, 0, 0.8f, 0};
    const int tri[] = {0, 1, 2};
    dGeomID blade = keep(dCreateTriMeshFromArrays(nullptr, verts, 3, tri, 3, nullptr));
    ASSERT_TRUE(static_cast<dxTriMesh*>(blade)->Data->BVTree.HasSingleNode());
    placeGeom(blade, 2, 0, 3);
    dGeomTriMeshStoreTransform(blade);
    sCollision c;
    // Still meshes: every motion is zero, so only zero-depth contacts can come.
    c.run(ground, blade, 8);
    for (int i = 0; i < c.n; i++)
        EXPECT_EQ(c[i].depth, 0.0f);
    // Dropped 0.3 since the last pass: the blade's tip has gone in.
    placeGeom(blade, 2, 0.3f, 3);
    dGeomTriMeshStoreTransform(blade);
    placeGeom(blade, 2, 0, 3);
    // The depth must not depend on which mesh comes first, although the order decides which of
    // them is g1.
    for (bool bladeFirst : {false, true})
    {
        SCOPED_TRACE(bladeFirst);
        const int n = bladeFirst ? c.run(blade, ground, 8) : c.run(ground, blade, 8);
        ASSERT_GT(n, 0);
        expectContactConvention(c, bladeFirst ? blade : ground, bladeFirst ? ground : blade, 8);
        EXPECT_NEAR(c.maxDepth(), 0.2f, 1e-3f);
    }
    dGeomID other = keep(dCreateTriMeshFromArrays(nullptr, verts, 3, tri, 3, nullptr));
    // A quarter turn about y makes the two blades cross at right angles along their common
    // vertical line.
    rotateGeom(other, 0, 1, 0, dPI / 2);
    placeGeom(other, 2, 0, 3);
    dGeomTriMeshStoreTransform(other);
    EXPECT_GT(c.run(blade, other, 8), 0);
    expectContactConvention(c, blade, other, 8);
    dGeomID sphere = keep(dCreateSphere(nullptr, 0.3f));
    // The blade stands in the plane z = 3, so the sphere's centre is 0.2 in front of it, within
    // the radius of 0.3.
    placeGeom(sphere, 2, 0.2f, 3.2f);
    EXPECT_EQ(c.run(blade, sphere, 8), 1);
}

namespace
{
// A strip of track along x: flat up to x = 6, then gentle bumps, 1 x 1 cells.
struct sTrack
{
    std::vector<dReal> aVerts;
    std::vector<int> aTris;
    static constexpr int k_NX = 40;
    static constexpr int k_NZ = 6;

    sTrack()
    {
        for (int z = 0; z <= k_NZ; z++)
        {
            for (int x = 0; x <= k_NX; x++)
            {
                // Here x is the column number, which the next line shifts by 2. The last flat
                // column, 6, therefore stands at world x = 4 and the first bumpy one at x = 5. The
                // height never exceeds 0.08 either way.
                const dReal h = x > 6 ? 0.08f * std::sin(dReal(x) * 1.3f) * std::cos(dReal(z)) : 0;
                aVerts.insert(aVerts.end(), {dReal(x) - 2, h, dReal(z) - 3});
            }
        }
        for (int z = 0; z < k_NZ; z++)
        {
            for (int x = 0; x < k_NX; x++)
            {
                // A row holds one vertex more than it has cells, 41 for 40, so i + row is the same
                // column in the next row. Both triangles wind with their fronts up, like the
                // floor.
                const int i = z * (k_NX + 1) + x, row = k_NX + 1;
                aTris.insert(aTris.end(), {i, i + row, i + 1, i + 1, i + row, i + row + 1});
            }
        }
    }
};

// One simulation step: every dynamic geom against the track, contacts into the group.
void stepOnTrack(dxWorld* world, dxJointGroup* group, dGeomID track,
                 const std::vector<dGeomID>& geoms)
{
    // Removes the contact joints of the previous step. Left in place, they would go on acting
    // after the bodies had moved away.
    dJointGroupEmpty(group);
    for (dGeomID g : geoms)
    {
        dContact contacts[8];
        const int n = dCollide(track, g, 8, &contacts[0].geom, sizeof(dContact));
        for (int i = 0; i < n; i++)
        {
            contacts[i].surface = {};
            // With both approximation flags mu works as a coefficient scaled by the normal force;
            // without them it would be a fixed force limit.
            contacts[i].surface.mode = dContactApprox1_1 | dContactApprox1_2;
            contacts[i].surface.mu = 1.0f;
            dxJoint* j = dJointCreateContact(world, group, &contacts[i]);
            // The track has no body, so that side is attached to the static world.
            dJointAttach(j, dGeomGetBody(contacts[i].geom.g1), dGeomGetBody(contacts[i].geom.g2));
        }
    }
    dxProcessIslands(world, 0.01f);
    // Keeps the track's previous pose equal to its current one, so that it counts as not moving.
    dGeomTriMeshStoreTransform(track);
}

dxBody* makeBody(dxWorld* world, dReal mass, dReal inertia, dReal x, dReal y, dReal z)
{
    dxBody* b = dBodyCreate(world);
    dMass m;
    dMassSetZero(&m);
    m.mass = mass;
    // The inertia matrix has rows of four values, which puts its diagonal at 0, 5 and 10. An equal
    // diagonal suits the balls and cubes and is a simplification for the flat chassis.
    m.I[0] = m.I[5] = m.I[10] = inertia;
    dBodySetMass(b, &m);
    dBodySetPosition(b, x, y, z);
    return b;
}
} // namespace

TEST_F(dxTriMeshTest, BodiesRestOnAndRollAlongAMeshTrack)
{
    sTrack t;
    dGeomID track = keep(dCreateTriMeshFromArrays(nullptr, t.aVerts.data(), int(t.aVerts.size() / 3),
                                                  t.aTris.data(), int(t.aTris.size()), nullptr));
    dxWorld* world = dWorldCreate();
    world->gravity[1] = -9.81f;
    dxJointGroup* group = dJointGroupCreate();

    // Two boxes (one per box form) dropped on the flat start, a ball driven along the track.
    dxBody* boxBodies[2];
    std::vector<dGeomID> geoms;
    for (int i = 0; i < 2; i++)
    {
        // 1 / 6 is the inertia of a unit cube of mass 1. The boxes stand at z = -1.5 and z = 1.5,
        // which leaves the middle of the track free for the ball.
        boxBodies[i] = makeBody(world, 1, 1.0f / 6, dReal(i) * 2, 1.0f, -1.5f + 3.0f * dReal(i));
        dxBox* box = static_cast<dxBox*>(keep(dCreateBox(nullptr, 1, 1, 1)));
        // Box 0 uses clipping and box 1 separating axes, matching the trace names in the checks
        // below.
        box->trimesh_sat = i;
        dGeomSetBody(box, boxBodies[i]);
        geoms.push_back(box);
    }
    dxBody* ball = makeBody(world, 1, 0.4f * 0.3f * 0.3f, -1, 0.5f, 0);
    dGeomID sphere = keep(dCreateSphere(nullptr, 0.3f));
    dGeomSetBody(sphere, ball);
    geoms.push_back(sphere);

    dReal lowest = 10, highest = -10;
    for (int step = 0; step < 500; step++)
    {
        // Set again on each pass because the world step clears the force and torque accumulators.
        // With y up, a torque about -z rolls the ball towards +x.
        ball->tacc[2] = -0.3f; // roll towards +x
        stepOnTrack(world, group, track, geoms);
        // Skips the first second, so that the drop from y = 0.5 does not count towards the
        // extremes.
        if (step > 100)
        {
            lowest = std::min(lowest, ball->pos[1]);
            highest = std::max(highest, ball->pos[1]);
        }
    }
    for (int i = 0; i < 2; i++)
    {
        SCOPED_TRACE(i ? "separating axes" : "clipping");
        EXPECT_NEAR(boxBodies[i]->pos[1], 0.5f, 0.02f);
        EXPECT_LT(dLength(boxBodies[i]->lvel), 0.05f);
        // R[5] is the y component of the body's own y axis, the cosine of its tilt; 0.99 allows
        // about 8 degrees.
        EXPECT_GT(boxBodies[i]->R[5], 0.99f); // still upright
    }
    EXPECT_GT(ball->pos[0], 5.0f) << "the ball rolled onto the bumps";
    // The centre rides one radius, 0.3, above the surface. The margins leave room for bumps of up
    // to 0.08 and for small hops.
    EXPECT_GT(lowest, 0.3f - 0.1f) << "never sank through the track";
    EXPECT_LT(highest, 0.3f + 0.25f) << "never flew off";

    dJointGroupDestroy(group);
    dWorldDestroy(world);
}

// A four-wheeled car (box chassis, ball wheels on hinge-2 joints with locked steering and
// driven axles) drives over the bumps of the track and stays on its wheels.
TEST_F(dxTriMeshTest, ACarDrivesAlongAMeshTrack)
{
    sTrack t;
    dGeomID track = keep(dCreateTriMeshFromArrays(nullptr, t.aVerts.data(), int(t.aVerts.size() / 3),
                                                  t.aTris.data(), int(t.aTris.size()), nullptr));
    dxWorld* world = dWorldCreate();
    world->gravity[1] = -9.81f;
    dxJointGroup* group = dJointGroupCreate();

    std::vector<dGeomID> geoms;
    dxBody* chassis = makeBody(world, 1.0f, 0.2f, 0, 0.65f, 0);
    dGeomID body = keep(dCreateBox(nullptr, 2, 0.4f, 1));
    dGeomSetBody(body, chassis);
    geoms.push_back(body);
    for (int w = 0; w < 4; w++)
    {
        // Wheels 0 and 1 are at the front and 2 and 3 at the back; even numbers go on the -z side
        // and odd ones on the +z side.
        const dReal x = w < 2 ? 0.7f : -0.7f, z = w % 2 ? 0.55f : -0.55f;
        // A solid ball's inertia, 0.4 * mass * radius squared. At y = 0.3 with radius 0.25 the
        // wheel starts 0.05 above the track.
        dxBody* wheel = makeBody(world, 0.2f, 0.4f * 0.2f * 0.25f * 0.25f, x, 0.3f, z);
        dGeomID tyre = keep(dCreateSphere(nullptr, 0.25f));
        dGeomSetBody(tyre, wheel);
        geoms.push_back(tyre);
        // Created outside the contact group, so emptying that group at each step does not remove
        // the wheels' joints.
        dxJointHinge2* j = static_cast<dxJointHinge2*>(dJointCreateHinge2(world, nullptr));
        // The bodies must be attached before the anchor and axes are set, since these are stored
        // relative to the bodies.
        dJointAttach(j, chassis, wheel);
        dJointSetHinge2Anchor(j, x, 0.3f, z);
        dJointSetHinge2Axis1(j, 0, 1, 0);
        dJointSetHinge2Axis2(j, 0, 0, 1);
        // Equal low and high stops leave the steering axis no freedom.
        j->limot1.set(dParamLoStop, 0);
        j->limot1.set(dParamHiStop, 0);
        // At 6 radians per second a wheel of radius 0.25 rolls at 1.5 units per second. Over 600
        // steps of 0.01 that is at most about 9 units, enough to pass x = 5 and still far from the
        // end of the track at x = 38.
        j->limot2.set(dParamVel, 6.0f); // drives the car towards +x
        j->limot2.set(dParamFMax, 1.0f);
        // Together these make the suspension a damped spring along the steering axis instead of a
        // rigid link.
        j->susp_erp = 0.4f;
        j->susp_cfm = 0.01f;
    }

    dReal lowest = 10;
    for (int step = 0; step < 600; step++)
    {
        stepOnTrack(world, group, track, geoms);
        if (step > 50)
            lowest = std::min(lowest, chassis->pos[1]);
    }
    EXPECT_GT(chassis->pos[0], 5.0f) << "it drove onto the bumps";
    EXPECT_NEAR(chassis->pos[2], 0, 0.5f) << "and kept its line";
    EXPECT_GT(chassis->R[5], 0.95f) << "on its wheels";
    EXPECT_GT(lowest, 0.3f) << "the chassis never scraped through the track";
    EXPECT_LT(chassis->pos[1], 1.0f);

    dJointGroupDestroy(group);
    dWorldDestroy(world);
}

// Random poses of every shape against a bumpy soup of triangles: whatever the collider finds,
// its records keep the contact convention and the limit, and test-only calls agree with it.
TEST_F(dxTriMeshTest, EveryColliderKeepsTheConventionOnRandomPoses)
{
    std::vector<dReal> verts;
    std::vector<int> tris;
    uint32_t seed = 12345;
    auto rnd = [&seed](dReal lo, dReal hi) {
        // The unsigned product wraps at 32 bits, which is well defined. Fifteen upper bits are
        // taken and divided by 32767, so both lo and hi can occur. The fixed seed repeats the same
        // sequence on each run.
        seed = seed * 214013u + 2531011u;
        return lo + (hi - lo) * dReal((seed >> 16) & 0x7FFF) / 32767.0f;
    };
    for (int i = 0; i < 120; i++)
    {
        const dReal cx = rnd(-4, 4), cy = rnd(-1, 1), cz = rnd(-4, 4);
        for (int k = 0; k < 3; k++)
        {
            verts.insert(verts.end(), {cx + rnd(-1, 1), cy + rnd(-0.5f, 0.5f), cz + rnd(-1, 1)});
            // No vertices are shared, so triangle i owns vertices 3 * i to 3 * i + 2.
            tris.push_back(i * 3 + k);
        }
    }
    dGeomID mesh = keep(dCreateTriMeshFromArrays(nullptr, verts.data(), int(verts.size() / 3),
                                                 tris.data(), int(tris.size()), nullptr));
    rotateGeom(mesh, 0.3f, 1, 0.2f, 0.7f);
    placeGeom(mesh, 0.5f, -0.2f, 0.1f);
    dxBox* satBox = static_cast<dxBox*>(keep(dCreateBox(nullptr, 1.2f, 0.6f, 0.9f)));
    satBox->trimesh_sat = 1;
    const dGeomID shapes[] = {keep(dCreateSphere(nullptr, 0.7f)), keep(dCreateBox(nullptr, 1.2f, 0.6f, 0.9f)),
                              satBox, keep(dCreateCCylinder(nullptr, 0.4f, 1.5f)),
                              keep(dCreateCylinder(nullptr, 0.5f, 0.8f)), keep(dCreateRay(nullptr, 6))};
    int found = 0;
    for (int q = 0; q < 150; q++)
    {
        for (dGeomID g : shapes)
        {
            SCOPED_TRACE(::testing::Message() << "pose " << q << ", class " << dGeomGetClass(g));
            placeGeom(g, rnd(-4, 4), rnd(-1.5f, 1.5f), rnd(-4, 4));
            // The added 1.5 keeps the axis's z between 0.5 and 2.5, so the axis never has zero
            // length.
            rotateGeom(g, rnd(-1, 1), rnd(-1, 1), rnd(-1, 1) + 1.5f, rnd(-3, 3));
            // Cycles through limits 1 to 12, so that both very tight and roomy limits meet many
            // different poses.
            const int limit = 1 + q % 12;
            sCollision c;
            const int n = c.run(mesh, g, limit);
            found += n;
            for (int i = 0; i < n; i++)
            {
                EXPECT_NEAR(dLength(c[i].normal), 1.0f, 1e-3f);
                EXPECT_TRUE(std::isfinite(c[i].pos[0]) && std::isfinite(c[i].pos[1]) &&
                            std::isfinite(c[i].pos[2]));
                EXPECT_TRUE(std::isfinite(c[i].depth));
                EXPECT_GE(c[i].depth, 0.0f);
            }
            EXPECT_LE(n, limit);
            if (dGeomGetClass(g) == dCCylinderClass)
                continue; // the capsule collider ignores the test-only flag
            // Reuses c and overwrites its records, so it has to follow the checks on them.
            const int touch = c.run(mesh, g, int(CONTACT_TEST_ONLY | 1));
            // Checked one way only: contacts in the full query require a touch, but a touch
            // without contacts is accepted.
            if (n > 0)
            {
                EXPECT_EQ(touch, 1);
            }
        }
    }
    // Guards against an empty pass: if the shapes missed the mesh, the checks inside the loop
    // would never run.
    EXPECT_GT(found, 200);
}

TEST_F(dxTriMeshTest, SphereLimitTakesTheFirstAcceptedCandidates)
{
    std::vector<dReal> verts;
    std::vector<int> tris;
    for (int i = 0; i < 10; i++)
    {
        // Ten parallel triangles, 0.05 apart from y = 0 to 0.45. Triangle i has its own height, so
        // a contact's y shows which triangle made it.
        const dReal y = 0.05f * dReal(i);
        verts.insert(verts.end(), {-5, y, -5, -5, y, 5, 5, y, -5});
        tris.insert(tris.end(), {3 * i, 3 * i + 1, 3 * i + 2});
    }
    dGeomID mesh = keep(dCreateTriMeshFromArrays(nullptr, verts.data(), 30, tris.data(), 30, nullptr));
    dxTriMesh* m = static_cast<dxTriMesh*>(mesh);
    dGeomID sphere = keep(dCreateSphere(nullptr, 1));
    // The centre is above all ten triangles and at most 0.6 from any of them, within the radius of
    // 1, so each one gives a contact.
    placeGeom(sphere, -1, 0.6f, -1);
    sCollision all, four;
    ASSERT_EQ(all.run(mesh, sphere, int(CONTACT_TOUCHED_TRIANGLES | 16)), 10);
    ASSERT_EQ(m->TouchedTriangles.getSize(), 10);
    // This call does not ask for touched triangles; the list read below is the one the first call
    // filled.
    ASSERT_EQ(four.run(mesh, sphere, 4), 4);
    for (int i = 0; i < 4; i++)
    {
        // List order: the k-th contact comes from the k-th listed triangle.
        const dReal y = 0.05f * dReal(m->TouchedTriangles[i]);
        EXPECT_NEAR(four[i].pos[1], y, 1e-5f);
        EXPECT_NEAR(four[i].depth, 1.0f - (0.6f - y), 1e-5f);
    }
    expectContactConvention(four, mesh, sphere, 4);
}
