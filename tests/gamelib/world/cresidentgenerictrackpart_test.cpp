/*
 * Tests how track part residents are built from creation orders and how later code reads them
 * back. The fixture builds a part from an order, or runs the ini loader for a part that follows a
 * given resident. The tests then compare what the resident reports with what the collision engine
 * holds under the same object IDs. Expected reports, such as trace messages, are looked up by
 * channel and text, while CountProblems must stay at zero until a test provokes an assert on
 * purpose. Looping and checkpoint residents are covered for the extra boxes they add.
 */
#include "cresidentgenerictrackpart.h"

#include <cmath>

#include "cengineodecollision.h"
#include "ciniloaderdescriptors.h"
#include "cresidentcheckpoint.h"
#include "cresidentdummy.h"
#include "cresidentlooping.h"
#include "cresidenttrackpart.h"
#include "lcini.h"
#include "testinitext.h"
#include "screationorders.h"
#include "sdescriptordatas.h"
#include "worldtestfixture.h"

namespace
{
// Builds a turn about y plus a translation. Only the four x/z rotation terms are written, so this
// relies on a default lgMatrix being the identity. At 90 degrees row 0 becomes (0, 0, -1) and row
// 2 becomes (1, 0, 0).
lgMatrix Placement(float fX, float fY, float fZ, float fTurnDegrees)
{
    lgMatrix m;
    const float a = fTurnDegrees * 3.14159265f / 180.0f;
    m(0, 0) = std::cos(a);
    m(0, 2) = -std::sin(a);
    m(2, 0) = std::sin(a);
    m(2, 2) = std::cos(a);
    m.SetPosition(P3d(fX, fY, fZ));
    return m;
}

// Compares all sixteen elements with an absolute tolerance, since the rotations go through float
// sines and products. A failure prints the row and column.
void ExpectMatrixNear(const lgMatrix& a, const lgMatrix& b)
{
    for (uint32_t r = 0; r < 4; ++r)
    {
        for (uint32_t c = 0; c < 4; ++c)
        {
            EXPECT_NEAR(a(r, c), b(r, c), 1e-5f) << r << "," << c;
        }
    }
}
} // namespace

class cResidentTrackPartTest : public cWorldTest
{
protected:
    // Takes the route a part has in the game: fill an order, register the resident under the same
    // ID, then let Init read the order. The order is freed before returning, so the tests see only
    // what the part took over during Init. An empty collision mesh name means the part has none of
    // its own.
    cResidentTrackPart* CreatePart(uint32_t uID, const lgMatrix& rPlacement, bool bInvert,
                                   const char* pCollisionMesh = "")
    {
        sTrackPartDatas sDatas;
        sDatas.m_sFileName.AssignText("geometry/Route_Droite.ldo");
        sDatas.m_sCollisionMeshFile.AssignText(pCollisionMesh);
        sDatas.m_bInvert = bInvert;
        lcStringFixed<126> sDescriptor;
        sDescriptor.AssignText("Route_Droite.ini");
        sOrderTrackPartCreate* pOrder = static_cast<sOrderTrackPartCreate*>(
            NewOrder(sOrderTrackPartCreate::k_TYPE, sizeof(sOrderTrackPartCreate)));
        pOrder->Init(uID, sDescriptor, rPlacement, sDatas);
        cResidentTrackPart* pPart = Create<cResidentTrackPart>(uID, E_RESIDENT_TRACKPART);
        pPart->Init(Controllers(), *pOrder);
        LC_FREE(pOrder);
        return pPart;
    }
    // Has the ini loader place a part after resident uPrevious and leaves the result in rCom.
    // False only means that the text did not parse. A rejected predecessor still returns true, so
    // callers must check rCom and the reports for that.
    bool Chain(uint32_t uPrevious, sComDatas& rCom)
    {
        lcIni* pIni = ParseIniText("[Road]\nFilename=\"geometry/Route_Droite.ldo\"\n");
        if (pIni == nullptr)
        {
            return false;
        }
        // The loader reads from the selected section, so [Road] is chosen first.
        pIni->SelectSection(0);
        sTrackPartDatas t;
        cIniLoader::ReadTrackPart(pIni, m_pWorldAccess, uPrevious, rCom, t);
        return true;
    }
};

