/*
 * Keeps a scrolling series of points and turns it into screen-space lines. Setup fixes the
 * rectangle, the ranges and the colour, empties the series and allocates the vertex buffer; until
 * then nothing is drawn. AddPoint only changes the series and marks it dirty, and the vertices are
 * rebuilt at the next Render, so many points between two frames cost one rebuild.
 */
#include "ldxhelper2dgraph.h"

#include <algorithm>
#include <cstring>

#include "d3d9.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "ldxhelpermanager.h"

ldxHelper2DGraph::~ldxHelper2DGraph()
{
    LC_ASSERT(g_pManager != nullptr, "g_pManager");
    // The manager holds a plain pointer to this graph and would otherwise go on drawing it after
    // its destruction.
    if (g_pManager != nullptr)
        g_pManager->Forget(this);
    LC_FREE(m_pVertices);
}

void ldxHelper2DGraph::Setup(const P2d& rDownPoint, const P2d& rUpPoint, float fMinX, float fMaxX,
                             float fMinY, float fMaxY, const sColorRecord& rColor)
{
    if (m_pVertices == nullptr)
    {
        m_pVertices = static_cast<sGraphVertex*>(LC_ALLOC(k_VERTICES * sizeof(sGraphVertex)));
        if (m_pVertices != nullptr)
            std::memset(m_pVertices, 0, k_VERTICES * sizeof(sGraphVertex));
    }
    LC_ASSERT(rDownPoint.x < rUpPoint.x && rDownPoint.y < rUpPoint.y,
              "_DownPoint.x < _UpPoint.x && _DownPoint.y < _UpPoint.y");
    LC_ASSERT(fMinX < fMaxX, "_fMinX < _fMaxX");
    LC_ASSERT(fMinY < fMaxY, "_fMinY < _fMaxY");
    m_DownPoint = rDownPoint;
    m_UpPoint = rUpPoint;
    m_fMinX = fMinX;
    m_fMaxX = fMaxX;
    m_fMinY = fMinY;
    m_fMaxY = fMaxY;
    m_sColor = rColor;
    m_fLastX = -3.4028235e38f;
    m_fLastY = 0.0f;
    m_aPoints.clear();
    m_bDirty = true;
}

void ldxHelper2DGraph::AddPoint(float fX, float fY)
{
    const float y = std::clamp(fY, m_fMinY, m_fMaxY);
    // x never runs backwards: a point older than the last one is placed at the last one's x, which
    // keeps the front of the queue the smallest.
    const float x = std::max({m_fMinX, m_fLastX, fX});
    if (m_aPoints.size() >= k_MAX_POINTS)
        m_aPoints.pop_front();
    m_fLastX = x;
    m_fLastY = y;
    m_aPoints.emplace_back(x, y);
    // The chart shows a window of the x range's width that ends at the newest point.
    while (m_fMaxX - m_fMinX < x - m_aPoints.front().first)
        m_aPoints.pop_front();
    m_bDirty = true;
}

uint32_t ldxHelper2DGraph::BuildVertices()
{
    const uint32_t n = static_cast<uint32_t>(m_aPoints.size());
    // Two axis lines plus n - 1 segments. A full series of 5000 points gives 5001 lines, or 10002
    // vertices, which k_VERTICES must hold.
    const uint32_t uLines = n >= 2 ? n + 1 : 2;
    if (!m_bDirty || m_pVertices == nullptr)
        return m_pVertices != nullptr ? uLines : 0;
    const uint32_t uColor = static_cast<uint32_t>(m_sColor.a) << 24 |
                            static_cast<uint32_t>(m_sColor.r) << 16 |
                            static_cast<uint32_t>(m_sColor.g) << 8 | m_sColor.b;
    auto At = [&](float x, float y) { return sGraphVertex{x, y, 0.0f, 1.0f, uColor}; };
    const float fLeft = static_cast<float>(m_DownPoint.x), fTop = static_cast<float>(m_DownPoint.y);
    const float fRight = static_cast<float>(m_UpPoint.x), fBottom = static_cast<float>(m_UpPoint.y);
    m_pVertices[0] = At(fLeft, fTop);
    m_pVertices[1] = At(fLeft, fBottom);
    m_pVertices[2] = At(fLeft, fBottom);
    m_pVertices[3] = At(fRight, fBottom);
    const float W = fRight - fLeft, H = fBottom - fTop;
    const float X0 = n > 0 ? m_aPoints.front().first : 0.0f;
    auto Screen = [&](const std::pair<float, float>& p)
    {
        // The oldest point sits on the left edge, whatever its x. With an x range of 0 to 10 on a
        // rectangle from 100 to 300, a point 5 later lands at 200. y is flipped, as screen y grows
        // downwards.
        return At((p.first - X0) * W / (m_fMaxX - m_fMinX) + fLeft,
                  fBottom - (p.second - m_fMinY) * H / (m_fMaxY - m_fMinY));
    };
    for (uint32_t j = 0; j + 1 < n; ++j)
    {
        m_pVertices[4 + 2 * j] = Screen(m_aPoints[j]);
        m_pVertices[5 + 2 * j] = Screen(m_aPoints[j + 1]);
    }
    m_bDirty = false;
    return uLines;
}

void ldxHelper2DGraph::Render(IDirect3DDevice9* pDevice)
{
    const uint32_t uLines = BuildVertices();
    if (uLines == 0)
        return;
    pDevice->SetFVF(0x44);
    pDevice->DrawPrimitiveUP(D3DPT_LINELIST, uLines, m_pVertices, sizeof(sGraphVertex));
}
