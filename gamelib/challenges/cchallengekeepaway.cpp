/*
 * Throws objects from a launcher at intervals and scores each player by the time survived. While
 * the game is started or running, Update calls Throw, which picks a launchable at random, turns it
 * by its angles and sends it into the world. A touch arrives as OnValidationRequest, which ranks
 * that player behind those still in and takes them out. The game ends through OnTimeLimit, either
 * by the time cap or when nobody is left in play. The launcher and its launchables must be
 * registered before anything is thrown, and Reset clears the thrown objects.
 */
#include "cchallengekeepaway.h"

#include <cmath>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cplayermanager.h"
#include "cserversim.h"
#include "cworldaccess.h"
#include "globalsbase.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lcstring.h"
#include "lcstringfixed.h"
#include "screationorders.h"
#include "sorder.h"

namespace
{
// Pi divided by 180: launchable angles are stored in degrees, while std::sin and std::cos take
// radians.
constexpr float k_DEG_TO_RAD = 0.017453292f;
constexpr int32_t k_CONTACT_REPORT = 2;
constexpr int32_t k_ORIGIN_CHALLENGE = 5;

// Row-vector rotations about the x, y and z axes.
lgMatrix RotationX(float a)
{
    const float c = std::cos(a), s = std::sin(a);
    // Rows are the images of the axes, so a positive quarter turn here takes y to z. In the same
    // way RotationY takes z to x and RotationZ takes x to y.
    return lgMatrix(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
}
lgMatrix RotationY(float a)
{
    const float c = std::cos(a), s = std::sin(a);
    return lgMatrix(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
}
lgMatrix RotationZ(float a)
{
    const float c = std::cos(a), s = std::sin(a);
    return lgMatrix(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}
} // namespace

cChallengeKeepAway::~cChallengeKeepAway()
{
    m_auLaunched.FreeStorage();
    m_asLaunchables.FreeStorage();
}

void cChallengeKeepAway::Init(cWorldAccess* pWorldAccess, cEngines* pEngines,
                              cServerSim* pServerSim, cPlayerManager* pPlayerManager,
                              cClientSim* pClientSim)
{
    cChallenge::Init(pWorldAccess, pEngines, pServerSim, pPlayerManager, pClientSim);
    m_tLaunchInterval = 1.0;
    m_tLastLaunch = -1.0;
    // With a maximum of 0, Throw stops at its count test until SetLauncher supplies real values.
    m_uMaxLaunched = 0;
    m_uLauncherID = 0;
}

void cChallengeKeepAway::Close()
{
    m_asLaunchables.FreeStorage();
    m_auLaunched.FreeStorage();
    cChallenge::Close();
}

lgMatrix cChallengeKeepAway::LaunchMatrix(const lgMatrix& rLauncher, const P3d& rAngles)
{
    if (rAngles.x == 0.0f && rAngles.y == 0.0f && rAngles.z == 0.0f)
    {
        return rLauncher;
    }
    // With row vectors the leftmost factor acts first, and the launcher's matrix comes last, so
    // the turns happen in the launcher's own axes. Angles of (0, 90, 0) make the object's third
    // axis point along the launcher's first.
    return RotationZ(rAngles.z * k_DEG_TO_RAD) * RotationY(rAngles.y * k_DEG_TO_RAD) *
           RotationX(rAngles.x * k_DEG_TO_RAD) * rLauncher;
}

// Returns 0 on failure, which callers must test before using the id.
uint32_t cChallengeKeepAway::SendLaunchable(cChallenge& rChallenge, cClientSim* pClientSim,
                                            cServerSim* pServerSim, const char* pName,
                                            const sPhysicObjectDatas& rPhysic,
                                            const lgMatrix& rMatrix)
{
    const uint32_t uID = pClientSim->GetIdManager().GetID();
    sOrderPrimitiveCreate* pOrder = NewCreationOrder<sOrderPrimitiveCreate>();
    if (pOrder == nullptr)
    {
        // The id was taken before the order was known to exist, so it has to be given back here.
        pClientSim->GetIdManager().ReleaseID(uID);
        return 0;
    }
    lcStringFixed<126> sName;
    sName.AssignText(pName);
    // A copy is needed because rMatrix is const and the changed flag has to be set before Init
    // receives the matrix.
    lgMatrix mPlacement = rMatrix;
    mPlacement.SetChanged(true);
    pOrder->Init(uID, sName, mPlacement, rPhysic);
    pOrder->m_iZero = k_CONTACT_REPORT;
    pOrder->m_iZero2 = k_ORIGIN_CHALLENGE;
    pServerSim->SendOrder(pOrder, 0);
    rChallenge.AddOwnResident(uID);
    return uID;
}

void cChallengeKeepAway::Throw()
{
    const double tStart = GetManagerStartTime();
    LC_ASSERT(tStart >= 0.0, "tStartTime>=0.f");
    // The first call counts from the game's start, so the first object comes a full interval
    // later: start 10.0 and interval 2.0 mean no throw before 12.0.
    if (m_tLastLaunch < 0.0)
    {
        m_tLastLaunch = tStart;
    }
    const double tElapsed = GetGameTime() - m_tLastLaunch;
    const cResident* pLauncher =
        m_uLauncherID != 0 ? m_pWorldAccess->GetResident(m_uLauncherID) : nullptr;
    // A launcher without launchables throws nothing, and the random sequence is not drawn.
    if (tElapsed < m_tLaunchInterval || m_auLaunched.GetSize() >= m_uMaxLaunched ||
        m_asLaunchables.GetSize() == 0 || pLauncher == nullptr)
    {
        return;
    }
    // The cast to unsigned keeps the remainder a valid index whatever the sign of lcRand's result.
    const sLaunchable& rLaunchable =
        m_asLaunchables[static_cast<uint32_t>(lcRand()) % m_asLaunchables.GetSize()];
    const lgMatrix mLaunch = LaunchMatrix(pLauncher->GetMatrix(), rLaunchable.m_vAngles);
    const uint32_t uID =
        SendLaunchable(*this, m_pClientSim, m_pServerSim, "", rLaunchable.m_sPhysic, mLaunch);
    // Leaving without touching m_tLastLaunch lets the next update try the throw again.
    if (uID == 0)
    {
        return;
    }
    // A billboard is optional and refers to the object by uID, so its order follows the object's
    // creation. If that order cannot be made, the object still flies without it.
    if (rLaunchable.m_sAnim.m_sBillboard.m_sFileName.GetLength() > 0)
    {
        sOrderBillboardAttach* pBillboard = NewCreationOrder<sOrderBillboardAttach>();
        if (pBillboard != nullptr)
        {
            pBillboard->Init(uID, rLaunchable.m_sAnim.m_sBillboard);
            m_pServerSim->SendOrder(pBillboard, 0);
        }
    }
    m_auLaunched.Add(uID);
    // This amounts to the current game time, so lateness is not caught up: with an interval of
    // 1.0, a throw at 1.03 puts the next at 2.03 or later.
    m_tLastLaunch += tElapsed;
}

void cChallengeKeepAway::Update()
{
    cChallenge::Update();
    // The status is read after the base update, so a change made there takes effect in the same
    // call.
    if (m_eStatus == E_CHALLENGE_STATUS_STARTED || m_eStatus == E_CHALLENGE_STATUS_RUNNING)
    {
        Throw();
    }
}

void cChallengeKeepAway::Reset(bool bPartial)
{
    cChallenge::Reset(bPartial);
    // OnValidationRequest may have set the cap to -1, so every reset reads it afresh.
    m_tTimeCap = m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_fWinningParam;
    m_tLastLaunch = -1.0;
    for (uint32_t u = 0; u < m_auLaunched.GetSize(); ++u)
    {
        // The residents have to go before the list is emptied, as it holds their only record here.
        DestroyChallengeResident(m_auLaunched[u]);
    }
    m_auLaunched.RemoveAll();
}

bool cChallengeKeepAway::RemoveObject(uint32_t uID)
{
    if (uID != 0 && uID == m_uLauncherID)
    {
        DestroyChallengeResident(uID);
        m_uLauncherID = 0;
        // The launchables belong to the launcher and go with it, so that a later one does not
        // throw its predecessor's objects.
        m_asLaunchables.RemoveAll();
        return true;
    }
    return cChallenge::RemoveObject(uID);
}

bool cChallengeKeepAway::CheckValidity(lcStringAlloc& rError)
{
    // A launcher with no launchables passes this check; Throw copes with it by throwing nothing.
    return CheckNeeds(
        {{m_uLauncherID != 0, "Missing launcher"}, {m_uGameAreaID != 0, "Missing game area"}},
        rError);
}

void cChallengeKeepAway::OnValidationRequest(uint32_t ePlayer, int32_t iValidation)
{
    LC_ASSERT(iValidation == E_CHALLENGE_VALIDATION_FINISH,
              "_eValidation == E_CHALLENGE_VALIDATION_FINISH");
    // Only a player in state PLAYING can be put out, so a repeated touch after the change to OUT
    // has no effect.
    if (iValidation != E_CHALLENGE_VALIDATION_FINISH ||
        GetPlayerState(ePlayer) != E_PLAYER_STATE_PLAYING)
    {
        return;
    }
    const float t = static_cast<float>(GetGameTime() - GetManagerStartTime());
    // Those still in rank ahead of the one touched at the same moment.
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        const int32_t iState = GetPlayerState(u);
        if (iState == E_PLAYER_STATE_WAITING || iState == E_PLAYER_STATE_PLAYING)
        {
            // More time is better, so the margin ranks the touched player last among those in
            // play. At t = 30 that player has 30.0 and the others 30.001; with three in play, two
            // are ahead.
            m_afPlayerScores[u] = u == ePlayer ? t : t + 0.001f;
            UpdatePlayerPosition(u);
        }
    }
    // The rank must be read while the margin is still in the scores.
    const float fRank = static_cast<float>(GetPlayerRank(ePlayer));
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        const int32_t iState = GetPlayerState(u);
        if (u != ePlayer && (iState == E_PLAYER_STATE_WAITING || iState == E_PLAYER_STATE_PLAYING))
        {
            // Takes the margin off again once the rank is known. The touched player is still
            // PLAYING at this point, hence the test on u, and goes OUT only after this loop, so
            // both loops see the same players.
            m_afPlayerScores[u] -= 0.001f;
        }
    }
    m_pPlayerManager->SetPlayerState(ePlayer, E_PLAYER_STATE_OUT);
    SendValidation(ePlayer, E_CHALLENGE_VALIDATION_FINISH, fRank, t, true);
    // A game that has already finished must not be ended a second time below.
    if (m_eStatus == E_CHALLENGE_STATUS_FINISHED)
    {
        return;
    }
    if (IsAnyPlayerInPlay())
    {
        return;
    }
    // Switching the cap off keeps the time limit from ending the game again after this direct
    // call.
    m_tTimeCap = -1.0;
    OnTimeLimit();
}

// Reached both from the time cap and from OnValidationRequest when the last player is out; in the
// second case there are no survivors left to score.
void cChallengeKeepAway::OnTimeLimit()
{
    ScoreSurvivorsAndFinish();
}

void cChallengeKeepAway::GetScoring(sChallengeScoring& rScoring)
{
    rScoring.m_iCount = 0;
    for (int32_t& rValue : rScoring.m_aiValues)
    {
        rValue = 0;
    }
    uint32_t uObjects = m_uMaxLaunched;
    if (m_tTimeCap >= 0.0 && m_tLaunchInterval > 0.0)
    {
        const double dAllowed = m_tTimeCap / m_tLaunchInterval;
        // The number of objects that fit into the time, at most the launcher's maximum: a cap of
        // 60 and an interval of 2.5 give 24, or 10 if the maximum is 10. Comparing before the cast
        // keeps large quotients out of the conversion. Without a cap or a positive interval the
        // maximum stands.
        uObjects = dAllowed < m_uMaxLaunched ? static_cast<uint32_t>(dAllowed) : m_uMaxLaunched;
    }
    rScoring.m_aiValues[8] = static_cast<int32_t>(uObjects);
    rScoring.m_bShowScores = true;
    rScoring.m_eRankingKind = E_CHAMPION_TYPES::E_CHAMPION_TYPE_TIME;
    // The score is time survived, so larger wins, in step with IsAhead.
    rScoring.m_bBiggerIsBetter = true;
    rScoring.m_bCarResetsAllowed = false;
    rScoring.m_iResultType = 1;
}

uint32_t cChallengeKeepAway::GetHitObject(uint32_t& rOut, uint32_t uIndex)
{
    LC_ASSERT(uIndex < m_auLaunched.GetSize(), "index overbound");
    // An index past the list gives 0, the id that stands for no object.
    rOut = uIndex < m_auLaunched.GetSize() ? m_auLaunched[uIndex] : 0;
    return rOut;
}

bool cChallengeKeepAway::IsAhead(uint32_t eA, uint32_t eB)
{
    // 45.0 seconds is ahead of 30.0, and equal times are ahead of each other.
    return m_afPlayerScores[eA & 7] >= m_afPlayerScores[eB & 7];
}

void cChallengeKeepAway::SetLauncher(uint32_t uID, double tInterval, uint32_t uMaxLaunched)
{
    LC_ASSERT(m_uLauncherID == 0, "!m_uLauncherID.Exist()");
    // Returning here keeps the first launcher's interval and maximum intact along with its id.
    if (m_uLauncherID != 0)
    {
        return;
    }
    m_uLauncherID = uID;
    m_tLaunchInterval = tInterval;
    m_uMaxLaunched = uMaxLaunched;
}

void cChallengeKeepAway::AddLaunchable(const sLaunchable& rLaunchable)
{
    m_asLaunchables.Add(rLaunchable);
}
