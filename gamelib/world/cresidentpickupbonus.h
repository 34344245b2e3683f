#pragma once
#include <cstdint>

#include "cresidentobject.h" // cResidentObject, the base

struct sOrderPickUpBonusCreate;

// A car-bonus box: taken by a car (order 101: hidden, no contacts) and respawned by the rules
// after its reload time with a new bonus (order 102).
class cResidentPickUpBonus : public cResidentObject
{
public:
    static constexpr int32_t k_BONUS_NONE = 12; // E_CARBONUS_TYPE_NONE

    ~cResidentPickUpBonus() override; // "close before destroy"
    // A creation order without a mesh file is reported and refused: the resident stays closed.
    void Init(cWorldControllers* pWorldControllers, const sOrderPickUpBonusCreate& rOrder);
    void Close() override;
    void ProcessOrder(const sOrder* pOrder) override;
    uint32_t GetMainObjectID() const override { return m_uZoneObjectID; }

    int32_t GetBonusType() const { return m_eBonusType; }
    uint32_t GetAmount() const { return m_uAmount; }
    double GetReloadTime() const { return m_tReloadTime; }
    uint32_t GetRespawnSound() const { return m_uRespawnSound; }
    bool IsAvailable() const { return m_bAvailable; }

private:
    void ProcessRespawn(const sOrder* pOrder);

    bool m_bInit = false;
    uint32_t m_uSound = 0;
    uint32_t m_uZoneObjectID = 0; // trigger sphere
    uint32_t m_uShadowStyle = 0;
    uint32_t m_uMeshObjectID = 0;
    uint32_t m_uRespawnSound = 0;
    int32_t m_eBonusType = 0;
    uint32_t m_uAmount = 0;
    double m_tReloadTime = 0.0; // seconds
    bool m_bAvailable = false;
};
