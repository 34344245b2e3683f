/*
 * Runs a lap race over an ordered list of checkpoints. The Set and Add methods collect the IDs,
 * chain them as track parts and mark the sequence as stale; the next Reset then rebuilds
 * m_auCheckpoints, so it has to come before Start. A contact goes through CarCheckpoint to
 * OnCheckpoint, which compares it with the checkpoint the player is due at, and ValidatePass moves
 * the player on, counts laps and reports the result. The shared state is m_auPlayerCheckpoint, the
 * index of the next checkpoint each player must pass; respawning and ranking read it too.
 */
#include "cchallengerace.h"

#include "cchallengemanager.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cplayermanager.h"
#include "cresidentcheckpoint.h"
#include "cserversim.h"
#include "cworldaccess.h"
#include "globalsbase.h"
#include "lcglobals.h"
#include "lcstring.h"

namespace
{
bool Contains(const lcArray<uint32_t>& rList, uint32_t uID)
{
    for (uint32_t u = 0; u < rList.GetSize(); ++u)
    {
        if (rList[u] == uID)
        {
            return true;
        }
    }
    return false;
}

void Remove(lcArray<uint32_t>& rList, uint32_t uID)
{
    // Walks from the back so that a removal does not shift entries still to be visited. It does
    // not stop at the first match, because on a circuit the start is also the finish: removing 7
    // from 7, 3, 5, 7 leaves 3, 5.
    for (uint32_t u = rList.GetSize(); u > 0; --u)
    {
        if (rList[u - 1] == uID)
        {
            rList.RemoveRange(u - 1, u);
        }
    }
}
} // namespace

struct cChallengeRaceCallbacks
{
    static bool CarCheckpoint(uint32_t uCar, uint32_t uCheckpoint, const sCollisionReport* pReport,
                              cCollisionDispatcher* pSelf)
    {
        cChallengeRace* p = static_cast<cChallengeRace*>(pSelf);
        const uint32_t ePlayer = p->m_pPlayerManager->GetPlayerFromCar(uCar);
        return p->OnCheckpoint(ePlayer, uCar, uCheckpoint, pReport);
    }
};

cChallengeRace::~cChallengeRace()
{
    m_auCheckpoints.FreeStorage();
    m_auCheckpointsBeforeStart.FreeStorage();
    m_auCheckpointsAfterStart.FreeStorage();
}

void cChallengeRace::Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
                          cPlayerManager* pPlayerManager, cClientSim* pClientSim)
{
    cChallenge::Init(pWorldAccess, pEngines, pServerSim, pPlayerManager, pClientSim);
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        m_auPlayerCheckpoint[u] = 0;
        m_auLaps[u] = 0;
        m_auLastWrongCheckpoint[u] = 0;
    }
    m_uLapsToDo = 0;
    // The lists are emptied and the sequence is marked as not built, so the first Reset after the
    // level's checkpoints are in builds it.
    m_auCheckpoints.RemoveAll();
    m_auCheckpointsBeforeStart.RemoveAll();
    m_auCheckpointsAfterStart.RemoveAll();
    m_uStart = 0;
    m_uFinish = 0;
    m_bSequenceBuilt = false;
    m_aCallbacks[E_RESIDENT_CAR][E_RESIDENT_CHECKPOINT] = {&cChallengeRaceCallbacks::CarCheckpoint,
                                                           false};
    m_aCallbacks[E_RESIDENT_CHECKPOINT][E_RESIDENT_CAR] = {&cChallengeRaceCallbacks::CarCheckpoint,
                                                           true};
}

void cChallengeRace::Close()
{
    m_auCheckpoints.FreeStorage();
    m_auCheckpointsBeforeStart.FreeStorage();
    m_auCheckpointsAfterStart.FreeStorage();
    cChallenge::Close();
}

