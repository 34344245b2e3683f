#include "ldxshadermanager.h"

#include "lgmaterial.h"

E_SHADER ldxShaderManager::ChooseShader(const lgMaterial& rMaterial, uint32_t uShaderLevel,
                                        bool bWaterEffect)
{
    const uint32_t s = rMaterial.m_Style;
    if ((s & lgMaterial::k_STYLE_CAR_PAINT) && uShaderLevel >= 3)
        return E_SHADER_CAR;
    if ((s & lgMaterial::k_STYLE_BUMP) && uShaderLevel >= 2)
        return (s & lgMaterial::k_STYLE_ENV_MAP) ? E_SHADER_BASICBUMPENVMAP : E_SHADER_BASICBUMPMAP;
    if (s & lgMaterial::k_STYLE_SHINY_ILLUM)
        return E_SHADER_SHINYILLUM;
    if (s & lgMaterial::k_STYLE_CAR_GLASS)
        return E_SHADER_CARGLASS;
    if (s & lgMaterial::k_STYLE_BUBBLE)
        return E_SHADER_BUBBLE;
    if ((s & lgMaterial::k_STYLE_WATER) && uShaderLevel >= 3 && bWaterEffect)
        return E_SHADER_WATER;
    if (s & (lgMaterial::k_STYLE_SKYBOX | lgMaterial::k_STYLE_LENS_FLARE |
             lgMaterial::k_STYLE_LIGHT_RAY))
        return E_SHADER_IMMEDIATE3D;
    return (s & lgMaterial::k_STYLE_ENV_MAP) ? E_SHADER_BASICENVMAP : E_SHADER_BASIC;
}
