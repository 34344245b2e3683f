#pragma once
#include <cstdint>

#include "globalsbase.h" // cEnumValue

inline void ReportInvalidEnumEStrings(int32_t iValue)
{
    LC_ERROR("%d is not a valid enum", iValue);
}

// Id of a text the game shows (0-494); the language tables give its words.
class E_STRINGS : public cEnumValue<494, ReportInvalidEnumEStrings>
{
public:
    using cEnumValue::cEnumValue;
    enum
    {
        E_STRING_EMPTY = 0,
        E_STRING_GAME_NAME = 1,
        E_STRING_NPC = 180,
        E_STRING_LANGUAGE_LIST = 494,
        E_STRING_MAX = 495
    };
};
