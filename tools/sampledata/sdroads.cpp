#include "sdroads.h"

#include "sdmodel.h"
#include "sdroadgraphs.h"
#include "sdworlds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr float k_PI = 3.14159265f;
constexpr uint32_t k_WHITE = 0xFFFFFFFFu;
// Flat roads lie this much above the floor, which would otherwise show through them.
constexpr float k_LIFT = 0.04f;
// Barriers stand within the floor's edge (the universes' floor is 200 m square).
constexpr float k_FLOOR_EDGE = 98.5f;

using tPoint = std::array<float, 2>; // x, z

struct sLook
{
    const char* m_pSurface; // the lane's texture: along u the road, across v its width
    float m_afPlain[2];     // a band of v where the lane's texture is plain, for the grid's pad
    const char* m_pKerb;    // nullptr: no kerbs
    const char* m_pBarrier;
    float m_fHalf;          // half the lane's width
    float m_fBarrierHeight;
    bool m_bSigns;
};

constexpr sLook k_aLOOKS[sdRoads::E_ROADLOOK_MAX] = {
    {"road.png", {0.15f, 0.4f}, "curb.png", "barrier.png", 6.0f, 0.9f, true},
    {"felt.png", {0.0f, 1.0f}, nullptr, "wood_dark.png", 8.0f, 0.6f, false},
};

// Everything a routed road is made of, worked out once for its look and its collision.
struct sPlan
{
    std::vector<tPoint> m_aPoints;             // the route, a lap closed back to its start
    std::vector<tPoint> m_aGrid;               // the start places
    tPoint m_tForward = {0.0f, 1.0f};          // the grid's driving direction
    float m_afPad[4] = {0, 0, 0, 0};           // the pad under the grid: x0, z0, x1, z1
    bool m_bPad = false;
    std::vector<std::array<tPoint, 2>> m_aBarriers; // each from one end to the other
};

float SegmentDistance(const tPoint& p, const tPoint& a, const tPoint& b)
{
    const float dx = b[0] - a[0], dz = b[1] - a[1];
    const float l2 = dx * dx + dz * dz;
    const float t = l2 > 0.0f ? std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dz) / l2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dz);
}

float RoadDistance(const sPlan& r, const tPoint& p)
{
    float f = 1e30f;
    for (size_t i = 0; i + 1 < r.m_aPoints.size(); ++i)
        f = std::min(f, SegmentDistance(p, r.m_aPoints[i], r.m_aPoints[i + 1]));
    if (r.m_aPoints.size() == 1)
        f = std::hypot(p[0] - r.m_aPoints[0][0], p[1] - r.m_aPoints[0][1]);
    return f;
}

bool InPad(const sPlan& r, const tPoint& p, float fMargin)
{
    return r.m_bPad && p[0] > r.m_afPad[0] - fMargin && p[0] < r.m_afPad[2] + fMargin &&
           p[1] > r.m_afPad[1] - fMargin && p[1] < r.m_afPad[3] + fMargin;
}

// A barrier may stand here: on the floor, clear of every stretch of the road and of the grid.
bool BarrierFits(const sPlan& r, const sLook& rLook, const tPoint& p)
{
    return std::fabs(p[0]) < k_FLOOR_EDGE && std::fabs(p[1]) < k_FLOOR_EDGE &&
           RoadDistance(r, p) > rLook.m_fHalf + 1.5f && !InPad(r, p, 2.0f);
}

