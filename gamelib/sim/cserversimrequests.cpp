// The server's request side: the checks every request passes, the dispatcher and its handlers.
#include "cserversim.h"

#include "cclientchallengeloader.h"
#include "cclientgraphloader.h"
#include "cclientgraphmanager.h"
#include "cservergraphmanager.h"

#include <cstring>

#include "ccameramanager.h"
#include "cchallenge.h"
#include "cchallengemanager.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cnet.h"
#include "cplayermanager.h"
#include "creplaymanager.h"
#include "lcglobals.h"
#include "lcidmanager.h"
#include "lcstringfixed.h"
#include "lgdevice.h"
#include "slevelinfo.h"
#include "sorder.h"
#include "srequestbase.h"

namespace
{
// The status range test in CheckFields relies on these values running from NONE to PAUSE without a
// gap. The tests for a running game count MAPLOADED, INGAME and PAUSE as running.
constexpr int32_t k_GAMESTATUS_NONE = 0, k_GAMESTATUS_OFFGAME = 1, k_GAMESTATUS_MAPLOADED = 2;
constexpr int32_t k_GAMESTATUS_INGAME = 3, k_GAMESTATUS_PAUSE = 4;
// StartGame brackets its work with a pair of these: SHOW then DESTROY when a game starts, CREATE
// then HIDE when it stops.
constexpr int32_t k_LOADING_CREATE = 0, k_LOADING_SHOW = 1, k_LOADING_HIDE = 2;
constexpr int32_t k_LOADING_DESTROY = 3;
constexpr int32_t k_KICK_REFUSED_DURING_GAME = 4;
constexpr int32_t k_ANALOG_STEERING = 0; // analog kind whose value is a pad position

// The common start of the tracker requests 37 to 39, checked as its own record type.
sRequestTrackerHead* TrackerHead(sRequestBase* pRequest)
{
    // RequestAs gives a const view. The constness is dropped on return because CheckControlFields
    // writes the sender's workstation into the head.
    const sRequestTrackerHead* pHead = nullptr;
    switch (pRequest->m_eRequestType)
    {
    case sRequestTracker1::k_TYPE:
        pHead = RequestAs<sRequestTracker1>(pRequest);
        break;
    case sRequestTracker4::k_TYPE:
        pHead = RequestAs<sRequestTracker4>(pRequest);
        break;
    case sRequestTracker5::k_TYPE:
        pHead = RequestAs<sRequestTracker5>(pRequest);
        break;
    default:
        // Leaves the result null, which ProcessTrackerRequest tests before it reads the head.
        LC_ERROR("unknown tracker request %d", static_cast<int32_t>(pRequest->m_eRequestType));
        break;
    }
    return const_cast<sRequestTrackerHead*>(pHead);
}

bool IsPlayerIndex(int32_t iPlayer)
{
    // The comparison is signed, so a negative "none" index fails as well as 8.
    return iPlayer >= 0 && iPlayer < static_cast<int32_t>(cServerSim::k_PLAYER_COUNT);
}

bool IsInTable(int32_t iValue, int32_t iCount)
{
    // The upper bound is exclusive. Callers pass MAX + 1 where the end value MAX itself is a legal
    // "none".
    return iValue >= 0 && iValue < iCount;
}

// A country of the table; a car and a team of their tables or their "none" end values, which a
// fresh player information holds until the join gives it its own.
// A bool of a peer's record may hold any byte: reading one that is neither 0 nor 1 as a bool is
// undefined, so the byte is checked first.
bool IsBoolByte(const bool& rValue)
{
    // The byte is copied out rather than the bool read. A byte of 2 gives false here without ever
    // being used as a bool.
    uint8_t uByte = 0;
    std::memcpy(&uByte, &rValue, 1);
    return uByte <= 1;
}

bool IsPlayerInfoInRange(const sPlayerInfo& rInfo)
{
    return IsBoolByte(rInfo.m_bActive) && IsInTable(rInfo.eCountry, E_COUNTRIES::E_COUNTRY_MAX) &&
           IsInTable(rInfo.eCar, E_CARS::E_CAR_MAX + 1) &&
           IsInTable(rInfo.m_eTeam, E_PLAYER_TEAMS::E_PLAYER_TEAM_MAX + 1);
}
} // namespace

// Stop-replay first stops a running replay; then the replay filter, the checks and the
// dispatcher. A request from another workstation that fails a check changes nothing.
void cServerSim::ReceiveRequest(sRequestBase* pRequest, int32_t iWorkstation)
{
    if (pRequest == nullptr)
    {
        return;
    }
    // The checks come before the replay filter because the filter already acts: it would stop a
    // running replay for a stop request that is then refused. Either refusal ends the request's
    // life here.
    if (!AcceptRequest(pRequest, iWorkstation) || !PassesReplayFilter(pRequest))
    {
        FreeRequest(pRequest);
        return;
    }
    // ProcessRequest frees the request only when it returns true, so the false branch frees it.
    // Each path gives it back exactly once.
    if (!ProcessRequest(pRequest))
    {
        FreeRequest(pRequest);
        LC_ERROR("unmanaged request type");
    }
}

void cServerSim::PostToSelf(sRequestBase* pRequest)
{
    // Naming this machine as the sender makes the request count as local in AcceptRequest. This
    // holds without a network activity too, where both sides of the comparison are -1.
    ReceiveRequest(pRequest, GetLocalWorkstation());
}

bool cServerSim::PassesReplayFilter(const sRequestBase* pRequest)
{
    if (pRequest->m_eRequestType == E_REQUESTTYPE_STOPREPLAY)
    {
        // The mode is changed before playback is tested below, so the test sees the state after
        // the stop.
        m_pReplayManager->SetMode(E_REPLAY_NONE);
    }
    // An out-of-range mode is only reported; the request is still filtered and handled.
    if (m_pReplayManager->GetMode() >= E_REPLAY_MAX)
    {
        LC_ERROR("unmanaged replay mode");
    }
    if (!m_pReplayManager->IsPlayingBack())
    {
        return true;
    }
    const sRequestGameStatus* pStatus = pRequest->m_eRequestType == E_REQUESTTYPE_GAMESTATUS
                                            ? RequestAs<sRequestGameStatus>(pRequest)
                                            : nullptr;
    // During playback only a game status of 3 or 4 gets through. A status of 1, or a request of
    // another type such as a car control, is dropped and freed by ReceiveRequest.
    return pStatus != nullptr &&
           (pStatus->m_iStatus == k_GAMESTATUS_INGAME || pStatus->m_iStatus == k_GAMESTATUS_PAUSE);
}

