// The client's bookkeeping of one race: the intro and readiness acknowledgements, the race
// start set-up every display starts from, and the per-step advancement, times, off-course
// state, minimap marks and opponent of every player. The order of the players and the end of
// the race are the server's; everything here is presentation. A divisor taken from level data
// that is 0 makes the value being computed 0, reported once per challenge load.
#include "cclientsim.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cachievementmanager.h"
#include "cclientchallenge.h"
#include "cclientchallengemanager.h"
#include "cclientroadanalyzer.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cnet.h"
#include "cnetactivity.h"
#include "cresidentbreakable.h"
#include "cresidentcandy.h"
#include "cengineodecollision.h"
#include "cresidentcar.h"
#include "cresidentcheckpoint.h"
#include "cresidentpickup.h"
#include "cresidentprimitive.h"
#include "crequestinbox.h"
#include "cworld.h"
#include "cworldaccess.h"
#include "cworldcontrollers.h"
#include "lcglobals.h"
#include "slevelinfo.h"
#include "sorder.h"
#include "srequestbase.h"
#include "screationorders.h"

namespace
{
constexpr int32_t k_STATE_RACING = 3;
constexpr int32_t k_STATE_FINISHED = 4;
constexpr int32_t k_STATE_LOST = 5;
// Stands for "no opponent": FindOpponent returns it when no other team has a car, and
// GetOpponentRecord must test for it before indexing the race records.
constexpr int32_t k_NONE = 9;
// Minimap lists of a race record: car q in list q, the record's own car in 9 + its player,
// objects by player from 27, neutral objects in 35.
constexpr uint32_t k_OWN_CAR_LIST = 9;
// Player q's objects go to list 27 + q, so players 0 to 7 fill lists 27 to 34 and the neutral list
// 35 follows directly. MarkObjects relies on this when it clears the whole range in one loop.
constexpr uint32_t k_PLAYER_OBJECT_LIST = 27;
constexpr uint32_t k_NEUTRAL_LIST = 35;
// Also serves as the answer "no mark at all": MarkObjects adds a position only when the chosen
// list number is below this value.
constexpr uint32_t k_POSITION_LISTS = sRaceRecord::k_POSITION_LISTS;

// Every value back to its start but the advancements; the lists keep their storage.
void ResetRaceRecord(sRaceRecord& r)
{
    // The advancements can stay as they are, because FillRaceRecord copies the whole array over
    // them in the styles that show them.
    for (int32_t& rValue : r.m_aiValues)
    {
        rValue = 0;
    }
    r.m_tTime = r.m_tSecondTime = 0.0;
    r.m_iScore = r.m_iLaps = r.m_iAttempts = r.m_iJumpScore = r.m_iOffCourse = 0;
    r.m_bTargetReached = r.m_bAllFinished = false;
    r.m_iFinalRank = 9;
    for (lcArray<P3d>& rList : r.m_aavPositions)
    {
        rList.RemoveAll();
    }
    for (int32_t& rValue : r.m_aiMoreValues)
    {
        rValue = 0;
    }
}

// A 32-bit field of a creation order at a fixed payload offset; false when the order is short.
bool ReadOrderWord(const sOrder* pOrder, uint32_t uOffset, int32_t& rValue)
{
    // The offset counts from the address of the order itself and is compared with GetSize(). An
    // order of 12 bytes can therefore give the word at offset 8 but not the one at 9.
    if (uOffset + 4 > pOrder->GetSize())
    {
        return false;
    }
    // Copied byte by byte because the offsets in use, such as 385 and 395, are not multiples of
    // four and a direct 32-bit read there would be misaligned.
    std::memcpy(&rValue, reinterpret_cast<const uint8_t*>(pOrder) + uOffset, 4);
    return true;
}

// Laps plus the fraction of the lap over the rounds; 0 rounds is a zero divisor.
float LapShare(int32_t iLaps, float fFraction, uint32_t uRounds, bool& rbZero)
{
    // The flag is set here and not cleared on success, so the caller has to start it at false;
    // ComputeAdvancement does.
    if (uRounds == 0)
    {
        rbZero = true;
        return 0.0f;
    }
    // One lap done and half of the next in a race of 3 rounds gives (1 + 0.5) / 3 = 0.5.
    return (static_cast<float>(iLaps) + fFraction) / static_cast<float>(uRounds);
}

// Divides in double, so 32-bit counts enter exactly. The result is not clamped: a score above the
// maximum gives more than 1, and a negative numerator gives a negative share.
float Ratio(double dNumerator, double dDenominator, bool& rbZero)
{
    // An infinite or NaN divisor is treated like 0, so that it cannot carry a NaN into the
    // advancement through the division.
    if (dDenominator == 0.0 || !std::isfinite(dDenominator))
    {
        rbZero = true;
        return 0.0f;
    }
    return static_cast<float>(dNumerator / dDenominator);
}

// The lap styles and the duel's runners: the state decides, then the laps.
float LapAdvancement(const cClientSim::sAdvancementInputs& r, bool bFilter, bool& rbZero)
{
    // A lost player stays where the last reading left him. The later branches would either
    // recompute the value or drop it to 0.
    if (r.m_iState == k_STATE_LOST)
    {
        return std::max(0.0f, r.m_fPrevious); // one lost before its first reading is at 0
    }
    if (r.m_iState == k_STATE_FINISHED)
    {
        const float fDone = LapShare(r.m_iLaps, 0.0f, r.m_uRounds, rbZero);
        // The last reading may be ahead of the whole laps: 2 laps of 3 give 0.67, but a previous
        // 0.95 is kept. The upper bound of 1 covers a lap count beyond the rounds.
        return std::min(1.0f, std::max(fDone, r.m_fPrevious));
    }
    if (r.m_iState != k_STATE_RACING)
    {
        return 0.0f;
    }
    // An unknown advancement (-1, no step seen before the race) takes the first reading.
    const bool bKnown = r.m_fPrevious >= 0.0f;
    // A car off the road has no reading worth taking, so the last one stands. An unknown one
    // becomes 0 rather than -1, because UpdateRaceRecords asserts that the lap styles are never
    // negative.
    if (bFilter && r.m_bOffRoad)
    {
        return bKnown ? r.m_fPrevious : 0.0f;
    }
    // A car on the grid behind the road's first node has not advanced yet: never below 0.
    const float fNew = std::max(0.0f, LapShare(r.m_iLaps, r.m_fLapFraction, r.m_uRounds, rbZero));
    // A jump of more than half a lap is the road graph wrapping, not the car.
    if (bFilter && bKnown && r.m_uRounds > 1 &&
        std::fabs(fNew - r.m_fPrevious) > 0.5f / static_cast<float>(r.m_uRounds))
    {
        // With 3 rounds the limit is 0.5 / 3 = 0.167. At lap 1, a fraction that flips from 0.02 to
        // 0.98 would move the value from 0.34 to 0.66, so 0.34 is kept and the next reading is
        // compared with it again. A race of one round is not filtered.
        return r.m_fPrevious;
    }
    return fNew;
}
} // namespace

// Works from the inputs alone and reads no race state; NextAdvancement gathers them. What each
// input has to hold depends on the style, so a new style needs a case here and the matching inputs
// there.
float cClientSim::ComputeAdvancement(int32_t eRaceStyle, const sAdvancementInputs& r,
                                     bool& rbZero)
{
    // Cleared first, so that on return the flag speaks of this call only.
    rbZero = false;
    switch (eRaceStyle)
    {
    case E_RACESTYLE_PROMENADE:
    case E_RACESTYLE_GOLF:
    case E_RACESTYLE_SLIPPERYSLOPE:
        // These styles have no measure of progress, so the -1 that SetupRace stores simply passes
        // through.
        return r.m_fPrevious;
    case E_RACESTYLE_RACE:
    case E_RACESTYLE_DOWNHILL:
    case E_RACESTYLE_WEAKESTLINK:
    case E_RACESTYLE_WATERESCAPE:
        return LapAdvancement(r, true, rbZero);
    case E_RACESTYLE_GETTHECANDIES:
    case E_RACESTYLE_CARBALL:
    case E_RACESTYLE_SNOOKER:
    case E_RACESTYLE_CLEANAREA:
    case E_RACESTYLE_BOWLING:
    case E_RACESTYLE_TREASUREHUNT:
    case E_RACESTYLE_SLALOM:
        return Ratio(r.m_iScore, r.m_uScoreMax, rbZero);
    case E_RACESTYLE_JUMP:
        // The product is formed in double so that it cannot wrap in 32 bits. With 3 attempts of at
        // most 100 points each, a jump total of 150 gives 150 / 300 = 0.5.
        return Ratio(r.m_iJumpScore, static_cast<double>(r.m_uAttempts) * r.m_uScoreMax, rbZero);
    case E_RACESTYLE_KEEPAWAY:
        return Ratio(r.m_tTime, r.m_fWinningParam, rbZero);
    case E_RACESTYLE_DEATHMATCH:
        // The share is the whole team's: two cars with a maximum of 10 and scores of 10 and 5 give
        // 15 / 20 = 0.75 for both players.
        return Ratio(r.m_iTeamScoreSum, static_cast<double>(r.m_uScoreMax) * r.m_uTeamCars,
                     rbZero);
    case E_RACESTYLE_FREERIDE:
        // Both sides are reduced by one so that a counter of 1 reads as 0 and a counter equal to
        // the count reads as 1. A count of 1 is a zero divisor.
        return Ratio(r.m_iCounter - 1, r.m_iCount - 1, rbZero);
    case E_RACESTYLE_CHASE:
        return r.m_fChallengeValue;
    case E_RACESTYLE_DUEL:
        // Here m_tTime is the time remaining, so the ratio is the part already used up: with a
        // winning time of 60 and 45 left, (60 - 45) / 60 = 0.25.
        if (r.m_iTeam != 0)
        {
            return Ratio(r.m_tWinningTime - r.m_tTime, r.m_tWinningTime, rbZero);
        }
        // Unfiltered: a duel's runner takes readings made off the road and jumps of more than half
        // a lap as they come.
        return LapAdvancement(r, false, rbZero);
    default:
        LC_ASSERT(false, "unmanaged racestyle");
        return r.m_fPrevious;
    }
}

