/*
 * Keeps running averages of the round trip and its error, and derives the time-out from them.
 */
#include "lnrttinfo.h"

#include <cmath>

void lnRTTInfo::AddSample(int64_t iNow, int64_t iSendTime)
{
    m_iLast = iNow - iSendTime;
    float fError = float(m_iLast) - m_fSmoothed;
    m_fSmoothed += fError / 8.0f;
    m_fDeviation += (std::fabs(fError) - m_fDeviation) / 4.0f;
    // A first sample of 80 gives 10 + 4 * 20 = 90.
    double dRTO = double(m_fSmoothed) + 4.0 * double(m_fDeviation);
    m_iRTO = dRTO < 10.0 ? 10 : (dRTO > 900.0 ? 900 : int64_t(dRTO));
    if (m_iLast > 0)
    {
        if (m_iLast < m_iMin)
            m_iMin = m_iLast;
        if (m_iLast > m_iMax)
            m_iMax = m_iLast;
    }
}
