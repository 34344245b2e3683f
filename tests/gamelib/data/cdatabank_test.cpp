/*
 * Checks how a data bank fills its records from ini files: cars, bonuses, core rules, shadows,
 * balance, universes, levels, and the player's options and controls. Every test starts with a
 * fresh bank, then either copies the sample data and calls Init, or writes small files and calls
 * one loader directly. Results are read from the bank's records and from the reports that the test
 * services collect, where an assert is recognised by the text of its expression. Reports add up
 * during a test, so a count covers all loads made up to that point unless ClearReports was called.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>

#include "cdatabank.h"
#include "steam_api.h"
#include "coreservices.h"
#include "databanktestfiles.h"
#include "lcglobals.h"
#include "lcstring.h"
#include "testtempdir.h"

namespace
{
class cDataBankTest : public ::testing::Test
{
protected:
    cTestTempDir m_tDir;
    cTestUserHome m_tHome;
    cTestCoreServices m_tServices;
    // Declared last, so the bank is built after the folders and services and would also be
    // destroyed before them. Keep this order when adding members.
    std::unique_ptr<cDataBank> m_pBank = std::make_unique<cDataBank>();

    // Closes only a bank that is initialised, because Close on any other reports an assert. The
    // bank is then destroyed here, while the services that receive its reports still exist.
    void TearDown() override
    {
        if (m_pBank->m_bInit)
        {
            // Close also reports an assert while a world is loaded. Clearing the flag lets tests
            // that call LoadUniverse end without that report.
            m_pBank->m_bInitWorld = false;
            m_pBank->Close();
        }
        m_pBank.reset();
    }

    // The expression must match character for character, spaces included, so rewording an assert
    // in the bank changes the count here. The comparison yields a bool that is added as 0 or 1.
    int32_t CountAsserts(const std::string& sExpression) const
    {
        int32_t iCount = 0;
        for (const sTestReport& rReport : m_tServices.GetReports())
        {
            iCount +=
                rReport.m_iChannel == E_ERRORCHANNEL_ASSERT && rReport.m_sExpression == sExpression;
        }
        return iCount;
    }
};

// A car file holding every vector key and the required positive values, plus extra lines.
std::string CarFile(const std::string& sPhysicExtra, const std::string& sMeshExtra = "",
                    const std::string& sTail = "")
{
    // The extra text lands at the end of the section before it: sPhysicExtra in CarPhysic,
    // sMeshExtra in Mesh, and sTail in Sound unless it opens a section of its own. BodyLengths and
    // WheelRadius occur in both CarCollision and CarPhysic with different values, so reading one
    // from the wrong section shows up.
    return "[CarCollision]\nBodyPosition=0,1,0\nBodyLengths=2,1,4\n"
           "FrontLeftWheelPosition=-1,0,1\nFrontRightWheelPosition=1,0,1\n"
           "RearLeftWheelPosition=-1,0,-1\nRearRightWheelPosition=1,0,-1\nWheelRadius=0.4\n"
           "[CarPhysic]\nBodyLengths=3,2,5\nBodyGravityCenter=0,-1,0\nWheelRadius=0.5\n"
           "BoostMaxSpeed=40\n" +
           sPhysicExtra + "[Mesh]\nColor1=255,128,0,255\n" + sMeshExtra +
           "[Light]\nPosition=0,1,2\nDirection=0,0,1\nConeRadius=7\n"
           "[Sound]\nEnginePosition=0,0,1\n" +
           sTail;
}
} // namespace

TEST_F(cDataBankTest, InitLoadsTheWholeSampleDataWithoutAReport)
{
    CopySampleData();
    m_pBank->Init();
    // The bar is no report on any channel, so one absent file or rejected value in the sample data
    // fails the test, and the collected reports are printed.
    EXPECT_EQ(m_tServices.GetReports().size(), 0u) << m_tServices.DescribeReports();
    const cDataBank& b = *m_pBank;
    EXPECT_TRUE(b.m_bInit);
    // Narrowed to float so that a period which was rounded to float when read still compares equal
    // to 0.01f.
    EXPECT_FLOAT_EQ(static_cast<float>(b.GetLoopDelaySim()), 0.01f);
    EXPECT_FALSE(b.m_sOptions.m_bFullScreen); // the default copy
    EXPECT_TRUE(b.m_sOptions.m_bAutoRespawn && b.m_sOptions.m_bEnableBonus);
    EXPECT_STREQ(b.m_sOptions.m_asProfileNames[0].GetText(), "Player1");
    for (const E_PLAYERS& rPlayer : b.m_aeLocalPlayers)
    {
        EXPECT_EQ(rPlayer.Get(), E_PLAYERS::E_PLAYER_NONE);
    }
    for (int32_t c = 0; c < E_CARS::E_CAR_MAX; ++c)
    {
        const sCarPhysic& p = m_pBank->GetCarData(c).m_sPhysic;
        EXPECT_GT(p.fBodyMass, 0.0f) << c;
        EXPECT_GT(p.fTankCapacity, 0.0f) << c;
        EXPECT_GT(m_pBank->GetCarData(c).m_sCollision.BodyLengths.z, 0.0f) << c;
    }
    EXPECT_FLOAT_EQ(m_pBank->GetCarData(E_CARS::E_CAR_BUG).m_sPhysic.fBodyMass, 14.0f);
    for (int32_t t = 0; t < E_CARBONUS_TYPE::E_CARBONUS_TYPE_MAX; ++t)
    {
        EXPECT_NE(m_pBank->GetCarBonusData(t), nullptr) << t;
    }
    // The getter must return the address of the record inside the bank, not of a copy.
    EXPECT_EQ(m_pBank->GetCarBonusData(E_CARBONUS_TYPE::E_CARBONUS_TYPE_REFILL),
              &m_pBank->m_sCarBonusData.m_sCarBonusRefill);
    EXPECT_EQ(b.m_sShadowSettings.m_ShadowResolution, 512);
    // The strength is held on a scale of 0 to 255 while the file gives a fraction: 0.6 becomes
    // 153.
    EXPECT_FLOAT_EQ(b.m_sShadowSettings.m_fStrength, 0.6f * 255.0f);
    EXPECT_EQ(b.m_sShadowSettings.m_iShadowStyle, 1); // the option: parallel decals
    EXPECT_STREQ(b.m_asTeamLayout[8][6].GetText(), "HUD/In/Opponent9.png");
    EXPECT_FLOAT_EQ(b.m_sIABalance.MinIASpeed, 10.0f);
    EXPECT_EQ(b.m_sControlBindings.m_asMain[0].m_aiButton[0], 0x1480000);
    EXPECT_EQ(b.m_sControlBindings.m_asMain[1].m_aiController[0], 9);
    EXPECT_EQ(b.m_sControlBindings.m_asAlt[0].m_aiButton[0], 0x110000);
}

TEST_F(cDataBankTest, EveryUniverseOfTheSampleDataLoads)
{
    CopySampleData();
    m_pBank->Init();
    for (int32_t u = 0; u < 12; ++u)
    {
        // Each universe is loaded over the one before without a Close in between, so all twelve
        // share the same settings record.
        m_pBank->LoadUniverse(u);
        EXPECT_FLOAT_EQ(m_pBank->m_sWorldSettings.Gravity.y, -9.81f) << u;
        const std::string sFile = k_apUNIVERSE_FILES[u];
        const std::string sMesh = m_pBank->m_sWorldSettings.Mesh.GetText();
        // Dropping the last four characters removes the extension: "Labo.ini" gives "Labo", which
        // must occur in the mesh path. This ties each index to its own file, where a shifted table
        // would still load without a report.
        EXPECT_NE(sMesh.find(sFile.substr(0, sFile.size() - 4)), std::string::npos) << u;
    }
    EXPECT_EQ(m_tServices.GetReports().size(), 0u) << m_tServices.DescribeReports();
}

TEST_F(cDataBankTest, MissingFilesAreReportedOnceEachAndLeaveTheRecords)
{
    // No sample data is copied, so every settings file is absent.
    m_pBank->Init();
    EXPECT_EQ(CountAsserts("myIni"), 5); // options, rules, layout, balance, controls
    EXPECT_EQ(CountAsserts("myIni != NULL"), 14); // 13 cars and the bonuses, by name
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ASSERT, "Bin/Settings/CarBonus.ini"));
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ERROR, "Error while reading the shadow"));
    // Without the bonus file every type still has a record, empty: the race has no bonus.
    for (int32_t t = 0; t < E_CARBONUS_TYPE::E_CARBONUS_TYPE_MAX; ++t)
    {
        const sCarBonus* pBonus = m_pBank->GetCarBonusData(t);
        ASSERT_NE(pBonus, nullptr) << t;
        EXPECT_EQ(pBonus->m_iMaxAmount, 0) << t;
        EXPECT_STREQ(pBonus->m_sLaunchSound.GetText(), "") << t;
        EXPECT_STREQ(pBonus->m_BonusMeshFileName.GetText(), "") << t;
    }
    EXPECT_DOUBLE_EQ(m_pBank->GetLoopDelaySim(), cDataBank::k_DEFAULT_LOOP_DELAY);
    EXPECT_EQ(m_pBank->m_sShadowSettings.m_iShadowStyle, 0);
    // No remote profile list: the first-start defaults, without a report of their own.
    EXPECT_TRUE(m_pBank->m_sOptions.m_bEnableReplay);
    EXPECT_STREQ(m_pBank->m_sOptions.m_asProfileNames[0].GetText(), "Player1");
    // Absent files do not make Init give up: the bank still counts as initialised and must be
    // closed.
    EXPECT_TRUE(m_pBank->m_bInit);
}

TEST_F(cDataBankTest, UserCopiesWinOverTheDefaults)
{
    CopySampleData();
    WriteTestFile(m_tHome.UserFolder() / "Save/Settings/Options.ini", "[Graph]\nWindowWidth=800\n");
    WriteTestFile(m_tHome.UserFolder() / "Save/Settings/Controls.ini", "[Controls0]\nButton0=42\n");
    WriteTestFile(m_tHome.RemoteFolder() / "Profiles.ini",
                  "[Gameplay]\n[Profiles]\nP0=\"Zoe\"\nP1=\"Max\"\nP2=\"Ann\"\n");
    // Max is the only listed profile with a file of its own. The PlayerName inside differs on
    // purpose, to show that the slot keeps the name from the list.
    WriteTestFile(m_tHome.RemoteFolder() / "Max", "[Player]\nPlayerName=\"Player1\"\n");
    m_pBank->Init();
    EXPECT_EQ(m_pBank->m_sOptions.m_iWindowWidth, 800);
    // The sample options switch full screen off, yet true is expected. A user copy replaces the
    // default file as a whole, and its absent keys take built-in defaults instead of the sample's
    // values.
    EXPECT_TRUE(m_pBank->m_sOptions.m_bFullScreen); // absent from the user copy
    EXPECT_EQ(m_pBank->m_sControlBindings.m_asMain[0].m_aiButton[0], 42);
    EXPECT_EQ(m_pBank->m_sControlBindings.m_asMain[1].m_aiButton[0], 0);
    // The remote list exists here, so the first-start values do not apply. With an empty Gameplay
    // section, automatic respawn reads false and bonuses stay on.
    EXPECT_FALSE(m_pBank->m_sOptions.m_bAutoRespawn);
    EXPECT_TRUE(m_pBank->m_sOptions.m_bEnableBonus);
    // A chosen profile stays chosen while it is stored; Zoe and Ann are not.
    EXPECT_STREQ(m_pBank->m_sOptions.m_asProfileNames[0].GetText(), "Player1");
    EXPECT_STREQ(m_pBank->m_sOptions.m_asProfileNames[1].GetText(), "Max");
    EXPECT_STREQ(m_pBank->m_sOptions.m_asProfileNames[2].GetText(), "");
}

TEST_F(cDataBankTest, SecondInitClosesAndClearsTheLevelTable)
{
    CopySampleData();
    m_pBank->Init();
    // These two marks stand for state left by an earlier session; the second Init has to wipe
    // both.
    m_pBank->m_asLevelInfos[3].m_iWorld = 7;
    m_pBank->m_aeLocalPlayers[2] = E_PLAYERS::E_PLAYER_3;
    m_pBank->Init();
    EXPECT_EQ(m_pBank->m_asLevelInfos[3].m_iWorld, 0);
    EXPECT_EQ(m_pBank->m_aeLocalPlayers[2].Get(), E_PLAYERS::E_PLAYER_NONE);
    // Init on an open bank closes it by itself, without a report.
    EXPECT_FALSE(m_tServices.HasReport(E_ERRORCHANNEL_ASSERT, "init before close"));
    m_pBank->Close();
    // The first Close has already ended the session, so this one finds nothing open and is
    // reported.
    m_pBank->Close();
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ASSERT, "init before close"));
}

TEST_F(cDataBankTest, CarFileDefaultsRangesAndSeparateFields)
{
    WriteTestFile("Bin/Settings/CarBug2.ini",
                  CarFile("MinJumpGravityRatio=2\nMaxJumpGravityRatio=1\nBodyMass=-5\n"
                          "WheelMass=nan\nTankCapacity=80\nBrake=-1\n"));
    // Called without Init: the car loader does not depend on an initialised bank.
    m_pBank->LoadCarSettings();
    const sCarData& c = m_pBank->GetCarData(E_CARS::E_CAR_BUG);
    const sCarPhysic& p = c.m_sPhysic;
    EXPECT_FLOAT_EQ(p.fSuspensionXInc, 2.0f);
    EXPECT_FLOAT_EQ(p.fSuspensionXDec, 0.2f);
    EXPECT_FLOAT_EQ(p.fSuspensionXMinVel, 0.0f);
    EXPECT_FLOAT_EQ(p.fFrontBrakeCoeff, 0.0f);
    EXPECT_FLOAT_EQ(p.fTurningRadius, 20.0f);
    // The physics section has no ConeRadius, so its default of 10 is expected, while the 7 written
    // under Light goes to the light record alone.
    EXPECT_FLOAT_EQ(p.fConeRadius, 10.0f);
    EXPECT_FLOAT_EQ(c.m_sLight.ConeRadius, 7.0f);
    EXPECT_FLOAT_EQ(c.m_sCollision.WheelRadius, 0.4f);
    EXPECT_FLOAT_EQ(p.fWheelRadius, 0.5f);
    EXPECT_FLOAT_EQ(c.m_sCollision.BodyLengths.z, 4.0f);
    EXPECT_FLOAT_EQ(p.BodyLengths.z, 5.0f);
    // Kept as read, reported.
    EXPECT_FLOAT_EQ(p.fMinJumpGravityRatio, 2.0f);
    EXPECT_FLOAT_EQ(p.fMaxJumpGravityRatio, 1.0f);
    // The file has 2 as minimum and 1 as maximum. Broken rules between fields are reported but not
    // corrected, unlike the masses below.
    EXPECT_EQ(CountAsserts("rCarPhysic.fMinJumpGravityRatio<=rCarPhysic.fMaxJumpGravityRatio"), 1);
    EXPECT_EQ(CountAsserts("rCarPhysic.fMinAutoBrake>=0 && rCarPhysic.fMaxAutoBrake >= 0 && "
                           "rCarPhysic.fBrake>=0"), 1);
    // Masses and divisors: negative, not a number and missing become 1 with a report each.
    EXPECT_FLOAT_EQ(p.fBodyMass, 1.0f);
    EXPECT_FLOAT_EQ(p.fWheelMass, 1.0f);
    EXPECT_FLOAT_EQ(p.fTankCapacity, 80.0f);
    // One report for BodyMass=-5 and one for WheelMass=nan; the tank capacity of 80 passes.
    EXPECT_EQ(CountAsserts("bValid"), 2) << m_tServices.DescribeReports();
    const uint8_t aExpected[4] = {255, 128, 0, 255};
    // Keys count from 1 and entries from 0, so Color1 fills entry 0. Entry 2 has no key and stays
    // all zero.
    EXPECT_EQ(memcmp(c.m_sMesh.m_asEntries[0].m_auColor, aExpected, 4), 0);
    const uint8_t aZero[4] = {0, 0, 0, 0};
    EXPECT_EQ(memcmp(c.m_sMesh.m_asEntries[2].m_auColor, aZero, 4), 0);
    for (const sCarLensFlare& rFlare : c.m_sLight.m_asLensFlares)
    {
        EXPECT_EQ(rFlare.Filename.GetLength(), 0u);
        // A car without lens flare sections still gets usable entries: no file name, and a
        // direction along z instead of a zero vector.
        EXPECT_FLOAT_EQ(rFlare.Direction.z, 1.0f);
    }
    // The other twelve files are missing: reported each, the loop goes on.
    EXPECT_EQ(CountAsserts("myIni != NULL"), 12);
}

TEST_F(cDataBankTest, CarReloadTakesTheEditedFile)
{
    WriteTestFile("Bin/Settings/CarBug2.ini", CarFile("BodyMass=700\nTankCapacity=50\n"));
    m_pBank->LoadCarSettings();
    WriteTestFile("Bin/Settings/CarBug2.ini",
                  CarFile("BodyMass=900\nTankCapacity=50\n", "",
                          "[LensFlare2]\nFilename=\"f.png\"\nSize=1,2\nPosition=1,1,1\n"
                          "Direction=0,1,0\n"));
    // Loading again needs no Close; the second read overwrites the mass of 700 with 900.
    m_pBank->LoadCarSettings();
    const sCarData& c = m_pBank->GetCarData(E_CARS::E_CAR_BUG);
    EXPECT_FLOAT_EQ(c.m_sPhysic.fBodyMass, 900.0f);
    // LensFlare2 goes to index 1, since the section names count from 1.
    EXPECT_STREQ(c.m_sLight.m_asLensFlares[1].Filename.GetText(), "f.png");
    EXPECT_FLOAT_EQ(c.m_sLight.m_asLensFlares[1].Size[1], 2.0f);
    EXPECT_FLOAT_EQ(c.m_sLight.m_asLensFlares[1].Direction.y, 1.0f);
}

TEST_F(cDataBankTest, CarBonusDefaultsAndRangeRules)
{
    WriteTestFile("Bin/Settings/CarBonus.ini",
                  "[Rocket]\nLifeTime=5\nReloadTime=3\nLivingMesh=\"m.x\"\nExplosionRadius=2\n"
                  "RocketLengths=1,2,3\nLoadAnimate=2\n"
                  "[Oil]\nLifeTime=5\nReloadTime=3\n"
                  "[Obstacle]\nColPrimitiveType=box\nMass=5\n"
                  "[Shield]\nShieldRadius=0\n"
                  "[Timewarp]\nLifeTime=1.5\n"
                  "[Mortar]\nExplosionRadius=3\n");
    m_pBank->LoadCarBonusSettings();
    const sCarBonusData& d = m_pBank->m_sCarBonusData;
    // Rocket has a living mesh and reloads in 3 seconds against a life time of 5, which breaks the
    // rule. Oil has the same times but no mesh, so the first half of the condition lets it pass
    // and the count is 1.
    EXPECT_EQ(CountAsserts("pCarBonus->m_LivingMeshFileName.GetLength() == 0 || "
                           "pCarBonus->m_tReloadTime >= pCarBonus->m_tLifeTime"),
              1);
    // Oil gives no time for its living mesh, and the expected default is FLT_MAX, in practice no
    // limit.
    EXPECT_DOUBLE_EQ(d.m_sCarBonusOil.m_tLivingMeshTime, FLT_MAX);
    // Flags need not be 1: LoadAnimate=2 reads as true, and the absent unload key as false.
    EXPECT_TRUE(d.m_sCarBonusRocket.m_bLoadAnimate);
    EXPECT_FALSE(d.m_sCarBonusRocket.m_bUnloadAnimate);
    EXPECT_FLOAT_EQ(d.m_sCarBonusRocket.RocketLengths.z, 3.0f);
    EXPECT_EQ(d.m_sCarBonusObstacle.ColPrimitiveType.Get(), E_PRIMITIVES::E_PRIMITIVE_BOX);
    // A life time of 1.5 is shorter than the 2 seconds named in the report below, but the value is
    // kept as read.
    EXPECT_DOUBLE_EQ(d.m_sCarBonusTimewarp.m_tLifeTime, 1.5);
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ASSERT,
                                      "Timewarp starting and ending already take 2 seconds"));
    EXPECT_DOUBLE_EQ(d.m_sCarBonusTimewarp.MusicSpeed, 1.0);
    EXPECT_DOUBLE_EQ(d.m_sCarBonusTimewarp.GraphicSpeed, 1.0);
    EXPECT_DOUBLE_EQ(d.m_sCarBonusTimewarp.Speed, 0.0);
    EXPECT_DOUBLE_EQ(d.m_sCarBonusOil.EffectTime, 1.0);
    EXPECT_DOUBLE_EQ(d.m_sCarBonusTrap.EffectTime, 1.0);
    EXPECT_DOUBLE_EQ(d.m_sCarBonusFreeze.EffectTime, 1.0);
    EXPECT_DOUBLE_EQ(d.m_sCarBonusFreeze.ImpactTime, 1.0);
    EXPECT_DOUBLE_EQ(d.m_sCarBonusFlash.EffectTime, 1.0);
    EXPECT_FLOAT_EQ(d.m_sCarBonusShield.ShieldRadius, 1.0f); // S3-01
    // The shield radius of 0 is the one rejected value; it was replaced by 1. The rocket and
    // mortar radii of 2 and 3 pass.
    EXPECT_EQ(CountAsserts("bValid"), 1) << m_tServices.DescribeReports();
    for (int32_t t = 0; t < E_CARBONUS_TYPE::E_CARBONUS_TYPE_MAX; ++t)
    {
        EXPECT_NE(m_pBank->GetCarBonusData(t), nullptr) << t;
    }
}

TEST_F(cDataBankTest, ObstaclePrimitiveNames)
{
    struct sCase
    {
        const char* m_pLine;
        int32_t m_iExpected;
        bool m_bReported;
    };
    // The order matters because one bank serves all cases. The empty line follows the sphere and
    // so proves that an absent key resets the type. Names match in either case, and MAX gives no
    // primitive but, unlike TORUS, no report.
    const sCase aCases[] = {
        {"ColPrimitiveType=CAPSULE\n", E_PRIMITIVES::E_PRIMITIVE_CAPSULE, false},
        {"ColPrimitiveType=sphere\n", E_PRIMITIVES::E_PRIMITIVE_SPHERE, false},
        {"", E_PRIMITIVES::E_PRIMITIVE_NONE, false},
        {"ColPrimitiveType=TORUS\n", E_PRIMITIVES::E_PRIMITIVE_NONE, true},
        {"ColPrimitiveType=MAX\n", E_PRIMITIVES::E_PRIMITIVE_NONE, false}};
    for (const sCase& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_pLine);
        // Without this, the report from TORUS would still be found when the MAX case is checked.
        m_tServices.ClearReports();
        WriteTestFile("Bin/Settings/CarBonus.ini",
                      std::string("[Obstacle]\nMass=1\n") + rCase.m_pLine);
        m_pBank->LoadCarBonusSettings();
        EXPECT_EQ(m_pBank->m_sCarBonusData.m_sCarBonusObstacle.ColPrimitiveType.Get(),
                  rCase.m_iExpected);
        EXPECT_EQ(m_tServices.HasReport(E_ERRORCHANNEL_ASSERT,
                                        "Unknown primitive type in obstacle bonus file"),
                  rCase.m_bReported);
    }
}

TEST_F(cDataBankTest, CoreRulesDefaultsAndFlags)
{
    WriteTestFile("Bin/Settings/CoreRules2.ini",
                  "[Simulation]\nLoopDelaySim=0\nLoopDelayInput=0.02\n"
                  "RemotePositionServerSide=2\n[divers]\nbDrawLightDummies=0.5\n"
                  "[Menu]\nmusic=\"menu.ogg\"\n");
    m_pBank->LoadCoreRules();
    const sCoreRules& r = m_pBank->m_sCoreRules;
    EXPECT_EQ(r.NetQuotaHighPing, 300000);
    EXPECT_FLOAT_EQ(r.NetSlideRatioLowPing, 0.1f);
    EXPECT_FLOAT_EQ(r.NetSlideRatioLowPingMin, 0.001f);
    EXPECT_EQ(r.NetSlideRatioLowPingDelay, 50);
    EXPECT_FLOAT_EQ(r.NetMaxTeleport, 20.0f);
    EXPECT_FLOAT_EQ(r.NetNoCorrection, 1.0f);
    // Written as 0.5 in the file, so a flag cut down to an integer before the test against zero
    // would wrongly read false.
    EXPECT_TRUE(r.bDrawLightDummies);
    EXPECT_TRUE(r.RemotePositionServerSide);
    EXPECT_FALSE(r.ForceReplayCamera);
    EXPECT_STREQ(r.m_sMusic.GetText(), "menu.ogg");
    // A period of 0 would stall the simulation loop: reported and replaced.
    EXPECT_DOUBLE_EQ(r.LoopDelaySim, 0.01);
    // The nearest float to 0.02 is off by about 4.5e-10, too far for EXPECT_DOUBLE_EQ, so a
    // tolerance is used. The replaced period above is compared as an exact double.
    EXPECT_NEAR(r.LoopDelayInput, 0.02, 1e-7);
    EXPECT_EQ(CountAsserts("bValid"), 1);
}

TEST_F(cDataBankTest, ShadowSectionsKeepMissingKeysAndSwitchOffOnFailure)
{
    // The options choose both the shadow file and the section in it. Init would normally load
    // them, so they are set by hand here.
    m_pBank->m_sOptions.m_sShadowsFile.AssignText("Shadow.ini");
    m_pBank->m_sOptions.m_sShadowSettings.AssignText("Low");
    m_pBank->m_sOptions.m_iShadowStyle = 1;
    WriteTestFile("Bin/Settings/Shadow.ini",
                  "[Low]\nResolution=128\n[Odd]\nAntiAliased=2\nFade=1\nStrength=0.5\n");
    m_pBank->LoadShadowSettings();
    // The second load checks that a kept value is not scaled again. Low has no Strength key, and
    // multiplying the stored 255 by 255 once more would give 65025.
    m_pBank->LoadShadowSettings();
    const sShadowSettings& s = m_pBank->m_sShadowSettings;
    EXPECT_EQ(s.m_ShadowResolution, 128);
    EXPECT_FLOAT_EQ(s.m_fStrength, 255.0f);
    EXPECT_TRUE(s.m_bAntiAliased);
    EXPECT_FLOAT_EQ(s.m_fZoneRadius, 50.0f);
    EXPECT_EQ(s.m_iShadowStyle, 1);
    m_pBank->m_sOptions.m_sShadowSettings.AssignText("Odd");
    m_pBank->LoadShadowSettings();
    // AntiAliased=2 counts as false here, unlike the flags in the bonus and rules files, where 2
    // reads as true.
    EXPECT_FALSE(s.m_bAntiAliased);
    EXPECT_FLOAT_EQ(s.m_fStrength, 127.5f);
    m_pBank->m_sOptions.m_sShadowSettings.AssignText("Ultra");
    m_pBank->LoadShadowSettings();
    // An unknown section turns the style to 0 although the option still asks for 1.
    EXPECT_EQ(s.m_iShadowStyle, 0);
    EXPECT_TRUE(
        m_tServices.HasReport(E_ERRORCHANNEL_ERROR, "Section Ultra not found in file Shadow.ini"));
    // Still the value from Low: Odd has no Resolution key, and the failed load leaves the record
    // alone.
    EXPECT_EQ(s.m_ShadowResolution, 128);
}

TEST_F(cDataBankTest, BalanceKeysAreReadOnlyInTheirSection)
{
    WriteTestFile("Bin/Settings/IABalance.ini",
                  "[DifficultySettings]\nMinIASpeed=30\nEasySpeedRatio=0.5\n"
                  "[Deathmatch]\nDeathMatchStayInGameArea=4\n");
    m_pBank->LoadIABalance();
    // MinIASpeed was written under DifficultySettings, which is not its section, so the 30 is
    // ignored. EasySpeedRatio from that same section is accepted.
    EXPECT_FLOAT_EQ(m_pBank->m_sIABalance.MinIASpeed, 0.0f);
    EXPECT_FLOAT_EQ(m_pBank->m_sIABalance.EasySpeedRatio, 0.5f);
    EXPECT_FLOAT_EQ(m_pBank->m_sIABalance.DeathMatchStayInGameArea, 4.0f);
}

TEST_F(cDataBankTest, UniverseDefaultsFaceOrderAndBadIndices)
{
    // Loading a universe before Init is reported.
    m_pBank->LoadUniverse(1);
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ASSERT, "init data engine before world"));
    CopySampleData();
    m_pBank->Init();
    // Written after CopySampleData, so that it replaces the sample file behind index 11 and not
    // the reverse.
    WriteTestFile("Bin/Universes/Labo.ini",
                  "[base]\nWorldUp=1,2,3\nWorldDown=-1,-2,-3\nGravity=0,-10,0\n"
                  "MayHaveTransparency=3\n[Skybox]\nPosition=0,0,0\nBack=\"b\"\nRight=\"r\"\n"
                  "Up=\"u\"\nDown=\"d\"\nLeft=\"l\"\nFront=\"f\"\n");
    m_pBank->LoadUniverse(11);
    const sWorldSettings& w = m_pBank->m_sWorldSettings;
    // The file has no tree root points, so they are taken from the world directions: z of
    // WorldDown is -3 and y of WorldUp is 2.
    EXPECT_FLOAT_EQ(w.TreeRootDownPoint.z, -3.0f);
    EXPECT_FLOAT_EQ(w.TreeRootUpPoint.y, 2.0f);
    EXPECT_EQ(w.SpaceCollisionType, 1);
    EXPECT_EQ(w.MinSpaceLevel, 2);
    EXPECT_EQ(w.MaxSpaceLevel, 16);
    EXPECT_FLOAT_EQ(w.ERP, 0.2f);
    EXPECT_FLOAT_EQ(w.CFM, 0.00001f);
    EXPECT_FLOAT_EQ(w.SkyboxScale, 1000.0f);
    EXPECT_TRUE(w.MayHaveTransparency);
    // The array order is back, front, up, down, left, right, whatever the order in the file. Right
    // is the second key there but belongs at index 5.
    const char* aFaces[6] = {"b", "f", "u", "d", "l", "r"};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_STREQ(w.SkyboxFaces[i].GetText(), aFaces[i]) << i;
    }
    // Without a Skybox section its keys are not taken from the section that is current.
    WriteTestFile("Bin/Universes/WorldTest.ini", "[base]\nWorldUp=1,2,3\nPosition=5,5,5\n");
    m_pBank->LoadUniverse(1);
    EXPECT_FLOAT_EQ(w.SkyboxPosition.x, 0.0f);
    EXPECT_TRUE(
        m_tServices.HasReport(E_ERRORCHANNEL_TRACE, "key Position missing in section Skybox"));
    EXPECT_STREQ(w.SkyboxFaces[0].GetText(), "");
    // The last valid index is 11. This one is refused before the current settings are touched.
    m_pBank->LoadUniverse(12);
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ERROR, "unknown universe"));
    EXPECT_FLOAT_EQ(w.WorldUp.z, 3.0f); // unchanged
    m_pBank->Close();
    // Closing with a world still loaded is reported, yet the bank closes all the same, so TearDown
    // has nothing left to close.
    EXPECT_EQ(CountAsserts("!m_bInitWorld"), 1);
    EXPECT_FALSE(m_pBank->m_bInit);
}

TEST_F(cDataBankTest, LevelInfoIsNamedAfterItsPath)
{
    WriteTestFile("Bin/Levels/FrArenaRace.dam", "[Level]\nWorld=2\n");
    sLevelInfo sInfo;
    // The loader is static and fills the caller's record, so the fixture's bank plays no part.
    cDataBank::LoadLevelInfo(lcStringAlloc::FromLiteral("Bin/Levels/FrArenaRace.dam"), sInfo);
    EXPECT_STREQ(sInfo.m_sName.GetText(), "FrArenaRace");
    EXPECT_STREQ(sInfo.m_sPath.GetText(), "Bin/Levels/FrArenaRace.dam");
    EXPECT_EQ(CountAsserts("pIniMap"), 0);
    // The only dot is in the folder name, so cutting the path at its last dot would spoil the
    // name. The file is absent too; both are reported, and the name is still set from the path.
    cDataBank::LoadLevelInfo(lcStringAlloc::FromLiteral("Bin/Levels.old/Missing"), sInfo);
    EXPECT_EQ(CountAsserts("pIniMap"), 1);
    EXPECT_EQ(CountAsserts("p < q || pDot == nullptr"), 1);
    EXPECT_STREQ(sInfo.m_sName.GetText(), "Missing");
}

TEST_F(cDataBankTest, GetterMisuseIsReportedAndStaysInBounds)
{
    // The index is one past the last car. The result is unused: the call must report and return
    // without reading outside the table.
    m_pBank->GetCarData(E_CARS::E_CAR_MAX);
    EXPECT_EQ(m_pBank->GetCarBonusData(E_CARBONUS_TYPE::E_CARBONUS_TYPE_NONE), nullptr);
    // Index 4 is past the last local player and falls back to slot 0, shown by comparing
    // addresses. Only this first call adds to the count.
    EXPECT_EQ(&m_pBank->GetPlayerProfile(4), &m_pBank->GetPlayerProfile(0));
    EXPECT_EQ(CountAsserts("eCar!=E_CARS::E_CAR_MAX"), 1);
    EXPECT_EQ(CountAsserts("eCarBonus!=E_CARBONUS_TYPE_NONE"), 1);
    EXPECT_EQ(CountAsserts("uLocalIndex < k_MAX_LOCAL_PLAYERS"), 1);
}

TEST_F(cDataBankTest, StatisticsAreRequestedAndTheCallbackUnregisteredOnClose)
{
    CopySampleData();
    // The Steam API must be running before Init, which requests the statistics. The return value
    // of GetAchievement shows whether they have arrived; the flag it fills is not checked.
    SteamAPI_Init();
    bool bAchieved = true;
    EXPECT_FALSE(SteamUserStats()->GetAchievement("HERO", &bAchieved)); // not requested yet
    m_pBank->Init();
    EXPECT_TRUE(SteamUserStats()->GetAchievement("HERO", &bAchieved));
    SteamAPI_RunCallbacks(); // delivered to the bank, which changes nothing
    // Close comes before the shutdown so that the bank's callback is unregistered while the Steam
    // API is still running.
    m_pBank->Close();
    SteamAPI_Shutdown();
}
