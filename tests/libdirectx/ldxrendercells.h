#pragma once
// Free-standing render cells for the graph tests: materials are only compared by address, so
// stand-in addresses serve.
#include <cstdint>
#include <vector>

#include "ldxrendergraph.h"

struct sTestCells
{
    std::vector<sRenderCell> m_aCells;
    char m_aMaterials[16] = {}; // material i is the address of byte i

    explicit sTestCells(size_t uCount) : m_aCells(uCount) {}
    const lgMaterial* Material(uint32_t uIndex) const
    {
        return reinterpret_cast<const lgMaterial*>(&m_aMaterials[uIndex]);
    }
    sRenderCell* Cell(uint32_t uIndex, uint32_t uTechnique, uint32_t uMaterial, float fKey = 0.0f)
    {
        sRenderCell* p = &m_aCells[uIndex];
        p->m_uTechnique = uTechnique;
        p->m_sMatParams.m_pMaterial = Material(uMaterial);
        p->m_fSortKey = fKey;
        return p;
    }
    // Indices of the cells of a list, from its first cell.
    std::vector<int> Order(const sRenderCell* pFirst) const
    {
        std::vector<int> a;
        for (const sRenderCell* p = pFirst; p != nullptr; p = p->m_pNext)
            a.push_back(static_cast<int>(p - m_aCells.data()));
        return a;
    }
};
