#include "cclientsim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cengineodecollision.h"
#include "cgamelib.h"
#include "cinputinterpreter.h"
#include "cinput.h"
#include "corderinbox.h"
#include "cresident.h"
#include "lgshapemanager.h"
#include "lgshapeprimitive.h"
#include "serversimfixture.h"

namespace
{
// Keeps the last box of each id as it was added, and lists every shape like the real manager.
class cShapeRecorder : public lgShapeManager
{
public:
    struct sBox
    {
        P3d m_vA;
        P3d m_vB;
        P3d m_vColour;
        bool m_bAligned;
    };
    void Render() override {}
    void AddAlignedBox(int32_t iID, const P3d& rA, const P3d& rB, const P3d& rColor) override
    {
        Keep(iID, {rA, rB, rColor, true});
    }
    void AddBox(int32_t iID, const P3d& rA, const P3d& rB, const P3d& rColor) override
    {
        Keep(iID, {rA, rB, rColor, false});
    }
    void AddSphere(int32_t iID, const P3d&, float, const P3d&) override { List(iID); }
    void AddCone(int32_t iID, float, float, const P3d&) override { List(iID); }
    void AddGridBox(int32_t iID, const P3d&, int32_t, const P3d&) override { List(iID); }
    void AddGrid(int32_t iID, const P3d&, int32_t, const P3d&) override { List(iID); }
    void AddArrow(int32_t iID, float, const P3d&) override { List(iID); }
    void AddAxes(int32_t iID, const P3d&) override { List(iID); }
    void AddCylinder(int32_t iID, const P3d&, float, float, const P3d&) override { List(iID); }
    void AddCapsule(int32_t iID, const P3d&, float, float, const P3d&) override { List(iID); }

    bool IsShown(uint32_t uID) const
    {
        for (uint32_t i = 0; i < m_aShape.GetSize(); ++i)
        {
            if (m_aShape[i]->m_iID == static_cast<int32_t>(uID))
            {
                return m_aShape[i]->m_bVisible;
            }
        }
        return false;
    }
    std::map<int32_t, sBox> m_asBoxes;

private:
    void Keep(int32_t iID, const sBox& rBox)
    {
        m_asBoxes[iID] = rBox;
        List(iID);
    }
    void List(int32_t iID)
    {
        lgShapePrimitive* pShape = LC_NEW(lgShapePrimitive)();
        pShape->m_iID = iID;
        AddShape(pShape);
    }
};

class cShapeDevice : public cTestModelDevice
{
public:
    cShapeDevice() { m_pShapeManager = LC_NEW(cShapeRecorder)(); }
    cShapeRecorder& Shapes() { return *static_cast<cShapeRecorder*>(m_pShapeManager); }
};

// The editor's client over a level of two crates on the line x = 1, y = 2 (z = 3 and z = 20),
// seen by the free camera from z = -10 looking along +z.
class cClientSimEditorTest : public cServerSimFixture
{
protected:
    void SetUp() override
    {
        cServerSimFixture::SetUp();
        DrawWith(m_tDevice);
        m_pClient = m_pLooper->GetClientSim();
        m_pClient->Init(m_pLooper->GetWorldAccess(), m_pEngines, m_pLooper->GetRequestInbox(),
                        m_pLooper, E_LAUNCHER_EDITOR);
        WriteTestFile("Bin/Levels/FrBistroDayRace",
                      Crate("Near", 3.0f) + Crate("Far", 20.0f));
        m_tCore.ClearReports();
    }
    void TearDown() override
    {
        m_pEngines->GetGraph()->Close();
        cServerSimFixture::TearDown();
    }
    static std::string Crate(const char* pName, float fZ)
    {
        return std::string("[") + pName + "]\nPosition=1,2," + std::to_string(fZ) +
               "\nDirectionAT=0,0,1\nDirectionUP=0,1,0\nFilename=\"Crate.ini\"\n";
    }
    void LoadLevel()
    {
        sRequestPlayerInfo sJoin;
        sJoin.m_iWorkstation = k_LOCAL;
        sJoin.m_iSlot = 0;
        sJoin.m_iLocalPlayer = 0;
        Post(NewRequest(sJoin));
        Post(NewRequest(sRequestGameStatus(k_LOCAL, 1)));
        Post(NewRequest(sRequestCreateWorld(2)));
        Post(NewRequest(sRequestLevelObjectFile("FrBistroDayRace")));
        ASSERT_NE(m_pClient->GetWorldCameraID(), 0u);
        // The free camera at (1, 2, -10), unturned: it looks along +z.
        sOrderSetMatrix* pPlace = NewOrderOf<sOrderSetMatrix>(m_pClient->GetWorldCameraID());
        lgMatrix mCamera;
        mCamera.SetPosition(P3d(1.0f, 2.0f, -10.0f));
        std::memcpy(pPlace->m_aMatrix, mCamera.GetData(), 16 * sizeof(float));
        m_pLooper->GetOrderInbox()->ReceiveOrder(pPlace);
        // The two crates, by distance from the camera.
        for (uint32_t uID = 1; uID < 4096; ++uID)
        {
            const cResident* p = m_pLooper->GetWorldAccess()->GetResident(uID);
            if (p != nullptr && p->GetResidentType() == E_RESIDENT_PRIMITIVE)
            {
                (p->GetMatrix().GetPosition().z < 10.0f ? m_uNear : m_uFar) = uID;
            }
        }
        ASSERT_NE(m_uNear, 0u);
        ASSERT_NE(m_uFar, 0u);
    }
    // The pointer at (x, y) of a 200 x 100 view (y from the top), then one collision pass.
    void PointAndStep(int32_t iX, int32_t iY)
    {
        m_pClient->AimPickRay(iX, 100 - iY, 200, 100);
        m_pEngines->GetCollision()->ComputeCollisions();
        m_pClient->UpdateSelection();
    }
    const cShapeRecorder::sBox& Box(uint32_t uMarker)
    {
        return m_tDevice.Shapes().m_asBoxes[static_cast<int32_t>(m_pClient->GetMarkerID(uMarker))];
    }
    bool Shown(uint32_t uMarker) { return m_tDevice.Shapes().IsShown(m_pClient->GetMarkerID(uMarker)); }

