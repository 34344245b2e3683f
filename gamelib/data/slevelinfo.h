#pragma once
#include <cstdint>

#include "globals.h" // sLevelRules, P3d, held by value

// Race styles of a level definition ([base] RaceStyle).
enum E_RACESTYLES : int32_t
{
    E_RACESTYLE_PROMENADE = 0,
    E_RACESTYLE_RACE,
    E_RACESTYLE_GETTHECANDIES,
    E_RACESTYLE_CARBALL,
    E_RACESTYLE_SNOOKER,
    E_RACESTYLE_GOLF,
    E_RACESTYLE_JUMP,
    E_RACESTYLE_CLEANAREA,
    E_RACESTYLE_BOWLING,
    E_RACESTYLE_DOWNHILL,
    E_RACESTYLE_KEEPAWAY,
    E_RACESTYLE_DEATHMATCH,
    E_RACESTYLE_SLIPPERYSLOPE,
    E_RACESTYLE_WEAKESTLINK,
    E_RACESTYLE_WATERESCAPE,
    E_RACESTYLE_TREASUREHUNT,
    E_RACESTYLE_FREERIDE,
    E_RACESTYLE_CHASE,
    E_RACESTYLE_DUEL,
    E_RACESTYLE_SLALOM,
    E_RACESTYLE_MAX
};
// The styles driven along the road graph: there a car off the road is lost and may be put
// back; in the others a car is lost outside the game area.
constexpr bool IsRoadRaceStyle(int32_t iStyle)
{
    return iStyle == E_RACESTYLE_RACE || iStyle == E_RACESTYLE_GOLF || iStyle == E_RACESTYLE_JUMP ||
           iStyle == E_RACESTYLE_BOWLING || iStyle == E_RACESTYLE_DOWNHILL ||
           iStyle == E_RACESTYLE_WEAKESTLINK;
}
// Names of the race styles, by value; the end entry is {20, 0, "The end"}.
extern const sEnumName k_aRACESTYLE_NAMES[21];

// A level definition (".dam" under "Bin/Levels/"). The level reader fills everything after the
// path and the name; the caller sets those two. Trivially copyable: tables of it are cleared
// and copied as bytes.
struct sLevelInfo
{
    lcStringFixed<126> m_sPath;
    lcStringFixed<126> m_sName; // base name of the path
    lcStringFixed<126> m_sDisplayedName;
    int32_t m_iWorld = 12;                  // universe index; 12 none
    int32_t m_iRaceStyle = E_RACESTYLE_MAX; // E_RACESTYLES; MAX none
    int32_t m_iVersion = 0;
    sLevelRules m_sRules;
    P3d m_vDefaultStartPosition;
    P3d m_vDefaultStartAngle;
    P3d m_avStartPositions[8]; // player slots 0-7
    P3d m_avStartAngles[8];
    P3d m_vDefaultAcc;
    P3d m_vDefaultTorque;
    float m_fAISpeedMin = 0.0f; // computer drivers' fall-backs for the road graph nodes
    float m_fAISpeedMax = 0.0f;
    float m_fAISpeedExpected = 0.0f;
};

// A level's rules as a game takes them: its style, winning value, rounds, countdown, camera and
// spectator cameras (the car each player drives is the caller's choice).
inline void TakeLevelRules(const sLevelInfo& rLevel, sRaceParams& rRace)
{
    const sLevelRules& rRules = rLevel.m_sRules;
    rRace.m_iRaceStyle = rLevel.m_iRaceStyle;
    rRace.m_fWinningParam = rRules.m_fWinningParam;
    rRace.m_iRounds = rRules.m_iRounds;
    rRace.m_iCountdownStart = rRules.m_iCountdownStart;
    rRace.m_iDefaultCamera = rRules.m_iDefaultCamera;
    rRace.m_asSpectatorCameras[0] = rRules.m_asSpectatorCameras[0];
    rRace.m_asSpectatorCameras[1] = rRules.m_asSpectatorCameras[1];
}
