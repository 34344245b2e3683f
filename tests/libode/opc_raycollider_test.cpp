/*
 * Checks ray queries on collision trees against a ray-triangle test in double precision, and
 * against small scenes with known distances. The collider writes its hits into a CollisionFaces
 * destination, which the tests read after each query and which the next query refills. Distances
 * are multiples of the ray direction, not lengths, so they equal world units only where the
 * direction has length one. Culling, distance bound, closest hit and first contact persist in the
 * collider, so the loops set again what an earlier pass changed.
 */
#include <gtest/gtest.h>

#include "coreservices.h"
#include "opc_raycollider.h"
#include "opc_testmesh.h"

using namespace Opcode;
using namespace opctest;

namespace
{
// The distance is meaningful only with k_HIT; the other verdicts carry 0.
struct sRayHit
{
    eVerdict m_eVerdict;
    double m_dDistance;
};

// Moller-Trumbore in double with margins on every decision.
sRayHit RayTriangleOracle(const sVec& o, const sVec& d, const std::vector<sVec>& t, bool culling,
                          double maxDist)
{
    // Margin on the barycentric coordinates and on the distance. A result closer than this to a
    // limit is left undecided.
    const double eps = 1e-4;
    const sVec e1 = t[1] - t[0], e2 = t[2] - t[0];
    const sVec p = Cross(d, e2);
    const double det = Dot(e1, p);
    // Dividing by the edge and direction lengths makes the grazing limit independent of triangle
    // size and ray scale. Near-parallel rays are dropped before the divisions by det, which would
    // blow up rounding errors.
    const double scale = std::sqrt(Dot(e1, e1) * Dot(e2, e2) * Dot(d, d));
    if (std::fabs(det) < 1e-3 * scale)
        return {k_UNSURE, 0}; // grazing
    // A positive det means the ray meets the front side. For the triangle (0,0,0), (1,0,0),
    // (0,1,0) and direction (0,0,-1), p is (1,0,0) and det is 1; the opposite direction gives -1.
    if (culling && det < 0)
        return {k_MISS, 0};
    const sVec s = o - t[0];
    const double u = Dot(s, p) / det;
    const sVec q = Cross(s, e1);
    const double v = Dot(d, q) / det;
    const double dist = Dot(e2, q) / det;
    // The smallest of the three barycentric coordinates decides: the point is inside only if all
    // of them are positive.
    const double inside = std::min({u, v, 1.0 - u - v});
    const double along = std::min(dist, maxDist - dist);
    // A hit needs both the point and the distance to be clearly within limits, while for a miss
    // one clear failure is enough. A ray that is clearly past its end is thus a miss even when it
    // passes close to an edge.
    if (inside > eps && along > eps)
        return {k_HIT, dist};
    if (inside < -eps || along < -eps)
        return {k_MISS, 0};
    return {k_UNSURE, 0};
}
} // namespace

