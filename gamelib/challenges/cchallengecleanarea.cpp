/*
 * Scores objects and broken pieces as they leave the game area and ends the game when none is left
 * inside. Reset builds one record per primitive or breakable from the challenge objects, and these
 * records are what the scoring and the hit-object queries read. Each step, ProcessCollisions flags
 * what is newly outside, counts it for a team, then pays the counts to that team's playing
 * members. A flag stays set until the next Reset, so an object that rolls back in neither scores
 * again nor holds up the end.
 */
#include "cchallengecleanarea.h"

#include "cengineodecollision.h"
#include "cengines.h"
#include "cplayermanager.h"
#include "cresidentbreakable.h"
#include "cresidentprimitive.h"
#include "cworldaccess.h"
#include "globalsbase.h"
#include "lcglobals.h"
#include "lcstring.h"

// A breakable never holds more pieces than the record counts: it keeps at most this many.
static_assert(sCleanAreaBreakable::k_MAX_PIECES == cResidentBreakable::k_MAX_PIECES);

namespace
{
constexpr int32_t k_NO_TEAM = 8;

// True for zero pieces as well. The caller must keep uPieces within k_MAX_PIECES, the size of the
// flag array.
bool AllPiecesCleaned(const sCleanAreaBreakable& rRecord, uint32_t uPieces)
{
    for (uint32_t k = 0; k < uPieces; ++k)
    {
        if (rRecord.m_abPiecesCleaned[k] == 0)
        {
            return false;
        }
    }
    return true;
}
} // namespace

cChallengeCleanArea::~cChallengeCleanArea()
{
    m_asPrimitives.FreeStorage();
    m_asBreakables.FreeStorage();
}

void cChallengeCleanArea::FreeRecords()
{
    m_asBreakables.RemoveAll();
    m_asPrimitives.RemoveAll();
}

void cChallengeCleanArea::Init(cWorldAccess* pWorldAccess, cEngines* pEngines,
                               cServerSim* pServerSim, cPlayerManager* pPlayerManager,
                               cClientSim* pClientSim)
{
    cChallenge::Init(pWorldAccess, pEngines, pServerSim, pPlayerManager, pClientSim);
    FreeRecords();
    m_uNbObjectsToClean = 0;
}

void cChallengeCleanArea::Close()
{
    cChallenge::Close();
    FreeRecords();
}

void cChallengeCleanArea::Reset(bool bPartial)
{
    cChallenge::Reset(bPartial);
    // The lists are rebuilt from nothing, else every further Reset would add the same objects
    // again. This happens on partial resets too, so all cleaned flags are lost with them.
    FreeRecords();
    m_uNbObjectsToClean = 0;
    for (uint32_t u = m_asChallengeObjects.GetSize(); u-- > 0;)
    {
        const uint32_t uID = m_asChallengeObjects[u].m_uResidentID;
        const cResident* pResident = m_pWorldAccess->GetResident(uID);
        if (pResident == nullptr)
        {
            continue;
        }
        if (pResident->GetResidentType() == E_RESIDENT_PRIMITIVE)
        {
            sCleanAreaPrimitive sRecord;
            sRecord.m_uID = uID;
            m_asPrimitives.Add(sRecord);
            // The total counts units to score, not residents: 4 primitives and one breakable of 3
            // pieces give 7.
            m_uNbObjectsToClean += 1;
        }
        else if (pResident->GetResidentType() == E_RESIDENT_BREAKABLE)
        {
            uint32_t n = static_cast<const cResidentBreakable*>(pResident)->GetPieceCount();
            n = n < sCleanAreaBreakable::k_MAX_PIECES ? n : sCleanAreaBreakable::k_MAX_PIECES;
            // A breakable without pieces has nothing to score, so it gets no record and does not
            // appear among the hit objects.
            if (n == 0)
            {
                continue;
            }
            sCleanAreaBreakable sRecord;
            sRecord.m_uID = uID;
            sRecord.m_uPieces = n;
            m_asBreakables.Add(sRecord);
            m_uNbObjectsToClean += n;
        }
    }
}

int32_t cChallengeCleanArea::GetCreditedTeam(int32_t eOwner) const
{
    if (eOwner >= 0 && eOwner < k_NO_TEAM)
    {
        return eOwner;
    }
    float fBest = -3.4028235e38f;
    int32_t iTeam = k_NO_TEAM;
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        // With scores 3, 5 and 5 the third player's team is chosen, because an equal score
        // replaces the earlier one. Starting from the lowest float lets even a negative score win
        // when it is the only one.
        if (IsInGame(e) && m_afPlayerScores[e] >= fBest)
        {
            fBest = m_afPlayerScores[e];
            iTeam = GetTeam(e);
        }
    }
    return iTeam;
}

