#include "bonustestworld.h"

#include "../menus/menutestscreen.h"
#include "sourcetree.h"
#include "lghud.h"
#include "testmodeldevice.h"

#include <cfloat>

namespace
{
constexpr int32_t k_NONE = cAtomicCarBonus::k_NONE;
constexpr int32_t k_ROCKET = 0, k_OIL = 1, k_BOOST = 2, k_SHIELD = 7, k_FREEZE = 8;
} // namespace

class cAtomicCarBonusTest : public cBonusTestWorld
{
protected:
    void SetUp() override
    {
        cBonusTestWorld::SetUp();
        AddGround("test/slab.ldo", {Slab(200.0f, 200.0f, 200.0f)});
        m_pCar = MakeCar(5, E_CARS::E_CAR_BUG, P3d(0, 0.3f, 0));
        ASSERT_NE(m_pCar, nullptr);
    }
    cAtomicCarBonus& Bonus() { return Inventory(m_pCar); }
    uint32_t Amount(int32_t eType) { return Bonus().GetEntry(eType).m_sState.m_uAmount; }
    bool HudShown(uint32_t uID) const
    {
        const sCarBonusHud* p = Inventory(m_pCar).FindHud(uID);
        return p != nullptr && p->m_bVisible;
    }
    cResidentCar* m_pCar = nullptr;
};

// Amounts are capped, and the search for the next held type walks both ways with wrap.
TEST_F(cAtomicCarBonusTest, AmountsAndTheNextHeldType)
{
    EXPECT_EQ(Bonus().FindNextBonus(false), k_NONE) << "nothing held";
    EXPECT_EQ(Bonus().FindNextBonus(true), k_NONE);
    Bonus().SetBonusAmount(k_ROCKET, 7); // "MaxAmount" 3
    EXPECT_EQ(Amount(k_ROCKET), 3u);
    EXPECT_EQ(Bonus().FindNextBonus(false), k_ROCKET) << "only type 0 held, forward";
    EXPECT_EQ(Bonus().FindNextBonus(true), k_ROCKET) << "only type 0 held, backward";

    Bonus().SetBonusAmount(k_FREEZE, 1);
    Bonus().SetBonusAmount(k_OIL, 1);
    Bonus().SelectBonus(k_OIL);
    EXPECT_EQ(Bonus().FindNextBonus(false), k_FREEZE);
    EXPECT_EQ(Bonus().FindNextBonus(true), k_ROCKET);
    Bonus().SelectBonus(k_FREEZE);
    EXPECT_EQ(Bonus().FindNextBonus(false), k_ROCKET) << "11 wraps to 0";
    EXPECT_EQ(Bonus().FindNextBonus(true), k_OIL);
}

// The pick-up order adds to the amount and selects a type when none is; the reload makes the
// selection usable; a launch spends one and leaves the selection unusable until the next reload.
TEST_F(cAtomicCarBonusTest, LaunchAndReloadCycle)
{
    Give(m_pCar, k_ROCKET, 2);
    EXPECT_EQ(Bonus().GetSelectedType(), k_ROCKET);
    EXPECT_EQ(Bonus().GetSelectedBonus(), k_NONE) << "unloaded until the first reload";
    EXPECT_FALSE(Bonus().Launch(k_ROCKET));
    Action(m_pCar, 1, k_ROCKET);
    EXPECT_EQ(Bonus().GetSelectedBonus(), k_ROCKET);

    Action(m_pCar, 2, k_ROCKET);
    EXPECT_EQ(Amount(k_ROCKET), 1u);
    EXPECT_EQ(Bonus().GetSelectedBonus(), k_NONE) << "right after a launch";
    EXPECT_TRUE(Bonus().IsLivingMeshShown()) << "the rocket has a living mesh";
    EXPECT_EQ(Bonus().FindNextBonus(false), k_NONE) << "no stepping while it lives";
    EXPECT_FALSE(Bonus().Launch(k_ROCKET)) << "reloading";
    Action(m_pCar, 1, k_ROCKET);
    EXPECT_FALSE(Bonus().IsLivingMeshShown()) << "the reload cuts the living mesh short";
    Action(m_pCar, 2, k_ROCKET);
    EXPECT_EQ(Amount(k_ROCKET), 0u);
    EXPECT_EQ(Bonus().GetSelectedType(), k_ROCKET) << "the last unit leaves the type selected";

    Give(m_pCar, k_BOOST, 1);
    Action(m_pCar, 1, k_ROCKET);
    EXPECT_EQ(Bonus().GetSelectedType(), k_BOOST) << "the reload moves on to the next held type";
    EXPECT_EQ(Bonus().GetSelectedBonus(), k_BOOST);
    Action(m_pCar, 2, k_BOOST);
    Action(m_pCar, 1, k_BOOST);
    EXPECT_EQ(Bonus().GetSelectedType(), k_NONE) << "nothing left";
    EXPECT_EQ(Bonus().GetSelectedBonus(), k_NONE);
}

