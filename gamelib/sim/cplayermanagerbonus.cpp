// The bonuses of cPlayerManager: launch and select requests, the ready orders after the reload
// time, and the life of the launched bonus residents on the server.
#include <algorithm>

#include "catomiccarbonus.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cplayermanager.h"
#include "cresidentcar.h"
#include "cresidentcarbonus.h"
#include "cserversim.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "lcidmanager.h"
#include "lcmaths.h"
#include "sdescriptordatas.h"
#include "sorder.h"
#include "srequestbase.h"

namespace
{
// Stands for "no bonus" in the car's answers, but in a select request it means "step to a
// neighbour". Real types run from 0 up to just below it.
constexpr int32_t k_NONE = E_CARBONUS_TYPE::E_CARBONUS_TYPE_NONE;
constexpr int32_t k_KIND_READY = 1, k_KIND_LAUNCHED = 2, k_KIND_SELECTED = 5;
// The two race states in which a step request may search for a held type; a request that names its
// type is not held to them.
constexpr int32_t k_RACE_STARTING = 2, k_RACE_RUNNING = 3;
} // namespace

// Gives null when the slot has no car id, when no resident has that id, or when the resident is
// not a car, so one null test covers all three. The modulo wraps an index of 8 or more instead of
// refusing it: 9 reads slot 1.
cResidentCar* cPlayerManager::CarOf(uint32_t uPlayer) const
{
    const uint32_t uCarID = m_asPlayersData[uPlayer % k_MAX_PLAYERS].m_uCarID;
    return uCarID != 0 ? dynamic_cast<cResidentCar*>(m_pWorldAccess->GetResident(uCarID))
                       : nullptr;
}

// Reads the team from the game parameters, not from the start slots that GetPlayerTeam answers
// with.
int32_t cPlayerManager::TeamOf(uint32_t uPlayer) const
{
    return m_pEngines->GetDataBank()
        ->GetLocalGameParams()
        .sPlayers[uPlayer % k_MAX_PLAYERS]
        .m_sPlayerInfo.m_eTeam;
}

// Freed records stay in the array with id 0 for reuse, so the array's size is not the count. A
// record counts from the moment its id is taken, even before the resident exists, until
// ForgetBonusResident clears it.
uint32_t cPlayerManager::GetLaunchedBonusCount() const
{
    uint32_t uCount = 0;
    for (uint32_t i = 0; i < m_asLaunchedBonuses.GetSize(); ++i)
    {
        uCount += m_asLaunchedBonuses[i].m_uID != 0 ? 1 : 0;
    }
    return uCount;
}

void cPlayerManager::SendBonusState(uint32_t uCarID, int32_t iKind, int32_t eType)
{
    sOrderBonusState* pOrder = NewOrderOf<sOrderBonusState>(uCarID);
    if (pOrder != nullptr)
    {
        pOrder->m_iKind = iKind;
        pOrder->m_iBonusType = eType;
        m_pServerSim->SendOrder(pOrder, 0);
    }
}

// Request 35: a step to the next or previous held type (type 12), or the type itself.
void cPlayerManager::SelectBonus(const sRequestBase* pRequest)
{
    const sRequestSelectBonus* pSelect = RequestAs<sRequestSelectBonus>(pRequest);
    cResidentCar* pCar = pSelect != nullptr ? CarOf(pRequest->m_ePlayer) : nullptr;
    // A lock of 0 or more blocks the request; a negative one means the car is free to choose.
    // LaunchBonus applies the same test.
    if (pCar == nullptr || pCar->GetBonusLock() >= 0)
    {
        return;
    }
    int32_t eType = pSelect->m_iBonus;
    if (eType == k_NONE)
    {
        const int32_t iRace = pCar->GetRaceState();
        if (iRace != k_RACE_STARTING && iRace != k_RACE_RUNNING)
        {
            return;
        }
        // A step of 0 passes true, any other value false. When nothing is found the answer is
        // k_NONE and the selection stays as it was.
        eType = pCar->GetBonusAtom()->FindNextBonus(pSelect->m_uStep == 0);
        if (eType == k_NONE)
        {
            return;
        }
    }
    if (eType < 0 || eType > k_NONE)
    {
        return; // a peer's request with a type that does not exist
    }
    SendBonusState(pCar->GetResidentID(), k_KIND_SELECTED, eType);
}

