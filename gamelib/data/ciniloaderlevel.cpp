/*
 * Fills a level record and road graph records from INI text, and writes road nodes and links back
 * as INI sections. Level settings are looked up by section and key, each with its own default, so
 * sections may come in any order. Road readers instead work in whatever section is current, so the
 * caller must select the node or link section first. For nodes, marker values such as 0 or FLT_MAX
 * mean "not given" and are replaced from a defaults record, taken from the data bank or passed in
 * by the caller. The node writer keeps to the same markers, word positions and key names, so
 * reader and writer have to change together.
 */
#include "ciniloaderlevel.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>

#include "cdatabank.h"
#include "cengines.h"
#include "ciniloader.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lciniwriter.h"
#include "slevelinfo.h"

// Row i holds value i, and RaceStyleFromName depends on that because it returns the row index.
// Inserting or reordering rows would change the numbers stored for existing names.
const sEnumName k_aRACESTYLE_NAMES[21] = {
    {0, 0, "promenade"},      {1, 0, "race"},         {2, 0, "getthecandies"},
    {3, 0, "carball"},        {4, 0, "snooker"},      {5, 0, "golf"},
    {6, 0, "jump"},           {7, 0, "cleanarea"},    {8, 0, "bowling"},
    {9, 0, "downhill"},       {10, 0, "keepaway"},    {11, 0, "deathmatch"},
    {12, 0, "slipperyslope"}, {13, 0, "weakestlink"}, {14, 0, "waterescape"},
    {15, 0, "treasurehunt"},  {16, 0, "freeride"},    {17, 0, "chase"},
    {18, 0, "duel"},          {19, 0, "slalom"},      {20, 0, "The end"}};

