// cChallenge: the level objects it keeps (challenge objects, track-part chain, bonus pick-up
// timers) and the contact reactions every mode shares.
#include "cchallenge.h"

#include <cmath>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengineodecollision.h"
#include "cengineodephysics.h"
#include "cengines.h"
#include "cgamelib.h"
#include "ciniloader.h"
#include "cplayermanager.h"
#include "cresidentbreakable.h"
#include "cresidentcar.h"
#include "cresidentcarbonusfreeze.h"
#include "cresidentcarbonusoil.h"
#include "cresidentcarbonustrap.h"
#include "cresidentgenerictrackpart.h"
#include "cresidentpickup.h"
#include "cresidentpickupbonus.h"
#include "cresidentwater.h"
#include "cserversim.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "sorder.h"

namespace
{
// The largest finite float, used as a due time that stands for "no respawn pending".
// FirePickUpBonusTimer puts it back once a timer has fired, and CarPickUpBonus replaces it with a
// real time.
constexpr double k_NOT_ARMED = 3.4028234663852886e+38;
// Lower bound for the speed of the car's body box in BreakableCar. The test there is "less than",
// so a car at exactly this speed does break the object.
constexpr float k_BREAKING_SPEED = 15.0f;
constexpr int32_t k_PICKUP_DEFI = 2;
constexpr int32_t k_PICKUP_GIFT_A = 3;
constexpr int32_t k_PICKUP_GIFT_B = 4;
constexpr int32_t k_HIT_OIL = 1, k_HIT_TRAP = 5, k_HIT_FREEZE = 8; // car-bonus types

// The cast is unchecked, so a reaction may only be called with a dispatcher that really is a
// cChallenge. That holds for the table filled in RegisterBaseCallbacks, which is a member of the
// challenge itself.
cChallenge* Self(cCollisionDispatcher* pDispatcher)
{
    return static_cast<cChallenge*>(pDispatcher);
}
} // namespace

// Contact reactions of the base; each receives its residents in the order of its name.
struct cChallengeCallbacks
{
    static bool CarPickUpBonus(uint32_t uCar, uint32_t uPickUp, const sCollisionReport* pReport,
                               cCollisionDispatcher* pSelf);
    static bool CarPickUp(uint32_t uCar, uint32_t uPickUp, const sCollisionReport* pReport,
                          cCollisionDispatcher* pSelf);
    static bool BreakableAny(uint32_t uBreakable, uint32_t uOther, const sCollisionReport* pReport,
                             cCollisionDispatcher* pSelf);
    static bool BreakableCar(uint32_t uBreakable, uint32_t uCar, const sCollisionReport* pReport,
                             cCollisionDispatcher* pSelf);
    static bool BreakableRocket(uint32_t uBreakable, uint32_t uRocket,
                                const sCollisionReport* pReport, cCollisionDispatcher* pSelf);
    static bool FreezeCar(uint32_t uFreeze, uint32_t uCar, const sCollisionReport* pReport,
                          cCollisionDispatcher* pSelf);
    static bool CarOil(uint32_t uCar, uint32_t uOil, const sCollisionReport* pReport,
                       cCollisionDispatcher* pSelf);
    static bool CarTrap(uint32_t uCar, uint32_t uTrap, const sCollisionReport* pReport,
                        cCollisionDispatcher* pSelf);
    static bool CarWater(uint32_t uCar, uint32_t uWater, const sCollisionReport* pReport,
                         cCollisionDispatcher* pSelf);
    // A living oil or trap under the car's body: the hit order to the car, the bonus dies.
    static bool HitByDroppedBonus(cChallenge* p, uint32_t uCar, uint32_t uBonus, uint32_t uObject,
                                  const sCollisionReport* pReport, int32_t eKind);
    static void SendHit(cChallenge* p, uint32_t uCar, uint32_t uBonus, int32_t eKind);
};

