#pragma once
#include <cstdint>

#include "cmenu.h" // base class

// Screen 23, the battle selection: four battles, each a fixed series of five challenges, open
// once the profile of local player 0 unlocked them. Choosing one prepares its first challenge
// and clears the battle points. Reached from the main menu (waiting-room status 0) and when
// hosting a network battle (2).
class cMenuDefi : public cMenu
{
public:
    static constexpr uint32_t k_DEFI_MAX = 4;

    void Open(sMenuDatas* pState) override;
    void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) override;
    void Render(sMenuDatas* pState) override;

    // Battle flag of local player 0, or every battle while the profile's cheat flag is set.
    static bool IsBattleUnlocked(uint32_t uBattle);
    // The waiting-room status a battle starts with: hosting stays hosting while the network
    // session is a server, everything else plays solo.
    static int32_t GetStartStatus(int32_t eCurrentStatus);

    int32_t GetLockedText(uint32_t uBattle) const { return m_aiLockedText[uBattle]; }
    uint32_t GetBattleButton(uint32_t uBattle) const { return m_auBattleButton[uBattle]; }

private:
    void CreateBattleButton(uint32_t uBattle);
    void Validate(sMenuDatas* pState);
    void StartBattle(uint32_t uBattle, sMenuDatas* pState);
    void GoBack(sMenuDatas* pState);

    uint32_t m_auBattleButton[k_DEFI_MAX] = {};
    int32_t m_aiLockedText[k_DEFI_MAX] = {-1, -1, -1, -1};
    uint32_t m_uLabelB = 0;
};
