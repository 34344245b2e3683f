#pragma once
// Round-trip estimate of one endpoint; the game copies it. Times in milliseconds.
#include <cstdint>

struct lnRTTInfo
{
    int64_t m_iMin = 900;       // smallest positive sample
    int64_t m_iMax = 10;        // largest sample
    int64_t m_iLast = 0;        // last sample
    int64_t m_iRTO = 232;       // retransmission time-out, kept within 10..900
    float m_fSmoothed = 0.0f;
    float m_fDeviation = 0.0f;

    // One sample: now minus the time the measured datagram was sent.
    void AddSample(int64_t iNow, int64_t iSendTime);
};
