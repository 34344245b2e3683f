/*
 * Registers the silhouette technique under key 0 and the depth technique under 0x80000000, and
 * fetches no parameters of its own.
 */
#include "ldxshadershadowmap.h"

#include "d3dx9.h"
#include "lcglobals.h"
#include "lgmaterial.h"

namespace
{
const ldxShader::sTechniqueEntry k_aTECHNIQUES[] = {{0, "T_ShadowMap", nullptr},
                                                    {0x80000000, "T_ShadowDepthMap", nullptr}};
} // namespace

void ldxShaderShadowMap::InitHandles()
{
    RegisterTechniques(k_aTECHNIQUES, 2);
}
