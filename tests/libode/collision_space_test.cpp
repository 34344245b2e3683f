/*
 * Runs the space kinds against a plain pairwise check and pins the rules of cleaning, listing,
 * ordering and cleanup. Random scenes are built without a space, added to a space of each kind in
 * turn, collided, and taken out again before that space is destroyed. The expected pairs come from
 * the geoms' boxes and flags, which are current only after dSpaceClean, so filling must come
 * before computing them. Pair sets are compared sorted, except in the tests about callback order.
 * Smaller tests cover single rules with a few geoms and end with the calls that stop the program.
 */
#include "collision_space.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "collision_octreespace.h"
#include "collision_quadtreespace.h"
#include "collisiontest.h"
#include "world.h"
#include "expectedboxes.h"

namespace
{
using tPairs = std::vector<std::pair<dGeomID, dGeomID>>;

// The pair test written out independently of the library.
bool oraclePair(dGeomID a, dGeomID b)
{
    if (!(a->gflags & GEOM_ENABLED) || !(b->gflags & GEOM_ENABLED))
        return false;
    // The first condition matters: two geoms without a body both have a null pointer, which must
    // not count as a shared body.
    if (a->body && a->body == b->body)
        return false;
    // Both bodies must be resting. A resting body still pairs with an active one and with a geom
    // that has no body.
    if (a->body && b->body && (a->body->flags & dxBodyDisabled) &&
        (b->body->flags & dxBodyDisabled))
        return false;
    // One matching direction is enough: category 1 against collide 1 passes even if the other
    // direction gives 0.
    if (!(a->category_bits & b->collide_bits) && !(a->collide_bits & b->category_bits))
        return false;
    for (int i = 0; i < 3; i++)
    {
        // Touching counts, since an upper bound of 1 against a lower bound of 1 passes. The test
        // is written as a negated acceptance so that a NaN bound, for which every comparison is
        // false, rejects the pair.
        if (!(a->aabb[2 * i] <= b->aabb[2 * i + 1] && b->aabb[2 * i] <= a->aabb[2 * i + 1]))
            return false;
    }
    return true;
}

// Visits each unordered pair once with j > i, puts the lower pointer first and sorts, so the
// result can be compared with a space's pairs whatever order they came in. The boxes must be up to
// date before the call.
tPairs oracleSelf(const std::vector<dGeomID>& geoms)
{
    tPairs pairs;
    for (size_t i = 0; i < geoms.size(); i++)
        for (size_t j = i + 1; j < geoms.size(); j++)
            if (oraclePair(geoms[i], geoms[j]))
                pairs.emplace_back(std::min(geoms[i], geoms[j]), std::max(geoms[i], geoms[j]));
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// A random scene: boxes and spheres of many sizes, some disabled, some on shared or resting
// bodies, a few with filtering bits, a few far away or unbounded.
struct sScene
{
    dxWorld* world = dWorldCreate();
    std::vector<dxBody*> bodies;
    std::vector<dGeomID> geoms;
    std::mt19937 rng;

    explicit sScene(uint32_t seed) : rng(seed)
    {
        // The bodies at index 1, 3 and 5 are resting, so a scene can have pairs with no, one or
        // two resting bodies.
        for (int i = 0; i < 6; i++)
        {
            bodies.push_back(dBodyCreate(world));
            if (i % 2)
                bodies.back()->flags |= dxBodyDisabled;
        }
    }
    // The geoms belong to the scene. They must have been taken out of any space that was destroyed
    // earlier, or they would be destroyed twice.
    ~sScene()
    {
        for (dGeomID g : geoms)
            dGeomDestroy(g);
        dWorldDestroy(world);
    }

    // Several draws inside one call's arguments may run in any order, so a seed can give different
    // scenes with different compilers. The tests that use scenes derive their expected pairs from
    // the scene itself and do not depend on this.
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    // Gives 0 to n - 1, so n must be at least 1; pick(10) == 0 holds about once in ten draws.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    // Geoms are made without a space, then added, so one scene can be filed in every kind.
    void build(int n, float extent, bool withSpecials)
    {
        for (int i = 0; i < n; i++)
        {
            dGeomID g;
            // Sizes are spread evenly on a log scale, for extent 20 from 0.05 to 6. Tiny and large
            // geoms are then both common, which puts them at many cell sizes and tree depths.
            float size = std::exp(uniform(std::log(0.05f), std::log(extent * 0.3f)));
            if (pick(2))
                g = dCreateSphere(nullptr, size * 0.5f);
            else
                g = dCreateBox(nullptr, size, size * uniform(0.2f, 2), size * uniform(0.2f, 2));
            placeGeom(g, uniform(-extent, extent), uniform(-extent, extent),
                      uniform(-extent, extent));
            // The Z part of the axis lies between 1 and 3, so the axis cannot be zero.
            rotateGeom(g, uniform(-1, 1), uniform(-1, 1), uniform(-1, 1) + 2, uniform(-3, 3));
            if (pick(10) == 0)
                g->gflags &= ~GEOM_ENABLED;
            // A bound geom uses its body's placement, so the random one set above no longer
            // applies, and geoms on the same body share one position. About one geom in eight is
            // bound.
            if (pick(8) == 0)
                dGeomSetBody(g, bodies[pick(static_cast<int>(bodies.size()))]);
            if (pick(10) == 0)
            {
                // The bits are 1, 2 or 4, drawn apart for category and collide, so a pair may
                // match in one direction, in both or in none.
                g->category_bits = 1u << pick(3);
                g->collide_bits = 1u << pick(3);
            }
            geoms.push_back(g);
        }
        if (!withSpecials)
            return;
        // Far away (cell bounds beyond int32), unbounded, and undefined boxes.
        dGeomID far1 = dCreateBox(nullptr, 1, 1, 1);
        // The two far boxes share the same x, and on Y they cover -0.5 to 0.5 and 0 to 1. They
        // overlap, so a correct space has to find a pair out here.
        placeGeom(far1, 3e12f, 0, 0);
        dGeomID far2 = dCreateBox(nullptr, 1, 1, 1);
        placeGeom(far2, 3e12f, 0.5f, 0);
        geoms.push_back(far1);
        geoms.push_back(far2);
        geoms.push_back(dCreatePlane(nullptr, 0, 1, 0, 0));
        geoms.push_back(dCreatePlane(nullptr, 0.6f, 0.8f, 0, 0));
        dGeomID bad = dCreateSphere(nullptr, 1);
        // The NaN position spoils the box, and the geom must then pair with nothing, not even the
        // planes.
        placeGeom(bad, std::numeric_limits<float>::quiet_NaN(), 0, 0);
        geoms.push_back(bad);
    }

    void fill(dSpaceID space)
    {
        for (dGeomID g : geoms)
            dSpaceAdd(space, g);
        // Computes the boxes and files the geoms. The pairwise check reads those same boxes, so it
        // must run after this.
        dSpaceClean(space);
    }
    void empty(dSpaceID space)
    {
        // Must run before the space is destroyed: with the default cleanup mode the space would
        // destroy the geoms that the scene still uses.
        for (dGeomID g : geoms)
            dSpaceRemove(space, g);
    }
};

tPairs collidePairs(dSpaceID space)
{
    sPairRecorder rec;
    dSpaceCollide(space, &rec, &sPairRecorder::callback);
    return rec.sorted();
}

// A tree space queried by one of its own geoms pairs it with every other geom it may touch.
void expectOwnGeomQueries(dSpaceID space, const std::vector<dGeomID>& geoms)
{
    for (dGeomID g : geoms)
    {
        // A disabled geom queries nothing, so there is no result to compare.
        if (!(g->gflags & GEOM_ENABLED))
            continue;
        tPairs expected;
        // The geom is itself in the queried space, so the space has to leave out the pair of the
        // geom with itself.
        for (dGeomID other : geoms)
            if (other != g && oraclePair(g, other))
                expected.emplace_back(std::min(g, other), std::max(g, other));
        std::sort(expected.begin(), expected.end());
        sPairRecorder rec;
        dSpaceCollide2(g, space, &rec, &sPairRecorder::callback);
        // A fatal assertion in a helper ends the helper, not the calling test: the first wrong
        // geom is reported and the rest of this scene's queries are skipped.
        ASSERT_EQ(rec.sorted(), expected);
    }
}

// The lambdas capture nothing and so convert to plain function pointers. Each call makes a fresh
// space that the caller destroys.
struct sSpaceKind
{
    const char* m_pName;
    dSpaceID (*m_pCreate)();
};

// The levels bound the cell sizes as powers of two. With 0..0 there is one size, 1, for tiny and
// large boxes alike; -10..20 gives a very wide range.
dSpaceID makeHash(int lo, int hi)
{
    dSpaceID s = dHashSpaceCreate(nullptr);
    dHashSpaceSetLevels(s, lo, hi);
    return s;
}

// The trees are centred off the origin: the root covers -23 to 25 on X and -25 to 23 on Z. Scenes
// of extent 40 therefore also put geoms outside the root and across its edge.
const dVector3 k_CENTRE = {1, 0, -1, 0};
const dVector3 k_EXTENTS = {24, 24, 24, 0};

const sSpaceKind k_SPACE_KINDS[] = {
    {"simple", [] { return dSimpleSpaceCreate(nullptr); }},
    {"hash default", [] { return dHashSpaceCreate(nullptr); }},
    {"hash 0..0", [] { return makeHash(0, 0); }},
    {"hash -10..20", [] { return makeHash(-10, 20); }},
    {"quadtree 0", [] { return dQuadTreeSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 0); }},
    {"quadtree 3", [] { return dQuadTreeSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 3); }},
    {"octree 1", [] { return dOctTreeSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 1); }},
    {"octree 3", [] { return dOctTreeSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 3); }},
};
} // namespace

