/*
 * Files render cells into one list per layer, each behind a head cell that the graph owns.
 */
#include "ldxlayergraph.h"

#include "lcmemorymanager.h"
#include "ldxobject.h"

ldxLayerGraph::~ldxLayerGraph()
{
    for (uint32_t i = 0; i < m_aHeads.GetSize(); ++i)
    {
        UnlinkAll(m_aHeads[i]);
        LC_DELETE(m_aHeads[i]);
    }
    m_aHeads.FreeAll();
}

void ldxLayerGraph::Add(sRenderCell* pCell)
{
    const uint32_t uLayer = pCell->m_pObject->GetLayer();
    // Layer 3 on an empty array makes heads 0 to 3.
    while (m_aHeads.GetSize() <= uLayer)
        m_aHeads.Add(LC_NEW(sRenderCell)());
    Insert(m_aHeads[uLayer], pCell);
}
