#pragma once
#include <cstdint>

#include "cresidentgenerictrackpart.h" // cResidentGenericTrackPart, the base

struct sOrderLoopingCreate;

// A track part with a loop trigger: the client challenges turn a car's contact with the
// trigger into a loop force on the car.
class cResidentLooping : public cResidentGenericTrackPart
{
public:
    ~cResidentLooping() override; // "close before destroy"
    void Init(cWorldControllers* pWorldControllers, const lcStringAlloc& rName,
              const char* pMeshFile, const char* pCollisionMeshFile, const lgMatrix& rPlacement,
              const P3d& rBoxDown, const P3d& rBoxUp, bool bTransparency, uint32_t uShadowStyle,
              bool bLightmapShadow, bool bCollisionMeshReceiveFX, float fRoughness,
              float fLoopForceFactor, uint8_t uPlaySound, bool bInverted);
    void Init(cWorldControllers* pWorldControllers, const sOrderLoopingCreate& rOrder);
    void Close() override;
    void ProcessOrder(const sOrder* pOrder) override;

    uint32_t GetLoopTriggerID() const { return m_uLoopTriggerID; }
    float GetLoopForceFactor() const { return m_fLoopForceFactor; }
    uint8_t GetPlaySound() const { return m_uPlaySound; }

private:
    bool m_bInit = false;
    uint32_t m_uLoopTriggerID = 0;
    float m_fLoopForceFactor = 0.0f; // at least 0
    uint8_t m_uPlaySound = 0;
};
