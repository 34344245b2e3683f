/*
 * Runs D3DX meshes on a real device object and checks both the buffers they hand back and the
 * pixels they draw. Each test creates a mesh, fills its buffers between lock and unlock, draws
 * subset 0 and reads the target back as rows of 64 pixels. The first test follows a quad through
 * adjacency, attribute sorting and tangent generation, each step using the result of the one
 * before. The second rewrites buffers between draws to see that the drawing keeps up. Both unbind
 * the device's streams, indices and declaration before the final release.
 */
#include "d3d9testdevice.h"

#include <cstring>

namespace
{
// Must match k_aDecl byte for byte, because whole arrays are copied into the locked buffer: 14
// floats, 56 bytes.
struct sMeshVertex
{
    float x, y, z;
    float nx, ny, nz;
    float u, v;
    // Tangent and binormal start at zero, so nonzero values read back later come from
    // D3DXComputeTangent.
    float tx = 0, ty = 0, tz = 0;
    float bx = 0, by = 0, bz = 0;
};

// Offsets follow the struct: 12 bytes of position, 12 of normal, 8 of texture coordinates, then
// two vectors of 12 from 32 and 44.
const D3DVERTEXELEMENT9 k_aDecl[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 32, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    {0, 44, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BINORMAL, 0},
    D3DDECL_END()};
} // namespace

