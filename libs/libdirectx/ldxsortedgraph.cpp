/*
 * Keeps render cells in one linked list by falling sort key behind a head cell that is a member,
 * and can record that list and rebuild it. Add and Refile look for the cell to insert after,
 * starting from the head or from the old place.
 */
#include "ldxsortedgraph.h"

#include "ldxbatch.h"
#include "ldxobject.h"

ldxSortedGraph::ldxSortedGraph()
{
    m_aSnapshot.Reserve(100);
}

ldxSortedGraph::~ldxSortedGraph()
{
    UnlinkAll(&m_sHead);
    m_aSnapshot.FreeAll();
}

void ldxSortedGraph::Add(sRenderCell* pCell)
{
    // With keys 9, 5, 2 a new 5 stops after the 9 and so lands before the old 5.
    sRenderCell* pAfter = &m_sHead;
    while (pAfter->m_pNext != nullptr && pAfter->m_pNext->m_fSortKey > pCell->m_fSortKey)
        pAfter = pAfter->m_pNext;
    Insert(pAfter, pCell);
}

void ldxSortedGraph::Refile(sRenderCell* pCell, float fSortKey)
{
    // Read before Remove takes the cell out of its place; a cell that was not linked just gets the
    // new key.
    sRenderCell* pAfter = pCell->m_pPrevious;
    Remove(pCell);
    pCell->m_fSortKey = fSortKey;
    if (pAfter == nullptr)
        return;
    // Back past every cell whose key is not greater, then on past those whose key is greater.
    while (pAfter != &m_sHead && pAfter->m_fSortKey <= fSortKey)
        pAfter = pAfter->m_pPrevious;
    while (pAfter->m_pNext != nullptr && pAfter->m_pNext->m_fSortKey > fSortKey)
        pAfter = pAfter->m_pNext;
    Insert(pAfter, pCell);
}

void ldxSortedGraph::TakeSnapshot()
{
    m_aSnapshot.RemoveAll();
    for (const sRenderCell* p = m_sHead.m_pNext; p != nullptr; p = p->m_pNext)
    {
        if (m_aSnapshot.GetSize() > 0)
        {
            const sSnapshot& rLast = m_aSnapshot.Last();
            if (rLast.m_pObject == p->m_pObject && rLast.m_uBatch == p->m_uBatch &&
                rLast.m_fSortKey == p->m_fSortKey)
                continue;
        }
        m_aSnapshot.Add({p->m_pObject, p->m_uBatch, p->m_fSortKey});
    }
}

void ldxSortedGraph::RefillFromSnapshot()
{
    // Ends because UnfileCells takes out the first cell too, so the head is read anew each round.
    while (m_sHead.m_pNext != nullptr)
    {
        const sRenderCell* p = m_sHead.m_pNext;
        p->m_pObject->GetBatch(p->m_uBatch)->UnfileCells();
    }
    // Last first, since Add puts a cell before its equals: A, B of one key come back as A, B.
    for (uint32_t i = m_aSnapshot.GetSize(); i-- > 0;)
    {
        const sSnapshot& r = m_aSnapshot[i];
        r.m_pObject->GetBatch(r.m_uBatch)->FileCells(r.m_fSortKey);
        r.m_pObject->MarkInView();
    }
    m_aSnapshot.RemoveAll();
}
