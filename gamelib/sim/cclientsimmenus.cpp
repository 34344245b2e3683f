// The client's in-game menus: built with the simulation, opened and closed by the game status,
// drawn every frame they show, fed the menu moves and the pointer; and the continue button's
// way on after the results.
#include "cclientsim.h"

#include "cdatabank.h"
#include "cengines.h"
#include "clooper.h"
#include "cmenuingame.h"
#include "cmenuingamecontinue.h"
#include "cmenureplay.h"
#include "cnet.h"
#include "coffgame.h"
#include "crequestinbox.h"
#include "lcglobals.h"
#include "lckeys.h"
#include "sdatabankrecords.h"
#include "srequestbase.h"

namespace
{
constexpr int32_t k_NO_BATTLE = 4;
// Steps 0 to 3 lead on to another battle, step 4 ends the series. The equal value of k_NO_BATTLE
// belongs to another field, m_iBattleSeries.
constexpr uint32_t k_LAST_BATTLE_STEP = 4;
// Page numbers for cOffgame::ShowPage, used by the continue button.
constexpr int32_t k_PAGE_WORLD_MAP = 2;
constexpr int32_t k_PAGE_WAITING_ROOM = 22;
constexpr int32_t k_PAGE_BATTLES = 23;
constexpr int32_t k_PAGE_HOST_ROOM = 14;
constexpr int32_t k_PAGE_ARCADE = 24;
} // namespace

// The menus act through the globals the front end set; those of another pass (or none) are
// not this simulation's to use.
bool cClientSim::OwnsMenuGlobals() const
{
    // Both pointers must match. The null test refuses a simulation without engines even when the
    // global one is null too.
    return g_sMenuGlobals.m_pClientSim == this && g_sMenuGlobals.m_pEngines == m_pEngines &&
           m_pEngines != nullptr;
}

void cClientSim::CloseMenus()
{
    if (!OwnsMenuGlobals())
    {
        return;
    }
    for (cMenu* pMenu : {static_cast<cMenu*>(m_pMenuIngame), static_cast<cMenu*>(m_pMenuContinue),
                         static_cast<cMenu*>(m_pMenuReplay)})
    {
        if (pMenu != nullptr)
        {
            pMenu->Close();
        }
    }
}

// A menu is closed before it is built again: its widgets are the engines' HUD elements.
void cClientSim::ReopenMenu(cMenu* pMenu, bool bShow)
{
    if (pMenu == nullptr || !OwnsMenuGlobals())
    {
        return;
    }
    pMenu->Close();
    pMenu->Open(nullptr);
    // ApplyGameStatus passes false, so there the menu is opened without its OnShow.
    if (bShow)
    {
        pMenu->OnShow(nullptr);
    }
}

// The continue menu is independent of the other two and is drawn first; the in-game flag takes
// precedence over the network pause flag. MenusOnMove and MenusOnPointer route in the same way, so
// a change here belongs in all three, or input would go to a menu that is not drawn.
void cClientSim::RenderMenus()
{
    if (!OwnsMenuGlobals())
    {
        return;
    }
    if (m_bContinueMenu)
    {
        m_pMenuContinue->Render(nullptr);
    }
    if (m_bIngameMenu)
    {
        if (m_bLiveGame)
        {
            m_pMenuIngame->Render(nullptr);
        }
        else
        {
            m_pMenuReplay->Render(nullptr);
        }
    }
    else if (m_bNetworkPauseMenu)
    {
        // The network pause overlay is the in-game menu object itself under another flag, not a
        // menu of its own.
        m_pMenuIngame->Render(nullptr);
    }
}

void cClientSim::MenusOnMove(int32_t iCommand, int32_t iParameter)
{
    if (!OwnsMenuGlobals())
    {
        return;
    }
    // When the continue flag and one of the others are both set, both menus receive the move.
    if (m_bContinueMenu)
    {
        m_pMenuContinue->OnMove(iCommand, iParameter, nullptr);
    }
    if (m_bIngameMenu)
    {
        (m_bLiveGame ? static_cast<cMenu*>(m_pMenuIngame) : static_cast<cMenu*>(m_pMenuReplay))
            ->OnMove(iCommand, iParameter, nullptr);
    }
    else if (m_bNetworkPauseMenu)
    {
        m_pMenuIngame->OnMove(iCommand, iParameter, nullptr);
    }
}

void cClientSim::MenusOnPointer(const sMenuPointer& rPointer)
{
    if (!OwnsMenuGlobals())
    {
        return;
    }
    if (m_bContinueMenu)
    {
        m_pMenuContinue->OnPointer(&rPointer, nullptr);
    }
    if (m_bIngameMenu)
    {
        (m_bLiveGame ? static_cast<cMenu*>(m_pMenuIngame) : static_cast<cMenu*>(m_pMenuReplay))
            ->OnPointer(&rPointer, nullptr);
    }
    else if (m_bNetworkPauseMenu)
    {
        m_pMenuIngame->OnPointer(&rPointer, nullptr);
    }
}

