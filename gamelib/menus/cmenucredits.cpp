/*
 * Shows the credits by keeping two text widgets and swapping the strings in them, so Open has to
 * build the widgets before the other methods use their indices. Input arrives in OnMove, which on
 * the last page first offers the move to the cheat search and then handles leaving or turning the
 * page. Render takes down an expired cheat message and draws. The cheat search and the message
 * deadline both read NowMs, so a clock set through SetClock drives the two together.
 */
#include "cmenucredits.h"

#include "cengines.h"
#include "cgamelib.h"
#include "lcglobals.h"
#include "lcstring.h"
#include "lcstringvector.h"
#include "lctime.h"
#include "smenustate.h"

namespace
{
// Button values, told apart in OnMove through the highlighted button.
constexpr int32_t k_BACK = 0;
constexpr int32_t k_NEXT = 1;
constexpr P2d k_MAIN_POSITION = {150, 220};
constexpr P2d k_SIDE_POSITION = {640, 280};
constexpr P2d k_EMPTY_SIDE_POSITION = {700, 300};
// The confirmation of each cheat (E_CHEAT_CODES); 0 shows nothing.
constexpr int32_t k_aCHEAT_TEXTS[4] = {262, 263, 0, 265};
// This cheat is applied like the others, but OnCheat returns before it touches the message text or
// plays a sound.
constexpr int32_t k_VOICE_SOUNDS = 2;
} // namespace

void cMenuCredits::SetClock(int64_t (*pfnNowMs)(void*), void* pContext)
{
    m_pfnNowMs = pfnNowMs;
    m_pClockContext = pContext;
}

int64_t cMenuCredits::NowMs() const
{
    if (m_pfnNowMs != nullptr)
    {
        return m_pfnNowMs(m_pClockContext);
    }
    // Fractions of a millisecond are cut off: 12.3456 seconds give 12345.
    return static_cast<int64_t>(GetTimeSeconds() * 1000.0);
}

void cMenuCredits::Open(sMenuDatas*)
{
    CreateTitle(E_STRINGS(10), P2d{50, 30});
    CreateBackground("Menu_Fond_Credits");
    lcStringAlloc sEmpty;
    m_uBackButton = SFLB__CreateButtonT("Menu_Bouton_Back_Off", "Menu_Bouton_Back_Off",
                                        "Menu_Bouton_Back_On", sEmpty, P2d{3, 630}, k_BACK, 1);
    m_uNextButton = SFLB__CreateButtonT("Menu_Bouton_Next_Off", "Menu_Bouton_Next_Off",
                                        "Menu_Bouton_Next_On", sEmpty, P2d{885, 630}, k_NEXT, 1);
    m_uMainText = CreateDescription(E_STRINGS(13), k_MAIN_POSITION, false, true, 0,
                                    E_TEXT_ALIGN_LEFT);
    m_uSideText = CreateDescription(E_STRINGS(492), k_SIDE_POSITION, false, true, 0,
                                    E_TEXT_ALIGN_LEFT);
    m_uPage = 0;
    m_iMessageHideTime = 0;
    m_uLabelA = SFLB__CreateLabelT(sEmpty, "Controls_Joypad_A", P2d{911, 586}, true, 2, 4, 0, false);
    m_uLabelB = SFLB__CreateLabelT(sEmpty, "Controls_Joypad_B", P2d{31, 586}, true, 2, 4, 0, false);
    m_uMessageText = SFLB__CreateDescriptionT(sEmpty, P2d{700, 486}, false, false, 4,
                                              E_TEXT_ALIGN_CENTER);
    if (IsPadInUse())
    {
        // A pad needs a highlighted button from the start; without a pad the two pad prompts are
        // hidden instead.
        ButtonSetStatus(m_uNextButton, E_BUTTON_HIGHLIGHTED);
    }
    else
    {
        TextSetVisible(m_uLabelA, false);
        TextSetVisible(m_uLabelB, false);
    }
}

// New lines are built at scale 1 in the reference frame, then scaled to the window with the rest.
void cMenuCredits::ReplaceTexts(int32_t iMain, P2d tMain, int32_t iSide, P2d tSide)
{
    const int32_t aiReference[4] = {k_REFERENCE_HEIGHT, 0, 0, k_REFERENCE_WIDTH};
    int32_t aiClient[4] = {k_REFERENCE_HEIGHT, 0, 0, k_REFERENCE_WIDTH};
    // The rectangle is ordered bottom, top, left, right. Without a library or a positive bottom
    // edge both rectangles stay equal, so the two rescales below change nothing.
    if (g_pGameLib != nullptr && g_pGameLib->GetRenderRect()[0] > 0)
    {
        for (uint32_t i = 0; i < 4; ++i)
        {
            aiClient[i] = g_pGameLib->GetRenderRect()[i];
        }
    }
    // Brings the existing widgets back to reference size first. In a window twice the reference
    // size they are halved here and doubled again below; without this step they would be doubled a
    // second time while the new lines were doubled once.
    RefreshScales(aiClient, aiReference);
    TextReplace(m_uMainText, E_STRINGS(iMain), tMain, false);
    TextReplace(m_uSideText, E_STRINGS(iSide), tSide, false);
    RefreshScales(aiReference, aiClient);
}

