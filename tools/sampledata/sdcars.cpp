#include "sdcars.h"

#include "sdmodel.h"
#include "sdworlds.h"

#include "lgmaterial.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr uint32_t k_WHITE = 0xFFFFFFFFu;

// A cross-section of a lofted shape, across x: from y0 to y1, fHalf wide, at z.
struct sStation
{
    float z, y0, y1, fHalf;
};

// The outline of a station: a box section with bevelled top corners (a rounded look).
std::vector<std::array<float, 3>> Outline(const sStation& s)
{
    const float c = std::min(0.12f, (s.y1 - s.y0) * 0.4f);
    return {{-s.fHalf, s.y0, s.z},       {-s.fHalf, s.y1 - c, s.z}, {-s.fHalf + c, s.y1, s.z},
            {s.fHalf - c, s.y1, s.z},    {s.fHalf, s.y1 - c, s.z},  {s.fHalf, s.y0, s.z}};
}

// The outward normal of the quad a-b-c-d, turned away from the axis point.
void Normal(const float* a, const float* b, const float* d, const float* pAxis, float* n)
{
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
    n[0] = u[1] * v[2] - u[2] * v[1], n[1] = u[2] * v[0] - u[0] * v[2], n[2] = u[0] * v[1] - u[1] * v[0];
    float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (l < 1e-6f)
    {
        n[0] = 0, n[1] = 1, n[2] = 0;
        return;
    }
    const float w[3] = {a[0] - pAxis[0], a[1] - pAxis[1], a[2] - pAxis[2]};
    if (n[0] * w[0] + n[1] * w[1] + n[2] * w[2] < 0)
        l = -l;
    for (int k = 0; k < 3; ++k)
        n[k] /= l;
}

// A closed shape through the stations (front to back or back to front), with end caps.
void Loft(sdPart& rPart, const std::vector<sStation>& aStations)
{
    for (size_t i = 0; i + 1 < aStations.size(); ++i)
    {
        const auto p = Outline(aStations[i]), q = Outline(aStations[i + 1]);
        const float aAxis[3] = {0, (aStations[i].y0 + aStations[i].y1) * 0.25f + (aStations[i + 1].y0 + aStations[i + 1].y1) * 0.25f,
                                (aStations[i].z + aStations[i + 1].z) * 0.5f};
        for (size_t k = 0; k + 1 < p.size(); ++k)
        {
            float n[3];
            Normal(p[k].data(), p[k + 1].data(), q[k].data(), aAxis, n);
            sdModel::Quad(rPart, p[k].data(), p[k + 1].data(), q[k + 1].data(), q[k].data(), n, 1.0f);
        }
        // The bottom.
        const float down[3] = {0, -1, 0};
        sdModel::Quad(rPart, p.back().data(), p.front().data(), q.front().data(), q.back().data(), down, 1.0f);
    }
    for (const size_t i : {size_t(0), aStations.size() - 1})
    {
        const auto p = Outline(aStations[i]);
        const float fOut = i == 0 ? (aStations[0].z < aStations[1].z ? -1.0f : 1.0f)
                                  : (aStations[i].z > aStations[i - 1].z ? 1.0f : -1.0f);
        const float n[3] = {0, 0, fOut};
        for (size_t k = 1; k + 1 < p.size(); ++k)
        {
            const sdVertex a{{p[0][0], p[0][1], p[0][2]}, {n[0], n[1], n[2]}, {0, 0}};
            const sdVertex b{{p[k][0], p[k][1], p[k][2]}, {n[0], n[1], n[2]}, {1, 0}};
            const sdVertex c{{p[k + 1][0], p[k + 1][1], p[k + 1][2]}, {n[0], n[1], n[2]}, {1, 1}};
            sdModel::Triangle(rPart, a, b, c);
        }
    }
}

// The vertices of the part from uFrom on take the palette's swatch of that colour.
void Swatch(sdPart& rPart, size_t uFrom, const char* pColour)
{
    float u = 0, v = 0;
    sdWorlds::PaletteUv(pColour, u, v);
    for (size_t i = uFrom; i < rPart.m_aVertices.size(); ++i)
        rPart.m_aVertices[i].m_aUv[0] = u, rPart.m_aVertices[i].m_aUv[1] = v;
}

// The silhouette of a car: lengths in metres, heights above the ground, z forward.
struct sShape
{
    const char* m_pCar;
    float m_fLength;
    float m_fBelt;       // top of the body at the middle
    float m_fNose;       // top of the body at the nose
    float m_fTail;       // top of the body at the tail
    float m_fHalf;       // half width of the body
    float m_fScreen;     // where the windscreen starts, from the middle (forward positive)
    float m_fBack;       // where the rear window ends, from the middle (backward negative)
    float m_fRoof;       // the roof's height
    float m_fRoofFront;  // the roof's front edge
    float m_fRoofBack;   // the roof's back edge
    bool m_bSpoiler;
    bool m_bTopLamps;    // round lamps on the bonnet, as eyes
};

