#pragma once
#include <cstdint>

#include "lcarray.h" // lcArray, held by value

class cEngines;
struct P3d;

// The game's sound events; values below E_2D_SOUND_EVENT_MAX play without a position.
enum E_SOUND_EVENTS : uint32_t
{
    E_SOUND_EVENT_RESPAWN = 0,
    E_SOUND_EVENT_WOW,
    E_SOUND_EVENT_COUNTDOWN,
    E_SOUND_EVENT_START,
    E_SOUND_EVENT_POINT,
    E_SOUND_EVENT_LAP,
    E_SOUND_EVENT_CHECKPOINT,
    E_SOUND_EVENT_FINISH,
    E_SOUND_EVENT_TANK_EMPTY,
    E_SOUND_EVENT_TARGET_ACQUIRED,
    E_SOUND_EVENT_PICKUP_GET,
    E_SOUND_EVENT_CHECKPOINT_BOBSLEIGH,
    E_SOUND_EVENT_SNOOKER_POINT,
    E_SOUND_EVENT_FOOT_POINT,
    E_SOUND_EVENT_LOOSE_POINT,
    E_SOUND_EVENT_CHANGE_BONUS,
    E_2D_SOUND_EVENT_MAX,
    E_SOUND_EVENT_GENERIC_CAR_OBJECT,
    E_SOUND_EVENT_CAR_CAR,
    E_SOUND_EVENT_CAR_WATER,
    E_SOUND_EVENT_SNOOKER_CAR_BALL,
    E_SOUND_EVENT_SNOOKER_BALL_BALL,
    E_SOUND_EVENT_FOOT_CAR_BALL,
    E_SOUND_EVENT_GOLF_CAR_BALL_LIGHT,
    E_SOUND_EVENT_GOLF_CAR_BALL_STRONG,
    E_SOUND_EVENT_WOOD_RAMP,
    E_SOUND_EVENT_MAX
};

struct sSoundEventVariant
{
    uint32_t m_uSoundID;
    bool m_bPlayed;
};

struct sSoundEvent
{
    lcArray<sSoundEventVariant> m_asVariants; // in loading order
    uint32_t m_uPlayed = 0;                   // variants whose played flag is set
};

// The catalogue of sound events: each event is a list of wav variants loaded when it is
// registered; a play picks a variant not yet played in the current cycle, so that every variant
// plays once before any plays again. Owned by the world controllers. Main thread only.
class cSoundEventManager
{
public:
    ~cSoundEventManager();         // "close before destroy"
    void Init(cEngines* pEngines); // forgets every slot
    void Close();                  // registered events stay

    void RegisterEvent(uint32_t eEvent); // "unmanaged sound event" for 16 or beyond 25
    void AddVariant(const char* pFile, bool b3D, uint32_t eEvent);
    void ReleaseEvent(uint32_t eEvent);
    // Optional values are null when not given. Returns the sound id played (0: none).
    uint32_t Play(uint32_t eEvent, bool bRestart, const P3d* pPosition, const uint32_t* pVolume,
                  const float* pMinDistance);
    uint32_t PickVariant(sSoundEvent& rEvent);

    const sSoundEvent* GetEvent(uint32_t eEvent) const;
    // The sound files of an event in loading order (null-terminated); null for no event.
    static const char* const* GetEventFiles(uint32_t eEvent);

private:
    bool m_bInit = false;
    cEngines* m_pEngines = nullptr;                  // borrowed
    sSoundEvent* m_apEvents[E_SOUND_EVENT_MAX] = {}; // owned; null: not registered
};
