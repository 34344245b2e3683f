#pragma once
// Object definitions and files built in code for the object-file, cache and lightmap tests.
#include <cstdint>
#include <vector>

#include "lcarray.h"
#include "lcmemorymanager.h"
#include "lcstreammem.h"
#include "ldxdevice.h"
#include "ldxobjectmain.h"
#include "lgmaterial.h"
#include "lgmaterialsubset.h"
#include "lgmatrix.h"
#include "lgobjectatomic.h"
#include "lgresourcecache.h"

// A device that is never started (it makes definitions, materials and atomics without
// Direct3D) and the cache its materials ask for textures (none load). Declare it after the
// test's cTestCoreServices.
struct sUnstartedDevice
{
    ldxDevice* m_pDevice = LC_NEW(ldxDevice)();
    lgResourceCache* m_pCache = LC_NEW(lgResourceCache)(m_pDevice);
    sUnstartedDevice() { m_pDevice->SetResourceCache(m_pCache); }
    ~sUnstartedDevice()
    {
        LC_DELETE(m_pCache);
        LC_DELETE(m_pDevice);
    }
    sUnstartedDevice(const sUnstartedDevice&) = delete;
    sUnstartedDevice& operator=(const sUnstartedDevice&) = delete;
};

// A textured material (ambient colour, no diffuse word, so a read gives the same record back).
inline lgMaterial* TestMaterial(const char* pName, const char* pTexture, uint32_t uAmbient)
{
    lgMaterial* pMaterial = g_pDevice->CreateMaterial();
    pMaterial->m_sName.AssignText(pName);
    pMaterial->m_Style = 0;
    pMaterial->SetAmbientColor(uAmbient);
    if (pTexture != nullptr)
        pMaterial->SetTexture(lcStringAlloc(pTexture));
    return pMaterial;
}

// A quad of two triangles in the xz plane (y up), position, normal, uv and a second uv set.
inline lgObjectAtomic* TestQuad(float fSize, uint32_t uMaterial, uint32_t uNode)
{
    lgObjectAtomic* pAtomic = g_pDevice->CreateAtomic();
    lgVerticeComponents sComponents;
    for (uint8_t u : {E_VERTEX, E_NORMAL, E_TEXTCOORD0uv, E_TEXTCOORD1uv})
        sComponents.m_Formats.Add(u);
    pAtomic->SetComponents(sComponents);
    pAtomic->AllocateVertices(4);
    const P3d vUp(0, 1, 0);
    const float aCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : aCorners)
    {
        const float aUv[2] = {(c[0] + 1) / 2, (c[1] + 1) / 2};
        pAtomic->AddVertex(P3d(c[0] * fSize, 0, c[1] * fSize), &vUp, aUv);
    }
    lgMaterialSubset* pSubset = g_pDevice->CreateMaterialSubset();
    pSubset->SetMaterialId(uMaterial);
    pSubset->m_aTriangles.Add({{0, 2, 1}});
    pSubset->m_aTriangles.Add({{0, 3, 2}});
    pAtomic->AddSubset(pSubset);
    pAtomic->m_uNode = uNode;
    pAtomic->m_fSphereRadius = fSize * 1.5f;
    return pAtomic;
}

// Two materials, three atomics (the middle one without vertices) and nodes of every transform
// kind: root, "Body" (identity), "Wheel" (translation) under it, "Arm" (rotation).
inline ldxObjectMain* TestDefinition(const char* pFile)
{
    ldxObjectMain* pDefinition = LC_NEW(ldxObjectMain)();
    pDefinition->SetFileName(lcStringAlloc(pFile));
    pDefinition->AddMaterial(TestMaterial("Road", "road.png", 0xFF8040C0u));
    pDefinition->AddMaterial(TestMaterial("Paint", nullptr, 0x80102030u));
    lgMatrix mTranslation;
    mTranslation.SetPosition(P3d(1, 2, 3));
    lgMatrix mRotation(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1);
    pDefinition->AddNode(0, lgMatrix(), lcStringAlloc("Body"));
    pDefinition->AddNode(1, mTranslation, lcStringAlloc("Wheel"));
    pDefinition->AddNode(0, mRotation, lcStringAlloc("Arm"));
    pDefinition->AddAtomic(TestQuad(2.0f, 0, 1));
    lgObjectAtomic* pEmpty = g_pDevice->CreateAtomic();
    pEmpty->m_uNode = 3;
    pDefinition->AddAtomic(pEmpty);
    pDefinition->AddAtomic(TestQuad(0.5f, 1, 2));
    pDefinition->m_fSphereRadius = 3.0f;
    return pDefinition;
}

// The bytes of a file holding the definitions.
inline std::vector<uint8_t> WriteObjectFile(const std::vector<lgObjectMain*>& aDefinitions)
{
    lcStreamMem tStream;
    tStream.Open(0, 0, true);
    tStream.m_eMode = lcStream::E_IO_MODE_WRITE;
    std::vector<uint8_t> aBytes;
    if (lgObjectMain::WriteFile(tStream, aDefinitions.data(),
                                static_cast<uint16_t>(aDefinitions.size())))
        aBytes.assign(tStream.GetBuffer(), tStream.GetBuffer() + tStream.Size());
    tStream.Close();
    return aBytes;
}

// Reads the bytes as the device does; the definitions go to rList.
inline bool ReadObjectFile(ldxDevice& rDevice, const std::vector<uint8_t>& aBytes,
                           lcArray<lgObjectMain*>& rList, const char* pName = "test.ldo")
{
    lcStreamMem tStream;
    tStream.OpenBorrowed(const_cast<uint8_t*>(aBytes.data()), static_cast<uint32_t>(aBytes.size()));
    tStream.m_eMode = lcStream::E_IO_MODE_READ;
    return rDevice.ReadObjectFile(tStream, lcStringAlloc(pName), rList);
}

inline void DeleteDefinitions(lcArray<lgObjectMain*>& rList)
{
    for (uint32_t i = 0; i < rList.GetSize(); ++i)
        LC_DELETE(rList[i]);
    rList.FreeAll();
}