namespace
{
// Each key of the level file is looked up in its own section; a missing one gives the default.
bool Has(lcIni& rIni, const char* pSection, const char* pKey)
{
    // On success the INI stays positioned on the key, which is what lets the helpers below call
    // GetCurrentValue next. The lookup also moves the current section, so code relying on the
    // earlier section must select it again.
    return rIni.FindSection(pSection) && rIni.FindKey(pKey);
}

// The default covers only an absent section or key. A key that is present but not numeric goes
// through atof and gives 0, not fDefault.
float Float(lcIni& rIni, const char* pSection, const char* pKey, float fDefault)
{
    return Has(rIni, pSection, pKey) ? static_cast<float>(atof(rIni.GetCurrentValue().GetText()))
                                     : fDefault;
}

// Parsing stops at the first character that is not part of a whole number: "2.9" gives 2, and
// "true" gives 0.
int32_t Int(lcIni& rIni, const char* pSection, const char* pKey, int32_t iDefault)
{
    return Has(rIni, pSection, pKey) ? static_cast<int32_t>(atoi(rIni.GetCurrentValue().GetText()))
                                     : iDefault;
}

// Returns the text pointer itself, without a copy. Callers here compare or assign it before making
// another lookup.
const char* Text(lcIni& rIni, const char* pSection, const char* pKey, const char* pDefault)
{
    return Has(rIni, pSection, pKey) ? rIni.GetCurrentValue().GetText() : pDefault;
}

void Vector(lcIni& rIni, const char* pSection, const char* pKey, P3d& rOut)
{
    // Reset first, so an absent key gives the zero vector rather than what a reused record held.
    rOut = P3d();
    if (Has(rIni, pSection, pKey))
    {
        // Reads the value on which Has has just left the INI, so no other lookup may come between
        // them.
        rIni.ReadVector3(rOut);
    }
}

// The keys ending in 0 fill the separate default start fields, while those ending in 1 to 8 fill
// the two arrays.
void ReadPositions(lcIni& rIni, sLevelInfo& rInfo)
{
    Vector(rIni, "Positions", "DefaultStartPosition0", rInfo.m_vDefaultStartPosition);
    Vector(rIni, "Positions", "DefaultStartAngle0", rInfo.m_vDefaultStartAngle);
    Vector(rIni, "Positions", "DefaultAcc", rInfo.m_vDefaultAcc);
    Vector(rIni, "Positions", "DefaultTorque", rInfo.m_vDefaultTorque);
    char aKey[40];
    for (int32_t n = 1; n <= 8; ++n)
    {
        // Key numbers start at 1 and array slots at 0: DefaultStartPosition1 goes to slot 0 and
        // DefaultStartPosition8 to slot 7. The longest key here has 21 characters, so it fits the
        // buffer with its terminator.
        lcSnprintf(aKey, sizeof(aKey), "DefaultStartPosition%d", n);
        Vector(rIni, "Positions", aKey, rInfo.m_avStartPositions[n - 1]);
        lcSnprintf(aKey, sizeof(aKey), "DefaultStartAngle%d", n);
        Vector(rIni, "Positions", aKey, rInfo.m_avStartAngles[n - 1]);
    }
}

// "promenade" is the default text and is never compared: anything not in the table gives 0.
int32_t RaceStyleFromName(const char* pName)
{
    for (int32_t i = 1; i < E_RACESTYLE_MAX; ++i)
    {
        // The search gets one row at a time, so a match identifies the loop index directly: "golf"
        // matches at i = 5 and gives 5.
        if (FindEnumByName(&k_aRACESTYLE_NAMES[i], 1, pName) != nullptr)
        {
            return i;
        }
    }
    return 0;
}

void ReadBase(lcIni& rIni, sLevelInfo& rInfo)
{
    sLevelRules& rRules = rInfo.m_sRules;
    rInfo.m_iRaceStyle = RaceStyleFromName(Text(rIni, "base", "RaceStyle", "promenade"));
    rInfo.m_iVersion = Int(rIni, "base", "Version", 0);
    rInfo.m_iWorld = Int(rIni, "base", "World", 0);
    // Path and name are not read from the INI. They are emptied here, so a caller that wants them
    // set must do it after this read.
    rInfo.m_sPath.Clear();
    rInfo.m_sName.Clear();
    rInfo.m_sDisplayedName.AssignText(Text(rIni, "base", "DisplayedName", "No display name"));
    rRules.m_fWinningParam = Float(rIni, "base", "WinningParam", 1.0f);
    rRules.m_iRounds = Int(rIni, "base", "Rounds", 0);
    rRules.m_iCountdownStart = Int(rIni, "base", "CountDownStart", 0);
    rRules.m_iDefaultCamera = Int(rIni, "base", "DefaultCamera", 1);
    rRules.m_fRoadWidth = Float(rIni, "base", "RoadWidth", 25.0f);
    // An unknown car type is reported and read as Light, so no car lookup goes past the table.
    const sEnumName* pE = FindEnumByName(
        k_aCAR_TYPE_NAMES, 5, Text(rIni, "base", "CarType", GetEnumName(k_aCAR_TYPE_NAMES, 5, 0)));
    LC_ASSERT(pE != nullptr && pE->m_iValue < E_CAR_TYPES::E_CAR_TYPE_MAX,
              "Unknown car type in map file");
    // The range test is repeated because execution continues after the assertion report, and the
    // fallback to 0 has to hold then too.
    rRules.m_eCarType =
        E_CAR_TYPES(pE != nullptr && pE->m_iValue < E_CAR_TYPES::E_CAR_TYPE_MAX ? pE->m_iValue : 0);
}

void ReadSpecial(lcIni& rIni, sLevelRules& rRules)
{
    rRules.m_sMusic.AssignText(Text(rIni, "options", "music", ""));
    // This flag defaults to set, unlike the three below: a level without the key gets NoCarLights,
    // and only a value that reads as 0 clears it.
    rRules.m_bNoCarLights = Int(rIni, "special", "NoCarLights", 1) != 0;
    rRules.m_bNoShadow = Int(rIni, "special", "NoShadow", 0) != 0;
    rRules.m_bNoFxRay = Int(rIni, "special", "NoFXRay", 0) != 0;
    rRules.m_bGhost = Int(rIni, "special", "Ghost", 0) != 0;
    rRules.m_iLightmapSize = Int(rIni, "special", "LightmapSize", 512);
    rRules.m_fLightmapDensity = Float(rIni, "special", "LightmapDensity", 0.7f);
}

void ReadObjectives(lcIni& rIni, sLevelRules& rRules)
{
    char aKey[40];
    for (int32_t n = 1; n <= 3; ++n)
    {
        // Best_1 to Best_3 and the matching medal keys fill slots 0 to 2, with 0 for each absent
        // key.
        lcSnprintf(aKey, sizeof(aKey), "Best_%d", n);
        rRules.m_afBestValues[n - 1] = Float(rIni, "objectives", aKey, 0.0f);
        lcSnprintf(aKey, sizeof(aKey), "Championship_medal_%d", n);
        rRules.m_afMedalThresholds[n - 1] = Float(rIni, "objectives", aKey, 0.0f);
    }
    // An unknown champion type is reported and read as Time; "MAX" is accepted and gives 4.
    const sEnumName* pE2 = FindEnumByName(
        k_aCHAMPION_TYPE_NAMES, 6,
        Text(rIni, "objectives", "ChampionType", GetEnumName(k_aCHAMPION_TYPE_NAMES, 6, 0)));
    // The comparison is strictly greater, so a value equal to E_CHAMPION_TYPE_MAX passes. Only a
    // row beyond it is turned into the unknown case, which is then reported and read as 0.
    if (pE2 != nullptr && pE2->m_iValue > E_CHAMPION_TYPES::E_CHAMPION_TYPE_MAX)
    {
        pE2 = nullptr; // the end entry
    }
    LC_ASSERT(pE2);
    rRules.m_eChampionType = E_CHAMPION_TYPES(pE2 != nullptr ? pE2->m_iValue : 0);
    rRules.m_bBiggerIsBetter = Int(rIni, "objectives", "Championship_BiggerIsBetter", 0) != 0;
    rRules.m_iChallengeRating = Int(rIni, "objectives", "ChallengeRating", 1);
    rRules.m_iRecommendedPlayers = Int(rIni, "objectives", "RecommendedPlayers", 8);
    for (int32_t n = 2; n <= 8; ++n)
    {
        // AITeam2 fills slot 1 with default 1, and so on up to AITeam8 with slot 7 and default 7.
        // Slot 0 has no key and is not written here.
        lcSnprintf(aKey, sizeof(aKey), "AITeam%d", n);
        rRules.m_aeTeams[n - 1] = E_PLAYER_TEAMS(Int(rIni, "objectives", aKey, n - 1));
    }
    rRules.m_iMaxTeams = Int(rIni, "objectives", "MaxTeams", 8);
    rRules.m_iMaxPlayersPerTeam = Int(rIni, "objectives", "MaxTeamPlayers", 8);
}

void ReadSpectatorCamera(lcIni& rIni, const char* pSection, sSpectatorCamera& rCamera)
{
    // Without the section the camera record keeps what it already held. The defaults below apply
    // only when the section exists but lacks a key.
    if (!rIni.FindSection(pSection))
    {
        return;
    }
    Vector(rIni, pSection, "RotCenter", rCamera.m_vCentre);
    Vector(rIni, pSection, "LookAt", rCamera.m_vLookAt);
    // The key is matched as spelled here. Changing the spelling would make files that use it fall
    // back to 50.
    rCamera.m_fHeight = Float(rIni, pSection, "Heigth", 50.0f);
    rCamera.m_fRadius = Float(rIni, pSection, "Radius", 150.0f);
    rCamera.m_fUpRange = Float(rIni, pSection, "UpRange", 10.0f);
    rCamera.m_fRotationSpeed = Float(rIni, pSection, "RotSpeed", 10.0f);
    rCamera.m_fUpSpeed = Float(rIni, pSection, "UpSpeed", 1.0f);
    // The value is narrowed to float before being widened, so the double carries float precision:
    // "0.1" is stored as about 0.100000001.
    rCamera.m_dIntroLength =
        Has(rIni, pSection, "IntroLength")
            ? static_cast<double>(static_cast<float>(atof(rIni.GetCurrentValue().GetText())))
            : 60.0;
}

// Searches the current section only, unlike Float. WriteRoadNode names each node's section "node",
// so the name alone does not pick out one node.
float FloatKey(lcIni& rIni, const char* pKey, float fDefault)
{
    return rIni.FindKey(pKey) ? static_cast<float>(atof(rIni.GetCurrentValue().GetText()))
                              : fDefault;
}
} // namespace

