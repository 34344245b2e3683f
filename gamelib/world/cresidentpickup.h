#pragma once
#include <cstdint>

#include "cresidentobject.h" // cResidentObject, the base

struct sOrderDefiCreate;

// A marker with a role that a car collects by driving through its trigger sphere: a defi marker
// (2), an achievement marker (3, 4) or a treasure-hunt target (5). The rules hide it (order
// 103) and put it back (104).
class cResidentPickUp : public cResidentObject
{
public:
    ~cResidentPickUp() override; // "close before destroy"
    void Init(cWorldControllers* pWorldControllers, const sOrderDefiCreate& rOrder);
    void Close() override;
    void ProcessOrder(const sOrder* pOrder) override;
    uint32_t GetMainObjectID() const override { return m_uZoneObjectID; }

    bool IsTaken() const { return m_bTaken; }
    int32_t GetRole() const { return m_eRole; }
    int32_t GetDefiIndex() const { return m_eDefiIndex; }
    uint32_t GetMeshObjectID() const { return m_uMeshObjectID; }

private:
    void SetTaken(bool bTaken);

    bool m_bInit = false;
    uint32_t m_uSound = 0;
    uint32_t m_uZoneObjectID = 0; // trigger sphere
    uint32_t m_uMeshObjectID = 0;
    bool m_bTaken = false;
    int32_t m_eRole = 0;
    int32_t m_eDefiIndex = 4;
};
