/*
 * Lets the player edit the game options through widgets and commits or drops the edits on leaving.
 * Open builds the widgets, then LoadSettings fills them from the data bank and records the
 * starting state that Apply and Cancel compare with. OnMove sends each move to the widget under
 * the highlight, by button value or, for a picker used with a pad, by its frame. Both display
 * pickers hold one shared index into the device's mode list. Apply copies the widgets into the
 * options, writes them out and either quits for a restart or goes to page 5; Cancel puts the sound
 * engine back as it was.
 */
#include "cmenusystem.h"

#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cenginesound.h"
#include "cgamelib.h"
#include "clanguagemanager.h"
#include "coffgame.h"
#include "coffgamepc.h"
#include "lcapplication.h"
#include "lcglobals.h"
#include "lgdevice.h"
#include "lwdisplay.h"
#include "smenustate.h"
#include "windows.h"

namespace
{
// Button values.
constexpr int32_t k_FULL_SCREEN = 0;
constexpr int32_t k_SHADOWS = 1;
// Each picker's right value is its left value plus one. FollowPadMode relies on this when it tests
// for both arrows, so keep the pairs adjacent.
constexpr int32_t k_QUALITY_LEFT = 2;
constexpr int32_t k_QUALITY_RIGHT = 3;
constexpr int32_t k_WATER = 6;
constexpr int32_t k_RESOLUTION_LEFT = 7;
constexpr int32_t k_RESOLUTION_RIGHT = 8;
constexpr int32_t k_REFRESH_LEFT = 9;
constexpr int32_t k_REFRESH_RIGHT = 10;
constexpr int32_t k_LANGUAGE_LEFT = 11;
constexpr int32_t k_LANGUAGE_RIGHT = 12;
constexpr int32_t k_SOUND = 13;
constexpr int32_t k_SOUND_SLIDER = 14;
constexpr int32_t k_FX_SLIDER = 15;
constexpr int32_t k_MUSIC_SLIDER = 16;
constexpr int32_t k_RESPAWN = 17;
constexpr int32_t k_BONUS = 18;
constexpr int32_t k_REPLAY = 19;
constexpr int32_t k_APPLY = 20;
constexpr int32_t k_BACK = 21;
constexpr int32_t k_MODE_DEPTH = 32;
constexpr uint32_t k_LANGUAGE_COUNT = 10; // French (1) to Dutch (10)
// The index is the quality picker's position and the text is what the options store, so the order
// must match the lines of the picker's string.
const char* const k_apQUALITY[3] = {"Simple", "Default", "Best"};

cDataBank* Bank()
{
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    return pEngines != nullptr ? pEngines->GetDataBank() : nullptr;
}

cEngineSound* Sound()
{
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    return pEngines != nullptr ? pEngines->GetSound() : nullptr;
}

// The device held by the engines comes first, and the graph engine's device is the fallback.
// Callers must handle null, which comes back when neither is there.
lgDevice* Device()
{
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    if (pEngines == nullptr)
    {
        return nullptr;
    }
    if (pEngines->GetDevice() != nullptr)
    {
        return pEngines->GetDevice();
    }
    return pEngines->GetGraph() != nullptr ? pEngines->GetGraph()->GetDevice() : nullptr;
}

// Points at the device's own list, not a copy, so an index taken from a picker is only good while
// that list stays unchanged.
const lgDisplay::tModes* Modes()
{
    lgDevice* pDevice = Device();
    return pDevice != nullptr ? &pDevice->GetDisplayModes() : nullptr;
}

int32_t ModeCount()
{
    const lgDisplay::tModes* pModes = Modes();
    return pModes != nullptr ? static_cast<int32_t>(pModes->size()) : 0;
}

// A mode larger than the desktop would put the window's lower buttons off the screen: the
// pickers never step to one.
bool FitsTheDesktop(const lwDisplay& rMode)
{
    const int32_t iDesktopW = GetSystemMetrics(SM_CXSCREEN);
    const int32_t iDesktopH = GetSystemMetrics(SM_CYSCREEN);
    // GetSystemMetrics gives 0 when it fails, and then every mode is accepted rather than none. On
    // a 1920 x 1080 desktop, 1920 x 1080 passes and 2560 x 1440 does not.
    return iDesktopW <= 0 || iDesktopH <= 0 ||
           (rMode.m_iWidth <= iDesktopW && rMode.m_iHeight <= iDesktopH);
}

// The current language as a picker value: French (1) to Dutch (10) give 0 to 9.
int32_t CurrentLanguageValue()
{
    if (g_pLanguage == nullptr)
    {
        return 1; // English
    }
    LC_ASSERT(g_pLanguage->m_bInit, "m_bInit");
    // Language numbers start at 1 and picker positions at 0: language 5 is position 4. Apply adds
    // the 1 back.
    return g_pLanguage->GetLanguage().Get() - 1;
}

cOffgamePC* FrontEnd()
{
    cOffgame* pOffgame = g_sMenuGlobals.m_pOffgame;
    return pOffgame != nullptr ? pOffgame->GetPC() : nullptr;
}

// Sound on or off: the engine is made or dropped, the front-end sounds reloaded from it, and
// the menu music started again when sound is on.
void SwitchSound(bool bOn)
{
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    if (pEngines == nullptr)
    {
        return;
    }
    // The engine has to be switched before LoadSounds, which takes the front-end sounds from it,
    // and the music can only start after both.
    pEngines->EnableSound(bOn);
    if (cOffgamePC* pPC = FrontEnd())
    {
        pPC->LoadSounds();
        if (bOn)
        {
            pPC->PlayMusic();
        }
    }
}

int32_t Volume(float fSlider)
{
    return static_cast<int32_t>(fSlider * 255.0f);
}
} // namespace

