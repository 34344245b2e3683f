#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "lcglobals.h" // LC_ERROR in the range reports below
#include "lcstring.h"  // lcStringFixed, held by value in the records
#include "p3d.h"       // P3d, held by value in the records

// Range-checked enumeration value: one i32 that reports a value above the largest accepted
// one ("%d is not a valid enum") and still stores it. Negative values pass, as they always
// have. Copy and assignment do not check. Each enumeration derives from it and adds its
// values; the report names the header that declares the enumeration.
template <int32_t iLargestAccepted, void (*pfnReport)(int32_t)> class cEnumValue
{
public:
    cEnumValue() = default;
    cEnumValue(int32_t iValue) : m_iValue(iValue)
    {
        if (iValue > iLargestAccepted)
        {
            pfnReport(iValue);
        }
    }
    int32_t Get() const { return m_iValue; }
    operator int32_t() const { return m_iValue; }

private:
    int32_t m_iValue = 0;
};

inline void ReportInvalidEnumGlobalsBase(int32_t iValue)
{
    LC_ERROR("%d is not a valid enum", iValue);
}

// One entry of a name table: value, extra word (0 unless a table says otherwise), text.
// Every table ends with its end entry {end value, 0, "The end"}.
struct sEnumName
{
    int32_t m_iValue;
    int32_t m_iExtra;
    const char* m_pName;
};

// Text of the first entry of value iValue, null when none (the end value finds "The end").
const char* GetEnumName(const sEnumName* pTable, uint32_t uCount, int32_t iValue);
// First entry whose text equals pName ignoring case (16,384 characters compared); null when none.
const sEnumName* FindEnumByName(const sEnumName* pTable, uint32_t uCount, const char* pName);

class E_COUNTRIES : public cEnumValue<5, ReportInvalidEnumGlobalsBase>
{
public:
    using cEnumValue::cEnumValue;
    enum
    {
        E_COUNTRY_FR = 0,
        E_COUNTRY_DE,
        E_COUNTRY_UK,
        E_COUNTRY_US,
        E_COUNTRY_MAX
    };
};

class E_CAR_TYPES : public cEnumValue<4, ReportInvalidEnumGlobalsBase>
{
public:
    using cEnumValue::cEnumValue;
    enum
    {
        E_CAR_TYPE_LIGHT = 0,
        E_CAR_TYPE_HEAVY,
        E_CAR_TYPE_RACE,
        E_CAR_TYPE_SHOW,
        E_CAR_TYPE_MAX
    };
};

class E_CHAMPION_TYPES : public cEnumValue<4, ReportInvalidEnumGlobalsBase>
{
public:
    using cEnumValue::cEnumValue;
    enum
    {
        E_CHAMPION_TYPE_TIME = 0,
        E_CHAMPION_TYPE_SCOREDIFF,
        E_CHAMPION_TYPE_SCORE,
        E_CHAMPION_TYPE_POSITION,
        E_CHAMPION_TYPE_MAX
    };
};

class E_PLAYER_TEAMS : public cEnumValue<9, ReportInvalidEnumGlobalsBase>
{
public:
    using cEnumValue::cEnumValue;
    enum
    {
        E_PLAYER_TEAM_1 = 0,
        E_PLAYER_TEAM_2,
        E_PLAYER_TEAM_3,
        E_PLAYER_TEAM_4,
        E_PLAYER_TEAM_5,
        E_PLAYER_TEAM_6,
        E_PLAYER_TEAM_7,
        E_PLAYER_TEAM_8,
        E_PLAYER_TEAM_NONE,
        E_PLAYER_TEAM_MAX
    };
};

class E_CARS : public cEnumValue<13, ReportInvalidEnumGlobalsBase>
{
public:
    using cEnumValue::cEnumValue;
    enum
    {
        E_CAR_BUG = 0,
        E_CAR_WUNDERCAR,
        E_CAR_CHEVELLE,
        E_CAR_PALLAS,
        E_CAR_NIMBLE,
        E_CAR_THUNDERFOX,
        E_CAR_MIRAGE,
        E_CAR_HUNTER,
        E_CAR_SPEEDER,
        E_CAR_FROGER,
        E_CAR_SILVERCLUB,
        E_CAR_PEPS,
        E_CAR_KOENIGSEGG,
        E_CAR_MAX
    };
};

class E_ACHIEVEMENTS : public cEnumValue<13, ReportInvalidEnumGlobalsBase>
{
public:
    using cEnumValue::cEnumValue;
    enum
    {
        BRONZERUMBLE = 0,
        CANTPICKTHIS,
        BALL8,
        REALFUN,
        TREASUREHUNT,
        LOADED,
        CHAINRACING,
        SILVERFIGHT,
        ALIENHUNT,
        GOLDSTRUGGLE,
        HERO,
        ULTRAFASTFOOD,
        WORLDCUP,
        NUMBER
    };
};

