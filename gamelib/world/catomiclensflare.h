#pragma once
#include <cstdint>

#include "catomicobject.h" // cAtomicObject, the base

class cResident;
class cResidentController;
class cWorldControllers;
struct sLensFlareDatas;

// An atomic that draws a lens flare and decides per local view whether it shows, by casting a
// ray from the view's camera to it through the collision engine each simulation step; the
// intensity fades in and out over 0.2 s of simulation. Listed by the lens-flare manager from
// Init to Close. Main thread only.
class cAtomicLensFlare : public cAtomicObject
{
public:
    static constexpr uint32_t k_MAX_VIEWS = 4;
    static constexpr float k_MAX_VIEW_DISTANCE = 300.0f;
    static constexpr double k_FADE_SECONDS = 0.2;

    ~cAtomicLensFlare() override; // "close before destroy"
    void Close() override;
    void UpdateSubObject(uint32_t uView) override;

    using cAtomicObject::Init;
    // bOccludedByOwnResident: contacts with the own resident's objects hide the flare too.
    void Init(cEngines* pEngines, cWorldControllers* pWorldControllers,
              cResidentController* pResidentTable, uint32_t uOwner,
              const sLensFlareDatas& rLensFlare, bool bOccludedByOwnResident, bool bSecondFlag);
    void PlaceRays();  // once per simulation step, before the collision pass
    void UpdateFade(); // once per simulation step, after it
    void SetEnabled(bool bEnabled) { m_bEnabled = bEnabled; }
    bool IsEnabled() const { return m_bEnabled; }

    float GetIntensity(uint32_t uView) const { return m_afIntensity[uView]; }
    bool IsCandidate(uint32_t uView) const { return m_abCandidate[uView]; }
    uint32_t GetRayID(uint32_t uView) const { return m_auRayIDs[uView]; }
    float GetShownIntensity() const { return m_fShownIntensity; }

private:
    bool IsHidden(uint32_t uView) const;
    static P3d EyeOf(const cResident& rCamera);

    bool m_bInitFlare = false;
    cWorldControllers* m_pWorldControllers = nullptr; // borrowed
    cResidentController* m_pResidentTable = nullptr;  // borrowed
    bool m_bEnabled = false;
    bool m_bIgnoreOwnResident = false;
    float m_fFadeStep = 0.0f;   // per simulation step
    float m_fConeCosine = 0.0f; // of "LensFlareConeAngle"
    uint32_t m_auRayIDs[k_MAX_VIEWS] = {};
    float m_afIntensity[k_MAX_VIEWS] = {};
    bool m_abCandidate[k_MAX_VIEWS] = {};
    float m_fShownIntensity = 0.0f; // handed to the graph object in the last view update
};
