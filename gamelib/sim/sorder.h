#pragma once
#include <cstddef>
#include <cstdint>

#include "globalsbase.h" // sGameParams, carried whole by order 62

class lgMatrix;
template <uint32_t N> class lcStringFixed;

// Header of every order, 8 bytes, little-endian, followed by the byte-packed payload. Word 0:
// type (bits 0-6), latest-wins (bit 7), total size in bytes (bits 8-18), resident id (bits
// 19-31, 0 the world). Word 1: sender mark (bits 0-3, E_PLAYERS UNKNOWN/SERVER/CLIENT) and the
// simulation loop at which it applies (bits 4-31, 0 not stamped). Orders are allocated with
// their exact size through the memory manager; the stage that ends the journey frees them.
struct sOrder
{
    static constexpr uint32_t k_MAX_SIZE = 1200; // every size stays below
    static constexpr uint32_t k_MARK_BUILT = 10;
    static constexpr uint32_t k_MARK_SERVER = 11;
    static constexpr uint32_t k_MARK_CLIENT = 12;
    static constexpr uint32_t k_MAX_RESIDENT_ID = 8191; // 13 bits
    static constexpr bool k_FIXED = true; // a record type whose size the catalogue fixes

    uint32_t GetType() const { return m_uWord0 & 0x7Fu; }
    bool IsLatestWins() const { return ((m_uWord0 >> 7) & 1u) != 0; }
    uint32_t GetSize() const { return (m_uWord0 >> 8) & 0x7FFu; }
    uint32_t GetResidentID() const { return m_uWord0 >> 19; }
    uint32_t GetMark() const { return m_uWord1 & 0xFu; }
    uint32_t GetLoop() const { return m_uWord1 >> 4; }
    bool IsStamped() const { return m_uWord1 >= 16; }

    // Type and size, keeping the latest-wins bit and the resident id; mark SERVER, loop kept.
    void SetTypeAndSize(uint32_t uType, uint32_t uSize);
    void SetResidentID(uint32_t uID); // 13 bits
    void SetLatestWins(bool bLatestWins);
    // Issued by the local server side: mark SERVER and, when not stamped yet, the loop.
    void StampServer(uint32_t uLoop);
    void StampClient(uint32_t uLoop); // an order the client applies to its own world alone

    uint32_t m_uWord0 = 0;
    uint32_t m_uWord1 = k_MARK_BUILT;
};
static_assert(sizeof(sOrder) == 8, "order header");
static_assert(offsetof(sOrder, m_uWord1) == 4);

// Allocates a zero-filled order of uSize bytes (header included) through the memory manager,
// with the header of a built order of that type and size. Null when uSize is below 8 or not
// below 1200, after an assertion.
sOrder* NewOrder(uint32_t uType, uint32_t uSize, uint32_t uResidentID = 0);
void FreeOrder(sOrder* pOrder); // null-safe

// A zero-filled order of record type T (its type and size, mark SERVER); null after an
// assertion when the allocation fails. The caller fills the payload and hands the order on.
template <typename T> T* NewOrderOf(uint32_t uResidentID = 0)
{
    return static_cast<T*>(NewOrder(T::k_TYPE, sizeof(T), uResidentID));
}

// The catalogue: per order type its size, or for the types no part builds (and whose size is
// therefore not fixed) the least size that holds every field a handler reads; and the
// addressee. Types without a row have size 0 and minimum 8.
enum E_ORDER_TO : uint8_t
{
    E_ORDER_TO_WORLD = 0,
    E_ORDER_TO_RESIDENT,
    E_ORDER_TO_EITHER,
    E_ORDER_TO_MAX
};
struct sOrderCatalogueEntry
{
    uint16_t m_uSize;    // 0: not fixed
    uint16_t m_uMinSize; // equals m_uSize when fixed
    E_ORDER_TO m_eTo;
    bool m_bLocalOnly; // built by a machine for its own world: never taken from a peer
};
const sOrderCatalogueEntry& GetOrderCatalogueEntry(uint32_t uType); // type 0..127