// Expects an opened INI and leaves a different section current afterwards. The AI speed limits get
// FLT_MAX when absent, the same value the road node code uses for "not given".
void cIniLoader::ReadLevelInfo(lcIni& rIni, sLevelInfo& rInfo)
{
    ReadPositions(rIni, rInfo);
    rInfo.m_fAISpeedMin = Float(rIni, "AIDatas", "AISpeedMin", 0.0f);
    rInfo.m_fAISpeedMax = Float(rIni, "AIDatas", "AISpeedMax", FLT_MAX);
    rInfo.m_fAISpeedExpected = Float(rIni, "AIDatas", "AISpeedExpected", FLT_MAX);
    ReadBase(rIni, rInfo);
    ReadSpecial(rIni, rInfo.m_sRules);
    ReadObjectives(rIni, rInfo.m_sRules);
    ReadSpectatorCamera(rIni, "Spectator_camera", rInfo.m_sRules.m_asSpectatorCameras[0]);
    ReadSpectatorCamera(rIni, "Spectator_camera_2", rInfo.m_sRules.m_asSpectatorCameras[1]);
    rInfo.m_sRules.m_sCameraSettings.ReadIni(rIni);
}

// Copies the bank's values out, so later changes to the world settings do not reach a record
// already returned. Without engines or a data bank, the result is a default-constructed record.
sRoadNodeDefaults cIniLoader::GetRoadNodeDefaults(cEngines* pEngines)
{
    sRoadNodeDefaults sDefaults;
    const cDataBank* pBank = pEngines != nullptr ? pEngines->GetDataBank() : nullptr;
    if (pBank != nullptr)
    {
        const sWorldSettings& rWorld = pBank->m_sWorldSettings;
        memcpy(sDefaults.m_auWords, rWorld.m_auDefaultNodeWords, sizeof(sDefaults.m_auWords));
        sDefaults.m_fWayMotivation = rWorld.m_fDefaultWayMotivation;
        sDefaults.m_fSpeedMin = rWorld.m_fAISpeedMin;
        sDefaults.m_fSpeedMax = rWorld.m_fAISpeedMax;
        sDefaults.m_fSpeedExpected = rWorld.m_fAISpeedExpected;
        sDefaults.m_fRoadWidth = rWorld.m_fRoadWidth;
    }
    return sDefaults;
}

