#include "lcstreammem.h"

#include <cstring>

#include "lcglobals.h"
#include "lcmemorymanager.h"

lcStreamMem::~lcStreamMem()
{
    Close();
}

void lcStreamMem::Open(uint32_t uSize, uint32_t uUnused, bool bGrow)
{
    Close();
    m_bOwns = true;
    m_bGrow = bGrow;
    if (uSize != 0 && lcMemoryManager::g_pMemory != nullptr)
    {
        m_pBuffer = static_cast<uint8_t*>(lcMemoryManager::g_pMemory->Alloc(
            uSize, __FILE__, __LINE__, k_ALLOCATOR_DEFAULT, k_MEMKIND_RAW));
        m_uSize = m_pBuffer != nullptr ? uSize : 0;
    }
    m_pCursor = m_pBuffer;
}

void lcStreamMem::OpenBorrowed(void* pBuffer, uint32_t uSize)
{
    Close();
    m_bOwns = false;
    m_bGrow = false;
    m_pBuffer = static_cast<uint8_t*>(pBuffer);
    m_uSize = pBuffer != nullptr ? uSize : 0;
    m_pCursor = m_pBuffer;
}

void lcStreamMem::Close()
{
    if (m_bOwns && m_pBuffer != nullptr && lcMemoryManager::g_pMemory != nullptr)
    {
        lcMemoryManager::g_pMemory->Free(m_pBuffer);
    }
    m_pBuffer = nullptr;
    m_uSize = 0;
    m_pCursor = nullptr;
    m_bOwns = true;
    m_bGrow = true;
}

uint32_t lcStreamMem::Read(void* pDestination, uint32_t uBytes)
{
    if (m_pCursor >= m_pBuffer + m_uSize)
    {
        return 0;
    }
    const auto uLeft = static_cast<uint32_t>(m_pBuffer + m_uSize - m_pCursor);
    const uint32_t uCount = uBytes < uLeft ? uBytes : uLeft;
    std::memcpy(pDestination, m_pCursor, uCount);
    m_pCursor += uCount;
    return uCount;
}

uint32_t lcStreamMem::Write(const void* pSource, uint32_t uBytes)
{
    const auto uPosition = static_cast<uint32_t>(Tell());
    const uint32_t uRoom = m_uSize - uPosition;
    uint32_t uCount = uBytes;
    if (uBytes > uRoom)
    {
        const uint64_t uEnd = static_cast<uint64_t>(uPosition) + uBytes;
        lcMemoryManager* pMemory = lcMemoryManager::g_pMemory;
        uint8_t* pNew = nullptr;
        if (m_bGrow && uEnd <= 0xFFFFFFFFull && pMemory != nullptr)
        {
            const auto uNewSize = static_cast<uint32_t>(uEnd);
            pNew = static_cast<uint8_t*>(m_pBuffer == nullptr
                                             ? pMemory->Alloc(uNewSize, __FILE__, __LINE__,
                                                              k_ALLOCATOR_DEFAULT, k_MEMKIND_RAW)
                                             : pMemory->Realloc(m_pBuffer, uNewSize, __FILE__,
                                                                __LINE__, k_ALLOCATOR_DEFAULT));
        }
        if (pNew != nullptr)
        {
            m_pBuffer = pNew;
            m_uSize = static_cast<uint32_t>(uEnd);
            m_pCursor = m_pBuffer + uPosition;
        }
        else
        {
            uCount = uRoom;
        }
    }
    if (uCount != 0)
    {
        std::memcpy(m_pCursor, pSource, uCount);
        m_pCursor += uCount;
    }
    return uCount;
}

bool lcStreamMem::Seek(int32_t iOffset, int32_t iOrigin)
{
    int64_t iTarget = 0;
    switch (iOrigin)
    {
    case 0:
        iTarget = iOffset;
        break;
    case 1:
        iTarget = static_cast<int64_t>(Tell()) + iOffset;
        break;
    case 2:
        iTarget = static_cast<int64_t>(m_uSize) + iOffset;
        break;
    default:
        iTarget = 0;
        break;
    }
    if (iTarget < 0 || iTarget > static_cast<int64_t>(m_uSize))
    {
        return false;
    }
    m_pCursor = m_pBuffer + iTarget;
    return true;
}
