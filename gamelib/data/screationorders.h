/*
 * Defines the fixed byte layouts of the orders that carry a level's objects, their attachments,
 * loading progress and mesh preloads. NewCreationOrder takes a type's k_TYPE and size and returns
 * a blank order; the caller then runs that type's Init, which fills header and payload, and passes
 * the order on. The structs share the 8-byte sOrder header and are packed without gaps, so the
 * sequence and width of the members is the format itself. Static assertions pin the total size of
 * every struct, and key offsets in many, so a changed layout stops the build instead of silently
 * altering replays or network traffic.
 */
#pragma once
#include <cstddef>
#include <cstdint>

#include "sorder.h" // sOrder, the base of every order below

// Declarations are enough here because the Init signatures take these types by reference or
// pointer and the orders hold their contents as byte arrays. The compiler therefore cannot compare
// an array such as m_aFog[28] with the record it mirrors: when a record changes size, its array
// and the asserted totals have to be changed by hand.
class lgMatrix;
struct lgCameraSettings;
struct P3d;
struct sAnimationDatas;
struct sParticleDatas;
struct sBillboardDatas;
struct sLensFlareDatas;
struct sReflectorDatas;
struct sFogDatas;
struct sComDatas;
struct sDefaultObjectDatas;
struct sPhysicObjectDatas;
struct sJointPrimitiveDatas;
struct sBreakableDatas;
struct sWaterDatas;
struct sTrackPartDatas;
struct sLoopingDatas;
struct sPickUpBonusDatas;
struct sDefiDatas;
struct sLightSettings;
struct sForceEmitterDatas;
struct sAimerDatas;
struct sPovCameraDatas;
struct sZonePrimDatas;
template <uint32_t N> class lcStringFixed;

// Orders of the level loader: one per level object, sent through the server simulation to
// every workstation, recorded in replays and carried over the network, so the byte layout is
// the wire layout. Creation orders are world orders (resident id 0 in the header) with the new
// resident's id at offset 8; attachment orders (40-44) name their resident in the header.
// Embedded records are stored as bytes in their own layout: a matrix is 16 floats, the changed
// byte and 3 zero bytes (68); a placement is that matrix, the file name and the position-given
// byte, 3 zero bytes (200); a file name is the fixed string's length word and text (128).
// Every byte not written is 0. Each Init expects a zero-filled order (NewOrder gives one) and
// sets the header (mark SERVER, loop not stamped) and the payload.
#pragma pack(push, 1)
// The orders derive from the header as every order does; their offsets are still fixed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

struct sOrderCameraCreate : sOrder // 2, "scriptedcamera"
{
    // NewCreationOrder reads this constant by name, so every order type used with it needs a
    // k_TYPE. The number travels with the order and is stored in replays, so renumbering a type
    // makes existing recordings unreadable.
    static constexpr uint32_t k_TYPE = 2;
    void Init(uint32_t uID, const lcStringFixed<126>& rDescriptor, int32_t iScriptType,
              const lgMatrix& rPlacement, const sAimerDatas& rAimer, const P3d& rBoxDown,
              const P3d& rBoxUp, const lgCameraSettings& rCamera);
    // First payload field, directly after the 8-byte header. The header of a creation order holds
    // resident id 0, so this is where the new resident's id is found.
    uint32_t m_uID;
    uint8_t m_aDescriptor[128];
    // Init has no parameter of its own for this field, but its four bytes are part of the layout:
    // they put m_iScriptType at 144 and the matrix at 148.
    uint32_t m_uOne;
    int32_t m_iScriptType;
    // 68 bytes are the matrix record alone (64 bytes of floats, the changed byte, 3 zero bytes),
    // not the 200-byte placement with a file name that m_aComDatas holds in other orders.
    uint8_t m_aPlacement[68];
    float m_fRadius;
    uint8_t m_aAimPoint[12];
    float m_fStrength;
    uint8_t m_aDetectionBoxDown[12];
    uint8_t m_aDetectionBoxUp[12];
    float m_fDistanceMin;
    uint8_t m_aCameraSettings[32];
    float m_fMaxAimingDistance;
};
// The offsets are sums of the packed widths: 8 header + 4 id + 128 descriptor = 140 for m_uOne,
// then 4 + 4 gives 148 for the matrix. The checked points are spread through the struct, so two
// members swapped between them can be caught even when the total stays 300. offsetof needs the
// silenced warning because a struct with data in both base and derived class is not
// standard-layout.
static_assert(sizeof(sOrderCameraCreate) == 300 && offsetof(sOrderCameraCreate, m_uOne) == 140 &&
              offsetof(sOrderCameraCreate, m_aPlacement) == 148 &&
              offsetof(sOrderCameraCreate, m_aDetectionBoxDown) == 236 &&
              offsetof(sOrderCameraCreate, m_aCameraSettings) == 264);

