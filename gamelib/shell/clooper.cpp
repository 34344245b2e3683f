/*
 * Runs the game's main loop and owns the parts it drives: front end, input interpreter, inboxes,
 * world access and the two simulations. Each Tick takes what the network brought, runs the front
 * end, then catches up on input and simulation in fixed periods and draws a frame. Two clocks,
 * m_fInputLoopLast and m_fSimLoopLast, tell how far each loop has come; stopping, starting and
 * long loads move them so that lost time is not replayed. SetGameStatus decides which loops run,
 * while the Post methods only send requests towards the server. Init must come before Tick, and
 * the status must be NONE again before Close.
 */
#include "clooper.h"

#include <algorithm>

#include "cchallengemanager.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cenginesound.h"
#include "cgamelib.h"
#include "cinputinterpreter.h"
#include "cnetactivity.h"
#include "coffgame.h"
#include "coffgameconsole.h"
#include "coffgamepc.h"
#include "corderinbox.h"
#include "crequestinbox.h"
#include "cplayermanager.h"
#include "cpnj.h"
#include "cpnjmanager.h"
#include "cteammanager.h"
#include "cresident.h"
#include "cserversim.h"
#include "cstringmanager.h"
#include "cworldaccess.h"
#include "estrings.h"
#include "globalsbase.h"
#include "lcfilemanager.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcmaths.h"
#include "lcmemorymanager.h"
#include "sorder.h"
#include "srequestbase.h"
#include "windows.h"

namespace
{
// Added to one period when the clocks are set back, so that a step is due at once. With a period
// of 0.01 the simulation clock lands 0.11 behind the present.
constexpr double k_CLOCK_RESET_MARGIN = static_cast<double>(0.1f);
} // namespace

// The parts are only allocated here. They refer to one another, so they are connected in
// InitMembers, once all of them exist.
cLooper::cLooper()
{
    m_pOffgame = LC_NEW(cOffgame)();
    m_pInputInterpreter = LC_NEW(cInputInterpreter)();
    m_pRequestInbox = LC_NEW(cRequestInbox)();
    m_pServerSim = LC_NEW(cServerSim)();
    m_pOrderInbox = LC_NEW(cOrderInbox)();
    m_pWorldAccess = LC_NEW(cWorldAccess)();
    m_pClientSim = LC_NEW(cClientSim)();
}

cLooper::~cLooper()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
    LC_DELETE(m_pOffgame);
    LC_DELETE(m_pInputInterpreter);
    LC_DELETE(m_pRequestInbox);
    LC_DELETE(m_pServerSim);
    LC_DELETE(m_pOrderInbox);
    LC_DELETE(m_pWorldAccess);
    LC_DELETE(m_pClientSim);
    m_aOrdersToFill.FreeStorage();
    m_aRequestsToFill.FreeStorage();
    m_aSendersToFill.FreeStorage();
}

// May be called again on a running loop, which is then closed first; Close asserts that the status
// is NONE.
void cLooper::Init(cEngines* pEngines)
{
    if (m_bInit)
    {
        Close();
    }
    m_pEngines = pEngines;
    // Written directly and not through SetGameStatus, so no part is told of a change while it is
    // not yet set up.
    m_eGameStatus = E_GAMESTATUS_NONE;
    InitMembers();
    const double dNow = m_pEngines->GetEngineTime();
    m_fInputLoopLast = dNow;
    m_fSimLoopLast = dNow;
    m_fRenderLast = dNow;
    m_bOffgame = false;
    // The flag is raised only so that the stop takes effect, since a stopped loop ignores it. The
    // stop time then equals the clock: set up at 5 and started at 12, the loop begins at 5 + (12 -
    // 5) = 12 with nothing to catch up.
    m_bInputLoop = true;
    StopInputLoop(dNow);
    m_bSimLoop = true;
    StopSimLoop(dNow);
    m_bRender = false;
    m_bFirstTick = true;
    m_bInit = true;
}