// The network game's overlay reads raw keys: the game goes on underneath, so the keys bound to
// driving must not reach it as menu commands too.
void cClientSim::NetworkPauseMenuOnKey(const sInputEvent& rEvent)
{
    if (!OwnsMenuGlobals())
    {
        return;
    }
    const int32_t iModifier = rEvent.m_eModifiers;
    // Passes no modifier, or the value 8 alone; 8 together with another, such as 9, is refused.
    if (iModifier != 0 && iModifier != 8)
    {
        return;
    }
    int32_t iMove = 0;
    switch (static_cast<int32_t>(rEvent.m_eKey))
    {
    case E_KEYS::lkESC:
    case E_KEYS::lkPAD_BACK:
    case E_KEYS::lkPAD_START:
    case E_KEYS::lkPAD_B:
        iMove = k_MOVE_BACK;
        break;
    case E_KEYS::lkENTER:
    case E_KEYS::lkPAD_A:
        iMove = k_MOVE_VALIDATE;
        break;
    case E_KEYS::lkUP:
    case E_KEYS::lkPAD_UP:
    case E_KEYS::lkPAD_LEFTANALOGUP:
        iMove = k_MOVE_UP;
        break;
    case E_KEYS::lkDOWN:
    case E_KEYS::lkPAD_DOWN:
    case E_KEYS::lkPAD_LEFTANALOGDOWN:
        iMove = k_MOVE_DOWN;
        break;
    // Keys without a meaning here, left and right among them, return before OnMove, so the menu
    // never gets an empty move.
    default:
        return;
    }
    // m_bNetworkPauseMenu is not tested here; the caller must forward keys only while the overlay
    // is up.
    m_pMenuIngame->OnMove(iMove, 0, nullptr);
}

// Ends the finished race from the results: the pause is lifted, the server is asked to stop the
// game and unload the map, the parameters move on, and the front end opens the page that fits. It
// is for a solo player or the host; the asserts exclude network clients.
void cClientSim::SFLB_ApplyContinueButton()
{
    LC_ASSERT(m_pEngines->nGetNetStatus() != E_NET_STATUS_CLIENT_INTERNET,
              "m_pEngines->nGetNetStatus() != E_NET_STATUS_CLIENT_INTERNET");
    LC_ASSERT(m_pEngines->nGetNetStatus() != E_NET_STATUS_CLIENT_LAN,
              "m_pEngines->nGetNetStatus() != E_NET_STATUS_CLIENT_LAN");
    SetPause(false);
    FlushPendingUnlocks();
    // A reference into the data bank, so the changes below alter the local parameters themselves
    // and not a copy.
    sGameParams& rParams = m_pEngines->GetDataBank()->GetLocalGameParams();
    // Copied before the requests go out, so that the choice of page rests on the value at the
    // press of the button.
    const bool bChampionship = m_bChampionship;
    // Each request is either posted or freed; without an inbox it would otherwise leak.
    const auto ToServer = [this](sRequestBase* pRequest)
    {
        if (m_pRequestInbox != nullptr)
        {
            m_pRequestInbox->PostToServer(pRequest);
        }
        else
        {
            FreeRequest(pRequest);
        }
    };
    ToServer(NewRequest(sRequestStartGame(0, 0)));
    ToServer(NewRequest(sRequestUnloadMap()));
    int32_t iPage = -1;
    // In a series, index 3 still steps on to the next battle, while index 4 falls to the branch
    // below.
    if (rParams.m_iBattleSeries != k_NO_BATTLE && rParams.m_uDefiChallengeIndex < k_LAST_BATTLE_STEP)
    {
        cMenuIngame::StepBattle(m_pEngines, rParams);
        if (m_pLooper != nullptr)
        {
            // Posted after StepBattle, so that the looper gets the parameters of the next battle.
            m_pLooper->PostGameParams(rParams);
        }
        iPage = k_PAGE_WAITING_ROOM;
    }
    else
    {
        // 5 lies past k_LAST_BATTLE_STEP, so the series no longer counts as under way. It is set
        // before the request is built, which thus carries it to the server.
        rParams.m_uDefiChallengeIndex = 5;
        ToServer(NewRequest(sRequestGameParams(rParams)));
        // A finished series comes before the network status: its page is shown to a host as well.
        if (rParams.m_iBattleSeries != k_NO_BATTLE)
        {
            iPage = k_PAGE_BATTLES;
        }
        else if (m_pEngines->nGetNetStatus() != E_NET_STATUS_SERVER)
        {
            iPage = bChampionship ? k_PAGE_WORLD_MAP : k_PAGE_ARCADE;
        }
        else
        {
            iPage = k_PAGE_HOST_ROOM; // the host meets its players again for the next race
        }
    }
    // Sent in both branches, after the unload request and any new parameters.
    ToServer(NewRequest(sRequestGameStatus(m_pEngines->nGetMyWorkstationID(), E_GAMESTATUS_OFFGAME)));
    cOffgame* pOffgame = m_pLooper != nullptr ? m_pLooper->GetOffgame() : nullptr;
    // Without a looper or an initialised front end the requests have still gone out; only the page
    // is not shown.
    if (iPage >= 0 && pOffgame != nullptr && pOffgame->IsInit())
    {
        pOffgame->ShowPage(iPage);
    }
}
