// cGameLib: maps and games. The game status moves only through status requests that the server
// answers (cLooper::SetGameStatus); these operations post the requests.
#include "cgamelib.h"

#include "cchallenge.h"
#include "cchallengemanager.h"
#include "cclientgraphmanager.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "ciniloader.h"
#include "clooper.h"
#include "coffgame.h"
#include "coffgameconsole.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcmemorymanager.h"
#include "cresnode.h"
#include "cservergraphmanager.h"
#include "cserversim.h"
#include "sgraphorders.h"
#include "lgdevice.h"
#include "srequestbase.h"

namespace
{
// Cheat 0 writes this over the rocket's reload time, so using it again changes nothing further,
// unlike cheat 3, which scales the value it finds.
constexpr float k_CHEAT_RELOAD_TIME = 0.1f;
} // namespace

// No network object counts as not being a client, so a game played alone posts the world, level
// and status requests itself.
bool cGameLib::IsNetworkClient() const
{
    return m_pEngines->GetNet() != nullptr && m_pEngines->GetNet()->IsNetworkClient();
}

// The definition is read into a local record, so one that does not open leaves m_sLevel as it was,
// although the unloading of the old map has been asked for by then. UnloadMap does not lower
// m_bMapLoaded itself: OnMapUnloaded does, and CreateMap asserts that it is down.
void cGameLib::LoadMap(const lcStringAlloc& rPath)
{
    if (m_bMapLoaded)
    {
        UnloadMap();
    }
    sLevelInfo sLevel;
    lcIni* pIni = g_pIniManager->Open(rPath);
    if (pIni == nullptr)
    {
        LC_ERROR("Level definition %s cannot be opened", rPath.GetText());
        return;
    }
    cIniLoader::ReadLevelInfo(*pIni, sLevel);
    g_pIniManager->Release(pIni);
    // This already writes the new road width into the world settings, so the comparison in
    // SetLevel finds no difference on this path and leaves the graph nodes alone.
    CopyLevelToDataBank(sLevel);
    // Path and name come from the argument and must be set before CreateMap, which copies the
    // record into m_sLevel and uses the name for the level record and the game parameters.
    sLevel.m_sPath.AssignString(rPath);
    sLevel.m_sName.AssignString(rPath.GetBaseName());
    CreateMap(sLevel);
    // A network client asks for no object file. On the other machines this request is posted after
    // the ones CreateMap makes, so the world is asked for before its objects.
    if (!IsNetworkClient())
    {
        lcStringAlloc sObjectFile;
        sObjectFile.AssignText(sLevel.m_sName.GetText());
        sObjectFile.AppendText(".ini");
        m_pLooper->PostRequest(NewRequest(sRequestLevelObjectFile(sObjectFile.GetText())));
    }
}

// The level part of the world settings: start places, driving defaults, road width, computer
// drivers' speeds and the view camera.
void cGameLib::CopyLevelToDataBank(const sLevelInfo& rLevel)
{
    sWorldSettings& rWorld = m_pEngines->GetDataBank()->m_sWorldSettings;
    rWorld.m_vStartPosition0 = rLevel.m_vDefaultStartPosition;
    rWorld.m_vStartAngle0 = rLevel.m_vDefaultStartAngle;
    // Positions and angles are copied in pairs, so index i describes one start place in both
    // arrays.
    for (uint32_t i = 0; i < 8; ++i)
    {
        rWorld.m_avStartPositions[i] = rLevel.m_avStartPositions[i];
        rWorld.m_avStartAngles[i] = rLevel.m_avStartAngles[i];
    }
    rWorld.m_vDefaultAcc = rLevel.m_vDefaultAcc;
    rWorld.m_vDefaultTorque = rLevel.m_vDefaultTorque;
    rWorld.m_fRoadWidth = rLevel.m_sRules.m_fRoadWidth;
    rWorld.m_fAISpeedMin = rLevel.m_fAISpeedMin;
    rWorld.m_fAISpeedMax = rLevel.m_fAISpeedMax;
    rWorld.m_fAISpeedExpected = rLevel.m_fAISpeedExpected;
    rWorld.m_sCameraSettings = rLevel.m_sRules.m_sCameraSettings;
}

