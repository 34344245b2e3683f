/*
 * Indexes a zip archive's central directory by name, so that an entry is found without walking the
 * directory. BuildCatalog reads every entry through minizip and Insert files it in a chained hash
 * table under its upper-case name; Find serves FileExist, GoToEntry and the duplicate check. The
 * catalogue owns nodes and entries until Clear, which must run before a filled catalogue is built
 * again.
 */
#include "lzcatalogzip.h"

#include "lcglobals.h"
#include "lcmemorymanager.h"

#include <unzip.h>

#include <cstring>

struct sZipEntry
{
    unz_file_info64 m_sInfo;      // as read from the central directory
    unz64_file_pos m_sPosition;   // directory position and ordinal: the reader's current entry
    uint32_t m_uOrdinal;
};

namespace
{
constexpr uint32_t k_NAME_BYTES = 256;

// Stored and searched names must both pass through here: the hash works on bytes, so a different
// spelling would land in another bucket.
lcStringAlloc UpperKey(const lcStringAlloc& rName)
{
    lcStringAlloc sKey(rName);
    sKey.MakeOwned();
    sKey.ToNarrow();
    sKey.ToUpper();
    return sKey;
}
} // namespace

lzCatalogZip::~lzCatalogZip()
{
    Clear();
}

uint32_t lzCatalogZip::Hash(const char* pKey)
{
    uint32_t h = 0;
    for (const char* p = pKey; *p != 0; ++p)
    {
        // The explicit signed char gives bytes above 127 the same hash whether or not the
        // compiler's plain char is signed. "AB" gives 5 * 65 + 66 = 391, which is bucket 7 of 16;
        // long names wrap modulo 2^32.
        h = 5 * h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    }
    return h;
}

void lzCatalogZip::Clear()
{
    for (uint32_t b = 0; b < m_uBucketCount; ++b)
    {
        sNode* pNode = m_apBuckets[b];
        while (pNode != nullptr)
        {
            // Read before the node is deleted.
            sNode* pNext = pNode->m_pNext;
            LC_FREE(pNode->m_pEntry);
            LC_DELETE(pNode);
            pNode = pNext;
        }
    }
    LC_FREE(m_apBuckets);
    // A count of zero marks the table as absent; Find tests it before touching the buckets.
    m_uBucketCount = 0;
    m_uCount = 0;
}

const lzCatalogZip::sNode* lzCatalogZip::Find(const lcStringAlloc& rName) const
{
    if (m_uBucketCount == 0)
    {
        return nullptr;
    }
    const lcStringAlloc sKey = UpperKey(rName);
    // The mask replaces a modulo and works because the bucket count is a power of two.
    for (const sNode* pNode = m_apBuckets[Hash(sKey.GetText()) & (m_uBucketCount - 1)];
         pNode != nullptr; pNode = pNode->m_pNext)
    {
        if (pNode->m_sKey.EqualsNoCase(sKey))
        {
            return pNode;
        }
    }
    return nullptr;
}

// Takes ownership of pEntry. For names that differ only in case the first entry wins and the later
// one is freed. The buckets must exist already.
void lzCatalogZip::Insert(const char* pName, sZipEntry* pEntry)
{
    lcStringAlloc sName(pName);
    if (Find(sName) != nullptr)
    {
        LC_FREE(pEntry);
        return;
    }
    sNode* pNode = LC_NEW(sNode)();
    pNode->m_sKey = UpperKey(sName);
    pNode->m_pEntry = pEntry;
    const uint32_t uBucket = Hash(pNode->m_sKey.GetText()) & (m_uBucketCount - 1);
    pNode->m_pNext = m_apBuckets[uBucket];
    m_apBuckets[uBucket] = pNode;
    ++m_uCount;
}

// A failure part-way leaves the entries inserted so far in place until Clear. A null reader
// succeeds only when uEntries is 0.
bool lzCatalogZip::BuildCatalog(void* pReader, uint64_t uEntries)
{
    LC_ASSERT(GetSize() == 0, "Build catalog can only be called once (close first before calling it)");
    if (m_uBucketCount == 0)
    {
        // About one entry per bucket; the count comes from the archive, so it is capped.
        uint32_t uBuckets = 16;
        // 100 entries give 128 buckets; a million stop at 65536, and the chains grow instead.
        while (uBuckets < uEntries && uBuckets < (1u << 16))
        {
            uBuckets *= 2;
        }
        m_apBuckets = static_cast<sNode**>(LC_ALLOC(uBuckets * sizeof(sNode*)));
        if (m_apBuckets == nullptr)
        {
            return false;
        }
        std::memset(m_apBuckets, 0, uBuckets * sizeof(sNode*));
        m_uBucketCount = uBuckets;
    }
    unzFile pFile = static_cast<unzFile>(pReader);
    for (uint64_t i = 0; i < uEntries; ++i)
    {
        int iError = pFile == nullptr ? UNZ_PARAMERROR
                     : i == 0         ? unzGoToFirstFile(pFile)
                                      : unzGoToNextFile(pFile);
        sZipEntry sEntry;
        char aName[k_NAME_BYTES];
        if (iError == UNZ_OK)
        {
            iError = unzGetCurrentFileInfo64(pFile, &sEntry.m_sInfo, aName, k_NAME_BYTES - 1,
                                             nullptr, 0, nullptr, 0);
        }
        if (iError == UNZ_OK)
        {
            iError = unzGetFilePos64(pFile, &sEntry.m_sPosition);
        }
        if (iError != UNZ_OK)
        {
            LC_ERROR("BuildCatalog : Error %d using unzGetCurrentFileInfo", iError);
            return false;
        }
        // The reader adds a terminator only when the name is shorter than the 255 bytes offered;
        // longer names are cut to 255 characters.
        aName[k_NAME_BYTES - 1] = 0;
        sEntry.m_uOrdinal = static_cast<uint32_t>(i);
        sZipEntry* pEntry = static_cast<sZipEntry*>(LC_ALLOC(sizeof(sZipEntry)));
        if (pEntry == nullptr)
        {
            return false;
        }
        std::memcpy(pEntry, &sEntry, sizeof(sEntry));
        Insert(aName, pEntry);
    }
    if (pFile != nullptr)
    {
        // Reading the directory has moved the reader to the last entry; this puts it back at the
        // first.
        unzGoToFirstFile(pFile);
    }
    return true;
}

bool lzCatalogZip::FileExist(const lcStringAlloc& rName) const
{
    return Find(rName) != nullptr;
}

bool lzCatalogZip::GoToEntry(void* pReader, const lcStringAlloc& rName) const
{
    const sNode* pNode = Find(rName);
    // Jumps straight to the saved position and changes the reader's current entry; it does not
    // open the file.
    return pNode != nullptr &&
           unzGoToFilePos64(static_cast<unzFile>(pReader), &pNode->m_pEntry->m_sPosition) == UNZ_OK;
}

// Gives the upper-case keys in bucket order, not the archive's spelling or order. aNames needs
// room for uMax strings.
uint32_t lzCatalogZip::CopyNames(lcStringAlloc* aNames, uint32_t uMax) const
{
    uint32_t uCount = 0;
    for (uint32_t b = 0; b < m_uBucketCount; ++b)
    {
        for (const sNode* pNode = m_apBuckets[b]; pNode != nullptr && uCount < uMax;
             pNode = pNode->m_pNext)
        {
            aNames[uCount++] = pNode->m_sKey;
        }
    }
    return uCount;
}
