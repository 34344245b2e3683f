#include <gtest/gtest.h>

#include <cstring>

#include "clanguagemanager.h"
#include "coreservices.h"
#include "coutputgameevent.h"
#include "estrings.h"
#include "globals.h"
#include "globalsbase.h"
#include "lcglobals.h"

TEST(globalsbase, OutOfRangeEnumerationValuesAreReportedAndKept)
{
    // Built before the first enum value, so that no report made by a constructor is missed.
    cTestCoreServices tServices;
    struct sCase
    {
        const char* m_pName;
        // A lambda without captures converts to this plain pointer, which lets different enum
        // types share one table of cases.
        int32_t (*m_pfnMake)(int32_t);
        int32_t m_iValue;
        bool m_bReported;
    };
    // Neighbouring values pin the limit of a type: E_CARS 13 is accepted in silence and 14 is the
    // first one reported, and likewise 494 and 495 for E_STRINGS. Negative numbers are accepted
    // too, as -5 for E_PLAYERS shows.
    const sCase aCases[] = {
        {"E_PLAYERS 14", [](int32_t i) { return E_PLAYERS(i).Get(); }, 14, true},
        {"E_PLAYERS 13", [](int32_t i) { return E_PLAYERS(i).Get(); }, 13, false},
        {"E_PLAYERS -5", [](int32_t i) { return E_PLAYERS(i).Get(); }, -5, false},
        {"E_CHEAT_CODES -1", [](int32_t i) { return E_CHEAT_CODES(i).Get(); }, -1, false},
        {"E_CHEAT_CODES 5", [](int32_t i) { return E_CHEAT_CODES(i).Get(); }, 5, true},
        {"E_COUNTRIES 5", [](int32_t i) { return E_COUNTRIES(i).Get(); }, 5, false},
        {"E_COUNTRIES 6", [](int32_t i) { return E_COUNTRIES(i).Get(); }, 6, true},
        {"E_STRINGS 494", [](int32_t i) { return E_STRINGS(i).Get(); }, 494, false},
        {"E_STRINGS 495", [](int32_t i) { return E_STRINGS(i).Get(); }, 495, true},
        {"E_CARS 13", [](int32_t i) { return E_CARS(i).Get(); }, 13, false},
        {"E_CARS 14", [](int32_t i) { return E_CARS(i).Get(); }, 14, true},
        {"E_CHALLENGES 47", [](int32_t i) { return E_CHALLENGES(i).Get(); }, 47, true},
        {"E_PRIMITIVES 10", [](int32_t i) { return E_PRIMITIVES(i).Get(); }, 10, true},
        {"E_COLLISION_TYPES 4", [](int32_t i) { return E_COLLISION_TYPES(i).Get(); }, 4, true},
        {"E_RACEMODES 3", [](int32_t i) { return E_RACEMODES(i).Get(); }, 3, false},
        {"E_PLAYER_TEAMS 10", [](int32_t i) { return E_PLAYER_TEAMS(i).Get(); }, 10, true},
        {"E_ACHIEVEMENTS 14", [](int32_t i) { return E_ACHIEVEMENTS(i).Get(); }, 14, true},
        {"E_LANGUAGES 11", [](int32_t i) { return E_LANGUAGES(i).Get(); }, 11, false},
        {"E_LANGUAGES 12", [](int32_t i) { return E_LANGUAGES(i).Get(); }, 12, true},
        {"E_OUTPUT_GAME_EVENTS 12", [](int32_t i) { return E_OUTPUT_GAME_EVENTS(i).Get(); }, 12,
         false},
        {"E_OUTPUT_GAME_EVENTS 13", [](int32_t i) { return E_OUTPUT_GAME_EVENTS(i).Get(); }, 13,
         true},
    };
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pName);
        tServices.ClearReports();
        // An invalid number is neither clamped nor replaced: E_CARS 14 still reads back as 14.
        // Code that uses the value as an index has to check the range itself.
        EXPECT_EQ(c.m_pfnMake(c.m_iValue), c.m_iValue) << "the value is stored either way";
        // Exactly one report is expected, so reading the value with Get must not add a second one.
        EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_ERROR), c.m_bReported ? 1 : 0);
        if (c.m_bReported)
        {
            // The number is part of the searched text, so a report about some other value would
            // not match.
            const std::string sExpected = std::to_string(c.m_iValue) + " is not a valid enum";
            EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ERROR, sExpected))
                << tServices.DescribeReports();
        }
    }
    // The last table case left a report behind. After this, copying and comparing valid values
    // must add none.
    tServices.ClearReports();
    E_CARS eCar(E_CARS::E_CAR_KOENIGSEGG);
    E_CARS eCopy = eCar;
    EXPECT_EQ(eCopy, E_CARS::E_CAR_KOENIGSEGG);
    EXPECT_TRUE(eCar != E_CARS::E_CAR_MAX);
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_ERROR), 0);
}

