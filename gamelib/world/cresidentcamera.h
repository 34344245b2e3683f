#pragma once
#include <cstdint>

#include "cresident.h"        // cResident, the base
#include "lcarray.h"          // lcArray, in FitTargets
#include "lgcamerasettings.h" // lgCameraSettings, held by value

class cAtomicObject;
class cResidentController;
class cWorldControllers;
struct sOrderCameraCreate;

struct sTargetSphere
{
    P3d m_vCentre;
    float m_fRadius;
};

// One camera of the world: its placement and lens, and per rendered frame and view the view
// matrix: onto a followed car, aimed at a view target, or gliding toward its own matrix. Kinds:
// 0 free, 1 player or scripted, 2 replay. Main thread only.
class cResidentCamera : public cResident
{
public:
    static constexpr uint32_t k_MAX_VIEWS = 4;
    static constexpr uint32_t k_KIND_REPLAY = 2;
    static constexpr uint32_t k_SCRIPT_POINT_OF_VIEW = 4;
    static constexpr float k_POV_REPLAY_REACH = 150.0f; // a point-of-view camera's, in replays
    static constexpr float k_SPHERE_RADIUS = 5.0f;
    static constexpr float k_FREE_FLUIDITY = 100.0f;

    struct sCameraDatas // the values of creation orders 2, 3 and 4
    {
        lcStringAlloc m_sName;
        uint32_t m_uKind = 0;
        uint32_t m_uScriptType = 0;
        lgMatrix m_mBase;
        lgCameraSettings m_sSettings;
        float m_fRadius = 0.0f;
        P3d m_vAimPoint = P3d(0, 0, 0);
        float m_fStrength = 0.0f;
        float m_fDistanceMin = 0.0f;
        float m_fMaxAimingDistance = 0.0f;
        P3d m_vDetectionDown = P3d(0, 0, 0);
        P3d m_vDetectionUp = P3d(0, 0, 0);
    };
    // The values of a level's scripted camera (order 2).
    static sCameraDatas DatasOf(const sOrderCameraCreate& rOrder);

    ~cResidentCamera() override; // "close before destroy"
    void Init(cWorldControllers* pWorldControllers, cResidentController* pResidentTable,
              const sCameraDatas& rDatas);
    void Close() override;
    void ProcessOrder(const sOrder* pOrder) override;
    void GetInfo(sComDatas& rInfo) const override;
    uint32_t GetMainObjectID() const override { return m_uSphereID; }

    void UpdateView(uint32_t uView); // once per rendered frame per view that shows it
    // Slides the camera along the line from its base toward rTarget so that the spheres stay in
    // view; the score, or -1 when rTarget is beyond the maximum aiming distance.
    float FitTargets(const lcArray<sTargetSphere>& rSpheres, const P3d& rTarget);

    const lgCameraSettings& GetCameraSettings() const { return m_sSettings; }
    const lgMatrix& GetViewMatrix() const { return m_mView; }
    uint32_t GetKind() const { return m_uKind; }
    uint32_t GetAttachedObjectID() const { return m_uAttachedObjectID; }
    bool HasDetectionBox() const { return m_pDetection != nullptr; }
    uint32_t GetDetectionBoxID() const; // 0 without a detection box

private:
    void Attach(uint32_t uCarID, bool bAttach);
    void SetViewTarget(const sOrder* pOrder);
    void SetMatrixFromOrder(const sOrder* pOrder);
    void CreateDetectionBox(const P3d& rDown, const P3d& rUp);
    void CreateSphere();

    struct sViewTarget
    {
        bool m_bEnabled;
        uint32_t m_uObjectID;
        uint32_t m_uResidentID;
    };

    bool m_bInit = false;
    lgCameraSettings m_sSettings;
    uint32_t m_uKind = 0;
    uint32_t m_uScriptType = 0;
    cWorldControllers* m_pWorldControllers = nullptr; // borrowed
    cResidentController* m_pResidentTable = nullptr;  // borrowed: the world's
    uint32_t m_uAttachedObjectID = 0;                 // the followed car, 0: none
    lgMatrix m_mView;
    lgMatrix m_mBase;
    P3d m_vAimPoint = P3d(0, 0, 0);
    float m_fStrength = 0.0f;
    float m_fDistanceMin = 0.0f;
    float m_fRadius = 0.0f;
    float m_fMaxAimingDistance = 0.0f;
    cAtomicObject* m_pDetection = nullptr; // owned
    sViewTarget m_asViewTargets[k_MAX_VIEWS] = {};
    uint32_t m_uSphereID = 0;
};
