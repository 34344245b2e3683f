#include "sdobjects.h"

#include "sdarenas.h"
#include "sdbonuses.h"
#include "sdgenerators.h"
#include "sdcars.h"
#include "sdmodel.h"
#include "sdroadgraphs.h"
#include "sdroads.h"
#include "sdworlds.h"

#include "lcglobals.h"
#include "sdatabankrecords.h"
#include "lcmemorymanager.h"
#include "lcstreammem.h"
#include "ldxlightmapatomic.h"
#include "ldxlightmapobject.h"
#include "ldxlightmapscene.h"
#include "ldxobjectatomic.h"
#include "ldxobjectmain.h"
#include "lgmaterial.h"
#include "lgmaterialsubset.h"
#include "lgmatrix.h"
#include "lgobjectatomic.h"
#include "lgresourcecache.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>

namespace
{
constexpr float k_PI = 3.14159265f;

// ---- Textures ---------------------------------------------------------------------------------

struct sPicture
{
    uint32_t m_uSize;
    std::vector<uint8_t> m_aRgba;
    void Set(uint32_t x, uint32_t y, uint32_t uRgb)
    {
        uint8_t* p = &m_aRgba[4 * (y * m_uSize + x)];
        p[0] = uint8_t(uRgb >> 16), p[1] = uint8_t(uRgb >> 8), p[2] = uint8_t(uRgb), p[3] = 255;
    }
};

// A small hash of the pixel position: deterministic grain.
uint32_t Grain(uint32_t x, uint32_t y)
{
    uint32_t h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return (h ^ (h >> 16)) & 0x1F;
}

uint32_t Shade(uint32_t uRgb, int iDelta)
{
    uint32_t uOut = 0;
    for (int k = 16; k >= 0; k -= 8)
        uOut |= uint32_t(std::clamp(int((uRgb >> k) & 0xFF) + iDelta, 0, 255)) << k;
    return uOut;
}

// Pattern kinds: 0 plain with grain, 1 checks, 2 stripes across, 3 road (asphalt, edge lines and
// a dashed middle line along u),
// 4 planks along v, 5 bricks.
sPicture Pattern(uint32_t uKind, uint32_t uRgb, uint32_t uOther, uint32_t uSize)
{
    sPicture s{uSize, std::vector<uint8_t>(uSize * uSize * 4)};
    for (uint32_t y = 0; y < uSize; ++y)
        for (uint32_t x = 0; x < uSize; ++x)
        {
            const uint32_t c = uSize / 8;
            bool bOther = false;
            if (uKind == 1)
                bOther = ((x / c) + (y / c)) % 2 == 1;
            else if (uKind == 2)
                bOther = (y / c) % 2 == 1;
            else if (uKind == 3)
            {
                // Along the road is x, across it y: white edge lines, a dashed middle line.
                const bool bEdge = (y >= uSize / 32 && y < uSize / 16) ||
                                   (y >= uSize - uSize / 16 && y < uSize - uSize / 32);
                if (bEdge)
                {
                    s.Set(x, y, Shade(0xF0F0F0, int(Grain(x, y)) - 16));
                    continue;
                }
                bOther = y >= uSize / 2 - 1 && y < uSize / 2 + 1 && (x / (2 * c)) % 2 == 0;
            }
            else if (uKind == 4)
                bOther = x % (2 * c) == 0;
            else if (uKind == 5)
                bOther = y % c == 0 || (x + ((y / c) % 2) * c / 2) % (2 * c) == 0;
            s.Set(x, y, Shade(bOther ? uOther : uRgb, int(Grain(x, y)) - 16));
        }
    return s;
}

struct sTextureRecipe
{
    const char* m_pName;
    uint32_t m_uKind, m_uRgb, m_uOther, m_uSize;
};

constexpr sTextureRecipe k_aTEXTURES[] = {
    {"road.png", 3, 0x5A5A60, 0xF0D830, 128},    {"curb.png", 2, 0xE03028, 0xF0F0F0, 64},
    {"wood.png", 4, 0x9A6A3A, 0x5A3A1A, 128},    {"metal.png", 0, 0x9AA0A8, 0, 64},
    {"checker.png", 1, 0x202020, 0xF0F0F0, 64},  {"stone.png", 5, 0xA89C88, 0x6A6258, 128},
    {"water.png", 0, 0x2868B8, 0, 64},           {"ice.png", 0, 0xC8E8F8, 0, 64},
    {"fire.png", 2, 0xF88018, 0xF8D030, 64},     {"bonus.png", 1, 0x2890F0, 0xF8F8F8, 64},
    {"felt.png", 0, 0x187838, 0, 64},            {"tyre.png", 2, 0x202020, 0x383838, 64},
    {"glass.png", 0, 0x90B8D0, 0, 32},           {"floor.png", 1, 0x8C7C6C, 0x6C5C4C, 128},
    {"paint_red.png", 0, 0xC82020, 0, 64},       {"paint_blue.png", 0, 0x2040C0, 0, 64},
    {"paint_green.png", 0, 0x20A040, 0, 64},     {"paint_yellow.png", 0, 0xE8C020, 0, 64},
    {"paint_orange.png", 0, 0xE87018, 0, 64},    {"paint_black.png", 0, 0x282828, 0, 64},
    {"paint_white.png", 0, 0xE8E8E8, 0, 64},     {"paint_grey.png", 0, 0x808890, 0, 64},
    {"barrier.png", 2, 0x2858C8, 0xF0F0F0, 64},  {"tarmac.png", 0, 0x5A5A60, 0, 64},
    {"felt_cushion.png", 0, 0x0E5A28, 0, 64},
};

// The level's lightmap picture: daylight, near white with a faint warmth, with soft round
// shadows no darker than 0.8, so that a lightmap-lit level keeps the colours of its textures.
sPicture LightmapPicture(uint32_t uSize)
{
    sPicture s{uSize, std::vector<uint8_t>(uSize * uSize * 4)};
    for (uint32_t y = 0; y < uSize; ++y)
        for (uint32_t x = 0; x < uSize; ++x)
        {
            const float u = (x + 0.5f) / uSize, v = (y + 0.5f) / uSize;
            float f = 0.9f + 0.1f * std::sin(u * 3 * k_PI) * std::sin(v * 2 * k_PI);
            f = std::clamp(f, 0.8f, 1.0f);
            const uint32_t g = uint32_t(f * 255.0f);
            s.Set(x, y, (g << 16) | (g << 8) | (g * 24 / 25));
        }
    return s;
}

// ---- Models -------------------------------------------------------------------------------------

constexpr uint32_t k_WHITE = 0xFFFFFFFFu;
// Flat roads lie this much above the level's floor, which would otherwise show through them.
constexpr float k_ROAD_LIFT = 0.04f;

// A straight road from z0 to z1, fHalf wide each side of x = 0, with kerbs and low walls.
void WideRoad(sdModel& m, float z0, float z1, float fHalf)
{
    sdPart& rRoad = m.AddPart(m.AddMaterial("Road", "road.png", k_WHITE));
    const float up[3] = {0, 1, 0}, h = k_ROAD_LIFT;
    for (float z = z0; z < z1; z += 2 * fHalf)
    {
        const float e = std::min(z + 2 * fHalf, z1);
        const float a[3] = {-fHalf, h, z}, b[3] = {-fHalf, h, e}, c[3] = {fHalf, h, e}, d[3] = {fHalf, h, z};
        sdModel::Quad(rRoad, a, b, c, d, up, 2 * fHalf);
    }
    sdPart& rCurbs = m.AddPart(m.AddMaterial("Curb", "curb.png", k_WHITE));
    sdModel::Box(rCurbs, -fHalf - 1.0f, 0, z0, -fHalf, 0.2f, z1);
    sdModel::Box(rCurbs, fHalf, 0, z0, fHalf + 1.0f, 0.2f, z1);
    sdPart& rWalls = m.AddPart(m.AddMaterial("Wall", "stone.png", k_WHITE));
    sdModel::Box(rWalls, -fHalf - 2.5f, 0, z0, -fHalf - 1.5f, 1.2f, z1);
    sdModel::Box(rWalls, fHalf + 1.5f, 0, z0, fHalf + 2.5f, 1.2f, z1);
}

// A ring road round the origin between the radii, kerbs on both rims.
void RingRoad(sdModel& m, float fInner, float fOuter)
{
    const uint32_t uRoad = m.AddMaterial("Road", "road.png", k_WHITE);
    const uint32_t uCurb = m.AddMaterial("Curb", "curb.png", k_WHITE);
    // Below the track parts laid over it, so that the two never fight for the same depth.
    const float up[3] = {0, 1, 0}, h = k_ROAD_LIFT * 0.5f;
    const uint32_t uSteps = 64;
    auto At = [](float r, float t, float y, float* p) { p[0] = r * std::cos(t), p[1] = y, p[2] = r * std::sin(t); };
    m.AddPart(uRoad);
    m.AddPart(uCurb);
    for (uint32_t i = 0; i < uSteps; ++i)
    {
        const float t0 = 2 * k_PI * i / uSteps, t1 = 2 * k_PI * (i + 1) / uSteps;
        float a[3], b[3], c[3], d[3];
        At(fOuter, t0, h, a), At(fOuter, t1, h, b), At(fInner, t1, h, c), At(fInner, t0, h, d);
        sdModel::Quad(m.m_aParts[0], a, b, c, d, up, fOuter - fInner);
        for (const float r : {fInner - 0.8f, fOuter})
        {
            At(r, t0, 0.15f, a), At(r, t1, 0.15f, b), At(r + 0.8f, t1, 0.15f, c), At(r + 0.8f, t0, 0.15f, d);
            sdModel::Quad(m.m_aParts[1], a, b, c, d, up, 1.6f);
        }
    }
    // Arrows beside the outer rim between the gates, pointing the way of the lap (clockwise
    // seen from above: the start faces +z at -x).
    for (int k = 0; k < 4; ++k)
    {
        const float t = k_PI / 4 + k * k_PI / 2, r = fOuter + 3.0f;
        sdRoads::Chevrons(m, r * std::cos(t), r * std::sin(t), std::sin(t), -std::cos(t));
    }
}

void Straight(sdModel& m, float fLength)
{
    const uint32_t uRoad = m.AddMaterial("Road", "road.png", k_WHITE);
    const uint32_t uCurb = m.AddMaterial("Curb", "curb.png", k_WHITE);
    sdPart& rRoad = m.AddPart(uRoad);
    const float up[3] = {0, 1, 0};
    for (float z = 0; z < fLength; z += 5.0f)
    {
        const float h = k_ROAD_LIFT;
        const float a[3] = {-4, h, z}, b[3] = {-4, h, z + 5}, c[3] = {4, h, z + 5}, d[3] = {4, h, z};
        sdModel::Quad(rRoad, a, b, c, d, up, 8.0f);
    }
    sdPart& rCurbs = m.AddPart(uCurb);
    sdModel::Box(rCurbs, -4.6f, 0, 0, -4.0f, 0.25f, fLength);
    sdModel::Box(rCurbs, 4.0f, 0, 0, 4.6f, 0.25f, fLength);
    m.AddNode(1, "DUMMY_OUT", 0, 0, fLength);
}

// A quarter turn to the right of radius 12 about (12, 0, 0).
void Curve(sdModel& m)
{
    const uint32_t uRoad = m.AddMaterial("Road", "road.png", k_WHITE);
    sdPart& rRoad = m.AddPart(uRoad);
    const float up[3] = {0, 1, 0};
    const uint32_t uSteps = 12;
    for (uint32_t i = 0; i < uSteps; ++i)
    {
        float p[4][3];
        for (int k = 0; k < 4; ++k)
        {
            const float t = (i + (k == 1 || k == 2 ? 1 : 0)) * (k_PI / 2) / uSteps;
            const float r = k < 2 ? 16.0f : 8.0f;
            p[k][0] = 12.0f - r * std::cos(t), p[k][1] = k_ROAD_LIFT, p[k][2] = r * std::sin(t);
        }
        sdModel::Quad(rRoad, p[0], p[1], p[2], p[3], up, 8.0f);
    }
    // Arrows on the outside of the bend.
    const float t = k_PI / 4, r = 18.0f;
    sdRoads::Chevrons(m, 12.0f - r * std::cos(t), r * std::sin(t), std::sin(t), std::cos(t));
    m.AddNode(1, "DUMMY_OUT", 12, 0, 12);
}

void Ramp(sdModel& m, const char* pTexture)
{
    const uint32_t uWood = m.AddMaterial("Ramp", pTexture, k_WHITE);
    sdPart& rPart = m.AddPart(uWood);
    const float a[3] = {-4, 0, 0}, b[3] = {-4, 3, 12}, c[3] = {4, 3, 12}, d[3] = {4, 0, 0};
    const float n[3] = {0, 0.97f, -0.24f};
    sdModel::Quad(rPart, a, b, c, d, n, 4.0f);
    sdModel::Box(rPart, -4, 0, 12, 4, 3, 13);
    m.AddNode(1, "DUMMY_OUT", 0, 3, 13);
}

// A full loop of radius 8 around the x axis, shifted sideways as it turns so that it can be driven.
void Looping(sdModel& m)
{
    const uint32_t uRoad = m.AddMaterial("Road", "road.png", k_WHITE);
    sdPart& rRoad = m.AddPart(uRoad);
    const uint32_t uSteps = 32;
    for (uint32_t i = 0; i < uSteps; ++i)
    {
        float p[4][3], n[3];
        for (int k = 0; k < 4; ++k)
        {
            const uint32_t j = i + (k == 1 || k == 2 ? 1 : 0);
            const float t = 2 * k_PI * j / uSteps, fShift = 9.0f * j / uSteps;
            p[k][0] = (k < 2 ? -4.0f : 4.0f) + fShift;
            p[k][1] = 8.0f - 8.0f * std::cos(t);
            p[k][2] = 8.0f * std::sin(t);
        }
        const float tm = 2 * k_PI * (i + 0.5f) / uSteps;
        n[0] = 0, n[1] = std::cos(tm), n[2] = -std::sin(tm); // towards the loop's centre
        sdModel::Quad(rRoad, p[0], p[1], p[2], p[3], n, 8.0f);
    }
    m.AddNode(1, "DUMMY_OUT", 9, 0, 0);
}

// Two posts and a banner; fHalfWidth: from the middle to the posts' outer side. The race arches
// span their validation boxes (15 m each side) so that the start lanes pass between the posts.
void Arch(sdModel& m, uint32_t uBanner, float fHalfWidth = 5.5f)
{
    const uint32_t uPost = m.AddMaterial("Post", "metal.png", k_WHITE);
    const uint32_t uTop = m.AddMaterial("Banner", "checker.png", uBanner);
    sdPart& rPosts = m.AddPart(uPost);
    const float w = fHalfWidth;
    sdModel::Box(rPosts, -w, 0, -0.3f, -w + 0.6f, 5, 0.3f);
    sdModel::Box(rPosts, w - 0.6f, 0, -0.3f, w, 5, 0.3f);
    sdPart& rTop = m.AddPart(uTop);
    sdModel::Box(rTop, -w, 5, -0.4f, w, 6.2f, 0.4f);
    // Arches are track parts: a part chained after one starts where the arch stands.
    m.AddNode(1, "DUMMY_OUT", 0, 0, 0);
}
constexpr float k_RACE_ARCH = 15.6f;

void Boxy(sdModel& m, const char* pTexture, float w, float h, float d)
{
    sdPart& rPart = m.AddPart(m.AddMaterial("Surface", pTexture, k_WHITE));
    sdModel::Box(rPart, -w / 2, 0, -d / 2, w / 2, h, d / 2);
}

void Round(sdModel& m, const char* pTexture, float r, uint32_t uRgba)
{
    sdPart& rPart = m.AddPart(m.AddMaterial("Surface", pTexture, uRgba));
    sdModel::Sphere(rPart, r, r, 8, 12);
}

// A bowling pin's outline, from its foot to its crown: height and radius, in metres. It stands
// taller than a car, so that the cars' bodies meet it and a knocked pin is seen falling.
constexpr float k_afPIN_OUTLINE[][2] = {
    {0.0f, 0.2f},  {0.15f, 0.27f}, {0.4f, 0.33f},  {0.65f, 0.34f}, {0.95f, 0.3f},
    {1.2f, 0.22f}, {1.38f, 0.16f}, {1.5f, 0.14f},  {1.62f, 0.15f}, {1.8f, 0.19f},
    {1.98f, 0.2f}, {2.15f, 0.17f}, {2.28f, 0.1f},  {2.35f, 0.0f}};
constexpr float k_PIN_BAND_FROM = 1.38f, k_PIN_BAND_TO = 1.62f; // the red band round the neck
constexpr float k_PIN_CUT = 1.2f; // where a broken pin parts: its body and its neck and head

// The pin turned about the y axis between two heights of its outline, shifted down by fShift;
// white with the red band, closed by a flat face where it is cut.
void PinSlice(sdModel& m, float fFrom, float fTo, float fShift)
{
    constexpr uint32_t k_SIDES = 14;
    sdPart tWhite, tBand;
    auto Corner = [](float r, float y, float a, float fSlope, float v)
    {
        const float c = std::cos(a), s = std::sin(a), n = std::sqrt(1.0f + fSlope * fSlope);
        return sdVertex{{r * c, y, r * s}, {c / n, fSlope / n, s / n}, {a / (2 * k_PI), v}};
    };
    const size_t uPoints = sizeof(k_afPIN_OUTLINE) / sizeof(k_afPIN_OUTLINE[0]);
    for (size_t i = 0; i + 1 < uPoints; ++i)
    {
        const float y0 = k_afPIN_OUTLINE[i][0], r0 = k_afPIN_OUTLINE[i][1];
        const float y1 = k_afPIN_OUTLINE[i + 1][0], r1 = k_afPIN_OUTLINE[i + 1][1];
        if (y0 < fFrom - 0.001f || y1 > fTo + 0.001f)
            continue;
        const float fMid = (y0 + y1) / 2;
        sdPart& rPart = fMid > k_PIN_BAND_FROM && fMid < k_PIN_BAND_TO ? tBand : tWhite;
        const float fSlope = (r0 - r1) / (y1 - y0); // the outward normal leans up as it narrows
        for (uint32_t k = 0; k < k_SIDES; ++k)
        {
            const float a0 = 2 * k_PI * k / k_SIDES, a1 = 2 * k_PI * (k + 1) / k_SIDES;
            const sdVertex p00 = Corner(r0, y0 - fShift, a0, fSlope, y0);
            const sdVertex p10 = Corner(r0, y0 - fShift, a1, fSlope, y0);
            const sdVertex p01 = Corner(r1, y1 - fShift, a0, fSlope, y1);
            const sdVertex p11 = Corner(r1, y1 - fShift, a1, fSlope, y1);
            if (r1 > 0.0f)
                sdModel::Triangle(rPart, p00, p01, p11);
            sdModel::Triangle(rPart, p00, p11, p10);
        }
    }
    // Flat faces where the slice is cut, and under the foot.
    for (const float y : {fFrom, fTo})
    {
        float r = 0.0f;
        for (size_t i = 0; i < uPoints; ++i)
            if (std::fabs(k_afPIN_OUTLINE[i][0] - y) < 0.001f)
                r = k_afPIN_OUTLINE[i][1];
        const float fUp = y == fFrom ? -1.0f : 1.0f;
        for (uint32_t k = 0; r > 0.0f && k < k_SIDES; ++k)
        {
            const float a0 = 2 * k_PI * k / k_SIDES, a1 = 2 * k_PI * (k + 1) / k_SIDES;
            sdModel::Triangle(tWhite, sdVertex{{0, y - fShift, 0}, {0, fUp, 0}, {0.5f, 0.5f}},
                              sdVertex{{r * std::cos(a0), y - fShift, r * std::sin(a0)}, {0, fUp, 0}, {0, 0}},
                              sdVertex{{r * std::cos(a1), y - fShift, r * std::sin(a1)}, {0, fUp, 0}, {1, 0}});
        }
    }
    m.AddPart(m.AddMaterial("Pin", "paint_white.png", k_WHITE)).m_aVertices = tWhite.m_aVertices;
    m.m_aParts.back().m_aIndices = tWhite.m_aIndices;
    if (!tBand.m_aIndices.empty())
    {
        m.AddPart(m.AddMaterial("PinBand", "paint_red.png", k_WHITE)).m_aVertices = tBand.m_aVertices;
        m.m_aParts.back().m_aIndices = tBand.m_aIndices;
    }
}

void Pin(sdModel& m)
{
    PinSlice(m, 0.0f, k_afPIN_OUTLINE[sizeof(k_afPIN_OUTLINE) / sizeof(k_afPIN_OUTLINE[0]) - 1][0], 0.0f);
}

void Table(sdModel& m)
{
    const uint32_t uWood = m.AddMaterial("Wood", "wood.png", k_WHITE);
    m.m_aMaterials[uWood].m_uStyle = lgMaterial::k_STYLE_BUMP; // "Wood.ldm"
    sdPart& rTop = m.AddPart(uWood);
    sdModel::Cylinder(rTop, 1.2f, 1.0f, 1.1f, 16, false);
    sdPart& rLeg = m.AddPart(m.AddMaterial("Metal", "metal.png", k_WHITE));
    sdModel::Cylinder(rLeg, 0.1f, 0.0f, 1.0f, 8, false);
}

// A stand and, on a node of its own at the hub, two crossed blades that turn about the hub's
// z axis (the fan's atomic 1, animated by "Objects/Fan1.lda").
void Fan(sdModel& m)
{
    const uint32_t uMetal = m.AddMaterial("Metal", "metal.png", k_WHITE);
    sdModel::Box(m.AddPart(uMetal), -1.0f, 0.0f, -0.25f, 1.0f, 3.0f, 0.25f);
    const uint32_t uHub = m.AddNode(1, "Blades", 0.0f, 1.8f, 0.4f);
    sdPart& rBlades = m.AddPart(m.AddMaterial("Blades", "paint_grey.png", k_WHITE), uHub);
    sdModel::Box(rBlades, -1.6f, -0.15f, -0.05f, 1.6f, 0.15f, 0.05f);
    sdModel::Box(rBlades, -0.15f, -1.6f, -0.05f, 0.15f, 1.6f, 0.05f);
    m.m_bAnimated = true;
}

// A street lamp 8 m tall: a post, an arm over the road's side and a glowing head.
void LampPost(sdModel& m)
{
    sdPart& rPost = m.AddPart(m.AddMaterial("Post", "metal.png", k_WHITE));
    sdModel::Cylinder(rPost, 0.18f, 0.0f, 8.0f, 8, false);
    sdModel::Box(rPost, -0.1f, 7.8f, -0.1f, 0.1f, 8.0f, 1.6f);
    sdPart& rHead = m.AddPart(m.AddMaterial("Light", "paint_yellow.png", k_WHITE));
    sdModel::Box(rHead, -0.4f, 7.4f, 1.2f, 0.4f, 7.8f, 2.0f);
}

void Barrel(sdModel& m)
{
    sdPart& rPart = m.AddPart(m.AddMaterial("Wood", "wood.png", k_WHITE));
    sdModel::Cylinder(rPart, 0.6f, 0.0f, 1.4f, 12, false);
}

void Water(sdModel& m, float fHalfX = 20.0f, float fHalfZ = 20.0f)
{
    const uint32_t uWater = m.AddMaterial("Water", "water.png", 0xC0FFFFFFu);
    // "Water.ldm" and the scrolling of "Materials/Water.lda".
    m.m_aMaterials[uWater].m_uStyle = lgMaterial::k_STYLE_WATER | lgMaterial::k_STYLE_ANIMATED;
    sdPart& rPart = m.AddPart(uWater);
    const float up[3] = {0, 1, 0};
    // In tiles of at most 40 m, so that the texture coordinates stay small.
    for (float x = -fHalfX; x < fHalfX; x += 40.0f)
        for (float z = -fHalfZ; z < fHalfZ; z += 40.0f)
        {
            const float x1 = std::min(x + 40.0f, fHalfX), z1 = std::min(z + 40.0f, fHalfZ);
            const float a[3] = {x, 0, z}, b[3] = {x, 0, z1}, c[3] = {x1, 0, z1}, d[3] = {x1, 0, z};
            sdModel::Quad(rPart, a, b, c, d, up, 10.0f);
        }
}

void Floor(sdModel& m, const char* pTexture)
{
    sdPart& rPart = m.AddPart(m.AddMaterial("Floor", pTexture, k_WHITE));
    const float up[3] = {0, 1, 0};
    for (int i = -2; i < 2; ++i)
        for (int j = -2; j < 2; ++j)
        {
            const float x = 50.0f * i, z = 50.0f * j;
            const float a[3] = {x, 0, z}, b[3] = {x, 0, z + 50}, c[3] = {x + 50, 0, z + 50},
                        d[3] = {x + 50, 0, z};
            sdModel::Quad(rPart, a, b, c, d, up, 5.0f);
        }
}

// The bonus crate of the levels, which also stands for a bonus without a shape of its own.
void Pickup(sdModel& m)
{
    sdBonuses::Crate(m, 1.0f, 0.5f);
}

using tRecipe = std::function<void(sdModel&)>;

// The load and unload meshes of the twelve car-bonus types ("Bonus/<object>.ldo"), by the
// type's section name in CarBonus.ini.
constexpr const char* k_apBONUS_TYPES[] = {"Rocket", "Oil",    "Boost",  "Refill",   "EMP",    "Trap",
                                           "Obstacle", "Shield", "Freeze", "Timewarp", "Mortar", "Flash"};

struct sModelRecipe
{
    const char* m_pName;    // relative to "GFX/models/", without ".ldo"
    const char* m_pObject;  // node 1's name: the object name the cache finds
    tRecipe m_tBuild;
};

constexpr float k_afCIRCUIT_GRID[4] = {-31.0f, -34.0f, -9.0f, 2.0f};
constexpr float k_afARENA_GRID[4] = {-80.0f, -45.0f, -60.0f, 25.0f};

const std::vector<sModelRecipe>& Recipes()
{
    static const std::vector<sModelRecipe> s_aRecipes = [] {
        std::vector<sModelRecipe> a = {
            // Bonus models (no file name here) go to "Bonus/" + their object name.
            {"geometry/cube", "Cube", [](sdModel& m) { Boxy(m, "metal.png", 1, 1, 1); }},
            {"geometry/rocket", "Rocket", [](sdModel& m) { sdBonuses::Rocket(m, 1.0f); }},
            {"geometry/Track_Straight", "Track_Straight", [](sdModel& m) { Straight(m, 20); }},
            {"geometry/Track_Straight_col", "Track_Straight", [](sdModel& m) { Straight(m, 20); }},
            {"geometry/Track_Curve", "Track_Curve", Curve},
            {"geometry/Track_Ramp", "Track_Ramp", [](sdModel& m) { Ramp(m, "road.png"); }},
            {"geometry/Road_Sprint", "Road_Sprint", [](sdModel& m) { WideRoad(m, -90, 100, 15); }},
            // The circuit's grid and the arena's grid on its straights stand outside the rings.
            {"geometry/Road_Ring", "Road_Ring", [](sdModel& m) { RingRoad(m, 15, 25); sdRoads::RingBarriers(m, 15, 25, k_afCIRCUIT_GRID, false); }},
            {"geometry/Road_Ring_col", "Road_Ring", [](sdModel& m) { sdRoads::RingBarriers(m, 15, 25, k_afCIRCUIT_GRID, true); }},
            {"geometry/Road_Ring70", "Road_Ring70", [](sdModel& m) { RingRoad(m, 62, 78); sdRoads::RingBarriers(m, 62, 78, k_afARENA_GRID, false); }},
            {"geometry/Road_Ring70_col", "Road_Ring70", [](sdModel& m) { sdRoads::RingBarriers(m, 62, 78, k_afARENA_GRID, true); }},
            {"geometry/WoodRamp", "WoodRamp", [](sdModel& m) { Ramp(m, "wood.png"); }},
            {"geometry/Track_Looping", "Track_Looping", Looping},
            {"geometry/Track_Looping_col", "Track_Looping", Looping},
            {"geometry/Race_Checkpoint", "Race_Checkpoint", [](sdModel& m) { Arch(m, 0xFF40C0FFu, k_RACE_ARCH); }},
            {"geometry/Race_Start", "Race_Start", [](sdModel& m) { Arch(m, 0xFF40FF40u, k_RACE_ARCH); }},
            {"geometry/Race_Finish", "Race_Finish", [](sdModel& m) { Arch(m, k_WHITE, k_RACE_ARCH); }},
            {"geometry/Race_StartFinish", "Race_StartFinish", [](sdModel& m) { Arch(m, 0xFF40FFFFu, k_RACE_ARCH); }},
            {"geometry/Bistro_Table", "Bistro_Table", Table},
            {"geometry/Bistro_Counter", "Bistro_Counter", [](sdModel& m) { Boxy(m, "wood.png", 8, 1.2f, 1.5f); }},
            {"geometry/Bistro_Counter_col", "Bistro_Counter", [](sdModel& m) { Boxy(m, "wood.png", 8, 1.2f, 1.5f); }},
            {"geometry/Barrel", "Barrel", Barrel},
            {"geometry/Lamp_Post", "Lamp_Post", LampPost},
            {"geometry/Box", "Box", [](sdModel& m) { Boxy(m, "wood.png", 1, 1, 1); }},
            {"geometry/Crate", "Crate", [](sdModel& m) { Boxy(m, "wood.png", 1.5f, 1.5f, 1.5f); }},
            {"geometry/Fan", "Fan", Fan},
            {"geometry/Goal", "Goal", [](sdModel& m) { Arch(m, k_WHITE, 16.5f); }},
            {"geometry/Hole", "Hole", [](sdModel& m) { sdModel::Cylinder(m.AddPart(m.AddMaterial("Hole", "paint_black.png", k_WHITE)), 0.8f, -0.5f, 0.01f, 16, false); }},
            {"geometry/Indicator", "Indicator", sdBonuses::Indicator},
            {"geometry/JumpTarget", "JumpTarget", [](sdModel& m) { sdModel::Cylinder(m.AddPart(m.AddMaterial("Target", "checker.png", k_WHITE)), 6, 0, 0.05f, 24, false); }},
            {"geometry/Pin", "Pin", Pin},
            {"geometry/Treasure", "Treasure", sdBonuses::Treasure},
            {"geometry/Flag_unlock", "Flag_unlock", sdBonuses::Flag},
            {"geometry/Candy", "Candy", sdBonuses::Candy},
            {"geometry/Ball", "Ball", [](sdModel& m) { Round(m, "checker.png", 1.2f, k_WHITE); }},
            {"geometry/GolfBall", "GolfBall", [](sdModel& m) { Round(m, "paint_white.png", 0.3f, k_WHITE); }},
            {"geometry/SnookerBall", "SnookerBall", [](sdModel& m) { Round(m, "paint_white.png", 0.5f, k_WHITE); }},
            {"geometry/SnookerBall_Red", "SnookerBall", [](sdModel& m) { Round(m, "paint_red.png", 0.5f, k_WHITE); }},
            {"geometry/SnookerBall_Blue", "SnookerBall", [](sdModel& m) { Round(m, "paint_blue.png", 0.5f, k_WHITE); }},
            {"geometry/SnookerBall_Green", "SnookerBall", [](sdModel& m) { Round(m, "paint_green.png", 0.5f, k_WHITE); }},
            {"geometry/SnookerBall_Orange", "SnookerBall", [](sdModel& m) { Round(m, "paint_orange.png", 0.5f, k_WHITE); }},
            {"geometry/ANT_Eau", "ANT_Eau", [](sdModel& m) { Water(m); }},
            {"geometry/ANT_Eau_High", "ANT_Eau", [](sdModel& m) { Water(m); }},
            // The rising water of the escapes fills their well from wall to wall.
            {"geometry/GER_Eau_Puit", "GER_Eau_Puit", [](sdModel& m) { Water(m, 60.0f, 100.0f); }},
            {"geometry/GER_Eau_Puit_High", "GER_Eau_Puit", [](sdModel& m) { Water(m, 60.0f, 100.0f); }},
            {"geometry/Bonus_Pick_Up", "Bonus_Pick_Up", Pickup},
            {"geometry/Bonus_Freeze_Living", "Bonus_Freeze_Living", [](sdModel& m) { Round(m, "ice.png", 0.6f, 0xC0FFFFFFu); }},
            {"geometry/Bonus_Freeze_Item_Dead1", "Bonus_Freeze_Item_Dead1", [](sdModel& m) { Boxy(m, "ice.png", 0.8f, 0.4f, 0.8f); }},
        };
        for (const char* p : {"Bonus", "Load", "Unload"})
            a.push_back({nullptr, p, Pickup});
        a.push_back({nullptr, "Target", sdBonuses::Target});
        a.push_back({nullptr, "Impact", sdBonuses::Impact});
        // Each bonus type's mesh on the car, and smaller as it is used.
        static const std::vector<std::string> s_asNames = []
        {
            std::vector<std::string> a;
            for (const char* p : k_apBONUS_TYPES)
                a.insert(a.end(), {std::string(p) + "Load", std::string(p) + "Unload"});
            return a;
        }();
        for (size_t i = 0; i < std::size(k_apBONUS_TYPES); ++i)
        {
            const std::string sType = k_apBONUS_TYPES[i];
            a.push_back({nullptr, s_asNames[2 * i].c_str(), [sType](sdModel& m) { sdBonuses::Mount(m, sType, 1.0f); }});
            a.push_back({nullptr, s_asNames[2 * i + 1].c_str(), [sType](sdModel& m) { sdBonuses::Mount(m, sType, 0.7f); }});
        }
        a.push_back({nullptr, "Explosion", [](sdModel& m) { Round(m, "fire.png", 2.0f, 0xC0FFFFFFu); }});
        a.push_back({nullptr, "Shield", [](sdModel& m) {
                         Round(m, "glass.png", 1.8f, 0x80FFFFFFu);
                         m.m_aMaterials.back().m_sName = "Bubble"; // "Bubble.ldm"
                         m.m_aMaterials.back().m_uStyle = lgMaterial::k_STYLE_BUBBLE;
                     }});
        a.push_back({nullptr, "Ice", [](sdModel& m) { Boxy(m, "ice.png", 2.2f, 1.6f, 3.6f); }});
        // Preloads the slick's picture (the Oil bonus's DummyMeshForTexturePreload).
        a.push_back({nullptr, "Oil", [](sdModel& m) { Boxy(m, "Bonus/OilSlick.png", 4, 0.02f, 4); }});
        a.push_back({nullptr, "Rocket", [](sdModel& m) { sdBonuses::Rocket(m, 1.0f); }});
        return a;
    }();
    return s_aRecipes;
}

struct sCarRecipe
{
    const char* m_pName;
};

// Every car wears its team's colour (the car files' "Color" entries) over a white paint.
constexpr sCarRecipe k_aCARS[] = {
    {"Bug"},   {"WunderCar"}, {"ThunderFox"}, {"Speeder"}, {"SilverClub"}, {"Peps"},   {"Pallas"},
    {"Nimble"}, {"Mirage"},   {"Koenigsegg"}, {"Hunter"},  {"Froger"},     {"Chevelle"},
};

bool IsCarModel(const std::string& sName)
{
    for (const sCarRecipe& c : k_aCARS)
        if (sName == std::string("Cars/") + c.m_pName)
            return true;
    return false;
}

// Every model name with the function that builds it.
std::map<std::string, std::pair<std::string, tRecipe>> Catalogue()
{
    std::map<std::string, std::pair<std::string, tRecipe>> t;
    for (const sModelRecipe& r : Recipes())
        if (r.m_pName != nullptr)
            t[r.m_pName] = {r.m_pObject, r.m_tBuild};
        else
            t[std::string("Bonus/") + r.m_pObject] = {r.m_pObject, r.m_tBuild};
    for (const sCarRecipe& c : k_aCARS)
        t[std::string("Cars/") + c.m_pName] = {"Body", [c](sdModel& m) { sdCars::Body(m, c.m_pName); }};
    // The roads of the race layouts that lay no road of their own.
    // Their collision holds the barriers beside the road.
    for (const sdRoads::sRouted& r : sdRoads::RoutedLayouts())
    {
        const char* p = r.m_pLayout;
        const sdRoads::E_ROADLOOK e = r.m_eLook;
        const std::string sObject = std::string("Road_") + p;
        t["geometry/" + sObject] = {sObject, [p, e](sdModel& m) { sdRoads::Routed(m, p, e); }};
        t["geometry/" + sObject + "_col"] = {sObject, [p, e](sdModel& m) { sdRoads::RoutedBarriers(m, p, e); }};
    }
    t["geometry/Pool_Table"] = {"Pool_Table", [](sdModel& m) { sdRoads::PoolTable(m, 40.0f, 70.0f, false); }};
    t["geometry/Pool_Table_col"] = {"Pool_Table", [](sdModel& m) { sdRoads::PoolTable(m, 40.0f, 70.0f, true); }};
    t["geometry/Football_Pitch"] = {"Football_Pitch", [](sdModel& m) { sdRoads::FootballPitch(m, 34.0f, 50.0f, false); }};
    t["geometry/Football_Pitch_col"] = {"Football_Pitch", [](sdModel& m) { sdRoads::FootballPitch(m, 34.0f, 50.0f, true); }};
    t["geometry/Bowling_Lane"] = {"Bowling_Lane", [](sdModel& m) { sdRoads::BowlingLane(m, 16.0f, -50.0f, 100.0f, -3.0f, 94.0f); }};
    // The party levels' grounds, and what of them stops the cars.
    for (const std::string& sArena : sdArenas::Names())
    {
        const std::string sObject = "Arena_" + sArena;
        t["geometry/" + sObject] = {sObject, [sArena](sdModel& m) { sdArenas::Build(m, sArena, false); }};
        t["geometry/" + sObject + "_col"] = {sObject, [sArena](sdModel& m) { sdArenas::Build(m, sArena, true); }};
    }
    t["Cars/Sparkle"] = {"Sparkle", [](sdModel& m) { Round(m, "fire.png", 0.1f, k_WHITE); }};
    t["Cars/GhostTail"] = {"GhostTail", [](sdModel& m) { Round(m, "water.png", 0.15f, k_WHITE); }};
    for (const char* p : {"FrBistrot", "WorldTest", "FrArena", "UkMiniGolf", "GerBal", "UkStairs",
                          "UsRoofs", "GerRamparts", "US_ToyStore", "FR_Musee", "Antartique", "Labo"})
    {
        t[std::string("Universes/") + p] = {p, [p](sdModel& m) { sdWorlds::Universe(m, p); }};
        t[std::string("Universes/") + p + "_col"] = {p, [](sdModel& m) { Floor(m, "floor.png"); }};
    }
    return t;
}

// ---- Conversion through the game's writer -------------------------------------------------------

// The run-time services the writer needs (memory manager and a cache for the materials), made
// for one file when the builder has none.
struct sServices
{
    lcGlobals* m_pGlobals = g_pGlobals == nullptr ? new lcGlobals() : nullptr;
    lgResourceCache* m_pCache = LC_NEW(lgResourceCache)(nullptr);
    ~sServices()
    {
        LC_DELETE(m_pCache);
        delete m_pGlobals;
    }
};

// Second texture coordinates: the part's x and z over the model's extent (the lightmap layout).
void LightmapLayout(const sdModel& rModel, float* pMin, float* pSize)
{
    pMin[0] = pMin[1] = 1e30f;
    float aMax[2] = {-1e30f, -1e30f};
    for (const sdPart& rPart : rModel.m_aParts)
        for (const sdVertex& v : rPart.m_aVertices)
            for (int k = 0; k < 2; ++k)
            {
                pMin[k] = std::min(pMin[k], v.m_aPosition[2 * k]);
                aMax[k] = std::max(aMax[k], v.m_aPosition[2 * k]);
            }
    for (int k = 0; k < 2; ++k)
        pSize[k] = std::max(aMax[k] - pMin[k], 0.001f);
}

lgObjectAtomic* MakeAtomic(const sdPart& rPart, const float* pMin, const float* pSize)
{
    // The bounding sphere over every corner as built, as before corners were shared.
    float aCentre[3] = {0, 0, 0};
    for (const sdVertex& v : rPart.m_aVertices)
        for (int k = 0; k < 3; ++k)
            aCentre[k] += v.m_aPosition[k] / rPart.m_aVertices.size();
    float fRadius = 0;
    for (const sdVertex& v : rPart.m_aVertices)
    {
        float d = 0;
        for (int k = 0; k < 3; ++k)
            d += (v.m_aPosition[k] - aCentre[k]) * (v.m_aPosition[k] - aCentre[k]);
        fRadius = std::max(fRadius, std::sqrt(d));
    }
    std::vector<sdVertex> aCorners;
    std::vector<uint16_t> aIndices;
    sdModel::ShareCorners(rPart, aCorners, aIndices);
    ldxObjectAtomic* pAtomic = LC_NEW(ldxObjectAtomic)();
    lgVerticeComponents sComponents;
    for (uint8_t u : {E_VERTEX, E_NORMAL, E_TEXTCOORD0uv, E_TEXTCOORD1uv})
        sComponents.m_Formats.Add(u);
    pAtomic->SetComponents(sComponents);
    pAtomic->AllocateVertices(static_cast<uint32_t>(aCorners.size()));
    for (const sdVertex& v : aCorners)
    {
        const P3d vPosition(v.m_aPosition[0], v.m_aPosition[1], v.m_aPosition[2]);
        const P3d vNormal(v.m_aNormal[0], v.m_aNormal[1], v.m_aNormal[2]);
        pAtomic->AddVertex(vPosition, &vNormal, v.m_aUv);
    }
    // The second set, written past the first three components.
    uint8_t* pBytes = pAtomic->GetVertices();
    for (size_t i = 0; i < aCorners.size(); ++i)
    {
        const float* p = aCorners[i].m_aPosition;
        const float aLightmap[2] = {(p[0] - pMin[0]) / pSize[0], (p[2] - pMin[1]) / pSize[1]};
        std::memcpy(pBytes + i * 40 + 32, aLightmap, 8);
    }
    pAtomic->m_vSphereCentre = P3d(aCentre[0], aCentre[1], aCentre[2]);
    pAtomic->m_fSphereRadius = fRadius;
    pAtomic->m_uNode = rPart.m_uNode;
    lgMaterialSubset* pSubset = LC_NEW(lgMaterialSubset)();
    pSubset->SetMaterialId(rPart.m_uMaterial);
    for (size_t i = 0; i + 2 < aIndices.size(); i += 3)
        pSubset->m_aTriangles.Add({{aIndices[i], aIndices[i + 1], aIndices[i + 2]}});
    pAtomic->AddSubset(pSubset);
    return pAtomic;
}

ldxObjectMain* MakeDefinition(const sdModel& rModel)
{
    ldxObjectMain* p = LC_NEW(ldxObjectMain)();
    for (const sdMaterialSpec& r : rModel.m_aMaterials)
    {
        lgMaterial* pMaterial = LC_NEW(lgMaterial)();
        pMaterial->m_sName.AssignText(r.m_sName.c_str());
        // Ambient colour only: the diffuse word would replace it when read.
        pMaterial->m_Style = 0;
        pMaterial->SetAmbientColor(r.m_uAmbient);
        if ((r.m_uAmbient >> 24) < 255)
            pMaterial->m_Style |= lgMaterial::k_STYLE_ALPHA;
        if (!r.m_sTexture.empty())
            pMaterial->SetTextureName(lcStringAlloc(r.m_sTexture.c_str()));
        pMaterial->m_Style |= r.m_uStyle;
        p->AddMaterial(pMaterial);
    }
    // Nodes in pre-order: node 1 first, then the others, all under node 1.
    p->AddNode(0, lgMatrix(), lcStringAlloc(rModel.m_aNodes[1].m_sName.c_str()));
    for (size_t i = 2; i < rModel.m_aNodes.size(); ++i)
    {
        const sdNode& r = rModel.m_aNodes[i];
        lgMatrix m;
        m.SetPosition(P3d(r.m_aPosition[0], r.m_aPosition[1], r.m_aPosition[2]));
        p->AddNode(1, m, lcStringAlloc(r.m_sName.c_str()));
    }
    float aMin[2], aSize[2];
    LightmapLayout(rModel, aMin, aSize);
    P3d vLow(1e30f, 1e30f, 1e30f), vHigh(-1e30f, -1e30f, -1e30f);
    for (const sdPart& rPart : rModel.m_aParts)
    {
        p->AddAtomic(MakeAtomic(rPart, aMin, aSize));
        for (const sdVertex& v : rPart.m_aVertices)
        {
            vLow = P3d(std::min(vLow.x, v.m_aPosition[0]), std::min(vLow.y, v.m_aPosition[1]), std::min(vLow.z, v.m_aPosition[2]));
            vHigh = P3d(std::max(vHigh.x, v.m_aPosition[0]), std::max(vHigh.y, v.m_aPosition[1]), std::max(vHigh.z, v.m_aPosition[2]));
        }
    }
    p->SetHasAnimation(rModel.m_bAnimated);
    p->m_vSphereCentre = (vLow + vHigh) * 0.5f;
    p->m_fSphereRadius = std::sqrt((vHigh.x - vLow.x) * (vHigh.x - vLow.x) + (vHigh.y - vLow.y) * (vHigh.y - vLow.y) + (vHigh.z - vLow.z) * (vHigh.z - vLow.z)) * 0.5f;
    return p;
}

bool BuildModel(const std::string& sName, sdModel*& rpModel, std::string& rError)
{
    const auto t = Catalogue();
    const auto it = t.find(sName);
    if (it == t.end())
    {
        rError = "no model \"" + sName + "\"";
        return false;
    }
    rpModel = new sdModel(it->second.first);
    it->second.second(*rpModel);
    return true;
}

std::vector<uint8_t> StreamBytes(lcStreamMem& rStream)
{
    std::vector<uint8_t> a(rStream.GetBuffer(), rStream.GetBuffer() + rStream.Size());
    rStream.Close();
    return a;
}

// Breakable models: the file holds the intact object, with one placement dummy per piece
// ("Dummy1" ...), then the pieces, named after the object followed by their number.
struct sBreakableModel
{
    const char* m_pName;
    uint32_t m_uPieces;
    float m_fSize; // the intact object's side; each piece is a quarter of it
};
constexpr sBreakableModel k_aBREAKABLES[] = {{"geometry/Crate", 4, 1.5f}, {"geometry/Pin", 2, 2.35f}};

const sBreakableModel* FindBreakable(const std::string& sName)
{
    for (const sBreakableModel& r : k_aBREAKABLES)
        if (sName == r.m_pName)
            return &r;
    return nullptr;
}

// The pieces of a breakable model, two by two side by side and stacked; a pin parts into its
// body and its neck with the head.
void AddPieces(const sBreakableModel& rBreakable, sdModel& rIntact,
               std::vector<lgObjectMain*>& rDefinitions)
{
    const float h = rBreakable.m_fSize / 4;
    const std::string sStem = rIntact.m_aNodes[1].m_sName;
    if (sStem == "Pin")
    {
        const float fTop = k_afPIN_OUTLINE[sizeof(k_afPIN_OUTLINE) / sizeof(k_afPIN_OUTLINE[0]) - 1][0];
        const float afCuts[] = {0.0f, k_PIN_CUT, fTop};
        for (uint32_t k = 1; k <= rBreakable.m_uPieces && k < 3; ++k)
        {
            rIntact.AddNode(1, "Dummy" + std::to_string(k), 0, afCuts[k - 1], 0);
            sdModel tPiece(sStem + std::to_string(k));
            PinSlice(tPiece, afCuts[k - 1], afCuts[k], afCuts[k - 1]);
            rDefinitions.push_back(MakeDefinition(tPiece));
        }
        return;
    }
    for (uint32_t k = 1; k <= rBreakable.m_uPieces; ++k)
    {
        const uint32_t i = k - 1;
        rIntact.AddNode(1, "Dummy" + std::to_string(k), ((i & 1) ? h : -h), h * (1 + 2 * (i / 4)),
                        ((i & 2) ? h : -h));
        sdModel tPiece(sStem + std::to_string(k));
        Boxy(tPiece, "wood.png", 2 * h, 2 * h, 2 * h);
        rDefinitions.push_back(MakeDefinition(tPiece));
    }
}

bool WriteModel(const std::string& sName, std::vector<uint8_t>& rBytes, std::string& rError)
{
    sdModel* pModel = nullptr;
    if (!BuildModel(sName, pModel, rError))
        return false;
    sServices tServices;
    std::vector<lgObjectMain*> aDefinitions;
    std::vector<lgObjectMain*> aPieces;
    if (const sBreakableModel* pBreakable = FindBreakable(sName))
        AddPieces(*pBreakable, *pModel, aPieces);
    aDefinitions.push_back(MakeDefinition(*pModel));
    aDefinitions.insert(aDefinitions.end(), aPieces.begin(), aPieces.end());
    delete pModel;
    if (IsCarModel(sName))
        for (const char* pWheel : {"FrontWheel", "RearWheel"})
        {
            sdModel tWheel(pWheel);
            sdCars::Wheel(tWheel);
            aDefinitions.push_back(MakeDefinition(tWheel));
        }
    lcStreamMem tStream;
    tStream.Open(0, 0, true);
    tStream.m_eMode = lcStream::E_IO_MODE_WRITE;
    const bool bOk = lgObjectMain::WriteFile(tStream, aDefinitions.data(),
                                             static_cast<uint16_t>(aDefinitions.size()));
    rBytes = StreamBytes(tStream);
    for (lgObjectMain* p : aDefinitions)
        LC_DELETE(p);
    if (!bOk)
        rError = "cannot write " + sName;
    return bOk;
}

// A key's text in an INI file's text (first occurrence, quotes removed); empty when absent.
std::string IniValue(const std::string& sText, const std::string& sKey)
{
    std::istringstream tIn(sText);
    std::string sLine;
    while (std::getline(tIn, sLine))
        if (sLine.rfind(sKey + "=", 0) == 0)
        {
            std::string s = sLine.substr(sKey.size() + 1);
            s.erase(std::remove(s.begin(), s.end(), '"'), s.end());
            s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
            return s;
        }
    return "";
}

// Whether the level loader makes the graph object of a descriptor of this type in a level of this
// race style. Goals are the car-ball mode's; golf and snooker balls come from the rules once the
// level has loaded, after the lightmap.
bool MakesObjectAtLoad(const std::string& sType, const std::string& sStyle)
{
    if (sType == "goal")
        return sStyle == "carball";
    if (sType == "ball")
        return sStyle != "golf" && sStyle != "snooker";
    return true;
}

// The lit models of a level in the order the scene holds them when the lightmap is applied:
// the universe's mesh first (the world makes it before the level's objects), then the ".ldo"
// models the object file names, directly or through a descriptor's Filename, in file order.
// Hidden objects (a descriptor's Hidden=1) have no graph object, and unlit models no lightmap.
// A descriptor names its mesh with Filename, or Filename0 where the type takes several.
std::vector<std::string> LevelModels(const std::string& sLevel, const sdObjects::tReadText& rRead)
{
    std::vector<std::string> aModels;
    auto AddModel = [&aModels](const std::string& n)
    {
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".ldo") == 0 &&
            !ldxLightmapScene::IsUnlit(lcStringAlloc(n.c_str())))
            aModels.push_back(n.substr(0, n.size() - 4));
    };
    const std::string sDefinition = rRead("Bin/Levels/" + sLevel + ".dam");
    const std::string sStyle = IniValue(sDefinition, "RaceStyle");
    const std::string sWorld = IniValue(sDefinition, "World");
    const int32_t iWorld = sWorld.empty() ? 0 : std::atoi(sWorld.c_str());
    if (iWorld >= 0 && iWorld < static_cast<int32_t>(k_UNIVERSE_COUNT))
        AddModel(IniValue(rRead(std::string("Bin/Universes/") + k_apUNIVERSE_FILES[iWorld]), "Mesh"));
    std::istringstream tIn(rRead("Bin/Levels/" + sLevel + ".ini"));
    std::string sLine;
    while (std::getline(tIn, sLine))
    {
        if (sLine.rfind("Filename=", 0) != 0)
            continue;
        std::string s = sLine.substr(9);
        s.erase(std::remove(s.begin(), s.end(), '"'), s.end());
        s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
        if (s.size() > 4 && s.compare(s.size() - 4, 4, ".ini") == 0)
        {
            const std::string sDescriptor = rRead("Bin/Descriptors/" + s);
            if (IniValue(sDescriptor, "Hidden") == "1" ||
                !MakesObjectAtLoad(IniValue(sDescriptor, "ObjectType"), sStyle))
                continue;
            s = IniValue(sDescriptor, "Filename");
            if (s.empty())
                s = IniValue(sDescriptor, "Filename0"); // goals, holes, candies, targets
            AddModel(s);
            // A particle part is one more lit object, made right after the descriptor's mesh.
            s = IniValue(sDescriptor, "ParticleFileName");
        }
        AddModel(s);
    }
    return aModels;
}

} // namespace

