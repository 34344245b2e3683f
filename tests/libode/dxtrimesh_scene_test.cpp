// Bodies on triangle meshes stepped as the game steps them: resting and rolling over seams and
// slopes, rays picking triangles, the car lapping a mesh track, damaged meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "collision_trimesh.h"
#include "coreservices.h"
#include "lcglobals.h"
#include "scenecar.h"

namespace
{
// A 20 x 20 floor at y = 0 of two triangles sharing the seam x + z = 0, fronts up.
const dReal k_FLOOR_VERTS[] = {-10, 0, -10, -10, 0, 10, 10, 0, 10, 10, 0, -10};
const int k_FLOOR_TRIS[] = {0, 1, 3, 1, 2, 3};

class dxTriMeshSceneTest : public ::testing::Test
{
protected:
    dxTriMeshSceneTest() { m_pWorld->gravity[1] = -9.81f; }
    void TearDown() override
    {
        for (dGeomID g : m_aGeoms)
            dGeomDestroy(g);
        m_aGeoms.clear();
        dJointGroupDestroy(m_pContacts);
        dWorldDestroy(m_pWorld);
        dCloseTriMeshColliders();
        dCloseCollisionKernel();
    }
    dGeomID keep(dGeomID g)
    {
        m_aGeoms.push_back(g);
        return g;
    }
    dxBody* body(dReal mass, dReal inertia, dReal x, dReal y, dReal z)
    {
        dxBody* b = dBodyCreate(m_pWorld);
        dMass m;
        dMassSetZero(&m);
        m.mass = mass;
        m.I[0] = m.I[5] = m.I[10] = inertia;
        dBodySetMass(b, &m);
        dBodySetPosition(b, x, y, z);
        return b;
    }
    // One step: every moving geom against the mesh, contacts with friction mu.
    void step(dGeomID mesh, const std::vector<dGeomID>& geoms, dReal mu)
    {
        dJointGroupEmpty(m_pContacts);
        for (dGeomID g : geoms)
        {
            dContact c[8];
            const int n = dCollide(mesh, g, 8, &c[0].geom, sizeof(dContact));
            for (int i = 0; i < n; i++)
            {
                c[i].surface = {};
                c[i].surface.mode = dContactApprox1_1 | dContactApprox1_2;
                c[i].surface.mu = mu;
                dJointAttach(dJointCreateContact(m_pWorld, m_pContacts, &c[i]),
                             dGeomGetBody(c[i].geom.g1), dGeomGetBody(c[i].geom.g2));
            }
        }
        dxProcessIslands(m_pWorld, 0.01f);
    }

    cTestCoreServices m_services;
    dxWorld* m_pWorld = dWorldCreate();
    dxJointGroup* m_pContacts = dJointGroupCreate();
    std::vector<dGeomID> m_aGeoms;
};
} // namespace

// A ball set on the seam stays put; rolled across it, along it and slantwise over it, it never
// lifts off or dips: the shared edge gives no bump.
TEST_F(dxTriMeshSceneTest, SphereRestsOnAndRollsOverASeam)
{
    dGeomID floor = keep(dCreateTriMeshFromArrays(nullptr, k_FLOOR_VERTS, 4, k_FLOOR_TRIS, 6, nullptr));
    const dReal r = 0.3f;
    struct sCase
    {
        const char* m_pName;
        dReal x, z, vx, vz;
    };
    const sCase cases[] = {
        {"resting on the seam", 1, -1, 0, 0},
        {"across", -1, -1, 1, 1},
        {"along", -2, 2, 1, -1},
        {"slantwise", -2, 0, 1.5f, 0.3f},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        dxBody* ball = body(1, 0.4f * r * r, c.x, r, c.z);
        dGeomID sphere = keep(dCreateSphere(nullptr, r));
        dGeomSetBody(sphere, ball);
        ball->lvel[0] = c.vx;
        ball->lvel[2] = c.vz;
        ball->avel[0] = c.vz / r; // rolling, not sliding
        ball->avel[2] = -c.vx / r;
        dReal lowest = 10, highest = -10, fastestUp = 0;
        for (int i = 0; i < 300; i++)
        {
            step(floor, {sphere}, 1);
            if (i > 5)
            {
                lowest = std::min(lowest, ball->pos[1]);
                highest = std::max(highest, ball->pos[1]);
                fastestUp = std::max(fastestUp, ball->lvel[1]);
            }
        }
        EXPECT_GT(lowest, r - 0.01f) << "dipped into the seam";
        EXPECT_LT(highest, r + 0.005f) << "bumped up";
        EXPECT_LT(fastestUp, 0.05f);
        EXPECT_NEAR(ball->pos[0], c.x + 3 * c.vx, 0.1f + 0.1f * dFabs(c.vx)) << "kept rolling";
        EXPECT_NEAR(ball->pos[2], c.z + 3 * c.vz, 0.1f + 0.1f * dFabs(c.vz));
        if (c.vx == 0)
        {
            EXPECT_LT(dLength(ball->lvel), 1e-3f) << "crept off the seam";
        }
        dGeomSetBody(sphere, nullptr);
        dBodyDestroy(ball);
    }
}

