#pragma once
#include <cstdint>
#include <vector>

#include "lcarray.h"          // ranges, held by value
#include "lgmaterialsubset.h" // sTriangle16, held by value
#include "p3d.h"              // positions and corners, held by value

class lgFrustum;
class lgMatrix;
class lgObjectAtomic;

// The triangles of each material of one atomic, in the atomic's space, grouped for culling: a
// material's triangles are halved by their centres along the longest side until a group holds
// at most k_GROUP_TRIANGLES, each half and group with its box (a tree of boxes). A narrow view (a
// mirror's) then leaves out a material whose one box spans it while none of its triangles does.
// The material's subsets are drawn as one (the batch's subset of that material id), so they
// share one tree. Keeps a copy of the positions and triangles.
class ldxSubsetBoxes
{
public:
    static constexpr uint32_t k_GROUP_TRIANGLES = 8;

    ldxSubsetBoxes() = default;
    ~ldxSubsetBoxes();
    ldxSubsetBoxes(const ldxSubsetBoxes&) = delete;
    ldxSubsetBoxes& operator=(const ldxSubsetBoxes&) = delete;

    // The trees of the atomic's materials (the ones before are dropped); none when a triangle
    // names a vertex the atomic lacks, or for a particle system.
    void Build(const lgObjectAtomic& rAtomic);
    // False when no triangle of the material reaches into the frustum, the atomic placed in the
    // world by rPlace: each lies in a group whose box is wholly outside one of its planes, or
    // is itself outside the volume. True for a material without a tree.
    bool IsInView(uint32_t uMaterialId, const lgMatrix& rPlace, const lgFrustum& rFrustum) const;
    // The groups of the material's tree; 0 without one.
    uint32_t CountGroups(uint32_t uMaterialId) const;

private:
    struct sNode
    {
        P3d m_vMin;
        P3d m_vMax;
        uint32_t m_uSkip;      // the node after its subtree: the next one for a group
        uint32_t m_uFirst;     // a group's first triangle in m_aTriangles
        uint32_t m_uTriangles; // a group's triangles; 0 for a half
    };
    struct sRange
    {
        uint32_t m_uMaterialId;
        uint32_t m_uFirst; // the root
        uint32_t m_uEnd;
    };
    struct sTriangleBox;
    const sRange* FindRange(uint32_t uMaterialId) const;
    void AddTree(sTriangleBox* pFirst, uint32_t uCount);
    void Clear();

    std::vector<P3d> m_aPositions;
    std::vector<sTriangle16> m_aTriangles; // grouped, group after group
    std::vector<sNode> m_aNodes;           // every tree in preorder
    lcArray<sRange> m_aRanges;             // one a material
};