// Every space reports exactly the pairs that pass the pair test, each once.
TEST(dxSpace, EveryKindReportsExactlyThePotentiallyTouchingPairs)
{
    cTestCoreServices services;
    size_t totalPairs = 0;
    for (uint32_t seed = 1; seed <= 12; seed++)
    {
        sScene scene(seed);
        // Seeds 1 to 5 make 40 geoms and later ones 150; odd seeds use extent 20 and even ones 40;
        // seeds 3, 6, 9 and 12 add the far, unbounded and NaN geoms.
        scene.build(seed < 6 ? 40 : 150, seed % 2 ? 20.0f : 40.0f, seed % 3 == 0);
        for (const sSpaceKind& kind : k_SPACE_KINDS)
        {
            SCOPED_TRACE(testing::Message() << kind.m_pName << " seed " << seed);
            dSpaceID space = kind.m_pCreate();
            scene.fill(space);
            // Computed anew for each kind, because the moves at the end of the previous round stay
            // in the scene.
            tPairs expected = oracleSelf(scene.geoms);
            tPairs got = collidePairs(space);
            EXPECT_EQ(got, expected);
            totalPairs += expected.size();
            // Of the kinds in the table, only the quadtrees and octrees get the query by one of
            // their own geoms.
            if (space->type == dQuadTreeSpaceClass || space->type == dOctTreeSpaceClass)
                expectOwnGeomQueries(space, scene.geoms);

            // Move half the geoms and collide again: the cleaning pass refiles them.
            for (size_t i = 0; i < scene.geoms.size(); i += 2)
                if (scene.geoms[i]->pos && std::isfinite(scene.geoms[i]->pos[0]))
                    placeGeom(scene.geoms[i], scene.uniform(-20, 20), scene.uniform(-20, 20),
                              scene.uniform(-20, 20));
            dSpaceClean(space);
            // Without the clean above, the space would still hold the moved geoms by their old
            // boxes.
            EXPECT_EQ(collidePairs(space), oracleSelf(scene.geoms));
            scene.empty(space);
            EXPECT_EQ(dSpaceGetNumGeoms(space), 0);
            dSpaceDestroy(space);
        }
    }
    // Guards against scenes so sparse that empty results would match and prove nothing.
    EXPECT_GT(totalPairs, 500u);
}

