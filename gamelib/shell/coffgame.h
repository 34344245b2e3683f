#pragma once
#include <cstdint>

#include "lcstring.h" // lcStringAlloc, the command-line level held by value

class cClientSim;
class cEngines;
class cRequestInbox;
class cServerSim;

// The off-game switch: picks the front end of the launcher kind and ticks it while no game
// runs. Showing, highlighting and validating act on the current page; with no page open they
// change nothing. Owned by the main loop. Main thread only.
class cOffgame
{
public:
    virtual ~cOffgame(); // reports "m_bInit == false" when still initialised
    void Init(cClientSim* pClientSim, cEngines* pEngines, cRequestInbox* pRequestInbox,
              cServerSim* pServerSim);
    void Close();
    void SetKind(int32_t eLauncher) { m_eLauncher = eLauncher; }
    void Tick() {}
    void ShowPage(int32_t iPage) { (void)iPage; }
    void HighlightButton(int32_t iValue) { m_iHighlighted = iValue; }
    // Validates the highlighted choice: with a command-line level set, or a challenge button
    // (challenge + 6) highlighted on the PC front end, leaves for that level.
    void Validate();
    void SetRenderRect(int32_t iBottom, int32_t iTop, int32_t iLeft, int32_t iRight);
    bool IsInit() const { return m_bInit; }

    bool m_bCommandLineServer = false; // the command line asked to host a game
    lcStringAlloc m_szCommandLineLevel;  // level named on the command line, empty none

private:
    void LeaveToGame(const lcStringAlloc& rLevel);

    bool m_bInit = false;
    int32_t m_eLauncher = 3;
    int32_t m_iHighlighted = -1; // value of the highlighted button, -1 none
    cClientSim* m_pClientSim = nullptr;       // borrowed
    cEngines* m_pEngines = nullptr;           // borrowed
    cRequestInbox* m_pRequestInbox = nullptr; // borrowed
    cServerSim* m_pServerSim = nullptr;       // borrowed
    int32_t m_aiRect[4] = {0, 0, 0, 0};       // bottom, top, left, right
};
