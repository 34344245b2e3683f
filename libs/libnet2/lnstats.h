#pragma once
// Byte counts of one direction of an endpoint, with a sliding window of 1000 ms.
// Times are transport milliseconds.
#include <climits>
#include <cstdint>
#include <deque>
#include <string>

class lnStats
{
public:
    void SetName(const char* pName) { m_sName = pName; }
    const char* GetName() const { return m_sName.c_str(); }
    // Drops samples older than 1000 ms; with bytes > 0 adds a sample.
    void Add(int64_t iNow, uint32_t uBytes)
    {
        // Within the millisecond of the last call nothing has aged and the newest sample,
        // held here rather than in the queue, only grows. Every send and receive passes here.
        if (iNow == m_iNewestTime)
        {
            m_uNewestBytes += uBytes;
            Count(uBytes);
            return;
        }
        AddAged(iNow, uBytes);
    }
    // Traces "%s : %d bytes, (%d max bps)" and resets the counters and the window.
    void Dump();

    uint64_t GetTotalBytes() const { return m_uTotalBytes; }
    uint32_t GetWindowBytes() const { return m_uWindowBytes; }
    uint32_t GetPeakWindowBytes() const { return m_uPeakWindowBytes; }

private:
    void AddAged(int64_t iNow, uint32_t uBytes);
    void Count(uint32_t uBytes)
    {
        m_uTotalBytes += uBytes;
        m_uWindowBytes += uBytes;
        if (m_uWindowBytes > m_uPeakWindowBytes)
            m_uPeakWindowBytes = m_uWindowBytes;
    }

    struct sSample
    {
        int64_t m_iTime;
        uint32_t m_uBytes;
    };
    uint64_t m_uTotalBytes = 0;
    uint32_t m_uWindowBytes = 0;
    uint32_t m_uPeakWindowBytes = 0;
    int64_t m_iNewestTime = INT64_MIN;   // time of the last call
    uint32_t m_uNewestBytes = 0;         // bytes of that millisecond, not yet in the queue
    std::deque<sSample> m_aSamples;   // older milliseconds of the window, oldest first
    std::string m_sName = "netstat";
};