// A moving space against a static one through dSpaceCollide2: every kind, and the linked tree
// pairs, give the cross pairs of the pair test (a resting body never meets a plus space).
TEST(dSpaceCollide2, MovingAgainstStaticGivesTheCrossPairs)
{
    cTestCoreServices services;
    struct sPairKind
    {
        const char* m_pName;
        dSpaceID (*m_pMoving)();
        dSpaceID (*m_pStatic)();
        bool m_bLink;
    };
    // The linked rows use equal extents and depths so that the blocks correspond one to one. The
    // unlinked rows use different depths, and there the query has to start at the static tree's
    // root.
    const sPairKind kinds[] = {
        {"simple", [] { return dSimpleSpaceCreate(nullptr); },
         [] { return dSimpleSpaceCreate(nullptr); }, false},
        {"hash", [] { return dHashSpaceCreate(nullptr); }, [] { return dHashSpaceCreate(nullptr); },
         false},
        {"quadtree linked", [] { return dQuadTreeSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 3); },
         [] { return dQuadTreePlusSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 3); }, true},
        {"quadtree unlinked", [] { return dQuadTreeSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 2); },
         [] { return dQuadTreePlusSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 3); }, false},
        {"octree linked", [] { return dOctTreeSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 2); },
         [] { return dOctTreePlusSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 2); }, true},
        {"octree plus 0", [] { return dOctTreeSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 2); },
         [] { return dOctTreePlusSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 0); }, false},
    };
    size_t totalPairs = 0;
    for (uint32_t seed = 1; seed <= 8; seed++)
    {
        // The static scene's seed is offset by 100, so it never repeats a moving scene of the same
        // run. Neither has the far or unbounded geoms.
        sScene moving(seed);
        moving.build(40, 20, false);
        sScene fixed(seed + 100);
        fixed.build(90, 20, false);
        // The static side has no bodies. An unbound geom keeps the placement its body gave it, so
        // it remains in the scene.
        for (dGeomID g : fixed.geoms)
            if (g->body)
                dGeomSetBody(g, nullptr);
        for (const sPairKind& kind : kinds)
        {
            SCOPED_TRACE(testing::Message() << kind.m_pName << " seed " << seed);
            dSpaceID ms = kind.m_pMoving();
            dSpaceID ss = kind.m_pStatic();
            if (kind.m_bLink)
            {
                ASSERT_EQ(dSpaceLinkTrees(ms, ss), 1);
            }
            moving.fill(ms);
            fixed.fill(ss);
            // The two plus kinds skip the query of a moving geom on a resting body. In the simple
            // and hash kinds that geom still pairs with a static one, so the expected set depends
            // on the kind.
            bool plus = ss->type == dQuadTreePlusSpaceClass || ss->type == dOctTreePlusSpaceClass;
            tPairs expected;
            for (dGeomID a : moving.geoms)
            {
                if (plus && a->body && (a->body->flags & dxBodyDisabled))
                    continue;
                for (dGeomID b : fixed.geoms)
                    if (oraclePair(a, b))
                        expected.emplace_back(std::min(a, b), std::max(a, b));
            }
            std::sort(expected.begin(), expected.end());
            sPairRecorder rec;
            dSpaceCollide2(ms, ss, &rec, &sPairRecorder::callback);
            EXPECT_EQ(rec.sorted(), expected);
            totalPairs += expected.size();
            moving.empty(ms);
            fixed.empty(ss);
            // For linked trees the static one goes first, and its destruction must clear the
            // moving tree's links before that tree is destroyed in turn.
            dSpaceDestroy(ss);
            dSpaceDestroy(ms);
        }
    }
    EXPECT_GT(totalPairs, 200u);
}

