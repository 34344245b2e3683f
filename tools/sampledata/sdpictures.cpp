/*
 * Draws the pictures of the sample data set in code and returns them as PNG bytes. Generate reads
 * a width, a height and a kind, makes a canvas of that size and hands it to Draw, which reads the
 * kind's own arguments and calls one painter. Painters build shapes, functions giving a signed
 * distance that is negative inside, combine them, and lay them on the canvas from back to front,
 * so the order of calls is the order of layers. Level pictures first go through ReadLayout, which
 * turns level texts into plain coordinates for TopView. Chance comes from Hash, so equal arguments
 * repeat the same picture.
 */
#include "sdpictures.h"

#include "sdcanvas.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <map>
#include <sstream>

namespace
{
using tShape = sdCanvas::tShape;
namespace S = sdShape;
namespace P = sdPaint;

constexpr float k_fPI = 3.14159265358979f;
// The bold face serves the large labels and digits, the condensed one the captions that must fit a
// narrow band. A width must be measured with the same face that the text is then drawn in, or the
// shrinking loops further down stop at the wrong size.
const char* const k_pBOLD = "DejaVuSans-Bold.ttf";
const char* const k_pCONDENSED = "DejaVuSansCondensed-Bold.ttf";

// The arcade palette: a night sky of blues and purples lit by warm accents.
const sdColour k_tNIGHT = Rgb(10, 12, 34);
// Two ways of writing a colour are mixed below: Rgb takes components, and an optional alpha, from
// 0 to 255, while sdColour in braces takes fractions from 0 to 1. An alpha of 200 for the one is
// about 0.78 for the other.
const sdColour k_tDUSK = Rgb(38, 16, 66);
const sdColour k_tGOLD = Rgb(255, 200, 48);
const sdColour k_tORANGE = Rgb(255, 130, 30);
const sdColour k_tCYAN = Rgb(40, 200, 255);
const sdColour k_tWHITE = Rgb(255, 255, 255);
const sdColour k_tINK = Rgb(12, 14, 28);

// Turns an integer into a repeatable fraction from 0 to 1, both ends included, by mixing the bits
// and keeping the low 16 of them. There is no state, so callers get independent values by spacing
// their arguments, and changing a seed or an offset changes the picture. An argument of 0 gives
// exactly 0.
float Hash(int i)
{
    // Unsigned arithmetic is needed here: the products overflow on purpose and wrap, which would
    // be undefined for a signed int. A negative argument converts to unsigned in a defined way
    // too.
    uint32_t u = static_cast<uint32_t>(i) * 2654435761u;
    u ^= u >> 13;
    u *= 0x5bd1e995u;
    u ^= u >> 15;
    return static_cast<float>(u & 0xFFFFu) / 65535.0f;
}

// The rectangle of the full canvas as a shape, for washes such as skies, glows and vignettes that
// must touch every pixel.
tShape Whole(const sdCanvas& c)
{
    return S::Box(0, 0, static_cast<float>(c.Width()), static_cast<float>(c.Height()));
}

// A shape turned by fAngle radians about (cx, cy).
tShape Rotated(const tShape& rShape, float cx, float cy, float fAngle)
{
    const float c = std::cos(fAngle), s = std::sin(fAngle);
    // The farthest corner of the old bounds from the pivot gives a radius that no turn can exceed.
    // The new bounds are the square of that half size, larger than needed for most angles but
    // right for all of them, so no part of the turned shape falls outside its own box.
    float fReach = 0.0f;
    for (float x : {rShape.m_fLeft, rShape.m_fRight})
        for (float y : {rShape.m_fTop, rShape.m_fBottom})
            fReach = std::max(fReach, std::hypot(x - cx, y - cy));
    // The shape is captured by value because the returned function outlives this call, and often
    // outlives the temporary that was passed in.
    return {[=](float x, float y)
            {
                // The sample point is turned back by the angle and the unturned shape is asked
                // there. As y grows downward, a positive angle turns the shape clockwise on the
                // picture: with a quarter turn, what lay to the right of the pivot appears below
                // it. A rotation keeps lengths, so the distances stay true and strokes keep their
                // width.
                const float dx = x - cx, dy = y - cy;
                return rShape(cx + dx * c + dy * s, cy - dx * s + dy * c);
            },
            cx - fReach, cy - fReach, cx + fReach, cy + fReach};
}

// A glossy plate: drop shadow, a gradient from light to dark, a sheen on the upper half, a dark
// rim and a thin light edge.
void Plate(sdCanvas& c, const tShape& rShape, const sdColour& rColour, float fShadow = 4.0f)
{
    const float t = rShape.m_fTop, b = rShape.m_fBottom;
    // A shadow size of zero leaves the shadow out, which BonusIcon uses for plates that nearly
    // fill their picture.
    if (fShadow > 0.0f)
        c.Shadow(rShape, 0.0f, fShadow * 0.6f, fShadow, 0.55f);
    c.Fill(rShape, P::Linear(0, t, 0, b, Shade(rColour, 0.25f), Shade(rColour, -0.45f)));
    const float fMid = t + (b - t) * 0.5f;
    // The sheen is an ellipse centred on the top edge with a vertical radius of half the height,
    // so it ends exactly at fMid, where its gradient ends too. Its horizontal radius of 0.62 of
    // the width is wider than the plate, which gives the sheen a shallow curved lower edge; the
    // intersection trims the rest.
    const tShape tSheen = S::Intersect(rShape, S::Ellipse((rShape.m_fLeft + rShape.m_fRight) * 0.5f, t,
                                                          (rShape.m_fRight - rShape.m_fLeft) * 0.62f,
                                                          (b - t) * 0.5f));
    c.Fill(tSheen, P::Linear(0, t, 0, fMid, sdColour{1, 1, 1, 0.35f}, sdColour{1, 1, 1, 0.04f}));
    c.Stroke(rShape, 2.0f, Shade(rColour, -0.7f));
    const tShape tInner = {[rShape](float x, float y) { return rShape(x, y) + 2.0f; }, rShape.m_fLeft,
                           rShape.m_fTop, rShape.m_fRight, rShape.m_fBottom};
    c.Stroke(tInner, 1.0f, sdColour{1, 1, 1, 0.3f});
}

// Icon colour with its dark edge so that it stands out of any plate.
void Icon(sdCanvas& c, const tShape& rShape, const sdColour& rColour = k_tWHITE)
{
    // The layers depend on their order: the fill comes last and covers what the dark stroke put
    // inside the shape, so the icon keeps its full area and the stroke remains as an outline
    // around it.
    c.Shadow(rShape, 1.5f, 2.0f, 2.0f, 0.5f);
    c.Stroke(rShape, 3.0f, sdColour{0, 0, 0, 0.55f});
    c.Fill(rShape, P::Linear(0, rShape.m_fTop, 0, rShape.m_fBottom, rColour, Shade(rColour, -0.18f)));
}

// A circular band whose middle line has radius r and whose full width is w: with r 10 and w 4 it
// covers the radii from 8 to 12. The circle of the outer radius is made for its bounds alone; the
// distance is computed afresh.
tShape Ring(float x, float y, float r, float w)
{
    const tShape tCircle = S::Circle(x, y, r + w * 0.5f);
    return {[=](float px, float py) { return std::fabs(std::hypot(px - x, py - y) - r) - w * 0.5f; },
            tCircle.m_fLeft, tCircle.m_fTop, tCircle.m_fRight, tCircle.m_fBottom};
}

// Builds a polygon from 2 * iPoints corners that alternate between the outer and the inner radius,
// starting with an outer one. Five points give ten corners, 36 degrees apart. fTurn is in radians
// and adds to the starting angle.
tShape Star(float x, float y, float fOuter, float fInner, int iPoints, float fTurn = 0.0f)
{
    std::vector<float> a;
    for (int i = 0; i < 2 * iPoints; ++i)
    {
        // The quarter turn subtracted here puts the first tip straight up, since y grows downward.
        const float fAngle = fTurn - k_fPI / 2 + static_cast<float>(i) * k_fPI / static_cast<float>(iPoints);
        const float r = i % 2 == 0 ? fOuter : fInner;
        a.push_back(x + r * std::cos(fAngle));
        a.push_back(y + r * std::sin(fAngle));
    }
    return S::Polygon(a);
}

// An arrow from x - s to x + s whose head begins just past the middle and reaches 0.8 of s above
// and below. The sign d mirrors it for the left; mirroring also reverses the direction in which
// the corners run, so Polygon receives both directions from here.
tShape Arrow(float x, float y, float s, bool bRight)
{
    const float d = bRight ? 1.0f : -1.0f;
    return S::Polygon({x - d * s, y - 0.32f * s, x + d * 0.05f * s, y - 0.32f * s, x + d * 0.05f * s,
                       y - 0.8f * s, x + d * s, y, x + d * 0.05f * s, y + 0.8f * s, x + d * 0.05f * s,
                       y + 0.32f * s, x - d * s, y + 0.32f * s});
}

// ---- Icons of the menu buttons, centred on (x, y), about 2s wide ----

tShape IconShape(const std::string& sIcon, float x, float y, float s)
{
    // All icons are written in multiples of s around the centre, so one set of numbers serves
    // every size. The names are compared as they stand, case included, and the result is a single
    // shape, which lets Icon give it one shadow and one outline instead of showing the seams
    // between its parts.
    if (sIcon == "trophy")
    {
        tShape tCup = S::Polygon({x - 0.62f * s, y - 0.8f * s, x + 0.62f * s, y - 0.8f * s, x + 0.5f * s,
                                  y - 0.2f * s, x + 0.18f * s, y + 0.12f * s, x - 0.18f * s, y + 0.12f * s,
                                  x - 0.5f * s, y - 0.2f * s});
        tCup = S::Union(tCup, Ring(x - 0.62f * s, y - 0.45f * s, 0.28f * s, 0.14f * s));
        tCup = S::Union(tCup, Ring(x + 0.62f * s, y - 0.45f * s, 0.28f * s, 0.14f * s));
        tCup = S::Union(tCup, S::Box(x - 0.1f * s, y, x + 0.1f * s, y + 0.5f * s));
        return S::Union(tCup, S::Box(x - 0.45f * s, y + 0.48f * s, x + 0.45f * s, y + 0.78f * s, 0.08f * s));
    }
    if (sIcon == "car")
    {
        tShape tBody = S::Polygon({x - s, y + 0.35f * s, x - s, y - 0.05f * s, x - 0.55f * s, y - 0.15f * s,
                                   x - 0.3f * s, y - 0.6f * s, x + 0.3f * s, y - 0.6f * s, x + 0.6f * s,
                                   y - 0.15f * s, x + s, y - 0.02f * s, x + s, y + 0.35f * s});
        tBody = S::Cut(tBody, S::Polygon({x - 0.22f * s, y - 0.48f * s, x + 0.05f * s, y - 0.48f * s,
                                          x + 0.05f * s, y - 0.18f * s, x - 0.4f * s, y - 0.18f * s}));
        tBody = S::Cut(tBody, S::Polygon({x + 0.15f * s, y - 0.48f * s, x + 0.26f * s, y - 0.48f * s,
                                          x + 0.45f * s, y - 0.18f * s, x + 0.15f * s, y - 0.18f * s}));
        // The wheel arches are cut before the wheels are added, with a radius of 0.3 of s against
        // 0.22 for the wheel, so a gap remains around each wheel. In the other order the cut would
        // take the wheels away again.
        tBody = S::Cut(tBody, S::Circle(x - 0.55f * s, y + 0.35f * s, 0.3f * s));
        tBody = S::Cut(tBody, S::Circle(x + 0.55f * s, y + 0.35f * s, 0.3f * s));
        tBody = S::Union(tBody, S::Circle(x - 0.55f * s, y + 0.38f * s, 0.22f * s));
        return S::Union(tBody, S::Circle(x + 0.55f * s, y + 0.38f * s, 0.22f * s));
    }
    if (sIcon == "versus")
    {
        const tShape tBolt = S::Polygon({x + 0.15f * s, y - 0.9f * s, x - 0.45f * s, y + 0.1f * s, x - 0.02f * s,
                                         y + 0.1f * s, x - 0.2f * s, y + 0.9f * s, x + 0.45f * s, y - 0.15f * s,
                                         x + 0.02f * s, y - 0.15f * s});
        return tBolt;
    }
    if (sIcon == "gear")
    {
        tShape tGear = S::Circle(x, y, 0.62f * s);
        // Eight teeth, 45 degrees apart, each a box that runs from the centre outward and is
        // turned about it. As they start at the centre they overlap the disc without a gap, and
        // for the same reason the hole must be cut after all of them are joined.
        for (int i = 0; i < 8; ++i)
            tGear = S::Union(tGear, Rotated(S::Box(x - 0.16f * s, y - 0.9f * s, x + 0.16f * s, y, 0.05f * s), x, y,
                                            static_cast<float>(i) * k_fPI / 4));
        return S::Cut(tGear, S::Circle(x, y, 0.26f * s));
    }
    if (sIcon == "star")
        return Star(x, y + 0.05f * s, 0.95f * s, 0.42f * s, 5);
    if (sIcon == "power")
    {
        // The wedge removed from the ring opens upward from near its centre and makes the gap in
        // which the upright bar then stands.
        tShape tArc = S::Cut(Ring(x, y + 0.08f * s, 0.65f * s, 0.2f * s),
                             S::Polygon({x, y + 0.1f * s, x - 0.5f * s, y - s, x + 0.5f * s, y - s}));
        return S::Union(tArc, S::Segment(x, y - 0.85f * s, x, y - 0.05f * s, 0.11f * s));
    }
    if (sIcon == "pad")
    {
        tShape tPad = S::Union(S::Box(x - 0.8f * s, y - 0.42f * s, x + 0.8f * s, y + 0.18f * s, 0.3f * s),
                               S::Union(S::Circle(x - 0.62f * s, y + 0.22f * s, 0.32f * s),
                                        S::Circle(x + 0.62f * s, y + 0.22f * s, 0.32f * s)));
        // These two boxes cross and form the direction pad; the two circles after them are the
        // buttons. All four are holes, so the plate behind the icon shows through them.
        tPad = S::Cut(tPad, S::Box(x - 0.68f * s, y - 0.2f * s, x - 0.36f * s, y - 0.1f * s));
        tPad = S::Cut(tPad, S::Box(x - 0.57f * s, y - 0.31f * s, x - 0.47f * s, y + 0.01f * s));
        tPad = S::Cut(tPad, S::Circle(x + 0.42f * s, y - 0.15f * s, 0.08f * s));
        return S::Cut(tPad, S::Circle(x + 0.6f * s, y - 0.02f * s, 0.08f * s));
    }
    if (sIcon == "sliders")
    {
        tShape t = S::Box(x - 0.8f * s, y - 0.55f * s, x + 0.8f * s, y - 0.45f * s, 0.05f * s);
        t = S::Union(t, S::Box(x - 0.8f * s, y - 0.05f * s, x + 0.8f * s, y + 0.05f * s, 0.05f * s));
        t = S::Union(t, S::Box(x - 0.8f * s, y + 0.45f * s, x + 0.8f * s, y + 0.55f * s, 0.05f * s));
        t = S::Union(t, S::Circle(x - 0.35f * s, y - 0.5f * s, 0.2f * s));
        t = S::Union(t, S::Circle(x + 0.4f * s, y, 0.2f * s));
        return S::Union(t, S::Circle(x - 0.1f * s, y + 0.5f * s, 0.2f * s));
    }
    if (sIcon == "back")
        return Arrow(x, y, 0.85f * s, false);
    if (sIcon == "next")
        return Arrow(x, y, 0.85f * s, true);
    if (sIcon == "rewind")
        return S::Union(S::Polygon({x, y - 0.6f * s, x, y + 0.6f * s, x - 0.8f * s, y}),
                        S::Polygon({x + 0.8f * s, y - 0.6f * s, x + 0.8f * s, y + 0.6f * s, x, y}));
    if (sIcon == "lock")
        return S::Union(S::Box(x - 0.55f * s, y - 0.15f * s, x + 0.55f * s, y + 0.7f * s, 0.12f * s),
                        S::Cut(Ring(x, y - 0.3f * s, 0.36f * s, 0.16f * s), S::Box(x - s, y - 0.2f * s, x + s, y + s)));
    if (sIcon == "server")
    {
        tShape t = S::Box(x - 0.6f * s, y - 0.8f * s, x + 0.6f * s, y - 0.32f * s, 0.08f * s);
        t = S::Union(t, S::Box(x - 0.6f * s, y - 0.22f * s, x + 0.6f * s, y + 0.26f * s, 0.08f * s));
        t = S::Union(t, S::Box(x - 0.6f * s, y + 0.36f * s, x + 0.6f * s, y + 0.84f * s, 0.08f * s));
        // The three offsets lie at the middle of the three boxes above, so each box gets one round
        // hole: the first box spans -0.8 to -0.32 and its middle is -0.56.
        for (float fy : {-0.56f, 0.02f, 0.6f})
            t = S::Cut(t, S::Circle(x + 0.35f * s, y + fy * s, 0.08f * s));
        return t;
    }
    if (sIcon == "lan")
    {
        tShape t = S::Path({x, y - 0.55f * s, x, y, x - 0.65f * s, y, x - 0.65f * s, y + 0.5f * s}, 0.07f * s);
        t = S::Union(t, S::Path({x, y, x + 0.65f * s, y, x + 0.65f * s, y + 0.5f * s}, 0.07f * s));
        t = S::Union(t, S::Box(x - 0.3f * s, y - 0.9f * s, x + 0.3f * s, y - 0.45f * s, 0.06f * s));
        t = S::Union(t, S::Box(x - 0.95f * s, y + 0.4f * s, x - 0.35f * s, y + 0.85f * s, 0.06f * s));
        return S::Union(t, S::Box(x + 0.35f * s, y + 0.4f * s, x + 0.95f * s, y + 0.85f * s, 0.06f * s));
    }
    if (sIcon == "globe")
    {
        tShape t = Ring(x, y, 0.8f * s, 0.12f * s);
        t = S::Union(t, S::Intersect(S::Circle(x, y, 0.8f * s),
                                     S::Union(S::Box(x - s, y - 0.05f * s, x + s, y + 0.05f * s),
                                              S::Box(x - 0.05f * s, y - s, x + 0.05f * s, y + s))));
        // The ellipse has half axes of 0.4 and 0.8 of s. The distance is taken in scaled units and
        // multiplied back by the shorter axis, so it is exact where the line crosses the equator
        // and too small near the poles, where the line comes out about twice as thick. The circle
        // it is later intersected with trims what passes the rim.
        const tShape tMeridian = {[=](float px, float py)
                                  {
                                      const float u = (px - x) / (0.4f * s), v = (py - y) / (0.8f * s);
                                      return std::fabs(std::sqrt(u * u + v * v) - 1.0f) * 0.4f * s - 0.05f * s;
                                  },
                                  x - 0.5f * s, y - 0.9f * s, x + 0.5f * s, y + 0.9f * s};
        // Two horizontal lines, 0.42 of s above and below the middle. The function puts no limit
        // on them sideways, so they depend on the intersection with the globe's circle below to
        // end at its rim.
        const tShape tParallels = {[=](float px, float py)
                                   { return std::min(std::fabs(py - (y - 0.42f * s)), std::fabs(py - (y + 0.42f * s))) - 0.05f * s; },
                                   x - s, y - s, x + s, y + s};
        return S::Union(t, S::Intersect(S::Circle(x, y, 0.8f * s), S::Union(tMeridian, tParallels)));
    }
    // An unknown name gives a plain disc rather than an error, so a misspelt icon shows up in the
    // picture and not in a message.
    return S::Circle(x, y, 0.6f * s);
}

// ---- Backgrounds ----

// Diagonal light streaks, as of a car passing fast.
void SpeedLines(sdCanvas& c, int iCount, const sdColour& rColour, int iSeed)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    for (int i = 0; i < iCount; ++i)
    {
        // Each streak draws its height, start, length and thickness from Hash at offsets from the
        // seed, so two calls with distant seeds do not share streaks. The head lies between 0.3
        // and 1.0 of the width and the tail runs to the left, falling by 6 percent of the length.
        const float y = h * Hash(iSeed + 3 * i);
        const float x = w * (0.3f + 0.7f * Hash(iSeed + 3 * i + 1));
        const float fLength = w * (0.15f + 0.3f * Hash(iSeed + 3 * i + 2));
        const float fThick = 1.0f + 3.0f * Hash(iSeed + 7 * i);
        const tShape tLine = S::Segment(x, y, x - fLength, y + fLength * 0.06f, fThick);
        // The tail keeps the colour's red, green and blue and drops just the alpha to zero. Fading
        // to a transparent black instead would bring a dark tint into the gradient.
        c.Fill(tLine, P::Linear(x, y, x - fLength, y + fLength * 0.06f, rColour, sdColour{rColour.r, rColour.g, rColour.b, 0}));
    }
}

