#pragma once
#include <cstdint>

#include "lcarray.h" // lcArray, held by value
#include "p3d.h"     // P3d, held by value

class cEngines;
class cLensFlareManager;
class cResidentController;
class cResidentObject;
class cSoundEventManager;

// The cross-resident bookkeeping of a world: which residents are interpolated each frame, the
// lights by lighting method, the shadow casters, each local view's camera and listener, the
// replay cameras and the objects they follow, the cars. Owns the sound-event and lens-flare
// managers. One per world, initialised with each world. Lists are never compacted: a removed
// entry becomes 0 and keeps its place. Main thread only.
class cWorldControllers
{
public:
    static constexpr uint32_t k_MAX_VIEWS = 4;
    static constexpr uint32_t k_REPLAY_CAMERA_KIND = 2;

    struct sShadowEntry
    {
        uint32_t m_uResidentID; // 0: removed
        uint32_t m_uStyle;
    };
    struct sViewRecord
    {
        P3d m_vLastListenerPosition;
        uint32_t m_uListenerTarget; // resident id, 0: none
        bool m_bReset;
    };
    // Light lists by lighting method: 0; 1 (dynamic); 2 and 4 (projective); 3.
    enum E_LIGHT_LISTS : uint32_t
    {
        E_LIGHT_LIST_METHOD0 = 0,
        E_LIGHT_LIST_DYNAMIC,
        E_LIGHT_LIST_PROJECTIVE,
        E_LIGHT_LIST_METHOD3,
        E_LIGHT_LIST_MAX
    };

    cWorldControllers();          // creates both managers
    virtual ~cWorldControllers(); // "close before destroy"
    void Init(cEngines* pEngines, cResidentController* pResidentTable);
    void Close();

    // Moving objects: every resident object, interpolated each frame.
    void AddMovingObject(uint32_t uID);
    void RemoveMovingObject(uint32_t uID); // "object not found" when absent
    // Ratio of this frame from the time before the next simulation step (seconds), then every
    // listed resident's display matrix moves toward its simulation matrix by it.
    void InterpolateMovingObjects(double dTimeBeforeStep);
    float ComputeRatio(double dTimeBeforeStep) const;
    float GetRatio() const { return m_fRatio; }
    const lcArray<uint32_t>& GetMovingObjects() const { return m_auMovingObjects; }

    void AddShadowCaster(uint32_t uID, uint32_t uStyle);
    void RemoveShadowCaster(uint32_t uID); // "%d ID not found" when absent
    const lcArray<sShadowEntry>& GetShadowList() const { return m_asShadows; }

    // Lights: a method above 4 is reported ("unknown lighting method") and not listed.
    bool RegisterLight(uint32_t uLightID, int32_t iLightingMethod);
    void RemoveLight(uint32_t uLightID, int32_t iLightingMethod);
    const lcArray<uint32_t>& GetLightList(uint32_t eList) const { return m_aauLights[eList]; }

    void AddObjectToFollow(uint32_t uID);
    void RemoveObjectToFollow(uint32_t uID);
    const lcArray<uint32_t>& GetObjectsToFollow() const { return m_auObjectsToFollow; }
    void RegisterCar(uint32_t uID);
    void RemoveCar(uint32_t uID); // "target not found" when absent
    const lcArray<uint32_t>& GetCars() const { return m_auCars; } // 0: a free entry

