// The in-race display's elements: creation, placement, localised messages, the builders of
// every row and picture, and their per-frame refresh.
#include <algorithm>

#include "cdatabank.h"
#include "cengines.h"
#include "clanguagemanager.h"
#include "cresidentcarlayout.h"
#include "cstringmanager.h"
#include "estrings.h"
#include "globals.h"
#include "lcfilemanager.h"
#include "lcglobals.h"
#include "lghud.h"

namespace
{
// Added to the time a picture was shown and compared with Now(). The picture goes at the first
// refresh strictly later than that sum.
constexpr double k_TIMED_SHOW = 1.0;
constexpr float k_LABEL_SIZE = 24.0f;
constexpr const char* k_pVALUE_FONT = "arial_black24";
constexpr const char* k_pMESSAGE_FONT = "Arial_black24_Degrade";

// The cast drops the fraction towards zero, so negative offsets shrink in size: -62.5 becomes -62,
// not -63.
int32_t Trunc(float f)
{
    return static_cast<int32_t>(f);
}

// Splits a packed colour whose top byte goes last in the record: 0xBEFFC8C8 becomes FF, C8, C8,
// BE.
sColorRecord ColourOf(uint32_t uColour)
{
    return {static_cast<uint8_t>(uColour >> 16), static_cast<uint8_t>(uColour >> 8),
            static_cast<uint8_t>(uColour), static_cast<uint8_t>(uColour >> 24)};
}

// Gives the language part of a localised picture's path. A missing or uninitialised language
// manager, or a language without a name in the table, gives "Default", so the result is not null.
const char* LanguageName()
{
    if (g_pLanguage == nullptr || !g_pLanguage->m_bInit)
    {
        return "Default";
    }
    const char* pName = GetEnumName(k_aLANGUAGE_NAMES, 12, g_pLanguage->GetLanguage().Get());
    return pName != nullptr ? pName : "Default";
}
} // namespace

// ---- Creation and placement.

void cResidentCarLayout::GetString(int32_t iString, lcStringAlloc& rOut) const
{
    if (g_pStrings != nullptr)
    {
        g_pStrings->GetString(E_STRINGS(iString), rOut);
        return;
    }
    const char* pText = cStringManager::GetBuiltInText(iString);
    // A string number without built-in text yields an empty string, so the caller's buffer does
    // not keep its old content on this path.
    rOut.AssignText(pText != nullptr ? pText : "");
}

uint32_t cResidentCarLayout::TeamColour(int32_t eTeam) const
{
    // As an unsigned number a negative team becomes very large, so one comparison sends both
    // negative and too large teams to the last colour.
    const uint32_t u = static_cast<uint32_t>(eTeam);
    return k_auTEAM_COLOURS[u < k_TEAM_COLOURS ? u : k_TEAM_COLOURS - 1];
}

// Start of the value column, to the right of labels that begin at iX0. iX0 comes in already
// scaled, so the scale is applied to the label width alone: with m_uLabelWidth 5 and scale 1.5 the
// value starts 195 further right.
int32_t cResidentCarLayout::ValueColumn(int32_t iX0) const
{
    return iX0 + Trunc(static_cast<float>(m_uLabelWidth * 26) * m_afScaleA[0]);
}

// Id 0 and an id without an element both measure 0, so layout sums still work when a picture is
// absent. Callers that need the size on screen multiply by the scale themselves.
int32_t cResidentCarLayout::Width(uint32_t uHUDID) const
{
    const lgHud* p = uHUDID != 0 ? m_pEngines->GetHUD(uHUDID) : nullptr;
    return p != nullptr ? p->m_iWidth : 0;
}

int32_t cResidentCarLayout::Height(uint32_t uHUDID) const
{
    const lgHud* p = uHUDID != 0 ? m_pEngines->GetHUD(uHUDID) : nullptr;
    return p != nullptr ? p->m_iHeight : 0;
}

void cResidentCarLayout::Place(uint32_t uHUDID, const sPlace& r)
{
    if (m_pEngines->GetHUD(uHUDID) == nullptr)
    {
        return; // a picture or font the device could not make keeps its id and entry only
    }
    m_pEngines->SetHUDPosition(uHUDID, static_cast<float>(r.m_iX), static_cast<float>(r.m_iY));
    m_pEngines->SetHUDAlignment(uHUDID, r.m_iAlignX, r.m_iAlignY, r.m_iLayer, r.m_bUseScale);
    // A null scale, as the overlays pass, leaves the element's scale untouched.
    if (r.m_pScale != nullptr)
    {
        m_pEngines->SetHUDScale(uHUDID, r.m_pScale[0], r.m_pScale[1]);
    }
}

// Creates, places and registers in that order, because Place needs the element to exist. The id is
// returned and registered even when the device could not make the picture.
uint32_t cResidentCarLayout::NewPicture(const char* pPath, const sPlace& rPlace, bool bVisible)
{
    const uint32_t uID = m_pEngines->GetHUDIDs().GetID();
    m_pEngines->CreateHUD(uID, pPath);
    Place(uID, rPlace);
    AddElement(uID, bVisible);
    return uID;
}

