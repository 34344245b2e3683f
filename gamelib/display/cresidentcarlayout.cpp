// The in-race display: construction, Init, the per-frame Update and the car's events.
#include "cresidentcarlayout.h"

#include <algorithm>
#include <cmath>

#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cresidentobject.h"
#include "cstringmanager.h"
#include "estrings.h"
#include "lcglobals.h"
#include "lghud.h"

namespace
{
// Update compares with a strict greater-than, so a picture shown at 10.0 s is still up at 11.0 s
// and goes on the first frame after that.
constexpr double k_TIMED_SHOW = 1.0;          // seconds a timed picture stays up
constexpr double k_GAUGE_FLASH = 0.3f;        // single precision, as the gauge always had it
constexpr int32_t k_STYLE_DOWNHILL = 9;
// Highest style number the two style switches handle. A new style needs this bound raised, a case
// in BuildStyleElements and in RefreshStyle, and a look at IsMinimapStyle and the branches of
// Reset.
constexpr int32_t k_STYLE_LAST = 19;

// Scale pairs A, B, C by large screen and split screen.
struct sScaleRow
{
    float m_afA[2], m_afB[2], m_afC[2];
};
// Indexed by m_bFullSize first and m_bMoreThanOneLocalPlayer second. The two numbers of a pair
// differ only for C in split screen. Init multiplies the chosen row by the view scale.
constexpr sScaleRow k_aSCALES[2][2] = {
    // small screen: one view, split
    {{{0.6f, 0.6f}, {0.6f, 0.6f}, {0.6f, 0.6f}}, {{0.3f, 0.3f}, {0.3f, 0.3f}, {0.2f, 0.25f}}},
    // large screen
    {{{1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}}, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.3f, 0.4f}}}};
} // namespace

const uint32_t cResidentCarLayout::k_auTEAM_COLOURS[k_TEAM_COLOURS] = {
    0xFF1E73FF, 0xFFFF6339, 0xFF1B6D03, 0xFF0000DC, 0xFF3C3535,
    0xFF00E8F0, 0xFFE68DFF, 0xFFD2DCDC, 0xFF000000};

cResidentCarLayout::cResidentCarLayout()
{
    m_tIdMap.max_load_factor(1.0f);
    m_tIdMap.reserve(8);
}

cResidentCarLayout::~cResidentCarLayout()
{
    for (lcArray<sLayoutMarker>& r : m_aasMarkers)
    {
        r.FreeAll();
    }
    m_asResultList.FreeAll();
}

// Reads 0.0 while there are no engines, so the clock can be asked before Init.
double cResidentCarLayout::Now() const
{
    return m_pEngines != nullptr ? m_pEngines->GetTime() : 0.0;
}

// Converting an out-of-range double to an integer is undefined in C++, so the value is clamped
// first: 3e9 gives 2147483647. NaN needs its own test because it would pass through the clamp
// unchanged.
int32_t cResidentCarLayout::ToInt(double d)
{
    if (std::isnan(d))
    {
        return 0;
    }
    return static_cast<int32_t>(std::clamp(d, -2147483648.0, 2147483647.0));
}

// Splits the time by taking whole minutes off and then whole seconds, truncating at each step.
// 83.456 s gives 1 minute, leaves 23.456, then 23 seconds and 45 hundredths: "01:23:45".
void cResidentCarLayout::FormatRaceTime(lcStringAlloc& rText, float fSeconds)
{
    float t = fSeconds;
    // Comes before the upper limit test, so an infinite time reads as zero and not as dashes.
    if (!std::isfinite(t) || t < 0.0f)
    {
        t = 0.0f; // an unset best time or a remaining time run out
    }
    // 5940 s is 99 minutes, so the minutes printed below stay within two digits.
    if (t >= 5940.0f)
    {
        rText.AssignText("--:--:--");
        return;
    }
    int32_t iMinutes = 0;
    if (t >= 60.0f)
    {
        const float fWhole = std::floor(t / 60.0f);
        iMinutes = std::min(99, static_cast<int32_t>(fWhole));
        t -= 60.0f * fWhole;
    }
    const float fSeconds2 = std::floor(t);
    const int32_t iHundredths = static_cast<int32_t>(std::floor((t - fSeconds2) * 100.0f));
    rText.Format("%02d:%02d:%02d", iMinutes, static_cast<int32_t>(fSeconds2), iHundredths);
}

