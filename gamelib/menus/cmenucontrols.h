#pragma once
#include <cstdint>

#include "cmenu.h"             // base class
#include "sdatabankrecords.h" // sControlBindings, the working copy held by value

class lcStringAlloc;

// Screen 21: the nine car actions of each of the four local players in two binding sets
// ("Keyboard" the primary, "Pad" the alternate; either takes keys and pads). The screen edits a
// copy of the data bank's table: validating an action waits for the key, pad button, trigger or
// stick that is to drive it; OK writes "Controls.ini" and hands the copy to the data bank, Back
// drops it. Main thread only.
class cMenuControls : public cMenu
{
public:
    static constexpr uint32_t k_NO_ACTION = k_CONTROL_BINDINGS; // nothing waits for a key

    void Open(sMenuDatas* pState) override;
    void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) override;
    void OnChar(const sInputEvent* pEvent, sMenuDatas* pState) override;

    // The bindings "Reset to defaults" writes.
    static void SetDefaultBindings(sControlBindings& rBindings);
    // "Controls.ini" under the saved-games folder, always rewritten whole (beside, then moved
    // over, so a failed save keeps the previous file); false, reported on ERROR, when not saved.
    static bool WriteControls(const sControlBindings& rBindings);
    // What an action button shows for a binding: a key's name on this platform ("Nothing" when
    // it has none), or "Controller: " + pad number + ":" + the pad button's name.
    static void GetBindingName(int32_t iController, int32_t iButton, lcStringAlloc& rOut);
    // Keys that also move through the menus: stored, but the action keeps waiting.
    static bool IsMenuKey(int32_t eKey);

    const sControlBindings& GetBindings() const { return m_sBindings; }
    uint32_t GetWaitingAction() const { return m_uWaitingAction; }
    uint32_t GetShownPlayer() const { return m_uShownPlayer; }
    uint32_t GetActionButton(uint32_t uAction) const { return m_auActionButtons[uAction]; }

private:
    sControlBindings::sPlayer& Block(uint32_t uSet, uint32_t uPlayer);
    uint32_t ShownSet() const;
    void BuildPickers();
    void BuildButtons();
    void EnterPadMode();
    void RefreshKeyNames(uint32_t uLocalPlayer);
    void RefreshShownPlayer();
    void RemoveDuplicateBindings(uint32_t uPlayer, uint32_t uAction);
    void ClearStickPair();
    void SaveControls();
    void MoveInRing(int32_t eMove);
    void Validate(sMenuDatas* pState);
    // False when the event binds nothing (ignored key, trigger being pressed, stick on a
    // non-turning action, other event types).
    bool StoreEvent(const sInputEvent& rEvent);
    void Store(int32_t iController, int32_t iButton);
    void StopWaiting();

    uint32_t m_uPlayerPicker = 0;
    uint32_t m_uDevicePicker = 0;
    uint32_t m_auActionButtons[k_CONTROL_BINDINGS] = {};
    uint32_t m_uPressKeyText = 0;
    uint32_t m_uLabelLB = 0;
    uint32_t m_uLabelRB = 0;
    uint32_t m_uResetButton = 0;
    uint32_t m_uLabelB = 0;
    uint32_t m_uLabelA = 0;
    sControlBindings m_sBindings;           // the working copy, from Open to the next Open
    uint32_t m_uWaitingAction = k_NO_ACTION;
    uint32_t m_uShownPlayer = 0;
};