// Levels rate the medals for a normal driver; an easy profile gets easier thresholds.
void cClientSim::ComputeMedalThresholds(int32_t eChampionType, bool bBiggerIsBetter,
                                        const float afLevel[3], int32_t iDifficulty,
                                        float afOut[3])
{
    float fFactor = 1.0f;
    // Ranks and score differences are not amounts that can be scaled by difficulty, so they keep
    // the factor of 1.
    if (eChampionType != E_CHAMPION_TYPES::E_CHAMPION_TYPE_POSITION &&
        eChampionType != E_CHAMPION_TYPES::E_CHAMPION_TYPE_SCOREDIFF)
    {
        fFactor = iDifficulty == 1 ? 0.5f : (iDifficulty == 2 ? 0.75f : 1.0f);
        if (!bBiggerIsBetter)
        {
            // Where smaller is better, an easier threshold is a larger one, hence the reciprocal:
            // difficulty 1 turns a time of 60 into 60 / 0.5 = 120.
            fFactor = 1.0f / fFactor;
        }
    }
    for (int i = 0; i < 3; ++i)
    {
        const float fValue = afLevel[i] * fFactor;
        // Times keep their fraction, while the other kinds are cut to whole numbers: a score
        // threshold of 25 at difficulty 2 becomes 18.75 and then 18.
        afOut[i] = eChampionType == E_CHAMPION_TYPES::E_CHAMPION_TYPE_TIME
                       ? fValue
                       : static_cast<float>(static_cast<int32_t>(fValue));
    }
}

// Posts one acknowledgement for each local player, not one per machine. Unused local slots are
// skipped, and without an inbox nothing is sent.
void cClientSim::PostCountdownAck(int32_t iStep)
{
    for (int32_t ePlayer : m_aeLocalPlayers)
    {
        if (ePlayer == k_PLAYER_NONE || m_pRequestInbox == nullptr)
        {
            continue;
        }
        sRequestCountDownAck sAck(ePlayer, iStep);
        sAck.m_ePlayer = E_PLAYERS::E_PLAYER_SERVER;
        m_pRequestInbox->PostRequest(NewRequest(sAck), true);
    }
}

// In solo the acknowledgement waits for the end of the intro, through EndChallengeIntro; in a
// network game it goes out at once, since the other players are not held up by this client's
// intro. SetupRace has to come first because it puts the race data and the displays back to their
// start.
void cClientSim::StartChallengeIntro()
{
    SetupRace();
    m_tChallengeIntroStartTime = m_pEngines->GetTime();
    const bool bSolo = m_pEngines->nGetNetStatus() == E_NET_STATUS_SOLO;
    if (bSolo)
    {
        m_bChallengeIntro = true;
    }
    for (int32_t ePlayer : m_aeLocalPlayers)
    {
        if (ePlayer == k_PLAYER_NONE)
        {
            continue;
        }
        if (!bSolo)
        {
            LC_TRACE("cClientSim : k_COUNTDOWN_STEP_WAITING_FOR_PLAYERS");
            // Only the network path sets the step here. UpdateIntroAndReadiness does nothing about
            // readiness until the step becomes k_COUNTDOWN_WAITING_FOR_CARS.
            m_iCountDownStep = k_COUNTDOWN_WAITING_FOR_PLAYERS;
            if (m_pRequestInbox != nullptr)
            {
                sRequestCountDownAck sAck(ePlayer, k_COUNTDOWN_WAITING_FOR_PLAYERS);
                sAck.m_ePlayer = E_PLAYERS::E_PLAYER_SERVER;
                m_pRequestInbox->PostRequest(NewRequest(sAck), true);
            }
        }
        const uint32_t uCar = m_asPlayersData[ePlayer].m_uCarID;
        // A local player whose car does not exist yet gets no order, as there is no resident to
        // address it to.
        sOrderValidation* pOrder = uCar != 0 ? NewOrderOf<sOrderValidation>(uCar) : nullptr;
        if (pOrder != nullptr)
        {
            pOrder->m_iKind = 0;
            pOrder->m_fValue = -2.0f;
            pOrder->m_fValue2 = 0.0f;
            pOrder->m_uFlag = 1;
            ApplyLocalOrder(pOrder, true);
        }
    }
}

void cClientSim::EndChallengeIntro()
{
    // The flag makes a second call harmless: it cannot post the acknowledgement twice. In a
    // network game StartChallengeIntro does not set it, so nothing is sent from here.
    if (!m_bChallengeIntro)
    {
        return;
    }
    PostCountdownAck(k_COUNTDOWN_WAITING_FOR_PLAYERS);
    m_bChallengeIntro = false;
}

void cClientSim::UpdateIntroAndReadiness()
{
    if (m_bChallengeIntro)
    {
        LC_ASSERT(m_tChallengeIntroStartTime >= 0.0, "m_tChallengeIntroStartTime >= 0.f");
        // The length comes from the first spectator camera alone, whatever the other cameras hold.
        const double dLength = GameParams()->m_sRaceParams.m_asSpectatorCameras[0].m_dIntroLength;
        if (m_pEngines->GetTime() - m_tChallengeIntroStartTime >= dLength)
        {
            EndChallengeIntro();
        }
    }
    // Readiness is acknowledged once: m_bReadySent stops later calls from posting again while the
    // countdown stays in the same step.
    if (m_iCountDownStep != k_COUNTDOWN_WAITING_FOR_CARS || m_bReadySent)
    {
        return;
    }
    // The countdown waits for every local car, and for upstreams that can carry the start.
    for (int32_t ePlayer : m_aeLocalPlayers)
    {
        // A player number out of range is read as having no car. Such a slot, like a car that is
        // not found in the world, does not hold the countdown back; only an existing car that
        // reports itself not ready does.
        const uint32_t uCar = ePlayer >= 0 && static_cast<uint32_t>(ePlayer) < k_MAX_PLAYERS
                                  ? m_asPlayersData[ePlayer].m_uCarID
                                  : 0;
        const cResidentCar* pCar =
            uCar != 0 ? dynamic_cast<const cResidentCar*>(m_pWorldAccess->GetResident(uCar)) : nullptr;
        if (pCar != nullptr && pCar->IsNotReady())
        {
            return;
        }
    }
    // Without a net object or activity there is no upstream to wait for, and the test below is
    // skipped.
    const cNetActivity* pActivity =
        m_pEngines->GetNet() != nullptr ? m_pEngines->GetNet()->GetActivity() : nullptr;
    if (pActivity != nullptr && pActivity->IsAnyWorkstationBlocked())
    {
        return;
    }
    // Reached only when no check above has returned. A failed check costs nothing but time, since
    // the next call starts over from the first car.
    PostCountdownAck(k_COUNTDOWN_WAITING_FOR_CARS);
    m_bReadySent = true;
}

// Tells whether the player is active, which is not the same as having a car: UpdateRaceRecords
// asks for both. A negative number converted to unsigned fails the range test and counts as
// absent.
bool cClientSim::IsPresent(uint32_t ePlayer) const
{
    return ePlayer < k_MAX_PLAYERS && GameParams()->sPlayers[ePlayer].m_sPlayerInfo.m_bActive;
}