// ---- Init.

void cResidentCarLayout::Init(cEngines* pEngines, lcArray<sInterfaceObject>* pElements,
                              const sChallengeInitInfos& rInfos, int32_t eTeam)
{
    // A second call leaves the elements, the copied infos and the borrowed pointers as the first
    // call set them.
    if (m_bInit)
    {
        LC_TRACE("the in-race display is already started");
        return;
    }
    m_pEngines = pEngines;
    // The view scale: screens of 768 lines or fewer keep factor 1.
    const cEngineGraph* pGraph = pEngines != nullptr ? pEngines->GetGraph() : nullptr;
    if (pGraph != nullptr)
    {
        const sScreenRect& r = pGraph->GetScreenRect();
        const uint32_t uHeight = static_cast<uint32_t>(r.m_iBottom - r.m_iTop);
        // A view of 1080 lines gives 1080 / 768 = 1.40625. The maximum keeps elements from
        // shrinking below their base scale on lower screens.
        m_fViewScale = std::max(1.0f, static_cast<float>(uHeight) / 768.0f);
    }
    m_uLabelWidth = 0;
    // Takes the longest of these nine strings, in characters, and adds one. The width follows the
    // strings loaded, so it can differ from one language to another.
    for (int32_t iString : {210, 212, 214, 211, 213, 215, 218, 217, 219})
    {
        GetString(iString, m_sText);
        m_uLabelWidth = std::max(m_uLabelWidth, m_sText.GetLength());
    }
    ++m_uLabelWidth;
    // Must be set before the builders run: AddElement registers nothing while this pointer is
    // null, and an element without an entry could not be shown later.
    m_pElements = pElements;
    m_sInitInfos = rInfos;
    m_eTeam = eTeam;
    // Update counts whenever this is 0 or more, so the member's default of 0.0 would start the
    // count text at once. Only a negative value means that no count is running.
    m_dCountStart = -1.0;
    // Zero-based index of the rank picture on show, with -1 for none.
    m_iShownRank = -1;
    m_bFinished = false;
    // 0 means no position bar. ShowFinish tests it before it touches the rank pictures, so styles
    // without a bar skip that step.
    m_uAdvancementBar = 0;
    m_dCountdownTime = 0.0;
    m_bCountdownShown = false;
    m_uGaugeState = 1;
    m_dTooFarStart = 0.0;

    BuildFlashOverlay();
    BuildTimeWarpOverlay();
    BuildSkullOverlay();
    // The scale pairs need m_fViewScale from above and are filled before the builders that follow.
    // Large split screen at 1080 lines gives A = 0.5 x 1.40625 = 0.703125 for both numbers, and C
    // = 0.421875 and 0.5625.
    const sScaleRow& s = k_aSCALES[rInfos.m_bFullSize ? 1 : 0][rInfos.m_bMoreThanOneLocalPlayer ? 1 : 0];
    for (uint32_t i = 0; i < 2; ++i)
    {
        m_afScaleA[i] = s.m_afA[i] * m_fViewScale;
        m_afScaleB[i] = s.m_afB[i] * m_fViewScale;
        m_afScaleC[i] = s.m_afC[i] * m_fViewScale;
    }
    BuildGauge();
    BuildCountdown();
    BuildFinishPictures();
    BuildReticule();
    BuildBestTimes();
    BuildMedalTargets();
    BuildTrackingMessages();
    BuildBattleUnlocked();
    BuildResultRows();
    BuildCountText();
    m_uScoreCounterText = 0;
    m_fCounterValue = m_fCounterTarget = 0.0f;
    BuildStyleElements();
    // Set last, so Update and the guarded events do nothing until the elements exist.
    m_bInit = true;
}

