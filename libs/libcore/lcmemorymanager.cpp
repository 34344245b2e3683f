/*
 * Serves every request of the program's allocator by putting a 32-byte header in front of the data
 * and linking that header in a hash table. Alloc picks a node pool or the C heap by size, and Free
 * and Realloc first take the header out of the table, which also proves that the pointer is a live
 * block. The table, the allocator records and the byte counters are shared, so the public calls
 * that use blocks or records take one lock. That lock must exist before the first allocator is
 * added.
 */
#include "lcmemorymanager.h"

#include "lcglobals.h"
#include "lcmemoryallocator.h"
#include "lcmemoryhashtable.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

lcMemoryManager* lcMemoryManager::g_pMemory = nullptr;

static_assert(alignof(std::max_align_t) >= 16, "C-heap blocks must keep the data 16-aligned");

namespace
{
// Four bits allow allocator indices 0 to 15, which matches k_MAX_ALLOCATORS; raising that limit
// means widening this field.
constexpr uint32_t k_FLAG_ALLOCATOR_MASK = 0xFu;
constexpr uint32_t k_FLAG_KIND_SHIFT = 4;
// This mask is already shifted into place, whereas the line mask below applies to the unshifted
// value.
constexpr uint32_t k_FLAG_KIND_MASK = 0x3u << k_FLAG_KIND_SHIFT;
constexpr uint32_t k_FLAG_LINE_SHIFT = 6;
constexpr uint32_t k_FLAG_LINE_MASK = 0x1FFFu;
constexpr uint32_t k_MAX_LEAK_LINES = 1000;

uint32_t MakeFlags(uint32_t uAllocator, uint32_t uKind, int32_t iLine)
{
    return (uAllocator & k_FLAG_ALLOCATOR_MASK) |
           ((uKind << k_FLAG_KIND_SHIFT) & k_FLAG_KIND_MASK) |
           ((static_cast<uint32_t>(iLine) & k_FLAG_LINE_MASK) << k_FLAG_LINE_SHIFT);
}

// Pure address arithmetic: the result may be read only after the hash table has confirmed it. The
// 32 here and in DataOf must equal the size of sMemoryBlockHeader.
sMemoryBlockHeader* HeaderOf(void* p)
{
    return reinterpret_cast<sMemoryBlockHeader*>(static_cast<unsigned char*>(p) - 32);
}

void* DataOf(sMemoryBlockHeader* pHeader)
{
    return reinterpret_cast<unsigned char*>(pHeader) + 32;
}

// The manager's own scope lock: calls the critical section directly, one call less on every
// allocation and free than the general lcAutoLock.
class cLockScope
{
public:
    explicit cLockScope(CRITICAL_SECTION* pSection) : m_pSection(pSection)
    {
        EnterCriticalSection(m_pSection);
    }
    ~cLockScope() { LeaveCriticalSection(m_pSection); }
    cLockScope(const cLockScope&) = delete;
    cLockScope& operator=(const cLockScope&) = delete;

private:
    CRITICAL_SECTION* m_pSection;
};

// Smallest pool whose node holds size + header (32 << k >= total), or -1 for a C-heap block.
// Inline, as every Alloc, Free and Realloc passes here.
inline int32_t SizeClassOf(uint32_t uSize)
{
    // Added in 64 bits, as a size near the 32-bit limit would otherwise wrap to a small total and
    // get a small node.
    const uint64_t uTotal = static_cast<uint64_t>(uSize) + 32u;
    if (uTotal > 65536u)
    {
        return -1;
    }
    // For 100 bytes the total is 132, the bit width of 131 is 8, and 8 - 5 gives pool 3 with nodes
    // of 256 bytes. Subtracting 1 first keeps exact fits in their own pool: 32 bytes total 64 and
    // get pool 1, and 65,504 bytes still get pool 11.
    return static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(uTotal) - 1u)) - 5;
}

// Sizes above this would wrap once the header is added.
constexpr uint32_t k_MAX_REQUEST = 0xFFFFFFFFu - 32u;
} // namespace