int32_t cClientSim::PlayerTeam(uint32_t ePlayer) const
{
    // The mask keeps the index within eight entries but does not report a bad one: 9 would read
    // player 1. Callers that can get an invalid player have to test it themselves.
    return GameParams()->sPlayers[ePlayer & 7].m_sPlayerInfo.m_eTeam;
}

// The order matters: the records are reset before SetupRaceStyle, which writes starting scores
// into them, and the displays start last because they are handed the finished init infos. The list
// of interesting objects is deliberately absent from the reset here, so objects already noted stay
// known.
void cClientSim::SetupRace()
{
    m_sChallengeInfos.m_tStartTime = 0.0;
    m_sChallengeInfos.m_bWaitingForStart = true;
    m_sChallengeInfos.m_asInitInfos = sChallengeInitInfos();
    for (sRaceRecord& rRecord : m_asRaceRecords)
    {
        ResetRaceRecord(rRecord);
    }
    // Cleared before SetupRaceStyle, which may already report a zero divisor for this race.
    m_bZeroDivisorReported = false;
    sChallengeInitInfos& rInfos = m_sChallengeInfos.m_asInitInfos;
    const sRaceParams& rRace = GameParams()->m_sRaceParams;
    rInfos.m_eRaceStyle = rRace.m_iRaceStyle;
    rInfos.m_eRaceMode = rRace.m_eRaceMode;
    rInfos.m_eScoringChampionType = rRace.m_sScoring.m_eRankingKind;
    // The level's best results are kept in the measure the mode ranks by: times, or scores.
    rInfos.m_uResultFormat =
        rInfos.m_eScoringChampionType == E_CHAMPION_TYPES::E_CHAMPION_TYPE_TIME ? 0u : 2u;
    rInfos.m_tTimeLimit = rRace.m_dTimeLimit;
    cClientChallenge* pChallenge = m_pChallengeManager->FindChallenge();
    P3d vMin, vMax;
    if (pChallenge != nullptr && pChallenge->GetMinimap().m_uResID != 0 &&
        GetResidentPosition(pChallenge->GetMinimap().m_uResID, vMin))
    {
        // At this point vMin still holds the centre, so vMax has to be computed before vMin is
        // overwritten. A centre at 100 with a half size of 40 gives 60 to 140.
        vMax = vMin + pChallenge->GetMinimap().m_vHalfSizes;
        vMin = vMin - pChallenge->GetMinimap().m_vHalfSizes;
        rInfos.m_sMinimap.m_vMin = vMin;
        rInfos.m_sMinimap.m_vMax = vMax;
        rInfos.m_sMinimap.m_sName = pChallenge->GetMinimapName();
        rInfos.m_sMinimap.m_bValid = true;
    }
    for (float& rAdvancement : m_afPlayerAdvancement)
    {
        // -1 means "no reading yet". LapAdvancement then accepts the first reading without
        // comparing it, whereas a start at 0 could make the jump filter refuse it.
        rAdvancement = -1.0f;
    }
    uint32_t uLocal = 0;
    for (int32_t ePlayer : m_aeLocalPlayers)
    {
        // Unused slots and numbers outside the player range are not counted.
        uLocal += ePlayer >= 0 && ePlayer < static_cast<int32_t>(k_MAX_PLAYERS) ? 1 : 0;
    }
    rInfos.m_bMoreThanOneLocalPlayer = uLocal > 1;
    rInfos.m_bMoreThanTwoLocalPlayers = uLocal > 2;
    rInfos.m_bFullSize = m_bFullSize;
    if (m_bChampionship)
    {
        ApplyChampionshipThresholds();
    }
    // Has to follow the reset of the records: in a deathmatch it gives every car its starting
    // score, which the reset would wipe out.
    SetupRaceStyle(rInfos.m_eRaceStyle);
    FindLevelRecord(false); // the displays show its bests
    StartDisplays();
}

// Fills the medal data from the level's rules, and only SetupRace in a championship calls it. In
// other games these fields keep the defaults of a fresh sChallengeInitInfos.
void cClientSim::ApplyChampionshipThresholds()
{
    sChallengeInitInfos& rInfos = m_sChallengeInfos.m_asInitInfos;
    const sLevelRules& rRules = m_pEngines->GetLevelFileName(GameParams()->m_eChallenge).m_sRules;
    // Profile 0 alone decides the difficulty, whoever else plays on this machine.
    const int32_t iDifficulty =
        m_pEngines->GetDataBank()->GetPlayerProfile(0).m_sPlayerInfo.m_iDifficulty;
    rInfos.m_eChampionType = rRules.m_eChampionType;
    rInfos.m_bBiggerIsBetter = rRules.m_bBiggerIsBetter;
    ComputeMedalThresholds(rRules.m_eChampionType, rRules.m_bBiggerIsBetter,
                           rRules.m_afMedalThresholds, iDifficulty, rInfos.m_afMedalThresholds);
}

void cClientSim::SetTeamValues()
{
    const sChallengeScoring& rScoring = GameParams()->m_sRaceParams.m_sScoring;
    for (uint32_t p = 0; p < k_MAX_PLAYERS; ++p)
    {
        const int32_t iTeam = PlayerTeam(p);
        // The value is looked up by team but stored by player: player 3 in team 1 gets
        // m_aiValues[1] in slot 3. The team has to be 0 to 7, because entry 8 is the separate
        // second value read in SetupRaceStyle.
        if (m_asPlayersData[p].m_uCarID != 0 && iTeam >= 0 && iTeam < 8)
        {
            m_sChallengeInfos.m_asInitInfos.m_auTeamValues[p] =
                static_cast<uint32_t>(rScoring.m_aiValues[iTeam]);
        }
    }
}

void cClientSim::SetupRaceStyle(int32_t eRaceStyle)
{
    sChallengeInitInfos& r = m_sChallengeInfos.m_asInitInfos;
    const sRaceParams& rRace = GameParams()->m_sRaceParams;
    // The same level field has a different meaning per style: the number of laps in the road
    // styles, the score to reach in most of the others, and the total over all rounds in the jump.
    const uint32_t uCount = static_cast<uint32_t>(rRace.m_sScoring.m_iCount);
    const uint32_t uSecond = static_cast<uint32_t>(rRace.m_sScoring.m_aiValues[8]);
    const uint32_t uRounds = static_cast<uint32_t>(rRace.m_iRounds);
    auto SetWinningTime = [&r, &rRace]()
    {
        r.m_tWinningTime = rRace.m_fWinningParam;
        r.m_bHasWinningTime = true;
    };
    switch (eRaceStyle)
    {
    case E_RACESTYLE_PROMENADE:
    case E_RACESTYLE_SLIPPERYSLOPE:
        break;
    case E_RACESTYLE_RACE:
    case E_RACESTYLE_DOWNHILL:
    case E_RACESTYLE_WEAKESTLINK:
        r.m_uRounds = uCount;
        r.m_tReferenceTime = 0.0;
        break;
    case E_RACESTYLE_GETTHECANDIES:
        SetTeamValues();
        r.m_uSecondValue = uSecond;
        r.uScoreMax = uCount;
        break;
    case E_RACESTYLE_CARBALL:
        r.uScoreMax = uCount;
        // A match to 3 points between two sides is decided after at most 2 * 3 - 1 = 5 of them.
        r.m_uAttempts = 2 * uCount - 1;
        r.m_uSecondValue = 1;
        break;
    case E_RACESTYLE_SNOOKER:
        SetTeamValues();
        r.uScoreMax = uCount;
        break;
    case E_RACESTYLE_GOLF:
        SetTeamValues();
        break;
    case E_RACESTYLE_JUMP:
        if (uRounds == 0)
        {
            ReportZeroDivisor("jump rounds");
        }
        // The level gives the total for all rounds, and each jump gets an equal part: 300 over 3
        // rounds is 100. The division is in whole numbers, so 100 over 3 rounds gives 33.
        r.uScoreMax = uRounds != 0 ? uCount / uRounds : 0;
        SetWinningTime();
        r.m_uAttempts = uRounds;
        break;
    case E_RACESTYLE_CLEANAREA:
        r.uScoreMax = uCount;
        r.m_uSecondValue = uCount;
        break;
    case E_RACESTYLE_BOWLING:
        r.uScoreMax = uCount;
        SetWinningTime();
        r.m_uAttempts = uRounds;
        break;
    case E_RACESTYLE_KEEPAWAY:
        r.m_uSecondValue = uSecond;
        break;
    case E_RACESTYLE_DEATHMATCH:
        // Bounded at 0 first, because converting a negative float to an unsigned integer is
        // undefined.
        r.uScoreMax = static_cast<uint32_t>(std::max(0.0f, rRace.m_fWinningParam));
        for (uint32_t p = 0; p < k_MAX_PLAYERS; ++p)
        {
            if (m_asPlayersData[p].m_uCarID != 0)
            {
                // Every car starts with the full score, so the team's share computed by
                // ComputeAdvancement starts at 1. ApplyPlayerReset restores the same value on a
                // restart.
                m_asRaceRecords[p].m_iScore = static_cast<int32_t>(r.uScoreMax);
            }
        }
        break;
    case E_RACESTYLE_WATERESCAPE:
        // A single round whatever the level says. This also means that the jump filter in
        // LapAdvancement, which needs more than one round, does not apply to this style.
        r.m_uRounds = 1;
        r.m_tReferenceTime = 0.0;
        r.uScoreMax = uCount;
        break;
    case E_RACESTYLE_TREASUREHUNT:
        r.m_uSecondValue = uSecond;
        r.uScoreMax = uCount;
        break;
    case E_RACESTYLE_FREERIDE:
        r.m_auTeamValues[0] = static_cast<uint32_t>(rRace.m_sScoring.m_aiValues[0]);
        r.m_auTeamValues[1] = static_cast<uint32_t>(rRace.m_sScoring.m_aiValues[1]);
        r.m_uSecondValue = uSecond;
        break;
    case E_RACESTYLE_CHASE:
        r.m_bChase = true;
        break;
    case E_RACESTYLE_DUEL:
        SetWinningTime();
        r.m_uRounds = uCount;
        r.m_tReferenceTime = 0.0;
        break;
    case E_RACESTYLE_SLALOM:
        SetWinningTime();
        r.uScoreMax = uCount;
        break;
    default:
        LC_ASSERT(false, "unmanaged racestyle");
        // An unknown style leaves without setting the relations, so no player is entered as taking
        // part.
        return;
    }
    if (eRaceStyle == E_RACESTYLE_PROMENADE)
    {
        return;
    }
    for (uint32_t p = 0; p < k_MAX_PLAYERS; ++p)
    {
        if (m_asPlayersData[p].m_uCarID != 0)
        {
            // 1 means "taking part". StartDisplays turns it into 2 or 3 for the time one display
            // is being started.
            r.m_auRelations[p] = 1;
        }
    }
}

