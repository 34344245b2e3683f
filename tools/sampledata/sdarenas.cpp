#include "sdarenas.h"

#include "sdmodel.h"
#include "sdworlds.h"

#include <cmath>
#include <functional>
#include <map>
#include <utility>

namespace
{
constexpr float k_PI = 3.14159265f;
constexpr uint32_t k_WHITE = 0xFFFFFFFFu;
// Flat marks lie over the floor, and marks on marks over them, so that they never share a depth.
constexpr float k_FLAT = 0.04f;
constexpr float k_MARK = 0.1f;

// The parts of an arena by texture; plain colours share the palette's part (one draw for all of
// them), each taking its swatch. With m_bCollision every solid thing goes to one part and the
// flat marks to a scratch part that is thrown away.
struct sArena
{
    sdModel& m;
    bool m_bCollision;
    std::map<std::string, uint32_t> m_aParts;
    sdPart m_tScratch;
    // The palette part's vertices from m_uSwatchFrom on take the swatch at m_aSwatch.
    size_t m_uSwatchFrom = 0;
    float m_aSwatch[2] = {-1, -1};

    // Gives the vertices added to the palette's part since the last call their swatch.
    void CloseSwatch()
    {
        const auto it = m_aParts.find("palette.png");
        if (m_aSwatch[0] < 0 || it == m_aParts.end())
            return;
        std::vector<sdVertex>& rVertices = m.m_aParts[it->second].m_aVertices;
        for (size_t i = m_uSwatchFrom; i < rVertices.size(); ++i)
            rVertices[i].m_aUv[0] = m_aSwatch[0], rVertices[i].m_aUv[1] = m_aSwatch[1];
        m_aSwatch[0] = -1;
    }
    sdPart& Part(const std::string& sTexture)
    {
        CloseSwatch();
        float u = 0, v = 0;
        const bool bSwatch = !m_bCollision && sdWorlds::PaletteUv(sTexture, u, v);
        const std::string sKey = m_bCollision ? std::string("metal.png") : bSwatch ? std::string("palette.png") : sTexture;
        auto it = m_aParts.find(sKey);
        if (it == m_aParts.end())
        {
            const uint32_t uMaterial = m.AddMaterial("Arena_" + std::to_string(m_aParts.size()), sKey, k_WHITE);
            m.AddPart(uMaterial);
            it = m_aParts.emplace(sKey, uint32_t(m.m_aParts.size() - 1)).first;
        }
        sdPart& rPart = m.m_aParts[it->second];
        if (bSwatch)
        {
            m_uSwatchFrom = rPart.m_aVertices.size();
            m_aSwatch[0] = u, m_aSwatch[1] = v;
        }
        return rPart;
    }
    // Something a car runs into.
    sdPart& Solid(const std::string& sTexture) { return Part(sTexture); }
    // A mark on the floor or a thing out of the cars' way: drawn only.
    sdPart& Drawn(const std::string& sTexture)
    {
        if (!m_bCollision)
            return Part(sTexture);
        m_tScratch = sdPart();
        return m_tScratch;
    }
};

void Move(sdPart& rPart, size_t uFrom, float x, float y, float z)
{
    for (size_t i = uFrom; i < rPart.m_aVertices.size(); ++i)
    {
        rPart.m_aVertices[i].m_aPosition[0] += x;
        rPart.m_aVertices[i].m_aPosition[1] += y;
        rPart.m_aVertices[i].m_aPosition[2] += z;
    }
}

// A box centred on (x, z) from y0 to y1, its texture repeated every fRepeat metres.
void Block(sdPart& rPart, float x, float z, float w, float d, float y0, float y1, float fRepeat = 1.0f)
{
    sdModel::Box(rPart, x - w / 2, y0, z - d / 2, x + w / 2, y1, z + d / 2, fRepeat);
}

void Column(sdPart& rPart, float x, float z, float fRadius, float y0, float y1, uint32_t uSides = 12)
{
    const size_t u = rPart.m_aVertices.size();
    sdModel::Cylinder(rPart, fRadius, y0, y1, uSides, false);
    Move(rPart, u, x, 0, z);
}

// A cone standing on y0 with its tip at y1.
void Cone(sdPart& rPart, float x, float z, float fRadius, float y0, float y1, uint32_t uSides = 12)
{
    for (uint32_t i = 0; i < uSides; ++i)
    {
        const float a0 = 2 * k_PI * i / uSides, a1 = 2 * k_PI * (i + 1) / uSides, am = (a0 + a1) / 2;
        const float fSlope = fRadius / (y1 - y0);
        const sdVertex t{{x, y1, z}, {std::cos(am), fSlope, std::sin(am)}, {0.5f, 0}};
        const sdVertex p{{x + fRadius * std::cos(a0), y0, z + fRadius * std::sin(a0)}, {std::cos(a0), fSlope, std::sin(a0)}, {0, 1}};
        const sdVertex q{{x + fRadius * std::cos(a1), y0, z + fRadius * std::sin(a1)}, {std::cos(a1), fSlope, std::sin(a1)}, {1, 1}};
        sdModel::Triangle(rPart, t, p, q);
    }
}

void Ball(sdPart& rPart, float x, float y, float z, float fRadius)
{
    const size_t u = rPart.m_aVertices.size();
    sdModel::Sphere(rPart, fRadius, 0, 8, 12);
    Move(rPart, u, x, y, z);
}

// A flat rectangle at height y, centred on (x, z).
void Flat(sdPart& rPart, float x, float z, float w, float d, float y, float fRepeat)
{
    const float up[3] = {0, 1, 0};
    const float a[3] = {x - w / 2, y, z - d / 2}, b[3] = {x - w / 2, y, z + d / 2},
                c[3] = {x + w / 2, y, z + d / 2}, e[3] = {x + w / 2, y, z - d / 2};
    sdModel::Quad(rPart, a, b, c, e, up, fRepeat);
}

// A flat ring (or a disc with r0 = 0) at height y round (x, z).
void Ring(sdPart& rPart, float x, float z, float r0, float r1, float y, uint32_t uSides = 32)
{
    const float up[3] = {0, 1, 0};
    for (uint32_t i = 0; i < uSides; ++i)
    {
        const float a0 = 2 * k_PI * i / uSides, a1 = 2 * k_PI * (i + 1) / uSides;
        const float a[3] = {x + r1 * std::cos(a0), y, z + r1 * std::sin(a0)};
        const float b[3] = {x + r1 * std::cos(a1), y, z + r1 * std::sin(a1)};
        const float c[3] = {x + r0 * std::cos(a1), y, z + r0 * std::sin(a1)};
        const float d[3] = {x + r0 * std::cos(a0), y, z + r0 * std::sin(a0)};
        sdModel::Quad(rPart, a, b, c, d, up, std::max(r1 - r0, 1.0f));
    }
}

// A band of width w along the inside of the square of half side h, at height y.
void Border(sdPart& rPart, float h, float w, float y)
{
    Flat(rPart, 0, -h + w / 2, 2 * h, w, y, w);
    Flat(rPart, 0, h - w / 2, 2 * h, w, y, w);
    Flat(rPart, -h + w / 2, 0, w, 2 * h - 2 * w, y, w);
    Flat(rPart, h - w / 2, 0, w, 2 * h - 2 * w, y, w);
}

// ---- The bistro's tray: a death match on a serving tray among the table's things --------------

void Glass(sArena& a, float x, float z, float fHeight)
{
    Column(a.Solid("glass.png"), x, z, 3.0f, 0, 0.4f, 16);
    Column(a.Solid("glass.png"), x, z, 0.5f, 0.4f, fHeight * 0.45f, 8);
    Column(a.Drawn("glass.png"), x, z, 3.6f, fHeight * 0.45f, fHeight, 16);
}

void Tray(sArena& a)
{
    constexpr float h = 48.0f;
    Flat(a.Drawn("metal.png"), 0, 0, 2 * h, 2 * h, k_FLAT, 12);
    Ring(a.Drawn("cream.png"), 0, 0, 0, 14, k_MARK);   // a doily in the middle
    Ring(a.Drawn("gold.png"), 0, 0, 14, 15, k_MARK);
    Border(a.Drawn("paint_grey.png"), h, 1.5f, k_MARK); // the tray's lip
    for (const float s : {-1.0f, 1.0f})
        Block(a.Drawn("metal.png"), s * (h + 3), 0, 6, 18, 0, 0.5f, 4); // handles
    // On the tray: salt and pepper, a bottle, a wine glass, a coffee cup and sugar cubes.
    Column(a.Solid("glass.png"), 24, 22, 2.2f, 0, 7);
    Column(a.Solid("metal.png"), 24, 22, 2.3f, 7, 8.5f);
    Column(a.Solid("glass.png"), 31, 16, 2.2f, 0, 7);
    Column(a.Solid("paint_black.png"), 31, 16, 2.3f, 7, 8.5f);
    // The bottle stands in a corner at the height of the glass, so that a camera beside it
    // still sees the tray.
    Column(a.Solid("paint_green.png"), -38, 38, 2.6f, 0, 7.5f, 16);
    Column(a.Solid("paint_green.png"), -38, 38, 1.0f, 7.5f, 11.5f);
    Column(a.Solid("gold.png"), -38, 38, 1.15f, 11.5f, 12.2f);
    Block(a.Drawn("cream.png"), -38, 35.3f, 3.4f, 0.2f, 3, 6, 3.4f); // its label
    Glass(a, -30, -26, 12);
    Column(a.Solid("paint_white.png"), 28, -28, 5, 0, 0.5f, 20);
    Column(a.Solid("paint_white.png"), 28, -28, 3, 0.5f, 4.5f, 16);
    Ring(a.Drawn("wood_dark.png"), 28, -28, 0, 2.8f, 4.4f, 16);
    Block(a.Solid("paint_white.png"), 31.8f, -28, 1.4f, 0.6f, 1.5f, 3.5f);
    // The sugar cubes lie side by side beside the cup, off the way ahead of the start: a gap
    // between two cubes caught a car's wheel.
    Block(a.Solid("cream.png"), 37, -38, 2.0f, 2.0f, 0, 2.0f);
    Block(a.Solid("cream.png"), 39, -38, 2.0f, 2.0f, 0, 2.0f);
    // Beside it: a napkin with a knife and fork, and a plate.
    Block(a.Drawn("cream.png"), 68, -10, 18, 30, 0, 0.3f, 6);
    Block(a.Drawn("metal.png"), 64, -10, 1.6f, 26, 0.3f, 0.7f);
    Block(a.Drawn("metal.png"), 72, -10, 1.6f, 24, 0.3f, 0.7f);
    Column(a.Drawn("paint_white.png"), -72, 40, 14, 0, 1.2f, 24);
}

// ---- The roofs' helipad: a death match on the pad, the roof's things round it ---------------------

void Helipad(sArena& a)
{
    constexpr float h = 48.0f;
    Flat(a.Drawn("tarmac.png"), 0, 0, 2 * h, 2 * h, k_FLAT, 8);
    Border(a.Drawn("paint_yellow.png"), h - 1, 2.5f, k_MARK);
    Ring(a.Drawn("paint_white.png"), 0, 0, 27, 29.5f, k_MARK, 48);
    Flat(a.Drawn("paint_white.png"), -9, 0, 5, 28, k_MARK, 5);
    Flat(a.Drawn("paint_white.png"), 9, 0, 5, 28, k_MARK, 5);
    Flat(a.Drawn("paint_white.png"), 0, 0, 13, 5, k_MARK, 5);
    for (int k = -4; k <= 4; ++k)
        for (const float s : {-1.0f, 1.0f})
        {
            Column(a.Drawn("paint_orange.png"), k * 11.0f, s * h, 0.5f, 0, 0.6f, 6);
            Column(a.Drawn("paint_orange.png"), s * h, k * 11.0f, 0.5f, 0, 0.6f, 6);
        }
    // Vent stacks at the pad's corners.
    for (const float sx : {-1.0f, 1.0f})
        for (const float sz : {-1.0f, 1.0f})
        {
            Column(a.Solid("metal.png"), sx * 36, sz * 36, 2, 0, 4);
            Cone(a.Solid("paint_black.png"), sx * 36, sz * 36, 3, 4, 5.5f);
        }
    // Round it: the stairs' hut, air conditioners, a windsock and an aerial.
    Block(a.Solid("facade.png"), 72, 66, 16, 12, 0, 10, 10);
    Block(a.Solid("stone.png"), 72, 66, 18, 14, 10, 11, 4);
    Block(a.Solid("paint_black.png"), 66, 59.9f, 4, 0.4f, 0, 6.5f);
    for (int k = 0; k < 3; ++k)
    {
        const float z = 20.0f + 12 * k;
        Block(a.Solid("metal.png"), -72, z, 8, 9, 0, 5, 4);
        Ring(a.Drawn("paint_black.png"), -72, z, 0, 3, 5.05f, 16);
    }
    Column(a.Solid("metal.png"), -66, -66, 0.3f, 0, 13, 6);
    Block(a.Drawn("paint_orange.png"), -62.5f, -66, 7, 1.6f, 11, 12.6f, 2);
    Column(a.Solid("metal.png"), 72, 66, 0.25f, 11, 26, 6);
    for (int k = 0; k < 3; ++k)
        Block(a.Drawn("metal.png"), 72, 66, 8 - 2 * k, 0.3f, 20 + 2.5f * k, 20.3f + 2.5f * k);
}

// ---- The stairs' landing: banisters at the flights, walls at the sides, its furniture -------------

void Landing(sArena& a)
{
    // The side walls: panelled wainscot under the wallpaper, a rail between.
    for (const float s : {-1.0f, 1.0f})
    {
        Block(a.Solid("wood_dark.png"), s * 99, 0, 2, 200, 0, 4, 4);
        Block(a.Solid("cream.png"), s * 99.5f, 0, 1, 200, 4, 14, 10);
        Block(a.Drawn("gold.png"), s * 98.8f, 0, 0.6f, 200, 4, 4.6f);
    }
    // The banisters at the top and the bottom of the flights: a plinth, balusters and a rail.
    for (const float s : {-1.0f, 1.0f})
    {
        Block(a.Solid("wood_dark.png"), 0, s * 99, 196, 2, 0, 1.6f, 4);
        Block(a.Drawn("wood_dark.png"), 0, s * 99, 196, 2.4f, 8, 9, 4);
        for (int k = -16; k <= 16; ++k)
            Column(a.Drawn("paint_white.png"), k * 6.0f, s * 99, 0.5f, 1.6f, 8, 6);
        for (const float x : {-98.0f, 98.0f})
            Block(a.Solid("wood_dark.png"), x, s * 99, 3, 3, 0, 10);
    }
    // A grandfather clock against the wall, its face and pendulum.
    Block(a.Solid("wood_dark.png"), -94, 0, 7, 9, 0, 26, 3);
    Block(a.Drawn("cream.png"), -90.4f, 0, 0.3f, 6, 18, 24, 6);
    Block(a.Drawn("paint_black.png"), -90.2f, 0, 0.2f, 0.5f, 20.5f, 23);
    Block(a.Drawn("gold.png"), -90.3f, 0, 0.3f, 2, 6, 8);
    // A potted palm, a stack of books, a side table with its lamp, an umbrella stand, shoes.
    Column(a.Solid("paint_orange.png"), 84, -80, 5, 0, 7, 16);
    Column(a.Drawn("wood_dark.png"), 84, -80, 0.8f, 7, 12, 6);
    Ball(a.Drawn("leaves.png"), 84, 15, -80, 8);
    static const char* const k_apBOOKS[] = {"paint_red.png", "paint_blue.png", "paint_green.png", "paint_yellow.png", "paint_maroon.png"};
    for (int k = 0; k < 5; ++k)
        Block(a.Solid(k_apBOOKS[k]), 50 + 0.8f * (k % 2), -50 - 0.6f * (k % 3), 14 - k, 10 - 0.5f * k, 2.4f * k, 2.4f * k + 2.4f, 4);
    Column(a.Solid("wood_dark.png"), -60, 60, 1, 0, 8, 8);
    Column(a.Solid("wood_grain.png"), -60, 60, 10, 8, 9, 24);
    Column(a.Drawn("gold.png"), -60, 60, 2, 9, 14);
    Cone(a.Drawn("cream.png"), -60, 60, 6, 14, 19);
    Column(a.Solid("metal.png"), 88, 40, 3, 0, 8);
    Column(a.Drawn("paint_black.png"), 87, 41, 0.4f, 8, 16, 6);
    Column(a.Drawn("paint_blue.png"), 89, 39, 0.4f, 8, 14, 6);
    for (const float x : {-44.0f, -38.0f})
    {
        Block(a.Solid("paint_black.png"), x, -70, 4, 11, 0, 2.4f, 2);
        Block(a.Solid("paint_black.png"), x, -74, 4, 3, 2.4f, 4.2f, 2);
    }
}

// ---- A roof top: its parapet, chimneys, a water tank, a skylight and the stairs' hut -------------

void RoofTop(sArena& a)
{
    for (const float s : {-1.0f, 1.0f})
    {
        Block(a.Solid("stone.png"), 0, s * 99, 200, 2, 0, 3, 3);
        Block(a.Solid("stone.png"), s * 99, 0, 2, 196, 0, 3, 3);
    }
    for (const float x : {-60.0f, 30.0f})
    {
        Block(a.Solid("stone.png"), x, 85, 10, 6, 0, 14, 3);
        for (int k = -1; k <= 1; ++k)
            Column(a.Solid("paint_orange.png"), x + 3.0f * k, 85, 1, 14, 17, 8);
    }
    for (const float sx : {-5.0f, 5.0f})
        for (const float sz : {-5.0f, 5.0f})
            Column(a.Solid("metal.png"), -70 + sx, -60 + sz, 0.6f, 0, 10, 6);
    Block(a.Drawn("metal.png"), -70, -60, 12, 12, 10, 10.6f);
    Column(a.Drawn("wood_dark.png"), -70, -60, 8, 10.6f, 22, 16);
    Cone(a.Drawn("paint_grey.png"), -70, -60, 8.6f, 22, 26, 16);
    Block(a.Solid("metal.png"), 0, 50, 18, 12, 0, 2, 4);
    Block(a.Solid("glass.png"), 0, 50, 16, 10, 2, 3, 4);
    for (int k = 0; k < 2; ++k)
    {
        const float z = -40.0f - 12 * k;
        Block(a.Solid("metal.png"), 60, z, 8, 9, 0, 5, 4);
        Ring(a.Drawn("paint_black.png"), 60, z, 0, 3, 5.05f, 16);
    }
    Block(a.Solid("facade.png"), 72, 70, 16, 12, 0, 10, 10);
    Block(a.Solid("stone.png"), 72, 70, 18, 14, 10, 11, 4);
    Block(a.Solid("paint_black.png"), 66, 63.9f, 4, 0.4f, 0, 6.5f);
    Column(a.Solid("metal.png"), 72, 70, 0.25f, 11, 26, 6);
    for (int k = 0; k < 3; ++k)
        Block(a.Drawn("metal.png"), 72, 70, 8 - 2 * k, 0.3f, 20 + 2.5f * k, 20.3f + 2.5f * k);
    // Tar seams over the roof's felt.
    for (int k = -3; k <= 3; ++k)
        Flat(a.Drawn("paint_black.png"), k * 25.0f, 0, 0.6f, 196, k_FLAT, 2);
}

// ---- The toy store's play mat: foam tiles inside a wall of building blocks, toys on it ----------

void PlayMat(sArena& a)
{
    constexpr float h = 70.0f;
    static const char* const k_apTILES[] = {"paint_blue.png", "paint_yellow.png", "paint_green.png", "paint_red.png", "paint_cyan.png", "paint_pink.png"};
    const float t = 2 * h / 7;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j)
            Flat(a.Drawn(k_apTILES[(i * 2 + j) % 6]), -h + t * (i + 0.5f), -h + t * (j + 0.5f), t - 0.4f, t - 0.4f, k_FLAT, t);
    static const char* const k_apBLOCKS[] = {"paint_red.png", "paint_blue.png", "paint_yellow.png", "paint_green.png"};
    int iColour = 0;
    for (float u = -h; u < h; u += 6.0f)
        for (const float s : {-1.0f, 1.0f})
        {
            const float fTall = (iColour % 3 == 0) ? 12.0f : 6.0f;
            Block(a.Solid(k_apBLOCKS[iColour++ % 4]), u + 3, s * (h + 3), 6, 6, 0, fTall, 6);
            Block(a.Solid(k_apBLOCKS[iColour++ % 4]), s * (h + 3), u + 3, 6, 6, 0, fTall, 6);
        }
    // A teddy bear.
    Ball(a.Solid("paint_orange.png"), -45, 5, 45, 5);
    Ball(a.Solid("paint_orange.png"), -45, 12, 45, 3.5f);
    for (const float s : {-1.0f, 1.0f})
    {
        Ball(a.Drawn("paint_orange.png"), -45 + s * 2.8f, 15, 45, 1.3f);
        Ball(a.Drawn("paint_orange.png"), -45 + s * 4.5f, 3, 41, 1.8f);
    }
    Ball(a.Drawn("cream.png"), -45, 11.5f, 42, 1.5f);
    // A castle of blocks with four towers.
    Block(a.Solid("paint_yellow.png"), 45, 45, 14, 14, 0, 8, 7);
    for (const float sx : {-1.0f, 1.0f})
        for (const float sz : {-1.0f, 1.0f})
        {
            Column(a.Solid("paint_blue.png"), 45 + 7 * sx, 45 + 7 * sz, 2.5f, 0, 12);
            Cone(a.Drawn("paint_red.png"), 45 + 7 * sx, 45 + 7 * sz, 3.2f, 12, 17);
        }
    Block(a.Drawn("paint_black.png"), 45, 37.9f, 4, 0.4f, 0, 5);
    // A stacking toy and a big ball.
    static const char* const k_apRINGS[] = {"paint_red.png", "paint_orange.png", "paint_yellow.png", "paint_green.png", "paint_blue.png"};
    for (int k = 0; k < 5; ++k)
        Column(a.Solid(k_apRINGS[k]), 45, -50, 6.0f - k, 2.0f * k, 2.0f * k + 2, 16);
    Column(a.Drawn("wood_grain.png"), 45, -50, 0.6f, 10, 14, 8);
    Ball(a.Solid("paint_purple.png"), -48, 6, -48, 6);
}