bool sdObjects::WriteLightmap(const std::string& sLevel, const tReadText& rRead,
                              std::vector<uint8_t>& rBytes, std::string& rError)
{
    sServices tServices;
    ldxLightmapScene* pScene = LC_NEW(ldxLightmapScene)(nullptr);
    pScene->SetPrecision(16);
    bool bOk = true;
    for (const std::string& sModel : LevelModels(sLevel, rRead))
    {
        if (sModel.rfind("particles/", 0) == 0)
        {
            // A particle object has no mesh batch: an entry without atomics.
            ldxLightmapObject* pParticles = LC_NEW(ldxLightmapObject)();
            pParticles->SetName(lcStringAlloc(sModel.c_str()));
            pScene->AddObject(pParticles);
            continue;
        }
        sdModel* pModel = nullptr;
        if (!BuildModel(sModel, pModel, rError))
        {
            bOk = false;
            break;
        }
        lgObjectMain* pDefinition = MakeDefinition(*pModel);
        delete pModel;
        ldxLightmapObject* pObject = LC_NEW(ldxLightmapObject)();
        pObject->SetName(pDefinition->GetFileName());
        const lcArray<lgObjectAtomic*>& rAtomics = pDefinition->GetAtomicList();
        // One atomic per batch, last batch first, from the model's second texture coordinates.
        for (uint32_t i = rAtomics.GetSize(); i-- > 0;)
        {
            ldxLightmapAtomic* pAtomic = LC_NEW(ldxLightmapAtomic)();
            const lgObjectAtomic* pSource = rAtomics[i];
            for (uint32_t v = 0; v < pSource->GetHeader().m_NbVertices; ++v)
            {
                float aUv[2];
                std::memcpy(aUv, pSource->GetVertices() + v * 40 + 32, 8);
                pAtomic->m_aUVs.Add({aUv[0], aUv[1]});
            }
            pObject->AddAtomic(pAtomic);
        }
        pObject->SetName(lcStringAlloc(sModel.c_str()));
        pScene->AddObject(pObject);
        LC_DELETE(pDefinition);
    }
    lcStreamMem tStream;
    tStream.Open(0, 0, true);
    tStream.m_eMode = lcStream::E_IO_MODE_WRITE;
    bOk = bOk && pScene->Transfer(tStream);
    rBytes = StreamBytes(tStream);
    LC_DELETE(pScene);
    return bOk;
}