// Combines the section's keys with rDefaults into the packed node record. A null INI is reported
// and leaves rOut untouched.
void cIniLoader::ReadRoadNodeInfo(lcIni* pIniObj, const sRoadNodeDefaults& rDefaults,
                                  sGraphNodeInfo& rOut)
{
    LC_ASSERT(pIniObj);
    if (pIniObj == nullptr)
    {
        return;
    }
    lcIni& rIni = *pIniObj;
    // The default words go in first because the keys below overwrite single positions. Copying
    // them later would discard what was read.
    memcpy(rOut.m_auWords, rDefaults.m_auWords, sizeof(rDefaults.m_auWords));
    float afWords[2];
    // Words 1 and 2 hold the bit patterns of floats. memcpy moves them unchanged, where a plain
    // assignment would convert the number. Here the default is used directly, so an explicit
    // MotivOil of 0 stays 0.
    memcpy(afWords, &rOut.m_auWords[1], sizeof(afWords));
    afWords[0] = FloatKey(rIni, "MotivOil", afWords[0]);
    afWords[1] = FloatKey(rIni, "MotivBoost", afWords[1]);
    memcpy(&rOut.m_auWords[1], afWords, sizeof(afWords));
    // 0 marks this speed as not given. With a default of 12, both an absent SpeedMin and
    // "SpeedMin=0" end up as 12, while "SpeedMin=5" stays 5.
    float fSpeedMin = FloatKey(rIni, "SpeedMin", 0.0f);
    float fSpeedMax = FloatKey(rIni, "SpeedMax", FLT_MAX);
    float fSpeedExpected = FloatKey(rIni, "SpeedExpected", FLT_MAX);
    float fRoadWidth = FloatKey(rIni, "RoadWidth", FLT_MAX);
    float fWayMotiv = FloatKey(rIni, "WayMotiv", 0.0f);
    const int32_t iRandomMotiv =
        rIni.FindKey("RandomMotiv") ? atoi(rIni.GetCurrentValue().GetText()) : 0;
    // Values left out (or given as the "not given" value) take the level's or the bank's.
    if (fSpeedMin == 0.0f)
        fSpeedMin = rDefaults.m_fSpeedMin;
    // Exact comparison works because FloatKey returns the FLT_MAX marker unchanged when the key is
    // absent.
    if (fSpeedMax == FLT_MAX)
        fSpeedMax = rDefaults.m_fSpeedMax;
    if (fSpeedExpected == FLT_MAX)
        fSpeedExpected = rDefaults.m_fSpeedExpected;
    if (fRoadWidth == FLT_MAX)
        fRoadWidth = rDefaults.m_fRoadWidth;
    if (fWayMotiv == 0.0f)
        fWayMotiv = rDefaults.m_fWayMotivation;
    // Words 12 to 14 are stored after the block copy, so these results replace any defaults there.
    // RandomMotiv is an integer and falls back to 0, not to rDefaults.
    memcpy(&rOut.m_auWords[12], &fWayMotiv, 4);
    memcpy(&rOut.m_auWords[13], &iRandomMotiv, 4);
    memcpy(&rOut.m_auWords[14], &fSpeedMin, 4);
    // The slot order is maximum speed, expected speed, road width. WriteRoadNode pairs its key
    // names with the same order.
    rOut.m_afLimits[0] = fSpeedMax;
    rOut.m_afLimits[1] = fSpeedExpected;
    rOut.m_afLimits[2] = fRoadWidth;
}

