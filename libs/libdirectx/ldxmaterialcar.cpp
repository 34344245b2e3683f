/*
 * Reads the car paint values and the material's specular section from one file; without a file
 * neither is touched.
 */
#include "ldxmaterialcar.h"

#include "lcini.h"
#include "ldxmaterial.h"

void ldxMaterialCar::Load(ldxMaterial& rMaterial, lcIni* pFile)
{
    if (pFile == nullptr)
        return;
    m_fLuminosity = pFile->GetFloatDefault("Car", "Luminosity", 0.0f);
    m_fColorInterpolationRate = pFile->GetFloatDefault("Car", "ColorInterpolationRate", 0.0f);
    m_fTextureScale = pFile->GetFloatDefault("Car", "TextureScale", 0.0f);
    rMaterial.ReadSpecularSection(*pFile);
}
