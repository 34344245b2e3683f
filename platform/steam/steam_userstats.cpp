// User statistics: achieved flags kept in a small INI file of the per-user folder.
#include "steam_api.h"
#include "steam_internal.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

namespace
{
const char* const k_pSTATS_FILE = "UserStats.ini";

// Achievement API names: upper-case letters, digits and '_', as registered with Steam.
bool IsValidName(const char* pchName)
{
    if (pchName == nullptr || pchName[0] == 0 || strlen(pchName) > 128)
        return false;
    for (const char* p = pchName; *p != 0; ++p)
    {
        if (!std::isupper(static_cast<unsigned char>(*p)) &&
            !std::isdigit(static_cast<unsigned char>(*p)) && *p != '_')
            return false;
    }
    return true;
}

std::string Trim(const std::string& s)
{
    const size_t uFirst = s.find_first_not_of(" \t\r\n");
    if (uFirst == std::string::npos)
        return std::string();
    const size_t uLast = s.find_last_not_of(" \t\r\n");
    return s.substr(uFirst, uLast - uFirst + 1);
}

class cUserStats final : public ISteamUserStats
{
public:
    void Reset()
    {
        m_bReceived = false;
        m_tAchieved.clear();
    }

    bool RequestCurrentStats() override
    {
        Load();
        m_bReceived = true;
        UserStatsReceived_t tAnswer{};
        tAnswer.m_nGameID = 0;
        tAnswer.m_eResult = 1;
        tAnswer.m_steamIDUser = 1;
        SteamQueueCallback(UserStatsReceived_t::k_iCallback, &tAnswer, sizeof(tAnswer));
        return true;
    }

    bool GetAchievement(const char* pchName, bool* pbAchieved) override
    {
        if (!m_bReceived || !IsValidName(pchName) || pbAchieved == nullptr)
            return false;
        const auto it = m_tAchieved.find(pchName);
        *pbAchieved = it != m_tAchieved.end() && it->second;
        return true;
    }

    bool SetAchievement(const char* pchName) override
    {
        if (!m_bReceived || !IsValidName(pchName))
            return false;
        m_tAchieved[pchName] = true;
        return true;
    }

    bool StoreStats() override
    {
        const std::string sFolder = SteamUserFolder();
        if (!m_bReceived || sFolder.empty())
            return false;
        std::error_code tError;
        std::filesystem::create_directories(sFolder, tError);
        std::string sText = "[Achievements]\n";
        for (const auto& [sName, bAchieved] : m_tAchieved)
            sText += sName + " = " + (bAchieved ? "1" : "0") + "\n";
        return SteamReplaceFile(sFolder + k_pSTATS_FILE, sText.data(), sText.size());
    }

private:
    // Lines "NAME = 0|1" of the section [Achievements]; anything else is skipped.
    void Load()
    {
        m_tAchieved.clear();
        const std::string sFolder = SteamUserFolder();
        if (sFolder.empty())
            return;
        FILE* pFile = fopen((sFolder + k_pSTATS_FILE).c_str(), "rb");
        if (pFile == nullptr)
            return;
        char aLine[256];
        bool bInSection = false;
        while (fgets(aLine, sizeof(aLine), pFile) != nullptr)
        {
            const std::string sLine = Trim(aLine);
            if (!sLine.empty() && sLine[0] == '[')
            {
                bInSection = sLine == "[Achievements]";
                continue;
            }
            const size_t uEqual = sLine.find('=');
            if (!bInSection || uEqual == std::string::npos)
                continue;
            const std::string sName = Trim(sLine.substr(0, uEqual));
            const std::string sValue = Trim(sLine.substr(uEqual + 1));
            if (IsValidName(sName.c_str()))
                m_tAchieved[sName] = sValue == "1";
        }
        fclose(pFile);
    }

    bool m_bReceived = false;
    std::map<std::string, bool> m_tAchieved;
};

cUserStats g_tUserStats;
} // namespace

void SteamResetUserStats()
{
    g_tUserStats.Reset();
}

ISteamUserStats* SteamUserStats()
{
    return &g_tUserStats;
}