// Each display sees itself as 2 and its teammates as 3 when it starts; relations are then
// back to "taking part" for the next display.
void cClientSim::StartDisplays()
{
    uint32_t* pRelations = m_sChallengeInfos.m_asInitInfos.m_auRelations;
    for (uint32_t p = 0; p < k_MAX_PLAYERS; ++p)
    {
        if (!IsPresent(p))
        {
            continue;
        }
        uint32_t auSaved[k_MAX_PLAYERS];
        // The one shared table is changed for each display and put back afterwards. With players 0
        // and 2 in one team and 1 in another, display 0 is given 2, 1, 3 and display 1 is given 1,
        // 2, 1; without the restore, the marks of display 0 would show up in display 1.
        std::memcpy(auSaved, pRelations, sizeof(auSaved));
        pRelations[p] = 2;
        for (uint32_t q = 0; q < k_MAX_PLAYERS; ++q)
        {
            if (q != p && PlayerTeam(q) == PlayerTeam(p))
            {
                pRelations[q] = 3;
            }
        }
        LC_ASSERT(m_asPlayersData[p].m_uCarID != 0, "uCarID.Exist()");
        // A player without a car in the world has no display to start, but the relations are still
        // put back below.
        if (cResidentCar* pCar = PlayerCar(p))
        {
            pCar->InitLayout(m_sChallengeInfos.m_asInitInfos);
        }
        std::memcpy(pRelations, auSaved, sizeof(auSaved));
        pRelations[p] = 1;
    }
}

void cClientSim::ReportZeroDivisor(const char* pWhat)
{
    // Only the first cause in a race is written to the trace; a later one with a different text
    // stays silent until SetupRace clears the flag.
    if (!m_bZeroDivisorReported)
    {
        m_bZeroDivisorReported = true;
        LC_TRACE("level data divides by 0 (%s): the value is 0", pWhat);
    }
}

// Gathers the inputs the style needs and leaves the decision to ComputeAdvancement. It is not a
// plain query: in the keep-away style and for a duel's other team it also writes the time into the
// player's record.
float cClientSim::NextAdvancement(uint32_t ePlayer)
{
    const sChallengeInitInfos& rInfos = m_sChallengeInfos.m_asInitInfos;
    const sRaceParams& rRace = GameParams()->m_sRaceParams;
    sRaceRecord& rRecord = m_asRaceRecords[ePlayer];
    sAdvancementInputs s;
    s.m_iState = m_asPlayersData[ePlayer].m_iState;
    s.m_fPrevious = m_afPlayerAdvancement[ePlayer];
    s.m_iLaps = rRecord.m_iLaps;
    s.m_uRounds = rInfos.m_uRounds;
    s.m_iScore = rRecord.m_iScore;
    s.m_uScoreMax = rInfos.uScoreMax;
    s.m_iJumpScore = rRecord.m_iJumpScore;
    s.m_uAttempts = rInfos.m_uAttempts;
    s.m_fWinningParam = rRace.m_fWinningParam;
    s.m_tWinningTime = rInfos.m_tWinningTime;
    s.m_iCount = rRace.m_sScoring.m_iCount;
    s.m_iTeam = PlayerTeam(ePlayer);
    const int32_t eStyle = rInfos.m_eRaceStyle;
    const sRoadPosition* pRoad = nullptr;
    // The road position is looked up only where LapAdvancement will use it, which is the lap
    // styles and the duel's team 0 while racing. In the other states the lap fraction plays no
    // part.
    if (s.m_iState == k_STATE_RACING &&
        (eStyle == E_RACESTYLE_RACE || eStyle == E_RACESTYLE_DOWNHILL ||
         eStyle == E_RACESTYLE_WEAKESTLINK || eStyle == E_RACESTYLE_WATERESCAPE ||
         (eStyle == E_RACESTYLE_DUEL && s.m_iTeam == 0)))
    {
        const sTrackedObject* pTracked = m_pRoadAnalyzer->FindTracked(m_asPlayersData[ePlayer].m_uCarID);
        pRoad = pTracked != nullptr ? &pTracked->m_sPosition : nullptr;
        if (pRoad == nullptr)
        {
            // A car the analyzer does not track has no reading, so the last value stands. The
            // bound turns an unknown -1 into 0, as UpdateRaceRecords demands for these styles.
            return std::max(0.0f, s.m_fPrevious);
        }
        s.m_fLapFraction = pRoad->m_fAdvancement;
        s.m_bOffRoad = pRoad->m_iState == cClientRoadAnalyzer::E_ROAD_STATE_OFF_ROAD;
    }
    if (eStyle == E_RACESTYLE_KEEPAWAY)
    {
        // Stored in the record and not just in the inputs, because GetElapsedTime reads it back
        // from there once the player has finished or lost. That is what freezes the time.
        rRecord.m_tTime = GetElapsedTime(static_cast<int32_t>(ePlayer));
        s.m_tTime = rRecord.m_tTime;
    }
    else if (eStyle == E_RACESTYLE_DUEL && s.m_iTeam != 0)
    {
        rRecord.m_tTime = GetRemainingTime(static_cast<int32_t>(ePlayer));
        s.m_tTime = rRecord.m_tTime;
    }
    else if (eStyle == E_RACESTYLE_DEATHMATCH)
    {
        for (uint32_t q = 0; q < k_MAX_PLAYERS; ++q)
        {
            if (m_asPlayersData[q].m_uCarID != 0 && PlayerTeam(q) == s.m_iTeam)
            {
                // The player's own score is part of the sum, so a lone player with a car is
                // measured against one maximum.
                s.m_iTeamScoreSum += m_asRaceRecords[q].m_iScore;
                ++s.m_uTeamCars;
            }
        }
    }
    cClientChallenge* pChallenge = m_pChallengeManager->FindChallenge();
    if (eStyle == E_RACESTYLE_FREERIDE && pChallenge != nullptr)
    {
        s.m_iCounter = pChallenge->GetPlayerCounter(ePlayer);
    }
    else if (eStyle == E_RACESTYLE_CHASE)
    {
        // Starts from the previous value, so that the advancement stands still when there is no
        // challenge object to ask.
        s.m_fChallengeValue = s.m_fPrevious;
        if (pChallenge != nullptr)
        {
            pChallenge->GetPlayerProgress(ePlayer, m_asRaceRecords[ePlayer & 7], s.m_fChallengeValue);
        }
    }
    if (s.m_iState == k_STATE_FINISHED && (pRoad != nullptr || eStyle == E_RACESTYLE_RACE ||
                                           eStyle == E_RACESTYLE_DOWNHILL ||
                                           eStyle == E_RACESTYLE_WEAKESTLINK ||
                                           eStyle == E_RACESTYLE_WATERESCAPE))
    {
        rRecord.m_iOffCourse = 0;
    }
    bool bZero = false;
    const float fAdvancement = ComputeAdvancement(eStyle, s, bZero);
    if (bZero)
    {
        ReportZeroDivisor("advancement");
    }
    return fAdvancement;
}

