#pragma once
// Byte counts of one direction of an endpoint, with a sliding window of 1000 ms.
// Times are transport milliseconds.
#include <cstdint>
#include <deque>
#include <string>

class lnStats
{
public:
    void SetName(const char* pName) { m_sName = pName; }
    const char* GetName() const { return m_sName.c_str(); }
    // Drops samples older than 1000 ms; with bytes > 0 adds a sample.
    void Add(int64_t iNow, uint32_t uBytes);
    // Traces "%s : %d bytes, (%d max bps)" and resets the counters and the window.
    void Dump();

    uint64_t GetTotalBytes() const { return m_uTotalBytes; }
    uint32_t GetWindowBytes() const { return m_uWindowBytes; }
    uint32_t GetPeakWindowBytes() const { return m_uPeakWindowBytes; }

private:
    struct sSample
    {
        int64_t m_iTime;
        uint32_t m_uBytes;
    };
    uint64_t m_uTotalBytes = 0;
    uint32_t m_uWindowBytes = 0;
    uint32_t m_uPeakWindowBytes = 0;
    std::deque<sSample> m_aSamples;   // younger than 1000 ms, oldest first, one per millisecond
    std::string m_sName = "netstat";
};
