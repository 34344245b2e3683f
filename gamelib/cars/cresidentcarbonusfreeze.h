#pragma once
#include <cstdint>

#include "cresidentcarbonus.h" // cResidentCarBonus, the base

// The freeze ray: a homing projectile like the rocket that aims at a point above its target car,
// without spin or weave, and shows an impact when the server turns it to dying. The freeze of
// the car it hits is the car's and the challenge's.
class cResidentCarBonusFreeze : public cResidentCarBonus
{
public:
    ~cResidentCarBonusFreeze() override; // "close before destroy"
    void Init(cWorldControllers* pWorldControllers, cResidentController* pResidents,
              uint32_t uLauncherID, uint32_t uTargetID, int32_t ePlayer);
    void Close() override;
    int32_t GetBonusType() const override { return 8; }
    uint32_t GetTargetID() const override { return m_uTargetID; }

    const P3d& GetTargetDir() const { return m_fTargetDir; }
    uint32_t GetRaySphere() const;
    bool HasImpact() const { return m_uImpactCounter > 0; }

private:
    void PreStep() override { UpdateFromStampedFrames(); }
    void LivingStep() override { Steer(); }
    void DyingStep() override;
    bool TakesMatrix() const override { return true; }
    void Steer();
    void StartImpact();

    bool m_bFreezeInit = false;
    P3d m_fTargetDir;
    uint32_t m_uTargetID = 0;
    cAtomicObject* m_pMesh = nullptr; // atoms: owned by the atom list
    cAtomicObject* m_pRay = nullptr;
    uint32_t m_uImpactSteps = 1, m_uImpactCounter = 0;
    uint32_t m_uHitSound = 0;
};
