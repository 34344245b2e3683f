#pragma once
// Helpers shared by the tests of the string files and of the language choice: UTF-16 file
// bytes as the string files hold them, written into the test's own folder.
#include <filesystem>
#include <fstream>
#include <string>

#include "cstringmanager.h"
#include "lcstring.h"

// UTF-16 little-endian bytes of a text, with the byte-order mark first when asked.
inline std::string Utf16(const std::u16string& sText, bool bMark = true)
{
    std::string sBytes;
    if (bMark)
    {
        sBytes += "\xFF\xFE";
    }
    for (char16_t c : sText)
    {
        sBytes += static_cast<char>(c & 0xFF);
        sBytes += static_cast<char>(c >> 8);
    }
    return sBytes;
}

inline void WriteFile(const std::filesystem::path& sPath, const std::string& sBytes)
{
    std::filesystem::create_directories(sPath.parent_path().empty() ? "." : sPath.parent_path());
    std::ofstream tFile(sPath, std::ios::binary | std::ios::trunc);
    tFile << sBytes;
}

inline const std::u16string k_sHEADER = u"ID\tEnglish\tTranslation\tNb char\tComment\r\n";

inline std::string Text(const cStringManager& rStrings, int32_t iId)
{
    lcStringAlloc sOut;
    rStrings.GetString(iId, sOut);
    sOut.ToNarrow();
    return sOut.GetText();
}
