/*
 * Issues fresh ids from a counter and recycles released ones from the end of an array.
 */
#include "lcidmanager.h"

#include "lcglobals.h"

uint32_t lcIdManager::GetID()
{
    // With 101 ids waiting the newest is reused; at 100 or fewer the counter moves on.
    if (m_aReleased.GetSize() > k_REUSE_THRESHOLD)
    {
        const uint32_t uId = m_aReleased.Last();
        m_aReleased.RemoveRange(m_aReleased.GetSize() - 1, m_aReleased.GetSize());
        return uId;
    }
    if (m_uNextId == k_WATCHED_ID)
    {
        LC_ERROR("ID watcher : found");
    }
    return m_uNextId++;
}

void lcIdManager::ReleaseID(uint32_t uId)
{
    if (uId >= m_uNextId)
    {
        return;
    }
    if (uId == k_WATCHED_ID)
    {
        LC_ERROR("ID watcher : found");
    }
    m_aReleased.Add(uId);
}

void lcIdManager::Reset()
{
    m_uNextId = 1;
    m_aReleased.FreeAll();
}
