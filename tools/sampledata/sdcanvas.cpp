/*
 * Paints pictures in memory with floating point colours and smooth edges. A shape is a signed
 * distance, below 0 inside, together with its bounds; a paint gives the colour at a point. Fill
 * turns distance into coverage for each pixel in the bounds and Blend lays the colour over what is
 * there, so later drawing covers earlier. Outlines and shadows are shapes wrapped around another
 * shape and go through the same fill, while text blends the coverage of rendered letters. Colours
 * are rounded to bytes only when the picture is encoded.
 */
#include "sdcanvas.h"

#include "sdfonts.h"
#include "sdgenerators.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
float Clamp01(float f)
{
    return std::min(1.0f, std::max(0.0f, f));
}

// A start value for the searches for a smallest or largest coordinate; it must stay beyond the
// coordinates in use.
constexpr float k_fFAR = 1.0e6f;
} // namespace

// Turns 0 to 255 into 0 to 1 without clamping; clamping happens later, when the canvas is encoded.
sdColour Rgb(int iRed, int iGreen, int iBlue, int iAlpha)
{
    return {iRed / 255.0f, iGreen / 255.0f, iBlue / 255.0f, iAlpha / 255.0f};
}

// Alpha is mixed like the colours. Because t is clamped, a gradient keeps its end colours beyond
// its ends.
sdColour Mix(const sdColour& rFrom, const sdColour& rTo, float t)
{
    t = Clamp01(t);
    return {rFrom.r + (rTo.r - rFrom.r) * t, rFrom.g + (rTo.g - rFrom.g) * t,
            rFrom.b + (rTo.b - rFrom.b) * t, rFrom.a + (rTo.a - rFrom.a) * t};
}

// Positive f goes towards white and negative towards black, with alpha kept. A grey of 0.5 becomes
// 0.75 at f 0.5 and 0.25 at f -0.5.
sdColour Shade(const sdColour& rColour, float f)
{
    const sdColour tTarget = f > 0.0f ? sdColour{1, 1, 1, rColour.a} : sdColour{0, 0, 0, rColour.a};
    return Mix(rColour, tTarget, std::fabs(f));
}

// Starts fully transparent. Both sizes must be at least 1, since Get clamps to the last column and
// row.
sdCanvas::sdCanvas(int iWidth, int iHeight)
    : m_iWidth(iWidth), m_iHeight(iHeight),
      m_aPixels(static_cast<size_t>(iWidth) * static_cast<size_t>(iHeight), sdColour{0, 0, 0, 0})
{
}

void sdCanvas::Blend(int x, int y, const sdColour& rColour, float fCoverage)
{
    if (x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight)
        return;
    // Stopping at 0 also guards the divisions below: on a transparent pixel fOut would be 0.
    const float a = Clamp01(rColour.a * fCoverage);
    if (a <= 0.0f)
        return;
    sdColour& d = m_aPixels[static_cast<size_t>(y) * static_cast<size_t>(m_iWidth) + static_cast<size_t>(x)];
    // Colours are stored without alpha multiplied in, so the weighted sum is divided by the new
    // alpha. White at 0.5 over an empty pixel stays white with alpha 0.5; over opaque black it
    // gives an opaque grey of 0.5.
    const float fOut = a + d.a * (1.0f - a);
    const float fKeep = d.a * (1.0f - a);
    d.r = (rColour.r * a + d.r * fKeep) / fOut;
    d.g = (rColour.g * a + d.g * fKeep) / fOut;
    d.b = (rColour.b * a + d.b * fKeep) / fOut;
    d.a = fOut;
}

sdColour sdCanvas::Get(int x, int y) const
{
    // Positions outside read the nearest border pixel, unlike Blend, which ignores them.
    x = std::clamp(x, 0, m_iWidth - 1);
    y = std::clamp(y, 0, m_iHeight - 1);
    return m_aPixels[static_cast<size_t>(y) * static_cast<size_t>(m_iWidth) + static_cast<size_t>(x)];
}

