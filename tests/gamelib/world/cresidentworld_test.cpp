/*
 * Checks the resident that stands for the world: the planes and boxes it builds from a universe
 * file, the preloads it holds, and what its destruction releases. The first two tests write small
 * ini files, call Init directly and look at the engines before and after the resident goes. The
 * sample test starts the engines and the looper by itself, loads the levels of the sample set, and
 * matches the creation orders seen by an observer with the residents that exist afterwards.
 */
#include "cresidentworld.h"

#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "catomicobject.h"
#include "cclientchallengeloader.h"
#include "cclientsim.h"
#include "cengineodecollision.h"
#include "cgamelib.h"
#include "clooper.h"
#include "databanktestfiles.h"
#include "lgresourcecache.h"
#include "lcstringfixed.h"
#include "screationorders.h"
#include "worldtestfixture.h"

using cResidentWorldTest = cWorldTest;

TEST_F(cResidentWorldTest, UniverseBoxPlanesAndCollisionBoxes)
{
    // Init reads these files, so they are written first. The universe gives two opposite corners
    // of the world and names the file with the boxes.
    WriteTestFile("Bin/Universes/FrBistrot.ini",
                  "[base]\nWorldUp=10,5,10\nWorldDown=0,0,0\nCollision=\"Boxes.ini\"\n");
    WriteTestFile("Bin/Levels/Boxes.ini", "[a]\nDownPoint=0,0,0\nUpPoint=2,4,6\n");
    cResidentWorld* pWorld = Create<cResidentWorld>(1, E_RESIDENT_WORLD);
    pWorld->Init(Controllers(), 0);
    // Two built-in atomics, no universe mesh, six planes, one box, the preloaded bonus meshes.
    ASSERT_GE(pWorld->GetAtomicCount(), 2u + 6u + 1u);
    const cEngineODECollision* pCollision = m_pEngines->GetCollision();
    // The first three planes face inwards from the low corner and the last three from the high
    // one.
    const struct
    {
        P3d m_vNormal;
        P3d m_vAnchor;
    } aPlanes[] = {{P3d(0, 1, 0), P3d(0, 0, 0)},    {P3d(1, 0, 0), P3d(0, 0, 0)},
                   {P3d(0, 0, 1), P3d(0, 0, 0)},    {P3d(0, -1, 0), P3d(10, 5, 10)},
                   {P3d(-1, 0, 0), P3d(10, 5, 10)}, {P3d(0, 0, -1), P3d(10, 5, 10)}};
    for (uint32_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        const uint32_t uPlane = pWorld->GetAtomic(2 + i)->GetObjectID();
        EXPECT_EQ(pCollision->GetObjectType(uPlane), E_PRIMITIVES::E_PRIMITIVE_PLANE);
        EXPECT_EQ(pCollision->GetCollisionObjectSettings(uPlane).m_uCategoryBits, 0x10000001u);
        lgMatrix m;
        pCollision->GetObjectMatrix(uPlane, m);
        EXPECT_EQ(m.GetRow(2), aPlanes[i].m_vNormal);
        // A plane keeps its normal and distance: its position is the point nearest the origin.
        const P3d& n = aPlanes[i].m_vNormal;
        const P3d& a = aPlanes[i].m_vAnchor;
        // For the plane facing down, n is (0, -1, 0) and the anchor (10, 5, 10): the product is
        // -5, so the position is (0, 5, 0).
        EXPECT_EQ(m.GetPosition(), n * (n.x * a.x + n.y * a.y + n.z * a.z));
    }
    // Atomics 0 and 1 are built in and 2 to 7 are the planes, so the box is at 8. Its centre lies
    // halfway between (0, 0, 0) and (2, 4, 6).
    const uint32_t uBox = pWorld->GetAtomic(8)->GetObjectID();
    EXPECT_EQ(pCollision->GetObjectType(uBox), E_PRIMITIVES::E_PRIMITIVE_BOX);
    lgMatrix mBox;
    pCollision->GetObjectMatrix(uBox, mBox);
    EXPECT_EQ(mBox.GetPosition(), P3d(1, 2, 3));
    EXPECT_TRUE(m_pEngines->GetDataBank()->m_bInitWorld);
    Table()->DestroyResident(1);
    EXPECT_FALSE(m_pEngines->GetDataBank()->m_bInitWorld) << "the next map loads its universe";
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

// The world box reaches the device with the skybox; preloaded pictures hold a reference on the
// cache until Close, which also frees the level's cached models and empties the table of the
// world's graph objects.
TEST_F(cResidentWorldTest, PreloadsLiveUntilCloseWhichEmptiesTheLevelsCaches)
{
    WriteTestFile("Bin/Universes/FrBistrot.ini",
                  "[base]\nWorldUp=10,5,10\nWorldDown=-1,-2,-3\nMesh=\"level/universe.ldo\"\n");
    m_tModels.GetTextureFolder().AssignText("Graph/Maps/high/");
    cResidentWorld* pWorld = Create<cResidentWorld>(1, E_RESIDENT_WORLD);
    pWorld->Init(Controllers(), 0);
    EXPECT_EQ(m_tModels.m_uSkyboxes, 1u);
    EXPECT_EQ(m_tModels.m_vWorldUp, P3d(10, 5, 10));
    EXPECT_EQ(m_tModels.m_vWorldDown, P3d(-1, -2, -3));

    const auto Preload = [&](const char* pFile, bool bTexture)
    {
        lcStringFixed<126> sFile;
        sFile.AssignText(pFile);
        sOrderPreload sOrder;
        sOrder.Init(1, sFile, bTexture);
        pWorld->ProcessOrder(&sOrder);
    };
    const uint32_t uAtomics = pWorld->GetAtomicCount();
    // The same picture is loaded twice because duplicates are not merged: three loads of two
    // pictures count as 3, and Close must give back each one.
    Preload("HUD/In/ImpactCross1.png", true);
    Preload("HUD/In/ImpactCross1.png", true);
    Preload("HUD/In/ImpactCross2.png", true);
    Preload("geometry/Launched.ldo", false);
    EXPECT_EQ(pWorld->GetAtomicCount(), uAtomics + 1) << "a mesh preload is one more atomic";
    EXPECT_EQ(pWorld->GetPreloadedTextureCount(), 3u);
    // The cache belongs to the graph, so the pointer can still be used after the world is
    // destroyed.
    lgResourceCache* pCache = m_pEngines->GetGraph()->GetResourceCache();
    const lcStringAlloc sCross1("HUD/In/ImpactCross1.png");
    EXPECT_EQ(pCache->GetTextureCount(sCross1), 2u) << "two preloads, two references";
    // Counts the filled lines first; without one, the check that all lines are empty after the
    // destruction would prove nothing.
    uint32_t uDefinitions = 0;
    for (uint32_t i = 0; i < pCache->GetLineCount(); ++i)
        uDefinitions += pCache->GetLineDefinition(i) != nullptr ? 1 : 0;
    EXPECT_GT(uDefinitions, 0u);
    EXPECT_GT(m_pEngines->GetGraph()->GetWorldObjectTableSize(), 0u);

    Table()->DestroyResident(1);
    EXPECT_EQ(pCache->GetTextureCount(sCross1), 0u) << "Close released both references";
    EXPECT_EQ(pCache->GetTextureCount(lcStringAlloc("HUD/In/ImpactCross2.png")), 0u);
    for (uint32_t i = 0; i < pCache->GetLineCount(); ++i)
        EXPECT_EQ(pCache->GetLineDefinition(i), nullptr) << "line " << i;
    EXPECT_EQ(m_pEngines->GetGraph()->GetWorldObjectTableSize(), 0u);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

namespace
{
struct sCreated
{
    uint32_t m_uOrder;
    uint32_t m_uID;
};

// Called with the vector given to SetOrderObserver as its context. It keeps orders addressed to
// resident 0, where a creation order carries the new ID in its payload, at byte 8. The size is
// checked before that read, which needs 12 bytes; type 120 is left out.
void RecordCreation(void* pContext, const sOrder& rOrder)
{
    if (rOrder.GetResidentID() == 0 && rOrder.GetSize() >= 12 && rOrder.GetType() != 120)
    {
        uint32_t uID = 0;
        std::memcpy(&uID, reinterpret_cast<const uint8_t*>(&rOrder) + 8, 4);
        static_cast<std::vector<sCreated>*>(pContext)->push_back({rOrder.GetType(), uID});
    }
}

// Each reading moves time on by 0.01 s, so the run does not depend on the real clock and code that
// waits for time to pass still gets on.
double StepClock(void* pContext)
{
    double& rNow = *static_cast<double*>(pContext);
    rNow += 0.01;
    return rNow;
}
} // namespace

// Every level of the sample set loads through the level loader into residents of the world,
// with nothing on the error channels; together they use every kind a level object makes.
TEST(cResidentWorldSample, EverySampleLevelLoadsAllItsResidents)
{
    cTestTempDir tDir;
    cTestCoreServices tCore;
    CopySampleData();
    double dNow = 0.0;
    cEngines* pEngines = LC_NEW(cEngines)();
    // The clock is set before the services start, and dNow outlives the engines that are given its
    // address.
    pEngines->SetClock(StepClock, &dNow);
    pEngines->StartServices();
    // Every model is a unit cube (no render device loads files here); the world resident's
    // part at a level start: the collision engine's main spaces.
    cTestModelDevice tModels;
    tModels.SetAnyFileModel({CubePart(0.5f)});
    tModels.AddNamedModels("geometry/Crate.ldo", {"Crate", "Crate1", "Crate2", "Crate3", "Crate4"},
                           {CubePart(0.5f)}); // the sample breakable and its pieces
    pEngines->GetGraph()->Init(pEngines, &tModels);
    sCollisionSpaceSettings sSpaces;
    sSpaces.m_bInternalCollide = true;
    pEngines->GetCollision()->SetMainSpaceSettings(sSpaces);
    pEngines->m_eLauncher = E_LAUNCHER_PC;
    pEngines->GetDataBank()->m_sOptions.m_bEnableBonus = true;
    cLooper* pLooper = LC_NEW(cLooper)();
    pLooper->Init(pEngines);
    cClientChallengeLoader* pLoader = pLooper->GetClientSim()->GetChallengeLoader();
    std::vector<sCreated> aCreated;
    pLoader->SetOrderObserver(RecordCreation, &aCreated);
    // Several orders can lead to one kind, such as 34 to 38, which all make a detect resident.
    // Orders that are not listed are passed over below.
    const std::map<uint32_t, uint32_t> aKindOfOrder = {
        {2, E_RESIDENT_CAMERA},        {4, E_RESIDENT_CAMERA},          {10, E_RESIDENT_LIGHT},
        {12, E_RESIDENT_FROMINI},      {18, E_RESIDENT_TRACKPART},      {21, E_RESIDENT_LOOPING},
        {22, E_RESIDENT_FORCEEMITTER}, {23, E_RESIDENT_PICKUPBONUS},    {32, E_RESIDENT_WATER},
        {34, E_RESIDENT_DETECT},       {35, E_RESIDENT_DETECT},         {36, E_RESIDENT_DETECT},
        {37, E_RESIDENT_DETECT},       {38, E_RESIDENT_DETECT},         {39, E_RESIDENT_PICKUP},
        {15, E_RESIDENT_PRIMITIVE},    {16, E_RESIDENT_JOINTPRIMITIVE}, {17, E_RESIDENT_BREAKABLE}};
    std::set<uint32_t> aKinds;
    uint32_t uLevels = 0;
    for (const auto& rEntry : std::filesystem::directory_iterator("Bin/Levels"))
    {
        const std::string sName = rEntry.path().filename().string();
        // Files that are not ini files and those with _col in their name are neither loaded nor
        // counted.
        if (rEntry.path().extension() != ".ini" || sName.find("_col") != std::string::npos)
            continue;
        SCOPED_TRACE(sName);
        // Reports and recorded orders are emptied, so each level is judged by its own load.
        tCore.ClearReports();
        aCreated.clear();
        lcStringAlloc sLevel;
        sLevel.AssignText(sName.c_str());
        pLoader->Load(sLevel);
        ++uLevels;
        // The lookup runs after the load has ended, so a resident must still be there and be of
        // the kind its order calls for.
        for (const sCreated& r : aCreated)
        {
            const auto it = aKindOfOrder.find(r.m_uOrder);
            if (it == aKindOfOrder.end())
                continue;
            const cResident* pResident = pLooper->GetWorldAccess()->GetResident(r.m_uID);
            ASSERT_NE(pResident, nullptr) << "order " << r.m_uOrder;
            EXPECT_EQ(pResident->GetResidentType(), it->second) << "order " << r.m_uOrder;
            aKinds.insert(it->second);
        }
        EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << tCore.DescribeReports();
        EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << tCore.DescribeReports();
    }
    // Guards against a pass with few or no levels found, when the loops above would check little
    // or nothing.
    EXPECT_GE(uLevels, 19u);
    for (uint32_t eKind :
         {E_RESIDENT_FROMINI, E_RESIDENT_CAMERA, E_RESIDENT_LIGHT, E_RESIDENT_FORCEEMITTER,
          E_RESIDENT_PICKUPBONUS, E_RESIDENT_DETECT, E_RESIDENT_WATER, E_RESIDENT_PICKUP,
          E_RESIDENT_TRACKPART, E_RESIDENT_LOOPING, E_RESIDENT_PRIMITIVE, E_RESIDENT_JOINTPRIMITIVE,
          E_RESIDENT_BREAKABLE})
    {
        EXPECT_TRUE(aKinds.count(eKind)) << "no sample level makes a resident of type " << eKind;
    }
    // The looper was given the engines, so it is closed and freed before they shut down.
    pLooper->Close();
    LC_DELETE(pLooper);
    pEngines->Shutdown();
    LC_DELETE(pEngines);
}
