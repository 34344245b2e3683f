#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "globalsbase.h"     // sPlayerInfo, sGameParams, held by value
#include "lcmemorymanager.h" // LC_ALLOC in NewRequest

// Common start of every request, 8 bytes, little-endian: type, player (E_PLAYERS), total size
// in bytes, simulation-loop stamp (written by the request inbox). Payload from byte 8.
struct sRequestBase
{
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

// Request types that the game shell posts.
enum E_REQUESTTYPE : uint8_t
{
    E_REQUESTTYPE_NONE = 0,
    E_REQUESTTYPE_CREATEWORLD = 1,
    E_REQUESTTYPE_UNLOADMAP = 2,
    E_REQUESTTYPE_LEVELOBJECTFILE = 3,
    E_REQUESTTYPE_LOADLEVEL = 6,
    E_REQUESTTYPE_LEVELLOADED = 7,
    E_REQUESTTYPE_PLAYERINFO = 14,
    E_REQUESTTYPE_REMOVEPLAYER = 15,
    E_REQUESTTYPE_GAMEPARAMS = 22,
    E_REQUESTTYPE_STARTGAME = 25,
    E_REQUESTTYPE_GAMESTATUS = 26,
    E_REQUESTTYPE_MAX = 128
};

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

// Request 15: empty the slot of a player (player byte = the slot).
struct sRequestRemovePlayer : sRequestBase
{
    explicit sRequestRemovePlayer(uint8_t uPlayer) : sRequestBase(15, uPlayer, 8) {}
};
static_assert(sizeof(sRequestRemovePlayer) == 8);

// Request 7: the level whose request 6 came before is loaded (batch loader).
struct sRequestLevelLoaded : sRequestBase
{
    sRequestLevelLoaded() : sRequestBase(7, E_PLAYERS::E_PLAYER_SERVER, 8) {}
};
static_assert(sizeof(sRequestLevelLoaded) == 8);

// Request 8: prepare the level's scene for drawing.
struct sRequestOptimizeScene : sRequestBase
{
    sRequestOptimizeScene() : sRequestBase(8, E_PLAYERS::E_PLAYER_SERVER, 8) {}
};
static_assert(sizeof(sRequestOptimizeScene) == 8);

// Requests that the game shell builds; every one concerns the game (player byte SERVER),
// but for the player request.
// Request 1: create the world of a universe (the level's world number).
struct sRequestCreateWorld : sRequestBase
{
    explicit sRequestCreateWorld(int32_t iWorld) : sRequestBase(1, E_PLAYERS::E_PLAYER_SERVER, 12), m_iWorld(iWorld) {}
    int32_t m_iWorld = 0;
};
static_assert(sizeof(sRequestCreateWorld) == 12);

struct sRequestUnloadMap : sRequestBase
{
    sRequestUnloadMap() : sRequestBase(2, E_PLAYERS::E_PLAYER_SERVER, 8) {}
};
static_assert(sizeof(sRequestUnloadMap) == 8);

struct sRequestLevelObjectFile : sRequestBase
{
    explicit sRequestLevelObjectFile(const char* pFileName);
    lcStringFixed<126> m_sFileName; // the level's object file
};
static_assert(sizeof(sRequestLevelObjectFile) == 136);

struct sRequestLoadLevel : sRequestBase
{
    explicit sRequestLoadLevel(const char* pLevelPath);
    lcStringFixed<126> m_sLevelPath;
};
static_assert(sizeof(sRequestLoadLevel) == 136);

struct sRequestPlayerInfo : sRequestBase
{
    sRequestPlayerInfo();
    int32_t m_iWorkstation = 0;
    int32_t m_iLocalPlayer = 0; // -1 for a computer driver
    sPlayerInfo m_sPlayerInfo;
    int32_t m_iNetStatus = 0;                   // the sender's network status
    int32_t m_iSlot = E_PLAYERS::E_PLAYER_NONE; // wanted slot, 9 any
    uint8_t m_bComputerDriver = 0;
    uint8_t m_uFlag = 0;
    uint8_t m_aFill[6] = {};
};
static_assert(sizeof(sRequestPlayerInfo) == 112);

struct sRequestGameParams : sRequestBase
{
    explicit sRequestGameParams(const sGameParams& rParams);
    sGameParams m_sGameParams;
};
static_assert(sizeof(sRequestGameParams) == 1080);

struct sRequestStartGame : sRequestBase
{
    sRequestStartGame(uint8_t uStart, uint8_t uValue);
    uint8_t m_uStart = 0;
    uint8_t m_uValue = 0; // championship flag
    uint8_t m_aFill[2] = {};
};
static_assert(sizeof(sRequestStartGame) == 12);

struct sRequestGameStatus : sRequestBase
{
    sRequestGameStatus(int32_t iWorkstation, int32_t iStatus); // note the order
    int32_t m_iStatus = 0;
    int32_t m_iWorkstation = -1; // -1 without a network activity
};
static_assert(sizeof(sRequestGameStatus) == 16);
