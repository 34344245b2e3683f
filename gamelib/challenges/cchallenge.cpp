/*
 * Runs the life of one challenge and reports its progress to the players' cars through orders.
 * Init leaves it READY, Start and StartRunning take it to STARTED and RUNNING, Update watches the
 * time limit, and FinishChallenge closes it until the next Reset. Ranks are read from the order of
 * one positions list, which UpdatePlayerPosition keeps sorted with the mode's IsAhead, so a full
 * Reset has to fill that list before anyone is ranked. Finish times are held as game time and made
 * relative to the manager's start when they are sent.
 */
#include "cchallenge.h"

#include "cchallengemanager.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "cplayermanager.h"
#include "cresidentcar.h"
#include "cresidentdetect.h"
#include "cresidentpickup.h"
#include "cserversim.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "lcstring.h"
#include "sorder.h"

namespace
{
// Has to equal the default of sPickUpBonusTimer::m_tDue. It is far above any real game time, so
// the due test in Update fails for an unarmed timer without a separate flag.
constexpr double k_NOT_ARMED = 3.4028234663852886e+38;

int32_t IndexOf(const lcArray<uint32_t>& rList, uint32_t uValue)
{
    for (uint32_t u = 0; u < rList.GetSize(); ++u)
    {
        if (rList[u] == uValue)
        {
            return static_cast<int32_t>(u);
        }
    }
    return -1;
}

// Adding first makes room at the end; the tail then moves up one place. Inserting 5 at index 1 of
// 4, 7, 2 gives 4, 7, 2, 5, then 4, 7, 7, 2, and finally 4, 5, 7, 2. The index must not exceed the
// old size.
void InsertAt(lcArray<uint32_t>& rList, uint32_t uIndex, uint32_t uValue)
{
    rList.Add(uValue);
    for (uint32_t u = rList.GetSize() - 1; u > uIndex; --u)
    {
        rList[u] = rList[u - 1];
    }
    rList[uIndex] = uValue;
}
} // namespace

cChallenge::~cChallenge()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
    FreeLists();
}

void cChallenge::FreeLists()
{
    m_lePlayerPositions.FreeStorage();
    m_asChallengeObjects.FreeStorage();
    m_auOwnResidents.FreeStorage();
    m_asTrackpartId.FreeStorage();
    m_asPickUpBonusTimers.FreeStorage();
    m_auPickUps.FreeStorage();
    m_auLights.FreeStorage();
}

void cChallenge::Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
                      cPlayerManager* pPlayerManager, cClientSim* pClientSim)
{
    if (m_bInit)
    {
        Close();
    }
    // The base has its own initialised flag, so it is checked separately from the one of this
    // class.
    if (cCollisionDispatcher::m_bInit)
    {
        cCollisionDispatcher::Close();
    }
    cCollisionDispatcher::Init(pWorldAccess, pEngines);
    RegisterBaseCallbacks();
    m_pServerSim = pServerSim;
    m_pPlayerManager = pPlayerManager;
    m_pClientSim = pClientSim;
    m_tTimeCap = -1.0;
    m_tRunningStart = -1.0;
    m_eStatus = E_CHALLENGE_STATUS_READY;
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        m_afPlayerScores[u] = 0.0f;
        m_atFinishTimes[u] = -1.0;
    }
    m_vGameAreaMin = m_vGameAreaMax = m_vGameAreaCentre = P3d(0.0f, 0.0f, 0.0f);
    m_asTrackpartId.RemoveAll();
    // The chain is indexed directly by resident id, so the entries 0 to 255 have to exist before
    // the first part is added.
    m_asTrackpartId.EnsureIndex(k_TRACKPART_ENTRIES - 1);
    m_uGameAreaID = 0;
    m_uCameraAreaID = 0;
    m_bInit = true;
}

// The orders and id releases come first because they read the own-resident list that FreeLists
// empties. An id is given back even when no destroy order could be made for it.
void cChallenge::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    for (uint32_t u = 0; u < m_auOwnResidents.GetSize(); ++u)
    {
        sOrderDestroy* pOrder = NewOrderOf<sOrderDestroy>();
        if (pOrder != nullptr)
        {
            pOrder->m_uResidentID = m_auOwnResidents[u];
            m_pServerSim->SendOrder(pOrder, 0);
        }
        m_pClientSim->GetIdManager().ReleaseID(m_auOwnResidents[u]);
    }
    FreeLists();
    m_bInit = false;
    if (cCollisionDispatcher::m_bInit)
    {
        cCollisionDispatcher::Close();
    }
}

