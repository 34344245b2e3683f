#pragma once
#include <cstdint>

#include "cresidentcarbonus.h" // cResidentCarBonus, the base

// The homing rocket: leaves the launcher at its launch matrix, flies at the record's "Speed"
// toward its target car (straight on without one) on a widening corkscrew, and explodes when the
// server turns it to dying. The explosion's effect on cars is the challenge's collision handling.
class cResidentCarBonusRocket : public cResidentCarBonus
{
public:
    ~cResidentCarBonusRocket() override; // "close before destroy"
    // fSpin: the first spin angle, degrees.
    void Init(cWorldControllers* pWorldControllers, cResidentController* pResidents,
              uint32_t uLauncherID, uint32_t uTargetID, int32_t ePlayer, float fSpin);
    void Close() override;
    int32_t GetBonusType() const override { return 0; }
    uint32_t GetTargetID() const override { return m_uTargetID; }

    const P3d& GetTargetDir() const { return m_fTargetDir; }
    uint32_t GetBoxID() const;
    uint32_t GetExplosionSphere() const { return m_uExplosionSphere; }
    uint32_t GetFlightBoxID() const; // the box it flies with; 0 before Init
    uint32_t GetExplosionSteps() const { return m_uExplosionSteps; }
    float GetWeave() const { return m_fWeave; }

private:
    void PreStep() override { UpdateFromStampedFrames(); }
    void LivingStep() override { Steer(); }
    void DyingStep() override;
    bool TakesMatrix() const override { return true; }
    void Steer();
    void StartExplosion();

    bool m_bRocketInit = false;
    P3d m_fTargetDir;                 // flight direction, not normalised
    uint32_t m_uTargetID = 0;         // 0: none
    cAtomicObject* m_pMesh = nullptr; // atoms: owned by the atom list
    cAtomicObject* m_pTrail = nullptr;
    cAtomicObject* m_pBox = nullptr;
    uint32_t m_uExplosionSphere = 0;
    uint32_t m_uExplosionSteps = 1, m_uExplosionCounter = 0;
    float m_fSpin = 0.0f; // degrees
    float m_fWeave = 0.0f;
    uint32_t m_uHitSound = 0;
};