// The living mesh shows for min("LifeTime", "LivingMeshTime"), then the unload mesh; a change
// of the shown type flips the old mesh away and the new one in.
TEST_F(cAtomicCarBonusTest, ShownMeshFollowsTheCycle)
{
    Give(m_pCar, k_ROCKET, 1);
    Action(m_pCar, 1, k_ROCKET);
    const sCarBonusEntry& r = Bonus().GetEntry(k_ROCKET);
    EXPECT_EQ(Bonus().GetShownObjectID(), r.m_uLoadID);
    for (int32_t i = 0; i < 30 && Bonus().IsSwitching(); ++i)
    {
        StepAll({m_pCar}, 0);
    }
    EXPECT_FALSE(Bonus().IsSwitching());
    EXPECT_TRUE(Visible(r.m_uLoadID));
    Action(m_pCar, 2, k_ROCKET);
    EXPECT_EQ(Bonus().GetObjectID(), r.m_uLivingID);
    EXPECT_TRUE(Visible(r.m_uLivingID));
    EXPECT_FALSE(Visible(r.m_uLoadID));
    AdvanceClock(4.9);
    StepAll({m_pCar}, 0);
    EXPECT_TRUE(Bonus().IsLivingMeshShown());
    AdvanceClock(0.2);
    StepAll({m_pCar}, 0);
    EXPECT_FALSE(Bonus().IsLivingMeshShown());
    EXPECT_EQ(Bonus().GetObjectID(), r.m_uUnloadID);
    EXPECT_TRUE(Visible(r.m_uUnloadID));
    EXPECT_FALSE(Visible(r.m_uLivingID));

    // Another type: the old mesh turns away over 0.25 s before the new one comes in.
    Give(m_pCar, k_OIL, 1);
    Action(m_pCar, 5, k_OIL);
    EXPECT_TRUE(Bonus().IsSwitching());
    EXPECT_EQ(Bonus().GetObjectID(), r.m_uUnloadID) << "still turning away";
    for (int32_t i = 0; i < 24; ++i) // 7.2 degrees a step
    {
        StepAll({m_pCar}, 0);
    }
    EXPECT_EQ(Bonus().GetObjectID(), r.m_uUnloadID) << "0.24 s: still turning away";
    StepAll({m_pCar}, 0);
    StepAll({m_pCar}, 0); // 0.25 s, within the rounding of the angle
    EXPECT_EQ(Bonus().GetObjectID(), Bonus().GetEntry(k_OIL).m_uUnloadID);
    EXPECT_FALSE(Visible(r.m_uUnloadID));
    for (int32_t i = 0; i < 40; ++i)
    {
        StepAll({m_pCar}, 0);
    }
    EXPECT_FALSE(Bonus().IsSwitching());
    EXPECT_TRUE(Visible(Bonus().GetEntry(k_OIL).m_uUnloadID));
}

