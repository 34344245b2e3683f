#include "ldxrendertexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "coreservices.h"
#include "d3d9.h"
#include "lcmemorymanager.h"
#include "ldxdevice.h"
#include "ldxdeviceresourcemanager.h"
#include "ldxobject.h"
#include "ldxscenetestdata.h"
#include "ldxstarteddevice.h"
#include "lgmatrix.h"
#include "lgresourcecache.h"
#include "testtempdir.h"

namespace
{
// A started device, the test level's straight (7 wide, 20 long, lying flat) in the cache.
class ldxRenderTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_sGraphics.Start(64, 48))
            GTEST_SKIP() << "no display (run under xvfb-run)";
        m_sGraphics.m_pDevice->GetTextureFolder().AssignText(k_pTEST_TEXTURES);
        WriteTestLevel();
    }
    void TearDown() override
    {
        for (ldxRenderTexture* p : m_apTextures)
            LC_DELETE(p);
        if (m_pPart != nullptr)
            m_sGraphics.m_pCache->ReleaseObject(m_pPart);
    }
    ldxRenderTexture* Make(uint32_t uSize, uint32_t uFlags)
    {
        ldxRenderTexture* p = m_sGraphics.m_pDevice->CreateRenderTexture(uSize, uSize, uFlags);
        if (p != nullptr)
            m_apTextures.push_back(p);
        return p;
    }
    // The texture's pixels as A8R8G8B8 words, rows top first: the target's, or another texture
    // of its size.
    static std::vector<uint32_t> Pixels(const ldxRenderTexture& r,
                                        IDirect3DTexture9* pTexture = nullptr)
    {
        IDirect3DSurface9* pSurface = nullptr;
        (pTexture != nullptr ? pTexture : r.GetTexture())->GetSurfaceLevel(0, &pSurface);
        D3DLOCKED_RECT s;
        std::vector<uint32_t> a(r.GetWidth() * r.GetHeight());
        pSurface->LockRect(&s, nullptr, D3DLOCK_READONLY);
        for (uint32_t y = 0; y < r.GetHeight(); ++y)
            for (uint32_t x = 0; x < r.GetWidth(); ++x)
                a[y * r.GetWidth() + x] = reinterpret_cast<const uint32_t*>(
                    static_cast<const uint8_t*>(s.pBits) + y * s.Pitch)[x];
        pSurface->UnlockRect();
        pSurface->Release();
        return a;
    }

    cTestTempDir m_sTemp;
    cTestCoreServices m_sCore;
    sStartedDevice m_sGraphics;
    std::vector<ldxRenderTexture*> m_apTextures;
    lgObject* m_pPart = nullptr;
};
} // namespace

// Drawn by the processor or by the device, the silhouette is the same picture, read by
// GetReadTexture.
TEST_F(ldxRenderTextureTest, SilhouetteSeenFromTheLightIsOpaqueBlackOnTransparent)
{
    m_pPart =
        m_sGraphics.m_pCache->GetObject(lcStringAlloc("track/straight.ldo"), lcStringAlloc(""));
    ASSERT_NE(m_pPart, nullptr);
    for (const bool bProcessor : {true, false})
    {
        SCOPED_TRACE(bProcessor ? "drawn by the processor" : "drawn by the device");
        ldxRenderTexture* p = Make(64, 0);
        ASSERT_NE(p, nullptr);
        p->SetProcessorDrawing(bProcessor);
        // Straight down: the part (7 x 20 of a 26.4-wide square, centred) covers a band in the
        // middle.
        p->RenderObject(*static_cast<ldxObject*>(m_pPart), P3d(0.0f, -1.0f, 0.0f));
        const std::vector<uint32_t> a = Pixels(*p, p->GetReadTexture());
        EXPECT_EQ(a[32 * 64 + 32], 0xFF000000u); // centre: inside
        EXPECT_EQ(a[32 * 64 + 2], 0x00000000u);  // left edge: outside the 7-unit width
        EXPECT_EQ(a[2 * 64 + 32] >> 24, 0u);     // top edge: beyond the 20-unit length
        uint32_t uCovered = 0;
        for (uint32_t u : a)
            uCovered += (u >> 24) == 0xFF;
        // 7 x 20 of 26.4 x 26.4 units: about 20% of the pixels.
        EXPECT_NEAR(uCovered / 4096.0, 7.0 * 20.0 / (26.4 * 26.4), 0.04);
        // The device's target is back.
        IDirect3DSurface9* pTarget = nullptr;
        m_sGraphics.m_pDevice->GetD3dDevice()->GetRenderTarget(0, &pTarget);
        D3DSURFACE_DESC sDesc;
        pTarget->GetDesc(&sDesc);
        pTarget->Release();
        EXPECT_EQ(sDesc.Width, 64u);
        EXPECT_EQ(sDesc.Height, 48u);
    }
}

