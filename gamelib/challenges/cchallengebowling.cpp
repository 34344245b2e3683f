/*
 * Runs one bowling throw as a small state machine driven from two entry points. ProcessCollisions
 * dispatches car contacts, ends the slides and decides when the lane has come to rest, while
 * Update counts newly broken pins and posts the reset request for the next throw. The two share
 * m_tTimeCap, negative while players may still slide and non-negative once the rest phase has
 * begun. Each pin's m_bStanding flag makes it score at most once between set-ups, and Reset raises
 * the flags again through SetUpPin.
 */
#include "cchallengebowling.h"

#include <cmath>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengineodephysics.h"
#include "cengines.h"
#include "cplayermanager.h"
#include "cresidentbreakable.h"
#include "cresidentcar.h"
#include "cserversim.h"
#include "cworldaccess.h"
#include "globalsbase.h"
#include "lcglobals.h"
#include "lcstring.h"
#include "sorder.h"
#include "srequestbase.h"

// The callback table holds plain function pointers, so this static function turns the dispatcher
// back into the challenge. The cast is valid because Init registers it only in the challenge's own
// table.
struct cChallengeBowlingCallbacks
{
    static bool CarPin(uint32_t uCar, uint32_t uPin, const sCollisionReport* pReport,
                       cCollisionDispatcher* pSelf)
    {
        return static_cast<cChallengeBowling*>(pSelf)->OnCarPin(uCar, uPin, pReport);
    }
};

cChallengeBowling::~cChallengeBowling()
{
    m_asPins.FreeStorage();
}

void cChallengeBowling::Init(cWorldAccess* pWorldAccess, cEngines* pEngines,
                             cServerSim* pServerSim, cPlayerManager* pPlayerManager,
                             cClientSim* pClientSim)
{
    cChallenge::Init(pWorldAccess, pEngines, pServerSim, pPlayerManager, pClientSim);
    // Negative times mean "not set" for the cap and the last hit, while the next throw uses
    // k_NONE, so each field has to be tested against its own marker.
    m_tTimeCap = -1.0;
    m_tLastHitTime = -1.0;
    m_uThrow = 0;
    m_tNextThrowTime = k_NONE;
    // One handler serves both type orders. OnCarPin expects the car's id first, and only the flag
    // tells the two entries apart.
    m_aCallbacks[E_RESIDENT_CAR][E_RESIDENT_BREAKABLE] = {&cChallengeBowlingCallbacks::CarPin,
                                                          false};
    m_aCallbacks[E_RESIDENT_BREAKABLE][E_RESIDENT_CAR] = {&cChallengeBowlingCallbacks::CarPin,
                                                          true};
}

void cChallengeBowling::Close()
{
    cChallenge::Close();
    m_asPins.FreeStorage();
}

// The order of registration fixes the index that GetHitObject uses later. A new pin counts as
// standing at once.
void cChallengeBowling::AddPin(uint32_t uID, const lgMatrix& rStart)
{
    sBowlingPin sPin;
    sPin.m_iObjID = uID;
    sPin.m_mStart = rStart;
    sPin.m_bStanding = 1;
    m_asPins.Add(sPin);
    AddOwnResident(uID);
}