// A box on a mesh tilted by 15 degrees: with friction above the slope's tangent it stays, with
// less it slides down at g (sin a - mu cos a), flat on the slope, in both box collider forms.
TEST_F(dxTriMeshSceneTest, BoxRestsAndSlidesOnASlope)
{
    const dReal a = 15 * dPI / 180;
    dGeomID slope = keep(dCreateTriMeshFromArrays(nullptr, k_FLOOR_VERTS, 4, k_FLOOR_TRIS, 6, nullptr));
    dMatrix3 R;
    dRFromAxisAndAngle(R, 0, 0, 1, -a); // downhill towards +x
    dGeomSetRotation(slope, R);
    const dReal downhill[3] = {dCos(a), -dSin(a), 0};
    const dReal up[3] = {dSin(a), dCos(a), 0};
    struct sCase
    {
        const char* m_pName;
        int m_iSat;
        dReal m_fMu;
    };
    const sCase cases[] = {{"clipping, holding", 0, 0.5f},
                           {"separating axes, holding", 1, 0.5f},
                           {"clipping, sliding", 0, 0.1f},
                           {"separating axes, sliding", 1, 0.1f}};
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        const dReal start[3] = {-3 * dCos(a) + 0.5f * up[0], 3 * dSin(a) + 0.5f * up[1], 0};
        dxBody* b = body(1, 1.0f / 6, start[0], start[1], start[2]);
        dBodySetRotation(b, R);
        dxBox* box = static_cast<dxBox*>(keep(dCreateBox(nullptr, 1, 1, 1)));
        box->trimesh_sat = c.m_iSat;
        dGeomSetBody(box, b);
        const int k_STEPS = 150;
        dReal worstLift = 0;
        for (int i = 0; i < k_STEPS; i++)
        {
            step(slope, {box}, c.m_fMu);
            const dReal off[3] = {b->pos[0] - start[0], b->pos[1] - start[1], b->pos[2] - start[2]};
            worstLift = std::max(worstLift, dFabs(dDot(off, up)));
        }
        const dReal off[3] = {b->pos[0] - start[0], b->pos[1] - start[1], b->pos[2] - start[2]};
        const dReal along = dDot(off, downhill);
        const dReal t = k_STEPS * 0.01f;
        const dReal acc = c.m_fMu > std::tan(a) ? 0 : 9.81f * (dSin(a) - c.m_fMu * dCos(a));
        EXPECT_NEAR(along, acc * t * t / 2, 0.01f + 0.1f * acc * t * t / 2);
        EXPECT_LT(worstLift, 0.02f) << "left the surface or sank into it";
        EXPECT_NEAR(b->pos[2], 0, 0.01f) << "slid sideways";
        EXPECT_GT(b->R[1] * up[0] + b->R[5] * up[1], 0.999f) << "tipped";
        dGeomSetBody(box, nullptr);
        dBodyDestroy(b);
    }
}

