#pragma once
// Turning float records into 16-bit records: shared by both quantized forms.
#include "opc_optimizednodes.h"

namespace Opcode
{
// Per-tree scales: 32767 over the largest absolute centre (and extent) per axis, 0 when that is 0.
struct QuantizationScales
{
    Point mCenterScale;
    Point mExtentsScale;
    Point mCenterCoeff;  // 1 / centre scale, 0 with it
    Point mExtentsCoeff; // 1 / extent scale, 0 with it
};

template <class FloatNode>
QuantizationScales ComputeQuantizationScales(const FloatNode* pNodes, udword uNb)
{
    Point maxCenter(-MAX_FLOAT, -MAX_FLOAT, -MAX_FLOAT);
    Point maxExtents(-MAX_FLOAT, -MAX_FLOAT, -MAX_FLOAT);
    for (udword i = 0; i < uNb; ++i)
    {
        for (int a = 0; a < 3; ++a)
        {
            const float c = pNodes[i].mCenter[a] < 0.0f ? -pNodes[i].mCenter[a] : pNodes[i].mCenter[a];
            const float e = pNodes[i].mExtents[a] < 0.0f ? -pNodes[i].mExtents[a] : pNodes[i].mExtents[a];
            if (c > maxCenter[a])
                maxCenter[a] = c;
            if (e > maxExtents[a])
                maxExtents[a] = e;
        }
    }
    QuantizationScales s;
    for (int a = 0; a < 3; ++a)
    {
        s.mCenterScale[a] = maxCenter[a] != 0.0f ? 32767.0f / maxCenter[a] : 0.0f;
        s.mExtentsScale[a] = maxExtents[a] != 0.0f ? 32767.0f / maxExtents[a] : 0.0f;
        // A centre truncated by one of its steps must still be covered by a 16-bit extent:
        // extent steps finer than 1/32767 of a centre step would need more than 65535 of them
        // (small boxes far from the origin), and the box would stop holding its triangles.
        if (s.mCenterScale[a] != 0.0f && s.mExtentsScale[a] > 32767.0f * s.mCenterScale[a])
            s.mExtentsScale[a] = 32767.0f * s.mCenterScale[a];
        s.mCenterCoeff[a] = s.mCenterScale[a] != 0.0f ? 1.0f / s.mCenterScale[a] : 0.0f;
        s.mExtentsCoeff[a] = s.mExtentsScale[a] != 0.0f ? 1.0f / s.mExtentsScale[a] : 0.0f;
    }
    return s;
}

// Truncates the box, then widens each extent until the read-back box holds the float box;
// an extent that ends at 0 (wrapped or never needed) becomes 65535.
void QuantizeBox(QuantizedAABB& q, const Point& center, const Point& extents,
                 const QuantizationScales& s);
} // namespace Opcode