void cChallenge::ProcessCollisions()
{
    if (m_eStatus != E_CHALLENGE_STATUS_READY)
    {
        DispatchCollisions();
    }
}

void cChallenge::Update()
{
    const double t = GetGameTime();
    for (uint32_t u = 0; u < m_asPickUpBonusTimers.GetSize(); ++u)
    {
        if (m_asPickUpBonusTimers[u].m_tDue <= t)
        {
            FirePickUpBonusTimer(u, true);
        }
    }
    const double tEndDelay =
        m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_dTimeLimit;
    // With RUNNING begun at 12.0 and a limit of 60, this first holds at game time 72. The base
    // OnTimeLimit changes the status to FINISHED, so it fires once; an override that stays in
    // RUNNING is called again on every Update.
    if (m_eStatus == E_CHALLENGE_STATUS_RUNNING && t - m_tRunningStart >= tEndDelay)
    {
        OnTimeLimit();
    }
}

void cChallenge::RestoreChallengeObjects()
{
    for (uint32_t u = 0; u < m_asChallengeObjects.GetSize(); ++u)
    {
        PlaceAtStart(m_asChallengeObjects[u].m_uResidentID, m_asChallengeObjects[u].m_mStart);
    }
}

// The area test relies on IsOutOfGameArea, so bOnlyOutOfArea needs a game area to be set. In that
// mode a resident that cannot be found is left alone, while otherwise the order is sent without
// looking it up.
void cChallenge::PlaceAtStart(uint32_t uResidentID, const lgMatrix& rStart, bool bOnlyOutOfArea)
{
    if (uResidentID == 0)
    {
        return;
    }
    if (bOnlyOutOfArea)
    {
        const cResident* pResident = m_pWorldAccess->GetResident(uResidentID);
        if (pResident == nullptr || !IsOutOfGameArea(pResident->GetMatrix().GetPosition()))
        {
            return;
        }
    }
    sOrderSetMatrix* pOrder = NewOrderOf<sOrderSetMatrix>(uResidentID);
    if (pOrder == nullptr)
    {
        return;
    }
    lgMatrix mStart = rStart;
    // The flag is set on a copy because the stored start matrix is const here and has to serve
    // later resets unchanged.
    mStart.SetChanged(true);
    PutPackedMatrix(pOrder->m_aMatrix, mStart);
    pOrder->m_uReset = 1;
    m_pServerSim->SendOrder(pOrder, 0);
}

// A partial reset prepares another round: objects return and finish times are cleared, but scores
// and the positions list carry over. A full reset also clears the scores and rebuilds the list
// from the players in the game, in player order, which is the standing until the first
// UpdatePlayerPosition.
void cChallenge::Reset(bool bPartial)
{
    RestoreChallengeObjects();
    m_eStatus = E_CHALLENGE_STATUS_READY;
    for (double& rFinish : m_atFinishTimes)
    {
        rFinish = -1.0;
    }
    if (bPartial)
    {
        return;
    }
    for (float& rScore : m_afPlayerScores)
    {
        rScore = 0.0f;
    }
    m_lePlayerPositions.RemoveAll();
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        if (IsInGame(u))
        {
            m_lePlayerPositions.Add(u);
        }
    }
    RefillAfterFullReset();
}

void cChallenge::RefillAfterFullReset()
{
    for (uint32_t u = 0; u < m_asPickUpBonusTimers.GetSize(); ++u)
    {
        // Exact comparison works because the marker is assigned, not computed. Timers that are
        // still waiting are fired at once, so a full reset does not leave their bonuses pending.
        if (m_asPickUpBonusTimers[u].m_tDue != k_NOT_ARMED)
        {
            FirePickUpBonusTimer(u, false);
        }
    }
    for (uint32_t u = 0; u < m_auPickUps.GetSize(); ++u)
    {
        const cResidentPickUp* pPickUp =
            dynamic_cast<const cResidentPickUp*>(m_pWorldAccess->GetResident(m_auPickUps[u]));
        // The cast yields null both for a missing resident and for one of another type, and both
        // are skipped.
        if (pPickUp != nullptr && pPickUp->IsTaken())
        {
            SendToResident(NewOrderOf<sOrder104>(m_auPickUps[u]));
        }
    }
}

