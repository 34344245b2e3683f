/*
 * Describes what can be put into a level, one record for each kind: scenery, physical bodies,
 * breakables, launchers, water, track parts, zones, pickups, lights and cameras. A reader starts
 * from a default record and overwrites what the descriptor gives, so the initialisers decide what
 * an absent key means. Several defaults lie deliberately outside the normal range, such as the
 * largest float for an open limit or a number past the last valid index, and users must test for
 * them before calculating or indexing. Where a layout is checked, adding, removing or moving a
 * field also means updating its expected sizes and offsets.
 */
#pragma once
#include <cstddef>
#include <cstdint>

#include "globals.h"  // E_PRIMITIVES, E_COLLISION_TYPES, lcStringFixed, P3d, held by value
#include "lcarray.h"  // lcArray, held by value in sLauncherDatas
#include "lglightmanager.h" // sLightSettings, held by value
#include "lgmatrix.h"       // lgMatrix, held by value

// Records filled by the descriptor readers of cIniLoader (ciniloaderdescriptors.h). They are
// plain fixed-size records copied as bytes into creation orders (screationorders.h), so each
// layout is fixed by the static_asserts below. Only sLauncherDatas owns heap memory.

constexpr float k_LARGEST_FLOAT = 3.4028235e38f;

// The placement of a world object: its transform, the descriptor or mesh named by the level
// section and whether the section placed it.
struct sComDatas
{
    sComDatas() = default;
    // Construction keeps the changed flag of the source matrix, as a copy of the raw bytes does.
    // Assignment alone raises it, so the way a placement is copied matters to code that watches
    // the flag.
    sComDatas(const sComDatas& rOther) = default;
    sComDatas& operator=(const sComDatas& rOther); // marks the matrix changed

    lgMatrix mPosition;
    lcStringFixed<126> m_sFileName;
    bool bPositionGiven = false;
};
static_assert(sizeof(lgMatrix) == 68, "matrix layout in orders");
// The matrix fills bytes 0 to 67 and the name 128 bytes, which puts the flag at 196. Three padding
// bytes bring the size to 200.
static_assert(sizeof(sComDatas) == 200 && offsetof(sComDatas, m_sFileName) == 68 &&
              offsetof(sComDatas, bPositionGiven) == 196);

struct sAnimationDatas
{
    lcStringFixed<126> m_sFileName;
    P3d m_vBoxCenter;
    P3d m_vBoxLengths;
};
static_assert(sizeof(sAnimationDatas) == 152);

struct sParticleDatas
{
    lcStringFixed<126> m_sFileName;
    P3d m_vPosition;
    P3d m_vDirection;
    // The largest float means no practical distance limit.
    float m_fVisibleDist = k_LARGEST_FLOAT;
};
static_assert(sizeof(sParticleDatas) == 156);

struct sBillboardDatas
{
    float m_afLengths[2] = {10.0f, 10.0f};
    // Longer than the names in the other records: this string takes 256 bytes instead of 128. With
    // 8 bytes of lengths before it, the flag after it and 3 bytes of padding, the record comes to
    // 268.
    lcStringFixed<254> m_sFileName;
    bool m_bHasTransparency = true;
};
static_assert(sizeof(sBillboardDatas) == 268);

struct sLensFlareDatas
{
    lcStringFixed<126> m_sFileName;
    float m_afLengths[2] = {1.0f, 1.0f};
    uint32_t m_uColor = 0;
    float m_fConeAngle = 60.0f;
    lgMatrix m_mPlacement;
};
static_assert(sizeof(sLensFlareDatas) == 212);

// Planar reflector settings: normal, box corners and blend colour (four 8-bit channels).
struct sReflectorDatas
{
    P3d m_vNormal;
    // The default box runs from the lowest to the highest float on each axis, so it encloses
    // everything until a descriptor narrows it.
    P3d m_vBoxDown{-k_LARGEST_FLOAT, -k_LARGEST_FLOAT, -k_LARGEST_FLOAT};
    P3d m_vBoxUp{k_LARGEST_FLOAT, k_LARGEST_FLOAT, k_LARGEST_FLOAT};
    // Each channel is 0x80, 128 of 255, or about half strength.
    uint32_t m_uBlendColor = 0x80808080u;
};
static_assert(sizeof(sReflectorDatas) == 40);

