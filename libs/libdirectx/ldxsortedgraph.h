#pragma once
#include <cstdint>

#include "lcarray.h"        // snapshot, held by value
#include "ldxrendergraph.h" // base class

// Transparent cells in one list, farthest first. The snapshot keeps (object, batch, key) of
// the list while a reflection pass re-culls the scene, so the list can be refilled afterwards.
class ldxSortedGraph : public ldxRenderGraph
{
public:
    struct sSnapshot
    {
        ldxObject* m_pObject;
        uint32_t m_uBatch;
        float m_fSortKey;
    };

    ldxSortedGraph();
    ~ldxSortedGraph() override; // unlinks its cells
    ldxSortedGraph(const ldxSortedGraph&) = delete;
    ldxSortedGraph& operator=(const ldxSortedGraph&) = delete;

    // Before the first cell whose key is not greater: among equal keys the newest is first.
    void Add(sRenderCell* pCell) override;
    // Same place as taking the cell out and adding it again, found from where it stands (the
    // list is sorted, so a small change of distance costs a short walk).
    void Refile(sRenderCell* pCell, float fSortKey) override;
    // The list's triples in order, consecutive duplicates skipped.
    void TakeSnapshot();
    // Every filed batch takes its cells out, then the snapshot files them again, last first,
    // with their saved keys; their objects are marked in view.
    void RefillFromSnapshot();

    sRenderCell* GetFirst() const { return m_sHead.m_pNext; }
    const lcArray<sSnapshot>& GetSnapshot() const { return m_aSnapshot; }

private:
    sRenderCell m_sHead;
    lcArray<sSnapshot> m_aSnapshot;
};
