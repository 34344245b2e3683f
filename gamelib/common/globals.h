#pragma once
#include <cstdint>

#include "globalsbase.h"      // cEnumValue, sEnumName, sSpectatorCamera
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
