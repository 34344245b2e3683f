/*
 * Checks the shape manager first as a bare list, then with a device that gives its shapes buffers
 * and draws them. The plain tests need only the core services, whose recorded reports show which
 * calls were refused. The fixture borrows the manager of a started device and empties it after
 * each test. In the drawing test Place is the transform callback, so a shape's identifier alone
 * decides where it stands in the picture held against the reference.
 */
#include "ldxshapemanager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ldx2dfixture.h"
#include "ldxshapeprimitive.h"
#include "lgcamerasettings.h"
#include "lgmatrix.h"

namespace
{
const P3d k_WHITE(1.0f, 1.0f, 1.0f);

TEST(ldxShapeManager, VisibleShapesAreCountedOnceAndTheLastOfAnIdentifierIsFound)
{
    cTestCoreServices tCore;
    {
        ldxShapeManager tManager; // no device: shapes are listed without buffers
        tManager.AddBox(5, P3d(), k_WHITE, k_WHITE);
        tManager.AddArrow(6, 2.0f, k_WHITE);
        tManager.AddSphere(5, P3d(), 1.0f, k_WHITE);
        EXPECT_EQ(tManager.GetVisibleCount(), 3u);
        // The list is now box 0, arrow 1, sphere 2; identifier 5 belongs to the first and the
        // last, and the later one is found.
        EXPECT_EQ(tManager.FindShape(5), 2);
        tManager.SetShapeVisible(5, true); // already shown
        EXPECT_EQ(tManager.GetVisibleCount(), 3u);
        tManager.SetShapeVisible(5, false);
        // Hiding twice must lower the count just once, from 3 to 2.
        tManager.SetShapeVisible(5, false);
        EXPECT_EQ(tManager.GetVisibleCount(), 2u);
        EXPECT_FALSE(tManager.GetShape(2)->m_bVisible);
        EXPECT_TRUE(tManager.GetShape(0)->m_bVisible);
        tManager.RemoveShape(5); // the sphere, hidden already
        EXPECT_EQ(tManager.GetShapeCount(), 2u);
        // Box and arrow are the two still shown; the sphere left the count when it was hidden and
        // must not be taken off again.
        EXPECT_EQ(tManager.GetVisibleCount(), 2u);
        EXPECT_EQ(tManager.FindShape(6), 1);
        EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ERROR), 0);
        EXPECT_EQ(tManager.FindShape(7), -1);
        tManager.SetShapeVisible(7, false);
        tManager.RemoveShape(7);
        // Finding, hiding and removing the unknown 7 leave one error each; the count stood at 0
        // before them.
        EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ERROR), 3);
        EXPECT_TRUE(tCore.HasReport(E_ERRORCHANNEL_ERROR, "no object ID 7 in the shape manager"));
        tManager.RemoveShape(5);
        tManager.RemoveShape(6);
        EXPECT_EQ(tManager.GetVisibleCount(), 0u);
        // Left in the list so that the manager's destructor reports it; tCore stands outside the
        // block and is still there to record it.
        tManager.AddAxes(8, k_WHITE);
    }
    EXPECT_TRUE(tCore.HasReport(E_ERRORCHANNEL_ASSERT, "you forget to close some shape"));
}

TEST(ldxShapeManager, ColoursAreTruncatedAndOpaque)
{
    // A channel is scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so 7F, 0.999 gives
    // 254.7 and so FE.
    EXPECT_EQ(ldxShapeManager::PackColor(P3d(1.0f, 0.5f, 0.0f)), 0xFFFF7F00u);
    EXPECT_EQ(ldxShapeManager::PackColor(P3d(0.2f, 0.999f, 1.0f)), 0xFF33FEFFu);
}

// Object transforms of the drawing test, by identifier.
void Place(int32_t iID, lgMatrix& rWorld)
{
    rWorld.SetIdentity();
    // Columns 3 apart, centred on 0: identifiers 0 to 3 stand at x -4.5, -1.5, 1.5 and 4.5 in the
    // upper row, 4 to 7 below them.
    const float x = static_cast<float>(iID % 4) * 3.0f - 4.5f;
    const float y = iID < 4 ? 2.0f : -2.0f;
    if (iID == 3 || iID == 7) // turned by 90 degrees about z: the aligned box must not follow
    {
        rWorld(0, 0) = 0.0f, rWorld(0, 1) = 1.0f;
        rWorld(1, 0) = -1.0f, rWorld(1, 1) = 0.0f;
    }
    rWorld.SetPosition(P3d(x, y, 0.0f));
}

class ldxShapeManagerTest : public ldx2DTest
{
protected:
    void SetUp() override
    {
        Start(200, 150);
        if (m_pDevice != nullptr)
            m_pShapes = static_cast<ldxShapeManager*>(m_pDevice->GetShapeManager());
    }
    void TearDown() override
    {
        // A removal may take a later shape with the same identifier as the first, but each turn
        // takes one out, so the loop ends. Without a device m_pShapes stays null and there is
        // nothing to empty.
        while (m_pShapes != nullptr && m_pShapes->GetShapeCount() > 0)
            m_pShapes->RemoveShape(m_pShapes->GetShape(0)->m_iID);
    }
    const ldxShapePrimitive* Last() const
    {
        // Needs at least one shape: on an empty list the unsigned index 0 - 1 would wrap.
        return static_cast<const ldxShapePrimitive*>(
            m_pShapes->GetShape(m_pShapes->GetShapeCount() - 1));
    }

    ldxShapeManager* m_pShapes = nullptr;
};

