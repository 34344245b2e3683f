/*
 * Moves game options, slot names and player profiles between ini files and their structs. Reads
 * supply a default for a missing key, so a short or old file still fills the struct. Readers and
 * writers are tied by key names, and profiles also by section order: the first four sections are
 * fixed and whatever follows is taken as level records. The slot names are checked against the
 * Steam remote storage as they are read. No state is kept here, but a lookup moves the ini's
 * current section and key, so a find must be followed directly by its read.
 */
#include "ciniloader.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "lcglobals.h"
#include "lcini.h"
#include "lcinisection.h"
#include "lciniwriter.h"
#include "slevelinfo.h"
#include "steam_api.h"

namespace
{
const char* const k_pDEFAULT_IP_SERVER = "10.0.0.1";
// Serves as the default for a missing player name, so that ReadProfile can tell a file without
// that key from a file with a name.
const char* const k_pNO_PLAYER_NAME = "%%NPN%%";
// ReadProfile starts reading level records at this section index. A new fixed section in
// WriteProfile must raise this count and be written before the level records, or it would come
// back as a level.
constexpr uint32_t k_PROFILE_FIXED_SECTIONS = 4; // Player, Championship, Bonus, Defis
// The index is the local slot. Reader and writer share this table, so the two cannot drift apart.
const char* const k_apSLOT_KEYS[4] = {"P0", "P1", "P2", "P3"};

// The stored form is an integer, and a value other than 0 counts as true, so 2 reads as true just
// like 1.
bool ReadBool(lcIni& rIni, const char* pSection, const char* pKey, bool bDefault)
{
    return rIni.GetIntDefault(pSection, pKey, bDefault ? 1 : 0) != 0;
}

// A missing key keeps the default text.
template <uint32_t N>
void ReadText(lcIni& rIni, const char* pSection, const char* pKey, const char* pDefault,
              lcStringFixed<N>& rOut)
{
    // Both finds must succeed in this order, since the key is looked up in the section just
    // selected. A key that is present but empty gives an empty text, not the default.
    if (rIni.FindSection(pSection) && rIni.FindKey(pKey))
    {
        rOut.Clear(); // an empty source assigns nothing
        rOut.AssignString(rIni.GetCurrentValue());
        return;
    }
    rOut.Clear(); // as is an empty default
    rOut.AssignText(pDefault);
}

// The defaults for missing display keys live here. The struct's own initialisers are zeros, so
// options that were not read describe a window of 0 by 0.
void ReadGraphOptions(lcIni& rIni, sGameOptions& o)
{
    o.m_bFullScreen = ReadBool(rIni, "Graph", "FullScreen", true);
    o.m_iWindowWidth = rIni.GetIntDefault("Graph", "WindowWidth", 1024);
    o.m_iWindowHeight = rIni.GetIntDefault("Graph", "WindowHeight", 768);
    o.m_iWindowDepth = rIni.GetIntDefault("Graph", "WindowDepth", 32);
    o.m_iMultiSampling = rIni.GetIntDefault("Graph", "MultiSampling", 0);
    o.m_iWindowDevice = rIni.GetIntDefault("Graph", "WindowDevice", 0);
    o.m_fGamma = rIni.GetFloatDefault("Graph", "Gamma", 1.0f);
    o.m_bNativeResolution = ReadBool(rIni, "Graph", "NativeResolution", false);
    o.m_iRefreshRate = rIni.GetIntDefault("Graph", "RefreshRate", 60);
    o.m_iShadowStyle = rIni.GetIntDefault("Graph", "ShadowStyle", 1);
    ReadText(rIni, "Graph", "ShadowsFile", "Shadow.ini", o.m_sShadowsFile);
    ReadText(rIni, "Graph", "ShadowSettings", "Best", o.m_sShadowSettings);
    ReadText(rIni, "Graph", "TexturesDir", "high", o.m_sTexturesDir);
    o.m_bDisplayConsole = ReadBool(rIni, "Graph", "DisplayConsole", false);
    o.m_bWaterEffect = ReadBool(rIni, "Graph", "WaterEffect", true);
}

// An address of 32 characters or more cannot be held: it is refused and the default stays.
void ReadNetOptions(lcIni& rIni, sGameOptions& o)
{
    // The default goes in first, so a missing key and a refused address both leave a terminated,
    // usable string.
    strcpy(o.m_szIpServer, k_pDEFAULT_IP_SERVER);
    if (rIni.FindSection("Net") && rIni.FindKey("IpServer"))
    {
        const lcStringAlloc& rAddress = rIni.GetCurrentValue();
        // Strictly less leaves one byte for the terminator written below: 31 characters fit in the
        // 32 bytes, 32 do not.
        if (rAddress.GetLength() < sizeof(o.m_szIpServer))
        {
            memcpy(o.m_szIpServer, rAddress.GetText(), rAddress.GetLength());
            o.m_szIpServer[rAddress.GetLength()] = 0;
        }
        else
        {
            LC_TRACE("IpServer of %u characters refused; %s used", rAddress.GetLength(),
                     k_pDEFAULT_IP_SERVER);
        }
    }
    const int32_t iPort = rIni.GetIntDefault("Net", "Port", 3404);
    // The field holds 16 bits and the cast drops the rest, which would turn 65536 into 0; hence
    // the upper bound is asserted before it.
    LC_ASSERT_AS(iPort <= 0xFFFF, "port <= 0xFFFF");
    o.m_uPort = static_cast<uint16_t>(iPort);
    o.m_iNetUploadQuota = rIni.GetIntDefault("Net", "NetUploadQuota", 20000);
}

// First value of the key in that section, ignoring case; null when absent.
const lcStringAlloc* FindValue(const lcIniSection& rSection, const char* pKey)
{
    const lcStringAlloc sKey = lcStringAlloc::FromLiteral(pKey);
    for (uint32_t u = 0; u < rSection.GetKeyCount(); ++u)
    {
        const sIniKey& rKey = rSection.GetKey(u);
        // Entries without a key are passed over. When a key occurs twice the earlier one wins,
        // because the search stops at the first match.
        if (rKey.m_pKey != nullptr && rKey.m_pKey->EqualsNoCase(sKey))
        {
            // This is the section's own string and not a copy, so it must not outlive the section.
            return rKey.m_pValue;
        }
    }
    return nullptr;
}

// Only a missing key gives the unset marker. Text that does not start with a number gives 0, as
// strtod does, and that counts as a real result.
float ReadRecordFloat(const lcIniSection& rSection, const char* pKey)
{
    const lcStringAlloc* pValue = FindValue(rSection, pKey);
    return pValue != nullptr ? static_cast<float>(strtod(pValue->GetText(), nullptr))
                             : k_UNSET_RESULT;
}

// No result yet is no key: the reader takes a missing key for it, and an older file's written
// lowest float reads back as the same value.
void WriteResult(lcIniWriter& w, const char* pKey, float fResult)
{
    // An exact comparison works because the marker is assigned from this same constant and is not
    // the outcome of a calculation.
    if (fResult != k_UNSET_RESULT)
    {
        w.WriteFloat(pKey, fResult);
    }
}

// The section's name is the level's name. Keys are searched in the section object itself, so the
// caller's loop over section indexes does not depend on the ini's current section.
void ReadLevelRecord(const lcIniSection& rSection, sLevelRecord& rRecord)
{
    rRecord.m_sLevelName.AssignString(rSection.GetName());
    char aKey[16];
    for (int i = 1; i <= 3; ++i)
    {
        lcSnprintf(aKey, sizeof(aKey), "Best_%d", i);
        // Key numbers start at 1 and the array at 0: "Best_1" lands in m_afBest[0] and "Best_3" in
        // m_afBest[2].
        rRecord.m_afBest[i - 1] = ReadRecordFloat(rSection, aKey);
    }
    const lcStringAlloc* pRank = FindValue(rSection, "Championship_rank");
    rRecord.m_iChampionshipRank = pRank != nullptr ? pRank->ToInt() : k_UNSET_RANK;
    rRecord.m_fChampionshipBest = ReadRecordFloat(rSection, "Championship_best");
}

// A profile with a missing or unknown country stays loadable: the case is asserted and
// E_COUNTRY_FR is used.
void ReadCountry(lcIni& rIni, sPlayerInfo& rInfo)
{
    const char* pName = rIni.GetString("Player", "Country").GetText();
    const sEnumName* pCountry = FindEnumByName(k_aCOUNTRY_NAMES, 5, pName);
    // Finding the name is not enough. The value must also lie from 0 to E_COUNTRY_MAX - 1, so a
    // table entry used as an end marker would count as unknown.
    const bool bKnown = pCountry != nullptr && pCountry->m_iValue >= 0 &&
                        pCountry->m_iValue < E_COUNTRIES::E_COUNTRY_MAX;
    LC_ASSERT(bKnown, "Unknown country in profile");
    rInfo.eCountry = E_COUNTRIES(bKnown ? pCountry->m_iValue : E_COUNTRIES::E_COUNTRY_FR);
}

// Section names of level records must read back as one section of that name.
bool IsValidSectionName(const lcStringFixed<126>& rName)
{
    const char* p = rName.GetText();
    // Wide text is refused because the checks below go byte by byte. The leading '_' is caught
    // only here, since the loop accepts it further on: "a_b" passes, "_ab" does not.
    if (rName.IsWide() || p[0] == 0 || p[0] == ';' || p[0] == '#' || p[0] == ']' || p[0] == '_')
    {
        return false;
    }
    for (; *p != 0; ++p)
    {
        const unsigned char c = static_cast<unsigned char>(*p);
        // The value was cast to unsigned char first because isalnum is undefined for negative
        // values, which bytes above 127 would give where char is signed.
        if (!std::isalnum(c) && c != ' ' && c != '/' && c != '-' && c != '.' && c != '_')
        {
            return false;
        }
    }
    return true;
}

// Writes consecutive numbered keys into the section opened last. pFormat must hold one %d, and the
// finished key must fit 24 bytes. With "Defi%d" and iFirst 1, pValues[0] becomes "Defi1" and
// pValues[3] "Defi4".
void WriteIntKeys(lcIniWriter& rWriter, const char* pFormat, int iFirst, const int32_t* pValues,
                  int iCount)
{
    char aKey[24];
    for (int i = 0; i < iCount; ++i)
    {
        lcSnprintf(aKey, sizeof(aKey), pFormat, iFirst + i);
        rWriter.WriteInt(aKey, pValues[i]);
    }
}

// Counterpart of WriteIntKeys: format, first number and count must be the same on both sides for
// values to return to their places. A missing key reads as 0.
void ReadIntKeys(lcIni& rIni, const char* pSection, const char* pFormat, int iFirst,
                 int32_t* pValues, int iCount)
{
    char aKey[24];
    for (int i = 0; i < iCount; ++i)
    {
        lcSnprintf(aKey, sizeof(aKey), pFormat, iFirst + i);
        pValues[i] = rIni.GetIntDefault(pSection, aKey, 0);
    }
}

// Brings values into [iMin, iMax]; the number of values that were outside.
int ClampValues(int32_t* pValues, int iCount, int32_t iMin, int32_t iMax)
{
    int iClamped = 0;
    for (int i = 0; i < iCount; ++i)
    {
        // iMin must not exceed iMax. For the range 1 to 3, a 7 becomes 3 and a 0 becomes 1, and
        // both are counted; a 2 stays and is not.
        const int32_t iValue = pValues[i] < iMin ? iMin : (pValues[i] > iMax ? iMax : pValues[i]);
        iClamped += iValue != pValues[i] ? 1 : 0;
        pValues[i] = iValue;
    }
    return iClamped;
}
} // namespace

