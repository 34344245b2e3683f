/*
 * Lets up to four local players rebind their actions on keyboard or pad, in a main and an
 * alternative set. Open copies the data bank's bindings into m_sBindings, and all edits stay in
 * that copy until OK calls SaveControls; leaving by Back drops them. Validating an action sets
 * m_uWaitingAction, and while it is set OnChar turns the next suitable input event into a binding,
 * clears duplicates and refreshes the names, while OnMove merely ends the wait. The player and
 * device pickers choose the block that is shown and edited.
 */
#include "cmenucontrols.h"

#include "cdatabank.h"
#include "cengines.h"
#include "lcglobals.h"
#include "lciniwriter.h"
#include "lckeys.h"
#include "lcstring.h"
#include "lwfileutils.h"
#include "smenustate.h"
#include "windows.h"

namespace
{
constexpr uint32_t k_TURN_LEFT = 2;
constexpr uint32_t k_TURN_RIGHT = 3;
// Button values from 7 up are the actions, in table order; below them lie the picker arrows (0 to
// 3), reset (4), OK (5) and Back (6).
constexpr int32_t k_FIRST_ACTION_VALUE = 7;
constexpr int32_t k_LAST_ACTION_VALUE = k_FIRST_ACTION_VALUE + k_CONTROL_BINDINGS - 1;
constexpr int32_t k_RESET_VALUE = 4;
constexpr int32_t k_OK_VALUE = 5;
constexpr int32_t k_PAD_NAME_BASE = 325; // the name of pad key k is text 325 + k
constexpr int32_t k_FIRST_PAD_KEY = E_KEYS::lkPAD_LEFT;
constexpr int32_t k_LAST_PAD_KEY = E_KEYS::lkPAD_RIGHTANALOGBUTTON;

// A keyboard key as the default file stores it: scan code and extended bit, no release bits.
constexpr int32_t StoredKey(uint32_t uScan, bool bExtended)
{
    // This is the layout GetKeyNameTextA expects: the scan code in bits 16 to 23, the extended
    // flag in bit 24. StoredKey(0x48, true) gives 0x01480000.
    return static_cast<int32_t>((uScan << 16) + (bExtended ? 1u << 24 : 0u));
}

// The defaults are those of the shipped "Default/Settings/Controls.ini", which a first start
// reads and the README teaches: player 1 on the keyboard, players 2 to 4 on pads 2 to 4.
constexpr int32_t k_aDEFAULT_KEYS[k_CONTROL_BINDINGS] = {
    StoredKey(0x48, true),  StoredKey(0x50, true),  StoredKey(0x4B, true),
    StoredKey(0x4D, true),  StoredKey(0x02, false), StoredKey(0x03, false),
    StoredKey(0x39, false), StoredKey(0x13, false), StoredKey(0x2E, false)};
// A 0 leaves the action without an alternative.
constexpr int32_t k_aDEFAULT_ALT_KEYS[k_CONTROL_BINDINGS] = {
    StoredKey(0x11, false), StoredKey(0x1F, false), StoredKey(0x1E, false),
    StoredKey(0x20, false), 0, 0, StoredKey(0x1D, false), 0, 0};

// Entries 2 and 3, the two turns, hold the same stick on purpose: a stick is bound to both turns
// as a pair.
constexpr int32_t k_aDEFAULT_PAD_BUTTONS[k_CONTROL_BINDINGS] = {
    E_KEYS::lkPAD_A,  E_KEYS::lkPAD_X,  E_KEYS::lkPAD_LEFTANALOGBUTTON,
    E_KEYS::lkPAD_LEFTANALOGBUTTON, E_KEYS::lkPAD_L1, E_KEYS::lkPAD_R1, E_KEYS::lkPAD_B,
    E_KEYS::lkPAD_Y,  E_KEYS::lkPAD_BACK};
constexpr int32_t k_aDEFAULT_ALT_PAD_BUTTONS[k_CONTROL_BINDINGS] = {
    E_KEYS::lkPAD_R2, E_KEYS::lkPAD_L2, E_KEYS::lkPAD_LEFT, E_KEYS::lkPAD_RIGHT, 0, 0, 0, 0, 0};

bool IsStick(int32_t iButton)
{
    return iButton == E_KEYS::lkPAD_LEFTANALOGBUTTON || iButton == E_KEYS::lkPAD_RIGHTANALOGBUTTON;
}

bool IsTurn(uint32_t uAction)
{
    return uAction == k_TURN_LEFT || uAction == k_TURN_RIGHT;
}

// Escape, F1, the top-row digits, minus and equals are the menus' own keys: they never bind.
bool IsReservedKey(int32_t eKey)
{
    return eKey == E_KEYS::lkESC || eKey == E_KEYS::lkF1 ||
           (eKey >= E_KEYS::lk1 && eKey <= E_KEYS::lkEQUALS);
}

// A keyboard key is its scan code and extended bit: the shipped defaults carry no release bits,
// a key chosen on this page does, and both are the same key to the game's input.
bool IsSameBinding(int32_t iControllerA, int32_t iButtonA, int32_t iControllerB, int32_t iButtonB)
{
    // The mask keeps bits 16 to 24 and drops the repeat count and the state bits. A released key
    // that reports 0xC1480001 becomes 0x01480000 and so equals the stored default. Controller 0 is
    // the keyboard; pad buttons are compared whole, as their numbers have no such bits.
    constexpr uint32_t k_KEY_MASK = 0x01FF0000u;
    if (iControllerA != iControllerB)
    {
        return false;
    }
    if (iControllerA != 0)
    {
        return iButtonA == iButtonB;
    }
    return (static_cast<uint32_t>(iButtonA) & k_KEY_MASK) ==
           (static_cast<uint32_t>(iButtonB) & k_KEY_MASK);
}

void Text(int32_t iId, lcStringAlloc& rOut)
{
    cMenu::GetString(E_STRINGS(iId), rOut);
}
} // namespace