    cShapeDevice m_tDevice;
    cClientSim* m_pClient = nullptr;
    uint32_t m_uNear = 0;
    uint32_t m_uFar = 0;
};

void ExpectPoint(const P3d& rGot, const P3d& rWanted, const char* pWhat)
{
    EXPECT_NEAR(rGot.x, rWanted.x, 1e-3f) << pWhat;
    EXPECT_NEAR(rGot.y, rWanted.y, 1e-3f) << pWhat;
    EXPECT_NEAR(rGot.z, rWanted.z, 1e-3f) << pWhat;
}
} // namespace

// The ray from the pointer finds the nearest crate, marks it, and loses it when the pointer
// moves off; the selection key selects what is hovered and the markers follow it; the pick
// objects go with the world.
TEST_F(cClientSimEditorTest, PointerHoversTheNearestResidentAndTheKeySelectsIt)
{
    LoadLevel();
    const uint32_t uRay = m_pClient->GetPickRayID();
    ASSERT_NE(uRay, 0u);
    EXPECT_TRUE(Shown(cClientSim::k_MARKER_ORIGIN));
    EXPECT_NEAR(Box(cClientSim::k_MARKER_ORIGIN).m_vB.x, 15.0f, 1e-6f) << "a 30-unit box";

    PointAndStep(100, 50); // the view's centre: straight ahead, through both crates
    EXPECT_EQ(m_pClient->GetHoveredResident(), m_uNear) << "nearest first";
    ASSERT_TRUE(m_pClient->IsHoverBoxShown());
    EXPECT_TRUE(Shown(cClientSim::k_MARKER_HOVER));
    ExpectPoint(Box(cClientSim::k_MARKER_HOVER).m_vA, P3d(-0.5f, -0.5f, -0.5f), "hover box");
    ExpectPoint(Box(cClientSim::k_MARKER_HOVER).m_vColour, P3d(1, 1, 0), "hover colour");
    const float* pPoint = m_pClient->GetPickPoint();
    ExpectPoint(P3d(pPoint[0], pPoint[1], pPoint[2]), P3d(1.0f, 2.0f, 2.5f), "the near face");
    lgMatrix mHover;
    m_pEngines->GetObjectMatrix(m_pClient->GetMarkerID(cClientSim::k_MARKER_HOVER), mHover);
    ExpectPoint(mHover.GetPosition(), P3d(1.0f, 2.0f, 3.0f), "the marker sits on the crate");

    // At a corner of the view the ray passes beside both crates.
    PointAndStep(0, 0);
    EXPECT_EQ(m_pClient->GetHoveredResident(), 0u);
    EXPECT_FALSE(m_pClient->IsHoverBoxShown());
    EXPECT_FALSE(Shown(cClientSim::k_MARKER_HOVER));

    // The selection key through the input interpreter selects the hovered crate.
    PointAndStep(100, 50);
    cInputInterpreter tInput;
    tInput.Init(m_pEngines, m_pLooper->GetRequestInbox(), nullptr, m_pClient);
    tInput.SetGameStatus(2);
    sInputEvent sClick;
    sClick.m_eType = E_INPUTEVENT::E_INPUTEVENT_MOUSE_BUTTONUP;
    sClick.m_eKey = E_KEYS::lkMOUSE_LEFTBUTTON;
    m_pEngines->GetInput()->GetEvents().Add(sClick);
    tInput.ProcessInput();
    tInput.Close();
    EXPECT_EQ(m_pClient->GetSelectedResident(), m_uNear);
    EXPECT_TRUE(m_pClient->IsSelectionBoxShown());
    EXPECT_FALSE(Shown(cClientSim::k_MARKER_HOVER)) << "a selected resident has no hover box";
    ExpectPoint(Box(cClientSim::k_MARKER_SELECTION).m_vColour, P3d(1, 0, 0), "selection colour");
    ExpectPoint(Box(cClientSim::k_MARKER_TAG).m_vB, P3d(5.5f, 5.5f, 5.5f), "tag: extents + 10");

    // A game's start takes the markers and picking away; its stop gives picking back.
    Post(NewRequest(sRequestStartGame(1, 0)));
    EXPECT_FALSE(m_pClient->IsPickingEnabled()) << "no picking while a game runs";
    EXPECT_EQ(m_pClient->GetSelectedResident(), 0u) << "the start clears the selection";
    EXPECT_FALSE(Shown(cClientSim::k_MARKER_ORIGIN));
    Post(NewRequest(sRequestStartGame(0, 0)));
    EXPECT_TRUE(m_pClient->IsPickingEnabled());
    EXPECT_TRUE(Shown(cClientSim::k_MARKER_ORIGIN));

    // The selection's markers follow the resident when it moves.
    m_pClient->SelectResident(m_uFar);
    lgMatrix mMoved;
    m_pEngines->GetObjectMatrix(m_pLooper->GetWorldAccess()->GetResident(m_uFar)->GetMainObjectID(),
                                mMoved);
    mMoved.SetPosition(P3d(5.0f, 2.0f, 20.0f));
    m_pEngines->GetCollision()->SetObjectMatrix(
        m_pLooper->GetWorldAccess()->GetResident(m_uFar)->GetMainObjectID(), mMoved);
    PointAndStep(100, 50);
    lgMatrix mTag;
    m_pEngines->GetObjectMatrix(m_pClient->GetMarkerID(cClientSim::k_MARKER_TAG), mTag);
    ExpectPoint(mTag.GetPosition(), P3d(5.0f, 2.0f, 20.0f), "the tag follows the selection");

    const uint32_t uMarker = m_pClient->GetMarkerID(cClientSim::k_MARKER_HOVER);
    Post(NewRequest(sRequestUnloadMap()));
    EXPECT_EQ(m_pClient->GetPickRayID(), 0u);
    EXPECT_FALSE(m_pEngines->GetCollision()->HasObject(uRay));
    EXPECT_FALSE(m_pEngines->GetCollision()->HasObject(uMarker));
    EXPECT_EQ(m_tDevice.Shapes().GetShapeCount(), 0u) << "every marker's shape is removed";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// Point mode hovers the point itself; the key makes it the reference point.
TEST_F(cClientSimEditorTest, PointModeKeepsTheHitPointAsTheReference)
{
    LoadLevel();
    m_pClient->SetSelectionMode(2);
    PointAndStep(100, 50);
    EXPECT_EQ(m_pClient->GetHoveredResident(), 0u) << "a point, not a resident";
    ASSERT_TRUE(m_pClient->IsHoverBoxShown());
    EXPECT_TRUE(Box(cClientSim::k_MARKER_HOVER).m_bAligned);
    EXPECT_NEAR(Box(cClientSim::k_MARKER_HOVER).m_vB.x, 7.5f, 1e-6f) << "a 15-unit box";
    m_pClient->EditorSelect();
    const float* pReference = m_pClient->GetReferencePoint();
    ExpectPoint(P3d(pReference[0], pReference[1], pReference[2]), P3d(1.0f, 2.0f, 2.5f),
                "the reference point");
    EXPECT_EQ(m_pClient->GetSelectedResident(), 0u) << "point mode selects nothing";
}

// Each filter by the resident types it lets through; an unknown filter is reported.
TEST_F(cClientSimEditorTest, SelectionFiltersAcceptTheirTypes)
{
    LoadLevel();
    const uint32_t uCamera = m_pClient->GetWorldCameraID();
    struct sCase
    {
        int32_t m_iFilter;
        bool m_bCrate;
        bool m_bCamera;
    };
    const sCase aCases[] = {{0, true, true},   {1, false, false}, {2, false, false},
                            {3, false, true},  {4, true, false},  {5, true, true},
                            {6, true, false},  {7, false, false}};
    for (const sCase& c : aCases)
    {
        EXPECT_EQ(m_pClient->PassesSelectionFilter(m_uNear, c.m_iFilter), c.m_bCrate) << c.m_iFilter;
        EXPECT_EQ(m_pClient->PassesSelectionFilter(uCamera, c.m_iFilter), c.m_bCamera) << c.m_iFilter;
    }
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0);
    EXPECT_FALSE(m_pClient->PassesSelectionFilter(m_uNear, 8));
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 1) << "unmanaged selection filter";

    // A filter that lets no crate through hovers nothing.
    m_tCore.ClearReports();
    m_pClient->SetSelectionFilter(3);
    PointAndStep(100, 50);
    EXPECT_EQ(m_pClient->GetHoveredResident(), 0u);
}

