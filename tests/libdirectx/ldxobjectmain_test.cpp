/*
 * Builds object files in memory, reads them back through a device that was never started, and
 * checks the resulting definitions or the reports left in the test core. SampleFile supplies good
 * bytes, which the tests compare, cut short or overwrite at computed offsets before ReadObjectFile
 * parses them. Reports accumulate in the shared test core, so loops clear them before each case
 * and then count that case alone. Definitions that do load belong to the test, which frees them
 * with DeleteDefinitions while the device still exists.
 */
#include "ldxobjectmain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "coreservices.h"
#include "ldxdevice.h"
#include "ldxobjectfiletestdata.h"
#include "lghierarchy.h"
#include "lgmaterial.h"
#include "lgobjectatomic.h"
#include "lgparticleatomic.h"
#include "lgresourcecache.h"
#include "particlefixtures.h"
#include "testtempdir.h"

namespace
{
// Object files read and written without Direct3D: a device that was never started makes the
// definitions, and a cache answers the material textures (none are found).
class ldxObjectMainTest : public ::testing::Test
{
protected:
    // Two objects under one file name let a test tell damage in the first object, which leaves
    // nothing loaded, from damage in the second, which can leave the first one in the list.
    std::vector<uint8_t> SampleFile()
    {
        lgObjectMain* a = TestDefinition("test.ldo");
        lgObjectMain* b = TestDefinition("test.ldo");
        std::vector<uint8_t> aBytes = WriteObjectFile({a, b});
        // The bytes are already copied into the vector, so the definitions can go before the
        // result is used.
        LC_DELETE(a);
        LC_DELETE(b);
        return aBytes;
    }

    // Members are built in this order and destroyed in reverse: the core must outlive the device,
    // and m_pDevice copies a pointer out of m_sDevice, so it has to follow it.
    cTestCoreServices m_sCore;
    sUnstartedDevice m_sDevice;
    ldxDevice* m_pDevice = m_sDevice.m_pDevice;
};

// Refusal reports (the material textures of the fixture are never found, which reports too).
size_t CountRefusals(const cTestCoreServices& rCore)
{
    // Each message counts once however often it holds the text. A particle refusal reads "Object
    // file ... refused: particle file ... refused: ...", and that is still one refusal.
    size_t uCount = 0;
    for (const sTestReport& r : rCore.GetReports())
        uCount += r.m_sMessage.find(" refused: ") != std::string::npos;
    return uCount;
}

uint32_t ReadU32(const std::vector<uint8_t>& a, size_t uAt)
{
    // The offsets in a file are not aligned to 4 bytes, hence the copy instead of a cast. The
    // caller must leave at least 4 bytes after uAt.
    uint32_t u;
    std::memcpy(&u, &a[uAt], 4);
    return u;
}
} // namespace

