/*
 * Drops objects from launchers at intervals while the cars drive to a finish area, and scores each
 * arrival by its time. The loader fills the launcher and launchable lists, where each launcher
 * owns one contiguous block of launchables; the dropped list refers to launchers by index, so
 * removing a launcher renumbers both. Each Update lets the launchers drop, then marks objects that
 * left play as free or destroys them, then looks for arrivals. Drop prefers to move a free object
 * of the same kind over creating one. The game ends here when the last player in play arrives, or
 * else by the time limit.
 */
#include "cchallengeslipperyslope.h"

#include <cstdio>

#include "cchallengekeepaway.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cplayermanager.h"
#include "cresidentdetect.h"
#include "cresidentobject.h"
#include "cserversim.h"
#include "cworldaccess.h"
#include "globalsbase.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lcstring.h"
#include "sorder.h"

namespace
{
// About the largest finite float, so a player who has not arrived ranks behind every real time in
// IsAhead.
constexpr float k_NOT_ARRIVED = 3.4028235e38f;
constexpr double k_FREE_LIFE = 3.0; // intervals a free object waits for reuse
} // namespace

cChallengeSlipperySlope::~cChallengeSlipperySlope()
{
    m_asLaunchers.FreeStorage();
    m_asLaunchables.FreeStorage();
    m_asDropped.FreeStorage();
}

void cChallengeSlipperySlope::Init(cWorldAccess* pWorldAccess, cEngines* pEngines,
                                   cServerSim* pServerSim, cPlayerManager* pPlayerManager,
                                   cClientSim* pClientSim)
{
    cChallenge::Init(pWorldAccess, pEngines, pServerSim, pPlayerManager, pClientSim);
    m_uFinishArea = 0;
}

void cChallengeSlipperySlope::Close()
{
    m_asLaunchers.FreeStorage();
    m_asLaunchables.FreeStorage();
    m_asDropped.FreeStorage();
    cChallenge::Close();
}

void cChallengeSlipperySlope::Reset(bool bPartial)
{
    cChallenge::Reset(bPartial);
    m_tTimeCap = m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_fWinningParam;
    for (uint32_t u = 0; u < m_asLaunchers.GetSize(); ++u)
    {
        // A negative time makes the next Drop count its interval from the start of the game.
        m_asLaunchers[u].m_tLastDrop = -1.0;
    }
    // The objects are destroyed before the list is emptied, because their ids are taken from it.
    for (uint32_t u = 0; u < m_asDropped.GetSize(); ++u)
    {
        DestroyChallengeResident(m_asDropped[u].m_uID);
    }
    m_asDropped.RemoveAll();
    for (float& rScore : m_afPlayerScores)
    {
        rScore = k_NOT_ARRIVED;
    }
}

void cChallengeSlipperySlope::Update()
{
    cChallenge::Update();
    // The status is tested after the base update, so a change made there already stops the drops
    // of this call.
    if (m_eStatus == E_CHALLENGE_STATUS_READY || m_eStatus == E_CHALLENGE_STATUS_FINISHED)
    {
        return;
    }
    for (uint32_t u = 0; u < m_asLaunchers.GetSize(); ++u)
    {
        Drop(u);
    }
    Recycle();
    CheckArrivals();
}

// Free objects awaiting reuse count as well, so they take up part of the launcher's maximum until
// Recycle removes them.
uint32_t cChallengeSlipperySlope::CountDropped(uint32_t uLauncher) const
{
    uint32_t uCount = 0;
    for (uint32_t u = 0; u < m_asDropped.GetSize(); ++u)
    {
        uCount += m_asDropped[u].m_uLauncher == uLauncher ? 1 : 0;
    }
    return uCount;
}

