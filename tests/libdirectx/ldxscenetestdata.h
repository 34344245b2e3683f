#pragma once
// A textured, lightmapped straight track part written to disk as the game's files: the model
// under GFX/models/, its two textures under the texture folder, the level's lightmap file and
// lightmap texture under gfx/Lightmaps/. For the drawing and lightmap tests.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "lcmemorymanager.h"
#include "lcstreammem.h"
#include "ldxlightmapatomic.h"
#include "ldxlightmapobject.h"
#include "ldxlightmapscene.h"
#include "ldxobjectfiletestdata.h"
#include "referenceimage.h"

constexpr const char* k_pTEST_TEXTURES = "Graph/Maps/test/";

inline sTestImage TestPicture(uint32_t uSize, uint32_t uKind)
{
    sTestImage s{uSize, uSize, std::vector<uint8_t>(uSize * uSize * 4, 255)};
    for (uint32_t y = 0; y < uSize; ++y)
        for (uint32_t x = 0; x < uSize; ++x)
        {
            uint8_t* p = &s.m_aRgba[4 * (y * uSize + x)];
            if (uKind == 0) // road: grey checks and a yellow centre line
            {
                const bool bCheck = ((x / 8) + (y / 8)) % 2 == 0;
                const bool bLine = x >= uSize / 2 - 2 && x < uSize / 2 + 2 && (y / 8) % 2 == 0;
                p[0] = bLine ? 240 : bCheck ? 150 : 110;
                p[1] = bLine ? 220 : bCheck ? 150 : 110;
                p[2] = bLine ? 40 : bCheck ? 160 : 120;
            }
            else if (uKind == 1) // curb: red and white stripes
            {
                const bool bRed = (y / 8) % 2 == 0;
                p[0] = 230;
                p[1] = bRed ? 40 : 230;
                p[2] = bRed ? 40 : 230;
            }
            else // lightmap: bright, a soft shadow band across the middle
            {
                const float d = std::fabs((float)y / (float)uSize - 0.5f) * 4.0f;
                const uint8_t v = static_cast<uint8_t>(255.0f * std::min(1.0f, 0.35f + 0.65f * d));
                p[0] = p[1] = p[2] = v;
            }
        }
    return s;
}

// One box-shaped strip of the part from (x0, z0) to (x1, z1), top at height h, as a quad grid
// with lightmap coordinates from the part's extent (8 wide, 20 long).
inline lgObjectAtomic* TestStrip(float x0, float x1, float h, uint32_t uMaterial, uint32_t uRows)
{
    lgObjectAtomic* pAtomic = g_pDevice->CreateAtomic();
    lgVerticeComponents sComponents;
    for (uint8_t u : {E_VERTEX, E_NORMAL, E_TEXTCOORD0uv, E_TEXTCOORD1uv})
        sComponents.m_Formats.Add(u);
    pAtomic->SetComponents(sComponents);
    pAtomic->AllocateVertices(2 * (uRows + 1));
    const P3d vUp(0, 1, 0);
    for (uint32_t r = 0; r <= uRows; ++r)
        for (float x : {x0, x1})
        {
            const float z = 20.0f * (float)r / (float)uRows;
            const float aUv[2] = {(x - x0) / (x1 - x0), z / 4.0f};
            pAtomic->AddVertex(P3d(x, h, z), &vUp, aUv);
        }
    lgMaterialSubset* pSubset = g_pDevice->CreateMaterialSubset();
    pSubset->SetMaterialId(uMaterial);
    for (uint16_t r = 0; r < uRows; ++r)
    {
        const uint16_t a = static_cast<uint16_t>(2 * r);
        pSubset->m_aTriangles.Add({{a, uint16_t(a + 2), uint16_t(a + 1)}});
        pSubset->m_aTriangles.Add({{uint16_t(a + 1), uint16_t(a + 2), uint16_t(a + 3)}});
    }
    pAtomic->AddSubset(pSubset);
    pAtomic->m_uNode = 1;
    pAtomic->m_vSphereCentre = P3d((x0 + x1) / 2, h, 10);
    pAtomic->m_fSphereRadius = 11.0f;
    return pAtomic;
}