struct sOrderPOVCameraCreate : sOrder // 4, "povcamera"
{
    static constexpr uint32_t k_TYPE = 4;
    void Init(uint32_t uID, const sComDatas& rComDatas, const sPovCameraDatas& rDatas);
    uint32_t m_uID;
    // Where an order carries this 200-byte block it follows the id directly, so the fields
    // specific to the type begin at 8 + 4 + 200 = 212.
    uint8_t m_aComDatas[200];
    float m_fPOVIndex;
    float m_fAimDist;
    float m_fUpRange;
    float m_fAngleRange;
    float m_fSpeed;
};
static_assert(sizeof(sOrderPOVCameraCreate) == 232 &&
              offsetof(sOrderPOVCameraCreate, m_fPOVIndex) == 212);

struct sOrderLightCreate : sOrder // 10, "light"
{
    static constexpr uint32_t k_TYPE = 10;
    // Position from row 3 of the placement, direction from row 2 (the at direction).
    void Init(uint32_t uID, const lgMatrix& rPlacement, const sLightSettings& rLight,
              const lcStringFixed<126>& rDescriptor);
    uint32_t m_uID;
    // Three floats each for position and direction replace the whole matrix, so a rotation of the
    // light about its own direction is not carried by the order.
    uint8_t m_aPosition[12];
    uint8_t m_aDirection[12];
    uint8_t m_aLight[300];
    uint8_t m_aDescriptor[128];
};
static_assert(sizeof(sOrderLightCreate) == 464 && offsetof(sOrderLightCreate, m_aLight) == 36 &&
              offsetof(sOrderLightCreate, m_aDescriptor) == 336);

struct sOrderDefaultObjectCreate : sOrder // 12, empty ObjectType, "purecollider", ".ldo"
{
    static constexpr uint32_t k_TYPE = 12;
    void Init(uint32_t uID, const sComDatas& rComDatas, const sDefaultObjectDatas& rDatas);
    uint32_t m_uID;
    uint8_t m_aComDatas[200];
    // The record is embedded as one block, so its inner layout is part of the wire format too:
    // reordering fields inside sDefaultObjectDatas changes the order's meaning while the size
    // check still passes.
    uint8_t m_aDatas[452];
};
static_assert(sizeof(sOrderDefaultObjectCreate) == 664 &&
              offsetof(sOrderDefaultObjectCreate, m_aDatas) == 212);

struct sOrderPrimitiveCreate : sOrder // 15, "primitive"
{
    static constexpr uint32_t k_TYPE = 15;
    void Init(uint32_t uID, const lcStringFixed<126>& rDescriptor, const lgMatrix& rPlacement,
              const sPhysicObjectDatas& rDatas);
    uint32_t m_uID;
    uint8_t m_aDescriptor[128];
    uint8_t m_aFileName[128];
    uint8_t m_aPlacement[68];
    // A single byte here, unlike the four-byte m_uOne of the camera order. It moves the following
    // members to odd offsets: 336 + 1 = 337 for m_iShadowStyle. Widening it to an int would shift
    // everything behind it by 3.
    uint8_t m_uOne;
    int32_t m_iShadowStyle;
    int32_t m_iPrimitiveType;
    float m_fPrimitiveScale;
    int32_t m_iZero;
    uint8_t m_aGravityCenter[12];
    float m_fMass;
    float m_fBounce;
    float m_fVerticalBounce;
    float m_fFriction;
    float m_fAirFriction;
    int32_t m_iOwner;
    // Two single bytes at 389 and 390 stand between four-byte fields, so m_iShadowMode lands on
    // 391. Packing is what keeps them adjacent; with normal alignment the compiler would insert
    // padding before the next int.
    uint8_t m_uReplayObject;
    uint8_t m_uEnablePhysicAtStart;
    int32_t m_iShadowMode;
    int32_t m_iZero2;
};
static_assert(sizeof(sOrderPrimitiveCreate) == 399 &&
              offsetof(sOrderPrimitiveCreate, m_aPlacement) == 268 &&
              offsetof(sOrderPrimitiveCreate, m_iShadowStyle) == 337 &&
              offsetof(sOrderPrimitiveCreate, m_aGravityCenter) == 353 &&
              offsetof(sOrderPrimitiveCreate, m_iOwner) == 385 &&
              offsetof(sOrderPrimitiveCreate, m_iShadowMode) == 391);

