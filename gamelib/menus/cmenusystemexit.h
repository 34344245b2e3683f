#pragma once
#include <cstdint>

#include "cmenu.h" // base class

// Screen 20: changed settings need a restart; its one button (and back) quits the program.
class cMenuSystemExit : public cMenu
{
public:
    void Open(sMenuDatas* pState) override;
    void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) override;
};