TEST_F(cResidentTrackPartTest, PartsFromTheirOrdersCarryTheirAtomicsAndMove)
{
    cResidentTrackPart* pPlain = CreatePart(3, Placement(1, 2, 3, 0), false);
    cResidentTrackPart* pWithCollision =
        CreatePart(4, Placement(0, 0, 0, 0), false, "geometry/Route_Droite_col.ldo");
    EXPECT_EQ(pPlain->GetAtomicCount(), 3u) << "the two built-in atomics and the mesh";
    EXPECT_EQ(pWithCollision->GetAtomicCount(), 4u) << "and the collision mesh";
    EXPECT_STREQ(pPlain->GetName().GetText(), "Route_Droite.ini");
    const cEngineODECollision* pCollision = m_pEngines->GetCollision();
    // Without a separate collision mesh the main object is the visible mesh itself, and it must be
    // solid. With one, the main object turns immaterial, as the second part shows.
    const uint32_t uMesh = pPlain->GetMainObjectID();
    EXPECT_EQ(pCollision->GetCollisionObjectSettings(uMesh).m_eCollisionType,
              E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID);
    EXPECT_EQ(pCollision->GetCollisionObjectSettings(uMesh).m_uCategoryBits, 0x30000001u);
    EXPECT_EQ(
        pCollision->GetCollisionObjectSettings(pWithCollision->GetMainObjectID()).m_eCollisionType,
        E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL);
    // The missing exit dummy is only traced. It does not count as a problem, as the final
    // CountProblems check confirms.
    EXPECT_TRUE(
        m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "geometry/Route_Droite.ldo : DUMMY_OUT not found"));

    lgMatrix mPlaced;
    pCollision->GetObjectMatrix(uMesh, mPlaced);
    EXPECT_EQ(mPlaced.GetPosition(), P3d(1, 2, 3));
    // Order 113 carries a matrix for resident 3: 64 bytes (sixteen floats) from byte 8 to byte 71,
    // within a total size of 77.
    sOrder* pMove = NewOrder(113, 77, 3);
    lgMatrix mTarget = Placement(10, 0, 5, 90);
    std::memcpy(reinterpret_cast<uint8_t*>(pMove) + 8, mTarget.GetData(), 64);
    m_pWorldAccess->ProcessOrder(pMove);
    LC_FREE(pMove);
    pCollision->GetObjectMatrix(uMesh, mPlaced);
    ExpectMatrixNear(mPlaced, mTarget);
    // The order moves the collision object at once, while the display matrix still holds the old
    // place because nothing has advanced the interpolation.
    EXPECT_EQ(pPlain->GetDisplayMatrix().GetPosition(), P3d(1, 2, 3))
        << "the display follows through the interpolation only";
    // A part has no handling for order 92. It must trace the order and carry on, without raising a
    // problem.
    sOrder* pOther = NewOrder(92, 9, 3);
    m_pWorldAccess->ProcessOrder(pOther);
    LC_FREE(pOther);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "unmanaged order"));
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

TEST_F(cResidentTrackPartTest, InvertedPartsReportTheirPlacementAndChainBackwards)
{
    // The 30 degree turn makes a flipped matrix easy to tell apart: element (0, 0) is 0.866 here
    // and -0.866 once turned by pi.
    const lgMatrix mPlacement = Placement(5, 0, 7, 30);
    cResidentTrackPart* pInverted = CreatePart(2, mPlacement, true);
    sComDatas sInfo;
    // GetInfo must give back the placement from the order, not the turned matrix the part uses
    // internally. Otherwise an inverted part would flip again each time its info was used to build
    // it.
    pInverted->GetInfo(sInfo);
    ExpectMatrixNear(sInfo.mPosition, mPlacement);
    EXPECT_NEAR(pInverted->GetMatrix()(0, 0), -mPlacement(0, 0), 1e-6f) << "turned by pi";

    sComDatas sNext;
    ASSERT_TRUE(Chain(2, sNext));
    EXPECT_TRUE(sNext.bPositionGiven);
    // Half a turn about y. Multiplied from the left it negates rows 0 and 2 of the part's matrix
    // and leaves the position row alone, so (0, 0) goes from -0.866 back to 0.866.
    lgMatrix mHalfTurn;
    mHalfTurn(0, 0) = -1.0f;
    mHalfTurn(2, 2) = -1.0f;
    ExpectMatrixNear(sNext.mPosition, mHalfTurn * pInverted->GetMatrix());

    // Same placement without inversion: no half turn may appear in the chained position.
    CreatePart(6, mPlacement, false);
    sComDatas sAfterPlain;
    ASSERT_TRUE(Chain(6, sAfterPlain));
    ExpectMatrixNear(sAfterPlain.mPosition, mPlacement); // identity exit: the part's own origin
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();

    // A dummy exists in the table but is no track part, so the loader must assert and leave the
    // caller's position untouched. The start value (4, 4, 4) is there to reveal any write.
    Create<cResidentDummy>(9, E_RESIDENT_DUMMY)->Init(Controllers(), sComDatas(), 0);
    sComDatas sWrong;
    sWrong.mPosition.SetPosition(P3d(4, 4, 4));
    ASSERT_TRUE(Chain(9, sWrong));
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "PreviousTPID is not a trackpart"));
    // Stops the test before back() is called on an empty list.
    ASSERT_FALSE(m_tCore.GetReports().empty());
    EXPECT_EQ(m_tCore.GetReports().back().m_sExpression,
              "IsTrackPart(pTrackPart->GetResidentType())");
    EXPECT_EQ(sWrong.mPosition.GetPosition(), P3d(4, 4, 4));
    // Both bad predecessors give the same message. Without clearing, the report from resident 9
    // would satisfy the check for the missing resident 99.
    m_tCore.ClearReports();
    sComDatas sMissing;
    ASSERT_TRUE(Chain(99, sMissing));
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "PreviousTPID is not a trackpart"));
}

