#pragma once

#include "lcnodemodule.h" // lcNodeLink, the base

// A link of the road graph in driving direction; referenced from both of its nodes' lists.
class cDrawnEdge : public lcNodeLink
{
public:
    cDrawnEdge();
    ~cDrawnEdge() override;
};
