/*
 * Runs ldxDevice against a live Direct3D 9 device and judges it by the back buffer, the Direct3D
 * state and the collected reports. The fixture gives each test its own window and started device
 * and takes both down afterwards. A new layout needs two calls: SetRenderViews marks a reset as
 * pending and CheckDevice carries it out. Drawing then goes through BeginScene, SelectView,
 * PrepareView and EndScene, and Read fetches the pixels before Present. The last test has no
 * fixture, because it expects Init to end the process and so runs it in a child process.
 */
#include "ldxdevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <filesystem>
#include <vector>

#include "coreservices.h"
#include "d3d9testing.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lgcamerasettings.h"
#include "lgfog.h"
#include "ldxdeviceresourcemanager.h"
#include "ldximmediate3d.h"
#include "ldxrendertexture.h"
#include "ldxtablefogeffect.h"
#include "testtempdir.h"

namespace
{
// A device started on a hidden test window (no application object: windowed).
class ldxDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hWnd = D3d9TestCreateWindow(80, 60);
        // Skipping leaves SetUp here with m_pDevice still null. TearDown runs all the same, which
        // is why it tests both pointers.
        if (m_hWnd == nullptr)
            GTEST_SKIP() << "no display (run under xvfb-run)";
        m_pDevice = LC_NEW(ldxDevice)();
        // A failure here skips the test body but not TearDown, so Close is also called on a device
        // whose Init failed.
        ASSERT_TRUE(m_pDevice->Init(m_hWnd)) << m_sCore.DescribeReports();
    }
    void TearDown() override
    {
        // Order matters: the device is closed and deleted first and the window goes last, because
        // the device was started on that window.
        if (m_pDevice != nullptr)
            m_pDevice->Close();
        LC_DELETE(m_pDevice);
        if (m_hWnd != nullptr)
            D3d9TestDestroyWindow(m_hWnd);
    }
    // Pixels of the back buffer as 0xRRGGBB, rows top first.
    std::vector<uint32_t> Read(UINT* pWidth)
    {
        // GetRenderTarget adds a reference to the surface. Without the Release at the end the
        // surface would stay alive, and Direct3D refuses to reset a device while such a reference
        // is held.
        IDirect3DSurface9* pTarget = nullptr;
        m_pDevice->GetD3dDevice()->GetRenderTarget(0, &pTarget);
        D3DSURFACE_DESC sDesc;
        pTarget->GetDesc(&sDesc);
        D3DLOCKED_RECT sLocked;
        std::vector<uint32_t> a(sDesc.Width * sDesc.Height);
        pTarget->LockRect(&sLocked, nullptr, D3DLOCK_READONLY);
        // One running index walks the whole surface, so a row has to be exactly Width * 4 bytes,
        // 400 for a width of 100. The mask drops the top byte, so comparisons ignore alpha.
        for (UINT i = 0; i < a.size(); ++i)
            a[i] = static_cast<const uint32_t*>(sLocked.pBits)[i] & 0xFFFFFF;
        pTarget->UnlockRect();
        pTarget->Release();
        *pWidth = sDesc.Width;
        return a;
    }

    // As a member it exists before SetUp allocates the device and outlives the delete in TearDown,
    // so reports from the device's whole life are collected.
    cTestCoreServices m_sCore;
    HWND m_hWnd = nullptr;
    ldxDevice* m_pDevice = nullptr;
};

// Its _34 is 0 while a perspective projection here has -1, so the fog test can tell whether this
// matrix was replaced.
const D3DMATRIX k_IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Takes left, top, right, bottom, but sScreenRect is filled in the order bottom, top, left, right.
// Brace-initialising the struct directly in the usual order would swap the edges silently.
sScreenRect Rect(int32_t iLeft, int32_t iTop, int32_t iRight, int32_t iBottom)
{
    return {iBottom, iTop, iLeft, iRight};
}
} // namespace