// Makes at most one drop per call, however much time has passed. The kind and the sideways offset
// are random, and the object is either a reused one or a new one.
void cChallengeSlipperySlope::Drop(uint32_t uLauncher)
{
    sLauncher& rLauncher = m_asLaunchers[uLauncher];
    const double tStart = GetManagerStartTime();
    LC_ASSERT(tStart >= 0.0, "tStartTime>=0.f");
    // The first drop thus comes one full interval after the start, not at once.
    if (rLauncher.m_tLastDrop < 0.0)
    {
        rLauncher.m_tLastDrop = tStart;
    }
    const double tElapsed = GetGameTime() - rLauncher.m_tLastDrop;
    const cResident* pLauncher = m_pWorldAccess->GetResident(rLauncher.m_uID);
    // A launcher without launchables drops nothing, and the random sequence is not drawn.
    if (tElapsed < rLauncher.m_tInterval || CountDropped(uLauncher) >= rLauncher.m_uMaxLaunched ||
        rLauncher.m_uLaunchables == 0 || pLauncher == nullptr)
    {
        return;
    }
    // Picks within the launcher's own block: with first index 4 and 3 launchables, k is 0 to 2 and
    // the entry is 4, 5 or 6.
    const uint32_t k = static_cast<uint32_t>(lcRand()) % rLauncher.m_uLaunchables;
    const sLaunchable& rLaunchable = m_asLaunchables[rLauncher.m_uFirstLaunchable + k];
    // The offset is centred on the launcher in steps of a hundredth of the range: with a range of
    // 10 it runs from -5 to 4.9.
    const float fOffset = static_cast<float>(lcRand() % 100) * rLauncher.m_fRange / 100.0f -
                          rLauncher.m_fRange * 0.5f;
    lgMatrix mDrop = pLauncher->GetMatrix();
    // Shifts along the launcher's own first axis, so the offset turns with the launcher. This uses
    // its matrix before LaunchMatrix applies the launchable's angles.
    mDrop.SetPosition(mDrop.GetPosition() + mDrop.GetRow(0) * fOffset);
    mDrop = cChallengeKeepAway::LaunchMatrix(mDrop, rLaunchable.m_vAngles);
    mDrop.SetChanged(true);
    char aName[16];
    // The object's name is its index in the launchable list. The search below compares it to find
    // an object of the same kind, so both creation and reuse depend on this format.
    std::snprintf(aName, sizeof(aName), "%u", rLauncher.m_uFirstLaunchable + k);
    const lcStringAlloc sName(aName);
    bool bReused = false;
    for (uint32_t u = 0; u < m_asDropped.GetSize() && !bReused; ++u)
    {
        sDropped& rDropped = m_asDropped[u];
        const cResident* pObject = m_pWorldAccess->GetResident(rDropped.m_uID);
        // Reuse needs an object of this launcher that is free, still exists and carries the same
        // name; a free object of another kind is left alone.
        if (rDropped.m_uLauncher != uLauncher || rDropped.m_tFreeSince < 0.0 ||
            pObject == nullptr || !pObject->GetName().EqualsNoCase(sName))
        {
            continue;
        }
        // Back in play at once, so another drop cannot take the same object and its waiting time
        // starts anew if it is found free again.
        rDropped.m_tFreeSince = -1.0;
        sOrderSetMatrix* pOrder = NewOrderOf<sOrderSetMatrix>(rDropped.m_uID);
        if (pOrder != nullptr)
        {
            PutPackedMatrix(pOrder->m_aMatrix, mDrop);
            pOrder->m_uReset = 1;
            m_pServerSim->SendOrder(pOrder, 0);
        }
        bReused = true;
    }
    if (!bReused)
    {
        sDropped sNew;
        sNew.m_uLauncher = uLauncher;
        sNew.m_uID = cChallengeKeepAway::SendLaunchable(*this, m_pClientSim, m_pServerSim, aName,
                                                        rLaunchable.m_sPhysic, mDrop);
        // Id 0 means no object throughout this class, so it is never recorded as a drop.
        if (sNew.m_uID != 0)
        {
            m_asDropped.Add(sNew);
        }
    }
    // This equals the current time, so lateness is not caught up: with an interval of 2, a last
    // drop at 10 and a call at 12.3, the next drop is due from 14.3.
    rLauncher.m_tLastDrop += tElapsed;
}

// Keeps the free mark of every dropped object up to date and destroys those free for too long. It
// walks backwards because RemoveRange shifts the entries behind the removed one, which have been
// handled by then.
void cChallengeSlipperySlope::Recycle()
{
    const double t = GetGameTime();
    for (uint32_t u = m_asDropped.GetSize(); u > 0; --u)
    {
        sDropped& rDropped = m_asDropped[u - 1];
        const cResidentObject* pObject =
            dynamic_cast<const cResidentObject*>(m_pWorldAccess->GetResident(rDropped.m_uID));
        // An object is free when it is gone, its physics are off or it lies outside the game area;
        // without a game area the last test is skipped.
        const bool bFree =
            pObject == nullptr || !pObject->IsPhysicEnabled() ||
            (m_uGameAreaID != 0 && IsOutOfGameArea(pObject->GetMatrix().GetPosition()));
        if (!bFree)
        {
            rDropped.m_tFreeSince = -1.0;
        }
        else if (rDropped.m_tFreeSince < 0.0)
        {
            rDropped.m_tFreeSince = t;
        }
        else if (t - rDropped.m_tFreeSince >=
                 k_FREE_LIFE * m_asLaunchers[rDropped.m_uLauncher].m_tInterval)
        {
            DestroyChallengeResident(rDropped.m_uID);
            m_asDropped.RemoveRange(u - 1, u);
        }
    }
}