void cClientSim::UpdateRaceRecords()
{
    const int32_t eStyle = m_sChallengeInfos.m_asInitInfos.m_eRaceStyle;
    if (eStyle < 0 || eStyle >= E_RACESTYLE_MAX || m_pEngines == nullptr)
    {
        return;
    }
    // All advancements are computed before any record is filled, since FillRaceRecord copies the
    // whole array into each record. In a single loop, player 0's record would hold the other
    // players' values from the step before.
    for (uint32_t p = 0; p < k_MAX_PLAYERS; ++p)
    {
        if (m_asPlayersData[p].m_uCarID == 0)
        {
            continue;
        }
        m_afPlayerAdvancement[p] = NextAdvancement(p);
        const bool bLaps = eStyle == E_RACESTYLE_RACE || eStyle == E_RACESTYLE_DOWNHILL ||
                           eStyle == E_RACESTYLE_WEAKESTLINK || eStyle == E_RACESTYLE_WATERESCAPE ||
                           (eStyle == E_RACESTYLE_DUEL && PlayerTeam(p) == 0);
        // LapAdvancement bounds its readings at 0 and NextAdvancement does so for an untracked
        // car, so -1 cannot survive the first update in these styles.
        LC_ASSERT(!bLaps || m_afPlayerAdvancement[p] >= 0.0f,
                  "m_sPlayerAdvancement.fPlayerAdvancement[i]>=0.f");
    }
    // The displays refresh from the records; where no view draws them they are left alone.
    const cWorld* pWorld = m_pWorldAccess != nullptr ? m_pWorldAccess->GetWorld() : nullptr;
    // A missing world or missing controllers count as drawn; only controllers that say they are
    // headless turn the layouts off. The records are filled either way.
    const bool bDrawn = pWorld == nullptr || pWorld->GetWorldControllers() == nullptr ||
                        !pWorld->GetWorldControllers()->IsHeadless();
    for (uint32_t p = 0; p < k_MAX_PLAYERS; ++p)
    {
        if (IsPresent(p) && m_asPlayersData[p].m_uCarID != 0)
        {
            m_asRaceRecords[p].m_bAllFinished = m_bAllFinished;
            FillRaceRecord(p);
            if (cResidentCar* pCar = bDrawn ? PlayerCar(p) : nullptr)
            {
                pCar->UpdateLayout(m_asRaceRecords[p], GetOpponentRecord(p));
            }
        }
    }
}

// The per-style work of the table: off-course state, time, advancements and marks.
void cClientSim::FillRaceRecord(uint32_t ePlayer)
{
    sRaceRecord& r = m_asRaceRecords[ePlayer];
    const int32_t eStyle = m_sChallengeInfos.m_asInitInfos.m_eRaceStyle;
    const int32_t iPlayer = static_cast<int32_t>(ePlayer);
    const bool bRacing = m_asPlayersData[ePlayer].m_iState == k_STATE_RACING;
    // The off-course state comes from one of two sources: the game area for these styles, the road
    // analyzer for those in bRoad. Promenade, deathmatch, chase, slalom and the other team of a
    // duel use neither, and their state is not touched here.
    const bool bArea = eStyle != E_RACESTYLE_PROMENADE && eStyle != E_RACESTYLE_RACE &&
                       eStyle != E_RACESTYLE_DOWNHILL && eStyle != E_RACESTYLE_WEAKESTLINK &&
                       eStyle != E_RACESTYLE_DEATHMATCH && eStyle != E_RACESTYLE_WATERESCAPE &&
                       eStyle != E_RACESTYLE_CHASE && eStyle != E_RACESTYLE_DUEL &&
                       eStyle != E_RACESTYLE_SLALOM;
    const bool bRoad = eStyle == E_RACESTYLE_RACE || eStyle == E_RACESTYLE_DOWNHILL ||
                       eStyle == E_RACESTYLE_WEAKESTLINK || eStyle == E_RACESTYLE_WATERESCAPE ||
                       (eStyle == E_RACESTYLE_DUEL && PlayerTeam(ePlayer) == 0);
    // The styles that count down are the same four for which SetupRaceStyle stores a winning time.
    // A style added here needs that call as well, or it counts down from the default.
    const bool bRemaining = eStyle == E_RACESTYLE_JUMP || eStyle == E_RACESTYLE_BOWLING ||
                            eStyle == E_RACESTYLE_DUEL || eStyle == E_RACESTYLE_SLALOM;
    if (eStyle == E_RACESTYLE_PROMENADE)
    {
        return;
    }
    if (eStyle == E_RACESTYLE_WATERESCAPE || eStyle == E_RACESTYLE_CHASE)
    {
        if (cClientChallenge* pChallenge = m_pChallengeManager->FindChallenge())
        {
            // Runs before the general steps, so what those write wins: in the water escape they
            // set the time, the advancements and the off-course state again.
            pChallenge->FillPlayerLayout(ePlayer, r);
        }
    }
    if (bArea)
    {
        r.m_iOffCourse = bRacing ? CheckCarInGameArea(iPlayer) : 0;
    }
    // Chase is left out so that the time is not written over after the challenge has filled the
    // record.
    if (eStyle != E_RACESTYLE_CHASE)
    {
        r.m_tTime = bRemaining ? GetRemainingTime(iPlayer) : GetElapsedTime(iPlayer);
    }
    if (eStyle == E_RACESTYLE_JUMP)
    {
        // GetJumpScore changes the flag in the record as well as reading the score, so an extra
        // call elsewhere would change what the next one returns.
        r.m_iScore = static_cast<int32_t>(GetJumpScore(iPlayer));
    }
    if (eStyle != E_RACESTYLE_GOLF && eStyle != E_RACESTYLE_SLIPPERYSLOPE)
    {
        std::memcpy(r.m_afAdvancements, m_afPlayerAdvancement, sizeof(r.m_afAdvancements));
    }
    if (bRoad)
    {
        // Cleared first, so a player who is no longer racing or whose car is not tracked does not
        // keep an old off-course state.
        r.m_iOffCourse = 0;
        const sTrackedObject* pTracked =
            bRacing ? m_pRoadAnalyzer->FindTracked(m_asPlayersData[ePlayer].m_uCarID) : nullptr;
        if (pTracked != nullptr)
        {
            r.m_iOffCourse = pTracked->m_sPosition.m_iState;
        }
    }
    const bool bMarks = eStyle == E_RACESTYLE_GETTHECANDIES || eStyle == E_RACESTYLE_CARBALL ||
                        eStyle == E_RACESTYLE_SNOOKER || eStyle == E_RACESTYLE_GOLF ||
                        eStyle == E_RACESTYLE_CLEANAREA || eStyle == E_RACESTYLE_KEEPAWAY ||
                        eStyle == E_RACESTYLE_DEATHMATCH || eStyle == E_RACESTYLE_TREASUREHUNT ||
                        eStyle == E_RACESTYLE_FREERIDE || eStyle == E_RACESTYLE_DUEL;
    if (bMarks)
    {
        MarkCars(ePlayer);
        MarkObjects(ePlayer, eStyle);
    }
}

// Returns a pointer into m_asRaceRecords, not a copy. It is null for the styles without a single
// opponent and when no other team has a car.
const sRaceRecord* cClientSim::GetOpponentRecord(uint32_t ePlayer) const
{
    const int32_t eStyle = m_sChallengeInfos.m_asInitInfos.m_eRaceStyle;
    if (eStyle != E_RACESTYLE_GETTHECANDIES && eStyle != E_RACESTYLE_CARBALL &&
        eStyle != E_RACESTYLE_SNOOKER)
    {
        return nullptr;
    }
    const int32_t eOpponent = FindOpponent(static_cast<int32_t>(ePlayer & 7));
    return eOpponent != k_NONE ? &m_asRaceRecords[eOpponent] : nullptr;
}

// Null for a number out of range, for a player without a car, and for an ID that does not name a
// car in the world, so callers have to test the result.
cResidentCar* cClientSim::PlayerCar(uint32_t ePlayer) const
{
    const uint32_t uCar = ePlayer < k_MAX_PLAYERS ? m_asPlayersData[ePlayer].m_uCarID : 0;
    return uCar != 0 ? dynamic_cast<cResidentCar*>(m_pWorldAccess->GetResident(uCar)) : nullptr;
}

