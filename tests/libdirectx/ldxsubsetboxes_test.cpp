#include "ldxsubsetboxes.h"

#include <gtest/gtest.h>

#include <vector>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lgfrustum.h"
#include "lgmaterialsubset.h"
#include "lgmatrix.h"
#include "lgobjectatomic.h"

namespace
{
// An atomic of bare positions; each subset is (material id, triangles).
struct sTestAtomic
{
    lgObjectAtomic m_sAtomic;

    explicit sTestAtomic(const std::vector<P3d>& aPositions)
    {
        lgVerticeComponents sComponents;
        sComponents.m_Formats.Add(E_VERTEX);
        m_sAtomic.SetComponents(sComponents);
        m_sAtomic.AllocateVertices(static_cast<uint32_t>(aPositions.size()));
        for (const P3d& v : aPositions)
            m_sAtomic.AddVertex(v, nullptr, nullptr);
    }
    void AddSubset(uint32_t uMaterialId, const std::vector<sTriangle16>& aTriangles)
    {
        lgMaterialSubset* pSubset = LC_NEW(lgMaterialSubset)();
        pSubset->SetMaterialId(uMaterialId);
        for (const sTriangle16& t : aTriangles)
            pSubset->m_aTriangles.Add(t);
        m_sAtomic.AddSubset(pSubset);
    }
};

// A flat strip from x0 to x1 along z 40..60 at height 0, in uQuads quads: its positions after
// those already in rPositions, its triangles.
std::vector<sTriangle16> Strip(std::vector<P3d>& rPositions, float x0, float x1, uint32_t uQuads)
{
    const uint16_t uBase = static_cast<uint16_t>(rPositions.size());
    std::vector<sTriangle16> aTriangles;
    for (uint32_t r = 0; r <= uQuads; ++r)
    {
        const float z = 40.0f + 20.0f * static_cast<float>(r) / static_cast<float>(uQuads);
        rPositions.push_back(P3d(x0, 0, z));
        rPositions.push_back(P3d(x1, 0, z));
    }
    for (uint16_t r = 0; r < uQuads; ++r)
    {
        const uint16_t a = static_cast<uint16_t>(uBase + 2 * r);
        aTriangles.push_back({{a, uint16_t(a + 2), uint16_t(a + 1)}});
        aTriangles.push_back({{uint16_t(a + 1), uint16_t(a + 2), uint16_t(a + 3)}});
    }
    return aTriangles;
}

// A view from the origin along z, 90 degrees narrowed to |x| <= z / 10.
lgFrustum NarrowView()
{
    lgFrustum sFrustum;
    sFrustum.SetPerspective(1.0f, 100.0f, 2.0f, 2.0f);
    sFrustum.Narrow(-0.1f, 0.1f, -1.0f, 1.0f);
    sFrustum.Update(lgMatrix());
    return sFrustum;
}
} // namespace

// A material made of two strips, one each side of a narrow view, is out of it though its box
// spans it; a strip in the middle is in. Its subsets share one tree of groups. Moved sideways
// by the placement, the material's left strip comes into the view and the middle one leaves.
TEST(ldxSubsetBoxes, AMaterialWhoseTrianglesMissTheViewIsOutThoughItsBoxSpansIt)
{
    cTestCoreServices sCore;
    std::vector<P3d> aPositions;
    const std::vector<sTriangle16> aLeft = Strip(aPositions, -14, -10, 8);
    const std::vector<sTriangle16> aRight = Strip(aPositions, 10, 14, 8);
    const std::vector<sTriangle16> aMiddle = Strip(aPositions, -1, 1, 1);
    sTestAtomic sAtomic(aPositions);
    sAtomic.AddSubset(0, aLeft);
    sAtomic.AddSubset(1, aMiddle);
    sAtomic.AddSubset(0, aRight);
    ldxSubsetBoxes sBoxes;
    sBoxes.Build(sAtomic.m_sAtomic);
    EXPECT_EQ(sBoxes.CountGroups(0), 4u); // 32 triangles, 8 a group
    EXPECT_EQ(sBoxes.CountGroups(1), 1u);
    const lgFrustum sView = NarrowView();
    float aafPlanes[lgFrustum::k_MAX_PLANES][4];
    const uint32_t uPlanes = sView.GetPlanes(lgMatrix(), aafPlanes);
    ASSERT_FALSE(lgFrustum::IsBoxOutside(aafPlanes, uPlanes, P3d(-14, 0, 40), P3d(14, 0, 60)))
        << "material 0's box reaches into the view";
    EXPECT_FALSE(sBoxes.IsInView(0, lgMatrix(), sView));
    EXPECT_TRUE(sBoxes.IsInView(1, lgMatrix(), sView));
    EXPECT_TRUE(sBoxes.IsInView(7, lgMatrix(), sView)) << "a material without a tree";
    lgMatrix mPlace;
    mPlace.SetPosition(P3d(12, 0, 0));
    EXPECT_TRUE(sBoxes.IsInView(0, mPlace, sView));
    EXPECT_FALSE(sBoxes.IsInView(1, mPlace, sView));
    // Built again from an atomic with a triangle past its vertices: no tree, nothing left out.
    sAtomic.AddSubset(1, {{{0, 1, static_cast<uint16_t>(aPositions.size())}}});
    sBoxes.Build(sAtomic.m_sAtomic);
    EXPECT_EQ(sBoxes.CountGroups(0), 0u);
    EXPECT_TRUE(sBoxes.IsInView(0, lgMatrix(), sView));
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0);
}

