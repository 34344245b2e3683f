#pragma once
#include "opc_point.h"

namespace Opcode
{
// True when two triangles in one frame share a point (touching counts). Moller's interval
// test without divisions; distances below 1e-6 to the other triangle's (unnormalised) plane
// count as 0, so the order of the two triangles matters near contact.
bool TriTriOverlap(const Point& V0, const Point& V1, const Point& V2, const Point& U0,
                   const Point& U1, const Point& U2);

// The two-dimensional test of coplanar triangles; N is the first triangle's normal.
bool CoplanarTriTri(const Point& N, const Point& V0, const Point& V1, const Point& V2,
                    const Point& U0, const Point& U1, const Point& U2);
} // namespace Opcode
