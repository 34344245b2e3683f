#pragma once
#include <cassert>
#include <cstdint>
#include <new>
#include <type_traits>

class lcMemoryAllocator;
class lcMemoryHashTable;
struct _RTL_CRITICAL_SECTION; // CRITICAL_SECTION of the Win32 stand-in

enum : uint32_t
{
    k_ALLOCATOR_DEFAULT = 0,
    k_ALLOCATOR_STL = 1,
    k_ALLOCATOR_STRING = 2
};
enum : uint32_t
{
    k_MEMKIND_RAW = 1,
    k_MEMKIND_OBJECT = 2
};

// The single allocator of the system. Blocks up to 65,504 bytes are nodes of power-of-two
// pools, larger ones C-heap blocks; each carries a 32-byte header with size, source file and
// line, allocator and serial number, and is linked in a hash table until freed. The data
// pointer is 16-byte aligned. Lives inside lcGlobals, which builds it first and destroys it
// last; every call is thread-safe (one re-entrant lock).
class lcMemoryManager
{
public:
    static lcMemoryManager* g_pMemory; // set by the constructor, cleared by the destructor

    lcMemoryManager();  // registers the channels 4 to 7 of g_pGlobals when it exists
    ~lcMemoryManager(); // pools go back to the C heap; live C-heap blocks are not freed
    lcMemoryManager(const lcMemoryManager&) = delete;
    lcMemoryManager& operator=(const lcMemoryManager&) = delete;

    // Null after a report on the "MEMORY ERROR" channel.
    void* Alloc(uint32_t uSize, const char* pFile, int32_t iLine, uint32_t uAllocator,
                uint32_t uKind);
    // p non-null, from Alloc or Realloc; an unknown pointer is reported and nothing is freed.
    void Free(void* p);
    // Null p: Alloc of kind raw. uAllocator must be the block's. The block keeps its place when
    // it still fits its node; the result is null, with the old block untouched, after a
    // reported failure or for an unknown pointer.
    void* Realloc(void* p, uint32_t uNewSize, const char* pFile, int32_t iLine,
                  uint32_t uAllocator);
    void SetObjectKind(void* p); // raw becomes object
    // Takes ownership of a record made with new; returns its index (at most 15, the header
    // keeps 4 bits: a further record is reported, deleted, and 0 is returned).
    uint32_t AddAllocator(lcMemoryAllocator* pAllocator);

    // Reports the blocks still live: a summary on channel 5 "MEMORY LEAK REPORT", then one line
    // per block, with its source file and line, on channel 6 "MEMORY LEAK". Run by lcGlobals
    // before the manager goes away.
    void ReportLeaks();

    int32_t GetErrorChannel() const { return m_iErrorChannel; }
    uint32_t GetCurrentBytes() const { return m_uCurrentBytes; }
    uint32_t GetPeakBytes() const { return m_uPeakBytes; }
    uint32_t GetAllocatorCount() const { return m_uAllocatorCount; }
    const lcMemoryAllocator* GetAllocator(uint32_t uIndex) const { return m_apAllocators[uIndex]; }
    uint32_t GetLiveBlockCount() const; // under the lock

    // Pool of a block of uSize bytes: 0 .. 11, or -1 for a C-heap block.
    static int32_t GetSizeClass(uint32_t uSize);

private:
    static constexpr uint32_t k_HEADER_SIZE = 32;
    static constexpr uint32_t k_LARGEST_NODE = 65536;
    static constexpr uint32_t k_MAX_ALLOCATORS = 16;

    void RegisterChannels();
    void* TakeBlock(lcMemoryAllocator& rAllocator, uint32_t uSize, int32_t iClass);
    void GiveBlock(lcMemoryAllocator& rAllocator, void* pBlock, int32_t iClass);
    void ReportAllocFailure(uint32_t uSize, const lcMemoryAllocator& rAllocator, const char* pFile,
                            int32_t iLine, uint32_t uAllocator);
    void AddCurrentBytes(uint32_t uBytes);
    bool IsAllocatorValid(uint32_t uAllocator, const char* pFile, int32_t iLine);

    _RTL_CRITICAL_SECTION* m_pLock; // owned, C heap
    uint32_t m_uCurrentBytes = 0;   // bookkeeping plus requested sizes of live blocks
    uint32_t m_uPeakBytes = 0;
    lcMemoryHashTable* m_pHashTable;              // owned, C heap
    lcMemoryAllocator** m_apAllocators = nullptr; // owned records, C heap; index = allocator
    uint32_t m_uAllocatorCount = 0;
    uint32_t m_uAllocatorCapacity = 0;
    int32_t m_iErrorChannel = 4; // index of "MEMORY ERROR"
};

// ---- Allocation through the manager, with the source file and line of the request.
template <class T> void* lcNewBlock(const char* pFile, int32_t iLine)
{
    static_assert(alignof(T) <= 16, "the memory manager aligns blocks on 16 bytes");
    assert(lcMemoryManager::g_pMemory != NULL);
    return lcMemoryManager::g_pMemory->Alloc(static_cast<uint32_t>(sizeof(T)), pFile, iLine,
                                             k_ALLOCATOR_DEFAULT, k_MEMKIND_OBJECT);
}

template <class T> void lcDeleteObject(T* p)
{
    if (p == nullptr)
    {
        return;
    }
    assert(lcMemoryManager::g_pMemory != NULL);
    void* pBlock = const_cast<void*>(static_cast<const void*>(p));
    if constexpr (std::is_polymorphic_v<T>)
    {
        pBlock = const_cast<void*>(dynamic_cast<const void*>(p)); // the most derived object
    }
    p->~T();
    lcMemoryManager::g_pMemory->Free(pBlock);
}

inline void* lcAllocRaw(uint32_t uSize, const char* pFile, int32_t iLine)
{
    assert(lcMemoryManager::g_pMemory != NULL);
    return lcMemoryManager::g_pMemory->Alloc(uSize, pFile, iLine, k_ALLOCATOR_DEFAULT,
                                             k_MEMKIND_RAW);
}

template <class T> T* lcReallocRaw(T* p, uint32_t uSize, const char* pFile, int32_t iLine)
{
    assert(lcMemoryManager::g_pMemory != NULL);
    return static_cast<T*>(lcMemoryManager::g_pMemory->Realloc(
        const_cast<void*>(static_cast<const void*>(p)), uSize, pFile, iLine, k_ALLOCATOR_DEFAULT));
}

inline void lcFreeRaw(const void* p)
{
    if (p != nullptr)
    {
        assert(lcMemoryManager::g_pMemory != NULL);
        lcMemoryManager::g_pMemory->Free(const_cast<void*>(p));
    }
}

// T* p = LC_NEW(T)(args...): null, and nothing constructed, when the allocation failed.
#define LC_NEW(T) new (lcNewBlock<T>(__FILE__, __LINE__)) T
// Null-safe: runs the destructor, frees the block and sets p to null.
#define LC_DELETE(p)                                                                               \
    do                                                                                             \
    {                                                                                              \
        lcDeleteObject(p);                                                                         \
        (p) = nullptr;                                                                             \
    } while (0)
#define LC_ALLOC(uSize) lcAllocRaw((uSize), __FILE__, __LINE__)
#define LC_REALLOC(p, uSize) lcReallocRaw((p), (uSize), __FILE__, __LINE__)
#define LC_FREE(p)                                                                                 \
    do                                                                                             \
    {                                                                                              \
        lcFreeRaw(p);                                                                              \
        (p) = nullptr;                                                                             \
    } while (0)
