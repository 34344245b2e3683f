/*
 * Checks how resting bodies whose geoms touch are linked into rings through group_next, and how
 * such a ring is woken. Most tests place unit boxes in a quadtree or octree space, call
 * dSpaceBuildStableGroups and walk the links with ringOf; the last one calls joinStableGroups
 * directly on bodies without geoms. A body in no group has a null group_next, never a link to
 * itself. Bodies must be placed and flagged before the build, because groups reflect the state at
 * that call.
 */
#include "stable_groups.h"

#include <set>

#include "collision_octreespace.h"
#include "collision_quadtreespace.h"
#include "collisiontest.h"
#include "world.h"

namespace
{
const dVector3 k_CENTRE = {0, 0, 0, 0};
const dVector3 k_EXTENTS = {20, 20, 20, 0};

// Members of b's ring, following group_next; empty when b is in no group. Fails the test when
// the links do not close into a ring.
std::vector<dxBody*> ringOf(dxBody* b)
{
    std::vector<dxBody*> members;
    if (!b->group_next)
        return members;
    dxBody* m = b;
    do
    {
        members.push_back(m);
        m = m->group_next;
        // The limit ends a walk that enters a loop not containing b, which would otherwise never
        // return. The largest ring built here has five members, far below 64.
        if (!m || members.size() > 64)
        {
            ADD_FAILURE() << "the group links do not form a ring";
            return members;
        }
    } while (m != b);
    return members;
}

struct sGroupScene
{
    dxWorld* world = dWorldCreate();
    dSpaceID space;
    std::vector<dxBody*> bodies;

    explicit sGroupScene(bool octree)
        : space(octree ? dOctTreeSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 2)
                       : dQuadTreeSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 2))
    {
    }
    ~sGroupScene()
    {
        dSpaceDestroy(space);
        dWorldDestroy(world);
    }
    // A resting candidate box body of side 1 at (x, y, z).
    dxBody* addBox(dReal x, dReal y, dReal z, uint32_t flags)
    {
        dxBody* b = dBodyCreate(world);
        b->flags |= flags;
        dGeomID g = dCreateBox(space, 1, 1, 1);
        dGeomSetBody(g, b);
        dBodySetPosition(b, x, y, z);
        bodies.push_back(b);
        return b;
    }
};

// Asleep and allowed to join a group; the pair table below shows what happens when one of the two
// flags is missing.
constexpr uint32_t k_REST = dxBodyDisabled | dxBodyStableGroupCandidate;
} // namespace

TEST(buildStableGroups, TouchingRestingBodiesFormARingAndWakeTogether)
{
    cTestCoreServices services;
    for (bool octree : {false, true})
    {
        SCOPED_TRACE(octree ? "octree" : "quadtree");
        sGroupScene s(octree);
        dxBody* a = s.addBox(0, 0.5f, 0, k_REST);
        // The lower box ends at y = 1 and this one starts at 0.95, so they overlap by 0.05. The
        // third box is about five units away and must stay ungrouped.
        dxBody* b = s.addBox(0.2f, 1.45f, 0.1f, k_REST);
        dxBody* lone = s.addBox(5, 0.5f, 5, k_REST);
        dSpaceBuildStableGroups(s.space);
        EXPECT_EQ(ringOf(a).size(), 2u);
        EXPECT_EQ(a->group_next, b);
        EXPECT_EQ(lone->group_next, nullptr);

        // Waking either member must wake both and dissolve the ring, so the call goes through b
        // and the checks look at a.
        dBodyEnableStableGroup(b);
        EXPECT_EQ(a->flags & dxBodyDisabled, 0u) << "woken with its group";
        EXPECT_EQ(b->flags & dxBodyDisabled, 0u);
        EXPECT_NE(lone->flags & dxBodyDisabled, 0u);
        EXPECT_EQ(a->group_next, nullptr);
    }
}