// Darkens towards the corners. The gradient's radius is 0.55 of the diagonal while a corner lies
// at 0.5 of it, so the corners reach about ten elevenths of the gradient: a strength of 0.55 gives
// them roughly 0.5. It has to come after whatever it should darken.
void Vignette(sdCanvas& c, float fStrength)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    c.Fill(Whole(c), P::Radial(w * 0.5f, h * 0.5f, std::hypot(w, h) * 0.55f, sdColour{0, 0, 0, 0},
                               sdColour{0, 0, 0, fStrength}));
}

void Sky(sdCanvas& c, const sdColour& rTop, const sdColour& rBottom)
{
    c.Fill(Whole(c), P::Linear(0, 0, 0, static_cast<float>(c.Height()), rTop, rBottom));
}

// A checkered band, as a finish flag waving across the picture.
void CheckerBand(sdCanvas& c, float x0, float y0, float x1, float y1, float fWidth, float fCell, float fOpacity)
{
    // The two ends must differ, because their distance is a divisor here and again in the wave.
    // (ux, uy) is the unit vector along the band, and its perpendicular measures the position
    // across it.
    const float dx = x1 - x0, dy = y1 - y0, fLength = std::hypot(dx, dy);
    const float ux = dx / fLength, uy = dy / fLength;
    const tShape tBand = S::Segment(x0, y0, x1, y1, fWidth * 0.5f);
    c.Fill(tBand,
           [=](float x, float y)
           {
               // u runs along the band from the first end and v across it, from 0 at one edge to
               // fWidth at the other. The wave adds a single sine period over the whole length,
               // with a height of half a cell, to the rows.
               const float u = (x - x0) * ux + (y - y0) * uy;
               const float v = -(x - x0) * uy + (y - y0) * ux + fWidth * 0.5f;
               const float fWave = std::sin(u / fLength * 2.0f * k_fPI) * fCell * 0.5f;
               // floor is used and not a plain cast because u is negative in the part of the band
               // before its first end. With cells of 20, u = -3 belongs to column -1; a cast would
               // put it in column 0 and make that square too long. The parity test works for
               // negative sums as well.
               const int i = static_cast<int>(std::floor(u / fCell)) + static_cast<int>(std::floor((v + fWave) / fCell));
               const bool bWhite = (i & 1) == 0;
               return bWhite ? sdColour{1, 1, 1, fOpacity} : sdColour{0, 0, 0, fOpacity};
           },
           1.0f);
}

// A road running from the foreground to the horizon with its edge lines and dashes.
void Road(sdCanvas& c, float fHorizon, float fVanishX, float fNearLeft, float fNearRight, float fOpacity)
{
    // The road is a trapezoid, 8 pixels wide at the horizon and as wide as the two near positions
    // at the bottom edge, which may lie outside the picture. fOpacity runs from 0 to 1 and scales
    // the alpha of the surface, the side lines and the dashes alike.
    const float h = static_cast<float>(c.Height());
    c.Fill(S::Polygon({fVanishX - 4, fHorizon, fVanishX + 4, fHorizon, fNearRight, h, fNearLeft, h}),
           P::Linear(0, fHorizon, 0, h, Rgb(40, 40, 60, static_cast<int>(fOpacity * 255)),
                     Rgb(22, 22, 34, static_cast<int>(fOpacity * 255))));
    for (int iSide = 0; iSide < 2; ++iSide)
    {
        const float fNear = iSide == 0 ? fNearLeft : fNearRight;
        c.Fill(S::Segment(fVanishX, fHorizon, fNear, h, 3.0f), Rgb(255, 255, 255, static_cast<int>(fOpacity * 120)));
    }
    const float fMidNear = (fNearLeft + fNearRight) * 0.5f;
    for (int i = 0; i < 12; ++i)
    {
        // Squaring the step crowds the dashes towards the horizon as perspective does. The first
        // runs from 0 to 0.0017 of the way down, the last from 0.84 to 0.92. The same t moves x
        // and y, so the dashes stay on the straight line from the vanishing point to the middle of
        // the near edge.
        const float t0 = std::pow(static_cast<float>(i) / 12.0f, 2.0f), t1 = std::pow((static_cast<float>(i) + 0.5f) / 12.0f, 2.0f);
        const float ya = fHorizon + (h - fHorizon) * t0, yb = fHorizon + (h - fHorizon) * t1;
        const float xa = fVanishX + (fMidNear - fVanishX) * t0, xb = fVanishX + (fMidNear - fVanishX) * t1;
        // The half thickness grows with the same t, from 1 pixel at the horizon to about 5.6 for
        // the nearest dash.
        c.Fill(S::Segment(xa, ya, xb, yb, 1.0f + 5.0f * t1), Rgb(255, 210, 60, static_cast<int>(fOpacity * 170)));
    }
}

void Logo(sdCanvas& c, float x, float y, int iPixels)
{
    const std::string sName = "QUORVEL";
    // The plate is sized from the measured text plus 30 pixels on each side, so a change of text
    // or size needs no other number changed. x is the middle of the text and y its top. The same
    // box is used for the shadow, the fill and the border, and the three must stay equal.
    const int iWidth = sdCanvas::TextWidth(sName, iPixels, k_pBOLD);
    c.Shadow(S::Box(x - iWidth * 0.5f - 30, y - 10, x + iWidth * 0.5f + 30, y + iPixels * 1.25f + 10, 24), 0, 6, 18, 0.5f);
    c.Fill(S::Box(x - iWidth * 0.5f - 30, y - 10, x + iWidth * 0.5f + 30, y + iPixels * 1.25f + 10, 24),
           P::Linear(0, y, 0, y + iPixels * 1.4f, Rgb(60, 22, 90, 235), Rgb(20, 10, 44, 235)));
    c.Stroke(S::Box(x - iWidth * 0.5f - 30, y - 10, x + iWidth * 0.5f + 30, y + iPixels * 1.25f + 10, 24), 3, k_tGOLD);
    c.Text(sName, x, y, iPixels, k_tGOLD, 0, 4.0f, Rgb(90, 30, 0));
    c.Text("PARTY RACING", x, y + iPixels * 1.25f + 18, iPixels / 3, k_tWHITE, 0, 2.0f, k_tINK);
}

// A setting sun in bands over a range of hills on the horizon.
void Horizon(sdCanvas& c, float cx, float fHorizon, float fRadius, const sdColour& rGlow)
{
    const float w = static_cast<float>(c.Width());
    // The sun's centre lies 0.35 of the radius above the horizon, and the box cuts off what is
    // below it. The visible part is therefore 1.35 radii high, measured from the top of the disc.
    const tShape tSun = S::Intersect(S::Circle(cx, fHorizon - fRadius * 0.35f, fRadius), S::Box(0, 0, w, fHorizon));
    // The glow is painted before the sun so that it lies behind it, and shines through the gaps
    // between the bands. It fades to alpha zero exactly at the edge of its circle, which keeps
    // that edge from showing.
    c.Fill(S::Circle(cx, fHorizon - fRadius * 0.35f, fRadius * 1.8f),
           P::Radial(cx, fHorizon - fRadius * 0.35f, fRadius * 1.8f, sdColour{rGlow.r, rGlow.g, rGlow.b, 0.35f}, sdColour{rGlow.r, rGlow.g, rGlow.b, 0}));
    c.Fill(tSun, [&](float x, float y)
           {
               // u is the distance below the top of the sun in radii: 0 at the top, 1 at one
               // radius down and 1.35 at the horizon.
               const float u = (y - (fHorizon - fRadius * 1.35f)) / fRadius;
               // Bands cut through the lower half of the sun.
               const float fBand = std::fmod(u * 9.0f, 1.0f);
               // Nine bands fit in one radius. From u = 0.5 on, the first part of each band is
               // transparent, and that part grows downward: 0.45 of a band at u = 1 and about 0.77
               // at the horizon.
               const float fAlpha = u > 0.5f && fBand < (u - 0.5f) * 0.9f ? 0.0f : 1.0f;
               sdColour t = Mix(Rgb(255, 220, 90), Rgb(255, 60, 120), u * 0.8f);
               t.a = fAlpha * 0.85f;
               return t;
           });
    // The outline starts and ends one pixel below the horizon so that no line of sky is left
    // between the hills and the floor. Between those two corners come 25 tops, evenly spaced over
    // the width.
    std::vector<float> aHills = {0, fHorizon + 1};
    for (int i = 0; i <= 24; ++i)
    {
        const float x = w * static_cast<float>(i) / 24.0f;
        aHills.push_back(x);
        // Each top stands from 10 to 48 pixels above the horizon. These are pixels and not
        // fractions, so the hills look lower on a larger picture.
        aHills.push_back(fHorizon - 10.0f - 38.0f * Hash(900 + i) * (0.4f + 0.6f * std::fabs(std::sin(static_cast<float>(i) * 0.7f))));
    }
    aHills.push_back(w);
    aHills.push_back(fHorizon + 1);
    c.Fill(S::Polygon(aHills), P::Linear(0, fHorizon - 50, 0, fHorizon, Rgb(30, 14, 56), Rgb(12, 8, 26)));
}

struct sTheme
{
    // The first two are the sky's gradient. The glow colours the light on the right, the horizon's
    // line, the streaks and the halo of the sun, so a theme changes its mood through that one
    // value.
    sdColour m_tTop, m_tBottom, m_tGlow;
};

sTheme Theme(const std::string& s)
{
    if (s == "options")
        return {Rgb(8, 24, 30), Rgb(10, 46, 52), Rgb(40, 200, 170)};
    if (s == "waiting")
        return {Rgb(10, 14, 36), Rgb(24, 30, 70), Rgb(60, 120, 255)};
    if (s == "credits")
        return {Rgb(26, 8, 30), Rgb(60, 14, 50), Rgb(255, 80, 160)};
    if (s == "arcade")
        return {Rgb(6, 18, 40), Rgb(12, 40, 70), Rgb(40, 200, 255)};
    if (s == "additional")
        return {Rgb(10, 26, 18), Rgb(18, 48, 30), Rgb(120, 230, 90)};
    // The two names stand for the same look. They are tested as a pair here and twice in
    // Background, and have to be kept together in all three places.
    if (s == "loading" || s == "chargement")
        return {Rgb(8, 8, 22), Rgb(30, 14, 50), Rgb(255, 140, 40)};
    // Any other name, "main" among them, takes the night palette with an orange glow.
    return {k_tNIGHT, k_tDUSK, k_tORANGE};
}

