/*
 * Reads the game's ini files into the records of one data bank, which hands them out as plain
 * structures. Init loads the options first, because the shadow loader takes its style, file and
 * section names from them, and then the rules, cars, bonuses, layout, balance and controls. A
 * loader opens its file through the ini manager, copies the keys with a fallback for missing ones,
 * and releases the file before it returns. A file that does not open is reported or replaced by
 * defaults, and loading goes on. The universe is loaded separately, after Init, and the statistics
 * callback stays registered between Init and Close.
 */
#include "cdatabank.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcstring.h"
#include "lwfileutils.h"
#include "lcmemorymanager.h"
#include "steam_api.h"

// The platform's statistics callback, kept out of the data bank's header.
struct sUserStatsListener
{
    // The manual kind registers nothing when constructed, so the listener can be allocated first
    // and tied to its data bank later, in RequestUserStats. Once registered it holds a pointer to
    // that bank and has to be unregistered before the bank goes away.
    CCallbackManual<cDataBank, UserStatsReceived_t> m_tCallback;
};

// LoadUniverse indexes this table with the universe number, so the position of a name is its
// meaning: 0 opens FrBistrot.ini, 11 opens Labo.ini. Reordering the rows changes which world a
// number loads, and a larger count without a new name would leave a null entry.
const char* const k_apUNIVERSE_FILES[k_UNIVERSE_COUNT] = {
    "FrBistrot.ini",   "WorldTest.ini", "FrArena.ini",    "UkMiniGolf.ini",
    "GerBal.ini",      "UkStairs.ini",  "UsRoofs.ini",    "GerRamparts.ini",
    "US_ToyStore.ini", "FR_Musee.ini",  "Antartique.ini", "Labo.ini"};

namespace
{
const char* const k_pSETTINGS = "Bin/Settings/";

// Joins folder and file as they are, with no separator added, so the folder text must end in a
// slash. The result is null without an ini manager or when the manager gives none; a non-null
// result has to go back through ReleaseIni.
lcIni* OpenIni(const char* pFolder, const char* pFile)
{
    lcStringAlloc sPath;
    sPath.AssignText(pFolder);
    sPath.AppendText(pFile);
    return g_pIniManager != nullptr ? g_pIniManager->Open(sPath) : nullptr;
}

// Accepts null, so a caller may pass on whatever OpenIni gave it.
void ReleaseIni(lcIni* pIni)
{
    if (pIni != nullptr && g_pIniManager != nullptr)
    {
        g_pIniManager->Release(pIni);
    }
}

// Tests the section first because FindKey searches the section that is current. On success the ini
// stays positioned on the key, and callers depend on that: ReadVector3 and ReadInt4 take no key
// name and read at this position, so no other lookup may come between.
bool HasKey(lcIni& rIni, const char* pSection, const char* pKey)
{
    return rIni.FindSection(pSection) && rIni.FindKey(pKey);
}

// Vectors must be in the file: an absent one reads (0, 0, 0) with a trace. A missing section
// must not let the key be found in whichever section is current.
void ReadVector(lcIni& rIni, const char* pSection, const char* pKey, P3d& rOut)
{
    if (!rIni.FindSection(pSection))
    {
        rOut = P3d();
        LC_TRACE("%s: key %s missing in section %s", rIni.GetName().GetText(), pKey, pSection);
        return;
    }
    rIni.FindKey(pKey);
    rIni.ReadVector3(rOut, P3d());
}

template <uint32_t N>
void ReadText(lcIni& rIni, const char* pSection, const char* pKey, lcStringFixed<N>& rOut)
{
    rOut.Clear(); // an empty source assigns nothing
    rOut.AssignString(rIni.GetString(pSection, pKey));
}

// Any non-zero integer counts as set, so 2 and -1 are true as well as 1; a missing key reads 0 and
// is false. The shadow flags follow a stricter rule and accept only 1.
bool ReadFlag(lcIni& rIni, const char* pSection, const char* pKey)
{
    return rIni.GetIntDefault(pSection, pKey, 0) != 0;
}

// A settings file of the player's: the copy in the per-user folder, else the shipped default.
lcIni* OpenUserOrDefault(lcStringAlloc sUserFolder, const char* pFile)
{
    // The parameter is taken by value, so appending here changes the local copy and not the
    // caller's folder text. The folder must already end in a separator, since none is added.
    sUserFolder.AppendText("Save/Settings/");
    lcIni* pIni = OpenIni(sUserFolder.GetText(), pFile);
    // Null comes back only when neither copy opens. The caller releases whichever file it received
    // and cannot tell from the result which one it was.
    return pIni != nullptr ? pIni : OpenIni("Default/Settings/", pFile);
}

// A model a bonus shows: "<prefix>Mesh", "<prefix>Animate", "<prefix>MayHaveTransparency".
void ReadBonusModel(lcIni& rIni, const char* pSection, const char* pPrefix,
                    lcStringFixed<126>& rMesh, bool& rbAnimate, bool& rbMayHaveTransparency)
{
    // Room for the longest key built here: "Explosion" plus "MayHaveTransparency" is 9 + 19
    // characters and the terminator, 29 in all. The same buffer serves the three keys in turn, so
    // each has to be read before the next one is formatted.
    char aKey[64];
    lcSnprintf(aKey, sizeof(aKey), "%sMesh", pPrefix);
    ReadText(rIni, pSection, aKey, rMesh);
    lcSnprintf(aKey, sizeof(aKey), "%sAnimate", pPrefix);
    rbAnimate = ReadFlag(rIni, pSection, aKey);
    lcSnprintf(aKey, sizeof(aKey), "%sMayHaveTransparency", pPrefix);
    rbMayHaveTransparency = ReadFlag(rIni, pSection, aKey);
}

// The mark a bonus puts on its target (EMP, mortar).
template <typename tBonus>
void ReadBonusTarget(lcIni& rIni, const char* pSection, tBonus& rOut)
{
    // Works on any record that has these three field names, so the bonus types need no common base
    // for the target. The field names must stay the same in the EMP and mortar records, or the
    // template no longer compiles for them.
    ReadText(rIni, pSection, "TargetMesh", rOut.TargetMesh);
    rOut.TargetTransparency = ReadFlag(rIni, pSection, "TargetTransparency");
    rOut.TargetAnimate = ReadFlag(rIni, pSection, "TargetAnimate");
}

// Masses and divisors: a missing, non-finite or non-positive value would give inf or NaN forces
// downstream, so it is reported and replaced by 1.
float ReadPositive(lcIni& rIni, const char* pSection, const char* pKey)
{
    const bool bPresent = HasKey(rIni, pSection, pKey);
    const float fValue = rIni.GetFloatDefault(pSection, pKey, 0.0f);
    // The finite test is there for infinity, which would pass the comparison with 0; NaN fails
    // that comparison by itself. So 0.5 is kept, while 0, -3 and a missing key all end as 1.
    const bool bValid = bPresent && std::isfinite(fValue) && fValue > 0.0f;
    LC_ASSERT(bValid, "%s/%s in %s must be above 0; 1.0 used", pSection, pKey,
              rIni.GetName().GetText());
    return bValid ? fValue : 1.0f;
}

// What an exploding bonus throws and shows (rocket, mortar).
template <typename tBonus>
void ReadBonusExplosion(lcIni& rIni, const char* pSection, tBonus& rOut)
{
    rOut.MaxPower = rIni.GetFloatDefault(pSection, "MaxPower", 0.0f);
    rOut.MinPower = rIni.GetFloatDefault(pSection, "MinPower", 0.0f);
    ReadBonusModel(rIni, pSection, "Explosion", rOut.ExplosionMesh, rOut.ExplosionAnimate,
                   rOut.ExplosionMayHaveTransparency);
    // Only the radius is forced above 0 here. The two powers and the time may be 0, which is also
    // what they get when their key is missing.
    rOut.ExplosionRadius = ReadPositive(rIni, pSection, "ExplosionRadius");
    rOut.ExplosionTime = rIni.GetFloatDefault(pSection, "ExplosionTime", 0.0f);
}

// A loop period outside [0.001, 1] s stalls or floods the main loop.
double CheckLoopPeriod(const char* pKey, double dValue)
{
    // Both ends are allowed: 0.001 and 1.0 pass, 0.016 is kept, 2.0 is replaced. A missing key
    // arrives here as 0 and so ends up as the default period instead of a loop without any delay.
    const bool bValid = std::isfinite(dValue) && dValue >= 0.001 && dValue <= 1.0;
    LC_ASSERT(bValid, "%s %f is outside [0.001, 1] s; 0.01 used", pKey, dValue);
    return bValid ? dValue : cDataBank::k_DEFAULT_LOOP_DELAY;
}
} // namespace

