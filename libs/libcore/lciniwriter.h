#pragma once
#include <cstdint>

#include "lcstring.h" // lcStringAlloc, held by value

class lcStream;
class lcStreamMem;
struct P3d;

// Builds an INI text in memory, line by line, and saves it in one piece. The text is read back
// by lcIni: an empty line before every section, "key = value" lines, strings between double
// quotes without escaping (texts must hold no line end; a double quote needs a backslash before
// it), and an empty line at the end. Lines end with CR LF. Main thread only.
class lcIniWriter
{
public:
    lcIniWriter() = default;
    ~lcIniWriter(); // saves a text that was never saved
    lcIniWriter(const lcIniWriter&) = delete;
    lcIniWriter& operator=(const lcIniWriter&) = delete;

    void Open(const lcStringAlloc& rPath);
    void Open(const char* pPath) { Open(lcStringAlloc::FromLiteral(pPath)); }

    void WriteSection(const char* pName);
    void WriteInt(const char* pKey, int32_t iValue);
    void WriteFloat(const char* pKey, float fValue); // "%f": six decimals
    void WriteVector3(const char* pKey, const P3d& rValue);
    void WriteVector2(const char* pKey, float fX, float fY);
    void WriteInt4(const char* pKey, const int32_t* pValues);
    void WriteString(const char* pKey, const char* pText);
    void WriteString(const char* pKey, const lcStringAlloc& rText);

    // Writes the text to "<path>.tmp" on the write file system, then moves it over the path, and
    // frees the text. A path that cannot be opened reports "Can't open file %s for writing" on
    // ERROR, a failed write or move "Can't write file %s"; the text is lost and any previous file
    // stays whole. Returns success.
    bool Save();
    // Writes the text to a stream instead of a file (tools that pack files) and frees it;
    // false on a short write.
    bool SaveTo(lcStream& rStream);
    // Stores the text in the Steam remote storage under the name and frees it; returns whether
    // it was stored.
    bool SaveRemote(const lcStringAlloc& rName);

    bool IsOpen() const { return m_pText != nullptr; }

private:
    void WriteLine();
    void CloseText();
    bool ReplaceFile(const void* pText, uint32_t uLength);

    lcStreamMem* m_pText = nullptr; // owned, in write mode; null once saved
    lcStringAlloc m_sLine;          // the line being assembled
    lcStringAlloc m_sPath;
};
