/*
 * Builds the widgets of a menu page out of HUD elements, lays them out for the window, draws them
 * and finds what the pointer hits. A widget is a record of element ids in a member array; the
 * create methods return its index, which the other methods take. Pickers, check boxes and sliders
 * are partly made of ordinary buttons, so highlighting, hit tests and clearing pass through the
 * button list. MenuSetGlobals has to run before a page is built, since no element is made without
 * an engine, and SFLB__CloseAll releases the whole page.
 */
#include "cmenu.h"

#include <cmath>

#include "cengines.h"
#include "cenginegraph.h"
#include "cenginesound.h"
#include "cdatabank.h"
#include "cgamelib.h"
#include "clanguagemanager.h"
#include "clooper.h"
#include "cnet.h"
#include "coffgame.h"
#include "coffgamepc.h"
#include "cstringmanager.h"
#include "lcglobals.h"
#include "lcstring.h"
#include "lcstringvector.h"
#include "lgfonthandle.h"
#include "lghud.h"

sMenuGlobals g_sMenuGlobals;

namespace
{
constexpr uint32_t k_GREY = 0xFF464646u; // ARGB 255, 70, 70, 70
constexpr uint32_t k_WHITE = 0xFFFFFFFFu;
// The grey of captions and descriptions is unreadable on the pages' dark backgrounds (a contrast
// of about 1.2:1): those drawn straight on a page take this light grey, 4.5:1 or more against
// any background darker than mid grey.
constexpr uint32_t k_LIGHT = 0xFFE6E6E6u; // ARGB 255, 230, 230, 230

// Shared by every menu; 0 stands for no sound and PlaySound skips it.
uint32_t g_auSounds[5] = {0, 0, 0, 0, 0}; // music, validate, roll, no roll, change line
bool g_bIngameVariant = false;             // alternates the in-game button pictures

struct sFontStyle
{
    const char* m_pFont;
    float m_fA;
    float m_fB;
};

// Logical font of each description style (any other value takes style 0's).
constexpr sFontStyle k_aTEXT_STYLES[16] = {
    {"Arial_black12", 0, 24},       {"Bauhaus93_40", 0, 24},  {"CenturyGothic_24 blue", 0, 24},
    {"CenturyGothic_24 red", 16, 16}, {"Credits1", 16, 16},   {"Credits2", 16, 16},
    {"Credits3", 16, 16},           {"Credits4", 16, 16},     {"TabTitle", 16, 16},
    {"ColTitle", 16, 16},           {"Arial_black24", 0, 24}, {"arial_black24", 0, 24},
    {"Bauhaus 93_20", 16, 16},      {"SousTitre", 16, 16},    {"License", 0, 24},
    {"LoadingDesc", 0, 24}};

// Line placements of AddText.
constexpr int32_t k_LINES_DESCRIPTION = 0; // each next line 0.85 x the previous height lower
constexpr int32_t k_LINES_TITLE = 1;       // line i at y + h0 + ... + hi
constexpr int32_t k_LINES_STEP18 = 2;      // line i at y + 18 (i + 1)

cEngines* Engines()
{
    // The engine can be null, so callers test it; element builders then return id 0 and queries
    // give zeros.
    return g_sMenuGlobals.m_pEngines;
}

} // namespace

void cMenu::GetString(E_STRINGS eId, lcStringAlloc& rOut)
{
    if (g_pStrings != nullptr)
    {
        g_pStrings->GetString(eId, rOut);
    }
    else
    {
        // Without a string manager the built-in text is used; an id without one gives an empty
        // string, so rOut is set either way.
        const char* pText = cStringManager::GetBuiltInText(eId.Get());
        rOut.AssignText(pText != nullptr ? pText : "");
    }
}

bool cMenu::IsPadInUse()
{
    // Modifiers 8 to 11 count as pads, so the answer changes with the last input; without a game
    // library it is false.
    return g_pGameLib != nullptr && g_pGameLib->m_eLastInputModifier >= 8 &&
           g_pGameLib->m_eLastInputModifier <= 11;
}

namespace
{
void StringOf(E_STRINGS eId, lcStringAlloc& rOut)
{
    cMenu::GetString(eId, rOut);
}

int32_t Trunc(float f)
{
    // Rounds toward zero, so -2.7 becomes -2 and negative offsets move toward the origin.
    return static_cast<int32_t>(f);
}
} // namespace

void MenuSetGlobals(cEngines* pEngines, cOffgame* pOffgame, cRequestInbox* pRequestInbox,
                    cServerSim* pServerSim, cClientSim* pClientSim)
{
    g_sMenuGlobals.m_pEngines = pEngines;
    g_sMenuGlobals.m_pOffgame = pOffgame;
    g_sMenuGlobals.m_pRequestInbox = pRequestInbox;
    g_sMenuGlobals.m_pServerSim = pServerSim;
    g_sMenuGlobals.m_pClientSim = pClientSim;
    g_pEngines = pEngines;
    // Without a language manager (tools and tests) the menus wrap as in English.
    g_sMenuGlobals.m_iWrapWidth = 23;
    if (g_pLanguage != nullptr)
    {
        LC_ASSERT(g_pLanguage->m_bInit, "m_bInit");
        if (g_pLanguage->m_bInit)
        {
            g_sMenuGlobals.m_iWrapWidth =
                cLanguageManager::GetWrapWidth(g_pLanguage->GetLanguage());
        }
    }
}

namespace
{
// A block for uCount element ids of a text's lines or a picker's values; null for none.
uint32_t* NewIdBlock(uint32_t uCount)
{
    // The entries are not set: the owner counts the ids it has stored and frees the block with
    // lcArrayFreeBlock. The 64-bit product keeps a large count from wrapping.
    return uCount != 0 ? static_cast<uint32_t*>(lcArrayResizeBlock(nullptr, uint64_t(uCount) * sizeof(uint32_t)))
                       : nullptr;
}
} // namespace

cMenu::~cMenu()
{
    m_asButtons.FreeAll();
    // The records hold bare pointers, so their id blocks are freed before the arrays. HUD elements
    // are not released here; that is the work of SFLB__CloseAll, which must run while the engine
    // is still there.
    for (uint32_t i = 0; i < m_asTexts.GetSize(); ++i)
    {
        lcArrayFreeBlock(m_asTexts[i].m_auLines);
    }
    m_asTexts.FreeAll();
    for (uint32_t i = 0; i < m_asScrollers.GetSize(); ++i)
    {
        lcArrayFreeBlock(m_asScrollers[i].m_auValues);
    }
    m_asScrollers.FreeAll();
    m_asCheckboxes.FreeAll();
    m_asSliders.FreeAll();
}

void cMenu::OnChar(const sInputEvent*, sMenuDatas*) {}

void cMenu::OnPointer(const sMenuPointer* pPointer, sMenuDatas* pState)
{
    HitTestButtons(pPointer, pState);
}

void cMenu::Render(sMenuDatas*)
{
    DrawWidgets();
}

void cMenu::Close()
{
    SFLB__CloseAll();
}

void cMenu::OnShow(sMenuDatas*) {}

// ---- Elements.

uint32_t cMenu::NewSprite(const char* pName, int32_t iAlignX, int32_t iAlignY, int32_t iLayer,
                          bool bScaled, int32_t iX, int32_t iY)
{
    cEngines* pEngines = Engines();
    if (pEngines == nullptr)
    {
        return 0;
    }
    // The id is taken whether or not a picture comes of it, and is kept until DestroyElement gives
    // it back.
    const uint32_t uID = pEngines->GetHUDIDs().GetID();
    lcStringAlloc sPath;
    sPath.AssignText("HUD/Off/");
    sPath.AppendText(pName);
    pEngines->CreateHUD(uID, sPath.GetText());
    pEngines->SetHUDAlignment(uID, iAlignX, iAlignY, iLayer, bScaled);
    SetElementPosition(uID, iX, iY);
    return uID;
}

uint32_t cMenu::NewText(const char* pFont, float fA, float fB, const uint32_t* pColor,
                        const lcStringAlloc& rText, int32_t iAlignX, int32_t iAlignY,
                        int32_t iLayer, bool bScaled, int32_t iX, int32_t iY)
{
    cEngines* pEngines = Engines();
    if (pEngines == nullptr)
    {
        return 0;
    }
    const uint32_t uID = pEngines->GetHUDIDs().GetID();
    sColorRecord asCorners[4] = {};
    if (pColor != nullptr)
    {
        // The colour comes as ARGB and the record is filled as red, green, blue, alpha: 0xFFE6E6E6
        // gives 230, 230, 230, 255. The four corners get the same value for a flat colour; a null
        // colour passes no corners at all.
        const sColorRecord sColor = {static_cast<uint8_t>(*pColor >> 16),
                                     static_cast<uint8_t>(*pColor >> 8),
                                     static_cast<uint8_t>(*pColor),
                                     static_cast<uint8_t>(*pColor >> 24)};
        for (sColorRecord& r : asCorners)
        {
            r = sColor;
        }
    }
    pEngines->CreateHUDText(uID, pFont, fA, fB, pColor != nullptr ? asCorners : nullptr, false);
    pEngines->SetHUDText(uID, rText);
    pEngines->SetHUDAlignment(uID, iAlignX, iAlignY, iLayer, bScaled);
    SetElementPosition(uID, iX, iY);
    return uID;
}

