/*
 * Offers the battles as buttons whose values carry the choice: 0 is Back and a battle's index plus
 * 1 is that battle, which Render and Validate turn back into an index. Open picks the locked or
 * unlocked look of each button once, while Validate asks for the lock state again before starting.
 * A start writes the series into the data bank's game parameters, posts the first challenge,
 * clears the battle points and settles the waiting-room status before it hands the state on.
 */
#include "cmenudefi.h"

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cnet.h"
#include "lcglobals.h"
#include "lcstring.h"
#include "smenustate.h"

namespace
{
constexpr P2d k_aBATTLE_POSITIONS[cMenuDefi::k_DEFI_MAX] = {
    {50, 260}, {90, 380}, {130, 500}, {160, 620}};
constexpr int32_t k_VALUE_BACK = 0;

cDataBank* DataBank()
{
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    return pEngines != nullptr ? pEngines->GetDataBank() : nullptr;
}
} // namespace

// Without a data bank, or for an index past the last battle, the answer is locked; the range test
// has to come before the array is read.
bool cMenuDefi::IsBattleUnlocked(uint32_t uBattle)
{
    cDataBank* pBank = DataBank();
    if (pBank == nullptr || uBattle >= k_DEFI_MAX)
    {
        return false;
    }
    const sPlayerProfile& rProfile = pBank->GetPlayerProfile(0);
    return rProfile.m_aiDefis[uBattle] != 0 || rProfile.m_uFlag2 != 0; // flag 2: every battle
}

int32_t cMenuDefi::GetStartStatus(int32_t eCurrentStatus)
{
    // A hosted battle that fell back to solo would treat the remote slots as local ones and
    // leave the session open behind the main menu.
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    const cNet* pNet = pEngines != nullptr ? pEngines->GetNet() : nullptr;
    // The stored status and the live session must agree: status 2 with a net that is no longer a
    // server gives 0.
    if (eCurrentStatus == 2 && pNet != nullptr && pNet->GetStatus() == E_NET_STATUS_SERVER)
    {
        return 2;
    }
    return 0;
}

void cMenuDefi::Open(sMenuDatas*)
{
    CreateTitle(E_STRINGS(7), P2d{50, 30});
    CreateBackground("Menu_Fond_Credits");
    for (uint32_t b = 0; b < k_DEFI_MAX; ++b)
    {
        CreateBattleButton(b);
    }
    lcStringAlloc sCaption;
    GetString(E_STRINGS(3), sCaption);
    SFLB__CreateButtonT("Menu_Bouton_Back_Off", "Menu_Bouton_Back_Off", "Menu_Bouton_Back_On",
                        sCaption, P2d{885, 630}, k_VALUE_BACK, 1);
    m_uLabelB = SFLB__CreateLabelT(lcStringAlloc(), "Controls_Joypad_B", P2d{911, 586}, true, 2, 4,
                                   0, false);
    if (IsPadInUse())
    {
        // The first battle takes the highlight even when it is locked.
        TakeHighlight(m_auBattleButton[0]);
    }
}

// Everything about a button follows from the index: battle 2 gets caption 60, value 3 and position
// {130, 500}, and while locked its explanation is string 64.
void cMenuDefi::CreateBattleButton(uint32_t uBattle)
{
    const E_STRINGS eCaption(58 + static_cast<int32_t>(uBattle));
    const int32_t iValue = static_cast<int32_t>(uBattle) + 1;
    const P2d tPos = k_aBATTLE_POSITIONS[uBattle];
    if (IsBattleUnlocked(uBattle))
    {
        lcStringAlloc sCaption;
        GetString(eCaption, sCaption);
        m_auBattleButton[uBattle] =
            SFLB__CreateButtonT("Menu_Bouton_Defi_Off", "Menu_Bouton_Defi_Off",
                                "Menu_Bouton_Defi_On", sCaption, tPos, iValue, 0);
        // Minus 1 marks a battle without an explanation. It must be written here too, or a battle
        // unlocked since an earlier Open would keep the index of an old text.
        m_aiLockedText[uBattle] = -1;
        return;
    }
    // A locked battle is still a button that can take the highlight, which is what lets Render
    // show its explanation.
    m_auBattleButton[uBattle] = CreateButton("Menu_Bouton_Defi_Locked_Off",
                                             "Menu_Bouton_Defi_Locked_On", eCaption, tPos, iValue, 0);
    // The explanations share one position, so no more than one may be visible at a time.
    m_aiLockedText[uBattle] = static_cast<int32_t>(CreateDescription(
        E_STRINGS(62 + static_cast<int32_t>(uBattle)), P2d{600, 350}, true, true, 0, 0));
}