// A field of an order that indexes a table: a little-endian integer of 1 or 4 bytes (signed
// when 4) at its offset, valid from m_iMin to m_iMax. The catalogue lists every such field once,
// so that an order from a peer is checked against its tables before any handler reads it.
struct sOrderIndexField
{
    uint8_t m_uType;
    uint16_t m_uOffset;
    uint8_t m_uBytes;
    int32_t m_iMin;
    int32_t m_iMax;
    const char* m_pName;
};
struct sOrderIndexFields
{
    const sOrderIndexField* m_pFields;
    uint32_t m_uCount;
};
sOrderIndexFields GetOrderIndexFields();
// The value of a field in an order of the field's type (the catalogue size checked first).
int32_t ReadOrderIndexField(const sOrder* pOrder, const sOrderIndexField& rField);
// The first index field of the order outside its table, or null.
const sOrderIndexField* FindOrderIndexFault(const sOrder* pOrder);
// True when the header's size fits the catalogue of its type; otherwise traces the order.
bool CheckOrderSize(const sOrder* pOrder);

// The new resident id of a creation order (the u32 at 8, at 12 for order 1), checked against
// the catalogue size; 0 for any other order.
uint32_t GetCreationID(const sOrder* pOrder);

// The checked accessor: the order as record T when its type is T's and its size T's (for a
// type without a fixed size: at least T's); otherwise a trace and null. Every consumer reads
// orders through it.
const void* CheckOrderRecord(const sOrder* pOrder, uint32_t uType, uint32_t uSize, bool bFixed);
template <typename T> const T* OrderAs(const sOrder* pOrder)
{
    return static_cast<const T*>(CheckOrderRecord(pOrder, T::k_TYPE, sizeof(T), T::k_FIXED));
}

// Embedded records are kept as bytes at their wire offsets (they may be unaligned): a matrix
// is 16 floats, the changed byte and 3 zero bytes (68); a fixed string lcStringFixed<N> is its
// length word (bit 15 wide) and N bytes of text (N + 2); a P3d is three floats.
// A bool of a received record may hold any byte, and reading one that is neither 0 nor 1 is
// undefined: sets it to what its byte says, 0 or not, without reading it as a bool.
void NormalizeBool(bool& rValue);
void PutPackedMatrix(uint8_t* pDest, const lgMatrix& rMatrix);
void GetPackedMatrix(const uint8_t* pSource, lgMatrix& rMatrix);
void PutPackedString(uint8_t* pDest, uint32_t uBufferSize, const char* pText); // narrow text
// Reads at most uAvailable bytes (the rest of the record): a length word past the text, or a
// text running past the record, is cut there.
void GetPackedString(const uint8_t* pSource, uint32_t uBufferSize, uint32_t uAvailable,
                     lcStringFixed<126>& rText);

#pragma pack(push, 1)
// The records derive from the header as every order does; their offsets are still fixed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// 1: creates the world resident of the universe.
struct sOrderWorldCreate : sOrder
{
    static constexpr uint32_t k_TYPE = 1;
    int32_t m_iUniverse;
    uint32_t m_uWorldID;
    uint8_t m_uServerLoading; // 0 from the server dispatcher
};
static_assert(sizeof(sOrderWorldCreate) == 17);
static_assert(offsetof(sOrderWorldCreate, m_uWorldID) == 12 &&
              offsetof(sOrderWorldCreate, m_uServerLoading) == 16);

// 3: a camera of the camera manager (0 main, 1 player camera).
struct sOrderCameraManagerCreate : sOrder
{
    static constexpr uint32_t k_TYPE = 3;
    uint32_t m_uID;
    int32_t m_iCameraKind;
    uint8_t m_aCameraSettings[32]; // lgCameraSettings
};
static_assert(sizeof(sOrderCameraManagerCreate) == 48);
static_assert(offsetof(sOrderCameraManagerCreate, m_aCameraSettings) == 16);

struct sOrderLevelLoad : sOrder
{
    static constexpr uint32_t k_TYPE = 5;
    uint8_t m_aLevelName[128];
};
static_assert(sizeof(sOrderLevelLoad) == 136);