bool cClientSim::GetResidentPosition(uint32_t uID, P3d& rPosition) const
{
    const cResidentObject* pObject =
        uID != 0 ? dynamic_cast<const cResidentObject*>(m_pWorldAccess->GetResident(uID)) : nullptr;
    if (pObject == nullptr)
    {
        return false;
    }
    // A static object is placed by its own matrix; a moving one by its display matrix, so that
    // marks and distances agree with what is drawn. On failure the caller's position is left
    // unchanged.
    rPosition = pObject->IsStatic() ? pObject->GetMatrix().GetPosition()
                                    : pObject->GetDisplayMatrix().GetPosition();
    return true;
}

// Gives the two corners of the box around the challenge's area object. Both are left unset when
// the result is false, so they may be used only after a true.
bool cClientSim::GetGameArea(P3d& rMin, P3d& rMax) const
{
    const cClientChallenge* pChallenge = m_pChallengeManager->FindChallenge();
    P3d vCentre;
    if (pChallenge == nullptr || pChallenge->GetGameArea().m_uResID == 0 ||
        !GetResidentPosition(pChallenge->GetGameArea().m_uResID, vCentre))
    {
        return false;
    }
    rMin = vCentre - pChallenge->GetGameArea().m_vHalfSizes;
    rMax = vCentre + pChallenge->GetGameArea().m_vHalfSizes;
    return true;
}

int32_t cClientSim::CheckCarInGameArea(int32_t ePlayer)
{
    P3d vMin, vMax, vCar;
    // A level without a game area has no outside, so every car counts as on course.
    if (!GetGameArea(vMin, vMax))
    {
        return 0;
    }
    if (!GetResidentPosition(GetPlayerCarID(ePlayer), vCar))
    {
        LC_ASSERT(false, "pCar");
        return 0;
    }
    // The comparisons are strict, so a car exactly on the border is still inside.
    const bool bOutside = vCar.x < vMin.x || vCar.x > vMax.x || vCar.y < vMin.y ||
                          vCar.y > vMax.y || vCar.z < vMin.z || vCar.z > vMax.z;
    return bOutside ? 2 : 0;
}

double cClientSim::GetElapsedTime(int32_t ePlayer) const
{
    const double dNow = m_pEngines->GetTime() - m_sChallengeInfos.m_tStartTime;
    switch (GetPlayerState(ePlayer))
    {
    case 2:
        // The clock starts at the go, and the state may still be 2 for a while after it. Until the
        // go the start time means nothing and 0 is shown.
        return m_sChallengeInfos.m_bWaitingForStart ? 0.0 : dNow;
    case k_STATE_RACING:
        return dNow;
    case k_STATE_FINISHED:
    case k_STATE_LOST:
        // Returns the stored time. FillRaceRecord writes the same value back, so the time stands
        // still after the finish, and a time set by ApplyRaceValidation is kept.
        return m_asRaceRecords[ePlayer & 7].m_tTime;
    default:
        return 0.0;
    }
}

double cClientSim::GetRemainingTime(int32_t ePlayer) const
{
    const sChallengeInitInfos& rInfos = m_sChallengeInfos.m_asInitInfos;
    // With a winning time of 60, a start at 100 and the clock at 145, 15 remain. The value can
    // fall below 0 while the player is racing; only the finished case bounds it.
    const double dRemaining =
        rInfos.m_tWinningTime - (m_pEngines->GetTime() - m_sChallengeInfos.m_tStartTime);
    switch (GetPlayerState(ePlayer))
    {
    case 2:
        return m_sChallengeInfos.m_bWaitingForStart ? rInfos.m_tWinningTime : dRemaining;
    case k_STATE_RACING:
        return dRemaining;
    case k_STATE_FINISHED:
        return std::max(0.0, m_asRaceRecords[ePlayer & 7].m_tTime);
    default:
        return 0.0;
    }
}

// The score of a jump is how close the car came to the target's centre line (role 5: to its
// centre), measured once per jump when the car stops racing.
uint32_t cClientSim::GetJumpScore(int32_t ePlayer)
{
    sRaceRecord& r = m_asRaceRecords[ePlayer & 7];
    const int32_t iState = GetPlayerState(ePlayer);
    if (iState == 2 || iState == k_STATE_FINISHED)
    {
        // A set flag means the score in the record is a live measure from the race. The first
        // reading after racing drops it to 0, unless ApplyRaceValidation has already stored a
        // score and cleared the flag; from then on the record's score is returned as it is.
        if (!r.m_bTargetReached)
        {
            return static_cast<uint32_t>(std::max(0, r.m_iScore));
        }
        r.m_bTargetReached = false;
        return 0;
    }
    if (iState != k_STATE_RACING)
    {
        return 0;
    }
    r.m_bTargetReached = true;
    const lcArray<sInterestingObject>& rObjects = m_sChallengeInfos.m_auInterestingObjects;
    uint32_t uTarget = 0;
    for (uint32_t u = 0; u < rObjects.GetSize() && uTarget == 0; ++u)
    {
        // Takes the first object still in use, since ForgetInterestingObject leaves entries with
        // an ID of 0 behind.
        uTarget = rObjects[u].m_uID;
    }
    const cResidentCandy* pTarget =
        uTarget != 0 ? dynamic_cast<const cResidentCandy*>(m_pWorldAccess->GetResident(uTarget))
                     : nullptr;
    P3d vCar, vTarget;
    if (pTarget == nullptr || !GetResidentPosition(GetPlayerCarID(ePlayer), vCar) ||
        !GetResidentPosition(uTarget, vTarget))
    {
        LC_ASSERT(false, "i<m_sChallengeInfos.m_auInterestingObjects.size()");
        return 0;
    }
    const float fMax = static_cast<float>(m_sChallengeInfos.m_asInitInfos.uScoreMax);
    const P3d vOffset = vCar - vTarget;
    if (pTarget->GetRole() == 5)
    {
        // Height is ignored. With a maximum of 100, a car 3 away in x and 4 in z is at distance 5
        // and scores 95; the fraction is cut, so 5.9 scores 95 too.
        const float fDistance = std::sqrt(vOffset.x * vOffset.x + vOffset.z * vOffset.z);
        return static_cast<uint32_t>(std::max(0.0f, fMax - std::trunc(fDistance)));
    }
    const lgMatrix& rMatrix = pTarget->IsStatic() ? pTarget->GetMatrix() : pTarget->GetDisplayMatrix();
    const P3d vAxis = rMatrix.GetRow(2);
    // The projection on the target's own third axis is the distance from the centre line; sliding
    // along the line does not change it, and the sign does not matter.
    const float fAlong = std::fabs(vOffset.x * vAxis.x + vOffset.y * vAxis.y + vOffset.z * vAxis.z);
    P3d vBoxCentre, vBoxLengths;
    const cEngineODECollision* pCollision = m_pEngines->GetCollision();
    if (pCollision != nullptr && pTarget->GetMainObjectID() != 0)
    {
        pCollision->GetBoundingBox(pTarget->GetMainObjectID(), vBoxCentre, vBoxLengths);
    }
    const float fHalf = 0.5f * vBoxLengths.z;
    // The half length is a divisor below, so a target without any extent along z scores 0 and is
    // reported.
    if (fHalf <= 0.0f)
    {
        ReportZeroDivisor("jump target height");
        return 0;
    }
    // The score falls evenly from the centre line to the edge: with a maximum of 100 and a half
    // length of 2, a car 0.5 away loses 25 and scores 75. At 2 or beyond it scores 0.
    return static_cast<uint32_t>(std::max(0.0f, fMax - std::trunc(fAlong * fMax / fHalf)));
}

int32_t cClientSim::FindOpponent(int32_t ePlayer) const
{
    if (ePlayer < 0 || ePlayer >= E_PLAYERS::E_PLAYER_NUMBER)
    {
        LC_ASSERT(false, "ePlayer < E_PLAYERS::E_PLAYER_NUMBER");
        return k_NONE;
    }
    int32_t eLastConnected = k_NONE;
    int32_t eFirst = k_NONE;
    for (uint32_t q = 0; q < k_MAX_PLAYERS; ++q)
    {
        // The team test also leaves out the player himself, so he needs no test of his own.
        if (m_asPlayersData[q].m_uCarID == 0 || PlayerTeam(q) == PlayerTeam(ePlayer & 7))
        {
            continue;
        }
        eFirst = eFirst == k_NONE ? static_cast<int32_t>(q) : eFirst;
        if (m_asPlayersData[q].m_iState != k_STATE_LOST)
        {
            eLastConnected = static_cast<int32_t>(q);
        }
    }
    // The last opponent who has not lost is preferred, and the first opponent is the fallback.
    // With opponents 1, 3 and 5 of whom 5 has lost, the answer is 3; if all three have lost, it is
    // 1.
    return eLastConnected != k_NONE ? eLastConnected : eFirst;
}

