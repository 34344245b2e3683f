/*
 * Keeps the table of players behind the server simulation: who holds each slot, its state, its car
 * and light IDs, its held controls and its start slot. Requests enter through ProcessRequest and
 * leave as orders sent by the server simulation, while the matching entries in the data bank's
 * game parameters are updated alongside. A player is joined into a slot, gets a car when the game
 * starts, and falls back to joined with the car destroyed when it stops. SendCarValues and
 * CheckRespawn work by counting or timing across repeated calls. Init must come before any of
 * this, and Close before destruction.
 */
#include "cplayermanager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cchallengemanager.h"
#include "cclientroadanalyzer.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cgamelib.h"
#include "cresident.h"
#include "cresidentcar.h"
#include "cserversim.h"
#include "cteammanager.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "lcidmanager.h"
#include "lcmemorymanager.h"
#include "lcmaths.h"
#include "lcstring.h"
#include "lgmatrix.h"
#include "screationorders.h"
#include "sdatabankrecords.h"
#include "sdescriptordatas.h"
#include "slevelinfo.h"
#include "sorder.h"
#include "srequestbase.h"

namespace
{
// Marks a slot without a player. The other kinds are the m_iNetStatus values that join requests
// bring, and kind 3 is the one UpdateNoKind3 looks for.
constexpr int32_t k_PLAYER_KIND_NONE = 4;
constexpr int32_t k_CAR_TYPE_ANY = 4; // the race's car type that keeps each player's car
// Counted in visits to a player with a car, not in calls of SendCarValues: two cars advance the
// counter by two per call.
constexpr int32_t k_CAR_VALUE_PERIOD = 300; // counts between two car values
constexpr int32_t k_STEERING = 0, k_THROTTLE = 2, k_BRAKE = 3;
constexpr uint32_t k_CONTROL_THROTTLE = 1, k_CONTROL_BRAKE = 2;
constexpr uint32_t k_CONTROL_LEFT = 7, k_CONTROL_RIGHT = 8;

// A range test, so it depends on the order of the state enumeration: a state inserted between
// WAITING and OUT counts as in game for StopGame, ResetGame and ReloadCars.
bool IsInGame(int32_t iState)
{
    return iState >= E_PLAYER_STATE_WAITING && iState <= E_PLAYER_STATE_OUT;
}

// Degrees about the matrix's own x, then y, then z axis.
void TurnByAngles(lgMatrix& rMatrix, const P3d& rDegrees)
{
    // Turns about different axes do not commute, so changing this order would make the same level
    // angles point the cars elsewhere.
    rMatrix.Move(rDegrees.x, lgMatrix::k_MOVE_TURN_X);
    rMatrix.Move(rDegrees.y, lgMatrix::k_MOVE_TURN_Y);
    rMatrix.Move(rDegrees.z, lgMatrix::k_MOVE_TURN_Z);
}

// A trigger value 0..255 as a control value 0..50, rounded up.
uint8_t ScaleTrigger(int32_t iValue)
{
    // Only the low byte counts: 256 becomes 0 and -1 becomes 255. Adding 254 before the division
    // rounds up, so the lightest touch still registers: 1 gives 304 / 255 = 1, 128 gives 6654 /
    // 255 = 26 and 255 gives 13004 / 255 = 50.
    const int32_t iByte = iValue & 0xFF;
    return static_cast<uint8_t>((iByte * sPlayerData::k_SCALE_PAD + 254) / 255);
}
} // namespace

// The team manager is owned and lives as long as this object; Init only resets it. Slots and kinds
// get their neutral values here so that they can be read before the first Init.
cPlayerManager::cPlayerManager()
{
    m_pTeamManager = LC_NEW(cTeamManager)();
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        m_aiStartSlots[u] = static_cast<int32_t>(u);
        m_aiPlayerKinds[u] = k_PLAYER_KIND_NONE;
    }
}

cPlayerManager::~cPlayerManager()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
    LC_DELETE(m_pTeamManager);
}

// Starts every table afresh for a new world. The four pointers are kept but not owned: neither
// Close nor the destructor deletes them.
void cPlayerManager::Init(cWorldAccess* pWorldAccess, cServerSim* pServerSim,
                          cClientSim* pClientSim, cEngines* pEngines)
{
    // A second Init without a Close drops the previous players and launched bonuses first.
    if (m_bInit)
    {
        Close();
    }
    m_pWorldAccess = pWorldAccess;
    m_pServerSim = pServerSim;
    m_pClientSim = pClientSim;
    m_pEngines = pEngines;
    m_pTeamManager->Reset();
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        m_asPlayersData[u] = sPlayerData();
        m_aiStartSlots[u] = static_cast<int32_t>(u);
        m_aiPlayerKinds[u] = k_PLAYER_KIND_NONE;
        // 0.0 means the respawn timer is not running; CheckRespawn stores the engine time in it
        // when a car is first seen lost.
        m_atRespawnTimers[u] = 0.0;
        // A negative time means no progress mark has been taken yet. HasStalled then takes one
        // instead of comparing with an old place.
        m_atProgressTimes[u] = -1.0;
    }
    m_bNoKind3 = true;
    m_iCarValueCounter = 0;
    m_bInit = true;
}

// Forgets the players without sending orders, and leaves the pointers, team manager and start
// slots as they are; the next Init sets those.
void cPlayerManager::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    for (sPlayerData& rPlayer : m_asPlayersData)
    {
        rPlayer = sPlayerData();
    }
    m_asLaunchedBonuses.RemoveAll(); // the world that held them is gone with the map
}

// An index out of range asserts and then yields entry 0, so the reference can be used whatever the
// index, but a write then lands on player 0. Callers must pass a real player.
sPlayerData& cPlayerManager::GetPlayerData(uint32_t uPlayer)
{
    LC_ASSERT(uPlayer < k_MAX_PLAYERS);
    return m_asPlayersData[uPlayer < k_MAX_PLAYERS ? uPlayer : 0];
}

// Expects an existing car's ID. 0 stands for no car and would match the first player who has none.
uint32_t cPlayerManager::GetPlayerFromCar(uint32_t uCarID) const
{
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        if (m_asPlayersData[u].m_uCarID == uCarID)
        {
            return u;
        }
    }
    return k_NO_PLAYER;
}