uint32_t cResidentCarLayout::NewText(const char* pFont, float fSizeA, float fSizeB,
                                     const uint32_t* pColour, const lcStringAlloc& rText,
                                     const sPlace& rPlace, bool bVisible)
{
    const uint32_t uID = m_pEngines->GetHUDIDs().GetID();
    sColorRecord asCorners[4] = {};
    // With a colour, the four corners get the same value. Without one they stay zero and the last
    // argument of CreateHUDText is true instead.
    if (pColour != nullptr)
    {
        std::fill(std::begin(asCorners), std::end(asCorners), ColourOf(*pColour));
    }
    m_pEngines->CreateHUDText(uID, pFont, fSizeA, fSizeB, asCorners, pColour == nullptr);
    // The display is drawn over the scene, light or dark: its letters are ringed in black.
    if (lgHud* pHUD = m_pEngines->GetHUD(uID))
    {
        pHUD->m_bOutline = true;
    }
    m_pEngines->SetHUDText(uID, rText);
    Place(uID, rPlace);
    AddElement(uID, bVisible);
    return uID;
}

// Id 0 stands for a text that was not built, so the refresh methods can write to rows that this
// race style may lack.
void cResidentCarLayout::SetText(uint32_t uHUDID, const lcStringAlloc& rText)
{
    if (uHUDID != 0)
    {
        m_pEngines->SetHUDText(uHUDID, rText);
    }
}

// Creates the picture but neither places nor registers it; the caller has to follow with Place and
// AddElement. Language and name are joined without a separator, so "lap.png" under "Default"
// becomes "HUD/In/Defaultlap.png".
void cResidentCarLayout::CreateLocalisedPicture(uint32_t& rHUDID, const char* pName)
{
    rHUDID = m_pEngines->GetHUDIDs().GetID();
    lcStringAlloc sPath;
    sPath.AssignText("HUD/In/");
    sPath.AppendText(LanguageName());
    sPath.AppendText(pName);
    m_pEngines->CreateHUD(rHUDID, sPath.GetText());
}

// Fills the group with one localised picture if its file exists, otherwise with one text per line
// plus the optional fallback picture. The result is true for the picture, which callers use to
// choose the offset. Nothing is placed or registered here.
bool cResidentCarLayout::CreateLocalisedElement(tGroup& rGroup, const char* pName,
                                                const char* pFallback, int32_t iString,
                                                const char* pFont)
{
    rGroup.RemoveAll();
    lcStringAlloc sPath;
    // The file lookup needs the "graph/" prefix, which the paths handed to CreateHUD leave out.
    sPath.AssignText("graph/HUD/In/");
    sPath.AppendText(LanguageName());
    sPath.AppendText(pName);
    if (g_pFileManager != nullptr && g_pFileManager->FindFileSystem(sPath) != nullptr)
    {
        uint32_t uID = 0;
        CreateLocalisedPicture(uID, pName);
        rGroup.Add(uID);
        return true;
    }
    // One text per line; a carriage return and line feed pair makes one break.
    lcStringAlloc sText, sLine;
    GetString(iString, sText);
    const char* p = sText.GetText();
    while (p != nullptr && *p != 0)
    {
        const char* pEnd = p;
        while (*pEnd != 0 && *pEnd != '\n' && *pEnd != '\r')
        {
            ++pEnd;
        }
        // An empty stretch makes no element. In "AB\r\nCD" the scan stops at the carriage return,
        // then finds nothing before the line feed, then reads "CD": two texts. Blank lines vanish
        // in the same way.
        if (pEnd > p)
        {
            sLine.AssignText("");
            // The line ends at a break, not at a terminator, so its length has to be passed along.
            sLine.AppendRaw(p, static_cast<uint32_t>(pEnd - p), 1);
            const uint32_t uID = m_pEngines->GetHUDIDs().GetID();
            m_pEngines->CreateHUDText(uID, pFont, 0.0f, k_LABEL_SIZE, nullptr, true);
            m_pEngines->SetHUDText(uID, sLine);
            rGroup.Add(uID);
        }
        // Steps over one break character but stays on the terminator; going past it would read
        // beyond the string.
        p = *pEnd != 0 ? pEnd + 1 : pEnd;
    }
    // The fallback goes in after the text lines. BuildGauge relies on this when it treats the
    // group's last element as the picture.
    if (pFallback != nullptr)
    {
        sPath.AssignText("HUD/In/");
        sPath.AppendText(pFallback);
        const uint32_t uID = m_pEngines->GetHUDIDs().GetID();
        m_pEngines->CreateHUD(uID, sPath.GetText());
        rGroup.Add(uID);
    }
    return false;
}