// Target searches over the cars of other teams: the rocket wants more than 10 units and no
// shield, the freeze ray takes a near car, the search behind prefers far cars behind.
TEST_F(cAtomicCarBonusTest, TargetSearches)
{
    auto Put = [&](uint32_t uID, float fZ, int32_t iTeam) {
        sOrder* pOrder = NewOrder(51, 25, 0);
        const int32_t aValues[4] = {static_cast<int32_t>(uID), E_CARS::E_CAR_BUG, 0, iTeam};
        std::memcpy(reinterpret_cast<uint8_t*>(pOrder) + 8, aValues, sizeof(aValues));
        m_pWorldAccess->ProcessOrder(pOrder);
        FreeOrder(pOrder);
        auto* p = dynamic_cast<cResidentCar*>(Table()->GetResident(uID));
        lgMatrix m;
        m.SetPosition(P3d(0.0f, 0.3f, fZ));
        Place(p, m, true);
        return p;
    };
    uint32_t uTarget = 99;
    Put(6, 8.0f, 1); // near, ahead
    Bonus().FindRocketTarget(uTarget);
    EXPECT_EQ(uTarget, 0u) << "10 units or nearer is no rocket target";
    Bonus().FindFreezeTarget(uTarget);
    EXPECT_EQ(uTarget, 6u);
    cResidentCar* pFar = Put(7, 40.0f, 1);
    Bonus().FindRocketTarget(uTarget);
    EXPECT_EQ(uTarget, 7u);
    Put(8, 30.0f, 0); // own team, nearer
    Bonus().FindRocketTarget(uTarget);
    EXPECT_EQ(uTarget, 7u) << "the own team is skipped";
    Give(pFar, k_SHIELD, 1);
    Action(pFar, 1, k_SHIELD);
    Action(pFar, 2, k_SHIELD);
    ASSERT_TRUE(pFar->IsShieldUp());
    Bonus().FindRocketTarget(uTarget);
    EXPECT_EQ(uTarget, 0u) << "a shielded car is no rocket target";

    Put(9, -50.0f, 2);
    Put(10, -100.0f, 2);
    Bonus().FindTargetBehind(uTarget);
    EXPECT_EQ(uTarget, 10u) << "100 behind scores 1, 50 behind 0.02";
}

// Every bonus type's meshes, icons and sounds are files the sample data builder makes, so that
// the game shows and plays each of the twelve kinds.
TEST_F(cAtomicCarBonusTest, EveryTypesFilesAreInTheSampleData)
{
    const std::string sManifest = ReadTestFile(SourceTree() / "tools/sampledata/manifest.txt");
    const auto fnBuilt = [&sManifest](const std::string& sPath)
    { return sManifest.find(" " + sPath + " ") != std::string::npos; };
    for (int32_t e = 0; e < k_NONE; ++e)
    {
        SCOPED_TRACE(e);
        const sCarBonus& r = *m_pEngines->GetCarBonusData(E_CARBONUS_TYPE(e));
        EXPECT_NE(r.m_sEnabledIcon.GetText()[0], 0) << "an icon";
        EXPECT_NE(r.m_sLaunchSound.GetText()[0], 0) << "a launch sound";
        for (const lcStringFixed<126>* p : {&r.m_LoadMeshFileName, &r.m_UnloadMeshFileName,
                                            &r.m_LivingMeshFileName, &r.m_BonusMeshFileName})
        {
            // The oil slick's "mesh" is the picture its light projects, under the texture folder.
            const bool bPicture = e == E_CARBONUS_TYPE::E_CARBONUS_TYPE_OIL && p == &r.m_BonusMeshFileName;
            const std::string sFolder = bPicture ? "Graph/Maps/high/" : "GFX/models/";
            EXPECT_TRUE(p->GetText()[0] == 0 || fnBuilt(sFolder + p->GetText())) << p->GetText();
        }
        for (const lcStringFixed<126>* p :
             {&r.m_sEnabledIcon, &r.m_sDisabledIcon, &r.m_sPickedUpIcon})
        {
            EXPECT_TRUE(p->GetText()[0] == 0 || fnBuilt(std::string("Graph/") + p->GetText()))
                << p->GetText();
        }
        for (const lcStringFixed<126>* p : {&r.m_sLaunchSound, &r.m_sHitSound})
        {
            EXPECT_TRUE(p->GetText()[0] == 0 || fnBuilt(std::string("Sounds/") + p->GetText()))
                << p->GetText();
        }
    }
}

