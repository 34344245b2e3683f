#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "globalsbase.h"     // sPlayerInfo, sGameParams, held by value
#include "lckeys.h"          // sInputEvent, carried whole by request 12
#include "lcmemorymanager.h" // LC_ALLOC in NewRequest

// The records derive from the header; their offsets are still fixed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// Common start of every request, 8 bytes, little-endian: type, player (E_PLAYERS), total size
// in bytes, simulation-loop stamp (written by the request inbox). Payload from byte 8.
struct sRequestBase
{
    static constexpr bool k_FIXED = true; // a record type whose size the catalogue fixes

    sRequestBase() = default;
    sRequestBase(uint8_t uType, uint8_t uPlayer, uint16_t uSize)
        : m_eRequestType(uType), m_ePlayer(uPlayer), m_uSize(uSize)
    {
    }

    uint8_t m_eRequestType = 0; // 0: E_REQUESTTYPE_NONE, never posted
    uint8_t m_ePlayer = E_PLAYERS::E_PLAYER_UNKNOWN;
    uint16_t m_uSize = 0;
    uint32_t m_uLoop = 0;
};
static_assert(sizeof(sRequestBase) == 8, "request header");
static_assert(offsetof(sRequestBase, m_uSize) == 2 && offsetof(sRequestBase, m_uLoop) == 4);
using sRequest = sRequestBase;

// Every request type. Types 10, 16, 18, 19, 21, 43 and 44 have no meaning; 48 and above are
// unknown.
enum E_REQUESTTYPE : uint8_t
{
    E_REQUESTTYPE_NONE = 0,
    E_REQUESTTYPE_CREATEWORLD = 1,
    E_REQUESTTYPE_UNLOADMAP = 2,
    E_REQUESTTYPE_LEVELOBJECTFILE = 3, // load the challenge of that name
    E_REQUESTTYPE_SAVECHALLENGE = 4,
    E_REQUESTTYPE_CAMERAMOVE = 5,
    E_REQUESTTYPE_LOADLEVEL = 6,
    E_REQUESTTYPE_LEVELLOADED = 7, // load the lightmaps
    E_REQUESTTYPE_OPTIMIZESCENE = 8,
    E_REQUESTTYPE_MOUSEEVENT = 9,
    E_REQUESTTYPE_10 = 10,
    E_REQUESTTYPE_MENUCOMMAND = 11,
    E_REQUESTTYPE_INPUTEVENT = 12,
    E_REQUESTTYPE_WAITINGROOMNAME = 13,
    E_REQUESTTYPE_PLAYERINFO = 14,
    E_REQUESTTYPE_REMOVEPLAYER = 15,
    E_REQUESTTYPE_16 = 16,
    E_REQUESTTYPE_RESETPLAYERLOST = 17,
    E_REQUESTTYPE_18 = 18,
    E_REQUESTTYPE_19 = 19,
    E_REQUESTTYPE_20 = 20,
    E_REQUESTTYPE_21 = 21,
    E_REQUESTTYPE_GAMEPARAMS = 22,
    E_REQUESTTYPE_SETPLAYERINFO = 23,
    E_REQUESTTYPE_CHANGETEAM = 24,
    E_REQUESTTYPE_STARTGAME = 25,
    E_REQUESTTYPE_GAMESTATUS = 26,
    E_REQUESTTYPE_WORKSTATIONLOST = 27,
    E_REQUESTTYPE_COUNTDOWNACK = 28,
    E_REQUESTTYPE_JOIN = 29,
    E_REQUESTTYPE_STOPREPLAY = 30,
    E_REQUESTTYPE_GAMERESET = 31,
    E_REQUESTTYPE_CARCONTROL = 32,
    E_REQUESTTYPE_CARANALOG = 33,
    E_REQUESTTYPE_LAUNCHBONUS = 34,
    E_REQUESTTYPE_SELECTBONUS = 35,
    E_REQUESTTYPE_CARSTATE = 36,
    E_REQUESTTYPE_TRACKER1 = 37, // one packed body state
    E_REQUESTTYPE_TRACKER4 = 38, // four
    E_REQUESTTYPE_TRACKER5 = 39, // five
    E_REQUESTTYPE_40 = 40,
    E_REQUESTTYPE_CHALLENGE = 41,
    E_REQUESTTYPE_VOICE = 42,
    E_REQUESTTYPE_43 = 43,
    E_REQUESTTYPE_44 = 44,
    E_REQUESTTYPE_RELOADCARS = 45,
    E_REQUESTTYPE_CARCAMERA = 46,
    E_REQUESTTYPE_RESPAWN = 47,
    E_REQUESTTYPE_MAX = 48
};