// ---- The binding table.

sControlBindings::sPlayer& cMenuControls::Block(uint32_t uSet, uint32_t uPlayer)
{
    // Refers into the working copy, so writes through it change m_sBindings but not the data bank.
    return uSet == 0 ? m_sBindings.m_asMain[uPlayer] : m_sBindings.m_asAlt[uPlayer];
}

uint32_t cMenuControls::ShownSet() const
{
    // The set is not stored anywhere: moving the device picker changes at once which block is
    // shown, edited and searched for duplicates.
    return ScrollerGetValue(m_uDevicePicker) == 0 ? 0 : 1;
}

void cMenuControls::SetDefaultBindings(sControlBindings& rBindings)
{
    for (uint32_t p = 0; p < k_MAX_LOCAL_PLAYERS; ++p)
    {
        // Controller 0 is the keyboard, for the first player. The others get PAD1 + p, so index 1
        // takes the second pad and the first pad stays free.
        const int32_t iController =
            p == 0 ? 0 : E_KEYMODIFER::E_KEYMODIFER_PAD1 + static_cast<int32_t>(p);
        for (uint32_t a = 0; a < k_CONTROL_BINDINGS; ++a)
        {
            rBindings.m_asMain[p].m_aiController[a] = iController;
            rBindings.m_asAlt[p].m_aiController[a] = iController;
            rBindings.m_asMain[p].m_aiButton[a] =
                p == 0 ? k_aDEFAULT_KEYS[a] : k_aDEFAULT_PAD_BUTTONS[a];
            rBindings.m_asAlt[p].m_aiButton[a] =
                p == 0 ? k_aDEFAULT_ALT_KEYS[a] : k_aDEFAULT_ALT_PAD_BUTTONS[a];
        }
    }
}