cDataBank::cDataBank()
{
    // No local seat is taken until something assigns a player to it. Init repeats this, so a
    // second Init also empties the seats.
    for (E_PLAYERS& rPlayer : m_aeLocalPlayers)
    {
        rPlayer = E_PLAYERS::E_PLAYER_NONE;
    }
    m_sWorldSettings = sWorldSettings();
}

cDataBank::~cDataBank()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
    // Covers a bank that is destroyed without Close. The callback points back at this object, so
    // it is taken off Steam's list before the listener and the bank disappear; otherwise a late
    // reply would call into freed memory.
    if (m_pUserStats != nullptr)
    {
        m_pUserStats->m_tCallback.Unregister();
    }
    LC_DELETE(m_pUserStats);
}

bool cDataBank::Init()
{
    // A second Init acts as a restart: the old state is closed first, which keeps the checks in
    // Close balanced and drops the callback before it is registered again.
    if (m_bInit)
    {
        Close();
    }
    m_bInitWorld = false;
    // Has to run before LoadShadowSettings, which takes the shadow style, the file name and the
    // section name out of m_sOptions. Moved behind it, the shadows would be read with the names of
    // an earlier or empty set of options.
    LoadOptions();
    LoadGameplayOptions();
    for (E_PLAYERS& rPlayer : m_aeLocalPlayers)
    {
        rPlayer = E_PLAYERS::E_PLAYER_NONE;
    }
    LoadCoreRules();
    LoadCarSettings();
    LoadCarBonusSettings();
    LoadTeamLayout();
    LoadShadowSettings();
    LoadIABalance();
    LoadControls();
    static_assert(std::is_trivially_copyable_v<sLevelInfo>, "the level table is cleared bytewise");
    // Clearing bytes is only right while the record holds plain data. A member that owns memory
    // would lose its pointer here without being freed, and the assertion above turns that mistake
    // into a compile error.
    memset(static_cast<void*>(m_asLevelInfos), 0, sizeof(m_asLevelInfos));
    RequestUserStats();
    m_bInit = true;
    // Missing settings files do not make Init fail. The loaders return nothing; they report the
    // problem themselves and leave defaults or earlier values, so true here does not mean that
    // every file was found.
    return true;
}

void cDataBank::Close()
{
    // Only the registration ends here. The listener object stays allocated so that a later Init
    // can use it again, and the destructor frees it. The loaded settings are left in place too.
    if (m_pUserStats != nullptr)
    {
        m_pUserStats->m_tCallback.Unregister();
    }
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    LC_ASSERT(!m_bInitWorld);
}

// The user's copy first, then the shipped default; with neither the options stay as they are.
void cDataBank::LoadOptions()
{
    lcIni* myIni = OpenUserOrDefault(GetLocalAppDataFolder(), "Options.ini");
    LC_ASSERT(myIni);
    if (myIni != nullptr)
    {
        cIniLoader::ReadOptions(*myIni, m_sOptions);
        ReleaseIni(myIni);
    }
}

void cDataBank::LoadGameplayOptions()
{
    // This file comes through OpenRemote and not from a local folder. Its absence is treated as a
    // normal case: no assertion, just the default gameplay options written into m_sOptions, the
    // same record that LoadOptions has filled before.
    lcIni* pIni = g_pIniManager != nullptr
                      ? g_pIniManager->OpenRemote(lcStringAlloc::FromLiteral("Profiles.ini"))
                      : nullptr;
    if (pIni == nullptr)
    {
        cIniLoader::SetDefaultGameplayOptions(m_sOptions);
        return;
    }
    cIniLoader::ReadGameplayOptions(*pIni, m_sOptions);
    ReleaseIni(pIni);
}

void cDataBank::RequestUserStats()
{
    if (m_pUserStats == nullptr)
    {
        m_pUserStats = LC_NEW(sUserStatsListener);
    }
    // Makes the call repeatable: whatever an earlier request registered is dropped first, so the
    // bank is registered once however often Init runs.
    m_pUserStats->m_tCallback.Unregister();
    // Registered before the request below goes out, so the reply has a receiver by the time it
    // arrives.
    m_pUserStats->m_tCallback.Register(this, &cDataBank::OnUserStatsReceived);
    ISteamUserStats* pStats = SteamUserStats();
    ISteamUser* pUser = SteamUser();
    // The interface pointers are null when the Steam API is not running, and without a logged-on
    // user there are no statistics to ask for. In both cases the game starts without them and
    // nothing is reported.
    if (pStats != nullptr && pUser != nullptr && pUser->BLoggedOn())
    {
        pStats->RequestCurrentStats();
    }
}

void cDataBank::OnUserStatsReceived(UserStatsReceived_t* /*pPayload*/) {}

sCarData& cDataBank::GetCarData(E_CARS eCar)
{
    LC_ASSERT_AS(eCar != E_CARS::E_CAR_MAX, "eCar!=E_CARS::E_CAR_MAX");
    const int32_t iCar = eCar;
    // The assertion reports only E_CAR_MAX itself, but the range test covers every bad value:
    // negative numbers and anything from E_CAR_MAX up give the record of car 0. The returned
    // reference is therefore usable in all cases, though it may belong to another car than the one
    // asked for.
    return m_asCarData[iCar >= 0 && iCar < E_CARS::E_CAR_MAX ? iCar : 0];
}

sCarBonus* cDataBank::GetCarBonusData(E_CARBONUS_TYPE eCarBonus)
{
    LC_ASSERT_AS(eCarBonus != E_CARBONUS_TYPE::E_CARBONUS_TYPE_NONE,
                 "eCarBonus!=E_CARBONUS_TYPE_NONE");
    const int32_t iType = eCarBonus;
    // Unlike GetCarData this gives null for a type outside the table, so callers must test the
    // result. The pointer leads into m_sCarBonusData and stays valid when the bonus file is loaded
    // again; only the contents behind it change.
    return iType >= 0 && iType < E_CARBONUS_TYPE::E_CARBONUS_TYPE_MAX ? m_apCarBonus[iType]
                                                                      : nullptr;
}

sPlayerProfile& cDataBank::GetPlayerProfile(uint32_t uLocalIndex)
{
    LC_ASSERT(uLocalIndex < k_MAX_LOCAL_PLAYERS);
    // An index that is too large is reported and then served with profile 0, so a write through
    // the returned reference would land in the first player's profile.
    return m_asProfiles[uLocalIndex < k_MAX_LOCAL_PLAYERS ? uLocalIndex : 0];
}

