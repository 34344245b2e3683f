/*
 * Holds the name tables of countries, cars, teams, challenges and the like, the searches through
 * them, the choice of a car for a country and a car type, and the player defaults. GetEnumName
 * goes from a value to its name and FindEnumByName from a name to its row; the named lookups only
 * add a table and its row count. Both return null without a match, and both can also find the end
 * row. What they return points into the constant tables, so the caller must not free it.
 */
#include "globalsbase.h"

#include <cctype>

namespace
{
bool EqualsNoCase(const char* pA, const char* pB)
{
    // The limit bounds the scan, and strings that are alike up to it count as equal. A difference,
    // which includes one string ending early, stops the loop before anything behind the shorter
    // string's end is read. Neither pointer may be null.
    for (uint32_t u = 0; u < lcStringAlloc::k_MAX_MEASURE; ++u)
    {
        // Without the cast, bytes above 127 could turn negative where char is signed, and toupper
        // is not defined for such values.
        const int a = std::toupper(static_cast<unsigned char>(pA[u]));
        const int b = std::toupper(static_cast<unsigned char>(pB[u]));
        if (a != b)
        {
            return false;
        }
        if (a == 0)
        {
            return true;
        }
    }
    return true;
}

int32_t Clamp(int32_t iValue, int32_t iLargest)
{
    return iValue < 0 ? 0 : (iValue > iLargest ? iLargest : iValue);
}
} // namespace

const char* GetEnumName(const sEnumName* pTable, uint32_t uCount, int32_t iValue)
{
    for (uint32_t u = 0; u < uCount; ++u)
    {
        // The value is compared and not used as an index, because some tables are out of order or
        // have gaps: champion type 0 is in the third row of its table, and country 4 has no row
        // and gives null.
        if (pTable[u].m_iValue == iValue)
        {
            return pTable[u].m_pName;
        }
    }
    return nullptr;
}

const sEnumName* FindEnumByName(const sEnumName* pTable, uint32_t uCount, const char* pName)
{
    // A null name skips the loop and gives null. The names in the table are not checked, so a
    // table passed here must not hold a null one.
    for (uint32_t u = 0; pName != nullptr && u < uCount; ++u)
    {
        if (EqualsNoCase(pTable[u].m_pName, pName))
        {
            return &pTable[u];
        }
    }
    return nullptr;
}

const sEnumName k_aCOUNTRY_NAMES[5] = {
    {0, 0, "FR"}, {1, 0, "DE"}, {2, 0, "UK"}, {3, 0, "US"}, {6, 0, "The end"}};

const sEnumName k_aCAR_TYPE_NAMES[5] = {
    {0, 0, "Light"}, {1, 0, "Heavy"}, {2, 0, "Race"}, {3, 0, "Show"}, {5, 0, "The end"}};

const sEnumName k_aPLAYER_TEAM_NAMES[11] = {{0, 0, "Team1"}, {1, 0, "Team2"},   {2, 0, "Team3"},
                                            {3, 0, "Team4"}, {4, 0, "Team5"},   {5, 0, "Team6"},
                                            {6, 0, "Team7"}, {7, 0, "Team8"},   {8, 0, "none"},
                                            {9, 0, "max"},   {10, 0, "The end"}};

const sEnumName k_aRACEMODE_NAMES[4] = {
    {0, 0, "Time Attack"}, {1, 0, "Free For All"}, {2, 0, "Team"}, {4, 0, "The end"}};

const sEnumName k_aCHAMPION_TYPE_NAMES[6] = {{2, 0, "Score"}, {1, 0, "ScoreDiff"},
                                             {0, 0, "Time"},  {3, 0, "Position"},
                                             {4, 0, "MAX"},   {5, 0, "The end"}};

const sEnumName k_aPLAYER_NAMES[15] = {
    {0, 0, "P1"},       {1, 0, "P2"},      {2, 0, "P3"},      {3, 0, "P4"},     {4, 0, "P5"},
    {5, 0, "P6"},       {6, 0, "P7"},      {7, 0, "P8"},      {8, 0, "NUMBER"}, {9, 0, "NONE"},
    {10, 0, "UNKNOWN"}, {11, 0, "SERVER"}, {12, 0, "CLIENT"}, {13, 0, "MAX"},   {14, 0, "The end"}};