// Stacks the group downwards in the list by iStep and registers it hidden. The position inside
// rPlace is ignored: with iY -50 and iStep 22 the elements get -50, -28 and -6.
void cResidentCarLayout::PlaceGroup(const tGroup& rGroup, int32_t iX, int32_t iY, int32_t iStep,
                                    const sPlace& rPlace)
{
    sPlace s = rPlace;
    s.m_iX = iX;
    for (uint32_t i = 0; i < rGroup.GetSize(); ++i)
    {
        s.m_iY = iY + static_cast<int32_t>(i) * iStep;
        Place(rGroup[i], s);
        AddElement(rGroup[i], false);
    }
}

// ---- Elements of every race style.

uint32_t cResidentCarLayout::BuildOverlay(const char* pPicture, uint32_t uColour)
{
    const uint32_t uID = m_pEngines->GetHUDIDs().GetID();
    m_pEngines->CreateHUDOverlay(uID, pPicture, ColourOf(uColour));
    Place(uID, {0, 0, -1, 1, 0, false, nullptr});
    AddElement(uID, false);
    return uID;
}

void cResidentCarLayout::BuildFlashOverlay()
{
    m_uFlashOverlay = BuildOverlay("hud/in/flashbang.png", 0xFFFFFFFF);
}

void cResidentCarLayout::BuildTimeWarpOverlay()
{
    m_uTimeWarpOverlay = BuildOverlay("hud/in/timewarp.png", 0xBEFFC8C8);
}

void cResidentCarLayout::BuildSkullOverlay()
{
    m_uSkullOverlay = BuildOverlay("hud/in/skullhead.png", 0xFFFFFFFF);
}

void cResidentCarLayout::BuildGauge()
{
    const float* C = m_afScaleC;
    const int32_t iGaugeX = Trunc(-42.0f * C[0]);
    m_uGaugeBackground = NewPicture("HUD/In/fond_jauge01.png", {iGaugeX, 0, 0, 1, 1, true, C}, true);
    // The fill is scaled by the car from its left edge: its offset makes up for the scale.
    const uint32_t uFill = m_pEngines->GetHUDIDs().GetID();
    // Made by hand rather than through NewPicture, because the offset below depends on the
    // picture's size, which is known once it exists.
    m_pEngines->CreateHUD(uFill, "HUD/In/ressort_jauge.png");
    const float w = static_cast<float>(Width(uFill)), h = static_cast<float>(Height(uFill));
    // At scale 1 both offsets are 0. A fill of 100 by 40 at scale 1.5 is moved by -25 across and
    // by 20 vertically.
    Place(uFill, {Trunc(-0.5f * w * (C[0] - 1.0f)), Trunc(h * (C[1] - 1.0f)), 0, 1, 3, false, C});
    AddElement(uFill, true);
    m_uGaugeFill = uFill;
    m_uFullFlash = NewPicture("HUD/In/fond_jauge_blink.png", {iGaugeX, 0, 0, 1, 2, true, C}, false);

    // The result can be ignored: whether the localised picture or the text with its fallback was
    // made, the last element is a picture that belongs over the gauge.
    CreateLocalisedElement(m_auLowPower, "fond_jauge_blink_empty.png", "fond_jauge_blink.png", 228,
                           "Credits4");
    const uint32_t uCount = m_auLowPower.GetSize();
    int32_t iY = Trunc(64.0f * C[1]);
    // Runs backwards so that the last text line gets the smallest offset. With two lines and the
    // picture at scale 1, the picture sits at 0, the second line at 64 and the first at 86. The
    // test before the decrement ends the unsigned loop at 0, and an empty group skips it.
    for (uint32_t i = uCount; i-- > 0;)
    {
        const uint32_t uID = m_auLowPower[i];
        if (i + 1 == uCount)
        {
            Place(uID, {iGaugeX, 0, 0, 1, 2, true, C});
            continue;
        }
        Place(uID, {0, iY, 0, 1, 2, true, C});
        if (lgHud* p = m_pEngines->GetHUD(uID))
        {
            p->SetColor(ColourOf(0xFF0000C8));
        }
        iY += Trunc(22.0f * C[1]);
    }
    // A separate pass registers the elements in group order, although they were placed from the
    // back.
    for (uint32_t i = 0; i < uCount; ++i)
    {
        AddElement(m_auLowPower[i], false);
    }
}

void cResidentCarLayout::BuildCountdown()
{
    const float* A = m_afScaleA;
    CreateLocalisedElement(m_auWaiting, "WaitingPlayers.png", nullptr, 239, "Credits4");
    PlaceGroup(m_auWaiting, 0, Trunc(-50.0f * A[1]), Trunc(22.0f * m_afScaleC[1]),
               {0, 0, 0, 0, 1, true, A});
    // The start picture and the three digits share this place, so they cover the same spot and are
    // registered hidden.
    const sPlace sImage = {0, -50, 0, 0, 1, true, A};
    CreateLocalisedPicture(m_auCountdown[0], "ValidateStart.png");
    Place(m_auCountdown[0], sImage);
    AddElement(m_auCountdown[0], false);
    const char* apImages[3] = {"HUD/In/Validate1.png", "HUD/In/Validate2.png",
                               "HUD/In/Validate3.png"};
    for (uint32_t i = 0; i < 3; ++i)
    {
        // Slot 0 holds the start picture, so the digit pictures sit at the index equal to their
        // number.
        m_auCountdown[i + 1] = NewPicture(apImages[i], sImage, false);
    }
}