// Fills the contact table, which is indexed by the two resident types. A mode adds its own
// reactions to the same table, as cChallengeRace::Init does for checkpoints.
void cChallenge::RegisterBaseCallbacks()
{
    // Enters one reaction under both orders of the two types. The flag marks the mirrored entry:
    // [CAR][PICKUP] gets false and [PICKUP][CAR] gets true, so CarPickUp can still receive the car
    // first. Swapping eA and eB in a call would hand the reaction its residents the wrong way
    // round.
    auto Pair = [this](uint32_t eA, uint32_t eB, tCollisionCallback pfn)
    {
        m_aCallbacks[eA][eB] = {pfn, false};
        m_aCallbacks[eB][eA] = {pfn, true};
    };
    Pair(E_RESIDENT_CAR, E_RESIDENT_PICKUPBONUS, &cChallengeCallbacks::CarPickUpBonus);
    Pair(E_RESIDENT_CAR, E_RESIDENT_PICKUP, &cChallengeCallbacks::CarPickUp);
    Pair(E_RESIDENT_BREAKABLE, E_RESIDENT_CAR, &cChallengeCallbacks::BreakableCar);
    // Entered by hand and for one order only, because k_ANY_CONTACT takes the place of a second
    // resident type and the breakable has to stay the first index.
    m_aCallbacks[E_RESIDENT_BREAKABLE][k_ANY_CONTACT] = {&cChallengeCallbacks::BreakableAny, false};
    Pair(E_RESIDENT_BREAKABLE, E_RESIDENT_CARBONUSROCKET, &cChallengeCallbacks::BreakableRocket);
    Pair(E_RESIDENT_CARBONUSFREEZE, E_RESIDENT_CAR, &cChallengeCallbacks::FreezeCar);
    Pair(E_RESIDENT_CAR, E_RESIDENT_CARBONUSOIL, &cChallengeCallbacks::CarOil);
    Pair(E_RESIDENT_CAR, E_RESIDENT_CARBONUSTRAP, &cChallengeCallbacks::CarTrap);
    Pair(E_RESIDENT_CAR, E_RESIDENT_WATER, &cChallengeCallbacks::CarWater);
}

// Looks for the ID before adding it, so a repeated call leaves both the list and its order as they
// were. The order matters to AddTrackPart, which inserts a part right behind its predecessor.
void cChallenge::AddOwnResident(uint32_t uID)
{
    for (uint32_t u = 0; u < m_auOwnResidents.GetSize(); ++u)
    {
        if (m_auOwnResidents[u] == uID)
        {
            return; // a track part chained in already
        }
    }
    m_auOwnResidents.Add(uID);
}

// Keeps the given matrix as the object's start placement. There is no search for the ID here, so a
// second call with the same one makes a second entry.
void cChallenge::AddChallengeObject(uint32_t uID, const lgMatrix& rMatrix)
{
    sChallengeObject sObject;
    sObject.m_uResidentID = uID;
    sObject.m_mStart = rMatrix;
    m_asChallengeObjects.Add(sObject);
}

// Enters a part in two structures that must agree: m_auOwnResidents, where it stands right behind
// its predecessor, and m_asTrackpartId, a table indexed by resident ID that holds the previous and
// next links. An ID of 0 means "none" in both links, so a uPreviousID of 0 starts a new chain at
// the end of the list.
void cChallenge::AddTrackPart(uint32_t uPreviousID, uint32_t uID)
{
    uint32_t uOldNext = 0;
    if (uPreviousID == 0)
    {
        m_auOwnResidents.Add(uID);
    }
    else
    {
        int32_t iIndex = -1;
        for (uint32_t u = 0; u < m_auOwnResidents.GetSize() && iIndex < 0; ++u)
        {
            iIndex = m_auOwnResidents[u] == uPreviousID ? static_cast<int32_t>(u) : -1;
        }
        // If the predecessor is not in the list, uAt below becomes the last slot, the shift loop
        // does not run, and the new part simply stays at the end.
        LC_ASSERT(iIndex >= 0, "Previous trackpart not found in challenge object list");
        // The add makes room for one more entry, then the entries behind the insertion point move
        // up from the back so that none is overwritten. Inserting 40 behind 10 in 10, 20, 30 gives
        // uAt = 1: 30 moves to slot 3, 20 to slot 2, and 40 lands in slot 1, for 10, 40, 20, 30.
        m_auOwnResidents.Add(uID);
        const uint32_t uAt =
            iIndex >= 0 ? static_cast<uint32_t>(iIndex) + 1 : m_auOwnResidents.GetSize() - 1;
        for (uint32_t u = m_auOwnResidents.GetSize() - 1; u > uAt; --u)
        {
            m_auOwnResidents[u] = m_auOwnResidents[u - 1];
        }
        m_auOwnResidents[uAt] = uID;
        m_asTrackpartId.EnsureIndex(uPreviousID);
        // The old successor has to be read before the next line overwrites the link, otherwise the
        // rest of the chain would be lost.
        uOldNext = m_asTrackpartId[uPreviousID].m_uNext;
        m_asTrackpartId[uPreviousID].m_uNext = uID;
    }
    m_asTrackpartId.EnsureIndex(uID);
    // The next link starts at 0 and is filled in further down only when the part goes between two
    // others. A nonzero m_iObjID is what marks a table entry as present.
    m_asTrackpartId[uID] = {uID, uPreviousID, 0};
    // Nothing followed the predecessor, so the new part ends the chain and no other part has to
    // move.
    if (uOldNext == 0)
    {
        return;
    }
    // From here on the part is being inserted in the middle of a chain, which is expected in the
    // editor alone, since it moves parts that are already placed.
    LC_ASSERT(m_pEngines->m_eLauncher == E_LAUNCHER_EDITOR,
              "m_pServerSim->GetLauncher() == E_LAUNCHER_EDITOR");
    m_asTrackpartId.EnsureIndex(uOldNext);
    const bool bBoth =
        m_asTrackpartId[uID].m_iObjID != 0 && m_asTrackpartId[uOldNext].m_iObjID != 0;
    LC_ASSERT(bBoth, "m_asTrackpartId[PreviousTPID.ID].m_iObjID.Exist() && "
                     "m_asTrackpartId[TPID.ID].m_iObjID.Exist()");
    // Both links must be in place before ReplaceChainFrom runs, because it finds the exit to
    // attach to through m_uPrevious. With 40 inserted between 10 and 20, part 20 must already name
    // 40 as its predecessor, or it would be lined up with 10 again.
    m_asTrackpartId[uID].m_uNext = uOldNext;
    m_asTrackpartId[uOldNext].m_uPrevious = uID;
    ReplaceChainFrom(uOldNext);
}