// The display extras any descriptor may carry; each part becomes an attachment order.
struct sAnimParticleDatas
{
    sAnimationDatas m_sAnimation;
    sParticleDatas m_sParticles;
    sBillboardDatas m_sBillboard;
    sLensFlareDatas m_sLensFlare;
    sReflectorDatas m_sReflector;
};

// Fog of a level (seven 4-byte fields); the default is the record a challenge resets to.
struct sFogDatas
{
    float m_fDensity = 1.0f;
    float m_fZDensity = 1.0f;
    float m_fZStart = 0.0f;
    int32_t m_iMinLocalViews = 1;
    float m_fMinFarClip = 0.0f;
    int32_t m_iType = 0;
    // The top byte is 255 and the other three are 0.
    uint32_t m_uColor = 0xff000000u;
};
static_assert(sizeof(sFogDatas) == 28);

struct sColPrimDatas
{
    E_PRIMITIVES eType;
    P3d m_vRelPosition;
    P3d m_vLengths;
    float m_fRadius = 0.0f;
};
// One 4-byte type, two 12-byte vectors and a radius make 32, so the check also depends on
// E_PRIMITIVES staying 4 bytes wide.
static_assert(sizeof(sColPrimDatas) == 32);

// A decor object or pure collider.
struct sDefaultObjectDatas
{
    P3d m_vSoundPosition;
    uint32_t uShadowStyle = 0;
    lcStringFixed<126> szMeshFile;
    lcStringFixed<126> szCollisionMeshFile;
    lcStringFixed<126> m_sSoundFile;
    E_COLLISION_TYPES eColType = E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID;
    sColPrimDatas m_sColPrimDatas;
    float m_fRoughness = 1.0f;
    float m_fVisibleDist = k_LARGEST_FLOAT;
    bool m_bAnimate = false;
    bool m_bMayHaveTransparency = false;
    bool bReceiveFX = true;
    bool m_bDontCastShadowOnLightMap = false;
    bool m_bDontCollideGroundBody = false;
    bool m_bAllowDynamicLighting = false;
    bool m_bSeventhFlag = true; // false for a pure collider
};
// A vector and the shadow style take 16 bytes and three names 384, which puts eColType at 400. The
// seven flags fill 444 to 450, leaving one padding byte. An eighth flag at the end would fit there
// and pass all three checks, so they don't reveal every change.
static_assert(sizeof(sDefaultObjectDatas) == 452 &&
              offsetof(sDefaultObjectDatas, eColType) == 400 &&
              offsetof(sDefaultObjectDatas, m_bAnimate) == 444);

struct sPhysicObjectDatas
{
    E_PRIMITIVES m_ePrimitiveType;
    float m_fPrimitiveScale = 1.0f;
    uint32_t m_uShadowStyle = 0;
    // Lies past the player slots 0 to 7, so it can't be mistaken for one of them and must not be
    // used as a slot index.
    uint32_t uOwner = 9;
    P3d m_vGravityCenter;
    float m_fMass = 10.0f;
    float m_fBounce = 0.0f;
    // The lowest float, not 0 as for m_fBounce, so that a value never set can be told from a
    // bounce of 0.
    float m_fVerticalBounce = -k_LARGEST_FLOAT;
    float m_fFriction = 1.0f;
    float m_fAirFriction = 0.0f;
    uint32_t m_uShadowMode = 1;
    lcStringFixed<126> m_sFileName;
    bool m_bReplayObject = false;
    bool m_bEnablePhysicAtStart = false;
};

struct sPhysicObjectOwnersDatas
{
    sPhysicObjectDatas m_sPhysic;
    // With 3 players the entry is m_auOwners[2]. The player count must be 1 to 8, since 0 would
    // give an index before the array.
    uint32_t m_auOwners[8] = {9, 9, 9, 9, 9, 9, 9, 9}; // element n-1 for n players
    lcStringFixed<126> m_asFileNames[8];
};

