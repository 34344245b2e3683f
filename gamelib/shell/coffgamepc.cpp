/*
 * Owns the PC menu pages and moves between them and the game. Pages share one menu state: a page
 * number written there is a request, which SetPage carries out by closing the old page and opening
 * the new one or leaving. ChooseStartPage picks the first page from the battle series and the
 * network status, and may ask to leave at once, which the next Tick does. Leaving posts the level
 * load to the looper and starts the game.
 */
#include "coffgamepc.h"

#include "cclientsim.h"
#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cenginesound.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenu.h"
#include "cmenuadditionalmap.h"
#include "cmenuarcade.h"
#include "cmenucontrols.h"
#include "cmenucredits.h"
#include "cmenusystem.h"
#include "cmenudefi.h"
#include "cmenumain.h"
#include "cmenuonlineclienterror.h"
#include "cmenuonlineclientip.h"
#include "cmenuonlineselect.h"
#include "cmenuonlineservererror.h"
#include "cmenuoptions.h"
#include "cmenuprofilecreate.h"
#include "cmenuprofilecreateerror.h"
#include "cmenuprofiledelete.h"
#include "cmenuprofileload.h"
#include "cmenustart.h"
#include "cmenusystemexit.h"
#include "cmenuwaitingroom.h"
#include "cmenuworldmap.h"
#include "cnet.h"
#include "cnetactivity.h"
#include "creplaymanager.h"
#include "cserversim.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lgdevice.h"
#include "srequestbase.h"

cOffgamePC::~cOffgamePC()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
    for (cMenu*& rPage : m_apPages)
    {
        LC_DELETE(rPage);
    }
}

void cOffgamePC::Init(cEngines* pEngines, cOffgame* pOffgame, cRequestInbox* pRequestInbox,
                      cServerSim* pServerSim, cClientSim* pClientSim)
{
    if (m_bInit)
    {
        // Releases the sounds and pages of the earlier Init before new ones are made.
        Close();
    }
    m_pEngines = pEngines;
    m_pClientSim = pClientSim;
    m_bLobby = false;
    m_tSounds.Load(pEngines);
    // The globals are set before the pages are built and the first one is opened.
    MenuSetGlobals(pEngines, pOffgame, pRequestInbox, pServerSim, pClientSim);
    for (cMenu*& rPage : m_apPages)
    {
        LC_DELETE(rPage);
    }
    // Kept a second time with its own type, because opening and rescaling treat this page
    // differently from the others.
    m_pStartPage = LC_NEW(cMenuStart)();
    m_apPages[0] = m_pStartPage;
    m_apPages[1] = LC_NEW(cMenuMain)();
    m_apPages[2] = LC_NEW(cMenuWorldMap)();
    m_apPages[3] = LC_NEW(cMenuOnlineSelect)();
    m_apPages[4] = LC_NEW(cMenuCredits)();
    m_apPages[5] = LC_NEW(cMenuOptions)();
    m_apPages[6] = LC_NEW(cMenuOnlineClientIP)();
    m_apPages[7] = LC_NEW(cMenuOnlineServerError)();
    m_apPages[8] = LC_NEW(cMenuOnlineClientError)();
    // Slots 9 to 13, 25 and 26 stay null, so code that looks up a page has to allow for null. The
    // waiting room has two separate objects, here and in slot 22.
    m_apPages[14] = LC_NEW(cMenuWaitingRoom)();
    m_apPages[15] = LC_NEW(cMenuProfileCreate)();
    m_apPages[16] = LC_NEW(cMenuProfileCreateError)();
    m_apPages[17] = LC_NEW(cMenuProfileLoad)();
    m_apPages[18] = LC_NEW(cMenuProfileDelete)();
    m_apPages[19] = LC_NEW(cMenuSystem)();
    m_apPages[20] = LC_NEW(cMenuSystemExit)();
    m_apPages[21] = LC_NEW(cMenuControls)();
    m_apPages[22] = LC_NEW(cMenuWaitingRoom)();
    m_apPages[23] = LC_NEW(cMenuDefi)();
    m_apPages[24] = LC_NEW(cMenuArcade)();
    m_apPages[27] = LC_NEW(cMenuAdditionalMap)();
    // Needs the sounds loaded and the pages in their slots, since it opens a page and starts the
    // music.
    ChooseStartPage();
    m_bInit = true;
}