// A ray into three stacked triangles of a moved mesh: the closest-hit query keeps the top
// one, at its distance, with its face normal and the barycentric place of the hit.
TEST_F(dxTriMeshSceneTest, RayPicksTheNearestTriangle)
{
    // Triangle 0 at y = 0, 1 at y = 2 (the top), 2 at y = 1; all fronts up.
    const dReal verts[] = {0, 0, 0,  0, 0, 4,  4, 0, 0,
                           0, 2, 0,  0, 2, 4,  4, 2, 0,
                           0, 1, 0,  0, 1, 4,  4, 1, 0};
    const int tris[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    dGeomID mesh = keep(dCreateTriMeshFromArrays(nullptr, verts, 9, tris, 9, nullptr));
    placeGeom(mesh, 10, 0, -5);
    dGeomID ray = keep(dCreateRay(nullptr, 20));
    dMatrix3 down;
    dRFromAxisAndAngle(down, 1, 0, 0, dPI / 2);
    dGeomSetRotation(ray, down);
    placeGeom(ray, 10 + 1, 7, -5 + 0.5f); // over local (1, 0.5): u along 0-1, v along 0-2

    dContactGeom all[4];
    EXPECT_EQ(dCollide(mesh, ray, 4, all, sizeof(dContactGeom)), 3) << "every layer hit";
    dGeomRaySetClosestHit(ray, 1);
    dContactGeom hit[4];
    ASSERT_EQ(dCollide(mesh, ray, 4, hit, sizeof(dContactGeom)), 1);
    EXPECT_NEAR(hit[0].depth, 5, 1e-5f);
    EXPECT_NEAR(hit[0].pos[0], 11, 1e-5f);
    EXPECT_NEAR(hit[0].pos[1], 2, 1e-5f);
    EXPECT_NEAR(hit[0].pos[2], -4.5f, 1e-5f);
    EXPECT_NEAR(dFabs(hit[0].normal[1]), 1, 1e-5f);
    const Opcode::CollisionFace& face = dxTriMesh::rayFaces.GetFaces()[0];
    EXPECT_EQ(face.mFaceID, 1u);
    EXPECT_NEAR(face.mDistance, 5, 1e-5f);
    EXPECT_NEAR(face.mU, 0.5f / 4, 1e-5f);
    EXPECT_NEAR(face.mV, 1.0f / 4, 1e-5f);

    // Past the triangles' long edge: no hit at all.
    placeGeom(ray, 10 + 3.9f, 7, -5 + 3.9f);
    EXPECT_EQ(dCollide(mesh, ray, 4, hit, sizeof(dContactGeom)), 0) << "outside every triangle";
}

namespace
{
// A flat closed ring track around the origin, radii 7 to 13, fronts up.
struct sRing
{
    std::vector<dReal> aVerts;
    std::vector<int> aTris;
    static constexpr int k_SEGMENTS = 64;
    static constexpr dReal k_INNER = 7, k_OUTER = 13;
    sRing()
    {
        for (int s = 0; s < k_SEGMENTS; s++)
        {
            const dReal phi = 2 * dPI * dReal(s) / k_SEGMENTS;
            for (dReal r : {k_INNER, k_OUTER})
                aVerts.insert(aVerts.end(), {r * dCos(phi), 0, r * dSin(phi)});
        }
        for (int s = 0; s < k_SEGMENTS; s++)
        {
            const int i0 = 2 * s, o0 = i0 + 1, i1 = 2 * ((s + 1) % k_SEGMENTS), o1 = i1 + 1;
            addFacingUp(i0, i1, o0);
            addFacingUp(o0, i1, o1);
        }
    }
    void addFacingUp(int a, int b, int c)
    {
        const dReal* A = &aVerts[3 * a];
        const dReal* B = &aVerts[3 * b];
        const dReal* C = &aVerts[3 * c];
        // y of (B - A) x (C - A)
        const dReal ny = (B[2] - A[2]) * (C[0] - A[0]) - (B[0] - A[0]) * (C[2] - A[2]);
        if (ny > 0)
            aTris.insert(aTris.end(), {a, b, c});
        else
            aTris.insert(aTris.end(), {a, c, b});
    }
};

dReal wrapAngle(dReal a)
{
    while (a > dPI)
        a -= 2 * dPI;
    while (a < -dPI)
        a += 2 * dPI;
    return a;
}
} // namespace

// The car laps the ring track, steered along its middle: it never falls through, its wheels
// never sink into the triangles, and its ride stays smooth across every seam.
TEST_F(dxTriMeshSceneTest, CarDrivesALapOfAClosedTrack)
{
    sRing ring;
    dGeomID track = keep(dCreateTriMeshFromArrays(nullptr, ring.aVerts.data(), int(ring.aVerts.size() / 3),
                                                  ring.aTris.data(), int(ring.aTris.size()), nullptr));
    const dReal mid = 10;
    sSceneCar car(track, 0, sSceneCar::k_WHEEL_RADIUS, -mid); // heading +x, turning towards +z
    for (int i = 0; i < 50; i++)
        car.step(0.01f);
    const dReal restY = car.chassis->pos[1];
    EXPECT_NEAR(restY, sSceneCar::k_WHEEL_RADIUS + 0.45f, 0.1f);

    car.drive(10, 2);
    dReal travelled = 0, prevPhi = std::atan2(car.chassis->pos[2], car.chassis->pos[0]);
    dReal lowestWheel = 10, highestChassis = -10, lowestChassis = 10, fastestVertical = 0;
    dReal widest = 0;
    int fewestContacts = 100, steps = 0;
    for (; steps < 4000 && travelled < 2 * dPI; steps++)
    {
        const dReal* p = car.chassis->pos;
        const dReal phi = std::atan2(p[2], p[0]);
        const dReal r = dSqrt(p[0] * p[0] + p[2] * p[2]);
        // Follow the tangent, pulled back to the middle line; a steady turn towards the centre.
        const dReal err = wrapAngle(phi + dPI / 2 - car.heading());
        car.steer(std::clamp(0.14f + 1.0f * err + 0.3f * (r - mid), -0.5f, 0.5f));
        car.step(0.01f);
        travelled += wrapAngle(std::atan2(p[2], p[0]) - prevPhi);
        prevPhi = std::atan2(p[2], p[0]);
        widest = std::max(widest, dFabs(r - mid));
        if (steps > 100)
        {
            for (dxBody* w : car.wheels)
                lowestWheel = std::min(lowestWheel, w->pos[1]);
            lowestChassis = std::min(lowestChassis, p[1]);
            highestChassis = std::max(highestChassis, p[1]);
            fastestVertical = std::max(fastestVertical, dFabs(car.chassis->lvel[1]));
            fewestContacts = std::min(fewestContacts, car.lastContacts);
        }
    }
    EXPECT_GE(travelled, 2 * dPI) << "no full lap in " << steps << " steps";
    EXPECT_LT(widest, 2.5f) << "left the middle of the track";
    EXPECT_GT(lowestWheel, sSceneCar::k_WHEEL_RADIUS - 0.03f) << "a wheel sank into the track";
    EXPECT_GT(lowestChassis, restY - 0.1f) << "fell through or sagged";
    EXPECT_LT(highestChassis, restY + 0.1f) << "bumped up";
    EXPECT_LT(fastestVertical, 0.2f) << "jitters";
    EXPECT_GE(fewestContacts, 4) << "a wheel lost the track";
    EXPECT_GT(car.chassis->R[5], 0.95f);
}

namespace
{
// The benchmark's pile: 200 unit boxes in a 5 x 5 x 8 block, slightly turned, dropped onto a
// meshed floor, boxes in a hash space, contacts as the game makes them. Returns the raw bytes
// of every body's position, orientation and velocities after the given steps, and the height
// of the highest box.
struct sPile
{
    dxWorld* world = dWorldCreate();
    dxJointGroup* contacts = dJointGroupCreate();
    dSpaceID space = dHashSpaceCreate(nullptr);

    static void nearCallback(void* data, dGeomID o1, dGeomID o2)
    {
        auto* self = static_cast<sPile*>(data);
        dxBody* b1 = dGeomGetBody(o1);
        dxBody* b2 = dGeomGetBody(o2);
        dContact c[8];
        const int n = dCollide(o1, o2, 8, &c[0].geom, sizeof(dContact));
        for (int i = 0; i < n; i++)
        {
            c[i].surface = {};
            c[i].surface.mode =
                dContactSoftERP | dContactSoftCFM | dContactApprox1_1 | dContactApprox1_2;
            c[i].surface.mu = 1;
            c[i].surface.soft_erp = 0.5f;
            c[i].surface.soft_cfm = 0.001f;
            dJointAttach(dJointCreateContact(self->world, self->contacts, &c[i]), b1, b2);
        }
    }

    std::vector<unsigned char> run(int steps, dReal& top)
    {
        world->gravity[1] = -9.81f;
        std::vector<dReal> verts;
        std::vector<int> tris;
        for (int z = 0; z <= 20; z++)
            for (int x = 0; x <= 20; x++)
                verts.insert(verts.end(), {dReal(x) * 2 - 20, 0, dReal(z) * 2 - 20});
        for (int z = 0; z < 20; z++)
            for (int x = 0; x < 20; x++)
            {
                const int i = z * 21 + x;
                tris.insert(tris.end(), {i, i + 21, i + 1, i + 1, i + 21, i + 22});
            }
        dCreateTriMeshFromArrays(space, verts.data(), int(verts.size() / 3), tris.data(),
                                 int(tris.size()), nullptr);
        for (int i = 0; i < 200; i++)
        {
            dxBody* b = dBodyCreate(world);
            dBodySetPosition(b, dReal(i % 5) * 1.2f - 2.4f + 0.1f * dReal((i / 25) % 2),
                             1 + dReal(i / 25) * 1.2f, dReal((i / 5) % 5) * 1.2f - 2.4f);
            dMatrix3 R;
            dRFromAxisAndAngle(R, 0, 1, 0, 0.1f * dReal(i % 7));
            dBodySetRotation(b, R);
            dMass m;
            dMassSetZero(&m);
            m.mass = 1;
            m.I[0] = m.I[5] = m.I[10] = 1.0f / 6;
            dBodySetMass(b, &m);
            dGeomSetBody(dCreateBox(space, 1, 1, 1), b);
        }
        for (int i = 0; i < steps; i++)
        {
            dSpaceCollide(space, this, &nearCallback);
            dxProcessIslands(world, 0.01f);
            dJointGroupEmpty(contacts);
        }
        std::vector<unsigned char> state;
        top = -1e9f;
        for (dxBody* b = world->firstbody; b; b = b->next)
        {
            for (const dReal* v : {b->pos, b->q, b->R, b->lvel, b->avel})
            {
                const auto* p = reinterpret_cast<const unsigned char*>(v);
                state.insert(state.end(), p, p + sizeof(dReal) * (v == b->R ? 12 : 4));
            }
            top = std::max(top, b->pos[1]);
        }
        return state;
    }
    ~sPile()
    {
        dJointGroupDestroy(contacts);
        dSpaceDestroy(space);
        dWorldDestroy(world);
    }
};
} // namespace

// Servers, clients and replays step the same world apart and must agree: the pile stepped twice
// in one process (the second run on memory the first one left behind, the solver's generator
// stirred in between) ends bit for bit the same, and it has settled into a pile.
TEST_F(dxTriMeshSceneTest, BoxPileRepeatsBitForBit)
{
    dReal topA = 0;
    dReal topB = 0;
    std::vector<unsigned char> a = sPile().run(200, topA);
    for (int i = 0; i < 5; i++)
        dRand();
    std::vector<unsigned char> b = sPile().run(200, topB);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b) << "the two runs part";
    EXPECT_GT(topA, 6.0f) << "the pile collapsed or sank";
    EXPECT_LT(topA, 9.0f) << "the pile exploded";
}