// Each part of the chain from uFirst on takes the exit of the part before it.
void cChallenge::ReplaceChainFrom(uint32_t uFirst)
{
    // Follows the next links until one is 0, so the links must not form a ring.
    for (uint32_t uPart = uFirst; uPart != 0;)
    {
        // A link to an ID without an entry ends the walk. The parts handled before it have had
        // their orders sent, and those behind it keep their places.
        if (uPart >= m_asTrackpartId.GetSize() || m_asTrackpartId[uPart].m_iObjID == 0)
        {
            LC_ERROR("Trackpart not found");
            return;
        }
        const uint32_t uPrevious = m_asTrackpartId[uPart].m_uPrevious;
        lgMatrix mChained;
        // No order is made when the chained matrix can't be computed. That part then stays where
        // it is, but the walk goes on to the next one.
        sOrderSetMatrix* pOrder =
            cResidentGenericTrackPart::ComputeChainedMatrix(m_pWorldAccess, mChained, uPrevious)
                ? NewOrderOf<sOrderSetMatrix>(uPart)
                : nullptr;
        if (pOrder != nullptr)
        {
            mChained.SetChanged(true);
            PutPackedMatrix(pOrder->m_aMatrix, mChained);
            pOrder->m_uReset = 1;
            m_pServerSim->SendOrder(pOrder, 0);
        }
        uPart = m_asTrackpartId[uPart].m_uNext;
    }
}

// Takes a part out of the list and cuts its links. The neighbours are not joined to each other:
// removing 40 from 10, 40, 20 leaves 10 without a next part and 20 without a previous one, so the
// chain falls into two pieces.
void cChallenge::RemoveTrackPart(uint32_t uID)
{
    int32_t iIndex = -1;
    for (uint32_t u = 0; u < m_auOwnResidents.GetSize() && iIndex < 0; ++u)
    {
        iIndex = m_auOwnResidents[u] == uID ? static_cast<int32_t>(u) : -1;
    }
    LC_ASSERT(iIndex >= 0, "Resident %d not found in challenge objects list", uID);
    if (iIndex >= 0)
    {
        // The range is half open: the second argument is the index behind the last entry to
        // remove, so this takes out exactly one.
        m_auOwnResidents.RemoveRange(static_cast<uint32_t>(iIndex),
                                     static_cast<uint32_t>(iIndex) + 1);
    }
    // A resident that never went through AddTrackPart has no entry in the table, so there are no
    // links to cut.
    if (uID >= m_asTrackpartId.GetSize() || m_asTrackpartId[uID].m_iObjID == 0)
    {
        return;
    }
    const sTrackPartEntry sEntry = m_asTrackpartId[uID];
    if (sEntry.m_uPrevious != 0 && sEntry.m_uPrevious < m_asTrackpartId.GetSize())
    {
        m_asTrackpartId[sEntry.m_uPrevious].m_uNext = 0;
    }
    if (sEntry.m_uNext != 0 && sEntry.m_uNext < m_asTrackpartId.GetSize())
    {
        m_asTrackpartId[sEntry.m_uNext].m_uPrevious = 0;
    }
    m_asTrackpartId[uID] = sTrackPartEntry();
}

