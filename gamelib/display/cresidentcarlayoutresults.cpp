// The in-race display's result table and championship panel.
#include <algorithm>
#include <utility>

#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cresidentcarlayout.h"
#include "cresidentobject.h"
#include "globals.h"
#include "lcglobals.h"
#include "lghud.h"

namespace
{
constexpr const char* k_pRESULT_FONT = "Arial_black24";
constexpr const char* k_pPANEL_FONT = "arial_black24";
constexpr int32_t k_CHAMPION_NONE = 4;
constexpr uint32_t k_CHALLENGES = 46;
constexpr int32_t k_CARBONUS_NONE = 12;
// The panel behind the result table: a plain opaque picture stretched over the table.
constexpr const char* k_pRESULT_BACK = "HUD/In/ResultTable.png";
constexpr float k_BACK_SIZE = 16.0f; // the picture's pixels
constexpr int32_t k_BACK_MARGIN = 8; // around the texts, before scale B
constexpr int32_t k_COLUMN_GAP = 24;  // between the names and the values, before scale B
constexpr int32_t k_RANK_GAP = 8;     // between the ranks and the names, before scale B
constexpr int32_t k_ROW_STEP = 30;    // from one row to the next, before scale B
constexpr int32_t k_FIRST_ROW = -10;  // the first row's height from the middle, before scale B
// A whole name, as the race results show it.
constexpr uint32_t k_NAME_LENGTH = 18;
constexpr int32_t k_RESULTS_TITLE = 249; // "Results"

int32_t Trunc(float f)
{
    return static_cast<int32_t>(f);
}
} // namespace

int32_t cResidentCarLayout::LevelChampionType() const
{
    return m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_sScoring.m_eRankingKind;
}