void cMenu::DestroyElement(uint32_t uID)
{
    cEngines* pEngines = Engines();
    if (pEngines == nullptr || uID == 0)
    {
        return;
    }
    // The element is destroyed before its id goes back to the pool, so the id can't be given to a
    // new element while the old one still exists. Callers must forget the id afterwards.
    if (pEngines->GetGraph() != nullptr)
    {
        pEngines->GetGraph()->DestroyHUD(uID);
    }
    pEngines->GetHUDIDs().ReleaseID(uID);
}

void cMenu::ElementSize(uint32_t uID, int32_t& rW, int32_t& rH)
{
    // The size is that before scaling, so code that needs screen pixels multiplies it by the
    // element's scale, as SliderSetValue does. An element that doesn't exist measures 0 by 0.
    const lgHud* pHUD = Engines() != nullptr ? Engines()->GetHUD(uID) : nullptr;
    rW = pHUD != nullptr ? pHUD->m_iWidth : 0;
    rH = pHUD != nullptr ? pHUD->m_iHeight : 0;
}

void cMenu::ElementPosition(uint32_t uID, int32_t& rX, int32_t& rY)
{
    float fX = 0.0f, fY = 0.0f;
    if (Engines() != nullptr && Engines()->GetHUD(uID) != nullptr)
    {
        Engines()->GetHUDPosition(uID, fX, fY);
    }
    rX = static_cast<int32_t>(fX);
    rY = static_cast<int32_t>(fY);
}

void cMenu::SetElementPosition(uint32_t uID, int32_t iX, int32_t iY)
{
    // An element the device could not make is passed over, so layout code may run without checking
    // its ids.
    if (Engines() != nullptr && Engines()->GetHUD(uID) != nullptr)
    {
        Engines()->SetHUDPosition(uID, static_cast<float>(iX), static_cast<float>(iY));
    }
}

// Elements the device could not make (no device, no font yet) are skipped: no report.
void cMenu::SetElementScale(uint32_t uID) const
{
    if (Engines() != nullptr && Engines()->GetHUD(uID) != nullptr)
    {
        Engines()->SetHUDScale(uID, m_afHUDScale[0], m_afHUDScale[1]);
    }
}

void cMenu::Draw(uint32_t uID)
{
    if (Engines() != nullptr && Engines()->GetGraph() != nullptr && Engines()->GetHUD(uID) != nullptr)
    {
        Engines()->GetGraph()->DrawHUD(uID, k_DRAW_VIEW);
    }
}

// ---- Sounds.

void cMenu::SetSounds(const uint32_t auSounds[5])
{
    for (uint32_t i = 0; i < 5; ++i)
    {
        // The ids are copied to a table that all menus share, so a later call changes the sounds
        // of every page.
        g_auSounds[i] = auSounds[i];
    }
}

void cMenu::PlaySound(uint32_t uSound)
{
    cEngineSound* pSound = Engines() != nullptr ? Engines()->GetSound() : nullptr;
    if (pSound != nullptr && uSound < 5 && g_auSounds[uSound] != 0)
    {
        pSound->Play(g_auSounds[uSound], 1, 0);
    }
}

// ---- Buttons.

uint32_t cMenu::SFLB__CreateButtonT(const char* pOff, const char* pOn, const char* pHighlight,
                                    const lcStringAlloc& rCaption, P2d tPos, int32_t iValue,
                                    int32_t eStyle)
{
    sMenuButton sButton;
    // The off picture comes first because its size places both the highlight and the caption.
    sButton.m_uOff = NewSprite(pOff, -1, -1, 3, false, tPos.x, tPos.y);
    int32_t iOffW = 0, iOffH = 0;
    ElementSize(sButton.m_uOff, iOffW, iOffH);
    // A missing or empty name leaves the button without an on picture; drawing and hit tests then
    // fall back on the off picture.
    if (pOn != nullptr && pOn[0] != 0)
    {
        sButton.m_uOn = NewSprite(pOn, -1, -1, 3, true, tPos.x, tPos.y);
    }
    if (pHighlight != nullptr && pHighlight[0] != 0)
    {
        sButton.m_uHighlight = NewSprite(pHighlight, -1, -1, 4, true, tPos.x, tPos.y);
        int32_t iW = 0, iH = 0;
        ElementSize(sButton.m_uHighlight, iW, iH);
        // The highlight is centred on the off picture: at widths of 120 and 100 it starts 10 to
        // the left.
        SetElementPosition(sButton.m_uHighlight, tPos.x + (iOffW - iW) / 2,
                           tPos.y + (iOffH - iH) / 2);
    }
    const uint32_t uGrey = k_GREY; // style 4 draws its caption on the button's light box
    const uint32_t uWhite = k_WHITE;
    if (eStyle >= 0 && eStyle <= 4)
    {
        // Styles 0 and 2 put the caption right of the picture, 1 and 3 left of it, and 4 centres
        // it on the picture; 2 and 3 use the credits font.
        const bool bCredits = eStyle == 2 || eStyle == 3;
        const char* pFont = eStyle == 4 ? "HemiHead426_18" : (bCredits ? "Credits4" : "Bauhaus93_40");
        sButton.m_uCaption =
            NewText(pFont, 0.0f, eStyle == 4 ? 24.0f : 40.0f, eStyle == 4 ? &uGrey : &uWhite,
                    rCaption, eStyle == 4 ? 0 : -1, -1, 5, true, 0, 0);
        int32_t iW = 0, iH = 0;
        ElementSize(sButton.m_uCaption, iW, iH);
        int32_t iX = tPos.x + iOffW + 10;
        if (eStyle == 1 || eStyle == 3)
        {
            // The caption ends 10 short of the picture, which is why its width had to be measured
            // first.
            iX = tPos.x - iW - 10;
        }
        else if (eStyle == 4)
        {
            // A centred element is placed from the middle of the 1024 wide page: a 200 wide
            // picture at x 400 has its middle at 500, so the caption goes to -12.
            iX = tPos.x + iOffW / 2 - 512;
        }
        SetElementPosition(sButton.m_uCaption, iX, tPos.y + (iOffH - iH) / 2);
    }
    else if (Engines() != nullptr)
    {
        // Other styles reserve an id with no element behind it; drawing passes it over, and
        // clearing the buttons gives the id back.
        sButton.m_uCaption = Engines()->GetHUDIDs().GetID();
    }
    sButton.m_iValue = iValue;
    m_asButtons.Add(sButton);
    // The index stays valid until the buttons are cleared, since single buttons are not removed.
    return m_asButtons.GetSize() - 1;
}

uint32_t cMenu::SFLB__CreateButtonContinue(const char* pOff, const char* pOn, P2d, int32_t iValue)
{
    sMenuButton sButton;
    // Pictures and caption sit at 50, 50 under alignment 1, 1, whatever position the caller gives.
    sButton.m_uOff = NewSprite(pOff, 1, 1, 1, true, 50, 50);
    sButton.m_uOn = NewSprite(pOn, 1, 1, 1, true, 50, 50);
    lcStringAlloc sEmpty;
    StringOf(E_STRINGS(0), sEmpty);
    const uint32_t uWhite = k_WHITE;
    sButton.m_uCaption = NewText("Bauhaus93_40", 0.0f, 40.0f, &uWhite, sEmpty, 1, 1, 3, false, 50, 50);
    sButton.m_iValue = iValue;
    m_asButtons.Add(sButton);
    return m_asButtons.GetSize() - 1;
}

uint32_t cMenu::SFLB__CreateButtonIngame(E_STRINGS eCaption, P2d tPos, int32_t iValue,
                                         bool bKeepVariant)
{
    if (!bKeepVariant)
    {
        // The variant is shared by all menus and flips before use: three calls without
        // bKeepVariant take one picture, the other, then the first again. With the flag set, a
        // button takes the same variant as the last one made.
        g_bIngameVariant = !g_bIngameVariant;
    }
    sMenuButton sButton;
    sButton.m_uOff = NewSprite(g_bIngameVariant ? "Menu_In_Off1" : "Menu_In_Off2", 0, 0, 1, true,
                               tPos.x, tPos.y);
    // The on picture marks the highlighted button: drawn for every enabled button, as other
    // buttons draw theirs, it would leave the four alike.
    sButton.m_uHighlight = NewSprite(g_bIngameVariant ? "Menu_In_On1" : "Menu_In_On2", 0, 0, 1,
                                     true, tPos.x, tPos.y);
    lcStringAlloc sCaption;
    StringOf(eCaption, sCaption);
    const uint32_t uGrey = k_GREY;
    sButton.m_uCaption =
        NewText("Arial_black12", 16.0f, 16.0f, &uGrey, sCaption, 0, 0, 3, true, tPos.x, tPos.y);
    sButton.m_iValue = iValue;
    m_asButtons.Add(sButton);
    return m_asButtons.GetSize() - 1;
}

void cMenu::SFLB__ClearButtons()
{
    for (uint32_t i = 0; i < m_asButtons.GetSize(); ++i)
    {
        const sMenuButton& r = m_asButtons[i];
        DestroyElement(r.m_uOff);
        DestroyElement(r.m_uOn);
        DestroyElement(r.m_uHighlight);
        DestroyElement(r.m_uCaption);
    }
    m_asButtons.RemoveAll();
    // The highlight is an index into the list just emptied, so it can't be left standing.
    m_iHighlight = -1;
    m_iPendingValue = -1;
}

