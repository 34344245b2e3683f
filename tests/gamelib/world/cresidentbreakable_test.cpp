/*
 * Takes a breakable from its intact state to falling pieces and back by sending it orders and
 * stepping frames. Make creates one with a mesh, pieces and an owner, and the tests then send
 * order 96 to break it, 95 to change its owner, 94 to show or hide it and 91 to wake its bodies. A
 * matrix order puts it together again. Results are read from its state, from the visibility of its
 * meshes and from its bodies in the collision engine. The later tests cover too many pieces,
 * pieces without bodies, a missing mesh and refused owners.
 */
#include "cresidentbreakable.h"

#include "catomicobject.h"
#include "cenginegraph.h"
#include "physicstep.h"
#include "sdescriptordatas.h"
#include "worldtestfixture.h"

class cResidentBreakableTest : public cWorldTest
{
protected:
    // The piece count is passed on as it is, so a test can ask for more than a breakable keeps.
    // The resident id is fixed at 9, which allows one breakable per test.
    cResidentBreakable* Make(uint32_t uPieces,
                             E_PRIMITIVES ePieces = E_PRIMITIVES::E_PRIMITIVE_BOX)
    {
        SetGravity(m_pEngines);
        // One model for the whole and seven for pieces, so even a request for 7 pieces does not
        // fail for want of a mesh.
        m_tModels.AddNamedModels(
            "geometry/vase.ldo",
            {"vase", "vase1", "vase2", "vase3", "vase4", "vase5", "vase6", "vase7"},
            {CubePart(0.5f)});
        // The tests count in frames: at 0.01 s each, 30 frames are 0.3 s.
        m_pEngines->GetDataBank()->SetLoopDelays(0.01, 0.01);
        sComDatas sCom;
        // Started at height 5 so that the pieces have room to fall; the reset check expects them
        // back at this height.
        sCom.mPosition.SetPosition(P3d(0, 5, 0));
        sBreakableDatas d;
        d.m_sFileName.AssignText("geometry/vase.ldo");
        d.m_uOwner = 3;
        d.m_fMass = 2.0f;
        d.m_fFriction = 1.0f;
        d.m_aePrimitiveTypes[0] = E_PRIMITIVES::E_PRIMITIVE_BOX;
        d.m_aePrimitiveTypes[1] = E_PRIMITIVES::E_PRIMITIVE_NONE;
        d.m_avPrimitiveLengths[0] = P3d(1, 1, 1);
        d.m_fPiecesMass = 0.5f;
        d.m_fPiecesFriction = 1.0f;
        d.m_fPiecesSoftERP = 0.3f;
        d.m_fPiecesSoftCFM = 0.01f;
        d.m_uNumberOfPieces = uPieces;
        d.m_ePiecesPrimitiveType = ePieces;
        d.m_bIntactStatic = true;
        cResidentBreakable* p = Create<cResidentBreakable>(9, E_RESIDENT_BREAKABLE);
        p->Init(Controllers(), sCom, d);
        return p;
    }
    bool Shown(const cAtomicObject* p) const
    {
        return m_pEngines->GetGraph()->IsObjectVisible(p->GetObjectID());
    }
    // Reads the body and not the mesh, so it can be used only for pieces that have a body.
    float PieceHeight(const cResidentBreakable* p, uint32_t i) const
    {
        lgMatrix m;
        m_pEngines->GetCollision()->GetObjectMatrix(p->GetPiece(i).m_pPhysicAtomic->GetObjectID(),
                                                    m);
        return m.GetPosition().y;
    }
};

TEST_F(cResidentBreakableTest, BreaksIntoItsPiecesAndResets)
{
    cResidentBreakable* p = Make(3);
    ASSERT_EQ(p->GetPieceCount(), 3u);
    const cAtomicObject* pIntact = p->GetAtomic(2);
    EXPECT_TRUE(Shown(pIntact));
    // The pieces exist from the start, but hidden and with their bodies disabled, until the break.
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(Shown(p->GetPiece(i).m_pMeshAtomic)) << i;
        EXPECT_FALSE(
            m_pEngines->IsPhysicObjectEnabled(p->GetPiece(i).m_pPhysicAtomic->GetObjectID()));
    }
    SendToResident(m_pWorldAccess, 96, 8, 9);
    EXPECT_EQ(p->GetState(), E_BREAKABLE_STATE_BREAK) << "carried out at the next frame order";
    EXPECT_TRUE(Shown(pIntact));
    StepResidents(m_pEngines, m_pWorldAccess, {9}, 1);
    EXPECT_EQ(p->GetState(), E_BREAKABLE_STATE_BROKEN);
    EXPECT_FALSE(Shown(pIntact));
    EXPECT_FALSE(m_pEngines->GetCollision()->IsObjectEnabled(p->GetMainObjectID()));
    // Piece 0 serves as the reference for all three, since they start from the same height.
    const float fStart = PieceHeight(p, 0);
    StepResidents(m_pEngines, m_pWorldAccess, {9}, 30);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(Shown(p->GetPiece(i).m_pMeshAtomic)) << i;
        // Under normal gravity a free fall of 0.3 s covers about 0.44, so a drop of 0.2 leaves
        // room for pieces that slow each other down.
        EXPECT_LT(PieceHeight(p, i), fStart - 0.2f) << "piece " << i << " falls";
    }
    // 0.2 s are 20 frames of 0.01 s, and 31 have passed since the order, so the counter has run
    // out and stands at -1.
    EXPECT_EQ(p->GetSoftContactCounter(), -1) << "soft for the first 0.2 s only";
    SendToResident(m_pWorldAccess, 96, 8, 9); // a second break does nothing
    int32_t iOwner = 2;
    // The size is 8 bytes plus the payload: 12 with this four-byte owner, 9 for the orders that
    // carry one byte. Owner 2 differs from the 3 given at creation, so the reset below has
    // something to restore.
    SendToResident(m_pWorldAccess, 95, 12, 9, &iOwner, 4);
    EXPECT_EQ(p->GetPieceOwner(1), 2);

    lgMatrix mHere;
    mHere.SetPosition(P3d(0, 5, 0));
    // The reset takes effect within the order itself: the checks follow without a frame in
    // between, unlike the break, which waits for the next one.
    SetMatrixOrder(m_pWorldAccess, 9, mHere, true);
    EXPECT_EQ(p->GetState(), E_BREAKABLE_STATE_INTACT);
    EXPECT_TRUE(Shown(pIntact));
    EXPECT_TRUE(m_pEngines->GetCollision()->IsObjectEnabled(p->GetMainObjectID()));
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(Shown(p->GetPiece(i).m_pMeshAtomic)) << i;
        EXPECT_NEAR(PieceHeight(p, i), 5.0f, 1e-4f) << "back at its dummy";
        EXPECT_EQ(p->GetPieceOwner(i), 3) << "owners restored";
    }
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
    // It breaks again after the reset.
    SendToResident(m_pWorldAccess, 96, 8, 9);
    StepResidents(m_pEngines, m_pWorldAccess, {9}, 1);
    EXPECT_EQ(p->GetState(), E_BREAKABLE_STATE_BROKEN);
}