// ---- Building.

void cMenuSystem::Open(sMenuDatas*)
{
    m_bRestartAsked = false;
    CreateTitle(E_STRINGS(19), P2d{50, 30});
    CreateBackground("Menu_Fond_Options_1920");
    lcStringAlloc sEmpty;
    SFLB__CreateButtonT("Menu_Bouton_Arcade_Off", "Menu_Bouton_Arcade_Off", "Menu_Bouton_Arcade_On",
                        sEmpty, P2d{885, 630}, k_APPLY, 0);
    SFLB__CreateButtonT("Menu_Bouton_Back_Off", "Menu_Bouton_Back_Off", "Menu_Bouton_Back_On",
                        sEmpty, P2d{3, 630}, k_BACK, 0);
    // The two build calls fill in the widget ids, and the first also sets m_bPadMode. LoadSettings
    // works through those ids, so it has to follow them.
    BuildDisplayWidgets();
    BuildSoundAndGameplayWidgets();
    LoadSettings();
    m_uLabelB = SFLB__CreateLabelT(sEmpty, "Controls_Joypad_B", P2d{100, 656}, true, 2, 4, 0, false);
    m_uLabelA = SFLB__CreateLabelT(sEmpty, "Controls_Joypad_A", P2d{841, 656}, true, 2, 4, 0, false);
    if (m_bPadMode)
    {
        // A pad has no pointer to pick a first widget with, so the highlight starts on the
        // full-screen box, the top of the ring that MoveInRing walks.
        ButtonSetStatus(m_asCheckboxes[m_uFullScreenBox].m_uButton, E_BUTTON_HIGHLIGHTED);
    }
    else
    {
        TextSetVisible(m_uLabelB, false);
        TextSetVisible(m_uLabelA, false);
    }
}

namespace
{
uint32_t Checkbox(cMenu& rMenu, int32_t iText, P2d tPos, int32_t iValue)
{
    lcStringAlloc sLabel;
    cMenu::GetString(E_STRINGS(iText), sLabel);
    return rMenu.SFLB__CreateCheckboxT("Menu_Boite_Checkbox_Off", "Menu_Boite_Checkbox_Highlight",
                                       "Menu_Boite_Checkbox_On", sLabel, tPos, iValue);
}

// Makes a picker with a button value for each arrow. Without a pad the arrows are the buttons that
// step it; with a pad the moves go through its frame, in OnPickerBase.
uint32_t Picker(cMenu& rMenu, const lcStringAlloc& rValues, P2d tPos, int32_t iLeft,
                int32_t iRight, bool bPadMode)
{
    const uint32_t uPicker = rMenu.SFLB__CreateScrollerT("Menu_Boite_Grande_Off", "Menu_Arrow_L_Off",
                                                         "Menu_Arrow_L_On", iLeft, "Menu_Arrow_R_Off",
                                                         "Menu_Arrow_R_On", iRight, rValues, tPos, true, bPadMode);
    rMenu.CentreScrollerValues(uPicker, tPos);
    return uPicker;
}

uint32_t Slider(cMenu& rMenu, P2d tPos, int32_t iValue)
{
    return rMenu.SFLB__CreateSlider("Menu_Plotter_Barre", "Menu_Plotter_Barre_small_On",
                                    "Menu_Plotter_Bouton", tPos, iValue);
}

lcStringAlloc TextOf(int32_t iText)
{
    lcStringAlloc sText;
    cMenu::GetString(E_STRINGS(iText), sText);
    return sText;
}
} // namespace