sPlan MakePlan(const std::string& sLayout, const sLook& rLook)
{
    sPlan r;
    const std::string sLevels = std::string(QUORVEL_SAMPLEDATA_DIR) + "/data/Bin/Levels/";
    std::vector<float> aXyz;
    sdRoadGraphs::RoutePoints(sLevels, sLayout, aXyz);
    for (size_t i = 0; i + 2 < aXyz.size(); i += 3)
        if (r.m_aPoints.empty() || std::hypot(aXyz[i] - r.m_aPoints.back()[0], aXyz[i + 2] - r.m_aPoints.back()[1]) > 1.0f)
            r.m_aPoints.push_back({aXyz[i], aXyz[i + 2]});
    if (r.m_aPoints.size() < 2)
        return r;
    // A lap's road, or a finish near the start, runs on to the start (the second point when the
    // first is the grid's rear).
    const tPoint tStart = r.m_aPoints[r.m_aPoints.size() > 2 ? 1 : 0];
    const float fBack = std::hypot(r.m_aPoints.back()[0] - tStart[0], r.m_aPoints.back()[1] - tStart[1]);
    if (fBack > 1.0f && fBack < 40.0f)
        r.m_aPoints.push_back(tStart);
    const float fLead = std::hypot(r.m_aPoints[1][0] - r.m_aPoints[0][0], r.m_aPoints[1][1] - r.m_aPoints[0][1]);
    r.m_tForward = {(r.m_aPoints[1][0] - r.m_aPoints[0][0]) / fLead, (r.m_aPoints[1][1] - r.m_aPoints[0][1]) / fLead};
    aXyz.clear();
    sdRoadGraphs::GridPlaces(sLevels, sLayout, aXyz);
    for (size_t i = 0; i + 2 < aXyz.size(); i += 3)
        r.m_aGrid.push_back({aXyz[i], aXyz[i + 2]});
    if (!r.m_aGrid.empty())
    {
        r.m_bPad = true;
        r.m_afPad[0] = r.m_afPad[1] = 1e30f, r.m_afPad[2] = r.m_afPad[3] = -1e30f;
        for (const tPoint& p : r.m_aGrid)
        {
            r.m_afPad[0] = std::min(r.m_afPad[0], p[0] - 3.0f), r.m_afPad[2] = std::max(r.m_afPad[2], p[0] + 3.0f);
            r.m_afPad[1] = std::min(r.m_afPad[1], p[1] - 4.0f), r.m_afPad[3] = std::max(r.m_afPad[3], p[1] + 4.0f);
        }
    }
    // Barriers beside each stretch, at a verge's width from its edge, in runs where they fit.
    const float fOffset = rLook.m_fHalf + 2.2f, fStep = 1.0f;
    for (size_t i = 0; i + 1 < r.m_aPoints.size(); ++i)
    {
        const tPoint& p = r.m_aPoints[i];
        const tPoint& q = r.m_aPoints[i + 1];
        const float l = std::hypot(q[0] - p[0], q[1] - p[1]);
        const float dx = (q[0] - p[0]) / l, dz = (q[1] - p[1]) / l;
        for (const float fSide : {-1.0f, 1.0f})
        {
            const float ox = -dz * fSide * fOffset, oz = dx * fSide * fOffset;
            bool bRun = false;
            float fFrom = 0.0f, fLast = 0.0f;
            for (float t = 0.0f;; t += fStep)
            {
                const bool bEnd = t > l;
                const float u = std::min(t, l);
                const bool bFits = !bEnd && BarrierFits(r, rLook, {p[0] + dx * u + ox, p[1] + dz * u + oz});
                if (bFits && !bRun)
                    bRun = true, fFrom = u;
                if (bFits)
                    fLast = u;
                if ((!bFits || bEnd) && bRun)
                {
                    bRun = false;
                    if (fLast - fFrom >= 1.5f)
                        r.m_aBarriers.push_back({tPoint{p[0] + dx * fFrom + ox, p[1] + dz * fFrom + oz},
                                                 tPoint{p[0] + dx * fLast + ox, p[1] + dz * fLast + oz}});
                }
                if (bEnd)
                    break;
            }
        }
    }
    // Round the outside of every corner and the two ends: short pieces on a circle.
    const uint32_t uPieces = 24;
    for (const tPoint& c : r.m_aPoints)
        for (uint32_t k = 0; k < uPieces; ++k)
        {
            const float a0 = 2 * k_PI * k / uPieces, a1 = 2 * k_PI * (k + 1) / uPieces, am = (a0 + a1) / 2;
            const tPoint tMiddle = {c[0] + fOffset * std::cos(am), c[1] + fOffset * std::sin(am)};
            if (!BarrierFits(r, rLook, tMiddle))
                continue;
            const float fWide = fOffset + 0.1f;
            r.m_aBarriers.push_back({tPoint{c[0] + fWide * std::cos(a0), c[1] + fWide * std::sin(a0)},
                                     tPoint{c[0] + fWide * std::cos(a1), c[1] + fWide * std::sin(a1)}});
        }
    return r;
}

// A box from a to b on the floor, fWidth across, from y0 to y1; the texture repeats every
// fRepeat metres along it.
void Wall(sdPart& rPart, const tPoint& a, const tPoint& b, float fWidth, float y0, float y1, float fRepeat)
{
    const float l = std::hypot(b[0] - a[0], b[1] - a[1]);
    if (l < 0.01f)
        return;
    const float dx = (b[0] - a[0]) / l, dz = (b[1] - a[1]) / l, nx = -dz * fWidth / 2, nz = dx * fWidth / 2;
    const float p[4][2] = {{a[0] - nx, a[1] - nz}, {b[0] - nx, b[1] - nz}, {b[0] + nx, b[1] + nz}, {a[0] + nx, a[1] + nz}};
    const float up[3] = {0, 1, 0};
    // The sides: a-b up the wall, a-d along it, so that the texture's bands alternate along it.
    for (int k = 0; k < 4; ++k)
    {
        const float* s = p[k];
        const float* e = p[(k + 1) % 4];
        const float fLength = std::hypot(e[0] - s[0], e[1] - s[1]);
        if (fLength < 0.001f)
            continue;
        const float n[3] = {(e[1] - s[1]) / fLength, 0, -(e[0] - s[0]) / fLength};
        const float qa[3] = {s[0], y0, s[1]}, qb[3] = {s[0], y1, s[1]}, qc[3] = {e[0], y1, e[1]}, qd[3] = {e[0], y0, e[1]};
        sdModel::Quad(rPart, qa, qb, qc, qd, n, fRepeat);
    }
    const float ta[3] = {p[0][0], y1, p[0][1]}, tb[3] = {p[3][0], y1, p[3][1]}, tc[3] = {p[2][0], y1, p[2][1]},
                td[3] = {p[1][0], y1, p[1][1]};
    sdModel::Quad(rPart, ta, tb, tc, td, up, fRepeat);
}

