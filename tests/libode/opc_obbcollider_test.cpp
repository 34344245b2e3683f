/*
 * Checks box queries on collision trees against a separating-axis test in double precision, and
 * against hand-made cases with a known answer. Random boxes are turned into corner points,
 * BoxTriangleOracle gives a verdict per triangle, and CompareWithOracle matches those verdicts
 * with the indices the collider lists. The random queries run on four trees built from one mesh,
 * so the tree forms are also held against each other. A collider is reused within a test, so a
 * setting made for one query stays in force until it is set again.
 */
#include <gtest/gtest.h>

#include "coreservices.h"
#include "opc_obbcollider.h"
#include "opc_testmesh.h"

using namespace Opcode;
using namespace opctest;

namespace
{
// Bit a of i picks the side along box axis a, so i = 5 (binary 101) gives the corner at +axis 0,
// -axis 1, +axis 2. Row a of mRot is taken as the world direction of axis a, which fits the
// row-vector convention of MakeTransform.
std::vector<sVec> BoxCorners(const OBB& box)
{
    std::vector<sVec> corners;
    for (int i = 0; i < 8; ++i)
    {
        sVec p = ToVec(box.mCenter);
        for (int a = 0; a < 3; ++a)
        {
            const double s = (i >> a) & 1 ? 1.0 : -1.0;
            const Point axis(box.mRot.m[a][0], box.mRot.m[a][1], box.mRot.m[a][2]);
            p = p + ToVec(axis) * (s * box.mExtents[a]);
        }
        corners.push_back(p);
    }
    return corners;
}

// Collects the 13 candidate axes for a box and a triangle: the triangle normal, the 3 box axes and
// the 9 cross products of box axes with edges. An edge parallel to a box axis gives a zero cross
// product, which SatGap skips. Gaps within 1e-3 of zero come back as k_UNSURE, so rounding in the
// float query cannot fail the test.
eVerdict BoxTriangleOracle(const OBB& box, const std::vector<sVec>& tri)
{
    std::vector<sVec> axes;
    const sVec edges[3] = {tri[1] - tri[0], tri[2] - tri[1], tri[0] - tri[2]};
    axes.push_back(Cross(edges[0], edges[1]));
    for (int a = 0; a < 3; ++a)
    {
        const sVec axis = ToVec(Point(box.mRot.m[a][0], box.mRot.m[a][1], box.mRot.m[a][2]));
        axes.push_back(axis);
        for (const sVec& e : edges)
            axes.push_back(Cross(axis, e));
    }
    return FromGap(SatGap(BoxCorners(box), tri, axes), 1e-3);
}

// Extents start at 0.1, so a box is never flat. C++ leaves the evaluation order of the arguments
// open, so one seed may give different boxes on another compiler; checks must not depend on a
// particular box.
OBB RandomBox(std::mt19937& rng, float half)
{
    std::uniform_real_distribution<float> pos(-half, half), ext(0.1f, 3.0f), ang(-3.1f, 3.1f);
    OBB box;
    box.mCenter = Point(pos(rng), pos(rng), pos(rng));
    box.mExtents = Point(ext(rng), ext(rng), ext(rng));
    const Matrix4x4 r = MakeTransform(ang(rng), ang(rng), ang(rng), Point(0, 0, 0));
    r.GetRotation(box.mRot);
    return box;
}

// Widens the indices to the 64-bit type that CompareWithOracle takes.
std::vector<uint64_t> Listed(const OBBCollider& c)
{
    return std::vector<uint64_t>(c.GetTouchedPrimitives(),
                                 c.GetTouchedPrimitives() + c.GetNbTouchedPrimitives());
}
} // namespace

// Every tree form lists exactly the triangles an independent double-precision test finds,
// with and without a model transform; quantized forms find what the float forms find.
TEST(OBBCollider, ListsExactlyTheTouchedTrianglesInEveryForm)
{
    cTestCoreServices services;
    sTestMesh m;
    MakeRandomSoup(m, 11, 120, 5.0f);
    Model models[4];
    for (int f = 0; f < 4; ++f)
        ASSERT_TRUE(models[f].Build(MakeCreate(m, k_FORMS[f])));

    const Matrix4x4 world = MakeTransform(0.3f, -1.1f, 2.0f, Point(1.0f, -2.0f, 0.5f));
    std::mt19937 rng(77);
    OBBCollider collider;
    OBBCache cache;
    int sureChecks = 0, hits = 0;
    for (int q = 0; q < 150; ++q)
    {
        const OBB box = RandomBox(rng, 6.0f);
        const Matrix4x4* pWorld = q % 2 ? &world : nullptr;
        std::vector<eVerdict> verdicts(m.NbTris());
        // The verdicts depend on the box and the transform but not on the tree form, so one pass
        // serves all four models.
        for (udword t = 0; t < m.NbTris(); ++t)
            verdicts[t] = BoxTriangleOracle(box, m.Triangle(t, pWorld));

        std::set<udword> plain;
        for (int f = 0; f < 4; ++f)
        {
            SCOPED_TRACE(::testing::Message() << "query " << q << ", " << k_FORMS[f].m_pName);
            collider.SetFirstContact(false);
            collider.SetTemporalCoherence(false);
            ASSERT_TRUE(collider.Collide(cache, box, &models[f], nullptr, pWorld));
            const sCheck c = CompareWithOracle(Listed(collider), verdicts);
            EXPECT_EQ(c.m_iMissing, 0);
            EXPECT_EQ(c.m_iExtra, 0);
            EXPECT_EQ(c.m_iDuplicates, 0);
            EXPECT_EQ(collider.GetContactStatus(), collider.GetNbTouchedPrimitives() != 0);
            const std::set<udword> got(collider.GetTouchedPrimitives(),
                                       collider.GetTouchedPrimitives() +
                                           collider.GetNbTouchedPrimitives());
            // Form 0 is the plain float tree. The other forms must match its set exactly,
            // including triangles the oracle calls unsure, which CompareWithOracle does not judge.
            if (f == 0)
                plain = got;
            else
                EXPECT_EQ(got, plain);
            sureChecks += c.m_iSure;
            hits += int(got.size());
        }
    }
    EXPECT_GT(hits, 500); // the queries do reach the mesh
    // At most 150 queries * 4 forms * 120 triangles = 72000 verdicts can be sure. Asking for more
    // than 60000 keeps a too cautious oracle from passing the test by judging little.
    EXPECT_GT(sureChecks, 60000);
}