// Two hash spaces give the pairs in the order of one collide2 query per enabled walked geom,
// also when a callback queries the same space again in the middle of the walk.
TEST(dSpaceCollide2, HashSpacesGiveThePairsOfOneQueryPerWalkedGeomInOrder)
{
    cTestCoreServices services;
    struct sOrdered
    {
        dSpaceID reenter = nullptr; // queried again from the callback with the probe
        dGeomID probe = nullptr;
        dSpaceID probeSpace = nullptr; // holds the probe: the query goes through dSpaceCollide2
        tPairs calls;
        static void callback(void* data, dGeomID a, dGeomID b)
        {
            sOrdered* self = static_cast<sOrdered*>(data);
            // Keeps the arguments exactly as they came, unsorted, since both the order of calls
            // and the order within a pair are under test.
            self->calls.emplace_back(a, b);
            if (self->reenter != nullptr && b != self->probe)
            {
                dSpaceID s = self->reenter;
                // Cleared during the nested query so that its own callbacks are recorded but do
                // not start another one. It is put back afterwards, so a later pair starts a
                // nested query again.
                self->reenter = nullptr;
                // Both routes ask the same question: the expected run calls collide2 with the
                // probe, and the tested run passes a space that holds nothing but the probe.
                if (self->probeSpace != nullptr)
                    dSpaceCollide2(self->probeSpace, s, data, &callback);
                else
                    s->collide2(data, self->probe, &callback);
                self->reenter = s;
            }
        }
    };
    for (uint32_t seed = 1; seed <= 4; seed++)
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        sScene walked(seed);
        // With 12 geoms against 85 in the other scene, this space is the smaller one and is
        // therefore the one whose geoms are walked.
        walked.build(12, 20, false);
        sScene queried(seed + 50);
        queried.build(80, 20, true);
        dSpaceID ws = dHashSpaceCreate(nullptr);
        dSpaceID qs = dHashSpaceCreate(nullptr);
        walked.fill(ws);
        queried.fill(qs);
        dSpaceID ps = dSimpleSpaceCreate(nullptr);
        // The probe covers -30 to 30 on each axis, so its box reaches the enabled geoms of the
        // scene apart from the far and NaN ones, and the nested query gives many pairs.
        dGeomID probe = dCreateSphere(ps, 30);
        dSpaceClean(ps);
        for (bool reenter : {false, true})
        {
            SCOPED_TRACE(reenter ? "callback queries again" : "plain");
            sOrdered expected;
            expected.probe = probe;
            expected.reenter = reenter ? qs : nullptr;
            // Follows the space's own list from its head, since that order decides the order of
            // the callbacks.
            for (dGeomID g = ws->first; g; g = g->next)
                if (g->gflags & GEOM_ENABLED)
                    qs->collide2(&expected, g, &sOrdered::callback);
            sOrdered got;
            got.probe = probe;
            got.probeSpace = ps;
            got.reenter = reenter ? qs : nullptr;
            dSpaceCollide2(ws, qs, &got, &sOrdered::callback);
            EXPECT_EQ(got.calls, expected.calls);
            EXPECT_GT(expected.calls.size(), 10u);
        }
        // Nested passes lock the space more than once; the count must be back at 0 or the space
        // would stay locked.
        EXPECT_EQ(qs->lock_count, 0);
        dSpaceDestroy(ps);
        walked.empty(ws);
        queried.empty(qs);
        dSpaceDestroy(ws);
        dSpaceDestroy(qs);
    }
}

