#pragma once
// Meshes, models and brute-force oracles shared by the tree library tests. The oracles work
// in double precision and classify each triangle as surely touched, surely missed or too
// close to call; only the first two are compared with a query.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "opc_basemodel.h"
#include "opc_matrix4x4.h"
#include "opc_meshinterface.h"
#include "opc_model.h"

namespace opctest
{
using Opcode::Point;
using Opcode::udword;

struct sVec
{
    double x = 0, y = 0, z = 0;
};
inline sVec operator-(const sVec& a, const sVec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline sVec operator+(const sVec& a, const sVec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline sVec operator*(const sVec& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(const sVec& a, const sVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline sVec Cross(const sVec& a, const sVec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline sVec ToVec(const Point& p) { return {p.x, p.y, p.z}; }
// Row-vector transform of the tree library.
inline sVec Transform(const sVec& p, const Opcode::Matrix4x4* pM)
{
    if (!pM)
        return p;
    const auto& m = pM->m;
    return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
            p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
}

enum eVerdict
{
    k_MISS,
    k_HIT,
    k_UNSURE
};

// Largest normalised gap of two convex point sets over the candidate axes (SAT): positive
// means separated by that much.
inline double SatGap(const std::vector<sVec>& a, const std::vector<sVec>& b,
                     const std::vector<sVec>& axes)
{
    double best = -1e300;
    for (const sVec& axis : axes)
    {
        const double len = std::sqrt(Dot(axis, axis));
        if (len < 1e-9)
            continue;
        double amin = 1e300, amax = -1e300, bmin = 1e300, bmax = -1e300;
        for (const sVec& p : a)
        {
            amin = std::min(amin, Dot(p, axis) / len);
            amax = std::max(amax, Dot(p, axis) / len);
        }
        for (const sVec& p : b)
        {
            bmin = std::min(bmin, Dot(p, axis) / len);
            bmax = std::max(bmax, Dot(p, axis) / len);
        }
        best = std::max(best, std::max(bmin - amax, amin - bmax));
    }
    return best;
}

inline eVerdict FromGap(double gap, double eps)
{
    return gap > eps ? k_MISS : (gap < -eps ? k_HIT : k_UNSURE);
}

// A triangle list with its own storage; the mesh interface points into it.
struct sTestMesh
{
    std::vector<float> aVerts;
    std::vector<uint32_t> aIndices;
    Opcode::MeshInterface mesh;

    udword NbTris() const { return udword(aIndices.size() / 3); }
    void AddTriangle(const Point& a, const Point& b, const Point& c)
    {
        for (const Point& p : {a, b, c})
        {
            aIndices.push_back(uint32_t(aVerts.size() / 3));
            aVerts.insert(aVerts.end(), {p.x, p.y, p.z});
        }
    }
    void Finish()
    {
        mesh.SetNbTriangles(NbTris());
        mesh.SetNbVertices(udword(aVerts.size() / 3));
        mesh.SetPointers(reinterpret_cast<const Opcode::IndexedTriangle*>(aIndices.data()),
                         aVerts.data());
    }
    sVec Vertex(udword tri, int k) const
    {
        const uint32_t v = aIndices[tri * 3 + k];
        return {aVerts[v * 3], aVerts[v * 3 + 1], aVerts[v * 3 + 2]};
    }
    std::vector<sVec> Triangle(udword tri, const Opcode::Matrix4x4* pWorld = nullptr) const
    {
        return {Transform(Vertex(tri, 0), pWorld), Transform(Vertex(tri, 1), pWorld),
                Transform(Vertex(tri, 2), pWorld)};
    }
};

// n random triangles of edge about 0.5 to 2 inside a cube of half size `half`.
inline void MakeRandomSoup(sTestMesh& m, uint32_t seed, int n, float half)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-half, half), off(-1.0f, 1.0f);
    while (int(m.NbTris()) < n)
    {
        const Point c(pos(rng), pos(rng), pos(rng));
        const Point a = c + Point(off(rng), off(rng), off(rng));
        const Point b = c + Point(off(rng), off(rng), off(rng));
        const Point d = c + Point(off(rng), off(rng), off(rng));
        const sVec n3 = Cross(ToVec(b) - ToVec(a), ToVec(d) - ToVec(a));
        if (Dot(n3, n3) < 0.05)
            continue; // keep the oracle away from slivers
        m.AddTriangle(a, b, d);
    }
    m.Finish();
}

// A height field of nx by nz cells (two triangles each) in the x-z plane, shared vertices.
inline void MakeTerrain(sTestMesh& m, int nx, int nz, float cell, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> h(-0.3f, 0.3f);
    for (int z = 0; z <= nz; ++z)
        for (int x = 0; x <= nx; ++x)
            m.aVerts.insert(m.aVerts.end(), {x * cell, h(rng), z * cell});
    for (int z = 0; z < nz; ++z)
    {
        for (int x = 0; x < nx; ++x)
        {
            const uint32_t i = uint32_t(z * (nx + 1) + x);
            const uint32_t row = uint32_t(nx + 1);
            m.aIndices.insert(m.aIndices.end(), {i, i + row, i + 1, i + 1, i + row, i + row + 1});
        }
    }
    m.Finish();
}

struct sForm
{
    const char* m_pName;
    bool m_bNoLeaf;
    bool m_bQuantized;
};
constexpr sForm k_FORMS[] = {{"collision", false, false},
                             {"no-leaf", true, false},
                             {"quantized", false, true},
                             {"quantized no-leaf", true, true}};

inline Opcode::ModelCreate MakeCreate(const sTestMesh& m, const sForm& form)
{
    Opcode::ModelCreate create;
    create.mIMesh = &m.mesh;
    create.mSettings.mLimit = 1;
    create.mSettings.mRules =
        Opcode::SPLIT_SPLATTER_POINTS | Opcode::SPLIT_BEST_AXIS | Opcode::SPLIT_GEOM_CENTER;
    create.mNoLeaf = form.m_bNoLeaf;
    create.mQuantized = form.m_bQuantized;
    return create;
}

// Rotation from Euler-like angles plus translation, in the row-vector form.
inline Opcode::Matrix4x4 MakeTransform(float ax, float ay, float az, const Point& t)
{
    const double cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
    const double cz = std::cos(az), sz = std::sin(az);
    // Rows are the images of the local axes: R = Rx * Ry * Rz in row-vector order.
    const double r[3][3] = {{cy * cz, cy * sz, -sy},
                            {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy},
                            {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy}};
    Opcode::Matrix4x4 m;
    m.Identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m.m[i][j] = float(r[i][j]);
    m.SetTrans(t);
    return m;
}

// Checks a query result against an oracle verdict per triangle (or pair): every surely hit
// index is listed, no surely missed one is, none twice.
struct sCheck
{
    int m_iMissing = 0;
    int m_iExtra = 0;
    int m_iDuplicates = 0;
    int m_iSure = 0;
};

inline sCheck CompareWithOracle(const std::vector<uint64_t>& listed,
                                const std::vector<eVerdict>& verdicts)
{
    sCheck c;
    std::set<uint64_t> seen;
    for (uint64_t id : listed)
    {
        if (!seen.insert(id).second)
            ++c.m_iDuplicates;
        else if (id >= verdicts.size() || verdicts[id] == k_MISS)
            ++c.m_iExtra;
    }
    for (size_t i = 0; i < verdicts.size(); ++i)
    {
        if (verdicts[i] != k_UNSURE)
            ++c.m_iSure;
        if (verdicts[i] == k_HIT && !seen.count(i))
            ++c.m_iMissing;
    }
    return c;
}
} // namespace opctest