void cChallenge::Start(uint32_t ePlayer)
{
    m_eStatus = E_CHALLENGE_STATUS_STARTED;
}

// Looks through the lists in turn and stops at the first record, so one call removes at most one.
// The resident is destroyed and true returned even when no list knew the id.
bool cChallenge::RemoveObject(uint32_t uID)
{
    bool bFound = false;
    for (uint32_t u = 0; u < m_asChallengeObjects.GetSize() && !bFound; ++u)
    {
        if (m_asChallengeObjects[u].m_uResidentID == uID)
        {
            m_asChallengeObjects.RemoveRange(u, u + 1);
            bFound = true;
        }
    }
    for (uint32_t u = 0; u < m_asPickUpBonusTimers.GetSize() && !bFound; ++u)
    {
        if (m_asPickUpBonusTimers[u].m_uResidentID == uID)
        {
            m_asPickUpBonusTimers.RemoveRange(u, u + 1);
            bFound = true;
        }
    }
    for (lcArray<uint32_t>* pList : {&m_auPickUps, &m_auLights})
    {
        const int32_t iIndex = bFound ? -1 : IndexOf(*pList, uID);
        if (iIndex >= 0)
        {
            pList->RemoveRange(static_cast<uint32_t>(iIndex), static_cast<uint32_t>(iIndex) + 1);
            bFound = true;
        }
    }
    // The stored zone id is cleared so that later lookups do not use a resident that is about to
    // be destroyed. The box computed from the zone keeps its values.
    if (!bFound && uID == m_uGameAreaID)
    {
        m_uGameAreaID = 0;
    }
    else if (!bFound && uID == m_uCameraAreaID)
    {
        m_uCameraAreaID = 0;
    }
    DestroyChallengeResident(uID);
    return true;
}

// Also records where each challenge object stands now as the place RestoreChallengeObjects returns
// it to, so it has to run while the objects are at their starts. An object that cannot be found
// keeps its earlier matrix, and without a zone the box is left as it was.
void cChallenge::ComputeGameArea()
{
    for (uint32_t u = 0; u < m_asChallengeObjects.GetSize(); ++u)
    {
        sChallengeObject& rObject = m_asChallengeObjects[u];
        const cResident* pResident = rObject.m_uResidentID != 0
                                         ? m_pWorldAccess->GetResident(rObject.m_uResidentID)
                                         : nullptr;
        if (pResident != nullptr)
        {
            rObject.m_mStart = pResident->GetMatrix();
            rObject.m_mStart.SetChanged(true);
        }
    }
    const cResidentDetect* pZone =
        m_uGameAreaID != 0
            ? dynamic_cast<const cResidentDetect*>(m_pWorldAccess->GetResident(m_uGameAreaID))
            : nullptr;
    if (pZone == nullptr)
    {
        return;
    }
    lgMatrix mZone;
    m_pEngines->GetCollision()->GetObjectMatrix(pZone->GetMainObjectID(), mZone);
    m_vGameAreaCentre = mZone.GetPosition();
    // Only the position of the zone's matrix is used, so the box stays aligned with the axes. A
    // centre of (10, 0, 5) and a size of (20, 8, 6) give (0, -4, 2) to (20, 4, 8).
    const P3d vHalf = pZone->GetSize() * 0.5f;
    m_vGameAreaMin = m_vGameAreaCentre - vHalf;
    m_vGameAreaMax = m_vGameAreaCentre + vHalf;
}

bool cChallenge::IsOutOfGameArea(const P3d& rPoint) const
{
    LC_ASSERT(m_uGameAreaID != 0, "No game area defined for this challenge");
    return rPoint.x < m_vGameAreaMin.x || rPoint.x > m_vGameAreaMax.x ||
           rPoint.y < m_vGameAreaMin.y || rPoint.y > m_vGameAreaMax.y ||
           rPoint.z < m_vGameAreaMin.z || rPoint.z > m_vGameAreaMax.z;
}

