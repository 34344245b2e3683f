#pragma once
#include <cstdint>

#include "globals.h" // sGraphNodeInfo, held by value
#include "p3d.h"     // P3d, held by value
#include "sorder.h"  // sOrder, the base

// Orders of the road graph, little-endian, byte-packed after the 8-byte header.
#pragma pack(push, 1)
// Order 45: a graph node; the world makes its resident, the graph manager its node.
struct sOrderGraphNodeCreate : sOrder
{
    static constexpr uint32_t k_TYPE = 45;
    uint32_t m_uResidentID;
    int32_t m_iSlot; // -1: the next free slot
    P3d m_vPosition;
};
// Order 46: a link in driving direction between two node slots.
struct sOrderGraphEdgeCreate : sOrder
{
    static constexpr uint32_t k_TYPE = 46;
    int32_t m_iIn;
    int32_t m_iOut;
};
// Order 107: the driving data of the node in a slot.
struct sOrderGraphNodeInfo : sOrder
{
    static constexpr uint32_t k_TYPE = 107;
    uint32_t m_uSlot;
    sGraphNodeInfo m_sInfo;
};
// Order 119: destroys a resident of the world.
struct sOrderDestroyResident : sOrder
{
    static constexpr uint32_t k_TYPE = 119;
    uint32_t m_uResidentID;
};
// Order 8: the challenge to load, by its level file name.
struct sOrderChallengeLoad : sOrder
{
    static constexpr uint32_t k_TYPE = 8;
    uint16_t m_uLength; // bit 15: wide text
    uint8_t m_auText[126];
};
#pragma pack(pop)
static_assert(sizeof(sGraphNodeInfo) == 72, "node data travels in order 107");
static_assert(sizeof(sOrderGraphNodeCreate) == 28);
static_assert(sizeof(sOrderGraphEdgeCreate) == 16);
static_assert(sizeof(sOrderGraphNodeInfo) == 84);
static_assert(sizeof(sOrderDestroyResident) == 12);
static_assert(sizeof(sOrderChallengeLoad) == 136);

// Highest node slot a graph order may name; larger (or negative other than -1) slots are
// refused, so a damaged file cannot grow the node table without bound.
constexpr int32_t k_GRAPH_MAX_SLOT = 4095;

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