// Every request: its size is its type's, and its players, slots, controls and teams lie
// within their tables. From another workstation also: a type a client sends, and only the
// players that workstation owns.
bool cServerSim::AcceptRequest(sRequestBase* pRequest, int32_t iWorkstation)
{
    // This must come first: the later checks read the record as its own type, and a short record
    // would be read past its end.
    if (!CheckRequestSize(pRequest))
    {
        return false;
    }
    // Local requests skip the ownership and sender tests but still pass the range tests, since the
    // handlers index the same tables for both.
    const bool bRemote = iWorkstation != GetLocalWorkstation();
    const sRequestCatalogueEntry& rEntry = GetRequestCatalogueEntry(pRequest->m_eRequestType);
    if (bRemote && !rEntry.m_bFromNetwork)
    {
        LC_TRACE("request %d from workstation %d refused: not a client's request",
                 static_cast<int32_t>(pRequest->m_eRequestType), iWorkstation);
        return false;
    }
    // OnCarState and Respawn hand m_ePlayer to GetPlayerData without a test of their own, so a
    // type whose handler does this needs the flag in its catalogue entry.
    if (rEntry.m_bNamesPlayer && !IsPlayerOf(pRequest->m_ePlayer, bRemote, iWorkstation))
    {
        return false;
    }
    return CheckFields(pRequest, bRemote, iWorkstation);
}

// A player index 0..7, and from another workstation one of its own players.
bool cServerSim::IsPlayerOf(int32_t iPlayer, bool bRemote, int32_t iWorkstation)
{
    // The index is tested first because the second half uses it to read the player table. Player 8
    // is refused before the lookup; player 3 from workstation 2 passes only if slot 3 belongs to
    // workstation 2.
    if (!IsPlayerIndex(iPlayer) ||
        (bRemote &&
         m_pPlayerManager->GetPlayerData(static_cast<uint32_t>(iPlayer)).m_iWorkstation !=
             iWorkstation))
    {
        LC_TRACE("request for player %d from workstation %d refused: not its player", iPlayer,
                 iWorkstation);
        return false;
    }
    return true;
}

// The fields that name players, slots, controls, teams and workstations, and the values that
// index tables or reach the managers' checks: a refused record is traced once, never a box.
bool cServerSim::CheckFields(sRequestBase* pRequest, bool bRemote, int32_t iWorkstation)
{
    // Cases that only set bValid share the trace at the end. Cases that go through IsPlayerOf
    // return its result directly, because it has traced the refusal already.
    bool bValid = true;
    switch (pRequest->m_eRequestType)
    {
    case E_REQUESTTYPE_PLAYERINFO:
    {
        const sRequestPlayerInfo* pInfo = RequestAs<sRequestPlayerInfo>(pRequest);
        // OnPlayerInfo sends its refusal to the workstation named in the record, so a remote
        // sender may name only itself. The slot may be a real one or E_PLAYER_NONE.
        bValid = (!bRemote || pInfo->m_iWorkstation == iWorkstation) &&
                 (IsPlayerIndex(pInfo->m_iSlot) || pInfo->m_iSlot == E_PLAYERS::E_PLAYER_NONE) &&
                 IsPlayerInfoInRange(pInfo->m_sPlayerInfo);
        break;
    }
    case E_REQUESTTYPE_GAMEPARAMS:
        // The const is cast away because the check may rewrite the parameters in place.
        // SetGameParams later reads them from this same record.
        bValid = CheckGameParams(
            const_cast<sRequestGameParams*>(RequestAs<sRequestGameParams>(pRequest)), bRemote,
            iWorkstation);
        break;
    case E_REQUESTTYPE_SETPLAYERINFO:
    {
        const sRequestSetPlayerInfo* pInfo = RequestAs<sRequestSetPlayerInfo>(pRequest);
        if (!IsPlayerOf(pInfo->m_iPlayer, bRemote, iWorkstation))
        {
            return false;
        }
        bValid = IsPlayerInfoInRange(pInfo->m_sPlayerInfo);
        break;
    }
    case E_REQUESTTYPE_CHANGETEAM:
        return IsPlayerOf(RequestAs<sRequestChangeTeam>(pRequest)->m_iPlayer, bRemote,
                          iWorkstation);
    case E_REQUESTTYPE_COUNTDOWNACK:
        return IsPlayerOf(RequestAs<sRequestCountDownAck>(pRequest)->m_iPlayer, bRemote,
                          iWorkstation);
    case E_REQUESTTYPE_JOIN:
        // OnJoin disconnects the named workstation or sends it the parameters, so another
        // workstation may not name a third one.
        bValid = !bRemote || RequestAs<sRequestJoin>(pRequest)->m_iWorkstation == iWorkstation;
        break;
    case E_REQUESTTYPE_GAMESTATUS:
    {
        const int32_t iStatus = RequestAs<sRequestGameStatus>(pRequest)->m_iStatus;
        // SetGameStatus stores the value as it is, so 0 to 4 pass here and -1 or 5 is refused, for
        // local requests too.
        bValid = iStatus >= k_GAMESTATUS_NONE && iStatus <= k_GAMESTATUS_PAUSE;
        break;
    }
    case E_REQUESTTYPE_REMOVEPLAYER: // a remote player leaves from the front end only
        // The comparison relies on the player states being in ascending order: states up to JOINED
        // may leave by remote request, later ones may not. A local request may remove a player in
        // any state.
        bValid = !bRemote ||
                 m_pPlayerManager->GetPlayerData(pRequest->m_ePlayer).m_iState <=
                     E_PLAYER_STATE_JOINED;
        break;
    default:
        // Types without a case here get their control and tracker checks, or pass if they have
        // none. A false result is traced below.
        bValid = CheckControlFields(pRequest, bRemote, iWorkstation);
        break;
    }
    if (!bValid)
    {
        LC_TRACE("request %d from workstation %d refused: a field out of its range",
                 static_cast<int32_t>(pRequest->m_eRequestType), iWorkstation);
    }
    return bValid;
}

