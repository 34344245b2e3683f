/*
 * Reads the same ini object section into a reflector, a billboard and a lens flare, and checks
 * that each takes only its own keys. The first section lacks the file names and the second has
 * them. The three objects are kept between the two, so the second read also shows which old values
 * get replaced.
 */
#include "lgreflector.h"

#include <gtest/gtest.h>

#include <string>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lgbillboard.h"
#include "lglensflare.h"
#include "testinitext.h"

TEST(lgReflector, ItsBillboardAndLensFlareNeighboursReadOnlyWhatTheirSectionHolds)
{
    cTestCoreServices sCore;
    lcIni* p = ParseIniObjectSection("ReflectorNormal=0,3,4\r\nReflectorBoxDown=-1,-2,-3\r\n"
                                     "BillBoardLengths=4,5\r\n");
    ASSERT_NE(p, nullptr);
    lgReflector sMirror;
    sMirror.ReadIni(*p);
    // The normal is brought to length 1: 0,3,4 has length 5, giving 0.6 and 0.8. The missing
    // ReflectorBoxUp leaves the largest float.
    EXPECT_FLOAT_EQ(sMirror.m_vNormal.y, 0.6f);
    EXPECT_FLOAT_EQ(sMirror.m_vNormal.z, 0.8f);
    EXPECT_EQ(sMirror.m_vBoxDown, P3d(-1, -2, -3));
    EXPECT_EQ(sMirror.m_vBoxUp.x, 3.4028235e38f);
    EXPECT_EQ(sMirror.GetBlendFactor(), 0x80808080u);
    // Lengths without a file name stay 10 x 10; a flare without its file name changes nothing.
    lgBillboard sBoard;
    sBoard.ReadIni(*p);
    EXPECT_EQ(sBoard.m_afLengths[0], 10.0f);
    EXPECT_EQ(sBoard.m_sFileName.GetLength(), 0u);
    lgLensFlare sFlare;
    sFlare.m_uColor = 0x12345678u;
    sFlare.m_fConeAngle = 7.0f;
    sFlare.ReadIni(*p);
    EXPECT_EQ(sFlare.m_uColor, 0x12345678u);
    EXPECT_EQ(sFlare.m_fConeAngle, 7.0f);
    g_pIniManager->Release(p);
    p = ParseIniObjectSection(
        "ReflectorNormal=0,0,0\r\nReflectorBlendColor=0,0,0,0\r\n"
        "BillBoardFilename=tree.png\r\nBillBoardHasTransparency=0\r\nBillBoardLengths=4,5\r\n"
        "LensFlareFilename=flare.png\r\nLensFlareLengths=2,3\r\n"
        "LensFlareColor=255,128,0,255\r\n");
    sMirror.ReadIni(*p);
    // A normal of zero length cannot be scaled to 1; the reflector then counts as absent and one
    // assert is reported.
    EXPECT_FALSE(sMirror.Exist());
    EXPECT_EQ(sMirror.GetBlendFactor(), 0u);
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ASSERT), 1) << sCore.DescribeReports();
    sBoard.ReadIni(*p);
    EXPECT_STREQ(sBoard.m_sFileName.GetText(), "tree.png");
    EXPECT_FALSE(sBoard.m_bHasTransparency);
    EXPECT_EQ(sBoard.m_afLengths[1], 5.0f);
    sFlare.ReadIni(*p);
    // With a file name present, the missing cone angle falls back to 60 and replaces the 7 set
    // above.
    EXPECT_EQ(sFlare.m_fConeAngle, 60.0f);
    EXPECT_STREQ(sFlare.GetKey().GetText(), "flare2.0000 3.0000 FF8000FF");
    g_pIniManager->Release(p);
}
