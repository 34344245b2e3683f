#pragma once
#include <cstdint>

#include "cresidentgenerictrackpart.h" // cResidentGenericTrackPart, the base

// A track part with a validation box that the race rules watch; may be hidden (no mesh
// collision) and may carry a looping sound.
class cResidentCheckpoint : public cResidentGenericTrackPart
{
public:
    ~cResidentCheckpoint() override; // "close before destroy"
    void Init(cWorldControllers* pWorldControllers, const lcStringAlloc& rName,
              const char* pMeshFile, const char* pCollisionMeshFile, const lgMatrix& rPlacement,
              const P3d& rBoxDown, const P3d& rBoxUp, bool bTransparency, uint32_t uShadowStyle,
              bool bLightmapShadow, bool bCollisionMeshReceiveFX, const char* pSoundFile,
              const P3d& rSoundPosition, float fRoughness, bool bInverted, bool bHidden,
              uint32_t uChallengeValue);
    void Close() override;
    void ProcessOrder(const sOrder* pOrder) override;

    uint32_t GetValidationBoxID() const { return m_uValidationBoxID; }
    uint32_t GetChallengeValue() const { return m_uChallengeValue; }
    uint32_t GetSoundID() const { return m_uSound; }

private:
    bool m_bInit = false;
    uint32_t m_uSound = 0;
    uint32_t m_uValidationBoxID = 0;
    uint32_t m_uChallengeValue = 0; // set by the challenge that creates it
};
