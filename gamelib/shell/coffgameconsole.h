#pragma once
#include <cstdint>

#include "coffgamesounds.h" // cOffgameSounds, held by value
#include "smenustate.h"     // sMenuState, held by value

class cClientSim;
class cEngines;
class cMenu;
class cOffgame;
class cRequestInbox;
class cServerSim;
struct sInputEvent;

// The pad-driven front end: no pages of its own (the pages put into its slots are its), the
// menu state they share, the front-end music and sounds; the left sticks of the four pads
// move the current page with a repeat while held; a page asking for page 32 leaves for the
// game. Owned by cOffgame. Main thread only.
class cOffgameConsole
{
public:
    static constexpr uint32_t k_PADS = 4;
    static constexpr int32_t k_DEAD_BAND = 25;        // stick values -25..25 give no direction
    static constexpr double k_FIRST_REPEAT = 0.3;     // seconds a held stick waits to repeat
    static constexpr double k_REPEAT = 0.1;           // then seconds between moves

    virtual ~cOffgameConsole(); // reports "close before destroy" when still initialised
    void Init(cEngines* pEngines, cOffgame* pOffgame, cRequestInbox* pRequestInbox,
              cServerSim* pServerSim, cClientSim* pClientSim);
    void Close();
    void Tick();
    void OnMenuOrder(int32_t eOrder, int32_t iParameter);
    // A left-stick event of a pad: a direction out of the dead band moves the page at once,
    // again after k_FIRST_REPEAT and then every k_REPEAT while held.
    void OnAnalogStick(const sInputEvent& rEvent);
    // Closes the previous page when the current one differs, then shows the current one or
    // leaves for the game (page 32).
    void SetPage(int32_t iPreviousPage);
    void LeaveToGame();
    void PlayMusic() { m_tSounds.PlayMusic(); }
    void StopMusic() { m_tSounds.StopMusic(); }
    void ReloadSounds() { m_tSounds.ReloadSounds(); }
    void SetActive(bool bActive) { m_bActive = bActive; }
    void RequestQuit() { m_bQuitRequested = true; }
    // The pad of a game invitation received, -1 none.
    void SetInvitationController(int32_t iPad) { m_iInvitationController = iPad; }
    int32_t GetInvitationController() const { return m_iInvitationController; }

    // A page put in a slot belongs to this front end from then on.
    void PutPage(int32_t iSlot, cMenu* pPage);
    cMenu* GetPage(int32_t iPage) const; // null for an empty slot or no page
    cMenu* GetCurrentPage() const { return GetPage(m_sMenuState.m_iPage); }
    sMenuState& GetMenuState() { return m_sMenuState; }
    bool IsInit() const { return m_bInit; }
    bool IsQuitRequested() const { return m_bQuitRequested; }
    bool IsActive() const { return m_bActive; }
    // A profile left unsaved on a pad: its player is told before the next game starts.
    void SetProfileNotSaved(uint32_t uPad) { m_abProfileNotSaved[uPad % k_PADS] = true; }

private:
    void DeletePages();

    bool m_bInit = false;
    cEngines* m_pEngines = nullptr;     // borrowed
    cClientSim* m_pClientSim = nullptr; // borrowed
    cOffgameSounds m_tSounds;
    int32_t m_iInvitationController = -1;
    bool m_bQuitRequested = false;
    bool m_bActive = true;
    cMenu* m_apPages[k_PAGE_COUNT] = {}; // owned
    sMenuState m_sMenuState;
    bool m_abProfileNotSaved[k_PADS] = {};
    // Per pad: ready to move, and when a held stick moves next (0: not held).
    bool m_abReady[k_PADS] = {true, true, true, true};
    double m_adRepeat[k_PADS] = {};
};
