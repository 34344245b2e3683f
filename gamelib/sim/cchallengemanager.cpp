/*
 * Runs the life of the one rules object a game has on the server, and steers it by requests.
 * Loading creates the object for the race style in the local game parameters, binds it into the
 * client's level loader and then orders the load; unloading undoes this in reverse. A style change
 * carries the level's objects over as placement records, which also serve for saving. The
 * challenge pointer and the start time are the shared state: most operations test the pointer
 * first, and the time stays negative until a player starts.
 */
#include "cchallengemanager.h"

#include <cstring>

#include "cchallenge.h"
#include "cchallengechase.h"
#include "cchallengedeathmatch.h"
#include "cchallengeduel.h"
#include "cchallengefreeride.h"
#include "cchallengekeepaway.h"
#include "cchallengepromenade.h"
#include "cchallengerace.h"
#include "cchallengeslalom.h"
#include "cchallengeslipperyslope.h"
#include "cchallengeweakestlink.h"
#include "cchallengecarball.h"
#include "cchallengegetthecandies.h"
#include "cchallengebowling.h"
#include "cchallengecleanarea.h"
#include "cchallengegolf.h"
#include "cchallengesnooker.h"
#include "cchallengejump.h"
#include "cchallengetreasurehunt.h"
#include "cchallengewaterescape.h"
#include "cclientchallengeloader.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cplayermanager.h"
#include "cserversim.h"
#include "cgamelib.h"
#include "ciniloaderdescriptors.h"
#include "cresident.h"
#include "cworldaccess.h"
#include "sdescriptordatas.h"
#include "lcglobals.h"
#include "lciniwriter.h"
#include "lcmemorymanager.h"
#include "lcstring.h"
#include "slevelinfo.h"
#include "sorder.h"
#include "srequestbase.h"

namespace
{
// Both values go to SendLoadingMode as a pair, show before destroy, when a challenge is destroyed
// with notice.
constexpr int32_t k_LOADING_SHOW = 1, k_LOADING_DESTROY = 3;

// A file name with no folder part and no way out of the levels folder.
bool IsPlainFileName(const char* pName)
{
    // "oval.ini" passes; "sub/oval.ini", "C:oval.ini" and the empty name do not. Two dots in a row
    // are refused wherever they stand, so "a..b" fails as well.
    return pName[0] != '\0' && std::strpbrk(pName, "/\\:") == nullptr &&
           std::strstr(pName, "..") == nullptr;
}
} // namespace

cChallengeManager::~cChallengeManager()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

void cChallengeManager::Init(cWorldAccess* pWorldAccess, cPlayerManager* pPlayerManager,
                             cServerSim* pServerSim, cClientSim* pClientSim, cEngines* pEngines)
{
    if (m_bInit)
    {
        Close();
    }
    m_pWorldAccess = pWorldAccess;
    m_pPlayerManager = pPlayerManager;
    m_pServerSim = pServerSim;
    m_pClientSim = pClientSim;
    m_pEngines = pEngines;
    // Close has already dealt with a challenge from an earlier Init, so nothing is lost by
    // clearing the pointer here.
    m_pChallenge = nullptr;
    m_tStartTime = -1.0;
    m_bInit = true;
}

void cChallengeManager::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    if (m_pChallenge != nullptr)
    {
        // The loader must let go of the challenge before it is closed and deleted, or it would
        // keep a pointer to a dead object.
        BindIntoLoader(nullptr);
        m_pChallenge->Close();
        LC_DELETE(m_pChallenge);
    }
}

bool cChallengeManager::HasChallenge(const char* pMessage) const
{
    // Reports and also returns the result, so callers can leave early after the report. Code for
    // which a missing challenge is normal tests m_pChallenge directly and stays silent.
    LC_ASSERT(m_pChallenge, "%s", pMessage);
    return m_pChallenge != nullptr;
}