// Takes an id and records it with the current time, which starts the bonus's life. The first free
// record is reused before the array grows: with ids 5, 0, 7 the new one goes to index 1 and the
// size stays 3. Callers take the id only once they hold an order, so a failed order uses up
// neither id nor record.
uint32_t cPlayerManager::NewBonusResident()
{
    const uint32_t uID = m_pClientSim->GetIdManager().GetID();
    const sLaunchedBonus sRecord{uID, m_pEngines->GetTime()};
    for (uint32_t i = 0; i < m_asLaunchedBonuses.GetSize(); ++i)
    {
        if (m_asLaunchedBonuses[i].m_uID == 0)
        {
            m_asLaunchedBonuses[i] = sRecord;
            return uID;
        }
    }
    m_asLaunchedBonuses.Add(sRecord);
    return uID;
}

// The id must come by value: UpdateLaunchedBonus passes the m_uID of the very record cleared here,
// and through a reference DestroyResident would receive 0.
void cPlayerManager::ForgetBonusResident(uint32_t uID)
{
    for (uint32_t i = 0; i < m_asLaunchedBonuses.GetSize(); ++i)
    {
        if (m_asLaunchedBonuses[i].m_uID == uID)
        {
            m_asLaunchedBonuses[i] = sLaunchedBonus();
        }
    }
    DestroyResident(uID);
}

// The launcher is spared without a test of its own, since it shares its own team; so are its team
// mates. Each opposing car gets a separate order.
void cPlayerManager::SendHitToOpponents(uint32_t uLauncher, int32_t eType)
{
    const int32_t iTeam = TeamOf(uLauncher);
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        if (m_asPlayersData[u].m_iState != E_PLAYER_STATE_PLAYING || TeamOf(u) == iTeam)
        {
            continue;
        }
        sOrder98* pOrder = NewOrderOf<sOrder98>(m_asPlayersData[u].m_uCarID);
        if (pOrder != nullptr)
        {
            pOrder->m_iKind = eType;
            pOrder->m_uValue = 0;
            m_pServerSim->SendOrder(pOrder, 0);
        }
    }
}

// The player must have a car, as the pointer is used unchecked; LaunchBonus has made sure of it.
// Rocket and freeze orders also carry the car's current target, the other types do not.
void cPlayerManager::CreateBonusResident(uint32_t uPlayer, int32_t eType)
{
    const cResidentCar* pCar = CarOf(uPlayer);
    const uint32_t uCarID = pCar->GetResidentID();
    const int32_t iPlayer = static_cast<int32_t>(uPlayer);
    const int32_t iTarget = static_cast<int32_t>(pCar->GetBonusTarget());
    if (eType == E_CARBONUS_TYPE::E_CARBONUS_TYPE_ROCKET)
    {
        sOrderRocketCreate* p = NewOrderOf<sOrderRocketCreate>();
        // The leading *p in the list copies the order onto itself, so what NewOrderOf put in its
        // base part survives the assignment of the new fields.
        if (p != nullptr)
        {
            *p = {*p, NewBonusResident(), uCarID, iTarget, iPlayer,
                  static_cast<float>(lcRand() % 360)};
            m_pServerSim->SendOrder(p, 0);
        }
        return;
    }
    if (eType == E_CARBONUS_TYPE::E_CARBONUS_TYPE_FREEZE)
    {
        sOrderFreezeCreate* p = NewOrderOf<sOrderFreezeCreate>();
        if (p != nullptr)
        {
            *p = {*p, NewBonusResident(), uCarID, iTarget, iPlayer};
            m_pServerSim->SendOrder(p, 0);
        }
        return;
    }
    sOrder* pOrder = nullptr;
    switch (eType)
    {
    case E_CARBONUS_TYPE::E_CARBONUS_TYPE_OIL:
        pOrder = NewOrderOf<sOrderOilCreate>();
        break;
    case E_CARBONUS_TYPE::E_CARBONUS_TYPE_TRAP:
        pOrder = NewOrderOf<sOrderTrapCreate>();
        break;
    case E_CARBONUS_TYPE::E_CARBONUS_TYPE_OBSTACLE:
        pOrder = NewOrderOf<sOrderObstacleCreate>();
        break;
    // Takes every type not named above, so a new bonus type without its own case would be launched
    // as a mortar.
    default:
        pOrder = NewOrderOf<sOrderMortarCreate>();
        break;
    }
    if (pOrder == nullptr)
    {
        return;
    }
    // The four share one layout: new id, launcher car, launcher player.
    sOrderOilCreate* p = static_cast<sOrderOilCreate*>(pOrder);
    // Kept in a local because the oil case below still needs the id after the order has been
    // handed to SendOrder.
    const uint32_t uID = NewBonusResident();
    p->m_uID = uID;
    p->m_uCarID = uCarID;
    p->m_iLauncher = iPlayer;
    m_pServerSim->SendOrder(pOrder, 0);
    // Such a slick is created and destroyed in direct succession. The create order must go first,
    // or the destroy order would name a resident that does not exist yet; afterwards Update no
    // longer tracks it.
    if (eType == E_CARBONUS_TYPE::E_CARBONUS_TYPE_OIL && !pCar->KeepsOilSlick())
    {
        ForgetBonusResident(uID);
    }
}

