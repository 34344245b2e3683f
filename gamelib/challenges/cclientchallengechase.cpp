/*
 * Sends out the level's indicator, then drives it, the chase clock and the running score from the
 * orders that arrive. LoadObjects only sends the creation order; ProcessOrder picks up the
 * indicator's ID when that order comes in, and it also sets the chased car, the clock and the
 * score base. PostUpdate and GetPlayerProgress work from this shared state. An ID of 0 means there
 * is no indicator or no chased car, and PostUpdate then places nothing.
 */
#include "cclientchallengechase.h"

#include <cstring>

#include "cchallengechase.h"
#include "cclientchallengeloader.h"
#include "cdatabank.h"
#include "cclientsim.h"
#include "cengines.h"
#include "cresidentcar.h"
#include "globals.h"
#include "ciniloaderdescriptors.h"
#include "ciniloaderlevel.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcstring.h"
#include "lgmatrix.h"
#include "screationorders.h"
#include "sdescriptordatas.h"
#include "sorder.h"

namespace
{
// LoadObjects writes this into m_iObjectRole and ProcessOrder compares against it; if the two
// differed, the indicator's ID would never be picked up.
constexpr int32_t k_ORIGIN_CHALLENGE = 5;
} // namespace

// Puts back the values of the field initialisers, so an object that is initialised again carries
// nothing over from an earlier chase.
void cClientChallengeChase::Init(cWorldAccess* pWorldAccess, cEngines* pEngines,
                                 cClientSim* pClientSim)
{
    cClientChallenge::Init(pWorldAccess, pEngines, pClientSim);
    m_uChasedIndicator = 0;
    m_uChasedCar = 0;
    m_uIndicatorMoved = 1;
    m_tChasedSince = -1.0;
    m_dProgressBase = -1.0;
}

// Takes objects of type Indicator and passes the rest to the base. With no server challenge an
// indicator is always taken; with one, it must be a chase that has no indicator yet, so a second
// one goes to the base.
void cClientChallengeChase::LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas,
                                        uint32_t& rResidentID, cClientChallengeLoader& rLoader,
                                        uint32_t& ruLastTrackPart)
{
    lcStringAlloc sType;
    cIniLoader::ReadObjectType(rDescriptor, sType);
    cChallenge* pServer = rLoader.GetServerChallenge();
    cChallengeChase* pChase = dynamic_cast<cChallengeChase*>(pServer);
    const bool bWanted =
        sType.EqualsNoCase(lcStringAlloc::FromLiteral("Indicator")) &&
        (pServer == nullptr || (pChase != nullptr && pChase->GetChasedIndicator() == 0));
    if (!bWanted)
    {
        cClientChallenge::LoadObjects(rDescriptor, rComDatas, rResidentID, rLoader,
                                      ruLastTrackPart);
        return;
    }
    const uint32_t uID = rLoader.NewResidentID();
    sDefaultObjectDatas sDatas;
    cIniLoader::ReadDefaultObject(rDescriptor, sDatas);
    LC_ASSERT(sDatas.szMeshFile.GetLength() > 0, "Indicator needs a mesh");
    sDatas.m_bDontCastShadowOnLightMap = true;
    // The indicator's creation is the default object's record with the challenge's origin.
    sOrderDefaultObjectCreate sDefault;
    sDefault.Init(uID, rComDatas, sDatas);
    sOrderChallengeObjectCreate* pOrder = NewCreationOrder<sOrderChallengeObjectCreate>();
    if (pOrder == nullptr)
    {
        rResidentID = 0;
        return;
    }
    pOrder->m_uID = uID;
    // sDefault is never sent; it only packs the data, and its two blocks are copied into the
    // challenge's order. The sizes are those of the destination, so the source blocks must not be
    // shorter.
    std::memcpy(pOrder->m_aComDatas, sDefault.m_aComDatas, sizeof(pOrder->m_aComDatas));
    std::memcpy(pOrder->m_aDatas, sDefault.m_aDatas, sizeof(pOrder->m_aDatas));
    pOrder->m_iObjectRole = k_ORIGIN_CHALLENGE;
    pOrder->m_uFlag = 0;
    rLoader.SendOrder(pOrder);
    if (pChase != nullptr)
    {
        pChase->SetChasedIndicator(uID);
        pChase->AddOwnResident(uID);
    }
    rResidentID = uID;
}