void cMenuDefi::Render(sMenuDatas*)
{
    // Hides every explanation before showing one, so the text follows the highlight however it was
    // moved.
    for (int32_t iText : m_aiLockedText)
    {
        if (iText >= 0)
        {
            TextSetVisible(static_cast<uint32_t>(iText), false);
        }
    }
    const int32_t iValue =
        m_iHighlight >= 0 ? m_asButtons[static_cast<uint32_t>(m_iHighlight)].m_iValue : -1;
    // The bounds leave out Back and a missing highlight and protect the array. With locked battle
    // 2 highlighted the value is 3 and entry 2 is shown.
    if (iValue >= 1 && iValue <= static_cast<int32_t>(k_DEFI_MAX) && m_aiLockedText[iValue - 1] >= 0)
    {
        TextSetVisible(static_cast<uint32_t>(m_aiLockedText[iValue - 1]), true);
    }
    DrawWidgets();
}

void cMenuDefi::OnMove(int32_t eMove, int32_t, sMenuDatas* pState)
{
    TextSetVisible(m_uLabelB, IsPadInUse());
    const int32_t iValue = GetHighlightedValue();
    switch (eMove)
    {
    case k_MOVE_UP:
        // Up from the first battle jumps straight to the last one, and Down from the last to the
        // first, so wrapping stays among the battles and passes over Back.
        if (iValue == 1)
        {
            TakeHighlight(m_auBattleButton[k_DEFI_MAX - 1]);
        }
        else
        {
            MoveHighlight(k_MOVE_UP, true);
        }
        break;
    case k_MOVE_DOWN:
        if (iValue == static_cast<int32_t>(k_DEFI_MAX))
        {
            TakeHighlight(m_auBattleButton[0]);
        }
        else
        {
            MoveHighlight(k_MOVE_DOWN, true);
        }
        break;
    case k_MOVE_SELECT:
    case k_MOVE_BACK:
        PlaySound(1);
        GoBack(pState);
        break;
    case k_MOVE_VALIDATE:
        PlaySound(1);
        Validate(pState);
        break;
    default:
        break;
    }
}

void cMenuDefi::Validate(sMenuDatas* pState)
{
    const int32_t iValue = GetHighlightedValue();
    // Back is handled before 1 is subtracted, and values below 1 are turned away next, so the
    // unsigned conversion gets no negative number.
    if (iValue == k_VALUE_BACK)
    {
        GoBack(pState);
        return;
    }
    if (iValue < 1)
    {
        return;
    }
    const uint32_t uBattle = static_cast<uint32_t>(iValue - 1);
    if (uBattle >= k_DEFI_MAX)
    {
        LC_ASSERT(false, "eSelectedDefi < E_DEFI_MAX");
        return;
    }
    // Validating a locked battle does nothing beyond the sound OnMove has already played.
    if (IsBattleUnlocked(uBattle))
    {
        StartBattle(uBattle, pState);
    }
}

void cMenuDefi::StartBattle(uint32_t uBattle, sMenuDatas* pState)
{
    cDataBank* pBank = DataBank();
    if (pBank != nullptr)
    {
        // This is a reference into the data bank, so the series and step are in place before the
        // first challenge is posted. The series is 0 to 3 here; the in-game menu reads 4 as no
        // battle.
        sGameParams& rParams = pBank->GetLocalGameParams();
        rParams.m_iBattleSeries = static_cast<int32_t>(uBattle);
        rParams.m_uDefiChallengeIndex = 0;
        PostChallenge(pState, cEngines::GetDefiChallenge(uBattle, 0));
    }
    if (g_sMenuGlobals.m_pClientSim != nullptr)
    {
        g_sMenuGlobals.m_pClientSim->ResetDefiPoints();
    }
    // Settled before the state is handed on, so the start does not see a hosting status whose
    // session has ended.
    pState->m_eWaitingRoomStatus = GetStartStatus(pState->m_eWaitingRoomStatus);
    GoToGameStart(pState);
}

void cMenuDefi::GoBack(sMenuDatas* pState)
{
    // A false result is treated as a waiting-room status this screen cannot have been opened with.
    if (!GoBackToCaller(pState, false))
    {
        LC_ASSERT(false, "impossible waiting room status");
    }
}