void cMenuSystem::BuildDisplayWidgets()
{
    m_uFullScreenBox = Checkbox(*this, 40, P2d{30, 275}, k_FULL_SCREEN);
    // The lists must exist before the two display pickers are made from them, and the pad mode
    // must be known before any picker is, since each takes it as an argument.
    BuildModeLists();
    m_bPadMode = IsPadInUse();
    CreateSubTitle(E_STRINGS(51), P2d{30, 300}, true);
    m_uResolutionPicker = Picker(*this, m_sResolutionList, P2d{370, 320}, k_RESOLUTION_LEFT,
                                 k_RESOLUTION_RIGHT, m_bPadMode);
    CreateSubTitle(E_STRINGS(52), P2d{30, 345}, true);
    // Position 4 is language number 5; in that language alone the refresh picker stands 48 further
    // right.
    const bool bItalian = CurrentLanguageValue() == 4;
    m_uRefreshPicker = Picker(*this, m_sRefreshList, P2d{bItalian ? 418 : 370, 365},
                              k_REFRESH_LEFT, k_REFRESH_RIGHT, m_bPadMode);
    m_uWaterBox = Checkbox(*this, 46, P2d{30, 455}, k_WATER);
    m_uShadowsBox = Checkbox(*this, 41, P2d{30, 500}, k_SHADOWS);
    CreateSubTitle(E_STRINGS(42), P2d{30, 525}, true);
    m_uQualityPicker = Picker(*this, TextOf(43), P2d{370, 545}, k_QUALITY_LEFT, k_QUALITY_RIGHT,
                              m_bPadMode);
    CreateSubTitle(E_STRINGS(493), P2d{30, 570}, true);
    // The lines of this string must follow the language numbers, because Apply reads position + 1
    // as the language.
    m_uLanguagePicker = Picker(*this, TextOf(494), P2d{370, 590}, k_LANGUAGE_LEFT,
                               k_LANGUAGE_RIGHT, m_bPadMode);
}

// The right column stands clear of the left column's picker arrows (which reach past x 600).
void cMenuSystem::BuildSoundAndGameplayWidgets()
{
    constexpr int32_t k_COLUMN = 660;
    constexpr int32_t k_SLIDERS = 870;
    m_uSoundBox = Checkbox(*this, 47, P2d{k_COLUMN, 275}, k_SOUND);
    CreateSubTitle(E_STRINGS(48), P2d{k_COLUMN, 300}, true);
    m_uSoundSlider = Slider(*this, P2d{k_SLIDERS, 320}, k_SOUND_SLIDER);
    CreateSubTitle(E_STRINGS(49), P2d{k_COLUMN, 345}, true);
    m_uFxSlider = Slider(*this, P2d{k_SLIDERS, 365}, k_FX_SLIDER);
    CreateSubTitle(E_STRINGS(50), P2d{k_COLUMN, 390}, true);
    m_uMusicSlider = Slider(*this, P2d{k_SLIDERS, 410}, k_MUSIC_SLIDER);
    m_uRespawnBox = Checkbox(*this, 53, P2d{k_COLUMN, 500}, k_RESPAWN);
    m_uBonusBox = Checkbox(*this, 54, P2d{k_COLUMN, 545}, k_BONUS);
    m_uReplayBox = Checkbox(*this, 55, P2d{k_COLUMN, 590}, k_REPLAY);
}

// Writes one line per mode to both lists, with no filtering, so line i of either list is mode i of
// the device. A mode of 800 x 600 at 60 Hz adds "60 Hz" to one and "800 x 600" to the other.
// Skipping or sorting entries here would break the picker index that Mode, ResolutionStep and
// RefreshStep use. Repeated sizes are therefore expected; the step methods pass over them.
void cMenuSystem::BuildModeLists()
{
    // Lines are appended below, so without this a second opening would add the modes again after
    // the old ones.
    m_sRefreshList.Free();
    m_sResolutionList.Free();
    const lgDisplay::tModes* pModes = Modes();
    if (pModes == nullptr)
    {
        return;
    }
    for (const lwDisplay* pMode : *pModes)
    {
        lcStringAlloc sLine;
        sLine.Format("%d Hz\n", pMode->m_iRefreshRate);
        m_sRefreshList.AppendText(sLine.GetText());
        sLine.Format("%d x %d\n", pMode->m_iWidth, pMode->m_iHeight);
        m_sResolutionList.AppendText(sLine.GetText());
    }
}

namespace
{
// The checkbox is set by toggling, so its state is compared first; toggling blindly would clear a
// box that is already right.
void SetBox(cMenu& rMenu, uint32_t uBox, bool bTicked)
{
    if (rMenu.CheckboxGetState(uBox) != bTicked)
    {
        rMenu.CheckboxToggle(uBox);
    }
}
} // namespace

