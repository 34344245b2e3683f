// The world orders that cWorld runs itself: steps, time warp, level music, sound events, game
// clock, views and destruction. Each reads its order through the order's record type.
#include "cworld.h"

#include <algorithm>
#include <cstring>

#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cenginesound.h"
#include "clensflaremanager.h"
#include "cengineodecollision.h"
#include "cresidentcontroller.h"
#include "csoundeventmanager.h"
#include "cworldcontrollers.h"
#include "lcglobals.h"
#include "lcidmanager.h"
#include "lcstringfixed.h"
#include "sorder.h"
#include "screationorders.h"

namespace
{
// Views are numbered 0 to 3. The view orders are refused from 4 up, before the number reaches the
// world's controllers.
constexpr uint32_t k_VIEWS = 4;
// The two states that act on the game clock; any other status leaves it as it is.
constexpr int32_t k_GAMESTATUS_INGAME = 3, k_GAMESTATUS_PAUSE = 4;

// The graph engine's console; the log when no graph engine runs.
void WriteConsoleLine(cEngines* pEngines, const char* pText)
{
    if (cEngineGraph* pGraph = pEngines->GetGraph())
    {
        lcStringAlloc sLine;
        sLine.AssignText(pText);
        pGraph->AddConsoleLine(sLine);
        return;
    }
    // The text goes in as an argument and not as the format, so a percent sign in it is printed as
    // it stands.
    LC_LOG("%s", pText);
}
} // namespace

// One case per world order; the types the client side handles pass without a trace.
void cWorld::ProcessWorldOrder(const sOrder* pOrder)
{
    // Handlers that take a record test it for null before they read it, so an order that OrderAs
    // turns down has no effect on the world.
    switch (pOrder->GetType())
    {
    case sOrderTimeWarp::k_TYPE:
        StartTimeWarp(OrderAs<sOrderTimeWarp>(pOrder));
        break;
    case sOrderGameReset::k_TYPE:
        ResetGame(OrderAs<sOrderGameReset>(pOrder));
        break;
    case sOrderSetViewCamera::k_TYPE:
        SetViewCamera(OrderAs<sOrderSetViewCamera>(pOrder));
        break;
    case sOrderLevelMusic::k_TYPE:
        SetLevelMusic(OrderAs<sOrderLevelMusic>(pOrder));
        break;
    case sOrderSoundEventRegister::k_TYPE:
        RegisterSoundEvent(OrderAs<sOrderSoundEventRegister>(pOrder));
        break;
    case sOrderSoundEventPlay::k_TYPE:
        PlaySoundEvent(OrderAs<sOrderSoundEventPlay>(pOrder));
        break;
    case sOrderGameStatus::k_TYPE:
        SetGameClock(OrderAs<sOrderGameStatus>(pOrder));
        break;
    case sOrderWorldCollisionStep::k_TYPE:
        CollisionStep();
        break;
    case sOrderPhysicsStep::k_TYPE:
        PhysicsStep(OrderAs<sOrderPhysicsStep>(pOrder));
        break;
    case sOrderWorldPostStep::k_TYPE:
        PostStep();
        break;
    case sOrderSetViewCar::k_TYPE:
        SetViewCar(OrderAs<sOrderSetViewCar>(pOrder));
        break;
    case sOrderDestroy::k_TYPE:
        Destroy(OrderAs<sOrderDestroy>(pOrder));
        break;
    case sOrderCarsReload::k_TYPE:
        ReloadCars();
        break;
    case sOrderConsoleLine::k_TYPE:
        ShowConsoleLine(OrderAs<sOrderConsoleLine>(pOrder));
        break;
    // These types are listed only to keep them out of the trace below. A new client-side order has
    // to be added here, or each one that arrives is traced as unmanaged.
    case sOrderLevelLoad::k_TYPE:
    case sOrderLightmapLoad::k_TYPE:
    case sOrderGraphSceneOptimize::k_TYPE:
    case sOrderChallengeLoad::k_TYPE:
    case sOrderRoadGraphLink::k_TYPE:
    case sOrderGameStart::k_TYPE:
    case 52:
    case sOrderPlayerLostReset::k_TYPE:
    case 55:
    case sOrder56::k_TYPE:
    case sOrderLocalPlayer::k_TYPE:
    case sOrderLocalPlayerRemoved::k_TYPE:
    case sOrderPlayerState::k_TYPE:
    case sOrderGameParams::k_TYPE:
    case sOrderServerLost::k_TYPE:
    case sOrderPlayerLost::k_TYPE:
    case sOrderScriptedCamera::k_TYPE:
    case sOrderRoadGraphData::k_TYPE:
    case sOrder109::k_TYPE:
    case sOrder110::k_TYPE:
    case sOrderTrackerOwner::k_TYPE:
    case sOrderClientPause::k_TYPE:
    case sOrderLoadingProgress::k_TYPE:
    case 121:
    case 122:
    case 123:
    case sOrderChallengeRebuild::k_TYPE:
    case sOrderChatLine::k_TYPE: // the waiting room's chat, for the front end only
        break;
    default:
        LC_TRACE("unmanaged order:%u", pOrder->GetType());
        break;
    }
}