// The straight part's materials (road 0, curb 1) and nodes, a "DUMMY_OUT" node at its end; no atomic.
inline ldxObjectMain* TestStraightFrame()
{
    ldxObjectMain* p = LC_NEW(ldxObjectMain)();
    p->AddMaterial(TestMaterial("Road", "road.png", 0xFFFFFFFFu));
    p->AddMaterial(TestMaterial("Curb", "curb", 0xFFFFFFFFu));
    p->AddNode(0, lgMatrix(), lcStringAlloc("Straight"));
    lgMatrix mOut;
    mOut.SetPosition(P3d(0, 0, 20));
    p->AddNode(1, mOut, lcStringAlloc("DUMMY_OUT"));
    return p;
}

// The straight part: road (atomic 0) and a curb on its left (atomic 1), a "DUMMY_OUT" node at its end.
inline ldxObjectMain* TestStraight()
{
    ldxObjectMain* p = TestStraightFrame();
    p->AddAtomic(TestStrip(-3.5f, 3.5f, 0.0f, 0, 5));
    lgObjectAtomic* pCurbs = TestStrip(-4.0f, -3.5f, 0.1f, 1, 5);
    p->AddAtomic(pCurbs);
    p->m_vSphereCentre = P3d(0, 0, 10);
    p->m_fSphereRadius = 11.0f;
    return p;
}

inline void WriteBytes(const std::filesystem::path& sPath, const std::vector<uint8_t>& a)
{
    std::filesystem::create_directories(sPath.parent_path());
    std::ofstream(sPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(a.data()), static_cast<std::streamsize>(a.size()));
}

// The lightmap of one straight: per batch, in reverse batch order, the vertices' x and z over
// the part's extent.
inline std::vector<uint8_t> TestLightmapFile(const lgObjectMain& rPart, uint32_t uCopies)
{
    ldxLightmapScene sScene(nullptr);
    for (uint32_t c = 0; c < uCopies; ++c)
    {
        ldxLightmapObject* pObject = LC_NEW(ldxLightmapObject)();
        pObject->SetName(lcStringAlloc("Straight"));
        const lcArray<lgObjectAtomic*>& rAtomics = rPart.GetAtomicList();
        for (uint32_t i = rAtomics.GetSize(); i-- > 0;)
        {
            ldxLightmapAtomic* pAtomic = LC_NEW(ldxLightmapAtomic)();
            const lgObjectAtomic* pSource = rAtomics[i];
            for (uint32_t v = 0; v < pSource->GetHeader().m_NbVertices; ++v)
            {
                float aPosition[3];
                std::memcpy(aPosition, pSource->GetVertices() + v * pSource->GetHeader().m_VerticeSize, 12);
                pAtomic->m_aUVs.Add({(aPosition[0] + 4.0f) / 8.0f, aPosition[2] / 20.0f});
            }
            pObject->AddAtomic(pAtomic);
        }
        sScene.AddObject(pObject);
    }
    lcStreamMem tStream;
    tStream.Open(0, 0, true);
    tStream.m_eMode = lcStream::E_IO_MODE_WRITE;
    sScene.Transfer(tStream);
    std::vector<uint8_t> a(tStream.GetBuffer(), tStream.GetBuffer() + tStream.Size());
    tStream.Close();
    return a;
}

// Every file of the level "Test" in the working folder: one straight whose lightmap file holds
// uLightmapCopies objects.
inline void WriteTestLevel(uint32_t uLightmapCopies = 1)
{
    const std::filesystem::path sTextures(k_pTEST_TEXTURES);
    std::filesystem::create_directories(sTextures / "maps");
    WriteTestPng(sTextures / "road.png", TestPicture(64, 0));
    WriteTestPng(sTextures / "curb.png", TestPicture(16, 1));
    WriteTestPng(sTextures / "maps/NoTexture.png", TestPicture(4, 1));
    WriteTestPng("gfx/Lightmaps/Test_lgt0000.png", TestPicture(32, 2));
    ldxObjectMain* pPart = TestStraight();
    WriteBytes("GFX/models/track/straight.ldo", WriteObjectFile({pPart}));
    WriteBytes("gfx/Lightmaps/Test.ldl", TestLightmapFile(*pPart, uLightmapCopies));
    LC_DELETE(pPart);
}
