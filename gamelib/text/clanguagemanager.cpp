/*
 * Picks the game's language, then finds its font file and loads its texts through ini files. Init
 * reads the options and hands ChooseLanguage's answer to InitLanguage, which looks up both file
 * names in the section named after the language. Missing inputs are tolerated along the way:
 * default options, English and the built-in font stand in for them. GetLanguage may be asked only
 * after InitLanguage has run and before Close.
 */
#include "clanguagemanager.h"

#include "ciniloader.h"
#include "globals.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lwfileutils.h"
#include "windows.h"

cLanguageManager* g_pLanguage = nullptr;

namespace
{
constexpr const char* k_pSETTINGS_FOLDER = "Bin/settings/";

struct sPrimaryLanguage
{
    uint32_t m_uPrimary;
    int32_t m_eLanguage;
};

const sPrimaryLanguage k_aPRIMARY_LANGUAGES[] = {
    {7, E_LANGUAGES::E_LANGUAGE_GERMAN},     {9, E_LANGUAGES::E_LANGUAGE_ENGLISH},
    {10, E_LANGUAGES::E_LANGUAGE_SPANISH},   {12, E_LANGUAGES::E_LANGUAGE_FRENCH},
    {16, E_LANGUAGES::E_LANGUAGE_ITALIAN},   {17, E_LANGUAGES::E_LANGUAGE_JAPANESE},
    {18, E_LANGUAGES::E_LANGUAGE_KOREAN},    {19, E_LANGUAGES::E_LANGUAGE_DUTCH},
    {22, E_LANGUAGES::E_LANGUAGE_PORTUGUESE}};

// The user's own options win over the shipped defaults. The caller must have checked g_pIniManager
// and must release the ini it gets, as Init does.
lcIni* OpenOptions()
{
    lcStringAlloc sPath = GetLocalAppDataFolder();
    sPath.AppendText("Save/Settings/Options.ini");
    lcIni* myIni = g_pIniManager->Open(sPath);
    if (myIni == nullptr)
    {
        myIni = g_pIniManager->Open("Default/Settings/Options.ini");
    }
    LC_ASSERT(myIni);
    return myIni;
}
} // namespace

cLanguageManager::~cLanguageManager()
{
    Close();
}

void cLanguageManager::Close()
{
    m_bInit = false;
    m_eLanguage = E_LANGUAGES::E_LANGUAGE_ENGLISH;
    m_sFontFile.AssignText("");
    m_tStrings.Clear();
}

E_LANGUAGES cLanguageManager::GetLanguageOfPrimary(uint32_t uPrimary)
{
    for (const sPrimaryLanguage& rEntry : k_aPRIMARY_LANGUAGES)
    {
        if (rEntry.m_uPrimary == uPrimary)
        {
            return rEntry.m_eLanguage;
        }
    }
    return E_LANGUAGES::E_LANGUAGE_ENGLISH;
}

E_LANGUAGES cLanguageManager::ChooseLanguage(const sGameOptions& rOptions, uint16_t uUiLanguage)
{
    if (!rOptions.m_bUseDebugLanguage)
    {
        // The low byte of a Windows language id tells the primary language here and the rest tells
        // the region: 0x0407 and 0x0807 both give 7, German. 0x0404 gives 4, which has no row in
        // the table, so the result is English.
        return GetLanguageOfPrimary(uUiLanguage & 0xFFu);
    }
    const lcStringAlloc sWanted = lcStringAlloc::FromLiteral(rOptions.m_sDebugLanguage.GetText());
    for (int32_t i = 0; i < E_LANGUAGES::E_LANGUAGE_MAX; ++i)
    {
        const char* pName = GetEnumName(k_aLANGUAGE_NAMES, 12, i);
        if (pName != nullptr && sWanted.EqualsNoCase(lcStringAlloc::FromLiteral(pName)))
        {
            return i;
        }
    }
    // A debug name that matches nothing gives English; the interface language is not tried.
    return E_LANGUAGES::E_LANGUAGE_ENGLISH;
}

const char* cLanguageManager::GetLanguageFolder(E_LANGUAGES eLanguage)
{
    const int32_t iLanguage = eLanguage.Get();
    // The range is checked before the lookup, and a null name becomes "", so callers never get a
    // null pointer.
    if (iLanguage < 0 || iLanguage >= E_LANGUAGES::E_LANGUAGE_MAX)
    {
        return "";
    }
    const char* pFolder = GetEnumName(k_aLANGUAGE_FOLDERS, 12, iLanguage);
    return pFolder != nullptr ? pFolder : "";
}

int32_t cLanguageManager::GetWrapWidth(E_LANGUAGES eLanguage)
{
    switch (eLanguage.Get())
    {
    case E_LANGUAGES::E_LANGUAGE_JAPANESE:
    case E_LANGUAGES::E_LANGUAGE_TCHINESE:
        return 10;
    case E_LANGUAGES::E_LANGUAGE_KOREAN:
        return 11;
    default:
        return 23;
    }
}

E_LANGUAGES cLanguageManager::GetLanguage() const
{
    LC_ASSERT(m_bInit);
    return m_eLanguage;
}

void cLanguageManager::Init()
{
    sGameOptions sOptions;
    if (g_pIniManager != nullptr)
    {
        lcIni* myIni = OpenOptions();
        if (myIni != nullptr)
        {
            cIniLoader::ReadOptions(*myIni, sOptions);
            g_pIniManager->Release(myIni);
        }
    }
    // Runs even without an ini manager or options file; sOptions then keeps its initial values.
    InitLanguage(ChooseLanguage(sOptions, GetUserDefaultUILanguage()));
}

void cLanguageManager::InitLanguage(E_LANGUAGES eLanguage)
{
    m_eLanguage = eLanguage;
    // Cleared first, so a language without a "fontfile" entry does not keep the font of the one
    // before.
    m_sFontFile.AssignText("");
    lcStringAlloc sCsv;
    lcStringAlloc sFont;
    lcIni* pIni =
        g_pIniManager != nullptr ? g_pIniManager->Open("Bin/settings/localization.ini") : nullptr;
    if (pIni == nullptr)
    {
        // Start-up goes on with the built-in texts and font.
        LC_TRACE("Bin/settings/localization.ini not found");
    }
    else
    {
        const char* pSection = GetEnumName(k_aLANGUAGE_NAMES, 12, m_eLanguage.Get());
        if (pSection != nullptr)
        {
            // Both values are taken over before the ini is released below.
            sCsv.Assign(pIni->GetString(pSection, "csv"));
            sFont.Assign(pIni->GetString(pSection, "fontfile"));
        }
        g_pIniManager->Release(pIni);
    }
    if (!sFont.IsEmpty())
    {
        m_sFontFile.AssignText(k_pSETTINGS_FOLDER);
        m_sFontFile.Append(sFont);
    }
    if (!sCsv.IsEmpty())
    {
        lcStringAlloc sPath;
        sPath.AssignText(k_pSETTINGS_FOLDER);
        sPath.Append(sCsv);
        m_tStrings.Load(sPath);
    }
    // Set whether or not the files were found, since GetLanguage is valid from here on in either
    // case.
    m_bInit = true;
}