void cIniLoader::ReadRoadNodeInfo(lcIni* pIniObj, cEngines* pEngines, sGraphNodeInfo& rOut)
{
    // Fetches the defaults anew on each call. A caller reading many nodes can fetch them once and
    // use the other overload.
    ReadRoadNodeInfo(pIniObj, GetRoadNodeDefaults(pEngines), rOut);
}

// A null INI leaves the whole node untouched, including its ID. Otherwise an absent ID reads as 0,
// and uniqueness is not checked.
void cIniLoader::ReadRoadNode(lcIni* pIniObj, const sRoadNodeDefaults& rDefaults,
                              sRoadNodeDatas& rOut)
{
    LC_ASSERT(pIniObj);
    if (pIniObj == nullptr)
    {
        return;
    }
    rOut.m_iID = pIniObj->FindKey("ID") ? atoi(pIniObj->GetCurrentValue().GetText()) : 0;
    // Every node needs a position: an absent one reads (0, 0, 0) with a trace naming the key.
    pIniObj->FindKey("Position");
    pIniObj->ReadVector3(rOut.m_vPosition, P3d());
    ReadRoadNodeInfo(pIniObj, rDefaults, rOut.m_sInfo);
}

void cIniLoader::ReadRoadNode(lcIni* pIniObj, cEngines* pEngines, sRoadNodeDatas& rOut)
{
    ReadRoadNode(pIniObj, GetRoadNodeDefaults(pEngines), rOut);
}

// Takes both ends from the current section, each 0 when absent. Whether nodes with those IDs exist
// is not checked here.
void cIniLoader::ReadRoadLink(lcIni* pIniObj, sRoadLinkDatas& rOut)
{
    LC_ASSERT(pIniObj);
    if (pIniObj == nullptr)
    {
        return;
    }
    rOut.m_iIn = pIniObj->FindKey("In") ? atoi(pIniObj->GetCurrentValue().GetText()) : 0;
    rOut.m_iOut = pIniObj->FindKey("Out") ? atoi(pIniObj->GetCurrentValue().GetText()) : 0;
}

// Writes the values stored in the node, including any that came from defaults when it was read.
// Such values become explicit keys and no longer follow the defaults on the next read.
void cIniLoader::WriteRoadNode(lcIniWriter& rWriter, const sRoadNodeDatas& rNode)
{
    float afWords[3];
    int32_t iRandomMotiv = 0;
    // Unpacks the same positions ReadRoadNodeInfo fills: words 1 and 2, then 12, 13 and 14.
    memcpy(afWords, &rNode.m_sInfo.m_auWords[1], 2 * sizeof(float));
    memcpy(&afWords[2], &rNode.m_sInfo.m_auWords[12], sizeof(float));
    memcpy(&iRandomMotiv, &rNode.m_sInfo.m_auWords[13], sizeof(iRandomMotiv));
    float fSpeedMin = 0.0f;
    memcpy(&fSpeedMin, &rNode.m_sInfo.m_auWords[14], sizeof(fSpeedMin));
    rWriter.WriteSection("node");
    rWriter.WriteInt("ID", rNode.m_iID);
    rWriter.WriteVector3("Position", rNode.m_vPosition);
    rWriter.WriteFloat("MotivOil", afWords[0]);
    rWriter.WriteFloat("MotivBoost", afWords[1]);
    rWriter.WriteFloat("SpeedMin", fSpeedMin);
    const char* const k_aLIMITS[3] = {"SpeedMax", "SpeedExpected", "RoadWidth"};
    for (uint32_t u = 0; u < 3; ++u)
    {
        // A limit still at FLT_MAX is left out, and reading the node back then applies the
        // defaults to it. SpeedMin and WayMotiv are written even when 0, which the reader treats
        // the same as absent.
        if (rNode.m_sInfo.m_afLimits[u] != FLT_MAX)
        {
            rWriter.WriteFloat(k_aLIMITS[u], rNode.m_sInfo.m_afLimits[u]);
        }
    }
    rWriter.WriteFloat("WayMotiv", afWords[2]);
    rWriter.WriteInt("RandomMotiv", iRandomMotiv);
}

// The key names match those ReadRoadLink looks up, so a written link reads back with the same two
// ends.
void cIniLoader::WriteRoadLink(lcIniWriter& rWriter, const sRoadLinkDatas& rLink)
{
    rWriter.WriteSection("edge");
    rWriter.WriteInt("In", rLink.m_iIn);
    rWriter.WriteInt("Out", rLink.m_iOut);
}