lcMemoryManager::lcMemoryManager()
    : m_pLock(static_cast<_RTL_CRITICAL_SECTION*>(std::malloc(sizeof(CRITICAL_SECTION)))),
      m_pHashTable(new lcMemoryHashTable)
{
    // AddAllocator enters this section, so it must be initialised before the calls below.
    InitializeCriticalSection(m_pLock);
    m_uCurrentBytes =
        sizeof(CRITICAL_SECTION) + sizeof(lcMemoryHashTable) + 3 * sizeof(lcMemoryAllocator);
    // The order fixes the indices 0, 1 and 2, which must match k_ALLOCATOR_DEFAULT,
    // k_ALLOCATOR_STL and k_ALLOCATOR_STRING.
    AddAllocator(new lcMemoryAllocator("Default Allocator"));
    AddAllocator(new lcMemoryAllocator("STL Allocator"));
    AddAllocator(new lcMemoryAllocator("String Allocator"));
    m_uPeakBytes = m_uCurrentBytes;
    RegisterChannels();
    // Set last, so the global pointer never shows a manager without its allocators.
    g_pMemory = this;
}

lcMemoryManager::~lcMemoryManager()
{
    // Deleting the records ends their pools, so pointers to pool blocks must not be used from here
    // on.
    for (uint32_t i = m_uAllocatorCount; i > 0; --i)
    {
        delete m_apAllocators[i - 1];
    }
    delete m_pHashTable;
    DeleteCriticalSection(m_pLock);
    std::free(m_pLock);
    if (g_pMemory == this)
    {
        g_pMemory = nullptr;
    }
    std::free(m_apAllocators);
}

void lcMemoryManager::RegisterChannels()
{
    // Without lcGlobals the error channel keeps its initial index, 4.
    if (g_pGlobals == nullptr)
    {
        return;
    }
    // Only this index is stored. ReportLeaks uses fixed channel constants instead, so the order of
    // these registrations has to agree with them.
    m_iErrorChannel = g_pGlobals->RegisterChannel(MessageBoxCallback, "MEMORY ERROR");
    g_pGlobals->RegisterChannel(LeakReportCallback, "MEMORY LEAK REPORT");
    g_pGlobals->RegisterChannel(LeakLineCallback, "MEMORY LEAK");
    g_pGlobals->RegisterChannel(DebugOutputCallback, "R");
}

int32_t lcMemoryManager::GetSizeClass(uint32_t uSize)
{
    return SizeClassOf(uSize);
}

inline void* lcMemoryManager::TakeBlock(lcMemoryAllocator& rAllocator, uint32_t uSize, int32_t iClass)
{
    // Checked before the class, because a larger size would overflow once the header is added to
    // it in 32 bits.
    if (uSize > k_MAX_REQUEST)
    {
        return nullptr;
    }
    if (iClass < 0)
    {
        return std::malloc(static_cast<size_t>(uSize) + k_HEADER_SIZE);
    }
    return rAllocator.GetPool(static_cast<uint32_t>(iClass)).Take();
}

// The class must be the one the block was taken with, as it decides between the C heap and a pool
// and selects which pool.
inline void lcMemoryManager::GiveBlock(lcMemoryAllocator& rAllocator, void* pBlock, int32_t iClass)
{
    if (iClass < 0)
    {
        std::free(pBlock);
        return;
    }
    rAllocator.GetPool(static_cast<uint32_t>(iClass)).Give(pBlock);
}

inline void lcMemoryManager::AddCurrentBytes(uint32_t uBytes)
{
    // Counts requested sizes without headers, unlike the allocator records, which add 32 bytes for
    // each block.
    m_uCurrentBytes += uBytes;
    if (m_uCurrentBytes > m_uPeakBytes)
    {
        m_uPeakBytes = m_uCurrentBytes;
    }
}

bool lcMemoryManager::IsAllocatorValid(uint32_t uAllocator, const char* pFile, int32_t iLine)
{
    if (uAllocator < m_uAllocatorCount)
    {
        return true;
    }
    LC_REPORT(m_iErrorChannel, -m_iErrorChannel, "unknown allocator %u at %s:%d", uAllocator,
              pFile != nullptr ? pFile : "", iLine);
    return false;
}