// Only notes the start time; UpdateTimeWarp does the slowing at each physics step. An order that
// comes during a running warp restarts its life time, and the scale goes on from its current
// value.
void cWorld::StartTimeWarp(const sOrderTimeWarp* pOrder)
{
    if (pOrder != nullptr)
    {
        m_dTimeWarpStart = m_pEngines->GetTime();
    }
}

// Ends a running warp at once, without the gradual recovery. A start time of -1 means that no warp
// is running.
void cWorld::ResetGame(const sOrderGameReset* pOrder)
{
    if (pOrder == nullptr)
    {
        return;
    }
    m_dTimeScale = m_fPhysicSpeed;
    m_dTimeWarpStart = -1.0;
    m_dWarpAmount = 0.0;
    m_iMusicFrequency = m_iMusicFullFrequency;
    // Both values must be pushed to the engines here, because UpdateTimeWarp returns early once
    // the start time is negative.
    ApplyMusicFrequency();
    ApplyScreenEffect();
}

void cWorld::SetViewCamera(const sOrderSetViewCamera* pOrder)
{
    if (pOrder == nullptr || pOrder->m_uView >= k_VIEWS)
    {
        LC_TRACE("view camera order refused");
        return;
    }
    // The replay flag wins over the order's camera id, which is then ignored.
    const uint32_t uCamera = pOrder->m_uReplayCamera != 0 ? m_pWorldControllers->GetReplayCameraID()
                                                          : pOrder->m_uCameraID;
    m_pWorldControllers->SetViewCamera(uCamera, pOrder->m_uView);
}

// A new music first stops and unloads the one playing.
void cWorld::SetLevelMusic(const sOrderLevelMusic* pOrder)
{
    if (pOrder == nullptr)
    {
        return;
    }
    // This must come before the new id is stored, since m_uMusicID is the only handle on the old
    // music. It also makes an order with m_uPlay at 0 a plain stop.
    StopMusic();
    if (pOrder->m_uPlay == 0)
    {
        return;
    }
    lcStringFixed<126> sName;
    GetPackedString(pOrder->m_aMusicName, 126, sizeof(pOrder->m_aMusicName), sName);
    // The id is taken even when no sound engine runs. StopMusic gives it back later in that case
    // too.
    m_uMusicID = m_pEngines->GetSoundIDs().GetID();
    cEngineSound* pSound = m_pEngines->GetSound();
    if (pSound == nullptr)
    {
        return;
    }
    pSound->LoadMusic(m_uMusicID, sName.GetText(), false);
    pSound->SetPlayStyle(m_uMusicID, 1);
    pSound->Play(m_uMusicID, true, 0);
    // The frequency can be asked for only once the music is loaded. It is kept as the full value
    // from which the time warp slows down and to which it returns.
    m_iMusicFullFrequency = pSound->GetFrequency(m_uMusicID);
    m_iMusicFrequency = m_iMusicFullFrequency;
}

// An id of 0 stands for no music, so repeated calls do nothing.
void cWorld::StopMusic()
{
    if (m_uMusicID == 0)
    {
        return;
    }
    if (cEngineSound* pSound = m_pEngines->GetSound())
    {
        pSound->Stop(m_uMusicID, true);
        pSound->Unload(m_uMusicID);
    }
    // The id goes back only after the sound engine has unloaded it, so it cannot be handed out
    // again while still in use there.
    m_pEngines->GetSoundIDs().ReleaseID(m_uMusicID);
    m_uMusicID = 0;
    m_iMusicFullFrequency = 0;
    m_iMusicFrequency = 0;
}

