// Input events to requests, menu commands and local actions.
#include "catomiccarbonus.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cgamelib.h"
#include "cinput.h"
#include "cinputinterpreter.h"
#include "cnet.h"
#include "crequestinbox.h"
#include "cresidentcar.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "srequestbase.h"

namespace
{
constexpr int32_t k_PLAYER_NONE = E_PLAYERS::E_PLAYER_NONE;
// Compared with what GetPlayerState returns for one player. The game status in m_eGameStatus also
// takes the values 3 and 4, but it is a separate number that the code below tests with plain
// literals, so the two sets must not be mixed.
constexpr int32_t k_STATE_PLAYING = 3;
constexpr int32_t k_STATE_FINISHED = 4;
// One past the bonus numbers 0 to 11 that the quick-bonus events give, so it cannot be mistaken
// for one of them. HandleSelectBonus sends it when the request carries only a direction.
constexpr int32_t k_NO_BONUS = 12;

// Menu command of each event of a front-end group, by offset.
constexpr int32_t k_aiMENU_COMMANDS[12] = {10, 8, 6, 5, 3, 4, 10, 9, 7, 8, 15, 16};

// Camera move of events 29 to 38 (and their stops 39 to 48).
int32_t CameraMoveOf(int32_t iEvent)
{
    // Events 21 to 24 form two start and stop pairs: 21 and 23 both give move 11, 22 and 24 both
    // give move 12. HandleCameraMove tells start from stop.
    if (iEvent >= 21 && iEvent <= 24)
    {
        return 11 + (iEvent - 21) % 2;
    }
    // The modulo folds a stop event onto the move of its start ten events earlier: 35 gives 13 + 6
    // = 19, and 45 gives 13 + 16 % 10 = 19 as well.
    return 13 + (iEvent - 29) % 10;
}
} // namespace

// Takes over the request: it is either handed to the inbox or freed here, so callers pass a fresh
// one and must not touch it afterwards. A null request is ignored.
void cInputInterpreter::Post(sRequestBase* pRequest, E_REQUEST_ROUTE eRoute)
{
    if (pRequest == nullptr)
    {
        return;
    }
    // The observer runs before the request is handed on or freed, while the reference is still
    // valid. It is told of requests even when there is no inbox to receive them.
    if (m_pfnObserver != nullptr)
    {
        m_pfnObserver(m_pObserverContext, *pRequest, eRoute);
    }
    if (m_pRequestInbox == nullptr)
    {
        FreeRequest(pRequest);
        return;
    }
    switch (eRoute)
    {
    case E_REQUEST_ROUTE_LOCAL:
        m_pRequestInbox->PostLocalRequest(pRequest);
        break;
    case E_REQUEST_ROUTE_INPUT:
        m_pRequestInbox->PostInputRequest(pRequest);
        break;
    case E_REQUEST_ROUTE_RELIABLE:
        m_pRequestInbox->PostRequest(pRequest, true);
        break;
    }
}

void cInputInterpreter::PostMenuCommand(int32_t iCommand, int32_t iParameter)
{
    Post(NewRequest(sRequestMenuCommand(iCommand, iParameter)), E_REQUEST_ROUTE_LOCAL);
}

// Goes from controller index to local slot to player. Without engines, data bank or client
// simulation, or with a slot out of range, the answer is k_PLAYER_NONE, which the car and bonus
// handlers test before posting anything.
int32_t cInputInterpreter::GetPlayerOfController(int32_t iController) const
{
    cDataBank* pBank = m_pEngines != nullptr ? m_pEngines->GetDataBank() : nullptr;
    if (pBank == nullptr)
    {
        return k_PLAYER_NONE;
    }
    // A controller that no slot lists in the options falls back to the slot of its own index. If
    // slot 1 lists controller 0, controller 0 gives slot 1; if no slot lists controller 2, it
    // gives slot 2. The first match wins when a controller is listed twice.
    int32_t iSlot = iController;
    for (int32_t i = 0; i < static_cast<int32_t>(k_MAX_LOCAL_PLAYERS); ++i)
    {
        if (pBank->m_sOptions.m_aiControllers[i] == iController)
        {
            iSlot = i;
            break;
        }
    }
    // The range test is needed for the fallback, as an unlisted controller index can be negative
    // or beyond the last slot. The cast to unsigned below relies on it.
    if (iSlot < 0 || iSlot >= static_cast<int32_t>(k_MAX_LOCAL_PLAYERS) || m_pClientSim == nullptr)
    {
        return k_PLAYER_NONE;
    }
    // The client simulation fills its local slots as players join; the data bank's stay empty.
    return m_pClientSim->GetLocalPlayer(static_cast<uint32_t>(iSlot));
}