struct sOrderJointPrimitiveCreate : sOrder // 16, "jointprimitive"
{
    static constexpr uint32_t k_TYPE = 16;
    void Init(uint32_t uID, const sComDatas& rComDatas, const sJointPrimitiveDatas& rDatas);
    uint32_t m_uID;
    uint8_t m_aComDatas[200];
    // The block is not split into members, so the size check is the one guard on this layout: 212
    // + 260 = 472.
    uint8_t m_aDatas[260];
};
static_assert(sizeof(sOrderJointPrimitiveCreate) == 472);

struct sOrderBreakableCreate : sOrder // 17, "breakable"
{
    static constexpr uint32_t k_TYPE = 17;
    void Init(uint32_t uID, const sComDatas& rComDatas, const sBreakableDatas& rDatas);
    uint32_t m_uID;
    uint8_t m_aComDatas[200];
    uint8_t m_aDatas[532];
};
static_assert(sizeof(sOrderBreakableCreate) == 744);

struct sOrderTrackPartCreate : sOrder // 18, "trackpart"
{
    static constexpr uint32_t k_TYPE = 18;
    void Init(uint32_t uID, const lcStringFixed<126>& rDescriptor, const lgMatrix& rPlacement,
              const sTrackPartDatas& rDatas);
    uint32_t m_uID;
    uint8_t m_aDescriptor[128];
    uint8_t m_aFileName[128];
    uint8_t m_aCollisionMesh[128];
    uint8_t m_aPlacement[68];
    // From here single bytes and four-byte values alternate: flag at 464, shadow style at 465, two
    // flags at 469 and 470, roughness at 471, two flags at 475 and 476, which ends the order at
    // 477.
    uint8_t m_uMayHaveTransparency;
    int32_t m_iShadowStyle;
    uint8_t m_uCollisionMeshReceiveFX;
    uint8_t m_uDontCastShadowOnLightMap;
    float m_fRoughness;
    uint8_t m_uInvert;
    uint8_t m_uAllowDynamicLighting;
};
static_assert(sizeof(sOrderTrackPartCreate) == 477 &&
              offsetof(sOrderTrackPartCreate, m_aPlacement) == 396 &&
              offsetof(sOrderTrackPartCreate, m_iShadowStyle) == 465 &&
              offsetof(sOrderTrackPartCreate, m_fRoughness) == 471);