void cDataBank::LoadLevelInfo(const lcStringAlloc& rPath, sLevelInfo& rInfo)
{
    // The record is built in a local and copied out at the end. Path and name are therefore set
    // even when the level file does not open, and nothing the caller's record held before
    // survives.
    sLevelInfo sInfo;
    lcIni* pIniMap = g_pIniManager != nullptr ? g_pIniManager->Open(rPath) : nullptr;
    LC_ASSERT(pIniMap);
    if (pIniMap != nullptr)
    {
        cIniLoader::ReadLevelInfo(*pIniMap, sInfo);
        ReleaseIni(pIniMap);
    }
    sInfo.m_sPath.AssignString(rPath);
    const char* pText = rPath.GetText();
    const char* pSlash = strrchr(pText, '/');
    const char* pDot = strrchr(pText, '.');
    // The name is the text between the last slash and the last dot: for "Bin/Levels/Arena.ini" p
    // stands on the "A", q on the dot, and the length is 5. Without a slash the name starts at the
    // beginning of the path; without a dot it runs to the end.
    const char* p = pSlash != nullptr ? pSlash + 1 : pText;
    const char* q = pDot != nullptr ? pDot : pText + strlen(pText);
    LC_ASSERT(p < q || pDot == nullptr);
    // Happens when the last dot belongs to a folder, as in "Levels.old/Arena". The end then lies
    // before the start, and the negative length would become a huge unsigned one below. Moving q
    // to the end of the text gives "Arena".
    if (q < p)
    {
        q = pText + strlen(pText);
    }
    sInfo.m_sName.Assign(p, static_cast<uint32_t>(q - p), 1);
    rInfo = sInfo;
}

void cDataBank::LoadCoreRules()
{
    lcIni* myIni = OpenIni(k_pSETTINGS, "CoreRules2.ini");
    LC_ASSERT(myIni);
    if (myIni == nullptr)
    {
        return;
    }
    lcIni& r = *myIni;
    sCoreRules& s = m_sCoreRules;
    // Goes through the setter so that the two periods are range-checked before anything uses them.
    // The fallback of 0 is outside the allowed range on purpose of that check: a missing key turns
    // into the default period.
    SetLoopDelays(r.GetFloatDefault("Simulation", "LoopDelaySim", 0.0f),
                  r.GetFloatDefault("Simulation", "LoopDelayInput", 0.0f));
    s.RemotePositionServerSide = ReadFlag(r, "Simulation", "RemotePositionServerSide");
    s.PhysicSimSpeed = r.GetFloatDefault("Simulation", "PhysicSimSpeed", 0.0f);
    s.ThrottleStepInput = r.GetFloatDefault("Simulation", "ThrottleStepInput", 0.0f);
    s.SteerStepInput = r.GetFloatDefault("Simulation", "SteerStepInput", 0.0f);
    s.DistanceFactor = r.GetFloatDefault("Sound", "DistanceFactor", 0.0f);
    s.DopplerFactor = r.GetFloatDefault("Sound", "DopplerFactor", 0.0f);
    s.RolloffFactor = r.GetFloatDefault("Sound", "RolloffFactor", 0.0f);
    s.S3DMinDist = r.GetFloatDefault("Sound", "S3DMinDist", 0.0f);
    s.CarCameraFluidity = r.GetFloatDefault("Display", "CarCameraFluidity", 0.0f);
    // The network keys fall back to working numbers, whereas the simulation, sound and display
    // keys above fall back to 0. A file without a "Net" section therefore still gives usable
    // limits.
    s.NetQuotaHighPing = r.GetIntDefault("Net", "NetQuotaHighPing", 300000);
    s.NetSlideRatioLowPing = r.GetFloatDefault("Net", "NetSlideRatioLowPing", 0.1f);
    s.NetSlideRatioLowPingMin = r.GetFloatDefault("Net", "NetSlideRatioLowPingMin", 0.001f);
    s.NetSlideRatioLowPingDelay = r.GetIntDefault("Net", "NetSlideRatioLowPingDelay", 50);
    s.NetMaxTeleport = r.GetFloatDefault("Net", "NetMaxTeleport", 20.0f);
    s.NetNoCorrection = r.GetFloatDefault("Net", "NetNoCorrection", 1.0f);
    ReadText(r, "Menu", "music", s.m_sMusic);
    // Read as a number with decimals, so 0.5 switches it on too; the flags that go through
    // ReadFlag are read as integers.
    s.bDrawLightDummies = r.GetFloatDefault("divers", "bDrawLightDummies", 0.0f) != 0.0f;
    s.InitialBonus = r.GetIntDefault("divers", "InitialBonus", 0);
    s.ForceReplayCamera = ReadFlag(r, "divers", "ForceReplayCamera");
    ReleaseIni(myIni);
}

void cDataBank::SetLoopDelays(double dSimDelay, double dInputDelay)
{
    // The two periods are checked separately, so a bad one is replaced without touching the other.
    // The key names passed along serve only for the message.
    m_sCoreRules.LoopDelaySim = CheckLoopPeriod("LoopDelaySim", dSimDelay);
    m_sCoreRules.LoopDelayInput = CheckLoopPeriod("LoopDelayInput", dInputDelay);
}

void cDataBank::LoadTeamLayout()
{
    lcIni* myIni = OpenIni(k_pSETTINGS, "TeamLayout.ini");
    LC_ASSERT(myIni);
    if (myIni == nullptr)
    {
        return;
    }
    struct sKey
    {
        const char* m_pSection;
        const char* m_pFormat;
    };
    // The row number is also the second index of m_asTeamLayout, so code that reads the layout
    // depends on this order. Each "%d" takes the entry number; the table must have a row for every
    // string of an entry, since a missing one would leave null pointers for the loop below.
    static const sKey k_aKEYS[k_TEAM_LAYOUT_STRINGS] = {
        {"ImpactCross", "ImpactCross%d"}, {"MiniMap", "PlayerObject%d"},
        {"MiniMap", "PlayerCar%d"},       {"MiniMap", "OpponentCar%d"},
        {"MiniMap", "TargetCar%d"},       {"ProgressBar", "Player%d"},
        {"ProgressBar", "Opponent%d"}};
    char aKey[40];
    for (uint32_t i = 0; i < k_TEAM_LAYOUT_ENTRIES; ++i)
    {
        for (uint32_t k = 0; k < k_TEAM_LAYOUT_STRINGS; ++k)
        {
            // Keys in the file count from 1 while the array counts from 0: entry 0 reads
            // "ImpactCross1", "PlayerObject1" and so on, entry 1 reads the keys ending in 2.
            lcSnprintf(aKey, sizeof(aKey), k_aKEYS[k].m_pFormat, static_cast<int>(i + 1));
            m_asTeamLayout[i][k].Clear();
            ReadText(*myIni, k_aKEYS[k].m_pSection, aKey, m_asTeamLayout[i][k]);
        }
    }
    ReleaseIni(myIni);
}

void cDataBank::LoadShadowSettings()
{
    sShadowSettings& s = m_sShadowSettings;
    // Starts from the style the player chose. If the file or its section cannot be found, the
    // style is set to 0 and the other shadow values stay as they were.
    s.m_iShadowStyle = m_sOptions.m_iShadowStyle;
    lcIni* pIni = OpenIni(k_pSETTINGS, m_sOptions.m_sShadowsFile.GetText());
    if (pIni == nullptr)
    {
        s.m_iShadowStyle = 0;
        LC_ERROR("Error while reading the shadow");
        return;
    }
    const char* pSection = m_sOptions.m_sShadowSettings.GetText();
    if (!pIni->FindSection(pSection))
    {
        s.m_iShadowStyle = 0;
        LC_ERROR("Section %s not found in file %s", pSection, m_sOptions.m_sShadowsFile.GetText());
        ReleaseIni(pIni);
        return;
    }
    // The present value is passed as the fallback, here and for the keys below, so a section may
    // list only what it changes. Reading a second section on top of a first one keeps whatever the
    // second leaves out.
    s.m_ShadowResolution = pIni->GetIntDefault(pSection, "Resolution", s.m_ShadowResolution);
    // Only the exact value 1 means yes; a 2 in the file reads as no. The "Fade" key follows the
    // same rule.
    s.m_bAntiAliased = pIni->GetIntDefault(pSection, "AntiAliased", s.m_bAntiAliased ? 1 : 0) == 1;
    s.m_iBlurValue = pIni->GetIntDefault(pSection, "BlurValue", s.m_iBlurValue);
    // The file holds 0..1; a missing key keeps the stored strength as it is.
    if (HasKey(*pIni, pSection, "Strength"))
    {
        // Scales 0..1 to 0..255, so 0.5 is stored as 127.5. The stored value cannot serve as the
        // fallback as it does for the other keys, because it is already scaled: a missing key
        // would multiply 127.5 by 255 once more.
        s.m_fStrength = pIni->GetFloat(pSection, "Strength") * 255.0f;
    }
    s.m_bFade = pIni->GetIntDefault(pSection, "Fade", s.m_bFade ? 1 : 0) == 1;
    s.m_fZoneRadius = pIni->GetFloatDefault(pSection, "ZoneRadius", s.m_fZoneRadius);
    ReleaseIni(pIni);
}

