#pragma once
#include "opc_point.h"

namespace Opcode
{
// Separating-axis test (Akenine-Moller) of a triangle against the box of half sizes h
// centred at the origin: the three box axes, the triangle's plane and, with bEdgeAxes, the
// nine edge axes. Equal values never separate, so touching counts as overlap.
bool TriBoxOverlapAtOrigin(const Point& v0, const Point& v1, const Point& v2, const Point& h,
                           bool bEdgeAxes);
} // namespace Opcode