// Starts like the track part order up to the end of the matrix at 464 and then differs: two box
// corners come next and the five one-byte flags are gathered at the end. Code that reads one of
// the two cannot be reused for the other past that offset.
struct sOrderLoopingCreate : sOrder // 21, "looping"
{
    static constexpr uint32_t k_TYPE = 21;
    // Reports a negative loop force factor ("Loop force factor should be positive").
    void Init(uint32_t uID, const lcStringFixed<126>& rDescriptor, const lgMatrix& rPlacement,
              const sLoopingDatas& rDatas);
    uint32_t m_uID;
    uint8_t m_aDescriptor[128];
    uint8_t m_aFileName[128];
    uint8_t m_aCollisionMesh[128];
    uint8_t m_aPlacement[68];
    uint8_t m_aSpecialBoxDown[12];
    uint8_t m_aSpecialBoxUp[12];
    int32_t m_iShadowStyle;
    float m_fRoughness;
    float m_fLoopForceFactor;
    // Five flags of one byte each fill 500 to 504, giving the total of 505. Their sequence is not
    // that of the track part order, and swapping two of them would pass the assertions, since
    // offsets are checked only for the first.
    uint8_t m_uMayHaveTransparency;
    uint8_t m_uCollisionMeshReceiveFX;
    uint8_t m_uDontCastShadowOnLightMap;
    uint8_t m_uPlaySound;
    uint8_t m_uInvert;
};
static_assert(sizeof(sOrderLoopingCreate) == 505 &&
              offsetof(sOrderLoopingCreate, m_aSpecialBoxDown) == 464 &&
              offsetof(sOrderLoopingCreate, m_iShadowStyle) == 488 &&
              offsetof(sOrderLoopingCreate, m_uMayHaveTransparency) == 500);

struct sOrderForceEmitterCreate : sOrder // 22, "forceemitter"
{
    static constexpr uint32_t k_TYPE = 22;
    void Init(uint32_t uID, const sComDatas& rComDatas, const sForceEmitterDatas& rDatas);
    uint32_t m_uID;
    uint8_t m_aComDatas[200];
    uint8_t m_aDatas[452];
};
static_assert(sizeof(sOrderForceEmitterCreate) == 664);

// The bonus type is settled before Init runs and travels in the order. Workstations and replays
// thus receive the result of a random draw and need not repeat it, which could give each of them a
// different bonus.
struct sOrderPickUpBonusCreate : sOrder // 23, "pickupbonus"
{
    static constexpr uint32_t k_TYPE = 23;
    // iBonusType: the descriptor's, or the one drawn for the random type.
    void Init(uint32_t uID, const lcStringFixed<126>& rDescriptor, const lgMatrix& rPlacement,
              const sPickUpBonusDatas& rDatas, int32_t iBonusType, int32_t iAmount);
    uint32_t m_uID;
    uint8_t m_aDescriptor[128];
    uint8_t m_aFileName[128];
    uint8_t m_aPlacement[68];
    uint8_t m_aValidationCenter[12];
    float m_fValidationRadius;
    uint8_t m_uMayHaveTransparency;
    uint8_t m_uAnimate;
    int32_t m_iShadowStyle;
    uint8_t m_aSound[128];
    uint8_t m_aSoundPosition[12];
    int32_t m_iBonusType;
    int32_t m_iAmount;
    // Lies at 506, which is not a multiple of 8. Read and write it through the member, where the
    // compiler knows the struct is packed; a plain double pointer to it would be misaligned. The
    // same holds for the other members at unaligned offsets.
    double m_dReloadTime;
};
static_assert(sizeof(sOrderPickUpBonusCreate) == 514 &&
              offsetof(sOrderPickUpBonusCreate, m_aValidationCenter) == 336 &&
              offsetof(sOrderPickUpBonusCreate, m_iShadowStyle) == 354 &&
              offsetof(sOrderPickUpBonusCreate, m_aSoundPosition) == 486 &&
              offsetof(sOrderPickUpBonusCreate, m_dReloadTime) == 506);

struct sOrderWaterCreate : sOrder // 32, "water"
{
    static constexpr uint32_t k_TYPE = 32;
    void Init(uint32_t uID, const sComDatas& rComDatas, const sWaterDatas& rDatas);
    uint32_t m_uID;
    uint8_t m_aComDatas[200];
    uint8_t m_aDatas[416];
};
static_assert(sizeof(sOrderWaterCreate) == 628);

// These values belong in m_iZoneKind. Both descriptor names produce order type 34, so that field
// is what tells a repulsor from a detection zone. They are stored in replays and must keep their
// numbers.
constexpr int32_t k_DETECT_ZONE_REPULSOR = 1; // "AIRepulsor"
constexpr int32_t k_DETECT_ZONE_DETECT = 2;   // "AIDetect"