// Chooses the rows, map and bar of the race style, once, from Init. RefreshStyle has a matching
// case for each style and writes to the elements made here, so the two switches must change
// together. Elements a style does not build keep id 0, which SetElementVisible ignores.
void cResidentCarLayout::BuildStyleElements()
{
    switch (RaceStyle())
    {
    case 0:
        break;
    case 1:
    case 9:
    case 13:
        BuildCheckpoint(), BuildLapCounter(), BuildTimerRow(), BuildBestLapRow();
        BuildPositionBar(2);
        break;
    case 2:
    case 4:
        BuildScoreRow(2), BuildTimerRow(), BuildMinimap(), BuildPositionBar(1);
        break;
    case 3:
        BuildScoreRow(1), BuildTimerRow(), BuildMinimap(), BuildPositionBar(1);
        break;
    case 5:
        BuildTimerRow(), BuildMinimap();
        break;
    case 6:
        BuildScoreRow(0), BuildTotalRow(), BuildTimerRow(), BuildPositionBar(3);
        BuildRoundRow(2);
        break;
    case 7:
    case 15:
        BuildScoreRow(0), BuildTimerRow(), BuildMinimap(), BuildPositionBar(1);
        break;
    case 8:
        BuildScoreRow(0), BuildTimerRow(), BuildPositionBar(2), BuildRoundRow(1);
        break;
    case 10:
        BuildTimerRow(), BuildScoreRow(4), BuildMinimap(), BuildPositionBar(1);
        // The one style that fills the hit-out group. In the others the group stays empty and
        // ShowHitOut has no effect.
        BuildHitOut();
        break;
    case 11:
        BuildTimerRow(), BuildScoreRow(3), BuildMinimap(), BuildPositionBar(1);
        break;
    case 12:
        BuildTimerRow();
        break;
    case 14:
        BuildTimerRow(), BuildPositionBar(1), BuildScoreRow(5);
        break;
    case 16:
        BuildCheckpoint(), BuildTimerRow(), BuildMinimap(), BuildPositionBar(1);
        break;
    case 17:
        BuildMinimap(), BuildTimerRow(), BuildPositionBar(1);
        break;
    case 18:
        // Only team 0 has checkpoints and laps in this style. RefreshStyle and Reset repeat the
        // same team test and must stay in step with it.
        if (m_eTeam == 0)
        {
            BuildCheckpoint(), BuildLapCounter();
        }
        BuildPositionBar(1), BuildTimerRow(), BuildMinimap();
        break;
    case 19:
        BuildScoreRow(6), BuildTimerRow(), BuildPositionBar(1);
        break;
    default:
        LC_ERROR("unmanaged racestyle");
        break;
    }
}

// ---- Update.

void cResidentCarLayout::Update(const sRaceRecord& rPlayer, const sRaceRecord* pOpponent)
{
    if (!m_bInit)
    {
        return;
    }
    UpdateGaugeFlash();
    const double dNow = Now();
    if (m_bCountdownShown && dNow > m_dCountdownTime + k_TIMED_SHOW)
    {
        m_bCountdownShown = false;
        for (uint32_t uID : m_auCountdown)
        {
            SetElementVisible(uID, false);
        }
    }
    // The cast turns a negative off-course value into a large number, which ends in the error case
    // of UpdateTracking.
    UpdateTracking(static_cast<uint32_t>(rPlayer.m_iOffCourse));
    if (m_bBattleUnlockedShown && dNow > m_dBattleUnlockedTime + k_TIMED_SHOW)
    {
        m_bBattleUnlockedShown = false;
        SetElementsVisible(m_auBattleUnlocked, false);
    }
    UpdateCountText(rPlayer);
    UpdateScoreCounter();
    RefreshStyle(rPlayer, pOpponent);
}

