#pragma once
#include <cstdint>

#include "lcarray.h"  // lcArray, held by value
#include "lcstring.h" // lcStringAlloc, held by value

// One key of a section: both strings owned by the section; the value is null until set.
struct sIniKey
{
    lcStringAlloc* m_pKey;
    lcStringAlloc* m_pValue;
};

// A section of a parsed INI file: its name and its keys in file order, with a search cursor.
// Every name and value is narrow text.
class lcIniSection
{
public:
    explicit lcIniSection(const lcStringAlloc& rName);
    ~lcIniSection();
    lcIniSection(const lcIniSection&) = delete;
    lcIniSection& operator=(const lcIniSection&) = delete;

    void AddKey(const lcStringAlloc& rKey);     // without value; the first key becomes current
    void SetValue(const lcStringAlloc& rValue); // on the last key; nothing without keys
    // From the current key to the last, then from the first; a hit becomes current.
    bool FindKey(const lcStringAlloc& rName);

    const lcStringAlloc& GetName() const { return m_sName; }
    int32_t GetCurrentKey() const { return m_iCurrentKey; }
    uint32_t GetKeyCount() const { return m_aKeys.GetSize(); }
    const sIniKey& GetKey(uint32_t uIndex) const { return m_aKeys[uIndex]; }
    const lcStringAlloc* GetCurrentValue() const; // null without keys or value

private:
    lcStringAlloc m_sName;
    int32_t m_iCurrentKey = -1; // -1 while the section has no key
    lcArray<sIniKey> m_aKeys;
};
