#pragma once
// Our stand-in of the Steamworks API: only the calls the game makes.
#include <cstdint>

typedef int32_t int32;

#define STEAMREMOTESTORAGE_INTERFACE_VERSION "STEAMREMOTESTORAGE_INTERFACE_VERSION014"

// Remote storage of the current user. The stand-in keeps each file, under its remote name, in
// the per-user folder "Nimbrost/Quorvel/Save/Remote/" of the XDG data home. Always available.
class ISteamRemoteStorage
{
public:
    virtual bool FileWrite(const char* pchFile, const void* pvData, int32 cubData) = 0;
    virtual int32 FileRead(const char* pchFile, void* pvData, int32 cubDataToRead) = 0;
    virtual bool FileDelete(const char* pchFile) = 0;
    virtual bool FileExists(const char* pchFile) = 0;
    virtual int32 GetFileSize(const char* pchFile) = 0;

protected:
    ~ISteamRemoteStorage() = default;
};

// The interface of the current user's context; null when the folder cannot be known.
ISteamRemoteStorage* SteamRemoteStorage();

typedef uint64_t uint64;

// Start and end of the API for one pass of the restart loop; callbacks are delivered only by
// SteamAPI_RunCallbacks, on the thread that calls it.
bool SteamAPI_Init();
void SteamAPI_RunCallbacks();
void SteamAPI_Shutdown();

// A callback object; registered objects receive every queued callback of their id.
class CCallbackBase
{
public:
    enum
    {
        k_ECallbackFlagsRegistered = 0x01
    };
    virtual void Run(void* pvParam) = 0;

    uint8_t m_nCallbackFlags = 0;
    int m_iCallback = 0;

protected:
    ~CCallbackBase() = default;
};

void SteamAPI_RegisterCallback(CCallbackBase* pCallback, int iCallback);
void SteamAPI_UnregisterCallback(CCallbackBase* pCallback); // harmless when not registered

// A callback bound by hand to an object and one of its handlers.
template <class T, class P> class CCallbackManual : public CCallbackBase
{
public:
    typedef void (T::*func_t)(P*);

    CCallbackManual() = default;
    ~CCallbackManual() { Unregister(); }
    CCallbackManual(const CCallbackManual&) = delete;
    CCallbackManual& operator=(const CCallbackManual&) = delete;

    void Register(T* pObj, func_t pFunc)
    {
        m_pObj = pObj;
        m_pFunc = pFunc;
        SteamAPI_RegisterCallback(this, P::k_iCallback);
    }
    void Unregister() { SteamAPI_UnregisterCallback(this); }
    bool IsRegistered() const { return (m_nCallbackFlags & k_ECallbackFlagsRegistered) != 0; }
    void Run(void* pvParam) override { (m_pObj->*m_pFunc)(static_cast<P*>(pvParam)); }

private:
    T* m_pObj = nullptr;
    func_t m_pFunc = nullptr;
};

#define STEAMUSERSTATS_INTERFACE_VERSION "STEAMUSERSTATS_INTERFACE_VERSION011"
#define STEAMUSER_INTERFACE_VERSION "SteamUser020"

// Answer to RequestCurrentStats.
struct UserStatsReceived_t
{
    enum
    {
        k_iCallback = 1101
    };
    uint64 m_nGameID;
    int32 m_eResult; // 1: OK
    uint64 m_steamIDUser;
};

class ISteamUser
{
public:
    virtual bool BLoggedOn() = 0;

protected:
    ~ISteamUser() = default;
};

// The stand-in keeps the achieved flags in "Nimbrost/Quorvel/Save/UserStats.ini" of the XDG
// data home. The flags are read by RequestCurrentStats; Get and Set fail before it, and only
// StoreStats writes the file (whole, beside it first, then renamed).
class ISteamUserStats
{
public:
    virtual bool RequestCurrentStats() = 0;
    virtual bool GetAchievement(const char* pchName, bool* pbAchieved) = 0;
    virtual bool SetAchievement(const char* pchName) = 0;
    virtual bool StoreStats() = 0;

protected:
    ~ISteamUserStats() = default;
};

ISteamUser* SteamUser();           // always available, logged on
ISteamUserStats* SteamUserStats(); // always available
