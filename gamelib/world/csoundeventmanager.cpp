/*
 * Loads, plays and unloads the wav files behind each game sound event. Registering an event walks
 * its file list and gives every file its own sound id and a variant record in the event's slot.
 * Playing looks up that slot, picks a variant that is still unplayed in the current cycle, then
 * applies the optional position, volume and minimum distance to it. Releasing unloads the sounds
 * and returns their ids, so an event must be registered before it is played or released. The
 * bookkeeping runs even when there is no sound engine; just the engine calls are skipped.
 */
#include "csoundeventmanager.h"

#include <cstdlib>

#include "cengines.h"
#include "cenginesound.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lcmemorymanager.h"

namespace
{
// Each file list ends with a null pointer because RegisterEvent walks it without a count; a list
// that lacks it would be read past its end.
const char* const k_RESPAWN[] = {"2d/respawn1.wav", "2d/respawn2.wav", "2d/respawn3.wav",
                                 "2d/respawn4.wav", nullptr};
const char* const k_WOW[] = {"2d/wow1.wav", "2d/wow2.wav", "2d/wow3.wav",
                             "2d/wow4.wav", "2d/wow5.wav", "2d/wow6.wav",
                             "2d/wow7.wav", "2d/wow8.wav", nullptr};
// With a single file there is nothing to choose: PickVariant returns its id directly and never
// touches the played flags.
const char* const k_COUNTDOWN[] = {"2d/countdown.wav", nullptr};
const char* const k_START[] = {"2d/start.wav", nullptr};
const char* const k_POINT[] = {"2d/point.wav", nullptr};
const char* const k_LAP[] = {"2d/lap.wav", nullptr};
const char* const k_CHECKPOINT[] = {"2d/checkpoint.wav", nullptr};
const char* const k_FINISH[] = {"2d/finish.wav", nullptr};
const char* const k_TANK_EMPTY[] = {"2d/tank_empty.wav", nullptr};
const char* const k_TARGET_ACQUIRED[] = {"2d/target_acquired.wav", nullptr};
const char* const k_PICKUP_GET[] = {"2d/pickup_get.wav", nullptr};
const char* const k_CHECKPOINT_BOBSLEIGH[] = {"2d/checkpoint_bobsleigh.wav", nullptr};
const char* const k_SNOOKER_POINT[] = {"2d/snooker_point.wav", nullptr};
const char* const k_FOOT_POINT[] = {"2d/foot_point.wav", nullptr};
const char* const k_LOOSE_POINT[] = {"2d/loose_point.wav", nullptr};
const char* const k_CHANGE_BONUS[] = {"2d/change_bonus.wav", nullptr};
// The lists from here on belong to events above E_2D_SOUND_EVENT_MAX, so RegisterEvent loads them
// through Load3DSound.
const char* const k_GENERIC_CAR_OBJECT[] = {
    "3d events/generic_car_object1.wav", "3d events/generic_car_object2.wav",
    "3d events/generic_car_object3.wav", "3d events/generic_car_object4.wav", nullptr};
// The first three files twice: each entry is a sound of its own.
const char* const k_CAR_CAR[] = {
    "3d events/car_car1.wav", "3d events/car_car2.wav", "3d events/car_car3.wav",
    "3d events/car_car4.wav", "3d events/car_car5.wav", "3d events/car_car1.wav",
    "3d events/car_car2.wav", "3d events/car_car3.wav", nullptr};
const char* const k_CAR_WATER[] = {"3d events/car_water.wav", nullptr};
const char* const k_SNOOKER_CAR_BALL[] = {"3d events/snooker_car_ball1.wav",
                                          "3d events/snooker_car_ball2.wav",
                                          "3d events/snooker_car_ball3.wav",
                                          "3d events/snooker_car_ball4.wav",
                                          "3d events/snooker_car_ball5.wav",
                                          "3d events/snooker_car_ball6.wav",
                                          "3d events/snooker_car_ball7.wav",
                                          "3d events/snooker_car_ball8.wav",
                                          nullptr};
const char* const k_SNOOKER_BALL_BALL[] = {"3d events/snooker_ball_ball1.wav",
                                           "3d events/snooker_ball_ball2.wav",
                                           "3d events/snooker_ball_ball3.wav",
                                           "3d events/snooker_ball_ball4.wav",
                                           "3d events/snooker_ball_ball5.wav",
                                           "3d events/snooker_ball_ball6.wav",
                                           "3d events/snooker_ball_ball7.wav",
                                           "3d events/snooker_ball_ball8.wav",
                                           nullptr};
const char* const k_FOOT_CAR_BALL[] = {"3d events/foot_car_ball1.wav",
                                       "3d events/foot_car_ball2.wav", nullptr};
const char* const k_GOLF_LIGHT[] = {"3d events/golf_car_ball_light.wav", nullptr};
const char* const k_GOLF_STRONG[] = {"3d events/golf_car_ball_strong.wav", nullptr};
const char* const k_WOOD_RAMP[] = {"3d objects/wood_ramp1.wav", "3d objects/wood_ramp2.wav",
                                   nullptr};

// Indexed by E_SOUND_EVENTS, so the order here must follow the enum exactly. Entry 16 is
// E_2D_SOUND_EVENT_MAX, a divider and not an event, and its null makes RegisterEvent refuse it. An
// event added at the end of the enum without a list here would also get null and be refused in the
// same way.
const char* const* const k_EVENT_FILES[E_SOUND_EVENT_MAX] = {k_RESPAWN,
                                                             k_WOW,
                                                             k_COUNTDOWN,
                                                             k_START,
                                                             k_POINT,
                                                             k_LAP,
                                                             k_CHECKPOINT,
                                                             k_FINISH,
                                                             k_TANK_EMPTY,
                                                             k_TARGET_ACQUIRED,
                                                             k_PICKUP_GET,
                                                             k_CHECKPOINT_BOBSLEIGH,
                                                             k_SNOOKER_POINT,
                                                             k_FOOT_POINT,
                                                             k_LOOSE_POINT,
                                                             k_CHANGE_BONUS,
                                                             nullptr,
                                                             k_GENERIC_CAR_OBJECT,
                                                             k_CAR_CAR,
                                                             k_CAR_WATER,
                                                             k_SNOOKER_CAR_BALL,
                                                             k_SNOOKER_BALL_BALL,
                                                             k_FOOT_CAR_BALL,
                                                             k_GOLF_LIGHT,
                                                             k_GOLF_STRONG,
                                                             k_WOOD_RAMP};
} // namespace

