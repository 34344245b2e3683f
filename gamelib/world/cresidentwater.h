#pragma once
#include <cstdint>

#include "cresidentobject.h" // cResidentObject, the base

struct sComDatas;
struct sWaterDatas;

// A water body: surface mesh, optional collision mesh with soft contacts, a sound, and the
// Freeze flag that the challenge rules read.
class cResidentWater : public cResidentObject
{
public:
    static constexpr float k_PLACEHOLDER_RADIUS = 10.0f;

    ~cResidentWater() override; // "close before destroy"
    void Init(cWorldControllers* pWorldControllers, const sComDatas& rComDatas,
              const sWaterDatas& rDatas);
    void Close() override;
    void ProcessOrder(const sOrder* pOrder) override;
    uint32_t GetMainObjectID() const override { return m_uMainObjectID; }
    bool IsFreeze() const { return m_bFreeze; }
    float GetSoundRadius() const { return m_fSoundRadius; }

private:
    bool m_bInit = false;
    uint32_t m_uSound = 0;
    uint32_t m_uMainObjectID = 0;
    bool m_bFreeze = false;
    float m_fSoundRadius = 1.0f; // bounding-sphere radius that sets the sound's distance
};
