#pragma once
#include <cstdint>
#include <functional>
#include <map>

#include "lcstlallocator.h" // storage of the light map
#include "lglightmanager.h" // base class

class ldxDevice;
class ldxObject;

// The record kept per light: colours as floats 0..1, the cone's cosine and sine, half lengths.
struct ldxLight
{
    bool m_bOn = true;
    int32_t m_eLightingMethod = E_LIGHTINGMETHOD_STATIC;
    int32_t m_eLightShape = E_LIGHTSHAPE_DIRECTIONAL;
    float m_afColor[4] = {};
    float m_afSpecularColor[4] = {};
    float m_fRadius = 0.0f;
    float m_fCos = 1.0f;
    float m_fSin = 0.0f;
    P3d m_vHalfLengths;
    P3d m_vDirection; // zero until placed
    P3d m_vPosition;  // zero until placed
    uint32_t m_uLightAnimID = UINT32_MAX;
    float m_fAnimTime = 0.0f; // seconds
};

// The Direct3D light manager: keeps the lights by id (walked in increasing id order, which
// decides the ties of the selection: later ambient and directional lights overwrite, earlier
// ranged lights win) and fills the light set of a lit object, the "g_Lights" block of the
// effects. Created by the device at start-up. Main thread only.
class ldxLightManager : public lgLightManager
{
public:
    static constexpr uint32_t k_SET_FLOATS_ONE = 50; // 200 bytes: one ranged light
    static constexpr uint32_t k_SET_FLOATS_TWO = 62; // 248 bytes: two ranged lights
    static constexpr uint32_t k_DIRECTIONAL = 4;     // first float of directional slot 0
    static constexpr uint32_t k_DIRECTIONAL_FLOATS = 17;
    static constexpr uint32_t k_RANGED = 38; // first float of ranged slot 0
    static constexpr uint32_t k_RANGED_FLOATS = 12;

    ldxLightManager() = default;
    ~ldxLightManager() override; // "close before destroy" when still initialised
    void Init(ldxDevice* pDevice);
    // "Lights have not been removed from LightManager" when some remain (they are deleted).
    void Close();
    bool IsInit() const { return m_bInit; }

    void AddLight(int32_t iLight, const sLightSettings& rSettings) override;
    void RemoveLight(int32_t iLight) override;
    void* SetLightOn(int32_t iLight, bool bOn) override;
    void EnableLight(int32_t iLight, bool bOn) override;
    void SetFixedLight(int32_t iLight, uint32_t uIndex) override;
    void ResetFixedLights() override;
    void ForceAllLights() override;
    void SetLightAnimation(int32_t iLight, const lcStringAlloc& rName) override;
    void AnimateLight(int32_t iLight, float fSeconds) override;
    void* SetLightPlacement(int32_t iLight, const P3d& rPosition, const P3d& rDirection) override;
    void GetLightPlacement(int32_t iLight, P3d& rPosition, P3d& rDirection) override;
    ldxLight* FindLight(int32_t iLight) const;
    uint32_t GetLightCount() const { return static_cast<uint32_t>(m_lLights.size()); }

    // The object's light set, cleared and then filled from the lights that reach its bounding
    // sphere; nothing for an object without a light set or whose lights are kept (k_LIT clear).
    void SelectLights(const ldxObject& rObject) const;
    // The selection itself, for a set of one or two ranged lights. bDynamic: the object takes
    // dynamic lights; uStatic: 0 no static light, 1 every static light, 2 static directional
    // lights only; bBoxTest: directional lights limited to a box may light it.
    void SelectLights(float* pSet, uint32_t uRanged, const P3d& rCentre, float fRadius,
                      bool bDynamic, uint32_t uStatic, bool bBoxTest) const;
    // Every slot empty, the ambient colour (0, 0, 0, 1).
    static void ClearSet(float* pSet, uint32_t uRanged);
    static void FillDirectional(const ldxLight& rLight, float* pSlot);
    static void FillRanged(const ldxLight& rLight, float* pSlot);
    // Whether the sphere meets the light's cone (no length limit).
    static bool SphereInCone(const ldxLight& rLight, const P3d& rCentre, float fRadius);

private:
    using tLightMap = std::map<int32_t, ldxLight*, std::less<int32_t>,
                               lcStlAllocator<std::pair<const int32_t, ldxLight*>>>;
    void PlaceDirectional(float* pSet, const ldxLight& rLight, const P3d& rCentre, float fRadius,
                          bool bBoxTest) const;
    // Whether the light reaches the sphere, with its distance over radius for the ranking.
    static bool RangedReaches(const ldxLight& rLight, const P3d& rCentre, float fRadius,
                              float& rDistance);

    bool m_bInit = false;
    ldxDevice* m_pDevice = nullptr; // borrowed
    tLightMap m_lLights;            // owned lights
};
