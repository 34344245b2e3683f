#pragma once
#include <cstdint>

#include "cmenu.h" // base class

class cEngines;
struct sGameParams;

// The pause menu of a running game: Resume, Restart, View Replay, Next Battle and Waiting Room,
// as the game allows them, stacked at the screen's centre. Opened by the client simulation on
// the paused status (or as the network game's overlay, which does not stop the game); acts by
// posting requests to the local server. Main thread only.
class cMenuIngame : public cMenu
{
public:
    enum E_VALUES : int32_t
    {
        k_RESUME = 0,
        k_RESTART = 1,
        k_VIEW_REPLAY = 2,
        k_NEXT_BATTLE = 3,
        k_WAITING_ROOM = 4,
    };
    static constexpr int32_t k_FIRST_Y = -150; // the first button, above the centre
    static constexpr int32_t k_STEP_Y = 50;

    void Open(sMenuDatas* pState) override;
    void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) override;
    void Render(sMenuDatas* pState) override;
    void OnShow(sMenuDatas* pState) override;

    // Back to the game: the playing status in solo play, the overlay closed in network play.
    static void Resume();
    // The game is stopped, its level unloaded and the front end takes over.
    static void EndGame();

    // A battle's next challenge: the game parameters name it and take the rules of its level,
    // read from the level file into the data bank's record, so that what is posted describes
    // the next level rather than the one just played.
    static void StepBattle(cEngines* pEngines, sGameParams& rParams);

    // The window's client rectangle {bottom, top, left, right} the buttons are scaled to.
    static void ClientRect(int32_t aiRect[4]);
};
