#pragma once
#include <cstdint>

#include "lcnodemodule.h" // lcNode, the base

struct sGraphNodeInfo;

// A node of the road graph: the resident that stands for it in the world, its driving data
// (owned, null until the first node-data order) and its advancement, the greatest distance
// along the links from a start of the road (units; the road analyser computes it).
class cResNode : public lcNode
{
public:
    explicit cResNode(uint32_t uIndex) : lcNode(uIndex) {}
    ~cResNode() override;                 // frees the driving data
    static lcNode* Make(uint32_t uIndex); // the graph's node factory

    uint32_t GetResidentID() const { return m_uResidentID; }
    void SetResidentID(uint32_t uID) { m_uResidentID = uID; }
    const sGraphNodeInfo* GetInfo() const { return m_pInfo; }
    void SetInfo(const sGraphNodeInfo& rInfo); // allocated on first use, then overwritten
    float GetAdvancement() const { return m_fAdvancement; }
    void SetAdvancement(float fAdvancement) { m_fAdvancement = fAdvancement; }

private:
    uint32_t m_uResidentID = 0;
    sGraphNodeInfo* m_pInfo = nullptr; // owned
    float m_fAdvancement = 0.0f;
};