// The processor's silhouette and blur are the device's pictures: the same texels covered but
// for a few on the edges, the same softened alpha within a few levels, from any side.
TEST_F(ldxRenderTextureTest, TheProcessorDrawsTheSilhouetteAndItsBlurAsTheDeviceDoes)
{
    m_pPart =
        m_sGraphics.m_pCache->GetObject(lcStringAlloc("track/straight.ldo"), lcStringAlloc(""));
    ASSERT_NE(m_pPart, nullptr);
    lgMatrix mTurned;
    mTurned.SetFromDirection(P3d(0.5f, 0.0f, 0.8660254f), P3d(3.0f, 1.0f, -2.0f));
    m_pPart->SetMatrix(mTurned);
    ldxRenderTexture* apSilhouette[2] = {Make(64, 0), Make(64, 0)};
    ldxRenderTexture* apBlurred[2] = {Make(16, ldxRenderTexture::E_RT_PARAM_POSTEFFECT),
                                      Make(16, ldxRenderTexture::E_RT_PARAM_POSTEFFECT)};
    for (ldxRenderTexture* p : {apSilhouette[0], apSilhouette[1], apBlurred[0], apBlurred[1]})
        ASSERT_NE(p, nullptr);
    for (ldxRenderTexture* p : {apSilhouette[1], apBlurred[1]})
        p->SetProcessorDrawing(false);
    for (ldxRenderTexture* p : apBlurred)
        p->SetKernelSide(16);
    const P3d aLights[] = {P3d(0.0f, -1.0f, 0.0f), P3d(0.5f, -0.8660254f, 0.0f),
                           P3d(0.48f, -0.6f, -0.64f)};
    for (const P3d& rLight : aLights)
    {
        SCOPED_TRACE(testing::Message()
                     << "light " << rLight.x << " " << rLight.y << " " << rLight.z);
        std::vector<uint32_t> aSilhouette[2], aBlurred[2];
        for (int i = 0; i < 2; ++i)
        {
            apSilhouette[i]->RenderObject(*m_pPart, rLight);
            apBlurred[i]->RenderPostEffect(*apSilhouette[i], ldxRenderTexture::k_POSTEFFECT_BLUR);
            aSilhouette[i] = Pixels(*apSilhouette[i], apSilhouette[i]->GetReadTexture());
            aBlurred[i] = Pixels(*apBlurred[i], apBlurred[i]->GetReadTexture());
        }
        // No copy was asked for: only a picture of the processor is read from another texture.
        EXPECT_NE(apSilhouette[0]->GetReadTexture(), apSilhouette[0]->GetTexture());
        EXPECT_NE(apBlurred[0]->GetReadTexture(), apBlurred[0]->GetTexture())
            << "blurred by the processor";
        EXPECT_EQ(apBlurred[1]->GetReadTexture(), apBlurred[1]->GetTexture());
        uint32_t uCovered = 0, uDiffering = 0;
        for (size_t i = 0; i < aSilhouette[0].size(); ++i)
        {
            uCovered += aSilhouette[1][i] == 0xFF000000u;
            uDiffering += aSilhouette[0][i] != aSilhouette[1][i];
        }
        EXPECT_GT(uCovered, 400u);
        EXPECT_LE(uDiffering, 2u) << "of " << uCovered << " covered";
        int iWorst = 0;
        for (size_t i = 0; i < aBlurred[0].size(); ++i)
        {
            EXPECT_EQ(aBlurred[0][i] & 0xFFFFFF, 0u) << "black";
            iWorst =
                std::max(iWorst, std::abs(int(aBlurred[0][i] >> 24) - int(aBlurred[1][i] >> 24)));
        }
        EXPECT_LE(iWorst, 2);
    }
}