TEST_F(ldxDeviceTest, StartsWithShaderLevelFourAndTheMainView)
{
    EXPECT_TRUE(m_pDevice->IsInit());
    EXPECT_EQ(g_pDevice, m_pDevice);
    EXPECT_EQ(m_pDevice->GetCaps().m_uShaderLevel, 4u);
    EXPECT_EQ(m_pDevice->GetCaps().m_uTextureStages, 16u);
    EXPECT_EQ(m_pDevice->GetCaps().m_eDepthFormat, D3DFMT_D24S8);
    EXPECT_TRUE(m_pDevice->GetCaps().m_bStencil);
    EXPECT_EQ(m_pDevice->GetCurrentView(), (uint32_t)lgDevice::k_MAIN_CAMERA_VIEW);
    // Before any layout is set the main view covers the back buffer, which has the size of the 80
    // by 60 test window.
    EXPECT_EQ(m_pDevice->GetView(lgDevice::k_MAIN_CAMERA_VIEW).GetViewport().Width, 80u);
    EXPECT_EQ(m_pDevice->GetView(lgDevice::k_MAIN_CAMERA_VIEW).GetViewport().Height, 60u);
    EXPECT_FALSE(m_pDevice->GetDisplayModes().empty());
    // Zero is no valid cull mode, so a failed read would show. Direct3D starts with D3DCULL_CCW,
    // so finding CW proves that the device set the state itself.
    DWORD uCull = 0;
    m_pDevice->GetD3dDevice()->GetRenderState(D3DRS_CULLMODE, &uCull);
    EXPECT_EQ(uCull, (DWORD)D3DCULL_CW);
    // With no reset pending, CheckDevice has to answer true on a healthy device.
    EXPECT_TRUE(m_pDevice->CheckDevice());
}

TEST_F(ldxDeviceTest, ViewLayoutsResetTheDeviceAndEachViewClearsItsRectangle)
{
    // The layouts fill 100 by 80, not the 80 by 60 of the window, so the width of 100 read back
    // later can only come from a reset.
    const std::vector<std::vector<sScreenRect>> aLayouts = {
        {Rect(0, 0, 100, 80)},
        {Rect(0, 0, 100, 40), Rect(0, 40, 100, 80)},
        {Rect(0, 0, 100, 40), Rect(0, 40, 50, 80), Rect(50, 40, 100, 80)},
        {Rect(0, 0, 50, 40), Rect(50, 0, 100, 40), Rect(0, 40, 50, 80), Rect(50, 40, 100, 80)}};
    const uint8_t aColours[4][3] = {{10, 20, 30}, {200, 0, 0}, {0, 200, 0}, {0, 0, 200}};
    lgCameraSettings sSettings;
    for (const auto& rLayout : aLayouts)
    {
        SCOPED_TRACE(testing::Message() << rLayout.size() << " views");
        // Each round must produce its own reset report; one left from the round before would
        // satisfy HasReport.
        m_sCore.ClearReports();
        ASSERT_TRUE(m_pDevice->SetRenderViews(Rect(0, 0, 100, 80), (uint32_t)rLayout.size(),
                                              rLayout.data()));
        // SetRenderViews only notes the request. The back buffer changes in CheckDevice, which
        // also clears the pending flag.
        EXPECT_TRUE(m_pDevice->IsResetPending());
        ASSERT_TRUE(m_pDevice->CheckDevice());
        EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_TRACE, "Device successfully reset"));
        EXPECT_FALSE(m_pDevice->IsResetPending());
        m_pDevice->BeginScene();
        for (size_t i = 0; i < rLayout.size(); ++i)
        {
            // The view gets its camera before the new colour is copied in, so its own settings
            // still hold the previous colour. In round two, view 1 is given {10, 20, 30} but must
            // be cleared with {200, 0, 0}, which shows that the clear colour is taken from the
            // main view.
            m_pDevice->SetViewCamera((uint32_t)i, rLayout[i], sSettings);
            // Index 4: only the clear colour.
            std::memcpy(sSettings.m_aClearColor, aColours[i], 3);
            // The 1 by 1 rectangle is deliberately wrong for the screen: the main view must ignore
            // it, as the width check after the loop confirms.
            m_pDevice->SetViewCamera(lgDevice::k_MAIN_CAMERA_VIEW, Rect(0, 0, 1, 1), sSettings);
            m_pDevice->SelectView((uint32_t)i);
            m_pDevice->PrepareView(true);
        }
        // Selecting the view that is already current changes nothing, so going back to the main
        // view makes SelectView(0) a real change in the next round.
        m_pDevice->SelectView(lgDevice::k_MAIN_CAMERA_VIEW);
        m_pDevice->EndScene();
        UINT uWidth = 0;
        std::vector<uint32_t> a = Read(&uWidth);
        ASSERT_EQ(uWidth, 100u);
        for (size_t i = 0; i < rLayout.size(); ++i)
        {
            const sScreenRect& r = rLayout[i];
            // Packed the way Read returns pixels: {10, 20, 30} becomes 0x0A141E.
            uint32_t uExpected =
                ((uint32_t)aColours[i][0] << 16) | ((uint32_t)aColours[i][1] << 8) | aColours[i][2];
            // Right and bottom lie just outside the rectangle, hence the -1. For Rect(50, 40, 100,
            // 80) the two corners are (50, 40), index 4050, and (99, 79), index 7999.
            for (auto [x, y] :
                 {std::pair{r.m_iLeft, r.m_iTop}, std::pair{r.m_iRight - 1, r.m_iBottom - 1}})
                EXPECT_EQ(a[y * 100 + x], uExpected) << "view " << i;
        }
        // Comes after Read because the contents of a back buffer need not survive Present.
        m_pDevice->Present();
    }
    // The main view's viewport stays the whole back buffer.
    EXPECT_EQ(m_pDevice->GetView(lgDevice::k_MAIN_CAMERA_VIEW).GetViewport().Width, 100u);
}

