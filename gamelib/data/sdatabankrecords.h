/*
 * Holds the tunable numbers, file names and switches of the game in memory: control bindings,
 * computer drivers, simulation steps, shadows, cars, bonuses and the world of the level. The
 * records carry no logic, so a reader fills the fields and the rest of the game takes them as they
 * are. A car is built from one nested struct per subject, while the bonuses extend a common base
 * and are gathered in one record per type. Shared constants set the array lengths, and the order
 * of the bonus types must agree wherever a type number serves as an index.
 */
#pragma once
#include <cfloat>
#include <cstdint>

#include "globals.h"     // E_PRIMITIVES, held by value; lgCameraSettings through sLevelRules
#include "globalsbase.h" // lcStringFixed, P3d, held by value

// The records of the tuning and rule files, held by the data bank for one pass of the restart
// loop and read in place by their users. Times are seconds.

constexpr uint32_t k_MAX_LOCAL_PLAYERS = 4;
// Length of both code arrays of a player, so buttons and controllers have the same valid indices,
// 0 to 8.
constexpr uint32_t k_CONTROL_BINDINGS = 9;
constexpr uint32_t k_TEAM_LAYOUT_ENTRIES = 9;
constexpr uint32_t k_TEAM_LAYOUT_STRINGS = 7;
// Valid universe indices are 0 to 11. The default of sLevelInfo::m_iWorld is the literal 12 for no
// universe, so it has to follow a change made here, and an index must be checked against this
// count before it selects a file.
constexpr uint32_t k_UNIVERSE_COUNT = 12;

// "Controls.ini": for each local player its button and controller codes, then the alternates.
struct sControlBindings
{
    struct sPlayer
    {
        int32_t m_aiButton[k_CONTROL_BINDINGS];
        int32_t m_aiController[k_CONTROL_BINDINGS];
    };
    // The empty braces clear the codes, because sPlayer itself has no initialisers. Each table
    // holds 4 players with 9 + 9 codes, 72 integers in all.
    sPlayer m_asMain[k_MAX_LOCAL_PLAYERS] = {};
    sPlayer m_asAlt[k_MAX_LOCAL_PLAYERS] = {};
};

// "IABalance.ini": the computer drivers' balance values, each named after its key.
struct sIABalance
{
    // The third level is called Pro on this line and Hard in the pickup and cooldown values below.
    // The names follow the file keys, so neither can be changed to match the other without
    // changing the file.
    float MinSpeedRatioEasy = 0, MinSpeedRatioMedium = 0, MinSpeedRatioPro = 0, MinIASpeed = 0;
    float EasySpeedRatio = 0, MediumSpeedRatio = 0, MaxAddedRandom = 0;
    float EasyPickupRatio = 0, MediumPickupRatio = 0, HardPickupRatio = 0;
    float EasyBonusCooldown = 0, MediumBonusCooldown = 0, HardBonusCooldown = 0;
    float MediumMortarTimer = 0;
    float TankRatioToStartRefill = 0, TankRatioToStopRefill = 0, BrakeStartSpeedRatio = 0;
    float BasicRoadMotivation = 0, RacePickUpMotivation = 0;
    float GolfBallMotivation = 0, GolfPickUpMotivation = 0;
    float BalloonMotivation = 0, BalloonPickUpMotivation = 0, BalloonAvoidRepulsors = 0;
    float CleanMotivation = 0, CleanPickUpMotivation = 0;
    float FootMotivation = 0, FootPickUpMotivation = 0;
    float SnookerMotivation = 0, SnookerPickUpMotivation = 0;
    float MingMotivation = 0, MingPickUpMotivation = 0;
    float KeepAwayMotivation = 0, KeepAwayPickUpMotivation = 0, KeepAwayAvoidRepulsors = 0;
    float CandiesMotivation = 0, CandiesPickUpMotivation = 0, CandiesAvoidRepulsors = 0;
    float CandiesStayInGameZone = 0;
    float BlockerMotivation = 0, BlockerPickUpMotivation = 0, BlockerAvoidRepulsors = 0;
    float CopsHunterMotivation = 0, CopsChasedMotivation = 0, CopsPickUpMotivation = 0;
    float CopsAvoidRepulsors = 0, CopsStayInGameZone = 0;
    float SlopeAvoidMotivation = 0, SlopePickUpMotivation = 0, SlopeStayInGameZone = 0;
    float DeathMatchMotivation = 0, DeathMatchPickUpMotivation = 0;
    float DeathMatchRankMotivation = 0, DeathMatchAvoidRepulsors = 0;
    float DeathMatchStayInGameArea = 0;
};
// Guards against a value being added or dropped without the count being updated: 55 floats of 4
// bytes are 220 bytes. It can't notice two values that have swapped places.
static_assert(sizeof(sIABalance) == 55 * sizeof(float), "55 balance values");