bool cMenuControls::WriteControls(const sControlBindings& rBindings)
{
    lcStringAlloc sPath = GetSavedGamesFolder();
    sPath.AppendText("Save/Settings/Controls.ini");
    lcIniWriter tWriter;
    tWriter.Open(sPath);
    for (uint32_t p = 0; p < k_MAX_LOCAL_PLAYERS; ++p)
    {
        char aName[24];
        // The longest name, "ControllerAlt" with a ten-digit number and the terminator, takes
        // exactly the 24 bytes. A longer prefix needs a larger buffer.
        lcSnprintf(aName, sizeof(aName), "Controls%u", p);
        tWriter.WriteSection(aName);
        for (uint32_t a = 0; a < k_CONTROL_BINDINGS; ++a)
        {
            lcSnprintf(aName, sizeof(aName), "Controller%u", a);
            tWriter.WriteInt(aName, rBindings.m_asMain[p].m_aiController[a]);
            lcSnprintf(aName, sizeof(aName), "Button%u", a);
            tWriter.WriteInt(aName, rBindings.m_asMain[p].m_aiButton[a]);
            lcSnprintf(aName, sizeof(aName), "ControllerAlt%u", a);
            tWriter.WriteInt(aName, rBindings.m_asAlt[p].m_aiController[a]);
            lcSnprintf(aName, sizeof(aName), "ButtonAlt%u", a);
            tWriter.WriteInt(aName, rBindings.m_asAlt[p].m_aiButton[a]);
        }
    }
    return tWriter.Save();
}

void cMenuControls::GetBindingName(int32_t iController, int32_t iButton, lcStringAlloc& rOut)
{
    if (iController == 0)
    {
        // The initial text is what shows if the call writes no name, as for an action with nothing
        // bound.
        char aName[128] = "Nothing";
        GetKeyNameTextA(iButton, aName, sizeof(aName));
        rOut.AssignText(aName);
        return;
    }
    Text(38, rOut);
    rOut.AppendInt(iController - E_KEYMODIFER::E_KEYMODIFER_PAD1);
    rOut.AppendText(":");
    // A release of a left-stick direction carries its own key; it is named as the stick.
    const int32_t iKey = iButton > k_LAST_PAD_KEY && iButton <= E_KEYS::lkPAD_LEFTANALOGBUTTON + 5
                             ? static_cast<int32_t>(E_KEYS::lkPAD_LEFTANALOGBUTTON)
                             : iButton;
    // Only keys in this range have a name text, at 325 + key; another value is shown as its
    // number.
    if (iKey >= k_FIRST_PAD_KEY && iKey <= k_LAST_PAD_KEY)
    {
        lcStringAlloc sName;
        Text(k_PAD_NAME_BASE + iKey, sName);
        rOut.AppendText(sName.GetText());
    }
    else
    {
        rOut.AppendInt(iButton);
    }
}

bool cMenuControls::IsMenuKey(int32_t eKey)
{
    // Keys that can also arrive as a menu move. After binding one, OnChar keeps waiting, so that
    // OnMove ends the wait and swallows the move. Ending it in OnChar would let the same key act
    // on the menu, for example by validating the action again.
    switch (eKey)
    {
    case E_KEYS::lkBACKSP:
    case E_KEYS::lkENTER:
    case E_KEYS::lkPAD_A:
    case E_KEYS::lkPAD_B:
    case E_KEYS::lkPAD_Y:
    case E_KEYS::lkPAD_L1:
    case E_KEYS::lkPAD_R1:
        return true;
    default:
        return false;
    }
}

// ---- Building.

void cMenuControls::Open(sMenuDatas*)
{
    // Clears a wait left from an earlier visit. Further down the order matters: RefreshKeyNames
    // reads the device picker, writes to the action buttons and takes its names from the bindings,
    // so all three must be ready before it.
    m_uWaitingAction = k_NO_ACTION;
    CreateTitle(E_STRINGS(20), P2d{50, 30});
    CreateBackground("Menu_Fond_Options_1920");
    BuildPickers();
    m_uPressKeyText = CreateSubTitle(E_STRINGS(36), P2d{540, 240}, false);
    for (uint32_t i = 0; i < k_CONTROL_BINDINGS; ++i)
    {
        CreateDescription(E_STRINGS(27 + static_cast<int32_t>(i)),
                          P2d{160, 320 + 35 * static_cast<int32_t>(i)}, false, true, 0,
                          E_TEXT_ALIGN_LEFT);
    }
    BuildButtons();
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    if (pEngines != nullptr && pEngines->GetDataBank() != nullptr)
    {
        m_sBindings = pEngines->GetDataBank()->m_sControlBindings;
    }
    RefreshKeyNames(0);
    lcStringAlloc sEmpty;
    m_uLabelB = SFLB__CreateLabelT(sEmpty, "Controls_Joypad_B", P2d{100, 656}, true, 2, 4, 0, false);
    m_uLabelA = SFLB__CreateLabelT(sEmpty, "Controls_Joypad_A", P2d{841, 656}, true, 2, 4, 0, false);
    if (IsPadInUse())
    {
        EnterPadMode();
    }
    else
    {
        TextSetVisible(m_uLabelB, false);
        TextSetVisible(m_uLabelA, false);
    }
}

