/*
 * Builds triangle meshes for a model out of simple solids. Materials, nodes and parts are kept in
 * lists and refer to each other by index, so a caller adds a material and a node, opens a part
 * with their numbers and then draws shapes into it. Box and Cylinder make their flat sides through
 * Quad, and these, like the cylinder caps and Sphere, end in Triangle, which settles the winding
 * and stores three new vertices each time. ShareCorners afterwards derives a compact vertex and
 * index list from a finished part.
 */
#include "sdmodel.h"

#include <array>
#include <cmath>
#include <cstring>
#include <map>

namespace
{
constexpr float k_PI = 3.14159265f;

sdVertex MakeVertex(float x, float y, float z, const float* n, float u, float v)
{
    return sdVertex{{x, y, z}, {n[0], n[1], n[2]}, {u, v}};
}

// (b - a) x (c - a) . n
float Facing(const sdVertex& a, const sdVertex& b, const sdVertex& c, const float* n)
{
    const float u[3] = {b.m_aPosition[0] - a.m_aPosition[0], b.m_aPosition[1] - a.m_aPosition[1],
                        b.m_aPosition[2] - a.m_aPosition[2]};
    const float v[3] = {c.m_aPosition[0] - a.m_aPosition[0], c.m_aPosition[1] - a.m_aPosition[1],
                        c.m_aPosition[2] - a.m_aPosition[2]};
    const float w[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                        u[0] * v[1] - u[1] * v[0]};
    return w[0] * n[0] + w[1] * n[1] + w[2] * n[2];
}

// The index is cut to 16 bits, so a part can address at most 65536 vertices.
uint16_t Add(sdPart& rPart, const sdVertex& v)
{
    rPart.m_aVertices.push_back(v);
    return static_cast<uint16_t>(rPart.m_aVertices.size() - 1);
}
} // namespace

sdModel::sdModel(const std::string& sObjectName)
{
    // Node 0 is the unnamed root, its own parent, and node 1 carries the object's name. The first
    // AddNode therefore returns 2.
    m_aNodes.push_back({0, "", {0, 0, 0}});
    m_aNodes.push_back({0, sObjectName, {0, 0, 0}});
}

uint32_t sdModel::AddMaterial(const std::string& sName, const std::string& sTexture,
                              uint32_t uAmbient)
{
    m_aMaterials.push_back({sName, sTexture, uAmbient});
    return static_cast<uint32_t>(m_aMaterials.size() - 1);
}

uint32_t sdModel::AddNode(uint32_t uParent, const std::string& sName, float x, float y, float z)
{
    // The position in the list is the node's number, used as uParent and uNode by later calls; the
    // list must not be reordered.
    m_aNodes.push_back({uParent, sName, {x, y, z}});
    return static_cast<uint32_t>(m_aNodes.size() - 1);
}

sdPart& sdModel::AddPart(uint32_t uMaterial, uint32_t uNode)
{
    m_aParts.push_back(sdPart());
    m_aParts.back().m_uMaterial = uMaterial;
    m_aParts.back().m_uNode = uNode;
    return m_aParts.back();
}

void sdModel::Triangle(sdPart& rPart, const sdVertex& a, const sdVertex& b, const sdVertex& c)
{
    // The sum of the three normals is not scaled to length 1, since only the sign of the result is
    // used.
    const float n[3] = {a.m_aNormal[0] + b.m_aNormal[0] + c.m_aNormal[0],
                        a.m_aNormal[1] + b.m_aNormal[1] + c.m_aNormal[1],
                        a.m_aNormal[2] + b.m_aNormal[2] + c.m_aNormal[2]};
    // Swaps b and c when the corners wind against their normals. With a at the origin, b on x and
    // c on y the cross product is +z; under a normal of -z the value is negative and a, c, b is
    // stored. Callers thus need not care about the direction.
    const bool bTurn = Facing(a, b, c, n) < 0.0f;
    const uint16_t ia = Add(rPart, a), ib = Add(rPart, bTurn ? c : b), ic = Add(rPart, bTurn ? b : c);
    rPart.m_aIndices.insert(rPart.m_aIndices.end(), {ia, ib, ic});
}

