#pragma once
#include <cstdint>

#include "cstringmanager.h" // cStringManager, held by value
#include "globalsbase.h"    // cEnumValue
#include "lcstring.h"       // lcStringAlloc, held by value

struct sGameOptions;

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

// Chooses the language once at start-up (debug option, else the user's interface language),
// finds its string and font files in "Bin/settings/localization.ini" and loads the strings.
// One instance, made by the game library root and published as g_pLanguage.
class cLanguageManager
{
public:
    cLanguageManager() = default;
    ~cLanguageManager();
    cLanguageManager(const cLanguageManager&) = delete;
    cLanguageManager& operator=(const cLanguageManager&) = delete;

    void Init(); // reads the options, then the language's files
    // The language files of eLanguage, with the language taken as chosen.
    void InitLanguage(E_LANGUAGES eLanguage);
    void Close(); // back to the state before Init

    E_LANGUAGES GetLanguage() const;                                 // asserts that Init ran
    const lcStringAlloc& GetFontFile() const { return m_sFontFile; } // empty: the built-in font
    cStringManager& GetStrings() { return m_tStrings; }
    const cStringManager& GetStrings() const { return m_tStrings; }

    // The debug language when the options ask for it, else the primary interface language.
    static E_LANGUAGES ChooseLanguage(const sGameOptions& rOptions, uint16_t uUiLanguage);
    static E_LANGUAGES GetLanguageOfPrimary(uint32_t uPrimary);  // English for unknown ones
    static const char* GetLanguageFolder(E_LANGUAGES eLanguage); // "" when unknown
    static int32_t GetWrapWidth(E_LANGUAGES eLanguage);          // characters per menu line

    bool m_bInit = false;

private:
    E_LANGUAGES m_eLanguage = E_LANGUAGES::E_LANGUAGE_ENGLISH;
    lcStringAlloc m_sUnused;
    lcStringAlloc m_sFontFile; // "Bin/settings/" + the font file name, empty when none
    cStringManager m_tStrings;
};

extern cLanguageManager* g_pLanguage;