void cResidentCarLayout::BuildFinishPictures()
{
    const float* A = m_afScaleA;
    CreateLocalisedPicture(m_uFinishPicture, "ValidateFinish.png");
    Place(m_uFinishPicture, {0, -30, 0, 0, 1, true, A});
    AddElement(m_uFinishPicture, false);
    const char* apLaurels[3] = {"HUD/In/laurier_or.png", "HUD/In/laurier_argent.png",
                                "HUD/In/laurier_bronze.png"};
    for (uint32_t i = 0; i < 3; ++i)
    {
        // Only the 60 follows the scale: at 1.0 the laurel's offset is -70, at 1.5 it is -100.
        m_auLaurels[i] = NewPicture(apLaurels[i], {0, Trunc(-10.0f - 60.0f * A[1]), 0, 0, 1, true, A},
                                    false);
    }
}

void cResidentCarLayout::BuildReticule()
{
    m_uReticule = NewPicture("HUD/In/Reticule.png", {0, 0, 0, 0, 0, false, m_afScaleA}, false);
}

void cResidentCarLayout::BuildBestTimes()
{
    // BuildMedalTargets turns back for champion type 4, which is required here. The two methods
    // therefore do not both fill m_auSmallLaurels in one race.
    if (!(m_sInitInfos.m_eRaceMode == 0 && m_sInitInfos.m_eChampionType == 4))
    {
        return;
    }
    const float* A = m_afScaleA;
    const char* apSmall[3] = {"HUD/In/laurier_or_small.png", "HUD/In/laurier_argent_small.png",
                              "HUD/In/laurier_bronze_small.png"};
    lcStringAlloc sEmpty;
    for (int32_t k = 0; k < 3; ++k)
    {
        // The three rows lie at 10, 70 and 130 before scaling.
        const int32_t iY = Trunc(static_cast<float>(10 + 60 * k) * A[1]);
        m_auBestTexts[k] =
            NewText(k_pVALUE_FONT, 0.0f, k_LABEL_SIZE, nullptr, sEmpty, {0, iY, 1, -1, 2, true, A},
                    false);
        const int32_t iX = Trunc(static_cast<float>(Width(m_auBestTexts[k])) * A[0]) +
                           Trunc(10.0f * A[0]);
        m_auSmallLaurels[k] = NewPicture(apSmall[k], {iX, iY, 1, -1, 1, true, A}, false);
    }
    // Has to come after the loop, since it writes into the texts and shows the laurels made there.
    FillBestTimes();
}

void cResidentCarLayout::FillBestTimes()
{
    cDataBank* pBank = m_pEngines->GetDataBank();
    const lcStringFixed<126>& rLevel = pBank->GetLocalGameParams().m_sLevelName;
    const sPlayerProfile& rProfile = pBank->GetPlayerProfile(0);
    const sLevelRecord* pScores = nullptr;
    const lcStringAlloc sLevel = lcStringAlloc::FromLiteral(rLevel.GetText());
    // The search does not stop at a match, so if two records carry the level's name, the later one
    // counts. Case is ignored.
    for (uint32_t i = 0; i < rProfile.m_aLevelRecords.GetSize(); ++i)
    {
        const char* pName = rProfile.m_aLevelRecords[i].m_sLevelName.GetText();
        if (lcStringAlloc::FromLiteral(pName).EqualsNoCase(sLevel))
        {
            pScores = &rProfile.m_aLevelRecords[i];
        }
    }
    LC_ASSERT(pScores, "pScores");
    for (uint32_t k = 0; k < 3; ++k)
    {
        // Without a record for the level the panel shows unset results.
        const float fResult = pScores != nullptr ? pScores->m_afBest[k] : k_UNSET_RESULT;
        // Format 0 prints a race time and format 2 a whole number padded to three places. Another
        // format logs an error and leaves the text blank, yet the row is still shown.
        switch (m_sInitInfos.m_uResultFormat)
        {
        case 0:
            FormatRaceTime(m_sText, fResult);
            break;
        case 2:
            m_sText.Format("%3d", ToInt(fResult));
            break;
        default:
            LC_ERROR("unmanaged data format");
            m_sText.AssignText("");
            break;
        }
        // m_sText is a shared scratch buffer that other builders and refresh methods overwrite
        // too, so it is handed on before the next row is formatted.
        SetText(m_auBestTexts[k], m_sText);
        SetElementVisible(m_auSmallLaurels[k], true);
        SetElementVisible(m_auBestTexts[k], true);
    }
}