void cChallengeSlipperySlope::CheckArrivals()
{
    const cResidentDetect* pArea =
        m_uFinishArea != 0
            ? dynamic_cast<const cResidentDetect*>(m_pWorldAccess->GetResident(m_uFinishArea))
            : nullptr;
    if (pArea == nullptr)
    {
        return;
    }
    bool bArrived = false;
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        const int32_t iState = GetPlayerState(u);
        const cResident* pCar =
            m_pWorldAccess->GetResident(m_pPlayerManager->GetPlayerData(u).m_uCarID);
        // Only the position of the car's matrix is tested against the area, not the extent of its
        // body.
        if ((iState != E_PLAYER_STATE_WAITING && iState != E_PLAYER_STATE_PLAYING) ||
            pCar == nullptr || !pArea->IsInside(pCar->GetMatrix().GetPosition()))
        {
            continue;
        }
        // The time goes in before the position update, so that the rank sent below already
        // reflects this arrival.
        m_afPlayerScores[u] = static_cast<float>(GetGameTime() - GetManagerStartTime());
        UpdatePlayerPosition(u);
        StartRunning();
        // Once OUT, the player fails the state test above, so his time cannot be overwritten by
        // later calls, and he no longer keeps the game going.
        m_pPlayerManager->SetPlayerState(u, E_PLAYER_STATE_OUT);
        SendValidation(u, E_CHALLENGE_VALIDATION_FINISH, static_cast<float>(GetPlayerRank(u)),
                       m_afPlayerScores[u], true);
        bArrived = true;
    }
    if (!bArrived || m_eStatus == E_CHALLENGE_STATUS_FINISHED)
    {
        return;
    }
    if (IsAnyPlayerInPlay())
    {
        return;
    }
    // GetScoring reads a negative cap as no time bound; the next Reset loads the parameter again.
    m_tTimeCap = -1.0;
    OnTimeLimit();
}

void cChallengeSlipperySlope::OnTimeLimit()
{
    ScoreSurvivorsAndFinish();
}

bool cChallengeSlipperySlope::RemoveObject(uint32_t uID)
{
    for (uint32_t u = 0; u < m_asLaunchers.GetSize(); ++u)
    {
        // The test for 0 keeps an empty id from matching a launcher registered without one.
        if (m_asLaunchers[u].m_uID == uID && uID != 0)
        {
            LC_ASSERT(CountDropped(u) == 0, "Why do launched object exists in editor mode ?");
            DestroyChallengeResident(uID);
            RemoveLauncherRecord(u);
            return true;
        }
    }
    if (uID != 0 && uID == m_uFinishArea)
    {
        DestroyChallengeResident(uID);
        m_uFinishArea = 0;
        return true;
    }
    return cChallenge::RemoveObject(uID);
}

// The record, its launchables and its list go; the records after it move down one place, so
// the later launchers' drops keep pointing at theirs.
void cChallengeSlipperySlope::RemoveLauncherRecord(uint32_t uLauncher)
{
    const sLauncher sGone = m_asLaunchers[uLauncher];
    if (sGone.m_uLaunchables > 0)
    {
        m_asLaunchables.RemoveRange(sGone.m_uFirstLaunchable,
                                    sGone.m_uFirstLaunchable + sGone.m_uLaunchables);
    }
    for (uint32_t u = uLauncher + 1; u < m_asLaunchers.GetSize(); ++u)
    {
        // If the removed launcher owned 3 launchables, a later block that began at 5 now begins at
        // 2.
        m_asLaunchers[u].m_uFirstLaunchable -= sGone.m_uLaunchables;
    }
    for (uint32_t u = m_asDropped.GetSize(); u > 0; --u)
    {
        sDropped& rDropped = m_asDropped[u - 1];
        if (rDropped.m_uLauncher == uLauncher)
        {
            m_asDropped.RemoveRange(u - 1, u);
        }
        else if (rDropped.m_uLauncher > uLauncher)
        {
            rDropped.m_uLauncher -= 1;
        }
    }
    m_asLaunchers.RemoveRange(uLauncher, uLauncher + 1);
}