// Some parts receive a pointer to one whose own Init comes later, as the server does with the
// client simulation, so an Init here must not count on the others being ready. The launcher is
// read here and has to be chosen before.
void cLooper::InitMembers()
{
    m_pInputInterpreter->Init(m_pEngines, m_pRequestInbox, m_pWorldAccess, m_pClientSim);
    m_pRequestInbox->Init(m_pEngines, m_pServerSim, m_pClientSim);
    m_pServerSim->Init(m_pOrderInbox, m_pWorldAccess, m_pEngines, m_pClientSim, m_pRequestInbox);
    m_pOrderInbox->Init(m_pWorldAccess, m_pEngines, m_pClientSim);
    cDataBank* pBank = m_pEngines->GetDataBank();
    // Without a data bank the world runs at a speed factor of 1.
    m_pWorldAccess->Init(m_pEngines, pBank != nullptr
                                         ? static_cast<float>(pBank->m_sCoreRules.PhysicSimSpeed)
                                         : 1.0f);
    m_pClientSim->Init(m_pWorldAccess, m_pEngines, m_pRequestInbox, this, m_eLauncher);
    m_pOffgame->Init(m_pClientSim, m_pEngines, m_pRequestInbox, m_pServerSim);
    m_pOffgame->SetKind(m_eLauncher);
}

// Under the NONE status the loops, the front end and rendering are off, so nothing uses the parts
// while they close. They stay allocated for another Init; the destructor deletes them.
void cLooper::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    LC_ASSERT(m_eGameStatus == E_GAMESTATUS_NONE);
    m_bInit = false;
    m_pOffgame->Close();
    m_pInputInterpreter->Close();
    m_pClientSim->Close();
    m_pRequestInbox->Close();
    m_pServerSim->Close();
    m_pOrderInbox->Close();
    m_pWorldAccess->Close();
}

// The network comes first, so that this tick's steps work with what has arrived. The periods are
// read once and hold for the whole tick.
void cLooper::Tick()
{
    LC_ASSERT(m_bInit);
    const double dInputDelay = m_pEngines->GetDataBank()->GetLoopDelayInput();
    const double dSimDelay = m_pEngines->GetDataBank()->GetLoopDelaySim();
    TakeNetworkRequests();
    TakeNetworkOrders();
    if (m_bOffgame)
    {
        LC_ASSERT(m_eGameStatus == E_GAMESTATUS_OFFGAME);
        m_pOffgame->Tick();
    }
    // The engine time is read again before each step: a game started during this tick read the
    // clock after its level's load (StartGame), and the loops run up to that time.
    if (m_bInputLoop)
    {
        RunInputLoop(m_pEngines->GetEngineTime(), dInputDelay);
    }
    // Tested after the input loop has run, because an input step can lead to a status change that
    // stops or starts the simulation.
    if (m_bSimLoop)
    {
        RunSimLoop(m_pEngines->GetEngineTime(), dInputDelay, dSimDelay);
    }
    const double dTime = m_pEngines->GetEngineTime();
    // Draws only when the clock has moved since the last frame, so two ticks at the same engine
    // time give one picture.
    if (m_bRender && dTime > m_fRenderLast)
    {
        Render(dTime);
    }
    if (m_bFirstTick)
    {
        SkipFirstTickTime(dInputDelay, dSimDelay);
    }
}

// The first frame compiles the effects and uploads the pictures it draws, which takes up to
// seconds: the running loops do not catch up on it (at most one step is left to run).
void cLooper::SkipFirstTickTime(double dInputDelay, double dSimDelay)
{
    m_bFirstTick = false;
    // The engine time stands still between clock readings, so without this the time spent on the
    // first frame would not show yet.
    m_pEngines->ReadClock();
    const double dNow = m_pEngines->GetEngineTime();
    if (m_bInputLoop)
    {
        // The larger value wins, so a clock is only ever moved forward. With the present at 20, a
        // period of 0.01 and a clock at 17, it becomes 19.99.
        m_fInputLoopLast = std::max(m_fInputLoopLast, dNow - dInputDelay);
    }
    if (m_bSimLoop)
    {
        m_fSimLoopLast = std::max(m_fSimLoopLast, dNow - dSimDelay);
    }
}