// One workstation may hold several players, told apart by their local index; the lowest slot is
// returned. Removed players carry -1, so -1 is no useful argument.
uint32_t cPlayerManager::GetPlayerFromWorkstation(int32_t iWorkstation) const
{
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        if (m_asPlayersData[u].m_iWorkstation == iWorkstation)
        {
            return u;
        }
    }
    return k_NO_PLAYER;
}

// A slot is free only when the state here and the slot use in the game parameters agree.
// SetPlayerState leaves a freed slot at use 0 on a network server but at 2 elsewhere, so there it
// is not handed out again by this search.
uint32_t cPlayerManager::GetFreePlayer() const
{
    const sGameParams& rParams = m_pEngines->GetDataBank()->GetLocalGameParams();
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        if (m_asPlayersData[u].m_iState == E_PLAYER_STATE_FREE &&
            rParams.sPlayers[u].m_iSlotUse == 0)
        {
            return u;
        }
    }
    return k_NO_PLAYER;
}

// Gives the start slot, not the m_eTeam of the player info. GetStartMatrix picks the offset and
// angles of the start place with it.
int32_t cPlayerManager::GetPlayerTeam(uint32_t uPlayer) const
{
    LC_ASSERT(uPlayer < k_MAX_PLAYERS);
    return m_aiStartSlots[uPlayer < k_MAX_PLAYERS ? uPlayer : 0];
}

int32_t cPlayerManager::CountPlayersInState(int32_t iState) const
{
    int32_t iCount = 0;
    for (const sPlayerData& rPlayer : m_asPlayersData)
    {
        iCount += rPlayer.m_iState == iState ? 1 : 0;
    }
    return iCount;
}

// Changes the state here, announces it with an order and brings the game parameters into line.
// Every state but FREE, a disconnected one included, leaves the player active, so such a player
// still counts when start slots are assigned.
void cPlayerManager::SetPlayerState(uint32_t uPlayer, int32_t iState)
{
    sPlayerData& rPlayer = GetPlayerData(uPlayer);
    rPlayer.m_iState = iState;
    sOrderPlayerState* pOrder = NewOrderOf<sOrderPlayerState>();
    if (pOrder != nullptr)
    {
        pOrder->m_iPlayer = static_cast<int32_t>(uPlayer);
        pOrder->m_iState = iState;
        m_pServerSim->SendOrder(pOrder, 0);
    }
    sGameParams& rParams = m_pEngines->GetDataBank()->GetLocalGameParams();
    // The modulo keeps the index inside the array, as GetPlayerData does in its own way for the
    // player data.
    sGamePlayer& rEntry = rParams.sPlayers[uPlayer % k_MAX_PLAYERS];
    if (iState != E_PLAYER_STATE_FREE)
    {
        rEntry.m_sPlayerInfo.m_bActive = true;
    }
    else
    {
        // A player may be freed without being in a team, so membership is tested before the
        // removal.
        if (m_pTeamManager->HasPlayer(uPlayer))
        {
            m_pTeamManager->RemovePlayer(uPlayer);
        }
        rEntry.m_sPlayerInfo.m_bActive = false;
        // Use 0 lets GetFreePlayer offer the slot to the next join; 2 keeps it out of that search.
        rEntry.m_iSlotUse = m_pEngines->nGetNetStatus() == E_NET_STATUS_SERVER ? 0 : 2;
    }
    rParams.m_bChanged = true;
}

// The removal order goes out before the state order that SetPlayerState sends, so receivers learn
// of the removal while the slot is still held.
void cPlayerManager::RemovePlayer(uint32_t uPlayer)
{
    sOrderLocalPlayerRemoved* pOrder = NewOrderOf<sOrderLocalPlayerRemoved>();
    if (pOrder != nullptr)
    {
        pOrder->m_iPlayer = static_cast<int32_t>(uPlayer);
        m_pServerSim->SendOrder(pOrder, 0);
    }
    SetPlayerState(uPlayer, E_PLAYER_STATE_FREE);
    // Without this GetPlayerFromWorkstation would go on finding the departed player.
    GetPlayerData(uPlayer).m_iWorkstation = -1;
    // The kind has to be cleared before UpdateNoKind3 reads the whole table again.
    m_aiPlayerKinds[uPlayer % k_MAX_PLAYERS] = k_PLAYER_KIND_NONE;
    UpdateNoKind3();
}

// Recomputed from all the slots, since a slot that stops being kind 3 says nothing about the
// others. To be called after each change of a kind.
void cPlayerManager::UpdateNoKind3()
{
    m_bNoKind3 = true;
    for (int32_t iKind : m_aiPlayerKinds)
    {
        m_bNoKind3 = m_bNoKind3 && iKind != 3;
    }
}

// Takes the ID by reference and sets it to 0, so a second call for the same resident does nothing.
// The ID is released after the destroy order is sent, and also when no order could be made.
void cPlayerManager::DestroyResident(uint32_t& rID)
{
    if (rID == 0)
    {
        return;
    }
    sOrderDestroy* pOrder = NewOrderOf<sOrderDestroy>();
    if (pOrder != nullptr)
    {
        pOrder->m_uResidentID = rID;
        m_pServerSim->SendOrder(pOrder, 0);
    }
    m_pClientSim->GetIdManager().ReleaseID(rID);
    rID = 0;
}

// The player camera is detached first, so that no view follows a car that is gone.
void cPlayerManager::DestroyPlayerCar(uint32_t uPlayer)
{
    sPlayerData& rPlayer = GetPlayerData(uPlayer);
    const uint32_t uCameraID = m_pEngines->GetDataBank()
                                   ->GetLocalGameParams()
                                   .sPlayers[uPlayer % k_MAX_PLAYERS]
                                   .m_uCameraID;
    // The order is addressed to the player's camera, and car ID 0 in it means no car. A player
    // without a camera needs none.
    sOrderCameraAttach* pDetach =
        uCameraID != 0 ? NewOrderOf<sOrderCameraAttach>(uCameraID) : nullptr;
    if (pDetach != nullptr)
    {
        pDetach->m_uCarID = 0;
        pDetach->m_uAttach = 0;
        m_pServerSim->SendOrder(pDetach, 0);
    }
    // The light is a resident with its own ID, so it needs its own destroy order. On a level
    // without car lights the ID is still 0 and nothing is sent.
    DestroyResident(rPlayer.m_uLightID);
    DestroyResident(rPlayer.m_uCarID);
    // A bonus that was ready belonged to the car just destroyed and must not carry over to the
    // next one.
    rPlayer.m_uBonusReady = 0;
    rPlayer.m_tBonusReady = 0.0;
}