TEST_F(ldxRenderTextureTest, BlurPostEffectSpreadsTheSourceAndRefusesItself)
{
    ldxRenderTexture* pSource = Make(32, ldxRenderTexture::E_RT_PARAM_POSTEFFECT);
    ldxRenderTexture* pTarget = Make(32, ldxRenderTexture::E_RT_PARAM_POSTEFFECT);
    ASSERT_NE(pTarget, nullptr);
    // The source: one white column in the middle.
    IDirect3DDevice9* pD3d = m_sGraphics.m_pDevice->GetD3dDevice();
    pSource->Begin();
    pD3d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    const RECT sColumn = {16, 0, 17, 32};
    pD3d->Clear(1, &sColumn, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    pSource->End();
    pTarget->RenderPostEffect(*pSource, 0x2); // not a blur: no technique of that key
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ASSERT, "Technique not found"));
    pTarget->RenderPostEffect(*pSource, ldxRenderTexture::k_POSTEFFECT_BLUR);
    const std::vector<uint32_t> a = Pixels(*pTarget);
    const uint32_t uCentre = a[10 * 32 + 16] & 0xFF, uNear = a[10 * 32 + 19] & 0xFF,
                   uFar = a[10 * 32 + 28] & 0xFF;
    EXPECT_LT(uCentre, 255u);
    EXPECT_GT(uNear, 0u);
    EXPECT_GT(uCentre, uNear);
    EXPECT_EQ(uFar, 0u);
    m_sCore.ClearReports();
    pTarget->RenderPostEffect(*pTarget, ldxRenderTexture::k_POSTEFFECT_BLUR);
    EXPECT_TRUE(m_sCore.HasAssertion("_pSrcTexture != this")) << m_sCore.DescribeReports();
    // Without the post-effect flag there is no quad.
    ldxRenderTexture* pPlain = Make(32, 0);
    m_sCore.ClearReports();
    pPlain->RenderPostEffect(*pSource, ldxRenderTexture::k_POSTEFFECT_BLUR);
    EXPECT_TRUE(
        m_sCore.HasReport(E_ERRORCHANNEL_ASSERT,
                          "Can't render post effect : E_RT_PARAM_POSTEFFECT was not set at init"));
}