// Ends or continues what StartGaugeBlink began, according to the gauge state. Full lets a flash
// run for 0.3 s, empty blinks the low-power group for as long as the state lasts, and any other
// state stops a flash at once. A start time of 0.0 means that no flash is running.
void cResidentCarLayout::UpdateGaugeFlash()
{
    const double dNow = Now();
    switch (m_uGaugeState)
    {
    case 1:
        if (m_dGaugeFlashStart > 0.0 && dNow - m_dGaugeFlashStart >= k_GAUGE_FLASH)
        {
            m_dGaugeFlashStart = 0.0;
            SetElementVisible(m_uFullFlash, false);
            SetElementsVisible(m_auLowPower, false);
        }
        break;
    case 0:
        // The style is read from the data bank's current parameters and not from the infos copied
        // at Init. StartGaugeBlink reads the same source, so both agree on when the low-power
        // group is used.
        if (m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_iRaceStyle !=
            k_STYLE_DOWNHILL)
        {
            // Counts 0.3 s phases since the stamp: even ones show the group, odd ones hide it.
            // With a start of 10.0, 10.2 is phase 0 (shown), 10.4 phase 1 (hidden) and 10.7 phase
            // 2 (shown). A finished car hides it in both.
            const int64_t iPhase =
                static_cast<int64_t>((dNow - m_dGaugeFlashStart) / k_GAUGE_FLASH);
            SetElementsVisible(m_auLowPower, !((iPhase & 1) != 0 || m_bFinished));
        }
        break;
    default:
        if (m_dGaugeFlashStart > 0.0)
        {
            m_dGaugeFlashStart = 0.0;
            SetElementVisible(m_uFullFlash, false);
            SetElementsVisible(m_auLowPower, false);
        }
        break;
    }
}

// Shows at most one of the two messages. Wrong way appears at once, while too far away must last
// more than a second first.
void cResidentCarLayout::UpdateTracking(uint32_t uMessage)
{
    switch (uMessage)
    {
    case 0:
        SetElementsVisible(m_auWrongWay, false);
        SetElementsVisible(m_auTooFarAway, false);
        // Forgets the excursion, so the next one has to last a full second again before its
        // message appears.
        m_dTooFarStart = 0.0;
        break;
    case 1:
        SetElementsVisible(m_auWrongWay, true);
        SetElementsVisible(m_auTooFarAway, false);
        m_dTooFarStart = 0.0;
        break;
    case 2:
    {
        const double dNow = Now();
        // 0.0 marks that no excursion is being timed. The start is stamped once and kept over the
        // following frames; stamping it on each frame would keep the message from ever appearing.
        if (m_dTooFarStart == 0.0)
        {
            m_dTooFarStart = dNow;
        }
        // Until the second has passed neither group is touched, so a wrong-way message already on
        // screen stays up during the wait.
        if (dNow > m_dTooFarStart + k_TIMED_SHOW)
        {
            SetElementsVisible(m_auWrongWay, false);
            SetElementsVisible(m_auTooFarAway, true);
        }
        break;
    }
    default:
        LC_ERROR("unknown tracking message");
        break;
    }
}

void cResidentCarLayout::UpdateCountText(const sRaceRecord& rPlayer)
{
    if (m_dCountStart >= 0.0)
    {
        const double dDuration = std::trunc(m_sInitInfos.m_tTimeLimit);
        // Clamped at 0: once the duration is over by more than a second the count stays there.
        const double dLeft = std::max(
            0.0, std::trunc(m_sInitInfos.m_tTimeLimit - (Now() - m_dCountStart) + 1.0));
        const double dValue = std::min(std::max(0.0, dDuration), dLeft);
        m_sText.Format("(%2d)", ToInt(dValue));
        SetText(m_uCountText, m_sText);
    }
    // Comes after the count so that it has the last word: the text is hidden in the same frame and
    // the counting stops.
    if (rPlayer.m_bAllFinished)
    {
        m_dCountStart = -1.0;
        SetElementVisible(m_uCountText, false);
    }
}

void cResidentCarLayout::UpdateScoreCounter()
{
    // Written as a negated comparison so that a NaN on either side also stops the counter.
    if (m_uScoreCounterText == 0 || !(m_fCounterTarget > m_fCounterValue))
    {
        return;
    }
    const float fStep = static_cast<float>(m_pEngines->GetDataBank()->GetLoopDelaySim());
    const float fTarget = m_fCounterTarget;
    // The rate depends on the target: 300 gives 300 / (101 / 1000), about 2970 per unit of loop
    // delay, and large targets level off near 3000.
    m_fCounterValue += fStep * (fTarget / ((fTarget / 3.0f + 1.0f) / 1000.0f));
    // Lands exactly on the target, which makes the test at the top end the counting on the next
    // call.
    m_fCounterValue = std::min(m_fCounterValue, fTarget);
    GetString(210, m_sText);
    m_sText.AppendText(" : ");
    m_sText.AppendInt(ToInt(m_fCounterValue));
    SetText(m_uScoreCounterText, m_sText);
}