TEST_F(ldxObjectMainTest, WriteReadWriteGivesTheSameBytesAndTheSameModel)
{
    const std::vector<uint8_t> aFirst = SampleFile();
    // WriteObjectFile returns an empty vector when writing fails, so this stops the test before
    // the bytes are indexed.
    ASSERT_FALSE(aFirst.empty());
    // The first four bytes are version numbers and the next two hold the object count, low byte
    // first.
    EXPECT_EQ(aFirst[0], 1);
    EXPECT_EQ(aFirst[1], 3);
    EXPECT_EQ(aFirst[2], 2);
    EXPECT_EQ(aFirst[3], 3);
    EXPECT_EQ(aFirst[4] | aFirst[5] << 8, 2);

    lcArray<lgObjectMain*> aRead;
    ASSERT_TRUE(ReadObjectFile(*m_pDevice, aFirst, aRead)) << m_sCore.DescribeReports();
    ASSERT_EQ(aRead.GetSize(), 2u);
    const lgObjectMain* p = aRead[0];
    EXPECT_STREQ(p->GetFileName().GetText(), "test.ldo");
    // The expected name is that of node 1, the first node added under the root.
    EXPECT_STREQ(p->GetObjectName().GetText(), "Body");
    ASSERT_EQ(p->GetAtomicList().GetSize(), 3u);
    // The middle atomic has no vertices, yet it must keep its place in the list, because atomics
    // are found by index.
    EXPECT_EQ(p->GetAtomicList()[1]->GetHeader().m_NbVertices, 0u);
    const lgObjectAtomic* pQuad = p->GetAtomicList()[0];
    EXPECT_EQ(pQuad->GetHeader().m_VerticeSize, 40u);
    EXPECT_EQ(pQuad->GetHeader().m_NbTriangles, 2u);
    EXPECT_EQ(pQuad->GetHeader().m_uFlags & 0xFF, 4u);
    float aVertex[10];
    // Vertex 2 starts at byte 80. Its ten floats are the position (0 to 2), the normal (3 to 5),
    // uv (6 and 7) and the second uv set (8 and 9). The quad has size 2, so corner (1, 1) gives x
    // = 1 * 2 = 2 and u = (1 + 1) / 2 = 1.
    std::memcpy(aVertex, pQuad->GetVertices() + 2 * 40, sizeof(aVertex));
    EXPECT_EQ(aVertex[0], 2.0f);  // x of corner (1, 1)
    EXPECT_EQ(aVertex[4], 1.0f);  // normal y
    EXPECT_EQ(aVertex[6], 1.0f);  // u
    ASSERT_EQ(p->GetMaterialList().GetSize(), 2u);
    // The texture itself is never found, but its name has to survive, or writing the definition
    // again would give other bytes.
    EXPECT_STREQ(p->GetMaterialList()[0]->GetTextureName().GetText(), "road.png");
    EXPECT_EQ(p->GetMaterialList()[1]->GetAmbientColor(), 0x80102030u);
    EXPECT_EQ(p->GetMaterialList()[1]->m_ID, 1u);

    // Nodes: "Wheel" (translation) under "Body"; "Arm" (rotation) under the root.
    ASSERT_EQ(p->GetNodeCount(), 4u);
    // The low bits of a node's header hold the length of its name and the high bits the kind of
    // transform: 0x40 for a translation alone, 0x80 for one with a rotation.
    EXPECT_EQ(p->GetNode(0)->GetHeader(), 6); // "NoName", no transform
    EXPECT_EQ(p->GetNode(2)->GetHeader(), 0x40 | 5);
    EXPECT_EQ(p->GetNode(3)->GetHeader(), 0x80 | 3);
    lgMatrix m;
    p->GetNodeMatrix(m, 3);
    // Element (0, 1) comes from the rotation of "Arm" and (3, 2) is the z of its translation (4,
    // 5, 6), which lies in the last row.
    EXPECT_EQ(m(0, 1), 1.0f);
    EXPECT_EQ(m(3, 2), 6.0f);
    // The lookup ignores case: "wheel" finds "Wheel" at index 2. A name that is not there gives -1
    // and a report.
    EXPECT_EQ(p->FindNode(lcStringAlloc("wheel")), 2);
    EXPECT_EQ(p->FindNode(lcStringAlloc("nothing")), -1);
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ERROR, "nothing dummy not found"));

    std::vector<lgObjectMain*> aBack = {aRead[0], aRead[1]};
    // Comparing whole files also covers the fields that are not checked one by one above.
    EXPECT_EQ(WriteObjectFile(aBack), aFirst);
    DeleteDefinitions(aRead);
}

TEST_F(ldxObjectMainTest, NodeMatrixChainsUpToButNotIncludingTheRoot)
{
    ldxObjectMain* p = LC_NEW(ldxObjectMain)();
    lgMatrix mRoot, mA, mB;
    mA.SetPosition(P3d(10, 0, 0));
    mB.SetPosition(P3d(0, 1, 0));
    p->AddNode(0, mA, lcStringAlloc("A"));
    p->AddNode(1, mB, lcStringAlloc("B"));
    lgMatrix m;
    // B lies under A, so the offsets (0, 1, 0) and (10, 0, 0) add up to (10, 1, 0).
    p->GetNodeMatrix(m, 2);
    EXPECT_EQ(m.GetPosition(), P3d(10, 1, 0));
    // m still holds the previous result here, so a zero position shows that the call overwrites
    // its output even for the root, where there is nothing to chain.
    p->GetNodeMatrix(m, 0);
    EXPECT_EQ(m.GetPosition(), P3d(0, 0, 0));
    LC_DELETE(p);
}

