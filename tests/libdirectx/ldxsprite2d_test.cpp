#include "ldxsprite2d.h"

#include <gtest/gtest.h>

#include "d3d9.h"
#include "ldx2dfixture.h"
#include "ldxlensflaremain.h"
#include "ldxobject.h"
#include "ldxscenemanager.h"
#include "ldxtexture.h"
#include "lglensflare.h"
#include "lgresourcecache.h"

namespace
{
// The test services leave "Display info" silent: its reports go on to the trace channel here.
int32_t ForwardDisplayInfo(const lcErrorReport& rReport)
{
    LC_TRACE("Display info: %s", rReport.m_aMessage);
    return 0;
}

class ldxSprite2DTest : public ldx2DTest
{
protected:
    void SetUp() override
    {
        m_sCore.GetGlobals().SetChannel(E_ERRORCHANNEL_DISPLAY, ForwardDisplayInfo, "Display info");
        Start(160, 120);
        if (m_pDevice == nullptr)
            return;
        m_pSprites = m_pDevice->GetSprite2D();
        // A: 4 x 4 red with a white corner texel; B: 2 x 2 translucent green; C: 256 x 128.
        WriteTestPicture("Graph/Maps/high/A.png", 4, 4,
                         [](uint32_t x, uint32_t y)
                         { return x + y == 0 ? 0xFFFFFFFFu : 0xFFE02020u; });
        WriteTestPicture("Graph/Maps/high/B.png", 2, 2,
                         [](uint32_t, uint32_t) { return 0x8020E020u; });
        WriteTestPicture("Graph/Maps/high/C.png", 256, 128,
                         [](uint32_t, uint32_t) { return 0xFF2040E0u; });
    }
    IDirect3DTexture9* Texture(const char* pName)
    {
        const lgTexture* p = m_sGraphics.m_pCache->GetTexture(lcStringAlloc(pName), 2, false);
        return p != nullptr ? static_cast<IDirect3DTexture9*>(
                                  static_cast<const ldxTexture*>(p)->GetD3dTexture())
                            : nullptr;
    }
    // Queues a sprite at (x, y) scaled by s.
    void Queue(IDirect3DTexture9* pTexture, float x, float y, int32_t iLayer, float s = 1.0f,
               uint32_t uColor = 0xFFFFFFFFu, const int32_t* pRect = nullptr,
               IDirect3DTexture9* pBeneath = nullptr)
    {
        lgMatrix& m = m_pSprites->GetTransform();
        m.SetIdentity();
        m(0, 0) = s;
        m(1, 1) = s;
        m(3, 0) = x;
        m(3, 1) = y;
        m_pSprites->Draw(pTexture, pRect, uColor, iLayer, pBeneath);
    }

    ldxSprite2D* m_pSprites = nullptr;
};

TEST_F(ldxSprite2DTest, BatchesFollowTheFirstUseOfTheirLayerAndTexture)
{
    IDirect3DTexture9* pA = Texture("A");
    IDirect3DTexture9* pB = Texture("B");
    ASSERT_TRUE(pA != nullptr && pB != nullptr);
    Queue(pA, 0, 0, 2);
    Queue(pB, 0, 0, 2); // a text of another font between two pictures
    Queue(pA, 8, 0, 2);
    Queue(pA, 0, 0, 3);
    Queue(pB, 0, 0, 1); // first used in a lower layer after the others: drawn last
    const lcArray<ldxSprite2D::sBatch*>& r = m_pSprites->GetBatches();
    ASSERT_EQ(r.GetSize(), 4u);
    const struct
    {
        IDirect3DTexture9* m_pTexture;
        int32_t m_iLayer;
        uint32_t m_uVertices;
    } k_aEXPECTED[] = {{pA, 2, 12}, {pB, 2, 6}, {pA, 3, 6}, {pB, 1, 6}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[i]->m_pTexture, k_aEXPECTED[i].m_pTexture);
        EXPECT_EQ(r[i]->m_iLayer, k_aEXPECTED[i].m_iLayer);
        EXPECT_EQ(r[i]->m_aVertices.GetSize(), k_aEXPECTED[i].m_uVertices);
    }
    EXPECT_EQ(m_pSprites->GetSpriteCount(), 5u);
    EXPECT_EQ(m_pSprites->Flush(), 0); // the unlock's result
    EXPECT_EQ(m_pSprites->GetBatches().GetSize(), 0u);
    EXPECT_EQ(m_pSprites->GetSpriteCount(), 0u);
    EXPECT_EQ(m_pSprites->Flush(), 0); // nothing queued, nothing drawn
}