void cResidentCarLayout::BuildResultRows()
{
    m_bResultTableShown = false;
    const float* B = m_afScaleB;
    const sGameParams& rParams = m_pEngines->GetDataBank()->GetLocalGameParams();
    const bool bRanked = LevelChampionType() != k_CHAMPION_NONE;
    lcStringAlloc sEmpty;
    // Created before the rows' texts, and a layer below them: drawn behind them. The table is
    // centred in the view, its texts placed by their middles.
    m_uResultBack = NewPicture(k_pRESULT_BACK, {0, 0, 0, 0, 2, true, B}, false);
    GetString(k_RESULTS_TITLE, m_sText);
    m_uResultTitle = NewText(k_pRESULT_FONT, 24.0f, 24.0f, nullptr, m_sText,
                             {0, 0, 0, 0, 3, true, B}, false);
    for (uint32_t k = 0; k < k_MAX_PLAYERS; ++k)
    {
        sLayoutResultRow& r = m_asResultRows[k];
        r.m_uUsed = 0;
        r.m_uRankText = NewText(k_pRESULT_FONT, 24.0f, 24.0f, nullptr, sEmpty,
                                {0, 0, 0, 0, 3, true, B}, false);
        r.m_uNameText = NewText(k_pRESULT_FONT, 24.0f, 24.0f, nullptr, sEmpty,
                                {0, 0, 0, 0, 3, true, B}, false);
        r.m_uValueText = NewText(k_pRESULT_FONT, 24.0f, 24.0f, nullptr, sEmpty,
                                 {0, 0, 0, 0, 3, true, B}, false);
        const sPlayerInfo& rPlayer = rParams.sPlayers[k].m_sPlayerInfo;
        if (bRanked && rPlayer.m_bActive)
        {
            m_sText.AssignText(rPlayer.m_sName.GetText());
            m_sText.Truncate(std::min(k_NAME_LENGTH, m_sText.GetLength()));
            SetText(r.m_uNameText, m_sText);
            if (lgHud* p = m_pEngines->GetHUD(r.m_uNameText))
            {
                const uint32_t c = TeamColour(rPlayer.m_eTeam);
                p->SetColor({uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
            }
            r.m_uUsed = 1;
        }
    }
}

void cResidentCarLayout::AddPlayerResult(const sRaceRecord& rPlayer, uint32_t uPlayer)
{
    if (!m_bInit)
    {
        return;
    }
    // A ranked challenge keeps each active player's row, its name written in, for that
    // player's result; any other result takes the first free row.
    sLayoutResultRow* pRow = &m_asResultRows[uPlayer % k_MAX_PLAYERS];
    if (pRow->m_uUsed == 0 || IsResultListed(pRow))
    {
        pRow = nullptr;
        for (sLayoutResultRow& r : m_asResultRows)
        {
            if (r.m_uUsed == 0)
            {
                pRow = &r;
                break;
            }
        }
    }
    if (pRow == nullptr)
    {
        LC_ASSERT(false, "uSlotIndex<k_MAX_PLAYERS");
        return; // a ninth result has no row: it is dropped
    }
    InsertResultRow(pRow, rPlayer.m_iFinalRank);
    const sGameParams& rParams = m_pEngines->GetDataBank()->GetLocalGameParams();
    const int32_t iType = rParams.m_sRaceParams.m_sScoring.m_iResultType;
    switch (iType)
    {
    case 0:
        m_sText.AssignText("");
        break;
    case 1:
        FormatRaceTime(m_sText, static_cast<float>(rPlayer.m_tTime));
        break;
    case 2:
        m_sText.Format("%3d", rPlayer.m_iScore);
        break;
    case 3:
        FormatRaceTime(m_sText, static_cast<float>(rPlayer.m_tSecondTime));
        break;
    case 4:
        m_sText.Format("%3d", rPlayer.m_iJumpScore);
        break;
    default:
        m_sText.AssignText("");
        LC_ERROR("unmanaged result type %d", iType);
        break;
    }
    SetText(pRow->m_uValueText, m_sText);
    m_sText.Format("%d - ", rPlayer.m_iFinalRank);
    SetText(pRow->m_uRankText, m_sText);
    const sPlayerInfo& rInfo = rParams.sPlayers[uPlayer % k_MAX_PLAYERS].m_sPlayerInfo;
    m_sText.AssignText(rInfo.m_sName.GetText());
    m_sText.Truncate(std::min(k_NAME_LENGTH, m_sText.GetLength()));
    SetText(pRow->m_uNameText, m_sText);
    if (lgHud* p = m_pEngines->GetHUD(pRow->m_uNameText))
    {
        const uint32_t c = TeamColour(rInfo.m_eTeam);
        p->SetColor({uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
    }
    if (m_bResultTableShown)
    {
        SetElementVisible(pRow->m_uNameText, true);
        SetElementVisible(pRow->m_uValueText, true);
        SetElementVisible(pRow->m_uRankText, true);
    }
    LayoutResultRows();
}

void cResidentCarLayout::InsertResultRow(sLayoutResultRow* pRow, int32_t iKey)
{
    if (pRow == nullptr)
    {
        return;
    }
    pRow->m_uUsed = 1;
    uint32_t uAt = m_asResultList.GetSize();
    for (uint32_t i = 0; i < m_asResultList.GetSize(); ++i)
    {
        if (static_cast<uint32_t>(m_asResultList[i].m_iKey) > static_cast<uint32_t>(iKey))
        {
            uAt = i;
            break;
        }
    }
    m_asResultList.Add(sLayoutResultKey{pRow, iKey});
    for (uint32_t i = m_asResultList.GetSize() - 1; i > uAt; --i)
    {
        m_asResultList[i] = m_asResultList[i - 1];
    }
    m_asResultList[uAt] = sLayoutResultKey{pRow, iKey};
}

// Rank, name and value in three columns, the values right-aligned, the whole table centred in
// the view, the title one row above the first, and one opaque panel behind them all.
void cResidentCarLayout::LayoutResultRows()
{
    const float* B = m_afScaleB;
    int32_t iRanks = 0, iNames = 0, iValues = 0;
    for (uint32_t i = 0; i < m_asResultList.GetSize(); ++i)
    {
        const sLayoutResultRow& r = *m_asResultList[i].m_pRow;
        iRanks = std::max(iRanks, Width(r.m_uRankText));
        iNames = std::max(iNames, Width(r.m_uNameText));
        iValues = std::max(iValues, Width(r.m_uValueText));
    }
    const int32_t iGap = iValues > 0 ? k_COLUMN_GAP : 0;
    iRanks += iRanks > 0 ? k_RANK_GAP : 0;
    const int32_t iWidth = std::max(Width(m_uResultTitle), iRanks + iNames + iGap + iValues);
    const int32_t iLeft = -iWidth / 2;
    // A text's middle, from the view's middle, for a text of width iText starting at iColumn.
    const auto At = [&](int32_t iColumn, int32_t iText)
    { return static_cast<float>(Trunc(static_cast<float>(iLeft + iColumn) * B[0] + static_cast<float>(iText) * B[0] * 0.5f)); };
    const int32_t iStep = Trunc(static_cast<float>(k_ROW_STEP) * B[1]);
    int32_t iY = Trunc(static_cast<float>(k_FIRST_ROW) * B[1]);
    m_pEngines->SetHUDPosition(m_uResultTitle, At(0, Width(m_uResultTitle)), static_cast<float>(iY - iStep));
    for (uint32_t i = 0; i < m_asResultList.GetSize(); ++i)
    {
        const sLayoutResultRow& r = *m_asResultList[i].m_pRow;
        const float fY = static_cast<float>(iY);
        m_pEngines->SetHUDPosition(r.m_uRankText, At(0, Width(r.m_uRankText)), fY);
        m_pEngines->SetHUDPosition(r.m_uNameText, At(iRanks, Width(r.m_uNameText)), fY);
        const int32_t iValue = Width(r.m_uValueText);
        m_pEngines->SetHUDPosition(r.m_uValueText, At(iWidth - iValue, iValue), fY);
        iY += iStep;
    }
    const int32_t iRows = static_cast<int32_t>(m_asResultList.GetSize()) + 1;
    const float fHeight = static_cast<float>(iRows * k_ROW_STEP + 2 * k_BACK_MARGIN);
    // The rows' middles run from the title's to the last row's; the panel is centred on them.
    const float fMiddle = static_cast<float>(Trunc(static_cast<float>(k_FIRST_ROW) * B[1]) - iStep) +
                          static_cast<float>((iRows - 1) * iStep) * 0.5f;
    if (m_pEngines->GetHUD(m_uResultBack) != nullptr) // none on a device without HUD elements
    {
        const float fWidth = static_cast<float>(iWidth + 2 * k_BACK_MARGIN);
        m_pEngines->SetHUDScale(m_uResultBack, fWidth * B[0] / k_BACK_SIZE, fHeight * B[1] / k_BACK_SIZE);
        m_pEngines->SetHUDPosition(m_uResultBack, 0.0f, fMiddle);
    }
    ShowResultPanel();
}

void cResidentCarLayout::ShowResultPanel()
{
    const bool bShown = m_bResultTableShown && m_asResultList.GetSize() > 0;
    SetElementVisible(m_uResultBack, bShown);
    SetElementVisible(m_uResultTitle, bShown);
}

// Each present player's own row: its battle rank and cumulated points, listed by that rank. A
// row without a name yet (a challenge without ranking) takes its player's name, so that the
// points read against someone.
void cResidentCarLayout::ShowBattleStanding(const uint32_t auPoints[k_MAX_PLAYERS],
                                            const uint32_t auRanks[k_MAX_PLAYERS])
{
    if (!m_bInit)
    {
        return;
    }
    const sGameParams& rParams = m_pEngines->GetDataBank()->GetLocalGameParams();
    m_asResultList.RemoveAll();
    for (uint32_t k = 0; k < k_MAX_PLAYERS; ++k)
    {
        const sPlayerInfo& rInfo = rParams.sPlayers[k].m_sPlayerInfo;
        if (!rInfo.m_bActive)
        {
            continue;
        }
        sLayoutResultRow& r = m_asResultRows[k];
        m_sText.Format("%d -", static_cast<int32_t>(auRanks[k]));
        SetText(r.m_uRankText, m_sText);
        m_sText.Format("%3d", static_cast<int32_t>(auPoints[k]));
        SetText(r.m_uValueText, m_sText);
        // The whole name, also over a name the row held cut short.
        m_sText.AssignText(rInfo.m_sName.GetText());
        m_sText.Truncate(std::min(k_NAME_LENGTH, m_sText.GetLength()));
        SetText(r.m_uNameText, m_sText);
        if (lgHud* p = m_pEngines->GetHUD(r.m_uNameText))
        {
            const uint32_t c = TeamColour(rInfo.m_eTeam);
            p->SetColor({uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
        }
        InsertResultRow(&r, static_cast<int32_t>(auRanks[k]));
        if (m_bResultTableShown)
        {
            for (uint32_t uText : {r.m_uRankText, r.m_uNameText, r.m_uValueText})
            {
                SetElementVisible(uText, true);
            }
        }
    }
    LayoutResultRows();
}

bool cResidentCarLayout::IsResultListed(const sLayoutResultRow* pRow) const
{
    for (uint32_t i = 0; i < m_asResultList.GetSize(); ++i)
    {
        if (m_asResultList[i].m_pRow == pRow)
        {
            return true;
        }
    }
    return false;
}

void cResidentCarLayout::ShowResultTable(bool bVisible)
{
    if (bVisible == m_bResultTableShown)
    {
        return;
    }
    for (const sLayoutResultRow& r : m_asResultRows)
    {
        // A row without its result has no place in the table yet: it would show at the edge.
        if (r.m_uUsed == 0 || !IsResultListed(&r))
        {
            continue;
        }
        SetElementVisible(r.m_uNameText, bVisible);
        SetElementVisible(r.m_uValueText, bVisible);
        SetElementVisible(r.m_uRankText, bVisible);
    }
    m_bResultTableShown = bVisible;
    ShowResultPanel();
}

void cResidentCarLayout::ClearResults()
{
    ShowResultTable(false);
    m_asResultList.RemoveAll();
    for (sLayoutResultRow& r : m_asResultRows)
    {
        r.m_uUsed = 0;
    }
    for (uint32_t i = 0; i < m_auPanelElements.GetSize(); ++i)
    {
        const uint32_t uID = m_auPanelElements[i];
        for (uint32_t e = 0; m_pElements != nullptr && e < m_pElements->GetSize(); ++e)
        {
            if ((*m_pElements)[e].m_uHUDID == uID)
            {
                (*m_pElements)[e].m_uVisible = 0;
                m_pElements->RemoveRange(e, e + 1);
                break;
            }
        }
        m_tIdMap.erase(uID);
        if (m_pEngines->GetGraph() != nullptr)
        {
            m_pEngines->GetGraph()->DestroyHUD(uID);
        }
        m_pEngines->GetHUDIDs().ReleaseID(uID);
    }
    m_auPanelElements.RemoveAll();
    // The counter's text is gone: a count-up still running must not write into its id.
    m_uScoreCounterText = 0;
    m_fCounterValue = m_fCounterTarget = 0.0f;
}

uint32_t cResidentCarLayout::NewPanelText(const lcStringAlloc& rText, int32_t iX, int32_t iY)
{
    const uint32_t uID = NewText(k_pPANEL_FONT, 24.0f, 24.0f, nullptr, rText,
                                 {iX, iY, 0, 0, 3, true, m_afScaleA}, true);
    m_auPanelElements.Add(uID);
    return uID;
}

uint32_t cResidentCarLayout::NewPanelPicture(const char* pPath, int32_t iX, int32_t iY)
{
    const uint32_t uID = NewPicture(pPath, {iX, iY, 0, 0, 3, true, m_afScaleA}, true);
    m_auPanelElements.Add(uID);
    return uID;
}

void cResidentCarLayout::ShowChampionshipResults(const sChampionshipLayout* pChampDatas,
                                                 const sChampionshipLayoutResults& rResults)
{
    if (!m_bInit)
    {
        return;
    }
    LC_ASSERT(pChampDatas, "pChampDatas");
    const float* A = m_afScaleA;
    GetString(210, m_sText);
    m_sText.AppendText(" : 0");
    m_uScoreCounterText = NewPanelText(m_sText, 0, 0);
    m_fCounterValue = 0.0f;
    m_fCounterTarget = rResults.m_fScore;
    int32_t iY = Trunc(55.0f * A[1]);
    const int32_t iLine = Trunc(55.0f * A[1]);
    lcStringAlloc sLine;
    for (uint32_t i = 0; i < rResults.m_auUnlockedBonuses.GetSize(); ++i)
    {
        const int32_t eBonus = static_cast<int32_t>(rResults.m_auUnlockedBonuses[i]);
        GetString(220, sLine);
        const uint32_t uText = NewPanelText(sLine, 0, iY);
        const int32_t iShift = Trunc(static_cast<float>(Width(uText) / 2 + 40) * A[0]);
        if (eBonus < 0 || eBonus >= k_CARBONUS_NONE)
        {
            LC_ASSERT(false, "eCarBonus!=E_CARBONUS_TYPE_NONE");
        }
        else if (const sCarBonus* pData =
                     m_pEngines->GetDataBank()->GetCarBonusData(E_CARBONUS_TYPE(eBonus)))
        {
            NewPanelPicture(pData->m_sEnabledIcon.GetText(), -iShift, iY);
        }
        iY += iLine;
    }
    for (uint32_t i = 0; pChampDatas != nullptr && i < rResults.m_aeUnlockedChallenges.GetSize(); ++i)
    {
        const int32_t eChallenge = rResults.m_aeUnlockedChallenges[i];
        if (eChallenge < 0 || static_cast<uint32_t>(eChallenge) >= k_CHALLENGES)
        {
            LC_ERROR("%d is not a valid enum", eChallenge);
            continue;
        }
        GetString(eChallenge + 81, sLine);
        GetString(221, m_sText);
        sLine.Append(m_sText);
        const uint32_t uText = NewPanelText(sLine, 0, iY);
        const int32_t iShift = Trunc(static_cast<float>(Width(uText) / 2 + 40) * A[0]);
        sLine.AssignText("Hud/Off/");
        sLine.Append(pChampDatas[eChallenge].m_sBackground);
        NewPanelPicture(sLine.GetText(), -iShift, iY);
        iY += iLine;
    }
}
