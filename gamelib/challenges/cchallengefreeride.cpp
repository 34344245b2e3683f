/*
 * Counts each player's passes through a set of checkpoints and ends his ride at the finish. The
 * loader's calls fill the start, the finish and the checkpoint list; Reset then clears the marks
 * and credits the start as one pass. Contacts go through the callback to OnCheckpoint, which uses
 * MarkPassed to count a checkpoint once per player and compares the counter with the list size to
 * accept the finish. The counter and the time of the last pass together give the ranking.
 */
#include "cchallengefreeride.h"

#include "cplayermanager.h"
#include "globalsbase.h"
#include "lcglobals.h"
#include "lcstring.h"

struct cChallengeFreeRideCallbacks
{
    static bool CarCheckpoint(uint32_t uCar, uint32_t uCheckpoint, const sCollisionReport*,
                              cCollisionDispatcher* pSelf)
    {
        cChallengeFreeRide* p = static_cast<cChallengeFreeRide*>(pSelf);
        const uint32_t ePlayer = p->m_pPlayerManager->GetPlayerFromCar(uCar);
        const int32_t iState = p->GetPlayerState(ePlayer);
        // Players in other states, such as those already out, gain no passes. The contact returns
        // true in either case.
        if (iState == E_PLAYER_STATE_WAITING || iState == E_PLAYER_STATE_PLAYING)
        {
            p->OnCheckpoint(ePlayer, uCheckpoint);
        }
        return true;
    }
};

cChallengeFreeRide::~cChallengeFreeRide()
{
    // Close frees the list as well; this covers an object destroyed without it.
    m_asCheckPoints.FreeStorage();
}

void cChallengeFreeRide::Init(cWorldAccess* pWorldAccess, cEngines* pEngines,
                              cServerSim* pServerSim, cPlayerManager* pPlayerManager,
                              cClientSim* pClientSim)
{
    cChallenge::Init(pWorldAccess, pEngines, pServerSim, pPlayerManager, pClientSim);
    // Start and finish are zeroed here, so they must be registered after Init.
    m_uStart = 0;
    m_uFinish = 0;
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        m_auLastCheckpoint[u] = 0;
        m_auCounter[u] = 0;
    }
    m_aCallbacks[E_RESIDENT_CAR][E_RESIDENT_CHECKPOINT] = {
        &cChallengeFreeRideCallbacks::CarCheckpoint, false};
    m_aCallbacks[E_RESIDENT_CHECKPOINT][E_RESIDENT_CAR] = {
        &cChallengeFreeRideCallbacks::CarCheckpoint, true};
}

void cChallengeFreeRide::Close()
{
    m_asCheckPoints.FreeStorage();
    cChallenge::Close();
}

// Counters and marks have to be cleared together. With a mark left behind, MarkPassed would refuse
// that checkpoint and the counter could no longer reach the total the finish asks for.
void cChallengeFreeRide::ClearPasses()
{
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        m_auCounter[u] = 0;
    }
    for (uint32_t c = 0; c < m_asCheckPoints.GetSize(); ++c)
    {
        for (uint8_t& rPassed : m_asCheckPoints[c].m_abPassed)
        {
            rPassed = 0;
        }
    }
}

void cChallengeFreeRide::Reset(bool bPartial)
{
    cChallenge::Reset(bPartial);
    ClearPasses();
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        if (IsInGame(u))
        {
            m_auLastCheckpoint[u] = m_uStart;
            // ClearPasses has just set the counter to 0, so this makes it 1, the share of the
            // start in the total tested by OnCheckpoint.
            m_auCounter[u] += 1;
            SendValidation(u, E_CHALLENGE_VALIDATION_RACE_CHECKPOINT, static_cast<float>(m_uStart),
                           0.0f, false);
        }
    }
}

// The start is not in the list, so driving through it again ends in the false at the bottom and
// counts nothing.
bool cChallengeFreeRide::MarkPassed(uint32_t ePlayer, uint32_t uCheckpoint)
{
    for (uint32_t c = m_asCheckPoints.GetSize(); c > 0; --c)
    {
        sCheckPoint& rCheckPoint = m_asCheckPoints[c - 1];
        if (rCheckPoint.m_uID == uCheckpoint)
        {
            if (rCheckPoint.m_abPassed[ePlayer] != 0)
            {
                return false;
            }
            rCheckPoint.m_abPassed[ePlayer] = 1;
            return true;
        }
    }
    return false;
}

