#pragma once
#include <cstdint>

#include "lcarray.h" // visible list, held by value

class lgObject;
class ldxRenderView;
struct IDirect3DBaseTexture9;
struct ID3DXEffect;

// The scene manager of the device. Holds the visible list: the graph objects the scene shows, in
// the order they were made visible (the lightmap file follows this order).
class ldxSceneManager
{
public:
    ldxSceneManager() = default;
    ~ldxSceneManager();
    ldxSceneManager(const ldxSceneManager&) = delete;
    ldxSceneManager& operator=(const ldxSceneManager&) = delete;

    // Adds the object at the end of the list (once), or takes it out keeping the others' order.
    void SetObjectVisible(lgObject* pObject, bool bVisible);
    const lcArray<lgObject*>& GetVisibleList() const { return m_aVisible; }
    // Draws the shown objects of the list that the view's frustum keeps, through an effect of
    // the basic family ("T_Default", "T_Texture", "T_LightMap", "T_TextureLightMap", chosen per
    // material and batch): one pass per technique, each subset with its world-view-projection,
    // material colours and texture and the lightmap texture. The number of subsets drawn.
    uint32_t RenderScene(const ldxRenderView& rView, ID3DXEffect* pEffect,
                         IDirect3DBaseTexture9* pLightmap);

private:
    uint32_t RenderTechnique(uint32_t uTechnique, const ldxRenderView& rView, ID3DXEffect* pEffect);

    lcArray<lgObject*> m_aVisible; // borrowed: objects leave before they are deleted
};