struct sJointPrimitiveDatas
{
    E_COLLISION_TYPES m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID;
    E_PRIMITIVES m_ePrimitiveType;
    float m_fPrimitiveScale = 1.0f;
    lcStringFixed<126> m_sFileName;
    P3d m_vGravityCenter;
    float m_fMass = 10.0f;
    float m_fBodyScale = 1.0f;
    float m_fBounce = 0.0f;
    float m_fVerticalBounce = -k_LARGEST_FLOAT;
    float m_fFriction = 1.0f;
    float m_fAirFriction = 0.0f;
    // The joint arrays run in parallel: index 0 of type, anchor, axis and stops describes the
    // first joint and index 1 the second. Both start as no joint.
    int32_t m_aiJointTypes[2] = {6, 6}; // E_JOINT_TYPES, 6 no joint
    P3d m_avJointAnchors[2];
    P3d m_avJointAxes[2];
    // Together with the high stops this leaves a joint free to move without limit until the
    // descriptor sets a range.
    float m_afJointLowStops[2] = {-k_LARGEST_FLOAT, -k_LARGEST_FLOAT};
    float m_afJointHighStops[2] = {k_LARGEST_FLOAT, k_LARGEST_FLOAT};
    int32_t m_iJointSoundEvent = 0; // E_JOINT_SOUND_EVENTS
    // Takes up bytes 252 to 255 and so keeps the four flags at 256. Removing it would shrink the
    // record from 260 to 256 bytes.
    uint32_t m_uUnused = 0;
    bool m_bReceiveFX = false;
    bool m_bDontCollideGround = false;
    bool m_bReceiveForce = false;
    bool m_bEnablePhysicAtStart = false;
};
static_assert(sizeof(sJointPrimitiveDatas) == 260 &&
              offsetof(sJointPrimitiveDatas, m_aiJointTypes) == 176 &&
              offsetof(sJointPrimitiveDatas, m_iJointSoundEvent) == 248);

// Sizes three parallel arrays in sBreakableDatas. Each further primitive adds 4 + 68 + 12 = 84
// bytes, so 3 would move m_uNumberOfPieces from 516 to 600 and stop the build at the layout check.
constexpr uint32_t k_BOBJECT_MAX_COL_PRIMITIVES = 2;

// Holds two sets of physical values: the plain ones for the whole object and those with Pieces in
// their names for its fragments.
struct sBreakableDatas
{
    lcStringFixed<126> m_sFileName;
    bool m_bReplayObject = false;
    lcStringFixed<126> m_sSoundFile;
    P3d m_vSoundPosition;
    uint32_t m_uOwner = 0;
    bool m_bIntactStatic = false;
    bool m_bEnablePhysicAtStart = false;
    float m_fMass = 0.0f;
    P3d m_vGravityCenter;
    float m_fBounce = 0.0f;
    float m_fVerticalBounce = -k_LARGEST_FLOAT;
    float m_fFriction = 0.0f;
    float m_fAirFriction = 0.0f;
    uint32_t uBreakerPrimitive = 0;
    E_PRIMITIVES m_aePrimitiveTypes[k_BOBJECT_MAX_COL_PRIMITIVES];
    lgMatrix m_amPrimitivePlacements[k_BOBJECT_MAX_COL_PRIMITIVES];
    P3d m_avPrimitiveLengths[k_BOBJECT_MAX_COL_PRIMITIVES];
    float m_fPiecesMass = 0.0f;
    float m_fPiecesBounce = 0.0f;
    float m_fPiecesVerticalBounce = -k_LARGEST_FLOAT;
    float m_fPiecesFriction = 0.0f;
    float m_fPiecesAirFriction = 0.0f;
    float m_fPiecesSoftERP = 0.0f;
    float m_fPiecesSoftCFM = 0.0f;
    bool m_bPiecesGround = false;
    uint32_t m_uNumberOfPieces = 0;
    E_PRIMITIVES m_ePiecesPrimitiveType;
    // These 8 bytes are part of the fixed layout, carrying the record from 524 to 532.
    uint32_t m_auUnused[2] = {0, 0};
};
// The flag after the first name sits at 128, yet the next name starts at 130, because the strings
// are aligned to 2 bytes.
static_assert(sizeof(sBreakableDatas) == 532 && offsetof(sBreakableDatas, m_sSoundFile) == 130 &&
              offsetof(sBreakableDatas, uBreakerPrimitive) == 312 &&
              offsetof(sBreakableDatas, m_amPrimitivePlacements) == 324 &&
              offsetof(sBreakableDatas, m_uNumberOfPieces) == 516);

struct sLaunchableDatas
{
    lcStringFixed<126> m_sFileName;
    P3d m_vAngle;
};