// Works in two passes, because the laurels stand beside the widest text, which is known only after
// the three texts exist. The first pass creates and measures, the second sets the final places.
void cResidentCarLayout::BuildMedalTargets()
{
    const sChallengeInitInfos& r = m_sInitInfos;
    if (r.m_eChampionType == 4)
    {
        return;
    }
    const float* A = m_afScaleA;
    const char* apSmall[3] = {"HUD/In/laurier_or_small.png", "HUD/In/laurier_argent_small.png",
                              "HUD/In/laurier_bronze_small.png"};
    for (uint32_t k = 0; k < 3; ++k)
    {
        m_auSmallLaurels[k] = NewPicture(apSmall[k], {0, 0, 1, -1, 1, false, A}, true);
    }
    int32_t iWidest = 0;
    for (int32_t k = 0; k < 3; ++k)
    {
        const float fTarget = r.m_afMedalThresholds[k];
        switch (r.m_eChampionType)
        {
        case 0:
            FormatRaceTime(m_sText, fTarget);
            break;
        case 1:
            // Shows the maximum score against the maximum less the target: a maximum of 10 and a
            // target of 3 read "10 - 7". Taking the difference in double lets it go below zero
            // when the target exceeds the maximum.
            m_sText.Format("%2d -%2d", ToInt(r.uScoreMax),
                           ToInt(static_cast<double>(r.uScoreMax) - ToInt(fTarget)));
            break;
        case 2:
            m_sText.Format("%3d", ToInt(fTarget));
            break;
        case 3:
        {
            const int32_t iRank = ToInt(fTarget);
            m_sText.AssignText("");
            // Ranks 1 to 8 use strings 202 to 209. A rank outside that range would pick an
            // unrelated string, so it leaves the text empty and logs an error.
            if (iRank >= 1 && iRank <= 8)
            {
                GetString(201 + iRank, m_sText);
            }
            else
            {
                LC_ERROR("unmanaged rank %d for medal %d", iRank, k);
            }
            break;
        }
        default:
            LC_ERROR("unmanaged data format");
            m_sText.AssignText("");
            break;
        }
        m_auMedalTexts[k] = NewText(k_pVALUE_FONT, k_LABEL_SIZE, k_LABEL_SIZE, nullptr, m_sText,
                                    {0, 0, 1, -1, 2, true, A}, true);
        // The margin of 10 is part of the width, so the column is at least 10 wide even if no text
        // could be made.
        iWidest = std::max(iWidest, Width(m_auMedalTexts[k]) + 10);
    }
    for (int32_t k = 0; k < 3; ++k)
    {
        const int32_t r60 = 60 * k;
        const int32_t iLaurelW = Width(m_auSmallLaurels[k]), iLaurelH = Height(m_auSmallLaurels[k]);
        const int32_t iTextW = Width(m_auMedalTexts[k]), iTextH = Height(m_auMedalTexts[k]);
        // The first term makes up for the scale, as with the gauge fill. A laurel 32 wide beside a
        // column of 90 at scale 1.5 gets 16 + 135 + 15 = 166.
        const int32_t iLaurelX = Trunc(static_cast<float>(iLaurelW) * (A[0] - 1.0f)) +
                                 Trunc(A[0] * static_cast<float>(iWidest)) + Trunc(10.0f * A[0]);
        // Half the height difference centres the laurel on its text. For the second row, with text
        // 24 high and laurel 40, this is -8 + 10 + 60 = 62 before scaling.
        const int32_t iLaurelY =
            Trunc(static_cast<float>((iTextH - iLaurelH) / 2 + 10 + r60) * A[1]);
        Place(m_auSmallLaurels[k], {iLaurelX, iLaurelY, 1, -1, 1, false, A});
        // For ranks, offset plus text width equals iWidest in each row, so names of different
        // lengths line up on their far edge. With a column of 90, a name 50 wide is moved by 40.
        // Other types keep offset 0.
        const int32_t iTextX =
            r.m_eChampionType == 3 ? Trunc(static_cast<float>(iWidest - iTextW) * A[0]) : 0;
        Place(m_auMedalTexts[k],
              {iTextX, Trunc(static_cast<float>(10 + r60) * A[1]), 1, -1, 2, true, A});
    }
}

void cResidentCarLayout::BuildTrackingMessages()
{
    const float* A = m_afScaleA;
    const int32_t iStep = Trunc(22.0f * A[1]);
    // A picture is a single element while text may take several lines, so the two forms start at
    // different offsets.
    const bool bPicture =
        CreateLocalisedElement(m_auWrongWay, "WrongWay.png", nullptr, 241, k_pMESSAGE_FONT);
    PlaceGroup(m_auWrongWay, 0, Trunc((bPicture ? 30.0f : 130.0f) * A[1]), iStep,
               {0, 0, 0, 1, 1, true, A});
    CreateLocalisedElement(m_auTooFarAway, "TooFarAway.png", nullptr, 234, k_pMESSAGE_FONT);
    PlaceGroup(m_auTooFarAway, 0, Trunc(-130.0f * A[1]), iStep, {0, 0, 0, 0, 1, true, A});
}

