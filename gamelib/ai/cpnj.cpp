/*
 * Runs one computer-driven player on the server and gives its three parts shared access to the
 * simulations, engines and data bank. Init must come before orders or steps and Close before
 * destruction. Orders reset the driver for a new race and trigger countdown acknowledgements. In
 * each step the road map settles where to go, the driver turns that into control orders for the
 * car, and the bonus manager picks and launches bonuses. The parts reach the car, the race
 * settings and the road link through the getters here.
 */
#include "cpnj.h"

#include "cclientgraphmanager.h"
#include "cclientroadanalyzer.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cplayermanager.h"
#include "cpnjbonusmanager.h"
#include "cpnjdriver.h"
#include "cpnjroadmap.h"
#include "crequestinbox.h"
#include "cresidentcar.h"
#include "cresnode.h"
#include "cserversim.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "sorder.h"
#include "srequestbase.h"

namespace
{
constexpr int32_t k_VALIDATION_COUNTDOWN = 0;
constexpr int32_t k_COUNTDOWN_NOTHING_SHOWN = -3;
// The debug display: one line per driver, one below the other by player.
constexpr const char* k_ROAD_MAP_DEBUG_LINE = "";
constexpr int32_t k_DEBUG_TEXT_X = 50;
constexpr int32_t k_DEBUG_TEXT_Y = 650;
constexpr int32_t k_DEBUG_TEXT_STEP = 15;
} // namespace

cPNJ::cPNJ()
{
    m_pDriver = LC_NEW(cPNJDriver)();
    m_pRoadMap = LC_NEW(cPNJRoadMap)();
    m_pBonusManager = LC_NEW(cPNJBonusManager)();
}

cPNJ::~cPNJ()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
    LC_DELETE(m_pBonusManager);
    LC_DELETE(m_pRoadMap);
    LC_DELETE(m_pDriver);
}

void cPNJ::Init(cServerSim* pServerSim, cClientSim* pClientSim, cWorldAccess* pWorldAccess,
                cEngines* pEngines, cRequestInbox* pRequestInbox, int32_t ePlayer, int32_t eCar)
{
    // A second Init closes the parts first, so none of them is initialised twice without a Close
    // in between.
    if (m_bInit)
    {
        Close();
    }
    m_pServerSim = pServerSim;
    m_pClientSim = pClientSim;
    m_pWorldAccess = pWorldAccess;
    m_pEngines = pEngines;
    m_pRequestInbox = pRequestInbox;
    m_ePlayer = ePlayer;
    m_eCar = eCar;
    m_vTarget = P3d();
    m_vAimPoint = P3d();
    m_bReverse = false;
    // The driver is initialised before the road map, which is handed a pointer to it.
    m_pDriver->Init(this);
    // A model outside the car table gets a turning radius of 0 instead of an index beyond the
    // array.
    const float fRadius = eCar >= 0 && eCar < E_CARS::E_CAR_MAX
                              ? pEngines->GetDataBank()->m_asCarData[eCar].m_sPhysic.fTurningRadius
                              : 0.0f;
    m_pRoadMap->Init(m_pDriver, pEngines, pServerSim, pClientSim, this, ePlayer, eCar, fRadius);
    // Without a client simulation the road map is given no road here, and GetAdvancement and
    // GetRoadEndNode fall back to 0 and null.
    if (pClientSim != nullptr)
    {
        m_pRoadMap->SetRoad(pClientSim->GetGraphManager(), pClientSim->GetRoadAnalyzer());
    }
    m_pBonusManager->Init(this);
    m_bInit = true;
}

void cPNJ::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_pDriver->Close();
    m_pRoadMap->Close();
    m_pBonusManager->Close();
    m_bInit = false;
}

