/*
 * Drives pick-up boxes and markers with orders and checks that contacts, visibility and contents
 * agree afterwards. Each test builds a creation record, hands it to a new resident's Init and
 * frees it, then sends orders through the world access to the resident's ID. Order 101 takes a box
 * and 102 brings it back with a new bonus; 103 and 104 hide a marker and bring it back without a
 * payload. A last test checks a box that has no mesh.
 */
#include "cresidentpickupbonus.h"

#include "catomicobject.h"
#include "cengineodecollision.h"
#include "cenginegraph.h"
#include "cresidentpickup.h"
#include "physicstep.h"
#include "screationorders.h"
#include "sdescriptordatas.h"
#include "worldtestfixture.h"

namespace
{

// The payload starts after an 8-byte header: type at 8, amount at 12, and one sound byte at 16,
// which makes 17 bytes in all. Copying the fields to fixed offsets keeps struct padding out of the
// layout.
sOrder* RespawnOrder(uint32_t uID, int32_t iType, int32_t iAmount, uint8_t uSound)
{
    sOrder* p = NewOrder(102, 17, uID);
    std::memcpy(reinterpret_cast<uint8_t*>(p) + 8, &iType, 4);
    std::memcpy(reinterpret_cast<uint8_t*>(p) + 12, &iAmount, 4);
    reinterpret_cast<uint8_t*>(p)[16] = uSound;
    return p;
}
} // namespace

class cResidentPickUpBonusTest : public cWorldTest
{
protected:
    // Processes the order and frees it, so the caller must not use the pointer afterwards.
    void Send(sOrder* pOrder)
    {
        m_pWorldAccess->ProcessOrder(pOrder);
        LC_FREE(pOrder);
    }
    bool Shown(uint32_t uObject) const { return m_pEngines->GetGraph()->IsObjectVisible(uObject); }
    bool Collides(uint32_t uObject) const
    {
        return m_pEngines->GetCollision()->IsObjectEnabled(uObject);
    }
};

TEST_F(cResidentPickUpBonusTest, TakenBoxesRespawnWithTheirNewBonus)
{
    sPickUpBonusDatas sDatas;
    sDatas.m_sFileName.AssignText("geometry/BonusBox.ldo");
    sDatas.m_vValidationCenter = P3d(0, 1, 0);
    sDatas.m_fValidationRadius = 2.0f;
    sDatas.m_dReloadTime = 4.0;
    lcStringFixed<126> sDescriptor;
    sDescriptor.AssignText("BonusBox.ini");
    lgMatrix mPlace;
    mPlace.SetPosition(P3d(5, 0, 5));
    sOrderPickUpBonusCreate* pCreate = static_cast<sOrderPickUpBonusCreate*>(
        NewOrder(sOrderPickUpBonusCreate::k_TYPE, sizeof(sOrderPickUpBonusCreate)));
    pCreate->Init(8, sDescriptor, mPlace, sDatas, 0, 3);
    cResidentPickUpBonus* pBox = Create<cResidentPickUpBonus>(8, E_RESIDENT_PICKUPBONUS);
    pBox->Init(Controllers(), *pCreate);
    LC_FREE(pCreate);
    const uint32_t uZone = pBox->GetMainObjectID();
    EXPECT_EQ(pBox->GetBonusType(), 0);
    EXPECT_EQ(pBox->GetAmount(), 3u);
    EXPECT_DOUBLE_EQ(pBox->GetReloadTime(), 4.0);
    EXPECT_NE(pBox->GetRespawnSound(), 0u);
    lgMatrix mZone;
    m_pEngines->GetCollision()->GetObjectMatrix(uZone, mZone);
    // The zone sits at the box's place plus the validation centre: (5, 0, 5) + (0, 1, 0).
    EXPECT_EQ(mZone.GetPosition(), P3d(5, 1, 5));
    EXPECT_EQ(m_pEngines->GetCollision()->GetCollisionObjectSettings(uZone).m_uCategoryBits,
              0x50000000u);

    for (int32_t iRound = 0; iRound < 3; ++iRound)
    {
        SCOPED_TRACE(iRound);
        // A bare header of 8 bytes is enough to take the box. Repeating the cycle shows that it
        // can be taken again after each return.
        Send(NewOrder(101, 8, 8));
        EXPECT_FALSE(pBox->IsAvailable());
        EXPECT_FALSE(Collides(uZone)) << "taken: no contacts";
        EXPECT_FALSE(Shown(pBox->GetAtomic(2)->GetObjectID())) << "taken: hidden";
        // Type and amount change each round, 5 and 1, then 6 and 2, then 7 and 3, so a value left
        // from the round before would show.
        Send(RespawnOrder(8, 5 + iRound, 1 + iRound, iRound % 2));
        EXPECT_TRUE(pBox->IsAvailable());
        EXPECT_TRUE(Collides(uZone));
        EXPECT_TRUE(Shown(pBox->GetAtomic(2)->GetObjectID()));
        EXPECT_EQ(pBox->GetBonusType(), 5 + iRound);
        EXPECT_EQ(pBox->GetAmount(), static_cast<uint32_t>(1 + iRound));
    }
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
    // Breaks both conditions of a respawn, a real bonus and an amount above 0. The problem count
    // is read before this, while no error has been provoked.
    Send(RespawnOrder(8, cResidentPickUpBonus::k_BONUS_NONE, 0, 0));
    EXPECT_TRUE(m_tCore.HasAssertion("eBonusType != E_CARBONUS_TYPE_NONE"));
    EXPECT_TRUE(m_tCore.HasAssertion("uAmount > 0"));
    m_tCore.ClearReports();
    // Twelve bytes cover the type at 8 but not the amount or the sound. The bonus must stay at
    // none, as the order before left it.
    Send(NewOrder(102, 12, 8)); // too short for its payload
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "order 102 of size 12 read as order 102"));
    EXPECT_EQ(pBox->GetBonusType(), cResidentPickUpBonus::k_BONUS_NONE);
}