void cDataBank::LoadIABalance()
{
    lcIni* myIni = OpenIni(k_pSETTINGS, "IABalance.ini");
    LC_ASSERT(myIni);
    if (myIni == nullptr)
    {
        return;
    }
    struct sKey
    {
        // Each row ties a section and a key to a float member of sIABalance by member pointer, so
        // one loop fills the whole record. A new float value needs a member, a row here and a new
        // count in the assertion below.
        const char* m_pSection;
        const char* m_pKey;
        float sIABalance::*m_pField;
    };
    using B = sIABalance;
    static const sKey k_aKEYS[] = {
        {"PlayerAdvancement", "MinIASpeed", &B::MinIASpeed},
        {"PlayerAdvancement", "MinSpeedRatioEasy", &B::MinSpeedRatioEasy},
        {"PlayerAdvancement", "MinSpeedRatioMedium", &B::MinSpeedRatioMedium},
        {"PlayerAdvancement", "MinSpeedRatioPro", &B::MinSpeedRatioPro},
        {"DifficultySettings", "EasySpeedRatio", &B::EasySpeedRatio},
        {"DifficultySettings", "MediumSpeedRatio", &B::MediumSpeedRatio},
        {"DifficultySettings", "MaxAddedRandom", &B::MaxAddedRandom},
        {"DifficultySettings", "EasyPickupRatio", &B::EasyPickupRatio},
        {"DifficultySettings", "MediumPickupRatio", &B::MediumPickupRatio},
        {"DifficultySettings", "HardPickupRatio", &B::HardPickupRatio},
        {"DifficultySettings", "EasyBonusCooldown", &B::EasyBonusCooldown},
        {"DifficultySettings", "MediumBonusCooldown", &B::MediumBonusCooldown},
        {"DifficultySettings", "HardBonusCooldown", &B::HardBonusCooldown},
        {"DifficultySettings", "MediumMortarTimer", &B::MediumMortarTimer},
        {"TankManagement", "TankRatioToStartRefill", &B::TankRatioToStartRefill},
        {"TankManagement", "TankRatioToStopRefill", &B::TankRatioToStopRefill},
        {"TankManagement", "BrakeStartSpeedRatio", &B::BrakeStartSpeedRatio},
        {"Race", "BasicRoadMotivation", &B::BasicRoadMotivation},
        {"Race", "RacePickUpMotivation", &B::RacePickUpMotivation},
        {"Golf", "GolfBallMotivation", &B::GolfBallMotivation},
        {"Golf", "GolfPickUpMotivation", &B::GolfPickUpMotivation},
        {"Balloons", "BalloonMotivation", &B::BalloonMotivation},
        {"Balloons", "BalloonPickUpMotivation", &B::BalloonPickUpMotivation},
        {"Balloons", "BalloonAvoidRepulsors", &B::BalloonAvoidRepulsors},
        {"Clean", "CleanMotivation", &B::CleanMotivation},
        {"Clean", "CleanPickUpMotivation", &B::CleanPickUpMotivation},
        {"Foot", "FootMotivation", &B::FootMotivation},
        {"Foot", "FootPickUpMotivation", &B::FootPickUpMotivation},
        {"Snooker", "SnookerMotivation", &B::SnookerMotivation},
        {"Snooker", "SnookerPickUpMotivation", &B::SnookerPickUpMotivation},
        {"bowling", "MingMotivation", &B::MingMotivation},
        {"bowling", "MingPickUpMotivation", &B::MingPickUpMotivation},
        {"keepaway", "KeepAwayMotivation", &B::KeepAwayMotivation},
        {"keepaway", "KeepAwayPickUpMotivation", &B::KeepAwayPickUpMotivation},
        {"keepaway", "KeepAwayAvoidRepulsors", &B::KeepAwayAvoidRepulsors},
        {"Candies", "CandiesMotivation", &B::CandiesMotivation},
        {"Candies", "CandiesPickUpMotivation", &B::CandiesPickUpMotivation},
        {"Candies", "CandiesAvoidRepulsors", &B::CandiesAvoidRepulsors},
        {"Candies", "CandiesStayInGameZone", &B::CandiesStayInGameZone},
        {"Duel", "BlockerMotivation", &B::BlockerMotivation},
        {"Duel", "BlockerPickUpMotivation", &B::BlockerPickUpMotivation},
        {"Duel", "BlockerAvoidRepulsors", &B::BlockerAvoidRepulsors},
        {"Cops", "CopsHunterMotivation", &B::CopsHunterMotivation},
        {"Cops", "CopsChasedMotivation", &B::CopsChasedMotivation},
        {"Cops", "CopsPickUpMotivation", &B::CopsPickUpMotivation},
        {"Cops", "CopsAvoidRepulsors", &B::CopsAvoidRepulsors},
        {"Cops", "CopsStayInGameZone", &B::CopsStayInGameZone},
        {"Slope", "SlopeAvoidMotivation", &B::SlopeAvoidMotivation},
        {"Slope", "SlopePickUpMotivation", &B::SlopePickUpMotivation},
        {"Slope", "SlopeStayInGameZone", &B::SlopeStayInGameZone},
        {"Deathmatch", "DeathMatchMotivation", &B::DeathMatchMotivation},
        {"Deathmatch", "DeathMatchPickUpMotivation", &B::DeathMatchPickUpMotivation},
        {"Deathmatch", "DeathMatchRankMotivation", &B::DeathMatchRankMotivation},
        {"Deathmatch", "DeathMatchAvoidRepulsors", &B::DeathMatchAvoidRepulsors},
        {"Deathmatch", "DeathMatchStayInGameArea", &B::DeathMatchStayInGameArea}};
    // Catches a row that was added or dropped without thought. It cannot see a row that names the
    // wrong field or a field named twice, so a pair has to be checked by eye when it is changed.
    static_assert(sizeof(k_aKEYS) / sizeof(k_aKEYS[0]) == 55, "every balance value");
    for (const sKey& rKey : k_aKEYS)
    {
        // A key that is missing sets its field to 0 and does not keep the earlier value, so
        // loading the file again gives the same result as loading it the first time.
        m_sIABalance.*rKey.m_pField = myIni->GetFloatDefault(rKey.m_pSection, rKey.m_pKey, 0.0f);
    }
    ReleaseIni(myIni);
}

// The user's bindings first (saved-games folder), then the shipped default.
void cDataBank::LoadControls()
{
    lcIni* myIni = OpenUserOrDefault(GetSavedGamesFolder(), "Controls.ini");
    LC_ASSERT(myIni);
    if (myIni == nullptr)
    {
        return;
    }
    char aSection[16];
    // Fits the longest key for any number: "ControllerAlt" has 13 characters, an unsigned number
    // at most 10 digits, and the terminator makes 24.
    char aKey[24];
    for (uint32_t p = 0; p < k_MAX_LOCAL_PLAYERS; ++p)
    {
        lcSnprintf(aSection, sizeof(aSection), "Controls%u", p);
        sControlBindings::sPlayer& rMain = m_sControlBindings.m_asMain[p];
        sControlBindings::sPlayer& rAlt = m_sControlBindings.m_asAlt[p];
        for (uint32_t b = 0; b < k_CONTROL_BINDINGS; ++b)
        {
            // Players and bindings both count from 0 in this file. Binding 3 of the first player
            // is read from section "Controls0" with the keys Controller3 and Button3 for the main
            // set, ControllerAlt3 and ButtonAlt3 for the alternative one. A missing key gives 0.
            lcSnprintf(aKey, sizeof(aKey), "Controller%u", b);
            rMain.m_aiController[b] = myIni->GetIntDefault(aSection, aKey, 0);
            lcSnprintf(aKey, sizeof(aKey), "Button%u", b);
            rMain.m_aiButton[b] = myIni->GetIntDefault(aSection, aKey, 0);
            lcSnprintf(aKey, sizeof(aKey), "ControllerAlt%u", b);
            rAlt.m_aiController[b] = myIni->GetIntDefault(aSection, aKey, 0);
            lcSnprintf(aKey, sizeof(aKey), "ButtonAlt%u", b);
            rAlt.m_aiButton[b] = myIni->GetIntDefault(aSection, aKey, 0);
        }
    }
    ReleaseIni(myIni);
}