// The car controls and the trackers: a control number of the table, a steering value within
// the pad's scale from another workstation, the tracker's workstation from the transport.
bool cServerSim::CheckControlFields(sRequestBase* pRequest, bool bRemote, int32_t iWorkstation)
{
    switch (pRequest->m_eRequestType)
    {
    case E_REQUESTTYPE_CARCONTROL:
    {
        const int32_t iControl = RequestAs<sRequestCarControl>(pRequest)->m_iControl;
        // Valid numbers run from 0 to k_CONTROL_COUNT - 1, and the test applies to local requests
        // as well.
        return iControl >= 0 && iControl < static_cast<int32_t>(sPlayerData::k_CONTROL_COUNT);
    }
    case E_REQUESTTYPE_CARANALOG:
    {
        const sRequestCarAnalog* pAnalog = RequestAs<sRequestCarAnalog>(pRequest);
        const int32_t iScale = sPlayerData::k_SCALE_PAD;
        // Both ends of the scale are allowed. The limit concerns the steering kind from another
        // workstation only; for other kinds the value has a different meaning and is not compared
        // with the pad scale.
        return !bRemote || pAnalog->m_iKind != k_ANALOG_STEERING ||
               (pAnalog->m_iValue >= -iScale && pAnalog->m_iValue <= iScale);
    }
    case E_REQUESTTYPE_TRACKER1: // the tracker's workstation is the transport's
    case E_REQUESTTYPE_TRACKER4:
    case E_REQUESTTYPE_TRACKER5:
        // A workstation drives only the loose objects the host tracks, never a car or the world.
        TrackerHead(pRequest)->m_iWorkstation = iWorkstation;
        // ProcessTrackerRequest adds a record for each new id it sees, so ids outside the tracked
        // list are stopped here.
        return IsTrackedObject(TrackerHead(pRequest)->m_uResidentID);
    default:
        return true;
    }
}

// Every value that indexes a table; from another workstation, only in the front end, the record
// first shrinks to what that workstation may set: the countries and teams of its own players,
// over the host's current parameters.
bool cServerSim::CheckGameParams(sRequestGameParams* pParams, bool bRemote, int32_t iWorkstation)
{
    if (pParams == nullptr || (bRemote && m_iGameStatus != k_GAMESTATUS_OFFGAME))
    {
        return false;
    }
    // A reference into the request: the confining and normalising below change what SetGameParams
    // will copy.
    sGameParams& rWanted = pParams->m_sGameParams;
    if (bRemote)
    {
        // A copy, so the host's live parameters stay untouched until the whole record has passed
        // and SetGameParams runs.
        sGameParams sConfined = m_pEngines->GetDataBank()->GetLocalGameParams();
        for (uint32_t u = 0; u < k_PLAYER_COUNT; ++u)
        {
            const sPlayerData& rPlayer = m_pPlayerManager->GetPlayerData(u);
            // A free slot is skipped even if its workstation number matches. If workstation 3 owns
            // slot 2 and asks for new teams in slots 2 and 5, only the change in slot 2 survives.
            if (rPlayer.m_iState != E_PLAYER_STATE_FREE && rPlayer.m_iWorkstation == iWorkstation)
            {
                sPlayerInfo& rInfo = sConfined.sPlayers[u].m_sPlayerInfo;
                rInfo.eCountry = rWanted.sPlayers[u].m_sPlayerInfo.eCountry;
                rInfo.m_eTeam = rWanted.sPlayers[u].m_sPlayerInfo.m_eTeam;
            }
        }
        // Race style, challenge, cars and the other players' entries now equal the host's own, so
        // a remote request never leads SetGameParams to change the race style.
        rWanted = sConfined;
    }
    // Flags are taken as their byte says, 0 or not, before anything reads them as bools.
    NormalizeBool(rWanted.m_bChanged);
    // This has to run before the loop below, which reads m_bActive as a bool and passes it to
    // IsBoolByte.
    for (sGamePlayer& rEntry : rWanted.sPlayers)
    {
        NormalizeBool(rEntry.m_sPlayerInfo.m_bActive);
    }
    const sRaceParams& rRace = rWanted.m_sRaceParams;
    // The + 1 admits the end value of each table: a race style equal to E_RACESTYLE_MAX passes,
    // the next number does not.
    bool bValid = IsInTable(rRace.m_iRaceStyle, E_RACESTYLE_MAX + 1) &&
                  IsInTable(rRace.m_eCarType, E_CAR_TYPES::E_CAR_TYPE_MAX + 1) &&
                  IsInTable(rWanted.m_eChallenge, E_CHALLENGES::E_CHALLENGE_MAX + 1);
    for (const sGamePlayer& rEntry : rWanted.sPlayers)
    {
        const sPlayerInfo& rInfo = rEntry.m_sPlayerInfo;
        // Inactive entries are not examined, so their leftover values cannot refuse the record. An
        // active one needs a team from 0 to 7 in addition to the usual table ranges.
        bValid = bValid && (!rInfo.m_bActive ||
                            (IsPlayerIndex(rInfo.m_eTeam) && IsPlayerInfoInRange(rInfo)));
    }
    return bValid;
}