void cResidentCarLayout::BuildBattleUnlocked()
{
    const float* A = m_afScaleA;
    const bool bPicture = CreateLocalisedElement(m_auBattleUnlocked, "Battle_Unlocked.png", nullptr,
                                                 235, k_pMESSAGE_FONT);
    const int32_t iY = bPicture ? Trunc(-200.0f * A[1]) : Trunc(100.0f * A[1] - 200.0f);
    PlaceGroup(m_auBattleUnlocked, 0, iY, Trunc(22.0f * A[1]), {0, 0, 0, 0, 1, false, A});
    // Matches PlaceGroup, which registers the message hidden; flag and visibility have to start
    // out in agreement.
    m_bBattleUnlockedShown = false;
    m_dBattleUnlockedTime = 0.0;
}

// Above the finish picture, so that the player reads why his game ended before the rank.
void cResidentCarLayout::BuildHitOut()
{
    const float* A = m_afScaleA;
    const bool bPicture =
        CreateLocalisedElement(m_auHitOut, "HitOut.png", nullptr, 246, k_pMESSAGE_FONT);
    PlaceGroup(m_auHitOut, 0, Trunc((bPicture ? -200.0f : -130.0f) * A[1]), Trunc(22.0f * A[1]),
               {0, 0, 0, 0, 1, true, A});
}

void cResidentCarLayout::BuildCountText()
{
    const uint32_t uBlue = 0xFF0000FF;
    // The limit is padded to two places, so 5 reads "( 5)".
    m_sText.Format("(%2d)", ToInt(m_sInitInfos.m_tTimeLimit));
    // Passing the address of a local is enough, because NewText reads the colour before it
    // returns.
    m_uCountText = NewText(k_pVALUE_FONT, 64.0f, 64.0f, &uBlue, m_sText,
                           {0, 0, 0, -1, 3, true, m_afScaleA}, false);
}

// ---- Elements by race style.

uint32_t cResidentCarLayout::NewLabel(int32_t iString, int32_t iX, int32_t iY, bool bUseScale)
{
    lcStringAlloc sLabel;
    GetString(iString, sLabel);
    return NewText(k_pVALUE_FONT, k_LABEL_SIZE, k_LABEL_SIZE, nullptr, sLabel,
                   {iX, iY, -1, -1, 2, bUseScale, m_afScaleA}, true);
}

// Same font, size, layer and alignment as NewLabel, so a value placed at its label's height lines
// up with it. A null colour takes the colourless path of NewText.
uint32_t cResidentCarLayout::NewValue(const lcStringAlloc& rText, int32_t iX, int32_t iY,
                                      bool bUseScale, const uint32_t* pColour)
{
    return NewText(k_pVALUE_FONT, k_LABEL_SIZE, k_LABEL_SIZE, pColour, rText,
                   {iX, iY, -1, -1, 2, bUseScale, m_afScaleA}, true);
}

void cResidentCarLayout::BuildCheckpoint()
{
    const float* A = m_afScaleA;
    CreateLocalisedPicture(m_uCheckpointPicture, "ValidateCheckpoint.png");
    Place(m_uCheckpointPicture, {0, Trunc(-200.0f * A[1]), 0, 0, 1, true, A});
    AddElement(m_uCheckpointPicture, false);
    // The wrong-checkpoint message takes the same height as the picture above, but has its own
    // flag and timer in UpdateCheckpointFlash.
    BuildWrongCheckpoint();
}

void cResidentCarLayout::BuildWrongCheckpoint()
{
    const float* A = m_afScaleA;
    CreateLocalisedElement(m_auWrongCheckpoint, "WrongCheckpoint.png", nullptr, 240,
                           k_pMESSAGE_FONT);
    PlaceGroup(m_auWrongCheckpoint, 0, Trunc(-200.0f * A[1]), Trunc(22.0f * A[1]),
               {0, 0, 0, 0, 1, true, A});
}

void cResidentCarLayout::BuildLapCounter()
{
    const float* A = m_afScaleA;
    CreateLocalisedPicture(m_uLapPicture, "lap.png");
    Place(m_uLapPicture, {0, Trunc(-200.0f * A[1]), 0, 0, 1, true, A});
    AddElement(m_uLapPicture, false);
    // The score row uses this same position, so a race style that built both would draw them over
    // each other. The timer row lies above at 0.
    const int32_t iX = Trunc(10.0f * A[0]), iY = Trunc(30.0f * A[1]);
    m_uLapLabel = NewLabel(215, iX, iY, false);
    // A placeholder until UpdateLapCounter writes the first real count.
    m_sText.Format("%1d/%1d", 0, 0);
    m_uLapText = NewValue(m_sText, ValueColumn(iX), iY, false, nullptr);
}

void cResidentCarLayout::BuildTimerRow()
{
    const int32_t iX = Trunc(10.0f * m_afScaleA[0]);
    m_uTimeLabel = NewLabel(216, iX, 0, false);
    m_sText.Format("%02d:%02d:%02d", 0, 0, 0);
    m_uTimeText = NewValue(m_sText, ValueColumn(iX), 0, false, nullptr);
}