void cResidentCarLayout::SetTimeText(uint32_t uHUDID, double dSeconds)
{
    // m_sText is one scratch buffer shared by the formatting methods here. Its content must reach
    // SetText before another of them runs.
    FormatRaceTime(m_sText, static_cast<float>(dSeconds));
    SetText(uHUDID, m_sText);
}

void cResidentCarLayout::SetRoundText(int32_t iRoundsDone)
{
    const uint32_t uCount = m_sInitInfos.m_uAttempts;
    // Shows the round under way, not the rounds done, and stops at the total: with 3 rounds, 0
    // done reads "1/3" and 3 done still reads "3/3". The sum is made in 64 bits so that the
    // largest 32-bit count cannot overflow.
    const int64_t iShown = std::min<int64_t>(static_cast<int64_t>(iRoundsDone) + 1, uCount);
    m_sText.Format("%1d/%1d", static_cast<int32_t>(iShown), static_cast<int32_t>(uCount));
    SetText(m_uRoundText, m_sText);
}

void cResidentCarLayout::RefreshStyle(const sRaceRecord& rPlayer, const sRaceRecord* pOpponent)
{
    const int32_t iStyle = RaceStyle();
    const bool bTwoTeams = iStyle == 2 || iStyle == 3 || iStyle == 4;
    // The opponent's score counts only in styles 2, 3 and 4. Elsewhere, or without an opponent, 0
    // is passed on.
    const int32_t iOpponent = bTwoTeams && pOpponent != nullptr ? pOpponent->m_iScore : 0;
    const uint32_t uMax = m_sInitInfos.uScoreMax;
    // These helpers capture by reference and are called only within this method, so the records
    // they read are still alive.
    auto Score = [&] { UpdateScore(rPlayer.m_iScore, uMax, iOpponent); };
    auto Time = [&] { SetTimeText(m_uTimeText, rPlayer.m_tTime); };
    auto Bar = [&] { UpdatePositionBar(rPlayer.m_afAdvancements); };
    auto Map = [&] { UpdateMinimap(rPlayer.m_aavPositions); };
    auto Lap = [&] { UpdateLapCounter(rPlayer.m_iLaps, m_sInitInfos.m_uRounds); };
    switch (iStyle)
    {
    case 0:
        break;
    case 1:
    case 9:
    case 13:
        UpdateCheckpointFlash(), Lap(), Time();
        SetTimeText(m_uBestText, rPlayer.m_tSecondTime);
        Bar();
        break;
    case 2:
    case 4:
    case 15:
        Score(), Time(), Map(), Bar();
        break;
    case 3:
    case 7:
    case 10:
    case 11:
        Score(), Time(), Bar(), Map();
        break;
    case 5:
        Time(), Map();
        break;
    case 6:
        Score(), Time();
        // This style shows two figures: the score row takes m_iScore and the total row takes
        // m_iJumpScore.
        m_sText.Format("%3d", rPlayer.m_iJumpScore);
        SetText(m_uTotalText, m_sText);
        Bar();
        SetRoundText(rPlayer.m_iAttempts);
        break;
    case 8:
        Score(), Time(), Bar();
        SetRoundText(rPlayer.m_iAttempts);
        break;
    case 12:
        Time();
        break;
    case 14:
        Time(), Score(), Bar();
        break;
    case 16:
        UpdateCheckpointFlash(), Time(), Map(), Bar();
        break;
    case 17:
        Map(), Time(), Bar();
        break;
    case 18:
        if (m_eTeam == 0)
        {
            UpdateCheckpointFlash(), Lap();
        }
        Time(), Bar(), Map();
        break;
    case 19:
        Score(), Time(), Bar();
        break;
    default:
        // An unknown style is reported on each Update, not only once at Init.
        LC_ERROR("unmanaged racestyle");
        break;
    }
}

// ---- Events.