void sdCanvas::Fill(const tShape& rShape, const tPaint& rPaint, float fSoft)
{
    // fSoft is the width of the edge's ramp and a divisor below, so it may not reach 0.
    fSoft = std::max(fSoft, 0.01f);
    const int iLeft = std::max(0, static_cast<int>(std::floor(rShape.m_fLeft - fSoft)));
    const int iTop = std::max(0, static_cast<int>(std::floor(rShape.m_fTop - fSoft)));
    const int iRight = std::min(m_iWidth - 1, static_cast<int>(std::ceil(rShape.m_fRight + fSoft)));
    const int iBottom = std::min(m_iHeight - 1, static_cast<int>(std::ceil(rShape.m_fBottom + fSoft)));
    for (int y = iTop; y <= iBottom; ++y)
        for (int x = iLeft; x <= iRight; ++x)
        {
            // The distance is taken at the pixel's middle. With fSoft 1 and a right edge at 10.25,
            // pixel 10 has its middle 0.25 outside and gets a coverage of 0.25, the share of it
            // that lies inside. On the edge itself coverage is 0.5.
            const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
            const float fCoverage = Clamp01(0.5f - rShape(fx, fy) / fSoft);
            if (fCoverage > 0.0f)
                Blend(x, y, rPaint(fx, fy), fCoverage);
        }
}

void sdCanvas::Fill(const tShape& rShape, const sdColour& rColour, float fSoft)
{
    Fill(rShape, [rColour](float, float) { return rColour; }, fSoft);
}

void sdCanvas::Stroke(const tShape& rShape, float fWidth, const sdColour& rColour)
{
    // The band lies half inside and half outside the outline, so the bounds grow by half the width
    // as well.
    const float fHalf = fWidth * 0.5f;
    tShape tBand{[rShape, fHalf](float x, float y) { return std::fabs(rShape(x, y)) - fHalf; },
                 rShape.m_fLeft - fHalf, rShape.m_fTop - fHalf, rShape.m_fRight + fHalf,
                 rShape.m_fBottom + fHalf};
    Fill(tBand, rColour);
}

void sdCanvas::Shadow(const tShape& rShape, float fDx, float fDy, float fBlur, float fOpacity)
{
    // The shape is moved by sampling it at the point shifted back. The shadow has to be drawn
    // before its shape, or it darkens the shape too.
    tShape tMoved{[rShape, fDx, fDy](float x, float y) { return rShape(x - fDx, y - fDy); },
                  rShape.m_fLeft + fDx, rShape.m_fTop + fDy, rShape.m_fRight + fDx,
                  rShape.m_fBottom + fDy};
    Fill(tMoved, sdColour{0, 0, 0, fOpacity}, fBlur);
}

// Renders the text to measure it, so the result matches the width that Text returns, without any
// outline. A failure gives 0 and, unlike in Text, prints nothing.
int sdCanvas::TextWidth(const std::string& sText, int iPixels, const char* pFace)
{
    std::vector<uint8_t> aCoverage;
    int iWidth = 0, iHeight = 0;
    std::string sError;
    if (!sdFonts::RenderText(pFace, static_cast<uint32_t>(iPixels), sText, aCoverage, iWidth,
                             iHeight, sError))
        return 0;
    return iWidth;
}