// A text's outline opens its batch under the letters already queued in its layer, whatever was
// queued between; in another layer, or before any letters, it is an ordinary new batch.
TEST_F(ldxSprite2DTest, ABatchQueuedBeneathAnotherGoesJustBeforeItInItsLayer)
{
    IDirect3DTexture9* pA = Texture("A"); // the letters
    IDirect3DTexture9* pB = Texture("B"); // their ring
    IDirect3DTexture9* pC = Texture("C"); // a picture
    ASSERT_TRUE(pA != nullptr && pB != nullptr && pC != nullptr);
    Queue(pC, 0, 0, 1);
    Queue(pA, 0, 0, 2); // an unringed text
    Queue(pC, 0, 0, 2);
    Queue(pB, 0, 0, 2, 1.0f, 0xFF000000u, nullptr, pA); // a ringed text: its ring...
    Queue(pA, 0, 0, 2);                                 // ...and its letters
    Queue(pB, 0, 0, 3, 1.0f, 0xFF000000u, nullptr, pA); // no letters in layer 3 yet
    Queue(pA, 0, 0, 3);
    Queue(pB, 4, 0, 2, 1.0f, 0xFF000000u, nullptr, pA); // its batch exists: joins it
    const lcArray<ldxSprite2D::sBatch*>& r = m_pSprites->GetBatches();
    const struct
    {
        IDirect3DTexture9* m_pTexture;
        int32_t m_iLayer;
        uint32_t m_uVertices;
    } k_aEXPECTED[] = {{pC, 1, 6}, {pB, 2, 12}, {pA, 2, 12}, {pC, 2, 6}, {pB, 3, 6}, {pA, 3, 6}};
    ASSERT_EQ(r.GetSize(), 6u);
    for (uint32_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[i]->m_pTexture, k_aEXPECTED[i].m_pTexture);
        EXPECT_EQ(r[i]->m_iLayer, k_aEXPECTED[i].m_iLayer);
        EXPECT_EQ(r[i]->m_aVertices.GetSize(), k_aEXPECTED[i].m_uVertices);
    }
    m_pSprites->Flush();
}

TEST_F(ldxSprite2DTest, ASourceRectangleMapsTexelsOntoPixelCentres)
{
    IDirect3DTexture9* pC = Texture("C");
    ASSERT_NE(pC, nullptr);
    const int32_t aiRect[4] = {10, 20, 30, 60};
    Queue(pC, 100, 50, 0, 1.0f, 0x80FF0000u, aiRect);
    Queue(pC, 0, 0, 0, 2.0f, 0xFFFFFFFFu, aiRect);
    const sSpriteVertex* v = m_pSprites->GetBatches()[0]->m_aVertices.GetData();
    const float l = 99.5f, t = 49.5f, rr = 119.5f, b = 89.5f;
    const float ul = 10 / 256.0f, ur = 30 / 256.0f, vt = 20 / 128.0f, vb = 60 / 128.0f;
    const float k_aEXPECTED[6][4] = {{l, t, ul, vt},  {l, b, ul, vb},  {rr, b, ur, vb},
                                     {rr, b, ur, vb}, {rr, t, ur, vt}, {l, t, ul, vt}};
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(v[i].x, k_aEXPECTED[i][0]);
        EXPECT_FLOAT_EQ(v[i].y, k_aEXPECTED[i][1]);
        EXPECT_FLOAT_EQ(v[i].u, k_aEXPECTED[i][2]);
        EXPECT_FLOAT_EQ(v[i].v, k_aEXPECTED[i][3]);
        EXPECT_EQ(v[i].z, 0.0f);
        EXPECT_EQ(v[i].rhw, 1.0f);
        EXPECT_EQ(v[i].m_uColor, 0x80FF0000u);
    }
    EXPECT_FLOAT_EQ(v[8].x, 39.5f); // scaled twice: 40 pixels wide, 80 high
    EXPECT_FLOAT_EQ(v[7].y, 79.5f);
}