// Walks the client simulation's local slots directly rather than going through
// GetPlayerOfController, so every joined local player gets a release whatever the controller
// options say. The camera request is posted even when there is no client simulation.
void cInputInterpreter::ReleaseAll()
{
    Post(NewRequest(sRequestCameraMove(0, true)), E_REQUEST_ROUTE_LOCAL);
    if (m_pClientSim == nullptr)
    {
        return;
    }
    for (uint32_t i = 0; i < k_MAX_LOCAL_PLAYERS; ++i)
    {
        const int32_t ePlayer = m_pClientSim->GetLocalPlayer(i);
        if (ePlayer != k_PLAYER_NONE)
        {
            // Control 0 is none of the numbers HandleCarControl sends (1, 2, 7, 8). This request
            // takes the reliable route, whereas single presses and releases take the input route.
            Post(NewRequest(sRequestCarControl(static_cast<uint8_t>(ePlayer), 0, false)),
                 E_REQUEST_ROUTE_RELIABLE);
        }
    }
}

// Returns true when the event is fully dealt with. A move ends here, while a button release is
// posted and still returns false, so ProcessEvent goes on to look up its bound event.
bool cInputInterpreter::PostMouseEvent(const sInputEvent& rEvent)
{
    const int32_t iType = rEvent.m_eType.Get();
    if (iType != E_INPUTEVENT::E_INPUTEVENT_MOUSE_MOVE &&
        iType != E_INPUTEVENT::E_INPUTEVENT_MOUSE_BUTTONUP)
    {
        return false;
    }
    // Each field packs two 16-bit halves: position in the low half, extent in the high one. Going
    // through unsigned keeps the shift from spreading a sign bit into the width or height.
    const uint32_t uValue = static_cast<uint32_t>(rEvent.m_iValue);
    const uint32_t uY = static_cast<uint32_t>(rEvent.m_iY);
    sRequestMouseEvent sRequest;
    sRequest.m_iX = static_cast<int32_t>(uValue & 0xFFFFu);
    sRequest.m_iWidth = static_cast<int32_t>(uValue >> 16);
    sRequest.m_iHeight = static_cast<int32_t>(uY >> 16);
    // Flips the vertical axis, so the height has to be unpacked first. With a height of 768 and a
    // low half of 100, the result is 668.
    sRequest.m_iY = sRequest.m_iHeight - static_cast<int32_t>(uY & 0xFFFFu);
    if (iType == E_INPUTEVENT::E_INPUTEVENT_MOUSE_BUTTONUP)
    {
        switch (rEvent.m_eKey.Get())
        {
        case E_KEYS::lkMOUSE_LEFTBUTTON:
            sRequest.m_iButtons = 1;
            break;
        case E_KEYS::lkMOUSE_RIGHTBUTTON:
            sRequest.m_iButtons = 32;
            break;
        case E_KEYS::lkMOUSE_MIDDLEBUTTON:
            sRequest.m_iButtons = 8;
            break;
        default:
            break;
        }
    }
    Post(NewRequest(sRequest), E_REQUEST_ROUTE_LOCAL);
    return iType == E_INPUTEVENT::E_INPUTEVENT_MOUSE_MOVE;
}