// A flat quad on the floor at height y from a to b, from fFrom to fTo to one side of it; the
// texture's u runs along it when bAlongU (a lane's markings), else its v (a kerb's bands).
void Strip(sdPart& rPart, const tPoint& a, const tPoint& b, float fFrom, float fTo, float y, float fRepeat,
           bool bAlongU = false)
{
    const float l = std::hypot(b[0] - a[0], b[1] - a[1]);
    if (l < 0.001f)
        return;
    const float nx = -(b[1] - a[1]) / l, nz = (b[0] - a[0]) / l, up[3] = {0, 1, 0};
    const float qa[3] = {a[0] + nx * fFrom, y, a[1] + nz * fFrom}, qb[3] = {a[0] + nx * fTo, y, a[1] + nz * fTo},
                qc[3] = {b[0] + nx * fTo, y, b[1] + nz * fTo}, qd[3] = {b[0] + nx * fFrom, y, b[1] + nz * fFrom};
    if (bAlongU)
        sdModel::Quad(rPart, qa, qd, qc, qb, up, fRepeat);
    else
        sdModel::Quad(rPart, qa, qb, qc, qd, up, fRepeat);
}

// One part per material of a model, made when first asked for.
sdPart& PartOf(sdModel& m, const char* pMaterial, const char* pTexture)
{
    for (sdPart& r : m.m_aParts)
        if (m.m_aMaterials[r.m_uMaterial].m_sName == pMaterial)
            return r;
    return m.AddPart(m.AddMaterial(pMaterial, pTexture, k_WHITE));
}

// The plain-coloured pieces of a model (marks, posts) share the palette's picture: one draw.
sdPart& TrimOf(sdModel& m)
{
    return PartOf(m, "Trim", "palette.png");
}

// The vertices of the part from uFrom on take the palette's swatch of that plain texture.
void Swatch(sdPart& rPart, size_t uFrom, const char* pTexture)
{
    float u = 0.0f, v = 0.0f;
    sdWorlds::PaletteUv(pTexture, u, v);
    for (size_t i = uFrom; i < rPart.m_aVertices.size(); ++i)
        rPart.m_aVertices[i].m_aUv[0] = u, rPart.m_aVertices[i].m_aUv[1] = v;
}

// A flat box x0..x1 by z0..z1 at height y in tiles of fTile metres, each tile's texture from
// u 0 along x and v from fV0 to fV1 along z: the lane's own picture where it is plain, so that
// the pad under the grid is drawn with the lane.
void PlainTiles(sdPart& rPart, const float* afBox, float y, float fTile, float fV0, float fV1)
{
    for (float x = afBox[0]; x < afBox[2] - 0.001f; x += fTile)
        for (float z = afBox[1]; z < afBox[3] - 0.001f; z += fTile)
        {
            const float x1 = std::min(x + fTile, afBox[2]), z1 = std::min(z + fTile, afBox[3]);
            const float u1 = (x1 - x) / fTile, v1 = fV0 + (fV1 - fV0) * (z1 - z) / fTile;
            const sdVertex a{{x, y, z}, {0, 1, 0}, {0.0f, fV0}}, b{{x, y, z1}, {0, 1, 0}, {0.0f, v1}},
                c{{x1, y, z1}, {0, 1, 0}, {u1, v1}}, d{{x1, y, z}, {0, 1, 0}, {u1, fV0}};
            sdModel::Triangle(rPart, a, b, c);
            sdModel::Triangle(rPart, a, c, d);
        }
}

// A disc of the lane's plain middle at height y.
void Disc(sdPart& rPart, const tPoint& c, float fRadius, float y)
{
    for (int k = 0; k < 16; ++k)
    {
        const float a0 = k * 2 * k_PI / 16, a1 = (k + 1) * 2 * k_PI / 16;
        const sdVertex va{{c[0], y, c[1]}, {0, 1, 0}, {0.5f, 0.3f}};
        const sdVertex vb{{c[0] + fRadius * std::cos(a0), y, c[1] + fRadius * std::sin(a0)}, {0, 1, 0}, {0.5f, 0.3f}};
        const sdVertex vc{{c[0] + fRadius * std::cos(a1), y, c[1] + fRadius * std::sin(a1)}, {0, 1, 0}, {0.5f, 0.3f}};
        sdModel::Triangle(rPart, va, vb, vc);
    }
}
} // namespace