// "CoreRules2.ini".
struct sCoreRules
{
    // The default of 0.01 gives 100 steps a second. A double keeps the rounding error small when
    // many such steps are added up.
    double LoopDelaySim = 0.01;   // seconds per simulation step
    double LoopDelayInput = 0.01; // seconds per input step
    double PhysicSimSpeed = 0;
    float ThrottleStepInput = 0;
    float SteerStepInput = 0;
    float DistanceFactor = 0;
    float DopplerFactor = 0;
    float RolloffFactor = 0;
    float S3DMinDist = 0;
    float CarCameraFluidity = 0;
    bool RemotePositionServerSide = false;
    lcStringFixed<126> m_sMusic;
    int32_t NetQuotaHighPing = 0;
    float NetSlideRatioLowPing = 0;
    float NetSlideRatioLowPingMin = 0;
    int32_t NetSlideRatioLowPingDelay = 0;
    float NetMaxTeleport = 0;
    float NetNoCorrection = 0;
    bool bDrawLightDummies = false;
    int32_t InitialBonus = 0;
    bool ForceReplayCamera = false;
};

// One section of the shadow file named by the options.
struct sShadowSettings
{
    // These initialisers describe a complete, usable setting, so a key that the reader leaves
    // alone keeps a sensible value.
    int32_t m_ShadowResolution = 256;
    bool m_bAntiAliased = true;
    int32_t m_iBlurValue = 2;
    float m_fZoneRadius = 50.0f;
    // Already scaled for use: 0.5 in the file is held as 127.5, and the default of 255 stands for
    // 1.0. Scaling it again would be wrong.
    float m_fStrength = 255.0f; // file value x 255
    bool m_bFade = true;
    int32_t m_iSpare = 1;
    int32_t m_iShadowStyle = 1; // the option ShadowStyle; 0 after a failed load
};

// BodyLengths and the wheel radius have counterparts in sCarPhysic. They are separate fields, and
// nothing in these types keeps the two sets equal.
struct sCarCollision
{
    P3d BodyPosition, BodyLengths;
    P3d FrontLeftWheelPosition, FrontRightWheelPosition;
    P3d RearLeftWheelPosition, RearRightWheelPosition;
    float WheelRadius = 0;
};

// The numbers have no initialisers, unlike those of the bonus records. Plain default
// initialisation leaves them indeterminate, so a reader must set each one before the car is used.
struct sCarPhysic
{
    float fTankCapacity, fTankRefillRate, fLowLevelBurnRate, fHighLevelBurnRate, fBodyMass;
    P3d BodyLengths, BodyGravityCenter;
    float fWheelMass, fWheelRadius, fBasicAcceleration, fBasicMaxSpeed;
    float fFirstGearAcceleration, fFirstGearMaxSpeed, fPreBoostAcceleration, fPreBoostMaxSpeed;
    float fBoostAcceleration, fBoostMaxSpeed, fBoostMinSpeed, fMaxSpeed;
    double dPreBoostDelay;
    float fMaxSteeringAngle, fSteeringVelocity, fSteeringpower, fCounterSteeringVelocity;
    float fUnsteeringVelocity, fSuspensionERP, fSuspensionCFM, fSuspensionMaxZAngle;
    float fSuspensionMaxXAngle, fSuspensionXInc, fSuspensionXDec, fSuspensionXMinVel;
    float fFrontGrip, fRearGrip, fFrontSlip, fRearSlip, fBodyFriction, fBodySoftERP;
    float fBodySoftCFM, fMinAutoBrake, fMaxAutoBrake, fBrake, fFrontBrakeCoeff;
    float fMinJumpGravityRatio, fMaxJumpGravityRatio, fJumpStabilityRatio, fTurningRadius;
    float fConeRadius;
};

struct sCarMesh
{
    struct sColoured
    {
        lcStringFixed<126> m_sName;
        // Four separate bytes and not a packed word, so a user that needs a 32-bit colour must
        // choose the channel order itself.
        uint8_t m_auColor[4]; // in file order
    };
    sColoured m_asEntries[8];
    lcStringFixed<126> BodyClump, FrontWheelClump, RearWheelClump, LightDummy, SparkleMesh;
    lcStringFixed<126> GhostTail[9];
};

struct sCarLensFlare
{
    lcStringFixed<126> Filename;
    float Size[2];
    P3d Position, Direction;
};

struct sCarLight
{
    lcStringFixed<126> Filename;
    P3d Position, Direction;
    float ConeRadius, Width;
    // Ten fixed slots with no count beside them, so the record alone doesn't say how many were
    // filled.
    sCarLensFlare m_asLensFlares[10];
};

