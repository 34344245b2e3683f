#pragma once
#include <cstdint>

#include "lgshapeprimitive.h" // base class

struct IDirect3DDevice9;
struct IDirect3DIndexBuffer9;
struct IDirect3DVertexBuffer9;

// A shape vertex (format 0x42): position and D3D colour.
struct sShapeVertex
{
    float x;
    float y;
    float z;
    uint32_t m_uColor;
};
static_assert(sizeof(sShapeVertex) == 16);

enum E_SHAPE_KIND : int32_t
{
    E_SHAPE_KIND_NONE,
    E_SHAPE_KIND_ALIGNED_BOX,
    E_SHAPE_KIND_BOX,
    E_SHAPE_KIND_CONE,
    E_SHAPE_KIND_SPHERE,
    E_SHAPE_KIND_ARROW,
    E_SHAPE_KIND_GRID_BOX,
    E_SHAPE_KIND_GRID,
    E_SHAPE_KIND_AXES,
    E_SHAPE_KIND_CYLINDER,
    E_SHAPE_KIND_CAPSULE,
    E_SHAPE_KIND_MAX
};

// A debug shape of the Direct3D device: its own vertex buffer and a shared, own or no index
// buffer, drawn as a coloured line list.
class ldxShapePrimitive : public lgShapePrimitive
{
public:
    ldxShapePrimitive(int32_t iID, E_SHAPE_KIND eKind);
    ~ldxShapePrimitive() override; // releases both buffers
    void Render() override;

    // Fills the vertex buffer once (asserted); false when it cannot be made.
    bool CreateVertices(IDirect3DDevice9* pDevice, const sShapeVertex* pVertices, uint32_t uCount);
    // A shared index buffer (its reference is raised) with its line count.
    void ShareIndices(IDirect3DIndexBuffer9* pIndices, uint32_t uLines);
    // An own index buffer filled once (asserted); false when it cannot be made.
    bool CreateIndices(IDirect3DDevice9* pDevice, const uint16_t* pIndices, uint32_t uLines);
    // No index buffer: the vertices are the line list.
    void SetLineCount(uint32_t uLines) { m_iLineCount = static_cast<int32_t>(uLines); }

    E_SHAPE_KIND GetKind() const { return m_eKind; }
    int32_t GetLineCount() const { return m_iLineCount; }
    int32_t GetVertexCount() const { return m_iVertexCount; }
    bool HasIndices() const { return m_pIndices != nullptr; }

private:
    E_SHAPE_KIND m_eKind;
    IDirect3DVertexBuffer9* m_pVertices = nullptr; // owned reference
    IDirect3DIndexBuffer9* m_pIndices = nullptr;   // a reference: shared or own
    int32_t m_iLineCount = 0;
    int32_t m_iVertexCount = 0;
    IDirect3DDevice9* m_pDevice = nullptr; // borrowed, set with the vertices
};