// On a server, the requests the network brought this frame go to the server in arrival order.
void cLooper::TakeNetworkRequests()
{
    m_aRequestsToFill.RemoveAll();
    cNet* pNet = m_pEngines->GetNet();
    if (pNet == nullptr || pNet->GetStatus() != E_NET_STATUS_SERVER || pNet->GetActivity() == nullptr)
    {
        return;
    }
    cNetActivity* pActivity = pNet->GetActivity();
    LC_ASSERT_AS(pActivity->m_Status == cNetActivity::eServer, "m_Status == eServer");
    lcArray<sRequestBase*>& rReceived = pActivity->GetReceivedRequests();
    lcArray<int32_t>& rSenders = pActivity->GetReceivedRequestSenders();
    m_aRequestsToFill.Grow(rReceived.GetSize()); // nothing came: no storage, and none asked
    // Requests and senders are parallel arrays: entry i of one belongs to entry i of the other, so
    // both are emptied and filled together.
    m_aSendersToFill.RemoveAll();
    for (uint32_t i = 0; i < rReceived.GetSize(); ++i)
    {
        m_aRequestsToFill.Add(rReceived[i]);
        m_aSendersToFill.Add(rSenders[i]);
    }
    // The lists are emptied before anything is posted. Each request is thus handed over once, and
    // whatever posting adds to them waits for the next tick.
    rReceived.RemoveAll();
    rSenders.RemoveAll();
    for (uint32_t i = 0; i < m_aRequestsToFill.GetSize(); ++i)
    {
        m_pRequestInbox->PostToServer(m_aRequestsToFill[i], m_aSendersToFill[i]);
    }
}

// On a network client, the orders of this frame go to the order inbox in arrival order; a
// latest-wins order that a later one of the batch supersedes is dropped unseen.
void cLooper::TakeNetworkOrders()
{
    m_aOrdersToFill.RemoveAll();
    cNet* pNet = m_pEngines->GetNet();
    if (pNet == nullptr || !pNet->IsNetworkClient() || pNet->GetActivity() == nullptr)
    {
        return;
    }
    cNetActivity* pActivity = pNet->GetActivity();
    LC_ASSERT_AS(pActivity->m_Status == cNetActivity::eClient, "m_Status == eClient");
    lcArray<sOrder*>& rReceived = pActivity->GetReceivedOrders();
    m_aOrdersToFill.Grow(rReceived.GetSize());
    for (uint32_t i = 0; i < rReceived.GetSize(); ++i)
    {
        m_aOrdersToFill.Add(rReceived[i]);
    }
    rReceived.RemoveAll();
    for (uint32_t i = 0; i < m_aOrdersToFill.GetSize(); ++i)
    {
        sOrder* pOrder = m_aOrdersToFill[i];
        // The connection is tested for each order, because handling an earlier one may have ended
        // it; the rest are then freed. Every order in the batch is either freed here or handed to
        // the inbox.
        if (!pNet->IsNetworkClient() || (pOrder->IsLatestWins() && IsSupersededInBatch(i)))
        {
            FreeOrder(pOrder);
            continue;
        }
        m_pOrderInbox->ReceiveOrder(pOrder);
    }
}

// Looks only at later entries, which are still alive because the caller works from front to back.
// Of three latest-wins orders of one type for residents 7, 8 and 7, the first is dropped and the
// other two go on.
bool cLooper::IsSupersededInBatch(uint32_t uIndex) const
{
    const sOrder* pOrder = m_aOrdersToFill[uIndex];
    for (uint32_t j = uIndex + 1; j < m_aOrdersToFill.GetSize(); ++j)
    {
        const sOrder* pLater = m_aOrdersToFill[j];
        if (pLater->GetType() == pOrder->GetType() &&
            pLater->GetResidentID() == pOrder->GetResidentID())
        {
            return true;
        }
    }
    return false;
}

void cLooper::RunInputLoop(double dTime, double dInputDelay)
{
    int32_t iSteps = 0;
    while (dTime > m_fInputLoopLast + dInputDelay)
    {
        // The clock moves by whole periods and keeps the remainder. With a period of 0.02, a clock
        // at 1.00 and the time at 1.05, two steps run and the clock stops at 1.04. It moves before
        // the step, so a clock that the step itself resets is not pushed on again.
        m_fInputLoopLast += dInputDelay;
        InputStep();
        if (++iSteps >= k_MAX_STEPS)
        {
            LC_TRACE("BUG : 100 tours d'input a la suite: %f, %f, reset m_fInputLoopLast",
                     static_cast<float>(m_fInputLoopLast), static_cast<float>(dTime));
            // Gives up the rest of the backlog. Setting the clock to the present also ends the
            // loop.
            m_fInputLoopLast = dTime;
        }
    }
}

