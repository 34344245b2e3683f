/*
 * Takes in the orders meant for this machine's world, screens them and passes the accepted ones to
 * the client simulation and the world. ReceiveOrder drives it: an order must pass the size check,
 * then a network client puts it through IsTrustworthy, while any other machine stamps it with its
 * simulation loop. A refused order is freed and goes no further. The screening is a chain of
 * functions that return null for an order they accept, or the words that end the trace line.
 * Several of them compare the order with the present state of the client and world, so Init must
 * have supplied both beforehand.
 */
#include "corderinbox.h"

#include <cmath>
#include <cstring>

#include "cclientgraphmanager.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "clooper.h"
#include "cnet.h"
#include "cresidentcamera.h"
#include "cresidentcar.h"
#include "cresidentcarbonus.h"
#include "cresidentcontroller.h"
#include "cresidentlight.h"
#include "cresidentobject.h"
#include "cresidentpickupbonus.h"
#include "csoundeventmanager.h"
#include "cworld.h"
#include "cworldaccess.h"
#include "cworldcontrollers.h"
#include "lcglobals.h"
#include "lcnodemodule.h"
#include "lcstringfixed.h"
#include "lgcamerasettings.h"
#include "lglightmanager.h"
#include "lgmatrix.h"
#include "screationorders.h"
#include "sgraphorders.h"
#include "slevelinfo.h"
#include "sorder.h"

// The destructor closes nothing itself; it asserts that Close has already run.
cOrderInbox::~cOrderInbox()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

// Calling it again closes first, then the new pointers replace the old ones. The pointers are
// borrowed, and ReceiveOrder uses them without a null test, so all three must be valid before the
// first order.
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
// The last kind is itself valid, so its test adds 1, while the counts below are exclusive bounds:
// k_LOADING_PHASES gives phases 0 to 3, of which 3 is the destroy.
constexpr int32_t k_LAST_VALIDATION_KIND = 10;
constexpr int32_t k_LOADING_PHASES = 4;
constexpr int32_t k_LOADING_DESTROY = 3;
constexpr int32_t k_MAX_LOADING_STEPS = 100000; // far above any level's sections

bool IsInTable(int32_t iValue, int32_t iCount)
{
    return iValue >= 0 && iValue < iCount;
}

// The countdown steps a car's display has a picture or a wait for: -3, -2 and 0..3.
bool IsShownCountdownStep(float fValue)
{
    // Casting NaN or a float outside the int range is undefined in C++, so this test must come
    // before the cast; 2.0e9 lies just under INT32_MAX. The cast cuts toward zero: 3.9 counts as
    // step 3 and -2.7 as -2, while -1.5 becomes -1 and is refused.
    if (!std::isfinite(fValue) || std::fabs(fValue) >= 2.0e9f)
    {
        return false;
    }
    const int32_t iStep = static_cast<int32_t>(fValue);
    return iStep == -3 || iStep == -2 || (iStep >= 0 && iStep <= 3);
}

// A fixed string of a peer's record holds its text and terminator within its buffer.
template <uint32_t N> bool IsWithinBuffer(const lcStringFixed<N>& rText)
{
    // N counts bytes. In a 64-byte buffer a wide text of 31 characters needs (31 + 1) * 2 = 64 and
    // fits; 32 characters need 66 and do not.
    const uint32_t uBytes = (rText.GetLength() + 1) * (rText.IsWide() ? 2u : 1u);
    return uBytes <= N;
}

// Every value of the host's parameters that indexes a table or sizes a copy.
bool AreGameParamsInRange(const sGameParams& rParams)
{
    const sRaceParams& rRace = rParams.m_sRaceParams;
    // A bound of MAX + 1 lets the MAX value itself pass, as for race style, car type, car and
    // team; the country's bound is MAX, so its MAX fails. CreationFault is stricter and refuses a
    // car or team of MAX.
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
    // A bool that arrives as raw bytes can hold something other than 0 or 1, and reading such a
    // value is undefined in C++. The order is corrected in place, before IsTrustworthy, the
    // observer or the simulation reads it.
    NormalizeBool(rParams.m_bChanged);
    for (sGamePlayer& rPlayer : rParams.sPlayers)
    {
        NormalizeBool(rPlayer.m_sPlayerInfo.m_bActive);
    }
}
} // namespace