// Without the editor launcher no pick objects exist and the pointer aims nothing.
TEST_F(cClientSimEditorTest, OnlyTheEditorHasAPickRay)
{
    m_pClient->Init(m_pLooper->GetWorldAccess(), m_pEngines, m_pLooper->GetRequestInbox(),
                    m_pLooper, E_LAUNCHER_PC);
    LoadLevel();
    EXPECT_EQ(m_pClient->GetPickRayID(), 0u);
    PointAndStep(100, 50);
    EXPECT_EQ(m_pClient->GetHoveredResident(), 0u);
    EXPECT_EQ(m_tDevice.Shapes().GetShapeCount(), 0u);
}

namespace
{
// The positions of the world's primitives, nearest the origin first along z.
std::vector<P3d> PrimitivePositions(const cWorldAccess* pWorld, std::vector<uint32_t>* pIDs = nullptr)
{
    std::vector<std::pair<uint32_t, P3d>> aFound;
    for (uint32_t uID = 1; uID < 4096; ++uID)
    {
        const cResident* p = pWorld->GetResident(uID);
        if (p != nullptr && p->GetResidentType() == E_RESIDENT_PRIMITIVE)
        {
            aFound.emplace_back(uID, p->GetMatrix().GetPosition());
        }
    }
    std::sort(aFound.begin(), aFound.end(),
              [](const auto& a, const auto& b) { return a.second.z < b.second.z; });
    std::vector<P3d> aPositions;
    for (const auto& r : aFound)
    {
        aPositions.push_back(r.second);
        if (pIDs != nullptr)
        {
            pIDs->push_back(r.first);
        }
    }
    return aPositions;
}

void ExpectSamePlaces(const std::vector<P3d>& rGot, const std::vector<P3d>& rWanted)
{
    ASSERT_EQ(rGot.size(), rWanted.size());
    for (size_t i = 0; i < rGot.size(); ++i)
    {
        ExpectPoint(rGot[i], rWanted[i], "object placement");
    }
}
} // namespace