TEST_F(ldxDeviceTest, WideViewKeepsTheHorizontalFieldOfView)
{
    lgCameraSettings sSettings; // 90 degrees
    // The rectangle is twice as wide as high. Widening must shrink the vertical angle and leave
    // the horizontal one at 90 degrees.
    m_pDevice->SetViewCamera(0, Rect(0, 0, 80, 40), sSettings);
    const lgMatrix& rProjection = m_pDevice->GetView(0).GetProjection();
    // x scale 1 / tan(45 deg) = 1; vertical fov 2 atan(tan(45 deg) / 2) gives y scale 2.
    EXPECT_NEAR(rProjection(0, 0), 1.0f, 1e-5f);
    EXPECT_NEAR(rProjection(1, 1), 2.0f, 1e-5f);
    // With row vectors this element makes w equal to -z, so points in front of a right-handed
    // camera get a positive w.
    EXPECT_NEAR(rProjection(2, 3), -1.0f, 1e-6f);

    // Camera at (0, 0, 10) looking along its z axis (world -z): a sphere at the origin is ahead.
    lgMatrix mCamera(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 10, 1);
    // Takes the camera's placement in the world, not a finished view matrix. The device inverts it
    // and flips the depth axis: the origin lies at +10 along the camera's own z axis but at -10 in
    // view space.
    m_pDevice->SetViewMatrix(0, mCamera);
    float fDistance = 0;
    EXPECT_TRUE(m_pDevice->IsSphereVisible(0, P3d(0, 0, 0), 1.0f, fDistance));
    // The result is 9.9: the distance to the sphere's centre less 0.1. The radius of 1 is not
    // taken off.
    EXPECT_NEAR(fDistance, 10.0f - 0.1f, 1e-4f);
    // The camera stands at z = 10 and looks towards smaller z, so a centre at z = 20 is 10 units
    // behind it, far more than the radius.
    EXPECT_FALSE(m_pDevice->IsSphereVisible(0, P3d(0, 0, 20), 1.0f, fDistance));
    // The view matrix puts the origin 10 units in front (right-handed: negative z).
    P3d vInView = m_pDevice->GetView(0).GetView().TransformCoord(P3d(0, 0, 0));
    EXPECT_NEAR(vInView.z, -10.0f, 1e-5f);

    // Fixes the count at zero first, so that the one assertion below must come from the call with
    // index 4.
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0);
    // Index 4 is the main view. SelectView accepts it, but SetViewMatrix reports it.
    m_pDevice->SetViewMatrix(4, mCamera);
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ASSERT), 1);
}