TEST(RayCollider, StabsExactlyTheHitTrianglesInEveryForm)
{
    cTestCoreServices services;
    sTestMesh m;
    MakeRandomSoup(m, 13, 150, 5.0f);
    Model models[4];
    for (int f = 0; f < 4; ++f)
        ASSERT_TRUE(models[f].Build(MakeCreate(m, k_FORMS[f])));
    const Matrix4x4 world = MakeTransform(1.2f, 0.1f, -0.6f, Point(0.5f, 1.0f, -1.5f));

    std::mt19937 rng(79);
    std::uniform_real_distribution<float> pos(-7.0f, 7.0f), dir(-1.0f, 1.0f), len(0.5f, 8.0f);
    RayCollider collider;
    CollisionFaces faces;
    collider.SetDestination(&faces);
    int hits = 0;
    for (int q = 0; q < 300; ++q)
    {
        // Aimed at a point among the triangles, from anywhere around them.
        const Point orig(pos(rng), pos(rng), pos(rng));
        const Point target(dir(rng) * 4.0f, dir(rng) * 4.0f, dir(rng) * 4.0f);
        // The direction is left unnormalised, with a factor from 0.2 to 0.6. At 0.2 the target
        // lies at distance 5, at 0.6 at about 1.67, so a collider that measured in world units
        // would fail the distance check.
        const Ray ray(orig, (target - orig) * (0.2f + 0.1f * float(q % 5)));
        // The cycles of 3, 2 and 4 queries bring up every combination of culling, segment and
        // transform within 12 queries.
        const bool culling = q % 3 == 0;
        const bool segment = q % 2 == 0;
        const float maxDist = segment ? len(rng) : MAX_FLOAT;
        const Matrix4x4* pWorld = q % 4 < 2 ? &world : nullptr;
        std::vector<eVerdict> verdicts(m.NbTris());
        std::vector<double> distances(m.NbTris());
        for (udword t = 0; t < m.NbTris(); ++t)
        {
            // 1e300 leaves the far end open for unbounded rays, so the distance margin then acts
            // only at the origin.
            const sRayHit h = RayTriangleOracle(ToVec(ray.mOrig), ToVec(ray.mDir),
                                                m.Triangle(t, pWorld), culling,
                                                segment ? maxDist : 1e300);
            verdicts[t] = h.m_eVerdict;
            distances[t] = h.m_dDistance;
        }
        std::set<udword> plain;
        for (int f = 0; f < 4; ++f)
        {
            SCOPED_TRACE(::testing::Message() << "query " << q << ", " << k_FORMS[f].m_pName);
            collider.SetCulling(culling);
            collider.SetMaxDist(maxDist);
            // The closest-hit query at the end of the previous pass left this on; without the
            // reset only one face would be listed.
            collider.SetClosestHit(false);
            collider.SetFirstContact(false);
            ASSERT_TRUE(collider.Collide(ray, &models[f], pWorld));
            std::vector<uint64_t> listed;
            for (udword i = 0; i < faces.GetNbFaces(); ++i)
            {
                const CollisionFace& face = faces.GetFaces()[i];
                listed.push_back(face.mFaceID);
                // The oracle has a distance only for sure hits; an unsure triangle may be listed
                // but holds 0 here.
                if (verdicts[face.mFaceID] == k_HIT)
                {
                    EXPECT_NEAR(face.mDistance, distances[face.mFaceID], 1e-3);
                }
            }
            const sCheck c = CompareWithOracle(listed, verdicts);
            EXPECT_EQ(c.m_iMissing, 0);
            EXPECT_EQ(c.m_iExtra, 0);
            EXPECT_EQ(c.m_iDuplicates, 0);
            const std::set<udword> got(listed.begin(), listed.end());
            if (f == 0)
                plain = got;
            else
                EXPECT_EQ(got, plain);
            hits += int(got.size());

            // Closest hit keeps one face: the nearest of the full list.
            if (!got.empty())
            {
                // Taken from the full list before the next Collide replaces it.
                float nearest = MAX_FLOAT;
                for (udword i = 0; i < faces.GetNbFaces(); ++i)
                    nearest = std::min(nearest, faces.GetFaces()[i].mDistance);
                collider.SetClosestHit(true);
                ASSERT_TRUE(collider.Collide(ray, &models[f], pWorld));
                ASSERT_EQ(faces.GetNbFaces(), 1u);
                // Exact equality is meant: both distances come from the same model, ray and
                // settings apart from the closest-hit mode.
                EXPECT_EQ(faces.GetFaces()[0].mDistance, nearest);
            }
        }
    }
    EXPECT_GT(hits, 300);
}