// Every race style has its rules class; downhill is raced by the race rules.
bool cChallengeManager::CreateChallenge(int32_t iRaceStyle)
{
    LC_ASSERT(!m_pChallenge, "Destroy before creating");
    if (m_pChallenge != nullptr)
    {
        DestroyChallenge(false);
    }
    // E_RACESTYLE_MAX is the regular way to ask for no challenge, so it returns false without an
    // error; anything beyond it, or negative, is logged.
    if (iRaceStyle == E_RACESTYLE_MAX)
    {
        return false; // no challenge
    }
    if (iRaceStyle < 0 || iRaceStyle > E_RACESTYLE_MAX)
    {
        LC_ERROR("unknown challenge type");
        return false;
    }
    switch (iRaceStyle)
    {
    case E_RACESTYLE_RACE:
    case E_RACESTYLE_DOWNHILL:
        m_pChallenge = LC_NEW(cChallengeRace)();
        break;
    case E_RACESTYLE_FREERIDE:
        m_pChallenge = LC_NEW(cChallengeFreeRide)();
        break;
    case E_RACESTYLE_SLALOM:
        m_pChallenge = LC_NEW(cChallengeSlalom)();
        break;
    case E_RACESTYLE_WEAKESTLINK:
        m_pChallenge = LC_NEW(cChallengeWeakestLink)();
        break;
    case E_RACESTYLE_DUEL:
        m_pChallenge = LC_NEW(cChallengeDuel)();
        break;
    case E_RACESTYLE_CHASE:
        m_pChallenge = LC_NEW(cChallengeChase)();
        break;
    case E_RACESTYLE_DEATHMATCH:
        m_pChallenge = LC_NEW(cChallengeDeathMatch)();
        break;
    case E_RACESTYLE_KEEPAWAY:
        m_pChallenge = LC_NEW(cChallengeKeepAway)();
        break;
    case E_RACESTYLE_SLIPPERYSLOPE:
        m_pChallenge = LC_NEW(cChallengeSlipperySlope)();
        break;
    case E_RACESTYLE_GETTHECANDIES:
        m_pChallenge = LC_NEW(cChallengeGetTheCandies)();
        break;
    case E_RACESTYLE_TREASUREHUNT:
        m_pChallenge = LC_NEW(cChallengeTreasureHunt)();
        break;
    case E_RACESTYLE_JUMP:
        m_pChallenge = LC_NEW(cChallengeJump)();
        break;
    case E_RACESTYLE_WATERESCAPE:
        m_pChallenge = LC_NEW(cChallengeWaterEscape)();
        break;
    case E_RACESTYLE_CARBALL:
        m_pChallenge = LC_NEW(cChallengeCarBall)();
        break;
    case E_RACESTYLE_GOLF:
        m_pChallenge = LC_NEW(cChallengeGolf)();
        break;
    case E_RACESTYLE_SNOOKER:
        m_pChallenge = LC_NEW(cChallengeSnooker)();
        break;
    case E_RACESTYLE_BOWLING:
        m_pChallenge = LC_NEW(cChallengeBowling)();
        break;
    case E_RACESTYLE_CLEANAREA:
        m_pChallenge = LC_NEW(cChallengeCleanArea)();
        break;
    // Only styles inside the valid range get this far, so this takes those without a case of their
    // own. A newly added style would play as promenade until it gets a case.
    default:
        m_pChallenge = LC_NEW(cChallengePromenade)();
        break;
    }
    // Init comes before the binding, so the loader is never handed a challenge that has not been
    // initialised.
    m_pChallenge->Init(m_pWorldAccess, m_pEngines, m_pServerSim, m_pPlayerManager, m_pClientSim);
    BindIntoLoader(m_pChallenge);
    return true;
}

void cChallengeManager::LoadChallenge(const lcStringFixed<126>& rName)
{
    LC_ASSERT(!m_pChallenge, "Destroy before loading");
    if (m_pChallenge != nullptr)
    {
        DestroyChallenge(false);
    }
    // The challenge is created and bound before the load order goes out, because the host's loader
    // sends the level's objects on its behalf. The result is not looked at: with a style that has
    // no challenge the order is still sent.
    CreateChallenge(m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_iRaceStyle);
    sOrderChallengeLoad* pOrder = NewOrderOf<sOrderChallengeLoad>();
    if (pOrder != nullptr)
    {
        PutPackedString(pOrder->m_aChallengeName, 126, rName.GetText());
        m_pServerSim->SendOrder(pOrder, 0);
    }
}

bool cChallengeManager::SaveChallenge(const lcStringFixed<126>& rFileName)
{
    if (!HasChallenge("Load before saving"))
    {
        return false;
    }
    LC_ASSERT_AS(rFileName.GetLength() > 0, "szChallengeFile.GetLength()>0");
    // Three conditions must hold together: the client was launched by the editor, the name is not
    // wide, and it has no folder part. An empty name is reported above and then refused here too,
    // as IsPlainFileName rejects it.
    if (m_pClientSim->GetLauncher() != E_LAUNCHER_EDITOR || rFileName.IsWide() ||
        !IsPlainFileName(rFileName.GetText()))
    {
        LC_TRACE("challenge save to \"%s\" refused", rFileName.GetText());
        return false;
    }
    lcStringAlloc sPath;
    sPath.Format("Bin/Levels/%s", rFileName.GetText());
    lcIniWriter tWriter;
    tWriter.Open(sPath);
    // Records are written in the order in which the challenge lists its own residents. An object
    // whose resident is gone, or which has no file name, is left out without failing the save; the
    // result is that of the writer's Save.
    const lcArray<uint32_t>& rObjects = m_pChallenge->GetOwnResidents();
    for (uint32_t u = 0; u < rObjects.GetSize(); ++u)
    {
        sComDatas sInfo;
        if (TakeObjectInfo(rObjects[u], sInfo))
        {
            cIniLoader::WritePlacement(tWriter, sInfo);
        }
    }
    return tWriter.Save();
}

