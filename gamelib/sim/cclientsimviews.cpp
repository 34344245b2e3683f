// The local views: which player each view follows and which camera draws it. Every change is a
// small order applied to this machine's world alone.
#include "cclientsim.h"

#include "cclientcameramanager.h"
#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cgamelib.h"
#include "cresident.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "sorder.h"

namespace
{
// Modes 3 to 10 name player entries 0 to 7, so mode 5 asks for player 2. Mode 1 has no constant:
// ViewOfMode gives it no view and does not assert, while a value above 10 asserts.
constexpr int32_t k_VIEW_MODE_OWN = 0;
constexpr int32_t k_VIEW_MODE_FREE_CAMERA = 2;
constexpr int32_t k_VIEW_MODE_FIRST_PLAYER = 3;
constexpr int32_t k_VIEW_MODE_LAST_PLAYER = 10;
constexpr int32_t k_PLAYER_MAX = 13;
constexpr int32_t k_RACESTYLE_SNOOKER = 4;
constexpr int32_t k_CAMERA_TYPE_SCRIPTED = 3;
} // namespace

// Sends the order but leaves m_auViewCameras alone, so a caller must write the view's entry too;
// otherwise GetViewCamera and IsActiveViewCamera answer from an old value. Callers pass camera 0
// to clear a view.
void cClientSim::SetViewCameraOrder(uint32_t uCameraID, uint32_t uView, bool bReplayCamera)
{
    sOrderSetViewCamera sView;
    sView.SetTypeAndSize(sOrderSetViewCamera::k_TYPE, sizeof(sOrderSetViewCamera));
    sView.m_uCameraID = uCameraID;
    sView.m_uView = uView;
    sView.m_uReplayCamera = bReplayCamera ? 1 : 0;
    ApplyLocalOrder(&sView, false);
}

// Asks the manager only while the point of view is on, so callers need no test of their own. The
// view tables keep their values; the caller sets the view's camera and player afterwards.
void cClientSim::SwitchPointOfViewOff()
{
    if (m_pCameraManager->IsPOVActive())
    {
        m_pCameraManager->SetPOVActive(false);
    }
}

// The camera of a player's game-parameter entry (0 for a player outside 0..7).
uint32_t cClientSim::PlayerCamera(int32_t ePlayer) const
{
    return ePlayer >= 0 && ePlayer < static_cast<int32_t>(k_MAX_PLAYERS)
               ? GameParams()->sPlayers[ePlayer].m_uCameraID
               : 0;
}

// The view a local slot asks for through its mode; false when the slot gets none.
bool cClientSim::ViewOfMode(uint32_t uSlot, uint32_t& ruCamera, int32_t& rePlayer) const
{
    // The outputs can be written even when the answer is false, as for an absent player, so
    // callers must test the result before using them.
    const int32_t iMode = m_aiViewModes[uSlot];
    if (iMode == k_VIEW_MODE_OWN)
    {
        rePlayer = m_aeLocalPlayers[uSlot];
        ruCamera = PlayerCamera(rePlayer);
        return rePlayer != k_PLAYER_NONE;
    }
    if (iMode == k_VIEW_MODE_FREE_CAMERA)
    {
        rePlayer = k_PLAYER_NONE;
        ruCamera = m_uWorldCameraID;
        return true;
    }
    if (iMode >= k_VIEW_MODE_FIRST_PLAYER && iMode <= k_VIEW_MODE_LAST_PLAYER)
    {
        rePlayer = iMode - k_VIEW_MODE_FIRST_PLAYER;
        ruCamera = PlayerCamera(rePlayer);
        return GameParams()->sPlayers[rePlayer].m_sPlayerInfo.m_bActive;
    }
    if (iMode > k_VIEW_MODE_LAST_PLAYER)
    {
        LC_ASSERT(false, "unknown view mode");
    }
    return false;
}