// One triangle in the plane z = 0 gives a tree with a single node, so this covers the path without
// any descent. Directions have length one and origins lie one unit away, hence distance 1 for each
// hit.
TEST(RayCollider, OneTriangleCases)
{
    cTestCoreServices services;
    sTestMesh one;
    one.AddTriangle(Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0));
    one.Finish();
    Model model;
    ASSERT_TRUE(model.Build(MakeCreate(one, k_FORMS[1])));
    ASSERT_TRUE(model.HasSingleNode());
    struct sCase
    {
        const char* m_pName;
        Point m_Orig;
        Point m_Dir;
        float m_fMaxDist;
        bool m_bCulling;
        bool m_bHit;
    };
    // The distance bound is exclusive: a segment of length 1.0 that ends on the triangle misses,
    // and one of 1.5 hits. The last case points away from the triangle, so its plane lies at
    // distance -1 and must be rejected even with culling off.
    const sCase cases[] = {
        {"from the front", Point(0.25f, 0.25f, 1), Point(0, 0, -1), MAX_FLOAT, true, true},
        {"from behind, culled", Point(0.25f, 0.25f, -1), Point(0, 0, 1), MAX_FLOAT, true, false},
        {"from behind, no culling", Point(0.25f, 0.25f, -1), Point(0, 0, 1), MAX_FLOAT, false, true},
        {"segment ending on the triangle", Point(0.25f, 0.25f, 1), Point(0, 0, -1), 1.0f, true, false},
        {"segment reaching past", Point(0.25f, 0.25f, 1), Point(0, 0, -1), 1.5f, true, true},
        {"triangle behind the origin", Point(0.25f, 0.25f, -1), Point(0, 0, -1), MAX_FLOAT, false, false},
    };
    RayCollider collider;
    CollisionFaces faces;
    collider.SetDestination(&faces);
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        collider.SetMaxDist(c.m_fMaxDist);
        collider.SetCulling(c.m_bCulling);
        ASSERT_TRUE(collider.Collide(Ray(c.m_Orig, c.m_Dir), &model));
        EXPECT_EQ(collider.GetContactStatus(), c.m_bHit);
        ASSERT_EQ(faces.GetNbFaces(), c.m_bHit ? 1u : 0u);
        if (c.m_bHit)
        {
            EXPECT_FLOAT_EQ(faces.GetFaces()[0].mDistance, 1.0f);
            EXPECT_FLOAT_EQ(faces.GetFaces()[0].mU, 0.25f);
            EXPECT_FLOAT_EQ(faces.GetFaces()[0].mV, 0.25f);
        }
    }
    // Without a destination a hit only sets Contact.
    collider.SetDestination(nullptr);
    // Culling is off after the last case, but this ray meets the front side and would hit either
    // way.
    collider.SetMaxDist(MAX_FLOAT);
    ASSERT_TRUE(collider.Collide(Ray(Point(0.25f, 0.25f, 1), Point(0, 0, -1)), &model));
    EXPECT_TRUE(collider.GetContactStatus());
    EXPECT_FALSE(collider.Collide(Ray(Point(0, 0, 1), Point(0, 0, -1)), nullptr));
}

TEST(RayCollider, StackedTrianglesInTraversalOrderClosestOrFirst)
{
    cTestCoreServices services;
    sTestMesh m;
    // The triangles get the indices 0, 1 and 2 and lie at distances 1, 2 and 3 along the ray.
    for (float z : {-1.0f, -2.0f, -3.0f})
        m.AddTriangle(Point(0, 0, z), Point(1, 0, z), Point(0, 1, z));
    m.Finish();
    RayCollider collider;
    CollisionFaces faces;
    collider.SetDestination(&faces);
    const Ray ray(Point(0.25f, 0.25f, 0), Point(0, 0, -1));
    for (const sForm& form : k_FORMS)
    {
        SCOPED_TRACE(form.m_pName);
        Model model;
        ASSERT_TRUE(model.Build(MakeCreate(m, form)));
        // The end of the previous pass left the bound at 2.5, which would hide the third triangle.
        collider.SetMaxDist(MAX_FLOAT);
        collider.SetClosestHit(false);
        collider.SetFirstContact(false);
        ASSERT_TRUE(collider.Collide(ray, &model));
        EXPECT_EQ(faces.GetNbFaces(), 3u);
        collider.SetClosestHit(true);
        ASSERT_TRUE(collider.Collide(ray, &model));
        ASSERT_EQ(faces.GetNbFaces(), 1u);
        EXPECT_EQ(faces.GetFaces()[0].mFaceID, 0u);
        EXPECT_FLOAT_EQ(faces.GetFaces()[0].mDistance, 1.0f);
        collider.SetClosestHit(false);
        collider.SetFirstContact(true);
        ASSERT_TRUE(collider.Collide(ray, &model));
        // Only the count is checked: which triangle is found first depends on the traversal order
        // of the form.
        EXPECT_EQ(faces.GetNbFaces(), 1u);
        collider.SetFirstContact(false);
        collider.SetMaxDist(2.5f);
        ASSERT_TRUE(collider.Collide(ray, &model));
        // With a bound of 2.5 the triangles at 1 and 2 remain and the one at 3 drops out.
        EXPECT_EQ(faces.GetNbFaces(), 2u);
    }
}