const std::vector<sdRoads::sRouted>& sdRoads::RoutedLayouts()
{
    static const std::vector<sRouted> s_a = {
        {"FrBistroDayRace", E_ROADLOOK_ROAD},    {"FrBistroNightRace", E_ROADLOOK_ROAD},
        {"FRA_Musee_FreeRide", E_ROADLOOK_ROAD}, {"FRA_Musee_Weakest", E_ROADLOOK_ROAD},
        {"FRA_Musee_Duel", E_ROADLOOK_ROAD},     {"UKStairsBobsleigh", E_ROADLOOK_ROAD},
        {"UkStairsDownhill", E_ROADLOOK_ROAD},   {"USToySlipery", E_ROADLOOK_ROAD},
        {"UkMiniGolfGolf", E_ROADLOOK_FAIRWAY},
    };
    return s_a;
}

float sdRoads::HalfWidth(E_ROADLOOK eLook)
{
    return k_aLOOKS[eLook].m_fHalf;
}

void sdRoads::Chevrons(sdModel& m, float x, float z, float tx, float tz)
{
    // One part for all the model's signs; their posts go with the model's plain pieces.
    PartOf(m, "Sign", "chevron.png");
    TrimOf(m);
    sdPart& rSign = PartOf(m, "Sign", "chevron.png");
    sdPart& rPost = TrimOf(m);
    const size_t uPostsFrom = rPost.m_aVertices.size();
    const float n[3] = {-tz, 0, tx}, s = 1.5f, y0 = 1.0f;
    for (int k = -1; k <= 1; ++k)
    {
        const float cx = x + tx * s * k, cz = z + tz * s * k;
        const float a[3] = {cx - tx * s / 2, y0 + s, cz - tz * s / 2}, b[3] = {cx + tx * s / 2, y0 + s, cz + tz * s / 2},
                    c[3] = {cx + tx * s / 2, y0, cz + tz * s / 2}, d[3] = {cx - tx * s / 2, y0, cz - tz * s / 2};
        const float back[3] = {-n[0], 0, -n[2]};
        sdModel::Quad(rSign, a, b, c, d, n, s);
        sdModel::Quad(rSign, a, b, c, d, back, s);
    }
    for (const float k : {-1.2f, 1.2f})
    {
        const float px = x + tx * s * k, pz = z + tz * s * k;
        sdModel::Box(rPost, px - 0.1f, 0, pz - 0.1f, px + 0.1f, y0, pz + 0.1f);
    }
    Swatch(rPost, uPostsFrom, "metal.png");
}

