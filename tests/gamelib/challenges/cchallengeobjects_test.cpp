/*
 * Checks how the host's challenge looks after the objects of a level during a race: bonus pick-ups
 * and their refill timers, the chain of track parts, dropped bonuses, water, knocked objects and
 * areas. The tests start a race through the fixture, then act on it by placing cars, sending
 * orders or calling the challenge directly. They read the outcome from the residents, the
 * challenge's own lists and the recorded reports. Files, options and the level name are set before
 * StartRace, and reports are cleared just before a step whose own reports matter.
 */
#include "cchallenge.h"

#include <cstring>
#include <string>
#include <vector>

#include "cdatabank.h"
#include "databanktestfiles.h"
#include "lcmaths.h"
#include "cgamelib.h"
#include "corderinbox.h"
#include "cresidentcarbonus.h"
#include "cresidentgenerictrackpart.h"
#include "cresidentpickupbonus.h"
#include "sdescriptordatas.h"
#include "racefixture.h"

namespace
{
// Reaches the pick-up through the challenge's timer list, so the tests need no resident number of
// their own.
class cChallengeObjectsTest : public cRaceFixture
{
protected:
    // The sample level's first bonus pick-up, which the host gave a refill timer.
    cResidentPickUpBonus* BonusPickUp()
    {
        // The result is null when the challenge has no timer or when the timer's resident is not a
        // bonus pick-up. Tests check it before they go on.
        const lcArray<sPickUpBonusTimer>& rTimers = Race()->GetPickUpBonusTimers();
        return rTimers.GetSize() > 0
                   ? dynamic_cast<cResidentPickUpBonus*>(
                         m_pLooper->GetWorldAccess()->GetResident(rTimers[0].m_uResidentID))
                   : nullptr;
    }
    // Needs a pick-up to exist, since the result of BonusPickUp is used at once. The car stays on
    // the box afterwards, so a test that waits for the refill parks it first.
    void TouchBonus(uint32_t uPlayer)
    {
        PlaceCar(uPlayer, BonusPickUp()->GetMatrix().GetPosition() + P3d(0.0f, 1.0f, 0.0f));
    }
};
} // namespace

// A new profile has earned no bonus: the sample championship unlocks bonuses 2 to 11 with its
// medals, so bonuses 0 and 1, which no medal unlocks, are what such a player draws.
TEST_F(cChallengeObjectsTest, RandomBonusDrawsOnlyTypesWithWeight)
{
    StartRace(1, 1.0f);
    cChallenge* pChallenge = Race();
    sPlayerProfile& rProfile = m_pEngines->GetDataBank()->GetPlayerProfile(0);
    struct sRow
    {
        const char* m_pName;
        // The index is the bonus type, so {0, 0, 5} offers type 2 alone.
        uint32_t m_auWeights[12];
        bool m_bLocked; // the profile has earned nothing
        uint32_t m_uTypes; // bit t: type t may be drawn
        uint32_t m_uMinAmount, m_uMaxAmount;
        bool m_bReport;
    };
    // Without any weight the draw falls back to type 1, amount 1, and reports it. In the fifth row
    // types 2 and 4 are offered but locked: the same fallback applies, yet no report is expected
    // because the offered weights add up to 6. The mask 3u in the fourth row stands for types 0
    // and 1.
    const sRow aRows[] = {
        {"no weight", {}, false, 1u << 1, 1, 1, true},
        {"boost only", {0, 0, 5}, false, 1u << 2, 1, 3, false},
        {"timewarp is single", {0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, false, 1u << 9, 1, 1, false},
        {"new player", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, true, 3u, 1, 3, false},
        {"new player, only earned kinds", {0, 0, 4, 0, 2}, true, 1u << 1, 1, 1, false},
        {"nothing offered", {}, true, 1u << 1, 1, 1, true},
    };
    for (const sRow& r : aRows)
    {
        SCOPED_TRACE(r.m_pName);
        // A flag other than zero lifts the lock. The earned bonuses are zeroed in both cases, so
        // the flag alone makes the difference between the rows.
        rProfile.m_uFlag1 = r.m_bLocked ? 0 : 1;
        for (int32_t& rBonus : rProfile.m_aiBonus)
        {
            rBonus = 0;
        }
        sPickUpBonusTimer sTimer;
        for (uint32_t u = 0; u < 12; ++u)
        {
            sTimer.m_auWeights[u] = r.m_auWeights[u];
        }
        pChallenge->AddPickUpBonusTimer(sTimer);
        // Each row appends a timer of its own behind those of the level, so the new one is always
        // the last.
        const uint32_t uTimer = pChallenge->GetPickUpBonusTimers().GetSize() - 1;
        uint32_t uSeen = 0;
        // Forty draws make it practically certain that each possible type turns up: with two
        // equally likely types, the chance of missing one is about 2 in 2 to the power of 40.
        for (uint32_t uDraw = 0; uDraw < 40; ++uDraw)
        {
            // Cleared for each draw, so that the report check below speaks of this draw and not of
            // an earlier one.
            m_tCore.ClearReports();
            // 99 is outside both valid ranges, so a draw that left either value unwritten would
            // fail the checks. The type is asserted below 12 before it is used as a shift count.
            uint32_t uType = 99;
            uint32_t uAmount = 99;
            pChallenge->DrawRandomBonus(uTimer, uType, uAmount);
            ASSERT_LT(uType, 12u);
            uSeen |= 1u << uType;
            EXPECT_GE(uAmount, r.m_uMinAmount);
            EXPECT_LE(uAmount, r.m_uMaxAmount);
            EXPECT_EQ(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "uTotalProba == 0"), r.m_bReport);
        }
        // Equality works both ways: no type outside the mask was drawn, and none inside it was
        // missed.
        EXPECT_EQ(uSeen, r.m_uTypes);
    }
}