const sEnumName k_aACHIEVEMENT_NAMES[14] = {
    {0, 0, "BRONZERUMBLE"}, {1, 1, "CANTPICKTHIS"}, {2, 2, "BALL8"},
    {3, 3, "REALFUN"},      {4, 4, "TREASUREHUNT"}, {5, 5, "LOADED"},
    {6, 6, "CHAINRACING"},  {7, 7, "SILVERFIGHT"},  {8, 8, "ALIENHUNT"},
    {9, 9, "GOLDSTRUGGLE"}, {10, 10, "HERO"},       {11, 11, "ULTRAFASTFOOD"},
    {12, 12, "WORLDCUP"},   {14, 0, "The end"}};

// No row has the value 46, which the championship layout uses for no neighbour, so
// GetChallengeName gives null for 46 but "The end" for 47.
const sEnumName k_aCHALLENGE_NAMES[47] = {
    {0, 0, "FrBistroNightRace"}, {1, 0, "FrBistroPool"},
    {2, 0, "FrBistroBabyFoot"},  {3, 0, "FrBistroDeathMatch"},
    {4, 0, "FrBistroDayRace"},   {5, 0, "FRA_Musee_Cops"},
    {6, 0, "FRA_Musee_Duel"},    {7, 0, "FRA_Musee_FreeRide"},
    {8, 0, "FRA_Musee_Bowling"}, {9, 0, "FRA_Musee_Weakest"},
    {10, 0, "UkMiniGolfJump"},   {11, 0, "UkMiniGolfGolf"},
    {12, 0, "UkMiniGolfRace"},   {13, 0, "UkMiniGolfKeepAway"},
    {14, 0, "FrArenaRace"},      {15, 0, "UKStairsBobsleigh"},
    {16, 0, "UkStairsDownhill"}, {17, 0, "UkStairsSaut"},
    {18, 0, "UKStairsSpecial"},  {19, 0, "UKStairsGetCandies"},
    {20, 0, "GerBalCroquet2"},   {21, 0, "GerBalBowling"},
    {22, 0, "GerBalCleanTable"}, {23, 0, "GerBalRace"},
    {24, 0, "GerBalWeakest"},    {25, 0, "GER_Remp_Croquet2"},
    {26, 0, "GER_Remp_Race"},    {27, 0, "GER_Remp_Escape"},
    {28, 0, "GER_Remp_clock"},   {29, 0, "GER_Remp_Weakest"},
    {30, 0, "USToyShoot"},       {31, 0, "USToyGetCandies"},
    {32, 0, "USToySlipery"},     {33, 0, "USToyRace"},
    {34, 0, "USToyClock"},       {35, 0, "UsToitsBobsleigh"},
    {36, 0, "UsToitsDownHill"},  {37, 0, "USToitsDeathMatch"},
    {38, 0, "USToitsSpirit"},    {39, 0, "USToitsSlipery"},
    {40, 0, "ANT_WaterEscape"},  {41, 0, "ANT_Race"},
    {42, 0, "ANT_Hockey"},       {43, 0, "ANT_Bowling"},
    {44, 0, "ANT_WeakestLink"},  {45, 0, "ANT_Bobsleigh"},
    {47, 0, "The end"}};

// The rows are not sorted by their leading number, so a car has to be searched by it: the first
// row holds 2, and 0 is in the fourth. The end row has a null file name, so a loop over the files
// must stop before it.
const sCarName k_aCAR_NAMES[14] = {
    {2, "CarChevelle.ini", "Bison Deluxe"},  {9, "CarFroger.ini", "Froger"},
    {12, "CarKoenigsegg.ini", "Koenigsegg"}, {0, "CarBug2.ini", "Bug"},
    {1, "CarWunderCar2.ini", "WunderCar"},   {3, "CarPallas2.ini", "Pallas"},
    {4, "CarNimble2.ini", "Nimble"},         {10, "CarSilverClub2.ini", "SilverClub"},
    {7, "CarHunter2.ini", "Hunter"},         {5, "CarThunderFox2.ini", "Thunder Fox SR"},
    {11, "CarPeps2.ini", "Pep's"},           {8, "CarSpeeder2.ini", "Speeder"},
    {6, "CarMirage2.ini", "Mirage"},         {14, nullptr, "The end"}};

