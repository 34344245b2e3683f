#pragma once
#include <cstdint>

struct sGraphNodeInfo;
struct sOrderRoadGraphData;

// Highest node slot a graph order may name; larger (or negative other than -1) slots are
// refused, so a damaged file cannot grow the node table without bound.
constexpr int32_t k_GRAPH_MAX_SLOT = 4095;

// Payload of order 107 (sOrderRoadGraphData): u32 node slot, then the node's sGraphNodeInfo.
namespace GraphOrders
{
void PutNodeData(sOrderRoadGraphData& rOrder, uint32_t uSlot, const sGraphNodeInfo& rInfo);
uint32_t GetNodeDataSlot(const sOrderRoadGraphData& rOrder);
void GetNodeData(const sOrderRoadGraphData& rOrder, sGraphNodeInfo& rOut);
} // namespace GraphOrders

// Fields of a node's driving data, stored as words.
namespace GraphNodeInfo
{
float GetBonusMotivation(const sGraphNodeInfo& rInfo, uint32_t uBonusType); // 0 past type 11
float GetWayMotiv(const sGraphNodeInfo& rInfo);
int32_t GetRandomMotiv(const sGraphNodeInfo& rInfo);
float GetSpeedMin(const sGraphNodeInfo& rInfo);
float GetSpeedMax(const sGraphNodeInfo& rInfo);
float GetSpeedExpected(const sGraphNodeInfo& rInfo);
float GetRoadWidth(const sGraphNodeInfo& rInfo);
} // namespace GraphNodeInfo
