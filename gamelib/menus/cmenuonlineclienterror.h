#pragma once
#include <cstdint>

#include "cmenu.h" // base class

// Screen 8: joining failed; the text names the usual causes. Back to the online selection.
class cMenuOnlineClientError : public cMenu
{
public:
    void Open(sMenuDatas* pState) override;
    void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) override;
};