// The catalogue: per request type its size (0 not fixed: m_uMinSize then holds every field a
// handler reads), whether a remote workstation may send it, and whether its player byte names
// a player (0..7) whose workstation must be the sender's.
struct sRequestCatalogueEntry
{
    uint16_t m_uSize;
    uint16_t m_uMinSize;
    bool m_bFromNetwork;
    bool m_bNamesPlayer;
};
const sRequestCatalogueEntry& GetRequestCatalogueEntry(uint32_t uType); // any byte value
// True when the header's size fits the catalogue of its type; otherwise traces the request.
bool CheckRequestSize(const sRequestBase* pRequest);

// The checked accessor: the request as record T when its type and size are T's (for a type
// without a fixed size: at least T's); otherwise a trace and null.
const void* CheckRequestRecord(const sRequestBase* pRequest, uint32_t uType, uint32_t uSize,
                               bool bFixed);
template <typename T> const T* RequestAs(const sRequestBase* pRequest)
{
    return static_cast<const T*>(CheckRequestRecord(pRequest, T::k_TYPE, sizeof(T), T::k_FIXED));
}

// A copy of rRecord in a block of exactly its size from the memory manager, for posting: the
// inbox that receives it owns it from then on. Null when the allocation failed.
template <typename T> T* NewRequest(const T& rRecord)
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_base_of_v<sRequestBase, T>);
    void* pBlock = LC_ALLOC(sizeof(T));
    if (pBlock == nullptr)
    {
        return nullptr;
    }
    std::memcpy(pBlock, &rRecord, sizeof(T));
    return static_cast<T*>(pBlock);
}
void FreeRequest(sRequestBase* pRequest); // null-safe

// A request of type T for player uPlayer (or SERVER), header filled, payload zero.
template <uint8_t TYPE, uint16_t SIZE> struct sRequestOf : sRequestBase
{
    static constexpr uint32_t k_TYPE = TYPE;
    explicit sRequestOf(uint8_t uPlayer = E_PLAYERS::E_PLAYER_SERVER)
        : sRequestBase(TYPE, uPlayer, SIZE)
    {
    }
};

// 1: the world of that universe (the level's world number) is created.
struct sRequestCreateWorld : sRequestOf<1, 12>
{
    explicit sRequestCreateWorld(int32_t iWorld) : m_iWorld(iWorld) {}
    int32_t m_iWorld = 0;
};
static_assert(sizeof(sRequestCreateWorld) == 12);

// 2: the level is unloaded.
struct sRequestUnloadMap : sRequestOf<2, 8>
{
};
static_assert(sizeof(sRequestUnloadMap) == 8);

// 3: the challenge of that name is loaded.
struct sRequestLevelObjectFile : sRequestOf<3, 136>
{
    explicit sRequestLevelObjectFile(const char* pFileName);
    lcStringFixed<126> m_sFileName;
};
static_assert(sizeof(sRequestLevelObjectFile) == 136);

// 4: built by nobody; the challenge is saved to a plain file name below "Bin/Levels/".
struct sRequestSaveChallenge : sRequestOf<4, 136>
{
    static constexpr bool k_FIXED = false;
    explicit sRequestSaveChallenge(const char* pFileName);
    lcStringFixed<126> m_sFileName;
};
static_assert(sizeof(sRequestSaveChallenge) == 136);

// 5: free camera: move 0 stops every move, 11 to 22 one move.
struct sRequestCameraMove : sRequestOf<5, 16>
{
    sRequestCameraMove(int32_t iMove, bool bOn) : m_iMove(iMove), m_uOn(bOn ? 1 : 0) {}
    int32_t m_iMove;
    uint8_t m_uOn;
    uint8_t m_aFill[3] = {};
};
static_assert(sizeof(sRequestCameraMove) == 16);

