#pragma once
#include <cstdint>

#include "cmenu.h" // base class

// Screen 7: hosting failed. Its title and a Back button; back or validate returns to the online
// selection.
class cMenuOnlineServerError : public cMenu
{
public:
    void Open(sMenuDatas* pState) override;
    void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) override;
};