struct sOrderLightmapLoad : sOrder
{
    static constexpr uint32_t k_TYPE = 6;
};
static_assert(sizeof(sOrderLightmapLoad) == 8);

struct sOrderGraphSceneOptimize : sOrder
{
    static constexpr uint32_t k_TYPE = 7;
};
static_assert(sizeof(sOrderGraphSceneOptimize) == 8);

// 8: the clients load the named challenge.
struct sOrderChallengeLoad : sOrder
{
    static constexpr uint32_t k_TYPE = 8;
    uint8_t m_aChallengeName[128];
};
static_assert(sizeof(sOrderChallengeLoad) == 136);

// 9: local only.
struct sOrderFreeCameraKey : sOrder
{
    static constexpr uint32_t k_TYPE = 9;
    int32_t m_iKey; // 0..26
};
static_assert(sizeof(sOrderFreeCameraKey) == 12);

// 11: a line of the waiting room's chat, from the server to every workstation (the text at 8).
struct sOrderChatLine : sOrder
{
    static constexpr uint32_t k_TYPE = 11;
    uint8_t m_aLine[128];
};
static_assert(sizeof(sOrderChatLine) == 136);

// 13: a decor object of a client challenge.
struct sOrderChallengeObjectCreate : sOrder
{
    static constexpr uint32_t k_TYPE = 13;
    uint32_t m_uID;
    uint8_t m_aComDatas[200];
    uint8_t m_aDatas[452]; // sDefaultObjectDatas
    int32_t m_iObjectRole;
    uint8_t m_uFlag;
};
static_assert(sizeof(sOrderChallengeObjectCreate) == 669);
static_assert(offsetof(sOrderChallengeObjectCreate, m_aDatas) == 212 &&
              offsetof(sOrderChallengeObjectCreate, m_iObjectRole) == 664 &&
              offsetof(sOrderChallengeObjectCreate, m_uFlag) == 668);

// 14: local only.
struct sOrderGhostCarCreate : sOrder
{
    static constexpr uint32_t k_TYPE = 14;
    uint32_t m_uID;
    uint32_t m_uCar; // E_CARS
};
static_assert(sizeof(sOrderGhostCarCreate) == 16);

struct sOrderRocketCreate : sOrder
{
    static constexpr uint32_t k_TYPE = 24;
    uint32_t m_uID;
    uint32_t m_uCarID;
    int32_t m_iCarValue;
    int32_t m_iLauncher; // E_PLAYERS
    float m_fHeading;    // whole degrees 0..359
};
static_assert(sizeof(sOrderRocketCreate) == 28);

// 25, 26, 27, 29: oil, trap, obstacle and mortar share one layout.
template <uint32_t TYPE> struct sOrderCarBonusCreate : sOrder
{
    static constexpr uint32_t k_TYPE = TYPE;
    uint32_t m_uID;
    uint32_t m_uCarID;
    int32_t m_iLauncher;
};
using sOrderOilCreate = sOrderCarBonusCreate<25>;
using sOrderTrapCreate = sOrderCarBonusCreate<26>;
using sOrderObstacleCreate = sOrderCarBonusCreate<27>;
using sOrderMortarCreate = sOrderCarBonusCreate<29>;
static_assert(sizeof(sOrderOilCreate) == 20 && offsetof(sOrderOilCreate, m_iLauncher) == 16);

struct sOrderFreezeCreate : sOrder
{
    static constexpr uint32_t k_TYPE = 28;
    uint32_t m_uID;
    uint32_t m_uCarID;
    int32_t m_iCarValue;
    int32_t m_iLauncher;
};
static_assert(sizeof(sOrderFreezeCreate) == 24);

// 30: built by nobody; the dummy reads the word at 212.
struct sOrderDummyCreate : sOrder
{
    static constexpr uint32_t k_TYPE = 30;
    static constexpr bool k_FIXED = false;
    uint32_t m_uID;
    uint8_t m_aComDatas[200];
    uint32_t m_uValue;
};
static_assert(sizeof(sOrderDummyCreate) == 216);