void sdRoads::Routed(sdModel& m, const std::string& sLayout, E_ROADLOOK eLook)
{
    const sLook& rLook = k_aLOOKS[eLook];
    const sPlan r = MakePlan(sLayout, rLook);
    if (r.m_aPoints.size() < 2)
        return;
    const float fHalf = rLook.m_fHalf;
    sdPart& rLane = PartOf(m, "Road", rLook.m_pSurface);
    // Each stretch a little above the one before, so that where two cross neither flickers.
    float fLift = k_LIFT;
    for (size_t i = 0; i + 1 < r.m_aPoints.size(); ++i)
    {
        fLift += 0.004f;
        Strip(rLane, r.m_aPoints[i], r.m_aPoints[i + 1], -fHalf, fHalf, fLift, 2 * fHalf, true);
    }
    // Round joins and ends of plain lane below the stretches, and the pad under the grid.
    for (const tPoint& c : r.m_aPoints)
        Disc(rLane, c, fHalf, k_LIFT);
    if (r.m_bPad)
    {
        PlainTiles(rLane, r.m_afPad, k_LIFT - 0.01f, 8.0f, rLook.m_afPlain[0], rLook.m_afPlain[1]);
        // A white mark across each place's front and along its sides, over every stretch.
        sdPart& rMark = TrimOf(m);
        const size_t uMarksFrom = rMark.m_aVertices.size();
        const float fx = r.m_tForward[0], fz = r.m_tForward[1], ym = fLift + 0.004f;
        for (const tPoint& p : r.m_aGrid)
        {
            const tPoint tLeft = {p[0] - fz * 1.4f + fx * 2.6f, p[1] + fx * 1.4f + fz * 2.6f};
            const tPoint tRight = {p[0] + fz * 1.4f + fx * 2.6f, p[1] - fx * 1.4f + fz * 2.6f};
            Strip(rMark, tLeft, tRight, -0.15f, 0.15f, ym, 1.0f);
            for (const tPoint& e : {tLeft, tRight})
                Strip(rMark, {e[0] - fx * 2.0f, e[1] - fz * 2.0f}, e, -0.12f, 0.12f, ym, 1.0f);
        }
        Swatch(rMark, uMarksFrom, "paint_white.png");
    }
    // Kerbs beside the lane where it bends, and round the outside of the join.
    for (size_t i = 1; rLook.m_pKerb != nullptr && i + 1 < r.m_aPoints.size(); ++i)
    {
        const tPoint& p = r.m_aPoints[i - 1];
        const tPoint& c = r.m_aPoints[i];
        const tPoint& q = r.m_aPoints[i + 1];
        const float li = std::hypot(c[0] - p[0], c[1] - p[1]), lo = std::hypot(q[0] - c[0], q[1] - c[1]);
        const float fTurn = ((c[0] - p[0]) * (q[0] - c[0]) + (c[1] - p[1]) * (q[1] - c[1])) / (li * lo);
        if (fTurn > 0.97f)
            continue;
        sdPart& rKerb = PartOf(m, "Curb", rLook.m_pKerb);
        const float fIn = std::min(14.0f, li * 0.5f) / li, fOut = std::min(14.0f, lo * 0.5f) / lo;
        const tPoint tInFrom = {c[0] - (c[0] - p[0]) * fIn, c[1] - (c[1] - p[1]) * fIn};
        const tPoint tOutTo = {c[0] + (q[0] - c[0]) * fOut, c[1] + (q[1] - c[1]) * fOut};
        for (const float fSide : {-1.0f, 1.0f})
        {
            Strip(rKerb, tInFrom, c, fSide * fHalf, fSide * (fHalf + 1.0f), k_LIFT - 0.02f, 8.0f);
            Strip(rKerb, c, tOutTo, fSide * fHalf, fSide * (fHalf + 1.0f), k_LIFT - 0.02f, 8.0f);
        }
        for (int k = 0; k < 24; ++k)
        {
            const float a0 = k * 2 * k_PI / 24, a1 = (k + 1) * 2 * k_PI / 24, am = (a0 + a1) / 2;
            if (RoadDistance(r, {c[0] + (fHalf + 0.5f) * std::cos(am), c[1] + (fHalf + 0.5f) * std::sin(am)}) < fHalf + 0.3f)
                continue;
            const tPoint s = {c[0] + (fHalf + 0.5f) * std::cos(a0), c[1] + (fHalf + 0.5f) * std::sin(a0)};
            const tPoint e = {c[0] + (fHalf + 0.5f) * std::cos(a1), c[1] + (fHalf + 0.5f) * std::sin(a1)};
            Strip(rKerb, s, e, -0.5f, 0.5f, k_LIFT - 0.02f, 2.0f);
        }
    }
    sdPart& rBarrier = PartOf(m, "Barrier", rLook.m_pBarrier);
    for (const auto& rPiece : r.m_aBarriers)
        Wall(rBarrier, rPiece[0], rPiece[1], 0.5f, 0.0f, rLook.m_fBarrierHeight, 4.0f);
    // Beyond each sharp corner on the way in, facing the drivers, arrows towards the way out.
    for (size_t i = 1; rLook.m_bSigns && i + 1 < r.m_aPoints.size(); ++i)
    {
        const float x = r.m_aPoints[i][0], z = r.m_aPoints[i][1];
        float ix = x - r.m_aPoints[i - 1][0], iz = z - r.m_aPoints[i - 1][1];
        float ox = r.m_aPoints[i + 1][0] - x, oz = r.m_aPoints[i + 1][1] - z;
        const float li = std::hypot(ix, iz), lo = std::hypot(ox, oz);
        ix /= li, iz /= li, ox /= lo, oz /= lo;
        if (ix * ox + iz * oz > 0.7f)
            continue;
        float tx = ox - (ox * ix + oz * iz) * ix, tz = oz - (ox * ix + oz * iz) * iz;
        const float lt = std::hypot(tx, tz);
        if (lt < 0.1f)
            continue;
        const float fAhead = fHalf + 5.0f;
        Chevrons(m, x + ix * fAhead, z + iz * fAhead, tx / lt, tz / lt);
    }
}