struct sLauncherDatas
{
    float m_fLaunchPower = 0.0f;
    float m_fLaunchedSpeedFactor = 0.0f;
    double m_dInterval = 0.0;
    uint32_t m_uMaxLaunched = 0;
    uint32_t m_uNumLaunchables = 0;
    float m_fLaunchingRange = 0.0f;
    // A raw byte copy of this record would leave two records pointing at one allocation, so it
    // must not be handled like the plain records.
    lcArray<sLaunchableDatas> m_aLaunchables; // grown by the reader, memory manager
};

struct sWaterDatas
{
    P3d m_vSoundPosition;
    lcStringFixed<126> m_sFileName;
    lcStringFixed<126> m_sCollisionMeshFile;
    lcStringFixed<126> m_sSoundFile;
    E_COLLISION_TYPES m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID;
    float m_fRoughness = 1.0f;
    // Both soft values start at the lowest float, which lets a user tell them from a given 0. They
    // must not reach the physics unchecked.
    float m_fSoftCFM = -k_LARGEST_FLOAT;
    float m_fSoftERP = -k_LARGEST_FLOAT;
    bool m_bFreeze = false;
    bool m_bAnimate = false;
    bool m_bMayHaveTransparency = false;
    // The four flags end exactly at byte 416 without padding, so a fifth would grow the record to
    // 420.
    bool m_bFourthFlag = true;
};
static_assert(sizeof(sWaterDatas) == 416 && offsetof(sWaterDatas, m_eCollisionType) == 396);

struct sRisingWaterDatas
{
    // Embedded whole, so a rising water carries all the ordinary water settings and adds only its
    // movement.
    sWaterDatas m_sWater;
    float m_fStartSpeed = 0.0f;
    float m_fMaxSpeed = 0.0f;
    float m_fAcceleration = 0.0f;
    float m_fRange = 1.0f;
};

struct sTrackPartDatas
{
    uint32_t m_uShadowStyle = 0;
    lcStringFixed<126> m_sFileName;
    lcStringFixed<126> m_sCollisionMeshFile;
    float m_fRoughness = 1.0f;
    bool m_bMayHaveTransparency = false;
    bool m_bDontCastShadowOnLightMap = false;
    bool m_bAllowDynamicLighting = false;
    bool m_bCollisionMeshReceiveFX = false;
    bool m_bInvert = false;
};

// The flags stand between wider fields, so padding follows them; reordering the members would
// change the layout.
struct sLoopingDatas
{
    P3d m_vSpecialBoxDown;
    P3d m_vSpecialBoxUp;
    bool m_bMayHaveTransparency = false;
    uint32_t m_uShadowStyle = 0;
    bool m_bDontCastShadowOnLightMap = false;
    bool m_bCollisionMeshReceiveFX = false;
    lcStringFixed<126> m_sFileName;
    lcStringFixed<126> m_sCollisionMeshFile;
    float m_fLoopForceFactor = 0.0f;
    float m_fRoughness = 1.0f;
    bool m_bPlaySound = true;
    bool m_bInvert = false;
};

struct sCheckpointDatas
{
    P3d m_vValidationBoxDown;
    P3d m_vValidationBoxUp;
    uint32_t m_uShadowStyle = 0;
    P3d m_vSoundPosition;
    lcStringFixed<126> m_sSoundFile;
    lcStringFixed<126> m_sFileName;
    lcStringFixed<126> m_sCollisionMeshFile;
    float m_fRoughness = 1.0f;
    bool m_bMayHaveTransparency = false;
    bool m_bDontCastShadowOnLightMap = false;
    bool m_bCollisionMeshReceiveFX = false;
    bool m_bInvert = false;
    bool m_bHidden = false;
};

struct sGoalDatas
{
    P3d m_vValidationBoxDown;
    P3d m_vValidationBoxUp;
    P3d m_vSoundPosition;
    uint32_t m_uShadowStyle = 0;
    uint32_t m_uOwner = 9;
    // The last valid index is 8, while m_uOwner starts at 9, so the owner must be checked before
    // it is used to pick a name here.
    lcStringFixed<126> m_asFileNames[9]; // Filename0 to Filename8
    lcStringFixed<126> m_sSoundFile;
    bool m_bAnimate = false;
    bool m_bMayHaveTransparency = false;
};