void cClientSim::MarkCars(uint32_t ePlayer)
{
    sRaceRecord& r = m_asRaceRecords[ePlayer];
    for (uint32_t q = 0; q < k_MAX_PLAYERS; ++q)
    {
        // The lists outlive the step, so both groups are emptied for every player. A car that has
        // left the game would otherwise keep its last mark.
        r.m_aavPositions[q].RemoveAll();
        r.m_aavPositions[k_OWN_CAR_LIST + q].RemoveAll();
    }
    for (uint32_t q = 0; q < k_MAX_PLAYERS; ++q)
    {
        const uint32_t uCar = m_asPlayersData[q].m_uCarID;
        P3d vCar;
        if (uCar == 0)
        {
            continue;
        }
        if (!GetResidentPosition(uCar, vCar))
        {
            LC_ASSERT(false, "pCar");
            continue;
        }
        // In the record of player 2, his own car goes to list 9 + 2 = 11 and the car of player 0
        // to list 0, so a display can tell its own car from the others.
        r.m_aavPositions[q == ePlayer ? k_OWN_CAR_LIST + q : q].Add(vCar);
    }
}

void cClientSim::MarkObjects(uint32_t ePlayer, int32_t eStyle)
{
    sRaceRecord& r = m_asRaceRecords[ePlayer];
    // These two styles mark cars only, and their object lists are left alone.
    if (eStyle == E_RACESTYLE_DEATHMATCH || eStyle == E_RACESTYLE_DUEL)
    {
        return;
    }
    // A team's objects are drawn under its first player who has a car: if that is player 3, the
    // list is 27 + 3 = 30. For a team without a car the objects are not drawn.
    auto ListOfTeam = [this](int32_t iTeam) -> uint32_t
    {
        for (uint32_t q = 0; q < k_MAX_PLAYERS; ++q)
        {
            if (m_asPlayersData[q].m_uCarID != 0 && PlayerTeam(q) == iTeam)
            {
                return k_PLAYER_OBJECT_LIST + q;
            }
        }
        return k_POSITION_LISTS;
    };
    if (eStyle == E_RACESTYLE_SNOOKER)
    {
        // Only the player's own list is ever filled in this style, so it is the only one to empty.
        r.m_aavPositions[k_PLAYER_OBJECT_LIST + ePlayer].RemoveAll();
    }
    else
    {
        for (uint32_t u = k_PLAYER_OBJECT_LIST; u <= k_NEUTRAL_LIST; ++u)
        {
            r.m_aavPositions[u].RemoveAll();
        }
    }
    P3d vMin, vMax;
    const bool bArea = GetGameArea(vMin, vMax);
    const cClientChallenge* pChallenge = m_pChallengeManager->FindChallenge();
    const lcArray<sInterestingObject>& rObjects = m_sChallengeInfos.m_auInterestingObjects;
    for (uint32_t u = 0; u < rObjects.GetSize(); ++u)
    {
        const sInterestingObject& rObject = rObjects[u];
        const cResident* pResident =
            rObject.m_uID != 0 ? m_pWorldAccess->GetResident(rObject.m_uID) : nullptr;
        P3d vPosition;
        // Covers entries forgotten by ForgetInterestingObject, whose ID is 0, as well as objects
        // that are not in the world at the moment.
        if (pResident == nullptr || !GetResidentPosition(rObject.m_uID, vPosition))
        {
            continue;
        }
        // The starting choice, which stands for the styles without a case below: the car ball and
        // the keep-away objects are marked as neutral.
        uint32_t uList = k_NEUTRAL_LIST;
        switch (eStyle)
        {
        case E_RACESTYLE_GETTHECANDIES:
        {
            const cResidentCandy* pCandy = dynamic_cast<const cResidentCandy*>(pResident);
            const int32_t iOwner = pCandy != nullptr ? pCandy->GetOwner() : 8;
            // An owner outside 0 to 7, or an object that is not a candy, is shown as neutral
            // instead of under a team.
            uList = iOwner >= 8 || iOwner < 0 ? k_NEUTRAL_LIST : ListOfTeam(iOwner);
            break;
        }
        case E_RACESTYLE_SNOOKER:
            // Each record shows only the objects of its own player's team; the others get no mark.
            // The team is the one stored by AddInterestingObject, converted back to signed for the
            // comparison.
            uList = static_cast<int32_t>(rObject.m_uOwner) == PlayerTeam(ePlayer)
                        ? k_PLAYER_OBJECT_LIST + ePlayer
                        : k_POSITION_LISTS;
            break;
        case E_RACESTYLE_GOLF:
        {
            const cResidentPrimitive* pPrimitive = dynamic_cast<const cResidentPrimitive*>(pResident);
            uList = pPrimitive != nullptr ? ListOfTeam(pPrimitive->GetOwner())
                                          : k_POSITION_LISTS;
            break;
        }
        case E_RACESTYLE_CLEANAREA:
            // Only what still lies inside the game area is marked, the border included, so a mark
            // goes away as its object is moved out. Without an area nothing is marked.
            uList = bArea && vPosition.x >= vMin.x && vPosition.x <= vMax.x &&
                            vPosition.y >= vMin.y && vPosition.y <= vMax.y &&
                            vPosition.z >= vMin.z && vPosition.z <= vMax.z
                        ? k_NEUTRAL_LIST
                        : k_POSITION_LISTS;
            if (pResident->GetResidentType() != E_RESIDENT_PRIMITIVE &&
                pResident->GetResidentType() != E_RESIDENT_BREAKABLE)
            {
                LC_ASSERT(false, "pRes->GetResidentType() == E_RESIDENT_BREAKABLE");
                uList = k_POSITION_LISTS;
            }
            break;
        case E_RACESTYLE_TREASUREHUNT:
        {
            const cResidentPickUp* pPickUp = dynamic_cast<const cResidentPickUp*>(pResident);
            // A pickup loses its mark as soon as it is taken.
            uList = pPickUp != nullptr && !pPickUp->IsTaken() ? k_NEUTRAL_LIST
                                                              : k_POSITION_LISTS;
            break;
        }
        case E_RACESTYLE_FREERIDE:
        {
            const cResidentCheckpoint* pCheckpoint =
                dynamic_cast<const cResidentCheckpoint*>(pResident);
            const int32_t iValue =
                pCheckpoint != nullptr ? static_cast<int32_t>(pCheckpoint->GetChallengeValue()) : 0;
            if (iValue == 5 || iValue == 6)
            {
                // Values 5 and 6 go to lists 27 and 28 whoever the record belongs to, so here the
                // list number does not stand for a player.
                uList = k_PLAYER_OBJECT_LIST + static_cast<uint32_t>(iValue - 5);
            }
            else if (pChallenge != nullptr &&
                     const_cast<cClientChallenge*>(pChallenge)->GetPlayerObjectState(rObject.m_uID,
                                                                                     ePlayer))
            {
                // A checkpoint for which the challenge already reports a state for this player is
                // left out of his map, while other players may still see it.
                uList = k_POSITION_LISTS;
            }
            break;
        }
        default:
            break;
        }
        if (uList < k_POSITION_LISTS)
        {
            r.m_aavPositions[uList].Add(vPosition);
        }
    }
}

void cClientSim::OnCountdownGo()
{
    // Only the first go after a wait sets the clock. A repeated one would otherwise move the start
    // time and shorten everyone's race.
    if (m_sChallengeInfos.m_bWaitingForStart)
    {
        m_sChallengeInfos.m_tStartTime = m_pEngines->GetTime();
        m_sChallengeInfos.m_bWaitingForStart = false;
    }
}