// Frees the variant records of events that are still registered. Unloading sounds and returning
// their ids is done in ReleaseEvent, not here.
cSoundEventManager::~cSoundEventManager()
{
    LC_ASSERT_AS(!m_bInit, "m_bInit==false", "close before destroy");
    for (sSoundEvent*& p : m_apEvents)
    {
        if (p != nullptr)
        {
            p->m_asVariants.FreeAll();
            LC_DELETE(p);
        }
    }
}

// May be called again without a Close, which it then does itself. Events of the previous world
// have to go through ReleaseEvent before this call: afterwards their slots are null and
// ReleaseEvent can no longer reach them.
void cSoundEventManager::Init(cEngines* pEngines)
{
    if (m_bInit)
    {
        Close();
    }
    m_pEngines = pEngines;
    for (sSoundEvent*& p : m_apEvents)
    {
        p = nullptr; // what a previous world registered is its own to release
    }
    m_bInit = true;
}

// Ends the Init period without touching the slots or the engines pointer, so events can still be
// released after it.
void cSoundEventManager::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
}

// Gives null both for a value outside the enum and for the divider entry, so callers need one test
// for either case.
const char* const* cSoundEventManager::GetEventFiles(uint32_t eEvent)
{
    return eEvent < E_SOUND_EVENT_MAX ? k_EVENT_FILES[eEvent] : nullptr;
}

const sSoundEvent* cSoundEventManager::GetEvent(uint32_t eEvent) const
{
    return eEvent < E_SOUND_EVENT_MAX ? m_apEvents[eEvent] : nullptr;
}

// Appends one variant per file, in list order. Registering an event that already has variants adds
// the whole list again under new ids.
void cSoundEventManager::RegisterEvent(uint32_t eEvent)
{
    const char* const* ppFiles = GetEventFiles(eEvent);
    if (ppFiles == nullptr)
    {
        LC_ERROR("unmanaged sound event");
        return;
    }
    for (; *ppFiles != nullptr; ++ppFiles)
    {
        // The divider was refused above, so this comparison splits the rest cleanly: 15 loads as a
        // plain sound, 17 as a 3D one.
        AddVariant(*ppFiles, eEvent > E_2D_SOUND_EVENT_MAX, eEvent);
    }
}

// The event value indexes the slots unchecked, so a direct caller must pass one below
// E_SOUND_EVENT_MAX.
void cSoundEventManager::AddVariant(const char* pFile, bool b3D, uint32_t eEvent)
{
    // The id is taken before the sound engine is looked up, so an event has its variants and ids
    // even when nothing can be loaded. ReleaseEvent mirrors this by returning ids with or without
    // an engine.
    const uint32_t uID = m_pEngines->GetSoundIDs().GetID();
    if (cEngineSound* pSound = m_pEngines->GetSound())
    {
        if (b3D)
        {
            pSound->Load3DSound(uID, pFile, false);
        }
        else
        {
            pSound->LoadSound(uID, pFile, false);
        }
        pSound->SetPlayStyle(uID, 0);
    }
    // The record appears with its first variant. A null slot therefore means "not registered", and
    // a record that exists holds at least one variant, which PickVariant relies on.
    if (m_apEvents[eEvent] == nullptr)
    {
        m_apEvents[eEvent] = LC_NEW(sSoundEvent)();
    }
    m_apEvents[eEvent]->m_asVariants.Add(sSoundEventVariant{uID, false});
}

