/*
 * Turns world and game requests into orders that create, place, attach and destroy a world's
 * cameras. World creation takes ids from the id manager of the server's client simulation, keeps
 * them here and copies the player ones into the game parameters; later requests address the
 * cameras by these stored ids. An id of 0 means no camera, and attaching and destroying skip such
 * slots. Init must come before any request, because it supplies the server and engine pointers the
 * handlers work through.
 */
#include "ccameramanager.h"

#include <cstring>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cplayermanager.h"
#include "cserversim.h"
#include "lcglobals.h"
#include "lgmatrix.h"
#include "sdatabankrecords.h"
#include "sorder.h"
#include "srequestbase.h"

namespace
{
constexpr int32_t k_KIND_MAIN = 0;
constexpr int32_t k_KIND_PLAYER = 1;
constexpr int32_t k_SEND_EVERYWHERE = 0;
} // namespace

cCameraManager::~cCameraManager()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

void cCameraManager::Init(cServerSim* pServerSim, cEngines* pEngines)
{
    if (m_bInit)
    {
        Close();
    }
    m_pServerSim = pServerSim;
    m_pEngines = pEngines;
    // Init only forgets the ids. They go back to the id manager in DestroyCameras alone, so the
    // unload request has to be handled before a new Init.
    m_uMainCameraID = 0;
    for (uint32_t& rID : m_auPlayerCameraIDs)
    {
        rID = 0;
    }
    m_bInit = true;
}

void cCameraManager::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
}

uint32_t cCameraManager::GetPlayerCameraID(uint32_t uPlayer) const
{
    return uPlayer < k_PLAYER_COUNT ? m_auPlayerCameraIDs[uPlayer] : 0;
}

void cCameraManager::ProcessRequest(const sRequestBase* pRequest)
{
    switch (pRequest->m_eRequestType)
    {
    case E_REQUESTTYPE_CREATEWORLD:
        CreateCameras();
        break;
    case E_REQUESTTYPE_UNLOADMAP:
        DestroyCameras();
        break;
    case E_REQUESTTYPE_STARTGAME:
        if (const sRequestStartGame* pStart = RequestAs<sRequestStartGame>(pRequest))
        {
            AttachCars(pStart->m_uStart != 0);
        }
        break;
    default:
        LC_ERROR("unmanaged request by camera manager");
        break;
    }
}

void cCameraManager::SendCameraCreate(uint32_t uID, int32_t iKind)
{
    sOrderCameraManagerCreate* pOrder = NewOrderOf<sOrderCameraManagerCreate>();
    if (pOrder == nullptr)
    {
        return;
    }
    pOrder->m_uID = uID;
    pOrder->m_iCameraKind = iKind;
    // Main and player cameras get the same world settings; only id and kind differ. The copy
    // length is the size of the order's array, so that array must not grow larger than
    // lgCameraSettings.
    const lgCameraSettings& rSettings = m_pEngines->GetDataBank()->m_sWorldSettings.m_sCameraSettings;
    std::memcpy(pOrder->m_aCameraSettings, &rSettings, sizeof(pOrder->m_aCameraSettings));
    m_pServerSim->SendOrder(pOrder, k_SEND_EVERYWHERE);
}

// The main camera first, then the player cameras, whose ids every client learns from the game
// parameters before their creation orders arrive; view 0 shows the main camera.
void cCameraManager::CreateCameras()
{
    LC_TRACE("WORLD_CREATE");
    lcIdManager& rIds = m_pServerSim->GetClientSim()->GetIdManager();
    m_uMainCameraID = rIds.GetID();
    SendCameraCreate(m_uMainCameraID, k_KIND_MAIN);
    sGameParams& rParams = m_pEngines->GetDataBank()->GetLocalGameParams();
    // Two passes over the slots, so that a single SendGameParams carries all eight ids. Merging
    // the loops would send creation orders ahead of the parameters that announce their ids.
    for (uint32_t u = 0; u < k_PLAYER_COUNT; ++u)
    {
        m_auPlayerCameraIDs[u] = rIds.GetID();
        rParams.sPlayers[u].m_uCameraID = m_auPlayerCameraIDs[u];
    }
    m_pServerSim->SendGameParams();
    for (uint32_t u = 0; u < k_PLAYER_COUNT; ++u)
    {
        SendCameraCreate(m_auPlayerCameraIDs[u], k_KIND_PLAYER);
    }
    lgMatrix mStart;
    mStart.Move(200.0f, lgMatrix::k_MOVE_RISE);
    mStart.Move(20.0f, lgMatrix::k_MOVE_TURN_X);
    // Sent after the creation order, since it addresses the main camera by id. The player cameras
    // get no placement here.
    sOrderSetMatrix* pPlace = NewOrderOf<sOrderSetMatrix>(m_uMainCameraID);
    if (pPlace != nullptr)
    {
        PutPackedMatrix(pPlace->m_aMatrix, mStart);
        pPlace->m_aMatrix[64] = 1;
        pPlace->m_uReset = 1;
        m_pServerSim->SendOrder(pPlace, k_SEND_EVERYWHERE);
    }
    sOrderSetViewCamera* pView = NewOrderOf<sOrderSetViewCamera>();
    if (pView != nullptr)
    {
        pView->m_uCameraID = m_uMainCameraID;
        pView->m_uView = 0;
        m_pServerSim->SendOrder(pView, k_SEND_EVERYWHERE);
    }
}