void cDataBank::LoadUniverse(int32_t iUniverse)
{
    LC_ASSERT(m_bInit, "init data engine before world");
    // Set before the number and the file are checked, so the world counts as initialised even when
    // nothing could be read. In that case m_sWorldSettings still holds the values it had before
    // the call.
    m_bInitWorld = true;
    // Protects the file table, which is indexed directly with this number. Valid universes run
    // from 0 to k_UNIVERSE_COUNT - 1.
    if (iUniverse < 0 || iUniverse >= static_cast<int32_t>(k_UNIVERSE_COUNT))
    {
        LC_ERROR("unknown universe");
        return;
    }
    lcIni* pIni = OpenIni("Bin/Universes/", k_apUNIVERSE_FILES[iUniverse]);
    LC_ASSERT(pIni, "File %s is missing ?", k_apUNIVERSE_FILES[iUniverse]);
    if (pIni == nullptr)
    {
        return;
    }
    lcIni& r = *pIni;
    sWorldSettings& w = m_sWorldSettings;
    ReadVector(r, "base", "WorldUp", w.WorldUp);
    ReadVector(r, "base", "WorldDown", w.WorldDown);
    ReadText(r, "base", "Mesh", w.Mesh);
    ReadText(r, "base", "Collision", w.Collision);
    ReadVector(r, "base", "Gravity", w.Gravity);
    w.ERP = r.GetFloatDefault("base", "ERP", 0.2f);
    w.CFM = r.GetFloatDefault("base", "CFM", 0.00001f);
    w.SpaceCollisionType = r.GetIntDefault("base", "SpaceCollisionType", 1);
    w.MinSpaceLevel = r.GetIntDefault("base", "MinSpaceLevel", 2);
    w.MaxSpaceLevel = r.GetIntDefault("base", "MaxSpaceLevel", 16);
    w.TreeSpaceDepth = r.GetIntDefault("base", "TreeSpaceDepth", 0);
    // The tree bounds start as the world bounds, so WorldDown and WorldUp must have been read by
    // now. A file that names no tree points gets a tree spanning the whole world.
    w.TreeRootDownPoint = w.WorldDown;
    // Tested with HasKey and not read through ReadVector, because that would turn a missing key
    // into (0, 0, 0) and lose the world bound set just above. The test also leaves the ini on the
    // key for the read that follows.
    if (HasKey(r, "base", "TreeRootDownPoint"))
    {
        r.ReadVector3(w.TreeRootDownPoint, w.WorldDown);
    }
    w.TreeRootUpPoint = w.WorldUp;
    if (HasKey(r, "base", "TreeRootUpPoint"))
    {
        r.ReadVector3(w.TreeRootUpPoint, w.WorldUp);
    }
    w.MayHaveTransparency = ReadFlag(r, "base", "MayHaveTransparency");
    ReadVector(r, "Skybox", "Position", w.SkyboxPosition);
    w.SkyboxScale = r.GetFloatDefault("Skybox", "Scale", 1000.0f);
    // Read Back, Right, Up, Down, Left, Front; stored Back, Front, Up, Down, Left, Right.
    static const char* const k_apFACES[6] = {"Back", "Right", "Up", "Down", "Left", "Front"};
    // Gives the storage slot for each face in reading order: "Right" is read second and goes to
    // slot 5, "Front" is read last and goes to slot 1, the other four keep their own position. The
    // two arrays belong together and must be changed together.
    static const uint32_t k_auSLOTS[6] = {0, 5, 2, 3, 4, 1};
    for (uint32_t u = 0; u < 6; ++u)
    {
        ReadText(r, "Skybox", k_apFACES[u], w.SkyboxFaces[k_auSLOTS[u]]);
    }
    ReleaseIni(pIni);
}