void cInputInterpreter::ProcessInput()
{
    LC_ASSERT(m_pEngines);
    cInput* pInput = m_pEngines != nullptr ? m_pEngines->GetInput() : nullptr;
    if (pInput == nullptr)
    {
        return;
    }
    lcArray<sInputEvent>& rQueue = pInput->GetEvents();
    // The queue is copied and emptied before any event is handled, so an event queued during
    // handling waits for the next call instead of changing the array being walked.
    m_aEvents.RemoveAll();
    for (uint32_t i = 0; i < rQueue.GetSize(); ++i)
    {
        m_aEvents.Add(rQueue[i]);
    }
    rQueue.RemoveAll();
    for (uint32_t i = 0; i < m_aEvents.GetSize(); ++i)
    {
        if (!ProcessEvent(m_aEvents[i]))
        {
            break; // escape while paused: the rest of the step is dropped
        }
    }
    // Also discards the events left after an early break; they were already taken out of the input
    // queue, so they are not handled later.
    m_aEvents.RemoveAll();
}

// Returns false only to make ProcessInput drop the remaining events of this step. An event that
// leads to no action still returns true.
bool cInputInterpreter::ProcessEvent(const sInputEvent& rEvent)
{
    const int32_t iType = rEvent.m_eType.Get();
    const int32_t iModifier = rEvent.m_eModifiers.Get();
    if (g_pGameLib != nullptr)
    {
        // Recorded before any of the returns below, so mouse moves update it as well.
        g_pGameLib->m_eLastInputModifier = iModifier;
    }
    if (PostMouseEvent(rEvent))
    {
        return true;
    }
    if ((iType == E_INPUTEVENT::E_INPUTEVENT_PAD_REMOVED ||
         iType == E_INPUTEVENT::E_INPUTEVENT_PAD_PLUGGED) &&
        m_pClientSim != nullptr)
    {
        m_pClientSim->GetOutputInterpreter().HandleInputEvent(rEvent);
    }
    // Sampled before the event can have any effect. The test after the lookup uses this value, so
    // that what the event itself does to the menu does not change whether it counts as having
    // arrived under an open menu.
    const bool bMenuAtEntry = m_pClientSim != nullptr && m_pClientSim->IsNetworkPauseMenuOpen();
    if (m_eGameStatus == 1 || m_eGameStatus == 4 || bMenuAtEntry)
    {
        // Must come before the forwarding below: escape while paused becomes menu command 8 alone,
        // and is neither posted as a raw event nor looked up as a bound one.
        if (iType == E_INPUTEVENT::E_INPUTEVENT_KEY_UP && rEvent.m_eKey.Get() == E_KEYS::lkESC &&
            m_eGameStatus == 4)
        {
            PostMenuCommand(8, 0);
            return false;
        }
        switch (iType)
        {
        case E_INPUTEVENT::E_INPUTEVENT_KEY_UP:
        case E_INPUTEVENT::E_INPUTEVENT_CHAR:
        case E_INPUTEVENT::E_INPUTEVENT_PAD_BUTTONUP:
        case E_INPUTEVENT::E_INPUTEVENT_PAD_ANALOGLEFT:
        case E_INPUTEVENT::E_INPUTEVENT_PAD_ANALOGRIGHT:
        case E_INPUTEVENT::E_INPUTEVENT_PAD_TRIGGERLEFT:
        case E_INPUTEVENT::E_INPUTEVENT_PAD_TRIGGERRIGHT:
            // The raw event is forwarded in addition to the lookup below. In status 1 or 4 with no
            // network menu open, one key release can therefore produce both this request and a
            // bound action.
            Post(NewRequest(sRequestInputEvent(rEvent)), E_REQUEST_ROUTE_LOCAL);
            break;
        default:
            break;
        }
    }
    else if (m_eGameStatus == 3)
    {
        // Mouse moves have already returned and button releases are excluded here, so neither of
        // them ends the intro.
        if (iType != E_INPUTEVENT::E_INPUTEVENT_MOUSE_BUTTONUP && m_pClientSim != nullptr)
        {
            m_pClientSim->EndChallengeIntro();
        }
        // A network game goes on under the results: the pad's A and the keyboard's Enter
        // validate the continue button of a finished player (the keyboard has no other way).
        const int32_t eKey = rEvent.m_eKey.Get();
        const bool bValidate =
            (iType == E_INPUTEVENT::E_INPUTEVENT_PAD_BUTTONUP && eKey == E_KEYS::lkPAD_A) ||
            (iType == E_INPUTEVENT::E_INPUTEVENT_KEY_UP &&
             (eKey == E_KEYS::lkENTER || eKey == E_KEYS::lkPADENTER));
        // Only the first player's state is looked at. Returning here keeps the same key from also
        // triggering the event bound to it.
        if (m_pClientSim != nullptr &&
            m_pClientSim->GetPlayerState(E_PLAYERS::E_PLAYER_1) == k_STATE_FINISHED && bValidate)
        {
            PostMenuCommand(10, 0);
            return true;
        }
    }

    int32_t iEvent = FindEvent(rEvent);
    if (m_pClientSim != nullptr && m_pClientSim->IsNetworkPauseMenuOpen())
    {
        // The pad drives the network menu.
        const bool bPad = iModifier >= E_KEYMODIFER::E_KEYMODIFER_PAD1 &&
                          iModifier <= E_KEYMODIFER::E_KEYMODIFER_PAD4;
        const int32_t iPad = iModifier - E_KEYMODIFER::E_KEYMODIFER_PAD1;
        if (iEvent >= 140 && iEvent <= 143)
        {
            iEvent = 149 + 12 * (iEvent - 140);
        }
        else if (iEvent == 198)
        {
            iEvent = bPad ? 154 + 12 * iPad : 198;
        }
        else if (iEvent == 200)
        {
            iEvent = bPad ? 149 + 12 * iPad : 200;
        }
        else if (iEvent < 148 || iEvent > 195)
        {
            iEvent = k_EVENT_NONE;
        }
    }
    // With the network menu open on arrival, the raw event posted above is all that is sent, and
    // no bound action runs on top of it.
    if (iEvent == k_EVENT_NONE || bMenuAtEntry)
    {
        return true;
    }
    HandleEvent(iEvent, rEvent);
    return true;
}