// A car touching a bonus pick-up takes it while its player waits or races, never once finished;
// the pick-up comes back after its reload time, or at once with a full reset.
TEST_F(cChallengeObjectsTest, BonusPickUpIsTakenAndRefilled)
{
    m_pEngines->GetDataBank()->m_sOptions.m_bEnableBonus = true;
    StartRace(2, 1.0f);
    cChallengeRace* pRace = Race();
    ASSERT_EQ(pRace->GetPickUpBonusTimers().GetSize(), 2u) << "the level's two bonus boxes";
    cResidentPickUpBonus* pBonus = BonusPickUp();
    ASSERT_NE(pBonus, nullptr);
    ASSERT_TRUE(pBonus->IsAvailable());

    TouchBonus(1);
    EXPECT_FALSE(pBonus->IsAvailable()) << "taken";
    const double tDue = pRace->GetPickUpBonusTimers()[0].m_tDue;
    EXPECT_NEAR(tDue, m_pEngines->GetTime() + pBonus->GetReloadTime(), 1e-6);
    // The car has to leave the box, or it could take the bonus again as soon as it is refilled.
    Park(1);
    // Half a second before the refill is due; the next full second ends half a second after it.
    Advance(pBonus->GetReloadTime() - 0.5);
    EXPECT_FALSE(pBonus->IsAvailable());
    Advance(1.0);
    EXPECT_TRUE(pBonus->IsAvailable()) << "refilled after its reload time";

    const lcArray<uint32_t>& rSequence = pRace->GetCheckpoints();
    // Passing entries 1, 2 and 3 of the sequence is enough to finish player 0, which the assertion
    // after the loop confirms.
    for (uint32_t c = 1; c < 4; ++c)
    {
        Pass(0, rSequence[c]);
    }
    ASSERT_EQ(State(0), E_PLAYER_STATE_OUT);
    TouchBonus(0);
    EXPECT_TRUE(pBonus->IsAvailable()) << "a finished player takes nothing";

    TouchBonus(1);
    ASSERT_FALSE(pBonus->IsAvailable());
    Park(1);
    // No time passes between the taking and this request, so the refill can come only from the
    // reset and not from the timer.
    Post(NewRequest(sRequestGameReset(0)));
    EXPECT_TRUE(pBonus->IsAvailable()) << "a full reset refills at once";
}