struct sRequestLoadLevel : sRequestOf<6, 136>
{
    explicit sRequestLoadLevel(const char* pLevelPath);
    lcStringFixed<126> m_sLevelPath;
};
static_assert(sizeof(sRequestLoadLevel) == 136);

// 7: the level whose request 6 came before is loaded: the lightmaps follow.
struct sRequestLevelLoaded : sRequestOf<7, 8>
{
};
static_assert(sizeof(sRequestLevelLoaded) == 8);

struct sRequestOptimizeScene : sRequestOf<8, 8>
{
};
static_assert(sizeof(sRequestOptimizeScene) == 8);

// 9: position from the bottom-left corner of the client area, its size, released buttons.
struct sRequestMouseEvent : sRequestOf<9, 28>
{
    int32_t m_iX = 0;
    int32_t m_iY = 0;
    int32_t m_iWidth = 0;
    int32_t m_iHeight = 0;
    int32_t m_iButtons = 0; // 1 left, 32 right, 8 middle; the bytes past the first stay 0
};
static_assert(sizeof(sRequestMouseEvent) == 28);

struct sRequestMenuCommand : sRequestOf<11, 16>
{
    sRequestMenuCommand(int32_t iCommand, int32_t iParameter)
        : m_iCommand(iCommand), m_iParameter(iParameter)
    {
    }
    int32_t m_iCommand;
    int32_t m_iParameter; // pad index 0-3, or 0
};
static_assert(sizeof(sRequestMenuCommand) == 16);

// 12: a raw input event for the menus.
struct sRequestInputEvent : sRequestOf<12, 28>
{
    explicit sRequestInputEvent(const sInputEvent& rEvent) : m_sEvent(rEvent) {}
    sInputEvent m_sEvent;
};
static_assert(sizeof(sRequestInputEvent) == 28);

struct sRequestWaitingRoomName : sRequestOf<13, 136>
{
    lcStringFixed<126> m_sName;
};
static_assert(sizeof(sRequestWaitingRoomName) == 136);

// 14: a player joins from a workstation (player byte NONE).
struct sRequestPlayerInfo : sRequestOf<14, 112>
{
    sRequestPlayerInfo() : sRequestOf(E_PLAYERS::E_PLAYER_NONE) {}
    int32_t m_iWorkstation = 0;
    int32_t m_iLocalPlayer = 0; // -1 for a computer driver
    sPlayerInfo m_sPlayerInfo;
    int32_t m_iNetStatus = 0;                   // the player kind
    int32_t m_iSlot = E_PLAYERS::E_PLAYER_NONE; // wanted slot 0..7, 9 any
    uint8_t m_bComputerDriver = 0;
    uint8_t m_uFlag = 0;
    uint8_t m_aFill[6] = {};
};
static_assert(sizeof(sRequestPlayerInfo) == 112 && offsetof(sRequestPlayerInfo, m_iSlot) == 100);

// 15: empty the slot of a player (player byte = the slot).
struct sRequestRemovePlayer : sRequestOf<15, 8>
{
    explicit sRequestRemovePlayer(uint8_t uPlayer) : sRequestOf(uPlayer) {}
};
static_assert(sizeof(sRequestRemovePlayer) == 8);

// 17 and 20: built by nobody.
struct sRequestResetPlayerLost : sRequestOf<17, 8>
{
    static constexpr bool k_FIXED = false;
};
struct sRequest20 : sRequestOf<20, 8>
{
    static constexpr bool k_FIXED = false;
};

struct sRequestGameParams : sRequestOf<22, 1080>
{
    explicit sRequestGameParams(const sGameParams& rParams) : m_sGameParams(rParams) {}
    sGameParams m_sGameParams;
};
static_assert(sizeof(sRequestGameParams) == 1080);
static_assert(offsetof(sRequestGameParams, m_sGameParams.m_sRaceParams.m_iRaceStyle) == 848);