TEST(ID3DXMesh, AttributeSortAdjacencyTangentsAndSubsets)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    ID3DXMesh* pMesh = nullptr;
    ASSERT_EQ(D3DXCreateMesh(2, 4, D3DXMESH_MANAGED, k_aDecl, sDev.Get(), &pMesh), D3D_OK);
    EXPECT_EQ(pMesh->GetNumBytesPerVertex(), (DWORD)sizeof(sMeshVertex));
    // A screen-filling quad: u along +x, v downwards.
    sMeshVertex aVertices[4];
    // Each row is x, y, u, v.
    const float aCorners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}};
    for (int i = 0; i < 4; ++i)
    {
        aVertices[i].x = aCorners[i][0];
        aVertices[i].y = aCorners[i][1];
        aVertices[i].z = 0.5f;
        aVertices[i].nx = aVertices[i].ny = 0;
        aVertices[i].nz = 1;
        aVertices[i].u = aCorners[i][2];
        aVertices[i].v = aCorners[i][3];
    }
    // The two triangles share the edge between vertices 1 and 2.
    WORD aIndices[6] = {0, 1, 2, 2, 1, 3};
    // Reused for each lock; the address is good only until the matching unlock.
    void* p = nullptr;
    ASSERT_EQ(pMesh->LockVertexBuffer(0, &p), D3D_OK);
    std::memcpy(p, aVertices, sizeof(aVertices));
    pMesh->UnlockVertexBuffer();
    ASSERT_EQ(pMesh->LockIndexBuffer(0, &p), D3D_OK);
    std::memcpy(p, aIndices, sizeof(aIndices));
    pMesh->UnlockIndexBuffer();
    DWORD* pAttributes = nullptr;
    ASSERT_EQ(pMesh->LockAttributeBuffer(0, &pAttributes), D3D_OK);
    // Deliberately out of order, so that the attribute sort has to swap the two faces.
    pAttributes[0] = 1;
    pAttributes[1] = 0;
    pMesh->UnlockAttributeBuffer();

    DWORD aAdjacency[6], aSorted[6], aRemap[2];
    // With no point representatives given, each vertex stands for itself. The result has three
    // entries per face, one for each edge from a corner to the next. Face 0 (0,1,2) meets face 1
    // on its second edge, entry 1; face 1 (2,1,3) meets face 0 on its first, entry 3.
    ASSERT_EQ(pMesh->ConvertPointRepsToAdjacency(nullptr, aAdjacency), D3D_OK);
    const DWORD k_uNone = 0xFFFFFFFF;
    EXPECT_EQ(std::vector<DWORD>(aAdjacency, aAdjacency + 6),
              (std::vector<DWORD>{k_uNone, 1, k_uNone, 0, k_uNone, k_uNone}));
    ASSERT_EQ(pMesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE, aAdjacency,
                                     aSorted, aRemap, nullptr),
              D3D_OK);
    // The faces have changed places, and the sorted adjacency below shows the same shared edge
    // under the new numbers: first edge of new face 0, second edge of new face 1.
    EXPECT_EQ(aRemap[0], 1u);
    EXPECT_EQ(aRemap[1], 0u);
    EXPECT_EQ(std::vector<DWORD>(aSorted, aSorted + 6),
              (std::vector<DWORD>{1, k_uNone, k_uNone, k_uNone, 0, k_uNone}));
    ASSERT_EQ(pMesh->LockAttributeBuffer(0, &pAttributes), D3D_OK);
    EXPECT_EQ(pAttributes[0], 0u);
    EXPECT_EQ(pAttributes[1], 1u);
    pMesh->UnlockAttributeBuffer();

    // The tangent follows growing u, which is +x. The binormal follows growing v, which runs down
    // the screen, hence by = -1. All four corners get the same values, so the vertex order after
    // optimising does not matter.
    ASSERT_EQ(D3DXComputeTangent(pMesh, 0, 0, 0, FALSE, nullptr), D3D_OK);
    ASSERT_EQ(pMesh->LockVertexBuffer(D3DLOCK_READONLY, &p), D3D_OK);
    const sMeshVertex* pOut = static_cast<const sMeshVertex*>(p);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(pOut[i].tx, 1.0f, 1e-5f);
        EXPECT_NEAR(pOut[i].ty, 0.0f, 1e-5f);
        EXPECT_NEAR(pOut[i].by, -1.0f, 1e-5f);
    }
    pMesh->UnlockVertexBuffer();

    // Subset 0 is the lower right triangle only.
    sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // Without culling the winding of the triangles cannot affect the pixels.
    sDev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(pMesh->DrawSubset(0), D3D_OK);
    std::vector<uint32_t> a = sDev.Read();
    // Row 44, column 60 is inside the drawn triangle; row 4, column 4 is in the other one and
    // keeps the clear colour. The mask drops the top byte, alpha.
    EXPECT_EQ(a[44 * 64 + 60] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(a[4 * 64 + 4] & 0xFFFFFF, 0u);
    // DrawSubset leaves the mesh's buffers bound, so they are taken off the device before the mesh
    // goes. A count of 0 shows that nothing else still holds the mesh.
    sDev->SetStreamSource(0, nullptr, 0, 0);
    sDev->SetIndices(nullptr);
    sDev->SetVertexDeclaration(nullptr);
    EXPECT_EQ(pMesh->Release(), 0u);

    // Refused shapes: no faces, more vertices than 16-bit indices reach, no declaration.
    EXPECT_EQ(D3DXCreateMesh(0, 4, D3DXMESH_MANAGED, k_aDecl, sDev.Get(), &pMesh),
              D3DERR_INVALIDCALL);
    // The options do not ask for 32-bit indices, so 70000 vertices cannot be addressed.
    EXPECT_EQ(D3DXCreateMesh(1, 70000, D3DXMESH_MANAGED, k_aDecl, sDev.Get(), &pMesh),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateMesh(1, 3, D3DXMESH_MANAGED, nullptr, sDev.Get(), &pMesh),
              D3DERR_INVALIDCALL);
    // pMesh still held the released mesh before these calls, so null here means a refused creation
    // clears the output pointer.
    EXPECT_EQ(pMesh, nullptr);
}

