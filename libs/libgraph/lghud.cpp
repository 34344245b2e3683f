/*
 * Places a flat element in a view and tests points against the resulting rectangle.
 * ComputePosition turns offset, alignment, size and scale into the screen corner that HitTest
 * reads, so it has to run again after any of them changes. The menu centring offsets are shared by
 * all elements and only stored here; ComputePosition does not add them.
 */
#include "lghud.h"

#include "lcglobals.h"

namespace
{
int32_t g_iMenuCentringX = 0;
int32_t g_iMenuCentringY = 0;

int32_t Trunc(float f)
{
    return static_cast<int32_t>(f);
}

float Unsigned(uint32_t u)
{
    return static_cast<float>(u);
}
} // namespace

void lgHud::SetMenuCentring(int32_t iX, int32_t iY)
{
    g_iMenuCentringX = iX;
    g_iMenuCentringY = iY;
}

int32_t lgHud::GetMenuCentringX()
{
    return g_iMenuCentringX;
}

int32_t lgHud::GetMenuCentringY()
{
    return g_iMenuCentringY;
}

void lgHud::SetColor(const sColorRecord& rColor)
{
    m_sColor = rColor;
}

void lgHud::Reset()
{
    m_iOffsetX = m_iOffsetY = 0;
    m_iWidth = m_iHeight = 0;
    m_fScaleX = m_fScaleY = 1.0f;
    m_iScreenX = m_iScreenY = 0;
    m_iAlignX = m_iAlignY = -1;
    m_bCameraCoordinates = m_bUseScale = m_bFillView = false;
    m_Layer = 0;
    m_uCameraIndex = 0;
}

void lgHud::SetOffset(int32_t iX, int32_t iY)
{
    m_iOffsetX = iX;
    m_iOffsetY = iY;
    m_bCameraCoordinates = false;
}

void lgHud::SetAlignment(int32_t iAlignX, int32_t iAlignY, int32_t iLayer, bool bUseScale)
{
    m_iAlignX = iAlignX;
    m_iAlignY = iAlignY;
    m_Layer = iLayer;
    m_bUseScale = bUseScale;
    m_iFrameMode = 0;
}

bool lgHud::HitTest(int32_t iX, int32_t iY) const
{
    const int32_t iWidth = m_bUseScale ? Trunc(static_cast<float>(m_iWidth) * m_fScaleX) : m_iWidth;
    const int32_t iHeight =
        m_bUseScale ? Trunc(static_cast<float>(m_iHeight) * m_fScaleY) : m_iHeight;
    return m_iScreenX <= iX && iX <= m_iScreenX + iWidth && m_iScreenY <= iY &&
           iY <= m_iScreenY + iHeight;
}

void lgHud::ApplyCameraCoordinates(const sViewRect& rView)
{
    // Both axes use half the width, so a unit is equally long in x and y. In a view 800 wide,
    // camera coordinates (0.5, 0.5) become the offset (200, -200).
    const float fHalfWidth = Unsigned(rView.right - rView.left) * 0.5f;
    m_iOffsetX = Trunc(m_fCameraX * fHalfWidth);
    m_iOffsetY = Trunc(-(m_fCameraY * fHalfWidth));
}

int32_t lgHud::ComputeX(const sViewRect& rView, int32_t iOffsetX) const
{
    const float fWidth = static_cast<float>(m_iWidth) * GetPlacementScaleX();
    switch (m_iAlignX)
    {
    case -1:
        return static_cast<int32_t>(rView.left) + iOffsetX;
    case 0:
        // A view from 0 to 800, width 100 and offset 10 give 10 + 350 = 360.
        return iOffsetX - Trunc((Unsigned(rView.right + rView.left) - fWidth) * -0.5f);
    case 1:
        // The offset counts inward from the right edge: the same numbers give 800 - 110 = 690.
        return Trunc(Unsigned(rView.right) - (fWidth + static_cast<float>(iOffsetX)));
    default:
        LC_ERROR("unknown left align");
        return 0;
    }
}

int32_t lgHud::ComputePosition(const sViewRect& rView, const sViewRect& rTotalView)
{
    // This overwrites the stored offset, so it must come before both coordinates are computed.
    if (m_bCameraCoordinates)
        ApplyCameraCoordinates(rView);
    const int32_t iX = ComputeX(rView, m_iOffsetX);
    const float fHeight = static_cast<float>(m_iHeight) * GetPlacementScaleY();
    const float fOffsetY = static_cast<float>(m_iOffsetY);
    int32_t iY = 0;
    switch (m_iAlignY)
    {
    case -1:
        iY = Trunc((Unsigned(rTotalView.bottom - rView.top) - fOffsetY) - fHeight);
        break;
    case 0:
        // With both bottoms at 600, top 0, height 50 and offset 10, the result is 600 - 325 - 10 =
        // 265. A positive offset therefore lowers the element, whereas with alignment 1 it raises
        // it.
        iY = Trunc(Unsigned(rTotalView.bottom) -
                   (Unsigned(rView.top + rView.bottom) + fHeight) * 0.5f - fOffsetY);
        break;
    case 1:
        iY = static_cast<int32_t>(rTotalView.bottom - rView.bottom) + m_iOffsetY;
        break;
    default:
        LC_ERROR("unknown top align");
        break;
    }
    m_iScreenX = iX;
    m_iScreenY = iY;
    return iX;
}