TEST_F(cResidentBreakableTest, MoreThanFivePiecesAreCut)
{
    // Two pieces over the limit: the breakable is still created, with the first limit's worth of
    // 5, and the cut is reported as an error.
    cResidentBreakable* p = Make(7);
    EXPECT_EQ(p->GetPieceCount(), 5u);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "7 pieces, a breakable keeps 5"));
}

// Pieces of a kind no body fits are reported once at creation; once broken, the orders that
// show or wake the pieces pass over their missing bodies without a report each.
TEST_F(cResidentBreakableTest, PiecesWithoutABodyAreReportedOnceOnly)
{
    cResidentBreakable* p = Make(2, E_PRIMITIVES::E_PRIMITIVE_PLANE);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "Unsupported piece primitive"));
    SendToResident(m_pWorldAccess, 96, 8, 9);
    StepResidents(m_pEngines, m_pWorldAccess, {9}, 1);
    ASSERT_EQ(p->GetState(), E_BREAKABLE_STATE_BROKEN);
    // Drops the report from creation, so the final count covers only the orders sent after the
    // break.
    m_tCore.ClearReports();
    uint8_t uByte = 0;
    SendToResident(m_pWorldAccess, 94, 9, 9, &uByte, 1); // hidden
    EXPECT_FALSE(Shown(p->GetPiece(0).m_pMeshAtomic));
    uByte = 1;
    SendToResident(m_pWorldAccess, 94, 9, 9, &uByte, 1); // shown again
    // Carries the same byte, still 1 from the order before, this time to wake the bodies.
    SendToResident(m_pWorldAccess, 91, 9, 9, &uByte, 1); // bodies woken
    EXPECT_TRUE(Shown(p->GetPiece(1).m_pMeshAtomic));
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

// A creation record without a mesh makes an inert breakable: one report, and the orders that
// would show, break or move it do nothing.
TEST_F(cResidentBreakableTest, WithoutAMeshItIsInertAndTakesOrdersSafely)
{
    // Make is not used here because it fills in a mesh name; the record keeps its defaults.
    sComDatas sCom;
    sBreakableDatas d;
    cResidentBreakable* p = Create<cResidentBreakable>(9, E_RESIDENT_BREAKABLE);
    p->Init(Controllers(), sCom, d);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR,
                                  "Can't init resident breakable without a valid mesh"));
    uint8_t uShown = 1;
    SendToResident(m_pWorldAccess, 94, 9, 9, &uShown, 1);
    SendToResident(m_pWorldAccess, 96, 8, 9);
    // Two frames give a pending break the time to be carried out, so the intact state checked at
    // the end is not just an order still waiting.
    StepResidents(m_pEngines, m_pWorldAccess, {9}, 2);
    lgMatrix mHere;
    SetMatrixOrder(m_pWorldAccess, 9, mHere, true);
    EXPECT_EQ(p->GetState(), E_BREAKABLE_STATE_INTACT);
}

// Order 95 gives a team 0..7 or none (8); any other owner is refused and changes nothing.
TEST_F(cResidentBreakableTest, OwnerOutsideTheTeamsIsRefused)
{
    cResidentBreakable* p = Make(2);
    // One value below the range, the first one above 8, and one far outside it.
    for (int32_t iOwner : {-1, 9, 1000})
    {
        SendToResident(m_pWorldAccess, 95, 12, 9, &iOwner, 4);
        EXPECT_EQ(p->GetOwner(), 3) << iOwner;
        // An accepted order 95 also reaches the pieces, so a refused one must leave both the whole
        // and its pieces at owner 3.
        EXPECT_EQ(p->GetPieceOwner(0), 3) << iOwner;
    }
    // Reports pile up over the loop, so the trace of the first refused value can still be found
    // here.
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "order 95 refused: owner -1"));
    // The highest value accepted; 9 was refused just above.
    int32_t iNone = 8;
    SendToResident(m_pWorldAccess, 95, 12, 9, &iNone, 4);
    EXPECT_EQ(p->GetOwner(), 8);
}