// Corners that repeat byte for byte are drawn through indices of their first copy; the caller's
// buffers stay as written, and a later write to either buffer is what the next draw shows.
TEST(ID3DXMesh, RepeatedCornersDrawAsWrittenAndFollowLaterWrites)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    ID3DXMesh* pMesh = nullptr;
    // The attribute buffer is not written in this test. DrawSubset(0) still has to draw both
    // faces, so a new mesh must start with its faces in subset 0.
    ASSERT_EQ(D3DXCreateMesh(2, 6, D3DXMESH_MANAGED, k_aDecl, sDev.Get(), &pMesh), D3D_OK);
    // The screen-filling quad as two triangles of three corners each: 1 and 4, 2 and 3 repeat.
    const float aCorners[6][4] = {{-1, 1, 0, 0},  {1, 1, 1, 0}, {-1, -1, 0, 1},
                                  {-1, -1, 0, 1}, {1, 1, 1, 0}, {1, -1, 1, 1}};
    // Tangents and binormals keep their zero defaults, so the repeated corners are equal in every
    // byte.
    sMeshVertex aVertices[6];
    for (int i = 0; i < 6; ++i)
    {
        aVertices[i].x = aCorners[i][0];
        aVertices[i].y = aCorners[i][1];
        aVertices[i].z = 0.5f;
        aVertices[i].nx = aVertices[i].ny = 0;
        aVertices[i].nz = 1;
        aVertices[i].u = aCorners[i][2];
        aVertices[i].v = aCorners[i][3];
    }
    // Six separate indices: the caller shares no vertices between the triangles.
    const WORD aIndices[6] = {0, 1, 2, 3, 4, 5};
    void* p = nullptr;
    ASSERT_EQ(pMesh->LockVertexBuffer(0, &p), D3D_OK);
    std::memcpy(p, aVertices, sizeof(aVertices));
    pMesh->UnlockVertexBuffer();
    ASSERT_EQ(pMesh->LockIndexBuffer(0, &p), D3D_OK);
    std::memcpy(p, aIndices, sizeof(aIndices));
    pMesh->UnlockIndexBuffer();
    sDev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    // Each case: how far corner 3 (a copy of 2 until it moves) is moved right, then the pixels
    // drawn inside the upper left triangle and in the middle of the lower right one.
    struct sCase
    {
        float m_fMove;
        uint32_t m_uUpperLeft;
        uint32_t m_uLowerRight;
    };
    // A move of 1.9 puts corner 3 at x = 0.9 and shrinks the lower right triangle to a sliver at
    // the right edge, away from the tested pixel. If corner 3 were still drawn as a copy of corner
    // 2, that pixel would stay white. The last row moves it back, and the full quad must return.
    const sCase aCases[] = {
        {0.0f, 0xFFFFFFu, 0xFFFFFFu}, {1.9f, 0xFFFFFFu, 0u}, {0.0f, 0xFFFFFFu, 0xFFFFFFu}};
    for (const sCase& rCase : aCases)
    {
        ASSERT_EQ(pMesh->LockVertexBuffer(0, &p), D3D_OK);
        // Only this one float is written, so the lock must keep the rest of the buffer as it was.
        static_cast<sMeshVertex*>(p)[3].x = -1.0f + rCase.m_fMove;
        pMesh->UnlockVertexBuffer();
        // Cleared for each case, or pixels from the previous draw would hide a missing triangle.
        sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(pMesh->DrawSubset(0), D3D_OK);
        std::vector<uint32_t> a = sDev.Read();
        EXPECT_EQ(a[4 * 64 + 4] & 0xFFFFFF, rCase.m_uUpperLeft) << rCase.m_fMove;
        EXPECT_EQ(a[40 * 64 + 40] & 0xFFFFFF, rCase.m_uLowerRight) << rCase.m_fMove;
    }

    // Rewritten indices that draw the upper left triangle twice leave the lower right one empty.
    ASSERT_EQ(pMesh->LockIndexBuffer(0, &p), D3D_OK);
    // The last case put corner 3 back, so only the index change can empty the lower right half.
    const WORD aTwice[6] = {0, 1, 2, 0, 1, 2};
    std::memcpy(p, aTwice, sizeof(aTwice));
    pMesh->UnlockIndexBuffer();
    sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(pMesh->DrawSubset(0), D3D_OK);
    std::vector<uint32_t> a = sDev.Read();
    EXPECT_EQ(a[4 * 64 + 4] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(a[40 * 64 + 40] & 0xFFFFFF, 0u);

    // What the caller reads back is what it wrote, not the indices drawn.
    ASSERT_EQ(pMesh->LockIndexBuffer(D3DLOCK_READONLY, &p), D3D_OK);
    // Read as WORD because the mesh was created with 16-bit indices.
    EXPECT_EQ(std::vector<WORD>(static_cast<WORD*>(p), static_cast<WORD*>(p) + 6),
              std::vector<WORD>(aTwice, aTwice + 6));
    pMesh->UnlockIndexBuffer();
    sDev->SetStreamSource(0, nullptr, 0, 0);
    sDev->SetIndices(nullptr);
    sDev->SetVertexDeclaration(nullptr);
    EXPECT_EQ(pMesh->Release(), 0u);
}
