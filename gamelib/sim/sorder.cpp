#include "sorder.h"

#include <cstring>

#include "lcglobals.h"
#include "lcmemorymanager.h"

void sOrder::SetTypeAndSize(uint32_t uType, uint32_t uSize)
{
    m_uWord0 = (m_uWord0 & 0xFFF80080u) | (uType & 0x7Fu) | ((uSize & 0x7FFu) << 8);
    m_uWord1 = (m_uWord1 & ~0xFu) | k_MARK_SERVER;
}

void sOrder::SetResidentID(uint32_t uID)
{
    m_uWord0 = (m_uWord0 & 0x7FFFFu) | (uID << 19);
}

void sOrder::SetLatestWins(bool bLatestWins)
{
    m_uWord0 = bLatestWins ? (m_uWord0 | 0x80u) : (m_uWord0 & ~0x80u);
}

void sOrder::StampServer(uint32_t uLoop)
{
    if (m_uWord1 < 16)
    {
        m_uWord1 = (uLoop << 4) | k_MARK_SERVER;
        return;
    }
    m_uWord1 = (m_uWord1 & ~0xFu) | k_MARK_SERVER;
}

void sOrder::StampClient(uint32_t uLoop)
{
    m_uWord1 = (uLoop << 4) | k_MARK_CLIENT;
}

sOrder* NewOrder(uint32_t uType, uint32_t uSize, uint32_t uResidentID)
{
    if (uSize < sizeof(sOrder) || uSize >= sOrder::k_MAX_SIZE)
    {
        LC_ASSERT(uSize >= sizeof(sOrder) && uSize < sOrder::k_MAX_SIZE, "order %u size %u",
                  uType, uSize);
        return nullptr;
    }
    void* pBlock = LC_ALLOC(uSize);
    if (pBlock == nullptr)
    {
        return nullptr;
    }
    std::memset(pBlock, 0, uSize);
    sOrder* pOrder = new (pBlock) sOrder();
    pOrder->SetTypeAndSize(uType, uSize);
    pOrder->SetResidentID(uResidentID);
    return pOrder;
}

void FreeOrder(sOrder* pOrder)
{
    void* pBlock = pOrder;
    LC_FREE(pBlock);
}