struct sOrderAIDetectCreate : sOrder // 34, "AIDetect", "AIRepulsor"
{
    static constexpr uint32_t k_TYPE = 34;
    void Init(uint32_t uID, const sComDatas& rComDatas, const sZonePrimDatas& rZone,
              int32_t iZoneKind);
    uint32_t m_uID;
    uint8_t m_aComDatas[200];
    // The zone is written out as a primitive type and three lengths instead of an embedded record,
    // so sZonePrimDatas can gain fields without changing this order.
    int32_t m_iPrimitiveType;
    uint8_t m_aLengths[12];
    int32_t m_iOne;
    int32_t m_iZoneKind;
};
static_assert(sizeof(sOrderAIDetectCreate) == 236 &&
              offsetof(sOrderAIDetectCreate, m_iZoneKind) == 232);

struct sOrderMinimapCreate : sOrder // 35, "Minimap"
{
    static constexpr uint32_t k_TYPE = 35;
    void Init(uint32_t uID, const sComDatas& rComDatas, const P3d& rLengths,
              const lcStringFixed<126>& rFileName);
    uint32_t m_uID;
    uint8_t m_aComDatas[200];
    uint8_t m_aLengths[12];
    // The minimap's own file name, separate from the one inside m_aComDatas, so the order holds
    // two: 212 + 12 + 128 = 352.
    uint8_t m_aFileName[128];
};
static_assert(sizeof(sOrderMinimapCreate) == 352);

struct sOrderFogCreate : sOrder // 36, "Fog"
{
    static constexpr uint32_t k_TYPE = 36;
    void Init(uint32_t uID, const sComDatas& rComDatas, const sFogDatas& rFog);
    uint32_t m_uID;
    uint8_t m_aComDatas[200];
    // 28 bytes of the fog record's own layout, ending the order at 212 + 28 = 240.
    uint8_t m_aFog[28];
};
static_assert(sizeof(sOrderFogCreate) == 240);

struct sOrderGameAreaCreate : sOrder // 37, "gamearea"
{
    static constexpr uint32_t k_TYPE = 37;
    void Init(uint32_t uID, const sComDatas& rComDatas, const P3d& rLengths);
    uint32_t m_uID;
    uint8_t m_aComDatas[200];
    uint8_t m_aLengths[12];
};
static_assert(sizeof(sOrderGameAreaCreate) == 224);

// Carries the same zone fields as the AIDetect order, at the same offsets 212 and 216, but ends
// after the lengths. That makes it 8 bytes shorter, 228 against 236, as it has no m_iOne or
// m_iZoneKind.
struct sOrderCameraAreaCreate : sOrder // 38, "cameraarea"
{
    static constexpr uint32_t k_TYPE = 38;
    void Init(uint32_t uID, const sComDatas& rComDatas, const sZonePrimDatas& rZone);
    uint32_t m_uID;
    uint8_t m_aComDatas[200];
    int32_t m_iPrimitiveType;
    uint8_t m_aLengths[12];
};
static_assert(sizeof(sOrderCameraAreaCreate) == 228);

// Values for m_iMarkerKind: three descriptor names share order type 39 and are told apart by this
// number alone. The numbering starts at 2 and is recorded with the order, so it must not be
// compacted.
constexpr int32_t k_MARKER_DEFI = 2;
constexpr int32_t k_MARKER_ACHIEVEMENT1 = 3;
constexpr int32_t k_MARKER_ACHIEVEMENT2 = 4;

struct sOrderDefiCreate : sOrder // 39, "defi", "achievement1", "achievement2"
{
    static constexpr uint32_t k_TYPE = 39;
    void Init(uint32_t uID, const sComDatas& rComDatas, const sDefiDatas& rDatas,
              int32_t iMarkerKind);
    uint32_t m_uID;
    uint8_t m_aComDatas[200];
    uint8_t m_aValidationCenter[12];
    float m_fValidationRadius;
    uint8_t m_aSoundPosition[12];
    uint8_t m_uAnimate;
    uint8_t m_uMayHaveTransparency;
    uint8_t m_aFileName[128];
    uint8_t m_aSound[128];
    // Two bytes spelled out because the packed struct gets no automatic padding: the sound name
    // ends at 498, and they bring m_iDefi to 500. They stay 0 when the order was allocated
    // zero-filled.
    uint8_t m_aZero[2];
    int32_t m_iDefi;
    int32_t m_iMarkerKind;
};
static_assert(sizeof(sOrderDefiCreate) == 508 && offsetof(sOrderDefiCreate, m_aFileName) == 242 &&
              offsetof(sOrderDefiCreate, m_aSound) == 370 &&
              offsetof(sOrderDefiCreate, m_iDefi) == 500);

