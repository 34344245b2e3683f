#pragma once
#include <cstdint>

// The 32 bytes in front of every block of the memory manager. Laid out for 64-bit: the two
// pointers sit on 8-byte boundaries, and the size stays 32 so that the data pointer keeps the
// 16-byte alignment of the node or C-heap block.
struct sMemoryBlockHeader
{
    uint32_t m_uSize;            // requested bytes
    uint32_t m_uFlags;           // bits 0-3 allocator, 4-5 kind, 6-18 line % 8192
    sMemoryBlockHeader* m_pNext; // next header of the same bucket
    const char* m_pFile;         // source path as compiled; borrowed
    uint32_t m_uSerial;          // from the allocator's allocation counter
    int32_t m_iNodeClass;        // pool of the node that holds the block, -1 for a C-heap block;
                                 // a block shrunk in place keeps the pool it came from
};
static_assert(sizeof(sMemoryBlockHeader) == 32);

// Every live block of the manager, by header address: buckets chained newest first. Starts
// with 4096 buckets and doubles them whenever the headers outnumber the buckets, so that a
// chain stays about one header long however many blocks live (a fixed table made every Free
// walk dozens of headers once a large file was parsed). Not locked: the memory manager calls
// it under its lock.
class lcMemoryHashTable
{
public:
    static constexpr uint32_t k_BUCKET_COUNT = 4096; // at construction
    static constexpr uint32_t k_MAX_BUCKET_BITS = 28;

    lcMemoryHashTable();  // the buckets come from the C heap, zeroed
    ~lcMemoryHashTable(); // the headers are not touched
    lcMemoryHashTable(const lcMemoryHashTable&) = delete;
    lcMemoryHashTable& operator=(const lcMemoryHashTable&) = delete;

    // Inline, as every allocation and free passes here.
    void Insert(sMemoryBlockHeader* pHeader)
    {
        if (m_uCount >= m_uBucketCount)
        {
            Grow();
        }
        sMemoryBlockHeader*& rHead = m_apBuckets[BucketOf(pHeader)];
        pHeader->m_pNext = rHead;
        rHead = pHeader;
        ++m_uCount;
    }
    // False, after two reports on the manager's error channel, when the header is not linked.
    // The header is only compared, never read, so any address may be passed.
    bool Remove(sMemoryBlockHeader* pHeader)
    {
        sMemoryBlockHeader** ppLink = &m_apBuckets[BucketOf(pHeader)];
        while (*ppLink != nullptr)
        {
            if (*ppLink == pHeader)
            {
                *ppLink = pHeader->m_pNext;
                --m_uCount;
                return true;
            }
            ppLink = &(*ppLink)->m_pNext;
        }
        return ReportMissing(pHeader);
    }

    uint32_t GetCount() const { return m_uCount; }
    uint32_t GetBucketCount() const { return m_uBucketCount; }
    const sMemoryBlockHeader* GetBucket(uint32_t uBucket) const { return m_apBuckets[uBucket]; }

private:
    // Bits 5 and up of the address, folded with the bits above the table's width: neighbouring
    // small nodes land in neighbouring buckets (few cache lines touched), while nodes of 8 KB
    // and more, or page-aligned C-heap blocks, which share their low bits, still spread over
    // the whole table instead of a handful of buckets.
    uint32_t BucketOf(const sMemoryBlockHeader* pHeader) const
    {
        const uint64_t uKey = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pHeader) >> 5);
        return static_cast<uint32_t>(uKey ^ (uKey >> m_uBucketBits)) & (m_uBucketCount - 1u);
    }
    void Grow(); // doubles the buckets; keeps the table as it is when the C heap refuses
    bool ReportMissing(sMemoryBlockHeader* pHeader); // the two reports; false

    uint32_t m_uBucketCount = k_BUCKET_COUNT;
    sMemoryBlockHeader** m_apBuckets; // owned, C heap
    uint32_t m_uBucketBits = 12; // log2 of the bucket count
    uint32_t m_uCount = 0;           // linked headers
};