void cChallengeCleanArea::ProcessCollisions()
{
    if (m_eStatus == E_CHALLENGE_STATUS_READY)
    {
        return;
    }
    DispatchCollisions();
    if (m_eStatus == E_CHALLENGE_STATUS_READY)
    {
        return;
    }
    uint32_t auCounts[k_MAX_PLAYERS] = {};
    bool bAllCleaned = true;
    bool bCredited = false;
    // Counts are only gathered here and paid after both loops, so all unowned objects leaving in
    // one step are judged by the same scores. When no valid team results, the object stays cleaned
    // but nobody is paid.
    auto Credit = [&](int32_t eOwner)
    {
        const int32_t iTeam = GetCreditedTeam(eOwner);
        if (iTeam >= 0 && iTeam < k_NO_TEAM)
        {
            auCounts[iTeam] += 1;
            bCredited = true;
        }
    };
    for (uint32_t u = m_asPrimitives.GetSize(); u-- > 0;)
    {
        sCleanAreaPrimitive& rRecord = m_asPrimitives[u];
        const cResidentPrimitive* pPrimitive =
            dynamic_cast<const cResidentPrimitive*>(m_pWorldAccess->GetResident(rRecord.m_uID));
        // A primitive whose resident is gone is passed over like a cleaned one; it must not keep
        // the game open, as it can never leave the area.
        if (rRecord.m_bCleaned != 0 || pPrimitive == nullptr)
        {
            continue;
        }
        if (IsOutOfGameArea(pPrimitive->GetMatrix().GetPosition()))
        {
            rRecord.m_bCleaned = 1;
            Credit(pPrimitive->GetOwner());
        }
        else
        {
            bAllCleaned = false;
        }
    }
    for (uint32_t u = m_asBreakables.GetSize(); u-- > 0;)
    {
        sCleanAreaBreakable& rRecord = m_asBreakables[u];
        const cResidentBreakable* pBreakable =
            dynamic_cast<const cResidentBreakable*>(m_pWorldAccess->GetResident(rRecord.m_uID));
        if (pBreakable == nullptr)
        {
            continue;
        }
        // The count can differ from the one taken at Reset; the smaller keeps both the flags and
        // the piece queries in range.
        const uint32_t n = rRecord.m_uPieces < pBreakable->GetPieceCount()
                               ? rRecord.m_uPieces
                               : pBreakable->GetPieceCount();
        // Pushed out whole, it takes all its pieces out with it: no car goes after an object
        // that is already out, so left uncounted it would keep the game going for ever.
        const bool bWhole = pBreakable->GetState() != E_BREAKABLE_STATE_BROKEN;
        if (bWhole && !IsOutOfGameArea(pBreakable->GetMatrix().GetPosition()))
        {
            // An unbroken object inside blocks the end, unless its pieces were all flagged when it
            // was pushed out whole earlier and it has since come back.
            bAllCleaned = bAllCleaned && AllPiecesCleaned(rRecord, n); // not loose yet
            continue;
        }
        // An object pushed out whole passes through here once with every piece: 3 pieces give 3
        // credits, each to that piece's own owner, just as if they had left one by one.
        for (uint32_t k = n; k-- > 0;)
        {
            if (rRecord.m_abPiecesCleaned[k] != 0)
            {
                continue;
            }
            lgMatrix mPiece;
            if (!bWhole)
            {
                // Loose pieces move as separate bodies, so each position comes from the collision
                // engine; the breakable's own matrix serves only while it is whole.
                m_pEngines->GetCollision()->GetObjectMatrix(pBreakable->GetPieceBodyID(k), mPiece);
            }
            if (bWhole || IsOutOfGameArea(mPiece.GetPosition()))
            {
                rRecord.m_abPiecesCleaned[k] = 1;
                Credit(pBreakable->GetPieceOwner(k));
            }
            else
            {
                bAllCleaned = false;
            }
        }
    }
    if (bCredited)
    {
        for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
        {
            const int32_t iTeam = GetTeam(e);
            const int32_t iState = GetPlayerState(e);
            // Points go to each waiting or playing member in full and are not shared out: if a
            // team cleaned 3 units this step, two members get 3 each. Players who are out get
            // nothing.
            if (iTeam < 0 || iTeam >= k_NO_TEAM || auCounts[iTeam] == 0 ||
                (iState != E_PLAYER_STATE_WAITING && iState != E_PLAYER_STATE_PLAYING))
            {
                continue;
            }
            m_afPlayerScores[e] += static_cast<float>(auCounts[iTeam]);
            UpdatePlayerPosition(e);
            // The last argument turns false on the step that cleans the final unit.
            SendValidation(e, E_CHALLENGE_VALIDATION_POINT, static_cast<float>(GetPlayerRank(e)),
                           m_afPlayerScores[e], !bAllCleaned);
        }
    }
    // The flag starts true and only something still inside clears it, so a game with no records,
    // or whose residents have all gone, ends here as well.
    if (bAllCleaned)
    {
        OnTimeLimit();
    }
}