// Works directly on rParams and leaves inactive players as they are. The car follows from country
// and car type alone, so a second call with the same parameters changes nothing and returns false.
bool cChallenge::CheckPlayerCars(sGameParams& rParams)
{
    const int32_t eCarType = rParams.m_sRaceParams.m_eCarType.Get();
    LC_ASSERT(eCarType < E_CAR_TYPES::E_CAR_TYPE_SHOW,
              "eChallengeCarType < E_CAR_TYPES::E_CAR_TYPE_SHOW");
    LC_ASSERT(eCarType >= 0, "eChallengeCarType >= 0");
    bool bChanged = false;
    for (sGamePlayer& rPlayer : rParams.sPlayers)
    {
        sPlayerInfo& rInfo = rPlayer.m_sPlayerInfo;
        if (!rInfo.m_bActive)
        {
            continue;
        }
        const int32_t eCountry = rInfo.eCountry.Get();
        LC_ASSERT(eCountry >= 0 && eCountry <= E_COUNTRIES::E_COUNTRY_US, "%d is not a valid enum",
                  eCountry);
        const E_CARS eCar = GetCountryCar(rInfo.eCountry, rParams.m_sRaceParams.m_eCarType);
        LC_ASSERT(eCar.Get() >= 0 && eCar.Get() < 12, "undefined car");
        if (eCar.Get() != rInfo.eCar.Get())
        {
            rInfo.eCar = eCar;
            bChanged = true;
        }
    }
    return bChanged;
}

bool cChallenge::CheckValidity(lcStringAlloc& rError)
{
    // Clears any text left from an earlier check, so that an empty error goes with a true result.
    rError.Truncate(0);
    return true;
}

void cChallenge::GetRespawnPoint(uint32_t ePlayer, uint32_t& rResident)
{
    rResident = 0;
}

void cChallenge::OnValidationRequest(uint32_t ePlayer, int32_t iValidation)
{
    LC_ERROR("Function should be defined or redefined");
}

void cChallenge::OnTimeLimit()
{
    FinishChallenge();
}

uint32_t cChallenge::GetHitObject(uint32_t& rOut, uint32_t uIndex)
{
    rOut = 0;
    return rOut;
}

int32_t cChallenge::GetHitObjectTeam(int32_t& rOut, uint32_t uIndex)
{
    rOut = 8;
    return rOut;
}

uint32_t cChallenge::GetGoal(uint32_t& rOut, uint32_t uIndex)
{
    rOut = 0;
    return rOut;
}

int32_t cChallenge::GetGoalTeam(int32_t& rOut, uint32_t uIndex)
{
    rOut = 8;
    return rOut;
}

bool cChallenge::GetHitObjectFlag(uint32_t uIndex, uint32_t uPiece)
{
    LC_ERROR("Undefined behavior");
    return false;
}

void cChallenge::GetTargetPlayer(uint32_t& rOut)
{
    LC_ERROR("Undefined behavior");
    rOut = k_PLAYER_NONE;
}

void cChallenge::StartRunning()
{
    // A repeated call has no effect, so the time limit keeps counting from the first one.
    if (m_eStatus != E_CHALLENGE_STATUS_STARTED)
    {
        return;
    }
    m_eStatus = E_CHALLENGE_STATUS_RUNNING;
    m_tRunningStart = GetGameTime();
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        if (IsInGame(u))
        {
            SendValidation(u, E_CHALLENGE_VALIDATION_RUNNING, 0.0f, 0.0f, true);
        }
    }
}

// All positions are brought up to date before the first result goes out, because each finish
// message carries a rank that depends on the whole list. Players still in play are put out and
// reported; those already out are reported only when they have a finish time.
void cChallenge::FinishChallenge()
{
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        if (IsInGame(u))
        {
            UpdatePlayerPosition(u);
        }
    }
    const double tElapsed = GetGameTime() - GetManagerStartTime();
    // The time for players who did not finish is the shorter of cap and elapsed time: a cap of 90
    // with 95.2 elapsed gives 90, and a cap of -1 gives 95.2.
    const double tCapped = m_tTimeCap >= 0.0 && m_tTimeCap < tElapsed ? m_tTimeCap : tElapsed;
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        const int32_t iState = GetPlayerState(u);
        if (iState == E_PLAYER_STATE_WAITING || iState == E_PLAYER_STATE_PLAYING)
        {
            m_pPlayerManager->SetPlayerState(u, E_PLAYER_STATE_OUT);
            SendFinish(u, tCapped);
        }
        else if (iState == E_PLAYER_STATE_OUT && m_atFinishTimes[u] >= 0.0)
        {
            SendFinish(u, tCapped);
        }
    }
    m_eStatus = E_CHALLENGE_STATUS_FINISHED;
}

