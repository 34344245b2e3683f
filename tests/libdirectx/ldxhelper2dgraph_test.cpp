/*
 * Tests the line graphs that the device creates: how points are clamped and dropped as x advances,
 * which vertices come out, how the device's helper manager counts live graphs, and how they look
 * in a frame. Graphs made for drawing or vertex checks are deleted in TearDown, while the test of
 * the count deletes its own. BuildVertices returns a number of lines of two vertices each, the
 * axes first, and has to run before the vertices are read.
 */
#include "ldxhelper2dgraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ldx2dfixture.h"
#include "ldxhelpermanager.h"

namespace
{
class ldxHelper2DGraphTest : public ldx2DTest
{
protected:
    void SetUp() override { Start(200, 120); }
    void TearDown() override
    {
        for (lgHelper2DGraph* p : m_apGraphs)
            LC_DELETE(p);
    }
    ldxHelper2DGraph* Make(float fMinX, float fMaxX, float fMinY, float fMaxY)
    {
        lgHelper2DGraph* p = m_pDevice->CreateGraph2D();
        m_apGraphs.push_back(p);
        // With x from 0 to 10 and y from -1 to 1, one unit is 100 / 10 = 10 pixels across and 50 /
        // 2 = 25 pixels up; the numbers of the first test rest on this.
        p->Setup({10, 20}, {110, 70}, fMinX, fMaxX, fMinY, fMaxY, {255, 255, 0, 255});
        return static_cast<ldxHelper2DGraph*>(p);
    }
    std::vector<float> Xs(const ldxHelper2DGraph* p) const
    {
        std::vector<float> a;
        for (const auto& r : p->GetPoints())
            a.push_back(r.first);
        return a;
    }

    std::vector<lgHelper2DGraph*> m_apGraphs;
};

TEST_F(ldxHelper2DGraphTest, PointsKeepAWindowOfTheXRangeEndingAtTheNewest)
{
    ldxHelper2DGraph* p = Make(0.0f, 10.0f, -1.0f, 1.0f);
    EXPECT_EQ(p->BuildVertices(), 2u); // no points: the two axes
    const sGraphVertex* v = p->GetVertices();
    EXPECT_EQ(v[0].x, 10.0f);
    EXPECT_EQ(v[0].y, 20.0f);
    EXPECT_EQ(v[1].y, 70.0f);
    EXPECT_EQ(v[3].x, 110.0f);
    EXPECT_EQ(v[3].y, 70.0f);
    EXPECT_EQ(v[2].m_uColor, 0xFFFFFF00u);
    p->AddPoint(0.0f, 0.0f);
    p->AddPoint(5.0f, 3.0f);  // above the range: on the top edge
    p->AddPoint(4.0f, -0.5f); // going back: takes the newest x
    p->AddPoint(11.0f, -1.0f);
    EXPECT_EQ(Xs(p), (std::vector<float>{5.0f, 5.0f, 11.0f}));
    // Two axes and two segments. The window starts at 11 - 10 = 1, so the point at 0 is gone. The
    // value -0.5 lies 0.5 * 25 = 12.5 pixels above the bottom edge, at 70 - 12.5 = 57.5.
    EXPECT_EQ(p->BuildVertices(), 4u);
    // The oldest kept point on the left edge; y from the bottom edge up.
    EXPECT_EQ(v[4].x, 10.0f);
    EXPECT_EQ(v[4].y, 20.0f);
    EXPECT_EQ(v[5].y, 57.5f);
    EXPECT_EQ(v[6].y, v[5].y); // segments share their points
    EXPECT_EQ(v[7].x, 10.0f + 6.0f * 10.0f);
    EXPECT_EQ(v[7].y, 70.0f);
}

TEST_F(ldxHelper2DGraphTest, TheFiveThousandAndFirstPointDropsTheFirst)
{
    ldxHelper2DGraph* p = Make(0.0f, 1.0e6f, 0.0f, 1.0f);
    for (int i = 0; i < 5001; ++i)
        p->AddPoint(static_cast<float>(i), 0.5f);
    EXPECT_EQ(p->GetPoints().size(), 5000u);
    EXPECT_EQ(p->GetPoints().front().first, 1.0f);
    EXPECT_EQ(p->BuildVertices(), 5001u); // 4999 segments and the axes: 10002 vertices
    EXPECT_EQ(p->GetVertices()[10001].x, 10.0f + 4999.0f * 100.0f / 1.0e6f);
}

TEST_F(ldxHelper2DGraphTest, DestroyedGraphsLeaveTheirEntryForTheNext)
{
    ldxHelperManager* pList = m_pDevice->GetHelperManager();
    lgHelper2DGraph* pFirst = m_pDevice->CreateGraph2D();
    lgHelper2DGraph* pSecond = m_pDevice->CreateGraph2D();
    EXPECT_EQ(pList->GetGraphCount(), 2u);
    LC_DELETE(pFirst);
    EXPECT_EQ(pList->GetGraphCount(), 1u);
    // Made while the second graph still lives: the count goes back to 2 and not to 3, because
    // deleting the first took it out.
    lgHelper2DGraph* pThird = m_pDevice->CreateGraph2D();
    EXPECT_EQ(pList->GetGraphCount(), 2u);
    LC_DELETE(pSecond);
    LC_DELETE(pThird);
    EXPECT_EQ(pList->GetGraphCount(), 0u);
}

// Regenerate: see ldxsprite2d_test.cpp.
TEST_F(ldxHelper2DGraphTest, GraphsAreDrawnOverTheFrame)
{
    ldxHelper2DGraph* pSine = Make(0.0f, 4.0f, -1.0f, 1.0f);
    for (int i = 0; i <= 80; ++i)
        pSine->AddPoint(i * 0.05f, std::sin(i * 0.25f));
    lgHelper2DGraph* pSteps = m_pDevice->CreateGraph2D();
    m_apGraphs.push_back(pSteps);
    // The 12 points reach x = 11 in a window of 10, so the first one drops out; y runs twice
    // through 0 to 5, the whole y range.
    pSteps->Setup({120, 30}, {190, 110}, 0.0f, 10.0f, 0.0f, 5.0f, {80, 200, 255, 255});
    for (int i = 0; i < 12; ++i)
        pSteps->AddPoint(static_cast<float>(i), static_cast<float>(i % 6));
    // The test draws neither graph itself: having been created on the device must be enough for
    // them to appear in the frame.
    BeginFrame();
    Expect(EndFrame(), "ldxhelper2dgraph_charts");
}
} // namespace
