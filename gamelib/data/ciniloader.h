#pragma once
#include <cstdint>

#include "globalsbase.h" // sPlayerInfo, E_CHALLENGES, lcStringFixed, held by value
#include "lcarray.h"     // lcArray, held by value

class lcIni;
class lcIniWriter;
struct sLevelInfo;

// The user's options: "Options.ini" (display, debug language, sound, network, pads) and the
// gameplay switches of "Profiles.ini". One lives in the data bank for a pass of the restart loop.
struct sGameOptions
{
    bool m_bFullScreen = false;
    int32_t m_iWindowWidth = 0, m_iWindowHeight = 0, m_iWindowDepth = 0;
    int32_t m_iMultiSampling = 0, m_iWindowDevice = 0;
    float m_fGamma = 0;
    bool m_bNativeResolution = false;
    int32_t m_iRefreshRate = 0; // Hz
    int32_t m_iShadowStyle = 0;
    lcStringFixed<126> m_sShadowsFile, m_sShadowSettings, m_sTexturesDir;
    bool m_bDisplayConsole = false, m_bWaterEffect = false;
    bool m_bUseDebugLanguage = false;
    lcStringFixed<30> m_sDebugLanguage;
    bool m_bEnableSound = false;
    int32_t m_iSoundVolume = 0, m_iFXVolume = 0, m_iMusicVolume = 0;
    char m_szIpServer[32] = {}; // NUL-terminated, shorter than 32 characters
    uint16_t m_uPort = 0;
    int32_t m_iNetUploadQuota = 0;
    bool m_bAutoRespawn = false, m_bEnableBonus = false, m_bEnableReplay = false;
    lcStringFixed<126> m_asProfileNames[4]; // the profile of each local slot
    int32_t m_aiControllers[4] = {};        // pad index of each local slot
};

// A profile's best results in one level.
struct sLevelRecord
{
    lcStringFixed<126> m_sLevelName;
    float m_afBest[3];
    int32_t m_iChampionshipRank;
    float m_fChampionshipBest;
};

constexpr float k_UNSET_RESULT = -3.4028235e38f;
constexpr int32_t k_UNSET_RANK = 3;

// A player profile: identity, championship progress, bonuses, series points, bests per level.
// Everything from m_aLevelRecords on is the private part.
struct sPlayerProfile
{
    sPlayerProfile() { ResetPrivateInfo(); }
    void ResetPrivateInfo();

    sPlayerInfo m_sPlayerInfo;
    lcArray<sLevelRecord> m_aLevelRecords; // owned elements, memory manager
    uint8_t m_uFlag0 = 0;
    int32_t m_aiChallenges[46]; // 0 locked, 1 unlocked, 2 bronze, 3 silver, 4 gold
    uint8_t m_uFlag1 = 0;
    int32_t m_aiBonus[12]; // non-zero: unlocked
    uint8_t m_uFlag2 = 0;
    int32_t m_aiDefis[4]; // challenge series points
    // Not stored: the different challenges played with two local players or more (46 empty).
    E_CHALLENGES m_aeFunChallenges[5];
    uint16_t m_uSpare = 0;
    uint8_t m_uSpare2 = 0;
};

// Readers and writers of the options, profile list and profile files. They take files the caller
// has opened; none keeps state. Main thread only.
namespace cIniLoader
{
// Fills the "Graph", "Debug", "Sound", "Net" and "Controls" options; absent keys take defaults.
void ReadOptions(lcIni& rIni, sGameOptions& rOptions);
// The three "Gameplay" switches and the slot names "P0".."P3". A slot whose profile is not in the
// remote storage falls back to "Player1" (slot 0) or no profile (slots 1 to 3).
void ReadGameplayOptions(lcIni& rIni, sGameOptions& rOptions);
// Sets the slot names and switches as when "Profiles.ini" does not exist.
void SetDefaultGameplayOptions(sGameOptions& rOptions);
void WriteOptions(lcIniWriter& rWriter, const sGameOptions& rOptions);
void WriteGameplayOptions(lcIniWriter& rWriter, const sGameOptions& rOptions);
// False, with nothing else read, when the file has no player name (or pIni is null).
bool ReadProfile(lcIni* pIni, sPlayerProfile& rProfile);
// False, with nothing written, when a level name would not read back as its own section.
bool WriteProfile(lcIniWriter& rWriter, const sPlayerProfile& rProfile);
// A profile name is a file name in the per-user folder and a key value of "Profiles.ini":
// 1 to 35 letters, digits, blanks, '-' or '_', starting with a letter or digit.
bool IsValidProfileName(const char* pName);
// The level definition reader (ciniloaderlevel.cpp): empties path and name, fills the rest.
void ReadLevelInfo(lcIni& rIni, sLevelInfo& rInfo);
} // namespace cIniLoader