TEST(OBBCollider, EnclosingMissingAndFirstContactQueries)
{
    cTestCoreServices services;
    sTestMesh m;
    MakeTerrain(m, 8, 8, 1.0f, 5);
    OBBCollider collider;
    OBBCache cache;
    for (const sForm& form : k_FORMS)
    {
        SCOPED_TRACE(form.m_pName);
        Model model;
        ASSERT_TRUE(model.Build(MakeCreate(m, form)));
        // The box spans -6 to 14 in x and z and -10 to 10 in y, around a terrain of 0 to 8 with
        // heights within 0.3.
        OBB all;
        all.mCenter = Point(4, 0, 4);
        all.mExtents = Point(10, 10, 10);
        all.mRot.Identity();
        collider.SetFirstContact(false);
        ASSERT_TRUE(collider.Collide(cache, all, &model));
        EXPECT_EQ(collider.GetNbTouchedPrimitives(), m.NbTris());
        EXPECT_EQ(collider.GetNbVolumePrimTests(), 0u); // the root was dumped untested
        EXPECT_TRUE(collider.GetContactStatus());

        collider.SetFirstContact(true);
        ASSERT_TRUE(collider.Collide(cache, all, &model));
        EXPECT_EQ(collider.GetNbTouchedPrimitives(), 1u);
        EXPECT_TRUE(collider.GetContactStatus());

        OBB away = all;
        away.mCenter = Point(40, 0, 0);
        away.mExtents = Point(1, 1, 1);
        // First contact is still on from the query before. It must be off here, because the later
        // query with the enclosing box expects the full triangle count.
        collider.SetFirstContact(false);
        ASSERT_TRUE(collider.Collide(cache, away, &model));
        EXPECT_EQ(collider.GetNbTouchedPrimitives(), 0u);
        EXPECT_FALSE(collider.GetContactStatus());

        // A null model answers false and keeps the previous result.
        ASSERT_TRUE(collider.Collide(cache, all, &model));
        EXPECT_FALSE(collider.Collide(cache, away, nullptr));
        EXPECT_EQ(collider.GetNbTouchedPrimitives(), m.NbTris());
        EXPECT_TRUE(collider.GetContactStatus());
    }
}

TEST(OBBCollider, SingleTriangleAndSurfaceContact)
{
    cTestCoreServices services;
    sTestMesh one;
    one.AddTriangle(Point(0, 0, 0), Point(2, 0, 0), Point(0, 0, 2));
    one.Finish();
    Model model;
    ASSERT_TRUE(model.Build(MakeCreate(one, k_FORMS[1])));
    ASSERT_TRUE(model.HasSingleNode());
    OBBCollider collider;
    OBBCache cache;
    struct sCase
    {
        const char* m_pName;
        Point m_Center;
        bool m_bListed;
    };
    // The box is 1 wide and 2 high, so a centre at y = 1.0 puts its bottom exactly on the
    // triangle's plane, and that contact counts. In the last case the box covers 1.5 to 2.5 in x
    // and z and overlaps the triangle's bounding box, but its nearest corner has x + z = 3 while
    // the hypotenuse lies at 2. Only the triangle's own shape separates them.
    const sCase cases[] = {
        {"box resting on the triangle", Point(0.5f, 1.0f, 0.5f), true},
        {"box a hair above", Point(0.5f, 1.001f, 0.5f), false},
        {"box through the triangle", Point(0.5f, 0.2f, 0.5f), true},
        {"box beside the hypotenuse", Point(2.0f, 0.0f, 2.0f), false},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        OBB box;
        box.mCenter = c.m_Center;
        box.mExtents = Point(0.5f, 1.0f, 0.5f);
        box.mRot.Identity();
        ASSERT_TRUE(collider.Collide(cache, box, &model));
        EXPECT_EQ(collider.GetNbTouchedPrimitives(), c.m_bListed ? 1u : 0u);
        EXPECT_EQ(collider.GetContactStatus(), c.m_bListed);
    }
}

// ValidateSettings returns null for a usable combination and a message otherwise; no model or
// query is needed.
TEST(OBBCollider, TemporalCoherenceNeedsFirstContact)
{
    OBBCollider collider;
    EXPECT_EQ(collider.ValidateSettings(), nullptr);
    collider.SetTemporalCoherence(true);
    EXPECT_STREQ(collider.ValidateSettings(),
                 "Temporal coherence only works with First contact mode!");
    collider.SetFirstContact(true);
    EXPECT_EQ(collider.ValidateSettings(), nullptr);
}
