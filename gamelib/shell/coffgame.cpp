/*
 * Holds the front end shown while no game runs and forwards ticks, input and page requests to it.
 * SetKind replaces the current front end with at most one of editor, PC or console, so the other
 * methods simply test which pointer is set. Init must come first, because the engines, simulations
 * and inbox it stores are handed to whichever front end is built later. Page changes go through
 * the menu state: a handler may write a new page number there, and SetPage is then called with the
 * number read beforehand.
 */
#include "coffgame.h"

#include "cmenu.h"
#include "coffgameconsole.h"
#include "coffgameeditor.h"
#include "coffgamepc.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lcstring.h"
#include "smenustate.h"
#include "windows.h"

cOffgame::~cOffgame()
{
    // Close must have run by now; the second DeleteFrontEnd below finds nothing left unless a
    // front end was made outside Init and Close.
    LC_ASSERT(m_bInit == false);
    DeleteFrontEnd();
}

void cOffgame::Init(cClientSim* pClientSim, cEngines* pEngines, cRequestInbox* pRequestInbox,
                    cServerSim* pServerSim)
{
    LC_ASSERT(m_bInit == false);
    // The pointers are only stored and passed on; nothing here deletes them.
    m_pClientSim = pClientSim;
    m_pEngines = pEngines;
    m_pRequestInbox = pRequestInbox;
    m_pServerSim = pServerSim;
    m_bInit = true;
}

// Closes a front end only if it was initialised, then deletes it. Tick and the input methods
// choose by non-null pointer, so this depends on LC_DELETE leaving the pointer null.
void cOffgame::DeleteFrontEnd()
{
    if (m_pPC != nullptr)
    {
        if (m_pPC->IsInit())
        {
            m_pPC->Close();
        }
        LC_DELETE(m_pPC);
    }
    if (m_pConsole != nullptr)
    {
        if (m_pConsole->IsInit())
        {
            m_pConsole->Close();
        }
        LC_DELETE(m_pConsole);
    }
    if (m_pEditor != nullptr)
    {
        if (m_pEditor->IsInit())
        {
            m_pEditor->Close();
        }
        LC_DELETE(m_pEditor);
    }
}

void cOffgame::Close()
{
    LC_ASSERT(m_bInit);
    DeleteFrontEnd();
    m_bInit = false;
}

void cOffgame::SetKind(int32_t eLauncher)
{
    // Asking for the kind already present keeps the live front end, with its page and menu state,
    // instead of rebuilding it.
    if (eLauncher == m_eKind)
    {
        return;
    }
    DeleteFrontEnd();
    m_eKind = eLauncher;
    switch (eLauncher)
    {
    case 1:
        m_pPC = LC_NEW(cOffgamePC)();
        // The rectangle is copied before Init, so a size given to SetRenderRect while no front end
        // existed still reaches the new one.
        m_pPC->GetMenuState().m_Rect[0] = m_aiRect[0];
        m_pPC->GetMenuState().m_Rect[1] = m_aiRect[1];
        m_pPC->GetMenuState().m_Rect[2] = m_aiRect[2];
        m_pPC->GetMenuState().m_Rect[3] = m_aiRect[3];
        m_pPC->Init(m_pEngines, this, m_pRequestInbox, m_pServerSim, m_pClientSim);
        break;
    case 0:
        m_pEditor = LC_NEW(cOffgameEditor)();
        m_pEditor->Init(m_pEngines, this, m_pRequestInbox, m_pServerSim, m_pClientSim);
        break;
    case 2:
        m_pConsole = LC_NEW(cOffgameConsole)();
        m_pConsole->GetMenuState().m_Rect[0] = m_aiRect[0];
        m_pConsole->GetMenuState().m_Rect[1] = m_aiRect[1];
        m_pConsole->GetMenuState().m_Rect[2] = m_aiRect[2];
        m_pConsole->GetMenuState().m_Rect[3] = m_aiRect[3];
        m_pConsole->Init(m_pEngines, this, m_pRequestInbox, m_pServerSim, m_pClientSim);
        break;
    // Kind 3 means no front end: the old one is already deleted and the three pointers stay null,
    // so Tick does nothing.
    case 3:
        break;
    default:
        LC_ERROR("unknown launcher type");
        break;
    }
}

void cOffgame::Tick()
{
    LC_ASSERT(m_bInit);
    if (m_pEditor != nullptr)
    {
        m_pEditor->Tick();
    }
    else if (m_pPC != nullptr)
    {
        m_pPC->Tick();
    }
    else if (m_pConsole != nullptr)
    {
        // Read before the tick, since the tick may change the page in the menu state; SetPage
        // needs the old number to compare against.
        const int32_t iPage = m_pConsole->GetMenuState().m_iPage;
        m_pConsole->Tick();
        m_pConsole->SetPage(iPage);
        // A quit request takes effect only while the console front end is active. PostQuitMessage
        // just queues the quit message, so this call returns normally and the message loop ends
        // later.
        if (m_pConsole->IsQuitRequested() && m_pConsole->IsActive())
        {
            PostQuitMessage(0);
        }
    }
}

void cOffgame::OnMenuOrder(int32_t eOrder, int32_t iParameter)
{
    LC_ASSERT(m_bInit);
    if (m_pConsole != nullptr)
    {
        m_pConsole->OnMenuOrder(eOrder, iParameter);
    }
    if (m_pPC == nullptr)
    {
        return;
    }
    sMenuState& rState = m_pPC->GetMenuState();
    const int32_t iPage = rState.m_iPage;
    if (cMenu* pPage = m_pPC->GetPage(iPage))
    {
        pPage->OnMove(eOrder, iParameter, &rState);
        // OnMove may have replaced or removed the page, so the pointer is used again only if the
        // same page is still registered under that number. Resetting to -1 makes a value left by
        // HighlightButton last for one menu order only.
        if (m_pPC->GetPage(iPage) == pPage)
        {
            pPage->SetPendingValue(-1);
        }
    }
    m_pPC->SetPage(iPage);
}

