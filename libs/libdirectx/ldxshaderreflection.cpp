/*
 * Registers the two techniques of the mirror effect under separate keys and fetches no parameters
 * of its own.
 */
#include "ldxshaderreflection.h"

#include "d3dx9.h"
#include "lcglobals.h"
#include "lgmaterial.h"

namespace
{
const ldxShader::sTechniqueEntry k_aTECHNIQUES[] = {{0x80000000, "T_Pre", nullptr},
                                                    {0x40000000, "T_Post", nullptr}};
} // namespace

void ldxShaderReflection::InitHandles()
{
    RegisterTechniques(k_aTECHNIQUES, 2);
}