// The challenges; their names are also the base names of the level files.
class E_CHALLENGES : public cEnumValue<46, ReportInvalidEnumGlobalsBase>
{
public:
    using cEnumValue::cEnumValue;
    enum
    {
        E_CHALLENGE_FRBISTRONIGHTRACE = 0,
        E_CHALLENGE_FRBISTROPOOL,
        E_CHALLENGE_FRBISTROBABYFOOT,
        E_CHALLENGE_FRBISTRODEATHMATCH,
        E_CHALLENGE_FRBISTRODAYRACE,
        E_CHALLENGE_FRA_MUSEE_COPS,
        E_CHALLENGE_FRA_MUSEE_DUEL,
        E_CHALLENGE_FRA_MUSEE_FREERIDE,
        E_CHALLENGE_FRA_MUSEE_BOWLING,
        E_CHALLENGE_FRA_MUSEE_WEAKEST,
        E_CHALLENGE_UKMINIGOLFJUMP,
        E_CHALLENGE_UKMINIGOLFGOLF,
        E_CHALLENGE_UKMINIGOLFRACE,
        E_CHALLENGE_UKMINIGOLFKEEPAWAY,
        E_CHALLENGE_FRARENARACE,
        E_CHALLENGE_UKSTAIRSBOBSLEIGH,
        E_CHALLENGE_UKSTAIRSDOWNHILL,
        E_CHALLENGE_UKSTAIRSSAUT,
        E_CHALLENGE_UKSTAIRSSPECIAL,
        E_CHALLENGE_UKSTAIRSGETCANDIES,
        E_CHALLENGE_GERBALCROQUET2,
        E_CHALLENGE_GERBALBOWLING,
        E_CHALLENGE_GERBALCLEANTABLE,
        E_CHALLENGE_GERBALRACE,
        E_CHALLENGE_GERBALWEAKEST,
        E_CHALLENGE_GER_REMP_CROQUET2,
        E_CHALLENGE_GER_REMP_RACE,
        E_CHALLENGE_GER_REMP_ESCAPE,
        E_CHALLENGE_GER_REMP_CLOCK,
        E_CHALLENGE_GER_REMP_WEAKEST,
        E_CHALLENGE_USTOYSHOOT,
        E_CHALLENGE_USTOYGETCANDIES,
        E_CHALLENGE_USTOYSLIPERY,
        E_CHALLENGE_USTOYRACE,
        E_CHALLENGE_USTOYCLOCK,
        E_CHALLENGE_USTOITSBOBSLEIGH,
        E_CHALLENGE_USTOITSDOWNHILL,
        E_CHALLENGE_USTOITSDEATHMATCH,
        E_CHALLENGE_USTOITSSPIRIT,
        E_CHALLENGE_USTOITSSLIPERY,
        E_CHALLENGE_ANT_WATERESCAPE,
        E_CHALLENGE_ANT_RACE,
        E_CHALLENGE_ANT_HOCKEY,
        E_CHALLENGE_ANT_BOWLING,
        E_CHALLENGE_ANT_WEAKESTLINK,
        E_CHALLENGE_ANT_BOBSLEIGH,
        E_CHALLENGE_MAX
    };
};

class E_PLAYERS : public cEnumValue<13, ReportInvalidEnumGlobalsBase>
{
public:
    using cEnumValue::cEnumValue;
    enum
    {
        E_PLAYER_1 = 0,
        E_PLAYER_2,
        E_PLAYER_3,
        E_PLAYER_4,
        E_PLAYER_5,
        E_PLAYER_6,
        E_PLAYER_7,
        E_PLAYER_8,
        E_PLAYER_NUMBER,
        E_PLAYER_NONE,
        E_PLAYER_UNKNOWN,
        E_PLAYER_SERVER,
        E_PLAYER_CLIENT,
        E_PLAYER_MAX
    };
};

class E_RACEMODES : public cEnumValue<3, ReportInvalidEnumGlobalsBase>
{
public:
    using cEnumValue::cEnumValue;
    enum
    {
        E_RACEMODE_TIME_ATTACK = 0,
        E_RACEMODE_FREE_FOR_ALL,
        E_RACEMODE_TEAM,
        E_RACEMODE_MAX
    };
};

// Name tables, in their stored order, each closed by its end entry.
extern const sEnumName k_aCOUNTRY_NAMES[5];
extern const sEnumName k_aCAR_TYPE_NAMES[5];
extern const sEnumName k_aPLAYER_TEAM_NAMES[11];
extern const sEnumName k_aRACEMODE_NAMES[4];
extern const sEnumName k_aCHAMPION_TYPE_NAMES[6];
extern const sEnumName k_aPLAYER_NAMES[15];
extern const sEnumName k_aACHIEVEMENT_NAMES[14]; // extra = the value; also the Steam names
extern const sEnumName k_aCHALLENGE_NAMES[47];

