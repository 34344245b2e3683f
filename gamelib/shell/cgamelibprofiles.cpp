// cGameLib: the player profiles of the four local slots. A profile is the remote-storage file
// of its name (its text) plus an empty local file of the same name; the options record names
// the file of each slot, and that name, not the shown player name, is where the profile is
// saved again.
#include "cgamelib.h"

#include <filesystem>

#include "cdatabank.h"
#include "cengines.h"
#include "ciniloader.h"
#include "cstringmanager.h"
#include "estrings.h"
#include "lcfilemanager.h"
#include "lcfilesystem.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcstringvector.h"
#include "lcinimanager.h"
#include "lciniwriter.h"
#include "lcmaths.h"
#include "lwfileutils.h"
#include "steam_api.h"

namespace
{
constexpr uint32_t k_LOCAL_SLOTS = 4;
constexpr int32_t k_PLAYER_NAMES_TEXT = 25; // one shown name per slot, a line each

lcStringAlloc NarrowCopy(const lcStringAlloc& rText)
{
    lcStringAlloc sCopy(rText);
    sCopy.ToNarrow();
    return sCopy;
}

bool EqualsNoCase(const lcStringFixed<126>& rFixed, const lcStringAlloc& rText)
{
    lcStringAlloc sFixed;
    sFixed.AssignText(rFixed.GetText());
    return sFixed.GetLength() == rText.GetLength() &&
           (sFixed.IsEmpty() || sFixed.EqualsNoCase(rText));
}

// Line uSlot of text 25, the text split at CR and LF; empty when there is no such line.
void SetShownName(uint32_t uSlot, sPlayerInfo& rInfo)
{
    rInfo.m_sName.Clear();
    if (g_pStrings == nullptr)
    {
        return;
    }
    lcStringAlloc sText;
    g_pStrings->GetString(E_STRINGS(k_PLAYER_NAMES_TEXT), sText);
    lcStringVector aLines;
    sText.Split(aLines, '\r', '\n');
    if (uSlot < aLines.Size())
    {
        rInfo.m_sName.AssignString(aLines[uSlot]);
    }
}
} // namespace

void cGameLib::SetDefaultProfile(uint32_t uSlot)
{
    sPlayerProfile& rProfile = m_pEngines->GetDataBank()->GetPlayerProfile(uSlot);
    rProfile.m_sPlayerInfo.Reset();
    rProfile.ResetPrivateInfo();
    lcStringAlloc sName;
    sName.Format("Player%u", uSlot + 1);
    rProfile.m_sPlayerInfo.m_sName.AssignString(sName);
    rProfile.m_sPlayerInfo.eCountry = E_COUNTRIES(lcRand() & 3);
}

void cGameLib::InitProfiles()
{
    for (uint32_t uSlot = 0; uSlot < k_LOCAL_SLOTS; ++uSlot)
    {
        SetDefaultProfile(uSlot);
    }
    sGameOptions& rOptions = m_pEngines->GetDataBank()->m_sOptions;
    for (uint32_t uSlot = 0; uSlot < k_LOCAL_SLOTS; ++uSlot)
    {
        if (rOptions.m_asProfileNames[uSlot].GetLength() != 0)
        {
            lcStringAlloc sName;
            sName.AssignText(rOptions.m_asProfileNames[uSlot].GetText());
            SelectProfile(uSlot, sName, false);
        }
    }
}

void cGameLib::SelectProfile(uint32_t uSlot, const lcStringAlloc& rName, bool bWriteOptions)
{
    LC_ASSERT(rName.GetLength() != 0, "szProfile.GetLength()!=0");
    ISteamRemoteStorage* pStorage = SteamRemoteStorage();
    if (uSlot >= k_LOCAL_SLOTS || pStorage == nullptr ||
        !pStorage->FileExists(NarrowCopy(rName).GetText()))
    {
        return;
    }
    LoadProfile(uSlot, rName);
    m_pEngines->GetDataBank()->m_sOptions.m_asProfileNames[uSlot].AssignString(rName);
    if (bWriteOptions)
    {
        WriteOptionFiles();
    }
}

// "Options.ini" to the per-user settings; "Profiles.ini" to the remote storage only. One save
// of the options gives one report: on a full disk both files fail, and the first says so.
void cGameLib::WriteOptionFiles()
{
    const sGameOptions& rOptions = m_pEngines->GetDataBank()->m_sOptions;
    lcStringAlloc sOptions = GetLocalAppDataFolder();
    sOptions.AppendText("Save/Settings/Options.ini");
    lcIniWriter tOptions;
    tOptions.Open(sOptions);
    cIniLoader::WriteOptions(tOptions, rOptions);
    const bool bOptionsSaved = tOptions.Save();
    lcStringAlloc sProfiles = GetSavedGamesFolder();
    sProfiles.AppendText("Save/User/Profiles.ini");
    lcIniWriter tProfiles;
    tProfiles.Open(sProfiles);
    cIniLoader::WriteGameplayOptions(tProfiles, rOptions);
    if (!tProfiles.SaveRemote(lcStringAlloc("Profiles.ini")) && bOptionsSaved)
    {
        LC_ERROR("Profiles.ini cannot be saved");
    }
}