void cResidentCarLayout::AddElement(uint32_t uHUDID, bool bVisible)
{
    if (m_pElements == nullptr)
    {
        return;
    }
    // The size before the Add is the index the new entry will get: with five entries already in
    // the list, the id maps to 5. Removing or reordering earlier entries would make the stored
    // indices point at the wrong elements. Registering an id again redirects it to the newer
    // entry.
    m_tIdMap[uHUDID] = m_pElements->GetSize();
    m_pElements->Add(sInterfaceObject{uHUDID, static_cast<uint8_t>(bVisible ? 1 : 0)});
}

void cResidentCarLayout::SetElementVisible(uint32_t uHUDID, bool bVisible)
{
    if (uHUDID == 0 || m_pElements == nullptr)
    {
        return;
    }
    const auto it = m_tIdMap.find(uHUDID);
    // The bound check covers a list that has become shorter since the id was registered. Unknown
    // ids are ignored, so callers need not know which elements the style built.
    if (it != m_tIdMap.end() && it->second < m_pElements->GetSize())
    {
        (*m_pElements)[it->second].m_uVisible = bVisible ? 1 : 0;
    }
}

void cResidentCarLayout::SetElementsVisible(const lcArray<uint32_t>& rGroup, bool bVisible)
{
    for (uint32_t i = 0; i < rGroup.GetSize(); ++i)
    {
        SetElementVisible(rGroup[i], bVisible);
    }
}

bool cResidentCarLayout::IsElementVisible(uint32_t uHUDID) const
{
    const auto it = m_tIdMap.find(uHUDID);
    return m_pElements != nullptr && it != m_tIdMap.end() && it->second < m_pElements->GetSize() &&
           (*m_pElements)[it->second].m_uVisible != 0;
}

uint32_t cResidentCarLayout::GetElementCount() const
{
    // Counts the distinct ids in the map, not the entries of the car's list.
    return static_cast<uint32_t>(m_tIdMap.size());
}

void cResidentCarLayout::StartGaugeBlink(bool bEmpty)
{
    if (!m_bInit)
    {
        return;
    }
    // Stamped before the finished test, so the time moves on even when nothing is shown. In the
    // empty state it is also the origin of the blink phases, so the blink begins with the group
    // visible.
    m_dGaugeFlashStart = Now();
    if (m_bFinished)
    {
        return;
    }
    const bool bDownhill = m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams
                               .m_iRaceStyle == k_STYLE_DOWNHILL;
    // Downhill has no low-power blink, so an empty gauge there gets the full flash instead.
    if (bEmpty && !bDownhill)
    {
        SetElementsVisible(m_auLowPower, true);
    }
    else
    {
        SetElementVisible(m_uFullFlash, true);
    }
}

void cResidentCarLayout::ShowReticule(bool bVisible)
{
    if (m_bInit && m_uReticule != 0)
    {
        SetElementVisible(m_uReticule, bVisible);
    }
}

void cResidentCarLayout::PlaceReticule(float fX, float fY)
{
    if (m_bInit && m_pEngines->GetHUD(m_uReticule) != nullptr)
    {
        m_pEngines->SetHUDPosition(m_uReticule, fX, fY);
    }
}

// Needs no start test: before Init the element list is null and SetElementVisible returns without
// effect.
void cResidentCarLayout::ShowWaitingPlayers(bool bVisible)
{
    SetElementsVisible(m_auRoundWaiting, bVisible);
}

void cResidentCarLayout::ShowCountText(bool bStart)
{
    if (!m_bInit)
    {
        return;
    }
    if (bStart)
    {
        m_dCountStart = Now();
        // Writes the full limit at once, so the text is right before the next Update recomputes
        // it.
        m_sText.Format("(%2d)", ToInt(m_sInitInfos.m_tTimeLimit));
        SetText(m_uCountText, m_sText);
        SetElementVisible(m_uCountText, true);
    }
    else
    {
        m_dCountStart = -1.0;
        SetElementVisible(m_uCountText, false);
    }
}

