#pragma once
#include <cstdint>

#include "lcarray.h"       // the vertices
#include "lgimmediate3d.h" // base class

struct IDirect3DDevice9;
struct IDirect3DVertexBuffer9;
struct IDirect3DBaseTexture9;

// A world-space vertex (format 0x142): position, D3D colour, one texture pair.
struct sImmediateVertex
{
    float x;
    float y;
    float z;
    uint32_t m_uColor; // alpha << 24 | red << 16 | green << 8 | blue
    float u;
    float v;
};
static_assert(sizeof(sImmediateVertex) == 24);

// The Direct3D Immediate 3D object: vertices in memory, copied into a dynamic vertex buffer only
// when they changed, drawn with the Immediate 3D effect. Particle batches write the vertices
// directly and draw with their own call after Upload.
class ldxImmediate3D : public lgImmediate3D
{
public:
    static constexpr uint32_t k_FVF = 0x142;

    explicit ldxImmediate3D(IDirect3DDevice9* pDevice);
    ~ldxImmediate3D() override; // releases the buffer
    bool SetVertexCount(uint32_t uCount) override;
    void SetVertex(uint32_t uIndex, const P3d& rPosition, float fU, float fV, int32_t iRed,
                   int32_t iGreen, int32_t iBlue, int32_t iAlpha) override;
    // Technique key: bit 0 with a texture, bit 31 for a blend mode other than 1. Reported and
    // not drawn without a shader manager.
    void RenderWithRenderTexture(uint32_t uVertices, const lgRenderTexture* pTexture,
                                 uint32_t uUnused, uint32_t uBlend) override;
    void RenderWithTexture(uint32_t uVertices, const lgTexture* pTexture, uint32_t uUnused,
                           uint32_t uBlend) override;

    // Copies min(n, 6000) vertices into the buffer when they changed (made first when needed).
    // False when the buffer cannot be made, locked or unlocked (reported): nothing to draw.
    bool Upload(uint32_t uVertices);
    // The drawing with the effect, for any Direct3D texture (render textures included).
    void Render(uint32_t uVertices, IDirect3DBaseTexture9* pTexture, uint32_t uBlend);
    void ReleaseBuffer(); // before a device reset: made again at the next upload
    void SetDirty() { m_bDirty = true; }

    sImmediateVertex* GetVertices() { return m_aVertices.GetData(); }
    uint32_t GetVertexCount() const { return m_uVertexCount; }
    IDirect3DVertexBuffer9* GetBuffer() const { return m_pBuffer; }
    uint32_t GetPrimitiveType() const { return m_uPrimitiveType; }
    uint32_t GetVerticesPerPrimitive() const { return m_uVerticesPerPrimitive; }
    uint32_t GetUploadCount() const { return m_uUploads; }

private:
    IDirect3DDevice9* m_pDevice = nullptr; // borrowed: the device's
    uint32_t m_uVertexCount = 0;
    lcArray<sImmediateVertex> m_aVertices;
    IDirect3DVertexBuffer9* m_pBuffer = nullptr; // owned reference, none until first needed
    bool m_bRecreateVB = false;
    bool m_bDirty = false;
    uint32_t m_uPrimitiveType = 4; // triangle list
    uint32_t m_uVerticesPerPrimitive = 3;
    uint32_t m_uUploads = 0; // vertex copies into the buffer
};
