#pragma once
#include <cstdint>

#include "lcarray.h"        // groups, held by value
#include "ldxrendergraph.h" // base class

class ldxTechniqueGroup;

// The opaque cells of one effect, grouped by technique flags in the order the groups appeared,
// so the effect is begun once per group.
class ldxShaderGraph : public ldxRenderGraph
{
public:
    ldxShaderGraph() = default;
    ~ldxShaderGraph() override; // deletes its groups
    ldxShaderGraph(const ldxShaderGraph&) = delete;
    ldxShaderGraph& operator=(const ldxShaderGraph&) = delete;

    // Into the group whose key equals the cell's technique flags, appended when new.
    void Add(sRenderCell* pCell) override;

    uint32_t GetGroupCount() const { return m_aGroups.GetSize(); }
    ldxTechniqueGroup* GetGroup(uint32_t uIndex) const { return m_aGroups[uIndex]; }

private:
    lcArray<ldxTechniqueGroup*> m_aGroups; // owned, in creation order
};