// The single entry for requests, sorted by type. Types not listed are ignored, and the request is
// neither kept nor freed here. Handlers that need the full request convert it with RequestAs and
// do nothing when that gives null.
void cPlayerManager::ProcessRequest(const sRequestBase* pRequest)
{
    switch (pRequest->m_eRequestType)
    {
    case E_REQUESTTYPE_CREATEWORLD:
        ResetStartSlots();
        break;
    case E_REQUESTTYPE_PLAYERINFO:
        Join(pRequest);
        break;
    case E_REQUESTTYPE_REMOVEPLAYER:
        RemovePlayer(pRequest->m_ePlayer);
        break;
    case E_REQUESTTYPE_CHANGETEAM:
        ChangeTeam(pRequest);
        break;
    case E_REQUESTTYPE_STARTGAME:
        StartOrStopGame(pRequest);
        break;
    case E_REQUESTTYPE_WORKSTATIONLOST:
        OnWorkstationLost(pRequest);
        break;
    case E_REQUESTTYPE_GAMERESET:
        ResetGame(pRequest);
        break;
    case E_REQUESTTYPE_CARCONTROL:
        SetControl(pRequest);
        break;
    case E_REQUESTTYPE_CARANALOG:
        SetAnalogControl(pRequest);
        break;
    case E_REQUESTTYPE_40:
        SendToPlayingCars(pRequest);
        break;
    case E_REQUESTTYPE_RELOADCARS:
        ReloadCars();
        break;
    case E_REQUESTTYPE_LAUNCHBONUS:
        LaunchBonus(pRequest);
        break;
    case E_REQUESTTYPE_SELECTBONUS:
        SelectBonus(pRequest);
        break;
    default:
        break;
    }
}

// A new world starts with player u on slot u; StartGame and ResetGame later deal the slots out
// properly.
void cPlayerManager::ResetStartSlots()
{
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        m_aiStartSlots[u] = static_cast<int32_t>(u);
    }
}

// A wanted slot is taken when free, or again by the workstation that holds it (its state back
// to free without an order); a slot another workstation holds is refused. Without a wanted
// slot, the first free one; without any, a network server kicks the workstation.
void cPlayerManager::Join(const sRequestBase* pRequest)
{
    const sRequestPlayerInfo* pInfo = RequestAs<sRequestPlayerInfo>(pRequest);
    if (pInfo == nullptr)
    {
        return;
    }
    uint32_t uSlot = k_NO_PLAYER;
    // Anything outside the range, such as -1, means that no particular slot is wanted.
    if (pInfo->m_iSlot >= 0 && pInfo->m_iSlot < static_cast<int32_t>(k_MAX_PLAYERS))
    {
        uSlot = static_cast<uint32_t>(pInfo->m_iSlot);
        const sPlayerData& rHeld = m_asPlayersData[uSlot];
        if (rHeld.m_iState != E_PLAYER_STATE_FREE && rHeld.m_iWorkstation != pInfo->m_iWorkstation)
        {
            LC_TRACE("join of workstation %d refused: slot %u is held by workstation %d",
                     pInfo->m_iWorkstation, uSlot, rHeld.m_iWorkstation);
            return;
        }
        // Set directly instead of through SetPlayerState, which would announce a free slot and
        // mark the player inactive just before TakeSlot announces the join.
        m_asPlayersData[uSlot].m_iState = E_PLAYER_STATE_FREE;
        // TakeSlot adds the player to a team again, so the old membership has to go first.
        if (m_pTeamManager->HasPlayer(uSlot))
        {
            m_pTeamManager->RemovePlayer(uSlot);
        }
    }
    else
    {
        uSlot = GetFreePlayer();
    }
    if (uSlot == k_NO_PLAYER)
    {
        if (m_pEngines->nGetNetStatus() == E_NET_STATUS_SERVER)
        {
            LC_LOG("Sending kick order to workstation %d", pInfo->m_iWorkstation);
            m_pServerSim->SendKick(pInfo->m_iWorkstation, 2);
        }
        return;
    }
    // The slot is filled before the game parameters are sent, so they already contain the new
    // player. The order that ties the workstation and its local index to the slot follows them.
    TakeSlot(uSlot, *pInfo);
    m_pServerSim->SendGameParams();
    sOrderLocalPlayer* pOrder = NewOrderOf<sOrderLocalPlayer>();
    if (pOrder != nullptr)
    {
        pOrder->m_iWorkstation = pInfo->m_iWorkstation;
        pOrder->m_iLocalIndex = pInfo->m_iLocalPlayer;
        pOrder->m_iPlayer = static_cast<int32_t>(uSlot);
        pOrder->m_uComputerDriver = pInfo->m_bComputerDriver;
        pOrder->m_iValue80 = pInfo->m_sPlayerInfo.m_aiValues[0];
        pOrder->m_iValue84 = pInfo->m_sPlayerInfo.m_aiValues[1];
        pOrder->m_uFlag = pInfo->m_uFlag;
        pOrder->m_iValue92 = pInfo->m_sPlayerInfo.m_iLink;
        m_pServerSim->SendOrder(pOrder, 0);
    }
}

