#pragma once
#include <cstdint>

#include "cshadow.h" // sShadowSettings, held by value
#include "lcarray.h" // the shadow lists, held by value

class cShadowProjLight;
class lgLightManager;
class lgResourceCache;

// The projected shadows of the world: the caster shadows of objects and the shadows of
// projective lights, with the default settings. Made by the graph engine, g_pShadowManager
// while it exists; the residents that add shadows close and delete them. Main thread only.
class cShadowManager
{
public:
    cShadowManager();          // "g_pShadowManager == NULL"
    virtual ~cShadowManager(); // "close before destroy"; clears g_pShadowManager
    // The services every shadow uses, borrowed for the manager's life.
    void Init(const sShadowSettings& rSettings, lgCollision* pCollision, lgDevice* pDevice,
              lgResourceCache* pCache, lgLightManager* pLights);
    void Close(); // empties the caster list without deleting its shadows
    bool IsInit() const { return m_bInit; }

    cShadow* AddShadow(uint32_t uCasterID, const sShadowSettings& rSettings);
    // A projective-picture light takes fixed settings whatever the manager's are.
    cShadowProjLight* AddProjLight(int32_t iLightID, const sLightSettings& rLight,
                                   const char* pPicture);
    void RemoveShadow(cShadow* pShadow); // out of its list, not deleted
    void SetLightShadowPosition(int32_t iLightID, const P3d& rPosition);
    // Before each collision pass, for the views shown; the caster shadows only with bCasters.
    void UpdateCasting(uint32_t uViews, bool bCasters = true);
    // In a view: the light shadows, then the caster shadows, each from the last to the first.
    void Draw();
    void ClearDrawn(); // the end of a frame
    cShadow* FindCasterShadow(uint32_t uCasterID) const; // the last one of that caster
    cShadowProjLight* FindLightShadow(int32_t iLightID) const; // the last one of that light

    const sShadowSettings& GetSettings() const { return m_sSettings; }
    uint32_t GetCasterShadowCount() const { return m_apCasterShadows.GetSize(); }
    cShadow* GetCasterShadow(uint32_t u) const { return m_apCasterShadows[u]; }
    uint32_t GetLightShadowCount() const { return m_apLightShadows.GetSize(); }
    cShadowProjLight* GetLightShadow(uint32_t u) const { return m_apLightShadows[u]; }

private:
    bool m_bInit = false;
    lcArray<cShadow*> m_apCasterShadows;         // borrowed
    lcArray<cShadowProjLight*> m_apLightShadows; // borrowed
    sShadowSettings m_sSettings;
    lgCollision* m_pCollision = nullptr;
    lgDevice* m_pDevice = nullptr;
    lgResourceCache* m_pCache = nullptr;
    lgLightManager* m_pLights = nullptr;
};

extern cShadowManager* g_pShadowManager;