// A pick-up whose descriptor fixes its bonus and whose timer offers no weight comes back with
// that bonus and no report; an open amount is still drawn, and the empty timer reported.
TEST_F(cChallengeObjectsTest, ARefillKeepsTheBonusTheDescriptorFixes)
{
    m_pEngines->GetDataBank()->m_sOptions.m_bEnableBonus = true;
    StartRace(2, 1.0f);
    cChallengeRace* pRace = Race();
    ASSERT_GT(pRace->GetPickUpBonusTimers().GetSize(), 0u);
    cResidentPickUpBonus* pBonus = BonusPickUp();
    ASSERT_NE(pBonus, nullptr);
    struct sRow
    {
        const char* m_pName;
        int32_t m_iType, m_iAmount;         // the descriptor's
        int32_t m_iWantType, m_iWantAmount; // after the refill
        bool m_bReport;                     // "uTotalProba == 0"
    };
    // An amount of 0 leaves the amount open. The draw then runs on zero weights, and its fallback
    // of type 1, amount 1 replaces the fixed type 5 as well.
    const sRow aRows[] = {
        {"fixed type and amount", 5, 3, 5, 3, false},
        {"fixed type, amount open", 5, 0, 1, 1, true},
    };
    for (const sRow& r : aRows)
    {
        SCOPED_TRACE(r.m_pName);
        // The getter hands out a const list, so the cast is what lets the test change the live
        // timer that the refill will read.
        sPickUpBonusTimer& rTimer =
            const_cast<sPickUpBonusTimer&>(pRace->GetPickUpBonusTimers()[0]);
        // With all weights at zero, any draw is bound to report, so the report shows whether the
        // refill drew at all.
        for (uint32_t& rWeight : rTimer.m_auWeights)
        {
            rWeight = 0;
        }
        rTimer.m_iBonusType = r.m_iType;
        rTimer.m_iAmount = r.m_iAmount;
        TouchBonus(1);
        ASSERT_FALSE(pBonus->IsAvailable());
        Park(1);
        // Cleared after the taking, so that only reports of the refill are counted.
        m_tCore.ClearReports();
        Advance(pBonus->GetReloadTime() + 0.5);
        ASSERT_TRUE(pBonus->IsAvailable());
        EXPECT_EQ(pBonus->GetBonusType(), r.m_iWantType);
        EXPECT_EQ(pBonus->GetAmount(), static_cast<uint32_t>(r.m_iWantAmount));
        EXPECT_EQ(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "uTotalProba == 0"), r.m_bReport);
        m_tCore.ClearReports();
    }
}

// The sample level chains Road2 and Loop after Road1; removing Road2 cuts the chain in two.
TEST_F(cChallengeObjectsTest, TrackPartChainIsCutWhereAPartIsRemoved)
{
    StartRace(1, 1.0f);
    cChallenge* pChallenge = Race();
    uint32_t uFirst = 0;
    // Stops at the first of the challenge's residents that has a successor; a next of 0 means the
    // chain ends there. The assertions below make sure that two more parts follow it.
    for (uint32_t u = 0; u < pChallenge->GetOwnResidents().GetSize() && uFirst == 0; ++u)
    {
        const uint32_t uID = pChallenge->GetOwnResidents()[u];
        uFirst = pChallenge->GetTrackPart(uID).m_uNext != 0 ? uID : 0;
    }
    ASSERT_NE(uFirst, 0u) << "a chained track part";
    const uint32_t uMiddle = pChallenge->GetTrackPart(uFirst).m_uNext;
    const uint32_t uLast = pChallenge->GetTrackPart(uMiddle).m_uNext;
    ASSERT_NE(uLast, 0u);
    EXPECT_EQ(pChallenge->GetTrackPart(uLast).m_uPrevious, uMiddle);

    // The neighbours are not joined to each other: Road1 loses its next and Loop its previous,
    // which leaves two separate ends. The removed part's entry is emptied too, and its resident is
    // gone from the world and from the challenge's list.
    EXPECT_TRUE(pChallenge->RemoveObject(uMiddle));
    EXPECT_EQ(pChallenge->GetTrackPart(uFirst).m_uNext, 0u);
    EXPECT_EQ(pChallenge->GetTrackPart(uLast).m_uPrevious, 0u);
    EXPECT_EQ(pChallenge->GetTrackPart(uMiddle).m_iObjID, 0u);
    EXPECT_EQ(m_pLooper->GetWorldAccess()->GetResident(uMiddle), nullptr) << "destroyed";
    for (uint32_t u = 0; u < pChallenge->GetOwnResidents().GetSize(); ++u)
    {
        EXPECT_NE(pChallenge->GetOwnResidents()[u], uMiddle);
    }
}