void sdRoads::RoutedBarriers(sdModel& m, const std::string& sLayout, E_ROADLOOK eLook)
{
    const sLook& rLook = k_aLOOKS[eLook];
    const sPlan r = MakePlan(sLayout, rLook);
    sdPart& rBarrier = PartOf(m, "Barrier", "metal.png");
    for (const auto& rPiece : r.m_aBarriers)
        Wall(rBarrier, rPiece[0], rPiece[1], 0.5f, -0.5f, rLook.m_fBarrierHeight + 0.3f, 4.0f);
    // A model needs a triangle: a sliver under the floor when no barrier fits.
    if (rBarrier.m_aIndices.empty())
        Wall(rBarrier, {0.0f, 0.0f}, {0.1f, 0.0f}, 0.1f, -1.0f, -0.9f, 1.0f);
    // A lane's felt carries the balls where it runs on beyond the floor's edge to its hole. (A new
    // part may move the model's parts: the barrier's reference is not used past here.)
    if (eLook == E_ROADLOOK_FAIRWAY)
    {
        sdPart& rLane = PartOf(m, "Lane", "metal.png");
        for (size_t i = 0; i + 1 < r.m_aPoints.size(); ++i)
            Strip(rLane, r.m_aPoints[i], r.m_aPoints[i + 1], -rLook.m_fHalf, rLook.m_fHalf, 0.0f, 1.0f);
        for (const tPoint& c : r.m_aPoints)
            Disc(rLane, c, rLook.m_fHalf, 0.0f);
    }
}

void sdRoads::RingBarriers(sdModel& m, float fInner, float fOuter, const float* afKeepOut, bool bCollision)
{
    sdPart& rBarrier = PartOf(m, "Barrier", bCollision ? "metal.png" : "barrier.png");
    const uint32_t uPieces = 96;
    const float fHeight = k_aLOOKS[sdRoads::E_ROADLOOK_ROAD].m_fBarrierHeight;
    for (const float r : {fInner - 2.2f, fOuter + 2.2f})
        for (uint32_t k = 0; k < uPieces; ++k)
        {
            const float a0 = 2 * k_PI * k / uPieces, a1 = 2 * k_PI * (k + 1) / uPieces, am = (a0 + a1) / 2;
            const float x = r * std::cos(am), z = r * std::sin(am);
            if (x > afKeepOut[0] && x < afKeepOut[2] && z > afKeepOut[1] && z < afKeepOut[3])
                continue;
            const float rw = r + 0.05f;
            Wall(rBarrier, {rw * std::cos(a0), rw * std::sin(a0)}, {rw * std::cos(a1), rw * std::sin(a1)}, 0.5f,
                 bCollision ? -0.5f : 0.0f, bCollision ? fHeight + 0.3f : fHeight, 4.0f);
        }
}