void cClientChallengeChase::ProcessOrder(const sOrder* pOrder)
{
    cClientChallenge::ProcessOrder(pOrder);
    if (pOrder == nullptr)
    {
        return;
    }
    switch (pOrder->GetType())
    {
    case sOrderChallengeObjectCreate::k_TYPE:
        if (const auto* pCreate = OrderAs<sOrderChallengeObjectCreate>(pOrder);
            pCreate != nullptr && pCreate->m_iObjectRole == k_ORIGIN_CHALLENGE)
        {
            m_uChasedIndicator = pCreate->m_uID;
        }
        break;
    // A start order with a nonzero m_uStart shows the indicator; one with 0 hides it again.
    case sOrderGameStart::k_TYPE:
        if (const auto* pStart = OrderAs<sOrderGameStart>(pOrder);
            pStart != nullptr && m_uChasedIndicator != 0)
        {
            sOrderVisible* pVisible = NewOrderOf<sOrderVisible>(m_uChasedIndicator);
            if (pVisible != nullptr)
            {
                pVisible->m_uVisible = pStart->m_uStart != 0 ? 1 : 0;
            }
            ApplyLocal(pVisible, false);
        }
        break;
    case sOrderValidation::k_TYPE:
        if (const auto* pValidation = OrderAs<sOrderValidation>(pOrder);
            pValidation != nullptr && pValidation->m_iKind == E_CHALLENGE_VALIDATION_COUNTDOWN &&
            pValidation->m_fValue == 0.0f &&
            m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_sScoring.m_bShowScores)
        {
            // The clock restarts when the countdown reaches 0, but only if scores are shown. The
            // base of -1 makes GetPlayerProgress take a fresh one from the record.
            m_tChasedSince = GetGameTime();
            m_dProgressBase = -1.0;
        }
        break;
    case sOrder109::k_TYPE:
        if (const auto* pChased = OrderAs<sOrder109>(pOrder); pChased != nullptr)
        {
            // Car, clock and base change together: resetting only one of the last two would mix
            // the previous turn's time or score into the new one.
            m_uChasedCar = pChased->m_uValue;
            m_tChasedSince = GetGameTime();
            m_uIndicatorMoved = 1;
            m_dProgressBase = -1.0;
        }
        break;
    case sOrderDestroy::k_TYPE:
        if (const auto* pDestroy = OrderAs<sOrderDestroy>(pOrder); pDestroy != nullptr)
        {
            // Once either ID is cleared PostUpdate returns early, so nothing is placed for a
            // resident that is gone.
            m_uChasedIndicator =
                pDestroy->m_uResidentID == m_uChasedIndicator ? 0 : m_uChasedIndicator;
            m_uChasedCar = pDestroy->m_uResidentID == m_uChasedCar ? 0 : m_uChasedCar;
        }
        break;
    default:
        break;
    }
}

void cClientChallengeChase::PostUpdate(bool bHold)
{
    cClientChallenge::PostUpdate(bHold);
    const cResident* pCar = m_uChasedCar != 0 ? m_pWorldAccess->GetResident(m_uChasedCar) : nullptr;
    if (pCar == nullptr || m_uChasedIndicator == 0)
    {
        return;
    }
    sOrderSetMatrix* pOrder = NewOrderOf<sOrderSetMatrix>(m_uChasedIndicator);
    if (pOrder != nullptr)
    {
        lgMatrix m;
        // Only the car's position is used, not its rotation, so the indicator does not tilt when
        // the car does.
        m.SetPosition(pCar->GetMatrix().GetPosition() + P3d(0.0f, k_INDICATOR_HEIGHT, 0.0f));
        m.SetChanged(true);
        PutPackedMatrix(pOrder->m_aMatrix, m);
        pOrder->m_uReset = m_uIndicatorMoved;
    }
    ApplyLocal(pOrder, false);
    m_uIndicatorMoved = 0;
}

// The score is recomputed from base and clock on each call, not added to, so the call rate does
// not matter. With base 12, a turn begun at 100.0 and a time of 103.7, tRun is 15.7 and the score
// 15; a winning parameter of 60 then gives 0.25.
void cClientChallengeChase::GetPlayerProgress(uint32_t ePlayer, sRaceRecord& rRecord, float& rOut)
{
    const int32_t iPlayer = static_cast<int32_t>(ePlayer);
    const uint32_t uCar = m_pClientSim->GetPlayerCarID(iPlayer);
    const bool bChased = uCar != 0 && uCar == m_uChasedCar;
    if (bChased && m_dProgressBase < 0.0)
    {
        m_dProgressBase = rRecord.m_iScore;
    }
    const sRaceParams& rRace = m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams;
    const double tRun = m_dProgressBase + (GetGameTime() - m_tChasedSince);
    const int32_t iState = m_pClientSim->GetPlayerState(iPlayer);
    // This case comes first, so a waiting player's score is 0 while scores are shown, even if he
    // is the chased one.
    if (iState == E_PLAYER_STATE_WAITING && rRace.m_sScoring.m_bShowScores)
    {
        rRecord.m_iScore = 0;
    }
    else if ((iState == E_PLAYER_STATE_WAITING || iState == E_PLAYER_STATE_PLAYING) && bChased)
    {
        rRecord.m_iScore = static_cast<int32_t>(tRun);
    }
    // A winning parameter of 0 or less gives no progress and keeps the division from running on 0.
    rOut = rRace.m_fWinningParam > 0.0f
               ? static_cast<float>(rRecord.m_iScore) / rRace.m_fWinningParam
               : 0.0f;
}

void cClientChallengeChase::FillPlayerLayout(uint32_t ePlayer, sRaceRecord& rRecord)
{
    constexpr uint32_t k_OTHERS = 0, k_VIEWER = 1, k_CHASED = 2; // kinds of the position lists
    constexpr uint32_t k_SLOTS = 9;
    for (uint32_t i = 0; i < k_MAX_PLAYERS; ++i)
    {
        const uint32_t uOwnKind = i == ePlayer ? k_VIEWER : k_OTHERS;
        // Lists are indexed by kind times 9 plus player: for player 2 as viewer that is 11, or 20
        // when chased. Both are emptied before the car checks, so a player without a car leaves no
        // old mark.
        rRecord.m_aavPositions[uOwnKind * k_SLOTS + i].RemoveAll();
        rRecord.m_aavPositions[k_CHASED * k_SLOTS + i].RemoveAll();
        const uint32_t uCar = m_pClientSim->GetPlayerCarID(static_cast<int32_t>(i));
        if (uCar == 0)
        {
            continue;
        }
        const cResidentCar* pCar = GetPlayerCar(i);
        LC_ASSERT(pCar != nullptr, "pCar");
        if (pCar == nullptr)
        {
            continue;
        }
        const uint32_t uKind = uCar == m_uChasedCar ? k_CHASED : uOwnKind;
        rRecord.m_aavPositions[uKind * k_SLOTS + i].Add(pCar->GetDisplayMatrix().GetPosition());
    }
}
