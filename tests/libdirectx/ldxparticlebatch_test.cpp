/*
 * Builds particle batches from small text descriptions, steps them by hand and checks the result
 * at two levels. Two tests read the vertices that BuildVertices leaves in the batch's Immediate 3D
 * object, one for separate quads and one for a ribbon, and work without drawing. The third draws a
 * burst through the effect and compares the back buffer with a stored picture. Each test goes
 * through Make first, then Update, and only then builds or renders, because the vertices come from
 * the live particles and the camera matrix passed in.
 */
#include "ldxparticlebatch.h"

#include <gtest/gtest.h>

#include "d3dx9.h"
#include "lcmaths.h"
#include "ldx2dfixture.h"
#include "ldximmediate3d.h"
#include "ldxparticleatomic.h"
#include "ldxshader.h"
#include "ldxshadermanager.h"
#include "ldxtexture.h"
#include "lgcamerasettings.h"
#include "lgparticleemitter.h"
#include "lgresourcecache.h"
#include "particlefixtures.h"

namespace
{
// Particle batches drawn through a started device's Immediate 3D objects.
class ldxParticleBatchTest : public ldx2DTest
{
protected:
    void SetUp() override { Start(160, 120); }
    void TearDown() override
    {
        // Reverse order of creation: the batch was made by the atomic, so it goes first.
        LC_DELETE(m_pBatch);
        LC_DELETE(m_pAtomic);
    }
    // Writes the text and loads it back under the same name, so both strings must stay equal. A
    // failed load is recorded but does not stop the function, since it returns a value; callers
    // therefore test the result for null. Call it once per test: a second call would overwrite
    // both pointers and leak the first pair.
    ldxParticleBatch* Make(const sParticleText& rText)
    {
        rText.Write("Test");
        m_pAtomic = static_cast<ldxParticleAtomic*>(m_pDevice->CreateParticleAtomic());
        P3d vCentre;
        float fRadius = 0.0f;
        EXPECT_TRUE(m_pAtomic->Load(lcStringAlloc("Test"), vCentre, fRadius))
            << m_sCore.DescribeReports();
        m_pBatch = static_cast<ldxParticleBatch*>(m_pAtomic->CreateBatch());
        return m_pBatch;
    }
    const sImmediateVertex* Vertices() const
    {
        return static_cast<ldxImmediate3D*>(m_pBatch->GetImmediate())->GetVertices();
    }