// Expects a slot that is free and in no team. Fills in kind, team, game parameters and state, and
// leaves the announcing of the parameters to Join.
void cPlayerManager::TakeSlot(uint32_t uSlot, const sRequestPlayerInfo& rRequest)
{
    // The local workstation is not registered with the server simulation; only the others are
    // added.
    if (rRequest.m_iWorkstation != m_pServerSim->GetLocalWorkstation())
    {
        m_pServerSim->AddWorkstation(rRequest.m_iWorkstation);
    }
    m_aiPlayerKinds[uSlot] = rRequest.m_iNetStatus;
    UpdateNoKind3();
    const E_PLAYER_TEAMS eTeam = m_pTeamManager->AddPlayer(uSlot);
    sGameParams& rParams = m_pEngines->GetDataBank()->GetLocalGameParams();
    sGamePlayer& rEntry = rParams.sPlayers[uSlot];
    rEntry.m_sPlayerInfo = rRequest.m_sPlayerInfo;
    // The copy above brought the sender's team along. The team manager's choice must overwrite it,
    // or the two would disagree about the sides.
    rEntry.m_sPlayerInfo.m_eTeam = eTeam;
    rEntry.m_iSlotUse = rRequest.m_bComputerDriver != 0 ? 1 : 0;
    const int32_t iCarType = rParams.m_sRaceParams.m_eCarType;
    // When the race fixes a car type, the player keeps the country but gets that country's car of
    // the type, whatever car was asked for.
    if (iCarType != k_CAR_TYPE_ANY)
    {
        rEntry.m_sPlayerInfo.eCar =
            GetCountryCar(rEntry.m_sPlayerInfo.eCountry, E_CAR_TYPES(iCarType));
    }
    // Must follow the copy of the player info, because it sets m_bActive in the same entry and the
    // copy would overwrite that.
    SetPlayerState(uSlot, E_PLAYER_STATE_JOINED);
    m_asPlayersData[uSlot].m_iWorkstation = rRequest.m_iWorkstation;
}

// Moves an active player one way or the other as the team manager decides. The parameters are sent
// only when the team really changed, so a switch that leads nowhere causes no traffic.
void cPlayerManager::ChangeTeam(const sRequestBase* pRequest)
{
    const sRequestChangeTeam* pChange = RequestAs<sRequestChangeTeam>(pRequest);
    if (pChange == nullptr || pChange->m_iPlayer < 0 ||
        pChange->m_iPlayer >= static_cast<int32_t>(k_MAX_PLAYERS))
    {
        return;
    }
    sGameParams& rParams = m_pEngines->GetDataBank()->GetLocalGameParams();
    sPlayerInfo& rInfo = rParams.sPlayers[pChange->m_iPlayer].m_sPlayerInfo;
    if (!rInfo.m_bActive)
    {
        return;
    }
    const E_PLAYER_TEAMS eTeam =
        m_pTeamManager->SwitchTeam(static_cast<uint32_t>(pChange->m_iPlayer), pChange->m_uUp != 0);
    if (eTeam != rInfo.m_eTeam)
    {
        rInfo.m_eTeam = eTeam;
        m_pServerSim->SendGameParams();
    }
}

void cPlayerManager::StartOrStopGame(const sRequestBase* pRequest)
{
    const sRequestStartGame* pStart = RequestAs<sRequestStartGame>(pRequest);
    if (pStart == nullptr)
    {
        return;
    }
    if (pStart->m_uStart != 0)
    {
        StartGame();
    }
    else
    {
        StopGame();
    }
}

// Every joined player gets a car (and a light unless the level has none); the race mode
// follows from the cars made and the teams.
void cPlayerManager::StartGame()
{
    // Challenge parameters come before the start slots because those depend on the race mode and
    // the level in the game parameters. A game launched from the editor keeps the parameters it
    // was given.
    if (m_pClientSim->GetLauncher() != E_LAUNCHER_EDITOR)
    {
        m_pServerSim->GetChallengeManager()->ApplyChallengeParameters();
    }
    AssignStartSlots();
    // The race mode follows only once the cars are made (below): when two joining players share
    // a team this game is a team game, and its sides take their team slots from the first start
    // on (each side in its own half of a pitch), not only from the first reset.
    const sGameParams& rParams = m_pEngines->GetDataBank()->GetLocalGameParams();
    if (rParams.m_sRaceParams.m_eRaceMode != E_RACEMODES::E_RACEMODE_TEAM &&
        JoinedShareATeam(rParams))
    {
        AssignTeamSlots(rParams);
    }
    uint32_t uCarsCreated = 0;
    // CreatePlayerCar moves each player from JOINED to WAITING. That is why JoinedShareATeam has
    // to run before this loop and UpdateRaceMode after it.
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        if (m_asPlayersData[u].m_iState == E_PLAYER_STATE_JOINED)
        {
            CreatePlayerCar(u);
            ++uCarsCreated;
        }
    }
    UpdateRaceMode(uCarsCreated);
}

// Compares each pair of joined players once. With teams 0, 1 and 0 the first and third match,
// giving true; with 0 and 1 alone it is false. Once the cars are made nobody is JOINED any more
// and the answer is false.
bool cPlayerManager::JoinedShareATeam(const sGameParams& rParams) const
{
    for (uint32_t a = 0; a < k_MAX_PLAYERS; ++a)
    {
        for (uint32_t b = a + 1; b < k_MAX_PLAYERS; ++b)
        {
            if (m_asPlayersData[a].m_iState == E_PLAYER_STATE_JOINED &&
                m_asPlayersData[b].m_iState == E_PLAYER_STATE_JOINED &&
                rParams.sPlayers[a].m_sPlayerInfo.m_eTeam == rParams.sPlayers[b].m_sPlayerInfo.m_eTeam)
            {
                return true;
            }
        }
    }
    return false;
}

