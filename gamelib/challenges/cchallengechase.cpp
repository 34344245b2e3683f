/*
 * Runs a game in which one player holds the chased role and collects seconds until his total
 * reaches the winning duration. Reset draws the first holder, Start begins his turn, and car
 * contacts dispatched by ProcessCollisions reach OnCarCar, which banks the finished turn and
 * passes the role on. During play a score holds completed turns only; the running turn is the game
 * time since m_tChasedSince, added when the win is tested. Each draw or handover also sends an
 * order with the new car's id.
 */
#include "cchallengechase.h"

#include "cdatabank.h"
#include "cengines.h"
#include "cplayermanager.h"
#include "cresidentcar.h"
#include "cserversim.h"
#include "cworldaccess.h"
#include "globalsbase.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lcstring.h"
#include "sorder.h"
#include "srequestbase.h"

struct cChallengeChaseCallbacks
{
    // The collision table holds plain functions, so this adapter turns the dispatcher back into
    // the challenge. The downcast holds because Init registers it only in the table of a
    // cChallengeChase.
    static bool CarCar(uint32_t uCarA, uint32_t uCarB, const sCollisionReport* pReport,
                       cCollisionDispatcher* pSelf)
    {
        static_cast<cChallengeChase*>(pSelf)->OnCarCar(uCarA, uCarB, pReport);
        return true;
    }
};

void cChallengeChase::Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
                           cPlayerManager* pPlayerManager, cClientSim* pClientSim)
{
    cChallenge::Init(pWorldAccess, pEngines, pServerSim, pPlayerManager, pClientSim);
    m_eChased = k_PLAYER_NONE;
    m_tChaseDuration = -1.0;
    m_tChasedSince = -1.0;
    m_uChasedIndicator = 0;
    m_aCallbacks[E_RESIDENT_CAR][E_RESIDENT_CAR] = {&cChallengeChaseCallbacks::CarCar, false};
}

void cChallengeChase::Reset(bool bPartial)
{
    cChallenge::Reset(bPartial);
    m_tChaseDuration =
        m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_fWinningParam;
    // A negative time means no turn is running: both the win test and the role change wait until
    // the chased player himself has started.
    m_tChasedSince = -1.0;
    const uint32_t uCount = CountPlayingPlayers();
    if (uCount == 0)
    {
        m_eChased = k_PLAYER_NONE; // not the chased player of an earlier game
        return;
    }
    // The draw picks the k-th player in the game, not a player index. With 3 playing and a random
    // 7, k is 1, so the loop passes the first one in the game and stops at the second.
    uint32_t k = static_cast<uint32_t>(lcRand()) % uCount;
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        if (IsInGame(u) && k-- == 0)
        {
            m_eChased = u;
            break;
        }
    }
    AnnounceChasedCar(m_eChased);
}

void cChallengeChase::AnnounceChasedCar(uint32_t ePlayer)
{
    const uint32_t uCar =
        ePlayer < k_MAX_PLAYERS ? m_pPlayerManager->GetPlayerData(ePlayer).m_uCarID : 0;
    LC_ASSERT(uCar != 0, "ChasedID.Exist()");
    sOrder109* pOrder = NewOrderOf<sOrder109>();
    if (pOrder != nullptr)
    {
        pOrder->m_uValue = uCar;
        SendToResident(pOrder);
    }
}

void cChallengeChase::Start(uint32_t ePlayer)
{
    m_eStatus = E_CHALLENGE_STATUS_STARTED;
    // Any player's start opens the game, but only the chased player's own start sets his clock
    // going, so waiting at the line earns him nothing.
    if (ePlayer == m_eChased)
    {
        m_tChasedSince = GetGameTime();
    }
}

void cChallengeChase::PutBackLeavers()
{
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        const int32_t iState = GetPlayerState(u);
        if (iState != E_PLAYER_STATE_WAITING && iState != E_PLAYER_STATE_PLAYING)
        {
            continue;
        }
        const cResident* pCar =
            m_pWorldAccess->GetResident(m_pPlayerManager->GetPlayerData(u).m_uCarID);
        if (pCar != nullptr && IsOutOfGameArea(pCar->GetMatrix().GetPosition()))
        {
            // The car is not moved here; the put-back goes through the server as a request, like
            // one from the local workstation.
            m_pServerSim->ReceiveRequest(NewRequest(sRequest47(static_cast<uint8_t>(u))),
                                         m_pServerSim->GetLocalWorkstation());
        }
    }
}

void cChallengeChase::ProcessCollisions()
{
    if (m_eStatus == E_CHALLENGE_STATUS_READY)
    {
        return;
    }
    DispatchCollisions();
    // The status is read again because collision handlers have run in between. A finished game
    // still dispatches its collisions but goes no further.
    if (m_eStatus == E_CHALLENGE_STATUS_READY || m_eStatus == E_CHALLENGE_STATUS_FINISHED)
    {
        return;
    }
    if (m_uGameAreaID != 0)
    {
        PutBackLeavers();
    }
    // Nobody chased (no player at Reset) or not started yet: there is no running turn to test.
    if (m_eChased >= k_MAX_PLAYERS || m_tChasedSince < 0.0)
    {
        return;
    }
    const double tTurn = GetGameTime() - m_tChasedSince;
    // Banked time and the running turn count together: with a duration of 60 and 45 banked, the
    // game ends once the turn reaches 15 s.
    if (m_tChaseDuration <= tTurn + m_afPlayerScores[m_eChased])
    {
        // The step that notices the win may come slightly late, so the score is set to the exact
        // duration. It must be stored before OnTimeLimit, which sends the scores out.
        m_afPlayerScores[m_eChased] = static_cast<float>(m_tChaseDuration);
        UpdatePlayerPosition(m_eChased);
        OnTimeLimit();
    }
}