// What later frames read is never a target. A target the device draws into and that later
// frames read is copied after each drawing, a silhouette or a post effect, into a plain texture;
// without the copy they read the target itself. A picture the processor draws is read from a
// plain texture made from it, new for each drawing. Once the target is released there is
// nothing to read.
TEST_F(ldxRenderTextureTest, ATargetReadLaterIsCopiedAfterEachDrawingIntoAPlainTexture)
{
    m_pPart =
        m_sGraphics.m_pCache->GetObject(lcStringAlloc("track/straight.ldo"), lcStringAlloc(""));
    ASSERT_NE(m_pPart, nullptr);
    const ldxObject& rPart = *static_cast<ldxObject*>(m_pPart);
    ldxRenderTexture* pPlain = Make(64, 0);
    ldxRenderTexture* p = Make(64, 0);
    ldxRenderTexture* pBlurred = Make(32, ldxRenderTexture::E_RT_PARAM_POSTEFFECT);
    ASSERT_NE(pBlurred, nullptr);
    for (ldxRenderTexture* pDevice : {pPlain, p, pBlurred})
        pDevice->SetProcessorDrawing(false);
    pPlain->RenderObject(rPart, P3d(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(pPlain->GetReadTexture(), pPlain->GetTexture()) << "no copy asked for";

    p->SetReadCopy(true);
    pBlurred->SetReadCopy(true);
    EXPECT_EQ(p->GetReadTexture(), p->GetTexture()) << "nothing drawn yet";
    auto ExpectPlain = [](IDirect3DTexture9* pTexture)
    {
        ASSERT_NE(pTexture, nullptr);
        D3DSURFACE_DESC sDesc;
        pTexture->GetLevelDesc(0, &sDesc);
        EXPECT_EQ(sDesc.Usage & D3DUSAGE_RENDERTARGET, 0u) << "never drawn into";
    };
    const P3d aDirections[] = {P3d(0.0f, -1.0f, 0.0f), P3d(0.6f, -0.8f, 0.0f)};
    std::vector<uint32_t> aBefore;
    for (const P3d& rDirection : aDirections)
    {
        p->RenderObject(rPart, rDirection);
        IDirect3DTexture9* pCopy = p->GetReadTexture();
        ASSERT_NE(pCopy, p->GetTexture());
        ExpectPlain(pCopy);
        const std::vector<uint32_t> aDrawn = Pixels(*p);
        EXPECT_EQ(Pixels(*p, pCopy), aDrawn);
        EXPECT_NE(aDrawn, aBefore) << "each drawing copied again";
        aBefore = aDrawn;
    }
    pBlurred->RenderPostEffect(*p, ldxRenderTexture::k_POSTEFFECT_BLUR);
    ASSERT_NE(pBlurred->GetReadTexture(), pBlurred->GetTexture());
    EXPECT_EQ(Pixels(*pBlurred, pBlurred->GetReadTexture()), Pixels(*pBlurred));

    // The processor's pictures, with or without the copy asked for.
    pPlain->SetProcessorDrawing(true);
    aBefore.clear();
    for (const P3d& rDirection : aDirections)
    {
        pPlain->RenderObject(rPart, rDirection);
        ExpectPlain(pPlain->GetReadTexture());
        EXPECT_NE(pPlain->GetReadTexture(), pPlain->GetTexture());
        const std::vector<uint32_t> aDrawn = Pixels(*pPlain, pPlain->GetReadTexture());
        EXPECT_NE(aDrawn, aBefore) << "each drawing read anew";
        aBefore = aDrawn;
    }
    // The device drawing into it again: the target is what is read.
    pPlain->SetProcessorDrawing(false);
    pPlain->RenderObject(rPart, aDirections[0]);
    EXPECT_EQ(pPlain->GetReadTexture(), pPlain->GetTexture());

    p->Release();
    EXPECT_EQ(p->GetReadTexture(), nullptr) << "released with its target";
    pPlain->SetProcessorDrawing(true);
    pPlain->RenderObject(rPart, aDirections[1]);
    pPlain->Release();
    EXPECT_EQ(pPlain->GetReadTexture(), nullptr) << "the processor's picture too";
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_sCore.DescribeReports();
}

TEST_F(ldxRenderTextureTest, BeginTwiceIsReportedAndADepthSurfaceIsOptional)
{
    ldxRenderTexture* p = Make(16, ldxRenderTexture::E_RT_PARAM_DEPTH);
    ASSERT_NE(p, nullptr);
    IDirect3DDevice9* pD3d = m_sGraphics.m_pDevice->GetD3dDevice();
    p->Begin();
    IDirect3DSurface9* pDepth = nullptr;
    pD3d->GetDepthStencilSurface(&pDepth);
    ASSERT_NE(pDepth, nullptr);
    D3DSURFACE_DESC sDesc;
    pDepth->GetDesc(&sDesc);
    pDepth->Release();
    EXPECT_EQ(sDesc.Width, 16u);
    p->Begin();
    EXPECT_TRUE(m_sCore.HasAssertion("!m_pOldRenderTarget")) << m_sCore.DescribeReports();
    p->End();
    ldxRenderTexture* pNoDepth = Make(16, 0);
    pNoDepth->Begin();
    pDepth = reinterpret_cast<IDirect3DSurface9*>(1);
    pD3d->GetDepthStencilSurface(&pDepth);
    EXPECT_EQ(pDepth, nullptr);
    pNoDepth->End();
    m_sCore.ClearReports();
    pNoDepth->End();
    EXPECT_TRUE(m_sCore.HasAssertion("m_pOldRenderTarget")) << m_sCore.DescribeReports();
}

// How far a point of the object would land from where the last silhouette drew it: nothing when
// the object only moved, under a texel for a slight turn, texels for a real turn of the object
// or of the light, and without end for another object or a target made again (its picture lost).
TEST_F(ldxRenderTextureTest, ObjectDriftCountsTheTexelsTheSilhouetteWouldMoveBy)
{
    m_pPart =
        m_sGraphics.m_pCache->GetObject(lcStringAlloc("track/straight.ldo"), lcStringAlloc(""));
    lgObject* pOther =
        m_sGraphics.m_pCache->GetObject(lcStringAlloc("track/straight.ldo"), lcStringAlloc(""));
    ASSERT_NE(m_pPart, nullptr);
    ASSERT_NE(pOther, m_pPart);
    ldxRenderTexture* p = Make(64, 0);
    auto Place = [&](float fDegrees, const P3d& rAt)
    {
        const float a = fDegrees * 3.14159265f / 180.0f;
        lgMatrix m;
        m.SetFromDirection(P3d(std::sin(a), 0.0f, std::cos(a)), rAt);
        m_pPart->SetMatrix(m);
    };
    // A sun 30 degrees from straight down, and tilted ten degrees further.
    const P3d vSun(0.5f, -0.8660254f, 0.0f), vTilted(0.6427876f, -0.7660444f, 0.0f);
    Place(0.0f, P3d(0, 0, 0));
    p->RenderObject(*m_pPart, vSun);
    // The straight's sphere (radius about 10.6) fills 54 of the 64 texels: 2.5 texels a unit.
    struct sCase
    {
        const char* m_pName;
        float m_fDegrees;
        P3d m_vAt, m_vLight;
        float m_fLeast, m_fMost;
    };
    for (const sCase& r :
         {sCase{"as drawn", 0.0f, P3d(0, 0, 0), vSun, 0.0f, 0.01f},
          sCase{"moved", 0.0f, P3d(30, 2, -5), vSun, 0.0f, 0.01f},
          sCase{"turned half a degree", 0.5f, P3d(0, 0, 0), vSun, 0.1f, 1.0f},
          sCase{"turned ten degrees", 10.0f, P3d(0, 0, 0), vSun, 3.0f, 10.0f},
          sCase{"under a sun tilted ten degrees", 0.0f, P3d(0, 0, 0), vTilted, 3.0f, 10.0f}})
    {
        SCOPED_TRACE(r.m_pName);
        Place(r.m_fDegrees, r.m_vAt);
        const float fDrift = p->GetObjectDrift(*m_pPart, r.m_vLight);
        EXPECT_GE(fDrift, r.m_fLeast);
        EXPECT_LE(fDrift, r.m_fMost);
    }
    EXPECT_TRUE(std::isinf(p->GetObjectDrift(*pOther, vSun)));
    const uint32_t uGeneration = p->GetGeneration();
    p->Release();
    ASSERT_TRUE(p->Init(64, 64, 0));
    EXPECT_EQ(p->GetGeneration(), uGeneration + 1);
    Place(0.0f, P3d(0, 0, 0));
    EXPECT_TRUE(std::isinf(p->GetObjectDrift(*m_pPart, vSun)));
    m_sGraphics.m_pCache->ReleaseObject(pOther);
}

// A texture made where no device resource manager could make it again after a reset.
TEST_F(ldxRenderTextureTest, InitWithoutTheDeviceResourceManagerIsAnAssertion)
{
    ldxDeviceResourceManager* pManager = g_pDevResourceManager;
    g_pDevResourceManager = nullptr;
    ldxRenderTexture* p = LC_NEW(ldxRenderTexture)(m_sGraphics.m_pDevice->GetD3dDevice(), nullptr);
    m_sCore.ClearReports();
    EXPECT_TRUE(p->Init(8, 8, 0));
    EXPECT_TRUE(m_sCore.HasAssertion("g_pDevResourceManager")) << m_sCore.DescribeReports();
    LC_DELETE(p);
    g_pDevResourceManager = pManager;
}