// A track part chained to another is placed by its chain when the level loads again.
bool cChallengeManager::TakeObjectInfo(uint32_t uID, sComDatas& rInfo) const
{
    const cResident* pResident = m_pWorldAccess->GetResident(uID);
    if (pResident == nullptr)
    {
        return false;
    }
    pResident->GetInfo(rInfo);
    // The resident id doubles as the index into the track part table, so it must be below the
    // entry count before the lookup. Ids beyond the table keep their position as GetInfo gave it.
    if (uID < m_pChallenge->GetTrackPartEntries())
    {
        const sTrackPartEntry& rEntry = m_pChallenge->GetTrackPart(uID);
        // An entry in use with a previous part is a chained one: with m_uPrevious 7 the position
        // is marked as not given, while the first part of a chain, with m_uPrevious 0, keeps its
        // own.
        if (rEntry.m_iObjID != 0 && rEntry.m_uPrevious != 0)
        {
            rInfo.bPositionGiven = false;
        }
    }
    return rInfo.m_sFileName.GetLength() > 0; // nothing a load could find again
}

void cChallengeManager::DestroyChallenge(bool bNotify)
{
    if (!HasChallenge("Load before destroying"))
    {
        return;
    }
    if (bNotify)
    {
        m_pServerSim->SendLoadingMode(k_LOADING_SHOW);
        m_pServerSim->SendLoadingMode(k_LOADING_DESTROY);
    }
    // Unbind, close, delete, in this order: the loader must not hold the challenge while it is
    // being taken down. The start time is left alone; Init and ResetChallenge are what set it back
    // to -1.
    BindIntoLoader(nullptr);
    m_pChallenge->Close();
    LC_DELETE(m_pChallenge);
}

// On the host the level loader sends the level's objects through the server, on behalf of the
// current challenge.
void cChallengeManager::BindIntoLoader(cChallenge* pChallenge)
{
    // The client simulation may be null, and then there is no loader. That is reported only when a
    // challenge is to be bound; unbinding without a loader has nothing to do.
    cClientChallengeLoader* pLoader =
        m_pClientSim != nullptr ? m_pClientSim->GetChallengeLoader() : nullptr;
    LC_ASSERT_AS(pChallenge == nullptr || pLoader != nullptr, "m_pChallengeManager");
    if (pLoader != nullptr)
    {
        pLoader->BindServerChallenge(pChallenge, m_pServerSim);
    }
}

void cChallengeManager::ChangeRaceStyle(int32_t iRaceStyle)
{
    if (m_pChallenge == nullptr)
    {
        return;
    }
    // Without a class of the new style the destroy would lose every object of the level.
    if (iRaceStyle < 0 || iRaceStyle >= E_RACESTYLE_MAX)
    {
        LC_TRACE("race style %d has no challenge: the challenge is kept", iRaceStyle);
        return;
    }
    PrepareStart();
    // The records are collected by value first, since the list of residents belongs to the
    // challenge that is destroyed below.
    lcArray<sComDatas> asObjects;
    const lcArray<uint32_t>& rObjects = m_pChallenge->GetOwnResidents();
    for (uint32_t u = 0; u < rObjects.GetSize(); ++u)
    {
        sComDatas sInfo;
        if (TakeObjectInfo(rObjects[u], sInfo))
        {
            asObjects.Add(sInfo);
        }
    }
    DestroyChallenge(false);
    CreateChallenge(iRaceStyle);
    // The rebuild order leaves after the new challenge exists and before the objects are created
    // again, so the objects follow it.
    sOrderChallengeRebuild* pOrder = NewOrderOf<sOrderChallengeRebuild>();
    if (pOrder != nullptr)
    {
        m_pServerSim->SendOrder(pOrder, 0);
    }
    cClientChallengeLoader* pLoader =
        m_pClientSim != nullptr ? m_pClientSim->GetChallengeLoader() : nullptr;
    if (pLoader == nullptr)
    {
        return;
    }
    // The new challenge owns the objects again, to destroy them with the level.
    uint32_t uLastTrackPart = 0;
    for (uint32_t u = 0; u < asObjects.GetSize(); ++u)
    {
        // Each object gets the id CreateObject returns, which need not be its former one, so
        // ownership is entered under the new id. A result of 0 is not entered.
        const uint32_t uID = pLoader->CreateObject(asObjects[u], uLastTrackPart);
        if (uID != 0 && m_pChallenge != nullptr)
        {
            m_pChallenge->AddOwnResident(uID);
        }
    }
}