// Request 34: the selected bonus leaves the car; the reload time starts.
void cPlayerManager::LaunchBonus(const sRequestBase* pRequest)
{
    const uint32_t uPlayer = pRequest->m_ePlayer;
    // The range test has to come first, since it guards the array access beside it.
    if (uPlayer >= k_MAX_PLAYERS || m_asPlayersData[uPlayer].m_iState != E_PLAYER_STATE_PLAYING)
    {
        return;
    }
    cResidentCar* pCar = CarOf(uPlayer);
    if (pCar == nullptr || pCar->GetBonusLock() >= 0)
    {
        return;
    }
    const int32_t eType = pCar->GetBonusAtom()->GetSelectedBonus();
    if (eType == k_NONE)
    {
        return;
    }
    sPlayerData& rPlayer = m_asPlayersData[uPlayer];
    sCarBonusState sState;
    pCar->GetBonusAtom()->GetBonusState(eType, sState);
    // Setting the time and clearing the flag together arms UpdateBonusReady. A launch at 100.0
    // with a reload time of 5 gives 105.0, and the ready order leaves on the first step later than
    // that.
    rPlayer.m_tBonusReady = m_pEngines->GetTime() + sState.m_tReloadTime;
    rPlayer.m_uBonusReady = 0;
    switch (eType)
    {
    case E_CARBONUS_TYPE::E_CARBONUS_TYPE_BOOST:
    case E_CARBONUS_TYPE::E_CARBONUS_TYPE_REFILL:
    case E_CARBONUS_TYPE::E_CARBONUS_TYPE_SHIELD:
        // These three need no resident and no order to other cars; the launched state sent after
        // the switch is all that goes out.
        break;
    case E_CARBONUS_TYPE::E_CARBONUS_TYPE_EMP:
    case E_CARBONUS_TYPE::E_CARBONUS_TYPE_FLASH:
        SendHitToOpponents(uPlayer, eType);
        break;
    case E_CARBONUS_TYPE::E_CARBONUS_TYPE_TIMEWARP:
        if (sOrderTimeWarp* p = NewOrderOf<sOrderTimeWarp>())
        {
            p->m_iLauncher = static_cast<int32_t>(uPlayer);
            m_pServerSim->SendOrder(p, 0);
        }
        break;
    default:
        CreateBonusResident(uPlayer, eType);
        break;
    }
    SendBonusState(pCar->GetResidentID(), k_KIND_LAUNCHED, eType);
}

void cPlayerManager::Update()
{
    UpdateBonusReady();
    // Walking by index is sound here because a bonus that ends only has its record cleared; the
    // array does not shrink during the loop.
    for (uint32_t i = 0; i < m_asLaunchedBonuses.GetSize(); ++i)
    {
        if (m_asLaunchedBonuses[i].m_uID != 0)
        {
            UpdateLaunchedBonus(m_asLaunchedBonuses[i]);
        }
    }
}

void cPlayerManager::UpdateBonusReady()
{
    const double dNow = m_pEngines->GetTime();
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        sPlayerData& rPlayer = m_asPlayersData[u];
        // The car is looked up only while a ready order is still due. Without a car the flag stays
        // 0, so the check repeats each step; a fresh record, with flag and time both 0, therefore
        // gets its first ready order soon after its car appears.
        const cResidentCar* pCar = rPlayer.m_uBonusReady == 0 ? CarOf(u) : nullptr;
        if (pCar == nullptr || !(rPlayer.m_tBonusReady < dNow))
        {
            continue;
        }
        rPlayer.m_uBonusReady = 1;
        SendBonusState(rPlayer.m_uCarID, k_KIND_READY, pCar->GetBonusAtom()->GetSelectedType());
    }
}

