// Remote storage over files in a per-user folder.
#include "steam_api.h"
#include "steam_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{
// The XDG data home, as the known folders of the Win32 stand-in.
std::string RemoteFolder()
{
    std::string sHome;
    const char* pXdg = getenv("XDG_DATA_HOME");
    const char* pHome = getenv("HOME");
    if (pXdg != nullptr && pXdg[0] == '/')
        sHome = pXdg;
    else if (pHome != nullptr && pHome[0] != 0)
        sHome = std::string(pHome) + "/.local/share";
    if (sHome.empty())
        return std::string();
    return sHome + "/Nimbrost/Quorvel/Save/Remote/";
}

// A remote name is a bare file name: no folder part may escape the storage folder.
bool PathOf(const char* pchFile, std::string& rPath)
{
    if (pchFile == nullptr || pchFile[0] == 0 || strchr(pchFile, '/') != nullptr ||
        strchr(pchFile, '\\') != nullptr || strcmp(pchFile, ".") == 0 || strcmp(pchFile, "..") == 0)
        return false;
    const std::string sFolder = RemoteFolder();
    if (sFolder.empty())
        return false;
    rPath = sFolder + pchFile;
    return true;
}

class cRemoteStorage final : public ISteamRemoteStorage
{
public:
    bool FileWrite(const char* pchFile, const void* pvData, int32 cubData) override
    {
        std::string sPath;
        if (!PathOf(pchFile, sPath) || cubData < 0 || (pvData == nullptr && cubData > 0))
            return false;
        std::error_code tError;
        std::filesystem::create_directories(RemoteFolder(), tError);
        return SteamReplaceFile(sPath, pvData, static_cast<size_t>(cubData));
    }

    int32 FileRead(const char* pchFile, void* pvData, int32 cubDataToRead) override
    {
        std::string sPath;
        if (!PathOf(pchFile, sPath) || pvData == nullptr || cubDataToRead <= 0)
            return 0;
        FILE* pFile = fopen(sPath.c_str(), "rb");
        if (pFile == nullptr)
            return 0;
        const size_t uRead = fread(pvData, 1, static_cast<size_t>(cubDataToRead), pFile);
        fclose(pFile);
        return static_cast<int32>(uRead);
    }

    bool FileDelete(const char* pchFile) override
    {
        std::string sPath;
        std::error_code tError;
        return PathOf(pchFile, sPath) && std::filesystem::remove(sPath, tError);
    }

    bool FileExists(const char* pchFile) override
    {
        std::string sPath;
        std::error_code tError;
        return PathOf(pchFile, sPath) && std::filesystem::is_regular_file(sPath, tError);
    }

    int32 GetFileSize(const char* pchFile) override
    {
        std::string sPath;
        std::error_code tError;
        if (!PathOf(pchFile, sPath))
            return 0;
        const auto uSize = std::filesystem::file_size(sPath, tError);
        return tError || uSize > 0x7FFFFFFF ? 0 : static_cast<int32>(uSize);
    }
};

cRemoteStorage g_tRemoteStorage;
} // namespace

ISteamRemoteStorage* SteamRemoteStorage()
{
    return &g_tRemoteStorage;
}