bool sdObjects::Handles(const std::string& sKind)
{
    return sKind == "model" || sKind == "texture" || sKind == "lightmaptexture" || sKind == "sky" ||
           sKind == "flare";
}

bool sdObjects::Generate(const std::string& sKind, std::istream& rArguments,
                         std::vector<uint8_t>& rBytes, std::string& rError)
{
    std::string sName;
    rArguments >> sName;
    if (sKind == "model")
        return WriteModel(sName, rBytes, rError);
    if (sKind == "sky")
    {
        std::string sFace;
        rArguments >> sFace;
        constexpr uint32_t k_SKY_SIZE = 128;
        rBytes = sdGenerators::EncodePng(k_SKY_SIZE, k_SKY_SIZE, sdWorlds::SkyFace(sName, sFace, k_SKY_SIZE));
        return true;
    }
    if (sKind == "flare")
    {
        // A round glow of the colour: opaque at the centre, fading to transparent at the rim.
        const uint32_t uSize = static_cast<uint32_t>(std::atoi(sName.c_str()));
        uint32_t uRed = 0, uGreen = 0, uBlue = 0;
        if (uSize < 4 || uSize > 1024 || !(rArguments >> uRed >> uGreen >> uBlue))
        {
            rError = "bad flare \"" + sName + "\"";
            return false;
        }
        sPicture s{uSize, std::vector<uint8_t>(uSize * uSize * 4)};
        for (uint32_t y = 0; y < uSize; ++y)
            for (uint32_t x = 0; x < uSize; ++x)
            {
                const float u = 2.0f * (x + 0.5f) / uSize - 1.0f, v = 2.0f * (y + 0.5f) / uSize - 1.0f;
                const float f = std::clamp(1.0f - std::sqrt(u * u + v * v), 0.0f, 1.0f);
                s.Set(x, y, (std::min(uRed, 255u) << 16) | (std::min(uGreen, 255u) << 8) | std::min(uBlue, 255u));
                s.m_aRgba[4 * (y * uSize + x) + 3] = static_cast<uint8_t>(255.0f * f * f);
            }
        rBytes = sdGenerators::EncodePng(uSize, uSize, s.m_aRgba);
        return true;
    }
    if (sKind == "lightmaptexture")
    {
        const sPicture s = LightmapPicture(256);
        rBytes = sdGenerators::EncodePng(s.m_uSize, s.m_uSize, s.m_aRgba);
        return true;
    }
    for (const sTextureRecipe& r : k_aTEXTURES)
        if (sName == r.m_pName)
        {
            const sPicture s = Pattern(r.m_uKind, r.m_uRgb, r.m_uOther, r.m_uSize);
            rBytes = sdGenerators::EncodePng(s.m_uSize, s.m_uSize, s.m_aRgba);
            return true;
        }
    uint32_t uSize = 0;
    std::vector<uint8_t> aRgba;
    if (sdWorlds::Texture(sName, uSize, aRgba) || sdBonuses::Texture(sName, uSize, aRgba))
    {
        rBytes = sdGenerators::EncodePng(uSize, uSize, aRgba);
        return true;
    }
    rError = "no texture \"" + sName + "\"";
    return false;
}

bool sdObjects::ModelTextures(const std::string& sName, std::vector<std::string>& rTextures)
{
    const auto t = Catalogue();
    const auto it = t.find(sName);
    if (it == t.end())
        return false;
    sdModel tModel(it->second.first);
    it->second.second(tModel);
    for (const sdMaterialSpec& r : tModel.m_aMaterials)
        if (!r.m_sTexture.empty())
            rTextures.push_back(r.m_sTexture);
    if (IsCarModel(sName))
    {
        rTextures.push_back("palette.png"); // the wheels in the same file
    }
    if (FindBreakable(sName) != nullptr)
        rTextures.push_back("wood.png"); // the pieces
    return true;
}

std::vector<std::string> sdObjects::ModelNames()
{
    std::vector<std::string> a;
    for (const auto& r : Catalogue())
        a.push_back(r.first);
    return a;
}