TEST(globalsbase, ReportNamesTheDeclaringHeader)
{
    cTestCoreServices tServices;
    // The three invalid values are built in the order in which their reports are indexed below;
    // swapping two of these lines breaks the file checks.
    E_PLAYERS ePlayer(20);
    E_PRIMITIVES ePrimitive(20);
    E_STRINGS eString(600);
    const std::vector<sTestReport> aReports = tServices.GetReports();
    // Stops the test here when a report is absent, before the list is indexed past its end.
    ASSERT_EQ(aReports.size(), 3u);
    // The name is searched within the path, so a folder in front does no harm. "globals.h" is not
    // contained in "globalsbase.h", so the first two checks cannot be mistaken for each other.
    EXPECT_NE(aReports[0].m_sFile.find("globalsbase.h"), std::string::npos);
    EXPECT_NE(aReports[1].m_sFile.find("globals.h"), std::string::npos);
    EXPECT_NE(aReports[2].m_sFile.find("estrings.h"), std::string::npos);
}

TEST(globalsbase, NameLookups)
{
    cTestCoreServices tServices;
    const sEnumName* pPool = FindChallengeByName("frbistropool");
    ASSERT_NE(pPool, nullptr);
    EXPECT_EQ(pPool->m_iValue, 1);
    // The end marker has a row in the name table. Its value 10 is found by name here, although
    // building E_PRIMITIVES from 10 is reported as invalid.
    const sEnumName* pEnd = FindPrimitiveByName("The End");
    ASSERT_NE(pEnd, nullptr);
    EXPECT_EQ(pEnd->m_iValue, 10);
    // An unknown name and a null name both give null, so a caller must test the result before
    // reading m_iValue.
    EXPECT_EQ(FindChallengeByName("NoSuchLevel"), nullptr);
    EXPECT_EQ(FindChallengeByName(nullptr), nullptr);
    EXPECT_STREQ(GetChallengeName(45), "ANT_Bobsleigh");
    EXPECT_STREQ(GetChallengeName(28), "GER_Remp_clock");
    // The challenge table has a gap: 45 is the last real challenge, 46 has no name, and the end
    // row sits at 47.
    EXPECT_STREQ(GetChallengeName(47), "The end");
    EXPECT_EQ(GetChallengeName(46), nullptr);
    EXPECT_STREQ(GetPrimitiveName(E_PRIMITIVES::E_PRIMITIVE_DUMMY), "DUMMY");
    EXPECT_EQ(FindCollisionTypeByName("solid")->m_iValue,
              E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID);
    EXPECT_EQ(FindPlayerTeamByName("TEAM2")->m_iValue, E_PLAYER_TEAMS::E_PLAYER_TEAM_2);
    EXPECT_EQ(FindPlayerTeamByName("Team"), nullptr) << "a prefix is no match";
    // The arguments after the table are its number of rows and the value looked up. Wrapping the
    // expected name in a std::string makes this compare the text and not two pointers.
    EXPECT_EQ(GetEnumName(k_aCHAMPION_TYPE_NAMES, 6, 2), std::string("Score"));
    EXPECT_EQ(k_aACHIEVEMENT_NAMES[12].m_iExtra, 12);
    EXPECT_STREQ(GetEnumName(k_aLANGUAGE_FOLDERS, 12, 8), "CH/");
    EXPECT_STREQ(GetEnumName(k_aOUTPUT_GAME_EVENT_NAMES, 13, 10), "EMP_HIT");
    EXPECT_EQ(FindEnumByName(k_aOUTPUT_GAME_EVENT_NAMES, 13, "boost_launch")->m_iValue,
              E_OUTPUT_GAME_EVENTS::E_OUTPUT_GAME_EVENT_BOOST_LAUNCH);
    // Goes from number to name and back. Two challenges with the same name would fail here,
    // because the lookup by name can return just one of them.
    for (int32_t i = 0; i < E_CHALLENGES::E_CHALLENGE_MAX; ++i)
    {
        ASSERT_EQ(FindChallengeByName(GetChallengeName(i))->m_iValue, i);
    }
}