void cChallengeChase::OnCarCar(uint32_t uCarA, uint32_t uCarB, const sCollisionReport* pReport)
{
    if (m_eStatus == E_CHALLENGE_STATUS_READY || m_eStatus == E_CHALLENGE_STATUS_FINISHED)
    {
        return;
    }
    const uint32_t eA = m_pPlayerManager->GetPlayerFromCar(uCarA);
    const uint32_t eB = m_pPlayerManager->GetPlayerFromCar(uCarB);
    // Exactly one of the two cars must belong to the chased player, and both need a valid driver;
    // contacts among the others change nothing.
    if (m_eChased >= k_MAX_PLAYERS || (eA != m_eChased && eB != m_eChased) || eA == eB ||
        eA >= k_MAX_PLAYERS || eB >= k_MAX_PLAYERS)
    {
        return;
    }
    const double t = GetGameTime();
    // A role taken at 40.0 s cannot be lost at 41.5 s, since the limit itself is still protected,
    // but it can at 41.6 s. The first turn after Start is protected the same way.
    if (m_tChasedSince < 0.0 || t - m_tChasedSince <= k_PROTECTION)
    {
        return;
    }
    const cResidentCar* pA = dynamic_cast<const cResidentCar*>(m_pWorldAccess->GetResident(uCarA));
    const cResidentCar* pB = dynamic_cast<const cResidentCar*>(m_pWorldAccess->GetResident(uCarB));
    // Only contact between the two roof capsules counts; an ordinary bump leaves the role where it
    // is.
    if (pA == nullptr || pB == nullptr ||
        !IsBetween(pReport, pA->GetRoofCapsuleID(), pB->GetRoofCapsuleID()))
    {
        return;
    }
    // The finished turn is banked while m_eChased still names the old holder; after the handover
    // below it would go to the wrong player.
    m_afPlayerScores[m_eChased] += static_cast<float>(t - m_tChasedSince);
    UpdatePlayerPosition(m_eChased);
    SendValidation(m_eChased, E_CHALLENGE_VALIDATION_JUMP,
                   static_cast<float>(GetPlayerRank(m_eChased)), m_afPlayerScores[m_eChased],
                   false);
    m_eChased = eA == m_eChased ? eB : eA;
    // The new turn starts at the very time the old one ended, so no second is lost or counted
    // twice.
    m_tChasedSince = t;
    AnnounceChasedCar(m_eChased);
}

void cChallengeChase::OnTimeLimit()
{
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        const int32_t iState = GetPlayerState(u);
        const bool bDriving = iState == E_PLAYER_STATE_WAITING || iState == E_PLAYER_STATE_PLAYING;
        if (bDriving)
        {
            m_pPlayerManager->SetPlayerState(u, E_PLAYER_STATE_OUT);
        }
        // iState was read before the change to out, so drivers stopped just now are covered by
        // bDriving. Players already out get a final result only if they have a finish time.
        if (bDriving || (iState == E_PLAYER_STATE_OUT && m_atFinishTimes[u] >= 0.0))
        {
            SendValidation(u, E_CHALLENGE_VALIDATION_FINISH, static_cast<float>(GetPlayerRank(u)),
                           m_afPlayerScores[u], true);
        }
    }
    m_eStatus = E_CHALLENGE_STATUS_FINISHED;
}

bool cChallengeChase::RemoveObject(uint32_t uID)
{
    // Id 0 stands for no indicator, so without the first test a removal of 0 would match an unset
    // one.
    if (uID != 0 && uID == m_uChasedIndicator)
    {
        DestroyChallengeResident(uID);
        m_uChasedIndicator = 0;
        return true;
    }
    return cChallenge::RemoveObject(uID);
}

bool cChallengeChase::CheckValidity(lcStringAlloc& rError)
{
    return CheckNeeds({{m_uGameAreaID != 0, "Missing game area"},
                       {m_uChasedIndicator != 0, "Missing chased indicator"}},
                      rError);
}

void cChallengeChase::GetScoring(sChallengeScoring& rScoring)
{
    rScoring.m_iCount = 0;
    for (int32_t& rValue : rScoring.m_aiValues)
    {
        rValue = 1;
    }
    rScoring.m_aiValues[8] = 0;
    rScoring.m_bShowScores = true;
    rScoring.m_eRankingKind = E_CHAMPION_TYPES::E_CHAMPION_TYPE_TIME;
    rScoring.m_bBiggerIsBetter = true;
    rScoring.m_bCarResetsAllowed = false;
    rScoring.m_iResultType = 1;
}

void cChallengeChase::GetTargetPlayer(uint32_t& rOut)
{
    rOut = m_eChased;
}

bool cChallengeChase::IsAhead(uint32_t eA, uint32_t eB)
{
    // Equal scores put each player ahead of the other.
    return m_afPlayerScores[eA & 7] >= m_afPlayerScores[eB & 7];
}

void cChallengeChase::SetChasedIndicator(uint32_t uID)
{
    LC_ASSERT(m_uChasedIndicator == 0, "!m_uChasedIndicator.Exist()");
    // The test is repeated so that the first indicator is kept even where the assert lets
    // execution continue.
    if (m_uChasedIndicator == 0)
    {
        m_uChasedIndicator = uID;
    }
}