void cCameraManager::DestroyCameras()
{
    LC_TRACE("WORLD_DESTROY");
    lcIdManager& rIds = m_pServerSim->GetClientSim()->GetIdManager();
    // Takes the id by reference so that the member itself ends as 0. The id is copied into the
    // order and released before it is cleared; it is released even when no order could be made.
    auto Destroy = [this, &rIds](uint32_t& ruID)
    {
        sOrderDestroy* pOrder = NewOrderOf<sOrderDestroy>();
        if (pOrder != nullptr)
        {
            pOrder->m_uResidentID = ruID;
            m_pServerSim->SendOrder(pOrder, k_SEND_EVERYWHERE);
        }
        rIds.ReleaseID(ruID);
        ruID = 0;
    };
    if (m_uMainCameraID != 0)
    {
        Destroy(m_uMainCameraID);
    }
    for (uint32_t u = 0; u < k_PLAYER_COUNT; ++u)
    {
        if (m_auPlayerCameraIDs[u] == 0)
        {
            LC_TRACE("WORLD_DESTROY : player %d has no camera", static_cast<int32_t>(u));
            continue;
        }
        Destroy(m_auPlayerCameraIDs[u]);
    }
}

void cCameraManager::SendAttach(uint32_t uCameraID, uint32_t uCarID, bool bAttach)
{
    // The order is addressed to the camera and carries the car as data.
    sOrderCameraAttach* pOrder = NewOrderOf<sOrderCameraAttach>(uCameraID);
    if (pOrder != nullptr)
    {
        pOrder->m_uCarID = uCarID;
        pOrder->m_uAttach = bAttach ? 1 : 0;
        m_pServerSim->SendOrder(pOrder, k_SEND_EVERYWHERE);
    }
}

// Start: every waiting player's camera follows his car. Stop: the cameras of players who left
// the game (joined or disconnected) let go, unless the player manager already detached them
// when it destroyed their cars (their car id is then 0): a camera is detached once.
void cCameraManager::AttachCars(bool bStart)
{
    cPlayerManager* pPlayers = m_pServerSim->GetPlayerManager();
    // On start, a waiting player with camera 12 and car 30 yields an attach of 12 to 30. On stop,
    // camera 12 is detached only if that player is now joined or disconnected and still has a car
    // id; a player still waiting keeps his camera attached.
    for (uint32_t u = 0; u < k_PLAYER_COUNT; ++u)
    {
        const sPlayerData& rPlayer = pPlayers->GetPlayerData(u);
        const uint32_t uCamera = m_auPlayerCameraIDs[u];
        if (bStart && rPlayer.m_iState == E_PLAYER_STATE_WAITING)
        {
            LC_ASSERT(rPlayer.m_uCarID != 0, "CarId.Exist()");
            LC_ASSERT(uCamera != 0,
                      "m_pServerSim->GetGameParams()->sPlayers[i].m_uCameraID.Exist()");
            // Repeats both asserted conditions, so a slot lacking a camera or a car is passed over
            // and the other slots are still served.
            if (uCamera != 0 && rPlayer.m_uCarID != 0)
            {
                SendAttach(uCamera, rPlayer.m_uCarID, true);
            }
        }
        else if (!bStart && uCamera != 0 && rPlayer.m_uCarID != 0 &&
                 (rPlayer.m_iState == E_PLAYER_STATE_JOINED ||
                  rPlayer.m_iState == E_PLAYER_STATE_DISCONNECTED))
        {
            SendAttach(uCamera, 0, false);
        }
    }
}