// One case per request type; the handler does the work. Freed here when handled.
bool cServerSim::ProcessRequest(sRequestBase* pRequest)
{
    // The handlers only borrow the request. It is freed once after the switch, so a handler must
    // neither free it nor keep a pointer into it.
    switch (pRequest->m_eRequestType)
    {
    case E_REQUESTTYPE_CREATEWORLD:
        CreateWorld(pRequest);
        break;
    case E_REQUESTTYPE_UNLOADMAP:
        UnloadLevel(pRequest);
        break;
    case E_REQUESTTYPE_LEVELOBJECTFILE:
        LoadChallenge(pRequest);
        break;
    case E_REQUESTTYPE_SAVECHALLENGE:
    case E_REQUESTTYPE_CHALLENGE:
        // Both challenge types are left to the challenge manager; this class keeps no state for
        // them.
        m_pChallengeManager->ProcessRequest(pRequest);
        break;
    case E_REQUESTTYPE_LOADLEVEL:
        LoadLevel(pRequest);
        break;
    case E_REQUESTTYPE_LEVELLOADED:
        SendLoadingStep(sOrderLightmapLoad::k_TYPE);
        break;
    case E_REQUESTTYPE_OPTIMIZESCENE:
        SendLoadingStep(sOrderGraphSceneOptimize::k_TYPE);
        break;
    case E_REQUESTTYPE_WAITINGROOMNAME:
        RelayChatLine(pRequest);
        break;
    // Types accepted with nothing to do at this point; they are listed so that they are freed
    // quietly instead of reported as unknown. The work of STOPREPLAY has been done in
    // PassesReplayFilter.
    case E_REQUESTTYPE_10:
    case E_REQUESTTYPE_16:
    case E_REQUESTTYPE_18:
    case E_REQUESTTYPE_19:
    case E_REQUESTTYPE_21:
    case E_REQUESTTYPE_STOPREPLAY:
    case E_REQUESTTYPE_VOICE:
    case E_REQUESTTYPE_43:
    case E_REQUESTTYPE_44:
        break;
    case E_REQUESTTYPE_PLAYERINFO:
        OnPlayerInfo(pRequest);
        break;
    case E_REQUESTTYPE_REMOVEPLAYER:
    case E_REQUESTTYPE_CARCONTROL:
    case E_REQUESTTYPE_CARANALOG:
    case E_REQUESTTYPE_LAUNCHBONUS:
    case E_REQUESTTYPE_SELECTBONUS:
    case E_REQUESTTYPE_40:
        m_pPlayerManager->ProcessRequest(pRequest);
        break;
    case E_REQUESTTYPE_RESETPLAYERLOST:
        // Sending method 5 reaches the workstations only. The other world orders in this switch
        // use 0, which also delivers here.
        SendWorldOrder(sOrderPlayerLostReset::k_TYPE, 5);
        break;
    case E_REQUESTTYPE_20:
        SendWorldOrder(sOrder56::k_TYPE, 0);
        break;
    case E_REQUESTTYPE_GAMEPARAMS:
        SetGameParams(pRequest);
        break;
    case E_REQUESTTYPE_SETPLAYERINFO:
        SetPlayerInfo(pRequest);
        break;
    case E_REQUESTTYPE_CHANGETEAM:
        ChangeTeam(pRequest);
        break;
    case E_REQUESTTYPE_STARTGAME:
        StartGame(pRequest);
        break;
    case E_REQUESTTYPE_GAMESTATUS:
        SetGameStatus(pRequest);
        break;
    case E_REQUESTTYPE_WORKSTATIONLOST:
        OnWorkstationLost(pRequest);
        break;
    case E_REQUESTTYPE_COUNTDOWNACK:
        AcknowledgeCountDown(pRequest);
        break;
    case E_REQUESTTYPE_JOIN:
        OnJoin(pRequest);
        break;
    case E_REQUESTTYPE_GAMERESET:
        ResetGame(pRequest);
        break;
    case E_REQUESTTYPE_CARSTATE:
        OnCarState(pRequest);
        break;
    case E_REQUESTTYPE_TRACKER1:
    case E_REQUESTTYPE_TRACKER4:
    case E_REQUESTTYPE_TRACKER5:
        ProcessTrackerRequest(pRequest);
        break;
    case E_REQUESTTYPE_RELOADCARS:
        ReloadCars(pRequest);
        break;
    case E_REQUESTTYPE_RESPAWN:
        Respawn(pRequest);
        break;
    default:
        LC_LOG("Unknown request type %d", static_cast<int32_t>(pRequest->m_eRequestType));
        // The request is not freed on this path: false tells the caller that it still owns it.
        return false;
    }
    FreeRequest(pRequest);
    return true;
}

// The host client's ids restart at 1 with the world, which takes the first.
void cServerSim::CreateWorld(const sRequestBase* pRequest)
{
    m_pPlayerManager->ProcessRequest(pRequest);
    lcIdManager& rIds = m_pClientSim->GetIdManager();
    // The reset must precede GetID, or the world would not get id 1. Ids handed out before this
    // point may be given out again afterwards.
    rIds.Reset();
    m_uWorldID = rIds.GetID();
    sOrderWorldCreate* pOrder = NewOrderOf<sOrderWorldCreate>();
    if (pOrder != nullptr)
    {
        pOrder->m_iUniverse = RequestAs<sRequestCreateWorld>(pRequest)->m_iWorld;
        pOrder->m_uWorldID = m_uWorldID;
        pOrder->m_uServerLoading = 0;
        // SendOrder takes the order, so it is neither freed nor touched after this call. The same
        // holds for the other orders sent through it.
        SendOrder(pOrder, 0);
    }
    m_pCameraManager->ProcessRequest(pRequest);
}

// Everything of the map goes: the challenge, the world, and the tracked lists with their ids.
void cServerSim::UnloadLevel(const sRequestBase* pRequest)
{
    // The graph and its device may both be absent, in which case there is no level shape to
    // release.
    if (m_pEngines->GetGraph() != nullptr && m_pEngines->GetGraph()->GetDevice() != nullptr)
    {
        m_pEngines->GetGraph()->GetDevice()->ReleaseLevelShape();
    }
    m_pCameraManager->ProcessRequest(pRequest);
    m_pChallengeManager->ProcessRequest(pRequest);
    // Both lists are emptied before the test for a world, so they are cleared even when no world
    // exists.
    m_asTrackedObjects.RemoveAll();
    m_asTrackers.RemoveAll();
    // Id 0 means that no world exists. A second unload in a row stops here and sends no second
    // destroy order.
    if (m_uWorldID == 0)
    {
        return;
    }
    sOrderDestroy* pOrder = NewOrderOf<sOrderDestroy>();
    if (pOrder != nullptr)
    {
        // The order needs the id, so the id is released and zeroed only after the order has gone
        // out.
        pOrder->m_uResidentID = m_uWorldID;
        SendOrder(pOrder, 0);
    }
    m_pClientSim->GetIdManager().ReleaseID(m_uWorldID);
    m_uWorldID = 0;
    ReleaseRoadGraph();
}