void cMenuControls::BuildPickers()
{
    m_uPlayerPicker = BuildScroller("Menu_Boite_Grande_Off", "Menu_Arrow_L_Off", "Menu_Arrow_L_On", 0,
                                    "Menu_Arrow_R_Off", "Menu_Arrow_R_On", 1, E_STRINGS(25),
                                    P2d{300, 200}, true, false);
    m_uDevicePicker = BuildScroller("Menu_Boite_Grande_Off", "Menu_Arrow_L_Off", "Menu_Arrow_L_On", 2,
                                    "Menu_Arrow_R_Off", "Menu_Arrow_R_On", 3, E_STRINGS(473),
                                    P2d{300, 260}, true, false);
    lcStringAlloc sEmpty;
    // Each hint sits beside the picker its bumper steps: the previous-page move steps the player,
    // the next-page move the device. Both step forward only, so a pad reaches earlier values by
    // going round.
    m_uLabelLB =
        SFLB__CreateLabelT(sEmpty, "Controls_Joypad_LB", P2d{260, 196}, false, 2, 4, 0, false);
    m_uLabelRB =
        SFLB__CreateLabelT(sEmpty, "Controls_Joypad_RB", P2d{260, 253}, false, 2, 4, 0, false);
}

void cMenuControls::BuildButtons()
{
    lcStringAlloc sReset;
    Text(37, sReset);
    m_uResetButton = SFLB__CreateButtonT("reset_control_very_large", "reset_control_very_large",
                                         "reset_control_very_large_On", sReset, P2d{160, 635},
                                         k_RESET_VALUE, 4);
    lcStringAlloc sEmpty;
    SFLB__CreateButtonT("Menu_Bouton_Arcade_Off", "Menu_Bouton_Arcade_Off", "Menu_Bouton_Arcade_On",
                        sEmpty, P2d{885, 630}, k_OK_VALUE, 0);
    SFLB__CreateButtonT("Menu_Bouton_Back_Off", "Menu_Bouton_Back_Off", "Menu_Bouton_Back_On",
                        sEmpty, P2d{3, 630}, 6, 0);
    // Rows are 35 pixels apart, in line with the descriptions made in Open. Nine rows end at y
    // 600, which puts the reset button at 635 in the place of a tenth.
    for (uint32_t i = 0; i < k_CONTROL_BINDINGS; ++i)
    {
        m_auActionButtons[i] = SFLB__CreateButtonT(
            "Menu_Boite_TresTresGrande_off", "Menu_Boite_TresTresGrande_off",
            "Menu_Boite_TresTresGrande_on", sEmpty, P2d{540, 320 + 35 * static_cast<int32_t>(i)},
            k_FIRST_ACTION_VALUE + static_cast<int32_t>(i), 4);
    }
}

void cMenuControls::EnterPadMode()
{
    ButtonSetStatus(m_auActionButtons[0], E_BUTTON_HIGHLIGHTED);
    SFLB__ScrollerSetX(m_uPlayerPicker, true);
    SFLB__ScrollerSetX(m_uDevicePicker, true);
    TextSetVisible(m_uLabelLB, true);
    TextSetVisible(m_uLabelRB, true);
}

void cMenuControls::RefreshKeyNames(uint32_t uLocalPlayer)
{
    // The check after the assert still protects the array index where the assert does not stop the
    // program.
    LC_ASSERT(uLocalPlayer < k_MAX_LOCAL_PLAYERS, "uLocalPlayer < k_MAX_LOCAL_PLAYERS");
    if (uLocalPlayer >= k_MAX_LOCAL_PLAYERS)
    {
        return;
    }
    // Remembered because OnChar edits this player's block, not one it reads from the picker.
    m_uShownPlayer = uLocalPlayer;
    const sControlBindings::sPlayer& rBlock = Block(ShownSet(), uLocalPlayer);
    for (uint32_t i = 0; i < k_CONTROL_BINDINGS; ++i)
    {
        lcStringAlloc sName;
        GetBindingName(rBlock.m_aiController[i], rBlock.m_aiButton[i], sName);
        ButtonSetText(m_auActionButtons[i], sName);
    }
}