TEST(collideAABBs, BodiesBitsAndTouchingBoxes)
{
    cTestCoreServices services;
    dxWorld* w = dWorldCreate();
    dxBody* b1 = dBodyCreate(w);
    dxBody* b2 = dBodyCreate(w);
    dSpaceID space = dSimpleSpaceCreate(nullptr);
    dGeomID a = dCreateBox(space, 1, 1, 1);
    dGeomID b = dCreateBox(space, 1, 1, 1);
    struct sCase
    {
        const char* m_pName;
        // Changes the two geoms and bodies after the loop has put them back to their starting
        // state: unit boxes at the origin, no body, all bits set, enabled.
        void (*m_pSetup)(dGeomID, dGeomID, dxBody*, dxBody*);
        size_t m_uPairs;
    };
    // The shared face case puts y at x = 1, so the boxes cover -0.5 to 0.5 and 0.5 to 1.5 and
    // touch at 0.5, which counts. Moving y to 1.01 leaves a gap of 0.01 and no pair.
    const sCase cases[] = {
        {"overlapping", [](dGeomID, dGeomID, dxBody*, dxBody*) {}, 1},
        {"same body",
         [](dGeomID x, dGeomID y, dxBody* p, dxBody*)
         {
             dGeomSetBody(x, p);
             dGeomSetBody(y, p);
         },
         0},
        {"both bodies resting",
         [](dGeomID x, dGeomID y, dxBody* p, dxBody* q)
         {
             dGeomSetBody(x, p);
             dGeomSetBody(y, q);
             p->flags |= dxBodyDisabled;
             q->flags |= dxBodyDisabled;
         },
         0},
        {"resting body and no body",
         [](dGeomID x, dGeomID, dxBody* p, dxBody*)
         {
             // The other geom has no body, and a missing body does not count as resting, so the
             // pair stays.
             dGeomSetBody(x, p);
             p->flags |= dxBodyDisabled;
         },
         1},
        {"one-way category",
         [](dGeomID x, dGeomID y, dxBody*, dxBody*)
         {
             // Only x's category against y's collide bits matches; the opposite direction is 0.
             // One match is enough.
             x->category_bits = 1;
             x->collide_bits = 0;
             y->category_bits = 0;
             y->collide_bits = 1;
         },
         1},
        {"no shared bits",
         [](dGeomID x, dGeomID y, dxBody*, dxBody*)
         {
             x->category_bits = 1;
             x->collide_bits = 1;
             y->category_bits = 2;
             y->collide_bits = 2;
         },
         0},
        {"sharing a face only",
         [](dGeomID, dGeomID y, dxBody*, dxBody*) { placeGeom(y, 1, 0.5f, 0); }, 1},
        {"apart", [](dGeomID, dGeomID y, dxBody*, dxBody*) { placeGeom(y, 1.01f, 0, 0); }, 0},
        {"disabled geom", [](dGeomID x, dGeomID, dxBody*, dxBody*) { x->gflags &= ~GEOM_ENABLED; },
         0},
    };
    for (const sCase& k : cases)
    {
        SCOPED_TRACE(k.m_pName);
        for (dGeomID g : {a, b})
        {
            // Unbinding comes before placing: placing a geom that is still bound would move the
            // body instead of the geom's own block.
            dGeomSetBody(g, nullptr);
            placeGeom(g, 0, 0, 0);
            g->category_bits = g->collide_bits = 0xFFFFFFFFu;
            g->gflags |= GEOM_ENABLED;
        }
        b1->flags &= ~dxBodyDisabled;
        b2->flags &= ~dxBodyDisabled;
        k.m_pSetup(a, b, b1, b2);
        // Must follow the setup, because some cases move a geom or bind it and the pair test reads
        // the cleaned boxes.
        dSpaceClean(space);
        EXPECT_EQ(collidePairs(space).size(), k.m_uPairs);
    }
    dSpaceDestroy(space);
    dWorldDestroy(w);
}

TEST(dSpaceCollide2, WalksTheSmallerSpaceAndSkipsDisabledGeoms)
{
    cTestCoreServices services;
    dSpaceID s1 = dSimpleSpaceCreate(nullptr);
    dSpaceID s2 = dSimpleSpaceCreate(nullptr);
    dGeomID g1 = dCreateSphere(s1, 1);
    dGeomID g2 = dCreateSphere(s2, 1);
    dSpaceClean(s1);
    dSpaceClean(s2);

    struct sOrdered
    {
        std::vector<std::pair<dGeomID, dGeomID>> calls;
        static void callback(void* data, dGeomID a, dGeomID b)
        {
            static_cast<sOrdered*>(data)->calls.emplace_back(a, b);
        }
    };
    // Equal counts: the second space is walked, its geom offered to the first's collide2,
    // which names its own geom first.
    sOrdered equal;
    // The spheres coincide, so one pair is certain, and what is checked is which geom is named
    // first.
    dSpaceCollide2(s1, s2, &equal, &sOrdered::callback);
    ASSERT_EQ(equal.calls.size(), 1u);
    EXPECT_EQ(equal.calls[0].first, g1);
    EXPECT_EQ(equal.calls[0].second, g2);

    dGeomID extra = dCreateSphere(s2, 1);
    dSpaceClean(s2);
    sOrdered smaller;
    dSpaceCollide2(s1, s2, &smaller, &sOrdered::callback);
    ASSERT_EQ(smaller.calls.size(), 2u);
    // With 1 geom against 2, the first space is walked and g1 is offered to s2. The queried space
    // names its own geom first, so g1 now comes second.
    EXPECT_EQ(smaller.calls[0].second, g1) << "the first space is now the smaller one";

    // A disabled geom against a space gives nothing; two geoms always reach the callback.
    dGeomID lone = dCreateSphere(nullptr, 1);
    dReal box[6];
    // The sphere is in no space, so its box is brought up to date here; the empty result then
    // comes from the disabled flag and not from a stale box.
    dGeomGetAABB(lone, box);
    lone->gflags &= ~GEOM_ENABLED;
    sOrdered disabled;
    dSpaceCollide2(lone, s1, &disabled, &sOrdered::callback);
    dSpaceCollide2(s1, lone, &disabled, &sOrdered::callback);
    EXPECT_TRUE(disabled.calls.empty());
    // The sphere is now disabled and also far from the other, yet the callback is still expected:
    // with two plain geoms neither the flags nor the boxes are tested.
    placeGeom(lone, 100, 0, 0);
    dSpaceCollide2(lone, extra, &disabled, &sOrdered::callback);
    EXPECT_EQ(disabled.calls.size(), 1u);
    dGeomDestroy(lone);
    dSpaceDestroy(s1);
    dSpaceDestroy(s2);
}