namespace
{
// One row per float of the "CarPhysic" section: the key, the member it fills, and the value used
// when the key is missing. Values that must be above 0 are not listed in these tables;
// ReadCarPhysic reads them one by one with ReadPositive.
struct sCarFloatKey
{
    const char* m_pKey;
    float sCarPhysic::*m_pField;
    float m_fDefault;
};

using CP = sCarPhysic;
// CarPhysic floats in reading order up to the jump and brake checks (masses apart).
const sCarFloatKey k_aCAR_MOTION_KEYS[] = {
    {"BasicAcceleration", &CP::fBasicAcceleration, 0},
    {"BasicMaxSpeed", &CP::fBasicMaxSpeed, 0},
    {"FirstGearAcceleration", &CP::fFirstGearAcceleration, 0},
    {"FirstGearMaxSpeed", &CP::fFirstGearMaxSpeed, 0},
    {"PreBoostAcceleration", &CP::fPreBoostAcceleration, 0},
    {"PreBoostMaxSpeed", &CP::fPreBoostMaxSpeed, 0},
    {"BoostAcceleration", &CP::fBoostAcceleration, 0}};
// Separate from the motion table because BoostMaxSpeed, which has to be above 0, is read between
// the two.
const sCarFloatKey k_aCAR_HANDLING_KEYS[] = {{"BoostMinSpeed", &CP::fBoostMinSpeed, 0},
                                             {"MaxSpeed", &CP::fMaxSpeed, 0}};
// Almost every row falls back to 0; only SuspensionXInc and SuspensionXDec have other fallbacks,
// 2.0 and 0.2. The two jump gravity ratios belong in this table because ReadCarPhysic compares
// them right after it has been read.
const sCarFloatKey k_aCAR_STEERING_KEYS[] = {
    {"MaxSteeringAngle", &CP::fMaxSteeringAngle, 0},
    {"SteeringVelocity", &CP::fSteeringVelocity, 0},
    {"Steeringpower", &CP::fSteeringpower, 0},
    {"CounterSteeringVelocity", &CP::fCounterSteeringVelocity, 0},
    {"UnsteeringVelocity", &CP::fUnsteeringVelocity, 0},
    {"SuspensionERP", &CP::fSuspensionERP, 0},
    {"SuspensionCFM", &CP::fSuspensionCFM, 0},
    {"SuspensionMaxZAngle", &CP::fSuspensionMaxZAngle, 0},
    {"SuspensionMaxXAngle", &CP::fSuspensionMaxXAngle, 0},
    {"SuspensionXInc", &CP::fSuspensionXInc, 2.0f},
    {"SuspensionXDec", &CP::fSuspensionXDec, 0.2f},
    {"SuspensionXMinVel", &CP::fSuspensionXMinVel, 0},
    {"FrontGrip", &CP::fFrontGrip, 0},
    {"RearGrip", &CP::fRearGrip, 0},
    {"FrontSlip", &CP::fFrontSlip, 0},
    {"RearSlip", &CP::fRearSlip, 0},
    {"BodyFriction", &CP::fBodyFriction, 0},
    {"BodySoftERP", &CP::fBodySoftERP, 0},
    {"BodySoftCFM", &CP::fBodySoftCFM, 0},
    {"MinJumpGravityRatio", &CP::fMinJumpGravityRatio, 0},
    {"MaxJumpGravityRatio", &CP::fMaxJumpGravityRatio, 0}};
// Holds the brake values that ReadCarPhysic checks once this table is read. Moving one of them
// into a table read after that check would have it compared before it is loaded.
const sCarFloatKey k_aCAR_BRAKE_KEYS[] = {{"JumpStabilityRatio", &CP::fJumpStabilityRatio, 0},
                                          {"MinAutoBrake", &CP::fMinAutoBrake, 0},
                                          {"MaxAutoBrake", &CP::fMaxAutoBrake, 0},
                                          {"Brake", &CP::fBrake, 0},
                                          {"FrontBrakeCoeff", &CP::fFrontBrakeCoeff, 0}};

// The row count is deduced from the array, so a table can grow without a separate length to keep
// in step. Passing a plain pointer does not compile.
template <size_t N>
void ReadCarFloats(lcIni& rIni, const sCarFloatKey (&aKeys)[N], sCarPhysic& rOut)
{
    for (const sCarFloatKey& rKey : aKeys)
    {
        rOut.*rKey.m_pField = rIni.GetFloatDefault("CarPhysic", rKey.m_pKey, rKey.m_fDefault);
    }
}

void ReadCarCollision(lcIni& rIni, sCarCollision& c)
{
    ReadVector(rIni, "CarCollision", "BodyPosition", c.BodyPosition);
    ReadVector(rIni, "CarCollision", "BodyLengths", c.BodyLengths);
    ReadVector(rIni, "CarCollision", "FrontLeftWheelPosition", c.FrontLeftWheelPosition);
    ReadVector(rIni, "CarCollision", "FrontRightWheelPosition", c.FrontRightWheelPosition);
    ReadVector(rIni, "CarCollision", "RearLeftWheelPosition", c.RearLeftWheelPosition);
    ReadVector(rIni, "CarCollision", "RearRightWheelPosition", c.RearRightWheelPosition);
    // Independent of the wheel radius in "CarPhysic": this one may be 0 when its key is missing,
    // while the physics value is forced above 0.
    c.WheelRadius = rIni.GetFloatDefault("CarCollision", "WheelRadius", 0.0f);
}

void ReadCarPhysic(lcIni& rIni, sCarPhysic& p)
{
    p.fTankCapacity = ReadPositive(rIni, "CarPhysic", "TankCapacity");
    p.fTankRefillRate = rIni.GetFloatDefault("CarPhysic", "TankRefillRate", 0.0f);
    p.fLowLevelBurnRate = rIni.GetFloatDefault("CarPhysic", "LowLevelBurnRate", 0.0f);
    p.fHighLevelBurnRate = rIni.GetFloatDefault("CarPhysic", "HighLevelBurnRate", 0.0f);
    p.fBodyMass = ReadPositive(rIni, "CarPhysic", "BodyMass");
    ReadVector(rIni, "CarPhysic", "BodyLengths", p.BodyLengths);
    ReadVector(rIni, "CarPhysic", "BodyGravityCenter", p.BodyGravityCenter);
    p.fWheelMass = ReadPositive(rIni, "CarPhysic", "WheelMass");
    p.fWheelRadius = ReadPositive(rIni, "CarPhysic", "WheelRadius");
    ReadCarFloats(rIni, k_aCAR_MOTION_KEYS, p);
    p.fBoostMaxSpeed = ReadPositive(rIni, "CarPhysic", "BoostMaxSpeed");
    ReadCarFloats(rIni, k_aCAR_HANDLING_KEYS, p);
    p.dPreBoostDelay = rIni.GetFloatDefault("CarPhysic", "PreBoostDelay", 0.0f);
    ReadCarFloats(rIni, k_aCAR_STEERING_KEYS, p);
    // Needs the steering table read first, since both ratios come from it. The check only reports;
    // a minimum above the maximum stays in the record as it was read.
    LC_ASSERT_AS(p.fMinJumpGravityRatio <= p.fMaxJumpGravityRatio,
                 "rCarPhysic.fMinJumpGravityRatio<=rCarPhysic.fMaxJumpGravityRatio");
    ReadCarFloats(rIni, k_aCAR_BRAKE_KEYS, p);
    // Reports negative brake values without correcting them. FrontBrakeCoeff is read by the same
    // table but is not part of the check.
    LC_ASSERT_AS(p.fMinAutoBrake >= 0 && p.fMaxAutoBrake >= 0 && p.fBrake >= 0,
                 "rCarPhysic.fMinAutoBrake>=0 && rCarPhysic.fMaxAutoBrake >= 0 && "
                 "rCarPhysic.fBrake>=0");
}

void ReadCarMesh(lcIni& rIni, sCarMesh& m)
{
    char aKey[24];
    for (int i = 1; i <= 8; ++i)
    {
        // The file numbers the entries from 1 to 8 and the array from 0 to 7, so Name1 and Color1
        // fill entry 0. The ghost tails below are shifted in the same way, from 1..9 to 0..8.
        sCarMesh::sColoured& rEntry = m.m_asEntries[i - 1];
        lcSnprintf(aKey, sizeof(aKey), "Name%d", i);
        ReadText(rIni, "Mesh", aKey, rEntry.m_sName);
        lcSnprintf(aKey, sizeof(aKey), "Color%d", i);
        // Starts at zero so that an entry without a colour key gets (0, 0, 0, 0) and not the
        // colour of the entry before it.
        int32_t aiColor[4] = {0, 0, 0, 0};
        if (HasKey(rIni, "Mesh", aKey))
        {
            rIni.ReadInt4(aiColor);
        }
        for (int c = 0; c < 4; ++c)
        {
            // Keeps only the low 8 bits, so components are expected in 0..255: 256 would become 0
            // and -1 would become 255.
            rEntry.m_auColor[c] = static_cast<uint8_t>(aiColor[c]);
        }
    }
    ReadText(rIni, "Mesh", "BodyClump", m.BodyClump);
    ReadText(rIni, "Mesh", "FrontWheelClump", m.FrontWheelClump);
    ReadText(rIni, "Mesh", "RearWheelClump", m.RearWheelClump);
    ReadText(rIni, "Mesh", "LightDummy", m.LightDummy);
    ReadText(rIni, "Mesh", "SparkleMesh", m.SparkleMesh);
    for (int i = 1; i <= 9; ++i)
    {
        lcSnprintf(aKey, sizeof(aKey), "GhostTail%d", i);
        ReadText(rIni, "Mesh", aKey, m.GhostTail[i - 1]);
    }
}

void ReadCarLight(lcIni& rIni, sCarLight& l)
{
    ReadText(rIni, "Light", "Filename", l.Filename);
    ReadVector(rIni, "Light", "Position", l.Position);
    ReadVector(rIni, "Light", "Direction", l.Direction);
    l.ConeRadius = rIni.GetFloatDefault("Light", "ConeRadius", 0.0f);
    l.Width = rIni.GetFloatDefault("Light", "Width", 0.0f);
    char aSection[24];
    for (int j = 1; j <= 10; ++j)
    {
        sCarLensFlare& f = l.m_asLensFlares[j - 1];
        lcSnprintf(aSection, sizeof(aSection), "LensFlare%d", j);
        // Every flare is reset before the file is consulted, because the record may still hold
        // values from an earlier load. A flare without a section ends with an empty file name,
        // zero size and position, and a direction of (0, 0, 1).
        f.Filename.Clear();
        f.Size[0] = f.Size[1] = 0.0f;
        f.Position = P3d();
        f.Direction = P3d(0.0f, 0.0f, 1.0f);
        if (!rIni.FindSection(aSection))
        {
            // Goes on to the next number and does not stop, so gaps are allowed: LensFlare3 is
            // still read when LensFlare2 is absent.
            continue;
        }
        ReadText(rIni, aSection, "Filename", f.Filename);
        // Selects the section again after the text lookup, since FindKey searches whichever
        // section is current and ReadVector2 then reads at that key.
        rIni.FindSection(aSection);
        rIni.FindKey("Size");
        rIni.ReadVector2(f.Size);
        ReadVector(rIni, aSection, "Position", f.Position);
        // Once the section exists, a missing direction reads as (0, 0, 0) through ReadVector; the
        // (0, 0, 1) set above survives only for flares that have no section at all.
        ReadVector(rIni, aSection, "Direction", f.Direction);
    }
}

void ReadCarSound(lcIni& rIni, sCarSound& s)
{
    ReadText(rIni, "Sound", "EngineFilename", s.EngineFilename);
    ReadVector(rIni, "Sound", "EnginePosition", s.EnginePosition);
    s.EngineFrequencyRange = rIni.GetIntDefault("Sound", "EngineFrequencyRange", 0);
    s.EngineFrequencyModifier = rIni.GetIntDefault("Sound", "EngineFrequencyModifier", 0);
}
} // namespace