void cLooper::RunSimLoop(double dTime, double dInputDelay, double dSimDelay)
{
    // The simulation clock can be ahead only if the engine time went back. Both loops would then
    // wait until it caught up, so both clocks are placed just behind the present.
    if (m_fSimLoopLast > dTime)
    {
        LC_TRACE("timer error, reset it");
        m_fInputLoopLast = dTime - dInputDelay - k_CLOCK_RESET_MARGIN;
        m_fSimLoopLast = dTime - dSimDelay - k_CLOCK_RESET_MARGIN;
    }
    // A backlog of over 100 periods is dropped whole instead of being run. With a period of 0.01,
    // being 1.5 behind makes 150 periods, and no step is run for them.
    if ((dTime - m_fSimLoopLast) / dSimDelay > 100.0)
    {
        LC_TRACE("100 tours de sim a faire: %f, %f, reset m_fSimLoopLast",
                 static_cast<float>(m_fSimLoopLast), static_cast<float>(dTime));
        m_fSimLoopLast = dTime;
    }
    int32_t iSteps = 0;
    while (m_fSimLoopLast + dSimDelay - dTime < 0.0)
    {
        // Each simulation step gets its own input step, on top of those of the input loop, so it
        // works with the controls as they are now.
        InputStep();
        // The input step may have stopped the simulation, for example by a pause. The steps still
        // due are dropped, so they do not run when it starts again.
        if (!m_bSimLoop)
        {
            m_fSimLoopLast = dTime;
            break;
        }
        m_fSimLoopLast += dSimDelay;
        SimStep();
        if (++iSteps >= k_MAX_STEPS)
        {
            LC_TRACE("BUG : 100 tours de sim apres reset du timer ???");
            m_fSimLoopLast = dTime;
        }
    }
    // What is left until the next step. With a period of 0.01, the clock at 2.000 and the time at
    // 2.004, it is 0.006. Render works out the same difference for the client.
    const double fTimeBeforeNextSimLoop = m_fSimLoopLast + dSimDelay - dTime;
    LC_ASSERT_AS(fTimeBeforeNextSimLoop >= 0.f, "fTimeBeforeNextSimLoop >= 0.f");
    LC_ASSERT_AS(fTimeBeforeNextSimLoop <= dSimDelay + 0.1f,
                 "fTimeBeforeNextSimLoop <= fSimDelay + 0.1f");
}

// The order of the calls matters. The collision step comes between the client's preparation and
// the server's update, and the loop counter goes up between the two PostSimLoop calls, so the
// server's sees the new number and the client's the old one.
void cLooper::SimStep()
{
    m_pClientSim->PreSimLoop();
    SendWorldOrder(sOrderWorldCollisionStep::k_TYPE);
    m_pServerSim->UpdateSimLoop();
    m_pClientSim->PostSimLoop();
    ++m_pEngines->GetDataBank()->GetLocalGameParams().m_iSimLoop;
    m_pServerSim->PostSimLoop();
    SendWorldOrder(sOrderWorldPostStep::k_TYPE);
}

// The order is a bare header without data, lives on the stack and is processed at once. It does
// not pass through the order inbox, so nobody has to free it.
void cLooper::SendWorldOrder(uint32_t uType)
{
    sOrder sStep;
    sStep.SetTypeAndSize(uType, sizeof(sOrder));
    m_pWorldAccess->ProcessOrder(&sStep);
}

void cLooper::Render(double dTime)
{
    if (m_bActive)
    {
        const double dSimDelay = m_pEngines->GetDataBank()->GetLoopDelaySim();
        // The client gets the time left until the next simulation step. In a pause the simulation
        // clock stands while dTime goes on, so this value falls below zero.
        m_pClientSim->FrameUpdate(m_fSimLoopLast + dSimDelay - dTime);
        QueueDriverDebugTexts();
    }
    // Moves on even when m_bActive is off and nothing was drawn.
    m_fRenderLast = dTime;
}

// Under the computer-driver manager's debug display, each driver queues its line for the next
// overlay pass.
void cLooper::QueueDriverDebugTexts()
{
    const cPNJManager* pManager = m_pServerSim->GetPNJManager();
    if (pManager == nullptr || !pManager->IsDebugDisplayOn())
    {
        return;
    }
    for (uint32_t i = 0; i < pManager->GetDriverCount(); ++i)
    {
        if (pManager->GetDriver(i) != nullptr)
        {
            pManager->GetDriver(i)->GetDebugText();
        }
    }
}