// A restart (0) clears the player's race and the race clock waits for the next go; a partial
// reset (a next throw) waits again only when car resets restart the clock, as on the server.
void cClientSim::ApplyPlayerReset(const sOrder* pOrder)
{
    const sOrderPlayerReset* pReset = OrderAs<sOrderPlayerReset>(pOrder);
    const int32_t ePlayer = pReset != nullptr ? GetPlayerFromCar(pOrder->GetResidentID()) : k_PLAYER_NONE;
    // These steps are done for any order passed in, even one that does not read as a player reset;
    // only the changes to the record need the typed order.
    ClearFinishFlags();
    SetPause(false);
    SetCursorVisible(false);
    m_pChallengeManager->ProcessOrder(pOrder);
    if (pReset == nullptr)
    {
        return;
    }
    if (ePlayer == k_PLAYER_NONE)
    {
        ReportServerCheck("eOwner != E_PLAYERS::E_PLAYER_NONE", "No comment");
    }
    sRaceRecord sNobody; // a car without a driver changes no player's record
    sRaceRecord& r = ePlayer != k_PLAYER_NONE ? m_asRaceRecords[ePlayer & 7] : sNobody;
    const sRaceParams& rRace = GameParams()->m_sRaceParams;
    if (pReset->m_uValue != 0)
    {
        m_sChallengeInfos.m_bWaitingForStart = rRace.m_sScoring.m_bCarResetsAllowed;
        // A partial reset keeps laps, scores and advancement and only counts one more attempt.
        ++r.m_iAttempts;
    }
    else
    {
        m_sChallengeInfos.m_bWaitingForStart = true;
        r.m_iScore = r.m_iLaps = r.m_iAttempts = r.m_iJumpScore = 0;
        r.m_bTargetReached = false;
        r.m_tTime = 0.0;
        if (ePlayer != k_PLAYER_NONE)
        {
            // Back to unknown, or the jump filter would compare the new race with the old one: a
            // player who restarts at 0.9 would have every reading near 0 refused.
            m_afPlayerAdvancement[ePlayer & 7] = -1.0f;
        }
        sChallengeInitInfos& rInfos = m_sChallengeInfos.m_asInitInfos;
        if (rInfos.m_eRaceStyle == E_RACESTYLE_WEAKESTLINK)
        {
            // Takes the number of rounds from the level again, so that a value changed during the
            // race does not carry over into the next.
            rInfos.m_uRounds = static_cast<uint32_t>(rRace.m_sScoring.m_iCount);
        }
        else if (rInfos.m_eRaceStyle == E_RACESTYLE_DEATHMATCH)
        {
            r.m_iScore = static_cast<int32_t>(rInfos.uScoreMax);
        }
    }
    ResetLastSoloResult();
    m_iCountDownStep = k_COUNTDOWN_NONE;
}

void cClientSim::ApplyRaceValidation(const sOrderValidation* pValidation, int32_t ePlayer)
{
    // An order with an invalid player, or with an infinite or NaN value, is dropped whole, so no
    // field is half updated.
    if (ePlayer < 0 || ePlayer >= static_cast<int32_t>(k_MAX_PLAYERS) ||
        !std::isfinite(pValidation->m_fValue) || !std::isfinite(pValidation->m_fValue2))
    {
        return;
    }
    sRaceRecord& r = m_asRaceRecords[ePlayer];
    // The bounds keep the conversion defined: -3 becomes 0, and anything above 2,000,000,000 stays
    // below the 32-bit limit of 2,147,483,647. Fractions are cut.
    auto AsUnsigned = [](float f) { return static_cast<int32_t>(std::clamp(f, 0.0f, 2.0e9f)); };
    switch (pValidation->m_iKind)
    {
    case 2:
        r.m_iScore = AsUnsigned(pValidation->m_fValue2);
        for (uint32_t u = 0; u < k_MAX_LOCAL_PLAYERS && m_pAchievementManager != nullptr; ++u)
        {
            const int32_t eLocal = m_aeLocalPlayers[u];
            // Concerns the local players on the other teams, not the one the order is about.
            // Notify is given the local slot u, not the player number.
            if (eLocal != k_PLAYER_NONE && PlayerTeam(eLocal) != PlayerTeam(ePlayer))
            {
                m_pAchievementManager->Notify(u, E_ACHIEVEMENTS::WORLDCUP, -1.0f);
            }
        }
        break;
    case 4:
        r.m_iAttempts = AsUnsigned(pValidation->m_fValue);
        r.m_iScore = AsUnsigned(pValidation->m_fValue2);
        // The stored score now stands in for the live measure; with the flag cleared, GetJumpScore
        // returns it instead of dropping it to 0.
        r.m_bTargetReached = false;
        if (m_sChallengeInfos.m_asInitInfos.m_eRaceStyle == E_RACESTYLE_JUMP)
        {
            // Adds up over the jumps and is what the advancement is computed from. Each order of
            // this kind adds its score, so it must be applied once.
            r.m_iJumpScore += r.m_iScore;
        }
        break;
    case 6:
        r.m_iLaps = AsUnsigned(pValidation->m_fValue);
        // Keeps the smallest value seen, with 0 standing for none yet: 62.1, then 60.4, then 61.0
        // leaves 60.4.
        if (r.m_tSecondTime == 0.0 || pValidation->m_fValue2 < r.m_tSecondTime)
        {
            r.m_tSecondTime = pValidation->m_fValue2;
        }
        break;
    case 8:
        r.m_tTime = pValidation->m_fValue2;
        break;
    default:
        break;
    }
}

void cClientSim::AddInterestingObject(const sOrder* pOrder)
{
    // Read from the race parameters rather than from the init infos, so noting an object does not
    // depend on SetupRace having run for this race.
    const int32_t eStyle = GameParams()->m_sRaceParams.m_iRaceStyle;
    int32_t iID = 0, iRole = 0, iTeam = E_PLAYER_TEAMS::E_PLAYER_TEAM_NONE;
    if (!ReadOrderWord(pOrder, 8, iID) || iID == 0)
    {
        return;
    }
    bool bAdd = false;
    switch (pOrder->GetType())
    {
    case sOrderPrimitiveCreate::k_TYPE:
        // Both words have to be readable: an order too short for either one adds nothing.
        if (ReadOrderWord(pOrder, 395, iRole) && ReadOrderWord(pOrder, 385, iTeam))
        {
            // Golf and snooker sort their objects by team and so need a team from 0 to 7. The
            // other three styles accept any team value.
            bAdd = ((eStyle == E_RACESTYLE_GOLF || eStyle == E_RACESTYLE_SNOOKER) && iRole == 5 &&
                    iTeam >= 0 && iTeam < 8) ||
                   ((eStyle == E_RACESTYLE_CARBALL || eStyle == E_RACESTYLE_CLEANAREA ||
                     eStyle == E_RACESTYLE_KEEPAWAY) &&
                    iRole == 5);
        }
        if (bAdd && (eStyle == E_RACESTYLE_CLEANAREA || eStyle == E_RACESTYLE_KEEPAWAY))
        {
            iTeam = E_PLAYER_TEAMS::E_PLAYER_TEAM_NONE; // these styles' objects belong to no team
        }
        if (bAdd && eStyle == E_RACESTYLE_GOLF)
        {
            m_pRoadAnalyzer->TrackObject(static_cast<uint32_t>(iID));
        }
        if (bAdd && eStyle == E_RACESTYLE_KEEPAWAY)
        {
            for (uint32_t p = 0; p < k_MAX_PLAYERS; ++p)
            {
                const int32_t iState = m_asPlayersData[p].m_iState;
                // Each such object raises the score of every player who is in state 2 or racing at
                // that moment; a player who reaches these states later does not get the earlier
                // ones.
                m_asRaceRecords[p].m_iScore += iState == 2 || iState == k_STATE_RACING ? 1 : 0;
            }
        }
        break;
    case sOrderBreakableCreate::k_TYPE:
        bAdd = eStyle == E_RACESTYLE_CLEANAREA && ReadOrderWord(pOrder, 740, iRole) && iRole == 5;
        break;
    case sOrderCheckpointCreate::k_TYPE:
        bAdd = eStyle == E_RACESTYLE_FREERIDE;
        break;
    case sOrderValidationBoxCreate::k_TYPE:
        bAdd = ReadOrderWord(pOrder, 786, iRole) &&
               ((eStyle == E_RACESTYLE_JUMP && (iRole == 5 || iRole == 6)) ||
                (eStyle == E_RACESTYLE_GETTHECANDIES && iRole == 5));
        break;
    case sOrderDefiCreate::k_TYPE:
        bAdd = eStyle == E_RACESTYLE_TREASUREHUNT && ReadOrderWord(pOrder, 504, iRole) && iRole == 5;
        break;
    default:
        break;
    }
    if (bAdd)
    {
        // For the order types that carry no team here, the entry keeps E_PLAYER_TEAM_NONE from the
        // start of the function.
        m_sChallengeInfos.m_auInterestingObjects.Add(
            {static_cast<uint32_t>(iID), static_cast<uint32_t>(iTeam)});
    }
}

void cClientSim::ForgetInterestingObject(uint32_t uID)
{
    lcArray<sInterestingObject>& rObjects = m_sChallengeInfos.m_auInterestingObjects;
    for (uint32_t u = 0; u < rObjects.GetSize(); ++u)
    {
        if (uID != 0 && rObjects[u].m_uID == uID)
        {
            // The entry is blanked, not removed, so the other entries keep their places while the
            // loop runs. The readers skip an ID of 0.
            rObjects[u].m_uID = 0;
        }
    }
    // When the world itself goes, all its objects go with it and the blanked entries are finally
    // dropped as well.
    if (uID != 0 && uID == m_uWorldID)
    {
        rObjects.RemoveAll();
    }
}