struct sOrderChallengeDummyCreate : sOrder
{
    static constexpr uint32_t k_TYPE = 31;
    uint32_t m_uID;
    uint8_t m_aComDatas[200];
    float m_fLaunchPower;
    float m_fLaunchSpeedFactor;
    uint32_t m_uOrigin; // the creation origin; the dummy's value
};
static_assert(sizeof(sOrderChallengeDummyCreate) == 224);
static_assert(offsetof(sOrderChallengeDummyCreate, m_fLaunchPower) == 212);
static_assert(offsetof(sOrderChallengeDummyCreate, m_uOrigin) == 220);

struct sOrderChallengeWaterCreate : sOrder
{
    static constexpr uint32_t k_TYPE = 33;
    uint32_t m_uID;
    uint8_t m_aComDatas[200];
    uint8_t m_aDatas[416]; // sWaterDatas
    uint8_t m_aChallengeData[16];
};
static_assert(sizeof(sOrderChallengeWaterCreate) == 644);

struct sOrderGraphNodeCreate : sOrder
{
    static constexpr uint32_t k_TYPE = 45;
    uint32_t m_uID;
    uint32_t m_uNodeID;
    float m_afPosition[3];
};
static_assert(sizeof(sOrderGraphNodeCreate) == 28);

struct sOrderRoadGraphLink : sOrder
{
    static constexpr uint32_t k_TYPE = 46;
    uint32_t m_uValue1;
    uint32_t m_uValue2;
};
static_assert(sizeof(sOrderRoadGraphLink) == 16);

struct sOrderTimeWarp : sOrder
{
    static constexpr uint32_t k_TYPE = 47;
    int32_t m_iLauncher; // E_PLAYERS
};
static_assert(sizeof(sOrderTimeWarp) == 12);

struct sOrderGameReset : sOrder
{
    static constexpr uint32_t k_TYPE = 49;
    uint8_t m_uValue; // 0 restart
};
static_assert(sizeof(sOrderGameReset) == 9);

struct sOrderGameStart : sOrder
{
    static constexpr uint32_t k_TYPE = 50;
    uint8_t m_uStart;
    uint8_t m_uChampionship;
};
static_assert(sizeof(sOrderGameStart) == 10);

struct sOrderCarCreate : sOrder
{
    static constexpr uint32_t k_TYPE = 51;
    uint32_t m_uID;
    int32_t m_iCar;    // E_CARS
    int32_t m_iPlayer; // E_PLAYERS
    int32_t m_iTeam;   // E_PLAYER_TEAMS
    uint8_t m_uLocalComputerDriver;
};
static_assert(sizeof(sOrderCarCreate) == 25);
static_assert(offsetof(sOrderCarCreate, m_iTeam) == 20 &&
              offsetof(sOrderCarCreate, m_uLocalComputerDriver) == 24);

struct sOrderPlayerLostReset : sOrder
{
    static constexpr uint32_t k_TYPE = 54;
};
static_assert(sizeof(sOrderPlayerLostReset) == 8);

struct sOrder56 : sOrder
{
    static constexpr uint32_t k_TYPE = 56;
};
static_assert(sizeof(sOrder56) == 8);

// 57: which slot a workstation's local player got.
struct sOrderLocalPlayer : sOrder
{
    static constexpr uint32_t k_TYPE = 57;
    int32_t m_iWorkstation;
    int32_t m_iLocalIndex;
    int32_t m_iPlayer;
    uint8_t m_uComputerDriver;
    int32_t m_iValue80; // words 80 and 84 of the join request
    int32_t m_iValue84;
    uint8_t m_uFlag;
    int32_t m_iValue92;
};
static_assert(sizeof(sOrderLocalPlayer) == 34);
static_assert(offsetof(sOrderLocalPlayer, m_iValue80) == 21 &&
              offsetof(sOrderLocalPlayer, m_uFlag) == 29 &&
              offsetof(sOrderLocalPlayer, m_iValue92) == 30);

struct sOrderLocalPlayerRemoved : sOrder
{
    static constexpr uint32_t k_TYPE = 58;
    int32_t m_iPlayer;
};
static_assert(sizeof(sOrderLocalPlayerRemoved) == 12);

