/*
 * Links and unlinks render cells in doubly linked lists that start with a head cell; no cell is
 * allocated or freed here.
 */
#include "ldxrendergraph.h"

#include "lcglobals.h"

void ldxRenderGraph::Insert(sRenderCell* pAfter, sRenderCell* pNewCell)
{
    LC_ASSERT(!pNewCell->m_pNext && !pNewCell->m_pPrevious,
              "!pNewCell->m_pNext && !pNewCell->m_pPrevious");
    if (pNewCell->IsLinked())
        return;
    pNewCell->m_pPrevious = pAfter;
    pNewCell->m_pNext = pAfter->m_pNext;
    if (pAfter->m_pNext != nullptr)
        pAfter->m_pNext->m_pPrevious = pNewCell;
    pAfter->m_pNext = pNewCell;
}

void ldxRenderGraph::Remove(sRenderCell* pCell)
{
    LC_ASSERT(pCell->m_pPrevious != nullptr, "Add cell to graph before removing it");
    // A filed cell has at least the head before it, so a null previous link means it is in no
    // list.
    if (pCell->m_pPrevious == nullptr)
        return;
    pCell->m_pPrevious->m_pNext = pCell->m_pNext;
    if (pCell->m_pNext != nullptr)
        pCell->m_pNext->m_pPrevious = pCell->m_pPrevious;
    pCell->m_pPrevious = nullptr;
    pCell->m_pNext = nullptr;
}

void ldxRenderGraph::UnlinkAll(sRenderCell* pHead)
{
    sRenderCell* p = pHead->m_pNext;
    while (p != nullptr)
    {
        // Read before the links are cleared, or the rest of the list would be lost.
        sRenderCell* pNext = p->m_pNext;
        p->m_pPrevious = p->m_pNext = nullptr;
        p = pNext;
    }
    pHead->m_pNext = nullptr;
}
