#pragma once

#include "ldxmaterialblock.h" // base class

// Parameters of the car paint effect ([Car] of the material file, with its [Specular]).
class ldxMaterialCar : public ldxMaterialBlock
{
public:
    void Load(ldxMaterial& rMaterial, lcIni* pFile) override;

    float m_fLuminosity = 0.0f;
    float m_fColorInterpolationRate = 0.0f;
    float m_fTextureScale = 0.0f; // the table default, with or without a file
};
