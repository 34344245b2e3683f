// Known folders, the COM allocator and the user interface language.
#include "win32_user.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

const KNOWNFOLDERID FOLDERID_SavedGames = {
    0x4C5C32FF, 0xBB9D, 0x43B0, {0xB5, 0xB4, 0x2D, 0x72, 0xE5, 0x4E, 0xAA, 0xA4}};
const KNOWNFOLDERID FOLDERID_LocalAppData = {
    0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};

namespace
{
bool SameGuid(const GUID& rA, const GUID& rB)
{
    return memcmp(&rA, &rB, sizeof(GUID)) == 0;
}

// The real system's form: one separator between components and none at the end, so that a
// caller appending "/<name>" never makes a doubled separator ("/" alone stays the root).
std::string OneSeparatorEach(const std::string& sPath)
{
    std::string sForm;
    for (const char c : sPath)
    {
        if (c != '/' || sForm.empty() || sForm.back() != '/')
            sForm += c;
    }
    if (sForm.size() > 1 && sForm.back() == '/')
        sForm.pop_back();
    return sForm;
}

// Both folders are the XDG data home; "" when neither it nor HOME is known.
std::string DataHome()
{
    const char* pXdg = getenv("XDG_DATA_HOME");
    if (pXdg != nullptr && pXdg[0] == '/')
        return pXdg;
    const char* pHome = getenv("HOME");
    if (pHome != nullptr && pHome[0] != 0)
        return std::string(pHome) + "/.local/share";
    return std::string();
}
} // namespace

HRESULT WINAPI SHGetKnownFolderPath(REFKNOWNFOLDERID rfid, DWORD dwFlags, HANDLE hToken,
                                    PWSTR* ppszPath)
{
    if (ppszPath == nullptr)
        return E_INVALIDARG;
    *ppszPath = nullptr;
    if (!SameGuid(rfid, FOLDERID_SavedGames) && !SameGuid(rfid, FOLDERID_LocalAppData))
        return E_INVALIDARG;
    const std::string sPath = OneSeparatorEach(DataHome());
    if (sPath.empty())
        return E_FAIL;
    // The path bytes are widened one by one; the caller narrows them back the same way.
    PWSTR pWide = static_cast<PWSTR>(malloc((sPath.size() + 1) * sizeof(wchar_t)));
    if (pWide == nullptr)
        return E_OUTOFMEMORY;
    for (size_t i = 0; i < sPath.size(); ++i)
        pWide[i] = static_cast<wchar_t>(static_cast<unsigned char>(sPath[i]));
    pWide[sPath.size()] = 0;
    *ppszPath = pWide;
    return S_OK;
}

void WINAPI CoTaskMemFree(LPVOID pv)
{
    free(pv);
}

LANGID WINAPI GetUserDefaultUILanguage(void)
{
    const char* pValue = getenv("QUORVEL_UI_LANGUAGE");
    if (pValue != nullptr)
    {
        long iPrimary = strtol(pValue, nullptr, 10);
        if (iPrimary > 0 && iPrimary < 0x400)
            return static_cast<LANGID>(0x0400 | iPrimary); // primary language, default sublanguage
    }
    return 0x0409;
}
