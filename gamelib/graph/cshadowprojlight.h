#pragma once
#include <cstdint>

#include "cshadow.h" // cShadow, the base

class lgLightManager;
class lgResourceCache;

// The shadow a projective light throws: its picture (or light pool) laid over the triangles
// inside its cone. Placed from the light manager's placement of its light.
class cShadowProjLight : public cShadow
{
public:
    static constexpr uint32_t k_LIGHT_VERTICES = 3;

    // The picture comes from the cache (released at Close); null or empty: none.
    void Init(int32_t iLightID, const sShadowSettings& rSettings, const sLightSettings& rLight,
              const char* pPicture, lgCollision* pCollision, lgDevice* pDevice,
              lgResourceCache* pCache, lgLightManager* pLights);
    void Close() override;
    void Update(const P3d& rPosition) override; // from the light's placement
    int32_t GetLightID() const { return m_iLightID; }

private:
    lgResourceCache* m_pCache = nullptr; // borrowed
    lgLightManager* m_pLights = nullptr; // borrowed
};