void cGameLib::LoadProfile(uint32_t uSlot, const lcStringAlloc& rName)
{
    if (uSlot >= k_LOCAL_SLOTS)
    {
        return;
    }
    sPlayerProfile& rProfile = m_pEngines->GetDataBank()->GetPlayerProfile(uSlot);
    lcIni* pIni = g_pIniManager->OpenRemote(NarrowCopy(rName));
    rProfile.m_sPlayerInfo.Reset();
    rProfile.ResetPrivateInfo();
    if (pIni == nullptr || !cIniLoader::ReadProfile(pIni, rProfile))
    {
        LC_ERROR("Profile %s cannot be read", NarrowCopy(rName).GetText());
    }
    SetShownName(uSlot, rProfile.m_sPlayerInfo);
    if (pIni != nullptr)
    {
        g_pIniManager->Release(pIni);
    }
}

bool cGameLib::LoadProfileFile(sPlayerProfile& rProfile, const lcStringAlloc& rName)
{
    LC_ASSERT(rName.GetLength() != 0, "szProfile.GetLength()!=0");
    lcIni* pIni = g_pIniManager->OpenRemote(NarrowCopy(rName));
    const bool bRead = cIniLoader::ReadProfile(pIni, rProfile);
    if (pIni != nullptr)
    {
        g_pIniManager->Release(pIni);
    }
    return bRead;
}

bool cGameLib::CreateProfile(const lcStringAlloc& rName, int32_t eCountry, int32_t iDifficulty)
{
    sPlayerProfile sProfile;
    sProfile.m_sPlayerInfo.Reset();
    sProfile.ResetPrivateInfo();
    sProfile.m_sPlayerInfo.m_sName.AssignString(rName);
    sProfile.m_sPlayerInfo.eCountry = E_COUNTRIES(eCountry);
    sProfile.m_sPlayerInfo.m_iDifficulty = iDifficulty;
    return WriteProfileFile(sProfile, rName);
}

bool cGameLib::WriteProfileFile(const sPlayerProfile& rProfile, const lcStringAlloc& rFileName)
{
    const lcStringAlloc sName = NarrowCopy(rFileName);
    if (!cIniLoader::IsValidProfileName(sName.GetText()))
    {
        LC_ERROR("Profile name %s is not a valid file name; profile not saved", sName.GetText());
        return false;
    }
    lcStringAlloc sPath = GetSavedGamesFolder();
    sPath.AppendText("Save/User/Profile/");
    sPath.Append(sName);
    sPath.AppendText(".ini");
    lcFileSystem* pSystem = g_pFileManager->GetWriteFileSystem();
    if (pSystem == nullptr)
    {
        pSystem = g_pFileManager->GetFileSystem(0);
    }
    const bool bLocalExisted = pSystem != nullptr && pSystem->FileExists(sPath);
    lcFileHandle* pLocal = pSystem != nullptr ? pSystem->Open(sPath, 2) : nullptr;
    if (pLocal == nullptr)
    {
        LC_ERROR("Can't open file %s for writing", sPath.GetText());
        return false;
    }
    pSystem->Close(pLocal);
    lcIniWriter tWriter;
    tWriter.Open(sPath);
    if (!cIniLoader::WriteProfile(tWriter, rProfile) || !tWriter.SaveRemote(sName))
    {
        LC_ERROR("Profile %s cannot be saved; the previous one is kept", sName.GetText());
        // A profile that was never saved leaves no empty file of its own behind (a full disk).
        if (!bLocalExisted)
        {
            std::error_code tError;
            std::filesystem::remove(std::filesystem::path(sPath.GetText()), tError);
        }
        return false;
    }
    return true;
}

// A slot without a profile file saves under its player name and selects it.
bool cGameLib::SaveProfile(uint32_t uSlot)
{
    if (uSlot >= k_LOCAL_SLOTS)
    {
        return false;
    }
    sGameOptions& rOptions = m_pEngines->GetDataBank()->m_sOptions;
    const sPlayerProfile& rProfile = m_pEngines->GetDataBank()->GetPlayerProfile(uSlot);
    lcStringAlloc sFileName;
    sFileName.AssignText(rOptions.m_asProfileNames[uSlot].GetText());
    const bool bSelected = !sFileName.IsEmpty();
    if (!bSelected)
    {
        sFileName.AssignText(rProfile.m_sPlayerInfo.m_sName.GetText());
    }
    if (!WriteProfileFile(rProfile, sFileName))
    {
        return false;
    }
    if (!bSelected)
    {
        SelectProfile(uSlot, sFileName, true);
    }
    return true;
}

// Every slot that used the deleted profile starts over with a fresh default profile.
bool cGameLib::DeleteProfile(const lcStringAlloc& rName)
{
    ISteamRemoteStorage* pStorage = SteamRemoteStorage();
    const lcStringAlloc sName = NarrowCopy(rName);
    if (pStorage == nullptr || !pStorage->FileDelete(sName.GetText()))
    {
        LC_TRACE("Profile %s cannot be deleted", sName.GetText());
        return false;
    }
    sGameOptions& rOptions = m_pEngines->GetDataBank()->m_sOptions;
    bool bChanged = false;
    for (uint32_t uSlot = 0; uSlot < k_LOCAL_SLOTS; ++uSlot)
    {
        if (EqualsNoCase(rOptions.m_asProfileNames[uSlot], sName))
        {
            SetDefaultProfile(uSlot);
            rOptions.m_asProfileNames[uSlot].Clear();
            bChanged = true;
        }
    }
    if (bChanged)
    {
        WriteOptionFiles();
    }
    return true;
}
