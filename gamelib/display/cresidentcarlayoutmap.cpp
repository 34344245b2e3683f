// The in-race display's minimap markers and position bar.
#include <algorithm>

#include "cdatabank.h"
#include "cengines.h"
#include "cresidentcarlayout.h"
#include "globals.h"
#include "lcglobals.h"
#include "lghud.h"

namespace
{
// Marker kinds and the team-layout picture each one shows.
enum : uint32_t
{
    // These values index k_auKIND_PICTURE, so the order here and the order there must change
    // together. The closing count also serves BuildPositionBar as the mark for "no marker".
    k_KIND_OPPONENT_CAR = 0,
    k_KIND_PLAYER_CAR,
    k_KIND_TARGET_CAR,
    k_KIND_PLAYER_OBJECT,
    k_KIND_BAR_PLAYER,
    k_KIND_BAR_OPPONENT,
    k_KINDS
};
// Index of the picture in the data bank's team layout (ImpactCross, PlayerObject, PlayerCar,
// OpponentCar, TargetCar, Player, Opponent).
constexpr uint32_t k_auKIND_PICTURE[k_KINDS] = {3, 2, 4, 1, 5, 6};
// One more than the eight teams, for the none team 8. It is also the distance between the groups
// of marker lists.
constexpr uint32_t k_SLOTS = 9;

int32_t Trunc(float f)
{
    return static_cast<int32_t>(f);
}
} // namespace

int32_t cResidentCarLayout::PlayerTeam(uint32_t uPlayer) const
{
    // Guards the array access; the none team returned here leads to the last row of the team
    // layout.
    if (uPlayer >= k_MAX_PLAYERS)
    {
        return 8; // the none team
    }
    return m_pEngines->GetDataBank()->GetLocalGameParams().sPlayers[uPlayer].m_sPlayerInfo.m_eTeam;
}

uint32_t cResidentCarLayout::CreateMinimapMarker(uint32_t uKind, int32_t eTeam)
{
    // A negative team turns into a large unsigned number and takes the last row, like one that is
    // too high.
    const uint32_t uTeam = static_cast<uint32_t>(eTeam) < k_SLOTS ? static_cast<uint32_t>(eTeam)
                                                                 : k_SLOTS - 1;
    const uint32_t uPicture = k_auKIND_PICTURE[uKind % k_KINDS];
    const char* pName = m_pEngines->GetDataBank()->m_asTeamLayout[uTeam][uPicture].GetText();
    // The position is provisional: both callers place the marker again with their own alignment
    // and layer.
    return NewPicture(pName, {0, 0, -1, -1, 0, false, m_afScaleB}, false);
}

void cResidentCarLayout::AddMarker(uint32_t uList, uint32_t uKind, int32_t eTeam, int32_t iLayer)
{
    sLayoutMarker s;
    s.m_uHUDID = CreateMinimapMarker(uKind, eTeam);
    Place(s.m_uHUDID, {0, 0, 1, 1, iLayer, true, m_afScaleB});
    // The place in the list matters, because UpdateMinimap pairs the marker at index k with the
    // position at index k.
    m_aasMarkers[uList].Add(s);
}

void cResidentCarLayout::BuildMinimap()
{
    const sChallengeInitInfos& r = m_sInitInfos;
    const float* B = m_afScaleB;
    // Zero tells UpdateMinimap that there is no map to draw on, which keeps the markers hidden.
    m_uMinimap = 0;
    if (r.m_sMinimap.m_bValid)
    {
        m_uMinimap = NewPicture(r.m_sMinimap.m_sName.GetText(),
                                {Trunc(3.0f * B[0]), Trunc(3.0f * B[1]), 1, 1, 1, true, B}, true);
    }
    // The lists come in groups of nine: opponent cars from 0, player cars from 9, target cars from
    // 18, objects from 27. For player 2 these are lists 2, 11, 20 and 29.
    for (uint32_t i = 0; i < k_MAX_PLAYERS; ++i)
    {
        const int32_t eTeam = PlayerTeam(i);
        const uint32_t uRelation = r.m_auRelations[i];
        if (uRelation == 1 || uRelation == 3)
        {
            AddMarker(i, k_KIND_OPPONENT_CAR, eTeam, 3);
        }
        else if (uRelation == 2)
        {
            AddMarker(k_SLOTS + i, k_KIND_PLAYER_CAR, eTeam, 3);
        }
        // Comes on top of the car marker, so in a chase a player can have markers in two lists.
        if (r.m_bChase)
        {
            AddMarker(2 * k_SLOTS + i, k_KIND_TARGET_CAR, eTeam, 3);
        }
    }
    for (uint32_t c = 0; c < k_SLOTS; ++c)
    {
        // The slot after the last player holds objects without an owner, which are drawn for the
        // none team.
        const int32_t eTeam = c < k_MAX_PLAYERS ? PlayerTeam(c) : 8;
        for (uint32_t n = 0; n < r.m_auObjectCounts[c]; ++n)
        {
            AddMarker(3 * k_SLOTS + c, k_KIND_PLAYER_OBJECT, eTeam, 2);
        }
    }
}

