/*
 * Builds the per-user folder paths and picks a free screenshot name. Both folder functions go
 * through KnownFolder, which asks the shell for the path and puts it in the form that relative
 * names are appended to. MakeScreenshotName counts the matching files to get a starting number,
 * then probes single names until one is free.
 */
#include "lwfileutils.h"

#include "windows.h"

namespace
{
constexpr const char* k_USER_SUBFOLDERS = "Nimbrost/Quorvel/";

// The shell's wide path, narrowed character by character, with '/' separators, then exactly one
// separator and the user subfolders.
lcStringAlloc KnownFolder(REFKNOWNFOLDERID rId)
{
    PWSTR pWide = nullptr;
    lcStringAlloc sPath;
    sPath.AssignText("");
    if (SUCCEEDED(SHGetKnownFolderPath(rId, 0, nullptr, &pWide)) && pWide != nullptr)
    {
        char aChar[2] = {0, 0};
        for (const wchar_t* p = pWide; *p != 0; ++p)
        {
            aChar[0] = *p == L'\\' ? '/' : static_cast<char>(*p);
            sPath.AppendText(aChar);
        }
    }
    // The buffer is the caller's to free even when the lookup fails, and freeing null does
    // nothing. A failed lookup leaves sPath empty, so the result is then "/Nimbrost/Quorvel/".
    CoTaskMemFree(pWide);
    const uint32_t uLength = sPath.GetLength();
    if (uLength == 0 || sPath.GetText()[uLength - 1] != '/')
        sPath.AppendText("/"); // the root folder ends in its separator already
    sPath.AppendText(k_USER_SUBFOLDERS);
    return sPath;
}

uint32_t CountMatches(const lcStringAlloc& rPattern)
{
    WIN32_FIND_DATAA tData;
    HANDLE hFind = FindFirstFileA(rPattern.GetText(), &tData);
    if (hFind == INVALID_HANDLE_VALUE)
        return 0;
    // FindFirstFileA has already delivered the first match.
    uint32_t uCount = 1;
    while (FindNextFileA(hFind, &tData))
        ++uCount;
    FindClose(hFind);
    return uCount;
}

// In use means that the name exists, as a file or a folder, not that something has it open.
bool FileInUse(const lcStringAlloc& rPath)
{
    WIN32_FIND_DATAA tData;
    HANDLE hFind = FindFirstFileA(rPath.GetText(), &tData);
    if (hFind == INVALID_HANDLE_VALUE)
        return false;
    FindClose(hFind);
    return true;
}
} // namespace

lcStringAlloc GetSavedGamesFolder()
{
    return KnownFolder(FOLDERID_SavedGames);
}

lcStringAlloc GetLocalAppDataFolder()
{
    return KnownFolder(FOLDERID_LocalAppData);
}

bool MakeScreenshotName(lcStringAlloc& rName, const lcStringAlloc& rText)
{
    SYSTEMTIME tNow;
    GetLocalTime(&tNow);
    rName.Format("Save/Screenshots/%02d%02d%02d_", tNow.wYear - 2000, tNow.wMonth, tNow.wDay);
    rName.AppendText(rText.GetText());
    // The write file system's root is empty in this system: the folder is the whole prefix.
    lcStringAlloc sBase = GetSavedGamesFolder();
    sBase.Append(rName);
    lcStringAlloc sPattern(sBase);
    sPattern.AppendText("*.bmp");
    uint32_t uNumber = CountMatches(sPattern);
    lcStringAlloc sCandidate;
    // With 000 and 002 on disk the count is 2, 002 is taken, and 003 is chosen.
    for (;; ++uNumber)
    {
        sCandidate.Format("%s%03u.bmp", sBase.GetText(), uNumber);
        if (!FileInUse(sCandidate))
            break;
    }
    rName.Format("%s%03u.bmp", lcStringAlloc(rName).GetText(), uNumber);
    return true;
}