void cResidentCarLayout::BuildBestLapRow()
{
    // The total row, and the round row for iRow below 2, take this same height; a style can have
    // just one of them here.
    const int32_t iX = Trunc(10.0f * m_afScaleA[0]), iY = Trunc(60.0f * m_afScaleA[1]);
    m_uBestLabel = NewLabel(217, iX, iY, false);
    m_sText.Format("%02d:%02d:%02d", 0, 0, 0);
    m_uBestText = NewValue(m_sText, ValueColumn(iX), iY, false, nullptr);
}

void cResidentCarLayout::BuildTotalRow()
{
    const int32_t iX = Trunc(10.0f * m_afScaleA[0]), iY = Trunc(60.0f * m_afScaleA[1]);
    m_uTotalLabel = NewLabel(218, iX, iY, true);
    m_sText.Format("%3d", static_cast<int32_t>(m_sInitInfos.m_uTotal));
    m_uTotalText = NewValue(m_sText, ValueColumn(iX), iY, true, nullptr);
}

void cResidentCarLayout::BuildRoundRow(int32_t iRow)
{
    const float* A = m_afScaleA;
    const int32_t iX = Trunc(10.0f * A[0]);
    // Rows 0 and 1 share the height 60, then each further row adds 30: row 2 gives 90 and row 3
    // gives 120, before scaling.
    const int32_t iY = iRow < 2 ? Trunc(60.0f * A[1])
                                : Trunc(static_cast<float>((iRow + 1) * 30) * A[1]);
    m_uRoundLabel = NewLabel(219, iX, iY, true);
    m_sText.Format("%1d/%1d", 1, static_cast<int32_t>(m_sInitInfos.m_uAttempts));
    m_uRoundText = NewValue(m_sText, ValueColumn(iX), iY, true, nullptr);
    BuildRoundWaiting();
}

// Uses the picture and string of the waiting message in BuildCountdown, but keeps its own group so
// that the two can be shown and placed separately.
void cResidentCarLayout::BuildRoundWaiting()
{
    const float* A = m_afScaleA;
    CreateLocalisedElement(m_auRoundWaiting, "WaitingPlayers.png", nullptr, 239, "Credits4");
    PlaceGroup(m_auRoundWaiting, Trunc(25.0f * A[0]), Trunc(30.0f * A[1]), Trunc(22.0f * A[1]),
               {0, 0, 0, 1, 0, false, A});
}

void cResidentCarLayout::BuildScoreRow(int32_t iKind)
{
    const float* A = m_afScaleA;
    const sPlace sPicture = {0, Trunc(-200.0f * A[1]), 0, 0, 1, true, A};
    const char* pFirst = "point.png";
    const char* pSecond = nullptr;
    // Kind 1 has a picture for either side: slot 0 follows the player's own team and slot 1 the
    // other. The remaining kinds fill slot 0 alone.
    if (iKind == 1)
    {
        pFirst = m_eTeam == 0 ? "goal.png" : "GoalBleu.png";
        pSecond = m_eTeam == 0 ? "GoalBleu.png" : "goal.png";
    }
    else if (iKind == 3)
    {
        pFirst = "out.png";
    }
    CreateLocalisedPicture(m_auScorePictures[0], pFirst);
    Place(m_auScorePictures[0], sPicture);
    AddElement(m_auScorePictures[0], false);
    if (pSecond != nullptr)
    {
        CreateLocalisedPicture(m_auScorePictures[1], pSecond);
        Place(m_auScorePictures[1], sPicture);
        AddElement(m_auScorePictures[1], false);
    }
    const int32_t iX = Trunc(10.0f * A[0]), iY = Trunc(30.0f * A[1]);
    const int32_t aiLabels[7] = {210, 210, 210, 211, 212, 213, 214};
    // Kinds 0 to 2 share string 210 and kinds 3 to 6 take 211 to 214. A kind outside the table
    // falls back to 210 instead of reading past it.
    m_uScoreLabel = NewLabel(iKind >= 0 && iKind < 7 ? aiLabels[iKind] : 210, iX, iY, true);
    m_sText.Format("%3d", 0);
    const int32_t iColumn = ValueColumn(iX);
    // Kinds 1 and 2 show two scores with a separator, held in slots 0, 1 and 2; the others need
    // slot 0 alone.
    if (iKind != 1 && iKind != 2)
    {
        m_auScoreTexts[0] = NewValue(m_sText, iColumn, iY, true, nullptr);
        return;
    }
    const int32_t iStep = Trunc(26.0f * A[0]);
    lcStringAlloc sDash;
    // With more than two teams no single opponent's score means anything: the row shows the own
    // score against the score that wins.
    m_bScoreToWin = iKind == 2 && CountTeams() > 2;
    if (m_bScoreToWin)
    {
        const uint32_t uOwn = TeamColour(m_eTeam);
        m_auScoreTexts[0] = NewValue(m_sText, iColumn, iY, true, &uOwn);
        sDash.AssignText("/");
        m_auScoreTexts[1] = NewValue(sDash, iColumn + iStep, iY, true, nullptr);
        m_auScoreTexts[2] = NewValue(m_sText, iColumn + 2 * iStep, iY, true, nullptr);
        return;
    }
    // A team other than 0 counts as team 1 here, so the two scores take different entries of the
    // colour table.
    const uint32_t uOwn = TeamColour(m_eTeam == 0 ? 0 : 1);
    const uint32_t uOther = TeamColour(m_eTeam == 0 ? 1 : 0);
    m_auScoreTexts[0] = NewValue(m_sText, iColumn, iY, true, &uOwn);
    sDash.AssignText("-");
    m_auScoreTexts[1] = NewValue(sDash, iColumn + iStep, iY, true, nullptr);
    m_auScoreTexts[2] = NewValue(m_sText, iColumn + 2 * iStep, iY, true, &uOther);
}