// Unlinks the resident first, then sends the destroy order, and gives the ID back last. Were the
// ID released earlier, it could be handed out again while the list, the links or the order still
// refer to the old resident.
void cChallenge::DestroyChallengeResident(uint32_t uID)
{
    RemoveTrackPart(uID);
    sOrderDestroy* pOrder = NewOrderOf<sOrderDestroy>();
    if (pOrder != nullptr)
    {
        pOrder->m_uResidentID = uID;
        m_pServerSim->SendOrder(pOrder, 0);
    }
    m_pClientSim->GetIdManager().ReleaseID(uID);
}

// A bonus that no challenge's medal unlocks can never be earned, so every profile holds it.
bool cChallenge::IsBonusEarnable(uint32_t uType) const
{
    // Without a client simulation there are no layouts to search. Answering true makes
    // OpenBonusWeights treat the bonus as one that must be earned first.
    if (m_pClientSim == nullptr)
    {
        return true;
    }
    for (uint32_t c = 0; c < 46; ++c)
    {
        const lcArray<sChampionshipBonusUnlock>& rUnlocks =
            m_pClientSim->GetChampionshipLayout(c).m_asBonusUnlocks;
        for (uint32_t i = 0; i < rUnlocks.GetSize(); ++i)
        {
            if (rUnlocks[i].m_iBonus == static_cast<int32_t>(uType))
            {
                return true;
            }
        }
    }
    return false;
}

// The timer's weights, where the first local player's profile has not earned a bonus weighing
// nothing outside the editor; returns their sum.
uint32_t cChallenge::OpenBonusWeights(uint32_t uTimer, uint32_t* pWeights) const
{
    const sPlayerProfile& rProfile = m_pEngines->GetDataBank()->GetPlayerProfile(0);
    const bool bFilter = m_pEngines->m_eLauncher != E_LAUNCHER_EDITOR && rProfile.m_uFlag1 == 0;
    uint32_t uTotal = 0;
    for (uint32_t u = 0; u < sPickUpBonusTimer::k_BONUS_TYPES; ++u)
    {
        // The caller's array needs room for k_BONUS_TYPES weights. Each slot is written, closed
        // ones with 0, so that an index in it remains the bonus type.
        pWeights[u] = m_asPickUpBonusTimers[uTimer].m_auWeights[u];
        // The profile is tested before IsBonusEarnable, so the search through the championship
        // layouts runs only for bonuses the player lacks. With weights 2, 3, 5 and only the second
        // one both unearned and earnable, the result is 2, 0, 5 with a sum of 7.
        if (bFilter && rProfile.m_aiBonus[u] == 0 && IsBonusEarnable(u))
        {
            pWeights[u] = 0;
        }
        uTotal += pWeights[u];
    }
    return uTotal;
}