// 23: built by nobody; a player's information in the front end.
struct sRequestSetPlayerInfo : sRequestOf<23, 96>
{
    static constexpr bool k_FIXED = false;
    int32_t m_iPlayer = 0;
    int32_t m_iUnused = 0;
    sPlayerInfo m_sPlayerInfo;
};
static_assert(sizeof(sRequestSetPlayerInfo) == 96);

#pragma pack(push, 1)
// 24: built by nobody; a player's team steps up (1) or down.
struct sRequestChangeTeam : sRequestOf<24, 13>
{
    static constexpr bool k_FIXED = false;
    int32_t m_iPlayer = 0;
    uint8_t m_uUp = 0;
};
#pragma pack(pop)
static_assert(sizeof(sRequestChangeTeam) == 13);

// 25: the game starts (1) or stops (0).
struct sRequestStartGame : sRequestOf<25, 12>
{
    sRequestStartGame(uint8_t uStart, uint8_t uValue) : m_uStart(uStart), m_uValue(uValue) {}
    uint8_t m_uStart = 0;
    uint8_t m_uValue = 0; // championship flag
    uint8_t m_aFill[2] = {};
};
static_assert(sizeof(sRequestStartGame) == 12);

struct sRequestGameStatus : sRequestOf<26, 16>
{
    sRequestGameStatus(int32_t iWorkstation, int32_t iStatus) // note the order
        : m_iStatus(iStatus), m_iWorkstation(iWorkstation)
    {
    }
    int32_t m_iStatus = 0;
    int32_t m_iWorkstation = -1; // -1 without a network activity
};
static_assert(sizeof(sRequestGameStatus) == 16);

// 27: posted by the server's own network activity.
struct sRequestWorkstationLost : sRequestOf<27, 12>
{
    explicit sRequestWorkstationLost(uint32_t uWorkstation) : m_uWorkstation(uWorkstation) {}
    uint32_t m_uWorkstation;
};
static_assert(sizeof(sRequestWorkstationLost) == 12);

struct sRequestCountDownAck : sRequestOf<28, 16>
{
    sRequestCountDownAck(int32_t iPlayer, int32_t iStep) : m_iPlayer(iPlayer), m_iStep(iStep) {}
    int32_t m_iPlayer;
    int32_t m_iStep;
};
static_assert(sizeof(sRequestCountDownAck) == 16);

// 29: built by nobody; a workstation asks to join.
struct sRequestJoin : sRequestOf<29, 12>
{
    static constexpr bool k_FIXED = false;
    int32_t m_iWorkstation = 0;
};
static_assert(sizeof(sRequestJoin) == 12);

struct sRequestStopReplay : sRequestOf<30, 8>
{
};
static_assert(sizeof(sRequestStopReplay) == 8);

// 31: a value of 0 restarts.
struct sRequestGameReset : sRequestOf<31, 12>
{
    explicit sRequestGameReset(uint8_t uValue = 0) : m_uValue(uValue) {}
    uint8_t m_uValue;
    uint8_t m_aFill[3] = {};
};
static_assert(sizeof(sRequestGameReset) == 12);

// Controls: 0 release all, 1 accelerate, 2 brake, 7 turn left, 8 turn right; at most 26.
struct sRequestCarControl : sRequestOf<32, 16>
{
    sRequestCarControl(uint8_t uPlayer, int32_t iControl, bool bPressed)
        : sRequestOf(uPlayer), m_iControl(iControl), m_uPressed(bPressed ? 1 : 0)
    {
    }
    int32_t m_iControl;
    uint8_t m_uPressed;
    uint8_t m_aFill[3] = {};
};
static_assert(sizeof(sRequestCarControl) == 16);

// Kinds: 0 steering, 1 second analog control, 2 accelerate, 3 brake.
struct sRequestCarAnalog : sRequestOf<33, 20>
{
    sRequestCarAnalog(uint8_t uPlayer, int32_t iValue, int32_t iValue2, int32_t iKind)
        : sRequestOf(uPlayer), m_iValue(iValue), m_iValue2(iValue2), m_iKind(iKind)
    {
    }
    int32_t m_iValue;
    int32_t m_iValue2;
    int32_t m_iKind;
};
static_assert(sizeof(sRequestCarAnalog) == 20);

