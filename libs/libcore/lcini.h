#pragma once
#include <cstdint>

#include "lcarray.h"         // lcArray, held by value
#include "lcinitextstream.h" // lcIniTextStream, held by value
#include "lcstring.h"        // lcStringAlloc, held by value

class lcIniSection;
class lcStream;
struct P3d;

// A parsed INI file: its sections in file order, each with its keys, and two search cursors
// (current section, current key of each section). Names compare ignoring case; duplicates are
// kept and a search finds the first one after its cursor. Built by lcIniManager, which owns it.
// Missing sections or keys give the getters' defaults without a report.
class lcIni
{
public:
    lcIni();
    ~lcIni();
    lcIni(const lcIni&) = delete;
    lcIni& operator=(const lcIni&) = delete;

    // The largest text read, far above any real settings, level or graph file: a larger one is
    // damage, and tokenizing it would take minutes and gigabytes.
    static constexpr uint32_t k_MAX_TEXT_BYTES = 4u << 20;

    // Reads the whole stream and tokenizes it; false on a short read, a syntax failure or a
    // stream larger than k_MAX_TEXT_BYTES.
    bool Parse(lcStream& rStream);

    bool FindSection(const lcStringAlloc& rName); // from the current section, wrapping round
    bool FindKey(const lcStringAlloc& rName);     // in the current section, wrapping round
    bool FindSection(const char* pName) { return FindSection(lcStringAlloc::FromLiteral(pName)); }
    bool FindKey(const char* pName) { return FindKey(lcStringAlloc::FromLiteral(pName)); }
    // Makes the section at that file-order index current, so that sections of the same name can
    // be walked in order; false (nothing changed) outside the list. Its key cursor is kept.
    bool SelectSection(uint32_t uIndex);
    int32_t GetCurrentSectionIndex() const { return m_iCurrentSection; }

    // By section and key (both cursors move). The string reference lives as long as this file.
    const lcStringAlloc& GetString(const char* pSection, const char* pKey);
    float GetFloat(const char* pSection, const char* pKey);
    float GetFloatDefault(const char* pSection, const char* pKey, float fDefault);
    int32_t GetInt(const char* pSection, const char* pKey);
    int32_t GetIntDefault(const char* pSection, const char* pKey, int32_t iDefault);
    const lcStringAlloc& GetString(const lcStringAlloc& rSection, const lcStringAlloc& rKey);
    float GetFloat(const lcStringAlloc& rSection, const lcStringAlloc& rKey);
    float GetFloatDefault(const lcStringAlloc& rSection, const lcStringAlloc& rKey, float fDefault);
    int32_t GetInt(const lcStringAlloc& rSection, const lcStringAlloc& rKey);
    int32_t GetIntDefault(const lcStringAlloc& rSection, const lcStringAlloc& rKey,
                          int32_t iDefault);

    // Value of the current key of the current section; empty without one.
    const lcStringAlloc& GetCurrentValue() const;

    // Comma-separated values of the current key, after FindSection and FindKey. When the last
    // FindKey failed the output takes the default, with one trace naming file, section and key;
    // missing pieces read as 0.
    void ReadVector3(P3d& rOut);
    void ReadVector3(P3d& rOut, const P3d& rDefault);
    void ReadVector4(float* pOut); // four floats
    void ReadVector2(float* pOut); // two floats
    void ReadInt4(int32_t* pOut);  // four integers

    void SetName(const lcStringAlloc& rName) { m_sName = rName; }
    const lcStringAlloc& GetName() const { return m_sName; }
    uint32_t GetSectionCount() const { return m_aSections.GetSize(); }
    const lcIniSection* GetSection(uint32_t uIndex) const { return m_aSections[uIndex]; }
    bool IsUtf16() const { return m_tText.m_bUtf16; }

private:
    bool Tokenize();
    void AddSection(uint32_t uTokenStart);
    void AddKey(uint32_t uTokenStart);
    void SetValue(uint32_t uTokenStart);
    lcStringAlloc TokenText(uint32_t uTokenStart) const;
    uint16_t UnitAt(uint32_t uIndex) const;
    void SetUnit(uint32_t uIndex, uint16_t uValue);
    lcIniSection* CurrentSection() const;
    const lcStringAlloc* CurrentValueFor(uint32_t uPieces, lcStringVector& rPieces);

    lcStringAlloc m_sName;
    lcIniTextStream m_tText;
    int32_t m_iCurrentSection = 0;
    lcArray<lcIniSection*> m_aSections; // owned
    lcStringAlloc m_sEmpty;             // answer for a missing key
    uint8_t* m_pUnits = nullptr;        // first character after the byte-order mark
    uint32_t m_uUnitCount = 0;
    bool m_bLastKeyFound = false; // the last FindKey (or FindSection) succeeded
    lcStringAlloc m_sLastKey;     // its name, for the trace of a missing key
};