// The flag goes up before any request is posted. The requests then leave in a fixed order: game
// parameters from SetLevel, creation of the world, and last the MAPLOADED status.
void cGameLib::CreateMap(const sLevelInfo& rLevel)
{
    LC_ASSERT(!m_bMapLoaded);
    m_bMapLoaded = true;
    SetLevel(rLevel);
    if (!IsNetworkClient())
    {
        m_pLooper->PostRequest(NewRequest(sRequestCreateWorld(rLevel.m_iWorld)));
        SetGameStatus(E_GAMESTATUS_MAPLOADED);
    }
    WriteConsole(lcStringAlloc("Created Map"));
}

void cGameLib::SetLevel(const sLevelInfo& rLevel)
{
    // A caller may pass the reference GetLevel returns, in which case there is nothing to copy.
    // From here on the code reads m_sLevel, which is the same in both cases.
    if (&rLevel != &m_sLevel)
    {
        m_sLevel = rLevel;
    }
    sWorldSettings& rWorld = m_pEngines->GetDataBank()->m_sWorldSettings;
    const sLevelRules& rRules = m_sLevel.m_sRules;
    // Must run before the world's width is overwritten below, because the old value is what
    // identifies the nodes to change. With a world width of 10 and a level width of 12, nodes at
    // 10 become 12 and a node at 8 stays.
    if (rRules.m_fRoadWidth != rWorld.m_fRoadWidth)
    {
        ReplaceNodeRoadWidths(rWorld.m_fRoadWidth, rRules.m_fRoadWidth);
    }
    rWorld.m_bNoCarLights = rRules.m_bNoCarLights;
    rWorld.m_bNoShadow = rRules.m_bNoShadow;
    rWorld.m_bNoFxRay = rRules.m_bNoFxRay;
    rWorld.m_iLightmapSize = rRules.m_iLightmapSize;
    rWorld.m_fLightmapDensity = rRules.m_fLightmapDensity;
    rWorld.m_fRoadWidth = rRules.m_fRoadWidth;
    rWorld.m_sMusic = rRules.m_sMusic;
    AddLevelRecord(m_sLevel);
    // A client still takes the rules and the level record for itself, but leaves the game
    // parameters to the server.
    if (!IsNetworkClient())
    {
        PostLevelGameParams(m_sLevel);
    }
}

// Nodes of the server's road graph that took the level-wide road width take the new one; a
// node that gives its own width keeps it.
void cGameLib::ReplaceNodeRoadWidths(float fOld, float fNew)
{
    const cServerSim* pServer = m_pLooper->GetServerSim();
    const cClientGraphManager* pGraph = m_pLooper->GetClientSim()->GetGraphManager();
    if (pServer == nullptr || pServer->GetServerGraphManager() == nullptr || pGraph == nullptr)
    {
        return;
    }
    // The IDs come from the server's graph and the nodes from the client's, so an ID without a
    // client slot gives a negative index and is skipped.
    const lcArray<uint32_t>& rNodes = pServer->GetServerGraphManager()->GetNodeIDs();
    for (uint32_t i = 0; i < rNodes.GetSize(); ++i)
    {
        const int32_t iSlot = pGraph->FindNodeSlot(rNodes[i]);
        cResNode* pNode = iSlot >= 0 ? pGraph->GetNode(static_cast<uint32_t>(iSlot)) : nullptr;
        if (pNode != nullptr && pNode->GetInfo() != nullptr &&
            GraphNodeInfo::GetRoadWidth(*pNode->GetInfo()) == fOld)
        {
            // The info is changed on a copy and given back whole through SetInfo, so everything
            // but the width stays as the node had it.
            sGraphNodeInfo sInfo = *pNode->GetInfo();
            sInfo.m_afLimits[2] = fNew;
            pNode->SetInfo(sInfo);
        }
    }
}

