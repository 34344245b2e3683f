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
