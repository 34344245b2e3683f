#pragma once
#include <cstdint>

#include "cmenu.h" // base class

// Screen 24, the arcade grid. This version holds the back button and one hidden tile button per
// challenge (value challenge + 6); validating a tile, or the custom map with a level named on
// the command line, starts that game at once (the waiting room is not there yet).
class cMenuArcade : public cMenu
{
public:
    static constexpr int32_t k_FIRST_TILE = 6;

    void Open(sMenuDatas* pState) override;
    void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) override;
};
