/*
 * Packs a float box into 16-bit steps, first truncating all axes and then correcting each extent
 * against what a reader would decode.
 */
#include "opc_quantizer.h"

namespace Opcode
{
void QuantizeBox(QuantizedAABB& q, const Point& center, const Point& extents,
                 const QuantizationScales& s)
{
    for (int a = 0; a < 3; ++a)
    {
        // The cast drops the fraction toward zero, so 16383.5 steps become 16383; the second loop
        // makes up for that shift.
        q.mCenter[a] = sword(center[a] * s.mCenterScale[a]);
        q.mExtents[a] = uword(extents[a] * s.mExtentsScale[a]);
    }
    for (int a = 0; a < 3; ++a)
    {
        const float fMax = center[a] + extents[a];
        const float fMin = center[a] - extents[a];
        const float qc = float(q.mCenter[a]) * s.mCenterCoeff[a];
        for (;;)
        {
            const float qe = float(q.mExtents[a]) * s.mExtentsCoeff[a];
            const bool bGrow = qc + qe < fMax || qc - qe > fMin;
            if (bGrow)
                q.mExtents[a] = uword(q.mExtents[a] + 1);
            // Adding 1 to 65535 wraps to 0, so this check also ends a search that no 16-bit extent
            // can satisfy.
            if (q.mExtents[a] == 0)
            {
                q.mExtents[a] = 0xFFFF;
                break;
            }
            if (!bGrow)
                break;
        }
    }
}
} // namespace Opcode