// In the level editor a part inserted inside the chain re-places the parts after it: each gets
// a set-matrix order (113) of 77 bytes with the exit of the part before it at 8, the changed
// byte 1 at 72, zeros to 75 and the placement byte 1 at 76. Road1 -> Road2 -> Loop is rebuilt
// as Road1 -> Loop, then Road2 inserted after Road1.
TEST_F(cChallengeObjectsTest, APartInsertedInTheChainPlacesTheNextOnesWithThePlacementByte)
{
    StartRace(1, 1.0f);
    cChallenge* pChallenge = Race();
    uint32_t uFirst = 0;
    for (uint32_t u = 0; u < pChallenge->GetOwnResidents().GetSize() && uFirst == 0; ++u)
    {
        const uint32_t uID = pChallenge->GetOwnResidents()[u];
        uFirst = pChallenge->GetTrackPart(uID).m_uNext != 0 ? uID : 0;
    }
    ASSERT_NE(uFirst, 0u);
    const uint32_t uMiddle = pChallenge->GetTrackPart(uFirst).m_uNext;
    const uint32_t uLast = pChallenge->GetTrackPart(uMiddle).m_uNext;
    ASSERT_NE(uLast, 0u);
    // Both later parts are taken out and Loop is hung directly on Road1. This happens before the
    // editor mode and the observer are set, so the orders of this preparation are not recorded.
    pChallenge->RemoveTrackPart(uMiddle);
    pChallenge->RemoveTrackPart(uLast);
    pChallenge->AddTrackPart(uFirst, uLast);

    // Saved here and put back right after the insertion, ahead of the assertions, so a failing one
    // cannot leave the engines in editor mode.
    const int32_t eLauncher = m_pEngines->m_eLauncher;
    m_pEngines->m_eLauncher = E_LAUNCHER_EDITOR;
    std::vector<std::vector<uint8_t>> aPlaced;
    // The lambda captures nothing, so that it can be passed as a plain function pointer; the list
    // to fill comes in through the context pointer. The bytes are copied because they are examined
    // after the call.
    const auto Watch = [](void* pContext, const sOrder& rOrder)
    {
        if (rOrder.GetType() == 113)
        {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&rOrder);
            static_cast<std::vector<std::vector<uint8_t>>*>(pContext)->emplace_back(
                p, p + rOrder.GetSize());
        }
    };
    // The observer holds a pointer to the local list, so it is removed as soon as the one call
    // under test is done.
    m_pLooper->GetOrderInbox()->SetOrderObserver(Watch, &aPlaced);
    m_tCore.ClearReports();
    pChallenge->AddTrackPart(uFirst, uMiddle);
    m_pLooper->GetOrderInbox()->SetOrderObserver(nullptr, nullptr);
    m_pEngines->m_eLauncher = eLauncher;
    EXPECT_EQ(
        m_tCore.CountReports(E_ERRORCHANNEL_ASSERT) + m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0)
        << m_tCore.DescribeReports();

    EXPECT_EQ(pChallenge->GetTrackPart(uFirst).m_uNext, uMiddle);
    EXPECT_EQ(pChallenge->GetTrackPart(uMiddle).m_uNext, uLast);
    EXPECT_EQ(pChallenge->GetTrackPart(uLast).m_uPrevious, uMiddle);
    // Road2, the part being inserted, gets no such order itself; only the part behind it has to
    // move.
    ASSERT_EQ(aPlaced.size(), 1u) << "the loop, the last part";
    const std::vector<uint8_t>& a = aPlaced[0];
    ASSERT_EQ(a.size(), 77u);
    uint32_t uWord0 = 0;
    std::memcpy(&uWord0, &a[0], 4);
    // The low 7 bits of the first word hold the order type and the bits from 19 upwards the
    // resident it is addressed to.
    EXPECT_EQ(uWord0 & 0x7Fu, 113u);
    EXPECT_EQ(uWord0 >> 19, uLast) << "addressed to the loop";
    // Computed after the insertion from Road2, the part now in front of the loop, so it is the
    // placement the order should have carried.
    lgMatrix mExit;
    ASSERT_TRUE(cResidentGenericTrackPart::ComputeChainedMatrix(m_pLooper->GetWorldAccess(), mExit,
                                                                uMiddle));
    // Sixteen floats take 64 bytes, from 8 to 71, which is why the changed byte follows at 72.
    float afSent[16];
    std::memcpy(afSent, &a[8], sizeof(afSent));
    for (uint32_t u = 0; u < 16; ++u)
    {
        EXPECT_FLOAT_EQ(afSent[u], mExit.GetData()[u]) << "element " << u;
    }
    // The last five bytes, 72 to 76, are compared in one go.
    EXPECT_EQ(std::vector<uint8_t>(a.begin() + 72, a.end()), (std::vector<uint8_t>{1, 0, 0, 0, 1}))
        << "changed byte, padding, placement byte";
}