void sdModel::Quad(sdPart& rPart, const float* a, const float* b, const float* c, const float* d,
                   const float* pNormal, float fUvScale)
{
    // Texture coordinates along the edges a-b and a-d, in units of fUvScale metres.
    auto Length = [](const float* p, const float* q)
    { return std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) + (q[2] - p[2]) * (q[2] - p[2])); };
    // An edge of 3 with a scale of 2 runs from 0 to 1.5, so the texture repeats instead of
    // stretching.
    const float fU = Length(a, b) / fUvScale, fV = Length(a, d) / fUvScale;
    const sdVertex va = MakeVertex(a[0], a[1], a[2], pNormal, 0, 0);
    const sdVertex vb = MakeVertex(b[0], b[1], b[2], pNormal, fU, 0);
    const sdVertex vc = MakeVertex(c[0], c[1], c[2], pNormal, fU, fV);
    const sdVertex vd = MakeVertex(d[0], d[1], d[2], pNormal, 0, fV);
    // Split along a-c, so the corners must be given in order around the outline, in either
    // direction.
    Triangle(rPart, va, vb, vc);
    Triangle(rPart, va, vc, vd);
}

void sdModel::Box(sdPart& rPart, float x0, float y0, float z0, float x1, float y1, float z1,
                  float fRepeat, bool bBase)
{
    // Corners 0 to 3 lie at z0 and 4 to 7 at z1. The normals below are fixed per side, so each
    // first coordinate must be the smaller one or they would point inwards.
    const float p[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                           {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    const struct
    {
        int a, b, c, d;
        float n[3];
    } aFaces[6] = {{0, 1, 2, 3, {0, 0, -1}}, {5, 4, 7, 6, {0, 0, 1}}, {4, 0, 3, 7, {-1, 0, 0}},
                   {1, 5, 6, 2, {1, 0, 0}},  {3, 2, 6, 7, {0, 1, 0}}, {4, 5, 1, 0, {0, -1, 0}}};
    // Only the bottom has a negative y normal, so bBase set to false leaves out that one face.
    for (const auto& f : aFaces)
        if (bBase || f.n[1] >= 0.0f)
            Quad(rPart, p[f.a], p[f.b], p[f.c], p[f.d], f.n, fRepeat);
}

void sdModel::Cylinder(sdPart& rPart, float fRadius, float fFrom, float fTo, uint32_t uSides,
                       bool bAlongX, uint32_t uCaps)
{
    // Built around y, then turned onto x when asked.
    auto At = [&](float a, float h, float* pOut)
    {
        const float c = std::cos(a) * fRadius, s = std::sin(a) * fRadius;
        if (bAlongX)
            pOut[0] = h, pOut[1] = c, pOut[2] = s;
        else
            pOut[0] = c, pOut[1] = h, pOut[2] = s;
    };
    const float aAxis[3] = {bAlongX ? 1.0f : 0.0f, bAlongX ? 0.0f : 1.0f, 0.0f};
    const float aBack[3] = {-aAxis[0], -aAxis[1], 0.0f};
    for (uint32_t i = 0; i < uSides; ++i)
    {
        const float a0 = 2 * k_PI * i / uSides, a1 = 2 * k_PI * (i + 1) / uSides;
        float p00[3], p01[3], p10[3], p11[3], n[3], c0[3], c1[3];
        At(a0, fFrom, p00), At(a0, fTo, p01), At(a1, fFrom, p10), At(a1, fTo, p11);
        // The normal is taken at the middle angle of the side, which shades it flat. At gives it
        // the length fRadius, so the division brings it to 1; the radius must not be zero.
        At((a0 + a1) / 2, 0, n);
        for (float& f : n)
            f /= fRadius;
        Quad(rPart, p00, p01, p11, p10, n, fRadius);
        for (int k = 0; k < 3; ++k)
            c0[k] = aAxis[k] * fFrom, c1[k] = aAxis[k] * fTo;
        // Each side adds one triangle from the centre of the end to its edge, and together they
        // close the cap.
        if (uCaps & k_CAP_TO)
            Triangle(rPart, MakeVertex(c1[0], c1[1], c1[2], aAxis, 0.5f, 0.5f),
                     MakeVertex(p01[0], p01[1], p01[2], aAxis, 0, 0),
                     MakeVertex(p11[0], p11[1], p11[2], aAxis, 1, 0));
        if (uCaps & k_CAP_FROM)
            Triangle(rPart, MakeVertex(c0[0], c0[1], c0[2], aBack, 0.5f, 0.5f),
                     MakeVertex(p00[0], p00[1], p00[2], aBack, 0, 0),
                     MakeVertex(p10[0], p10[1], p10[2], aBack, 1, 0));
    }
}

void sdModel::Sphere(sdPart& rPart, float fRadius, float fY, uint32_t uRings, uint32_t uSides)
{
    auto At = [&](uint32_t r, uint32_t s)
    {
        // Ring 0 is the lower pole and ring uRings the upper: with 4 rings, ring 2 is the equator.
        // Side uSides falls on side 0 again but with u = 1, so the texture does not run backwards
        // at the seam.
        const float fLat = k_PI * r / uRings - k_PI / 2, fLon = 2 * k_PI * s / uSides;
        const float n[3] = {std::cos(fLat) * std::cos(fLon), std::sin(fLat),
                            std::cos(fLat) * std::sin(fLon)};
        return MakeVertex(n[0] * fRadius, fY + n[1] * fRadius, n[2] * fRadius, n,
                          (float)s / uSides, (float)r / uRings);
    };
    for (uint32_t r = 0; r < uRings; ++r)
        for (uint32_t s = 0; s < uSides; ++s)
        {
            const sdVertex a = At(r, s), b = At(r, s + 1), c = At(r + 1, s + 1), d = At(r + 1, s);
            // At the lower pole a and b coincide, at the upper one c and d, so the triangle
            // without area is left out there. With 4 rings and 8 sides 48 triangles remain.
            if (r > 0)
                Triangle(rPart, a, b, c);
            if (r + 1 < uRings)
                Triangle(rPart, a, c, d);
        }
}

void sdModel::ShareCorners(const sdPart& rPart, std::vector<sdVertex>& rCorners,
                           std::vector<uint16_t>& rIndices)
{
    // The key is the bit pattern of position, normal and texture coordinates, 32 bytes in all.
    // Only exactly equal vertices merge; corners with different normals stay apart and edges stay
    // sharp.
    std::map<std::array<uint32_t, 8>, uint16_t> tSeen;
    // Shared index of each original vertex, 0xFFFF while it has not been looked up.
    std::vector<uint16_t> aCorner(rPart.m_aVertices.size(), 0xFFFF);
    rCorners.clear();
    rIndices.clear();
    // Corners are numbered by first use and unused vertices drop out, while the order of the
    // triangles stays. An unturned Quad has six vertices a b c a c d; they become four corners
    // with the indices 0 1 2 0 2 3.
    for (const uint16_t uIndex : rPart.m_aIndices)
    {
        if (aCorner[uIndex] == 0xFFFF)
        {
            const sdVertex& v = rPart.m_aVertices[uIndex];
            std::array<uint32_t, 8> aKey;
            std::memcpy(aKey.data(), v.m_aPosition, 12);
            std::memcpy(aKey.data() + 3, v.m_aNormal, 12);
            std::memcpy(aKey.data() + 6, v.m_aUv, 8);
            // For a known key emplace changes nothing and returns the earlier entry, whose index
            // is then used.
            const auto t = tSeen.emplace(aKey, static_cast<uint16_t>(rCorners.size()));
            if (t.second)
                rCorners.push_back(v);
            aCorner[uIndex] = t.first->second;
        }
        rIndices.push_back(aCorner[uIndex]);
    }
}