// The first local profile keeps a record of every level played, best values from the level.
void cGameLib::AddLevelRecord(const sLevelInfo& rLevel)
{
    sPlayerProfile& rProfile = m_pEngines->GetDataBank()->GetPlayerProfile(0);
    lcStringAlloc sName;
    sName.AssignText(rLevel.m_sName.GetText());
    for (uint32_t i = 0; i < rProfile.m_aLevelRecords.GetSize(); ++i)
    {
        lcStringAlloc sRecord;
        sRecord.AssignText(rProfile.m_aLevelRecords[i].m_sLevelName.GetText());
        if (sRecord.EqualsNoCase(sName))
        {
            // A known level keeps its record, so loading it again does not put the level's values
            // over the player's. The comparison ignores case: "Arena" and "arena" share one
            // record.
            return;
        }
    }
    sLevelRecord sRecord;
    sRecord.m_sLevelName = rLevel.m_sName;
    for (uint32_t i = 0; i < 3; ++i)
    {
        sRecord.m_afBest[i] = rLevel.m_sRules.m_afBestValues[i];
    }
    // The unset markers keep a level without a championship result apart from one with a real rank
    // or time.
    sRecord.m_iChampionshipRank = k_UNSET_RANK;
    sRecord.m_fChampionshipBest = k_UNSET_RESULT;
    rProfile.m_aLevelRecords.Add(sRecord);
}

void cGameLib::PostLevelGameParams(const sLevelInfo& rLevel)
{
    // Works on a copy: the local parameters in the data bank are not touched here, and the changes
    // travel with the posted request.
    sGameParams sParams = m_pEngines->GetDataBank()->GetLocalGameParams();
    const sLevelRules& rRules = rLevel.m_sRules;
    sParams.m_sLevelName = rLevel.m_sName;
    TakeLevelRules(rLevel, sParams.m_sRaceParams);
    for (sGamePlayer& rPlayer : sParams.sPlayers)
    {
        // The car follows from the player's country and the level's car type, so it is chosen
        // again for each level. Inactive entries keep the car they had.
        if (rPlayer.m_sPlayerInfo.m_bActive)
        {
            rPlayer.m_sPlayerInfo.eCar =
                GetCountryCar(rPlayer.m_sPlayerInfo.eCountry, rRules.m_eCarType);
        }
    }
    m_pLooper->PostGameParams(sParams);
}

// Only asks. The level stays marked as loaded until the client simulation calls OnMapUnloaded, and
// the unload request goes ahead of the change to OFFGAME.
void cGameLib::UnloadMap()
{
    LC_ASSERT(m_bInitLooper, "if map loaded, GameLoop should run");
    m_pLooper->PostRequest(NewRequest(sRequestUnloadMap()));
    SetGameStatus(E_GAMESTATUS_OFFGAME);
}

// The level's lightmap picture and its texture coordinates for the objects already in the
// scene; a lightmap that does not match the scene is reported by the device and left out. An
// object file over the text limit was named when it was refused: the level runs without its
// objects, which no lightmap can match, and without a second report for the same file.
void cGameLib::LoadLightmaps()
{
    // The challenge's movable objects stay out of the lightmaps while they load.
    cChallenge* pChallenge = GetServerChallenge();
    if (pChallenge != nullptr)
    {
        // Each call with true needs the call with false below, so no return may be added between
        // the two.
        pChallenge->OnLongLoad(true);
    }
    const cEngineGraph* pGraph = m_pEngines->GetGraph();
    lgDevice* pDevice = pGraph != nullptr ? pGraph->GetDevice() : nullptr;
    lcStringAlloc sObjectFile;
    sObjectFile.AssignText("Bin/Levels/");
    sObjectFile.AppendText(m_sLevel.m_sName.GetText());
    sObjectFile.AppendText(".ini");
    // A client did not ask for the object file in LoadMap, so the size of its own copy does not
    // matter here.
    if (!IsNetworkClient() && lcIniManager::IsOverTextLimit(sObjectFile))
    {
        LC_TRACE("%s: lightmaps left out with the refused objects", sObjectFile.GetText());
    }
    else if (pDevice != nullptr && m_bMapLoaded)
    {
        pDevice->LoadLightmaps(m_sLevel.m_sName.GetText());
    }
    if (pChallenge != nullptr)
    {
        pChallenge->OnLongLoad(false);
    }
    // Set even when the lightmaps were left out or there is no device: it tells that this step is
    // over, not that a picture is present.
    m_bLightmapsLoaded = true;
}

