#pragma once
#include <cstdint>

#include "coffgamesounds.h" // cOffgameSounds, held by value
#include "smenustate.h"     // sMenuState, held by value

class cClientSim;
class cEngines;
class cMenu;
class cMenuStart;
class cOffgame;
class cRequestInbox;
class cServerSim;

// The PC front end: the menu pages of the game in 31 slots, their shared menu state, the
// front-end music and the four interface sounds. It passes orders to the current page, opens
// the page a page asks for, draws the current page, and leaves for the game when a page asks
// for page 32. Owned by cOffgame. Main thread only.
class cOffgamePC
{
public:
    virtual ~cOffgamePC(); // reports "close before destroy" when still initialised
    void Init(cEngines* pEngines, cOffgame* pOffgame, cRequestInbox* pRequestInbox,
              cServerSim* pServerSim, cClientSim* pClientSim);
    void Close();
    void Tick();
    // The page to open at start: the main menu in solo play, the waiting room in network play,
    // or page 32 when a battle series goes on.
    void ChooseStartPage();
    void OpenPage();
    // Rescales the current page from one render rectangle to another ({bottom, top, left,
    // right}); the start screen also places its bar and cars picture.
    void RescaleCurrentPage(const int32_t aiOld[4], const int32_t aiNew[4]);
    // Closes the previous page when the current one differs, then opens the current one or
    // leaves for the game (page 32).
    void SetPage(int32_t iPreviousPage);
    void LeaveToGame();
    void PlayMusic();
    void StopMusic();
    // Frees and reloads the front-end sounds from the current sound engine (none without one).
    void LoadSounds();

    cMenu* GetPage(int32_t iPage) const; // null for an empty slot or no page
    cMenu* GetCurrentPage() const { return GetPage(m_sMenuState.m_iPage); }
    sMenuState& GetMenuState() { return m_sMenuState; }
    bool IsInit() const { return m_bInit; }
    bool IsLobby() const { return m_bLobby; }

private:
    bool m_bInit = false;
    cEngines* m_pEngines = nullptr;     // borrowed
    cClientSim* m_pClientSim = nullptr; // borrowed
    cOffgameSounds m_tSounds;
    cMenu* m_apPages[k_PAGE_COUNT] = {};     // owned
    cMenuStart* m_pStartPage = nullptr;     // page 0, owned through m_apPages
    sMenuState m_sMenuState;
    bool m_bLobby = false; // left for or back from the waiting room of a network game
};
