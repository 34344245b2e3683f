#pragma once
#include "opc_point.h"

namespace Opcode
{
// Origin and direction; the direction need not be unit length.
class Ray
{
public:
    Ray() = default;
    Ray(const Point& orig, const Point& dir) : mOrig(orig), mDir(dir) {}

    Point mOrig;
    Point mDir;
};
} // namespace Opcode