// Fills the widgets from the options, then takes the snapshots that decide later whether something
// changed. Without a data bank the widgets stay as they were built.
void cMenuSystem::LoadSettings()
{
    const cDataBank* pBank = Bank();
    if (pBank == nullptr)
    {
        return;
    }
    const sGameOptions& r = pBank->m_sOptions;
    SetBox(*this, m_uFullScreenBox, r.m_bFullScreen);
    SetBox(*this, m_uShadowsBox, r.m_iShadowStyle != 0);
    SetBox(*this, m_uWaterBox, r.m_bWaterEffect);
    const lcStringAlloc sQuality = lcStringAlloc::FromLiteral(r.m_sShadowSettings.GetText());
    // The match ignores case. A text that is none of the three leaves the picker where it is.
    for (int32_t i = 0; i < 3; ++i)
    {
        if (sQuality.EqualsNoCase(lcStringAlloc::FromLiteral(k_apQUALITY[i])))
        {
            ScrollerSetValue(m_uQualityPicker, i);
        }
    }
    ScrollerSetValue(m_uLanguagePicker, CurrentLanguageValue());
    const lgDisplay::tModes* pModes = Modes();
    // Size, refresh rate and 32-bit depth must all match. When no mode does, for instance after
    // the monitor was changed, the pickers stay where they were built. The first match wins.
    for (int32_t i = 0; pModes != nullptr && i < ModeCount(); ++i)
    {
        const lwDisplay& rMode = *(*pModes)[static_cast<size_t>(i)];
        if (rMode.m_iWidth == r.m_iWindowWidth && rMode.m_iHeight == r.m_iWindowHeight &&
            rMode.m_iRefreshRate == r.m_iRefreshRate && rMode.m_iBitDepth == k_MODE_DEPTH)
        {
            SetModeIndex(i);
            break;
        }
    }
    // Kept as the whole numbers from the options, so that Cancel gives the engine exactly these
    // and not values that went through a slider.
    m_iSoundVolume = r.m_iSoundVolume;
    m_iFxVolume = r.m_iFXVolume;
    m_iMusicVolume = r.m_iMusicVolume;
    SliderSetValue(m_uSoundSlider, static_cast<float>(m_iSoundVolume) / 255.0f);
    SliderSetValue(m_uFxSlider, static_cast<float>(m_iFxVolume) / 255.0f);
    SliderSetValue(m_uMusicSlider, static_cast<float>(m_iMusicVolume) / 255.0f);
    SetBox(*this, m_uSoundBox, r.m_bEnableSound);
    SetBox(*this, m_uRespawnBox, r.m_bAutoRespawn);
    SetBox(*this, m_uBonusBox, r.m_bEnableBonus);
    SetBox(*this, m_uReplayBox, r.m_bEnableReplay);
    // Read back from the widgets rather than from the options, so that later comparisons are
    // between like and like. This must stay after all the setting above, or untouched widgets
    // would look changed.
    m_bInitFullScreen = CheckboxGetState(m_uFullScreenBox);
    m_bInitSound = CheckboxGetState(m_uSoundBox);
    m_bInitWater = CheckboxGetState(m_uWaterBox);
    m_iInitResolution = ScrollerGetValue(m_uResolutionPicker);
    m_iInitRefresh = ScrollerGetValue(m_uRefreshPicker);
}

// ---- Display modes.

const lwDisplay* cMenuSystem::Mode(int32_t iIndex) const
{
    const lgDisplay::tModes* pModes = Modes();
    const bool bInside = pModes != nullptr && iIndex >= 0 && iIndex < ModeCount();
    // An index outside the list is reported and then answered with null, so callers that cannot
    // vouch for the index must test the result.
    LC_ASSERT(bInside, "i != rDisplays.end()");
    return bInside ? (*pModes)[static_cast<size_t>(iIndex)] : nullptr;
}

// Moves both pickers together, since they show two sides of one mode. The step methods come
// through here instead of using SFLB__ScrollerNext, which would move one picker alone and leave a
// size beside another mode's refresh rate.
void cMenuSystem::SetModeIndex(int32_t iMode)
{
    ScrollerSetValue(m_uResolutionPicker, iMode);
    ScrollerSetValue(m_uRefreshPicker, iMode);
}

// The next 32-bit mode of another size that fits the desktop, wrapping; none after a full turn.
void cMenuSystem::ResolutionStep(bool bNext)
{
    const int32_t iCount = ModeCount();
    const int32_t iStart = ScrollerGetValue(m_uResolutionPicker);
    const lwDisplay* pCurrent = iCount > 0 ? Mode(iStart) : nullptr;
    if (pCurrent == nullptr)
    {
        return;
    }
    // Starting at 1 and stopping before iCount visits every other mode once and never the current
    // one.
    for (int32_t k = 1; k < iCount; ++k)
    {
        // The % of a negative number is negative or zero in C++, so the count is added and the
        // remainder taken again. With 5 modes, one step back from 0 gives -1, then 4; two steps on
        // from 3 give 5 % 5 = 0.
        const int32_t i = ((iStart + (bNext ? k : -k)) % iCount + iCount) % iCount;
        const lwDisplay* p = Mode(i);
        if (p->m_iBitDepth == k_MODE_DEPTH && FitsTheDesktop(*p) &&
            (p->m_iWidth != pCurrent->m_iWidth || p->m_iHeight != pCurrent->m_iHeight))
        {
            // The refresh rate changes along with the size: it becomes that of the first mode
            // found, not the nearest to the old one.
            SetModeIndex(i);
            return;
        }
    }
}

