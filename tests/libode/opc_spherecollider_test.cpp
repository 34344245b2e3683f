/*
 * Checks sphere queries on collision trees against the exact point-to-triangle distance in double
 * precision, and against cases placed on the limits of the overlap test. A triangle counts as
 * touched when its distance from the centre is below the radius, so one wholly inside the sphere
 * is touched too. The random queries run on four tree forms, with and without a transform, and the
 * forms must agree with each other. The remaining tests fix the results for exact contact, for a
 * sphere around the whole mesh and for one that misses it.
 */
#include <gtest/gtest.h>

#include "coreservices.h"
#include "opc_spherecollider.h"
#include "opc_testmesh.h"

using namespace Opcode;
using namespace opctest;

namespace
{
// Distance from p to the triangle, in double precision (closest point by regions).
double PointTriangleDistance(const sVec& p, const std::vector<sVec>& t)
{
    // Finds which feature of the triangle is nearest: a vertex, an edge or the face. d1 to d6 are
    // the projections of p, seen from a, b and c in turn, onto the edges ab and ac. The triangle
    // must have an area, or the divisions below can fail.
    const sVec a = t[0], b = t[1], c = t[2];
    const sVec ab = b - a, ac = c - a, ap = p - a;
    const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    auto dist = [&](const sVec& q) { return std::sqrt(Dot(p - q, p - q)); };
    if (d1 <= 0 && d2 <= 0)
        return dist(a);
    const sVec bp = p - b;
    const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return dist(b);
    // vc, vb and va are the unscaled barycentric weights of c, b and a. A weight of zero or less
    // puts p on or beyond the opposite edge. The divisor d1 - d3 equals the squared length of ab.
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return dist(a + ab * (d1 / (d1 - d3)));
    const sVec cp = p - c;
    const double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return dist(c);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return dist(a + ac * (d2 / (d2 - d6)));
    // For the triangle (0,0,0), (4,0,0), (0,4,0) and p = (2.5, 2.5, 0), va is 36 - 100 = -64 and
    // both differences are 16. The closest point is then the middle of bc, (2, 2, 0), at a
    // distance of about 0.707.
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return dist(b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))));
    // No vertex or edge was nearest, so p projects into the face. The weights are scaled to sum to
    // one.
    const double denom = 1.0 / (va + vb + vc);
    return dist(a + ab * (vb * denom) + ac * (vc * denom));
}

// Widens the indices to the 64-bit type that CompareWithOracle takes.
std::vector<uint64_t> Listed(const SphereCollider& c)
{
    return std::vector<uint64_t>(c.GetTouchedPrimitives(),
                                 c.GetTouchedPrimitives() + c.GetNbTouchedPrimitives());
}
} // namespace

TEST(SphereCollider, ListsExactlyTheTouchedTrianglesInEveryForm)
{
    cTestCoreServices services;
    sTestMesh m;
    MakeRandomSoup(m, 12, 120, 5.0f);
    Model models[4];
    for (int f = 0; f < 4; ++f)
        ASSERT_TRUE(models[f].Build(MakeCreate(m, k_FORMS[f])));

    const Matrix4x4 world = MakeTransform(-0.7f, 0.4f, 1.3f, Point(-1.0f, 0.5f, 2.0f));
    std::mt19937 rng(78);
    std::uniform_real_distribution<float> pos(-6.0f, 6.0f), rad(0.1f, 3.5f);
    SphereCollider collider;
    SphereCache cache;
    int hits = 0;
    for (int q = 0; q < 200; ++q)
    {
        const Sphere sphere(Point(pos(rng), pos(rng), pos(rng)), rad(rng));
        const Matrix4x4* pWorld = q % 2 ? &world : nullptr;
        std::vector<eVerdict> verdicts(m.NbTris());
        // Distance minus radius is the gap: negative when the sphere reaches the triangle. A
        // distance of 2 with a radius of 2.0005 falls within the margin and is not judged.
        for (udword t = 0; t < m.NbTris(); ++t)
            verdicts[t] = FromGap(
                PointTriangleDistance(ToVec(sphere.mCenter), m.Triangle(t, pWorld)) - sphere.mRadius,
                1e-3);
        std::set<udword> plain;
        for (int f = 0; f < 4; ++f)
        {
            SCOPED_TRACE(::testing::Message() << "query " << q << ", " << k_FORMS[f].m_pName);
            collider.SetFirstContact(false);
            ASSERT_TRUE(collider.Collide(cache, sphere, &models[f], nullptr, pWorld));
            const sCheck c = CompareWithOracle(Listed(collider), verdicts);
            EXPECT_EQ(c.m_iMissing, 0);
            EXPECT_EQ(c.m_iExtra, 0);
            EXPECT_EQ(c.m_iDuplicates, 0);
            const std::set<udword> got(collider.GetTouchedPrimitives(),
                                       collider.GetTouchedPrimitives() +
                                           collider.GetNbTouchedPrimitives());
            // The first form sets the expected list, and the others must match it even for
            // triangles the oracle left open.
            if (f == 0)
                plain = got;
            else
                EXPECT_EQ(got, plain);
            hits += int(got.size());
        }
    }
    EXPECT_GT(hits, 500);
}

