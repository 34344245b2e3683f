/*
 * Compares TriTriOverlap with known answers in two ways. A table of named pairs fixes the result
 * at the borders of the test, such as shared corners and coplanar triangles. Random pairs are then
 * judged by a separating-axis oracle written on its own terms, and pairs it calls k_UNSURE are
 * passed over, since touching within rounding could go either way.
 */
#include <gtest/gtest.h>

#include "opc_testmesh.h"
#include "opc_tritrioverlap.h"

using namespace Opcode;
using namespace opctest;

namespace
{
// SAT over both normals, the nine edge crosses and the six in-plane edge normals: complete
// for two triangles, coplanar ones included.
eVerdict TriTriOracle(const std::vector<sVec>& a, const std::vector<sVec>& b)
{
    const sVec ea[3] = {a[1] - a[0], a[2] - a[1], a[0] - a[2]};
    const sVec eb[3] = {b[1] - b[0], b[2] - b[1], b[0] - b[2]};
    const sVec na = Cross(ea[0], ea[1]), nb = Cross(eb[0], eb[1]);
    std::vector<sVec> axes = {na, nb};
    for (const sVec& x : ea)
    {
        // An in-plane normal of edge x. When both triangles lie in one plane, every edge cross
        // below is parallel to the normal and separates nothing, so these axes alone can tell
        // coplanar triangles apart.
        axes.push_back(Cross(na, x));
        for (const sVec& y : eb)
            axes.push_back(Cross(x, y));
    }
    for (const sVec& y : eb)
        axes.push_back(Cross(nb, y));
    return FromGap(SatGap(a, b, axes), 1e-4);
}
} // namespace

TEST(TriTriOverlap, CasesAtTheEdgesOfTheTest)
{
    struct sCase
    {
        const char* m_pName;
        Point v[3];
        Point u[3];
        bool m_bOverlap;
    };
    const Point o(0, 0, 0), x(1, 0, 0), y(0, 1, 0);
    // Touching counts as overlap, even at one shared corner. For "crossing the plane outside" the
    // second triangle cuts z = 0 from (5, 5) to (5.5, 5), where x + y is at least 10, while the
    // first one ends at x + y = 4.
    const sCase cases[] = {
        {"parallel planes apart", {o, x, y}, {Point(0, 0, 0.1f), Point(1, 0, 0.1f), Point(0, 1, 0.1f)}, false},
        {"sharing only the origin", {o, x, y}, {o, Point(0, 0, 1), Point(1, 0, 1)}, true},
        {"touching the plane inside", {o, Point(4, 0, 0), Point(0, 4, 0)},
         {Point(1, 1, 0), Point(1, 1, 1), Point(2, 1, 1)}, true},
        {"crossing", {o, Point(4, 0, 0), Point(0, 4, 0)},
         {Point(1, 1, -1), Point(1, 1, 1), Point(2, 1, 1)}, true},
        {"crossing the plane outside", {o, Point(4, 0, 0), Point(0, 4, 0)},
         {Point(5, 5, -1), Point(5, 5, 1), Point(6, 5, 1)}, false},
        {"coplanar touching at a corner", {o, x, y}, {x, Point(2, 0, 0), Point(1, 1, 0)}, true},
        {"coplanar one inside the other", {Point(1, 1, 0), Point(2, 1, 0), Point(1, 2, 0)},
         {o, Point(4, 0, 0), Point(0, 4, 0)}, true},
        {"coplanar containing the other", {o, Point(4, 0, 0), Point(0, 4, 0)},
         {Point(1, 1, 0), Point(2, 1, 0), Point(1, 2, 0)}, true},
        {"coplanar apart", {o, x, y}, {Point(2, 2, 0), Point(3, 2, 0), Point(2, 3, 0)}, false},
        {"coplanar tilted, normal with equal x and y",
         {Point(0, 0, 0), Point(1, -1, 0), Point(0, 0, 1)},
         {Point(0.2f, -0.2f, 0.2f), Point(3, -3, 0.2f), Point(0.2f, -0.2f, 3)}, true},
        {"zero-area first triangle: coplanar path on x-z, no overlap", {Point(0.5f, 0.5f, 0), Point(0.5f, 0.5f, 0), Point(0.5f, 0.5f, 0)},
         {o, Point(4, 0, 0), Point(0, 4, 0)}, false},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        EXPECT_EQ(TriTriOverlap(c.v[0], c.v[1], c.v[2], c.u[0], c.u[1], c.u[2]), c.m_bOverlap);
    }
}

TEST(TriTriOverlap, AgreesWithASeparatingAxisOracle)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(-1.5f, 1.5f);
    int sure = 0, overlaps = 0;
    for (int i = 0; i < 20000; ++i)
    {
        Point p[6];
        for (Point& q : p)
            q = Point(pos(rng), pos(rng), pos(rng));
        if (i % 4 == 0) // coplanar pairs too
            for (Point& q : p)
                q.z = 0.25f;
        const std::vector<sVec> a = {ToVec(p[0]), ToVec(p[1]), ToVec(p[2])};
        const std::vector<sVec> b = {ToVec(p[3]), ToVec(p[4]), ToVec(p[5])};
        const sVec na = Cross(a[1] - a[0], a[2] - a[0]), nb = Cross(b[1] - b[0], b[2] - b[0]);
        // The squared normal is (2 x area) squared, so this drops triangles smaller than 0.05,
        // whose normals are poor axes.
        if (Dot(na, na) < 0.01 || Dot(nb, nb) < 0.01)
            continue;
        const eVerdict v = TriTriOracle(a, b);
        if (v == k_UNSURE)
            continue;
        ++sure;
        const bool got = TriTriOverlap(p[0], p[1], p[2], p[3], p[4], p[5]);
        overlaps += got;
        ASSERT_EQ(got, v == k_HIT) << "pair " << i;
    }
    // Without these two counts the loop could skip nearly every pair, or meet almost no overlaps,
    // and still pass.
    EXPECT_GT(sure, 15000);
    EXPECT_GT(overlaps, 3000);
}