void cOffgamePC::LoadSounds()
{
    // Unload drops the music as well, and Load does not start it again; a caller that wants it to
    // go on has to call PlayMusic.
    m_tSounds.Unload();
    m_tSounds.Load(m_pEngines);
}

void cOffgamePC::PlayMusic()
{
    m_tSounds.PlayMusic();
}

void cOffgamePC::StopMusic()
{
    m_tSounds.StopMusic();
}

cMenu* cOffgamePC::GetPage(int32_t iPage) const
{
    return iPage >= 0 && iPage < k_PAGE_COUNT ? m_apPages[iPage] : nullptr;
}

void cOffgamePC::ChooseStartPage()
{
    if (cMenu* pPage = GetCurrentPage())
    {
        pPage->Close();
    }
    cDataBank* pBank = m_pEngines != nullptr ? m_pEngines->GetDataBank() : nullptr;
    sGameParams* pParams = pBank != nullptr ? &pBank->GetLocalGameParams() : nullptr;
    // Without game parameters the values 4 and 5 are used, which both lead to the branch for no
    // running series.
    const int32_t iSeries = pParams != nullptr ? pParams->m_iBattleSeries : 4;
    const uint32_t uIndex = pParams != nullptr ? pParams->m_uDefiChallengeIndex : 5;
    const int32_t eStatus = m_pEngines != nullptr ? static_cast<int32_t>(m_pEngines->nGetNetStatus()) : 0;
    // Series 4 means none, and a challenge index of 5 or more means the series is over. Series 2
    // at index 3 goes on; series 2 at index 5 ends up in the main menu when the status is 0,
    // otherwise in the waiting room with the index back at 0.
    if (iSeries == 4 || uIndex >= 5)
    {
        if (eStatus == 0)
        {
            m_sMenuState.Reset();
            m_sMenuState.m_iPage = 1;
            OpenPage();
            PlayMusic();
            m_bLobby = false;
            return;
        }
        if (iSeries != 4 && pParams != nullptr)
        {
            pParams->m_uDefiChallengeIndex = 0;
            if (m_pClientSim != nullptr)
            {
                m_pClientSim->ResetDefiPoints(); // a series that ended starts the next at zero
            }
        }
        m_sMenuState.m_iPage = 22;
        OpenPage();
        PlayMusic();
        m_bLobby = true;
        return;
    }
    if (eStatus == 0 || eStatus == 1)
    {
        // Only the request is stored here, because Init may still be running; Tick sees it and
        // leaves for the game.
        m_sMenuState.m_iPage = k_PAGE_LEAVE;
        return;
    }
    m_sMenuState.m_iPage = 22;
    OpenPage();
    PlayMusic();
    m_bLobby = true;
}

void cOffgamePC::OpenPage()
{
    cMenu* pPage = GetCurrentPage();
    sMenuState& r = m_sMenuState;
    // Copied because the state's rectangle is overwritten below while the page opens.
    const int32_t aiRect[4] = {r.m_Rect[0], r.m_Rect[1], r.m_Rect[2], r.m_Rect[3]};
    const int32_t aiReference[4] = {768, 0, 0, 1024};
    if (pPage != nullptr)
    {
        // Each page lays itself out for the 1024 by 768 reference area and is then rescaled. With
        // a real area of 1920 by 1080 it opens at {768, 0, 0, 1024} and is taken to {1080, 0, 0,
        // 1920}.
        for (uint32_t i = 0; i < 4; ++i)
        {
            r.m_Rect[i] = aiReference[i];
        }
        pPage->Open(&r);
        // The game is loaded before any page opens: the start screen goes straight to its
        // prompt.
        if (pPage == m_pStartPage)
        {
            m_pStartPage->EndLoading();
        }
        RescaleCurrentPage(aiReference, aiRect);
    }
    // Set after Open, so that while it opens the page can still read which page came before it.
    r.m_iPreviousPage = r.m_iPage;
    for (uint32_t i = 0; i < 4; ++i)
    {
        // The real rectangle is put back even when the slot was empty, and the camera below uses
        // it too.
        r.m_Rect[i] = aiRect[i];
    }
    lgDevice* pDevice = m_pEngines != nullptr ? m_pEngines->GetDevice() : nullptr;
    if (pDevice != nullptr)
    {
        const sScreenRect sRect = {aiRect[0], aiRect[1], aiRect[2], aiRect[3]};
        pDevice->SetViewCamera(0, sRect, r.m_Camera);
    }
}