TEST(RayCollider, ValidateSettingsNamesTheFirstConflict)
{
    RayCollider collider;
    EXPECT_EQ(collider.ValidateSettings(), nullptr);
    collider.SetClosestHit(true);
    collider.SetFirstContact(true);
    EXPECT_STREQ(collider.ValidateSettings(), "Closest hit doesn't work with First contact mode!");
    // The conflict between closest hit and first contact is still set, so this also pins down that
    // the distance bound is reported before it.
    collider.SetMaxDist(-1.0f);
    EXPECT_STREQ(collider.ValidateSettings(), "Higher distance bound must be positive!");
    collider.SetMaxDist(1.0f);
    collider.SetFirstContact(false);
    collider.SetTemporalCoherence(true);
    EXPECT_STREQ(collider.ValidateSettings(),
                 "Temporal coherence only works with First contact mode!");
    collider.SetTemporalCoherence(false);
    collider.SetClosestHit(false);
    // The earlier conflicts have to be cleared first, or one of their messages could be returned
    // in place of this one.
    collider.SetPrimitiveTests(false);
    EXPECT_STREQ(collider.ValidateSettings(),
                 "SkipPrimitiveTests not possible for RayCollider ! (not implemented)");
}

// Rays straight down onto the shared edges and vertices of a bumpy grid must hit: rounding
// put a whole-number hit point just outside both neighbouring triangles.
TEST(RayCollider, RaysOnSharedEdgesAndVerticesHit)
{
    cTestCoreServices services;
    constexpr int k_NX = 40, k_NZ = 30;
    sTestMesh m;
    for (int z = 0; z <= k_NZ; ++z)
        for (int x = 0; x <= k_NX; ++x)
        {
            const float px = float(x), pz = float(z);
            m.aVerts.insert(m.aVerts.end(),
                            {px, std::sin(px * 0.37f) + std::cos(pz * 0.23f), pz});
        }
    const uint32_t row = k_NX + 1;
    for (int z = 0; z < k_NZ; ++z)
        for (int x = 0; x < k_NX; ++x)
        {
            const uint32_t i = uint32_t(z) * row + uint32_t(x);
            // Both triangles of a cell wind so that their front side faces up, which lets downward
            // rays hit with culling on. They share the diagonal from i + 1 to i + row.
            m.aIndices.insert(m.aIndices.end(), {i, i + row, i + 1, i + 1, i + row, i + row + 1});
        }
    m.Finish();

    RayCollider collider;
    CollisionFaces faces;
    collider.SetDestination(&faces);
    // The heights stay within -2 to 2 and rays start at y = 5, so hits lie between 3 and 7 and the
    // bound never cuts one off.
    collider.SetMaxDist(10.0f);
    for (const sForm& form : k_FORMS)
    {
        Model model;
        ASSERT_TRUE(model.Build(MakeCreate(m, form)));
        // Straight down, and down as a turned ray geom casts it (cos of a float half pi).
        for (const Point& dir : {Point(0, -1, 0), Point(0, -1, -4.371139e-8f)})
        for (bool culling : {true, false})
        {
            SCOPED_TRACE(std::string(form.m_pName) + (culling ? ", culling" : ", no culling") +
                         (dir.z != 0 ? ", tilted" : ""));
            collider.SetCulling(culling);
            int misses = 0;
            std::string first;
            // Half steps inside the border: vertices, edges along x and z, cell diagonals.
            for (int hz = 1; hz < 2 * k_NZ; ++hz)
                for (int hx = 1; hx < 2 * k_NX; ++hx)
                {
                    // With hx and hz both even the ray goes through a vertex, as 2, 2 gives (1,
                    // 1). One odd value gives the middle of a cell edge, and two odd values the
                    // middle of a diagonal, as 3, 3 gives (1.5, 1.5). The tilted direction drifts
                    // by at most about 3e-7 in z on the way down, so it still aims at the same
                    // edge.
                    const Point orig(float(hx) * 0.5f, 5.0f, float(hz) * 0.5f);
                    ASSERT_TRUE(collider.Collide(Ray(orig, dir), &model));
                    if (collider.GetContactStatus())
                        continue;
                    // Misses are counted instead of failing one by one, and only the first
                    // position is kept for the message.
                    if (!misses++)
                        first = std::to_string(orig.x) + ", " + std::to_string(orig.z);
                }
            EXPECT_EQ(misses, 0) << "first miss at " << first;
        }
    }
}