// Gives the state of a new profile and leaves m_sPlayerInfo alone. ReadProfile appends level
// records to those present, so a profile object that is used again must pass through here first
// for the old ones to go.
void sPlayerProfile::ResetPrivateInfo()
{
    m_aLevelRecords.RemoveAll();
    m_uFlag0 = m_uFlag1 = m_uFlag2 = 0;
    for (int32_t& rState : m_aiChallenges)
    {
        rState = 0;
    }
    // These three challenges start unlocked; without an unlocked one a new profile would have
    // nothing to enter.
    m_aiChallenges[4] = m_aiChallenges[12] = m_aiChallenges[15] = 1;
    for (int32_t& rBonus : m_aiBonus)
    {
        rBonus = 0;
    }
    // The first two bonuses are unlocked from the start.
    m_aiBonus[0] = m_aiBonus[1] = 1;
    for (int32_t& rPoints : m_aiDefis)
    {
        rPoints = 0;
    }
    for (E_CHALLENGES& rChallenge : m_aeFunChallenges)
    {
        // The end value marks an empty place. Zero could not do so, because it is the index of a
        // real challenge.
        rChallenge = E_CHALLENGES(E_CHALLENGES::E_CHALLENGE_MAX);
    }
    m_uSpare = 0;
    m_uSpare2 = 0;
}