void cOffgamePC::RescaleCurrentPage(const int32_t aiOld[4], const int32_t aiNew[4])
{
    cMenu* pPage = GetCurrentPage();
    if (pPage == nullptr)
    {
        return;
    }
    if (pPage == m_pStartPage)
    {
        m_pStartPage->OnResize(aiOld, aiNew);
    }
    else
    {
        pPage->RefreshScales(aiOld, aiNew);
    }
}

void cOffgamePC::SetPage(int32_t iPreviousPage)
{
    // An order that leaves the page number alone ends here, so the current page is neither closed
    // nor opened again.
    if (iPreviousPage == m_sMenuState.m_iPage)
    {
        return;
    }
    if (cMenu* pPrevious = GetPage(iPreviousPage))
    {
        pPrevious->Close();
    }
    if (m_sMenuState.m_iPage == k_PAGE_LEAVE)
    {
        m_sMenuState.m_iPage = k_PAGE_NONE;
        StopMusic();
        LeaveToGame();
        return;
    }
    OpenPage();
}

void cOffgamePC::Tick()
{
    LC_ASSERT(m_pEngines);
    // Catches the request made by ChooseStartPage, which does not pass through SetPage. Nothing is
    // drawn in the frame that leaves.
    if (m_sMenuState.m_iPage == k_PAGE_LEAVE)
    {
        m_sMenuState.m_iPage = k_PAGE_NONE;
        StopMusic();
        LeaveToGame();
        return;
    }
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

// The level of the data bank's game parameters is loaded through the server, its lightmaps
// and scene prepared, then the game starts.
void cOffgamePC::LeaveToGame()
{
    cMenu::PlaySound(1);
    // Done before the early return below, so that Tick does not try to leave again on the next
    // frame.
    m_sMenuState.m_iPage = k_PAGE_NONE;
    cLooper* pLooper = g_pGameLib != nullptr ? g_pGameLib->GetLooper() : nullptr;
    cDataBank* pBank = m_pEngines != nullptr ? m_pEngines->GetDataBank() : nullptr;
    if (pLooper == nullptr || pBank == nullptr)
    {
        return;
    }
    // The looper was found, so g_pGameLib is known not to be null from here on.
    g_pGameLib->SetNextReplayMode(0);
    lcStringAlloc sPath;
    // A level named "abc" gives "Bin/Levels/abc.dam".
    sPath.AssignText("Bin/Levels/");
    sPath.AppendText(pBank->GetLocalGameParams().m_sLevelName.GetText());
    sPath.AppendText(".dam");
    cReplayManager* pReplay = g_sMenuGlobals.m_pServerSim != nullptr
                                  ? g_sMenuGlobals.m_pServerSim->GetReplayManager()
                                  : nullptr;
    if (pReplay != nullptr)
    {
        pReplay->SetReplayFile("");
    }
    if (pBank->m_sOptions.m_bEnableReplay)
    {
        // With the replay option on, a map still loaded is unloaded before the new load is posted.
        // The replay file has the same name at every start.
        if (g_pGameLib->IsMapLoaded())
        {
            g_pGameLib->UnloadMap();
        }
        if (pReplay != nullptr)
        {
            pReplay->SetReplayFile("save/user/demos/last_replay.dem");
            pReplay->SetMode(1);
        }
    }
    else if (pReplay != nullptr)
    {
        pReplay->SetMode(g_pGameLib->GetNextReplayMode());
    }
    // The load goes in ahead of the two requests that deal with the loaded level.
    pLooper->PostLoadLevel(sPath);
    pLooper->PostRequest(NewRequest(sRequestLevelLoaded()));
    pLooper->PostRequest(NewRequest(sRequestOptimizeScene()));
    StopMusic();
    g_pGameLib->StartGame(m_sMenuState.m_iMode == 1 ? 1 : 0);
    // Keeps a later Close from setting the network status back to solo.
    m_bLobby = true;
}

void cOffgamePC::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    if (cMenu* pPage = GetCurrentPage())
    {
        pPage->Close();
    }
    // Closing from the main menu puts the network back to solo; from the waiting room or after a
    // game was started the status is kept.
    if (!m_bLobby && m_pEngines != nullptr && m_pEngines->GetNet() != nullptr)
    {
        m_pEngines->GetNet()->SetStatus(E_NET_STATUS_SOLO);
    }
    m_tSounds.Unload();
    for (cMenu*& rPage : m_apPages)
    {
        LC_DELETE(rPage);
    }
    // The object was deleted through slot 0, so this second pointer must not outlive it.
    m_pStartPage = nullptr;
}
