#pragma once
#include <cstdint>

#include "cresidentobject.h" // cResidentObject, the base

struct sComDatas;
struct sForceEmitterDatas;

// A decor mesh with an immaterial special box inside which the client challenge pushes cars by
// a fixed force, computed once at Init in world axes (a later move keeps the direction).
class cResidentForceEmitter : public cResidentObject
{
public:
    static constexpr float k_PLACEHOLDER_RADIUS = 10.0f;

    ~cResidentForceEmitter() override; // "close before destroy"
    void Init(cWorldControllers* pWorldControllers, const sComDatas& rComDatas,
              const sForceEmitterDatas& rDatas);
    void Close() override;
    void ProcessOrder(const sOrder* pOrder) override;
    uint32_t GetMainObjectID() const override { return m_uMainObjectID; }

    const P3d& GetForce() const { return m_vForce; }
    uint32_t GetZoneObjectID() const { return m_uZoneObjectID; }

private:
    void AddCollision(const sForceEmitterDatas& rDatas, bool bHasMesh);

    bool m_bInit = false;
    uint32_t m_uSound = 0;
    uint32_t m_uZoneObjectID = 0; // the special box
    P3d m_vForce = P3d(0, 0, 0);  // world axes
    uint32_t m_uMainObjectID = 0; // the mesh, or the placeholder sphere
};