TEST_F(ldxObjectMainTest, EveryTruncationIsRefusedWithOneReportNamingTheFile)
{
    const std::vector<uint8_t> aFull = SampleFile();
    // The full length is left out because that file is valid; length 0 is included, so even a
    // missing header has to be refused.
    for (size_t uLength = 0; uLength < aFull.size(); ++uLength)
    {
        SCOPED_TRACE(uLength);
        std::vector<uint8_t> aCut(aFull.begin(), aFull.begin() + uLength);
        lcArray<lgObjectMain*> aRead;
        m_sCore.ClearReports();
        EXPECT_FALSE(ReadObjectFile(*m_pDevice, aCut, aRead));
        EXPECT_EQ(CountRefusals(m_sCore), 1u) << m_sCore.DescribeReports();
        EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ERROR, "Object file test.ldo refused: "))
            << m_sCore.DescribeReports();
        // A cut inside the second object may leave the first one, already complete, in the list.
        // The call still returns false and the caller must free what it got.
        EXPECT_LE(aRead.GetSize(), 1u);
        DeleteDefinitions(aRead);
    }
}

TEST_F(ldxObjectMainTest, DamagedRecordsAreRefusedWithAReport)
{
    const std::vector<uint8_t> aGood = SampleFile();
    // Offsets in the first object: header 6, counts 5, animation 1, sphere 16 -> materials at 28.
    // Material "Road": 1+4+1, style 4, ambient 4, texture 1+8+1 = 24 bytes; "Paint": 1+5+1+4+4.
    const size_t uAtomic = 28 + 24 + 15;
    const size_t uCodes = uAtomic + 37;            // after the component count
    const size_t uVertices = uCodes + 4;
    const size_t uSubsets = uVertices + 4 * 40;    // subset count
    // With the sizes above, the codes start at 104, the vertices at 108, the subset count at 268
    // and the first subset at 272. That subset takes 4 + 4 + 2 * 6 = 20 bytes, so the atomic
    // without vertices starts at uSubset + 20.
    const size_t uSubset = uSubsets + 4;           // material id, triangle count, triangles
    // The bytes replace those at m_uAt without changing the file's length, and m_pReport is a part
    // of the message that must appear.
    struct sCase
    {
        const char* m_pName;
        size_t m_uAt;
        std::vector<uint8_t> m_aBytes;
        const char* m_pReport;
    };
    // Values are stored low byte first, so 0x50, 0xC3 is 50000, the first count refused by the
    // array bound. 0xC000 is 49152, which passes that bound and fails only because 49152 * 40
    // bytes are not in the file. Indices are tried at the first invalid value: material 2 of two
    // materials, vertex 4 of four vertices. A one-byte case changes only the low byte, as in the
    // subset's triangle count, which goes from 2 to 1 while the atomic still says 2.
    const std::vector<sCase> aCases = {
        {"object count beyond the file", 4, {0xFF, 0x7F}, "object count beyond the file"},
        {"atomic count at the array bound", 6, {0x50, 0xC3}, "atomic or material count (50000)"},
        {"material count at the array bound", 8, {0x50, 0xC3}, "atomic or material count (50000)"},
        {"vertex count at the array bound", uAtomic, {0x50, 0xC3, 0, 0}, "vertex count (50000)"},
        {"triangle count at the array bound", uAtomic + 4, {0x50, 0xC3, 0, 0}, "triangle count (50000)"},
        {"vertex count beyond the file", uAtomic, {0x00, 0xC0, 0x00, 0x00}, "vertex block beyond the file"},
        {"triangle count 0", uAtomic + 4, {0, 0, 0, 0}, "m_Header.m_NbTriangles != 0"},
        {"particle bit in a stored atomic", uAtomic + 13, {0x08}, "!m_Header.m_bAnimateParticles"},
        {"particle bit in a stored atomic without vertices", uSubset + 20 + 13, {0x08},
         "!m_Header.m_bAnimateParticles"},
        {"component code 17", uCodes, {17}, "component code (17)"},
        {"vertices that do not start with a position", uCodes, {E_NORMAL},
         "first component is not E_VERTEX (1)"},
        {"vertex size differs from the components", uAtomic + 8, {44}, "VerticeSize == m_Header.m_VerticeSize"},
        {"subset count beyond the file", uSubsets, {0xFF, 0xFF, 0xFF, 0x0F}, "subset count"},
        {"material id beyond the list", uSubset, {2}, "material id (2)"},
        {"subset triangles differ from the atomic", uSubset + 4, {1}, "subset triangles differ"},
        {"vertex index beyond the atomic", uSubset + 8, {4}, "vertex index (4)"},
        {"atomic node beyond the hierarchy", uAtomic + 32, {9}, "atomic node index (9)"},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        std::vector<uint8_t> aBad = aGood;
        std::copy(r.m_aBytes.begin(), r.m_aBytes.end(), aBad.begin() + r.m_uAt);
        m_sCore.ClearReports();
        lcArray<lgObjectMain*> aRead;
        EXPECT_FALSE(ReadObjectFile(*m_pDevice, aBad, aRead));
        // Every case damages the file header or the first object, so nothing may reach the list,
        // unlike with a truncation in the second object.
        EXPECT_EQ(aRead.GetSize(), 0u);
        EXPECT_EQ(CountRefusals(m_sCore), 1u) << m_sCore.DescribeReports();
        EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ERROR, r.m_pReport)) << m_sCore.DescribeReports();
        DeleteDefinitions(aRead);
    }
    EXPECT_EQ(ReadU32(aGood, uSubset), 0u); // the offsets above point where they should
    EXPECT_EQ(ReadU32(aGood, uSubset + 4), 2u);
    EXPECT_EQ(ReadU32(aGood, uSubset + 20), 0u); // the atomic without vertices, on node 3
    EXPECT_EQ(ReadU32(aGood, uSubset + 20 + 32), 3u);
}