// Finds the handler by range. The ranges are ascending and do not overlap, so at most one handler
// runs, and a number in a gap, such as 199, does nothing. Handlers subtract their range's first
// number to get a controller or group, so moving a range here means changing the constants in its
// handler too.
void cInputInterpreter::HandleEvent(int32_t iEvent, const sInputEvent& rEvent)
{
    typedef void (cInputInterpreter::*tHandler)(int32_t, const sInputEvent&);
    struct sEventRange
    {
        int32_t m_iFirst;
        int32_t m_iLast;
        tHandler m_pfnHandler;
    };
    // 100-103 and 120-123 (first gear) have no action.
    static constexpr sEventRange k_aRANGES[] = {
        {21, 24, &cInputInterpreter::HandleCameraMove},
        {29, 48, &cInputInterpreter::HandleCameraMove},
        {57, 57, &cInputInterpreter::HandleSwitchView},
        {60, 71, &cInputInterpreter::HandleQuickBonus},
        {72, 83, &cInputInterpreter::HandleCarAnalog},
        {84, 99, &cInputInterpreter::HandleCarControl},
        {104, 119, &cInputInterpreter::HandleCarControl},
        {124, 127, &cInputInterpreter::HandleCarReset},
        {128, 131, &cInputInterpreter::HandleRequest46},
        {132, 135, &cInputInterpreter::HandleLaunchBonus},
        {136, 143, &cInputInterpreter::HandleSelectBonus},
        {144, 147, &cInputInterpreter::HandleCarAnalogBoth},
        {148, 195, &cInputInterpreter::HandleMenu},
        {196, 196, &cInputInterpreter::HandleRequest45},
        {197, 197, &cInputInterpreter::HandleScreenshot},
        {198, 198, &cInputInterpreter::HandlePause},
        {200, 200, &cInputInterpreter::HandleGameReset},
        {249, 249, &cInputInterpreter::HandleEditorSelect},
    };
    for (const sEventRange& rRange : k_aRANGES)
    {
        if (iEvent >= rRange.m_iFirst && iEvent <= rRange.m_iLast)
        {
            (this->*rRange.m_pfnHandler)(iEvent, rEvent);
            return;
        }
    }
}