// The observer is not shown refused orders; it runs on accepted ones, after stamping and before
// the simulation. A null function turns it off, and pContext is handed back to it unchanged.
void cOrderInbox::SetOrderObserver(tOrderObserver pfnObserver, void* pContext)
{
    m_pfnObserver = pfnObserver;
    m_pObserverContext = pContext;
}

void cOrderInbox::ReceiveOrder(sOrder* pOrder)
{
    // The size check comes first because the later steps cast the order to the struct of its type
    // and read its fields; a short order would be read past its end.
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
    // The client gets the order twice, once on each side of the world's turn, so these three calls
    // must keep their sequence. Nothing is freed here once an order has been accepted.
    m_pClientSim->PreProcessOrder(pOrder);
    m_pWorldAccess->ProcessOrder(pOrder);
    m_pClientSim->ProcessOrder(pOrder);
}

// A world's order that names a resident would go to that resident and still be read by the
// client as the world's, past the checks of its kind (some residents' orders also go to the
// world: only this direction is refused).
const char* cOrderInbox::AddresseeFault(const sOrder* pOrder)
{
    return GetOrderCatalogueEntry(pOrder->GetType()).m_eTo == E_ORDER_TO_WORLD &&
                   pOrder->GetResidentID() != 0
               ? "names a resident, but is the world's"
               : nullptr;
}

// A road graph's node goes to a free slot of the table, and its links and driving data to
// nodes it holds.
const char* cOrderInbox::GraphOrderFault(const sOrder* pOrder) const
{
    const cClientGraphManager* pManager = m_pClientSim->GetGraphManager();
    const uint32_t uType = pOrder->GetType();
    // Without a graph manager there is no table to check against, and orders of other types pass.
    if (pManager == nullptr ||
        (uType != sOrderGraphNodeCreate::k_TYPE && uType != sOrderRoadGraphLink::k_TYPE &&
         uType != sOrderRoadGraphData::k_TYPE))
    {
        return nullptr;
    }
    auto IsNode = [pManager](uint32_t uSlot)
    {
        // The bound is tested first, so GetNode is not asked about a slot above k_GRAPH_MAX_SLOT,
        // which is itself a valid slot.
        return uSlot <= uint32_t(k_GRAPH_MAX_SLOT) && pManager->GetNode(uSlot) != nullptr;
    };
    if (uType == sOrderRoadGraphLink::k_TYPE)
    {
        const sOrderRoadGraphLink* p = static_cast<const sOrderRoadGraphLink*>(pOrder);
        return IsNode(p->m_uValue1) && IsNode(p->m_uValue2) ? nullptr : "links no graph node";
    }
    if (uType == sOrderRoadGraphData::k_TYPE)
    {
        return IsNode(GraphOrders::GetNodeDataSlot(*static_cast<const sOrderRoadGraphData*>(pOrder)))
                   ? nullptr
                   : "gives the data of no graph node";
    }
    const int32_t iSlot =
        static_cast<int32_t>(static_cast<const sOrderGraphNodeCreate*>(pOrder)->m_uNodeID);
    // A node id of -1 asks for the next free slot. Any other negative id turns into a huge
    // unsigned one, -2 into 4294967294, and fails the bound below.
    const uint32_t uSlot = iSlot == -1 ? pManager->GetGraph()->GetNextFreeSlot() : uint32_t(iSlot);
    return uSlot <= uint32_t(k_GRAPH_MAX_SLOT) && pManager->GetNode(uSlot) == nullptr
               ? nullptr
               : "makes a graph node in no free slot";
}

