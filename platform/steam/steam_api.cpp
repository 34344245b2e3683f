// API lifetime, callback registration and delivery, and the user interface.
#include "steam_api.h"
#include "steam_internal.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace
{
struct sPendingCallback
{
    int m_iCallback;
    std::vector<unsigned char> m_aData;
};

std::vector<CCallbackBase*> g_apRegistered;
std::vector<sPendingCallback> g_aPending;

class cSteamUser final : public ISteamUser
{
public:
    bool BLoggedOn() override { return true; }
};

cSteamUser g_tSteamUser;
} // namespace

std::string SteamUserFolder()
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
    return sHome + "/Nimbrost/Quorvel/Save/";
}

bool SteamReplaceFile(const std::string& sPath, const void* pData, size_t uSize)
{
    const std::string sTemp = sPath + ".tmp";
    std::FILE* pFile = std::fopen(sTemp.c_str(), "wb");
    if (pFile == nullptr)
    {
        return false;
    }
    bool bDone = (uSize == 0 || std::fwrite(pData, 1, uSize, pFile) == uSize) &&
                 std::fflush(pFile) == 0 && _commit(_fileno(pFile)) == 0;
    bDone = std::fclose(pFile) == 0 && bDone;
    bDone = bDone && MoveFileExA(sTemp.c_str(), sPath.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    if (!bDone)
    {
        std::error_code tError;
        std::filesystem::remove(sTemp, tError);
    }
    return bDone;
}

void SteamQueueCallback(int iCallback, const void* pData, size_t uSize)
{
    const auto* pBytes = static_cast<const unsigned char*>(pData);
    g_aPending.push_back({iCallback, std::vector<unsigned char>(pBytes, pBytes + uSize)});
}

bool SteamAPI_Init()
{
    g_aPending.clear();
    SteamResetUserStats();
    return true;
}

void SteamAPI_RunCallbacks()
{
    // Taken first: a handler may queue or register further callbacks.
    std::vector<sPendingCallback> aPending;
    aPending.swap(g_aPending);
    for (sPendingCallback& rPending : aPending)
    {
        const std::vector<CCallbackBase*> apTargets = g_apRegistered;
        for (CCallbackBase* pCallback : apTargets)
        {
            const bool bStillRegistered = std::find(g_apRegistered.begin(), g_apRegistered.end(),
                                                    pCallback) != g_apRegistered.end();
            if (bStillRegistered && pCallback->m_iCallback == rPending.m_iCallback)
                pCallback->Run(rPending.m_aData.data());
        }
    }
}

void SteamAPI_Shutdown()
{
    g_aPending.clear();
    SteamResetUserStats();
}

void SteamAPI_RegisterCallback(CCallbackBase* pCallback, int iCallback)
{
    if (pCallback == nullptr)
        return;
    SteamAPI_UnregisterCallback(pCallback);
    pCallback->m_iCallback = iCallback;
    pCallback->m_nCallbackFlags |= CCallbackBase::k_ECallbackFlagsRegistered;
    g_apRegistered.push_back(pCallback);
}

void SteamAPI_UnregisterCallback(CCallbackBase* pCallback)
{
    if (pCallback == nullptr)
        return;
    pCallback->m_nCallbackFlags &= static_cast<uint8_t>(~CCallbackBase::k_ECallbackFlagsRegistered);
    g_apRegistered.erase(std::remove(g_apRegistered.begin(), g_apRegistered.end(), pCallback),
                         g_apRegistered.end());
}

ISteamUser* SteamUser()
{
    return &g_tSteamUser;
}