void cChallengeFreeRide::OnCheckpoint(uint32_t ePlayer, uint32_t uCheckpoint)
{
    // With 3 checkpoints the total is 4: the counter is 1 at the start and 4 after the third
    // checkpoint. The finish then raises it to 5, so a second pass through the finish no longer
    // matches.
    const uint32_t uAll = m_asCheckPoints.GetSize() + 1; // every checkpoint and the start
    const bool bFinish = uCheckpoint == m_uFinish;
    if (bFinish ? m_auCounter[ePlayer] != uAll : !MarkPassed(ePlayer, uCheckpoint))
    {
        return;
    }
    m_auCounter[ePlayer] += 1;
    m_auLastCheckpoint[ePlayer] = uCheckpoint;
    // The time is stored before the position is updated, because IsAhead compares it when the
    // counters are equal.
    m_afPlayerScores[ePlayer] = static_cast<float>(GetGameTime() - GetManagerStartTime());
    UpdatePlayerPosition(ePlayer);
    SendValidation(ePlayer, E_CHALLENGE_VALIDATION_RACE_CHECKPOINT, static_cast<float>(uCheckpoint),
                   0.0f, !bFinish);
    if (!bFinish)
    {
        return;
    }
    StartRunning();
    m_pPlayerManager->SetPlayerState(ePlayer, E_PLAYER_STATE_OUT);
    SendValidation(ePlayer, E_CHALLENGE_VALIDATION_FINISH,
                   static_cast<float>(GetPlayerRank(ePlayer)), m_afPlayerScores[ePlayer], true);
    if (m_eStatus == E_CHALLENGE_STATUS_FINISHED)
    {
        return;
    }
    // The game goes on while somebody is still waiting or playing; when nobody is, it ends here
    // without waiting for the limit.
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        const int32_t iState = GetPlayerState(u);
        if (iState == E_PLAYER_STATE_WAITING || iState == E_PLAYER_STATE_PLAYING)
        {
            return;
        }
    }
    OnTimeLimit();
}

bool cChallengeFreeRide::RemoveObject(uint32_t uID)
{
    // An ID of 0 marks an empty slot, so without this test a call with 0 would match a start or
    // finish that was not set.
    if (uID != 0 && uID == m_uFinish)
    {
        m_uFinish = 0;
        DestroyChallengeResident(uID);
        return true;
    }
    if (uID != 0 && uID == m_uStart)
    {
        m_uStart = 0;
        DestroyChallengeResident(uID);
        return true;
    }
    for (uint32_t c = 0; c < m_asCheckPoints.GetSize(); ++c)
    {
        if (m_asCheckPoints[c].m_uID == uID)
        {
            DestroyChallengeResident(uID);
            // The range is half open: c to c + 1 removes one entry.
            m_asCheckPoints.RemoveRange(c, c + 1);
            return true;
        }
    }
    return cChallenge::RemoveObject(uID);
}

bool cChallengeFreeRide::CheckValidity(lcStringAlloc& rError)
{
    return CheckNeeds({{m_uStart != 0, "Missing start checkpoint"},
                       {m_uFinish != 0, "Missing finish checkpoint"}},
                      rError);
}

void cChallengeFreeRide::GetRespawnPoint(uint32_t ePlayer, uint32_t& rResident)
{
    LC_ASSERT(m_asCheckPoints.GetSize() > 0, "m_asCheckPoints.size() > 0");
    // After Reset this is the start, until the first counted pass replaces it.
    rResident = m_auLastCheckpoint[ePlayer & 7];
}

void cChallengeFreeRide::GetScoring(sChallengeScoring& rScoring)
{
    const int32_t iCount = static_cast<int32_t>(m_asCheckPoints.GetSize());
    // The 2 stands for the start and the finish: 3 checkpoints give a count of 5, matching the
    // values 1, 1 and 3 set below.
    rScoring.m_iCount = iCount + 2;
    for (int32_t& rValue : rScoring.m_aiValues)
    {
        rValue = 0;
    }
    rScoring.m_aiValues[0] = 1;
    rScoring.m_aiValues[1] = 1;
    rScoring.m_aiValues[8] = iCount;
    rScoring.m_bShowScores = true;
    rScoring.m_eRankingKind = E_CHAMPION_TYPES::E_CHAMPION_TYPE_TIME;
    rScoring.m_bBiggerIsBetter = false;
    rScoring.m_bCarResetsAllowed = true;
    rScoring.m_iResultType = 1;
}

bool cChallengeFreeRide::IsAhead(uint32_t eA, uint32_t eB)
{
    eA &= 7;
    eB &= 7;
    if (m_auCounter[eA] == m_auCounter[eB])
    {
        // With equal counters the lower time leads: 30 s is ahead of 32 s. Equal times make both
        // players ahead of each other.
        return m_afPlayerScores[eB] >= m_afPlayerScores[eA];
    }
    return m_auCounter[eA] >= m_auCounter[eB];
}

void cChallengeFreeRide::SetStart(uint32_t uPrevious, uint32_t uID)
{
    LC_ASSERT(m_uStart == 0, "!m_uStart.Exist()");
    m_uStart = uID;
    AddTrackPart(uPrevious, uID);
}

void cChallengeFreeRide::SetFinish(uint32_t uPrevious, uint32_t uID)
{
    LC_ASSERT(m_uFinish == 0, "!m_uFinish.Exist()");
    m_uFinish = uID;
    AddTrackPart(uPrevious, uID);
}

void cChallengeFreeRide::AddCheckpoint(uint32_t uPrevious, uint32_t uID)
{
    // A new record has no pass marked for anyone, and the longer list raises the total needed at
    // the finish by one.
    sCheckPoint sRecord;
    sRecord.m_uID = uID;
    m_asCheckPoints.Add(sRecord);
    AddTrackPart(uPrevious, uID);
}
