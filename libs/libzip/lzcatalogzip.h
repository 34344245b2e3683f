#pragma once
#include <cstdint>

#include "lcstring.h" // lcStringAlloc, held by value in the nodes

struct sZipEntry; // the reader's record of one entry (lzcatalogzip.cpp)

// In-memory catalog of a zip archive, built from the central directory at mount: a hash map
// from the upper-cased entry name to what makes the entry the reader's current one without a
// scan. Owns its entry records.
class lzCatalogZip
{
public:
    lzCatalogZip() = default;
    ~lzCatalogZip();
    lzCatalogZip(const lzCatalogZip&) = delete;
    lzCatalogZip& operator=(const lzCatalogZip&) = delete;

    // pReader is the reader's archive handle (unzFile), uEntries the archive's entry count.
    // False, with a report, when the directory ends early; entries read so far stay.
    bool BuildCatalog(void* pReader, uint64_t uEntries);
    bool FileExist(const lcStringAlloc& rName) const;
    // Makes the named entry the reader's current one; false when absent or the reader fails.
    bool GoToEntry(void* pReader, const lcStringAlloc& rName) const;
    uint32_t GetSize() const { return m_uCount; }
    // Copies up to uMax upper-cased names, in no particular order; returns how many.
    uint32_t CopyNames(lcStringAlloc* aNames, uint32_t uMax) const;

    static uint32_t Hash(const char* pKey); // h = 5 x h + c over the signed characters

private:
    struct sNode
    {
        lcStringAlloc m_sKey; // upper case
        sZipEntry* m_pEntry;  // owned
        sNode* m_pNext;
    };

    const sNode* Find(const lcStringAlloc& rName) const;
    void Insert(const char* pName, sZipEntry* pEntry); // the first of equal keys stays
    void Clear();

    sNode** m_apBuckets = nullptr;
    uint32_t m_uBucketCount = 0; // a power of two
    uint32_t m_uCount = 0;
};
