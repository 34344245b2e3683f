/*
 * Sorts render cells into groups by technique flags with a linear search, and owns the groups it
 * creates.
 */
#include "ldxshadergraph.h"

#include "lcmemorymanager.h"
#include "ldxtechniquegroup.h"

ldxShaderGraph::~ldxShaderGraph()
{
    for (uint32_t i = 0; i < m_aGroups.GetSize(); ++i)
        LC_DELETE(m_aGroups[i]);
    m_aGroups.FreeAll();
}

void ldxShaderGraph::Add(sRenderCell* pCell)
{
    for (uint32_t i = 0; i < m_aGroups.GetSize(); ++i)
    {
        if (m_aGroups[i]->GetKey() == pCell->m_uTechnique)
        {
            m_aGroups[i]->Add(pCell);
            return;
        }
    }
    // The new group takes its key from this cell, so the next cell with equal flags finds it.
    m_aGroups.Add(LC_NEW(ldxTechniqueGroup)(pCell->m_uTechnique));
    m_aGroups.Last()->Add(pCell);
}