// Just stores the mode: it takes effect when SFLB__ActivateLocalCameras next reads it through
// ViewOfMode, which also judges its value. An index past the views is ignored.
void cClientSim::SetViewMode(uint32_t uLocalIndex, int32_t iMode)
{
    if (uLocalIndex < k_MAX_LOCAL_VIEWS)
    {
        m_aiViewModes[uLocalIndex] = iMode;
    }
}

void cClientSim::SetRenderViewCount(uint32_t uCount)
{
    cEngineGraph* pGraph = m_pEngines->GetGraph();
    if (pGraph != nullptr && pGraph->GetRenderViewCount() != uCount)
    {
        pGraph->SetRenderViews(uCount);
    }
}

// Leaves no local view counted but one render view, drawn by the free camera if there is one. The
// count must be back at 0 before SFLB__ActivateLocalCameras runs again, as that method asserts it;
// a count of 0 also makes SwitchView do nothing.
void cClientSim::SFLB__DeActivateLocalCameras()
{
    SwitchPointOfViewOff();
    for (uint32_t uView = 0; uView < k_MAX_LOCAL_VIEWS; ++uView)
    {
        SFLB__SetLocalViewPlayer(uView, k_PLAYER_NONE);
        SetViewCameraOrder(0, uView, false);
        m_auViewCameras[uView] = 0;
    }
    m_uNbLocalViews = 0;
    SetRenderViewCount(1);
    if (m_uWorldCameraID != 0)
    {
        // The loop above cleared view 0 as well, so the free camera can go in only after it.
        SetViewCameraOrder(m_uWorldCameraID, 0, false);
        m_auViewCameras[0] = m_uWorldCameraID;
    }
    if (g_pGameLib != nullptr)
    {
        g_pGameLib->OnGameEnded();
        g_pGameLib->WriteConsole(lcStringAlloc("Game stoped"));
    }
}

// Views are numbered in local-slot order without gaps; a view past the fourth has no entry in
// the view tables and is dropped after the report.
void cClientSim::SFLB__ActivateLocalCameras()
{
    SwitchPointOfViewOff();
    // View 0 may still hold the free camera set by SFLB__DeActivateLocalCameras; clearing it keeps
    // that camera from staying when no slot asks for a view.
    SetViewCameraOrder(0, 0, false);
    m_auViewCameras[0] = 0;
    if (m_uNbLocalViews != 0)
    {
        LC_ASSERT(false, "%d views instead of none", static_cast<int32_t>(m_uNbLocalViews));
    }
    for (uint32_t uSlot = 0; uSlot < k_MAX_LOCAL_PLAYERS; ++uSlot)
    {
        uint32_t uCamera = 0;
        int32_t ePlayer = k_PLAYER_NONE;
        // A slot without a view does not use up a view number. With slots 0 and 2 asking and slot
        // 1 not, slot 0 gets view 0, slot 2 gets view 1 and the count ends at 2.
        if (!ViewOfMode(uSlot, uCamera, ePlayer))
        {
            continue;
        }
        if (m_uNbLocalViews >= k_MAX_LOCAL_VIEWS)
        {
            LC_ASSERT(false, "not enough views for so much local players");
            break;
        }
        LC_ASSERT(uCamera != 0 || m_aiViewModes[uSlot] == k_VIEW_MODE_FREE_CAMERA, "uCam.ID");
        SetViewCameraOrder(uCamera, m_uNbLocalViews, false);
        m_auViewCameras[m_uNbLocalViews] = uCamera;
        SFLB__SetLocalViewPlayer(m_uNbLocalViews, ePlayer);
        ++m_uNbLocalViews;
    }
    cEngineGraph* pGraph = m_pEngines->GetGraph();
    if (pGraph != nullptr)
    {
        // Snooker shows two views side by side; every other game stacks them.
        pGraph->SetSplitHorizontal(GameParams()->m_sRaceParams.m_iRaceStyle != k_RACESTYLE_SNOOKER);
    }
    SetRenderViewCount(m_uNbLocalViews);
    const bool bForceReplay = m_pEngines->GetDataBank()->m_sCoreRules.ForceReplayCamera != 0;
    // This runs after the slots are placed because it replaces the camera of view 0 alone. The
    // player of view 0 stays, so the replay camera still has that car to follow.
    if ((!m_bLiveGame || bForceReplay) && m_uReplayCameraID != 0)
    {
        SetViewCameraOrder(m_uReplayCameraID, 0, true);
        m_auViewCameras[0] = m_uReplayCameraID;
    }
}