// A car file that does not open leaves that car's record as it was.
void cDataBank::LoadCarSettings()
{
    for (int32_t c = 0; c < E_CARS::E_CAR_MAX; ++c)
    {
        const char* pFile = "";
        for (const sCarName& rRow : k_aCAR_NAMES)
        {
            // The first row with this car's number and a file name wins. Rows without a file name
            // are passed over and the search continues, so the order of the table matters when a
            // car has more than one.
            if (rRow.m_iValue == c && rRow.m_pFile != nullptr)
            {
                pFile = rRow.m_pFile;
                break;
            }
        }
        lcIni* myIni = OpenIni(k_pSETTINGS, pFile);
        LC_ASSERT(myIni != NULL, "File %s%s is missing ?", k_pSETTINGS, pFile);
        if (myIni == nullptr)
        {
            // Skips just this car; the remaining ones are still loaded from their own files.
            continue;
        }
        LoadCarFile(*myIni, m_asCarData[c]);
        ReleaseIni(myIni);
    }
}

void cDataBank::LoadCarFile(lcIni& rIni, sCarData& rCar)
{
    ReadCarCollision(rIni, rCar.m_sCollision);
    ReadCarPhysic(rIni, rCar.m_sPhysic);
    ReadCarMesh(rIni, rCar.m_sMesh);
    ReadCarLight(rIni, rCar.m_sLight);
    ReadCarSound(rIni, rCar.m_sSound);
    // ReadCarPhysic leaves these two fields alone, so they are filled here, with fallbacks of 20
    // and 10 where most other physics values fall back to 0.
    rCar.m_sPhysic.fTurningRadius = rIni.GetFloatDefault("CarPhysic", "TurningRadius", 20.0f);
    rCar.m_sPhysic.fConeRadius = rIni.GetFloatDefault("CarPhysic", "ConeRadius", 10.0f);
}

// A bonus file that does not open leaves empty records: no bonus has a mesh, a sound or an
// amount, and the race runs without bonuses instead of reading through a null table entry.
void cDataBank::LoadCarBonusSettings()
{
    lcIni* myIni = OpenIni(k_pSETTINGS, "CarBonus.ini");
    LC_ASSERT(myIni != NULL, "File %s%s is missing ?", k_pSETTINGS, "CarBonus.ini");
    // Reset before the result of the open is tested, so a missing file cannot leave the amounts
    // and meshes of an earlier load behind. A key dropped from the file does not keep its old
    // value either.
    m_sCarBonusData = sCarBonusData();
    // Done even without a file, so that GetCarBonusData finds an empty record for each linked type
    // and not a null entry.
    LinkCarBonusTable();
    if (myIni == nullptr)
    {
        return;
    }
    ReadCarBonusOwnKeys(*myIni);
    ReleaseIni(myIni);
}

void cDataBank::LinkCarBonusTable()
{
    sCarBonusData& d = m_sCarBonusData;
    using E = E_CARBONUS_TYPE;
    // Each entry points at a member of m_sCarBonusData, seen as the common sCarBonus part. The
    // member does not move when the whole record is assigned anew, so the links remain right after
    // a reload. A new bonus type needs its own line here, or its table entry is never set.
    m_apCarBonus[E::E_CARBONUS_TYPE_ROCKET] = &d.m_sCarBonusRocket;
    m_apCarBonus[E::E_CARBONUS_TYPE_OIL] = &d.m_sCarBonusOil;
    m_apCarBonus[E::E_CARBONUS_TYPE_BOOST] = &d.m_sCarBonusBoost;
    m_apCarBonus[E::E_CARBONUS_TYPE_REFILL] = &d.m_sCarBonusRefill;
    m_apCarBonus[E::E_CARBONUS_TYPE_EMP] = &d.m_sCarBonusEMP;
    m_apCarBonus[E::E_CARBONUS_TYPE_TRAP] = &d.m_sCarBonusTrap;
    m_apCarBonus[E::E_CARBONUS_TYPE_OBSTACLE] = &d.m_sCarBonusObstacle;
    m_apCarBonus[E::E_CARBONUS_TYPE_SHIELD] = &d.m_sCarBonusShield;
    m_apCarBonus[E::E_CARBONUS_TYPE_FREEZE] = &d.m_sCarBonusFreeze;
    m_apCarBonus[E::E_CARBONUS_TYPE_TIMEWARP] = &d.m_sCarBonusTimewarp;
    m_apCarBonus[E::E_CARBONUS_TYPE_MORTAR] = &d.m_sCarBonusMortar;
    m_apCarBonus[E::E_CARBONUS_TYPE_FLASH] = &d.m_sCarBonusFlash;
}

void cDataBank::ReadCarBonusCommon(lcIni& rIni, const char* pSection, sCarBonus& b)
{
    const char* s = pSection;
    b.m_tLifeTime = rIni.GetFloatDefault(s, "LifeTime", 0.0f);
    b.m_tPostLifeTime = rIni.GetFloatDefault(s, "PostLifeTime", 0.0f);
    b.m_tReloadTime = rIni.GetFloatDefault(s, "ReloadTime", 0.0f);
    b.m_iMaxAmount = rIni.GetIntDefault(s, "MaxAmount", 0);
    // Without this key the living mesh has practically no time limit of its own. The other times
    // fall back to 0.
    b.m_tLivingMeshTime = rIni.GetFloatDefault(s, "LivingMeshTime", FLT_MAX);
    ReadText(rIni, s, "LoadMesh", b.m_LoadMeshFileName);
    ReadText(rIni, s, "UnloadMesh", b.m_UnloadMeshFileName);
    ReadText(rIni, s, "LivingMesh", b.m_LivingMeshFileName);
    sCarBonus* pCarBonus = &b;
    // A bonus with a living mesh must not reload faster than it lives: a life of 5 with a reload
    // of 3 is reported, a reload of 5 is accepted. Bonuses without such a mesh are exempt. The
    // file name and both times must have been read before this point.
    LC_ASSERT(pCarBonus->m_LivingMeshFileName.GetLength() == 0 ||
              pCarBonus->m_tReloadTime >= pCarBonus->m_tLifeTime);
    ReadText(rIni, s, "BonusMesh", b.m_BonusMeshFileName);
    ReadText(rIni, s, "EnabledIcon", b.m_sEnabledIcon);
    ReadText(rIni, s, "DisabledIcon", b.m_sDisabledIcon);
    ReadText(rIni, s, "PickedUpIcon", b.m_sPickedUpIcon);
    ReadText(rIni, s, "CarDummy", b.m_sCarDummy);
    ReadText(rIni, s, "LaunchSound", b.m_sLaunchSound);
    ReadText(rIni, s, "HitSound", b.m_sHitSound);
    b.m_bLoadAnimate = ReadFlag(rIni, s, "LoadAnimate");
    b.m_bUnloadAnimate = ReadFlag(rIni, s, "UnloadAnimate");
    b.m_bLivingAnimate = ReadFlag(rIni, s, "LivingAnimate");
    b.m_bBonusAnimate = ReadFlag(rIni, s, "BonusAnimate");
    b.m_bLoadMayHaveTransparency = ReadFlag(rIni, s, "LoadMayHaveTransparency");
    b.m_bUnloadMayHaveTransparency = ReadFlag(rIni, s, "UnloadMayHaveTransparency");
    b.m_bLivingMayHaveTransparency = ReadFlag(rIni, s, "LivingMayHaveTransparency");
    b.m_bBonusMayHaveTransparency = ReadFlag(rIni, s, "BonusMayHaveTransparency");
}