struct sOrderSetViewCamera : sOrder
{
    static constexpr uint32_t k_TYPE = 59;
    uint32_t m_uCameraID;
    uint32_t m_uView;
    uint8_t m_uReplayCamera;
};
static_assert(sizeof(sOrderSetViewCamera) == 17);

struct sOrderLevelMusic : sOrder
{
    static constexpr uint32_t k_TYPE = 60;
    uint8_t m_uPlay;
    uint8_t m_aMusicName[128];
};
static_assert(sizeof(sOrderLevelMusic) == 137);
static_assert(offsetof(sOrderLevelMusic, m_aMusicName) == 9);

struct sOrderPlayerState : sOrder
{
    static constexpr uint32_t k_TYPE = 61;
    int32_t m_iPlayer;
    int32_t m_iState; // 0 free .. 5 disconnected
};
static_assert(sizeof(sOrderPlayerState) == 16);

struct sOrderServerLost : sOrder
{
    static constexpr uint32_t k_TYPE = 63;
};
static_assert(sizeof(sOrderServerLost) == 8);

// 64: built by nobody.
struct sOrderPlayerLost : sOrder
{
    static constexpr uint32_t k_TYPE = 64;
    static constexpr bool k_FIXED = false;
    int32_t m_iPlayer;
};
static_assert(sizeof(sOrderPlayerLost) == 12);

struct sOrderKick : sOrder
{
    static constexpr uint32_t k_TYPE = 65;
    int32_t m_iWorkstation;
    int32_t m_iReason; // 2 no free slot, 3 one team left, 4 refused during a network game
};
static_assert(sizeof(sOrderKick) == 16);

struct sOrderSoundEventRegister : sOrder
{
    static constexpr uint32_t k_TYPE = 66;
    uint32_t m_uEvent;
    uint8_t m_uRegister;
};
static_assert(sizeof(sOrderSoundEventRegister) == 13);

struct sOrderSoundEventPlay : sOrder
{
    static constexpr uint32_t k_TYPE = 67;
    uint32_t m_uEvent;
    uint8_t m_uHasPosition;
    float m_afPosition[3];
    uint8_t m_uHasValue1;
    uint8_t m_aValue1[4];
    uint8_t m_uHasValue2;
    uint8_t m_aValue2[4];
    uint8_t m_uFlag;
};
static_assert(sizeof(sOrderSoundEventPlay) == 36);
static_assert(offsetof(sOrderSoundEventPlay, m_afPosition) == 13 &&
              offsetof(sOrderSoundEventPlay, m_aValue1) == 26 &&
              offsetof(sOrderSoundEventPlay, m_aValue2) == 31 &&
              offsetof(sOrderSoundEventPlay, m_uFlag) == 35);

struct sOrderGameStatus : sOrder
{
    static constexpr uint32_t k_TYPE = 68;
    int32_t m_iStatus; // 3 resume, 4 pause for the clock
    int32_t m_iWorkstation;
};
static_assert(sizeof(sOrderGameStatus) == 16);

struct sOrderCameraAttach : sOrder
{
    static constexpr uint32_t k_TYPE = 69;
    uint32_t m_uCarID; // 0 none
    uint8_t m_uAttach;
};
static_assert(sizeof(sOrderCameraAttach) == 13);

// 70: a held control of a playing player, for that player's car.
struct sOrderCarControl : sOrder
{
    static constexpr uint32_t k_TYPE = 70;
    int32_t m_iControl; // 0..26
    uint8_t m_uValue;   // 0..50
};
static_assert(sizeof(sOrderCarControl) == 13);

struct sOrderCarAnalog : sOrder
{
    static constexpr uint32_t k_TYPE = 71;
    int32_t m_iKind;
    int32_t m_iValue1;
    int32_t m_iValue2;
};
static_assert(sizeof(sOrderCarAnalog) == 20);

struct sOrderResidentPreStep : sOrder
{
    static constexpr uint32_t k_TYPE = 72;
};
static_assert(sizeof(sOrderResidentPreStep) == 8);

