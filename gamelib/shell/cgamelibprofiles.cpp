// cGameLib: the player profiles of the four local slots. A profile is the remote-storage file
// of its name (its text) plus an empty local file of the same name; the options record names
// the file of each slot, and that name, not the shown player name, is where the profile is
// saved again.
#include "cgamelib.h"

#include <filesystem>
#include <utility>

#include "cdatabank.h"
#include "cengines.h"
#include "ciniloader.h"
#include "lcfilemanager.h"
#include "lcfilesystem.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lciniwriter.h"
#include "lcmaths.h"
#include "lwfileutils.h"
#include "steam_api.h"

namespace
{
constexpr uint32_t k_LOCAL_SLOTS = 4;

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

// The profile's text, or null when it is missing, empty, over the text limit or not parsed.
// The size is checked here so that the INI manager's own report of a large file does not come
// on top of the caller's.
lcIni* OpenProfile(const lcStringAlloc& rName)
{
    const lcStringAlloc sName = NarrowCopy(rName);
    ISteamRemoteStorage* pStorage = SteamRemoteStorage();
    if (pStorage == nullptr || !pStorage->FileExists(sName.GetText()) ||
        pStorage->GetFileSize(sName.GetText()) > static_cast<int32_t>(lcIni::k_MAX_TEXT_BYTES))
    {
        return nullptr;
    }
    return g_pIniManager->OpenRemote(sName);
}

// The first slot other than uExcept whose options name is that name (without case), or
// k_LOCAL_SLOTS when none.
uint32_t FindOtherSlot(const sGameOptions& rOptions, const lcStringAlloc& rName, uint32_t uExcept)
{
    for (uint32_t uSlot = 0; uSlot < k_LOCAL_SLOTS; ++uSlot)
    {
        if (uSlot != uExcept && EqualsNoCase(rOptions.m_asProfileNames[uSlot], rName))
        {
            return uSlot;
        }
    }
    return k_LOCAL_SLOTS;
}

// The local copy of a profile ("Save/User/Profile/<name>.ini") and the file system that
// writes it.
lcFileSystem* LocalProfileFile(const lcStringAlloc& rName, lcStringAlloc& rPath)
{
    rPath = GetSavedGamesFolder();
    rPath.AppendText("Save/User/Profile/");
    rPath.Append(rName);
    rPath.AppendText(".ini");
    lcFileSystem* pSystem = g_pFileManager->GetWriteFileSystem();
    return pSystem != nullptr ? pSystem : g_pFileManager->GetFileSystem(0);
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

// A slot that lost its profile goes back to what a start without a chosen profile gives: slot 0
// to "Player1" (loaded when that profile exists), the others to no profile.
void cGameLib::FallBackProfile(uint32_t uSlot)
{
    // A slot that never loaded its profile holds the defaults already; drawing its country again
    // would change the game's random sequence for nothing.
    if (m_abProfileLoaded[uSlot])
    {
        SetDefaultProfile(uSlot);
    }
    m_abProfileLoaded[uSlot] = false;
    lcStringFixed<126>& rName = m_pEngines->GetDataBank()->m_sOptions.m_asProfileNames[uSlot];
    rName.Clear();
    if (uSlot != 0)
    {
        return;
    }
    const lcStringAlloc sPlayer1("Player1");
    const sGameOptions& rOptions = m_pEngines->GetDataBank()->m_sOptions;
    if (FindOtherSlot(rOptions, sPlayer1, 0) != k_LOCAL_SLOTS)
    {
        return; // another slot holds it: no profile
    }
    rName.AssignText("Player1");
    ISteamRemoteStorage* pStorage = SteamRemoteStorage();
    if (pStorage != nullptr && pStorage->FileExists("Player1"))
    {
        SelectProfile(0, sPlayer1, false);
    }
}

void cGameLib::InitProfiles()
{
    for (uint32_t uSlot = 0; uSlot < k_LOCAL_SLOTS; ++uSlot)
    {
        SetDefaultProfile(uSlot);
        m_abProfileLoaded[uSlot] = false;
    }
    sGameOptions& rOptions = m_pEngines->GetDataBank()->m_sOptions;
    for (uint32_t uSlot = 0; uSlot < k_LOCAL_SLOTS; ++uSlot)
    {
        if (rOptions.m_asProfileNames[uSlot].GetLength() != 0)
        {
            lcStringAlloc sName;
            sName.AssignText(rOptions.m_asProfileNames[uSlot].GetText());
            if (FindOtherSlot(rOptions, sName, uSlot) < uSlot)
            {
                FallBackProfile(uSlot); // an earlier slot has it
                continue;
            }
            SelectProfile(uSlot, sName, false);
            if (!m_abProfileLoaded[uSlot])
            {
                FallBackProfile(uSlot);
            }
        }
    }
}

void cGameLib::SelectProfile(uint32_t uSlot, const lcStringAlloc& rName, bool bWriteOptions)
{
    LC_ASSERT_AS(rName.GetLength() != 0, "szProfile.GetLength()!=0");
    ISteamRemoteStorage* pStorage = SteamRemoteStorage();
    if (uSlot >= k_LOCAL_SLOTS || pStorage == nullptr ||
        !pStorage->FileExists(NarrowCopy(rName).GetText()))
    {
        return;
    }
    if (!LoadProfile(uSlot, rName))
    {
        return;
    }
    sGameOptions& rOptions = m_pEngines->GetDataBank()->m_sOptions;
    rOptions.m_asProfileNames[uSlot].AssignString(rName);
    m_abProfileLoaded[uSlot] = true;
    // One profile, one slot: two slots saving their own copies would undo each other's progress,
    // so the slot that had it falls back.
    const lcStringAlloc sName = NarrowCopy(rName);
    for (uint32_t uOther = FindOtherSlot(rOptions, sName, uSlot); uOther != k_LOCAL_SLOTS;
         uOther = FindOtherSlot(rOptions, sName, uSlot))
    {
        FallBackProfile(uOther);
    }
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

// Read aside first: a file that cannot be read (no player name, too large, not parsed) leaves
// the slot as it was, so its next save cannot replace that file with a reset profile.
bool cGameLib::LoadProfile(uint32_t uSlot, const lcStringAlloc& rName)
{
    if (uSlot >= k_LOCAL_SLOTS)
    {
        return false;
    }
    sPlayerProfile sRead;
    sRead.m_sPlayerInfo.Reset();
    lcIni* pIni = OpenProfile(rName);
    const bool bRead = pIni != nullptr && cIniLoader::ReadProfile(pIni, sRead);
    if (pIni != nullptr)
    {
        g_pIniManager->Release(pIni);
    }
    if (!bRead)
    {
        LC_ERROR("Profile %s cannot be read; it is not chosen and is left as it is",
                 NarrowCopy(rName).GetText());
        return false;
    }
    // The players tell each other apart by the name they chose: the profile's file name.
    sRead.m_sPlayerInfo.m_sName.AssignString(NarrowCopy(rName));
    sPlayerProfile& rProfile = m_pEngines->GetDataBank()->GetPlayerProfile(uSlot);
    rProfile = std::move(sRead);
    return true;
}

bool cGameLib::LoadProfileFile(sPlayerProfile& rProfile, const lcStringAlloc& rName)
{
    LC_ASSERT_AS(rName.GetLength() != 0, "szProfile.GetLength()!=0");
    lcIni* pIni = OpenProfile(rName);
    if (pIni == nullptr)
    {
        // Missing, empty or too large: the profile lists leave it out.
        LC_TRACE("Profile %s cannot be opened", NarrowCopy(rName).GetText());
        return false;
    }
    const bool bRead = cIniLoader::ReadProfile(pIni, rProfile);
    g_pIniManager->Release(pIni);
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
    lcStringAlloc sPath;
    lcFileSystem* pSystem = LocalProfileFile(sName, sPath);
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
    ISteamRemoteStorage* pStorage = SteamRemoteStorage();
    if (!m_abProfileLoaded[uSlot] && pStorage != nullptr &&
        pStorage->FileExists(NarrowCopy(sFileName).GetText()))
    {
        LC_TRACE("Profile %s was not loaded by slot %u; it is not replaced",
                 NarrowCopy(sFileName).GetText(), uSlot);
        return false;
    }
    if (!WriteProfileFile(rProfile, sFileName))
    {
        return false;
    }
    if (!bSelected)
    {
        SelectProfile(uSlot, sFileName, true);
    }
    m_abProfileLoaded[uSlot] = true;
    return true;
}

bool cGameLib::IsProfileStored(const lcStringAlloc& rName) const
{
    ISteamRemoteStorage* pStorage = SteamRemoteStorage();
    return pStorage == nullptr || pStorage->FileExists(NarrowCopy(rName).GetText());
}

// Every slot that used the deleted profile falls back as at a start without it. The empty local
// file goes too: the profile lists, their limit and the name check count local files.
bool cGameLib::DeleteProfile(const lcStringAlloc& rName)
{
    ISteamRemoteStorage* pStorage = SteamRemoteStorage();
    const lcStringAlloc sName = NarrowCopy(rName);
    if (pStorage == nullptr || !pStorage->FileDelete(sName.GetText()))
    {
        LC_TRACE("Profile %s cannot be deleted", sName.GetText());
        return false;
    }
    lcStringAlloc sPath;
    lcFileSystem* pSystem = LocalProfileFile(sName, sPath);
    if (pSystem != nullptr && pSystem->FileExists(sPath) && !pSystem->Remove(sPath))
    {
        LC_TRACE("Local file %s cannot be removed", sPath.GetText());
    }
    sGameOptions& rOptions = m_pEngines->GetDataBank()->m_sOptions;
    bool bChanged = false;
    for (uint32_t uSlot = 0; uSlot < k_LOCAL_SLOTS; ++uSlot)
    {
        if (EqualsNoCase(rOptions.m_asProfileNames[uSlot], sName))
        {
            FallBackProfile(uSlot);
            bChanged = true;
        }
    }
    if (bChanged)
    {
        WriteOptionFiles();
    }
    return true;
}