void Background(sdCanvas& c, const std::string& sName)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    // The layers go from far to near: sky, glow, floor grid, horizon line, streaks, then sun, road
    // and bands where the name asks for them, and the vignette over all. The horizon is at 0.62 of
    // the height; that number is repeated for the grid, the line, the sun and the roads and must
    // change in all of them at once.
    const sTheme t = Theme(sName);
    Sky(c, t.m_tTop, t.m_tBottom);
    c.Fill(Whole(c), P::Radial(w * 0.78f, h * 0.42f, w * 0.55f, Mix(t.m_tGlow, sdColour{0, 0, 0, 0}, 0.55f),
                               sdColour{t.m_tGlow.r, t.m_tGlow.g, t.m_tGlow.b, 0}));
    // The floor's grid in perspective, in one pass: lines of constant depth and rays from the
    // vanishing point.
    const float fHorizon = h * 0.62f, fVanish = w * 0.6f;
    c.Fill(S::Box(0, fHorizon, w, h),
           [=](float x, float y)
           {
               // The number of pixels below the horizon stands for the depth. The lower limit of
               // 0.5 keeps the divisions below finite on the horizon's own row.
               const float fDepth = std::max(y - fHorizon, 0.5f);
               // Whole values of u are rays, 20 pixels apart at a depth of 60 and closing in
               // towards the horizon. Whole values of v are rows, found at depths of 60, 30, 20,
               // 15 and so on, which is how evenly spaced lines look in perspective.
               const float u = (x - fVanish) / fDepth * 3.0f, v = 60.0f / fDepth;
               // The distance to the nearest ray is turned from units of u back to pixels by the
               // slope of u, 3 / fDepth. The row below does the same with the slope of v, 60 /
               // fDepth squared. Without this the lines would widen and shrink with the depth
               // instead of staying about a pixel thin.
               const float fRay = std::fabs(u - std::round(u)) * fDepth / 3.0f;
               const float fRow = std::fabs(v - std::round(v)) * fDepth * fDepth / 60.0f;
               const float fLine = std::max(std::max(0.0f, 1.0f - fRay * 1.2f), std::max(0.0f, 1.0f - fRow * 1.2f));
               // The lines grow brighter towards the viewer. Near the horizon the rows lie closer
               // together than a pixel and merge into an even tone, and the low brightness there
               // keeps it from becoming a white strip.
               return sdColour{1, 1, 1, fLine * (0.05f + 0.1f * fDepth / h)};
           });
    c.Fill(S::Box(0, h * 0.62f - 1.5f, w, h * 0.62f + 1.5f), Mix(t.m_tGlow, sdColour{0, 0, 0, 0}, 0.5f));
    SpeedLines(c, 28, sdColour{t.m_tGlow.r, t.m_tGlow.g, t.m_tGlow.b, 0.28f}, 11);
    // The sun stands at 0.72 of the width for "main" and in the middle otherwise, the same places
    // where the roads drawn next vanish. Moving the one means moving the other.
    if (sName == "main" || sName == "loading" || sName == "chargement")
        Horizon(c, sName == "main" ? w * 0.72f : w * 0.5f, h * 0.62f, h * 0.22f, t.m_tGlow);
    if (sName == "main")
    {
        Road(c, h * 0.62f, w * 0.72f, w * 0.4f, w * 1.15f, 0.9f);
        CheckerBand(c, w * 0.45f, h * 0.08f, w * 1.05f, h * -0.04f, 46, 23, 0.22f);
        Logo(c, w * 0.73f, h * 0.1f, 84);
    }
    else if (sName == "loading" || sName == "chargement")
    {
        Road(c, h * 0.62f, w * 0.5f, w * 0.15f, w * 0.85f, 0.9f);
        CheckerBand(c, -20, h * 0.05f, w + 20, h * 0.05f, 40, 20, 0.28f);
        CheckerBand(c, -20, h * 0.95f, w + 20, h * 0.95f, 40, 20, 0.28f);
    }
    else if (sName == "credits")
    {
        // Sixty small four-pointed stars over the upper 0.6 of the picture. The four ranges of
        // Hash arguments begin 100 apart and are 60 long, so no two properties share a value.
        for (int i = 0; i < 60; ++i)
            c.Fill(Star(w * Hash(500 + i), h * 0.6f * Hash(600 + i), 2.0f + 4.0f * Hash(700 + i), 1.0f, 4),
                   Rgb(255, 230, 200, 90 + static_cast<int>(120 * Hash(800 + i))));
    }
    else if (sName == "waiting" || sName == "arcade")
        CheckerBand(c, -20, h * 0.9f, w + 20, h * 0.86f, 36, 18, 0.16f);
    // It comes last on purpose, so that the road, the title and the bands darken at the edges
    // together with the sky.
    Vignette(c, 0.55f);
}

// The loading screen's translucent shade behind its texts.
void FadeOverlay(sdCanvas& c)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    c.Fill(Whole(c), P::Linear(0, 0, w, h, Rgb(6, 10, 30, 200), Rgb(30, 8, 40, 150)), 1);
}

// ---- INI reading of the level files ----

using tIni = std::map<std::string, std::map<std::string, std::string>>;

// Declared ahead of its body because ParseIni calls it.
std::string Trim(const std::string& s);

// Reads a text into sections, each a map of keys to values. The map sorts the sections, so a
// caller that needs the file's order passes pOrder. An empty text gives an empty map, which is how
// a file absent from the set is treated. Names keep their case, and keys ahead of the first header
// go to a section with an empty name.
tIni ParseIni(const std::string& sText, std::vector<std::string>* pOrder = nullptr)
{
    tIni t;
    std::istringstream tIn(sText);
    std::string sLine, sSection;
    while (std::getline(tIn, sLine))
    {
        // Two slashes end the line wherever they stand, within quotes as well, so a value cannot
        // contain them.
        const size_t uComment = sLine.find("//");
        if (uComment != std::string::npos)
            sLine.erase(uComment);
        while (!sLine.empty() && (sLine.back() == '\r' || sLine.back() == ' ' || sLine.back() == '\t'))
            sLine.pop_back();
        const size_t uFirst = sLine.find_first_not_of(" \t");
        if (uFirst == std::string::npos)
            continue;
        sLine.erase(0, uFirst);
        if (sLine[0] == '[' && sLine.find(']') != std::string::npos)
        {
            // A repeated header is listed again in pOrder, but both occurrences share one set of
            // keys in the map. A bracket that is not closed makes no header; such a line is then
            // looked at as a key.
            sSection = sLine.substr(1, sLine.find(']') - 1);
            if (pOrder != nullptr)
                pOrder->push_back(sSection);
            // The lookup creates the section even when no key follows. Callers rely on that: each
            // name in pOrder can be passed to at() without throwing.
            t[sSection];
            continue;
        }
        const size_t uEqual = sLine.find('=');
        if (uEqual == std::string::npos)
            continue;
        std::string sValue = Trim(sLine.substr(uEqual + 1));
        // A quoted value ends at the next quote, and text behind that is dropped. When the closing
        // quote is absent the count becomes a huge number, and substr then takes the whole rest.
        // Blanks inside the quotes are kept.
        if (sValue.size() >= 2 && sValue.front() == '"')
            sValue = sValue.substr(1, sValue.find('"', 1) - 1);
        // emplace does not overwrite, so the first occurrence of a key in a section wins and later
        // ones are ignored.
        t[sSection].emplace(Trim(sLine.substr(0, uEqual)), sValue);
    }
    return t;
}

std::string Trim(const std::string& s)
{
    // A text of blanks alone has no first character to find, and substr would throw for such a
    // start, so it returns an empty string early. After this test the search from the end is sure
    // to find something.
    const size_t uFirst = s.find_first_not_of(" \t\r");
    if (uFirst == std::string::npos)
        return std::string();
    return s.substr(uFirst, s.find_last_not_of(" \t\r") - uFirst + 1);
}

// Reads three numbers divided by commas and reports whether all three were there. Blanks before a
// number are accepted, before a comma they are not. After a failure the first one or two outputs
// may already be changed, so callers must not use them.
bool Vector(const std::string& s, float& x, float& y, float& z)
{
    return std::sscanf(s.c_str(), "%f,%f,%f", &x, &y, &z) == 3;
}

std::string Lower(std::string s)
{
    // The parameter is an unsigned char because tolower is undefined for the negative values that
    // a plain char may hold for letters outside ASCII.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return s;
}

// What a level's files say of its layout, in world units (x, z).
struct sLayout
{
    // A thing placed in the level. The half sizes stay 0 when no descriptor gives them, so they
    // have to be tested before use as an area. m_sKind is lower case: the object type, a blank and
    // the file name when a type is known, else the file name alone.
    struct sThing
    {
        float x, z, fHalfX, fHalfZ;
        std::string m_sKind;
    };
    std::vector<sThing> m_aThings;
    std::vector<std::pair<float, float>> m_aNodes;
    // A pair of indices and not of the IDs that the file uses; ReadLayout translates them, so they
    // are always in range for m_aNodes.
    std::vector<std::pair<int, int>> m_aEdges; // indices into m_aNodes
    float m_fRoadWidth = 16.0f;
    // The four numbers below mean something just when this is true.
    bool m_bMinimap = false;
    float m_afMinimap[4] = {}; // min x, min z, max x, max z
    int m_iWorld = 0;
    std::string m_sName, m_sStyle;
};

// Gathers what the pictures need from three texts: the ".dam" file for name, style and road width,
// the ".ini" file with its descriptors for the things, and the ".gra" file for the roads. It has
// no way to fail: absent files and keys leave the defaults, and the level then draws as bare
// ground.
sLayout ReadLayout(const std::string& sLevel, const sdObjects::tReadText& rRead)
{
    sLayout r;
    const tIni tLevel = ParseIni(rRead("Bin/Levels/" + sLevel + ".dam"));
    if (tLevel.count("base"))
    {
        const auto& rBase = tLevel.at("base");
        if (rBase.count("World"))
            r.m_iWorld = std::atoi(rBase.at("World").c_str());
        if (rBase.count("DisplayedName"))
            r.m_sName = rBase.at("DisplayedName");
        if (rBase.count("RaceStyle"))
            r.m_sStyle = Lower(rBase.at("RaceStyle"));
        // Text that is not a number reads as 0, and the lower limit turns that, like negative
        // widths, into 4. TopView relies on a positive width to give its world box a size.
        if (rBase.count("RoadWidth"))
            r.m_fRoadWidth = std::max(4.0f, static_cast<float>(std::atof(rBase.at("RoadWidth").c_str())));
    }
    std::vector<std::string> aOrder;
    const tIni tObjects = ParseIni(rRead("Bin/Levels/" + sLevel + ".ini"), &aOrder);
    // The order of the file is followed and not the sorted order of the map, because things are
    // painted in this order and later ones cover earlier ones.
    for (const std::string& sSection : aOrder)
    {
        const auto& rKeys = tObjects.at(sSection);
        float x = 0, y = 0, z = 0;
        // Sections without a readable position are no things of the map and are passed over.
        if (!rKeys.count("Position") || !Vector(rKeys.at("Position"), x, y, z))
            continue;
        const std::string sFile = rKeys.count("Filename") ? rKeys.at("Filename") : std::string();
        sLayout::sThing t{x, z, 0, 0, Lower(sFile)};
        // A ".ldo" name is a model placed directly, with no descriptor to read, and keeps its file
        // name as its kind. The test looks at the name before it is put in lower case.
        if (!sFile.empty() && sFile.find(".ldo") == std::string::npos)
        {
            const tIni tDescriptor = ParseIni(rRead("Bin/Descriptors/" + sFile));
            for (const auto& rSection : tDescriptor)
            {
                float lx = 0, ly = 0, lz = 0;
                // The type is put in front of the file name. The tests in TopView that ask for a
                // kind at position 0 depend on this order. A descriptor with several typed
                // sections puts them in front one after another.
                if (rSection.second.count("ObjectType"))
                    t.m_sKind = Lower(rSection.second.at("ObjectType")) + " " + t.m_sKind;
                // Lengths are full sizes in the file and half sizes here: "20,5,40" becomes 10 and
                // 20. The middle number is the height, which a view from above does not need.
                if (rSection.second.count("Lengths") && Vector(rSection.second.at("Lengths"), lx, ly, lz))
                    t.fHalfX = lx * 0.5f, t.fHalfZ = lz * 0.5f;
            }
        }
        // The minimap's box is not a thing to paint: it becomes the part of the world that the
        // minimap shows, and the loop goes on before it would be added to the list. Both sizes
        // must be positive because they are divisors later. With several such boxes the last one
        // holds.
        if (t.m_sKind.find("minimap") != std::string::npos && t.fHalfX > 0 && t.fHalfZ > 0)
        {
            r.m_bMinimap = true;
            r.m_afMinimap[0] = x - t.fHalfX, r.m_afMinimap[1] = z - t.fHalfZ;
            r.m_afMinimap[2] = x + t.fHalfX, r.m_afMinimap[3] = z + t.fHalfZ;
            continue;
        }
        r.m_aThings.push_back(t);
    }
    // The road graph: nodes in file order, edges by ID.
    std::istringstream tIn(rRead("Bin/Levels/" + sLevel + ".gra"));
    // The graph has its own reading loop because its "node" and "edge" headers repeat, and
    // ParseIni would merge all sections of one name. What is read for the current section is held
    // in the variables below until Flush stores it.
    std::string sLine, sSection;
    std::map<int, int> tById;
    int iId = -1, iIn = -1, iOut = -1;
    float nx = 0, ny = 0, nz = 0;
    bool bPosition = false;
    // Stores the section that has just ended. A node needs a readable position. An edge needs both
    // of its nodes stored already, so nodes have to come before the edges that name them, and an
    // edge to an unknown ID is left out. A repeated ID refers to the latest node that carries it.
    auto Flush = [&]()
    {
        if (sSection == "node" && bPosition)
        {
            tById[iId] = static_cast<int>(r.m_aNodes.size());
            r.m_aNodes.push_back({nx, nz});
        }
        else if (sSection == "edge" && tById.count(iIn) && tById.count(iOut))
            r.m_aEdges.push_back({tById[iIn], tById[iOut]});
        // The values are reset so that a section lacking a key does not take over the one before
        // it. With -1 an edge without "In" finds no node, unless a node without an ID was stored
        // under -1.
        iId = iIn = iOut = -1;
        bPosition = false;
    };
    while (std::getline(tIn, sLine))
    {
        while (!sLine.empty() && (sLine.back() == '\r' || sLine.back() == ' '))
            sLine.pop_back();
        if (!sLine.empty() && sLine[0] == '[')
        {
            // Flush has to run before sSection takes the new name, since it decides by that name
            // what the values it stores are.
            Flush();
            sSection = Lower(sLine.substr(1, sLine.find(']') - 1));
            continue;
        }
        const size_t uEqual = sLine.find('=');
        if (uEqual == std::string::npos)
            continue;
        const std::string sKey = Trim(sLine.substr(0, uEqual)), sValue = Trim(sLine.substr(uEqual + 1));
        if (sKey == "ID")
            iId = std::atoi(sValue.c_str());
        else if (sKey == "In")
            iIn = std::atoi(sValue.c_str());
        else if (sKey == "Out")
            iOut = std::atoi(sValue.c_str());
        else if (sKey == "Position")
            bPosition = Vector(sValue, nx, ny, nz);
    }
    // The last section has no header after it, so it is stored here; without this call the final
    // edge or node would be lost.
    Flush();
    return r;
}

// Areas of the floor: the game area, pitches and the zones to reach.
bool IsZone(const std::string& sKind)
{
    // A search within the text and not a comparison, as the kind also carries the file name. The
    // texts are lower case, and so must the kinds be that are passed in. TopView uses the answer
    // twice: to paint floors, and to keep them out of the bounds when a road graph exists.
    return sKind.find("gamearea") != std::string::npos || sKind.find("pitch") != std::string::npos ||
           sKind.find("escape") != std::string::npos || sKind.find("finisharea") != std::string::npos;
}

struct sWorldLook
{
    sdColour m_tGround, m_tDetail;
    // The caption at the top of the second preview; the colours above are used by Ground and for
    // the zones and furniture in TopView.
    const char* m_pPlace;
};

sWorldLook WorldLook(int iWorld)
{
    switch (iWorld)
    {
    case 0: return {Rgb(120, 74, 40), Rgb(150, 96, 54), "Bistro"};
    case 1: return {Rgb(60, 40, 30), Rgb(90, 64, 40), "Bistro by night"};
    case 2: return {Rgb(150, 110, 70), Rgb(190, 60, 40), "Arena"};
    case 3: return {Rgb(40, 130, 60), Rgb(60, 160, 80), "Mini-golf"};
    case 4: return {Rgb(140, 90, 50), Rgb(170, 120, 70), "Ballroom"};
    case 5: return {Rgb(130, 30, 40), Rgb(160, 50, 60), "Stairs"};
    case 6: return {Rgb(70, 76, 90), Rgb(100, 106, 120), "Rooftops"};
    case 7: return {Rgb(110, 104, 92), Rgb(140, 132, 118), "Ramparts"};
    case 8: return {Rgb(60, 110, 170), Rgb(240, 120, 170), "Toy store"};
    case 9: return {Rgb(190, 176, 150), Rgb(150, 136, 110), "Museum"};
    case 10: return {Rgb(190, 220, 240), Rgb(150, 190, 220), "Antarctic"};
    case 11: return {Rgb(60, 80, 80), Rgb(90, 120, 120), "Laboratory"};
    // Any number without a row of its own gets this grey look, so a level with a new world still
    // draws.
    default: return {Rgb(90, 90, 100), Rgb(120, 120, 130), "Test"};
    }
}