int sdCanvas::Text(const std::string& sText, float x, float y, int iPixels, const sdColour& rColour,
                   int iAlign, float fOutline, const sdColour& rOutline, const char* pFace)
{
    std::vector<uint8_t> aCoverage;
    int iWidth = 0, iHeight = 0;
    std::string sError;
    if (!sdFonts::RenderText(pFace, static_cast<uint32_t>(iPixels), sText, aCoverage, iWidth,
                             iHeight, sError))
    {
        std::fprintf(stderr, "sampledata: %s\n", sError.c_str());
        return 0;
    }
    // iAlign says which part of the text sits at x: -1 the left edge, 0 the middle, 1 the right
    // edge. With a width of 40 the shift is 0, 20 or 40. y is the top of the text.
    const int iLeft = static_cast<int>(std::lround(x - (iAlign + 1) * 0.5f * static_cast<float>(iWidth)));
    const int iTop = static_cast<int>(std::lround(y));
    // Reads 0 outside the letters' bitmap, which lets the outline search beyond its borders.
    auto Cover = [&](int cx, int cy) -> float
    {
        if (cx < 0 || cy < 0 || cx >= iWidth || cy >= iHeight)
            return 0.0f;
        return aCoverage[static_cast<size_t>(cy * iWidth + cx)] / 255.0f;
    };
    const int iReach = static_cast<int>(std::ceil(fOutline));
    if (fOutline > 0.0f)
    {
        // The outline: the coverage grown by the outline's radius, then its drop shadow.
        for (int iPass = 0; iPass < 2; ++iPass)
        {
            // The first pass is the shadow, shifted down and right by at least a pixel; the second
            // is the outline, which covers most of it.
            const int iShift = iPass == 0 ? std::max(1, iReach) : 0;
            const sdColour tColour = iPass == 0 ? sdColour{0, 0, 0, 0.45f * rOutline.a} : rOutline;
            for (int cy = -iReach; cy < iHeight + iReach; ++cy)
                for (int cx = -iReach; cx < iWidth + iReach; ++cx)
                {
                    float fBest = 0.0f;
                    for (int dy = -iReach; dy <= iReach; ++dy)
                        for (int dx = -iReach; dx <= iReach; ++dx)
                        {
                            const float fDistance = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                            // The weight fades over one pixel at the outline's rim: with fOutline
                            // 2 it is 1 at distance 1, 0.5 at 2 and 0 from 2.5. Taking the largest
                            // weighted coverage spreads the letters in a round shape. The work
                            // grows with the square of the reach: at 4 it is 81 samples a pixel in
                            // each pass.
                            const float fWeight = Clamp01(fOutline + 0.5f - fDistance);
                            fBest = std::max(fBest, Cover(cx + dx, cy + dy) * fWeight);
                        }
                    Blend(iLeft + cx + iShift, iTop + cy + iShift, tColour, fBest);
                }
        }
    }
    // The letters come last, so they lie on top of their outline.
    for (int cy = 0; cy < iHeight; ++cy)
        for (int cx = 0; cx < iWidth; ++cx)
            Blend(iLeft + cx, iTop + cy, rColour, Cover(cx, cy));
    return iWidth;
}

std::vector<uint8_t> sdCanvas::Png() const
{
    std::vector<uint8_t> aRgba;
    aRgba.reserve(m_aPixels.size() * 4);
    for (const sdColour& c : m_aPixels)
    {
        aRgba.push_back(static_cast<uint8_t>(std::lround(Clamp01(c.r) * 255.0f)));
        aRgba.push_back(static_cast<uint8_t>(std::lround(Clamp01(c.g) * 255.0f)));
        aRgba.push_back(static_cast<uint8_t>(std::lround(Clamp01(c.b) * 255.0f)));
        aRgba.push_back(static_cast<uint8_t>(std::lround(Clamp01(c.a) * 255.0f)));
    }
    return sdGenerators::EncodePng(static_cast<uint32_t>(m_iWidth), static_cast<uint32_t>(m_iHeight),
                                   aRgba);
}