// The level's fog follows the number of views: on from its minimum count, it clears each view
// in its own colour, the views' projection reaches the fog's depth, and from three views on the
// far planes come in to its minimum far clip, even for cameras given after the layout.
TEST_F(ldxDeviceTest, FogFollowsTheViewCountAndClearsInItsColour)
{
    const std::vector<sScreenRect> aViews = {Rect(0, 0, 50, 40), Rect(50, 0, 100, 40),
                                             Rect(0, 40, 50, 80), Rect(50, 40, 100, 80)};
    lgCameraSettings sSettings; // far plane 20000
    sSettings.m_aClearColor[0] = 10, sSettings.m_aClearColor[1] = 20;
    sSettings.m_aClearColor[2] = 30;
    // Gives the clear colour that has to show while the fog is off, 0x0A141E.
    m_pDevice->SetViewCamera(lgDevice::k_MAIN_CAMERA_VIEW, Rect(0, 0, 1, 1), sSettings);
    lgFog sFog;
    sFog.m_iType = 2;
    sFog.m_fDensity = 0.5f;
    sFog.m_uMinLocalViews = 2;
    sFog.m_fMinFarClip = 500.0f;
    sFog.m_aColor[0] = 176, sFog.m_aColor[1] = 190, sFog.m_aColor[2] = 212;
    // All four cameras are given before the fog and before any layout, so the first far plane
    // check in each round covers cameras that the layout change itself had to adjust.
    for (uint32_t i = 0; i < 4; ++i)
        m_pDevice->SetViewCamera(i, aViews[i], sSettings);
    m_pDevice->SetTableFog(sFog);
    struct sCase
    {
        uint32_t m_uViews;
        bool m_bFog;
        float m_fFar;
    };
    // The two limits act separately. One view is below the minimum of 2, so there is no fog; two
    // views turn it on but keep the far plane at 20000; from three on it drops to 500.
    for (const sCase& r : {sCase{1, false, 20000.0f}, sCase{2, true, 20000.0f},
                           sCase{3, true, 500.0f}, sCase{4, true, 500.0f}})
    {
        SCOPED_TRACE(testing::Message() << r.m_uViews << " views");
        ASSERT_TRUE(m_pDevice->SetRenderViews(Rect(0, 0, 100, 80), r.m_uViews, aViews.data()));
        ASSERT_TRUE(m_pDevice->CheckDevice());
        EXPECT_EQ(m_pDevice->GetTableFog()->IsEnabled(), r.m_bFog);
        for (uint32_t i = 0; i < r.m_uViews; ++i)
            EXPECT_FLOAT_EQ(m_pDevice->GetView(i).GetFar(), r.m_fFar) << "laid out, view " << i;
        // Giving the cameras again, still with a far plane of 20000, must not undo the limit: with
        // three views GetFar stays at 500.
        for (uint32_t i = 0; i < r.m_uViews; ++i)
        {
            m_pDevice->SetViewCamera(i, aViews[i], sSettings);
            EXPECT_FLOAT_EQ(m_pDevice->GetView(i).GetFar(), r.m_fFar) << "its camera, view " << i;
        }
        DWORD uFog = 0;
        m_pDevice->GetD3dDevice()->GetRenderState(D3DRS_FOGENABLE, &uFog);
        EXPECT_EQ(uFog != 0, r.m_bFog);
        // Plants a projection whose _34 is 0. A value of -1 after the scene therefore means that
        // selecting or preparing the view wrote its own projection.
        m_pDevice->GetD3dDevice()->SetTransform(D3DTS_PROJECTION, &k_IDENTITY);
        m_pDevice->BeginScene();
        // The detour over the main view guarantees that SelectView(0) is a change of view and not
        // a repeat without effect.
        m_pDevice->SelectView(lgDevice::k_MAIN_CAMERA_VIEW);
        m_pDevice->SelectView(0);
        m_pDevice->PrepareView(true);
        m_pDevice->EndScene();
        D3DMATRIX sProjection;
        m_pDevice->GetD3dDevice()->GetTransform(D3DTS_PROJECTION, &sProjection);
        EXPECT_EQ(sProjection._34 == -1.0f, r.m_bFog) << "the view's projection with fog on";
        UINT uWidth = 0;
        const std::vector<uint32_t> a = Read(&uWidth);
        // 0xB0BED4 is the fog colour 176, 190, 212. Pixel 0 lies in view 0 in each of the four
        // cases, so one sample is enough.
        EXPECT_EQ(a[0], r.m_bFog ? 0xB0BED4u : 0x0A141Eu);
    }
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_sCore.DescribeReports();
}

