#include "corderinbox.h"

#include <cstring>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "clooper.h"
#include "cnet.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "lcstringfixed.h"
#include "screationorders.h"
#include "slevelinfo.h"
#include "sorder.h"

cOrderInbox::~cOrderInbox()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

void cOrderInbox::Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cClientSim* pClientSim)
{
    if (m_bInit)
    {
        Close();
    }
    m_pWorldAccess = pWorldAccess;
    m_pEngines = pEngines;
    m_pClientSim = pClientSim;
    m_bInit = true;
}

void cOrderInbox::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
}

namespace
{
constexpr int32_t k_PLAYERS = 8;
constexpr int32_t k_LAST_VALIDATION_KIND = 10;
constexpr int32_t k_LOADING_PHASES = 4;
constexpr int32_t k_MAX_LOADING_STEPS = 100000; // far above any level's sections

bool IsInTable(int32_t iValue, int32_t iCount)
{
    return iValue >= 0 && iValue < iCount;
}

// A fixed string of a peer's record holds its text and terminator within its buffer.
template <uint32_t N> bool IsWithinBuffer(const lcStringFixed<N>& rText)
{
    const uint32_t uBytes = (rText.GetLength() + 1) * (rText.IsWide() ? 2u : 1u);
    return uBytes <= N;
}

// Every value of the host's parameters that indexes a table or sizes a copy.
bool AreGameParamsInRange(const sGameParams& rParams)
{
    const sRaceParams& rRace = rParams.m_sRaceParams;
    bool bValid = IsInTable(rRace.m_iRaceStyle, E_RACESTYLE_MAX + 1) &&
                  IsInTable(rRace.m_eCarType, E_CAR_TYPES::E_CAR_TYPE_MAX + 1) &&
                  IsInTable(rParams.m_eChallenge, E_CHALLENGES::E_CHALLENGE_MAX + 1) &&
                  IsWithinBuffer(rParams.m_sLevelName);
    for (const sGamePlayer& rEntry : rParams.sPlayers)
    {
        const sPlayerInfo& rInfo = rEntry.m_sPlayerInfo;
        bValid = bValid && IsWithinBuffer(rInfo.m_sName) &&
                 IsInTable(rInfo.eCountry, E_COUNTRIES::E_COUNTRY_MAX) &&
                 IsInTable(rInfo.eCar, E_CARS::E_CAR_MAX + 1) &&
                 IsInTable(rInfo.m_eTeam, E_PLAYER_TEAMS::E_PLAYER_TEAM_MAX + 1);
    }
    return bValid;
}

void NormalizeGameParams(sOrder* pOrder)
{
    if (pOrder->GetType() != sOrderGameParams::k_TYPE)
    {
        return;
    }
    sGameParams& rParams = static_cast<sOrderGameParams*>(pOrder)->m_sGameParams;
    NormalizeBool(rParams.m_bChanged);
    for (sGamePlayer& rPlayer : rParams.sPlayers)
    {
        NormalizeBool(rPlayer.m_sPlayerInfo.m_bActive);
    }
}
} // namespace

void cOrderInbox::SetOrderObserver(tOrderObserver pfnObserver, void* pContext)
{
    m_pfnObserver = pfnObserver;
    m_pObserverContext = pContext;
}

void cOrderInbox::ReceiveOrder(sOrder* pOrder)
{
    if (!CheckOrderSize(pOrder))
    {
        FreeOrder(pOrder);
        return;
    }
    NormalizeGameParams(pOrder);
    if (m_pEngines->GetNet()->IsNetworkClient() && !IsTrustworthy(pOrder))
    {
        FreeOrder(pOrder);
        return;
    }
    if (!m_pEngines->GetNet()->IsNetworkClient())
    {
        pOrder->StampServer(
            static_cast<uint32_t>(m_pEngines->GetDataBank()->GetLocalGameParams().m_iSimLoop));
    }
    if (m_pfnObserver != nullptr)
    {
        m_pfnObserver(m_pObserverContext, *pOrder);
    }
    m_pClientSim->PreProcessOrder(pOrder);
    m_pWorldAccess->ProcessOrder(pOrder);
    m_pClientSim->ProcessOrder(pOrder);
}