sdCanvas::tShape sdShape::Box(float fLeft, float fTop, float fRight, float fBottom, float fRadius)
{
    const float cx = (fLeft + fRight) * 0.5f, cy = (fTop + fBottom) * 0.5f;
    const float hx = (fRight - fLeft) * 0.5f, hy = (fBottom - fTop) * 0.5f;
    // A radius larger than half a side would turn the inner box inside out, so it is limited.
    const float r = std::min({fRadius, hx, hy});
    return {[=](float x, float y)
            {
                // Measures to a box shrunk by r, then takes r off, which rounds the corners. For a
                // box from 0 to 10 with r 2, the middle gives -3 - 2 = -5 and the corner point
                // 2.83 - 2 = 0.83, outside.
                const float qx = std::fabs(x - cx) - hx + r, qy = std::fabs(y - cy) - hy + r;
                const float fOut = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
                return fOut + std::min(std::max(qx, qy), 0.0f) - r;
            },
            fLeft, fTop, fRight, fBottom};
}

sdCanvas::tShape sdShape::Circle(float fX, float fY, float fRadius)
{
    return {[=](float x, float y) { return std::hypot(x - fX, y - fY) - fRadius; }, fX - fRadius,
            fY - fRadius, fX + fRadius, fY + fRadius};
}

sdCanvas::tShape sdShape::Ellipse(float fX, float fY, float fRadiusX, float fRadiusY)
{
    // An approximation that is exact on the outline only. Scaling by the smaller radius
    // understates distances along the longer axis: with radii 20 and 10, a point 2 beyond the long
    // end gives 1, so soft edges and strokes get wider there. Both radii must be above 0.
    const float fSmall = std::min(fRadiusX, fRadiusY);
    return {[=](float x, float y)
            {
                const float u = (x - fX) / fRadiusX, v = (y - fY) / fRadiusY;
                return (std::sqrt(u * u + v * v) - 1.0f) * fSmall;
            },
            fX - fRadiusX, fY - fRadiusY, fX + fRadiusX, fY + fRadiusY};
}

namespace
{
float SegmentDistance(float x, float y, float x0, float y0, float x1, float y1)
{
    const float dx = x1 - x0, dy = y1 - y0;
    const float fLength = dx * dx + dy * dy;
    // t is the nearest place along the segment, held between its ends. A segment of no length uses
    // its start point instead of dividing by 0.
    const float t = fLength > 0.0f ? Clamp01(((x - x0) * dx + (y - y0) * dy) / fLength) : 0.0f;
    return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
}

void Bounds(const std::vector<float>& a, float fGrow, sdCanvas::tShape& r)
{
    // Starts inside out, so a list without points keeps bounds that Fill finds empty. Points are
    // x, y pairs, and a lone last value is ignored.
    r.m_fLeft = r.m_fTop = k_fFAR;
    r.m_fRight = r.m_fBottom = -k_fFAR;
    for (size_t i = 0; i + 1 < a.size(); i += 2)
    {
        r.m_fLeft = std::min(r.m_fLeft, a[i] - fGrow);
        r.m_fRight = std::max(r.m_fRight, a[i] + fGrow);
        r.m_fTop = std::min(r.m_fTop, a[i + 1] - fGrow);
        r.m_fBottom = std::max(r.m_fBottom, a[i + 1] + fGrow);
    }
}
} // namespace

sdCanvas::tShape sdShape::Segment(float fX0, float fY0, float fX1, float fY1, float fHalfWidth)
{
    // As a path of two points it gets round ends, since beyond an end the distance is measured to
    // the end point.
    return Path({fX0, fY0, fX1, fY1}, fHalfWidth);
}

sdCanvas::tShape sdShape::Polygon(std::vector<float> aPoints)
{
    sdCanvas::tShape r;
    // The bounds must be taken before the lambda moves the points away.
    Bounds(aPoints, 0.0f, r);
    r.m_tDistance = [a = std::move(aPoints)](float x, float y)
    {
        float fBest = k_fFAR;
        bool bInside = false;
        const size_t n = a.size() / 2;
        // j trails i and starts at the last point, so the outline closes by itself.
        for (size_t i = 0, j = n - 1; i < n; j = i++)
        {
            const float xi = a[2 * i], yi = a[2 * i + 1], xj = a[2 * j], yj = a[2 * j + 1];
            fBest = std::min(fBest, SegmentDistance(x, y, xi, yi, xj, yj));
            // Counts the edges crossed to the right of the point; an odd number means inside, so
            // overlapping loops can leave holes. The first test also rules out level edges, whose
            // height would be a divisor of 0.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                bInside = !bInside;
        }
        return bInside ? -fBest : fBest;
    };
    return r;
}