void cMenuControls::RefreshShownPlayer()
{
    RefreshKeyNames(static_cast<uint32_t>(ScrollerGetValue(m_uPlayerPicker)));
}

// ---- Moves.

void cMenuControls::OnMove(int32_t eMove, int32_t, sMenuDatas* pState)
{
    const bool bPad = IsPadInUse();
    TextSetVisible(m_uLabelB, bPad);
    TextSetVisible(m_uLabelA, bPad);
    // While an action waits, a move of whatever kind only ends the wait. Going back thus cancels
    // the binding first, and a second back leaves the page.
    if (m_uWaitingAction != k_NO_ACTION)
    {
        StopWaiting();
        return;
    }
    SFLB__ScrollerSetX(m_uPlayerPicker, bPad);
    SFLB__ScrollerSetX(m_uDevicePicker, bPad);
    TextSetVisible(m_uLabelLB, bPad);
    TextSetVisible(m_uLabelRB, bPad);
    // In pad use a highlight on a picker arrow or Back goes to the first action before the move
    // acts. Down from Back thus lands on the second action: 6 becomes 7, then MoveInRing steps to
    // 8.
    const int32_t iValue = GetHighlightedValue();
    // OK keeps the highlight: a pad validates it there, as it reaches it in the ring.
    if (bPad && ((iValue >= 0 && iValue <= 3) || iValue == 6))
    {
        ButtonSetStatus(m_auActionButtons[0], E_BUTTON_HIGHLIGHTED);
    }
    switch (eMove)
    {
    case k_MOVE_UP:
    case k_MOVE_DOWN:
        MoveInRing(eMove);
        break;
    case k_MOVE_SELECT:
    case k_MOVE_BACK:
        PlaySound(1);
        // Leaves without SaveControls, so the edits never reach the data bank or the file.
        pState->m_iPage = 5;
        break;
    case k_MOVE_VALIDATE:
        PlaySound(1);
        Validate(pState);
        break;
    case k_MOVE_PREVIOUS_PAGE:
        RefreshKeyNames(static_cast<uint32_t>(SFLB__ScrollerNext(m_uPlayerPicker, k_MOVE_RIGHT)));
        break;
    case k_MOVE_NEXT_PAGE:
        SFLB__ScrollerNext(m_uDevicePicker, k_MOVE_RIGHT);
        RefreshShownPlayer();
        break;
    default:
        break;
    }
}

// The actions, the reset button and OK form a ring, so that the keys and a pad reach OK as the
// pointer does. From anywhere else (the pointer left the highlight on Back or an arrow, or
// nothing is highlighted) up enters it at the last action and down at the first.
void cMenuControls::MoveInRing(int32_t eMove)
{
    // Going down, the ring is 7 to 15, then reset (4), OK (5) and 7 again. The values do not
    // follow that order, so the joins are written out: down from 15 gives 16, past the last
    // action, and goes to reset; up from 7 gives 6 and goes to OK, not to Back.
    const int32_t iValue = GetHighlightedValue();
    const bool bUp = eMove == k_MOVE_UP;
    if (iValue == k_RESET_VALUE)
    {
        if (bUp)
        {
            ButtonSetStatus(m_auActionButtons[k_CONTROL_BINDINGS - 1], E_BUTTON_HIGHLIGHTED);
        }
        else
        {
            HighlightButtonByValue(k_OK_VALUE);
        }
    }
    else if (iValue == k_OK_VALUE)
    {
        if (bUp)
        {
            ButtonSetStatus(m_uResetButton, E_BUTTON_HIGHLIGHTED);
        }
        else
        {
            ButtonSetStatus(m_auActionButtons[0], E_BUTTON_HIGHLIGHTED);
        }
    }
    else if (iValue >= k_FIRST_ACTION_VALUE && iValue <= k_LAST_ACTION_VALUE)
    {
        const int32_t iNext = iValue + (bUp ? -1 : 1);
        if (iNext < k_FIRST_ACTION_VALUE)
        {
            HighlightButtonByValue(k_OK_VALUE);
        }
        else if (iNext > k_LAST_ACTION_VALUE)
        {
            ButtonSetStatus(m_uResetButton, E_BUTTON_HIGHLIGHTED);
        }
        else
        {
            ButtonSetStatus(m_auActionButtons[iNext - k_FIRST_ACTION_VALUE], E_BUTTON_HIGHLIGHTED);
        }
    }
    else
    {
        ButtonSetStatus(m_auActionButtons[bUp ? k_CONTROL_BINDINGS - 1 : 0], E_BUTTON_HIGHLIGHTED);
    }
}