// A reset (here: a new view layout) lets go of the render textures and the Immediate 3D buffers
// in the default pool and makes them again: each texture comes back at its size and keeps being
// a target; an object destroyed meanwhile is no longer in the lists.
TEST_F(ldxDeviceTest, AResetMakesTheRenderTexturesAndImmediateBuffersAgain)
{
    ldxRenderTexture* pTarget = m_pDevice->CreateRenderTexture(64, 32, 0);
    ldxRenderTexture* pGone = m_pDevice->CreateRenderTexture(16, 16, 0);
    lgImmediate3D* pVertices = m_pDevice->CreateImmediate3D(3);
    ASSERT_NE(pTarget, nullptr);
    ASSERT_NE(pGone, nullptr);
    ASSERT_NE(pVertices, nullptr);
    ldxImmediate3D* pImmediate = static_cast<ldxImmediate3D*>(pVertices);
    // The vertex buffer is expected after an upload, so one is done now to give the reset
    // something to let go of.
    ASSERT_TRUE(pImmediate->Upload(3));
    ASSERT_NE(pImmediate->GetBuffer(), nullptr);
    ldxDeviceResourceManager* pResources = m_pDevice->GetResourceManager();
    ASSERT_NE(pResources, nullptr);
    EXPECT_EQ(pResources->GetRenderTextureCount(), 2u);
    // Deleting takes the texture off the manager's list. If it stayed there, the reset would work
    // on a destroyed object.
    LC_DELETE(pGone);
    EXPECT_EQ(pResources->GetRenderTextureCount(), 1u);
    EXPECT_EQ(pResources->GetImmediateCount(), 1u);

    // Kept only to compare addresses. The reset releases this texture, so the pointer must not be
    // dereferenced afterwards.
    const IDirect3DTexture9* pBefore = pTarget->GetTexture();
    // Any new layout will do to force a reset. The temporary vector lives until the call has
    // returned, so the pointer into it is good for the whole call.
    ASSERT_TRUE(
        m_pDevice->SetRenderViews(Rect(0, 0, 100, 80), 1, std::vector{Rect(0, 0, 100, 80)}.data()));
    ASSERT_TRUE(m_pDevice->CheckDevice());
    // Has to stop the test on null, because the description is read through this pointer next.
    ASSERT_NE(pTarget->GetTexture(), nullptr);
    EXPECT_NE(pTarget->GetTexture(), pBefore) << "made again";
    D3DSURFACE_DESC sDesc;
    pTarget->GetTexture()->GetLevelDesc(0, &sDesc);
    EXPECT_EQ(sDesc.Width, 64u);
    EXPECT_EQ(sDesc.Height, 32u);
    EXPECT_EQ(sDesc.Usage & D3DUSAGE_RENDERTARGET, (DWORD)D3DUSAGE_RENDERTARGET);
    // Unlike render textures, which are back right after the reset, the vertex buffer stays null
    // until Upload is called again.
    EXPECT_EQ(pImmediate->GetBuffer(), nullptr) << "let go; made at the next upload";
    EXPECT_TRUE(pImmediate->Upload(3));
    EXPECT_NE(pImmediate->GetBuffer(), nullptr);
    LC_DELETE(pTarget);
    LC_DELETE(pVertices);
    // The manager fetched before the reset is still the one in use, and both lists empty as their
    // objects are deleted.
    EXPECT_EQ(pResources->GetRenderTextureCount(), 0u);
    EXPECT_EQ(pResources->GetImmediateCount(), 0u);
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_sCore.DescribeReports();
}

