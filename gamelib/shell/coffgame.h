#pragma once
#include <cstdint>

class cClientSim;
class cEngines;
class cOffgameConsole;
class cOffgameEditor;
class cOffgamePC;
class cRequestInbox;
class cServerSim;
class lcStringAlloc;
struct sInputEvent;
struct sMenuPointer;

// The off-game switch: holds the one front end of the launcher kind (0 the editor's, 1 the PC
// front end with the game's menu pages, 2 the pad-driven console front end) and passes it
// menu orders, pointer and raw input events while no game runs. Owned by the main loop. Main
// thread only.
class cOffgame
{
public:
    virtual ~cOffgame(); // reports "m_bInit == false" when still initialised
    void Init(cClientSim* pClientSim, cEngines* pEngines, cRequestInbox* pRequestInbox,
              cServerSim* pServerSim);
    void Close(); // closes the front end; the kind stays
    // Closes the current front end and opens the one of the kind; a kind above 3 is reported.
    void SetKind(int32_t eLauncher);
    void Tick();
    // A menu order (E_MOVES) to the current page, then the page switch it asked for.
    void OnMenuOrder(int32_t eOrder, int32_t iParameter);
    void OnPointer(const sMenuPointer& rPointer); // a pointer request to the current page
    void OnInputEvent(const sInputEvent& rEvent); // a raw input event to the current page
    void OnAnalogStick(const sInputEvent& rEvent); // a pad's stick to the console front end
    void ShowPage(int32_t iPage);
    void HighlightButton(int32_t iValue); // on the current page, then its page switch
    void SetRenderRect(int32_t iBottom, int32_t iTop, int32_t iLeft, int32_t iRight);
    void SetCommandLineServer(); // the command line asked to host a game
    void SetCommandLineLevel(const lcStringAlloc& rLevel);
    bool IsInit() const { return m_bInit; }
    int32_t GetKind() const { return m_eKind; }
    cOffgamePC* GetPC() const { return m_pPC; }                // null unless the kind is 1
    cOffgameConsole* GetConsole() const { return m_pConsole; } // null unless the kind is 2
    cOffgameEditor* GetEditor() const { return m_pEditor; }    // null unless the kind is 0

private:
    void DeleteFrontEnd();

    bool m_bInit = false;
    int32_t m_eKind = 3;
    cOffgamePC* m_pPC = nullptr;              // owned
    cOffgameConsole* m_pConsole = nullptr;    // owned
    cOffgameEditor* m_pEditor = nullptr;      // owned
    cClientSim* m_pClientSim = nullptr;       // borrowed
    cEngines* m_pEngines = nullptr;           // borrowed
    cRequestInbox* m_pRequestInbox = nullptr; // borrowed
    cServerSim* m_pServerSim = nullptr;       // borrowed
    int32_t m_aiRect[4] = {768, 0, 0, 1024};  // bottom, top, left, right
};