// The order of the pairs is the order of the contacts, and with it every result of a step: it is
// pinned on a crowded scene of boxes over six cell levels (a floor box, a big sphere, a pile of
// boxes sharing cells, a few disabled ones).
TEST(dxHashSpace, ReportsPairsInTheirFixedOrder)
{
    cTestCoreServices services;
    dSpaceID space = dHashSpaceCreate(nullptr);
    std::vector<dGeomID> geoms;
    geoms.push_back(makeBoxGeom(space, -20, 20, -1, 0, -20, 20));
    geoms.push_back(dCreateSphere(space, 4.5f));
    placeGeom(geoms.back(), 1, 3, -2);
    for (int i = 0; i < 90; i++)
    {
        // Since 7 and 9 share no factor, nine boxes in a row take nine different sizes from 0.3 to
        // 3.1.
        const float size = 0.3f + 0.35f * float((i * 7) % 9);
        dGeomID g = dCreateBox(space, size, 0.8f * size, 1.1f * size);
        // A 5 by 5 grid on X and Z, filled X first, with a new layer every 25 boxes. The spacing
        // of 0.9 is smaller than most of the sizes, so neighbours overlap heavily.
        placeGeom(g, float(i % 5) * 0.9f - 2.0f, float(i / 25) * 0.9f + 0.4f,
                  float((i / 5) % 5) * 0.9f - 2.0f);
        rotateGeom(g, 0.2f, 1, 0.1f, 0.13f * float(i % 11));
        // Disables the boxes at i = 5, 22, 39, 56 and 73.
        if (i % 17 == 5)
            g->gflags &= ~GEOM_ENABLED;
        geoms.push_back(g);
    }
    dSpaceClean(space);
    struct sOrder
    {
        const std::vector<dGeomID>* geoms;
        uint64_t fold = 14695981039346656037ull;
        int pairs = 0;
        static void callback(void* data, dGeomID a, dGeomID b)
        {
            auto* self = static_cast<sOrder*>(data);
            for (dGeomID g : {a, b})
            {
                // Uses the geom's place in the creation list and not its address, which may differ
                // from run to run.
                const auto at = std::find(self->geoms->begin(), self->geoms->end(), g);
                // The multiplication after each xor makes the result depend on the order, both
                // from pair to pair and inside a pair. Overflow is harmless: unsigned 64-bit
                // arithmetic wraps.
                self->fold = (self->fold ^ uint64_t(at - self->geoms->begin())) * 1099511628211ull;
            }
            self->pairs++;
        }
    } order{&geoms};
    dSpaceCollide(space, &order, &sOrder::callback);
    // Read the two values together. A different count means that pairs were gained or lost; the
    // same count with a different fold means another order or other pairs.
    EXPECT_EQ(order.pairs, 1766);
    EXPECT_EQ(order.fold, 493785828145275163ull);
    dSpaceDestroy(space);
}

TEST(dxHashSpace, FewGeomsAndUnboundedBoxes)
{
    cTestCoreServices services;
    dSpaceID space = dHashSpaceCreate(nullptr);
    dGeomID a = dCreateSphere(space, 1);
    dSpaceClean(space);
    // One geom is the smallest case in which the pass has something to file but nothing to pair.
    EXPECT_TRUE(collidePairs(space).empty());
    dGeomID b = dCreateSphere(space, 1);
    dSpaceClean(space);
    EXPECT_EQ(collidePairs(space).size(), 1u);

    // A box reaching the largest float is tested against every other box.
    dGeomID big = dCreateBox(space, 1, 1, 1);
    placeGeom(big, 0, 0, 0);
    dGeomID huge = dCreateBox(space, 1, 1, 1);
    placeGeom(huge, 3.4e38f, 0, 0);
    dSpaceClean(space);
    tPairs pairs = collidePairs(space);
    // The unit box sits at the origin inside both spheres, while the huge one is too far away to
    // touch anything, so it adds no pair.
    EXPECT_EQ(pairs.size(), 3u) << "a-b, a-big, b-big";

    // A disabled geom of the space is not offered to a query, as in every other kind.
    dGeomDisable(b);
    dGeomID probe = dCreateSphere(nullptr, 1);
    dReal probeBox[6];
    dGeomGetAABB(probe, probeBox);
    sPairRecorder rec;
    dSpaceCollide2(space, probe, &rec, &sPairRecorder::callback);
    // Three geoms are still enabled, but the far one does not reach the probe.
    EXPECT_EQ(rec.pairs.size(), 2u) << "a and big, not the disabled b";
    dGeomDestroy(probe);
    (void)a;
    dSpaceDestroy(space);
}

// Cell bounds used to be cast to int32 whatever their size: a tiny box far from the origin got
// garbage cells and missed its neighbours.
TEST(dxHashSpace, BoxesWhoseCellsLeaveInt32AreStillPaired)
{
    cTestCoreServices services;
    dSpaceID space = dHashSpaceCreate(nullptr);
    // A box without extent gets level 0: cells of size 1, beyond int32 at x = 3e9.
    dGeomID point = dCreateSphere(space, 0);
    placeGeom(point, 3e9f, 0, 0);
    // The box shares the point's centre and so must pair with it. Its cells are far larger: at
    // size 512, x = 3e9 is cell 5.9 million or so, well within int32, while cells of size 1 are
    // not.
    dGeomID box = dCreateBox(space, 512, 512, 512);
    placeGeom(box, 3e9f, 0, 0);
    dGeomID nan = dCreateSphere(space, 1);
    placeGeom(nan, std::numeric_limits<float>::quiet_NaN(), 0, 0);
    dSpaceClean(space);
    tPairs pairs = collidePairs(space);
    // The NaN sphere adds nothing, so exactly one pair remains.
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0], std::make_pair(std::min(point, box), std::max(point, box)));
    dSpaceDestroy(space);
}

