#pragma once
#include "stdafx.h"

namespace Opcode
{
// Split rules of the generic tree. The axis rule used is the first present in the order
// LARGEST_AXIS, SPLATTER_POINTS, BALANCED, BEST_AXIS, FIFTY; GEOM_CENTER picks the value.
enum SplittingRules : udword
{
    SPLIT_LARGEST_AXIS = 1,
    SPLIT_SPLATTER_POINTS = 2,
    SPLIT_BEST_AXIS = 4,
    SPLIT_BALANCED = 8,
    SPLIT_FIFTY = 16,
    SPLIT_GEOM_CENTER = 32,
};

struct BuildSettings
{
    udword mLimit = 1; // most primitives per leaf
    udword mRules = 0; // SplittingRules bits
};
} // namespace Opcode