TEST_F(ldxSprite2DTest, AFrameBeyondTheCapacityGrowsItAndKeepsOnlyTheLaterSprites)
{
    IDirect3DTexture9* pA = Texture("A");
    ASSERT_NE(pA, nullptr);
    for (int i = 0; i < 900; ++i)
        Queue(pA, 0, 0, 0);
    EXPECT_FALSE(m_sCore.HasReport(E_ERRORCHANNEL_TRACE, "Display info"));
    Queue(pA, 0, 0, 0);
    Queue(pA, 0, 0, 0);
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_TRACE, "Display info: sprite 901"))
        << m_sCore.DescribeReports();
    EXPECT_EQ(m_pSprites->GetCapacity(), 1044u);
    EXPECT_EQ(m_pSprites->GetSpriteCount(), 2u);
    ASSERT_EQ(m_pSprites->GetBatches().GetSize(), 1u);
    EXPECT_EQ(m_pSprites->GetBatches()[0]->m_aVertices.GetSize(), 12u);
    // A texture that cannot be described queues nothing.
    EXPECT_EQ(m_pSprites->Draw(nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(m_pSprites->GetBatches()[0]->m_aVertices.GetSize(), 12u);
}

// References of the 2D tests: regenerated by the command in docs/testing.md.
TEST_F(ldxSprite2DTest, ASpriteBatchDrawsInLayerOrderWithItsColours)
{
    IDirect3DTexture9* pA = Texture("A");
    IDirect3DTexture9* pB = Texture("B");
    IDirect3DTexture9* pC = Texture("C");
    ASSERT_TRUE(pA != nullptr && pB != nullptr && pC != nullptr);
    BeginFrame();
    const int32_t aiRect[4] = {0, 0, 64, 32};
    Queue(pC, 4, 4, 0, 1.0f, 0xFFFFFFFFu, aiRect);
    for (int i = 0; i < 6; ++i)
        Queue(pA, 10.0f + 24.0f * i, 60.0f, 1, 4.0f, 0xFFFF0000u | (0x2A * i) << 8 | 0xFF);
    Queue(pB, 40, 20, 2, 30.0f);             // translucent green over the blue panel
    Queue(pA, 120, 8, 2, 8.0f, 0x80FFFFFFu); // half transparent
    Expect(EndFrame(), "ldxsprite2d_batch");
}
// A lens flare tints its quad with its own colour, the colour a car lamp's flare once had (all 0)
// among them; the HUD's sprites drawn after it in the frame must keep their own colours.
TEST_F(ldxSprite2DTest, SpritesDrawnAfterALensFlareKeepTheirOwnColours)
{
    IDirect3DTexture9* pC = Texture("C");
    ASSERT_NE(pC, nullptr);
    for (const uint32_t uFlareColor : {0x00000000u, 0xFF8040C0u})
    {
        SCOPED_TRACE(uFlareColor);
        lgLensFlare sFlare;
        sFlare.m_sTextureName.AssignText("A.png");
        sFlare.m_afLengths[0] = 2.0f;
        sFlare.m_afLengths[1] = 2.0f;
        sFlare.m_uColor = uFlareColor;
        ldxLensFlareMain sMain;
        sMain.BuildLensFlare(sFlare);
        ldxObject* pFlare = static_cast<ldxObject*>(sMain.Instantiate());
        m_pDevice->SetObjectVisible(pFlare, true);
        pFlare->SetLensFlareIntensity(1.0f); // in full view
        BeginView(160, 120, 10.0f);
        m_pDevice->RenderScene();
        EXPECT_EQ(m_pDevice->GetSceneManager()->RenderLateAlpha(), 1u) << "the flare was drawn";
        m_pDevice->SelectView(lgDevice::k_MAIN_CAMERA_VIEW);
        m_pDevice->SwapSpriteBuffers();
        const int32_t aiRect[4] = {0, 0, 32, 32};
        Queue(pC, 4, 4, 0, 1.0f, 0xFFFFFFFFu, aiRect);
        const sTestImage tDrawn = EndFrame();
        m_pDevice->DeleteObject(pFlare);
        // The sprite's middle: the texture's blue, untinted and opaque.
        const uint8_t* q = &tDrawn.m_aRgba[4 * (20 * tDrawn.m_uWidth + 20)];
        EXPECT_NEAR(q[0], 0x20, 2);
        EXPECT_NEAR(q[1], 0x40, 2);
        EXPECT_NEAR(q[2], 0xE0, 2);
    }
}
} // namespace
