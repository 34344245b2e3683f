/*
 * Exercises the life of a joint: creation on the heap or in a group, linking into the joint lists
 * of its bodies, detaching and destruction. One fixture supplies a world with two bodies, and the
 * tests read the body lists, the world's joint counter and the group's arenas directly to see what
 * a call changed. Grouped joints take their memory from a chain of arenas that emptying keeps for
 * reuse, so the group tests check that chain as well as the joints. A death test covers a record
 * too big for one arena.
 */
#include "joint.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "coreservices.h"
#include "lcmemorymanager.h"
#include "world.h"
#include "expectedboxes.h"

namespace
{
// Members are built in declaration order, so the services exist before the world, and the world
// before the two bodies made in it. The destructor body runs before the members go, so the world
// is destroyed while the services still live.
struct dxJointTest : testing::Test
{
    cTestCoreServices m_tServices;
    dxWorld* m_pWorld = dWorldCreate();
    dxBody* m_pA = dBodyCreate(m_pWorld);
    dxBody* m_pB = dBodyCreate(m_pWorld);
    ~dxJointTest() override { dWorldDestroy(m_pWorld); }

    // Follows next until null, so a body without joints gives 0. A joint adds one node to the list
    // of each body it is attached to.
    static int countNodes(const dxBody* b)
    {
        int n = 0;
        for (dxJointNode* p = b->firstjoint; p; p = p->next)
            n++;
        return n;
    }
};

using dxJointGroupTest = dxJointTest;

// Test-only joint class of a chosen record size, to fill arenas and probe the size limit.
dxJointClass makeClass(int32_t size)
{
    // The copy keeps everything of the null class except the record size.
    dxJointClass c = dx_null_class;
    c.size = size;
    return c;
}
} // namespace

TEST_F(dxJointTest, AttachWithOnlyTheSecondBodyReversesTheJoint)
{
    dxJoint* j = dJointCreateBall(m_pWorld, nullptr);
    EXPECT_EQ(dJointGetType(j), dJointTypeBall);
    EXPECT_EQ(j->feedback, nullptr);
    // With the first body null, the given body moves into node 0 and the reverse flag records the
    // swap.
    dJointAttach(j, nullptr, m_pB);
    EXPECT_EQ(j->node[0].body, m_pB);
    EXPECT_EQ(j->node[1].body, nullptr);
    EXPECT_TRUE(j->flags & dJOINT_REVERSE);
    EXPECT_EQ(m_pB->firstjoint, &j->node[1]);

    dJointAttach(j, m_pA, m_pB);
    EXPECT_FALSE(j->flags & dJOINT_REVERSE);
    EXPECT_EQ(m_pA->firstjoint, &j->node[1]) << "node 1 sits in the first body's list";
    EXPECT_EQ(m_pB->firstjoint, &j->node[0]);
    EXPECT_EQ(m_pA->firstjoint->body, m_pB) << "a node names the body at the other end";
    EXPECT_EQ(m_pB->firstjoint->body, m_pA);

    // Re-attaching detaches from both former bodies first.
    dxBody* c = dBodyCreate(m_pWorld);
    dJointAttach(j, c, nullptr);
    EXPECT_EQ(countNodes(m_pA), 0);
    EXPECT_EQ(countNodes(m_pB), 0);
    EXPECT_EQ(countNodes(c), 1);
    // The far end is the static world, so the node in c's list names no body.
    EXPECT_EQ(c->firstjoint->body, nullptr);

    dJointDestroy(j);
    EXPECT_EQ(countNodes(c), 0);
    EXPECT_EQ(m_pWorld->nj, 0);
}

TEST_F(dxJointTest, AreConnectedExcludingIgnoresContacts)
{
    dContact c = {};
    dJointAttach(dJointCreateContact(m_pWorld, nullptr, &c), m_pA, m_pB);
    EXPECT_EQ(dAreConnectedExcluding(m_pA, m_pB), 0);
    // The hinge is attached with the bodies swapped, so the result must depend neither on attach
    // order nor on argument order.
    dJointAttach(dJointCreateHinge(m_pWorld, nullptr), m_pB, m_pA);
    EXPECT_EQ(dAreConnectedExcluding(m_pA, m_pB), 1);
    EXPECT_EQ(dAreConnectedExcluding(m_pB, m_pA), 1);
}

