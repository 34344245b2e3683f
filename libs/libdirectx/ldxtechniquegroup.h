#pragma once
#include <cstdint>
#include <functional>
#include <map>

#include "lcstlallocator.h" // storage of the material map
#include "ldxrendergraph.h" // base class

// The cells of one shader graph that share one technique-flags value, one list per material
// (ordered by the material's address), so each material's parameters are set once per pass.
class ldxTechniqueGroup : public ldxRenderGraph
{
public:
    using tMaterialMap = std::map<const lgMaterial*, sRenderCell*, std::less<const lgMaterial*>,
                                  lcStlAllocator<std::pair<const lgMaterial* const, sRenderCell*>>>;

    explicit ldxTechniqueGroup(uint32_t uKey) : m_uKey(uKey) {}
    ~ldxTechniqueGroup() override; // unlinks its cells, frees its heads
    ldxTechniqueGroup(const ldxTechniqueGroup&) = delete;
    ldxTechniqueGroup& operator=(const ldxTechniqueGroup&) = delete;

    // The new cell goes right after the head of its material's list.
    void Add(sRenderCell* pCell) override;
    // Deletes the heads of empty lists; rendering does it as it walks.
    void Prune();

    uint32_t GetKey() const { return m_uKey; }
    const tMaterialMap& GetMaterials() const { return m_Materials; }

private:
    uint32_t m_uKey;
    tMaterialMap m_Materials; // heads owned
};