// Each read names its own section, so the order of sections in the file does not matter. With no
// "Controls" keys the four slots all get pad 0.
void cIniLoader::ReadOptions(lcIni& rIni, sGameOptions& o)
{
    ReadGraphOptions(rIni, o);
    o.m_bUseDebugLanguage = ReadBool(rIni, "Debug", "UseDebugLanguage", false);
    ReadText(rIni, "Debug", "DebugLanguage", "English", o.m_sDebugLanguage);
    o.m_bEnableSound = ReadBool(rIni, "Sound", "EnableSound", true);
    o.m_iSoundVolume = rIni.GetIntDefault("Sound", "SoundVolume", 255);
    o.m_iFXVolume = rIni.GetIntDefault("Sound", "FXVolume", 150);
    o.m_iMusicVolume = rIni.GetIntDefault("Sound", "MusicVolume", 150);
    ReadNetOptions(rIni, o);
    ReadIntKeys(rIni, "Controls", "C%d", 0, o.m_aiControllers, 4);
}

void cIniLoader::ReadGameplayOptions(lcIni& rIni, sGameOptions& o)
{
    o.m_bAutoRespawn = ReadBool(rIni, "Gameplay", "AutoRespawn", false);
    o.m_bEnableBonus = ReadBool(rIni, "Gameplay", "EnableBonus", true);
    o.m_bEnableReplay = ReadBool(rIni, "Gameplay", "EnableReplay", true);
    // A slot keeps its chosen profile across starts while that profile still exists.
    ISteamRemoteStorage* pStorage = SteamRemoteStorage();
    for (uint32_t u = 0; u < 4; ++u)
    {
        lcStringFixed<126>& rName = o.m_asProfileNames[u];
        // Slot 0 must have a profile to play with, while slots 1 to 3 may stay empty.
        const char* pFallback = u == 0 ? "Player1" : "";
        ReadText(rIni, "Profiles", k_apSLOT_KEYS[u], pFallback, rName);
        const char* pName = rName.GetText();
        // The name is checked before the storage is asked, so a text that is no profile name does
        // not reach FileExists. When the storage interface is null the slot goes to its fallback,
        // whatever the file said.
        if (!rName.IsWide() && cIniLoader::IsValidProfileName(pName) && pStorage != nullptr &&
            pStorage->FileExists(pName))
        {
            continue;
        }
        // Only a real loss is traced. An empty slot is normal, and so is a missing "Player1" on a
        // first start, as that is slot 0's fallback anyway.
        if (!rName.IsWide() && pName[0] != 0 && strcmp(pName, pFallback) != 0)
        {
            LC_TRACE("Profile %s of slot %u no longer exists", pName, u);
        }
        rName.Clear(); // an empty text assigns nothing
        rName.AssignText(pFallback);
    }
}