struct sOrderResidentPrePhysics : sOrder
{
    static constexpr uint32_t k_TYPE = 73;
};
static_assert(sizeof(sOrderResidentPrePhysics) == 8);

// 74 before the server step (collision detection), 76 after the server post-step.
struct sOrderWorldCollisionStep : sOrder
{
    static constexpr uint32_t k_TYPE = 74;
};
static_assert(sizeof(sOrderWorldCollisionStep) == 8);

struct sOrderPhysicsStep : sOrder
{
    static constexpr uint32_t k_TYPE = 75;
    uint8_t m_uNoPhysics; // to the world: 1 = advance the time warp only
};
static_assert(sizeof(sOrderPhysicsStep) == 9);

struct sOrderWorldPostStep : sOrder
{
    static constexpr uint32_t k_TYPE = 76;
};
static_assert(sizeof(sOrderWorldPostStep) == 8);

struct sOrderSetViewCar : sOrder
{
    static constexpr uint32_t k_TYPE = 77;
    uint32_t m_uView;
    uint32_t m_uCarID; // 0 none
};
static_assert(sizeof(sOrderSetViewCar) == 16);

struct sOrderCarCameraType : sOrder
{
    static constexpr uint32_t k_TYPE = 78;
    int32_t m_iCameraType;
    int32_t m_iAction; // 1 switch and remember, 2 end
};
static_assert(sizeof(sOrderCarCameraType) == 16);

struct sOrderPlayerReset : sOrder
{
    static constexpr uint32_t k_TYPE = 79;
    uint8_t m_uValue;
};
static_assert(sizeof(sOrderPlayerReset) == 9);

struct sOrderValidation : sOrder
{
    static constexpr uint32_t k_TYPE = 80;
    int32_t m_iKind;
    float m_fValue;
    float m_fValue2;
    uint8_t m_uFlag;
};
static_assert(sizeof(sOrderValidation) == 21);

struct sOrderLoopForce : sOrder
{
    static constexpr uint32_t k_TYPE = 82;
    float m_fLoopForceFactor;
    uint8_t m_uFlag;
};
static_assert(sizeof(sOrderLoopForce) == 13);

struct sOrderScriptedCamera : sOrder
{
    static constexpr uint32_t k_TYPE = 83;
    uint32_t m_uCameraID;
    int32_t m_iPlayer;
    int32_t m_iMode;
    uint8_t m_uOn;
};
static_assert(sizeof(sOrderScriptedCamera) == 21);

struct sOrderRespawn : sOrder
{
    static constexpr uint32_t k_TYPE = 84;
    uint8_t m_aPlacement[68]; // changed byte 1
};
static_assert(sizeof(sOrderRespawn) == 76);

struct sOrder85 : sOrder
{
    static constexpr uint32_t k_TYPE = 85;
    uint8_t m_uValue1; // bytes 8 and 9 of request 40
    uint8_t m_uValue2;
};
static_assert(sizeof(sOrder85) == 10);

struct sOrder86 : sOrder
{
    static constexpr uint32_t k_TYPE = 86;
    uint8_t m_aValues[2];
};
static_assert(sizeof(sOrder86) == 10);

struct sOrderCameraViewOverride : sOrder
{
    static constexpr uint32_t k_TYPE = 87;
    uint32_t m_uFollowTarget;
    uint32_t m_uCarID;
    uint8_t m_uOn;
    uint32_t m_uView;
};
static_assert(sizeof(sOrderCameraViewOverride) == 21);
static_assert(offsetof(sOrderCameraViewOverride, m_uView) == 17);

struct sOrderPush : sOrder
{
    static constexpr uint32_t k_TYPE = 88;
    float m_afForce[3];
    uint8_t m_uFlag;
};
static_assert(sizeof(sOrderPush) == 21);

struct sOrderFollowCar : sOrder
{
    static constexpr uint32_t k_TYPE = 89;
    uint8_t m_uAdd;
};
static_assert(sizeof(sOrderFollowCar) == 9);

