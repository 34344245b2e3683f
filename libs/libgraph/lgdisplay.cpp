/*
 * Keeps the owned display modes sorted and free of duplicates as they are inserted; the lookup
 * relies on that order to prefer the lowest refresh rate.
 */
#include "lgdisplay.h"

#include <algorithm>

#include "lcmemorymanager.h"
#include "lwdisplay.h"

namespace
{
bool Before(const lwDisplay* a, const lwDisplay* b)
{
    if (a->m_iWidth != b->m_iWidth)
        return a->m_iWidth < b->m_iWidth;
    if (a->m_iHeight != b->m_iHeight)
        return a->m_iHeight < b->m_iHeight;
    if (a->m_iBitDepth != b->m_iBitDepth)
        return a->m_iBitDepth < b->m_iBitDepth;
    return a->m_iRefreshRate < b->m_iRefreshRate;
}
} // namespace

lgDisplay::~lgDisplay()
{
    for (lwDisplay*& pMode : m_aModes)
        LC_DELETE(pMode);
    m_aModes.clear();
}

// Takes ownership of pMode in both outcomes: a duplicate is deleted here, so the caller must not
// use the pointer afterwards.
void lgDisplay::Insert(lwDisplay* pMode)
{
    auto it = std::lower_bound(m_aModes.begin(), m_aModes.end(), pMode, Before);
    // lower_bound gives the first record not before pMode; if pMode is not before it either, all
    // four values are equal.
    if (it != m_aModes.end() && !Before(pMode, *it))
    {
        LC_DELETE(pMode);
        return;
    }
    m_aModes.insert(it, pMode);
}

const lwDisplay* lgDisplay::FindMode(int32_t iWidth, int32_t iHeight, int32_t iBits,
                                     int32_t iRefreshRate) const
{
    const lwDisplay* pSameSize = nullptr;
    for (const lwDisplay* pMode : m_aModes)
    {
        if (pMode->m_iWidth != iWidth || pMode->m_iHeight != iHeight || pMode->m_iBitDepth != iBits)
            continue;
        if (pMode->m_iRefreshRate == iRefreshRate)
            return pMode;
        // The first match has the lowest rate: asking for 75 Hz when 60 and 85 exist returns the
        // 60 Hz mode.
        if (pSameSize == nullptr)
            pSameSize = pMode;
    }
    return pSameSize;
}