TEST_F(ldxDeviceTest, SelectingTheCurrentViewAgainLeavesTheViewportAlone)
{
    m_pDevice->SetViewCamera(0, Rect(0, 0, 40, 30), lgCameraSettings());
    m_pDevice->SelectView(0);
    // Set behind the device's back as a marker. If SelectView(0) applied the viewport again, X
    // would return from 5 to 0.
    D3DVIEWPORT9 sOther = {5, 5, 10, 10, 0, 1};
    m_pDevice->GetD3dDevice()->SetViewport(&sOther);
    m_pDevice->SelectView(0);
    D3DVIEWPORT9 sNow;
    m_pDevice->GetD3dDevice()->GetViewport(&sNow);
    EXPECT_EQ(sNow.X, 5u);
    // A different view is a real change, so the marker is overwritten with the main view's full
    // width of 80.
    m_pDevice->SelectView(lgDevice::k_MAIN_CAMERA_VIEW);
    m_pDevice->GetD3dDevice()->GetViewport(&sNow);
    EXPECT_EQ(sNow.Width, 80u);
}

// An index past the main view is a programming error: reported by the check's own text, and the
// current view and the viewport stay.
TEST_F(ldxDeviceTest, SelectingAViewPastTheMainViewIsReportedAndChangesNothing)
{
    m_pDevice->SetViewCamera(0, Rect(0, 0, 40, 30), lgCameraSettings());
    m_pDevice->SelectView(0);
    // Makes the assertion count start at zero, so that the last report is the one from the bad
    // index.
    m_sCore.ClearReports();
    m_pDevice->SelectView(lgDevice::k_MAIN_CAMERA_VIEW + 1);
    ASSERT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ASSERT), 1) << m_sCore.DescribeReports();
    EXPECT_EQ(m_sCore.GetReports().back().m_sExpression,
              "index < k_MAX_LOCAL_VIEWS || index == k_MAIN_CAMERA_VIEW");
    EXPECT_EQ(m_pDevice->GetCurrentView(), 0u);
    D3DVIEWPORT9 sNow;
    m_pDevice->GetD3dDevice()->GetViewport(&sNow);
    EXPECT_EQ(sNow.Width, 40u);
}