// The next 32-bit mode of the same size, wrapping; after a full turn the current mode.
void cMenuSystem::RefreshStep(bool bNext)
{
    const int32_t iCount = ModeCount();
    const int32_t iStart = ScrollerGetValue(m_uResolutionPicker);
    const lwDisplay* pCurrent = iCount > 0 ? Mode(iStart) : nullptr;
    if (pCurrent == nullptr)
    {
        return;
    }
    // Here k reaches iCount, so the search can come back to its start when no other rate exists.
    // Take 32-bit modes 0: 800 x 600 at 60, 1: 800 x 600 at 75 and 2: 1024 x 768 at 60. From 1
    // going on, mode 2 is refused for its size and mode 0 is taken. The desktop is not tested, as
    // the size stays the same.
    for (int32_t k = 1; k <= iCount; ++k)
    {
        const int32_t i = ((iStart + (bNext ? k : -k)) % iCount + iCount) % iCount;
        const lwDisplay* p = Mode(i);
        if (p->m_iBitDepth == k_MODE_DEPTH && p->m_iWidth == pCurrent->m_iWidth &&
            p->m_iHeight == pCurrent->m_iHeight)
        {
            SetModeIndex(i);
            return;
        }
    }
}

// ---- Moves.

void cMenuSystem::OnMove(int32_t eMove, int32_t, sMenuDatas* pState)
{
    // Done before the move is handled, because OnSideways, MoveInRing and OnValidate all depend on
    // the pad mode or on where the highlight sits.
    FollowPadMode();
    switch (eMove)
    {
    case k_MOVE_LEFT:
    case k_MOVE_RIGHT:
        OnSideways(eMove);
        break;
    case k_MOVE_UP:
    case k_MOVE_DOWN:
        MoveInRing(eMove);
        PlaySound(4);
        break;
    // Select leaves the screen just as Back does, dropping the edits.
    case k_MOVE_SELECT:
    case k_MOVE_BACK:
        Cancel(pState);
        break;
    case k_MOVE_VALIDATE:
        OnValidate(pState);
        PlaySound(1);
        break;
    default:
        break;
    }
}

// Up and down run through the widgets in a ring from full screen to replay. Without a pad the
// ring passes through Apply between them, so that the keys reach it as the pointer does (a pad
// applies with validate from anywhere).
void cMenuSystem::MoveInRing(int32_t eMove)
{
    const bool bUp = eMove == k_MOVE_UP;
    const int32_t iValue = GetHighlightedValue();
    const uint32_t uFirst = m_asCheckboxes[m_uFullScreenBox].m_uButton;
    const uint32_t uLast = m_asCheckboxes[m_uReplayBox].m_uButton;
    // The two ends of the ring are handled here and not by MoveHighlight. Without a pad, up from
    // full screen goes to Apply and up again to replay; down from replay goes to Apply and then to
    // full screen. With a pad the ends join directly.
    if (iValue == (bUp ? k_FULL_SCREEN : k_REPLAY))
    {
        if (m_bPadMode)
        {
            ButtonSetStatus(bUp ? uLast : uFirst, E_BUTTON_HIGHLIGHTED);
        }
        else
        {
            HighlightButtonByValue(k_APPLY);
        }
    }
    else if (iValue == k_APPLY)
    {
        ButtonSetStatus(bUp ? uLast : uFirst, E_BUTTON_HIGHLIGHTED);
    }
    else
    {
        // Between the ends the base class picks the neighbour.
        MoveHighlight(eMove, true);
    }
}

// A change of input between the pad and the rest moves a highlight from a picker's arrow to its
// frame, which carries the pad's picker moves.
void cMenuSystem::FollowPadMode()
{
    const bool bPad = IsPadInUse();
    // Everything below is needed only when the input has just changed.
    if (bPad == m_bPadMode)
    {
        return;
    }
    const uint32_t auPickers[4] = {m_uQualityPicker, m_uLanguagePicker, m_uResolutionPicker,
                                   m_uRefreshPicker};
    // Read once, before the loop moves the highlight, so at most one picker can match.
    const int32_t iValue = GetHighlightedValue();
    const int32_t aiLeft[4] = {k_QUALITY_LEFT, k_LANGUAGE_LEFT, k_RESOLUTION_LEFT, k_REFRESH_LEFT};
    for (uint32_t i = 0; i < 4; ++i)
    {
        // Tests for the left arrow or the right one, whose value is one higher: 7 or 8 for the
        // resolution picker.
        if (iValue == aiLeft[i] || iValue == aiLeft[i] + 1)
        {
            ButtonSetStatus(GetScroller(auPickers[i]).m_uFrame, E_BUTTON_HIGHLIGHTED);
        }
    }
    m_bPadMode = bPad;
    for (uint32_t uPicker : auPickers)
    {
        SFLB__ScrollerSetX(uPicker, bPad);
    }
    TextSetVisible(m_uLabelB, bPad);
    TextSetVisible(m_uLabelA, bPad);
}