// First of the attachment orders. The resident id passed to Init goes into the header, so there is
// no m_uID and the payload begins at offset 8 instead of 12. Code that looks for an id at offset 8
// would read the start of the file name here.
struct sOrderAnimationAttach : sOrder // 40
{
    static constexpr uint32_t k_TYPE = 40;
    void Init(uint32_t uResidentID, const sAnimationDatas& rDatas);
    uint8_t m_aFileName[128];
    uint8_t m_aBoxCenter[12];
    uint8_t m_aBoxLengths[12];
};
static_assert(sizeof(sOrderAnimationAttach) == 160);

struct sOrderParticlesAttach : sOrder // 41
{
    static constexpr uint32_t k_TYPE = 41;
    void Init(uint32_t uResidentID, const sParticleDatas& rDatas);
    uint8_t m_aFileName[128];
    uint8_t m_aPosition[12];
    uint8_t m_aDirection[12];
    float m_fVisibleDist;
};
static_assert(sizeof(sOrderParticlesAttach) == 164);

struct sOrderBillboardAttach : sOrder // 42
{
    static constexpr uint32_t k_TYPE = 42;
    void Init(uint32_t uResidentID, const sBillboardDatas& rDatas);
    float m_afLengths[2];
    // 256 bytes, twice the width of the file name fields in the other orders, so a reader cannot
    // assume 128 here. It spans 16 to 272.
    uint8_t m_aFileName[256];
    uint8_t m_uHasTransparency;
    // Written out as a member since packing suppresses padding. It rounds the order from 273 up to
    // 276 bytes.
    uint8_t m_aPadding[3];
};
static_assert(sizeof(sOrderBillboardAttach) == 276);

struct sOrderLensFlareAttach : sOrder // 43
{
    static constexpr uint32_t k_TYPE = 43;
    void Init(uint32_t uResidentID, const sLensFlareDatas& rDatas);
    // The name comes first here, while the billboard order puts its lengths first; the two
    // attachments have no common payload prefix.
    uint8_t m_aFileName[128];
    float m_afLengths[2];
    uint32_t m_uColor;
    float m_fConeAngle;
    uint8_t m_aPlacement[68];
};
static_assert(sizeof(sOrderLensFlareAttach) == 220);

struct sOrderReflectorAttach : sOrder // 44
{
    static constexpr uint32_t k_TYPE = 44;
    void Init(uint32_t uResidentID, const sReflectorDatas& rDatas);
    // Three vectors of 12 bytes and the blend color make up the payload: 8 + 36 + 4 = 48.
    uint8_t m_aNormal[12];
    uint8_t m_aBoxDown[12];
    uint8_t m_aBoxUp[12];
    uint32_t m_uBlendColor;
};
static_assert(sizeof(sOrderReflectorAttach) == 48);

// Values for m_iPhase. The end is 2, not 1, so code must compare with the constants and not treat
// the phase as a yes/no flag.
constexpr int32_t k_LOADING_PHASE_START = 0;
constexpr int32_t k_LOADING_PHASE_END = 2;

// Concerns the loading as a whole, so it has neither a resident in the header nor an id in the
// payload. For a level file of 12 sections the start order carries phase 0 and 12 + 10 = 22 steps;
// the end order carries phase 2 and 0 steps.
struct sOrderLoadingProgress : sOrder // 120, world order
{
    static constexpr uint32_t k_TYPE = 120;
    void Init(int32_t iPhase, int32_t iStepCount);
    int32_t m_iPhase;
    int32_t m_iStepCount; // sections of the level file + 10 at the start, else 0
};
static_assert(sizeof(sOrderLoadingProgress) == 16);

