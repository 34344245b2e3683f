#include "sgraphorders.h"

#include <cstring>

namespace
{
float WordAsFloat(const sGraphNodeInfo& rInfo, uint32_t uWord)
{
    float f = 0.0f;
    std::memcpy(&f, &rInfo.m_auWords[uWord], sizeof(f));
    return f;
}
} // namespace

float GraphNodeInfo::GetBonusMotivation(const sGraphNodeInfo& rInfo, uint32_t uBonusType)
{
    return uBonusType < 12 ? WordAsFloat(rInfo, uBonusType) : 0.0f;
}

float GraphNodeInfo::GetWayMotiv(const sGraphNodeInfo& rInfo)
{
    return WordAsFloat(rInfo, 12);
}

int32_t GraphNodeInfo::GetRandomMotiv(const sGraphNodeInfo& rInfo)
{
    int32_t i = 0;
    std::memcpy(&i, &rInfo.m_auWords[13], sizeof(i));
    return i;
}

float GraphNodeInfo::GetSpeedMin(const sGraphNodeInfo& rInfo)
{
    return WordAsFloat(rInfo, 14);
}

float GraphNodeInfo::GetSpeedMax(const sGraphNodeInfo& rInfo)
{
    return rInfo.m_afLimits[0];
}

float GraphNodeInfo::GetSpeedExpected(const sGraphNodeInfo& rInfo)
{
    return rInfo.m_afLimits[1];
}

float GraphNodeInfo::GetRoadWidth(const sGraphNodeInfo& rInfo)
{
    return rInfo.m_afLimits[2];
}