// A car driving over another player's oil slick or trap is hit once and the bonus dies.
TEST_F(cChallengeObjectsTest, DroppedBonusesHitTheCarThatDrivesOverThem)
{
    StartRace(2, 1.0f);
    struct sRow
    {
        const char* m_pName;
        uint32_t m_uType; // creation order
    };
    // Both orders are filled through the oil structure with only the type number changed, so the
    // two need the same layout for the fields set below.
    const sRow aRows[] = {{"oil", sOrderOilCreate::k_TYPE}, {"trap", sOrderTrapCreate::k_TYPE}};
    for (const sRow& r : aRows)
    {
        SCOPED_TRACE(r.m_pName);
        // Moves the car away from where the previous row left it, so that it does not already
        // stand on the new bonus when that appears.
        Park(1);
        sOrderOilCreate* pOrder =
            static_cast<sOrderOilCreate*>(NewOrder(r.m_uType, sizeof(sOrderOilCreate)));
        const uint32_t uID = m_pLooper->GetClientSim()->GetIdManager().GetID();
        pOrder->m_uID = uID;
        // Car 0 is the owner, which makes car 1 the other player that the bonus may hit.
        pOrder->m_uCarID = Car(0)->GetResidentID();
        pOrder->m_iLauncher = 0;
        m_pServer->SendOrder(pOrder, 0);
        const cResidentCarBonus* pBonus =
            dynamic_cast<const cResidentCarBonus*>(m_pLooper->GetWorldAccess()->GetResident(uID));
        ASSERT_NE(pBonus, nullptr);
        ASSERT_EQ(pBonus->GetLifeStatus(), cResidentCarBonus::E_CARBONUS_STATUS_LIVING);
        // The counters are read before the contact and compared for a change, so the test does not
        // depend on their starting values.
        const int32_t iOil = Car(1)->GetOilCounter();
        const int32_t iTrap = Car(1)->GetTrapCounter();
        PlaceCar(1, pBonus->GetMatrix().GetPosition());
        EXPECT_EQ(pBonus->GetLifeStatus(), cResidentCarBonus::E_CARBONUS_STATUS_DYING);
        const bool bHit = r.m_uType == sOrderOilCreate::k_TYPE ? Car(1)->GetOilCounter() != iOil
                                                               : Car(1)->GetTrapCounter() != iTrap;
        EXPECT_TRUE(bHit) << "the car takes the hit";
    }
}