namespace
{
void ReadRocket(lcIni& r, sCarBonusRocket& b)
{
    b.Speed = r.GetFloatDefault("Rocket", "Speed", 0.0f);
    b.MaxAngle = r.GetFloatDefault("Rocket", "MaxAngle", 0.0f);
    ReadBonusExplosion(r, "Rocket", b);
    ReadVector(r, "Rocket", "RocketLengths", b.RocketLengths);
}

void ReadOil(lcIni& r, sCarBonusOil& b)
{
    b.EffectRadius = r.GetFloatDefault("Oil", "EffectRadius", 0.0f);
    b.Grip = r.GetFloatDefault("Oil", "Grip", 0.0f);
    b.Power = r.GetFloatDefault("Oil", "Power", 0.0f);
    // Falls back to 1 and not to 0, so an effect whose key is missing still lasts for some time.
    // The trap, freeze and flash effect times do the same.
    b.EffectTime = r.GetFloatDefault("Oil", "EffectTime", 1.0f);
    ReadText(r, "Oil", "DummyMeshForTexturePreload", b.DummyMeshForTexturePreload);
}

void ReadTrap(lcIni& r, sCarBonusTrap& b)
{
    b.EffectTime = r.GetFloatDefault("Trap", "EffectTime", 1.0f);
    ReadVector(r, "Trap", "TrapValidationCenter", b.TrapValidationCenter);
    b.TrapValidationRadius = r.GetFloatDefault("Trap", "TrapValidationRadius", 0.0f);
    ReadText(r, "Trap", "TrapSoundFile", b.TrapSoundFile);
    ReadText(r, "Trap", "TrapParticleFile", b.TrapParticleFile);
    ReadVector(r, "Trap", "TrapSoundPosition", b.TrapSoundPosition);
}

void ReadObstacle(lcIni& r, sCarBonusObstacle& b)
{
    b.NumObjects = r.GetIntDefault("Obstacle", "NumObjects", 0);
    b.Mass = ReadPositive(r, "Obstacle", "Mass");
    b.Bounce = r.GetFloatDefault("Obstacle", "Bounce", 0.0f);
    b.Friction = r.GetFloatDefault("Obstacle", "Friction", 0.0f);
    b.AirFriction = r.GetFloatDefault("Obstacle", "AirFriction", 0.0f);
    // The name used when the key is missing, so that an absent type goes through the same lookup
    // as a written one.
    const char* pName = "NONE";
    if (HasKey(r, "Obstacle", "ColPrimitiveType"))
    {
        pName = r.GetString("Obstacle", "ColPrimitiveType").GetText();
    }
    const sEnumName* pE2 = FindPrimitiveByName(pName);
    LC_ASSERT(pE2, "Unknown primitive type in obstacle bonus file");
    // An unknown name, or one whose value is not below E_PRIMITIVE_MAX, becomes E_PRIMITIVE_NONE.
    // The stored value therefore never reaches or passes the end of the primitive types.
    b.ColPrimitiveType = pE2 != nullptr && pE2->m_iValue < E_PRIMITIVES::E_PRIMITIVE_MAX
                             ? pE2->m_iValue
                             : static_cast<int32_t>(E_PRIMITIVES::E_PRIMITIVE_NONE);
}

void ReadFreeze(lcIni& r, sCarBonusFreeze& b)
{
    b.Speed = r.GetFloatDefault("Freeze", "Speed", 0.0f);
    b.MaxAngle = r.GetFloatDefault("Freeze", "MaxAngle", 0.0f);
    b.EffectTime = r.GetFloatDefault("Freeze", "EffectTime", 1.0f);
    b.ImpactTime = r.GetFloatDefault("Freeze", "ImpactTime", 1.0f);
    b.RayRadius = r.GetFloatDefault("Freeze", "RayRadius", 0.0f);
    ReadBonusModel(r, "Freeze", "Impact", b.ImpactMesh, b.ImpactAnimate,
                   b.ImpactMayHaveTransparency);
    // The prefix is part of the keys in the file, here FreezedMesh, FreezedAnimate and
    // FreezedMayHaveTransparency. Changing its spelling in the code alone would make all three
    // read as missing.
    ReadBonusModel(r, "Freeze", "Freezed", b.FreezedMesh, b.FreezedAnimate,
                   b.FreezedMayHaveTransparency);
}

void ReadMortar(lcIni& r, sCarBonusMortar& b)
{
    // Built entirely from the shared readers: the explosion keys it has in common with the rocket
    // and the target keys it has in common with the EMP, both looked up in the "Mortar" section.
    ReadBonusExplosion(r, "Mortar", b);
    ReadBonusTarget(r, "Mortar", b);
}
} // namespace

void cDataBank::ReadCarBonusOwnKeys(lcIni& r)
{
    sCarBonusData& d = m_sCarBonusData;
    // For each bonus the common part is read first and the keys of its own afterwards, both from
    // the section with the bonus's name. Refill has nothing beyond the common part.
    ReadCarBonusCommon(r, "Rocket", d.m_sCarBonusRocket);
    ReadRocket(r, d.m_sCarBonusRocket);
    ReadCarBonusCommon(r, "Oil", d.m_sCarBonusOil);
    ReadOil(r, d.m_sCarBonusOil);
    ReadCarBonusCommon(r, "Boost", d.m_sCarBonusBoost);
    d.m_sCarBonusBoost.Power = r.GetFloatDefault("Boost", "Power", 0.0f);
    ReadCarBonusCommon(r, "Refill", d.m_sCarBonusRefill);
    ReadCarBonusCommon(r, "EMP", d.m_sCarBonusEMP);
    ReadBonusTarget(r, "EMP", d.m_sCarBonusEMP);
    ReadCarBonusCommon(r, "Trap", d.m_sCarBonusTrap);
    ReadTrap(r, d.m_sCarBonusTrap);
    ReadCarBonusCommon(r, "Obstacle", d.m_sCarBonusObstacle);
    ReadObstacle(r, d.m_sCarBonusObstacle);
    ReadCarBonusCommon(r, "Shield", d.m_sCarBonusShield);
    d.m_sCarBonusShield.MaxPower = r.GetFloatDefault("Shield", "MaxPower", 0.0f);
    d.m_sCarBonusShield.MinPower = r.GetFloatDefault("Shield", "MinPower", 0.0f);
    // Forced above 0 like the explosion radius, while the two shield powers may be 0.
    d.m_sCarBonusShield.ShieldRadius = ReadPositive(r, "Shield", "ShieldRadius");
    ReadCarBonusCommon(r, "Freeze", d.m_sCarBonusFreeze);
    ReadFreeze(r, d.m_sCarBonusFreeze);
    ReadCarBonusCommon(r, "Timewarp", d.m_sCarBonusTimewarp);
    // Checks the lifetime that the common reader has just stored, so it must stay below that call.
    // A shorter time is reported and kept; a missing key gives 0 and is reported as well.
    LC_ASSERT(m_sCarBonusData.m_sCarBonusTimewarp.m_tLifeTime >= 2.f,
              "Timewarp starting and ending already take 2 seconds");
    d.m_sCarBonusTimewarp.Speed = r.GetFloatDefault("Timewarp", "Speed", 0.0f);
    // The music and graphic speeds fall back to 1, but Speed above falls back to 0, so a file that
    // leaves Speed out does not get the same treatment for all three.
    d.m_sCarBonusTimewarp.MusicSpeed = r.GetFloatDefault("Timewarp", "MusicSpeed", 1.0f);
    d.m_sCarBonusTimewarp.GraphicSpeed = r.GetFloatDefault("Timewarp", "GraphicSpeed", 1.0f);
    ReadCarBonusCommon(r, "Mortar", d.m_sCarBonusMortar);
    ReadMortar(r, d.m_sCarBonusMortar);
    ReadCarBonusCommon(r, "Flash", d.m_sCarBonusFlash);
    d.m_sCarBonusFlash.EffectTime = r.GetFloatDefault("Flash", "EffectTime", 1.0f);
}