TEST_F(cResidentTrackPartTest, RailMeshesAreKnownByTheirWholeName)
{
    struct sCase
    {
        const char* m_pName;
        bool m_bRail;
    };
    // Case is ignored, but the whole name must match: one extra character at the end, a cut-off
    // name and the empty name are all refused.
    const sCase aCases[] = {
        {"geometry/RailBob_50.ldo", true},
        {"GEOMETRY/RAILBOB_50.LDO", true},
        {"geometry/VirageRailBob_45_Down_R_Medium.ldo", true},
        {"geometry/RailBob_50.ldo2", false},
        {"geometry/RailBob_5", false},
        {"", false},
    };
    for (const sCase& r : aCases)
    {
        EXPECT_EQ(cResidentGenericTrackPart::IsRailBob(lcStringAlloc(r.m_pName)), r.m_bRail)
            << r.m_pName;
    }
    // The same characters held as a wide string do not match, although the narrow form does.
    EXPECT_FALSE(cResidentGenericTrackPart::IsRailBob(
        lcStringAlloc::FromWideLiteral(u"geometry/RailBob_50.ldo")));
}

TEST_F(cResidentTrackPartTest, LoopingAndCheckpointAddTheirBoxes)
{
    sLoopingDatas sLoop;
    sLoop.m_sFileName.AssignText("geometry/Looping.ldo");
    // Opposite corners of the trigger box. Their midpoint is ((-1+1)/2, (0+4)/2, (-2+2)/2) = (0,
    // 2, 0), which is where the trigger object is expected below.
    sLoop.m_vSpecialBoxDown = P3d(-1, 0, -2);
    sLoop.m_vSpecialBoxUp = P3d(1, 4, 2);
    sLoop.m_fLoopForceFactor = 2.5f;
    lcStringFixed<126> sDescriptor;
    sDescriptor.AssignText("Looping.ini");
    sOrderLoopingCreate* pOrder = static_cast<sOrderLoopingCreate*>(
        NewOrder(sOrderLoopingCreate::k_TYPE, sizeof(sOrderLoopingCreate)));
    pOrder->Init(5, sDescriptor, Placement(0, 0, 0, 0), sLoop);
    cResidentLooping* pLooping = Create<cResidentLooping>(5, E_RESIDENT_LOOPING);
    pLooping->Init(Controllers(), *pOrder);
    LC_FREE(pOrder);
    EXPECT_FLOAT_EQ(pLooping->GetLoopForceFactor(), 2.5f);
    EXPECT_EQ(pLooping->GetPlaySound(), 1u);
    const cEngineODECollision* pCollision = m_pEngines->GetCollision();
    EXPECT_EQ(pCollision->GetCollisionObjectSettings(pLooping->GetLoopTriggerID()).m_uCategoryBits,
              0x40000000u);
    lgMatrix mBox;
    pCollision->GetObjectMatrix(pLooping->GetLoopTriggerID(), mBox);
    EXPECT_EQ(mBox.GetPosition(), P3d(0, 2, 0)) << "centred between the corners";

    cResidentCheckpoint* pCheckpoint = Create<cResidentCheckpoint>(7, E_RESIDENT_CHECKPOINT);
    pCheckpoint->Init(Controllers(), lcStringAlloc("Checkpoint.ini"), "geometry/Porte.ldo", "",
                      Placement(3, 0, 0, 0), P3d(-2, 0, -1), P3d(2, 3, 1), false, 0, false, false,
                      "3d objects/checkpoint.wav", P3d(0, 1, 0), 1.0f, false, true, 0);
    // The checkpoint's main object is disabled in the collision engine, while its validation box
    // is a separate object with collide bits of its own.
    EXPECT_FALSE(pCollision->IsObjectEnabled(pCheckpoint->GetMainObjectID())) << "hidden";
    EXPECT_EQ(
        pCollision->GetCollisionObjectSettings(pCheckpoint->GetValidationBoxID()).m_uCollideBits,
        4u);
    // The sound name given to Init must yield exactly one sound with a non-zero ID.
    EXPECT_NE(pCheckpoint->GetSoundID(), 0u);
    EXPECT_EQ(pCheckpoint->GetSoundCount(), 1u);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}
