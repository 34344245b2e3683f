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
    // How far, in texels of this target, a point of the object would now land from where the
    // last RenderObject drew it: 0 for an object that only moved along with its framing, more
    // when it turned against the light, its parts moved or the light turned. Infinite when that
    // silhouette was of another object or the target's content was lost since.
    virtual float GetObjectDrift(const lgObject& rObject, const P3d& rDirection) const = 0;
    // The source through a post effect (1: a blur) into this texture.
    virtual void RenderPostEffect(const lgRenderTexture& rSource, uint32_t uMode) = 0;
    // A target that later frames read (a shadow's decal) is copied, after each drawing into it,
    // into a texture that is never drawn into, which they read instead: reading a texture that
    // was a render target makes a software rasteriser first finish every drawing queued before.
    void SetReadCopy(bool bCopy) { m_bReadCopy = bCopy; }
    // A post effect's kernel is laid out in pixels of a target of this side (0: its own side),
    // so that smaller targets blur over the same share of the picture.
    void SetKernelSide(uint32_t uSide) { m_uKernelSide = uSide; }
    // Counts the times the target was made: a new count means its content was lost.
    uint32_t GetGeneration() const { return m_uGeneration; }

protected:
    uint32_t m_uKernelSide = 0;
    uint32_t m_uGeneration = 0;
    bool m_bReadCopy = false;
};
