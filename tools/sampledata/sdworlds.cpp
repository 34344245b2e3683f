#include "sdworlds.h"

#include "sdmodel.h"


#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
constexpr float k_PI = 3.14159265f;
constexpr uint32_t k_WHITE = 0xFFFFFFFFu;
constexpr float k_EDGE = 100.0f; // the ground's half side, as the universes' collision box

// ---- Pictures -----------------------------------------------------------------------------------

struct sRgb
{
    float r, g, b;
};

sRgb Hex(uint32_t u)
{
    return {((u >> 16) & 0xFF) / 255.0f, ((u >> 8) & 0xFF) / 255.0f, (u & 0xFF) / 255.0f};
}

sRgb Mix(const sRgb& a, const sRgb& b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

sRgb Scale(const sRgb& a, float f)
{
    return {a.r * f, a.g * f, a.b * f};
}

uint32_t Hash(int32_t x, int32_t y, uint32_t uSeed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uSeed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float Random(int32_t x, int32_t y, uint32_t uSeed)
{
    return (Hash(x, y, uSeed) & 0xFFFF) / 65535.0f;
}

// Smooth value noise of period uPeriod cells in both directions (so textures tile), at (u, v)
// in cells.
float Noise(float u, float v, uint32_t uPeriod, uint32_t uSeed)
{
    const int32_t x0 = int32_t(std::floor(u)), y0 = int32_t(std::floor(v));
    const float fx = u - x0, fy = v - y0;
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto At = [&](int32_t x, int32_t y)
    {
        const int32_t p = int32_t(uPeriod);
        return Random(((x % p) + p) % p, ((y % p) + p) % p, uSeed);
    };
    const float a = At(x0, y0), b = At(x0 + 1, y0), c = At(x0, y0 + 1), d = At(x0 + 1, y0 + 1);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Noise of several octaves over a tile of uPeriod cells at the coarsest octave; (u, v) in 0..1.
float Fractal(float u, float v, uint32_t uPeriod, uint32_t uSeed, uint32_t uOctaves = 4)
{
    float f = 0, fWeight = 0.5f, fSum = 0;
    for (uint32_t k = 0; k < uOctaves; ++k)
    {
        const uint32_t uCells = uPeriod << k;
        f += fWeight * Noise(u * uCells, v * uCells, uCells, uSeed + k);
        fSum += fWeight;
        fWeight *= 0.5f;
    }
    return f / fSum;
}

struct sCanvas
{
    uint32_t m_uSize;
    std::vector<uint8_t> m_aRgba;
    explicit sCanvas(uint32_t uSize) : m_uSize(uSize), m_aRgba(size_t(uSize) * uSize * 4, 255) {}
    // Calls the painter with (u, v) at each pixel's centre, v down from the top row.
    void Paint(const std::function<sRgb(float, float)>& rPainter)
    {
        for (uint32_t y = 0; y < m_uSize; ++y)
            for (uint32_t x = 0; x < m_uSize; ++x)
            {
                const sRgb c = rPainter((x + 0.5f) / m_uSize, (y + 0.5f) / m_uSize);
                uint8_t* p = &m_aRgba[4 * (size_t(y) * m_uSize + x)];
                p[0] = uint8_t(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
                p[1] = uint8_t(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
                p[2] = uint8_t(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
            }
    }
};

float Fract(float f)
{
    return f - std::floor(f);
}

// 1 on a line of width w (in 0..1 units) at every multiple of the step, else 0, softened.
float Lines(float t, float fStep, float w)
{
    const float d = std::fabs(Fract(t / fStep + 0.5f) - 0.5f) * fStep;
    return std::clamp(1.0f - (d - w * 0.5f) / (w * 0.5f + 0.002f), 0.0f, 1.0f);
}

// Planks along v with a grain of rings and fibres; each plank its own shade.
sRgb WoodGrain(float u, float v, uint32_t uLight, uint32_t uDark, uint32_t uPlanks)
{
    const float fPlank = u * uPlanks;
    const int32_t iPlank = int32_t(fPlank);
    const float fOffset = Random(iPlank, 7, 11);
    const float fLength = Fract(v + fOffset);
    const float fRing = Fract(8.0f * Fractal(Fract(fPlank) * 0.25f + fOffset, fLength, 2, 3, 3) +
                              3.0f * Fract(fPlank));
    const float fFibre = Fractal(Fract(fPlank), fLength * 0.125f, 8, 5, 3);
    sRgb c = Mix(Hex(uLight), Hex(uDark), 0.55f * std::pow(fRing, 3.0f) + 0.35f * fFibre);
    c = Scale(c, 0.88f + 0.2f * fOffset);
    // Dark joints between the planks and at their ends.
    const float fJoint = std::max(Lines(fPlank, 1.0f, 0.06f), Lines(fLength, 1.0f, 0.008f) *
                                                                   (Fract(fPlank) > 0.03f ? 1.0f : 0.0f));
    return Mix(c, Hex(0x2A1808), fJoint * 0.85f);
}

sRgb Tiles(float u, float v, uint32_t uTiles, uint32_t uA, uint32_t uB, uint32_t uGrout)
{
    const float x = u * uTiles, y = v * uTiles;
    const bool bOther = ((int32_t(x) + int32_t(y)) & 1) != 0;
    sRgb c = Hex(bOther ? uB : uA);
    c = Scale(c, 0.92f + 0.1f * Fractal(u, v, 8, 21, 3));
    const float fGrout = std::max(Lines(x, 1.0f, 0.07f), Lines(y, 1.0f, 0.07f));
    return Mix(c, Hex(uGrout), fGrout);
}

// The plain colours of the props and the cars' small parts, as swatches of one picture, so that
// a model's plain-coloured parts make one atomic (one draw) instead of one per colour.
struct sSwatch
{
    const char* m_pTexture; // the plain texture the swatch stands for
    uint32_t m_uRgb;
};
constexpr sSwatch k_aSWATCHES[16] = {
    {"paint_white.png", 0xE8E8E8}, {"paint_black.png", 0x282828}, {"paint_red.png", 0xC82020},
    {"paint_yellow.png", 0xE8C020}, {"paint_blue.png", 0x2040C0}, {"paint_green.png", 0x20A040},
    {"paint_orange.png", 0xE87018}, {"metal.png", 0x9AA0A8},      {"glass.png", 0x90B8D0},
    {"gold.png", 0xD8B040},        {"cream.png", 0xE8DCC0},       {"tyre.png", 0x242424},
    {"lamp", 0xFFF4D0},            {"rear_lamp", 0xE01818},       {"grey", 0x606468},
    {"paint_grey.png", 0x808890},
};

// The textures of the places, by name: a painter and the picture's side.
struct sPlaceTexture
{
    const char* m_pName;
    uint32_t m_uSize;
    std::function<sRgb(float, float)> m_tPainter;
};

const std::vector<sPlaceTexture>& PlaceTextures()
{
    static const std::vector<sPlaceTexture> s_a = {
        {"wood_grain.png", 256, [](float u, float v) { return WoodGrain(u, v, 0xB07A44, 0x6A3E1C, 4); }},
        {"wood_dark.png", 128, [](float u, float v) { return WoodGrain(u, v, 0x6E4424, 0x3A2010, 2); }},
        {"parquet.png", 256,
         [](float u, float v)
         {
             // Blocks of four slats, turned a quarter in every other block.
             const int32_t bx = int32_t(u * 4), by = int32_t(v * 4);
             const float fu = Fract(u * 4), fv = Fract(v * 4);
             const bool bTurn = ((bx + by) & 1) != 0;
             return WoodGrain((bTurn ? fv : fu) * 0.5f + 0.25f * ((bx * 3 + by) & 1),
                              (bTurn ? fu : fv) * 0.25f + 0.3f * bx, 0xC89058, 0x7A4A22, 2);
         }},
        {"grass.png", 256,
         [](float u, float v)
         {
             const float n = Fractal(u, v, 8, 31, 4), fBlade = Random(int32_t(u * 256), int32_t(v * 256), 33);
             const sRgb c = Mix(Hex(0x3C8A2C), Hex(0x6AB83E), n * 0.8f + fBlade * 0.3f);
             // The mower's stripes.
             return Scale(c, Fract(u * 2) < 0.5f ? 1.0f : 0.9f);
         }},
        {"carpet.png", 256,
         [](float u, float v)
         {
             // A red carpet with a thin gold diamond lattice, a darker border round each diamond
             // and a fine weave: a pattern in the pile, not a board of squares.
             const float a = Fract(u * 4 + v * 4), b = Fract(u * 4 - v * 4);
             const float d = std::min(std::min(a, 1.0f - a), std::min(b, 1.0f - b));
             const float fWeave = Random(int32_t(u * 256), int32_t(v * 256), 41) * 0.12f;
             sRgb c = Scale(Hex(0x9A1C24), 0.9f + fWeave + 0.06f * Fractal(u, v, 8, 43, 3));
             if (d < 0.025f)
                 c = Mix(c, Hex(0xC89A40), 0.7f);
             else if (d < 0.07f)
                 c = Mix(c, Hex(0x5A0E16), 0.35f);
             return c;
         }},
        // The toy store's floor: pale vinyl tiles of two close shades, not a board of squares.
        {"tiles.png", 256, [](float u, float v) { return Tiles(u, v, 4, 0xE4DED2, 0xCCD4DE, 0x9A9A96); }},
        {"lab_tiles.png", 128, [](float u, float v) { return Tiles(u, v, 8, 0xF0F4F4, 0xE0ECEC, 0x98A8A8); }},
        {"marble.png", 256,
         [](float u, float v)
         {
             const float fVein = std::fabs(std::sin((u * 2 + v + 2.0f * Fractal(u, v, 4, 51, 5)) * 2 * k_PI));
             // Slabs of two marbles in a checker, veined.
             const bool bDark = ((int32_t(u * 2) + int32_t(v * 2)) & 1) != 0;
             sRgb c = Mix(Hex(bDark ? 0xC8BCA8 : 0xF2EEE6), Hex(0x7C7C84), std::pow(1.0f - fVein, 8.0f));
             const float fSlab = std::max(Lines(u * 2, 1.0f, 0.01f), Lines(v * 2, 1.0f, 0.01f));
             return Mix(c, Hex(0x9C9890), fSlab);
         }},
        {"cobbles.png", 256,
         [](float u, float v)
         {
             // Rows of squared stones that fill their places, every other row shifted by half a
             // stone, each of its own shade and domed a little, in narrow dark joints.
             const float y = v * 8, x = u * 8 + (int32_t(y) & 1) * 0.5f;
             const float fx = std::fabs(Fract(x) - 0.5f), fy = std::fabs(Fract(y) - 0.5f) * 1.08f;
             const float d = std::pow(std::pow(fx, 4.0f) + std::pow(fy, 4.0f), 0.25f);
             const float fShade = Random(int32_t(std::floor(x)), int32_t(y), 61);
             sRgb c = Mix(Hex(0x7A7468), Hex(0xB4AC98), fShade);
             c = Scale(c, (0.85f + 0.2f * Fractal(u, v, 16, 63, 2)) * (1.05f - 0.35f * d));
             return Mix(c, Hex(0x3A362E), std::clamp((d - 0.44f) * 16.0f, 0.0f, 1.0f));
         }},
        {"gravel.png", 128,
         [](float u, float v)
         {
             const float n = Random(int32_t(u * 128), int32_t(v * 128), 71);
             return Scale(Mix(Hex(0x55565A), Hex(0x8A8A86), n), 0.9f + 0.15f * Fractal(u, v, 4, 73, 3));
         }},
        {"snow.png", 128,
         [](float u, float v)
         {
             // Wind-blown ridges and blue hollows, so that the floe reads as snow, not as white;
             // kept below white, as the sun and the ambient light together brighten it further.
             const float n = Fractal(u, v, 4, 81, 4);
             const float fRidge = std::pow(std::fabs(std::sin((u * 3 + v + n) * 2 * k_PI)), 6.0f);
             return Mix(Mix(Hex(0x8AA6C2), Hex(0xD4DEE8), n * 1.2f), Hex(0xE8EEF4), fRidge * 0.6f);
         }},
        {"sand.png", 128,
         [](float u, float v)
         {
             const float n = Fractal(u, v, 4, 91, 4);
             return Mix(Hex(0xC8A46C), Hex(0xE0C490), n + 0.15f * Random(int32_t(u * 128), int32_t(v * 128), 93));
         }},
        {"crowd.png", 128,
         [](float u, float v)
         {
             // Rows of spectators: heads and shirts of many colours over dark seats.
             const float y = v * 8, x = u * 16;
             const int32_t i = int32_t(x), j = int32_t(y);
             const float fx = Fract(x) - 0.5f, fy = Fract(y);
             static const uint32_t k_aSHIRTS[] = {0xC83030, 0x3060C8, 0xE8C830, 0x30A050, 0xE8E8E8, 0xE87820};
             if (fy > 0.55f && std::fabs(fx) < 0.36f)
                 return Hex(k_aSHIRTS[Hash(i, j, 101) % 6]);
             if (fy > 0.25f && fy < 0.55f && fx * fx + (fy - 0.4f) * (fy - 0.4f) < 0.03f)
                 return Hex(0xE0B090);
             return Hex(0x2A2A34);
         }},
        {"facade.png", 128,
         [](float u, float v)
         {
             // A brick wall with lit and unlit windows.
             const float x = u * 4, y = v * 4;
             const float fx = Fract(x), fy = Fract(y);
             if (fx > 0.25f && fx < 0.75f && fy > 0.2f && fy < 0.75f)
                 return Random(int32_t(x), int32_t(y), 111) > 0.5f ? Hex(0xF0D890) : Hex(0x384858);
             const float fBrick = std::max(Lines(v * 32, 1.0f, 0.1f),
                                           Lines(u * 16 + (int32_t(v * 32) & 1) * 0.5f, 1.0f, 0.08f));
             return Mix(Scale(Hex(0x9A4A38), 0.9f + 0.2f * Random(int32_t(u * 16), int32_t(v * 32), 113)),
                        Hex(0x6A6058), fBrick);
         }},
        {"leaves.png", 64,
         [](float u, float v) { return Mix(Hex(0x1E5A1E), Hex(0x4A9A30), Fractal(u, v, 4, 121, 3)); }},
        {"gold.png", 64,
         [](float u, float v) { return Mix(Hex(0xA87820), Hex(0xF0D060), 0.5f + 0.5f * std::sin(v * 6 * k_PI + u)); }},
        {"cream.png", 64,
         [](float u, float v) { return Scale(Hex(0xE8DCC0), 0.95f + 0.08f * Fractal(u, v, 4, 131, 2)); }},
        {"roof_tiles.png", 128,
         [](float u, float v)
         {
             // Rows of clay tiles, each row's lower edge rounded, every other row shifted.
             const float y = v * 8, fRow = Fract(y);
             const float x = u * 8 + (int32_t(y) & 1) * 0.5f, fx = Fract(x) - 0.5f;
             const float fEdge = 0.8f + 0.2f * std::sqrt(std::max(0.0f, 0.25f - fx * fx)) * 2.0f;
             const sRgb c = Scale(Hex(0xB04A2A), 0.85f + 0.25f * Random(int32_t(x), int32_t(y), 141));
             return fRow > fEdge ? Scale(c, 0.55f) : Scale(c, 0.8f + 0.25f * fRow);
         }},
        {"toys.png", 128,
         [](float u, float v)
         {
             // Boxes of toys on a shelf: a colour per box, a white label.
             const int32_t i = int32_t(u * 4), j = int32_t(v * 2);
             static const uint32_t k_aBOXES[] = {0xD83030, 0x3070D8, 0xF0C020, 0x30B050, 0xA040C0, 0xF07820};
             const float fx = Fract(u * 4), fy = Fract(v * 2);
             if (fx < 0.05f || fy < 0.05f)
                 return Hex(0x202020);
             if (fx > 0.25f && fx < 0.75f && fy > 0.35f && fy < 0.6f)
                 return Hex(0xF8F8F0);
             return Hex(k_aBOXES[Hash(i, j, 141) % 6]);
         }},
        {"painting.png", 128,
         [](float u, float v)
         {
             // A landscape in a gilded frame.
             if (u < 0.08f || u > 0.92f || v < 0.08f || v > 0.92f)
                 return Mix(Hex(0x9A7020), Hex(0xE8C860), Fract((u + v) * 6));
             const float fHill = 0.6f + 0.08f * std::sin(u * 9) + 0.05f * std::sin(u * 23 + 1);
             if (v > fHill)
                 return Mix(Hex(0x4A8A3A), Hex(0x2A5A2A), (v - fHill) * 4);
             const float dx = u - 0.7f, dy = v - 0.3f;
             if (dx * dx + dy * dy < 0.006f)
                 return Hex(0xF8E070);
             return Mix(Hex(0x90C0E8), Hex(0xF0E0C0), v / fHill);
         }},
        {"palette.png", 64,
         [](float u, float v)
         {
             const sSwatch& r = k_aSWATCHES[std::min(3, int32_t(v * 4)) * 4 + std::min(3, int32_t(u * 4))];
             return Scale(Hex(r.m_uRgb), 0.96f + 0.06f * Random(int32_t(u * 64), int32_t(v * 64), 171));
         }},
        {"chevron.png", 64,
         [](float u, float v)
         {
             // A black arrow head pointing along u on yellow, in a black frame: a sign at a bend.
             if (u < 0.05f || u > 0.95f || v < 0.05f || v > 0.95f)
                 return Hex(0x181818);
             const float fArm = 0.72f - std::fabs(v - 0.5f) * 0.8f;
             return std::fabs(u - fArm) < 0.13f ? Hex(0x181818) : Hex(0xF0C818);
         }},
        {"car_glass.png", 64,
         [](float u, float v)
         {
             // Tinted windows with a slanting reflection.
             const float fGlint = std::fabs(Fract(u + v * 0.6f) - 0.5f);
             return Mix(Hex(0x1C2A3A), Hex(0x8AA8C0), std::clamp((0.12f - fGlint) * 6.0f, 0.0f, 0.6f) + 0.25f * (1.0f - v));
         }},
        // Car paints beside the plain paints of the props.
        {"paint_silver.png", 64, [](float u, float v) { return Mix(Hex(0xB8C0C8), Hex(0xE0E6EC), Fractal(u, v, 2, 161, 2)); }},
        {"paint_cyan.png", 64, [](float u, float v) { return Scale(Hex(0x20A8C0), 0.95f + 0.08f * Fractal(u, v, 2, 162, 2)); }},
        {"paint_purple.png", 64, [](float u, float v) { return Scale(Hex(0x7A30B0), 0.95f + 0.08f * Fractal(u, v, 2, 163, 2)); }},
        {"paint_pink.png", 64, [](float u, float v) { return Scale(Hex(0xE05890), 0.95f + 0.08f * Fractal(u, v, 2, 164, 2)); }},
        {"paint_lime.png", 64, [](float u, float v) { return Scale(Hex(0x88C820), 0.95f + 0.08f * Fractal(u, v, 2, 165, 2)); }},
        {"paint_maroon.png", 64, [](float u, float v) { return Scale(Hex(0x8A2030), 0.95f + 0.08f * Fractal(u, v, 2, 166, 2)); }},
        {"ice_block.png", 64,
         [](float u, float v) { return Mix(Hex(0x9CC8E8), Hex(0xE8F6FF), Fractal(u, v, 2, 151, 4)); }},
    };
    return s_a;
}

// ---- Skies and rooms ----------------------------------------------------------------------------

enum class E_PLACE
{
    Table,    // the top of a table in a room: the room's floor far below
    Room,     // the floor of a room: its walls rise from the horizon
    Outdoors, // a sky over a horizon
};

struct sPlace
{
    const char* m_pUniverse;
    E_PLACE m_ePlace;
    uint32_t m_uLow, m_uHigh;   // walls (wainscot, wall) or sky (horizon, zenith)
    uint32_t m_uCeiling;        // ceiling, or the ground beyond the horizon
    uint32_t m_uAccent;         // window light, paintings' frames, or the horizon's silhouette
    const char* m_pGround;      // the ground's texture
    float m_fGroundRepeat;      // metres per repeat of the ground's texture
    bool m_bNight;              // dark windows with stars and a moon, a dimmed room
};

constexpr sPlace k_aPLACES[] = {
    {"FrBistrot", E_PLACE::Table, 0x5A3420, 0xD8C08C, 0xF0E6D0, 0xFFE8A0, "wood_grain.png", 24, false},
    {"WorldTest", E_PLACE::Table, 0x5A3420, 0xD8C08C, 0xF0E6D0, 0xFFD890, "wood_grain.png", 24, true}, // the bistro at night
    {"FrArena", E_PLACE::Room, 0x30303A, 0x50505C, 0x202028, 0xFFFFF0, "sand.png", 16, false},
    {"UkMiniGolf", E_PLACE::Outdoors, 0xD8ECF8, 0x3C7CD0, 0x4A8A3A, 0x2E6A2E, "grass.png", 24, false},
    {"GerBal", E_PLACE::Room, 0x6A1A22, 0xC8A868, 0xF4ECD8, 0xF8E8B0, "parquet.png", 12, false},
    {"UkStairs", E_PLACE::Room, 0x5A3A28, 0x6E8A9A, 0xF0F0E8, 0xE8E0C8, "carpet.png", 18, false},
    {"UsRoofs", E_PLACE::Outdoors, 0xF0C890, 0x3A5AA0, 0x5A5A60, 0x2A2A38, "gravel.png", 10, false},
    {"GerRamparts", E_PLACE::Outdoors, 0xE0E8F0, 0x5A88C8, 0x5A7A48, 0x4A6A40, "cobbles.png", 12, false},
    {"US_ToyStore", E_PLACE::Room, 0x3060B0, 0xF0E8D8, 0xF8F8F8, 0xF0C020, "tiles.png", 8, false},
    {"FR_Musee", E_PLACE::Room, 0x8A8278, 0xE8E4DA, 0xF8F6F0, 0xC09040, "marble.png", 30, false},
    {"Antartique", E_PLACE::Outdoors, 0xE8F0F8, 0x6A9AD0, 0xE8F0F8, 0xB8D0E8, "snow.png", 20, false},
    {"Labo", E_PLACE::Room, 0xA8B8B8, 0xE8F0F0, 0xF8FCFC, 0xB0E0F0, "lab_tiles.png", 8, false},
};

const sPlace& FindPlace(const std::string& sUniverse)
{
    for (const sPlace& r : k_aPLACES)
        if (sUniverse == r.m_pUniverse)
            return r;
    return k_aPLACES[0];
}

// A side face of a room seen from its middle: e is the height over the horizon (-1 down to 1
// up, the tangent of the elevation), u across the face.
// A window's glass at night, wy from its sill (0) to its top (1): the houses across the street
// with a few lit windows, then a dark sky with stars.
sRgb NightGlass(float u, float wy)
{
    const float fRoof = 0.22f + 0.18f * Random(int32_t(u * 20), 0, 191);
    if (wy < fRoof)
    {
        const bool bWindow = Fract(u * 120) < 0.45f && Fract(wy * 20) < 0.5f;
        const bool bLit = bWindow && Random(int32_t(u * 120), int32_t(wy * 20), 193) > 0.55f;
        return bLit ? Hex(0xF0C860) : Hex(0x141420);
    }
    if (Random(int32_t(u * 360), int32_t(wy * 140), 195) > 0.975f)
        return Hex(0xE8ECFF);
    return Mix(Hex(0x26305A), Hex(0x070B1E), std::sqrt(std::clamp((wy - fRoof) / (1.0f - fRoof), 0.0f, 1.0f)));
}

sRgb RoomWall(const sPlace& r, float u, float e, bool bOnTable)
{
    // At night the room is lit only by its lamps: everything but the windows' glass is darker.
    const auto Lit = [&r](const sRgb& c) { return r.m_bNight ? Scale(c, 0.45f) : c; };
    const float fFloor = bOnTable ? -0.25f : -0.02f; // where the walls meet the room's floor
    if (e < fFloor)
    {
        // The room's floor, planks seen at a slant, darker far below.
        const sRgb c = WoodGrain(Fract(u * 3), Fract(1.0f / std::max(0.05f, -e)), 0x8A5A30, 0x4A2A14, 4);
        return Lit(Scale(c, bOnTable ? 0.65f : 0.8f));
    }
    if (bOnTable && e < 0.0f)
    {
        // Chairs and other tables between the table's edge and the walls.
        const float fx = Fract(u * 6);
        if (fx > 0.2f && fx < 0.3f)
            return Lit(Hex(0x3A2414));
        if (fx > 0.55f && fx < 0.95f && e > -0.08f)
            return Lit(Scale(Hex(0x6A4028), 0.8f));
    }
    if (e > 0.78f)
        return Lit(Hex(r.m_uCeiling)); // ceiling seen at the top of the walls
    if (e > 0.72f)
        return Lit(Mix(Hex(r.m_uHigh), Hex(0xFFFFFF), 0.5f)); // cornice
    const float w = e - fFloor;
    if (w < 0.03f)
        return Lit(Hex(0x2A1A10)); // skirting
    // Windows, or paintings in a museum, two to a face.
    const float fx = Fract(u * 2);
    const bool bMuseum = std::string(r.m_pUniverse) == "FR_Musee";
    if (fx > 0.3f && fx < 0.7f && e > 0.2f && e < 0.62f)
    {
        const float wx = (fx - 0.3f) / 0.4f, wy = (e - 0.2f) / 0.42f;
        if (wx < 0.06f || wx > 0.94f || wy < 0.05f || wy > 0.95f)
            return Lit(bMuseum ? Hex(r.m_uAccent) : Hex(0xF0F0F0));
        if (bMuseum)
            return Lit(Mix(Hex(0x305070 + (uint32_t(u * 2) % 2) * 0x502000), Hex(0xE0C080), std::fabs(std::sin(wx * 7 + wy * 5))));
        if (std::fabs(wx - 0.5f) < 0.03f || std::fabs(wy - 0.5f) < 0.03f)
            return Lit(Hex(0xF0F0F0)); // the window's bars
        if (r.m_bNight)
            return NightGlass(u, wy);
        return Mix(Hex(r.m_uAccent), Hex(0x9AC8F0), wy);
    }
    if (w < 0.25f)
    {
        // Wainscot: panels of the low colour.
        const float fPanel = std::max(Lines(fx * 4, 1.0f, 0.05f), Lines(w, 0.25f, 0.02f));
        return Lit(Mix(Hex(r.m_uLow), Scale(Hex(r.m_uLow), 0.6f), fPanel));
    }
    // The wall: faint vertical stripes of wallpaper.
    return Lit(Scale(Hex(r.m_uHigh), Fract(u * 24) < 0.5f ? 1.0f : 0.94f));
}

sRgb OutdoorSide(const sPlace& r, float u, float e)
{
    // The horizon's silhouette: hills, a skyline or ice mountains.
    const std::string s = r.m_pUniverse;
    float fSkyline = 0.04f + 0.05f * Fractal(u, 0.5f, 4, 171, 3);
    if (s == "UsRoofs")
    {
        const int32_t i = int32_t(u * 24);
        fSkyline = 0.05f + 0.25f * Random(i, 0, 173) * Random(i, 1, 175);
    }
    else if (s == "Antartique")
        fSkyline = 0.02f + 0.18f * std::pow(Fractal(u, 0.3f, 3, 177, 4), 2.0f);
    if (e < 0.0f)
        return Scale(Hex(r.m_uCeiling), 0.85f + 0.15f * Fractal(u, -e, 8, 179, 3));
    if (e < fSkyline)
    {
        sRgb c = Hex(r.m_uAccent);
        if (s == "UsRoofs" && Random(int32_t(u * 240), int32_t(e * 120), 181) > 0.7f)
            c = Hex(0xF0D070); // lit windows
        return c;
    }
    // Sky from the horizon's colour up to the zenith's, with clouds.
    const float t = std::clamp(e / 0.8f, 0.0f, 1.0f);
    sRgb c = Mix(Hex(r.m_uLow), Hex(r.m_uHigh), std::sqrt(t));
    const float fCloud = Fractal(u * 2, e * 3, 3, 183, 5);
    return Mix(c, Hex(0xFFFFFF), std::clamp((fCloud - 0.55f) * 3.0f, 0.0f, 0.85f) * (1.0f - 0.5f * t));
}
} // namespace

// ---- Universe models ----------------------------------------------------------------------------

namespace
{
// The shapes of sdModel at a place.
void Move(sdPart& rPart, size_t uFrom, float x, float y, float z)
{
    for (size_t i = uFrom; i < rPart.m_aVertices.size(); ++i)
    {
        rPart.m_aVertices[i].m_aPosition[0] += x;
        rPart.m_aVertices[i].m_aPosition[1] += y;
        rPart.m_aVertices[i].m_aPosition[2] += z;
    }
}

void Column(sdPart& rPart, float x, float z, float fRadius, float y0, float y1,
            uint32_t uSides = 10, uint32_t uCaps = sdModel::k_CAPS)
{
    const size_t u = rPart.m_aVertices.size();
    sdModel::Cylinder(rPart, fRadius, y0, y1, uSides, false, uCaps);
    Move(rPart, u, x, 0, z);
}

void Ball(sdPart& rPart, float x, float y, float z, float fRadius, uint32_t uRings = 6, uint32_t uSides = 10)
{
    const size_t u = rPart.m_aVertices.size();
    sdModel::Sphere(rPart, fRadius, 0, uRings, uSides);
    Move(rPart, u, x, y, z);
}

// A box centred on (x, z) standing on y0; without its base when that stands on a surface.
void Block(sdPart& rPart, float x, float z, float w, float d, float y0, float y1, bool bBase = true)
{
    sdModel::Box(rPart, x - w / 2, y0, z - d / 2, x + w / 2, y1, z + d / 2, 1.0f, bBase);
}

// A place on the ring of the given radius, at angle a (radians) from +x.
void OnRing(float r, float a, float& x, float& z)
{
    x = r * std::cos(a), z = r * std::sin(a);
}

// A box centred on (x, z) from y0 to y1 with its texture repeated every fRepeat metres, so that
// a big wall keeps the texture's bricks and windows at their size.
void Slab(sdPart& rPart, float x, float z, float w, float d, float y0, float y1, float fRepeat)
{
    sdModel::Box(rPart, x - w / 2, y0, z - d / 2, x + w / 2, y1, z + d / 2, fRepeat);
}

// A flat-shaded triangle whose front faces away from the point (cx, cy, cz).
void Facet(sdPart& rPart, const float* a, const float* b, const float* c, float cx, float cy, float cz,
           float fRepeat)
{
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float fLength = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (fLength <= 0.0f)
        return;
    const float fOut = (a[0] - cx) * n[0] + (a[1] - cy) * n[1] + (a[2] - cz) * n[2];
    for (float& f : n)
        f *= (fOut < 0 ? -1.0f : 1.0f) / fLength;
    const float k = 1.0f / fRepeat;
    sdModel::Triangle(rPart, {{a[0], a[1], a[2]}, {n[0], n[1], n[2]}, {(a[0] + a[2]) * k, a[1] * k}},
                      {{b[0], b[1], b[2]}, {n[0], n[1], n[2]}, {(b[0] + b[2]) * k, b[1] * k}},
                      {{c[0], c[1], c[2]}, {n[0], n[1], n[2]}, {(c[0] + c[2]) * k, c[1] * k}});
}

// A roof's ridge along x or z over the box (x, z, w, d) from y0 up to y1: two slopes and two gables.
void Pitched(sdPart& rSlopes, sdPart& rGables, float x, float z, float w, float d, float y0, float y1, bool bAlongX)
{
    const float hx = w / 2, hz = d / 2;
    float r0[3], r1[3];
    if (bAlongX)
        r0[0] = x - hx, r0[1] = y1, r0[2] = z, r1[0] = x + hx, r1[1] = y1, r1[2] = z;
    else
        r0[0] = x, r0[1] = y1, r0[2] = z - hz, r1[0] = x, r1[1] = y1, r1[2] = z + hz;
    const float c[4][3] = {{x - hx, y0, z - hz}, {x + hx, y0, z - hz}, {x + hx, y0, z + hz}, {x - hx, y0, z + hz}};
    const float cy = y0;
    if (bAlongX)
    {
        Facet(rSlopes, c[0], c[1], r1, x, cy, z, 8), Facet(rSlopes, c[0], r1, r0, x, cy, z, 8);
        Facet(rSlopes, c[3], c[2], r1, x, cy, z, 8), Facet(rSlopes, c[3], r1, r0, x, cy, z, 8);
        Facet(rGables, c[0], c[3], r0, x, cy, z, 8), Facet(rGables, c[1], c[2], r1, x, cy, z, 8);
    }
    else
    {
        Facet(rSlopes, c[0], c[3], r1, x, cy, z, 8), Facet(rSlopes, c[0], r1, r0, x, cy, z, 8);
        Facet(rSlopes, c[1], c[2], r1, x, cy, z, 8), Facet(rSlopes, c[1], r1, r0, x, cy, z, 8);
        Facet(rGables, c[0], c[1], r0, x, cy, z, 8), Facet(rGables, c[3], c[2], r1, x, cy, z, 8);
    }
}

// An iceberg: rings of jagged ice narrowing upwards to a crooked peak, every facet flat, its top
// under snow. w across at the water line, h above it.
void Iceberg(sdPart& rIce, sdPart& rSnow, float x, float z, float w, float h, float fBase, uint32_t uSeed)
{
    constexpr int k_SIDES = 9;
    const float afLevel[4] = {fBase, 0.45f * h, 0.75f * h, 0.92f * h};
    const float afWidth[4] = {0.55f, 0.5f, 0.34f, 0.16f};
    float p[4][k_SIDES][3];
    for (int r = 0; r < 4; ++r)
    {
        const float ox = (Random(r, 1, uSeed) - 0.5f) * 0.25f * w * r / 3, oz = (Random(r, 2, uSeed) - 0.5f) * 0.25f * w * r / 3;
        for (int i = 0; i < k_SIDES; ++i)
        {
            const float a = (i + 0.4f * Random(r, i, uSeed + 7)) * 2 * k_PI / k_SIDES;
            const float fRadius = w * afWidth[r] * (0.7f + 0.5f * Random(i, r, uSeed + 3));
            p[r][i][0] = x + ox + fRadius * std::cos(a);
            p[r][i][1] = afLevel[r] + (r > 0 ? (Random(i, r, uSeed + 5) - 0.5f) * 0.12f * h : 0.0f);
            p[r][i][2] = z + oz + fRadius * std::sin(a);
        }
    }
    const float aPeak[3] = {x + (Random(9, 9, uSeed) - 0.5f) * 0.2f * w, h, z + (Random(8, 9, uSeed) - 0.5f) * 0.2f * w};
    const float cy = 0.4f * h;
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < k_SIDES; ++i)
        {
            const int j = (i + 1) % k_SIDES;
            sdPart& rPart = r == 2 ? rSnow : rIce;
            Facet(rPart, p[r][i], p[r][j], p[r + 1][j], x, cy, z, 12);
            Facet(rPart, p[r][i], p[r + 1][j], p[r + 1][i], x, cy, z, 12);
        }
    for (int i = 0; i < k_SIDES; ++i)
        Facet(rSnow, p[3][i], p[3][(i + 1) % k_SIDES], aPeak, x, cy, z, 12);
}

struct sBuilder
{
    sdModel& m;
    std::vector<std::pair<std::string, uint32_t>> m_aParts; // texture, part index
    // The palette part's vertices from m_uSwatchFrom on take the swatch at m_aSwatchUv.
    size_t m_uSwatchFrom = 0;
    float m_aSwatchUv[2] = {-1, -1};
    // Gives the vertices added since the last call on the palette part their swatch.
    void CloseSwatch()
    {
        if (m_aSwatchUv[0] < 0)
            return;
        const float aUv[2] = {m_aSwatchUv[0], m_aSwatchUv[1]};
        sdPart* pPalette = nullptr;
        for (const auto& r : m_aParts)
            if (r.first == "palette.png")
                pPalette = &m.m_aParts[r.second];
        m_aSwatchUv[0] = -1;
        if (pPalette == nullptr)
            return;
        sdPart& rPalette = *pPalette;
        for (size_t i = m_uSwatchFrom; i < rPalette.m_aVertices.size(); ++i)
            rPalette.m_aVertices[i].m_aUv[0] = aUv[0], rPalette.m_aVertices[i].m_aUv[1] = aUv[1];
    }
    // The part of one texture (one atomic per texture, so the props cost few draws); plain
    // colours share the palette's part.
    sdPart& Of(const char* pTexture)
    {
        if (m_aSwatchUv[0] >= 0)
            CloseSwatch();
        float u, v;
        if (sdWorlds::PaletteUv(pTexture, u, v))
        {
            sdPart& rPalette = Of("palette.png");
            m_uSwatchFrom = rPalette.m_aVertices.size();
            m_aSwatchUv[0] = u, m_aSwatchUv[1] = v;
            return rPalette;
        }
        for (const auto& r : m_aParts)
            if (r.first == pTexture)
                return m.m_aParts[r.second];
        const uint32_t uMaterial = m.AddMaterial(std::string("Decor_") + std::to_string(m_aParts.size()), pTexture, k_WHITE);
        m.AddPart(uMaterial);
        m_aParts.push_back({pTexture, uint32_t(m.m_aParts.size() - 1)});
        return m.m_aParts.back();
    }
};

void Ground(sdModel& m, const sPlace& r)
{
    sdPart& rPart = m.AddPart(m.AddMaterial("Floor", r.m_pGround, k_WHITE));
    const float up[3] = {0, 1, 0};
    // Tiles of 50 m, so that the texture coordinates stay small.
    for (int i = -2; i < 2; ++i)
        for (int j = -2; j < 2; ++j)
        {
            const float x = 50.0f * i, z = 50.0f * j;
            const float a[3] = {x, 0, z}, b[3] = {x, 0, z + 50}, c[3] = {x + 50, 0, z + 50},
                        d[3] = {x + 50, 0, z};
            sdModel::Quad(rPart, a, b, c, d, up, r.m_fGroundRepeat);
        }
}

// The ground's rim: a band round the edge from fTop down to fBottom.
void Rim(sBuilder& b, const char* pTexture, float fTop, float fBottom, float fOut)
{
    sdPart& p = b.Of(pTexture);
    const float e = k_EDGE;
    sdModel::Box(p, -e - fOut, fBottom, -e - fOut, e + fOut, fTop, -e);
    sdModel::Box(p, -e - fOut, fBottom, e, e + fOut, fTop, e + fOut);
    sdModel::Box(p, -e - fOut, fBottom, -e, -e, fTop, e);
    sdModel::Box(p, e, fBottom, -e, e + fOut, fTop, e);
}

// A glass (a tumbler), a plate with cutlery, a bottle: table things at car scale. On a solid
// table top, which hides what is under them from every side, they stand without their bases (the
// bottle's neck stands on the bottle).
void TableThings(sBuilder& b, float x, float y, float z, uint32_t uSeed, bool bOnSolidTop)
{
    const uint32_t uCaps = bOnSolidTop ? sdModel::k_CAP_TO : sdModel::k_CAPS;
    const bool bBase = !bOnSolidTop;
    Column(b.Of("paint_white.png"), x, z, 14, y, y + 1.2f, 12, uCaps);      // plate
    Column(b.Of("glass.png"), x + 22, z - 6, 5, y, y + 14, 8, uCaps);       // glass
    Column(b.Of("metal.png"), x - 18, z, 0.8f, y, y + 0.5f, 4, uCaps);      // knife handle
    Block(b.Of("metal.png"), x - 18, z, 1.6f, 24, y, y + 0.4f, bBase);      // knife
    Block(b.Of("metal.png"), x + 16, z + 10, 1.6f, 22, y, y + 0.4f, bBase); // fork
    if (uSeed % 2 == 0)
    {
        Column(b.Of("paint_green.png"), x - 10, z + 24, 4.5f, y, y + 20, 8, uCaps); // bottle
        Column(b.Of("paint_green.png"), x - 10, z + 24, 1.6f, y + 20, y + 28, 6, uCaps);
    }
}

void Bistro(sBuilder& b)
{
    // This table's edge and legs: the ground is its top.
    Rim(b, "wood_dark.png", 0.0f, -5.0f, 3.0f);
    for (const float sx : {-1.0f, 1.0f})
        for (const float sz : {-1.0f, 1.0f})
            Block(b.Of("wood_dark.png"), sx * 90, sz * 90, 8, 8, -160, -5);
    // Other tables round it with their glasses and plates, the pool table and the table football.
    for (int i = 0; i < 6; ++i)
    {
        float x, z;
        OnRing(290, i * 2 * k_PI / 6 + 0.4f, x, z);
        if (i == 1)
        {
            // The pool table: green felt in wooden rails, six black pockets.
            Block(b.Of("felt.png"), x, z, 150, 80, -30, -4);
            Block(b.Of("wood_dark.png"), x, z - 42, 158, 6, -30, 0);
            Block(b.Of("wood_dark.png"), x, z + 42, 158, 6, -30, 0);
            Block(b.Of("wood_dark.png"), x - 77, z, 6, 80, -30, 0);
            Block(b.Of("wood_dark.png"), x + 77, z, 6, 80, -30, 0);
            for (const float px : {-72.0f, 0.0f, 72.0f})
                for (const float pz : {-37.0f, 37.0f})
                    Column(b.Of("paint_black.png"), x + px, z + pz, 5, -4, -3.8f, 8,
                           sdModel::k_CAP_TO); // on the felt
            for (int k = 0; k < 5; ++k)
                Ball(b.Of(k % 2 ? "paint_red.png" : "paint_yellow.png"), x - 20 + 8 * k, -1.0f, z + 4 * (k % 3), 3, 4, 8);
            for (const float lx : {-65.0f, 65.0f})
                Block(b.Of("wood_dark.png"), x + lx, z, 8, 60, -160, -30);
            continue;
        }
        if (i == 4)
        {
            // The table football: a box with its rods and the little players.
            Block(b.Of("wood_dark.png"), x, z, 120, 70, -40, 0);
            Block(b.Of("felt.png"), x, z, 112, 62, -40, 0.2f);
            for (int k = 0; k < 8; ++k)
            {
                const float rx = x - 49 + 14 * k;
                sdPart& rRod = b.Of("metal.png");
                const size_t u = rRod.m_aVertices.size();
                sdModel::Cylinder(rRod, 1.0f, -55, 55, 6, true);
                for (size_t v = u; v < rRod.m_aVertices.size(); ++v)
                {
                    // along z: swap x and z
                    std::swap(rRod.m_aVertices[v].m_aPosition[0], rRod.m_aVertices[v].m_aPosition[2]);
                    std::swap(rRod.m_aVertices[v].m_aNormal[0], rRod.m_aVertices[v].m_aNormal[2]);
                }
                Move(rRod, u, rx, 10, z);
                for (int p = -1; p <= 1; ++p)
                    Block(b.Of(k % 2 ? "paint_red.png" : "paint_blue.png"), rx, z + 18 * p, 3, 4, 2, 16);
            }
            for (const float lx : {-52.0f, 52.0f})
                Block(b.Of("wood_dark.png"), x + lx, z, 8, 50, -160, -40);
            continue;
        }
        // The round tables stand further off and smaller than the games: their textured, lit
        // tops cost two to three times a pixel of the room's walls they hide. At 430 the two
        // behind the start leave a view of the whole table from above and behind it, and a car
        // on this table still sees tables all round on the horizon.
        OnRing(430, i * 2 * k_PI / 6 + 0.4f, x, z);
        Column(b.Of("wood_grain.png"), x, z, 60, -6, 0, 16);
        Column(b.Of("metal.png"), x, z, 5, -160, -6, 6, sdModel::k_CAP_FROM); // under the top
        TableThings(b, x, 0, z, uint32_t(i), true);
        // A chair beside it: seat and back.
        float cx, cz;
        OnRing(510, i * 2 * k_PI / 6 + 0.4f, cx, cz);
        Block(b.Of("wood_dark.png"), cx, cz, 40, 40, -60, -52);
        Block(b.Of("wood_dark.png"), cx, cz, 44, 5, -52, 10);
    }
    // Things at the corners of this table, just beyond its edge.
    TableThings(b, 128, 0, 128, 0, false); // beyond the ground, seen from below
}

void Arena(sBuilder& b)
{
    Rim(b, "paint_white.png", 1.5f, -1.0f, 2.0f);
    // Tiers of stands on the four sides, the crowd on their fronts, floodlights at the corners.
    for (int t = 0; t < 6; ++t)
    {
        const float r0 = 115 + 14 * t, y0 = 0, y1 = 6 + 8 * t;
        sdPart& p = b.Of("crowd.png");
        sdModel::Box(p, -r0 - 14, y0, -r0 - 14, r0 + 14, y1, -r0);
        sdModel::Box(p, -r0 - 14, y0, r0, r0 + 14, y1, r0 + 14);
        sdModel::Box(p, -r0 - 14, y0, -r0, -r0, y1, r0);
        sdModel::Box(p, r0, y0, -r0, r0 + 14, y1, r0);
    }
    Rim(b, "paint_red.png", 4.0f, 0.0f, 12.0f);
    for (const float sx : {-1.0f, 1.0f})
        for (const float sz : {-1.0f, 1.0f})
        {
            Column(b.Of("metal.png"), sx * 210, sz * 210, 3, 0, 140, 8);
            Block(b.Of("paint_white.png"), sx * 205, sz * 205, 24, 24, 140, 152);
        }
}

void MiniGolf(sBuilder& b)
{
    Rim(b, "wood_grain.png", 1.2f, -2.0f, 1.5f);
    // Hedges, trees and a windmill.
    for (int i = 0; i < 4; ++i)
    {
        const float s = i < 2 ? -1.0f : 1.0f;
        if (i % 2 == 0)
            Block(b.Of("leaves.png"), 0, s * 125, 260, 12, -2, 10);
        else
            Block(b.Of("leaves.png"), s * 125, 0, 12, 260, -2, 10);
    }
    Block(b.Of("grass.png"), 0, 0, 700, 700, -3, -2);
    for (int i = 0; i < 14; ++i)
    {
        float x, z;
        OnRing(200 + 60 * Random(i, 1, 191), i * 2 * k_PI / 14, x, z);
        const float h = 30 + 20 * Random(i, 2, 193);
        Column(b.Of("wood_dark.png"), x, z, 3, -2, h, 6);
        Ball(b.Of("leaves.png"), x, h + 10, z, 18);
    }
    Block(b.Of("paint_white.png"), 0, 240, 40, 40, -2, 60);
    Column(b.Of("paint_red.png"), 0, 240, 24, 60, 64, 4);
    Block(b.Of("wood_dark.png"), 0, 218, 4, 4, 30, 90);
    Block(b.Of("wood_dark.png"), 0, 218, 60, 4, 58, 62);
    Block(b.Of("paint_black.png"), 0, 219.5f, 14, 2, -2, 20);
}

void Ballroom(sBuilder& b)
{
    Rim(b, "gold.png", 0.6f, -0.5f, 1.0f);
    Block(b.Of("marble.png"), 0, 0, 800, 800, -1, -0.5f);
    for (int i = 0; i < 16; ++i)
    {
        float x, z;
        OnRing(160, (i + 0.5f) * 2 * k_PI / 16, x, z);
        Column(b.Of("cream.png"), x, z, 8, 0, 150, 12);
        Block(b.Of("gold.png"), x, z, 20, 20, 0, 6);
        Block(b.Of("gold.png"), x, z, 20, 20, 150, 158);
    }
    // Chandeliers and sofas.
    for (int i = 0; i < 4; ++i)
    {
        float x, z;
        OnRing(120, i * k_PI / 2 + k_PI / 4, x, z);
        Column(b.Of("gold.png"), x, z, 0.6f, 100, 180, 4);
        Ball(b.Of("glass.png"), x, 94, z, 10);
        Column(b.Of("gold.png"), x, z, 14, 92, 94, 12);
        OnRing(220, i * k_PI / 2, x, z);
        Block(b.Of("carpet.png"), x, z, 60, 60, 0, 14);
        Block(b.Of("carpet.png"), x * 1.12f, z * 1.12f, 60, 60, 0, 34);
    }
}

void Stairs(sBuilder& b)
{
    // Steps up beyond the far edge, down beyond the near one; banisters at the sides.
    for (int k = 0; k < 8; ++k)
    {
        const float zf = k_EDGE + 2 + 26 * k, h = 16 * (k + 1);
        Block(b.Of("carpet.png"), 0, zf + 13, 200, 26, h - 16, h);
        Block(b.Of("wood_dark.png"), 0, zf + 0.5f, 202, 1.5f, h - 1.5f, h + 0.5f);
        const float zn = -k_EDGE - 2 - 26 * k, hn = -16.0f * (k + 1);
        Block(b.Of("carpet.png"), 0, zn - 13, 200, 26, hn - 2, hn);
    }
    Rim(b, "wood_dark.png", 0.5f, -16.0f, 2.0f);
    // Banisters: balusters under a rail (the room's walls are the sky box's).
    for (const float sx : {-1.0f, 1.0f})
    {
        Block(b.Of("wood_dark.png"), sx * 108, 0, 6, 240, -6, 0.5f);
        for (int k = -4; k <= 4; ++k)
            Column(b.Of("paint_white.png"), sx * 108, k * 26.0f, 1.5f, 0.5f, 40, 6);
        Block(b.Of("wood_dark.png"), sx * 108, 0, 5, 240, 40, 45);
    }
}

void Roofs(sBuilder& b)
{
    // A parapet round the roof, chimneys and a water tank on it, other buildings around.
    Rim(b, "stone.png", 3.0f, -200.0f, 3.0f);
    for (int i = 0; i < 6; ++i)
    {
        const float x = -75.0f + 30 * i;
        Block(b.Of("facade.png"), x, 108, 10, 8, 0, 20 + 6 * (i % 3));
        Column(b.Of("paint_black.png"), x, 108, 2, 20 + 6 * (i % 3), 28 + 6 * (i % 3), 6);
    }
    Column(b.Of("wood_dark.png"), 125, 125, 16, 40, 70, 12);
    for (const float sx : {-8.0f, 8.0f})
        for (const float sz : {-8.0f, 8.0f})
            Column(b.Of("metal.png"), 125 + sx, 125 + sz, 1.2f, -200, 40, 4);
    for (int i = 0; i < 16; ++i)
    {
        float x, z;
        OnRing(240 + 60 * Random(i, 3, 201), i * 2 * k_PI / 16, x, z);
        const float h = -40 + 120 * Random(i, 4, 203);
        // Brick and windows at a building's scale, a cornice, and a roof of one of three kinds.
        Slab(b.Of("facade.png"), x, z, 70, 70, -300, h, 24);
        Slab(b.Of("stone.png"), x, z, 74, 74, h, h + 3, 6);
        switch (i % 3)
        {
        case 0:
        {
            sdPart& rSlopes = b.Of("roof_tiles.png");
            const size_t uSlopes = &rSlopes - b.m.m_aParts.data();
            Pitched(b.m.m_aParts[uSlopes], b.Of("facade.png"), x, z, 74, 74, h + 3, h + 30, i % 2 == 0);
            break;
        }
        case 1:
            Slab(b.Of("gravel.png"), x, z, 70, 70, h + 3, h + 3.5f, 10);
            Slab(b.Of("facade.png"), x + 14, z - 12, 16, 14, h + 3.5f, h + 13, 24);
            for (const float sx : {-6.0f, 6.0f})
                for (const float sz : {-6.0f, 6.0f})
                    Column(b.Of("metal.png"), x - 14 + sx, z + 14 + sz, 0.8f, h + 3.5f, h + 14, 4);
            Column(b.Of("wood_dark.png"), x - 14, z + 14, 10, h + 14, h + 28, 12);
            break;
        default:
            Slab(b.Of("gravel.png"), x, z, 70, 70, h + 3, h + 3.5f, 10);
            for (int k = 0; k < 3; ++k)
                Block(b.Of("metal.png"), x - 16 + 16 * k, z + 10, 10, 8, h + 3.5f, h + 9);
            Block(b.Of("glass.png"), x, z - 14, 24, 12, h + 3.5f, h + 6);
            break;
        }
    }
}

void Ramparts(sBuilder& b)
{
    // Battlements round the walk, towers at the corners.
    Rim(b, "stone.png", 4.0f, -60.0f, 6.0f);
    for (int k = -9; k <= 9; k += 2)
        for (const float s : {-1.0f, 1.0f})
        {
            Block(b.Of("stone.png"), k * 10.0f, s * 103, 8, 6, 4, 10);
            Block(b.Of("stone.png"), s * 103, k * 10.0f, 6, 8, 4, 10);
        }
    for (const float sx : {-1.0f, 1.0f})
        for (const float sz : {-1.0f, 1.0f})
        {
            Column(b.Of("stone.png"), sx * 118, sz * 118, 20, -60, 40, 12);
            Column(b.Of("paint_red.png"), sx * 118, sz * 118, 22, 40, 42, 12);
            sdPart& rRoof = b.Of("paint_red.png");
            const size_t u = rRoof.m_aVertices.size();
            for (int i = 0; i < 12; ++i)
            {
                const float a0 = i * 2 * k_PI / 12, a1 = (i + 1) * 2 * k_PI / 12;
                const sdVertex t{{0, 72, 0}, {0, 1, 0}, {0.5f, 0}};
                const sdVertex p{{22 * std::cos(a0), 42, 22 * std::sin(a0)}, {std::cos(a0), 0.6f, std::sin(a0)}, {0, 1}};
                const sdVertex q{{22 * std::cos(a1), 42, 22 * std::sin(a1)}, {std::cos(a1), 0.6f, std::sin(a1)}, {1, 1}};
                sdModel::Triangle(rRoof, t, p, q);
            }
            Move(rRoof, u, sx * 118, 0, sz * 118);
        }
    Block(b.Of("grass.png"), 0, 0, 900, 900, -61, -60);
}

void ToyStore(sBuilder& b)
{
    Rim(b, "paint_yellow.png", 0.8f, -0.5f, 1.0f);
    Block(b.Of("tiles.png"), 0, 0, 800, 800, -1, -0.5f);
    // Shelves of toy boxes, giant building blocks and a ball.
    for (int i = 0; i < 4; ++i)
    {
        const float a = i * k_PI / 2;
        const float c = std::cos(a), s = std::sin(a);
        const float x = 170 * c, z = 170 * s;
        const float w = std::fabs(c) > 0.5f ? 30 : 260, d = std::fabs(c) > 0.5f ? 260 : 30;
        for (int k = 0; k < 4; ++k)
        {
            Block(b.Of("metal.png"), x, z, w + 4, d + 4, 45.0f * k, 45.0f * k + 3);
            Slab(b.Of("toys.png"), x, z, w, d, 45.0f * k + 3, 45.0f * k + 40, 37);
        }
    }
    static const char* k_apBLOCKS[] = {"paint_red.png", "paint_blue.png", "paint_yellow.png", "paint_green.png"};
    for (int i = 0; i < 8; ++i)
    {
        float x, z;
        OnRing(125, i * 2 * k_PI / 8 + 0.3f, x, z);
        Block(b.Of(k_apBLOCKS[i % 4]), x, z, 16, 16, 0, 16);
        if (i % 2 == 0)
            Block(b.Of(k_apBLOCKS[(i + 1) % 4]), x, z, 16, 16, 16, 32);
    }
    // Beach balls with a white band, toy cars and a spinning top on the floor between the shelves.
    for (const auto& t : {std::pair<float, float>{120, -120}, {-128, 118}})
    {
        Ball(b.Of(t.first > 0 ? "paint_red.png" : "paint_blue.png"), t.first, 20, t.second, 20, 8, 12);
        Column(b.Of("paint_white.png"), t.first, t.second, 20.4f, 17, 23, 24);
    }
    static const char* const k_apCARS[] = {"paint_red.png", "paint_blue.png", "paint_green.png"};
    for (int i = 0; i < 3; ++i)
    {
        float x, z;
        OnRing(128, i * 2 * k_PI / 3 + 1.2f, x, z);
        const bool bAlongX = std::fabs(x) < std::fabs(z);
        const float w = bAlongX ? 40 : 18, d = bAlongX ? 18 : 40;
        Block(b.Of(k_apCARS[i]), x, z, w, d, 5, 14);
        Block(b.Of("glass.png"), x, z, w * (bAlongX ? 0.5f : 0.85f), d * (bAlongX ? 0.85f : 0.5f), 14, 21);
        Block(b.Of(k_apCARS[i]), x, z, w * (bAlongX ? 0.52f : 0.88f), d * (bAlongX ? 0.88f : 0.52f), 21, 22);
        for (const float sa : {-1.0f, 1.0f})
            for (const float sb : {-1.0f, 1.0f})
            {
                sdPart& rWheel = b.Of("tyre.png");
                const size_t u = rWheel.m_aVertices.size();
                sdModel::Cylinder(rWheel, 5, -2, 2, 12, true);
                if (!bAlongX)
                    for (size_t v = u; v < rWheel.m_aVertices.size(); ++v)
                    {
                        std::swap(rWheel.m_aVertices[v].m_aPosition[0], rWheel.m_aVertices[v].m_aPosition[2]);
                        std::swap(rWheel.m_aVertices[v].m_aNormal[0], rWheel.m_aVertices[v].m_aNormal[2]);
                    }
                Move(rWheel, u, x + (bAlongX ? sa * 13 : sb * 10), 5, z + (bAlongX ? sb * 10 : sa * 13));
            }
    }
    sdPart& rTop = b.Of("paint_yellow.png");
    const size_t uTop = rTop.m_aVertices.size();
    for (int i = 0; i < 16; ++i)
    {
        // A cone on its tip under a wide disc.
        const float a0 = i * 2 * k_PI / 16, a1 = (i + 1) * 2 * k_PI / 16;
        const sdVertex t{{0, 0, 0}, {0, -1, 0}, {0.5f, 1}};
        const sdVertex p{{18 * std::cos(a0), 16, 18 * std::sin(a0)}, {std::cos(a0), -1.1f, std::sin(a0)}, {0, 0}};
        const sdVertex q{{18 * std::cos(a1), 16, 18 * std::sin(a1)}, {std::cos(a1), -1.1f, std::sin(a1)}, {1, 0}};
        sdModel::Triangle(rTop, t, p, q);
    }
    Move(rTop, uTop, -118, 0, -124);
    Column(b.Of("paint_red.png"), -118, -124, 18, 16, 20, 16);
    Column(b.Of("wood_grain.png"), -118, -124, 2, 20, 32, 8);
}

void Museum(sBuilder& b)
{
    Rim(b, "stone.png", 0.6f, -0.5f, 1.0f);
    Block(b.Of("marble.png"), 0, 0, 800, 800, -1, -0.5f);
    // Pedestals with statues, rope barriers on brass posts, pillars, paintings on screens.
    for (int i = 0; i < 8; ++i)
    {
        float x, z;
        OnRing(135, i * 2 * k_PI / 8 + k_PI / 8, x, z);
        Block(b.Of("marble.png"), x, z, 18, 18, 0, 22);
        if (i % 2 == 0)
            Ball(b.Of("stone.png"), x, 34, z, 12);
        else
        {
            Column(b.Of("gold.png"), x, z, 6, 22, 46, 8);
            Ball(b.Of("gold.png"), x, 50, z, 6);
        }
        OnRing(200, i * 2 * k_PI / 8, x, z);
        Column(b.Of("cream.png"), x, z, 10, 0, 200, 12);
    }
    // The ropes stand about twice a car's height: seen from behind a car at the floor's edge
    // they cross the lower view, not the whole top of it.
    for (int k = -8; k <= 8; ++k)
        for (const float s : {-1.0f, 1.0f})
        {
            Column(b.Of("gold.png"), k * 12.0f, s * 106, 0.25f, 0, 3, 6);
            Column(b.Of("gold.png"), s * 106, k * 12.0f, 0.25f, 0, 3, 6);
        }
    Block(b.Of("paint_red.png"), 0, 106, 200, 0.25f, 2.4f, 2.7f);
    Block(b.Of("paint_red.png"), 0, -106, 200, 0.25f, 2.4f, 2.7f);
    Block(b.Of("paint_red.png"), 106, 0, 0.25f, 200, 2.4f, 2.7f);
    Block(b.Of("paint_red.png"), -106, 0, 0.25f, 200, 2.4f, 2.7f);
    for (int i = 0; i < 4; ++i)
    {
        const float a = i * k_PI / 2, c = std::cos(a), s = std::sin(a);
        const bool bX = std::fabs(c) > 0.5f;
        Block(b.Of("cream.png"), 250 * c, 250 * s, bX ? 4 : 160, bX ? 160 : 4, 0, 110);
        Block(b.Of("painting.png"), 246 * c, 246 * s, bX ? 2 : 90, bX ? 90 : 2, 30, 90);
    }
}

void Antarctic(sBuilder& b)
{
    Rim(b, "ice_block.png", 0.5f, -6.0f, 2.0f);
    Block(b.Of("water.png"), 0, 0, 1200, 1200, -4, -3);
    // Ice floes and icebergs, and a few penguins watching.
    for (int i = 0; i < 12; ++i)
    {
        float x, z;
        OnRing(190 + 120 * Random(i, 5, 211), i * 2 * k_PI / 12, x, z);
        const float w = 40 + 40 * Random(i, 6, 213), h = 14 + 60 * Random(i, 7, 215);
        b.Of("ice_block.png");
        b.Of("snow.png");
        sdPart& rIce = b.Of("ice_block.png");
        const size_t uIce = &rIce - b.m.m_aParts.data();
        sdPart& rSnow = b.Of("snow.png");
        Iceberg(b.m.m_aParts[uIce], rSnow, x, z, w, h, -4, 217 + uint32_t(i));
    }
    for (int i = 0; i < 5; ++i)
    {
        const float x = -40.0f + 20 * i, z = 118;
        Block(b.Of("snow.png"), x, z, 14, 14, -4, 0);
        Ball(b.Of("paint_black.png"), x, 5, z, 3.2f);
        Ball(b.Of("paint_white.png"), x, 5, z - 1.2f, 2.6f);
        Ball(b.Of("paint_black.png"), x, 10, z, 2.2f);
        Block(b.Of("paint_orange.png"), x, z - 2.4f, 1.2f, 1.6f, 9.6f, 10.2f);
    }
}

void Lab(sBuilder& b)
{
    Rim(b, "metal.png", 1.0f, -1.0f, 1.5f);
    Block(b.Of("lab_tiles.png"), 0, 0, 800, 800, -1.5f, -1);
    // Benches with flasks along the walls.
    for (int i = 0; i < 4; ++i)
    {
        const float a = i * k_PI / 2, c = std::cos(a), s = std::sin(a);
        const bool bX = std::fabs(c) > 0.5f;
        Block(b.Of("paint_white.png"), 150 * c, 150 * s, bX ? 40 : 240, bX ? 240 : 40, 0, 40);
        Block(b.Of("paint_black.png"), 150 * c, 150 * s, bX ? 44 : 244, bX ? 244 : 44, 40, 42);
        for (int k = -2; k <= 2; ++k)
        {
            const float x = 150 * c + (bX ? 0 : 40.0f * k), z = 150 * s + (bX ? 40.0f * k : 0);
            Column(b.Of("glass.png"), x, z, 6, 42, 54, 10);
            Column(b.Of("glass.png"), x, z, 2, 54, 66, 8);
        }
    }
}

void Plain(sBuilder& b)
{
    Rim(b, "metal.png", 0.5f, -2.0f, 1.0f);
}
} // namespace

void sdWorlds::Universe(sdModel& rModel, const std::string& sUniverse)
{
    const sPlace& r = FindPlace(sUniverse);
    Ground(rModel, r);
    sBuilder b{rModel, {}};
    static const std::pair<const char*, void (*)(sBuilder&)> k_aBUILDERS[] = {
        {"FrBistrot", Bistro},   {"WorldTest", Bistro},    {"FrArena", Arena},
        {"UkMiniGolf", MiniGolf},
        {"GerBal", Ballroom},    {"UkStairs", Stairs},     {"UsRoofs", Roofs},
        {"GerRamparts", Ramparts}, {"US_ToyStore", ToyStore}, {"FR_Musee", Museum},
        {"Antartique", Antarctic}, {"Labo", Lab},
    };
    bool bFound = false;
    for (const auto& t : k_aBUILDERS)
        if (sUniverse == t.first)
        {
            t.second(b);
            bFound = true;
        }
    if (!bFound)
        Plain(b);
    b.CloseSwatch();
}

bool sdWorlds::PaletteUv(const std::string& sTexture, float& rU, float& rV)
{
    for (uint32_t i = 0; i < 16; ++i)
        if (sTexture == k_aSWATCHES[i].m_pTexture)
        {
            rU = ((i % 4) + 0.5f) / 4.0f, rV = ((i / 4) + 0.5f) / 4.0f;
            return true;
        }
    return false;
}

std::vector<uint8_t> sdWorlds::SkyFace(const std::string& sUniverse, const std::string& sFace,
                                       uint32_t uSize)
{
    const sPlace& r = FindPlace(sUniverse);
    sCanvas c(uSize);
    if (sFace == "Up")
        c.Paint(
            [&r](float u, float v)
            {
                if (r.m_ePlace == E_PLACE::Outdoors)
                    return Mix(Hex(r.m_uHigh), Hex(0xFFFFFF), std::clamp((Fractal(u, v, 3, 185, 5) - 0.55f) * 2.5f, 0.0f, 0.7f));
                // A ceiling with a round lamp in the middle and beams.
                const float dx = u - 0.5f, dy = v - 0.5f, d = std::sqrt(dx * dx + dy * dy);
                sRgb s = Scale(Hex(r.m_uCeiling), r.m_bNight ? 0.45f : 1.0f);
                if (Lines(u, 0.25f, 0.02f) > 0.5f)
                    s = Scale(s, 0.8f);
                return Mix(Hex(r.m_uAccent), s, std::clamp((d - 0.06f) * 12.0f, 0.0f, 1.0f));
            });
    else if (sFace == "Down")
        c.Paint(
            [&r](float u, float v)
            {
                if (r.m_ePlace == E_PLACE::Outdoors)
                    return Scale(Hex(r.m_uCeiling), 0.85f + 0.15f * Fractal(u, v, 8, 187, 3));
                return Scale(WoodGrain(u, v, 0x8A5A30, 0x4A2A14, 8), r.m_bNight ? 0.3f : 0.7f);
            });
    else
        c.Paint(
            [&r](float u, float v)
            {
                const float e = 1.0f - 2.0f * v;
                if (r.m_ePlace == E_PLACE::Outdoors)
                    return OutdoorSide(r, u, e);
                return RoomWall(r, u, e, r.m_ePlace == E_PLACE::Table);
            });
    return c.m_aRgba;
}

bool sdWorlds::Texture(const std::string& sName, uint32_t& rSize, std::vector<uint8_t>& rRgba)
{
    for (const sPlaceTexture& r : PlaceTextures())
        if (sName == r.m_pName)
        {
            sCanvas c(r.m_uSize);
            c.Paint(r.m_tPainter);
            rSize = r.m_uSize;
            rRgba = std::move(c.m_aRgba);
            return true;
        }
    return false;
}
