#pragma once
#include <cstdint>

#include "cresidentcarbonus.h" // cResidentCarBonus, the base

// The homing mortar: no body while it lives; the server chooses its target car (order 108) and
// the target shows the mortar marker. When it starts dying it explodes on its target (unless it
// has none, the target is its launcher, or the target left the world) and dies after
// "ExplosionTime" seconds.
class cResidentCarBonusMortar : public cResidentCarBonus
{
public:
    ~cResidentCarBonusMortar() override; // "close before destroy"
    void Init(cWorldControllers* pWorldControllers, cResidentController* pResidents,
              uint32_t uLauncherID, int32_t ePlayer);
    void Close() override;
    int32_t GetBonusType() const override { return 10; }
    uint32_t GetTargetID() const override { return m_uTargetID; }

    uint32_t GetExplosionSphere() const { return m_uExplosionSphere; }
    bool HasExploded() const { return m_bExploded; }

private:
    void PreStep() override { UpdateFromStampedFrames(); }
    void DyingStep() override;
    bool TakesMatrix() const override { return true; }
    bool ProcessOwnOrder(const sOrder* pOrder) override; // 108: the target

    void StartExplosion();
    void SetTarget(uint32_t uTargetID);
    void ShowMarker(uint32_t uCarID, bool bVisible) const;

    bool m_bMortarInit = false;
    uint32_t m_uTargetID = 0;
    uint32_t m_uExplosionSphere = 0;
    double m_tDyingStart = k_LOWEST_TIME; // engine seconds
    uint32_t m_uHitSound = 0;
    bool m_bExploded = false;
};
