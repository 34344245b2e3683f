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

// Every live block of the manager, by header address: 4096 buckets chained newest first.
// Not locked: the memory manager calls it under its lock.
class lcMemoryHashTable
{
public:
    static constexpr uint32_t k_BUCKET_COUNT = 4096;

    lcMemoryHashTable();  // the buckets come from the C heap, zeroed
    ~lcMemoryHashTable(); // the headers are not touched
    lcMemoryHashTable(const lcMemoryHashTable&) = delete;
    lcMemoryHashTable& operator=(const lcMemoryHashTable&) = delete;

    void Insert(sMemoryBlockHeader* pHeader);
    // False, after two reports on the manager's error channel, when the header is not linked.
    // The header is only compared, never read, so any address may be passed.
    bool Remove(sMemoryBlockHeader* pHeader);

    uint32_t GetCount() const { return m_uCount; }
    const sMemoryBlockHeader* GetBucket(uint32_t uBucket) const { return m_apBuckets[uBucket]; }

private:
    static uint32_t BucketOf(const sMemoryBlockHeader* pHeader);
    bool Unlink(sMemoryBlockHeader* pHeader);

    uint32_t m_uBucketCount = k_BUCKET_COUNT;
    sMemoryBlockHeader** m_apBuckets; // owned, C heap
    uint32_t m_uBucketCapacity = k_BUCKET_COUNT;
    uint32_t m_uCount = 0;            // linked headers
};
