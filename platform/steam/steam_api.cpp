// API lifetime, callback registration and delivery, and the user interface.
#include "steam_api.h"
#include "steam_internal.h"

#include <algorithm>
#include <cstdlib>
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
