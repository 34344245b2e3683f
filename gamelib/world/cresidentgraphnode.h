#pragma once
#include <cstdint>

#include "cresidentobject.h" // cResidentObject, the base

// A node of the road graph as a world object; invisible until the graph is shown, then it
// draws the debug mesh "geometry/node.ldo" (made once, then only shown or hidden).
class cResidentGraphNode : public cResidentObject
{
public:
    ~cResidentGraphNode() override; // "close before destroy"
    void Init(cWorldControllers* pWorldControllers, const P3d& rPosition);
    void Close() override;
    void ProcessOrder(const sOrder* pOrder) override;
    uint32_t GetMainObjectID() const override { return m_uDebugMeshObjectID; }
    void ShowDebugMesh(bool bShow);

private:
    bool m_bInit = false;
    uint32_t m_uDebugMeshObjectID = 0; // 0 until first shown
};