void cMenu::SFLB__ButtonRefreshScales()
{
    for (uint32_t i = 0; i < m_asButtons.GetSize(); ++i)
    {
        const sMenuButton& r = m_asButtons[i];
        SetElementScale(r.m_uHighlight);
        SetElementScale(r.m_uOff);
        SetElementScale(r.m_uOn);
        SetElementScale(r.m_uCaption);
    }
}

void cMenu::ButtonSetText(uint32_t uButton, const lcStringAlloc& rText)
{
    if (Engines() != nullptr)
    {
        Engines()->SetHUDText(m_asButtons[uButton].m_uCaption, rText);
    }
}

void cMenu::ButtonSetPosition(uint32_t uButton, int32_t iX, int32_t iY)
{
    // Moves the three pictures and centres the highlight anew; the caption stays where it was.
    const sMenuButton& r = m_asButtons[uButton];
    SetElementPosition(r.m_uOff, iX, iY);
    SetElementPosition(r.m_uOn, iX, iY);
    int32_t iOffW = 0, iOffH = 0, iW = 0, iH = 0;
    ElementSize(r.m_uOff, iOffW, iOffH);
    ElementSize(r.m_uHighlight, iW, iH);
    SetElementPosition(r.m_uHighlight, iX + (iOffW - iW) / 2, iY + (iOffH - iH) / 2);
}

int32_t cMenu::ButtonGetStatus(uint32_t uButton) const
{
    const sMenuButton& r = m_asButtons[uButton];
    // Hidden comes before the enabled flag, and a highlight is not reported: a highlighted button
    // reads as enabled or disabled.
    if (!r.m_bVisible)
    {
        return E_BUTTON_HIDDEN;
    }
    return r.m_bEnabled ? E_BUTTON_ENABLED : E_BUTTON_DISABLED;
}

void cMenu::TakeHighlight(uint32_t uButton)
{
    // A waiting value would hide the new button from GetHighlightedValue, so it is cancelled.
    m_iPendingValue = -1;
    if (m_iHighlight >= 0 && static_cast<uint32_t>(m_iHighlight) < m_asButtons.GetSize())
    {
        // The old button loses its flag before the new one takes it, which keeps a single button
        // lit.
        m_asButtons[static_cast<uint32_t>(m_iHighlight)].m_bHighlighted = 0;
    }
    m_iHighlight = static_cast<int32_t>(uButton);
    // A hidden button is shown when it takes the highlight, but its enabled flag is left alone.
    m_asButtons[uButton].m_bVisible = 1;
    m_asButtons[uButton].m_bHighlighted = 1;
}

void cMenu::DropHighlightOf(uint32_t uButton)
{
    if (m_iHighlight == static_cast<int32_t>(uButton))
    {
        m_iHighlight = -1;
    }
    m_asButtons[uButton].m_bHighlighted = 0;
}

void cMenu::ButtonSetStatus(uint32_t uButton, int32_t eStatus)
{
    sMenuButton& r = m_asButtons[uButton];
    if (eStatus == E_BUTTON_HIGHLIGHTED)
    {
        TakeHighlight(uButton);
        return;
    }
    // Any status but the highlighted one takes the highlight away, so setting a lit button to
    // enabled also puts it out.
    if (m_iHighlight == static_cast<int32_t>(uButton))
    {
        m_iHighlight = -1;
    }
    switch (eStatus)
    {
    case E_BUTTON_HIDDEN:
        r.m_bVisible = 0;
        r.m_bHighlighted = 0;
        break;
    case E_BUTTON_DISABLED:
        r.m_bHighlighted = 0;
        r.m_bVisible = 1;
        r.m_bEnabled = 0;
        break;
    case E_BUTTON_ENABLED:
        r.m_bHighlighted = 0;
        r.m_bVisible = 1;
        r.m_bEnabled = 1;
        break;
    default:
        break;
    }
}

int32_t cMenu::GetHighlightedValue() const
{
    // A pending value outranks the highlighted button. The result -1 means no choice, and picker
    // frames carry it as their own value.
    if (m_iPendingValue != -1)
    {
        return m_iPendingValue;
    }
    if (m_iHighlight < 0 || static_cast<uint32_t>(m_iHighlight) >= m_asButtons.GetSize())
    {
        return -1;
    }
    return m_asButtons[static_cast<uint32_t>(m_iHighlight)].m_iValue;
}

uint32_t cMenu::HighlightButtonByValue(int32_t iValue)
{
    for (uint32_t i = 0; i < m_asButtons.GetSize(); ++i)
    {
        // The first match wins when values repeat. Without a match the highlight stays and the
        // button count is returned, which is no valid index.
        if (m_asButtons[i].m_iValue == iValue)
        {
            TakeHighlight(i);
            return i;
        }
    }
    return m_asButtons.GetSize();
}

int32_t cMenu::MoveHighlight(int32_t eMove, bool bEnabledOnly)
{
    if (eMove != k_MOVE_UP && eMove != k_MOVE_DOWN)
    {
        LC_ASSERT(eMove == k_MOVE_DOWN, "eMove == k_MOVE_DOWN");
        eMove = k_MOVE_DOWN;
    }
    const int32_t iCount = static_cast<int32_t>(m_asButtons.GetSize());
    auto Eligible = [&](int32_t i)
    {
        const sMenuButton& r = m_asButtons[static_cast<uint32_t>(i)];
        return r.m_bVisible && (r.m_bEnabled || !bEnabledOnly);
    };
    const int32_t iStep = eMove == k_MOVE_DOWN ? 1 : -1;
    // With no highlight the walk starts just outside the list, so that the first button examined
    // is 0 going down and the last one going up.
    const int32_t iStart = m_iHighlight >= 0 ? m_iHighlight : (iStep > 0 ? -1 : iCount);
    for (int32_t i = iStart + iStep; i >= 0 && i < iCount; i += iStep)
    {
        if (Eligible(i))
        {
            TakeHighlight(static_cast<uint32_t>(i));
            return i;
        }
    }
    // Going down from outside the list has already tried every button, so there is nothing to wrap
    // to.
    if (m_iHighlight < 0 && iStep > 0)
    {
        return m_iHighlight;
    }
    // Wrap: from the far side toward the current highlight.
    for (int32_t i = iStep > 0 ? 0 : iCount - 1; i >= 0 && i < iCount; i += iStep)
    {
        // Back at the current button, the circle is complete and the highlight stays. With four
        // buttons, the highlight on 3, a move down and button 0 hidden, the wrap passes 0 and
        // takes 1.
        if (i == m_iHighlight)
        {
            return m_iHighlight;
        }
        if (Eligible(i))
        {
            TakeHighlight(static_cast<uint32_t>(i));
            return i;
        }
    }
    LC_ASSERT(false, "no button are Enable, impossible to highlight");
    return m_iHighlight;
}

bool cMenu::MoveHighlight2D(int32_t eMove)
{
    if (m_asButtons.GetSize() == 0 || eMove < k_MOVE_LEFT || eMove > k_MOVE_DOWN)
    {
        return false;
    }
    // Without a highlight, distances are measured from button 0.
    const uint32_t uFrom = m_iHighlight >= 0 ? static_cast<uint32_t>(m_iHighlight) : 0;
    int32_t iX0 = 0, iY0 = 0;
    ElementPosition(m_asButtons[uFrom].m_uOff, iX0, iY0);
    int32_t iBest = -1;
    int32_t iBestDistance = 0;
    for (uint32_t i = 0; i < m_asButtons.GetSize(); ++i)
    {
        if (i == uFrom || ButtonGetStatus(i) != E_BUTTON_ENABLED)
        {
            continue;
        }
        int32_t iX = 0, iY = 0;
        ElementPosition(m_asButtons[i].m_uOff, iX, iY);
        bool bCandidate = false;
        int32_t iDistance = 0;
        // Candidates must share the exact x for a vertical move or the exact y for a horizontal
        // one. From (100, 50) going down, with buttons at (100, 120), (100, 90) and (110, 60), the
        // distances are 70 and 40, the third is out of line, and (100, 90) is taken.
        switch (eMove)
        {
        case k_MOVE_UP:
            bCandidate = iX == iX0 && iY <= iY0;
            iDistance = iY0 - iY;
            break;
        case k_MOVE_DOWN:
            bCandidate = iX == iX0 && iY >= iY0;
            iDistance = iY - iY0;
            break;
        case k_MOVE_LEFT:
            bCandidate = iY == iY0 && iX <= iX0;
            iDistance = iX0 - iX;
            break;
        default:
            bCandidate = iY == iY0 && iX >= iX0;
            iDistance = iX - iX0;
            break;
        }
        // The strict comparison leaves a tie with the lower index.
        if (bCandidate && (iBest < 0 || iDistance < iBestDistance))
        {
            iBest = static_cast<int32_t>(i);
            iBestDistance = iDistance;
        }
    }
    if (iBest < 0)
    {
        // There is no wrap here: at the edge the highlight stays and the caller is told.
        return false;
    }
    TakeHighlight(static_cast<uint32_t>(iBest));
    return true;
}