// On the host the level's objects and its road graph go out through this server to every
// workstation of a network game, so that all build one world with the host's ids; the server
// keeps the ids of the graph's node residents for the unload.
void cServerSim::LoadChallenge(const sRequestBase* pRequest)
{
    // True only for a network server. A solo game still binds the road graph loader below, but
    // with networking off.
    const bool bNetworked = m_pEngines->nGetNetStatus() == E_NET_STATUS_SERVER;
    if (!IsNetworkClient() && m_pClientSim->GetGraphManager() != nullptr)
    {
        cClientGraphLoader* pLoader = m_pClientSim->GetGraphManager()->GetLoader();
        // The binding is made before the challenge manager gets the request below, so that a load
        // started from there finds its server. ReleaseRoadGraph undoes it at unload.
        pLoader->BindServer(m_pServerGraphManager, this);
        pLoader->SetNetworked(bNetworked);
    }
    if (!IsNetworkClient() && m_pClientSim->GetChallengeLoader() != nullptr)
    {
        m_pClientSim->GetChallengeLoader()->SetNetworked(bNetworked);
    }
    m_pChallengeManager->ProcessRequest(pRequest);
}

void cServerSim::ReleaseRoadGraph()
{
    // The node ids go back first, then the loader loses its pointers to this server. The next
    // LoadChallenge has to bind them again.
    m_pServerGraphManager->ReleaseNodeIDs();
    if (m_pClientSim->GetGraphManager() != nullptr)
    {
        m_pClientSim->GetGraphManager()->GetLoader()->BindServer(nullptr, nullptr);
    }
}

void cServerSim::LoadLevel(const sRequestBase* pRequest)
{
    sOrderLevelLoad* pOrder = NewOrderOf<sOrderLevelLoad>();
    if (pOrder != nullptr)
    {
        // At most 126 characters of the level path go into the packed name.
        PutPackedString(pOrder->m_aLevelName, 126,
                        RequestAs<sRequestLoadLevel>(pRequest)->m_sLevelPath.GetText());
        SendOrder(pOrder, 0);
    }
}

// The loading screen shows around the lightmaps and the scene optimisation.
void cServerSim::SendLoadingStep(uint32_t uType)
{
    SendLoadingMode(k_LOADING_SHOW);
    // The step's order must stay between the two mode orders, or the screen would not cover the
    // work.
    SendWorldOrder(uType, 0);
    SendLoadingMode(k_LOADING_HIDE);
}

void cServerSim::SendWorldOrder(uint32_t uType, uint32_t uMethod)
{
    // The order is created at its type's minimum size and no field is filled, so this suits orders
    // whose type alone carries the message.
    sOrder* pOrder = NewOrder(uType, GetOrderCatalogueEntry(uType).m_uMinSize);
    if (pOrder != nullptr)
    {
        SendOrder(pOrder, static_cast<int32_t>(uMethod));
    }
}

// A join during a network game is refused with order 65 to that workstation.
void cServerSim::OnPlayerInfo(const sRequestBase* pRequest)
{
    // A map that is loaded but not yet started counts as running, so status 2 refuses a newcomer
    // just as 3 and 4 do.
    const bool bGameRuns =
        m_iGameStatus != k_GAMESTATUS_NONE && m_iGameStatus != k_GAMESTATUS_OFFGAME;
    if (m_pEngines->nGetNetStatus() != E_NET_STATUS_SOLO && bGameRuns)
    {
        const int32_t iWorkstation = RequestAs<sRequestPlayerInfo>(pRequest)->m_iWorkstation;
        SendKick(iWorkstation, k_KICK_REFUSED_DURING_GAME);
        // Returning before the player manager sees the request keeps the refused player out of the
        // table.
        return;
    }
    m_pPlayerManager->ProcessRequest(pRequest);
}

void cServerSim::SetGameParams(const sRequestBase* pRequest)
{
    const sRequestGameParams* pParams = RequestAs<sRequestGameParams>(pRequest);
    sGameParams& rCurrent = m_pEngines->GetDataBank()->GetLocalGameParams();
    // The old race style and the loop counter are read before the whole record is overwritten
    // below. Comparing afterwards would set the new style against itself and never see a change.
    const int32_t iRaceStyle = rCurrent.m_sRaceParams.m_iRaceStyle;
    const int32_t iSimLoop = rCurrent.m_iSimLoop; // the loop counter is this machine's
    rCurrent = pParams->m_sGameParams;
    // Restored before SendGameParams, so the order carries this host's loop counter and not the
    // one in the request.
    rCurrent.m_iSimLoop = iSimLoop;
    SendGameParams();
    if (pParams->m_sGameParams.m_sRaceParams.m_iRaceStyle != iRaceStyle)
    {
        m_pChallengeManager->ChangeRaceStyle(pParams->m_sGameParams.m_sRaceParams.m_iRaceStyle);
    }
}

// A waiting room's chat line goes to every workstation; an empty one is a client's keep-alive.
// The text is narrow, stops at its first terminator and loses its control characters.
void cServerSim::RelayChatLine(const sRequestBase* pRequest)
{
    const sRequestWaitingRoomName* pChat = RequestAs<sRequestWaitingRoomName>(pRequest);
    if (pChat == nullptr)
    {
        return;
    }
    lcStringFixed<126> sText;
    GetPackedString(reinterpret_cast<const uint8_t*>(&pChat->m_sName), 126, sizeof(pChat->m_sName), sText);
    // The loop below works on single bytes, which would cut wide text into pieces.
    if (sText.IsWide())
    {
        LC_TRACE("chat line in wide characters refused");
        return;
    }
    // 126 characters and a terminator. The array starts zeroed and at most 126 entries are
    // written, so the line always ends in a zero.
    char aLine[127] = {};
    uint32_t uLength = 0;
    for (uint32_t i = 0; i < sText.GetLength() && sText.GetText()[i] != 0; ++i)
    {
        // Without the unsigned cast, accented letters could be negative and fail the test below:
        // byte 233 would read as -23. A tab, value 9, is dropped, so "Hi", tab, "all" becomes
        // "Hiall".
        const unsigned char c = static_cast<unsigned char>(sText.GetText()[i]);
        if (c >= 32)
        {
            aLine[uLength++] = static_cast<char>(c);
        }
    }
    // Also catches a line made of control characters alone.
    if (uLength == 0)
    {
        return;
    }
    sOrderChatLine* pOrder = NewOrderOf<sOrderChatLine>();
    if (pOrder != nullptr)
    {
        PutPackedString(pOrder->m_aLine, 126, aLine);
        SendOrder(pOrder, 0);
    }
}

