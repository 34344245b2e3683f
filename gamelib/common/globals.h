#pragma once
#include <cstdint>

#include "globalsbase.h"      // cEnumValue, sEnumName, sSpectatorCamera
#include "lcarray.h"          // lcArray, the lists of the race records
#include "lgcamerasettings.h" // lgCameraSettings, held by value in sLevelRules

inline void ReportInvalidEnumGlobals(int32_t iValue)
{
    LC_ERROR("%d is not a valid enum", iValue);
}

class E_CHEAT_CODES : public cEnumValue<4, ReportInvalidEnumGlobals>
{
public:
    using cEnumValue::cEnumValue;
    enum
    {
        E_CHEAT_CODE_NONE = -1,
        E_CHEAT_CODE_FASTROCKET = 0,
        E_CHEAT_CODE_GOLDENRIDE,
        E_CHEAT_CODE_VOICESOUNDS,
        E_CHEAT_CODE_TURBOPACK,
        E_CHEAT_CODE_MAX
    };
};

class E_PRIMITIVES : public cEnumValue<9, ReportInvalidEnumGlobals>
{
public:
    using cEnumValue::cEnumValue;
    enum
    {
        E_PRIMITIVE_NONE = 0,
        E_PRIMITIVE_SPHERE,
        E_PRIMITIVE_BOX,
        E_PRIMITIVE_PLANE,
        E_PRIMITIVE_CYLINDER,
        E_PRIMITIVE_CONE,
        E_PRIMITIVE_CAPSULE,
        E_PRIMITIVE_RAY,
        E_PRIMITIVE_DUMMY,
        E_PRIMITIVE_MAX
    };
};

class E_COLLISION_TYPES : public cEnumValue<3, ReportInvalidEnumGlobals>
{
public:
    using cEnumValue::cEnumValue;
    enum
    {
        E_COLLISION_TYPE_NONE = 0,
        E_COLLISION_TYPE_IMMATERIAL,
        E_COLLISION_TYPE_SOLID,
        E_COLLISION_TYPE_MAX
    };
};

extern const sEnumName k_aCHEAT_CODE_NAMES[7];
extern const sEnumName k_aCOLLISION_TYPE_NAMES[5];
extern const sEnumName k_aPRIMITIVE_NAMES[11];
// Language names and picture folders, indexed by the E_LANGUAGES values 0-10; end value 12.
extern const sEnumName k_aLANGUAGE_NAMES[12];
extern const sEnumName k_aLANGUAGE_FOLDERS[12];

const char* GetPrimitiveName(int32_t iPrimitive);            // null when unknown
const sEnumName* FindPrimitiveByName(const char* pName);     // ignoring case
const sEnumName* FindCollisionTypeByName(const char* pName); // ignoring case

// Record attached to each road-graph node.
struct sGraphNodeInfo
{
    sGraphNodeInfo();

    uint32_t m_auWords[15];
    float m_afLimits[3]; // largest finite float until set
};

// The rules part of a level: held by each level definition, by the data bank per level and by
// the game library. The level reader fills every field it reads; the defaults below survive
// only where a key is never read.
struct sLevelRules
{
    sLevelRules();