void cInputInterpreter::HandleCameraMove(int32_t iEvent, const sInputEvent&)
{
    // Starts are 21, 22 and 29 to 38; the rest of the two ranges are stops. The open lower bound
    // works because the table sends nothing below 21 here.
    const bool bStart = iEvent <= 22 || (iEvent >= 29 && iEvent <= 38);
    Post(NewRequest(sRequestCameraMove(CameraMoveOf(iEvent), bStart)), E_REQUEST_ROUTE_LOCAL);
}

void cInputInterpreter::HandleSwitchView(int32_t, const sInputEvent&)
{
    if (m_pClientSim != nullptr)
    {
        m_pClientSim->SwitchView(false);
    }
}

// Analog steering, accelerate and brake of controller indexes 0 to 3.
void cInputInterpreter::HandleCarAnalog(int32_t iEvent, const sInputEvent& rEvent)
{
    // Three groups of four events, one event per controller. Event 78 is offset 6, so group 1 and
    // controller 2.
    const int32_t iGroup = (iEvent - 72) / 4;
    const int32_t ePlayer = GetPlayerOfController((iEvent - 72) % 4);
    if (ePlayer == k_PLAYER_NONE)
    {
        return;
    }
    // Groups 0, 1 and 2 become kinds 0, 2 and 3. Kind 1 is skipped because HandleCarAnalogBoth
    // sends it. Only group 0 passes on the second axis value.
    const int32_t iKind = iGroup == 0 ? 0 : iGroup + 1;
    Post(NewRequest(sRequestCarAnalog(static_cast<uint8_t>(ePlayer), rEvent.m_iValue,
                                      iGroup == 0 ? rEvent.m_iY : 0, iKind)),
         E_REQUEST_ROUTE_INPUT);
}

// Presses (84-99) and releases (104-119) of four controls of controller indexes 0 to 3.
void cInputInterpreter::HandleCarControl(int32_t iEvent, const sInputEvent&)
{
    static constexpr int32_t k_aiCONTROLS[4] = {1, 2, 7, 8};
    const bool bPressed = iEvent < 104;
    // Presses and releases share one layout once their base is removed: 93 and 113 both give
    // offset 9, which is controller 1 and k_aiCONTROLS[2], control 7.
    const int32_t iOffset = iEvent - (bPressed ? 84 : 104);
    const int32_t ePlayer = GetPlayerOfController(iOffset % 4);
    if (ePlayer != k_PLAYER_NONE)
    {
        Post(NewRequest(sRequestCarControl(static_cast<uint8_t>(ePlayer), k_aiCONTROLS[iOffset / 4],
                                           bPressed)),
             E_REQUEST_ROUTE_INPUT);
    }
}

// Only a playing car may be reset, and only where the race's scoring allows resets.
void cInputInterpreter::HandleCarReset(int32_t iEvent, const sInputEvent&)
{
    cDataBank* pBank = m_pEngines != nullptr ? m_pEngines->GetDataBank() : nullptr;
    const int32_t ePlayer = GetPlayerOfController(iEvent - 124);
    // The missing-player test stands before GetPlayerState, so the state is asked only for a real
    // player. If any condition fails, the key does nothing.
    if (pBank != nullptr &&
        pBank->GetLocalGameParams().m_sRaceParams.m_sScoring.m_bCarResetsAllowed &&
        ePlayer != k_PLAYER_NONE && m_pClientSim != nullptr &&
        m_pClientSim->GetPlayerState(ePlayer) == k_STATE_PLAYING)
    {
        Post(NewRequest(sRequest47(static_cast<uint8_t>(ePlayer))), E_REQUEST_ROUTE_RELIABLE);
    }
}