// The editor's save writes every object where it now stands; the saved file loads the same
// level again.
TEST_F(cClientSimEditorTest, SavedLevelLoadsTheSameObjects)
{
    LoadLevel();
    SendPlace(m_uFar, P3d(5.0f, 2.0f, 20.0f)); // the editor moved the far crate
    const std::vector<P3d> aBefore = PrimitivePositions(m_pLooper->GetWorldAccess());
    ASSERT_EQ(aBefore.size(), 2u);
    ExpectPoint(aBefore[1], P3d(5.0f, 2.0f, 20.0f), "the moved crate");

    Post(NewRequest(sRequestSaveChallenge("Saved.ini")));
    const std::string sSaved = ReadTestFile("Bin/Levels/Saved.ini");
    EXPECT_NE(sSaved.find("Crate.ini"), std::string::npos) << sSaved;

    Post(NewRequest(sRequestUnloadMap()));
    ASSERT_TRUE(PrimitivePositions(m_pLooper->GetWorldAccess()).empty());
    Post(NewRequest(sRequestCreateWorld(2)));
    Post(NewRequest(sRequestLevelObjectFile("Saved.ini")));
    ExpectSamePlaces(PrimitivePositions(m_pLooper->GetWorldAccess()), aBefore);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// A race-style change rebuilds the challenge and every object of the level with it, where it
// stands; the new challenge owns them and destroys them with the level.
TEST_F(cClientSimEditorTest, RaceStyleChangeKeepsEveryObject)
{
    LoadLevel();
    SendPlace(m_uNear, P3d(-3.0f, 2.0f, 3.0f));
    std::vector<uint32_t> aOldIDs;
    const std::vector<P3d> aBefore = PrimitivePositions(m_pLooper->GetWorldAccess(), &aOldIDs);
    ASSERT_EQ(aBefore.size(), 2u);

    sRequestGameParams sStyle(Params());
    sStyle.m_sGameParams.m_sRaceParams.m_iRaceStyle = E_RACESTYLE_FREERIDE;
    Post(NewRequest(sStyle));
    std::vector<uint32_t> aNewIDs;
    ExpectSamePlaces(PrimitivePositions(m_pLooper->GetWorldAccess(), &aNewIDs), aBefore);
    for (uint32_t uOld : aOldIDs)
    {
        EXPECT_EQ(std::count(aNewIDs.begin(), aNewIDs.end(), uOld), 0) << "created again";
    }
    const cChallenge* pChallenge = m_pServer->GetChallengeManager()->GetChallenge();
    ASSERT_NE(pChallenge, nullptr);
    EXPECT_EQ(pChallenge->GetOwnResidents().GetSize(), 2u);

    Post(NewRequest(sRequestUnloadMap()));
    EXPECT_TRUE(PrimitivePositions(m_pLooper->GetWorldAccess()).empty());
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// A style without a challenge class leaves the challenge and every object as they were: a
// rebuild would have lost the objects with the old challenge.
TEST_F(cClientSimEditorTest, AStyleWithoutAChallengeKeepsTheChallengeAndItsObjects)
{
    LoadLevel();
    std::vector<uint32_t> aOldIDs;
    const std::vector<P3d> aBefore = PrimitivePositions(m_pLooper->GetWorldAccess(), &aOldIDs);
    ASSERT_EQ(aBefore.size(), 2u);
    const cChallenge* pChallenge = m_pServer->GetChallengeManager()->GetChallenge();
    ASSERT_NE(pChallenge, nullptr);
    for (int32_t iStyle : {int32_t(E_RACESTYLE_MAX), -1, 25})
    {
        m_pServer->GetChallengeManager()->ChangeRaceStyle(iStyle);
        std::vector<uint32_t> aIDs;
        ExpectSamePlaces(PrimitivePositions(m_pLooper->GetWorldAccess(), &aIDs), aBefore);
        EXPECT_EQ(aIDs, aOldIDs) << "style " << iStyle;
        EXPECT_EQ(m_pServer->GetChallengeManager()->GetChallenge(), pChallenge) << "style " << iStyle;
    }
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// An object of the challenge that is gone by the time of the save is left out, without a
// report; the others are written.
TEST_F(cClientSimEditorTest, AnObjectGoneBeforeTheSaveIsLeftOut)
{
    LoadLevel();
    sOrderDestroy* pDestroy = NewOrderOf<sOrderDestroy>();
    pDestroy->m_uResidentID = m_uNear;
    m_pServer->SendOrder(pDestroy, 0);
    ASSERT_EQ(m_pLooper->GetWorldAccess()->GetResident(m_uNear), nullptr);
    Post(NewRequest(sRequestSaveChallenge("Saved.ini")));
    const std::string sSaved = ReadTestFile("Bin/Levels/Saved.ini");
    const size_t uFirst = sSaved.find("[Crate.ini]");
    ASSERT_NE(uFirst, std::string::npos) << sSaved;
    EXPECT_EQ(sSaved.find("[Crate.ini]", uFirst + 1), std::string::npos) << sSaved;

    Post(NewRequest(sRequestUnloadMap()));
    Post(NewRequest(sRequestCreateWorld(2)));
    Post(NewRequest(sRequestLevelObjectFile("Saved.ini")));
    const std::vector<P3d> aAfter = PrimitivePositions(m_pLooper->GetWorldAccess());
    ASSERT_EQ(aAfter.size(), 1u);
    ExpectPoint(aAfter[0], P3d(1.0f, 2.0f, 20.0f), "the far crate");
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

namespace
{
// Every resident of the world as its type and its place (to the millimetre), in order.
std::vector<std::pair<int32_t, std::string>> WorldContents(const cWorldAccess* pWorld)
{
    std::vector<std::pair<int32_t, std::string>> aContents;
    for (uint32_t uID = 1; uID < 4096; ++uID)
    {
        const cResident* p = pWorld->GetResident(uID);
        if (p != nullptr)
        {
            const P3d v = p->GetMatrix().GetPosition();
            char aPlace[96];
            std::snprintf(aPlace, sizeof(aPlace), "%.3f %.3f %.3f", v.x, v.y, v.z);
            aContents.emplace_back(static_cast<int32_t>(p->GetResidentType()), aPlace);
        }
    }
    std::sort(aContents.begin(), aContents.end());
    return aContents;
}
} // namespace

// The sample race level saved by the editor loads again with the same residents in the same
// places.
TEST_F(cClientSimEditorTest, TheSampleRaceLevelSavedLoadsTheSameWorld)
{
    CopySampleData();
    sRequestPlayerInfo sJoin;
    sJoin.m_iWorkstation = k_LOCAL;
    Post(NewRequest(sJoin));
    Post(NewRequest(sRequestGameStatus(k_LOCAL, 1)));
    Post(NewRequest(sRequestCreateWorld(2)));
    Post(NewRequest(sRequestLevelObjectFile("FrBistroDayRace.ini")));
    const auto aBefore = WorldContents(m_pLooper->GetWorldAccess());
    ASSERT_GT(aBefore.size(), 20u) << "the sample level's objects";
    Post(NewRequest(sRequestSaveChallenge("SavedSample.ini")));
    Post(NewRequest(sRequestUnloadMap()));
    ASSERT_TRUE(WorldContents(m_pLooper->GetWorldAccess()).empty());
    Post(NewRequest(sRequestCreateWorld(2)));
    Post(NewRequest(sRequestLevelObjectFile("SavedSample.ini")));
    EXPECT_EQ(WorldContents(m_pLooper->GetWorldAccess()), aBefore);
    Post(NewRequest(sRequestUnloadMap()));
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}
