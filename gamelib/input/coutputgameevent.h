#pragma once
#include <cstdint>

#include "globalsbase.h" // cEnumValue, sEnumName

inline void ReportInvalidEnumOutputGameEvent(int32_t iValue)
{
    LC_ERROR("%d is not a valid enum", iValue);
}

// Game events that vibrate a player's pad.
class E_OUTPUT_GAME_EVENTS : public cEnumValue<12, ReportInvalidEnumOutputGameEvent>
{
public:
    using cEnumValue::cEnumValue;
    enum
    {
        E_OUTPUT_GAME_EVENT_CAR_SIDEFRICTION = 0,
        E_OUTPUT_GAME_EVENT_CAR_OBJECT,
        E_OUTPUT_GAME_EVENT_CAR_WATER,
        E_OUTPUT_GAME_EVENT_CAR_HOLE,
        E_OUTPUT_GAME_EVENT_CAR_LANDING,
        E_OUTPUT_GAME_EVENT_OIL_HIT,
        E_OUTPUT_GAME_EVENT_ROCKET_HIT,
        E_OUTPUT_GAME_EVENT_MORTAR_HIT,
        E_OUTPUT_GAME_EVENT_SHIELD_LAUNCH,
        E_OUTPUT_GAME_EVENT_SHIELD_HIT,
        E_OUTPUT_GAME_EVENT_EMP_HIT,
        E_OUTPUT_GAME_EVENT_BOOST_LAUNCH,
        MAX
    };
};

// Event names in their stored order (11 before 10), closed by {13, 0, "The end"}.
extern const sEnumName k_aOUTPUT_GAME_EVENT_NAMES[13];
