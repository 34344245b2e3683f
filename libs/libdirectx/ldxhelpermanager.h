#pragma once
#include <cstdint>

#include "lcarray.h" // the graph list

class ldxDevice;
class ldxHelper2DGraph;

// The device's list of 2D debug graphs, drawn every frame in the overlay pass after the sprites.
// Graphs are owned by their callers and leave the list when destroyed; a new graph takes the
// first empty entry. Published as g_pManager while the device runs. Main thread only.
class ldxHelperManager
{
public:
    static constexpr uint32_t k_TECHNIQUE_GRAPH = 0x8000000;

    ldxHelperManager() = default;
    ~ldxHelperManager(); // the graphs still listed lose the list, not their memory
    ldxHelperManager(const ldxHelperManager&) = delete;
    ldxHelperManager& operator=(const ldxHelperManager&) = delete;

    ldxHelper2DGraph* CreateGraph(); // owned by the caller
    void Forget(const ldxHelper2DGraph* pGraph);
    // Every listed graph inside one pass of the Immediate 3D effect's 2D line technique.
    void Render(ldxDevice* pDevice);
    uint32_t GetGraphCount() const;

private:
    lcArray<ldxHelper2DGraph*> m_apGraphs; // borrowed, null where a graph was destroyed
};

extern ldxHelperManager* g_pManager;