// The top view of a level in the box (l, t, r, b) of the picture; the world box it shows is
// the level's minimap box when bMinimapBox, else the box of all its things.
void TopView(sdCanvas& c, const sLayout& rLayout, float l, float t, float r, float b, bool bMinimapBox)
{
    // The box starts inside out, so that the first call of Grow sets all four sides. It also
    // serves as the sign for "nothing found" further down, where the minimum is still above the
    // maximum.
    float fMinX = 1e9f, fMinZ = 1e9f, fMaxX = -1e9f, fMaxZ = -1e9f;
    auto Grow = [&](float x, float z, float fPad)
    {
        fMinX = std::min(fMinX, x - fPad), fMaxX = std::max(fMaxX, x + fPad);
        fMinZ = std::min(fMinZ, z - fPad), fMaxZ = std::max(fMaxZ, z + fPad);
    };
    if (bMinimapBox && rLayout.m_bMinimap)
    {
        fMinX = rLayout.m_afMinimap[0], fMinZ = rLayout.m_afMinimap[1];
        fMaxX = rLayout.m_afMinimap[2], fMaxZ = rLayout.m_afMinimap[3];
    }
    else
    {
        // Nodes grow the box by the full road width, while the road takes half of it to each side,
        // so a margin is left around the track.
        for (const auto& rNode : rLayout.m_aNodes)
            Grow(rNode.first, rNode.second, rLayout.m_fRoadWidth);
        // Cameras, lights, fog and the like have a place but nothing to see, and would stretch the
        // view for no gain. With roads present the zones do not count either, so the track sets
        // the frame. Things whose half size is 400 or more are taken out because they would shrink
        // all the rest to dots.
        for (const auto& rThing : rLayout.m_aThings)
            if ((rLayout.m_aNodes.empty() || !IsZone(rThing.m_sKind)) && rThing.m_sKind.find("camera") == std::string::npos && rThing.m_sKind.find("light") == std::string::npos &&
                rThing.m_sKind.find("fog") == std::string::npos && rThing.m_sKind.find("sun") == std::string::npos &&
                rThing.m_sKind.find("ambient") == std::string::npos && rThing.m_sKind.find("lamp") == std::string::npos &&
                std::max(rThing.fHalfX, rThing.fHalfZ) < 400.0f)
                Grow(rThing.x, rThing.z, std::max(6.0f, std::max(rThing.fHalfX, rThing.fHalfZ)));
        // With nothing to show, the view is the square from -100 to 100 around the origin.
        // Together with the padding in Grow, at least 4 for nodes and 6 for things, this keeps
        // both sides of the box above zero for the divisions that follow.
        if (fMinX > fMaxX)
            Grow(0, 0, 100);
    }
    // Keep the world's proportions unless the box is the minimap's, which fills the picture.
    float fScaleX = (r - l) / (fMaxX - fMinX), fScaleZ = (b - t) / (fMaxZ - fMinZ);
    float fOffX = l, fOffZ = t;
    if (!bMinimapBox)
    {
        // The smaller scale fits both directions, and the spare room is halved to centre the view.
        // A world box of 200 by 100 in 90 by 90 pixels has scales of 0.45 and 0.9; it takes 0.45,
        // fills the width and starts 22.5 pixels down.
        const float s = std::min(fScaleX, fScaleZ);
        fOffX = l + ((r - l) - s * (fMaxX - fMinX)) * 0.5f;
        fOffZ = t + ((b - t) - s * (fMaxZ - fMinZ)) * 0.5f;
        fScaleX = fScaleZ = s;
    }
    // World x goes to the right and world z downward. Positions go through these two functions,
    // lengths through fScale, which is the smaller scale, so circles stay round even in a
    // stretched minimap.
    auto X = [&](float x) { return fOffX + (x - fMinX) * fScaleX; };
    auto Z = [&](float z) { return fOffZ + (z - fMinZ) * fScaleZ; };
    const float fScale = std::min(fScaleX, fScaleZ);
    const sWorldLook tLook = WorldLook(rLayout.m_iWorld);
    // Zones: game areas and pitches as lighter floors.
    for (const auto& rThing : rLayout.m_aThings)
        if (IsZone(rThing.m_sKind) && rThing.fHalfX > 0)
        {
            const tShape tZone = S::Box(X(rThing.x - rThing.fHalfX), Z(rThing.z - rThing.fHalfZ),
                                        X(rThing.x + rThing.fHalfX), Z(rThing.z + rThing.fHalfZ), 4);
            c.Fill(tZone, Mix(tLook.m_tDetail, k_tWHITE, 0.12f));
            c.Stroke(tZone, 2, Rgb(255, 255, 255, 170));
        }
    // The road: a dark band with white edges and a dashed middle, along every edge of the graph.
    const float fRoad = std::max(2.5f, rLayout.m_fRoadWidth * fScale * 0.5f);
    // Each pass goes over all edges before the next one starts: white borders, then dark surface,
    // then dashes. Painting each edge completely would lay the white border of one road across the
    // surface of another at every junction.
    for (int iPass = 0; iPass < 3; ++iPass)
        for (const auto& rEdge : rLayout.m_aEdges)
        {
            const auto& a = rLayout.m_aNodes[static_cast<size_t>(rEdge.first)];
            const auto& e = rLayout.m_aNodes[static_cast<size_t>(rEdge.second)];
            const float x0 = X(a.first), y0 = Z(a.second), x1 = X(e.first), y1 = Z(e.second);
            if (iPass == 0)
                c.Fill(S::Segment(x0, y0, x1, y1, fRoad + std::max(1.0f, fRoad * 0.25f)), Rgb(245, 245, 245));
            else if (iPass == 1)
                c.Fill(S::Segment(x0, y0, x1, y1, fRoad), Rgb(58, 60, 70));
            else if (fRoad > 4.0f)
            {
                // Dashes of 5 pixels every 12. The loop's test also covers an edge of no length: 0
                // + 4 < 0 is false, so the divisions by fLength are not reached. Narrow roads,
                // with a half width of up to 4 pixels, get no dashes.
                const float fLength = std::hypot(x1 - x0, y1 - y0);
                for (float u = 0; u + 4 < fLength; u += 12)
                    c.Fill(S::Segment(x0 + (x1 - x0) * u / fLength, y0 + (y1 - y0) * u / fLength,
                                      x0 + (x1 - x0) * (u + 5) / fLength, y0 + (y1 - y0) * (u + 5) / fLength, 0.8f),
                           Rgb(255, 214, 70));
            }
        }
    // Things of the level, each in the colour of its kind.
    for (const auto& rThing : rLayout.m_aThings)
    {
        const std::string& k = rThing.m_sKind;
        const float x = X(rThing.x), y = Z(rThing.z);
        // The size of a mark follows the scale within 2.5 to 7 pixels, so marks can be seen on a
        // large level and do not cover a small one. A scale of 0.45 gives 4.5.
        const float s = std::max(2.5f, std::min(7.0f, 5.0f * fScale * 2.0f));
        // The first branch that matches wins, and most tests look anywhere in the text, file name
        // included, so the order of the branches matters. Two tests are tied to the beginning:
        // "start" must open the kind, and "finish " with its blank matches the type alone and not
        // a finish area.
        if (k.find("startfinish") != std::string::npos || k.find("start") == 0 || k.find("finish ") == 0 ||
            k.find("\"start") != std::string::npos)
            CheckerBand(c, x - fRoad, y, x + fRoad, y, std::max(4.0f, s), std::max(2.0f, s * 0.5f), 1.0f);
        else if (k.find("checkpoint") != std::string::npos)
            c.Fill(S::Segment(x - fRoad, y, x + fRoad, y, 1.2f), k_tCYAN);
        else if (k.find("hole") != std::string::npos)
            c.Fill(S::Circle(x, y, s), Rgb(10, 10, 10)), c.Stroke(S::Circle(x, y, s), 1, Rgb(255, 255, 255, 160));
        else if (k.find("ball") != std::string::npos)
            c.Fill(S::Circle(x, y, s * 0.8f), Rgb(250, 250, 240)), c.Stroke(S::Circle(x, y, s * 0.8f), 1, k_tINK);
        else if (k.find("goal") != std::string::npos)
            c.Fill(S::Box(x - 2.5f * s, y - s * 0.7f, x + 2.5f * s, y + s * 0.7f, 1), Rgb(255, 255, 255, 220));
        else if (k.find("pin") != std::string::npos || k.find("candy") != std::string::npos ||
                 k.find("treasure") != std::string::npos || k.find("jumptarget") != std::string::npos)
            c.Fill(S::Circle(x, y, s * 0.7f), k_tGOLD), c.Stroke(S::Circle(x, y, s * 0.7f), 1, k_tINK);
        else if (k.find("pickupbonus") != std::string::npos)
            c.Fill(Star(x, y, s * 0.9f, s * 0.45f, 4), Rgb(120, 230, 255));
        else if (k.find("table") != std::string::npos || k.find("counter") != std::string::npos ||
                 k.find("crate") != std::string::npos || k.find("box") != std::string::npos)
        {
            // Furniture is a square of 16 world units whatever its real size, but at least 6
            // pixels wide.
            const float fHalf = std::max(3.0f, 8.0f * fScale);
            c.Shadow(S::Box(x - fHalf, y - fHalf, x + fHalf, y + fHalf, 2), 1, 1, 2, 0.4f);
            c.Fill(S::Box(x - fHalf, y - fHalf, x + fHalf, y + fHalf, 2), Shade(tLook.m_tGround, -0.35f));
        }
    }
}

void Ground(sdCanvas& c, int iWorld)
{
    const sWorldLook tLook = WorldLook(iWorld);
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    c.Fill(Whole(c),
           [&](float x, float y)
           {
               // A gentle tiled pattern of the place's floor.
               const float fCell = std::max(6.0f, w / 10.0f);
               // The pattern is made of two numbers: fMix goes from the ground colour to the
               // detail colour, and fNoise lightens or darkens the result. The cell is a tenth of
               // the width, with at least 6 pixels, so the pattern keeps its look across picture
               // sizes.
               float fMix = 0.0f, fNoise = 0.0f;
               switch (iWorld)
               {
               case 0: case 4: case 7: // planks and stones in rows, offset every other row
               {
                   // Rows are 0.45 of a cell high and planks two cells long, and odd rows are
                   // shifted by half a plank. With cells of 10, the point (12, 5) is in row 1 and
                   // in plank (12 + 10) / 20 = 1, a plank that begins at x = 10.
                   const int iRow = static_cast<int>(y / (fCell * 0.45f));
                   const int iPlank = static_cast<int>((x + static_cast<float>(iRow % 2) * fCell) / (fCell * 2.0f));
                   // The row and the plank together choose the tone, so all pixels of one plank
                   // share it and neighbours differ.
                   fMix = 0.3f * Hash(iRow * 31 + iPlank);
                   fNoise = 0.05f * std::sin(x * 0.8f + 3.0f * std::sin(y * 0.3f));
                   // The first pixel row of each row of planks is darkened to draw the joint.
                   if (std::fmod(y, fCell * 0.45f) < 1.0f)
                       fNoise -= 0.25f;
                   break;
               }
               case 3: // mown stripes
                   fMix = static_cast<int>(x / fCell) % 2 == 0 ? 0.5f : 0.0f;
                   break;
               case 5: case 10: // carpet, ice
                   // Two crossed sines make a soft weave, and Hash of the pixel adds grain of up
                   // to 0.025 either way. Each pixel has its own argument as long as the picture
                   // is lower than 977 pixels.
                   fNoise = 0.04f * std::sin(x * 1.7f) * std::sin(y * 1.3f) + 0.05f * (Hash(static_cast<int>(x) * 977 + static_cast<int>(y)) - 0.5f);
                   break;
               default: // tiles
                   // Columns and rows are added and the parity picks the tone, which makes a
                   // chessboard; the first pixel of each tile is its dark joint.
                   fMix = (static_cast<int>(x / fCell) + static_cast<int>(y / fCell)) % 2 == 0 ? 0.25f : 0.0f;
                   if (std::fmod(x, fCell) < 1.0f || std::fmod(y, fCell) < 1.0f)
                       fNoise = -0.2f;
                   break;
               }
               return Shade(Mix(tLook.m_tGround, tLook.m_tDetail, fMix), fNoise);
           });
    // A faint light in the middle and a shade at the rim take away the flat look. It is part of
    // the ground, so the roads and things drawn later are not dimmed by it.
    c.Fill(Whole(c), P::Radial(w * 0.5f, h * 0.5f, std::hypot(w, h) * 0.6f, sdColour{1, 1, 1, 0.08f}, sdColour{0, 0, 0, 0.3f}));
}

// Icon of a race style for the second preview.
tShape StyleIcon(const std::string& sStyle, float x, float y, float s)
{
    // The styles arrive in lower case from ReadLayout, and the names here must be written the same
    // way. Styles played with a ball or a ring share one sign.
    if (sStyle == "carball" || sStyle == "snooker" || sStyle == "golf" || sStyle == "keepaway")
        return Ring(x, y, 0.7f * s, 0.22f * s);
    if (sStyle == "bowling")
        return S::Union(S::Ellipse(x, y + 0.25f * s, 0.32f * s, 0.55f * s), S::Circle(x, y - 0.55f * s, 0.25f * s));
    if (sStyle == "deathmatch" || sStyle == "duel")
        return IconShape("versus", x, y, s);
    if (sStyle == "getthecandies" || sStyle == "treasurehunt")
        return Star(x, y, 0.9f * s, 0.4f * s, 5);
    if (sStyle == "jump")
        return Arrow(x, y, 0.8f * s, true);
    if (sStyle == "waterescape")
        return S::Union(S::Circle(x, y + 0.2f * s, 0.5f * s), S::Polygon({x - 0.45f * s, y, x + 0.45f * s, y, x, y - 0.9f * s}));
    // The car is the sign for styles that have none of their own, an empty style included.
    return IconShape("car", x, y, s);
}

std::string StyleWord(const std::string& sStyle)
{
    // Built once, on the first call. The keys are lower case for the same reason as in StyleIcon,
    // and the words are kept short because the caption has a fixed size and is not shrunk to fit.
    static const std::map<std::string, std::string> k_tWords = {
        {"race", "RACE"},         {"downhill", "DOWNHILL"}, {"weakestlink", "ELIMINATION"}, {"duel", "DUEL"},
        {"getthecandies", "CANDIES"}, {"carball", "CAR BALL"}, {"snooker", "POOL"},      {"golf", "GOLF"},
        {"jump", "JUMP"},         {"cleanarea", "CLEAN UP"}, {"bowling", "BOWLING"},     {"keepaway", "KEEP AWAY"},
        {"deathmatch", "BATTLE"}, {"slipperyslope", "SLOPE"}, {"waterescape", "ESCAPE"}, {"treasurehunt", "TREASURE"},
        {"freeride", "FREE RIDE"}, {"chase", "CHASE"},       {"slalom", "SLALOM"},       {"promenade", "RIDE"}};
    const auto it = k_tWords.find(sStyle);
    return it == k_tWords.end() ? std::string("CHALLENGE") : it->second;
}

void Frame(sdCanvas& c, const sdColour& rColour, float fWidth = 2.0f, float fRadius = 4.0f)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    // The box is moved in by half the stroke's width, so that a stroke centred on its edge lies
    // wholly within the picture.
    c.Stroke(S::Box(fWidth * 0.5f, fWidth * 0.5f, w - fWidth * 0.5f, h - fWidth * 0.5f, fRadius), fWidth, rColour);
}

// Picture of a challenge on the map, its first preview (the layout from above with the name)
// and its second (the place's floor with the kind of game).
void ChallengePicture(sdCanvas& c, const sLayout& rLayout, int iKind)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    Ground(c, rLayout.m_iWorld);
    // Kind 2 shows no layout and is finished here. Kinds 0 and 1 share the code below and differ
    // in the band for the name and in the frame.
    if (iKind == 2)
    {
        Icon(c, StyleIcon(rLayout.m_sStyle, w * 0.5f, h * 0.42f, h * 0.28f), k_tWHITE);
        c.Fill(S::Box(0, h - 26, w, h), Rgb(8, 8, 20, 215));
        c.Text(StyleWord(rLayout.m_sStyle), w * 0.5f, h - 23, 14, k_tGOLD, 0, 1.5f, k_tINK, k_pCONDENSED);
        c.Text(WorldLook(rLayout.m_iWorld).m_pPlace, w * 0.5f, 4, 13, k_tWHITE, 0, 1.5f, k_tINK, k_pCONDENSED);
        Frame(c, Rgb(255, 255, 255, 200));
        return;
    }
    // The height of the name's band is taken from the view before the layout is scaled, so the
    // band never covers a part of the track.
    const float fBand = iKind == 1 ? 24.0f : 0.0f;
    TopView(c, rLayout, 3, 3, w - 3, h - 3 - fBand, false);
    if (iKind == 1)
    {
        c.Fill(S::Box(0, h - fBand, w, h), Rgb(8, 8, 20, 220));
        std::string sName = rLayout.m_sName;
        int iPixels = 14;
        // The size goes down from 14 until the name fits with 3 pixels to spare on each side, but
        // not below 9. A name too long even for that is drawn at 9 and reaches past the frame.
        while (iPixels > 9 && sdCanvas::TextWidth(sName, iPixels, k_pCONDENSED) > w - 6)
            --iPixels;
        c.Text(sName, w * 0.5f, h - fBand + (fBand - static_cast<float>(iPixels) * 1.2f) * 0.5f, iPixels, k_tWHITE, 0,
               1.0f, k_tINK, k_pCONDENSED);
    }
    Frame(c, iKind == 1 ? Rgb(255, 255, 255, 200) : Rgb(0, 0, 0, 200), iKind == 1 ? 2.0f : 1.5f, iKind == 1 ? 4.0f : 3.0f);
}

void Minimap(sdCanvas& c, const sLayout& rLayout)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    c.Fill(S::Box(0, 0, w, h, 10), Rgb(8, 10, 24, 170));
    // The last argument makes the level's own minimap box fill the picture edge to edge without
    // keeping its proportions. A world position then maps to the picture by a plain ratio per
    // axis, so a margin added here would shift the track against that box.
    TopView(c, rLayout, 0, 0, w, h, true);
    c.Stroke(S::Box(1, 1, w - 1, h - 1, 10), 2, Rgb(255, 255, 255, 200));
}