void lcMemoryManager::ReportAllocFailure(uint32_t uSize, const lcMemoryAllocator& rAllocator,
                                         const char* pFile, int32_t iLine, uint32_t uAllocator)
{
    LC_REPORT(m_iErrorChannel, -m_iErrorChannel,
              "Problem allocating %u bytes, already %u bytes allocated at %s:%d (%u)", uSize,
              rAllocator.GetCurrentBytes(), pFile != nullptr ? pFile : "", iLine, uAllocator);
}

void* lcMemoryManager::Alloc(uint32_t uSize, const char* pFile, int32_t iLine, uint32_t uAllocator,
                             uint32_t uKind)
{
    cLockScope tLock(m_pLock);
    // The comparison is repeated here so that the usual case makes no call; IsAllocatorValid is
    // needed only to report.
    if (uAllocator >= m_uAllocatorCount && !IsAllocatorValid(uAllocator, pFile, iLine))
    {
        return nullptr;
    }
    lcMemoryAllocator& rAllocator = *m_apAllocators[uAllocator];
    // Counted before the block is obtained, and kept when it cannot be.
    const uint32_t uSerial = rAllocator.CountAlloc(uSize + k_HEADER_SIZE);
    const int32_t iClass = SizeClassOf(uSize);
    void* pBlock = TakeBlock(rAllocator, uSize, iClass);
    if (pBlock == nullptr)
    {
        ReportAllocFailure(uSize, rAllocator, pFile, iLine, uAllocator);
        return nullptr;
    }
    sMemoryBlockHeader* pHeader = static_cast<sMemoryBlockHeader*>(pBlock);
    pHeader->m_uSize = uSize;
    pHeader->m_uFlags = MakeFlags(uAllocator, uKind, iLine);
    pHeader->m_pFile = pFile;
    pHeader->m_uSerial = uSerial;
    // Stored because the size alone can't tell later which pool owns the node once Realloc has
    // shrunk the block in place.
    pHeader->m_iNodeClass = iClass;
    m_pHashTable->Insert(pHeader);
    AddCurrentBytes(uSize);
    return DataOf(pHeader);
}

void lcMemoryManager::Free(void* p)
{
    cLockScope tLock(m_pLock);
    sMemoryBlockHeader* pHeader = HeaderOf(p);
    // Must come before any read of the header: the table only compares the address, so an unknown
    // pointer, or one freed twice with no new block at that address, is reported and not read.
    if (!m_pHashTable->Remove(pHeader))
    {
        return; // not ours: nothing may be freed
    }
    const uint32_t uSize = pHeader->m_uSize;
    m_uCurrentBytes -= uSize;
    // The block's own flags name its allocator, so Free needs no allocator argument.
    lcMemoryAllocator& rAllocator = *m_apAllocators[pHeader->m_uFlags & k_FLAG_ALLOCATOR_MASK];
    rAllocator.CountFree(uSize + k_HEADER_SIZE);
    GiveBlock(rAllocator, pHeader, pHeader->m_iNodeClass);
}

