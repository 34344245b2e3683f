#pragma once
#include <cstdint>

#include "cresident.h"        // cResident, the base
#include "sdescriptordatas.h" // sLightSettings, held by value

class cResidentController;
class lgShapeManager;
class cWorldControllers;
struct sOrderLightCreate;

// A light of the level or of a car: listed with the world controllers by lighting method, may
// follow the light anchor of the resident it is attached to, and answers its strength at a
// point for the choice of shadow lights. Main thread only.
class cResidentLight : public cResident
{
public:
    static constexpr int32_t k_SHAPE_AMBIENT = 1;
    static constexpr int32_t k_SHAPE_POINT = 2;
    static constexpr int32_t k_SHAPE_SPOT = 3;
    static constexpr int32_t k_SHAPE_SPOTSOFT = 4;
    static constexpr int32_t k_METHOD_DYNAMIC = 1;
    static constexpr float k_SPHERE_RADIUS = 5.0f;

    ~cResidentLight() override; // "close before destroy"
    void Init(cWorldControllers* pWorldControllers, cResidentController* pResidentTable,
              const lcStringAlloc& rName, const P3d& rPosition, const P3d& rDirection,
              const sLightSettings& rSettings);
    void Init(cWorldControllers* pWorldControllers, cResidentController* pResidentTable,
              const sOrderLightCreate& rOrder);
    void Close() override;
    void ProcessOrder(const sOrder* pOrder) override;
    void GetInfo(sComDatas& rInfo) const override;
    uint32_t GetMainObjectID() const override { return m_uSphereID; }

    void SetPositionDirection(const P3d& rPosition, const P3d& rDirection);
    void UpdateLight(); // per frame, methods 1, 2 and 4
    float IntensityAt(const P3d& rPoint) const;
    void ShowDummy(bool bVisible);

    const sLightSettings& GetSettings() const { return m_sLightSettings; }
    const P3d& GetPosition() const { return m_Position; }
    const P3d& GetDirection() const { return m_Direction; }
    uint32_t GetAttachedResident() const { return m_uAttached; }
    uint32_t GetGraphLightID() const { return m_uGraphLightID; } // its id in the light manager
    bool IsDummyShown() const { return m_bDummyShown; }

private:
    lgShapeManager* ShapeManager() const; // the render device's, null without one
    void FollowAttachment(); // an attached light takes its anchor's place
    void RemoveLightShadows();

    bool m_bInit = false;
    sLightSettings m_sLightSettings;
    P3d m_Position = P3d(0, 0, 0);
    P3d m_Direction = P3d(0, 0, 1); // unnormalised
    uint32_t m_uGraphLightID = 0;
    cWorldControllers* m_pWorldControllers = nullptr; // borrowed
    cResidentController* m_pResidentTable = nullptr;  // borrowed: the world's
    uint32_t m_uAttached = 0;
    uint32_t m_uSphereID = 0;
    bool m_bDummyShown = false;
};