// A level lists its track in chain order from any point: the parts found before the start come
// after those found behind it.
void cChallengeRace::BuildSequence()
{
    if (m_uStart == 0 || m_uFinish == 0)
    {
        // A race under construction in the editor has none yet; CheckValidity tells the author.
        LC_TRACE("start or finish checkpoint is missing");
    }
    // With C and D listed before the start S, then A and B, and S also the finish, the sequence is
    // S, A, B, C, D, S. Both ends are always added, 0 standing for a missing one, so a built
    // sequence has at least two entries.
    m_auCheckpoints.RemoveAll();
    m_auCheckpoints.Add(m_uStart);
    for (uint32_t u = 0; u < m_auCheckpointsAfterStart.GetSize(); ++u)
    {
        m_auCheckpoints.Add(m_auCheckpointsAfterStart[u]);
    }
    for (uint32_t u = 0; u < m_auCheckpointsBeforeStart.GetSize(); ++u)
    {
        m_auCheckpoints.Add(m_auCheckpointsBeforeStart[u]);
    }
    m_auCheckpoints.Add(m_uFinish);
    m_bSequenceBuilt = true;
}

void cChallengeRace::Reset(bool bPartial)
{
    if (!m_bSequenceBuilt)
    {
        BuildSequence();
    }
    cChallenge::Reset(bPartial);
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        m_auPlayerCheckpoint[u] = 0;
        m_auLaps[u] = 0;
        m_auLastWrongCheckpoint[u] = 0;
    }
    const float fWinning =
        m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_fWinningParam;
    // The fraction is dropped, so 3.7 gives 3 laps, and a negative value becomes 0 because it
    // can't be converted to unsigned. With 0 laps no player finishes: ValidatePass raises the lap
    // count before comparing.
    m_uLapsToDo = fWinning > 0.0f ? static_cast<uint32_t>(fWinning) : 0;
}

// Relies on a Reset before it, which puts the player's index at 0; adding 1 makes the first
// checkpoint behind the start the next one due. The time kept here is the base for the first lap
// time.
void cChallengeRace::Start(uint32_t ePlayer)
{
    m_eStatus = E_CHALLENGE_STATUS_STARTED;
    if (ePlayer < k_MAX_PLAYERS)
    {
        m_atLapStart[ePlayer] = GetGameTime();
        m_auPlayerCheckpoint[ePlayer] += 1; // the start counts as passed
    }
}

bool cChallengeRace::RemoveObject(uint32_t uID)
{
    const bool bRace = uID == m_uStart || uID == m_uFinish ||
                       Contains(m_auCheckpointsBeforeStart, uID) ||
                       Contains(m_auCheckpointsAfterStart, uID);
    if (!bRace)
    {
        return cChallenge::RemoveObject(uID);
    }
    Remove(m_auCheckpointsBeforeStart, uID);
    Remove(m_auCheckpointsAfterStart, uID);
    // Also taken out of the built sequence, so the ID is gone from it at once and not only after
    // the next Reset. DestroyChallengeResident then handles the chain, the resident and its ID.
    Remove(m_auCheckpoints, uID);
    m_uStart = m_uStart == uID ? 0 : m_uStart;
    m_uFinish = m_uFinish == uID ? 0 : m_uFinish;
    m_bSequenceBuilt = false;
    DestroyChallengeResident(uID);
    return true;
}

bool cChallengeRace::CheckValidity(lcStringAlloc& rError)
{
    return CheckNeeds({{m_uStart != 0, "Missing start checkpoint"},
                       {m_uFinish != 0, "Missing finish checkpoint"}},
                      rError);
}

void cChallengeRace::GetRespawnPoint(uint32_t ePlayer, uint32_t& rResident)
{
    rResident = 0;
    const uint32_t uSize = m_auCheckpoints.GetSize();
    LC_ASSERT(uSize > 0, "m_auCheckpoints.size() > 0");
    // The mask keeps the index inside the table even for an invalid player, who is turned away
    // only by the test below.
    const uint32_t uNext = m_auPlayerCheckpoint[ePlayer & 7];
    LC_ASSERT(uSize > uNext, "m_auCheckpoints.size() > m_auPlayerCheckpoint[ePlayer]");
    if (uSize == 0 || ePlayer >= k_MAX_PLAYERS || uNext >= uSize)
    {
        return;
    }
    // Gives the last checkpoint passed, one before the next due: an index of 3 gives entry 2. At 0
    // nothing has been passed yet and the start is used. The result stays 0 if no point can be
    // found.
    rResident = m_auCheckpoints[uNext == 0 ? 0 : uNext - 1];
}