// Slot 0 gets the same fallback name that ReadGameplayOptions uses; the other slots stay without a
// profile.
void cIniLoader::SetDefaultGameplayOptions(sGameOptions& o)
{
    o.m_asProfileNames[0].AssignText("Player1");
    for (uint32_t u = 1; u < 4; ++u)
    {
        o.m_asProfileNames[u].Clear();
    }
    o.m_bAutoRespawn = o.m_bEnableBonus = o.m_bEnableReplay = true;
}

// The keys must be spelled as ReadOptions looks them up: one renamed only here would return to its
// default at the next start. Flags go out as 1 or 0, the form ReadBool expects.
void cIniLoader::WriteOptions(lcIniWriter& w, const sGameOptions& o)
{
    w.WriteSection("Graph");
    w.WriteInt("WaterEffect", o.m_bWaterEffect ? 1 : 0);
    w.WriteInt("FullScreen", o.m_bFullScreen ? 1 : 0);
    w.WriteInt("WindowWidth", o.m_iWindowWidth);
    w.WriteInt("WindowHeight", o.m_iWindowHeight);
    w.WriteInt("WindowDepth", o.m_iWindowDepth);
    w.WriteInt("MultiSampling", o.m_iMultiSampling);
    w.WriteInt("WindowDevice", o.m_iWindowDevice);
    w.WriteInt("ShadowStyle", o.m_iShadowStyle);
    w.WriteString("ShadowsFile", o.m_sShadowsFile.GetText());
    w.WriteString("ShadowSettings", o.m_sShadowSettings.GetText());
    w.WriteString("TexturesDir", o.m_sTexturesDir.GetText());
    w.WriteInt("RefreshRate", o.m_iRefreshRate);
    w.WriteInt("NativeResolution", o.m_bNativeResolution ? 1 : 0);
    w.WriteFloat("Gamma", o.m_fGamma);
    w.WriteInt("DisplayConsole", o.m_bDisplayConsole ? 1 : 0);
    w.WriteSection("Debug");
    w.WriteInt("UseDebugLanguage", o.m_bUseDebugLanguage ? 1 : 0);
    w.WriteString("DebugLanguage", o.m_sDebugLanguage.GetText());
    w.WriteSection("Sound");
    w.WriteInt("EnableSound", o.m_bEnableSound ? 1 : 0);
    w.WriteInt("SoundVolume", o.m_iSoundVolume);
    w.WriteInt("FXVolume", o.m_iFXVolume);
    w.WriteInt("MusicVolume", o.m_iMusicVolume);
    w.WriteSection("Net");
    w.WriteString("IpServer", o.m_szIpServer);
    w.WriteInt("Port", o.m_uPort);
    w.WriteSection("Controls");
    WriteIntKeys(w, "C%d", 0, o.m_aiControllers, 4);
}