const char* GetChallengeName(int32_t iChallenge)
{
    return GetEnumName(k_aCHALLENGE_NAMES, 47, iChallenge);
}

const sEnumName* FindChallengeByName(const char* pName)
{
    return FindEnumByName(k_aCHALLENGE_NAMES, 47, pName);
}

const sEnumName* FindPlayerTeamByName(const char* pName)
{
    return FindEnumByName(k_aPLAYER_TEAM_NAMES, 11, pName);
}

// Rows and columns have to follow the order of the enum values. Country 1 with type 2, a German
// race car, gives the WunderCar; type 3 gives the Koenigsegg in every row.
E_CARS GetCountryCar(E_COUNTRIES eCountry, E_CAR_TYPES eType)
{
    // Rows: FR, DE, UK, US; columns: Light, Heavy, Race, Show.
    static constexpr int32_t k_aCARS[4][4] = {{E_CARS::E_CAR_FROGER, E_CARS::E_CAR_PALLAS,
                                               E_CARS::E_CAR_MIRAGE, E_CARS::E_CAR_KOENIGSEGG},
                                              {E_CARS::E_CAR_BUG, E_CARS::E_CAR_HUNTER,
                                               E_CARS::E_CAR_WUNDERCAR, E_CARS::E_CAR_KOENIGSEGG},
                                              {E_CARS::E_CAR_PEPS, E_CARS::E_CAR_SILVERCLUB,
                                               E_CARS::E_CAR_SPEEDER, E_CARS::E_CAR_KOENIGSEGG},
                                              {E_CARS::E_CAR_NIMBLE, E_CARS::E_CAR_CHEVELLE,
                                               E_CARS::E_CAR_THUNDERFOX, E_CARS::E_CAR_KOENIGSEGG}};
    const int32_t iCountry = eCountry.Get();
    const int32_t iType = eType.Get();
    if (iCountry < 0 || iCountry >= E_COUNTRIES::E_COUNTRY_MAX || iType < 0 ||
        iType >= E_CAR_TYPES::E_CAR_TYPE_MAX)
    {
        LC_ERROR("undefined car");
    }
    // Values out of range are reported above and then clamped, so the table is not read outside
    // its bounds and the caller still gets a car: type -1 takes column 0 and type 9 column 3.
    return E_CARS(k_aCARS[Clamp(iCountry, 3)][Clamp(iType, 3)]);
}

// Team and car go to their MAX values, past the real ones, so whoever resets a player has to set
// both afterwards, as the sGameParams constructor does.
void sPlayerInfo::Reset()
{
    m_sName.Clear();
    eCountry = E_COUNTRIES(E_COUNTRIES::E_COUNTRY_FR);
    m_bActive = false;
    m_eTeam = E_PLAYER_TEAMS(E_PLAYER_TEAMS::E_PLAYER_TEAM_MAX);
    eCar = E_CARS(E_CARS::E_CAR_MAX);
    m_iPlayerKind = 2;
    m_iDifficulty = 1;
    m_aiValues[0] = 0;
    m_aiValues[1] = 0;
    m_iLink = -1;
}

sGameParams::sGameParams()
{
    for (int32_t i = 0; i < 8; ++i)
    {
        sPlayers[i].m_sPlayerInfo.Reset();
        sPlayers[i].m_uCameraID = 0;
        // This has to follow Reset, which would put team and car back to MAX. Slot 0 gets Team1
        // and slot 7 Team8, so each slot starts in a team of its own.
        sPlayers[i].m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(i);
        sPlayers[i].m_sPlayerInfo.eCar = E_CARS(E_CARS::E_CAR_BUG);
    }
}