// The column: six rows; selecting a type below scrolls, the scroll pictures say what is hidden.
TEST_F(cAtomicCarBonusTest, ColumnScrollsToTheSelectedType)
{
    for (int32_t e = 0; e <= 6; ++e)
    {
        Give(m_pCar, e, 1);
    }
    Action(m_pCar, 1, 0);
    const cAtomicCarBonus& b = Bonus();
    EXPECT_EQ(b.GetFirstRow(), 0);
    EXPECT_TRUE(HudShown(b.GetScrollUpID())) << "type 6 is beyond the sixth row";
    EXPECT_FALSE(HudShown(b.GetScrollDownID()));
    EXPECT_FALSE(HudShown(b.GetEntry(6).m_uEnabledIconID));

    Action(m_pCar, 5, 6);
    EXPECT_EQ(b.GetFirstRow(), 1);
    EXPECT_TRUE(HudShown(b.GetScrollDownID()));
    EXPECT_FALSE(HudShown(b.GetScrollUpID()));
    EXPECT_FALSE(HudShown(b.GetEntry(0).m_uEnabledIconID)) << "type 0 left the column";
    EXPECT_TRUE(HudShown(b.GetEntry(6).m_uEnabledIconID));
    EXPECT_EQ(b.FindHud(b.GetFrameID())->m_iY, b.GetEntry(6).m_iIconY + 1);
    EXPECT_GT(b.GetEntry(6).m_iIconY, b.GetEntry(5).m_iIconY) << "rows stack upward";

    Action(m_pCar, 5, 3);
    EXPECT_EQ(b.GetFirstRow(), 1) << "type 3 is visible already";
    Action(m_pCar, 5, 0);
    EXPECT_EQ(b.GetFirstRow(), 0);
    EXPECT_TRUE(HudShown(b.GetEntry(0).m_uEnabledIconID));

    Bonus().SetHudScale(true, true);
    const float fScale = 0.65f * std::max(1.0f, m_pEngines->GetDataBank()
                                                       ->m_sOptions.m_iWindowHeight /
                                                   768.0f);
    EXPECT_FLOAT_EQ(b.GetHudScaleX(), fScale);
    EXPECT_EQ(b.FindHud(b.GetScrollUpID())->m_iY, static_cast<int32_t>(294 * fScale));
}

// A pick-up shows its notice for 0.95 s; a second pick-up hides the first one's at once.
TEST_F(cAtomicCarBonusTest, PickedUpNotice)
{
    const cAtomicCarBonus& b = Bonus();
    Give(m_pCar, k_OIL, 1);
    EXPECT_TRUE(HudShown(b.GetEntry(k_OIL).m_uPickedUpIconID));
    AdvanceClock(0.5);
    Give(m_pCar, k_BOOST, 1);
    EXPECT_FALSE(HudShown(b.GetEntry(k_OIL).m_uPickedUpIconID));
    EXPECT_TRUE(HudShown(b.GetEntry(k_BOOST).m_uPickedUpIconID));
    AdvanceClock(0.75); // 0.2 s left: shrinking and fading
    StepAll({m_pCar}, 0);
    const sCarBonusHud* p = b.FindHud(b.GetEntry(k_BOOST).m_uPickedUpIconID);
    EXPECT_LT(p->m_uAlpha, 255);
    EXPECT_LT(p->m_fScaleX, b.GetHudScaleX());
    EXPECT_LT(p->m_iX, 0) << "sliding left";
    AdvanceClock(0.3);
    StepAll({m_pCar}, 0);
    EXPECT_FALSE(HudShown(b.GetEntry(k_BOOST).m_uPickedUpIconID));
    Give(m_pCar, k_BOOST, 0);
    EXPECT_FALSE(HudShown(b.GetEntry(k_BOOST).m_uPickedUpIconID)) << "no gain, no notice";
}

namespace
{
// The bonus world on a device that makes HUD objects, so that the column can be drawn.
class cAtomicCarBonusHudTest : public cBonusTestWorld
{
protected:
    void SetUp() override
    {
        cBonusTestWorld::SetUp();
        m_pEngines->GetGraph()->Init(m_pEngines, &m_tHuds);
        AddGround("test/slab.ldo", {Slab(200.0f, 200.0f, 200.0f)});
        m_pCar = MakeCar(5, E_CARS::E_CAR_BUG, P3d(0, 0.3f, 0));
        ASSERT_NE(m_pCar, nullptr);
    }
    cMenuTestDevice m_tHuds;
    cResidentCar* m_pCar = nullptr;
};
} // namespace