void cMenu::HitTestButtons(const sMenuPointer* pPointer, sMenuDatas* pState)
{
    if (pPointer == nullptr)
    {
        return;
    }
    // Words 0 and 1 are the position, 3 the height of the area and 4 the buttons; y is counted
    // from the bottom, so 700 in a height of 768 becomes 68.
    const int32_t iX = pPointer->m_aiWords[0];
    const int32_t iY = pPointer->m_aiWords[3] - pPointer->m_aiWords[1]; // from the top
    // The walk goes from the last button to the first, so of two overlapping buttons the later one
    // wins.
    for (int32_t i = static_cast<int32_t>(m_asButtons.GetSize()) - 1; i >= 0; --i)
    {
        const sMenuButton& r = m_asButtons[static_cast<uint32_t>(i)];
        if (!r.m_bVisible || !r.m_bEnabled)
        {
            continue;
        }
        // The test uses the picture that DrawWidgets shows for an enabled button, so what is seen
        // is what can be hit.
        const uint32_t uTest = r.m_uOn != 0 ? r.m_uOn : r.m_uOff;
        const lgHud* pHUD = Engines() != nullptr ? Engines()->GetHUD(uTest) : nullptr;
        if (pHUD == nullptr || !pHUD->HitTest(iX, iY))
        {
            continue;
        }
        // PointerPositionInHighlight works from this copy, so it is stored before OnMove can run.
        m_sLastPointer = *pPointer;
        const int32_t iBefore = m_iHighlight;
        TakeHighlight(static_cast<uint32_t>(i));
        if (iBefore != i)
        {
            PlaySound(4);
        }
        if ((pPointer->m_aiWords[4] & 1) != 0)
        {
            // OnMove may clear or rebuild the buttons, so r must not be used after it.
            OnMove(k_MOVE_VALIDATE, 0, pState);
        }
        return;
    }
    if (m_iHighlight >= 0 && static_cast<uint32_t>(m_iHighlight) < m_asButtons.GetSize())
    {
        // Off every button, the light goes out but m_iHighlight stays, so key moves go on from
        // there and GetHighlightedValue still answers with it.
        m_asButtons[static_cast<uint32_t>(m_iHighlight)].m_bHighlighted = 0;
    }
}

// ---- Background and texts.

void cMenu::CreateBackground(const char* pPicture)
{
    m_uBackgroundID = NewSprite(pPicture, 0, 0, 0, true, 0, 0);
}

uint32_t cMenu::CreateButton(const char* pSprite, const char* pHighlight, E_STRINGS eCaption,
                             P2d tPos, int32_t iValue, int32_t eStyle)
{
    lcStringAlloc sCaption;
    StringOf(eCaption, sCaption);
    return SFLB__CreateButtonT(pSprite, pSprite, pHighlight, sCaption, tPos, iValue, eStyle);
}

uint32_t cMenu::SFLB__CreateButtonArcade(const char* pOff, const char* pOn, E_STRINGS eCaption,
                                         P2d tPos, int32_t iValue, int32_t eStyle,
                                         int32_t iFieldWidth, int32_t iOnOffsetX)
{
    sMenuButton sButton;
    sButton.m_uOff = NewSprite(pOff, -1, -1, 2, true, tPos.x, tPos.y);
    if (pOn != nullptr && pOn[0] != 0)
    {
        sButton.m_uOn = NewSprite(pOn, -1, -1, 1, true, tPos.x + iOnOffsetX, tPos.y);
    }
    lcStringAlloc sCaption;
    StringOf(eCaption, sCaption);
    lcStringVector asLines;
    // The split serves to count lines; the caption is made from the whole text. At y 100 a two
    // line caption in the plain font goes to 100 - 13 + 12 = 99, a single line in the blue one to
    // 102.
    int32_t iY = SplitLines(sCaption, asLines) == 2 ? tPos.y - 13 : tPos.y;
    const bool bBlue = eStyle == 1;
    iY += bBlue ? 2 : 12;
    const uint32_t uGrey = k_LIGHT;
    sButton.m_uCaption = NewText(bBlue ? "CenturyGothic_24 blue" : "Arial_black12", 16.0f, 16.0f,
                                 &uGrey, sCaption, -1, -1, 3, false, 0, 0);
    int32_t iOffW = 0, iOffH = 0, iW = 0, iH = 0;
    ElementSize(sButton.m_uOff, iOffW, iOffH);
    ElementSize(sButton.m_uCaption, iW, iH);
    int32_t iX = tPos.x + iOffW + 15;
    // A caption that fits is centred in its field, a 120 wide one moving 40 to the right in a
    // field of 200; a wider one starts at the left edge.
    if (iFieldWidth >= iW)
    {
        iX += (iFieldWidth - iW) / 2;
    }
    SetElementPosition(sButton.m_uCaption, iX, iY);
    sButton.m_iValue = iValue;
    m_asButtons.Add(sButton);
    return m_asButtons.GetSize() - 1;
}

uint32_t cMenu::SplitLines(const lcStringAlloc& rText, lcStringVector& rLines)
{
    rLines.Clear();
    rText.Split(rLines, 10, 13);
    // An empty text still yields one empty line, so a text or picker built from it has an entry to
    // show.
    if (rLines.Size() == 0)
    {
        rLines.Add(lcStringAlloc());
    }
    return rLines.Size();
}

uint32_t cMenu::AddText(const lcStringVector& rLines, bool bVisible, const char* pFont, float fA,
                        float fB, const uint32_t* pColor, int32_t iAlignX, int32_t iAlignY,
                        int32_t iLayer, bool bScaled, P2d tPos, int32_t eLinePlacement)
{
    sMenuText sText;
    sText.m_bVisible = bVisible ? 1 : 0;
    sText.m_auLines = NewIdBlock(rLines.Size());
    int32_t iY = tPos.y;
    for (uint32_t i = 0; i < rLines.Size() && sText.m_auLines != nullptr; ++i)
    {
        const uint32_t uLine =
            NewText(pFont, fA, fB, pColor, rLines[i], iAlignX, iAlignY, iLayer, bScaled, tPos.x, iY);
        int32_t iW = 0, iH = 0;
        ElementSize(uLine, iW, iH);
        // The line's height is known just after it is made, so these placements move it
        // afterwards. Three lines of height 40 from y 100 land at 140, 180 and 220 as a title, at
        // 118, 136 and 154 with the 18 step, and at 100, 134 and 168 as a description.
        if (eLinePlacement == k_LINES_TITLE)
        {
            SetElementPosition(uLine, tPos.x, iY + iH);
            iY += iH;
        }
        else if (eLinePlacement == k_LINES_STEP18)
        {
            SetElementPosition(uLine, tPos.x, tPos.y + 18 * static_cast<int32_t>(i + 1));
        }
        else
        {
            iY += Trunc(0.85f * static_cast<float>(iH));
        }
        // The count grows with each stored id, so clearing does not read an entry that was not
        // set.
        sText.m_auLines[sText.m_uLineCount++] = uLine;
    }
    m_asTexts.Add(sText);
    return m_asTexts.GetSize() - 1;
}

uint32_t cMenu::SFLB__CreateTitleT(const lcStringAlloc& rText, P2d tPos, bool bVisible)
{
    lcStringVector asLines;
    SplitLines(rText, asLines);
    return AddText(asLines, bVisible, "Bauhaus93_56", 0.0f, 56.0f, nullptr, -1, -1, 3, false, tPos,
                   k_LINES_TITLE);
}

uint32_t cMenu::SFLB__CreateButtonTextT(const lcStringAlloc& rText, P2d tPos, bool bVisible)
{
    lcStringVector asLines;
    SplitLines(rText, asLines);
    return AddText(asLines, bVisible, "Bauhaus93_40", 40.0f, 40.0f, nullptr, -1, -1, 3, true, tPos,
                   k_LINES_STEP18);
}

uint32_t cMenu::SFLB__CreateSubTitleT(const lcStringAlloc& rText, P2d tPos, bool bVisible)
{
    lcStringVector asLines;
    SplitLines(rText, asLines);
    return AddText(asLines, bVisible, "Credits4", 0.0f, 32.0f, nullptr, -1, -1, 3, true, tPos,
                   k_LINES_STEP18);
}