// An empty slot is written as an empty value. When read back it fails the name check, which leaves
// slots 1 to 3 empty and turns slot 0 into "Player1".
void cIniLoader::WriteGameplayOptions(lcIniWriter& w, const sGameOptions& o)
{
    w.WriteSection("Gameplay");
    w.WriteInt("AutoRespawn", o.m_bAutoRespawn ? 1 : 0);
    w.WriteInt("EnableBonus", o.m_bEnableBonus ? 1 : 0);
    w.WriteInt("EnableReplay", o.m_bEnableReplay ? 1 : 0);
    w.WriteSection("Profiles");
    for (uint32_t u = 0; u < 4; ++u)
    {
        w.WriteString(k_apSLOT_KEYS[u], o.m_asProfileNames[u].GetText());
    }
}

// Fills a profile in file order: identity, progress, then level records. The name test comes
// first, so a file that is no profile leaves rProfile untouched.
bool cIniLoader::ReadProfile(lcIni* pIniProfile, sPlayerProfile& rProfile)
{
    LC_ASSERT(pIniProfile);
    if (pIniProfile == nullptr)
    {
        return false;
    }
    lcIni& rIni = *pIniProfile;
    lcStringFixed<36> sName;
    ReadText(rIni, "Player", "PlayerName", k_pNO_PLAYER_NAME, sName);
    // The marker can come from the missing key or from the file itself, and both are refused. A
    // name key with an empty value passes.
    if (lcStringAlloc::FromLiteral(sName.GetText())
            .EqualsNoCase(lcStringAlloc::FromLiteral(k_pNO_PLAYER_NAME)))
    {
        return false;
    }
    // The identity of a profile is its file name and its slot, not this key.
    rProfile.m_sPlayerInfo.m_sName.AssignText("Player1");
    ReadCountry(rIni, rProfile.m_sPlayerInfo);
    rProfile.m_sPlayerInfo.m_iDifficulty = rIni.GetIntDefault("Player", "Difficulty", 1);
    ReadIntKeys(rIni, "Championship", "Challenge%d", 0, rProfile.m_aiChallenges, 46);
    ReadIntKeys(rIni, "Bonus", "Bonus%d", 0, rProfile.m_aiBonus, 12);
    ReadIntKeys(rIni, "Defis", "Defi%d", 1, rProfile.m_aiDefis, 4);
    // Hand-edited values outside what the game defines (difficulty 1..3, challenge states 0..4)
    // would pick no AI level and no medal.
    const int iClamped = ClampValues(&rProfile.m_sPlayerInfo.m_iDifficulty, 1, 1, 3) +
                         ClampValues(rProfile.m_aiChallenges, 46, 0, 4);
    if (iClamped != 0)
    {
        LC_TRACE("%s: %d profile values out of range were brought into it", rIni.GetName().GetText(),
                 iClamped);
    }
    // Level records are found by position, not by name. A file with four sections or fewer has
    // none, and the loop does not run.
    for (uint32_t u = k_PROFILE_FIXED_SECTIONS; u < rIni.GetSectionCount(); ++u)
    {
        sLevelRecord sRecord;
        ReadLevelRecord(*rIni.GetSection(u), sRecord);
        rProfile.m_aLevelRecords.Add(sRecord);
    }
    return true;
}