// ---- Flags, medals, laurels ----

void Flag(sdCanvas& c, const std::string& sCountry)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    const float m = 3.0f;
    const tShape tCloth = S::Box(m, m, w - m, h - m, 3);
    c.Shadow(tCloth, 1, 2, 3, 0.5f);
    const float fw = w - 2 * m, fh = h - 2 * m;
    // Takes the sides as fractions of the cloth, from 0 to 1, and cuts the result with the cloth,
    // so the stripes follow its rounded corners.
    auto Part = [&](float l, float t, float r, float b, const sdColour& col)
    { c.Fill(S::Intersect(tCloth, S::Box(m + l * fw, m + t * fh, m + r * fw, m + b * fh)), col); };
    if (sCountry == "fr")
    {
        // Neighbouring stripes overlap by a hundredth of the width. If they met exactly, the soft
        // edges of both would let the shadow below show through as a thin line.
        Part(0, 0, 0.34f, 1, Rgb(0, 60, 170));
        Part(0.33f, 0, 0.67f, 1, Rgb(250, 250, 250));
        Part(0.66f, 0, 1, 1, Rgb(230, 30, 50));
    }
    else if (sCountry == "ger")
    {
        Part(0, 0, 1, 0.34f, Rgb(20, 20, 20));
        Part(0, 0.33f, 1, 0.67f, Rgb(220, 0, 0));
        Part(0, 0.66f, 1, 1, Rgb(255, 206, 0));
    }
    else if (sCountry == "uk")
    {
        Part(0, 0, 1, 1, Rgb(1, 33, 105));
        // d is half the thickness of the white diagonals; the red ones on top take 0.4 of it. The
        // upright cross must come after the diagonals, white before red, so that it covers the
        // point where they meet.
        const float d = fh * 0.12f;
        c.Fill(S::Intersect(tCloth, S::Segment(m, m, w - m, h - m, d)), k_tWHITE);
        c.Fill(S::Intersect(tCloth, S::Segment(w - m, m, m, h - m, d)), k_tWHITE);
        c.Fill(S::Intersect(tCloth, S::Segment(m, m, w - m, h - m, d * 0.4f)), Rgb(200, 16, 46));
        c.Fill(S::Intersect(tCloth, S::Segment(w - m, m, m, h - m, d * 0.4f)), Rgb(200, 16, 46));
        Part(0.42f, 0, 0.58f, 1, k_tWHITE);
        Part(0, 0.36f, 1, 0.64f, k_tWHITE);
        Part(0.455f, 0, 0.545f, 1, Rgb(200, 16, 46));
        Part(0, 0.41f, 1, 0.59f, Rgb(200, 16, 46));
    }
    else if (sCountry == "us")
    {
        // Thirteen stripes, seven red and six white: i / 6.5 is the same as 2i / 13, the top of
        // every second stripe. The canton is 7 / 13 high, so its lower edge meets the edge of a
        // stripe.
        for (int i = 0; i < 7; ++i)
            Part(0, static_cast<float>(i) / 6.5f, 1, static_cast<float>(i) / 6.5f + 1 / 13.0f, Rgb(178, 34, 52));
        for (int i = 0; i < 6; ++i)
            Part(0, static_cast<float>(i) / 6.5f + 1 / 13.0f, 1, static_cast<float>(i + 1) / 6.5f, k_tWHITE);
        Part(0, 0, 0.42f, 7 / 13.0f, Rgb(60, 59, 110));
        for (int iy = 0; iy < 3; ++iy)
            for (int ix = 0; ix < 4; ++ix)
                c.Fill(Star(m + fw * (0.06f + 0.1f * static_cast<float>(ix)), m + fh * (0.09f + 0.16f * static_cast<float>(iy)), 1.6f, 0.7f, 5),
                       k_tWHITE);
    }
    else if (sCountry == "ant")
    {
        c.Fill(tCloth, P::Linear(0, m, 0, h - m, Rgb(30, 120, 200), Rgb(10, 60, 140)));
        c.Fill(S::Intersect(tCloth, S::Ellipse(w * 0.5f, h * 0.55f, fw * 0.28f, fh * 0.3f)), k_tWHITE);
        c.Fill(S::Intersect(tCloth, S::Ellipse(w * 0.42f, h * 0.42f, fw * 0.14f, fh * 0.16f)), k_tWHITE);
    }
    else
    {
        // An unknown country gets a grey cloth with a question mark, so the picture is still made.
        c.Fill(tCloth, P::Linear(0, m, 0, h - m, Rgb(90, 94, 110), Rgb(50, 52, 64)));
        c.Text("?", w * 0.5f, h * 0.5f - fh * 0.45f, static_cast<int>(fh * 0.7f), k_tWHITE, 0, 1.5f, k_tINK);
    }
    // A sheen across the cloth.
    c.Fill(S::Intersect(tCloth, S::Polygon({m, m, w * 0.6f, m, w * 0.3f, h - m, m, h - m})), sdColour{1, 1, 1, 0.12f});
    c.Stroke(tCloth, 1.5f, Rgb(0, 0, 0, 180));
}

sdColour MetalColour(const std::string& s)
{
    if (s == "gold")
        return Rgb(250, 196, 40);
    if (s == "silver")
        return Rgb(200, 206, 220);
    if (s == "bronze")
        return Rgb(205, 120, 60);
    if (s == "unlocked")
        return Rgb(120, 220, 120);
    // The grey stands for "locked" and for any name that is not listed.
    return Rgb(110, 112, 124);
}

void Medal(sdCanvas& c, const std::string& sMetal)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    const float r = std::min(w, h) * 0.5f - 1.5f;
    const sdColour tMetal = MetalColour(sMetal);
    const float cx = w * 0.5f, cy = h * 0.5f;
    // From 28 pixels of width on, there is room for a ribbon. The disc then shrinks to 0.8 and
    // moves to the bottom edge; a smaller picture is all disc. At 32 by 32 the radius is 11.6 and
    // the centre lies 18.9 pixels down.
    if (w >= 28)
    {
        // Ribbon behind the disc.
        c.Fill(S::Polygon({cx - r * 0.75f, 0, cx - r * 0.05f, 0, cx + r * 0.1f, cy, cx - r * 0.5f, cy}), Rgb(40, 90, 200));
        c.Fill(S::Polygon({cx + r * 0.05f, 0, cx + r * 0.75f, 0, cx + r * 0.5f, cy, cx - r * 0.1f, cy}), Rgb(220, 40, 50));
    }
    const float fDisc = w >= 28 ? r * 0.8f : r;
    const float fy = w >= 28 ? h - fDisc - 1.5f : cy;
    c.Fill(S::Circle(cx, fy, fDisc), P::Linear(cx - fDisc, fy - fDisc, cx + fDisc, fy + fDisc, Shade(tMetal, 0.45f), Shade(tMetal, -0.45f)));
    // The inner disc has its gradient the other way round, dark where the outer one is light,
    // which makes the rim look raised.
    c.Fill(S::Circle(cx, fy, fDisc * 0.72f), P::Linear(cx - fDisc, fy - fDisc, cx + fDisc, fy + fDisc, Shade(tMetal, -0.2f), Shade(tMetal, 0.3f)));
    // The two states that are no metals get a sign of their own, a padlock or a tick; all others
    // get the star.
    if (sMetal == "locked")
        c.Fill(IconShape("lock", cx, fy, fDisc * 0.55f), Rgb(30, 30, 40));
    else if (sMetal == "unlocked")
        c.Fill(S::Path({cx - fDisc * 0.35f, fy, cx - fDisc * 0.05f, fy + fDisc * 0.3f, cx + fDisc * 0.4f, fy - fDisc * 0.3f},
                       std::max(1.0f, fDisc * 0.12f)),
               Rgb(20, 60, 20));
    else
        c.Fill(Star(cx, fy, fDisc * 0.55f, fDisc * 0.24f, 5), Shade(tMetal, 0.55f));
    c.Stroke(S::Circle(cx, fy, fDisc), 1.2f, Shade(tMetal, -0.7f));
}

// The marker of an unlock on the map: a key-like star of the metal in a dark ring.
void UnlockMark(sdCanvas& c, const std::string& sMetal)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    const sdColour tMetal = MetalColour(sMetal);
    c.Fill(S::Circle(w * 0.5f, h * 0.5f, w * 0.46f), Rgb(14, 16, 34, 220));
    c.Stroke(S::Circle(w * 0.5f, h * 0.5f, w * 0.46f), 1.5f, tMetal);
    Icon(c, IconShape("lock", w * 0.5f, h * 0.5f, w * 0.3f), tMetal);
}

void Laurel(sdCanvas& c, const std::string& sMetal)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    const sdColour tMetal = MetalColour(sMetal);
    const float cx = w * 0.5f, cy = h * 0.5f, r = w * 0.36f;
    // Two branches rise from the bottom around the rank, their leaves along the circle.
    for (int iSide = -1; iSide <= 1; iSide += 2)
        for (int i = 0; i < 7; ++i)
        {
            // The angle is measured from straight down, as x uses the sine and y the cosine. The
            // seven leaves go from about 25 to 139 degrees, which leaves the wreath open at the
            // bottom and at the top. iSide mirrors the position and the turn of the leaf together.
            const float a = k_fPI * (0.14f + 0.105f * static_cast<float>(i));
            const float x = cx + static_cast<float>(iSide) * r * std::sin(a), y = cy + r * std::cos(a);
            const tShape tLeaf = Rotated(S::Ellipse(x, y, w * 0.045f, w * 0.1f), x, y,
                                         static_cast<float>(iSide) * (a + 0.35f));
            c.Fill(tLeaf, P::Linear(x - 4, y - 4, x + 4, y + 4, Shade(tMetal, 0.35f), Shade(tMetal, -0.35f)));
            c.Stroke(tLeaf, 0.8f, Shade(tMetal, -0.65f));
        }
    const int iPixels = static_cast<int>(h * 0.36f);
    // Whatever is neither gold nor silver is shown as rank 3.
    const std::string sRank = sMetal == "gold" ? "1" : sMetal == "silver" ? "2" : "3";
    // A text is placed by its top, so it is raised by 0.62 of its size to look centred. The same
    // factor is used for the countdown and the rank.
    c.Text(sRank, cx, cy - static_cast<float>(iPixels) * 0.62f, iPixels, tMetal, 0, std::max(1.0f, w / 32.0f), k_tINK);
}

// ---- Pad buttons and arrows ----

void PadButton(sdCanvas& c, const std::string& sName)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    static const std::map<std::string, sdColour> k_tColours = {
        {"A", Rgb(60, 180, 60)}, {"B", Rgb(210, 50, 50)}, {"X", Rgb(50, 100, 220)}, {"Y", Rgb(230, 180, 30)}};
    // The four face buttons are known by the colour table; a name added there needs no other
    // change here. Names that are neither in the table nor a shoulder button fall through to the
    // directional pad at the end.
    if (k_tColours.count(sName))
    {
        const sdColour t = k_tColours.at(sName);
        const float r = std::min(w, h) * 0.5f - 3;
        Plate(c, S::Circle(w * 0.5f, h * 0.5f, r), Rgb(30, 32, 40), 3);
        c.Fill(S::Circle(w * 0.5f, h * 0.5f, r * 0.78f), P::Linear(0, h * 0.2f, 0, h * 0.8f, Shade(t, 0.35f), Shade(t, -0.3f)));
        c.Text(sName, w * 0.5f, h * 0.5f - r * 0.72f, static_cast<int>(r * 1.2f), k_tWHITE, 0, 1.5f, Shade(t, -0.7f));
        return;
    }
    if (sName == "LB" || sName == "RB")
    {
        const bool bLeft = sName == "LB";
        const tShape tShoulder = S::Box(3, h * 0.22f, w - 3, h * 0.78f, h * 0.25f);
        Plate(c, tShoulder, Rgb(60, 64, 80), 3);
        c.Text(sName, w * 0.5f, h * 0.5f - h * 0.2f, static_cast<int>(h * 0.34f), k_tWHITE, 0, 1.5f, k_tINK);
        (void)bLeft;
        return;
    }
    // The directional pad with its left and right arrows lit.
    const float cx = w * 0.5f, cy = h * 0.5f, s = std::min(w, h) * 0.44f;
    const tShape tCross = S::Union(S::Box(cx - s, cy - s * 0.34f, cx + s, cy + s * 0.34f, 3), S::Box(cx - s * 0.34f, cy - s, cx + s * 0.34f, cy + s, 3));
    Plate(c, tCross, Rgb(50, 54, 68), 3);
    c.Fill(S::Polygon({cx - s * 0.9f, cy, cx - s * 0.5f, cy - s * 0.25f, cx - s * 0.5f, cy + s * 0.25f}), k_tGOLD);
    c.Fill(S::Polygon({cx + s * 0.9f, cy, cx + s * 0.5f, cy - s * 0.25f, cx + s * 0.5f, cy + s * 0.25f}), k_tGOLD);
}

void ArrowButton(sdCanvas& c, bool bRight, bool bOn)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    // The point leans outward, so that a picker's value beside the arrow stays clear of it.
    const float d = bRight ? 1.0f : -1.0f, cx = w * 0.5f + d * w / 8.0f, cy = h * 0.5f;
    // The triangle is 3s high and 2s wide. The limits keep it within the picture even after the
    // shift by an eighth: its tip is at most at 0.5 + 0.125 + 0.33 = 0.955 of the width.
    const float s = std::min(w * 0.33f, h * 0.3f);
    const tShape t = S::Polygon({cx - d * s, cy - s * 1.5f, cx + d * s, cy, cx - d * s, cy + s * 1.5f});
    if (bOn)
        c.Fill(S::Circle(cx, cy, std::min(w, h) * 0.5f), P::Radial(cx, cy, std::min(w, h) * 0.5f, Rgb(255, 220, 80, 140), Rgb(255, 220, 80, 0)));
    Icon(c, t, bOn ? k_tGOLD : Rgb(210, 214, 230));
}

// ---- Buttons and boxes ----

void Button(sdCanvas& c, const std::string& sIcon, bool bOn, const sdColour& rColour)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    // The chosen button is 2 pixels larger on each side and lies on a glow that fills the margin.
    // Both pictures have the same size, so exchanging them does not move the button.
    const float m = bOn ? 6.0f : 8.0f;
    const tShape tPlate = S::Box(m, m, w - m, h - m, 18);
    if (bOn)
        c.Fill(S::Box(1, 1, w - 1, h - 1, 22), P::Radial(w * 0.5f, h * 0.5f, w * 0.6f, Rgb(255, 220, 90, 200), Rgb(255, 140, 20, 0)), 6);
    Plate(c, tPlate, bOn ? Shade(rColour, 0.15f) : rColour, 5);
    if (bOn)
        c.Stroke(tPlate, 3.0f, k_tGOLD);
    Icon(c, IconShape(sIcon, w * 0.5f, h * 0.5f, std::min(w, h) * 0.3f));
}

// A box that a text is written on. The game writes dark grey (70, 70, 70) on the light boxes
// (off, and on when chosen), 6:1 or more; white and yellow on the dark one.
void TextBox(sdCanvas& c, const std::string& sLook)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    // The corner radius is limited to 0.4 of the height, so a very low box keeps straight sides.
    const tShape t = S::Box(2, 2, w - 2, h - 2, std::min(10.0f, h * 0.4f));
    if (sLook == "dark")
    {
        c.Fill(t, P::Linear(0, 0, 0, h, Rgb(26, 30, 58, 225), Rgb(12, 14, 32, 225)));
        c.Stroke(t, 1.5f, Rgb(130, 150, 210, 200));
        return;
    }
    // Every look other than "dark" and "on" is taken as the light box that is not chosen.
    const bool bOn = sLook == "on";
    c.Fill(t, P::Linear(0, 0, 0, h, bOn ? Rgb(255, 246, 214) : Rgb(238, 240, 246), bOn ? Rgb(246, 222, 160) : Rgb(206, 212, 226)));
    // A pale rim: a value's first letters, drawn from the box's left edge, still read over it.
    c.Stroke(t, bOn ? 2.5f : 1.5f, bOn ? k_tGOLD : Rgb(185, 195, 228));
}

// A glowing frame with a clear middle, to ring what is chosen.
void Highlight(sdCanvas& c)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    const tShape t = S::Box(5, 5, w - 5, h - 5, std::min(8.0f, h * 0.3f));
    // The absolute distance less 1.5 turns any outline into a band 3 pixels wide, and the middle
    // stays untouched, so what lies under the frame can be read. The bounds are those of the
    // picture because the glow spreads past the outline.
    const tShape tBand = {[t](float x, float y) { return std::fabs(t(x, y)) - 1.5f; }, 0, 0, w, h};
    c.Fill(tBand, Rgb(255, 170, 30, 200), 6);
    c.Stroke(t, 2.5f, k_tGOLD);
}

