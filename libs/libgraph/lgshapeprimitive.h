#pragma once
#include <cstdint>

// One debug shape: a wireframe outline in the local coordinates of the world object whose
// identifier it carries. Owned by the shape manager. Main thread only.
class lgShapePrimitive
{
public:
    lgShapePrimitive() = default;
    lgShapePrimitive(const lgShapePrimitive&) = delete;
    lgShapePrimitive& operator=(const lgShapePrimitive&) = delete;
    virtual ~lgShapePrimitive() = default;
    // Draws the outline with the transform the manager has set; nothing in the base.
    virtual void Render() {}

    bool m_bVisible = true;
    int32_t m_iID = 0; // the world object's identifier
};
