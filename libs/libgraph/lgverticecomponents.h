#pragma once
#include <cstdint>

#include "lcarray.h" // m_Formats, held by value

// Vertex component codes of object files, in this order; a vertex holds its components packed in
// the order of its code list.
enum E_VERTEXFORMAT : uint8_t
{
    E_VERTEX = 0,
    E_NORMAL,
    E_COLOR,
    E_TEXTCOORD0u,
    E_TEXTCOORD1u,
    E_TEXTCOORD2u,
    E_TEXTCOORD3u,
    E_TEXTCOORD0uv,
    E_TEXTCOORD1uv,
    E_TEXTCOORD2uv,
    E_TEXTCOORD3uv,
    E_TEXTCOORD0uvw,
    E_TEXTCOORD1uvw,
    E_TEXTCOORD2uvw,
    E_TEXTCOORD3uvw,
    E_TANGENT,
    E_BINORMAL,
    E_VERTEXFORMAT_MAX
};

// The component list of an atomic's vertices.
class lgVerticeComponents
{
public:
    // Element size in bytes (1: raw bytes, 4: 4-byte values) and element count of a code; 0 for a
    // code beyond the table.
    static uint32_t GetElementSize(uint32_t uCode);
    static uint32_t GetElementCount(uint32_t uCode);
    static uint32_t GetComponentSize(uint32_t uCode) { return GetElementSize(uCode) * GetElementCount(uCode); }

    uint32_t ComputeSize() const;             // the vertex size: sum of the component sizes
    int32_t GetOffset(uint32_t uCode) const;  // byte offset in the vertex, -1 when absent
    void CopyFrom(const lgVerticeComponents& rOther);

    lcArray<uint8_t> m_Formats; // E_VERTEXFORMAT codes
};
