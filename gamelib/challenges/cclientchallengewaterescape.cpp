/*
 * Raises the water in PostUpdate while someone is in the game and turns a car's height into its
 * score. LoadObjects packs four rise values into the water's creation order and ProcessOrder
 * unpacks them, so the water moves by the same numbers wherever the order arrives. A game start
 * order sets the height at which the rise ends, and start and player reset orders put the speed
 * back. PostUpdate then moves the water by applying a matrix order locally and speeds it up to a
 * limit set by the difficulty.
 */
#include "cclientchallengewaterescape.h"

#include <algorithm>
#include <cstring>

#include "cchallengewaterescape.h"
#include "cclientchallengeloader.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "globals.h"
#include "cresidentcar.h"
#include "ciniloaderdescriptors.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcstring.h"
#include "screationorders.h"
#include "sdescriptordatas.h"
#include "sorder.h"

namespace
{
constexpr float k_DIFFICULTY_EASY = 0.25f, k_DIFFICULTY_MEDIUM = 0.6f;
} // namespace

void cClientChallengeWaterEscape::Init(cWorldAccess* pWorldAccess, cEngines* pEngines,
                                       cClientSim* pClientSim)
{
    cClientChallenge::Init(pWorldAccess, pEngines, pClientSim);
    m_fStartSpeed = 0.0f;
    m_fMaxSpeed = 0.0f;
    m_fSpeed = 0.0f;
    m_fAcceleration = 0.0f;
    m_fRange = 1.0f;
    m_fTargetHeight = 0.0f;
    m_uWaterID = 0;
}

float cClientChallengeWaterEscape::GetWaterHeight() const
{
    const cResident* pWater = m_uWaterID != 0 ? m_pWorldAccess->GetResident(m_uWaterID) : nullptr;
    return pWater != nullptr ? pWater->GetMatrix().GetPosition().y : 0.0f;
}

void cClientChallengeWaterEscape::ProcessOrder(const sOrder* pOrder)
{
    cClientChallenge::ProcessOrder(pOrder);
    switch (pOrder->GetType())
    {
    case sOrderChallengeWaterCreate::k_TYPE:
        // The size is checked before the cast, so an order that is too short is ignored instead of
        // being read past its end.
        if (pOrder->GetSize() >= sizeof(sOrderChallengeWaterCreate))
        {
            const sOrderChallengeWaterCreate* pCreate =
                static_cast<const sOrderChallengeWaterCreate*>(pOrder);
            float afRise[4];
            // The four floats are start speed, maximum speed, acceleration and range; this
            // sequence must match afRise in LoadObjects. Copying with memcpy makes no demand on
            // the alignment of the field.
            std::memcpy(afRise, pCreate->m_aChallengeData, sizeof(afRise));
            m_uWaterID = pCreate->m_uID;
            m_fStartSpeed = afRise[0];
            m_fMaxSpeed = afRise[1];
            m_fAcceleration = afRise[2];
            m_fRange = afRise[3];
            m_fSpeed = m_fStartSpeed;
        }
        break;
    case sOrderGameStart::k_TYPE:
        if (pOrder->GetSize() >= sizeof(sOrderGameStart) &&
            static_cast<const sOrderGameStart*>(pOrder)->m_uStart != 0)
        {
            m_fSpeed = m_fStartSpeed;
            // Measured from the water's height at this moment: water at 50 with a range of 300
            // gets the target 350.
            m_fTargetHeight = GetWaterHeight() + m_fRange;
        }
        break;
    case sOrderPlayerReset::k_TYPE:
        // Only the speed goes back; the water's height and the target are kept.
        m_fSpeed = m_fStartSpeed;
        break;
    case sOrderDestroy::k_TYPE:
        if (pOrder->GetSize() >= sizeof(sOrderDestroy) &&
            static_cast<const sOrderDestroy*>(pOrder)->m_uResidentID == m_uWaterID)
        {
            m_uWaterID = 0;
        }
        break;
    default:
        break;
    }
}

void cClientChallengeWaterEscape::PostUpdate(bool bHold)
{
    cClientChallenge::PostUpdate(bHold);
    bool bPlayed = false;
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        const int32_t iState = GetPlayerState(e);
        // One player who is playing or out is enough to keep the water rising.
        bPlayed = bPlayed || iState == E_PLAYER_STATE_PLAYING || iState == E_PLAYER_STATE_OUT;
    }
    if (!bPlayed)
    {
        return;
    }
    const cResident* pWater = m_uWaterID != 0 ? m_pWorldAccess->GetResident(m_uWaterID) : nullptr;
    if (pWater == nullptr)
    {
        LC_ASSERT(false, "m_uWaterID.Exist()"); // nothing rises: the level has no water
        return;
    }
    const float y = pWater->GetMatrix().GetPosition().y;
    // The check comes before the step, so the last step may pass the target by up to dt *
    // m_fSpeed. Written as a negated greater-than, it also stops the rise when a value is not a
    // number.
    if (!(m_fTargetHeight > y))
    {
        return;
    }
    const float dt = static_cast<float>(m_pEngines->GetDataBank()->GetLoopDelaySim());
    sOrderSetMatrix* pOrder = NewOrderOf<sOrderSetMatrix>(m_uWaterID);
    if (pOrder != nullptr)
    {
        lgMatrix m = pWater->GetMatrix();
        P3d vPosition = m.GetPosition();
        // Uses the speed from before this update's acceleration: at speed 60 and dt 0.02 the water
        // rises by 1.2.
        vPosition.y = y + dt * m_fSpeed;
        m.SetPosition(vPosition);
        m.SetChanged(true);
        PutPackedMatrix(pOrder->m_aMatrix, m);
        pOrder->m_uReset = 0;
        ApplyLocal(pOrder, false);
    }
    const int32_t iDifficulty =
        m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_iDifficulty;
    const float f = iDifficulty == 1   ? k_DIFFICULTY_EASY
                    : iDifficulty == 2 ? k_DIFFICULTY_MEDIUM
                                       : 1.0f;
    // The maximum and the acceleration are both scaled. With maximum 100 and acceleration 10 on
    // difficulty 2, f is 0.6: the limit is 60 and the speed gains 6 per second. One step may
    // overshoot the limit; the next update sets the speed to exactly 60.
    if (m_fSpeed < m_fMaxSpeed * f)
    {
        m_fSpeed += m_fAcceleration * f * dt;
    }
    else
    {
        m_fSpeed = m_fMaxSpeed * f;
    }
}