void cChallenge::SendFinish(uint32_t ePlayer, double tCapped)
{
    // A finish at game time 130 with a manager start of 40 is sent as 90. The cap is not applied
    // to a recorded finish.
    const double t = m_atFinishTimes[ePlayer] >= 0.0
                         ? m_atFinishTimes[ePlayer] - GetManagerStartTime()
                         : tCapped;
    SendValidation(ePlayer, E_CHALLENGE_VALIDATION_FINISH,
                   static_cast<float>(GetPlayerRank(ePlayer)), static_cast<float>(t), true);
}

// Takes the player out and puts him back before the first entry he is ahead of or level with, or
// before a teammate in that level group. Where more points lead, take players 3, 1, 5, 2 with 30,
// 20, 20, 10 points and player 7 with 20. If 5 is his teammate the order becomes 3, 1, 7, 5, 2;
// with no teammate there it becomes 3, 7, 1, 5, 2. With 25 points he goes straight before 1.
void cChallenge::UpdatePlayerPosition(uint32_t ePlayer)
{
    const int32_t iIndex = IndexOf(m_lePlayerPositions, ePlayer);
    LC_ASSERT(iIndex >= 0, "Player not found in challenge positions list");
    if (iIndex >= 0)
    {
        m_lePlayerPositions.RemoveRange(static_cast<uint32_t>(iIndex),
                                        static_cast<uint32_t>(iIndex) + 1);
    }
    uint32_t s = 0;
    while (s < m_lePlayerPositions.GetSize() && !IsAhead(ePlayer, m_lePlayerPositions[s]))
    {
        ++s;
    }
    if (s == m_lePlayerPositions.GetSize())
    {
        m_lePlayerPositions.Add(ePlayer);
        return;
    }
    // Among the players level with s, a teammate keeps the team together; a player ahead of s
    // goes before it, not back among teammates who have fewer points.
    const uint32_t eFirst = m_lePlayerPositions[s];
    // IsAhead is also true for level players. The loop stopped at s because ePlayer is ahead of or
    // level with eFirst, so the reverse test holding as well means the two are level. When it
    // fails, the loop body never runs.
    for (uint32_t e = s; e < m_lePlayerPositions.GetSize() && IsAhead(eFirst, ePlayer); ++e)
    {
        const uint32_t eEntry = m_lePlayerPositions[e];
        // Only entries level with eFirst in both directions belong to the group; the first one
        // that is not ends the search.
        if (!IsAhead(eFirst, eEntry) || !IsAhead(eEntry, eFirst))
        {
            break;
        }
        if (GetTeam(eEntry) == GetTeam(ePlayer))
        {
            InsertAt(m_lePlayerPositions, e, ePlayer);
            return;
        }
    }
    InsertAt(m_lePlayerPositions, s, ePlayer);
}

uint32_t cChallenge::GetPlayerRank(uint32_t ePlayer) const
{
    const int32_t iIndex = IndexOf(m_lePlayerPositions, ePlayer);
    LC_ASSERT(iIndex >= 0, "Player not found in challenge positions list");
    // The first player has rank 1, and a player missing from the list is given 1 as well, which
    // also keeps the read of entry 0 below from touching an empty list.
    if (iIndex <= 0)
    {
        return 1;
    }
    // The rank grows where the team changes between neighbours; a player level with the first of
    // the rank before shares that rank. Level with a teammate who shares a rank only through his
    // team is not enough: that rank was earned by a player ahead.
    cChallenge* pSelf = const_cast<cChallenge*>(this);
    // Take A1 with 30 points, A2, B1 and C1 with 20 and D1 with 10, the letter being the team. A2
    // shares rank 1 through his team. B1 is the first team change and behind A1, so he gets 2. C1
    // is the second change but level with B1 and stays at 2. D1 is the third change and behind B1,
    // so he gets 4.
    uint32_t uRank = 1, uChanges = 0, eGroupFirst = m_lePlayerPositions[0];
    for (int32_t i = 1; i <= iIndex; ++i)
    {
        const uint32_t eN = m_lePlayerPositions[i];
        if (GetTeam(eN) == GetTeam(m_lePlayerPositions[i - 1]))
        {
            continue;
        }
        ++uChanges;
        if (!pSelf->IsAhead(eN, eGroupFirst))
        {
            uRank = 1 + uChanges;
            eGroupFirst = eN;
        }
    }
    return uRank;
}

