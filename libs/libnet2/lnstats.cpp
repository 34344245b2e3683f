#include "lnstats.h"

#include "lcglobals.h"

void lnStats::Add(int64_t iNow, uint32_t uBytes)
{
    while (!m_aSamples.empty() && m_aSamples.front().m_iTime + 1000 < iNow)
    {
        m_uWindowBytes -= m_aSamples.front().m_uBytes;
        m_aSamples.pop_front();
    }
    if (uBytes == 0)
        return;
    // Samples of one millisecond leave the window together: one entry holds them all, so a
    // burst of messages costs no queue growth.
    if (!m_aSamples.empty() && m_aSamples.back().m_iTime == iNow)
        m_aSamples.back().m_uBytes += uBytes;
    else
        m_aSamples.push_back({iNow, uBytes});
    m_uTotalBytes += uBytes;
    m_uWindowBytes += uBytes;
    if (m_uWindowBytes > m_uPeakWindowBytes)
        m_uPeakWindowBytes = m_uWindowBytes;
}

void lnStats::Dump()
{
    LC_TRACE("%s : %d bytes, (%d max bps)", m_sName.c_str(), int32_t(m_uTotalBytes),
             int32_t(m_uPeakWindowBytes));
    m_uTotalBytes = 0;
    m_uWindowBytes = 0;
    m_uPeakWindowBytes = 0;
    m_aSamples.clear();
}
