#pragma once
#include <cstdint>

#include "cresidentcarbonus.h" // cResidentCarBonus, the base

// The trap: dropped behind the launcher with an immaterial static validation sphere; the
// challenge's collision handling turns a touch into the car's trap hit. A mesh, an optional
// particle mesh and an optional looping sound.
class cResidentCarBonusTrap : public cResidentCarBonus
{
public:
    ~cResidentCarBonusTrap() override; // "close before destroy"
    void Init(cWorldControllers* pWorldControllers, cResidentController* pResidents,
              uint32_t uLauncherID, int32_t ePlayer);
    void Close() override;
    int32_t GetBonusType() const override { return 5; }

    uint32_t GetSphereID() const { return m_uSphereID; }

private:
    void DyingStep() override { m_eLifeStatus = E_CARBONUS_STATUS_DEAD; } // one step

    uint32_t m_uSoundID = 0;
    uint32_t m_uSphereID = 0;
    bool m_bTrapInit = false;
};
