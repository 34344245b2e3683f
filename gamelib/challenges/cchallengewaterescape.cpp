/*
 * Decides each step which cars have left the game area or sunk too deep, and ranks the players as
 * they go out. Update lets the base work first, then CheckPlayers examines the running players;
 * for each one going out, RankPass refreshes the scores and exit times, the state changes, and
 * SendEnd reports the result. That order matters, because RankPass skips players who are no longer
 * running. When nobody is left running, OnTimeLimit closes the game.
 */
#include "cchallengewaterescape.h"

#include <algorithm>

#include "cdatabank.h"
#include "cengines.h"
#include "cplayermanager.h"
#include "cserversim.h"
#include "cworldaccess.h"
#include "globalsbase.h"
#include "lcglobals.h"
#include "lcstring.h"

void cChallengeWaterEscape::Init(cWorldAccess* pWorldAccess, cEngines* pEngines,
                                 cServerSim* pServerSim, cPlayerManager* pPlayerManager,
                                 cClientSim* pClientSim)
{
    cChallenge::Init(pWorldAccess, pEngines, pServerSim, pPlayerManager, pClientSim);
    m_uWaterID = 0;
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        m_abEscaped[u] = 0;
        m_atExitTimes[u] = 0.0;
    }
    m_fRange = 0.0f;
}

void cChallengeWaterEscape::SetWater(uint32_t uID, float fRange)
{
    // Only one water can be registered at a time; RemoveObject or Init must clear the id before
    // another is set.
    LC_ASSERT(m_uWaterID == 0, "!m_uWaterID.Exist()");
    m_uWaterID = uID;
    m_fRange = fRange;
}

float cChallengeWaterEscape::GetWaterHeight() const
{
    const cResident* pWater = m_uWaterID != 0 ? m_pWorldAccess->GetResident(m_uWaterID) : nullptr;
    return pWater != nullptr ? pWater->GetMatrix().GetPosition().y : 0.0f;
}

bool cChallengeWaterEscape::IsRunning(uint32_t ePlayer) const
{
    const int32_t iState = GetPlayerState(ePlayer);
    return iState == E_PLAYER_STATE_WAITING || iState == E_PLAYER_STATE_PLAYING;
}

void cChallengeWaterEscape::Update()
{
    cChallenge::Update();
    if (m_eStatus == E_CHALLENGE_STATUS_STARTED || m_eStatus == E_CHALLENGE_STATUS_RUNNING)
    {
        CheckPlayers();
    }
}

void cChallengeWaterEscape::CheckPlayers()
{
    const float w = GetWaterHeight();
    bool bSomeOut = false;
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        // A player who is not running, or whose car is not in the world, is skipped and stays in
        // his present state.
        const cResident* pCar =
            IsRunning(e) ? m_pWorldAccess->GetResident(m_pPlayerManager->GetPlayerData(e).m_uCarID)
                         : nullptr;
        if (pCar == nullptr)
        {
            continue;
        }
        const P3d p = pCar->GetMatrix().GetPosition();
        bool bOut = false;
        // Tested before the water, so a car that is both outside the area and below the surface
        // counts as escaped.
        if (m_uGameAreaID != 0 && IsOutOfGameArea(p))
        {
            m_abEscaped[e] = 1;
            StartRunning();
            bOut = true;
        }
        else if (w - k_DROWN_DEPTH >= p.y)
        {
            // With the surface at 10.0, a car at 9.0 or lower is out, while one at 9.5 plays on.
            bOut = true; // drowned
        }
        if (bOut)
        {
            // Must precede the state change, or this player would be left out of the scoring.
            // SendEnd comes last because it reads the score and time stored here.
            RankPass(e);
            m_pPlayerManager->SetPlayerState(e, E_PLAYER_STATE_OUT);
            SendEnd(e);
            bSomeOut = true;
        }
    }
    // The second scan is needed only if someone went out, and a finished challenge must not be
    // ended again.
    if (!bSomeOut || m_eStatus == E_CHALLENGE_STATUS_FINISHED)
    {
        return;
    }
    bool bAnyLeft = false;
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        bAnyLeft = bAnyLeft || IsRunning(e);
    }
    if (!bAnyLeft)
    {
        OnTimeLimit();
    }
}