// The four fixed sections go out before any level record, because ReadProfile skips exactly that
// many before it takes sections as levels.
bool cIniLoader::WriteProfile(lcIniWriter& w, const sPlayerProfile& rProfile)
{
    w.WriteSection("Player");
    w.WriteString("Playername", "Player1");
    const int32_t iCountry = rProfile.m_sPlayerInfo.eCountry;
    const char* pCountry = GetEnumName(k_aCOUNTRY_NAMES, E_COUNTRIES::E_COUNTRY_MAX, iCountry);
    w.WriteString("Country", pCountry != nullptr ? pCountry : "");
    w.WriteInt("Difficulty", rProfile.m_sPlayerInfo.m_iDifficulty);
    w.WriteSection("Championship");
    WriteIntKeys(w, "Challenge%d", 0, rProfile.m_aiChallenges, 46);
    w.WriteSection("Bonus");
    WriteIntKeys(w, "Bonus%d", 0, rProfile.m_aiBonus, 12);
    w.WriteSection("Defis");
    WriteIntKeys(w, "Defi%d", 1, rProfile.m_aiDefis, 4);
    char aKey[16];
    for (uint32_t u = 0; u < rProfile.m_aLevelRecords.GetSize(); ++u)
    {
        const sLevelRecord& rRecord = rProfile.m_aLevelRecords[u];
        // A name that would not read back as its own section loses only its own record.
        if (!IsValidSectionName(rRecord.m_sLevelName))
        {
            LC_TRACE("Level record %s cannot be written; the rest of the profile is",
                     rRecord.m_sLevelName.GetText());
            continue;
        }
        w.WriteSection(rRecord.m_sLevelName.GetText());
        for (int i = 1; i <= 3; ++i)
        {
            lcSnprintf(aKey, sizeof(aKey), "Best_%d", i);
            // An unset result leaves its key out, and ReadRecordFloat turns the missing key back
            // into the unset marker.
            WriteResult(w, aKey, rRecord.m_afBest[i - 1]);
        }
        // The rank is written even when unset: k_UNSET_RANK is 3, the same number the reader
        // assumes for a missing key.
        w.WriteInt("Championship_rank", rRecord.m_iChampionshipRank);
        WriteResult(w, "Championship_best", rRecord.m_fChampionshipBest);
    }
    return true;
}

bool cIniLoader::IsValidProfileName(const char* pName)
{
    // isalnum is false for the terminator, so an empty name fails here too. The length is
    // therefore at least 1 below, and uLength - 1 cannot wrap.
    if (pName == nullptr || !std::isalnum(static_cast<unsigned char>(pName[0])))
    {
        return false;
    }
    const size_t uLength = strlen(pName);
    if (uLength > 35 || pName[uLength - 1] == ' ')
    {
        return false;
    }
    for (const char* p = pName; *p != 0; ++p)
    {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Dots, slashes and colons are not on this list, so a name can carry neither a path nor an
        // extension.
        if (!std::isalnum(c) && c != ' ' && c != '-' && c != '_')
        {
            return false;
        }
    }
    return true;
}
