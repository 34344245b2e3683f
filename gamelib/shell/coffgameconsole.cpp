/*
 * Runs the pad menus while no game is on. An order or a stick direction goes to the current page,
 * which asks for another page by changing the page number in the shared menu state. SetPage then
 * compares that number with the one held before the order and closes, opens or leaves for the
 * game. Pages have to be put in after Init, because Init deletes whatever the slots hold.
 */
#include "coffgameconsole.h"

#include <cmath>

#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenu.h"
#include "cnet.h"
#include "creplaymanager.h"
#include "cserversim.h"
#include "lckeys.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lcstring.h"
#include "srequestbase.h"
#include "windows.h"

cOffgameConsole::~cOffgameConsole()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
    // Frees pages that were put in without an Init or after Close, which PutPage allows.
    DeletePages();
}

void cOffgameConsole::DeletePages()
{
    for (cMenu*& rPage : m_apPages)
    {
        if (rPage != nullptr)
        {
            rPage->Close();
        }
        LC_DELETE(rPage);
    }
}

void cOffgameConsole::Init(cEngines* pEngines, cOffgame* pOffgame, cRequestInbox* pRequestInbox,
                           cServerSim* pServerSim, cClientSim* pClientSim)
{
    if (m_bInit)
    {
        // A second Init starts over: the sounds of the first are released here, or Load would
        // overwrite their ids.
        Close();
    }
    m_pEngines = pEngines;
    m_tSounds.Load(pEngines);
    m_tSounds.PlayMusic();
    MenuSetGlobals(pEngines, pOffgame, pRequestInbox, pServerSim, pClientSim);
    // Matters when Close was not called above: pages put in before the first Init are dropped
    // here.
    DeletePages();
    m_pClientSim = pClientSim;
    m_iInvitationController = -1;
    m_bQuitRequested = false;
    m_bActive = true;
    for (uint32_t u = 0; u < k_PADS; ++u)
    {
        m_abReady[u] = true; // a stick pushed at once moves
        m_adRepeat[u] = 0.0;
    }
    m_bInit = true;
}

void cOffgameConsole::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    m_tSounds.Unload();
    DeletePages();
}

void cOffgameConsole::PutPage(int32_t iSlot, cMenu* pPage)
{
    if (iSlot < 0 || iSlot >= k_PAGE_COUNT)
    {
        LC_ERROR("no console page slot %d", iSlot);
        // The caller has already given the page away, so a bad slot number has to free it here or
        // it would leak.
        LC_DELETE(pPage);
        return;
    }
    LC_DELETE(m_apPages[iSlot]);
    m_apPages[iSlot] = pPage;
}

cMenu* cOffgameConsole::GetPage(int32_t iPage) const
{
    return iPage >= 0 && iPage < k_PAGE_COUNT ? m_apPages[iPage] : nullptr;
}

void cOffgameConsole::OnMenuOrder(int32_t eOrder, int32_t iParameter)
{
    // Taken before OnMove, since the page may change the number in the state and SetPage needs the
    // old one to see the difference.
    const int32_t iPage = m_sMenuState.m_iPage;
    if (cMenu* pPage = GetPage(iPage))
    {
        pPage->OnMove(eOrder, iParameter, &m_sMenuState);
    }
    SetPage(iPage);
}

void cOffgameConsole::OnAnalogStick(const sInputEvent& rEvent)
{
    if (rEvent.m_eKey != E_KEYS::lkPAD_LEFTANALOGBUTTON)
    {
        return;
    }
    // Modifiers 8 to 11 stand for pads 0 to 3; 7 gives -1 and 12 gives 4, and both are dropped.
    const int32_t iPad = static_cast<int32_t>(rEvent.m_eModifiers) - 8;
    if (iPad < 0 || iPad >= static_cast<int32_t>(k_PADS))
    {
        return;
    }
    const int32_t iX = rEvent.m_iValue;
    const int32_t iY = rEvent.m_iY;
    int32_t iOrder = 0;
    // The longer axis wins and a tie goes to the vertical: (40, 30) is right, (30, 30) is up, (10,
    // -26) is down and (25, -25) is no direction.
    if (std::abs(iX) > std::abs(iY))
    {
        iOrder = iX > k_DEAD_BAND ? k_MOVE_RIGHT : (iX < -k_DEAD_BAND ? k_MOVE_LEFT : 0);
    }
    else
    {
        iOrder = iY > k_DEAD_BAND ? k_MOVE_UP : (iY < -k_DEAD_BAND ? k_MOVE_DOWN : 0);
    }
    if (iOrder == 0)
    {
        // Back in the dead band the pad is rearmed, so the next push moves at once.
        m_abReady[iPad] = true;
        m_adRepeat[iPad] = 0.0;
        return;
    }
    const double dNow = m_pEngines != nullptr ? m_pEngines->GetEngineTime() : 0.0;
    // A stick pushed at 10.0 s moves at once and sets the repeat to 10.3; an event at 10.2 does
    // nothing, one at 10.35 moves again and sets 10.45. Time is checked only when an event
    // arrives, so a held stick repeats only while its events keep coming. A change of direction
    // that skips the dead band waits for the repeat too.
    if (m_adRepeat[iPad] == 0.0)
    {
        m_adRepeat[iPad] = dNow + k_FIRST_REPEAT;
    }
    else if (dNow >= m_adRepeat[iPad])
    {
        m_abReady[iPad] = true;
        m_adRepeat[iPad] = dNow + k_REPEAT;
    }
    if (m_abReady[iPad])
    {
        m_abReady[iPad] = false;
        OnMenuOrder(iOrder, iPad);
    }
}