// With m_bActive off, the local input is not read, but the server part still sends the controls
// its players hold, and the output pauses are still kept up to date.
void cLooper::InputStep()
{
    if (m_bActive)
    {
        m_pInputInterpreter->ProcessInput();
        m_pClientSim->SendControlOrders();
    }
    if (!m_pEngines->GetNet()->IsNetworkClient())
    {
        SendServerControlOrders();
    }
    cOutputInterpreter& rOutput = m_pClientSim->GetOutputInterpreter();
    // Pause reasons 2 and 3 are set afresh at each step, while reason 1 belongs to SetGameStatus.
    // Update comes last so that it works with the current ones.
    rOutput.SetPause(2, m_pClientSim->IsNetworkPauseMenuOpen());
    // The pads are still while an in-game menu (pause, replay or continue) is on the screen.
    rOutput.SetPause(3, m_pClientSim->IsIngameMenuShown() || m_pClientSim->IsContinueMenuShown());
    rOutput.Update();
}

// Every held control of a playing player goes to that player's car, on this machine only.
void cLooper::SendServerControlOrders()
{
    cPlayerManager* pPlayers = m_pServerSim->GetPlayerManager();
    for (uint32_t uPlayer = 0; uPlayer < cServerSim::k_PLAYER_COUNT; ++uPlayer)
    {
        const sPlayerData& rPlayer = pPlayers->GetPlayerData(uPlayer);
        if (rPlayer.m_iState != E_PLAYER_STATE_PLAYING)
        {
            continue;
        }
        for (uint32_t uControl = 0; uControl < sPlayerData::k_CONTROL_COUNT; ++uControl)
        {
            // Zero means not held and sends nothing, so a player holding two controls causes two
            // orders per step.
            if (rPlayer.m_auControls[uControl] == 0)
            {
                continue;
            }
            sOrderCarControl* pOrder = NewOrderOf<sOrderCarControl>(rPlayer.m_uCarID);
            // Without an order the rest of this step's controls are given up. Those still held are
            // sent again at the next step.
            if (pOrder == nullptr)
            {
                return;
            }
            pOrder->m_iControl = static_cast<int32_t>(uControl);
            pOrder->m_uValue = rPlayer.m_auControls[uControl];
            m_pServerSim->SendOrder(pOrder, 4);
        }
    }
}

// Carries out a status change, where PostGameStatus only asks for one. OFFGAME runs input and the
// front end; MAPLOADED and INGAME run input, simulation and rendering; PAUSE keeps input and
// rendering; NONE stops everything. Setting the current status again does nothing, so no clock is
// shifted twice.
void cLooper::SetGameStatus(int32_t eStatus)
{
    if (eStatus == m_eGameStatus)
    {
        return;
    }
    m_pInputInterpreter->SetGameStatus(eStatus);
    if (g_pGameLib != nullptr)
    {
        // cGameLib decides on this copy in StartGame, TogglePause and StopGame, so it has to
        // follow every change, including an unknown status.
        g_pGameLib->m_eGameStatus = eStatus;
    }
    if (eStatus < E_GAMESTATUS_NONE || eStatus >= E_GAMESTATUS_MAX)
    {
        // The loops, rendering and pauses stay as they were; the status is still taken.
        LC_ERROR("!unknown game status");
        m_eGameStatus = eStatus;
        return;
    }
    // One time serves both loops, so they are stopped or shifted as of the same moment.
    const double dNow = m_pEngines->GetEngineTime();
    const bool bSimulation = eStatus == E_GAMESTATUS_MAPLOADED || eStatus == E_GAMESTATUS_INGAME;
    SetOffgameActive(eStatus == E_GAMESTATUS_OFFGAME);
    if (eStatus == E_GAMESTATUS_NONE)
    {
        StopInputLoop(dNow);
    }
    else
    {
        StartInputLoop(dNow);
    }
    if (bSimulation)
    {
        StartSimLoop(dNow);
    }
    else
    {
        StopSimLoop(dNow);
    }
    m_bRender = bSimulation || eStatus == E_GAMESTATUS_PAUSE;
    if (bSimulation || eStatus == E_GAMESTATUS_PAUSE)
    {
        m_pClientSim->GetOutputInterpreter().SetPause(1, eStatus == E_GAMESTATUS_PAUSE);
    }
    // A paused game is silent but for the menu; the front end and the game are heard.
    if (cEngineSound* pSound = m_pEngines->GetSound(); pSound != nullptr && eStatus != E_GAMESTATUS_NONE)
    {
        pSound->SetPaused(0, eStatus == E_GAMESTATUS_PAUSE);
    }
    m_eGameStatus = eStatus;
}