// Every record of the column is a HUD object of the engines that takes its place, scale, text
// and fading, so that the car's view draws the column as laid out.
TEST_F(cAtomicCarBonusHudTest, TheColumnIsMadeOfHudObjectsThatFollowTheLayout)
{
    const cAtomicCarBonus& b = Inventory(m_pCar);
    Give(m_pCar, k_OIL, 1);
    Give(m_pCar, k_BOOST, 2);
    Action(m_pCar, 1, k_BOOST);
    for (uint32_t uID : {b.GetEntry(k_OIL).m_uEnabledIconID, b.GetEntry(k_BOOST).m_uAmountTextID,
                         b.GetEntry(k_BOOST).m_uPickedUpIconID, b.GetFrameID()})
    {
        SCOPED_TRACE(uID);
        const sCarBonusHud* p = b.FindHud(uID);
        const lgHud* pHud = m_pEngines->GetHUD(uID);
        ASSERT_NE(pHud, nullptr);
        EXPECT_EQ(pHud->m_iOffsetX, p->m_iX);
        EXPECT_EQ(pHud->m_iOffsetY, p->m_iY);
        EXPECT_FLOAT_EQ(pHud->m_fScaleX, p->m_fScaleX);
    }
    // The column stands at the lower left corner, its rows stacked upward; the notice centred.
    EXPECT_EQ(m_pEngines->GetHUD(b.GetEntry(k_OIL).m_uEnabledIconID)->m_iAlignX, -1);
    EXPECT_EQ(m_pEngines->GetHUD(b.GetEntry(k_OIL).m_uEnabledIconID)->m_iAlignY, 1);
    EXPECT_EQ(m_pEngines->GetHUD(b.GetEntry(k_OIL).m_uPickedUpIconID)->m_iAlignX, 0);
    const cMenuTestText* pAmount =
        dynamic_cast<const cMenuTestText*>(m_pEngines->GetHUD(b.GetEntry(k_BOOST).m_uAmountTextID));
    ASSERT_NE(pAmount, nullptr);
    EXPECT_EQ(pAmount->m_sText, " 2");
    AdvanceClock(0.75); // the boost notice fades
    StepAll({m_pCar}, 0);
    const lgHud* pNotice = m_pEngines->GetHUD(b.GetEntry(k_BOOST).m_uPickedUpIconID);
    EXPECT_LT(pNotice->m_sColor.a, 255);
    EXPECT_EQ(pNotice->m_iOffsetX, b.FindHud(b.GetEntry(k_BOOST).m_uPickedUpIconID)->m_iX);
}

// Every load, unload and living mesh of the bonus column takes its lighting: not lightmapped,
// one ranged light, seen at any distance, and drawn late among transparent objects exactly when
// its file may have transparency.
TEST_F(cAtomicCarBonusTest, BonusMeshesTakeTheirLightingAndTransparency)
{
    sCarBonus* pRocket = m_pEngines->GetCarBonusData(E_CARBONUS_TYPE(k_ROCKET));
    pRocket->m_bLoadMayHaveTransparency = true;
    pRocket->m_bLivingMayHaveTransparency = false;
    pRocket->m_bUnloadMayHaveTransparency = true;
    cResidentCar* pCar = MakeCar(6, E_CARS::E_CAR_BUG, P3d(10, 0.3f, 0));
    ASSERT_NE(pCar, nullptr);
    uint32_t uChecked = 0;
    for (int32_t e = 0; e < k_NONE; ++e)
    {
        const sCarBonus& d = *m_pEngines->GetCarBonusData(E_CARBONUS_TYPE(e));
        const sCarBonusEntry& r = Inventory(pCar).GetEntry(e);
        const struct
        {
            uint32_t m_uID;
            bool m_bTransparency;
        } aMeshes[] = {{r.m_uLoadID, d.m_bLoadMayHaveTransparency},
                       {r.m_uUnloadID, d.m_bUnloadMayHaveTransparency},
                       {r.m_uLivingID, d.m_bLivingMayHaveTransparency}};
        for (const auto& rMesh : aMeshes)
        {
            if (rMesh.m_uID == 0)
            {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "type " << e << " mesh " << rMesh.m_uID);
            const cTestMeshObject* pObject = dynamic_cast<const cTestMeshObject*>(
                m_pEngines->GetGraph()->FindWorldObject(rMesh.m_uID));
            ASSERT_NE(pObject, nullptr);
            sObjectLighting s;
            ASSERT_TRUE(pObject->GetLighting(s));
            EXPECT_EQ(s.m_uFlags, rMesh.m_bTransparency ? 0x0Fu : 0x0Cu);
            EXPECT_EQ(s.m_uRangedLights, 1u);
            EXPECT_EQ(s.m_fVisibleDistance, FLT_MAX);
            ++uChecked;
        }
    }
    EXPECT_GE(uChecked, 24u) << "a load and an unload mesh of every type at least";
}