// Damaged meshes as a level file may bring: out-of-range indices, zero-area triangles and
// non-finite vertices. Each is refused or handled with a report; no query reads out of bounds
// or returns a non-finite contact (run under AddressSanitizer too).
TEST_F(dxTriMeshSceneTest, DamagedMeshesAreRefusedOrHandled)
{
    const dReal nan = std::numeric_limits<dReal>::quiet_NaN();
    const dReal inf = std::numeric_limits<dReal>::infinity();
    struct sCase
    {
        const char* m_pName;
        std::vector<dReal> m_aVerts;
        std::vector<int> m_aTris;
        int m_iErrors;
    };
    const std::vector<dReal> good(k_FLOOR_VERTS, k_FLOOR_VERTS + 12);
    auto with = [&](int index, dReal value) {
        std::vector<dReal> v = good;
        v.insert(v.end(), {0, 0, 0});
        v[size_t(index)] = value;
        return v;
    };
    const sCase cases[] = {
        {"index past the end", good, {0, 1, 3, 1, 2, 4}, 1},
        {"negative index", good, {0, 1, -1, 1, 2, 3}, 1},
        {"huge index", good, {0, 1, 3, 1, 2, 1 << 30}, 1},
        {"zero-area triangles", with(12, 0), {0, 1, 3, 1, 2, 3, 0, 0, 0, 0, 2, 4, 4, 4, 4}, 0},
        {"NaN vertex in use", with(13, nan), {0, 1, 3, 1, 2, 3, 0, 4, 1}, 1},
        {"infinite vertex in use", with(14, -inf), {0, 1, 3, 1, 2, 3, 0, 4, 1}, 1},
        {"NaN vertex unused", with(13, nan), {0, 1, 3, 1, 2, 3}, 0},
        {"infinite vertex unused", with(13, inf), {0, 1, 3, 1, 2, 3}, 0},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        m_services.ClearReports();
        dGeomID mesh = keep(dCreateTriMeshFromArrays(nullptr, c.m_aVerts.data(), int(c.m_aVerts.size() / 3),
                                                     c.m_aTris.data(), int(c.m_aTris.size()), nullptr));
        EXPECT_EQ(m_services.CountReports(E_ERRORCHANNEL_ERROR), c.m_iErrors);
        EXPECT_EQ(m_services.CountReports(E_ERRORCHANNEL_ASSERT), 0);

        // Every shape, resting where the good floor would be, and a ray down.
        std::vector<dGeomID> shapes = {dCreateSphere(nullptr, 0.5f), dCreateBox(nullptr, 1, 1, 1),
                                       dCreateBox(nullptr, 1, 1, 1), dCreateCCylinder(nullptr, 0.3f, 1),
                                       dCreateCylinder(nullptr, 0.3f, 1), dCreateRay(nullptr, 10)};
        static_cast<dxBox*>(shapes[2])->trimesh_sat = 1;
        int total = 0;
        for (dGeomID s : shapes)
        {
            keep(s);
            placeGeom(s, 2, 0.45f, 3);
            if (s == shapes.back())
            {
                dMatrix3 down;
                dRFromAxisAndAngle(down, 1, 0, 0, dPI / 2);
                dGeomSetRotation(s, down);
                placeGeom(s, 2, 5, 3);
            }
            dContactGeom out[16];
            const int n = dGeomGetClass(s) == dCylinderClass ? dCollide(s, mesh, 16, out, sizeof(dContactGeom))
                                                             : dCollide(mesh, s, 16, out, sizeof(dContactGeom));
            for (int i = 0; i < n; i++)
            {
                EXPECT_TRUE(std::isfinite(out[i].depth)) << "class " << dGeomGetClass(s);
                for (int k = 0; k < 3; k++)
                {
                    EXPECT_TRUE(std::isfinite(out[i].pos[k]));
                    EXPECT_TRUE(std::isfinite(out[i].normal[k]));
                }
            }
            total += n;
        }
        if (c.m_iErrors > 0)
            EXPECT_EQ(total, 0) << "a refused mesh touches nothing";
        else
            EXPECT_GT(total, 5) << "the good triangles still work";
    }
}
