/*
 * Builds, steps and frees the computer drivers of a server simulation, steered by orders. A game
 * parameters order rebuilds the list, a validation order of kind 0 and value 0 turns stepping on,
 * and a start order with 0 or a player reset turns it off. Orders are then passed on to the
 * drivers themselves, and Update steps those whose player plays while the switch is on.
 */
#include "cpnjmanager.h"

#include "cpnj.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "sorder.h"

namespace
{
constexpr int32_t k_SLOT_COMPUTER = 1; // sGamePlayer::m_iSlotUse
constexpr int32_t k_VALIDATION_COUNTDOWN = 0;
} // namespace

cPNJManager::~cPNJManager()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
    m_apPNJ.FreeStorage();
}

void cPNJManager::Init(cServerSim* pServerSim, cClientSim* pClientSim, cWorldAccess* pWorldAccess,
                       cEngines* pEngines, cRequestInbox* pRequestInbox)
{
    if (m_bInit)
    {
        // The old drivers hold the old pointers, so they are deleted before these are replaced.
        Close();
    }
    m_pServerSim = pServerSim;
    m_pClientSim = pClientSim;
    m_pWorldAccess = pWorldAccess;
    m_pEngines = pEngines;
    m_pRequestInbox = pRequestInbox;
    m_bActive = false;
    m_bInit = true;
}

void cPNJManager::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    FreeDrivers();
    m_bActive = false;
    m_bInit = false;
}

bool cPNJManager::TakesOrder(uint32_t uType)
{
    // A type missing here would not reach the drivers. The car reload has no case in
    // ProcessOrder's switch: it is listed for the drivers' own ProcessOrder.
    return uType == sOrderGameParams::k_TYPE || uType == sOrderGameStart::k_TYPE ||
           uType == sOrderPlayerReset::k_TYPE || uType == sOrderValidation::k_TYPE ||
           uType == sOrderCarsReload::k_TYPE;
}

void cPNJManager::ProcessOrder(const sOrder* pOrder)
{
    if (!m_bInit)
    {
        return;
    }
    switch (pOrder->GetType())
    {
    case sOrderGameParams::k_TYPE:
        CreateDrivers(pOrder);
        break;
    case sOrderGameStart::k_TYPE:
    {
        const sOrderGameStart* pStart = OrderAs<sOrderGameStart>(pOrder);
        // A start order can keep the switch on or clear it, but not set it: that is left to the
        // countdown reaching 0.
        m_bActive = m_bActive && pStart != nullptr && pStart->m_uStart != 0;
        break;
    }
    case sOrderPlayerReset::k_TYPE:
        m_bActive = false;
        break;
    case sOrderValidation::k_TYPE:
    {
        const sOrderValidation* pValidation = OrderAs<sOrderValidation>(pOrder);
        if (pValidation != nullptr && pValidation->m_iKind == k_VALIDATION_COUNTDOWN &&
            pValidation->m_fValue == 0.0f)
        {
            m_bActive = true;
        }
        break;
    }
    default:
        break;
    }
    // Runs after the switch, so drivers just created from a parameters order receive that same
    // order first.
    for (uint32_t u = 0; u < m_apPNJ.GetSize(); ++u)
    {
        m_apPNJ[u]->ProcessOrder(pOrder);
    }
}

// A driver for every active slot of a computer, with the slot's car model.
void cPNJManager::CreateDrivers(const sOrder* pOrder)
{
    // Freed before the order is checked: one that is not a parameters order leaves no drivers.
    // m_bActive stays as it was.
    FreeDrivers();
    const sOrderGameParams* pParams = OrderAs<sOrderGameParams>(pOrder);
    if (pParams == nullptr)
    {
        return;
    }
    for (int32_t ePlayer = 0; ePlayer < 8; ++ePlayer)
    {
        const sGamePlayer& rPlayer = pParams->m_sGameParams.sPlayers[ePlayer];
        if (!rPlayer.m_sPlayerInfo.m_bActive || rPlayer.m_iSlotUse != k_SLOT_COMPUTER)
        {
            continue;
        }
        cPNJ* pPNJ = LC_NEW(cPNJ)();
        m_apPNJ.Add(pPNJ);
        // The driver is told its slot, which differs from its index here: computers in slots 2 and
        // 5 become drivers 0 and 1.
        pPNJ->Init(m_pServerSim, m_pClientSim, m_pWorldAccess, m_pEngines, m_pRequestInbox, ePlayer,
                   rPlayer.m_sPlayerInfo.eCar.Get());
    }
}

void cPNJManager::FreeDrivers()
{
    for (uint32_t u = 0; u < m_apPNJ.GetSize(); ++u)
    {
        m_apPNJ[u]->Close();
        LC_DELETE(m_apPNJ[u]);
        m_apPNJ[u] = nullptr;
    }
    m_apPNJ.RemoveAll();
}

void cPNJManager::Update()
{
    if (!m_bInit || !m_bActive)
    {
        return;
    }
    for (uint32_t u = 0; u < m_apPNJ.GetSize(); ++u)
    {
        if (m_apPNJ[u]->IsPlaying())
        {
            m_apPNJ[u]->Step();
        }
    }
}
