/*
 * Makes instances of a definition and builds three definitions from code instead of a model file:
 * a skybox, a lens flare and a billboard. Each builder adds its materials and node 0 first, then
 * one atomic whose subsets name the materials by their index. Lens flare and billboard share
 * AddQuad and differ in material, texture coordinates and the flare flag. Materials, atomics and
 * subsets come from the global device, which must exist by then.
 */
#include "ldxobjectmain.h"

#include <cmath>

#include "lcmemorymanager.h"
#include "ldxobject.h"
#include "lgdevice.h"
#include "lgmaterial.h"
#include "lgmaterialsubset.h"
#include "lgmatrix.h"
#include "lgobjectatomic.h"
#include "lgbillboard.h"
#include "lglensflare.h"
#include "lgskybox.h"
#include "lgverticecomponents.h"

namespace
{
// The corners of each face run counterclockwise seen from inside the cube, so the normals worked
// out in BuildSkybox point inwards, towards a viewer in the middle.
constexpr float k_aCORNERS[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                    {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
// Corners A, B, C, D of each face, in face order (material i draws face i).
constexpr uint16_t k_aFACES[6][4] = {{1, 2, 3, 0}, {5, 6, 2, 1}, {7, 3, 2, 6},
                                     {5, 1, 0, 4}, {0, 3, 7, 4}, {4, 7, 6, 5}};
constexpr float k_aUV[4][2] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
// The upper face has its picture turned by a quarter against the other five.
constexpr float k_aUV_UP[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

lgVerticeComponents QuadComponents()
{
    lgVerticeComponents s;
    for (uint8_t u : {E_VERTEX, E_NORMAL, E_TEXTCOORD0uv})
        s.m_Formats.Add(u);
    return s;
}

P3d Corner(uint16_t uCorner, float fScale)
{
    const float* p = k_aCORNERS[uCorner];
    return P3d(p[0] * fScale, p[1] * fScale, p[2] * fScale);
}
} // namespace

lgObject* ldxObjectMain::Instantiate()
{
    // The instance is set up before it joins the definition's list, so the list does not receive
    // one without batches.
    ldxObject* pObject = LC_NEW(ldxObject)();
    pObject->Init(this);
    AddInstance(pObject);
    return pObject;
}

void ldxObjectMain::BuildSkybox(const lgSkybox& rSkybox)
{
    SetFileName(lcStringAlloc("Skybox"));
    m_vSphereCentre = rSkybox.m_vPosition;
    m_fSphereRadius = (2.0f / std::sqrt(2.0f)) * rSkybox.m_fScale;
    for (uint32_t i = 0; i < lgSkybox::E_FACE_MAX; ++i)
    {
        lgMaterial* pMaterial = g_pDevice->CreateMaterial();
        pMaterial->SetAmbientColor(0xFFFFFFFFu);
        pMaterial->m_Style |= lgMaterial::k_STYLE_SKYBOX;
        pMaterial->SetTexture(rSkybox.m_asFaces[i]);
        pMaterial->SetSelfIllum(1.0f);
        AddMaterial(pMaterial);
    }
    AddNode(0, lgMatrix(), lcStringAlloc("Skybox"));
    lgObjectAtomic* pAtomic = g_pDevice->CreateAtomic();
    pAtomic->m_uNode = 0;
    pAtomic->m_vSphereCentre = m_vSphereCentre;
    pAtomic->m_fSphereRadius = m_fSphereRadius;
    pAtomic->SetComponents(QuadComponents());
    // Six faces of four vertices. The faces share corners in space but not normals or texture
    // coordinates, so each needs its own four.
    pAtomic->AllocateVertices(24);
    for (uint16_t f = 0; f < 6; ++f)
    {
        const uint16_t* c = k_aFACES[f];
        const P3d a = Corner(c[0], rSkybox.m_fScale), b = Corner(c[1], rSkybox.m_fScale),
                  d = Corner(c[2], rSkybox.m_fScale);
        // The normal is the cross product of two edges. For face 0 at scale 1, ab = (0, 2, 0) and
        // ac = (-2, 2, 0) give (0, 0, 4), which is cut to (0, 0, 1) below.
        const P3d ab = b - a, ac = d - a;
        P3d vNormal(ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x);
        const float fLength = std::sqrt(vNormal.x * vNormal.x + vNormal.y * vNormal.y +
                                        vNormal.z * vNormal.z);
        // A scale of zero makes all corners meet, and this keeps the division from running on a
        // zero length.
        if (fLength > 0.0f)
            vNormal = vNormal * (1.0f / fLength);
        for (uint16_t v = 0; v < 4; ++v)
            pAtomic->AddVertex(Corner(c[v], rSkybox.m_fScale), &vNormal,
                               f == lgSkybox::E_FACE_UP ? k_aUV_UP[v] : k_aUV[v]);
        lgMaterialSubset* pSubset = g_pDevice->CreateMaterialSubset();
        pSubset->SetMaterialId(f);
        // First vertex of the face. Face 2 starts at 8 and gets the triangles 8, 9, 10 and 10, 11,
        // 8, which share the diagonal.
        const uint16_t q = static_cast<uint16_t>(4 * f);
        pSubset->m_aTriangles.Add({{q, uint16_t(q + 1), uint16_t(q + 2)}});
        pSubset->m_aTriangles.Add({{uint16_t(q + 2), uint16_t(q + 3), q}});
        pAtomic->AddSubset(pSubset);
    }
    AddAtomic(pAtomic);
}

// The quad of w x h in the plane z = 0 facing +z, centred on the origin, with the corners'
// texture coordinates (bottom left, bottom right, top right, top left), as atomic 0 on node 0
// with one subset of material 0; the definition's sphere bounds it.
lgObjectAtomic* ldxObjectMain::AddQuad(float w, float h, const float (&aUv)[4][2])
{
    m_vSphereCentre = P3d();
    // Half the diagonal, so the sphere passes through the corners: a 3 x 4 quad gets 2.5.
    m_fSphereRadius = 0.5f * std::sqrt(w * w + h * h);
    lgObjectAtomic* pAtomic = g_pDevice->CreateAtomic();
    pAtomic->m_uNode = 0;
    pAtomic->m_vSphereCentre = m_vSphereCentre;
    pAtomic->m_fSphereRadius = m_fSphereRadius;
    pAtomic->SetComponents(QuadComponents());
    pAtomic->AllocateVertices(4);
    const P3d vNormal(0.0f, 0.0f, 1.0f);
    const float aCorners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (uint32_t v = 0; v < 4; ++v)
        pAtomic->AddVertex(P3d(aCorners[v][0] * w, aCorners[v][1] * h, 0.0f), &vNormal, aUv[v]);
    lgMaterialSubset* pSubset = g_pDevice->CreateMaterialSubset();
    pSubset->SetMaterialId(0);
    // Both triangles run counterclockwise seen from +z, the side the normal points to, and share
    // the diagonal from corner 1 to corner 3.
    pSubset->m_aTriangles.Add({{0, 1, 3}});
    pSubset->m_aTriangles.Add({{1, 2, 3}});
    pAtomic->AddSubset(pSubset);
    AddAtomic(pAtomic);
    return pAtomic;
}

void ldxObjectMain::BuildLensFlare(const lgLensFlare& rFlare)
{
    SetFileName(rFlare.GetKey());
    lgMaterial* pMaterial = g_pDevice->CreateMaterial();
    pMaterial->SetAmbientColor(rFlare.m_uColor);
    pMaterial->SetLensFlare(true);
    pMaterial->SetTexture(rFlare.m_sTextureName);
    pMaterial->SetSelfIllum(1.0f);
    // The alpha style makes ldxObject set its alpha state, which keeps the object out of the
    // superobjects.
    pMaterial->m_Style |= lgMaterial::k_STYLE_ALPHA;
    AddMaterial(pMaterial);
    AddNode(0, lgMatrix(), rFlare.GetKey());
    const float aUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The flag on the atomic is what makes CreateBatch choose the lens flare batch, so it must be
    // set before the first instance is made.
    AddQuad(rFlare.m_afLengths[0], rFlare.m_afLengths[1], aUv)->SetLensFlareFlag();
}

void ldxObjectMain::BuildBillboard(const lgBillboard& rBillboard)
{
    lcStringAlloc sKey;
    rBillboard.MakeKey(sKey);
    SetFileName(sKey);
    lgMaterial* pMaterial = g_pDevice->CreateMaterial();
    pMaterial->SetAmbientColor(0xFFFFFFFFu);
    // A name from a level file loses its extension before the cache sees it.
    pMaterial->SetTexture(lcStringAlloc(rBillboard.m_sFileName.GetText()).RemoveExtension());
    // A picture shows as it is; the lights of the place only add to it.
    pMaterial->SetSelfIllum(1.0f);
    if (rBillboard.m_bHasTransparency)
        pMaterial->m_Style |= lgMaterial::k_STYLE_ALPHA;
    AddMaterial(pMaterial);
    AddNode(0, lgMatrix(), sKey);
    // Laid so that, turned to the camera, the picture reads from left to right, its top up.
    const float aUv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    AddQuad(rBillboard.m_afLengths[0], rBillboard.m_afLengths[1], aUv);
}
