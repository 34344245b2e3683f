/*
 * Sorts an atomic's triangles into one tree of boxes per material and uses the trees to tell
 * whether a material can be left out of a view. Build copies the positions, gathers each
 * material's triangles and has AddTree split them into small groups. The nodes and triangles of
 * all trees share two arrays, and a range marks the nodes of each material. IsInView walks such a
 * range forwards, with the skip index of each node in place of recursion.
 */
#include "ldxsubsetboxes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lgfrustum.h"
#include "lgmatrix.h"
#include "lgobjectatomic.h"

// Needed while building only: the box and centre are worked out once, and the splits reorder whole
// records.
struct ldxSubsetBoxes::sTriangleBox
{
    sTriangle16 m_sTriangle;
    P3d m_vMin;
    P3d m_vMax;
    P3d m_vCentre;
};

namespace
{
P3d Min(const P3d& a, const P3d& b)
{
    return P3d(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
}

P3d Max(const P3d& a, const P3d& b)
{
    return P3d(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
}

float Axis(const P3d& v, int iAxis)
{
    return iAxis == 0 ? v.x : iAxis == 1 ? v.y : v.z;
}
} // namespace

ldxSubsetBoxes::~ldxSubsetBoxes()
{
    m_aRanges.FreeAll();
}

void ldxSubsetBoxes::Clear()
{
    m_aPositions.clear();
    m_aTriangles.clear();
    m_aNodes.clear();
    m_aRanges.RemoveAll();
}

void ldxSubsetBoxes::Build(const lgObjectAtomic& rAtomic)
{
    Clear();
    const uint32_t uVertices = rAtomic.GetHeader().m_NbVertices;
    const uint32_t uStride = rAtomic.GetHeader().m_VerticeSize;
    const uint8_t* pVertices = rAtomic.GetVertices();
    // The position is read from the start of each vertex, so a shorter stride would make the copy
    // below run past the vertex.
    if (rAtomic.IsParticle() || pVertices == nullptr || uStride < sizeof(P3d))
        return;
    m_aPositions.resize(uVertices);
    for (uint32_t v = 0; v < uVertices; ++v)
        std::memcpy(&m_aPositions[v], pVertices + v * uStride, sizeof(P3d));
    std::vector<sTriangleBox> aTriangles;
    for (uint32_t s = 0; s < rAtomic.GetSubsetCount(); ++s)
    {
        const uint32_t uId = rAtomic.GetSubset(s)->GetMaterialId();
        if (FindRange(uId) != nullptr)
            continue; // taken with the first subset of the id
        aTriangles.clear();
        // Starts at s: an earlier subset of this id would have made the range already, unless none
        // of the id's subsets has triangles.
        for (uint32_t o = s; o < rAtomic.GetSubsetCount(); ++o)
        {
            const lgMaterialSubset& rSubset = *rAtomic.GetSubset(o);
            if (rSubset.GetMaterialId() != uId)
                continue;
            for (uint32_t t = 0; t < rSubset.m_aTriangles.GetSize(); ++t)
            {
                sTriangleBox sBox;
                sBox.m_sTriangle = rSubset.m_aTriangles[t];
                for (int k = 0; k < 3; ++k)
                {
                    if (sBox.m_sTriangle.m_aIndex[k] >= uVertices)
                    {
                        // One bad index drops the trees of all materials, after which IsInView
                        // answers true for each of them.
                        Clear();
                        return;
                    }
                    const P3d& v = m_aPositions[sBox.m_sTriangle.m_aIndex[k]];
                    sBox.m_vMin = k == 0 ? v : Min(sBox.m_vMin, v);
                    sBox.m_vMax = k == 0 ? v : Max(sBox.m_vMax, v);
                }
                sBox.m_vCentre = (sBox.m_vMin + sBox.m_vMax) * 0.5f;
                aTriangles.push_back(sBox);
            }
        }
        // AddTree reads the first triangle unasked, so it must not get an empty list.
        if (aTriangles.empty())
            continue;
        const uint32_t uFirst = static_cast<uint32_t>(m_aNodes.size());
        AddTree(aTriangles.data(), static_cast<uint32_t>(aTriangles.size()));
        m_aRanges.Add({uId, uFirst, static_cast<uint32_t>(m_aNodes.size())});
    }
}

// Appends the node before its children, which gives preorder. The node is reached by index
// afterwards, since the recursive calls may reallocate m_aNodes. Twenty triangles split into 10
// and 10, then into four groups of 5: seven nodes.
void ldxSubsetBoxes::AddTree(sTriangleBox* pFirst, uint32_t uCount)
{
    const size_t uNode = m_aNodes.size();
    sNode sThis = {pFirst[0].m_vMin, pFirst[0].m_vMax, 0, 0, 0};
    P3d vLow = pFirst[0].m_vCentre, vHigh = pFirst[0].m_vCentre;
    for (uint32_t i = 1; i < uCount; ++i)
    {
        sThis.m_vMin = Min(sThis.m_vMin, pFirst[i].m_vMin);
        sThis.m_vMax = Max(sThis.m_vMax, pFirst[i].m_vMax);
        // The spread of the centres, not the size of the box, picks the axis to split along.
        vLow = Min(vLow, pFirst[i].m_vCentre);
        vHigh = Max(vHigh, pFirst[i].m_vCentre);
    }
    m_aNodes.push_back(sThis);
    if (uCount <= k_GROUP_TRIANGLES)
    {
        m_aNodes[uNode].m_uFirst = static_cast<uint32_t>(m_aTriangles.size());
        m_aNodes[uNode].m_uTriangles = uCount;
        for (uint32_t i = 0; i < uCount; ++i)
            m_aTriangles.push_back(pFirst[i].m_sTriangle);
    }
    else
    {
        const P3d vSize = vHigh - vLow;
        const int iAxis = vSize.x >= vSize.y && vSize.x >= vSize.z ? 0 : vSize.y >= vSize.z ? 1 : 2;
        const uint32_t uHalf = uCount / 2;
        // Brings the lower centres before the middle without a full sort. The split is by count,
        // so both halves get triangles even when all centres coincide, and the recursion ends.
        std::nth_element(pFirst, pFirst + uHalf, pFirst + uCount,
                         [iAxis](const sTriangleBox& a, const sTriangleBox& b)
                         { return Axis(a.m_vCentre, iAxis) < Axis(b.m_vCentre, iAxis); });
        AddTree(pFirst, uHalf);
        AddTree(pFirst + uHalf, uCount - uHalf);
    }
    // Known only once the subtree is complete. In the tree of seven, the root skips to 7, the left
    // half at 1 to 4, and its groups at 2 and 3 to 3 and 4.
    m_aNodes[uNode].m_uSkip = static_cast<uint32_t>(m_aNodes.size());
}

const ldxSubsetBoxes::sRange* ldxSubsetBoxes::FindRange(uint32_t uMaterialId) const
{
    for (uint32_t i = 0; i < m_aRanges.GetSize(); ++i)
        if (m_aRanges[i].m_uMaterialId == uMaterialId)
            return &m_aRanges[i];
    return nullptr;
}

bool ldxSubsetBoxes::IsInView(uint32_t uMaterialId, const lgMatrix& rPlace,
                              const lgFrustum& rFrustum) const
{
    const sRange* pRange = FindRange(uMaterialId);
    // Nothing is known to rule the material out, so it counts as visible.
    if (pRange == nullptr)
        return true;
    float aafPlanes[lgFrustum::k_MAX_PLANES][4];
    // The planes are taken for rPlace, so the stored boxes and positions are tested without being
    // transformed.
    const uint32_t uPlanes = rFrustum.GetPlanes(rPlace, aafPlanes);
    // A box outside skips its subtree; a group whose box is not has its triangles tried.
    for (uint32_t i = pRange->m_uFirst; i < pRange->m_uEnd;)
    {
        const sNode& rNode = m_aNodes[i];
        if (lgFrustum::IsBoxOutside(aafPlanes, uPlanes, rNode.m_vMin, rNode.m_vMax))
        {
            // For the last subtree this equals m_uEnd, which ends the walk.
            i = rNode.m_uSkip;
            continue;
        }
        // A half has no triangles, so the loop is passed over and the walk steps on to its first
        // child.
        for (uint32_t t = rNode.m_uFirst; t < rNode.m_uFirst + rNode.m_uTriangles; ++t)
        {
            const uint16_t* pIndex = m_aTriangles[t].m_aIndex;
            if (!lgFrustum::IsTriangleOutside(aafPlanes, uPlanes, m_aPositions[pIndex[0]],
                                              m_aPositions[pIndex[1]], m_aPositions[pIndex[2]]))
                return true;
        }
        ++i;
    }
    return false;
}

uint32_t ldxSubsetBoxes::CountGroups(uint32_t uMaterialId) const
{
    const sRange* pRange = FindRange(uMaterialId);
    if (pRange == nullptr)
        return 0;
    uint32_t uGroups = 0;
    for (uint32_t i = pRange->m_uFirst; i < pRange->m_uEnd; ++i)
        uGroups += m_aNodes[i].m_uTriangles > 0 ? 1 : 0;
    return uGroups;
}
