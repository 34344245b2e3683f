#pragma once
#include <cstdint>

#include "lgfonthandle.h" // sColorRecord

// A screen point in pixels, y downward.
struct P2d
{
    int32_t x;
    int32_t y;
};

// A scrolling line chart drawn over the frame for the people who tune the game: a screen
// rectangle, two axes and a polyline of the latest points fed one at a time (time on x).
// Made by the render device, owned by the caller. Main thread only.
class lgHelper2DGraph
{
public:
    lgHelper2DGraph() = default;
    lgHelper2DGraph(const lgHelper2DGraph&) = delete;
    lgHelper2DGraph& operator=(const lgHelper2DGraph&) = delete;
    virtual ~lgHelper2DGraph() = default;
    // The chart's corners (left/top and right/bottom, pixels), its x and y ranges and colour;
    // forgets every point. Each corner and range must be ordered (asserted).
    virtual void Setup(const P2d& rDownPoint, const P2d& rUpPoint, float fMinX, float fMaxX,
                       float fMinY, float fMaxY, const sColorRecord& rColor)
    {
        (void)rDownPoint, (void)rUpPoint, (void)fMinX, (void)fMaxX, (void)fMinY, (void)fMaxY,
            (void)rColor;
    }
    // A new newest point: y is clamped to the range, x never goes back.
    virtual void AddPoint(float fX, float fY) { (void)fX, (void)fY; }
};