bool cChallengeSlipperySlope::CheckValidity(lcStringAlloc& rError)
{
    rError.Truncate(0);
    const bool bLauncher = m_asLaunchers.GetSize() > 0;
    // Only the first missing item is reported, in the order launcher, game area, finish area.
    const char* pError = !bLauncher           ? "Missing launcher"
                         : m_uGameAreaID == 0 ? "Missing game area"
                         : m_uFinishArea == 0 ? "Missing finish area"
                                              : nullptr;
    if (pError != nullptr)
    {
        rError.AssignText(pError);
    }
    return pError == nullptr;
}

void cChallengeSlipperySlope::GetScoring(sChallengeScoring& rScoring)
{
    rScoring.m_iCount = 0;
    for (int32_t& rValue : rScoring.m_aiValues)
    {
        rValue = 0;
    }
    uint32_t uObjects = 0;
    for (uint32_t u = 0; u < m_asLaunchers.GetSize(); ++u)
    {
        const sLauncher& rLauncher = m_asLaunchers[u];
        uint32_t uAllowed = rLauncher.m_uMaxLaunched;
        if (m_tTimeCap >= 0.0 && rLauncher.m_tInterval > 0.0)
        {
            const double dDrops = m_tTimeCap / rLauncher.m_tInterval;
            // The count is the drops that fit in the time, up to the maximum: a cap of 60 and an
            // interval of 7 allow 8, or 5 if the maximum is 5. With a negative cap the maximum
            // alone counts.
            uAllowed = dDrops < uAllowed ? static_cast<uint32_t>(dDrops) : uAllowed;
        }
        uObjects += uAllowed;
    }
    rScoring.m_aiValues[8] = static_cast<int32_t>(uObjects);
    rScoring.m_bShowScores = true;
    rScoring.m_eRankingKind = E_CHAMPION_TYPES::E_CHAMPION_TYPE_TIME;
    rScoring.m_bBiggerIsBetter = false;
    rScoring.m_bCarResetsAllowed = true;
    rScoring.m_iResultType = 1;
}

uint32_t cChallengeSlipperySlope::GetHitObject(uint32_t& rOut, uint32_t uIndex)
{
    LC_ASSERT(uIndex < m_asDropped.GetSize(), "index overbound");
    rOut = 0;
    // Launcher by launcher, each one's drops in their order.
    uint32_t n = 0;
    for (uint32_t l = 0; l < m_asLaunchers.GetSize() && rOut == 0; ++l)
    {
        for (uint32_t u = 0; u < m_asDropped.GetSize() && rOut == 0; ++u)
        {
            // The list holds drops in order of creation, with launchers mixed. The counter moves
            // only on a match: if the entries belong to launchers 1, 0, 1, index 0 gives the
            // second entry.
            if (m_asDropped[u].m_uLauncher == l && n++ == uIndex)
            {
                rOut = m_asDropped[u].m_uID;
            }
        }
    }
    return rOut;
}

bool cChallengeSlipperySlope::IsAhead(uint32_t eA, uint32_t eB)
{
    // Equal scores make each player ahead of the other, including two who have not arrived.
    return m_afPlayerScores[eB & 7] >= m_afPlayerScores[eA & 7];
}

uint32_t cChallengeSlipperySlope::AddLauncher(uint32_t uID, double tInterval, float fRange,
                                              uint32_t uMaxLaunched)
{
    sLauncher sNew;
    sNew.m_uID = uID;
    sNew.m_tInterval = tInterval;
    sNew.m_fRange = fRange;
    sNew.m_uMaxLaunched = uMaxLaunched;
    // The block starts at the current end of the shared list, which is why launchables can be
    // added only to the newest launcher.
    sNew.m_uFirstLaunchable = m_asLaunchables.GetSize();
    m_asLaunchers.Add(sNew);
    AddOwnResident(uID);
    return m_asLaunchers.GetSize() - 1;
}

void cChallengeSlipperySlope::AddLaunchable(uint32_t uLauncher, const sLaunchable& rLaunchable)
{
    // Launchables come right after their launcher, so each launcher's lie together.
    if (uLauncher + 1 != m_asLaunchers.GetSize())
    {
        LC_ASSERT(false, "launchable of an earlier launcher");
        return;
    }
    m_asLaunchables.Add(rLaunchable);
    m_asLaunchers[uLauncher].m_uLaunchables += 1;
}

void cChallengeSlipperySlope::SetFinishArea(uint32_t uID)
{
    LC_ASSERT(m_uFinishArea == 0, "!m_uFinishArea.Exist()");
    // The first finish area registered stays; another takes effect only after RemoveObject has
    // cleared it.
    if (m_uFinishArea == 0)
    {
        m_uFinishArea = uID;
        AddOwnResident(uID);
    }
}
