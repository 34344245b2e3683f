#include "d3d9frameskip.h"

#include <cstring>

namespace
{
constexpr uint64_t k_MULTIPLIER = 0x9E3779B97F4A7C15ull;
} // namespace

uint64_t D3d9HashMix(uint64_t uSeed, uint64_t uValue)
{
    uint64_t h = (uSeed ^ uValue) * k_MULTIPLIER;
    return h ^ (h >> 29);
}

uint64_t D3d9HashBytes(const void* pData, size_t uBytes, uint64_t uSeed)
{
    const auto* p = static_cast<const unsigned char*>(pData);
    uint64_t h = D3d9HashMix(uSeed, uBytes);
    size_t i = 0;
    for (; i + 8 <= uBytes; i += 8)
    {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = D3d9HashMix(h, w);
    }
    if (i < uBytes)
    {
        uint64_t w = 0;
        std::memcpy(&w, p + i, uBytes - i);
        h = D3d9HashMix(h, w);
    }
    return h;
}

cD3d9FrameSkip::E_PRESENT cD3d9FrameSkip::EndFrame()
{
    E_PRESENT eResult = E_PRESENT_SHOW;
    const bool bSame = m_bHaveLast && m_uKey == m_uLastKey && !m_bTainted;
    if (!m_bKeying)
    {
        m_iKept = 0;
        m_bKeying = m_bEnabled && bSame;
    }
    else if (bSame)
    {
        eResult = E_PRESENT_KEEP;
        m_bKeying = ++m_iKept < k_MAX_KEPT;
    }
    else
    {
        eResult = E_PRESENT_HOLD;
        m_bKeying = false;
    }
    m_uLastKey = m_uKey;
    m_bHaveLast = !m_bTainted;
    m_bTainted = false;
    m_uKey = k_FRAME_SEED;
    return eResult;
}