cChallenge* cGameLib::GetServerChallenge() const
{
    const cServerSim* pServer = m_pLooper != nullptr ? m_pLooper->GetServerSim() : nullptr;
    return pServer != nullptr && pServer->GetChallengeManager() != nullptr
               ? pServer->GetChallengeManager()->GetChallenge()
               : nullptr;
}

// Decides on the mirrored status. With a map loaded it starts the game; from the front end it only
// switches to the PC launcher; in a running or paused game it does nothing.
void cGameLib::StartGame(uint8_t uValue)
{
    if (m_eGameStatus == E_GAMESTATUS_MAPLOADED)
    {
        LC_ASSERT(m_bMapLoaded);
        m_bGameStarted = true;
        // Needs the simulation loop to be running, which the MAPLOADED status ensures, and goes
        // before the request for INGAME.
        m_pLooper->StartGame(uValue);
        WriteConsole(lcStringAlloc("Game started"));
        SetGameStatus(E_GAMESTATUS_INGAME);
    }
    else if (m_eGameStatus == E_GAMESTATUS_OFFGAME)
    {
        SetLauncher(E_LAUNCHER_PC);
    }
}

// The status read here changes only when the server's order is back, so a second call before that
// asks for the same status again.
void cGameLib::TogglePause()
{
    if (m_eGameStatus == E_GAMESTATUS_INGAME)
    {
        SetGameStatus(E_GAMESTATUS_PAUSE);
    }
    else if (m_eGameStatus == E_GAMESTATUS_PAUSE)
    {
        SetGameStatus(E_GAMESTATUS_INGAME);
    }
}

// A paused game is first asked to resume, then to stop, then to go back to MAPLOADED.
// m_bGameStarted is left alone here and falls in OnGameEnded.
void cGameLib::StopGame()
{
    if (m_eGameStatus == E_GAMESTATUS_PAUSE)
    {
        SetGameStatus(E_GAMESTATUS_INGAME);
    }
    LC_ASSERT(m_bMapLoaded);
    LC_ASSERT(m_bGameStarted);
    m_pLooper->PostRequest(NewRequest(sRequestStartGame(0, 0)));
    SetGameStatus(E_GAMESTATUS_MAPLOADED);
}

// Under the PC launcher the front end must already be showing, and only the launcher changes.
// Under the editor launcher the running game is stopped and the map stays loaded.
void cGameLib::EndGame()
{
    if (m_eLauncher == E_LAUNCHER_PC)
    {
        LC_ASSERT(m_eGameStatus == E_GAMESTATUS_OFFGAME);
        SetLauncher(E_LAUNCHER_EDITOR);
        return;
    }
    LC_ASSERT_AS(m_eLauncher == E_LAUNCHER_EDITOR, "m_eLauncher==E_LAUNCHER_EDITOR");
    StopGame();
}

// Cheats 1 and 4 act elsewhere; 2 reloads the console front end's sounds, which the PC front
// end does not have.
void cGameLib::ApplyCheatCode(int32_t eCheat)
{
    cDataBank* pDataBank = m_pEngines->GetDataBank();
    if (eCheat == 0)
    {
        sCarBonus* pRocket = pDataBank->GetCarBonusData(E_CARBONUS_TYPE::E_CARBONUS_TYPE_ROCKET);
        if (pRocket != nullptr)
        {
            pRocket->m_tReloadTime = static_cast<double>(k_CHEAT_RELOAD_TIME);
        }
    }
    else if (eCheat == 2)
    {
        cOffgame* pOffgame = m_pLooper != nullptr ? m_pLooper->GetOffgame() : nullptr;
        if (pOffgame != nullptr && pOffgame->GetConsole() != nullptr)
        {
            pOffgame->GetConsole()->ReloadSounds();
        }
    }
    else if (eCheat == 3)
    {
        sCarBonus* pBoost = pDataBank->GetCarBonusData(E_CARBONUS_TYPE::E_CARBONUS_TYPE_BOOST);
        if (pBoost != nullptr)
        {
            // Halves whatever is there, so the effect adds up: 8 becomes 4, and 4 becomes 2 at the
            // next use.
            pBoost->m_tReloadTime *= 0.5;
        }
    }
}