// A hash space's passes read a list of its enabled geoms made once: every change since the last
// pass (a geom disabled, enabled, added, removed and destroyed) shows in the next one, in its own
// pass and as the queried side of two spaces.
TEST(dxHashSpace, APassSeesEveryChangeOfItsGeomsSinceTheLast)
{
    cTestCoreServices services;
    dSpaceID space = dHashSpaceCreate(nullptr);
    dSpaceID probes = dHashSpaceCreate(nullptr);
    // The two vectors mirror the contents of the two spaces by hand. Each later change to a space
    // must also be made here, or the expected pairs go wrong.
    std::vector<dGeomID> others = {dCreateSphere(probes, 1)};
    std::vector<dGeomID> geoms;
    for (int i = 0; i < 3; i++)
        geoms.push_back(dCreateSphere(space, 1));
    // Captures by reference, so each call sees the vectors as they are at that moment. Cleaning
    // comes first because both checks need current boxes.
    auto expectPairs = [&](const char* pWhen)
    {
        SCOPED_TRACE(pWhen);
        dSpaceClean(space);
        dSpaceClean(probes);
        EXPECT_EQ(collidePairs(space), oracleSelf(geoms));
        tPairs expected;
        // No box test is needed, since every geom here stays at the origin and overlaps the
        // others; only the enabled flag decides.
        for (dGeomID g : geoms)
            for (dGeomID o : others)
                if (g->gflags & GEOM_ENABLED)
                    expected.emplace_back(std::min(g, o), std::max(g, o));
        std::sort(expected.begin(), expected.end());
        sPairRecorder rec;
        // The first space holds 3 geoms against 1 at the start and 2 against 2 at the end. With
        // equal counts the second space is walked, so the first stays the queried side throughout.
        dSpaceCollide2(space, probes, &rec, &sPairRecorder::callback);
        EXPECT_EQ(rec.sorted(), expected);
    };
    expectPairs("three geoms");
    dGeomDisable(geoms[1]);
    EXPECT_EQ(geoms[1]->gflags & GEOM_ENABLED, 0u);
    expectPairs("the second disabled");
    dGeomEnable(geoms[1]);
    expectPairs("enabled again");
    geoms.push_back(dCreateBox(space, 1, 1, 1));
    expectPairs("a box added");
    // The geom is destroyed while still in the space, so the space must also drop it from whatever
    // the last pass remembered.
    dGeomDestroy(geoms[0]);
    geoms.erase(geoms.begin());
    expectPairs("the first destroyed");
    // A geom belongs to one space at a time, so it is removed from the first before it is added to
    // the second.
    dSpaceRemove(space, geoms[0]);
    dSpaceAdd(probes, geoms[0]);
    // Copied into the other vector before the erase, after which geoms[0] would be a different
    // geom.
    others.push_back(geoms[0]);
    geoms.erase(geoms.begin());
    expectPairs("one moved to the other space");
    dSpaceDestroy(space);
    dSpaceDestroy(probes);
}

// Cleaning visits the geoms reported dirty since the last cleaning: a moved geom gets its new box
// (a nested space too, its box taken around its geoms), and a geom that left the space dirty is
// cleaned by its new space, not by the old one.
TEST(dxSimpleSpace, CleaningRefreshesTheGeomsMovedSinceTheLast)
{
    cTestCoreServices services;
    for (const bool bHash : {false, true})
    {
        SCOPED_TRACE(bHash ? "hash" : "simple");
        dSpaceID space = bHash ? dHashSpaceCreate(nullptr) : dSimpleSpaceCreate(nullptr);
        // The nested space is itself a geom of the outer one, so a single clean of the outer space
        // has to refresh both.
        dSpaceID inner = dSimpleSpaceCreate(space);
        dGeomID still = dCreateSphere(space, 1);
        dGeomID moved = dCreateSphere(space, 1);
        dGeomID deep = dCreateSphere(inner, 1);
        dSpaceClean(space);
        for (dGeomID g : {still, moved, deep, static_cast<dGeomID>(inner)})
            EXPECT_EQ(g->gflags & (GEOM_DIRTY | GEOM_AABB_BAD), 0u);

        placeGeom(moved, 5, 0, 0);
        placeGeom(deep, 0, 7, 0);
        // The move of the inner sphere must mark the nested space as well; otherwise the outer
        // clean would have no reason to visit it.
        EXPECT_NE(inner->gflags & GEOM_DIRTY, 0u);
        dSpaceClean(space);
        // A sphere of radius 1 at x = 5 covers 4 to 6. The one at y = 7 reaches 8, which is
        // aabb[3], the upper Y bound.
        EXPECT_EQ(moved->aabb[0], 4);
        EXPECT_EQ(moved->aabb[1], 6);
        EXPECT_EQ(deep->aabb[3], 8);
        EXPECT_EQ(inner->aabb[3], 8) << "the nested space's box follows its geom";
        EXPECT_EQ(still->aabb[0], -1);
        for (dGeomID g : {still, moved, deep, static_cast<dGeomID>(inner)})
            EXPECT_EQ(g->gflags & (GEOM_DIRTY | GEOM_AABB_BAD), 0u);

        dSpaceID other = dSimpleSpaceCreate(nullptr);
        // The move leaves the geom dirty, and it is then taken out before any clean, while the old
        // space may still have it noted.
        placeGeom(moved, -5, 0, 0);
        dSpaceRemove(space, moved);
        dSpaceAdd(other, moved);
        dSpaceClean(space);
        EXPECT_NE(moved->gflags & GEOM_DIRTY, 0u) << "the old space forgot it";
        // Still the lower bound from x = 5, which shows that the old space's clean did not
        // recompute the box.
        EXPECT_EQ(moved->aabb[0], 4);
        dSpaceClean(other);
        EXPECT_EQ(moved->gflags & GEOM_DIRTY, 0u);
        // The new space takes over the pending work: -5 - 1 = -6.
        EXPECT_EQ(moved->aabb[0], -6);
        dSpaceDestroy(other);
        dSpaceDestroy(space);
    }
}