// Steps the picker whose frame is highlighted and returns true, or returns false so that
// OnSideways tries the other widgets. Frames are recognised by button index, not by value.
bool cMenuSystem::OnPickerBase(int32_t eMove)
{
    // A negative index means no highlight; cast to unsigned, it would become a huge index.
    if (m_iHighlight < 0)
    {
        return false;
    }
    const uint32_t uHighlight = static_cast<uint32_t>(m_iHighlight);
    const bool bNext = eMove == k_MOVE_RIGHT;
    if (uHighlight == GetScroller(m_uQualityPicker).m_uFrame)
    {
        SFLB__ScrollerNext(m_uQualityPicker, eMove);
    }
    else if (uHighlight == GetScroller(m_uLanguagePicker).m_uFrame)
    {
        SFLB__ScrollerNext(m_uLanguagePicker, eMove);
    }
    else if (uHighlight == GetScroller(m_uResolutionPicker).m_uFrame)
    {
        ResolutionStep(bNext);
        // A new size in a window can be applied by resizing it, so a restart is only asked for
        // with full screen ticked. The |= keeps a request made by an earlier change.
        m_bRestartAsked |= CheckboxGetState(m_uFullScreenBox);
    }
    else if (uHighlight == GetScroller(m_uRefreshPicker).m_uFrame)
    {
        RefreshStep(bNext);
        // This only records the request. ApplyModeAndDecideRestart compares the final picker with
        // the first one, so stepping away and back causes no restart by itself.
        m_bRestartAsked = true;
    }
    else
    {
        return false;
    }
    return true;
}

// Every value other than the first two falls to the music slider, so callers must pass one of the
// three slider values, as both do here.
uint32_t cMenuSystem::SliderOfValue(int32_t iValue) const
{
    return iValue == k_SOUND_SLIDER ? m_uSoundSlider
                                    : (iValue == k_FX_SLIDER ? m_uFxSlider : m_uMusicSlider);
}

void cMenuSystem::OnSideways(int32_t eMove)
{
    if (OnPickerBase(eMove))
    {
        PlaySound(4);
        return;
    }
    const int32_t iValue = GetHighlightedValue();
    switch (iValue)
    {
    case k_SOUND_SLIDER:
    case k_FX_SLIDER:
    case k_MUSIC_SLIDER:
    {
        const uint32_t uSlider = SliderOfValue(iValue);
        float fValue = SliderGetValue(uSlider) + (eMove == k_MOVE_RIGHT ? 0.1f : -0.1f);
        // Keeps the slider within its ends: 0.95 plus a step of 0.1 is cut from 1.05 to 1.
        fValue = fValue < 0.0f ? 0.0f : (fValue > 1.0f ? 1.0f : fValue);
        SliderSetValue(uSlider, fValue);
        return;
    }
    case k_FULL_SCREEN:
        ToggleFullScreen();
        break;
    case k_SHADOWS:
        CheckboxToggle(m_uShadowsBox);
        break;
    case k_WATER:
        CheckboxToggle(m_uWaterBox);
        break;
    case k_RESPAWN:
        CheckboxToggle(m_uRespawnBox);
        break;
    case k_BONUS:
        CheckboxToggle(m_uBonusBox);
        break;
    case k_REPLAY:
        CheckboxToggle(m_uReplayBox);
        break;
    case k_SOUND:
        ToggleSound();
        return;
    default:
        // Apply, Back and a picker's arrows have no sideways action, so the move ends without the
        // sound.
        return;
    }
    PlaySound(4);
}

void cMenuSystem::ToggleFullScreen()
{
    CheckboxToggle(m_uFullScreenBox);
    m_bRestartAsked = true;
}

void cMenuSystem::ToggleSound()
{
    // The state returned by the toggle drives the engine, so the box and the engine change in one
    // step.
    SwitchSound(CheckboxToggle(m_uSoundBox));
}