// The tree only skips what is out: over strewn triangles and views (narrowed, clipped, placed),
// a material is in view exactly when one of its triangles is, tried one by one.
TEST(ldxSubsetBoxes, AMaterialIsInViewExactlyWhenOneOfItsTrianglesIs)
{
    cTestCoreServices sCore;
    uint32_t uSeed = 777u;
    const auto Next = [&uSeed](float fLow, float fHigh)
    {
        uSeed = uSeed * 1664525u + 1013904223u;
        return fLow + (fHigh - fLow) * static_cast<float>(uSeed >> 8) / 16777216.0f;
    };
    std::vector<P3d> aPositions;
    std::vector<sTriangle16> aaTriangles[3];
    for (uint16_t t = 0; t < 300; ++t)
    {
        const P3d vCorner(Next(-80, 80), Next(-30, 30), Next(-10, 120));
        const float fSize = t % 10 == 0 ? 40.0f : 3.0f; // a few long ones among small ones
        for (int k = 0; k < 3; ++k)
            aPositions.push_back(
                vCorner + P3d(Next(-fSize, fSize), Next(-fSize, fSize), Next(-fSize, fSize)));
        const uint16_t a = static_cast<uint16_t>(3 * t);
        aaTriangles[t % 3].push_back({{a, uint16_t(a + 1), uint16_t(a + 2)}});
    }
    sTestAtomic sAtomic(aPositions);
    for (uint32_t m = 0; m < 3; ++m)
        sAtomic.AddSubset(m, aaTriangles[m]);
    ldxSubsetBoxes sBoxes;
    sBoxes.Build(sAtomic.m_sAtomic);
    uint32_t uIn = 0, uOut = 0;
    for (int iView = 0; iView < 200; ++iView)
    {
        lgFrustum sView;
        sView.SetPerspective(1.0f, 150.0f, 2.0f, 2.0f);
        const float fLeft = Next(-0.8f, 0.6f), fBottom = Next(-0.8f, 0.6f);
        sView.Narrow(fLeft, fLeft + Next(0.01f, 0.3f), fBottom, fBottom + Next(0.01f, 0.3f));
        if (iView % 2 == 0)
        {
            const float afPlane[4] = {Next(-1, 1), 1.0f, Next(-1, 1), Next(-10, 10)};
            sView.SetWorldClipPlane(afPlane);
        }
        sView.Update(lgMatrix());
        lgMatrix mPlace;
        mPlace.SetPosition(P3d(Next(-20, 20), Next(-5, 5), Next(-5, 20)));
        float aafPlanes[lgFrustum::k_MAX_PLANES][4];
        const uint32_t uPlanes = sView.GetPlanes(mPlace, aafPlanes);
        for (uint32_t m = 0; m < 3; ++m)
        {
            bool bAny = false;
            for (const sTriangle16& t : aaTriangles[m])
                bAny = bAny || !lgFrustum::IsTriangleOutside(
                                   aafPlanes, uPlanes, aPositions[t.m_aIndex[0]],
                                   aPositions[t.m_aIndex[1]], aPositions[t.m_aIndex[2]]);
            ASSERT_EQ(sBoxes.IsInView(m, mPlace, sView), bAny)
                << "view " << iView << ", material " << m;
            (bAny ? uIn : uOut) += 1;
        }
    }
    EXPECT_GT(uIn, 50u);
    EXPECT_GT(uOut, 50u);
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0);
}
