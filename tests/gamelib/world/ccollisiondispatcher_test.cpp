/*
 * Checks that collision reports become callbacks with the right residents in the right order. The
 * fixture creates three residents, and Report puts pairs of their object ids straight into the
 * engine's list, so no shapes have to touch. Dispatch lets the dispatcher find the owners and call
 * what its table holds for their types. The callbacks note a letter and the two resident ids in
 * m_aCalls, which is compared with the expected list. Init clears the table, so registration has
 * to follow it.
 */
#include "ccollisiondispatcher.h"

#include <vector>

#include "cengineodecollision.h"
#include "cresidentdummy.h"
#include "cresidentgraphnode.h"
#include "sdescriptordatas.h"
#include "worldtestfixture.h"

namespace
{
struct sCall
{
    // Letter of the callback that ran: 'p' for a pair, 'a' for any contact, 'g' for the one that
    // disables an object.
    char m_cWho;
    uint32_t m_uFirst;
    uint32_t m_uSecond;
    bool operator==(const sCall& r) const
    {
        return m_cWho == r.m_cWho && m_uFirst == r.m_uFirst && m_uSecond == r.m_uSecond;
    }
};

class cRecordingDispatcher : public cCollisionDispatcher
{
public:
    std::vector<sCall> m_aCalls;
    // Registration as the challenges write it.
    void RegisterPair(uint32_t eA, uint32_t eB, tCollisionCallback pfn)
    {
        m_aCallbacks[eA][eB] = {pfn, false};
        m_aCallbacks[eB][eA] = {pfn, true};
    }
    // Uses the extra column behind the types and needs no mirrored cell: the resident of type eA
    // comes first and the other one second.
    void RegisterAny(uint32_t eA, tCollisionCallback pfn)
    {
        m_aCallbacks[eA][k_ANY_CONTACT] = {pfn, false};
    }
};

// The letter is a template argument because the table holds plain function pointers, which cannot
// carry data of their own. The cast requires the calling dispatcher to be a cRecordingDispatcher.
template <char C>
bool Record(uint32_t uFirst, uint32_t uSecond, const sCollisionReport*, cCollisionDispatcher* p)
{
    static_cast<cRecordingDispatcher*>(p)->m_aCalls.push_back({C, uFirst, uSecond});
    return true;
}
} // namespace

class cCollisionDispatcherTest : public cWorldTest
{
protected:
    void SetUp() override
    {
        cWorldTest::SetUp();
        sComDatas sCom;
        // Residents 1 and 2 are dummies (type 19), 3 is a graph node (type 18).
        for (uint32_t uID : {1u, 2u})
        {
            Create<cResidentDummy>(uID, E_RESIDENT_DUMMY)->Init(Controllers(), sCom, 0);
        }
        cResidentGraphNode* pNode = Create<cResidentGraphNode>(3, E_RESIDENT_GRAPHNODE);
        pNode->Init(Controllers(), P3d(0, 0, 0));
        // The node gets its main object from the debug mesh; the tests need that object to report
        // contacts with it.
        pNode->ShowDebugMesh(true);
        m_tDispatcher.Init(m_pWorldAccess, m_pEngines);
    }
    void TearDown() override
    {
        // Closed before the base class takes down the world and the engines that were handed to
        // Init.
        m_tDispatcher.Close();
        cWorldTest::TearDown();
    }
    uint32_t ObjectOf(uint32_t uResident) const
    {
        return Table()->GetResident(uResident)->GetMainObjectID();
    }
    void Report(uint32_t uFirstObject, uint32_t uSecondObject)
    {
        // Fields other than the two ids are zeroed, so a callback must not expect a contact point
        // or a normal from these reports.
        sCollisionReport sReport = {};
        sReport.m_uFirstObjectID = uFirstObject;
        sReport.m_uSecondObjectID = uSecondObject;
        m_pEngines->GetCollision()->GetCollisionReports().Add(sReport);
    }
    void Dispatch()
    {
        // Emptied first, so the list afterwards holds the calls of this pass alone.
        m_tDispatcher.m_aCalls.clear();
        m_tDispatcher.DispatchCollisions();
        m_pEngines->GetCollision()->ComputeCollisions(); // empties the list
    }

    cRecordingDispatcher m_tDispatcher;
};

TEST_F(cCollisionDispatcherTest, TableHasOneRowPerTypeAndAnAnyContactColumn)
{
    EXPECT_EQ(sizeof(m_tDispatcher.m_aCallbacks) / sizeof(m_tDispatcher.m_aCallbacks[0]), 26u);
    EXPECT_EQ(sizeof(m_tDispatcher.m_aCallbacks[0]) / sizeof(sCollisionCallbackEntry), 27u);
    m_tDispatcher.RegisterPair(E_RESIDENT_CAR, E_RESIDENT_PICKUPBONUS, Record<'p'>);
    EXPECT_FALSE(m_tDispatcher.m_aCallbacks[E_RESIDENT_CAR][E_RESIDENT_PICKUPBONUS].m_bSwap);
    EXPECT_TRUE(m_tDispatcher.m_aCallbacks[E_RESIDENT_PICKUPBONUS][E_RESIDENT_CAR].m_bSwap);
    m_tDispatcher.Init(m_pWorldAccess, m_pEngines); // a new Init clears the table
    for (const auto& rRow : m_tDispatcher.m_aCallbacks)
    {
        for (const sCollisionCallbackEntry& r : rRow)
        {
            EXPECT_EQ(r.m_pfnCallback, nullptr);
            EXPECT_FALSE(r.m_bSwap);
        }
    }
}