// The slider takes the place of the pointer on its bar, and the sound engine its volume.
void cMenuSystem::SetSliderFromPointer(int32_t iValue)
{
    const uint32_t uSlider = SliderOfValue(iValue);
    float fX = 0.0f, fY = 0.0f;
    PointerPositionInHighlight(fX, fY);
    // The pointer may lie beyond the end of the bar; the clamp keeps the slider within 0 to 1 and
    // so the volume within 0 to 255. A quarter of the way along gives 63.
    fX = fX < 0.0f ? 0.0f : (fX > 1.0f ? 1.0f : fX);
    SliderSetValue(uSlider, fX);
    cEngineSound* pSound = Sound();
    // The slider has already moved, so without a sound engine the choice still reaches the options
    // through Apply.
    if (pSound == nullptr)
    {
        return;
    }
    const int32_t iVolume = Volume(fX);
    if (iValue == k_SOUND_SLIDER)
    {
        pSound->SetSoundVolume(iVolume);
    }
    else if (iValue == k_FX_SLIDER)
    {
        pSound->SetFXVolume(iVolume);
    }
    else
    {
        pSound->SetMusicVolume(iVolume);
    }
}

void cMenuSystem::OnValidate(sMenuDatas* pState)
{
    // With a pad, validate applies whatever is highlighted; its widgets are changed by sideways
    // moves instead.
    if (m_bPadMode)
    {
        Apply(pState);
        return;
    }
    const int32_t iValue = GetHighlightedValue();
    switch (iValue)
    {
    case k_FULL_SCREEN:
        ToggleFullScreen();
        break;
    case k_SHADOWS:
        CheckboxToggle(m_uShadowsBox);
        break;
    case k_WATER:
        CheckboxToggle(m_uWaterBox);
        break;
    case k_QUALITY_LEFT:
    case k_QUALITY_RIGHT:
        // An arrow's value is turned into the sideways move that the scroller takes, so a click on
        // an arrow acts like left or right.
        SFLB__ScrollerNext(m_uQualityPicker, iValue == k_QUALITY_LEFT ? k_MOVE_LEFT : k_MOVE_RIGHT);
        break;
    case k_RESOLUTION_LEFT:
    case k_RESOLUTION_RIGHT:
        ResolutionStep(iValue == k_RESOLUTION_RIGHT);
        m_bRestartAsked |= CheckboxGetState(m_uFullScreenBox);
        break;
    case k_REFRESH_LEFT:
    case k_REFRESH_RIGHT:
        RefreshStep(iValue == k_REFRESH_RIGHT);
        m_bRestartAsked = true;
        break;
    case k_LANGUAGE_LEFT:
    case k_LANGUAGE_RIGHT:
        SFLB__ScrollerNext(m_uLanguagePicker,
                           iValue == k_LANGUAGE_LEFT ? k_MOVE_LEFT : k_MOVE_RIGHT);
        break;
    case k_SOUND:
        ToggleSound();
        break;
    case k_SOUND_SLIDER:
    case k_FX_SLIDER:
    case k_MUSIC_SLIDER:
        SetSliderFromPointer(iValue);
        break;
    case k_RESPAWN:
        CheckboxToggle(m_uRespawnBox);
        break;
    case k_BONUS:
        CheckboxToggle(m_uBonusBox);
        break;
    case k_REPLAY:
        CheckboxToggle(m_uReplayBox);
        break;
    case k_APPLY:
        Apply(pState);
        break;
    case k_BACK:
        Cancel(pState);
        break;
    default:
        break;
    }
}

// ---- Leaving.

