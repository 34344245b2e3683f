#pragma once
#include <cstdint>

#include "cmenu.h" // base class

// Screen 16: the profile limit is reached; back (9), validation or a click return to the options.
class cMenuProfileCreateError : public cMenu
{
public:
    void Open(sMenuDatas* pState) override;
    void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) override;
};
