#pragma once
#include <cstddef>
#include <cstdint>

#include "lcstringfixed.h" // unused names of the descriptor, held by value
#include "p3d.h"           // lengths, held by value

class lcStringAlloc;
class lgObject;

enum E_LIGHTSHAPE : int32_t
{
    E_LIGHTSHAPE_DIRECTIONAL = 0, // optionally limited to a box
    E_LIGHTSHAPE_AMBIENT = 1,     // no position
    E_LIGHTSHAPE_POINT = 2,
    E_LIGHTSHAPE_SPOT = 3,
    E_LIGHTSHAPE_SPOTSOFT = 4,
    E_LIGHTSHAPE_MAX
};

// 2 and 4 belong to the projected shadows and take part in no light set; 3 is refused.
enum E_LIGHTINGMETHOD : int32_t
{
    E_LIGHTINGMETHOD_STATIC = 0,
    E_LIGHTINGMETHOD_DYNAMIC = 1,
    E_LIGHTINGMETHOD_PROJECTIVE_LIGHT = 2,
    E_LIGHTINGMETHOD_PROJECTIVE_PICTURE = 4,
    E_LIGHTINGMETHOD_MAX
};

// A light: also built without a descriptor for car lights, the jump challenge and shadows.
// Colours hold red, green, blue and alpha in memory order.
struct sLightSettings
{
    float m_fConeAngle = 0.0f; // radians
    float m_fRadius = 0.0f;
    P3d m_vLengths;
    uint32_t m_uColor = 0xff000000u;
    uint32_t m_uSpecularColor = 0xff000000u;
    int32_t m_eLightShape = 5;
    int32_t m_eLightingMethod = 0;
    bool m_bDontCastShadow = false;
    bool m_bLightAnimate = false;
    uint32_t m_uUnused = 0;
    lcStringFixed<126> m_asUnused[2];
};
static_assert(sizeof(sLightSettings) == 300 && offsetof(sLightSettings, m_uUnused) == 40 &&
              offsetof(sLightSettings, m_asUnused) == 44);

// The lights of the scene by positive id: light residents add, place, switch, animate and
// remove them; lit objects select theirs from them each frame. Created by the device, published
// as g_pLightManager (one at a time). Main thread only.
class lgLightManager
{
public:
    lgLightManager();
    virtual ~lgLightManager(); // clears g_pLightManager
    lgLightManager(const lgLightManager&) = delete;
    lgLightManager& operator=(const lgLightManager&) = delete;

    // An id already present is reported and replaced.
    virtual void AddLight(int32_t iLight, const sLightSettings& rSettings) = 0;
    virtual void RemoveLight(int32_t iLight) = 0;
    // The light (opaque to callers), or null for an absent id.
    virtual void* SetLightOn(int32_t iLight, bool bOn) = 0;
    // Fixed-function operations: reported, nothing done.
    virtual void EnableLight(int32_t iLight, bool bOn) = 0;
    virtual void SetFixedLight(int32_t iLight, uint32_t uIndex) = 0;
    virtual void ResetFixedLights() = 0;
    virtual void ForceAllLights() = 0;
    // "Lights/" + name through the animation manager; the light must exist.
    virtual void SetLightAnimation(int32_t iLight, const lcStringAlloc& rName) = 0;
    virtual void AnimateLight(int32_t iLight, float fSeconds) = 0;
    virtual void* SetLightPlacement(int32_t iLight, const P3d& rPosition,
                                    const P3d& rDirection) = 0;
    // Zero vectors for an absent id.
    virtual void GetLightPlacement(int32_t iLight, P3d& rPosition, P3d& rDirection) = 0;
};

extern lgLightManager* g_pLightManager;