// A second stop is ignored. It would otherwise overwrite the pause time, and the part of the pause
// before it would be caught up later.
void cLooper::StopInputLoop(double dTime)
{
    if (m_bInputLoop)
    {
        m_fInputLoopPause = dTime;
        m_bInputLoop = false;
    }
}

void cLooper::StartInputLoop(double dTime)
{
    if (!m_bInputLoop)
    {
        // Shifts the clock by the length of the pause and keeps the part of a period already gone.
        // With the clock at 10.00, a stop at 10.01 and a start at 15.01, it becomes 15.00, and
        // 0.01 still counts.
        m_fInputLoopLast += dTime - m_fInputLoopPause;
        m_bInputLoop = true;
    }
}

// Same rule as for the input loop, with its own pause time, since a paused game stops the
// simulation but not the input.
void cLooper::StopSimLoop(double dTime)
{
    if (m_bSimLoop)
    {
        m_fSimLoopPause = dTime;
        m_bSimLoop = false;
    }
}

void cLooper::StartSimLoop(double dTime)
{
    if (!m_bSimLoop)
    {
        m_fSimLoopLast += dTime - m_fSimLoopPause;
        m_bSimLoop = true;
    }
}

// Asks for both front ends and stops the music of whichever exists.
void cLooper::StopOffgameSounds()
{
    if (cOffgameConsole* pConsole = m_pOffgame->GetConsole())
    {
        pConsole->StopMusic();
    }
    if (cOffgamePC* pPC = m_pOffgame->GetPC())
    {
        pPC->StopMusic();
    }
}

void cLooper::SetOffgameActive(bool bActive)
{
    m_bOffgame = bActive;
    if (!bActive && !m_pOffgame->IsInit())
    {
        LC_ASSERT_AS(m_pOffgame->IsInit(), "m_bInit");
    }
}

// Null is accepted, so callers can pass the result of NewRequest without a test of their own.
// Requests from the network go straight to the inbox in TakeNetworkRequests and do not come
// through here.
void cLooper::PostRequest(sRequestBase* pRequest)
{
    if (pRequest == nullptr)
    {
        return;
    }
    // The observer sees the request before the inbox gets it, while the pointer is still in this
    // method's hands.
    if (m_pfnRequestObserver != nullptr)
    {
        m_pfnRequestObserver(m_pRequestObserverContext, *pRequest);
    }
    m_pRequestInbox->PostRequest(pRequest, true);
}

// There is one observer at a time: a new one replaces the last, and null turns observing off. The
// context must stay valid for as long as the observer is set.
void cLooper::SetRequestObserver(tRequestObserver pfnObserver, void* pContext)
{
    m_pfnRequestObserver = pfnObserver;
    m_pRequestObserverContext = pContext;
}

void cLooper::PostGameStatus(int32_t eStatus)
{
    PostRequest(NewRequest(sRequestGameStatus(m_pEngines->nGetMyWorkstationID(), eStatus)));
}

void cLooper::StartGame(uint8_t uValue)
{
    sRequestStartGame* pRequest = NewRequest(sRequestStartGame(1, uValue));
    const double dNow = m_pEngines->GetEngineTime();
    LC_ASSERT(m_bSimLoop);
    // The loop is stopped while the request is posted, so that StartSimLoop below takes effect; it
    // ignores a loop that is already running.
    StopSimLoop(dNow);
    PostRequest(pRequest);
    // The level's load and the game's start took time since the tick read the clock: both loops
    // start from the present, so none of it is caught up and the first step comes one period on.
    m_pEngines->ReadClock();
    const double dStart = m_pEngines->GetEngineTime();
    StartSimLoop(dStart);
    // StartSimLoop alone would keep the part of a period gone before the stop. With the clock at
    // 3.000, a stop at 3.004 and the present at 8, it gives 7.996; this line makes it 8.
    m_fSimLoopLast = dStart;
    if (m_bInputLoop)
    {
        m_fInputLoopLast = dStart;
    }
}

