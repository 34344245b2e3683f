/*
 * Files render cells under their material, each list hanging from a head cell that the group
 * allocates and deletes itself, while the linked cells are only unlinked.
 */
#include "ldxtechniquegroup.h"

#include "lcmemorymanager.h"

ldxTechniqueGroup::~ldxTechniqueGroup()
{
    for (auto& rEntry : m_Materials)
    {
        UnlinkAll(rEntry.second);
        LC_DELETE(rEntry.second);
    }
}

void ldxTechniqueGroup::Add(sRenderCell* pCell)
{
    // A new material's entry starts as null; the reference stores the fresh head in the map.
    sRenderCell*& rHead = m_Materials[pCell->m_sMatParams.m_pMaterial];
    if (rHead == nullptr)
        rHead = LC_NEW(sRenderCell)();
    Insert(rHead, pCell);
}

void ldxTechniqueGroup::Prune()
{
    for (auto it = m_Materials.begin(); it != m_Materials.end();)
    {
        if (it->second->m_pNext != nullptr)
        {
            ++it;
            continue;
        }
        LC_DELETE(it->second);
        it = m_Materials.erase(it);
    }
}