void sdRoads::PoolTable(sdModel& m, float fHalfX, float fHalfZ, bool bCollision)
{
    // Cushions along the four sides, broken at the pockets: fGap from each corner, and fGap / 2
    // each side of the middle of the long sides (along z).
    const float fGap = 5.0f, fCushion = 1.6f, fCushionHeight = 1.0f, fFrame = 3.0f, fFrameHeight = 1.3f;
    // Every part made before any is held: a part added later moves the others.
    PartOf(m, "Cushion", bCollision ? "metal.png" : "felt_cushion.png");
    PartOf(m, "Frame", bCollision ? "metal.png" : "wood_grain.png");
    if (!bCollision)
        for (const auto& [pMaterial, pTexture] : {std::pair{"Felt", "felt.png"}, {"Pocket", "paint_black.png"},
                                                  {"PocketRim", "gold.png"}, {"Chalk", "paint_white.png"}})
            PartOf(m, pMaterial, pTexture);
    sdPart& rCushion = PartOf(m, "Cushion", "");
    sdPart& rFrame = PartOf(m, "Frame", "");
    const float x0 = -fHalfX, x1 = fHalfX, z0 = -fHalfZ, z1 = fHalfZ;
    for (const float s : {-1.0f, 1.0f})
    {
        // The short sides (along x), whole between the corner pockets.
        const float zc = s * (fHalfZ + fCushion / 2);
        Wall(rCushion, {x0 + fGap, zc}, {x1 - fGap, zc}, fCushion, 0.0f, fCushionHeight, 4.0f);
        // The long sides (along z), in two pieces either side of the middle pocket.
        const float xc = s * (fHalfX + fCushion / 2);
        Wall(rCushion, {xc, z0 + fGap}, {xc, -fGap / 2 - 1.0f}, fCushion, 0.0f, fCushionHeight, 4.0f);
        Wall(rCushion, {xc, fGap / 2 + 1.0f}, {xc, z1 - fGap}, fCushion, 0.0f, fCushionHeight, 4.0f);
        // The frame round it all, whole: the pockets open into it.
        const float fOut = fCushion + fFrame / 2;
        Wall(rFrame, {x0 - fCushion - fFrame, s * (fHalfZ + fOut)}, {x1 + fCushion + fFrame, s * (fHalfZ + fOut)}, fFrame,
             0.0f, fFrameHeight, 6.0f);
        Wall(rFrame, {s * (fHalfX + fOut), z0 - fCushion}, {s * (fHalfX + fOut), z1 + fCushion}, fFrame, 0.0f,
             fFrameHeight, 6.0f);
    }
    if (bCollision)
        return;
    // The felt, a little over the floor; the pockets' dark mouths over it; the spots.
    const float up[3] = {0, 1, 0}, y = k_LIFT;
    sdPart& rFelt = PartOf(m, "Felt", "");
    for (float z = z0; z < z1 - 0.01f; z += 2 * fHalfX)
    {
        const float e = std::min(z + 2 * fHalfX, z1);
        const float a[3] = {x0 - fCushion, y, z}, b[3] = {x0 - fCushion, y, e}, c[3] = {x1 + fCushion, y, e},
                    d[3] = {x1 + fCushion, y, z};
        sdModel::Quad(rFelt, a, b, c, d, up, 10.0f);
    }
    for (const float s : {-1.0f, 1.0f})
    {
        const float a[3] = {x0 - fCushion, y, s * fHalfZ}, b[3] = {x0 - fCushion, y, s * (fHalfZ + fCushion)},
                    c[3] = {x1 + fCushion, y, s * (fHalfZ + fCushion)}, d[3] = {x1 + fCushion, y, s * fHalfZ};
        sdModel::Quad(rFelt, a, b, c, d, up, 10.0f);
    }
    sdPart& rPocket = PartOf(m, "Pocket", "");
    sdPart& rRim = PartOf(m, "PocketRim", "");
    for (const tPoint& p : {tPoint{x0, z0}, tPoint{x1, z0}, tPoint{x0, z1}, tPoint{x1, z1}, tPoint{x0, 0.0f}, tPoint{x1, 0.0f}})
    {
        // Corners open diagonally, the middle pockets straight out of the long side.
        const float fRadius = 3.2f;
        const tPoint c = {p[0] + (p[0] > 0 ? 0.8f : -0.8f), p[1] + (p[1] > 0.1f ? 0.8f : p[1] < -0.1f ? -0.8f : 0.0f)};
        Disc(rPocket, c, fRadius, y + 0.02f);
        for (int k = 0; k < 16; ++k)
        {
            const float a0 = k * 2 * k_PI / 16, a1 = (k + 1) * 2 * k_PI / 16;
            Wall(rRim, {c[0] + fRadius * std::cos(a0), c[1] + fRadius * std::sin(a0)},
                 {c[0] + fRadius * std::cos(a1), c[1] + fRadius * std::sin(a1)}, 0.4f, y, y + 0.08f, 2.0f);
        }
    }
    // The baulk line and the spots, chalk white.
    sdPart& rChalk = PartOf(m, "Chalk", "");
    const float zBaulk = z0 + (z1 - z0) * 0.2f;
    Strip(rChalk, {x0, zBaulk}, {x1, zBaulk}, -0.12f, 0.12f, y + 0.01f, 1.0f);
    for (const float z : {zBaulk, 0.0f, z1 - (z1 - z0) * 0.25f, z1 - (z1 - z0) * 0.09f})
        Disc(rChalk, {0.0f, z}, 0.35f, y + 0.01f);
}