TEST_F(dxJointGroupTest, GroupedJointsIgnoreDestroyAndDetachOnEmpty)
{
    dxJointGroup* g = dJointGroupCreate();
    dContact c = {};
    dxJoint* j1 = dJointCreateContact(m_pWorld, g, &c);
    dJointAttach(j1, m_pA, m_pB);
    dxJoint* j2 = dJointCreateContact(m_pWorld, g, &c);
    dJointAttach(j2, m_pA, nullptr);
    dxJoint* heap = dJointCreateBall(m_pWorld, nullptr);
    dJointAttach(heap, m_pA, m_pB);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(j1) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(j2) % 16, 0u);

    dJointDestroy(j1);
    EXPECT_EQ(m_pWorld->nj, 3) << "a grouped joint is left alone";
    EXPECT_EQ(countNodes(m_pA), 3);

    // Emptying must unlink the joints as well as destroy them: the first body drops from 3 nodes
    // to 1 and the second from 2 to 1, which leaves the heap joint's own nodes.
    dJointGroupEmpty(g);
    EXPECT_EQ(m_pWorld->nj, 1);
    EXPECT_EQ(m_pWorld->firstjoint, heap);
    EXPECT_EQ(countNodes(m_pA), 1);
    EXPECT_EQ(countNodes(m_pB), 1);
    EXPECT_EQ(g->num, 0);
    dJointGroupDestroy(g);
}

TEST_F(dxJointGroupTest, EmptyingRewindsAndReusesEveryArena)
{
    dxJointGroup* g = dJointGroupCreate();
    // 5000 bytes become 5008 with 16-byte alignment. Three records take 15024 of an arena's 16384
    // bytes, and a fourth does not fit.
    dxJointClass big = makeClass(5000);
    lcMemoryManager* mem = lcMemoryManager::g_pMemory;
    for (int i = 0; i < 7; i++) // three per arena: three arenas
        dJointAttach(createJoint(m_pWorld, g, &big), m_pA, m_pB);
    EXPECT_EQ(g->num, 7);
    EXPECT_EQ(countNodes(m_pA), 7);
    dObStackArena* first = g->stack.first;
    ASSERT_NE(first->next, nullptr);
    ASSERT_NE(first->next->next, nullptr);
    EXPECT_EQ(first->next->next->next, nullptr);

    dJointGroupEmpty(g);
    EXPECT_EQ(m_pWorld->nj, 0);
    EXPECT_EQ(countNodes(m_pA), 0);
    EXPECT_EQ(countNodes(m_pB), 0);

    // Taken after emptying, so the count still includes the three kept arenas.
    const uint32_t blocks = mem->GetLiveBlockCount();
    dxJoint* again = createJoint(m_pWorld, g, &big);
    EXPECT_EQ(reinterpret_cast<char*>(again), reinterpret_cast<char*>(first) + 16)
        << "first block right after the 16-byte header";
    for (int i = 0; i < 6; i++)
        dJointAttach(createJoint(m_pWorld, g, &big), m_pA, nullptr);
    EXPECT_EQ(mem->GetLiveBlockCount(), blocks) << "refilling allocates nothing";
    EXPECT_EQ(g->stack.last, first->next->next);

    // One more arena only once the kept ones are full.
    for (int i = 0; i < 3; i++)
        createJoint(m_pWorld, g, &big);
    // Ten joints are now in the group and the kept arenas hold nine, so the tenth needs the extra
    // block.
    EXPECT_EQ(mem->GetLiveBlockCount(), blocks + 1);
    dJointGroupEmpty(g);
    EXPECT_EQ(m_pWorld->nj, 0);
    dJointGroupDestroy(g);
}

TEST_F(dxJointGroupTest, LargestRecordFitsAnArena)
{
    // 16384 - 16 (64-bit header) - 16 (alignment) + 1.
    dxJointGroup* g = dJointGroupCreate();
    dxJointClass largest = makeClass(16353);
    createJoint(m_pWorld, g, &largest);
    createJoint(m_pWorld, g, &largest);
    // Two such records cannot share 16384 bytes, so the second opens a new arena.
    EXPECT_NE(g->stack.first->next, nullptr);
    dJointGroupDestroy(g);
}

TEST(dxJointGroupDeathTest, RecordTooLargeForAnArenaIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const cExpectedBoxes tBoxes("ODE INTERNAL ERROR");
    // There is no fixture here: the lambda sets up its own services and world inside the child
    // process that is expected to die.
    auto create = []
    {
        cTestCoreServices services;
        dxWorld* w = dWorldCreate();
        dxJointGroup* g = dJointGroupCreate();
        // One byte more than the largest record that still fits, 16353.
        dxJointClass tooBig = makeClass(16354);
        createJoint(w, g, &tooBig);
    };
    EXPECT_EXIT(create(), testing::ExitedWithCode(3), "ODE INTERNAL ERROR 0.*num_bytes too large");
}
