#pragma once
#include <cstdint>

#include "cmenu.h" // base class

// The pause menu of a replay's playback: back to the replay, or leave it for the waiting room.
// Main thread only.
class cMenuReplay : public cMenu
{
public:
    void Open(sMenuDatas* pState) override;
    void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) override;

    static void Resume(); // the playing status again
};
