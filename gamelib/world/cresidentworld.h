#pragma once
#include <cstdint>

#include "cresidentobject.h" // cResidentObject, the base
#include "lcstringvector.h"  // lcStringVector, held by value

struct sWorldSettings;

// The resident that carries the level's universe: the universe mesh, six planes closing the
// world box, one static box per section of the universe's collision file and the preloaded
// car-bonus meshes. One per loaded map; Close undoes the universe.
class cResidentWorld : public cResidentObject
{
public:
    static constexpr uint32_t k_WORLD_PLANES = 6;
    static constexpr uint32_t k_PRELOADED_BONUS_MESHES = 9;

    ~cResidentWorld() override; // "close before destroy"
    void Init(cWorldControllers* pWorldControllers, int32_t iUniverse);
    void Close() override;
    void ProcessOrder(const sOrder* pOrder) override;
    uint32_t GetPreloadedTextureCount() const { return m_asPreloadedTextures.Size(); }

private:
    void SetUpEngines(const sWorldSettings& w);
    void ShowSkybox(const sWorldSettings& w);
    void AddWorldPlanes();
    void AddCollisionBoxes(const char* pCollisionFile);
    void PreloadBonusMeshes();
    void PreloadMesh(const char* pFile, bool bTransparency);

    bool m_bInit = false;
    lcStringVector m_asPreloadedTextures; // names held until Close
};