struct sOrderHeightClamp : sOrder
{
    static constexpr uint32_t k_TYPE = 90;
    uint8_t m_uOn;
    float m_fHeightLimit;
};
static_assert(sizeof(sOrderHeightClamp) == 13);

struct sOrderPhysicsEnable : sOrder
{
    static constexpr uint32_t k_TYPE = 91;
    uint8_t m_uEnabled;
};
static_assert(sizeof(sOrderPhysicsEnable) == 9);

struct sOrderTriggerEnable : sOrder
{
    static constexpr uint32_t k_TYPE = 92;
    uint8_t m_uOn;
};
static_assert(sizeof(sOrderTriggerEnable) == 9);

struct sOrderVisible : sOrder
{
    static constexpr uint32_t k_TYPE = 93;
    uint8_t m_uVisible;
};
static_assert(sizeof(sOrderVisible) == 9);

// 94: built by nobody; a breakable still shows or hides itself by it.
struct sOrder94 : sOrder
{
    static constexpr uint32_t k_TYPE = 94;
    uint8_t m_uShown;
};
static_assert(sizeof(sOrder94) == 9);

struct sOrderOwner : sOrder
{
    static constexpr uint32_t k_TYPE = 95;
    int32_t m_iOwner; // team 0..7, 8 none
};
static_assert(sizeof(sOrderOwner) == 12);

struct sOrderBreak : sOrder
{
    static constexpr uint32_t k_TYPE = 96;
};
static_assert(sizeof(sOrderBreak) == 8);

struct sOrderBonusState : sOrder
{
    static constexpr uint32_t k_TYPE = 97;
    int32_t m_iKind; // 1 ready, 2 launched, 5 selected
    int32_t m_iBonusType;
};
static_assert(sizeof(sOrderBonusState) == 16);

struct sOrder98 : sOrder
{
    static constexpr uint32_t k_TYPE = 98;
    int32_t m_iKind;
    uint8_t m_uValue;
};
static_assert(sizeof(sOrder98) == 13);

struct sOrder99 : sOrder
{
    static constexpr uint32_t k_TYPE = 99;
    int32_t m_iKind; // 3 treasure hunt, 4 alien hunt
};
static_assert(sizeof(sOrder99) == 12);

struct sOrder100 : sOrder
{
    static constexpr uint32_t k_TYPE = 100;
    uint32_t m_uValue1;
    uint32_t m_uValue2;
};
static_assert(sizeof(sOrder100) == 16);

struct sOrderPickUpHide : sOrder
{
    static constexpr uint32_t k_TYPE = 101;
};
static_assert(sizeof(sOrderPickUpHide) == 8);

struct sOrderPickUpRespawn : sOrder
{
    static constexpr uint32_t k_TYPE = 102;
    uint32_t m_uBonusType;
    uint32_t m_uAmount;
    uint8_t m_uFlag;
};
static_assert(sizeof(sOrderPickUpRespawn) == 17);

struct sOrderPickUpTaken : sOrder
{
    static constexpr uint32_t k_TYPE = 103;
};
static_assert(sizeof(sOrderPickUpTaken) == 8);

struct sOrder104 : sOrder
{
    static constexpr uint32_t k_TYPE = 104;
};
static_assert(sizeof(sOrder104) == 8);

struct sOrder105 : sOrder
{
    static constexpr uint32_t k_TYPE = 105;
    int32_t m_iValue; // 1
};
static_assert(sizeof(sOrder105) == 12);

// 106: latest-wins.
struct sOrderCarValue : sOrder
{
    static constexpr uint32_t k_TYPE = 106;
    float m_fValue;
};
static_assert(sizeof(sOrderCarValue) == 12);

struct sOrderRoadGraphData : sOrder
{
    static constexpr uint32_t k_TYPE = 107;
    uint8_t m_aData[76];
};
static_assert(sizeof(sOrderRoadGraphData) == 84);

struct sOrderBonusTarget : sOrder
{
    static constexpr uint32_t k_TYPE = 108;
    uint32_t m_uTargetCarID;
};
static_assert(sizeof(sOrderBonusTarget) == 12);

