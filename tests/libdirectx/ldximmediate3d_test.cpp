/*
 * Tests an object that draws triangles from vertices set one at a time. SetVertex writes to an
 * array in memory; RenderWithTexture copies it to a vertex buffer if vertices were set since the
 * last copy, and selects the shader technique from the texture and its last argument. The first
 * test works on the array alone, without a device. The others draw into a 96 x 96 view and check
 * the technique, the number of uploads and the pixels read back.
 */
#include "ldximmediate3d.h"

#include <gtest/gtest.h>

#include "d3dx9.h"
#include "ldx2dfixture.h"
#include "ldxdeviceresourcemanager.h"
#include "ldxshader.h"
#include "ldxshadermanager.h"
#include "lgcamerasettings.h"
#include "lgresourcecache.h"
#include "p3d.h"

namespace
{
TEST(ldxImmediate3D, TheVertexCountGrowsToAtMostSixThousandAndNeverShrinks)
{
    cTestCoreServices tCore;
    // No device is needed, because the test touches only the vertices in memory and never draws.
    ldxImmediate3D tObject(nullptr);
    const struct
    {
        uint32_t m_uAsked, m_uCount;
    } k_aROWS[] = {{0, 1}, {100, 100}, {7000, 6000}, {100, 6000}};
    for (const auto& r : k_aROWS)
    {
        SCOPED_TRACE(r.m_uAsked);
        // The call succeeds even if the request is not met to the letter: 0 gives one vertex and
        // 7000 gives 6000.
        EXPECT_TRUE(tObject.SetVertexCount(r.m_uAsked));
        EXPECT_EQ(tObject.GetVertexCount(), r.m_uCount);
    }
    tObject.SetVertex(5999, P3d(1, 2, 3), 0.5f, 0.25f, 0x1FF, 2, 3, 4);
    tObject.SetVertex(6000, P3d(9, 9, 9), 0, 0, 0, 0, 0, 0); // beyond: ignored
    // The colour is packed as alpha, red, green, blue: 04, FF, 02, 03. The red of 0x1FF, too large
    // for a byte, ends as FF and does not spill into alpha.
    EXPECT_EQ(tObject.GetVertices()[5999].m_uColor, 0x04FF0203u);
    EXPECT_EQ(tObject.GetVertices()[5999].y, 2.0f);
    EXPECT_EQ(tObject.GetVertices()[5998].x, 0.0f); // new vertices are zeroed
}

class ldxImmediate3DTest : public ldx2DTest
{
protected:
    void SetUp() override
    {
        Start(96, 96);
        if (m_pDevice == nullptr)
            return;
        BeginView(96, 96, 2.0f);
    }
    // Returns the technique that the latest draw left set in the effect, so it has to be asked for
    // right after that draw.
    const char* Technique()
    {
        return m_pDevice->GetShaderManager()
            ->GetShader(E_SHADER_IMMEDIATE3D)
            ->GetEffect()
            ->GetCurrentTechnique();
    }
};

TEST_F(ldxImmediate3DTest, DrawingChoosesItsTechniqueAndCopiesOnlyChangedVertices)
{
    ldxImmediate3D* pObject = static_cast<ldxImmediate3D*>(m_pDevice->CreateImmediate3D(9));
    ASSERT_NE(pObject, nullptr);
    // Two triangles over the lower half; vertices 6 to 8 would make a third over the upper half,
    // but a draw of 8 vertices draws 2 triangles.
    const float k_aXY[9][2] = {{-1, -1}, {1, -1},    {1, 0},    {-1, -1}, {1, 0},
                               {-1, 0},  {-1, 0.2f}, {1, 0.2f}, {0, 1}};
    for (uint32_t i = 0; i < 9; ++i)
        pObject->SetVertex(i, P3d(k_aXY[i][0], k_aXY[i][1], 0.0f), 0, 0, 40 * i, 200, 90, 255);
    pObject->RenderWithTexture(8, nullptr, 0, 1);
    EXPECT_STREQ(Technique(), "T_Default");
    EXPECT_EQ(pObject->GetUploadCount(), 1u);
    // Only the last argument differs from the draw before, and that alone selects the shadow
    // technique.
    pObject->RenderWithTexture(8, nullptr, 0, 2);
    EXPECT_STREQ(Technique(), "T_ShadowDefault");
    EXPECT_EQ(pObject->GetUploadCount(), 1u); // unchanged vertices are not copied again
    m_pDevice->GetTextureFolder().AssignText("Graph/Maps/high/");
    WriteTestPicture("Graph/Maps/high/T.png", 2, 2, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    const lgTexture* pTexture = m_sGraphics.m_pCache->GetTexture(lcStringAlloc("T"), 2, false);
    ASSERT_NE(pTexture, nullptr);
    // These are the values vertex 0 already has. Setting a vertex counts as a change whatever it
    // holds, so the next draw uploads again.
    pObject->SetVertex(0, P3d(-1, -1, 0), 0, 0, 0, 200, 90, 255);
    pObject->RenderWithTexture(8, pTexture, 0, 1);
    EXPECT_STREQ(Technique(), "T_Texture");
    EXPECT_EQ(pObject->GetUploadCount(), 2u);
    m_pDevice->EndScene();
    const sTestImage sDrawn = ReadRenderTarget(m_pDevice->GetD3dDevice());
    // Column 48 in the rows 36 and 60 lies at x = 0 and y = 1 - 36 / 48 = 0.25 and -0.25. A third
    // triangle would cover the upper point; the lower one must show the vertices' green of 200.
    const uint8_t* pTop = &sDrawn.m_aRgba[4 * (36 * 96 + 48)];
    const uint8_t* pBottom = &sDrawn.m_aRgba[4 * (60 * 96 + 48)];
    EXPECT_LT(pTop[1], 100);
    EXPECT_GT(pBottom[1], 150);
    m_sGraphics.m_pCache->ReleaseTexture(const_cast<lgTexture*>(pTexture));
    LC_DELETE(pObject);
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_sCore.DescribeReports();
}

TEST_F(ldxImmediate3DTest, VerticesSetAfterADeviceResetAreUploadedIntoANewBuffer)
{
    ldxImmediate3D* pObject = static_cast<ldxImmediate3D*>(m_pDevice->CreateImmediate3D(3));
    ASSERT_NE(pObject, nullptr);
    const float k_aXY[3][2] = {{-1, -1}, {1, -1}, {0, 1}};
    for (uint32_t i = 0; i < 3; ++i)
        pObject->SetVertex(i, P3d(k_aXY[i][0], k_aXY[i][1], 0.0f), 0, 0, 0, 200, 0, 255);
    pObject->RenderWithTexture(3, nullptr, 0, 1);
    EXPECT_EQ(pObject->GetUploadCount(), 1u);
    // What a reset does to the device's default-pool resources (every change of view layout).
    g_pDevResourceManager->ReleaseAll();
    ASSERT_TRUE(g_pDevResourceManager->RestoreAll());
    // One vertex is set, but the buffer is new and empty of the old ones, so the upload has to
    // bring all three.
    pObject->SetVertex(0, P3d(-1, -1, 0), 0, 0, 0, 200, 0, 255);
    pObject->RenderWithTexture(3, nullptr, 0, 1);
    EXPECT_EQ(pObject->GetUploadCount(), 2u);
    m_pDevice->EndScene();
    const sTestImage sDrawn = ReadRenderTarget(m_pDevice->GetD3dDevice());
    EXPECT_GT(sDrawn.m_aRgba[4 * (60 * 96 + 48) + 1], 150); // drawn from the new buffer
    LC_DELETE(pObject);
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_sCore.DescribeReports();
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_sCore.DescribeReports();
}
} // namespace