void cMenuCredits::NextPage()
{
    // Pad validation can still arrive here on the last page, so this keeps m_uPage from passing 3.
    if (m_uPage == k_LAST_PAGE)
    {
        return;
    }
    ++m_uPage;
    switch (m_uPage)
    {
    case 1:
        ReplaceTexts(14, k_MAIN_POSITION, 0, k_EMPTY_SIDE_POSITION);
        break;
    case 2:
        ReplaceTexts(15, k_MAIN_POSITION, 0, k_EMPTY_SIDE_POSITION);
        break;
    // Only page 3 gets here. Next disappears, so the highlight moves to Back and validating still
    // has a visible target.
    default:
        TextSetVisible(m_uLabelA, false);
        ReplaceTexts(490, k_MAIN_POSITION, 491, k_SIDE_POSITION);
        ButtonSetStatus(m_uNextButton, E_BUTTON_HIDDEN);
        ButtonSetStatus(m_uBackButton, E_BUTTON_HIGHLIGHTED);
        break;
    }
}

void cMenuCredits::OnCheat(int32_t eCheat)
{
    if (g_pGameLib != nullptr)
    {
        g_pGameLib->ApplyCheatCode(eCheat);
    }
    // A cheat at 20000 ms sets the deadline to 21500; a further cheat moves it on.
    m_iMessageHideTime = NowMs() + k_MESSAGE_MS;
    lcStringAlloc sLine;
    // Values outside 0 to 3 must not index the table, so they leave the line empty.
    if (eCheat < 0 || eCheat > 3)
    {
        LC_ERROR("Unknown Cheatcode");
    }
    else if (k_aCHEAT_TEXTS[eCheat] != 0)
    {
        lcStringAlloc sText;
        GetString(E_STRINGS(k_aCHEAT_TEXTS[eCheat]), sText);
        lcStringVector asLines;
        SplitLines(sText, asLines);
        // Only the first line of the string is shown.
        sLine.Assign(asLines[0]);
    }
    if (eCheat == k_VOICE_SOUNDS)
    {
        return;
    }
    TextUpdate(m_uMessageText, sLine);
    TextSetVisible(m_uMessageText, true);
    PlaySound(1);
}

void cMenuCredits::OnMove(int32_t eMove, int32_t, sMenuDatas* pState)
{
    const bool bPad = IsPadInUse();
    // This runs before any page turn, so a move that turns page 2 into page 3 still shows the A
    // prompt here, and NextPage hides it afterwards.
    TextSetVisible(m_uLabelA, bPad && m_uPage < k_LAST_PAGE);
    TextSetVisible(m_uLabelB, bPad);
    if (m_uPage == k_LAST_PAGE)
    {
        cEngines* pEngines = g_sMenuGlobals.m_pEngines;
        // A cheat does not use up the move: the same move goes on to the tests below and may also
        // leave the screen.
        const int32_t eCheat = pEngines != nullptr ? pEngines->FindCheatCode(eMove, NowMs()).Get() : -1;
        if (eCheat != -1)
        {
            OnCheat(eCheat);
        }
    }
    if (eMove == k_MOVE_SELECT)
    {
        PlaySound(1);
        pState->m_iPage = 1;
        return;
    }
    if (eMove != k_MOVE_VALIDATE)
    {
        return;
    }
    // With a pad, validating turns the page whichever button is highlighted; leaving is done with
    // the select move above.
    if (bPad)
    {
        NextPage();
        return;
    }
    switch (GetHighlightedValue())
    {
    case k_BACK:
        PlaySound(1);
        pState->m_iPage = 1;
        break;
    case k_NEXT:
        NextPage();
        break;
    default:
        break;
    }
}

void cMenuCredits::Render(sMenuDatas*)
{
    // The comparison is strict: a deadline of 21500 still shows the message at 21500 and hides it
    // from 21501.
    if (m_iMessageHideTime > 0 && NowMs() > m_iMessageHideTime)
    {
        m_iMessageHideTime = 0;
        TextSetVisible(m_uMessageText, false);
    }
    DrawWidgets();
}