void Symbol(sdCanvas& c, const std::string& s)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    // An empty seat draws nothing at all, but is still a valid picture of the requested size.
    if (s == "empty")
        return;
    // The name chooses the plate here and the sign below; both take any name other than "player"
    // and "ai" as the red cross and must agree on that.
    const sdColour t = s == "player" ? Rgb(60, 190, 80) : s == "ai" ? Rgb(60, 120, 230) : Rgb(190, 50, 50);
    Plate(c, S::Circle(w * 0.5f, h * 0.5f, w * 0.44f), t, 2);
    const float cx = w * 0.5f, cy = h * 0.5f, r = w * 0.2f;
    if (s == "player")
        Icon(c, S::Union(S::Circle(cx, cy - r * 0.6f, r * 0.6f), S::Box(cx - r, cy + r * 0.1f, cx + r, cy + r * 1.2f, r * 0.5f)));
    else if (s == "ai")
        Icon(c, S::Cut(S::Box(cx - r * 1.1f, cy - r, cx + r * 1.1f, cy + r, r * 0.3f),
                       S::Union(S::Circle(cx - r * 0.45f, cy - r * 0.1f, r * 0.25f), S::Circle(cx + r * 0.45f, cy - r * 0.1f, r * 0.25f))));
    else
        Icon(c, S::Union(Rotated(S::Box(cx - r * 1.2f, cy - r * 0.25f, cx + r * 1.2f, cy + r * 0.25f), cx, cy, k_fPI / 4),
                         Rotated(S::Box(cx - r * 1.2f, cy - r * 0.25f, cx + r * 1.2f, cy + r * 0.25f), cx, cy, -k_fPI / 4)));
}

void Checkbox(sdCanvas& c, const std::string& s)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    if (s == "highlight")
    {
        Highlight(c);
        return;
    }
    const tShape t = S::Box(3, 3, w - 3, h - 3, 6);
    c.Fill(t, P::Linear(0, 0, 0, h, Rgb(30, 34, 60), Rgb(14, 16, 30)));
    c.Stroke(t, 2, Rgb(150, 170, 230));
    // The ticked box is the unticked one with the mark added, so the two pictures line up when one
    // replaces the other.
    if (s == "on")
        Icon(c, S::Path({w * 0.25f, h * 0.52f, w * 0.43f, h * 0.72f, w * 0.76f, h * 0.3f}, w * 0.07f), Rgb(110, 240, 110));
}

void Slider(sdCanvas& c, const std::string& s)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    if (s == "knob")
    {
        Plate(c, S::Box(2, 2, w - 2, h - 2, 4), k_tORANGE, 2);
        return;
    }
    const tShape t = S::Box(2, h * 0.3f, w - 2, h * 0.7f, h * 0.2f);
    // The glow goes under the track and reaches the edge of the picture, while the track itself
    // has the same place and colours in both states.
    if (s == "on")
        c.Fill(S::Box(0, 0, w, h, h * 0.4f), Rgb(255, 200, 60, 120), 4);
    c.Fill(t, P::Linear(0, 0, w, 0, Rgb(40, 60, 120), Rgb(60, 200, 255)));
    c.Stroke(t, 1.2f, Rgb(0, 0, 0, 200));
}

// ---- Cars seen from the side ----

struct sCarLook
{
    float m_fLength;  // of the picture's width
    float m_fBody;    // body height, of the picture's height
    float m_fRoof;    // roof height above the body
    float m_fCabin0, m_fCabin1; // roof start and end, 0 rear .. 1 front
    float m_fWheel;   // wheel radius, of the picture's height
    float m_fRound;   // roundness of the body
    float m_fNose;    // how low the nose is, 0..1
};

sCarLook CarLook(const std::string& sModel)
{
    // The eight numbers of each row are in the order of the fields above, and nothing but that
    // order ties them together: a field added in the middle would shift all rows. The names are
    // matched with their case.
    static const std::map<std::string, sCarLook> k_tLooks = {
        {"Bug", {0.78f, 0.22f, 0.26f, 0.25f, 0.62f, 0.15f, 0.9f, 0.3f}},
        {"Wunder", {0.86f, 0.3f, 0.2f, 0.12f, 0.78f, 0.14f, 0.25f, 0.1f}},
        {"Bison", {0.92f, 0.2f, 0.16f, 0.3f, 0.6f, 0.15f, 0.15f, 0.2f}},
        {"Pallas", {0.9f, 0.2f, 0.18f, 0.28f, 0.68f, 0.14f, 0.45f, 0.5f}},
        {"Nimble", {0.7f, 0.24f, 0.22f, 0.18f, 0.7f, 0.14f, 0.5f, 0.2f}},
        {"Fox", {0.9f, 0.16f, 0.15f, 0.38f, 0.66f, 0.15f, 0.35f, 0.7f}},
        {"Mirage", {0.92f, 0.14f, 0.13f, 0.36f, 0.62f, 0.15f, 0.6f, 0.85f}},
        {"Hunter", {0.86f, 0.3f, 0.2f, 0.15f, 0.66f, 0.19f, 0.2f, 0.05f}},
        {"Speeder", {0.92f, 0.12f, 0.12f, 0.42f, 0.58f, 0.16f, 0.8f, 0.9f}},
        {"frogger", {0.76f, 0.24f, 0.2f, 0.3f, 0.62f, 0.16f, 1.0f, 0.6f}},
        {"silver", {0.95f, 0.2f, 0.17f, 0.26f, 0.64f, 0.14f, 0.3f, 0.3f}},
        {"Peps", {0.62f, 0.26f, 0.24f, 0.15f, 0.75f, 0.13f, 0.7f, 0.25f}},
    };
    const auto it = k_tLooks.find(sModel);
    // An unknown model gets average proportions, so its picture can still be made.
    return it == k_tLooks.end() ? sCarLook{0.86f, 0.2f, 0.18f, 0.3f, 0.66f, 0.15f, 0.4f, 0.4f} : it->second;
}

// The car drawn facing right with its wheels on the line at fGround, in the box's width.
void Car(sdCanvas& c, const sCarLook& k, float l, float r, float fGround, float fUnit, const sdColour& rPaint)
{
    // The car is centred in the box from l to r. Lengths along it are fractions of fLength,
    // heights are fractions of fUnit, so a wide picture does not make the car taller.
    const float fLength = (r - l) * k.m_fLength;
    const float x0 = l + ((r - l) - fLength) * 0.5f, x1 = x0 + fLength;
    const float fWheel = fUnit * k.m_fWheel;
    // The heights are stacked upward from the ground, and since y grows downward each step
    // subtracts. The floor of the body is 0.55 of a wheel's radius above the ground, so the wheels
    // reach into the body.
    const float fBottom = fGround - fWheel * 0.55f;
    const float fTop = fBottom - fUnit * k.m_fBody;
    const float fRoof = fTop - fUnit * k.m_fRoof;
    // The corners are cut by 0.2 to 0.7 of the body's height, depending on the roundness.
    const float fRound = fUnit * k.m_fBody * (0.2f + 0.5f * k.m_fRound);
    const float c0 = x0 + fLength * k.m_fCabin0, c1 = x0 + fLength * k.m_fCabin1;
    const float fSlope = fLength * 0.09f;
    // Lowers the front of the bonnet by up to 0.45 of the body's height for a nose of 1; for 0 the
    // bonnet is level.
    const float fNoseTop = fTop + (fBottom - fTop) * 0.45f * k.m_fNose;
    // Shadow on the ground.
    c.Fill(S::Ellipse((x0 + x1) * 0.5f, fGround + 1, fLength * 0.55f, fUnit * 0.06f + 2), Rgb(0, 0, 0, 110), 3);
    // The outline starts at the lower rear corner and goes over the tail, the roof and the nose to
    // the front, as the car faces right. The rear window slopes by the full fSlope and the
    // windscreen by 1.3 times as much.
    tShape tBody = S::Polygon({x0, fBottom, x0, fTop + fRound, x0 + fRound, fTop, c0 - fSlope, fTop, c0, fRoof,
                               c1 - fSlope * 0.3f, fRoof, c1 + fSlope, fTop, x1 - fRound, fNoseTop, x1, fNoseTop + fRound,
                               x1, fBottom});
    // Round models get half an ellipse over the angular body. The box removes its lower half,
    // which would otherwise hang down to the ground. The limit is not included, so a roundness of
    // exactly 0.6 keeps the angular shape.
    if (k.m_fRound > 0.6f)
        tBody = S::Union(tBody, S::Intersect(S::Ellipse((x0 + x1) * 0.5f, fBottom, fLength * 0.5f, (fBottom - fRoof) * 1.02f),
                                             S::Box(x0, fRoof - 2, x1, fBottom)));
    const tShape tWheels = S::Union(S::Circle(x0 + fLength * 0.2f, fGround - fWheel, fWheel * 1.18f),
                                    S::Circle(x1 - fLength * 0.2f, fGround - fWheel, fWheel * 1.18f));
    // The arches are cut after the ellipse is joined, else it would fill them again. They are 1.18
    // times as large as the wheels, which leaves a dark gap around the tyre.
    tBody = S::Cut(tBody, tWheels);
    c.Fill(tBody, P::Linear(0, fRoof, 0, fBottom, Shade(rPaint, 0.35f), Shade(rPaint, -0.35f)));
    // Body line and sheen.
    c.Fill(S::Intersect(tBody, S::Box(x0, fTop + (fBottom - fTop) * 0.3f, x1, fTop + (fBottom - fTop) * 0.38f)),
           sdColour{1, 1, 1, 0.3f});
    c.Stroke(tBody, 1.3f, Shade(rPaint, -0.75f));
    // Windows.
    const float fInset = std::max(1.5f, fUnit * 0.03f);
    const float fMid = (c0 + c1) * 0.5f;
    // The two windows end fInset / 2 on each side of the middle, and the strip between them is the
    // pillar. Their outer edges follow the slopes of the body, moved in so that a frame of paint
    // is left.
    const tShape tRear = S::Polygon({c0 - fSlope + fInset * 2.2f, fTop - fInset * 0.3f, c0 + fInset, fRoof + fInset,
                                     fMid - fInset * 0.5f, fRoof + fInset, fMid - fInset * 0.5f, fTop - fInset * 0.3f});
    const tShape tFront = S::Polygon({fMid + fInset * 0.5f, fTop - fInset * 0.3f, fMid + fInset * 0.5f, fRoof + fInset,
                                      c1 - fSlope * 0.3f - fInset * 0.3f, fRoof + fInset, c1 + fSlope - fInset * 2.4f, fTop - fInset * 0.3f});
    for (const tShape& t : {tRear, tFront})
    {
        c.Fill(t, P::Linear(0, fRoof, 0, fTop, Rgb(170, 220, 255), Rgb(40, 70, 110)));
        c.Fill(S::Intersect(t, S::Polygon({fMid - fLength, fTop, fMid - fLength * 0.02f, fRoof, fMid + fLength * 0.05f, fRoof, fMid, fTop})),
               sdColour{1, 1, 1, 0.3f});
    }
    // Lamps and bumpers.
    c.Fill(S::Ellipse(x1 - fInset, fNoseTop + fRound * 0.9f, fInset * 1.2f, fInset * 1.6f), Rgb(255, 245, 190));
    c.Fill(S::Box(x0, fTop + fRound * 0.7f, x0 + fInset * 1.6f, fTop + fRound * 0.7f + fInset * 3.0f, 1), Rgb(230, 30, 30));
    c.Fill(S::Box(x0 - fInset * 0.5f, fBottom - fInset * 2.2f, x0 + fLength * 0.1f, fBottom, 1.5f), Rgb(50, 50, 56));
    c.Fill(S::Box(x1 - fLength * 0.1f, fBottom - fInset * 2.2f, x1 + fInset * 0.5f, fBottom, 1.5f), Rgb(50, 50, 56));
    // Wheels with their rims.
    for (float fx : {x0 + fLength * 0.2f, x1 - fLength * 0.2f})
    {
        // The wheels are painted last, over the body and the bumpers, each touching the ground
        // line with its lowest point.
        const float fy = fGround - fWheel;
        c.Fill(S::Circle(fx, fy, fWheel), Rgb(24, 24, 28));
        c.Fill(S::Circle(fx, fy, fWheel * 0.58f), P::Linear(fx - fWheel, fy - fWheel, fx + fWheel, fy + fWheel, Rgb(235, 235, 240), Rgb(120, 124, 136)));
        for (int i = 0; i < 5; ++i)
        {
            // Five spokes, 72 degrees apart. They are at least 0.6 pixels in half width, so that
            // they do not vanish in small pictures.
            const float a = static_cast<float>(i) * 2 * k_fPI / 5;
            c.Fill(S::Segment(fx, fy, fx + std::cos(a) * fWheel * 0.5f, fy + std::sin(a) * fWheel * 0.5f, std::max(0.6f, fWheel * 0.07f)),
                   Rgb(90, 92, 100));
        }
        c.Fill(S::Circle(fx, fy, fWheel * 0.16f), Rgb(60, 60, 66));
    }
}

void CarCard(sdCanvas& c, const std::string& sModel, const sdColour& rPaint, bool bBackdrop)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    if (bBackdrop)
    {
        c.Fill(S::Box(0, 0, w, h, 6), P::Linear(0, 0, 0, h, Rgb(24, 28, 60), Rgb(8, 8, 20)));
        c.Fill(S::Box(0, 0, w, h, 6), P::Radial(w * 0.5f, h * 0.35f, w * 0.6f, Rgb(120, 140, 255, 90), Rgb(0, 0, 0, 0)));
        c.Fill(S::Box(0, h * 0.78f, w, h, 6), Rgb(0, 0, 0, 90));
        c.Stroke(S::Box(1, 1, w - 1, h - 1, 6), 1.5f, Rgb(130, 150, 220, 200));
    }
    // The unit for heights is the lesser of 1.25 times the height and 0.75 of the width. The
    // tallest look in the table, "Hunter", needs about 0.6 units from the ground to the roof,
    // which is 0.76 of the height at most and fits above the ground line at 0.86.
    Car(c, CarLook(sModel), w * 0.04f, w * 0.96f, h * 0.86f, std::min(h * 1.25f, w * 0.75f), rPaint);
}

// ---- The world map ----

struct sMapRegion
{
    const char* m_pCountry;
    const char* m_pName;
    sdColour m_tColour;
};

// The order is that of the numbers from RegionOf, and the boxes in WorldMap use the same index.
const sMapRegion k_aREGIONS[5] = {{"FR", "FRANCE", Rgb(60, 100, 220)},
                                  {"UK", "UNITED KINGDOM", Rgb(210, 60, 80)},
                                  {"DE", "GERMANY", Rgb(230, 180, 40)},
                                  {"US", "UNITED STATES", Rgb(60, 180, 100)},
                                  {"ANT", "ANTARCTICA", Rgb(120, 200, 240)}};

// Country of a challenge by its place in the list of challenges.
int RegionOf(int iChallenge)
{
    // Ten places for each country: place 23 gives 2. The limit matters from place 50 on, which
    // would otherwise index past the five regions.
    return std::min(4, iChallenge / 10);
}

// Whether the world map shows the challenge on its second ("pro") page: the later half of each
// country's ten, with a few exceptions, and the last three of the Antarctic.
bool IsPro(int i)
{
    // The exceptions come before the rule because the rule would decide each of them the other
    // way: 5, 15 and 16 are in a later half, 11, 23 and 24 in an earlier one. With them the 46
    // challenges split into two pages of 23.
    if (i == 5 || i == 15 || i == 16)
        return false;
    if (i == 11 || i == 23 || i == 24)
        return true;
    return i >= 40 ? i > 42 : i % 10 > 4;
}