struct sOrder109 : sOrder
{
    static constexpr uint32_t k_TYPE = 109;
    uint32_t m_uValue;
};
static_assert(sizeof(sOrder109) == 12);

struct sOrder110 : sOrder
{
    static constexpr uint32_t k_TYPE = 110;
};
static_assert(sizeof(sOrder110) == 8);

struct sOrderTrackerOwner : sOrder
{
    static constexpr uint32_t k_TYPE = 111;
    uint32_t m_uResidentID;
    int32_t m_iPlayer; // of the sender's workstation, 9 none
    uint8_t m_uZero;
};
static_assert(sizeof(sOrderTrackerOwner) == 17);

struct sOrderClientPause : sOrder
{
    static constexpr uint32_t k_TYPE = 112;
    uint8_t m_uPause;
};
static_assert(sizeof(sOrderClientPause) == 9);

struct sOrderSetMatrix : sOrder
{
    static constexpr uint32_t k_TYPE = 113;
    uint8_t m_aMatrix[68];
    uint8_t m_uReset;
};
static_assert(sizeof(sOrderSetMatrix) == 77);

// 114, 116, 117: packed body states of 26 bytes (13 half floats) each.
struct sOrderObjectState : sOrder
{
    static constexpr uint32_t k_TYPE = 114;
    uint8_t m_aState[26];
    int32_t m_iWorkstation;
    uint32_t m_uStamp;
};
static_assert(sizeof(sOrderObjectState) == 42);
static_assert(offsetof(sOrderObjectState, m_iWorkstation) == 34 &&
              offsetof(sOrderObjectState, m_uStamp) == 38);

// 115: built by nobody; the obstacle reads it.
struct sOrder115 : sOrder
{
    static constexpr uint32_t k_TYPE = 115;
    static constexpr bool k_FIXED = false;
};

struct sOrderObjectState4 : sOrder
{
    static constexpr uint32_t k_TYPE = 116;
    int32_t m_iWorkstation;
    uint32_t m_uStamp;
    uint8_t m_aStates[104];
};
static_assert(sizeof(sOrderObjectState4) == 120);

struct sOrderObjectState5 : sOrder
{
    static constexpr uint32_t k_TYPE = 117;
    int32_t m_iWorkstation;
    uint32_t m_uStamp;
    uint8_t m_aStates[130];
};
static_assert(sizeof(sOrderObjectState5) == 146);

struct sOrderCarState : sOrder
{
    static constexpr uint32_t k_TYPE = 118;
    uint8_t m_aState[42]; // 21 half floats
};
static_assert(sizeof(sOrderCarState) == 50);

struct sOrderDestroy : sOrder
{
    static constexpr uint32_t k_TYPE = 119;
    uint32_t m_uResidentID;
};
static_assert(sizeof(sOrderDestroy) == 12);

struct sOrderCarsReload : sOrder
{
    static constexpr uint32_t k_TYPE = 124;
};
static_assert(sizeof(sOrderCarsReload) == 8);

// 125: built by nobody; the text is read up to the record's end.
struct sOrderConsoleLine : sOrder
{
    static constexpr uint32_t k_TYPE = 125;
    static constexpr bool k_FIXED = false;
    uint8_t m_aLength[2];
};
static_assert(sizeof(sOrderConsoleLine) == 10);

struct sOrderChallengeRebuild : sOrder
{
    static constexpr uint32_t k_TYPE = 126;
};
static_assert(sizeof(sOrderChallengeRebuild) == 8);

struct sOrderDebugShape : sOrder
{
    static constexpr uint32_t k_TYPE = 127;
    uint8_t m_uShown;
};
static_assert(sizeof(sOrderDebugShape) == 9);

#pragma pack(pop)

// 62: the whole game parameters, then 4 bytes of fill (the record keeps its natural layout).
struct sOrderGameParams : sOrder
{
    static constexpr uint32_t k_TYPE = 62;
    sGameParams m_sGameParams;
};
static_assert(sizeof(sOrderGameParams) == 1080 && offsetof(sOrderGameParams, m_sGameParams) == 8);
#pragma GCC diagnostic pop