// pLists must point to k_MARKER_LISTS arrays, grouped as in BuildMinimap. Positions beyond the
// number of markers in a list are ignored.
void cResidentCarLayout::UpdateMinimap(const lcArray<P3d>* pLists)
{
    const sChallengeMinimap& rBox = m_sInitInfos.m_sMinimap;
    const float fExtentX = rBox.m_vMax.x - rBox.m_vMin.x;
    const float fExtentZ = rBox.m_vMax.z - rBox.m_vMin.z;
    // A box without extent, or no minimap picture to map onto: every marker stays hidden.
    const lgHud* pMap = m_uMinimap != 0 ? m_pEngines->GetHUD(m_uMinimap) : nullptr;
    const bool bMappable = fExtentX != 0.0f && fExtentZ != 0.0f && pMap != nullptr;
    const float* B = m_afScaleB;
    for (uint32_t l = 0; l < k_MARKER_LISTS; ++l)
    {
        lcArray<sLayoutMarker>& rMarkers = m_aasMarkers[l];
        const uint32_t uPositions = pLists[l].GetSize();
        for (uint32_t k = 0; k < rMarkers.GetSize(); ++k)
        {
            sLayoutMarker& m = rMarkers[k];
            // A marker without a position this time is hidden but kept for later refreshes.
            if (k >= uPositions)
            {
                SetElementVisible(m.m_uHUDID, false);
                continue;
            }
            const P3d& p = pLists[l][k];
            m.m_fX = p.x, m.m_fY = p.y, m.m_fZ = p.z;
            if (!bMappable)
            {
                SetElementVisible(m.m_uHUDID, false);
                continue;
            }
            // Turns the world position into a fraction of the box. With x from -100 to 300, a car
            // at 0 gives 0.25; on a map 200 wide with offset 3 that is 53, before the scale is
            // applied below.
            const float f = (p.x - rBox.m_vMin.x) / fExtentX;
            const float g = (p.z - rBox.m_vMin.z) / fExtentZ;
            const bool bInside = f >= 0.0f && f <= 1.0f && g >= 0.0f && g <= 1.0f;
            // Outside the box the last map position is kept, and the marker is hidden.
            if (bInside)
            {
                m.m_iMapX = Trunc(static_cast<float>(pMap->m_iWidth) * f +
                                  static_cast<float>(pMap->m_iOffsetX));
                m.m_iMapY = Trunc(static_cast<float>(pMap->m_iHeight) * g +
                                  static_cast<float>(pMap->m_iOffsetY));
            }
            SetElementVisible(m.m_uHUDID, bInside && !m_bFinished);
            m_pEngines->SetHUDPosition(m.m_uHUDID, static_cast<float>(m.m_iMapX) * B[0],
                                       static_cast<float>(m.m_iMapY) * B[1]);
        }
    }
}

void cResidentCarLayout::BuildPositionBar(int32_t iRow)
{
    const int32_t eChampion = m_sInitInfos.m_eChampionType;
    if (eChampion >= 0 && eChampion <= 2)
    {
        return;
    }
    const float* A = m_afScaleA;
    const int32_t iX = Trunc(10.0f * A[0]);
    // Five more than the height BuildRoundRow uses for the same row: 65, then 95 for row 2 and 125
    // for row 3, before scaling.
    const int32_t iY = Trunc(static_cast<float>(iRow < 2 ? 65 : iRow * 30 + 35) * A[1]);
    m_uAdvancementBar = NewPicture("HUD/In/AdvancementBar.png", {iX, iY, -1, -1, 1, true, A}, true);
    // Clearing first matters, since an id of 0 is the test below for a team that has no marker
    // yet.
    for (sLayoutTeamMarker& r : m_asTeamMarkers)
    {
        r = sLayoutTeamMarker();
    }
    for (uint32_t i = 0; i < k_MAX_PLAYERS; ++i)
    {
        const int32_t eTeam = PlayerTeam(i);
        const uint32_t uRelation = m_sInitInfos.m_auRelations[i];
        const bool bTeam = static_cast<uint32_t>(eTeam) < k_MAX_PLAYERS;
        uint32_t uKind = k_KINDS;
        // Opponents of one team share a marker, made for the first of them.
        if (bTeam && uRelation == 1 && m_asTeamMarkers[eTeam].m_uHUDID == 0)
        {
            uKind = k_KIND_BAR_OPPONENT;
        }
        else if (bTeam && uRelation == 2)
        {
            uKind = k_KIND_BAR_PLAYER;
        }
        if (uKind != k_KINDS)
        {
            sLayoutTeamMarker& r = m_asTeamMarkers[eTeam];
            r.m_uHUDID = CreateMinimapMarker(uKind, eTeam);
            Place(r.m_uHUDID, {iX, iY, -1, -1, 2, false, A});
            r.m_iBarX = iX;
            r.m_iBarY = iY;
        }
        // Index i holds the picture for rank i + 1, so the zero-based rank found in
        // UpdatePositionBar can be used directly.
        m_sText.Format("HUD/In/Rank%d.png", static_cast<int32_t>(i + 1));
        m_auRankPictures[i] = NewPicture(m_sText.GetText(), {iX, iY, -1, -1, 3, false, A}, false);
    }
}

