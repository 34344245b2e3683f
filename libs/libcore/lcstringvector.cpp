/*
 * Keeps strings in raw storage where the first m_uCount slots hold constructed objects and the
 * rest is uninitialised. Both Add forms go through Grow and then construct in place, so a failed
 * allocation leaves the elements as they were.
 */
#include "lcstringvector.h"

#include <new>
#include <utility>

#include "lcglobals.h"
#include "lcmemorymanager.h"

lcStringVector::~lcStringVector()
{
    Clear();
    if (m_pData != nullptr && lcMemoryManager::g_pMemory != nullptr)
    {
        lcMemoryManager::g_pMemory->Free(m_pData);
    }
    m_pData = nullptr;
    m_uCapacity = 0;
}

void lcStringVector::Clear()
{
    for (uint32_t u = 0; u < m_uCount; ++u)
    {
        m_pData[u].~lcStringAlloc();
    }
    m_uCount = 0;
}

bool lcStringVector::Grow(uint32_t uNeeded)
{
    if (uNeeded <= m_uCapacity)
    {
        return true;
    }
    lcMemoryManager* pMemory = lcMemoryManager::g_pMemory;
    if (pMemory == nullptr)
    {
        return false;
    }
    // From capacity 4, a need of 5 gives 6; from capacity 1 the half rounds down to nothing, so
    // the needed 2 wins.
    const uint32_t uHalf = m_uCapacity + m_uCapacity / 2;
    const uint32_t uCapacity = uHalf > uNeeded ? uHalf : uNeeded;
    auto* pNew = static_cast<lcStringAlloc*>(
        pMemory->Alloc(static_cast<uint32_t>(uCapacity * sizeof(lcStringAlloc)), __FILE__, __LINE__,
                       k_ALLOCATOR_STRING, k_MEMKIND_RAW));
    if (pNew == nullptr)
    {
        return false;
    }
    for (uint32_t u = 0; u < m_uCount; ++u)
    {
        // The new block is raw memory, so elements are constructed there, and each moved-from
        // source still needs its destructor.
        new (&pNew[u]) lcStringAlloc(std::move(m_pData[u]));
        m_pData[u].~lcStringAlloc();
    }
    if (m_pData != nullptr)
    {
        pMemory->Free(m_pData);
    }
    m_pData = pNew;
    m_uCapacity = uCapacity;
    return true;
}

void lcStringVector::Add(lcStringAlloc&& rString)
{
    if (!Grow(m_uCount + 1))
    {
        return;
    }
    new (&m_pData[m_uCount]) lcStringAlloc(std::move(rString));
    ++m_uCount;
}

void lcStringVector::Add(const lcStringAlloc& rString)
{
    // The temporary is built before Grow can release the storage rString may live in.
    Add(lcStringAlloc(rString));
}

const lcStringAlloc& lcStringVector::operator[](uint32_t uIndex) const
{
    LC_ASSERT(uIndex < m_uCount, "_Index<m_CurrentSize");
    return uIndex < m_uCount ? m_pData[uIndex] : m_sEmpty;
}

lcStringAlloc& lcStringVector::operator[](uint32_t uIndex)
{
    LC_ASSERT(uIndex < m_uCount, "_Index<m_CurrentSize");
    if (uIndex < m_uCount)
    {
        return m_pData[uIndex];
    }
    // An earlier caller may have written through this reference, so it is emptied again.
    m_sEmpty.Free();
    return m_sEmpty;
}
