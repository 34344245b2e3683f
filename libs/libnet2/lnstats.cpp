#include "lnstats.h"

#include "lcglobals.h"

void lnStats::AddAged(int64_t iNow, uint32_t uBytes)
{
    // Samples of one millisecond leave the window together: one entry holds them all, so a
    // burst of messages costs no queue growth.
    if (m_uNewestBytes > 0)
        m_aSamples.push_back({m_iNewestTime, m_uNewestBytes});
    m_iNewestTime = iNow;
    m_uNewestBytes = uBytes;
    while (!m_aSamples.empty() && m_aSamples.front().m_iTime + 1000 < iNow)
    {
        m_uWindowBytes -= m_aSamples.front().m_uBytes;
        m_aSamples.pop_front();
    }
    Count(uBytes);
}

void lnStats::Dump()
{
    LC_TRACE("%s : %d bytes, (%d max bps)", m_sName.c_str(), int32_t(m_uTotalBytes),
             int32_t(m_uPeakWindowBytes));
    m_uTotalBytes = 0;
    m_uWindowBytes = 0;
    m_uPeakWindowBytes = 0;
    m_aSamples.clear();
    m_iNewestTime = INT64_MIN;
    m_uNewestBytes = 0;
}