uint32_t cClientChallengeWaterEscape::HeightScore(const P3d& rPosition) const
{
    const float s = m_pEngines->GetDataBank()->m_sWorldSettings.m_vStartPosition0.y;
    // The upper bound is kept at 0 or more because std::clamp needs a low bound not above the high
    // one. Start height 100 and range 500 give 250 for a car at 350.7, 0 at 50 and 500 at 900.
    const float h = std::clamp(rPosition.y - s, 0.0f, std::max(m_fRange, 0.0f));
    return static_cast<uint32_t>(h);
}

void cClientChallengeWaterEscape::LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas,
                                              uint32_t& rResidentID,
                                              cClientChallengeLoader& rLoader,
                                              uint32_t& ruLastTrackPart)
{
    lcStringAlloc sType;
    cIniLoader::ReadObjectType(rDescriptor, sType);
    cChallengeWaterEscape* pRules =
        dynamic_cast<cChallengeWaterEscape*>(rLoader.GetServerChallenge());
    // Under water escape rules a filling water is taken only while none is registered. With no
    // server challenge each one is created, and under other rules the base loader gets it.
    const bool bWanted = sType.EqualsNoCase(lcStringAlloc::FromLiteral("fillingwater")) &&
                         (rLoader.GetServerChallenge() == nullptr ||
                          (pRules != nullptr && pRules->GetWaterID() == 0));
    if (!bWanted)
    {
        cClientChallenge::LoadObjects(rDescriptor, rComDatas, rResidentID, rLoader,
                                      ruLastTrackPart);
        return;
    }
    const uint32_t uID = rLoader.NewResidentID();
    sRisingWaterDatas sDatas;
    cIniLoader::ReadRisingWater(&rDescriptor, sDatas);
    sDatas.m_sWater.m_bFourthFlag = false; // the water moves
    // The rising water is the plain water order followed by its four rise values.
    sOrderWaterCreate* pWater = NewCreationOrder<sOrderWaterCreate>();
    sOrderChallengeWaterCreate* pOrder = NewOrderOf<sOrderChallengeWaterCreate>();
    rResidentID = 0;
    if (pWater == nullptr || pOrder == nullptr)
    {
        FreeOrder(pWater);
        FreeOrder(pOrder);
        return;
    }
    pWater->Init(uID, rComDatas, sDatas.m_sWater);
    pOrder->m_uID = uID;
    std::memcpy(pOrder->m_aComDatas, pWater->m_aComDatas, sizeof(pOrder->m_aComDatas));
    std::memcpy(pOrder->m_aDatas, pWater->m_aDatas, sizeof(pOrder->m_aDatas));
    // pWater served only to let its Init fill the two blocks copied above; it is never sent, so it
    // is freed here.
    FreeOrder(pWater);
    const float afRise[4] = {sDatas.m_fStartSpeed, sDatas.m_fMaxSpeed, sDatas.m_fAcceleration,
                             sDatas.m_fRange};
    std::memcpy(pOrder->m_aChallengeData, afRise, sizeof(afRise));
    rLoader.SendOrder(pOrder);
    if (pRules != nullptr)
    {
        pRules->SetWater(uID, sDatas.m_fRange);
        pRules->AddOwnResident(uID);
        pRules->AddChallengeObject(uID, rComDatas.mPosition);
    }
    rResidentID = uID;
}

void cClientChallengeWaterEscape::FillPlayerLayout(uint32_t ePlayer, sRaceRecord& rRecord)
{
    // For a player who is not playing the record is left as it was, so a score already in it
    // stands.
    if (m_pClientSim->GetPlayerState(static_cast<int32_t>(ePlayer)) != E_PLAYER_STATE_PLAYING)
    {
        return;
    }
    const cResidentCar* pCar = GetPlayerCar(ePlayer);
    if (pCar == nullptr)
    {
        return;
    }
    rRecord.m_iScore = static_cast<int32_t>(HeightScore(pCar->GetMatrix().GetPosition()));
    rRecord.m_bTargetReached = true;
}