// Scores every player in play by height; the player going out is put behind all the others
// still in play unless he escaped.
uint32_t cChallengeWaterEscape::RankPass(uint32_t ePlayer)
{
    // Height, start level and time are read once, so all the players of this pass are compared on
    // the same basis.
    const float w = GetWaterHeight();
    const float s = m_pEngines->GetDataBank()->m_sWorldSettings.m_vStartPosition0.y;
    const double t = GetGameTime() - GetManagerStartTime();
    const bool bEscaped = m_abEscaped[ePlayer] != 0;
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        if (!IsRunning(e))
        {
            continue;
        }
        // Rewritten at each pass for everyone still running, so the value stops changing once a
        // player is out.
        m_atExitTimes[e] = t;
        const cResident* pCar =
            m_pWorldAccess->GetResident(m_pPlayerManager->GetPlayerData(e).m_uCarID);
        const float y = pCar != nullptr ? pCar->GetMatrix().GetPosition().y : s;
        // A car under water is scored at the surface. With start 2, water 5 and car 9, the score
        // is 7; a range of 4 would cap it at 4. The inner max keeps the upper bound from falling
        // below the lower one, which std::clamp requires.
        float fScore = std::clamp(std::max(y, w) - s, 0.0f, std::max(m_fRange, 0.0f));
        if (m_abEscaped[e] != 0)
        {
            fScore = m_fRange;
        }
        if (!bEscaped && e != ePlayer)
        {
            // A drowned car scores the water's height, the lowest score possible in this pass, so
            // others may tie with it. The extra point puts them ahead: 3 against 3 is ranked as 3
            // against 4.
            fScore += 1.0f;
        }
        m_afPlayerScores[e] = fScore;
        UpdatePlayerPosition(e);
    }
    const uint32_t uRank = GetPlayerRank(ePlayer);
    if (!bEscaped)
    {
        for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
        {
            if (e != ePlayer && IsRunning(e))
            {
                // Takes the extra point back once the rank is read, so that it does not build up
                // with each player who drowns.
                m_afPlayerScores[e] -= 1.0f;
            }
        }
    }
    return uRank;
}

// Sends two messages, one with the score and one with rank and exit time, so both values must be
// stored beforehand.
void cChallengeWaterEscape::SendEnd(uint32_t ePlayer)
{
    SendValidation(ePlayer, E_CHALLENGE_VALIDATION_END, 0.0f, m_afPlayerScores[ePlayer], false);
    SendValidation(ePlayer, E_CHALLENGE_VALIDATION_FINISH,
                   static_cast<float>(GetPlayerRank(ePlayer)),
                   static_cast<float>(m_atExitTimes[ePlayer]), true);
}

void cChallengeWaterEscape::OnTimeLimit()
{
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        const int32_t iState = GetPlayerState(e);
        if (iState == E_PLAYER_STATE_WAITING || iState == E_PLAYER_STATE_PLAYING)
        {
            // The state changes before the messages, as in CheckPlayers.
            m_pPlayerManager->SetPlayerState(e, E_PLAYER_STATE_OUT);
            SendEnd(e);
        }
        else if (iState == E_PLAYER_STATE_OUT && m_atFinishTimes[e] >= 0.0)
        {
            // A player already out has his end sent again, unless his finish time is negative.
            SendEnd(e);
        }
    }
    m_eStatus = E_CHALLENGE_STATUS_FINISHED;
}

void cChallengeWaterEscape::Reset(bool bPartial)
{
    cChallenge::Reset(bPartial);
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        // Only the results of the run are cleared; the water's id and range come from the loader
        // and stay.
        m_abEscaped[u] = 0;
        m_atExitTimes[u] = 0.0;
    }
}

bool cChallengeWaterEscape::RemoveObject(uint32_t uID)
{
    if (uID != 0 && uID == m_uWaterID)
    {
        // From here GetWaterHeight gives 0 and CheckValidity reports the water as missing.
        m_uWaterID = 0;
    }
    return cChallenge::RemoveObject(uID); // leaves the challenge objects, destroyed
}

bool cChallengeWaterEscape::CheckValidity(lcStringAlloc& rError)
{
    return CheckNeeds(
        {{m_uGameAreaID != 0, "Missing game area"}, {m_uWaterID != 0, "Missing water"}}, rError);
}

void cChallengeWaterEscape::GetScoring(sChallengeScoring& rScoring)
{
    // The cast drops the fraction, so a range of 12.7 gives 12; a range of zero or less gives 0.
    rScoring.m_iCount = m_fRange > 0.0f ? static_cast<int32_t>(m_fRange) : 0;
    for (int32_t& rValue : rScoring.m_aiValues)
    {
        rValue = 0;
    }
    rScoring.m_bShowScores = true;
    rScoring.m_eRankingKind = E_CHAMPION_TYPES::E_CHAMPION_TYPE_TIME;
    rScoring.m_bBiggerIsBetter = false;
    rScoring.m_bCarResetsAllowed = false;
    rScoring.m_iResultType = 2;
}

bool cChallengeWaterEscape::IsAhead(uint32_t eA, uint32_t eB)
{
    eA &= 7;
    eB &= 7;
    // Two escaped players are compared by time, the earlier exit being ahead: 31.5 beats 40.0.
    // Otherwise the scores decide, and a tie counts as ahead.
    if (m_abEscaped[eA] != 0 && m_abEscaped[eB] != 0)
    {
        return m_atExitTimes[eB] >= m_atExitTimes[eA];
    }
    return m_afPlayerScores[eA] >= m_afPlayerScores[eB];
}