void cOffgame::OnPointer(const sMenuPointer& rPointer)
{
    // Pointer input outside Init and Close is dropped quietly, whereas OnMenuOrder asserts.
    if (!m_bInit || m_pPC == nullptr)
    {
        return;
    }
    sMenuState& rState = m_pPC->GetMenuState();
    const int32_t iPage = rState.m_iPage;
    if (cMenu* pPage = m_pPC->GetPage(iPage))
    {
        pPage->OnPointer(&rPointer, &rState);
    }
    m_pPC->SetPage(iPage);
}

void cOffgame::OnInputEvent(const sInputEvent& rEvent)
{
    if (!m_bInit || m_pPC == nullptr)
    {
        return;
    }
    sMenuState& rState = m_pPC->GetMenuState();
    const int32_t iPage = rState.m_iPage;
    if (cMenu* pPage = m_pPC->GetPage(iPage))
    {
        pPage->OnChar(&rEvent, &rState);
    }
    m_pPC->SetPage(iPage);
}

void cOffgame::HighlightButton(int32_t iValue)
{
    LC_ASSERT(m_bInit);
    if (m_pConsole != nullptr)
    {
        const int32_t iPage = m_pConsole->GetMenuState().m_iPage;
        if (cMenu* pPage = m_pConsole->GetCurrentPage())
        {
            pPage->HighlightButtonByValue(iValue);
        }
        m_pConsole->SetPage(iPage);
    }
    if (m_pPC == nullptr)
    {
        return;
    }
    sMenuState& rState = m_pPC->GetMenuState();
    if (cMenu* pPage = m_pPC->GetCurrentPage())
    {
        // The button count doubles as "not found": with 5 buttons, valid results are 0 to 4 and 5
        // means no button has the value.
        if (pPage->HighlightButtonByValue(iValue) == pPage->GetButtonCount())
        {
            // No button carries the value: it waits as the page's validation value, so that
            // command-line sequences reach paths no button offers.
            pPage->SetPendingValue(iValue);
        }
    }
    m_pPC->SetPage(rState.m_iPage);
}

void cOffgame::OnAnalogStick(const sInputEvent& rEvent)
{
    if (m_bInit && m_pConsole != nullptr)
    {
        m_pConsole->OnAnalogStick(rEvent);
    }
}

// Console and PC switch differently: the console gets the new number in its state and SetPage does
// the change, while the PC page is closed and opened directly here.
void cOffgame::ShowPage(int32_t iPage)
{
    LC_ASSERT(m_bInit);
    if (m_pConsole != nullptr)
    {
        sMenuState& rState = m_pConsole->GetMenuState();
        const int32_t iPrevious = rState.m_iPage;
        m_pConsole->PlayMusic();
        rState.m_iPage = iPage;
        m_pConsole->SetPage(iPrevious);
    }
    if (m_pPC == nullptr)
    {
        return;
    }
    sMenuState& rState = m_pPC->GetMenuState();
    if (cMenu* pPage = m_pPC->GetCurrentPage())
    {
        pPage->Close();
    }
    m_pPC->PlayMusic();
    if (m_pPC->GetPage(iPage) == nullptr)
    {
        // A screen this front end does not have yet: the player lands on the main menu rather
        // than on an empty window.
        LC_TRACE("no front-end page %d, the main menu instead", iPage);
        iPage = 1;
    }
    rState.m_iPage = iPage;
    // Tested after the fallback, so a missing page that became 1 leaves the mode as it was. Page 2
    // forces mode 1, pages 23 and 24 force mode 0, and other pages keep the current mode.
    if (iPage == 2)
    {
        rState.m_iMode = 1;
    }
    else if (iPage == 23 || iPage == 24)
    {
        rState.m_iMode = 0;
    }
    m_pPC->OpenPage();
}

void cOffgame::SetRenderRect(int32_t iBottom, int32_t iTop, int32_t iLeft, int32_t iRight)
{
    // The order is bottom, top, left, right, the same as in the menu state and in the reference
    // below.
    m_aiRect[0] = iBottom;
    m_aiRect[1] = iTop;
    m_aiRect[2] = iLeft;
    m_aiRect[3] = iRight;
    if (m_pPC != nullptr)
    {
        sMenuState& rState = m_pPC->GetMenuState();
        for (uint32_t i = 0; i < 4; ++i)
        {
            rState.m_Rect[i] = m_aiRect[i];
        }
        // The reference layout is 1024 wide and 768 high. A render rectangle of 1536, 0, 0, 2048
        // is therefore twice the reference in both directions.
        const int32_t aiReference[4] = {768, 0, 0, 1024};
        m_pPC->RescaleCurrentPage(aiReference, m_aiRect);
    }
}

void cOffgame::SetCommandLineServer()
{
    // The flag lives in the PC menu state, so it is ignored unless SetKind(1) has already run; the
    // same holds for the level below.
    if (m_pPC != nullptr)
    {
        m_pPC->GetMenuState().m_bCommandLineServer = true;
    }
}

void cOffgame::SetCommandLineLevel(const lcStringAlloc& rLevel)
{
    if (m_pPC != nullptr)
    {
        m_pPC->GetMenuState().m_szCommandLineLevel.Assign(rLevel);
    }
}
