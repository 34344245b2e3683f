/*
 * Checks the table that holds residents by id, first directly and then through creation orders.
 * The early tests create, replace, refuse, destroy and close entries, and look at the engine
 * objects as well as the table, since a closed resident must free its sphere. The last test builds
 * one creation order per row with cOrders, Put and PutText, feeds them to the world access, then
 * addresses a second order to each resident made. Reports gather in one log, so a test that
 * provokes errors either clears it or does not count problems.
 */
#include "cresidentcontroller.h"

#include <cstring>
#include <vector>

#include "cresidentdummy.h"
#include "cresidentgraphnode.h"
#include "cresidentkinds.h"
#include "databanktestfiles.h"
#include "lgcamerasettings.h"
#include "screationorders.h"
#include "sdescriptordatas.h"
#include "worldtestfixture.h"

using cResidentControllerTest = cWorldTest;

TEST_F(cResidentControllerTest, GrowsToTheIdAndReplacesAnOccupiedEntry)
{
    cResidentDummy* pFirst = Create<cResidentDummy>(5, E_RESIDENT_DUMMY);
    ASSERT_NE(pFirst, nullptr);
    // The id is the index, so the table grows to id + 1: id 5 gives 6 entries, and 0 to 4 stay
    // null.
    EXPECT_EQ(Table()->GetSize(), 6u);
    for (uint32_t uID = 0; uID < 5; ++uID)
    {
        EXPECT_EQ(Table()->GetResident(uID), nullptr) << uID;
    }
    EXPECT_EQ(pFirst->GetResidentID(), 5u);
    EXPECT_EQ(pFirst->GetResidentType(), E_RESIDENT_DUMMY);
    sComDatas sCom;
    pFirst->Init(Controllers(), sCom, 1);
    const uint32_t uFirstSphere = pFirst->GetMainObjectID();
    // The engines map an object back to the id of its resident. The same lookup gives 0 once the
    // object is gone, which is how the test sees below that the replaced resident was closed.
    EXPECT_EQ(m_pEngines->GetObject(uFirstSphere), 5u);

    Table()->CreateResident(5, E_RESIDENT_GRAPHNODE);
    dynamic_cast<cResidentGraphNode*>(Table()->GetResident(5))->Init(Controllers(), P3d(0, 0, 0));
    // The replacement is reported on the trace channel, which CountProblems leaves out: the count
    // at the end is still 0.
    EXPECT_TRUE(
        m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "resident 5 already exists -> destroying it"));
    ASSERT_NE(Table()->GetResident(5), nullptr);
    EXPECT_EQ(Table()->GetResident(5)->GetResidentType(), E_RESIDENT_GRAPHNODE);
    EXPECT_EQ(m_pEngines->GetObject(uFirstSphere), 0u) << "the first resident was closed";
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

TEST_F(cResidentControllerTest, RefusesBadTypesAndIdsAndIgnoresMissingOnes)
{
    struct sCase
    {
        uint32_t m_uID;
        uint32_t m_eType;
        const char* m_pReport;
    };
    // Valid ids run from 1 to 8191. The last row is the largest 32-bit value, where id + 1 would
    // wrap to 0, so the range has to be checked before a size is computed from the id.
    const sCase aCases[] = {
        {3, E_RESIDENT_MAX, "unmanaged resident type"},
        {3, 0xFFFFFFFFu, "unmanaged resident type"},
        {0, E_RESIDENT_DUMMY, "invalid resident id 0"},
        {8192, E_RESIDENT_DUMMY, "invalid resident id 8192"},
        {0xFFFFFFFFu, E_RESIDENT_DUMMY, "invalid resident id 4294967295"},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pReport);
        m_tCore.ClearReports();
        Table()->CreateResident(r.m_uID, r.m_eType);
        EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, r.m_pReport));
        // A refusal must come before the table grows, otherwise id 8192 would leave empty entries
        // behind.
        EXPECT_EQ(Table()->GetSize(), 0u);
    }
    m_tCore.ClearReports();
    // Both kinds of missing entry must pass silently: id 40 lies beyond the empty table, and id 1
    // below is inside a table of 3 but holds null.
    Table()->DestroyResident(40);
    Create<cResidentDummy>(2, E_RESIDENT_DUMMY)->Init(Controllers(), sComDatas(), 0);
    Table()->DestroyResident(1);
    Table()->DestroyResident(2);
    EXPECT_EQ(Table()->GetResident(2), nullptr);
    // Destroying empties the entry without shrinking the table, so the size stays at 3 after
    // resident 2 is gone.
    EXPECT_EQ(Table()->GetSize(), 3u);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

