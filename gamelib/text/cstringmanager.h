#pragma once
#include <cstdint>

#include "estrings.h" // E_STRINGS
#include "lcarray.h"  // lcArray, held by value

class lcStringAlloc;

// The texts of the chosen language: one entry per line of a UTF-16 string file, the line's
// position being the text id. Ids the file does not reach come from the built-in English table.
// One instance, held by the language manager and published as g_pStrings. Main thread only.
class cStringManager
{
public:
    cStringManager() = default;
    ~cStringManager();
    cStringManager(const cStringManager&) = delete;
    cStringManager& operator=(const cStringManager&) = delete;

    // Reads a string file through the file manager; every failure is traced and leaves the
    // manager as it was (the built-in texts then answer).
    bool Load(const lcStringAlloc& rPath);
    // Parses a string file already in memory; rPath names it in the reports.
    bool Parse(const uint8_t* pData, uint32_t uSize, const lcStringAlloc& rPath);
    // The loaded translation of an id, else its built-in English text (narrow).
    void GetString(const E_STRINGS& eId, lcStringAlloc& rOut) const;
    void Clear(); // unloaded, no entry

    bool IsLoaded() const { return m_bLoaded; }
    uint32_t GetEntryCount() const { return m_apEntries.GetSize(); }
    const lcStringAlloc* GetEntry(uint32_t uIndex) const; // null outside the entries

    // Built-in English text of an id 0-495 (495 is "The end"); null for any other id.
    static const char* GetBuiltInText(int32_t iId);

private:
    void AddEntry(const uint16_t* pUnits, uint32_t uCount);

    bool m_bLoaded = false;
    lcArray<lcStringAlloc*> m_apEntries; // owned; entry i is the text of id i
};

extern cStringManager* g_pStrings;