TEST_F(cCollisionDispatcherTest, CallsFollowTheTableAndTheSwapConvention)
{
    const uint32_t d1 = ObjectOf(1), d2 = ObjectOf(2), n3 = ObjectOf(3);
    ASSERT_NE(d1, 0u);
    ASSERT_NE(n3, 0u) << "the graph node needs its debug mesh as its object";
    struct sCase
    {
        const char* m_pName;
        // The lambdas capture nothing and so convert to a plain function pointer. Registration is
        // stored as a function because it has to run after the Init of its own case.
        void (*m_pfnRegister)(cRecordingDispatcher&);
        uint32_t m_uFirstObject;
        uint32_t m_uSecondObject;
        std::vector<sCall> m_aExpected;
    };
    const sCase aCases[] = {
        {"nothing registered", [](cRecordingDispatcher&) {}, d1, n3, {}},
        {"pair, report lists the dummy first",
         [](cRecordingDispatcher& r)
         { r.RegisterPair(E_RESIDENT_DUMMY, E_RESIDENT_GRAPHNODE, Record<'p'>); },
         d1,
         n3,
         {{'p', 1, 3}}},
        {"pair, report lists the node first: the dummy still comes first",
         [](cRecordingDispatcher& r)
         { r.RegisterPair(E_RESIDENT_DUMMY, E_RESIDENT_GRAPHNODE, Record<'p'>); },
         n3,
         d1,
         {{'p', 1, 3}}},
        {"any-contact first, pair last",
         [](cRecordingDispatcher& r)
         {
             // The node's type is eA here, so a report of (1, 3) uses the swapped cell and arrives
             // as (3, 1). The any-contact entry is registered last but called first: the order of
             // calls does not follow the order of registration.
             r.RegisterPair(E_RESIDENT_GRAPHNODE, E_RESIDENT_DUMMY, Record<'p'>);
             r.RegisterAny(E_RESIDENT_GRAPHNODE, Record<'a'>);
         },
         d1,
         n3,
         {{'a', 3, 1}, {'p', 3, 1}}},
        {"both any-contact calls, first object first",
         [](cRecordingDispatcher& r) { r.RegisterAny(E_RESIDENT_DUMMY, Record<'a'>); },
         d2,
         d1,
         {{'a', 2, 1}, {'a', 1, 2}}},
        {"same type pair: once, the report's second first",
         [](cRecordingDispatcher& r)
         { r.RegisterPair(E_RESIDENT_DUMMY, E_RESIDENT_DUMMY, Record<'p'>); },
         d1,
         d2,
         {{'p', 2, 1}}},
        {"second object without owner: no call at all",
         [](cRecordingDispatcher& r)
         {
             // No resident owns object 4000. Both kinds of callback are registered to show that
             // even the first object's any-contact call is left out.
             r.RegisterAny(E_RESIDENT_DUMMY, Record<'a'>);
             r.RegisterPair(E_RESIDENT_DUMMY, E_RESIDENT_DUMMY, Record<'p'>);
         },
         d1,
         4000,
         {}},
        {"object id 0 is skipped",
         [](cRecordingDispatcher& r) { r.RegisterAny(E_RESIDENT_DUMMY, Record<'a'>); },
         d1,
         0,
         {}},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        // Clears what the case before registered; otherwise its callbacks would run in this case
        // as well.
        m_tDispatcher.Init(m_pWorldAccess, m_pEngines);
        r.m_pfnRegister(m_tDispatcher);
        Report(r.m_uFirstObject, r.m_uSecondObject);
        Dispatch();
        EXPECT_EQ(m_tDispatcher.m_aCalls, r.m_aExpected);
    }
}

TEST_F(cCollisionDispatcherTest, SkipsGoneResidentsAndSurvivesAShorterList)
{
    // Read before the resident is destroyed, since it can no longer be asked for its object
    // afterwards.
    const uint32_t d1 = ObjectOf(1), d2 = ObjectOf(2);
    m_tDispatcher.RegisterAny(E_RESIDENT_DUMMY, Record<'a'>);
    Report(d1, d2);
    Report(d2, d1);
    Table()->DestroyResident(2); // its object is destroyed: both reports lose it
    Dispatch();
    EXPECT_TRUE(m_tDispatcher.m_aCalls.empty());
    // A callback that disables an object drops that object's later reports; the walk goes on.
    Report(d1, ObjectOf(3));
    // All three reports involve the dummy's object, so disabling it during the first leaves
    // nothing for the other two.
    Report(ObjectOf(3), d1);
    Report(d1, ObjectOf(3));
    // The dummy's any-contact entry from above is still registered. The first report therefore
    // gives {'a', 1, 3}, then this callback as {'g', 0, 1}, and no third call follows.
    m_tDispatcher.m_aCallbacks[E_RESIDENT_GRAPHNODE][cCollisionDispatcher::k_ANY_CONTACT] = {
        [](uint32_t, uint32_t uOther, const sCollisionReport*, cCollisionDispatcher* p)
        {
            // The first id is written as a fixed 0, as this callback does not name that parameter.
            static_cast<cRecordingDispatcher*>(p)->m_aCalls.push_back({'g', 0, uOther});
            // Takes the id from report 0, the one being handled, before the disabling removes
            // reports from the list.
            g_pEngines->GetCollision()->EnableObject(
                g_pEngines->GetCollision()->GetCollisionReports()[0].m_uFirstObjectID, false);
            return true;
        },
        false};
    Dispatch();
    EXPECT_EQ(m_tDispatcher.m_aCalls, (std::vector<sCall>{{'a', 1, 3}, {'g', 0, 1}}));
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}
