#pragma once
#include <cstdint>

#include "ldxshaderbasicbumpmap.h" // base class

// The bump effect with a cube environment map ("BasicBumpEnvMap.fx"); chosen only for
// materials with an environment map.
class ldxShaderBasicBumpEnvMap : public ldxShaderBasicBumpMap
{
public:
    void SetMaterial(const lgMaterial& rMaterial) override;
    void InitHandles() override;

private:
    const char* m_hEnvMap = nullptr;
    const char* m_hEnvMapCoeff = nullptr;
};
