/*
 * Runs the tree against tree collider and compares its pairs with a brute-force separating axis
 * test over all triangle pairs. AllPairs and ListedPairs number a pair the same way, which is what
 * lets CompareWithOracle match the listed pairs with the verdicts. Other tests cover refused
 * input, the first contact and temporal coherence modes, models of one triangle and the release of
 * storage. Models point to their meshes and caches to their models, so the tests declare them in
 * that order.
 */
#include <gtest/gtest.h>

#include "coreservices.h"
#include "opc_aabbtreecollider.h"
#include "opc_testmesh.h"

using namespace Opcode;
using namespace opctest;

namespace
{
// Two triangles are disjoint exactly when some axis separates them. The 17 candidates are the two
// normals, the nine cross products of their edges, and three in-plane edge normals per triangle.
// The last six matter for coplanar triangles, where the edge products all point along the common
// normal and can't separate anything.
eVerdict PairOracle(const std::vector<sVec>& a, const std::vector<sVec>& b)
{
    const sVec ea[3] = {a[1] - a[0], a[2] - a[1], a[0] - a[2]};
    const sVec eb[3] = {b[1] - b[0], b[2] - b[1], b[0] - b[2]};
    const sVec na = Cross(ea[0], ea[1]), nb = Cross(eb[0], eb[1]);
    std::vector<sVec> axes = {na, nb};
    for (const sVec& x : ea)
    {
        axes.push_back(Cross(na, x));
        for (const sVec& y : eb)
            axes.push_back(Cross(x, y));
    }
    for (const sVec& y : eb)
        axes.push_back(Cross(nb, y));
    return FromGap(SatGap(a, b, axes), 1e-3);
}

// The verdict of pair (i, j) is stored at i * count1 + j. With 60 triangles in the second mesh,
// pair (2, 5) is entry 125.
std::vector<eVerdict> AllPairs(const sTestMesh& m0, const Matrix4x4* w0, const sTestMesh& m1,
                               const Matrix4x4* w1)
{
    // Widening one factor first makes the product a size_t instead of a 32-bit value.
    std::vector<eVerdict> v(size_t(m0.NbTris()) * m1.NbTris());
    for (udword i = 0; i < m0.NbTris(); ++i)
    {
        const std::vector<sVec> a = m0.Triangle(i, w0);
        for (udword j = 0; j < m1.NbTris(); ++j)
            v[size_t(i) * m1.NbTris() + j] = PairOracle(a, m1.Triangle(j, w1));
    }
    return v;
}

// nb1 must be the triangle count of model 1, or the keys won't line up with the verdicts from
// AllPairs. Duplicates are kept so that the comparison can count them.
std::vector<uint64_t> ListedPairs(const AABBTreeCollider& c, udword nb1)
{
    std::vector<uint64_t> listed;
    for (udword i = 0; i < c.GetNbPairs(); ++i)
        listed.push_back(uint64_t(c.GetPairs()[i].id0) * nb1 + c.GetPairs()[i].id1);
    return listed;
}
} // namespace

TEST(AABBTreeCollider, ListsExactlyTheOverlappingPairsInEveryForm)
{
    cTestCoreServices services;
    sTestMesh m0, m1;
    MakeRandomSoup(m0, 31, 70, 3.0f);
    MakeRandomSoup(m1, 32, 60, 3.0f);
    Model models0[4], models1[4];
    for (int f = 0; f < 4; ++f)
    {
        ASSERT_TRUE(models0[f].Build(MakeCreate(m0, k_FORMS[f])));
        ASSERT_TRUE(models1[f].Build(MakeCreate(m1, k_FORMS[f])));
    }
    // The seed is fixed, yet no expected pair is written down: the oracle works them out from the
    // same transforms, so the test doesn't depend on the exact values drawn.
    std::mt19937 rng(80);
    std::uniform_real_distribution<float> ang(-3.1f, 3.1f), pos(-3.0f, 3.0f);
    // One collider serves all 96 queries, so pairs left over from an earlier query would show up
    // as extras.
    AABBTreeCollider collider;
    int pairs = 0;
    for (int q = 0; q < 24; ++q)
    {
        const Matrix4x4 w0 = MakeTransform(ang(rng), ang(rng), ang(rng), Point(pos(rng), pos(rng), pos(rng)));
        const Matrix4x4 w1 = MakeTransform(ang(rng), ang(rng), ang(rng), Point(pos(rng), pos(rng), pos(rng)));
        // A null transform leaves the model where its mesh is. The periods 3 and 4 mix the cases:
        // both are null at queries 0 and 12, and at the others one or neither is.
        const Matrix4x4* p0 = q % 3 == 0 ? nullptr : &w0;
        const Matrix4x4* p1 = q % 4 == 0 ? nullptr : &w1;
        const std::vector<eVerdict> verdicts = AllPairs(m0, p0, m1, p1);
        std::set<uint64_t> plain;
        for (int f = 0; f < 4; ++f)
        {
            SCOPED_TRACE(::testing::Message() << "query " << q << ", " << k_FORMS[f].m_pName);
            BVTCache cache;
            cache.Model0 = &models0[f];
            cache.Model1 = &models1[f];
            collider.SetFirstContact(false);
            collider.SetTemporalCoherence(false);
            ASSERT_TRUE(collider.Collide(cache, p0, p1));
            const std::vector<uint64_t> listed = ListedPairs(collider, m1.NbTris());
            const sCheck c = CompareWithOracle(listed, verdicts);
            EXPECT_EQ(c.m_iMissing, 0);
            EXPECT_EQ(c.m_iExtra, 0);
            EXPECT_EQ(c.m_iDuplicates, 0);
            EXPECT_EQ(collider.GetContactStatus(), !listed.empty());
            // Forms may list pairs in different orders, so they are compared as sets, with the
            // first form as the reference. A set would hide repeats, which is why duplicates are
            // checked on the list before this.
            const std::set<uint64_t> got(listed.begin(), listed.end());
            if (f == 0)
                plain = got;
            else
                EXPECT_EQ(got, plain);
            pairs += int(got.size());
            if (!listed.empty())
            {
                // The cache must remember the first listed pair, since temporal coherence starts
                // from it. Without a pair there is nothing to compare.
                EXPECT_EQ(cache.id0, collider.GetPairs()[0].id0);
                EXPECT_EQ(cache.id1, collider.GetPairs()[0].id1);
            }
        }
    }
    // Guards against an empty test: if the random placements hardly ever touched, the comparisons
    // above would pass without proving much.
    EXPECT_GT(pairs, 200);
}