constexpr sShape k_aSHAPES[] = {
    // car         length belt  nose  tail  half  screen back   roof  roof front/back  spoiler eyes
    {"Bug",        3.6f, 0.95f, 0.75f, 0.8f, 0.82f, 0.7f, -1.1f, 1.55f, 0.2f, -0.6f, false, false},
    {"WunderCar",  4.2f, 1.0f, 0.85f, 0.95f, 0.85f, 1.1f, -1.9f, 1.75f, 0.8f, -1.8f, false, false},
    {"ThunderFox", 4.4f, 0.9f, 0.8f, 0.88f, 0.88f, 0.5f, -1.2f, 1.35f, 0.0f, -0.8f, true, false},
    {"Speeder",    4.6f, 0.75f, 0.5f, 0.8f, 0.8f, 0.6f, -0.7f, 1.15f, 0.2f, -0.4f, true, false},
    {"SilverClub", 4.4f, 1.0f, 0.9f, 0.95f, 0.86f, 0.9f, -1.5f, 1.6f, 0.5f, -1.2f, false, false},
    {"Peps",       3.8f, 1.0f, 0.85f, 0.95f, 0.8f, 0.9f, -1.6f, 1.8f, 0.6f, -1.5f, false, false},
    {"Pallas",     4.3f, 0.95f, 0.82f, 0.9f, 0.85f, 0.7f, -1.0f, 1.5f, 0.25f, -0.7f, false, false},
    {"Nimble",     3.5f, 0.92f, 0.8f, 0.9f, 0.8f, 0.6f, -1.5f, 1.55f, 0.2f, -1.4f, false, false},
    {"Mirage",     4.5f, 0.82f, 0.65f, 0.8f, 0.88f, 0.4f, -1.0f, 1.25f, -0.1f, -0.7f, false, false},
    {"Koenigsegg", 4.5f, 0.75f, 0.55f, 0.75f, 0.9f, 0.5f, -0.9f, 1.15f, 0.0f, -0.6f, true, false},
    {"Hunter",     4.8f, 1.2f, 1.1f, 1.15f, 0.9f, 0.9f, -2.2f, 2.0f, 0.5f, -2.1f, false, false},
    {"Froger",     3.6f, 0.85f, 0.7f, 0.8f, 0.85f, 0.4f, -0.9f, 1.4f, 0.0f, -0.7f, false, true},
    {"Chevelle",   5.0f, 0.95f, 0.9f, 0.92f, 0.88f, 0.3f, -1.3f, 1.45f, -0.2f, -0.9f, false, false},
};

const sShape& FindShape(const std::string& sCar)
{
    for (const sShape& r : k_aSHAPES)
        if (sCar == r.m_pCar)
            return r;
    return k_aSHAPES[6];
}
} // namespace