// ---- A courtyard or a canyon the water fills: walls at the sides and behind, the way out ahead ---

struct sEscapeLook
{
    const char* m_pWall;
    const char* m_pTop;
    float m_fRepeat;
    bool m_bIce;
};

void Escape(sArena& a, const sEscapeLook& r)
{
    // Side walls along the well, and one behind the start.
    for (const float s : {-1.0f, 1.0f})
    {
        for (int k = 0; k < 10; ++k)
        {
            const float fTall = r.m_bIce ? 14.0f + 6.0f * ((k * 7 + (s > 0 ? 3 : 0)) % 4) : 14.0f;
            const float fThick = r.m_bIce ? 6.0f + 2.0f * (k % 3) : 5.0f;
            Block(a.Solid(r.m_pWall), s * (62 + fThick / 2 - 2), -90 + 20.0f * k, fThick, 20, 0, fTall, r.m_fRepeat);
            if (!r.m_bIce)
                for (int m = 0; m < 4; ++m)
                    Block(a.Drawn(r.m_pWall), s * 61.5f, -97.5f + 20.0f * k + 5.0f * m, 3, 2.5f, 14, 16.5f, r.m_fRepeat);
            else
                Block(a.Drawn(r.m_pTop), s * (62 + fThick / 2 - 2), -90 + 20.0f * k, fThick, 20, fTall, fTall + 1.2f, 6);
        }
    }
    Block(a.Solid(r.m_pWall), 0, -98, 124, 4, 0, 14, r.m_fRepeat);
    // The way out: a gate between two towers, or two ice pillars.
    for (const float s : {-1.0f, 1.0f})
    {
        Block(a.Solid(r.m_pWall), s * 41, 95, 42, 6, 0, 14, r.m_fRepeat);
        if (r.m_bIce)
        {
            Block(a.Solid(r.m_pWall), s * 22, 95, 8, 8, 0, 30, r.m_fRepeat);
            Cone(a.Drawn(r.m_pTop), s * 22, 95, 5.6f, 30, 38, 6);
        }
        else
        {
            Column(a.Solid(r.m_pWall), s * 22, 95, 6, 0, 22, 16);
            Cone(a.Drawn(r.m_pTop), s * 22, 95, 7.5f, 22, 32, 16);
        }
    }
    if (!r.m_bIce)
        Block(a.Drawn(r.m_pWall), 0, 95, 38, 5, 16, 20, r.m_fRepeat); // the arch over the gate
    // Things by the walls: barrels and a well, or snow drifts and penguins.
    if (r.m_bIce)
    {
        for (int k = 0; k < 4; ++k)
            Ball(a.Solid("snow.png"), (k % 2 ? 48.0f : -48.0f), -2, -60 + 40.0f * k, 7);
        for (int k = 0; k < 4; ++k)
        {
            const float x = -54.0f, z = 30.0f + 4 * k;
            Ball(a.Solid("paint_black.png"), x, 1.6f, z, 1.6f);
            Ball(a.Drawn("paint_white.png"), x + 0.6f, 1.6f, z, 1.3f);
            Ball(a.Drawn("paint_black.png"), x, 3.8f, z, 1.0f);
            Cone(a.Drawn("paint_orange.png"), x + 1.2f, z, 0.3f, 3.6f, 4.0f, 6);
        }
    }
    else
    {
        for (int k = 0; k < 5; ++k)
            Column(a.Solid("wood_grain.png"), 54, -70 + 6.0f * k, 2, 0, 4.5f, 12);
        Column(a.Solid(r.m_pWall), -46, 40, 5, 0, 3, 20);
        Ring(a.Drawn("water.png"), -46, 40, 0, 4, 2.5f, 20);
        for (const float sx : {-4.0f, 4.0f})
            Column(a.Drawn("wood_dark.png"), -46 + sx, 40, 0.4f, 3, 10, 6);
        Block(a.Drawn("wood_dark.png"), -46, 40, 10, 2, 10, 10.6f);
    }
}