void cChallengeRace::GetScoring(sChallengeScoring& rScoring)
{
    rScoring.m_iCount = static_cast<int32_t>(m_uLapsToDo);
    for (int32_t& rValue : rScoring.m_aiValues)
    {
        rValue = 0;
    }
    rScoring.m_bShowScores = true;
    rScoring.m_eRankingKind = E_CHAMPION_TYPES::E_CHAMPION_TYPE_TIME;
    rScoring.m_bBiggerIsBetter = false;
    rScoring.m_bCarResetsAllowed = true;
    rScoring.m_iResultType = 1;
}

// Compares laps, then the next checkpoint due. Players level in both are compared by score if they
// have done all laps, the lower time being ahead, and otherwise by their advancement. Equal
// players are each ahead of the other, so this is no strict order for a sort that needs one.
bool cChallengeRace::IsAhead(uint32_t eA, uint32_t eB)
{
    eA &= 7;
    eB &= 7;
    if (m_auLaps[eA] != m_auLaps[eB])
    {
        return m_auLaps[eA] > m_auLaps[eB];
    }
    if (m_auPlayerCheckpoint[eA] != m_auPlayerCheckpoint[eB])
    {
        return m_auPlayerCheckpoint[eA] > m_auPlayerCheckpoint[eB];
    }
    if (m_auLaps[eA] >= m_uLapsToDo)
    {
        return m_afPlayerScores[eA] <= m_afPlayerScores[eB];
    }
    return m_pClientSim->GetPlayerAdvancement(eA) >= m_pClientSim->GetPlayerAdvancement(eB);
}

void cChallengeRace::SetStart(uint32_t uPrevious, uint32_t uID)
{
    LC_ASSERT(m_uStart == 0, "!m_uStart.Exist()");
    m_uStart = uID;
    AddTrackPart(uPrevious, uID);
    m_bSequenceBuilt = false;
}

// Makes a circuit: the same ID stands at both ends of the sequence, which is how ValidatePass
// recognises one. The part itself is chained only once.
void cChallengeRace::SetStartFinish(uint32_t uPrevious, uint32_t uID)
{
    LC_ASSERT(m_uStart == 0, "!m_uStart.Exist()");
    LC_ASSERT(m_uFinish == 0, "!m_uFinish.Exist()");
    m_uStart = uID;
    m_uFinish = uID;
    AddTrackPart(uPrevious, uID);
    m_bSequenceBuilt = false;
}

void cChallengeRace::SetFinish(uint32_t uPrevious, uint32_t uID)
{
    LC_ASSERT(m_uFinish == 0, "!m_uFinish.Exist()");
    m_uFinish = uID;
    AddTrackPart(uPrevious, uID);
    m_bSequenceBuilt = false;
}

// The list is chosen by whether the start is known at this moment, so the order of the calls
// decides the checkpoint's place in the lap.
void cChallengeRace::AddCheckpoint(uint32_t uPrevious, uint32_t uID)
{
    (m_uStart != 0 ? m_auCheckpointsAfterStart : m_auCheckpointsBeforeStart).Add(uID);
    AddTrackPart(uPrevious, uID);
    m_bSequenceBuilt = false;
}

bool cChallengeRace::OnCheckpoint(uint32_t ePlayer, uint32_t uCar, uint32_t uCheckpoint,
                                  const sCollisionReport* pReport)
{
    const int32_t iState = GetPlayerState(ePlayer);
    if (iState != E_PLAYER_STATE_WAITING && iState != E_PLAYER_STATE_PLAYING)
    {
        return false; // also a car of no player
    }
    const uint32_t c = m_auPlayerCheckpoint[ePlayer];
    if (c >= m_auCheckpoints.GetSize())
    {
        return false;
    }
    if (m_auCheckpoints[c] != uCheckpoint)
    {
        uint32_t uLastPassed = 0;
        GetRespawnPoint(ePlayer, uLastPassed);
        // The checkpoint just passed is no mistake, since the car may still be touching it. A
        // wrong one is reported once and then ignored until a different wrong one is touched or
        // the race is reset.
        if (uCheckpoint == uLastPassed || uCheckpoint == m_auLastWrongCheckpoint[ePlayer])
        {
            return false;
        }
        SendValidation(ePlayer, E_CHALLENGE_VALIDATION_WRONG_CHECKPOINT,
                       static_cast<float>(uCheckpoint), 0.0f, true);
        m_auLastWrongCheckpoint[ePlayer] = uCheckpoint;
        return false;
    }
    const cResidentCheckpoint* pCheckpoint =
        dynamic_cast<const cResidentCheckpoint*>(m_pWorldAccess->GetResident(uCheckpoint));
    // The right checkpoint counts only when the car's body box meets the validation box; touching
    // another part of it changes nothing.
    if (pCheckpoint == nullptr ||
        !IsBetween(pReport, pCheckpoint->GetValidationBoxID(), GetCarBodyBox(uCar)))
    {
        return false;
    }
    ValidatePass(ePlayer, uCheckpoint);
    return true;
}

