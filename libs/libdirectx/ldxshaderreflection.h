#pragma once
#include <cstdint>

#include "ldxshader.h" // base class

// Marks a mirror's screen area in the stencil buffer ("T_Pre") and pushes its depth to the far
// plane ("T_Post") before the mirrored scene is drawn there ("Reflection.fx").
class ldxShaderReflection : public ldxShader
{
public:
    void InitHandles() override;
};