uint32_t cMenu::SFLB__CreateDescriptionT(const lcStringAlloc& rText, P2d tPos, bool bWordWrap,
                                         bool bVisible, int32_t eStyle, uint32_t eAlign)
{
    lcStringVector asLines;
    if (bWordWrap)
    {
        lcStringVector asParagraphs;
        SplitLines(rText, asParagraphs);
        for (uint32_t i = 0; i < asParagraphs.Size(); ++i)
        {
            // Paragraphs are wrapped one by one, so the line breaks written in the text are kept.
            asParagraphs[i].WordWrap(asLines, g_sMenuGlobals.m_iWrapWidth);
        }
    }
    else
    {
        SplitLines(rText, asLines);
    }
    const sFontStyle& rStyle = k_aTEXT_STYLES[eStyle >= 0 && eStyle < 16 ? eStyle : 0];
    const uint32_t uGrey = k_LIGHT;
    int32_t iAlignX = -1;
    int32_t iAlignY = -1;
    P2d tAt = tPos;
    // Style 11 is centred on both axes whatever eAlign says, and its position is passed on
    // unchanged.
    if (eStyle == 11)
    {
        iAlignX = iAlignY = 0;
    }
    else if (eAlign == E_TEXT_ALIGN_CENTER)
    {
        iAlignX = 0;
        // Callers give page coordinates: on the 1024 wide page a centred x of 600 becomes 88 from
        // the middle.
        tAt.x = tPos.x - 512;
    }
    else if (eAlign == E_TEXT_ALIGN_RIGHT)
    {
        iAlignX = 1;
        // Right aligned elements are placed by their distance from the right edge, so x 900
        // becomes 124.
        tAt.x = 1024 - tPos.x;
    }
    const uint32_t uText = AddText(asLines, bVisible, rStyle.m_pFont, rStyle.m_fA, rStyle.m_fB,
                                   &uGrey, iAlignX, iAlignY, 4, true, tAt,
                                   k_LINES_DESCRIPTION);
    // TextReplaceT reads this to place new lines in the same way.
    m_asTexts[uText].m_eAlign = eAlign;
    if (eStyle == 10 && Engines() != nullptr)
    {
        for (uint32_t i = 0; i < m_asTexts[uText].m_uLineCount; ++i)
        {
            if (Engines()->GetHUD(m_asTexts[uText].m_auLines[i]) != nullptr)
            {
                // Style 10 is drawn at half scale, while the line spacing set by AddText still
                // follows the full height.
                Engines()->SetHUDScale(m_asTexts[uText].m_auLines[i], 0.5f, 0.5f);
            }
        }
    }
    return uText;
}

uint32_t cMenu::SFLB__CreateLabelT(const lcStringAlloc& rText, const char* pBackground, P2d tPos,
                                   bool bVisible, uint32_t uLayer, int32_t ePlacement,
                                   int32_t eStyle, bool bWordWrap)
{
    const uint32_t uText =
        SFLB__CreateDescriptionT(rText, tPos, bWordWrap, bVisible, eStyle, E_TEXT_ALIGN_LEFT);
    // The reference holds because nothing below adds another text, which could move the array.
    sMenuText& r = m_asTexts[uText];
    LC_ASSERT(r.m_uBackgroundID == 0, "! m_asTexts[i].uBackgroundID.Exist()");
    // The background sits 5 higher than the text, except in placement 4, where the text is laid
    // over it.
    r.m_uBackgroundID = NewSprite(pBackground, -1, -1, static_cast<int32_t>(uLayer), true, tPos.x,
                                  ePlacement == 4 ? tPos.y : tPos.y - 5);
    int32_t iBackW = 0, iBackH = 0;
    ElementSize(r.m_uBackgroundID, iBackW, iBackH);
    for (uint32_t i = 0; i < r.m_uLineCount; ++i)
    {
        int32_t iW = 0, iH = 0;
        ElementSize(r.m_auLines[i], iW, iH);
        int32_t iX = tPos.x;
        // With a 60 wide background at x 100, a 40 wide line goes to 165 in placement 0, to 55 in
        // placement 1 and to 110 in placement 4; other values keep 100.
        if (ePlacement == 0)
        {
            iX = tPos.x + iBackW + 5;
        }
        else if (ePlacement == 1)
        {
            iX = tPos.x - iW - 5;
        }
        else if (ePlacement == 4)
        {
            iX = tPos.x + (iBackW - iW) / 2;
        }
        SetElementPosition(r.m_auLines[i], iX, tPos.y + 18 * static_cast<int32_t>(i));
    }
    return uText;
}

uint32_t cMenu::SFLB__CreateLabelMedal(const lcStringAlloc& rText, const char* pMedal, P2d tPos,
                                       bool bVisible)
{
    const uint32_t uText =
        SFLB__CreateDescriptionT(rText, tPos, false, bVisible, 0, E_TEXT_ALIGN_LEFT);
    sMenuText& r = m_asTexts[uText];
    LC_ASSERT(r.m_uBackgroundID == 0, "! m_asTexts[i].uBackgroundID.Exist()");
    r.m_uBackgroundID = NewSprite(pMedal, -1, -1, 1, true, tPos.x, tPos.y);
    for (uint32_t i = 0; i < r.m_uLineCount; ++i)
    {
        // For a medal at (300, 200) the lines go to (255, 195), (255, 213) and so on down.
        SetElementPosition(r.m_auLines[i], tPos.x - 45, tPos.y - 5 + 18 * static_cast<int32_t>(i));
    }
    return uText;
}

uint32_t cMenu::CreateTitle(E_STRINGS eText, P2d tPos)
{
    lcStringAlloc sText;
    StringOf(eText, sText);
    return SFLB__CreateTitleT(sText, tPos, true);
}

uint32_t cMenu::CreateSubTitle(E_STRINGS eText, P2d tPos, bool bVisible)
{
    lcStringAlloc sText;
    StringOf(eText, sText);
    return SFLB__CreateSubTitleT(sText, tPos, bVisible);
}

uint32_t cMenu::CreateDescription(E_STRINGS eText, P2d tPos, bool bWordWrap, bool bVisible,
                                  int32_t eStyle, uint32_t eAlign)
{
    lcStringAlloc sText;
    StringOf(eText, sText);
    return SFLB__CreateDescriptionT(sText, tPos, bWordWrap, bVisible, eStyle, eAlign);
}

uint32_t cMenu::CreateLabel(E_STRINGS eText, const char* pBackground, P2d tPos, bool bVisible,
                            uint32_t uLayer, int32_t ePlacement)
{
    lcStringAlloc sText;
    StringOf(eText, sText);
    return SFLB__CreateLabelT(sText, pBackground, tPos, bVisible, uLayer, ePlacement, 0, false);
}

void cMenu::TextSetVisible(uint32_t uText, bool bVisible)
{
    m_asTexts[uText].m_bVisible = bVisible ? 1 : 0;
}

void cMenu::TextUpdate(uint32_t uText, const lcStringAlloc& rText)
{
    lcStringVector asLines;
    SplitLines(rText, asLines);
    sMenuText& r = m_asTexts[uText];
    LC_ASSERT(asLines.Size() == r.m_uLineCount, "Nb == rLocalText.ArrayOfString.size()");
    // The text keeps its number of lines: surplus new lines are ignored and lines without new text
    // keep the old one. TextReplaceT is the way to change the count.
    for (uint32_t i = 0; i < asLines.Size() && i < r.m_uLineCount; ++i)
    {
        if (Engines() != nullptr)
        {
            Engines()->SetHUDText(r.m_auLines[i], asLines[i]);
        }
    }
}

void cMenu::TextReplaceT(uint32_t uText, const lcStringAlloc& rText, P2d tPos, bool bWordWrap)
{
    lcStringVector asLines;
    if (bWordWrap)
    {
        lcStringVector asParagraphs;
        SplitLines(rText, asParagraphs);
        for (uint32_t i = 0; i < asParagraphs.Size(); ++i)
        {
            asParagraphs[i].WordWrap(asLines, g_sMenuGlobals.m_iWrapWidth);
        }
    }
    else
    {
        SplitLines(rText, asLines);
    }
    const uint32_t eAlign = m_asTexts[uText].m_eAlign;
    int32_t iAlignX = -1;
    P2d tAt = tPos;
    if (eAlign == E_TEXT_ALIGN_CENTER)
    {
        iAlignX = 0;
        tAt.x = tPos.x - 512;
    }
    else if (eAlign == E_TEXT_ALIGN_RIGHT)
    {
        iAlignX = 1;
        tAt.x = 1024 - tPos.x;
    }
    // The new lines are built as a text of their own, then handed to the old record.
    const uint32_t uLight = k_LIGHT; // as the description it replaces
    // The new lines are appended as a hidden record. The font is that of style 0, whatever style
    // the text was made with.
    const uint32_t uNew = AddText(asLines, false, "Arial_black12", 0.0f, 24.0f, &uLight, iAlignX,
                                  -1, 4, true, tAt, k_LINES_DESCRIPTION);
    // The reference is taken after AddText, which may have moved the array.
    sMenuText& rOld = m_asTexts[uText];
    for (uint32_t k = 0; k < rOld.m_uLineCount; ++k)
    {
        DestroyElement(rOld.m_auLines[k]);
    }
    // The old block has to go before its pointer is overwritten below, or it would be lost.
    lcArrayFreeBlock(rOld.m_auLines);
    const sMenuText& rBuilt = m_asTexts[uNew];
    rOld.m_uLineCount = rBuilt.m_uLineCount;
    rOld.m_auLines = rBuilt.m_auLines; // the block changes owner
    // The temporary record is the last one, so removing it shifts no other index, and its block
    // lives on in the old record. Visibility, alignment and background are kept from the old
    // record.
    m_asTexts.RemoveRange(uNew, uNew + 1);
}

void cMenu::TextReplace(uint32_t uText, E_STRINGS eText, P2d tPos, bool bWordWrap)
{
    lcStringAlloc sText;
    StringOf(eText, sText);
    TextReplaceT(uText, sText, tPos, bWordWrap);
}

void cMenu::SFLB__TextClear()
{
    for (uint32_t i = 0; i < m_asTexts.GetSize(); ++i)
    {
        const sMenuText& r = m_asTexts[i];
        for (uint32_t k = 0; k < r.m_uLineCount; ++k)
        {
            DestroyElement(r.m_auLines[k]);
        }
        lcArrayFreeBlock(r.m_auLines);
        DestroyElement(r.m_uBackgroundID);
    }
    m_asTexts.FreeAll();
}