    ldxParticleAtomic* m_pAtomic = nullptr;
    ldxParticleBatch* m_pBatch = nullptr;
    // Handed to every Update; the ribbon test moves it between steps to lay out the trail.
    lgMatrix m_mEmitter;
};

TEST_F(ldxParticleBatchTest, EveryLiveParticleOfThePoolGetsAQuadFacingTheCamera)
{
    sParticleText sText;
    sText.Set("Emission", "Rate", "1")
        .Set("Emission", "MaxParticles", "3")
        .Set("Emission", "Gap", "1");
    sText.Set("Emitter", "Size", "0,0,0").Set("Size", "XY1", "2,4");
    // 300.7 and -1 lie outside a byte on purpose. With 20 = 0x14 and 30 = 0x1E the packed ARGB
    // word becomes 0xFF2C141E.
    sText.Set("Colors", "Color1", "300.7,20,30,-1").Set("Texture", "UV10", "0.25,0.5");
    sText.Set("Particules", "Life", "1.5");
    ldxParticleBatch* p = Make(sText);
    ASSERT_NE(p, nullptr);
    // Room for the whole pool, not for the live particles: 3 records x 6 vertices.
    EXPECT_EQ(static_cast<ldxImmediate3D*>(p->GetImmediate())->GetVertexCount(), 18u);
    p->Update(1.0, m_mEmitter); // record 0 is born
    p->Update(1.0, m_mEmitter); // record 1 is born
    // 1.6 seconds have passed since the first birth, beyond the Life of 1.5, but only 0.6 since
    // the second; the third birth is not due before 3.0.
    p->Update(0.6, m_mEmitter); // record 0 dies: only the middle of the pool lives
    ASSERT_EQ(p->GetActiveCount(), 1);
    // A negative age marks a dead record, which keeps its place in the pool. BuildVertices has to
    // skip it and still write record 1 from vertex 0 on.
    ASSERT_LT(p->GetParticles()[0].m_fAge, 0.0f);
    ASSERT_GE(p->GetParticles()[1].m_fAge, 0.0f);
    lgMatrix mCamera; // camera x axis along world z, y axis along world x
    mCamera(0, 0) = 0.0f, mCamera(0, 2) = 1.0f;
    mCamera(1, 1) = 0.0f, mCamera(1, 0) = 1.0f;
    mCamera(2, 2) = 0.0f, mCamera(2, 1) = 1.0f;
    ASSERT_EQ(p->BuildVertices(mCamera), 6u);
    const sImmediateVertex* v = Vertices();
    // Half size (1, 2): corners at -a + b, +a + b, +a - b, with a along z and b along x.
    EXPECT_EQ(P3d(v[0].x, v[0].y, v[0].z), P3d(2.0f, 0.0f, -1.0f));
    EXPECT_EQ(P3d(v[1].x, v[1].y, v[1].z), P3d(2.0f, 0.0f, 1.0f));
    EXPECT_EQ(P3d(v[2].x, v[2].y, v[2].z), P3d(-2.0f, 0.0f, 1.0f));
    // With a = (0,0,1) and b = (2,0,0), -a - b is (-2,0,-1). This fourth corner sits at index 4
    // because the quad is a list of two triangles.
    EXPECT_EQ(P3d(v[4].x, v[4].y, v[4].z), P3d(-2.0f, 0.0f, -1.0f));
    EXPECT_EQ(v[5].x, v[0].x);
    EXPECT_EQ(v[0].u, 0.25f);
    // The opposite corner has 1.0, not the 0.5 given in UV10.
    EXPECT_EQ(v[2].v, 1.0f);
    // Channels are truncated and their low byte taken: 300 -> 44, -1 -> 255.
    EXPECT_EQ(v[0].m_uColor, 0xFF2C141Eu);
}

TEST_F(ldxParticleBatchTest, ARibbonNeedsTwoPointsAndStartsInAPoint)
{
    sParticleText sText;
    sText.Set("Emitter", "Type", "POINTSLIST").Set("Emitter", "Size", "");
    sText.Set("Emission", "Rate", "1").Set("Emission", "Gap", "0.5");
    // Life 10 outlasts the 1.25 seconds of updates, so no point leaves the trail.
    sText.Set("Particules", "Life", "10").Set("Size", "XY1", "2,2");
    ldxParticleBatch* p = Make(sText);
    ASSERT_NE(p, nullptr);
    lgMatrix mCamera;
    p->Update(0.25, m_mEmitter);
    EXPECT_EQ(p->BuildVertices(mCamera), 0u); // one point: nothing
    // Moved before the update, so that the new point is taken at the new place.
    m_mEmitter.SetPosition(P3d(0.0f, 4.0f, 0.0f));
    p->Update(0.5, m_mEmitter);
    ASSERT_EQ(p->GetTrail().GetSize(), 2u);
    // n points make n - 1 segments of 6 vertices: 2 give 6, and 3 give 12 further down.
    ASSERT_EQ(p->BuildVertices(mCamera), 6u);
    const sImmediateVertex* v = Vertices();
    EXPECT_EQ(P3d(v[0].x, v[0].y, v[0].z), P3d(0, 0, 0)); // the first segment starts in a point
    EXPECT_EQ(P3d(v[1].x, v[1].y, v[1].z), P3d(0, 0, 0));
    // The two vertices share a position but keep opposite edges of the texture.
    EXPECT_EQ(v[0].v, 0.0f);
    EXPECT_EQ(v[1].v, 1.0f);
    EXPECT_EQ(P3d(v[2].x, v[2].y, v[2].z), P3d(0, 4, 0)); // and ends at the newest point
    // The segment runs from (0,4,0) to (4,4,0). Size 2 halves to 1, which puts its first corners
    // at y = 5 and y = 3.
    m_mEmitter.SetPosition(P3d(4.0f, 4.0f, 0.0f));
    p->Update(0.5, m_mEmitter);
    ASSERT_EQ(p->BuildVertices(mCamera), 12u);
    // The second segment runs along x: its corners stand apart across it, by the half size.
    EXPECT_EQ(P3d(Vertices()[6].x, Vertices()[6].y, Vertices()[6].z), P3d(0.0f, 5.0f, 0.0f));
    EXPECT_EQ(P3d(Vertices()[7].x, Vertices()[7].y, Vertices()[7].z), P3d(0.0f, 3.0f, 0.0f));
    EXPECT_EQ(Vertices()[2].x, Vertices()[7].x); // the first segment closes on the second's corners
}

// Regenerate: see ldxsprite2d_test.cpp.
TEST_F(ldxParticleBatchTest, ABurstAtAFixedSeedAndTimeMatchesItsReference)
{
    // White everywhere, with alpha falling off as 1 - r². Pixel (8,8) has dx = dy = 0.0625, so f
    // is 0.992 and alpha 253; the corners clamp to 0.
    WriteTestPicture("Graph/Maps/high/Puff.png", 16, 16,
                     [](uint32_t x, uint32_t y) -> uint32_t
                     {
                         const float dx = (x + 0.5f - 8) / 8, dy = (y + 0.5f - 8) / 8;
                         const float f = std::max(0.0f, 1.0f - (dx * dx + dy * dy));
                         return uint32_t(f * 255) << 24 | 0xFFFFFF;
                     });
    sParticleText sText;
    sText.Set("Emitter", "Type", "SPHERE")
        .Set("Emitter", "Size", "")
        .Set("Emitter", "Radius", "0.5");
    sText.Set("Emitter", "UseShapeEmission", "1");
    // Rate counts per Gap: six gaps in 1.2 seconds give about 72 particles before Bias, close to
    // the limit of 80.
    sText.Set("Emission", "Rate", "12").Set("Emission", "Bias", "4").Set("Emission", "Gap", "0.2");
    sText.Set("Emission", "MaxParticles", "80");
    sText.Set("Colors", "NbStages", "3").Set("Colors", "Color1", "255,240,120,255");
    sText.Set("Colors", "Color2", "255,90,20,200").Set("Colors", "Time2", "0.5");
    sText.Set("Colors", "Color3", "60,60,60,0").Set("Colors", "BiasColor1", "0,30,60,0");
    sText.Set("Size", "NbStages", "2")
        .Set("Size", "XY1", "0.6,0.6")
        .Set("Size", "XYBias1", "0.3,0.3");
    sText.Set("Size", "XY2", "1.5,1.5");
    sText.Set("Particules", "Life", "1.5").Set("Particules", "Bias", "0.5");
    sText.Set("Particules", "InitVelocity", "2").Set("Particules", "InitVelocityBias", "1");
    ldxParticleBatch* p = Make(sText);
    ASSERT_NE(p, nullptr);
    // Seeded after loading and right before the updates, so the burst depends on the updates
    // alone. Changing the step, their number or the order of random draws in Update changes the
    // picture.
    lcSrand(2026);
    for (int i = 0; i < 12; ++i)
        p->Update(0.1, m_mEmitter);
    lgCameraSettings sSettings;
    m_pDevice->SetViewCamera(0, {120, 0, 0, 160}, sSettings);
    lgMatrix mCamera;
    // Two axes are negated, a half turn about y; negating one alone would mirror the view. From z
    // = 6 the camera then faces the emitter at the origin.
    mCamera(0, 0) = -1.0f;
    mCamera(2, 2) = -1.0f;
    mCamera.SetPosition(P3d(0.0f, 0.0f, 6.0f));
    m_pDevice->SetViewMatrix(0, mCamera);
    const lgTexture* pTexture = m_sGraphics.m_pCache->GetTexture(lcStringAlloc("Puff"), 2, false);
    ASSERT_NE(pTexture, nullptr);
    m_pDevice->BeginScene();
    m_pDevice->SelectView(0);
    m_pDevice->PrepareView(true);
    // What the object batch that carries the particles sets up around them.
    ldxShaderManager* pShaders = m_pDevice->GetShaderManager();
    ID3DXEffect* pEffect = pShaders->GetShader(E_SHADER_IMMEDIATE3D)->GetEffect();
    pEffect->SetTexture("g_Texture", static_cast<const ldxTexture*>(pTexture)->GetD3dTexture());
    const ldxRenderView& rView = m_pDevice->GetView(0);
    // The world matrix is a default one because the vertices already hold world positions, emitter
    // movement included.
    pShaders->SetMatrices(E_SHADER_IMMEDIATE3D, lgMatrix(), rView.GetView(),
                          rView.GetViewProjection());
    pShaders->SetTechnique(E_SHADER_IMMEDIATE3D, 0x20000005u); // additive, textured
    const uint32_t uPasses = pShaders->Begin(E_SHADER_IMMEDIATE3D);
    for (uint32_t i = 0; i < uPasses; ++i)
    {
        pEffect->BeginPass(i);
        // Takes the same camera matrix as the view, or the quads would not face the viewer.
        // Texture, matrices and technique are set before BeginPass, which applies them.
        p->Render(mCamera);
        pEffect->EndPass();
    }
    pShaders->End(E_SHADER_IMMEDIATE3D);
    m_pDevice->EndScene();
    m_sGraphics.m_pCache->ReleaseTexture(const_cast<lgTexture*>(pTexture));
    // A nearly empty burst fails here by number, whatever the reference picture holds.
    EXPECT_GT(p->GetActiveCount(), 40);
    Expect(ReadBackBuffer(m_pDevice->GetD3dDevice()), "ldxparticlebatch_burst");
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_sCore.DescribeReports();
}
} // namespace
