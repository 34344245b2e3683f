#pragma once
#include <cstdint>

#include "globalsbase.h" // cEnumValue

inline void ReportInvalidEnumLanguageManager(int32_t iValue)
{
    LC_ERROR("%d is not a valid enum", iValue);
}

// The languages of the texts; names and picture folders are k_aLANGUAGE_NAMES and
// k_aLANGUAGE_FOLDERS (globals.h).
class E_LANGUAGES : public cEnumValue<11, ReportInvalidEnumLanguageManager>
{
public:
    using cEnumValue::cEnumValue;
    enum
    {
        E_LANGUAGE_DEFAULT = 0,
        E_LANGUAGE_FRENCH,
        E_LANGUAGE_ENGLISH,
        E_LANGUAGE_GERMAN,
        E_LANGUAGE_SPANISH,
        E_LANGUAGE_ITALIAN,
        E_LANGUAGE_JAPANESE,
        E_LANGUAGE_KOREAN,
        E_LANGUAGE_TCHINESE,
        E_LANGUAGE_PORTUGUESE,
        E_LANGUAGE_DUTCH,
        E_LANGUAGE_MAX
    };
};