void sdRoads::FootballPitch(sdModel& m, float fHalfX, float fHalfZ, bool bCollision)
{
    const float fMargin = 4.0f, fBorder = 2.5f, fLine = 0.3f, y = k_LIFT;
    // A table football's box: walls round the pitch keep the ball in play, high enough that a
    // ball riding on a car's roof does not clear them.
    const float fWallHeight = 3.5f;
    const float up[3] = {0, 1, 0};
    // Every part made before any is held: a part added later moves the others.
    PartOf(m, "Border", bCollision ? "metal.png" : "wood_dark.png");
    if (!bCollision)
        for (const auto& [pMaterial, pTexture] : {std::pair{"Felt", "felt.png"}, {"Chalk", "paint_white.png"}})
            PartOf(m, pMaterial, pTexture);
    sdPart& rBorder = PartOf(m, "Border", "");
    const float bx = fHalfX + fMargin + fBorder / 2, bz = fHalfZ + fMargin + fBorder / 2;
    for (const float s : {-1.0f, 1.0f})
    {
        Wall(rBorder, {-bx - fBorder / 2, s * bz}, {bx + fBorder / 2, s * bz}, fBorder, 0.0f, fWallHeight, 6.0f);
        Wall(rBorder, {s * bx, -bz + fBorder / 2}, {s * bx, bz - fBorder / 2}, fBorder, 0.0f, fWallHeight, 6.0f);
        // The corners cut off, so that a ball pushed into one rolls back out along the wall.
        const float ix = fHalfX + fMargin, iz = fHalfZ + fMargin, fCut = 12.0f;
        for (const float t : {-1.0f, 1.0f})
            Wall(rBorder, {s * (ix - fCut), t * iz}, {s * ix, t * (iz - fCut)}, fBorder, 0.0f, fWallHeight, 6.0f);
    }
    if (bCollision)
        return;
    sdPart& rFelt = PartOf(m, "Felt", "");
    const float x0 = -fHalfX - fMargin, x1 = fHalfX + fMargin;
    for (float z = -fHalfZ - fMargin; z < fHalfZ + fMargin - 0.01f; z += x1 - x0)
    {
        const float e = std::min(z + (x1 - x0), fHalfZ + fMargin);
        const float a[3] = {x0, y, z}, b[3] = {x0, y, e}, c[3] = {x1, y, e}, d[3] = {x1, y, z};
        sdModel::Quad(rFelt, a, b, c, d, up, 10.0f);
    }
    // The chalk lines, a little over the felt.
    sdPart& rChalk = PartOf(m, "Chalk", "");
    const float yc = y + 0.01f, h = fLine / 2;
    const auto Line = [&](float ax, float az, float ex, float ez) { Strip(rChalk, {ax, az}, {ex, ez}, -h, h, yc, 1.0f); };
    const auto Box = [&](float fHalfWidth, float fDepth, float s)
    {
        const float zl = s * fHalfZ, zi = s * (fHalfZ - fDepth);
        Line(-fHalfWidth, zl, -fHalfWidth, zi);
        Line(fHalfWidth, zl, fHalfWidth, zi);
        Line(-fHalfWidth, zi, fHalfWidth, zi);
    };
    Line(-fHalfX - h, -fHalfZ, fHalfX + h, -fHalfZ);
    Line(-fHalfX - h, fHalfZ, fHalfX + h, fHalfZ);
    Line(-fHalfX, -fHalfZ, -fHalfX, fHalfZ);
    Line(fHalfX, -fHalfZ, fHalfX, fHalfZ);
    Line(-fHalfX, 0.0f, fHalfX, 0.0f);
    const float fCircle = fHalfX * 0.25f;
    for (int k = 0; k < 32; ++k)
    {
        const float a0 = k * 2 * k_PI / 32, a1 = (k + 1) * 2 * k_PI / 32;
        Line(fCircle * std::cos(a0), fCircle * std::sin(a0), fCircle * std::cos(a1), fCircle * std::sin(a1));
    }
    Disc(rChalk, {0.0f, 0.0f}, 0.6f, yc);
    for (const float s : {-1.0f, 1.0f})
    {
        Box(fHalfX * 0.55f, fHalfZ * 0.2f, s);
        Box(fHalfX * 0.25f, fHalfZ * 0.08f, s);
        Disc(rChalk, {0.0f, s * fHalfZ * 0.8f}, 0.5f, yc);
    }
}

void sdRoads::BowlingLane(sdModel& m, float fHalfX, float z0, float z1, float zFoul, float zPins)
{
    const float fGutter = 3.0f, y = k_LIFT, up[3] = {0, 1, 0};
    sdPart& rBoards = PartOf(m, "Boards", "wood_grain.png");
    for (float z = z0; z < z1 - 0.01f; z += 2 * fHalfX)
    {
        const float e = std::min(z + 2 * fHalfX, z1);
        const float a[3] = {-fHalfX, y, z}, b[3] = {-fHalfX, y, e}, c[3] = {fHalfX, y, e}, d[3] = {fHalfX, y, z};
        sdModel::Quad(rBoards, a, b, c, d, up, 8.0f);
    }
    sdPart& rGutter = PartOf(m, "Gutter", "paint_black.png");
    for (const float s : {-1.0f, 1.0f})
        Strip(rGutter, {s * fHalfX, z0}, {s * fHalfX, z1}, 0.0f, s * -fGutter, y, 4.0f);
    sdPart& rMarks = PartOf(m, "Marks", "paint_red.png");
    // The foul line across the lane, the arrows' chevrons and the dots before them.
    Strip(rMarks, {-fHalfX, zFoul}, {fHalfX, zFoul}, -0.25f, 0.25f, y + 0.01f, 1.0f);
    const float zArrows = zFoul + (zPins - zFoul) * 0.3f;
    for (int k = -3; k <= 3; ++k)
    {
        const float x = k * fHalfX / 4.0f, zTip = zArrows + (3 - std::abs(k)) * 1.5f;
        Strip(rMarks, {x - 0.9f, zTip - 2.0f}, {x, zTip}, -0.2f, 0.2f, y + 0.01f, 1.0f);
        Strip(rMarks, {x, zTip}, {x + 0.9f, zTip - 2.0f}, -0.2f, 0.2f, y + 0.01f, 1.0f);
        Disc(rMarks, {x, zFoul + 3.0f}, 0.3f, y + 0.01f);
    }
    // The pin deck: a spot for each of ten pins in its triangle, head pin first.
    sdPart& rSpots = PartOf(m, "Spots", "paint_white.png");
    for (int iRow = 0; iRow < 4; ++iRow)
        for (int i = 0; i <= iRow; ++i)
            Disc(rSpots, {(i - iRow * 0.5f) * 1.4f, zPins + iRow * 1.2f}, 0.25f, y + 0.01f);
}