void cMenu::SFLB__TextRefreshScale(uint32_t uText)
{
    const sMenuText& r = m_asTexts[uText];
    SetElementScale(r.m_uBackgroundID);
    for (uint32_t k = 0; k < r.m_uLineCount; ++k)
    {
        SetElementScale(r.m_auLines[k]);
    }
}

// ---- Pickers.

uint32_t cMenu::AddScroller(const char* pFrame, const char* pLeft, const char* pLeftOn,
                            int32_t iLeftValue, const char* pRight, const char* pRightOn,
                            int32_t iRightValue, const lcStringAlloc& rValues, P2d tPos,
                            bool bShown, bool bArrowless, bool bPictures)
{
    sMenuScroller sScroller;
    sScroller.m_bShown = bShown ? 1 : 0;
    lcStringVector asValues;
    SplitLines(rValues, asValues);
    sScroller.m_auValues = NewIdBlock(asValues.Size());
    // The values are stacked in one place, one element per line of rValues; DrawWidgets shows just
    // the selected one.
    for (uint32_t i = 0; i < asValues.Size() && sScroller.m_auValues != nullptr; ++i)
    {
        sScroller.m_auValues[sScroller.m_uValueCount++] =
            bPictures ? NewSprite(asValues[i].GetText(), -1, -1, 3, true, tPos.x, tPos.y)
                      : NewText("Arial_black12", 0.0f, 24.0f, nullptr, asValues[i], -1, -1, 4,
                                true, tPos.x + 2, tPos.y);
    }
    lcStringAlloc sEmpty;
    sScroller.m_bPictures = bPictures ? 1 : 0;
    // The frame is a button with value -1, so when it is highlighted GetHighlightedValue reports
    // no choice. It comes before the arrows because ArrowPositions measures it.
    sScroller.m_uFrame = SFLB__CreateButtonT(pFrame, pFrame, pFrame, sEmpty, tPos, -1, 0);
    P2d tLeft, tRight;
    ArrowPositions(sScroller, tPos, tLeft, tRight);
    sScroller.m_uLeft = SFLB__CreateButtonT(pLeft, pLeft, pLeftOn, sEmpty, tLeft, iLeftValue, 0);
    sScroller.m_uRight =
        SFLB__CreateButtonT(pRight, pRight, pRightOn, sEmpty, tRight, iRightValue, 0);
    sScroller.m_bArrowless = bArrowless ? 1 : 0;
    // Without arrows the frame itself is what the player picks; with them it is disabled, so hit
    // tests pass it over and find the arrows.
    if (bArrowless)
    {
        ButtonSetStatus(sScroller.m_uLeft, E_BUTTON_HIDDEN);
        ButtonSetStatus(sScroller.m_uRight, E_BUTTON_HIDDEN);
    }
    else
    {
        ButtonSetStatus(sScroller.m_uFrame, E_BUTTON_DISABLED);
    }
    m_asScrollers.Add(sScroller);
    return m_asScrollers.GetSize() - 1;
}

void cMenu::ArrowPositions(const sMenuScroller& rScroller, P2d tPos, P2d& rLeft, P2d& rRight) const
{
    int32_t iFrameW = 0, iFrameH = 0;
    ElementSize(m_asButtons[rScroller.m_uFrame].m_uOff, iFrameW, iFrameH);
    // For a frame 120 wide at (200, 300), a text picker gets its arrows at (183, 291) and (321,
    // 291), a picture picker at (184, 301) and (323, 301).
    rLeft = rScroller.m_bPictures ? P2d{tPos.x - 16, tPos.y + 1} : P2d{tPos.x - 17, tPos.y - 9};
    rRight = rScroller.m_bPictures ? P2d{tPos.x + iFrameW + 3, tPos.y + 1}
                                   : P2d{tPos.x + iFrameW + 1, tPos.y - 9};
}

void cMenu::SFLB__ScrollerSetPosition(uint32_t uScroller, P2d tPos)
{
    const sMenuScroller& r = m_asScrollers[uScroller];
    ButtonSetPosition(r.m_uFrame, tPos.x, tPos.y);
    int32_t iFrameW = 0, iFrameH = 0;
    ElementSize(m_asButtons[r.m_uFrame].m_uOff, iFrameW, iFrameH);
    ButtonSetPosition(r.m_uLeft, tPos.x - 17, tPos.y - 9);
    ButtonSetPosition(r.m_uRight, tPos.x + iFrameW + 1, tPos.y - 9);
    for (uint32_t k = 0; k < r.m_uValueCount; ++k)
    {
        SetElementPosition(r.m_auValues[k], tPos.x, tPos.y);
    }
}

void cMenu::CentreScrollerValues(uint32_t uScroller, P2d tPos)
{
    const sMenuScroller& r = m_asScrollers[uScroller];
    int32_t iFrameW = 0, iFrameH = 0;
    ElementSize(m_asButtons[r.m_uFrame].m_uOff, iFrameW, iFrameH);
    for (uint32_t k = 0; k < r.m_uValueCount; ++k)
    {
        int32_t iLineW = 0, iLineH = 0;
        ElementSize(r.m_auValues[k], iLineW, iLineH);
        const int32_t iDown = iFrameH > 0 && iLineH > 0 ? (iFrameH - iLineH) / 2 : 0;
        SetElementPosition(r.m_auValues[k], tPos.x + 2, tPos.y + iDown);
    }
}

uint32_t cMenu::SFLB__CreateScrollerT(const char* pFrame, const char* pLeft, const char* pLeftOn,
                                      int32_t iLeftValue, const char* pRight,
                                      const char* pRightOn, int32_t iRightValue,
                                      const lcStringAlloc& rValues, P2d tPos, bool bShown,
                                      bool bArrowless)
{
    return AddScroller(pFrame, pLeft, pLeftOn, iLeftValue, pRight, pRightOn, iRightValue, rValues,
                       tPos, bShown, bArrowless, false);
}

uint32_t cMenu::SFLB__CreatePictScroller(const char* pFrame, const char* pLeft,
                                         const char* pLeftOn, int32_t iLeftValue,
                                         const char* pRight, const char* pRightOn,
                                         int32_t iRightValue, const lcStringAlloc& rPictures,
                                         P2d tPos, bool bShown)
{
    return AddScroller(pFrame, pLeft, pLeftOn, iLeftValue, pRight, pRightOn, iRightValue,
                       rPictures, tPos, bShown, false, true);
}

uint32_t cMenu::BuildScroller(const char* pFrame, const char* pLeft, const char* pLeftOn,
                              int32_t iLeftValue, const char* pRight, const char* pRightOn,
                              int32_t iRightValue, E_STRINGS eValues, P2d tPos, bool bShown,
                              bool bArrowless)
{
    lcStringAlloc sValues;
    StringOf(eValues, sValues);
    return SFLB__CreateScrollerT(pFrame, pLeft, pLeftOn, iLeftValue, pRight, pRightOn,
                                 iRightValue, sValues, tPos, bShown, bArrowless);
}

uint32_t cMenu::BuildPictScroller(const char* pFrame, const char* pLeft, const char* pLeftOn,
                                  int32_t iLeftValue, const char* pRight, const char* pRightOn,
                                  int32_t iRightValue, const char* pPictures, P2d tPos,
                                  bool bShown)
{
    lcStringAlloc sPictures;
    sPictures.AssignText(pPictures);
    return SFLB__CreatePictScroller(pFrame, pLeft, pLeftOn, iLeftValue, pRight, pRightOn,
                                    iRightValue, sPictures, tPos, bShown);
}

int32_t cMenu::SFLB__ScrollerNext(uint32_t uScroller, int32_t eMove)
{
    sMenuScroller& r = m_asScrollers[uScroller];
    const int32_t iCount = static_cast<int32_t>(r.m_uValueCount);
    // Both directions wrap: with three values, left goes from 0 to 2 and right from 2 to 0. Any
    // move but left counts as right.
    if (eMove == k_MOVE_LEFT)
    {
        if (r.m_iValue == 0)
        {
            r.m_iValue = iCount;
        }
        --r.m_iValue;
    }
    else if (++r.m_iValue >= iCount)
    {
        r.m_iValue = 0;
    }
    return r.m_iValue;
}

