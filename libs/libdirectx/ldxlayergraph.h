#pragma once
#include <cstdint>

#include "lcarray.h"        // heads, held by value
#include "ldxrendergraph.h" // base class

// Cells of objects whose reflector holds the camera, one list per layer (the reflector id).
class ldxLayerGraph : public ldxRenderGraph
{
public:
    ldxLayerGraph() = default;
    ~ldxLayerGraph() override; // unlinks its cells, frees its heads
    ldxLayerGraph(const ldxLayerGraph&) = delete;
    ldxLayerGraph& operator=(const ldxLayerGraph&) = delete;

    // Right after the head of the object's layer; the array grows to reach it.
    void Add(sRenderCell* pCell) override;

    uint32_t GetLayerCount() const { return m_aHeads.GetSize(); }
    sRenderCell* GetFirst(uint32_t uLayer) const { return m_aHeads[uLayer]->m_pNext; }

private:
    lcArray<sRenderCell*> m_aHeads; // owned
};