TEST(dxSpace, GetGeomStepsThroughTheListWithoutRestarting)
{
    cTestCoreServices services;
    dSpaceID space = dSimpleSpaceCreate(nullptr);
    dGeomID g0 = dCreateSphere(space, 1);
    dGeomID g1 = dCreateSphere(space, 1);
    dGeomID g2 = dCreateSphere(space, 1);
    EXPECT_EQ(dSpaceGetGeom(space, 0), g2) << "newest first";
    EXPECT_EQ(dSpaceGetGeom(space, 1), g1);
    // The space remembers the geom it returned last, together with its position in the list.
    EXPECT_EQ(space->current_geom, g1);
    // The cache steps on: break the list's head and the next answer still follows the cache.
    dxGeom* head = space->first;
    // With the head gone, a walk from the start would find nothing, so g0 can only be reached from
    // the remembered g1.
    space->first = nullptr;
    EXPECT_EQ(dSpaceGetGeom(space, 2), g0);
    // Put back before the space is destroyed; without its head the list would be empty and the
    // three spheres would be left behind.
    space->first = head;
    // The index equal to the number of geoms gives null, as does one further past the end.
    EXPECT_EQ(dSpaceGetGeom(space, 3), nullptr);
    EXPECT_EQ(dSpaceGetGeom(space, 7), nullptr);
    dSpaceDestroy(space);
}

TEST(dxSpace, CleanupModeDecidesWhetherGeomsOutliveTheSpace)
{
    cTestCoreServices services;
    dSpaceID parent = dSimpleSpaceCreate(nullptr);
    dSpaceID space = dHashSpaceCreate(parent);
    dGeomID kept = dCreateBox(space, 1, 1, 1);
    // With cleanup 0 the space detaches its geoms when it is destroyed and leaves them to the
    // test.
    dSpaceSetCleanup(space, 0);
    EXPECT_EQ(dSpaceGetCleanup(space), 0);
    dSpaceDestroy(space);
    EXPECT_EQ(dGeomGetSpace(kept), nullptr);
    EXPECT_EQ(kept->next, nullptr);
    EXPECT_EQ(dSpaceGetNumGeoms(parent), 0) << "the space left its parent";
    // The box no longer belongs to any space, so the test has to destroy it.
    dGeomDestroy(kept);

    // Cleanup 1 (the default) destroys them; the services' leak check proves it.
    dSpaceID owning = dSimpleSpaceCreate(parent);
    dCreateBox(owning, 1, 1, 1);
    dCreateSphere(owning, 1);
    // Destroying the parent destroys the inner space as one of its geoms, and that one in turn
    // destroys its box and sphere.
    dSpaceDestroy(parent);
}

TEST(dxSpaceDeathTest, UnsupportedOperationsAreFatal)
{
    // In this style the child process starts the test program afresh and runs up to the death
    // check, so it does not inherit the state of threads already running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const cExpectedBoxes tBoxes("ODE INTERNAL ERROR");
    struct sCase
    {
        // Used as part of a regular expression, which is why the parentheses in the texts are
        // escaped.
        const char* m_pText;
        void (*m_pRun)();
    };
    const sCase cases[] = {
        {"buildStableGroups not yet implemented on this space",
         []
         {
             // Created inside the function so that it exists in the child process, which ends at
             // the error; the space is therefore not destroyed here.
             cTestCoreServices services;
             dSpaceBuildStableGroups(dHashSpaceCreate(nullptr));
         }},
        {"dxQuadTreeSpace::getGeom\\(\\) not yet implemented",
         []
         {
             cTestCoreServices services;
             dSpaceGetGeom(dQuadTreeSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 1), 0);
         }},
        {"dxOctTreePlusSpace::collide\\(\\) not yet implemented",
         []
         {
             cTestCoreServices services;
             dSpaceID s = dOctTreePlusSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 1);
             dSpaceCollide(s, nullptr, &sPairRecorder::callback);
         }},
        {"buildStableGroups not yet implemented on this space",
         []
         {
             cTestCoreServices services;
             dSpaceBuildStableGroups(dQuadTreePlusSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 1));
         }},
    };
    for (const sCase& k : cases)
    {
        SCOPED_TRACE(k.m_pText);
        // Both must hold: the process ends with exit code 3, and its error output contains the
        // header followed by this case's text.
        EXPECT_EXIT(k.m_pRun(), testing::ExitedWithCode(3),
                    std::string("ODE INTERNAL ERROR 0.*") + k.m_pText);
    }
}
