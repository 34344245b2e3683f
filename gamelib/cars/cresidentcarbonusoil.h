#pragma once
#include <cstdint>

#include "cresidentcarbonus.h" // cResidentCarBonus, the base

// The oil slick: dropped behind the launcher, it stays where it falls with an immaterial static
// sphere of "EffectRadius"; the challenge's collision handling turns a touch into the car's oil
// hit. Drawn as the "BonusMesh" picture projected straight down by a light of its own.
class cResidentCarBonusOil : public cResidentCarBonus
{
public:
    static constexpr uint32_t k_DYING_STEPS = 100;

    ~cResidentCarBonusOil() override; // "close before destroy"
    void Init(cWorldControllers* pWorldControllers, cResidentController* pResidents,
              uint32_t uLauncherID, int32_t ePlayer);
    void Close() override;
    void PreInterpolate() override; // the light's shadow caster follows the slick
    int32_t GetBonusType() const override { return 1; }

    uint32_t GetSphereID() const { return m_uSphereID; }
    uint32_t GetLightID() const { return m_uLightID; }
    const P3d& GetLightDirection() const { return m_vLightDirection; }

private:
    void DyingStep() override;
    void PlaceLight();
    void RemoveLight();

    uint32_t m_uLightID = 0;  // from the engines' light ids
    uint32_t m_uSphereID = 0;
    uint32_t m_uDyingLimit = k_DYING_STEPS, m_uDyingCounter = 0;
    P3d m_vLightPosition, m_vLightDirection;
    bool m_bOilInit = false;
};