TEST_F(cResidentPickUpBonusTest, MarkersHideAndComeBackWithTheirRole)
{
    sComDatas sCom;
    sCom.m_sFileName.AssignText("Defi.ini");
    sDefiDatas sDefi;
    sDefi.m_sFileName.AssignText("geometry/Defi.ldo");
    sDefi.m_fValidationRadius = 3.0f;
    sDefi.m_iDefi = 2;
    sOrderDefiCreate* pCreate = static_cast<sOrderDefiCreate*>(
        NewOrder(sOrderDefiCreate::k_TYPE, sizeof(sOrderDefiCreate)));
    pCreate->Init(4, sCom, sDefi, k_MARKER_DEFI);
    cResidentPickUp* pMarker = Create<cResidentPickUp>(4, E_RESIDENT_PICKUP);
    pMarker->Init(Controllers(), *pCreate);
    LC_FREE(pCreate);
    EXPECT_EQ(pMarker->GetRole(), k_MARKER_DEFI);
    EXPECT_EQ(pMarker->GetDefiIndex(), 2);
    // Neither order carries a role, so the role checked at the end must have lasted from creation.
    Send(NewOrder(103, 8, 4));
    EXPECT_TRUE(pMarker->IsTaken());
    EXPECT_FALSE(Collides(pMarker->GetMainObjectID()));
    EXPECT_FALSE(Shown(pMarker->GetMeshObjectID()));
    Send(NewOrder(104, 8, 4));
    EXPECT_FALSE(pMarker->IsTaken());
    EXPECT_TRUE(Collides(pMarker->GetMainObjectID()));
    EXPECT_TRUE(Shown(pMarker->GetMeshObjectID()));
    EXPECT_EQ(pMarker->GetRole(), k_MARKER_DEFI);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

// A creation record without a mesh (a damaged level, or a host's record) makes an inert box: one
// report, and the orders that would hide, bring back or move it, and its destruction, do nothing
// and report nothing more.
TEST_F(cResidentPickUpBonusTest, WithoutAMeshItIsInertAndTakesOrdersSafely)
{
    // No file name is set, which is what leaves the box without a mesh.
    sPickUpBonusDatas sDatas;
    sDatas.m_fValidationRadius = 2.0f;
    lcStringFixed<126> sDescriptor;
    sDescriptor.AssignText("BonusBox.ini");
    sOrderPickUpBonusCreate* pCreate = static_cast<sOrderPickUpBonusCreate*>(
        NewOrder(sOrderPickUpBonusCreate::k_TYPE, sizeof(sOrderPickUpBonusCreate)));
    pCreate->Init(8, sDescriptor, lgMatrix(), sDatas, 0, 3);
    cResidentPickUpBonus* pBox = Create<cResidentPickUpBonus>(8, E_RESIDENT_PICKUPBONUS);
    pBox->Init(Controllers(), *pCreate);
    LC_FREE(pCreate);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR,
                                  "Can't init resident pick-up bonus without a valid mesh"));
    EXPECT_EQ(CountProblems(), 1) << m_tCore.DescribeReports();
    EXPECT_EQ(pBox->GetMainObjectID(), 0u);
    // The reports are not cleared, so a count still at 1 in the end means that none of these steps
    // added a problem.
    Send(NewOrder(101, 8, 8));
    Send(RespawnOrder(8, 5, 1, 1));
    lgMatrix mHere;
    SetMatrixOrder(m_pWorldAccess, 8, mHere, true);
    EXPECT_FALSE(pBox->IsAvailable()) << "nothing to take";
    Table()->DestroyResident(8);
    EXPECT_EQ(CountProblems(), 1) << m_tCore.DescribeReports();
}
