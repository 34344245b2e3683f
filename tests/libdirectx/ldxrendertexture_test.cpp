#include "ldxrendertexture.h"

#include <gtest/gtest.h>

#include <vector>

#include "coreservices.h"
#include "d3d9.h"
#include "lcmemorymanager.h"
#include "ldxdevice.h"
#include "ldxobject.h"
#include "ldxscenetestdata.h"
#include "ldxstarteddevice.h"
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
    // The texture's pixels as A8R8G8B8 words, rows top first.
    static std::vector<uint32_t> Pixels(const ldxRenderTexture& r)
    {
        IDirect3DSurface9* pSurface = nullptr;
        r.GetTexture()->GetSurfaceLevel(0, &pSurface);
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

TEST_F(ldxRenderTextureTest, SilhouetteSeenFromTheLightIsOpaqueBlackOnTransparent)
{
    m_pPart =
        m_sGraphics.m_pCache->GetObject(lcStringAlloc("track/straight.ldo"), lcStringAlloc(""));
    ASSERT_NE(m_pPart, nullptr);
    ldxRenderTexture* p = Make(64, 0);
    ASSERT_NE(p, nullptr);
    // Straight down: the part (7 x 20 of a 26.4-wide square, centred) covers a band in the middle.
    p->RenderObject(*static_cast<ldxObject*>(m_pPart), P3d(0.0f, -1.0f, 0.0f));
    const std::vector<uint32_t> a = Pixels(*p);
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
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ASSERT, "_pSrcTexture != this"));
    // Without the post-effect flag there is no quad.
    ldxRenderTexture* pPlain = Make(32, 0);
    m_sCore.ClearReports();
    pPlain->RenderPostEffect(*pSource, ldxRenderTexture::k_POSTEFFECT_BLUR);
    EXPECT_TRUE(
        m_sCore.HasReport(E_ERRORCHANNEL_ASSERT,
                          "Can't render post effect : E_RT_PARAM_POSTEFFECT was not set at init"));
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
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ASSERT, "!m_pOldRenderTarget"));
    p->End();
    ldxRenderTexture* pNoDepth = Make(16, 0);
    pNoDepth->Begin();
    pDepth = reinterpret_cast<IDirect3DSurface9*>(1);
    pD3d->GetDepthStencilSurface(&pDepth);
    EXPECT_EQ(pDepth, nullptr);
    pNoDepth->End();
    m_sCore.ClearReports();
    pNoDepth->End();
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ASSERT, "m_pOldRenderTarget"));
}