void sdCars::Body(sdModel& m, const std::string& sCar)
{
    const sShape& s = FindShape(sCar);
    const uint32_t uPaint = m.AddMaterial("Paint", "paint_white.png", k_WHITE);
    m.m_aMaterials[uPaint].m_uStyle = lgMaterial::k_STYLE_CAR_PAINT; // "Paint.ldm"
    const uint32_t uGlass = m.AddMaterial("Glass", "car_glass.png", 0xE0FFFFFFu);
    // Bumpers, grille, lamps and spoiler struts in one part, coloured by the palette's swatches.
    const uint32_t uTrim = m.AddMaterial("Trim", "palette.png", k_WHITE);
    const float h = s.m_fLength / 2, w = s.m_fHalf, y0 = 0.32f;
    // The body, nose to tail: a sloping bonnet, the wheel-arch bulges, a tail.
    // Every part first, so that none moves while another is added.
    for (const uint32_t u : {uPaint, uGlass, uTrim})
        m.AddPart(u);
    sdPart& rBody = m.m_aParts[0];
    sdPart& rGlass = m.m_aParts[1];
    sdPart& rTrim = m.m_aParts[2];
    sdPart& rLamps = rTrim;
    sdPart& rRearLamps = rTrim;
    Loft(rBody, {{h, y0 + 0.08f, s.m_fNose - 0.1f, w - 0.12f},
                 {h - 0.15f, y0, s.m_fNose, w - 0.03f},
                 {h - 0.9f, y0, (s.m_fNose + s.m_fBelt) / 2, w},
                 {s.m_fScreen, y0, s.m_fBelt, w},
                 {s.m_fBack, y0, s.m_fBelt, w},
                 {-h + 0.15f, y0, s.m_fTail, w - 0.03f},
                 {-h, y0 + 0.08f, s.m_fTail - 0.08f, w - 0.1f}});
    // The cabin: windscreen, side windows and rear window of glass, under a painted roof.
    const float fBelt = s.m_fBelt - 0.01f, fCabin = w - 0.08f, fRoof = w - 0.2f;
    Loft(rGlass, {{s.m_fScreen, fBelt, fBelt + 0.02f, fCabin},
                  {s.m_fRoofFront, fBelt, s.m_fRoof - 0.04f, fRoof},
                  {s.m_fRoofBack, fBelt, s.m_fRoof - 0.04f, fRoof},
                  {s.m_fBack, fBelt, fBelt + 0.02f, fCabin}});
    Loft(rBody, {{s.m_fRoofFront + 0.02f, s.m_fRoof - 0.06f, s.m_fRoof, fRoof + 0.02f},
                 {s.m_fRoofBack - 0.02f, s.m_fRoof - 0.06f, s.m_fRoof, fRoof + 0.02f}});
    // Pillars between the windows, for a car's cabin rather than a glass box.
    for (const float x : {-1.0f, 1.0f})
    {
        const float fx = x * (fRoof + fCabin) / 2;
        sdModel::Box(rBody, fx - 0.05f, fBelt, (s.m_fRoofFront + s.m_fRoofBack) / 2 - 0.06f,
                     fx + 0.05f, s.m_fRoof - 0.04f, (s.m_fRoofFront + s.m_fRoofBack) / 2 + 0.06f);
    }
    // Bumpers, lamps, a spoiler.
    sdModel::Box(rTrim, -w + 0.05f, y0 - 0.02f, h - 0.05f, w - 0.05f, y0 + 0.2f, h + 0.12f);
    sdModel::Box(rTrim, -w + 0.05f, y0 - 0.02f, -h - 0.12f, w - 0.05f, y0 + 0.2f, -h + 0.05f);
    sdModel::Box(rTrim, -0.3f, y0 + 0.24f, h - 0.02f, 0.3f, s.m_fNose - 0.2f, h + 0.03f); // grille
    Swatch(rTrim, 0, "paint_black.png");
    for (const float x : {-1.0f, 1.0f})
    {
        const float lx = x * (w - 0.25f);
        const size_t uLampFrom = rLamps.m_aVertices.size();
        if (s.m_bTopLamps)
        {
            const size_t u = rLamps.m_aVertices.size();
            sdModel::Sphere(rLamps, 0.2f, 0, 5, 8);
            for (size_t v = u; v < rLamps.m_aVertices.size(); ++v)
            {
                rLamps.m_aVertices[v].m_aPosition[0] += lx;
                rLamps.m_aVertices[v].m_aPosition[1] += s.m_fNose + 0.1f;
                rLamps.m_aVertices[v].m_aPosition[2] += h - 0.5f;
            }
        }
        else
            sdModel::Box(rLamps, lx - 0.17f, s.m_fNose - 0.2f, h - 0.1f, lx + 0.17f, s.m_fNose - 0.05f, h + 0.02f);
        Swatch(rLamps, uLampFrom, "lamp");
        const size_t uRearFrom = rRearLamps.m_aVertices.size();
        sdModel::Box(rRearLamps, lx - 0.17f, s.m_fTail - 0.2f, -h - 0.02f, lx + 0.17f, s.m_fTail - 0.06f, -h + 0.1f);
        Swatch(rRearLamps, uRearFrom, "rear_lamp");
    }
    if (s.m_bSpoiler)
    {
        const size_t uStrutFrom = rTrim.m_aVertices.size();
        for (const float x : {-1.0f, 1.0f})
            sdModel::Box(rTrim, x * (w - 0.25f) - 0.04f, s.m_fTail, -h + 0.15f, x * (w - 0.25f) + 0.04f,
                         s.m_fTail + 0.3f, -h + 0.35f);
        Swatch(rTrim, uStrutFrom, "paint_black.png");
        sdModel::Box(rBody, -w, s.m_fTail + 0.3f, -h + 0.05f, w, s.m_fTail + 0.36f, -h + 0.45f);
    }
    // Where the bonus meshes sit (every bonus type's CarDummy): on the middle of the roof.
    m.AddNode(1, "Bonus", 0.0f, s.m_fRoof, (s.m_fRoofFront + s.m_fRoofBack) / 2);
}

void sdCars::Wheel(sdModel& m)
{
    // Tyre, rim and hub in one part, coloured by the palette's swatches.
    sdPart& rWheel = m.AddPart(m.AddMaterial("Tyre", "palette.png", k_WHITE));
    sdModel::Cylinder(rWheel, 0.38f, -0.14f, 0.14f, 14, true);
    Swatch(rWheel, 0, "tyre.png");
    const size_t uRim = rWheel.m_aVertices.size();
    sdModel::Cylinder(rWheel, 0.22f, -0.155f, 0.155f, 10, true);
    sdModel::Cylinder(rWheel, 0.07f, -0.18f, 0.18f, 6, true);
    Swatch(rWheel, uRim, "metal.png");
}