void cWorld::ApplyMusicFrequency()
{
    cEngineSound* pSound = m_pEngines->GetSound();
    if (m_uMusicID != 0 && pSound != nullptr)
    {
        pSound->SetFrequency(m_uMusicID, m_iMusicFrequency);
    }
}

void cWorld::RegisterSoundEvent(const sOrderSoundEventRegister* pOrder)
{
    if (pOrder == nullptr)
    {
        return;
    }
    cSoundEventManager* pEvents = m_pWorldControllers->GetSoundEventManager();
    if (pOrder->m_uRegister != 0)
    {
        pEvents->RegisterEvent(pOrder->m_uEvent);
    }
    else
    {
        pEvents->ReleaseEvent(pOrder->m_uEvent);
    }
}

void cWorld::PlaySoundEvent(const sOrderSoundEventPlay* pOrder)
{
    if (pOrder == nullptr)
    {
        return;
    }
    const P3d vPosition(pOrder->m_afPosition[0], pOrder->m_afPosition[1], pOrder->m_afPosition[2]);
    uint32_t uVolume = 0;
    float fMinDistance = 0.0f;
    // Both values are stored as raw bytes, the first an unsigned integer and the second a float,
    // and are copied out whatever their flags say.
    std::memcpy(&uVolume, pOrder->m_aValue1, sizeof(uVolume));
    std::memcpy(&fMinDistance, pOrder->m_aValue2, sizeof(fMinDistance));
    // A value whose flag is zero is passed as a null pointer, which keeps "not given" apart from a
    // given zero. The pointers lead to locals and hold only during this call.
    m_pWorldControllers->GetSoundEventManager()->Play(
        pOrder->m_uEvent, pOrder->m_uFlag != 0, pOrder->m_uHasPosition != 0 ? &vPosition : nullptr,
        pOrder->m_uHasValue1 != 0 ? &uVolume : nullptr,
        pOrder->m_uHasValue2 != 0 ? &fMinDistance : nullptr);
}

// The game clock stops in pause and goes on without a jump on resume.
void cWorld::SetGameClock(const sOrderGameStatus* pOrder)
{
    if (pOrder == nullptr)
    {
        return;
    }
    if (pOrder->m_iStatus == k_GAMESTATUS_PAUSE)
    {
        m_pEngines->PauseClock();
    }
    else if (pOrder->m_iStatus == k_GAMESTATUS_INGAME)
    {
        m_pEngines->ResumeClock();
    }
}

// The time warp advances; the physics step joins with the physics engine.
// The shadows in view place their receiver boxes and the lens flares cast their rays before the collision pass and read them after it.
void cWorld::CollisionStep()
{
    if (m_pEngines->GetGraph() != nullptr)
    {
        m_pEngines->GetGraph()->UpdateShadowCasting();
    }
    cLensFlareManager* pFlares = m_pWorldControllers->GetLensFlareManager();
    pFlares->PlaceRays();
    if (m_pEngines->GetCollision() != nullptr)
    {
        m_pEngines->GetCollision()->ComputeCollisions();
    }
    // The fades are updated even without a collision engine.
    pFlares->UpdateFades();
}

// The physics world steps by one simulation period at the time warp's scale, unless the
// client holds the physics frozen (between games).
void cWorld::PhysicsStep(const sOrderPhysicsStep* pOrder)
{
    if (pOrder == nullptr)
    {
        return;
    }
    // The warp moves on first, so this step already uses the new scale. It also moves on while the
    // physics is held frozen.
    UpdateTimeWarp();
    if (pOrder->m_uNoPhysics == 0 && m_pEngines->GetPhysics() != nullptr)
    {
        // With a period of 0.01 and a scale of 0.5, the physics advances by 0.005.
        m_pEngines->StepPhysicsWorld(m_pEngines->GetDataBank()->GetLoopDelaySim() * m_dTimeScale);
    }
}

