#pragma once
#include <cstdint>

#include "lcarray.h"  // lcArray, held by value
#include "lcstring.h" // lcStringAlloc, held by value

// One option of a command line; the value is null when the option came without one.
struct sCommandLineOption
{
    lcStringAlloc m_sName;
    lcStringAlloc* m_pValue; // owned by the parser
};

// Splits a command line into named options, each with an optional value. Options start with
// '-' or '/'; a value follows only after a colon, up to the next space, or between double
// quotes. The last occurrence of an option wins. Malformed text yields fewer options; nothing
// is reported. Main thread only.
class lcCommandLineParser
{
public:
    explicit lcCommandLineParser(bool bCaseSensitive);
    ~lcCommandLineParser();
    lcCommandLineParser(const lcCommandLineParser&) = delete;
    lcCommandLineParser& operator=(const lcCommandLineParser&) = delete;

    // An empty or wide line is ignored: the options of an earlier parse stay.
    void Parse(const lcStringAlloc& rLine);
    // The option of that name (upper-cased unless case-sensitive); null when absent.
    const sCommandLineOption* Find(const char* pName) const;
    // The first n bytes of the text, terminated, measured up to the first zero.
    static void SetText(lcStringAlloc& rString, const char* pText, uint32_t uCount);

    uint32_t GetOptionCount() const { return m_aOptions.GetSize(); }

private:
    void Clear();
    void Store(const char* pName, uint32_t uNameLength, const char* pValue, uint32_t uValueLength,
               bool bHasValue);

    lcStringAlloc m_sLine;
    bool m_bCaseSensitive;
    lcArray<sCommandLineOption*> m_aOptions; // owned, in first-seen order
};