// The server of a network client may lie: an order whose values would reach an assertion check
// (made for this program's own mistakes) or a table with no such entry is dropped with a trace.
bool cOrderInbox::IsTrustworthy(const sOrder* pOrder) const
{
    const char* pFault = nullptr;
    switch (pOrder->GetType())
    {
    case sOrderWorldCreate::k_TYPE:
        pFault = m_pClientSim->GetWorldID() != 0 ? "makes a second world" : nullptr;
        break;
    case sOrderCameraCreate::k_TYPE:
    case sOrderCameraManagerCreate::k_TYPE:
    {
        const bool bFree =
            pOrder->GetType() == sOrderCameraCreate::k_TYPE
                ? static_cast<const sOrderCameraCreate*>(pOrder)->m_uOne == 0
                : static_cast<const sOrderCameraManagerCreate*>(pOrder)->m_iCameraKind == 0;
        pFault =
            bFree && m_pClientSim->GetWorldCameraID() != 0 ? "makes a second free camera" : nullptr;
        break;
    }
    case sOrderDestroy::k_TYPE:
    {
        const uint32_t uID = static_cast<const sOrderDestroy*>(pOrder)->m_uResidentID;
        pFault =
            uID == 0 || m_pWorldAccess->GetResident(uID) == nullptr ? "names no resident" : nullptr;
        break;
    }
    case sOrderValidation::k_TYPE:
        if (m_pClientSim->GetPlayerFromCar(pOrder->GetResidentID()) == cClientSim::k_PLAYER_NONE)
        {
            pFault = "addresses no player's car";
        }
        else if (!IsInTable(static_cast<const sOrderValidation*>(pOrder)->m_iKind,
                            k_LAST_VALIDATION_KIND + 1))
        {
            pFault = "has no such kind";
        }
        break;
    case sOrderLoadingProgress::k_TYPE:
    {
        const sOrderLoadingProgress* pLoading = static_cast<const sOrderLoadingProgress*>(pOrder);
        pFault = !IsInTable(pLoading->m_iPhase, k_LOADING_PHASES) ||
                         !IsInTable(pLoading->m_iStepCount, k_MAX_LOADING_STEPS)
                     ? "has no such phase or step count"
                     : nullptr;
        break;
    }
    case sOrderLocalPlayer::k_TYPE:
    {
        const sOrderLocalPlayer* pLocal = static_cast<const sOrderLocalPlayer*>(pOrder);
        pFault = pLocal->m_uComputerDriver != 0 && IsInTable(pLocal->m_iPlayer, k_PLAYERS) &&
                         m_pClientSim->IsLocalPNJ(static_cast<uint32_t>(pLocal->m_iPlayer))
                     ? "gives a computer driver twice"
                     : nullptr;
        break;
    }
    case sOrderGameStatus::k_TYPE:
    {
        const int32_t iStatus = static_cast<const sOrderGameStatus*>(pOrder)->m_iStatus;
        pFault = iStatus < E_GAMESTATUS_NONE || iStatus >= E_GAMESTATUS_MAX ? "has no such status"
                                                                            : nullptr;
        break;
    }
    case sOrderGameParams::k_TYPE:
        pFault = AreGameParamsInRange(static_cast<const sOrderGameParams*>(pOrder)->m_sGameParams)
                     ? nullptr
                     : "holds a value outside its table";
        break;
    default:
        break;
    }
    if (pFault == nullptr)
    {
        return true;
    }
    LC_TRACE("order %u of the server refused: it %s", pOrder->GetType(), pFault);
    return false;
}