TEST(AABBTreeCollider, RefusesMismatchedFormsAndKeepsThePreviousResult)
{
    cTestCoreServices services;
    sTestMesh m;
    MakeRandomSoup(m, 33, 30, 2.0f);
    Model noLeaf, leaf, quantizedNoLeaf;
    ASSERT_TRUE(noLeaf.Build(MakeCreate(m, k_FORMS[1])));
    ASSERT_TRUE(leaf.Build(MakeCreate(m, k_FORMS[0])));
    ASSERT_TRUE(quantizedNoLeaf.Build(MakeCreate(m, k_FORMS[3])));
    AABBTreeCollider collider;
    BVTCache cache;
    cache.Model0 = &noLeaf;
    cache.Model1 = &noLeaf;
    ASSERT_TRUE(collider.Collide(cache));
    const udword nb = collider.GetNbPairs();
    EXPECT_GE(nb, m.NbTris()); // a mesh overlaps itself at least triangle by triangle

    struct sCase
    {
        const char* m_pName;
        const Model* m_p0;
        const Model* m_p1;
    };
    // The last two cases each differ in one property only: leaf nodes in the first, quantization
    // in the second. Both models must share the same form.
    const sCase cases[] = {
        {"no model 0", nullptr, &noLeaf},
        {"no model 1", &noLeaf, nullptr},
        {"leaf against no-leaf", &leaf, &noLeaf},
        {"quantized against float", &quantizedNoLeaf, &noLeaf},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        BVTCache bad;
        bad.Model0 = c.m_p0;
        bad.Model1 = c.m_p1;
        EXPECT_FALSE(collider.Collide(bad));
        // A refused call must leave the earlier result alone, so the input has to be checked
        // before the pair list is cleared.
        EXPECT_EQ(collider.GetNbPairs(), nb);
        EXPECT_TRUE(collider.GetContactStatus());
    }

    // Far apart: true, no pairs, no contact.
    Matrix4x4 far;
    far.Identity();
    far.SetTrans(Point(100, 0, 0));
    // Unlike a refusal, a valid query without overlaps succeeds and does replace the old pairs.
    ASSERT_TRUE(collider.Collide(cache, nullptr, &far));
    EXPECT_EQ(collider.GetNbPairs(), 0u);
    EXPECT_FALSE(collider.GetContactStatus());
}

TEST(AABBTreeCollider, FirstContactAndTemporalCoherence)
{
    cTestCoreServices services;
    sTestMesh m;
    MakeRandomSoup(m, 34, 40, 2.0f);
    Model model;
    ASSERT_TRUE(model.Build(MakeCreate(m, k_FORMS[1])));
    AABBTreeCollider collider;
    BVTCache cache;
    cache.Model0 = &model;
    cache.Model1 = &model;
    collider.SetFirstContact(true);
    ASSERT_TRUE(collider.Collide(cache));
    ASSERT_EQ(collider.GetNbPairs(), 1u);
    const Pair first = collider.GetPairs()[0];
    EXPECT_EQ(cache.id0, first.id0);
    EXPECT_EQ(cache.id1, first.id1);

    collider.SetTemporalCoherence(true);
    // The cache still holds the pair from the call before. That pair overlaps again, so one
    // triangle test answers the query and the trees aren't entered.
    ASSERT_TRUE(collider.Collide(cache));
    ASSERT_EQ(collider.GetNbPairs(), 1u);
    EXPECT_EQ(collider.GetNbBVBVTests(), 0u); // answered from the cached pair
    EXPECT_EQ(collider.GetNbPrimPrimTests(), 1u);
    EXPECT_EQ(collider.ValidateSettings(), nullptr);
    // Coherence is still on here, so switching first contact off creates the forbidden
    // combination. ValidateSettings reports it as text, and null means that the settings agree.
    collider.SetFirstContact(false);
    EXPECT_STREQ(collider.ValidateSettings(),
                 "Temporal coherence only works with First contact mode!");
}

