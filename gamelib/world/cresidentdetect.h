#pragma once
#include <cstdint>

#include "cresidentobject.h" // cResidentObject, the base

struct sComDatas;

// A sphere or oriented box that the computer drivers and the challenges test points against.
class cResidentDetect : public cResidentObject
{
public:
    // The detection record of creation order 34 (orders 35 to 38 build it in the world).
    struct sDetectDatas
    {
        int32_t m_ePrimitive = 0;   // E_PRIMITIVES: sphere 1 or box 2
        P3d m_vSize = P3d(0, 0, 0); // full sizes along the zone's axes
        int32_t m_iDetectFlag = 0;
        int32_t m_eZoneRole = 0; // 2 AIDetect, 1 AIRepulsor, 0 plain zone
    };

    ~cResidentDetect() override; // "close before destroy"
    void Init(cWorldControllers* pWorldControllers, const sComDatas& rComDatas,
              const sDetectDatas& rDatas);
    void Close() override;
    void ProcessOrder(const sOrder* pOrder) override;
    uint32_t GetMainObjectID() const override { return m_uZoneObjectID; }

    // A point in world coordinates; an unknown primitive is reported and answers false.
    bool IsInside(const P3d& rPoint) const;
    const P3d& GetSize() const { return m_vSize; } // full sizes along the zone's axes
    int32_t GetZoneRole() const { return m_eZoneRole; } // 2 AIDetect, 1 AIRepulsor, 0 plain

private:
    bool m_bInit = false;
    P3d m_vSize = P3d(0, 0, 0);
    int32_t m_ePrimitive = 0;
    uint32_t m_uZoneObjectID = 0;
    int32_t m_iDetectFlag = 0;
    int32_t m_eZoneRole = 0;
};