// The teams of the game's active players.
uint32_t cResidentCarLayout::CountTeams() const
{
    const sGameParams& rParams = m_pEngines->GetDataBank()->GetLocalGameParams();
    uint32_t uTeams = 0;
    for (uint32_t k = 0; k < k_MAX_PLAYERS; ++k)
    {
        const sPlayerInfo& r = rParams.sPlayers[k].m_sPlayerInfo;
        // An inactive player starts as already seen and is not counted. An active one counts if no
        // earlier active player has his team: teams 0, 1, 0, 2 add 1, 1, 0, 1 and give 3.
        bool bSeen = !r.m_bActive;
        for (uint32_t q = 0; q < k && !bSeen; ++q)
        {
            bSeen = rParams.sPlayers[q].m_sPlayerInfo.m_bActive &&
                    rParams.sPlayers[q].m_sPlayerInfo.m_eTeam == r.m_eTeam;
        }
        uTeams += bSeen ? 0 : 1;
    }
    return uTeams;
}

// ---- Refresh.

void cResidentCarLayout::UpdateCheckpointFlash()
{
    // The clock is read once, so both messages are judged against the same moment. Clearing a flag
    // keeps the hiding from being repeated at later refreshes.
    const double dNow = Now();
    if (m_bCheckpointShown && dNow > m_dCheckpointTime + k_TIMED_SHOW)
    {
        m_bCheckpointShown = false;
        SetElementVisible(m_uCheckpointPicture, false);
    }
    if (m_bWrongCheckpointShown && dNow > m_dWrongCheckpointTime + k_TIMED_SHOW)
    {
        m_bWrongCheckpointShown = false;
        SetElementsVisible(m_auWrongCheckpoint, false);
    }
}

void cResidentCarLayout::UpdateLapCounter(int32_t iLapsDone, uint32_t uLapCount)
{
    // Flag and time are shared with UpdateScore, which hides other pictures. Whichever method runs
    // first after the time is up clears the flag, and the other then hides nothing.
    if (m_bScorePictureShown && Now() > m_dScorePictureTime + k_TIMED_SHOW)
    {
        m_bScorePictureShown = false;
        SetElementVisible(m_uLapPicture, false);
    }
    // Shows the lap being driven, capped at the last one: of 3 laps, 0 done reads "1/3", and both
    // 2 and 3 done read "3/3". The 64-bit sum cannot overflow at the largest lap number.
    const int64_t iShown = std::min<int64_t>(static_cast<int64_t>(iLapsDone) + 1, uLapCount);
    m_sText.Format("%1d/%1d", static_cast<int32_t>(iShown), static_cast<int32_t>(uLapCount));
    SetText(m_uLapText, m_sText);
}

void cResidentCarLayout::UpdateScore(int32_t iScore, uint32_t uScoreMax, int32_t iOpponentScore)
{
    if (m_bScorePictureShown && Now() > m_dScorePictureTime + k_TIMED_SHOW)
    {
        m_bScorePictureShown = false;
        SetElementVisible(m_auScorePictures[0], false);
        SetElementVisible(m_auScorePictures[1], false);
    }
    const int32_t iMax = static_cast<int32_t>(uScoreMax);
    switch (RaceStyle())
    {
    case 2:
    case 3:
    case 4:
        m_sText.Format("%1d", iScore);
        SetText(m_auScoreTexts[0], m_sText);
        // Slot 1 keeps the separator that BuildScoreRow wrote, so only the two numbers around it
        // change.
        m_sText.Format("%1d", m_bScoreToWin ? iMax : iOpponentScore);
        SetText(m_auScoreTexts[2], m_sText);
        break;
    case 6:
        // Both numbers are padded to three places, so the slash keeps its position as the score
        // grows to 999.
        m_sText.Format("%3d/%3d", iScore, iMax);
        SetText(m_auScoreTexts[0], m_sText);
        break;
    case 7:
    case 15:
    case 19:
        m_sText.Format("%1d/%1d", iScore, iMax);
        SetText(m_auScoreTexts[0], m_sText);
        break;
    case 8:
    case 10:
    case 11:
    case 14:
        m_sText.Format("%1d", iScore);
        SetText(m_auScoreTexts[0], m_sText);
        break;
    default:
        LC_ERROR("this challenge shouldn't have a score");
        break;
    }
}
