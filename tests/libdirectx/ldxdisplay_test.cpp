/*
 * Feeds ldxDisplay a fake IDirect3D9 with a hand-made list of modes and checks which ones it
 * keeps, in what order, and what FindMode picks from them. The fake answers the mode count and the
 * enumeration, while its format, capability and device calls fail, so Init has to manage without
 * those. The list is read by the first Init that succeeds; a later one leaves it alone.
 */
#include "ldxdisplay.h"

#include <gtest/gtest.h>

#include <vector>

#include "coreservices.h"
#include "d3d9.h"
#include "lcglobals.h"
#include "lwdisplay.h"

namespace
{
// An adapter that lists the given modes.
class cFakeD3d : public IDirect3D9
{
public:
    // Public so that the test can change the list between two calls of Init.
    std::vector<D3DDISPLAYMODE> m_aModes;
    // References are not counted: the fake lives on the test's stack and must never delete itself.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    UINT GetAdapterCount() override { return 1; }
    HRESULT GetAdapterIdentifier(UINT, DWORD, D3DADAPTER_IDENTIFIER9*) override { return E_FAIL; }
    UINT GetAdapterModeCount(UINT, D3DFORMAT) override { return (UINT)m_aModes.size(); }
    HRESULT EnumAdapterModes(UINT, D3DFORMAT, UINT uMode, D3DDISPLAYMODE* pMode) override
    {
        // A width of 0 marks the unreadable entry. The index is not checked, so callers must stay
        // below GetAdapterModeCount.
        if (m_aModes[uMode].Width == 0)
            return D3DERR_INVALIDCALL; // a mode that cannot be read
        *pMode = m_aModes[uMode];
        return D3D_OK;
    }
    HRESULT GetAdapterDisplayMode(UINT, D3DDISPLAYMODE*) override { return E_FAIL; }
    HRESULT CheckDeviceType(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, BOOL) override
    {
        return E_FAIL;
    }
    HRESULT CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE,
                              D3DFORMAT) override
    {
        return E_FAIL;
    }
    HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE,
                                       DWORD*) override
    {
        return E_FAIL;
    }
    HRESULT GetDeviceCaps(UINT, D3DDEVTYPE, D3DCAPS9*) override { return E_FAIL; }
    HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*,
                         IDirect3DDevice9**) override
    {
        return E_FAIL;
    }
};
} // namespace

TEST(ldxDisplay, KeepsLargeModesOnceInOrderAndFindsTheClosestRefreshRate)
{
    cTestCoreServices sCore;
    cFakeD3d sD3d;
    // Three of the seven survive. 640x480 and 1024x500 are too small, the zero entry cannot be
    // read, and the second 1024x768 at 75 Hz is a duplicate. Size sorts first, then refresh rate.
    sD3d.m_aModes = {{1024, 768, 75, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_X8R8G8B8},
                     {1024, 768, 60, D3DFMT_X8R8G8B8}, {0, 0, 0, D3DFMT_X8R8G8B8},
                     {800, 600, 60, D3DFMT_X8R8G8B8},  {1024, 768, 75, D3DFMT_X8R8G8B8},
                     {1024, 500, 60, D3DFMT_X8R8G8B8}};
    ldxDisplay sDisplay;
    // Null parameters cost one assertion and leave the display uninitialised, so the proper Init
    // below still takes effect.
    sDisplay.Init(nullptr);
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ASSERT), 1);
    EXPECT_FALSE(sDisplay.IsInit());
    // The braces make a temporary array that lasts until Init returns, which is how one parameter
    // block is passed by pointer.
    sDisplay.Init(std::data({sDisplayInitParams{&sD3d, 0, D3DFMT_X8R8G8B8, 32}}));
    ASSERT_TRUE(sDisplay.IsInit());
    const lgDisplay::tModes& rModes = sDisplay.GetModes();
    ASSERT_EQ(rModes.size(), 3u);
    EXPECT_EQ(rModes[0]->m_iWidth, 800);
    EXPECT_EQ(rModes[1]->m_iRefreshRate, 60);
    EXPECT_EQ(rModes[2]->m_iRefreshRate, 75);
    EXPECT_EQ(rModes[2]->m_iBitDepth, 32);
    // Index 0, not 5: of two equal modes the first one listed is kept.
    EXPECT_EQ(rModes[2]->m_iUnknown, 0); // the adapter's mode index
    EXPECT_EQ(rModes[2]->m_fGamma, 1.0f);

    EXPECT_EQ(sDisplay.FindMode(1024, 768, 32, 75), rModes[2]);
    // 85 Hz is not in the list, and the answer is the 60 Hz entry. Size and bit depth get no such
    // leeway: without an exact match the result is null.
    EXPECT_EQ(sDisplay.FindMode(1024, 768, 32, 85), rModes[1]);
    EXPECT_EQ(sDisplay.FindMode(1280, 1024, 32, 60), nullptr);
    EXPECT_EQ(sDisplay.FindMode(1024, 768, 16, 60), nullptr);

    // A second Init adds nothing; the unsupported slot reports.
    sD3d.m_aModes.push_back({1600, 1200, 60, D3DFMT_X8R8G8B8});
    sDisplay.Init(std::data({sDisplayInitParams{&sD3d, 0, D3DFMT_X8R8G8B8, 32}}));
    EXPECT_EQ(sDisplay.GetModes().size(), 3u);
    EXPECT_FALSE(sDisplay.Refresh());
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ASSERT), 2);
}
