#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A colour with straight opacity, each channel 0..1.
struct sdColour
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

// Colour from 0..255 channels.
sdColour Rgb(int iRed, int iGreen, int iBlue, int iAlpha = 255);
// The mix of two colours, t = 0 gives the first.
sdColour Mix(const sdColour& rFrom, const sdColour& rTo, float t);
// The colour made lighter (f > 0, towards white) or darker (f < 0, towards black).
sdColour Shade(const sdColour& rColour, float f);

// An RGBA picture drawn with anti-aliased shapes. A shape is a signed distance in pixels
// (negative inside); a paint gives the colour at a point.
class sdCanvas
{
public:
    // The distance and the box outside which the shape is surely empty.
    struct tShape
    {
        std::function<float(float, float)> m_tDistance;
        float m_fLeft, m_fTop, m_fRight, m_fBottom;
        float operator()(float x, float y) const { return m_tDistance(x, y); }
    };
    using tPaint = std::function<sdColour(float, float)>;

    sdCanvas(int iWidth, int iHeight);

    int Width() const { return m_iWidth; }
    int Height() const { return m_iHeight; }

    // Paints every pixel of the box where the shape covers it, its edge blurred over fSoft pixels.
    void Fill(const tShape& rShape, const tPaint& rPaint, float fSoft = 1.0f);
    void Fill(const tShape& rShape, const sdColour& rColour, float fSoft = 1.0f);
    // The shape's band of width fWidth around its edge.
    void Stroke(const tShape& rShape, float fWidth, const sdColour& rColour);
    // A soft shadow of the shape, offset and blurred.
    void Shadow(const tShape& rShape, float fDx, float fDy, float fBlur, float fOpacity);
    // Text of a DejaVu face at a pixel height; x is the left, centre or right by iAlign
    // (-1, 0, 1), y the top of the line. A dark outline of fOutline pixels and a drop shadow
    // keep it readable over any picture. Returns the drawn width.
    int Text(const std::string& sText, float x, float y, int iPixels, const sdColour& rColour,
             int iAlign = 0, float fOutline = 0.0f, const sdColour& rOutline = {0, 0, 0, 1},
             const char* pFace = "DejaVuSans-Bold.ttf");
    // Width of the text in pixels.
    static int TextWidth(const std::string& sText, int iPixels, const char* pFace = "DejaVuSans-Bold.ttf");

    void Blend(int x, int y, const sdColour& rColour, float fCoverage);
    sdColour Get(int x, int y) const;
    std::vector<uint8_t> Png() const;

private:
    int m_iWidth;
    int m_iHeight;
    std::vector<sdColour> m_aPixels;
};

// Signed distances of the shapes, in pixels.
namespace sdShape
{
sdCanvas::tShape Box(float fLeft, float fTop, float fRight, float fBottom, float fRadius = 0.0f);
sdCanvas::tShape Circle(float fX, float fY, float fRadius);
sdCanvas::tShape Ellipse(float fX, float fY, float fRadiusX, float fRadiusY);
sdCanvas::tShape Segment(float fX0, float fY0, float fX1, float fY1, float fHalfWidth);
// A closed polygon of (x, y) pairs.
sdCanvas::tShape Polygon(std::vector<float> aPoints);
// A poly-line of (x, y) pairs with round joints.
sdCanvas::tShape Path(std::vector<float> aPoints, float fHalfWidth);
sdCanvas::tShape Union(sdCanvas::tShape a, sdCanvas::tShape b);
sdCanvas::tShape Cut(sdCanvas::tShape a, sdCanvas::tShape b); // a without b
sdCanvas::tShape Intersect(sdCanvas::tShape a, sdCanvas::tShape b);
} // namespace sdShape

// Paints.
namespace sdPaint
{
// From colour a at (x0, y0) to b at (x1, y1).
sdCanvas::tPaint Linear(float fX0, float fY0, float fX1, float fY1, sdColour a, sdColour b);
// From a at the centre to b at the radius.
sdCanvas::tPaint Radial(float fX, float fY, float fRadius, sdColour a, sdColour b);
} // namespace sdPaint
