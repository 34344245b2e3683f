#pragma once
#include <cstdint>

#include "ldxshader.h" // base class

// Silhouettes of objects for projected shadows, and their depth ("ShadowMap.fx").
class ldxShaderShadowMap : public ldxShader
{
public:
    void InitHandles() override;
};