void WorldMap(sdCanvas& c, bool bPro, const sdObjects::tReadText& rRead)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    // The sea, its grid of meridians and parallels, and soft continents.
    Sky(c, bPro ? Rgb(26, 8, 40) : Rgb(6, 26, 50), bPro ? Rgb(50, 10, 40) : Rgb(4, 44, 70));
    for (int i = 1; i < 16; ++i)
        c.Fill(S::Box(w * static_cast<float>(i) / 16 - 0.6f, 0, w * static_cast<float>(i) / 16 + 0.6f, h), Rgb(255, 255, 255, 16));
    for (int i = 1; i < 12; ++i)
        c.Fill(S::Box(0, h * static_cast<float>(i) / 12 - 0.6f, w, h * static_cast<float>(i) / 12 + 0.6f), Rgb(255, 255, 255, 16));
    const sdColour tLand = bPro ? Rgb(70, 40, 70, 200) : Rgb(30, 80, 70, 200);
    // Corners as pairs of fractions of the width and the height, so the coasts scale with the
    // picture. The last outline goes to 1.02, past the bottom edge, so that the land has no
    // visible lower coast.
    const std::vector<std::vector<float>> aContinents = {
        {0.04f, 0.2f, 0.16f, 0.12f, 0.3f, 0.16f, 0.34f, 0.3f, 0.26f, 0.44f, 0.2f, 0.62f, 0.12f, 0.5f, 0.06f, 0.36f},
        {0.4f, 0.14f, 0.56f, 0.1f, 0.7f, 0.16f, 0.66f, 0.3f, 0.56f, 0.36f, 0.5f, 0.5f, 0.44f, 0.42f, 0.38f, 0.28f},
        {0.7f, 0.1f, 0.9f, 0.12f, 0.97f, 0.26f, 0.9f, 0.42f, 0.78f, 0.38f, 0.72f, 0.26f},
        {0.5f, 0.56f, 0.6f, 0.54f, 0.64f, 0.68f, 0.56f, 0.8f, 0.5f, 0.7f},
        {0.1f, 0.9f, 0.4f, 0.86f, 0.7f, 0.88f, 0.95f, 0.92f, 0.95f, 1.02f, 0.05f, 1.02f}};
    for (const auto& a : aContinents)
    {
        std::vector<float> aPoints;
        for (size_t i = 0; i < a.size(); i += 2)
            aPoints.push_back(a[i] * w), aPoints.push_back(a[i + 1] * h);
        const tShape tLandShape = S::Polygon(aPoints);
        c.Fill(tLandShape, tLand, 24);
        c.Fill(tLandShape, Rgb(255, 255, 255, 10));
    }
    // A plate under each country's challenges, in its colour, with its name.
    const tIni tChampionship = ParseIni(rRead("Bin/Settings/Championship.ini"));
    // The place in this list, and not the prefix of the name, decides the country and the page:
    // "FrArenaRace" at 14 belongs to region 1. Inserting or moving a name therefore changes the
    // plates of those after it. The names must match the sections of the settings file, case
    // included.
    static const char* const k_apNAMES[46] = {
        "FrBistroNightRace", "FrBistroPool", "FrBistroBabyFoot", "FrBistroDeathMatch", "FrBistroDayRace", "FRA_Musee_Cops",
        "FRA_Musee_Duel", "FRA_Musee_FreeRide", "FRA_Musee_Bowling", "FRA_Musee_Weakest", "UkMiniGolfJump", "UkMiniGolfGolf",
        "UkMiniGolfRace", "UkMiniGolfKeepAway", "FrArenaRace", "UKStairsBobsleigh", "UkStairsDownhill", "UkStairsSaut",
        "UKStairsSpecial", "UKStairsGetCandies", "GerBalCroquet2", "GerBalBowling", "GerBalCleanTable", "GerBalRace",
        "GerBalWeakest", "GER_Remp_Croquet2", "GER_Remp_Race", "GER_Remp_Escape", "GER_Remp_clock", "GER_Remp_Weakest",
        "USToyShoot", "USToyGetCandies", "USToySlipery", "USToyRace", "USToyClock", "UsToitsBobsleigh", "UsToitsDownHill",
        "USToitsDeathMatch", "USToitsSpirit", "USToitsSlipery", "ANT_WaterEscape", "ANT_Race", "ANT_Hockey", "ANT_Bowling",
        "ANT_WeakestLink", "ANT_Bobsleigh"};
    float afBox[5][4];
    for (auto& a : afBox)
        a[0] = a[1] = 1e9f, a[2] = a[3] = -1e9f;
    for (int i = 0; i < 46; ++i)
    {
        if (IsPro(i) != bPro)
            continue;
        const auto it = tChampionship.find(k_apNAMES[i]);
        // A challenge without a place in the settings file is left out and does not stop the map.
        if (it == tChampionship.end() || !it->second.count("line") || !it->second.count("col"))
            continue;
        // The map's grid: 18 pixels a cell from (80, 160), pictures of 54 x 36.
        const float x = 80.0f + 18.0f * static_cast<float>(std::atoi(it->second.at("col").c_str()));
        const float y = 160.0f + 18.0f * static_cast<float>(std::atoi(it->second.at("line").c_str()));
        float* a = afBox[RegionOf(i)];
        a[0] = std::min(a[0], x), a[1] = std::min(a[1], y), a[2] = std::max(a[2], x + 54), a[3] = std::max(a[3], y + 36);
    }
    // The grid's coordinates belong to a screen of 1024 by 768. These factors carry them to the
    // real size of the picture, so the plates stay under their challenges at any size.
    const float fx = w / 1024.0f, fy = h / 768.0f;
    for (int r = 0; r < 5; ++r)
    {
        const float* a = afBox[r];
        // A country with nothing on this page gets no plate. Its box still holds the starting
        // values and would give a shape turned inside out.
        if (a[0] > a[2])
            continue;
        // The upper margin is the largest, 30 against 14 below, because the country's name is
        // written in it.
        const tShape tPlate = S::Box((a[0] - 16) * fx, (a[1] - 30) * fy, (a[2] + 16) * fx, (a[3] + 14) * fy, 16);
        const sdColour t = k_aREGIONS[r].m_tColour;
        c.Shadow(tPlate, 0, 4, 10, 0.5f);
        c.Fill(tPlate, P::Linear(0, tPlate.m_fTop, 0, tPlate.m_fBottom, Mix(Rgb(14, 16, 34, 230), t, 0.3f), Rgb(10, 12, 26, 230)));
        c.Stroke(tPlate, 2, sdColour{t.r, t.g, t.b, 0.9f});
        c.Text(k_aREGIONS[r].m_pName, tPlate.m_fLeft + 12, tPlate.m_fTop + 4, 14, Mix(t, k_tWHITE, 0.55f), -1, 1.5f, k_tINK, k_pCONDENSED);
    }
    // Compass rose in the corner.
    const float cx = w * 0.93f, cy = h * 0.12f;
    c.Fill(Star(cx, cy, h * 0.06f, h * 0.015f, 4), Rgb(255, 230, 160, 200));
    c.Stroke(S::Circle(cx, cy, h * 0.04f), 1.5f, Rgb(255, 230, 160, 160));
    Vignette(c, 0.5f);
}

// ---- The in-race display ----

tShape BonusShape(const std::string& s, float cx, float cy, float r);

sdColour ColourArg(std::istream& rIn)
{
    // White is the default for a colour that was not given. Once a read has failed the stream
    // stays failed, so anything that follows the colour keeps its default too, and an argument
    // after the colour can be given just when the colour is.
    int r = 255, g = 255, b = 255;
    rIn >> r >> g >> b;
    return Rgb(r, g, b);
}

// The tank gauge: the back and its blink hold a cap with the tank's icon on the left and the
// trough on the right, where the fill (its own picture, as wide as the trough) is laid.
void Gauge(sdCanvas& c, const std::string& s)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    // The trough is the right 128 pixels of the picture, and what remains on the left is the cap:
    // a picture 176 wide has a cap of 48. A picture of 128 or less has no cap, and the fill counts
    // as trough from edge to edge.
    const float fTrough = s == "fill" ? 0.0f : std::max(0.0f, w - 128.0f);
    const tShape tWhole = S::Box(2, 2, w - 2, h - 2, h * 0.4f);
    const tShape tTrough = S::Box(fTrough + 2, 2, w - 2, h - 2, h * 0.4f);
    if (s == "back")
    {
        c.Fill(tWhole, P::Linear(0, 0, 0, h, Rgb(40, 36, 80, 235), Rgb(14, 12, 32, 235)));
        c.Fill(tTrough, P::Linear(0, 0, 0, h, Rgb(8, 8, 20, 235), Rgb(26, 28, 52, 235)));
        for (int i = 1; i < 8; ++i)
        {
            const float x = fTrough + (w - fTrough) * static_cast<float>(i) / 8;
            c.Fill(S::Box(x - 0.6f, h * 0.25f, x + 0.6f, h * 0.75f), Rgb(255, 255, 255, 50));
        }
        // The icon needs a cap wider than the picture is high; in a narrower one it would run into
        // the trough.
        if (fTrough > h)
            Icon(c, BonusShape("Boost", fTrough * 0.5f + h * 0.2f, h * 0.5f, h * 0.42f), k_tORANGE);
        c.Stroke(tWhole, 2, Rgb(200, 210, 255, 220));
    }
    else if (s == "fill")
    {
        // The fill is moved in by 4 pixels, against 2 for the trough, so the rim of the back stays
        // visible around it.
        const tShape tIn = S::Box(4, 4, w - 4, h - 4, h * 0.32f);
        c.Fill(tIn, P::Linear(4, 0, w - 4, 0, Rgb(255, 80, 30), Rgb(255, 220, 50)));
        c.Fill(S::Intersect(tIn, S::Box(0, 4, w, h * 0.45f)), sdColour{1, 1, 1, 0.35f});
    }
    else
    {
        c.Fill(tWhole, Rgb(255, 60, 30, 110), 4);
        c.Stroke(tWhole, 3, Rgb(255, 90, 40));
    }
}

// A label's letters are as tall as a 4:1 picture allows; a taller picture keeps them at its top
// ("top"), so that a message placed just above another one (the wrong way over the gauge's
// empty tank) does not touch it.
void HudLabel(sdCanvas& c, const std::string& sText, const sdColour& rColour, bool bTop)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    // The size follows the height or a quarter of the width, whichever is less: a picture of 256
    // by 128 starts from 64 and gives 39 pixels. The loop below shrinks longer texts to fit, down
    // to 10.
    int iPixels = static_cast<int>(std::min(h, w * 0.25f) * 0.62f);
    while (iPixels > 10 && sdCanvas::TextWidth(sText, iPixels, k_pBOLD) > w - 16)
        --iPixels;
    const float fLine = static_cast<float>(iPixels) * 1.2f;
    c.Text(sText, w * 0.5f, bTop ? 2.0f : (h - fLine) * 0.5f, iPixels, rColour, 0, std::max(2.0f, static_cast<float>(iPixels) / 12.0f), k_tINK);
}

// The empty tank's warning, laid where the gauge lies: the gauge's blink in the lower 32 pixels
// (the gauge's own height and width), so its icon still shows, and above it what is empty and
// what to do, in two lines.
void GaugeLabel(sdCanvas& c, const std::string& sWhat, const std::string& sDo, const sdColour& rColour)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    // Gauge fills whatever canvas it gets, so the blink is drawn on one of its own, 32 high, and
    // then laid on the bottom rows. The picture has to be higher than 32 pixels, or no room is
    // left for the two lines.
    sdCanvas tGauge(c.Width(), 32);
    Gauge(tGauge, "blink");
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < c.Width(); ++x)
            c.Blend(x, c.Height() - 32 + y, tGauge.Get(x, y), 1.0f);
    const float fBand = h - 32.0f;
    auto Line = [&](const std::string& sText, int iPixels, float fTop)
    {
        // The size is a copy, so each line shrinks by itself: a long instruction does not make the
        // line above it smaller.
        while (iPixels > 8 && sdCanvas::TextWidth(sText, iPixels, k_pBOLD) > w - 8)
            --iPixels;
        c.Text(sText, w * 0.5f, fTop, iPixels, rColour, 0, std::max(1.5f, static_cast<float>(iPixels) / 12.0f), k_tINK);
    };
    // In a picture 64 high the band is 32: the first line starts at 16 pixels of size and the
    // second at 9, about 19 pixels down.
    Line(sWhat, static_cast<int>(fBand * 0.5f), 1.0f);
    Line(sDo, static_cast<int>(fBand * 0.3f), fBand * 0.6f);
}

void Countdown(sdCanvas& c, const std::string& sDigit)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    c.Fill(S::Circle(w * 0.5f, h * 0.5f, w * 0.46f), P::Radial(w * 0.5f, h * 0.4f, w * 0.5f, Rgb(255, 150, 40, 235), Rgb(180, 30, 20, 235)));
    c.Stroke(S::Circle(w * 0.5f, h * 0.5f, w * 0.46f), 2.5f, k_tWHITE);
    const int iPixels = static_cast<int>(h * 0.6f);
    c.Text(sDigit, w * 0.5f, h * 0.5f - static_cast<float>(iPixels) * 0.62f, iPixels, k_tWHITE, 0, 2.0f, Rgb(80, 10, 0));
}

void Rank(sdCanvas& c, int iRank)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    const sdColour t = iRank == 1 ? MetalColour("gold") : iRank == 2 ? MetalColour("silver") : iRank == 3 ? MetalColour("bronze") : Rgb(70, 110, 200);
    Plate(c, S::Circle(w * 0.5f, h * 0.5f, w * 0.44f), t, 3);
    static const char* const k_apSUFFIX[9] = {"", "st", "nd", "rd", "th", "th", "th", "th", "th"};
    // The clamp protects the table of endings and not the number: 3 gives "3rd" and 12 gives
    // "12th", which takes the last entry.
    const std::string sText = std::to_string(iRank) + k_apSUFFIX[std::clamp(iRank, 0, 8)];
    const int iPixels = static_cast<int>(h * 0.34f);
    c.Text(sText, w * 0.5f, h * 0.5f - static_cast<float>(iPixels) * 0.62f, iPixels, k_tWHITE, 0, 1.8f, k_tINK);
}

void Reticule(sdCanvas& c)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height()), cx = w * 0.5f, cy = h * 0.5f;
    const sdColour t = Rgb(255, 60, 40);
    // A wider dark ring goes under the red one and gives it an edge, so that the sight can be seen
    // against a bright background.
    c.Stroke(S::Circle(cx, cy, w * 0.3f), 3.5f, Rgb(0, 0, 0, 140));
    c.Stroke(S::Circle(cx, cy, w * 0.3f), 2.0f, t);
    for (int i = 0; i < 4; ++i)
    {
        // Four strokes, a quarter turn apart. They go from 0.18 to 0.46 of the size and cross the
        // ring at 0.3, leaving the middle around the dot free.
        const float a = static_cast<float>(i) * k_fPI / 2;
        c.Fill(S::Segment(cx + std::cos(a) * w * 0.18f, cy + std::sin(a) * h * 0.18f, cx + std::cos(a) * w * 0.46f,
                          cy + std::sin(a) * h * 0.46f, 1.5f),
               t);
    }
    c.Fill(S::Circle(cx, cy, 2.5f), t);
}

void Marker(sdCanvas& c, const std::string& sKind, const sdColour& rTeam)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height()), cx = w * 0.5f, cy = h * 0.5f;
    if (sKind == "dot")
    {
        c.Fill(S::Circle(cx, cy, w * 0.42f), Rgb(0, 0, 0, 200));
        c.Fill(S::Circle(cx, cy, w * 0.32f), P::Linear(0, 0, 0, h, Shade(rTeam, 0.3f), Shade(rTeam, -0.2f)));
    }
    else if (sKind == "cross")
    {
        // Both bars are the same flat box, turned by 45 degrees to either side. The second is
        // drawn over the outline of the first.
        for (float a : {k_fPI / 4, -k_fPI / 4})
        {
            const tShape t = Rotated(S::Box(1, cy - 1.6f, w - 1, cy + 1.6f, 1), cx, cy, a);
            c.Fill(t, rTeam);
            c.Stroke(t, 1, Rgb(0, 0, 0, 200));
        }
    }
    else
    {
        // A car marker: an arrow head ringed in the team's colour; the player's is larger.
        const float s = sKind == "player" ? w * 0.44f : w * 0.36f;
        // The arrow head points up and has a notch in its tail, so its direction can be read at a
        // few pixels. "player", "target", "object" and any other kind share it and differ in size,
        // outline or dot.
        const tShape t = S::Polygon({cx, cy - s, cx + s * 0.75f, cy + s * 0.8f, cx, cy + s * 0.4f, cx - s * 0.75f, cy + s * 0.8f});
        c.Shadow(t, 1, 1, 2, 0.6f);
        c.Fill(t, P::Linear(0, cy - s, 0, cy + s, Shade(rTeam, 0.35f), Shade(rTeam, -0.2f)));
        c.Stroke(t, sKind == "target" ? 2.0f : 1.2f, sKind == "target" ? Rgb(255, 40, 40) : (sKind == "player" ? k_tWHITE : Rgb(0, 0, 0)));
        if (sKind == "object")
            c.Fill(S::Circle(cx, cy + s * 0.1f, s * 0.25f), k_tWHITE);
    }
}