void cPNJ::ProcessOrder(const sOrder* pOrder)
{
    if (!m_bInit)
    {
        return;
    }
    // The game start order is expected with resident 0, while a validation must name a resident,
    // because its car decides which player it concerns.
    if (pOrder->GetType() == sOrderGameStart::k_TYPE && pOrder->GetResidentID() == 0)
    {
        const sOrderGameStart* pStart = OrderAs<sOrderGameStart>(pOrder);
        if (pStart != nullptr && pStart->m_uStart != 0)
        {
            // The first acknowledgement is posted here without waiting for a validation order;
            // later steps go through ProcessValidation.
            PostCountdownAck(cServerSim::k_COUNTDOWN_STEP_WAITING_FOR_PLAYERS);
            m_pDriver->ResetSpeedLimit();
            m_pRoadMap->SetRaceStyle(GetRaceParams().m_iRaceStyle,
                                     GetGamePlayer(m_ePlayer).m_sPlayerInfo.m_eTeam.Get(),
                                     m_pEngines->GetDataBank()->m_sIABalance);
            m_pRoadMap->SetStuckTime(0.0);
        }
    }
    else if (pOrder->GetType() == sOrderValidation::k_TYPE && pOrder->GetResidentID() != 0)
    {
        ProcessValidation(pOrder);
    }
    // The road map gets each order that arrives after Init, including those handled above, so on a
    // game start it already has the new race style and a cleared stuck time.
    m_pRoadMap->ProcessOrder(pOrder);
}

// Computer drivers acknowledge the countdown steps their car is shown, as a player's client.
void cPNJ::ProcessValidation(const sOrder* pOrder)
{
    const sOrderValidation* pValidation = OrderAs<sOrderValidation>(pOrder);
    if (pValidation == nullptr)
    {
        return;
    }
    // The order names a car, so its owner is looked up to drop validations meant for other
    // players.
    const uint32_t eOwner =
        m_pServerSim->GetPlayerManager()->GetPlayerFromCar(pOrder->GetResidentID());
    LC_ASSERT(eOwner != E_PLAYERS::E_PLAYER_NONE, "eOwner != E_PLAYERS::E_PLAYER_NONE");
    if (eOwner != static_cast<uint32_t>(m_ePlayer) ||
        pValidation->m_iKind != k_VALIDATION_COUNTDOWN)
    {
        return;
    }
    // The cast drops the fraction: 2.0 gives step 2, while 0.5 gives 0 and is not acknowledged. Of
    // the values that are not positive, -3 alone is answered.
    const int32_t iValue = static_cast<int32_t>(pValidation->m_fValue);
    if (iValue > 0 || iValue == k_COUNTDOWN_NOTHING_SHOWN)
    {
        PostCountdownAck(iValue);
    }
}

void cPNJ::Step()
{
    // The order matters: the motivations set the target that Drive steers to in the same step, and
    // the boost score in ChooseBonus tests that target too. GetEngineTime is read without a null
    // check, so Init must have run.
    m_pRoadMap->CheckRespawn();
    m_pRoadMap->EvaluateMotivations(m_pEngines->GetEngineTime());
    m_pDriver->Drive();
    m_pBonusManager->ChooseBonus();
    // Skips the launch while no type has been chosen. A type chosen just now still waits in Launch
    // until the car's inventory shows it as selected.
    if (m_pBonusManager->GetSelectedType() != E_CARBONUS_TYPE::E_CARBONUS_TYPE_NONE)
    {
        m_pBonusManager->UpdateLaunch();
    }
}

void cPNJ::GetDebugText() const
{
    cEngineGraph* pGraph = m_pEngines != nullptr ? m_pEngines->GetGraph() : nullptr;
    // m_bInit is tested before IsPlaying, which goes through the server simulation pointer and
    // would dereference null before the first Init.
    if (!m_bInit || pGraph == nullptr || !IsPlaying())
    {
        return;
    }
    // Each player has its own line: player 2 is drawn at y = 650 + 15 * 2 = 680.
    pGraph->AddDebugText(k_ROAD_MAP_DEBUG_LINE, k_DEBUG_TEXT_X,
                         k_DEBUG_TEXT_Y + k_DEBUG_TEXT_STEP * m_ePlayer);
}