    // Cameras: a replay camera (kind 2) joins the replay cameras, any other the cameras.
    void RegisterCamera(uint32_t uCameraID, uint32_t uKind);
    void RemoveCamera(uint32_t uCameraID, uint32_t uKind);
    void SetViewCamera(uint32_t uCameraID, uint32_t uView);
    // The render device takes the camera's settings (planes, field of view, clear colour) for
    // the view, with the graph engine's rectangle of that view.
    void GiveCameraSettings(uint32_t uCameraID, uint32_t uView) const;
    uint32_t GetViewCamera(uint32_t uView) const;
    int32_t GetReplayView() const { return m_iReplayView; }
    uint32_t GetReplayCameraID() const { return m_uReplayCameraID; }
    const lcArray<uint32_t>& GetReplayCameras() const { return m_auReplayCameras; }
    const lcArray<uint32_t>& GetCameras() const { return m_auCameras; }
    // Set by the replay manager while a replay plays back: recorded body states then drive the
    // primitives.
    void SetPlayingBack(bool bPlayingBack) { m_bPlayingBack = bPlayingBack; }
    bool IsPlayingBack() const { return m_bPlayingBack; }
    // Set by a run with no window (benchmarks, tools): no view ever draws this world, so the
    // cars' head-up displays and chase cameras are left as they are. Kept across Init.
    void SetHeadless(bool bHeadless) { m_bHeadless = bHeadless; }
    bool IsHeadless() const { return m_bHeadless; }

    // Per rendered frame: lights of methods 1, 2 and 4 follow their residents.
    void UpdateLights();
    // Per rendered frame: each shadow caster's brightest light (methods 0 and 1) aims its shadows.
    void UpdateShadowLights();
    // The index in the replay cameras of the camera that best frames the objects to follow; -1.
    int32_t ChooseReplayCamera();
    // Per rendered frame: every view with a camera has its view matrix updated by it.
    void UpdateViews();
    // The light of a shadow caster (0: none): the brightest at the position for its style.
    uint32_t ChooseShadowLight(const P3d& rPosition, uint32_t uStyle) const;

    // Listeners: the view's target, 0 for the camera itself.
    void SetListenerTarget(uint32_t uView, uint32_t uResidentID);
    void ClearListenerTarget(uint32_t uResidentID); // every view listening from it
    bool IsViewTarget(uint32_t uResidentID) const;
    const sViewRecord& GetViewRecord(uint32_t uView) const { return m_asViews[uView]; }
    uint32_t GetListenerCount() const { return m_uListenerCount; }
    // Once per simulation step: one listener per view with a camera.
    void UpdateListeners();

    cSoundEventManager* GetSoundEventManager() const { return m_pSoundEvents; }
    cLensFlareManager* GetLensFlareManager() const { return m_pLensFlares; }
    cResidentController* GetResidentTable() const { return m_pResidentTable; }
    cEngines* GetEngines() const { return m_pEngines; }
    bool IsInit() const { return m_bInit; }

private:
    cResidentObject* FindObject(uint32_t uID) const;
    static void AddToFirstFree(lcArray<uint32_t>& rList, uint32_t uID);
    static bool ZeroFirst(lcArray<uint32_t>& rList, uint32_t uID);
    static int32_t LightListOf(int32_t iLightingMethod); // -1 when unknown

    bool m_bInit = false;
    cEngines* m_pEngines = nullptr;                  // borrowed
    cResidentController* m_pResidentTable = nullptr; // borrowed: the world's
    cSoundEventManager* m_pSoundEvents = nullptr;    // owned
    cLensFlareManager* m_pLensFlares = nullptr;      // owned
    lcArray<sShadowEntry> m_asShadows;
    float m_fRatio = 0.0f;
    lcArray<uint32_t> m_auMovingObjects;
    lcArray<uint32_t> m_aauLights[E_LIGHT_LIST_MAX];
    sViewRecord m_asViews[k_MAX_VIEWS] = {};
    uint32_t m_uListenerCount = 0;
    uint32_t m_auViewCameras[k_MAX_VIEWS] = {};
    uint32_t m_uReplayCameraID = 0;
    lcArray<uint32_t> m_auObjectsToFollow;
    lcArray<uint32_t> m_auReplayCameras;
    lcArray<uint32_t> m_auCameras;
    int32_t m_iReplayView = -1;
    bool m_bPlayingBack = false;
    bool m_bHeadless = false;
    lcArray<uint32_t> m_auCars;
};
