#pragma once
#include <cstdint>

class lgObject;
struct P3d;

// An off-screen target of the render device (made by lgDevice::CreateRenderTexture, owned by the
// caller): the projected shadows draw a caster's silhouette into it and soften it with a post
// effect. Main thread only.
class lgRenderTexture
{
public:
    lgRenderTexture() = default;
    lgRenderTexture(const lgRenderTexture&) = delete;
    lgRenderTexture& operator=(const lgRenderTexture&) = delete;
    virtual ~lgRenderTexture() = default;
    // The object's silhouette seen from the light along rDirection, opaque black on transparent.
    virtual void RenderObject(const lgObject& rObject, const P3d& rDirection) = 0;
    // The source through a post effect (1: a blur) into this texture.
    virtual void RenderPostEffect(const lgRenderTexture& rSource, uint32_t uMode) = 0;
};