// Reserves the ID first and sends it inside the order, so the car can be addressed by later orders
// without waiting for an answer. The light is made the same way.
void cPlayerManager::CreatePlayerCar(uint32_t uPlayer)
{
    sPlayerData& rPlayer = m_asPlayersData[uPlayer];
    const sGameParams& rParams = m_pEngines->GetDataBank()->GetLocalGameParams();
    const sPlayerInfo& rInfo = rParams.sPlayers[uPlayer].m_sPlayerInfo;
    rPlayer.m_uCarID = m_pClientSim->GetIdManager().GetID();
    sOrderCarCreate* pCar = NewOrderOf<sOrderCarCreate>();
    if (pCar != nullptr)
    {
        pCar->m_uID = rPlayer.m_uCarID;
        pCar->m_iCar = rInfo.eCar;
        pCar->m_iPlayer = static_cast<int32_t>(uPlayer);
        pCar->m_iTeam = rInfo.m_eTeam;
        pCar->m_uLocalComputerDriver = m_pClientSim->IsLocalComputerDriver(uPlayer) ? 1 : 0;
        m_pServerSim->SendOrder(pCar, 0);
    }
    SetPlayerState(uPlayer, E_PLAYER_STATE_WAITING);
    // The light ID stays 0 here, which DestroyPlayerCar later takes as nothing to destroy.
    if (m_pServerSim->AreCarLightsDisabled())
    {
        return;
    }
    rPlayer.m_uLightID = m_pClientSim->GetIdManager().GetID();
    sOrderLightCreate* pLight = NewOrderOf<sOrderLightCreate>();
    if (pLight != nullptr)
    {
        const int32_t iCar = rInfo.eCar;
        // A car number outside 0 to 12 borrows the light of car 0, so the lookup stays within the
        // table: 13 and -1 both give 0.
        const sCarLight& rCarLight = m_pEngines->GetDataBank()
                                         ->GetCarData(E_CARS(iCar >= 0 && iCar < 13 ? iCar : 0))
                                         .m_sLight;
        lgMatrix mPlacement;
        // Row 2 takes the direction of the light and row 3 its position; the other rows keep what
        // the matrix constructor gave them.
        mPlacement(2, 0) = rCarLight.Direction.x;
        mPlacement(2, 1) = rCarLight.Direction.y;
        mPlacement(2, 2) = rCarLight.Direction.z;
        mPlacement(3, 0) = rCarLight.Position.x;
        mPlacement(3, 1) = rCarLight.Position.y;
        mPlacement(3, 2) = rCarLight.Position.z;
        sLightSettings sSettings;
        sSettings.m_fConeAngle = rCarLight.ConeRadius;
        pLight->Init(rPlayer.m_uLightID, mPlacement, sSettings, rCarLight.Filename);
        m_pServerSim->SendOrder(pLight, 0);
    }
}

// One car makes a time attack, two waiting players of one team a team game, and everything else,
// no car at all included, a free for all. Three cars of teams 0, 1 and 1 give a team game; two
// cars of teams 0 and 1 do not.
void cPlayerManager::UpdateRaceMode(uint32_t uCarsCreated)
{
    const sGameParams& rCurrent = m_pEngines->GetDataBank()->GetLocalGameParams();
    int32_t iMode = E_RACEMODES::E_RACEMODE_FREE_FOR_ALL;
    if (uCarsCreated == 1)
    {
        iMode = E_RACEMODES::E_RACEMODE_TIME_ATTACK;
    }
    else
    {
        for (uint32_t a = 0; a < k_MAX_PLAYERS; ++a)
        {
            for (uint32_t b = a + 1; b < k_MAX_PLAYERS; ++b)
            {
                if (m_asPlayersData[a].m_iState == E_PLAYER_STATE_WAITING &&
                    m_asPlayersData[b].m_iState == E_PLAYER_STATE_WAITING &&
                    rCurrent.sPlayers[a].m_sPlayerInfo.m_eTeam ==
                        rCurrent.sPlayers[b].m_sPlayerInfo.m_eTeam)
                {
                    iMode = E_RACEMODES::E_RACEMODE_TEAM;
                }
            }
        }
    }
    // Nothing is posted when the mode already fits, so restarting the same game causes no
    // parameter change.
    if (rCurrent.m_sRaceParams.m_eRaceMode == iMode)
    {
        return;
    }
    // The shared parameters are left alone here: a full copy with only the mode changed is posted
    // as a request, and the change takes the way of any other parameter request.
    sRequestGameParams sRequest(rCurrent);
    sRequest.m_sGameParams.m_sRaceParams.m_eRaceMode = E_RACEMODES(iMode);
    m_pServerSim->PostToSelf(NewRequest(sRequest));
}

// Players in game go back to JOINED and can be given a car by the next StartGame. The state is
// changed before the car is destroyed.
void cPlayerManager::StopGame()
{
    DestroyLaunchedBonuses();
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        sPlayerData& rPlayer = m_asPlayersData[u];
        if (IsInGame(rPlayer.m_iState))
        {
            LC_ASSERT(rPlayer.m_uCarID != 0, "m_asPlayersData[i].m_uCarID.Exist()");
            SetPlayerState(u, E_PLAYER_STATE_JOINED);
            DestroyPlayerCar(u);
        }
        else if (rPlayer.m_iState == E_PLAYER_STATE_DISCONNECTED)
        {
            // The car goes, but the state stays DISCONNECTED, so StartGame makes no new car for
            // this player.
            DestroyPlayerCar(u);
        }
        else
        {
            LC_ASSERT(rPlayer.m_uCarID == 0, "!m_asPlayersData[i].m_uCarID.Exist()");
        }
    }
}

// Marks every player of the lost workstation, since it may hold several. Their cars are not
// destroyed here; StopGame does that.
void cPlayerManager::OnWorkstationLost(const sRequestBase* pRequest)
{
    const sRequestWorkstationLost* pLost = RequestAs<sRequestWorkstationLost>(pRequest);
    // The null test sits in the loop condition, so a request that could not be converted ends the
    // loop before its first pass.
    for (uint32_t u = 0; pLost != nullptr && u < k_MAX_PLAYERS; ++u)
    {
        if (m_asPlayersData[u].m_iState != E_PLAYER_STATE_FREE &&
            m_asPlayersData[u].m_iWorkstation == static_cast<int32_t>(pLost->m_uWorkstation))
        {
            SetPlayerState(u, E_PLAYER_STATE_DISCONNECTED);
        }
    }
}

void cPlayerManager::ResetGame(const sRequestBase* pRequest)
{
    const sRequestGameReset* pReset = RequestAs<sRequestGameReset>(pRequest);
    if (pReset == nullptr)
    {
        return;
    }
    // Slots are dealt again, and level data read again, before the reset orders go out, so a car
    // placed afterwards stands on its new slot.
    AssignStartSlots();
    DestroyLaunchedBonuses();
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        sPlayerData& rPlayer = m_asPlayersData[u];
        if (!IsInGame(rPlayer.m_iState))
        {
            continue;
        }
        sOrderPlayerReset* pOrder = NewOrderOf<sOrderPlayerReset>(rPlayer.m_uCarID);
        if (pOrder != nullptr)
        {
            pOrder->m_uValue = pReset->m_uValue;
            m_pServerSim->SendOrder(pOrder, 0);
        }
        rPlayer.m_tBonusReady = 0.0;
        rPlayer.m_uBonusReady = 0;
        // Input held before the reset must not drive the car off its start; a control stays
        // released until the next control request sets it.
        std::fill(rPlayer.m_auControls, rPlayer.m_auControls + sPlayerData::k_CONTROL_COUNT, 0);
    }
}