TEST(globalsbase, CountryCarTableAndUnknownInput)
{
    cTestCoreServices tServices;
    struct sCase
    {
        int32_t m_iCountry;
        int32_t m_iType;
        int32_t m_iCar;
        bool m_bReported;
    };
    // The first five rows are defined pairs. The last three leave the table on the type, on the
    // country and on both sides, and must still give a usable car: -1/-1 ends at the same car as
    // FR with LIGHT.
    const sCase aCases[] = {
        {E_COUNTRIES::E_COUNTRY_DE, E_CAR_TYPES::E_CAR_TYPE_SHOW, E_CARS::E_CAR_KOENIGSEGG, false},
        {E_COUNTRIES::E_COUNTRY_FR, E_CAR_TYPES::E_CAR_TYPE_LIGHT, E_CARS::E_CAR_FROGER, false},
        {E_COUNTRIES::E_COUNTRY_UK, E_CAR_TYPES::E_CAR_TYPE_HEAVY, E_CARS::E_CAR_SILVERCLUB, false},
        {E_COUNTRIES::E_COUNTRY_US, E_CAR_TYPES::E_CAR_TYPE_RACE, E_CARS::E_CAR_THUNDERFOX, false},
        {E_COUNTRIES::E_COUNTRY_US, E_CAR_TYPES::E_CAR_TYPE_HEAVY, E_CARS::E_CAR_CHEVELLE, false},
        {E_COUNTRIES::E_COUNTRY_FR, 4, E_CARS::E_CAR_KOENIGSEGG, true}, // clamped, never 13
        {5, E_CAR_TYPES::E_CAR_TYPE_LIGHT, E_CARS::E_CAR_NIMBLE, true},
        {-1, -1, E_CARS::E_CAR_FROGER, true},
    };
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_iCountry << "/" << c.m_iType);
        tServices.ClearReports();
        // Turning raw numbers into enums may add reports of its own, so the check below looks for
        // the text "undefined car" and does not count reports.
        const E_CARS eCar = GetCountryCar(E_COUNTRIES(c.m_iCountry), E_CAR_TYPES(c.m_iType));
        EXPECT_EQ(eCar.Get(), c.m_iCar);
        EXPECT_EQ(tServices.HasReport(E_ERRORCHANNEL_ERROR, "undefined car"), c.m_bReported);
    }
}