void cMenuControls::Validate(sMenuDatas* pState)
{
    const int32_t iValue = GetHighlightedValue();
    switch (iValue)
    {
    case 0:
    case 1:
        RefreshKeyNames(static_cast<uint32_t>(
            SFLB__ScrollerNext(m_uPlayerPicker, iValue == 0 ? k_MOVE_LEFT : k_MOVE_RIGHT)));
        break;
    case 2:
    case 3:
        SFLB__ScrollerNext(m_uDevicePicker, iValue == 2 ? k_MOVE_LEFT : k_MOVE_RIGHT);
        RefreshShownPlayer();
        break;
    case k_RESET_VALUE:
        // Resets both sets of all players, not just the block on screen, and only in the working
        // copy: OK is still needed to keep it.
        SetDefaultBindings(m_sBindings);
        RefreshShownPlayer();
        break;
    case k_OK_VALUE:
        SaveControls();
        pState->m_iPage = 5;
        break;
    case 6:
        pState->m_iPage = 5;
        break;
    default:
        if (iValue >= k_FIRST_ACTION_VALUE && iValue <= k_LAST_ACTION_VALUE)
        {
            // Value 7 is action 0. From here on OnChar accepts input for this action until a
            // binding or a move ends the wait.
            m_uWaitingAction = static_cast<uint32_t>(iValue - k_FIRST_ACTION_VALUE);
            TextSetVisible(m_uPressKeyText, true);
        }
        break;
    }
}

void cMenuControls::StopWaiting()
{
    m_uWaitingAction = k_NO_ACTION;
    TextSetVisible(m_uPressKeyText, false);
}

// ---- Binding.

void cMenuControls::OnChar(const sInputEvent* pEvent, sMenuDatas*)
{
    // An event StoreEvent turns down changes nothing, and the wait goes on.
    if (pEvent == nullptr || m_uWaitingAction == k_NO_ACTION || !StoreEvent(*pEvent))
    {
        return;
    }
    // Needs m_uWaitingAction still set, so it comes before StopWaiting. StoreEvent may have
    // changed it to the left turn, so read it afterwards, as here.
    RemoveDuplicateBindings(m_uShownPlayer, m_uWaitingAction);
    RefreshKeyNames(m_uShownPlayer);
    if (!IsMenuKey(pEvent->m_eKey.Get()))
    {
        StopWaiting();
    }
}

bool cMenuControls::StoreEvent(const sInputEvent& rEvent)
{
    // Keys and pad buttons bind on release. Each refusal below returns before ClearStickPair, so a
    // refused event leaves the old binding whole.
    const int32_t iKey = rEvent.m_eKey.Get();
    const int32_t iModifier = rEvent.m_eModifiers.Get();
    switch (rEvent.m_eType.Get())
    {
    case E_INPUTEVENT::E_INPUTEVENT_KEY_UP:
        if (IsReservedKey(iKey))
        {
            return false;
        }
        ClearStickPair();
        // Stores the event's value, which carries the scan code, and not iKey: GetBindingName and
        // IsSameBinding work on that form. Pads store the key, with the modifier as the
        // controller.
        Store(0, rEvent.m_iValue);
        return true;
    case E_INPUTEVENT::E_INPUTEVENT_PAD_BUTTONUP:
        ClearStickPair();
        Store(iModifier, iKey);
        return true;
    case E_INPUTEVENT::E_INPUTEVENT_PAD_ANALOGLEFT:
    case E_INPUTEVENT::E_INPUTEVENT_PAD_ANALOGRIGHT:
    {
        // A stick gives two directions, so it is accepted for the turns alone and written to both,
        // whichever of them was waiting.
        if (!IsTurn(m_uWaitingAction))
        {
            return false;
        }
        ClearStickPair();
        sControlBindings::sPlayer& rBlock = Block(ShownSet(), m_uShownPlayer);
        for (uint32_t a : {k_TURN_LEFT, k_TURN_RIGHT})
        {
            rBlock.m_aiController[a] = iModifier;
            rBlock.m_aiButton[a] = iKey;
        }
        // The pair is now handled as the left turn; RemoveDuplicateBindings spares the right one.
        m_uWaitingAction = k_TURN_LEFT;
        return true;
    }
    case E_INPUTEVENT::E_INPUTEVENT_PAD_TRIGGERLEFT:
    case E_INPUTEVENT::E_INPUTEVENT_PAD_TRIGGERRIGHT:
        // Accepted only when m_iY is above m_iValue: 200 against 50 binds, 50 against 200 or two
        // equal values do not.
        if (rEvent.m_iY <= rEvent.m_iValue)
        {
            return false; // pressed, not let go
        }
        ClearStickPair();
        Store(iModifier, iKey);
        return true;
    default:
        return false;
    }
}