// A timer that offers no bonus at all is a fault of the level; one whose bonuses the player has
// not earned yet is ordinary play and gives the plain bonus quietly.
void cChallenge::DrawRandomBonus(uint32_t uTimer, uint32_t& rType, uint32_t& rAmount)
{
    uint32_t auWeights[sPickUpBonusTimer::k_BONUS_TYPES];
    const uint32_t uTotal = OpenBonusWeights(uTimer, auWeights);
    if (uTotal == 0)
    {
        // Sums the weights again without the profile's filter to tell the two cases apart: a sum
        // of 0 here means that the timer itself offers nothing, and only that is logged. The early
        // return also keeps the remainder below from dividing by 0.
        uint32_t uOffered = 0;
        for (const uint32_t uWeight : m_asPickUpBonusTimers[uTimer].m_auWeights)
        {
            uOffered += uWeight;
        }
        if (uOffered == 0)
        {
            LC_ERROR("Cheat code ? uTotalProba == 0");
        }
        rType = 1;
        rAmount = 1;
        return;
    }
    // Draws from 1 to uTotal, and the loop picks the first type whose running sum reaches the
    // draw. With weights 0, 2, 3 the total is 5: draws 1 and 2 give type 1, draws 3 to 5 give type
    // 2. Type 0 can't come up, as its sum of 0 stays below the smallest draw. The cast to unsigned
    // keeps the remainder from being negative.
    const uint32_t uDraw = static_cast<uint32_t>(lcRand()) % uTotal + 1;
    uint32_t uType = 0;
    for (uint32_t uSum = 0; uType < sPickUpBonusTimer::k_BONUS_TYPES; ++uType)
    {
        uSum += auWeights[uType];
        if (uSum >= uDraw)
        {
            break;
        }
    }
    // Holds because the last running sum equals uTotal and the draw is at most uTotal, so the loop
    // leaves through the break.
    LC_ASSERT(uType < sPickUpBonusTimer::k_BONUS_TYPES, "eBonusType != E_CARBONUS_TYPE_MAX");
    rType = uType;
    // Type 4 and the types from 9 up come one at a time. Others come in lots of 1 to 3: a random
    // number of 5 gives 5 % 3 + 1 = 3.
    const bool bSingle = uType == 4 || uType >= 9;
    rAmount = bSingle ? 1 : static_cast<uint32_t>(lcRand()) % 3 + 1;
}

// A pick-up whose descriptor fixes its bonus and whose timer offers none comes back with that
// bonus, as it first appeared; any other draws a new one.
void cChallenge::FirePickUpBonusTimer(uint32_t uTimer, bool bWithEffect)
{
    const sPickUpBonusTimer& rTimer = m_asPickUpBonusTimers[uTimer];
    uint32_t uType = static_cast<uint32_t>(rTimer.m_iBonusType);
    uint32_t uAmount = static_cast<uint32_t>(rTimer.m_iAmount);
    if (rTimer.NeedsDraw())
    {
        DrawRandomBonus(uTimer, uType, uAmount);
    }
    // Disarmed before the order is made, so the timer is idle again even if no order can be had.
    m_asPickUpBonusTimers[uTimer].m_tDue = k_NOT_ARMED;
    sOrderPickUpRespawn* pOrder =
        NewOrderOf<sOrderPickUpRespawn>(m_asPickUpBonusTimers[uTimer].m_uResidentID);
    if (pOrder != nullptr)
    {
        pOrder->m_uBonusType = uType;
        pOrder->m_uAmount = uAmount;
        pOrder->m_uFlag = bWithEffect ? 1 : 0;
        m_pServerSim->SendOrder(pOrder, 0);
    }
}

// Hides the pick-up, arms its respawn and hands the bonus to the car, but only for a player who is
// waiting or playing. A false result means that the contact changed nothing.
bool cChallengeCallbacks::CarPickUpBonus(uint32_t uCar, uint32_t uPickUp,
                                         const sCollisionReport* pReport,
                                         cCollisionDispatcher* pSelf)
{
    cChallenge* p = Self(pSelf);
    const uint32_t ePlayer = p->m_pPlayerManager->GetPlayerFromCar(uCar);
    const int32_t iState = p->GetPlayerState(ePlayer);
    if (iState != E_PLAYER_STATE_WAITING && iState != E_PLAYER_STATE_PLAYING)
    {
        return false;
    }
    const cResidentPickUpBonus* pBonus =
        dynamic_cast<const cResidentPickUpBonus*>(p->m_pWorldAccess->GetResident(uPickUp));
    // Only the car's body box touching the pick-up's main object counts; contacts of other parts
    // of the car are ignored. The null test must come first, since the later test reads pBonus.
    if (pBonus == nullptr ||
        !cChallenge::IsBetween(pReport, p->GetCarBodyBox(uCar), pBonus->GetMainObjectID()))
    {
        return false;
    }
    for (uint32_t u = 0; u < p->m_asPickUpBonusTimers.GetSize(); ++u)
    {
        if (p->m_asPickUpBonusTimers[u].m_uResidentID == uPickUp)
        {
            // The respawn falls due one reload time after this contact: a pick-up taken at 100
            // with a reload time of 5 is due at 105. A pick-up that has no timer entry is still
            // hidden and given, but nothing here brings it back.
            p->m_asPickUpBonusTimers[u].m_tDue = p->GetGameTime() + pBonus->GetReloadTime();
        }
    }
    p->SendToResident(NewOrderOf<sOrderPickUpHide>(uPickUp));
    sOrder100* pGift = NewOrderOf<sOrder100>(uCar);
    if (pGift != nullptr)
    {
        pGift->m_uValue1 = static_cast<uint32_t>(pBonus->GetBonusType());
        pGift->m_uValue2 = pBonus->GetAmount();
        p->SendToResident(pGift);
    }
    return true;
}