// A world closed mid-game, or a server that never sent a destruction, leaves residents listed:
// closing the table closes and deletes them, so their engine objects and memory are freed.
TEST_F(cResidentControllerTest, CloseDestroysTheResidentsStillListed)
{
    cResidentDummy* pLeft = Create<cResidentDummy>(4, E_RESIDENT_DUMMY);
    pLeft->Init(Controllers(), sComDatas(), 1);
    const uint32_t uSphere = pLeft->GetMainObjectID();
    ASSERT_EQ(m_pEngines->GetObject(uSphere), 4u);

    Table()->Close();
    EXPECT_EQ(Table()->GetSize(), 0u);
    EXPECT_EQ(m_pEngines->GetObject(uSphere), 0u) << "its sphere is freed with it";
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
    // The table is initialised again so that the test ends with it open, as it was at the start.
    Table()->Init(m_pEngines);
}

TEST_F(cResidentControllerTest, BaseReportsOrdersItDoesNotTakeAndGivesItsPlacement)
{
    cResidentDummy* pDummy = Create<cResidentDummy>(7, E_RESIDENT_DUMMY);
    sComDatas sCom;
    sCom.mPosition.SetPosition(P3d(1.0f, 2.0f, 3.0f));
    sCom.m_sFileName.AssignText("geometry/marker.ldo");
    pDummy->Init(Controllers(), sCom, 0);
    sComDatas sInfo;
    pDummy->GetInfo(sInfo);
    EXPECT_TRUE(sInfo.bPositionGiven);
    EXPECT_STREQ(sInfo.m_sFileName.GetText(), "geometry/marker.ldo");
    EXPECT_EQ(sInfo.mPosition.GetPosition(), P3d(1.0f, 2.0f, 3.0f));
    // The qualified name bypasses virtual dispatch and runs the base version, not an override of
    // the dummy. The order is null, so the base has to report without reading it. Problems are not
    // counted here because this error is expected.
    pDummy->cResident::ProcessOrder(nullptr);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "function should be inherited"));
}