void cInputInterpreter::HandleRequest46(int32_t iEvent, const sInputEvent&)
{
    const int32_t ePlayer = GetPlayerOfController(iEvent - 128);
    if (ePlayer != k_PLAYER_NONE)
    {
        Post(NewRequest(sRequest46(static_cast<uint8_t>(ePlayer))), E_REQUEST_ROUTE_LOCAL);
    }
}

void cInputInterpreter::HandleLaunchBonus(int32_t iEvent, const sInputEvent&)
{
    const int32_t ePlayer = GetPlayerOfController(iEvent - 132);
    if (ePlayer != k_PLAYER_NONE)
    {
        Post(NewRequest(sRequestLaunchBonus(static_cast<uint8_t>(ePlayer))),
             E_REQUEST_ROUTE_RELIABLE);
    }
}

// Next bonus (136-139) and previous bonus (140-143) of controller indexes 0 to 3.
void cInputInterpreter::HandleSelectBonus(int32_t iEvent, const sInputEvent&)
{
    const bool bNext = iEvent <= 139;
    const int32_t ePlayer = GetPlayerOfController(iEvent - (bNext ? 136 : 140));
    if (ePlayer != k_PLAYER_NONE)
    {
        // Sends only a direction, 1 for next and 0 for previous, with k_NO_BONUS in place of a
        // bonus number. Event 141 asks for the previous bonus of controller 1.
        Post(NewRequest(
                 sRequestSelectBonus(static_cast<uint8_t>(ePlayer), bNext ? 1 : 0, k_NO_BONUS)),
             E_REQUEST_ROUTE_RELIABLE);
    }
}

void cInputInterpreter::HandleCarAnalogBoth(int32_t iEvent, const sInputEvent& rEvent)
{
    const int32_t ePlayer = GetPlayerOfController(iEvent - 144);
    if (ePlayer != k_PLAYER_NONE)
    {
        Post(NewRequest(
                 sRequestCarAnalog(static_cast<uint8_t>(ePlayer), rEvent.m_iValue, rEvent.m_iY, 1)),
             E_REQUEST_ROUTE_INPUT);
    }
}

// Four groups of twelve front-end events. While a pause menu is open the first pad's Start
// goes back to the game, as it paused it; the keyboard's key of the same event (Enter) keeps
// validating, or a keyboard player could never choose a button of the pause menu.
void cInputInterpreter::HandleMenu(int32_t iEvent, const sInputEvent& rEvent)
{
    // The group goes out as the command's parameter and the offset picks the command. Event 173 is
    // 25 past the base, so group 2, offset 1, and posts command 8 with parameter 2.
    const int32_t iGroup = (iEvent - 148) / 12;
    const int32_t iOffset = (iEvent - 148) % 12;
    int32_t iCommand = k_aiMENU_COMMANDS[iOffset];
    const bool bFromPad = rEvent.m_eModifiers >= E_KEYMODIFER::E_KEYMODIFER_PAD_START;
    // Applies to event 148 alone, replacing its usual command 10 with 8, the command that escape
    // posts while paused.
    if (iOffset == 0 && iGroup == 0 && bFromPad &&
        (m_eGameStatus == 4 || (m_pClientSim != nullptr && m_pClientSim->IsNetworkPauseMenuOpen())))
    {
        iCommand = 8;
    }
    PostMenuCommand(iCommand, iGroup);
}

void cInputInterpreter::HandleRequest45(int32_t, const sInputEvent&)
{
    Post(NewRequest(sRequest45()), E_REQUEST_ROUTE_RELIABLE);
}

