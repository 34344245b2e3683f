/*
 * Draws a two-tone frame, runs the device's time warp over it at rate 0 and then at rate 0.8, and
 * compares the pixels read back. SetTimeWarp comes before RenderTimeWarp, and the frame is drawn
 * again in between so that both passes start from the same picture.
 */
#include "ldxtimewarpeffect.h"

#include <gtest/gtest.h>

#include "coreservices.h"
#include "d3d9.h"
#include "ldxdevice.h"
#include "ldxdrawtest.h"
#include "ldxstarteddevice.h"
#include "testtempdir.h"

TEST(ldxTimeWarpEffect, RateZeroLeavesTheFrameAndARateBlendsItsStreakOverIt)
{
    cTestTempDir sTemp;
    cTestCoreServices sCore;
    sStartedDevice sGraphics;
    if (!sGraphics.Start(48, 32))
        GTEST_SKIP() << "no display (run under xvfb-run)";
    IDirect3DDevice9* pD3d = sGraphics.m_pDevice->GetD3dDevice();
    // A frame of two halves: dark left, bright right.
    auto Frame = [&]()
    {
        pD3d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
        // A RECT leaves out its right and bottom edges, so this covers columns 24 to 47.
        const RECT sRight = {24, 0, 48, 32};
        pD3d->Clear(1, &sRight, D3DCLEAR_TARGET, 0xFFE0D0C0, 1.0f, 0);
        return ReadRenderTarget(pD3d);
    };
    const sTestImage sPlain = Frame();
    ASSERT_TRUE(sGraphics.m_pDevice->SetTimeWarp(0.0f));
    sGraphics.m_pDevice->RenderTimeWarp();
    EXPECT_EQ(ReadRenderTarget(pD3d).m_aRgba, sPlain.m_aRgba);
    Frame();
    ASSERT_TRUE(sGraphics.m_pDevice->SetTimeWarp(0.8f));
    sGraphics.m_pDevice->RenderTimeWarp();
    const sTestImage sWarped = ReadRenderTarget(pD3d);
    // The bright half turns darker and cold (blue above red).
    const uint8_t* pFar = &sWarped.m_aRgba[4 * (16 * 48 + 44)];
    // Row 16, column 44 lies in the bright half, at byte 4 * (16 * 48 + 44) = 3248.
    const uint8_t* pPlainFar = &sPlain.m_aRgba[4 * (16 * 48 + 44)];
    EXPECT_LT(pFar[0], pPlainFar[0]);
    // The plain pixel has red E0 above blue C0, so the warp must have reversed them.
    EXPECT_GT(pFar[2], pFar[0]);
    EXPECT_TRUE(sCore.GetReports().empty()) << sCore.DescribeReports();
}