namespace
{
// Builds creation orders: zero-filled, fields by offset or through the loader's record Init.
class cOrders
{
public:
    // The orders live as long as this object, so it must outlast the loops that use the bare
    // pointers in the case table. Callers do not free what Raw or Built returns.
    ~cOrders()
    {
        for (sOrder* p : m_apOrders)
            LC_FREE(p);
    }
    // The list holds pointers, so an order keeps its address when the vector grows and earlier
    // results stay valid.
    sOrder* Raw(uint32_t uType, uint32_t uSize)
    {
        m_apOrders.push_back(NewOrder(uType, uSize));
        return m_apOrders.back();
    }
    // Allocates sizeof(tOrder) bytes and casts them to the record without running a constructor,
    // so fields that Init does not set keep the zeroes they were allocated with.
    template <typename tOrder, typename... tArgs> sOrder* Built(tArgs&&... args)
    {
        sOrder* p = Raw(tOrder::k_TYPE, sizeof(tOrder));
        static_cast<tOrder*>(p)->Init(args...);
        return p;
    }

private:
    std::vector<sOrder*> m_apOrders;
};

// T decides how many bytes are written, which is why callers name it for plain numbers. The copy
// goes through memcpy because record fields may be unaligned, such as a float at offset 635.
// Returning p lets calls nest, the innermost writing first.
template <typename T> sOrder* Put(sOrder* p, uint32_t uOffset, const T& rValue)
{
    std::memcpy(reinterpret_cast<uint8_t*>(p) + uOffset, &rValue, sizeof(T));
    return p;
}

// Copies the whole fixed string and not just its text, so N must be the capacity of the field in
// the record.
template <uint32_t N> sOrder* PutText(sOrder* p, uint32_t uOffset, const char* pText)
{
    lcStringFixed<N> s;
    s.AssignText(pText);
    return Put(p, uOffset, s);
}
} // namespace
// Every resident kind of the world comes from its creation order through the world access, is
// found under its id with its type, and takes an order addressed to it.
TEST_F(cResidentControllerTest, EveryKindComesFromItsCreationOrderAndTakesItsOrders)
{
    // Written before the loops run, because the first row creates the world.
    WriteTestFile("Bin/Universes/FrBistrot.ini",
                  "[base]\nWorldUp=10,5,10\nWorldDown=0,0,0\nGravity=0,-9.81,0\n");
    sComDatas sCom;
    sCom.m_sFileName.AssignText("Thing.ini");
    lcStringFixed<126> sDescriptor;
    sDescriptor.AssignText("Thing.ini");
    lgMatrix mPlace;
    sDefaultObjectDatas sDecor;
    sDecor.szMeshFile.AssignText("geometry/Crate.ldo");
    sWaterDatas sWater;
    sWater.m_sFileName.AssignText("geometry/Water.ldo");
    sForceEmitterDatas sFan;
    sFan.m_vSpecialBoxUp = P3d(1, 1, 1);
    sTrackPartDatas sTrack;
    sTrack.m_sFileName.AssignText("geometry/Route.ldo");
    sLoopingDatas sLoop;
    sLoop.m_sFileName.AssignText("geometry/Looping.ldo");
    sPickUpBonusDatas sBonus;
    sBonus.m_sFileName.AssignText("geometry/BonusBox.ldo");
    sDefiDatas sDefi;
    sDefi.m_sFileName.AssignText("geometry/Defi.ldo");
    sZonePrimDatas sZone;
    sZone.m_ePrimitiveType = E_PRIMITIVES::E_PRIMITIVE_BOX;
    sZone.m_vLengths = P3d(2, 2, 2);
    sLightSettings sLight;
    sLight.m_eLightShape = 2;
    sLight.m_eLightingMethod = 1;
    sAimerDatas sAimer;
    lgCameraSettings sCamera;

    struct sCase
    {
        uint32_t m_uID;
        uint32_t m_eType;
        sOrder* m_pOrder;
    };
    cOrders t;
    // Rows without a record type are laid out by offset. For order 20, of 790 bytes, id 6 goes to
    // offset 8, the mesh name to 72 and the value 9 to 782, ending at 786, inside the block. A new
    // row needs a size that covers its last field.
    sCase aCases[] = {
        {1, E_RESIDENT_WORLD, Put<uint32_t>(t.Raw(1, 17), 12, 1)},
        {2, E_RESIDENT_FROMINI, t.Built<sOrderDefaultObjectCreate>(2u, sCom, sDecor)},
        {3, E_RESIDENT_CAMERA,
         t.Built<sOrderCameraCreate>(3u, sDescriptor, 1, mPlace, sAimer, P3d(0, 0, 0), P3d(1, 1, 1),
                                     sCamera)},
        {4, E_RESIDENT_LIGHT, t.Built<sOrderLightCreate>(4u, mPlace, sLight, sDescriptor)},
        {5, E_RESIDENT_GHOSTCAR, Put<uint32_t>(t.Raw(14, 16), 8, 5)},
        {6, E_RESIDENT_CANDY,
         Put<int32_t>(PutText<58>(Put<uint32_t>(t.Raw(20, 790), 8, 6), 72, "geometry/Candy.ldo"),
                      782, 9)},
        {7, E_RESIDENT_FORCEEMITTER, t.Built<sOrderForceEmitterCreate>(7u, sCom, sFan)},
        {11, E_RESIDENT_PICKUPBONUS,
         t.Built<sOrderPickUpBonusCreate>(11u, sDescriptor, mPlace, sBonus, 1, 2)},
        {18, E_RESIDENT_GRAPHNODE, Put(Put<uint32_t>(t.Raw(45, 28), 8, 18), 16, P3d(1, 2, 3))},
        {19, E_RESIDENT_DUMMY, Put<int32_t>(Put<uint32_t>(t.Raw(30, 216), 8, 19), 212, 7)},
        {20, E_RESIDENT_DETECT,
         t.Built<sOrderAIDetectCreate>(20u, sCom, sZone, k_DETECT_ZONE_DETECT)},
        {21, E_RESIDENT_WATER, t.Built<sOrderWaterCreate>(21u, sCom, sWater)},
        {22, E_RESIDENT_PICKUP, t.Built<sOrderDefiCreate>(22u, sCom, sDefi, k_MARKER_DEFI)},
        {23, E_RESIDENT_TRACKPART,
         t.Built<sOrderTrackPartCreate>(23u, sDescriptor, mPlace, sTrack)},
        {24, E_RESIDENT_LOOPING, t.Built<sOrderLoopingCreate>(24u, sDescriptor, mPlace, sLoop)},
        {25, E_RESIDENT_CHECKPOINT,
         Put<float>(
             Put(Put(PutText<126>(Put<uint32_t>(t.Raw(19, 645), 8, 25), 140, "geometry/Porte.ldo"),
                     464, P3d(-1, 0, -1)),
                 476, P3d(1, 2, 1)),
             635, 1.0f)},
    };
    for (sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_eType);
        m_pWorldAccess->ProcessOrder(r.m_pOrder);
        cResident* pResident = m_pWorldAccess->GetResident(r.m_uID);
        ASSERT_NE(pResident, nullptr);
        EXPECT_EQ(pResident->GetResidentType(), r.m_eType);
        EXPECT_EQ(pResident->GetResidentID(), r.m_uID);
    }
    // Counted before the second round of orders, so that a problem in creation is not mistaken for
    // one in order handling.
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();

    // Each takes an order addressed to it: the set-matrix order, the world its preload order.
    lgMatrix mMoved;
    mMoved.SetPosition(P3d(4, 5, 6));
    for (sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_eType);
        if (r.m_eType == E_RESIDENT_WORLD)
        {
            cResidentWorld* pWorld = dynamic_cast<cResidentWorld*>(Table()->GetResident(1));
            const uint32_t uBefore = pWorld->GetAtomicCount();
            // This order shows its effect in the atomic count, one more for the added mesh, so the
            // world is checked by that and skips the matrix order.
            sOrder* pPreload = PutText<126>(t.Raw(48, 137), 8, "geometry/Later.ldo");
            pPreload->SetResidentID(1);
            m_pWorldAccess->ProcessOrder(pPreload);
            EXPECT_EQ(pWorld->GetAtomicCount(), uBefore + 1);
            continue;
        }
        // The 64-byte matrix sits at offset 8 and ends at 72, within the 77 bytes. Raw gives no
        // resident id, so it has to be set before the order is sent.
        sOrder* pMove = t.Raw(113, 77);
        std::memcpy(reinterpret_cast<uint8_t*>(pMove) + 8, mMoved.GetData(), 64);
        pMove->SetResidentID(r.m_uID);
        m_pWorldAccess->ProcessOrder(pMove);
        cResident* pResident = Table()->GetResident(r.m_uID);
        // A light is checked through its own position, the other kinds through their matrix.
        if (r.m_eType == E_RESIDENT_LIGHT)
        {
            EXPECT_EQ(dynamic_cast<cResidentLight*>(pResident)->GetPosition(), P3d(4, 5, 6));
        }
        else
        {
            EXPECT_EQ(pResident->GetMatrix().GetPosition(), P3d(4, 5, 6));
        }
    }
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
    // An order that a resident does not handle is reported as a trace, which the problem count
    // above would miss.
    EXPECT_FALSE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "unmanaged order"))
        << m_tCore.DescribeReports();
}
