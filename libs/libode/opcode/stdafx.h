#pragma once
// Shared base of the tree library: its integer names, its float bound and the way it takes
// memory (straight from the memory manager, allocator 0, object blocks, own source names).
#include <cstddef>
#include <cstdint>
#include <new>

namespace Opcode
{
typedef uint32_t udword;
typedef int32_t sdword;
typedef uint16_t uword;
typedef int16_t sword;
typedef uint8_t ubyte;

// Largest finite float: the library's "no bound" value (rays, box searches).
constexpr float MAX_FLOAT = 3.4028235e38f;

// Source names reported with the library's blocks.
constexpr const char* k_OPC_SOURCE_STDAFX = "libs/libode/opcode/stdafx";
constexpr int32_t k_OPC_LINE_STDAFX = 32;
constexpr const char* k_OPC_SOURCE_MODEL = "libs/libode/opcode/opc_model";
constexpr const char* k_OPC_SOURCE_BASEMODEL = "libs/libode/opcode/opc_basemodel";

// Returns null when there is no memory manager or it has no block to give.
void* OpcAlloc(size_t uSize, const char* pSource, int32_t iLine);
void OpcFree(void* p); // null-safe

// Arrays of objects: every element is value-constructed. Null on failure or n == 0.
template <class T> T* OpcNewArray(size_t n, const char* pSource, int32_t iLine)
{
    if (n == 0)
        return nullptr;
    void* p = OpcAlloc(n * sizeof(T), pSource, iLine);
    if (!p)
        return nullptr;
    T* a = static_cast<T*>(p);
    for (size_t i = 0; i < n; ++i)
        new (a + i) T();
    return a;
}

template <class T> void OpcDeleteArray(T*& a, size_t n)
{
    if (!a)
        return;
    for (size_t i = 0; i < n; ++i)
        a[i].~T();
    OpcFree(a);
    a = nullptr;
}

template <class T, class... Args> T* OpcNew(const char* pSource, int32_t iLine, Args&&... args)
{
    void* p = OpcAlloc(sizeof(T), pSource, iLine);
    return p ? new (p) T(static_cast<Args&&>(args)...) : nullptr;
}

template <class T> void OpcDelete(T*& p)
{
    if (!p)
        return;
    p->~T();
    OpcFree(p);
    p = nullptr;
}
} // namespace Opcode