float cChallengeBowling::SpeedOf(uint32_t uBodyID) const
{
    // A missing body counts as being at rest, so a pin or piece without physics cannot hold a
    // throw open. For a velocity of (0.3, 0, 0.4) the result is 0.5, well above k_REST_SPEED.
    if (uBodyID == 0 || !m_pEngines->GetPhysics()->HasPhysicObject(uBodyID))
    {
        return 0.0f;
    }
    sPhysicObjectState sState;
    m_pEngines->GetPhysics()->GetPhysicObjectState(uBodyID, sState);
    const P3d& v = sState.m_vLinearVelocity;
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Setting the finish time is what makes OnCarPin ignore the player's later touches, and the OUT
// state takes him out of IsAnySliding. FinishSliders passes false for bValidate, so players
// stopped by the clock or by the last pin get no END validation from here.
void cChallengeBowling::EndPlayerThrow(uint32_t ePlayer, bool bValidate)
{
    m_atFinishTimes[ePlayer] = GetGameTime();
    m_pPlayerManager->SetPlayerState(ePlayer, E_PLAYER_STATE_OUT);
    if (bValidate)
    {
        SendValidation(ePlayer, E_CHALLENGE_VALIDATION_END, static_cast<float>(m_uThrow),
                       m_afPlayerScores[ePlayer], true);
    }
}

bool cChallengeBowling::OnCarPin(uint32_t uCar, uint32_t uPin, const sCollisionReport* pReport)
{
    const cResidentBreakable* pPin =
        dynamic_cast<const cResidentBreakable*>(m_pWorldAccess->GetResident(uPin));
    const uint32_t ePlayer = m_pPlayerManager->GetPlayerFromCar(uCar);
    // A finish time of zero or more means that this player's throw is already over, so only his
    // first touch counts. The casts and the creation tag keep out breakables that are not pins of
    // this challenge.
    if (ePlayer >= k_MAX_PLAYERS || pPin == nullptr || m_atFinishTimes[ePlayer] >= 0.0 ||
        pPin->GetCreationTag() != k_CREATION_ORIGIN)
    {
        return false;
    }
    EndPlayerThrow(ePlayer, true);
    // Restarts the k_HIT_DELAY wait in ProcessCollisions, giving the struck pins time to fall
    // before the rest test.
    m_tLastHitTime = GetGameTime();
    return true;
}

bool cChallengeBowling::IsAnySliding() const
{
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        const int32_t iState = GetPlayerState(e);
        // A waiting player counts as well, so the throw stays open for somebody who has not set
        // off yet.
        if (iState == E_PLAYER_STATE_WAITING || iState == E_PLAYER_STATE_PLAYING)
        {
            return true;
        }
    }
    return false;
}

bool cChallengeBowling::IsAnyPinStanding() const
{
    for (uint32_t u = 0; u < m_asPins.GetSize(); ++u)
    {
        if (m_asPins[u].m_bStanding != 0)
        {
            return true;
        }
    }
    return false;
}

void cChallengeBowling::FinishSliders()
{
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        const int32_t iState = GetPlayerState(e);
        if (iState == E_PLAYER_STATE_WAITING || iState == E_PLAYER_STATE_PLAYING)
        {
            EndPlayerThrow(e, false);
        }
    }
}

// Moving pieces keep the throw open only while some pin is still whole.
bool cChallengeBowling::IsAnythingMoving() const
{
    bool bPiecesMoving = false;
    bool bWholePin = false;
    for (uint32_t u = m_asPins.GetSize(); u-- > 0;)
    {
        const cResidentBreakable* pPin = dynamic_cast<const cResidentBreakable*>(
            m_pWorldAccess->GetResident(m_asPins[u].m_iObjID));
        if (pPin == nullptr)
        {
            continue;
        }
        if (pPin->GetState() != E_BREAKABLE_STATE_INTACT)
        {
            for (uint32_t k = 0; k < pPin->GetPieceCount(); ++k)
            {
                bPiecesMoving = bPiecesMoving || SpeedOf(pPin->GetPieceBodyID(k)) > k_REST_SPEED;
            }
        }
        else
        {
            bWholePin = true;
            const uint32_t uBody = pPin->GetMainObjectID();
            // A whole pin whose body is missing or disabled in the physics engine is taken as
            // resting, without asking for its speed.
            if (pPin->HasBody() && m_pEngines->IsPhysicObjectEnabled(uBody) &&
                SpeedOf(uBody) > k_REST_SPEED)
            {
                return true;
            }
        }
        if (bPiecesMoving && bWholePin)
        {
            return true;
        }
    }
    return false;
}