void cMenu::SFLB__ScrollerSetStatus(uint32_t uScroller, int32_t eStatus)
{
    sMenuScroller& r = m_asScrollers[uScroller];
    const auto HideArrows = [&]()
    {
        ButtonSetStatus(r.m_uLeft, E_BUTTON_HIDDEN);
        ButtonSetStatus(r.m_uRight, E_BUTTON_HIDDEN);
    };
    switch (eStatus)
    {
    case 0:
        r.m_bShown = 0;
        ButtonSetStatus(r.m_uFrame, E_BUTTON_HIDDEN);
        HideArrows();
        break;
    case 1:
        r.m_bShown = 1;
        ButtonSetStatus(r.m_uFrame, E_BUTTON_DISABLED);
        HideArrows();
        break;
    case 2:
    case 3:
        r.m_bShown = 1;
        if (r.m_bArrowless)
        {
            ButtonSetStatus(r.m_uFrame, eStatus);
            HideArrows();
        }
        else
        {
            ButtonSetStatus(r.m_uFrame, E_BUTTON_DISABLED);
            ButtonSetStatus(r.m_uLeft, eStatus);
            // Both arrows get the status, the right one last; as one button at a time holds the
            // highlight, a highlighting status ends on the right arrow.
            ButtonSetStatus(r.m_uRight, eStatus);
        }
        break;
    case 4:
        r.m_bShown = 1;
        if (r.m_bArrowless)
        {
            ButtonSetStatus(r.m_uFrame, 4);
            HideArrows();
        }
        else
        {
            ButtonSetStatus(r.m_uFrame, E_BUTTON_DISABLED);
            for (uint32_t uArrow : {r.m_uLeft, r.m_uRight})
            {
                // An arrow that is already enabled is left alone, because setting it again would
                // take away its highlight.
                if (ButtonGetStatus(uArrow) < E_BUTTON_ENABLED)
                {
                    ButtonSetStatus(uArrow, E_BUTTON_ENABLED);
                }
            }
        }
        break;
    default:
        break;
    }
}

void cMenu::SFLB__ScrollerSetX(uint32_t uScroller, bool bArrowless)
{
    sMenuScroller& r = m_asScrollers[uScroller];
    // With no change of mode nothing is touched, so a present highlight survives.
    if ((r.m_bArrowless != 0) == bArrowless)
    {
        return;
    }
    int32_t eStatus = E_BUTTON_HIDDEN;
    if (r.m_bShown)
    {
        m_asButtons[r.m_uFrame].m_bEnabled = 0;
        if (m_asButtons[r.m_uFrame].m_bHighlighted || m_asButtons[r.m_uLeft].m_bHighlighted)
        {
            eStatus = E_BUTTON_HIGHLIGHTED;
        }
        else if (!(r.m_bArrowless && m_asButtons[r.m_uLeft].m_bVisible))
        {
            eStatus = E_BUTTON_ENABLED;
        }
    }
    // The flag must change before the call, since SFLB__ScrollerSetStatus chooses between frame
    // and arrows by it; the old look was read above for the same reason.
    r.m_bArrowless = bArrowless ? 1 : 0;
    SFLB__ScrollerSetStatus(uScroller, eStatus);
}

int32_t cMenu::ScrollerGetValue(uint32_t uScroller) const
{
    return m_asScrollers[uScroller].m_iValue;
}

void cMenu::ScrollerSetValue(uint32_t uScroller, int32_t iValue)
{
    // The value is not checked here; with one out of range, DrawWidgets shows no value at all.
    m_asScrollers[uScroller].m_iValue = iValue;
}

void cMenu::SFLB__ScrollerClear()
{
    // The frame and arrows are ordinary buttons, so SFLB__ClearButtons releases them; the values
    // are freed here.
    for (uint32_t i = 0; i < m_asScrollers.GetSize(); ++i)
    {
        const sMenuScroller& r = m_asScrollers[i];
        for (uint32_t k = 0; k < r.m_uValueCount; ++k)
        {
            DestroyElement(r.m_auValues[k]);
        }
        lcArrayFreeBlock(r.m_auValues);
    }
    m_asScrollers.FreeAll();
}

void cMenu::SFLB__ScrollerRefreshScales()
{
    for (uint32_t i = 0; i < m_asScrollers.GetSize(); ++i)
    {
        const sMenuScroller& r = m_asScrollers[i];
        for (uint32_t k = 0; k < r.m_uValueCount; ++k)
        {
            SetElementScale(r.m_auValues[k]);
        }
    }
}

// ---- Check boxes and sliders.

uint32_t cMenu::SFLB__CreateCheckboxT(const char* pBox, const char* pBoxOn, const char* pMark,
                                      const lcStringAlloc& rLabel, P2d tPos, int32_t iValue)
{
    sMenuCheckbox sBox;
    sBox.m_uMark = NewSprite(pMark, -1, -1, 4, true, tPos.x, tPos.y);
    sBox.m_uButton = CreateButton(pBox, pBoxOn, E_STRINGS(0), tPos, iValue, 0);
    int32_t iW = 0, iH = 0;
    // The box's width places the label, 5 beyond its right edge.
    ElementSize(m_asButtons[sBox.m_uButton].m_uOff, iW, iH);
    const uint32_t uWhite = k_WHITE;
    sBox.m_uLabel = NewText("HemiHead426_18", 0.0f, 24.0f, &uWhite, rLabel, -1, -1, 3, true,
                            tPos.x + iW + 5, tPos.y);
    m_asCheckboxes.Add(sBox);
    return m_asCheckboxes.GetSize() - 1;
}

bool cMenu::CheckboxToggle(uint32_t uCheckbox)
{
    sMenuCheckbox& r = m_asCheckboxes[uCheckbox];
    r.m_bTicked = r.m_bTicked ? 0 : 1;
    return r.m_bTicked != 0;
}

bool cMenu::CheckboxGetState(uint32_t uCheckbox) const
{
    return m_asCheckboxes[uCheckbox].m_bTicked != 0;
}

void cMenu::SFLB__CheckboxClose()
{
    for (uint32_t i = 0; i < m_asCheckboxes.GetSize(); ++i)
    {
        // The box itself is a button and is released with the other buttons.
        DestroyElement(m_asCheckboxes[i].m_uMark);
        DestroyElement(m_asCheckboxes[i].m_uLabel);
    }
    m_asCheckboxes.RemoveAll();
}

void cMenu::SFLB__CheckboxRefreshScales()
{
    for (uint32_t i = 0; i < m_asCheckboxes.GetSize(); ++i)
    {
        SetElementScale(m_asCheckboxes[i].m_uMark);
        SetElementScale(m_asCheckboxes[i].m_uLabel);
    }
}

uint32_t cMenu::SFLB__CreateSlider(const char* pBar, const char* pBarOn, const char* pKnob,
                                   P2d tPos, int32_t iValue)
{
    sMenuSlider sSlider;
    sSlider.m_uBar = CreateButton(pBar, pBarOn, E_STRINGS(0), tPos, iValue, 0);
    sSlider.m_uKnob = NewSprite(pKnob, -1, -1, 4, true, tPos.x, tPos.y - 3);
    m_asSliders.Add(sSlider);
    const uint32_t uSlider = m_asSliders.GetSize() - 1;
    // The record is added first because SliderSetValue finds the slider by index; the call puts
    // the knob at the bar's left end.
    SliderSetValue(uSlider, 0.0f);
    return uSlider;
}

float cMenu::SliderGetValue(uint32_t uSlider) const
{
    return m_asSliders[uSlider].m_fValue;
}

void cMenu::SliderSetValue(uint32_t uSlider, float fValue)
{
    sMenuSlider& r = m_asSliders[uSlider];
    // The value is stored as given, so callers must keep it between 0 and 1.
    r.m_fValue = fValue;
    const uint32_t uBar = m_asButtons[r.m_uBar].m_uOff;
    int32_t iBarW = 0, iBarH = 0, iKnobW = 0, iKnobH = 0, iBarX = 0, iBarY = 0;
    ElementSize(uBar, iBarW, iBarH);
    ElementSize(r.m_uKnob, iKnobW, iKnobH);
    ElementPosition(uBar, iBarX, iBarY);
    const lgHud* pBar = Engines() != nullptr ? Engines()->GetHUD(uBar) : nullptr;
    const float fScale = pBar != nullptr ? pBar->m_fScaleX : 1.0f;
    // The knob travels the bar's width less its own, so that 1.0 ends flush with the bar. A 220
    // wide bar at x 100 with a 20 wide knob at scale 1 puts 0.5 at 200 and 1.0 at 300.
    SetElementPosition(r.m_uKnob,
                       Trunc(static_cast<float>(iBarW - iKnobW) * fScale * fValue +
                             static_cast<float>(iBarX)),
                       iBarY - 10);
}

void cMenu::PointerPositionInHighlight(float& rX, float& rY) const
{
    // Both outputs are set at once, so each early return leaves 0, 0.
    rX = rY = 0.0f;
    if (m_iHighlight < 0 || static_cast<uint32_t>(m_iHighlight) >= m_asButtons.GetSize())
    {
        return;
    }
    const lgHud* pHUD = Engines() != nullptr
                            ? Engines()->GetHUD(m_asButtons[static_cast<uint32_t>(m_iHighlight)].m_uOff)
                            : nullptr;
    if (pHUD == nullptr || pHUD->m_iWidth <= 0 || pHUD->m_iHeight <= 0)
    {
        return;
    }
    // The picture's place on the screen is that of its last drawing.
    const float fWidth = static_cast<float>(pHUD->m_iWidth) * pHUD->m_fScaleX;
    const float fHeight = static_cast<float>(pHUD->m_iHeight) * pHUD->m_fScaleY;
    const int32_t iPointerY = m_sLastPointer.m_aiWords[3] - m_sLastPointer.m_aiWords[1];
    // The results are fractions of the picture: drawn at x 200, 400 wide at scale 0.5, it covers
    // 200 pixels, and a pointer at 250 gives 0.25. The pointer is the one of the last hit, so
    // after a key move the values can fall outside 0 to 1.
    rX = static_cast<float>(m_sLastPointer.m_aiWords[0] - pHUD->m_iScreenX) / fWidth;
    rY = static_cast<float>(iPointerY - pHUD->m_iScreenY) / fHeight;
}