// The replay cameras always follow the car of view 0.
void cClientSim::SFLB__SetLocalViewPlayer(uint32_t uView, int32_t ePlayer)
{
    if (uView >= k_MAX_LOCAL_VIEWS)
    {
        LC_TRACE("view %u outside 0..3 refused", uView);
        return;
    }
    LC_ASSERT(ePlayer != k_PLAYER_MAX, "_ePlayer != E_PLAYERS::E_PLAYER_MAX");
    m_aeViewPlayers[uView] = ePlayer;
    const uint32_t uCar = GetPlayerCarID(ePlayer);
    sOrderSetViewCar sCar;
    sCar.SetTypeAndSize(sOrderSetViewCar::k_TYPE, sizeof(sOrderSetViewCar));
    sCar.m_uView = uView;
    sCar.m_uCarID = uCar;
    ApplyLocalOrder(&sCar, false);
    // Views 1 to 3 do not touch the follow orders. When view 0 has no car, the last one stays
    // followed and m_uFollowedCarID keeps its id for the later removal.
    if (uView != 0 || uCar == 0)
    {
        return;
    }
    sOrderFollowCar sFollow;
    sFollow.SetTypeAndSize(sOrderFollowCar::k_TYPE, sizeof(sOrderFollowCar));
    // The old car is taken off before the new one is added. Going from car 12 to car 15 sends 12
    // with m_uAdd 0, then 15 with m_uAdd 1; the saved id is what makes the first possible.
    if (m_uFollowedCarID != 0)
    {
        sFollow.SetResidentID(m_uFollowedCarID);
        sFollow.m_uAdd = 0;
        ApplyLocalOrder(&sFollow, false);
    }
    m_uFollowedCarID = uCar;
    sFollow.SetResidentID(uCar);
    sFollow.m_uAdd = 1;
    ApplyLocalOrder(&sFollow, false);
}

// View 0 cycles through the present players, then the free camera; the point-of-view key asks
// the camera manager for its cameras instead.
void cClientSim::SwitchView(bool bPointOfView)
{
    if (m_uNbLocalViews == 0)
    {
        return;
    }
    if (bPointOfView && !m_pCameraManager->IsPOVActive())
    {
        if (m_pCameraManager->SetPOVActive(true))
        {
            // View 0 gives up its player here, so leaving point of view starts the cycle again at
            // the first present player.
            SFLB__SetLocalViewPlayer(0, k_PLAYER_NONE);
        }
        return;
    }
    SwitchPointOfViewOff();
    // With players 0 and 2 present, repeated calls go from the free camera to 0, then 2, then past
    // the table's end and back to the free camera.
    int32_t ePlayer = m_aeViewPlayers[0] == k_PLAYER_NONE ? 0 : m_aeViewPlayers[0] + 1;
    while (ePlayer < static_cast<int32_t>(k_MAX_PLAYERS) &&
           !GameParams()->sPlayers[ePlayer].m_sPlayerInfo.m_bActive)
    {
        ++ePlayer;
    }
    if (ePlayer >= static_cast<int32_t>(k_MAX_PLAYERS))
    {
        ePlayer = k_PLAYER_NONE;
    }
    const uint32_t uCamera = ePlayer == k_PLAYER_NONE ? m_uWorldCameraID : PlayerCamera(ePlayer);
    LC_ASSERT(uCamera != 0 || ePlayer == k_PLAYER_NONE, "uCam.ID");
    SetViewCameraOrder(uCamera, 0, false);
    m_auViewCameras[0] = uCamera;
    SFLB__SetLocalViewPlayer(0, ePlayer);
}