void cChallengeBowling::ProcessCollisions()
{
    if (m_eStatus == E_CHALLENGE_STATUS_READY)
    {
        return;
    }
    DispatchCollisions();
    // Collision handlers run inside the dispatch, so the status is read again before going on.
    if (m_eStatus == E_CHALLENGE_STATUS_READY)
    {
        return;
    }
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        const int32_t iState = GetPlayerState(e);
        const uint32_t uCar = m_pPlayerManager->GetPlayerData(e).m_uCarID;
        const cResident* pCar = uCar != 0 ? m_pWorldAccess->GetResident(uCar) : nullptr;
        // The area test needs a car, an existing resident and a game area. Players already out are
        // skipped, otherwise their finish time would be rewritten on every pass.
        if ((iState == E_PLAYER_STATE_WAITING || iState == E_PLAYER_STATE_PLAYING) &&
            pCar != nullptr && m_uGameAreaID != 0 &&
            IsOutOfGameArea(pCar->GetMatrix().GetPosition()))
        {
            EndPlayerThrow(e, true); // off the lane
        }
    }
    if (m_eStatus == E_CHALLENGE_STATUS_FINISHED)
    {
        return;
    }
    // This block runs until the slides are over. It then sets the cap, and later passes go
    // straight to the waits below.
    if (m_tTimeCap < 0.0)
    {
        const double t = GetGameTime() - GetManagerStartTime();
        const double tThrow =
            m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_fWinningParam;
        // With no pin left standing there is nothing more to win, so the remaining slides are cut
        // short just as when the time runs out.
        if (t >= tThrow || !IsAnyPinStanding())
        {
            FinishSliders();
        }
        else if (IsAnySliding())
        {
            return; // the throw goes on
        }
        for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
        {
            const cResidentCar* pCar = dynamic_cast<const cResidentCar*>(
                m_pWorldAccess->GetResident(m_pPlayerManager->GetPlayerData(e).m_uCarID));
            if (GetPlayerState(e) == E_PLAYER_STATE_OUT && pCar != nullptr &&
                pCar->GetWarpSleepCounter() >= 0)
            {
                return; // a time-warped car has not finished its slide
            }
        }
        m_tTimeCap = t + k_REST_DELAY;
    }
    // The hit time is on the absolute game clock, unlike the cap, which counts from the manager's
    // start time. A touch at 30.0 holds the throw open until 32.5.
    if (m_tLastHitTime >= 0.0 && GetGameTime() - m_tLastHitTime < k_HIT_DELAY)
    {
        return;
    }
    if (IsAnythingMoving())
    {
        return;
    }
    // Clearing the cap first puts the next pass back at the slide test.
    m_tTimeCap = -1.0;
    OnTimeLimit();
}

// Works in two passes: the first turns broken pins into counts per owner, the second gives each
// count to the players of that team. If team 1 broke three pins, each of its members in the game
// gains three points.
void cChallengeBowling::CountBrokenPins()
{
    uint32_t auCounts[k_MAX_PLAYERS] = {};
    bool bCounted = false;
    const double t = GetGameTime() - GetManagerStartTime();
    for (uint32_t u = m_asPins.GetSize(); u-- > 0;)
    {
        sBowlingPin& rPin = m_asPins[u];
        const cResidentBreakable* pPin =
            dynamic_cast<const cResidentBreakable*>(m_pWorldAccess->GetResident(rPin.m_iObjID));
        if (rPin.m_bStanding == 0 || pPin == nullptr ||
            pPin->GetState() == E_BREAKABLE_STATE_INTACT)
        {
            continue;
        }
        // Cleared before the owner is looked at, so a pin broken without a valid owner is used up
        // too, though it scores for nobody.
        rPin.m_bStanding = 0;
        const int32_t iOwner = pPin->GetOwner();
        if (iOwner >= 0 && iOwner < static_cast<int32_t>(k_MAX_PLAYERS))
        {
            auCounts[iOwner] += 1;
            bCounted = true;
        }
        // Extends the cap only when it is close. At t = 10 with a cap of 12, the first broken pin
        // moves it to 14.5; a second one in the same pass finds 14.5 above 12.5 and leaves it
        // alone.
        if (m_tTimeCap >= 0.0 && m_tTimeCap <= t + k_HIT_DELAY)
        {
            m_tTimeCap += k_HIT_DELAY; // a falling pin may knock another one down
        }
    }
    if (!bCounted)
    {
        return;
    }
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        const int32_t iTeam = GetTeam(e);
        if (iTeam < 0 || iTeam >= static_cast<int32_t>(k_MAX_PLAYERS) || auCounts[iTeam] == 0 ||
            !IsInGame(e))
        {
            continue;
        }
        m_afPlayerScores[e] += static_cast<float>(auCounts[iTeam]);
        // The position is updated after the score and before the validation, which sends the
        // player's rank.
        UpdatePlayerPosition(e);
        SendValidation(e, E_CHALLENGE_VALIDATION_POINT, static_cast<float>(GetPlayerRank(e)),
                       m_afPlayerScores[e], true);
    }
}

void cChallengeBowling::Update()
{
    cChallenge::Update();
    if (m_tNextThrowTime != k_NONE && GetGameTime() - m_tNextThrowTime > k_NEXT_THROW_DELAY)
    {
        // Cleared before posting so that one throw asks for one reset. With a next-throw time of
        // 40.0 the request goes out in the first update after 40.5.
        m_tNextThrowTime = k_NONE;
        m_pServerSim->PostToSelf(NewRequest(sRequestGameReset(1)));
    }
    if (m_eStatus != E_CHALLENGE_STATUS_READY && m_eStatus != E_CHALLENGE_STATUS_FINISHED)
    {
        CountBrokenPins();
    }
}

