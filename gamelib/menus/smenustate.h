#pragma once
#include <cstdint>

#include "globalsbase.h"        // E_CARS, E_CHALLENGES, E_COUNTRIES
#include "lcstring.h"           // lcStringAlloc, held by value
#include "lgcamerasettings.h"   // lgCameraSettings, held by value

// Page numbers of the front ends: 0-30 page slots, then these two.
constexpr int32_t k_PAGE_COUNT = 31;
constexpr int32_t k_PAGE_NONE = 31;
constexpr int32_t k_PAGE_LEAVE = 32; // leave the front end for a game

// The menu state of a front end, shared by all its pages: the pages read it and write the next
// page into m_iPage. Owned by the PC and console front ends.
struct sMenuState
{
    sMenuState();
    void Reset(); // the game choice back to none, no page

    int32_t m_iMode = 4;          // 1 championship, 0 arcade or battle; the game's start flag
    int32_t m_iPage = k_PAGE_NONE;
    int32_t m_iPreviousPage = k_PAGE_NONE;
    int32_t m_eWaitingRoomStatus = 0; // 0 solo, 1 championship, 2 hosting
    int32_t m_iPlayers = 1;
    int32_t m_iComputers = 1;
    E_CARS m_aeCars[4];
    int64_t m_iChosen = 0;
    int32_t m_iStartScreen = 0; // set to 4 while the start screen shows
    bool m_bChosen = false;
    bool m_bCommandLineServer = false; // the command line asked to host a game
    lcStringAlloc m_szCommandLineLevel; // level named on the command line, empty none
    lgCameraSettings m_Camera;
    int32_t m_Rect[4] = {768, 0, 0, 1024}; // bottom, top, left, right: the render rectangle
    E_CHALLENGES m_eChallenge;
    bool m_bChallengeChosen = false;
    E_COUNTRIES m_eCountry;
    int32_t m_iArcadeArea = 0;    // the arcade area shown last, 0-4
    bool m_bWorldMapPro = false;  // the world map's page chosen last: true PRO
    E_CHALLENGES m_eWaitingRoomChallenge; // the map the waiting room showed last
    E_CHALLENGES m_ePreviousChallenge;    // the game's challenge before the last choice, 46 none
    int32_t m_iBattle = 0;
    int32_t m_iBattleSeries = 4;
    bool m_abReady[4] = {false, false, false, false};
};

typedef sMenuState sMenuDatas;