TEST_F(ldxObjectMainTest, HierarchyThatIsNotInPreOrderOrTooDeepIsRefused)
{
    // An object with no atomics or materials whose hierarchy is built by hand.
    auto File = [](const std::vector<std::vector<uint8_t>>& aNodes)
    {
        // Four version bytes, an object count of 1, no atomics, no materials and no particle flag;
        // the nodes follow straight after the 17 zero bytes.
        std::vector<uint8_t> a = {1, 3, 2, 3, 1, 0, 0, 0, 0, 0, 0};
        a.resize(a.size() + 17, 0); // animation flag and sphere
        for (const auto& rNode : aNodes)
            a.insert(a.end(), rNode.begin(), rNode.end());
        return a;
    };
    auto Node = [](uint8_t uChildren, uint32_t uId, uint32_t uParent)
    {
        // A node record without name or transform is 10 bytes: a header of 0, the child count,
        // then ID and parent as 32-bit values, low byte first.
        std::vector<uint8_t> a = {0, uChildren};
        for (uint32_t u : {uId, uParent})
            for (int i = 0; i < 4; ++i)
                a.push_back(static_cast<uint8_t>(u >> (8 * i)));
        return a;
    };
    struct sCase
    {
        const char* m_pName;
        std::vector<uint8_t> m_aFile;
        const char* m_pReport; // null when the file loads
    };
    // A chain in which each node has one child: node i sits at depth i, and node 300 is the leaf.
    // Reading stops at node 256, whose single child would go one level too deep, so the leaf is
    // never reached.
    std::vector<std::vector<uint8_t>> aDeep;
    for (uint32_t i = 0; i < 300; ++i)
        aDeep.push_back(Node(1, i, i == 0 ? 0 : i - 1));
    aDeep.push_back(Node(0, 300, 299));
    // Nodes are stored in pre-order, so a node's ID must equal its position and its parent must
    // come earlier. The root is the exception and names itself, 0, as its parent. In the child
    // count case, 200 children would need at least 2000 bytes, but one 10-byte node follows.
    const std::vector<sCase> aCases = {
        {"root and child", File({Node(1, 0, 0), Node(0, 1, 0)}), nullptr},
        {"child whose parent is itself", File({Node(1, 0, 0), Node(0, 1, 1)}),
         "parent 1 of node 1 is not an earlier node; cannot serialize 0 hierarchy"},
        {"child with a later parent", File({Node(2, 0, 0), Node(0, 1, 2), Node(0, 2, 0)}),
         "parent 2 of node 1 is not an earlier node; cannot serialize 0 hierarchy"},
        {"IDs out of order", File({Node(2, 0, 0), Node(0, 2, 0), Node(0, 1, 0)}),
         "ID == pHierarchy->GetID(): node 1 has ID 2; cannot serialize 0 hierarchy"},
        {"deep child names its own position",
         File({Node(2, 0, 0), Node(0, 1, 0), Node(1, 2, 0), Node(0, 9, 2)}),
         "ID == pHierarchy->GetID(): node 3 has ID 9; cannot serialize 0 hierarchy"},
        {"root with a parent", File({Node(0, 0, 5)}), "parent 5 of node 0 is not an earlier node"},
        {"child count beyond the file", File({Node(200, 0, 0), Node(0, 1, 0)}),
         "200 child nodes at depth 0 do not fit"},
        {"301 levels", File(aDeep), "1 child nodes at depth 256 do not fit"},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        m_sCore.ClearReports();
        lcArray<lgObjectMain*> aRead;
        EXPECT_EQ(ReadObjectFile(*m_pDevice, r.m_aFile, aRead), r.m_pReport == nullptr)
            << m_sCore.DescribeReports();
        // These files have no materials, so no missing texture adds a report, and the whole error
        // channel can be counted instead of the refusals alone.
        EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ERROR), r.m_pReport == nullptr ? 0 : 1)
            << m_sCore.DescribeReports();
        if (r.m_pReport != nullptr)
        {
            EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ERROR,
                                          std::string("Object file test.ldo refused: ") +
                                              r.m_pReport))
                << m_sCore.DescribeReports();
        }
        DeleteDefinitions(aRead);
    }
}