void cMenuSystem::Apply(sMenuDatas* pState)
{
    cDataBank* pBank = Bank();
    // With no data bank there is nowhere to store the edits, so the screen is just left.
    if (pBank == nullptr)
    {
        pState->m_iPage = 5;
        return;
    }
    sGameOptions& r = pBank->m_sOptions;
    r.m_bFullScreen = CheckboxGetState(m_uFullScreenBox);
    r.m_bWaterEffect = CheckboxGetState(m_uWaterBox);
    r.m_iShadowStyle = CheckboxGetState(m_uShadowsBox) ? 1 : 0;
    const int32_t iQuality = ScrollerGetValue(m_uQualityPicker);
    // A picker position outside the three names falls back to 1, "Default", instead of reading
    // past the array.
    r.m_sShadowSettings.AssignText(k_apQUALITY[iQuality >= 0 && iQuality < 3 ? iQuality : 1]);
    // Has to follow the assignment, as it loads the settings for the quality just stored.
    pBank->LoadShadowSettings();
    const int32_t iLanguage = ScrollerGetValue(m_uLanguagePicker);
    if (iLanguage != CurrentLanguageValue() && iLanguage >= 0 &&
        iLanguage < static_cast<int32_t>(k_LANGUAGE_COUNT))
    {
        r.m_bUseDebugLanguage = true;
        m_bRestartAsked = true;
        r.m_sDebugLanguage.AssignText(GetEnumName(k_aLANGUAGE_NAMES, 12, iLanguage + 1));
        // Set before ApplyModeAndDecideRestart runs, which then returns true for a language change
        // even if the display is untouched, and skips resizing the window.
        g_bRestartApplication = true;
    }
    if (lgDevice* pDevice = Device())
    {
        // A reference to the device's own string: the path is rebuilt in place as "Graph/Maps/",
        // the options' texture directory and a slash.
        lcStringAlloc& rFolder = pDevice->GetTextureFolder();
        rFolder.AssignText("Graph/Maps/");
        rFolder.AppendText(r.m_sTexturesDir.GetText());
        rFolder.AppendText("/");
    }
    // Without a valid mode the stored size and rate stay as they are.
    if (const lwDisplay* pMode = Mode(ScrollerGetValue(m_uResolutionPicker)))
    {
        r.m_iWindowWidth = pMode->m_iWidth;
        r.m_iWindowHeight = pMode->m_iHeight;
        r.m_iRefreshRate = pMode->m_iRefreshRate;
    }
    r.m_bEnableSound = CheckboxGetState(m_uSoundBox);
    r.m_iSoundVolume = Volume(SliderGetValue(m_uSoundSlider));
    r.m_iFXVolume = Volume(SliderGetValue(m_uFxSlider));
    r.m_iMusicVolume = Volume(SliderGetValue(m_uMusicSlider));
    r.m_bAutoRespawn = CheckboxGetState(m_uRespawnBox);
    r.m_bEnableBonus = CheckboxGetState(m_uBonusBox);
    r.m_bEnableReplay = CheckboxGetState(m_uReplayBox);
    // Comes after the last option is stored and before any quit, so the files already hold the new
    // choices when the message loop ends.
    if (g_pGameLib != nullptr)
    {
        g_pGameLib->WriteOptionFiles(); // "Options.ini" and the gameplay part of "Profiles.ini"
    }
    // The call must stay on the left: it also applies the water effect and resizes the window, and
    // && would skip it if m_bRestartAsked were tested first and false. Both must hold to quit.
    // Ticking full screen and unticking it sets m_bRestartAsked, but the box equals its starting
    // state, so that alone leaves the flag unset and page 5 follows.
    if (ApplyModeAndDecideRestart() && m_bRestartAsked)
    {
        PlaySound(1);
        // Posts WM_QUIT, which ends the message loop; the page is left alone because this pass is
        // over.
        PostQuitMessage(0);
        return;
    }
    pState->m_iPage = 5;
}

// True when the restart flag is set: a new window mode needs a new pass of the restart loop.
bool cMenuSystem::ApplyModeAndDecideRestart()
{
    const bool bFullScreen = CheckboxGetState(m_uFullScreenBox);
    if (bFullScreen != m_bInitFullScreen)
    {
        g_bRestartApplication = true;
    }
    const bool bWater = CheckboxGetState(m_uWaterBox);
    // The water effect is handed to the running display and needs no restart.
    if (bWater != m_bInitWater && g_pApplication != nullptr &&
        g_pApplication->GetDisplay() != nullptr)
    {
        static_cast<lwDisplay*>(g_pApplication->GetDisplay())->m_uWaterEffect = bWater ? 1 : 0;
    }
    // The refresh rate only matters in full screen, so a change made for a window is stored but
    // does not restart.
    if (ScrollerGetValue(m_uRefreshPicker) != m_iInitRefresh && bFullScreen)
    {
        g_bRestartApplication = true;
    }
    const int32_t iMode = ScrollerGetValue(m_uResolutionPicker);
    // A window that a new pass replaces is not resized: the new one opens at the new size.
    if (iMode != m_iInitResolution && !g_bRestartApplication)
    {
        if (bFullScreen)
        {
            g_bRestartApplication = true;
        }
        else if (const lwDisplay* pMode = Mode(iMode))
        {
            if (lgDevice* pDevice = Device())
            {
                pDevice->ResizeWindow(pMode->m_iWidth, pMode->m_iHeight);
            }
        }
    }
    return g_bRestartApplication;
}

void cMenuSystem::Cancel(sMenuDatas* pState)
{
    // The switch comes before the volumes because it makes or drops the engine; Sound() is asked
    // again afterwards so that the volumes go to the engine now in place.
    if (CheckboxGetState(m_uSoundBox) != m_bInitSound)
    {
        SwitchSound(m_bInitSound);
    }
    if (cEngineSound* pSound = Sound())
    {
        // These are the volumes read when the screen opened. The options need no undoing, since
        // only Apply writes to them.
        pSound->SetFXVolume(m_iFxVolume);
        pSound->SetSoundVolume(m_iSoundVolume);
        pSound->SetMusicVolume(m_iMusicVolume);
    }
    PlaySound(1);
    pState->m_iPage = 5;
}