// The server of a network client may lie: an order whose values would reach an assertion check
// (made for this program's own mistakes) or a table with no such entry is dropped with a trace.
bool cOrderInbox::IsTrustworthy(const sOrder* pOrder) const
{
    // The checks run from the switch on the type, through the index fields, to the addressee,
    // graph and resident functions, and the first fault found decides. Each text completes a trace
    // that ends in "it", so a new one must start with a verb.
    const char* pFault = nullptr;
    switch (pOrder->GetType())
    {
    case sOrderWorldCreate::k_TYPE:
        pFault = m_pClientSim->GetWorldID() != 0 ? "makes a second world" : nullptr;
        break;
    case sOrderCameraCreate::k_TYPE:
    case sOrderCameraManagerCreate::k_TYPE:
    {
        // The two orders mark the free camera in different fields, both with 0. The limit of one
        // holds for free cameras alone; other cameras may be added while it exists.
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
        // With m_uFlag 0 the order needs just a player's car and a kind from 0 to 10. A nonzero
        // flag puts it on display, so kind 8 is refused and kind 0, the countdown, must carry a
        // step that IsShownCountdownStep accepts.
        if (m_pClientSim->GetPlayerFromCar(pOrder->GetResidentID()) == cClientSim::k_PLAYER_NONE)
        {
            pFault = "addresses no player's car";
        }
        else if (!IsInTable(static_cast<const sOrderValidation*>(pOrder)->m_iKind,
                            k_LAST_VALIDATION_KIND + 1))
        {
            pFault = "has no such kind";
        }
        else if (const sOrderValidation* pValidation =
                     static_cast<const sOrderValidation*>(pOrder);
                 pValidation->m_uFlag != 0)
        {
            // Kind 8 is never shown: the display has nothing for it.
            if (pValidation->m_iKind == 8)
            {
                pFault = "shows a kind that has no display";
            }
            else if (pValidation->m_iKind == 0 && !IsShownCountdownStep(pValidation->m_fValue))
            {
                pFault = "shows no such countdown step";
            }
        }
        break;
    case sOrderLoadingProgress::k_TYPE:
    {
        const sOrderLoadingProgress* pLoading = static_cast<const sOrderLoadingProgress*>(pOrder);
        // A step count of 0 passes; 100000 is the first one refused.
        pFault = !IsInTable(pLoading->m_iPhase, k_LOADING_PHASES) ||
                         !IsInTable(pLoading->m_iStepCount, k_MAX_LOADING_STEPS)
                     ? "has no such phase or step count"
                     : nullptr;
        // Phase 3 is the one phase here that needs a loading screen to exist already.
        if (pFault == nullptr && pLoading->m_iPhase == k_LOADING_DESTROY &&
            !m_pClientSim->HasLoadingScreen())
        {
            pFault = "destroys no loading screen";
        }
        break;
    }
    case sOrderLocalPlayer::k_TYPE:
    {
        const sOrderLocalPlayer* pLocal = static_cast<const sOrderLocalPlayer*>(pOrder);
        // The range test keeps IsLocalPNJ from being asked about a player outside 0 to 7; such a
        // player is no fault at this point and goes on to the later checks.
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
    // This fault returns on its own because its trace gives the field's name and value, which the
    // plain texts of pFault cannot carry.
    const sOrderIndexField* pField = pFault == nullptr ? FindOrderIndexFault(pOrder) : nullptr;
    if (pField != nullptr)
    {
        LC_TRACE("order %u of the server refused: its %s %d has no entry", pOrder->GetType(),
                 pField->m_pName, ReadOrderIndexField(pOrder, *pField));
        return false;
    }
    // The creation and sound checks in ResidentOrderFault look at orders with resident id 0. A
    // world order that named a resident would skip them, which is why AddresseeFault has to be
    // part of this chain.
    pFault = pFault != nullptr ? pFault : AddresseeFault(pOrder);
    pFault = pFault != nullptr ? pFault : GraphOrderFault(pOrder);
    pFault = pFault != nullptr ? pFault : ResidentOrderFault(pOrder);
    if (pFault == nullptr)
    {
        return true;
    }
    LC_TRACE("order %u of the server refused: it %s", pOrder->GetType(), pFault);
    return false;
}

namespace
{
constexpr int32_t k_VIEWS = 4;
constexpr int32_t k_BONUS_TYPES = cResidentPickUpBonus::k_BONUS_NONE; // 0..11
// Action 0 lies inside this bound, so CarOrderFault refuses it separately.
constexpr int32_t k_BONUS_ACTIONS = 6;                                 // 1..5
constexpr int32_t k_BONUS_STATUSES = 3;                                // living, dying, dead
constexpr int32_t k_LIGHTING_METHODS = 5;                               // 0..4
constexpr int32_t k_SHADOW_STYLES = 3;                                  // E_SHADOWCASTER_MAX

bool IsCarControl(int32_t iControl)
{
    return iControl == 1 || iControl == 2 || iControl == 7 || iControl == 8;
}

// The bonuses whose hit a car shows.
bool IsBonusHit(int32_t iKind)
{
    using E = E_CARBONUS_TYPE;
    return iKind == E::E_CARBONUS_TYPE_OIL || iKind == E::E_CARBONUS_TYPE_EMP ||
           iKind == E::E_CARBONUS_TYPE_TRAP || iKind == E::E_CARBONUS_TYPE_FREEZE ||
           iKind == E::E_CARBONUS_TYPE_TIMEWARP || iKind == E::E_CARBONUS_TYPE_FLASH;
}

bool IsCarCameraKind(int32_t iKind)
{
    return iKind == 0 || iKind == 1 || iKind == 3;
}

bool IsFinite(const P3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A light's direction must have a length; every value of a placement must be finite.
bool IsDirection(const P3d& v)
{
    return IsFinite(v) && (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f);
}

bool IsFiniteMatrix(const lgMatrix& m)
{
    return IsFinite(m.GetRow(0)) && IsFinite(m.GetRow(1)) && IsFinite(m.GetRow(2)) &&
           IsFinite(m.GetRow(3));
}

// A sound event plays when it was registered, with a position exactly when it is a 3D event.
const char* SoundEventFault(const cSoundEventManager* pEvents, const sOrder* pOrder)
{
    if (pOrder->GetType() == sOrderSoundEventRegister::k_TYPE)
    {
        const sOrderSoundEventRegister* p = static_cast<const sOrderSoundEventRegister*>(pOrder);
        // Registering needs files known for the event; releasing needs the event to be registered
        // now. Registering one that is already registered is no fault here.
        if (p->m_uRegister != 0)
        {
            return cSoundEventManager::GetEventFiles(p->m_uEvent) == nullptr ? "has no such sound event"
                                                                            : nullptr;
        }
        return pEvents->GetEvent(p->m_uEvent) == nullptr ? "releases a sound event not registered"
                                                         : nullptr;
    }
    // ResidentOrderFault calls this for the register and play orders alone, so what is left here
    // is a play order and the cast holds.
    const sOrderSoundEventPlay* p = static_cast<const sOrderSoundEventPlay*>(pOrder);
    if (pEvents->GetEvent(p->m_uEvent) == nullptr)
    {
        return "plays a sound event not registered";
    }
    // Events below E_2D_SOUND_EVENT_MAX are 2D and those above are 3D. The marker itself is
    // neither, so playing it fails with or without a position.
    const bool b3D = p->m_uEvent > E_2D_SOUND_EVENT_MAX;
    const bool b2D = p->m_uEvent < E_2D_SOUND_EVENT_MAX;
    return (p->m_uHasPosition != 0 ? b3D : b2D) ? nullptr : "plays a sound event at a wrong place";
}
} // namespace

// The values of an order to a resident, or of a creation or sound order to the world, that
// would reach the resident's assertion checks.
const char* cOrderInbox::ResidentOrderFault(const sOrder* pOrder) const
{
    uint32_t uNewID = 0;
    if (pOrder->GetResidentID() == 0 && cWorld::GetCreationID(pOrder, uNewID))
    {
        // Id 0 means no resident, and k_MAX_RESIDENTS is one past the last valid id.
        if (uNewID == 0 || uNewID >= cResidentController::k_MAX_RESIDENTS)
        {
            return "creates no valid id";
        }
        // The world resident opens the collision spaces every other resident is made in.
        const uint32_t uWorld = m_pClientSim->GetWorldID();
        // The order that makes the world is exempt, as it comes before there is a world to find.
        if (pOrder->GetType() != sOrderWorldCreate::k_TYPE &&
            (uWorld == 0 || m_pWorldAccess->GetResident(uWorld) == nullptr))
        {
            return "creates a resident in no world";
        }
        return CreationFault(pOrder);
    }
    const uint32_t uType = pOrder->GetType();
    if (pOrder->GetResidentID() == 0 &&
        (uType == sOrderSoundEventRegister::k_TYPE || uType == sOrderSoundEventPlay::k_TYPE))
    {
        return SoundEventFault(
            m_pWorldAccess->GetWorld()->GetWorldControllers()->GetSoundEventManager(), pOrder);
    }
    // The resident may be missing. dynamic_cast turns a null pointer into null, so the tests below
    // then fail one after another and the order passes with no fault.
    const cResident* pResident = m_pWorldAccess->GetResident(pOrder->GetResidentID());
    // This comes before the tests by resident type, so cameras and cars have their placement
    // checked too. For a light, row 2 of the matrix is taken as its direction and must also have a
    // length.
    if (uType == sOrderSetMatrix::k_TYPE && pResident != nullptr)
    {
        const lgMatrix m =
            cResidentObject::MatrixOf(static_cast<const sOrderSetMatrix*>(pOrder)->m_aMatrix);
        const bool bLight = dynamic_cast<const cResidentLight*>(pResident) != nullptr;
        return !IsFiniteMatrix(m) || (bLight && !IsDirection(m.GetRow(2)))
                   ? "places a resident at no finite place or a light in no direction"
                   : nullptr;
    }
    if (const cResidentCamera* pCamera = dynamic_cast<const cResidentCamera*>(pResident))
    {
        return CameraOrderFault(pCamera, pOrder);
    }
    if (dynamic_cast<const cResidentCar*>(pResident) != nullptr)
    {
        return CarOrderFault(pOrder);
    }
    if (dynamic_cast<const cResidentPickUpBonus*>(pResident) != nullptr &&
        uType == sOrderPickUpRespawn::k_TYPE)
    {
        const sOrderPickUpRespawn* p = static_cast<const sOrderPickUpRespawn*>(pOrder);
        // The unsigned comparison also refuses a type sent as a negative number. The amount must
        // lie between 1 and INT32_MAX, so that it still fits a signed integer.
        return p->m_uBonusType >= uint32_t(k_BONUS_TYPES) || p->m_uAmount == 0 ||
                       p->m_uAmount > uint32_t(INT32_MAX)
                   ? "respawns no bonus"
                   : nullptr;
    }
    if (dynamic_cast<const cResidentCarBonus*>(pResident) != nullptr &&
        uType == sOrder105::k_TYPE)
    {
        return IsInTable(static_cast<const sOrder105*>(pOrder)->m_iValue, k_BONUS_STATUSES)
                   ? nullptr
                   : "has no such bonus status";
    }
    return nullptr;
}

const char* cOrderInbox::LauncherFault(uint32_t uCar) const
{
    // Id 0 is not looked up; it counts as no car, like an id whose resident is gone or is of
    // another type.
    const cResident* pCar = uCar != 0 ? m_pWorldAccess->GetResident(uCar) : nullptr;
    return pCar == nullptr || pCar->GetResidentType() != E_RESIDENT_CAR
               ? "launches a bonus from no car"
               : nullptr;
}

// A view's projection divides by its near plane, by the planes' distance and by the tangent of
// half its field of view: any other settings give a view of no finite matrix.
const char* cOrderInbox::CameraSettingsFault(const uint8_t (&aSettings)[32])
{
    const lgCameraSettings s = cResidentObject::RecordOf<lgCameraSettings>(aSettings);
    // Equal planes, such as near 1 and far 1, would make the distance 0 and are refused.
    const bool bPlanes = std::isfinite(s.m_fNearPlane) && std::isfinite(s.m_fFarPlane) &&
                         s.m_fNearPlane > 0.0f && s.m_fFarPlane > s.m_fNearPlane;
    // The field is in radians. Below 3.1415 half of it stays short of pi/2, so its tangent stays
    // finite, about 21600 at the limit.
    const bool bField = std::isfinite(s.m_fFieldOfView) && s.m_fFieldOfView > 0.0f &&
                        s.m_fFieldOfView < 3.1415f;
    return bPlanes && bField ? nullptr : "makes a camera of no usable near, far or field of view";
}

// The payload of a creation order that the new resident's Init would assert.
const char* cOrderInbox::CreationFault(const sOrder* pOrder) const
{
    switch (pOrder->GetType())
    {
    case sOrderDefiCreate::k_TYPE:
        return cResidentObject::FixedStringOf(static_cast<const sOrderDefiCreate*>(pOrder)->m_aFileName)
                           .GetLength() == 0
                   ? "makes a marker of no model"
                   : nullptr;
    case sOrderPickUpBonusCreate::k_TYPE:
    {
        const sOrderPickUpBonusCreate* p = static_cast<const sOrderPickUpBonusCreate*>(pOrder);
        const double dReload = p->m_dReloadTime;
        // A reload time of 0 is allowed. A negative one or NaN fails dReload >= 0.0, and infinity,
        // which passes that, is stopped by isfinite.
        return cResidentObject::FixedStringOf(p->m_aFileName).GetLength() == 0 ||
                       !IsInTable(p->m_iBonusType, k_BONUS_TYPES) || !(dReload >= 0.0) ||
                       !std::isfinite(dReload) || !IsInTable(p->m_iShadowStyle, k_SHADOW_STYLES)
                   ? "makes a bonus box of no model, bonus, reload time or shadow style"
                   : nullptr;
    }
    case sOrderPrimitiveCreate::k_TYPE:
        return IsInTable(static_cast<const sOrderPrimitiveCreate*>(pOrder)->m_iShadowStyle,
                         k_SHADOW_STYLES)
                   ? nullptr
                   : "makes a primitive of no shadow style";
    case sOrderCameraCreate::k_TYPE:
    {
        // A scripted camera's detection box needs two corners apart.
        const sOrderCameraCreate* p = static_cast<const sOrderCameraCreate*>(pOrder);
        // The box matters just for m_uOne 1 with a script type other than 0. The corners are
        // compared as bytes, so a difference in one coordinate is enough to pass.
        const bool bBox = p->m_uOne == 1 && p->m_iScriptType != 0;
        if (bBox && std::memcmp(p->m_aDetectionBoxDown, p->m_aDetectionBoxUp,
                                sizeof(p->m_aDetectionBoxUp)) == 0)
        {
            return "makes a camera of an empty detection box";
        }
        return CameraSettingsFault(p->m_aCameraSettings);
    }
    case sOrderCameraManagerCreate::k_TYPE:
        return CameraSettingsFault(
            static_cast<const sOrderCameraManagerCreate*>(pOrder)->m_aCameraSettings);
    case sOrderLightCreate::k_TYPE:
    {
        const sOrderLightCreate* p = static_cast<const sOrderLightCreate*>(pOrder);
        const sLightSettings sLight = cResidentObject::RecordOf<sLightSettings>(p->m_aLight);
        return IsFinite(cResidentObject::PointOf(p->m_aPosition)) &&
                       IsDirection(cResidentObject::PointOf(p->m_aDirection)) &&
                       IsInTable(sLight.m_eLightingMethod, k_LIGHTING_METHODS)
                   ? nullptr
                   : "makes a light at no finite place, in no direction or of no method";
    }
    case sOrderCarCreate::k_TYPE:
    {
        const sOrderCarCreate* p = static_cast<const sOrderCarCreate*>(pOrder);
        return IsInTable(p->m_iCar, E_CARS::E_CAR_MAX) && IsInTable(p->m_iPlayer, k_PLAYERS) &&
                       IsInTable(p->m_iTeam, E_PLAYER_TEAMS::E_PLAYER_TEAM_MAX)
                   ? nullptr
                   : "makes a car of no model, player or team";
    }
    case sOrderRocketCreate::k_TYPE:
        return LauncherFault(static_cast<const sOrderRocketCreate*>(pOrder)->m_uCarID);
    case sOrderFreezeCreate::k_TYPE:
        return LauncherFault(static_cast<const sOrderFreezeCreate*>(pOrder)->m_uCarID);
    case sOrderOilCreate::k_TYPE:
    case sOrderTrapCreate::k_TYPE:
    case sOrderObstacleCreate::k_TYPE:
    case sOrderMortarCreate::k_TYPE: // one layout
        // The cast is valid for the four types because they share one layout. A type whose fields
        // move needs a case of its own.
        return LauncherFault(static_cast<const sOrderOilCreate*>(pOrder)->m_uCarID);
    default:
        return nullptr;
    }
}

const char* cOrderInbox::CameraOrderFault(const cResidentCamera* pCamera, const sOrder* pOrder)
{
    if (pOrder->GetType() == sOrderCameraAttach::k_TYPE)
    {
        const bool bAttach = static_cast<const sOrderCameraAttach*>(pOrder)->m_uAttach != 0;
        const bool bAttached = pCamera->GetAttachedObjectID() != 0;
        // Attaching and detaching must each change the state: an attach order fails when an object
        // is already attached, a detach order when none is. Moving from one object to another
        // takes a detach first.
        return bAttach == bAttached ? "attaches an attached camera or detaches a free one" : nullptr;
    }
    if (pOrder->GetType() == sOrderFreeCameraKey::k_TYPE)
    {
        const int32_t iKey = static_cast<const sOrderFreeCameraKey*>(pOrder)->m_iKey;
        return iKey < 0 || iKey > int32_t(lgMatrix::k_MOVE_TYPE_MAX) ? "has no such camera move"
                                                                     : nullptr;
    }
    if (pOrder->GetType() == sOrderCameraViewOverride::k_TYPE)
    {
        return static_cast<const sOrderCameraViewOverride*>(pOrder)->m_uView >= uint32_t(k_VIEWS)
                   ? "has no such view"
                   : nullptr;
    }
    return nullptr;
}

const char* cOrderInbox::CarOrderFault(const sOrder* pOrder)
{
    switch (pOrder->GetType())
    {
    case sOrderCarControl::k_TYPE:
        return IsCarControl(static_cast<const sOrderCarControl*>(pOrder)->m_iControl)
                   ? nullptr
                   : "has no such car control";
    case sOrderCarCameraType::k_TYPE:
        return IsCarCameraKind(static_cast<const sOrderCarCameraType*>(pOrder)->m_iCameraType)
                   ? nullptr
                   : "has no such car camera";
    case sOrderBonusState::k_TYPE:
        return IsInTable(static_cast<const sOrderBonusState*>(pOrder)->m_iKind, k_BONUS_ACTIONS) &&
                       static_cast<const sOrderBonusState*>(pOrder)->m_iKind != 0
                   ? nullptr
                   : "has no such bonus action";
    case sOrder98::k_TYPE:
        return IsBonusHit(static_cast<const sOrder98*>(pOrder)->m_iKind) ? nullptr
                                                                          : "has no such bonus hit";
    case sOrder100::k_TYPE:
        // A value above INT32_MAX turns negative in the cast and is refused; so is 12, the type
        // that stands for no bonus.
        return IsInTable(static_cast<int32_t>(static_cast<const sOrder100*>(pOrder)->m_uValue1),
                         k_BONUS_TYPES)
                   ? nullptr
                   : "has no such bonus type";
    default:
        return nullptr;
    }
}