TEST_F(ldxObjectMainTest, OtherVersionsAreReportedAndStillRead)
{
    std::vector<uint8_t> a = SampleFile();
    // Byte 0 is the object version. A different value is only reported, and both objects must
    // still load.
    a[0] = 2;
    lcArray<lgObjectMain*> aRead;
    EXPECT_TRUE(ReadObjectFile(*m_pDevice, a, aRead));
    EXPECT_EQ(aRead.GetSize(), 2u);
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ERROR,
                                  "Found object version 2, expecting version 1 (export again)"));
    DeleteDefinitions(aRead);
}

TEST_F(ldxObjectMainTest, EmptyAtomicIsThirtySixBytesAndEmptyFileLoadsNothing)
{
    ldxObjectMain* p = LC_NEW(ldxObjectMain)();
    p->AddAtomic(g_pDevice->CreateAtomic());
    const std::vector<uint8_t> aOne = WriteObjectFile({p});
    // A list without definitions still gives a valid file, and reading it succeeds with nothing
    // loaded.
    const std::vector<uint8_t> aNone = WriteObjectFile({});
    LC_DELETE(p);
    // header 6, counts 5, animation 1, sphere 16, atomic 36, root node 10 + "NoName"
    EXPECT_EQ(aOne.size(), 6u + 5 + 1 + 16 + 36 + 10 + 6);
    lcArray<lgObjectMain*> aRead;
    EXPECT_TRUE(ReadObjectFile(*m_pDevice, aNone, aRead));
    EXPECT_EQ(aRead.GetSize(), 0u);
    EXPECT_TRUE(ReadObjectFile(*m_pDevice, aOne, aRead));
    ASSERT_EQ(aRead.GetSize(), 1u);
    // The root is the only node here, and its "NoName" is not taken as the object's name.
    EXPECT_TRUE(aRead[0]->GetObjectName().IsEmpty());
    DeleteDefinitions(aRead);
}

TEST_F(ldxObjectMainTest, ANodeNameOf64CharactersOrMoreIsReportedAndCutTo63)
{
    // 63 is the longest name kept whole, 64 the first that is cut, and 70 shows that the cut goes
    // to 63 characters rather than dropping just one.
    for (size_t uLength : {63u, 64u, 70u})
    {
        SCOPED_TRACE(uLength);
        m_sCore.ClearReports();
        lgHierarchy sNode;
        sNode.Init(lgMatrix(), lcStringAlloc(std::string(uLength, 'n').c_str()), 1);
        EXPECT_EQ(sNode.GetName().GetLength(), uLength < 64 ? uLength : 63u);
        const std::vector<sTestReport> aReports = m_sCore.GetReports();
        ASSERT_EQ(aReports.size(), uLength < 64 ? 0u : 1u) << m_sCore.DescribeReports();
        if (uLength >= 64)
        {
            EXPECT_EQ(aReports[0].m_iChannel, E_ERRORCHANNEL_ASSERT);
            EXPECT_EQ(aReports[0].m_sExpression, "_szName.GetLength() < 64");
        }
    }
}