// Control 0 releases every control; the others are held fully or released.
void cPlayerManager::SetControl(const sRequestBase* pRequest)
{
    const sRequestCarControl* pControl = RequestAs<sRequestCarControl>(pRequest);
    if (pControl == nullptr)
    {
        return;
    }
    sPlayerData& rPlayer = GetPlayerData(pRequest->m_ePlayer);
    if (pControl->m_iControl == 0)
    {
        std::fill(rPlayer.m_auControls, rPlayer.m_auControls + sPlayerData::k_CONTROL_COUNT, 0);
        return;
    }
    rPlayer.m_auControls[pControl->m_iControl] =
        pControl->m_uPressed != 0 ? sPlayerData::k_SCALE_PAD : 0;
}

void cPlayerManager::SetAnalogControl(const sRequestBase* pRequest)
{
    const sRequestCarAnalog* pAnalog = RequestAs<sRequestCarAnalog>(pRequest);
    if (pAnalog == nullptr)
    {
        return;
    }
    uint8_t* pControls = GetPlayerData(pRequest->m_ePlayer).m_auControls;
    const int32_t iValue = pAnalog->m_iValue;
    switch (pAnalog->m_iKind)
    {
    case k_STEERING:
        LC_ASSERT(iValue <= sPlayerData::k_SCALE_PAD, "Req->m_iX <= k_SCALE_PAD");
        LC_ASSERT(iValue >= -sPlayerData::k_SCALE_PAD, "Req->m_iX >= -k_SCALE_PAD");
        // One signed value feeds two controls, and both are written each time so that the opposite
        // side is released: -30 gives left 30 and right 0, and 0 releases both.
        pControls[k_CONTROL_RIGHT] = iValue > 0 ? static_cast<uint8_t>(iValue) : 0;
        pControls[k_CONTROL_LEFT] = iValue < 0 ? static_cast<uint8_t>(-iValue) : 0;
        break;
    case k_THROTTLE:
        // Triggers arrive as 0 to 255, unlike steering, which already comes in control units, so
        // only they are scaled.
        pControls[k_CONTROL_THROTTLE] = ScaleTrigger(iValue);
        break;
    case k_BRAKE:
        pControls[k_CONTROL_BRAKE] = ScaleTrigger(iValue);
        break;
    default:
        break;
    }
}

// Reaches only cars in state PLAYING; those waiting or out are left aside, unlike in ReloadCars.
// Both values are passed on unchanged.
void cPlayerManager::SendToPlayingCars(const sRequestBase* pRequest)
{
    const sRequest40* p40 = RequestAs<sRequest40>(pRequest);
    for (uint32_t u = 0; p40 != nullptr && u < k_MAX_PLAYERS; ++u)
    {
        if (m_asPlayersData[u].m_iState != E_PLAYER_STATE_PLAYING)
        {
            continue;
        }
        sOrder85* pOrder = NewOrderOf<sOrder85>(m_asPlayersData[u].m_uCarID);
        if (pOrder != nullptr)
        {
            pOrder->m_uValue1 = p40->m_uValue1;
            pOrder->m_uValue2 = p40->m_uValue2;
            m_pServerSim->SendOrder(pOrder, 0);
        }
    }
}

// Sends one reload order per car to everybody in game, waiting and out included.
void cPlayerManager::ReloadCars()
{
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        if (!IsInGame(m_asPlayersData[u].m_iState))
        {
            continue;
        }
        LC_ASSERT(m_asPlayersData[u].m_uCarID != 0, "m_asPlayersData[i].m_uCarID.Exist()");
        sOrderCarsReload* pOrder = NewOrderOf<sOrderCarsReload>(m_asPlayersData[u].m_uCarID);
        if (pOrder != nullptr)
        {
            m_pServerSim->SendOrder(pOrder, 0);
        }
    }
}

// Sends a tank value now and then instead of on each call. The counter is shared by all players:
// 301 visits to a player with a car only count up, and the next visit sends that car's value and
// starts again from 0.
void cPlayerManager::SendCarValues()
{
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        if (m_asPlayersData[u].m_uCarID == 0)
        {
            continue;
        }
        if (m_iCarValueCounter <= k_CAR_VALUE_PERIOD)
        {
            ++m_iCarValueCounter;
            continue;
        }
        m_iCarValueCounter = 0;
        const cResidentCar* pCar = CarOf(u);
        LC_ASSERT(pCar != nullptr, "pCar");
        sOrderCarValue* pOrder =
            pCar != nullptr ? NewOrderOf<sOrderCarValue>(m_asPlayersData[u].m_uCarID) : nullptr;
        if (pOrder != nullptr)
        {
            pOrder->SetLatestWins(true);
            pOrder->m_fValue = pCar->GetTank();
            m_pServerSim->SendOrder(pOrder, 0);
        }
    }
}

// Decides by race style. Off the road styles the game area check alone counts, with result 2 as
// lost. On a road the car's tracked record is needed, and without one the car is not considered
// lost.
bool cPlayerManager::IsCarLost(uint32_t uPlayer, const cResidentCar& rCar)
{
    const int32_t iStyle = m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_iRaceStyle;
    if (!IsRoadRaceStyle(iStyle))
    {
        return m_pClientSim->CheckCarInGameArea(static_cast<int32_t>(uPlayer)) == 2;
    }
    const cClientRoadAnalyzer* pAnalyzer = m_pClientSim->GetRoadAnalyzer();
    const sTrackedObject* pRecord =
        pAnalyzer != nullptr ? pAnalyzer->FindTracked(rCar.GetResidentID()) : nullptr;
    if (pRecord == nullptr)
    {
        return false;
    }
    // Golf, jump and bowling cars stand still between their shots: only the races have to move.
    const bool bRace = iStyle == E_RACESTYLE_RACE || iStyle == E_RACESTYLE_DOWNHILL ||
                       iStyle == E_RACESTYLE_WEAKESTLINK;
    // Worked out in its own statement so that HasStalled runs even for a car that is off the road;
    // behind the other test of the || it would be skipped and its progress mark would grow stale.
    const bool bStalled = bRace && HasStalled(uPlayer, pRecord->m_sPosition.m_fClampedAdvancement);
    return bStalled || pRecord->m_sPosition.m_iState == cClientRoadAnalyzer::E_ROAD_STATE_OFF_ROAD;
}