struct sCarSound
{
    lcStringFixed<126> EngineFilename;
    P3d EnginePosition;
    int32_t EngineFrequencyRange, EngineFrequencyModifier;
};

// One car's tuning file.
struct sCarData
{
    sCarCollision m_sCollision;
    sCarPhysic m_sPhysic;
    sCarMesh m_sMesh;
    sCarLight m_sLight;
    sCarSound m_sSound;
};

// A checked number for one bonus type, whose constructors are inherited from the base. The literal
// 12 in the base must equal E_CARBONUS_TYPE_MAX, so a new type means changing both.
class E_CARBONUS_TYPE : public cEnumValue<12, ReportInvalidEnumGlobals>
{
public:
    using cEnumValue::cEnumValue;
    enum
    {
        // Numbering starts at 0 and runs without gaps to 11 for FLASH. Other tables use it as an
        // index, such as the twelve probabilities of sPickUpBonusDatas, so inserting a type in the
        // middle shifts them all.
        E_CARBONUS_TYPE_ROCKET = 0,
        E_CARBONUS_TYPE_OIL,
        E_CARBONUS_TYPE_BOOST,
        E_CARBONUS_TYPE_REFILL,
        E_CARBONUS_TYPE_EMP,
        E_CARBONUS_TYPE_TRAP,
        E_CARBONUS_TYPE_OBSTACLE,
        E_CARBONUS_TYPE_SHIELD,
        E_CARBONUS_TYPE_FREEZE,
        E_CARBONUS_TYPE_TIMEWARP,
        E_CARBONUS_TYPE_MORTAR,
        E_CARBONUS_TYPE_FLASH,
        E_CARBONUS_TYPE_NONE,
        // MAX and NONE are both 12: a loop from 0 to below MAX visits the twelve real types and
        // leaves out NONE.
        E_CARBONUS_TYPE_MAX = E_CARBONUS_TYPE_NONE
    };
};

// The common part of every bonus record.
struct sCarBonus
{
    // The bonus records inherit these fields without virtual functions. Code holding a sCarBonus
    // reference can read the common part of any type, but copying through it drops the fields
    // added by the derived record.
    double m_tLifeTime = 0, m_tPostLifeTime = 0, m_tReloadTime = 0, m_tLivingMeshTime = 0;
    int32_t m_iMaxAmount = 0;
    lcStringFixed<126> m_UnloadMeshFileName, m_LoadMeshFileName, m_LivingMeshFileName;
    lcStringFixed<126> m_BonusMeshFileName;
    bool m_bUnloadMayHaveTransparency = false, m_bLoadMayHaveTransparency = false;
    bool m_bLivingMayHaveTransparency = false, m_bBonusMayHaveTransparency = false;
    bool m_bUnloadAnimate = false, m_bLoadAnimate = false, m_bLivingAnimate = false;
    bool m_bBonusAnimate = false;
    lcStringFixed<126> m_sEnabledIcon, m_sDisabledIcon, m_sPickedUpIcon, m_sCarDummy;
    lcStringFixed<126> m_sLaunchSound, m_sHitSound;
};

struct sCarBonusRocket : sCarBonus
{
    // Two bounds rather than one strength. Shield and mortar repeat the pair in their own records,
    // since the common base has no power field.
    float MaxPower = 0, MinPower = 0, Speed = 0, MaxAngle = 0;
    P3d RocketLengths;
    float ExplosionRadius = 0;
    double ExplosionTime = 0;
    lcStringFixed<126> ExplosionMesh;
    bool ExplosionAnimate = false, ExplosionMayHaveTransparency = false;
};
struct sCarBonusOil : sCarBonus
{
    float Grip = 0, Power = 0, EffectRadius = 0;
    double EffectTime = 0;
    lcStringFixed<126> DummyMeshForTexturePreload;
};
struct sCarBonusBoost : sCarBonus
{
    float Power = 0;
};
struct sCarBonusEMP : sCarBonus
{
    bool TargetTransparency = false, TargetAnimate = false;
    lcStringFixed<126> TargetMesh;
};
struct sCarBonusTrap : sCarBonus
{
    double EffectTime = 0;
    P3d TrapValidationCenter;
    float TrapValidationRadius = 0;
    P3d TrapSoundPosition;
    lcStringFixed<126> TrapSoundFile, TrapParticleFile;
};
struct sCarBonusObstacle : sCarBonus
{
    int32_t NumObjects = 0;
    float Mass = 0, Bounce = 0, Friction = 0, AirFriction = 0;
    // The one field of the bonus records with neither an initialiser nor a string or vector type;
    // its starting value is up to E_PRIMITIVES.
    E_PRIMITIVES ColPrimitiveType;
};
struct sCarBonusShield : sCarBonus
{
    float MaxPower = 0, MinPower = 0, ShieldRadius = 0;
};
struct sCarBonusFreeze : sCarBonus
{
    float Speed = 0, MaxAngle = 0, RayRadius = 0;
    double EffectTime = 0, ImpactTime = 0;
    lcStringFixed<126> ImpactMesh;
    bool ImpactAnimate = false, ImpactMayHaveTransparency = false;
    lcStringFixed<126> FreezedMesh;
    bool FreezedAnimate = false, FreezedMayHaveTransparency = false;
};
struct sCarBonusTimewarp : sCarBonus
{
    // The music and graphic speeds start at 1.0 but Speed starts at 0, so a record that was never
    // filled is not neutral in all three.
    double Speed = 0, MusicSpeed = 1.0, GraphicSpeed = 1.0;
};
struct sCarBonusMortar : sCarBonus
{
    float MaxPower = 0, MinPower = 0;
    lcStringFixed<126> ExplosionMesh;
    bool ExplosionAnimate = false, ExplosionMayHaveTransparency = false;
    float ExplosionRadius = 0;
    double ExplosionTime = 0;
    bool TargetTransparency = false, TargetAnimate = false;
    lcStringFixed<126> TargetMesh;
};
struct sCarBonusFlash : sCarBonus
{
    double EffectTime = 0;
};

