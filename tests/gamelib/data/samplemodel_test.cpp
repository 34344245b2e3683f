// The sample data builder's shapes (tools/sampledata/sdmodel).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sdmodel.h"

namespace
{
// The triangles of a part by the way their fronts face along an axis (0 x, 1 y): towards +axis,
// towards -axis, across it; and the lowest and highest axis value of the triangles facing along it.
struct sFacing
{
    uint32_t m_uUp = 0, m_uDown = 0, m_uAcross = 0;
    float m_fUpAt = 0.0f, m_fDownAt = 0.0f;
};

sFacing CountFacing(const sdPart& rPart, int iAxis)
{
    sFacing s;
    for (size_t i = 0; i + 2 < rPart.m_aIndices.size(); i += 3)
    {
        const float* a = rPart.m_aVertices[rPart.m_aIndices[i]].m_aPosition;
        const float* b = rPart.m_aVertices[rPart.m_aIndices[i + 1]].m_aPosition;
        const float* c = rPart.m_aVertices[rPart.m_aIndices[i + 2]].m_aPosition;
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                            u[0] * v[1] - u[1] * v[0]};
        const float fLength = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const float f = n[iAxis] / fLength;
        if (f > 0.99f)
            ++s.m_uUp, s.m_fUpAt = a[iAxis];
        else if (f < -0.99f)
            ++s.m_uDown, s.m_fDownAt = a[iAxis];
        else
            ++s.m_uAcross;
    }
    return s;
}
} // namespace

// A cap left out is the one asked for, at its own end; the side stays whole either way, so that a
// shape standing on a surface keeps every face that can be seen.
TEST(sdModel, ACylinderLeavesOutOnlyTheCapsNotAskedFor)
{
    const struct
    {
        uint32_t uCaps;
        bool bAlongX;
        uint32_t uUp, uDown;
    } aCases[] = {{sdModel::k_CAPS, false, 8, 8},     {sdModel::k_CAP_TO, false, 8, 0},
                  {sdModel::k_CAP_FROM, false, 0, 8}, {0, false, 0, 0},
                  {sdModel::k_CAP_TO, true, 8, 0},    {sdModel::k_CAP_FROM, true, 0, 8}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "caps " << c.uCaps << (c.bAlongX ? " along x" : ""));
        sdPart tPart;
        sdModel::Cylinder(tPart, 2.0f, -1.0f, 3.0f, 8, c.bAlongX, c.uCaps);
        const sFacing s = CountFacing(tPart, c.bAlongX ? 0 : 1);
        EXPECT_EQ(s.m_uUp, c.uUp);
        EXPECT_EQ(s.m_uDown, c.uDown);
        EXPECT_EQ(s.m_uAcross, 16u) << "the side: two triangles a side";
        if (s.m_uUp > 0)
        {
            EXPECT_FLOAT_EQ(s.m_fUpAt, 3.0f);
        }
        if (s.m_uDown > 0)
        {
            EXPECT_FLOAT_EQ(s.m_fDownAt, -1.0f);
        }
    }
}

TEST(sdModel, ABoxWithoutItsBaseKeepsItsTopAndSides)
{
    for (const bool bBase : {true, false})
    {
        SCOPED_TRACE(bBase ? "with its base" : "without its base");
        sdPart tPart;
        sdModel::Box(tPart, 0.0f, 1.0f, 0.0f, 2.0f, 4.0f, 3.0f, 1.0f, bBase);
        const sFacing s = CountFacing(tPart, 1);
        EXPECT_EQ(s.m_uUp, 2u);
        EXPECT_FLOAT_EQ(s.m_fUpAt, 4.0f);
        EXPECT_EQ(s.m_uDown, bBase ? 2u : 0u);
        EXPECT_EQ(s.m_uAcross, 8u);
    }
}

// Shared corners draw the same triangles: each triangle, in its place, has corners bit for bit
// those it was built with, and no two corners written are the same. A box's faces meet at corners
// of other normals, so each face keeps four of its own; a cap's centre and a side's seams are
// shared, a sphere's rings too; texture coordinates alone keep corners apart.
TEST(sdModel, SharedCornersKeepEveryTriangleAsBuilt)
{
    const struct
    {
        const char* pShape;
        size_t uCorners;
    } aCases[] = {{"box", 24}, {"box without base", 20}, {"cylinder", 0}, {"sphere", 0}, {"uv seam", 4}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pShape);
        sdPart tPart;
        const std::string sShape = c.pShape;
        if (sShape == "box" || sShape == "box without base")
            sdModel::Box(tPart, 0.0f, 1.0f, 0.0f, 2.0f, 4.0f, 3.0f, 1.0f, sShape == "box");
        else if (sShape == "cylinder")
            sdModel::Cylinder(tPart, 2.0f, -1.0f, 3.0f, 8, false);
        else if (sShape == "sphere")
            sdModel::Sphere(tPart, 1.5f, 0.0f, 4, 8);
        else
        {
            // Two triangles on one edge whose corners differ only in their texture coordinates.
            const sdVertex a{{0, 0, 0}, {0, 1, 0}, {0, 0}}, b{{1, 0, 0}, {0, 1, 0}, {1, 0}},
                           c0{{0, 0, 1}, {0, 1, 0}, {0, 1}}, b2{{1, 0, 0}, {0, 1, 0}, {0.5f, 0}};
            sdModel::Triangle(tPart, a, c0, b);
            sdModel::Triangle(tPart, a, c0, b2);
        }
        std::vector<sdVertex> aCorners;
        std::vector<uint16_t> aIndices;
        sdModel::ShareCorners(tPart, aCorners, aIndices);
        ASSERT_EQ(aIndices.size(), tPart.m_aIndices.size());
        for (size_t i = 0; i < aIndices.size(); ++i)
        {
            ASSERT_LT(aIndices[i], aCorners.size());
            const sdVertex& rBuilt = tPart.m_aVertices[tPart.m_aIndices[i]];
            EXPECT_EQ(std::memcmp(&aCorners[aIndices[i]], &rBuilt, sizeof(sdVertex)), 0)
                << "index " << i;
        }
        for (size_t i = 0; i < aCorners.size(); ++i)
            for (size_t j = i + 1; j < aCorners.size(); ++j)
                EXPECT_NE(std::memcmp(&aCorners[i], &aCorners[j], sizeof(sdVertex)), 0)
                    << "corners " << i << " and " << j;
        if (c.uCorners > 0)
        {
            EXPECT_EQ(aCorners.size(), c.uCorners);
        }
        else
        {
            EXPECT_LT(aCorners.size(), tPart.m_aVertices.size() * 3 / 4) << "few corners shared";
        }
    }
}
