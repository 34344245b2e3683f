#pragma once
#include <cstdint>

class lgMaterial;

// The effects of the renderer. Only the choice of a material's effect exists so far: the
// effects themselves are drawn through the basic effect the scene manager is given.
enum E_SHADER : uint32_t
{
    E_SHADER_BASIC,
    E_SHADER_BASICENVMAP,
    E_SHADER_BASICBUMPMAP,
    E_SHADER_BASICBUMPENVMAP,
    E_SHADER_IMMEDIATE3D,
    E_SHADER_WATER,
    E_SHADER_BUBBLE,
    E_SHADER_CAR,
    E_SHADER_CARGLASS,
    E_SHADER_SHINYILLUM,
    E_SHADER_SHADOWMAP,
    E_SHADER_TIMEWARP,
    E_SHADER_POSTEFFECT,
    E_SHADER_REFLECTION,
    E_SHADER_ZFOG,
    E_SHADER_MAX
};

class ldxShaderManager
{
public:
    static constexpr uint32_t k_NUM_SHADERS = E_SHADER_MAX;

    // The effect that draws the material at the device's shader level (0..4); the water effect
    // needs level 3 and the "WaterEffect" option.
    static E_SHADER ChooseShader(const lgMaterial& rMaterial, uint32_t uShaderLevel,
                                 bool bWaterEffect);
};
