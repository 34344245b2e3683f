#pragma once
#include <cstdint>

class lgRenderTexture;
class lgTexture;
struct P3d;

// A small, often rewritten set of world-space vertices that its owner fills every frame and draws
// with one call (projected shadows, particle batches). Made by the render device, owned by the
// caller. Main thread only.
class lgImmediate3D
{
public:
    static constexpr uint32_t k_MAX_VERTICES = 6000;

    lgImmediate3D() = default;
    lgImmediate3D(const lgImmediate3D&) = delete;
    lgImmediate3D& operator=(const lgImmediate3D&) = delete;
    virtual ~lgImmediate3D() = default;
    // Grows to the count (0 means 1, at most 6000; never shrinks); new vertices are zeroed.
    virtual bool SetVertexCount(uint32_t uCount) = 0;
    // One vertex (colour channels use their low 8 bits); an index beyond the count is ignored.
    virtual void SetVertex(uint32_t uIndex, const P3d& rPosition, float fU, float fV, int32_t iRed,
                           int32_t iGreen, int32_t iBlue, int32_t iAlpha) = 0;
    // The same drawing with a render texture of the device (a projected shadow's silhouette).
    virtual void RenderWithRenderTexture(uint32_t uVertices, const lgRenderTexture* pTexture,
                                         uint32_t uUnused, uint32_t uBlend) = 0;
    // Draws the first uVertices vertices (more than 2) with the texture, or untextured; blend
    // mode 1 is the plain blend, any other the alternative technique.
    virtual void RenderWithTexture(uint32_t uVertices, const lgTexture* pTexture, uint32_t uUnused,
                                   uint32_t uBlend) = 0;
};