// A one-triangle model has no tree; it is tested against the other model's triangles
// directly, on either side and against another single triangle.
TEST(AABBTreeCollider, SingleTriangleModelsAreTestedDirectly)
{
    cTestCoreServices services;
    sTestMesh one, other, terrain;
    one.AddTriangle(Point(-1, 0, -1), Point(1, 0, -1), Point(0, 0, 2));
    one.Finish();
    // This triangle crosses the plane y = 0 from (0, 0, 0) to (0.5, 0, 0.5), and the first
    // triangle lies in that plane around the origin, so the two overlap without any transform.
    other.AddTriangle(Point(0, -1, 0), Point(0, 1, 0), Point(0.5f, 0, 0.5f));
    other.Finish();
    MakeTerrain(terrain, 6, 6, 1.0f, 9);
    Model single, singleOther;
    ASSERT_TRUE(single.Build(MakeCreate(one, k_FORMS[1])));
    ASSERT_TRUE(singleOther.Build(MakeCreate(other, k_FORMS[1])));
    ASSERT_TRUE(single.HasSingleNode());
    const Matrix4x4 place = MakeTransform(0.2f, 0.5f, -0.1f, Point(3, 0.1f, 3));

    AABBTreeCollider collider;
    for (const sForm& form : k_FORMS)
    {
        SCOPED_TRACE(form.m_pName);
        Model tree;
        ASSERT_TRUE(tree.Build(MakeCreate(terrain, form)));
        // The single triangle is model 0 on the first pass and model 1 on the second, and its
        // transform moves with it.
        for (int side = 0; side < 2; ++side)
        {
            BVTCache cache;
            cache.Model0 = side ? &tree : &single;
            cache.Model1 = side ? &single : &tree;
            const Matrix4x4* w0 = side ? nullptr : &place;
            const Matrix4x4* w1 = side ? &place : nullptr;
            ASSERT_TRUE(collider.Collide(cache, w0, w1));
            const sTestMesh& a = side ? terrain : one;
            const sTestMesh& b = side ? one : terrain;
            // The oracle takes the meshes in the same order as the collider, so swapped ids in a
            // pair would be noticed. On the first pass id0 is 0 and the key equals id1; on the
            // second the count is 1 and the key equals id0.
            const std::vector<eVerdict> verdicts = AllPairs(a, w0, b, w1);
            const sCheck c = CompareWithOracle(ListedPairs(collider, b.NbTris()), verdicts);
            EXPECT_EQ(c.m_iMissing, 0);
            EXPECT_EQ(c.m_iExtra, 0);
            EXPECT_GT(collider.GetNbPairs(), 0u);
        }
    }
    BVTCache both;
    both.Model0 = &single;
    both.Model1 = &singleOther;
    ASSERT_TRUE(collider.Collide(both));
    ASSERT_EQ(collider.GetNbPairs(), 1u);
    Matrix4x4 away;
    away.Identity();
    // Raised by 5, the second triangle spans y from 4 to 6 and no longer reaches the plane of the
    // first.
    away.SetTrans(Point(0, 5, 0));
    ASSERT_TRUE(collider.Collide(both, nullptr, &away));
    EXPECT_EQ(collider.GetNbPairs(), 0u);
}

TEST(AABBTreeCollider, ReleasePairsFreesTheStorage)
{
    cTestCoreServices services;
    sTestMesh m;
    MakeRandomSoup(m, 35, 20, 1.0f);
    Model model;
    ASSERT_TRUE(model.Build(MakeCreate(m, k_FORMS[1])));
    // A program-wide collider outlives one pass of the services; its storage must be given
    // back before they go.
    static AABBTreeCollider s_collider;
    BVTCache cache;
    cache.Model0 = &model;
    cache.Model1 = &model;
    ASSERT_TRUE(s_collider.Collide(cache));
    // Capacity is checked as well as the count, because an empty list can still own its block.
    EXPECT_GT(s_collider.GetPairsCapacity(), 0u);
    s_collider.ReleasePairs();
    EXPECT_EQ(s_collider.GetPairsCapacity(), 0u);
    EXPECT_EQ(s_collider.GetNbPairs(), 0u);
}