struct sRequestLaunchBonus : sRequestOf<34, 8>
{
    explicit sRequestLaunchBonus(uint8_t uPlayer) : sRequestOf(uPlayer) {}
};
static_assert(sizeof(sRequestLaunchBonus) == 8);

// Step 1 forward, 0 backward; bonus 12 steps from the selected one.
struct sRequestSelectBonus : sRequestOf<35, 16>
{
    sRequestSelectBonus(uint8_t uPlayer, uint8_t uStep, int32_t iBonus)
        : sRequestOf(uPlayer), m_uStep(uStep), m_iBonus(iBonus)
    {
    }
    uint8_t m_uStep;
    uint8_t m_aFill[3] = {};
    int32_t m_iBonus;
};
static_assert(sizeof(sRequestSelectBonus) == 16 && offsetof(sRequestSelectBonus, m_iBonus) == 12);

// 36: a client's packed car state, every second step, unreliable.
struct sRequestCarState : sRequestOf<36, 52>
{
    explicit sRequestCarState(uint8_t uPlayer) : sRequestOf(uPlayer) {}
    uint8_t m_aState[42] = {};
    uint8_t m_aFill[2] = {};
};
static_assert(sizeof(sRequestCarState) == 52);

#pragma pack(push, 1)
// 37, 38, 39: built by nobody; a workstation drives a tracked object (1, 4 or 5 body states
// of 26 bytes).
struct sRequestTrackerHead : sRequestBase
{
    uint32_t m_uResidentID = 0;
    uint32_t m_uStamp = 0;
    int32_t m_iWorkstation = 0; // replaced by the transport's
};
template <uint8_t TYPE, uint16_t STATES> struct sRequestTracker : sRequestTrackerHead
{
    static constexpr uint32_t k_TYPE = TYPE;
    static constexpr bool k_FIXED = false;
    sRequestTracker()
    {
        m_eRequestType = TYPE;
        m_ePlayer = E_PLAYERS::E_PLAYER_SERVER;
        m_uSize = sizeof(*this);
    }
    uint8_t m_aStates[STATES] = {};
};
#pragma pack(pop)
using sRequestTracker1 = sRequestTracker<37, 26>;
using sRequestTracker4 = sRequestTracker<38, 104>;
using sRequestTracker5 = sRequestTracker<39, 130>;
static_assert(sizeof(sRequestTracker1) == 46 && sizeof(sRequestTracker5) == 150);

struct sRequest40 : sRequestOf<40, 12>
{
    sRequest40(uint8_t uValue1, uint8_t uValue2) : m_uValue1(uValue1), m_uValue2(uValue2) {}
    uint8_t m_uValue1;
    uint8_t m_uValue2;
    uint8_t m_aFill[2] = {};
};
static_assert(sizeof(sRequest40) == 12);

struct sRequestChallenge : sRequestOf<41, 12>
{
    sRequestChallenge(uint8_t uPlayer, int32_t iValue) : sRequestOf(uPlayer), m_iValue(iValue) {}
    int32_t m_iValue;
};
static_assert(sizeof(sRequestChallenge) == 12);

// 42: built by nobody; voice.
struct sRequestVoice : sRequestOf<42, 8>
{
    static constexpr bool k_FIXED = false;
};

// 45: reload the car tuning files.
struct sRequest45 : sRequestOf<45, 8>
{
};
static_assert(sizeof(sRequest45) == 8);

// 46: camera switch of a player.
struct sRequest46 : sRequestOf<46, 12>
{
    explicit sRequest46(uint8_t uPlayer) : sRequestOf(uPlayer) {}
    int32_t m_iValue = 0;
};
static_assert(sizeof(sRequest46) == 12);

// 47: position reset of a player's car.
struct sRequest47 : sRequestOf<47, 8>
{
    explicit sRequest47(uint8_t uPlayer) : sRequestOf(uPlayer) {}
};
static_assert(sizeof(sRequest47) == 8);
#pragma GCC diagnostic pop