// Slows down for the bonus's life time less a second, recovers during the last second.
void cWorld::UpdateTimeWarp()
{
    if (m_dTimeWarpStart < 0.0)
    {
        return;
    }
    const sCarBonusTimewarp& rWarp = m_pEngines->GetDataBank()->m_sCarBonusData.m_sCarBonusTimewarp;
    const double dElapsed = m_pEngines->GetTime() - m_dTimeWarpStart;
    const double dLife = rWarp.m_tLifeTime;
    const double dStep = m_pEngines->GetDataBank()->GetLoopDelaySim();
    const double dFull = m_fPhysicSpeed;
    // The cast drops the fraction: a full frequency of 44100, a MusicSpeed of 0.5 and a period of
    // 0.01 give 220.5, so each step moves by 220.
    const int32_t iFrequencyStep =
        static_cast<int32_t>(m_iMusicFullFrequency * rWarp.MusicSpeed * dStep);
    // With a life time of 5 seconds, the slowdown phase covers the first 4 and the recovery the
    // fifth.
    if (dElapsed < dLife - 1.0)
    {
        // The whole drop is spread over one second of steps. From a full speed of 1 to a Speed of
        // 0.4 with a period of 0.01, each step takes off 0.006, about 100 steps in all. The test
        // comes before the subtraction, so the last step may end slightly below Speed.
        m_dTimeScale -= m_dTimeScale > rWarp.Speed ? (dFull - rWarp.Speed) * dStep : 0.0;
        if (m_uMusicID != 0 && m_iMusicFrequency > m_iMusicFullFrequency * rWarp.MusicSpeed)
        {
            m_iMusicFrequency -= iFrequencyStep;
        }
        // The screen effect has its own pace and is held at 1; a GraphicSpeed of 2 reaches it in
        // half a second.
        m_dWarpAmount = std::min(1.0, m_dWarpAmount + rWarp.GraphicSpeed * dStep);
    }
    else if (dElapsed < dLife)
    {
        // Recovery uses the same step upwards, so a fully slowed scale needs the whole last second
        // to come back.
        m_dTimeScale += m_dTimeScale < dFull ? (dFull - rWarp.Speed) * dStep : 0.0;
        if (m_uMusicID != 0 && m_iMusicFrequency < m_iMusicFullFrequency)
        {
            m_iMusicFrequency += iFrequencyStep;
        }
        m_dWarpAmount = std::max(0.0, m_dWarpAmount - rWarp.GraphicSpeed * dStep);
    }
    else
    {
        // Exact values are set at the end, which removes what rounding and the last steps left
        // over or short. The negative start time then makes later calls return at once.
        m_dTimeScale = dFull;
        m_dTimeWarpStart = -1.0;
        m_dWarpAmount = 0.0;
        m_iMusicFrequency = m_iMusicFullFrequency;
    }
    // Also runs on the step that ends the warp, so the engines receive the restored values.
    ApplyMusicFrequency();
    ApplyScreenEffect();
}

void cWorld::ApplyScreenEffect()
{
    if (cEngineGraph* pGraph = m_pEngines->GetGraph())
    {
        pGraph->SetScreenEffect(static_cast<float>(m_dWarpAmount));
    }
}

void cWorld::PostStep()
{
    // The listeners are updated before the 3D sound, so that it works from this step's listeners.
    m_pWorldControllers->UpdateListeners();
    if (cEngineSound* pSound = m_pEngines->GetSound())
    {
        pSound->Update3D();
    }
}

void cWorld::SetViewCar(const sOrderSetViewCar* pOrder)
{
    if (pOrder == nullptr || pOrder->m_uView >= k_VIEWS)
    {
        LC_TRACE("view car order refused");
        return;
    }
    // This changes only the target of the view's listener; the view's camera is set by
    // SetViewCamera.
    m_pWorldControllers->SetListenerTarget(pOrder->m_uView, pOrder->m_uCarID);
}

void cWorld::Destroy(const sOrderDestroy* pOrder)
{
    if (pOrder != nullptr)
    {
        m_pResidentController->DestroyResident(pOrder->m_uResidentID);
    }
}

void cWorld::ReloadCars()
{
    // Only the settings in the data bank are loaded again; no resident is touched here.
    m_pEngines->GetDataBank()->LoadCarSettings();
    WriteConsoleLine(m_pEngines, "Cars reloaded");
}

// Built by nobody: the text is read up to the record's end.
void cWorld::ShowConsoleLine(const sOrderConsoleLine* pOrder)
{
    if (pOrder == nullptr)
    {
        return;
    }
    lcStringFixed<126> sLine;
    // The limit is what the order holds after its header, so the text is not read past the end of
    // the order, and the line keeps at most 126 characters.
    GetPackedString(pOrder->m_aLength, 126, pOrder->GetSize() - sizeof(sOrder), sLine);
    WriteConsoleLine(m_pEngines, sLine.GetText());
}