// One record per bonus type, in type order.
struct sCarBonusData
{
    // The records differ in size, so a type number can't step through them like an array; a user
    // has to pick the member by type. ROCKET, 0, belongs to the first member and FLASH, 11, to the
    // twelfth.
    sCarBonusRocket m_sCarBonusRocket;
    sCarBonusOil m_sCarBonusOil;
    sCarBonusBoost m_sCarBonusBoost;
    // Uses the common record directly, as a refill adds no values of its own.
    sCarBonus m_sCarBonusRefill;
    sCarBonusEMP m_sCarBonusEMP;
    sCarBonusTrap m_sCarBonusTrap;
    sCarBonusObstacle m_sCarBonusObstacle;
    sCarBonusShield m_sCarBonusShield;
    sCarBonusFreeze m_sCarBonusFreeze;
    sCarBonusTimewarp m_sCarBonusTimewarp;
    sCarBonusMortar m_sCarBonusMortar;
    sCarBonusFlash m_sCarBonusFlash;
};

// The world of the current level: universe part from the universe file (U), level part copied
// from the level definition by the game library (L).
struct sWorldSettings
{
    // U and L fields are interleaved and come from different sources, so neither writer may clear
    // or overwrite the whole record without losing the other's part.
    P3d WorldUp, WorldDown, Gravity;                                  // U
    float ERP = 0, CFM = 0;                                           // U
    int32_t SpaceCollisionType = 0;                                   // U
    int32_t MinSpaceLevel = 0, MaxSpaceLevel = 0, TreeSpaceDepth = 0; // U
    P3d TreeRootDownPoint, TreeRootUpPoint;                           // U
    lcStringFixed<126> Mesh;                                          // U
    lcStringFixed<126> m_sMusic;                                      // L
    lcStringFixed<126> Collision;                                     // U
    bool MayHaveTransparency = false;                                 // U
    // Starts true, while the two flags after it start false, so a record without its level part
    // has the car lights switched off.
    bool m_bNoCarLights = true;                                       // L
    bool m_bNoShadow = false;                                         // L
    bool m_bNoFxRay = false;                                          // L
    float m_fRoadWidth = 0;                                           // L
    lcStringFixed<126> m_asReserved[2];
    int32_t m_iLightmapSize = 0;                   // L
    float m_fLightmapDensity = 0;                  // L
    P3d m_vStartPosition0, m_vStartAngle0;         // L
    // One entry for each of the player slots 0 to 7, the same length as the arrays in sLevelInfo
    // that they are copied from.
    P3d m_avStartPositions[8], m_avStartAngles[8]; // L
    P3d m_vDefaultAcc, m_vDefaultTorque;           // L
    P3d SkyboxPosition;                            // U
    float SkyboxScale = 0;                         // U
    lcStringFixed<126> SkyboxFaces[6];             // U: Back, Front, Up, Down, Left, Right
    lgCameraSettings m_sCameraSettings;            // L
    uint32_t m_auDefaultNodeWords[12] = {};        // the road-graph node reader's
    float m_fDefaultWayMotivation = 0;
    float m_fAISpeedMin = 0;            // L
    // FLT_MAX leaves the speed without a practical upper limit until the level part is copied in.
    // The same fields of sLevelInfo start at 0 instead, so copying a level that was never read
    // would replace that open limit by 0.
    float m_fAISpeedMax = FLT_MAX;      // L
    float m_fAISpeedExpected = FLT_MAX; // L
};

// The universe files under "Bin/Universes/", by universe index.
extern const char* const k_apUNIVERSE_FILES[k_UNIVERSE_COUNT];