// 19: a checkpoint track part; the race rules know which one is the start.
struct sOrderCheckpointCreate : sOrder
{
    static constexpr uint32_t k_TYPE = 19;
    // The kinds are not consecutive: 1 to 4 have no name here, so a range test or a table indexed
    // by kind has to allow for the gap.
    static constexpr uint32_t k_KIND_CHECKPOINT = 0, k_KIND_START = 5, k_KIND_FINISH = 6;
    // The long list mixes neighbours of the same type: four strings, two box corners and several
    // bools. Swapped arguments compile without complaint, so check a call against this sequence,
    // which is also not quite the sequence of the fields below.
    void Init(uint32_t uID, const lcStringFixed<126>& rName, const lcStringFixed<126>& rFileName,
              const lcStringFixed<126>& rCollisionMesh, const lgMatrix& rMatrix,
              const P3d& rBoxDown, const P3d& rBoxUp, bool bTransparency, uint32_t uShadowStyle,
              bool bDontCastShadowOnLightMap, bool bCollisionMeshReceiveFX,
              const lcStringFixed<126>& rSound, const P3d& rSoundPosition, float fRoughness,
              bool bInvert, bool bHidden, uint32_t uCheckpointKind);
    uint32_t m_uID;
    uint8_t m_aName[128];
    uint8_t m_aFileName[128];
    uint8_t m_aCollisionMesh[128];
    uint8_t m_aPlacement[68];
    // Kept as a float array, not as raw bytes like the boxes of the looping order, but the width
    // is the same 12 bytes, so the wire format does not depend on that choice.
    float m_afValidationBoxDown[3];
    float m_afValidationBoxUp[3];
    uint8_t m_uMayHaveTransparency;
    uint32_t m_uShadowStyle;
    uint8_t m_uDontCastShadowOnLightMap;
    uint8_t m_uCollisionMeshReceiveFX;
    uint8_t m_aSound[128];
    float m_afSoundPosition[3];
    float m_fRoughness;
    uint8_t m_uInvert;
    uint8_t m_uHidden;
    // Holds one of the k_KIND_ values above, despite its name. It sits at the odd offset 641 and
    // closes the order at 645.
    uint32_t m_uChallengeValue; // checkpoint kind
};
static_assert(sizeof(sOrderCheckpointCreate) == 645);
static_assert(offsetof(sOrderCheckpointCreate, m_aName) == 12 &&
              offsetof(sOrderCheckpointCreate, m_aFileName) == 140 &&
              offsetof(sOrderCheckpointCreate, m_aCollisionMesh) == 268 &&
              offsetof(sOrderCheckpointCreate, m_aPlacement) == 396 &&
              offsetof(sOrderCheckpointCreate, m_afValidationBoxDown) == 464 &&
              offsetof(sOrderCheckpointCreate, m_afValidationBoxUp) == 476 &&
              offsetof(sOrderCheckpointCreate, m_uMayHaveTransparency) == 488 &&
              offsetof(sOrderCheckpointCreate, m_uShadowStyle) == 489 &&
              offsetof(sOrderCheckpointCreate, m_uDontCastShadowOnLightMap) == 493 &&
              offsetof(sOrderCheckpointCreate, m_uCollisionMeshReceiveFX) == 494 &&
              offsetof(sOrderCheckpointCreate, m_aSound) == 495 &&
              offsetof(sOrderCheckpointCreate, m_afSoundPosition) == 623 &&
              offsetof(sOrderCheckpointCreate, m_fRoughness) == 635 &&
              offsetof(sOrderCheckpointCreate, m_uInvert) == 639 &&
              offsetof(sOrderCheckpointCreate, m_uHidden) == 640 &&
              offsetof(sOrderCheckpointCreate, m_uChallengeValue) == 641);