TEST_F(ldxDeviceTest, ScreenshotGoesToTheSavedGamesFolderAtTheScreenSize)
{
    cTestTempDir sTemp;
    const std::filesystem::path sHome = sTemp.GetPath() / "home";
    const char* pOld = std::getenv("XDG_DATA_HOME");
    // The text is copied because setenv may invalidate what getenv returned. Afterwards pOld only
    // tells whether the variable was set at all.
    const std::string sOld = pOld != nullptr ? pOld : "";
    setenv("XDG_DATA_HOME", sHome.c_str(), 1);
    lgCameraSettings sSettings;
    sSettings.m_aClearColor[0] = 255;
    m_pDevice->SetViewCamera(lgDevice::k_MAIN_CAMERA_VIEW, Rect(0, 0, 1, 1), sSettings);
    m_pDevice->Clear();
    m_pDevice->SaveScreenshot("Save/Screenshots/260305_Shot000.bmp");
    const std::filesystem::path sShot =
        sHome / "Nimbrost/Quorvel/Save/Screenshots/260305_Shot000.bmp";
    ASSERT_TRUE(std::filesystem::exists(sShot)) << m_sCore.DescribeReports();
    EXPECT_FALSE(std::filesystem::exists("Save"));
    UINT uW = (UINT)GetSystemMetrics(SM_CXSCREEN), uH = (UINT)GetSystemMetrics(SM_CYSCREEN);
    // A 24-bit BMP has 54 bytes of headers, then rows padded to a multiple of four bytes: a width
    // of 1366 gives 4098, padded to 4100. The size is that of the screen, not of the 80 by 60
    // window.
    EXPECT_EQ(std::filesystem::file_size(sShot), 54 + ((uW * 3 + 3) & ~3u) * uH);
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_TRACE,
                                  "screenshot Save/Screenshots/260305_Shot000.bmp in"));

    // A name the folder cannot take (a folder is in the way) is traced as not saved, and the
    // time the attempt took is traced as for any shot.
    m_sCore.ClearReports();
    std::filesystem::create_directories(sShot.parent_path() / "busy.bmp");
    m_pDevice->SaveScreenshot("Save/Screenshots/busy.bmp");
    EXPECT_TRUE(std::filesystem::is_directory(sShot.parent_path() / "busy.bmp"));
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_TRACE, "can't save screenshot"))
        << m_sCore.DescribeReports();
    EXPECT_TRUE(
        m_sCore.HasReport(E_ERRORCHANNEL_TRACE, "screenshot Save/Screenshots/busy.bmp in"));
    // A shot that cannot be saved must not disturb the game: it leaves traces but neither an error
    // nor an assertion.
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_sCore.DescribeReports();
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_sCore.DescribeReports();
    // An unset variable and an empty one are different things, so a variable that was not there
    // before is removed and not set to an empty text.
    if (pOld != nullptr)
        setenv("XDG_DATA_HOME", sOld.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

// A device that cannot be made on the window is a machine the game cannot run on: one report
// saying so, and the program ends with code -1 (no second report from a caller).
TEST(ldxDeviceDeathTest, AWindowThatIsNoWindowEndsTheProgramWithOneReport)
{
    // This style runs the test binary afresh for the child instead of only forking, which is
    // needed when the process may already have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code keeps only the low byte, so -1 arrives as 255. The handle is the address of a
    // local int, which no window owns. Should Init return, the child ends with 4 and the test
    // fails.
    EXPECT_EXIT(
        {
            cTestCoreServices sCore;
            sCore.GetGlobals().SetChannel(
                E_ERRORCHANNEL_ERROR,
                [](const lcErrorReport& rReport)
                {
                    static int32_t s_iCount = 0;
                    // The expected pattern is matched against the child's stderr, so the report
                    // has to be printed there.
                    std::fprintf(stderr, "[error] %s\n", rReport.m_aMessage);
                    // A second report ends the child with code 3, which turns "exactly one report"
                    // into something the exit code can show.
                    if (++s_iCount > 1)
                        std::_Exit(3);
                    return 0;
                },
                "error");
            ldxDevice* pDevice = LC_NEW(ldxDevice)();
            int iNotAWindow = 0;
            pDevice->Init(reinterpret_cast<HWND>(&iNotAWindow));
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(255),
        "\\[error\\] Nimbrost Graphic Engine cannot be initialized.\nQuorvel will now closed.");
}