// A particle object is its record's counts and flag; its atomic and material come from the
// particle file named after the object file. A missing or damaged particle file refuses the
// object file with one report that names both files and the fault.
TEST_F(ldxObjectMainTest, ParticleObjectsLoadFromTheirParticleFileOrRefuseTheObjectFileOnce)
{
    // The paths below are relative and the loop removes GFX whole, so the temporary directory has
    // to be in place before either happens.
    cTestTempDir tDir;
    // Versions, one object: one atomic, no material, the particle flag.
    const std::vector<uint8_t> aFile = {1, 3, 2, 3, 1, 0, 1, 0, 0, 0, 1};
    // m_pKey and m_pValue change one entry of an otherwise valid particle file; they are null when
    // the text is used as it is or when no file is written.
    struct sCase
    {
        const char* m_pName;
        bool m_bWrite;
        const char* m_pKey; // "Section/Key" set to m_pValue
        const char* m_pValue;
        const char* m_pWhy; // the refusal's text, null when the file loads
    };
    const sCase k_aCases[] = {
        {"valid", true, nullptr, nullptr, nullptr},
        {"no particle file", false, nullptr, nullptr,
         "particle file GFX/models/particles/sparks.ldp refused: it cannot be read"},
        {"unknown emitter", true, "Emitter/Type", "CONE",
         "particle file GFX/models/particles/sparks.ldp refused: "},
        {"life of 0", true, "Particules/Life", "0",
         "particle file GFX/models/particles/sparks.ldp refused: "},
    };
    for (const sCase& r : k_aCases)
    {
        SCOPED_TRACE(r.m_pName);
        // Without this, the file written for the valid case would still be there for the case that
        // needs it missing.
        std::filesystem::remove_all("GFX");
        if (r.m_bWrite)
        {
            sParticleText sText;
            if (r.m_pKey != nullptr)
            {
                // "Emitter/Type" splits at index 7 into the section "Emitter" and the key "Type".
                // Each key in the table needs its slash.
                const std::string sKey(r.m_pKey);
                const size_t uSlash = sKey.find('/');
                sText.Set(sKey.substr(0, uSlash), sKey.substr(uSlash + 1), r.m_pValue);
            }
            sText.Write("sparks");
        }
        m_sCore.ClearReports();
        lcArray<lgObjectMain*> aRead;
        // The folder and extension of the object's name are dropped: effects/sparks.ldo leads to
        // GFX/models/particles/sparks.ldp.
        const bool bRead = ReadObjectFile(*m_pDevice, aFile, aRead, "effects/sparks.ldo");
        EXPECT_EQ(CountRefusals(m_sCore), r.m_pWhy != nullptr ? 1u : 0u)
            << m_sCore.DescribeReports();
        if (r.m_pWhy == nullptr)
        {
            ASSERT_TRUE(bRead) << m_sCore.DescribeReports();
            ASSERT_EQ(aRead.GetSize(), 1u);
            const lgObjectMain* p = aRead[0];
            EXPECT_TRUE(p->IsParticle());
            ASSERT_EQ(p->GetAtomicList().GetSize(), 1u);
            EXPECT_NE(p->GetAtomicList()[0]->GetParticle(), nullptr);
            // The record counts no materials, so this one can only come from the particle file.
            ASSERT_EQ(p->GetMaterialList().GetSize(), 1u);
            EXPECT_TRUE(p->GetMaterialList()[0]->m_Style & lgMaterial::k_STYLE_ALPHA);
            EXPECT_TRUE(p->GetMaterialList()[0]->m_Style & lgMaterial::k_STYLE_LIGHT_RAY);
        }
        else
        {
            EXPECT_FALSE(bRead);
            EXPECT_EQ(aRead.GetSize(), 0u);
            // Counting the whole channel shows that the particle file's fault is not reported a
            // second time on its own.
            EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ERROR), 1) << m_sCore.DescribeReports();
            EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ERROR,
                                          std::string("Object file effects/sparks.ldo refused: ") +
                                              r.m_pWhy))
                << m_sCore.DescribeReports();
        }
        DeleteDefinitions(aRead);
    }
    // A material id other than 0 is reported on the error channel; the particles take material 0.
    std::filesystem::remove_all("GFX");
    sParticleText().Set("Texture", "IDMaterial", "2").Write("sparks");
    m_sCore.ClearReports();
    lcArray<lgObjectMain*> aRead;
    EXPECT_TRUE(ReadObjectFile(*m_pDevice, aFile, aRead, "effects/sparks.ldo"));
    // The expression and the message are both matched, so other errors reported during the load do
    // not affect the count.
    size_t uIdReports = 0;
    for (const sTestReport& r : m_sCore.GetReports())
        uIdReports += r.m_iChannel == E_ERRORCHANNEL_ERROR && r.m_sExpression == "IDMaterial == 0" &&
                      r.m_sMessage.find("0 (2) is the only supported ID on particle") !=
                          std::string::npos;
    EXPECT_EQ(uIdReports, 1u) << m_sCore.DescribeReports();
    // The EXPECT above does not end the test when the load fails, so the list is checked before it
    // is indexed.
    if (aRead.GetSize() == 1)
    {
        EXPECT_EQ(aRead[0]->GetAtomicList()[0]->GetParticle()->m_iMaterialID, 0);
    }
    DeleteDefinitions(aRead);
}
