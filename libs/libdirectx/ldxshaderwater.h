#pragma once
#include <cstdint>

#include "ldxshader.h" // base class

// Animated water with normal-mapped waves, a Fresnel reflection of its environment map and a
// deep-to-shallow tint ("Water.fx").
class ldxShaderWater : public ldxShader
{
public:
    void SetMaterial(const lgMaterial& rMaterial) override;
    void InitHandles() override;

private:
    const char* m_ahParams[15] = {}; // in the order of the water parameter names
};