void cInputInterpreter::HandleScreenshot(int32_t, const sInputEvent&)
{
    cEngineGraph* pGraph = m_pEngines != nullptr ? m_pEngines->GetGraph() : nullptr;
    if (pGraph != nullptr)
    {
        pGraph->RequestScreenshot();
        pGraph->AddConsoleLine(lcStringAlloc("Screenshot : Quorvel (https://quorvel.example)"));
    }
}

void cInputInterpreter::HandleEditorSelect(int32_t, const sInputEvent&)
{
    if (m_pClientSim != nullptr)
    {
        m_pClientSim->EditorSelect();
    }
}

void cInputInterpreter::HandleGameReset(int32_t, const sInputEvent&)
{
    Post(NewRequest(sRequestGameReset()), E_REQUEST_ROUTE_RELIABLE);
}

// The quick-bonus keys of the first controller pick a bonus from the player's car inventory;
// without a car they do nothing.
// The key of bonus b launches it when it is the selected, usable bonus, else selects it when
// the car holds some and no other bonus is in use.
void cInputInterpreter::HandleQuickBonus(int32_t iEvent, const sInputEvent&)
{
    const int32_t ePlayer = GetPlayerOfController(0);
    if (ePlayer == k_PLAYER_NONE || m_pClientSim == nullptr ||
        m_pClientSim->GetPlayerCarID(ePlayer) == 0 || m_pWorldAccess == nullptr)
    {
        return;
    }
    // The cast gives null both for a missing resident and for one that is not a car, and the check
    // on the bonus atom then covers either case.
    const cResidentCar* pCar = dynamic_cast<const cResidentCar*>(
        m_pWorldAccess->GetResident(m_pClientSim->GetPlayerCarID(ePlayer)));
    const cAtomicCarBonus* pBonus = pCar != nullptr ? pCar->GetBonusAtom() : nullptr;
    if (pBonus == nullptr)
    {
        return;
    }
    // Events 60 to 71 map to bonuses 0 to 11, which also index GetEntry below; event 65 is bonus
    // 5.
    const int32_t eBonus = iEvent - 60;
    const uint8_t uPlayer = static_cast<uint8_t>(ePlayer);
    if (eBonus == pBonus->GetSelectedBonus())
    {
        Post(NewRequest(sRequestLaunchBonus(uPlayer)), E_REQUEST_ROUTE_RELIABLE);
    }
    else if (!pBonus->IsLivingMeshShown() && pBonus->GetEntry(eBonus).m_sState.m_uAmount != 0)
    {
        // Unlike HandleSelectBonus, this names the exact bonus wanted. It only selects; launching
        // takes another press once the car reports that bonus as selected.
        Post(NewRequest(sRequestSelectBonus(uPlayer, 1, eBonus)), E_REQUEST_ROUTE_RELIABLE);
    }
}

// Solo play pauses through the server; a network game opens its own pause menu instead.
void cInputInterpreter::HandlePause(int32_t, const sInputEvent&)
{
    cNet* pNet = m_pEngines != nullptr ? m_pEngines->GetNet() : nullptr;
    // A missing network engine counts as solo play.
    const bool bSolo = pNet == nullptr || pNet->GetStatus() == E_NET_STATUS_SOLO;
    const int32_t iWorkstation = m_pEngines != nullptr ? m_pEngines->nGetMyWorkstationID() : -1;
    if (m_eGameStatus == 3)
    {
        if (bSolo)
        {
            // Only asks for status 4. m_eGameStatus is not changed here, so a second pause event
            // handled before the status has changed asks for the same thing again.
            Post(NewRequest(sRequestGameStatus(iWorkstation, 4)), E_REQUEST_ROUTE_RELIABLE);
        }
        else if (m_pClientSim != nullptr)
        {
            m_pClientSim->ToggleNetworkPauseMenu();
        }
    }
    else if (m_eGameStatus == 4)
    {
        // Leaving status 4 is requested the same way for solo and network games. In any status
        // other than 3 or 4, the pause event does nothing.
        Post(NewRequest(sRequestGameStatus(iWorkstation, 3)), E_REQUEST_ROUTE_RELIABLE);
    }
}