TEST(buildStableGroups, PairsThatMustNotJoin)
{
    cTestCoreServices services;
    struct sCase
    {
        const char* m_pName;
        uint32_t m_uFirst; // body of the geom the walk meets first (added last)
        uint32_t m_uSecond;
        size_t m_uRing;
    };
    // The rule is not symmetric: the first body must be both disabled and a candidate, while the
    // second need only be a candidate. That is why the same resting and awake pair gives no ring
    // in one order and a ring of two in the other.
    const sCase cases[] = {
        {"both resting candidates", k_REST, k_REST, 2},
        {"second not a candidate", k_REST, dxBodyDisabled, 0},
        {"first awake, second resting", dxBodyStableGroupCandidate, k_REST, 0},
        {"first resting, second awake", k_REST, dxBodyStableGroupCandidate, 2},
        {"first not a candidate", dxBodyDisabled, k_REST, 0},
    };
    for (const sCase& k : cases)
    {
        SCOPED_TRACE(k.m_pName);
        sGroupScene s(false);
        // The newest geom of a block is met first.
        dxBody* second = s.addBox(0, 0.5f, 0, k.m_uSecond);
        // Its bottom is at 0.9 and the other box's top at 1, so each row has a real contact and
        // only the flags decide.
        dxBody* first = s.addBox(0, 1.4f, 0, k.m_uFirst);
        dSpaceBuildStableGroups(s.space);
        EXPECT_EQ(ringOf(first).size(), k.m_uRing);
        EXPECT_EQ(ringOf(second).size(), k.m_uRing);
    }

    // Two geoms of one body, a disabled geom, and spheres whose boxes meet but not they.
    sGroupScene s(false);
    dxBody* a = s.addBox(0, 0.5f, 0, k_REST);
    dGeomID extra = dCreateBox(s.space, 1, 1, 1);
    dGeomSetBody(extra, a);
    dxBody* off = s.addBox(0, 1.4f, 0, k_REST);
    // The box still reaches 0.1 into the one below and its body is a resting candidate, so the
    // cleared flag alone keeps the pair apart.
    off->geom->gflags &= ~GEOM_ENABLED;
    dxBody* p = dBodyCreate(s.world);
    dxBody* q = dBodyCreate(s.world);
    for (dxBody* b : {p, q})
    {
        b->flags |= k_REST;
        // Both radii are 1, so the spheres would touch only at a centre distance of 2 or less.
        dGeomSetBody(dCreateSphere(s.space, 1), b);
    }
    dBodySetPosition(p, 10, 0, 10);
    dBodySetPosition(q, 11.5f, 1.5f, 10); // boxes overlap, centres 2.12 apart
    dSpaceBuildStableGroups(s.space);
    EXPECT_EQ(a->group_next, nullptr);
    EXPECT_EQ(off->group_next, nullptr);
    EXPECT_EQ(p->group_next, nullptr);
    EXPECT_EQ(q->group_next, nullptr);
}

TEST(buildStableGroups, ChainsAndCliquesEndInOneWholeRing)
{
    cTestCoreServices services;
    for (bool octree : {false, true})
    {
        SCOPED_TRACE(octree ? "octree" : "quadtree");
        // A chain of four, added out of order.
        sGroupScene chain(octree);
        // Centres are 0.9 apart, so neighbours overlap by 0.1 and boxes two places apart leave a
        // gap of 0.8. The ring of four can only come from joining through neighbours.
        chain.addBox(2.7f, 0.5f, 0, k_REST);
        chain.addBox(0, 0.5f, 0, k_REST);
        chain.addBox(1.8f, 0.5f, 0, k_REST);
        chain.addBox(0.9f, 0.5f, 0, k_REST);
        dSpaceBuildStableGroups(chain.space);
        std::vector<dxBody*> ring = ringOf(chain.bodies[0]);
        // Compared as sets, because the order round the ring depends on the order in which pairs
        // were met.
        EXPECT_EQ(std::set<dxBody*>(ring.begin(), ring.end()),
                  std::set<dxBody*>(chain.bodies.begin(), chain.bodies.end()));

        // Every pair of three touches: joining two members of one ring used to split it.
        sGroupScene clique(octree);
        // All six pairs among these four boxes overlap, yet three joins already unite them. The
        // other three pairs meet bodies that share a ring and must leave it whole.
        clique.addBox(0, 0.5f, 0, k_REST);
        clique.addBox(0.5f, 0.5f, 0.3f, k_REST);
        clique.addBox(0.2f, 0.5f, 0.8f, k_REST);
        clique.addBox(0.6f, 1.4f, 0.4f, k_REST);
        dSpaceBuildStableGroups(clique.space);
        for (dxBody* b : clique.bodies)
        {
            EXPECT_EQ(ringOf(b).size(), 4u);
            EXPECT_NE(b->group_next, b) << "no member left alone";
        }
    }
}

TEST(buildStableGroups, BuildingAgainStartsFromNoGroups)
{
    cTestCoreServices services;
    sGroupScene s(true);
    dxBody* a = s.addBox(0, 0.5f, 0, k_REST);
    dxBody* b = s.addBox(0, 1.4f, 0, k_REST);
    dSpaceBuildStableGroups(s.space);
    ASSERT_EQ(ringOf(a).size(), 2u);
    // Moves b out of reach but leaves the old links in place, so the second build has to clear
    // them itself.
    dBodySetPosition(b, 6, 0.5f, 6);
    dSpaceBuildStableGroups(s.space);
    EXPECT_EQ(a->group_next, nullptr);
    EXPECT_EQ(b->group_next, nullptr);
}

TEST(joinStableGroups, JoiningRingsKeepsOneRing)
{
    cTestCoreServices services;
    dxWorld* w = dWorldCreate();
    dxBody* b[5];
    for (dxBody*& body : b)
        body = dBodyCreate(w);
    joinStableGroups(b[0], b[1]);
    joinStableGroups(b[2], b[3]);
    EXPECT_EQ(ringOf(b[0]).size(), 2u);
    // Joins through members that were second arguments before, so the result must not depend on
    // which member of a ring is passed.
    joinStableGroups(b[1], b[3]);
    EXPECT_EQ(ringOf(b[0]).size(), 4u) << "two rings of two become one of four";
    joinStableGroups(b[0], b[2]);
    EXPECT_EQ(ringOf(b[0]).size(), 4u) << "already together: unchanged";
    // A body with a null link joins an existing ring: 4 + 1 = 5.
    joinStableGroups(b[4], b[2]);
    EXPECT_EQ(ringOf(b[4]).size(), 5u);
    dWorldDestroy(w);
}