uint32_t cChallenge::CountPlayingPlayers() const
{
    LC_ASSERT(m_pPlayerManager, "m_pPlayerManager");
    uint32_t uCount = 0;
    for (uint32_t u = 0; u < k_MAX_PLAYERS && m_pPlayerManager != nullptr; ++u)
    {
        uCount += IsInGame(u) ? 1 : 0;
    }
    return uCount;
}

void cChallenge::SendValidation(uint32_t ePlayer, int32_t iKind, float fValue, float fTime,
                                bool bFlag)
{
    // The order is addressed to the car, so an invalid player number is turned into car 0 and
    // dropped along with players who have no car.
    const uint32_t uCar =
        ePlayer < k_MAX_PLAYERS ? m_pPlayerManager->GetPlayerData(ePlayer).m_uCarID : 0;
    if (uCar == 0)
    {
        return;
    }
    sOrderValidation* pOrder = NewOrderOf<sOrderValidation>(uCar);
    if (pOrder != nullptr)
    {
        pOrder->m_iKind = iKind;
        pOrder->m_fValue = fValue;
        pOrder->m_fValue2 = fTime;
        pOrder->m_uFlag = bFlag ? 1 : 0;
        m_pServerSim->SendOrder(pOrder, 0);
    }
}

void cChallenge::SendVisible(uint32_t uID, bool bVisible)
{
    sOrderVisible* pOrder = uID != 0 ? NewOrderOf<sOrderVisible>(uID) : nullptr;
    if (pOrder != nullptr)
    {
        pOrder->m_uVisible = bVisible ? 1 : 0;
        m_pServerSim->SendOrder(pOrder, 0);
    }
}

bool cChallenge::GetResidentMatrix(uint32_t uID, lgMatrix& rMatrix) const
{
    const cResident* pResident = uID != 0 ? m_pWorldAccess->GetResident(uID) : nullptr;
    if (pResident == nullptr)
    {
        return false;
    }
    rMatrix = pResident->GetMatrix();
    return true;
}

void cChallenge::SendToResident(sOrder* pOrder)
{
    // Accepting null lets callers pass the result of NewOrderOf straight in. The order is not
    // touched again after SendOrder.
    if (pOrder != nullptr)
    {
        m_pServerSim->SendOrder(pOrder, 0);
    }
}

double cChallenge::GetGameTime() const
{
    return m_pEngines->GetTime();
}

double cChallenge::GetManagerStartTime() const
{
    return m_pServerSim->GetChallengeManager()->GetStartTime();
}

// The result 0 for an invalid number is none of the states 2, 3 and 4, so IsInGame and the in-play
// tests reject such a player without a range check of their own.
int32_t cChallenge::GetPlayerState(uint32_t ePlayer) const
{
    return ePlayer < k_MAX_PLAYERS ? m_pPlayerManager->GetPlayerData(ePlayer).m_iState : 0;
}

bool cChallenge::IsInGame(uint32_t ePlayer) const
{
    const int32_t iState = GetPlayerState(ePlayer);
    return iState == E_PLAYER_STATE_WAITING || iState == E_PLAYER_STATE_PLAYING ||
           iState == E_PLAYER_STATE_OUT;
}

// The mask keeps the index inside the eight entries but does not reject anything: k_PLAYER_NONE,
// 9, would read player 1. Callers have to pass a real player number.
int32_t cChallenge::GetTeam(uint32_t ePlayer) const
{
    return m_pEngines->GetDataBank()
        ->GetLocalGameParams()
        .sPlayers[ePlayer & 7]
        .m_sPlayerInfo.m_eTeam.Get();
}

bool cChallenge::Involves(const sCollisionReport* pReport, uint32_t uObjectID)
{
    return uObjectID != 0 &&
           (pReport->m_uFirstObjectID == uObjectID || pReport->m_uSecondObjectID == uObjectID);
}

