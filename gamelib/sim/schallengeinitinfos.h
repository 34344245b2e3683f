#pragma once
#include <cstdint>

#include "lcarray.h"       // the position lists and unlock lists, held by value
#include "lcstring.h"      // lcStringAlloc and lcStringFixed, held by value
#include "p3d.h"           // P3d, held by value

// The records the client simulation's race bookkeeping hands to every local car's in-race
// display: what the race is (built once at race start) and where each player stands (refreshed
// every simulation step). Main thread only.

// Area and picture of the level's minimap; invalid when the level has none.
struct sMinimapInfos
{
    P3d m_vMin;
    P3d m_vMax;
    lcStringFixed<126> m_sName; // picture path under "Graph/"
    bool m_bValid = false;
};

// What every car's display starts from; the defaults are those of a race not set up yet.
struct sChallengeInitInfos
{
    static constexpr uint32_t k_PLAYERS = 8;
    static constexpr uint32_t k_OBJECT_SLOTS = 9;

    int32_t m_eRaceStyle = 20; // E_RACESTYLES, 20 none
    int32_t m_eRaceMode = 3;   // E_RACEMODES, 0 Time Attack
    double m_dWinningTime = 0.0;
    bool m_bHasWinningTime = false;
    uint32_t uScoreMax = 0;
    uint32_t m_uRounds = 0;  // laps of the lap styles (the display's lap count)
    double m_dReferenceTime = -1.0;
    uint32_t m_uSpareCount = 0;
    uint32_t m_uAttempts = 0; // rounds of car-ball, jump and bowling (the display's round count)
    int32_t m_eChampionType = 4; // E_CHAMPION_TYPES, 4 none
    bool m_bBiggerIsBetter = false;
    float m_afMedals[3] = {0.0f, 0.0f, 0.0f}; // medal targets, gold first
    int32_t m_eScoringChampionType = 4;
    uint32_t m_auTeamValues[k_PLAYERS] = {};
    uint32_t m_uSecondValue = 0;
    bool m_bChase = false; // every slot also carries a target marker on the minimap
    sMinimapInfos m_sMinimap; // the display's game-area box, picture and minimap flag
    // Per player: 0 not in the race, 1 taking part, 2 the display's own player, 3 a teammate.
    uint32_t m_auRelations[k_PLAYERS] = {};
    bool m_bMoreThanTwoLocal = false;
    bool m_bFullSize = true;         // the viewport is at least 1024 x 768
    bool m_bMoreThanOneLocal = false; // split screen
    double m_dTimeLimit = -1.0;      // seconds; the display's count duration
    uint32_t m_uTotal = 0;           // shown by the total row until the first refresh
    uint32_t m_uResultFormat = 0;    // stored best results: 0 times, 2 integers
    uint32_t m_auObjectCounts[k_OBJECT_SLOTS] = {}; // minimap object markers per slot
};

// Where one player stands, as the display reads it every frame.
struct sRaceRecord
{
    static constexpr uint32_t k_POSITION_LISTS = 54; // kind x 9 + slot

    int32_t m_aiValues[3] = {};
    double m_dTime = 0.0; // elapsed or remaining seconds shown for the player
    int32_t m_iScore = 0;
    bool m_bTargetReached = false;
    int32_t m_iLaps = 0;     // laps done
    int32_t m_iAttempts = 0; // rounds done
    int32_t m_iFinalRank = 9;
    float m_afAdvancement[8] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    double m_dSecondTime = 0.0; // the best time
    int32_t m_iJumpScore = 0;   // the total
    lcArray<P3d> m_aPositions[k_POSITION_LISTS];
    int32_t m_iOffCourse = 0;   // tracking message: 0 none, 1 wrong way, 2 outside the area
    bool m_bAllFinished = false; // the race is over
    int32_t m_aiSpare[8] = {};
};

// What a championship result unlocked, handed to the display for the length of the call.
struct sChampionshipLayoutResults
{
    float m_fScore = 0.0f;
    lcArray<int32_t> m_aeChallenges; // E_CHALLENGES
    lcArray<uint32_t> m_auBonuses;   // car-bonus types
};

// One challenge's entry of the championship layout ("Championship.ini"); the results panel
// shows its background picture beside an unlocked challenge.
struct sChampionshipLayout
{
    int32_t m_iLine = 0;
    int32_t m_iColumn = 0;
    lcStringAlloc m_sBackground; // under "Hud/Off/"
    lcStringAlloc m_sBackgroundDisabled;
};
