/*
 * Checks the vertex layout and lightmap coordinates of a mesh batch on a started device.
 * CreateBatch turns an atomic's components into a vertex declaration and a mesh, with tangents and
 * binormals when its argument is true. The tests then lock the mesh and read values back at byte
 * offsets. Each test deletes its batch and atomic itself, before the fixture takes the device
 * down.
 */
#include "ldxbatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "coreservices.h"
#include "d3d9testing.h"
#include "d3dx9.h"
#include "ldxdevice.h"
#include "ldxobjectatomic.h"
#include "ldxobjectfiletestdata.h"
#include "ldxstarteddevice.h"

namespace
{
class ldxBatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping inside SetUp keeps the test body from running, so the bodies can use the device
        // without checking it.
        if (!m_sGraphics.Start(64, 48))
            GTEST_SKIP() << "no display (run under xvfb-run)";
    }
    // Reads one float at a byte offset inside a vertex, whatever element lies there. The mesh is
    // unlocked before returning, so that later calls can lock it again.
    float SecondUv(ldxBatch& rBatch, uint32_t uVertex, uint32_t uOffset)
    {
        void* p = nullptr;
        rBatch.GetMesh()->LockVertexBuffer(D3DLOCK_READONLY, &p);
        float f = 0;
        std::memcpy(&f, static_cast<uint8_t*>(p) + uVertex * rBatch.GetVertexSize() + uOffset, 4);
        rBatch.GetMesh()->UnlockVertexBuffer();
        return f;
    }

    // Declared before m_sGraphics, so the report collector exists before the device starts and is
    // destroyed after it.
    cTestCoreServices m_sCore;
    sStartedDevice m_sGraphics;
};
} // namespace

TEST_F(ldxBatchTest, VertexElementsFollowTheComponents)
{
    ldxObjectAtomic* pAtomic = static_cast<ldxObjectAtomic*>(TestQuad(1.0f, 0, 0));
    ldxBatch* pBatch = pAtomic->CreateBatch(false);
    ASSERT_NE(pBatch, nullptr);
    // Two FLOAT3 and two FLOAT2 elements: 12 + 12 + 8 + 8 = 40, which also gives the offsets 0,
    // 12, 24 and 32 below.
    EXPECT_EQ(pBatch->GetVertexSize(), 40u);
    const D3DVERTEXELEMENT9* p = pBatch->GetDeclaration();
    const struct
    {
        WORD m_uOffset;
        BYTE m_uType, m_uUsage, m_uIndex;
    } aExpected[] = {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},
                     {12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0},
                     {24, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0},
                     {32, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1}};
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(p[i].Stream, 0);
        EXPECT_EQ(p[i].Offset, aExpected[i].m_uOffset);
        EXPECT_EQ(p[i].Type, aExpected[i].m_uType);
        EXPECT_EQ(p[i].Usage, aExpected[i].m_uUsage);
        EXPECT_EQ(p[i].UsageIndex, aExpected[i].m_uIndex);
    }
    // Stream 0xFF is the Direct3D end marker, so the declaration has exactly four elements.
    EXPECT_EQ(p[4].Stream, 0xFF);
    EXPECT_EQ(pBatch->GetMesh()->GetNumFaces(), 2u);
    DWORD* pAttributes = nullptr;
    pBatch->GetMesh()->LockAttributeBuffer(0, &pAttributes);
    EXPECT_EQ(pAttributes[1], 0u);
    pBatch->GetMesh()->UnlockAttributeBuffer();
    LC_DELETE(pBatch);
    LC_DELETE(pAtomic);
}