bool cChallengeCallbacks::CarPickUp(uint32_t uCar, uint32_t uPickUp,
                                    const sCollisionReport* pReport, cCollisionDispatcher* pSelf)
{
    cChallenge* p = Self(pSelf);
    const cResidentPickUp* pPickUp =
        dynamic_cast<const cResidentPickUp*>(p->m_pWorldAccess->GetResident(uPickUp));
    // A resident that is no pick-up becomes k_PLAYER_NONE, which must not be below k_MAX_PLAYERS:
    // the test that follows is all that keeps pPickUp from being used as null further down.
    const uint32_t ePlayer = pPickUp != nullptr
                                 ? p->PlayerTouching(uCar, pPickUp->GetMainObjectID(), pReport)
                                 : cChallenge::k_PLAYER_NONE;
    if (ePlayer >= cChallenge::k_MAX_PLAYERS)
    {
        return false;
    }
    const int32_t iKind = pPickUp->GetRole();
    if (iKind == k_PICKUP_DEFI)
    {
        // Only the first local player's touch is written to profile 0. When another player touches
        // the pick-up, no profile changes here, yet the pick-up is still taken by the order at the
        // end.
        if (static_cast<uint32_t>(p->m_pEngines->GetDataBank()->m_aeLocalPlayers[0].Get()) ==
            ePlayer)
        {
            sPlayerProfile& rProfile = p->m_pEngines->GetDataBank()->GetPlayerProfile(0);
            const int32_t iDefi = pPickUp->GetDefiIndex();
            // The index comes from the pick-up and must fit the four lockers; any other value
            // leaves the profile unchanged and unsaved.
            if (iDefi >= 0 && iDefi < 4)
            {
                LC_ASSERT(rProfile.m_aiDefis[iDefi] == 0,
                          "pProfile->sPrivateInfo.m_eDefiLockers[eDefiIndex] == "
                          "E_DEFI_LOCKER_LOCKED");
                rProfile.m_aiDefis[iDefi] = 1;
                // Saved at once rather than at the end of the challenge, provided that the game
                // library exists.
                if (g_pGameLib != nullptr)
                {
                    g_pGameLib->SaveProfile(0);
                }
            }
        }
    }
    else if (iKind == k_PICKUP_GIFT_A || iKind == k_PICKUP_GIFT_B)
    {
        sOrder99* pGift = NewOrderOf<sOrder99>(uCar);
        if (pGift != nullptr)
        {
            pGift->m_iKind = iKind;
            p->SendToResident(pGift);
        }
    }
    else
    {
        // Other roles are left to the caller: the pick-up is not taken and the contact counts as
        // not handled.
        return false;
    }
    p->SendToResident(NewOrderOf<sOrderPickUpTaken>(uPickUp));
    return true;
}

bool cChallengeCallbacks::BreakableAny(uint32_t uBreakable, uint32_t uOther,
                                       const sCollisionReport* pReport, cCollisionDispatcher* pSelf)
{
    cChallenge* p = Self(pSelf);
    const cResidentBreakable* pBreakable =
        dynamic_cast<const cResidentBreakable*>(p->m_pWorldAccess->GetResident(uBreakable));
    // Only the breaker primitive reports its contacts. The ground (the world's planes and boxes,
    // the level's collision meshes) is of category 1 and collides with nothing itself: a pin
    // whose head meets the floor has fallen and breaks.
    const uint32_t uBreaker = pBreakable != nullptr ? pBreakable->GetBreakerObjectID() : 0;
    // The state test lets a broken object ignore further contacts. The null test stands first
    // because it also guards the use of uBreaker, which is 0 when there is no breakable.
    if (pBreakable == nullptr || pBreakable->GetState() != E_BREAKABLE_STATE_INTACT ||
        !cChallenge::Involves(pReport, uBreaker))
    {
        return false;
    }
    // The report may name the two objects in either order, so the one that isn't the breaker is
    // picked out. If the breaker is 12 and the report says 7 and 12, the other is 7.
    const uint32_t uOtherObject = pReport->m_uFirstObjectID == uBreaker
                                      ? pReport->m_uSecondObjectID
                                      : pReport->m_uFirstObjectID;
    const sCollisionObjectSettings& rOther =
        p->m_pEngines->GetCollision()->GetCollisionObjectSettings(uOtherObject);
    if ((rOther.m_uCategoryBits & 1u) == 0)
    {
        return false;
    }
    p->SendToResident(NewOrderOf<sOrderBreak>(uBreakable));
    return true;
}