void cServerSim::SetPlayerInfo(const sRequestBase* pRequest)
{
    const sRequestSetPlayerInfo* pInfo = RequestAs<sRequestSetPlayerInfo>(pRequest);
    // Outside the front end the information is ignored without a trace; ProcessRequest still frees
    // the request.
    if (m_iGameStatus != k_GAMESTATUS_OFFGAME)
    {
        return;
    }
    // ProcessRequest is public and runs no checks itself, so the index is tested again before it
    // is used on the parameters.
    if (!IsPlayerIndex(pInfo->m_iPlayer))
    {
        LC_TRACE("player information for player %d refused", pInfo->m_iPlayer);
        return;
    }
    m_pEngines->GetDataBank()->GetLocalGameParams().sPlayers[pInfo->m_iPlayer].m_sPlayerInfo =
        pInfo->m_sPlayerInfo;
    SendGameParams();
}

void cServerSim::ChangeTeam(const sRequestBase* pRequest)
{
    // Teams are fixed once a map is loaded; a later request has no effect.
    if (m_iGameStatus == k_GAMESTATUS_OFFGAME)
    {
        m_pPlayerManager->ProcessRequest(pRequest);
    }
}

// Game start (or stop): loading screen, players and challenge, cars placed, music, countdown.
void cServerSim::StartGame(const sRequestBase* pRequest)
{
    const sRequestStartGame* pStart = RequestAs<sRequestStartGame>(pRequest);
    const bool bStart = pStart->m_uStart != 0;
    SendLoadingMode(bStart ? k_LOADING_SHOW : k_LOADING_CREATE);
    // On a stop the replay manager is told before the managers below change anything. On a start
    // it is told near the end, once the cars are placed and the start order is out.
    if (!bStart)
    {
        m_pReplayManager->OnGameStartStop(false);
    }
    // Both managers handle the request before the loop below, which picks its cars by the player
    // states they leave behind.
    m_pPlayerManager->ProcessRequest(pRequest);
    m_pChallengeManager->ProcessRequest(pRequest);
    for (uint32_t u = 0; u < k_PLAYER_COUNT; ++u)
    {
        const sPlayerData& rPlayer = m_pPlayerManager->GetPlayerData(u);
        if (rPlayer.m_iState == E_PLAYER_STATE_WAITING)
        {
            // The car id is handed to the replay manager before the car is placed, for each player
            // waiting to race.
            m_pReplayManager->AddGhostRecordInfo(rPlayer.m_uCarID);
            PlacePlayerCar(u, false);
        }
    }
    m_pCameraManager->ProcessRequest(pRequest);
    if (bStart)
    {
        UpdateScoring();
    }
    RemoveDisconnectedPlayers(false);
    SendLevelMusic(bStart);
    // A start enters the countdown at the wait for players, -2. A stop sets -1, which marks it
    // idle.
    m_iNextCountDownStep = bStart ? k_COUNTDOWN_STEP_WAITING_FOR_PLAYERS : k_COUNTDOWN_IDLE;
    // Steps acknowledged in an earlier race are wiped, so they cannot count towards the new
    // countdown.
    for (int32_t& rStep : m_aiAckSteps)
    {
        rStep = k_COUNTDOWN_IDLE;
    }
    sOrderGameStart* pOrder = NewOrderOf<sOrderGameStart>();
    if (pOrder != nullptr)
    {
        pOrder->m_uStart = pStart->m_uStart;
        pOrder->m_uChampionship = pStart->m_uValue;
        SendOrder(pOrder, 0);
    }
    if (bStart)
    {
        m_pReplayManager->OnGameStartStop(true);
    }
    SendLoadingMode(bStart ? k_LOADING_DESTROY : k_LOADING_HIDE);
}

void cServerSim::SendLevelMusic(bool bPlay)
{
    const lcStringFixed<126>& rMusic = m_pEngines->GetDataBank()->m_sWorldSettings.m_sMusic;
    // A world without music sends no order, neither to play nor to stop.
    if (rMusic.GetLength() == 0)
    {
        return;
    }
    sOrderLevelMusic* pOrder = NewOrderOf<sOrderLevelMusic>();
    if (pOrder != nullptr)
    {
        pOrder->m_uPlay = bPlay ? 1 : 0;
        PutPackedString(pOrder->m_aMusicName, 126, rMusic.GetText());
        SendOrder(pOrder, 0);
    }
}

void cServerSim::SetGameStatus(const sRequestBase* pRequest)
{
    const sRequestGameStatus* pStatus = RequestAs<sRequestGameStatus>(pRequest);
    // Pausing is a solo matter. In a network game the request is dropped before the status
    // changes, and no workstation hears of it.
    if (pStatus->m_iStatus == k_GAMESTATUS_PAUSE &&
        m_pEngines->nGetNetStatus() != E_NET_STATUS_SOLO)
    {
        return;
    }
    m_iGameStatus = pStatus->m_iStatus;
    sOrderGameStatus* pOrder = NewOrderOf<sOrderGameStatus>();
    if (pOrder != nullptr)
    {
        pOrder->m_iStatus = pStatus->m_iStatus;
        pOrder->m_iWorkstation = pStatus->m_iWorkstation;
        SendOrder(pOrder, 0);
    }
    // Going back to the front end ends a recording. Other replay modes are left as they are.
    if (m_iGameStatus == k_GAMESTATUS_OFFGAME && m_pReplayManager->GetMode() == E_REPLAY_RECORD)
    {
        m_pReplayManager->SwitchMode(E_REPLAY_NONE);
    }
}

void cServerSim::OnWorkstationLost(const sRequestBase* pRequest)
{
    LC_LOG("Workstation Lost");
    // The player manager goes first because the removal below selects players by their
    // DISCONNECTED state.
    m_pPlayerManager->ProcessRequest(pRequest);
    m_pChallengeManager->ProcessRequest(pRequest);
    if (m_iGameStatus == k_GAMESTATUS_OFFGAME || m_iGameStatus == k_GAMESTATUS_MAPLOADED)
    {
        // No countdown can be waiting on cars in these two states, so the players leave without
        // their cars being destroyed here.
        RemoveDisconnectedPlayers(false);
    }
    else if ((m_iGameStatus == k_GAMESTATUS_INGAME || m_iGameStatus == k_GAMESTATUS_PAUSE) &&
             m_iNextCountDownStep != k_COUNTDOWN_IDLE)
    {
        RemoveDisconnectedPlayers(true);
        // The countdown may have been waiting only for the players just removed, so it is examined
        // at once. With the countdown idle during a race, disconnected players keep their slots
        // until a later removal, such as the one in StartGame.
        UpdateCountDown();
    }
    CheckLastPlayers();
}