TEST_F(ldxBatchTest, TangentsFollowTheAtomicsComponents)
{
    // Position, normal and one texture coordinate set: 32 bytes, then tangent and binormal.
    lgObjectAtomic* pAtomic = g_pDevice->CreateAtomic();
    lgVerticeComponents sComponents;
    for (uint8_t u : {E_VERTEX, E_NORMAL, E_TEXTCOORD0uv})
        sComponents.m_Formats.Add(u);
    pAtomic->SetComponents(sComponents);
    pAtomic->AllocateVertices(3);
    const P3d vUp(0, 1, 0);
    const float aUv[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    pAtomic->AddVertex(P3d(0, 0, 0), &vUp, aUv[0]);
    pAtomic->AddVertex(P3d(1, 0, 0), &vUp, aUv[1]);
    pAtomic->AddVertex(P3d(0, 0, 1), &vUp, aUv[2]);
    lgMaterialSubset* pSubset = g_pDevice->CreateMaterialSubset();
    // In the order 0, 2, 1 the edges (0, 0, 1) and (1, 0, 0) have the cross product (0, 1, 0),
    // which agrees with the vertex normals.
    pSubset->m_aTriangles.Add({{0, 2, 1}});
    pAtomic->AddSubset(pSubset);
    ldxBatch* pBatch = static_cast<ldxObjectAtomic*>(pAtomic)->CreateBatch(true);
    ASSERT_NE(pBatch, nullptr);
    EXPECT_EQ(pBatch->GetVertexSize(), 56u);
    EXPECT_EQ(pBatch->GetDeclaration()[3].Offset, 32);
    EXPECT_EQ(pBatch->GetDeclaration()[3].Usage, D3DDECLUSAGE_TANGENT);
    EXPECT_EQ(pBatch->GetDeclaration()[4].Offset, 44);
    EXPECT_EQ(pBatch->GetDeclaration()[4].Usage, D3DDECLUSAGE_BINORMAL);
    // u grows along x: the tangent is (1, 0, 0); the uv survived the copy.
    EXPECT_FLOAT_EQ(SecondUv(*pBatch, 1, 24), 1.0f);
    EXPECT_NEAR(SecondUv(*pBatch, 1, 32), 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(SecondUv(*pBatch, 1, 52)), 1.0f, 1e-5f); // binormal along z
    LC_DELETE(pBatch);
    LC_DELETE(pAtomic);
}

TEST_F(ldxBatchTest, LightmapCoordinatesNeedOnePairPerVertex)
{
    ldxObjectAtomic* pAtomic = static_cast<ldxObjectAtomic*>(TestQuad(1.0f, 0, 0));
    ldxBatch* pBatch = pAtomic->CreateBatch(false);
    ASSERT_NE(pBatch, nullptr);
    lcArray<sLightmapUV> aUVs;
    for (float f : {0.1f, 0.2f, 0.3f})
        aUVs.Add({f, -f});
    // Three pairs for four vertices are refused before vertex 2 is touched, so its coordinate read
    // back below is still 0.
    EXPECT_FALSE(pBatch->SetLightmapUV(aUVs));
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ASSERT, "UV is 3 wide, having 4 vertices"));
    EXPECT_EQ(m_sCore.GetReports().back().m_sExpression, "_rUVArray.size() == m_NbVertices");
    EXPECT_EQ(SecondUv(*pBatch, 2, 32), 0.0f);

    aUVs.Add({0.4f, -0.4f});
    EXPECT_TRUE(pBatch->SetLightmapUV(aUVs));
    // The pairs are stored unchanged, hence the exact comparison: u lies at offset 32 and v at 36.
    EXPECT_EQ(SecondUv(*pBatch, 2, 32), 0.3f);
    EXPECT_EQ(SecondUv(*pBatch, 3, 36), -0.4f);

    // After optimising: reported, still written.
    ASSERT_TRUE(pBatch->Optimize());
    aUVs[0] = {0.9f, 0.9f};
    EXPECT_TRUE(pBatch->SetLightmapUV(aUVs));
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ASSERT, "mesh was already optimized"));
    EXPECT_EQ(m_sCore.GetReports().back().m_sExpression, "m_bOptimized == false");
    EXPECT_EQ(SecondUv(*pBatch, 0, 32), 0.9f);
    LC_DELETE(pBatch);
    LC_DELETE(pAtomic);
}
