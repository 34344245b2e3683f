#pragma once
#include <cstdint>

#include "cresidentobject.h" // cResidentObject, the base

struct sComDatas;

// A placeholder at a world matrix with one immaterial sphere and a value of its creation order.
class cResidentDummy : public cResidentObject
{
public:
    static constexpr float k_SPHERE_RADIUS = 5.0f;

    ~cResidentDummy() override; // "close before destroy"
    void Init(cWorldControllers* pWorldControllers, const sComDatas& rComDatas, int32_t iValue);
    void Close() override;
    void ProcessOrder(const sOrder* pOrder) override;
    uint32_t GetMainObjectID() const override { return m_uMainObjectID; }
    int32_t GetValue() const { return m_iValue; }

private:
    bool m_bInit = false;
    int32_t m_iValue = 0;
    uint32_t m_uMainObjectID = 0; // the sphere
};