// Expects the player's index to be inside the sequence, as OnCheckpoint has checked. Index, laps
// and score are all updated before the position, because IsAhead compares them.
void cChallengeRace::ValidatePass(uint32_t ePlayer, uint32_t uCheckpoint)
{
    const double t = GetGameTime();
    const uint32_t c = m_auPlayerCheckpoint[ePlayer];
    const uint32_t n = m_auCheckpoints.GetSize();
    const bool bLapEnd = c == n - 1;
    bool bFinished = false;
    double tLap = 0.0;
    if (bLapEnd)
    {
        tLap = t - m_atLapStart[ePlayer];
        m_atLapStart[ePlayer] = t;
        m_auLaps[ePlayer] += 1;
        bFinished = m_auLaps[ePlayer] == m_uLapsToDo;
        if (bFinished)
        {
            StartRunning();
            // A player who is out fails the state test in OnCheckpoint, so later contacts no
            // longer count.
            m_pPlayerManager->SetPlayerState(ePlayer, E_PLAYER_STATE_OUT);
        }
        // On a circuit the finish just crossed is also the start, so entry 1 is due next. On an
        // open track the player has to pass the start again, entry 0.
        m_auPlayerCheckpoint[ePlayer] = m_auCheckpoints[0] == m_auCheckpoints[n - 1] ? 1 : 0;
    }
    else
    {
        m_auPlayerCheckpoint[ePlayer] = c + 1;
    }
    m_afPlayerScores[ePlayer] = static_cast<float>(t - GetManagerStartTime());
    UpdatePlayerPosition(ePlayer);
    const float fID = static_cast<float>(uCheckpoint);
    // The last argument is true for exactly one message of a pass, the final one: this one in
    // mid-lap, the lap message at the end of a lap, or the finish message at the end of the race.
    SendValidation(ePlayer, E_CHALLENGE_VALIDATION_RACE_CHECKPOINT, fID, 0.0f, !bLapEnd);
    if (bLapEnd)
    {
        SendValidation(ePlayer, E_CHALLENGE_VALIDATION_LAP, static_cast<float>(m_auLaps[ePlayer]),
                       static_cast<float>(tLap), !bFinished);
    }
    if (bFinished)
    {
        // The rank is read after UpdatePlayerPosition, so that it takes this pass into account.
        SendValidation(ePlayer, E_CHALLENGE_VALIDATION_FINISH,
                       static_cast<float>(GetPlayerRank(ePlayer)), m_afPlayerScores[ePlayer], true);
    }
}

// Answers whether OnCheckpoint would accept this contact, without moving the player or sending
// anything. Its conditions repeat those of OnCheckpoint, so a change to one must be made in the
// other.
bool cChallengeRace::IsExpectedPass(uint32_t ePlayer, uint32_t uCar, uint32_t uCheckpoint,
                                    const sCollisionReport* pReport) const
{
    const int32_t iState = GetPlayerState(ePlayer);
    if (iState != E_PLAYER_STATE_WAITING && iState != E_PLAYER_STATE_PLAYING)
    {
        return false;
    }
    const uint32_t c = m_auPlayerCheckpoint[ePlayer];
    if (c >= m_auCheckpoints.GetSize() || m_auCheckpoints[c] != uCheckpoint)
    {
        return false;
    }
    const cResidentCheckpoint* pCheckpoint =
        dynamic_cast<const cResidentCheckpoint*>(m_pWorldAccess->GetResident(uCheckpoint));
    return pCheckpoint != nullptr &&
           IsBetween(pReport, pCheckpoint->GetValidationBoxID(), GetCarBodyBox(uCar));
}