const sPlayerData* cPNJ::GetPlayerData(int32_t ePlayer) const
{
    if (ePlayer < 0 || ePlayer >= static_cast<int32_t>(cServerSim::k_PLAYER_COUNT))
    {
        return nullptr;
    }
    return &m_pServerSim->GetPlayerManager()->GetPlayerData(static_cast<uint32_t>(ePlayer));
}

const sGamePlayer& cPNJ::GetGamePlayer(int32_t ePlayer) const
{
    // The result is a reference and cannot be null, so an index outside 0..7 yields slot 0;
    // callers must check the index if that matters.
    const uint32_t u = ePlayer >= 0 && ePlayer < 8 ? static_cast<uint32_t>(ePlayer) : 0u;
    return m_pEngines->GetDataBank()->GetLocalGameParams().sPlayers[u];
}

const sRaceParams& cPNJ::GetRaceParams() const
{
    return m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams;
}

uint32_t cPNJ::GetCarID() const
{
    const sPlayerData* pData = GetPlayerData(m_ePlayer);
    return pData != nullptr ? pData->m_uCarID : 0u;
}

bool cPNJ::IsPlaying() const
{
    const sPlayerData* pData = GetPlayerData(m_ePlayer);
    return pData != nullptr && pData->m_iState == E_PLAYER_STATE_PLAYING;
}

cResidentCar* cPNJ::GetCar() const
{
    const uint32_t uCarID = GetCarID();
    LC_ASSERT(uCarID != 0, "pPlayerInfos->m_uCarID.Exist()");
    // The ID is looked up again on each call, so the parts do not keep a car pointer that could
    // outlive the car. Callers must handle null.
    cResidentCar* pCar =
        uCarID != 0 ? cResidentCar::Of(m_pWorldAccess->GetResident(uCarID)) : nullptr;
    LC_ASSERT(uCarID == 0 || pCar != nullptr, "pCar");
    return pCar;
}

// The client simulation's advancement over the whole race (laps, scores, rounds by race style):
// a lap fraction would make a leader past the line look last, and is 0 where there is no road.
float cPNJ::GetAdvancement(int32_t ePlayer) const
{
    return m_pClientSim != nullptr && ePlayer >= 0
               ? m_pClientSim->GetPlayerAdvancement(static_cast<uint32_t>(ePlayer))
               : 0.0f;
}

void cPNJ::PostCountdownAck(int32_t iValue)
{
    m_pRequestInbox->PostRequest(NewRequest(sRequestCountDownAck(m_ePlayer, iValue)), true);
}

void cPNJ::SendCarControl(int32_t iControl)
{
    // The order is addressed to the car, not the player, and carries one control; steering and
    // throttle therefore go out as separate orders in the same step.
    sOrderCarControl* pOrder = NewOrderOf<sOrderCarControl>(GetCarID());
    if (pOrder == nullptr)
    {
        return;
    }
    pOrder->m_iControl = iControl;
    pOrder->m_uValue = sPlayerData::k_SCALE_PAD;
    m_pServerSim->SendOrder(pOrder, 0);
}

const cResNode* cPNJ::GetRoadEndNode() const
{
    const cClientRoadAnalyzer* pAnalyzer =
        m_pClientSim != nullptr ? m_pClientSim->GetRoadAnalyzer() : nullptr;
    const sTrackedObject* pRecord =
        pAnalyzer != nullptr ? pAnalyzer->FindTracked(GetCarID()) : nullptr;
    LC_ASSERT(pRecord != nullptr, "object not tracked");
    // A negative slot means the car is tracked but has no start node, which is a normal case and
    // is not reported.
    if (pRecord == nullptr || pRecord->m_iSlot < 0)
    {
        return nullptr;
    }
    // The record holds the link as a start node index plus the number of an outgoing link, so the
    // end node is found by following that link from the start node.
    const cResNode* pStart =
        m_pClientSim->GetGraphManager()->GetNode(static_cast<uint32_t>(pRecord->m_iSlot));
    return pStart != nullptr
               ? static_cast<const cResNode*>(pStart->GetOutgoingNode(pRecord->m_uLink))
               : nullptr;
}
