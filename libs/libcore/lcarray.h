#pragma once
#include <cstdint>
#include <cstring>
#include <new>

#include "lcglobals.h" // LC_ASSERT in the template bodies

// Block helpers of lcArray, in the Default Allocator (kind raw). Null when there is no memory
// manager, or the block could not be resized (the old block then stays valid).
void* lcArrayResizeBlock(void* pBlock, uint64_t uBytes);
void lcArrayFreeBlock(void* pBlock);
constexpr uint32_t k_ARRAY_SCRATCH_SIZE = 4096;
void* lcArrayScratch(uint32_t uBytes); // zeroed scratch element for a refused index

// Growable array of plain-data elements (moved with byte copies, never constructed or
// destroyed). Every index is checked: a refused index is reported ("_Index<m_CurrentSize") and
// answers a zeroed scratch element, so a caller's bug never writes outside the block.
// An array should hold fewer than 50,000 elements when it is destroyed ("m_CurrentSize<50000").
// Not copyable: a copy would share and free the block twice.
template <typename T> class lcArray
{
public:
    lcArray() = default;
    lcArray(const lcArray&) = delete;
    lcArray& operator=(const lcArray&) = delete;
    lcArray(lcArray&& rOther) noexcept { Take(rOther); }
    lcArray& operator=(lcArray&& rOther) noexcept;
    ~lcArray();

    void Reserve(uint32_t uCount); // capacity becomes exactly uCount when it was below
    void Grow(uint32_t uCount);    // same, without the "m_aArray" check
    void Add(const T& rElement);   // doubles the capacity when full (2 from empty)
    T& operator[](uint32_t uIndex) { return GetAt(uIndex); }
    const T& operator[](uint32_t uIndex) const { return GetAt(uIndex); }
    T& GetAt(uint32_t uIndex);
    const T& GetAt(uint32_t uIndex) const;
    T& Last();
    void RemoveRange(uint32_t uStart, uint32_t uEnd); // removes [uStart, uEnd)
    void EnsureIndex(uint32_t uIndex);                // grows to uIndex + 1 with zero bytes
    void RemoveAll() { m_uCurrentSize = 0; }
    void FreeAll();
    void FreeStorage();

    uint32_t GetSize() const { return m_uCurrentSize; }
    uint32_t GetCapacity() const { return m_uCapacity; }
    T* GetData() { return m_aArray; }
    const T* GetData() const { return m_aArray; }

private:
    bool Resize(uint32_t uCount);
    T& Scratch() const;
    void Take(lcArray& rOther);

    uint32_t m_uCurrentSize = 0; // elements in use
    T* m_aArray = nullptr;       // owned block, null until the first reserve
    uint32_t m_uCapacity = 0;    // elements the block holds
};

template <typename T> T& lcArray<T>::Scratch() const
{
    static_assert(sizeof(T) <= k_ARRAY_SCRATCH_SIZE,
                  "element larger than the refused-index scratch");
    return *static_cast<T*>(lcArrayScratch(sizeof(T)));
}

template <typename T> void lcArray<T>::Take(lcArray& rOther)
{
    m_uCurrentSize = rOther.m_uCurrentSize;
    m_aArray = rOther.m_aArray;
    m_uCapacity = rOther.m_uCapacity;
    rOther.m_uCurrentSize = 0;
    rOther.m_aArray = nullptr;
    rOther.m_uCapacity = 0;
}

template <typename T> lcArray<T>& lcArray<T>::operator=(lcArray&& rOther) noexcept
{
    if (this != &rOther)
    {
        FreeAll();
        Take(rOther);
    }
    return *this;
}

template <typename T> lcArray<T>::~lcArray()
{
    LC_ASSERT(m_uCurrentSize < 50000, "m_CurrentSize<50000");
    lcArrayFreeBlock(m_aArray);
}

template <typename T> bool lcArray<T>::Resize(uint32_t uCount)
{
    void* pNew = lcArrayResizeBlock(m_aArray, static_cast<uint64_t>(uCount) * sizeof(T));
    if (pNew == nullptr)
    {
        return false;
    }
    m_aArray = static_cast<T*>(pNew);
    m_uCapacity = uCount;
    return true;
}

template <typename T> void lcArray<T>::Reserve(uint32_t uCount)
{
    if (m_uCapacity < uCount)
    {
        Resize(uCount);
    }
    LC_ASSERT(m_aArray != nullptr, "m_aArray");
}

template <typename T> void lcArray<T>::Grow(uint32_t uCount)
{
    if (m_uCapacity < uCount)
    {
        Resize(uCount);
    }
}

template <typename T> void lcArray<T>::Add(const T& rElement)
{
    // The element may lie in our own block, which the resize can move.
    alignas(T) unsigned char aCopy[sizeof(T)];
    std::memcpy(aCopy, static_cast<const void*>(&rElement), sizeof(T));
    if (m_uCurrentSize == m_uCapacity)
    {
        Reserve(m_uCapacity == 0 ? 2 : 2 * m_uCapacity);
        if (m_uCurrentSize == m_uCapacity)
        {
            return;
        }
    }
    std::memcpy(static_cast<void*>(&m_aArray[m_uCurrentSize]), aCopy, sizeof(T));
    ++m_uCurrentSize;
}

template <typename T> T& lcArray<T>::GetAt(uint32_t uIndex)
{
    LC_ASSERT(uIndex < m_uCurrentSize, "_Index<m_CurrentSize");
    return uIndex < m_uCurrentSize ? m_aArray[uIndex] : Scratch();
}

template <typename T> const T& lcArray<T>::GetAt(uint32_t uIndex) const
{
    LC_ASSERT(uIndex < m_uCurrentSize, "_Index<m_CurrentSize");
    return uIndex < m_uCurrentSize ? m_aArray[uIndex] : Scratch();
}

template <typename T> T& lcArray<T>::Last()
{
    LC_ASSERT(m_uCurrentSize > 0, "m_CurrentSize > 0");
    return m_uCurrentSize > 0 ? m_aArray[m_uCurrentSize - 1] : Scratch();
}

template <typename T> void lcArray<T>::RemoveRange(uint32_t uStart, uint32_t uEnd)
{
    LC_ASSERT(uStart <= uEnd, "_StartIndex<=_EndIndex");
    LC_ASSERT(uEnd <= m_uCurrentSize, "_EndIndex<=m_CurrentSize");
    if (uStart > uEnd || uEnd > m_uCurrentSize)
    {
        return;
    }
    if (uEnd != m_uCurrentSize)
    {
        std::memmove(static_cast<void*>(&m_aArray[uStart]),
                     static_cast<const void*>(&m_aArray[uEnd]),
                     (m_uCurrentSize - uEnd) * sizeof(T));
    }
    m_uCurrentSize -= uEnd - uStart;
}

template <typename T> void lcArray<T>::EnsureIndex(uint32_t uIndex)
{
    if (m_uCurrentSize > uIndex)
    {
        return;
    }
    Reserve(uIndex + 1);
    if (m_uCapacity <= uIndex)
    {
        return;
    }
    std::memset(static_cast<void*>(&m_aArray[m_uCurrentSize]), 0,
                (uIndex + 1 - m_uCurrentSize) * sizeof(T));
    m_uCurrentSize = uIndex + 1;
}

template <typename T> void lcArray<T>::FreeAll()
{
    lcArrayFreeBlock(m_aArray);
    m_uCurrentSize = 0;
    m_aArray = nullptr;
    m_uCapacity = 0;
}

template <typename T> void lcArray<T>::FreeStorage()
{
    // Clearing the fields as well keeps a later destructor from freeing the block twice.
    FreeAll();
}
