/*
 * Drives a table fog effect on a Direct3D 9 device and reads the render states back to see what it
 * set. Each row of the table passes one lgFog and a view count to Set, then compares the enable
 * flag, and for enabled rows the mode, colour, density and end as well. A second effect,
 * initialised without table fog, then runs on the same device.
 */
#include "ldxtablefogeffect.h"

#include <gtest/gtest.h>

#include <cstring>

#include "coreservices.h"
#include "d3d9.h"
#include "ldxdevice.h"
#include "ldxstarteddevice.h"
#include "testtempdir.h"

TEST(ldxTableFogEffect, FogTypesChooseTheTableModeAndTooFewViewsTurnFogOff)
{
    cTestTempDir sTemp;
    cTestCoreServices sCore;
    sStartedDevice sGraphics;
    if (!sGraphics.Start(32, 32))
        GTEST_SKIP() << "no display (run under xvfb-run)";
    IDirect3DDevice9* pD3d = sGraphics.m_pDevice->GetD3dDevice();
    ldxTableFogEffect sFog;
    sFog.Init(pD3d, true);
    auto State = [&](D3DRENDERSTATETYPE e)
    {
        DWORD u = 0;
        pD3d->GetRenderState(e, &u);
        return u;
    };
    const struct
    {
        int32_t m_iType;
        uint32_t m_uMinViews;
        uint32_t m_uViews;
        DWORD m_uEnabled;
        DWORD m_uMode;
    } aRows[] = {
        {1, 1, 1, TRUE, D3DFOG_LINEAR},
        {2, 1, 1, TRUE, D3DFOG_EXP},
        {3, 2, 2, TRUE, D3DFOG_EXP2},
        {7, 1, 1, TRUE, D3DFOG_NONE}, // any other type
        {0, 1, 4, FALSE, 0},
        {2, 3, 2, FALSE, 0}, // too few views
    };
    for (const auto& r : aRows)
    {
        // The trace number joins type and views: type 2 with 2 views shows 22, apart from 21 for
        // the EXP row.
        SCOPED_TRACE(r.m_iType * 10 + r.m_uViews);
        // Clearing the mode keeps a row from passing on a value the row before it left behind.
        pD3d->SetRenderState(D3DRS_FOGTABLEMODE, 0);
        lgFog s;
        s.m_iType = r.m_iType;
        s.m_uMinLocalViews = r.m_uMinViews;
        s.m_fDensity = 0.25f;
        s.m_aColor[0] = 0x10, s.m_aColor[1] = 0x20, s.m_aColor[2] = 0x30, s.m_aColor[3] = 0;
        sFog.Set(s, r.m_uViews);
        EXPECT_EQ(sFog.IsEnabled(), r.m_uEnabled == TRUE);
        EXPECT_EQ(State(D3DRS_FOGENABLE), r.m_uEnabled);
        if (r.m_uEnabled != TRUE)
            continue;
        EXPECT_EQ(State(D3DRS_FOGTABLEMODE), r.m_uMode);
        // Elements 0, 1 and 2 become red, green and blue, and alpha reads FF although m_aColor[3]
        // is 0.
        EXPECT_EQ(State(D3DRS_FOGCOLOR), 0xFF102030u);
        float f = 0.0f;
        // Direct3D 9 stores float render states as raw bits in a DWORD, so they are copied bitwise
        // below, not converted.
        const DWORD uDensity = State(D3DRS_FOGDENSITY), uEnd = State(D3DRS_FOGEND);
        std::memcpy(&f, &uDensity, 4);
        EXPECT_EQ(f, 0.25f);
        std::memcpy(&f, &uEnd, 4);
        EXPECT_EQ(f, 1.0f);
    }
    // A device without table fog never turns it on.
    ldxTableFogEffect sNone;
    sNone.Init(pD3d, false);
    lgFog s;
    s.m_iType = 1;
    sNone.Set(s, 1);
    EXPECT_EQ(State(D3DRS_FOGENABLE), (DWORD)FALSE);
}