    float m_fWinningParam = 1.0f;
    int32_t m_iRounds = 0;
    int32_t m_iCountdownStart = 0;
    bool m_bNoCarLights = true;
    bool m_bNoShadow = false;
    bool m_bNoFxRay = true;
    bool m_bGhost = false;
    int32_t m_iLightmapSize = 512;
    float m_fLightmapDensity = 0.7f;
    lcStringFixed<126> m_sMusic;
    int32_t m_iDefaultCamera = 1;
    E_CAR_TYPES m_eCarType;
    float m_fRoadWidth = 25.0f;
    float m_afBestValues[3] = {0.0f, 0.0f, 0.0f};
    E_CHAMPION_TYPES m_eChampionType;
    bool m_bBiggerIsBetter = false;
    float m_afMedalThresholds[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_iChallengeRating = 1;
    int32_t m_iRecommendedPlayers = 8;
    E_PLAYER_TEAMS m_aeTeams[8]; // team of each player slot
    int32_t m_iMaxTeams = 8;
    int32_t m_iMaxPlayersPerTeam = 1;
    sSpectatorCamera m_asSpectatorCameras[2];
    lgCameraSettings m_sCameraSettings;
};

// Championship progress of a challenge in a profile ("Challenge%d").
enum E_CHAMPIONSHIP_STATUS : int32_t
{
    E_CHAMPIONSHIP_STATUS_LOCKED = 0,
    E_CHAMPIONSHIP_STATUS_OPEN,
    E_CHAMPIONSHIP_STATUS_BRONZE,
    E_CHAMPIONSHIP_STATUS_SILVER,
    E_CHAMPIONSHIP_STATUS_GOLD,
    E_CHAMPIONSHIP_STATUS_MAX
};

// Area and picture of the level's minimap; invalid when the level has none.
struct sChallengeMinimap
{
    P3d m_vMin;
    P3d m_vMax;
    lcStringFixed<126> m_sName;
    bool m_bValid = false;
};

// What every car's in-race display starts from; set at each race start.
struct sChallengeInitInfos
{
    int32_t m_eRaceStyle = 20; // E_RACESTYLES; 20 none
    int32_t m_eRaceMode = 3;   // E_RACEMODES
    double m_tWinningTime = 0.0; // seconds
    bool m_bHasWinningTime = false;
    uint32_t uScoreMax = 0;
    uint32_t m_uRounds = 0; // the display's lap count
    double m_tReferenceTime = -1.0;
    uint32_t m_uSpare = 0;
    uint32_t m_uAttempts = 0; // the display's round count
    int32_t m_eChampionType = 4; // E_CHAMPION_TYPES of the level's medals; 4 none
    bool m_bBiggerIsBetter = false;
    float m_afMedalThresholds[3] = {}; // gold, silver, bronze after the difficulty factor
    int32_t m_eScoringChampionType = 4; // E_CHAMPION_TYPES of the scoring record
    uint32_t m_auTeamValues[8] = {};   // per player: the scoring value of its team
    uint32_t m_uSecondValue = 0;
    bool m_bChase = false; // every slot also carries a target marker on the minimap
    sChallengeMinimap m_sMinimap;
    uint32_t m_auRelations[8] = {}; // 0 out, 1 taking part, 2 the display's own, 3 a teammate
    bool m_bMoreThanTwoLocalPlayers = false;
    bool m_bFullSize = true;               // the viewport is at least 1024 x 768
    bool m_bMoreThanOneLocalPlayer = false; // split screen
    double m_tTimeLimit = -1.0;             // seconds; the display's count duration
    uint32_t m_uTotal = 0;                  // the total row until the first refresh
    uint32_t m_uResultFormat = 0;           // stored best results: 0 times, 2 integers
    uint32_t m_auObjectCounts[9] = {};      // minimap object markers per slot, 8 neutral
};

// One player's values of the running race, shown by its display; reset at each race start.
struct sRaceRecord
{
    static constexpr uint32_t k_POSITION_LISTS = 54;
    static constexpr uint32_t k_OWN_CAR_LIST = 9;       // + the record's player
    static constexpr uint32_t k_PLAYER_OBJECT_LIST = 27; // + a player
    static constexpr uint32_t k_NEUTRAL_LIST = 35;

    int32_t m_aiValues[3] = {};
    double m_tTime = 0.0; // elapsed or remaining seconds
    int32_t m_iScore = 0;
    bool m_bTargetReached = false;
    int32_t m_iLaps = 0;     // laps done
    int32_t m_iAttempts = 0; // rounds done
    int32_t m_iFinalRank = 9;
    float m_afAdvancements[8] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    double m_tSecondTime = 0.0; // the best time
    int32_t m_iJumpScore = 0;   // the total
    lcArray<P3d> m_aavPositions[k_POSITION_LISTS]; // minimap marks
    int32_t m_iOffCourse = 0; // tracking message: 1 wrong way, 2 outside the game area
    bool m_bAllFinished = false;
    int32_t m_aiMoreValues[8] = {};
};

// The results of one championship result, handed to the display.
struct sChampionshipLayoutResults
{
    float m_fScore = 0.0f;
    lcArray<int32_t> m_aeUnlockedChallenges; // E_CHALLENGES
    lcArray<uint32_t> m_auUnlockedBonuses;
};

// A challenge or a bonus that a medal in a challenge opens, and where the world map marks it.
struct sChampionshipUnlock
{
    int32_t m_eChallenge; // E_CHALLENGES, always a known one
    int32_t m_iCondition; // the medal shown: 2 bronze, 3 silver, 4 gold
    int32_t m_iPosX;
    int32_t m_iPosY;
};
struct sChampionshipBonusUnlock
{
    int32_t m_iBonus; // car-bonus type 0..11
    int32_t m_iCondition;
    int32_t m_iPosX;
    int32_t m_iPosY;
};

// One challenge's entry of the championship layout ("Championship.ini"); the results panel
// shows its background picture beside an unlocked challenge.
struct sChampionshipLayout
{
    int32_t m_iLine = 0;
    int32_t m_iColumn = 0;
    lcStringAlloc m_sBackground; // under "Hud/Off/"
    lcStringAlloc m_sBackgroundDisabled;
    lcStringAlloc m_asPreviews[3];
    lcArray<sChampionshipUnlock> m_asUnlocks;
    lcArray<sChampionshipBonusUnlock> m_asBonusUnlocks;
    int32_t m_iPlayableCars = 0;
    int32_t m_aeNeighbours[4] = {46, 46, 46, 46}; // up, down, left, right; 46 none
};