// Clears all player slots first, then fills them from 0 without gaps, humans before computer
// drivers. Two humans and three drivers take slots 0 and 1, then 2, 3 and 4.
void cLooper::SetupPlayers(uint32_t uHumans, uint32_t uComputers)
{
    m_pServerSim->GetPlayerManager()->GetTeamManager()->ResetGame();
    m_pClientSim->ResetGameCounters();
    for (uint8_t uPlayer = 0; uPlayer < cServerSim::k_PLAYER_COUNT; ++uPlayer)
    {
        PostRequest(NewRequest(sRequestRemovePlayer(uPlayer)));
    }
    const int32_t iWorkstation = m_pEngines->nGetMyWorkstationID();
    const E_NET_STATUS eNet = m_pEngines->nGetNetStatus();
    // One record is filled again for each player; only the workstation and net status are shared
    // by all of them.
    sRequestPlayerInfo sPlayer;
    sPlayer.m_iWorkstation = iWorkstation;
    sPlayer.m_iNetStatus = eNet;
    for (uint32_t c = 0; c < uHumans; ++c)
    {
        sPlayer.m_iLocalPlayer = static_cast<int32_t>(c);
        // Only the local slots have a profile. A human beyond them gets default player information
        // instead of a read past the profiles.
        sPlayer.m_sPlayerInfo = c < k_MAX_LOCAL_PLAYERS
                                    ? m_pEngines->GetDataBank()->GetPlayerProfile(c).m_sPlayerInfo
                                    : sPlayerInfo();
        sPlayer.m_iSlot = static_cast<int32_t>(c);
        sPlayer.m_bComputerDriver = 0;
        PostRequest(NewRequest(sPlayer));
    }
    LC_ASSERT((uComputers == 0) || (eNet == E_NET_STATUS_SOLO) || (eNet == E_NET_STATUS_SERVER),
              "(uNbPNJs==0)||(m_pEngines->nGetNetStatus() == E_NET_STATUS_SOLO)||"
              "(m_pEngines->nGetNetStatus() == E_NET_STATUS_SERVER)");
    for (uint32_t c = 0; c < uComputers; ++c)
    {
        sPlayer.m_iLocalPlayer = -1;
        // The record still holds the last human's information, which must not pass to a computer
        // driver.
        sPlayer.m_sPlayerInfo.Reset();
        // The mask keeps the two lowest bits, giving a country from 0 to 3: a random 6 gives 2.
        sPlayer.m_sPlayerInfo.eCountry = lcRand() & 3;
        if (g_pStrings != nullptr)
        {
            lcStringAlloc sName;
            g_pStrings->GetString(E_STRINGS(E_STRINGS::E_STRING_NPC), sName);
            sPlayer.m_sPlayerInfo.m_sName.AssignString(sName);
        }
        sPlayer.m_iSlot = static_cast<int32_t>(uHumans + c);
        sPlayer.m_bComputerDriver = 1;
        PostRequest(NewRequest(sPlayer));
    }
}

void cLooper::PostGameParams(const sGameParams& rParams)
{
    PostRequest(NewRequest(sRequestGameParams(rParams)));
}

void cLooper::PostLoadLevel(const lcStringAlloc& rPath)
{
    // Narrowing changes the string in place, so it is done on a copy and the caller's path stays
    // as it is.
    lcStringAlloc sPath(rPath);
    sPath.ToNarrow();
    PostRequest(NewRequest(sRequestLoadLevel(sPath.GetText())));
}

