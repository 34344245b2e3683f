#include "ldxscenemanager.h"

#include "d3dx9.h"
#include "ldxbatch.h"
#include "ldxobject.h"
#include "ldxrenderview.h"
#include "ldxtexture.h"
#include "lgmaterial.h"
#include "lgobject.h"
#include "lgobjectmain.h"

ldxSceneManager::~ldxSceneManager()
{
    m_aVisible.FreeAll();
}

void ldxSceneManager::SetObjectVisible(lgObject* pObject, bool bVisible)
{
    for (uint32_t i = 0; i < m_aVisible.GetSize(); ++i)
    {
        if (m_aVisible[i] != pObject)
            continue;
        if (!bVisible)
            m_aVisible.RemoveRange(i, i + 1);
        pObject->SetShown(bVisible);
        return;
    }
    if (bVisible)
        m_aVisible.Add(pObject);
    pObject->SetShown(bVisible);
}

namespace
{
// Technique keys of the basic effect: textured 1, lightmapped 2.
constexpr const char* k_apTECHNIQUES[4] = {"T_Default", "T_Texture", "T_LightMap",
                                           "T_TextureLightMap"};

uint32_t TechniqueOf(const lgMaterial& rMaterial, bool bLightmap)
{
    const bool bTextured = (rMaterial.m_Style & lgMaterial::k_STYLE_TEXTURED) != 0 &&
                           rMaterial.GetTexture() != nullptr;
    return (bTextured ? 1u : 0u) | (bLightmap ? 2u : 0u);
}
} // namespace

uint32_t ldxSceneManager::RenderScene(const ldxRenderView& rView, ID3DXEffect* pEffect,
                                      IDirect3DBaseTexture9* pLightmap)
{
    if (pEffect == nullptr)
        return 0;
    for (uint32_t i = 0; i < m_aVisible.GetSize(); ++i)
    {
        ldxObject* pObject = static_cast<ldxObject*>(m_aVisible[i]);
        if (pObject->HasState(lgObject::k_STATE_SHOWN))
            pObject->Cull(rView.GetFrustum());
    }
    pEffect->SetTexture(pEffect->GetParameterBySemantic(nullptr, "LightMap"), pLightmap);
    uint32_t uDrawn = 0;
    for (uint32_t uTechnique = 0; uTechnique < 4; ++uTechnique)
        uDrawn += RenderTechnique(uTechnique, rView, pEffect);
    return uDrawn;
}

uint32_t ldxSceneManager::RenderTechnique(uint32_t uTechnique, const ldxRenderView& rView,
                                          ID3DXEffect* pEffect)
{
    const D3DXHANDLE hWorldViewProjection =
        pEffect->GetParameterBySemantic(nullptr, "WorldViewProjection");
    const D3DXHANDLE hWorld = pEffect->GetParameterBySemantic(nullptr, "World");
    const D3DXHANDLE hTexture = pEffect->GetParameterByName(nullptr, "g_MaterialTexture");
    const D3DXHANDLE hAmbient = pEffect->GetParameterByName(nullptr, "g_MaterialAmbientColor");
    const D3DXHANDLE hDiffuse = pEffect->GetParameterByName(nullptr, "g_MaterialDiffuseColor");
    bool bBegun = false;
    uint32_t uDrawn = 0;
    lgMatrix mWorld, mAll;
    for (uint32_t i = 0; i < m_aVisible.GetSize(); ++i)
    {
        const ldxObject* pObject = static_cast<const ldxObject*>(m_aVisible[i]);
        if (!pObject->HasState(lgObject::k_STATE_SHOWN | lgObject::k_STATE_IN_VIEW))
            continue;
        const lcArray<lgMaterial*>& rMaterials = pObject->GetMainObject()->GetMaterialList();
        for (uint32_t b = 0; b < pObject->GetBatchCount(); ++b)
        {
            ldxBatch* pBatch = pObject->GetBatch(b);
            const lcArray<uint32_t>& rSubsets = pBatch->GetMaterialSubsets();
            for (uint32_t s = 0; s < rSubsets.GetSize() && !pBatch->IsEmpty(); ++s)
            {
                if (rSubsets[s] >= rMaterials.GetSize())
                    continue;
                const lgMaterial* pMaterial = rMaterials[rSubsets[s]];
                if (TechniqueOf(*pMaterial, pBatch->UsesLightmap()) != uTechnique)
                    continue;
                if (!bBegun)
                {
                    pEffect->SetTechnique(pEffect->GetTechniqueByName(k_apTECHNIQUES[uTechnique]));
                    UINT uPasses = 0;
                    pEffect->Begin(&uPasses, 0);
                    pEffect->BeginPass(0);
                    bBegun = true;
                }
                pObject->GetAtomicMatrix(b, mWorld);
                mAll = mWorld * rView.GetViewProjection();
                pEffect->SetMatrix(hWorldViewProjection, reinterpret_cast<const D3DXMATRIX*>(mAll.GetData()));
                pEffect->SetMatrix(hWorld, reinterpret_cast<const D3DXMATRIX*>(mWorld.GetData()));
                pEffect->SetValue(hAmbient, pMaterial->m_afAmbient, sizeof(pMaterial->m_afAmbient));
                pEffect->SetValue(hDiffuse, pMaterial->m_afDiffuse, sizeof(pMaterial->m_afDiffuse));
                if (uTechnique & 1)
                    pEffect->SetTexture(hTexture, static_cast<const ldxTexture*>(pMaterial->GetTexture())->GetD3dTexture());
                pEffect->CommitChanges();
                pBatch->DrawSubset(rSubsets[s]);
                ++uDrawn;
            }
        }
    }
    if (bBegun)
    {
        pEffect->EndPass();
        pEffect->End();
    }
    return uDrawn;
}