// The order of the two objects in a report does not matter. Id 0 is refused because GetCarBodyBox
// returns 0 for something that is not a car, and that must not match an empty side of a report.
bool cChallenge::IsBetween(const sCollisionReport* pReport, uint32_t uA, uint32_t uB)
{
    return uA != 0 && uB != 0 &&
           ((pReport->m_uFirstObjectID == uA && pReport->m_uSecondObjectID == uB) ||
            (pReport->m_uFirstObjectID == uB && pReport->m_uSecondObjectID == uA));
}

uint32_t cChallenge::GetCarBodyBox(uint32_t uCarID) const
{
    const cResidentCar* pCar =
        dynamic_cast<const cResidentCar*>(m_pWorldAccess->GetResident(uCarID));
    return pCar != nullptr ? pCar->GetChassisID() : 0;
}

uint32_t cChallenge::PlayerTouching(uint32_t uCarID, uint32_t uObjectID,
                                    const sCollisionReport* pReport) const
{
    const uint32_t ePlayer = m_pPlayerManager->GetPlayerFromCar(uCarID);
    const int32_t iState = GetPlayerState(ePlayer);
    // The player number may be out of range up to this point, which GetPlayerState tolerates. The
    // collision ids are compared last, after the player is known to be in play.
    if (ePlayer >= k_MAX_PLAYERS ||
        (iState != E_PLAYER_STATE_WAITING && iState != E_PLAYER_STATE_PLAYING) ||
        !IsBetween(pReport, GetCarBodyBox(uCarID), uObjectID))
    {
        return k_PLAYER_NONE;
    }
    return ePlayer;
}

uint32_t cChallenge::GetRoundCount() const
{
    const int32_t iRounds = m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_iRounds;
    LC_ASSERT(iRounds > 0, "uMaxRounds>0");
    // A negative count cast to unsigned would become a huge number of rounds, so anything below 1
    // counts as one round.
    return iRounds > 0 ? static_cast<uint32_t>(iRounds) : 1;
}

// Rounds count from 0. With three rounds, ending 0 and 1 moves the count to 1 and 2 and returns
// false; ending 2 finishes the game and sets the count back to 0.
bool cChallenge::EndRound(uint32_t& ruRound, double& rtNextRound)
{
    if (ruRound + 1 >= GetRoundCount())
    {
        ruRound = 0;
        FinishChallenge();
        return true;
    }
    ruRound += 1;
    rtNextRound = GetGameTime();
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        const int32_t iState = GetPlayerState(e);
        if (iState == E_PLAYER_STATE_WAITING || iState == E_PLAYER_STATE_PLAYING)
        {
            m_pPlayerManager->SetPlayerState(e, E_PLAYER_STATE_OUT);
        }
    }
    // The status is set directly, without FinishChallenge, so no ranks or finish times are sent
    // between rounds.
    m_eStatus = E_CHALLENGE_STATUS_FINISHED;
    return false;
}

bool cChallenge::CheckNeeds(std::initializer_list<sLevelNeed> aNeeds, lcStringAlloc& rError)
{
    rError.Truncate(0);
    for (const sLevelNeed& r : aNeeds)
    {
        if (!r.m_bMet)
        {
            rError.AssignText(r.m_pMissing);
            return false;
        }
    }
    return true;
}

bool cChallenge::IsAnyPlayerInPlay() const
{
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        const int32_t iState = GetPlayerState(u);
        if (iState == E_PLAYER_STATE_WAITING || iState == E_PLAYER_STATE_PLAYING)
        {
            return true;
        }
    }
    return false;
}

// Scores have to be given before FinishChallenge, which takes the players out of play and would
// leave no survivor to find. It also places everyone again once all scores are set.
void cChallenge::ScoreSurvivorsAndFinish()
{
    // A cap counts in full even if the game ended early: with a cap of 120 and 95 played,
    // survivors score 120, while the time FinishChallenge sends for them is 95.
    const float t =
        static_cast<float>(m_tTimeCap >= 0.0 ? m_tTimeCap : GetGameTime() - GetManagerStartTime());
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        const int32_t iState = GetPlayerState(u);
        if (iState == E_PLAYER_STATE_WAITING || iState == E_PLAYER_STATE_PLAYING)
        {
            m_afPlayerScores[u] = t;
            UpdatePlayerPosition(u);
        }
    }
    FinishChallenge();
}