void* lcMemoryManager::Realloc(void* p, uint32_t uNewSize, const char* pFile, int32_t iLine,
                               uint32_t uAllocator)
{
    // Handed over before the lock is taken, as Alloc takes it itself.
    if (p == nullptr)
    {
        return Alloc(uNewSize, pFile, iLine, uAllocator, k_MEMKIND_RAW);
    }
    cLockScope tLock(m_pLock);
    if (!IsAllocatorValid(uAllocator, pFile, iLine))
    {
        return nullptr;
    }
    sMemoryBlockHeader* pHeader = HeaderOf(p);
    // The table is keyed by address and the block may move, so the header is taken out now and
    // linked again on each path below.
    if (!m_pHashTable->Remove(pHeader))
    {
        return nullptr;
    }
    const uint32_t uOldSize = pHeader->m_uSize;
    const uint32_t uBlockAllocator = pHeader->m_uFlags & k_FLAG_ALLOCATOR_MASK;
    lcMemoryAllocator& rAllocator = *m_apAllocators[uAllocator];
    lcMemoryAllocator& rPools = *m_apAllocators[uBlockAllocator];
    m_uCurrentBytes -= uOldSize;
    // A resize counts as one free and one allocation, so the live block count ends unchanged while
    // the allocation counter advances.
    rAllocator.CountFree(uOldSize + k_HEADER_SIZE);
    rAllocator.CountAlloc(uNewSize + k_HEADER_SIZE);

    // The node the block really occupies decides, not the class of its current size: a block
    // shrunk in place still owns its larger node.
    const int32_t iOldClass = pHeader->m_iNodeClass;
    const int32_t iNewClass = SizeClassOf(uNewSize);
    // A block of 100 bytes sits in pool 3: growing to 200 stays there, growing to 300 needs pool 4
    // and moves. A C-heap block moves on every change of size, even a smaller one.
    const bool bStays =
        uOldSize == uNewSize || (iOldClass >= 0 && iNewClass >= 0 && iNewClass <= iOldClass);
    if (!bStays)
    {
        void* pBlock = TakeBlock(rPools, uNewSize, iNewClass);
        if (pBlock == nullptr)
        {
            // The old block stays valid and linked, as before the call.
            rAllocator.CountFree(uNewSize + k_HEADER_SIZE);
            rAllocator.CountAlloc(uOldSize + k_HEADER_SIZE);
            m_pHashTable->Insert(pHeader);
            m_uCurrentBytes += uOldSize;
            ReportAllocFailure(uNewSize, rAllocator, pFile, iLine, uAllocator);
            return nullptr;
        }
        // Header and data are copied in one go, limited to the smaller size so that neither block
        // is overrun. This has to happen before the old block is given back.
        std::memcpy(pBlock, pHeader, k_HEADER_SIZE + std::min(uOldSize, uNewSize));
        GiveBlock(rPools, pHeader, iOldClass);
        pHeader = static_cast<sMemoryBlockHeader*>(pBlock);
        // The copied header still names the old pool; left so, Free would return the node to the
        // wrong one.
        pHeader->m_iNodeClass = iNewClass;
    }
    pHeader->m_uSize = uNewSize;
    pHeader->m_pFile = pFile;
    pHeader->m_uSerial = rAllocator.GetAllocationCounter();
    // The allocator index is kept, the line becomes that of this call, and the kind is set to raw
    // even if it was object.
    pHeader->m_uFlags = MakeFlags(uBlockAllocator, k_MEMKIND_RAW, iLine);
    m_pHashTable->Insert(pHeader);
    AddCurrentBytes(uNewSize);
    return DataOf(pHeader);
}

void lcMemoryManager::SetObjectKind(void* p)
{
    cLockScope tLock(m_pLock);
    sMemoryBlockHeader* pHeader = HeaderOf(p);
    // Removing and inserting again serves as the check that the pointer is a live block; an
    // unknown one is reported and its memory left alone.
    if (!m_pHashTable->Remove(pHeader))
    {
        return;
    }
    // Clears the two kind bits first, since raw (1) combined with object (2) would give 3.
    pHeader->m_uFlags =
        (pHeader->m_uFlags & ~k_FLAG_KIND_MASK) | (k_MEMKIND_OBJECT << k_FLAG_KIND_SHIFT);
    m_pHashTable->Insert(pHeader);
}