TEST(globalsbase, RecordDefaults)
{
    cTestCoreServices tServices;
    const sGameParams sParams;
    for (int32_t i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        // Each player slot starts in the team of its own number: slot 3 is in team 3.
        EXPECT_EQ(sParams.sPlayers[i].m_sPlayerInfo.m_eTeam, i);
        EXPECT_EQ(sParams.sPlayers[i].m_sPlayerInfo.eCar, E_CARS::E_CAR_BUG);
        EXPECT_EQ(sParams.sPlayers[i].m_sPlayerInfo.m_iLink, -1);
        EXPECT_EQ(sParams.sPlayers[i].m_uCameraID, 0u);
        EXPECT_FALSE(sParams.sPlayers[i].m_sPlayerInfo.m_bActive);
    }
    EXPECT_EQ(sParams.m_sRaceParams.m_eRaceMode, 0);
    EXPECT_EQ(sParams.m_sRaceParams.m_sScoring.m_eRankingKind,
              E_CHAMPION_TYPES::E_CHAMPION_TYPE_MAX);
    EXPECT_EQ(sParams.m_uDefiChallengeIndex, 0u);
    EXPECT_EQ(sParams.m_iBattleSeries, 4);
    EXPECT_TRUE(sParams.m_bChanged);
    EXPECT_EQ(sParams.m_sRaceParams.m_asSpectatorCameras[1].m_fRadius, 150.0f);
    EXPECT_EQ(sParams.m_sRaceParams.m_dTimeLimit, 60.0);

    // A player record on its own starts with the end markers as team and car, whereas the slots of
    // sGameParams checked above hold team i and E_CAR_BUG.
    sPlayerInfo sInfo;
    EXPECT_EQ(sInfo.m_eTeam, E_PLAYER_TEAMS::E_PLAYER_TEAM_MAX);
    EXPECT_EQ(sInfo.eCar, E_CARS::E_CAR_MAX);
    EXPECT_EQ(sInfo.m_iPlayerKind, 2);
    EXPECT_EQ(sInfo.m_iDifficulty, 1);
    // The end markers stored above count as valid too, in line with E_CARS 13 passing in the first
    // test.
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_ERROR), 0) << "defaults are all valid values";
}

TEST(globalsbase, GameParamsCopyIsIndependent)
{
    cTestCoreServices tServices;
    sGameParams a;
    a.m_sLevelName.AssignText("Bin/Levels/FrArenaRace.dam");
    a.sPlayers[3].m_sPlayerInfo.m_sName.AssignText("Player1");
    a.sPlayers[3].m_uCameraID = 77;
    a.m_sRaceParams.m_sScoring.m_aiValues[8] = 5;
    a.m_uDefiChallengeIndex = 2;
    // Built first and assigned afterwards, so this exercises the assignment and not the copy
    // constructor.
    sGameParams b;
    b = a;
    // Changing the source after the copy shows that b holds its own text. The values set in slot 3
    // and at index 8 would reveal a copy that stops early.
    a.m_sLevelName.AssignText("changed");
    EXPECT_STREQ(b.m_sLevelName.GetText(), "Bin/Levels/FrArenaRace.dam");
    EXPECT_STREQ(b.sPlayers[3].m_sPlayerInfo.m_sName.GetText(), "Player1");
    EXPECT_EQ(b.sPlayers[3].m_uCameraID, 77u);
    EXPECT_EQ(b.m_sRaceParams.m_sScoring.m_aiValues[8], 5);
    EXPECT_EQ(b.m_uDefiChallengeIndex, 2u);
}

TEST(globalsbase, LevelRulesDefaults)
{
    cTestCoreServices tServices;
    const sLevelRules sRules;
    EXPECT_EQ(sRules.m_fWinningParam, 1.0f);
    EXPECT_TRUE(sRules.m_bNoCarLights);
    EXPECT_FALSE(sRules.m_bNoShadow);
    EXPECT_TRUE(sRules.m_bNoFxRay);
    EXPECT_EQ(sRules.m_iLightmapSize, 512);
    EXPECT_EQ(sRules.m_fLightmapDensity, 0.7f);
    EXPECT_EQ(sRules.m_sMusic.GetLength(), 0u);
    EXPECT_EQ(sRules.m_fRoadWidth, 25.0f);
    EXPECT_EQ(sRules.m_iRecommendedPlayers, 8);
    for (int32_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(sRules.m_aeTeams[i], i);
    }
    EXPECT_EQ(sRules.m_iMaxTeams, 8);
    EXPECT_EQ(sRules.m_iMaxPlayersPerTeam, 1);
    EXPECT_EQ(sRules.m_asSpectatorCameras[0].m_dIntroLength, 60.0);
    EXPECT_EQ(sRules.m_sCameraSettings.m_fFarPlane, 20000.0f);
    // This is pi/2, so the default field of view is 90 degrees in radians.
    EXPECT_EQ(sRules.m_sCameraSettings.m_fFieldOfView, 1.5707964f);
    EXPECT_EQ(sRules.m_sCameraSettings.m_bPerspective, 1);
}