sdCanvas::tShape sdShape::Path(std::vector<float> aPoints, float fHalfWidth)
{
    sdCanvas::tShape r;
    Bounds(aPoints, fHalfWidth, r);
    r.m_tDistance = [a = std::move(aPoints), fHalfWidth](float x, float y)
    {
        float fBest = k_fFAR;
        for (size_t i = 0; i + 3 < a.size(); i += 2)
            fBest = std::min(fBest, SegmentDistance(x, y, a[i], a[i + 1], a[i + 2], a[i + 3]));
        // A single point has no segment to measure, so it becomes a dot of radius fHalfWidth.
        if (a.size() == 2)
            fBest = std::hypot(x - a[0], y - a[1]);
        return fBest - fHalfWidth;
    };
    return r;
}

sdCanvas::tShape sdShape::Union(sdCanvas::tShape a, sdCanvas::tShape b)
{
    const float l = std::min(a.m_fLeft, b.m_fLeft), t = std::min(a.m_fTop, b.m_fTop);
    const float rr = std::max(a.m_fRight, b.m_fRight), bb = std::max(a.m_fBottom, b.m_fBottom);
    // The smaller distance wins, so a point inside either shape is inside the union.
    return {[a, b](float x, float y) { return std::min(a(x, y), b(x, y)); }, l, t, rr, bb};
}

sdCanvas::tShape sdShape::Cut(sdCanvas::tShape a, sdCanvas::tShape b)
{
    // Cutting can only remove, so the bounds of a still hold. Negating b swaps its inside and
    // outside, and the larger distance keeps what is in a but not in b.
    const float l = a.m_fLeft, t = a.m_fTop, rr = a.m_fRight, bb = a.m_fBottom;
    return {[a, b](float x, float y) { return std::max(a(x, y), -b(x, y)); }, l, t, rr, bb};
}

sdCanvas::tShape sdShape::Intersect(sdCanvas::tShape a, sdCanvas::tShape b)
{
    const float l = std::max(a.m_fLeft, b.m_fLeft), t = std::max(a.m_fTop, b.m_fTop);
    const float rr = std::min(a.m_fRight, b.m_fRight), bb = std::min(a.m_fBottom, b.m_fBottom);
    // The larger distance is below 0 only where both shapes are, so the overlap of the bounds is
    // enough.
    return {[a, b](float x, float y) { return std::max(a(x, y), b(x, y)); }, l, t, rr, bb};
}

sdCanvas::tPaint sdPaint::Linear(float fX0, float fY0, float fX1, float fY1, sdColour a, sdColour b)
{
    const float dx = fX1 - fX0, dy = fY1 - fY0;
    // Projects the point onto the line from start to end: from x 0 to 10, x 5 gives 50 / 100 =
    // 0.5. The lower limit avoids dividing by 0 when both points coincide; the paint is then
    // colour a throughout.
    const float fLength = std::max(dx * dx + dy * dy, 1.0e-6f);
    return [=](float x, float y) { return Mix(a, b, ((x - fX0) * dx + (y - fY0) * dy) / fLength); };
}

sdCanvas::tPaint sdPaint::Radial(float fX, float fY, float fRadius, sdColour a, sdColour b)
{
    // Colour a is at the centre and b from fRadius outwards; fRadius is a divisor and must be
    // above 0.
    return [=](float x, float y) { return Mix(a, b, std::hypot(x - fX, y - fY) / fRadius); };
}