// Breaks an intact object when the car's body box hits its main object fast enough. Slower
// contacts return false and leave the object standing.
bool cChallengeCallbacks::BreakableCar(uint32_t uBreakable, uint32_t uCar,
                                       const sCollisionReport* pReport, cCollisionDispatcher* pSelf)
{
    cChallenge* p = Self(pSelf);
    const cResidentBreakable* pBreakable =
        dynamic_cast<const cResidentBreakable*>(p->m_pWorldAccess->GetResident(uBreakable));
    const uint32_t uBody = p->GetCarBodyBox(uCar);
    if (pBreakable == nullptr || pBreakable->GetState() != E_BREAKABLE_STATE_INTACT ||
        !cChallenge::IsBetween(pReport, pBreakable->GetMainObjectID(), uBody))
    {
        return false;
    }
    sPhysicObjectState sState;
    p->m_pEngines->GetPhysics()->GetPhysicObjectState(uBody, sState);
    const P3d& v = sState.m_vLinearVelocity;
    // Uses the length of the whole velocity, so direction does not matter and falling counts too.
    // A velocity of (9, 0, 12) has length 15 and breaks the object; (9, 0, 11) has about 14.2 and
    // does not.
    if (std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) < k_BREAKING_SPEED)
    {
        return false;
    }
    p->SendToResident(NewOrderOf<sOrderBreak>(uBreakable));
    return true;
}

// Tells the car what hit it and, if a bonus resident caused the hit, tells that bonus to die. Each
// order is tested on its own, so a failure to get the first does not hold back the second.
void cChallengeCallbacks::SendHit(cChallenge* p, uint32_t uCar, uint32_t uBonus, int32_t eKind)
{
    sOrder98* pHit = NewOrderOf<sOrder98>(uCar);
    if (pHit != nullptr)
    {
        pHit->m_iKind = eKind;
        pHit->m_uValue = 0;
        p->SendToResident(pHit);
    }
    // CarWater passes 0, because the water has to outlast the hit.
    if (uBonus == 0)
    {
        return;
    }
    sOrder105* pDie = NewOrderOf<sOrder105>(uBonus);
    if (pDie != nullptr)
    {
        pDie->m_iValue = 1;
        p->SendToResident(pDie);
    }
}

bool cChallengeCallbacks::FreezeCar(uint32_t uFreeze, uint32_t uCar,
                                    const sCollisionReport* pReport, cCollisionDispatcher* pSelf)
{
    cChallenge* p = Self(pSelf);
    const cResidentCarBonusFreeze* pFreeze =
        dynamic_cast<const cResidentCarBonusFreeze*>(p->m_pWorldAccess->GetResident(uFreeze));
    const cResidentCar* pCar =
        dynamic_cast<const cResidentCar*>(p->m_pWorldAccess->GetResident(uCar));
    // A freeze spares the car of the player who launched it and a car whose shield is up. It hits
    // in any state but dead, whereas oil and traps must be living. The null tests come first, as
    // the others read both residents.
    if (pFreeze == nullptr || pCar == nullptr ||
        !cChallenge::Involves(pReport, pCar->GetChassisID()) || pCar->IsShieldUp() ||
        pFreeze->GetLifeStatus() == cResidentCarBonus::E_CARBONUS_STATUS_DEAD ||
        static_cast<uint32_t>(pFreeze->GetPlayer()) == p->m_pPlayerManager->GetPlayerFromCar(uCar))
    {
        return false;
    }
    SendHit(p, uCar, uFreeze, k_HIT_FREEZE);
    return true;
}

bool cChallengeCallbacks::HitByDroppedBonus(cChallenge* p, uint32_t uCar, uint32_t uBonus,
                                            uint32_t uObject, const sCollisionReport* pReport,
                                            int32_t eKind)
{
    // The callers have already checked that the bonus is living. No player is compared here, so
    // the car of the player who dropped the bonus is hit as well.
    if (!cChallenge::IsBetween(pReport, uObject, p->GetCarBodyBox(uCar)))
    {
        return false;
    }
    SendHit(p, uCar, uBonus, eKind);
    return true;
}