uint32_t lcMemoryManager::AddAllocator(lcMemoryAllocator* pAllocator)
{
    cLockScope tLock(m_pLock);
    if (m_uAllocatorCount == k_MAX_ALLOCATORS)
    {
        LC_REPORT(m_iErrorChannel, -m_iErrorChannel, "too many allocators, \"%s\" not added",
                  pAllocator->GetName());
        // Ownership passed with the call, so a refused record is deleted here and the caller must
        // not use it again.
        delete pAllocator;
        return k_ALLOCATOR_DEFAULT;
    }
    if (m_uAllocatorCount == m_uAllocatorCapacity)
    {
        // Capacity goes 2, 4, 8, 16, so it never passes the limit of 16 checked above.
        const uint32_t uCapacity = m_uAllocatorCapacity == 0 ? 2 : m_uAllocatorCapacity * 2;
        m_apAllocators = static_cast<lcMemoryAllocator**>(
            std::realloc(m_apAllocators, uCapacity * sizeof(lcMemoryAllocator*)));
        m_uAllocatorCapacity = uCapacity;
    }
    m_apAllocators[m_uAllocatorCount] = pAllocator;
    return m_uAllocatorCount++;
}

uint32_t lcMemoryManager::GetLiveBlockCount() const
{
    cLockScope tLock(m_pLock);
    return m_pHashTable->GetCount();
}

void lcMemoryManager::ReportLeaks()
{
    cLockScope tLock(m_pLock);
    // The live headers are collected before the first report, so a block allocated while reporting
    // would not disturb the walk over the buckets or the totals.
    std::vector<const sMemoryBlockHeader*> apLive;
    uint64_t uBytes = 0;
    for (uint32_t uBucket = 0; uBucket < m_pHashTable->GetBucketCount(); ++uBucket)
    {
        for (const sMemoryBlockHeader* pHeader = m_pHashTable->GetBucket(uBucket);
             pHeader != nullptr; pHeader = pHeader->m_pNext)
        {
            apLive.push_back(pHeader);
            uBytes += pHeader->m_uSize;
        }
    }
    if (apLive.empty())
    {
        return;
    }
    // Oldest first within each allocator, whatever the addresses.
    std::sort(apLive.begin(), apLive.end(),
              [](const sMemoryBlockHeader* a, const sMemoryBlockHeader* b)
              {
                  const uint32_t uA = a->m_uFlags & k_FLAG_ALLOCATOR_MASK;
                  const uint32_t uB = b->m_uFlags & k_FLAG_ALLOCATOR_MASK;
                  // Serial numbers come from a counter in each allocator, so they are compared
                  // only between blocks of the same one.
                  return uA != uB ? uA < uB : a->m_uSerial < b->m_uSerial;
              });
    LC_REPORT(E_ERRORCHANNEL_LEAK_REPORT, -E_ERRORCHANNEL_LEAK_REPORT,
              "%u blocks still allocated (%llu bytes)", static_cast<uint32_t>(apLive.size()),
              static_cast<unsigned long long>(uBytes));
    uint32_t uLines = 0;
    for (const sMemoryBlockHeader* pHeader : apLive)
    {
        // With 1003 live blocks, 1000 lines are written and the next pass reports 3 more before
        // leaving the loop.
        if (uLines++ == k_MAX_LEAK_LINES)
        {
            LC_REPORT(E_ERRORCHANNEL_LEAK, -E_ERRORCHANNEL_LEAK, "... and %u more blocks",
                      static_cast<uint32_t>(apLive.size()) - k_MAX_LEAK_LINES);
            break;
        }
        const char* pFile = pHeader->m_pFile != nullptr ? pHeader->m_pFile : "?";
        // This is the line modulo 8192, so in a longer source file the real line may be a multiple
        // of 8192 further down.
        const int32_t iLine =
            static_cast<int32_t>((pHeader->m_uFlags >> k_FLAG_LINE_SHIFT) & k_FLAG_LINE_MASK);
        const uint32_t uAllocator = pHeader->m_uFlags & k_FLAG_ALLOCATOR_MASK;
        // Passes the file and line of the request, so the report points to where the block was
        // allocated or last resized and not to this loop.
        lcReportAt(E_ERRORCHANNEL_LEAK, -E_ERRORCHANNEL_LEAK, nullptr, pFile, iLine, nullptr,
                   "%s(%d) : %u bytes in \"%s\", block %u", pFile, iLine, pHeader->m_uSize,
                   m_apAllocators[uAllocator]->GetName(), pHeader->m_uSerial);
    }
}
