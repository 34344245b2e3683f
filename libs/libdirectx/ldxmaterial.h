#pragma once

#include "lgmaterial.h" // base class

// The Direct3D material. Its material files and effect parameter blocks belong to the shading
// library; until then it behaves as the base.
class ldxMaterial : public lgMaterial
{
};