bool cChallengeCallbacks::CarOil(uint32_t uCar, uint32_t uOil, const sCollisionReport* pReport,
                                 cCollisionDispatcher* pSelf)
{
    cChallenge* p = Self(pSelf);
    const cResidentCarBonusOil* pOil =
        dynamic_cast<const cResidentCarBonusOil*>(p->m_pWorldAccess->GetResident(uOil));
    // The order of the terms matters: HitByDroppedBonus sends orders, so it stands last and runs
    // only for an existing, living oil.
    return pOil != nullptr &&
           pOil->GetLifeStatus() == cResidentCarBonus::E_CARBONUS_STATUS_LIVING &&
           HitByDroppedBonus(p, uCar, uOil, pOil->GetSphereID(), pReport, k_HIT_OIL);
}

bool cChallengeCallbacks::CarTrap(uint32_t uCar, uint32_t uTrap, const sCollisionReport* pReport,
                                  cCollisionDispatcher* pSelf)
{
    cChallenge* p = Self(pSelf);
    const cResidentCarBonusTrap* pTrap =
        dynamic_cast<const cResidentCarBonusTrap*>(p->m_pWorldAccess->GetResident(uTrap));
    // Works as in CarOil, with the trap's own sphere and hit kind.
    return pTrap != nullptr &&
           pTrap->GetLifeStatus() == cResidentCarBonus::E_CARBONUS_STATUS_LIVING &&
           HitByDroppedBonus(p, uCar, uTrap, pTrap->GetSphereID(), pReport, k_HIT_TRAP);
}

// Freezing water freezes a car that sinks below its surface (one unit above the car's origin),
// unless the car is already in the water or sleeps through a time warp.
bool cChallengeCallbacks::CarWater(uint32_t uCar, uint32_t uWater, const sCollisionReport* pReport,
                                   cCollisionDispatcher* pSelf)
{
    cChallenge* p = Self(pSelf);
    const cResidentCar* pCar =
        dynamic_cast<const cResidentCar*>(p->m_pWorldAccess->GetResident(uCar));
    const cResidentWater* pWater =
        dynamic_cast<const cResidentWater*>(p->m_pWorldAccess->GetResident(uWater));
    // A warp counter of 0 or more means that the car is asleep in a time warp. Only contacts of
    // the chassis count.
    if (pCar == nullptr || pWater == nullptr || !pWater->IsFreeze() || pCar->IsFloating() ||
        pCar->GetWarpSleepCounter() >= 0 || !cChallenge::Involves(pReport, pCar->GetChassisID()))
    {
        return false;
    }
    // The point lies along the car's own up axis, so it depends on the car's tilt. With the water
    // at 10, an upright car freezes once its origin is at 9 or lower; one lying on its roof has
    // the point below the origin and freezes from 11 down.
    const float fTest = (pCar->GetMatrix().GetPosition() + pCar->GetMatrix().GetRow(1)).y;
    if (fTest > pWater->GetMatrix().GetPosition().y)
    {
        return false;
    }
    SendHit(p, uCar, 0, k_HIT_FREEZE);
    return true;
}

// Needs no speed and no particular shape: a contact of a living rocket with an intact object is
// enough. The rocket itself gets no order here.
bool cChallengeCallbacks::BreakableRocket(uint32_t uBreakable, uint32_t uRocket,
                                          const sCollisionReport* pReport,
                                          cCollisionDispatcher* pSelf)
{
    cChallenge* p = Self(pSelf);
    const cResidentBreakable* pBreakable =
        dynamic_cast<const cResidentBreakable*>(p->m_pWorldAccess->GetResident(uBreakable));
    const cResidentCarBonus* pRocket =
        dynamic_cast<const cResidentCarBonus*>(p->m_pWorldAccess->GetResident(uRocket));
    if (pBreakable == nullptr || pRocket == nullptr ||
        pRocket->GetLifeStatus() != cResidentCarBonus::E_CARBONUS_STATUS_LIVING ||
        pBreakable->GetState() != E_BREAKABLE_STATE_INTACT)
    {
        return false;
    }
    p->SendToResident(NewOrderOf<sOrderBreak>(uBreakable));
    return true;
}