TEST_F(ldxShapeManagerTest, EachShapeHasItsVerticesAndLines)
{
    struct sRow
    {
        const char* m_pName;
        void (*m_pAdd)(ldxShapeManager&);
        int32_t m_iVertices, m_iLines;
    };
    const sRow k_aROWS[] = {
        {"aligned box", [](ldxShapeManager& m) { m.AddAlignedBox(1, P3d(), k_WHITE, k_WHITE); }, 8,
         12},
        {"box", [](ldxShapeManager& m) { m.AddBox(1, P3d(), k_WHITE, k_WHITE); }, 8, 12},
        {"sphere", [](ldxShapeManager& m) { m.AddSphere(1, P3d(), 1.0f, k_WHITE); }, 52, 110},
        {"cone", [](ldxShapeManager& m) { m.AddCone(1, 0.5f, 2.0f, k_WHITE); }, 9, 16},
        {"grid box n=0", [](ldxShapeManager& m) { m.AddGridBox(1, k_WHITE, 0, k_WHITE); }, 8, 12},
        {"grid box n=2", [](ldxShapeManager& m) { m.AddGridBox(1, k_WHITE, 2, k_WHITE); }, 50, 45},
        {"grid n=1", [](ldxShapeManager& m) { m.AddGrid(1, k_WHITE, 1, k_WHITE); }, 27, 27},
        {"arrow", [](ldxShapeManager& m) { m.AddArrow(1, 1.0f, k_WHITE); }, 4, 2},
        {"axes", [](ldxShapeManager& m) { m.AddAxes(1, k_WHITE); }, 6, 3},
        {"cylinder", [](ldxShapeManager& m) { m.AddCylinder(1, P3d(), 1.0f, 2.0f, k_WHITE); }, 12,
         18},
        {"capsule", [](ldxShapeManager& m) { m.AddCapsule(1, P3d(), 1.0f, 2.0f, k_WHITE); }, 14,
         30},
        // Beyond 16-bit indices: reported, listed, drawing nothing.
        {"grid n=6", [](ldxShapeManager& m) { m.AddGrid(1, k_WHITE, 6, k_WHITE); }, 0, 0},
        {"grid box n=-1", [](ldxShapeManager& m) { m.AddGridBox(1, k_WHITE, -1, k_WHITE); }, 0, 0},
    };
    for (const sRow& r : k_aROWS)
    {
        SCOPED_TRACE(r.m_pName);
        r.m_pAdd(*m_pShapes);
        EXPECT_EQ(Last()->GetVertexCount(), r.m_iVertices);
        EXPECT_EQ(Last()->GetLineCount(), r.m_iLines);
        EXPECT_EQ(Last()->m_bVisible, true);
    }
    // The thirteen rows share identifier 1 and are still listed side by side. The two without
    // vertices count as visible too, and they account for the two errors below.
    EXPECT_EQ(m_pShapes->GetVisibleCount(), 13u);
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ERROR), 2) << m_sCore.DescribeReports();
}

// References: regenerated by the command in docs/testing.md.
TEST_F(ldxShapeManagerTest, ShapesAreDrawnWithTheirObjectsTransforms)
{
    m_pShapes->SetTransformCallback(&Place);
    m_pShapes->AddBox(0, P3d(-0.6f, -0.6f, -0.6f), P3d(0.6f, 0.6f, 0.6f), P3d(1.0f, 0.3f, 0.3f));
    m_pShapes->AddSphere(1, P3d(), 1.0f, P3d(0.3f, 1.0f, 0.3f));
    m_pShapes->AddCone(2, 0.4f, 1.5f, P3d(1.0f, 1.0f, 0.2f));
    m_pShapes->AddBox(3, P3d(-1.0f, -0.3f, -0.3f), P3d(1.0f, 0.3f, 0.3f), P3d(1.0f, 0.6f, 0.0f));
    m_pShapes->AddCylinder(4, P3d(), 0.6f, 1.5f, P3d(0.4f, 0.6f, 1.0f));
    m_pShapes->AddCapsule(5, P3d(), 0.5f, 1.0f, P3d(1.0f, 0.4f, 1.0f));
    m_pShapes->AddGridBox(6, P3d(2.0f, 1.0f, 2.0f), 1, P3d(0.6f, 1.0f, 1.0f));
    // Same extents as box 3 and the same quarter turn from Place: box 3 comes out 0.6 wide and 2
    // high, this one must stay 2 wide and 0.6 high.
    m_pShapes->AddAlignedBox(7, P3d(-1.0f, -0.3f, -0.3f), P3d(1.0f, 0.3f, 0.3f), k_WHITE);
    // Identifiers 6 and 2 are used a second time, so the axes stand where the grid box does and
    // the arrow where the cone does.
    m_pShapes->AddAxes(6, P3d(1.5f, 1.5f, 1.5f));
    m_pShapes->AddArrow(2, -1.2f, P3d(0.2f, 0.8f, 1.0f));
    // 9 % 4 is 1 and 9 is not below 4, so this box would land on capsule 5 and change the picture
    // if hiding failed.
    m_pShapes->AddBox(9, P3d(), k_WHITE, k_WHITE);
    m_pShapes->SetShapeVisible(9, false); // hidden: not drawn
    BeginView(200, 150, 9.0f);
    m_pShapes->Render();
    m_pDevice->EndScene();
    Expect(ReadRenderTarget(m_pDevice->GetD3dDevice()), "ldxshapemanager_shapes");
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_sCore.DescribeReports();
}
} // namespace