void cMenu::SFLB__SliderClose()
{
    for (uint32_t i = 0; i < m_asSliders.GetSize(); ++i)
    {
        DestroyElement(m_asSliders[i].m_uKnob);
    }
    m_asSliders.RemoveAll();
}

void cMenu::SFLB__SliderRefreshScales()
{
    for (uint32_t i = 0; i < m_asSliders.GetSize(); ++i)
    {
        SetElementScale(m_asSliders[i].m_uKnob);
    }
}

// ---- Layout, drawing, clearing.

void cMenu::RefreshScales(const int32_t[4], const int32_t aiNew[4])
{
    // aiNew holds the height in word 0 and the width in word 3.
    const float fH = static_cast<float>(aiNew[0]);
    const float fW = static_cast<float>(aiNew[3]);
    float fS = 1.0f;
    // Height is tried first: a window of 800 by 600 gives 600 / 768 = 0.78125, and the width
    // matters just when the height is at least 768.
    if (fH < 768.0f)
    {
        fS = fH / 768.0f;
    }
    else if (fW < 1024.0f)
    {
        fS = fW / 1024.0f;
    }
    float fSx = fS;
    float fSy = fS;
    if (fH > 1200.0f)
    {
        // Big windows scale x by height and y by width. At 2560 by 1440 the ratio 1.78 picks 1440
        // / 1080, and at 2560 by 1600 the ratio 1.6 picks 1600 / 1200; both give 1.33, the same as
        // 2560 / 1920 for y.
        fSx = fW / fH >= 1.7677778f ? fH / 1080.0f : fH / 1200.0f;
    }
    if (fW > 1920.0f)
    {
        fSy = fW / 1920.0f;
    }
    // The page of 1024 by 768 is centred in what the window holds in page units, cut to whole
    // units before going back to pixels. At 1920 by 1080 the scale is 1 and the offsets are 448
    // and 156; at 800 by 600 they are 0.
    const int32_t iOffsetX =
        Trunc(static_cast<float>(Trunc((fW / fSx - 1024.0f) / 2.0f)) * fSx);
    const int32_t iOffsetY =
        Trunc(static_cast<float>(Trunc((fH / fSy - 768.0f) / 2.0f)) * fSy);
    lgHud::SetMenuCentring(iOffsetX, iOffsetY);
    m_afScale[0] = m_afHUDScale[0] = fSx;
    m_afScale[1] = m_afHUDScale[1] = fSy;
    // The scale is given to elements that exist now; those made later wait for the next call.
    SetElementScale(m_uBackgroundID);
    SFLB__ButtonRefreshScales();
    for (uint32_t i = 0; i < m_asTexts.GetSize(); ++i)
    {
        SFLB__TextRefreshScale(i);
    }
    SFLB__ScrollerRefreshScales();
    SFLB__CheckboxRefreshScales();
    SFLB__SliderRefreshScales();
}

void cMenu::ShowWaiting(uint32_t uText, bool bShow)
{
    TextSetVisible(uText, bShow);
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    cEngineGraph* pGraph = pEngines != nullptr ? pEngines->GetGraph() : nullptr;
    if (bShow && pGraph != nullptr && pGraph->GetDevice() != nullptr)
    {
        // The frame is drawn and rendered on the spot, so the text is seen even if the caller then
        // works on without returning to the main loop. Hiding just clears the flag.
        DrawWidgets();
        pGraph->Render();
    }
}

void cMenu::DrawWidgets()
{
    for (uint32_t i = 0; i < m_asButtons.GetSize(); ++i)
    {
        const sMenuButton& r = m_asButtons[i];
        if (!r.m_bVisible)
        {
            continue;
        }
        Draw(r.m_bEnabled && r.m_uOn != 0 ? r.m_uOn : r.m_uOff);
        if (r.m_bHighlighted)
        {
            Draw(r.m_uHighlight);
        }
        Draw(r.m_uCaption);
    }
    // The background is sent after the buttons, so depth comes from the layers given at creation
    // and not from this order.
    Draw(m_uBackgroundID);
    for (uint32_t i = 0; i < m_asTexts.GetSize(); ++i)
    {
        const sMenuText& r = m_asTexts[i];
        if (!r.m_bVisible)
        {
            continue;
        }
        for (uint32_t k = 0; k < r.m_uLineCount; ++k)
        {
            Draw(r.m_auLines[k]);
        }
        Draw(r.m_uBackgroundID);
    }
    for (uint32_t i = 0; i < m_asScrollers.GetSize(); ++i)
    {
        const sMenuScroller& r = m_asScrollers[i];
        // The range check guards the block, as ScrollerSetValue stores what it is given.
        if (r.m_bShown && r.m_iValue >= 0 && static_cast<uint32_t>(r.m_iValue) < r.m_uValueCount)
        {
            Draw(r.m_auValues[r.m_iValue]);
        }
    }
    for (uint32_t i = 0; i < m_asCheckboxes.GetSize(); ++i)
    {
        const sMenuCheckbox& r = m_asCheckboxes[i];
        if (!r.m_bVisible)
        {
            continue;
        }
        if (r.m_bTicked)
        {
            Draw(r.m_uMark);
        }
        Draw(r.m_uLabel);
    }
    for (uint32_t i = 0; i < m_asSliders.GetSize(); ++i)
    {
        if (m_asSliders[i].m_bVisible)
        {
            Draw(m_asSliders[i].m_uKnob);
        }
    }
}

void cMenu::SFLB__CloseAll()
{
    // Frames, arrows, boxes and bars go here with the buttons, and the later calls release what
    // those widgets hold besides.
    SFLB__ClearButtons();
    DestroyElement(m_uBackgroundID);
    // The zero makes a second close harmless, since DestroyElement skips it.
    m_uBackgroundID = 0;
    SFLB__TextClear();
    SFLB__ScrollerClear();
    SFLB__CheckboxClose();
    SFLB__SliderClose();
}

// ---- The challenge screens.

void cMenu::GoToGameStart(sMenuDatas* pState)
{
    // Every game chosen on a challenge screen, solo, adventure or hosted, is gathered in the
    // waiting room first: there the computer drivers, the local players, the car and the A.I.
    // level are chosen. A front end without the room starts the game at once.
    constexpr int32_t k_PAGE_WAITING_ROOM = 22;
    pState->m_iMode = pState->m_eWaitingRoomStatus == 1 ? 1 : 0;
    pState->m_iPage = k_PAGE_LEAVE;
    const cOffgame* pOffgame = g_sMenuGlobals.m_pOffgame;
    const cOffgamePC* pPC = pOffgame != nullptr ? pOffgame->GetPC() : nullptr;
    if (pPC != nullptr && pPC->GetPage(k_PAGE_WAITING_ROOM) != nullptr)
    {
        pState->m_iPage = k_PAGE_WAITING_ROOM;
    }
}

bool cMenu::GoBackToCaller(sMenuDatas* pState, bool bAdventure)
{
    const int32_t eStatus = pState->m_eWaitingRoomStatus;
    // Status 0, or 1 on an adventure screen, goes to page 1 and status 2 to page 3. For others the
    // page is left alone and false tells the caller to choose.
    if (eStatus == 0 || (bAdventure && eStatus == 1))
    {
        pState->m_iPage = 1;
        return true;
    }
    if (eStatus != 2)
    {
        return false;
    }
    cNet* pNet = Engines() != nullptr ? Engines()->GetNet() : nullptr;
    if (pNet != nullptr)
    {
        // Leaving from status 2 also ends the network mode, by setting it to solo.
        pNet->SetStatus(E_NET_STATUS_SOLO);
    }
    pState->m_iPage = 3;
    return true;
}

void cMenu::PostFirstPlayerDifficulty()
{
    cDataBank* pBank = Engines() != nullptr ? Engines()->GetDataBank() : nullptr;
    if (pBank == nullptr)
    {
        return;
    }
    sGameParams& rParams = pBank->GetLocalGameParams();
    // The reference leads to the bank's own parameters, so the change stays there even when no
    // looper can take the post.
    rParams.m_sRaceParams.m_iDifficulty = pBank->GetPlayerProfile(0).m_sPlayerInfo.m_iDifficulty;
    if (g_pGameLib != nullptr && g_pGameLib->GetLooper() != nullptr)
    {
        g_pGameLib->GetLooper()->PostGameParams(rParams);
    }
}

void cMenu::PostChallenge(sMenuDatas* pState, int32_t eChallenge)
{
    cDataBank* pBank = Engines() != nullptr ? Engines()->GetDataBank() : nullptr;
    if (pBank == nullptr)
    {
        return;
    }
    sGameParams& rParams = pBank->GetLocalGameParams();
    // The old challenge must be saved before the next line overwrites it.
    pState->m_ePreviousChallenge = rParams.m_eChallenge;
    rParams.m_eChallenge = E_CHALLENGES(eChallenge);
    const char* pName = GetChallengeName(eChallenge);
    // A challenge without a name gives an empty level name rather than the previous one's.
    rParams.m_sLevelName.AssignText(pName != nullptr ? pName : "");
    if (g_pGameLib != nullptr && g_pGameLib->GetLooper() != nullptr)
    {
        g_pGameLib->GetLooper()->PostGameParams(rParams);
    }
}