void cOffgameConsole::Tick()
{
    LC_ASSERT(m_pEngines);
    cEngineGraph* pGraph = m_pEngines != nullptr ? m_pEngines->GetGraph() : nullptr;
    if (pGraph != nullptr)
    {
        pGraph->ClearHUDLists();
    }
    if (cMenu* pPage = GetCurrentPage())
    {
        pPage->Render(&m_sMenuState);
    }
    if (pGraph != nullptr)
    {
        pGraph->Render();
    }
}

void cOffgameConsole::SetPage(int32_t iPreviousPage)
{
    if (iPreviousPage == m_sMenuState.m_iPage)
    {
        return;
    }
    if (iPreviousPage == 0 && m_iInvitationController != -1)
    {
        LC_LOG("Pending invitation detected on controller %d, joining it", m_iInvitationController);
    }
    if (cMenu* pPrevious = GetPage(iPreviousPage))
    {
        pPrevious->Close();
    }
    if (m_sMenuState.m_iPage == k_PAGE_LEAVE)
    {
        LeaveToGame();
    }
    else if (cMenu* pPage = GetCurrentPage())
    {
        pPage->Open(&m_sMenuState);
        pPage->OnShow(&m_sMenuState);
    }
    else if (m_sMenuState.m_iPage == k_PAGE_NONE)
    {
        LC_LOG("Game shouldn't be there. Server alone ?");
    }
}

void cOffgameConsole::LeaveToGame()
{
    // Cleared first, so that the early returns below do not leave the request to leave standing.
    m_sMenuState.m_iPage = k_PAGE_NONE;
    cNet* pNet = m_pEngines != nullptr ? m_pEngines->GetNet() : nullptr;
    const E_NET_STATUS eNet = pNet != nullptr ? pNet->GetStatus() : E_NET_STATUS_SOLO;
    if (eNet == E_NET_STATUS_SOLO)
    {
        cMenu::PlaySound(1);
        for (bool& rNotSaved : m_abProfileNotSaved)
        {
            if (rNotSaved && m_pEngines != nullptr)
            {
                m_pEngines->ShowModalMessageBox(E_STRINGS(431), E_STRINGS(432), E_STRINGS(433));
            }
            // Cleared once told, so the next start does not show the same message again.
            rNotSaved = false;
        }
        m_tSounds.StopMusic();
    }
    if (pNet != nullptr && pNet->IsNetworkClient())
    {
        return; // the host starts the game
    }
    cLooper* pLooper = g_pGameLib != nullptr ? g_pGameLib->GetLooper() : nullptr;
    cDataBank* pBank = m_pEngines != nullptr ? m_pEngines->GetDataBank() : nullptr;
    if (pLooper == nullptr || pBank == nullptr)
    {
        return;
    }
    lcStringAlloc sPath;
    sPath.AssignText("Bin/Levels/");
    sPath.AppendText(pBank->GetLocalGameParams().m_sLevelName.GetText());
    sPath.AppendText(".dam");
    cReplayManager* pReplay = g_sMenuGlobals.m_pServerSim != nullptr
                                  ? g_sMenuGlobals.m_pServerSim->GetReplayManager()
                                  : nullptr;
    if (pReplay != nullptr)
    {
        pReplay->SetMode(g_pGameLib->GetNextReplayMode());
    }
    // The load is posted ahead of the two requests that deal with the loaded level.
    pLooper->PostLoadLevel(sPath);
    pLooper->PostRequest(NewRequest(sRequestLevelLoaded()));
    pLooper->PostRequest(NewRequest(sRequestOptimizeScene()));
    g_pGameLib->StartGame(m_sMenuState.m_iMode == 1 ? 1 : 0);
}