// Players of a lost workstation leave; with bDestroyCars their car and light go first.
void cServerSim::RemoveDisconnectedPlayers(bool bDestroyCars)
{
    for (uint32_t u = 0; u < k_PLAYER_COUNT; ++u)
    {
        if (m_pPlayerManager->GetPlayerData(u).m_iState != E_PLAYER_STATE_DISCONNECTED)
        {
            continue;
        }
        if (bDestroyCars)
        {
            m_pPlayerManager->DestroyPlayerCar(u);
        }
        m_pPlayerManager->RemovePlayer(u);
    }
}

void cServerSim::AcknowledgeCountDown(const sRequestBase* pRequest)
{
    const sRequestCountDownAck* pAck = RequestAs<sRequestCountDownAck>(pRequest);
    // As in SetPlayerInfo, the index is tested here too, because it writes into the array of
    // steps.
    if (!IsPlayerIndex(pAck->m_iPlayer))
    {
        LC_TRACE("countdown step of player %d refused", pAck->m_iPlayer);
        return;
    }
    // Only the latest step of each player is kept. The update follows at once, so the last missing
    // acknowledgement moves the countdown on without waiting for the next server step.
    m_aiAckSteps[pAck->m_iPlayer] = pAck->m_iStep;
    UpdateCountDown();
}

// Only before a game runs and with a free slot; the parameters go to that workstation alone.
void cServerSim::OnJoin(const sRequestBase* pRequest)
{
    const int32_t iWorkstation = RequestAs<sRequestJoin>(pRequest)->m_iWorkstation;
    cNet* pNet = m_pEngines->GetNet();
    const bool bGameRuns =
        m_iGameStatus != k_GAMESTATUS_NONE && m_iGameStatus != k_GAMESTATUS_OFFGAME;
    // A solo game skips the status test but still needs a free slot.
    if ((m_pEngines->nGetNetStatus() != E_NET_STATUS_SOLO && bGameRuns) ||
        m_pPlayerManager->GetFreePlayer() == cPlayerManager::k_NO_PLAYER)
    {
        pNet->DisconnectClient(iWorkstation);
        return;
    }
    sOrderGameParams* pOrder = NewOrderOf<sOrderGameParams>();
    if (pOrder != nullptr)
    {
        pOrder->m_sGameParams = m_pEngines->GetDataBank()->GetLocalGameParams();
        // This goes straight to the network rather than through SendOrder, so ownership stays here
        // and the order is freed below.
        pNet->SendOrder(pOrder, iWorkstation, true);
        FreeOrder(pOrder);
    }
}

// Every racing player back at its start, waiting for the countdown again.
void cServerSim::ResetGame(const sRequestBase* pRequest)
{
    const sRequestGameReset* pReset = RequestAs<sRequestGameReset>(pRequest);
    // With a value of 0 the replay is reset too, and the music starts over by a stop followed by a
    // play.
    if (pReset->m_uValue == 0)
    {
        m_pReplayManager->OnGameReset();
        SendLevelMusic(false);
        SendLevelMusic(true);
    }
    m_pPlayerManager->ProcessRequest(pRequest);
    m_pChallengeManager->ProcessRequest(pRequest);
    // Scoring is refreshed only when a challenge is present.
    if (m_pChallengeManager->GetChallenge() != nullptr)
    {
        UpdateScoring();
    }
    for (uint32_t u = 0; u < k_PLAYER_COUNT; ++u)
    {
        const int32_t iState = m_pPlayerManager->GetPlayerData(u).m_iState;
        // Relies on the states from WAITING to OUT being consecutive: whoever takes part in the
        // race, even a player already out, returns to the start.
        if (iState >= E_PLAYER_STATE_WAITING && iState <= E_PLAYER_STATE_OUT)
        {
            PlacePlayerCar(u, false);
            m_pPlayerManager->SetPlayerState(u, E_PLAYER_STATE_WAITING);
            // The same step the server takes at the end of this method. Slots that do not race get
            // the idle value, which also clears their old acknowledgement.
            m_aiAckSteps[u] = k_COUNTDOWN_WAITING_FOR_CARS;
        }
        else
        {
            m_aiAckSteps[u] = k_COUNTDOWN_IDLE;
        }
    }
    sOrderGameReset* pOrder = NewOrderOf<sOrderGameReset>();
    if (pOrder != nullptr)
    {
        pOrder->m_uValue = pReset->m_uValue;
        SendOrder(pOrder, 0);
    }
    // The reset resumes at the wait for cars, -3, and skips the wait for players with which
    // StartGame begins.
    m_iNextCountDownStep = k_COUNTDOWN_WAITING_FOR_CARS;
}

// A client's car state is applied on the host once the host's race runs, with the request's loop.
void cServerSim::OnCarState(const sRequestBase* pRequest)
{
    const sRequestCarState* pState = RequestAs<sRequestCarState>(pRequest);
    const uint32_t uCarID = m_pPlayerManager->GetPlayerData(pRequest->m_ePlayer).m_uCarID;
    // Car id 0 means that the player has no car. The host's own countdown step has to be 0, so
    // states arriving before or during the countdown are dropped.
    if (uCarID == 0 || m_pClientSim->GetCountDownStep() != 0)
    {
        return;
    }
    sOrderCarState* pOrder = NewOrderOf<sOrderCarState>(uCarID);
    if (pOrder != nullptr)
    {
        // The destination's size sets the number of bytes copied, so the state array in the
        // request must be at least as large.
        std::memcpy(pOrder->m_aState, pState->m_aState, sizeof(pOrder->m_aState));
        // The client's loop sits above the low four bits, which are left for the mark: loop 100
        // becomes 1600 before the mark is added.
        pOrder->m_uWord1 = (pRequest->m_uLoop << 4) | sOrder::k_MARK_SERVER;
        // Method 4 delivers here only; the state is not passed on to other workstations by this
        // call.
        SendOrder(pOrder, 4);
    }
}

void cServerSim::ReloadCars(const sRequestBase* pRequest)
{
    SendWorldOrder(sOrderCarsReload::k_TYPE, 0);
    // The reload order goes out before the player manager acts on the request.
    m_pPlayerManager->ProcessRequest(pRequest);
}