void cResidentCarLayout::UpdatePositionBar(const float* pProgress)
{
    if (m_uAdvancementBar == 0)
    {
        return;
    }
    float afTeam[k_MAX_PLAYERS];
    // -1 marks a team without a player. Since a team takes the best progress among its players,
    // any real progress of 0 or more replaces it.
    std::fill(std::begin(afTeam), std::end(afTeam), -1.0f);
    for (uint32_t i = 0; i < k_MAX_PLAYERS; ++i)
    {
        const uint32_t uTeam = static_cast<uint32_t>(PlayerTeam(i));
        if (uTeam < k_MAX_PLAYERS) // a slot without one of the eight teams has no place
        {
            afTeam[uTeam] = std::max(afTeam[uTeam], pProgress[i]);
        }
    }
    const int32_t iBarWidth = Width(m_uAdvancementBar);
    float fBarX = 0.0f, fBarY = 0.0f;
    m_pEngines->GetHUDPosition(m_uAdvancementBar, fBarX, fBarY);
    const uint32_t uOwn = static_cast<uint32_t>(m_eTeam);
    const float fOwn = uOwn < k_MAX_PLAYERS ? afTeam[uOwn] : -1.0f;
    int32_t iRank = -1;
    for (uint32_t t = 0; t < k_MAX_PLAYERS; ++t)
    {
        if (afTeam[t] < 0.0f)
        {
            continue;
        }
        sLayoutTeamMarker& r = m_asTeamMarkers[t];
        const int32_t iMarkerWidth = Width(r.m_uHUDID);
        // A progress beyond the goal stays at the bar's end.
        const float fOnBar = std::min(afTeam[t], 1.0f);
        // The marker's own width is taken off the distance, so it ends flush with the bar. A bar
        // of 200 and a marker of 20 at progress 0.5 and scale 1.5 give 135 past the bar's start.
        r.m_iBarX = Trunc(static_cast<float>(iBarWidth - iMarkerWidth) * fOnBar * m_afScaleA[0]) +
                    Trunc(fBarX);
        SetElementVisible(r.m_uHUDID, true);
        if (r.m_uHUDID != 0)
        {
            m_pEngines->SetHUDPosition(r.m_uHUDID, static_cast<float>(r.m_iBarX),
                                       static_cast<float>(r.m_iBarY));
        }
        // One team with progress is enough for a rank; without one it stays -1 and no rank picture
        // is shown.
        iRank = std::max(iRank, 0);
        // Counts the teams strictly ahead, using progress before the cap. With 0.6 against 0.8 and
        // 0.6 the rank is 1, which shows "Rank2.png"; equal teams share the better rank.
        if (t != uOwn && afTeam[t] > fOwn)
        {
            ++iRank;
        }
    }
    // After the finish the team markers still move, but the rank picture stays as it was.
    if (m_bFinished)
    {
        return;
    }
    if (iRank != m_iShownRank)
    {
        if (m_iShownRank >= 0)
        {
            SetElementVisible(m_auRankPictures[m_iShownRank % k_MAX_PLAYERS], false);
        }
        if (iRank >= 0)
        {
            SetElementVisible(m_auRankPictures[iRank % k_MAX_PLAYERS], true);
        }
        m_iShownRank = iRank;
    }
    // Done even when the rank is unchanged, because the player's marker has moved. It has to
    // follow the loop that updates m_iBarX.
    if (iRank >= 0)
    {
        MoveRankPicture(iRank);
    }
}

void cResidentCarLayout::MoveRankPicture(int32_t iRank)
{
    const uint32_t uOwn = static_cast<uint32_t>(m_eTeam);
    // Both values are used as array indices below, and a player without one of the eight teams has
    // no marker to follow.
    if (iRank < 0 || static_cast<uint32_t>(iRank) >= k_MAX_PLAYERS || uOwn >= k_MAX_PLAYERS)
    {
        return;
    }
    const sLayoutTeamMarker& r = m_asTeamMarkers[uOwn];
    m_pEngines->SetHUDPosition(m_auRankPictures[iRank], static_cast<float>(r.m_iBarX),
                               static_cast<float>(r.m_iBarY));
}
