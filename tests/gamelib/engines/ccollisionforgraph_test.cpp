// The collision services of the graphics side over the facade's started engines: box
// colliders placed along a direction, the triangles they touch, the caster left out.
#include "ccollisionforgraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cengineodecollision.h"
#include "cengines.h"
#include "cenginegraph.h"
#include "coreservices.h"
#include "lcmemorymanager.h"
#include "testmodeldevice.h"
#include "testtempdir.h"

namespace
{
class cTestReceiver : public lgShadowReceiver
{
public:
    explicit cTestReceiver(uint32_t uCaster, uint32_t uRoom) : m_uCaster(uCaster), m_uRoom(uRoom) {}
    uint32_t GetCasterID() const override { return m_uCaster; }
    bool ReserveVertices(uint32_t uCount) override
    {
        m_uReserved += uCount;
        return m_uReserved <= m_uRoom;
    }
    void AddReceiverTriangle(const P3d* pVertices, const P3d& rNormal) override
    {
        m_afVertices.insert(m_afVertices.end(), pVertices, pVertices + 3);
        m_afNormals.push_back(rNormal);
    }

    uint32_t m_uCaster;
    uint32_t m_uRoom;
    uint32_t m_uReserved = 0;
    std::vector<P3d> m_afVertices;
    std::vector<P3d> m_afNormals;
};

class cCollisionForGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pEngines = LC_NEW(cEngines)();
        m_pEngines->StartServices();
        m_tModels.AddModel("floor.ldo",
                           {{{P3d(-10, 0, -10), P3d(-10, 0, 10), P3d(10, 0, 10), P3d(10, 0, -10)},
                             {0, 1, 3, 1, 2, 3}}});
        m_pEngines->GetGraph()->Init(m_pEngines, &m_tModels);
        sCollisionSpaceSettings sSpaces;
        sSpaces.m_bInternalCollide = true;
        Collision()->SetMainSpaceSettings(sSpaces);
        m_tServices.Init(m_pEngines, m_pEngines->GetGraph());
    }
    void TearDown() override
    {
        m_tServices.Close();
        m_pEngines->Shutdown();
        LC_DELETE(m_pEngines);
    }
    cEngineODECollision* Collision() const { return m_pEngines->GetCollision(); }
    uint32_t Floor()
    {
        const uint32_t uID = m_pEngines->GetObjectIDs().GetID();
        sCollisionObjectSettings s;
        s.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID;
        s.m_uCategoryBits = 1u | cCollisionForGraph::k_RECEIVER_CATEGORY;
        s.m_bStatic = true;
        Collision()->CreateMesh(uID, s, "floor.ldo", "", true);
        m_pEngines->RegisterObject(uID, 0);
        return uID;
    }

    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
    cTestModelDevice m_tModels;
    cEngines* m_pEngines = nullptr;
    cCollisionForGraph m_tServices;
};
} // namespace

// The box starts at the position and runs along the direction; its sphere follows its size.
TEST_F(cCollisionForGraphTest, BoxColliderExtendsAlongItsDirection)
{
    uint32_t uBox = 0;
    m_tServices.CreateBoxCollider(uBox, false);
    ASSERT_NE(uBox, 0u);
    m_tServices.UpdateBoxCollider(P3d(0, 0, 0), P3d(0, -1, 0), P3d(2, 2, 10), uBox, false);
    lgMatrix m;
    Collision()->GetObjectMatrix(uBox, m);
    EXPECT_EQ(m.GetPosition(), P3d(0, -5, 0));
    EXPECT_EQ(m.GetRow(2), P3d(0, -1, 0));
    P3d fCenter;
    float fRadius = 0.0f;
    m_tServices.GetBoundingSphere(uBox, fCenter, fRadius);
    EXPECT_FLOAT_EQ(fRadius, 0.5f * std::sqrt(108.0f));
    m_tServices.UpdateBoxCollider(P3d(0, 0, 0), P3d(0, -1, 0), P3d(-1, 2, 10), uBox, false);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, ""));
    m_tServices.DestroyCollider(uBox, false);
    EXPECT_EQ(uBox, 0u);
}