void cServerSim::Respawn(const sRequestBase* pRequest)
{
    const int32_t iState = m_pPlayerManager->GetPlayerData(pRequest->m_ePlayer).m_iState;
    // Only a player waiting or playing can respawn; a player who is out, for one, is ignored.
    if (iState != E_PLAYER_STATE_WAITING && iState != E_PLAYER_STATE_PLAYING)
    {
        return;
    }
    PlacePlayerCar(pRequest->m_ePlayer, true);
    // The challenge manager hears of the respawn after the car has been placed, and not at all
    // when the respawn is ignored.
    m_pChallengeManager->ProcessRequest(pRequest);
}

// Who drives a tracked object: a newer stamp takes it over; the state is then applied here.
void cServerSim::ProcessTrackerRequest(sRequestBase* pRequest)
{
    cChallenge* pChallenge = m_pChallengeManager->GetChallenge();
    // While the challenge is in this status, tracker requests change nothing. With no challenge
    // loaded they are processed.
    if (pChallenge != nullptr && pChallenge->GetStatus() == E_CHALLENGE_STATUS_READY)
    {
        return;
    }
    const sRequestTrackerHead* pTracker = TrackerHead(pRequest);
    if (pTracker == nullptr)
    {
        return;
    }
    const uint32_t uLoop = GetLoop();
    sTracker* pRecord = nullptr;
    // The search ends at the first match. Since a record is added only when none is found, an
    // object has at most one.
    for (uint32_t u = 0; u < m_asTrackers.GetSize() && pRecord == nullptr; ++u)
    {
        pRecord =
            m_asTrackers[u].m_uResidentID == pTracker->m_uResidentID ? &m_asTrackers[u] : nullptr;
    }
    // The owner repeating its stamp only renews the record's loop; neither an ownership order nor
    // a state follows.
    if (pRecord != nullptr && pRecord->m_uStamp == pTracker->m_uStamp &&
        pRecord->m_iOwner == pTracker->m_iWorkstation)
    {
        pRecord->m_uLoop = uLoop;
        return;
    }
    // On equal stamps the present owner keeps the object. With stamp 7 held by workstation 2, a 7
    // from workstation 3 is refused, while an 8 from it takes over.
    if (pRecord != nullptr && pRecord->m_uStamp >= pTracker->m_uStamp)
    {
        return;
    }
    const sTracker sNew = {pTracker->m_uResidentID, pTracker->m_uStamp, pTracker->m_iWorkstation,
                           uLoop};
    if (pRecord != nullptr)
    {
        *pRecord = sNew;
    }
    else
    {
        m_asTrackers.Add(sNew);
    }
    sOrderTrackerOwner* pOwner = NewOrderOf<sOrderTrackerOwner>();
    if (pOwner != nullptr)
    {
        pOwner->m_uResidentID = pTracker->m_uResidentID;
        // The order names the owner as a player, so the workstation is translated here.
        pOwner->m_iPlayer = static_cast<int32_t>(
            m_pPlayerManager->GetPlayerFromWorkstation(pTracker->m_iWorkstation));
        SendOrder(pOwner, 4);
    }
    // A request made on this machine changes the owner but sends no state, since only another
    // workstation's state has to be brought into the host's world.
    if (pTracker->m_iWorkstation != GetLocalWorkstation())
    {
        SendTrackedState(pRequest);
    }
}

// The tracked state applied on the host: 37 as order 114, 38 as 116, 39 as 117; latest-wins,
// with the request's loop.
void cServerSim::SendTrackedState(const sRequestBase* pRequest)
{
    const sRequestTrackerHead* pHead = TrackerHead(const_cast<sRequestBase*>(pRequest));
    sOrder* pOrder = nullptr;
    const uint32_t uType = static_cast<uint32_t>(pRequest->m_eRequestType);
    // The type is compared before the cast, so the request is read only as the record it is. The
    // two branches below follow the same pattern.
    if (const sRequestTracker1* p1 = uType == sRequestTracker1::k_TYPE
                                         ? RequestAs<sRequestTracker1>(pRequest)
                                         : nullptr)
    {
        sOrderObjectState* pState = NewOrderOf<sOrderObjectState>(pHead->m_uResidentID);
        if (pState != nullptr)
        {
            // As with the car state, the size comes from the order's array; the two layouts have
            // to stay in step.
            std::memcpy(pState->m_aState, p1->m_aStates, sizeof(pState->m_aState));
            pState->m_iWorkstation = pHead->m_iWorkstation;
            pState->m_uStamp = pHead->m_uStamp;
        }
        pOrder = pState;
    }
    else if (const sRequestTracker4* p4 = uType == sRequestTracker4::k_TYPE
                                              ? RequestAs<sRequestTracker4>(pRequest)
                                              : nullptr)
    {
        sOrderObjectState4* pState = NewOrderOf<sOrderObjectState4>(pHead->m_uResidentID);
        if (pState != nullptr)
        {
            std::memcpy(pState->m_aStates, p4->m_aStates, sizeof(pState->m_aStates));
            pState->m_iWorkstation = pHead->m_iWorkstation;
            pState->m_uStamp = pHead->m_uStamp;
        }
        pOrder = pState;
    }
    else if (const sRequestTracker5* p5 = uType == sRequestTracker5::k_TYPE
                                              ? RequestAs<sRequestTracker5>(pRequest)
                                              : nullptr)
    {
        sOrderObjectState5* pState = NewOrderOf<sOrderObjectState5>(pHead->m_uResidentID);
        if (pState != nullptr)
        {
            std::memcpy(pState->m_aStates, p5->m_aStates, sizeof(pState->m_aStates));
            pState->m_iWorkstation = pHead->m_iWorkstation;
            pState->m_uStamp = pHead->m_uStamp;
        }
        pOrder = pState;
    }
    // Still null if no order could be created; the new owner stays recorded and only this state is
    // lost.
    if (pOrder != nullptr)
    {
        pOrder->SetLatestWins(true);
        // The same packing as in OnCarState: the request's loop above four bits of mark. It is set
        // before SendOrder takes the order.
        pOrder->m_uWord1 = (pRequest->m_uLoop << 4) | sOrder::k_MARK_SERVER;
        SendOrder(pOrder, 4);
    }
}
