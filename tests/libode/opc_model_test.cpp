/*
 * Builds collision models from a mesh in the four tree forms, checks what each reports about
 * itself, and checks which requests are refused. The last test covers fetching triangles from a
 * mesh with double vertices.
 */
#include <gtest/gtest.h>

#include "coreservices.h"
#include "opc_aabboptimizedtree.h"
#include "opc_testmesh.h"

using namespace Opcode;
using opctest::sTestMesh;

TEST(Model, BuildsEachFormWithTheRightCode)
{
    cTestCoreServices services;
    sTestMesh m;
    opctest::MakeRandomSoup(m, 4, 40, 5.0f);
    for (const opctest::sForm& form : opctest::k_FORMS)
    {
        SCOPED_TRACE(form.m_pName);
        Model model;
        ModelCreate create = opctest::MakeCreate(m, form);
        ASSERT_TRUE(model.Build(create));
        EXPECT_EQ(model.HasLeafNodes(), !form.m_bNoLeaf);
        EXPECT_EQ(model.IsQuantized(), form.m_bQuantized);
        EXPECT_FALSE(model.HasSingleNode());
        ASSERT_NE(model.GetTree(), nullptr);
        // For 40 triangles that is 40 - 1 nodes without leaves and 2 * 40 - 1 with them.
        EXPECT_EQ(model.GetTree()->GetNbNodes(), form.m_bNoLeaf ? 39u : 79u);
        // The generic tree is dropped after the build unless mKeepOriginal asks for it.
        EXPECT_EQ(model.GetSourceTree(), nullptr);
        EXPECT_EQ(model.GetUsedBytes(), model.GetTree()->GetUsedBytes());
        // Only the float form without leaf nodes can be refitted; the other three must answer
        // false.
        EXPECT_EQ(model.Refit(), form.m_bNoLeaf && !form.m_bQuantized);

        create.mKeepOriginal = true;
        ASSERT_TRUE(model.Build(create)); // a rebuild releases the first trees
        EXPECT_NE(model.GetSourceTree(), nullptr);
    }
}

TEST(Model, RefusesBadRequestsAndKeepsOneTriangleWithoutATree)
{
    cTestCoreServices services;
    sTestMesh one;
    one.AddTriangle(Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0));
    one.Finish();
    Model model;
    ModelCreate create = opctest::MakeCreate(one, opctest::k_FORMS[1]);
    ASSERT_TRUE(model.Build(create));
    // One triangle can't be split, so the build succeeds with a model code of its own and no tree,
    // and users of the model must expect a null tree.
    EXPECT_EQ(model.GetModelCode(), udword(MODEL_SINGLE_NODE));
    EXPECT_EQ(model.GetTree(), nullptr);
    EXPECT_EQ(model.GetUsedBytes(), 0u);

    sTestMesh soup;
    opctest::MakeRandomSoup(soup, 8, 10, 4.0f);
    struct sCase
    {
        const char* m_pName;
        // Lambdas without captures convert to this plain function pointer, so each case carries
        // its own damage.
        void (*m_pSpoil)(ModelCreate&, sTestMesh&);
    };
    const sCase cases[] = {
        {"no mesh", [](ModelCreate& c, sTestMesh&) { c.mIMesh = nullptr; }},
        {"no triangles", [](ModelCreate&, sTestMesh& s) { s.mesh.SetNbTriangles(0); }},
        {"no vertices", [](ModelCreate&, sTestMesh& s) { s.mesh.SetPointers(s.mesh.mTris, nullptr); }},
        {"limit 2", [](ModelCreate& c, sTestMesh&) { c.mSettings.mLimit = 2; }},
        // Indices from a damaged file: one past the vertex array.
        {"vertex index out of range",
         [](ModelCreate&, sTestMesh& s) { s.aIndices[17] = uint32_t(s.aVerts.size() / 3); }},
        {"negative vertex index", [](ModelCreate&, sTestMesh& s) { s.aIndices[4] = uint32_t(-1); }},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        // The copied mesh interface has to be pointed at the arrays of the copy before they are
        // spoiled; Finish does that, and the shared soup stays intact for the next case.
        sTestMesh s = soup;
        s.Finish();
        ModelCreate bad = opctest::MakeCreate(s, opctest::k_FORMS[1]);
        c.m_pSpoil(bad, s);
        Model m2;
        EXPECT_FALSE(m2.Build(bad));
        // A refused build must leave neither a tree nor a mesh pointer behind.
        EXPECT_EQ(m2.GetTree(), nullptr);
        EXPECT_EQ(m2.GetMeshInterface(), nullptr);
    }
}

TEST(Model, DoubleVerticesShareOneConversionBuffer)
{
    const double verts[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5, 6, 5, 5, 5, 6, 5};
    const uint32_t tris[] = {0, 1, 2, 3, 4, 5};
    MeshInterface mesh;
    mesh.SetNbTriangles(2);
    mesh.SetNbVertices(6);
    mesh.SetPointers(reinterpret_cast<const IndexedTriangle*>(tris), verts);
    // A triangle is three 4-byte indices and a vertex three 8-byte doubles, hence 12 and 24.
    mesh.SetStrides(12, 24);
    mesh.mSingle = false;
    VertexPointers first, second;
    mesh.GetTriangle(first, 0);
    EXPECT_EQ(first.mVertex[1]->x, 1.0f);
    mesh.GetTriangle(second, 1);
    // Converted vertices live in one buffer that the next fetch overwrites, so a caller must
    // finish with a triangle or copy it before fetching another. Here the x of corner 1 changes
    // from 1 to 6.
    EXPECT_EQ(first.mVertex[1]->x, 6.0f); // the first fetch now shows the second triangle
    EXPECT_EQ(first.mVertex[0], second.mVertex[0]);
}