// A box reaching down into the floor collects the floor triangles it touched, in world
// coordinates; a shadow whose caster is the floor gets none, nor one without room.
TEST_F(cCollisionForGraphTest, CollectsTheTouchedTrianglesExceptTheCasters)
{
    const uint32_t uFloor = Floor();
    uint32_t uBox = 0;
    m_tServices.CreateBoxCollider(uBox, false);
    m_tServices.UpdateBoxCollider(P3d(2, 3, 2), P3d(0, -1, 0), P3d(1, 1, 5), uBox, false);
    Collision()->ComputeCollisions();

    cTestReceiver tShadow(9999, 1000);
    m_tServices.CollectReceiverTriangles(uBox, tShadow);
    ASSERT_FALSE(tShadow.m_afNormals.empty());
    EXPECT_EQ(tShadow.m_uReserved, 6u) << "room for every triangle of the mesh";
    for (const P3d& v : tShadow.m_afVertices)
    {
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_LE(std::fabs(v.x), 10.0f);
    }
    for (const P3d& n : tShadow.m_afNormals)
    {
        EXPECT_NEAR(n.y, 1.0f, 1e-5f);
    }
    cTestReceiver tCaster(uFloor, 1000);
    m_tServices.CollectReceiverTriangles(uBox, tCaster);
    EXPECT_TRUE(tCaster.m_afVertices.empty()) << "a shadow never falls on its own caster";
    cTestReceiver tFull(9999, 3);
    m_tServices.CollectReceiverTriangles(uBox, tFull);
    EXPECT_TRUE(tFull.m_afVertices.empty()) << "no room, no triangles";

    const uint32_t uKept = uBox;
    m_tServices.DestroyCollider(uBox, false);
    EXPECT_EQ(uBox, 0u);
    EXPECT_FALSE(Collision()->HasObject(uKept)) << "the collision object goes with the id";
    m_pEngines->DestroyObject(uFloor);
}

// A track part's drawn mesh casts, and its collision mesh (another object of the same resident)
// would receive: that is the caster too. Another resident's caster still falls on it.
TEST_F(cCollisionForGraphTest, TheCastersResidentNeverReceivesItsShadow)
{
    constexpr uint32_t k_PART = 7, k_OTHER = 8;
    const uint32_t uFloor = Floor();
    m_pEngines->RegisterObject(uFloor, k_PART);
    const uint32_t uDrawn = m_pEngines->GetObjectIDs().GetID();
    m_pEngines->RegisterObject(uDrawn, k_PART);
    const uint32_t uNeighbour = m_pEngines->GetObjectIDs().GetID();
    m_pEngines->RegisterObject(uNeighbour, k_OTHER);
    uint32_t uBox = 0;
    m_tServices.CreateBoxCollider(uBox, false);
    m_tServices.UpdateBoxCollider(P3d(2, 3, 2), P3d(0, -1, 0), P3d(1, 1, 5), uBox, false);
    Collision()->ComputeCollisions();

    cTestReceiver tOwn(uDrawn, 1000);
    m_tServices.CollectReceiverTriangles(uBox, tOwn);
    EXPECT_TRUE(tOwn.m_afVertices.empty());
    cTestReceiver tNeighbour(uNeighbour, 1000);
    m_tServices.CollectReceiverTriangles(uBox, tNeighbour);
    EXPECT_FALSE(tNeighbour.m_afVertices.empty());

    m_tServices.DestroyCollider(uBox, false);
    m_pEngines->DestroyObject(uFloor);
    m_pEngines->DestroyObject(uDrawn);
    m_pEngines->DestroyObject(uNeighbour);
}

// A universe's floor receives through its mesh, which the world makes immaterial and static
// with only the receiving category (its collision boxes below are for the bodies): the shadow's
// immaterial box still collects its triangles.
TEST_F(cCollisionForGraphTest, TheImmaterialMeshOfAUniverseReceivesLikeASolidOne)
{
    const uint32_t uUniverse = m_pEngines->GetObjectIDs().GetID();
    sCollisionObjectSettings s;
    s.m_bStatic = true;
    s.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    s.m_uCategoryBits = cCollisionForGraph::k_RECEIVER_CATEGORY;
    Collision()->CreateMesh(uUniverse, s, "floor.ldo", "", true);
    m_pEngines->RegisterObject(uUniverse, 0);
    uint32_t uBox = 0;
    m_tServices.CreateBoxCollider(uBox, false);
    m_tServices.UpdateBoxCollider(P3d(-4, 2, 3), P3d(0.3f, -1, 0), P3d(2, 2, 6), uBox, false);
    Collision()->ComputeCollisions();
    cTestReceiver tShadow(9999, 1000);
    m_tServices.CollectReceiverTriangles(uBox, tShadow);
    ASSERT_FALSE(tShadow.m_afNormals.empty());
    for (const P3d& v : tShadow.m_afVertices)
        EXPECT_EQ(v.y, 0.0f);
    m_tServices.DestroyCollider(uBox, false);
    m_pEngines->DestroyObject(uUniverse);
}