// Moves a bonus on by its life status. Launched at 10.0 with a life time of 20, it is ordered to
// die after 30.0; if it was last seen dying at 31.5 and the post life time is 2, it is destroyed
// after 33.5.
void cPlayerManager::UpdateLaunchedBonus(sLaunchedBonus& rRecord)
{
    const cResidentCarBonus* pBonus =
        dynamic_cast<const cResidentCarBonus*>(m_pWorldAccess->GetResident(rRecord.m_uID));
    if (pBonus == nullptr)
    {
        return; // its creation order has not reached the world yet
    }
    const double dNow = m_pEngines->GetTime();
    const sCarBonus& rData = pBonus->GetBonusData();
    switch (pBonus->GetLifeStatus())
    {
    case cResidentCarBonus::E_CARBONUS_STATUS_LIVING:
        if (pBonus->GetBonusType() == E_CARBONUS_TYPE::E_CARBONUS_TYPE_MORTAR)
        {
            UpdateBonusTarget(rRecord.m_uID);
        }
        // The launch time is left alone here, so the order is repeated each step until the
        // resident's status changes.
        if (dNow > rRecord.m_tTime + rData.m_tLifeTime)
        {
            if (sOrder105* p = NewOrderOf<sOrder105>(rRecord.m_uID))
            {
                p->m_iValue = cResidentCarBonus::E_CARBONUS_STATUS_DYING;
                m_pServerSim->SendOrder(p, 0);
            }
        }
        break;
    case cResidentCarBonus::E_CARBONUS_STATUS_DYING:
        // Overwritten on each dying step, so once the bonus is dead the record holds the last
        // moment it was seen dying, and the post life time counts from there.
        rRecord.m_tTime = dNow;
        break;
    case cResidentCarBonus::E_CARBONUS_STATUS_DEAD:
        if (dNow > rRecord.m_tTime + rData.m_tPostLifeTime)
        {
            // Clears the record behind rRecord, so nothing may use it after this call.
            ForgetBonusResident(rRecord.m_uID);
        }
        break;
    default:
        break;
    }
}

void cPlayerManager::DestroyLaunchedBonuses()
{
    for (uint32_t i = 0; i < m_asLaunchedBonuses.GetSize(); ++i)
    {
        // The ids are held only in these records, so the destroy orders must go out before the
        // array is emptied.
        DestroyResident(m_asLaunchedBonuses[i].m_uID);
    }
    m_asLaunchedBonuses.RemoveAll();
}

// Sends an order only when the leader's team differs from the target's team. With no target the
// launcher's team stands in, so a bonus of team 0 gets a target once team 1 leads, then stays
// quiet while team 1 leads, even if another of its cars takes over. When team 0 leads again, the
// target is set to 0.
void cPlayerManager::UpdateBonusTarget(uint32_t uBonusID)
{
    const cResidentCarBonus* pBonus =
        dynamic_cast<const cResidentCarBonus*>(m_pWorldAccess->GetResident(uBonusID));
    // A missing bonus becomes 9 and a negative player turns into a huge unsigned value, so the
    // single range test below rejects both and pBonus is known to be valid after it.
    const uint32_t uLauncher = pBonus != nullptr ? static_cast<uint32_t>(pBonus->GetPlayer()) : 9;
    if (uLauncher >= k_MAX_PLAYERS)
    {
        return;
    }
    const cResidentCar* pTarget =
        dynamic_cast<const cResidentCar*>(m_pWorldAccess->GetResident(pBonus->GetTargetID()));
    const int32_t iTargetTeam = pTarget != nullptr ? pTarget->GetTeam() : TeamOf(uLauncher);
    // The progress is the advancement the host's client simulation keeps for each player.
    uint32_t uLeader = uLauncher;
    // The launcher's own progress is the mark to beat, and the comparison is strict: on a tie the
    // launcher, or the player found first, remains leader.
    float fBest = m_pClientSim->GetPlayerAdvancement(uLauncher);
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        const float fProgress = m_pClientSim->GetPlayerAdvancement(u);
        if (m_asPlayersData[u].m_iState == E_PLAYER_STATE_PLAYING && fProgress > fBest)
        {
            fBest = fProgress;
            uLeader = u;
        }
    }
    const int32_t iLeaderTeam = TeamOf(uLeader);
    if (iLeaderTeam == iTargetTeam)
    {
        return;
    }
    if (sOrderBonusTarget* p = NewOrderOf<sOrderBonusTarget>(uBonusID))
    {
        p->m_uTargetCarID = iLeaderTeam == TeamOf(uLauncher) ? 0 : m_asPlayersData[uLeader].m_uCarID;
        m_pServerSim->SendOrder(p, 0);
    }
}