// Freezing water freezes a car that sinks below its surface, but not a car that sleeps through a
// time warp nor one already in the water.
TEST_F(cChallengeObjectsTest, FreezingWaterSparesACarThatSleepsThroughATimeWarp)
{
    // One player for each case: car 0 is free to freeze, car 1 sleeps and car 2 floats.
    StartRace(3, 1.0f);
    // A cube of ice water 10 wide, its surface (the water's height) at y 10.
    m_tModels.AddModel("test/icewater.ldo", {CubePart(5.0f)});
    sWaterDatas sWater;
    sWater.m_sFileName.AssignText("test/icewater.ldo");
    sWater.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    sWater.m_bFreeze = true;
    sComDatas sPlace;
    sPlace.mPosition.SetPosition(P3d(-100.0f, 10.0f, -100.0f));
    sPlace.m_sFileName.AssignText("IceWater.ini");
    sPlace.bPositionGiven = true;
    sOrderWaterCreate* pWater = NewOrderOf<sOrderWaterCreate>(0);
    const uint32_t uWater = m_pLooper->GetClientSim()->GetIdManager().GetID();
    pWater->Init(uWater, sPlace, sWater);
    m_pServer->SendOrder(pWater, 0);
    ASSERT_NE(m_pLooper->GetWorldAccess()->GetResident(uWater), nullptr);

    // Player 1 sleeps through a time warp; player 2 is already in the water.
    sOrder98* pWarp = NewOrderOf<sOrder98>(Car(1)->GetResidentID());
    // Kind 9 is the time warp, the same number as its bonus type in the draw table above.
    pWarp->m_iKind = 9;
    pWarp->m_uValue = 1;
    m_pServer->SendOrder(pWarp, 0);
    // A counter of zero or more means the effect is running and a negative one that it is not. The
    // freeze counters below are read in the same way.
    ASSERT_GE(Car(1)->GetWarpSleepCounter(), 0);
    sOrder86* pFloat = NewOrderOf<sOrder86>(Car(2)->GetResidentID());
    pFloat->m_aValues[0] = 1;
    m_pServer->SendOrder(pFloat, 0);
    ASSERT_TRUE(Car(2)->IsFloating());

    for (uint32_t u = 0; u < 3; ++u)
    {
        // The cube is centred at y 10 and reaches down to y 5. At 4.6 a car sits across that floor
        // and well below the surface, so it both touches the water and counts as sunk.
        PlaceCar(u, P3d(-100.0f + 3.0f * u, 4.6f, -100.0f)); // through the water's floor
    }
    EXPECT_GE(Car(0)->GetFreezeCounter(), 0) << "frozen";
    EXPECT_LT(Car(1)->GetFreezeCounter(), 0) << "asleep in a time warp";
    EXPECT_LT(Car(2)->GetFreezeCounter(), 0) << "already in the water";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// The level's point-of-view camera and joint primitive are challenge objects: knocked away,
// a reset puts them back where the level placed them.
TEST_F(cChallengeObjectsTest, AResetPutsKnockedLevelObjectsBack)
{
    WriteTestFile("Bin/Descriptors/Pov.ini", "[Pov]\nObjectType=povcamera\nPOVIndex=1\n");
    WriteTestFile("Bin/Descriptors/Swing.ini",
                  "[Swing]\nObjectType=jointprimitive\nPrimitiveType=BOX\n"
                  "Filename=\"geometry/Box.ldo\"\nMass=1\n");
    // Builds one level section from a name, a descriptor file and a position, with the same
    // upright orientation for each object.
    const auto Placed = [](const char* pName, const char* pFile, const char* pAt) {
        return std::string("\n[") + pName + "]\nPosition=" + pAt +
               "\nDirectionAT=0,0,1\nDirectionUP=0,1,0\nFilename=\"" + pFile + "\"\n";
    };
    // The two objects are appended to the sample race level, so the race has everything else it
    // needs to start.
    WriteTestFile("Bin/Levels/KnockedObjects.ini",
                  ReadTestFile("Bin/Levels/FrBistroDayRace.ini") +
                      Placed("Pov", "Pov.ini", "5,2,7") + Placed("Swing", "Swing.ini", "-5,3,9"));
    m_pszLevel = "KnockedObjects.ini";
    StartRace(1, 1.0f);
    // These positions repeat those written into the level above and must stay equal to them, since
    // the search below finds the objects by them.
    const struct
    {
        E_RESIDENTS m_eType;
        P3d m_vStart;
    } k_aObjects[] = {{E_RESIDENT_CAMERA, P3d(5, 2, 7)}, {E_RESIDENT_JOINTPRIMITIVE, P3d(-5, 3, 9)}};
    std::vector<uint32_t> aIDs;
    for (const auto& r : k_aObjects)
    {
        uint32_t uFound = 0;
        // Runs through the resident numbers 1 to 8191, the range of the 13 address bits in an
        // order; 0 stands for nothing found. Type and position must both match, so another camera
        // elsewhere is not mistaken for this one.
        for (uint32_t uID = 1; uID < 8192 && uFound == 0; ++uID)
        {
            const cResident* p = m_pLooper->GetWorldAccess()->GetResident(uID);
            if (p != nullptr && p->GetResidentType() == r.m_eType &&
                lcMaths::fNorme(p->GetMatrix().GetPosition() - r.m_vStart) < 1e-3f)
                uFound = uID;
        }
        ASSERT_NE(uFound, 0u) << r.m_eType;
        SendPlace(uFound, P3d(40, 2, 40));
        aIDs.push_back(uFound);
    }
    // Proves that both objects really moved; otherwise the check after the reset would pass
    // without the reset doing anything.
    for (uint32_t u = 0; u < aIDs.size(); ++u)
    {
        EXPECT_GT(lcMaths::fNorme(m_pLooper->GetWorldAccess()->GetResident(aIDs[u])
                                      ->GetMatrix().GetPosition() -
                                  k_aObjects[u].m_vStart),
                  1.0f)
            << "knocked away";
    }
    Post(NewRequest(sRequestGameReset(0)));
    for (uint32_t u = 0; u < aIDs.size(); ++u)
    {
        SCOPED_TRACE(u);
        const P3d vAt = m_pLooper->GetWorldAccess()->GetResident(aIDs[u])->GetMatrix().GetPosition();
        EXPECT_LT(lcMaths::fNorme(vAt - k_aObjects[u].m_vStart), 1e-3f) << "put back";
    }
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

// A level with a second game area or camera area keeps the last, and says so once for each.
TEST_F(cChallengeObjectsTest, ASecondGameOrCameraAreaIsReported)
{
    // The sample level already has one area of each kind, so each section added here is a second
    // one.
    WriteTestFile("Bin/Levels/TwoAreas.ini",
                  ReadTestFile("Bin/Levels/FrBistroDayRace.ini") +
                      "\n[Area2]\nPosition=0,0,0\nDirectionAT=0,0,1\nDirectionUP=0,1,0\n"
                      "Filename=\"GameArea.ini\"\n"
                      "\n[Camera2]\nPosition=0,0,0\nDirectionAT=0,0,1\nDirectionUP=0,1,0\n"
                      "Filename=\"CameraArea.ini\"\n");
    m_pszLevel = "TwoAreas.ini";
    // Cleared before the start because the reports in question are made while the level is being
    // loaded.
    m_tCore.ClearReports();
    StartRace(1, 1.0f);
    std::vector<std::string> aExpressions;
    // Keeps only asserts whose expression begins with an exclamation mark, the form of the two
    // expected ones. Comparing the whole list then fixes their number and their order, game area
    // first.
    for (const sTestReport& r : m_tCore.GetReports())
        if (r.m_iChannel == E_ERRORCHANNEL_ASSERT && r.m_sExpression[0] == '!')
            aExpressions.push_back(r.m_sExpression);
    EXPECT_EQ(aExpressions,
              (std::vector<std::string>{"!m_uGameAreaID.Exist()", "!m_uCameraAreaID.Exist()"}))
        << "the host's challenge; the clients report their own area orders";
    m_tCore.ClearReports();
}