// ---- The ballroom's banquet: a cloth to clean, chairs and candelabras round it -------------------

void Banquet(sArena& a)
{
    constexpr float h = 40.0f;
    Flat(a.Drawn("cream.png"), 0, 0, 2 * h, 2 * h, k_FLAT, 20);
    Border(a.Drawn("gold.png"), h, 2, k_MARK);
    Border(a.Drawn("gold.png"), h - 5, 0.6f, k_MARK);
    for (int k = -1; k <= 1; ++k)
        for (const float s : {-1.0f, 1.0f})
        {
            Ring(a.Drawn("paint_white.png"), 22.0f * k, s * 31, 0, 4, k_MARK, 20);
            Ring(a.Drawn("gold.png"), 22.0f * k, s * 31, 4, 4.5f, k_MARK, 20);
        }
    // Chairs round the cloth, facing it, well beyond its edge so that nothing stops a push.
    for (int k = -2; k <= 2; ++k)
        for (const float s : {-1.0f, 1.0f})
        {
            for (const bool bAlongX : {true, false})
            {
                const float x = bAlongX ? 16.0f * k : s * 56, z = bAlongX ? s * 56 : 16.0f * k;
                const float bx = bAlongX ? x : x + s * 4, bz = bAlongX ? z + s * 4 : z;
                Block(a.Solid("wood_dark.png"), x, z, 8, 8, 0, 4.5f, 4);
                Block(a.Drawn("paint_maroon.png"), x, z, 8.4f, 8.4f, 4.5f, 5.2f, 4);
                Block(a.Solid("cream.png"), bx, bz, bAlongX ? 8 : 1, bAlongX ? 1 : 8, 4.5f, 14, 8);
            }
        }
    for (const float sx : {-1.0f, 1.0f})
        for (const float sz : {-1.0f, 1.0f})
        {
            const float x = sx * 58, z = sz * 58;
            Column(a.Solid("gold.png"), x, z, 2.5f, 0, 1, 12);
            Column(a.Solid("gold.png"), x, z, 0.6f, 1, 16, 8);
            Block(a.Drawn("gold.png"), x, z, 10, 0.8f, 15, 15.8f);
            for (const float dx : {-4.5f, 0.0f, 4.5f})
                Column(a.Drawn("cream.png"), x + dx, z, 0.6f, 15.8f, 19, 8);
        }
}

using tArena = std::function<void(sArena&)>;

const std::vector<std::pair<std::string, tArena>>& Arenas()
{
    static const std::vector<std::pair<std::string, tArena>> s_a = {
        {"Tray", Tray},
        {"Helipad", Helipad},
        {"Landing", Landing},
        {"RoofTop", RoofTop},
        {"PlayMat", PlayMat},
        {"Courtyard", [](sArena& a) { Escape(a, {"stone.png", "paint_red.png", 4.0f, false}); }},
        {"IceCanyon", [](sArena& a) { Escape(a, {"ice_block.png", "snow.png", 8.0f, true}); }},
        {"Banquet", Banquet},
    };
    return s_a;
}
} // namespace

const std::vector<std::string>& sdArenas::Names()
{
    static const std::vector<std::string> s_a = []
    {
        std::vector<std::string> a;
        for (const auto& r : Arenas())
            a.push_back(r.first);
        return a;
    }();
    return s_a;
}

bool sdArenas::Build(sdModel& m, const std::string& sName, bool bCollision)
{
    for (const auto& r : Arenas())
        if (r.first == sName)
        {
            sArena a{m, bCollision, {}, {}};
            r.second(a);
            a.CloseSwatch();
            return true;
        }
    return false;
}