// The car table: value, tuning file under the car folder, display name; end {14, null, "The end"}.
struct sCarName
{
    int32_t m_iValue;
    const char* m_pFile;
    const char* m_pName;
};
extern const sCarName k_aCAR_NAMES[14];

const char* GetChallengeName(int32_t iChallenge);         // null when unknown
const sEnumName* FindChallengeByName(const char* pName);  // ignoring case
const sEnumName* FindPlayerTeamByName(const char* pName); // ignoring case

// Car of a country and car type. An unknown country or type reports "undefined car"; the
// answer is then that of the country and type clamped to their tables (never E_CAR_MAX).
E_CARS GetCountryCar(E_COUNTRIES eCountry, E_CAR_TYPES eType);

// One player's identity and choices; the start of a profile. Fields described only by type
// and default are set and read by the simulation, the challenges and the menus.
struct sPlayerInfo
{
    sPlayerInfo() { Reset(); }
    void Reset(); // every field but m_iSpare

    lcStringFixed<36> m_sName;
    E_COUNTRIES eCountry;
    bool m_bActive = false; // the player slot is in use
    E_PLAYER_TEAMS m_eTeam;
    E_CARS eCar;
    int32_t m_iPlayerKind = 2;
    int32_t m_iDifficulty = 1; // profile key "Difficulty"
    int32_t m_aiValues[2] = {0, 0};
    int32_t m_iSpare = 0; // not touched by Reset
    int32_t m_iLink = -1;
};
static_assert(sizeof(sPlayerInfo) == 80, "sPlayerInfo travels in requests and orders");

// What a challenge reports about how its results are scored and shown; copied whole.
struct sChallengeScoring
{
    int32_t m_iCount = 0;
    int32_t m_aiValues[9] = {};
    bool m_bShowScores = true;
    E_CHAMPION_TYPES m_eRankingKind = E_CHAMPION_TYPES::E_CHAMPION_TYPE_MAX;
    bool m_bBiggerIsBetter = false;
    bool m_bCarResetsAllowed = true; // position resets and computer-driver respawns
    int32_t m_iResultType = 5;
};
static_assert(sizeof(sChallengeScoring) == 56, "compared field by field at fixed offsets");

// Rotating camera of a level before and after a race.
struct sSpectatorCamera
{
    P3d m_vCentre;
    P3d m_vLookAt;
    float m_fHeight = 50.0f;
    float m_fRadius = 150.0f;
    float m_fRotationSpeed = 10.0f;
    float m_fUpSpeed = 1.0f;
    float m_fUpRange = 10.0f;
    double m_dIntroLength = 60.0; // seconds
};
static_assert(sizeof(sSpectatorCamera) == 56, "part of records that travel");

// The level's rules as the game uses them.
struct sRaceParams
{
    int32_t m_iRaceStyle = 0; // E_RACESTYLES of the level definition
    E_RACEMODES m_eRaceMode;
    float m_fWinningParam = 1.0f;
    int32_t m_iRounds = 0;
    int32_t m_iCountdownStart = 0;
    int32_t m_iDefaultCamera = 1;
    E_CAR_TYPES m_eCarType;
    sChallengeScoring m_sScoring;
    int32_t m_iDifficulty = 1;  // copied from the first player's difficulty by the menus
    double m_dTimeLimit = 60.0; // seconds
    sSpectatorCamera m_asSpectatorCameras[2];
};
static_assert(sizeof(sRaceParams) == 208, "part of sGameParams");

// One player slot of a game.
struct sGamePlayer
{
    sPlayerInfo m_sPlayerInfo;
    uint32_t m_uCameraID = 0; // the player's camera resident, 0 none
    int32_t m_iSlotUse = 0;   // 1 for a computer driver
};

// The settings of one game, as the server and every client hold them; copied whole into
// request 22 and order 62 (byte layout fixed below).
struct sGameParams
{
    sGameParams();

    lcStringFixed<126> m_sLevelName;
    E_CHALLENGES m_eChallenge;
    int32_t m_iSpare = 0;
    sGamePlayer sPlayers[8];
    sRaceParams m_sRaceParams;
    int32_t m_iSimLoop = 0; // fixed simulation steps run; stamps requests and orders
    int32_t m_iSpare2 = 0;
    bool m_bChanged = true;
    int32_t m_iBattleSeries = 4;        // 4: no series
    uint32_t m_uDefiChallengeIndex = 0; // index within the battle series, below 4 where read
};
static_assert(sizeof(sGameParams) == 1072, "request 22 and order 62 carry 1080 bytes");
static_assert(offsetof(sGameParams, m_sRaceParams) == 840, "race style at byte 848 of request 22");
static_assert(offsetof(sGameParams, m_uDefiChallengeIndex) == 1064, "1068 bytes of content");
static_assert(std::is_trivially_copyable_v<sGameParams>, "copied whole into requests and orders");
