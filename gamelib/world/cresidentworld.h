#pragma once
#include <cstdint>

#include "cresidentobject.h" // cResidentObject, the base
#include "lcarray.h"         // lcArray, held by value

class lgDevice;
class lgTexture;
struct sWorldSettings;

// The resident that carries the level's universe: the universe mesh, six planes closing the
// world box, one static box per section of the universe's collision file and the preloaded
// car-bonus meshes. One per loaded map; Close undoes the universe and empties the render caches
// of the level (every cached object goes, so the world is the last resident of a map to close).
class cResidentWorld : public cResidentObject
{
public:
    static constexpr uint32_t k_WORLD_PLANES = 6;
    static constexpr uint32_t k_PRELOADED_BONUS_MESHES = 9;

    ~cResidentWorld() override; // "close before destroy"
    void Init(cWorldControllers* pWorldControllers, int32_t iUniverse);
    void Close() override;
    void ProcessOrder(const sOrder* pOrder) override;
    uint32_t GetPreloadedTextureCount() const { return m_apPreloadedTextures.GetSize(); }

private:
    void SetUpEngines(const sWorldSettings& w);
    void ShowSkybox(const sWorldSettings& w);
    void AddWorldPlanes();
    void AddCollisionBoxes(const char* pCollisionFile);
    void PreloadBonusMeshes();
    void PreloadMesh(const char* pFile, bool bTransparency);
    void PreloadTexture(const char* pFile);
    void ReleaseLevelCaches();
    lgDevice* GetRenderDevice() const;

    bool m_bInit = false;
    // One reference each on the resource cache's textures, from their preload order to Close.
    lcArray<lgTexture*> m_apPreloadedTextures;
};