// 20: a validation box (goals, holes, zones); names are lcStringFixed<58> (60 bytes), and an
// over-long one is cut with a trace.
struct sOrderValidationBoxCreate : sOrder
{
    static constexpr uint32_t k_TYPE = 20;
    // Sets the size of m_aaFileNames and thereby the offset of everything after it: one more name
    // would move the matrix from 612 to 672 and break compatibility with recorded orders.
    static constexpr uint32_t k_FILE_NAMES = 8;
    // pFileNames comes without a count, so its length is an agreement with the caller; the order
    // has room for k_FILE_NAMES entries. The strings come in with room for 126 bytes of text but
    // are stored with room for 58, which is why cutting can occur.
    void Init(uint32_t uID, const lcStringFixed<126>& rName, const lcStringFixed<126>& rSecondName,
              const lcStringFixed<126>* pFileNames, const lgMatrix& rMatrix, const P3d& rBoxDown,
              const P3d& rBoxUp, bool bTransparency, bool bAnimate, uint32_t uShadowStyle,
              const lcStringFixed<126>& rSound, const P3d& rSoundPosition, uint32_t uOwnerTeam,
              uint32_t uCreationOrigin);
    uint32_t m_uID;
    uint8_t m_aName[60];
    uint8_t m_aSecondName[60];
    // Slot i starts at 132 + 60 * i, so the last one, slot 7, starts at 552 and ends at 612, where
    // the matrix follows.
    uint8_t m_aaFileNames[k_FILE_NAMES][60];
    uint8_t m_aPlacement[68];
    float m_afValidationBoxDown[3];
    float m_afValidationBoxUp[3];
    uint8_t m_uMayHaveTransparency;
    uint8_t m_uAnimate;
    uint32_t m_uShadowStyle;
    uint8_t m_aSound[60];
    float m_afSoundPosition[3];
    // Being unsigned, a team of -1 converted to this type becomes 4294967295 and so counts as
    // none. Test for a value below 8 before using it as a team index.
    uint32_t m_uOwnerTeam; // 0..7, 8 or more none
    uint32_t m_uCreationOrigin;
};
static_assert(sizeof(sOrderValidationBoxCreate) == 790);
static_assert(offsetof(sOrderValidationBoxCreate, m_aName) == 12 &&
              offsetof(sOrderValidationBoxCreate, m_aSecondName) == 72 &&
              offsetof(sOrderValidationBoxCreate, m_aaFileNames) == 132 &&
              offsetof(sOrderValidationBoxCreate, m_aPlacement) == 612 &&
              offsetof(sOrderValidationBoxCreate, m_afValidationBoxDown) == 680 &&
              offsetof(sOrderValidationBoxCreate, m_afValidationBoxUp) == 692 &&
              offsetof(sOrderValidationBoxCreate, m_uMayHaveTransparency) == 704 &&
              offsetof(sOrderValidationBoxCreate, m_uAnimate) == 705 &&
              offsetof(sOrderValidationBoxCreate, m_uShadowStyle) == 706 &&
              offsetof(sOrderValidationBoxCreate, m_aSound) == 710 &&
              offsetof(sOrderValidationBoxCreate, m_afSoundPosition) == 770 &&
              offsetof(sOrderValidationBoxCreate, m_uOwnerTeam) == 782 &&
              offsetof(sOrderValidationBoxCreate, m_uCreationOrigin) == 786);

// 48: a mesh file loaded ahead, addressed to the client simulation's preload resident.
struct sOrderPreload : sOrder
{
    static constexpr uint32_t k_TYPE = 48;
    void Init(uint32_t uResidentID, const lcStringFixed<126>& rFileName, bool bFlag);
    uint8_t m_aFileName[128];
    uint8_t m_uFlag; // 1 a team's file (jump), 0 a launchable mesh
};
static_assert(sizeof(sOrderPreload) == 137 && offsetof(sOrderPreload, m_uFlag) == 136);

#pragma GCC diagnostic pop
#pragma pack(pop)

// Allocates a zero-filled order of type T through the memory manager (NewOrder); null after an
// assertion when that fails. The caller runs Init and hands the order on.
template <typename T> T* NewCreationOrder()
{
    // Type number and byte count are both taken from T, so they cannot disagree; sizeof(T) already
    // includes the header. The cast leaves a null pointer null, so the caller has to test the
    // result before calling Init on it.
    return static_cast<T*>(NewOrder(T::k_TYPE, sizeof(T)));
}