void cMenuControls::Store(int32_t iController, int32_t iButton)
{
    // m_uWaitingAction is used as an index, so it must not be k_NO_ACTION; OnChar checks that
    // before StoreEvent is called.
    sControlBindings::sPlayer& rBlock = Block(ShownSet(), m_uShownPlayer);
    rBlock.m_aiController[m_uWaitingAction] = iController;
    rBlock.m_aiButton[m_uWaitingAction] = iButton;
}

// A stick drives both turn actions: replacing one turn action's stick unbinds the other.
void cMenuControls::ClearStickPair()
{
    if (!IsTurn(m_uWaitingAction))
    {
        return;
    }
    sControlBindings::sPlayer& rBlock = Block(ShownSet(), m_uShownPlayer);
    // Looks at the old binding, so it must run before the new one is stored. If both turns are on
    // the left stick and turn left gets a key, both are emptied first and turn right stays
    // unbound; otherwise it would keep half a stick.
    if (!IsStick(rBlock.m_aiButton[m_uWaitingAction]))
    {
        return;
    }
    for (uint32_t a : {k_TURN_LEFT, k_TURN_RIGHT})
    {
        rBlock.m_aiController[a] = 0;
        rBlock.m_aiButton[a] = 0;
    }
}

// One key or pad button drives at most one action of one player within a set.
void cMenuControls::RemoveDuplicateBindings(uint32_t uPlayer, uint32_t uAction)
{
    const uint32_t uSet = ShownSet();
    // Taken by value, because the loop overwrites entries of the same table. The other set is not
    // searched, so one key may stand in both.
    const int32_t iController = Block(uSet, uPlayer).m_aiController[uAction];
    const int32_t iButton = Block(uSet, uPlayer).m_aiButton[uAction];
    for (uint32_t q = 0; q < k_MAX_LOCAL_PLAYERS; ++q)
    {
        sControlBindings::sPlayer& rBlock = Block(uSet, q);
        for (uint32_t j = 0; j < k_CONTROL_BINDINGS; ++j)
        {
            // The new binding wins and the older one is emptied, for the other players too.
            // Unbound keyboard entries also match each other, but emptying them again changes
            // nothing.
            if ((q == uPlayer && j == uAction) ||
                !IsSameBinding(rBlock.m_aiController[j], rBlock.m_aiButton[j], iController,
                               iButton))
            {
                continue;
            }
            // The exception covers the same player's other turn. Another player on the same pad
            // and stick still loses both turns.
            if (q == uPlayer && IsTurn(j) && IsTurn(uAction) && IsStick(iButton))
            {
                continue; // the stick pair stays
            }
            rBlock.m_aiController[j] = 0;
            rBlock.m_aiButton[j] = 0;
        }
    }
}

// The file is rewritten on every save, so new bindings survive the next start; the data bank
// takes them for this run whatever the file's fate.
void cMenuControls::SaveControls()
{
    WriteControls(m_sBindings);
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    if (pEngines != nullptr && pEngines->GetDataBank() != nullptr)
    {
        // Open reads the bindings from here, so the next visit to the page starts from the saved
        // ones.
        pEngines->GetDataBank()->m_sControlBindings = m_sBindings;
    }
}