void cResidentCarLayout::ShowCountdownStep(int32_t iCountdown, bool bNetworkGame)
{
    if (!m_bInit)
    {
        return;
    }
    // Handled before the range test, which would reject the negative step. Outside a network game
    // it changes nothing.
    if (iCountdown == k_COUNTDOWN_STEP_WAITING_FOR_PLAYERS)
    {
        if (bNetworkGame)
        {
            SetElementsVisible(m_auWaiting, true);
        }
        return;
    }
    if (iCountdown == -3)
    {
        return;
    }
    if (iCountdown < 0 || iCountdown >= static_cast<int32_t>(k_COUNTDOWN_NUM_IMAGES))
    {
        // The step may come from a network peer: dropped with a trace, never a box.
        LC_TRACE("iCountdown >= 0 && iCountdown < k_COUNTDOWN_NUM_IMAGES");
        return; // there are only four images: nothing more is shown
    }
    // Any valid step means the wait is over. The ignored steps above return earlier and leave the
    // waiting message as it is.
    SetElementsVisible(m_auWaiting, false);
    // Takes down the previous picture if its second is not over yet, so that two countdown
    // pictures never overlap.
    if (m_bCountdownShown)
    {
        for (uint32_t uID : m_auCountdown)
        {
            SetElementVisible(uID, false);
        }
    }
    m_bCountdownShown = true;
    // Restarts the second for each step, so a quick sequence of steps is not cut short by the
    // first one's timer.
    m_dCountdownTime = Now();
    SetElementVisible(m_auCountdown[iCountdown], true);
}

// The score pictures share one flag and one start time, so a later event replaces the start of the
// earlier one.
void cResidentCarLayout::ShowScoreEvent(uint32_t uPicture)
{
    if (!m_bInit)
    {
        return;
    }
    m_bScorePictureShown = true;
    m_dScorePictureTime = Now();
    SetElementVisible(uPicture, true);
}

void cResidentCarLayout::ShowCheckpointPassed()
{
    if (!m_bInit)
    {
        return;
    }
    m_bCheckpointShown = true;
    m_dCheckpointTime = Now();
    SetElementVisible(m_uCheckpointPicture, true);
}

void cResidentCarLayout::ShowWrongCheckpoint()
{
    if (!m_bInit)
    {
        return;
    }
    // Has its own flag and time, apart from those of the checkpoint picture, so one event does not
    // shift the timing of the other.
    m_bWrongCheckpointShown = true;
    m_dWrongCheckpointTime = Now();
    SetElementsVisible(m_auWrongCheckpoint, true);
}

void cResidentCarLayout::ShowBattleUnlocked()
{
    if (!m_bInit)
    {
        return;
    }
    // Update hides the group once the second is over. A repeated call while it is up starts the
    // second again.
    m_bBattleUnlockedShown = true;
    m_dBattleUnlockedTime = Now();
    SetElementsVisible(m_auBattleUnlocked, true);
}

void cResidentCarLayout::ShowHitOut()
{
    if (m_bInit)
    {
        SetElementsVisible(m_auHitOut, true);
    }
}

// Lists the styles for which BuildStyleElements builds a minimap. ShowFinish and Reset use it to
// hide and restore the map, so a style missing here would keep its map on screen after the finish.
bool cResidentCarLayout::IsMinimapStyle() const
{
    switch (RaceStyle())
    {
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 10:
    case 11:
    case 15:
    case 16:
    case 17:
    case 18:
        return true;
    default:
        return false;
    }
}