TEST(SphereCollider, BoundaryCasesOfTheTriangleTest)
{
    SphereCollider collider;
    const Point v0(0, 0, 0), v1(4, 0, 0), v2(0, 4, 0);
    struct sCase
    {
        const char* m_pName;
        Sphere m_Sphere;
        Point m_aTri[3];
        bool m_bOverlap;
    };
    // Exact contact counts at a vertex but not on the face, so these two cases fix different
    // comparisons. The long edge is about 0.707 from its centre, between the radii 0.6 and 0.8.
    // The coincident vertices have no normal and lie about 3.46 from the centre, so they must be
    // rejected without one.
    const sCase cases[] = {
        {"surface through a vertex", Sphere(Point(-1, 0, 0), 1.0f), {v0, v1, v2}, true},
        {"touching the face exactly", Sphere(Point(1, 1, 2), 2.0f), {v0, v1, v2}, false},
        {"just into the face", Sphere(Point(1, 1, 2), 2.001f), {v0, v1, v2}, true},
        {"near the long edge", Sphere(Point(2.5f, 2.5f, 0), 0.8f), {v0, v1, v2}, true},
        {"off the long edge", Sphere(Point(2.5f, 2.5f, 0), 0.6f), {v0, v1, v2}, false},
        {"three coincident vertices outside", Sphere(Point(0, 0, 0), 1.0f),
         {Point(2, 2, 2), Point(2, 2, 2), Point(2, 2, 2)}, false},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        // The query set-up is not public: a one-triangle model runs the test directly.
        cTestCoreServices services;
        sTestMesh one;
        one.AddTriangle(c.m_aTri[0], c.m_aTri[1], c.m_aTri[2]);
        one.Finish();
        Model model;
        ASSERT_TRUE(model.Build(MakeCreate(one, k_FORMS[1])));
        SphereCache cache;
        ASSERT_TRUE(collider.Collide(cache, c.m_Sphere, &model));
        EXPECT_EQ(collider.GetContactStatus(), c.m_bOverlap);
        EXPECT_EQ(collider.GetNbTouchedPrimitives(), c.m_bOverlap ? 1u : 0u);
    }
}

TEST(SphereCollider, EnclosingSphereDumpsTheRootAndFirstContactStopsAtOne)
{
    cTestCoreServices services;
    sTestMesh m;
    MakeTerrain(m, 6, 6, 1.0f, 8);
    SphereCollider collider;
    SphereCache cache;
    for (const sForm& form : k_FORMS)
    {
        SCOPED_TRACE(form.m_pName);
        Model model;
        ASSERT_TRUE(model.Build(MakeCreate(m, form)));
        const Sphere all(Point(3, 0, 3), 20.0f);
        collider.SetFirstContact(false);
        ASSERT_TRUE(collider.Collide(cache, all, &model));
        EXPECT_EQ(collider.GetNbTouchedPrimitives(), m.NbTris());
        EXPECT_EQ(collider.GetNbVolumePrimTests(), 0u);
        // Only the root's volume is tested: it lies wholly inside the sphere, so its triangles are
        // listed without tests of their own.
        EXPECT_EQ(collider.GetNbVolumeBVTests(), 1u);
        collider.SetFirstContact(true);
        ASSERT_TRUE(collider.Collide(cache, all, &model));
        EXPECT_EQ(collider.GetNbTouchedPrimitives(), 1u);
        // The sphere's lowest point is at y = 8, far above terrain heights of at most 0.3. First
        // contact is still on, and the earlier hit must not carry over.
        ASSERT_TRUE(collider.Collide(cache, Sphere(Point(3, 9, 3), 1.0f), &model));
        EXPECT_FALSE(collider.GetContactStatus());
        EXPECT_EQ(collider.GetNbTouchedPrimitives(), 0u);
    }
    EXPECT_EQ(collider.ValidateSettings(), nullptr);
}