void cChallengeBowling::OnTimeLimit()
{
    EndRound(m_uThrow, m_tNextThrowTime);
}

void cChallengeBowling::SetUpPin(uint32_t uIndex)
{
    sBowlingPin& rPin = m_asPins[uIndex];
    // The flag is raised even when the resident is gone or no order can be made, so the early
    // returns below still leave the pin marked as standing.
    rPin.m_bStanding = 1;
    if (rPin.m_iObjID == 0 || m_pWorldAccess->GetResident(rPin.m_iObjID) == nullptr)
    {
        return;
    }
    sOrderSetMatrix* pOrder = NewOrderOf<sOrderSetMatrix>(rPin.m_iObjID);
    if (pOrder == nullptr)
    {
        return;
    }
    // The changed mark goes on a copy, which leaves the stored start matrix as it was.
    lgMatrix mStart = rPin.m_mStart;
    mStart.SetChanged(true);
    PutPackedMatrix(pOrder->m_aMatrix, mStart);
    pOrder->m_uReset = 1;
    m_pServerSim->SendOrder(pOrder, 0);
}

void cChallengeBowling::Reset(bool bPartial)
{
    cChallenge::Reset(bPartial);
    m_tTimeCap = -1.0;
    m_tLastHitTime = -1.0;
    m_tNextThrowTime = k_NONE;
    // A partial reset keeps the throw number, since it only prepares the next throw of the same
    // game.
    if (!bPartial)
    {
        m_uThrow = 0;
    }
    // Decided before the loop because SetUpPin raises the flags: tested inside, the first pin set
    // up would make the others look already broken. With ten pins and seven broken, a partial
    // reset sets up three; with all ten broken, it sets up ten.
    const bool bAll = !bPartial || !IsAnyPinStanding();
    for (uint32_t u = m_asPins.GetSize(); u-- > 0;)
    {
        if (bAll || m_asPins[u].m_bStanding != 0)
        {
            SetUpPin(u);
        }
    }
}

bool cChallengeBowling::RemoveObject(uint32_t uID)
{
    const cResident* pResident = m_pWorldAccess->GetResident(uID);
    const bool bBreakable =
        pResident != nullptr && pResident->GetResidentType() == E_RESIDENT_BREAKABLE;
    // Only a breakable that still exists is looked up among the pins. Anything else, or a
    // breakable not in the list, goes on to the base class.
    return (bBreakable && RemoveListed(m_asPins, uID)) || cChallenge::RemoveObject(uID);
}

void cChallengeBowling::ComputeGameArea()
{
    cChallenge::ComputeGameArea();
    TakeStartMatrices(m_asPins);
}

bool cChallengeBowling::CheckValidity(lcStringAlloc& rError)
{
    // Both are needed for play: without an area the off-lane test is skipped, and without pins
    // IsAnyPinStanding is false from the start, which would end every slide at once.
    return CheckNeeds({{m_uGameAreaID != 0, "Missing game area"},
                       {m_asPins.GetSize() != 0, "Missing objects to break"}},
                      rError);
}

void cChallengeBowling::GetScoring(sChallengeScoring& rScoring)
{
    // The most one player can score, as a pin counts once per throw: three rounds with ten pins
    // give 30.
    rScoring.m_iCount = static_cast<int32_t>(GetRoundCount() * m_asPins.GetSize());
    for (int32_t& rValue : rScoring.m_aiValues)
    {
        rValue = 0;
    }
    rScoring.m_bShowScores = true;
    rScoring.m_eRankingKind = E_CHAMPION_TYPES::E_CHAMPION_TYPE_SCORE;
    rScoring.m_bBiggerIsBetter = true;
    rScoring.m_bCarResetsAllowed = true;
    rScoring.m_iResultType = 2;
}

uint32_t cChallengeBowling::GetHitObject(uint32_t& rOut, uint32_t uIndex)
{
    LC_ASSERT(uIndex < m_asPins.GetSize(), "_Index<m_CurrentSize");
    rOut = uIndex < m_asPins.GetSize() ? m_asPins[uIndex].m_iObjID : 0;
    return rOut;
}

bool cChallengeBowling::IsAhead(uint32_t eA, uint32_t eB)
{
    // The mask keeps the index within 0 to 7. Equal scores give true both ways round, so this is
    // not a strict ordering.
    return m_afPlayerScores[eA & 7] >= m_afPlayerScores[eB & 7];
}