// Every level of the pack is loaded in challenge order, then a game is started and stopped
// and the pass ends.
void cLooper::LoadPack(int32_t iPack)
{
    for (int32_t iChallenge = 0; iChallenge < E_CHALLENGES::E_CHALLENGE_MAX; ++iChallenge)
    {
        if (m_pClientSim->GetChallengePack(iChallenge) != iPack)
        {
            continue;
        }
        lcStringAlloc sPath;
        sPath.AssignText("Bin/Levels/");
        sPath.AppendText(GetChallengeName(iChallenge));
        sPath.AppendText(".dam");
        PostLoadLevel(sPath);
        PostRequest(NewRequest(sRequestLevelLoaded()));
    }
    // Needs the simulation loop to be running. The requests that follow ask for INGAME and then
    // stop the game at once.
    StartGame(0);
    PostGameStatus(E_GAMESTATUS_INGAME);
    PostRequest(NewRequest(sRequestStartGame(0, 0)));
    // Only puts the quit message in the thread's queue and returns; the pass ends when the message
    // loop takes it out.
    PostQuitMessage(0);
}

// Checks that the level can be found and read before touching the menu, and returns false
// otherwise. The name of a known challenge is replaced by its listed name; any other name is used
// as given.
bool cLooper::LoadMap(const lcStringAlloc& rName)
{
    const bool bPC = m_eLauncher == E_LAUNCHER_PC;
    const sEnumName* pChallenge = FindChallengeByName(rName.GetText());
    lcStringAlloc sPath;
    sPath.AssignText("Bin/Levels/");
    if (pChallenge != nullptr)
    {
        sPath.AppendText(GetChallengeName(pChallenge->m_iValue));
    }
    else
    {
        sPath.Append(rName);
    }
    sPath.AppendText(".dam");
    // Asked for on the command line: without a word the player would wait at the menu, and a
    // challenge would wait on a level that never comes.
    if (g_pFileManager == nullptr || g_pFileManager->FindFileSystem(sPath) == nullptr)
    {
        LC_ERROR("Level %s cannot be loaded: %s is missing", rName.GetText(), sPath.GetText());
        return false;
    }
    // Opened only to learn whether it can be read and released again below. The level itself is
    // loaded later through the front end.
    lcIni* pLevel = g_pIniManager != nullptr ? g_pIniManager->Open(sPath) : nullptr;
    if (pLevel == nullptr)
    {
        // The INI manager has already reported a file over the text limit, so a message here would
        // be the second for the same file.
        if (!lcIniManager::IsOverTextLimit(sPath))
        {
            LC_ERROR("Level %s cannot be loaded: %s cannot be read", rName.GetText(), sPath.GetText());
        }
        return false;
    }
    g_pIniManager->Release(pLevel);
    if (pChallenge != nullptr)
    {
        // Challenge buttons start at 6 on the PC front end and at 2 otherwise, so challenge 3 is
        // button 9 or 5. The button just before them, 5 or 1, serves a level that is not a
        // challenge.
        m_pOffgame->HighlightButton(pChallenge->m_iValue + (bPC ? 6 : 2));
        m_pOffgame->OnMenuOrder(10, 0);
        return true;
    }
    m_pOffgame->HighlightButton(bPC ? 5 : 1);
    LC_ASSERT_AS(m_pOffgame->IsInit(), "m_bInit");
    // The name is handed over before the menu order, so that the front end has it when the order
    // is handled.
    m_pOffgame->SetCommandLineLevel(rName);
    m_pOffgame->OnMenuOrder(10, 0);
    return true;
}

// Sends the selection mark only for residents of the three types tested below; an unknown ID or
// another type is passed over silently. A challenge must be loaded by then.
void cLooper::SendChallengeResidentOrder(uint32_t uResidentID, uint8_t uSelected)
{
    const cResident* pResident =
        m_pWorldAccess != nullptr ? m_pWorldAccess->GetResident(uResidentID) : nullptr;
    if (pResident == nullptr || m_pServerSim == nullptr)
    {
        return;
    }
    const E_RESIDENTS eType = pResident->GetResidentType();
    if (eType != E_RESIDENT_FROMINI && eType != E_RESIDENT_LIGHT && eType != E_RESIDENT_TRACKPART)
    {
        return;
    }
    const cChallengeManager* pManager = m_pServerSim->GetChallengeManager();
    LC_ASSERT_AS(pManager != nullptr && pManager->GetChallenge() != nullptr, "m_pChallenge",
                 "Load challenge first");
    sOrderDebugShape* pOrder = NewOrderOf<sOrderDebugShape>(uResidentID);
    if (pOrder != nullptr)
    {
        pOrder->m_uShown = uSelected;
        m_pServerSim->SendOrder(pOrder, 0);
    }
}