// A scripted camera of the level takes over every view of the player it concerns.
void cClientSim::SFLB__ManageScriptedCamera(const sOrder* pOrder)
{
    const sOrderScriptedCamera* pScripted = OrderAs<sOrderScriptedCamera>(pOrder);
    if (pScripted == nullptr || !m_bLiveGame)
    {
        return;
    }
    const uint32_t uCar = pOrder->GetResidentID();
    // The car's follow target: the engine object the cameras aim at.
    const cResident* pCar = uCar != 0 ? m_pWorldAccess->GetResident(uCar) : nullptr;
    const uint32_t uFollowTarget = pCar != nullptr ? pCar->GetMainObjectID() : 0;
    if (pScripted->m_iPlayer == k_PLAYER_NONE)
    {
        return;
    }
    if (pScripted->m_iPlayer < 0 || pScripted->m_iPlayer >= static_cast<int32_t>(k_MAX_PLAYERS))
    {
        LC_TRACE("order 83 refused: player %d outside 0..7", pScripted->m_iPlayer);
        return;
    }
    const bool bOn = pScripted->m_uOn != 0;
    for (uint32_t uView = 0; uView < k_MAX_LOCAL_VIEWS; ++uView)
    {
        if (m_aeViewPlayers[uView] != pScripted->m_iPlayer)
        {
            continue;
        }
        // This mode changes the car's camera type and leaves the view's camera as it is, so
        // m_auViewCameras needs no update.
        if (pScripted->m_iMode == k_CAMERA_TYPE_SCRIPTED)
        {
            sOrderCarCameraType sType;
            sType.SetTypeAndSize(sOrderCarCameraType::k_TYPE, sizeof(sOrderCarCameraType));
            sType.SetResidentID(uCar);
            sType.m_iCameraType = bOn ? 1 : 0;
            sType.m_iAction = bOn ? 1 : 2;
            ApplyLocalOrder(&sType, false);
            continue;
        }
        // Switching off returns the view to the camera in the player's game-parameter entry, not
        // to whatever it showed before.
        const uint32_t uCamera = bOn ? pScripted->m_uCameraID : PlayerCamera(pScripted->m_iPlayer);
        sOrderCameraViewOverride sOverride;
        sOverride.SetTypeAndSize(sOrderCameraViewOverride::k_TYPE, sizeof(sOrderCameraViewOverride));
        sOverride.SetResidentID(uCamera);
        sOverride.m_uFollowTarget = uFollowTarget;
        sOverride.m_uCarID = uCar;
        sOverride.m_uOn = bOn ? 1 : 0;
        sOverride.m_uView = uView;
        ApplyLocalOrder(&sOverride, false);
        SetViewCameraOrder(uCamera, uView, false);
        m_auViewCameras[uView] = uCamera;
    }
}

// cOrderInbox counts on k_PLAYER_NONE for a car that no entry holds: that is how it refuses
// validation orders.
int32_t cClientSim::GetPlayerFromCar(uint32_t uCarID) const
{
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        if (m_asPlayersData[u].m_uCarID == uCarID)
        {
            return static_cast<int32_t>(u);
        }
    }
    return k_PLAYER_NONE;
}

// A view without a camera does not count, even if its player matches. k_PLAYER_NONE may be asked
// for too: it finds a view that has a camera but no player.
bool cClientSim::IsActiveViewCamera(int32_t ePlayer) const
{
    for (uint32_t uView = 0; uView < k_MAX_LOCAL_VIEWS; ++uView)
    {
        if (m_auViewCameras[uView] != 0 && m_aeViewPlayers[uView] == ePlayer)
        {
            return true;
        }
    }
    return false;
}

uint32_t cClientSim::GetViewCamera(uint32_t uView) const
{
    return uView < k_MAX_LOCAL_VIEWS ? m_auViewCameras[uView] : 0;
}

int32_t cClientSim::GetViewPlayer(uint32_t uView) const
{
    return uView < k_MAX_LOCAL_VIEWS ? m_aeViewPlayers[uView] : k_PLAYER_NONE;
}