void cSoundEventManager::ReleaseEvent(uint32_t eEvent)
{
    // GetEvent does the range check first, so the array is not indexed with a value outside the
    // enum; the second read is there to get a non-const pointer.
    sSoundEvent* pSoundEvent = GetEvent(eEvent) != nullptr ? m_apEvents[eEvent] : nullptr;
    LC_ASSERT(pSoundEvent, "Init sound event first");
    if (pSoundEvent == nullptr)
    {
        return;
    }
    for (uint32_t i = 0; i < pSoundEvent->m_asVariants.GetSize(); ++i)
    {
        if (m_pEngines->GetSound() != nullptr)
        {
            m_pEngines->GetSound()->Unload(pSoundEvent->m_asVariants[i].m_uSoundID);
        }
        // The id goes back after the unload, so it cannot be handed to another sound while this
        // one is still loaded under it.
        m_pEngines->GetSoundIDs().ReleaseID(pSoundEvent->m_asVariants[i].m_uSoundID);
    }
    pSoundEvent->m_asVariants.FreeAll();
    LC_DELETE(pSoundEvent);
    // Nulling the slot lets a later registration build a new record and keeps the destructor from
    // deleting this one again.
    m_apEvents[eEvent] = nullptr;
}

uint32_t cSoundEventManager::Play(uint32_t eEvent, bool bRestart, const P3d* pPosition,
                                  const uint32_t* pVolume, const float* pMinDistance)
{
    sSoundEvent* pSoundEvent = GetEvent(eEvent) != nullptr ? m_apEvents[eEvent] : nullptr;
    LC_ASSERT(pSoundEvent, "Init sound event first");
    if (pSoundEvent == nullptr)
    {
        return 0;
    }
    // The pick happens even without a sound engine, so the cycle advances and the caller still
    // gets an id.
    const uint32_t uID = PickVariant(*pSoundEvent);
    cEngineSound* pSound = m_pEngines->GetSound();
    if (pSound != nullptr)
    {
        pSound->Play(uID, bRestart, 0);
    }
    // A position and a 3D event go together: E_SOUND_EVENT_CAR_CAR (18) needs one,
    // E_SOUND_EVENT_LAP (5) must come without. The source is given zero velocity, so it counts as
    // standing still.
    if (pPosition != nullptr)
    {
        LC_ASSERT_AS(eEvent > E_2D_SOUND_EVENT_MAX, "_eSoundEvent > E_2D_SOUND_EVENT_MAX",
                     "2D sound event shouldn't have a position");
        if (pSound != nullptr)
        {
            pSound->Set3DAttributes(uID, *pPosition, P3d(0, 0, 0));
        }
    }
    else
    {
        LC_ASSERT_AS(eEvent < E_2D_SOUND_EVENT_MAX, "_eSoundEvent < E_2D_SOUND_EVENT_MAX",
                     "3D sound event should have a position");
    }
    if (pSound != nullptr && pVolume != nullptr)
    {
        pSound->SetVolume(uID, static_cast<int32_t>(*pVolume));
    }
    if (pSound != nullptr && pMinDistance != nullptr)
    {
        pSound->Set3DMinDistance(uID, *pMinDistance);
    }
    return uID;
}

// Random choice without repeats inside a cycle. The played flags mark what the cycle has used and
// m_uPlayed counts them, so the two must change together.
uint32_t cSoundEventManager::PickVariant(sSoundEvent& rEvent)
{
    const uint32_t uNumSounds = rEvent.m_asVariants.GetSize();
    LC_ASSERT(uNumSounds > 0);
    if (uNumSounds == 0)
    {
        return 0;
    }
    if (uNumSounds == 1)
    {
        return rEvent.m_asVariants[0].m_uSoundID;
    }
    // The reset waits for the next pick after the cycle is complete, so the last variant of one
    // cycle may also be the first of the next.
    if (rEvent.m_uPlayed == uNumSounds)
    {
        for (uint32_t i = 0; i < uNumSounds; ++i)
        {
            rEvent.m_asVariants[i].m_bPlayed = false;
        }
        rEvent.m_uPlayed = 0;
    }
    // Starts at a random index and walks forward, wrapping, to the first unplayed variant. With 5
    // variants and a random value of 13 it starts at 3; if 3 and 4 are already played, it takes 0.
    // At most one full turn is made, so the loop ends even if nothing qualifies.
    uint32_t i = static_cast<uint32_t>(lcRand()) % uNumSounds;
    for (uint32_t uProbe = 0; uProbe < uNumSounds; ++uProbe)
    {
        sSoundEventVariant& r = rEvent.m_asVariants[i];
        if (r.m_uSoundID != 0 && !r.m_bPlayed)
        {
            r.m_bPlayed = true;
            ++rEvent.m_uPlayed;
            return r.m_uSoundID;
        }
        i = (i + 1) % uNumSounds;
    }
    LC_ERROR("unable to Pick up a random index");
    return 0;
}