void cResidentCarLayout::ShowFinish(int32_t iRank)
{
    if (!m_bInit)
    {
        return;
    }
    SetElementVisible(m_uGaugeBackground, false);
    SetElementVisible(m_uGaugeFill, false);
    SetElementVisible(m_uFullFlash, false);
    SetElementsVisible(m_auLowPower, false);
    if (IsMinimapStyle())
    {
        SetElementVisible(m_uMinimap, false);
    }
    // Unsigned, so a negative rank becomes a very large one and takes the finish picture. Rank 0
    // gets neither a laurel nor that picture.
    const uint32_t uRank = static_cast<uint32_t>(iRank);
    if (uRank >= 1 && uRank <= 3)
    {
        // Ranks count from 1 and the laurels from 0: rank 2 shows m_auLaurels[1].
        SetElementVisible(m_auLaurels[uRank - 1], true);
    }
    else if (uRank > 3)
    {
        SetElementVisible(m_uFinishPicture, true);
    }
    const sChallengeInitInfos& r = m_sInitInfos;
    if (r.m_eRaceMode == 0 && r.m_eChampionType == 4)
    {
        FillBestTimes();
    }
    const sGameParams& rParams = m_pEngines->GetDataBank()->GetLocalGameParams();
    if (rParams.m_sRaceParams.m_eRaceMode != 0)
    {
        ShowResultTable(true);
        // Only ranks 1 to 8 have a picture: any other rank leaves the bar as it is.
        if (m_uAdvancementBar != 0 && uRank >= 1 && uRank <= k_MAX_PLAYERS)
        {
            // iRank counts from 1 and m_iShownRank from 0, hence the + 1. With index 4 on show and
            // a final rank of 3, picture 4 is hidden, picture 2 shown and 2 stored. The picture is
            // moved below even when the rank has not changed.
            if (iRank != m_iShownRank + 1)
            {
                if (m_iShownRank >= 0)
                {
                    SetElementVisible(m_auRankPictures[m_iShownRank], false);
                }
                SetElementVisible(m_auRankPictures[iRank - 1], true);
                m_iShownRank = iRank - 1;
            }
            MoveRankPicture(iRank - 1);
        }
    }
    // From here until Reset, UpdateGaugeFlash keeps the low-power group hidden and StartGaugeBlink
    // shows nothing, so the gauge parts hidden above are not brought back by a late blink.
    m_bFinished = true;
}

// Takes the display back to the running race: undoes what ShowFinish hid or showed, stops the
// count text and drops pending event pictures. Tracking messages and countdown pictures are left
// alone, because the next Update sets the first from the player's record and its timer ends the
// second.
void cResidentCarLayout::Reset()
{
    if (!m_bInit)
    {
        return;
    }
    m_bFinished = false;
    // The flags go down together with the pictures hidden below, so no old timer is left pending
    // for a picture shown later.
    m_bCheckpointShown = m_bWrongCheckpointShown = m_bScorePictureShown = false;
    m_bBattleUnlockedShown = false;
    SetElementsVisible(m_auBattleUnlocked, false);
    ShowWaitingPlayers(false);
    m_dCountStart = -1.0;
    SetElementVisible(m_uCountText, false);
    const int32_t iStyle = RaceStyle();
    // The branches follow the event pictures of each style. Styles from 0 to 19 that match none of
    // them have nothing hidden here, and only numbers outside that range are reported.
    if (iStyle == 1 || iStyle == 9 || iStyle == 13 || (iStyle == 18 && m_eTeam == 0))
    {
        SetElementVisible(m_uLapPicture, false);
        SetElementVisible(m_uCheckpointPicture, false);
        SetElementsVisible(m_auWrongCheckpoint, false);
    }
    else if (iStyle == 16)
    {
        SetElementVisible(m_uCheckpointPicture, false);
        SetElementsVisible(m_auWrongCheckpoint, false);
    }
    else if (iStyle == 2 || iStyle == 3 || iStyle == 4 || iStyle == 6 || iStyle == 7 ||
             iStyle == 8 || iStyle == 11 || iStyle == 15 || iStyle == 19)
    {
        SetElementVisible(m_auScorePictures[0], false);
        SetElementVisible(m_auScorePictures[1], false);
    }
    else if (iStyle < 0 || iStyle > k_STYLE_LAST)
    {
        LC_ERROR("unmanaged racestyle");
    }
    SetElementVisible(m_uFinishPicture, false);
    SetElementsVisible(m_auHitOut, false);
    for (uint32_t uID : m_auLaurels)
    {
        SetElementVisible(uID, false);
    }
    if (IsMinimapStyle())
    {
        SetElementVisible(m_uMinimap, true);
    }
    SetElementVisible(m_uGaugeBackground, true);
    SetElementVisible(m_uGaugeFill, true);
    SetElementVisible(m_uFullFlash, false);
    SetElementsVisible(m_auLowPower, false);
    ClearResults();
}