// Has the same box, sound and nine names as a goal, but a scoring mode in place of an owner.
struct sScoreZoneDatas
{
    P3d m_vValidationBoxDown;
    P3d m_vValidationBoxUp;
    P3d m_vSoundPosition;
    uint32_t m_uShadowStyle = 0;
    lcStringFixed<126> m_asFileNames[9];
    lcStringFixed<126> m_sSoundFile;
    int32_t m_iScoreComputingMode = 0;
    bool m_bAnimate = false;
    bool m_bMayHaveTransparency = false;
};

// Real battles are numbered 0 to 3. The same value is the default of sDefiDatas::m_iDefi, where it
// means that none was chosen.
constexpr int32_t k_DEFI_MAX = 4; // E_DEFI_MAX: past the last battle

struct sDefiDatas
{
    P3d m_vValidationCenter;
    float m_fValidationRadius = 0.0f;
    P3d m_vSoundPosition;
    bool m_bAnimate = false;
    bool m_bMayHaveTransparency = false;
    lcStringFixed<126> m_sFileName;
    lcStringFixed<126> m_sSoundFile;
    int32_t m_iDefi = k_DEFI_MAX;
};
// Three fields of 12, 4 and 12 bytes and two flags put the first name at 30. The names end at 286,
// and 2 bytes of padding align m_iDefi at 288.
static_assert(sizeof(sDefiDatas) == 292 && offsetof(sDefiDatas, m_sFileName) == 30 &&
              offsetof(sDefiDatas, m_iDefi) == 288);

// Not a value of E_CARBONUS_TYPE, which ends with 12 for NONE, so it has to be replaced by a drawn
// type before it is used as one.
constexpr int32_t k_PICKUP_RANDOM_TYPE = 13; // the loader draws the type by the probabilities

struct sPickUpBonusDatas
{
    P3d m_vValidationCenter;
    float m_fValidationRadius = 0.0f;
    P3d m_vSoundPosition;
    uint32_t m_uShadowStyle = 0;
    int32_t m_iBonusType = k_PICKUP_RANDOM_TYPE;
    int32_t m_iAmount = 0;
    double m_dReloadTime = 0.0;
    lcStringFixed<126> m_sFileName;
    lcStringFixed<126> m_sSoundFile;
    // Indexed by bonus type: entry 4 belongs to EMP. All start at 0, so a random pickup needs the
    // descriptor to supply them.
    int32_t m_aiProbabilities[12] = {}; // Rocket ... Flash
    bool m_bAnimate = false;
    bool m_bMayHaveTransparency = false;
};

struct sLightDatas
{
    sLightSettings sLi;
};

struct sForceEmitterDatas
{
    P3d m_vSpecialBoxDown;
    P3d m_vSpecialBoxUp;
    uint32_t m_uShadowStyle = 0;
    lcStringFixed<126> m_sFileName;
    lcStringFixed<126> m_sCollisionMeshFile;
    P3d m_vForceDirection;
    float m_fForcePower = 100.0f;
    E_COLLISION_TYPES m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID;
    float m_fRoughness = 1.0f;
    P3d m_vSoundPosition;
    lcStringFixed<126> m_sSoundFile;
    bool m_bMayHaveTransparency = false;
    bool m_bAnimate = false;
    bool m_bReceiveFX = false;
};
static_assert(sizeof(sForceEmitterDatas) == 452 &&
              offsetof(sForceEmitterDatas, m_vForceDirection) == 284 &&
              offsetof(sForceEmitterDatas, m_sSoundFile) == 320);

struct sAimerDatas
{
    float m_fRadius = 0.0f;
    // The largest float on each axis is no usable point, so a user can recognise an aim point that
    // was never given.
    P3d m_vAimPoint{k_LARGEST_FLOAT, k_LARGEST_FLOAT, k_LARGEST_FLOAT};
    float m_fStrength = 0.5f;
    float m_fDistanceMin = 20.0f;
    float m_fMaxAimingDistance = 80.0f;
};

struct sPovCameraDatas
{
    // Held as a float although it is an index, so it needs converting before it can select an
    // array element.
    float m_fPOVIndex = 0.0f;
    float m_fAimDist = 1.0f;
    float m_fUpRange = 0.0f;
    float m_fAngleRange = 0.0f;
    float m_fSpeed = 0.0f;
};
static_assert(sizeof(sPovCameraDatas) == 20);

// A reduced sColPrimDatas without relative position and radius, so the two can't stand in for each
// other.
struct sZonePrimDatas
{
    E_PRIMITIVES m_ePrimitiveType;
    P3d m_vLengths;
};