// A move either way counts as progress (driving back is the wrong-way notice's business), and so
// does a jump along the road: a respawn or the lap line.
bool cPlayerManager::HasStalled(uint32_t uPlayer, float fAdvancement)
{
    constexpr double k_NO_PROGRESS_DELAY = 4.0; // seconds
    const cClientRoadAnalyzer* pAnalyzer = m_pClientSim->GetRoadAnalyzer();
    const float fRoadWidth = m_pEngines->GetDataBank()->m_sWorldSettings.m_fRoadWidth;
    // The advancement is a share of the whole road, so its change times the total length is a
    // distance that can be compared with the road width.
    const float fMoved = std::fabs(fAdvancement - m_afProgressMarks[uPlayer]) *
                         (pAnalyzer != nullptr ? pAnalyzer->GetTotalLength() : 0.0f);
    const double tNow = m_pEngines->GetEngineTime();
    // Half a road width from the mark counts as progress. On a road 1000 long and 10 wide, going
    // from 0.200 to 0.204 is 4 and keeps the mark, while 0.206 is 6 and sets a new one. Small
    // steps add up because the mark stays put meanwhile. The negated comparison lets a distance
    // that is not a number count as progress too.
    if (m_atProgressTimes[uPlayer] < 0.0 || !(fMoved < 0.5f * fRoadWidth))
    {
        m_afProgressMarks[uPlayer] = fAdvancement;
        m_atProgressTimes[uPlayer] = tNow;
        return false;
    }
    return tNow - m_atProgressTimes[uPlayer] > k_NO_PROGRESS_DELAY;
}

// A car must stay lost for more than 4 seconds without a break before a respawn is requested. The
// delays add up for a car that stands still in a race: over 4 seconds until HasStalled reports it,
// then over 4 more here, so more than 8 in all.
void cPlayerManager::CheckRespawn()
{
    constexpr double k_LOST_DELAY = 4.0; // seconds a car may stay lost before its respawn
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        double& rTimer = m_atRespawnTimers[u];
        // Players not playing, and those the client simulation reports as local PNJ, are never
        // respawned from here. Clearing both times makes them start from nothing when they qualify
        // again.
        if (m_asPlayersData[u].m_iState != E_PLAYER_STATE_PLAYING || m_pClientSim->IsLocalPNJ(u))
        {
            rTimer = 0.0;
            m_atProgressTimes[u] = -1.0;
            continue;
        }
        LC_ASSERT(m_asPlayersData[u].m_uCarID != 0, "pPlayerInfos->m_uCarID.Exist()");
        const cResidentCar* pCar = CarOf(u);
        LC_ASSERT(pCar != nullptr, "pCar");
        if (pCar == nullptr || !IsCarLost(u, *pCar))
        {
            // One check that finds the car in order cancels the wait; the progress mark is kept,
            // since HasStalled looks after it.
            rTimer = 0.0;
            continue;
        }
        const double tNow = m_pEngines->GetEngineTime();
        if (rTimer == 0.0)
        {
            rTimer = tNow;
        }
        else if (tNow - rTimer > k_LOST_DELAY)
        {
            m_atProgressTimes[u] = -1.0; // the car put back starts a new count from its new place
            // The car is not moved here; a request is posted for it. The timer runs on until a
            // check finds the car no longer lost.
            m_pServerSim->PostToSelf(NewRequest(sRequest47(static_cast<uint8_t>(u))));
        }
    }
}

// Puts the car on its start place, or on the placement resident when an ID is given. A respawn has
// its own order; otherwise the matrix is set with the reset flag. A player without a car is left
// alone.
void cPlayerManager::PlacePlayerCar(uint32_t uPlayer, uint32_t uPlacementID, bool bRespawn)
{
    sPlayerData& rPlayer = GetPlayerData(uPlayer);
    LC_ASSERT(rPlayer.m_uCarID != 0, "m_asPlayersData[ePlayer].m_uCarID.Exist()");
    if (rPlayer.m_uCarID == 0)
    {
        return;
    }
    lgMatrix mPlacement;
    GetStartMatrix(uPlayer, uPlacementID, mPlacement);
    mPlacement.SetChanged(true);
    if (bRespawn)
    {
        sOrderRespawn* pOrder = NewOrderOf<sOrderRespawn>(rPlayer.m_uCarID);
        if (pOrder != nullptr)
        {
            PutPackedMatrix(pOrder->m_aPlacement, mPlacement);
            m_pServerSim->SendOrder(pOrder, 0);
        }
        return;
    }
    sOrderSetMatrix* pOrder = NewOrderOf<sOrderSetMatrix>(rPlayer.m_uCarID);
    if (pOrder != nullptr)
    {
        PutPackedMatrix(pOrder->m_aMatrix, mPlacement);
        pOrder->m_uReset = 1;
        m_pServerSim->SendOrder(pOrder, 0);
    }
}