void cChallengeManager::OnPlayerStarted(uint32_t ePlayer)
{
    // The first player to start fixes the time for all. If player 0 starts at 42.0 and player 1 at
    // 42.5, the start time stays 42.0, while Start is still called for both.
    if (m_tStartTime < 0.0)
    {
        m_tStartTime = m_pEngines->GetTime();
    }
    if (HasChallenge("Load a challenge before calling this function"))
    {
        m_pChallenge->Start(ePlayer);
    }
}

void cChallengeManager::ResetChallenge(uint8_t uReset)
{
    if (!HasChallenge("Load a challenge before calling this function"))
    {
        return;
    }
    const sGameParams& rParams = m_pEngines->GetDataBank()->GetLocalGameParams();
    // A reset with 0 always clears the start time; any other value clears it only when scores are
    // shown. With a start at 42.0, scores hidden and uReset 1, the time stays 42.0 and the next
    // OnPlayerStarted leaves it so.
    if (uReset == 0 || rParams.m_sRaceParams.m_sScoring.m_bShowScores)
    {
        m_tStartTime = -1.0;
    }
    m_pChallenge->Reset(uReset != 0);
}

void cChallengeManager::PrepareStart()
{
    if (HasChallenge("Load a challenge before calling this function"))
    {
        m_pChallenge->ComputeGameArea();
    }
}

void cChallengeManager::ApplyChallengeParameters()
{
    if (!HasChallenge("Load challenge first"))
    {
        return;
    }
    sRequestGameParams sRequest(m_pEngines->GetDataBank()->GetLocalGameParams());
    // The challenge checks the parameters held in the request, and the request is posted to the
    // server itself only when the check returns true. The new parameters thus take effect through
    // the server's request handling, not here.
    if (m_pChallenge->CheckPlayerCars(sRequest.m_sGameParams))
    {
        m_pServerSim->PostToSelf(NewRequest(sRequest));
    }
}

void cChallengeManager::ProcessRequest(const sRequestBase* pRequest)
{
    switch (pRequest->m_eRequestType)
    {
    case E_REQUESTTYPE_UNLOADMAP:
        DestroyChallenge(true);
        break;
    case E_REQUESTTYPE_LEVELOBJECTFILE:
        LoadChallenge(RequestAs<sRequestLevelObjectFile>(pRequest)->m_sFileName);
        break;
    case E_REQUESTTYPE_SAVECHALLENGE:
        SaveChallenge(RequestAs<sRequestSaveChallenge>(pRequest)->m_sFileName);
        break;
    case E_REQUESTTYPE_STARTGAME:
        // The game area is computed on a start only, and before the reset. The reset with 0
        // follows on start and on stop alike, so both clear the start time.
        if (RequestAs<sRequestStartGame>(pRequest)->m_uStart != 0 && m_pChallenge != nullptr)
        {
            PrepareStart();
        }
        if (HasChallenge("Game Start asked without challenge"))
        {
            ResetChallenge(0);
        }
        break;
    case E_REQUESTTYPE_WORKSTATIONLOST:
        OnWorkstationLost();
        break;
    case E_REQUESTTYPE_GAMERESET:
        if (HasChallenge("Game reset asked without challenge"))
        {
            ResetChallenge(RequestAs<sRequestGameReset>(pRequest)->m_uValue);
        }
        break;
    case E_REQUESTTYPE_CHALLENGE:
        // Validation and respawn requests without a challenge are dropped silently, unlike start
        // and reset, which report it.
        if (m_pChallenge != nullptr)
        {
            m_pChallenge->OnValidationRequest(pRequest->m_ePlayer,
                                              RequestAs<sRequestChallenge>(pRequest)->m_iValue);
        }
        break;
    case E_REQUESTTYPE_RESPAWN:
        if (m_pChallenge != nullptr)
        {
            m_pChallenge->OnPlayerRespawn(pRequest->m_ePlayer);
        }
        break;
    default:
        LC_ERROR("unmanaged request type");
        break;
    }
}

void cChallengeManager::OnWorkstationLost()
{
    // Goes by player state, not by which workstation was lost, so one loss can cover several
    // players. A slot still disconnected from an earlier loss is passed on again.
    for (uint32_t u = 0; m_pChallenge != nullptr && u < cPlayerManager::k_MAX_PLAYERS; ++u)
    {
        if (m_pPlayerManager->GetPlayerData(u).m_iState == E_PLAYER_STATE_DISCONNECTED)
        {
            m_pChallenge->OnPlayerDisconnected(u);
        }
    }
}
