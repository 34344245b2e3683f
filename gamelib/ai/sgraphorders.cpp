/*
 * Packs a node slot and its driving data into the byte payload of an order, unpacks them again,
 * and reads single fields out of the data words.
 */
#include "sgraphorders.h"

#include <cstring>

#include "globals.h"
#include "sorder.h"

namespace
{
// Copies the bits instead of converting the number: the word 0x3F800000 gives 1.0f.
float WordAsFloat(const sGraphNodeInfo& rInfo, uint32_t uWord)
{
    float f = 0.0f;
    std::memcpy(&f, &rInfo.m_auWords[uWord], sizeof(f));
    return f;
}
} // namespace

static_assert(sizeof(sGraphNodeInfo) == 72, "node data travels in order 107");
// 4 bytes of slot and 72 of data make 76; the copies below rely on these sizes and check nothing
// themselves.
static_assert(sizeof(sOrderRoadGraphData::m_aData) == 4 + sizeof(sGraphNodeInfo));

void GraphOrders::PutNodeData(sOrderRoadGraphData& rOrder, uint32_t uSlot,
                              const sGraphNodeInfo& rInfo)
{
    std::memcpy(rOrder.m_aData, &uSlot, 4);
    std::memcpy(rOrder.m_aData + 4, &rInfo, sizeof(rInfo));
}

uint32_t GraphOrders::GetNodeDataSlot(const sOrderRoadGraphData& rOrder)
{
    uint32_t uSlot = 0;
    std::memcpy(&uSlot, rOrder.m_aData, 4);
    return uSlot;
}

void GraphOrders::GetNodeData(const sOrderRoadGraphData& rOrder, sGraphNodeInfo& rOut)
{
    std::memcpy(&rOut, rOrder.m_aData + 4, sizeof(rOut));
}

float GraphNodeInfo::GetBonusMotivation(const sGraphNodeInfo& rInfo, uint32_t uBonusType)
{
    // Words 0 to 11 hold one float per type; without the bound, type 12 would read the way
    // motivation.
    return uBonusType < 12 ? WordAsFloat(rInfo, uBonusType) : 0.0f;
}

float GraphNodeInfo::GetWayMotiv(const sGraphNodeInfo& rInfo)
{
    return WordAsFloat(rInfo, 12);
}

int32_t GraphNodeInfo::GetRandomMotiv(const sGraphNodeInfo& rInfo)
{
    int32_t i = 0;
    // This word holds a signed integer, not float bits.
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