tShape BonusShape(const std::string& s, float cx, float cy, float r)
{
    // Every shape fits about within r of the centre and is a single outline, as Icon expects. The
    // rocket is drawn upright and then turned as a whole by 45 degrees, which points it to the
    // upper right.
    if (s == "Rocket")
        return Rotated(S::Union(S::Union(S::Box(cx - r * 0.25f, cy - r * 0.5f, cx + r * 0.25f, cy + r * 0.6f, r * 0.1f),
                                         S::Polygon({cx - r * 0.25f, cy - r * 0.5f, cx, cy - r, cx + r * 0.25f, cy - r * 0.5f})),
                                S::Polygon({cx - r * 0.55f, cy + r * 0.75f, cx - r * 0.2f, cy + r * 0.2f, cx + r * 0.2f, cy + r * 0.2f,
                                            cx + r * 0.55f, cy + r * 0.75f})),
                       cx, cy, k_fPI / 4);
    if (s == "Oil")
        return S::Union(S::Circle(cx, cy + r * 0.25f, r * 0.55f), S::Polygon({cx - r * 0.48f, cy, cx, cy - r * 0.85f, cx + r * 0.48f, cy}));
    if (s == "Boost")
        return S::Polygon({cx - r * 0.8f, cy - r * 0.6f, cx, cy, cx - r * 0.8f, cy + r * 0.6f, cx - r * 0.5f, cy, cx - r * 0.8f, cy - r * 0.6f});
    if (s == "Refill")
        return S::Cut(S::Box(cx - r * 0.55f, cy - r * 0.7f, cx + r * 0.55f, cy + r * 0.8f, r * 0.15f),
                      S::Union(S::Box(cx - r * 0.35f, cy - r * 0.1f, cx + r * 0.35f, cy + r * 0.1f), S::Box(cx - r * 0.1f, cy - r * 0.35f, cx + r * 0.1f, cy + r * 0.35f)));
    if (s == "EMP")
        return IconShape("versus", cx, cy, r);
    if (s == "Trap")
    {
        // The ring is cut into two jaws by a thin slot across the middle, and the five teeth stand
        // on the lower edge of that slot's gap, 0.25 of r apart.
        tShape t = S::Cut(Ring(cx, cy, r * 0.6f, r * 0.2f), S::Box(cx - r, cy - r * 0.05f, cx + r, cy + r * 0.05f));
        for (int i = 0; i < 5; ++i)
            t = S::Union(t, S::Polygon({cx - r * 0.5f + static_cast<float>(i) * r * 0.25f, cy - r * 0.05f, cx - r * 0.4f + static_cast<float>(i) * r * 0.25f,
                                        cy - r * 0.3f, cx - r * 0.3f + static_cast<float>(i) * r * 0.25f, cy - r * 0.05f}));
        return t;
    }
    if (s == "Obstacle")
        return S::Union(S::Polygon({cx - r * 0.35f, cy + r * 0.6f, cx - r * 0.1f, cy - r * 0.8f, cx + r * 0.1f, cy - r * 0.8f, cx + r * 0.35f, cy + r * 0.6f}),
                        S::Box(cx - r * 0.7f, cy + r * 0.55f, cx + r * 0.7f, cy + r * 0.8f, r * 0.05f));
    if (s == "Shield")
        return S::Polygon({cx - r * 0.7f, cy - r * 0.6f, cx, cy - r * 0.85f, cx + r * 0.7f, cy - r * 0.6f, cx + r * 0.6f, cy + r * 0.2f, cx, cy + r * 0.85f,
                           cx - r * 0.6f, cy + r * 0.2f});
    if (s == "Freeze")
    {
        tShape t = S::Circle(cx, cy, r * 0.15f);
        // Three bars through the centre, 60 degrees apart, make the six arms of the flake.
        for (int i = 0; i < 3; ++i)
            t = S::Union(t, Rotated(S::Box(cx - r * 0.08f, cy - r * 0.85f, cx + r * 0.08f, cy + r * 0.85f), cx, cy, static_cast<float>(i) * k_fPI / 3));
        return t;
    }
    if (s == "Timewarp")
        return S::Union(Ring(cx, cy, r * 0.65f, r * 0.16f),
                        S::Union(S::Segment(cx, cy, cx, cy - r * 0.45f, r * 0.08f), S::Segment(cx, cy, cx + r * 0.3f, cy + r * 0.1f, r * 0.08f)));
    if (s == "Mortar")
        return S::Union(S::Circle(cx, cy + r * 0.2f, r * 0.55f), S::Segment(cx + r * 0.3f, cy - r * 0.2f, cx + r * 0.6f, cy - r * 0.7f, r * 0.08f));
    if (s == "Flash")
        return Star(cx, cy, r * 0.9f, r * 0.35f, 8);
    // As with the menu icons, an unknown bonus is drawn as a disc.
    return S::Circle(cx, cy, r * 0.6f);
}

void BonusIcon(sdCanvas& c, const std::string& sBonus, const std::string& sState, const sdColour& rColour)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height()), cx = w * 0.5f, cy = h * 0.5f;
    // The state "off" replaces the bonus's colour with greys in the plate, the icon and the
    // border. "picked" adds a glow between the plate and the icon, and any other state is the
    // plain look.
    const bool bOff = sState == "off";
    const sdColour tPlate = bOff ? Rgb(40, 42, 50) : Shade(rColour, -0.45f);
    Plate(c, S::Box(2, 2, w - 2, h - 2, w * 0.2f), tPlate, 0);
    if (sState == "picked")
        c.Fill(S::Box(2, 2, w - 2, h - 2, w * 0.2f), P::Radial(cx, cy, w * 0.6f, Rgb(255, 255, 200, 130), Rgb(255, 255, 255, 0)));
    Icon(c, BonusShape(sBonus, cx, cy, w * 0.36f), bOff ? Rgb(110, 112, 120) : Mix(rColour, k_tWHITE, 0.25f));
    c.Stroke(S::Box(2, 2, w - 2, h - 2, w * 0.2f), 1.5f, bOff ? Rgb(90, 90, 100) : Mix(rColour, k_tWHITE, 0.5f));
}

void Overlay(sdCanvas& c, const std::string& s)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height()), cx = w * 0.5f, cy = h * 0.5f;
    // The washes cover the whole picture but leave it translucent in places: the flash is opaque
    // in the middle and thins outward, the time warp does the reverse. Any name other than these
    // two draws the skull.
    if (s == "flashbang")
        c.Fill(Whole(c), P::Radial(cx, cy, w * 0.7f, Rgb(255, 255, 255, 255), Rgb(255, 250, 220, 120)));
    else if (s == "timewarp")
    {
        c.Fill(Whole(c), P::Radial(cx, cy, w * 0.7f, Rgb(120, 60, 220, 40), Rgb(60, 20, 140, 200)));
        for (int i = 0; i < 5; ++i)
            c.Stroke(S::Circle(cx, cy, w * (0.12f + 0.08f * static_cast<float>(i))), 2, Rgb(200, 170, 255, 120));
    }
    else
    {
        // A skull: the mark of a lost life.
        const tShape tSkull = S::Cut(S::Union(S::Circle(cx, cy - h * 0.08f, w * 0.32f), S::Box(cx - w * 0.2f, cy + h * 0.1f, cx + w * 0.2f, cy + h * 0.34f, w * 0.05f)),
                                     S::Union(S::Union(S::Circle(cx - w * 0.13f, cy - h * 0.04f, w * 0.09f), S::Circle(cx + w * 0.13f, cy - h * 0.04f, w * 0.09f)),
                                              S::Polygon({cx, cy + h * 0.06f, cx - w * 0.05f, cy + h * 0.16f, cx + w * 0.05f, cy + h * 0.16f})));
        Icon(c, tSkull, Rgb(240, 236, 220));
        for (int i = -1; i <= 1; ++i)
            c.Fill(S::Box(cx + static_cast<float>(i) * w * 0.1f - 1.5f, cy + h * 0.24f, cx + static_cast<float>(i) * w * 0.1f + 1.5f, cy + h * 0.34f), k_tINK);
    }
}

void Swatch(sdCanvas& c, const sdColour& rColour, bool bOff)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    // A colour that is off shows an empty frame with a stroke through it, and the colour passed in
    // is not used.
    if (bOff)
    {
        c.Stroke(S::Box(4, 4, w - 4, h - 4, 8), 2, Rgb(150, 150, 170, 200));
        c.Fill(S::Segment(8, h - 8, w - 8, 8, 1.5f), Rgb(150, 150, 170, 200));
        return;
    }
    Plate(c, S::Box(4, 4, w - 4, h - 4, 8), rColour, 2);
}

void Scroll(sdCanvas& c, bool bUp)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    // Turns the triangle over: with -1 its tip lies above the middle and its base below.
    const float d = bUp ? -1.0f : 1.0f;
    Icon(c, S::Polygon({w * 0.25f, h * 0.5f - d * h * 0.3f, w * 0.75f, h * 0.5f - d * h * 0.3f, w * 0.5f, h * 0.5f + d * h * 0.3f}), k_tWHITE);
}

bool Draw(sdCanvas& c, const std::string& sKind, std::istream& rIn, const sdObjects::tReadText& rRead, std::string& rError)
{
    // Most branches test the kind and read their first argument in one condition. When that
    // argument is absent the condition fails, no later branch matches either, and the call ends in
    // the message at the bottom. So an argument left out is reported as an unknown picture, and
    // the canvas is left as it was.
    std::string a, b;
    if (sKind == "background")
    {
        // The name may be absent here: it is then empty, and Background paints its default look.
        rIn >> a;
        if (a == "worldamateur" || a == "worldpro")
            WorldMap(c, a == "worldpro", rRead);
        else if (a == "fade")
            FadeOverlay(c);
        else
            Background(c, a);
        return true;
    }
    if (sKind == "panel")
    {
        const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
        c.Fill(S::Box(2, 2, w - 2, h - 2, 18), P::Linear(0, 0, 0, h, Rgb(24, 28, 64, 225), Rgb(10, 10, 28, 225)));
        c.Stroke(S::Box(2, 2, w - 2, h - 2, 18), 2, Rgb(120, 150, 255, 200));
        return true;
    }
    if (sKind == "button")
    {
        // This branch does not check what it reads. Without arguments it draws the button that is
        // not chosen, white and with the disc as its icon.
        rIn >> a >> b;
        const sdColour t = ColourArg(rIn);
        Button(c, a, b == "on", t);
        return true;
    }
    if (sKind == "flag" && rIn >> a)
        return Flag(c, a), true;
    if (sKind == "locked" && rIn >> a)
    {
        const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
        const sdColour t = ColourArg(rIn);
        c.Fill(S::Box(0, 0, w, h, 3), P::Linear(0, 0, 0, h, Shade(t, -0.4f), Shade(t, -0.75f)));
        c.Stroke(S::Box(0.75f, 0.75f, w - 0.75f, h - 0.75f, 3), 1.5f, Shade(t, 0.2f));
        Icon(c, IconShape("lock", w * 0.5f, h * 0.5f, h * 0.3f), Rgb(200, 204, 220));
        return true;
    }
    if (sKind == "medal" && rIn >> a)
        return Medal(c, a), true;
    if (sKind == "unlock" && rIn >> a)
        return UnlockMark(c, a), true;
    if (sKind == "laurel" && rIn >> a)
        return Laurel(c, a), true;
    if (sKind == "pad" && rIn >> a)
        return PadButton(c, a), true;
    if (sKind == "arrow" && rIn >> a >> b)
        return ArrowButton(c, a == "R", b == "on"), true;
    if (sKind == "box" && rIn >> a)
        return TextBox(c, a), true;
    if (sKind == "highlight")
        return Highlight(c), true;
    if (sKind == "symbol" && rIn >> a)
        return Symbol(c, a), true;
    if (sKind == "checkbox" && rIn >> a)
        return Checkbox(c, a), true;
    if (sKind == "slider" && rIn >> a)
        return Slider(c, a), true;
    if (sKind == "car" && rIn >> a)
    {
        const sdColour t = ColourArg(rIn);
        CarCard(c, a, t, true);
        return true;
    }
    if (sKind == "carpicture" && rIn >> a)
    {
        // The same car as for "car", with nothing painted behind it, so that the picture can be
        // laid over something else.
        const sdColour t = ColourArg(rIn);
        CarCard(c, a, t, false);
        return true;
    }
    if ((sKind == "challenge" || sKind == "preview" || sKind == "minimap") && rIn >> a)
    {
        const sLayout tLayout = ReadLayout(a, rRead);
        if (sKind == "minimap")
        {
            // Without the level's own box TopView would stretch the bounds of the track over the
            // picture, and positions would not match the world. So this is an error and not a
            // fallback.
            if (!tLayout.m_bMinimap)
            {
                rError = "level " + a + " has no minimap box";
                return false;
            }
            Minimap(c, tLayout);
        }
        else
        {
            // Stays 0, the picture on the map, unless a preview gives its number. A preview
            // without a number gives the map picture as well.
            int iKind = 0;
            if (sKind == "preview")
                rIn >> iKind;
            ChallengePicture(c, tLayout, iKind);
        }
        return true;
    }
    if (sKind == "gauge" && rIn >> a)
        return Gauge(c, a), true;
    if (sKind == "label")
    {
        // Texts may contain blanks and are therefore written in quotes; a single word may stand
        // without them. The colour comes next, and the place last, because it is optional.
        rIn >> std::quoted(a);
        const sdColour t = ColourArg(rIn);
        std::string sWhere;
        rIn >> sWhere;
        HudLabel(c, a, t, sWhere == "top");
        return true;
    }
    if (sKind == "gaugelabel")
    {
        std::string sDo;
        rIn >> std::quoted(a) >> std::quoted(sDo);
        // Both texts must be read before this line, as the colour follows them in the stream.
        GaugeLabel(c, a, sDo, ColourArg(rIn));
        return true;
    }
    if (sKind == "countdown" && rIn >> a)
        return Countdown(c, a), true;
    int iRank = 0;
    if (sKind == "rank" && rIn >> iRank)
        return Rank(c, iRank), true;
    if (sKind == "reticule")
        return Reticule(c), true;
    if (sKind == "advancement")
    {
        const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
        c.Fill(S::Box(1, 1, w - 1, h - 1, h * 0.5f), P::Linear(0, 0, w, 0, Rgb(30, 60, 140, 220), Rgb(200, 60, 60, 220)));
        c.Stroke(S::Box(1, 1, w - 1, h - 1, h * 0.5f), 1.5f, Rgb(255, 255, 255, 220));
        // The checkered end marks the finish on the right. It is painted after the bar and covers
        // the end of its gradient.
        CheckerBand(c, w - h * 1.5f, h * 0.5f, w - 2, h * 0.5f, h - 4, (h - 4) * 0.5f, 1.0f);
        return true;
    }
    if (sKind == "marker" && rIn >> a)
    {
        const sdColour t = ColourArg(rIn);
        Marker(c, a, t);
        return true;
    }
    if (sKind == "bonus" && rIn >> a >> b)
    {
        const sdColour t = ColourArg(rIn);
        BonusIcon(c, a, b, t);
        return true;
    }
    if (sKind == "selected")
    {
        const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
        c.Stroke(S::Box(2, 2, w - 2, h - 2, w * 0.2f), 3, k_tGOLD);
        return true;
    }
    if (sKind == "scroll" && rIn >> a)
        return Scroll(c, a == "up"), true;
    if (sKind == "overlay" && rIn >> a)
        return Overlay(c, a), true;
    if (sKind == "swatch" && rIn >> a)
    {
        const sdColour t = ColourArg(rIn);
        Swatch(c, t, a == "off");
        return true;
    }
    if (sKind == "clear")
    {
        const sdColour t = ColourArg(rIn);
        // The alpha is optional and opaque by default: at the end of the arguments the read fails
        // without touching the value.
        int iAlpha = 255;
        rIn >> iAlpha;
        c.Fill(Whole(c), sdColour{t.r, t.g, t.b, static_cast<float>(iAlpha) / 255.0f});
        return true;
    }
    rError = "unknown picture \"" + sKind + "\"";
    return false;
}
} // namespace

bool sdPictures::Handles(const std::string& sKind)
{
    // The kind "art" covers all pictures; which one is wanted is the third argument, read in
    // Generate.
    return sKind == "art";
}

bool sdPictures::Generate(std::istream& rArguments, const sdObjects::tReadText& rRead, std::vector<uint8_t>& rBytes,
                          std::string& rError)
{
    int iWidth = 0, iHeight = 0;
    std::string sKind;
    // The size is checked before the canvas is made, so a negative or huge number does not reach
    // its allocation. Each side may go from 1 to 4096, both included.
    if (!(rArguments >> iWidth >> iHeight >> sKind) || iWidth < 1 || iHeight < 1 || iWidth > 4096 || iHeight > 4096)
    {
        rError = "art: expected <width> <height> <kind>";
        return false;
    }
    sdCanvas tCanvas(iWidth, iHeight);
    // Draw continues on the same stream, right behind the kind, and sets the message itself when
    // it fails. rBytes is written after a success alone, so a failure leaves the caller's bytes as
    // they were.
    if (!Draw(tCanvas, sKind, rArguments, rRead, rError))
        return false;
    rBytes = tCanvas.Png();
    return true;
}