bool cChallengeCleanArea::RemoveObject(uint32_t uID)
{
    // Removal is expected only before play. The records are not updated: they keep the id until
    // the next Reset, and the scoring skips ids without a resident.
    LC_ASSERT(m_eStatus == E_CHALLENGE_STATUS_READY, "m_eStatus == E_CHALLENGE_STATUS_READY");
    return cChallenge::RemoveObject(uID);
}

bool cChallengeCleanArea::CheckValidity(lcStringAlloc& rError)
{
    // The challenge objects are tested rather than the records, which are empty until a Reset has
    // filled them.
    return CheckNeeds({{m_uGameAreaID != 0, "Missing game area"},
                       {m_asChallengeObjects.GetSize() != 0, "Missing physic objects to clean"}},
                      rError);
}

void cChallengeCleanArea::GetScoring(sChallengeScoring& rScoring)
{
    rScoring.m_iCount = static_cast<int32_t>(m_uNbObjectsToClean);
    for (int32_t& rValue : rScoring.m_aiValues)
    {
        rValue = 0;
    }
    rScoring.m_bShowScores = true;
    rScoring.m_eRankingKind = E_CHAMPION_TYPES::E_CHAMPION_TYPE_TIME;
    rScoring.m_bBiggerIsBetter = false;
    rScoring.m_bCarResetsAllowed = true;
    rScoring.m_iResultType = 2;
}

uint32_t cChallengeCleanArea::GetHitObjectsNumber()
{
    return m_asPrimitives.GetSize() + m_asBreakables.GetSize();
}

uint32_t cChallengeCleanArea::GetHitObject(uint32_t& rOut, uint32_t uIndex)
{
    const uint32_t uPrimitives = m_asPrimitives.GetSize();
    LC_ASSERT(uIndex < GetHitObjectsNumber(), "_Index<m_CurrentSize");
    // Primitives and breakables share one index range, primitives first: with 4 primitives, index
    // 5 is the second breakable. An index past the end gives 0.
    rOut = uIndex < uPrimitives                   ? m_asPrimitives[uIndex].m_uID
           : uIndex < GetHitObjectsNumber()       ? m_asBreakables[uIndex - uPrimitives].m_uID
                                                  : 0;
    return rOut;
}

uint32_t cChallengeCleanArea::GetGoal(uint32_t& rOut, uint32_t uIndex)
{
    // There is a single goal, the area itself, so the index plays no part.
    rOut = m_uGameAreaID;
    return rOut;
}

bool cChallengeCleanArea::GetHitObjectFlag(uint32_t uIndex, uint32_t uPiece)
{
    const uint32_t uPrimitives = m_asPrimitives.GetSize();
    if (uIndex < uPrimitives)
    {
        // The numbering is that of GetHitObject. A primitive has one flag, so uPiece is ignored
        // for it.
        return m_asPrimitives[uIndex].m_bCleaned != 0;
    }
    LC_ASSERT(uIndex < GetHitObjectsNumber(), "_Index<m_CurrentSize");
    if (uIndex >= GetHitObjectsNumber())
    {
        return false;
    }
    const sCleanAreaBreakable& rRecord = m_asBreakables[uIndex - uPrimitives];
    LC_ASSERT(uPiece < rRecord.m_uPieces, "_Index<m_CurrentSize");
    return uPiece < rRecord.m_uPieces && rRecord.m_abPiecesCleaned[uPiece] != 0;
}

bool cChallengeCleanArea::IsAhead(uint32_t eA, uint32_t eB)
{
    return m_afPlayerScores[eA & 7] >= m_afPlayerScores[eB & 7];
}