// With a placement resident given by the challenge (a respawn point), that resident's matrix
// moved by the slot's offset in its own frame; without one, the level's default start turned by
// its default angles, moved by the slot's offset and turned by the slot's own angles.
void cPlayerManager::GetStartMatrix(uint32_t uPlayer, uint32_t uPlacementID, lgMatrix& rMatrix)
{
    // Despite its name the call yields the start slot, and the modulo keeps it within the level's
    // arrays.
    const uint32_t uSlot = static_cast<uint32_t>(GetPlayerTeam(uPlayer)) % k_MAX_PLAYERS;
    const P3d& rOffset = m_sLevelInfo.m_avStartPositions[uSlot];
    // ID 0 means that no placement was given. An ID whose resident cannot be found also falls back
    // to the default start.
    const cResident* pPlacement =
        uPlacementID != 0 ? m_pWorldAccess->GetResident(uPlacementID) : nullptr;
    if (pPlacement != nullptr)
    {
        // The slot's own angles are not applied on this path: all cars face the way the resident
        // does and differ only by their offsets.
        rMatrix = pPlacement->GetMatrix();
        rMatrix.Translate(rOffset, lgMatrix::k_TRANSLATE_LOCAL);
        return;
    }
    rMatrix.SetIdentity();
    rMatrix.SetPosition(m_sLevelInfo.m_vDefaultStartPosition);
    // Turning before the offset is applied turns the whole grid with the start: the offset runs
    // along the turned axes, so one level angle can swing all the start places together.
    TurnByAngles(rMatrix, m_sLevelInfo.m_vDefaultStartAngle);
    rMatrix.Translate(rOffset, lgMatrix::k_TRANSLATE_LOCAL);
    // Comes after the offset so that it turns only this car on its place; before it, the angles
    // would also change where the place lies.
    TurnByAngles(rMatrix, m_sLevelInfo.m_avStartAngles[uSlot]);
}

// Reads the level data that GetStartMatrix uses. A named challenge has its own file; the level's
// file is used when the challenge has no name, is E_CHALLENGE_MAX, or the game runs from the
// editor.
void cPlayerManager::LoadLevelRules()
{
    const sGameParams& rParams = m_pEngines->GetDataBank()->GetLocalGameParams();
    const char* pChallenge = GetChallengeName(rParams.m_eChallenge);
    const bool bChallenge = pChallenge != nullptr &&
                            rParams.m_eChallenge != E_CHALLENGES::E_CHALLENGE_MAX &&
                            m_pClientSim->GetLauncher() != E_LAUNCHER_EDITOR;
    lcStringAlloc sPath;
    sPath.Format("Bin/Levels/%s.dam", bChallenge ? pChallenge : rParams.m_sLevelName.GetText());
    cDataBank::LoadLevelInfo(sPath, m_sLevelInfo);
}

// Loads the level data and then deals the slots by the current race mode. StartGame may deal them
// once more when the mode is not yet team but is about to become so.
void cPlayerManager::AssignStartSlots()
{
    LoadLevelRules();
    const sGameParams& rParams = m_pEngines->GetDataBank()->GetLocalGameParams();
    if (rParams.m_sRaceParams.m_eRaceMode == E_RACEMODES::E_RACEMODE_TEAM)
    {
        AssignTeamSlots(rParams);
    }
    else
    {
        AssignFreeSlots(rParams);
    }
}

// The active players take (r + k) mod n from a random r, the others n, n + 1, ...
void cPlayerManager::AssignFreeSlots(const sGameParams& rParams)
{
    int32_t iActive = 0;
    for (const sGamePlayer& rEntry : rParams.sPlayers)
    {
        iActive += rEntry.m_sPlayerInfo.m_bActive ? 1 : 0;
    }
    // With nobody active the remainder would divide by zero, so the first slot is simply 0 and the
    // loop below takes only its inactive branch.
    const int32_t iFirst = iActive > 0 ? lcRand() % iActive : 0;
    int32_t iNextActive = 0;
    int32_t iNextInactive = iActive;
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        if (rParams.sPlayers[u].m_sPlayerInfo.m_bActive)
        {
            // With players 0, 2 and 5 active and a first slot of 2, they get 2, 0 and 1, and the
            // inactive ones get 3, 4 and so on. No slot is given twice, and the order of the
            // active players is kept as a rotation.
            m_aiStartSlots[u] = (iFirst + iNextActive++) % iActive;
        }
        else
        {
            m_aiStartSlots[u] = iNextInactive++;
        }
    }
}

// Team 0 starts on the even slots and team 1 on the odd ones; whoever finds the slots of the
// own side full, and the inactive players, take the free slots that follow each team's players.
void cPlayerManager::AssignTeamSlots(const sGameParams& rParams)
{
    // Both teams are counted before any slot is given, because the free slots begin only behind
    // the last player of each side.
    int32_t aiTeamCount[2] = {0, 0};
    for (const sGamePlayer& rEntry : rParams.sPlayers)
    {
        const int32_t iTeam = rEntry.m_sPlayerInfo.m_eTeam;
        if (!rEntry.m_sPlayerInfo.m_bActive)
        {
            continue;
        }
        LC_ASSERT(iTeam <= 1, "eTeam<=E_PLAYER_TEAMS::E_PLAYER_TEAM_2");
        if (iTeam == 0 || iTeam == 1)
        {
            ++aiTeamCount[iTeam];
        }
    }
    int32_t aiTeamNext[2] = {0, 1};
    // Three players in team 0 and one in team 1 give 6 and 3. Team 0 then sits on 0, 2 and 4 and
    // team 1 on 1; with eight slots, four inactive players follow on 6, 3, 5 and 7.
    int32_t iFreeEven = 2 * aiTeamCount[0];
    int32_t iFreeOdd = 2 * aiTeamCount[1] + 1;
    auto Take = [](int32_t& rFirst, int32_t& rSecond)
    {
        // Uses the first counter until it runs past the last slot, then the second. The counters
        // are references, so each call uses up the slot it returns, and the step of 2 keeps a
        // counter on its even or odd side.
        int32_t& rCounter = rFirst < static_cast<int32_t>(k_MAX_PLAYERS) ? rFirst : rSecond;
        const int32_t iSlot = rCounter;
        rCounter += 2;
        return iSlot;
    };
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        const sPlayerInfo& rInfo = rParams.sPlayers[u].m_sPlayerInfo;
        const int32_t iTeam = rInfo.m_eTeam;
        if (!rInfo.m_bActive)
        {
            m_aiStartSlots[u] = Take(iFreeEven, iFreeOdd);
        }
        else if (iTeam == 0)
        {
            // With eight slots, a team 0 of five against three takes 0, 2, 4 and 6, and its fifth
            // player gets 7, the first odd slot behind team 1 on 1, 3 and 5.
            m_aiStartSlots[u] = Take(aiTeamNext[0], iFreeOdd);
        }
        else
        {
            LC_ASSERT(iTeam < 8, "eTeam<k_MAX_TEAMS");
            m_aiStartSlots[u] = Take(aiTeamNext[1], iFreeEven);
        }
    }
}
